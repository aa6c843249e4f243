#ifndef TEST_ENGINES_KLERM_DEBUG_CAPTURE_H
#define TEST_ENGINES_KLERM_DEBUG_CAPTURE_H

// What the engine prints on standard output while f runs, with the debug
// level and the enabled channel mask set for that time only.

#include <gtest/gtest.h>

#include "common/debug-channels.h"
#include "common/debug.h"

#include <functional>
#include <string>

namespace KlermTest {

inline std::string debugOutput(int level, uint32 channelMask, const std::function<void()> &f) {
	const int oldLevel = gDebugLevel;
	const uint32 oldMask = gEngineDebugMask;
	gDebugLevel = level;
	gEngineDebugMask = channelMask;
	testing::internal::CaptureStdout();
	f();
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = oldLevel;
	gEngineDebugMask = oldMask;
	return out;
}

// The two ways a channel line shows: its channel switched on with no debug
// level, and the level at which every channel prints.
struct ChannelSetting {
	const char *what;
	int level;
	uint32 mask;
};

} // End of namespace KlermTest

#endif
