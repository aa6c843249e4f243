#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/engine.h"
#include "sound/mixer.h"
#include "test/support/audio_test_stream.h"
#include "test/support/test_system.h"

#include <string>
#include <vector>

namespace {

Common::ConfigManager &conf() {
	return Common::ConfigManager::instance();
}

const Common::String &kTransient = Common::ConfigManager::kTransientDomain;
const Common::String &kApplication = Common::ConfigManager::kApplicationDomain;

Engine *g_engineInDerivedDestructor = reinterpret_cast<Engine *>(1);

class PlainEngine : public Engine {
public:
	explicit PlainEngine(OSystem *syst) : Engine(syst) {}
	~PlainEngine() override { g_engineInDerivedDestructor = g_engine; }
	int init() override { return 0; }
	int go() override { return 0; }

	const Common::String &target() const { return _target; }
	const Common::String &gamePath() const { return _gamePath; }
	Audio::Mixer *mixer() const { return _mixer; }
};

class EngineTest : public ::testing::Test {
protected:
	void SetUp() override {
		// A fresh configuration: nothing but what the test sets.
		conf().loadConfigFile("/nonexistent/zz-engine-test.ini");
		conf().registerDefault("autosave_period", 300);
	}
	// One system for every test: the program-wide event manager stays bound
	// to the system that first asked for it.
	static TestSystem &sharedSystem() {
		static TestSystem *system = new TestSystem();
		return *system;
	}
	TestSystem &_system = sharedSystem();
};

TEST_F(EngineTest, ConstructorTakesTheTargetAndTheSystemsManagers) {
	conf().addGameDomain("mygame")->setVal("path", "/games/mine/");
	conf().setActiveDomain("mygame");
	_system.setSavefileManager(nullptr);

	EXPECT_EQ(nullptr, g_engine);
	{
		PlainEngine engine(&_system);
		EXPECT_EQ(&engine, g_engine);
		EXPECT_STREQ("mygame", engine.target().c_str());
		EXPECT_STREQ("/games/mine/", engine.gamePath().c_str());
	}
	// Still set while the derived destructor ran, cleared afterwards.
	EXPECT_NE(nullptr, g_engineInDerivedDestructor);
	EXPECT_EQ(nullptr, g_engine);
}

TEST_F(EngineTest, AutosaveIsDueOnlyAfterThePeriod) {
	struct Case {
		const char *period;  // null: the default
		uint32 now;
		uint32 lastSave;
		bool due;
	};
	const Case cases[] = {
		{ "0", 10000000, 0, false },
		{ nullptr, 1000000, 1000000 - 300000, false },
		{ nullptr, 1000000, 1000000 - 300001, true },
		{ "300", 1000000, 1000000 - 300001, true },
		{ "1", 5000, 3999, true },
		{ "1", 5000, 4000, false },
		// The clock wrapped since the last save: the difference still counts.
		{ "1", 500, 0xFFFFFF00u, false },
		{ "1", 2000, 0xFFFFFF00u, true },
		// A save time ahead of the clock is not due.
		{ "1", 1000, 900000, false },
		// A negative period is no period: never, not at every check.
		{ "-5", 10000000, 0, false },
		{ "-5", 1000, 999, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (c.period ? c.period : "default") << " " << c.now << " " << c.lastSave);
		if (c.period)
			conf().set("autosave_period", c.period, kTransient);
		else
			conf().removeKey("autosave_period", kTransient);
		PlainEngine engine(&_system);
		_system.setMillis(c.now);
		EXPECT_EQ(c.due, engine.isAutosaveDue(c.lastSave));
	}
}

TEST_F(EngineTest, ErrorStringOfTheBaseCopiesTheMessage) {
	PlainEngine engine(&_system);
	char buf[16];
	engine.errorString("Out of memory", buf, sizeof(buf));
	EXPECT_STREQ("Out of memory", buf);
	engine.errorString("A much longer message", buf, 8);
	EXPECT_STREQ("A much ", buf);
	EXPECT_EQ(nullptr, engine.getDebugger());
	engine.checkCD();
}

TEST_F(EngineTest, InitCommonGraphicsChoosesTheMode) {
	enum { k1x = 0, k2x = 1, k3x = 2 };
	struct Case {
		const char *name;
		const char *transientMode;  // null: not set
		const char *gameMode;
		const char *appMode;
		bool haveGame;
		bool prefer1x;
		int expected;
	};
	const int kUnchanged = -1;
	const Case cases[] = {
		{ "game Normal, prefer 1x", nullptr, "Normal", nullptr, true, true, k1x },
		{ "game default, prefer 1x", nullptr, "DEFAULT", "3x", true, true, k1x },
		{ "game 2x", nullptr, "2x", nullptr, true, true, k2x },
		{ "global 2x only, prefer 1x", nullptr, nullptr, "2x", true, true, k1x },
		{ "global 2x only, no preference", nullptr, nullptr, "2x", true, false, k2x },
		{ "no game, global 2x, prefer 1x", nullptr, nullptr, "2x", false, true, k1x },
		{ "command line wins over the preference", "3x", "normal", nullptr, true, true, k3x },
		{ "command line 2x, no game", "2x", nullptr, nullptr, false, true, k2x },
		{ "nothing set, no preference", nullptr, nullptr, nullptr, true, false, kUnchanged },
		{ "game normal, no preference", nullptr, "normal", nullptr, true, false, k1x },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		conf().loadConfigFile("/nonexistent/zz-engine-test.ini");
		if (c.transientMode)
			conf().set("gfx_mode", c.transientMode, kTransient);
		if (c.appMode)
			conf().set("gfx_mode", c.appMode, kApplication);
		if (c.haveGame) {
			Common::ConfigManager::Domain *game = conf().addGameDomain("game");
			if (c.gameMode)
				game->setVal("gfx_mode", c.gameMode);
			conf().setActiveDomain("game");
		}

		PlainEngine engine(&_system);
		// "3x" is set beforehand so that "normal" (the default, 1x) shows
		// as a change.
		_system.setGraphicsMode(c.expected == kUnchanged ? k2x : k3x);
		const int before = _system.getGraphicsMode();
		_system.beginGFXTransaction();
		engine.initCommonGraphics(c.prefer1x);
		_system.endGFXTransaction();
		EXPECT_EQ(c.expected == kUnchanged ? before : c.expected, _system.getGraphicsMode());
	}
}

TEST_F(EngineTest, FeaturesChangeOnlyWhenTheGameDomainNamesThem) {
	struct Case {
		const char *name;
		const char *gameFullscreen;  // null: not in the game domain
		const char *gameAspect;
		const char *transientFullscreen;
		bool fullscreen;
		bool aspect;
	};
	// Both features start true.
	const Case cases[] = {
		{ "game names neither, command line false", nullptr, nullptr, "false", true, true },
		{ "game says false", "false", "false", nullptr, false, false },
		{ "game false, command line true wins the value", "false", nullptr, "true", true, true },
		{ "only aspect in game", nullptr, "no", "false", true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		conf().loadConfigFile("/nonexistent/zz-engine-test.ini");
		Common::ConfigManager::Domain *game = conf().addGameDomain("game");
		if (c.gameFullscreen)
			game->setVal("fullscreen", c.gameFullscreen);
		if (c.gameAspect)
			game->setVal("aspect_ratio", c.gameAspect);
		if (c.transientFullscreen) {
			conf().set("fullscreen", c.transientFullscreen, kTransient);
			conf().set("aspect_ratio", c.transientFullscreen, kTransient);
		}
		conf().setActiveDomain("game");

		_system.setFeatureState(OSystem::kFeatureFullScreen, true);
		_system.setFeatureState(OSystem::kFeatureAspectCorrection, true);
		PlainEngine engine(&_system);
		engine.initCommonGraphics(false);
		EXPECT_EQ(c.fullscreen, _system.getFeatureState(OSystem::kFeatureFullScreen));
		EXPECT_EQ(c.aspect, _system.getFeatureState(OSystem::kFeatureAspectCorrection));
	}
}

TEST_F(EngineTest, ShowErrorDialogRunsAMessageBoxAt320By200) {
	PlainEngine engine(&_system);
	_system.initSize(640, 480);

	// Escape closes any dialog.
	_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
	engine.showErrorDialog("Disk full");

	EXPECT_EQ(0u, _system.pendingEventCount());
	EXPECT_STREQ("Error", _system.windowCaption().c_str());
	EXPECT_EQ(320, _system.getWidth());
	EXPECT_EQ(200, _system.getHeight());
	EXPECT_EQ(0, _system.transactionDepth());
}

TEST_F(EngineTest, DeletingTheEngineStopsItsSoundsButNotPermanentOnes) {
	Audio::Mixer mixer;
	_system.setMixer(&mixer);

	bool gameSoundDeleted = false, permanentDeleted = false;
	TestAudioStream *gameSound = new TestAudioStream(std::vector<int16>(1000, 1), 22050);
	gameSound->watchDeletion(&gameSoundDeleted);
	TestAudioStream *permanent = new TestAudioStream(std::vector<int16>(1000, 1), 22050);
	permanent->watchDeletion(&permanentDeleted);

	Audio::SoundHandle gameHandle, permanentHandle;
	{
		PlainEngine engine(&_system);
		EXPECT_EQ(&mixer, engine.mixer());
		mixer.playInputStream(Audio::SFX, &gameHandle, gameSound);
		mixer.playInputStream(Audio::Plain, &permanentHandle, permanent, -1, 255, 0, true, true);
	}
	EXPECT_TRUE(gameSoundDeleted);
	EXPECT_FALSE(mixer.isSoundHandleActive(gameHandle));
	EXPECT_FALSE(permanentDeleted);
	EXPECT_TRUE(mixer.isSoundHandleActive(permanentHandle));
	_system.setMixer(nullptr);
}

} // namespace
