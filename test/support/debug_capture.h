#ifndef TEST_SUPPORT_DEBUG_CAPTURE_H
#define TEST_SUPPORT_DEBUG_CAPTURE_H

// What an engine prints on standard output while f runs, with the debug
// level and the enabled channel mask set for that time only:
//
//   std::string out = TestSupport::debugOutput(9, Kyra::kDebugMain, [&] { e.setupMenu(); });

#include <gtest/gtest.h>

#include "common/debug-channels.h"
#include "common/debug.h"

#include <functional>
#include <string>

namespace TestSupport {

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

} // End of namespace TestSupport

#endif
