// FNT fonts and text drawing.

#include "engines/kyra/screen.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"

#include <string.h>

namespace Kyra {

namespace {

enum {
	kFontHeaderSize = 14,
	kFontFormatTag = 0x0500,
	kFontDescHeight = 4,
	kFontDescWidth = 5,
	kLineEnd = 13
};

} // End of anonymous namespace

// Empties the slot before reading the new file, so a failed load leaves a font that fontByte and
// glyphOf treat as having no data. On Amiga nothing is loaded, yet the call reports success.
bool Screen::loadFont(int fontId, const char *filename) {
	if (isAmiga())
		return true;
	if (fontId < 0 || fontId >= kFontCount)
		error("Assertion failed fontId < %d (%s, %d)", kFontCount, __FILE__, __LINE__);
	Font &font = _fonts[fontId];
	delete[] font.fontData;
	memset(&font, 0, sizeof(Font));

	uint32 size = 0;
	uint8 *data = _vm->resource()->fileData(filename, &size);
	if (!data || !size) {
		delete[] data;
		error("couldn't load font file '%s'", filename);
	}
	// The size test comes first because the tag and the offsets below are read from these 14
	// bytes.
	if (size < kFontHeaderSize || READ_LE_UINT16(data + 2) != kFontFormatTag) {
		delete[] data;
		error("Invalid font data (file '%s')", filename);
	}
	font.fontData = data;
	font.size = size;
	font.fontDescOffset = READ_LE_UINT16(data + 4);
	font.charBitmapOffset = READ_LE_UINT16(data + 6);
	font.charWidthTableOffset = READ_LE_UINT16(data + 8);
	font.charHeightTableOffset = READ_LE_UINT16(data + 12);
	// With size 100, a descriptor offset of 94 passes (94 + 5 = 99) and 95 fails. The table
	// offsets are not tested here but at each read, in fontByte and glyphOf.
	if ((uint32)font.fontDescOffset + kFontDescWidth >= size) {
		delete[] data;
		memset(&font, 0, sizeof(Font));
		error("Invalid font data (file '%s')", filename);
	}
	return true;
}

// Returns the previous font so that a caller can restore it. A bad number changes nothing and
// returns the current font, so restoring still works.
int Screen::setFont(int fontId) {
	if (fontId < 0 || fontId >= kFontCount) {
		warning("font %d does not exist", fontId);
		return _currentFont;
	}
	const int previous = _currentFont;
	_currentFont = fontId;
	return previous;
}

int Screen::fontByte(int offset) const {
	const Font &font = _fonts[_currentFont];
	if (!font.fontData || offset < 0 || (uint32)offset >= font.size)
		return 0;
	return font.fontData[offset];
}

int Screen::getFontHeight() const {
	if (isAmiga())
		return 0;
	return fontByte(_fonts[_currentFont].fontDescOffset + kFontDescHeight);
}

int Screen::getFontWidth() const {
	if (isAmiga())
		return 0;
	return fontByte(_fonts[_currentFont].fontDescOffset + kFontDescWidth);
}

// The advance to the next character, spacing included: a table width of 8 with a _charWidth of -2
// gives 6. Codes above 0xFF count as double-byte characters.
int Screen::getCharWidth(int c) const {
	if (isAmiga())
		return 0;
	if (c > 0xFF)
		return 9;
	return fontByte(_fonts[_currentFont].charWidthTableOffset + (c & 0xFF)) + _charWidth;
}

// Width of the widest line, ignoring the wrapping that printText does at the screen edge. Two
// characters 6 wide, a line end and a third give MAX(12, 6) = 12.
int Screen::getTextWidth(const char *str) const {
	if (isAmiga())
		return 0;
	int maxWidth = 0, lineWidth = 0;
	for (const uint8 *p = (const uint8 *)str; *p; ++p) {
		if (*p == kLineEnd) {
			maxWidth = MAX(maxWidth, lineWidth);
			lineWidth = 0;
			continue;
		}
		// A Japanese double-byte character is one glyph, 9 pixels wide, as
		// printText draws it.
		if (_useSJIS && *p >= 0x80 && p[1]) {
			// The test of p[1] keeps the extra step below from passing the terminating zero when a
			// lead byte ends the string.
			lineWidth += 9;
			++p;
			continue;
		}
		lineWidth += getCharWidth(*p);
	}
	return MAX(maxWidth, lineWidth);
}

// Entry a takes cmap[0]: a = 2, b = 4 fills entries 2 to 4 from cmap[0] to cmap[2]. Indexes
// outside the 16 entries are skipped without shifting the others.
void Screen::setTextColor(const uint8 *cmap, int a, int b) {
	for (int i = a; i <= b && i < 16; ++i)
		if (i >= 0)
			_textColorsMap[i] = cmap[i - a];
}

// The glyph's bitmap, null when the font has none for the code or when
// its lines would run past the font data.
const uint8 *Screen::glyphOf(uint16 c, int &width, int &blankAbove, int &lines) const {
	const Font &font = _fonts[_currentFont];
	if (!font.fontData)
		return 0;
	// One 16-bit offset per code, counted from the start of the font data; 0 marks a code without
	// a glyph.
	const int tableAt = font.charBitmapOffset + c * 2;
	if ((uint32)tableAt + 2 > font.size)
		return 0;
	const uint16 glyphAt = READ_LE_UINT16(font.fontData + tableAt);
	if (!glyphAt)
		return 0;
	width = fontByte(font.charWidthTableOffset + c);
	blankAbove = fontByte(font.charHeightTableOffset + c * 2);
	lines = fontByte(font.charHeightTableOffset + c * 2 + 1);
	// Two pixels share a byte and odd widths round up: 7 pixels by 10 lines take 4 * 10 = 40
	// bytes.
	const uint32 bytes = (uint32)lines * ((width + 1) / 2);
	if ((uint32)glyphAt + bytes > font.size)
		return 0;
	return font.fontData + glyphAt;
}

void Screen::drawChar(uint16 c, int x, int y) {
	if (c > 0xFF)
		return;
	int width = 0, blankAbove = 0, lines = 0;
	const uint8 *glyph = glyphOf(c, width, blankAbove, lines);
	if (!glyph)
		return;
	// With a negative spacing the cell is narrower than the glyph: the fit
	// and the changed area take the wider of the two, so that a glyph never
	// runs on into the next line (or past the page's last one) and every
	// column it draws reaches the screen.
	const int span = MAX(getCharWidth(c), width);
	const int fontHeight = getFontHeight();
	// A cell that does not fit as a whole is dropped, so the writes below need no clipping.
	if (x < 0 || y < 0 || x + span > SCREEN_W || y + fontHeight > SCREEN_H)
		return;
	// A font whose lines pass its own height draws only up to the height.
	blankAbove = MIN(blankAbove, fontHeight);
	lines = MIN(lines, fontHeight - blankAbove);

	uint8 *dst = getPagePtr(_curPage) + y * SCREEN_W + x;
	const uint8 background = _textColorsMap[0];
	const int bytesPerLine = (width + 1) / 2;
	for (int row = 0; row < fontHeight; ++row, dst += SCREEN_W) {
		const bool inGlyph = row >= blankAbove && row < blankAbove + lines;
		const uint8 *bits = inGlyph ? glyph + (row - blankAbove) * bytesPerLine : 0;
		for (int col = 0; col < width; ++col) {
			uint8 color = background;
			if (bits) {
				// The low nibble is the left pixel: 0x21 draws entry 1, then entry 2.
				const uint8 pair = bits[col / 2];
				color = _textColorsMap[(col & 1) ? (pair >> 4) : (pair & 0x0F)];
			}
			// Colour 0 leaves the page pixel alone, so a background of 0 gives transparent text.
			if (color)
				dst[col] = color;
		}
	}
	markPageChanged(_curPage, x, y, span, fontHeight);
}

// Turns a double-byte code, lead byte in the low half, into a glyph number. Lead 0x82 with trail
// 0xA0 gives base 2 and column block 0x9F, so the result is (2 + 2) * 32 + 1 + 1 = 130.
int Screen::sjisRomIndex(uint16 c) {
	const int f = c & 0xFF;
	const int s = c >> 8;
	const int cr = (f >= 0x88 && f <= 0x9F) ? 1 : ((f >= 0xE0 && f <= 0xEA) ? 2 : 0);
	int code = s - ((s + 1) % 32);
	int e = 0, d = 0;
	if (f > 0xE8 || (f == 0xE8 && code > 0x9E) || f > 0x90 || (f == 0x90 && code > 0x9E)) {
		e = 0x30;
		d = -8;
	}
	int base;
	if (cr == 0)
		base = 2 * f - 258;
	else if (cr == 1)
		base = e + 2 * (f + d - 0x88);
	else
		base = e + 2 * (f + d - 0xE0);
	if (code == 0x7F && s == 0x7F)
		code = 0x5F;
	// The last trail byte of this block belongs to the next one: there s - code is -1, and the
	// correction of 1 brings it to column 0.
	if (code == 0x9F && s == 0xBE)
		code = 0xBF;
	if (code == 0xBF && s == 0xDE)
		code = 0xDF;

	// Row offset by the code's column block, and its correction.
	struct RowOffset {
		int code;
		int offset[3];
		int correction;
	};
	static const RowOffset kRows[] = {
		{ 0x3F, { 0x01, 0x1F, 0x6F }, 0 },
		{ 0x5F, { 0x11, 0x2F, 0x7F }, 0 },
		{ 0x7F, { 0x09, 0x3F, 0x8F }, -1 },
		{ 0x9F, { 0x02, 0x20, 0x70 }, 1 },
		{ 0xBF, { 0x12, 0x30, 0x80 }, 1 },
		{ 0xDF, { 0x0A, 0x40, 0x90 }, 1 }
	};
	for (const RowOffset &row : kRows) {
		if (row.code != code)
			continue;
		const int index = (base + row.offset[cr]) * 32 + (s - code) + row.correction;
		debug(6, "Kanji: %c%c f 0x%x s 0x%x base 0x%x c %d p %d chunk %d cr %d index %d", f, s, f, s, base, code,
		      row.offset[cr], s - code, cr, index);
		return index;
	}
	debug(4, "Invalid Char! f %x s %x base %x c %d p %d", f, s, base, code, 0);
	return 0;
}

// Draws into the overlay at twice the page's resolution: 9 by 9 page pixels become an 18 by 18
// cell, room for the glyph and one pixel of outline on each side.
void Screen::drawCharSJIS(uint16 c, int x, int y) {
	enum { kCell = 18, kGlyph = 16 };
	const uint8 glyphColour = _textColorsMap[1];
	const uint8 outlineColour = _textColorsMap[0];
	const bool outline = outlineColour != kOverlayTransparent;
	if (_curPage == 0 || _curPage == 1)
		addDirtyRect(x, y, 9, 9);
	uint8 *overlay = overlayOf(_curPage);
	if (!overlay) {
		warning("trying to draw SJIS char on unsupported page %d", _curPage);
		return;
	}
	// The glyph's 16 lines as 24-bit rows, the leftmost pixel at bit 23.
	uint32 glyph[kCell] = { 0 };
	// Bytes below the double-byte range give numbers before the ROM's first
	// glyph: those draw nothing, as numbers past its last do.
	const int index = sjisRomIndex(c);
	const uint32 at = index >= 0 ? (uint32)index * 32 : 0;
	if (_sjisFontData && index >= 0 && (uint64)at + 32 <= _sjisFontSize)
		for (int line = 0; line < kGlyph; ++line)
			glyph[line] = (uint32)((_sjisFontData[at + 2 * line] << 8) | _sjisFontData[at + 2 * line + 1]) << 8;

	uint8 cell[kCell * kCell];
	memset(cell, kOverlayTransparent, sizeof(cell));
	int shift = 0;
	if (outline) {
		// Spreads each glyph pixel over a 3 by 3 block, down and to the right. The glyph is then
		// drawn one pixel lower and further right, which centres it in its outline.
		uint32 mask[kCell] = { 0 };
		for (int line = 0; line < kGlyph; ++line)
			for (int k = 0; k < 3; ++k)
				mask[line + k] |= glyph[line];
		for (int line = 0; line < kCell; ++line) {
			mask[line] |= mask[line] >> 1;
			mask[line] |= mask[line] >> 1;
		}
		for (int line = 0; line + 1 < kCell; ++line)
			mask[line + 1] &= ~(glyph[line] >> 1);
		for (int line = 0; line < kCell; ++line)
			for (int col = 0; col < kCell; ++col)
				if (mask[line] & (0x800000u >> col))
					cell[line * kCell + col] = outlineColour;
		shift = 1;
	}
	for (int line = 0; line < kGlyph; ++line)
		for (int col = 0; col < kGlyph; ++col)
			if (glyph[line] & (0x800000u >> col))
				cell[(line + shift) * kCell + col + shift] = glyphColour;
	for (int line = 0; line < kCell; ++line) {
		const int oy = 2 * y + line;
		if (oy < 0 || oy >= SCREEN_OVL_H)
			continue;
		for (int col = 0; col < kCell; ++col) {
			const int ox = 2 * x + col;
			const uint8 pixel = cell[line * kCell + col];
			if (ox >= 0 && ox < SCREEN_OVL_W && pixel != kOverlayTransparent)
				overlay[oy * SCREEN_OVL_W + ox] = pixel;
		}
	}
}

// Entry 0, set from color2, is the background for drawChar but the outline for drawCharSJIS. Both
// entries change even if the position lets nothing be drawn.
void Screen::printText(const char *str, int x, int y, uint8 color1, uint8 color2) {
	if (isAmiga())
		return;
	_textColorsMap[0] = color2;
	_textColorsMap[1] = color1;
	if (x < 0)
		x = 0;
	else if (x >= SCREEN_W)
		return;
	if (y < 0)
		y = 0;
	else if (y >= SCREEN_H)
		return;

	const int startX = x;
	// Height of the last character drawn, 0 before the first. After a font of height 8, a
	// _charOffset of 2 moves the next line down by 10.
	int lineHeight = 0;
	for (const uint8 *p = (const uint8 *)str; *p; ++p) {
		const uint8 c = *p;
		if (c == kLineEnd) {
			x = startX;
			y += lineHeight + _charOffset;
			continue;
		}
		const int charWidth = getCharWidth(c);
		if (x + charWidth > SCREEN_W) {
			x = startX;
			y += lineHeight + _charOffset;
			if (y >= SCREEN_H)
				break;
		}
		if (_useSJIS && c >= 0x80 && p[1]) {
			drawCharSJIS((uint16)(c | (p[1] << 8)), x, y);
			++p;
			x += 9;
			lineHeight = 9;
			continue;
		}
		drawChar(c, x, y);
		x += charWidth;
		lineHeight = getFontHeight();
	}
}

} // End of namespace Kyra
