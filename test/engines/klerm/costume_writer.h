#ifndef TEST_ENGINES_KLERM_COSTUME_WRITER_H
#define TEST_ENGINES_KLERM_COSTUME_WRITER_H

// Classic costumes ("COST", format 0x58: 16 colours) with one limb: its
// cels as run-length columns, its command table and its animations, each
// the same for the four directions.
//
//   KlermTest::Costume c;
//   c.cels = {{picture, -8, -24, 0, 0}};       // colour 0 is transparent
//   c.commands = {0};                           // step 0 shows cel 0
//   c.anims = {{1, 0, 1, false}, {3, 0, 1, false}};   // init and stand frames

#include "common/types.h"
#include "test/engines/klerm/image_writer.h"

#include <vector>

namespace KlermTest {

struct CostumeCel {
	Picture picture;
	int relX, relY, moveX, moveY;
};

struct CostumeAnim {
	int frame;
	int firstCommand;
	int count;
	bool once;
};

struct Costume {
	int number = 1;
	int room = 1;
	// The costume's own 16 colours (an actor's colour map of 0xFF takes them).
	std::vector<byte> palette = std::vector<byte>(16, 0);
	std::vector<CostumeCel> cels;
	// One byte a step: the cel code (an index into cels) or a special code.
	std::vector<byte> commands;
	std::vector<CostumeAnim> anims;
};

std::vector<byte> costumeBlock(const Costume &costume);
// A cel's columns, top to bottom, as runs of colour (above shift bits) and
// length; a run goes on into the next column.
std::vector<byte> celColumnRuns(const Picture &pic, int shift = 4);

// A Commodore 64 costume whose limb 0 shows one cel, standing or walking,
// mirrored when the actor faces right, and whose other limbs show nothing:
// the cel is width bytes (four two-bit pixels each, drawn twice as wide)
// by height rows, drawn xOffset bytes right of the actor's left and
// yOffset rows above its position. The resource's bytes from its 16-bit
// size on.
std::vector<byte> c64Costume(int width, int height, int xOffset, int yOffset, const std::vector<byte> &rows);

} // End of namespace KlermTest

#endif
