#include "engines/sword1/text.h"

#include "common/debug.h"
#include "engines/sword1/objectman.h"

#include <stdlib.h>
#include <string.h>

namespace Sword1 {

namespace {

// Far more than any screen of text.
const uint64 kMaxTextSpritePixels = 64u << 20;

} // End of anonymous namespace

namespace {

const uint8 kFirstGlyph = 32;
// Codes below the font's first character are measured and drawn as this.
const uint8 kStandInGlyph = 64;

void fail(const char *what, int line) {
	error("Assertion failed %s (engines/sword1/text, %d)", what, line);
}

} // End of anonymous namespace

Text::Text(ObjectMan *objMan, ResMan *resMan, bool czechVersion)
	: _textCount(0), _objMan(objMan), _resMan(resMan), _fontId(czechVersion ? CZECH_FONT_ID : GAME_FONT_ID) {
	_font = (uint8 *)_resMan->acquireData(_fontId);
	FrameHeader *space = glyph(' ');
	if (!space)
		error("Text: the font %d has no characters", _fontId);
	const uint16 spaceWidth = _resMan->frameWidth(space);
	_joinWidth = spaceWidth > 2 * OVERLAP ? spaceWidth - 2 * OVERLAP : 0;
	_charHeight = _resMan->frameHeight(space);
	for (int i = 0; i < MAX_TEXT_OBS; i++)
		_textBlocks[i] = 0;
	memset(_warnedCodes, 0, sizeof(_warnedCodes));
}

Text::~Text() {
	for (int i = 0; i < MAX_TEXT_OBS; i++)
		free(_textBlocks[i]);
}

FrameHeader *Text::glyph(uint8 code) {
	if (code < kFirstGlyph)
		code = kStandInGlyph;
	const char *failure;
	FrameHeader *frame = _resMan->findFrame(_font, code - kFirstGlyph, failure);
	if (!frame)
		return 0;
	// The glyph's pixels must lie inside the font too.
	const uint32 fontLength = _resMan->resourceLength(_fontId);
	const uint32 at = (uint32)((uint8 *)frame - _font) + FRAME_HEADER_SIZE;
	const uint32 pixels = (uint32)_resMan->frameWidth(frame) * _resMan->frameHeight(frame);
	if (at > fontLength || fontLength - at < pixels)
		return 0;
	return frame;
}

uint16 Text::glyphWidth(uint8 code) {
	FrameHeader *frame = glyph(code);
	return frame ? _resMan->frameWidth(frame) : 0;
}

uint16 Text::drawGlyph(uint8 code, uint8 *dest, uint16 pitch, uint16 roomLeft, uint16 roomBelow, uint8 pen) {
	FrameHeader *frame = glyph(code);
	if (!frame) {
		uint32 &warned = _warnedCodes[code / 32];
		if (!(warned & (1u << (code % 32)))) {
			warned |= 1u << (code % 32);
			warning("Text: the font has no character %d", code);
		}
		return 0;
	}
	const uint16 width = _resMan->frameWidth(frame), height = _resMan->frameHeight(frame);
	const uint8 *source = (const uint8 *)frame + FRAME_HEADER_SIZE;
	// Clipped to the sprite: a glyph taller or wider than the room left
	// draws only what fits.
	const uint16 drawWidth = width < roomLeft ? width : roomLeft;
	const uint16 drawHeight = height < roomBelow ? height : roomBelow;
	for (uint16 y = 0; y < drawHeight; y++) {
		uint8 *row = dest + y * pitch;
		const uint8 *from = source + y * width;
		for (uint16 x = 0; x < drawWidth; x++) {
			if (from[x] == LETTER_COL)
				row[x] = pen;
			else if (from[x] == BORDER_COL && !row[x])
				row[x] = BORDER_COL;
		}
	}
	return width;
}

uint32 Text::lowTextManager(const uint8 *text, int32 width, uint8 pen) {
	if (_textCount + 1 > MAX_TEXT_OBS)
		error("Text::lowTextManager: MAX_TEXT_OBS exceeded!");
	uint32 textObjId = TEXT_OBJECT_BASE - 1;
	Compact *cpt;
	do {
		textObjId++;
		cpt = _objMan->fetchObject(textObjId);
	} while (cpt->status);
	cpt->status = ST_FRONT_LAYER;
	const uint8 slot = (uint8)(textObjId & 0xFF);
	if (slot >= MAX_TEXT_OBS)
		fail("textTarget < MAX_TEXT_OBS", __LINE__);
	buildTextSprite(slot, text, (uint16)width, pen);
	return textObjId;
}

uint16 Text::splitLines(const uint8 *text, uint16 maxWidth, LineInfo *lines) {
	uint16 lineNo = 0;
	bool firstWord = true;
	while (*text) {
		uint16 wordWidth = 0, wordLength = 0;
		while (*text && *text != ' ') {
			wordWidth += glyphWidth(*text) - OVERLAP;
			wordLength++;
			text++;
		}
		if (*text == ' ')
			text++;
		wordWidth += OVERLAP;
		if (firstWord) {
			lines[0].width = wordWidth;
			lines[0].length = wordLength;
			firstWord = false;
		} else {
			const uint16 spaceNeeded = _joinWidth + wordWidth;
			if (lines[lineNo].width + spaceNeeded <= maxWidth) {
				lines[lineNo].width += spaceNeeded;
				lines[lineNo].length += 1 + wordLength;
			} else {
				lineNo++;
				if (lineNo >= MAX_LINES)
					fail("lineNo < MAX_LINES", __LINE__);
				lines[lineNo].width = wordWidth;
				lines[lineNo].length = wordLength;
			}
		}
	}
	return firstWord ? 0 : lineNo + 1;
}

void Text::buildTextSprite(uint8 slot, const uint8 *text, uint16 maxWidth, uint8 pen) {
	if (slot >= MAX_TEXT_OBS)
		fail("slot < MAX_TEXT_OBS", __LINE__);
	if (_textBlocks[slot])
		fail("!_textBlocks[slot]", __LINE__);
	LineInfo lines[MAX_LINES];
	const uint16 numLines = splitLines(text, maxWidth, lines);
	uint16 sprWidth = 0;
	for (uint16 i = 0; i < numLines; i++)
		if (lines[i].width > sprWidth)
			sprWidth = lines[i].width;
	const uint32 sprHeight = (uint32)_charHeight * numLines;
	// The glyphs' sizes come from the font: a height past the sprite's
	// 16-bit field could not be written into its header, and a damaged font
	// would ask for gigabytes.
	if (sprHeight > 0xFFFF || (uint64)sprWidth * sprHeight > kMaxTextSpritePixels)
		error("Text: a text sprite of %dx%d pixels is too large", sprWidth, sprHeight);
	const uint32 pixels = (uint32)sprWidth * sprHeight;
	// Zeroed as it is allocated: a large sprite's pages then stay untouched
	// but where glyphs are drawn.
	FrameHeader *sprite = (FrameHeader *)calloc((size_t)FRAME_HEADER_SIZE + pixels + 1, 1);
	if (!sprite)
		error("Text: can't allocate a sprite of %u bytes", pixels);
	memcpy(sprite->runTimeComp, "Nu  ", 4);
	_resMan->writeUint16(sprite->width, sprWidth);
	_resMan->writeUint16(sprite->height, (uint16)sprHeight);
	uint8 *linePtr = (uint8 *)sprite + FRAME_HEADER_SIZE;

	for (uint16 lineCnt = 0; lineCnt < numLines; lineCnt++) {
		uint16 x = (sprWidth - lines[lineCnt].width) / 2;
		for (uint16 pos = 0; pos < lines[lineCnt].length; pos++) {
			const uint16 width = x < sprWidth ? drawGlyph(*text, linePtr + x, sprWidth, sprWidth - x, _charHeight, pen) : 0;
			x += width > OVERLAP ? width - OVERLAP : 0;
			text++;
		}
		if (*text == ' ')
			text++;
		linePtr += (uint32)_charHeight * sprWidth;
	}
	// Counted with the slot it fills: a cut-scene's subtitle fills its slot
	// straight, without a text object, and is freed like any other.
	_textBlocks[slot] = sprite;
	_textCount++;
}

FrameHeader *Text::spriteOf(uint32 textTarget) {
	if (textTarget >= MAX_TEXT_OBS)
		fail("textTarget < MAX_TEXT_OBS", __LINE__);
	return _textBlocks[textTarget];
}

void Text::spriteSize(uint8 slot, uint16 &width, uint16 &height) {
	const FrameHeader *sprite = spriteOf(slot);
	width = sprite ? _resMan->frameWidth(sprite) : 0;
	height = sprite ? _resMan->frameHeight(sprite) : 0;
}

void Text::freeTextSprite(uint8 slot) {
	if (slot >= MAX_TEXT_OBS)
		fail("id < MAX_TEXT_OBS", __LINE__);
	if (_textBlocks[slot]) {
		free(_textBlocks[slot]);
		_textBlocks[slot] = 0;
		_textCount--;
	}
}

} // End of namespace Sword1
