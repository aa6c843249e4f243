#ifndef ENGINES_SKY_AUTOROUTE_H
#define ENGINES_SKY_AUTOROUTE_H

#include "common/types.h"

namespace Sky {

class CompactDatabase;
class Grid;
struct Compact;

// Finds a walk from a character's position to its route target through
// the walk grid of its screen, by a breadth-first wave over the cells, and
// writes it as straight legs into the character's route buffer.
class AutoRoute {
public:
	enum {
		kRouteOk = 0,
		kNoRoute = 1,
		kAlreadyThere = 2,
		kRouteWidth = 42,
		kRouteHeight = 26,
		kRouteBufferWords = 32
	};

	AutoRoute(Grid *grid, CompactDatabase *compacts);
	~AutoRoute();

	uint16 routeFor(Compact *object);

private:
	void initWalkGrid(uint8 screen, uint8 width);
	bool calcWalkGrid(uint8 startX, uint8 startY, uint8 destX, uint8 destY);
	bool makeRouteData(uint8 destX, uint8 destY, uint16 *&legs);

	Grid *_grid;
	CompactDatabase *_compacts;
	uint16 *_routeGrid;
	uint16 *_routeBuf;
};

} // End of namespace Sky

#endif
