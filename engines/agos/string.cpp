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

} // End of anonymous namespace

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
