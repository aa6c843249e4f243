// The NES player and its sound chip over arbitrary sound programs: the
// input is cut into up to three sounds, each a length byte and its bytes
// (the last takes the rest), given to a never-started NES game; they are
// played and a bounded number of samples mixed, with a stop and a restart
// on the way. Every input must end; a crash, a sanitizer report or a hang
// is a fault.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engines/klerm/klerm.h"
#include "engines/klerm/player_nes.h"
#include "fuzz/klerm_fuzz.h"
#include "fuzz/klerm_sound_fuzz.h"
#include "sound/mixer.h"
#include "test/engines/klerm/nes_rom_writer.h"

namespace {

// Half a second, in pieces, mixed at a quarter of the test system's usual
// rate: the player's frames follow the time mixed and the chip runs every
// CPU cycle of it whatever the rate, so a sound program plays as far and
// through the same chip paths in a quarter of the samples.
const int kMixRate = 5512;
const int kPieces = 44, kPieceFrames = 64;
const int kSounds = 3;

std::vector<byte> withLength(const std::vector<byte> &sound, bool last) {
	std::vector<byte> out;
	if (!last)
		out.push_back((byte)sound.size());
	out.insert(out.end(), sound.begin(), sound.end());
	return out;
}

void writeSeeds(const char *dir) {
	using namespace KlermTest;
	const std::vector<byte> effect = nesSound(0, 3, {0x00, 0xBF, 0x08, 200, 0x08, 0x10, 20, 0x0C, 0x1F, 0, 4, 0, 0x10,
	                                                 5, 0xFE});
	const std::vector<byte> second = nesSound(1, 1, {0x08, 0xFF, 0, 100, 0x08, 0x10, 30, 0xFF});
	const std::vector<byte> music = nesMusic(2, {{1, 24}, {7, 31}, {10, 12}, {13, 5}, {2, 40}, {11, 20}},
	                                         {0, 1, 2, 3, 6 + 16 + 10, 4, 5, 6 + 5, 6 + 16 + 20, 0xFE});
	std::vector<byte> all = withLength(effect, false);
	const std::vector<byte> b = withLength(second, false), c = withLength(music, true);
	all.insert(all.end(), b.begin(), b.end());
	all.insert(all.end(), c.begin(), c.end());
	KlermFuzz::writeSeed(dir, "effects_and_music", all);
	KlermFuzz::writeSeed(dir, "music", withLength(music, true));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	using namespace KlermSoundFuzz;
	static Rig *rig = new Rig(kMixRate);
	static Klerm::KlermEngine *game = rig->engine<Klerm::KlermEngine_v2>("maniac", Klerm::GID_MANIAC, 1, Common::kPlatformNES);
	std::vector<std::pair<int, std::vector<byte>>> sounds;
	size_t at = 0;
	while (at < size && (int)sounds.size() < kSounds) {
		size_t n = (int)sounds.size() == kSounds - 1 ? size - at : data[at++];
		n = std::min(n, size - at);
		sounds.push_back({(int)sounds.size() + 1, std::vector<byte>(data + at, data + at + n)});
		at += n;
	}
	setSounds(game, kSounds + 1, sounds);
	std::unique_ptr<Klerm::Player_NES> player(new Klerm::Player_NES(game, &rig->mixer));
	player->setMusicVolume(255);
	std::vector<int16> out(2 * kPieceFrames);
	for (int i = 0; i < kPieces; i++) {
		if (i == 0) {
			for (int s = kSounds; s >= 1; s--)
				player->startSound(s);
		}
		if (i == kPieces / 3)
			player->stopSound(1);
		if (i == kPieces / 2)
			player->startSound(1);
		Audio::Mixer::mixCallback(&rig->mixer, (byte *)out.data(), (int)out.size() * 2);
	}
	player->stopAllSounds();
	return 0;
}
