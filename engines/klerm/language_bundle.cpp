// The translation bundles of the later releases: texts tagged "/TAG/" are
// shown in the player's language, and the tag names the spoken line.

#include "engines/klerm/klerm.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/util.h"
#include "engines/klerm/file.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Texts of "dig" that its scripts give without their tags.
struct UntaggedText {
	const char *text;
	const char *tagged;
};

const UntaggedText kDigUntaggedTexts[] = {
	{"faint light", "/NEW.007/faint light"},
	{"glowing crystal", "/NEW.008/glowing crystal"},
	{"glowing crystals", "/NEW.009/glowing crystals"},
	{"pit", "/NEW.010/pit"},
	{"You wish.", "/NEW.011/You wish."},
	{"In your dreams.", "/NEW.012/In your dreams"},
	{"left", "/CATHPLAT.068/left"},
	{"right", "/CATHPLAT.070/right"},
	{"top", "/CATHPLAT.067/top"},
	{"exit", "/SKY.008/exit"},
	{"unattached lens", "/NEW.013/unattached lens"},
	{"lens slot", "/NEW.014/lens slot"}
};

// Tags whose texts are never replaced.
const char *const kUntranslatedTags[] = {"PU_M001", "PU_M002"};

// The bundle of each game, by game id.
struct BundleFile {
	byte gameId;
	const char *name;
};

const BundleFile kBundleFiles[] = {
	{GID_DIG, "language.bnd"},
	{GID_CMI, "language.tab"}
};

// "language.bnd": the first character says what a line is.
const char kBndCommentChars[] = "!h#";
const char kBndScrambleChar = 'e';
const char kBndFileNameChar = '@';
const byte kBndScrambleByte = 0x13;
// "language.tab": tags of at most this many characters.
const int kTabTagLength = 8;
// A "dig" translation's place for an escape of the original text.
const char kEscapePlaceholder[] = "%___";
const int kEscapeSize = 4;

bool isLineEnd(byte c) {
	return c == 10 || c == 13;
}

// Copies a text ended by 0, cut to fit size bytes with its end.
void copyText(char *dst, const char *src, size_t size) {
	if (!size)
		return;
	size_t n = 0;
	while (n + 1 < size && src[n]) {
		dst[n] = src[n];
		n++;
	}
	dst[n] = 0;
}

int compareNodes(const void *a, const void *b) {
	return strcmp(((const KlermEngine_v7::LangIndexNode *)a)->tag, ((const KlermEngine_v7::LangIndexNode *)b)->tag);
}

} // End of anonymous namespace

void KlermEngine::copyMessage(const byte *text, uint32 textSize, byte *dst, uint32 dstSize) {
	if (!dstSize)
		return;
	int len = messageLength(text, textSize);
	if (len < 0)
		len = (int)textSize;
	const uint32 n = MIN<uint32>((uint32)len, dstSize - 1);
	memcpy(dst, text, n);
	dst[n] = 0;
}

void KlermEngine::translateText(const byte *text, uint32 textSize, byte *trans, uint32 transSize) {
	copyMessage(text, textSize, trans, transSize);
}

void KlermEngine_v7::loadLanguageBundle() {
	if (_language == Common::EN_ANY || _language == Common::EN_GRB || _language == Common::EN_USA) {
		warning("Language file is forced to be ignored");
		_existLanguageFile = false;
		return;
	}
	const BundleFile *bundle = 0;
	for (const BundleFile &row : kBundleFiles) {
		if (row.gameId == _game.id)
			bundle = &row;
	}
	if (!bundle)
		return;
	KlermFile file;
	if (!openFile(file, bundle->name)) {
		_existLanguageFile = false;
		return;
	}
	_existLanguageFile = true;
	_languageBufferSize = file.size();
	_languageBuffer = (byte *)calloc(_languageBufferSize + 1, 1);
	file.read(_languageBuffer, _languageBufferSize);
	file.close();

	// One entry per line that has a line end.
	int lines = 0;
	for (uint32 i = 0; i < _languageBufferSize;) {
		while (i < _languageBufferSize && !isLineEnd(_languageBuffer[i]))
			i++;
		if (i == _languageBufferSize)
			break;
		while (i < _languageBufferSize && isLineEnd(_languageBuffer[i]))
			i++;
		lines++;
	}
	_languageIndex = (LangIndexNode *)calloc(MAX(lines, 1), sizeof(LangIndexNode));
	if (bundle->gameId == GID_DIG)
		readLanguageBnd(lines);
	else
		readLanguageTab(lines);
	qsort(_languageIndex, _languageIndexSize, sizeof(LangIndexNode), compareNodes);
}

void KlermEngine_v7::readLanguageBnd(int lines) {
	byte *buf = _languageBuffer;
	const uint32 size = _languageBufferSize;
	_languageIndexSize = 0;
	bool scrambled = false;
	char fileName[kLanguageTagSize + 1] = "";
	uint32 pos = 0;
	for (int line = 0; line < lines; line++) {
		const char first = (char)buf[pos];
		if (first && strchr(kBndCommentChars, first)) {
			// Nothing to read.
		} else if (first == kBndScrambleChar) {
			scrambled = true;
		} else if (first == kBndFileNameChar) {
			uint32 n = 0, p = pos + 1;
			while (p < size && !isLineEnd(buf[p]) && buf[p]) {
				if (n < kLanguageTagSize)
					fileName[n++] = (char)buf[p];
				p++;
			}
			fileName[n] = 0;
		} else if (first >= '0' && first <= '9') {
			int number = 0;
			uint32 p = pos;
			while (p < size && buf[p] >= '0' && buf[p] <= '9') {
				number = MIN(number * 10 + (buf[p] - '0'), 999999);
				p++;
			}
			if (buf[p] != '/')
				error("Assertion failed *ptr == '/'");
			p++;
			LangIndexNode &node = _languageIndex[_languageIndexSize++];
			node.offset = (int32)p;
			if (scrambled) {
				for (; p < size && !isLineEnd(buf[p]); p++)
					buf[p] ^= kBndScrambleByte;
			}
			// A tag too long for its field is cut.
			char tag[sizeof(fileName) + 16];
			snprintf(tag, sizeof(tag), "%s.%03d", fileName, number);
			snprintf(node.tag, sizeof(node.tag), "%.*s", (int)kLanguageTagSize, tag);
		} else {
			error("Unknwon languag.bnd entry found: '%s'\n", (const char *)buf + pos);
		}
		while (pos < size && !isLineEnd(buf[pos]))
			pos++;
		if (pos == size)
			break;
		while (pos < size && isLineEnd(buf[pos]))
			buf[pos++] = 0;
	}
}

void KlermEngine_v7::readLanguageTab(int lines) {
	byte *buf = _languageBuffer;
	const uint32 size = _languageBufferSize;
	_languageIndexSize = 0;
	uint32 pos = 0;
	for (int line = 0; line < lines; line++) {
		LangIndexNode &node = _languageIndex[_languageIndexSize++];
		int n = 0;
		while (n < kTabTagLength && pos < size && !isspace(buf[pos]))
			node.tag[n++] = (char)toupper(buf[pos++]);
		node.tag[n] = 0;
		if (!isspace(buf[pos]))
			error("Assertion failed isspace(*ptr)");
		pos++;
		node.offset = (int32)pos;
		uint32 end = pos;
		while (end < size && !isLineEnd(buf[end]))
			end++;
		if (end == size)
			break;
		const uint32 next = end;
		while (end < size && isLineEnd(buf[end]))
			buf[end++] = 0;
		// "\n" in a text is a new line.
		byte *w = buf + node.offset;
		for (const byte *r = buf + node.offset; r < buf + next; r++) {
			if (r[0] == '\\' && r + 1 < buf + next && r[1] == 'n') {
				*w++ = 10;
				r++;
			} else {
				*w++ = *r;
			}
		}
		*w = 0;
		pos = end;
	}
}

const KlermEngine_v7::LangIndexNode *KlermEngine_v7::findLanguageEntry(const char *tag) const {
	LangIndexNode key;
	memset(&key, 0, sizeof(key));
	copyText(key.tag, tag, sizeof(key.tag));
	return (const LangIndexNode *)bsearch(&key, _languageIndex, _languageIndexSize, sizeof(LangIndexNode), compareNodes);
}

void KlermEngine_v7::translateText(const byte *text, uint32 textSize, byte *trans, uint32 transSize) {
	if (!transSize)
		return;
	trans[0] = 0;
	_lastStringTag[0] = 0;
	if (_game.id == GID_DIG && textSize && text[0] != '/') {
		for (const UntaggedText &row : kDigUntaggedTexts) {
			const uint32 len = (uint32)strlen(row.text);
			if (len < textSize && !memcmp(text, row.text, len + 1)) {
				text = (const byte *)row.tagged;
				textSize = (uint32)strlen(row.tagged) + 1;
				break;
			}
		}
	}
	if (!textSize || text[0] != '/') {
		copyMessage(text, textSize, trans, transSize);
		return;
	}

	uint32 p = 1;
	int n = 0;
	while (p < textSize && text[p] && text[p] != '/' && n < kLanguageTagSize)
		_lastStringTag[n++] = (char)toupper(text[p++]);
	_lastStringTag[n] = 0;
	// After the longest tag the next character closes it, whatever it is.
	if (p < textSize)
		p++;
	const byte *body = text + p;
	const uint32 bodySize = textSize - p;

	bool translatable = _existLanguageFile && bodySize && body[0];
	for (const char *tag : kUntranslatedTags)
		translatable = translatable && strcmp(_lastStringTag, tag);
	const LangIndexNode *node = translatable ? findLanguageEntry(_lastStringTag) : 0;
	if (!node) {
		copyMessage(body, bodySize, trans, transSize);
		return;
	}
	copyText((char *)trans, (const char *)_languageBuffer + node->offset, transSize);
	if (_game.id != GID_DIG || (_game.features & GF_DEMO))
		return;
	// The translation's places for the original's escapes take them in
	// order, as long as the original has more.
	const int bodyLength = messageLength(body, bodySize);
	const byte *scan = body, *scanEnd = body + (bodyLength < 0 ? bodySize : (uint32)bodyLength);
	for (char *hole = strstr((char *)trans, kEscapePlaceholder); hole; hole = strstr(hole, kEscapePlaceholder)) {
		while (scan < scanEnd && *scan != 0xFF)
			scan++;
		if (scan + kEscapeSize > scanEnd)
			break;
		memcpy(hole, scan, kEscapeSize);
		scan += kEscapeSize;
		hole += kEscapeSize;
	}
}

} // End of namespace Klerm
