// One AGI animation cycle with 16 screen objects: the updating sprites are
// erased, blitted against the priority layer of a banded picture and
// committed to the screen (the engine's cycle is 50 ms).
//   build/release/bench/bench_agi_sprites --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/agi/agi.h"
#include "engines/agi/sprite.h"
#include "test/engines/agi/agi_rig.h"

#include <string.h>

namespace {

void BM_AgiBlitCycleWith16Sprites(benchmark::State &state) {
	AgiFixture::GameRig rig;
	AgiFixture::GameSpec game;
	game.logics[0].code = { 0x00 };
	// A 20 x 30 cel with transparent holes, in 4 loops.
	AgiFixture::ViewSpec view;
	for (int l = 0; l < 4; l++) {
		AgiFixture::CelSpec cel = AgiFixture::solidCel(20, 30, 1 + l, 0);
		for (int i = 0; i < 20 * 30; i += 7)
			cel.pixels[i] = 0;
		view.loops.push_back({ { cel } });
	}
	game.views[1] = view;
	rig.write(game);
	Agi::AgiEngine *vm = rig.create();
	vm->initGameState();
	vm->loadGameResource(Agi::kResourceView, 1);
	// Priority bands, control lines and water like a room's.
	for (int y = 0; y < Agi::kPictureHeight; y++)
		for (int x = 0; x < Agi::kPictureWidth; x++)
			vm->_game.sbuf[y * 160 + x] = (uint8)(((x * 7 + y * 3) % 23 == 0 ? 1 : vm->_game.priTable[y]) << 4 | ((x + y) & 15));
	vm->_game.pictureShown = 1;
	for (int i = 0; i < 16; i++) {
		Agi::ViewTableEntry &v = vm->_game.viewTable[i];
		v.entry = (uint8)i;
		v.stepInterval = v.stepCountdown = v.cycleInterval = v.cycleCountdown = v.stepSize = 1;
		vm->setView(&v, 1);
		vm->setLoop(&v, i % 4);
		v.xPos = (int16)(5 + (i % 8) * 18);
		v.yPos = (int16)(60 + (i / 8) * 60 + i);
		v.priority = (uint8)(4 + i % 11);
		v.flags = Agi::fAnimated | Agi::fDrawn | Agi::fUpdating;
	}
	vm->_sprites->blitUpdating();
	for (auto _ : state) {
		vm->_sprites->eraseUpdating();
		for (int i = 0; i < 16; i++)
			vm->_game.viewTable[i].xPos = (int16)((vm->_game.viewTable[i].xPos + 1) % 140);
		vm->_sprites->blitUpdating();
		vm->_sprites->commitUpdating();
	}
	vm->_sprites->eraseUpdating();
}
BENCHMARK(BM_AgiBlitCycleWith16Sprites)->Unit(benchmark::kMicrosecond);

} // namespace
