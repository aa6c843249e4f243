// The program's entry on the desktop: one SDL system object for the whole
// run, then the driver.

#include "backends/sdl/sdl_system.h"
#include "base/program.h"
#include "common/debug.h"
#include "common/system.h"

int main(int argc, char *argv[]) {
	g_system = new OSystem_SDL();
	assert(g_system);

	const int result = programMain(argc, argv);
	// Ends the process; the system object and its managers are never
	// destroyed.
	g_system->quit();
	return result;
}
