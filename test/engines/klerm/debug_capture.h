#ifndef TEST_ENGINES_KLERM_DEBUG_CAPTURE_H
#define TEST_ENGINES_KLERM_DEBUG_CAPTURE_H

// The debug output of a call (TestSupport::debugOutput), and the ways a
// channel line shows.

#include "test/support/debug_capture.h"

namespace KlermTest {

using TestSupport::debugOutput;

// The two ways a channel line shows: its channel switched on with no debug
// level, and the level at which every channel prints.
struct ChannelSetting {
	const char *what;
	int level;
	uint32 mask;
};

} // End of namespace KlermTest

#endif
