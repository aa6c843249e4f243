/*
 * Holds the game's bitmap fonts and measures and draws text with them. The constructor runs
 * loadFont for each font, which appends a FontRecord with a plain set and an outline set made from
 * it. A record's place in that load order is the font id other methods take. Text passes from
 * drawText or drawTextInRect through drawStyled to drawGlyphs, which picks glyphs by the drawnAs
 * tables.
 */
#ifndef SAGA_FONT_H
#define SAGA_FONT_H

#include "common/array.h"
#include "common/rect.h"
#include "common/types.h"

namespace Graphics {
struct Surface;
}

namespace Saga {

class SagaEngine;

enum {
	FONT_CHARCOUNT = 256,
	// Three sizes take 6 bytes, the column table 256 * 2 = 512, and widths, flags and advances 256
	// each: 6 + 512 + 768 = 1286.
	kFontHeaderSize = 1286
};

enum FontEffectFlags {
	kFontNormal = 0,
	kFontOutline = 1 << 0,
	kFontShadow = 1 << 1,
	kFontBold = 1 << 2,
	kFontCentered = 1 << 3,
	kFontDontmap = 1 << 4
};

enum KnownFont {
	kKnownFontSmall = 0,
	kKnownFontMedium = 1,
	kKnownFontBig = 2,
	kKnownFontPause = 3,
	kKnownFontScript = 4,
	kKnownFontVerb = 5
};

struct GlyphEntry {
	// In bytes from the start of a bitmap row; 0 marks a character without a glyph, except for
	// '!'.
	int columnOffset;
	int byteCount;
	int pixelWidth;
	byte flagByte;
	int advance;
};

struct GlyphSet {
	int glyphHeight;
	int glyphWidth;
	int rowBytes;
	GlyphEntry glyphs[FONT_CHARCOUNT];
	byte *bitmap;  // glyphHeight rows of rowBytes
	// The glyph each text byte is drawn as, through the code page and as it
	// stands (kFontDontmap).
	byte drawnAs[2][FONT_CHARCOUNT];
};

struct FontRecord {
	GlyphSet plainSet;
	GlyphSet outlineSet;
};

class Font {
public:
	explicit Font(SagaEngine *vm);
	~Font();

	void loadFont(int fontResourceId);

	// A count of 0 takes the whole string.
	int textWidth(int fontId, const char *text, size_t count, int flags);
	int wrappedHeight(int fontId, const char *text, int width, int flags);
	void drawStyled(int fontId, Graphics::Surface &surface, const char *text, size_t count, const Common::Point &point,
		int colour, int effectColour, int flags);
	void drawText(int fontId, Graphics::Surface &surface, const char *text, const Common::Point &point, int colour,
		int effectColour, int flags);
	void drawTextInRect(int fontId, Graphics::Surface &surface, const char *text, const Common::Rect &rect, int colour,
		int effectColour, int flags);
	int fontIdFor(int kind) const;

	int glyphHeight(int fontId);
	int loadedCount() const { return (int)_fonts.size(); }

private:
	FontRecord &validate(int fontId);
	// The width of the word at pos and where it ends.
	int measureWord(int fontId, const char *text, size_t pos, size_t length, int flags, size_t &end);
	void createOutline(const GlyphSet &plain, GlyphSet &outline);
	void drawGlyphs(const GlyphSet &set, Graphics::Surface &surface, const char *text, size_t count,
		const Common::Point &point, int colour, int flags);

	SagaEngine *_vm;
	bool _initialized;
	// Owned: the destructor frees both bitmaps and the record.
	Common::Array<FontRecord *> _fonts;
};

} // End of namespace Saga

#endif
