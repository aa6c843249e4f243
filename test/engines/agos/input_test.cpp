// The player's keys between turns: direction verbs, text speeds, the
// sound and debug switches, the pause, and dimp's playing-time clock.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/agos/agos.h"
#include "sound/mixer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <memory>

using namespace AGOSFixture;

namespace {

// press() works on the engine that engine() made last, so a test calls engine() before its first
// key.
class AgosInputTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment();
		_system.setMixer(&_mixer);
	}
	void TearDown() override {
		// The engine goes while the system still has its mixer; the mixer is then detached, as it
		// dies before the system does.
		_engine.reset();
		_system.setMixer(nullptr);
	}

	// The new engine is made before the old one is destroyed, and pointers from an earlier call
	// dangle afterwards.
	AGOS::AGOSEngine *engine(int gameId) {
		_engine = makeEngine(&_system, releaseRow(gameId));
		return _engine.get();
	}

	// The result tells whether the engine took the key.
	bool press(byte key) {
		_engine->setKeyPressed(key);
		return _engine->handleKeys();
	}

	TestSystem _system;
	Audio::Mixer _mixer;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosInputTest, CursorKeysChooseADirectionVerb) {
	const struct {
		int gameId;
		byte key;
		uint16 verb;
	} cases[] = {
		{ AGOS::kGameIdWaxworks, 17, 239 },
		{ AGOS::kGameIdWaxworks, 18, 241 },
		{ AGOS::kGameIdWaxworks, 19, 240 },
		{ AGOS::kGameIdWaxworks, 20, 242 },
		{ AGOS::kGameIdJumble, 20, 301 },
		{ AGOS::kGameIdJumble, 17, 302 },
		// The other games take the key but have no direction verbs.
		{ AGOS::kGameIdElvira1, 17, 0 },
	};
	for (const auto &c : cases) {
		// A fresh engine for each row, so a verb left by the row before can't pass for this one's.
		AGOS::AGOSEngine *e = engine(c.gameId);
		EXPECT_TRUE(press(c.key)) << c.gameId << " " << (int)c.key;
		EXPECT_EQ(c.verb, e->sentenceVerb()) << c.gameId << " " << (int)c.key;
	}
	engine(AGOS::kGameIdWaxworks);
	EXPECT_FALSE(press('x'));
}

TEST_F(AgosInputTest, FunctionKeysSetTheTextSpeedOfSimon) {
	const struct {
		int gameId;
		byte key;
		int delay, speed;
	} cases[] = {
		{ AGOS::kGameIdSimon1Dos, 59, 40, 0 },
		{ AGOS::kGameIdSimon1Dos, 60, 60, 1 },
		{ AGOS::kGameIdSimon2, 61, 125, 2 },
		{ AGOS::kGameIdSimon2, 60, 75, 1 },
		{ AGOS::kGameIdWaxworks, 61, 7, 7 },
	};
	for (const auto &c : cases) {
		AGOS::AGOSEngine *e = engine(c.gameId);
		// 7 is none of Simon's expected values, so the Waxworks row, still 7 and 7 after its key,
		// shows that nothing was written.
		e->writeVariable(5, 7);
		e->writeVariable(86, 7);
		press(c.key);
		EXPECT_EQ(c.delay, e->readVariable(5)) << c.gameId << " " << (int)c.key;
		EXPECT_EQ(c.speed, e->readVariable(86)) << c.gameId << " " << (int)c.key;
	}
}

TEST_F(AgosInputTest, SkipKeysAndSwitches) {
	AGOS::AGOSEngine *e = engine(AGOS::kGameIdSimon1Dos);
	// Key 63 has to come before 27 here: once escape is set, the check that 63 does nothing in
	// this game would fail.
	press(63);
	EXPECT_FALSE(e->escapePressed());
	press(27);
	EXPECT_TRUE(e->escapePressed());
	// Its effects are music: 's' switches the MIDI player's effects.
	press('s');
	EXPECT_FALSE(e->effectsPaused());
	EXPECT_FALSE(e->midi().sfxEnabled());
	press('s');
	EXPECT_TRUE(e->midi().sfxEnabled());
	// The Simon 1 engine is gone after this, so e must be taken anew.
	e = engine(AGOS::kGameIdSimon2);
	press(63);
	EXPECT_TRUE(e->escapePressed());
	press('s');
	EXPECT_TRUE(e->effectsPaused());
	EXPECT_TRUE(e->midi().sfxEnabled());
	press('m');
	press('b');
	EXPECT_TRUE(e->musicPaused());
	EXPECT_TRUE(e->ambientPaused());
	press('m');
	EXPECT_FALSE(e->musicPaused());
}

TEST_F(AgosInputTest, DebugSwitchesNeedDebugging) {
	AGOS::AGOSEngine *e = engine(AGOS::kGameIdElvira1);
	e->setDebugMode(false);
	press('o');
	press('d');
	EXPECT_EQ(0, e->dumpLevel());
	EXPECT_FALSE(e->dumpDrawnImages());
	e->setDebugMode(true);
	press('o');
	EXPECT_EQ(2, e->dumpLevel());
	press('o');
	press('r');
	EXPECT_EQ(4, e->dumpLevel());
	press('d');
	EXPECT_TRUE(e->dumpDrawnImages());
}

TEST_F(AgosInputTest, PlusAndMinusMoveTheMusicVolumeOnly) {
	AGOS::AGOSEngine *e = engine(AGOS::kGameIdElvira1);
	// A step is 16, as the '-' below shows: the first '+' goes from 240 to 256, and the second
	// stays there instead of reaching 272.
	_mixer.setVolumeForSoundType(Audio::Music, 240);
	const bool speech = e->speech(), subtitles = e->subtitles();
	press('+');
	press('+');
	EXPECT_EQ(256, _mixer.getVolumeForSoundType(Audio::Music));
	press('-');
	EXPECT_EQ(240, _mixer.getVolumeForSoundType(Audio::Music));
	// Speech and subtitles switch only in the games that speak.
	press('v');
	press('t');
	EXPECT_EQ(240, _mixer.getVolumeForSoundType(Audio::Music));
	EXPECT_EQ(speech, e->speech());
	EXPECT_EQ(subtitles, e->subtitles());
}

TEST_F(AgosInputTest, PWaitsForAnotherP) {
	AGOS::AGOSEngine *e = engine(AGOS::kGameIdElvira1);
	unsigned waits = 0;
	// The hook must be in place before the key, because press('p') returns only when the pause
	// ends. The second 'p' therefore has to come from inside the engine's own waiting.
	_system.setDelayHook([&](uint) {
		// Equality, so that one key is pushed however many waits follow.
		if (++waits == 10)
			_system.pushEvent(TestSystem::keyDown('p', 'p'));
	});
	press('p');
	// The hook refers to the local counter and must not outlive it.
	_system.setDelayHook(nullptr);
	EXPECT_GE(waits, 10u);
	EXPECT_FALSE(e->musicPaused());
	EXPECT_FALSE(e->quitRequested());
}

TEST_F(AgosInputTest, DimpCountsHalfMinutesOfPlay) {
	AGOS::AGOSEngine *e = engine(AGOS::kGameIdDimp);
	e->writeVariable(120, 3);
	// The first look only sets the clock.
	press(0);
	EXPECT_EQ(3, e->readVariable(120));
	_system.advanceMillis(30000);
	press(0);
	EXPECT_EQ(4, e->readVariable(120));
	// Two half minutes pass before a single look, which adds both: 4 becomes 6, not 5.
	_system.advanceMillis(60000);
	press(0);
	EXPECT_EQ(6, e->readVariable(120));
}

} // namespace
