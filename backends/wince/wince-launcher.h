#ifndef BACKENDS_WINCE_WINCE_LAUNCHER_H
#define BACKENDS_WINCE_WINCE_LAUNCHER_H

#include "common/game.h"
#include "gui/dialog.h"
#include "gui/launcher.h"

class FilesystemNode;
class OSystem;

// The launcher on the handheld: adding a game may scan a whole directory
// tree instead, and About is followed by the device's own about box.
class CELauncherDialog : public GUI::LauncherDialog {
public:
	CELauncherDialog();
	~CELauncherDialog() override;

	void handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) override;

protected:
	void addGame() override;
	// Collects the first game detected in the directory and in each of its
	// subdirectories, depth first; every candidate carries its "path".
	void automaticScan(const FilesystemNode &node, GameList &found);
};

// The graphics driver in use and the display size.
class CEAboutDialog : public GUI::Dialog {
public:
	CEAboutDialog();
	~CEAboutDialog() override;
};

// Runs the handheld launcher modally, as the program driver's launcher
// runner (g_launcherRunner) on the device; answers as runLauncherDialog.
int runCELauncherDialog(OSystem &system);

#endif
