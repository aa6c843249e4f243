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

// Step costs of the even and the odd directions: over terrain with bit 2
// of the direction's mask, bit 0, or neither.
const int kCostlySteps[2] = { 10, 9 };
const int kMediumSteps[2] = { 6, 4 };
const int kCheapSteps[2] = { 3, 2 };

const uint16 kImpassable = 0x18;
const int kSearchCentre = SAGA_SEARCH_DIAMETER / 2;
const int kMaxProtagonistCost = 100;
const int kWorldMapResource = 226;

} // End of anonymous namespace

namespace {

// The patterns of the centre tile's terrain that each direction crosses.
const uint16 kCentrePatterns[8] = { 0xCC00, 0x6600, 0x3300, 0x0330, 0x0033, 0x0066, 0x00CC, 0x0CC0 };

// The eight tiles around, in the order they are read: the direction that
// closes when the tile is missing above the ground, and the directions
// whose patterns its terrain fills.
struct Neighbour {
	int du, dv;
	int missing;
	int count;
	struct { int direction; uint16 pattern; } fills[3];
};
const Neighbour kNeighbours[8] = {
	{ 1, 1, 0, 1, { { 0, 0x0673 } } },
	{ 1, 0, 1, 3, { { 0, 0x0008 }, { 1, 0x0666 }, { 2, 0x0001 } } },
	{ 1, -1, 2, 1, { { 2, 0x06EC } } },
	{ 0, 1, 7, 3, { { 0, 0x1000 }, { 7, 0x0770 }, { 6, 0x0001 } } },
	{ 0, -1, 3, 3, { { 2, 0x8000 }, { 3, 0x0EE0 }, { 4, 0x0008 } } },
	{ -1, 1, 6, 1, { { 6, 0x3670 } } },
	{ -1, 0, 5, 3, { { 6, 0x8000 }, { 5, 0x6660 }, { 4, 0x1000 } } },
	{ -1, -1, 4, 1, { { 4, 0xCE60 } } },
};


// A tile's terrain in a direction: its foreground where the direction's
// pattern covers some of the tile's mask, its background where it leaves
// some of the pattern uncovered.
uint16 patternMask(uint16 terrainMask, uint16 fg, uint16 bg, uint16 pattern) {
	const uint16 covered = terrainMask & pattern;
	return (uint16)((covered ? fg : 0) | (covered != pattern ? bg : 0));
}

uint16 foregroundOf(const IsoTileData *tile) {
	return (uint16)(1 << (tile->fgdBgdAttr >> 4));
}

uint16 backgroundOf(const IsoTileData *tile) {
	return (uint16)(1 << (tile->fgdBgdAttr & 0x0F));
}

} // End of anonymous namespace

const IsoMap::TileDirectionMasks &IsoMap::directionMasksOf(const IsoTileData *tile) {
	TileDirectionMasks &masks = _tileDirectionMasks[(int)(tile - _tiles.begin())];
	if (!masks.made) {
		const uint16 fg = foregroundOf(tile), bg = backgroundOf(tile);
		for (int d = 0; d < 8; ++d)
			masks.asCentre[d] = patternMask(tile->terrainMask, fg, bg, kCentrePatterns[d]);
		for (int i = 0; i < 8; ++i)
			for (int f = 0; f < kNeighbours[i].count; ++f)
				masks.asNeighbour[i][f] = patternMask(tile->terrainMask, fg, bg, kNeighbours[i].fills[f].pattern);
		masks.made = true;
	}
	return masks;
}

void IsoMap::directionMasks(const IsoTileData *centre, const IsoTileData *const neighbours[8], uint16 masks[8],
	bool skipCenter) {
	const ActorEntry *protagonist = _vm->_actor->protagonist();
	const bool raised = protagonist && protagonist->_place.z > 0;
	// Gathered here and handed over at the end: the search runs this for
	// every cell it takes.
	uint16 out[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
	if (centre && skipCenter) {
		// The start's own tile does not hold the walker in.
		uint16 fg = foregroundOf(centre), bg = backgroundOf(centre);
		if ((centre->terrainMask & 0x0660) && (fg & kImpassable))
			fg = 0;
		if ((~centre->terrainMask & 0x0660) && (bg & kImpassable))
			bg = 0;
		for (int d = 0; d < 8; ++d)
			out[d] = patternMask(centre->terrainMask, fg, bg, kCentrePatterns[d]);
	} else if (centre) {
		memcpy(out, directionMasksOf(centre).asCentre, sizeof(out));
	}
	for (int i = 0; i < 8; ++i) {
		const Neighbour &n = kNeighbours[i];
		const IsoTileData *tile = neighbours[i];
		if (!tile) {
			if (raised)
				out[n.missing] = kImpassable;
			continue;
		}
		const uint16 *added = directionMasksOf(tile).asNeighbour[i];
		for (int f = 0; f < n.count; ++f)
			out[n.fills[f].direction] |= added[f];
	}
	memcpy(masks, out, sizeof(out));
}

void IsoMap::testPossibleDirections(int16 u, int16 v, uint16 masks[8], bool skipCenter) {
	const IsoTileData *centre = getTileRecord(u, v, _platformHeight);
	const IsoTileData *neighbours[8];
	for (int i = 0; i < 8; ++i)
		neighbours[i] = getTileRecord((int16)(u + kNeighbours[i].du), (int16)(v + kNeighbours[i].dv), _platformHeight);
	directionMasks(centre, neighbours, masks, skipCenter);
}

const IsoTileData *IsoMap::searchTile(SearchCell &cell, int u, int v) {
	if (cell.tileStamp != _searchStamp) {
		cell.tile = getTileRecord((int16)(_searchBaseU + u), (int16)(_searchBaseV + v), _platformHeight);
		cell.tileStamp = _searchStamp;
	}
	return cell.tile;
}

void IsoMap::searchDirections(int u, int v, uint16 masks[8], bool skipCenter) {
	// The same tiles in the same order as testPossibleDirections reads them:
	// the cell's own, then its neighbours' in the order of kNeighbours. The
	// neighbours lie at fixed steps in the grid, each spelled out: the
	// search runs this for every cell it takes.
	const int w = SAGA_SEARCH_DIAMETER;
	SearchCell *here = &_searchCells[u * w + v];
	const IsoTileData *centre = searchTile(here[0], u, v);
	const IsoTileData *const neighbours[8] = {
		searchTile(here[w + 1], u + 1, v + 1), searchTile(here[w], u + 1, v), searchTile(here[w - 1], u + 1, v - 1),
		searchTile(here[1], u, v + 1), searchTile(here[-1], u, v - 1), searchTile(here[-w + 1], u - 1, v + 1),
		searchTile(here[-w], u - 1, v), searchTile(here[-w - 1], u - 1, v - 1)
	};
	directionMasks(centre, neighbours, masks, skipCenter);
}

void IsoMap::startSearch(int baseU, int baseV) {
	_searchBaseU = baseU;
	_searchBaseV = baseV;
	memset(_searchArray, 0, sizeof(_searchArray));
	// Stamps tell this search's cells from the earlier ones'; once they run
	// out, every cell starts unread again.
	if (++_searchStamp == 0) {
		memset(_searchCells, 0, sizeof(_searchCells));
		_searchStamp = 1;
	}
	for (CostRing &ring : _costRings)
		ring.first = ring.count = 0;
	_queueCount = 0;
	_cheapestCost = 0;
}

void IsoMap::pushPoint(int16 u, int16 v, uint16 cost, uint16 direction) {
	// Cells 1 to SAGA_SEARCH_DIAMETER - 2 each way.
	if ((unsigned)(u - 1) > SAGA_SEARCH_DIAMETER - 3 || (unsigned)(v - 1) > SAGA_SEARCH_DIAMETER - 3)
		return;
	SearchPoint &point = _searchArray[u][v];
	if (point.visited && point.cost <= cost)
		return;
	if (_queueCount >= SAGA_SEARCH_QUEUE_SIZE)
		return;
	CostRing &ring = _costRings[cost % kCostRings];
	QueueCell &cell = ring.cells[(ring.first + ring.count) % SAGA_SEARCH_QUEUE_SIZE];
	ring.count++;
	cell.u = (byte)u;
	cell.v = (byte)v;
	cell.direction = (byte)direction;
	cell.cost = cost;
	_queueCount++;
	point.visited = true;
	point.direction = (byte)direction;
	point.cost = cost;
}

IsoMap::QueueCell IsoMap::popCheapest() {
	// Costs only grow from the cheapest taken, by a step at a time.
	while (_costRings[_cheapestCost % kCostRings].count == 0)
		_cheapestCost++;
	CostRing &ring = _costRings[_cheapestCost % kCostRings];
	const QueueCell cell = ring.cells[ring.first];
	ring.first = (ring.first + 1) % SAGA_SEARCH_QUEUE_SIZE;
	ring.count--;
	_queueCount--;
	return cell;
}

void IsoMap::findTilePath(ActorEntry *actor, const WorldPos &start, const WorldPos &end) {
	const int baseU = (start.x >> 4) - kSearchCentre, baseV = (start.y >> 4) - kSearchCentre;
	const int finishU = (end.x >> 4) - baseU, finishV = (end.y >> 4) - baseV;
	int bestU = kSearchCentre, bestV = kSearchCentre, bestDistance = SAGA_SEARCH_DIAMETER;
	setPlatformHeight();
	startSearch(baseU, baseV);

	Actor *actors = _vm->_actor;
	if (!(actor->_motionFlags & kMotionNoCollision) && _vm->_scene->currentSceneResourceId() != kWorldMapResource) {
		const int count = actors->actorCount();
		for (int i = 0; i < count; ++i) {
			const ActorEntry *other = actors->actorAt(i);
			if (other == actor || !other->_isPresent)
				continue;
			const int u = (other->_place.x >> 4) - baseU, v = (other->_place.y >> 4) - baseV;
			if (u >= 1 && u < SAGA_SEARCH_DIAMETER && v >= 1 && v < SAGA_SEARCH_DIAMETER &&
					(u != kSearchCentre || v != kSearchCentre))
				_searchArray[u][v].visited = true;
		}
	}

	const ActorEntry *protagonist = actors->protagonist();
	pushPoint(kSearchCentre, kSearchCentre, 0, 0);
	while (_queueCount > 0) {
		const QueueCell cell = popCheapest();
		if (cell.cost > kMaxProtagonistCost && actor == protagonist)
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
		searchDirections(cell.u, cell.v, masks, cell.u == kSearchCentre && cell.v == kSearchCentre);
		for (int d = 0; d < 8; ++d) {
			if (masks[d] & kImpassable)
				continue;
			const int odd = d & 1;
			const int step = (masks[d] & 0x04) ? kCostlySteps[odd] : (masks[d] & 0x01) ? kMediumSteps[odd] : kCheapSteps[odd];
			pushPoint((int16)(cell.u + kDirections[d].du), (int16)(cell.v + kDirections[d].dv), (uint16)(cell.cost + step),
				(uint16)d);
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
		if (u < 0 || v < 0 || u >= SAGA_SEARCH_DIAMETER || v >= SAGA_SEARCH_DIAMETER || !_searchArray[u][v].visited)
			break;
	}
	if (actor->_tileSteps.size() < (size_t)count)
		actor->_tileSteps.resize(count);
	memcpy(actor->_tileSteps.begin(), &_pathDirections[kIsoPathBufferSize - count], count);
	actor->_walkStepsCount = count;
}

bool IsoMap::nextTileTarget(ActorEntry *actor) {
	if (actor->_walkStepIndex >= actor->_walkStepsCount ||
			(size_t)actor->_walkStepIndex >= actor->_tileSteps.size())
		return false;
	const int direction = actor->_tileSteps[actor->_walkStepIndex++] & 7;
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
