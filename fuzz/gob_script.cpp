// A version-1 game whose first script is arbitrary byte code: the start-up,
// the play loop and the interpreter run it until it ends or polls for the
// player for the first time (a quit is waiting then). Blocks, opcodes,
// expressions, offsets, areas, fields and resources all come from the
// input. A fatal error is a right answer to bad byte code (one child runs
// input after input); a crash, a sanitizer report or a hang is not.
//
// Seeds: GOB_SEEDS=<dir> fuzz_gob_script -runs=0

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "common/events.h"
#include "engines/gob/gob.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/gob_fuzz.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

using namespace GobFixture;

// The TOT around the input's script: a sprite, a palette and a text item
// for the script to use.
Bytes totAround(const Bytes &script) {
	TotFile tot;
	tot.script = script;
	tot.resources = { { rawSprite(Bytes(16 * 4, 7)), 16, 4 }, { Bytes(768, 20), 0, 0 } };
	TextItem item;
	item.right = 60;
	item.bottom = 20;
	item.background = 3;
	item.shapes = { { 0, 0, 10, 10, 0x12 } };
	item.stream = join({ textPosition(2, 2), Bytes({ 'A', 0xBA }) });
	item.variables = { { 3, 20 } };
	tot.texts = { writeTextItem(item) };
	return writeTot(tot);
}

Bytes fill(int16 x, int16 y, int16 color) {
	return cmd(3, 3, { w16(101), val(x), val(y), val(10), val(10), val(color) });
}

void writeSeeds(const char *dir) {
	writeSeedFile(dir, "drawing",
	              block({ fill(10, 10, 4), cmd(0, 10, { w16(0), val(50), val(50), u8(0), u8(0) }),
	                      cmd(1, 3, { u8(0x80 | 53), w16(1) }), cmd(0, 2, { w16(0) }),
	                      cmd(1, 1, { val(20), val(80), val(16), val(7), val(0), Bytes({ 'A', '.', 23, 5, 0, 0, 200 }) }),
	                      cmd(1, 5, { val(0), val(0), val(32), val(32) }), cmd(1, 6) }));
	writeSeedFile(dir, "control",
	              block({ cmd(0, 9, { var(30), expr({ imm(3) }) }),
	                      join({ u8(funcOpcode(0, 7)), expr({ var(30), op(34), imm(0) }),
	                             block({ cmd(0, 9, { var(30), expr({ var(30), op(3), imm(1) }) }) }) }),
	                      join({ u8(funcOpcode(0, 5)), var(30), u8(1), expr({ imm(0) }), block({ fill(0, 0, 2) }), u8(0xFB) }),
	                      cmd(0, 9, { strVar(40), expr({ str("Hello") }) }), cmd(4, 1, { strVar(40) }),
	                      cmd(4, 4, { strVar(40), expr({ str("l") }), var(50) }),
	                      cmd(1, 2, { u8(4), Bytes({ 'n', 'e', 'x', 't' }) }) }));
	CollisionBlock screen;
	AreaDecl area;
	area.left = 10;
	area.top = 10;
	area.width = 20;
	area.height = 20;
	area.second = block({ fill(0, 0, 5) });
	AreaDecl field;
	field.kind = 6;
	field.left = 40;
	field.top = 40;
	field.width = 8;
	field.height = 10;
	field.fieldVar = 60;
	field.answers = { "YES" };
	field.second = block({});
	screen.areas = { area, field };
	const Bytes waitForPlayer = collisionBlock(screen);
	const Bytes main = block({ cmd(0, 0, { w16((int16)(totScriptOffset() + 7)) }) });
	writeSeedFile(dir, "screen", join({ main, waitForPlayer }));
}

GobFixture::Rig &rig() {
	static GobFixture::Rig *r = &GobFuzz::makeRig(GobFixture::kVersion1);
	return *r;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	GobFuzz::writeSeedsOnRequest(writeSeeds);
	GobFixture::Rig &r = rig();
	fuzzCheck(r.engine != nullptr);
	const Bytes script(data, data + size);
	// One child plays input after input, each on an engine of its own.
	return ForkFuzz::runInReusedChild(1, [&] {
		GobFuzz::freshEngine(r);
		fuzzCheck(r.engine != nullptr);
		GobFuzz::pollSooner(r);
		r.system->setQuitHook(ForkFuzz::publishCounters);
		r.game->writeFile("fuzz.tot", totAround(script));
		r.game->removeNotRewritten();
		r.engine->_startTot = "fuzz.tot";
		r.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		r.engine->go();
	}, data, size);
}
