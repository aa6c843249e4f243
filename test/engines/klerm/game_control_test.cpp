// What the player and the scripts control of a running game: the talk
// speed between the configuration and the game, the script position in an
// error's text, the play time a dialog does not count, the dialogs made
// once, the message that stands for the game within the game; and the end
// of the engine, which stops the music before anything it reaches.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/klerm/dialogs.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/music_engine.h"
#include "gui/message.h"
#include "gui/newgui.h"
#include "gui/widget.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"
#include "test/engines/klerm/early_sound_game.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/small_header_writer.h"
#include "test/engines/klerm/stack_game.h"

#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;

// A version-5 game whose boot script has run to its first break, its
// dialogs drawn by the classic theme.
Klerm::KlermEngine *startIdleGame(KlermTarget &t) {
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	Assembler boot;
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	t.write(KlermTarget::bootGame(boot));
	Klerm::KlermEngine *e = t.start();
	if (e)
		e->runBootscript();
	return e;
}

// The lines of a message box, joined by blanks.
std::string messageText(GUI::Dialog *d) {
	std::vector<std::string> lines;
	for (GUI::Widget *w = d->firstChild(); w; w = w->next())
		if (w->getType() == GUI::kStaticTextWidget)
			lines.insert(lines.begin(), static_cast<GUI::StaticTextWidget *>(w)->getLabel().c_str());
	std::string text;
	for (const std::string &line : lines)
		text += (text.empty() ? "" : " ") + line;
	return text;
}

TEST(KlermGameControl, TheTalkSpeedMapsBetweenTheConfigurationAndTheGame) {
	KlermTarget t;
	Klerm::KlermEngine *e = startIdleGame(t);
	ASSERT_TRUE(e) << t.lastError();
	const int stored[10] = {0, 28, 57, 85, 113, 142, 170, 198, 227, 255};
	for (int speed = 0; speed < 10; speed++) {
		e->setTalkSpeed(speed);
		EXPECT_EQ(stored[speed], Common::ConfigManager::instance().getInt("talkspeed")) << speed;
		EXPECT_EQ(speed, e->getTalkSpeed()) << speed;
	}
	// The default configuration reads as speed 2.
	Common::ConfigManager::instance().set("talkspeed", 60);
	EXPECT_EQ(2, e->getTalkSpeed());
}

TEST(KlermGameControl, AnErrorDuringAScriptNamesTheRoomTheScriptAndTheOffset) {
	KlermTarget t;
	Klerm::KlermEngine *e = startIdleGame(t);
	ASSERT_TRUE(e) << t.lastError();
	byte code[0x50] = {};
	const byte slot = 3;
	e->vm_slot[slot].number = 205;
	e->_roomResource = 12;
	e->_currentScript = slot;
	e->_scriptOrgPointer = code;
	e->_scriptPointer = code + 0x40;
	char buf[64];
	e->errorString("broken", buf, sizeof(buf));
	EXPECT_STREQ("(12:205:0x40): broken", buf);
	// A text too long for the buffer is cut, still ended.
	char small[12];
	e->errorString("broken", small, sizeof(small));
	EXPECT_STREQ("(12:205:0x4", small);
	e->_currentScript = 0xFF;
	e->_scriptOrgPointer = e->_scriptPointer = 0;
	e->errorString("broken", buf, sizeof(buf));
	EXPECT_STREQ("broken", buf);
}

TEST(KlermGameControl, TimeInADialogIsNoPlayTimeAndThePauseDialogIsMadeOnce) {
	KlermTarget t;
	Klerm::KlermEngine *e = startIdleGame(t);
	ASSERT_TRUE(e) << t.lastError();
	const int32 startTime = e->_engineStartTime;
	// The player leaves the pause dialog after ten seconds.
	t.system.setDelayHook([&](uint32) {
		if (dynamic_cast<Klerm::PauseDialog *>(g_gui.topDialog())) {
			t.system.advanceMillis(10000);
			t.system.pushEvent(TestSystem::keyDown(' ', ' '));
		}
	});
	e->pauseGame();
	Klerm::PauseDialog *first = e->_pauseDialog;
	ASSERT_TRUE(first);
	EXPECT_EQ(startTime + 10, e->_engineStartTime);
	e->pauseGame();
	EXPECT_EQ(first, e->_pauseDialog);
	EXPECT_EQ(startTime + 20, e->_engineStartTime);
	t.system.setDelayHook(nullptr);
}

// Play time is counted in whole seconds of the clock: a dialog opened late
// in one second and closed early in another still leaves it as it was, and
// the pause it took is over once the dialog is.
TEST(KlermGameControl, ADialogAcrossSecondBoundariesLeavesThePlayTimeExact) {
	KlermTarget t;
	Klerm::KlermEngine *e = startIdleGame(t);
	ASSERT_TRUE(e) << t.lastError();
	const struct {
		uint32 openAt, openFor;
	} cases[] = {{5900, 9200}, {20100, 9800}, {40999, 2}};
	for (const auto &c : cases) {
		t.system.setMillis(c.openAt);
		const int32 playedBefore = (int32)(c.openAt / 1000) - e->_engineStartTime;
		t.system.setDelayHook([&](uint32) {
			if (dynamic_cast<Klerm::PauseDialog *>(g_gui.topDialog())) {
				t.system.setMillis(c.openAt + c.openFor);
				t.system.pushEvent(TestSystem::keyDown(' ', ' '));
			}
		});
		e->pauseGame();
		t.system.setDelayHook(nullptr);
		const int32 playedAfter = (int32)(t.system.getMillis() / 1000) - e->_engineStartTime;
		EXPECT_EQ(playedBefore, playedAfter) << c.openAt;
		EXPECT_EQ(0, e->_loadStartTime) << c.openAt;
	}
}

// The kernel function that would start the game within the game explains
// how to play it instead.
TEST(KlermGameControl, TheGameWithinTheGameIsExplainedNotStarted) {
	StackGame g;
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	g.start(g.game(KlermTest::StackAssembler().stopObjectCode()));
	ASSERT_TRUE(g.e) << g.t.lastError();
	std::string shown;
	g.t.system.setDelayHook([&](uint32) {
		if (GUI::MessageDialog *m = dynamic_cast<GUI::MessageDialog *>(g_gui.topDialog())) {
			shown = messageText(m);
			g.t.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		}
	});
	g.e->startManiac();
	g.t.system.setDelayHook(nullptr);
	EXPECT_EQ("Usually, Maniac Mansion would start now. But Zivezez doesn't do that yet. To play it, go to 'Add Game' "
	          "in the Zivezez start menu and select the 'Maniac' directory inside the Tentacle game directory.",
	          shown);
}

// The two questions act on every answer but a no: Escape closes them with
// -1, which counts as a yes like the Y key.
TEST(KlermGameControl, EveryAnswerButNoToTheQuitOrRestartQuestionIsAYes) {
	const int kMark = 120;
	struct Case {
		const char *what;
		bool restartQuestion;
		int keycode;
		uint16 ascii;
		bool yes;
	} cases[] = {
	    {"quit: Y", false, 'y', 'y', true},
	    {"quit: N", false, 'n', 'n', false},
	    {"quit: Escape", false, Common::KEYCODE_ESCAPE, 27, true},
	    {"restart: Y", true, 'y', 'y', true},
	    {"restart: N", true, 'n', 'n', false},
	    {"restart: Escape", true, Common::KEYCODE_ESCAPE, 27, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		KlermTarget t;
		Klerm::KlermEngine *e = startIdleGame(t);
		ASSERT_TRUE(e) << t.lastError();
		// A restart sets every variable to 0 before the game starts again.
		e->_klermVars[kMark] = 77;
		t.system.setDelayHook([&](uint32) {
			if (dynamic_cast<Klerm::ConfirmDialog *>(g_gui.topDialog()))
				t.system.pushEvent(TestSystem::keyDown(c.keycode, c.ascii));
		});
		if (c.restartQuestion)
			e->confirmRestart();
		else
			e->confirmExitDialog();
		t.system.setDelayHook(nullptr);
		if (c.restartQuestion) {
			EXPECT_EQ(c.yes ? 0 : 77, e->_klermVars[kMark]);
			EXPECT_FALSE(e->_quitFlag);
		} else {
			EXPECT_EQ(c.yes, (bool)e->_quitFlag);
		}
	}
}

// A dialog leaves the screen as the game drew it: the frame after it redraws
// nothing of its own accord, so Loom's verb-area script, which runs only on
// a complete redraw, stays idle.
TEST(KlermGameControl, AClosedDialogAsksForNoCompleteRedraw) {
	const int kMark = 180, kLoomVerbMode = 150;
	KlermTarget t("loom");
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	KlermTest::SmallHeaderGame game;
	game.rooms.push_back(KlermTest::SmallHeaderRoom{1});
	Assembler boot;
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	game.scripts.push_back({1, 1, boot.code()});
	game.scripts.push_back({18, 1, Assembler().move(kMark, 1).stopObjectCode().code()});
	KlermTest::writeSmallHeaderGame(t.dir, game);
	// Beside the index, the file that makes this release Loom.
	t.dir.writeFile("903.LFL", std::vector<byte>{1, 2, 3});
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	e->runBootscript();
	e->runFrame(1);
	e->_klermVars[kLoomVerbMode] = 2;
	t.system.setDelayHook([&](uint32) {
		if (dynamic_cast<Klerm::PauseDialog *>(g_gui.topDialog()))
			t.system.pushEvent(TestSystem::keyDown(' ', ' '));
	});
	e->pauseGame();
	t.system.setDelayHook(nullptr);
	e->runFrame(1);
	EXPECT_EQ(0, e->_klermVars[kMark]);
}

// A stream of silence that never ends.
struct EndlessSilence : Audio::AudioStream {
	int readSamples(int16 *buffer, const int numSamples) override {
		memset(buffer, 0, numSamples * sizeof(int16));
		return numSamples;
	}
	bool isStereo() const override { return false; }
	bool endOfData() const override { return false; }
	int getRate() const override { return 22050; }
};

// A music player with a channel of its own, which notes what still stands
// when the engine ends it.
struct WatchedMusic : Klerm::MusicEngine {
	Audio::Mixer *mixer;
	Audio::SoundHandle handle;
	bool &channelPlayedAtTerminate;
	WatchedMusic(Audio::Mixer *m, bool &played) : mixer(m), channelPlayedAtTerminate(played) {
		mixer->playInputStream(Audio::Music, &handle, new EndlessSilence());
	}
	~WatchedMusic() override { mixer->stopHandle(handle); }
	void setMusicVolume(int) override {}
	void startSound(int) override {}
	void stopSound(int) override {}
	void stopAllSounds() override {}
	int getSoundStatus(int) override { return 0; }
	void terminate() override { channelPlayedAtTerminate = mixer->isSoundHandleActive(handle); }
};

TEST(KlermTeardown, TheMusicEndsBeforeTheMixersChannelsStop) {
	EarlySoundGame g("monkey2", "null");
	Assembler boot;
	boot.breakHere();
	g.t.write(KlermTarget::bootGame(boot));
	ASSERT_TRUE(g.launch()) << g.t.lastError();
	bool played = false;
	if (g.e->_musicEngine)
		g.e->_musicEngine->terminate();
	delete g.e->_musicEngine;
	g.e->_imuse = 0;
	g.e->_musicEngine = new WatchedMusic(g.mixer.get(), played);
	g.t.driver.endEngine();
	g.e = nullptr;
	EXPECT_TRUE(played);
}

} // End of anonymous namespace
