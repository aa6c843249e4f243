/*
 * Builds voice files in memory: a square wave wrapped as a VOC file, or MP3 frames of 417 bytes, a
 * header and zeros.
 */
#include "test/engines/kyra/voice_writer.h"

#include "test/support/byte_writer.h"
#include "test/support/voc_writer.h"

std::vector<byte> vocVoice(int samples, int amplitude) {
	return TestSupport::vocFile(TestSupport::squareWave8(samples, amplitude), 11111);
}

std::vector<byte> mp3Voice(int frames) {
	enum { kFrameSize = 144 * 128000 / 44100 };
	ByteWriter w;
	for (int i = 0; i < frames; ++i)
		w.u8(0xFF).u8(0xFB).u8(0x90).u8(0xC0).fill(0, kFrameSize - 4);
	return w.bytes();
}
