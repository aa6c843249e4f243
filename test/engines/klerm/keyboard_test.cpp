// The keyboard commands of each engine class, on engines that are never
// started: the frame's key goes to the version's own handling, which opens
// its dialogs (recorded here instead of run), changes the settings, ends a
// cutscene or hands the key to the scripts.

#include <gtest/gtest.h>

#include "backends/events/default/default_events.h"
#include "common/config-manager.h"
#include "engines/klerm/dialogs.h"
#include "gui/message.h"
#include "test/engines/klerm/klerm_target.h"

#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Key values as the engine gets them.
const int kF1 = 315, kF3 = 317, kF5 = 319, kF8 = 322, kAltF5 = 440, kCtrlT = 20, kEscape = 27;

// Variable slots these tests give the engine.
enum { kVarKeypress = 1, kVarOverride = 2, kVarCutsceneExit = 3, kVarMainMenu = 4, kVarVersion = 5 };

// The GUI keeps the first system it was made on: every engine here shares
// one.
TestSystem &sharedSystem() {
	static TestSystem system;
	return system;
}

std::string dialogKind(GUI::Dialog &d) {
	if (dynamic_cast<Klerm::ConfirmDialog *>(&d))
		return "confirm";
	if (dynamic_cast<Klerm::PauseDialog *>(&d))
		return "pause";
	if (dynamic_cast<Klerm::MainMenuDialog *>(&d))
		return "menu";
	if (dynamic_cast<GUI::TimedMessageDialog *>(&d))
		return "timed";
	return "other";
}

// An engine of the class that records the dialogs it would run; each answers
// 0 (no, cancel).
template<class Base>
class Recording : public Base {
public:
	Recording(OSystem *system, const Klerm::DetectorResult &result) : Base(system, result) {}
	int runDialog(GUI::Dialog &d) override {
		dialogs += dialogKind(d) + " ";
		return 0;
	}
	std::string dialogs;
};

struct KeyCase {
	const char *what;
	// The variable numbers the game has, or 0xFF.
	int cutsceneExitKey;
	bool inCutscene;
	int key;
	std::string dialogs;
	int clickStatus;
	int keypress;  // -1: the game has no such variable
	bool aborted;
};

template<class Engine>
void runKeyCases(const char *gameid, int id, int version, Common::Platform platform, uint32 features,
                 const std::vector<KeyCase> &cases, const std::function<void(Engine &)> &more = nullptr) {
	for (const KeyCase &c : cases) {
		Klerm::DetectorResult result = KlermTarget::unstartedGame(gameid, id, version, 0, platform);
		result.game.features |= features;
		Recording<Engine> e(&sharedSystem(), result);
		e._numVariables = 16;
		e._klermVars = (int32 *)calloc(16, sizeof(int32));
		e.VAR_OVERRIDE = kVarOverride;
		if (c.keypress >= 0)
			e.VAR_KEYPRESS = kVarKeypress;
		if (c.cutsceneExitKey >= 0) {
			e.VAR_CUTSCENEEXIT_KEY = kVarCutsceneExit;
			e._klermVars[kVarCutsceneExit] = c.cutsceneExitKey;
		}
		if (c.inCutscene)
			e.vm_cutScene.scriptOffs[0] = 100;
		if (more)
			more(e);
		e.processKeyboard(c.key);
		EXPECT_EQ(c.dialogs, e.dialogs) << c.what;
		EXPECT_EQ(c.clickStatus, e._clickStatus) << c.what;
		if (c.keypress >= 0) {
			EXPECT_EQ(c.keypress, e._klermVars[kVarKeypress]) << c.what;
		}
		EXPECT_EQ(c.aborted ? 1 : 0, e._klermVars[kVarOverride]) << c.what;
	}
}

TEST(KlermKeyboard, TheOldestGamesPauseOpenTheMenuRestartAndNumberTheFunctionKeys) {
	runKeyCases<Klerm::KlermEngine_v2>("maniac", Klerm::GID_MANIAC, 2, Common::kPlatformPC, 0, {
		{"Space pauses", -1, false, ' ', "pause ", 0, 0, false},
		{"F5 opens the menu", -1, false, kF5, "menu ", 0, 0, false},
		{"F8 asks to restart", -1, false, kF8, "confirm ", 0, 0, false},
		{"F3 is 3", -1, false, kF3, "", kF3, 3, false},
		{"Alt+F5 is 5", -1, false, kAltF5, "", kAltF5, 5, false},
		{"a letter stays itself", -1, false, 'a', "", 'a', 'a', false},
		{"the function key of the cutscene exit ends it", 3, true, kF3, "", 0, 3, true},
		{"Escape is no exit key in version 2", -1, true, kEscape, "", kEscape, kEscape, false},
	});
	runKeyCases<Klerm::KlermEngine_v0>("maniac", Klerm::GID_MANIAC, 0, Common::kPlatformC64, 0, {
		{"Escape ends a cutscene in version 0", -1, true, kEscape, "", 0, kEscape, true},
	});
}

TEST(KlermKeyboard, TheFMTownsReleasesRestartOnF8) {
	const std::vector<KeyCase> fmTowns = {{"F8 on FM-TOWNS", -1, false, kF8, "confirm ", 0, -1, false}};
	runKeyCases<Klerm::KlermEngine_v3>("zak", Klerm::GID_ZAK, 3, Common::kPlatformFMTowns, Klerm::GF_OLD256, fmTowns);
	const std::vector<KeyCase> pc = {{"F8 on a PC", -1, false, kF8, "", kF8, -1, false}};
	runKeyCases<Klerm::KlermEngine_v3old>("indy3", Klerm::GID_INDY3, 3, Common::kPlatformPC, 0, pc);
}

TEST(KlermKeyboard, CtrlTStepsThroughTheVoiceModes) {
	const Klerm::DetectorResult result = KlermTarget::unstartedGame("samnmax", Klerm::GID_SAMNMAX, 6, 0, Common::kPlatformPC);
	Recording<Klerm::KlermEngine_v6> e(&sharedSystem(), result);
	e._voiceMode = 0;
	struct Step {
		int mode;
		bool speechMute, subtitles;
	};
	const Step steps[] = {{1, false, true}, {2, true, true}, {0, false, false}};
	for (const Step &s : steps) {
		e.processKeyboard(kCtrlT);
		EXPECT_EQ(s.mode, e._voiceMode);
		EXPECT_EQ(s.speechMute, Common::ConfigManager::instance().getBool("speech_mute")) << s.mode;
		EXPECT_EQ(s.subtitles, Common::ConfigManager::instance().getBool("subtitles")) << s.mode;
	}
	EXPECT_EQ("timed timed timed ", e.dialogs);
	EXPECT_EQ(0, e._clickStatus);
}

// A game with the save-load script before the menu has the one after it.
TEST(KlermKeyboard, TheMainMenuKeyRunsBothSaveLoadScripts) {
	for (int version : {7, 8}) {
		const Klerm::DetectorResult result = KlermTarget::unstartedGame(version == 7 ? "dig" : "comi", version == 7 ? Klerm::GID_DIG : Klerm::GID_CMI,
		                                                                version, 0, Common::kPlatformPC);
		Recording<Klerm::KlermEngine_v7> e(&sharedSystem(), result);
		e._numVariables = 16;
		e._klermVars = (int32 *)calloc(16, sizeof(int32));
		e.VAR_MAINMENU_KEY = kVarMainMenu;
		e._klermVars[kVarMainMenu] = kF5;
		e.VAR_VERSION_KEY = kVarVersion;
		e._klermVars[kVarVersion] = 'v';
		e.VAR_SAVELOAD_SCRIPT = kVarKeypress;
		e._currentRoom = 1;
		EXPECT_EXIT(e.processKeyboard(kF5), testing::ExitedWithCode(1), "Illegal access to variable VAR_SAVELOAD_SCRIPT2")
		    << version;
	}
}

TEST(KlermKeyboard, TheLaterGamesVersionAndSkipKeys) {
	const auto menuAndVersionKeys = [](Klerm::KlermEngine_v7 &e) {
		e.VAR_MAINMENU_KEY = kVarMainMenu;
		e._klermVars[kVarMainMenu] = kF5;
		e.VAR_VERSION_KEY = kVarVersion;
		e._klermVars[kVarVersion] = 'v';
	};
	runKeyCases<Klerm::KlermEngine_v7>("dig", Klerm::GID_DIG, 7, Common::kPlatformPC, 0, {
		{"the version key", -1, false, 'v', "pause ", 0, -1, false},
		{"the skip key in a cutscene", kEscape, true, kEscape, "", kEscape, -1, true},
		{"the handheld skip in a cutscene", kEscape, true, 3457, "", kEscape, -1, true},
		{"the handheld skip outside one", kEscape, false, 3457, "", 3457, -1, false},
		{"F5 opens the menu", -1, false, kF5, "menu ", 0, -1, false},
	}, menuAndVersionKeys);
	runKeyCases<Klerm::KlermEngine_v8>("comi", Klerm::GID_CMI, 8, Common::kPlatformWindows, 0, {
		{"Alt+F5 is F1 in the full game", -1, false, kAltF5, "", kF1, -1, false},
		{"the version key goes to the scripts", -1, false, 'v', "", 'v', -1, false},
	}, [&](Klerm::KlermEngine_v8 &e) { menuAndVersionKeys(e); });
	runKeyCases<Klerm::KlermEngine_v8>("comi", Klerm::GID_CMI, 8, Common::kPlatformWindows, Klerm::GF_DEMO, {
		{"Alt+F5 stays in the demo", -1, false, kAltF5, "", kAltF5, -1, false},
	});
}

// From version 6 the scripts read the buttons held (and from version 7 the
// ones clicked) in variables; the HE games from 80 on read the arrow keys
// and Shift or Ctrl as bits of a key state.
TEST(KlermKeyboard, TheLaterGamesReadButtonsAndArrowsInVariables) {
	enum { kLeftHold = 6, kRightHold = 7, kLeftDown = 8, kRightDown = 9, kKeyState = 10 };
	const auto withVariables = [](Klerm::KlermEngine &e) {
		e._numVariables = 16;
		e._klermVars = (int32 *)calloc(16, sizeof(int32));
		e.VAR_LEFTBTN_HOLD = kLeftHold;
		e.VAR_RIGHTBTN_HOLD = kRightHold;
		e.VAR_LEFTBTN_DOWN = kLeftDown;
		e.VAR_RIGHTBTN_DOWN = kRightDown;
		e.VAR_KEY_STATE = kKeyState;
	};
	TestSystem &system = sharedSystem();
	DefaultEventManager events(&system);
	system.setEventManager(&events);
	{
		const Klerm::DetectorResult result = KlermTarget::unstartedGame("dig", Klerm::GID_DIG, 7, 0, Common::kPlatformPC);
		Klerm::KlermEngine_v7 e(&system, result);
		withVariables(e);
		system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
		e.parseEvents();
		e.processInput();
		EXPECT_EQ(1, e._klermVars[kLeftHold]);
		EXPECT_EQ(1, e._klermVars[kLeftDown]);
		EXPECT_EQ(0, e._klermVars[kRightHold]);
		// The next frame: still held, no longer clicked.
		e.processInput();
		EXPECT_EQ(1, e._klermVars[kLeftHold]);
		EXPECT_EQ(0, e._klermVars[kLeftDown]);
	}
	struct Case {
		int keycode;
		byte flags;
		int state;
	};
	const Case cases[] = {
		{Common::KEYCODE_LEFT, 0, 1},
		{Common::KEYCODE_DOWN, Common::KBD_SHIFT, 8 + 0x10},
		{Common::KEYCODE_UP, Common::KBD_CTRL, 4 + 0x20},
		{'a', 0, 0},
	};
	for (const Case &c : cases) {
		const Klerm::DetectorResult result = KlermTarget::unstartedGame("water", Klerm::GID_WATER, 6, 80, Common::kPlatformPC);
		Klerm::KlermEngine_v80he e(&system, result);
		withVariables(e);
		system.pushEvent(TestSystem::keyDown(c.keycode, (uint16)c.keycode, c.flags));
		e.parseEvents();
		EXPECT_EQ(c.state, e._klermVars[kKeyState]) << c.keycode;
	}
	system.setEventManager(nullptr);
}

} // End of anonymous namespace
