/*
 * Offers the themes found on disk in a list dialog and records the one picked. Opening rebuilds
 * _themes by scanning directories, then fills the list in the same order, so a list row doubles as
 * an index into _themes. Choosing a row stores its file stem in _chosen and closes with result 1.
 */
#include "gui/themebrowser.h"

#include "common/config-file.h"
#include "common/config-manager.h"
#include "gui/ListWidget.h"
#include "gui/browser.h"
#include "gui/theme.h"
#include "gui/widget.h"

namespace GUI {

ThemeBrowser::ThemeBrowser() : Dialog("browser") {
	new StaticTextWidget(this, "browser_headline", "Select a Theme");

	_list = new ListWidget(this, "browser_list");
	_list->setNumberingMode(-1);
	_list->setEditable(false);
	_list->setHints(Theme::kHintPlainColor);

	new ButtonWidget(this, "browser_cancel", "Cancel", kCloseCmd, 0);
	new ButtonWidget(this, "browser_choose", "Choose", kChooseCmd, 0);
}

ThemeBrowser::~ThemeBrowser() {
}

void ThemeBrowser::open() {
	relayout();
	refreshListing();
	Dialog::open();
}

void ThemeBrowser::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	switch (cmd) {
	case kChooseCmd:
	case kListItemActivatedCmd:
	case kListItemDoubleClickedCmd: {
		const int selection = _list->getSelected();
		// With no valid row selected the dialog stays open and _chosen keeps its earlier value.
		if (selection < 0 || selection >= (int)_themes.size())
			break;
		_chosen = _themes[selection].file;
		setResult(1);
		close();
		break;
	}
	default:
		Dialog::handleCommand(sender, cmd, data);
	}
}

void ThemeBrowser::refreshListing() {
	_themes.clear();

	// Added before any scan, so it takes row 0 and wins over a scanned theme of the same name.
	ThemeEntry builtin;
	builtin.name = builtin.file = "Classic (Builtin)";
	_themes.push_back(builtin);

	Common::ConfigManager &cfg = Common::ConfigManager::instance();
	if (cfg.hasKey("themepath"))
		scanDirectory(cfg.get("themepath"), 0);
	if (cfg.hasKey("extrapath"))
		scanDirectory(cfg.get("extrapath"), 4);
	scanDirectory(".", 0);

	Common::StringList names;
	for (uint i = 0; i < _themes.size(); ++i)
		names.push_back(_themes[i].name);
	_list->setList(names);
	_list->scrollTo(0);
	draw();
}

void ThemeBrowser::scanDirectory(const Common::String &path, int depth) {
	// The depth counts the levels still allowed below path: 0 reads its own files, and its
	// subdirectories arrive here as -1.
	if (depth < 0)
		return;

	FilesystemNode node(path);
	if (!node.isValid())
		return;

	FilesystemNodeList files;
	if (!node.listDir(files, FilesystemNode::kListAll))
		return;

	for (uint i = 0; i < files.size(); ++i) {
		if (files[i].isDirectory()) {
			scanDirectory(files[i].path(), depth - 1);
			continue;
		}

		ThemeEntry entry;
		if (!readThemeEntry(files[i], entry))
			continue;

		// A match on either name or file drops the entry, so the directory scanned first wins.
		bool duplicate = false;
		for (uint j = 0; j < _themes.size() && !duplicate; ++j)
			duplicate = _themes[j].name == entry.name || _themes[j].file == entry.file;
		if (!duplicate)
			_themes.push_back(entry);
	}
}

Common::String ThemeBrowser::stripExtension(const Common::String &fileName) {
	Common::String file = fileName;
	// "a.b.zip" becomes "a.b.", then "a.b" below; "readme" shrinks to "r" and then to nothing.
	while (file.size() > 1 && file.lastChar() != '.')
		file.deleteLastChar();
	if (!file.empty())
		file.deleteLastChar();
	return file;
}

bool ThemeBrowser::readThemeEntry(const FilesystemNode &node, ThemeEntry &entry) {
	entry.file = stripExtension(node.name());
	if (entry.file.empty())
		return false;

	Common::String type;
	Common::ConfigFile cfg;
	if (!Theme::isThemeConfigUsable(entry.file, "", &type, &cfg))
		return false;

	if (cfg.hasKey("name", "theme"))
		cfg.getKey("name", "theme", entry.name);
	else
		entry.name = entry.file;
	return true;
}

} // End of namespace GUI
