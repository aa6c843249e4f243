// Agi view resources over arbitrary bytes: decoded, then every cel of every
// loop is set on a screen object, and each cel of its own bytes is blitted
// into the picture buffer. Loops may share their cels, and 255 loops of 255
// cels that all name one wide cel took seconds to blit over and over: a
// cel is blitted once, and an input blits at most kMaxBlits of them.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <utility>

#include "engines/agi/agi.h"
#include "fuzz/fuzz_kit.h"
#include "engines/agi/sprite.h"
#include "test/engines/agi/agi_rig.h"

namespace {

const size_t kMaxBlits = 64;

AgiFixture::GameRig *makeRig() {
	AgiFixture::GameRig *rig = new AgiFixture::GameRig();
	AgiFixture::GameSpec game;
	game.logics[0].code = { 0x00 };
	rig->write(game);
	Agi::AgiEngine *vm = rig->create();
	if (vm)
		vm->initGameState();
	return rig;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static AgiFixture::GameRig *rig = makeRig();
	Agi::AgiEngine *vm = rig->engine();
	fuzzCheck(vm != nullptr);
	const int n = 7;
	Agi::GameState &game = vm->_game;
	game.views[n].data = (uint8 *)calloc(size + Agi::kResourcePadding, 1);
	memcpy(game.views[n].data, data, size);
	game.views[n].length = (uint32)size;
	game.dirView[n].flags |= Agi::kResLoaded;
	if (vm->decodeView(n) == Agi::errOK) {
		const Agi::AgiView &view = game.views[n];
		Agi::ViewTableEntry &v = game.viewTable[3];
		memset(&v, 0, sizeof(v));
		v.entry = 3;
		v.xPos = (int16)(size % 170);
		v.yPos = (int16)(size % 180);
		vm->setView(&v, n);
		std::set<std::pair<const uint8 *, uint8> > blitted;
		for (int l = 0; l < view.numLoops; l++) {
			vm->setLoop(&v, l);
			for (int c = 0; c < view.loops[l].numCels; c++) {
				vm->setCel(&v, c);
				if (v.celData && blitted.size() < kMaxBlits && blitted.insert({ v.celData->data, v.celData->mirrored }).second)
					vm->_sprites->blitCel(v.xPos, v.yPos - v.ySize + 1, 15, v.celData);
			}
		}
		// The object shows a cel of this view, or none.
		bool inView = !v.celData;
		for (int l = 0; l < view.numLoops && !inView; l++) {
			const Agi::AgiLoop &loop = view.loops[l];
			if (loop.cels)
				inView = v.celData >= loop.cels && v.celData < loop.cels + (loop.numCels ? loop.numCels : 1);
		}
		fuzzCheck(inView);
	}
	vm->unloadView(n);
	memset(&game.viewTable[3], 0, sizeof(game.viewTable[3]));
	return 0;
}
