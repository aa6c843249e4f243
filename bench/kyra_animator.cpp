// One world frame of the animator in a busy room of the first game: the
// player and four other characters walking with scaled frames, and six
// room sprites, over a painted room with a layered priority mask; the
// backgrounds restored and saved, everything drawn on page 2 and the
// changed rectangles copied to page 0. The main loop's frame is 60 ms.
//   build/release/bench/bench_kyra_animator --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"

#include <string.h>

#include <vector>

namespace {

void BM_KyraUpdateAllObjectShapes(benchmark::State &state) {
	KyraRig rig;
	Kyra1Game game;
	game.write(rig.game);
	Kyra::KyraEngine &engine = rig.started();
	Kyra::Screen &screen = *engine.screen();
	Kyra::ScreenAnimator &animator = *engine.animator();
	screen.setAnimBlockPtr(3750);
	engine.loadCharacterShapes();
	const std::vector<byte> room = roomPicture(90);
	memcpy(screen.getPagePtr(2), room.data(), room.size());
	byte *mask = screen.getPagePtr(5);
	for (int i = 0; i < 320 * 200; ++i)
		mask[i] = (byte)((i / 320 / 30 + i % 320 / 50) % 5);
	screen.setShapePages(5, 3);
	engine.allocateObjectBackgrounds();
	animator.setupAnimObjects();
	engine.setScaleMode(1);
	for (int y = 0; y < 145; ++y)
		engine.scaleTable()[y] = (uint16)(128 + y);

	// Five characters and six sprites drawn from the character frames.
	for (int c = 0; c < 5; ++c) {
		Kyra::Character &ch = engine.character(c);
		ch.x1 = ch.x2 = (int16)(40 + c * 55);
		ch.y1 = ch.y2 = (int16)(90 + c * 8);
		ch.facing = (uint8)(c % 2 ? 2 : 6);
		ch.animFrame = (uint16)(8 + c);
		animator.actors()[c].active = 1;
		animator.animRefreshNPC(c);
	}
	Kyra::AnimObject *sprites = animator.sprites();
	for (int s = 0; s < 6; ++s) {
		Kyra::AnimObject &o = sprites[s];
		o.active = 1;
		o.refreshFlag = o.bkgdChangeFlag = 1;
		o.shape = engine.shapeTableEntry(30 + s);
		o.x1 = o.x2 = (int16)(20 + s * 48);
		o.y1 = o.y2 = (int16)(20 + (s % 3) * 30);
		o.sortY = (int16)(o.y1 + 24);
		o.width = 4;
		o.height = 24;
		o.flags = 0x800;
		animator.addObjectToQueue(&o);
	}
	animator.preserveAllBackgrounds();

	int frame = 0;
	for (auto _ : state) {
		// Everyone takes a step and a new frame, as walking does.
		for (int c = 0; c < 5; ++c) {
			Kyra::Character &ch = engine.character(c);
			ch.x1 = (int16)(40 + c * 55 + (frame % 20) * 4 * (c % 2 ? 1 : -1) + 80);
			ch.animFrame = (uint16)(8 + (frame + c) % 7);
			animator.animRefreshNPC(c);
		}
		for (int s = 0; s < 6; ++s)
			sprites[s].refreshFlag = 1;
		animator.updateAllObjectShapes();
		++frame;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KyraUpdateAllObjectShapes)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
