// The expression parser on a script of the kinds of expressions a game
// room runs every frame (arithmetic on variables, array lookups,
// comparisons joined by and/or, string compares): expressions per second.

#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/parse.h"
#include "test/engines/gob/rig.h"

namespace {

const std::vector<byte> &script() {
	static std::vector<byte> code;
	if (code.empty()) {
		const std::vector<byte> expressions[] = {
			// var2 * 3 + var5 - 7
			{ 23, 2, 0, 5, 20, 3, 0, 2, 23, 5, 0, 3, 20, 7, 0, 99 },
			// (var1 > 10 and var2 < 200) or var3 == 4
			{ 9, 23, 1, 0, 34, 20, 10, 0, 31, 23, 2, 0, 32, 20, 200, 0, 10, 30, 23, 3, 0, 36, 20, 4, 0, 99 },
			// array 10 [var4][2] of 8x4
			{ 26, 10, 0, 2, 8, 4, 23, 4, 0, 12, 20, 2, 0, 12, 99 },
			// "look" == string var 40
			{ 22, 'l', 'o', 'o', 'k', 0, 36, 25, 40, 0, 99 },
			// (var6 + 16) / 2 % 5
			{ 9, 23, 6, 0, 2, 20, 16, 0, 10, 6, 20, 2, 0, 7, 20, 5, 0, 99 },
		};
		for (int repeat = 0; repeat < 40; repeat++)
			for (const std::vector<byte> &e : expressions)
				code.insert(code.end(), e.begin(), e.end());
	}
	return code;
}

void BM_GobParseExpr(benchmark::State &state) {
	static GobFixture::Rig rig;
	Gob::GobEngine &engine = *rig.engine;
	std::vector<byte> variables(512);
	for (size_t i = 0; i < variables.size(); i++)
		variables[i] = (byte)(i * 7);
	memcpy(&variables[160], "look", 5);
	engine._global->_variables = variables.data();
	engine._global->_variablesSize = (uint32)variables.size();
	Gob::Game &game = *engine._game;
	game.freeTotTables();
	game._totData = new byte[script().size()];
	memcpy(game._totData, script().data(), script().size());
	game._totSize = (uint32)script().size();
	Gob::Parse_v1 parse(&engine);

	int64_t expressions = 0;
	for (auto _ : state) {
		engine._global->_scriptPtr = game._totData;
		const byte *end = game._totData + game._totSize;
		byte type;
		while (engine._global->_scriptPtr < end) {
			parse.parseExpr(99, &type);
			expressions++;
		}
		benchmark::DoNotOptimize(engine._global->_resultValue);
	}
	state.counters["expressions/s"] = benchmark::Counter((double)expressions, benchmark::Counter::kIsRate);
	engine._global->_variables = nullptr;
	engine._global->_variablesSize = 0;
	game.freeTotTables();
}
BENCHMARK(BM_GobParseExpr);

} // End of anonymous namespace
