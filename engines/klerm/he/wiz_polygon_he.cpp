// The polygons of rooms and scripts: storing, hit tests and the rotation
// the image drawing shares.

#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"

#include <math.h>
#include <string.h>

namespace Klerm {

namespace {

// Polygons keep their points in 16 bits.
int16 clampCoordinate(int32 v) {
	// A corner at 40000 becomes 32767, which calcPolygonBounds then refuses with a fatal error,
	// while one at -40000 becomes -32768 and is accepted.
	return (int16)CLIP<int32>(v, -32768, 32767);
}

// A room's polygon record: id, point count and four corners.
const uint32 kPolygonRecordSize = 40;

} // End of anonymous namespace

// An id of 0 marks a free slot, and the first one found is filled. An id already in use is not
// looked for, so two polygons may share one; hitPolygon and isPolygonDefined then stop at the
// lower slot.
void Wiz::polygonStore(int id, bool flag, int vert1x, int vert1y, int vert2x, int vert2y, int vert3x, int vert3y,
                       int vert4x, int vert4y) {
	for (int i = 0; i < NUM_POLYGONS; i++) {
		WizPolygon &pol = _polygons[i];
		if (pol.id != 0)
			continue;
		pol.vert[0] = Common::Point(clampCoordinate(vert1x), clampCoordinate(vert1y));
		pol.vert[1] = Common::Point(clampCoordinate(vert2x), clampCoordinate(vert2y));
		pol.vert[2] = Common::Point(clampCoordinate(vert3x), clampCoordinate(vert3y));
		pol.vert[3] = Common::Point(clampCoordinate(vert4x), clampCoordinate(vert4y));
		// The repeated first corner closes the outline. In polygonContains the pair of points 4
		// and 0 is then an edge of no length, which never counts as a crossing.
		pol.vert[4] = pol.vert[0];
		pol.id = id;
		pol.numVerts = 5;
		pol.flag = flag;
		calcPolygonBounds(pol.vert, pol.numVerts, pol.bound);
		return;
	}
	error("Wiz::polygonStore: out of polygon slot, max = %d", NUM_POLYGONS);
}

void Wiz::loadPolygons(const byte *polData, uint32 size) {
	if (!polData || size < 4) {
		warning("loadPolygons: the polygon block is too short (%u bytes)", size);
		return;
	}
	int32 num = (int32)READ_LE_UINT32(polData);
	// Dividing the space instead of multiplying the count keeps a huge count from overflowing. A
	// block of 84 bytes holds (84 - 4) / 40 = 2 records, so a count of 5 is cut to 2.
	if (num < 0 || (uint32)num > (size - 4) / kPolygonRecordSize) {
		warning("loadPolygons: %d polygons do not fit their block of %u bytes", num, size);
		num = num < 0 ? 0 : (size - 4) / kPolygonRecordSize;
	}
	const byte *p = polData + 4;
	for (int i = 0; i < num; i++, p += kPolygonRecordSize) {
		const int32 id = (int32)READ_LE_UINT32(p);
		const int32 points = (int32)READ_LE_UINT32(p + 4);
		if (points != 4)
			error("Illegal polygon with %d points", points);
		int32 c[8];
		for (int k = 0; k < 8; k++)
			c[k] = (int32)READ_LE_UINT32(p + 8 + k * 4);
		// The flag set here is what lets deleteFlaggedPolygons drop these polygons and keep those
		// stored without it.
		polygonStore(id, true, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
	}
}

void Wiz::deleteFlaggedPolygons() {
	for (int i = 0; i < NUM_POLYGONS; i++) {
		// Zeroing the record also clears its id, which hands the slot back to polygonStore.
		if (_polygons[i].flag)
			memset((void *)&_polygons[i], 0, sizeof(WizPolygon));
	}
}

void Wiz::erasePolygons(int fromId, int toId) {
	for (int i = 0; i < NUM_POLYGONS; i++) {
		if (_polygons[i].id >= fromId && _polygons[i].id <= toId)
			memset((void *)&_polygons[i], 0, sizeof(WizPolygon));
	}
}

int Wiz::isPolygonDefined(int id) const {
	for (int i = 0; i < NUM_POLYGONS; i++) {
		if (_polygons[i].id == id)
			return 1;
	}
	return 0;
}

int Wiz::hitPolygon(int id, int x, int y) const {
	for (int i = 0; i < NUM_POLYGONS; i++) {
		const WizPolygon &pol = _polygons[i];
		// An id of 0 accepts a polygon of any id. A zeroed slot has an empty bound, so it fails
		// the box test before its points are looked at.
		if ((id == 0 || pol.id == id) && pol.bound.left <= x && x < pol.bound.right && pol.bound.top <= y &&
		    y < pol.bound.bottom && polygonContains(pol, x, y))
			return pol.id;
	}
	return 0;
}

// Even-odd test: each edge crossing the point's height to its left flips the answer. A second pass
// takes in points lying on horizontal or vertical edges, which the first may count as outside.
int Wiz::polygonContains(const WizPolygon &pol, int x, int y) {
	const int n = pol.numVerts;
	if (n < 1 || n > 5)
		return 0;
	int inside = 0;
	for (int i = 0, j = n - 1; i < n; j = i++) {
		const Common::Point &vi = pol.vert[i], &vj = pol.vert[j];
		// An end exactly at height y counts as not beyond it, so a corner shared by two edges is
		// not counted twice.
		if ((vj.y > y) != (vi.y > y)) {
			const int32 a = (int32)(vi.x - x) * (vj.y - vi.y);
			const int32 b = (int32)(vj.x - vi.x) * (vi.y - y);
			// This compares x with the crossing without dividing; y < vj.y supplies the direction
			// of the edge. For the square (0,0) to (10,10) and the point (5,5), the left edge
			// gives a = -50, b = 0 and flips, the right edge does not.
			if ((a < b) == (y < vj.y))
				inside ^= 1;
		}
	}
	if (inside)
		return 1;
	for (int i = 0, j = n - 1; i < n; j = i++) {
		const Common::Point &vi = pol.vert[i], &vj = pol.vert[j];
		if (y == vi.y && y == vj.y && MIN(vi.x, vj.x) <= x && x <= MAX(vi.x, vj.x))
			return 1;
		if (x == vi.x && x == vj.x && MIN(vi.y, vj.y) <= y && y <= MAX(vi.y, vj.y))
			return 1;
	}
	return 0;
}

void Wiz::calcPolygonBounds(const Common::Point *vert, int numVerts, Common::Rect &bound) {
	bound.left = bound.top = 10000;
	bound.right = bound.bottom = -10000;
	for (int i = 0; i < numVerts; i++) {
		// The right and bottom edges lie one past the largest point, and 32767 + 1 does not fit
		// their 16 bits.
		if (vert[i].x == 32767 || vert[i].y == 32767)
			error("Assertion failed isValidRect() (%s, %d)", __FILE__, __LINE__);
		bound.left = MIN<int16>(bound.left, vert[i].x);
		bound.top = MIN<int16>(bound.top, vert[i].y);
		bound.right = MAX<int16>(bound.right, vert[i].x + 1);
		bound.bottom = MAX<int16>(bound.bottom, vert[i].y + 1);
	}
}

// Turns the points about the origin by an angle in degrees, cutting fractions towards zero; 90
// takes (10,0) to (0,10).
void Wiz::rotatePolygonPoints(Common::Point *pts, int count, int angle) {
	const double alpha = angle * M_PI / 180.0;
	const double cosA = cos(alpha);
	const double sinA = sin(alpha);
	for (int i = 0; i < count; i++) {
		// Both old coordinates are kept, as the new y still needs the x that is overwritten first.
		const int16 x = pts[i].x, y = pts[i].y;
		pts[i].x = (int16)(int32)(x * cosA - y * sinA);
		pts[i].y = (int16)(int32)(y * cosA + x * sinA);
	}
}

} // End of namespace Klerm
