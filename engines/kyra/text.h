#ifndef KYRA_TEXT_H
#define KYRA_TEXT_H

#include "common/types.h"

namespace Kyra {

class KyraEngine;
class Screen;

enum {
	TALK_SUBSTRING_LEN = 80,
	TALK_SUBSTRING_NUM = 3
};

// Breaks texts into up to three lines, places them and prints them, and
// keeps the background under a talk text.
class TextDisplayer {
public:
	TextDisplayer(KyraEngine *vm, Screen *screen);

	void setTalkCoords(uint16 y) { _bkgdSaveY = y; }
	int getCenterStringX(const char *str, int x1, int x2);
	int getCharLength(const char *str, int len);
	int dropCRIntoString(char *str, int offs);
	char *preprocessString(const char *str);
	int buildMessageSubstrings(const char *str);
	int getWidestLineWidth(int linesCount);
	void calcWidestLineBounds(int &x1, int &x2, int w, int cx);
	void printText(const char *str, int x, int y, uint8 c0, uint8 c1, uint8 c2, int font = 1);
	void printCharacterText(const char *text, int charNum, int charX);
	void printTalkTextMessage(const char *text, int x, int y, uint8 color, int srcPage, int dstPage);
	void printIntroTextMessage(const char *text, int x, int y, uint8 col1, uint8 col2, uint8 col3, int dstPage, int font);
	void restoreTalkTextMessageBkgd(int srcPage, int dstPage);

	const char *line(int i) const { return _messageSubstrings[i]; }
	bool talkBackgroundSaved() const { return _talkBkgdSaved; }

	uint16 _textTop;
	uint16 _textHeight;

private:
	// Places the lines of a text whose last line ends above y around x.
	int placeMessage(const char *text, int x, int y, int &x1, int &x2);

	KyraEngine *_vm;
	Screen *_screen;
	char _talkBuffer[300];
	char _messageSubstrings[TALK_SUBSTRING_NUM][TALK_SUBSTRING_LEN];
	uint16 _bkgdSaveY;
	uint16 _boxX;
	uint16 _boxWidth;
	bool _talkBkgdSaved;
	// Talk-font scopes open; the outermost one sets the plain spacing again.
	int _fontScopeDepth;
};

} // End of namespace Kyra

#endif
