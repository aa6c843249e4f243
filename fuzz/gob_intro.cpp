// Gob's font list "intro.inf" over arbitrary bytes: the input is the file,
// in a version-1 game that also holds two fonts ("small.let", "wide.let")
// and a first script that ends at once. The start-up reads the list and
// loads the fonts it names, then the script runs until the player is first
// polled (a quit is waiting then). The reader is the start-up's own, so
// each input runs a whole start; a fatal error is a right answer, so the
// inputs play in a reused child (fuzz/fork_kit.h); a crash, a sanitizer
// report or a hang is a finding.
//
// Seeds: GOB_SEEDS=<dir> fuzz_gob_intro -runs=0

#include <stddef.h>
#include <stdint.h>

#include <string>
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

Bytes textOf(const std::string &s) {
	return Bytes(s.begin(), s.end());
}

void writeSeeds(const char *dir) {
	writeSeedFile(dir, "two_fonts", textOf("small\r\nwide\r\n"));
	writeSeedFile(dir, "missing_and_long", textOf("nothere\r\nsmall\r\nanamelongerthanfifteen\r\nwide"));
}

GobFixture::Rig &rig() {
	static GobFixture::Rig *r = &GobFuzz::makeRig(GobFixture::kVersion1);
	return *r;
}

const Bytes &firstScript() {
	static const Bytes *tot = nullptr;
	if (!tot) {
		TotFile file;
		file.script = block({});
		tot = new Bytes(writeTot(file));
	}
	return *tot;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	GobFuzz::writeSeedsOnRequest(writeSeeds);
	GobFixture::Rig &r = rig();
	fuzzCheck(r.engine != nullptr);
	const Bytes inf(data, data + size);
	const Bytes &tot = firstScript();
	// One child plays input after input, each on an engine of its own.
	return ForkFuzz::runInReusedChild(1, [&] {
		GobFuzz::freshEngine(r);
		fuzzCheck(r.engine != nullptr);
		r.system->setQuitHook(ForkFuzz::publishCounters);
		r.game->writeFile("fuzz.tot", tot);
		r.game->writeFile("intro.inf", inf);
		r.game->writeFile("small.let", solidLetFont('A', 'C'));
		LetFont wide;
		wide.width = 16;
		wide.height = 4;
		wide.first = 32;
		wide.last = 33;
		wide.glyphs = { Bytes(8, 0), Bytes(8, 0xFF) };
		wide.widths = { 5, 16 };
		r.game->writeFile("wide.let", writeLetFont(wide));
		r.game->removeNotRewritten();
		r.engine->_startTot = "fuzz.tot";
		r.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		r.engine->go();
	}, data, size);
}
