#include "base/program.h"

#include "common/config-manager.h"

#include <stdio.h>

// Stands in for the launcher dialog until the GUI has one: there is nothing
// to choose from, so the program ends.
int runLauncherDialog(OSystem &system) {
	// As the launcher does when it opens: no game is chosen yet.
	Common::ConfigManager::instance().setActiveDomain("");
	printf("No launcher available in this build: name a target or a game id on the command line (see --help)\n");
	return -1;
}
