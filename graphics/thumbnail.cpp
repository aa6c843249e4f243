#include "graphics/thumbnail.h"

#include "common/debug.h"
#include "common/system.h"
#include "graphics/scaler.h"

#include <string.h>

namespace {

const int kThumbnailWidth = 160;

// The per-component mean of four pixels with the fraction dropped: the high
// part of each component is divided before the sum, the two low bits of each
// after it, so no component overflows into the next.
template<int bitFormat>
inline uint16 average4(uint32 a, uint32 b, uint32 c, uint32 d) {
	const uint32 high = bitFormat == 565 ? 0xE79C : 0x739C;
	const uint32 low = bitFormat == 565 ? 0x1863 : 0x0C63;
	return (uint16)(((a & high) >> 2) + ((b & high) >> 2) + ((c & high) >> 2) + ((d & high) >> 2) +
	                ((((a & low) + (b & low) + (c & low) + (d & low)) >> 2) & low));
}

// The mean of the 2 x 2 block at column x of the row at src.
template<int bitFormat>
inline uint16 average2x2(const uint16 *row, const uint16 *next, int x) {
	return average4<bitFormat>(row[x], row[x + 1], next[x], next[x + 1]);
}

} // End of anonymous namespace

template<int bitFormat>
void createThumbnail_2(const uint8 *src, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	assert(width % 2 == 0);
	assert(height % 2 == 0);
	for (int y = 0; y < height; y += 2) {
		const uint16 *row = reinterpret_cast<const uint16 *>(src);
		const uint16 *next = reinterpret_cast<const uint16 *>(src + srcPitch);
		uint16 *dst = reinterpret_cast<uint16 *>(dstPtr);
		for (int x = 0; x < width; x += 2)
			*dst++ = average2x2<bitFormat>(row, next, x);
		src += 2 * srcPitch;
		dstPtr += dstPitch;
	}
}

template<int bitFormat>
void createThumbnail_4(const uint8 *src, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	assert(width % 4 == 0);
	assert(height % 4 == 0);
	for (int y = 0; y < height; y += 4) {
		const uint16 *rows[4];
		for (int r = 0; r < 4; r++)
			rows[r] = reinterpret_cast<const uint16 *>(src + r * srcPitch);
		uint16 *dst = reinterpret_cast<uint16 *>(dstPtr);
		for (int x = 0; x < width; x += 4) {
			const uint16 topLeft = average2x2<bitFormat>(rows[0], rows[1], x);
			const uint16 topRight = average2x2<bitFormat>(rows[0], rows[1], x + 2);
			const uint16 bottomLeft = average2x2<bitFormat>(rows[2], rows[3], x);
			const uint16 bottomRight = average2x2<bitFormat>(rows[2], rows[3], x + 2);
			*dst++ = average4<bitFormat>(topLeft, topRight, bottomLeft, bottomRight);
		}
		src += 4 * srcPitch;
		dstPtr += dstPitch;
	}
}

template void createThumbnail_2<565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void createThumbnail_2<555>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void createThumbnail_4<565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void createThumbnail_4<555>(const uint8 *, uint32, uint8 *, uint32, int, int);

void createThumbnail(const uint8 *src, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	if (width == 320) {
		if (scalerPixelFormat == PixelFormat565)
			createThumbnail_2<565>(src, srcPitch, dstPtr, dstPitch, width, height);
		else
			createThumbnail_2<555>(src, srcPitch, dstPtr, dstPitch, width, height);
	} else if (width == 640) {
		if (scalerPixelFormat == PixelFormat565)
			createThumbnail_4<565>(src, srcPitch, dstPtr, dstPitch, width, height);
		else
			createThumbnail_4<555>(src, srcPitch, dstPtr, dstPitch, width, height);
	}
}

namespace {

// Rows [fromRow, fromRow + rows) and columns [fromColumn, fromColumn +
// columns) of src to (toColumn, toRow) of dst, cut to what both hold.
void copyRect(const Graphics::Surface &src, int fromColumn, int fromRow, Graphics::Surface &dst, int toColumn,
              int toRow, int columns, int rows) {
	if (fromColumn >= src.w || fromRow >= src.h)
		return;
	if (columns > src.w - fromColumn)
		columns = src.w - fromColumn;
	if (columns > dst.w - toColumn)
		columns = dst.w - toColumn;
	if (rows > src.h - fromRow)
		rows = src.h - fromRow;
	if (rows > dst.h - toRow)
		rows = dst.h - toRow;
	for (int r = 0; r < rows; r++)
		memcpy(dst.getBasePtr(toColumn, toRow + r), src.getBasePtr(fromColumn, fromRow + r), columns * 2);
}

} // End of anonymous namespace

bool createScreenThumbnail(Graphics::Surface &thumb) {
	Graphics::Surface screen;
	if (!g_system->grabScreen(&screen))
		return false;
	assert(screen.bytesPerPixel == 1 && screen.pixels != 0);

	byte palette[256 * 4];
	memset(palette, 0, sizeof(palette));
	g_system->grabPalette(palette, 0, 256);
	uint16 colors[256];
	for (int i = 0; i < 256; i++) {
		const byte *p = palette + 4 * i;
		colors[i] = (uint16)(((p[0] / 8) << 11) | ((p[1] / 4) << 5) | (p[2] / 8));
	}

	Graphics::Surface *picture = new Graphics::Surface;
	picture->create(screen.w, screen.h, 2);
	for (int y = 0; y < screen.h; y++) {
		const byte *in = static_cast<const byte *>(screen.getBasePtr(0, y));
		uint16 *out = static_cast<uint16 *>(picture->getBasePtr(0, y));
		for (int x = 0; x < screen.w; x++)
			out[x] = colors[in[x]];
	}
	screen.free();

	if (picture->w == 720) {
		// The Hercules screen: its 640 x 240 picture area, centred in 640 x 400.
		Graphics::Surface *standard = new Graphics::Surface;
		standard->create(640, 400, 2);
		copyRect(*picture, 41, 28, *standard, 0, 80, 640, 240);
		picture->free();
		delete picture;
		picture = standard;
	} else if (picture->w < 320) {
		Graphics::Surface *standard = new Graphics::Surface;
		standard->create(320, picture->h, 2);
		copyRect(*picture, 0, 0, *standard, (320 - picture->w) / 2, 0, picture->w, picture->h);
		picture->free();
		delete picture;
		picture = standard;
	}

	const int thumbHeight = (picture->h % 240 == 0) ? 120 : 100;
	thumb.create(kThumbnailWidth, thumbHeight, 2);

	// Only the rows that fill the thumbnail, in whole steps of the factor, are
	// shrunk: taller screens than the thumbnail's height rule expects, and
	// heights the factor does not divide, are cut at the bottom.
	const int factor = picture->w == 640 ? 4 : 2;
	int rows = picture->h - picture->h % factor;
	if (rows > thumbHeight * factor)
		rows = thumbHeight * factor;

	const int oldFormat = scalerPixelFormat;
	scalerPixelFormat = PixelFormat565;
	createThumbnail(static_cast<const uint8 *>(picture->pixels), picture->pitch, static_cast<uint8 *>(thumb.pixels),
	                thumb.pitch, picture->w, rows);
	scalerPixelFormat = oldFormat;

	picture->free();
	delete picture;
	return true;
}
