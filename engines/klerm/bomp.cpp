// BOMP images: line decoding, whole images, skip masks for scaling, and the
// drawing routine with clipping, masks, colour remapping and shadows.

#include "engines/klerm/bomp.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"

#include <string.h>

namespace Klerm {

namespace {

// The line's code bytes; past the line every byte reads as 0.
struct BompReader {
	const byte *p;
	const byte *end;
	byte next() { return p < end ? *p++ : 0; }
};

// Walks the runs of one line of len pixels; each run goes to put (count,
// fill byte or literal source) in order, cut to the pixels still missing.
template<typename Put>
void forEachRun(const byte *src, uint32 srcLen, int len, Put put) {
	BompReader in = {src, src + srcLen};
	while (len > 0) {
		const byte code = in.next();
		int n = (code >> 1) + 1;
		if (n > len)
			n = len;
		len -= n;
		put(n, (code & 1) != 0, in);
	}
}

// Entry i is i mod 256 with its bits reversed, except 255 and 511.
struct BompScaleTable {
	byte entries[768];
	BompScaleTable() {
		for (int i = 0; i < 768; i++) {
			byte v = (byte)i, r = 0;
			for (int b = 0; b < 8; b++)
				if (v & (1 << b))
					r |= (byte)(0x80 >> b);
			entries[i] = r;
		}
		entries[255] = entries[511] = 254;
	}
};

const BompScaleTable &scaleTable() {
	static const BompScaleTable table;
	return table;
}

// The order of the scale-table entries within each mask byte.
const int kScaleMaskOrder[8] = {3, 2, 1, 0, 7, 6, 5, 4};
// The largest image the skip masks cover.
const int kMaxScaledSize = 512;
const byte kBompTransparent = 255;
const byte kShadowPaintColor = 13;

} // End of anonymous namespace

void bompDecodeLine(byte *dst, const byte *src, uint32 srcLen, int len) {
	if (len <= 0)
		error("Assertion failed len > 0");
	forEachRun(src, srcLen, len, [&](int n, bool fill, BompReader &in) {
		if (fill) {
			memset(dst, in.next(), n);
		} else {
			for (int i = 0; i < n; i++)
				dst[i] = in.next();
		}
		dst += n;
	});
}

void bompDecodeLineMirrored(byte *dst, const byte *src, uint32 srcLen, int len) {
	if (len <= 0)
		error("Assertion failed len > 0");
	byte *at = dst + len;
	forEachRun(src, srcLen, len, [&](int n, bool fill, BompReader &in) {
		at -= n;
		if (fill) {
			memset(at, in.next(), n);
		} else {
			for (int i = 0; i < n; i++)
				at[i] = in.next();
		}
	});
}

bool decodeBompImage(byte *dst, const byte *src, uint32 srcSize, int width, int height) {
	if (width <= 0)
		error("Assertion failed w > 0");
	if (height <= 0)
		error("Assertion failed h > 0");
	uint32 at = 0;
	for (int y = 0; y < height; y++, dst += width) {
		if (at + 2 > srcSize)
			return false;
		const uint32 count = READ_LE_UINT16(src + at);
		if (at + 2 + count > srcSize)
			return false;
		bompDecodeLine(dst, src + at + 2, count, width);
		at += 2 + count;
	}
	return true;
}

int bompBuildScaleMask(byte *out, int size, byte scale) {
	const int start = 256 - size / 2;
	if (!(0 <= start && start < 768))
		error("Assertion failed 0 <= count && count < 768");
	const byte *table = scaleTable().entries;
	const int bytes = (size + 7) / 8;
	int kept = 0;
	for (int k = 0; k < bytes; k++) {
		byte bits = 0;
		for (int i = 0; i < 8; i++) {
			const bool skip = scale < table[start + 8 * k + kScaleMaskOrder[i]];
			bits = (byte)((bits << 1) | (skip ? 1 : 0));
			if (!skip)
				kept++;
		}
		out[k] = bits;
	}
	if (size & 7) {
		const byte bit = (byte)(0x80 >> (size & 7));
		if (!(out[bytes - 1] & bit)) {
			out[bytes - 1] |= bit;
			kept--;
		}
	}
	return kept;
}

void bompMaskLine(byte *line, const byte *mask, byte firstBit, int n, byte transparent) {
	byte bit = firstBit;
	for (int i = 0; i < n; i++) {
		if (*mask & bit)
			line[i] = transparent;
		bit >>= 1;
		if (!bit) {
			bit = 0x80;
			mask++;
		}
	}
}

void bompWriteLine(int mode, const byte *shadow, const byte *line, byte *dst, int n, byte transparent,
                   bool mapThroughShadow) {
	if (n <= 0)
		error("Assertion failed size > 0");
	switch (mode) {
	case 0:
		for (int i = 0; i < n; i++) {
			if (line[i] != transparent)
				dst[i] = mapThroughShadow ? shadow[line[i]] : line[i];
		}
		break;
	case 1:
		for (int i = 0; i < n; i++) {
			if (line[i] == kShadowPaintColor)
				dst[i] = shadow[dst[i]];
			else if (line[i] != transparent)
				dst[i] = line[i];
		}
		break;
	case 3:
		// Colours below 8 pick one of the eight shadow tables.
		for (int i = 0; i < n; i++) {
			if (line[i] == transparent)
				continue;
			dst[i] = line[i] < 8 ? shadow[dst[i] + 256 * line[i]] : line[i];
		}
		break;
	default:
		error("Unknown shadow mode %d", mode);
	}
}

void drawBomp(const BompDrawParams &p) {
	if (p.srcWidth <= 0 || p.srcHeight <= 0)
		return;
	const bool scaleX = p.scaleX != 255, scaleY = p.scaleY != 255;
	if (p.srcWidth > kBompLineBufferSize || ((scaleX || scaleY) && (p.srcWidth > kMaxScaledSize || p.srcHeight > kMaxScaledSize))) {
		warning("drawBomp: an image of %d x %d pixels is too large to draw", p.srcWidth, p.srcHeight);
		return;
	}
	const int left = p.x < 0 ? -p.x : 0;
	int top = p.y < 0 ? -p.y : 0;
	int right = MIN<int>(p.srcWidth, p.dstWidth - p.x);
	int bottom = MIN<int>(p.srcHeight, p.dstHeight - p.y);

	byte verticalMask[kMaxScaledSize / 8 + 1], horizontalMask[kMaxScaledSize / 8 + 1];
	if (scaleY)
		bottom = MIN(bottom, bompBuildScaleMask(verticalMask, p.srcHeight, p.scaleY));
	if (scaleX)
		right = MIN(right, bompBuildScaleMask(horizontalMask, p.srcWidth, p.scaleX));
	const int width = right - left;
	if (width <= 0 || bottom <= 0)
		return;
	if (p.actorPalette)
		p.actorPalette[255] = 255;

	byte line[kBompLineBufferSize];
	// Rows count from the image's top, so a row above the destination is
	// passed over without its address ever being formed.
	int row = p.y;
	uint32 at = 0;
	int counted = 0;
	for (int source = 0; source < p.srcHeight && counted < bottom; source++) {
		if (at + 2 > p.srcSize)
			break;
		const uint32 count = READ_LE_UINT16(p.src + at);
		const uint32 lineLen = MIN<uint32>(count, p.srcSize - at - 2);
		if (p.mirror)
			bompDecodeLineMirrored(line, p.src + at + 2, lineLen, p.srcWidth);
		else
			bompDecodeLine(line, p.src + at + 2, lineLen, p.srcWidth);
		at += 2 + count;
		if (scaleY && (verticalMask[source / 8] & (0x80 >> (source & 7))))
			continue;
		if (scaleX) {
			int kept = 0;
			for (int i = 0; i < p.srcWidth; i++) {
				if (!(horizontalMask[i / 8] & (0x80 >> (i & 7))))
					line[kept++] = line[i];
			}
		}
		counted++;
		if (top > 0) {
			top--;
			row++;
			continue;
		}
		byte *pixels = line + left;
		if (p.maskPtr) {
			const int column = p.x + left;
			bompMaskLine(pixels, p.maskPtr + row * p.maskPitch + column / 8, (byte)(0x80 >> (column & 7)), width,
			             kBompTransparent);
		}
		if (p.actorPalette) {
			for (int i = 0; i < width; i++)
				pixels[i] = p.actorPalette[pixels[i]];
		}
		bompWriteLine(p.shadowMode, p.shadowPalette, pixels, p.dst + row * p.dstPitch + p.x + left, width,
		              kBompTransparent, false);
		row++;
	}
}

} // End of namespace Klerm
