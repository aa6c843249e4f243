/*
 * Turns string numbers into text and puts text on the screen. Numbers below 0x8000 come from the
 * database's table; higher ones come from text files, of which one at a time is kept in the table
 * heap and replaced when a number outside its range is asked for. The drawing half breaks a text
 * into lines, renders them into a sprite's bitmap inside a loaded zone and starts that sprite.
 * Waxworks instead collects lines in _boxBuffer until printBox picks a box size that holds them
 * and prints them through a window.
 */
#include "engines/agos/agos.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/util.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace AGOS {

namespace {

// Ids from here up live in the text files; below, in the database.
const uint kFirstLocalString = 0x8000;

// The text locations the screen-text opcodes name, in record order.
const uint kTextLocationNumbers[4] = { 1, 2, 101, 102 };

// The bundle names texts and tables by the digits after their stem.
const uint kTextFileStemLength = 4;

// Pixel widths of the speech font by character code; codes past the end
// are drawn zero wide.
const byte kSpeechCharWidths[228] = {
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	6, 2, 4, 8, 6, 10, 9, 2, 4, 4, 6, 6, 3, 4, 2, 3,
	6, 4, 6, 6, 7, 6, 6, 6, 6, 6, 2, 3, 7, 7, 7, 6,
	11, 8, 7, 8, 8, 7, 6, 9, 8, 2, 6, 7, 6, 10, 8, 9,
	7, 9, 7, 7, 8, 8, 8, 12, 8, 8, 7, 3, 3, 3, 6, 8,
	3, 7, 7, 6, 7, 7, 4, 7, 6, 2, 3, 6, 2, 10, 6, 7,
	7, 7, 5, 6, 4, 7, 7, 10, 6, 6, 6, 0, 0, 0, 0, 0,
	8, 6, 7, 7, 7, 7, 7, 6, 7, 7, 7, 4, 4, 3, 8, 8,
	7, 0, 0, 7, 7, 7, 6, 6, 6, 9, 8, 0, 0, 0, 0, 0,
	7, 3, 7, 6, 6, 8, 0, 6, 0, 0, 0, 0, 0, 2, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 7, 0, 0
};

// The Feeble Files' names: text sprite 6, at most 400 pixels wide.
const uint kNameSprite = 6, kNameMaxWidth = 400;

// Simon 2 hands hit-area names to its script when this flag is set.
const uint kScriptedNamesFlag = 79;
const uint kScriptedNameVar = 84;
const uint kScriptedNameSubroutine = 5003;

} // End of anonymous namespace

// Keeps a copy of the list that maps text files to number ranges. data must not point into the old
// list, which is freed before the copy is made.
void AGOSEngine::setStrippedText(const byte *data, uint32 size) {
	delete[] _strippedText;
	_strippedText = new byte[MAX<uint32>(size, 1)];
	memcpy(_strippedText, data, size);
	_strippedTextSize = size;
	// A minimum of 1 with a maximum of 0 is an empty range, so the next localStringText call loads
	// a file whatever its number.
	_localStringMin = 1;
	_localStringMax = 0;
}

uint AGOSEngine::speechCharWidth(byte c) {
	return c < sizeof(kSpeechCharWidths) ? kSpeechCharWidths[c] : 0;
}

// Returns how many characters fit in maxWidth and puts their summed width in width. Characters 8
// and 2 pixels wide under a limit of 9 give 1 and a width of 8. A result that stands on the
// closing zero means the whole text fits.
uint AGOSEngine::measureText(const byte *text, uint maxWidth, uint &width) {
	width = 0;
	uint pos = 0;
	for (; text[pos]; pos++) {
		const uint w = speechCharWidth(text[pos]);
		if (width + w > maxWidth)
			break;
		width += w;
	}
	return pos;
}

void AGOSEngine::setHitAreaText(uint n, uint16 stringId) {
	if (n >= _hitAreaText.size()) {
		warning("setHitAreaText: text box %d is past the game's %d", n, _hitAreaText.size());
		return;
	}
	_hitAreaText[n] = stringId;
}

bool AGOSEngine::printVerbName(uint n, int x, int y) {
	if (getGameType() == kGameTypeSimon2 && testBitFlag(kScriptedNamesFlag)) {
		writeVariable(kScriptedNameVar, n);
		// The script does the showing, so x and y are not used, and the name counts as handled
		// even when the subroutine does not exist.
		if (Subroutine *sub = getSubroutineByID(kScriptedNameSubroutine))
			runSubroutine(sub);
		return true;
	}
	if (n >= _hitAreaText.size())
		return false;
	return showName(fetchString(_hitAreaText[n]), x, y);
}

bool AGOSEngine::printItemName(Item *item, int x, int y) {
	// False tells the caller that nothing was shown, as for no item, a placeholder or an item
	// without an object property.
	if (!item || item == &_placeholderItem2 || item == &_placeholderItem3)
		return false;
	ItemProperty *object = findProperty(item, kObjectType);
	if (!object)
		return false;
	// Elvira 1 keeps its objects in records of their own.
	const uint16 name = getGameType() == kGameTypeElvira1 ? static_cast<ObjectPropertyE1 *>(object)->nameText
		: static_cast<ObjectProperty *>(object)->nameText;
	return showName(fetchString(name), x, y);
}

bool AGOSEngine::showName(const byte *text, int x, int y) {
	if (getGameType() == kGameTypeFeeble) {
		// A text sprite centred on x.
		uint width;
		measureText(text, kNameMaxWidth, width);
		// The sprite is one pixel wider than the text. A measured width of 99 gives 100 pixels, so
		// with x at 320 the sprite starts at 270.
		printScreenText(kNameSprite, 0, (const char *)text, (int16)(x - (int)(width + 1) / 2), (int16)y, (int16)(width + 1));
		return true;
	}
	printVerbLine((const char *)text);
	return true;
}

void AGOSEngine::createStringTable(uint count) {
	delete[] _stringTable;
	_stringTable = new const byte *[MAX<uint>(count, 1)]();
	_stringTableSize = count;
	// The table has room for count strings but offers none yet: fetchString compares with
	// _stringCount, which must grow as entries are filled in.
	_stringCount = 0;
}

// Stores where each of count zero-terminated texts begins. The pointers lead into block, which
// must stay in place as long as the table is used. On failure the entries found so far remain set.
bool AGOSEngine::indexStrings(const byte *block, uint32 size, uint count, const byte **table) {
	uint32 pos = 0;
	for (uint n = 0; n < count; n++) {
		// The search is limited to the bytes left, so an unterminated last text fails instead of
		// running on. For the bytes a, b, 0, c, 0 the texts start at 0 and 3, and a third one is
		// refused because pos 5 is the size.
		const byte *end = pos < size ? (const byte *)memchr(block + pos, 0, size - pos) : nullptr;
		if (!end)
			return false;
		table[n] = block + pos;
		pos = (uint32)(end - block) + 1;
	}
	return true;
}

bool AGOSEngine::indexLocalStrings(const byte *block, uint32 size, uint count) {
	delete[] _localStrings;
	_localStrings = new const byte *[MAX<uint>(count, 1)]();
	if (indexStrings(block, size, count, _localStrings))
		return true;
	// A text file's table has one pointer more than its range has ids; the
	// last one marks the file's end and no id reads it, so a file may stop
	// right after its last text.
	if (count == 0 || !indexStrings(block, size, count - 1, _localStrings))
		return false;
	_localStrings[count - 1] = (const byte *)"";
	return true;
}

const byte *AGOSEngine::localStringText(uint id) {
	// loadTextIntoMem either sets a range that holds id or ends in error, so the index below lies
	// in the table. The pointer returned is good until another file is loaded over this one;
	// fetchString copies the text for that reason.
	if (id < _localStringMin || id >= _localStringMax)
		loadTextIntoMem(id);
	return _localStrings[id - _localStringMin];
}

const byte *AGOSEngine::fetchString(uint id) {
	// Two buffers take turns, so a result outlives one further call and is overwritten by the one
	// after that. Code that needs three texts at once must copy the first.
	_stringBufferToggle ^= 1;
	byte *dst = _stringBuffers[_stringBufferToggle];
	const byte *src;
	if (id < kFirstLocalString) {
		if (id >= _stringCount) {
			warning("fetchString: string %d is not in the %d strings of the database", id, _stringCount);
			src = (const byte *)"";
		} else {
			src = _stringTable[id];
		}
	} else {
		src = localStringText(id);
	}
	// Longer texts are cut to the buffer: no game text needs more.
	strncpy((char *)dst, (const char *)src, sizeof(_stringBuffers[0]) - 1);
	// strncpy writes no terminator when the text fills the space, hence this one.
	dst[sizeof(_stringBuffers[0]) - 1] = 0;
	return dst;
}

const ScreenTextPlace *AGOSEngine::getTextLocation(uint n) {
	for (int i = 0; i < 4; i++) {
		if (kTextLocationNumbers[i] == n)
			return &_textLocations[i];
	}
	error("getTextLocation: Invalid text location %d", n);
	return nullptr;
}

// Walks the list in _strippedText, where each record is a file name, its zero and a big-endian
// bound. A file serves the numbers from the previous bound, or 0x8000 for the first, up to but not
// including its own. With bounds 0x8010 and 0x8030, number 0x8012 is in the second file.
void AGOSEngine::loadTextIntoMem(uint id) {
	// Takes the heap back to where the loaded tables end, which drops the previous text file. The
	// range is emptied with it, since its pointers no longer count.
	_tableHeapUsed = _loadedTablesEnd.used;
	_localStringMin = 1;
	_localStringMax = 0;
	uint base = kFirstLocalString;
	uint32 pos = 0;
	while (_strippedText && pos < _strippedTextSize && _strippedText[pos]) {
		const byte *nameEnd = (const byte *)memchr(_strippedText + pos, 0, _strippedTextSize - pos);
		// The zero and the two bytes of the bound must lie inside the list before they are read.
		if (!nameEnd || (uint32)(nameEnd - _strippedText) + 3 > _strippedTextSize)
			break;
		char name[40];
		const char *stem = (const char *)_strippedText + pos;
		snprintf(name, sizeof(name), getPlatform() == Common::kPlatformAcorn ? "%s.DAT" : "%s", stem);
		pos = (uint32)(nameEnd - _strippedText) + 1;
		const uint bound = READ_BE_UINT16(_strippedText + pos);
		pos += 2;
		if (id < bound) {
			if (bound < base)
				error("loadTextIntoMem: didn't find %d", id);
			// One more than the range has numbers: 0x8010 to 0x8030 gives 33 pointers, charged as
			// 132 bytes.
			const uint count = bound - base + 1;
			// The pointers live beside the heap; the heap is charged the
			// games' own 32-bit table of them.
			if (count * 4 > _tableHeapSize - MIN(_tableHeapUsed, _tableHeapSize))
				error("loadTextIntoMem: Out of table memory");
			allocTableBytes(count * 4);
			byte *text = _tableHeap + _tableHeapUsed;
			const uint32 size = loadTextFile(name, text, _tableHeapSize - _tableHeapUsed);
			if (!indexLocalStrings(text, size, count))
				error("loadTextIntoMem: '%s' holds fewer than %d texts", name, count - 1);
			_tableHeapUsed += size;
			// Set after the texts are indexed, so the range never covers entries that are not
			// there yet.
			_localStringMin = base;
			_localStringMax = bound;
			return;
		}
		base = bound;
	}
	error("loadTextIntoMem: didn't find %d", id);
}

uint32 AGOSEngine::loadTextFile(const char *name, byte *dst, uint32 room) {
	// The names come from the game's list of text files.
	if (!Common::isNameInsideFolder(name))
		error("loadTextFile: '%s' names a file outside the game's folders", name);
	// In old bundles each text file is a file of its own. In the others it is a slice of the game
	// file between two neighbouring offsets.
	if (getFeatures() & kFeatureOldBundle) {
		Common::File f;
		if (!f.open(name))
			error("loadTextFile: Can't open '%s'", name);
		const uint32 size = f.size();
		if (size > room)
			error("loadTextIntoMem: Out of table memory");
		if (f.read(dst, size) != size)
			error("loadTextFile: fread failed");
		return size;
	}
	// The number is read from the fifth character on, and atoi stops at the first character that
	// is no digit, so an ending such as .DAT does not matter. Number 12 gives the entry at
	// _textIndexBase + 11.
	const uint number = strlen(name) > kTextFileStemLength ? (uint)atoi(name + kTextFileStemLength) : 0;
	const uint k = _textIndexBase + number - 1;
	if (k + 1 >= _gameOffsetCount || _gameOffsets[k + 1] < _gameOffsets[k])
		error("loadTextFile: Can't open '%s'", name);
	const uint32 size = _gameOffsets[k + 1] - _gameOffsets[k];
	if (size > room)
		error("loadTextIntoMem: Out of table memory");
	readGameFile(dst, _gameOffsets[k], size);
	return size;
}


// ---------------------------------------------------------------------------
// Speech texts and text sprites
// ---------------------------------------------------------------------------

namespace {

// Script variables and bit flags of the speech texts.
enum {
	kReadingTimeVar = 85,
	kTextSpeedVar = 86,
	kCdReadingSpeedVar = 141,
	kChoiceXVar = 251,
	kChoiceBoxXVar = 51,
	kChoiceBoxYVar = 52,
	kChoiceBoxWidthVar = 53,
	kChoiceBoxHeightVar = 54,
	// Shares its number with kChoiceBoxWidthVar: printBox writes the box size there,
	// printInteractText the width of a choice.
	kBoxSizeVar = 53,
	kTextInWindow4Flag = 133
};

enum {
	kColumnTextLineHeight = 10,
	kPixelTextLineHeight = 15,
	kColumnCharsWidth = 6,
	kSpaceAdvance = 6,
	kPixelPadWidth = 12,
	kTextSpritePalette = 12,
	kTextTopRow = 2,
	// Simon 1 numbers its text sprites from here, so text sprite 1 is animated as sprite 200.
	kSimon1TextSpriteBase = 199,
	kInteractWidth = 620,
	kInteractFirstY = 385,
	kInteractSpriteBase = 6,
	// Glyph pixels of this value keep the one colour of the text outline.
	kGlyphOutline = 15,
	kGlyphOutlineColour = 207,
	kMaxGlyphSize = 50,
	kColumnGlyphTableAt = 48,
	kPixelGlyphTableAt = 96
};

const uint kCdDefaultReadingSpeed = 9;

// How many bytes are cleared before drawing: the first number for image 1, the second for the
// other images. The pixel games' 0 leaves those other images uncleared.
const TextImageClear kColumnTextClear = { 8000, 4000 };
const TextImageClear kPixelTextClear = { 45000, 0 };
const TextImageClear kAmigaTextClear = { 4000, 2000 };

// Waxworks' text box in each size: window 5's place and its line length.
struct BoxGeometry {
	uint16 x, y, width, height, textMaxLength;
};
const BoxGeometry kBoxGeometries[6] = {
	{ 10, 163, 20, 1, 26 }, { 8, 160, 24, 2, 32 }, { 6, 156, 28, 3, 37 },
	{ 4, 153, 32, 4, 42 }, { 2, 150, 36, 5, 48 }, { 1, 147, 38, 6, 50 },
};
// A step of the box sizes a line can grow through: up to limit
// characters in rows rows of width characters.
struct BoxStep {
	// In kOneLineBoxes the limit is width times rows wherever rows is set, as in 37 * 3 = 111. The
	// width and rows are those of the box size the step leads to.
	uint16 limit, width, rows, size;
};
const BoxStep kOneLineBoxes[] = {
	{ 26, 0, 0, 1 }, { 64, 32, 2, 2 }, { 111, 37, 3, 3 }, { 168, 42, 4, 4 }, { 240, 48, 5, 5 },
};
// The second line below a first that fills one row of box size 2.
const BoxStep kSecondLineBoxes[] = {
	{ 32, 0, 0, 2 }, { 74, 37, 2, 3 }, { 126, 42, 3, 4 }, { 172, 48, 4, 5 },
};
const uint kBoxWindow = 5;
const uint kBoxPictureSprite = 100;
const uint kBoxOldSprite = 105;
const uint kBoxSync = 99;

// The Amiga releases' planar text font: our own glyphs of codes 33 to 160,
// 10 rows of three colour layers and an outline, then the advance width.
enum { kAmigaGlyphCount = 128, kAmigaGlyphRows = 10, kAmigaGlyphBytes = 41, kAmigaFirstGlyph = 33 };

// Gives the 41 bytes of one glyph, or null for a code outside 33 to 160, the space included. The
// table is built on the first call. Codes the column font lacks stay blank but still advance.
const byte *amigaGlyph(byte c) {
	static byte table[kAmigaGlyphCount * kAmigaGlyphBytes];
	static bool built = false;
	if (!built) {
		// The column font's glyph one pixel in, its outline round it.
		for (uint g = 0; g < kAmigaGlyphCount; g++) {
			const uint code = kAmigaFirstGlyph + g;
			byte *out = table + g * kAmigaGlyphBytes;
			byte rows[kAmigaGlyphRows] = {};
			if (code < ' ' + kColumnGlyphCount) {
				for (int r = 0; r < 8; r++)
					rows[r + 1] = kEnglishFont[(code - ' ') * 8 + r] >> 1;
			}
			for (int r = 0; r < kAmigaGlyphRows; r++) {
				byte around = 0;
				for (int d = -1; d <= 1; d++) {
					const int rr = r + d;
					// Gathers the glyph's own pixels and their neighbours in all eight directions;
					// the glyph is then taken out. A lone pixel 0x10 spreads to 0x38 and leaves
					// 0x28 as the outline in its own row.
					if (rr >= 0 && rr < kAmigaGlyphRows)
						around |= (byte)(rows[rr] | (rows[rr] << 1) | (rows[rr] >> 1));
				}
				// The glyph fills the first colour layer. The second and third stay 0, as the
				// static table began.
				out[r * 4 + 0] = rows[r];
				out[r * 4 + 3] = (byte)(around & ~rows[r]);
			}
			out[kAmigaGlyphRows * 4] = 7;
		}
		built = true;
	}
	if (c < kAmigaFirstGlyph || c >= kAmigaFirstGlyph + kAmigaGlyphCount)
		return nullptr;
	return table + (c - kAmigaFirstGlyph) * kAmigaGlyphBytes;
}

} // End of anonymous namespace

// Finds the bitmap of a text sprite, writes the new size into its entry and clears it. Sprites
// below 100 are images of zone 2, the others of zone 3 less 100, so sprite 101 is image 1 of zone
// 3. images returns the start of the image data, where the glyph table is found too, and room the
// bytes from the bitmap to its end. Null means nothing may be drawn.
byte *AGOSEngine::textSpriteImage(uint vgaSpriteId, uint width, uint height, const TextImageClear &clear,
	byte *&images, uint32 &imagesSize, uint32 &room) {
	const uint zoneNum = vgaSpriteId < 100 ? 2 : 3;
	const uint image = vgaSpriteId < 100 ? vgaSpriteId : vgaSpriteId - 100;
	const VgaZone &z = _vgaBufferPointers[zoneNum];
	images = z.vgaFile2;
	imagesSize = z.vgaFile2 ? (uint32)(z.vgaFile2End - z.vgaFile2) : 0;
	// The entry, and in the pixel games the next one, which is written too.
	if ((image + 2) * 8 > imagesSize) {
		warning("renderString: zone %d holds no image %d", zoneNum, image);
		return nullptr;
	}
	const bool pixelGame = isPixelGame();
	byte *entry = images + image * 8;
	const uint32 offset = pixelGame ? READ_LE_UINT32(entry) : readGameLong(entry);
	if (pixelGame) {
		WRITE_LE_UINT16(entry + 4, height);
		WRITE_LE_UINT16(entry + 6, width);
		// Makes the next image begin where this one ends, by replacing the low 16 bits of its
		// offset. An image at 1000 of 100 by 15 pixels puts the next at 2500.
		WRITE_LE_UINT16(entry + 8, (offset + width * height) & 0xFFFF);
	} else {
		WRITE_BE_UINT16(entry + 4, height);
		WRITE_BE_UINT16(entry + 6, width);
	}
	if (offset >= imagesSize) {
		warning("renderString: the bitmap of image %d lies outside its zone", image);
		return nullptr;
	}
	room = imagesSize - offset;
	// Bounded by room because the fixed clearing sizes may be larger than what is left of the
	// zone.
	memset(images + offset, 0, MIN<uint32>(image == 1 ? clear.first : clear.others, room));
	// The text is a byte a pixel: Simon's drawing shows it so.
	if (!pixelGame && image < kRenderedTextImages)
		_renderedText[zoneNum - 2][image] = 1;
	return images + offset;
}

// Draws text one byte a pixel, with glyphs taken from the same image data that holds the bitmap.
// Newlines move down a text line, and other codes below 32 are skipped.
void AGOSEngine::renderString(uint vgaSpriteId, uint colour, uint width, uint height, const char *text) {
	const bool pixelGame = isPixelGame();
	byte *src;
	uint32 size, room;
	byte *dst = textSpriteImage(vgaSpriteId, width, height, pixelGame ? kPixelTextClear : kColumnTextClear, src, size, room);
	if (!dst)
		return;
	// Glyphs write only inside the image's rows.
	const uint32 area = MIN<uint32>((uint32)width * height, room);

	const uint lineHeight = pixelGame ? kPixelTextLineHeight : kColumnTextLineHeight;
	const bool hebrew = _language == Common::HB_ISR;
	const uint glyphTable = pixelGame ? kPixelGlyphTableAt : kColumnGlyphTableAt;
	const uint glyphEntry = pixelGame ? 8 : 4;
	int32 rowStart = 0;
	// Hebrew runs from right to left, so it starts in the last column of the row and pos falls
	// with each glyph.
	int32 pos = hebrew ? (int32)width - 1 : 0;
	for (const byte *p = (const byte *)text; *p; p++) {
		const byte c = *p;
		if (c == 10) {
			rowStart += (int32)(lineHeight * width);
			pos = rowStart + (hebrew ? (int32)width - 1 : 0);
			continue;
		}
		if (c == ' ') {
			pos += hebrew ? -kSpaceAdvance : kSpaceAdvance;
			continue;
		}
		if (c < 32)
			continue;
		// The glyph table starts at code 32. For code 65 its entry lies at 48 + 4 * 33 = 180 in
		// the column games and at 96 + 8 * 33 = 360 in the pixel games.
		const uint32 at = glyphTable + glyphEntry * (c - 32);
		if (at + glyphEntry > size) {
			warning("renderString: no glyph of code %d", c);
			continue;
		}
		const byte *g = src + at;
		uint32 glyphOffset;
		uint glyphHeight, glyphWidth;
		if (pixelGame) {
			glyphOffset = READ_LE_UINT32(g);
			glyphHeight = READ_LE_UINT16(g + 4);
			glyphWidth = READ_LE_UINT16(g + 6);
		} else {
			glyphOffset = READ_LE_UINT16(g);
			glyphHeight = g[2];
			glyphWidth = g[3];
		}
		// A damaged glyph is left out rather than ending the game.
		if (glyphWidth == 0 || glyphWidth >= kMaxGlyphSize || glyphHeight == 0 || glyphHeight >= kMaxGlyphSize) {
			warning("Assertion failed %s (%s, %d)", "img_width > 0 && img_width < 50 && img_height > 0 && img_height < 50",
				__FILE__, __LINE__);
			continue;
		}
		// The offset is compared first, because size - glyphOffset would wrap round if the offset
		// were larger.
		if (glyphOffset > size || glyphWidth * glyphHeight > size - glyphOffset) {
			warning("renderString: glyph of code %d is damaged", c);
			continue;
		}
		if (hebrew)
			pos -= (int32)glyphWidth - 1;
		const byte *pixels = src + glyphOffset;
		for (uint row = 0; row < glyphHeight; row++) {
			for (uint col = 0; col < glyphWidth; col++) {
				const byte v = pixels[row * glyphWidth + col];
				// Worked out in 64 signed bits so that a position left of the bitmap shows as
				// negative and is dropped. Pixels of value 0 are transparent.
				const int64 target = (int64)pos + (int64)row * width + col;
				if (v == 0 || target < 0 || target >= (int64)area)
					continue;
				// Other values are added to the text's base colour: value 1 with base 195 is
				// stored as 196.
				dst[target] = v == kGlyphOutline ? (byte)kGlyphOutlineColour : (byte)(v + colour);
			}
		}
		if (!hebrew)
			pos += (int32)glyphWidth - 1;
	}
}

void AGOSEngine::renderStringAmiga(uint vgaSpriteId, uint colour, uint width, uint height, const char *text) {
	byte *src;
	uint32 size, room;
	byte *dst = textSpriteImage(vgaSpriteId, width, height, kAmigaTextClear, src, size, room);
	if (!dst)
		return;
	// The bitmap is four planes, one behind the other. At 160 by 20 pixels a row takes 20 bytes, a
	// plane 400 and the whole image 1600.
	const uint32 planeBytes = (uint32)(width / 8) * height;
	const uint32 area = MIN<uint32>(4 * planeBytes, room);
	const uint rowBytes = width / 8;
	uint textRow = 0, bitPos = 0;
	for (const byte *p = (const byte *)text; *p; p++) {
		if (*p == 10) {
			textRow++;
			bitPos = 0;
			continue;
		}
		const byte *glyph = amigaGlyph(*p);
		if (!glyph) {
			bitPos += kSpaceAdvance;
			continue;
		}
		for (uint r = 0; r < kAmigaGlyphRows; r++) {
			const uint pixelRow = textRow * kAmigaGlyphRows + r;
			for (uint plane = 0; plane < 4; plane++) {
				// The outline goes into each of the four planes, which gives it colour 15. A
				// colour layer goes into the planes whose bits are set in colour + layer.
				byte bits = glyph[r * 4 + 3];
				for (uint layer = 0; layer < 3; layer++) {
					if ((colour + layer) & (1 << plane))
						bits |= glyph[r * 4 + layer];
				}
				if (!bits)
					continue;
				// The glyph's byte may straddle two bytes of the plane's row.
				const uint shift = bitPos & 7;
				// The high byte is the part in the first column, the low byte the part that spills
				// into the next. At a shift of 3, 0x81 becomes 0x1020, that is 0x10 and 0x20.
				const uint16 spread = (uint16)(bits << (8 - shift));
				for (uint b = 0; b < 2; b++) {
					const uint column = bitPos / 8 + b;
					const uint32 at = plane * planeBytes + pixelRow * rowBytes + column;
					const byte part = (byte)(b == 0 ? spread >> 8 : spread & 0xFF);
					// The column test keeps the spill at the right edge from landing in the next
					// row. The bits are merged with OR because neighbouring glyphs overlap.
					if (part && column < rowBytes && pixelRow < height && at < area)
						dst[at] |= part;
				}
			}
		}
		bitPos += glyph[kAmigaGlyphRows * 4] - 1;
	}
}

// Writes how long the text should stay to a script variable, and returns false for an empty text,
// which its callers then do not draw.
bool AGOSEngine::setReadingTime(const char *text) {
	const uint length = strlen(text);
	// An empty text is left out rather than ending the game.
	if (length == 0) {
		warning("Assertion failed %s (%s, %d)", "stringLength > 0", __FILE__, __LINE__);
		return false;
	}
	// 30 characters give 11. Simon 1 with speech multiplies that by its speed variable, 99 at the
	// default of 9. Elsewhere the result is 25 at speed 0, 110 at speed 2 and 55 otherwise.
	uint readingTime = (length + 3) / 3;
	if (getGameType() == kGameTypeSimon1 && (getFeatures() & kFeatureTalkie)) {
		if (readVariable(kCdReadingSpeedVar) == 0)
			writeVariable(kCdReadingSpeedVar, kCdDefaultReadingSpeed);
		writeVariable(kReadingTimeVar, readingTime * readVariable(kCdReadingSpeedVar));
		return true;
	}
	if (readVariable(kTextSpeedVar) == 0)
		readingTime /= 2;
	if (readVariable(kTextSpeedVar) == 2)
		readingTime *= 2;
	writeVariable(kReadingTimeVar, readingTime * 5);
	return true;
}

void AGOSEngine::printScreenText(uint vgaSpriteId, uint colour, const char *text, int16 x, int16 y, int16 width) {
	if (!setReadingTime(text))
		return;
	const uint length = strlen(text);
	const uint perLine = MAX<int>(width / kColumnCharsWidth, 1);
	// The length each line would have if the text were spread evenly. With 60 characters at 40 a
	// line this is 60 / 2 + 1 = 31, so the first break is sought at the first space from 31 on,
	// provided it comes no later than 40.
	const uint evenLength = length / (length / perLine + 1) + 1;

	// Centred lines, each break raising the text by a line.
	Common::String lines;
	uint height = kColumnTextLineHeight;
	const char *rest = text;
	uint remaining = length;
	while (remaining > 0) {
		uint lineEnd, skip, spare;
		if (perLine >= remaining) {
			lineEnd = remaining;
			skip = 0;
			spare = perLine - remaining;
		} else {
			uint breakAt = 0;
			if (perLine > evenLength) {
				uint i = evenLength;
				while (i < remaining && rest[i] != ' ')
					i++;
				if (i < remaining && i <= perLine)
					breakAt = i;
			}
			if (breakAt == 0) {
				// With no such space, the last one at or before the line's end is used. Reading
				// rest[perLine] is in bounds because more than perLine characters remain.
				uint i = perLine;
				while (i > 0 && rest[i] != ' ')
					i--;
				breakAt = i;
			}
			// A word longer than a line is cut where the line ends.
			skip = breakAt > 0 ? 1 : 0;
			lineEnd = breakAt > 0 ? breakAt : perLine;
			spare = perLine - lineEnd;
			height += kColumnTextLineHeight;
			y -= kColumnTextLineHeight;
		}
		// The size is tested before the line is added, and what does not fit is dropped together
		// with the rest of the text.
		if (lines.size() + (spare + 1) / 2 + lineEnd + 1 > kScreenTextBufferSize) {
			warning("printScreenText: text for sprite %d is longer than a text box", vgaSpriteId);
			break;
		}
		// Half the spare characters, rounded up, go in front: a line of 31 out of 40 gets 5
		// spaces.
		for (uint i = 0; i < (spare + 1) / 2; i++)
			lines += ' ';
		for (uint i = 0; i < lineEnd; i++)
			lines += rest[i];
		lines += '\n';
		rest += lineEnd + skip;
		remaining -= lineEnd + skip;
	}
	// Removes the newline after the last line.
	if (!lines.empty())
		lines.deleteLastChar();

	const bool simon1 = getGameType() == kGameTypeSimon1;
	// The old sprite is stopped before its bitmap is overwritten.
	if (simon1)
		stopAnimation((uint16)(vgaSpriteId + kSimon1TextSpriteBase));
	else
		stopAnimate(2, (uint16)vgaSpriteId);
	// Each text colour has three neighbouring palette entries. Colour 2 starts at 7 on the Amiga
	// and at 198 elsewhere.
	if (getPlatform() == Common::kPlatformAmiga)
		renderStringAmiga(vgaSpriteId, colour * 3 + 1, width, height, lines.c_str());
	else
		renderString(vgaSpriteId, colour * 3 + 192, width, height, lines.c_str());
	const uint16 window = testBitFlag(kTextInWindow4Flag) ? 4 : 3;
	const uint16 sprite = (uint16)(simon1 ? vgaSpriteId + kSimon1TextSpriteBase : vgaSpriteId);
	animate(window, 2, sprite, (int16)(x / 8), MAX<int16>(y, kTextTopRow), kTextSpritePalette);
}

// Breaks text by pixel width and adds the lines to lines. height grows by 15 for each break, y,
// where given, rises by as much but stops at row 2, and firstLineWidth is the first line's width
// without padding.
void AGOSEngine::breakPixelLines(const char *text, uint width, bool leadingSpaces, Common::String &lines,
	uint &height, int16 *y, uint &firstLineWidth) {
	height = kPixelTextLineHeight;
	firstLineWidth = 0;
	const byte *rest = (const byte *)text;
	bool first = true;
	while (*rest) {
		uint length;
		uint pos = measureText(rest, width, length);
		const bool fits = rest[pos] == 0;
		if (!fits) {
			// Back to the space before the word that does not fit; a word
			// wider than the line is cut where it stops fitting.
			uint back = pos;
			uint backLength = length;
			// Gives back the width of each character passed on the way to the space. The space
			// itself is not skipped and opens the next line; being at index 0 there, it cannot be
			// chosen as a break again, so the loop moves on.
			while (back > 0 && rest[back] != ' ') {
				back--;
				backLength -= speechCharWidth(rest[back]);
			}
			if (back > 0) {
				pos = back;
				length = backLength;
			} else if (pos == 0) {
				// When not even one character fits, one is taken all the same, or the loop would
				// never end.
				pos = 1;
				length = speechCharWidth(rest[0]);
			}
		}
		if (first)
			firstLineWidth = length;
		first = false;
		if (leadingSpaces) {
			// Half the free width in spaces 6 pixels wide, less one. A line of 280 in 400 pixels
			// gets 120 / 12 - 1 = 9 spaces; a negative result adds none.
			const int pad = ((int)width - (int)length) / kPixelPadWidth - 1;
			for (int i = 0; i < pad; i++)
				lines += ' ';
		}
		if (lines.size() + pos + 1 > kScreenTextBufferSize) {
			warning("printScreenText: text is longer than a text box");
			break;
		}
		for (uint i = 0; i < pos; i++)
			lines += (char)rest[i];
		rest += pos;
		if (fits)
			break;
		lines += '\n';
		if (y)
			*y = MAX<int16>((int16)(*y - kPixelTextLineHeight), kTextTopRow);
		height += kPixelTextLineHeight;
	}
}

void AGOSEngine_Feeble::printScreenText(uint vgaSpriteId, uint colour, const char *text, int16 x, int16 y, int16 width) {
	if (!setReadingTime(text))
		return;
	Common::String lines;
	uint height, firstWidth;
	breakPixelLines(text, MAX<int16>(width, 0), true, lines, height, &y, firstWidth);
	stopAnimate(2, (uint16)vgaSpriteId);
	// The text is drawn into image 1 whatever the sprite's number, and the colour is used as
	// given.
	renderString(1, colour, width, height, lines.c_str());
	animate(4, 2, (uint16)vgaSpriteId, x, y, kTextSpritePalette);
}

// Places one choice of a conversation below the one before it and tells the script where it lies.
// Choice 1 starts the column anew, so the choices must be printed in order.
void AGOSEngine::printInteractText(uint16 num, const char *text) {
	Common::String lines;
	uint height, boxWidth;
	breakPixelLines(text, kInteractWidth, false, lines, height, nullptr, boxWidth);
	if (num == 1)
		_interactY = kInteractFirstY;
	const int16 x = (int16)(readVariable(kChoiceXVar) + 20);
	writeVariable(kChoiceBoxXVar, x);
	writeVariable(kChoiceBoxYVar, _interactY);
	writeVariable(kChoiceBoxWidthVar, boxWidth);
	writeVariable(kChoiceBoxHeightVar, height);
	stopAnimate(2, (uint16)(num + kInteractSpriteBase));
	renderString(num, 0, boxWidth, height, lines.c_str());
	animate(4, 2, (uint16)(num + kInteractSpriteBase), x, _interactY, kTextSpritePalette);
	// A first choice of two lines is 30 high, which puts the second at 385 + 30 = 415.
	_interactY = (int16)(_interactY + height);
}

void AGOSEngine::printInteractTextFormat(uint16 num, const char *format, ...) {
	char buf[256];
	va_list va;
	va_start(va, format);
	vsnprintf(buf, sizeof(buf), format, va);
	va_end(va);
	printInteractText(num, buf);
}

// ---------------------------------------------------------------------------
// Waxworks' text box
// ---------------------------------------------------------------------------

void AGOSEngine::boxAppend(const char *text) {
	const uint length = strlen(text);
	// One byte is held back for the terminating zero that printBox writes.
	const uint room = kBoxBufferSize - 1 - _boxBufferPos;
	const uint taken = MIN(length, room);
	if (taken < length)
		warning("boxAppend: the text box is full");
	memcpy(_boxBuffer + _boxBufferPos, text, taken);
	_boxBufferPos += taken;
	// Lines beyond the last slot are all counted in that slot, which keeps the index inside the
	// array.
	_boxLineLengths[MIN<uint>(_boxLineCount, kBoxLineCount - 1)] += taken;
	_boxLineEnded = false;
}

void AGOSEngine::boxMessage(const char *text) {
	boxAppend(text);
	if (_boxBufferPos < kBoxBufferSize - 1)
		_boxBuffer[_boxBufferPos++] = '\n';
	// The newline is not part of a line's length, and the next line starts behind it.
	if (_boxLineCount + 1 < kBoxLineCount)
		_boxLineStarts[_boxLineCount + 1] = _boxBufferPos;
	_boxLineCount++;
	// Tells printBox that this line is already counted; boxAppend clears the flag when a new line
	// begins.
	_boxLineEnded = true;
}

// Checks whether a line, wrapped at spaces, needs no more than rows rows. The text aaa bbb at
// width 5 wraps once before bbb, so it fits in two rows but not in one.
bool AGOSEngine::lineFits(const char *line, uint width, uint rows) const {
	uint wraps = 0, counted = 0;
	const char *lastSpace = nullptr;
	const char *p = line;
	while (*p && *p != '\n') {
		if (*p == ' ')
			lastSpace = p;
		counted++;
		p++;
		// A line that ends exactly at the width needs no further row, hence the look at the next
		// character.
		if (counted >= width && *p && *p != '\n') {
			// A word that fills a whole row is cut where the row ends.
			if (lastSpace) {
				p = lastSpace + 1;
				// Forgotten after use, since going back to the same space twice would never end.
				lastSpace = nullptr;
			}
			counted = 0;
			if (++wraps == rows)
				return false;
		}
	}
	return true;
}

// Returns the smallest of the sizes 1 to 6 that the rules accept, with 6 for whatever suits no
// other. Lengths alone are not enough, because wrapping at words wastes room, so lines that need
// several rows are also tried with lineFits.
uint AGOSEngine::chooseBoxSize() {
	uint l[5];
	for (uint i = 0; i < 5; i++)
		l[i] = _boxLineLengths[i];
	auto fits = [this](uint line, uint width, uint rows) {
		return lineFits(_boxBuffer + _boxLineStarts[line - 1], width, rows);
	};
	// The first size whose limit the line's length keeps and whose rows
	// the line fits in; a step of no rows needs only the length.
	auto growingBox = [&fits](const BoxStep *steps, uint count, uint line, uint length) -> uint {
		// A single line of 60 characters is too long for size 1. It gets size 2 if it wraps into
		// two rows of 32, and otherwise the step with three rows of 37 is tried.
		for (uint i = 0; i < count; i++) {
			if (length <= steps[i].limit && (steps[i].rows == 0 || fits(line, steps[i].width, steps[i].rows)))
				return steps[i].size;
		}
		return 6;
	};
	// The third line once the first two left a box of four or five rows.
	auto thirdOfFour = [&]() -> uint {
		if (l[2] <= 42)
			return 4;
		if (l[2] > 96)
			return 6;
		return fits(3, 48, 2) ? 5 : 6;
	};
	switch (_boxLineCount) {
	case 1:
		return growingBox(kOneLineBoxes, ARRAYSIZE(kOneLineBoxes), 1, l[0]);
	case 2:
		// With lines of 30 and 60 characters the first takes one row and the second must fit two
		// rows of 37, which gives the three rows of size 3.
		if (l[0] <= 32)
			return growingBox(kSecondLineBoxes, ARRAYSIZE(kSecondLineBoxes), 2, l[1]);
		if (l[0] <= 74 && fits(1, 37, 2)) {
			if (l[1] <= 37)
				return 3;
			if (l[1] <= 84 && fits(2, 42, 2))
				return 4;
			if (l[1] > 144)
				return 6;
			return fits(2, 48, 3) ? 5 : 6;
		}
		if (l[0] <= 126 && fits(1, 42, 3)) {
			if (l[1] <= 42)
				return 4;
			if (l[1] > 84)
				return 6;
			return fits(2, 48, 2) ? 5 : 6;
		}
		return l[0] <= 192 && fits(1, 48, 4) && l[1] <= 48 ? 5 : 6;
	case 3:
		// Lines of 30, 60 and 40 characters fill one, two and one rows of 42, which makes size 4.
		if (l[0] <= 37) {
			if (l[1] <= 37) {
				if (l[2] <= 37)
					return 3;
				if (l[2] <= 84 && fits(3, 42, 2))
					return 4;
				if (l[2] > 144)
					return 6;
				return fits(3, 48, 3) ? 5 : 6;
			}
			if (l[1] <= 84 && fits(2, 42, 2))
				return thirdOfFour();
			if (l[1] > 144 || !fits(2, 48, 3))
				return 6;
			return l[2] <= 48 ? 5 : 6;
		}
		if (l[0] <= 84 && fits(1, 42, 2)) {
			if (l[1] <= 42)
				return thirdOfFour();
			if (l[1] <= 96 && fits(2, 48, 2))
				return l[2] <= 48 ? 5 : 6;
			return 6;
		}
		if (l[0] > 96 || !fits(1, 48, 3) || l[1] > 48)
			return 6;
		return l[2] <= 48 ? 5 : 6;
	case 4:
		// Four lines fit size 5 if at most one of them needs a second row of 48; the branches look
		// for that line in turn.
		if (l[0] <= 42) {
			if (l[1] <= 42) {
				if (l[2] <= 42) {
					if (l[3] <= 42)
						return 4;
					if (l[3] > 96)
						return 6;
					return fits(4, 48, 2) ? 5 : 6;
				}
				if (l[2] > 96 || !fits(3, 48, 2))
					return 6;
			} else if (l[1] > 96 || !fits(2, 48, 2) || l[2] > 48) {
				return 6;
			}
		} else if (l[0] > 96 || !fits(1, 48, 2) || l[1] > 48 || l[2] > 48) {
			return 6;
		}
		return l[3] <= 48 ? 5 : 6;
	case 5:
		for (uint i = 0; i < 5; i++) {
			if (l[i] > 48)
				return 6;
		}
		return 5;
	default:
		return 6;
	}
}

void AGOSEngine::printBox() {
	// boxAppend and boxMessage leave room for this zero, which the printing loop and lineFits rely
	// on.
	_boxBuffer[_boxBufferPos] = 0;
	// Counts a last line that was begun but not ended. With nothing collected the count becomes 1
	// with a length of 0, which gives size 1.
	if (!_boxLineEnded)
		_boxLineCount++;
	stopAnimate(1, kBoxOldSprite);
	const uint size = chooseBoxSize();
	writeVariable(kBoxSizeVar, size);
	animate(3, 1, kBoxPictureSprite, 0, 0, 0);
	WindowRecord *window = _windowTable[kBoxWindow];
	if (window) {
		// Sizes count from 1, the table from 0.
		const BoxGeometry &g = kBoxGeometries[size - 1];
		window->x = g.x;
		window->y = g.y;
		window->width = g.width;
		window->height = g.height;
		window->textMaxLength = g.textMaxLength;
		window->textColumn = window->textRow = window->textColumnOffset = window->textLength = 0;
		_currentWindowNum = kBoxWindow;
		_outputWindow = window;
		resetMessageState();
		// The window has its new shape by now, and the text is printed after this wait.
		waitForSync(kBoxSync);
		for (const char *p = _boxBuffer; *p; p++)
			printMessageChar((byte)*p);
	} else {
		warning("printBox: window %d is not open", kBoxWindow);
	}
	// Clears the collected text even when the window was missing, so that the next box starts
	// empty.
	_boxBufferPos = _boxLineCount = 0;
	memset(_boxLineLengths, 0, sizeof(_boxLineLengths));
	memset(_boxLineStarts, 0, sizeof(_boxLineStarts));
	_boxLineEnded = false;
	selectWindow(0);
}

} // End of namespace AGOS
