#include "wince_fixture.h"

#include "backends/wince/CEScaler.h"

#include "backends/wince/missing/missing.h"
#include "common/debug.h"
#include "common/timer.h"

#include <atomic>
#include <fstream>
#include <sys/stat.h>

namespace {

class SystemTest : public WinceTest {
protected:
	std::string readFile(const std::string &path) {
		std::ifstream in(path);
		return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	}
	bool exists(const std::string &path) {
		struct stat st;
		return ::stat(path.c_str(), &st) == 0;
	}

	// In a child process: the program's start as the entry does it, with
	// the program file in the test's folder and the registry kept in a file.
	void startAsProgram() {
		CEDevice::setModuleFileName((dir + "/zivezez-ce").c_str());
		CELib::resetProgramDirectory();
		CEDevice::setRegistryFile((dir + "/registry.txt").c_str());
		CEDevice::registrySet("ControlPanel\\BackLight", "BatteryTimeout", 30);
		CEDevice::registrySet("ControlPanel\\BackLight", "ACTimeout", 60);
		CEDevice::registrySet("ControlPanel\\Power", "Display", 90);
		CEPlatform::init();
		OSystem_WINCE3::initScreenInfos();
		OSystem_WINCE3::openLogFiles();
		startDevice(240, 320);
		printf("to the output log\n");
		fprintf(stderr, "to the error log\n");
	}
};

} // End of anonymous namespace

TEST_F(SystemTest, DeviceSettingsWithDefaults) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("repeatTrigger", 0, Common::ConfigManager::kApplicationDomain);
	conf.set("stepX1", 7, Common::ConfigManager::kApplicationDomain);
	conf.set("stepY3", "fast", Common::ConfigManager::kApplicationDomain);
	conf.set("repeatX", -3, Common::ConfigManager::kApplicationDomain);
	conf.set("stepX2", -10, Common::ConfigManager::kApplicationDomain);
	startDevice(240, 320);
	EXPECT_EQ(200, sys->repeatTrigger());
	const std::string ini = readFile(dir + "/zivezez.ini");
	const char *expected[] = {"repeatTrigger=200", "repeatX=4", "repeatY=4", "stepX1=7", "stepX2=10",
	                          "stepX3=40",         "stepY1=2",  "stepY2=10", "stepY3=20"};
	for (const char *line : expected)
		EXPECT_NE(std::string::npos, ini.find(line)) << line;
}

// The device settings are integers as the configuration reads them
// anywhere else: hexadecimal after "0x", octal after a leading 0. Text that
// is no number says so and leaves the default in place.
TEST_F(SystemTest, DeviceSettingsReadAsConfigurationIntegers) {
	const struct {
		const char *stored;
		int value;
		const char *message;
	} cases[] = {
	    {"0x12C", 300, nullptr},
	    {"0454", 300, nullptr},
	    {"300", 300, nullptr},
	    {"fast", 200, "ConfigManager::getInt\\(repeatTrigger,[^)]*\\): 'fast' is not a valid integer"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.stored);
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("repeatTrigger", c.stored, Common::ConfigManager::kApplicationDomain);
		testing::internal::CaptureStderr();
		startDevice(240, 320);
		const std::string log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.value, sys->repeatTrigger());
		if (c.message) {
			EXPECT_TRUE(testing::internal::RE::PartialMatch(log, testing::internal::RE(c.message))) << log;
		}
		delete sys;
		sys = nullptr;
		g_system = nullptr;
	}
}

// The device's single timer drives the timer manager the backend made: the
// procedures an engine installs run on their own, and the callback keeps
// its interval.
TEST_F(SystemTest, TimerRunsTheInstalledProcedures) {
	startDevice(240, 320);
	Common::TimerManager *timer = sys->getTimerManager();
	ASSERT_NE(nullptr, timer);
	static std::atomic<int> calls;
	calls = 0;
	const Common::TimerManager::TimerProc count = [](void *) { calls++; };
	ASSERT_TRUE(timer->installTimerProc(count, 10000, nullptr));
	const uint32 start = SDL_GetTicks();
	while (calls < 3 && SDL_GetTicks() - start < 2000)
		SDL_Delay(5);
	timer->removeTimerProc(count);
	EXPECT_GE(calls.load(), 3);

	// Called directly, the callback runs a due procedure and asks for the
	// same interval again.
	SDL_SetTimer(0, NULL);
	ASSERT_TRUE(timer->installTimerProc(count, 1000, nullptr));
	SDL_Delay(5);
	const int before = calls.load();
	EXPECT_EQ(10u, OSystem_WINCE3::timerCallback(10));
	EXPECT_GT(calls.load(), before);
	timer->removeTimerProc(count);
}

TEST_F(SystemTest, Features) {
	startDevice(240, 320);
	const struct {
		OSystem::Feature feature;
		bool has;
	} cases[] = {
	    {OSystem::kFeatureFullScreen, false},     {OSystem::kFeatureAspectCorrection, false},
	    {OSystem::kFeatureVirtualKeyboard, true}, {OSystem::kFeatureAutoDirtyRects, true},
	    {OSystem::kFeatureCursorPalette, false},  {OSystem::kFeatureIconify, false},
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.has, sys->hasFeature(c.feature)) << c.feature;
	sys->setFeatureState(OSystem::kFeatureFullScreen, true);
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureFullScreen));
	EXPECT_FALSE(sys->openCD(0));
}

TEST_F(SystemTest, VirtualKeyboardReturnsToThePanelBefore) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	ASSERT_STREQ("MainPanel", sys->activePanel().c_str());
	sys->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
	EXPECT_TRUE(sys->getFeatureState(OSystem::kFeatureVirtualKeyboard));
	EXPECT_STREQ("Keyboard", sys->activePanel().c_str());
	EXPECT_TRUE(sys->toolbarShown());
	sys->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureVirtualKeyboard));
	EXPECT_STREQ("MainPanel", sys->activePanel().c_str());

	// With the keyboard already showing, switching the feature off keeps it.
	sys->swapPanel();
	ASSERT_STREQ("Keyboard", sys->activePanel().c_str());
	sys->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
	sys->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
	EXPECT_STREQ("Keyboard", sys->activePanel().c_str());

	// From a hidden toolbar the feature shows the keyboard.
	sys->swapPanelVisibility();
	ASSERT_FALSE(sys->toolbarShown());
	sys->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
	EXPECT_TRUE(sys->toolbarShown());
	EXPECT_STREQ("Keyboard", sys->activePanel().c_str());
}

TEST_F(SystemTest, VirtualKeyboardEndsAZoom) {
	const bool hiddenBeforeZoom[] = {false, true};
	for (bool hidden : hiddenBeforeZoom) {
		SCOPED_TRACE(hidden ? "toolbar hidden before" : "toolbar shown before");
		startDevice(240, 320);
		startGame(640, 480, 1);
		if (hidden) {
			sys->swapPanelVisibility();
			sys->swapPanelVisibility();
			ASSERT_FALSE(sys->toolbarShown());
		}
		sys->swapZoomUp();
		ASSERT_EQ(scaleHalfWidth, sys->scaler());
		sys->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
		EXPECT_EQ(scaleHalf, sys->scaler());
		EXPECT_EQ(2, sys->yDiv());
		EXPECT_TRUE(sys->toolbarShown());
		EXPECT_TRUE(sys->panelShown());
		EXPECT_STREQ("Keyboard", sys->activePanel().c_str());
		delete sys;
		sys = nullptr;
	}
}

TEST_F(SystemTest, NarrowDeviceStartsWithoutToolbar) {
	startDevice(176, 220, "SmartPhone");
	EXPECT_TRUE(OSystem_WINCE3::isSmartphone());
	// Engines learn it through the system; switching it changes nothing.
	EXPECT_TRUE(sys->getFeatureState(OSystem::kFeatureSmartphoneDevice));
	sys->setFeatureState(OSystem::kFeatureSmartphoneDevice, false);
	EXPECT_TRUE(sys->getFeatureState(OSystem::kFeatureSmartphoneDevice));
	EXPECT_FALSE(sys->panelShown());
	sys->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureVirtualKeyboard));
	startGame(320, 200, 1);
	EXPECT_FALSE(sys->toolbarShown());
	// Such devices start in landscape.
	EXPECT_EQ(1, Common::ConfigManager::instance().getInt("landscape"));
}

TEST_F(SystemTest, ScreenInfosAndWideText) {
	startDevice(480, 640);
	EXPECT_EQ(480, OSystem_WINCE3::getScreenWidth());
	EXPECT_EQ(640, OSystem_WINCE3::getScreenHeight());
	EXPECT_FALSE(OSystem_WINCE3::isSmartphone());
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureSmartphoneDevice));
	const wchar_t *wide = OSystem_WINCE3::toWide("\\Storage Card\\a\xe9");
	EXPECT_EQ(L'\\', wide[0]);
	EXPECT_EQ(0xe9, (int)wide[15]);
	EXPECT_EQ(0, (int)wide[16]);
	std::string longText(400, 'x');
	EXPECT_EQ(259u, wcslen(OSystem_WINCE3::toWide(longText.c_str())));
}

TEST_F(SystemTest, ScreenshotReportsFailure) {
	startDevice(240, 320);
	startGame(320, 200, 0);
	EXPECT_TRUE(sys->saveScreenshot((dir + "/shot.bmp").c_str()));
	EXPECT_TRUE(exists(dir + "/shot.bmp"));
	EXPECT_FALSE(sys->saveScreenshot((dir + "/no/such/folder/shot.bmp").c_str()));
}

// Every quit but a fatal error's is a normal end: the driver's return, the
// player's confirmed Quit action and an engine's answer to a quit event all
// leave no logs behind at the default level.
TEST_F(SystemTest, QuitDuringTheRunDeletesTheLogsAtTheDefaultLevel) {
	EXPECT_EXIT(
	    {
		    startAsProgram();
		    gDebugLevel = -1;
		    sys->quit();
	    },
	    ::testing::ExitedWithCode(0), "");
	EXPECT_FALSE(exists(dir + "/zivezez_stdout.txt"));
	EXPECT_FALSE(exists(dir + "/zivezez_stderr.txt"));
	EXPECT_NE(std::string::npos, readFile(dir + "/registry.txt").find("ControlPanel\\BackLight\\BatteryTimeout=30"));
}

TEST_F(SystemTest, LogsStayWithADebugLevel) {
	EXPECT_EXIT(
	    {
		    startAsProgram();
		    gDebugLevel = 1;
		    sys->quit();
	    },
	    ::testing::ExitedWithCode(0), "");
	EXPECT_NE(std::string::npos, readFile(dir + "/zivezez_stdout.txt").find("to the output log"));
	EXPECT_NE(std::string::npos, readFile(dir + "/zivezez_stderr.txt").find("to the error log"));
}

// Logs in a folder that does not exist cannot be opened: the standard
// streams stay where they were and the program goes on writing to them.
TEST_F(SystemTest, LogsThatCannotBeOpenedLeaveTheStreamsAsTheyWere) {
	EXPECT_EXIT(
	    {
		    CEDevice::setModuleFileName((dir + "/no/such/folder/zivezez-ce").c_str());
		    CELib::resetProgramDirectory();
		    OSystem_WINCE3::openLogFiles();
		    fprintf(stderr, "still on the error stream\n");
		    fflush(stderr);
		    _exit(0);
	    },
	    ::testing::ExitedWithCode(0), "still on the error stream");
	EXPECT_FALSE(exists(dir + "/no/such/folder/zivezez_stderr.txt"));
}

// A normal end at the default level removes the log files by their names,
// also where a log could not be opened for this run (here each name is a
// link into a folder that does not exist).
TEST_F(SystemTest, QuitDeletesLogsThatCouldNotBeOpened) {
	const std::string names[] = {dir + "/zivezez_stdout.txt", dir + "/zivezez_stderr.txt"};
	for (const std::string &name : names)
		ASSERT_EQ(0, symlink((dir + "/no/such/folder/log").c_str(), name.c_str()));
	EXPECT_EXIT(
	    {
		    startAsProgram();
		    gDebugLevel = -1;
		    sys->quit();
	    },
	    ::testing::ExitedWithCode(0), "");
	struct stat st;
	for (const std::string &name : names)
		EXPECT_NE(0, lstat(name.c_str(), &st)) << name;
}

TEST_F(SystemTest, FatalErrorKeepsItsMessageAndGivesTheBacklightBack) {
	EXPECT_EXIT(
	    {
		    startAsProgram();
		    gDebugLevel = -1;
		    // The program's values are in force until the end.
		    if (readFile(dir + "/registry.txt").find("ControlPanel\\BackLight\\BatteryTimeout=7200000") ==
		        std::string::npos)
			    _exit(3);
		    error("Something broke");
	    },
	    ::testing::ExitedWithCode(1), "");
	EXPECT_NE(std::string::npos, readFile(dir + "/zivezez_stderr.txt").find("Something broke!"));
	const std::string registry = readFile(dir + "/registry.txt");
	EXPECT_NE(std::string::npos, registry.find("ControlPanel\\BackLight\\BatteryTimeout=30")) << registry;
	EXPECT_NE(std::string::npos, registry.find("ControlPanel\\BackLight\\ACTimeout=60"));
	EXPECT_NE(std::string::npos, registry.find("ControlPanel\\Power\\Display=90"));
}
