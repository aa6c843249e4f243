// HE sounds over arbitrary bytes: the input's sound resource plays on a
// channel of the HE sound over the real mixer, its sound code runs for a
// while, its size is asked, and a second sound cut from the input is
// appended to it, also while it plays. A fatal error is a right answer to
// a damaged sound; a crash, a sanitizer report or a hang is not.
//
// Input: a byte: the channel and flags; a big-endian word: the offset;
// a big-endian word: where the second sound starts; then the sounds.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_he_sound -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/klerm/he/sound_he.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/engines/klerm/sound_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/wav_writer.h"

namespace {

std::vector<uint8_t> seed(int control, int offset, const std::vector<byte> &first, const std::vector<byte> &second) {
	ByteWriter w;
	w.u8((byte)control).be16((uint16)offset).be16((uint16)first.size()).raw(first).raw(second);
	return w.bytes();
}

std::vector<byte> samples(int n) {
	std::vector<byte> s(n);
	for (int i = 0; i < n; i++)
		s[i] = (byte)(i * 13);
	return s;
}

void writeSeeds(const char *dir) {
	const std::vector<KlermTest::SoundCodeStep> code = {{10, {{32, 0, {3, 7}}, {48, 2, {3, 4}}}},
	                                                   {200, {{80, 0, {3, 0}}, {96, 0, {5}}}}};
	KlermFuzz::writeSeed(dir, "digi_code", seed(2, 0, KlermTest::heDigiSound(samples(3000), 11025, 5, code),
	                                            KlermTest::heDigiSound(samples(700), 11025, 5, code)));
	KlermFuzz::writeSeed(dir, "talk_loop", seed(0x83, 100, KlermTest::heDigiSound(samples(500), 8000, 0, {}, "TALK"),
	                                            KlermTest::heDigiSound(samples(100), 8000)));
	KlermFuzz::writeSeed(dir, "wav", seed(1, 0, TestSupport::wavFileOfBytes(samples(400), 11025, 1, 8),
	                                      KlermTest::heDigiSound(samples(100), 8000)));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInput in(data, size);
	const int control = in.frontByte();
	const int offset = in.frontBE16();
	const size_t split = in.frontBE16();
	std::vector<byte> rest = in.rest();
	if (rest.empty())
		return 0;
	const std::vector<byte> first(rest.begin(), rest.begin() + std::min(split, rest.size()));
	const std::vector<byte> second(rest.begin() + std::min(split, rest.size()), rest.end());
	return KlermFuzz::runInReusedChild(data, size, [&] {
		HEImageRig rig(80);
		rig.useSoundVariables();
		rig.setSound(2, first.empty() ? std::vector<byte>(8, 0) : first);
		rig.setSound(3, second.empty() ? std::vector<byte>(8, 0) : second);
		Klerm::SoundHE &sound = *rig.sound;
		Klerm::KlermEngine_v80he &e = (Klerm::KlermEngine_v80he &)*rig.e;
		// Channels past the eight too: they are refused.
		sound.playHESound(2, offset, (control & 0x0F) - 2, (control >> 4) & 1);
		sound.playHESound(3, 0, 5, 0);
		for (int frame = 0; frame < 20; frame++) {
			rig.system.advanceMillis(50);
			sound.processSoundCode();
			rig.mix(256);
			if (frame == 5)
				e.appendSound(2, 3);
		}
		e.getSoundResourceSize(2);
		e.getSoundResourceSize(3);
		e.appendSound(2, 3);
		e.appendSound(2, -1);
		e.appendSound(3, 2);
		sound.stopSound(10000 + (control & 7));
		sound.stopAllSounds();
	});
}
