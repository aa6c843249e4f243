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

private:
	struct Glyph {
		uint16 width, height;
		byte transparency;
		// width x height pixels in the store.
		uint32 offset;
	};

	void loadFont(const char *filename);
	int checkedGlyph(int chr, const char *what) const;

	KlermEngine *_vm;
	int _numChars;
	Glyph _chars[kMaxChars];
	byte *_store;
};

} // End of namespace Klerm

#endif
