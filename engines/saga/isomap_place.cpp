// Places beside a leader, and the dragon's walk, on the isometric map: both
// search the tiles around a start as the walking paths do.

#include "engines/saga/isomap.h"

#include "common/util.h"
#include "engines/saga/saga.h"

#include <string.h>

namespace Saga {

namespace {

struct TileStep {
	int du, dv;
};

const TileStep kSteps[8] = { { 1, 1 }, { 1, 0 }, { 1, -1 }, { 0, -1 }, { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, 1 } };

// By how far a direction turns from the preferred one: even, odd.
const uint16 kPreferredCost[2] = { 3, 2 };
const uint16 kBesideCost[2] = { 6, 4 };
const uint16 kOtherCost[2] = { 10, 9 };

const uint16 kImpassable = 0x18;
const int kCentre = SAGA_SEARCH_DIAMETER / 2;
const int kDragonCentre = SAGA_DRAGON_SEARCH_DIAMETER / 2;
// The dragon keeps to this band of the map.
const int kDragonLowU = 48, kDragonHighU = 127, kDragonHighV = 127;

} // End of anonymous namespace

void IsoMap::placeOnTileMap(const WorldPos &start, WorldPos &result, int16 distance, uint16 direction) {
	const int baseU = (start.x >> 4) - kCentre, baseV = (start.y >> 4) - kCentre;
	int bestU = kCentre, bestV = kCentre, bestDistance = 0;
	setPlatformHeight();
	startSearch(baseU, baseV);

	Actor *actors = _vm->_actor;
	const int count = actors->actorCount();
	for (int i = 0; i < count; ++i) {
		const ActorEntry *other = actors->actorAt(i);
		if (!other->_isPresent)
			continue;
		const int u = (other->_place.x >> 4) - baseU, v = (other->_place.y >> 4) - baseV;
		if (u >= 0 && u < SAGA_SEARCH_DIAMETER && v >= 0 && v < SAGA_SEARCH_DIAMETER && (u != kCentre || v != kCentre))
			_searchArray[u][v].visited = true;
	}

	pushPoint(kCentre, kCentre, 0, 0);
	while (_queueCount > 0) {
		const QueueCell cell = popCheapest();
		const int d = ABS(cell.u - kCentre) + ABS(cell.v - kCentre);
		if (d > bestDistance) {
			bestU = cell.u;
			bestV = cell.v;
			bestDistance = d;
		}
		// Far enough: distance 0 keeps the start tile itself.
		if (d >= distance)
			break;
		uint16 masks[8];
		searchDirections(cell.u, cell.v, masks, false);
		for (int dir = 0; dir < 8; ++dir) {
			if (masks[dir] & kImpassable)
				continue;
			// Directions are compared as plain numbers: 7 and 0 are not neighbours here.
			const uint16 *costs = dir == (int)direction ? kPreferredCost
				: (dir == (int)direction + 1 || dir == (int)direction - 1) ? kBesideCost
				: kOtherCost;
			pushPoint((int16)(cell.u + kSteps[dir].du), (int16)(cell.v + kSteps[dir].dv),
				(uint16)(cell.cost + costs[dir & 1]), (uint16)dir);
		}
	}
	// Left of the map the tile numbers are negative: no shifting them.
	result.x = (baseU + bestU) * 16 + 8;
	result.y = (baseV + bestV) * 16 + 8;
}

bool IsoMap::checkDragonPoint(int16 u, int16 v, uint16 direction) {
	if (u < 1 || u >= SAGA_DRAGON_SEARCH_DIAMETER - 1 || v < 1 || v >= SAGA_DRAGON_SEARCH_DIAMETER - 1)
		return false;
	SearchPoint &point = _dragonSearchArray[u][v];
	if (point.visited)
		return false;
	point.visited = true;
	point.direction = (byte)direction;
	return true;
}

void IsoMap::pushDragonPoint(int16 u, int16 v, uint16 direction) {
	if (u < 1 || u >= SAGA_DRAGON_SEARCH_DIAMETER - 1 || v < 1 || v >= SAGA_DRAGON_SEARCH_DIAMETER - 1)
		return;
	SearchPoint &point = _dragonSearchArray[u][v];
	if (point.visited)
		return;
	// A full ring keeps the cells still to be read; this point stays open
	// for a later push.
	const int16 next = (int16)((_writeCount + 1) % SAGA_SEARCH_QUEUE_SIZE);
	if (next == _readCount)
		return;
	QueueCell &cell = _dragonQueue[_writeCount];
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
	setPlatformHeight();
	memset(_dragonSearchArray, 0, sizeof(_dragonSearchArray));
	_readCount = _writeCount = 0;
	const int baseU = (start.x >> 4) - kDragonCentre, baseV = (start.y >> 4) - kDragonCentre;
	const int finishU = (end.x >> 4) - baseU, finishV = (end.y >> 4) - baseV;
	int bestU = kDragonCentre, bestV = kDragonCentre, bestDistance = SAGA_DRAGON_SEARCH_DIAMETER;

	// The tiles of a metatile share its platform: it is looked up once for
	// each run of them, as getTileRecord would find it.
	const bool onALevel = _platformHeight >= 0 && _platformHeight < kIsoPlatformLevels;
	int platformKey = -1;
	const TilePlatformData *platform = 0;
	for (int u = 0; u < SAGA_DRAGON_SEARCH_DIAMETER; ++u) {
		for (int v = 0; v < SAGA_DRAGON_SEARCH_DIAMETER; ++v) {
			const int tu = baseU + u, tv = baseV + v;
			bool blocked = tu < kDragonLowU || tu > kDragonHighU || tv < 0 || tv > kDragonHighV;
			if (!blocked) {
				int16 tileIndex = 0;
				if (onALevel) {
					const int key = (tu >> 3) * kIsoMapSize + (tv >> 3);
					if (key != platformKey) {
						platform = platformAt((int16)tu, (int16)tv, _platformHeight);
						platformKey = key;
					}
					tileIndex = platform ? platform->tiles[tu & 7][tv & 7] : 0;
				}
				const IsoTileData *tile = tileRecordOf(tileIndex, (int16)tu, (int16)tv, _platformHeight);
				blocked = !tile || (tile->terrainMask != 0 && (tile->fgdBgdAttr >> 4) >= 3) ||
					(tile->terrainMask != 0xFFFF && (tile->fgdBgdAttr & 0x0F) >= 3);
			}
			if (blocked)
				_dragonSearchArray[u][v].visited = true;
		}
	}

	pushDragonPoint(kDragonCentre, kDragonCentre, initialDirection);
	bool first = true;
	while (_readCount != _writeCount) {
		const QueueCell cell = _dragonQueue[_readCount];
		_readCount = (int16)((_readCount + 1) % SAGA_SEARCH_QUEUE_SIZE);
		const int16 u = cell.u, v = cell.v;
		const int distance = ABS(u - finishU) + ABS(v - finishV);
		if (distance < bestDistance) {
			bestU = u;
			bestV = v;
			bestDistance = distance;
			if (distance == 0)
				break;
		}
		// Two tiles straight on, or a turn to either side.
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
		// A start that leads nowhere may set out straight in any direction,
		// once: with all four closed the search is over.
		if (first && _readCount == _writeCount) {
			pushDragonPoint((int16)(u + 1), v, 1);
			pushDragonPoint(u, (int16)(v - 1), 3);
			pushDragonPoint((int16)(u - 1), v, 5);
			pushDragonPoint(u, (int16)(v + 1), 7);
		}
		first = false;
	}

	// Back from the best cell to the start, each cell's direction in front.
	int count = 0;
	if (bestU != kDragonCentre || bestV != kDragonCentre) {
		int u = bestU, v = bestV;
		while (count < kIsoPathBufferSize) {
			const int direction = _dragonSearchArray[u][v].direction & 7;
			_pathDirections[kIsoPathBufferSize - 1 - count++] = (byte)direction;
			u -= kSteps[direction].du;
			v -= kSteps[direction].dv;
			if (u == kDragonCentre && v == kDragonCentre)
				break;
			if (u < 0 || v < 0 || u >= SAGA_DRAGON_SEARCH_DIAMETER || v >= SAGA_DRAGON_SEARCH_DIAMETER)
				break;
		}
	}
	if (actor->_tileSteps.size() < (size_t)count)
		actor->_tileSteps.resize(count);
	if (count > 0)
		memcpy(actor->_tileSteps.begin(), &_pathDirections[kIsoPathBufferSize - count], count);
	actor->_walkStepsCount = count;
}

} // End of namespace Saga
