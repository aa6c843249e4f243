/*
 * Turns bars, nodes and per-direction advances into resource bytes, deriving the fields a test
 * need not spell out. The result of evenWalkSet is meant for walkSetBytes, while walkGridBytes
 * stands alone.
 */
#include "test/engines/sword1/walk_writer.h"

#include "test/support/byte_writer.h"

#include <algorithm>

namespace Sword1Fixture {

Bytes walkGridBytes(const std::vector<Bar> &bars, const std::vector<Node> &nodes, bool bigEndian) {
	ByteWriter w;
	w.raw(resourceHeader("Grid", 0, bigEndian));
	putWord(w, 0, bigEndian);
	putWord(w, 0, bigEndian);
	putWord(w, (uint32)bars.size(), bigEndian);
	putWord(w, (uint32)nodes.size(), bigEndian);
	for (const Bar &b : bars) {
		const int dx = b[2] - b[0], dy = b[3] - b[1];
		const int fields[] = { b[0], b[1], b[2], b[3], std::min(b[0], b[2]), std::min(b[1], b[3]),
		                       std::max(b[0], b[2]), std::max(b[1], b[3]), dx, dy };
		for (int f : fields)
			putHalf(w, (uint32)(uint16)f, bigEndian);
		// Points on the bar's line satisfy y * dx - x * dy = this value: 300,200 to 300,600 has dx
		// 0 and dy 400, giving -120000.
		putWord(w, (uint32)(b[1] * dx - b[0] * dy), bigEndian);
	}
	for (const Node &n : nodes) {
		putHalf(w, (uint32)(uint16)n[0], bigEndian);
		putHalf(w, (uint32)(uint16)n[1], bigEndian);
	}
	return w.bytes();
}

WalkSet evenWalkSet(int walkFrames, int stepSize) {
	// Directions 0 up ... 2 right ... 4 down ... 6 left.
	static const int kX[8] = { 0, 1, 1, 1, 0, -1, -1, -1 };
	static const int kY[8] = { -1, -1, 0, 1, 1, 1, 0, -1 };
	WalkSet set;
	set.walkFrames = walkFrames;
	// Needs walkFrames of at least 2, or the divisions below are by zero; 8 frames and a step of
	// 16 advance 4 pixels a frame, diagonals 2 in y.
	const int perStep = walkFrames / 2;
	// The frames after the walking ones keep an advance of zero.
	const int frames = walkFrames + set.turnFrames + 1;
	set.dx.assign(8, std::vector<int>(frames, 0));
	set.dy.assign(8, std::vector<int>(frames, 0));
	for (int d = 0; d < 8; d++) {
		const bool diagonal = kX[d] && kY[d];
		for (int f = 0; f < walkFrames; f++) {
			set.dx[d][f] = kX[d] * stepSize / perStep;
			set.dy[d][f] = kY[d] * (diagonal ? stepSize / 2 : stepSize) / perStep;
		}
		set.stepX[d] = kX[d] * stepSize;
		set.stepY[d] = kY[d] * (diagonal ? stepSize / 2 : stepSize);
	}
	return set;
}

Bytes walkSetBytes(const WalkSet &set) {
	ByteWriter w;
	w.u8(set.walkFrames).u8(set.turnFrames);
	// The whole dx table precedes dy, and no lengths are written beyond the two frame counts.
	for (const auto *table : { &set.dx, &set.dy })
		for (const auto &direction : *table)
			for (int v : direction)
				w.le32((uint32)v);
	for (int v : set.stepX)
		w.le32((uint32)v);
	for (int v : set.stepY)
		w.le32((uint32)v);
	return w.bytes();
}

} // End of namespace Sword1Fixture
