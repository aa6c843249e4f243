#include "engines/agi/predictive.h"

#include "common/debug.h"
#include "common/file.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"

#include <string.h>

namespace Agi {

namespace {

const char *const kKeyGroups[10] = { "", "1'-.&", "2abc", "3def", "4ghi", "5jkl", "6mno", "7pqrs", "8tuv", "9wxyz" };

enum {
	kButtonNext = 9,
	kButtonAdd = 10,
	kButtonBack = 11,
	kButtonCancel = 12,
	kButtonOk = 13,
	kButtonMode = 14,
	kButtonZero = 15,
	kButtons = 16,
	kFieldColumns = 24,
	kMaxLine = 79
};

enum InputMode { kModePredictive = 0, kModeDigits = 1, kModeLetters = 2 };

struct ButtonSpec {
	const char *label;
	int x, y;
};

const ButtonSpec kButtonLayout[kButtons] = {
	{ "(1)'-.&", 73, 75 }, { "(2)abc", 133, 75 }, { "(3)def", 193, 75 },
	{ "(4)ghi", 73, 90 }, { "(5)jkl", 133, 90 }, { "(6)mno", 193, 90 },
	{ "(7)pqrs", 73, 105 }, { "(8)tuv", 133, 105 }, { "(9)wxyz", 193, 105 },
	{ "next", 120, 120 }, { "add", 160, 120 }, { "<", 252, 57 },
	{ "Cancel", 180, 140 }, { "OK", 240, 140 }, { "Pre", 200, 120 }, { "(0) ", 73, 120 }
};

const char *const kModeLabels[3] = { "Pre", "123", "Abc" };

// The first n characters; the string class reads a length of 0 as "all".
Common::String prefix(const Common::String &s, uint n) {
	if (n == 0)
		return Common::String();
	return Common::String(s.c_str(), n < s.size() ? n : s.size());
}

} // End of anonymous namespace

PredictiveNode::PredictiveNode() {
	for (int i = 0; i < 10; i++)
		children[i] = nullptr;
}

PredictiveDictionary::PredictiveDictionary() : _root(new PredictiveNode()), _lines(0), _words(0) {
}

PredictiveDictionary::~PredictiveDictionary() {
	// Freed without recursion: a stack of nodes still to free.
	Common::Array<PredictiveNode *> pending;
	pending.push_back(_root);
	while (!pending.empty()) {
		PredictiveNode *n = pending.remove_at(pending.size() - 1);
		for (int i = 0; i < 10; i++)
			if (n->children[i])
				pending.push_back(n->children[i]);
		delete n;
	}
}

int PredictiveDictionary::keyOf(unsigned char c) {
	if (c >= 'A' && c <= 'Z')
		c = (unsigned char)(c - 'A' + 'a');
	for (int k = 1; k <= 9; k++)
		if (strchr(kKeyGroups[k], c) && c)
			return k;
	return 0;
}

void PredictiveDictionary::insertPredictiveWord(const char *word) {
	if (!_root)
		error("Assertion failed %s (%s, %d)", "tree", __FILE__, __LINE__);
	for (const char *p = word; *p; p++)
		if (keyOf((unsigned char)*p) == 0)
			return;
	PredictiveNode *n = _root;
	for (const char *p = word; *p; p++) {
		int k = keyOf((unsigned char)*p);
		if (!n->children[k])
			n->children[k] = new PredictiveNode();
		n = n->children[k];
	}
	n->words.push_back(word);
}

bool PredictiveDictionary::load(const char *fileName) {
	Common::File file;
	if (!file.open(fileName))
		return false;
	// Lines are read byte by byte, each cut at 79 characters.
	char line[kMaxLine + 1];
	int length = 0;
	bool more = true;
	while (more) {
		byte b;
		more = file.read(&b, 1) == 1;
		if (more && b != '\n' && b != '\r') {
			if (length < kMaxLine)
				line[length++] = (char)b;
			continue;
		}
		line[length] = 0;
		length = 0;
		char *start = line;
		while (*start == ' ' || *start == '\t')
			start++;
		char *end = start + strlen(start);
		while (end > start && (end[-1] == ' ' || end[-1] == '\t'))
			*--end = 0;
		if (!*start)
			continue;
		_lines++;
		char *p = start;
		while (*p && *p != ' ' && *p != '\t')
			p++;
		while (*p) {
			while (*p == ' ')
				p++;
			char *w = p;
			while (*p && *p != ' ')
				p++;
			if (*p)
				*p++ = 0;
			if (*w) {
				// A word off the keypad is read, and counted, but not placed.
				_words++;
				insertPredictiveWord(w);
			}
		}
	}
	debug(0, "Loaded %d lines with %d words", _lines, _words);
	return true;
}

const PredictiveNode *PredictiveDictionary::walk(const char *code) const {
	const PredictiveNode *n = _root;
	for (const char *p = code; *p; p++) {
		if (*p < '1' || *p > '9')
			return nullptr;
		n = n->children[*p - '0'];
		if (!n)
			return nullptr;
	}
	return n;
}

const PredictiveNode *PredictiveDictionary::findFirstWordNode(const PredictiveNode *node) {
	// Depth first over the children in order, with a stack of our own.
	Common::Array<const PredictiveNode *> pending;
	pending.push_back(node);
	while (!pending.empty()) {
		const PredictiveNode *n = pending.remove_at(pending.size() - 1);
		if (!n->words.empty())
			return n;
		for (int i = 9; i >= 0; i--)
			if (n->children[i])
				pending.push_back(n->children[i]);
	}
	return nullptr;
}

bool AgiEngine::matchPredictiveCode() {
	if (_predictiveCode.empty())
		return false;
	const PredictiveNode *n = _predictiveDictionary->walk(_predictiveCode.c_str());
	const PredictiveNode *found = nullptr;
	if (n) {
		if (!n->words.empty()) {
			found = n;
		} else {
			for (int i = 0; i < 10 && !found; i++)
				if (n->children[i])
					found = PredictiveDictionary::findFirstWordNode(n->children[i]);
		}
	}
	_predictiveWordIndex = 0;
	_predictiveNode = found;
	if (!found) {
		_predictiveWord.clear();
		return false;
	}
	_predictiveWord = prefix(found->words[0], _predictiveCode.size());
	return true;
}

void AgiEngine::loadPredictiveDictionary() {
	PredictiveDictionary *dict = new PredictiveDictionary();
	if (!dict->load("pred.txt")) {
		delete dict;
		return;
	}
	delete _predictiveDictionary;
	_predictiveDictionary = dict;
}

bool AgiEngine::runPredictiveInput() {
	if (!_predictiveDictionary)
		loadPredictiveDictionary();
	// Without "pred.txt" the keypad does not open; the next tap tries again.
	if (!_predictiveDictionary)
		return false;
	openWindow(50, 40, 269, 159);
	_gfx->fillRect(62, 54, 249, 66, 0);
	_gfx->copyToDisplay(62, 54, 249, 66);
	_gfx->drawCharAtCell(3, 11, (uint8)_game.cursorChar, 15, 0);
	clearKeyQueue();
	_predictiveCode.clear();
	_predictiveWord.clear();
	_predictiveWordIndex = 0;
	_predictiveNode = nullptr;
	int active = 0, mode = kModePredictive;
	Common::String accepted;
	int result = -1;
	// What the text field shows: nothing yet.
	char shownField[kFieldColumns + 1];
	memset(shownField, ' ', kFieldColumns);
	shownField[kFieldColumns] = 0;

	while (result < 0 && !_game.quitProgNow) {
		for (int b = 0; b < kButtons; b++) {
			const ButtonSpec &spec = kButtonLayout[b];
			const char *label = b == kButtonMode ? kModeLabels[mode] : spec.label;
			int fg = 15, bg = 0;
			if (b == kButtonNext)
				bg = (_predictiveNode && _predictiveNode->words.size() >= 2) ? 12 : 7;
			else if (b == kButtonAdd)
				bg = 7;
			else if (b == kButtonMode)
				fg = 14;
			_gfx->drawButton(spec.x, spec.y, label, b == active, false, fg, bg);
		}
		char field[kFieldColumns + 1];
		const Common::String text = accepted + _predictiveWord;
		const int shown = (int)(accepted.size() + _predictiveCode.size());
		for (int i = 0; i < kFieldColumns; i++)
			field[i] = (i < (int)text.size() && i < shown) ? text[i] : ' ';
		field[kFieldColumns] = 0;
		// A press that empties the word ("<" on its last key, or on the
		// accepted text) changes the field too: it is drawn again, so that
		// it never shows letters that OK would not hand back.
		if (!_predictiveWord.empty() || strcmp(field, shownField) != 0) {
			printTextAt(field, 0, 64, 56, kFieldColumns, 15, 0, false, true);
			_gfx->copyToDisplay(62, 54, 249, 66);
			memcpy(shownField, field, sizeof(shownField));
		}
		_gfx->waitForTick();
		int key = pollKeyboard();
		int pressed = -1;
		switch (key) {
		case KEY_ENTER:
			result = 1;
			break;
		case KEY_ESCAPE:
			result = 0;
			break;
		case KEY_TAB:
			debug(3, "Focus change");
			active = (active + 1) % kButtons;
			break;
		case BUTTON_LEFT:
			for (int b = 0; b < kButtons && pressed < 0; b++) {
				const char *label = b == kButtonMode ? kModeLabels[mode] : kButtonLayout[b].label;
				if (_gfx->isMouseOverButton(kButtonLayout[b].x, kButtonLayout[b].y, label))
					pressed = b;
			}
			break;
		default:
			_gfx->flushUpdateArea();
			break;
		}
		if (pressed < 0)
			continue;
		active = pressed;

		int digit = -1;
		if (pressed == kButtonZero) {
			if (mode != kModeDigits) {
				accepted += prefix(_predictiveWord, _predictiveCode.size());
				accepted += " ";
				// The word is done: nothing is matched until the next key.
				_predictiveCode.clear();
				_predictiveWord.clear();
				_predictiveNode = nullptr;
				_predictiveWordIndex = 0;
			}
			digit = 0;
		} else if (pressed <= 8) {
			digit = pressed + 1;
		}
		if (pressed == kButtonBack) {
			if (!_predictiveCode.empty()) {
				_predictiveCode.deleteLastChar();
				// The letters mode matches nothing, so the word it kept is cut
				// to the code: OK hands back what the field shows.
				if (mode == kModeLetters)
					_predictiveWord = prefix(_predictiveWord, _predictiveCode.size());
			} else if (!accepted.empty()) {
				accepted.deleteLastChar();
			}
		}
		// A 0 in the code would stop every later match, so "(0) " adds it
		// only where the code is shown as typed.
		if (digit > 0 || (digit == 0 && mode == kModeDigits))
			_predictiveCode += (char)('0' + digit);
		if (pressed == kButtonBack || pressed == kButtonZero || (digit > 0)) {
			if (mode == kModeDigits) {
				_predictiveWord = _predictiveCode;
			} else if (mode == kModePredictive && !_predictiveCode.empty()) {
				if (!matchPredictiveCode()) {
					_predictiveCode.deleteLastChar();
					matchPredictiveCode();
				}
			} else if (mode == kModePredictive) {
				// The last key was taken back: the word it stood for goes too,
				// or OK would hand back a letter the field no longer shows.
				_predictiveWord.clear();
				_predictiveNode = nullptr;
				_predictiveWordIndex = 0;
			}
		}
		switch (pressed) {
		case kButtonNext:
			if (_predictiveNode && !_predictiveNode->words.empty()) {
				_predictiveWordIndex = (_predictiveWordIndex + 1) % (int)_predictiveNode->words.size();
				_predictiveWord = prefix(_predictiveNode->words[_predictiveWordIndex], _predictiveCode.size());
			}
			break;
		case kButtonAdd:
			debug(3, "add");
			break;
		case kButtonMode:
			mode = (mode + 1) % 3;
			break;
		case kButtonOk:
			result = 1;
			break;
		case kButtonCancel:
			result = 0;
			break;
		default:
			break;
		}
	}
	if (result == 1) {
		Common::String text = accepted + _predictiveWord;
		strncpy(_predictiveResult, text.c_str(), kMaxStringLen - 1);
		_predictiveResult[kMaxStringLen - 1] = 0;
	}
	closeWindow();
	return result == 1;
}

} // End of namespace Agi
