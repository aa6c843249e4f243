// The music set-up: the kind of output each configured driver gives a game,
// what a mixer that is not ready leaves, the GS switch two games refuse, and
// the native MIDI upgrade two early games need.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/klerm/detection.h"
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

} // End of anonymous namespace
