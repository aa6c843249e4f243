/*
 * Each call builds a fresh dialog, which is destroyed on return.
 */
#include "base/program.h"

#include "gui/launcher.h"

int runLauncherDialog(OSystem &system) {
	GUI::LauncherDialog dlg;
	return dlg.runModal();
}
