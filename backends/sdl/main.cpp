// The program's entry on the desktop: one SDL system object for the whole
// run, then the driver.

#include "base/program.h"
#include "common/debug.h"
#include "common/system.h"

#include <stdio.h>

#if __has_include("backends/sdl/sdl_system.h") && __has_include("graphics/scaler.h")
#include "backends/sdl/sdl_system.h"
#define ZZ_HAVE_SDL_SYSTEM 1
#endif

int main(int argc, char *argv[]) {
#ifdef ZZ_HAVE_SDL_SYSTEM
	g_system = new OSystem_SDL();
	assert(g_system);

	const int result = programMain(argc, argv);
	// Ends the process; the system object and its managers are never
	// destroyed.
	g_system->quit();
	return result;
#else
	fprintf(stderr, "This build has no SDL system\n");
	return 1;
#endif
}
