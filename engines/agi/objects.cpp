// The object file (inventory objects with their starting rooms) and the word
// dictionary with the splitting of a typed line into dictionary words.

#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/file.h"
#include "engines/agi/agi.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Agi {

namespace {

enum {
	kWordUnknown = 19999,
	kMaxObjects = 255
};

void copyWord(AgiWord &word, const char *text, size_t n) {
	if (n > sizeof(word.word) - 1)
		n = sizeof(word.word) - 1;
	memcpy(word.word, text, n);
	word.word[n] = 0;
}

// A whole file in a zeroed buffer with the padding behind it.
uint8 *readPaddedFile(Common::File &file, uint32 *length) {
	uint32 size = file.size();
	uint8 *data = (uint8 *)calloc(size + kResourcePadding, 1);
	if (!data)
		return nullptr;
	*length = file.read(data, size);
	return data;
}

} // End of anonymous namespace

int AgiEngine::loadObjectFile(const char *fileName) {
	debugChannel(3, kDebugLevelResources, "(fname = %s)", fileName);
	printf("Loading objects: %s\n", fileName);
	unloadObjects();
	Common::File file;
	if (!file.open(fileName))
		return errBadFileOpen;
	uint32 length = 0;
	uint8 *data = readPaddedFile(file, &length);
	file.close();
	if (!data)
		return errNotEnoughMemory;
	int result = decodeObjects(data, length);
	free(data);
	return result;
}

int AgiEngine::allocObjects(int count) {
	_objects.clear();
	AgiObject blank;
	blank.location = 0;
	for (int i = 0; i < count; i++)
		_objects.push_back(blank);
	return errOK;
}

int AgiEngine::decodeObjects(uint8 *buffer, uint32 length) {
	_game.numObjects = 0;
	_objects.clear();

	// The caller's buffer carries kResourcePadding zero bytes behind the
	// file, so even an empty file has a first value to read: 0, no objects.
	uint32 nameArea = buffer[0] | (buffer[1] << 8);
	if (nameArea > length) {
		printf("Decrypting objects... ");
		descramble(buffer, length);
		printf("done.\n");
		nameArea = buffer[0] | (buffer[1] << 8);
	}
	const uint32 entrySize = (_game.gameFlags & kGameFlagAmiga) ? 4 : 3;
	uint32 count = nameArea / entrySize;
	if (count > kMaxObjects)
		return errOK;
	// The buffer holds the file and kResourcePadding zero bytes behind it:
	// an entry cut by the file's end reads the rest of itself as zeros.
	// Only entries that would run past the padding are dropped.
	if (entrySize * (count + 1) > length + kResourcePadding) {
		warning("AGI object file of %u bytes cannot hold %u objects", length, count);
		count = (length + kResourcePadding) / entrySize - 1;
	}
	_game.numObjects = (int)count;
	debugChannel(3, kDebugLevelResources, "num_objects = %d (padsize = %d)", count, entrySize);
	allocObjects((int)count);

	for (uint32 i = 0; i < count; i++) {
		const uint8 *entry = buffer + entrySize * (i + 1);
		_objects[i].location = entry[2];
		uint32 namePos = entrySize + (entry[0] | (entry[1] << 8));
		if (namePos < length) {
			// The padding ends a name that runs to the end of the file.
			_objects[i].name = Common::String((const char *)buffer + namePos);
		} else {
			printf("ERROR: object %i name beyond object filesize! (%04x > %04x)\n", (int)i, namePos, length);
		}
	}
	printf("Reading objects: %d objects read.\n", (int)count);
	return errOK;
}

void AgiEngine::unloadObjects() {
	_objects.clear();
	_game.numObjects = 0;
}

int AgiEngine::objectLocation(int n) {
	if (n < 0 || n >= _game.numObjects) {
		printf("Error: Can't access object %d.\n", n);
		return 0;
	}
	return _objects[n].location;
}

void AgiEngine::setObjectLocation(int n, int room) {
	if (n < 0 || n >= _game.numObjects) {
		printf("Error: Can't access object %d.\n", n);
		return;
	}
	_objects[n].location = room;
}

const char *AgiEngine::objectName(int n) {
	if (n < 0 || n >= _game.numObjects) {
		printf("Error: Can't access object %d.\n", n);
		return "";
	}
	return _objects[n].name.c_str();
}

int AgiEngine::loadDictionary(const char *fileName) {
	unloadDictionary();
	Common::File file;
	if (!file.open(fileName)) {
		printf("Warning: can't open %s\n", fileName);
		return errOK;
	}
	printf("Loading dictionary: %s\n", fileName);
	uint32 length = 0;
	uint8 *data = readPaddedFile(file, &length);
	if (!data)
		return errNotEnoughMemory;
	_dictionary = data;
	_dictionaryLength = length;
	warnWordsPastTheEnd(fileName);
	return errOK;
}

void AgiEngine::warnWordsPastTheEnd(const char *fileName) const {
	// The file starts with the position of each letter's words; a file cut
	// short loses the words of the letters placed past its end.
	int lost = 0;
	int first = -1;
	uint32 firstAt = 0;
	for (int letter = 0; letter < kDictionaryLetters; letter++) {
		const uint32 at = (uint32)letter * 2 + 1 < _dictionaryLength
		                      ? (uint32)((_dictionary[letter * 2] << 8) | _dictionary[letter * 2 + 1])
		                      : _dictionaryLength;
		// A letter placed at the very end has no words.
		if (at > _dictionaryLength || (at == _dictionaryLength && (uint32)letter * 2 + 1 >= _dictionaryLength)) {
			if (first < 0) {
				first = letter;
				firstAt = at;
			}
			lost++;
		}
	}
	if (lost)
		warning("%s: %d of its letter positions lie past the end of the file, the first ('%c') at 0x%X", fileName, lost,
		        'a' + first, firstAt);
}

void AgiEngine::unloadDictionary() {
	free(_dictionary);
	_dictionary = nullptr;
	_dictionaryLength = 0;
}

int AgiEngine::findWord(const char *text, int *matchedLength) const {
	*matchedLength = 0;
	debugChannel(3, kDebugLevelInput, "find_word(%s)", text);
	if (!_dictionary || text[0] < 'a' || text[0] > 'z')
		return -1;
	const uint32 length = _dictionaryLength;
	const uint8 *dict = _dictionary;
	const int letter = text[0] - 'a';
	if ((uint32)letter * 2 + 1 >= length)
		return -1;
	uint32 p = (dict[letter * 2] << 8) | dict[letter * 2 + 1];
	const int len = (int)strlen(text);
	int matched = 0;
	int id = -1;

	// Every step moves forward through the dictionary, so the search ends
	// at its end at the latest.
	while (p < length && dict[p] >= matched) {
		if (dict[p] == matched) {
			uint32 q = p + 1;
			while (matched < len && q < length && dict[q] == (uint8)(text[matched] ^ 0x7F)) {
				matched++;
				q++;
			}
			if (matched < len && q < length && dict[q] == (uint8)(text[matched] ^ 0xFF)) {
				matched++;
				if (text[matched] == 0 || text[matched] == ' ') {
					// q lies inside the file, so both group bytes lie at worst in
					// the zero padding kept behind it: a file cut there gives group 0.
					id = (dict[q + 1] << 8) | dict[q + 2];
					*matchedLength = matched;
				}
			}
		}
		uint32 q = p + 1;
		while (q < length && !(dict[q] & 0x80))
			q++;
		p = q + 3;
	}
	return id;
}

void AgiEngine::resetParsedWords() {
	for (int i = 0; i < kMaxWords; i++) {
		_game.egoWords[i].id = 0;
		_game.egoWords[i].word[0] = 0;
	}
	_game.numEgoWords = 0;
}

void AgiEngine::freeParsedWords() {
	resetParsedWords();
}

void AgiEngine::parseInputWords(const char *text) {
	debugChannel(3, kDebugLevelInput, "msg = \"%s\"", text);
	freeParsedWords();

	char line[kMaxStringLen * 4];
	strncpy(line, text, sizeof(line) - 1);
	line[sizeof(line) - 1] = 0;
	char *p = line;

	while (*p && getVar(vWordNotFound) == 0 && _game.numEgoWords < kMaxWords) {
		if (*p == ' ')
			p++;
		if (!*p)
			break;
		int w = 0;
		int id = findWord(p, &w);
		debugChannel(3, kDebugLevelInput, "find_word(p) == %d", id);
		if (id == -1) {
			debugChannel(3, kDebugLevelInput, "unknown word");
			AgiWord &word = _game.egoWords[_game.numEgoWords++];
			word.id = kWordUnknown;
			const char *space = strchr(p, ' ');
			size_t n = space ? (size_t)(space - p) : strlen(p);
			copyWord(word, p, n);
			setVar(vWordNotFound, _game.numEgoWords);
			p += strlen(p);
		} else if (id == 0) {
			debugChannel(3, kDebugLevelInput, "ignore word");
			p += w;
		} else {
			debugChannel(3, kDebugLevelInput, "ok word (%d)", id);
			AgiWord &word = _game.egoWords[_game.numEgoWords++];
			word.id = id;
			copyWord(word, p, (size_t)w);
			p += w;
		}
		if (*p) {
			debugChannel(3, kDebugLevelInput, "p = %s", p);
			*p = 0;
			p++;
		}
	}
	debugChannel(3, kDebugLevelInput, "num_ego_words = %d", _game.numEgoWords);
	if (_game.numEgoWords > 0) {
		setFlag(fEnteredCli, 1);
		setFlag(fSaidAcceptedInput, 0);
	}
}

} // End of namespace Agi
