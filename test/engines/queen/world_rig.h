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
#include "test/engines/queen/game_dir.h"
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

// QUEEN.JAS of the tables.
std::vector<byte> jasFor(const WorldTables &t, const char *version = "PEM10");

// A PC bank: frames of w x h, every pixel of frame k is colour k, hotspot
// at the bottom centre.
std::vector<byte> solidBank(int frames, int w, int h);

TestSystem &rigSystem();

class WorldRig : public Queen::QueenEngine {
public:
	// version: the release the data file names ("PEM10", "CHM10", ...).
	WorldRig(const WorldTables &t, std::vector<QueenFixture::Entry> extra = {}, const char *version = "PEM10");
	~WorldRig() override;

	// Puts a frame of w x h pixels into a frame slot.
	void setFrame(int slot, int w, int h, int xh, int yh, const std::vector<byte> &pixels);
	byte pixel(int x, int y) { return _display->screenBuffer()[y * Queen::GAME_SCREEN_WIDTH + x]; }
	byte backdropPixel(int x, int y) { return _display->backdropBuffer()[y * Queen::BACKDROP_W + x]; }
	void clearScreen() { memset(_display->screenBuffer(), 0, Queen::GAME_SCREEN_WIDTH * Queen::GAME_SCREEN_HEIGHT); }

	// The region of the screen that holds colour c: x1, y1, x2, y2; all -1
	// when nothing does.
	void extent(byte c, int out[4]);
	// The game directory, for files that lie beside the data file.
	QueenFixture::QueenGameDir &gameDir() { return _game; }

private:
	QueenFixture::QueenGameDir _game;
};

} // namespace QueenWorld

#endif
