/*
 * Shows the configured games in a sorted list and starts, adds, edits or removes them.
 * LauncherDialog turns button and list commands into calls such as addGame() and editGame(); what
 * they change goes into the configuration manager, from which rebuildGameList() fills the list
 * again. The row numbers of the list are also indexes into _domains, so both must change together.
 * The chosen game leaves the dialog as the configuration's active domain, not as a result.
 * EditGameDialog works on a domain that exists already: it loads the settings into its widgets and
 * writes them back in close() after OK.
 */
#include "gui/launcher.h"

#include "base/plugins.h"
#include "base/program.h"
#include "base/version.h"
#include "common/codes.h"
#include "common/config-file.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/game.h"
#include "common/system.h"
#include "gui/EditTextWidget.h"
#include "gui/ListWidget.h"
#include "gui/TabWidget.h"
#include "gui/about.h"
#include "gui/browser.h"
#include "gui/chooser.h"
#include "gui/massadd.h"
#include "gui/message.h"
#include "gui/newgui.h"
#include "gui/widget.h"

#include <stdio.h>

namespace GUI {

namespace {

Common::ConfigManager &config() {
	return Common::ConfigManager::instance();
}

// The game id of a domain: its "gameid", else its own name.
Common::String gameIdOf(const Common::String &domain) {
	Common::String gameid = config().get("gameid", domain);
	if (gameid.empty())
		gameid = domain;
	return gameid;
}

// The description the engines give a game id; empty when none knows it.
Common::String engineDescription(const Common::String &gameid) {
	const GameDescriptor game = findGame(gameid);
	if (game.contains("description"))
		return game.getVal("description");
	return Common::String();
}

// A layout without the variable reads as kLayoutUndefined, which is not 1, so it shows no logo.
// relayout() asks again, since a new theme may change the answer.
bool logoWanted() {
	return g_gui.evaluator()->getVar("launcher_logo.visible") == 1 && g_gui.theme()->hasImages();
}

int versionAlign() {
	const int align = g_gui.evaluator()->getVar("launcher_version.align");
	return align == kLayoutUndefined ? (int)Theme::kTextAlignLeft : align;
}

// The state of the key at this moment, not that of an event: updateButtons() picks the add
// button's label by it, and addGame() asks again when the command arrives.
bool shiftHeld() {
	return (g_system->getEventManager()->getModifierState() & Common::KBD_SHIFT) != 0;
}

// Draws the button when its state really changes, which lets updateButtons() run after each key
// without needless drawing.
void setButtonEnabled(ButtonWidget *button, bool enabled) {
	if (button->isEnabled() == enabled)
		return;
	if (enabled)
		button->setFlags(kWidgetEnabled);
	else
		button->clearFlags(kWidgetEnabled);
	button->draw();
}

} // End of anonymous namespace

LauncherDialog::LauncherDialog()
	: Dialog(0, 0, 320, 200), _list(0), _addButton(0), _startButton(0), _editButton(0), _removeButton(0), _logo(0),
	  _browser(0) {
	_drawingHints |= Theme::kHintMainDialog;
	_w = g_system->getOverlayWidth();
	_h = g_system->getOverlayHeight();

	if (logoWanted()) {
		createLogo();
		new StaticTextWidget(this, "launcher_version", gVersionDate);
	} else {
		new StaticTextWidget(this, "launcher_version", gFullVersion);
	}

	new ButtonWidget(this, "launcher_quit_button", "Quit", kQuitCmd, 'Q');
	new ButtonWidget(this, "launcher_about_button", "About", kAboutCmd, 'B');
	new ButtonWidget(this, "launcher_options_button", "Options", kOptionsCmd, 'O');
	_startButton = new ButtonWidget(this, "launcher_start_button", "Start", kStartCmd, 'S');
	_addButton = new ButtonWidget(this, "launcher_addGame_button", "Add Game...", kAddGameCmd, 'A');
	_editButton = new ButtonWidget(this, "launcher_editGame_button", "Edit Game...", kEditGameCmd, 'E');
	_removeButton = new ButtonWidget(this, "launcher_removeGame_button", "Remove Game", kRemoveGameCmd, 'R');

	_list = new ListWidget(this, "launcher_list");
	_list->setNumberingMode(-1);
	_list->setEditable(false);

	// The list reads its row height from the layout.
	Dialog::relayout();

	// The order counts: rebuildGameList() fills _domains, which selectGame() searches, and it
	// calls updateButtons(), so the list and the buttons must exist by now.
	rebuildGameList();
	selectGame(config().get("lastselectedgame", Common::ConfigManager::kApplicationDomain));
	updateButtons();

	_browser = new BrowserDialog("Select directory with game data", true);
}

LauncherDialog::~LauncherDialog() {
	delete _browser;
}

void LauncherDialog::createLogo() {
	_logo = new GraphicsWidget(this, "launcher_logo");
	_logo->useTransparency(true);
	_logo->setImage(g_gui.theme()->getImage(0));
}

// Clears the active domain first, so that leaving the launcher without starting a game leaves none
// chosen. The theme or screen size may have changed since the dialog was last open, hence the new
// layout.
void LauncherDialog::open() {
	config().setActiveDomain("");
	relayout();
	Dialog::open();
	updateButtons();
}

// Remembers the selected game by its domain name, since row numbers shift when games come or go;
// the constructor selects it again. Without a valid selection the key is removed, so no old name
// stays behind.
void LauncherDialog::close() {
	const int item = _list->getSelected();
	if (item < 0 || item >= (int)_domains.size())
		config().removeKey("lastselectedgame", Common::ConfigManager::kApplicationDomain);
	else
		config().set("lastselectedgame", _domains[item], Common::ConfigManager::kApplicationDomain);
	config().writeConfigFile();
	Dialog::close();
}

// Reads the game domains anew and keeps _domains parallel to the rows: the name at index i belongs
// to row i. The selection is kept by row number, so a caller who wants a certain game selected
// calls selectGame() afterwards.
void LauncherDialog::rebuildGameList() {
	const int oldSelection = _list->getSelected();
	_domains.clear();
	Common::StringList descriptions;

	const Common::ConfigManager::DomainMap &games = config().getGameDomains();
	for (Common::ConfigManager::DomainMap::const_iterator it = games.begin(); it != games.end(); ++it) {
		Common::String gameid = it->_value.get("gameid");
		if (gameid.empty())
			gameid = it->_key;

		Common::String description = it->_value.get("description");
		if (description.empty())
			description = engineDescription(gameid);
		// A game that neither the configuration nor an engine describes gets no row, but it stays
		// in the configuration.
		if (description.empty())
			continue;

		// Insertion sort that ignores case: with "Alpha" and "delta" in the list, "Beta" passes
		// the first and goes in at 1. Both arrays take the same position, or rows and domains
		// would no longer match.
		uint pos = 0;
		while (pos < descriptions.size() && descriptions[pos].compareToIgnoreCase(description) < 0)
			pos++;
		descriptions.insert_at(pos, description);
		_domains.insert_at(pos, it->_key);
	}

	_list->setList(descriptions);
	// After the last of three rows is removed, old row 2 is not below the new size 2 and row 1 is
	// selected; an emptied list gives -1. The cast keeps an old selection of -1 from being
	// compared as a huge unsigned number.
	if (oldSelection < (int)descriptions.size())
		_list->setSelected(oldSelection);
	else
		_list->setSelected((int)descriptions.size() - 1);

	updateButtons();
}

void LauncherDialog::selectGame(const Common::String &name) {
	if (name.empty())
		return;
	for (uint i = 0; i < _domains.size(); ++i) {
		if (_domains[i] == name) {
			_list->setSelected(i);
			return;
		}
	}
}

void LauncherDialog::updateButtons() {
	const bool selected = _list->getSelected() >= 0;
	setButtonEnabled(_startButton, selected);
	setButtonEnabled(_editButton, selected);
	setButtonEnabled(_removeButton, selected);

	const Common::String label = shiftHeld() ? "Mass Add..." : "Add Game...";
	if (_addButton->getLabel() != label) {
		_addButton->setLabel(label);
		_addButton->draw();
	}
}

// The base goes first, so that a key that moves the selection is taken into account. Shift alone
// matters too, as it changes the label of the add button.
bool LauncherDialog::handleKeyDown(uint16 ascii, int keycode, int modifiers) {
	const bool handled = Dialog::handleKeyDown(ascii, keycode, modifiers);
	updateButtons();
	return handled;
}

bool LauncherDialog::handleKeyUp(uint16 ascii, int keycode, int modifiers) {
	const bool handled = Dialog::handleKeyUp(ascii, keycode, modifiers);
	updateButtons();
	return handled;
}

void LauncherDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	const int item = _list->getSelected();

	switch (cmd) {
	case kAddGameCmd:
		addGame();
		break;
	case kAboutCmd: {
		AboutDialog about;
		about.runModal();
		break;
	}
	case kOptionsCmd: {
		GlobalOptionsDialog options;
		options.runModal();
		break;
	}
	case kEditGameCmd:
		if (item >= 0)
			editGame(item);
		break;
	case kRemoveGameCmd:
		if (item >= 0)
			removeGame(item);
		break;
	// The start button and both list commands do the same: the active domain set here is what
	// remains of the choice once the dialog is closed.
	case kStartCmd:
	case kListItemActivatedCmd:
	case kListItemDoubleClickedCmd:
		if (item >= 0 && item < (int)_domains.size()) {
			config().setActiveDomain(_domains[item]);
			close();
		}
		break;
	case kQuitCmd:
		config().setActiveDomain("");
		setResult(-1);
		close();
		break;
	case kListSelectionChangedCmd:
		updateButtons();
		break;
	default:
		Dialog::handleCommand(sender, cmd, data);
	}
}

// The dialog changes the configuration in memory when it ends with OK. Here the file is written
// and the list rebuilt, because a new description may move the game to another row and a new ID
// changes its domain name.
void LauncherDialog::editGame(int item) {
	assert(item >= 0 && item < (int)_domains.size());
	const Common::String domain = _domains[item];

	EditGameDialog editDialog(domain, engineDescription(gameIdOf(domain)));
	if (editDialog.runModal() > 0) {
		config().writeConfigFile();
		rebuildGameList();
		draw();
	}
}

void LauncherDialog::removeGame(int item) {
	assert(item >= 0 && item < (int)_domains.size());

	MessageDialog alert("Do you really want to remove this game configuration?", "Yes", "No");
	if (alert.runModal() == 1) {
		// The name is read from _domains before rebuildGameList() empties it.
		config().removeGameDomain(_domains[item]);
		config().writeConfigFile();
		rebuildGameList();
		draw();
	}
}

// With Shift held, a confirmed mass search runs over the chosen directory. Otherwise the engines
// examine the files of one directory, the user picks among several candidates, and the game is
// registered and opened for editing. Giving up before the registration leaves the configuration
// untouched.
void LauncherDialog::addGame() {
	if (shiftHeld()) {
		MessageDialog alert("Do you really want to run the mass game detector? This could potentially add a huge number of games.",
		                    "Yes", "No");
		if (alert.runModal() != 1)
			return;
		if (_browser->runModal() <= 0)
			return;

		MassAddDialog massAdd(_browser->getChoice());
		massAdd.runModal();

		rebuildGameList();
		draw();
		return;
	}

	if (_browser->runModal() <= 0)
		return;

	const FilesystemNode dir = _browser->getChoice();
	FilesystemNodeList files;
	if (!dir.listDir(files, FilesystemNode::kListAll)) {
		reportUnreadableDirectory(dir);
		return;
	}

	const GameList candidates = PluginManager::instance().detectGames(files);

	int idx;
	if (candidates.empty()) {
		MessageDialog alert("Zivezez could not find any game in the specified directory!");
		alert.runModal();
		return;
	} else if (candidates.size() == 1) {
		idx = 0;
	} else {
		Common::StringList list;
		for (uint i = 0; i < candidates.size(); ++i)
			list.push_back(candidates[i].description());
		ChooserDialog chooser("Pick the game:", "defaultChooser_", "Choose");
		chooser.setEntries(list);
		idx = chooser.runModal();
		if (idx < 0 || idx >= (int)candidates.size())
			return;
	}

	GameDescriptor result = candidates[idx];
	// The path must be in the descriptor before registration, which copies the fields into the new
	// domain and refuses values with a line break.
	result["path"] = Common::toHostPath(dir.path());

	const Common::String domain = registerDetectedGame(result);
	if (domain.empty())
		return;

	// The edit dialog needs an existing domain, so the game is registered before the user agrees;
	// without OK the domain is taken out again.
	EditGameDialog editDialog(domain, result.description());
	if (editDialog.runModal() > 0) {
		config().writeConfigFile();
		rebuildGameList();
		selectGame(domain);
		draw();
	} else {
		config().removeGameDomain(domain);
	}
}

// Brings the logo and the version text in line with the current theme, which may have gained or
// lost images. The version widget is found by name and cast, so the name "launcher_version" must
// stay with a StaticTextWidget.
void LauncherDialog::relayout() {
	Widget *version = findWidgetByName("launcher_version");
	if (logoWanted()) {
		if (version) {
			StaticTextWidget *text = static_cast<StaticTextWidget *>(version);
			text->setAlign(versionAlign());
			text->setLabel(gVersionDate);
		}
		if (!_logo) {
			createLogo();
		} else {
			_logo->useTransparency(true);
			_logo->setImage(g_gui.theme()->getImage(0));
		}
	} else {
		if (version) {
			StaticTextWidget *text = static_cast<StaticTextWidget *>(version);
			text->setAlign(versionAlign());
			text->setLabel(gFullVersion);
		}
		if (_logo) {
			// removeWidget() leaves the logo's next pointer standing. It is cleared before the
			// delete, so that the logo no longer refers to widgets that stay in the dialog; _logo
			// at 0 lets a later theme with images create a new one.
			removeWidget(_logo);
			_logo->setNext(0);
			delete _logo;
			_logo = 0;
		}
	}

	_w = g_system->getOverlayWidth();
	_h = g_system->getOverlayHeight();
	Dialog::relayout();
}

// Enters a detected game in the configuration under a free name and answers that name, or an empty
// string when a value cannot be stored. The check runs over all fields before the domain is
// created, so a refusal changes nothing. Writing the file is left to the caller.
Common::String registerDetectedGame(const GameDescriptor &game) {
	Common::String domain = game.contains("preferredtarget") ? game.getVal("preferredtarget") : game.gameid();
	assert(!domain.empty() && Common::ConfigManager::isValidDomainName(domain));

	// A folder whose name holds a line break cannot be kept in the
	// configuration file: the target would lose its path there.
	for (GameDescriptor::const_iterator it = game.begin(); it != game.end(); ++it) {
		if (Common::breaksIniLine(it->_value)) {
			warning("Game '%s' not added: its %s holds a line break", game.gameid().c_str(), it->_key.c_str());
			return Common::String();
		}
	}

	Common::ConfigManager &cfg = config();
	// A taken name gets the first free number: with "demo" and "demo-1" present the game becomes
	// "demo-2". The suffix goes on the unchanged base, or the numbers would pile up as in
	// "demo-1-2".
	if (cfg.hasGameDomain(domain)) {
		const Common::String base = domain;
		for (int suffixN = 1;; ++suffixN) {
			char suffix[16];
			snprintf(suffix, sizeof(suffix), "-%d", suffixN);
			domain = base + suffix;
			if (!cfg.hasGameDomain(domain))
				break;
		}
	}

	cfg.addGameDomain(domain);
	for (GameDescriptor::const_iterator it = game.begin(); it != game.end(); ++it) {
		// The preferred target has already served as the name, and an empty field is left out so
		// that it does not count as a setting of the game.
		if (!it->_value.empty() && it->_key != "preferredtarget")
			cfg.set(it->_key, it->_value, domain);
	}
	return domain;
}

// Edit game dialog

namespace {

// One list for each override box of the edit dialog. A box starts ticked when the game's domain
// holds at least one key of its list, so a new setting must be entered here to be noticed.
const char *const kGraphicsKeys[] = {"gfx_mode", "render_mode", "fullscreen", "aspect_ratio"};
const char *const kAudioKeys[] = {"music_driver", "output_rate", "subtitles", "talkspeed"};
const char *const kVolumeKeys[] = {"music_volume", "sfx_volume", "speech_volume"};
const char *const kMidiKeys[] = {"soundfont", "multi_midi", "native_mt32", "enable_gs", "midi_gain"};

bool domainHasAny(const Common::String &domain, const char *const *keys, int count) {
	for (int i = 0; i < count; ++i) {
		if (config().hasKey(keys[i], domain))
			return true;
	}
	return false;
}

int gameOptionsLabelWidth() {
	return g_gui.evaluator()->getVarInRange("gameOptionsLabelWidth", 0, 0, g_system->getOverlayWidth());
}


} // End of anonymous namespace

// Builds the tabs; controls created after an addTab() call belong to that tab, so the order of the
// calls matters. The language, the platform and the override boxes get their state later, in
// open().
EditGameDialog::EditGameDialog(const Common::String &domain, const Common::String &desc)
	: OptionsDialog(domain, "gameoptions") {
	const int labelWidth = gameOptionsLabelWidth();
	Common::ConfigManager &cfg = config();

	const Common::String gamePath(cfg.get("path", _domain));
	const Common::String extraPath(cfg.get("extrapath", _domain));
	const Common::String savePath(cfg.get("savepath", _domain));
	Common::String description(cfg.get("description", _domain));
	if (description.empty() && !desc.empty())
		description = desc;

	TabWidget *tab = new TabWidget(this, "gameoptions_tabwidget");

	tab->addTab("Game");
	new StaticTextWidget(tab, "gameoptions_id", "ID: ");
	_domainWidget = new DomainEditTextWidget(tab, "gameoptions_domain", _domain);
	new StaticTextWidget(tab, "gameoptions_name", "Name: ");
	_descriptionWidget = new EditTextWidget(tab, "gameoptions_desc", description);

	_langPopUp = new OptionsPopUpWidget(tab, "gameoptions_lang", "Language: ", labelWidth);
	// Two entries come before the table, so table index i is entry i + 2, for example 3 is entry
	// 5. open() counts on this, and the platform list is built the same way.
	_langPopUp->appendEntry("<default>");
	_langPopUp->appendEntry("");
	for (int i = 0; Common::g_languageTable[i].code; ++i)
		_langPopUp->appendEntry(Common::g_languageTable[i].description, Common::g_languageTable[i].id);

	_platformPopUp = new OptionsPopUpWidget(tab, "gameoptions_platform", "Platform: ", labelWidth);
	_platformPopUp->appendEntry("<default>");
	_platformPopUp->appendEntry("");
	for (int i = 0; Common::g_platformTable[i].code; ++i)
		_platformPopUp->appendEntry(Common::g_platformTable[i].description, Common::g_platformTable[i].id);

	tab->addTab("Graphics");
	_globalGraphicsOverride = new CheckboxWidget(tab, "gameoptions_graphicsCheckbox", "Override global graphic settings",
	                                             kCmdGlobalGraphicsOverride, 0);
	addGraphicsControls(tab, "gameoptions_");

	tab->addTab("Audio");
	_globalAudioOverride = new CheckboxWidget(tab, "gameoptions_audioCheckbox", "Override global audio settings",
	                                          kCmdGlobalAudioOverride, 0);
	addAudioControls(tab, "gameoptions_");
	addSubtitleControls(tab, "gameoptions_", 255);

	// Without a tab of its own the volume group lands on the Audio tab, and the null
	// _globalVolumeOverride tells open() and handleCommand() that the audio box governs it too.
	if (volumeControlsInAudio()) {
		_globalVolumeOverride = 0;
	} else {
		tab->addTab("Volume");
		_globalVolumeOverride = new CheckboxWidget(tab, "gameoptions_volumeCheckbox", "Override global volume settings",
		                                           kCmdGlobalVolumeOverride, 0);
	}
	addVolumeControls(tab, "gameoptions_");

	tab->addTab("MIDI");
	_globalMIDIOverride = new CheckboxWidget(tab, "gameoptions_midiCheckbox", "Override global MIDI settings",
	                                         kCmdGlobalMIDIOverride, 0);
	addMIDIControls(tab, "gameoptions_");

	tab->addTab("Paths");
	new ButtonWidget(tab, "gameoptions_gamepath", "Game Path: ", kCmdGameBrowser, 0);
	_gamePathWidget = new StaticTextWidget(tab, "gameoptions_gamepathText", gamePath);
	new ButtonWidget(tab, "gameoptions_extrapath", "Extra Path:", kCmdExtraBrowser, 0);
	_extraPathWidget = new StaticTextWidget(tab, "gameoptions_extrapathText", extraPath);
	// "None" here and "Default" below stand for a path that is not set; close() knows both words
	// and does not store them.
	if (extraPath.empty() || !cfg.hasKey("extrapath", _domain))
		_extraPathWidget->setLabel("None");
	new ButtonWidget(tab, "gameoptions_savepath", "Save Path: ", kCmdSaveBrowser, 0);
	_savePathWidget = new StaticTextWidget(tab, "gameoptions_savepathText", savePath);
	if (savePath.empty() || !cfg.hasKey("savepath", _domain))
		_savePathWidget->setLabel("Default");

	tab->setActiveTab(0);

	new ButtonWidget(this, "gameoptions_cancel", "Cancel", kCloseCmd, 0);
	new ButtonWidget(this, "gameoptions_ok", "OK", kOKCmd, 0);
}

EditGameDialog::~EditGameDialog() {
}

void EditGameDialog::relayout() {
	OptionsDialog::relayout();

	const int labelWidth = gameOptionsLabelWidth();
	if (_langPopUp)
		_langPopUp->setLabelWidth(labelWidth);
	if (_platformPopUp)
		_platformPopUp->setLabelWidth(labelWidth);
}

void EditGameDialog::open() {
	OptionsDialog::open();

	const bool graphics = domainHasAny(_domain, kGraphicsKeys, ARRAYSIZE(kGraphicsKeys));
	const bool audio = domainHasAny(_domain, kAudioKeys, ARRAYSIZE(kAudioKeys));
	const bool volume = domainHasAny(_domain, kVolumeKeys, ARRAYSIZE(kVolumeKeys));
	const bool midi = domainHasAny(_domain, kMidiKeys, ARRAYSIZE(kMidiKeys));

	_globalGraphicsOverride->setState(graphics);
	if (_globalVolumeOverride) {
		_globalAudioOverride->setState(audio);
		_globalVolumeOverride->setState(volume);
	} else {
		// One box stands for both groups, so a key of either ticks it.
		_globalAudioOverride->setState(audio || volume);
	}
	_globalMIDIOverride->setState(midi);

	Common::ConfigManager &cfg = config();

	_langPopUp->setSelected(0);
	if (cfg.hasKey("language", _domain)) {
		const int32 lang = Common::parseLanguage(cfg.get("language", _domain));
		for (int i = 0; Common::g_languageTable[i].code; ++i) {
			if (Common::g_languageTable[i].id == lang) {
				_langPopUp->setSelected(i + 2);
				break;
			}
		}
	}

	_platformPopUp->setSelected(0);
	const int32 platform = Common::parsePlatform(cfg.get("platform", _domain));
	for (int i = 0; Common::g_platformTable[i].code; ++i) {
		if (Common::g_platformTable[i].id == platform) {
			_platformPopUp->setSelected(i + 2);
			break;
		}
	}
}

// Writes the fields to the game's domain when the result is 1; with another result they are
// dropped. The base closes the dialog afterwards in both cases.
void EditGameDialog::close() {
	if (getResult() == 1) {
		Common::ConfigManager &cfg = config();

		cfg.set("description", _descriptionWidget->getEditString(), _domain);

		const int32 lang = (int32)_langPopUp->getSelectedTag();
		// A tag below zero or without a code means that no language is chosen. The key is then
		// removed, and open() shows "<default>" next time.
		const char *langCode = lang >= 0 ? Common::getLanguageCode(lang) : 0;
		if (langCode)
			cfg.set("language", langCode, _domain);
		else
			cfg.removeKey("language", _domain);

		const Common::String &gamePath = _gamePathWidget->getLabel();
		if (!gamePath.empty())
			cfg.set("path", gamePath, _domain);

		const Common::String &extraPath = _extraPathWidget->getLabel();
		if (!extraPath.empty() && extraPath != "None")
			cfg.set("extrapath", extraPath, _domain);

		const Common::String &savePath = _savePathWidget->getLabel();
		if (!savePath.empty() && savePath != "Default")
			cfg.set("savepath", savePath, _domain);

		const int32 platform = (int32)_platformPopUp->getSelectedTag();
		const char *platformCode = platform >= 0 ? Common::getPlatformCode(platform) : 0;
		if (platformCode)
			cfg.set("platform", platformCode, _domain);
		else
			cfg.removeKey("platform", _domain);
	}
	OptionsDialog::close();
}

void EditGameDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	switch (cmd) {
	case kCmdGlobalGraphicsOverride:
		setGraphicsControlsEnabled(data != 0);
		draw();
		break;
	case kCmdGlobalAudioOverride:
		setAudioControlsEnabled(data != 0);
		setSubtitleControlsEnabled(data != 0);
		if (!_globalVolumeOverride)
			setVolumeControlsEnabled(data != 0);
		draw();
		break;
	case kCmdGlobalVolumeOverride:
		setVolumeControlsEnabled(data != 0);
		draw();
		break;
	case kCmdGlobalMIDIOverride:
		setMIDIControlsEnabled(data != 0);
		draw();
		break;
	case kCmdGameBrowser:
		choosePathInto(_gamePathWidget, "Select directory with game data");
		break;
	case kCmdExtraBrowser:
		choosePathInto(_extraPathWidget, "Select additional game directory");
		break;
	case kCmdSaveBrowser:
		choosePathInto(_savePathWidget, "Select directory for saved games");
		break;
	case kChooseSoundFontCmd:
	case kClearSoundFontCmd:
		handleSoundFontCommand(cmd);
		break;
	// A changed ID renames the domain before the base handles the command: close() stores the
	// fields under _domain, which must be the new name by then. An empty or taken name brings up
	// the message and returns, which leaves the dialog open and the configuration as it was.
	case kOKCmd: {
		const Common::String newDomain(_domainWidget->getEditString());
		if (newDomain != _domain) {
			if (newDomain.empty() || config().hasGameDomain(newDomain)) {
				MessageDialog alert("This game ID is already taken. Please choose another one.");
				alert.runModal();
				return;
			}
			config().renameGameDomain(_domain, newDomain);
			_domain = newDomain;
		}
		OptionsDialog::handleCommand(sender, cmd, data);
		break;
	}
	default:
		OptionsDialog::handleCommand(sender, cmd, data);
	}
}

} // End of namespace GUI
