// Sprites: run-length decoding, mirroring, placing relative to the view,
// clipping to the game view, scaling, shading under the light map and the
// three ways of writing them into the picture.

#include "engines/sword2/defs.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"

#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

// A buffer the draw owns, freed on every way out.
struct OwnedPicture {
	// Stays null while the picture in use is still the sprite's own data; renderSprite tests this
	// before it changes pixels in place.
	byte *pixels = nullptr;
	~OwnedPicture() { free(pixels); }
	// The old buffer goes at once, so the new picture must be complete and nothing may read the
	// old one afterwards.
	void replace(byte *p) {
		free(pixels);
		pixels = p;
	}
};

// Saturates instead of wrapping: a light of 40 in shade gives a weight of -8 and a negative
// colour, which becomes 0 and not some bright value.
uint8 clampColour(int v) {
	return (uint8)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // End of anonymous namespace

// Two kinds of packet alternate: a count with one byte to repeat, then a count with that many
// literal bytes; a zero count skips its half. For example 3, 7, 2, 5, 6 unpacks to 7 7 7 5 6.
// Returns 0 once exactly dstSize bytes are written, and 1 when the source runs out or a packet
// would overrun the destination. The end is tested only after a packet that writes, so an empty
// picture never succeeds and callers keep it away.
int Screen::unpackRle256(byte *dst, uint32 dstSize, const byte *src, uint32 srcSize) {
	uint32 out = 0, in = 0;
	while (true) {
		if (in >= srcSize)
			return 1;
		uint32 count = src[in++];
		if (count) {
			if (in >= srcSize || count > dstSize - out)
				return 1;
			memset(dst + out, src[in++], count);
			out += count;
			if (out == dstSize)
				return 0;
		}
		if (in >= srcSize)
			return 1;
		count = src[in++];
		if (count) {
			if (count > srcSize - in || count > dstSize - out)
				return 1;
			memcpy(dst + out, src + in, count);
			in += count;
			out += count;
			if (out == dstSize)
				return 0;
		}
	}
}

// Packets as in unpackRle256, but literals are 4-bit indices into colourTable, high half first.
// The byte of a run is a final colour and bypasses the table.
int Screen::unpackRle16(byte *dst, uint32 dstSize, const byte *src, uint32 srcSize, const byte *colourTable) {
	uint32 out = 0, in = 0;
	while (true) {
		if (in >= srcSize)
			return 1;
		uint32 count = src[in++];
		if (count) {
			if (in >= srcSize || count > dstSize - out)
				return 1;
			memset(dst + out, src[in++], count);
			out += count;
			if (out == dstSize)
				return 0;
		}
		if (in >= srcSize)
			return 1;
		count = src[in++];
		if (count) {
			// An odd count still takes a whole last byte: 5 pixels use 3 bytes, and the low half
			// of the third is ignored.
			const uint32 packed = (count + 1) / 2;
			if (packed > srcSize - in || count > dstSize - out)
				return 1;
			for (uint32 i = 0; i < count; i++) {
				const byte b = src[in + i / 2];
				dst[out + i] = colourTable[(i & 1) ? (b & 0x0f) : (b >> 4)];
			}
			in += packed;
			out += count;
			if (out == dstSize)
				return 0;
		}
	}
}

// dst and src must be different buffers: done in place, the second half of each row would read
// pixels already overwritten.
void Screen::mirrorRows(byte *dst, const byte *src, uint16 width, uint16 height) {
	for (int y = 0; y < height; y++) {
		const size_t row = (size_t)y * width;
		for (int x = 0; x < width; x++)
			dst[row + x] = src[row + width - 1 - x];
	}
}

// Each position maps back to a source position, rounded down: shrinking 4 columns to 3 reads
// columns 0, 1 and 2. The divisions are done once per row and column and kept in member tables, so
// the sides must fit those; renderSprite holds them to MAX_SCALED_SIDE before calling.
void Screen::scaleNearest(byte *dst, uint16 dstPitch, uint16 dstWidth, uint16 dstHeight, const byte *src,
                          uint16 srcPitch, uint16 srcWidth, uint16 srcHeight) {
	for (int x = 0; x < dstWidth; x++)
		_xScale[x] = (uint16)(x * srcWidth / dstWidth);
	for (int y = 0; y < dstHeight; y++)
		_yScale[y] = (uint16)(y * srcHeight / dstHeight);
	for (int y = 0; y < dstHeight; y++) {
		const byte *row = src + (size_t)_yScale[y] * srcPitch;
		for (int x = 0; x < dstWidth; x++)
			dst[y * dstPitch + x] = row[_xScale[x]];
	}
}

// Mixes up to four neighbouring source pixels, weighted by the remainders of the position
// divisions. Widening 2 columns to 4, x = 1 gives xPos 0 and xRem 2, so both columns count half.
// The mix is done on colour components, then turned back into a palette index.
void Screen::scaleBlended(byte *dst, uint16 dstPitch, uint16 dstWidth, uint16 dstHeight, const byte *src,
                          uint16 srcPitch, uint16 srcWidth, uint16 srcHeight, int bufferX, int bufferY) {
	const int bufferSize = _screenWidth * _screenHeight;
	// A transparent source pixel takes the colour under the sprite; places
	// off the picture have none.
	auto under = [&](int dx, int dy) -> byte {
		const int at = (bufferY + dy) * _screenWidth + bufferX + dx;
		return (at >= 0 && at < bufferSize) ? _pixels[at] : 0;
	};
	for (int y = 0; y < dstHeight; y++) {
		const int yPos = y * srcHeight / dstHeight, yRem = y * srcHeight % dstHeight;
		for (int x = 0; x < dstWidth; x++) {
			const int xPos = x * srcWidth / dstWidth, xRem = x * srcWidth % dstWidth;
			// Without these tests the last column and row would read beyond the source picture.
			const bool right = x < dstWidth - 1 && xPos + 1 < srcWidth;
			const bool down = y < dstHeight - 1 && yPos + 1 < srcHeight;
			const byte *row = src + (size_t)yPos * srcPitch + xPos;
			byte s1 = row[0];
			byte s2 = right ? row[1] : s1;
			byte s3 = down ? row[srcPitch] : s1;
			byte s4 = (right && down) ? row[srcPitch + 1] : s3;
			// Only a pixel with four transparent neighbours stays transparent; at the outline the
			// sprite is mixed with the background, which softens the edge.
			if (!s1 && !s2 && !s3 && !s4) {
				dst[y * dstPitch + x] = 0;
				continue;
			}
			const byte c1 = s1 ? s1 : under(x, y);
			const byte c2 = s2 ? s2 : under(x + 1, y);
			const byte c3 = s3 ? s3 : under(x, y + 1);
			const byte c4 = s4 ? s4 : under(x + 1, y + 1);
			uint8 rgb[3];
			for (int c = 0; c < 3; c++) {
				const uint32 top = (_colours[c1 * 4 + c] * (dstWidth - xRem) + _colours[c2 * 4 + c] * xRem) / dstWidth;
				const uint32 bottom = (_colours[c3 * 4 + c] * (dstWidth - xRem) + _colours[c4 * 4 + c] * xRem) / dstWidth;
				rgb[c] = (uint8)((top * (dstHeight - yRem) + bottom * yRem) / dstHeight);
			}
			dst[y * dstPitch + x] = nearestColour(rgb[0], rgb[1], rgb[2]);
		}
	}
}

// Works in place, so pixels must be a buffer the draw owns. The clip is in screen coordinates and
// the map in room coordinates, hence the shift by view and menu band. Light 0 changes nothing and
// 32 gives black: light 8 turns a component of 200 into 200 * 24 / 32 = 150.
void Screen::shade(byte *pixels, uint16 pitch, const Common::Rect &clip, int srcX, int srcY) {
	for (int i = 0; i < clip.height(); i++) {
		const int mapRow = clip.top + i + _viewY - MENU_BAND;
		byte *row = pixels + (size_t)(srcY + i) * pitch + srcX;
		for (int j = 0; j < clip.width(); j++) {
			const int mapCol = clip.left + j + _viewX;
			if (mapRow < 0 || mapRow >= _lightMapHeight || mapCol < 0 || mapCol >= _lightMapWidth)
				continue;
			const int light = _lightMap[(size_t)mapRow * _lightMapWidth + mapCol];
			const byte p = row[j];
			// Index 0 must stay 0, or transparent pixels would turn into visible ones.
			if (!p || !light)
				continue;
			row[j] = nearestColour(clampColour((_colours[p * 4] * (32 - light)) >> 5),
			                       clampColour((_colours[p * 4 + 1] * (32 - light)) >> 5),
			                       clampColour((_colours[p * 4 + 2] * (32 - light)) >> 5));
		}
	}
}

// Nothing is clipped here: clip must lie inside the picture and its source area inside src.
// RDSPR_BLEND takes precedence over RDSPR_TRANS; with neither, zero pixels are written too.
void Screen::blitToScreen(const byte *src, uint16 srcPitch, const Common::Rect &clip, int srcX, int srcY, uint16 flags,
                          uint16 blend) {
	const byte *s = src + (size_t)srcY * srcPitch + srcX;
	byte *d = _pixels + clip.top * _screenWidth + clip.left;
	const int w = clip.width();
	// The high byte of blend is the sprite's weight in eighths: 0x0200 gives n = 2, so 20 over 100
	// becomes (100 * 6 + 20 * 2) >> 3 = 80.
	const int n = blend >> 8;
	for (int i = 0; i < clip.height(); i++) {
		if (flags & RDSPR_BLEND) {
			if (_detailFlags & RDBLTFX_SPRITEBLEND) {
				for (int j = 0; j < w; j++) {
					if (!s[j])
						continue;
					const byte *dc = _colours + d[j] * 4, *sc = _colours + s[j] * 4;
					d[j] = nearestColour(clampColour((dc[0] * (8 - n) + sc[0] * n) >> 3),
					                     clampColour((dc[1] * (8 - n) + sc[1] * n) >> 3),
					                     clampColour((dc[2] * (8 - n) + sc[2] * n) >> 3));
				}
			} else {
				// Without true colour a blended sprite covers half the pixels.
				for (int j = (i & 1); j < w; j += 2)
					if (s[j])
						d[j] = s[j];
			}
		} else if (flags & RDSPR_TRANS) {
			for (int j = 0; j < w; j++)
				if (s[j])
					d[j] = s[j];
		} else {
			memcpy(d, s, w);
		}
		s += srcPitch;
		d += _screenWidth;
	}
}

// Each stage leaves its result in picture, and owned holds the buffer behind it, if there is one.
// A sprite that is empty or wholly out of view counts as drawn.
int32 Screen::renderSprite(SpriteDesc *s) {
	if (!s->width || !s->height)
		return DRAW_OK;
	const uint32 size = (uint32)s->width * s->height;
	OwnedPicture owned;
	const byte *picture;
	if (s->drawFlags & RDSPR_NOCOMPRESSION) {
		if (s->dataSize < size)
			return DRAW_BAD_DATA;
		picture = s->data;
	} else {
		owned.pixels = (byte *)malloc(size);
		if (!owned.pixels)
			return DRAW_NO_MEMORY;
		int failed;
		if (s->drawFlags & RDSPR_COMPRESSION_MASK)
			failed = unpackRle256(owned.pixels, size, s->data, s->dataSize);
		else
			failed = s->colourTable ? unpackRle16(owned.pixels, size, s->data, s->dataSize, s->colourTable) : 1;
		if (failed)
			return DRAW_BAD_DATA;
		picture = owned.pixels;
	}
	if (s->drawFlags & RDSPR_FLIP) {
		byte *mirrored = (byte *)malloc(size);
		if (!mirrored)
			return DRAW_NO_MEMORY;
		mirrorRows(mirrored, picture, s->width, s->height);
		owned.replace(mirrored);
		picture = mirrored;
	}

	int sx = s->x, sy = s->y;
	// Unaligned sprites move against the view: with the layer view at 0 and the view at 100, x =
	// 250 lands at 150.
	if (!(s->drawFlags & RDSPR_DISPLAYALIGN)) {
		sx += _layerViewX - _viewX;
		sy += _layerViewY - _viewY;
	}
	sy += MENU_BAND;
	const bool scaled = s->scale != 0 && s->scale != 256;
	const int drawWidth = scaled ? s->scaledWidth : s->width;
	const int drawHeight = scaled ? s->scaledHeight : s->height;
	// A cheap test before the cost of scaling. Sprites that merely touch an edge pass it and are
	// caught by the empty clip test below.
	if (sx > SCREEN_WIDTH || sy > SCREEN_HEIGHT - MENU_BAND || sx + drawWidth < 0 || sy + drawHeight < MENU_BAND)
		return DRAW_OK;

	int left = sx, top = sy, right = sx + drawWidth, bottom = sy + drawHeight;
	int srcX = 0, srcY = 0;
	// Cutting the top or left moves the source start by as much: at x = -10 a sprite 50 wide
	// starts at srcX 10 and covers columns 0 to 39. These offsets count in scaled pixels, as the
	// scaled picture is what gets copied.
	if (top < MENU_BAND) {
		srcY = MENU_BAND - top;
		top = MENU_BAND;
	}
	if (bottom > SCREEN_HEIGHT - MENU_BAND)
		bottom = SCREEN_HEIGHT - MENU_BAND;
	if (left < 0) {
		srcX = -left;
		left = 0;
	}
	if (right > SCREEN_WIDTH)
		right = SCREEN_WIDTH;

	if (scaled) {
		if (s->scaledWidth > MAX_SCALED_SIDE || s->scaledHeight > MAX_SCALED_SIDE)
			return DRAW_TOO_LARGE;
		if (!s->scaledWidth || !s->scaledHeight)
			return DRAW_OK;
		byte *scaledPicture = (byte *)malloc((size_t)s->scaledWidth * s->scaledHeight);
		if (!scaledPicture)
			return DRAW_NO_MEMORY;
		if (_detailFlags & RDBLTFX_EDGEBLEND)
			scaleBlended(scaledPicture, s->scaledWidth, s->scaledWidth, s->scaledHeight, picture, s->width, s->width,
			             s->height, left, top);
		else
			scaleNearest(scaledPicture, s->scaledWidth, s->scaledWidth, s->scaledHeight, picture, s->width, s->width,
			             s->height);
		owned.replace(scaledPicture);
		picture = scaledPicture;
	}
	if (right <= left || bottom <= top)
		return DRAW_OK;
	const Common::Rect clip(left, top, right, bottom);

	if ((_detailFlags & RDBLTFX_SHADOWBLEND) && _lightMap && (scaled || (s->drawFlags & RDSPR_SHADOW))) {
		// With nothing owned the picture is neither unpacked, mirrored nor scaled, so size is
		// still its true length.
		if (!owned.pixels) {
			// Resource data is never changed.
			byte *copy = (byte *)malloc(size);
			if (!copy)
				return DRAW_NO_MEMORY;
			memcpy(copy, picture, size);
			owned.pixels = copy;
			picture = copy;
		}
		shade(owned.pixels, (uint16)drawWidth, clip, srcX, srcY);
	}

	blitToScreen(picture, (uint16)drawWidth, clip, srcX, srcY, s->drawFlags, s->blend);
	// The corners passed here are inclusive, while those of the clip rectangle exclude right and
	// bottom.
	markCells(left, top, right - 1, bottom - 1);
	return DRAW_OK;
}

// Takes raw data or the 256 colour packets. On success the pixels belong to the caller until
// freeSurface; after a failure the pointer is null.
int32 Screen::makeSurface(SpriteDesc *s, Surface &surface) {
	surface.width = s->width;
	surface.height = s->height;
	surface.pixels = nullptr;
	const uint32 size = (uint32)s->width * s->height;
	// malloc(0) may return null, which would pass for a lack of memory.
	surface.pixels = (byte *)malloc(size ? size : 1);
	if (!surface.pixels)
		return DRAW_NO_MEMORY;
	bool bad;
	if (s->drawFlags & RDSPR_NOCOMPRESSION) {
		bad = s->dataSize < size;
		if (!bad && size)
			memcpy(surface.pixels, s->data, size);
	} else {
		bad = size && unpackRle256(surface.pixels, size, s->data, s->dataSize);
	}
	if (bad) {
		freeSurface(surface);
		return DRAW_BAD_DATA;
	}
	return DRAW_OK;
}

// Positions are used as they stand, without view or menu band, and the result goes to the system
// at once. A clipRect replaces the whole-screen clip, so it must itself lie inside the picture.
void Screen::drawSurface(SpriteDesc *s, const Surface &surface, const Common::Rect *clipRect) {
	const Common::Rect whole(0, 0, _screenWidth, _screenHeight);
	const Common::Rect &c = clipRect ? *clipRect : whole;
	int left = s->x, top = s->y, right = s->x + surface.width, bottom = s->y + surface.height;
	int srcX = 0, srcY = 0;
	if (top < c.top) {
		srcY = c.top - top;
		top = c.top;
	}
	if (bottom > c.bottom)
		bottom = c.bottom;
	if (left < c.left) {
		srcX = c.left - left;
		left = c.left;
	}
	if (right > c.right)
		right = c.right;
	if (right <= left || bottom <= top)
		return;
	const Common::Rect clip(left, top, right, bottom);
	blitToScreen(surface.pixels, surface.width, clip, srcX, srcY, RDSPR_TRANS, 0);
	copyToSystem(clip);
}

void Screen::freeSurface(Surface &surface) {
	free(surface.pixels);
	surface.pixels = nullptr;
}

// Holds one map at a time, to be closed before the next is opened. The zero fill reads as no
// darkening in shade.
int32 Screen::openLightMap(SpriteDesc *s) {
	if (_lightMap)
		return MASK_ALREADY_OPEN;
	const uint32 size = (uint32)s->width * s->height;
	_lightMap = (byte *)calloc(size ? size : 1, 1);
	if (!_lightMap)
		return DRAW_NO_MEMORY;
	_lightMapWidth = s->width;
	_lightMapHeight = s->height;
	if (size && unpackRle256(_lightMap, size, s->data, s->dataSize))
		return DRAW_BAD_DATA;
	return DRAW_OK;
}

int32 Screen::closeLightMap() {
	if (!_lightMap)
		return MASK_NOT_OPEN;
	free(_lightMap);
	_lightMap = nullptr;
	return DRAW_OK;
}

} // End of namespace Sword2
