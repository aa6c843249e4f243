#ifndef FUZZ_TOUCHE_FUZZ_RIG_H
#define FUZZ_TOUCHE_FUZZ_RIG_H

// The engine the Touche harnesses run, made on the first input and kept:
// on the fuzz base's system at the game's screen size, playing the small
// game (an episode set up for every input stays quick) or the fixture game.
//
//   ToucheFixture::Rig &rig = toucheFuzzRig(kSmallGame);

#include "engines/touche/touche.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/touche/fuzz_seeds.h"
#include "test/engines/touche/rig.h"

enum ToucheFuzzGame { kSmallGame, kFixtureGame };

// The system of the Touche harnesses, made on first use.
inline TestSystem &toucheFuzzSystem() {
	TestSystem::Options options = fuzzSystemOptions();
	options.width = Touche::kScreenWidth;
	options.height = Touche::kScreenHeight;
	// Sleeps and blocking fades wait on the clock: it moves by itself,
	// and a script's sleep of half an hour costs no timer ticks.
	options.millisPerScreenUpdate = 1;
	options.runTimersOnDelay = false;
	return fuzzSystem(options);
}

inline ToucheFixture::Rig &toucheFuzzRig(ToucheFuzzGame which) {
	static ToucheFixture::Rig *rig = nullptr;
	if (!rig) {
		static const ToucheFixture::FixtureGame small = ToucheFixture::smallFixtureGame();
		rig = new ToucheFixture::Rig(&toucheFuzzSystem(), which == kSmallGame ? &small : nullptr);
	}
	return *rig;
}

#endif
