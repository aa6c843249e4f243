#ifndef FUZZ_AGI_FUZZ_H
#define FUZZ_AGI_FUZZ_H

// What the Agi file harnesses share: a version-2 game of one empty logic,
// made once per run, whose files an input replaces.
//
//   static AgiFixture::GameRig *rig = AgiFuzz::plainGame();

#include "test/engines/agi/agi_rig.h"

namespace AgiFuzz {

inline AgiFixture::GameRig *plainGame() {
	AgiFixture::GameRig *rig = new AgiFixture::GameRig();
	AgiFixture::GameSpec game;
	game.logics[0].code = { 0x00 };
	rig->write(game);
	rig->create();
	return rig;
}

} // End of namespace AgiFuzz

#endif
