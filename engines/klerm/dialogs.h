#ifndef KLERM_DIALOGS_H
#define KLERM_DIALOGS_H

#include "common/str.h"
#include "gui/dialog.h"

namespace GUI {
class StaticTextWidget;
}

namespace Klerm {

class KlermEngine;

// The in-game message numbers the engine shows.
enum {
	kMessageVersion = 1,
	kMessagePaused = 4,
	kMessageRestart = 5,
	kMessageQuit = 6
};

class KlermDialog : public GUI::Dialog {
public:
	KlermDialog(KlermEngine *vm, int x, int y, int w, int h);
	// The game's own text of a message, its codes taken out; the English
	// text when the game has none.
	Common::String messageText(int n);

protected:
	KlermEngine *_vm;
};

// A one-line message in the middle of the screen; any key or click closes
// it with the key as its result.
class InfoDialog : public KlermDialog {
public:
	InfoDialog(KlermEngine *vm, int messageNumber);
	InfoDialog(KlermEngine *vm, const Common::String &text);

	void handleMouseDown(int x, int y, int button, int clickCount) override;
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override;

protected:
	void setMessage(const Common::String &text);

	Common::String _message;
	GUI::StaticTextWidget *_messageText;
};

// Closes on the space key, Escape or a click.
class PauseDialog : public InfoDialog {
public:
	PauseDialog(KlermEngine *vm, int messageNumber) : InfoDialog(vm, messageNumber) {}
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override;
};

// Answered with y (1) or n (0); Escape closes it with -1.
class ConfirmDialog : public InfoDialog {
public:
	ConfirmDialog(KlermEngine *vm, int messageNumber) : InfoDialog(vm, messageNumber) {}
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override;
};

} // End of namespace Klerm

#endif
