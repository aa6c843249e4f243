// A whole frame of the 640 x 480 "comi" test game drawn anew: the detailed
// room with its mask plane and door, 10 AKOS actors in depth order, a blast
// object and a line of NUT text over them, and the transfer to the screen.
// Goal: under 6 ms (a tenth of the 60 ms between the game's frames).

#include <benchmark/benchmark.h>

#include "engines/klerm/actor.h"
#include "engines/klerm/costume.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/stack_game.h"

namespace {

const int kActors = 10;
const int kUnscaled = 255;

void BM_V8Frame(benchmark::State &state) {
	KlermTarget t("comi");
	KlermTest::writeComiProgramGame(t.dir);
	Klerm::KlermEngine_v8 *e = static_cast<Klerm::KlermEngine_v8 *>(t.start());
	if (!e) {
		state.SkipWithError(t.lastError().c_str());
		return;
	}
	e->runBootscript();
	// The game's two actors and eight more across the room.
	for (int n = 3; n <= kActors; n++) {
		Klerm::Actor *a = e->derefActor(n, "bench");
		a->setActorCostume(1);
		a->putActor(40 + n * 56, 200 + (n * 53) % 240, 1);
		e->_costumeLoader->decodeAnimation(a, 1, 0xFFFF);
	}
	const byte text[] = "Hello there, the frame is drawn anew";
	for (auto _ : state) {
		e->_fullRedraw = true;
		e->drawBackgroundAndObjects();
		e->updateActors();
		e->_fullRedraw = false;
		e->enqueueObject(KlermTest::kComiBlastObject, KlermTest::kComiBlastX, KlermTest::kComiBlastY, 0, 0, kUnscaled,
		                 kUnscaled, 1, 0);
		e->enqueueBlastText(text, KlermTest::kComiTextX, KlermTest::kComiTextY, 15, 0, false);
		e->drawDirtyScreenParts();
	}
}
BENCHMARK(BM_V8Frame)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
