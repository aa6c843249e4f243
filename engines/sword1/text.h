#ifndef SWORD1_TEXT_H
#define SWORD1_TEXT_H

#include "common/types.h"
#include "engines/sword1/resman.h"

namespace Sword1 {

class ObjectMan;

enum {
	MAX_TEXT_OBS = 3,
	MAX_LINES = 30,
	OVERLAP = 3,
	LETTER_COL = 193,
	BORDER_COL = 200,
	CZECH_FONT_ID = 0x04000004,
	GAME_FONT_ID = 0x04000000,
	TEXT_OBJECT_BASE = 0x950000
};

// Lines of game text drawn in the game font as sprites, one per text object
// of the text section.
class Text {
public:
	Text(ObjectMan *objMan, ResMan *resMan, bool czechVersion);
	~Text();

	uint32 lowTextManager(const uint8 *text, int32 width, uint8 pen);
	void buildTextSprite(uint8 slot, const uint8 *text, uint16 maxWidth, uint8 pen);
	FrameHeader *spriteOf(uint32 textTarget);
	void freeTextSprite(uint8 slot);
	// The size of a built sprite; 0 x 0 for an empty slot.
	void spriteSize(uint8 slot, uint16 &width, uint16 &height);

	uint16 glyphWidth(uint8 code);
	uint16 drawGlyph(uint8 code, uint8 *dest, uint16 pitch, uint16 roomLeft, uint16 roomBelow, uint8 pen);

	int spriteCount() const { return _textCount; }

private:
	struct LineInfo {
		uint16 width;
		uint16 length;
	};
	uint16 splitLines(const uint8 *text, uint16 maxWidth, LineInfo *lines);
	// The glyph's frame with its pixels inside the font, or null.
	FrameHeader *glyph(uint8 code);

	uint8 *_font;
	uint8 _textCount;
	uint16 _charHeight, _joinWidth;
	ObjectMan *_objMan;
	ResMan *_resMan;
	FrameHeader *_textBlocks[MAX_TEXT_OBS];
	uint32 _fontId;
	// The codes the font lacks that have been warned of: a damaged font
	// warned again for every letter of every text drawn.
	uint32 _warnedCodes[256 / 32];
};

} // End of namespace Sword1

#endif
