#include "engines/gob/map.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/gob.h"

#include <string.h>

namespace Gob {

namespace {

// Wish bits of stepDirection.
enum {
	kWishLeft = 1,
	kWishUp = 2,
	kWishRight = 4,
	kWishDown = 8
};

struct Step {
	int16 direction;
	int8 dx, dy;
};

const Step kSteps[] = {
	{ Map::kDirNW, -1, -1 }, { Map::kDirN, 0, -1 }, { Map::kDirNE, 1, -1 }, { Map::kDirW, -1, 0 },
	{ Map::kDirE, 1, 0 },    { Map::kDirSW, -1, 1 }, { Map::kDirS, 0, 1 },   { Map::kDirSE, 1, 1 },
};

void applyStep(int16 direction, int16 &x, int16 &y) {
	for (const Step &s : kSteps) {
		if (s.direction == direction) {
			x += s.dx;
			y += s.dy;
			return;
		}
	}
}

} // End of anonymous namespace

Map::Map(GobEngine *vm)
	: _width(-1), _height(-1), _passGrid(0), _itemGrid(0), _wayPointCount(0), _wayPoints(0), _nearWayPoint(0),
	  _destWayPoint(0), _goblinX(0), _goblinY(0), _destX(0), _destY(0), _mapLoaded(false), _vm(vm) {
	memset(_itemPlaces, 0, sizeof(_itemPlaces));
	memset(_baseName, 0, sizeof(_baseName));
}

Map::~Map() {
	freeGrids();
}

void Map::freeGrids() {
	delete[] _passGrid;
	_passGrid = 0;
	if (_itemGrid) {
		for (int16 y = 0; y < _height; y++)
			delete[] _itemGrid[y];
		delete[] _itemGrid;
		_itemGrid = 0;
	}
	delete[] _wayPoints;
	_wayPoints = 0;
}

void Map::putItem(int16 x, int16 y, int16 id) {
	if (!_itemGrid || !inside(x, y)) {
		warning("Map::putItem(): cell (%d, %d) lies outside the map", x, y);
		return;
	}
	int16 &cell = _itemGrid[y][x];
	if ((cell & 0xFF00) == 0)
		cell = (int16)((cell & 0x00FF) | ((id & 0xFF) << 8));
	else
		cell = (int16)((cell & 0xFF00) | (id & 0xFF00) | (id & 0x00FF));
}

int16 Map::stepDirection(int16 x0, int16 y0, int16 x1, int16 y1) const {
	if (x0 == x1 && y0 == y1)
		return kDirNone;
	if (x1 < 0 || x1 > _width || y1 < 0 || y1 > _height)
		return kDirNone;

	int wish = 0;
	if (y1 > y0)
		wish |= kWishDown;
	else if (y1 < y0)
		wish |= kWishUp;
	if (x1 > x0)
		wish |= kWishRight;
	else if (x1 < x0)
		wish |= kWishLeft;

	const int8 here = passAt(x0, y0);
	if (here == kClimb || here == kClimbGoblin1) {
		if ((wish & kWishUp) && passAt(x0, y0 - 1) != 0)
			return kDirN;
		if ((wish & kWishDown) && passAt(x0, y0 + 1) != 0)
			return kDirS;
	}

	static const struct {
		int wish;
		int16 candidates[3];
	} kCandidates[] = {
		{ kWishLeft, { kDirW, 0, 0 } },
		{ kWishRight, { kDirE, 0, 0 } },
		{ kWishUp, { kDirN, kDirNW, kDirNE } },
		{ kWishDown, { kDirS, kDirSW, kDirSE } },
		{ kWishUp | kWishRight, { kDirNE, kDirN, kDirE } },
		{ kWishDown | kWishRight, { kDirSE, kDirS, kDirE } },
		{ kWishUp | kWishLeft, { kDirNW, kDirN, kDirW } },
		{ kWishDown | kWishLeft, { kDirSW, kDirS, kDirW } },
	};
	for (const auto &c : kCandidates) {
		if (c.wish != wish)
			continue;
		for (int16 direction : c.candidates) {
			if (direction == kDirNone)
				break;
			int16 x = x0, y = y0;
			applyStep(direction, x, y);
			if (passAt(x, y) != 0)
				return direction;
		}
		break;
	}
	return kDirNone;
}

int16 Map::checkStraightPath(int16 x0, int16 y0, int16 x1, int16 y1) const {
	// Every step brings the walk nearer (2 |dy| + |dx| falls), so this ends.
	for (;;) {
		if (x0 == x1 && y0 == y1)
			return kPathReached;
		const int16 direction = stepDirection(x0, y0, x1, y1);
		if (direction == kDirNone)
			return kPathStuck;
		applyStep(direction, x0, y0);
	}
}

int16 Map::checkWayPointPath(int16 x0, int16 y0, int16 x1, int16 y1, int16 i0, int16 i1) const {
	if (!wayPointInside(i0) || !wayPointInside(i1))
		return checkStraightPath(x0, y0, x1, y1) == kPathReached ? 1 : 0;
	int16 legX = x0, legY = y0;
	bool newLeg = true;
	for (;;) {
		if (newLeg || (x0 == legX && y0 == legY)) {
			newLeg = false;
			if (checkStraightPath(x0, y0, x1, y1) == kPathReached)
				return 1;
			legX = _wayPoints[i0].x;
			legY = _wayPoints[i0].y;
			if (i0 > i1)
				i0--;
			else if (i0 < i1)
				i0++;
		}
		if (i0 == i1 && x0 == _wayPoints[i0].x && y0 == _wayPoints[i0].y)
			return checkStraightPath(x0, y0, x1, y1) == kPathReached ? 1 : 0;
		const int16 direction = stepDirection(x0, y0, legX, legY);
		if (direction == kDirNone)
			return 0;
		applyStep(direction, x0, y0);
	}
}

int16 Map::nearestWayPoint(int16 x, int16 y) const {
	int16 best = 30000;
	int16 result = -1;
	for (int16 i = 0; i < _wayPointCount; i++) {
		const WayPoint &w = _wayPoints[i];
		if (!inside(w.x, w.y))
			break;
		const int16 distance = (int16)(ABS(x - w.x) + ABS(y - w.y));
		if (distance <= best) {
			best = distance;
			result = i;
		}
	}
	return result;
}

void Map_v1::init() {
	if (_passGrid)
		return;
	_width = kWidth;
	_height = kHeight;
	_passGrid = new int8[kWidth * kHeight]();
	_itemGrid = new int16 *[kHeight];
	for (int16 y = 0; y < kHeight; y++)
		_itemGrid[y] = new int16[kWidth]();
	_wayPointCount = kWayPoints;
	_wayPoints = new WayPoint[kWayPoints]();
}

int8 Map_v1::getPass(int x, int y, int) const {
	return inside(x, y) ? _passGrid[y * _width + x] : (int8)kBlocked;
}

void Map_v1::setPass(int x, int y, int8 value, int) {
	if (inside(x, y))
		_passGrid[y * _width + x] = value;
}

void Map_v1::findNearestToGob() {
	const int16 i = nearestWayPoint(_goblinX, _goblinY);
	if (i != -1)
		_nearWayPoint = i;
}

void Map_v1::findNearestToDest() {
	const int16 i = nearestWayPoint(_destX, _destY);
	if (i != -1)
		_destWayPoint = i;
}

void Map_v1::optimizePoints() {
	if (!wayPointInside(_nearWayPoint) || !wayPointInside(_destWayPoint))
		return;
	const int16 from = _nearWayPoint, to = _destWayPoint;
	if (from < to) {
		for (int16 i = from; i <= to; i++)
			if (checkStraightPath(_goblinX, _goblinY, _wayPoints[i].x, _wayPoints[i].y) == kPathReached)
				_nearWayPoint = i;
	} else if (from > to) {
		for (int16 i = from; i >= to; i--)
			if (checkStraightPath(_goblinX, _goblinY, _wayPoints[i].x, _wayPoints[i].y) == kPathReached)
				_nearWayPoint = i;
	}
}

} // End of namespace Gob
