/*
 * Puts a directory-tree scan behind the launcher's add-game command and shows a second about box
 * with the video driver and screen sizes. Adding a game asks first, lets the user pick a
 * directory, walks it recursively into a list, and only then swaps the configured games for that
 * list and redraws. Declining the scan or leaving the browser without a choice falls back to the
 * base launcher's own way of adding.
 */
#include "backends/wince/wince-launcher.h"

#include "backends/wince/CEActionsHandheld.h"
#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/system.h"
#include "gui/browser.h"
#include "gui/message.h"
#include "gui/newgui.h"
#include "gui/theme.h"
#include "gui/widget.h"

#include <SDL.h>
#include <stdio.h>

int runCELauncherDialog(OSystem &system) {
	CELauncherDialog dlg;
	return dlg.runModal();
}

CELauncherDialog::CELauncherDialog() : GUI::LauncherDialog() {
}

CELauncherDialog::~CELauncherDialog() {
}

void CELauncherDialog::handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) {
	GUI::LauncherDialog::handleCommand(sender, cmd, data);
	if (cmd == GUI::kAboutCmd) {
		CEAboutDialog about;
		about.runModal();
	}
}

void CELauncherDialog::automaticScan(const FilesystemNode &node, GameList &found) {
	FilesystemNodeList files;
	node.listDir(files, FilesystemNode::kListFilesOnly);
	GameList candidates = PluginManager::instance().detectGames(files);
	// At most one entry per directory: with three candidates the first is kept and the other two
	// are dropped without asking.
	if (!candidates.empty()) {
		GameDescriptor game = candidates[0];
		game["path"] = Common::toHostPath(node.path());
		found.push_back(game);
	}

	FilesystemNodeList directories;
	node.listDir(directories, FilesystemNode::kListDirectoriesOnly);
	for (uint i = 0; i < directories.size(); i++)
		automaticScan(directories[i], found);
}

void CELauncherDialog::addGame() {
	GUI::MessageDialog ask("Do you want to perform an automatic scan ?", "Yes", "No");
	if (ask.runModal() != 1) {
		GUI::LauncherDialog::addGame();
		return;
	}
	if (_browser->runModal() <= 0) {
		GUI::LauncherDialog::addGame();
		return;
	}

	// The scan replaces the configured games with what it finds, so they
	// are only forgotten once something was found.
	GameList found;
	automaticScan(_browser->getChoice(), found);
	if (found.empty()) {
		GUI::MessageDialog alert("Zivezez could not find any game in the specified directory!");
		alert.runModal();
		return;
	}

	Common::ConfigManager &cfg = Common::ConfigManager::instance();
	// games refers to the live map, so the names are copied out first; removing domains inside the
	// loop over it would invalidate the iterator.
	Common::StringList domains;
	const Common::ConfigManager::DomainMap &games = cfg.getGameDomains();
	for (Common::ConfigManager::DomainMap::const_iterator it = games.begin(); it != games.end(); ++it)
		domains.push_back(it->_key);
	for (uint i = 0; i < domains.size(); i++)
		cfg.removeGameDomain(domains[i]);
	cfg.writeConfigFile();

	for (uint i = 0; i < found.size(); i++)
		GUI::registerDetectedGame(found[i]);
	cfg.writeConfigFile();

	rebuildGameList();
	draw();
}

CEAboutDialog::CEAboutDialog() : GUI::Dialog(10, 60, 300, 77, true) {
	// Buttons that answer Return carry a line feed as their hotkey.
	addButton(this, (_w - 72) / 2, 45, "OK", GUI::kCloseCmd, '\n');

	const int lineHeight = g_gui.theme()->getFontHeight(GUI::Theme::kFontStyleBold) + 2;

	// SDL_VideoDriverName returns null while no video driver is initialised; the buffer is then
	// emptied and the line ends after the fixed text.
	char driver[101];
	driver[0] = 0;
	if (!SDL_VideoDriverName(driver, sizeof(driver)))
		driver[0] = 0;
	Common::String driverLine("Using SDL driver ");
	driverLine += driver;
	new GUI::StaticTextWidget(this, 0, 10, _w, lineHeight, driverLine, GUI::Theme::kTextAlignCenter);

	int nowWidth = 0, nowHeight = 0, startWidth = 0, startHeight = 0;
	CEActionsHandheld *handheld = CEActionsHandheld::of(g_system);
	// Without a handheld interface all four sizes stay 0 and the line reads 0x0 (real 0x0).
	if (handheld) {
		nowWidth = handheld->deviceScreenWidth();
		nowHeight = handheld->deviceScreenHeight();
		startWidth = handheld->deviceStartScreenWidth();
		startHeight = handheld->deviceStartScreenHeight();
	}
	// Four ints take at most 11 characters each; with the 10 fixed ones and the terminator that
	// makes 55, so the text is never cut.
	char sizes[80];
	snprintf(sizes, sizeof(sizes), "%dx%d (real %dx%d)", nowWidth, nowHeight, startWidth, startHeight);
	Common::String displayLine("Display ");
	displayLine += sizes;
	new GUI::StaticTextWidget(this, 0, 20, _w, lineHeight, displayLine, GUI::Theme::kTextAlignCenter);
}

CEAboutDialog::~CEAboutDialog() {
}
