/*
 * Draws into 8-bit surfaces and brings the primary one to the screen. Video checks or clips the
 * arguments and passes the pixel work to a VGAVideoDriver, which is made on first use and writes
 * straight into a SurfaceDesc's memory. Nothing drawn is visible until retrace copies the scrolled
 * window and the bottom strip of the primary surface to the system. Font finds glyph bitmaps
 * inside a loaded font file for the letter drawer. Colours take a separate path, from three-byte
 * entries through sendColors to the system palette.
 */
#include "engines/gob/video.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/gob/dataio.h"
#include "engines/gob/draw.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/sprite_output.h"
#include "graphics/cursorman.h"

#include <string.h>

namespace Gob {

namespace {

enum {
	kVideoModeVGA = 0x13,
	kVideoModeText = 3,
	// Asks setVideoMode to record text mode and leave the surface, driver and palette as they are.
	kVideoModeLeave = -1,
	kScreenWidth = 320,
	kScreenHeight = 200,
	kFrameMillis = 10,
	kSparseMaxMillis = 1000
};

uint32 engineClock(GobEngine *vm) {
	return g_system->getMillis() * vm->_global->_speedFactor;
}

void engineDelay(GobEngine *vm, uint32 ms) {
	g_system->delayMillis(ms / vm->_global->_speedFactor);
}

// The untyped data pointer has to be a SurfaceDesc. Points outside it are dropped.
void plotClipped(int x, int y, int color, void *data) {
	SurfaceDesc *dest = (SurfaceDesc *)data;
	if (x < 0 || y < 0 || x >= dest->_width || y >= dest->_height)
		return;
	dest->_vidMem[y * dest->_width + x] = (byte)color;
}

uint16 readLE16(const byte *p) {
	return p[0] | (p[1] << 8);
}

} // End of anonymous namespace

// Surfaces

SurfaceDesc::SurfaceDesc(int16 mode, int16 width, int16 height, byte *vidMem)
	: _mode(mode), _width(width), _height(height), _vidMem(vidMem), _ownsVidMem(false) {
	// Without a buffer the surface makes and owns its own; a buffer passed in stays the caller's
	// and has to outlive the surface.
	if (!vidMem)
		allocate();
}

SurfaceDesc::~SurfaceDesc() {
	if (_ownsVidMem)
		delete[] _vidMem;
}

// Does not free an earlier buffer, so the caller does that first. One negative side makes both 0,
// and an empty surface still gets one byte, so _vidMem is not null. The pixels start as colour 0.
void SurfaceDesc::allocate() {
	if (_width < 0 || _height < 0)
		_width = _height = 0;
	const uint32 size = (uint32)_width * (uint32)_height;
	_vidMem = new byte[size > 0 ? size : 1]();
	if (!_vidMem)
		error("Assertion failed _vidMem (%s, %d)", __FILE__, __LINE__);
	_ownsVidMem = true;
}

// The old pixels are lost rather than copied, but the object stays the same, so pointers to the
// SurfaceDesc remain good while pointers to its pixels do not.
void SurfaceDesc::resize(int16 width, int16 height) {
	if (_ownsVidMem)
		delete[] _vidMem;
	_width = width;
	_height = height;
	allocate();
}

// Width and height stay as they are, so the new buffer has to hold that many pixels. The caller
// goes on owning it.
void SurfaceDesc::borrowPixels(byte *vidMem) {
	if (!vidMem)
		error("Assertion failed vidMem (%s, %d)", __FILE__, __LINE__);
	if (_ownsVidMem)
		delete[] _vidMem;
	_vidMem = vidMem;
	_ownsVidMem = false;
}

void SurfaceDesc::swapContents(SurfaceDesc &other) {
	SWAP(_width, other._width);
	SWAP(_height, other._height);
	SWAP(_mode, other._mode);
	SWAP(_vidMem, other._vidMem);
	// Ownership travels with the pixels; otherwise one surface would free a borrowed buffer and
	// the other would leak its own.
	SWAP(_ownsVidMem, other._ownsVidMem);
}

// Fonts

Font *Font::fromLetFile(byte *data, uint32 size, const char *name) {
	// Takes over data in every case: it is freed here on failure and by the font's destructor
	// otherwise. The four header bytes are the least a font needs.
	if (!data || size < 4) {
		warning("Font: a font file of %u bytes", size);
		delete[] data;
		return 0;
	}
	Font *font = new Font();
	font->_data = data;
	font->_size = size;
	// The low seven bits are the width; the top bit says that a table of character widths follows
	// the glyphs.
	font->glyphWidth = (int8)(data[0] & 0x7F);
	font->pixelWidth = font->glyphWidth;
	font->glyphHeight = (int8)data[1];
	font->firstChar = data[2];
	font->lastChar = data[3];
	// Rows are whole bytes: a glyph 10 wide and 12 high takes 2 bytes a row, 24 in all.
	font->glyphSize = (byte)((((int)font->glyphWidth - 1) / 8 + 1) * font->glyphHeight);
	font->glyphs = data + 4;
	// The glyphs past a cut file's end are not drawn.
	if (font->lastChar != 0 && font->lastChar >= font->firstChar && font->glyphSize > 0) {
		const uint32 count = font->lastChar - font->firstChar + 1;
		const uint32 there = (size - 4) / font->glyphSize;
		if (there < count)
			warning("%s: its glyphs run past the end of the file: %u of its %u glyphs are there", name, there, count);
	}
	if (data[0] & 0x80) {
		// Codes count unsigned here: a font reaching past code 127 keeps its
		// width table after its last glyph.
		const int glyphCount = font->lastChar >= font->firstChar ? font->lastChar - font->firstChar + 1 : 0;
		// For characters 32 to 127 at 8 bytes each, the table starts at 4 + 96 * 8 = 772 and the
		// file needs 868 bytes. A table that does not fit is left out, and charWidth then answers
		// with the fixed width.
		const uint32 at = 4 + (uint32)font->glyphSize * glyphCount;
		if (at + glyphCount <= size)
			font->charWidths = data + at;
		else
			warning("Font: the width table lies beyond the font's end");
	}
	return font;
}

Font::~Font() {
	delete[] _data;
}

// Returns a pointer into the font's own data, valid as long as the font, or null when there is
// nothing to draw. A lastChar of 0 marks the second file layout, where codes are looked up in a
// table instead of being counted from firstChar.
const byte *Font::glyphOf(uint16 code) const {
	if (glyphHeight <= 0)
		return 0;
	// The letter drawer reads 1 or 2 bytes a row, whatever glyphSize says:
	// those are the bytes that have to lie in the file.
	const uint32 rowBytes = glyphWidth > 8 ? 2 : 1;
	const uint32 needed = rowBytes * glyphHeight;
	const byte *const end = _data + _size;
	const byte *glyph = 0;
	if (lastChar != 0) {
		// A code outside the font's range still draws the bytes found at its
		// place, as long as they lie inside the font file.
		code &= 0xFF;
		// Counted from the start of the file: with firstChar 32 and 8-byte glyphs, code 33 lies at
		// 4 + 8 = 12. Code 31 comes out at -4 and is refused.
		const int32 offset = (int32)(glyphs - _data) + (int32)glyphSize * ((int32)code - firstChar);
		if (offset < 0 || (uint32)offset > _size || _size - (uint32)offset < needed)
			return 0;
		return _data + offset;
	} else {
		// A code table: entries of a code word, a byte and the bitmap; the
		// word before the table counts them. The table is sorted, but which
		// way round is not certain, so the first and last codes tell.
		const uint32 entrySize = glyphSize + 3;
		// These are the last two header bytes, the same ones read as firstChar and lastChar. As
		// lastChar is 0 here, the count is at most 255.
		const uint32 count = readLE16(glyphs - 2);
		// The search reads only the entries' code words; the found bitmap is
		// checked below against what the drawer reads.
		if (count == 0 || end - glyphs < 2 || (uint32)(end - glyphs - 2) / entrySize < count - 1)
			return 0;
		// The top bit of a stored code is ignored, so a searched code that has it set matches no
		// entry.
		const auto codeAt = [&](int index) { return (uint16)(readLE16(glyphs + index * entrySize) & 0x7FFF); };
		const bool greatestFirst = codeAt(0) > codeAt((int)count - 1);
		int lo = 0, hi = (int)count - 1;
		while (lo <= hi) {
			const int mid = (lo + hi) / 2;
			const uint16 entryCode = codeAt(mid);
			if (entryCode == code) {
				glyph = glyphs + mid * entrySize + 3;
				break;
			}
			// In an ascending table a smaller entry sends the search to higher indexes; in a
			// descending one a greater entry does. Comparing with greatestFirst covers both.
			if ((entryCode < code) != greatestFirst)
				lo = mid + 1;
			else
				hi = mid - 1;
		}
		if (!glyph)
			return 0;
	}
	// The search only made sure of the code words, so the last bitmap may be cut off or even start
	// past the end. That case is tested first, because the subtraction would turn negative and
	// then into a huge unsigned number.
	if (glyph > end || (uint32)(end - glyph) < needed)
		return 0;
	return glyph;
}

// Codes outside the font's range get the fixed width, as do all codes in a font without a width
// table.
int Font::charWidth(byte code) const {
	if (charWidths && code >= firstChar && code <= lastChar)
		return charWidths[code - firstChar];
	return glyphWidth;
}

// The pixel layer

void VGAVideoDriver::drawSprite(SurfaceDesc *source, SurfaceDesc *dest, int16 left, int16 top, int16 right,
                                int16 bottom, int16 x, int16 y, byte transp) {
	// A sprite starting left of or above the surface is not drawn at all here; Video::drawSprite
	// shifts such sprites beforehand when _rangeClamp is set.
	if (x < 0 || y < 0 || x >= dest->_width || y >= dest->_height)
		return;
	if (left < 0 || top < 0 || right < left || bottom < top || left >= source->_width || top >= source->_height)
		return;
	// The rectangle includes its right and bottom edges, hence the + 1. It is cut to both
	// surfaces: 50 columns drawn at x 300 of a surface 320 wide become 20.
	const int width = MIN<int>(MIN<int>(right - left + 1, source->_width - left), dest->_width - x);
	const int height = MIN<int>(MIN<int>(bottom - top + 1, source->_height - top), dest->_height - y);
	const byte *src = source->_vidMem + top * source->_width + left;
	byte *dst = dest->_vidMem + y * dest->_width + x;
	for (int row = 0; row < height; row++) {
		if (transp) {
			// A select rather than a branch: the compiler copies many pixels
			// at once where the rows do not overlap.
			for (int i = 0; i < width; i++)
				dst[i] = src[i] ? src[i] : dst[i];
		} else {
			// memmove rather than memcpy, since source and destination may be the same surface and
			// a row may overlap itself.
			memmove(dst, src, width);
		}
		src += source->_width;
		dst += dest->_width;
	}
}

// Refuses a rectangle that leaves the surface instead of cutting it, so one column too many means
// nothing is drawn. The cutting is done in Video::fillRect, and only with _rangeClamp.
void VGAVideoDriver::fillRect(SurfaceDesc *dest, int16 left, int16 top, int16 right, int16 bottom, byte color) {
	if (left < 0 || top < 0 || right < left || bottom < top)
		return;
	if (left >= dest->_width || right >= dest->_width || top >= dest->_height || bottom >= dest->_height)
		return;
	byte *row = dest->_vidMem + top * dest->_width + left;
	for (int y = top; y <= bottom; y++, row += dest->_width)
		memset(row, color, right - left + 1);
}

void VGAVideoDriver::putPixel(int16 x, int16 y, byte color, SurfaceDesc *dest) {
	plotClipped(x, y, color, dest);
}

void VGAVideoDriver::drawLetter(const byte *glyph, int16 x, int16 y, const Font *font, byte transp, byte color1,
                                byte color2, SurfaceDesc *dest) {
	const bool wide = font->glyphWidth > 8;
	for (int row = 0; row < font->glyphHeight; row++) {
		// A single byte goes into the upper half, so that the leftmost pixel is bit 15 for narrow
		// and wide glyphs alike.
		uint16 bits = wide ? (glyph[0] << 8) | glyph[1] : glyph[0] << 8;
		glyph += wide ? 2 : 1;
		const int py = y + row;
		for (int col = 0; col < font->glyphWidth; col++, bits <<= 1) {
			// A row has no more than 16 bits, so columns from 16 on count as background. Pixels
			// off the surface are skipped below, but the loop still shifts the bits, which keeps
			// the rest of the glyph in place.
			const bool set = col < 16 && (bits & 0x8000);
			const int px = x + col;
			if (px < 0 || py < 0 || px >= dest->_width || py >= dest->_height)
				continue;
			if (set)
				dest->_vidMem[py * dest->_width + px] = color1;
			else if (!transp)
				dest->_vidMem[py * dest->_width + px] = color2;
		}
	}
}

void VGAVideoDriver::drawLine(SurfaceDesc *dest, int16 x0, int16 y0, int16 x1, int16 y1, byte color) {
	// The points Graphics::plotLine walks: point k of the line steps k times
	// along the major axis, and along the minor one whenever twice the
	// error passes the major distance, which comes to the count below. Only
	// the points whose major coordinate lies on the surface are plotted: a
	// line's 65536 points off the surface were each walked and clipped.
	const bool steep = ABS(y1 - y0) > ABS(x1 - x0);
	// a is the coordinate along the major axis and b the one along the minor axis; the loop swaps
	// them back for steep lines.
	const int a0 = steep ? y0 : x0, b0 = steep ? x0 : y0;
	const int a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
	const int aSize = steep ? dest->_height : dest->_width;
	// 64 bits, because 2 * k * dMinor can pass 32 bits when both distances are near 65535.
	const int64 dMajor = ABS(a1 - a0), dMinor = ABS(b1 - b0);
	const int aStep = a0 < a1 ? 1 : -1, bStep = b0 < b1 ? 1 : -1;
	// Point k's major coordinate a0 + k * aStep within [0, aSize).
	const int64 first = MAX<int64>(0, aStep > 0 ? -a0 : a0 - (aSize - 1));
	// With a surface 320 wide, a line going right from -5 starts at k = 5. One going right from
	// 400 gets a last of -81, so the loop does not run.
	const int64 last = MIN<int64>(dMajor, aStep > 0 ? aSize - 1 - a0 : a0);
	for (int64 k = first; k <= last; k++) {
		// Rounds k * dMinor / dMajor to the nearest whole step, with exact halves going down. From
		// (0, 0) to (4, 2) the steps are 0, 0, 1, 1, 2. A line of a single point has a dMajor of 0
		// and must not reach the division.
		const int64 minorSteps = dMajor ? (2 * k * dMinor + dMajor - 1) / (2 * dMajor) : 0;
		const int a = (int)(a0 + k * aStep), b = (int)(b0 + minorSteps * bStep);
		plotClipped(steep ? b : a, steep ? a : b, color, dest);
	}
}

// Decodes runs of one colour, which may continue over several rows. The upper four bits of a run's
// first byte are its colour, so only colours 0 to 15 occur.
void VGAVideoDriver::drawPackedSprite(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x,
                                      int16 y, byte transp, SurfaceDesc *dest) {
	if (width <= 0 || height <= 0)
		return;
	enum { kStackLine = 1024, kLineSlack = 8 };
	const byte *in = sprBuf;
	const byte *const end = sprBuf + size;
	SpriteOutput out(dest, width, height, x, y, transp != 0);
	// The runs fill one row at a time, which is then drawn whole. A short
	// run is written as a word: the runs after it write over what lies past
	// its end.
	byte stackLine[kStackLine + kLineSlack];
	// Rows up to 1024 pixels use the stack. Both buffers have 8 spare bytes, because the word
	// written for a short run can reach past the row's end.
	byte *const heapLine = width > kStackLine ? new byte[width + kLineSlack] : 0;
	byte *const line = heapLine ? heapLine : stackLine;
	// hidden: the pixels at the start of the row that belong to a run that
	// began above the surface, which stays undrawn in every row it reaches.
	int col = 0, row = 0, hidden = 0;
	while (in < end && row < height) {
		const byte c = *in++;
		const byte color = c >> 4;
		int length;
		// Bit 3 marks a short run of 1 to 8 pixels: 0x5A is 3 pixels of colour 5. Otherwise a
		// second byte follows and the run has 1 to 2048 pixels: 0x51 0x04 is 256 + 4 + 1 = 261.
		if (c & 8) {
			length = (c & 7) + 1;
		} else {
			// Data ending between the two bytes of a long run stops the decoding; the row begun so
			// far is still drawn after the loop.
			if (in >= end)
				break;
			length = (c & 7) * 256 + *in++ + 1;
		}
		// Runs that do not complete the row are only collected. One that ends exactly at the row's
		// edge goes on to the code below, which draws the row.
		if (col + length < width) {
			if (length <= 8) {
				const uint64 word = color * 0x0101010101010101ULL;
				memcpy(line + col, &word, 8);
			} else {
				memset(line + col, color, length);
			}
			col += length;
			continue;
		}
		// Taken once, where the run starts, and kept for all rows the run reaches, even those on
		// the surface.
		const bool aboveSurface = y + row < 0;
		while (length > 0 && row < height) {
			const int span = MIN(length, width - col);
			memset(line + col, color, span);
			col += span;
			length -= span;
			if (col == width) {
				// The skip and the run together have to move the output on by exactly one row, or
				// the rows after it would be drawn out of place.
				out.skip(hidden);
				out.putRun(line + hidden, width - hidden);
				col = 0;
				row++;
				// length is now what the run still has to give. With y = -1 and a width of 10, a
				// run of 15 pixels opening the sprite leaves 5, so the first 5 pixels of the next
				// row stay undrawn.
				hidden = aboveSurface ? MIN(length, (int)width) : 0;
			}
		}
	}
	// The data ended within a row: the part decoded is drawn, and the surface keeps its pixels
	// beyond it.
	if (col > 0 && row < height) {
		out.skip(hidden);
		out.putRun(line + hidden, col - hidden);
	}
	delete[] heapLine;
}

// The video layer

Video::Video(GobEngine *vm)
	: _rangeClamp(false), _surfWidth(kScreenWidth), _surfHeight(kScreenHeight), _scrollX(0), _scrollY(0),
	  _topHeight(kScreenHeight), _bottomHeight(0), _bottomStart(0), _driver(0), _sparseCount(0),
	  _sparseLast(0xFFFFFFFF), _vm(vm) {
}

Video::~Video() {
	delete _driver;
}

// Can be called any number of times, and the drawing methods do so before using _driver. The mode
// is ignored and the result is 1 in every case.
int16 Video::initDriver(int16) {
	if (!_driver)
		_driver = new VGAVideoDriver();
	return 1;
}

void Video::freeDriver() {
	delete _driver;
	// Cleared so that the next drawing call makes a new driver and the destructor does not free
	// the old one twice.
	_driver = 0;
}

// A screen request reuses the global primary surface, which the caller must not delete; other
// requests return a new surface that the caller owns.
SurfaceDesc *Video::createSurface(int16 vidMode, int16 width, int16 height, int16 flags) {
	if (flags & SCREEN_SURFACE) {
		if (width != _surfWidth || height != _surfHeight)
			error("Assertion failed (width == _surfWidth) && (height == _surfHeight) (%s, %d)", __FILE__, __LINE__);
		_vm->validateVideoMode(vidMode);
		SurfaceDesc *screen = _vm->_global->_primarySurface;
		// Reallocates the pixels, so the screen's contents are cleared even when the size is
		// unchanged.
		screen->resize(width, height);
		screen->_mode = vidMode;
		return screen;
	}
	_vm->validateVideoMode(vidMode);
	if (flags & DISABLE_SPR_ALLOC)
		error("Assertion failed !(flags & DISABLE_SPR_ALLOC) (%s, %d)", __FILE__, __LINE__);
	// Widths are rounded up to a multiple of 8 unless the flag forbids it: 13 becomes 16. Code
	// that steps through the rows has to use the surface's _width, not the width it asked for.
	if (!(flags & UNALIGNED_WIDTH))
		width = (int16)((width + 7) & ~7);
	return new SurfaceDesc(vidMode, width, height);
}

void Video::setVideoMode(int16 mode) {
	if (mode != kVideoModeLeave && mode != kVideoModeText) {
		_vm->validateVideoMode(mode);
		_vm->validateVideoMode(_vm->_global->_videoMode);
	}
	if (mode == kVideoModeLeave) {
		_vm->_global->_recordedVideoMode = kVideoModeText;
		return;
	}
	_vm->_global->_recordedVideoMode = mode;
	// Text mode is only recorded; the primary surface keeps its pixels.
	if (mode == kVideoModeText)
		return;
	initDriver(mode);
	createSurface(mode, _surfWidth, _surfHeight, SCREEN_SURFACE);
	if (!_vm->_global->_suppressPaletteLoad && _vm->_global->_pPaletteDesc)
		setFullPalette(_vm->_global->_pPaletteDesc);
}

void Video::putPixel(int16 x, int16 y, int16 color, SurfaceDesc *dest) {
	if (x < 0 || y < 0 || x >= dest->_width || y >= dest->_height)
		return;
	initDriver(0);
	_driver->putPixel(x, y, (byte)color, dest);
}

// Only with _rangeClamp are swapped corners put right and the rectangle cut to the surface.
// Without it the driver gets the values as they are and draws nothing if they do not fit.
void Video::fillRect(SurfaceDesc *dest, int16 left, int16 top, int16 right, int16 bottom, int16 color) {
	if (_rangeClamp) {
		if (right < left)
			SWAP(left, right);
		if (bottom < top)
			SWAP(top, bottom);
		// Has to come before the clipping, which would otherwise turn a rectangle wholly outside
		// into a line along the surface's edge.
		if (left >= dest->_width || right < 0 || top >= dest->_height || bottom < 0)
			return;
		left = CLIP<int16>(left, 0, dest->_width - 1);
		right = CLIP<int16>(right, 0, dest->_width - 1);
		top = CLIP<int16>(top, 0, dest->_height - 1);
		bottom = CLIP<int16>(bottom, 0, dest->_height - 1);
	}
	initDriver(0);
	_driver->fillRect(dest, left, top, right, bottom, (byte)color);
}

void Video::drawLine(SurfaceDesc *dest, int16 x0, int16 y0, int16 x1, int16 y1, int16 color) {
	// Horizontal and vertical lines, and single points, are rectangles one pixel thick and follow
	// the rules of fillRect.
	if (x0 == x1 || y0 == y1) {
		fillRect(dest, x0, y0, x1, y1, color);
		return;
	}
	initDriver(0);
	_driver->drawLine(dest, x0, y0, x1, y1, (byte)color);
}

// Works out one eighth of the circle in whole numbers and mirrors it into the other seven. The
// sign of f tells when y has to shrink. For radius 3 the loop gives the offsets (1, 3) and (2, 2);
// the four points on the axes are drawn beforehand.
void Video::drawCircle(SurfaceDesc *dest, int16 x0, int16 y0, int16 radius, int16 color) {
	int16 f = 1 - radius;
	int16 ddy = -2 * radius;
	int16 x = 0;
	int16 y = radius;

	putPixel(x0, y0 + radius, color, dest);
	putPixel(x0, y0 - radius, color, dest);
	putPixel(x0 + radius, y0, color, dest);
	putPixel(x0 - radius, y0, color, dest);
	// The loop below steps x before it tests anything, so a radius of 0 would otherwise grow into
	// more than its single point.
	if (radius <= 0)
		return;
	do {
		x++;
		if (f >= 0) {
			ddy += 2;
			f += ddy;
			y--;
		}
		putPixel(x0 + x, y0 + y, color, dest);
		putPixel(x0 - x, y0 + y, color, dest);
		putPixel(x0 + x, y0 - y, color, dest);
		putPixel(x0 - x, y0 - y, color, dest);
		putPixel(x0 + y, y0 + x, color, dest);
		putPixel(x0 - y, y0 + x, color, dest);
		putPixel(x0 + y, y0 - x, color, dest);
		putPixel(x0 - y, y0 - x, color, dest);
		f += 2 * x + 1;
	} while (x < y);
}

void Video::clearSurface(SurfaceDesc *dest) {
	fillRect(dest, 0, 0, dest->_width - 1, dest->_height - 1, 0);
}

void Video::drawSprite(SurfaceDesc *source, SurfaceDesc *dest, int16 left, int16 top, int16 right, int16 bottom,
                       int16 x, int16 y, int16 transp) {
	// Without _rangeClamp the rectangle and position go to the driver unchanged, which refuses
	// negative ones.
	if (_rangeClamp) {
		const int16 sw = source->_width, sh = source->_height;
		const int16 dw = dest->_width, dh = dest->_height;
		if (right < left)
			SWAP(left, right);
		if (bottom < top)
			SWAP(top, bottom);
		if (left >= sw || right < 0 || top >= sh || bottom < 0)
			return;
		// Cutting columns from the source moves the target by as many, so the remaining pixels
		// stay where they belong: left -5 at x 10 becomes left 0 at x 15.
		if (left < 0) {
			x -= left;
			left = 0;
		}
		if (top < 0) {
			y -= top;
			top = 0;
		}
		right = CLIP<int16>(right, 0, sw - 1);
		bottom = CLIP<int16>(bottom, 0, sh - 1);
		if (right - left >= sw)
			right = left + sw - 1;
		if (bottom - top >= sh)
			bottom = top + sh - 1;
		// The same in the other direction: an x of -5 drops the first 5 source columns. This can
		// push left past right, which the test below catches.
		if (x < 0) {
			left -= x;
			x = 0;
		}
		if (y < 0) {
			top -= y;
			y = 0;
		}
		if (x >= dw || left > right || y >= dh || top > bottom)
			return;
		// Cuts at the target's right edge: columns 0 to 49 at x 300 of a surface 320 wide get a
		// right of 19, which is 20 columns.
		if (x + right - left >= dw)
			right = dw - x + left - 1;
		if (y + bottom - top >= dh)
			bottom = dh - y + top - 1;
	}
	initDriver(0);
	// The pixel layer takes its flags as bytes, as for letters and packed sprites.
	_driver->drawSprite(source, dest, left, top, right, bottom, x, y, (byte)transp);
}

void Video::drawLetter(int16 item, int16 x, int16 y, const Font *font, int16 transp, int16 color1, int16 color2,
                       SurfaceDesc *dest) {
	if (!font)
		return;
	// A code-table font knows codes of 15 bits: the two-byte texts'.
	const byte *glyph = font->glyphOf((uint16)item);
	// A missing glyph draws nothing, not even its background.
	if (!glyph)
		return;
	initDriver(0);
	_driver->drawLetter(glyph, x, y, font, (byte)transp, (byte)color1, (byte)color2, dest);
}

void Video::drawRawSprite(const byte *pixels, int16 width, int16 height, int16 x, int16 y, int16 transp,
                          SurfaceDesc *dest) {
	// Wraps the pixels in a temporary surface without copying or freeing them. The cast is
	// harmless because the surface is only read. Null pixels would make it allocate its own, all
	// of colour 0.
	SurfaceDesc sprite(kVideoModeVGA, width, height, const_cast<byte *>(pixels));
	drawSprite(&sprite, dest, 0, 0, width - 1, height - 1, x, y, transp);
}

void Video::drawPackedSprite(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x, int16 y,
                             int16 transp, SurfaceDesc *dest) {
	// unpackSprite gets the first try; the driver's run decoder is used only when it returns
	// false.
	if (unpackSprite(sprBuf, size, width, height, x, y, transp, dest))
		return;
	_vm->validateVideoMode(dest->_mode);
	initDriver(0);
	_driver->drawPackedSprite(sprBuf, size, width, height, x, y, (byte)transp, dest);
}

void Video::drawPackedSpriteFile(const char *path, SurfaceDesc *dest, int16 width) {
	// Opened only to find out whether the file is there, and closed at once, since the calls below
	// take the path.
	const int16 handle = _vm->_dataIO->openData(path);
	if (handle < 0)
		return;
	_vm->_dataIO->closeData(handle);
	const int32 size = _vm->_dataIO->getDataSize(path);
	byte *data = _vm->_dataIO->getData(path);
	// The height comes from the destination, so the file is decoded for as many rows as the
	// surface has.
	drawPackedSprite(data, size > 0 ? size : 0, width, dest->_height, 0, 0, 0, dest);
	delete[] data;
}

void Video::sendColors(const byte *colors, int first, int count) {
	byte pal[256 * 4];
	for (int i = 0; i < count; i++) {
		// Three bytes a colour become four. The shift stretches VGA's range of 0 to 63 to 0 to
		// 252.
		pal[i * 4 + 0] = colors[i * 3 + 0] << 2;
		pal[i * 4 + 1] = colors[i * 3 + 1] << 2;
		pal[i * 4 + 2] = colors[i * 3 + 2] << 2;
		pal[i * 4 + 3] = 0;
	}
	g_system->setPalette(pal, first, count);
}

void Video::setPaletteEntry(int16 index, byte red, byte green, byte blue, int16, int16 mode) {
	_vm->validateVideoMode(mode);
	// Only the low byte of the index counts, which keeps it within the 256 entries. The tables
	// hold the values as given, before the shift in sendColors.
	const byte index8 = (byte)index;
	_vm->_global->_redPalette[index8] = red;
	_vm->_global->_greenPalette[index8] = green;
	_vm->_global->_bluePalette[index8] = blue;
	const byte color[3] = { red, green, blue };
	sendColors(color, index8, 1);
}

// Sends the colours without recording them in the global tables, unlike setPaletteEntry and the
// 256-colour case of setFullPalette.
void Video::setPalette(const PaletteDesc *palDesc) {
	_vm->validateVideoMode(_vm->_global->_videoMode);
	if (!palDesc || !palDesc->colors)
		return;
	sendColors(palDesc->colors, 0, _vm->_global->_setAllPalette ? 256 : 16);
}

void Video::setFullPalette(const PaletteDesc *palDesc) {
	if (!_vm->_global->_setAllPalette) {
		setPalette(palDesc);
		return;
	}
	if (!palDesc || !palDesc->colors)
		return;
	const byte *colors = palDesc->colors;
	for (int i = 0; i < 256; i++) {
		_vm->_global->_redPalette[i] = colors[i * 3 + 0];
		_vm->_global->_greenPalette[i] = colors[i * 3 + 1];
		_vm->_global->_bluePalette[i] = colors[i * 3 + 2];
	}
	sendColors(colors, 0, 256);
}

// Shows 256 colours whatever the current setting, by lending them to the palette descriptor and
// setting the flag that setFullPalette looks at. Both are put back at the end, so the descriptor
// does not keep the caller's pointer. The buffer has to hold 768 bytes.
void Video::setPaletteColors(byte *colors) {
	PaletteDesc *desc = _vm->_global->_pPaletteDesc;
	PaletteDesc temporary;
	if (!desc)
		desc = &temporary;
	byte *oldColors = desc->colors;
	const bool oldAll = _vm->_global->_setAllPalette;
	desc->colors = colors;
	_vm->_global->_setAllPalette = true;
	setFullPalette(desc);
	desc->colors = oldColors;
	_vm->_global->_setAllPalette = oldAll;
}

void Video::retrace(bool mouse) {
	if (mouse && _vm->_draw)
		Graphics::CursorManager::instance().showMouse((_vm->_draw->_cursorState & 2) != 0);
	SurfaceDesc *screen = _vm->_global->_primarySurface;
	if (!screen || !screen->_vidMem)
		return;
	// The shown window and the bottom strip are cut to the surface, so a
	// bad scroll position shows less instead of reading past the pixels.
	const int scrollX = CLIP<int>(_scrollX, 0, MAX(0, screen->_width - kScreenWidth));
	// May go down to the last row, with fewer rows shown: a surface 200 high scrolled to 150 gives
	// only 50. The horizontal limit instead keeps a full 320 columns wherever the surface is wide
	// enough.
	const int scrollY = CLIP<int>(_scrollY, 0, MAX(0, screen->_height - 1));
	const int width = MIN<int>(kScreenWidth, screen->_width - scrollX);
	const int topRows = MIN<int>(MIN<int>(_topHeight, kScreenHeight), screen->_height - scrollY);
	if (width > 0 && topRows > 0)
		g_system->copyRectToScreen(screen->_vidMem + scrollY * screen->_width + scrollX, screen->_width, 0, 0,
		                           width, topRows);
	// The strip ignores the scroll position and is copied after the window, so it covers whatever
	// the window put there. A height of 40 places it at screen row 160.
	if (_bottomHeight > 0 && _bottomStart >= 0) {
		const int rows = MIN<int>(MIN<int>(_bottomHeight, kScreenHeight), screen->_height - _bottomStart);
		const int bottomWidth = MIN<int>(kScreenWidth, screen->_width);
		if (rows > 0)
			g_system->copyRectToScreen(screen->_vidMem + _bottomStart * screen->_width, screen->_width, 0,
			                           kScreenHeight - MIN<int>(_bottomHeight, kScreenHeight), bottomWidth, rows);
	}
	g_system->updateScreen();
}

void Video::waitRetrace(bool mouse) {
	const uint32 start = engineClock(_vm);
	retrace(mouse);
	const uint32 took = engineClock(_vm) - start;
	// Fills the call up to 10 clock milliseconds: a retrace that took 4 is followed by a wait of
	// 6. One that took 9 or more still asks for 1.
	engineDelay(_vm, took < kFrameMillis - 1 ? kFrameMillis - took : 1);
}

void Video::sparseRetrace(int max) {
	const uint32 now = engineClock(_vm);
	// The count is compared before it is raised, so with a max of 2 the fourth call shows the
	// screen. A gap of over a second between two calls does so as well.
	if (_sparseCount++ > max || now - _sparseLast > kSparseMaxMillis) {
		retrace(false);
		_sparseCount = 0;
	}
	// Set on each call, shown or not, so the gap is measured from the previous call and not from
	// the last retrace.
	_sparseLast = now;
}

} // End of namespace Gob
