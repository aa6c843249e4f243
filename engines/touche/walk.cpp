/*
 * Moves characters over a graph of points joined by walks and draws each one at its new place.
 * buildWalkPath turns a position into a target, ranks the points by how many walks away from it
 * they lie, and leaves a list of points in the KeyChar. waitForKeyCharPosition then calls
 * animateKeyChar, which reads one sequence step, moves along that list and draws the frame. The
 * searches share the pathRank field of the point table, so each overwrites the last, and
 * sortPointsData must run before buildWalkPointsList. A list ends with -1; the exact target is
 * kept apart in lastX, lastY and lastZ.
 */
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/touche/graphics.h"
#include "engines/touche/touche.h"

#include <string.h>

namespace Touche {

namespace {

// The point after the current one; a path that fills the whole table (a
// damaged save) has no end mark, and ends there.
int16 nextPathPoint(const KeyChar &key) {
	return key.pathIndex + 1 < kMaxPathPoints ? key.pathPoints[key.pathIndex + 1] : (int16)-1;
}

enum {
	// The rank of a point that the search has not reached, so it must stay above the longest chain
	// of walks. It is also the limit that a walk's distance has to beat in buildWalkPath.
	kNoPath = 32000,
	// Set on both ends of a walk, while the searches test it on the first end alone.
	kLockedWalk = 0x4000,
	kWalkFlagBits = 0xF000,
	kPointMask = 0x0FFF,
	// Lies above kPointMask, so no masked point number can be mistaken for it.
	kAnyOtherPoint = 10000,
	kPartListEnd = 10000,
	// A frame's part list is cut after this many parts.
	kMaxFrameParts = 1000,
	kHiddenFrame = 0x800,
	// At this z a character is drawn unscaled and moves by the full deltas of its steps; any other
	// depth scales both.
	kNormalDepth = 160,
	kWalkingAnim = 1,
	// The episode in which clicks never make the player walk.
	kNoWalkEpisode = 130
};

} // End of anonymous namespace

// Gives null after a warning when the number is outside the table, so callers have to test the
// result before using it.
ProgramPointRecord *ToucheEngine::pointAt(int num) {
	if (num < 0 || num >= (int)_programPointsTable.size()) {
		warning("Assertion failed idx >= 0 && idx < _size (%s, %d): walk point %d of %d", __FILE__, __LINE__, num,
			_programPointsTable.size());
		return 0;
	}
	return &_programPointsTable[num];
}

ProgramWalkRecord *ToucheEngine::walkAt(int num) {
	if (num < 0 || num >= (int)_programWalksTable.size()) {
		warning("Assertion failed idx >= 0 && idx < _size (%s, %d): walk %d of %d", __FILE__, __LINE__, num, _programWalksTable.size());
		return 0;
	}
	return &_programWalksTable[num];
}

// With -1 the block for a new episode is passed over: the flags, the characters and the input
// count are not reset here, while speech and the talk queue are cleared in both cases and the view
// is rebuilt.
void ToucheEngine::setupEpisode(int num) {
	debugChannel(9, kDebugEngine, "ToucheEngine::setupEpisode() num=%d", num);
	res_stopSpeech();
	resetTalkQueue();
	res_loadSpeech(-1);
	_talkingKeyChar = -1;
	if (num != -1) {
		clearRoomAreaUpdateLog();
		initKeyChars(-1);
		for (int i = 200; i < 300; ++i)
			_flagsTable[i] = 0;
		_flagsTable[kFlagFlickerLevel] = 240;
		_flagsTable[kFlagFlickerExtraLevel] = 16;
		_flagsTable[kFlagFlickerDelay] = 0;
		_flagsTable[kFlagFlickerExtraDelay] = 1;
		_episodeNum = num;
		debug(0, "Setting up episode %d", num);
		res_loadProgram(num);
		_inputDisableCount = 0;
	}
	res_decodeProgramData();
	_roomViewRect.bottom = _roomViewRect.top + kRoomViewHeight;
	_inventoryHidden = false;
	_conversationPanelClear = false;
	_choicesExhausted = false;
	blankView();
	drawInventory(_currentKeyCharNum, true);
}

// Resets one character, or the whole table for -1. The y and z position and the point number are
// not touched; setKeyCharBox supplies them when it places the character.
void ToucheEngine::initKeyChars(int keyChar) {
	debugChannel(9, kDebugEngine, "ToucheEngine::initKeyChars() keyChar=%d", keyChar);
	int first = 0, last = NUM_KEYCHARS - 1;
	if (keyChar != -1) {
		if (!keyCharAt(keyChar))
			return;
		first = last = keyChar;
	}
	for (int i = first; i <= last; ++i) {
		KeyChar *key = &_keyCharsTable[i];
		// Only the reset of a single character that is in use marks its old and new rectangles for
		// redrawing, so that its last picture is wiped from the screen. A reset of the whole table
		// marks nothing.
		if (keyChar != -1 && key->num != 0) {
			Common::Rect r = key->lastDrawnRect;
			r.extend(key->drawnRect);
			markRectDirty(r);
		}
		key->num = 0;
		key->flags = 0;
		key->textColor = 253;
		key->hoverTextNum = 0;
		key->walkNum = 0;
		key->stepIndex = 0;
		key->stepDelay = 0;
		key->anim = 0;
		key->facing = 0;
		// Head equal to tail means an empty queue.
		key->animQueueTail = key->animQueueHead = 0;
		key->talkAnimFirst = 0;
		key->talkAnimCount = 1;
		key->idleAnimFirst = 0;
		key->idleAnimCount = 1;
		key->rareAnimFirst = 0;
		key->rareAnimCount = 1;
		key->sequenceOffset = 0;
		// An end mark in the first entry is how an empty path is stored.
		key->pathPoints[0] = -1;
		key->pathIndex = 0;
		key->scriptDelay = 0;
		key->awaitedKeyChar = -1;
		key->scriptResume = 0;
		key->scriptTop = kKeyCharStackSize - 1;
		key->xPos = 10;
		// A rectangle one pixel wide and high is valid, so later unions and redraws have something
		// sound to work on before the first frame is drawn.
		key->lastDrawnRect.left = key->drawnRect.left = 10;
		key->lastDrawnRect.top = key->drawnRect.top = 10;
		key->lastDrawnRect.right = key->drawnRect.right = 11;
		key->lastDrawnRect.bottom = key->drawnRect.bottom = 11;
	}
}

// Puts a character on a point at once. The target is set to the same place as the position, so the
// movement code has no distance left to cover.
void ToucheEngine::setKeyCharBox(int keyChar, int pointNum) {
	debugChannel(9, kDebugEngine, "ToucheEngine::setKeyCharBox(%d) value=%d", keyChar, pointNum);
	KeyChar *key = keyCharAt(keyChar);
	ProgramPointRecord *p = pointAt(pointNum);
	if (!key || !p)
		return;
	key->pointNum = key->lastPointNum = pointNum;
	key->xPos = key->lastX = p->x;
	key->yPos = key->lastY = p->y;
	key->zPos = key->lastZ = p->z;
	// Takes the first walk in the table that touches the point, or -1 if none does; with -1
	// updateKeyCharWalkPath does not move the character.
	key->walkNum = key->lastWalkNum = findWalkDataNum(pointNum, kAnyOtherPoint);
}

// Finds the walk between two points in either direction, or with kAnyOtherPoint the first walk
// that touches the first point. Flag bits are masked off before comparing, so locked walks are
// found as well, which unlockWalkPath depends on. Equal points give -1.
int ToucheEngine::findWalkDataNum(int pointNum1, int pointNum2) {
	debugChannel(9, kDebugEngine, "ToucheEngine::findWalkDataNum(%d, %d)", pointNum1, pointNum2);
	if (pointNum1 == pointNum2)
		return -1;
	for (uint i = 0; i < _programWalksTable.size(); ++i) {
		const int p1 = _programWalksTable[i].point1 & kPointMask;
		const int p2 = _programWalksTable[i].point2 & kPointMask;
		if (pointNum2 == kAnyOtherPoint) {
			if (p1 == pointNum1 || p2 == pointNum1)
				return i;
		} else if ((p1 == pointNum1 && p2 == pointNum2) || (p1 == pointNum2 && p2 == pointNum1)) {
			return i;
		}
	}
	return -1;
}

// Replaces the first of the two room regions that animateKeyChar redraws over a character on this
// walk; 0 turns that redraw off.
void ToucheEngine::changeWalkPath(int pointNum1, int pointNum2, int16 value) {
	debugChannel(9, kDebugEngine, "ToucheEngine::changeWalkPath(%d, %d)", pointNum1, pointNum2);
	const int w = findWalkDataNum(pointNum1, pointNum2);
	if (w != -1)
		_programWalksTable[w].maskArea1 = value;
}

// Takes the walk out of the searches without removing it, so walk numbers held by characters stay
// valid.
void ToucheEngine::lockWalkPath(int pointNum1, int pointNum2) {
	debugChannel(9, kDebugEngine, "ToucheEngine::lockWalkPath(%d, %d)", pointNum1, pointNum2);
	const int w = findWalkDataNum(pointNum1, pointNum2);
	if (w != -1) {
		_programWalksTable[w].point1 |= kLockedWalk;
		_programWalksTable[w].point2 |= kLockedWalk;
	}
}

void ToucheEngine::unlockWalkPath(int pointNum1, int pointNum2) {
	debugChannel(9, kDebugEngine, "ToucheEngine::unlockWalkPath(%d, %d)", pointNum1, pointNum2);
	const int w = findWalkDataNum(pointNum1, pointNum2);
	if (w != -1) {
		// Clears all four high bits, not just the lock, and leaves the plain point number.
		_programWalksTable[w].point1 &= ~kWalkFlagBits;
		_programWalksTable[w].point2 &= ~kWalkFlagBits;
	}
}

// Point 0 keeps its rank, as the loop starts at 1; the search for the nearest point in
// buildWalkPath passes it over too.
void ToucheEngine::resetPointsData(int16 value) {
	debugChannel(9, kDebugEngine, "ToucheEngine::resetPointsData(%d)", value);
	for (uint i = 1; i < _programPointsTable.size(); ++i)
		_programPointsTable[i].pathRank = value;
}

namespace {

// The point number of a walk's end, without its flag bits: the ranks of
// the search are kept for the points themselves.
int walkEnd(uint16 v) {
	return v & 0x0FFF;
}

} // End of anonymous namespace

// Gives rank 1 to the points the character can get to over unlocked walks and leaves the others at
// 0. Without a valid starting point the ranks stay at 0 and nothing counts as reachable.
void ToucheEngine::markReachablePoints(int keyChar) {
	KeyChar *key = keyCharAt(keyChar);
	resetPointsData(0);
	if (!key || key->pointNum == -1)
		return;
	ProgramPointRecord *start = pointAt(key->pointNum);
	if (!start)
		return;
	start->pathRank = 1;
	// Walks may stand in any order, so the table is read again until a pass adds nothing. From
	// point 1 with the walks 2-3 and 1-2, the first pass marks only 2, the second marks 3 and the
	// third ends the loop.
	for (bool changed = true; changed;) {
		changed = false;
		for (uint i = 0; i < _programWalksTable.size(); ++i) {
			const ProgramWalkRecord &w = _programWalksTable[i];
			if (w.point1 & kLockedWalk)
				continue;
			ProgramPointRecord &p1 = _programPointsTable[walkEnd(w.point1)];
			ProgramPointRecord &p2 = _programPointsTable[walkEnd(w.point2)];
			if (p1.pathRank != 0 && p2.pathRank == 0) {
				p2.pathRank = 1;
				changed = true;
			} else if (p2.pathRank != 0 && p1.pathRank == 0) {
				p1.pathRank = 1;
				changed = true;
			}
		}
	}
}

// Ranks the points by the number of walks to the target, spreading outwards from it. A walk number
// wins over a point number, and both ends of that walk then get rank 0. For target point 4 with
// walks 3-4 and 2-3, point 3 gets 1 and point 2 gets 2. False means there was no valid target.
bool ToucheEngine::sortPointsData(int walkNum, int pointNum) {
	debugChannel(9, kDebugEngine, "ToucheEngine::sortPointsData(%d, %d)", walkNum, pointNum);
	resetPointsData(kNoPath);
	if (walkNum != -1) {
		ProgramWalkRecord *w = walkAt(walkNum);
		if (!w)
			return false;
		_programPointsTable[walkEnd(w->point1)].pathRank = 0;
		_programPointsTable[walkEnd(w->point2)].pathRank = 0;
	} else if (pointNum != -1) {
		ProgramPointRecord *p = pointAt(pointNum);
		if (!p)
			return false;
		p->pathRank = 0;
	} else {
		return false;
	}
	// Every pass labels at least one more point or ends, so the search ends
	// after at most as many passes as there are points.
	for (int d = 1; d <= (int)_programPointsTable.size() + 1; ++d) {
		bool changed = false;
		for (uint i = 0; i < _programWalksTable.size(); ++i) {
			const ProgramWalkRecord &w = _programWalksTable[i];
			if (w.point1 & kLockedWalk)
				continue;
			ProgramPointRecord &p1 = _programPointsTable[walkEnd(w.point1)];
			ProgramPointRecord &p2 = _programPointsTable[walkEnd(w.point2)];
			// Only points ranked in the pass before spread further, so each pass adds one ring and
			// a point gets its shortest count whatever the order of the walks.
			if (p1.pathRank == d - 1 && p2.pathRank > d) {
				p2.pathRank = d;
				changed = true;
			} else if (p2.pathRank == d - 1 && p1.pathRank > d) {
				p1.pathRank = d;
				changed = true;
			}
		}
		if (!changed)
			break;
	}
	return true;
}

// Follows falling ranks from the character's point to one of rank 0 and stores the points passed.
// The list is built in a local array and copied only when complete, so each early return leaves
// the character with the path it had.
void ToucheEngine::buildWalkPointsList(int keyChar) {
	debugChannel(9, kDebugEngine, "ToucheEngine::buildWalkPointsList(%d)", keyChar);
	KeyChar *key = keyCharAt(keyChar);
	if (!key)
		return;
	int current = key->pointNum;
	// With bit 15 set the low 15 bits name a walk instead of a point. The path then starts from
	// the end with the lower rank, or from the second end if both are equal.
	if (current & 0x8000) {
		ProgramWalkRecord *w = walkAt(current & 0x7FFF);
		if (!w)
			return;
		const int p1 = walkEnd(w->point1), p2 = walkEnd(w->point2);
		current = _programPointsTable[p2].pathRank > _programPointsTable[p1].pathRank ? p1 : p2;
	}
	ProgramPointRecord *start = pointAt(current);
	if (!start || start->pathRank == kNoPath)
		return;
	int16 list[kMaxPathPoints];
	int count = 0;
	list[count++] = current;
	// Each step goes to a strictly lower rank, so no point comes twice and the loop cannot circle.
	// A start of rank 0 gives a list of that point and the end mark.
	while (_programPointsTable[current].pathRank != 0) {
		int next = -1;
		for (uint i = 0; i < _programWalksTable.size() && next == -1; ++i) {
			const ProgramWalkRecord &w = _programWalksTable[i];
			if (w.point1 & kLockedWalk)
				continue;
			// The ends are compared as they stand, flag bits included: an
			// other end that carries a flag names no stored point, which
			// the lookup reports, and the walk leads nowhere.
			const int p1 = w.point1, p2 = w.point2;
			const int other = p1 == current ? p2 : p2 == current ? p1 : -1;
			if (other == -1)
				continue;
			const ProgramPointRecord *o = pointAt(other);
			if (o && o->pathRank < _programPointsTable[current].pathRank)
				next = other;
		}
		if (next == -1) {
			warning("Walk of key character %d finds no way on after %d points", keyChar, count);
			return;
		}
		// The end mark needs the last entry.
		if (count >= kMaxPathPoints - 1) {
			warning("Assertion failed walkPointsCount < 40 (%s, %d): the walk of key character %d needs more points", __FILE__,
				__LINE__, keyChar);
			return;
		}
		list[count++] = next;
		current = next;
	}
	list[count++] = -1;
	memcpy(key->pathPoints, list, count * sizeof(int16));
	const ProgramPointRecord &last = _programPointsTable[list[count - 2]];
	key->lastX = last.x;
	key->lastY = last.y;
	key->lastZ = last.z;
	// A second point of -1 matches no masked end, so this leaves lastWalkNum at -1; buildWalkPath
	// afterwards stores the walk that holds its target.
	key->lastWalkNum = findWalkDataNum(list[count - 2], -1);
	key->pathIndex = 0;
	// A character already on the walk between its point and the second entry heads straight for
	// that entry. With point 2 and the list 2, 3, 4 it goes on to 3 instead of first turning back
	// to 2.
	if (key->walkNum != -1 && list[1] != -1) {
		// The walk lookup reports a walk past the table; the list stands.
		if (const ProgramWalkRecord *w = walkAt(key->walkNum)) {
			const int p1 = walkEnd(w->point1), p2 = walkEnd(w->point2);
			if ((p1 == key->pointNum && p2 == list[1]) || (p2 == key->pointNum && p1 == list[1]))
				key->pathIndex = 1;
		}
	}
}

// Plans a walk to the reachable place nearest to a position in room coordinates. A suitable walk
// is preferred to a point, so the target can lie between two points; the nearest point serves only
// when no walk qualifies.
void ToucheEngine::buildWalkPath(int dstX, int dstY, int keyChar) {
	debugChannel(9, kDebugEngine, "ToucheEngine::buildWalkPath(x=%d, y=%d, key=%d)", dstX, dstY, keyChar);
	if (_episodeNum == kNoWalkEpisode)
		return;
	KeyChar *key = keyCharAt(keyChar);
	if (!key)
		return;
	// The reachability marks must be used up before sortPointsData runs, since that overwrites
	// them with distances to the target.
	markReachablePoints(keyChar);

	int nearestPoint = -1;
	int bestDistance = 0;
	for (uint i = 1; i < _programPointsTable.size(); ++i) {
		const ProgramPointRecord &p = _programPointsTable[i];
		if (p.pathRank == 0)
			continue;
		const int dx = p.x - dstX, dy = p.y - dstY;
		// Compared as a square, which keeps the order and needs no root. Depth plays no part in
		// the choice.
		const int d = dx * dx + dy * dy;
		if (nearestPoint == -1 || d < bestDistance) {
			nearestPoint = i;
			bestDistance = d;
		}
	}

	int nearestWalk = -1;
	int walkDistance = kNoPath;
	for (uint i = 0; i < _programWalksTable.size(); ++i) {
		const ProgramWalkRecord &w = _programWalksTable[i];
		if (w.point1 & kLockedWalk)
			continue;
		const ProgramPointRecord &a = _programPointsTable[walkEnd(w.point1)];
		const ProgramPointRecord &b = _programPointsTable[walkEnd(w.point2)];
		// Testing one end is enough: an unlocked walk with one reachable end has its other end
		// marked too.
		if (a.pathRank == 0)
			continue;
		const int dx = b.x - a.x, dy = b.y - a.y;
		int distance = kNoPath;
		if (dx == 0) {
			// The comparisons are strict, so a position level with an end of the walk does not
			// count as beside it.
			if ((a.y < dstY && dstY < b.y) || (b.y < dstY && dstY < a.y)) {
				const int d = ABS(dstX - a.x);
				distance = d <= 100 ? d * d : d;
			}
		} else if (dy == 0) {
			if ((a.x < dstX && dstX < b.x) || (b.x < dstX && dstX < a.x)) {
				const int d = ABS(dstY - a.y);
				distance = d <= 100 ? d * d : d;
			}
		} else {
			const bool betweenY = (a.y < dstY && dstY < b.y) || (b.y < dstY && dstY < a.y);
			const bool betweenX = (a.x < dstX && dstX < b.x) || (b.x < dstX && dstX < a.x);
			if (betweenY && betweenX) {
				const int divisor = (dstY - a.y) * dx - (dstX - a.x) * dy;
				distance = divisor == 0 ? 0 : (dx * dx + dy * dy) / divisor;
			}
		}
		if (distance < walkDistance) {
			walkDistance = distance;
			nearestWalk = i;
		}
	}

	// Fails when there is neither a walk nor a reachable point, and the character's old path and
	// target then stay.
	if (!sortPointsData(nearestWalk, nearestPoint))
		return;
	buildWalkPointsList(keyChar);

	int x, y, z;
	if (nearestWalk == -1) {
		const ProgramPointRecord &p = _programPointsTable[nearestPoint];
		x = p.x;
		y = p.y;
		z = p.z;
	} else {
		const ProgramWalkRecord &w = _programWalksTable[nearestWalk];
		const ProgramPointRecord &a = _programPointsTable[walkEnd(w.point1)];
		const ProgramPointRecord &b = _programPointsTable[walkEnd(w.point2)];
		const int dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
		// The longer axis keeps the requested coordinate and the others are worked out from it,
		// which gives the larger divisor. For ends (100, 200, 160) and (300, 240, 180) and a
		// requested x of 200, y is 240 - 40 * 100 / 200 = 220 and z is 180 - 20 * 100 / 200 = 170.
		if (ABS(dy) > ABS(dx)) {
			y = dstY;
			x = b.x - dx * (b.y - dstY) / dy;
			z = b.z - dz * (b.y - dstY) / dy;
		} else {
			x = dstX;
			y = dx != 0 ? b.y - dy * (b.x - dstX) / dx : b.y;
			z = dx != 0 ? b.z - dz * (b.x - dstX) / dx : b.z;
		}
		if (key->walkNum == key->lastWalkNum && key->pathPoints[1] == -1 &&
		    (key->pathPoints[0] == walkEnd(w.point1) || key->pathPoints[0] == walkEnd(w.point2)))
			++key->pathIndex;
	}
	// Stored after buildWalkPointsList, which sets these fields to its last point and would
	// otherwise undo the exact target.
	key->lastWalkNum = nearestWalk;
	key->lastX = x;
	key->lastY = y;
	key->lastZ = z;
	// The marker is drawn only if all of its 4 by 4 pixels fit in the backdrop.
	if (_flagsTable[kFlagMarkWalkTargets] != 0 && x >= 0 && y >= 0 && x + 4 <= _backdropWidth && y + 4 <= _backdropHeight)
		fillRect(_backdropPixels, _backdropWidth, x, y, 4, 4, 252);
}

// --- movement and frames

int16 ToucheEngine::readSequenceWord(int slot, uint32 offset) const {
	// Offsets come from the data and from saves (a negative step index
	// wraps far past the end): compared without adding to them.
	if (slot < 0 || slot >= NUM_SEQUENCES || offset > kSequenceDataSize - 2 || !_sequenceData[slot])
		return 0;
	return (int16)READ_LE_UINT16(_sequenceData[slot] + offset);
}

// Takes an index into the draw order, not a character number. It moves and draws the character
// first and then updates its script wait, so the wait is tested against this step's movement when
// characters earlier in the order are awaited.
void ToucheEngine::waitForKeyCharPosition(int index) {
	debugChannel(9, kDebugEngine, "ToucheEngine::waitForKeyCharPosition(%d)", index);
	KeyChar *key = _drawOrder[index];
	if (key->num == 0)
		return;
	key->lastDrawnRect = key->drawnRect;
	key->drawnRect = animateKeyChar(_composeBuffer, kScreenWidth, key);
	// A running delay comes before a wait for another character: the return keeps that wait
	// untested until the count has run out.
	if (key->scriptDelay != 0) {
		--key->scriptDelay;
		if (key->scriptDelay == 0)
			key->flags &= ~kScriptPaused;
		return;
	}
	if (key->awaitedKeyChar != -1) {
		KeyChar *w = keyCharAt(key->awaitedKeyChar);
		if (!w) {
			key->awaitedKeyChar = -1;
			return;
		}
		// Any one of the three matches ends the wait: the awaited character's animation, its point
		// or its walk.
		if (w->anim == key->awaitedState[0] || w->pointNum == key->awaitedState[1] || w->walkNum == key->awaitedState[2]) {
			key->flags &= ~kScriptPaused;
			key->awaitedKeyChar = -1;
		}
	}
}

// Plays one step of the character's sequence and returns the screen rectangle it covers. When
// nothing can be drawn the result is an empty rectangle at the position held before the step,
// though the character may have moved by then.
Common::Rect ToucheEngine::animateKeyChar(byte *dst, int dstPitch, KeyChar *key) {
	Common::Rect empty;
	empty.left = empty.right = key->xPos - _flagsTable[kFlagScrollX];
	empty.top = empty.bottom = key->yPos - _flagsTable[kFlagScrollY];

	// A walk or clip rectangle past its table clips to the room view.
	Common::Rect clip = _roomViewRect;
	const ProgramWalkRecord *walk = key->walkNum == -1 ? 0 : walkAt(key->walkNum);
	if (key->walkNum == -1 || walk) {
		const int clipNum = walk ? walk->clipRectNum : 0;
		if (clipNum >= 0 && clipNum < (int)_programClipRectsTable.size())
			clip = _programClipRectsTable[clipNum];
		else
			warning("Assertion failed idx >= 0 && idx < _size (%s, %d): clip rectangle %d of %d", __FILE__, __LINE__, clipNum,
				_programClipRectsTable.size());
	}
	clip.translate(-_flagsTable[kFlagScrollX], -_flagsTable[kFlagScrollY]);
	if (key->flags & 0x8000)
		clip.moveTo(clip.left, 352);
	// Clipping asserts that both rectangles are valid, so bad data is caught before the call.
	if (!clip.isValidRect()) {
		warning("Assertion failed isValidRect() (%s, %d): clip rectangle (%d, %d) - (%d, %d)", __FILE__, __LINE__, clip.left,
			clip.top, clip.right, clip.bottom);
		return empty;
	}
	if (!_roomViewRect.isValidRect()) {
		warning("Assertion failed r.isValidRect() (%s, %d)", __FILE__, __LINE__);
		return empty;
	}
	clip.clip(_roomViewRect);

	const int slot = key->sequenceSlot;
	if (slot >= NUM_SEQUENCES)
		return empty;
	// Each sequence has a header of 8 bytes, of which the first three words are read: the offsets
	// of the frame, animation and remap tables.
	const uint32 header = 8 * key->sequenceOffset;
	// Offsets are kept as unsigned words, so that one of 0x8000 or more is not taken as negative.
	const uint16 frameTable = readSequenceWord(slot, header);
	const uint16 animTable = readSequenceWord(slot, header + 2);
	const uint16 remapTable = readSequenceWord(slot, header + 4);

	const int dir = _flagsTable[kFlagDrawDirection] != 0 ? _flagsTable[kFlagDrawDirection] : key->facing;
	const uint16 dirTable = readSequenceWord(slot, animTable + 4 * key->anim);
	const uint16 stepList = readSequenceWord(slot, dirTable + 2 * dir);
	// A step takes 10 bytes: the frame word, three deltas and a delay.
	const uint32 step = stepList + 10 * key->stepIndex;
	const uint16 frameWord = readSequenceWord(slot, step);
	const int16 dx = readSequenceWord(slot, step + 2);
	const int16 dy = readSequenceWord(slot, step + 4);
	const int16 dz = readSequenceWord(slot, step + 6);
	const int16 delay = readSequenceWord(slot, step + 8);
	// A delay of 3 counts 2, 1, 0 over three calls and moves on in the third. Delays of 0 and 1
	// both last one call. The deltas are applied in every call, not once per step.
	if (key->stepDelay <= 0)
		key->stepDelay = delay;
	--key->stepDelay;
	// Must come before the movement, which sets the index to 0 on a turn; counted up afterwards,
	// the new direction would begin at its second step.
	if (key->stepDelay <= 0)
		++key->stepIndex;

	const int mul = _fastWalk ? 2 : 1;
	updateKeyCharWalkPath(key, dx * mul, dy * mul, dz * mul);
	// Bit 15 marks the last step of an animation. The choice clears the step delay, so this step
	// lasts one call whatever delay it has.
	if (frameWord & 0x8000)
		chooseKeyCharAnimation(key, key->num - 1);

	const int keyIndex = key - _keyCharsTable;
	// Worked out after the movement, so the frame appears at the new position.
	const int screenX = key->xPos - _flagsTable[kFlagScrollX];
	const int screenY = key->yPos - _flagsTable[kFlagScrollY];
	const SpriteSlot *spr = (key->spriteIndex >= 0 && key->spriteIndex < NUM_SPRITES) ? &_spriteSlots[key->spriteIndex] : 0;
	if (!spr)
		return empty;
	// A slot the scripts never loaded has no pixels and frames 0 wide.
	if (spr->width == 0 || !spr->ptr) {
		warning("Assertion failed spr->w != 0 (%s, %d): sprite slot %d", __FILE__, __LINE__, key->spriteIndex);
		return empty;
	}
	// A sheet trimmed to nothing has no height either: nothing to divide by.
	if (spr->height == 0)
		return empty;
	if (spr->bitmapWidth / spr->width == 0) {
		warning("Assertion failed framesPerLine != 0 (%s, %d): sprite slot %d", __FILE__, __LINE__, key->spriteIndex);
		return empty;
	}
	const int framesPerLine = spr->bitmapWidth / spr->width;
	const int framesPerColumn = spr->bitmapHeight / spr->height;
	const int fw = spr->width, fh = spr->height;
	const bool scaled = key->zPos != kNormalDepth;
	if (scaled)
		buildSpriteScalingTable(key->zPos, kNormalDepth);

	// The parts are read and the outline's top measured before any pixel is
	// written: a scaled frame whose outline turns out to have no height is
	// left out whole rather than drawn outside the rectangle it reports.
	struct DrawnPart {
		int16 px, py;
		const byte *src;
		bool mirror;
	};
	DrawnPart parts[kMaxFrameParts];
	int numParts = 0;
	int left = 32767, top = 32767, right = -32768, bottom = -32768;
	uint32 part = readSequenceWord(slot, frameTable + 2 * (frameWord & 0x7FFF));
	// A part list ends at its mark or at the end of the sequence data.
	for (int n = 0; n < kMaxFrameParts && part + 6 <= kSequenceDataSize; ++n, part += 6) {
		int16 px = readSequenceWord(slot, part);
		if (px == kPartListEnd)
			break;
		const int16 py = readSequenceWord(slot, part + 2);
		uint16 frame = readSequenceWord(slot, part + 4);
		bool mirror = (frame & 0x8000) != 0;
		int index = frame & 0xFFF;
		if (remapTable)
			index = readSequenceWord(slot, (remapTable + 2 * index) & ~1);
		bool skip = false;
		if (keyIndex == 0) {
			if (index < 0 || index >= NUM_DIRECTIONS) {
				warning("Assertion failed frameDir < NUM_DIRECTIONS (%s, %d): sprite frame %d", __FILE__, __LINE__, index);
				skip = true;
			} else if (keyChar0FrameLevelAllows(index) == false) {
				skip = true;
			}
		} else if (index == kHiddenFrame) {
			skip = true;
		}
		// Direction 3 is the mirror image about the character's x. A part 20 wide at -5 covers -5
		// to 15; it moves to -20 + 5 = -15 and covers -15 to 5.
		if (dir == 3) {
			px = -fw - px;
			mirror = !mirror;
		}
		// An unscaled outline includes parts that are then skipped, so the reported rectangle can
		// be larger than what is drawn. A scaled one grows only with parts that are kept.
		if (!scaled) {
			left = MIN<int>(left, screenX + px);
			top = MIN<int>(top, screenY + py);
			right = MAX<int>(right, screenX + px + fw);
			bottom = MAX<int>(bottom, screenY + py + fh);
		}
		const int col = index % framesPerLine, row = index / framesPerLine;
		if (skip || index < 0 || row >= framesPerColumn)
			continue;
		if (scaled) {
			if (py < -500 || py >= 500) {
				warning("Assertion failed dstY >= -500 && dstY < 500 (%s, %d): part offset %d", __FILE__, __LINE__, py);
				continue;
			}
			if (px < -500 || px >= 500) {
				warning("Assertion failed dstX >= -500 && dstX < 500 (%s, %d): part offset %d", __FILE__, __LINE__, px);
				continue;
			}
			top = MIN<int>(top, screenY + _scaledOffsets[500 + py]);
			// A scaled outline reaches down to the row of the character's own position.
			bottom = MAX<int>(bottom, screenY + 1);
		}
		// The loop adds at most one part per pass and is bounded by the array's size, so the index
		// stays in range.
		DrawnPart &p = parts[numParts++];
		p.px = px;
		p.py = py;
		p.src = spr->ptr + row * fh * spr->bitmapWidth + col * fw;
		p.mirror = mirror;
	}
	if (scaled && top >= bottom)
		numParts = 0;

	for (int i = 0; i < numParts; ++i) {
		const int px = parts[i].px, py = parts[i].py;
		const byte *src = parts[i].src;
		const bool mirror = parts[i].mirror;
		if (!scaled) {
			const int x0 = screenX + px, y0 = screenY + py;
			for (int y = MAX<int>(y0, clip.top); y < MIN<int>(y0 + fh, clip.bottom); ++y) {
				const byte *s = src + (y - y0) * spr->bitmapWidth;
				byte *d = dst + y * dstPitch;
				for (int x = MAX<int>(x0, clip.left); x < MIN<int>(x0 + fw, clip.right); ++x) {
					const byte c = mirror ? s[fw - 1 - (x - x0)] : s[x - x0];
					// Colour 0 is transparent.
					if (c)
						d[x] = c;
				}
			}
		} else {
			// The scaling tables are centred on the character: an offset from its position is
			// found at entry 500 plus the offset, so offsets run from -500 to 499.
			const int sx0 = _scaledOffsets[500 + px], sy0 = _scaledOffsets[500 + py];
			for (int dyOff = 0;; ++dyOff) {
				const int d = sy0 + dyOff;
				if (d < -500 || d >= 500)
					break;
				// The inverse table may name the row before the part's
				// first at its edge: that row is left out.
				const int srcRow = _sourceOffsets[500 + d] - 500 - py;
				// The table's edge (above) and the frame's own end the part,
				// however large it is scaled.
				if (srcRow >= fh)
					break;
				if (srcRow < 0)
					continue;
				const int y = screenY + d;
				bool rowDrawn = false;
				for (int dxOff = 0;; ++dxOff) {
					const int e = sx0 + dxOff;
					if (e < -500 || e >= 500)
						break;
					const int srcCol = _sourceOffsets[500 + e] - 500 - px;
					if (srcCol >= fw)
						break;
					if (srcCol < 0)
						continue;
					const int x = screenX + e;
					// Columns outside the clip rectangle count towards the outline too, as the
					// clip is tested only afterwards.
					left = MIN(left, x);
					right = MAX(right, x + 1);
					rowDrawn = true;
					if (y < clip.top || y >= clip.bottom || x < clip.left || x >= clip.right)
						continue;
					const byte c = mirror ? src[srcRow * spr->bitmapWidth + fw - 1 - srcCol] : src[srcRow * spr->bitmapWidth + srcCol];
					if (c)
						dst[y * dstPitch + x] = c;
				}
				if (!rowDrawn && dyOff > 1)
					break;
			}
		}
	}

	// Redrawn after the character so that these regions land on top of it. The walk is read again
	// because the step may have changed it, while the clip rectangle came from the walk held
	// before.
	if (key->walkNum != -1 && _flagsTable[kFlagNoWalkMasks] == 0 && key->walkNum >= 0 && key->walkNum < (int)_programWalksTable.size()) {
		const ProgramWalkRecord &w = _programWalksTable[key->walkNum];
		if (w.maskArea1)
			findAndRedrawRoomRegion(w.maskArea1);
		if (w.maskArea2)
			findAndRedrawRoomRegion(w.maskArea2);
	}
	// An outline with no width or no height covers nothing on screen: it is
	// as wrong as a turned-round one and yields no drawn rectangle either.
	if (left >= right || top >= bottom) {
		warning("Assertion failed isValidRect() (%s, %d): key character %d has nothing to draw", __FILE__, __LINE__, keyIndex);
		return empty;
	}
	Common::Rect r;
	r.left = left;
	r.top = top;
	r.right = right;
	r.bottom = bottom;
	return r;
}

// Tells whether a frame of character 0 may be drawn at the current level. With the flag at 1,
// frames 6 to 14 (level 1) are left out and 3 to 5 (level 2) are drawn; at 2 both are left out.
// Frames in no range have level 127.
bool ToucheEngine::keyChar0FrameLevelAllows(int frame) const {
	static const struct {
		int first, last, level;
	} kLevels[] = {
		{ 3, 5, 2 }, { 6, 14, 1 }, { 49, 50, 2 }, { 51, 54, 1 }, { 68, 68, 2 },
		{ 105, 105, 2 }, { 111, 111, 2 }, { 132, 134, 0 }
	};
	int level = 127;
	for (uint i = 0; i < ARRAYSIZE(kLevels); ++i)
		if (frame >= kLevels[i].first && frame <= kLevels[i].last)
			level = kLevels[i].level;
	return level > _flagsTable[kFlagKeyChar0Level];
}

// Applies one step's deltas. A character turns, moves or arrives, and a turn takes a call of its
// own without movement. Arriving exactly on a path point costs nothing: the loop takes the next
// entry and goes on.
void ToucheEngine::updateKeyCharWalkPath(KeyChar *key, int16 dx, int16 dy, int16 dz) {
	debugChannel(9, kDebugEngine, "ToucheEngine::updateKeyCharWalkPath(key=%d, dx=%d, dy=%d, dz=%d)", (int)(key - _keyCharsTable), dx, dy, dz);
	if (key->walkNum == -1)
		return;
	if (key->zPos != kNormalDepth) {
		int16 *deltas[3] = { &dx, &dy, &dz };
		for (int i = 0; i < 3; ++i) {
			if (*deltas[i] == 0)
				continue;
			// At half the normal depth, 80, a delta of 5 becomes 2. A delta of 1 would become 0
			// and stop the walker, so 1 is used instead.
			const int scaled = *deltas[i] * key->zPos / kNormalDepth;
			*deltas[i] = scaled != 0 ? scaled : 1;
		}
	}
	// Other animations shift the character along x only, outside its path. The target follows, or
	// the character would later walk back to where it stood.
	if (key->anim > kWalkingAnim) {
		if (dx == 0 && dy == 0 && dz == 0)
			return;
		key->xPos += key->facing == 3 ? -dx : dx;
		key->lastX = key->xPos;
		return;
	}
	// Each pass reaches a path point and takes the next one; a path holds
	// at most kMaxPathPoints of them.
	for (int guard = 0; guard <= kMaxPathPoints; ++guard) {
		if (key->pathIndex < 0 || key->pathIndex >= kMaxPathPoints) {
			key->pathPoints[0] = -1;
			key->pathIndex = 0;
		}
		const int16 point = key->pathPoints[key->pathIndex];
		// The entry headed for, -1 on the way to the final target: a
		// follower stops re-planning once its leader's is -1.
		key->walkBox = point;
		int tx, ty, tz;
		const bool finalTarget = point == -1;
		if (finalTarget) {
			tx = key->lastX;
			ty = key->lastY;
			tz = key->lastZ;
			// The walk of the target is taken over once, and -1 then shows that this has been
			// done.
			if (key->lastWalkNum != -1) {
				key->walkNum = key->lastWalkNum;
				key->lastWalkNum = -1;
			}
		} else {
			ProgramPointRecord *p = pointAt(point);
			if (!p) {
				key->pathPoints[0] = -1;
				key->pathIndex = 0;
				return;
			}
			tx = p->x;
			ty = p->y;
			tz = p->z;
		}
		const int dir = directionBetween(key->xPos, key->yPos, key->zPos, tx, ty, tz);
		// A negative direction means there is no turn to make, and the facing is kept.
		if (dir >= 0 && dir != key->facing) {
			key->facing = dir;
			key->stepIndex = 0;
			return;
		}
		if (key->xPos == tx && key->yPos == ty && key->zPos == tz) {
			if (finalTarget) {
				if (key->anim == kWalkingAnim)
					pickIdleAnimation(key);
				return;
			}
			key->lastPointNum = key->pointNum;
			key->pointNum = point;
			// Has to be read before the index moves on, since it looks one entry past the current
			// one.
			const int16 next = nextPathPoint(*key);
			if (next == -1) {
				key->pathPoints[0] = -1;
				key->pathIndex = 0;
			} else {
				++key->pathIndex;
				const int w = findWalkDataNum(point, next);
				if (w != -1)
					key->walkNum = w;
			}
			continue;
		}
		// A standing character switches to walking here. If the step in hand has no deltas, the
		// movement waits for the first step of the walking animation.
		if (key->anim <= 0) {
			key->anim = kWalkingAnim;
			key->stepIndex = 0;
			if (dx == 0 && dy == 0 && dz == 0)
				return;
		}
		bool reached = false;
		// The move of this step along the axis that nears the target, kept
		// for a walker that goes on past the point in the same direction.
		int axis = -1, move = 0;
		switch (key->facing) {
		case 0:
		case 3: {
			axis = 0;
			move = key->facing == 3 ? -dx : dx;
			// From x 100 to 110 with a move of 4 the character gets to 104 and 108; then 4 is not
			// less than the 2 left, and the point counts as reached.
			if (ABS(move) < ABS(tx - key->xPos)) {
				key->xPos += move;
				alignKeyCharToWalk(key, 0);
			} else {
				reached = true;
			}
			break;
		}
		case 1:
		case 2: {
			// Depth is settled first and y only once z matches. Both use dz as their speed, and
			// the alignment fills in the other coordinates from the walk.
			if (tz != key->zPos) {
				axis = 2;
				move = tz > key->zPos ? ABS(dz) : -ABS(dz);
				if (ABS(dz) < ABS(tz - key->zPos)) {
					key->zPos += move;
					alignKeyCharToWalk(key, 2);
				} else {
					reached = true;
				}
			} else if (ABS(dz) < ABS(ty - key->yPos)) {
				key->yPos += ty > key->yPos ? ABS(dz) : -ABS(dz);
				alignKeyCharToWalk(key, 1);
			} else {
				// Only the position is taken: the point itself is reached
				// by the next step.
				key->xPos = tx;
				key->yPos = ty;
				key->zPos = tz;
			}
			break;
		}
		default:
			break;
		}
		if (!reached)
			return;
		// Lands exactly on the target. The next call finds the positions equal and picks an idle
		// animation.
		if (finalTarget) {
			key->xPos = tx;
			key->yPos = ty;
			key->zPos = tz;
			return;
		}
		const int16 next = nextPathPoint(*key);
		int nextDir;
		if (next == -1) {
			nextDir = directionBetween(tx, ty, tz, key->lastX, key->lastY, key->lastZ);
			// Taken over now, so that a character going on past the last point is aligned to the
			// walk that holds the target.
			if ((key->facing == 0 || key->facing == 3) && key->lastWalkNum != -1) {
				key->walkNum = key->lastWalkNum;
				key->lastWalkNum = -1;
			}
		} else {
			ProgramPointRecord *np = pointAt(next);
			nextDir = np ? directionBetween(tx, ty, tz, np->x, np->y, np->z) : -2;
			const int w = findWalkDataNum(point, next);
			if (w != -1)
				key->walkNum = w;
		}
		// Only a turn or a stop puts the character exactly on the point. One that keeps its
		// direction goes on from where it is, which avoids a pause.
		if (nextDir == -2 || nextDir != key->facing) {
			key->xPos = tx;
			key->yPos = ty;
			key->zPos = tz;
		}
		// No direction is left when the target is the point itself or the next point is not in the
		// table; the path is emptied and the walk ends here.
		if (nextDir == -2) {
			key->lastPointNum = key->pointNum;
			key->pointNum = point;
			key->pathPoints[0] = -1;
			key->pathIndex = 0;
			pickIdleAnimation(key);
			return;
		}
		key->lastPointNum = key->pointNum;
		key->pointNum = point;
		++key->pathIndex;
		if (nextDir != key->facing) {
			key->facing = nextDir;
			key->stepIndex = 0;
		} else if (axis == 0) {
			key->xPos += move;
			alignKeyCharToWalk(key, 0);
		} else if (axis == 2) {
			key->zPos += move;
			alignKeyCharToWalk(key, 2);
		}
		return;
	}
}

// Recomputes two coordinates from the one just changed (0 for x, 1 for y, 2 for z), so that the
// character stays on the line of its walk. Between (0, 100, 80) and (100, 120, 160), an x of 50
// gives y 110 and z 120.
void ToucheEngine::alignKeyCharToWalk(KeyChar *key, int axis) {
	ProgramWalkRecord *w = walkAt(key->walkNum);
	if (!w)
		return;
	// The ends are looked up with their flag bits; if either lookup fails, the other two
	// coordinates stay as they are.
	ProgramPointRecord *a = pointAt(w->point1), *b = pointAt(w->point2);
	if (!a || !b)
		return;
	const int dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
	switch (axis) {
	case 0:
		// A walk with no extent along the axis gives nothing to divide by, and the position is
		// left alone.
		if (dx == 0)
			return;
		key->yPos = a->y + (key->xPos - a->x) * dy / dx;
		key->zPos = a->z + (key->xPos - a->x) * dz / dx;
		break;
	case 1:
		if (dy == 0)
			return;
		key->xPos = a->x + (key->yPos - a->y) * dx / dy;
		key->zPos = a->z + (key->yPos - a->y) * dz / dy;
		break;
	case 2:
		if (dz == 0)
			return;
		key->xPos = a->x + (key->zPos - a->z) * dx / dz;
		key->yPos = a->y + (key->zPos - a->z) * dy / dz;
		break;
	default:
		break;
	}
}

// Picks what to play when an animation ends. Talking comes first, then the queue, then the idle
// range. A walking character only starts its steps again, and updateKeyCharWalkPath ends the walk.
void ToucheEngine::chooseKeyCharAnimation(KeyChar *key, int keyCharIndex) {
	key->stepIndex = 0;
	key->stepDelay = 0;
	if (key->anim == kWalkingAnim)
		return;
	int first, count;
	if (keyCharIndex == _talkingKeyChar && _flagsTable[kFlagTalkRange] == 1) {
		first = key->talkAnimFirst;
		count = key->talkAnimCount;
	} else if (key->animQueueHead != key->animQueueTail) {
		// The queue is a ring of 16 entries, hence the masks with 15.
		key->anim = key->animQueue[key->animQueueHead & 15];
		key->animQueueHead = (key->animQueueHead + 1) & 15;
		return;
	} else {
		first = key->idleAnimFirst;
		count = key->idleAnimCount;
		// The random extras come only after an animation from the idle range, not straight after a
		// talking or queued one.
		if (key->anim >= key->idleAnimFirst && key->anim < key->idleAnimFirst + key->idleAnimCount) {
			const int r = getRandomNumber(100);
			if (key->flags & kFollowing) {
				KeyChar *leader = keyCharAt(key->followedKeyChar);
				// A follower plans anew only on some rolls, while its leader is heading for a path
				// point and has reached a point not yet followed. Storing that point keeps it from
				// planning twice for the same one.
				if (r >= 50 && r <= 55 && leader && leader->pointNum != 0 && leader->walkBox != -1 && leader->pointNum != key->followedPoint) {
					key->followedPoint = leader->pointNum;
					// A ranking that fails leaves every point unranked, so
					// the list the follower had stays.
					sortPointsData(-1, leader->pointNum);
					buildWalkPointsList(keyCharIndex);
				}
			} else if (r == 50 || r == 51) {
				first = key->rareAnimFirst;
				count = key->rareAnimCount;
			}
		}
	}
	// A count of 0 takes the first animation without asking for a random number.
	key->anim = count != 0 ? first + getRandomNumber(count) : first;
}

} // End of namespace Touche
