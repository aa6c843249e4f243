// The double-byte fonts of the Japanese, Korean and Chinese releases: which
// file holds the glyphs, and where a character's glyph lies in it.

#include "common/codes.h"
#include "common/debug.h"
#include "common/file.h"
#include "engines/klerm/klerm.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// The FM-TOWNS font ROM: 16 x 16 glyphs without a header.
const char *const kTownsFontRom = "fmt_fnt.rom";
const int kTownsGlyphSize = 16;
const uint32 kTownsGlyphs = 8192;

struct CJKFontFile {
	int language;
	byte gameId;  // 0xFF: every game
	int minVersion;
	const char *file;
	uint32 glyphs;
};

const byte kAnyGame = 0xFF;

// Searched in order; the first row that fits names the file.
const CJKFontFile kCJKFontFiles[] = {
	{Common::JA_JPN, GID_DIG, 6, "kanji16.fnt", 1024},
	{Common::JA_JPN, kAnyGame, 6, "japanese.fnt", 1024},
	{Common::KO_KOR, kAnyGame, 0, "korean.fnt", 2350},
	{Common::ZH_TWN, GID_CMI, 0, "chinese.fnt", 1},
};

// The kana, kanji and extended-kanji chunks of a Shift-JIS second byte's
// base, with the row correction.
struct KanjiBase {
	int base;
	int rowCorrection;
	int chunk[3];
};

const KanjiBase kKanjiBases[] = {
	{0x3F, 0, {1, 31, 111}},
	{0x5F, 0, {17, 47, 127}},
	{0x7F, -1, {9, 63, 143}},
	{0x9F, 1, {2, 32, 112}},
	{0xBF, 1, {18, 48, 128}},
	{0xDF, 1, {10, 64, 144}},
};

enum KanjiKind { kKana = 0, kKanji = 1, kExtendedKanji = 2 };

// Bytes of 128 or more that start no double-byte character in Japanese
// text: the half-width kana and the codes beside them.
struct ByteRange {
	byte first, last;
};

const ByteRange kJapaneseSingleBytes[] = {{0x85, 0x87}, {0xA0, 0xDF}, {0xEB, 0xFF}};

bool startsJapaneseDoubleByte(byte b) {
	for (const ByteRange &r : kJapaneseSingleBytes) {
		if (b >= r.first && b <= r.last)
			return false;
	}
	return true;
}

// The glyph of a Shift-JIS pair in the FM-TOWNS ROM.
int townsKanjiIndex(int f, int s) {
	int base = s - ((s + 1) % 32);
	const KanjiKind kind = (f >= 0xE0 && f <= 0xEA) ? kExtendedKanji : (f >= 0x88 && f <= 0x9F) ? kKanji : kKana;
	int c = 0, p = 0;
	if (f > 0x90 || (f == 0x90 && base >= 0x9F)) {
		c = 48;
		p = -8;
	}
	int chunkF;
	if (kind == kKana)
		chunkF = (f - 0x81) * 2;
	else if (kind == kKanji)
		chunkF = c + 2 * (p + f - 0x88);
	else
		chunkF = c + 2 * (p + f - 0xE0);
	if (base == 0x7F && s == 0x7F)
		base = 0x5F;
	if (base == 0x9F && s == 0xBE)
		base = 0xBF;
	if (base == 0xBF && s == 0xDE)
		base = 0xDF;
	for (const KanjiBase &k : kKanjiBases) {
		if (k.base != base)
			continue;
		const int chunk = chunkF + k.chunk[kind];
		const int index = chunk * 32 + (s - base) + k.rowCorrection;
		debug(6, "Kanji: %c%c f 0x%x s 0x%x base 0x%x c %d p %d chunk %d cr %d index %d", f, s, f, s, base, c, p, chunk,
		      k.rowCorrection, index);
		return index;
	}
	debug(4, "Invalid Char! f %x s %x base %x c %d p %d", f, s, base, c, p);
	return 0;
}

} // End of anonymous namespace

void KlermEngine::loadCJKFont() {
	_cjkMode = false;
	if (_language == Common::JA_JPN && _game.version <= 5) {
		_cjkCharWidth = _cjkCharHeight = kTownsGlyphSize;
		Common::File rom;
		// Without the ROM the game prints its high bytes as ordinary
		// characters.
		if (!rom.open(kTownsFontRom))
			return;
		debug(2, "Loading FM-TOWNS Kanji rom");
		readCJKGlyphs(rom, kTownsGlyphs);
		_cjkMode = true;
		return;
	}
	const CJKFontFile *font = 0;
	bool needsFont = false;
	for (const CJKFontFile &f : kCJKFontFiles) {
		if (f.language != _language || _game.version < f.minVersion)
			continue;
		needsFont = true;
		if (f.gameId == kAnyGame || f.gameId == _game.id) {
			font = &f;
			break;
		}
	}
	if (!needsFont)
		return;
	Common::File file;
	if (!font || !file.open(font->file))
		error("Couldn't load any font");
	debug(2, "Loading CJK Font");
	file.seek(2, SEEK_SET);
	_cjkCharWidth = file.readByte();
	_cjkCharHeight = file.readByte();
	readCJKGlyphs(file, font->glyphs);
	_cjkMode = true;
}

void KlermEngine::readCJKGlyphs(Common::SeekableReadStream &file, uint32 glyphs) {
	free(_cjkFontData);
	_cjkFontData = 0;
	_cjkGlyphCount = 0;
	const uint32 glyphSize = cjkGlyphSize();
	const int32 left = file.size() - file.pos();
	if (glyphSize == 0 || left <= 0)
		return;
	// A short file gives the glyphs it holds; the others show nothing.
	uint32 count = (uint32)left / glyphSize;
	if (count > glyphs)
		count = glyphs;
	if (count < glyphs)
		warning("The font file holds %u of its %u glyphs", count, glyphs);
	_cjkFontData = (byte *)malloc(count * glyphSize);
	if (!_cjkFontData)
		return;
	_cjkGlyphCount = file.read(_cjkFontData, count * glyphSize) / glyphSize;
}

int KlermEngine::textCharacterAt(const byte *text, const byte *end, int *length) const {
	const byte first = text[0];
	*length = 1;
	if (!_cjkMode || first < 128)
		return first;
	// The font has no glyph for them: they show as a space.
	if (_language == Common::JA_JPN && !startsJapaneseDoubleByte(first))
		return ' ';
	// A text that ends after the first half has no second.
	if (text + 1 >= end || text[1] == 0)
		return first;
	*length = 2;
	return first + 256 * text[1];
}

const byte *KlermEngine::getCJKCharPtr(int chr) const {
	const int f = chr & 0xFF, s = (chr >> 8) & 0xFF;
	int index = 0;
	if (_language == Common::KO_KOR)
		index = (f - 0xB0) * 94 + (s - 0xA1);
	else if (_language == Common::JA_JPN)
		index = townsKanjiIndex(f, s);
	// The index comes from the text's bytes alone: no glyph past the font.
	if (!_cjkFontData || index < 0 || (uint32)index >= _cjkGlyphCount)
		return 0;
	return _cjkFontData + index * cjkGlyphSize();
}

} // End of namespace Klerm
