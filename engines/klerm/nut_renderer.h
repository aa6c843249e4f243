#ifndef KLERM_NUT_RENDERER_H
#define KLERM_NUT_RENDERER_H

#include "common/types.h"

namespace Klerm {

class KlermEngine;

// A bitmap font in the NUT format: one frame a character, each one glyph
// of its own size and codec.
class NutRenderer {
public:
	enum { kMaxChars = 256 };

	// Loads the font; a file that is missing or not a NUT font stops the
	// game.
	NutRenderer(KlermEngine *vm, const char *filename);
	virtual ~NutRenderer();

	int getNumChars() const { return _numChars; }
	// A character with bit 0x80 in two-byte mode measures half a two-byte
	// character; otherwise its glyph (the low byte).
	int getCharWidth(int chr) const;
	int getCharHeight(int chr) const;
	// Glyph chr with its top-left at (x, y) of a w x h surface, clipped:
	// value 1 in the colour, the glyph's transparent value not at all, any
	// other value as it is.
	void drawGlyph(byte *dst, int pitch, int w, int h, int chr, int x, int y, byte color) const;
	// A character of the engine's two-byte font in the colour, clipped.
	void drawTwoByteGlyph(byte *dst, int pitch, int w, int h, int chr, int x, int y, byte color) const;
	// Glyph chr into a buffer of the screen's size, clipped; values 0 and
	// 231 are transparent.
	void drawFrame(byte *dst, int chr, int x, int y) const;
	// The glyph's pixels, width x height bytes; unpacked into a buffer that
	// the next call overwrites.
	const byte *unpackGlyph(int chr) const;
	// The value of glyph chr (below getNumChars) that is not drawn.
	byte getCharTransparency(int chr) const { return _chars[chr & 0xFF].transparency; }
	// How the glyphs are stored: 1, 2 or 4 bits a pixel for fonts of at
	// most 16 colours, else 8.
	int bitsPerPixel() const { return _bitsPerPixel; }

private:
	struct Glyph {
		uint16 width, height;
		byte transparency;
		// width x height pixels in the store.
		uint32 offset;
	};

	void loadFont(const char *filename);
	// Stores the glyphs of at most 16 colours as indexes of fewer bits.
	void packGlyphs(const char *filename, const bool *used, uint32 largestGlyph);

	KlermEngine *_vm;
	int _numChars;
	Glyph _chars[kMaxChars];
	byte *_store;
	int _bitsPerPixel;
	// The colour of each packed index.
	byte _paletteMap[16];
	// Where packed glyphs are unpacked; none at 8 bits a pixel.
	byte *_scratch;
	// The glyph unpacked there (-1: none): a glyph drawn again is not
	// unpacked again.
	mutable int _scratchGlyph;
};

} // End of namespace Klerm

#endif
