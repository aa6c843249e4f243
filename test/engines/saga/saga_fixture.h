#ifndef TEST_ENGINES_SAGA_SAGA_FIXTURE_H
#define TEST_ENGINES_SAGA_SAGA_FIXTURE_H

// The test fixture of the Saga engine's whole-engine tests: a temporary game
// directory, a target "ruz" on it and a game driver on one TestSystem.
//
//   class MyTest : public SagaEngineTest {};
//   TEST_F(MyTest, X) { writeRelease(0, firstDemoFiles()); SagaEngine *e = start(); ... }

#include "engines/saga/detection.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"

#include "common/config-manager.h"
#include "test/engines/saga/resource_writer.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>
#include <vector>

namespace SagaFixture {

inline TestSystem &sagaSystem() {
	static TestSystem *system = new TestSystem(320, 200);
	return *system;
}

struct GameFile {
	std::string name;
	Bytes bytes;
};

// The three files of a floppy release of the first game.
inline std::vector<GameFile> firstDemoFiles() {
	return {
		{ "ruz.rsc", resourceFileBytes({ { 1, 2, 3 }, { 4 } }, false) },
		{ "scripts.rsc", resourceFileBytes({ { 9, 9 } }, false) },
		{ "voices.rsc", resourceFileBytes({ {}, { 7, 7, 7 } }, false) },
	};
}

// Each file the release in `row` lists, holding one small resource.
inline std::vector<GameFile> filesOfRow(int row) {
	std::vector<GameFile> files;
	const Saga::SagaGameDescription &d = Saga::description(row);
	const bool bigEndian = (d.features & Saga::kGameFeatureBigEndianData) != 0;
	for (const Common::DetectionFileEntry *f = d.desc.files; f->fileName; ++f)
		files.push_back({ f->fileName, resourceFileBytes({ { 1 } }, bigEndian) });
	return files;
}

// The first row of the game type and language.
inline int rowOf(int gameType, int32 language) {
	for (int row = 0; row < Saga::descriptionCount(); ++row) {
		const Saga::SagaGameDescription &d = Saga::description(row);
		if (d.gameType == gameType && d.desc.language == language && d.desc.platform != Common::kPlatformMacintosh)
			return row;
	}
	return -1;
}

class SagaEngineTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain("ruz");
		conf.setActiveDomain("ruz");
		conf.set("gameid", "saga", "ruz");
		conf.set("path", _game.path().c_str(), "ruz");
		sagaSystem().setEventManager(nullptr);
	}
	void TearDown() override {
		_driver.endEngine();
		Saga::setTestDescription(0, nullptr, 0);
	}

	// Writes the files and makes the release in `row` recognise them.
	void writeRelease(int row, const std::vector<GameFile> &files) {
		std::vector<std::string> sums;
		for (const GameFile &f : files) {
			_game.writeFile(f.name, f.bytes);
			sums.push_back(headChecksum(f.bytes));
		}
		std::vector<const char *> md5s;
		for (const std::string &s : sums)
			md5s.push_back(s.c_str());
		Saga::setTestDescription(row, md5s.data(), (int)md5s.size());
	}

	Saga::SagaEngine *start() {
		return static_cast<Saga::SagaEngine *>(_driver.start(Saga::registerPlugin, _game.path()));
	}

	// A started engine of the release in `row`, or null.
	Saga::SagaEngine *startRow(int row) {
		writeRelease(row, filesOfRow(row));
		return start();
	}

	static Bytes load(Saga::SagaEngine *engine, uint16 type, uint32 number, int serial = 0) {
		Saga::ResourceContext *context = engine->_resource->findContext(type, serial);
		EXPECT_NE(nullptr, context);
		if (!context)
			return Bytes();
		byte *buffer;
		size_t size;
		engine->_resource->loadResource(context, number, buffer, size);
		Bytes result(buffer, buffer + size);
		free(buffer);
		return result;
	}

	TempGameDir _game{ "saga" };
	GameDriver _driver{ sagaSystem() };
};

} // End of namespace SagaFixture

#endif
