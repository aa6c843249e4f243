/*
 * Keeps a bit map of blocked 8 x 8 cells for the walkable screens. reloadAllGrids reads the maps
 * from the data disk, and the game logic then sets and clears cells as objects move. Changes go
 * through changeCells, which turns game coordinates into a clipped run of cells in the grid of the
 * object's own screen; a screen number is first mapped to a grid number. Reloading drops the cells
 * that objects had blocked.
 */
#include "engines/sky/grid.h"

#include "common/debug.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/sky.h"

#include <string.h>

namespace Sky {

namespace {

const byte kNoGrid = 255;
// Screens 66 and 89 have a grid number one beyond the last: no grid either.
const byte kGridConvertTable[Grid::kScreenCount] = {
	0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
	25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
	kNoGrid,                                     // 35
	35, 36, 37, 38, 39, 40, 41,                  // 36 to 42
	kNoGrid,                                     // 43
	42, 43, 44, 45, 46,                          // 44 to 48
	kNoGrid, kNoGrid, kNoGrid, kNoGrid, kNoGrid, kNoGrid, kNoGrid, kNoGrid,
	kNoGrid, kNoGrid, kNoGrid, kNoGrid, kNoGrid, kNoGrid, kNoGrid, kNoGrid,  // 49 to 64
	47,                                          // 65
	70,                                          // 66
	48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60,  // 67 to 79
	kNoGrid,                                     // 80
	61, 62,                                      // 81, 82
	kNoGrid, kNoGrid, kNoGrid, kNoGrid, kNoGrid, kNoGrid,  // 83 to 88
	70,                                          // 89
	63, 64, 65, 66, 67, 68, 69                   // 90 to 96
};

const uint16 kReichDoorFlag = 470;
const uint16 kReichDoor = 0x30AB;

// A cell is bit 31 - (b mod 32) of little-endian word b / 32: in bytes,
// with the low five bits of b inverted, bit b' mod 8 of byte b' / 8.
uint32 byteOfCell(uint32 cell, byte &mask) {
	// Cell 0 gives 31, so byte 3 and mask 0x80; cell 40, the first of the second row, gives 55, so
	// byte 6 and mask 0x80.
	const uint32 flipped = cell ^ 0x1F;
	mask = (byte)(1 << (flipped % 8));
	return flipped / 8;
}

} // End of anonymous namespace

Grid::Grid(Disk *disk, CompactDatabase *compacts) : _disk(disk), _compacts(compacts) {
	memset(_grids, 0, sizeof(_grids));
}

Grid::~Grid() {
	for (int i = 0; i < TOT_NO_GRIDS; i++)
		delete[] _grids[i];
}

void Grid::reloadAllGrids() {
	for (int n = 0; n < TOT_NO_GRIDS; n++) {
		delete[] _grids[n];
		_grids[n] = _disk->loadFile((uint16)(kFirstGridFile + n));
		// lastFileSize speaks of the latest load, so it is used before the next one. A full grid
		// is 40 x 24 bits, or 120 bytes.
		if (_grids[n] && _disk->lastFileSize() < (uint32)kGridBytes) {
			// A short grid is padded: the loader left spare bytes only.
			byte *padded = new byte[kGridBytes]();
			memcpy(padded, _grids[n], _disk->lastFileSize());
			delete[] _grids[n];
			_grids[n] = padded;
		}
	}
	// With the flag set, two cells are freed again after each reload: (256, 280) is column 16, row
	// 18, and width 1 covers two cells.
	if (!SkyEngine::versionIsDemo() && Logic::_scriptVariables[kReichDoorFlag]) {
		Compact *door = _compacts->dataListLength(kReichDoor >> 12) > (kReichDoor & 0xFFF) ? _compacts->compactAt(kReichDoor) : 0;
		if (door)
			clearCells(256, 280, 1, door);
	}
}

uint32 Grid::gridNumberOf(uint32 screen, const char *expression) const {
	const uint32 n = screen < (uint32)kScreenCount ? kGridConvertTable[screen] : kNoGrid;
	if (n >= (uint32)TOT_NO_GRIDS)
		error("Assertion failed %s (%s, %d)", expression, __FILE__, __LINE__);
	return n;
}

byte *Grid::gridOf(uint32 screen) {
	return _grids[gridNumberOf(screen, "(_gridConvertTable[pScreen] >= 0) && (_gridConvertTable[pScreen] < TOT_NO_GRIDS)")];
}

// Unlike gridOf, answers null for a screen without a grid instead of stopping with an error.
const byte *Grid::displayedGridOf(uint32 screen) const {
	const uint32 n = screen < (uint32)kScreenCount ? kGridConvertTable[screen] : kNoGrid;
	return n < (uint32)TOT_NO_GRIDS ? _grids[n] : 0;
}

bool Grid::isBlocked(const byte *grid, uint32 column, uint32 row) const {
	byte mask;
	const uint32 at = byteOfCell(row * kColumns + column, mask);
	return (grid[at] & mask) != 0;
}

// The room area begins at x 128 (column 16) and y 136. A run covers width + 1 cells and is cut at
// both sides: x 120 with width 3 starts at column 15 with 4 cells, which leaves columns 0 to 2 of
// the grid.
void Grid::changeCells(uint16 x, uint16 y, uint16 width, const Compact *object, bool block) {
	if (y < 136 || (y - 136) / 8 > kRows - 1)
		return;
	const uint32 row = (y - 136) / 8;
	int count = width + 1;
	int column = x / 8;
	if (column < 16) {
		if (column + count <= 15)
			return;
		count = column + count - 16;
		column = 0;
	} else {
		column -= 16;
		if (column > kColumns - 1)
			return;
	}
	if (column + count > kColumns)
		count = kColumns - column;
	byte *grid = _grids[gridNumberOf(object->screen, "(_gridConvertTable[cpt->screen] >= 0) && (_gridConvertTable[cpt->screen] < TOT_NO_GRIDS)")];
	if (!grid)
		return;
	for (int i = 0; i < count; i++) {
		byte mask;
		const uint32 at = byteOfCell(row * kColumns + column + i, mask);
		if (block)
			grid[at] |= mask;
		else
			grid[at] &= (byte)~mask;
	}
}

void Grid::cellSpanOf(Compact *object) {
	changeCells(object->x, object->y, _compacts->megaSetOf(object)->walkWidth, object, true);
}

// Needs the same position, screen and mega set as the blocking call, or the old cells stay
// blocked. No count is kept: a freed cell is free whoever blocked it.
void Grid::unblockObject(Compact *object) {
	changeCells(object->x, object->y, _compacts->megaSetOf(object)->walkWidth, object, false);
}

void Grid::setCells(uint16 x, uint16 y, uint16 width, Compact *object) {
	changeCells(x, y, width, object, true);
}

void Grid::clearCells(uint16 x, uint16 y, uint16 width, Compact *object) {
	changeCells(x, y, width, object, false);
}

} // End of namespace Sky
