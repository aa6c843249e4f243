#ifndef TEST_ENGINES_GOB_SPRITE_WRITER_H
#define TEST_ENGINES_GOB_SPRITE_WRITER_H

// Packed sprites and ".let" fonts:
//
//   Bytes raw = GobFixture::rawSprite(pixels);              // 1 2 2, pixels
//   Bytes v1 = GobFixture::lzssSpriteV1(pixels);            // 1 2 0, count, stream
//   Bytes rle = GobFixture::runLengthSprite(pixels);        // 16-colour runs
//   GobFixture::LetFont f; f.width = 8; f.height = 8; f.first = 'A'; f.last = 'B';
//   f.glyphs = { rowsOfA, rowsOfB };  Bytes let = GobFixture::writeLetFont(f);

#include "test/engines/gob/stk_writer.h"

#include <vector>

namespace GobFixture {

Bytes rawSprite(const Bytes &pixels);
// The count is the number of pixels; the stream is that of the archives.
Bytes lzssSpriteV1(const Bytes &pixels);
// The short form of version 2 (count 32-bit, window as version 1).
Bytes lzssSpriteV2(const Bytes &pixels);
// Pixels 0-15 as runs (one-byte runs up to 8, two-byte runs beyond).
Bytes runLengthSprite(const Bytes &pixels);

struct LetFont {
	int width = 8;
	int height = 8;
	int first = 'A';
	int last = 'A';
	// One glyph per code: height rows of 1 byte (width up to 8) or 2.
	std::vector<Bytes> glyphs;
	// Advance widths, one per code; empty: no table.
	Bytes widths;
};

Bytes writeLetFont(const LetFont &font);
// An 8x8 font whose glyphs from first to last are solid squares.
Bytes solidLetFont(int first = 'A', int last = 'B');
// An 8x8 font of solid digits and an 'X' drawn as its left column only, to
// tell where a letter lands over a value.
Bytes digitsAndXLetFont();

} // End of namespace GobFixture

#endif
