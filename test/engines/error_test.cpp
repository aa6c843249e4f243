// The engine layer's part in the diagnostics: the running engine decorates
// the messages, and a fatal error opens its debugger.

// The standard and test headers come first, as in the common tests.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>
#include <thread>

#include "common/debug.h"
#include "engines/engine.h"
#include "gui/debugger.h"
#include "test/common/debug_fixture.h"
#include "test/support/test_system.h"

namespace {

// An engine that marks what it decorates and may have a console.
class TaggingEngine : public Engine {
public:
	explicit TaggingEngine(OSystem *syst, GUI::Debugger *debugger = 0) : Engine(syst), _debugger(debugger) {}
	int init() override { return 0; }
	int go() override { return 0; }
	void errorString(const char *in, char *out, int outSize) override {
		snprintf(out, outSize, "[tag] %s", in);
	}
	GUI::Debugger *getDebugger() override { return _debugger; }

private:
	GUI::Debugger *_debugger;
};

// A console that shows on standard error what it was opened with, in place
// of running the real console dialog.
class EchoDebugger : public GUI::Debugger {
public:
	void onFrame() override {
		fprintf(stderr, "console(%s)\n", _errStr ? _errStr : "");
	}
};

TEST_F(DebugTest, RunningEngineDecoratesDebugOutput) {
	TestSystem sys;
	{
		TaggingEngine engine(&sys);
		EXPECT_EQ("[tag] hello\n", captureDebug([] { debug("hello"); }));
	}
	EXPECT_EQ("hello\n", captureDebug([] { debug("hello"); }));
}

TEST(EngineErrorTest, BaseEngineLeavesMessagesUnchanged) {
	TestSystem sys;
	class PlainEngine : public Engine {
	public:
		explicit PlainEngine(OSystem *system) : Engine(system) {}
		int init() override { return 0; }
		int go() override { return 0; }
	} engine(&sys);
	EXPECT_EQ(&engine, g_engine);
	char out[kDebugBufferSize];
	engine.errorString("unchanged 100%", out, sizeof(out));
	EXPECT_STREQ("unchanged 100%", out);
	EXPECT_EQ(nullptr, engine.getDebugger());

	// A short buffer is cut, never overrun.
	char small[4];
	engine.errorString("abcdef", small, sizeof(small));
	EXPECT_STREQ("abc", small);
}

TEST_F(DebugDeathTest, ErrorFromAnotherThreadExitsWithCodeOne) {
	EXPECT_EXIT(
		{
			MarkingSystem sys;
			EchoDebugger debugger;
			TaggingEngine engine(&sys, &debugger);
			std::thread worker([] { error("worker %s", "failed"); });
			worker.join();
		},
		::testing::ExitedWithCode(1), "^\\[tag\\] worker failed!\n$");
}

TEST_F(DebugDeathTest, ErrorOpensTheConsoleThenQuitsTheSystem) {
	EXPECT_EXIT(
		{
			MarkingSystem sys;
			EchoDebugger debugger;
			TaggingEngine engine(&sys, &debugger);
			error("disk %s", "gone");
		},
		::testing::ExitedWithCode(1), "^\\[tag\\] disk gone!\nconsole\\(\\[tag\\] disk gone\\)\nsystem quit\n$");
}

TEST_F(DebugDeathTest, OnASmartphoneTheErrorOpensNoConsole) {
	EXPECT_EXIT(
		{
			MarkingSystem sys;
			sys.setFeatureState(OSystem::kFeatureSmartphoneDevice, true);
			EchoDebugger debugger;
			TaggingEngine engine(&sys, &debugger);
			error("disk %s", "gone");
		},
		::testing::ExitedWithCode(1), "^\\[tag\\] disk gone!\nsystem quit\n$");
}

TEST_F(DebugDeathTest, AttachedConsoleIsNotOpenedAgain) {
	EXPECT_EXIT(
		{
			MarkingSystem sys;
			EchoDebugger debugger;
			debugger.attach("earlier");
			TaggingEngine engine(&sys, &debugger);
			error("again");
		},
		::testing::ExitedWithCode(1), "^\\[tag\\] again!\nsystem quit\n$");
}

TEST_F(DebugDeathTest, WithNoEngineInTheGlobalTheHooksLeaveTheMessageAndQuit) {
	// A program that clears the global while an engine object lives (a
	// fuzz harness, an engine torn down half-way): the hooks the engine
	// installed have no engine to ask.
	struct Case {
		const char *name;
		bool withConsole;
	};
	const Case cases[] = {
		{ "no console", false },
		{ "a console", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EXIT(
			{
				MarkingSystem sys;
				EchoDebugger debugger;
				TaggingEngine engine(&sys, c.withConsole ? &debugger : 0);
				g_engine = 0;
				debug("plain");
				error("disk %s", "gone");
			},
			::testing::ExitedWithCode(1), "^disk gone!\nsystem quit\n$");
	}
}

TEST_F(DebugDeathTest, ErrorDuringErrorEndsAtOnce) {
	// A console that fails while it shows the first error.
	class FailingDebugger : public GUI::Debugger {
	public:
		void onFrame() override { error("console broke"); }
	};
	EXPECT_EXIT(
		{
			MarkingSystem sys;
			FailingDebugger debugger;
			TaggingEngine engine(&sys, &debugger);
			error("first");
		},
		::testing::ExitedWithCode(1), "^\\[tag\\] first!\nconsole broke!\n$");
}

} // End of anonymous namespace
