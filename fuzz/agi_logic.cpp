// Agi logic resources over arbitrary bytes, run by the interpreter for a
// bounded stretch of game time: the run ends by itself, by a quit, or when
// the time limit sends the quit event.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engines/agi/agi.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/agi/agi_rig.h"

namespace {

AgiFixture::GameRig *makeRig() {
	AgiFixture::GameRig *rig = new AgiFixture::GameRig();
	AgiFixture::GameSpec game;
	game.logics[0].code = { 0x00 };
	game.pictures[1] = { 0xF0, 2, 0xF8, 10, 10, 0xFF };
	AgiFixture::ViewSpec view;
	view.loops.push_back({ { AgiFixture::solidCel(4, 6, 3), AgiFixture::solidCel(5, 5, 4) } });
	game.views[1] = view;
	game.objects = { { "lamp", 0 }, { "key", 255 } };
	game.words = { { "look", 20 } };
	rig->write(game);
	rig->create();
	return rig;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static AgiFixture::GameRig *rig = makeRig();
	Agi::AgiEngine *vm = rig->engine();
	fuzzCheck(vm != nullptr);
	if (vm->initGameState() != Agi::errOK)
		return 0;
	const int n = 9;
	Agi::GameState &game = vm->_game;
	game.logics[n].data = (uint8 *)calloc(size + Agi::kResourcePadding, 1);
	memcpy(game.logics[n].data, data, size);
	game.logics[n].dataLength = (int)size;
	if (vm->prepareLogic(n) == Agi::errOK) {
		game.inputMode = Agi::kInputNone;
		game.gfxMode = 1;
		game.quitProgNow = 0;
		rig->startScript(400);
		vm->executeLogic(n);
		rig->startScript(0);
		// The quit event of the limit may still be waiting.
		vm->handleEvents();
	}
	vm->shutdownGame();
	return 0;
}
