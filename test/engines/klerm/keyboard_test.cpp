// The keyboard commands of each engine class, on engines that are never
// started: the frame's key goes to the version's own handling, which opens
// its dialogs (recorded here instead of run), changes the settings, ends a
// cutscene or hands the key to the scripts.

#include <gtest/gtest.h>

#include "backends/events/default/default_events.h"
#include "common/config-manager.h"
#include "engines/klerm/dialogs.h"
#include "engines/klerm/sound.h"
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

// The keys of the base handling in a version 5 game: its own restart,
// pause and menu keys; Alt+F5 hands the menu key to the scripts; the
// console keys still reach them.
TEST(KlermKeyboard, TheBaseKeysOfAVersionFiveGame) {
	enum { kVarRestart = 6, kVarPause = 7, kVarSaveLoad = 8, kVarSaveLoad2 = 9 };
	const auto keys = [](Klerm::KlermEngine_v5 &e) {
		e.VAR_MAINMENU_KEY = kVarMainMenu;
		e._klermVars[kVarMainMenu] = kF5;
		e.VAR_RESTART_KEY = kVarRestart;
		e._klermVars[kVarRestart] = 'r';
		e.VAR_PAUSE_KEY = kVarPause;
		e._klermVars[kVarPause] = 'p';
		// Room 0: no save-load scripts, though the game names them.
		e.VAR_SAVELOAD_SCRIPT = kVarSaveLoad;
		e.VAR_SAVELOAD_SCRIPT2 = kVarSaveLoad2;
		e._klermVars[kVarSaveLoad] = 99;
		e._currentRoom = 0;
	};
	runKeyCases<Klerm::KlermEngine_v5>("monkey2", Klerm::GID_MONKEY2, 5, Common::kPlatformPC, 0, {
		{"the restart key", -1, false, 'r', "confirm ", 0, -1, false},
		{"the pause key", -1, false, 'p', "pause ", 0, -1, false},
		{"the menu key in room 0", -1, false, kF5, "menu ", 0, -1, false},
		{"Alt+F5 is the menu key for the scripts", -1, false, kAltF5, "", kF5, -1, false},
		{"the console key", -1, false, '#', "", '#', -1, false},
		{"the exit key outside a cutscene", kEscape, false, kEscape, "", kEscape, -1, false},
	}, keys);
}

// The talk-stop key ends the line at once, as the end of its speech does:
// the message is over and the text goes, not only the sound.
TEST(KlermKeyboard, TheTalkStopKeyEndsTheLineNotOnlyItsSound) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(KlermTest::Assembler().breakHere()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	ASSERT_NE(0xFF, e->VAR_TALKSTOP_KEY);
	e->_klermVars[e->VAR_TALKSTOP_KEY] = '.';
	e->_haveMsg = 0xFF;
	e->_talkDelay = 100;
	e->_sound->_voiceFlags |= Klerm::Sound::kSpeechPlaying;
	e->processKeyboard('.');
	EXPECT_EQ(0, e->_talkDelay);
	EXPECT_EQ(0, e->_sound->_voiceFlags & Klerm::Sound::kSpeechPlaying);
	EXPECT_EQ(0, e->_haveMsg);
}

// While a movie plays the skip key ends it, and the cutscene it plays in
// with it; the action sequences of "ft" only skip their scene and leave the
// cutscene running, yet the scripts still see the exit key.
TEST(KlermKeyboard, TheSkipKeyDuringAMovie) {
	const auto moviePlaying = [](Klerm::KlermEngine_v7 &e) { e._moviePlaying = 1; };
	runKeyCases<Klerm::KlermEngine_v7>("ft", Klerm::GID_FT, 7, Common::kPlatformPC, 0, {
		{"an action sequence in a cutscene", kEscape, true, kEscape, "", kEscape, -1, false},
		{"the handheld skip in an action sequence", kEscape, true, 3457, "", kEscape, -1, false},
		{"an action sequence without an exit key", -1, true, 3457, "", kEscape, -1, false},
	}, [&](Klerm::KlermEngine_v7 &e) {
		moviePlaying(e);
		e.VAR_VERSION_KEY = kVarVersion;
	});
	runKeyCases<Klerm::KlermEngine_v7>("dig", Klerm::GID_DIG, 7, Common::kPlatformPC, 0, {
		{"a movie in a cutscene", kEscape, true, kEscape, "", kEscape, -1, true},
		{"a movie outside a cutscene", kEscape, false, 3457, "", kEscape, -1, false},
	}, [&](Klerm::KlermEngine_v7 &e) {
		moviePlaying(e);
		e.VAR_VERSION_KEY = kVarVersion;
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

namespace {

// An engine of the class that records the keys the frame hands to its
// keyboard handling instead of handling them.
template<class Base>
class KeyRecording : public Base {
public:
	KeyRecording(OSystem *system, const Klerm::DetectorResult &result) : Base(system, result) {
		this->_numVariables = 16;
		this->_klermVars = (int32 *)calloc(16, sizeof(int32));
	}
	void processKeyboard(int key) override { keys.push_back(key); }
	std::vector<int> keys;
};

// Which click or key a frame's buttons make: both buttons from version 4
// (and the right one before, but in "loom") are the cutscene-exit key.
TEST(KlermKeyboard, TheFramesButtonsBecomeAClickOrTheExitKey) {
	enum { kNone = -1 };
	struct Case {
		const char *what;
		const char *gameid;
		int id, version;
		bool left, right;
		int exitKey;  // kNone: the game has no such variable
		int clickStatus;
		int key;      // kNone: nothing reaches the keyboard handling
	};
	const Case cases[] = {
		{"a right click of version 3", "indy3", Klerm::GID_INDY3, 3, false, true, kNone, 0, 27},
		{"both buttons of version 3 with an exit key", "indy3", Klerm::GID_INDY3, 3, true, true, 30, 0, 30},
		{"both buttons in loom", "loom", Klerm::GID_LOOM, 3, true, true, kNone, 0x8000, kNone},
		{"a right click in loom", "loom", Klerm::GID_LOOM, 3, false, true, kNone, 0x4000, kNone},
		{"both buttons of version 5", "monkey2", Klerm::GID_MONKEY2, 5, true, true, 40, 0, 40},
		{"a right click of version 5", "monkey2", Klerm::GID_MONKEY2, 5, false, true, 40, 0x4000, kNone},
		{"a left click of version 5", "monkey2", Klerm::GID_MONKEY2, 5, true, false, 40, 0x8000, kNone},
	};
	TestSystem &system = sharedSystem();
	DefaultEventManager events(&system);
	system.setEventManager(&events);
	for (const Case &c : cases) {
		const Klerm::DetectorResult result = KlermTarget::unstartedGame(c.gameid, c.id, c.version, 0, Common::kPlatformPC);
		KeyRecording<Klerm::KlermEngine_v3old> e(&system, result);
		if (c.exitKey != kNone) {
			e.VAR_CUTSCENEEXIT_KEY = kVarCutsceneExit;
			e._klermVars[kVarCutsceneExit] = c.exitKey;
		}
		if (c.left)
			system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
		if (c.right)
			system.pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonDown, 10, 10));
		e.parseEvents();
		e.processInput();
		EXPECT_EQ(c.clickStatus, e._clickStatus) << c.what;
		EXPECT_EQ(c.key == kNone ? std::vector<int>{} : std::vector<int>{c.key}, e.keys) << c.what;
		// The click is this frame's only.
		e.processInput();
		EXPECT_EQ(0, e._clickStatus) << c.what;
	}
	system.setEventManager(nullptr);
}

// The keys the engine takes for itself, and the values of the others.
TEST(KlermKeyboard, TheEventsKeysAreTheEnginesRequestsOrTheFramesKey) {
	struct Case {
		const char *what;
		Common::Event event;
		int keyPressed;
		int saveLoadRequest, slot;
		const char *description;
	};
	Common::Event wheel = TestSystem::simpleEvent(Common::kEventWheelUp);
	const Case cases[] = {
		{"Ctrl+0 loads slot 10", TestSystem::keyDown('0', '0', Common::KBD_CTRL), 0, 2, 10, "Quicksave 10"},
		{"Alt+5 saves slot 5", TestSystem::keyDown('5', '5', Common::KBD_ALT), 0, 1, 5, "Quicksave 5"},
		{"Ctrl+Alt+5 is an Alt key", TestSystem::keyDown('5', '5', Common::KBD_CTRL | Common::KBD_ALT), '5' + 154, 0, 0, ""},
		{"Ctrl+a is the character", TestSystem::keyDown('a', 1, Common::KBD_CTRL), 1, 0, 0, ""},
		{"the wheel is 54", wheel, 54, 0, 0, ""},
		{"an arrow key is the engine's below version 7", TestSystem::keyDown(Common::KEYCODE_UP, 273), 0, 0, 0, ""},
	};
	TestSystem &system = sharedSystem();
	DefaultEventManager events(&system);
	system.setEventManager(&events);
	for (const Case &c : cases) {
		const Klerm::DetectorResult result = KlermTarget::unstartedGame("monkey2", Klerm::GID_MONKEY2, 5, 0, Common::kPlatformPC);
		KeyRecording<Klerm::KlermEngine_v5> e(&system, result);
		e._saveLoadRequest = 0;
		system.pushEvent(c.event);
		e.parseEvents();
		EXPECT_EQ(c.keyPressed, e._keyPressed) << c.what;
		EXPECT_EQ(c.saveLoadRequest, e._saveLoadRequest) << c.what;
		if (c.saveLoadRequest) {
			EXPECT_EQ(c.slot, e._saveLoadSlot) << c.what;
			EXPECT_STREQ(c.description, e._saveLoadDescription.c_str()) << c.what;
			EXPECT_FALSE(e._saveLoadTemporary) << c.what;
		}
		// The wheel's key is no key held down; a key-down marks the frame's
		// key, even none (a quick request leaves it at 0).
		if (c.event.type == Common::kEventWheelUp) {
			EXPECT_EQ(0, e._keyDownTable[54]) << c.what;
		} else {
			EXPECT_EQ(1, e._keyDownTable[c.keyPressed]) << c.what;
		}
	}
	system.setEventManager(nullptr);
}

// The handheld's skip action stops a line the scripts can stop, and is
// Escape otherwise; the Hercules modes show the screen at another size.
TEST(KlermKeyboard, TheSkipActionAndTheHerculesPointer) {
	enum { kVarTalkStop = 6 };
	struct Case {
		bool hasTalkStop;
		int talkStopKey;
		int talkDelay;
		std::vector<int> keys;
	};
	const Case cases[] = {
		{true, 46, 100, {46}}, {true, 0, 100, {}}, {true, 46, 0, {27}}, {false, 0, 100, {27}},
	};
	TestSystem &system = sharedSystem();
	for (const Case &c : cases) {
		const Klerm::DetectorResult result = KlermTarget::unstartedGame("monkey2", Klerm::GID_MONKEY2, 5, 0, Common::kPlatformPC);
		KeyRecording<Klerm::KlermEngine_v5> e(&system, result);
		if (c.hasTalkStop) {
			e.VAR_TALKSTOP_KEY = kVarTalkStop;
			e._klermVars[kVarTalkStop] = c.talkStopKey;
		}
		e._talkDelay = c.talkDelay;
		e._keyPressed = 3457;
		e.processInput();
		EXPECT_EQ(c.keys, e.keys) << c.talkStopKey << " " << c.talkDelay;
	}
	DefaultEventManager events(&system);
	system.setEventManager(&events);
	const Klerm::DetectorResult result = KlermTarget::unstartedGame("monkey2", Klerm::GID_MONKEY2, 5, 0, Common::kPlatformPC);
	KeyRecording<Klerm::KlermEngine_v5> e(&system, result);
	e._screenWidth = 320;
	e._renderMode = Common::kRenderHercG;
	system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 400, 350));
	e.parseEvents();
	EXPECT_EQ((400 + 320 - 360) / 2, e._mousePos.x);
	EXPECT_EQ(350 * 4 / 7, e._mousePos.y);
	system.setEventManager(nullptr);
}

} // End of anonymous namespace
