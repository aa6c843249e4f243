#include "test/engines/kyra/voice_writer.h"

#include "test/support/byte_writer.h"

std::vector<byte> vocVoice(int samples, int amplitude) {
	ByteWriter w;
	w.raw("Creative Voice File\x1A", 20).le16(26).le16(0x010A).le16(0x1129);
	// One block of unsigned 8-bit samples at 11111 Hz (rate byte 166).
	w.u8(1).le24((uint32)samples + 2).u8(166).u8(0);
	for (int i = 0; i < samples; ++i)
		w.u8((unsigned)((i / 8) % 2 ? 128 + amplitude : 128 - amplitude));
	w.u8(0);
	return w.bytes();
}

std::vector<byte> mp3Voice(int frames) {
	enum { kFrameSize = 144 * 128000 / 44100 };
	ByteWriter w;
	for (int i = 0; i < frames; ++i)
		w.u8(0xFF).u8(0xFB).u8(0x90).u8(0xC0).fill(0, kFrameSize - 4);
	return w.bytes();
}
