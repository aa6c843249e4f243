#ifndef TEST_ENGINES_QUEEN_WORLD_RIG_H
#define TEST_ENGINES_QUEEN_WORLD_RIG_H

// An engine whose rooms, bobs and zones come from tables built in the test:
//
//   WorldTables t;                          // rooms, objects, graphics
//   t.objects.push_back({ 1, 0, 0, 1, 5 }); // name, x, y, room, image
//   WorldRig rig(t, { { "ROOM.BBK", bankBytes } });
//   rig.graphics()->prepareRoom("ROOM", 1, furniture, n);
//
// Only the data file, the frame banks, the display, the logic tables, the
// bobs and the zones exist; input, sound and commands do not.

#include "common/config-manager.h"
#include "common/file.h"
#include "engines/queen/bankman.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "test/engines/queen/fixture.h"
#include "test/support/engine_env.h"
#include "test/support/byte_writer.h"
#include "test/support/test_system.h"

#include <string.h>

#include <string>
#include <vector>

namespace QueenWorld {

struct Obj {
	int16 name;
	uint16 x, y;
	uint16 room;
	int16 image;
};

struct Gfx {
	int16 x, y, firstFrame, lastFrame;
	uint16 speed;
};

struct WorldTables {
	// roomEnds[r - 1]: the last object of room r.
	std::vector<uint16> roomEnds;
	std::vector<Obj> objects;
	std::vector<Gfx> graphics;
};

inline std::vector<byte> jasFor(const WorldTables &t) {
	ByteWriter w;
	w.fill(0, 20);
	const uint16 rooms = (uint16)t.roomEnds.size();
	w.be16(rooms).be16(0).be16((unsigned)t.objects.size()).be16(0);
	for (const Obj &o : t.objects)
		w.be16((uint16)o.name).be16(o.x).be16(o.y).be16(0).be16(0).be16(o.room).be16(0).be16((uint16)o.image);
	w.be16(0);
	for (uint16 e : t.roomEnds)
		w.be16(e);
	for (uint16 i = 0; i < rooms; ++i)
		w.be16(0);  // room sounds
	w.be16(0);      // items
	w.be16((unsigned)t.graphics.size());
	for (const Gfx &g : t.graphics)
		w.be16((uint16)g.x).be16((uint16)g.y).be16((uint16)g.firstFrame).be16((uint16)g.lastFrame).be16(g.speed);
	std::vector<byte> &b = w.bytes();
	b.resize(QueenFixture::kJasVersionOffset + 6, 0);
	memcpy(&b[QueenFixture::kJasVersionOffset], "PEM10", 6);
	return b;
}

// A PC bank: frames of w x h, every pixel of frame k is colour k, hotspot
// at the bottom centre.
inline std::vector<byte> solidBank(int frames, int w, int h) {
	return QueenPictures::colourBank(frames, 0, w, h);
}

inline TestSystem &rigSystem() {
	static TestSystem *system = new TestSystem();
	return *system;
}

class WorldRig : public Queen::QueenEngine {
public:
	WorldRig(const WorldTables &t, std::vector<QueenFixture::Entry> extra = {})
		: Queen::QueenEngine(&rigSystem()) {
		resetEngineEnvironment(_game.path());
		std::vector<QueenFixture::Entry> entries = {
			{ "QUEEN.JAS", jasFor(t) },
			{ "QUEEN2.JAS", QueenFixture::textFile() },
		};
		for (auto &e : extra)
			entries.push_back(e);
		_game.writeRebuilt("PEM10", entries);
		_resource = new Queen::Resource();
		_bankMan = new Queen::BankManager(_resource, _resource->getPlatform());
		_display = new Queen::Display(this, &rigSystem());
		_logic = new Queen::LogicGame(this);
		_grid = new Queen::Grid(this);
		_graphics = new Queen::Graphics(this);
	}
	~WorldRig() override {
		delete _graphics;
		delete _grid;
		_graphics = 0;
		_grid = 0;
		Common::File::resetDefaultDirectories();
	}

	// Puts a frame of w x h pixels into a frame slot.
	void setFrame(int slot, int w, int h, int xh, int yh, const std::vector<byte> &pixels) {
		Queen::BobFrame *bf = _bankMan->fetchFrame(slot);
		_bankMan->eraseFrame(slot);
		bf->width = w;
		bf->height = h;
		bf->xhotspot = xh;
		bf->yhotspot = yh;
		bf->data = new uint8[w * h];
		memcpy(bf->data, pixels.data(), w * h);
	}
	byte pixel(int x, int y) { return _display->screenBuffer()[y * Queen::GAME_SCREEN_WIDTH + x]; }
	byte backdropPixel(int x, int y) { return _display->backdropBuffer()[y * Queen::BACKDROP_W + x]; }
	void clearScreen() { memset(_display->screenBuffer(), 0, Queen::GAME_SCREEN_WIDTH * Queen::GAME_SCREEN_HEIGHT); }

	// The region of the screen that holds colour c: x1, y1, x2, y2; all -1
	// when nothing does.
	void extent(byte c, int out[4]) {
		out[0] = out[1] = out[2] = out[3] = -1;
		for (int y = 0; y < Queen::GAME_SCREEN_HEIGHT; ++y)
			for (int x = 0; x < Queen::GAME_SCREEN_WIDTH; ++x)
				if (pixel(x, y) == c) {
					if (out[0] < 0 || x < out[0]) out[0] = x;
					if (out[1] < 0) out[1] = y;
					if (x > out[2]) out[2] = x;
					out[3] = y;
				}
	}

private:
	QueenFixture::QueenGameDir _game;
};

} // namespace QueenWorld

#endif
