#ifndef KLERM_CHARSET_H
#define KLERM_CHARSET_H

#include "common/rect.h"
#include "common/types.h"
#include "engines/klerm/gfx.h"

namespace Klerm {

class KlermEngine;

// Draws the characters of one game font at a text cursor into a virtual
// screen or the text surface over the main screen, and measures text.
class CharsetRenderer {
public:
	explicit CharsetRenderer(KlermEngine *vm);
	virtual ~CharsetRenderer() {}

	virtual void printChar(int chr, bool ignoreCharsetMask) = 0;
	// chr in the current colour with its top-left at the start of dst, a
	// surface of w x h pixels; neither the cursor nor the bounds move.
	virtual void drawChar(int chr, byte *dst, int pitch, int w, int h) {}
	virtual void setCurID(int id) = 0;
	virtual int getFontHeight() const = 0;
	virtual int getCharHeight(uint16 chr) const { return getFontHeight(); }
	virtual int getCharWidth(uint16 chr) const = 0;
	virtual void setColor(byte color);

	int getCurID() const { return _curId; }
	int getStringWidth(int mode, const byte *text);
	void insertLineBreaks(int mode, byte *text, int start, int maxWidth);
	// CGA and Hercules show only a few of the 16 colours.
	void applyRenderModeColor();

	Common::Rect _textBounds;
	int32 _top, _left, _lineStartLeft, _right;
	byte _color;
	bool _center;
	bool _hasMask;
	int32 _textScreenNumber;
	bool _firstChar;
	bool _ignoreOffsetX;
	// The next classic glyph goes to the background buffer and is copied to
	// the screen from there, so that restoring the background keeps it.
	bool _drawToBackground;

protected:
	// Whether c starts an escape code of the version's texts.
	bool isEscapeByte(byte c) const;
	// The byte before the text codes of HE 72 and later.
	byte heCodeChar() const;
	// Whether chr is a double-byte character or its first half.
	bool isDoubleByte(int chr) const;
	// The width the character c at the end of a measured text adds; the
	// second half of a double-byte character is passed over.
	int measureCharacter(byte c, const byte *&next) const;

	KlermEngine *_vm;
	byte _curId;
};

// The renderers of the games whose fonts are charset resources.
class CharsetRendererCommon : public CharsetRenderer {
public:
	explicit CharsetRendererCommon(KlermEngine *vm);

	void setCurID(int id) override;
	// With a double-byte font, its glyphs' height and a row.
	int getFontHeight() const override;
	void setShadow(bool on);

protected:
	// The charset resource id, checked against the index and the rows of
	// charset colours; null when it is not there.
	const byte *charsetResource(int id, uint32 *size);

	// The cursor's part of printing a glyph of a fixed height: the bounds,
	// the dirty marks, the mask, the glyph through drawFixedGlyph at the
	// cursor, and _left moved on. shadow: the columns and rows it adds.
	void printFixedGlyph(VirtScreen *vs, const byte *src, int width, int height, int shadow, bool ignoreCharsetMask);
	// Draws src with its top-left at the start of dst, a surface of w x h
	// pixels whose first row is row drawTop of the screen.
	virtual void drawFixedGlyph(byte *dst, int pitch, int w, int h, const byte *src, int drawTop, int width,
	                            int height) {}
	// Set bits in the current colour, with the shadow; a new source byte
	// every 8 columns and at each row; clipped to a surface of w x h whose
	// row drawTop dst's row is, rows above it skipped.
	void drawBitmap1bpp(byte *dst, int pitch, int w, int h, const byte *src, int drawTop, int width, int height);
	// The glyph of a double-byte character; null when the font has none.
	const byte *doubleByteGlyph(int chr) const;

	const byte *_fontData;
	const byte *_fontEnd;
	int _bitsPerPixel;
	int _fontHeight;
	int _numChars;
	byte _shadowColor;
	// 0 none, 1 the FM-TOWNS shadow, 2 the others'.
	int _shadowMode;
};

// The fixed-height 1-bit fonts of version 3: 8 x 8 glyphs, each with its
// own advance.
class CharsetRendererV3 : public CharsetRendererCommon {
public:
	explicit CharsetRendererV3(KlermEngine *vm);

	void setCurID(int id) override;
	int getCharWidth(uint16 chr) const override;
	void printChar(int chr, bool ignoreCharsetMask) override;
	void drawChar(int chr, byte *dst, int pitch, int w, int h) override;
	void setColor(byte color) override;

protected:
	void drawFixedGlyph(byte *dst, int pitch, int w, int h, const byte *src, int drawTop, int width,
	                    int height) override;
	// The glyph of chr, null past the font.
	const byte *glyph(uint16 chr) const;

	const byte *_widthTable;
	// The glyph being printed is a double-byte one, drawn at its full width.
	bool _printingTwoByte;
};

// The 8 x 8 font of versions 0 to 2 for a language: 128 characters of 8
// rows, bit 7 the leftmost pixel.
enum { kV2FontChars = 128, kV2FontBytes = kV2FontChars * 8 };
void buildV2Font(int language, byte *font);

// The built-in fonts of versions 0 to 2, one per language, every character
// 8 x 8.
class CharsetRendererV2 : public CharsetRendererV3 {
public:
	CharsetRendererV2(KlermEngine *vm, int language);

	void setCurID(int id) override {}
	int getCharWidth(uint16 chr) const override { return 8; }

private:
	byte _font[kV2FontBytes];
};

// The NES text: characters are tiles of the background pattern table,
// chosen through the character map (costume 77).
class CharsetRendererNES : public CharsetRendererCommon {
public:
	explicit CharsetRendererNES(KlermEngine *vm) : CharsetRendererCommon(vm), _tileMap(0), _tileMapSize(0) {}

	void setCurID(int id) override {}
	int getFontHeight() const override { return 8; }
	int getCharWidth(uint16 chr) const override { return 8; }
	void printChar(int chr, bool ignoreCharsetMask) override;
	void drawChar(int chr, byte *dst, int pitch, int w, int h) override;

protected:
	void drawFixedGlyph(byte *dst, int pitch, int w, int h, const byte *src, int drawTop, int width,
	                    int height) override;

private:
	void loadTileMap();
	// The tile of chr; null when the map has none for it.
	const byte *tile(int chr) const;

	const byte *_tileMap;
	uint32 _tileMapSize;
};

class NutRenderer;

// The NUT fonts of version 8: each charset number is a font file, loaded
// when first chosen and kept.
class CharsetRendererNut : public CharsetRenderer {
public:
	enum { kMaxFonts = 5 };

	explicit CharsetRendererNut(KlermEngine *vm);
	~CharsetRendererNut() override;

	void setCurID(int id) override;
	int getFontHeight() const override;
	int getCharHeight(uint16 chr) const override;
	int getCharWidth(uint16 chr) const override;
	void printChar(int chr, bool ignoreCharsetMask) override;

private:
	const NutRenderer &current() const;

	NutRenderer *_fonts[kMaxFonts];
	NutRenderer *_current;
};

// The packed multi-bit fonts of versions 4 to 7.
class CharsetRendererClassic : public CharsetRendererCommon {
public:
	explicit CharsetRendererClassic(KlermEngine *vm) : CharsetRendererCommon(vm) {}

	int getCharWidth(uint16 chr) const override;
	void printChar(int chr, bool ignoreCharsetMask) override;
	void drawChar(int chr, byte *dst, int pitch, int w, int h) override;

private:
	// The glyph of chr: its offset from the font header, 0 when none.
	uint32 glyphOffset(uint16 chr) const;
	// A glyph of width x height values of _bitsPerPixel bits at (x, y) of a
	// surface of w x h, through the charset colour map; what lies outside
	// is decoded but not drawn.
	void drawPackedGlyph(byte *base, int pitch, int w, int h, int x, int y, const byte *src, const byte *srcEnd,
	                     int width, int height);
	// The HE fonts of 8 bits a pixel (and of 0 from HE 90) keep their
	// glyphs as run-length images.
	bool isWizGlyphFont() const;
	void drawWizGlyph(const byte *src, const byte *srcEnd, int width, int height, VirtScreen *vs,
	                  bool ignoreCharsetMask);
	void drawGlyphToScreen(bool twoByte, const byte *src, const byte *srcEnd, int width, int height, int drawWidth,
	                       int drawHeight, VirtScreen *vs, bool ignoreCharsetMask);
};

} // End of namespace Klerm

#endif
