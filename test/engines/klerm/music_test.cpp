// The music set-up: the kind of output each configured driver gives a game,
// what a mixer that is not ready leaves, the GS switch two games refuse, the
// native MIDI upgrade two early games need, and which music player each
// generation and platform gets.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/klerm/detection.h"
#include "engines/klerm/imuse/imuse_internal.h"
#include "engines/klerm/player_v2.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "test/engines/klerm/klerm_target.h"

#include <memory>
#include <string>
#include <vector>

namespace {

struct MusicGame {
	KlermTarget t;
	// Made once the system stands, which it needs.
	std::unique_ptr<Audio::Mixer> mixer{new Audio::Mixer()};
	Klerm::KlermEngine *e = nullptr;

	explicit MusicGame(bool mixerReady) {
		mixer->setReady(mixerReady);
		t.system.setMixer(mixer.get());
		KlermTest::Assembler boot;
		boot.breakHere();
		t.write(KlermTarget::bootGame(boot));
		e = t.start();
	}
	~MusicGame() {
		// The engine stops its sounds on the mixer as it goes.
		t.driver.endEngine();
		t.system.setMixer(nullptr);
	}

	void set(const char *key, const char *value) {
		Common::ConfigManager::instance().set(key, value, Common::ConfigManager::kTransientDomain);
	}
};

TEST(KlermMusic, EachDriverGivesItsKindOfMusic) {
	struct Case {
		const char *driver;
		int midiFlags;
		bool mixerReady;
		int musicType;
	};
	const Case cases[] = {
		{"adlib", MDT_ADLIB | MDT_MIDI, true, MDT_ADLIB},
		{"pcspk", MDT_PCSPK | MDT_ADLIB, true, MDT_PCSPK},
		{"pcjr", MDT_PCSPK, true, MDT_PCSPK},
		{"towns", MDT_TOWNS | MDT_ADLIB, true, MDT_TOWNS},
		{"null", MDT_ADLIB | MDT_MIDI, true, MDT_NONE},
		// A driver the game cannot use: the game's own best, AdLib here.
		{"towns", MDT_ADLIB | MDT_MIDI, true, MDT_ADLIB},
		// Without a mixer speaker and AdLib music go; FM-Towns stays.
		{"adlib", MDT_ADLIB, false, MDT_NONE},
		{"pcspk", MDT_PCSPK, false, MDT_NONE},
		{"towns", MDT_TOWNS, false, MDT_TOWNS},
	};
	for (const Case &c : cases) {
		MusicGame g(c.mixerReady);
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.set("music_driver", c.driver);
		// The start's waits mixed, which a ready mixer does.
		g.mixer->setReady(c.mixerReady);
		g.e->setupMusic(c.midiFlags);
		EXPECT_EQ(c.musicType, g.e->_musicType) << c.driver << " with flags " << c.midiFlags;
	}
}

TEST(KlermMusic, TheMidiOptionsComeFromTheConfigurationButTwoGamesRefuseGS) {
	struct Case {
		int gameId;
		const char *enableGs;
		byte wantGs;
	};
	const Case cases[] = {
		{Klerm::GID_MONKEY2, "true", 1},
		{Klerm::GID_MONKEY2, "false", 0},
		{Klerm::GID_TENTACLE, "true", 0},
		{Klerm::GID_SAMNMAX, "true", 0},
	};
	for (const Case &c : cases) {
		MusicGame g(true);
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.set("enable_gs", c.enableGs);
		g.set("native_mt32", "true");
		g.e->_game.id = c.gameId;
		g.e->setupMusic(MDT_ADLIB | MDT_MIDI);
		EXPECT_EQ(c.wantGs, g.e->_enableGS) << c.gameId << " " << c.enableGs;
		EXPECT_EQ(1, g.e->_nativeMT32);
	}
}

TEST(KlermMusic, WithoutItsRolandUpgradeANativeMidiGamePlaysAdlib) {
	struct Case {
		int gameId, version;
		std::vector<std::string> present;
		bool switched;
	};
	const Case cases[] = {
		{Klerm::GID_MONKEY_EGA, 4, {}, true},
		{Klerm::GID_MONKEY_EGA, 4, {"DISK09.LEC"}, false},
		{Klerm::GID_LOOM, 3, {"82.LFL", "84.LFL"}, true},
		{Klerm::GID_LOOM, 3, {"82.LFL", "83.LFL", "84.LFL"}, false},
		// The later Loom brings its music another way.
		{Klerm::GID_LOOM, 4, {}, false},
	};
	for (const Case &c : cases) {
		MusicGame g(true);
		ASSERT_TRUE(g.e) << g.t.lastError();
		for (const std::string &file : c.present)
			g.t.dir.writeFile(file, std::vector<byte>(4, 0));
		g.e->_game.id = c.gameId;
		g.e->_game.version = c.version;
		g.e->_game.platform = Common::kPlatformPC;
		g.e->_musicType = MDT_MIDI;
		// The dialog that tells the player waits for a key.
		g.t.driver.key(Common::KEYCODE_RETURN, 13);
		g.e->checkRolandUpgrade();
		EXPECT_EQ(c.switched ? MDT_ADLIB : MDT_MIDI, g.e->_musicType) << c.gameId << " version " << c.version;
	}
}

// The MIDI music engine serves the games from version 3 to the HE 61 ones
// on every platform but the 3DO, the Amiga's versions 5 and 6 too; the PC
// speaker of versions 3 and 4 plays the speaker player; versions 7 and 8
// get their digital music elsewhere.
TEST(KlermMusic, EachGenerationAndPlatformGetsItsPlayer) {
	enum Player { kNone, kMidi, kSpeaker };
	struct Case {
		const char *what;
		int version, heversion;
		Common::Platform platform;
		int driver;
		Player player;
	};
	const Case cases[] = {
		{"an Amiga game of version 5", 5, 0, Common::kPlatformAmiga, MD_ADLIB, kMidi},
		{"a PC game of version 6", 6, 0, Common::kPlatformPC, MD_ADLIB, kMidi},
		{"an HE 61 game", 6, 61, Common::kPlatformWindows, MD_ADLIB, kMidi},
		{"an HE 70 game", 6, 70, Common::kPlatformWindows, MD_ADLIB, kNone},
		{"a 3DO game", 6, 61, Common::kPlatform3DO, MD_ADLIB, kNone},
		{"the speaker of version 4", 4, 0, Common::kPlatformPC, MD_PCSPK, kSpeaker},
		{"AdLib of version 3", 3, 0, Common::kPlatformPC, MD_ADLIB, kMidi},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		MusicGame g(true);
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.e->_game.version = c.version;
		g.e->_game.heversion = c.heversion;
		g.e->_game.platform = c.platform;
		g.e->_game.id = Klerm::GID_MONKEY2;
		g.e->_musicType = c.driver == MD_PCSPK ? MDT_PCSPK : MDT_ADLIB;
		g.e->createMusicEngine(c.driver, MDT_ADLIB);
		Klerm::MusicEngine *m = g.e->_musicEngine;
		const Player got = !m ? kNone : dynamic_cast<Klerm::Player_V2 *>(m) ? kSpeaker : kMidi;
		EXPECT_EQ(c.player, got);
		EXPECT_EQ(c.player == kMidi, g.e->_imuse != nullptr);
		if (c.player == kMidi) {
			EXPECT_EQ(Klerm::GID_MONKEY2, static_cast<Klerm::IMuseInternal *>(g.e->_imuse)->gameId());
		}
	}
}

// "tempo" gives the MIDI music engine its tempo base only when it is set.
TEST(KlermMusic, TheTempoKeyGivesTheMidiEngineItsTempoBase) {
	int unset;
	{
		MusicGame g(true);
		ASSERT_TRUE(g.e && g.e->_imuse) << g.t.lastError();
		unset = static_cast<Klerm::IMuseInternal *>(g.e->_imuse)->tempoFactor();
	}
	MusicGame g(true);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.set("tempo", "150");
	g.e->setupMusic(MDT_ADLIB | MDT_MIDI);
	ASSERT_TRUE(g.e->_imuse);
	EXPECT_EQ(150, static_cast<Klerm::IMuseInternal *>(g.e->_imuse)->tempoFactor());
	EXPECT_NE(150, unset);
}

} // End of anonymous namespace
