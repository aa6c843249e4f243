// AUD sound files over arbitrary bytes. The first input byte: bit 0 the
// loop flag, bit 1 a fade-in, bit 2 a fade-out part way; then the file. It
// is decoded as the stream (a bounded number of pulls, since a loop never
// ends by itself), once more through the digital channels with the mixer
// pulling, and its bytes as one chunk's codes. Nothing may read or write
// outside the file or the buffers, and nothing may stop the game.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "common/stream.h"
#include "engines/kyra/sound_digital.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/kyra_fuzz_mixer.h"
#include "sound/mixer.h"

namespace {

enum { kPulls = 64, kPull = 1024, kMixBytes = 4096 };

Common::SeekableReadStream *streamOf(const std::vector<byte> &file) {
	byte *copy = (byte *)malloc(file.size() + 1);
	if (!file.empty())
		memcpy(copy, file.data(), file.size());
	return new Common::MemoryReadStream(copy, (uint32)file.size(), true);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	FuzzInput input(data, size);
	const uint8_t mode = input.frontByte();
	const std::vector<byte> file = input.rest();
	const bool loop = mode & 1, fadeIn = mode & 2, fadeOut = mode & 4;

	Kyra::AUDStream stream(streamOf(file), loop);
	if (fadeIn)
		stream.fadeIn();
	static int16 out[kPull];
	for (int i = 0; i < kPulls && !stream.endOfData(); ++i) {
		fuzzCheck(stream.readSamples(out, kPull) <= kPull);
		if (fadeOut && i == kPulls / 4)
			stream.fadeOut();
	}

	Audio::Mixer &mixer = kyraFuzzMixer();
	Kyra::SoundDigital digital(nullptr, &mixer);
	const int channel = digital.playSound(streamOf(file), loop, fadeIn);
	fuzzCheck(channel >= -1 && channel < Kyra::SoundDigital::SOUND_STREAMS);
	static byte mixed[kMixBytes];
	for (int i = 0; i < 8; ++i) {
		Audio::Mixer::mixCallback(&mixer, mixed, kMixBytes);
		if (fadeOut && i == 2)
			digital.beginFadeOut(channel);
	}

	std::vector<uint8> decoded(file.size() * 4 + 1);
	fuzzCheck(Kyra::AUDStream::decodeChunk(file.data(), (uint32)file.size(), decoded.data(), (uint32)decoded.size()) <= decoded.size());
	return 0;
}
