// Frame indexes of the action sequences over arbitrary bytes: the input is
// "minedriv.flu" of an "ft" game, read by the engine's action-sequence host;
// the host then finds movie positions in it for frames inside and beyond
// the index and switches to every branch, and the boot script plays the
// mine road from the index's frame 420 (a short movie, ended after a number
// of the player's passes). A fatal error is a right answer to a bad file; a
// crash, a sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/klerm/insane/insane.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/smush_writer.h"
#include "test/engines/klerm/stack_game.h"

namespace {

const byte kOpKernelSet = 0xC9;
const int kSequenceArray = 233;
// Passes of the player (10 ms each) before the movie is ended.
const int kMaxWaits = 200;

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
	// Frame 420 at the road movie's second frame.
	std::vector<uint32> road(430, 0x400);
	road[420] = 0x31E;
	KlermFuzz::writeSeed(dir, "road", KlermTest::frameIndex(1, false, road));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::vector<byte> file(data, data + size);
	static KlermTarget *target = nullptr;
	return KlermFuzz::playOnKeptEngine(
	    data, size,
	    [&](KlermTarget &t) {
		    target = &t;
		    // The game and the movie, made once.
		    static KlermFuzz::FolderFiles game;
		    game.write(t, [&] {
			    KlermTest::StackAssembler boot;
			    boot.dimArray(KlermTest::kDimInt, kSequenceArray, 400).arrayWrite(kSequenceArray, 0, 6);
			    boot.list({6, 1}).call(kOpKernelSet).stopObjectCode();
			    writeStackGame(t.dir, "ft", stackGame(boot, 7));
			    KlermTest::Movie road;
			    road.frames.resize(3);
			    t.dir.writeFile("minedriv.san", KlermTest::movieFile(road));
		    });
		    t.dir.writeFile("minedriv.flu", file);
	    },
	    1,
	    [&](Klerm::KlermEngine *e) {
		    // The hook keeps its own count: it runs long after this returns.
		    target->system.setDelayHook([e, waits = 0](uint) mutable {
			    if (++waits > kMaxWaits)
				    e->_movieShouldFinish = 1;
		    });
		    Klerm::KlermEngine_v7 *v7 = static_cast<Klerm::KlermEngine_v7 *>(e);
		    if (!v7->_insane)
			    return;
		    // The action sequences read their files when they are made, at
		    // the engine's start: on a kept engine they are made anew for
		    // this input's file.
		    delete v7->_insane;
		    v7->_insane = new Klerm::Insane(v7);
		    v7->_insane->setPlayer(v7->_smushPlayer);
		    Klerm::Insane *insane = v7->_insane;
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
