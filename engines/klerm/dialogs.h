#ifndef KLERM_DIALOGS_H
#define KLERM_DIALOGS_H

#include "common/str.h"
#include "engines/klerm/detection.h"
#include "engines/klerm/help.h"
#include "gui/dialog.h"
#include "gui/options.h"

namespace GUI {
class AboutDialog;
class ButtonWidget;
class ContainerWidget;
class GraphicsWidget;
class ListWidget;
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

// The commands of the engine's dialogs.
enum {
	kChooseSlotCmd = MKTAG('C', 'H', 'O', 'S'),
	kPlayCmd = MKTAG('P', 'L', 'A', 'Y'),
	kLoadCmd = MKTAG('L', 'O', 'A', 'D'),
	kSaveCmd = MKTAG('S', 'A', 'V', 'E'),
	kOptionsCmd = MKTAG('O', 'P', 'T', 'N'),
	kHelpCmd = MKTAG('H', 'E', 'L', 'P'),
	kAboutCmd = MKTAG('A', 'B', 'O', 'U'),
	kQuitCmd = MKTAG('Q', 'U', 'I', 'T'),
	kNextPageCmd = MKTAG('N', 'E', 'X', 'T'),
	kPreviousPageCmd = MKTAG('P', 'R', 'E', 'V')
};

// The base of the engine's own dialogs, placed by their theme layout and
// drawn in the theme's dialog colours.
class KlermDialog : public GUI::Dialog {
public:
	KlermDialog(KlermEngine *vm, const Common::String &name);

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

	void relayout() override;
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

// A label and a bar while the player steps a value with two keys; it closes
// by itself a while after the last step, with the value as its result.
class ValueDisplayDialog : public GUI::Dialog {
public:
	ValueDisplayDialog(const Common::String &label, int minVal, int maxVal, int val, uint16 upKey, uint16 downKey);

	void relayout() override;
	void open() override;
	void drawDialog() override;
	void handleTickle() override;
	void handleMouseDown(int x, int y, int button, int clickCount) override;
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override;

protected:
	Common::String _label;
	int _min, _max, _value;
	uint16 _upKey, _downKey;
	uint32 _closeTime;
	int _barWidth;
};

// The volume and subtitle settings of the running game.
class ConfigDialog : public GUI::OptionsDialog {
public:
	ConfigDialog();
};

// The save slots of the target, one row each, to pick one to save into or
// to load; beside the list, where the screen has room, the picture and the
// dates stored in the chosen save.
class SaveLoadChooser : public GUI::Dialog {
public:
	SaveLoadChooser(const Common::String &title, const Common::String &buttonLabel, bool saveMode, KlermEngine *engine);

	void setList(const Common::StringList &list);
	// The text of the selected row; there must be one.
	Common::String selectedDescription() const;
	// The row chosen, or -1.
	int runModal() override;

	void relayout() override;
	void handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) override;

	// What the chooser shows.
	const Common::StringList &rows() const;
	bool detailsShown() const;
	Common::String detailText(int line) const;
	const GUI::GraphicsWidget *picture() const { return _thumbWidget; }

protected:
	void showSlotDetails();
	void choose(int row);

	KlermEngine *_vm;
	bool _saving;
	GUI::ListWidget *_slotList;
	GUI::ButtonWidget *_chooseButton;
	GUI::ContainerWidget *_thumbFrame;
	GUI::GraphicsWidget *_thumbWidget;
	GUI::StaticTextWidget *_dateText;
	GUI::StaticTextWidget *_timeText;
	GUI::StaticTextWidget *_playTimeText;
	byte _fillColor[3];
};

// The descriptions of the target's slots as the chooser lists them: slots 1
// to 80 for saving, 0 to 80 for loading.
Common::StringList buildSlotList(KlermEngine *vm, bool saveMode);

// The key help, one page at a time.
class HelpDialog : public KlermDialog {
public:
	explicit HelpDialog(KlermEngine *vm);

	void relayout() override;
	void handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) override;

	int page() const { return _page; }

protected:
	void showPage();

	GameSettings _game;
	int _page;
	int _pageCount;
	GUI::StaticTextWidget *_titleText;
	GUI::StaticTextWidget *_keyTexts[kHelpLinesPerPage];
	GUI::StaticTextWidget *_descTexts[kHelpLinesPerPage];
	GUI::ButtonWidget *_prevButton;
	GUI::ButtonWidget *_nextButton;
};

// The menu over the game: resume, load, save, options, help, about, quit.
// It owns the dialogs it opens.
class MainMenuDialog : public KlermDialog {
public:
	explicit MainMenuDialog(KlermEngine *vm);
	~MainMenuDialog() override;

	void handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) override;

	SaveLoadChooser *saveChooser() const { return _saveChooser; }
	SaveLoadChooser *loadChooser() const { return _loadChooser; }
	HelpDialog *helpDialog() const { return _helpDlg; }

protected:
	void runSaveChooser();
	void runLoadChooser();

	GUI::AboutDialog *_aboutDlg;
	ConfigDialog *_optionsDlg;
	HelpDialog *_helpDlg;
	SaveLoadChooser *_saveChooser;
	SaveLoadChooser *_loadChooser;
};

} // End of namespace Klerm

#endif
