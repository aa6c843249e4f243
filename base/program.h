#ifndef BASE_PROGRAM_H
#define BASE_PROGRAM_H

#include "base/plugins.h"
#include "common/game.h"
#include "common/str.h"

class OSystem;
class Plugin;

// The program's own entry point, called by the platform entry code once
// g_system is set. Returns 0 on every path that returns; a bad command line
// and fatal errors end the process with exit code 1.
int programMain(int argc, const char *const argv[]);

// Offers the engines linked into the program to the plugin manager
// (g_engineRegistrations); programMain does it first.
void registerStaticPlugins();

// Shows the launcher; true when the user started a game.
bool launcherDialog(OSystem &system);

// The plugin that knows the active target's game id, or null.
const Plugin *detectPlugin();

// Creates, runs and deletes one engine. 0: the program is to end; else the
// engine's result, which brings the user back to the launcher.
int runGame(const Plugin *plugin, OSystem &system, const Common::String &debugFlags);

// Runs the launcher dialog modally and returns its result: -1 when it was
// closed without a choice, else the target chosen is the active domain.
int runLauncherDialog(OSystem &system);

// The launcher that launcherDialog runs: runLauncherDialog unless a test
// scripts its own.
typedef int (*LauncherRunner)(OSystem &system);
extern LauncherRunner g_launcherRunner;

#endif
