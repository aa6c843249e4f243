// Frame indexes of the action sequences over arbitrary bytes: the input is
// "minedriv.flu" of an "ft" game, read by the engine's action-sequence host;
// the host then finds movie positions in it for frames inside and beyond
// the index and switches to every branch. A fatal error is a right answer
// to a bad file; a crash, a sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/klerm/insane/insane.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/smush_writer.h"
#include "test/engines/klerm/stack_game.h"

namespace {

std::vector<uint32> offsets(int frames) {
	std::vector<uint32> v;
	for (int i = 0; i < frames; i++)
		v.push_back(0x400 + i * 0x80);
	return v;
}

void writeSeeds(const char *dir) {
	KlermFuzz::writeSeed(dir, "old", KlermTest::frameIndex(1, false, offsets(40)));
	KlermFuzz::writeSeed(dir, "flup", KlermTest::frameIndex(2, true, offsets(40)));
	KlermFuzz::writeSeed(dir, "short", {'F', 'L', 'U', 'P', 0, 0, 0, 2, 0, 0, 1});
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::vector<byte> file(data, data + size);
	return KlermFuzz::playInChild(
	    [&](KlermTarget &t) {
		    writeStackGame(t.dir, "ft", stackGame(KlermTest::StackAssembler().stopObjectCode(), 7));
		    t.dir.writeFile("minedriv.flu", file);
	    },
	    1,
	    [&](Klerm::KlermEngine *e) {
		    Klerm::Insane *insane = static_cast<Klerm::KlermEngine_v7 *>(e)->_insane;
		    if (!insane)
			    return;
		    const byte *flu = insane->_fluData[3];
		    for (int frame : {-1, 0, 1, 29, 30, 1299, 100000})
			    insane->smush_setupSanWithFlu("minedriv.san", 0, -1, -1, 0, flu, frame);
		    for (int n = 0; n < Klerm::Insane::kFluConfigs; n++) {
			    insane->_sceneSwitchQueued = 0;
			    insane->queueFluConfigSwitch(n);
		    }
	    },
	    "ft");
}
