/*
 * Builds the engine's bitmap fonts and draws text, lines, rectangles and bitmaps directly into
 * 8-bit buffers. initFont points g_font at one of three fonts, each built on first use and kept;
 * currentFont falls back on the default one when no language was set. Measuring and drawing both
 * find their glyph through glyphOf, so a character's measured width is also the distance that
 * drawString moves on.
 */
#include "engines/touche/graphics.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"
#include "graphics/font.h"
#include "graphics/fontman.h"
#include "graphics/surface.h"

#include <string.h>

namespace Touche {

namespace {

// The three fonts: their glyph counts, and the widths that every one of
// them gives some characters (the game's texts are laid out for these).
struct FontShape {
	int glyphCount;
};

// Counts start at code 32: 142 glyphs cover codes 32 to 173, and 194 glyphs cover 32 to 225. The
// two shapes of 194 stay separate objects because fontFor tells shapes apart by address.
const FontShape kDefaultFontShape = { 142 };
const FontShape kFrenchGermanFontShape = { 194 };
const FontShape kSpanishFontShape = { 194 };

struct FixedWidth {
	uint8 chr;
	int width;
};

const FixedWidth kFixedWidths[] = {
	{ ' ', 8 }, { '!', 5 }, { 'A', 11 }, { 'B', 11 }, { 'C', 10 },
	{ 'a', 9 }, { 'b', 9 }, { 'c', 9 }, { 'd', 9 }, { 'e', 9 }
};

const int kGlyphHeight = 16;

// Built once from the program's own GUI font: each glyph is the GUI
// character drawn in the main colour with a one-pixel outline in the
// second colour, centred in its cell.
class BuiltFont {
public:
	explicit BuiltFont(const FontShape &shape) {
		_data.glyphCount = shape.glyphCount;
		// Two offset bytes per glyph have to exist beforehand, since buildGlyph writes them by
		// index.
		for (int i = 0; i < shape.glyphCount * 2; ++i)
			_offsets.push_back(0);
		for (int i = 0; i < shape.glyphCount; ++i)
			buildGlyph((uint8)(32 + i), i);
		// The pointers are taken after the last glyph is built, because a growing array may move
		// its storage.
		_data.offsets = &_offsets[0];
		_data.glyphs = &_glyphs[0];
		_data.glyphsSize = _glyphs.size();
	}

	const FontData &data() const { return _data; }

private:
	static int fixedWidth(uint8 chr) {
		for (uint i = 0; i < ARRAYSIZE(kFixedWidths); ++i)
			if (kFixedWidths[i].chr == chr)
				return kFixedWidths[i].width;
		return -1;
	}

	void buildGlyph(uint8 chr, int index) {
		const Graphics::Font *gui = FontMan.getFontByUsage(Graphics::FontManager::kFontUsageGUI);
		// Codes past plain ASCII are the releases' accented letters; they
		// are drawn as their GUI font draws them.
		int width = fixedWidth(chr);
		// Without a GUI font the glyphs stay blank but keep a width, 6 + 2 = 8 where none is
		// fixed. The finished font is kept, so a GUI font that appears later does not change it.
		const int guiWidth = gui ? gui->getCharWidth(chr) : 6;
		// The 2 extra columns hold the outline on both sides: a GUI width of 7 gives 9. The limit
		// of 16 keeps a row within two words and inside the cell's 18 columns.
		if (width < 0)
			width = CLIP(guiWidth + 2, 3, 16);
		const int height = kGlyphHeight;

		uint8 cell[kGlyphHeight][18];
		memset(cell, 0, sizeof(cell));
		if (gui && chr != ' ') {
			Graphics::Surface s;
			s.create(20, kGlyphHeight, 1);
			memset(s.pixels, 0, s.pitch * s.h);
			const int top = MAX(0, (height - gui->getFontHeight()) / 2);
			// Starts at column 1 or later to leave room for the left outline. For a cell 11 wide
			// and a GUI width of 7 that is 1 + (11 - 2 - 7) / 2 = 2.
			gui->drawChar(&s, chr, 1 + MAX(0, (width - 2 - guiWidth) / 2), top, 1);
			for (int y = 0; y < height; ++y)
				for (int x = 0; x < width && x < 18; ++x)
					cell[y][x] = ((const uint8 *)s.getBasePtr(x, y))[0] ? 1 : 0;
			s.free();
			for (int y = 0; y < height; ++y)
				for (int x = 0; x < width; ++x) {
					if (cell[y][x])
						continue;
					bool near = false;
					for (int dy = -1; dy <= 1 && !near; ++dy)
						for (int dx = -1; dx <= 1 && !near; ++dx) {
							const int yy = y + dy, xx = x + dx;
							// Looks for 1 and not for any set pixel: outline pixels are written as
							// 2 into the same cell during the scan and would otherwise spread the
							// outline further.
							near = yy >= 0 && yy < height && xx >= 0 && xx < width && cell[yy][xx] == 1;
						}
					if (near)
						cell[y][x] = 2;
				}
		}

		// A glyph takes at most 3 + 16 * 2 * 2 = 67 bytes, so 194 glyphs need no more than 12998
		// and the offset fits its two bytes.
		const uint32 offset = _glyphs.size();
		_offsets[index * 2] = offset & 0xFF;
		_offsets[index * 2 + 1] = offset >> 8;
		_glyphs.push_back(0);
		_glyphs.push_back((uint8)height);
		_glyphs.push_back((uint8)width);
		const int words = (width + 7) / 8;
		for (int y = 0; y < height; ++y)
			for (int w = 0; w < words; ++w) {
				uint16 bits = 0;
				for (int i = 0; i < 8; ++i) {
					const int x = w * 8 + i;
					const int v = x < width ? cell[y][x] : 0;
					// The leftmost pixel goes into the top two bits: value 2 at i = 3 is shifted
					// by 8 and adds 0x0200. drawChar undoes the same shift.
					bits |= v << (14 - 2 * i);
				}
				_glyphs.push_back(bits >> 8);
				_glyphs.push_back(bits & 0xFF);
			}
	}

	FontData _data;
	Common::Array<uint8> _offsets;
	Common::Array<uint8> _glyphs;
};

const FontData *g_font = 0;

const FontData &fontFor(const FontShape &shape) {
	if (&shape == &kFrenchGermanFontShape) {
		static BuiltFont font(shape);
		return font.data();
	}
	if (&shape == &kSpanishFontShape) {
		static BuiltFont font(shape);
		return font.data();
	}
	static BuiltFont font(shape);
	return font.data();
}

// The glyph of a character, or null (with a warning) when the font has none.
const uint8 *glyphOf(uint8 chr) {
	const FontData &font = currentFont();
	if (chr < 32 || chr >= 32 + font.glyphCount) {
		warning("Assertion failed chr >= 32 && chr < 32 + _fontSize (%s, %d): character %d skipped", __FILE__, __LINE__, chr);
		return 0;
	}
	const int i = chr - 32;
	const uint32 offset = font.offsets[i * 2] | (font.offsets[i * 2 + 1] << 8);
	// Covers the three header bytes only; drawChar checks the pixel rows itself.
	if (offset + 3 > font.glyphsSize)
		return 0;
	return font.glyphs + offset;
}

} // End of anonymous namespace

void initFont(int language) {
	switch (language) {
	case Common::FR_FRA:
	case Common::DE_DEU:
		g_font = &fontFor(kFrenchGermanFontShape);
		break;
	case Common::ES_ESP:
		g_font = &fontFor(kSpanishFontShape);
		break;
	default:
		g_font = &fontFor(kDefaultFontShape);
		break;
	}
}

const FontData &currentFont() {
	if (!g_font)
		initFont(Common::EN_ANY);
	return *g_font;
}

int fontGlyphCount() {
	return currentFont().glyphCount;
}

int getCharWidth(uint8 chr) {
	const uint8 *glyph = glyphOf(chr);
	return glyph ? glyph[2] : 0;
}

int getStringWidth(const char *str) {
	int w = 0;
	while (*str) {
		const uint8 chr = (uint8)*str++;
		w += getCharWidth(chr);
		// Looks at the following character, after the current one is counted: "ab\c" measures a
		// and b, while a backslash in first place is counted like any character.
		if (*str == '\\')
			break;
	}
	return w;
}

int drawChar(uint8 *dst, int dstPitch, uint8 chr, int x, int y, uint16 color) {
	const uint8 *glyph = glyphOf(chr);
	if (!glyph)
		return 0;
	const int height = glyph[1];
	const int width = glyph[2];
	const int words = (width + 7) / 8;
	const uint8 *bits = glyph + 3;
	const FontData &font = currentFont();
	// Checks the whole bitmap before the first pixel is written, so a glyph is drawn entirely or
	// not at all.
	if ((uint32)(bits - font.glyphs) + (uint32)(height * words * 2) > font.glyphsSize)
		return 0;
	uint8 *row = dst + y * dstPitch + x;
	for (int j = 0; j < height; ++j) {
		for (int i = 0; i < width; ++i) {
			// Pixel 10, for example, lies in the second word, bytes 2 and 3, and is shifted down
			// by 14 - 2 * 2 = 10.
			const uint16 word = (bits[(i / 8) * 2] << 8) | bits[(i / 8) * 2 + 1];
			const int v = (word >> (14 - 2 * (i % 8))) & 3;
			if (v == 1)
				row[i] = color & 0xFF;
			else if (v >= 2)
				row[i] = color >> 8;
		}
		bits += words * 2;
		row += dstPitch;
	}
	return width;
}

void drawString(uint8 *dst, int dstPitch, uint16 color, int x, int y, const char *str) {
	// A character without a glyph moves x by 0. A backslash does not end the text here, unlike in
	// getStringWidth.
	while (*str)
		x += drawChar(dst, dstPitch, (uint8)*str++, x, y, color);
}

void fillRect(uint8 *dst, int dstPitch, int x, int y, int w, int h, uint8 color) {
	dst += y * dstPitch + x;
	while (h-- > 0) {
		memset(dst, color, w);
		dst += dstPitch;
	}
}

void drawLine(uint8 *dst, int dstPitch, int x1, int y1, int x2, int y2, uint8 color) {
	if (x1 < 0 || y1 < 0 || x2 < 0 || y2 < 0) {
		warning("Assertion failed x1 >= 0 && y1 >= 0 && x2 >= 0 && y2 >= 0 (%s, %d): line (%d, %d) - (%d, %d) not drawn", __FILE__,
			__LINE__, x1, y1, x2, y2);
		return;
	}
	const int dx = ABS(x2 - x1), dy = ABS(y2 - y1);
	const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
	int x = x1, y = y1;
	if (dy < dx) {
		// Steps along the longer axis and moves on the shorter one when err drops below 0; both
		// ends are drawn. From (0, 0) to (4, 2) err starts at 2 and the pixels are (0, 0), (1, 0),
		// (2, 1), (3, 1), (4, 2). Equal ends go through the other branch and give one pixel.
		int err = dx / 2;
		for (int i = 0; i <= dx; ++i) {
			dst[y * dstPitch + x] = color;
			x += sx;
			err -= dy;
			if (err < 0) {
				y += sy;
				err += dx;
			}
		}
	} else {
		int err = dy / 2;
		for (int i = 0; i <= dy; ++i) {
			dst[y * dstPitch + x] = color;
			y += sy;
			err -= dx;
			if (err < 0) {
				x += sx;
				err += dy;
			}
		}
	}
}

void drawRect(uint8 *dst, int dstPitch, int x, int y, int w, int h, uint8 color1, uint8 color2) {
	// The far edges are inside the rectangle: x = 5 and w = 10 give x2 = 14. The last two lines
	// start one pixel in, so the top right and bottom left corners keep color1.
	const int x2 = x + w - 1, y2 = y + h - 1;
	drawLine(dst, dstPitch, x, y, x2, y, color1);
	drawLine(dst, dstPitch, x, y, x, y2, color1);
	drawLine(dst, dstPitch, x2, y + 1, x2, y2, color2);
	drawLine(dst, dstPitch, x + 1, y2, x2, y2, color2);
}

void copyRect(uint8 *dst, int dstPitch, int dstX, int dstY, const uint8 *src, int srcPitch, int srcX, int srcY, int w, int h, int flags) {
	if (w <= 0 || h <= 0)
		return;
	dst += dstY * dstPitch + dstX;
	src += srcY * srcPitch + srcX;
	while (h--) {
		if (flags & kCopyTransparent) {
			for (int i = 0; i < w; ++i)
				if (src[i] != 0)
					dst[i] = src[i];
		} else {
			// memmove, because source and destination may overlap within a row when both are in
			// one buffer.
			memmove(dst, src, w);
		}
		dst += dstPitch;
		src += srcPitch;
	}
}

// Uses the source only as a mask: its non-zero pixels are all painted in the one given colour,
// which gives a silhouette.
void fillBitmapShape(uint8 *dst, int dstPitch, int dstX, int dstY, const uint8 *src, int srcPitch, int srcX, int srcY, int w, int h, uint8 color) {
	if (w <= 0 || h <= 0)
		return;
	dst += dstY * dstPitch + dstX;
	src += srcY * srcPitch + srcX;
	while (h--) {
		for (int i = 0; i < w; ++i)
			if (src[i] != 0)
				dst[i] = color;
		dst += dstPitch;
		src += srcPitch;
	}
}

} // End of namespace Touche
