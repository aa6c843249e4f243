/*
 * Decodes the game's compressed texts and draws them into sprites, which become items shown by the
 * text objects among the compacts. showTextSprite and renderTextNumber both run unpackText, which
 * fills _textBuffer, and then renderText, which wraps and draws in the current font. pointerText
 * and textModule build on showTextSprite and place its object on the screen. The current font is
 * shared state, so code that selects another one must put font 0 back.
 * SkyEngine::_state.dataVersion has to be set before a Text is constructed, as it picks the
 * decoding tree.
 */
#include "engines/sky/text.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/sky.h"

#include <string.h>

namespace Sky {

namespace {

// The decoding trees of the releases. None ships with this build: a release
// without its tree shows no texts until one is installed.
Text::HuffmanTree g_trees[] = {
	{ 109, 0, 0 }, { 267, 0, 0 }, { 288, 0, 0 }, { 303, 0, 0 }, { 331, 0, 0 },
	{ 348, 0, 0 }, { 365, 0, 0 }, { 368, 0, 0 }, { 372, 0, 0 }
};

// spacing is added after each character. A font with inDemos false is not loaded for a demo; its
// data stays null, its glyphs have width 0 and nothing is drawn.
struct FontEntry {
	uint16 file;
	uint8 height;
	uint8 spacing;
	bool inDemos;
};

const FontEntry kFonts[Text::kFontCount] = {
	{ 60150, 12, 0, true },   // the main font
	{ 60521, 12, 1, false },  // text modules
	{ 60520, 12, 0, false }   // the control panel
};

const uint16 kFirstTextFile = 60600;
const uint16 kFirstSectionItem = 77;
const uint32 kFontWidthBytes = 128;
const byte kFirstGlyph = 32;

// Texts the releases' files have wrong, by language.
struct TextReplacement {
	uint16 language;
	uint16 textNr;
	const char *text;
};

const TextReplacement kReplacements[] = {
	{ 1, 0x10F0, "Wir befinden uns EINHUNDERTZWANZIG METER #ber dem ERBODEN!" },
	{ 2, 0x700E, "Volume de musique" },
	{ 4, 0x7034, "Text och tal" },
	{ 4, 0x7023, "Endast text" },
	{ 4, 0x7015, "Endast tal" },
	{ 4, 0x700E, "Musikvolym" },
	{ 5, 0x7034, "Testo e Parlato" },
	{ 5, 0x7023, "Solo Testo" },
	{ 5, 0x7015, "Solo Parlato" }
};

// Words the texts join with a hyphen where no line may break.
const char *const kJoinedWords[][2] = {
	{ "MUND-BEATMUNG!", "MUND BEATMUNG!" },
	{ "MANIFESTACION-ARTISTICA.", "MANIFESTACION ARTISTICA." }
};

const uint16 kTextObjectStatus = 0x4A;
const uint16 kPointerTextWidth = 128;
const uint16 kPointerTextLogic = 8;
const uint8 kPointerTextColour = 242;
const uint8 kTextModuleColour = 209;
const uint16 kCursorIdVariable = 22;
const uint16 kLowestPointerTextY = 136;

bool g_warnedNoTree = false;

} // End of anonymous namespace

// Keeps the pointer without copying, so the nodes must stay alive as long as texts are decoded. A
// version without a row in g_trees changes no tree.
void Text::installHuffmanTree(uint32 version, const byte *nodes, uint32 nodeCount) {
	for (HuffmanTree &tree : g_trees) {
		if (tree.version == version) {
			tree.nodes = nodes;
			tree.nodeCount = nodeCount;
		}
	}
	g_warnedNoTree = false;
}

Text::Text(Disk *disk, CompactDatabase *compacts)
	: _disk(disk), _compacts(compacts), _tree(0), _currentFont(0), _numLetters(2), _pointerOffsetX(0),
	  _pointerOffsetY(0) {
	memset(_textBuffer, 0, sizeof(_textBuffer));
	memset(_fonts, 0, sizeof(_fonts));
	const uint32 version = SkyEngine::_state.dataVersion;
	// _tree points at the shared row, so a tree installed after construction is picked up too.
	for (const HuffmanTree &tree : g_trees) {
		if (tree.version == version)
			_tree = &tree;
	}
	if (!_tree)
		error("Unknown game version %d", (int)version);
	const bool demo = SkyEngine::versionIsDemo();
	for (int f = 0; f < kFontCount; f++) {
		_fonts[f].height = kFonts[f].height;
		_fonts[f].spacing = kFonts[f].spacing;
		if (demo && !kFonts[f].inDemos)
			continue;
		_fonts[f].data = _disk->loadFile(kFonts[f].file);
		_fonts[f].size = _fonts[f].data ? _disk->lastFileSize() : 0;
		if (!_fonts[f].data)
			warning("Font file %d is not on the data disk", kFonts[f].file);
	}
	selectFont(0);
}

// The text objects' sprites are freed here and their slots set to null, so the item list keeps no
// dangling pointers. Section files loaded by sectionFile remain in the list.
Text::~Text() {
	for (uint16 object = kFirstTextObject; object <= kLastTextObject; object++) {
		const uint16 item = object + kTextItemOffset;
		delete[] SkyEngine::_items[item];
		SkyEngine::_items[item] = 0;
		SkyEngine::_itemSizes[item] = 0;
	}
	for (int f = 0; f < kFontCount; f++)
		delete[] _fonts[f].data;
}

void Text::selectFont(uint32 font) {
	if (font >= kFontCount)
		error("Tried to set invalid font (%d)", (int)font);
	_currentFont = font;
}

// Returns a section's text file, loading it into its item slot at first use. The slot is not told
// apart by language: once filled, it serves that file until it is emptied. After a failed load it
// stays null and the next call tries again.
const byte *Text::sectionFile(uint32 section, uint32 &size) {
	const uint16 item = (uint16)(kFirstSectionItem + section);
	if (!SkyEngine::_items[item]) {
		debug(5, "Loading Text item(s) for Section %d", (int)section);
		// Eight file numbers are set aside per language: section 7 in language 2 is 60600 + 16 + 7
		// = 60623.
		SkyEngine::_items[item] = _disk->loadFile((uint16)(kFirstTextFile + SkyEngine::_state.language * 8 + section));
		SkyEngine::_itemSizes[item] = SkyEngine::_items[item] ? _disk->lastFileSize() : 0;
	}
	size = SkyEngine::fetchItemSize(item);
	return SkyEngine::_items[item];
}

// Leaves the text in _textBuffer, or an empty string if it cannot be found. Replacements come
// first and therefore work without a decoding tree.
void Text::unpackText(uint32 textNr) {
	_textBuffer[0] = 0;
	for (const TextReplacement &r : kReplacements) {
		if (r.language == SkyEngine::_state.language && r.textNr == textNr) {
			// The buffer's last byte is zero from construction on, so a copy cut at
			// kTextBufferSize - 1 is still terminated.
			strncpy(_textBuffer, r.text, kTextBufferSize - 1);
			return;
		}
	}
	// A tree without a whole node cannot even hold its root.
	if (!_tree->nodes || !_tree->nodeCount) {
		if (!g_warnedNoTree)
			warning("No text decoding tree for BASS version v0.0%d: texts stay empty", (int)_tree->version);
		g_warnedNoTree = true;
		return;
	}
	uint32 size;
	const byte *file = sectionFile((textNr >> 12) & 0xF, size);
	if (!file || size < 4)
		return;
	// The file starts with the offsets of the length table and the bit stream, followed by one
	// word per block of 32 texts with that block's total length. Text 0x1045 is in section 1,
	// block 2, place 5: the words of blocks 0 and 1 are added, then the five lengths before it.
	const uint32 lengthTable = READ_LE_UINT16(file);
	const uint32 bitStream = READ_LE_UINT16(file + 2);
	const uint32 block = (textNr >> 5) & 0x7F;
	const uint32 inBlock = textNr & 0x1F;
	uint32 units = 0;
	for (uint32 b = 0; b < block; b++) {
		if (4 + 2 * b + 2 > size)
			return;
		units += READ_LE_UINT16(file + 4 + 2 * b);
	}
	for (uint32 i = 0; i < inBlock; i++) {
		const uint32 at = lengthTable + 32 * block + i;
		if (at >= size)
			return;
		const byte length = file[at];
		// A high bit marks a length in steps of eight units: 0x85 is 5 * 8 = 40 units, 0x25 is 37.
		units += (length & 0x80) ? (uint32)(length & 0x7F) * 8 : length;
	}
	// A unit is two bits, read from the top of a byte down. 37 units skip 9 bytes and one pair, so
	// decoding starts at bit 5 of byte 9.
	uint32 bytePos = bitStream + units / 4;
	int bit = 7 - 2 * (int)(units % 4);
	for (uint32 out = 0; out < kTextBufferSize - 1; out++) {
		uint32 node = 0;
		for (;;) {
			// A node is four bytes: the next node for a 0 bit, the one for a 1 bit, and the
			// character. Two zero links mark a leaf.
			const byte *n = _tree->nodes + node * 4;
			if (n[0] == 0 && n[1] == 0)
				break;
			// The stream ran out inside a character: what was decoded so far is kept.
			if (bytePos >= size) {
				_textBuffer[out] = 0;
				return;
			}
			const bool one = (file[bytePos] >> bit) & 1;
			if (--bit < 0) {
				bit = 7;
				bytePos++;
			}
			node = one ? n[1] : n[0];
			// Checked before the node is read at the top of the loop.
			if (node >= _tree->nodeCount) {
				warning("Text %04X leads outside the decoding tree", textNr);
				_textBuffer[out] = 0;
				return;
			}
		}
		const char c = (char)_tree->nodes[node * 4 + 2];
		_textBuffer[out] = c;
		if (c == 0)
			return;
	}
	_textBuffer[kTextBufferSize - 1] = 0;
}

// The font file opens with 128 width bytes for characters 32 to 159; others count as 0 wide.
uint8 Text::charWidth(byte c) const {
	const Font &font = _fonts[_currentFont];
	if (c < kFirstGlyph || (uint32)(c - kFirstGlyph) >= kFontWidthBytes || !font.data || font.size < kFontWidthBytes)
		return 0;
	return font.data[c - kFirstGlyph];
}

// Measures in the current font up to the first control character, including the spacing after the
// last letter.
uint32 Text::textWidth(const char *text) const {
	uint32 width = 0;
	for (const char *p = text; (byte)*p >= 32; p++)
		width += charWidth((byte)*p) + _fonts[_currentFont].spacing;
	return width;
}

void Text::drawGlyph(byte c, byte *dest, uint16 pitch, uint16 xLimit, uint8 colour) const {
	const Font &font = _fonts[_currentFont];
	// Glyphs follow the width table at four bytes per row: at height 12, 'A' (65) starts at 128 +
	// 33 * 48 = 1712.
	const uint32 glyph = kFontWidthBytes + (uint32)(c - kFirstGlyph) * font.height * 4;
	if (c < kFirstGlyph || !font.data || glyph + font.height * 4u > font.size)
		return;
	const int width = charWidth(c) - font.spacing + 1;
	const byte *rows = font.data + glyph;
	for (int row = 0; row < font.height; row++, rows += 4, dest += pitch) {
		// The first word selects the letter's own pixels, the second those drawn at all. A pixel
		// in the mask alone becomes outline; one outside it keeps what dest held. xLimit stops a
		// glyph at the right edge, where it would run into the next row.
		const uint16 data = READ_BE_UINT16(rows), mask = READ_BE_UINT16(rows + 2);
		for (int x = 0; x < width && x < 16 && x < xLimit; x++) {
			const uint16 bit = (uint16)(0x8000 >> x);
			if (mask & bit)
				dest[x] = (data & bit) ? colour : (uint8)kOutlineColour;
		}
	}
}

// Wraps the text in a local copy, then draws it line by line. With dest null the sprite is
// allocated with new[] and belongs to the caller; otherwise dest must have room for the header,
// the pixels and 4 more bytes.
Text::DisplayedText Text::renderText(const char *textIn, byte *dest, bool centre, uint16 pixelWidth, uint8 colour) {
	DisplayedText result = { 0, 0, 0, 0 };
	char text[kTextBufferSize];
	strncpy(text, textIn, kTextBufferSize - 1);
	text[kTextBufferSize - 1] = 0;
	_numLetters = 2;
	for (const auto &joined : kJoinedWords) {
		// Both spellings are equally long, so the copy fits in place. The hyphen becomes a space,
		// the character the wrapping below can break at.
		if (char *at = strstr(text, joined[0])) {
			memcpy(at, joined[1], strlen(joined[1]));
			at[strlen(joined[1])] = 0;
		}
	}

	const Font &font = _fonts[_currentFont];
	uint16 lineWidths[kMaxLines];
	int lines = 0;
	uint32 width = 0;
	if ((byte)text[0] >= 32) {
		char *breakPoint = 0;
		for (char *p = text; (byte)*p >= 32; p++) {
			_numLetters++;
			byte c = (byte)*p;
			if (_currentFont == 1 && c >= 128)
				c = ' ';
			// Remembers the latest place to break and the line's width up to it, without the
			// space.
			if (c == ' ') {
				breakPoint = p;
				if (lines >= kMaxLines)
					error("Maximum no. of lines exceeded!");
				lineWidths[lines] = (uint16)width;
			}
			width += charWidth(c) + font.spacing;
			// A line must stay narrower than pixelWidth. The last space becomes a line break and
			// the scan resumes just after it, so the word that did not fit is measured again on
			// the new line. A single word too wide for the line is fatal.
			if (width >= pixelWidth) {
				if (!breakPoint)
					error("line width exceeded!");
				*breakPoint = 10;
				lines++;
				if (lines >= kMaxLines)
					error("Maximum no. of lines exceeded!");
				width = 0;
				p = breakPoint;
				breakPoint = 0;
			}
		}
	}
	if (lines >= kMaxLines)
		error("Maximum no. of lines exceeded!");
	lineWidths[lines++] = (uint16)width;
	result.lastLineWidth = (uint16)width;

	const uint32 rows = (uint32)lines * font.height;
	const uint32 pixels = pixelWidth * rows;
	// A caller's destination holds the largest text (10 lines).
	if (!dest)
		dest = new byte[DataFileHeader::kSize + pixels + 4]();
	else
		memset(dest + DataFileHeader::kSize, 0, pixels + 4);
	WRITE_LE_UINT16(dest + 6, pixelWidth);
	WRITE_LE_UINT16(dest + 8, rows);
	WRITE_LE_UINT16(dest + 10, (uint16)pixels);
	WRITE_LE_UINT16(dest + 16, 0);
	WRITE_LE_UINT16(dest + 18, 0);
	result.sprite = dest;
	result.spriteSize = DataFileHeader::kSize + pixels;

	byte *lineStart = dest + DataFileHeader::kSize;
	int line = 0;
	// Centring splits the free space: a 100 pixel line in 128 starts at 14.
	auto startOf = [&](int l) -> uint16 { return centre && lineWidths[l] < pixelWidth ? (uint16)((pixelWidth - lineWidths[l]) / 2) : 0; };
	uint16 x = startOf(0);
	for (const char *p = text; (byte)*p >= 10; p++) {
		const byte c = (byte)*p;
		if (c < 32) {
			// Breaks beyond the lines counted above end the drawing, which keeps it inside the
			// allocated rows.
			if (++line >= lines)
				break;
			lineStart += pixelWidth * font.height;
			x = startOf(line);
			continue;
		}
		if (x < pixelWidth)
			drawGlyph(c, lineStart + x, pixelWidth, (uint16)(pixelWidth - x), colour);
		x = (uint16)(x + charWidth(c) + font.spacing);
	}
	return result;
}

Text::DisplayedText Text::renderTextNumber(uint32 textNr, byte *dest, bool centre, uint16 pixelWidth, uint8 colour) {
	unpackText(textNr);
	return renderText(_textBuffer, dest, centre, pixelWidth, colour);
}

// Shows a text through the first free text object, one whose status is 0. The sprite goes into
// that object's item slot, which then owns it. The returned object is 0 if none was free, and
// callers test for that.
Text::DisplayedText Text::showTextSprite(uint32 textNr, uint16 pixelWidth, uint16 logicNumber, uint8 colour, bool centre) {
	unpackText(textNr);
	Compact *object = 0;
	uint16 objectId = 0;
	for (uint16 id = kFirstTextObject; id <= kLastTextObject; id++) {
		Compact *cpt = _compacts->dataListLength(0) > id ? _compacts->compactAt(id) : 0;
		if (cpt && cpt->status == 0) {
			object = cpt;
			objectId = id;
			break;
		}
	}
	if (!object) {
		warning("All text objects are in use: text %04X is not shown", textNr);
		DisplayedText none = { 0, 0, 0, 0 };
		return none;
	}
	DisplayedText shown = renderText(_textBuffer, 0, centre, pixelWidth, colour);
	const uint16 item = objectId + kTextItemOffset;
	object->flag = item;
	// The slot may still hold the sprite of an earlier text shown by this object.
	delete[] SkyEngine::_items[item];
	SkyEngine::_items[item] = shown.sprite;
	SkyEngine::_itemSizes[item] = shown.spriteSize;
	object->logic = logicNumber;
	object->status = kTextObjectStatus;
	object->screen = (uint16)Logic::_scriptVariables[SCREEN];
	shown.object = objectId;
	return shown;
}

void Text::pointerText(uint32 objectId, uint16 pointerX, uint16 pointerY) {
	Compact *object = _compacts->compactAt((uint16)objectId);
	if (!object)
		return;
	const DisplayedText shown = showTextSprite(object->hoverTextId, kPointerTextWidth, kPointerTextLogic, kPointerTextColour, false);
	if (!shown.object)
		return;
	Logic::_scriptVariables[kCursorIdVariable] = shown.object;
	if (Logic::_scriptVariables[MENU] == 0) {
		_pointerOffsetY = 126;
		_pointerOffsetX = 141;
	} else {
		_pointerOffsetY = 134;
		_pointerOffsetX = 152;
	}
	// Near the right side the text is shifted left by its last line's width: 60 pixels wide at
	// pointer 200 gives x = 200 + 120 - 60 = 260.
	if (pointerX >= 150)
		_pointerOffsetX = (int16)(120 - shown.lastLineWidth);
	placeAtPointer(_compacts->compactAt(shown.object), pointerX, pointerY);
}

// Uses the offsets pointerText stored, so a text can follow the pointer without being drawn again.
// y is held at 136 or more: pointer 0 with offset 126 gives 136.
void Text::placeAtPointer(Compact *textObject, uint16 pointerX, uint16 pointerY) {
	if (!textObject)
		return;
	textObject->x = (uint16)(pointerX + _pointerOffsetX);
	const int y = pointerY + _pointerOffsetY;
	textObject->y = (uint16)(y < kLowestPointerTextY ? kLowestPointerTextY : y);
}

// Draws in font 1 and returns to font 0 on both ways out. The info words used are width, logic, x
// and y, from index 1 on. RESULT receives the object's number, or 0 if nothing was shown.
void Text::textModule(uint32 textInfoId, uint32 textNr) {
	selectFont(1);
	const uint16 *info = (const uint16 *)_compacts->compactAt((uint16)textInfoId);
	if (!info || _compacts->compactSize((uint16)textInfoId) < 5) {
		warning("Text info %04X is missing", textInfoId);
		selectFont(0);
		return;
	}
	const DisplayedText shown = showTextSprite(textNr, info[1], info[2], kTextModuleColour, false);
	Logic::_scriptVariables[RESULT] = shown.object;
	if (Compact *object = shown.object ? _compacts->compactAt(shown.object) : 0) {
		object->x = info[3];
		object->y = info[4];
	}
	selectFont(0);
}

// Replaces only pixels above 240, such as pointer text in 242; background and module text in 209
// stay. Once recoloured to 240 or below, a text is not matched again.
void Text::recolourText(byte *sprite, uint8 colour) {
	if (!sprite)
		return;
	const uint32 size = READ_LE_UINT16(sprite + 10);
	byte *pixels = sprite + DataFileHeader::kSize;
	for (uint32 i = 0; i < size; i++) {
		if (pixels[i] > 240)
			pixels[i] = colour;
	}
}

} // End of namespace Sky
