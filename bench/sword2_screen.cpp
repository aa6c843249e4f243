// The picture of a detailed room: five layers (two background parallaxes,
// the background, two foreground parallaxes) of 640 x 400 with holes, a
// sort layer and sprites, built and copied to the system in full; and one
// 400 x 400 run-length sprite decoded and scaled with blending.
//   build/release/bench/bench_sword2_screen --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/sword2/logic.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"

#include <stdio.h>
#include <string.h>

using namespace Sword2Fixture;

namespace {

const uint32 kRoom = 2000;

// Shapes of a painted room: bands, blobs and noise of many colours, with
// transparent areas where the layers behind show.
Picture roomPicture(int w, int h, int seed, int holes) {
	Picture p(w, h);
	uint32 state = 0x12345 + seed * 7919;
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			state = state * 1103515245 + 12345;
			const int band = (x / 37 + y / 23 + seed) % 9;
			byte c = (byte)(16 + band * 24 + ((state >> 16) & 15));
			if (holes && ((x / 53 + y / 41 + seed) % holes) == 0)
				c = 0;
			p.at(x, y) = c;
		}
	}
	return p;
}

// The screen of an engine standing in the room, its palette shown; null
// (and the benchmark skipped) when the game does not start.
Sword2::Screen *screenInRoom(Rig &rig, const ScreenSpec &room, benchmark::State &state) {
	rig.files.game.resource(kRoom) = screenResource(room);
	fflush(stdout);
	Sword2::Sword2Engine *e = rig.start();
	if (!e) {
		state.SkipWithError("the game did not start");
		return nullptr;
	}
	Sword2::Screen *screen = e->_screen;
	screen->setUpLocation(kRoom, 0);
	screen->setFullPalette(0);
	return screen;
}

void BM_Sword2DrawRoomFiveLayers(benchmark::State &state) {
	Rig rig;
	ScreenSpec room;
	room.background = roomPicture(640, 400, 0, 5);
	room.bgParallax[0] = roomPicture(640, 400, 1, 0);
	room.bgParallax[1] = roomPicture(640, 400, 2, 3);
	room.fgParallax[0] = roomPicture(640, 400, 3, 2);
	room.fgParallax[1] = roomPicture(640, 400, 4, 2);
	room.sortLayers.push_back({ 200, 150, roomPicture(160, 200, 5, 4) });
	Sword2::Screen *screen = screenInRoom(rig, room, state);
	if (!screen)
		return;
	screen->clearDrawLists();
	for (auto _ : state) {
		screen->requestFullRedraw();
		screen->buildFrame();
		screen->showFrame(true);
	}
	state.SetLabel("per frame");
}

void BM_Sword2BlendedSprite400(benchmark::State &state) {
	Rig rig;
	ScreenSpec room;
	room.background = roomPicture(640, 400, 0, 0);
	rig.settings["gfx_details"] = "3";
	Sword2::Screen *screen = screenInRoom(rig, room, state);
	if (!screen)
		return;
	// A character: an outline with a filled, shaded body, transparent round it.
	Picture sprite = roomPicture(400, 400, 7, 0);
	for (int y = 0; y < 400; y++)
		for (int x = 0; x < 400; x++)
			if ((x - 200) * (x - 200) / 2 + (y - 200) * (y - 200) / 4 > 15000)
				sprite.at(x, y) = 0;
	const Bytes code = rle256(sprite.pixels);
	Sword2::SpriteDesc s;
	memset(&s, 0, sizeof(s));
	s.x = 100;
	s.y = 0;
	s.width = s.height = 400;
	s.scale = 230;
	s.scaledWidth = s.scaledHeight = 359;
	s.drawFlags = Sword2::RDSPR_TRANS | Sword2::RDSPR_RLE256;
	s.data = code.data();
	s.dataSize = (uint32)code.size();
	for (auto _ : state) {
		if (screen->renderSprite(&s) != Sword2::DRAW_OK) {
			state.SkipWithError("the sprite did not draw");
			break;
		}
	}
	state.SetItemsProcessed(state.iterations() * 400 * 400);
	state.SetLabel("items: pixels of the sprite");
}

} // End of anonymous namespace

BENCHMARK(BM_Sword2DrawRoomFiveLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sword2BlendedSprite400)->Unit(benchmark::kMillisecond);
