// Theme configuration processing over arbitrary ini text: the resolution
// sections, skipFor, use, useAsIs, useWithPrefix and layout lines, on the
// overlay sizes the built-in layout knows and on one chosen by the input.
// Layout errors are expected and must be reported; nothing may read or
// write out of bounds or hang.

#include <sanitizer/lsan_interface.h>
#include <stddef.h>
#include <stdint.h>

#include "common/config-file.h"
#include "common/stream.h"
#include "fuzz/layout_fuzz.h"
#include "gui/ThemeClassic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TestSystem &sys = fuzzSystem();
	static GUI::ThemeClassic *theme = new GUI::ThemeClassic(&sys);

	GUI::setLayoutErrorHandler(jumpOnLayoutError);
	// A jump out of a section skips the destructors of its frames, and the
	// copies they held keep the configuration's strings alive.
	__lsan::ScopedDisabler noLeakChecks;

	Common::ConfigFile *config = new Common::ConfigFile();
	Common::MemoryReadStream stream(data, size);
	if (config->loadFromStream(stream)) {
		// A size the built-in layout knows, and one chosen by the input.
		const int sizes[][2] = {{320, 200}, {size > 0 ? data[0] * 3 : 1, size > 1 ? data[1] * 2 : 1}};
		for (int i = 0; i < 2; ++i) {
			sys.setOverlaySize(sizes[i][0], sizes[i][1]);
			if (setjmp(g_layoutErrorJump) == 0)
				theme->processConfig(*config, true);
		}
	}
	delete config;
	GUI::setLayoutErrorHandler(0);
	return 0;
}
