// Shapes: the run-length pictures of characters, items and cursors.

#include "engines/kyra/screen.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/kyra/block_copy.h"
#include "engines/kyra/kyra.h"

#include <stdarg.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kyra {

namespace {

// Cuts rectangles out of a page into run-length shapes and draws shapes with clipping, mirroring,
// scaling and pixel effects. encodeShape keeps non-zero bytes, codes zeros as runs and compresses
// the result if that makes it shorter. drawShape collects its variable arguments for
// drawShapeWith, which clips and then draws plain full-size shapes from kept pixels or their runs,
// and others through _decodeShapeBuffer. Compressed shapes pass through _animBlockPtr, so
// setAnimBlockPtr must have made it large enough beforehand. The pattern variables carry over
// between calls.
enum {
	kShapeHeaderSize = 10,
	kShapeColorTableSize = 16,
	kColorTableEntries = 16,
	kMaxRun = 255
};

// Byte offsets from the start of the header, which lies two bytes into the shape when
// altShapeHeader is set. The width takes bytes 3 and 4, an odd address, so it is read with
// READ_LE_UINT16.
enum ShapeHeaderField {
	kFieldFlags = 0,
	kFieldHeight = 2,
	kFieldWidth = 3,
	kFieldInitialHeight = 5,
	kFieldShapeSize = 6,
	kFieldPlainSize = 8
};

// How far the pattern step looks to the right, by table position.
const int kPatternOffsets[8] = { 1, 3, 2, 5, 4, 3, 2, 1 };

// The plain-coded size of w pixels of one line.
uint32 plainLineSize(const uint8 *line, int w) {
	// Must agree with writePlainLine byte for byte, since encodeShape allocates by this sum and
	// then writes without a limit.
	uint32 size = 0;
	for (int x = 0; x < w;) {
		if (line[x]) {
			++size;
			++x;
			continue;
		}
		int run = 0;
		while (x < w && !line[x]) {
			++run;
			++x;
		}
		// A run of 600 zeros becomes 255, 255 and 90, three pairs: 2 * 2 + 2 = 6 bytes. A run of
		// exactly 255 has no remainder and takes one pair.
		size += 2 * (run / kMaxRun) + (run % kMaxRun ? 2 : 0);
	}
	return size;
}

// Returns the end of what it wrote, where the next line goes. Runs stop at the line's end even if
// the next line starts with zeros, so a reader can find the lines one by one.
uint8 *writePlainLine(uint8 *dst, const uint8 *line, int w) {
	for (int x = 0; x < w;) {
		if (line[x]) {
			*dst++ = line[x++];
			continue;
		}
		int run = 0;
		while (x < w && !line[x]) {
			++run;
			++x;
		}
		for (; run >= kMaxRun; run -= kMaxRun) {
			*dst++ = 0;
			*dst++ = kMaxRun;
		}
		if (run) {
			*dst++ = 0;
			*dst++ = (uint8)run;
		}
	}
	return dst;
}

// The part of a span of size pixels at pos that lies before limit: source
// positions start to end, drawn from screen position at. The left or top
// edge clips at the screen's, not at the dimension's.
void clipShapeSpan(int pos, int size, int limit, int &start, int &end, int &at) {
	if (pos < 0) {
		start = -pos;
		end = MIN(size, limit);
		at = 0;
	} else {
		start = 0;
		end = size;
		if (pos + size >= limit)
			end = limit - pos;
		at = pos;
	}
}

// How many bytes from src on are not 0, at most limit: the pixels of a
// plain-coded line up to its next transparent run, eight at a time.
uint32 opaqueRunLength(const uint8 *src, uint32 limit) {
	uint32 n = 0;
	for (; n + 8 <= limit; n += 8) {
		uint64 v;
		// memcpy allows the load at any address; src is seldom aligned to 8.
		memcpy(&v, src + n, 8);
		// The lowest set bit marks the first 0 byte (higher ones may be
		// false alarms, which do not matter).
		const uint64 zeros = (v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL;
		if (zeros) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
			// For the bytes 05 07 00 the lowest mark is bit 23, and 23 >> 3 = 2 opaque pixels.
			// This counts from the low end of the word and so needs little-endian order; elsewhere
			// the byte loop below finds the place.
			return n + (uint32)(__builtin_ctzll(zeros) >> 3);
#else
			break;
#endif
		}
	}
	while (n < limit && src[n])
		++n;
	return n;
}

// Walks one plain-coded line of w pixels from src, no further than end:
// pixels(col, from, count) gets every run of non-zero codes, the
// transparent runs are stepped over. Returns where the next line starts.
template<class Pixels>
const uint8 *walkPlainLine(const uint8 *src, const uint8 *end, int w, Pixels pixels) {
	for (int col = 0; col < w && src < end;) {
		if (*src) {
			// The count is held to both the line and the data, so pixels never gets a column past
			// w - 1 or a byte past end.
			const uint32 count = opaqueRunLength(src, MIN<uint32>(w - col, (uint32)(end - src)));
			pixels(col, src, count);
			src += count;
			col += count;
			continue;
		}
		if (++src >= end)
			break;
		// A run is never meant to pass the end of its line.
		col += *src++;
	}
	return src;
}

#if defined(__SSE2__)
// The pixels of src where they are not 0, else those of dst (where src is
// 0, or-ing it in changes nothing).
inline __m128i blendOpaque16(__m128i src, __m128i dst) {
	return _mm_or_si128(src, _mm_and_si128(_mm_cmpeq_epi8(src, _mm_setzero_si128()), dst));
}
#endif

// Draws n pixels of src onto dst; colour 0 keeps what dst holds. Whole
// blocks of 16 (or 8) are blended, the last one overlapping the one before
// it: it is loaded before anything is stored, so where the two overlap it
// gives what the block before wrote, and no load waits on a store.
inline void blendOpaque(uint8 *dst, const uint8 *src, int n) {
#if defined(__SSE2__)
	// With n = 20 the loop blends bytes 0 to 15 and the last block bytes 4 to 19. With n = 16 the
	// loop does not run and the last block does all the work.
	if (n >= 16) {
		const __m128i lastSrc = _mm_loadu_si128((const __m128i *)(src + n - 16));
		const __m128i lastDst = _mm_loadu_si128((const __m128i *)(dst + n - 16));
		for (int k = 0; k + 16 < n; k += 16)
			_mm_storeu_si128((__m128i *)(dst + k), blendOpaque16(_mm_loadu_si128((const __m128i *)(src + k)), _mm_loadu_si128((const __m128i *)(dst + k))));
		_mm_storeu_si128((__m128i *)(dst + n - 16), blendOpaque16(lastSrc, lastDst));
		return;
	}
	if (n >= 8) {
		const __m128i lastSrc = _mm_loadl_epi64((const __m128i *)(src + n - 8));
		const __m128i lastDst = _mm_loadl_epi64((const __m128i *)(dst + n - 8));
		_mm_storel_epi64((__m128i *)dst, blendOpaque16(_mm_loadl_epi64((const __m128i *)src), _mm_loadl_epi64((const __m128i *)dst)));
		_mm_storel_epi64((__m128i *)(dst + n - 8), blendOpaque16(lastSrc, lastDst));
		return;
	}
#endif
	for (int k = 0; k < n; ++k)
		dst[k] = src[k] ? src[k] : dst[k];
}

// Draws rows lines of n pixels from from (lines step bytes apart) onto the
// page at to, as blendOpaque each.
void blendOpaqueLines(uint8 *to, const uint8 *from, int step, int rows, int n) {
#if defined(__SSE2__)
	// Both blocks are loaded before either is stored, for the same reason as in blendOpaque. Up to
	// 32 pixels two blocks leave no gap; at 16 they coincide.
	if (n >= 16 && n <= 32) {
		// Most figures: two blocks a line, chosen once for the shape.
		for (int i = 0; i < rows; ++i, from += step, to += SCREEN_W) {
			const __m128i first = blendOpaque16(_mm_loadu_si128((const __m128i *)from), _mm_loadu_si128((const __m128i *)to));
			const __m128i last = blendOpaque16(_mm_loadu_si128((const __m128i *)(from + n - 16)), _mm_loadu_si128((const __m128i *)(to + n - 16)));
			_mm_storeu_si128((__m128i *)to, first);
			_mm_storeu_si128((__m128i *)(to + n - 16), last);
		}
		return;
	}
#endif
	for (int i = 0; i < rows; ++i, from += step, to += SCREEN_W)
		blendOpaque(to, from, n);
}

} // End of anonymous namespace

int Screen::shapeWidth(const uint8 *shape) const {
	if (_vm->gameFlags().altShapeHeader)
		shape += 2;
	return READ_LE_UINT16(shape + kFieldWidth);
}

int Screen::shapeHeight(const uint8 *shape) const {
	if (_vm->gameFlags().altShapeHeader)
		shape += 2;
	return shape[kFieldHeight];
}

// The size counts everything from the start of the shape: the extra header bytes, the header, the
// colour table and the data as stored.
int Screen::shapeSize(const uint8 *shape) const {
	if (_vm->gameFlags().altShapeHeader)
		shape += 2;
	return READ_LE_UINT16(shape + kFieldShapeSize);
}

// The old buffer and its contents are gone after this. The size sets two limits: encodeShape
// leaves larger shapes uncompressed, and drawShapeWith refuses compressed shapes whose plain lines
// would not fit.
void Screen::setAnimBlockPtr(int size) {
	delete[] _animBlockPtr;
	_animBlockPtr = new uint8[size];
	if (!_animBlockPtr)
		error("Assertion failed _animBlockPtr (%s, %d)", __FILE__, __LINE__);
	memset(_animBlockPtr, 0, size);
	_animBlockSize = size;
}

// Returns the old height so that the caller can put it back. A lower height draws only the first
// lines, a greater one adds transparent lines once the data is used up. The header is part of what
// decodedShapePixels compares, so kept pixels are made again after a change.
int Screen::setNewShapeHeight(uint8 *shape, int height) {
	debugChannel(9, kDebugScreen, "Screen::setNewShapeHeight(%p, %d)", (void *)shape, height);
	if (_vm->gameFlags().altShapeHeader)
		shape += 2;
	const int old = shape[kFieldHeight];
	shape[kFieldHeight] = (uint8)height;
	return old;
}

// Works from the second height byte, which encodeShape sets and setNewShapeHeight leaves alone.
int Screen::resetShapeHeight(uint8 *shape) {
	debugChannel(9, kDebugScreen, "Screen::setNewShapeHeight(%p)", (void *)shape);
	if (_vm->gameFlags().altShapeHeader)
		shape += 2;
	const int old = shape[kFieldHeight];
	shape[kFieldHeight] = shape[kFieldInitialHeight];
	return old;
}

// Reads from _curPage and returns a new[] array that the caller owns, or 0 for a bad rectangle.
// Bit 0 of flags asks for a colour table, bit 1 for no compression.
uint8 *Screen::encodeShape(int x, int y, int w, int h, int flags) {
	debugChannel(9, kDebugScreen, "Screen::encodeShape(%d, %d, %d, %d, %d)", x, y, w, h, flags);
	// The rectangles come from the game's tables: keep them on the page.
	if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > SCREEN_W || y + h > SCREEN_H || w >= SCREEN_W || h >= SCREEN_H) {
		warning("shape rectangle %d, %d, %d x %d is not on the screen", x, y, w, h);
		return 0;
	}
	const uint8 *page = getPagePtr(_curPage) + y * SCREEN_W + x;
	const bool colorTable = (flags & 1) != 0;
	const int headerSize = kShapeHeaderSize + (_vm->gameFlags().altShapeHeader ? 2 : 0);
	const int tableSize = colorTable ? kShapeColorTableSize : 0;

	// With a colour table every pixel becomes the index of its colour.
	uint8 *pixels = new uint8[w * h];
	uint8 table[kColorTableEntries];
	memset(table, 0, sizeof(table));
	// Entry 0 stays unused, as index 0 has to remain the transparent pixel. That leaves 15
	// colours.
	int tableUsed = 1;
	for (int row = 0; row < h; ++row) {
		for (int col = 0; col < w; ++col) {
			uint8 value = page[row * SCREEN_W + col];
			if (colorTable && value) {
				int index = 1;
				while (index < tableUsed && table[index] != value)
					++index;
				if (index == tableUsed) {
					if (tableUsed < kColorTableEntries)
						table[tableUsed++] = value;
					else
						index = 1;
				}
				value = (uint8)index;
			}
			pixels[row * w + col] = value;
		}
	}

	uint32 plainSize = 0;
	for (int row = 0; row < h; ++row)
		plainSize += plainLineSize(pixels + row * w, w);
	uint32 shapeSize = headerSize + tableSize + plainSize;

	uint8 *shape = new uint8[shapeSize + 16];
	memset(shape, 0, shapeSize + 16);
	// Steps over the two extra bytes, if there are any, so that the field offsets hold for both
	// kinds of header.
	uint8 *header = shape + headerSize - kShapeHeaderSize;
	uint16 shapeFlags = (uint16)(flags & 3);
	header[kFieldHeight] = (uint8)h;
	WRITE_LE_UINT16(header + kFieldWidth, w);
	header[kFieldInitialHeight] = (uint8)h;
	WRITE_LE_UINT16(header + kFieldPlainSize, plainSize);
	if (colorTable)
		memcpy(shape + headerSize, table, kShapeColorTableSize);
	uint8 *data = shape + headerSize + tableSize;
	uint8 *end = data;
	for (int row = 0; row < h; ++row)
		end = writePlainLine(end, pixels + row * w, w);
	delete[] pixels;

	if (!(flags & 2)) {
		// Drawing has to unpack a compressed shape into the work buffer, so one that may not fit
		// there stays plain.
		if ((int)shapeSize > _animBlockSize) {
			shapeFlags |= kShapePlain;
		} else {
			uint8 *packed = new uint8[plainSize + plainSize / 63 + 4];
			const uint32 packedSize = encodeShapeAndCalculateSize(data, packed, plainSize);
			// Compression is kept only if it saves bytes. The header and table are copied as they
			// are, and header has to be set again because it pointed into the array just deleted.
			if (packedSize < plainSize) {
				const uint32 newSize = headerSize + tableSize + packedSize;
				uint8 *smaller = new uint8[newSize];
				memcpy(smaller, shape, headerSize + tableSize);
				memcpy(smaller + headerSize + tableSize, packed, packedSize);
				delete[] shape;
				shape = smaller;
				header = shape + headerSize - kShapeHeaderSize;
				shapeSize = newSize;
			} else {
				shapeFlags |= kShapePlain;
			}
			delete[] packed;
		}
	}
	// Flags and size are written last, as both depend on how the compression turned out. The plain
	// size set earlier remains the unpacked one, which drawShapeWith needs as the limit for
	// decodeFrame4.
	WRITE_LE_UINT16(header + kFieldFlags, shapeFlags);
	WRITE_LE_UINT16(header + kFieldShapeSize, shapeSize);
	return shape;
}

// The extra arguments must come in the order they are taken here, with exactly the types read, and
// only for flags that are set. One missing or out of place shifts all that follow, and the
// compiler cannot notice it.
void Screen::drawShape(uint8 pageNum, const uint8 *shapeData, int x, int y, int sd, int flags, ...) {
	ShapeDrawArgs args;
	// Tables that are not passed stay null, which the effects in drawShapeWith take as no change.
	// A scale of 256 is full size.
	memset(&args, 0, sizeof(args));
	args.scaleX = args.scaleY = 256;
	va_list ap;
	va_start(ap, flags);
	if (flags & kDrawRemapTable)
		args.remapTable = va_arg(ap, const uint8 *);
	if (flags & kDrawShade) {
		args.shadeTable = va_arg(ap, const uint8 *);
		args.shadeCount = va_arg(ap, int);
	}
	if (flags & kDrawBlend) {
		args.blendClassTable = va_arg(ap, const uint8 *);
		args.blendMixTable = va_arg(ap, const uint8 *);
	}
	if (flags & kDrawPatternStep) {
		args.patternStep = va_arg(ap, int);
		args.hasPatternStep = true;
	}
	if (flags & kDrawLayer)
		args.drawLayer = va_arg(ap, int);
	if (flags & kDrawScaled) {
		args.scaleX = va_arg(ap, int);
		args.scaleY = va_arg(ap, int);
	}
	va_end(ap);
	drawShapeWith(pageNum, shapeData, x, y, sd, flags, args);
}

// dst must be filled with 0 beforehand: transparent runs are stepped over and not written, and
// lines missing from the source are not touched. With a colour table the low four bits of each
// code choose the colour.
void Screen::unpackShapeLines(const uint8 *src, uint32 srcSize, const uint8 *colorTable, int w, int h, uint8 *dst) {
	const uint8 *end = src + srcSize;
	for (int row = 0; row < h && src < end; ++row, dst += w) {
		if (colorTable) {
			src = walkPlainLine(src, end, w, [&](int col, const uint8 *from, uint32 count) {
				for (uint32 k = 0; k < count; ++k)
					dst[col + k] = colorTable[from[k] & 0x0F];
			});
		} else {
			src = walkPlainLine(src, end, w, [&](int col, const uint8 *from, uint32 count) { copyBlock(dst + col, from, count); });
		}
	}
}

// Returns the shape's pixels, one byte each, from a small store that drops the entry used longest
// ago, or 0 if the shape is too large to keep. lines is called only when the pixels have to be
// made. The result belongs to the store and may be overwritten by a later call. No colour table is
// applied, so shapes with one must not come here.
template<class Lines>
const uint8 *Screen::decodedShapePixels(const uint8 *shapeData, uint32 size, uint32 dataOffset, int width, int height, Lines lines) {
	if (size > kDecodedShapeMaxBytes || width * height > kDecodedShapeMaxBytes)
		return 0;
	if (!_decodedShapes) {
		_decodedShapes = new DecodedShape[kDecodedShapes];
		for (int i = 0; i < kDecodedShapes; ++i)
		{
			_decodedShapes[i].shape = 0;
			_decodedShapes[i].lastUse = 0;
		}
	}
	++_decodedShapeClock;
	DecodedShape *slot = &_decodedShapes[0];
	for (int i = 0; i < kDecodedShapes; ++i) {
		DecodedShape &e = _decodedShapes[i];
		if (e.shape == shapeData) {
			// The address alone proves nothing, since another shape may have been loaded there or
			// this one altered, so all its bytes are compared. dataOffset is tested too because it
			// depends on the draw flags: the same bytes can be read from two starting points.
			if (e.size == size && e.dataOffset == dataOffset && !memcmp(e.bytes, shapeData, size)) {
				e.lastUse = _decodedShapeClock;
				return e.pixels;
			}
			// What lay here has changed: the entry is made again.
			slot = &e;
			break;
		}
		if (!e.shape || e.lastUse < slot->lastUse)
			slot = &e;
		// Slots are filled in order and never emptied, so no match can lie behind the first free
		// one.
		if (!e.shape)
			break;
	}
	uint32 srcSize = 0;
	const uint8 *src = lines(srcSize);
	slot->shape = shapeData;
	slot->size = size;
	slot->dataOffset = dataOffset;
	slot->lastUse = _decodedShapeClock;
	memcpy(slot->bytes, shapeData, size);
	memset(slot->pixels, 0, width * height);
	unpackShapeLines(src, srcSize, 0, width, height, slot->pixels);
	return slot->pixels;
}

// dst is the first visible pixel, not the shape's corner. Lines vary in coded length, so even a
// hidden one has to be walked to find the next, and mirroring changes where a line goes, not the
// order of reading.
void Screen::drawPlainLines(const uint8 *src, uint32 srcSize, int height, int width, uint8 *dst, const ShapeClip &clip, bool mirrorY) {
	const uint8 *end = src + srcSize;
	for (int row = 0; row < height && src < end; ++row) {
		const int line = (mirrorY ? height - 1 - row : row) - clip.rowStart;
		if (line < 0 || line >= clip.rowEnd - clip.rowStart) {
			src = walkPlainLine(src, end, width, [](int, const uint8 *, uint32) {});
			continue;
		}
		// Taking colStart off lets columns be counted from the shape's own edge. With colStart 5,
		// column 5 lands on the first visible pixel; first is never below colStart, so nothing is
		// written left of it.
		uint8 *to = dst + line * SCREEN_W - clip.colStart;
		src = walkPlainLine(src, end, width, [&](int col, const uint8 *from, uint32 count) {
			const int first = MAX(col, clip.colStart);
			const int last = MIN(col + (int)count, clip.colEnd);
			if (first < last)
				copyBlock(to + first, from + (first - col), last - first);
		});
	}
}

// Does the drawing for drawShape. The pattern variables are updated before the size and clipping
// tests, so a shape that turns out not to be visible still moves the pattern on.
void Screen::drawShapeWith(uint8 pageNum, const uint8 *shapeData, int x, int y, int sd, int flags, const ShapeDrawArgs &extra) {
	if (!shapeData)
		return;
	ShapeDrawArgs args = extra;
	// A count of 0 drops the shade flag. This must happen before the mode is taken from flags
	// further down.
	if ((flags & kDrawShade) && args.shadeCount == 0)
		flags &= ~kDrawShade;
	if (flags & kDrawPatternAdvance) {
		// Steps through the eight offsets in turn and clears the sum. The step of 256 fires on
		// every pixel, unless the caller passed its own, which replaces it just below.
		_drawShapeVar3 = (_drawShapeVar3 + 1) & 7;
		_drawShapeVar5 = kPatternOffsets[_drawShapeVar3];
		_drawShapeVar1 = 0;
		_drawShapeVar4 = 256;
	}
	if (args.hasPatternStep)
		_drawShapeVar4 = args.patternStep;
	if (!(flags & kDrawScaled))
		args.scaleX = args.scaleY = 256;
	// Both scales are divisors when source lines and columns are looked up.
	if (args.scaleX <= 0 || args.scaleY <= 0)
		return;

	const uint8 *shape = shapeData + (_vm->gameFlags().altShapeHeader ? 2 : 0);
	const uint16 shapeFlags = READ_LE_UINT16(shape + kFieldFlags);
	const int height = shape[kFieldHeight];
	const int width = READ_LE_UINT16(shape + kFieldWidth);
	const uint32 totalSize = READ_LE_UINT16(shape + kFieldShapeSize);
	const uint32 plainSize = READ_LE_UINT16(shape + kFieldPlainSize);
	// Scales are in 256ths and round down: 33 pixels at 128 give 4224 >> 8 = 16. Centring shifts
	// by 9 and so takes off half of that, 8.
	const int scaledH = (height * args.scaleY) >> 8;
	const int scaledW = (width * args.scaleX) >> 8;
	if (!scaledW || !scaledH || width >= SCREEN_W || height >= SCREEN_H)
		return;

	if (flags & kDrawCentred) {
		x -= (width * args.scaleX) >> 9;
		y -= (height * args.scaleY) >> 9;
	}

	const bool hasTable = (shapeFlags & kShapeHasColorTable) != 0;
	// With kDrawRemap the 16 table bytes are stepped over even if the shape's flags name no table.
	const uint32 dataOffset = kShapeHeaderSize + ((hasTable || (flags & kDrawRemap)) ? kShapeColorTableSize : 0);
	const uint32 headerOffset = (uint32)(shape - shapeData);
	// Keeps the unsigned subtraction in plainLines from wrapping.
	if (totalSize < dataOffset + headerOffset) {
		warning("shape of %u bytes is shorter than its header", totalSize);
		return;
	}
	if (!(shapeFlags & kShapePlain) && (int)plainSize > _animBlockSize) {
		warning("shape of %u bytes does not fit the %d-byte work buffer", plainSize, _animBlockSize);
		return;
	}
	// The shape's plain-coded lines, decoded into the work buffer when it
	// is compressed.
	auto plainLines = [&](uint32 &srcSize) {
		const uint8 *src = shape + dataOffset;
		srcSize = totalSize - headerOffset - dataOffset;
		if (shapeFlags & kShapePlain)
			return src;
		srcSize = decodeFrame4(src, srcSize, _animBlockPtr, plainSize);
		return (const uint8 *)_animBlockPtr;
	};

	const ScreenDim *dim = firstGameScreenDim(sd);
	// The dimension gives sx and w in units of 8 pixels but sy and h in lines: sx 5 and w 10 span
	// pixels 40 to 119.
	const int x0 = (dim->sx & 0x1FFF) * 8;
	const int y0 = dim->sy;
	const int rightLimit = x0 + dim->w * 8;
	const int bottomLimit = y0 + dim->h;
	if (flags & kDrawRelativeToDim) {
		x += x0;
		y += y0;
	}

	int colStart, colEnd, dstX;
	// colStart and colEnd count drawn, already scaled pixels. Source columns are worked out from
	// them later.
	clipShapeSpan(x, scaledW, rightLimit, colStart, colEnd, dstX);
	int rowStart, rowEnd, dstY;
	clipShapeSpan(y, scaledH, bottomLimit, rowStart, rowEnd, dstY);
	if (colEnd <= colStart || rowEnd <= rowStart)
		return;
	const int drawW = colEnd - colStart;
	const int drawH = rowEnd - rowStart;
	if (!(dstX >= 0 && dstX + drawW - 1 < SCREEN_W))
		error("Assertion failed x1 >= 0 && x2 < SCREEN_W (%s, %d)", __FILE__, __LINE__);
	if (!(dstY >= 0 && dstY + drawH - 1 < SCREEN_H))
		error("Assertion failed y1 >= 0 && y2 < SCREEN_H (%s, %d)", __FILE__, __LINE__);

	// Only the clipped rectangle is reported, and nothing at all for a shape that is wholly
	// outside.
	markPageChanged(pageNum, dstX, dstY, drawW, drawH);

	uint8 *dstPage = getPagePtr(pageNum);
	// Bits 8 to 13 of flags choose the effect used in the switch below.
	const int mode = (flags >> 8) & 0x3F;
	// The plain mode at full size: most characters and items are drawn so,
	// from their kept pixels, or from the runs of their lines where they
	// are too large to keep.
	const bool mirrorY = (flags & kDrawMirrorY) != 0;
	// Shapes with a colour table are left out because neither way in this block applies one.
	if (mode == 0 && !hasTable && args.scaleX == 256 && args.scaleY == 256 && !(flags & kDrawMirrorX)) {
		const uint8 *pixels = decodedShapePixels(shapeData, totalSize, dataOffset, width, height, plainLines);
		if (pixels) {
			const uint8 *from = pixels + (mirrorY ? height - 1 - rowStart : rowStart) * width + colStart;
			blendOpaqueLines(dstPage + dstY * SCREEN_W + dstX, from, mirrorY ? -width : width, drawH, drawW);
			return;
		}
		uint32 srcSize;
		const uint8 *src = plainLines(srcSize);
		const ShapeClip clip = { rowStart, rowEnd, colStart, colEnd };
		drawPlainLines(src, srcSize, height, width, dstPage + dstY * SCREEN_W + dstX, clip, mirrorY);
		return;
	}

	// The buffer only grows and is shared by all shapes drawn this way, so it has to be cleared
	// for each before unpacking.
	if (_decodeShapeBufferSize < width * height) {
		delete[] _decodeShapeBuffer;
		_decodeShapeBuffer = new uint8[width * height];
		_decodeShapeBufferSize = _decodeShapeBuffer ? width * height : 0;
		if (!_decodeShapeBuffer)
			return;
	}
	memset(_decodeShapeBuffer, 0, width * height);
	uint32 srcSize;
	const uint8 *src = plainLines(srcSize);
	unpackShapeLines(src, srcSize, hasTable ? shape + kShapeHeaderSize : 0, width, height, _decodeShapeBuffer);

	// Source line and column of every drawn line and column.
	int sourceRows[SCREEN_H];
	int sourceCols[SCREEN_W];
	for (int i = 0; i < drawH; ++i) {
		int row = ((rowStart + i) * 256) / args.scaleY;
		row = MIN(row, height - 1);
		sourceRows[i] = (flags & kDrawMirrorY) ? height - 1 - row : row;
	}
	for (int j = 0; j < drawW; ++j) {
		int col = ((colStart + j) * 256) / args.scaleX;
		col = MIN(col, width - 1);
		sourceCols[j] = (flags & kDrawMirrorX) ? width - 1 - col : col;
	}

	if (mode == 0) {
		// A select instead of a branch: shapes mix transparent and opaque
		// pixels unpredictably.
		const bool straight = args.scaleX == 256 && !(flags & kDrawMirrorX);
		for (int i = 0; i < drawH; ++i) {
			const uint8 *line = _decodeShapeBuffer + sourceRows[i] * width;
			uint8 *dst = dstPage + (dstY + i) * SCREEN_W + dstX;
			if (straight) {
				// Unscaled and unmirrored columns follow each other, so the lookup table is not
				// needed and whole blocks can be blended.
				blendOpaque(dst, line + colStart, drawW);
			} else {
				for (int j = 0; j < drawW; ++j) {
					const uint8 s = line[sourceCols[j]];
					dst[j] = s ? s : dst[j];
				}
			}
		}
		return;
	}

	const uint8 *mask = _shapePages[0];
	const uint8 *background = _shapePages[1];
	const int layer = args.drawLayer;
	const int patternModulo = (mode == 14) ? 255 : 256;
	// Passes the colour through the table shadeCount times, each result being the next index.
	auto shade = [&](uint8 v) {
		if (!args.shadeTable)
			return v;
		for (int k = 0; k < args.shadeCount; ++k)
			v = args.shadeTable[v];
		return v;
	};
	auto remap = [&](uint8 v) { return args.remapTable ? args.remapTable[v] : v; };
	// The class table sorts colours: with bit 7 set the colour is drawn unmixed, otherwise its
	// class picks a row of 256 in the mix table. Class 2 over page colour 0x10 reads entry 2 * 256
	// + 16 = 528.
	auto blend = [&](uint8 v, uint8 q) -> uint8 {
		if (!args.blendClassTable || !args.blendMixTable)
			return v;
		const uint8 cls = args.blendClassTable[v];
		return (cls & 0x80) ? v : args.blendMixTable[cls * 256 + q];
	};
	// Adds the step and fires when the sum reaches 256. A step of 128 fires on every second call
	// and 64 on every fourth. The sum runs on from line to line and shape to shape until
	// kDrawPatternAdvance clears it.
	auto patternFires = [&]() {
		const int sum = _drawShapeVar1 + _drawShapeVar4;
		if (sum < 256) {
			_drawShapeVar1 = sum;
			return false;
		}
		_drawShapeVar1 = sum % patternModulo;
		return true;
	};

	for (int i = 0; i < drawH; ++i) {
		const uint8 *line = _decodeShapeBuffer + sourceRows[i] * width;
		const int rowOffset = (dstY + i) * SCREEN_W + dstX;
		uint8 *dst = dstPage + rowOffset;
		for (int j = 0; j < drawW; ++j) {
			const uint8 s = line[sourceCols[j]];
			// Transparent pixels leave before the switch, so they do not move the pattern on.
			if (!s)
				continue;
			const uint8 d = dst[j];
			// Read from the page as it is now. Pixels are drawn from left to right, so a positive
			// offset finds one that this line has not reached yet.
			const uint8 dPlus = dst[j + _drawShapeVar5];
			const int at = rowOffset + j;
			const uint8 bg = background ? background[at] : d;
			// The low three bits of the mask are the priority: with drawLayer 3, a pixel of
			// priority 5 is hidden and one of 3 is not. Without a mask the priority is 0, and
			// without a background page a hidden pixel keeps what is there.
			const int pri = mask ? (mask[at] & 7) : 0;
			const bool hidden = layer < pri;
			uint8 value;
			switch (mode) {
			case 1: value = shade(s); break;
			case 2: value = patternFires() ? dPlus : s; break;
			case 3:
			// The shape's own colour is not used; its opaque pixels only say where the page is
			// shaded.
			case 7: value = shade(d); break;
			case 4: value = remap(s); break;
			case 5: value = shade(remap(s)); break;
			case 6: value = patternFires() ? dPlus : remap(s); break;
			case 8: value = hidden ? bg : s; break;
			case 9: value = hidden ? bg : shade(s); break;
			case 10:
				if (hidden) {
					value = bg;
					// A hidden pixel sets the sum to its priority, so the pattern goes on from
					// there at the next visible one.
					_drawShapeVar1 = pri;
				} else {
					value = patternFires() ? dPlus : s;
				}
				break;
			case 11:
			case 15: value = hidden ? bg : shade(d); break;
			case 12: value = hidden ? bg : remap(s); break;
			case 13: value = hidden ? bg : shade(remap(s)); break;
			case 14:
				if (hidden) {
					value = bg;
					_drawShapeVar1 = pri;
				} else {
					value = patternFires() ? dPlus : remap(s);
				}
				break;
			// From here on the result is mixed with the page colour d. Modes 16 to 23 do not look
			// at the mask; 24 does, and mixes the background in where the shape is hidden.
			case 16: value = blend(s, d); break;
			case 17: value = blend(shade(s), d); break;
			case 18: value = patternFires() ? blend(dPlus, d) : s; break;
			case 19:
			case 23: value = blend(shade(d), d); break;
			case 20: value = blend(remap(s), d); break;
			case 21: value = blend(shade(remap(s)), d); break;
			case 22: value = patternFires() ? blend(dPlus, d) : blend(remap(s), d); break;
			case 24: value = blend(hidden ? bg : s, d); break;
			default:
				// Reached for modes 25 to 63; the pixel is then drawn in its own colour, with one
				// warning each.
				warning("unhandled ppc: %d", mode);
				value = s;
				break;
			}
			dst[j] = value;
		}
	}
}

} // End of namespace Kyra
