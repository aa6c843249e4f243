#include "engines/kyra/text.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"

#include <string.h>

namespace Kyra {

namespace {

enum {
	kLineEnd = 13,
	kLineHeight = 10,
	kOneLineWidth = 176,
	kTwoLineWidth = 352,
	kBoxLeft = 12,
	kBoxRight = 307,
	kMaxLineChars = 78
};

// The talk text colour of each character.
const uint8 kTalkTextColours[kCharacterCount] = { 15, 9, 201, 128, 5, 129, 14, 216, 85, 58, 58 };

} // End of anonymous namespace

TextDisplayer::TextDisplayer(KyraEngine *vm, Screen *screen)
	: _textTop(12), _textHeight(0), _vm(vm), _screen(screen), _bkgdSaveY(136), _boxX(0), _boxWidth(0), _talkBkgdSaved(false) {
	memset(_talkBuffer, 0, sizeof(_talkBuffer));
	memset(_messageSubstrings, 0, sizeof(_messageSubstrings));
}

int TextDisplayer::getCenterStringX(const char *str, int x1, int x2) {
	return x1 + (x2 - x1 + 1 - _screen->getTextWidth(str)) / 2;
}

int TextDisplayer::getCharLength(const char *str, int len) {
	if (!str || !*str || len < 0)
		return 0;
	const bool japanese = _vm->gameFlags().lang == Common::JA_JPN;
	int count = 0, width = 0;
	for (const uint8 *p = (const uint8 *)str; *p;) {
		int c = *p++;
		if (japanese && c >= 127 && *p)
			c |= *p++ << 8;
		++count;
		width += _screen->getCharWidth(c);
		if (width > len)
			break;
	}
	return count;
}

int TextDisplayer::dropCRIntoString(char *str, int offs) {
	const int length = (int)strlen(str);
	if (offs >= length)
		return 0;
	if (str[offs] == ' ') {
		str[offs] = kLineEnd;
		return 0;
	}
	for (int i = offs + 1; i < length; ++i) {
		if (str[i] == ' ') {
			str[i] = kLineEnd;
			return i - offs;
		}
	}
	return 0;
}

char *TextDisplayer::preprocessString(const char *str) {
	if (str != _talkBuffer) {
		if (strlen(str) >= sizeof(_talkBuffer) - 1)
			error("Assertion failed strlen(str) < sizeof(_talkBuffer) - 1 (engines/kyra/text:%d)", __LINE__);
		strcpy(_talkBuffer, str);
	}
	char *text = _talkBuffer;
	if (strchr(text, kLineEnd))
		return text;
	const int width = _screen->getTextWidth(text);
	if (width > kTwoLineWidth) {
		const int n = getCharLength(text, width / 3);
		const int d = dropCRIntoString(text, n);
		char *rest = text + n + d;
		const int restWidth = _screen->getTextWidth(rest);
		dropCRIntoString(rest, getCharLength(rest, restWidth / 2));
	} else if (width > kOneLineWidth) {
		dropCRIntoString(text, getCharLength(text, width / 2));
	}
	return text;
}

int TextDisplayer::buildMessageSubstrings(const char *str) {
	int currentLine = 0;
	int pos = 0;
	memset(_messageSubstrings, 0, sizeof(_messageSubstrings));
	for (; *str; ++str) {
		if (*str == kLineEnd) {
			if (++currentLine >= TALK_SUBSTRING_NUM)
				error("Assertion failed currentLine < TALK_SUBSTRING_NUM (engines/kyra/text:%d)", __LINE__);
			pos = 0;
			continue;
		}
		if (pos < kMaxLineChars)
			_messageSubstrings[currentLine][pos++] = *str;
	}
	return currentLine + 1;
}

int TextDisplayer::getWidestLineWidth(int linesCount) {
	int widest = 0;
	for (int i = 0; i < linesCount && i < TALK_SUBSTRING_NUM; ++i)
		widest = MAX(widest, _screen->getTextWidth(_messageSubstrings[i]));
	return widest;
}

void TextDisplayer::calcWidestLineBounds(int &x1, int &x2, int w, int cx) {
	x1 = cx - w / 2;
	if (x1 + w >= kBoxRight + 1)
		x1 = kBoxRight - w;
	else if (x1 <= kBoxLeft - 1)
		x1 = kBoxLeft;
	// A line wider than the screen's box still stays on the screen.
	if (x1 < 0)
		x1 = 0;
	x2 = x1 + w + 1;
}

void TextDisplayer::printText(const char *str, int x, int y, uint8 c0, uint8 c1, uint8 c2, int font) {
	const uint8 colours[] = { 0, 15, 12, c1 };
	_screen->setTextColor(colours, 0, 3);
	const int previousFont = _screen->setFont(font);
	_screen->_charWidth = -2;
	_screen->printText(str, x, y, c0, c2);
	_screen->_charWidth = 0;
	_screen->setFont(previousFont);
}

void TextDisplayer::printCharacterText(const char *text, int charNum, int charX) {
	const int lines = buildMessageSubstrings(preprocessString(text));
	int x1, x2;
	calcWidestLineBounds(x1, x2, getWidestLineWidth(lines), charX);
	const uint8 colour = kTalkTextColours[CLIP(charNum, 0, (int)kCharacterCount - 1)];
	for (int i = 0; i < lines; ++i)
		printText(_messageSubstrings[i], getCenterStringX(_messageSubstrings[i], x1, x2), _textTop + i * kLineHeight, colour, 12, 0);
}

int TextDisplayer::placeMessage(const char *text, int x, int y, int &x1, int &x2) {
	const int lines = buildMessageSubstrings(preprocessString(text));
	_textHeight = (uint16)(kLineHeight * lines);
	// Positions come from the game's data: the lines stay on the screen.
	_textTop = (uint16)CLIP(y - kLineHeight * lines, 0, (int)SCREEN_H - _textHeight);
	const int width = getWidestLineWidth(lines);
	calcWidestLineBounds(x1, x2, width, x);
	_boxX = (uint16)x1;
	_boxWidth = (uint16)MIN(width + 2, (int)SCREEN_W - x1);
	return lines;
}

void TextDisplayer::printTalkTextMessage(const char *text, int x, int y, uint8 color, int srcPage, int dstPage) {
	int x1, x2;
	const int lines = placeMessage(text, x, y, x1, x2);
	_screen->copyRegion(_boxX, _textTop, _boxX, _bkgdSaveY, _boxWidth, _textHeight, srcPage, dstPage, 0);
	const int previousPage = _screen->setCurPage(srcPage);
	for (int i = 0; i < lines; ++i)
		printText(_messageSubstrings[i], getCenterStringX(_messageSubstrings[i], x1, x2), _textTop + i * kLineHeight, color, 12, 0);
	_screen->setCurPage(previousPage);
	_talkBkgdSaved = true;
}

void TextDisplayer::printIntroTextMessage(const char *text, int x, int y, uint8 col1, uint8 col2, uint8 col3, int dstPage, int font) {
	int x1, x2;
	const int lines = placeMessage(text, x, y, x1, x2);
	const int previousPage = _screen->setCurPage(dstPage);
	for (int i = 0; i < lines; ++i)
		printText(_messageSubstrings[i], getCenterStringX(_messageSubstrings[i], x1, x2), _textTop + i * kLineHeight, col1, col2, col3, font);
	_screen->setCurPage(previousPage);
	_talkBkgdSaved = true;
}

void TextDisplayer::restoreTalkTextMessageBkgd(int srcPage, int dstPage) {
	if (!_talkBkgdSaved)
		return;
	_talkBkgdSaved = false;
	_screen->copyRegion(_boxX, _bkgdSaveY, _boxX, _textTop, _boxWidth, _textHeight, srcPage, dstPage, 0);
}

} // End of namespace Kyra
