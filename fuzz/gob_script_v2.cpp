// A version-2 play loop whose first script is arbitrary byte code: a
// version-2 engine (version 3's or Bargon Attack's by the input's first
// byte) runs it until it ends or polls for the player for the first time
// (a quit is waiting then). Repeated assignments, the variable stack,
// sub-TOTs, data files, switches, sounds, scrolling and videos all take
// their operands from the input. A fatal error is a right answer to bad
// byte code (one child runs input after input); a crash, a sanitizer
// report or a hang is not.
//
// Seeds: GOB_SEEDS=<dir> fuzz_gob_script_v2 -runs=0

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "common/events.h"
#include "engines/gob/game.h"
#include "engines/gob/gob.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/gob_fuzz.h"
#include "test/engines/gob/imd_writer.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sound_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

using namespace GobFixture;

// The TOT around the input's script, with a sprite, a sound and two
// functions; a sub-TOT, a data file and a video lie beside it.
Bytes totAround(const Bytes &script) {
	TotFile tot;
	tot.version = '2';
	tot.script = script;
	tot.resources = { { rawSprite(Bytes(16 * 4, 7)), 16, 4 }, { writeSnd(Bytes(32, 0x80), 8000) } };
	tot.functions = { block({ cmd(0, 9, { var(30), expr({ imm(1) }) }) }), block({}) };
	// A text item: a rectangle, its end, runs, a move, a collision and a
	// coordinate group.
	tot.texts = { Bytes({ 0, 0, 0, 0, 9, 0, 9, 0, 0, 0xFF, 0xFF, 'A', 'B', 2, 4, 0, 5, 0, 'C', 6, 0x81, 2, 0, 'D',
	                      10, 1, 1, 0, 2, 0, 1 }) };
	return writeTot(tot);
}

// The interpreters the input's first byte picks from.
const Version kVersions[] = { kVersion2, kVersion3, kBargon };

Bytes seedOf(Version version, const Bytes &script) {
	byte index = 0;
	while (kVersions[index] != version)
		index++;
	return join({ u8(index), script });
}

void writeSeeds(const char *dir) {
	writeSeedFile(dir, "stores",
	              seedOf(kVersion2, block({ storeRepeated(var16(50), { expr({ imm(1) }), expr({ imm(2) }) }),
	                      drawOp(0x42, { u8(2), expr({ var(20) }), strVar(30), u8(0) }),
	                      drawOp(0x43, { u8(2), strVar(30), var(21) }),
	                      join({ u8(funcOpcode(0, 5)), var16(40), u8(1), Bytes({ 21, 7, 99 }), block({}), u8(0xFB),
	                             u8(0x40), block({}) }) })));
	writeSeedFile(dir, "files",
	              seedOf(kVersion2, block({ cmd(3, 15, { expr({ str("data.bin") }), var(30) }),
	                      cmd(4, 13, { expr({ str("data.bin") }), var(40), val(0), expr({ imm(-2) }) }),
	                      cmd(3, 10, { val(5), w16(1) }), totSub("sub", 1),
	                      cmd(1, 1, { val(2), val(3), val(16), val(4), val(0), Bytes({ 'A', '.', 18, 5, 0, 0, 200 }) }) })));
	writeSeedFile(dir, "screen",
	              seedOf(kVersion2, block({ drawOp(0x80, { w16(0x0014), val(640), val(200) }),
	                      drawOp(0x81, { val(0), val(0), val(320), val(0), val(40), val(0) }),
	                      drawOp(0x82, { val(-1), val(0) }),
	                      drawOp(0x83, { expr({ str("clip.imd") }), val(0), val(0), val(0), val(-1), val(0), val(0),
	                                     val(0), val(255) }),
	                      cmd(1, 7, { w16(1), val(2), val(9) }), cmd(4, 8) })));
	writeSeedFile(dir, "textparts",
	              seedOf(kVersion3, block({ cmd(1, 10, { w16(0), strVar(40), val(0) }), cmd(1, 10, { w16(0), strVar(40), val(2) }),
	                                        cmd(1, 10, { w16(0), strVar(40), val(-3) }),
	                                        cmd(3, 2, { w16(21), w16(20), val(0), val(0), val(8), val(8), val(0), val(0), w16(0) }) })));
	writeSeedFile(dir, "intro",
	              seedOf(kBargon, block({ goblinCall(0, { 1 }), goblinCall(11, {}), goblinCall(5, {}),
	                                      drawOp(0x80, { w16(0x0014), val(640), val(200) }), goblinCall(3, {}),
	                                      goblinCall(4, {}) })));
}

// The files beside the TOT, the same for every input (packing the picture
// took a tenth of an input's time): a sub-TOT, a data file, two videos, a
// packed picture and its palette.
const std::vector<std::pair<std::string, Bytes>> &filesBeside() {
	static const std::vector<std::pair<std::string, Bytes>> files = [] {
		TotFile sub;
		sub.version = '2';
		sub.script = block({ cmd(0, 9, { var(31), expr({ imm(2) }) }) });
		ImdVideo video;
		video.width = 8;
		video.height = 4;
		video.frames = { imdPicture(2, Bytes(32, 5)), imdEnd() };
		return std::vector<std::pair<std::string, Bytes>>{ { "sub.TOT", writeTot(sub) },
			                                              { "data.bin", Bytes(64, 3) },
			                                              { "clip.imd", writeImd(video) },
			                                              { "scbb.imd", writeImd(video) },
			                                              { "2ille.ims", lzssSpriteV1(Bytes(320 * 200, 4)) },
			                                              { "2ou2.clt", Bytes(768, 9) } };
	}();
	return files;
}

// A rig of each version, all made in the parent once.
const size_t kVersionCount = ARRAYSIZE(kVersions);

GobFixture::Rig &rigOf(size_t index) {
	static GobFixture::Rig *rigs[kVersionCount];
	if (!rigs[0]) {
		for (size_t i = 0; i < kVersionCount; i++)
			rigs[i] = &GobFuzz::makeRig(kVersions[i]);
	}
	return *rigs[index];
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	GobFuzz::writeSeedsOnRequest(writeSeeds);
	const size_t version = size > 0 ? data[0] % kVersionCount : 0;
	GobFixture::Rig &r = rigOf(version);
	fuzzCheck(r.engine != nullptr);
	const Bytes script(data + (size > 0 ? 1 : 0), data + size);
	return ForkFuzz::runInReusedChild(1, [&] {
		GobFuzz::freshEngine(r);
		fuzzCheck(r.engine != nullptr);
		GobFuzz::pollSooner(r);
		Gob::GobEngine &vm = *r.engine;
		r.system->setQuitHook(ForkFuzz::publishCounters);
		r.game->writeFile("fuzz.tot", totAround(script));
		for (const auto &file : filesBeside())
			r.game->writeFile(file.first, file.second);
		r.game->removeNotRewritten();
		strcpy(vm._game->_totName, "fuzz.tot");
		r.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		vm._game->start();
	}, data, size);
}
