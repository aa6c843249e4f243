// The title menu of the second and third game: four entries in a bevelled
// box, followed by the mouse, returning the one clicked.

#include "engines/kyra/kyra.h"

#include "common/debug.h"
#include "common/events.h"
#include "common/system.h"
#include "engines/kyra/screen.h"

#include <stdarg.h>
#include <stdio.h>

namespace Kyra {

namespace {

// Rows follow _textLanguage and columns follow the entry number that gui_handleMainMenu() returns,
// so reordering a row changes what its choices mean to the caller.
const char *const kTitleMenuTexts[3][4] = {
	{ "Start a new game", "Introduction", "Load a game", "Exit the game" },
	{ "Nouvelle Partie", "Introduction", "Charger une partie", "Quitter le jeu" },
	{ "Neues Spiel starten", "Intro", "Spielstand laden", "Spiel beenden" }
};

// kEntryFlags is 1 | 4: text centred on x, with a shadow in colour 240.
enum {
	kTitleDim = 3,
	kTitleEntries = 4,
	kEntryTop = 4,
	kEntryColour = 128,
	kHighlightColour = 255,
	kEntryFlags = 5
};

} // End of anonymous namespace

// A language outside 0 to 2 falls back to the first row, the English texts.
const char *const *KyraEngine::titleMenuTexts() const {
	debugChannel(9, kDebugMain, "KyraEngine::titleMenuTexts()");
	return kTitleMenuTexts[_textLanguage >= 0 && _textLanguage < 3 ? _textLanguage : 0];
}

// The right and bottom edges are inclusive: x 10 and w 20 end at column 29. With fill 0 only the
// edges are drawn, leaving the inside as it was.
void KyraEngine::gui_drawMainBox(int x, int y, int w, int h, int fill) {
	debugChannel(9, kDebugMain, "KyraEngine::gui_drawMainBox(%d, %d, %d, %d, %d)", x, y, w, h, fill);
	const bool k3 = _flags.gameNumber == kGameKyra3;
	const uint8 fillColour = k3 ? 22 : 200, colour1 = k3 ? 26 : 40, colour2 = 25, corner = k3 ? 22 : 0;
	const int x2 = x + w - 1, y2 = y + h - 1;
	if (fill)
		_screen->fillRect(x, y, x2, y2, fillColour);
	_screen->drawClippedLine(x, y2, x2, y2, colour1);
	_screen->drawClippedLine(x2, y, x2, y2, colour1);
	_screen->drawClippedLine(x, y, x2, y, colour2);
	_screen->drawClippedLine(x, y, x, y2, colour2);
	// The two edge colours meet at the bottom left and top right, so these pixels go on last, over
	// the line ends.
	_screen->setPagePixel(_screen->curPage(), x, y2, corner);
	_screen->setPagePixel(_screen->curPage(), x2, y, corner);
}

// Bit 1 centres the text on x, bit 2 makes it end there, and bits 4 and 8 add a shadow. Output
// beyond 511 characters is cut off.
void KyraEngine::gui_printString(const char *format, int x, int y, int col1, int col2, int flags, ...) {
	debugChannel(9, kDebugMain, "KyraEngine::gui_printString('%s', %d, %d, %d, %d, %d, ...)", format ? format : "", x, y,
	             col1, col2, flags);
	if (!format)
		return;
	char text[512];
	va_list args;
	va_start(args, flags);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	if (flags & 1)
		x -= _screen->getTextWidth(text) >> 1;
	if (flags & 2)
		x -= _screen->getTextWidth(text);
	// Shadow copies go one pixel left and one pixel down, before the main text so that it stays on
	// top.
	if (flags & 4) {
		_screen->printText(text, x - 1, y, 240, col2);
		_screen->printText(text, x, y + 1, 240, col2);
	}
	if (flags & 8) {
		_screen->printText(text, x - 1, y, 227, col2);
		_screen->printText(text, x, y + 1, 227, col2);
	}
	_screen->printText(text, x, y, (uint8)col1, (uint8)col2);
}

// The dimension's sx and w count units of 8 pixels, while sy is in pixels: sx 10 and w 20 centre
// the text at 160. Each string serves as a printf format, so a percent sign in one would be
// interpreted.
void KyraEngine::gui_drawMainMenu(const char *const *strings, int select) {
	debugChannel(9, kDebugMain, "KyraEngine::gui_drawMainMenu(%p)", (const void *)strings);
	const ScreenDim *dim = _screen->getScreenDim(kTitleDim);
	const int fh = _screen->getFontHeight();
	const int textX = (dim->sx + dim->w / 2) * 8;
	for (int i = 0; i < kTitleEntries; ++i)
		gui_printString(strings[i], textX, dim->sy + kEntryTop + i * fh, i == select ? kHighlightColour : kEntryColour, 0,
		                kEntryFlags);
}

// A click counts on button release. Returning at once leaves later events queued for the next
// call.
bool KyraEngine::titleMenuPollClick() {
	debugChannel(9, kDebugMain, "KyraEngine::titleMenuPollClick()");
	Common::Event event;
	while (_eventManager->pollEvent(event)) {
		if (event.type == Common::kEventQuit)
			quitGame();
		else if (event.type == Common::kEventLeftButtonUp)
			return true;
	}
	return false;
}

void KyraEngine::gui_updateMainMenuAnimation() {
	_screen->updateScreen();
}

// Returns the clicked entry, 0 to 3, or -1 on quitting.
int KyraEngine::gui_handleMainMenu() {
	debugChannel(9, kDebugMain, "KyraEngine::gui_handleMainMenu()");
	static const uint8 kColourMap[16] = { 0 };
	_screen->setTextColorMap(kColourMap);
	const char *const *texts = titleMenuTexts();

	const int oldFont = _screen->setFont(1);
	const int oldCharWidth = _screen->_charWidth;
	_screen->_charWidth = -2;
	_screen->setScreenDim(kTitleDim);
	const ScreenDim *dim = _screen->getScreenDim(kTitleDim);
	const int x = dim->sx * 8, y = dim->sy, w = dim->w * 8, h = dim->h;
	// Keeps the background on page 3 before the box covers it; that area must stay untouched until
	// it is copied back at the end.
	_screen->copyRegion(x, y, x, y, w, h, 0, 3);

	gui_drawMainBox(x, y, w, h, 1);
	gui_drawMainBox(x + 1, y + 1, w - 2, h - 2, 0);
	gui_drawMainMenu(texts, 0);
	_screen->showMouse();

	const int fh = _screen->getFontHeight();
	// Uses the same font height as the drawing, so each row of the hot area matches its text.
	const int left = x + 16, right = x + w - 16, top = y + kEntryTop, bottom = y + kEntryTop + kTitleEntries * fh;
	KYRA_ASSERT_NAMED(left <= right && top <= bottom, "isValidRect()");
	const int textX = (dim->sx + dim->w / 2) * 8;

	int selected = 0, result = -1;
	while (!_quitRequested) {
		gui_updateMainMenuAnimation();
		const bool clicked = titleMenuPollClick();
		const Common::Point mouse = getMousePos();
		if (mouse.x >= left && mouse.x < right && mouse.y >= top && mouse.y < bottom) {
			// With fh 10, a mouse 25 pixels below top gives entry 2. The exclusive bottom keeps
			// the result below 4, and a zero fh would make the area empty, so the division is
			// never reached.
			const int entry = (mouse.y - top) / fh;
			// Repainting in place needs the same position and flags as gui_drawMainMenu(). Outside
			// the area the last highlight stays and clicks are ignored.
			if (entry != selected) {
				gui_printString(texts[selected], textX, top + selected * fh, kEntryColour, 0, kEntryFlags);
				gui_printString(texts[entry], textX, top + entry * fh, kHighlightColour, 0, kEntryFlags);
			}
			if (clicked) {
				result = entry;
				break;
			}
			selected = entry;
		}
		_system->delayMillis(10);
	}
	// Quitting takes precedence over an entry clicked in the same pass.
	if (_quitRequested)
		result = -1;

	_screen->copyRegion(x, y, x, y, w, h, 3, 0);
	_screen->_charWidth = oldCharWidth;
	_screen->setFont(oldFont);
	return result;
}

} // End of namespace Kyra
