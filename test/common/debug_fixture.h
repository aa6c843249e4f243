#ifndef TEST_COMMON_DEBUG_FIXTURE_H
#define TEST_COMMON_DEBUG_FIXTURE_H

// What the tests of the diagnostics share: the common ones and the engine
// layer's (which installs the fatal-error hooks).

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>

#include "common/debug.h"
#include "test/support/test_system.h"

namespace {

// Restores the global level after each test.
class DebugTest : public ::testing::Test {
protected:
	void SetUp() override { _savedLevel = gDebugLevel; }
	void TearDown() override { gDebugLevel = _savedLevel; }
	int _savedLevel;
};

using DebugDeathTest = DebugTest;

// A platform whose quit leaves a mark, or ends the process as a real
// backend does.
class MarkingSystem : public TestSystem {
public:
	explicit MarkingSystem(bool exitInQuit = false) : _exitInQuit(exitInQuit) {}
	void quit() override {
		fprintf(stderr, "system quit\n");
		if (_exitInQuit)
			exit(0);
	}

private:
	bool _exitInQuit;
};

inline std::string captureDebug(void (*print)()) {
	testing::internal::CaptureStdout();
	print();
	return testing::internal::GetCapturedStdout();
}

} // End of anonymous namespace

#endif
