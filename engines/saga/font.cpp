#include "engines/saga/font.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "graphics/surface.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

// Where the header's table of glyph columns starts, after its three sizes;
// the widths, flags and advances follow it, a byte a glyph each.
const size_t kFontColumnOffsetsAt = 6;
// Far past the largest font of either game.
const int kMaxFontBitmapBytes = 1 << 20;

uint16 headerUint16(const byte *header, size_t at, bool bigEndian) {
	return bigEndian ? READ_BE_UINT16(header + at) : READ_LE_UINT16(header + at);
}

// Each text byte as the character code the fonts use: its code page 850
// character as a code point. Characters beyond Latin-1 have no glyph (0),
// except the dotless i, whose code 305 lies past the glyph table.
const uint16 kCodePage850[256] = {
	0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
	16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
	32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
	48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
	64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
	80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95,
	96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
	112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,
	199, 252, 233, 226, 228, 224, 229, 231, 234, 235, 232, 239, 238, 236, 196, 197,
	201, 230, 198, 244, 246, 242, 251, 249, 255, 214, 220, 248, 163, 216, 215, 0,
	225, 237, 243, 250, 241, 209, 170, 186, 191, 174, 172, 189, 188, 161, 171, 187,
	0, 0, 0, 0, 0, 193, 194, 192, 169, 0, 0, 0, 0, 162, 165, 0,
	0, 0, 0, 0, 0, 0, 227, 195, 0, 0, 0, 0, 0, 0, 0, 164,
	240, 208, 202, 203, 200, 305, 205, 206, 207, 0, 0, 0, 0, 166, 204, 0,
	211, 223, 212, 210, 245, 213, 181, 254, 222, 218, 219, 217, 253, 221, 175, 180,
	173, 177, 0, 190, 182, 167, 247, 184, 176, 168, 183, 185, 179, 178, 0, 160,
};

struct KnownFontIds {
	int firstGame;
	int secondGame;
};

// By known font kind; the first game's pause font depends on the release.
const KnownFontIds kKnownFontIds[] = {
	{ 0, 0 },  // small
	{ 1, 1 },  // medium
	{ 2, 2 },  // big
	{ 2, 1 },  // pause
	{ 1, 6 },  // script
	{ 0, 4 },  // verb
};

enum {
	kQuestionMark = 63,
	kSpace = 32,
	kExclamationMark = 33
};

bool isDefined(const GlyphSet &set, int code) {
	return code < FONT_CHARCOUNT && (set.glyphs[code].columnOffset != 0 || code == kExclamationMark);
}

// The character a code is drawn as: one the font lacks shows as '?' (a
// space stays a space).
int drawnCharacter(const GlyphSet &set, int code) {
	if (isDefined(set, code))
		return code;
	return code == kSpace ? kSpace : kQuestionMark;
}

// Each text byte's glyph, looked up as the text is measured and drawn.
void mapDrawnCharacters(GlyphSet &set) {
	for (int c = 0; c < FONT_CHARCOUNT; c++) {
		set.drawnAs[0][c] = (byte)drawnCharacter(set, kCodePage850[c]);
		set.drawnAs[1][c] = (byte)drawnCharacter(set, c);
	}
}

const byte *drawnAs(const GlyphSet &set, int flags) {
	return set.drawnAs[(flags & kFontDontmap) ? 1 : 0];
}

// Each byte of a glyph row as the eight pixels it covers, leftmost first in
// memory: 0xFF where its bit is ink. A row is drawn eight pixels a store.
struct InkOfByte {
	uint64 pixels[256];
	InkOfByte() {
		for (int value = 0; value < 256; ++value) {
			byte eight[8];
			for (int bit = 0; bit < 8; ++bit)
				eight[bit] = (value & (0x80 >> bit)) ? 0xFF : 0;
			memcpy(&pixels[value], eight, sizeof(eight));
		}
	}
};

const InkOfByte kInkOfByte;

// One glyph at x (on the surface) and y: every ink bit of its bytes that
// lands on the surface sets its pixel. Bytes wholly right of the surface
// are not looked at.
void drawGlyph(const GlyphSet &set, const GlyphEntry &glyph, Graphics::Surface &surface, int x, int y, int colour) {
	const int bytes = MIN(glyph.byteCount, set.rowBytes - glyph.columnOffset);
	const int visible = surface.w - x;
	const int wholeBytes = MIN(bytes, visible / 8);
	// The byte the right edge cuts, and how many of its pixels are left of it.
	const int cutPixels = bytes > wholeBytes ? visible % 8 : 0;
	const int endRow = MIN(y + set.glyphHeight, (int)surface.h);
	uint64 colours;
	memset(&colours, colour, sizeof(colours));
	for (int row = MAX(0, y); row < endRow; row++) {
		const byte *source = set.bitmap + (row - y) * set.rowBytes + glyph.columnOffset;
		byte *out = static_cast<byte *>(surface.pixels) + (size_t)row * surface.pitch + x;
		for (int b = 0; b < wholeBytes; b++, out += 8) {
			const uint64 ink = kInkOfByte.pixels[source[b]];
			uint64 eight;
			memcpy(&eight, out, sizeof(eight));
			eight = (eight & ~ink) | (colours & ink);
			memcpy(out, &eight, sizeof(eight));
		}
		for (int bit = 0; bit < cutPixels; bit++)
			if (source[wholeBytes] & (0x80 >> bit))
				out[bit] = (byte)colour;
	}
}

size_t textLength(const char *text, size_t count) {
	const size_t length = strlen(text);
	return count == 0 || count > length ? length : count;
}

} // End of anonymous namespace

Font::Font(SagaEngine *vm) : _vm(vm), _initialized(false) {
	if (!(_vm->getFontsCount() > 0))
		error("Assertion failed %s (%s, %d)", "_vm->getFontsCount() > 0", "engines/saga/font", 0);
	for (int i = 0; i < _vm->getFontsCount(); i++)
		loadFont(_vm->getFontDescription(i));
	_initialized = true;
}

Font::~Font() {
	debug(8, "Font::~Font(): Freeing fonts.");
	for (uint i = 0; i < _fonts.size(); i++) {
		free(_fonts[i]->plainSet.bitmap);
		free(_fonts[i]->outlineSet.bitmap);
		delete _fonts[i];
	}
}

void Font::loadFont(int fontResourceId) {
	debug(1, "Font::loadFont(): Reading fontResourceId %d...", fontResourceId);
	ResourceContext *context = _vm->_resource->findContext(kFileTypeResources, 0);
	if (!context)
		error("Font::Font() resource context not found");

	byte *resource;
	size_t length;
	_vm->_resource->loadResource(context, fontResourceId, resource, length);
	if (length < kFontHeaderSize)
		error("Font::loadFont() Invalid font length (%i < %i)", (int)length, (int)kFontHeaderSize);

	// The header is read straight from the buffer, which holds it whole: a
	// stream reads its thousand values a byte at a time, for every font of
	// the game at its start.
	FontRecord *font = new FontRecord();
	GlyphSet &plain = font->plainSet;
	const bool bigEndian = context->isBigEndian;
	plain.glyphHeight = headerUint16(resource, 0, bigEndian);
	plain.glyphWidth = headerUint16(resource, 2, bigEndian);
	plain.rowBytes = headerUint16(resource, 4, bigEndian);
	// No glyph draws taller than the screen, and no font of the games holds
	// a megabyte of bitmap: a damaged header claiming more would ask for up
	// to 4 GB. Its glyphs keep the rows that fit.
	const int rowsThatFit = MIN(_vm->getDisplayInfo().logicalHeight, kMaxFontBitmapBytes / MAX(plain.rowBytes, 1));
	if (plain.glyphHeight > rowsThatFit) {
		warning("Font::loadFont() font %d: glyphs of %d rows of %d bytes, cut to %d rows", fontResourceId,
			plain.glyphHeight, plain.rowBytes, rowsThatFit);
		plain.glyphHeight = rowsThatFit;
	}
	debug(2, "Character width: %d", plain.glyphWidth);
	debug(2, "Character height: %d", plain.glyphHeight);
	debug(2, "Row padding: %d", plain.rowBytes);
	const byte *widths = resource + kFontColumnOffsetsAt + FONT_CHARCOUNT * 2;
	const byte *flags = widths + FONT_CHARCOUNT;
	const byte *advances = flags + FONT_CHARCOUNT;
	for (int c = 0; c < FONT_CHARCOUNT; c++) {
		GlyphEntry &glyph = plain.glyphs[c];
		glyph.columnOffset = headerUint16(resource, kFontColumnOffsetsAt + c * 2, bigEndian);
		glyph.pixelWidth = widths[c];
		glyph.byteCount = (glyph.pixelWidth + 7) / 8;
		glyph.flagByte = flags[c];
		glyph.advance = advances[c];
	}

	// The bitmap the header promises; a shorter resource leaves the rest blank.
	const size_t bitmapSize = (size_t)plain.glyphHeight * plain.rowBytes;
	const size_t stored = length - kFontHeaderSize;
	if (stored < bitmapSize)
		warning("Font::loadFont() font %d: bitmap of %d bytes, %d expected", fontResourceId, (int)stored, (int)bitmapSize);
	plain.bitmap = (byte *)calloc(bitmapSize ? bitmapSize : 1, 1);
	memcpy(plain.bitmap, resource + kFontHeaderSize, MIN(stored, bitmapSize));
	free(resource);

	// A glyph whose columns lie outside the rows cannot be drawn.
	for (int c = 0; c < FONT_CHARCOUNT; c++) {
		GlyphEntry &glyph = plain.glyphs[c];
		if (glyph.columnOffset + MAX(glyph.byteCount, 1) > plain.rowBytes && isDefined(plain, c)) {
			warning("Font::loadFont() font %d: character %d lies outside its bitmap", fontResourceId, c);
			glyph.columnOffset = 0;
			glyph.pixelWidth = 0;
			glyph.byteCount = 0;
		}
	}

	mapDrawnCharacters(plain);
	createOutline(plain, font->outlineSet);
	mapDrawnCharacters(font->outlineSet);
	_fonts.push_back(font);
}

void Font::createOutline(const GlyphSet &plain, GlyphSet &outline) {
	int shift = 0;
	int rowBytes = 0;
	for (int c = 0; c < FONT_CHARCOUNT; c++) {
		const GlyphEntry &p = plain.glyphs[c];
		GlyphEntry &o = outline.glyphs[c];
		o.pixelWidth = p.pixelWidth + 2;
		o.byteCount = p.pixelWidth ? (p.pixelWidth + 2 + 7) / 8 : 0;
		o.flagByte = p.flagByte;
		o.advance = p.advance;
		o.columnOffset = isDefined(plain, c) ? p.columnOffset + shift : 0;
		if (p.pixelWidth && o.byteCount > p.byteCount)
			shift++;
		rowBytes += o.byteCount;
	}
	// The sum covers glyphs packed from the bitmap's first byte; a font
	// whose glyphs start further in, or leave gaps, needs its rows as long
	// as its last grown glyph reaches, or that glyph's outline would lose
	// its place and it would show as '?'.
	for (int c = 0; c < FONT_CHARCOUNT; c++) {
		const GlyphEntry &o = outline.glyphs[c];
		if (o.byteCount && isDefined(plain, c))
			rowBytes = MAX(rowBytes, (int)(o.columnOffset + o.byteCount));
	}
	debug(2, "New row length: %d", rowBytes);
	outline.glyphHeight = plain.glyphHeight + 2;
	outline.glyphWidth = plain.glyphWidth + 2;
	outline.rowBytes = rowBytes;
	const size_t outlineSize = (size_t)outline.glyphHeight * rowBytes;
	outline.bitmap = (byte *)calloc(outlineSize ? outlineSize : 1, 1);

	for (int c = 0; c < FONT_CHARCOUNT; c++) {
		const GlyphEntry &p = plain.glyphs[c];
		GlyphEntry &o = outline.glyphs[c];
		// An undefined glyph is never drawn (its width may be any, its
		// columns are none): it keeps a blank outline.
		if (!o.byteCount || !isDefined(plain, c))
			continue;
		// Glyphs stored out of order would not fit the packed rows.
		if (o.columnOffset + o.byteCount > rowBytes) {
			o.columnOffset = 0;
			o.byteCount = 0;
			o.pixelWidth = 0;
			continue;
		}
		// Every ink pixel spreads over a 3 x 3 block...
		for (int r = 0; r < plain.glyphHeight; r++) {
			const byte *source = plain.bitmap + r * plain.rowBytes + p.columnOffset;
			for (int b = 0; b < o.byteCount; b++) {
				byte ink = 0;
				if (b > 0)
					ink |= (byte)(source[b - 1] << 7 | source[b - 1] << 6);
				if (b < p.byteCount)
					ink |= (byte)(source[b] | source[b] >> 1 | source[b] >> 2);
				for (int d = 0; d < 3; d++)
					outline.bitmap[(r + d) * rowBytes + o.columnOffset + b] |= ink;
			}
		}
		// ...then the plain glyph, drawn one pixel right and down, is cut out.
		for (int r = 0; r < plain.glyphHeight; r++) {
			const byte *source = plain.bitmap + r * plain.rowBytes + p.columnOffset;
			for (int b = 0; b < o.byteCount; b++) {
				byte glyph = 0;
				if (b > 0)
					glyph |= (byte)(source[b - 1] << 7);
				if (b < p.byteCount)
					glyph |= (byte)(source[b] >> 1);
				outline.bitmap[(r + 1) * rowBytes + o.columnOffset + b] &= (byte)~glyph;
			}
		}
	}
}

FontRecord &Font::validate(int fontId) {
	if (fontId < 0 || fontId >= (int)_fonts.size())
		error("Font::validate: Invalid font id.");
	return *_fonts[fontId];
}

int Font::glyphHeight(int fontId) {
	return validate(fontId).plainSet.glyphHeight;
}

int Font::fontIdFor(int kind) const {
	if (kind < 0 || kind >= (int)ARRAYSIZE(kKnownFontIds))
		return 0;
	if (_vm->getGameType() == kGameTypeSecond) {
		// The second game's demo carries three fonts: the kinds it lacks
		// are drawn in its first.
		const int id = kKnownFontIds[kind].secondGame;
		return id < (int)_fonts.size() ? id : 0;
	}
	if (kind == kKnownFontPause && _fonts.size() < 3)
		return kKnownFontMedium;
	return kKnownFontIds[kind].firstGame;
}

int Font::textWidth(int fontId, const char *text, size_t count, int flags) {
	const GlyphSet &set = validate(fontId).plainSet;
	const size_t length = textLength(text, count);
	// Measuring maps whatever the flags say, and counts a character the font
	// lacks at its own advance, not at that of the '?' drawn for it. A code
	// past the glyph table has no advance of its own: it counts as its '?'.
	int width = 0;
	for (size_t i = 0; i < length; i++) {
		const int code = kCodePage850[(byte)text[i]];
		width += set.glyphs[code < FONT_CHARCOUNT ? code : kQuestionMark].advance;
	}
	if (flags & (kFontBold | kFontOutline))
		width++;
	return width;
}

void Font::drawGlyphs(const GlyphSet &set, Graphics::Surface &surface, const char *text, size_t count,
		const Common::Point &point, int colour, int flags) {
	if (point.x > surface.w || point.y > surface.h || surface.bytesPerPixel != 1)
		return;
	const size_t length = textLength(text, count);
	// Every glyph of the text is drawn in one colour and only sets pixels,
	// so a glyph drawn again where it already stands changes nothing. Where
	// advances are 0 (a damaged font, or one whose characters lack glyphs
	// and all show as '?'), a whole line stands in one place: each glyph
	// there is drawn once. The place is the count of moves so far.
	const byte *drawn = drawnAs(set, flags);
	int drawnAtMove[FONT_CHARCOUNT];
	memset(drawnAtMove, 0xFF, sizeof(drawnAtMove));
	int moves = 0;
	int x = point.x;
	for (size_t i = 0; i < length; i++) {
		// Advances are never negative: the rest of the line lies past the
		// right edge too.
		if (x >= surface.w)
			break;
		const int code = drawn[(byte)text[i]];
		const GlyphEntry &glyph = set.glyphs[code];
		if (code == kSpace && !isDefined(set, kSpace)) {
			x += glyph.advance;
			moves += glyph.advance != 0;
			continue;
		}
		if (x >= 0 && drawnAtMove[code] != moves) {
			drawnAtMove[code] = moves;
			drawGlyph(set, glyph, surface, x, point.y, colour);
		}
		x += glyph.advance;
		moves += glyph.advance != 0;
	}
}

void Font::drawStyled(int fontId, Graphics::Surface &surface, const char *text, size_t count,
		const Common::Point &point, int colour, int effectColour, int flags) {
	FontRecord &font = validate(fontId);
	if (flags & kFontOutline) {
		drawGlyphs(font.outlineSet, surface, text, count, Common::Point(point.x - 1, point.y - 1), effectColour, flags);
		drawGlyphs(font.plainSet, surface, text, count, point, colour, flags);
	} else if (flags & kFontShadow) {
		drawGlyphs(font.plainSet, surface, text, count, Common::Point(point.x - 1, point.y + 1), effectColour, flags);
		drawGlyphs(font.plainSet, surface, text, count, point, colour, flags);
	} else {
		drawGlyphs(font.plainSet, surface, text, count, point, colour, flags);
	}
}

void Font::drawText(int fontId, Graphics::Surface &surface, const char *text, const Common::Point &point, int colour,
		int effectColour, int flags) {
	validate(fontId);
	if (!(flags & kFontCentered)) {
		drawStyled(fontId, surface, text, 0, point, colour, effectColour, flags);
		return;
	}
	int x = MIN<int>(MAX<int>(point.x, 50), surface.w - 50);
	if (x < 20)
		return;
	int width = textWidth(fontId, text, 0, flags);
	const int available = x < surface.w / 2 ? 2 * x - 20 : 2 * (surface.w - x) - 20;
	if (width > available) {
		warning("text too long to be displayed in one line");
		width = available;
	}
	drawStyled(fontId, surface, text, 0, Common::Point(x - width / 2, point.y), colour, effectColour, flags);
}

void Font::drawTextInRect(int fontId, Graphics::Surface &surface, const char *text, const Common::Rect &rect,
		int colour, int effectColour, int flags) {
	const int height = glyphHeight(fontId);
	const int fitWidth = rect.right - rect.left;
	const int centre = rect.left + fitWidth / 2;
	int top = rect.top;
	const size_t length = strlen(text);

	const int wholeWidth = textWidth(fontId, text, 0, flags);
	if (wholeWidth <= fitWidth) {
		drawStyled(fontId, surface, text, 0, Common::Point(centre - wholeWidth / 2, top), colour, effectColour, flags);
		return;
	}

	size_t lineStart = 0, pos = 0;
	int lineWidth = 0;
	bool lineHasWord = false;
	while (pos < length) {
		size_t end;
		const int wordWidth = measureWord(fontId, text, pos, length, flags, end);
		if (lineWidth + wordWidth <= fitWidth) {
			lineWidth += wordWidth;
			lineHasWord = true;
			pos = end;
			if (end == length)
				drawStyled(fontId, surface, text + lineStart, end - lineStart,
					Common::Point(centre - lineWidth / 2, top), colour, effectColour, flags);
			continue;
		}
		if (lineHasWord) {
			drawStyled(fontId, surface, text + lineStart, pos - lineStart, Common::Point(centre - lineWidth / 2, top),
				colour, effectColour, flags);
		} else {
			// A word wider than the rectangle stands alone from its left edge.
			drawStyled(fontId, surface, text + pos, end - pos, Common::Point(centre - fitWidth / 2, top), colour,
				effectColour, flags);
			pos = end;
		}
		top += height + 2;
		if (top >= rect.bottom || pos >= length)
			return;
		while (pos < length && text[pos] == ' ')
			pos++;
		lineStart = pos;
		lineWidth = 0;
		lineHasWord = false;
	}
}

int Font::measureWord(int fontId, const char *text, size_t pos, size_t length, int flags, size_t &end) {
	// A word after the first of a line carries its leading space.
	const char *space = strchr(text + pos + (text[pos] == ' ' ? 1 : 0), ' ');
	end = space ? (size_t)(space - text) : length;
	return textWidth(fontId, text + pos, end - pos, flags);
}

int Font::wrappedHeight(int fontId, const char *text, int width, int flags) {
	const int height = glyphHeight(fontId);
	if (textWidth(fontId, text, 0, flags) <= width)
		return height;
	const size_t length = strlen(text);
	int added = 0;
	size_t pos = 0;
	int lineWidth = 0;
	bool lineHasWord = false;
	while (pos < length) {
		size_t end;
		const int wordWidth = measureWord(fontId, text, pos, length, flags, end);
		if (lineWidth + wordWidth <= width) {
			lineWidth += wordWidth;
			lineHasWord = true;
			pos = end;
			continue;
		}
		if (!lineHasWord)
			pos = end;
		if (pos >= length)
			break;
		added += height + 2;
		lineWidth = 0;
		lineHasWord = false;
	}
	return height + added;
}

} // End of namespace Saga
