// The engine's in-game message dialogs.

#include "engines/klerm/dialogs.h"

#include "common/events.h"
#include "common/system.h"
#include "gui/newgui.h"
#include "gui/theme.h"
#include "gui/widget.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"

namespace Klerm {

namespace {

struct MessageRow {
	int stringNumber;
	const char *fallback;
};

// Messages 1 to 21: the game's string for versions 3 to 5, and the English
// text when the game has none.
const MessageRow kMessages[] = {
	{1, "Insert Disk %c and Press Button to Continue."},
	{2, "Unable to Find %s, (%c%d) Press Button."},
	{3, "Error reading disk %c, (%c%d) Press Button."},
	{4, "Game Paused.  Press SPACE to Continue."},
	{5, "Are you sure you want to restart?  (Y/N)"},
	{6, "Are you sure you want to quit?  (Y/N)"},
	{7, "Save"},
	{8, "Load"},
	{9, "Play"},
	{10, "Cancel"},
	{11, "Quit"},
	{12, "OK"},
	{13, "Insert save/load game disk"},
	{14, "You must enter a name"},
	{15, "The game was NOT saved (disk full?)"},
	{16, "The game was NOT loaded"},
	{17, "Saving '%s'"},
	{18, "Loading '%s'"},
	{19, "Name your SAVE game"},
	{20, "Select a game to LOAD"},
	{21, "Game title"},
};

// The message box's margin around its text.
const int kMessageMargin = 4;

} // End of anonymous namespace

KlermDialog::KlermDialog(KlermEngine *vm, int x, int y, int w, int h) : GUI::Dialog(x, y, w, h), _vm(vm) {
}

Common::String KlermDialog::messageText(int n) {
	if (n < 1 || n > (int)ARRAYSIZE(kMessages))
		return Common::String();
	const MessageRow &row = kMessages[n - 1];
	const byte *text = 0;
	if (_vm->_game.version >= 3 && _vm->_game.version <= 5 && row.stringNumber < _vm->_numArray)
		text = _vm->getStringAddress(row.stringNumber);
	if (!text || !*text)
		return row.fallback;
	Common::String result;
	for (const byte *p = text; *p;) {
		if (*p == 0xFF) {
			// A code and its three parameter bytes, short of the end.
			int skip = 0;
			while (skip < 4 && p[skip])
				skip++;
			p += skip;
			continue;
		}
		if (*p != '@')
			result += (char)*p;
		p++;
	}
	return result;
}

InfoDialog::InfoDialog(KlermEngine *vm, int messageNumber) : KlermDialog(vm, 0, 0, 10, 10), _messageText(0) {
	setMessage(messageText(messageNumber));
}

InfoDialog::InfoDialog(KlermEngine *vm, const Common::String &text) : KlermDialog(vm, 0, 0, 10, 10), _messageText(0) {
	setMessage(text);
}

void InfoDialog::setMessage(const Common::String &text) {
	_message = text;
	// The box fits the text and sits in the middle of the overlay.
	const int width = g_gui.theme()->getStringWidth(text) + 2 * kMessageMargin;
	const int height = g_gui.theme()->getFontHeight() + 2 * kMessageMargin;
	const int overlayWidth = g_system->getOverlayWidth();
	const int overlayHeight = g_system->getOverlayHeight();
	_w = MIN(width, overlayWidth);
	_h = height;
	_x = (overlayWidth - _w) / 2;
	_y = (overlayHeight - _h) / 2;
	_messageText = new GUI::StaticTextWidget(this, kMessageMargin, kMessageMargin, _w - 2 * kMessageMargin,
	                                         _h - 2 * kMessageMargin, text, GUI::Theme::kTextAlignCenter);
}

void InfoDialog::handleMouseDown(int, int, int, int) {
	setResult(0);
	close();
}

bool InfoDialog::handleKeyDown(uint16 ascii, int, int) {
	setResult(ascii);
	close();
	return true;
}

bool PauseDialog::handleKeyDown(uint16 ascii, int keycode, int modifiers) {
	if (ascii == ' ') {
		close();
		return true;
	}
	return GUI::Dialog::handleKeyDown(ascii, keycode, modifiers);
}

bool ConfirmDialog::handleKeyDown(uint16 ascii, int keycode, int modifiers) {
	if (ascii == 'y' || ascii == 'Y') {
		setResult(1);
		close();
		return true;
	}
	if (ascii == 'n' || ascii == 'N') {
		setResult(0);
		close();
		return true;
	}
	return GUI::Dialog::handleKeyDown(ascii, keycode, modifiers);
}

int KlermEngine::runDialog(GUI::Dialog &dialog) {
	const uint32 start = _system->getMillis();
	_sound->pauseSounds(true);
	const int result = dialog.runModal();
	_sound->pauseSounds(false);
	// The time in a dialog is no play time.
	_engineStartTime += (_system->getMillis() - start) / 1000;
	return result;
}

void KlermEngine::confirmExitDialog() {
	ConfirmDialog d(this, kMessageQuit);
	// Only a yes quits: Escape (-1) is a no.
	if (runDialog(d) == 1)
		_quitFlag = 1;
}

void KlermEngine::confirmRestart() {
	ConfirmDialog d(this, kMessageRestart);
	if (runDialog(d) == 1)
		restart();
}

void KlermEngine::pauseGame() {
	PauseDialog d(this, kMessagePaused);
	runDialog(d);
}

} // End of namespace Klerm
