#ifndef TEST_SUPPORT_BMP_FIXTURE_H
#define TEST_SUPPORT_BMP_FIXTURE_H

// A 24-bit Windows bitmap built in memory. Pixels are given top row first as
// 0xRRGGBB; the file stores them bottom-up, blue first, rows padded.

#include "byte_writer.h"

#include <vector>

inline std::vector<byte> makeBMP(int width, int height, const std::vector<uint32> &topDownRGB, int bitsPerPixel = 24) {
	const int padding = width % 4;
	const uint32 rowBytes = width * 3 + padding;
	ByteWriter w;
	// The mark as two bytes: GCC's optimiser takes a range copied into the
	// still empty buffer for a copy out of bounds.
	w.u8('B').u8('M').le32(54 + rowBytes * height).le16(0).le16(0).le32(54);
	w.le32(40).le32(width).le32(height).le16(1).le16(bitsPerPixel).le32(0);
	w.le32(rowBytes * height).le32(2835).le32(2835).le32(0).le32(0);
	for (int r = height - 1; r >= 0; r--) {
		for (int x = 0; x < width; x++) {
			uint32 c = topDownRGB[r * width + x];
			w.u8(c & 0xFF).u8((c >> 8) & 0xFF).u8((c >> 16) & 0xFF);
		}
		w.fill(0xEE, padding);
	}
	return w.bytes();
}

// The 565 colour of 0xRRGGBB.
inline uint16 rgb565(uint32 c) {
	return (uint16)((((c >> 16) & 0xF8) << 8) | (((c >> 8) & 0xFC) << 3) | ((c & 0xFF) >> 3));
}

#endif
