/*
 * Builds animation data command by command: each AnimFrame method appends one command to bytes and
 * returns the frame, so calls can be chained, and animationBytes puts the header before the
 * finished frames. Command operands are big endian throughout; longData widens the row operands
 * from one byte to two. Nothing checks counts, so callers keep to the ranges in the header.
 */
#include "test/engines/saga/animation_writer.h"

#include "test/support/byte_writer.h"

namespace SagaFixture {

namespace {

void be16(Bytes &b, unsigned v) {
	b.push_back((byte)(v >> 8));
	b.push_back((byte)v);
}

} // End of anonymous namespace

AnimFrame &AnimFrame::start(int x, int y) {
	bytes.push_back(0x0F);
	be16(bytes, x);
	if (longData)
		be16(bytes, y);
	else
		bytes.push_back((byte)y);
	bytes.push_back(0);
	for (int i = 0; i < 4; ++i)
		be16(bytes, 0);
	return *this;
}

AnimFrame &AnimFrame::run(const Bytes &pixels) {
	// The low six bits hold the count less one: three pixels give 0x42. An empty run would wrap
	// round to 0xFF.
	bytes.push_back((byte)(0x40 | (pixels.size() - 1)));
	bytes.insert(bytes.end(), pixels.begin(), pixels.end());
	return *this;
}

AnimFrame &AnimFrame::longRun(const Bytes &pixels) {
	bytes.push_back(0x10);
	be16(bytes, (unsigned)pixels.size());
	bytes.insert(bytes.end(), pixels.begin(), pixels.end());
	return *this;
}

AnimFrame &AnimFrame::fill(int count, byte pixel) {
	bytes.push_back((byte)(0x80 | (count - 1)));
	bytes.push_back(pixel);
	return *this;
}

AnimFrame &AnimFrame::longFill(int count, byte pixel) {
	bytes.push_back(0x20);
	be16(bytes, count);
	bytes.push_back(pixel);
	return *this;
}

AnimFrame &AnimFrame::skip(int count) {
	bytes.push_back((byte)(0xC0 | (count - 1)));
	return *this;
}

AnimFrame &AnimFrame::endOfRow(int xOffset, int row) {
	bytes.push_back(0x2F);
	// A negative offset is stored as its low 16 bits, so -1 becomes FF FF.
	be16(bytes, (unsigned)(xOffset & 0xFFFF));
	if (longData)
		be16(bytes, row);
	else
		bytes.push_back((byte)row);
	return *this;
}

AnimFrame &AnimFrame::reposition(int offset) {
	bytes.push_back(0x30);
	be16(bytes, (unsigned)(offset & 0xFFFF));
	return *this;
}

AnimFrame &AnimFrame::noOperation() {
	bytes.insert(bytes.end(), { 0x1F, 0, 0, 0 });
	return *this;
}

AnimFrame &AnimFrame::end() {
	bytes.push_back(0x3F);
	return *this;
}

Bytes animationBytes(int width, int height, const std::vector<Bytes> &frames, int loopFrame, bool bigEndian) {
	ByteWriter w;
	// This word stays little endian even when bigEndian swaps the width and height.
	w.le16(0x4F4E);
	if (bigEndian)
		w.be16(width).be16(height);
	else
		w.le16(width).le16(height);
	w.u8(0).u8(0).u8((unsigned)frames.size()).u8(loopFrame).be16(0);
	for (const Bytes &frame : frames)
		w.raw(frame);
	return w.bytes();
}

} // End of namespace SagaFixture
