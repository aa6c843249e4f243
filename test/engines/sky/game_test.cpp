// The game through its plugin on the headless system: detection, the start
// without the compact file, and the main loop's pace and keys.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/events.h"
#include "common/file.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

using namespace SkyFixture;

namespace {

TestSystem &skySystem() {
	static TestSystem *system = new TestSystem(320, 200);
	return *system;
}

Bytes bytesOf(const char *text) {
	return Bytes((const byte *)text, (const byte *)text + strlen(text));
}

DataDisk fixtureDisk(uint32 entries = 5099) {
	DataDisk d;
	d.entries = entries;
	d.add(60600, bytesOf("english text"));
	d.add(49, bytesOf("resident"));
	return d;
}

class SkyGameTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain("sky");
		conf.setActiveDomain("sky");
		conf.set("gameid", "sky", Common::ConfigManager::kTransientDomain);
		conf.set("path", _game.path().c_str(), Common::ConfigManager::kTransientDomain);
		_system.setEventManager(nullptr);
	}
	void TearDown() override {
		_driver.endEngine();
		Common::File::resetDefaultDirectories();
	}

	Sky::SkyEngine *start() {
		testing::internal::CaptureStdout();
		Sky::SkyEngine *e = static_cast<Sky::SkyEngine *>(_driver.start(Sky::registerPlugin, _game.path()));
		_stdout = testing::internal::GetCapturedStdout();
		EXPECT_NE(nullptr, e) << _driver.lastError();
		_driver.setQuitAction([] { Sky::SkyEngine::_state.quitRequested = true; });
		return e;
	}

	TempGameDir _game{ "sky" };
	TestSystem &_system = skySystem();
	GameDriver _driver{ _system };
	std::string _stdout;
};

TEST_F(SkyGameTest, TheDinnerTableNamesTheRelease) {
	struct Case {
		uint32 entries, dataDiskSize;
		const char *description;
	};
	const Case cases[] = {
		{ 5099, 0, "Beneath a Steel Sky (v0.0368 cd)" },
		{ 5097, 0, "Beneath a Steel Sky (v0.0372 cd)" },
		{ 1445, 8830435, "Beneath a Steel Sky (v0.0348 floppy)" },
		{ 1445, 8830434, "Beneath a Steel Sky (v0.0331 floppy)" },
		{ 243, 0, "Beneath a Steel Sky (v0.0109 pc gamer demo)" },
		{ 1711, 0, "Beneath a Steel Sky (v0.0365 cd demo)" },
		{ 77, 0, "Beneath a Steel Sky" },
	};
	for (const Case &c : cases) {
		_game.clear();
		DataDisk d = fixtureDisk(c.entries);
		d.dataDiskSize = c.dataDiskSize;
		writeGame(_game, d, nullptr);
		const GameList games = GameDriver::detect(Sky::registerPlugin, _game.path());
		ASSERT_EQ(1u, games.size()) << c.entries;
		EXPECT_EQ("sky", games[0].gameid());
		EXPECT_EQ(c.description, games[0].description()) << c.entries;
	}

	_game.clear();
	_game.writeFile("SKY.DNR", dinnerTableBytes(fixtureDisk()));
	EXPECT_EQ(0u, GameDriver::detect(Sky::registerPlugin, _game.path()).size()) << "the dinner table alone";
	_game.writeFile("Sky.Dsk", bytesOf("x"));
	EXPECT_EQ(1u, GameDriver::detect(Sky::registerPlugin, _game.path()).size()) << "names in any case";
}

TEST_F(SkyGameTest, WithoutTheCompactFileTheStartEndsNamingIt) {
	writeGame(_game, fixtureDisk(), nullptr);
	EXPECT_EXIT(
	    {
		    _system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		    start();
	    },
	    ::testing::ExitedWithCode(1),
	    "Unable to find \"sky.cpt\" file\n"
	    "It is not on the game's data disk: put it beside sky.dnr and sky.dsk.!");
}

TEST_F(SkyGameTest, StartUpReadsTheSettingsAndKeepsTheResidentFiles) {
	struct Case {
		uint32 entries;
		const char *language;
		bool subtitles, speechMute;
		uint32 flagsSet, flagsClear;
		uint16 skyLanguage;
	};
	const Case cases[] = {
		{ 5099, "", false, false, Sky::FLAG_ALLOW_SPEECH | Sky::FLAG_PLAY_VOC, Sky::FLAG_ALLOW_TEXT, 0 },
		{ 5099, "de", true, true, Sky::FLAG_ALLOW_TEXT, Sky::FLAG_ALLOW_SPEECH, 1 },
		{ 1445, "fr", false, false, Sky::FLAG_ALLOW_TEXT, Sky::FLAG_ALLOW_SPEECH, 2 },
		// Swedish is not on the fixture disk: English instead.
		{ 5099, "se", false, false, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		_game.clear();
		DataDisk d = fixtureDisk(c.entries);
		d.add(60600 + 8, bytesOf("german"));
		d.add(60600 + 16, bytesOf("french"));
		const CompactFile cpt = minimalCompactFile();
		writeGame(_game, d, &cpt);
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("language", c.language);
		conf.set("subtitles", c.subtitles ? "true" : "false");
		conf.set("speech_mute", c.speechMute ? "true" : "false");
		Sky::SkyEngine *e = start();
		ASSERT_NE(nullptr, e);
		EXPECT_EQ(c.flagsSet, Sky::SkyEngine::_state.flags & c.flagsSet) << c.language;
		EXPECT_EQ(0u, Sky::SkyEngine::_state.flags & c.flagsClear) << c.language;
		EXPECT_EQ(c.skyLanguage, Sky::SkyEngine::_state.language) << c.language;
		EXPECT_EQ(50, Sky::SkyEngine::_state.frameTime);
		ASSERT_NE(nullptr, Sky::SkyEngine::fetchItem(49));
		EXPECT_EQ(0, memcmp("resident", Sky::SkyEngine::fetchItem(49), 8));
		EXPECT_EQ(100, e->compacts()->compactAt(0)->x);
		_driver.endEngine();
		EXPECT_EQ(nullptr, Sky::SkyEngine::fetchItem(49)) << "the engine frees its items";
	}
}

TEST_F(SkyGameTest, FramesKeepTheirPaceAndTheKeysChangeIt) {
	const CompactFile cpt = minimalCompactFile();
	writeGame(_game, fixtureDisk(), &cpt);
	Sky::SkyEngine *e = start();
	ASSERT_NE(nullptr, e);
	int frames = 0;
	uint32 from = 0;
	auto mark = [&] {
		frames = _system.updateScreenCount();
		from = _system.getMillis();
	};
	auto framesSince = [&] { return _system.updateScreenCount() - frames; };
	int normal = 0, fast = 0, paused = 0;
	const GameDriver::Result r = _driver.play({
	    _driver.after(100, mark),
	    _driver.after(1000, [&] {
		    normal = framesSince();
		    EXPECT_EQ(1000u, _system.getMillis() - from);
		    _driver.key('f', 'f', Common::KBD_CTRL);
	    }),
	    _driver.after(100, mark),
	    _driver.after(1000, [&] {
		    fast = framesSince();
		    _driver.key('f', 'f', Common::KBD_CTRL);
	    }),
	    _driver.after(100, [&] { _driver.key('p', 'p'); }),
	    _driver.after(200, [&] {
		    EXPECT_TRUE(Sky::SkyEngine::_state.paused);
		    _driver.key('g', 'g', Common::KBD_CTRL);
	    }),
	    _driver.after(200, [&] {
		    EXPECT_FALSE(Sky::SkyEngine::_state.paused);
		    EXPECT_EQ(0, e->speedMode()) << "the key that ends the pause does nothing else";
		    mark();
	    }),
	    _driver.after(1000, [&] {
		    paused = framesSince();
		    _driver.quit();
	    }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_NEAR(20, normal, 1) << "one frame each 50 ms";
	EXPECT_NEAR(100, fast, 5) << "Ctrl+f: 10 ms a frame";
	EXPECT_NEAR(20, paused, 1);
}

} // End of anonymous namespace
