// The handheld program's entry: full backlight power, the screen metrics,
// standard output and error into log files beside the program, one handheld
// system object for the whole run, then the driver.

#include "backends/wince/CEDevice.h"
#include "backends/wince/wince-launcher.h"
#include "backends/wince/wince-sdl.h"
#include "base/program.h"
#include "common/debug.h"
#include "common/system.h"

#include <stdlib.h>

namespace {

// An end through exit() that bypasses quit still gives the user's power
// settings back.
void restoreDeviceAtExit() {
	CEPlatform::end();
}

} // End of anonymous namespace

extern "C" int SDL_main(int argc, char *argv[]) {
	CEPlatform::init();
	atexit(restoreDeviceAtExit);
	OSystem_WINCE3::initScreenInfos();
	OSystem_WINCE3::openLogFiles();

	g_system = OSystem_WINCE3_create();
	assert(g_system);
	// The handheld's launcher adds the automatic scan for games.
	g_launcherRunner = runCELauncherDialog;

	const int result = programMain(argc, argv);
	// Ends the process; the system object and its managers are never
	// destroyed.
	g_system->quit();
	return result;
}

int main(int argc, char *argv[]) {
	return SDL_main(argc, argv);
}
