// One Queen frame with 64 bobs: stepped, sorted, the room composed, the bobs
// drawn (some scaled, some mirrored, some clipped) and the changed blocks
// copied to the screen. The engine's frame period is 100 ms.
//   build/release/bench/bench_queen_bobs --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "common/config-manager.h"
#include "common/file.h"
#include "engines/queen/bankman.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "test/engines/queen/game_dir.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <string.h>

namespace {

// Builds a Queen engine by hand on rebuilt game files and times frames of moving bobs on it. The
// constructor creates the resource, bank, display and graphics objects; the benchmark then fills
// frame slots 40 to 47 and sets up the bobs once. Each timed pass steps the bobs and refreshes the
// screen, so bob state carries over between passes.
class BobsEngine : public Queen::QueenEngine {
public:
	explicit BobsEngine(OSystem *system) : Queen::QueenEngine(system) {
		resetEngineEnvironment(_game.path());
		_game.writeRebuilt("PEM10");
		_resource = new Queen::Resource();
		_bankMan = new Queen::BankManager(_resource, _resource->getPlatform());
		_display = new Queen::Display(this, system);
		_graphics = new Queen::Graphics(this);
	}
	~BobsEngine() override {
		delete _graphics;
		_graphics = 0;
		// Runs before the member _game is destroyed, so the default directories are reset first.
		Common::File::resetDefaultDirectories();
	}

private:
	QueenFixture::QueenGameDir _game;
};

void BM_QueenFrameWith64Bobs(benchmark::State &state) {
	TestSystem system;
	BobsEngine engine(&system);
	Queen::BankManager *bm = engine.bankMan();
	Queen::Display *display = engine.display();
	Queen::Graphics *graphics = engine.graphics();

	// Eight 32 x 48 frames with a transparent border.
	for (int f = 0; f < 8; ++f) {
		Queen::BobFrame *bf = bm->fetchFrame(40 + f);
		bm->eraseFrame(40 + f);
		bf->width = 32;
		bf->height = 48;
		bf->xhotspot = 16;
		bf->yhotspot = 48;
		bf->data = new uint8[32 * 48];
		// Row 0 and column 0 stay 0. Elsewhere frame 7, pixel 33 gets 16 + 56 + 5 = 77, and no two
		// frames share a colour.
		for (int i = 0; i < 32 * 48; ++i)
			bf->data[i] = (i % 32 == 0 || i < 32) ? 0 : (uint8)(16 + f * 8 + i % 7);
	}
	memset(display->backdropBuffer(), 3, Queen::BACKDROP_W * Queen::BACKDROP_H);
	display->fullscreen(false);

	for (int i = 0; i < Queen::MAX_BOBS_NUMBER; ++i) {
		Queen::Bob *b = graphics->bob(i);
		// x stays within -10 to 329: bob 9 starts at 333 - 10 = 323, beyond a 320-pixel width.
		b->setPosition((i * 37) % 340 - 10, 40 + (i * 13) % 130);
		b->startFrameRange(40, 47, 1 + i % 3, i % 2 == 0, i % 5 == 0);
		b->scale = (i % 4 == 0) ? 60 : 100;
		b->move((i * 53) % 320, 50 + (i * 7) % 100, 2);
	}

	for (auto _ : state) {
		graphics->update(1);
		// Requested again in each pass, so its cost is part of the measured time.
		display->requestFullRefresh();
		display->update();
		benchmark::DoNotOptimize(display->screenBuffer()[0]);
	}
	state.SetLabel("64 bobs, 320x200 frame");
}

BENCHMARK(BM_QueenFrameWith64Bobs)->Unit(benchmark::kMicrosecond);

} // namespace
