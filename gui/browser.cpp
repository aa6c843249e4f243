/*
 * Lets the user walk through directories and pick a directory or a file. refreshListing fills
 * _entries from _dir and hands the list one row per entry in the same order, so a row number in a
 * command is an index into _entries. handleCommand either moves on through enterDirectory, or
 * stores _choice, sets the result and closes. runBrowserFor wraps all this into one modal call.
 */
#include "gui/browser.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/file.h"
#include "gui/ListWidget.h"
#include "gui/message.h"
#include "gui/newgui.h"
#include "gui/widget.h"

namespace GUI {

void sortNodes(FilesystemNodeList &nodes) {
	const int count = nodes.size();
	for (int i = 0; i < count; ++i) {
		int smallest = i;
		for (int j = i + 1; j < count; ++j) {
			if (nodes[j] < nodes[smallest])
				smallest = j;
		}
		if (smallest != i) {
			FilesystemNode tmp = nodes[i];
			nodes[i] = nodes[smallest];
			nodes[smallest] = tmp;
		}
	}
}

bool runBrowserFor(const char *title, bool directoriesOnly, Common::String &path) {
	BrowserDialog browser(title, directoriesOnly);
	// Without a choice, path keeps the value the caller gave it.
	if (browser.runModal() <= 0)
		return false;
	// Stored as the host opens it, so that the saves and files it names
	// open on this host as they are.
	path = Common::toHostPath(browser.getChoice().path());
	return true;
}

BrowserDialog::BrowserDialog(const char *title, bool dirBrowser)
	: Dialog("browser"), _list(0), _pathText(0), _directoriesOnly(dirBrowser) {
	new StaticTextWidget(this, "browser_headline", title);
	// The placeholder is replaced by the real path in refreshListing, which open calls before the
	// dialog is shown.
	_pathText = new StaticTextWidget(this, "browser_path", "DUMMY");

	_list = new ListWidget(this, "browser_list");
	_list->setNumberingMode(-1);
	_list->setEditable(false);
	_list->setHints(Theme::kHintPlainColor);

	new ButtonWidget(this, "browser_up", "Go up", kGoUpCmd, 0);
	new ButtonWidget(this, "browser_cancel", "Cancel", kCloseCmd, 0);
	new ButtonWidget(this, "browser_choose", "Choose", kChooseCmd, 0);
}

BrowserDialog::~BrowserDialog() {
}

void BrowserDialog::open() {
	Common::ConfigManager &cfg = Common::ConfigManager::instance();
	if (cfg.hasKey("browser_lastpath"))
		_dir = FilesystemNode(cfg.get("browser_lastpath"));

	// A remembered directory that no longer exists gives way to the current one, and
	// refreshListing then stores the new path under the same key.
	if (!_dir.isDirectory())
		_dir = FilesystemNode(".");

	// Named widgets take their geometry from the current layout.
	relayout();
	refreshListing();
	Dialog::open();
}

namespace {

Common::String pathOf(const FilesystemNode &dir) {
	return dir.isValid() ? dir.path() : Common::String();
}

} // End of anonymous namespace

void warnNotADirectory(const FilesystemNode &dir) {
	warning("browser returned a node that is not a directory: '%s'", pathOf(dir).c_str());
}

void reportUnreadableDirectory(const FilesystemNode &dir) {
	warnNotADirectory(dir);
	MessageDialog alert("Zivezez could not read the directory '" + pathOf(dir) + "'.");
	alert.runModal();
}

void BrowserDialog::refreshListing() {
	// Shown and stored as the host names it.
	const Common::String path = Common::toHostPath(pathOf(_dir));
	_pathText->setLabel(path);
	Common::ConfigManager::instance().set("browser_lastpath", path);

	_entries.clear();
	if (_dir.listDir(_entries, _directoriesOnly ? FilesystemNode::kListDirectoriesOnly : FilesystemNode::kListAll))
		sortNodes(_entries);
	else
		_entries.clear();

	Common::StringList rows;
	for (uint i = 0; i < _entries.size(); ++i) {
		Common::String name = _entries[i].displayName();
		// The slash goes into the row's text alone; _entries keeps the node as it was listed. When
		// the list holds nothing but directories, no mark is needed.
		if (!_directoriesOnly && _entries[i].isDirectory())
			name += "/";
		rows.push_back(name);
	}
	_list->setList(rows);
	_list->scrollTo(0);
	draw();
}

void BrowserDialog::enterDirectory(const FilesystemNode &dir) {
	// dir may refer to an element of _entries, which refreshListing clears, so it is copied first
	// and not used after that call.
	_dir = dir;
	refreshListing();
}

void BrowserDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	const int selection = _list->getSelected();

	switch (cmd) {
	case kGoUpCmd:
		enterDirectory(_dir.getParent());
		break;
	case kChooseCmd:
		// With no row selected, directories-only mode picks the directory being shown and file
		// mode does nothing. A directory selected in file mode is entered, not chosen.
		if (selection < 0 || selection >= (int)_entries.size()) {
			if (!_directoriesOnly)
				break;
			_choice = _dir;
		} else if (!_directoriesOnly && _entries[selection].isDirectory()) {
			enterDirectory(_entries[selection]);
			break;
		} else {
			_choice = _entries[selection];
		}
		setResult(1);
		close();
		break;
	case kListItemActivatedCmd:
	case kListItemDoubleClickedCmd:
		if ((int)data < 0 || data >= _entries.size())
			break;
		// Activating a directory enters it in both modes; picking one as the result goes through
		// kChooseCmd.
		if (_entries[data].isDirectory()) {
			enterDirectory(_entries[data]);
		} else {
			_choice = _entries[data];
			setResult(1);
			close();
		}
		break;
	default:
		Dialog::handleCommand(sender, cmd, data);
	}
}

} // End of namespace GUI
