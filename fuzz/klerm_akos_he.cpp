// The HE side of AKOS costumes over arbitrary bytes: the input is the
// inside of costume 1's block in a "freddi2" game (HE 80), with its
// condition and jump tables by sequence start, cel lists of conditions and
// the condition commands; an actor with talk and user conditions wears it,
// starts its animations, steps its limbs and is drawn for a number of
// turns, and what its steps queue is carried out. A fatal error is a right
// answer to a bad costume; a crash, a sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/klerm/actor.h"
#include "engines/klerm/costume.h"
#include "engines/klerm/resource.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/akos_writer.h"
#include "test/engines/klerm/stack_assembler.h"
#include "test/engines/klerm/stack_game.h"

namespace {

const int kTurns = 12;

KlermTest::AkosCostume seedCostume() {
	KlermTest::AkosCostume c;
	for (int i = 0; i < 16; i++)
		c.palette[i] = (byte)(i * 3);
	KlermTest::Picture cel(12, 10);
	for (int y = 0; y < 10; y++)
		for (int x = 0; x < 12; x++)
			cel.at(x, y) = (byte)((x + y) % 16);
	c.cels = {{cel, -6, -10, 1, 0}, {cel, -6, -10, 0, 2}};
	// Limb 0: a cel list of conditions. Limb 1 in command mode: a talk
	// condition, a user condition from a variable, the jump while talking,
	// a table jump, a queued line and a frame passed over.
	c.sequences = {0xC0, 0x21, 17, 2, 1, 0, 2, 0, 0, 0, 0, 0x00, 20, 0, 0, 0, 0x01,  // 0
	               0x00,                                                            // 17
	               0xC0, 0x47, 4, 3,                                                // 18
	               0xC0, 0x45, 5, 2, 2,                                             // 22
	               0xC0, 0xA1, 36, 0,                                               // 27
	               0xC0, 0x88, 4,                                                   // 31
	               0xC0, 0xA0, 1, 0,                                                // 34
	               0xC0, 0x8E, 3, 0,                                                // 38
	               0x01, 0xC0, 0xFF};                                               // 42
	c.jumpTable = {17, 42, 36};
	c.conditions = {0x40010000, 0x80010000, 1};
	c.conditionStarts = {{0, 0, 0}, {17, 4, 0}};
	c.jumpStarts = {{0, 0, 0}, {17, 2, 2}};
	for (int dir = 0; dir < 4; dir++) {
		c.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 2, 0, 0}, {1, 6, 17, 25}}});
		c.anims.push_back({KlermTest::akosAnimIndex(2, dir), {{0, 3, 0, 0}, {1, 1, 0, 0}}});
	}
	return c;
}

void writeSeeds(const char *dir) {
	const std::vector<byte> block = KlermTest::akosBlock(seedCostume());
	KlermFuzz::writeSeed(dir, "conditions", std::vector<byte>(block.begin() + 8, block.end()));
}

// The game, made and started once per process: starting it cost more
// than the turns. Its costume's block has room for the largest input the
// run gives; each input takes the place of its data.
struct CostumeGame {
	StackGame g{"freddi2"};
	std::vector<byte> block;

	CostumeGame() {
		KlermTest::Game game = g.game(KlermTest::StackAssembler().stopObjectCode());
		KlermTest::AkosCostume c = seedCostume();
		c.sequences.resize(4096, 0);
		game.akosCostumes.push_back(c);
		block = KlermTest::akosBlock(c);
		g.start(game);
		fuzzCheck(g.e != nullptr);
	}
};

CostumeGame &costumeGame() {
	static CostumeGame *game = new CostumeGame();
	return *game;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	CostumeGame &game = costumeGame();
	return KlermFuzz::runInReusedChild(data, size, [&] {
		Klerm::KlermEngine_v6 *e = game.g.e;
		game.g.t.system.setQuitHook(KlermFuzz::publishCounters);
		// The input in place of the block's data, cut or padded to its
		// size, as costume 1's resource; the actor and the queue as the
		// game started them.
		std::vector<byte> block = game.block;
		KlermFuzz::replaceBlockBody(block, game.block, data, size);
		e->_res->nukeResource(Klerm::rtCostume, 1);
		memcpy(e->_res->createResource(Klerm::rtCostume, 1, (uint32)block.size()), block.data(), block.size());
		e->_akosQueuePos = 0;
		Klerm::Actor *a = e->derefActor(1, "fuzz");
		a->initActor(-1);
		a->setActorCostume(1);
		a->_ignoreBoxes = true;
		a->_position = Common::Point(150, 90);
		memcpy(a->_heSpeechQueue[1].text, "Hi", 3);
		for (int turn = 0; turn < kTurns; turn++) {
			a->_direction = (turn * 90) % 360;
			a->_heIsTalking = turn % 3 == 1;
			a->setAnimVar(4, turn % 3);
			if (turn % 4 == 0)
				e->_costumeLoader->decodeAnimation(a, 1 + turn % 2, 0xFFFF);
			e->_costumeLoader->increaseAnims(a);
			a->_redrawNeeded = true;
			a->drawActorCostume();
			e->akos_processQueue();
		}
	});
}
