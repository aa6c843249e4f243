#ifndef TEST_ENGINES_SAGA_SAGA_FIXTURE_H
#define TEST_ENGINES_SAGA_SAGA_FIXTURE_H

// The GoogleTest fixture of the Saga engine's whole-engine tests, over the
// rig (saga_rig.h): a temporary game directory, the target "ruz" on it and
// a game driver on the one TestSystem.
//
//   class MyTest : public SagaEngineTest {};
//   TEST_F(MyTest, X) { writeRelease(0, firstDemoFiles()); SagaEngine *e = start(); ... }

#include "engines/saga/detection.h"
#include "engines/saga/events.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "engines/saga/script.h"

#include "common/array.h"
#include "common/config-manager.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/resource_writer.h"
#include "test/engines/saga/saga_rig.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>
#include <vector>

namespace SagaFixture {

class SagaEngineTest : public ::testing::Test {
protected:
	void writeRelease(int row, const std::vector<GameFile> &files) { _rig.writeRelease(row, files); }
	Saga::SagaEngine *start() { return _rig.start(); }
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

	// The first English release of the second game, with a module that does
	// nothing, started; null when it does not start.
	Saga::SagaEngine *startSecondGame() {
		GameSpec game;
		game.row = rowOf(Saga::kGameTypeSecond, Common::EN_ANY);
		game.module = idleModuleSpec();
		writeRelease(game.row, gameFiles(game));
		return start();
	}

	// The game of the first row started in the scene, its quit ending go.
	Saga::SagaEngine *startGameIn(const GameSpec &game, int scene) {
		writeRelease(0, gameFiles(game));
		Common::ConfigManager::instance().set("start_scene", scene);
		Saga::SagaEngine *engine = start();
		if (engine)
			_driver.setQuitAction([engine] { engine->_quit = true; });
		return engine;
	}

	// Calls the function of that table row directly, as the byte code's
	// call would, with the arguments in pop order, on a thread of its own
	// (handed out in made); the result. A row past the game's table fails
	// the test and calls nothing (made null, result -99).
	static int16 callScriptFunction(Saga::SagaEngine *engine, int number, const std::vector<int16> &args,
		Saga::ScriptThread **made = nullptr) {
		Saga::Script *script = engine->_script;
		if (made)
			*made = nullptr;
		if (number < 0 || number >= script->scriptFunctionCount()) {
			ADD_FAILURE() << "the game has no script function " << number << " (its table has "
				<< script->scriptFunctionCount() << ")";
			return -99;
		}
		Saga::ScriptThread *thread = script->createThread(0, 0);
		thread->_flags |= Saga::kTFlagFinished;
		for (auto it = args.rbegin(); it != args.rend(); ++it)
			thread->push(*it);
		const Saga::Script::ScriptFunctionEntry &entry = script->scriptFunction(number);
		EXPECT_TRUE(entry.function != nullptr) << entry.name;
		thread->_returnValue = -99;
		bool stop = false;
		if (entry.function)
			(script->*entry.function)(thread, (int)args.size(), stop);
		if (made)
			*made = thread;
		return thread->_returnValue;
	}

	// Queues a one-shot event of that code and operation and runs the list once.
	static void runOneShotEvent(Saga::SagaEngine *engine, int code, int op, void *data = nullptr) {
		Saga::Event event;
		event.type = Saga::kEvTOneshot;
		event.code = code;
		event.op = op;
		event.data = data;
		engine->_events->queueEvent(event);
		engine->_events->process(0);
	}

	// Made for each test, before the members that lend its parts.
	SagaRig _rig;
	TempGameDir &_game = _rig.game();
	GameDriver &_driver = _rig.driver();
};

// A test's list as the engine's own array, for a field a test sets.
template<class T>
Common::Array<T> engineArray(const std::vector<T> &values) {
	Common::Array<T> out;
	for (const T &v : values)
		out.push_back(v);
	return out;
}

} // End of namespace SagaFixture

#endif
