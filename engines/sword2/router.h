#ifndef SWORD2_ROUTER_H
#define SWORD2_ROUTER_H

#include "common/types.h"

namespace Sword2 {

class Sword2Engine;

enum {
	MAX_WALKGRIDS = 10,
	// One route memory per place: the player's and everybody else's.
	ROUTE_MEMORY_SIZE = 4800
};

// The walk grids of the current location and the route memories of the
// walks in progress.
class Router {
public:
	explicit Router(Sword2Engine *vm);
	~Router();

	void clearWalkGridList();
	void addWalkGrid(int32 gridResource);
	void removeWalkGrid(int32 gridResource);
	int32 walkGrid(int n) const { return _walkGridList[n]; }

	// The route memory of the object being run (the player's or the
	// other one); a new one replaces the old one of that place.
	byte *allocateRouteMem();
	byte *routeMem(bool player) const { return _routes[player ? 0 : 1]; }
	void freeRouteMem();
	void freeRouteMemories();

	void setStandbyCoords(int16 x, int16 y, int32 dir);
	int16 standbyX() const { return _standbyX; }
	int16 standbyY() const { return _standbyY; }
	uint8 standbyDir() const { return _standbyDir; }

	// Places a mega standing at (x, y) facing dir, its graphic on the
	// standing frame of its walk set.
	void placeStanding(byte *graphic, byte *mega, int32 x, int32 y, int32 dir);

private:
	int routePlace() const;

	Sword2Engine *_vm;
	int32 _walkGridList[MAX_WALKGRIDS];
	byte *_routes[2];
	int16 _standbyX, _standbyY;
	uint8 _standbyDir;
};

} // End of namespace Sword2

#endif
