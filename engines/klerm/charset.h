#ifndef KLERM_CHARSET_H
#define KLERM_CHARSET_H

#include "common/rect.h"
#include "common/types.h"

namespace Klerm {

class KlermEngine;

// The packed multi-bit fonts of versions 4 to 7: glyphs drawn at a text
// cursor into a virtual screen or the text surface over the main screen.
class CharsetRendererClassic {
public:
	explicit CharsetRendererClassic(KlermEngine *vm);

	void setCurID(int id);
	int getCurID() const { return _curId; }
	int getFontHeight() const { return _fontHeight; }
	int getCharWidth(uint16 chr) const;
	void setColor(byte color);
	void printChar(int chr, bool ignoreCharsetMask);
	// chr in the current colour with its top-left at the start of dst, a
	// surface of w x h pixels; rows past h are not drawn.
	void drawChar(int chr, byte *dst, int pitch, int w, int h);
	int getStringWidth(int mode, const byte *text);
	void insertLineBreaks(int mode, byte *text, int start, int maxWidth);

	Common::Rect _textBounds;
	int32 _top, _left, _lineStartLeft, _right;
	byte _color;
	bool _center;
	bool _hasMask;
	int32 _textScreenNumber;
	bool _firstChar;
	bool _ignoreOffsetX;

private:
	// CGA and Hercules show only a few of the 16 colours.
	void applyRenderModeColor();
	// The glyph of chr: its offset from the font header, 0 when none.
	uint32 glyphOffset(uint16 chr) const;
	void drawPackedGlyph(byte *dst, int pitch, int surfaceHeight, const byte *src, const byte *srcEnd, int drawTop,
	                     int width, int height);

	KlermEngine *_vm;
	byte _curId;
	const byte *_fontData;
	const byte *_fontEnd;
	int _bitsPerPixel;
	int _fontHeight;
	int _numChars;
};

} // End of namespace Klerm

#endif
