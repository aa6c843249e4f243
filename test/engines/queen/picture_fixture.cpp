/*
 * Writes the PCX header and palette that pcxPicture puts around its rows, and builds frame banks
 * in which each frame is one flat colour.
 */
#include "test/engines/queen/picture_fixture.h"

namespace QueenPictures {

byte roomPixel(int x, int y) {
	return (byte)((x / 8 + y / 8 * 3) % 40 + 1);
}

void pcxHeader(ByteWriter &w, int width, int height) {
	w.u8(10).u8(5).u8(1).u8(8).le16(0).le16(0).le16(width - 1).le16(height - 1);
	w.bytes().resize(w.bytes().size() + 116, 0);
	std::vector<byte> &b = w.bytes();
	// Counting back from the end finds this header even when w already held data: 12 bytes written
	// plus 116 zeros make 128.
	const size_t start = b.size() - 128;
	b[start + 12] = width & 0xFF;
	b[start + 13] = width >> 8;
	b[start + 14] = height & 0xFF;
	b[start + 15] = height >> 8;
}

void pcxPalette(ByteWriter &w) {
	for (int c = 0; c < 256; ++c)
		w.u8(c).u8(255 - c).u8(c / 2);
}

std::vector<byte> colourBank(int frames, int base, int w, int h) {
	ByteWriter b;
	b.le16(frames);
	for (int k = 1; k <= frames; ++k) {
		b.le16(w).le16(h).le16(w / 2).le16(h);
		b.fill((byte)(base + k), w * h);
	}
	return b.bytes();
}

} // namespace QueenPictures
