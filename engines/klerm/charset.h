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

protected:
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
	// Double-byte glyphs may stand taller than the charset's.
	int getFontHeight() const override;
	void setShadow(bool on);

protected:
	// The glyph of a double-byte character; null when the font has none.
	const byte *doubleByteGlyph(int chr) const;
	// Set bits of width x height rows (a new byte every 8 columns) in the
	// current colour, with the shadow; clipped to a surface of w x h, rows
	// above it skipped.
	void drawBitmap1bpp(byte *dst, int pitch, int w, int h, const byte *src, int drawTop, int width, int height);

	// The charset resource id, checked against the index and the rows of
	// charset colours; null when it is not there.
	const byte *charsetResource(int id, uint32 *size);

	// The cursor's part of printing a glyph of a fixed height: the bounds,
	// the dirty marks, the mask, the glyph through drawFixedGlyph at the
	// cursor, and _left moved on by width. drawnWidth: the columns the glyph
	// has (a charset glyph may advance further); shadow: the columns and
	// rows it adds.
	void printFixedGlyph(VirtScreen *vs, const byte *src, int width, int drawnWidth, int height, int shadow,
	                     bool ignoreCharsetMask);
	// Draws src, width x height, with its top-left at the start of dst, a
	// surface of w x h pixels whose first row is row drawTop of the screen.
	virtual void drawFixedGlyph(byte *dst, int pitch, int w, int h, const byte *src, int drawTop, int width,
	                            int height) {}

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
	void drawPackedGlyph(byte *dst, int pitch, int surfaceHeight, const byte *src, const byte *srcEnd, int drawTop,
	                     int width, int height);
	// A double-byte glyph (null: none) or the charset's packed one, into
	// columns x surfaceHeight pixels at dst.
	void drawGlyph(bool cjk, byte *dst, int pitch, int columns, int surfaceHeight, const byte *pixels, int drawTop,
	               int width, int height);
};

} // End of namespace Klerm

#endif
