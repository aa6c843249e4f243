/*
 * Turns walk boxes, their matrix and scale slots into the tagged blocks of a room, with
 * little-endian numbers and no padding between records.
 */
#include "test/engines/klerm/box_writer.h"

#include "test/engines/klerm/game_builder.h"
#include "test/support/byte_writer.h"

namespace KlermTest {

Box rectangleBox(int left, int top, int right, int bottom, int mask) {
	Box b;
	b.ul = {left, top};
	b.ur = {right, top};
	b.lr = {right, bottom};
	b.ll = {left, bottom};
	b.mask = mask;
	return b;
}

std::vector<byte> boxDataBlock(const std::vector<Box> &boxes) {
	ByteWriter w;
	w.le16((unsigned)boxes.size());
	for (const Box &b : boxes) {
		// Corners go clockwise from the upper left; a negative coordinate keeps its low 16 bits,
		// so -3 becomes 0xFFFD. Each record takes 20 bytes.
		for (const Point &p : {b.ul, b.ur, b.lr, b.ll})
			w.le16((unsigned)(p.x & 0xFFFF)).le16((unsigned)(p.y & 0xFFFF));
		w.u8(b.mask).u8(b.flags).le16(b.scale);
	}
	return block("BOXD", w.bytes());
}

std::vector<byte> boxMatrixBlock(const std::vector<byte> &matrix) {
	return block("BOXM", matrix);
}

std::vector<byte> scaleBlock(const std::vector<ScaleEntry> &slots, int version) {
	ByteWriter w;
	for (const ScaleEntry &s : slots) {
		// No slot count is written: a slot takes 16 bytes in version 8, otherwise 8.
		if (version == 8)
			w.le32(s.scale1).le32(s.y1).le32(s.scale2).le32(s.y2);
		else
			w.le16(s.scale1).le16(s.y1).le16(s.scale2).le16(s.y2);
	}
	return block("SCAL", w.bytes());
}

} // End of namespace KlermTest
