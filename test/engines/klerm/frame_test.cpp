// The engine's frame and its start state: the timers each game counts, the
// music timer from the music's own clock, what a complete redraw runs, the
// variables the frame refreshes, and what a game (or a restart) starts
// with: the mouse, the text slots, the verb slots, the camera's settings,
// the key table and charset 1's colours.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/debug.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/music_engine.h"
#include "engines/klerm/sound.h"
#include "test/engines/klerm/early_sound_game.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/small_header_writer.h"
#include "test/engines/klerm/stack_game.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;

// A music player whose clock stands where the test puts it.
struct ClockOnlyMusic : Klerm::MusicEngine {
	int timer = 0;
	void setMusicVolume(int) override {}
	void startSound(int) override {}
	void stopSound(int) override {}
	void stopAllSounds() override {}
	int getSoundStatus(int) override { return 0; }
	int getMusicTimer() override { return timer; }
};

// Swaps the engine's music player for the test's while it lives.
struct MusicSwap {
	Klerm::KlermEngine *e;
	Klerm::MusicEngine *kept;
	MusicSwap(Klerm::KlermEngine *engine, Klerm::MusicEngine *music) : e(engine), kept(engine->_musicEngine) {
		e->_musicEngine = music;
	}
	~MusicSwap() { e->_musicEngine = kept; }
};

// A game whose boot script breaks for ever.
Assembler idleBoot() {
	Assembler boot;
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	return boot;
}

// Version 3 of the old bundle, as indy3 has it, on the platform a known
// release's files would give: the file that tells the release from the
// others beside it.
struct OldBundleIndy3 : EarlySoundGame {
	OldBundleIndy3() : EarlySoundGame("indy3", "null") {}
	bool start(Common::Platform onPlatform) {
		KlermTest::SmallHeaderGame game;
		game.version = 3;
		game.oldBundle = true;
		game.rooms.push_back(KlermTest::SmallHeaderRoom{1});
		game.scripts.push_back({1, 1, idleBoot().code()});
		t.dir.writeFile("84.LFL", std::vector<byte>{1, 2, 3});
		platform = onPlatform;
		return EarlySoundGame::start(game);
	}
};

TEST(KlermFrame, Indy3OffTheMacintoshCountsThreeMoreTimersByTheWholeDelta) {
	const int kOwnTimers[] = {39, 40, 41};
	struct Case {
		Common::Platform platform;
		int advance;
	} cases[] = {{Common::kPlatformPC, 20}, {Common::kPlatformMacintosh, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.platform);
		OldBundleIndy3 g;
		ASSERT_TRUE(g.start(c.platform)) << g.t.lastError();
		g.e->runBootscript();
		for (int var : kOwnTimers)
			g.e->_klermVars[var] = 5;
		g.e->VAR(g.e->VAR_TMR_1) = 0;
		g.e->runFrame(20);
		for (int var : kOwnTimers)
			EXPECT_EQ(5 + c.advance, g.e->_klermVars[var]) << "variable " << var;
		// The common timers have the whole delta on every platform.
		EXPECT_EQ(20, g.e->VAR(g.e->VAR_TMR_1));
		// A timer a script left at the largest number counts on by wrapping.
		g.e->VAR(g.e->VAR_TMR_2) = 0x7FFFFFFF;
		for (int var : kOwnTimers)
			g.e->_klermVars[var] = 0x7FFFFFFF;
		g.e->runFrame(20);
		EXPECT_EQ((int)0x80000013, g.e->VAR(g.e->VAR_TMR_2));
		for (int var : kOwnTimers)
			EXPECT_EQ(c.advance ? (int)0x80000013 : 0x7FFFFFFF, g.e->_klermVars[var]) << "variable " << var;
	}
}

TEST(KlermFrame, TheMusicTimerIsTheMusicsOwnClockWhereThereIsAPlayer) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(idleBoot()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	e->runBootscript();

	ClockOnlyMusic music;
	{
		MusicSwap swap(e, &music);
		music.timer = 37;
		e->runFrame(1);
		EXPECT_EQ(37, e->VAR(e->VAR_MUSIC_TIMER));
		// The clock is read, not counted on: a clock going back is followed.
		music.timer = 3;
		e->runFrame(4);
		EXPECT_EQ(3, e->VAR(e->VAR_MUSIC_TIMER));
	}
	{
		// Without a player: one step for every 350 ms of frame ticks.
		MusicSwap swap(e, nullptr);
		e->VAR(e->VAR_MUSIC_TIMER) = 0;
		e->_musicTimerCounter = 0;
		const int steps[] = {0, 0, 0, 0, 0, 1};
		for (int expected : steps) {
			e->runFrame(4);
			EXPECT_EQ(expected, e->VAR(e->VAR_MUSIC_TIMER));
		}
	}
}

// Loom has no verbs to draw after a load or a dialog: a script of its own
// draws its verb area when the variable of its mode says so.
TEST(KlermFrame, ACompleteRedrawOfLoomRunsItsVerbAreaScript) {
	const int kMark = 180;
	struct Case {
		const char *what;
		const char *platform;
		int modeVar;
		int mode;
		// The script that left its first argument in kMark; 0 for none.
		int script;
	} cases[] = {
	    {"in mode 2", "pc", 150, 2, 18},
	    {"FM-TOWNS runs its own script", "fmtowns", 150, 2, 17},
	    {"the Macintosh keeps the mode elsewhere", "macintosh", 105, 2, 18},
	    {"in another mode", "pc", 150, 1, 0},
	    {"the mode in the variable of another platform", "pc", 105, 2, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		KlermTarget t("loom");
		KlermTest::SmallHeaderGame game;
		game.rooms.push_back(KlermTest::SmallHeaderRoom{1});
		game.scripts.push_back({1, 1, idleBoot().code()});
		for (int script : {17, 18})
			game.scripts.push_back(
			    {script, 1, Assembler().moveVar(kMark, 0x4000 | 0).add(kMark, script * 100).stopObjectCode().code()});
		Common::ConfigManager::instance().set("platform", c.platform);
		KlermTest::writeSmallHeaderGame(t.dir, game);
		// Beside the index, the file that makes this release Loom.
		t.dir.writeFile("903.LFL", std::vector<byte>{1, 2, 3});
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
		e->runFrame(1);
		e->_klermVars[kMark] = 0;
		e->_klermVars[c.modeVar] = c.mode;
		e->_completeScreenRedraw = true;
		e->runFrame(1);
		EXPECT_EQ(c.script ? c.script * 100 + 2 : 0, e->_klermVars[kMark]);
		EXPECT_FALSE(e->_completeScreenRedraw);
	}
}

// The frame keeps the message variable up to date up to version 7; version
// 8's talk keeps it itself (2: a line without a talk animation).
TEST(KlermFrame, TheMessageVariableIsTheFramesUpToVersionSeven) {
	struct Case {
		const char *gameid;
		int version;
		int expected;
	} cases[] = {{"tentacle", 6, 1}, {"dig", 7, 1}, {"comi", 8, 2}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameid);
		StackGame g(c.gameid, c.version);
		g.start(g.game(KlermTest::StackAssembler(c.version).stopObjectCode()));
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.e->VAR(g.e->VAR_HAVE_MSG) = 2;
		g.e->_haveMsg = 1;
		g.e->updateEngineVariables();
		EXPECT_EQ(c.expected, g.e->VAR(g.e->VAR_HAVE_MSG));
		// The line's end tells the scripts waiting for it.
		g.e->stopTalk();
		g.e->updateEngineVariables();
		EXPECT_EQ(0, g.e->VAR(g.e->VAR_HAVE_MSG));
	}
}

// What a game starts with, and starts with again after a restart whatever
// the run before changed.
TEST(KlermReset, AGameStartsWithTheMouseTextAndVerbSlotsOfAFreshStart) {
	struct Case {
		const char *what;
		std::function<void(Klerm::KlermEngine *)> change;
		std::function<void(Klerm::KlermEngine *, uint32 now)> check;
	} cases[] = {
	    {"the mouse stands at 104, 56",
	     [](Klerm::KlermEngine *e) { e->_mousePos = Common::Point(300, 190); },
	     [](Klerm::KlermEngine *e, uint32) {
		     EXPECT_EQ(104, e->_mousePos.x);
		     EXPECT_EQ(56, e->_mousePos.y);
	     }},
	    {"no key is down",
	     [](Klerm::KlermEngine *e) {
		     e->_keyDownTable[65] = 1;
		     e->_keyDownTable[511] = 1;
	     },
	     [](Klerm::KlermEngine *e, uint32) {
		     EXPECT_EQ(0, e->_keyDownTable[65]);
		     EXPECT_EQ(0, e->_keyDownTable[511]);
	     }},
	    {"each text slot's default at 2, 5 in colour 15 across the screen",
	     [](Klerm::KlermEngine *e) {
		     e->_textSlots[0].xpos = 40;
		     e->_textSlots[0].color = 3;
		     e->_textSlots[0].charset = 2;
		     e->_textSlots[0].saveDefault();
	     },
	     [](Klerm::KlermEngine *e, uint32) {
		     for (int i = 0; i < Klerm::kNumTextSlots; i++) {
			     const Klerm::TextParams &d = e->_textSlots[i]._default;
			     EXPECT_EQ(2, d.xpos) << i;
			     EXPECT_EQ(5, d.ypos) << i;
			     EXPECT_EQ(319, d.right) << i;
			     EXPECT_EQ(0, d.height) << i;
			     EXPECT_EQ(15, d.color) << i;
			     EXPECT_EQ(0, d.charset) << i;
			     EXPECT_FALSE(d.center) << i;
		     }
	     }},
	    {"each verb slot empty, in colour 2 and charset 1, its old place unknown",
	     [](Klerm::KlermEngine *e) {
		     Klerm::VerbSlot &vs = e->_verbs[3];
		     vs.verbId = 9;
		     vs.color = 7;
		     vs.charset = 4;
		     vs.mode = Klerm::kVerbShown;
		     vs.key = 'x';
		     vs.oldRect.left = 50;
	     },
	     [](Klerm::KlermEngine *e, uint32) {
		     for (int i = 0; i < e->_numVerbs; i++) {
			     const Klerm::VerbSlot &vs = e->_verbs[i];
			     EXPECT_EQ(0, vs.verbId) << i;
			     EXPECT_EQ(2, vs.color) << i;
			     EXPECT_EQ(1, vs.charset) << i;
			     EXPECT_EQ(Klerm::kVerbHidden, vs.mode) << i;
			     EXPECT_EQ(0, vs.key) << i;
			     EXPECT_EQ(319, vs.rect.right) << i;
			     EXPECT_EQ(-1, vs.oldRect.left) << i;
		     }
	     }},
	    {"the room is shown from its first strip",
	     [](Klerm::KlermEngine *e) {
		     e->_screenStartStrip = 5;
		     e->_virtScreens[Klerm::kMainVirtScreen].xstart = 40;
	     },
	     [](Klerm::KlermEngine *e, uint32) {
		     EXPECT_EQ(0, e->_screenStartStrip);
		     EXPECT_EQ(0, e->_virtScreens[Klerm::kMainVirtScreen].xstart);
	     }},
	    {"no palette transition goes on",
	     [](Klerm::KlermEngine *e) { e->_paletteFadeSteps = 5; },
	     [](Klerm::KlermEngine *e, uint32) { EXPECT_EQ(0, e->_paletteFadeSteps); }},
	    {"the autosave counts from the start",
	     [](Klerm::KlermEngine *e) { e->_lastSaveTime = 0; },
	     [](Klerm::KlermEngine *e, uint32 now) {
		     // Read once by the reset, a little before now.
		     EXPECT_LE(e->_lastSaveTime, now);
		     EXPECT_GE(e->_lastSaveTime + 1000, now);
	     }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		KlermTarget t;
		t.system.advanceMillis(5000);
		t.write(KlermTarget::bootGame(idleBoot()));
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		{
			SCOPED_TRACE("at the start");
			c.check(e, t.system.getMillis());
		}
		e->runBootscript();
		e->runFrame(1);
		c.change(e);
		t.system.advanceMillis(7000);
		e->restart();
		SCOPED_TRACE("after a restart");
		c.check(e, t.system.getMillis());
	}
}

TEST(KlermReset, TheMouseStartsAtTheSamePlaceOnEveryScreen) {
	StackGame g("comi", 8);
	g.start(g.game(KlermTest::StackAssembler(8).stopObjectCode()));
	ASSERT_TRUE(g.e) << g.t.lastError();
	EXPECT_EQ(640, g.e->_screenWidth);
	EXPECT_EQ(104, g.e->_mousePos.x);
	EXPECT_EQ(56, g.e->_mousePos.y);
	// Version 8's verb slots reach across its wider screen.
	EXPECT_EQ(639, g.e->_verbs[0].rect.right);
}

// The reset tells a debugging player it ran, at the most talkative level only.
TEST(KlermReset, TheResetIsNamedInTheDebugOutputAtLevelNine) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(idleBoot()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	const int level = gDebugLevel;
	for (int at : {8, 9}) {
		gDebugLevel = at;
		testing::internal::CaptureStdout();
		e->resetKlerm();
		const std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(at == 9, out.find("resetKlerm\n") != std::string::npos) << "level " << at << ": " << out;
	}
	gDebugLevel = level;
}

// Versions 7 and 8 start their camera with these settings; a restart puts
// them back after clearing every variable.
TEST(KlermReset, TheCameraSettingsOfVersionsSevenAndEight) {
	struct Case {
		const char *gameid;
		int version;
	} cases[] = {{"dig", 7}, {"comi", 8}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameid);
		StackGame g(c.gameid, c.version);
		g.start(g.game(KlermTest::StackAssembler(c.version).stopObjectCode()));
		ASSERT_TRUE(g.e) << g.t.lastError();
		for (int pass = 0; pass < 2; pass++) {
			SCOPED_TRACE(pass ? "after a restart" : "at the start");
			EXPECT_EQ(100, g.e->VAR(g.e->VAR_CAMERA_THRESHOLD_X));
			EXPECT_EQ(70, g.e->VAR(g.e->VAR_CAMERA_THRESHOLD_Y));
			EXPECT_EQ(100, g.e->VAR(g.e->VAR_CAMERA_ACCEL_X));
			EXPECT_EQ(100, g.e->VAR(g.e->VAR_CAMERA_ACCEL_Y));
			g.e->VAR(g.e->VAR_CAMERA_THRESHOLD_X) = 5;
			g.e->restart();
		}
	}
}

// Until the first room is entered the camera of the classic and version-6
// games stays where the engine was made: at 0, 0 in no mode; the scripts
// of those frames read that place. Entering a room is what sets the
// normal mode and the screen's middle.
TEST(KlermReset, BeforeTheFirstRoomTheCameraStandsWhereTheEngineMadeIt) {
	auto check = [](Klerm::KlermEngine *e) {
		e->runBootscript();
		e->runFrame(1);
		ASSERT_EQ(0, e->_currentRoom);
		EXPECT_EQ(0, e->VAR(e->VAR_CAMERA_POS_X));
		EXPECT_EQ(0, e->camera._mode) << "the mode a save made now stores";
	};
	{
		SCOPED_TRACE("version 5");
		KlermTarget t;
		t.write(KlermTarget::bootGame(idleBoot()));
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		check(e);
	}
	{
		SCOPED_TRACE("version 6");
		StackGame g;
		g.start(g.game(KlermTest::StackAssembler().breakHere().stopObjectCode()));
		ASSERT_TRUE(g.e) << g.t.lastError();
		check(g.e);
	}
}

// Version 3 starts its text slots at the corner.
TEST(KlermReset, VersionThreeStartsItsTextSlotsAtTheCorner) {
	OldBundleIndy3 g;
	ASSERT_TRUE(g.start(Common::kPlatformPC)) << g.t.lastError();
	for (int i = 0; i < Klerm::kNumTextSlots; i++) {
		EXPECT_EQ(0, g.e->_textSlots[i]._default.xpos) << i;
		EXPECT_EQ(0, g.e->_textSlots[i]._default.ypos) << i;
		EXPECT_EQ(15, g.e->_textSlots[i]._default.color) << i;
	}
}

// The talk colours of a version-5 game come from its charset 1 from the
// start, before any script loads a charset.
TEST(KlermReset, CharsetOnesColoursAreTheGamesFromTheStart) {
	KlermTest::Game game = KlermTarget::bootGame(idleBoot());
	KlermTest::Charset charset = KlermTest::simpleFont("A");
	for (int i = 0; i < 15; i++)
		charset.colors[i] = (byte)(0x40 + i);
	game.charsets.push_back(charset);
	KlermTarget t;
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	for (int i = 1; i < 16; i++)
		EXPECT_EQ(0x40 + i - 1, e->_charsetData[1][i]) << i;
	EXPECT_EQ(0, e->_charsetData[1][0]);
}

// Versions 5 to 7 load charset 1 at every reset; a game whose index places
// it in no room starts without its colours, and says so.
TEST(KlermReset, AGameWithoutCharsetOneSaysSoAtTheStart) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(idleBoot()));
	testing::internal::CaptureStderr();
	Klerm::KlermEngine *e = t.start();
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_TRUE(e) << t.lastError();
	EXPECT_NE(std::string::npos, err.find("charset 1")) << err;
}

// The HE timers count milliseconds from their start; only 1 to 15 exist.
TEST(KlermHETimerDeathTest, TheHETimersCountMillisecondsAndOnlyOneToFifteenExist) {
	StackGame g("fbear");
	g.start(g.game(KlermTest::StackAssembler().stopObjectCode()));
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::KlermEngine_v60he *he = static_cast<Klerm::KlermEngine_v60he *>(g.e);
	for (int timer : {1, 15}) {
		he->setHETimer(timer);
		g.t.system.advanceMillis(250);
		EXPECT_EQ(250, he->getHETimer(timer)) << timer;
	}
	EXPECT_EXIT(he->getHETimer(16), testing::ExitedWithCode(1), "getHETimer: Timer 16 is out of bounds \\(1,15\\)");
	EXPECT_EXIT(he->setHETimer(0), testing::ExitedWithCode(1), "setHETimer: Timer 0 is out of bounds \\(1,15\\)");
}

// The main loop waits the ticks of 15 ms the frame before asked for, in
// steps of 10 ms between which it takes the events; the fast modes shorten
// the wait to 10 ms or nothing. Five frames after the first, which follows
// at once.
TEST(KlermMainLoop, EachWaitLastsTheTicksThePreviousFrameAskedFor) {
	const int kVarTimerNext = 19;
	const int kFrames = 200;
	struct Case {
		const char *what;
		int timerNext;
		bool withoutTimerNext;
		int fastMode;
		// Of the four waits between the five frames, each.
		uint32 waitMillis;
		int updatesPerWait;
		// The wait before the first frame: nothing but in the first fast
		// mode, whose waits all last 10 ms.
		uint32 firstWaitMillis;
		int firstUpdates;
	} cases[] = {
	    // 45 ms, taken in steps of 10.
	    {"three ticks", 3, false, 0, 50, 6, 0, 1},
	    {"no ticks is one", 0, false, 0, 20, 3, 0, 1},
	    {"fewer than none is one", -2, false, 0, 20, 3, 0, 1},
	    {"a game without the variable waits four", 3, true, 0, 60, 7, 0, 1},
	    {"the first fast mode waits 10 ms", 3, false, 1, 10, 2, 10, 2},
	    {"the second fast mode does not wait", 3, false, 2, 0, 1, 0, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Assembler boot;
		boot.move(kVarTimerNext, c.timerNext);
		const size_t loop = boot.here();
		boot.increment(kFrames);
		const Assembler::Label go = boot.jumpUnlessEqual(kFrames, 6);
		boot.quit();
		boot.bind(go);
		boot.breakHere().jumpTo(loop);
		KlermTarget t;
		t.write(KlermTarget::bootGame(boot));
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		if (c.withoutTimerNext)
			e->VAR_TIMER_NEXT = 0xFF;
		e->_fastMode = c.fastMode;
		const uint32 start = t.system.getMillis();
		const int updates = t.system.updateScreenCount();
		EXPECT_EQ(0, e->go());
		EXPECT_EQ(6, e->_klermVars[kFrames]);
		EXPECT_EQ(c.firstWaitMillis + 4 * c.waitMillis, t.system.getMillis() - start);
		// The screen is shown at each step of a wait.
		EXPECT_EQ(c.firstUpdates + 4 * c.updatesPerWait, t.system.updateScreenCount() - updates);
	}
}

// The variables the frame gives the scripts: versions 1 and 2 count the
// camera and the mouse in columns of 8 pixels and rows of 2.
TEST(KlermFrame, TheCameraAndMouseVariablesInEachVersionsUnits) {
	struct Case {
		const char *gameid;
		int version;
		int cameraX, mouseX, mouseY;
	} cases[] = {{"maniac", 2, 20, 12, 25}, {"monkey2", 5, 160, 100, 50}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameid);
		EarlySoundGame g(c.gameid, "null");
		if (c.version == 2) {
			KlermTest::V2Game game;
			game.rooms.push_back(KlermTest::V2Room{1});
			game.scripts.push_back({1, 1, KlermTest::V2Assembler().breakHere().code()});
			ASSERT_TRUE(g.start(game)) << g.t.lastError();
		} else {
			g.t.write(KlermTarget::bootGame(idleBoot()));
			ASSERT_TRUE(g.launch()) << g.t.lastError();
		}
		Klerm::KlermEngine *e = g.e;
		e->camera._cur.x = 160;
		e->_virtualMousePos = Common::Point(100, 50);
		e->updateEngineVariables();
		EXPECT_EQ(c.cameraX, e->VAR(e->VAR_CAMERA_POS_X));
		EXPECT_EQ(c.mouseX, e->VAR(e->VAR_VIRT_MOUSE_X));
		EXPECT_EQ(c.mouseY, e->VAR(e->VAR_VIRT_MOUSE_Y));
	}
}

} // End of anonymous namespace
