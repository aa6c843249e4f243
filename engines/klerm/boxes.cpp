// Walk boxes: the records of the room's box data, the scale slots, the
// geometry of points and boxes, and the box matrix that says which box to
// walk into next.

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/boxes.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

namespace {

// Where the matrix and the box data live among the box resources.
const int kBoxMatrixResource = 1;
const int kBoxDataResource = 2;

// A side longer than this in either axis is "far": the squared distance
// would not fit.
const int kFarAxis = 0x0FFF;
const uint32 kFarDistance = 0xFFFFFF;
// A box that is a line holds the points this close (squared) to it.
const uint32 kLineBoxReach = 4;
// No way from one box to another in a matrix being built.
const byte kNoPath = 255;

void rotateCorners(BoxCorners &b) {
	Common::Point t = b.ul;
	b.ul = b.ur;
	b.ur = b.lr;
	b.lr = b.ll;
	b.ll = t;
}

uint32 squaredDistance(Common::Point a, int x, int y) {
	int dx = ABS(a.x - x), dy = ABS(a.y - y);
	if (dx > kFarAxis || dy > kFarAxis)
		return kFarDistance;
	return dx * dx + dy * dy;
}

// Whether two sides on one line overlap by more than a point; the sides'
// ends are ordered first.
bool sidesOverlap(int16 a1, int16 a2, int16 b1, int16 b2) {
	if (a1 > a2)
		SWAP(a1, a2);
	if (b1 > b2)
		SWAP(b1, b2);
	if (b2 < a1 || b1 > a2)
		return false;
	if ((b2 == a1 || b1 == a2) && a1 != a2 && b1 != b2)
		return false;
	return true;
}

// Version 0 keeps a rectangle (x1, x2, y1, y2) and its mask; versions 1
// and 2 the upper and lower y and the four x, then mask and flags; version
// 3 the four corners as 16-bit values; 4 to 7 a 16-bit scale after them;
// version 8 everything in 32 bits, with a scale slot before the scale.
const BoxLayout kBoxLayouts[] = {
	{0, 0, 1, 5, 4, -1, -1, 1},
	{1, 2, 1, 8, 6, 7, -1, 1},
	{3, 3, 1, 18, 16, 17, -1, 2},
	{4, 4, 1, 20, 16, 17, 18, 2},
	{5, 7, 2, 20, 16, 17, 18, 2},
	{8, 8, 4, 52, 32, 36, 44, 4},
};
// Version 8's scale slot, before its scale.
const int kV8ScaleSlotOffset = 40;

int readBoxField(const byte *p, int size) {
	if (size == 1)
		return *p;
	if (size == 2)
		return (int16)READ_LE_UINT16(p);
	return (int32)READ_LE_UINT32(p);
}

void writeBoxField(byte *p, int size, int value) {
	if (size == 1)
		*p = (byte)value;
	else if (size == 2)
		WRITE_LE_UINT16(p, value);
	else
		WRITE_LE_UINT32(p, value);
}

} // End of anonymous namespace

const BoxLayout &boxLayoutFor(int version) {
	for (const BoxLayout &l : kBoxLayouts) {
		if (version >= l.firstVersion && version <= l.lastVersion)
			return l;
	}
	return kBoxLayouts[ARRAYSIZE(kBoxLayouts) - 2];
}

bool sideOfLine(Common::Point p1, Common::Point p2, Common::Point p3) {
	return (p2.x - p1.x) * (p3.y - p1.y) >= (p3.x - p1.x) * (p2.y - p1.y);
}

Common::Point nearestPointOnSegment(Common::Point start, Common::Point end, int x, int y) {
	const int lxdiff = end.x - start.x;
	const int lydiff = end.y - start.y;
	Common::Point p;
	// An upright or level side needs no projection, but its point is kept
	// between the side's ends like any other.
	if (lxdiff == 0) {
		p = Common::Point(start.x, y);
	} else if (lydiff == 0) {
		p = Common::Point(x, start.y);
	} else if (ABS(lxdiff) > ABS(lydiff)) {
		// In 64 bits: boxes of a damaged room may span the whole range.
		const int64 dist = (int64)lxdiff * lxdiff + (int64)lydiff * lydiff;
		const int64 a = (int64)start.x * lydiff / lxdiff;
		const int64 b = (int64)x * lxdiff / lydiff;
		const int64 c = (a + b - start.y + y) * lydiff * lxdiff / dist;
		p.x = (int16)c;
		p.y = (int16)(c * lydiff / lxdiff - a + start.y);
	} else {
		const int64 dist = (int64)lxdiff * lxdiff + (int64)lydiff * lydiff;
		const int64 a = (int64)start.y * lxdiff / lydiff;
		const int64 b = (int64)y * lydiff / lxdiff;
		const int64 c = (a + b - start.x + x) * lydiff * lxdiff / dist;
		p.x = (int16)(c * lxdiff / lydiff - a + start.x);
		p.y = (int16)c;
	}
	if (ABS(lydiff) < ABS(lxdiff)) {
		if (lxdiff > 0) {
			if (p.x < start.x)
				p = start;
			else if (p.x > end.x)
				p = end;
		} else {
			if (p.x > start.x)
				p = start;
			else if (p.x < end.x)
				p = end;
		}
	} else {
		if (lydiff > 0) {
			if (p.y < start.y)
				p = start;
			else if (p.y > end.y)
				p = end;
		} else {
			if (p.y > start.y)
				p = start;
			else if (p.y < end.y)
				p = end;
		}
	}
	return p;
}

uint32 nearestPointOnBox(const BoxCorners &box, int x, int y, Common::Point &point) {
	const Common::Point sides[4][2] = {{box.ul, box.ur}, {box.ur, box.lr}, {box.lr, box.ll}, {box.ll, box.ul}};
	uint32 best = kFarDistance;
	for (int i = 0; i < 4; i++) {
		Common::Point p = nearestPointOnSegment(sides[i][0], sides[i][1], x, y);
		uint32 d = squaredDistance(p, x, y);
		if (d < best) {
			best = d;
			point = p;
		}
	}
	return best;
}

int KlermEngine::getNumBoxes() {
	const byte *data = getResourceAddress(rtMatrix, kBoxDataResource);
	// Only the count's low byte counts, whatever its size.
	if (!data || getResourceSize(rtMatrix, kBoxDataResource) < (uint32)boxLayoutFor(_game.version).countSize)
		return 0;
	return data[0];
}

byte *KlermEngine::boxRecord(int box) {
	byte *data = getResourceAddress(rtMatrix, kBoxDataResource);
	if (box == kInvalidBox || !data)
		return 0;
	const int count = getNumBoxes();
	if (_game.id == GID_MANIAC && _game.platform == Common::kPlatformNES && box >= count)
		return 0;
	// The older games ask for the box past the last one and mean the last.
	if (_game.version <= 4 && box == count)
		box = count - 1;
	checkRange(0, box, count - 1, "box");
	const BoxLayout &l = boxLayoutFor(_game.version);
	// The count says more boxes than the data holds: those have no record.
	if ((uint32)(l.countSize + (box + 1) * l.recordSize) > getResourceSize(rtMatrix, kBoxDataResource)) {
		warning("Box %d lies past the room's box data", box);
		return 0;
	}
	return data + l.countSize + box * l.recordSize;
}

int KlermEngine::getBoxFlags(int box) {
	const BoxLayout &l = boxLayoutFor(_game.version);
	const byte *b = boxRecord(box);
	// Version 8 keeps 32 bits of flags; the low byte is what the games use.
	return b && l.flagsOffset >= 0 ? b[l.flagsOffset] : 0;
}

void KlermEngine::setBoxFlags(int box, int value) {
	debug(2, "setBoxFlags(%d, 0x%02x)", box, value);
	if (value & 0xC000) {
		if (!(box >= 0 && box < kNumBoxDirectionFlags))
			error("Assertion failed box >= 0 && box < 65");
		_boxDirectionFlags[box] = (uint16)value;
		return;
	}
	const BoxLayout &l = boxLayoutFor(_game.version);
	byte *b = boxRecord(box);
	if (b && l.flagsOffset >= 0)
		writeBoxField(b + l.flagsOffset, l.fieldSize == 4 ? 4 : 1, value);
}

namespace {

// Boxes whose z-plane the game's data gets wrong: an actor there is drawn
// over every plane.
struct BoxMaskFix {
	byte gameId;
	int room, roomResource, box, mask;
};

const BoxMaskFix kBoxMaskFixes[] = {
	// The room's data gives this box a z-plane that hides the actors
	// standing in it.
	{GID_ATLANTIS, 225, 94, 8, 0},
};

} // End of anonymous namespace

int KlermEngine::getBoxMask(int box) {
	if (_game.version <= 3 && box == kInvalidBox)
		return 1;
	const byte *b = boxRecord(box);
	if (!b)
		return 0;
	for (const BoxMaskFix &fix : kBoxMaskFixes) {
		if (_game.id == fix.gameId && _currentRoom == fix.room && _roomResource == fix.roomResource && box == fix.box)
			return fix.mask;
	}
	return b[boxLayoutFor(_game.version).maskOffset];
}

int KlermEngine::getBoxScale(int box) {
	// The boxes of the older games have no scale.
	if (_game.version <= 3)
		return 255;
	const BoxLayout &l = boxLayoutFor(_game.version);
	const byte *b = boxRecord(box);
	if (!b)
		return 255;
	return l.fieldSize == 4 ? readBoxField(b + l.scaleOffset, 4) : READ_LE_UINT16(b + l.scaleOffset);
}

void KlermEngine::setBoxScale(int box, int scale) {
	byte *b = boxRecord(box);
	if (!b)
		error("Assertion failed ptr");
	if (_game.version <= 2)
		error("This should not ever be called!");
	const BoxLayout &l = boxLayoutFor(_game.version);
	// Version 3 boxes have no scale to keep.
	if (l.scaleOffset >= 0)
		writeBoxField(b + l.scaleOffset, l.fieldSize, scale);
}

void KlermEngine::setBoxScaleSlot(int box, int slot) {
	byte *b = boxRecord(box);
	if (!b)
		error("Assertion failed ptr");
	WRITE_LE_UINT32(b + kV8ScaleSlotOffset, slot);
}

int KlermEngine::boxScaleAt(int box, int x, int y) {
	if (_game.version <= 3)
		return 255;
	const byte *b = boxRecord(box);
	if (!b)
		return 255;
	const BoxLayout &l = boxLayoutFor(_game.version);
	if (_game.version == 8) {
		const int slot = (int32)READ_LE_UINT32(b + kV8ScaleSlotOffset);
		return slot ? scaleFromRamp(slot, x, y) : readBoxField(b + l.scaleOffset, 4);
	}
	int scale = READ_LE_UINT16(b + l.scaleOffset);
	if (scale & 0x8000)
		return scaleFromRamp((scale & 0x7FFF) + 1, x, y);
	return scale;
}

BoxCorners KlermEngine::getBoxCoordinates(int box) {
	const byte *b = boxRecord(box);
	if (!b)
		error("Assertion failed bp");
	BoxCorners c;
	if (_game.version == 0) {
		c.ul = Common::Point(b[0], b[2]);
		c.ur = Common::Point(b[1], b[2]);
		c.ll = Common::Point(b[0], b[3]);
		c.lr = Common::Point(b[1], b[3]);
		return c;
	}
	if (_game.version <= 2) {
		c.ul = Common::Point(b[2], b[0]);
		c.ur = Common::Point(b[3], b[0]);
		c.ll = Common::Point(b[4], b[1]);
		c.lr = Common::Point(b[5], b[1]);
		return c;
	}
	const int n = boxLayoutFor(_game.version).fieldSize;
	auto at = [&](int i) { return (int16)readBoxField(b + i * n, n); };
	c.ul = Common::Point(at(0), at(1));
	c.ur = Common::Point(at(2), at(3));
	c.lr = Common::Point(at(4), at(5));
	c.ll = Common::Point(at(6), at(7));
	if (_game.version == 8) {
		// Some boxes of version 8 are stored upside down or mirrored.
		if (c.ul.y > c.ll.y && c.ur.y > c.lr.y) {
			SWAP(c.ul, c.ll);
			SWAP(c.ur, c.lr);
		}
		if (c.ul.x > c.ur.x && c.ll.x > c.lr.x) {
			SWAP(c.ul, c.ur);
			SWAP(c.ll, c.lr);
		}
	}
	return c;
}

void KlermEngine::setScaleSlot(int slot, int x1, int y1, int scale1, int x2, int y2, int scale2) {
	if (!(1 <= slot && slot <= kNumScaleSlots))
		error("Assertion failed 1 <= slot && slot <= ARRAYSIZE(_scaleSlots)");
	ScaleSlot &s = _scaleSlots[slot - 1];
	s.x1 = x1;
	s.y1 = y1;
	s.scale1 = scale1;
	s.x2 = x2;
	s.y2 = y2;
	s.scale2 = scale2;
}

int KlermEngine::scaleFromRamp(int slot, int x, int y) {
	if (!(1 <= slot && slot <= kNumScaleSlots))
		error("Assertion failed 1 <= slot && slot <= ARRAYSIZE(_scaleSlots)");
	const ScaleSlot &s = _scaleSlots[slot - 1];
	if (s.y1 == s.y2 && s.x1 == s.x2)
		error("Invalid scale slot %d", slot);
	int scale = 0, scaleY = 0;
	// The slots hold what the room or a script gave: products in 64 bits.
	if (s.y1 != s.y2) {
		if (y < 0)
			y = 0;
		scaleY = (int)((int64)(s.scale2 - s.scale1) * (y - s.y1) / (s.y2 - s.y1) + s.scale1);
	}
	if (s.x1 == s.x2) {
		scale = scaleY;
	} else {
		int scaleX = (int)((int64)(s.scale2 - s.scale1) * (x - s.x1) / (s.x2 - s.x1) + s.scale1);
		scale = s.y1 == s.y2 ? scaleX : (scaleX + scaleY) / 2;
	}
	return CLIP(scale, 1, 255);
}

namespace {

// The scale tables of old saves: one scale for each of 200 rows.
const int kScaleTableRows = 200;
const int kLastScaleRow = kScaleTableRows - 1;
const int kConstantScale = 255;

// Rows beyond the ends of a scale ramp hold the clamped scales.
bool isClampedScale(byte scale) {
	return scale == 1 || scale == 255;
}

// The secant from the far end stops turning once it is no steeper than the
// last one: the ramp's end is found.
bool slopeSettles(float next, float current) {
	return (next > 0 && next <= current) || (next <= 0 && next >= current);
}

} // End of anonymous namespace

void KlermEngine::convertScaleTableToScaleSlot(int slot) {
	if (!(1 <= slot && slot <= kNumScaleSlots))
		error("Assertion failed 1 <= slot && slot <= ARRAYSIZE(_scaleSlots)");
	const byte *t = getResourceAddress(rtScaleTable, slot);
	if (!t)
		return;
	if (getResourceSize(rtScaleTable, slot) < (uint32)kScaleTableRows) {
		warning("Scale table %d is shorter than %d rows", slot, kScaleTableRows);
		return;
	}
	if (t[0] == t[kLastScaleRow]) {
		setScaleSlot(slot, 0, 0, kConstantScale, 0, kLastScaleRow, kConstantScale);
		return;
	}
	// The games' own rule works in single precision; the slots it made
	// depend on that rounding.
	const float wholeSlope = (float)(t[kLastScaleRow] - t[0]) / (float)kLastScaleRow;
	float m = wholeSlope;
	int i = 0;
	while (i < kLastScaleRow && isClampedScale(t[i])) {
		const int rows = kLastScaleRow - (i + 1);
		// The row before the last leaves no slope to compare: the search
		// runs out there.
		if (rows == 0) {
			i++;
			break;
		}
		const float next = (float)(t[kLastScaleRow] - t[i + 1]) / (float)rows;
		if (slopeSettles(next, m))
			break;
		m = next;
		i++;
	}
	m = wholeSlope;
	int j = kLastScaleRow;
	while (j > 1 && isClampedScale(t[j])) {
		const float next = (float)(t[j - 1] - t[0]) / (float)(j - 1);
		if (slopeSettles(next, m))
			break;
		m = next;
		j--;
	}
	if (i == j) {
		i = 0;
		j = kLastScaleRow;
	}
	setScaleSlot(slot, 0, i, t[i], 0, j, t[j]);
}

bool KlermEngine::isPointInBox(int box, int x, int y) {
	// Box 255 never has a record, in the games where it is not "no box" too.
	if (box < 0 || box == Actor::kNoBox || box == kInvalidBox)
		return false;
	const BoxCorners b = getBoxCoordinates(box);
	const Common::Point p(x, y);
	if ((x < b.ul.x && x < b.ur.x && x < b.lr.x && x < b.ll.x) ||
	    (x > b.ul.x && x > b.ur.x && x > b.lr.x && x > b.ll.x) ||
	    (y < b.ul.y && y < b.ur.y && y < b.lr.y && y < b.ll.y) ||
	    (y > b.ul.y && y > b.ur.y && y > b.lr.y && y > b.ll.y))
		return false;
	const bool isLine = (b.ul == b.ur && b.ll == b.lr) || (b.ul == b.ll && b.ur == b.lr);
	if (isLine) {
		Common::Point near = nearestPointOnSegment(b.ul, b.lr, x, y);
		return squaredDistance(near, x, y) <= kLineBoxReach;
	}
	return sideOfLine(b.ul, b.ur, p) && sideOfLine(b.ur, b.lr, p) && sideOfLine(b.lr, b.ll, p) &&
	       sideOfLine(b.ll, b.ul, p);
}

int KlermEngine::findBoxAtPoint(int x, int y) {
	for (int box = getNumBoxes() - 1; box >= 0; box--) {
		const int flags = getBoxFlags(box);
		if ((flags & kBoxPlayerRule) && !(flags & kBoxHidden))
			return -1;
		if (isPointInBox(box, x, y))
			return box;
	}
	return -1;
}

bool KlermEngine::boxesTouch(int box1, int box2) {
	// The oldest games' boxes are rectangles in rows, joined by their matrix.
	if (!(_game.version >= 3))
		error("Assertion failed _game.version >= 3");
	if ((getBoxFlags(box1) & kBoxHidden) || (getBoxFlags(box2) & kBoxHidden))
		return false;
	BoxCorners a, b = getBoxCoordinates(box2);
	for (int j = 0; j < 4; j++) {
		a = getBoxCoordinates(box1);
		for (int k = 0; k < 4; k++) {
			if (a.ur.x == a.ul.x && b.ul.x == a.ul.x && b.ur.x == a.ul.x &&
			    sidesOverlap(a.ul.y, a.ur.y, b.ul.y, b.ur.y))
				return true;
			if (a.ur.y == a.ul.y && b.ul.y == a.ul.y && b.ur.y == a.ul.y &&
			    sidesOverlap(a.ul.x, a.ur.x, b.ul.x, b.ur.x))
				return true;
			rotateCorners(a);
		}
		rotateCorners(b);
	}
	return false;
}

const byte *KlermEngine::getBoxMatrixBaseAddr(uint32 *size) {
	const byte *ptr = getResourceAddress(rtMatrix, kBoxMatrixResource);
	if (!ptr)
		error("Assertion failed ptr");
	*size = getResourceSize(rtMatrix, kBoxMatrixResource);
	if (*size && *ptr == 0xFF) {
		ptr++;
		(*size)--;
	}
	return ptr;
}

int KlermEngine::nextBoxTowards(int from, int to) {
	if (from == to)
		return to;
	if (to == Actor::kNoBox)
		return -1;
	if (from == Actor::kNoBox)
		return to;
	const int numOfBoxes = getNumBoxes();
	if (!(from < numOfBoxes))
		error("Assertion failed from < numOfBoxes");
	if (!(to < numOfBoxes))
		error("Assertion failed to < numOfBoxes");
	if (_game.version <= 2)
		return nextBoxTowardsOld(from, to, numOfBoxes);
	// Indy3's room 46 has no way from box 1 into box 0 in its matrix.
	if (_game.id == GID_INDY3 && _roomResource == 46 && from == 1 && to == 0)
		return 0;

	uint32 size = 0;
	const byte *p = getBoxMatrixBaseAddr(&size);
	const byte *end = p + size;
	// Rows before from's: triples up to a 0xFF.
	for (int row = 0; row < from && p < end; row++) {
		while (p < end && *p != 0xFF)
			p += 3;
		p++;
	}
	int dest = -1;
	while (p + 2 < end && *p != 0xFF) {
		if (p[0] <= to && to <= p[1])
			dest = (int8)p[2];
		p += 3;
	}
	// The row ends at its 0xFF; the data ending first, even inside a
	// triple, is a cut matrix.
	if (p >= end || *p != 0xFF)
		debug(0, "The box matrix apparently is truncated (room %d)", _roomResource);
	return dest;
}

int KlermEngine::nextBoxTowardsOld(int from, int to, int numOfBoxes) {
	const byte *m = getResourceAddress(rtMatrix, kBoxMatrixResource);
	if (!m)
		error("Assertion failed ptr");
	const uint32 size = getResourceSize(rtMatrix, kBoxMatrixResource);
	if (_game.version == 0) {
		// Each box's neighbours, the list ended by 0xFF.
		uint32 p = 0;
		for (int row = 0; row < from && p < size; row++) {
			while (p < size && m[p] != 0xFF)
				p++;
			p++;
		}
		for (; p < size && m[p] != 0xFF; p++) {
			if (m[p] == to)
				return to;
		}
		return -1;
	}
	// One offset per box to its row, then the rows of signed entries.
	const uint32 at = (uint32)numOfBoxes + ((uint32)from < size ? m[from] : 0) + to;
	if ((uint32)from >= size || at >= size) {
		debug(0, "The box matrix apparently is truncated (room %d)", _roomResource);
		return -1;
	}
	return (int8)m[at];
}

void KlermEngine::createBoxMatrix() {
	const int num = getNumBoxes();
	if (!(num <= kMaxMatrixBoxes))
		error("Assertion failed num <= 64");
	byte distance[kMaxMatrixBoxes][kMaxMatrixBoxes];
	byte next[kMaxMatrixBoxes][kMaxMatrixBoxes];
	for (int i = 0; i < num; i++) {
		for (int j = 0; j < num; j++) {
			if (i == j) {
				distance[i][j] = 0;
				next[i][j] = j;
			} else if (boxesTouch(i, j)) {
				distance[i][j] = 1;
				next[i][j] = j;
			} else {
				distance[i][j] = 255;
				next[i][j] = kNoPath;
			}
		}
	}
	for (int k = 0; k < num; k++) {
		for (int i = 0; i < num; i++) {
			for (int j = 0; j < num; j++) {
				if (i == j)
					continue;
				const int through = distance[i][k] + distance[k][j];
				if (through < distance[i][j]) {
					distance[i][j] = (byte)through;
					next[i][j] = next[i][k];
				}
			}
		}
	}

	_res->nukeResource(rtMatrix, kBoxMatrixResource);
	byte *matrix = _res->createResource(rtMatrix, kBoxMatrixResource, kBuiltMatrixSize);
	memset(matrix, 0, kBuiltMatrixSize);
	byte *out = matrix;
	byte *const matrixEnd = matrix + kBuiltMatrixSize;
	auto put = [&](byte b) {
		if (!(out < matrixEnd))
			error("Assertion failed matrixStart < matrixEnd");
		*out++ = b;
	};
	for (int i = 0; i < num; i++) {
		put(0xFF);
		for (int j = 0; j < num; j++) {
			if (next[i][j] == kNoPath)
				continue;
			int last = j;
			while (last + 1 < num && next[i][last + 1] == next[i][j])
				last++;
			put(j);
			put(last);
			put(next[i][j]);
			j = last;
		}
	}
	put(0xFF);
}

} // End of namespace Klerm
