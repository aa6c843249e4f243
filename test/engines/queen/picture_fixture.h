#ifndef TEST_ENGINES_QUEEN_PICTURE_FIXTURE_H
#define TEST_ENGINES_QUEEN_PICTURE_FIXTURE_H

// Room and panel pictures in the PC releases' PCX form and PC frame banks,
// for tests, benches and fuzz seeds (nothing here needs the test
// framework):
//
//   pcxPicture(320, 150, roomPixel, 8);   // runs of 8 pixels of a pattern
//   pcxPicture(320, 50, panelPixel, 1);   // every pixel its own run
//   colourBank(30, 100);                  // frame k all colour 100 + k

#include "common/types.h"
#include "test/support/byte_writer.h"

#include <vector>

namespace QueenPictures {

// The colour of room pixel (x, y) of the pattern most tests draw.
inline byte roomPixel(int x, int y) {
	return (byte)((x / 8 + y / 8 * 3) % 40 + 1);
}

// The 128-byte header of an 8-bit picture of width x height.
inline void pcxHeader(ByteWriter &w, int width, int height) {
	w.u8(10).u8(5).u8(1).u8(8).le16(0).le16(0).le16(width - 1).le16(height - 1);
	w.bytes().resize(w.bytes().size() + 116, 0);
	std::vector<byte> &b = w.bytes();
	const size_t start = b.size() - 128;
	b[start + 12] = width & 0xFF;
	b[start + 13] = width >> 8;
	b[start + 14] = height & 0xFF;
	b[start + 15] = height >> 8;
}

// The 768-byte palette that ends the picture: colour c is (c, 255 - c, c / 2).
inline void pcxPalette(ByteWriter &w) {
	for (int c = 0; c < 256; ++c)
		w.u8(c).u8(255 - c).u8(c / 2);
}

// Rows of runs of run pixels, each the colour of its first pixel.
template <class Pixel>
std::vector<byte> pcxPicture(int width, int height, Pixel pixel, int run) {
	ByteWriter w;
	pcxHeader(w, width, height);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; x += run)
			w.u8(0xC0 | run).u8(pixel(x, y));
	pcxPalette(w);
	return w.bytes();
}

// A PC frame bank: frames of w x h, every pixel of frame k the colour
// base + k, the hotspot at the bottom centre.
inline std::vector<byte> colourBank(int frames, int base, int w = 10, int h = 20) {
	ByteWriter b;
	b.le16(frames);
	for (int k = 1; k <= frames; ++k) {
		b.le16(w).le16(h).le16(w / 2).le16(h);
		b.fill((byte)(base + k), w * h);
	}
	return b.bytes();
}

} // namespace QueenPictures

#endif
