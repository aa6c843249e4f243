#ifndef TEST_ENGINES_KLERM_HE_CURSOR_WRITER_H
#define TEST_ENGINES_KLERM_HE_CURSOR_WRITER_H

// The program files the HE games take their cursors from: a Windows
// executable with cursor groups in its resources, and a Macintosh resource
// fork (bare or in MacBinary) with colour cursors ("crsr").
//
//   KlermTest::WinCursor c{7, 70, 3, 5, picture};  // group 7, hot spot (3, 5)
//   dir.writeFile("game.he3", KlermTest::windowsProgram({c}));

#include "common/types.h"
#include "test/engines/klerm/image_writer.h"

#include <vector>

namespace KlermTest {

// A monochrome cursor: the picture's non-zero pixels are set.
struct WinCursor {
	int groupId, cursorId;
	int hotspotX, hotspotY;
	Picture picture;
	// The group names its cursor this many times.
	int groupEntries = 1;
};

// One section of resources at virtual address sectionRva, stored in the
// file at rawPosition.
std::vector<byte> windowsProgram(const std::vector<WinCursor> &cursors, uint32 sectionRva = 0x3000,
                                 uint32 rawPosition = 0x400);

// A 16 x 16 colour cursor: image bits, mask bits, hot spot, and pixels of
// bitsPerPixel bits through a colour table (r, g, b bytes).
struct MacCursor {
	int id;
	uint16 image[16], mask[16];
	int hotspotX, hotspotY;
	int bitsPerPixel;
	// 256 pixels, row by row.
	std::vector<byte> pixels;
	std::vector<byte> colors;
	// The pixel-map bounds' width; 0: 16.
	int boundsWidth = 0;
};

std::vector<byte> macResourceFork(const std::vector<MacCursor> &cursors);
std::vector<byte> macBinary(const std::vector<byte> &resourceFork);

} // End of namespace KlermTest

#endif
