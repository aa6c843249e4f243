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
