#ifndef SWORD2_MAKETEXT_H
#define SWORD2_MAKETEXT_H

#include "common/types.h"

namespace Sword2 {

class Sword2Engine;

enum {
	MAX_text_blocs = 56,
	MAX_LINES = 30,
	// Far more than a screen of text.
	MAX_TEXT_SPRITE_PIXELS = 1 << 20,
	// Pixel values of glyphs.
	LETTER_COL = 193,
	BORDER_COL = 200,
	BORDER_PEN = 194
};

// Fonts by language.
enum {
	ENGLISH_SPEECH_FONT_ID = 341,
	ENGLISH_CONTROLS_FONT_ID = 2005,
	FINNISH_SPEECH_FONT_ID = 956,
	FINNISH_CONTROLS_FONT_ID = 959,
	POLISH_SPEECH_FONT_ID = 955,
	POLISH_CONTROLS_FONT_ID = 3686,
	CONSOLE_FONT_ID = 340
};

// How a text bloc's point lies on its text.
enum {
	NO_JUSTIFICATION = 0,
	POSITION_AT_CENTRE_OF_BASE = 1,
	POSITION_AT_CENTRE_OF_TOP = 2,
	POSITION_AT_LEFT_OF_TOP = 3,
	POSITION_AT_RIGHT_OF_TOP = 4,
	POSITION_AT_LEFT_OF_BASE = 5,
	POSITION_AT_RIGHT_OF_BASE = 6,
	POSITION_AT_LEFT_OF_CENTRE = 7,
	POSITION_AT_RIGHT_OF_CENTRE = 8
};

struct LineInfo {
	uint16 width;
	uint16 length;
};

struct TextBloc {
	int16 x, y;
	uint16 type;
	byte *text_mem;
};

// Text drawn from bitmap fonts into sprites: a sentence split into centred
// lines, recoloured with a pen and a border colour, kept in one of 56 blocs
// that are drawn every frame until released.
class TextMaker {
public:
	explicit TextMaker(Sword2Engine *vm);
	~TextMaker();

	// A sprite: an 8-byte frame header (0, width, height) and the pixels;
	// the caller frees it with free().
	byte *makeTextSprite(const byte *sentence, uint16 maxWidth, uint8 pen, uint32 fontRes, uint8 border = BORDER_PEN);
	// The bloc number, from 1.
	uint32 addTextBloc(const byte *text, int16 x, int16 y, uint16 width, uint8 pen, uint32 type, uint32 fontRes,
	                   uint8 justification);
	void releaseTextBloc(uint32 n);
	void printTextBlocs();
	const TextBloc &bloc(int n) const { return _blocs[n]; }

	uint16 glyphWidth(byte ch, uint32 fontRes);
	uint16 glyphHeight(uint32 fontRes);

	// The fonts for the language of the game's texts, and the caption.
	void detectTextLanguage();
	void selectFonts(int language);
	static bool speechWanted(uint32 speechNo);

	uint32 _speechFont, _panelFont, _panelAltFont;

private:
	uint16 splitLines(const byte *sentence, uint16 maxWidth, uint32 fontRes, LineInfo *lines);
	byte *composeTextSprite(const byte *sentence, uint32 fontRes, uint8 pen, const LineInfo *lines, uint16 noOfLines);
	void setSpacing(uint32 fontRes);

	Sword2Engine *_vm;
	TextBloc _blocs[MAX_text_blocs];
	int8 _lineGap, _charGap;
	uint8 _borderColour;
};

} // End of namespace Sword2

#endif
