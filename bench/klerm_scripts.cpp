// The version-5 script machine: one frame of a script that runs a mixed
// stream of arithmetic, comparisons, jumps and variable reads until its
// break. Reports "opcodes_per_s".

#include <benchmark/benchmark.h>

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

namespace {

const int kLoopsPerFrame = 1000;
// increment, move, add, multiply, expression, subtract, the loop's compare
const int kOpcodesPerLoop = 7;

void BM_ScriptOpcodes(benchmark::State &state) {
	KlermTest::TempDir dir;
	TestSystem system;
	DefaultEventManager events(&system);
	system.setEventManager(&events);
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.loadConfigFile(dir.file("zivezez.ini").c_str());
	registerDefaults();
	conf.addGameDomain("bench");
	conf.setActiveDomain("bench");
	conf.set("gameid", "monkey2");
	conf.set("path", dir.path().c_str());
	Common::File::resetDefaultDirectories();
	Common::File::addDefaultDirectory(dir.path().c_str());

	// Each frame: 1000 rounds of arithmetic over game and local variables.
	KlermTest::Assembler boot;
	size_t frame = boot.here();
	boot.move(0x4000 | 0, 0);
	size_t loop = boot.here();
	boot.increment(0x4000 | 0).move(101, 3).add(101, 7).multiply(101, 3).expression(102, 9, 4, 3).subtract(102, 1);
	KlermTest::Assembler::Label done = boot.jumpUnlessAbove(0x4000 | 0, kLoopsPerFrame - 1);
	boot.breakHere().jumpTo(frame);
	boot.bind(done);
	boot.jumpTo(loop);
	KlermTest::Game game;
	game.rooms.push_back({1, {}});
	game.scripts.push_back({1, 1, boot.code()});
	KlermTest::writeGame(dir.path(), game);

	std::unique_ptr<EnginePluginRecord> record(Klerm::registerEnginePlugin());
	Engine *e = nullptr;
	record->_ef(&system, &e);
	std::unique_ptr<Klerm::KlermEngine> engine(static_cast<Klerm::KlermEngine *>(e));
	engine->init();
	engine->runBootscript();
	for (auto _ : state)
		engine->runAllScripts();
	state.counters["opcodes_per_s"] = benchmark::Counter((double)kLoopsPerFrame * kOpcodesPerLoop,
	                                                     benchmark::Counter::kIsIterationInvariantRate);
	engine.reset();
	system.setEventManager(nullptr);
	Common::File::resetDefaultDirectories();
}
BENCHMARK(BM_ScriptOpcodes);

} // End of anonymous namespace
