#ifndef QUEEN_FONTS_H
#define QUEEN_FONTS_H

#include "common/types.h"

namespace Queen {

// The engine's built-in 8x8 fonts: 256 glyphs of 8 bytes each. Byte r of
// glyph c is row r of character c, bit 7 its leftmost pixel.
extern const uint8 kRegularFont[256 * 8];
// Codes 128 to 255; below them both fonts share the regular font's ASCII.
extern const uint8 kRussianUpper[128 * 8];
extern const uint8 kHebrewUpper[128 * 8];

// The font for a game language (a Common::Language): the Hebrew and the
// Russian releases have their letters where their texts put them; every
// other language uses the regular font.
const uint8 *fontForLanguage(int32 language);

} // End of namespace Queen

#endif
