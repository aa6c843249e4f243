#include "engines/sword2/router.h"

#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/object.h"
#include "engines/sword2/sword2.h"

#include <stdlib.h>

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/router";

// The first standing frame of a walk set; the direction picks one of eight.
const int32 kFirstStandFrame = 96;

} // End of anonymous namespace

Router::Router(Sword2Engine *vm) : _vm(vm), _standbyX(0), _standbyY(0), _standbyDir(0) {
	clearWalkGridList();
	_routes[0] = _routes[1] = nullptr;
}

Router::~Router() {
	freeRouteMemories();
}

void Router::clearWalkGridList() {
	for (int i = 0; i < MAX_WALKGRIDS; i++)
		_walkGridList[i] = 0;
}

void Router::addWalkGrid(int32 gridResource) {
	for (int i = 0; i < MAX_WALKGRIDS; i++)
		if (_walkGridList[i] == gridResource)
			return;
	for (int i = 0; i < MAX_WALKGRIDS; i++) {
		if (_walkGridList[i] == 0) {
			_walkGridList[i] = gridResource;
			return;
		}
	}
	error("_walkGridList[] full");
}

void Router::removeWalkGrid(int32 gridResource) {
	for (int i = 0; i < MAX_WALKGRIDS; i++) {
		if (_walkGridList[i] == gridResource) {
			_walkGridList[i] = 0;
			return;
		}
	}
}

int Router::routePlace() const {
	return _vm->_logic->getVar(ID) == PLAYER_OBJECT ? 0 : 1;
}

byte *Router::allocateRouteMem() {
	const int place = routePlace();
	free(_routes[place]);
	_routes[place] = (byte *)calloc(1, ROUTE_MEMORY_SIZE);
	SWORD2_ASSERT(_routes[place], kFile);
	return _routes[place];
}

void Router::freeRouteMem() {
	const int place = routePlace();
	free(_routes[place]);
	_routes[place] = nullptr;
}

void Router::freeRouteMemories() {
	for (int i = 0; i < 2; i++) {
		free(_routes[i]);
		_routes[i] = nullptr;
	}
}

void Router::setStandbyCoords(int16 x, int16 y, int32 dir) {
	SWORD2_ASSERT(dir >= 0 && dir <= 7, kFile);
	_standbyX = x;
	_standbyY = y;
	_standbyDir = (uint8)dir;
}

void Router::placeStanding(byte *graphic, byte *mega, int32 x, int32 y, int32 dir) {
	SWORD2_ASSERT(dir >= 0 && dir <= 7, kFile);
	writeField(mega, ObjectMega::FEET_X, x);
	writeField(mega, ObjectMega::FEET_Y, y);
	writeField(mega, ObjectMega::DIRECTION, dir);
	writeField(graphic, ObjectGraphic::ANIM_RESOURCE, readField(mega, ObjectMega::MEGASET_RESOURCE));
	writeField(graphic, ObjectGraphic::ANIM_FRAME, dir + kFirstStandFrame);
}

} // End of namespace Sword2
