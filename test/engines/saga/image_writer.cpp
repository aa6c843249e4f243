/*
 * Encodes test pictures into the stored form that the engine's decoder reads: rows are optionally
 * reversed, then interleaved in groups of four, then packed as runs and literals behind a size
 * header and palette.
 */
#include "test/engines/saga/image_writer.h"

#include "test/support/byte_writer.h"

namespace SagaFixture {

Bytes imageStreamBytes(const Bytes &decoded) {
	Bytes out;
	Bytes literal;
	auto flush = [&]() {
		if (literal.empty())
			return;
		out.push_back((byte)(0xC0 | literal.size()));
		out.insert(out.end(), literal.begin(), literal.end());
		literal.clear();
	};
	size_t i = 0;
	while (i < decoded.size()) {
		size_t run = 1;
		// A run's length is stored less 3 in six bits, so 66 is the longest: six 7s become 0x83,
		// 7.
		while (i + run < decoded.size() && decoded[i + run] == decoded[i] && run < 66)
			++run;
		if (run >= 3) {
			// Pending literals must go out first to keep the bytes in order.
			flush();
			out.push_back((byte)(0x80 | (run - 3)));
			out.push_back(decoded[i]);
			i += run;
			continue;
		}
		literal.push_back(decoded[i++]);
		if (literal.size() == 63)
			flush();
	}
	flush();
	return out;
}

Bytes interleavedRows(const Bytes &pixels, int width, int height) {
	// Height 6 is rounded up to 8, and the two missing rows stay 0.
	const int rounded = (height + 3) & ~3;
	Bytes out((size_t)width * rounded, 0);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			out[(size_t)(y / 4) * 4 * width + 4 * x + y % 4] = pixels[(size_t)y * width + x];
	return out;
}

Bytes imageBytes(int width, int height, const Bytes &palette, const Bytes &pixels, bool bigEndian, bool bottomRowFirst) {
	Bytes stored = pixels;
	if (bottomRowFirst)
		for (int y = 0; y < height; ++y)
			for (int x = 0; x < width; ++x)
				stored[(size_t)y * width + x] = pixels[(size_t)(height - 1 - y) * width + x];
	ByteWriter w;
	if (bigEndian)
		w.be16(width).be16(height);
	else
		w.le16(width).le16(height);
	w.le32(0);
	Bytes fullPalette = palette;
	// Short palettes are filled up with black.
	fullPalette.resize(768, 0);
	w.raw(fullPalette);
	w.raw(imageStreamBytes(interleavedRows(stored, width, height)));
	return w.bytes();
}

} // End of namespace SagaFixture
