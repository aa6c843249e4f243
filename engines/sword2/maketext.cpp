/*
 * Turns sentences into pixel sprites using bitmap font resources, and keeps those to be shown in a
 * table of blocs. addTextBloc takes a free slot and calls makeTextSprite, which sets the spacing
 * and border colour, has splitLines measure and break the sentence, and passes the line table to
 * composeTextSprite for drawing. The two gaps and the border colour are members shared by these
 * steps, so they must be set before any measuring. printTextBlocs then draws each filled slot
 * until releaseTextBloc empties it. The speech font chosen by selectFonts also decides which text
 * gets the tight spacing.
 */
#include "engines/sword2/maketext.h"

#include "common/endian.h"
#include "common/system.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/header.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"

#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/maketext";

// Indexed by the language number given to selectFonts; the fontSet values of kLanguageWords point
// into this table, so the order of both must agree.
const struct {
	uint32 speech, panel;
} kFontSets[] = {
	{ ENGLISH_SPEECH_FONT_ID, ENGLISH_CONTROLS_FONT_ID },
	{ FINNISH_SPEECH_FONT_ID, FINNISH_CONTROLS_FONT_ID },
	{ POLISH_SPEECH_FONT_ID, POLISH_CONTROLS_FONT_ID },
};

// The word on line 1 of the texts that tells the language of the fonts.
const struct {
	const char *word;
	int fontSet;
} kLanguageWords[] = {
	{ "tallenna", 1 },
	{ "zapisz", 2 },
};

const uint32 kLanguageTexts = 3258;
const uint32 kLanguageLine = 1;
const uint32 kCaptionLine = 54;
const uint32 kDemoCaptionLine = 451;

// Speech lines of the game that have no recording.
const uint32 kSilentLines[] = { 528, 920, 923, 926, 1328, 2059, 4082, 4214, 4568, 4913, 5120 };

// Characters below a space print as '@'.
const byte kFirstGlyph = 32;
const byte kControlGlyph = 64;

// Pixels kept free between justified text and the edges of the view.
const uint16 kViewMargin = 12;

} // End of anonymous namespace

TextMaker::TextMaker(Sword2Engine *vm) : _vm(vm), _lineGap(0), _charGap(0), _borderColour(0) {
	// A null text_mem marks a free slot, so the table must be cleared before addTextBloc searches
	// it.
	memset(_blocs, 0, sizeof(_blocs));
	selectFonts(0);
}

TextMaker::~TextMaker() {
	for (int i = 0; i < MAX_text_blocs; i++)
		free(_blocs[i].text_mem);
}

void TextMaker::selectFonts(int language) {
	// A language without a font set falls back to the first one.
	if (language < 0 || language >= ARRAYSIZE(kFontSets))
		language = 0;
	_speechFont = kFontSets[language].speech;
	_panelFont = _panelAltFont = kFontSets[language].panel;
}

bool TextMaker::speechWanted(uint32 speechNo) {
	for (uint32 silent : kSilentLines)
		if (speechNo == silent)
			return false;
	return true;
}

void TextMaker::setSpacing(uint32 fontRes) {
	if (fontRes == _speechFont) {
		// Glyphs of the speech font overlap: lines by 6 pixels, neighbouring characters by 3. Two
		// glyphs 10 and 12 wide thus take 10 - 3 + 12 = 19 pixels.
		_lineGap = -6;
		_charGap = -3;
	} else if (fontRes == CONSOLE_FONT_ID) {
		_lineGap = 0;
		_charGap = 1;
	} else {
		_lineGap = 0;
		_charGap = 0;
	}
}

// The glyph of a character: its frame header and pixels inside the font.
static FrameHead findGlyph(const ResourceData &font, byte ch, byte *&pixels, uint32 &size) {
	if (ch < kFirstGlyph)
		ch = kControlGlyph;
	// Frame 0 is the space, so 'A' (65) is frame 33.
	uint32 frame = ch - kFirstGlyph;
	const uint32 count = animHeaderOf(font).frameCount;
	// A character past the font's glyphs prints as a space.
	if (frame >= count)
		frame = 0;
	// The pixels lie inside the font resource, so the caller must keep it open for as long as it
	// reads them.
	return animFrameHeader(font, frame, pixels, size);
}

uint16 TextMaker::glyphWidth(byte ch, uint32 fontRes) {
	ResourceData font = { _vm->_resman->openResource(fontRes), _vm->_resman->fetchLen(fontRes), fontRes };
	byte *pixels;
	uint32 size;
	const uint16 width = findGlyph(font, ch, pixels, size).width;
	_vm->_resman->releaseResource(fontRes);
	return width;
}

uint16 TextMaker::glyphHeight(uint32 fontRes) {
	ResourceData font = { _vm->_resman->openResource(fontRes), _vm->_resman->fetchLen(fontRes), fontRes };
	byte *pixels;
	uint32 size;
	// The space stands for the whole font here; composeTextSprite stops with an error on a glyph
	// of another height.
	const uint16 height = findGlyph(font, ' ', pixels, size).height;
	_vm->_resman->releaseResource(fontRes);
	return height;
}

uint16 TextMaker::splitLines(const byte *sentence, uint16 maxWidth, uint32 fontRes, LineInfo *lines) {
	// A space between two words has a character gap on both sides. With a space 10 wide and a gap
	// of -3 it adds 4, so words of 40 and 50 join to 94. This must match the way composeTextSprite
	// advances, or the lines would be off centre.
	const int joinWidth = glyphWidth(' ', fontRes) + 2 * _charGap;
	uint16 lineNo = 0;
	bool firstWord = true;
	uint32 pos = 0;
	while (true) {
		int wordWidth = 0;
		uint16 wordLength = 0;
		while (sentence[pos] != ' ' && sentence[pos] != 0) {
			wordWidth += glyphWidth(sentence[pos], fontRes) + _charGap;
			wordLength++;
			pos++;
		}
		// The loop added a gap after each glyph, but none follows the last one.
		wordWidth -= _charGap;
		// An empty word (two spaces in a row) takes no room.
		if (wordWidth < 0)
			wordWidth = 0;
		if (firstWord) {
			lines[0].width = (uint16)wordWidth;
			lines[0].length = wordLength;
			firstWord = false;
		} else if (lines[lineNo].width + joinWidth + wordWidth <= maxWidth) {
			lines[lineNo].width = (uint16)(lines[lineNo].width + joinWidth + wordWidth);
			// The extra 1 counts the joining space, because composeTextSprite uses length as the
			// number of characters to draw.
			lines[lineNo].length = (uint16)(lines[lineNo].length + 1 + wordLength);
		} else {
			// The space at the break belongs to neither line; composeTextSprite steps over it.
			lineNo++;
			SWORD2_ASSERT(lineNo < MAX_LINES, kFile);
			lines[lineNo].width = (uint16)wordWidth;
			lines[lineNo].length = wordLength;
		}
		// Checked before stepping on, so the scan does not pass the terminator. An empty sentence
		// still yields one line, of length 0.
		if (sentence[pos] == 0)
			break;
		pos++;
	}
	return (uint16)(lineNo + 1);
}

byte *TextMaker::composeTextSprite(const byte *sentence, uint32 fontRes, uint8 pen, const LineInfo *lines,
                                   uint16 noOfLines) {
	uint16 spriteWidth = 0;
	for (int i = 0; i < noOfLines; i++)
		if (lines[i].width > spriteWidth)
			spriteWidth = lines[i].width;
	const uint16 charHeight = glyphHeight(fontRes);
	// The gap applies only between lines: three lines of 20 with a gap of -6 give 60 - 12 = 48.
	const int height = charHeight * noOfLines + _lineGap * (noOfLines - 1);
	// The glyphs' sizes come from the font: a sprite far larger than the
	// screen would only take memory the text cannot need.
	if (height > 0xFFFF || (uint64)spriteWidth * (height > 0 ? height : 0) > MAX_TEXT_SPRITE_PIXELS)
		error("Font %u makes a text sprite of %dx%d pixels, too large", fontRes, spriteWidth, height);
	// With a very low font the overlap can make the height negative; the sprite then has no rows.
	const uint16 spriteHeight = (uint16)(height > 0 ? height : 0);
	byte *sprite = (byte *)malloc(FrameHead::SIZE + (size_t)spriteWidth * spriteHeight);
	SWORD2_ASSERT(sprite, kFile);
	WRITE_LE_UINT32(sprite, 0);
	WRITE_LE_UINT16(sprite + 4, spriteWidth);
	WRITE_LE_UINT16(sprite + 6, spriteHeight);
	debug(4, "Text sprite size: %ux%u", spriteWidth, spriteHeight);
	byte *pixels = sprite + FrameHead::SIZE;
	// Zero means an empty pixel, which the border test below relies on.
	memset(pixels, 0, (size_t)spriteWidth * spriteHeight);

	ResourceData font = { _vm->_resman->openResource(fontRes), _vm->_resman->fetchLen(fontRes), fontRes };
	uint32 pos = 0;
	int top = 0;
	for (int line = 0; line < noOfLines; line++) {
		// Centres the line: one of 60 in a sprite of 100 starts at 20.
		int x = (spriteWidth - lines[line].width) / 2;
		for (int i = 0; i < lines[line].length; i++) {
			byte *glyph;
			uint32 glyphBytes;
			const FrameHead head = findGlyph(font, sentence[pos++], glyph, glyphBytes);
			// The lines are placed by one common height, so a glyph that differs would not fit its
			// row.
			if (head.height != charHeight)
				error("Assertion failed frame_head.height == char_height (%s, %d)", kFile, __LINE__);
			if ((uint32)head.width * head.height > glyphBytes)
				error("A glyph of font %u runs past the font", fontRes);
			for (int row = 0; row < head.height; row++) {
				const int y = top + row;
				if (y < 0 || y >= spriteHeight)
					continue;
				for (int col = 0; col < head.width; col++) {
					const int dx = x + col;
					if (dx < 0 || dx >= spriteWidth)
						continue;
					const byte p = glyph[row * head.width + col];
					byte &d = pixels[y * spriteWidth + dx];
					// Pen 0 copies glyph pixels unchanged, zeros included. Otherwise letter pixels
					// are written over anything, but border pixels only where nothing is drawn
					// yet, so the border of an overlapping glyph does not cut into the letter
					// before it.
					if (pen == 0)
						d = p;
					else if (p == LETTER_COL)
						d = pen;
					else if (p == BORDER_COL && d == 0)
						d = _borderColour;
				}
			}
			x += head.width + _charGap;
		}
		// The space that ended the line.
		pos++;
		top += charHeight + _lineGap;
	}
	_vm->_resman->releaseResource(fontRes);
	return sprite;
}

byte *TextMaker::makeTextSprite(const byte *sentence, uint16 maxWidth, uint8 pen, uint32 fontRes, uint8 border) {
	debug(5, "makeTextSprite(\"%s\", maxWidth=%u)", (const char *)sentence, maxWidth);
	// splitLines and composeTextSprite read these members, so both settings come first.
	_borderColour = border;
	setSpacing(fontRes);
	LineInfo lines[MAX_LINES];
	const uint16 count = splitLines(sentence, maxWidth, fontRes, lines);
	return composeTextSprite(sentence, fontRes, pen, lines, count);
}

uint32 TextMaker::addTextBloc(const byte *text, int16 x, int16 y, uint16 width, uint8 pen, uint32 type, uint32 fontRes,
                              uint8 justification) {
	int i = 0;
	while (i < MAX_text_blocs && _blocs[i].text_mem)
		i++;
	// All slots in use is fatal, not a reason to drop the text.
	SWORD2_ASSERT(i < MAX_text_blocs, kFile);
	_blocs[i].text_mem = makeTextSprite(text, width, pen, fontRes);
	// Without justification the point is the top left corner and is used as it is, even outside
	// the margins.
	if (justification != NO_JUSTIFICATION) {
		const uint16 w = READ_LE_UINT16(_blocs[i].text_mem + 4), h = READ_LE_UINT16(_blocs[i].text_mem + 6);
		switch (justification) {
		case POSITION_AT_CENTRE_OF_BASE:
			// A text of 100x40 at (320, 200) gets its top left corner at (270, 160).
			x -= w / 2;
			y -= h;
			break;
		case POSITION_AT_CENTRE_OF_TOP:
			x -= w / 2;
			break;
		case POSITION_AT_RIGHT_OF_TOP:
			x -= w;
			break;
		case POSITION_AT_LEFT_OF_BASE:
			y -= h;
			break;
		case POSITION_AT_RIGHT_OF_BASE:
			x -= w;
			y -= h;
			break;
		case POSITION_AT_LEFT_OF_CENTRE:
			y -= h / 2;
			break;
		case POSITION_AT_RIGHT_OF_CENTRE:
			x -= w;
			y -= h / 2;
			break;
		// POSITION_AT_LEFT_OF_TOP needs no shift and ends up here, but is still held within the
		// margins below.
		default:
			break;
		}
		// The upper limits are 16-bit: they do not hold text wider than 628.
		const uint16 maxX = (uint16)(SCREEN_WIDTH - kViewMargin - w);
		const uint16 maxY = (uint16)(VIEW_HEIGHT - kViewMargin - h);
		if (x < kViewMargin)
			x = kViewMargin;
		else if (x > (int)maxX)
			x = (int16)maxX;
		if (y < kViewMargin)
			y = kViewMargin;
		else if (y > (int)maxY)
			y = (int16)maxY;
	}
	_blocs[i].x = x;
	_blocs[i].y = y;
	// composeTextSprite writes plain pixels, so the renderer must not try to unpack them.
	_blocs[i].type = (uint16)(type | RDSPR_NOCOMPRESSION);
	// Numbers start at 1, and releaseTextBloc ignores 0.
	return (uint32)i + 1;
}

void TextMaker::releaseTextBloc(uint32 n) {
	if (n < 1 || n > MAX_text_blocs)
		return;
	free(_blocs[n - 1].text_mem);
	// Frees the slot for addTextBloc and keeps printTextBlocs from drawing released memory.
	_blocs[n - 1].text_mem = nullptr;
}

void TextMaker::printTextBlocs() {
	for (int i = 0; i < MAX_text_blocs; i++) {
		if (!_blocs[i].text_mem)
			continue;
		SpriteDesc s;
		// Clears the fields that are not set below.
		memset(&s, 0, sizeof(s));
		s.x = _blocs[i].x;
		s.y = _blocs[i].y;
		s.width = READ_LE_UINT16(_blocs[i].text_mem + 4);
		s.height = READ_LE_UINT16(_blocs[i].text_mem + 6);
		s.drawFlags = _blocs[i].type;
		s.data = _blocs[i].text_mem + FrameHead::SIZE;
		s.dataSize = (uint32)s.width * s.height;
		const int32 result = _vm->_screen->renderSprite(&s);
		if (result)
			error("Driver Error %.8x in printTextBlocs", result);
	}
}

void TextMaker::detectTextLanguage() {
	ResourceData texts = { _vm->_resman->openResource(kLanguageTexts), _vm->_resman->fetchLen(kLanguageTexts),
	                       kLanguageTexts };
	// The text itself starts two bytes into the line.
	const char *word = (const char *)_vm->textLineOf(texts, kLanguageLine) + 2;
	// Stays 0, the English fonts, unless the word matches an entry exactly, case included.
	int fontSet = 0;
	for (const auto &l : kLanguageWords)
		if (!strcmp(word, l.word))
			fontSet = l.fontSet;
	selectFonts(fontSet);
	const uint32 captionLine = _vm->_logic->getVar(DEMO) ? kDemoCaptionLine : kCaptionLine;
	_vm->system()->setWindowCaption((const char *)_vm->textLineOf(texts, captionLine) + 2);
	// Released last, since both the word and the caption point into this resource.
	_vm->_resman->releaseResource(kLanguageTexts);
}

} // End of namespace Sword2
