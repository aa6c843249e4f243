// The speaker and PCjr players of versions 1 and 2 over arbitrary sound
// bytes: the first input byte picks the version (bit 0: version 1's chunk
// player, else version 2's byte-code player) and the device (bit 1: the
// PCjr), the rest is sound 1's body. The sound is played and a bounded
// number of samples mixed, with a stop and a restart on the way; every
// input must end. A fatal error is a right answer to bad data; a crash, a
// sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engines/klerm/music_engine.h"
#include "engines/klerm/player_v1.h"
#include "engines/klerm/player_v2.h"
#include "fuzz/klerm_fuzz.h"
#include "fuzz/klerm_sound_fuzz.h"
#include "sound/mixer.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/speaker_sound_writer.h"

namespace {

// Half a second in pieces of 256 frames, mixed at a quarter of the test
// system's usual rate: the player's ticks follow the time mixed, and its
// generators flip as often within a sample as their pitch asks, so a sound
// plays as far and through the same paths in a quarter of the samples.
const int kMixRate = 5512;
const int kPieces = 11;

std::vector<byte> withSelector(byte selector, const std::vector<byte> &body) {
	std::vector<byte> out(1, selector);
	out.insert(out.end(), body.begin(), body.end());
	return out;
}

void writeSeeds(const char *dir) {
	using namespace KlermTest;
	SpeakerSound tune;
	tune.speaker[0] = SpeakerCode().hull(26).tempo(2).note(0, 16, 36).note(0, 16, 40).loop(38, -8);
	tune.pcjr[0] = SpeakerCode().freqmod(12).hull(2).note(0, 12, 36, false).note(1, 12, 43).end();
	tune.pcjr[3] = SpeakerCode().raw({0xFC, 50, 0}).note(3, 10, 5).end();
	KlermFuzz::writeSeed(dir, "v2_speaker", withSelector(0, speakerSoundBody(tune)));
	KlermFuzz::writeSeed(dir, "v2_pcjr", withSelector(2, speakerSoundBody(tune)));
	ChunkSound chunks;
	chunks.speaker = {0, 3000, 20, 4560, 0, 1, 3000, 400, 500, 10, 2, 2, 100, 3000, 10, 0xFFFF};
	chunks.pcjr = {0, 3000, 16, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFE, 3, 1, 0, 0, 1, 5, 127, 0, 0, 0xFFFF, 0xFFFD};
	KlermFuzz::writeSeed(dir, "v1_speaker", withSelector(1, chunkSoundBody(chunks)));
	KlermFuzz::writeSeed(dir, "v1_pcjr", withSelector(3, chunkSoundBody(chunks)));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	const bool version1 = data[0] & 1, pcjr = data[0] & 2;
	// The longest body a block's 16-bit length holds.
	const std::vector<byte> body(data + 1, data + std::min<size_t>(size, 1 + 0xFFFF - 4));
	return KlermFuzz::runInReusedChild(data, size, [&] {
		using namespace KlermSoundFuzz;
		static Rig *rig = new Rig(kMixRate);
		static Klerm::KlermEngine *games[2] = {
			rig->engine<Klerm::KlermEngine_v2>("maniac", Klerm::GID_MANIAC, 2, Common::kPlatformPC),
			rig->engine<Klerm::KlermEngine_v2>("maniac", Klerm::GID_MANIAC, 1, Common::kPlatformPC)};
		Klerm::KlermEngine *e = games[version1];
		setSounds(e, 4, {{1, oldBundleBlock(body)}});
		std::unique_ptr<Klerm::MusicEngine> player(version1 ? new Klerm::Player_V1(e, &rig->mixer, pcjr)
		                                                    : new Klerm::Player_V2(e, &rig->mixer, pcjr));
		KlermFuzz::playSoundOne(&rig->mixer, player.get(), kPieces);
	});
}
