/*
 * Encodes pictures as BOMP test data: each row is run-length coded by byteRuns and prefixed with
 * its length, and both block writers put their own header before the same lines.
 */
#include "test/engines/klerm/bomp_writer.h"

#include "test/engines/klerm/game_builder.h"
#include "test/support/byte_writer.h"

namespace KlermTest {

std::vector<byte> bompLine(const std::vector<byte> &px) {
	return byteRuns(px);
}

std::vector<byte> bompLines(const Picture &pic) {
	ByteWriter w;
	for (int y = 0; y < pic.height; y++) {
		std::vector<byte> row(pic.pixels.begin() + y * pic.width, pic.pixels.begin() + (y + 1) * pic.width);
		std::vector<byte> line = bompLine(row);
		// The count is in encoded bytes, not pixels, so a reader can skip to the next line without
		// decoding this one.
		w.le16((int)line.size()).raw(line);
	}
	return w.bytes();
}

std::vector<byte> bompBlock(const Picture &pic) {
	ByteWriter w;
	w.le16(0).le16(pic.width).le16(pic.height).le16(0).le16(0).raw(bompLines(pic));
	return block("BOMP", w.bytes());
}

std::vector<byte> v8BompBlock(const Picture &pic) {
	ByteWriter w;
	w.le32(pic.width).le32(pic.height).raw(bompLines(pic));
	return block("BOMP", w.bytes());
}

} // End of namespace KlermTest
