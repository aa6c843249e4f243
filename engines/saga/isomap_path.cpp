// Paths across an isometric map: a cheapest-first search over a grid of
// tiles around the walker, read from the terrain of the tiles at its level.

#include "engines/saga/isomap.h"

#include "common/util.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"

#include <string.h>

namespace Saga {

namespace {

struct TileDirection {
	int du, dv;
};

const TileDirection kDirections[8] = {
	{ 1, 1 }, { 1, 0 }, { 1, -1 }, { 0, -1 }, { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, 1 }
};

// Step costs of the even and the odd directions.
const int kCostlySteps[2] = { 10, 9 };
const int kMediumSteps[2] = { 6, 4 };
const int kCheapSteps[2] = { 3, 2 };

const uint16 kImpassable = 0x18;
const int kSearchCentre = kIsoSearchDiameter / 2;
const int kMaxProtagonistCost = 100;
const int kWorldMapResource = 226;

int stepCost(uint16 mask, int direction) {
	const int odd = direction & 1;
	if (mask & 0x04)
		return kCostlySteps[odd];
	if (mask & 0x01)
		return kMediumSteps[odd];
	return kCheapSteps[odd];
}

} // End of anonymous namespace

void IsoMap::testPossibleDirections(int16 u, int16 v, uint16 masks[8], bool skipCenter) {
	memset(masks, 0, 8 * sizeof(uint16));
	const ActorEntry *protagonist = _vm->_actor->protagonist();
	const bool raised = protagonist && protagonist->_place.z > 0;
	auto fill = [&](const IsoTileData *tile, uint16 fg, uint16 bg, int direction, uint16 pattern) {
		const uint16 m = tile->terrainMask;
		if (m & pattern)
			masks[direction] |= fg;
		if ((m & pattern) != pattern)
			masks[direction] |= bg;
	};
	auto terrain = [](const IsoTileData *tile, uint16 &fg, uint16 &bg) {
		fg = (uint16)(1 << (tile->fgdBgdAttr >> 4));
		bg = (uint16)(1 << (tile->fgdBgdAttr & 0x0F));
	};
	uint16 fg, bg;
	if (const IsoTileData *centre = getTileRecord(u, v, _platformHeight)) {
		terrain(centre, fg, bg);
		if (skipCenter) {
			if ((centre->terrainMask & 0x0660) && (fg & kImpassable))
				fg = 0;
			if ((~centre->terrainMask & 0x0660) && (bg & kImpassable))
				bg = 0;
		}
		static const uint16 kCentrePatterns[8] = { 0xCC00, 0x6600, 0x3300, 0x0330, 0x0033, 0x0066, 0x00CC, 0x0CC0 };
		for (int d = 0; d < 8; ++d)
			fill(centre, fg, bg, d, kCentrePatterns[d]);
	}
	struct Neighbour {
		int du, dv;
		int missing;
		int count;
		struct { int direction; uint16 pattern; } fills[3];
	};
	static const Neighbour kNeighbours[] = {
		{ 1, 1, 0, 1, { { 0, 0x0673 } } },
		{ 1, 0, 1, 3, { { 0, 0x0008 }, { 1, 0x0666 }, { 2, 0x0001 } } },
		{ 1, -1, 2, 1, { { 2, 0x06EC } } },
		{ 0, 1, 7, 3, { { 0, 0x1000 }, { 7, 0x0770 }, { 6, 0x0001 } } },
		{ 0, -1, 3, 3, { { 2, 0x8000 }, { 3, 0x0EE0 }, { 4, 0x0008 } } },
		{ -1, 1, 6, 1, { { 6, 0x3670 } } },
		{ -1, 0, 5, 3, { { 6, 0x8000 }, { 5, 0x6660 }, { 4, 0x1000 } } },
		{ -1, -1, 4, 1, { { 4, 0xCE60 } } },
	};
	for (const Neighbour &n : kNeighbours) {
		const IsoTileData *tile = getTileRecord((int16)(u + n.du), (int16)(v + n.dv), _platformHeight);
		if (!tile) {
			if (raised)
				masks[n.missing] = kImpassable;
			continue;
		}
		terrain(tile, fg, bg);
		for (int i = 0; i < n.count; ++i)
			fill(tile, fg, bg, n.fills[i].direction, n.fills[i].pattern);
	}
}

void IsoMap::pushPoint(int16 u, int16 v, uint16 cost, uint16 direction) {
	if (u < 1 || u > kIsoSearchDiameter - 2 || v < 1 || v > kIsoSearchDiameter - 2)
		return;
	SearchPoint &point = _searchArray[u][v];
	if (point.visited && point.cost <= cost)
		return;
	if (_queueCount >= kIsoSearchQueueSize)
		return;
	int lower = 0, upper = _queueCount;
	while (upper > lower) {
		const int mid = (lower + upper) / 2;
		if (cost < _queue[mid].cost)
			lower = mid + 1;
		else
			upper = mid;
	}
	memmove(&_queue[lower + 1], &_queue[lower], (_queueCount - lower) * sizeof(_queue[0]));
	_queue[lower].u = (byte)u;
	_queue[lower].v = (byte)v;
	_queue[lower].direction = (byte)direction;
	_queue[lower].cost = cost;
	_queueCount++;
	point.visited = true;
	point.direction = (byte)direction;
	point.cost = cost;
}

void IsoMap::findTilePath(ActorEntry *actor, const WorldPos &start, const WorldPos &end) {
	const int baseU = (start.x >> 4) - kSearchCentre, baseV = (start.y >> 4) - kSearchCentre;
	const int finishU = (end.x >> 4) - baseU, finishV = (end.y >> 4) - baseV;
	int bestU = kSearchCentre, bestV = kSearchCentre, bestDistance = kIsoSearchDiameter;
	setPlatformHeight();
	memset(_searchArray, 0, sizeof(_searchArray));
	_queueCount = 0;

	Actor *actors = _vm->_actor;
	if (!(actor->_motionFlags & kMotionNoCollision) && _vm->_scene->currentSceneResourceId() != kWorldMapResource) {
		for (int i = 0; i < actors->actorCount(); ++i) {
			const ActorEntry *other = actors->actorAt(i);
			if (other == actor || !other->_isPresent)
				continue;
			const int u = (other->_place.x >> 4) - baseU, v = (other->_place.y >> 4) - baseV;
			if (u >= 1 && u < kIsoSearchDiameter && v >= 1 && v < kIsoSearchDiameter &&
					(u != kSearchCentre || v != kSearchCentre))
				_searchArray[u][v].visited = true;
		}
	}

	pushPoint(kSearchCentre, kSearchCentre, 0, 0);
	while (_queueCount > 0) {
		const QueueCell cell = _queue[--_queueCount];
		if (cell.cost > kMaxProtagonistCost && actor == actors->protagonist())
			continue;
		const int distance = ABS(cell.u - finishU) + ABS(cell.v - finishV);
		if (distance < bestDistance) {
			bestU = cell.u;
			bestV = cell.v;
			bestDistance = distance;
			if (distance == 0)
				break;
		}
		uint16 masks[8];
		testPossibleDirections((int16)(baseU + cell.u), (int16)(baseV + cell.v), masks,
			cell.u == kSearchCentre && cell.v == kSearchCentre);
		for (int d = 0; d < 8; ++d) {
			if (masks[d] & kImpassable)
				continue;
			pushPoint((int16)(cell.u + kDirections[d].du), (int16)(cell.v + kDirections[d].dv),
				(uint16)(cell.cost + stepCost(masks[d], d)), (uint16)d);
		}
	}
	collectPath(actor, bestU, bestV);
}

void IsoMap::collectPath(ActorEntry *actor, int bestU, int bestV) {
	if (bestU == kSearchCentre && bestV == kSearchCentre) {
		actor->_walkStepsCount = 0;
		return;
	}
	// From the best cell back to the centre, each cell's direction in front.
	int count = 0;
	int u = bestU, v = bestV;
	while (count < kIsoPathBufferSize) {
		const int direction = _searchArray[u][v].direction;
		_pathDirections[kIsoPathBufferSize - 1 - count++] = (byte)direction;
		u -= kDirections[direction].du;
		v -= kDirections[direction].dv;
		if (u == kSearchCentre && v == kSearchCentre)
			break;
		// A grid the search never reached there ends the path.
		if (u < 0 || v < 0 || u >= kIsoSearchDiameter || v >= kIsoSearchDiameter || !_searchArray[u][v].visited)
			break;
	}
	if (actor->_tileDirections.size() < (size_t)count)
		actor->_tileDirections.resize(count);
	memcpy(actor->_tileDirections.data(), &_pathDirections[kIsoPathBufferSize - count], count);
	actor->_walkStepsCount = count;
}

bool IsoMap::nextTileTarget(ActorEntry *actor) {
	if (actor->_walkStepIndex >= actor->_walkStepsCount ||
			(size_t)actor->_walkStepIndex >= actor->_tileDirections.size())
		return false;
	const int direction = actor->_tileDirections[actor->_walkStepIndex++] & 7;
	actor->_moveDirection = direction;
	actor->_stepGoal.x = (actor->_place.x & ~15) + 8 + kDirections[direction].du * 16;
	actor->_stepGoal.y = (actor->_place.y & ~15) + 8 + kDirections[direction].dv * 16;
	if (direction == 0)
		actor->_facing = 0;
	else if (direction == 4)
		actor->_facing = 4;
	else
		actor->_facing = direction < 4 ? 2 : 6;
	return true;
}

void IsoMap::setPlatformHeight() {
	const ActorEntry *protagonist = _vm->_actor->protagonist();
	_platformHeight = (int16)(protagonist ? protagonist->_place.z / 8 : 0);
}

} // End of namespace Saga
