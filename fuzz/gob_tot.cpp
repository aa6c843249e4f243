// A TOT file of arbitrary bytes: its tables are loaded, every resource and
// text looked up, and the script is read as a run of expressions by both
// parser versions until it ends. Nothing may read outside the TOT, the
// IM data or the variables, and every run must end.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/parse.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/gob/rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static GobFixture::Rig *rig = new GobFixture::Rig();
	static std::vector<byte> variables(1024);
	Gob::GobEngine &engine = *rig->engine;
	Gob::Game &game = *engine._game;
	Gob::Global &global = *engine._global;

	game.freeTotTables();
	game._totData = new byte[size + 1];
	if (size)
		memcpy(game._totData, data, size);
	game._totSize = (uint32)size;
	strcpy(game._totName, "fuzz.tot");
	game.loadTotTables();
	if (game._resTable)
		for (int16 i = -1; i <= game._resTable->count; i++)
			game.loadTotResource(i);
	if (game._textTable) {
		uint32 textSize;
		for (int16 i = -1; i <= game._textTable->count; i++)
			if (const byte *t = game.textData(i, &textSize))
				fuzzCheck(t >= game._totData && t + textSize <= game._totData + game._totSize);
	}

	std::fill(variables.begin(), variables.end(), 0);
	global._variables = variables.data();
	global._variablesSize = (uint32)variables.size();
	Gob::Parse_v1 v1(&engine);
	Gob::Parse_v2 v2(&engine);
	for (Gob::Parse *parse : { (Gob::Parse *)&v1, (Gob::Parse *)&v2 }) {
		global._scriptPtr = game._totData;
		int steps = 0;
		while (global._scriptPtr < game._totData + game._totSize && steps++ < 4096) {
			const byte *before = global._scriptPtr;
			byte type;
			switch (steps % 4) {
			case 0:
				parse->parseExpr(99, &type);
				break;
			case 1:
				parse->parseValExpr(99);
				break;
			case 2:
				parse->parseVarIndex();
				break;
			default:
				parse->skipExpr(99);
				break;
			}
			fuzzCheck(strlen(global._resultString) < Gob::Global::kResultStringSize);
			fuzzCheck(global._scriptPtr <= game._totData + game._totSize);
			if (global._scriptPtr == before)
				global._scriptPtr++;
		}
	}
	global._variables = nullptr;
	global._variablesSize = 0;
	game.freeTotTables();
	return 0;
}
