#ifndef GUI_LAUNCHER_H
#define GUI_LAUNCHER_H

#include "common/str.h"
#include "gui/dialog.h"
#include "gui/options.h"

class GameDescriptor;

namespace GUI {

class BrowserDialog;
class ButtonWidget;
class CheckboxWidget;
class DomainEditTextWidget;
class EditTextWidget;
class GraphicsWidget;
class ListWidget;
class StaticTextWidget;

enum {
	kStartCmd = MKTAG('S', 'T', 'R', 'T'),
	kAboutCmd = MKTAG('A', 'B', 'O', 'U'),
	kOptionsCmd = MKTAG('O', 'P', 'T', 'N'),
	kAddGameCmd = MKTAG('A', 'D', 'D', 'G'),
	kEditGameCmd = MKTAG('E', 'D', 'T', 'G'),
	kRemoveGameCmd = MKTAG('R', 'E', 'M', 'G'),
	kQuitCmd = MKTAG('Q', 'U', 'I', 'T')
};

// The first screen when no game is named: the configured games (targets)
// and the roads to start, add, edit and remove them. Closing with result 0
// leaves the chosen target as the active domain; -1 means no game.
class LauncherDialog : public Dialog {
public:
	LauncherDialog();
	~LauncherDialog() override;

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	void relayout() override;
	void open() override;
	void close() override;
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override;
	bool handleKeyUp(uint16 ascii, int keycode, int modifiers) override;

	virtual void addGame();

	void rebuildGameList();
	void selectGame(const Common::String &name);
	void updateButtons();
	void editGame(int item);
	void removeGame(int item);

	ListWidget *list() const { return _list; }
	const Common::StringList &domains() const { return _domains; }
	GraphicsWidget *logo() const { return _logo; }
	BrowserDialog *browser() const { return _browser; }

protected:
	// Builds the logo widget with a fresh copy of the theme's logo.
	void createLogo();

	ListWidget *_list;
	ButtonWidget *_addButton;
	ButtonWidget *_startButton;
	ButtonWidget *_editButton;
	ButtonWidget *_removeButton;
	GraphicsWidget *_logo;
	Common::StringList _domains;
	BrowserDialog *_browser;
};

// Edits one game domain: its name, description, language, platform and
// paths, and per-game overrides of the global settings groups.
class EditGameDialog : public OptionsDialog {
public:
	enum {
		kCmdGlobalGraphicsOverride = MKTAG('O', 'G', 'F', 'X'),
		kCmdGlobalAudioOverride = MKTAG('O', 'S', 'F', 'X'),
		kCmdGlobalVolumeOverride = MKTAG('O', 'V', 'O', 'L'),
		kCmdGlobalMIDIOverride = MKTAG('O', 'M', 'I', 'D'),
		kCmdGameBrowser = MKTAG('P', 'G', 'M', 'E'),
		kCmdExtraBrowser = MKTAG('P', 'E', 'X', 'T'),
		kCmdSaveBrowser = MKTAG('P', 'S', 'A', 'V')
	};

	EditGameDialog(const Common::String &domain, const Common::String &desc);
	~EditGameDialog() override;

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	void relayout() override;
	void open() override;
	void close() override;

protected:
	EditTextWidget *_descriptionWidget;
	DomainEditTextWidget *_domainWidget;
	StaticTextWidget *_gamePathWidget;
	StaticTextWidget *_extraPathWidget;
	StaticTextWidget *_savePathWidget;
	OptionsPopUpWidget *_langPopUp;
	OptionsPopUpWidget *_platformPopUp;
	CheckboxWidget *_globalGraphicsOverride;
	CheckboxWidget *_globalAudioOverride;
	CheckboxWidget *_globalMIDIOverride;
	CheckboxWidget *_globalVolumeOverride;
};

// Makes a new game domain for a detected game under a free name derived
// from its preferred target or game id, and returns that name. The
// configuration file is not written. A game with a value that has a line
// break (a folder named so) is not added: the result is empty.
Common::String registerDetectedGame(const GameDescriptor &game);

} // End of namespace GUI

#endif
