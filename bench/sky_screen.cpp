// One frame of a busy room: the room's detailed background (shaded walls,
// edges, noise), a foreground layer over part of it, and 30 sprites of
// 24 x 48 pixels with holes, sorted and masked, each flagged to be rebuilt
// next frame as walking people are: recreate, drawAllSprites and flip, as
// the main loop runs them every 50 ms.
//   build/release/bench/bench_sky_screen --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/screen.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdio.h>
#include <string.h>

using namespace SkyFixture;

namespace {

// Object records go into a temporary game directory before the disk, database and screen are
// built, while the pictures are put straight into the engine's static item slots. Script variables
// then name those slots, so the ids here tie the two together. The timed loop only redraws, and
// the slots are emptied at the end.
const uint16 kLayer = 20, kSprite = 21, kFgLayer = 22, kGrid = 23;
const int kSprites = 30;

// Depends on x and y alone, so each run draws the same room. At x 100, y 50 the wall is (2 + 2) %
// 6 = 4 and the shade 20 + 120 + 2 = 142, before any noise.
byte roomPixel(int x, int y) {
	uint32 h = (uint32)(x * 374761393u + y * 668265263u);
	h = (h ^ (h >> 13)) * 1274126177u;
	const int wall = (x / 40 + y / 24) % 6;
	byte v = (byte)(20 + wall * 30 + (y % 24));
	if ((h >> 28) < 3)
		v = (byte)(v + ((h >> 20) & 7));
	return (x % 40 == 0) ? 250 : v;
}

// The slot owns its copy and frees the previous one. The four extra zero bytes are left out of the
// recorded size.
void putItem(uint16 slot, const Bytes &data) {
	delete[] Sky::SkyEngine::_items[slot];
	Sky::SkyEngine::_items[slot] = new byte[data.size() + 4]();
	memcpy(Sky::SkyEngine::_items[slot], data.data(), data.size());
	Sky::SkyEngine::_itemSizes[slot] = (uint32)data.size();
}

void BM_SkySpriteFrame(benchmark::State &state) {
	TestSystem system(320, 200);
	TempGameDir dir("sky-bench");
	resetEngineEnvironment(dir.path());
	Sky::SkyEngine::_state.dataVersion = 368;
	CompactFile cpt = minimalCompactFile();
	cpt.lists[0].resize(6);
	CompactSlot list;
	list.type = 7;
	list.name = "draw list";
	for (int i = 0; i < kSprites; i++) {
		CompactSlot o;
		o.type = 1;
		const uint16 status = (uint16)((i % 5 == 0 ? Sky::ST_BACKGROUND : Sky::ST_SORT) | Sky::ST_RECREATE);
		// The last word holds the item slot above the low six bits and the frame, 0 to 3, in them:
		// 21 * 64 + 3 = 1347.
		o.words = objectRecord({ { 2, status }, { 6, 1 }, { 12, (uint16)(128 + (i * 37) % 290) },
		                         { 14, (uint16)(136 + (i * 53) % 150) }, { 16, (uint16)(kSprite << 6 | (i % 4)) } });
		o.name = "person";
		cpt.lists[0].push_back(o);
		// Slot 5 is kept for the list itself, so person i lands in slot 6 + i.
		list.words.push_back((uint16)(6 + i));
	}
	list.words.push_back(0);
	cpt.lists[0][5] = list;
	DataDisk disk;
	disk.add(1, { 0 });
	writeGame(dir, disk, &cpt);
	fflush(stdout);
	Sky::Disk skyDisk;
	Sky::CompactDatabase compacts;
	Sky::Screen screen(&system, &skyDisk, &compacts);
	putItem(kLayer, layerFile(roomPixel));
	// The ellipse widens with the frame; pixels outside it are 0.
	putItem(kSprite, spriteFile(24, 48, 4, 0, 0, [](int x, int y, int f) {
		const int dx = x - 12, dy = y - 20;
		return (byte)((dx * dx + dy * dy / 4 > 100 + f * 10) ? 0 : 100 + (x + y + f) % 40);
	}));
	Bytes fg(64 * 128);
	for (size_t i = 0; i < fg.size(); i++)
		fg[i] = (byte)((i % 7) ? 200 + i % 11 : 0);
	putItem(kFgLayer, fg);
	Bytes grid(480 * 2, 0);
	for (int b = 0; b < 64; b++) {
		// Every second cell from 300 to 426 gets a block number from 1 to 64, within the 480
		// cells.
		const int block = 300 + b * 2;
		grid[block * 2] = (byte)(b + 1);
	}
	putItem(kGrid, grid);
	uint32 *vars = Sky::Logic::_scriptVariables;
	vars[Sky::SCREEN] = 1;
	// The slot of the draw list built above.
	vars[8] = 5;
	vars[Sky::LAYER_0_ID] = kLayer;
	vars[42] = kFgLayer;
	vars[45] = kGrid;
	screen.recreate();
	for (auto _ : state) {
		screen.recreate();
		screen.drawAllSprites();
		screen.flip();
	}
	state.SetLabel("320x192 room, 30 sprites 24x48, foreground masks");
	for (uint i = 0; i < Sky::SkyEngine::kItemSlots; i++) {
		// The slots are static and outlive this call, and the library may run the function again,
		// so the pointers are cleared too.
		delete[] Sky::SkyEngine::_items[i];
		Sky::SkyEngine::_items[i] = 0;
	}
}
BENCHMARK(BM_SkySpriteFrame)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
