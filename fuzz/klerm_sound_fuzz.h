#ifndef FUZZ_KLERM_SOUND_FUZZ_H
#define FUZZ_KLERM_SOUND_FUZZ_H

// The engines of games that never start, for the harnesses of the sound
// players: a player reads nothing of its game but the sound resources and
// the game's version, platform and features, so an engine is made once per
// process and every input puts its sounds into the engine's slots by hand
// and makes a player over them. Starting a game for every input cost more
// than its sound took to play, and its start-up's coverage, the same for
// every input, was most of what the fuzzer weighed after each one.
//
//   static KlermSoundFuzz::Rig *rig = new KlermSoundFuzz::Rig(5512);
//   static Klerm::KlermEngine_v2 *e = rig->engine<Klerm::KlermEngine_v2>("maniac", Klerm::GID_MANIAC, 2, platform);
//   KlermSoundFuzz::setSounds(e, 4, {{1, KlermSoundFuzz::oldBundleBlock(body)}});
//   Player_V2 player(e, &rig->mixer, pcjr);

#include <stdint.h>
#include <string.h>

#include <utility>
#include <vector>

#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "fuzz/fuzz_kit.h"
#include "sound/mixer.h"
#include "test/engines/klerm/klerm_target.h"

namespace KlermSoundFuzz {

// The kit's system at the harness's mix rate, and a mixer on it. The
// players' clocks follow the time mixed, so a harness may mix at a rate
// below the usual one and play its sounds as far in fewer samples.
struct Rig {
	TestSystem &system;
	Audio::Mixer mixer;

	explicit Rig(int mixRate) : system(withRate(mixRate)) { mixer.setReady(true); }

	// An engine of the game, made on the kit's system and never started
	// (the engine of versions 1 to 3 takes the old bundle's features
	// itself): its sound slots are empty until setSounds fills them.
	template<class Engine>
	Engine *engine(const char *gameid, int id, int version, Common::Platform platform) {
		return new Engine(&system, KlermTarget::unstartedGame(gameid, id, version, 0, platform));
	}

private:
	static TestSystem &withRate(int mixRate) {
		TestSystem &s = fuzzSystem();
		s.setOutputSampleRate(mixRate);
		return s;
	}
};

// The engine's slots 0 to slots - 1 hold the given sounds (number and
// bytes as the game's loader leaves them in memory), the others none.
inline void setSounds(Klerm::KlermEngine *e, int slots, const std::vector<std::pair<int, std::vector<byte>>> &sounds) {
	Klerm::ResourceManager *res = e->_res;
	res->allocResTypeData(Klerm::rtSound, 0, slots, "sound", 0);
	for (const auto &sound : sounds) {
		if (sound.first <= 0 || sound.first >= slots)
			continue;
		byte *p = res->createResource(Klerm::rtSound, sound.first, sound.second.size());
		if (!sound.second.empty())
			memcpy(p, sound.second.data(), sound.second.size());
	}
}

// A resource of versions 1 and 2 as it is loaded: the block's length and
// two bytes before the body.
inline std::vector<byte> oldBundleBlock(const std::vector<byte> &body) {
	const size_t size = body.size() + 4;
	std::vector<byte> block = {(byte)size, (byte)(size >> 8), 0, 0};
	block.insert(block.end(), body.begin(), body.end());
	return block;
}

} // End of namespace KlermSoundFuzz

#endif
