#ifndef ENGINES_SKY_GRID_H
#define ENGINES_SKY_GRID_H

#include "common/types.h"

namespace Sky {

class CompactDatabase;
class Disk;
struct Compact;

// The rooms' walk grids: one bit per 8 x 8 cell of the room area, set
// where the way is blocked; objects standing in a room block cells too.
class Grid {
public:
	enum {
		TOT_NO_GRIDS = 70,
		kFirstGridFile = 60000,
		kGridBytes = 120,
		kColumns = 40,
		kRows = 24,
		kScreenCount = 97
	};

	Grid(Disk *disk, CompactDatabase *compacts);
	~Grid();

	void reloadAllGrids();
	// The grid of a screen: 30 words of 32 cells, or null when its file
	// was not loaded.
	byte *gridOf(uint32 screen);
	// The same for the console's display, null for a screen without one.
	const byte *displayedGridOf(uint32 screen) const;
	bool isBlocked(const byte *grid, uint32 column, uint32 row) const;

	void cellSpanOf(Compact *object);
	void unblockObject(Compact *object);
	void setCells(uint16 x, uint16 y, uint16 width, Compact *object);
	void clearCells(uint16 x, uint16 y, uint16 width, Compact *object);

private:
	void changeCells(uint16 x, uint16 y, uint16 width, const Compact *object, bool block);
	uint32 gridNumberOf(uint32 screen, const char *expression) const;

	byte *_grids[TOT_NO_GRIDS];
	Disk *_disk;
	CompactDatabase *_compacts;
};

} // End of namespace Sky

#endif
