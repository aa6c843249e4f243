#ifndef TEST_ENGINES_KLERM_KLERM_FIXTURE_H
#define TEST_ENGINES_KLERM_KLERM_FIXTURE_H

// A Klerm target on the headless system: the configuration names the game
// directory, the engine is made through the plugin as the program makes it.
//
//   KlermTarget t;
//   KlermTest::writeGame(t.dir.path(), game);
//   Klerm::KlermEngine *e = t.create();   // plugin, then init
//   e->go();

#include <gtest/gtest.h>

#include "backends/events/default/default_events.h"
#include "base/defaults.h"
#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "engines/klerm/detection.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/game_builder.h"
#include "test/support/test_system.h"

#include <memory>

struct KlermTarget {
	KlermTest::TempDir dir;
	TestSystem system;
	DefaultEventManager events;
	std::unique_ptr<Engine> engine;

	explicit KlermTarget(const char *gameid = "monkey2") : events(&system) {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.loadConfigFile(dir.file("zivezez.ini").c_str());
		registerDefaults();
		conf.addGameDomain("klermtest");
		conf.setActiveDomain("klermtest");
		conf.set("gameid", gameid);
		conf.set("path", dir.path().c_str());
		Common::File::resetDefaultDirectories();
		Common::File::addDefaultDirectory(dir.path().c_str());
		system.setEventManager(&events);
	}
	~KlermTarget() {
		engine.reset();
		system.setEventManager(nullptr);
		Common::File::resetDefaultDirectories();
	}

	PluginError createOnly() {
		std::unique_ptr<EnginePluginRecord> record(Klerm::registerEnginePlugin());
		Engine *e = nullptr;
		PluginError err = record->_ef(&system, &e);
		engine.reset(e);
		return err;
	}

	Klerm::KlermEngine *create() {
		EXPECT_EQ(kPluginNoError, createOnly());
		Klerm::KlermEngine *e = static_cast<Klerm::KlermEngine *>(engine.get());
		if (e)
			EXPECT_EQ(0, e->init());
		return e;
	}

	// The game of one boot script: it runs and then quits.
	static KlermTest::Game bootGame(const KlermTest::Assembler &boot) {
		KlermTest::Game game;
		game.rooms.push_back({1, {}});
		game.scripts.push_back({1, 1, boot.code()});
		return game;
	}
};

#endif
