// Theme configuration processing over arbitrary ini text: the resolution
// sections, skipFor, use, useAsIs, useWithPrefix and layout lines, on the
// overlay sizes the built-in layout knows and on one chosen by the input.
// Layout errors are expected and must be reported; nothing may read or
// write out of bounds or hang. Each input gets a theme of its own, so that
// what it defined goes with it.

#include <stddef.h>
#include <stdint.h>

#include "common/config-file.h"
#include "common/stream.h"
#include "fuzz/layout_fuzz.h"
#include "gui/ThemeClassic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TestSystem &sys = fuzzSystem();
	GUI::ThemeClassic theme(&sys);
	LayoutErrorsReturn errorsReturn;

	Common::ConfigFile config;
	Common::MemoryReadStream stream(data, size);
	if (config.loadFromStream(stream)) {
		// A size the built-in layout knows, and one chosen by the input.
		const int sizes[][2] = {{320, 200}, {size > 0 ? data[0] * 3 : 1, size > 1 ? data[1] * 2 : 1}};
		for (int i = 0; i < 2; ++i) {
			sys.setOverlaySize(sizes[i][0], sizes[i][1]);
			try {
				theme.processConfig(config, true);
			} catch (const LayoutErrorReturn &) {
			}
		}
	}
	return 0;
}
