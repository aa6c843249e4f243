/*
 * Writes single game images to bitmap files. dumpSingleBitmap unpacks one image into a plain
 * buffer of 8-bit pixels, and writeBMP stores that buffer with the palette; an image whose file
 * already exists is skipped.
 */
#include "engines/agos/agos.h"

#include "common/file.h"
#include "common/util.h"

#include <stdio.h>
#include <string.h>

namespace AGOS {

namespace {

// An 8-bit Windows bitmap: file header, info header, 256 colours.
const uint32 kBmpHeaderSize = 54;
const uint32 kBmpPixelOffset = kBmpHeaderSize + 256 * 4;

} // End of anonymous namespace

void AGOSEngine::writeBMP(const char *fileName, uint width, uint height, const byte *pixels, const byte *palette) {
	Common::File out;
	if (!out.open(fileName, Common::File::kFileWriteMode))
		return;
	// Bitmap rows are padded to a multiple of four bytes: a width of 6 gives 8, so two zero bytes
	// follow each row.
	const uint rowBytes = (width + 3) & ~3u;
	out.writeByte('B');
	out.writeByte('M');
	out.writeUint32LE(width * height + kBmpPixelOffset);
	out.writeUint16LE(0);
	out.writeUint16LE(0);
	out.writeUint32LE(kBmpPixelOffset);
	out.writeUint32LE(40);
	out.writeUint32LE(width);
	out.writeUint32LE(height);
	out.writeUint16LE(1);
	out.writeUint16LE(8);
	out.writeUint32LE(0);
	out.writeUint32LE(0);
	out.writeUint32LE(0);
	out.writeUint32LE(0);
	out.writeUint32LE(256);
	out.writeUint32LE(256);
	for (int i = 0; i < 256; i++) {
		// The palette holds four bytes a colour with red first, while the bitmap wants blue first.
		out.writeByte(palette[i * 4 + 2]);
		out.writeByte(palette[i * 4 + 1]);
		out.writeByte(palette[i * 4 + 0]);
		out.writeByte(0);
	}
	const byte padding[4] = { 0, 0, 0, 0 };
	// A positive height in the header means that the bottom row comes first, so the loop runs from
	// height - 1 down to 0.
	for (uint row = height; row-- > 0;) {
		out.write(pixels + row * width, width);
		out.write(padding, rowBytes - width);
	}
}

void AGOSEngine::dumpSingleBitmap(uint zoneNum, uint image, const ImageDrawState &state, byte paletteBase) {
	char name[64];
	snprintf(name, sizeof(name), "dumps/File%d_Image%d.bmp", zoneNum, image);
	{
		Common::File existing;
		if (existing.open(name))
			return;
	}
	// The pixel games store one 8-bit pixel a byte, the others two 4-bit
	// pixels, so their columns are pairs.
	const bool pixelGame = isPixelGame();
	// In the 4-bit games a width of 2 means 32 pixels, held in 16 byte columns.
	const uint pixelWidth = pixelGame ? state.width : state.width * 16, height = state.height;
	const uint columns = pixelGame ? pixelWidth : pixelWidth / 2;
	byte *pixels = new byte[MAX<uint>(pixelWidth * height, 1)]();
	// The copy takes the full height and a cleared run count, while the caller's state stays as it
	// was.
	ImageDrawState decoder = state;
	decoder.dh = (uint16)height;
	decoder.ySkip = 0;
	decoder.runLeft = 0;
	const bool compressed = (state.flags & 0x08) != 0;
	for (uint column = 0; column < columns; column++) {
		const byte *data = compressed ? decodeColumn(decoder) : nullptr;
		for (uint row = 0; row < height; row++) {
			byte b = 0;
			if (compressed) {
				// A column decodes at most the decoder's buffer.
				b = row < sizeof(decoder.depackDest) ? data[row] : 0;
			} else {
				const byte *p = state.srcPtr + row * columns + column;
				b = p < state.srcEnd ? *p : 0;
			}
			if (pixelGame) {
				pixels[row * pixelWidth + column] = b;
			} else {
				// With paletteBase 0x10 the byte 0xA7 becomes the pixels 0x1A and 0x17, the high
				// half on the left.
				pixels[row * pixelWidth + 2 * column] = (byte)(paletteBase | (b >> 4));
				pixels[row * pixelWidth + 2 * column + 1] = (byte)((b & 15) | paletteBase);
			}
		}
	}
	writeBMP(name, pixelWidth, height, pixels, _currentPalette);
	delete[] pixels;
}

} // End of namespace AGOS
