// The Klerm AKOS costume over arbitrary bytes: the input is the inside of
// costume 1's block in a "dig" game; an actor wears it, starts its
// animations in each facing, steps its limbs and is drawn for a number of
// turns, scaled and not, and what its steps queue is carried out. A fatal
// error is a right answer to a bad costume; a crash, a sanitizer report or
// a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/klerm/actor.h"
#include "engines/klerm/costume.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/akos_writer.h"
#include "test/engines/klerm/stack_assembler.h"

namespace {

const int kTurns = 12;

KlermTest::AkosCostume seedCostume(int codec) {
	KlermTest::AkosCostume c;
	c.codec = codec;
	for (int i = 0; i < 16; i++)
		c.palette[i] = (byte)(i * 3);
	KlermTest::Picture cel(12, 10);
	for (int y = 0; y < 10; y++)
		for (int x = 0; x < 12; x++)
			cel.at(x, y) = (byte)(codec == 1 ? (x + y) % 16 : (x / 3 + y) % 200);
	c.cels = {{cel, -6, -10, 1, 0}, {cel, -6, -10, 0, 2}};
	// Cel 0; then in command mode a variable, a test and its end, a queued
	// z-plane, a cel list and the end.
	c.sequences = {0x00, 0x01, 0xC0, 0x10, 3, 0, 2, 0xC0, 0x92, 4, 0, 2, 0xC0, 0x83, 1, 0xC0, 0x9F,
	               0xC0, 0x20, 0x02, 0, 0, 0, 0, 0x00, 4, 0, 2, 0, 0x01, 0xC0, 0xFF};
	c.jumpTable = {0, 2};
	for (int dir = 0; dir < 4; dir++) {
		c.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 2, 0, 1}, {1, 6, 2, 28}}});
		c.anims.push_back({KlermTest::akosAnimIndex(2, dir), {{0, 3, 0, 1}, {1, 4, 0, 0}}});
	}
	return c;
}

void writeSeeds(const char *dir) {
	for (int codec : {1, 5, 16}) {
		const std::vector<byte> block = KlermTest::akosBlock(seedCostume(codec));
		const char *names[] = {"codec1", "codec5", "codec16"};
		KlermFuzz::writeSeed(dir, names[codec == 1 ? 0 : codec == 5 ? 1 : 2], std::vector<byte>(block.begin() + 8, block.end()));
	}
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// The seed's codec comes from the input's header, so one seed block
	// serves: its size is the largest of the three.
	return KlermFuzz::playOnKeptEngine(data, size,
	    [&](KlermTarget &t) {
		    KlermTest::Game game;
		    game.version = 7;
		    game.rooms.push_back({1, {}});
		    game.scripts.push_back({1, 1, KlermTest::StackAssembler().stopObjectCode().code()});
		    KlermTest::AkosCostume c = seedCostume(1);
		    // Room for the largest input the run gives.
		    c.sequences.resize(4096, 0);
		    game.akosCostumes.push_back(c);
		    std::vector<byte> disk = KlermTest::diskFile(game);
		    KlermFuzz::replaceBlockBody(disk, KlermTest::akosBlock(c), data, size);
		    t.dir.writeFile("dig.la0", KlermTest::indexFile(game));
		    t.dir.writeFile("dig.la1", disk);
	    },
	    0,
	    [](Klerm::KlermEngine *e) {
		    Klerm::Actor *a = e->derefActor(1, "fuzz");
		    a->setActorCostume(1);
		    a->_ignoreBoxes = true;
		    a->_position = Common::Point(150, 90);
		    for (int turn = 0; turn < kTurns; turn++) {
			    a->_direction = (turn * 90) % 360;
			    a->_scaleH = a->_scaleV = turn % 3 == 0 ? 100 : 255;
			    if (turn % 4 == 0)
				    e->_costumeLoader->decodeAnimation(a, 1 + turn % 2, 0xFFFF);
			    e->_costumeLoader->increaseAnims(a);
			    a->_redrawNeeded = true;
			    a->drawActorCostume();
			    e->akos_processQueue();
		    }
	    },
	    "dig");
}
