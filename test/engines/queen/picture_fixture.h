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
byte roomPixel(int x, int y);

// The 128-byte header of an 8-bit picture of width x height.
void pcxHeader(ByteWriter &w, int width, int height);

// The 768-byte palette that ends the picture: colour c is (c, 255 - c, c / 2).
void pcxPalette(ByteWriter &w);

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
std::vector<byte> colourBank(int frames, int base, int w = 10, int h = 20);

} // namespace QueenPictures

#endif
