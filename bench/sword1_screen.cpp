// The Sword1 screen's frame on a room like the game's: room 1's three
// layers (a detailed 784 x 400 picture, two layers of masks in front of a
// third of its cells), a parallax of broken runs over the whole view, and
// 20 characters and props in the three draw lists, packed in the three
// codecs, six of them scaled by their floor.
//   build-rel/bench/bench_sword1_screen --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/sword1/logic.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/screen.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/cluster_writer.h"
#include "test/engines/sword1/room_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <memory>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

const uint32 kSprites = 0x04010000;
const int kSection = 1;

// A character's picture: an outline with shading, transparent around it.
Bytes characterPixels(int width, int height, int seed) {
	Bytes pixels((size_t)width * height, 0);
	for (int y = 0; y < height; y++) {
		const int half = width / 4 + (y * 7 + seed) % (width / 4);
		for (int x = width / 2 - half; x < width / 2 + half; x++)
			pixels[y * width + x] = (byte)(130 + (x * 3 + y * 5 + seed) % 100);
	}
	return pixels;
}

Room benchRoom() {
	Room room = room1();
	room.picture = detailedPicture(784, 400);
	for (int layer = 0; layer < 2; layer++) {
		for (int b = 0; b < 40; b++) {
			Bytes block(128);
			for (int i = 0; i < 128; i++)
				block[i] = (i + b) % 5 ? (byte)(150 + (i * 7 + b) % 90) : 0;
			room.layerBlocks[layer].push_back(block);
		}
		for (int row = 0; row < 50; row++)
			for (int col = 0; col < 49; col++)
				if ((row * 3 + col * 7 + layer) % 3 == 0 && row > 20)
					room.grids[layer][{ col, row }] = (uint16)(1 + (row + col) % 40);
	}
	std::vector<ParallaxLine> lines(400);
	for (int y = 0; y < 400; y++) {
		int x = 0;
		while (x < 784) {
			const int skip = 20 + (y * 13 + x) % 60, copy = 5 + (x * 7 + y) % 40;
			lines[y].push_back({ skip, Bytes(copy, (byte)(200 + (x + y) % 50)) });
			x += skip + copy;
		}
	}
	room.parallax[0] = parallaxBytes(784, 400, lines, false);
	return room;
}

class ScreenRig {
public:
	ScreenRig() : _system(640, 480), _game("sword1") {
		resetEngineEnvironment(_game.path());
		memset(Logic::_scriptVars, 0, sizeof(Logic::_scriptVars));
		ClusterSet set;
		addResidentSections(set);
		addRoom(set, benchRoom());
		std::vector<Frame> frames;
		const char *const codecs[] = { "RLE7", "RLE0", "NONE" };
		for (int i = 0; i < 20; i++) {
			Frame f;
			f.width = 48 + (i % 4) * 16;
			f.height = 100 + (i % 3) * 30;
			const Bytes pixels = characterPixels(f.width, f.height, i);
			f.compression = codecs[i % 3];
			f.pixels = i % 3 == 0 ? rle7Bytes(pixels) : (i % 3 == 1 ? rle0Bytes(pixels) : pixels);
			frames.push_back(f);
		}
		set.resource(kSprites) = frameSetBytes(frames, false);
		std::vector<std::vector<int32>> objects;
		for (int i = 0; i < 20; i++) {
			CompactWords c;
			const int32 lists[] = { ST_SORTED_LAYER, ST_BACK_LAYER, ST_SORTED_LAYER, ST_FRONT_LAYER };
			c.set(4, lists[i % 4] | (i % 3 == 2 || i == 0 ? ST_SCALED : 0));
			c.set(24, 1).set(28, i).set(32, (int32)kSprites);
			c.set(44, 128 + 40 + i * 33).set(48, 128 + 200 + (i * 37) % 150);
			c.set(100, 128 + 20 + i * 33).set(104, 128 + 150 + (i * 37) % 150);
			c.set(92, 0).set(96, 180 * 256);  // scaled to 180/256
			objects.push_back(c.words);
		}
		set.resource(compactListId(kSection)) = compactSectionBytes(objects, false);
		writeClusters(_game, set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		_objects->enterSection(kSection);
		_screen.reset(new Screen(&_system, _res.get(), _objects.get()));
		SwordEngine::_state.fadeRooms = false;
		_screen->openRoom(1);
	}
	~ScreenRig() {
		_screen.reset();
		_objects.reset();
		_res.reset();
	}

	// One frame as the engine's: the logic queues the objects, the screen
	// follows the scroll target, composes and copies.
	void frame(int16 scrollTarget) {
		for (uint32 n = 0; n < 20; n++) {
			const uint32 id = kSection * 0x10000 + n;
			const int32 status = _objects->fetchObject(id)->status;
			_screen->queueSprite(status & ST_FRONT_LAYER ? LIST_FORE : (status & ST_BACK_LAYER ? LIST_BACK : LIST_SORT), id);
		}
		_screen->updateScroll(scrollTarget, 0);
		_screen->draw();
		_screen->updateScreen();
	}

private:
	TestSystem _system;
	TempDir _game;
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Screen> _screen;
};

// A still view: only the changed cells are copied.
void BM_Sword1ScreenFrame(benchmark::State &state) {
	ScreenRig rig;
	rig.frame(72);
	for (auto _ : state)
		rig.frame(72);
	state.SetLabel("784x400 room, 3 layers, parallax, 20 sprites");
}
BENCHMARK(BM_Sword1ScreenFrame)->Unit(benchmark::kMillisecond);

// The view scrolling back and forth: every frame copies the whole view.
void BM_Sword1ScreenScrollingFrame(benchmark::State &state) {
	ScreenRig rig;
	int16 target = 0;
	rig.frame(target);
	for (auto _ : state) {
		target = target ? 0 : 144;
		rig.frame(target);
	}
	state.SetLabel("the same room while it scrolls");
}
BENCHMARK(BM_Sword1ScreenScrollingFrame)->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
