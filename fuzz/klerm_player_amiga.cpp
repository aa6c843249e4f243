// The Amiga players of versions 2 and 3 over arbitrary sound data. The
// first input byte picks the version (bit 0 set: version 3). Version 2: the
// second byte picks one of the player's 105 known sounds, whose CRC the
// rest of the input is made to carry (its last four bytes computed), so
// that every effect class reads arbitrary samples and note lists. Version
// 3: the next two bytes (little-endian) are the length of the instrument
// set, then the set, then the sound. The sound is played and a bounded
// number of samples mixed, with a stop and a restart on the way; every
// input must end. A fatal error is a right answer to bad data; a crash, a
// sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engines/klerm/music_engine.h"
#include "engines/klerm/player_v2a.h"
#include "engines/klerm/player_v3a.h"
#include "fuzz/klerm_fuzz.h"
#include "fuzz/klerm_sound_fuzz.h"
#include "sound/mixer.h"
#include "test/engines/klerm/amiga_sound_writer.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/small_header_writer.h"
#include "test/engines/klerm/stack_assembler.h"

namespace {

// A second in pieces of 256 frames, mixed at a quarter of the test
// system's usual rate: the players' updates follow the time mixed, and the
// samples' rate converters and the mixer's copy cost by the frame.
const int kMixRate = 5512;
const int kPieces = 22;
// The game's sound slots; the instrument set of version 3 is sound 83.
const int kSlots = 90, kInstrumentSound = 83;
// The covered bytes start at 10; four of them are computed.
const size_t kSmallestV2Sound = 14;

std::vector<byte> v3Input(const std::vector<byte> &instruments, const std::vector<byte> &sound) {
	std::vector<byte> out = {1, (byte)instruments.size(), (byte)(instruments.size() >> 8)};
	out.insert(out.end(), instruments.begin(), instruments.end());
	out.insert(out.end(), sound.begin(), sound.end());
	return out;
}

void writeSeeds(const char *dir) {
	using namespace KlermTest;
	// Version 2: a single sample, the siren of four channels, the music of
	// note lists (over square bytes: its lists read as long waits).
	struct Entry {
		const char *name;
		uint32 crc;
		size_t size;
	};
	for (const Entry &entry : {Entry{"v2_single", 0x754D75EF, 2000}, Entry{"v2_siren", 0x15606D06, 420},
	                           Entry{"v2_music", 0xB1AB065C, 13000}}) {
		int index = 0;
		while (Klerm::Player_V2A::recognisedCrc(index) != entry.crc)
			index++;
		std::vector<byte> input = {0, (byte)index};
		const std::vector<byte> wave = amigaSquare(entry.size, 20);
		input.insert(input.end(), wave.begin(), wave.end());
		KlermFuzz::writeSeed(dir, entry.name, input);
	}
	// Version 3: an effect that bends its pitch, a looping song.
	std::vector<AmigaV3Instrument> set(12);
	for (AmigaV3Instrument &inst : set) {
		for (AmigaV3Range &r : inst.ranges) {
			r.attack = amigaSquare(30, 10);
			r.loop = amigaSquare(20, 10);
			r.row = 1;
		}
	}
	const std::vector<byte> instruments = amigaV3Instruments(set, 62);
	AmigaV3Effect bend;
	bend.sample = amigaSquare(300, 20);
	bend.bend = true;
	bend.bendStep = -0x8000;
	bend.bendDuration = 50;
	KlermFuzz::writeSeed(dir, "v3_effect", v3Input(instruments, amigaV3Effect(bend)));
	KlermFuzz::writeSeed(dir, "v3_song",
	                     v3Input(instruments, amigaV3Song({{0, 48, 100, 10}, {3, 60, 90, 5}, {0, 0, 0, 4}}, 0xFB)));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2)
		return 0;
	const bool version3 = data[0] & 1;
	std::vector<byte> sound, instruments;
	if (version3) {
		// A two-byte input has no length's second byte and nothing after.
		const size_t at = std::min<size_t>(3, size);
		const size_t n = size >= 3 ? std::min<size_t>(data[1] | (data[2] << 8), size - 3) : 0;
		instruments.assign(data + at, data + at + n);
		sound.assign(data + at + n, data + size);
	} else {
		std::vector<byte> block(data + 2, data + size);
		block.resize(std::max(block.size(), kSmallestV2Sound));
		block.resize(std::min<size_t>(block.size(), 0xFFFF));
		sound = KlermTest::amigaV2SoundBody(Klerm::Player_V2A::recognisedCrc(data[1] % Klerm::Player_V2A::kNumRecognised),
		                                    block);
	}
	return KlermFuzz::runInReusedChild(data, size, [&] {
		using namespace KlermSoundFuzz;
		static Rig *rig = new Rig(kMixRate);
		static Klerm::KlermEngine *v2 =
		    rig->engine<Klerm::KlermEngine_v2>("maniac", Klerm::GID_MANIAC, 2, Common::kPlatformAmiga);
		static Klerm::KlermEngine *v3 =
		    rig->engine<Klerm::KlermEngine_v3old>("indy3", Klerm::GID_INDY3, 3, Common::kPlatformAmiga);
		std::unique_ptr<Klerm::MusicEngine> player;
		if (version3) {
			// The loader takes a block's length from its first two bytes
			// and refuses one too short for them: 0 to 3 leave the slot
			// empty here (and end the game there).
			std::vector<std::pair<int, std::vector<byte>>> sounds;
			for (const auto &s : {std::make_pair(kInstrumentSound, &instruments), std::make_pair(1, &sound)}) {
				const size_t length = s.second->size() >= 2 ? ((*s.second)[0] | ((*s.second)[1] << 8)) : 0;
				if (length >= 4)
					sounds.push_back({s.first, std::vector<byte>(s.second->begin(),
					                                             s.second->begin() + std::min(length, s.second->size()))});
			}
			setSounds(v3, kSlots, sounds);
			player.reset(new Klerm::Player_V3A(v3, &rig->mixer));
		} else {
			setSounds(v2, kSlots, {{1, oldBundleBlock(sound)}});
			player.reset(new Klerm::Player_V2A(v2, &rig->mixer));
		}
		KlermFuzz::playSoundOne(&rig->mixer, player.get(), kPieces);
	});
}
