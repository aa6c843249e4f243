// Walking in a room: the path planner on the walk mask.

#include "engines/kyra/kyra.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/kyra/screen.h"

#include <string.h>

namespace Kyra {

namespace {

// One path step per path direction: 0 right, 1 up-right, 2 up, 3 up-left,
// 4 left, 5 down-left, 6 down, 7 down-right.
const int kPathStepX[8] = { 4, 4, 0, -4, -4, -4, 0, 4 };
const int kPathStepY[8] = { 0, -2, -2, -2, 0, 2, 2, 2 };

// By the four bits of getFacingFromPointToPoint.
const int kFacingTable[16] = { 1, 0, 1, 2, 3, 4, 3, 2, 7, 0, 7, 6, 5, 4, 5, 6 };

// The wall follower's two turning senses, by path direction.
const int kTurn[2][8] = { { 7, 0, 1, 2, 3, 4, 5, 6 }, { 1, 2, 3, 4, 5, 6, 7, 0 } };
const int kNextFacing[2][8] = { { 2, 4, 4, 6, 6, 0, 0, 2 }, { 6, 6, 0, 0, 2, 2, 4, 4 } };
// A diagonal step that would pass a target one straight step reaches.
const int kOvershootX[2][8] = { { -1, 0, -1, 4, -1, 0, -1, -4 }, { -1, -4, -1, 0, -1, 4, -1, 0 } };
const int kOvershootY[2][8] = { { -1, 2, -1, 0, -1, -2, -1, 0 }, { -1, 0, -1, 2, -1, 0, -1, -2 } };
const int kStraight[2][8] = { { -1, 0, -1, 2, -1, 4, -1, 6 }, { -1, 2, -1, 4, -1, 6, -1, 0 } };

const int kOpposite[8] = { 4, 5, 6, 7, 0, 1, 2, 3 };
// Row: the earlier step, column: the later; -1: they do not merge.
const int kMerge[8][8] = {
	{ -1, -1, 1, 2, -1, 6, 7, -1 },
	{ -1, -1, -1, -1, 2, -1, 0, -1 },
	{ 1, -1, -1, -1, 3, 4, -1, 0 },
	{ 2, -1, -1, -1, -1, -1, 4, -1 },
	{ -1, 2, 3, -1, -1, -1, 5, 6 },
	{ 6, -1, 4, -1, -1, -1, -1, -1 },
	{ 7, 0, -1, 4, 5, -1, -1, -1 },
	{ -1, -1, 0, -1, 6, -1, -1, -1 }
};

enum {
	kFlagWalkAnywhere = 0xEF,
	kRoomWalkAnywhere = 5,
	kLowestWalkableY = 137,
	// Steps through one obstacle before the planner gives up.
	kMaxObstacleSteps = 1000
};

bool isStep(int32 entry) {
	return entry >= 0 && entry < 8;
}

// The nearest surviving entry before or after index, -1 or the end's
// index when there is none.
int previousSurviving(const int32 *table, int index) {
	for (--index; index >= 0; --index)
		if (table[index] != kMoveSkipped)
			return index;
	return -1;
}

int nextSurviving(const int32 *table, int index, int size) {
	for (++index; index < size - 1 && table[index] == kMoveSkipped; ++index)
		;
	return index;
}

} // End of anonymous namespace

int KyraEngine::getFacingFromPointToPoint(int x, int y, int toX, int toY) {
	const int dy = y - toY;
	const int dx = toX - x;
	const int ady = ABS(dy), adx = ABS(dx);
	int index = 0;
	if (dy < 0)
		index |= 8;
	if (dx < 0)
		index |= 4;
	if (ady > adx)
		index |= 2;
	const int larger = MAX(adx, ady), smaller = MIN(adx, ady);
	if (smaller < (larger + 1) / 2)
		index |= 1;
	return kFacingTable[index];
}

void KyraEngine::changePosTowardsFacing(int &x, int &y, int facing) {
	x += kPathStepX[facing & 7];
	y += kPathStepY[facing & 7];
}

int KyraEngine::lineIsPassable(int x, int y) {
	if (queryGameFlag(kFlagWalkAnywhere) && _characterList[0].sceneId == kRoomWalkAnywhere)
		return 1;
	if (((_pathEdgeBits & kEdgeEastBlocked) && x >= 312) || ((_pathEdgeBits & kEdgeSouthBlocked) && y > 135) ||
	    ((_pathEdgeBits & kEdgeWestBlocked) && x <= 7))
		return 0;
	if (_npcWalkPlanning && (x < 9 || x > 311 || y > 135 || y < (_walkLimits & 0xFF)))
		return 1;
	if (y > kLowestWalkableY)
		return 0;
	if (y < 0)
		y = 0;
	int width = 8, half = 4;
	if (_scaleMode) {
		width = MIN(_scaleTable[y] / 32 + 1, 8);
		half = width / 2;
	}
	const int from = MAX(x - half, 0);
	const int to = MIN(x - half + width - 1, SCREEN_W - 1);
	for (int col = from; col < to; ++col)
		if (!_screen->getShapeFlag1(col, y))
			return 0;
	return 1;
}

int KyraEngine::findSubPath(int x, int y, int toX, int toY, int32 *moveTable, int sense, int maxSteps) {
	sense &= 1;
	int facing = getFacingFromPointToPoint(x, y, toX, toY);
	int lastX = x, lastY = y;
	int count = 0;
	if (maxSteps <= 0)
		return kNoPath;
	for (;;) {
		int d = facing;
		int posX, posY;
		for (;;) {
			d = kTurn[sense][d];
			posX = lastX;
			posY = lastY;
			changePosTowardsFacing(posX, posY, d);
			if (lineIsPassable(posX, posY))
				break;
			if (d == facing)
				return kNoPath;
		}
		if ((d & 1) && posX + kOvershootX[sense][d] == toX && posY + kOvershootY[sense][d] == toY) {
			moveTable[count++] = kStraight[sense][d];
			return count;
		}
		moveTable[count++] = d;
		lastX = posX;
		lastY = posY;
		if (posX == toX && posY == toY)
			return count;
		if (posX == x && posY == y)
			return kNoPath;
		if (count >= maxSteps)
			return kNoPath;
		facing = kNextFacing[sense][d];
	}
}

int KyraEngine::findWay(int x, int y, int toX, int toY, int32 *moveTable, int moveTableSize) {
	debugChannel(9, kDebugMain, "KyraEngine::findWay(%d, %d, %d, %d, %p, %d)", x, y, toX, toY, (void *)moveTable, moveTableSize);
	x &= ~3;
	toX &= ~3;
	y &= ~1;
	toY &= ~1;
	if (x == toX && y == toY) {
		moveTable[0] = kMoveEnd;
		return 0;
	}
	// The last step onto the target and the end mark need room after the
	// counted steps.
	const int room = moveTableSize - 2;
	if (room <= 0)
		return kNoPath;

	int used = 0;
	int startX = x, startY = y;
	int curX = x, curY = y;
	while (!(curX == toX && curY == toY)) {
		// Straight towards the target while the way is free.
		const int d = getFacingFromPointToPoint(startX, startY, toX, toY);
		changePosTowardsFacing(curX, curY, d);
		if (curX == toX && curY == toY) {
			if (lineIsPassable(curX, curY))
				moveTable[used++] = d;
			break;
		}
		if (lineIsPassable(curX, curY)) {
			if (used >= room)
				return kNoPath;
			moveTable[used++] = d;
			startX = curX;
			startY = curY;
			continue;
		}

		// Through the obstacle to the first free point behind it, then
		// around it the shorter way.
		bool detoured = false;
		for (int steps = 0; !detoured; ++steps) {
			if (steps > kMaxObstacleSteps)
				return kNoPath;
			while (!(curX == toX && curY == toY)) {
				changePosTowardsFacing(curX, curY, getFacingFromPointToPoint(curX, curY, toX, toY));
				if (lineIsPassable(curX, curY))
					break;
				if (++steps > kMaxObstacleSteps)
					return kNoPath;
			}
			if (curX == toX && curY == toY && !lineIsPassable(curX, curY)) {
				// The target lies inside the obstacle: the path ends before it.
				moveTable[used] = kMoveEnd;
				return getMoveTableSize(moveTable, moveTableSize);
			}
			const int first = findSubPath(startX, startY, curX, curY, _pathScratch1, 1, kScratchPathSize);
			const int second = findSubPath(startX, startY, curX, curY, _pathScratch2, 0, kScratchPathSize);
			if (first == kNoPath && second == kNoPath) {
				if (curX == toX && curY == toY)
					return kNoPath;
				continue;
			}
			const bool takeSecond = second <= first;
			const int length = takeSecond ? second : first;
			if (used + length > room)
				return kNoPath;
			memcpy(moveTable + used, takeSecond ? _pathScratch2 : _pathScratch1, length * sizeof(int32));
			used += length;
			startX = curX;
			startY = curY;
			detoured = true;
		}
	}
	moveTable[used] = kMoveEnd;
	return getMoveTableSize(moveTable, moveTableSize);
}

int KyraEngine::getMoveTableSize(int32 *table, int size) {
	if (size <= 0 || table[0] == kMoveEnd)
		return 0;
	int earlier = table[0] == kMoveSkipped ? nextSurviving(table, 0, size) : 0;
	for (;;) {
		if (!isStep(table[earlier]))
			break;
		const int later = nextSurviving(table, earlier, size);
		if (later >= size || !isStep(table[later]))
			break;
		const int e = table[earlier], l = table[later];
		if (l == kOpposite[e]) {
			table[earlier] = table[later] = kMoveSkipped;
			const int before = previousSurviving(table, earlier);
			earlier = before >= 0 ? before : (table[0] == kMoveSkipped ? nextSurviving(table, 0, size) : 0);
			continue;
		}
		const int merged = kMerge[e][l];
		if (merged != -1) {
			table[earlier] = merged;
			table[later] = kMoveSkipped;
			const int before = previousSurviving(table, earlier);
			if (before >= 0)
				earlier = before;
			continue;
		}
		earlier = later;
	}
	int count = 0;
	for (int i = 0; i < size && table[i] != kMoveEnd; ++i)
		if (isStep(table[i]))
			++count;
	return count;
}

} // End of namespace Kyra
