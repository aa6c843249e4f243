#include "engines/saga/isomap.h"

#include "common/util.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"

#include <string.h>

namespace Saga {

namespace {

struct TileDirection {
	int8 du, dv;
};

const TileDirection kTileDirections[8] = {
	{ 1, 1 }, { 1, 0 }, { 1, -1 }, { 0, -1 }, { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, 1 }
};

// The cost of a step by direction over rough, soft and open ground; the
// diagonals are the even directions.
const uint16 kCostlySteps[8] = { 10, 9, 10, 9, 10, 9, 10, 9 };
const uint16 kMediumSteps[8] = { 6, 4, 6, 4, 6, 4, 6, 4 };
const uint16 kCheapSteps[8] = { 3, 2, 3, 2, 3, 2, 3, 2 };

// Terrain kinds 3 and 4 cannot be crossed.
const uint16 kImpassable = 0x18;
const uint16 kCostlyTerrain = 0x04;
const uint16 kMediumTerrain = 0x01;
// The protagonist gives up on cells dearer than this.
const uint16 kProtagonistCostLimit = 100;
const int kWorldMapResource = 226;

struct DirectionFill {
	int direction;
	uint16 pattern;
};

// The sub-areas of a neighbour that decide a step towards it, and the
// direction that is closed when there is no neighbour at all.
struct NeighbourFill {
	int du, dv;
	int missing;
	DirectionFill fills[3];
	int count;
};

const DirectionFill kCentreFills[8] = { { 0, 0xCC00 }, { 1, 0x6600 }, { 2, 0x3300 }, { 3, 0x0330 },
	{ 4, 0x0033 }, { 5, 0x0066 }, { 6, 0x00CC }, { 7, 0x0CC0 } };

const NeighbourFill kNeighbourFills[8] = {
	{ 1, 1, 0, { { 0, 0x0673 } }, 1 },
	{ 1, 0, 1, { { 0, 0x0008 }, { 1, 0x0666 }, { 2, 0x0001 } }, 3 },
	{ 1, -1, 2, { { 2, 0x06EC } }, 1 },
	{ 0, 1, 7, { { 0, 0x1000 }, { 7, 0x0770 }, { 6, 0x0001 } }, 3 },
	{ 0, -1, 3, { { 2, 0x8000 }, { 3, 0x0EE0 }, { 4, 0x0008 } }, 3 },
	{ -1, 1, 6, { { 6, 0x3670 } }, 1 },
	{ -1, 0, 5, { { 6, 0x8000 }, { 5, 0x6660 }, { 4, 0x1000 } }, 3 },
	{ -1, -1, 4, { { 4, 0xCE60 } }, 1 },
};

void fillDirection(uint16 masks[8], const DirectionFill &fill, uint16 terrainMask, uint16 fg, uint16 bg) {
	if (terrainMask & fill.pattern)
		masks[fill.direction] |= fg;
	if ((terrainMask & fill.pattern) != fill.pattern)
		masks[fill.direction] |= bg;
}

const uint16 *stepCosts(uint16 terrain) {
	if (terrain & kCostlyTerrain)
		return kCostlySteps;
	if (terrain & kMediumTerrain)
		return kMediumSteps;
	return kCheapSteps;
}

int distanceBetween(int u1, int v1, int u2, int v2) {
	return ABS(u1 - u2) + ABS(v1 - v2);
}

} // End of anonymous namespace

void IsoMap::testPossibleDirections(int16 u, int16 v, uint16 terrainMasks[8], bool skipCenter) {
	memset(terrainMasks, 0, 8 * sizeof(terrainMasks[0]));
	const ActorEntry *protagonist = _vm->_actor->protagonist();
	const bool raised = protagonist && protagonist->_place.z > 0;

	if (const IsoTileData *tile = getTileRecord(u, v, _platformHeight)) {
		uint16 fg = (uint16)(1 << (tile->fgdBgdAttr >> 4));
		uint16 bg = (uint16)(1 << (tile->fgdBgdAttr & 0x0F));
		const uint16 mask = tile->terrainMask;
		// Standing on a wall's edge must not wall the walker in.
		if (skipCenter) {
			if ((mask & 0x0660) && (fg & kImpassable))
				fg = 0;
			if ((~mask & 0x0660) && (bg & kImpassable))
				bg = 0;
		}
		for (const DirectionFill &fill : kCentreFills)
			fillDirection(terrainMasks, fill, mask, fg, bg);
	}

	for (const NeighbourFill &neighbour : kNeighbourFills) {
		const IsoTileData *tile = getTileRecord((int16)(u + neighbour.du), (int16)(v + neighbour.dv), _platformHeight);
		if (!tile) {
			// Above the ground a missing tile is a drop.
			if (raised)
				terrainMasks[neighbour.missing] = kImpassable;
			continue;
		}
		const uint16 fg = (uint16)(1 << (tile->fgdBgdAttr >> 4));
		const uint16 bg = (uint16)(1 << (tile->fgdBgdAttr & 0x0F));
		for (int i = 0; i < neighbour.count; ++i)
			fillDirection(terrainMasks, neighbour.fills[i], tile->terrainMask, fg, bg);
	}
}

void IsoMap::pushPoint(int16 u, int16 v, uint16 cost, uint16 direction) {
	if (u < 1 || u >= kIsoSearchDiameter - 1 || v < 1 || v >= kIsoSearchDiameter - 1)
		return;
	TilePoint &point = _searchArray[u][v];
	if (point.visited && point.cost <= cost)
		return;
	if (_queueCount >= kIsoSearchQueueSize)
		return;
	// Highest cost first, so the cheapest cell is taken from the end; a new
	// cell goes before those of equal cost, which were there first.
	int lower = 0, upper = _queueCount;
	while (upper > lower) {
		const int mid = (lower + upper) / 2;
		if (cost < _queue[mid].cost)
			lower = mid + 1;
		else
			upper = mid;
	}
	memmove(&_queue[lower + 1], &_queue[lower], (size_t)(_queueCount - lower) * sizeof(_queue[0]));
	_queue[lower].u = (byte)u;
	_queue[lower].v = (byte)v;
	_queue[lower].direction = (byte)direction;
	_queue[lower].cost = cost;
	_queueCount++;
	point.visited = true;
	point.direction = (byte)direction;
	point.cost = cost;
}

void IsoMap::clearSearch() {
	memset(_searchArray, 0, sizeof(_searchArray));
	_queueCount = 0;
}

void IsoMap::clearDragonSearch() {
	memset(_dragonSearchArray, 0, sizeof(_dragonSearchArray));
	_readCount = _writeCount = 0;
}

void IsoMap::blockActorTiles(const ActorEntry *walker, int16 baseU, int16 baseV, int low, int high) {
	for (int i = 0; i < _vm->_actor->actorCount(); ++i) {
		const ActorEntry *other = _vm->_actor->actorAt(i);
		if (!other || other == walker || !other->_isPresent)
			continue;
		const int u = (other->_place.x >> 4) - baseU, v = (other->_place.y >> 4) - baseV;
		if (u < low || u > high || v < low || v > high)
			continue;
		if (u == kIsoSearchCenter && v == kIsoSearchCenter)
			continue;
		_searchArray[u][v].visited = true;
	}
}

int IsoMap::collectPath(int bestU, int bestV, int centre, bool dragon) {
	if (bestU == centre && bestV == centre)
		return 0;
	int u = bestU, v = bestV;
	int first = kIsoPathDirectionsMax - 1;
	byte direction = dragon ? _dragonSearchArray[u][v].direction : _searchArray[u][v].direction;
	_pathDirections[first] = direction;
	while (first > 0) {
		// Back to the cell this one was reached from.
		const TileDirection &back = kTileDirections[(direction + 4) & 7];
		u += back.du;
		v += back.dv;
		if (u == centre && v == centre)
			break;
		const int diameter = dragon ? kIsoDragonSearchDiameter : kIsoSearchDiameter;
		if (u < 0 || u >= diameter || v < 0 || v >= diameter)
			break;
		direction = dragon ? _dragonSearchArray[u][v].direction : _searchArray[u][v].direction;
		_pathDirections[--first] = direction;
	}
	return kIsoPathDirectionsMax - first;
}

void IsoMap::givePath(ActorEntry *actor, int count) {
	if ((int)actor->_tileDirections.size() < count)
		actor->_tileDirections.resize(count);
	if (count > 0)
		memcpy(actor->_tileDirections.data(), &_pathDirections[kIsoPathDirectionsMax - count], (size_t)count);
	actor->_walkStepsCount = count;
}

void IsoMap::findTilePath(ActorEntry *actor, const WorldPos &start, const WorldPos &end) {
	const int16 baseU = (int16)((start.x >> 4) - kIsoSearchCenter), baseV = (int16)((start.y >> 4) - kIsoSearchCenter);
	const int finishU = (end.x >> 4) - baseU, finishV = (end.y >> 4) - baseV;
	int bestU = kIsoSearchCenter, bestV = kIsoSearchCenter;
	int bestDistance = kIsoSearchDiameter;
	const ActorEntry *protagonist = _vm->_actor->protagonist();
	_platformHeight = protagonist ? (int16)(protagonist->_place.z / 8) : 0;
	clearSearch();

	if (!(actor->_motionFlags & kMotionNoCollision) && _vm->_scene->currentSceneResourceId() != kWorldMapResource)
		blockActorTiles(actor, baseU, baseV, 1, kIsoSearchDiameter - 1);

	pushPoint(kIsoSearchCenter, kIsoSearchCenter, 0, 0);
	uint16 masks[8];
	while (_queueCount > 0) {
		const TileCell cell = _queue[--_queueCount];
		if (cell.cost > kProtagonistCostLimit && actor == protagonist)
			continue;
		const int distance = distanceBetween(cell.u, cell.v, finishU, finishV);
		if (distance < bestDistance) {
			bestU = cell.u;
			bestV = cell.v;
			bestDistance = distance;
			if (distance == 0)
				break;
		}
		const bool centre = cell.u == kIsoSearchCenter && cell.v == kIsoSearchCenter;
		testPossibleDirections((int16)(baseU + cell.u), (int16)(baseV + cell.v), masks, centre);
		for (int direction = 0; direction < 8; ++direction) {
			if (masks[direction] & kImpassable)
				continue;
			const TileDirection &step = kTileDirections[direction];
			const uint16 cost = (uint16)(cell.cost + stepCosts(masks[direction])[direction]);
			pushPoint((int16)(cell.u + step.du), (int16)(cell.v + step.dv), cost, (uint16)direction);
		}
	}
	givePath(actor, collectPath(bestU, bestV, kIsoSearchCenter, false));
}

void IsoMap::placeOnTileMap(const WorldPos &start, WorldPos &result, int16 distance, uint16 direction) {
	const int16 baseU = (int16)((start.x >> 4) - kIsoSearchCenter), baseV = (int16)((start.y >> 4) - kIsoSearchCenter);
	int bestU = kIsoSearchCenter, bestV = kIsoSearchCenter;
	int bestDistance = 0;
	const ActorEntry *protagonist = _vm->_actor->protagonist();
	_platformHeight = protagonist ? (int16)(protagonist->_place.z / 8) : 0;
	clearSearch();
	blockActorTiles(nullptr, baseU, baseV, 0, kIsoSearchDiameter - 1);

	pushPoint(kIsoSearchCenter, kIsoSearchCenter, 0, 0);
	uint16 masks[8];
	while (_queueCount > 0) {
		const TileCell cell = _queue[--_queueCount];
		const int d = distanceBetween(cell.u, cell.v, kIsoSearchCenter, kIsoSearchCenter);
		if (d > bestDistance) {
			bestU = cell.u;
			bestV = cell.v;
			bestDistance = d;
		}
		// Far enough: distance 0 keeps the start tile itself.
		if (d >= distance)
			break;
		testPossibleDirections((int16)(baseU + cell.u), (int16)(baseV + cell.v), masks, false);
		for (int dir = 0; dir < 8; ++dir) {
			if (masks[dir] & kImpassable)
				continue;
			// The preferred direction is cheapest, its neighbours next.
			const uint16 *costs = dir == (int)direction ? kCheapSteps
				: (dir == (int)direction + 1 || dir == (int)direction - 1) ? kMediumSteps
				: kCostlySteps;
			const TileDirection &step = kTileDirections[dir];
			pushPoint((int16)(cell.u + step.du), (int16)(cell.v + step.dv), (uint16)(cell.cost + costs[dir]),
				(uint16)dir);
		}
	}
	result.x = ((baseU + bestU) << 4) + 8;
	result.y = ((baseV + bestV) << 4) + 8;
}

bool IsoMap::checkDragonPoint(int16 u, int16 v, uint16 direction) {
	if (u < 1 || u >= kIsoDragonSearchDiameter - 1 || v < 1 || v >= kIsoDragonSearchDiameter - 1)
		return false;
	TilePoint &point = _dragonSearchArray[u][v];
	if (point.visited)
		return false;
	point.visited = true;
	point.direction = (byte)direction;
	return true;
}

void IsoMap::pushDragonPoint(int16 u, int16 v, uint16 direction) {
	if (u < 1 || u >= kIsoDragonSearchDiameter - 1 || v < 1 || v >= kIsoDragonSearchDiameter - 1)
		return;
	TilePoint &point = _dragonSearchArray[u][v];
	if (point.visited)
		return;
	// A full ring keeps the cells still to be read; this point stays open.
	const int16 next = (int16)((_writeCount + 1) % kIsoSearchQueueSize);
	if (next == _readCount)
		return;
	TileCell &cell = _dragonQueue[_writeCount];
	cell.u = (byte)u;
	cell.v = (byte)v;
	cell.direction = (byte)direction;
	cell.cost = 0;
	_writeCount = next;
	point.visited = true;
	point.direction = (byte)direction;
}

void IsoMap::findDragonTilePath(ActorEntry *actor, const WorldPos &start, const WorldPos &end,
	uint16 initialDirection) {
	const ActorEntry *protagonist = _vm->_actor->protagonist();
	_platformHeight = protagonist ? (int16)(protagonist->_place.z / 8) : 0;
	clearDragonSearch();
	const int16 baseU = (int16)((start.x >> 4) - kIsoDragonSearchCenter);
	const int16 baseV = (int16)((start.y >> 4) - kIsoDragonSearchCenter);
	const int finishU = (end.x >> 4) - baseU, finishV = (end.y >> 4) - baseV;
	int bestU = kIsoDragonSearchCenter, bestV = kIsoDragonSearchCenter;
	int bestDistance = kIsoDragonSearchDiameter;

	for (int u = 0; u < kIsoDragonSearchDiameter; ++u) {
		for (int v = 0; v < kIsoDragonSearchDiameter; ++v) {
			const int16 tu = (int16)(baseU + u), tv = (int16)(baseV + v);
			bool blocked = tu < 48 || tu > 127 || tv < 0 || tv > 127;
			if (!blocked) {
				const IsoTileData *tile = getTileRecord(tu, tv, _platformHeight);
				blocked = !tile || (tile->terrainMask != 0 && (tile->fgdBgdAttr >> 4) >= 3) ||
					(tile->terrainMask != 0xFFFF && (tile->fgdBgdAttr & 0x0F) >= 3);
			}
			if (blocked)
				_dragonSearchArray[u][v].visited = true;
		}
	}

	pushDragonPoint(kIsoDragonSearchCenter, kIsoDragonSearchCenter, initialDirection);
	bool first = true;
	while (_readCount != _writeCount) {
		const TileCell cell = _dragonQueue[_readCount];
		_readCount = (int16)((_readCount + 1) % kIsoSearchQueueSize);
		const int16 u = cell.u, v = cell.v;
		const int distance = distanceBetween(u, v, finishU, finishV);
		if (distance < bestDistance) {
			bestU = u;
			bestV = v;
			bestDistance = distance;
			if (distance == 0)
				break;
		}
		// Straight on two tiles, or a turn to either side: never back.
		switch (cell.direction) {
		case 1:
			if (checkDragonPoint((int16)(u + 1), v, 1)) {
				pushDragonPoint((int16)(u + 2), v, 1);
				pushDragonPoint((int16)(u + 1), (int16)(v + 1), 7);
				pushDragonPoint((int16)(u + 1), (int16)(v - 1), 3);
			}
			break;
		case 3:
			if (checkDragonPoint(u, (int16)(v - 1), 3)) {
				pushDragonPoint(u, (int16)(v - 2), 3);
				pushDragonPoint((int16)(u + 1), (int16)(v - 1), 1);
				pushDragonPoint((int16)(u - 1), (int16)(v - 1), 5);
			}
			break;
		case 5:
			if (checkDragonPoint((int16)(u - 1), v, 5)) {
				pushDragonPoint((int16)(u - 2), v, 5);
				pushDragonPoint((int16)(u - 1), (int16)(v - 1), 3);
				pushDragonPoint((int16)(u - 1), (int16)(v + 1), 7);
			}
			break;
		case 7:
			if (checkDragonPoint(u, (int16)(v + 1), 7)) {
				pushDragonPoint(u, (int16)(v + 2), 7);
				pushDragonPoint((int16)(u - 1), (int16)(v + 1), 5);
				pushDragonPoint((int16)(u + 1), (int16)(v + 1), 1);
			}
			break;
		default:
			break;
		}
		// A start facing nowhere useful may set out in any straight
		// direction, once: with all four closed the search is over.
		if (first && _readCount == _writeCount) {
			pushDragonPoint((int16)(u + 1), v, 1);
			pushDragonPoint(u, (int16)(v - 1), 3);
			pushDragonPoint((int16)(u - 1), v, 5);
			pushDragonPoint(u, (int16)(v + 1), 7);
		}
		first = false;
	}
	givePath(actor, collectPath(bestU, bestV, kIsoDragonSearchCenter, true));
}

bool IsoMap::nextTileTarget(ActorEntry *actor) {
	if (actor->_walkStepIndex >= actor->_walkStepsCount || actor->_walkStepIndex < 0 ||
		actor->_walkStepIndex >= (int)actor->_tileDirections.size())
		return false;
	const int direction = actor->_tileDirections[actor->_walkStepIndex++] & 7;
	actor->_moveDirection = direction;
	const TileDirection &step = kTileDirections[direction];
	actor->_stepGoal.x = (actor->_place.x & ~15) + 8 + 16 * step.du;
	actor->_stepGoal.y = (actor->_place.y & ~15) + 8 + 16 * step.dv;
	if (direction == 0 || direction == 4)
		actor->_facing = direction;
	else
		actor->_facing = direction < 4 ? kDirRight : kDirLeft;
	return true;
}

} // End of namespace Saga
