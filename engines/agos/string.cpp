#include "engines/agos/agos.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/util.h"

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

// Simon 2 hands hit-area names to its script when this flag is set.
const uint kScriptedNamesFlag = 79;
const uint kScriptedNameVar = 84;
const uint kScriptedNameSubroutine = 5003;

} // End of anonymous namespace

void AGOSEngine::setStrippedText(const byte *data, uint32 size) {
	delete[] _strippedText;
	_strippedText = new byte[MAX<uint32>(size, 1)];
	memcpy(_strippedText, data, size);
	_strippedTextSize = size;
	_localStringMin = 1;
	_localStringMax = 0;
}

uint AGOSEngine::speechCharWidth(byte c) {
	return c < sizeof(kSpeechCharWidths) ? kSpeechCharWidths[c] : 0;
}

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
		if (Subroutine *sub = getSubroutineByID(kScriptedNameSubroutine))
			runSubroutine(sub);
		return true;
	}
	if (n >= _hitAreaText.size())
		return false;
	return showName(fetchString(_hitAreaText[n]), x, y);
}

bool AGOSEngine::printItemName(Item *item, int x, int y) {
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
	// The Feeble Files shows names as centred text sprites, which need the
	// speech text renderer; without it nothing is shown there.
	(void)x;
	(void)y;
	if (getGameType() == kGameTypeFeeble)
		return false;
	printVerbLine((const char *)text);
	return true;
}

void AGOSEngine::createStringTable(uint count) {
	delete[] _stringTable;
	_stringTable = new const byte *[MAX<uint>(count, 1)]();
	_stringTableSize = count;
	_stringCount = 0;
}

bool AGOSEngine::indexStrings(const byte *block, uint32 size, uint count, const byte **table) {
	uint32 pos = 0;
	for (uint n = 0; n < count; n++) {
		const byte *end = pos < size ? (const byte *)memchr(block + pos, 0, size - pos) : nullptr;
		if (!end)
			return false;
		table[n] = block + pos;
		pos = (uint32)(end - block) + 1;
	}
	return true;
}

const byte *AGOSEngine::localStringText(uint id) {
	if (id < _localStringMin || id >= _localStringMax)
		loadTextIntoMem(id);
	return _localStrings[id - _localStringMin];
}

const byte *AGOSEngine::fetchString(uint id) {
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

void AGOSEngine::loadTextIntoMem(uint id) {
	_tableHeapUsed = _loadedTablesEnd.used;
	_localStringMin = 1;
	_localStringMax = 0;
	uint base = kFirstLocalString;
	uint32 pos = 0;
	while (_strippedText && pos < _strippedTextSize && _strippedText[pos]) {
		const byte *nameEnd = (const byte *)memchr(_strippedText + pos, 0, _strippedTextSize - pos);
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
			const uint count = bound - base + 1;
			// The pointers live beside the heap; the heap is charged the
			// games' own 32-bit table of them.
			allocTableBytes(count * 4);
			delete[] _localStrings;
			const byte **table = new const byte *[count]();
			_localStrings = table;
			byte *text = _tableHeap + _tableHeapUsed;
			const uint32 size = loadTextFile(name, text, _tableHeapSize - _tableHeapUsed);
			if (!indexStrings(text, size, count, table))
				error("loadTextIntoMem: '%s' holds fewer than %d texts", name, count);
			_tableHeapUsed += size;
			_localStringMin = base;
			_localStringMax = bound;
			return;
		}
		base = bound;
	}
	error("loadTextIntoMem: didn't find %d", id);
}

uint32 AGOSEngine::loadTextFile(const char *name, byte *dst, uint32 room) {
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

} // End of namespace AGOS
