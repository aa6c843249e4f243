/*
 * Lays out, field by field in little-endian order, the binary records that a walker works on: a
 * grid wrapped as a resource, and bare walk data and mega bytes without a resource header. The
 * writers share no state, so they can be called in any order.
 */
#include "test/engines/sword2/walk_writer.h"

#include "test/engines/sword2/cluster_writer.h"
#include "test/support/byte_writer.h"

#include <algorithm>

namespace Sword2Fixture {

Bytes walkGridResource(const WalkGrid &grid) {
	ByteWriter w;
	w.le32((uint32)grid.bars.size()).le32((uint32)grid.nodes.size());
	for (const Bar &b : grid.bars) {
		const int dx = b.x2 - b.x1, dy = b.y2 - b.y1;
		w.le16(b.x1).le16(b.y1).le16(b.x2).le16(b.y2);
		w.le16(std::min(b.x1, b.x2)).le16(std::min(b.y1, b.y2)).le16(std::max(b.x1, b.x2)).le16(std::max(b.y1, b.y2));
		// The last value is the c that makes x * dy - y * dx + c zero along the bar. A wall from
		// (200, 100) to (200, 400) has dx 0, dy 300 and c -60000, which needs the 32 bits.
		w.le16((uint16)dx).le16((uint16)dy).le32((uint32)(b.y1 * dx - b.x1 * dy));
	}
	for (const Node &n : grid.nodes)
		w.le16(n.x).le16(n.y);
	return resourceOf(4, "walk grid", w.bytes());
}

Bytes walkDataRecord(const WalkDataSpec &spec) {
	// The unit vectors of directions 0 (up) to 7 (up-left), clockwise.
	static const int unitX[8] = { 0, 1, 1, 1, 0, -1, -1, -1 };
	static const int unitY[8] = { -1, -1, 0, 1, 1, 1, 0, -1 };
	ByteWriter w;
	w.le32(spec.framesPerCycle).le32(spec.standingTurns).le32(spec.walkingTurns).le32(spec.slowIn).le32(spec.slowOut);
	for (int d = 0; d < 8; d++)
		w.le32(spec.slowInFrames[d]);
	for (int d = 0; d < 8; d++)
		w.le32(d & 1);
	std::vector<int> stepX(104, 0), stepY(104, 0);
	for (int d = 0; d < 8; d++) {
		const bool diagonal = d & 1;
		// Direction d starts at slot d * framesPerCycle, so direction 2 fills 16 to 23 at 8
		// frames. The bound drops frames past slot 103 and the table keeps its length.
		for (int f = 0; f < spec.framesPerCycle && d * spec.framesPerCycle + f < 104; f++) {
			stepX[d * spec.framesPerCycle + f] = unitX[d] * (diagonal ? spec.diagonalX : spec.stepX);
			stepY[d * spec.framesPerCycle + f] = unitY[d] * (diagonal ? spec.diagonalY : spec.stepY);
		}
	}
	for (int v : stepX)
		w.le32((uint32)v);
	for (int v : stepY)
		w.le32((uint32)v);
	return w.bytes();
}

Bytes megaRecord(int x, int y, int dir, int walkSet) {
	ByteWriter w;
	// After the 24 zero bytes, the scale pair is at 24 and 28, x at 32, y at 36, dir at 40 and the
	// walk set at 48.
	w.fill(0, 24).le32(0).le32(65536).le32(x).le32(y).le32(dir).le32(0).le32(walkSet).le32(0);
	return w.bytes();
}

} // End of namespace Sword2Fixture
