// The Klerm script machine of versions 1 and 2 over arbitrary byte code:
// the input is the boot script of the small version-2 game (a room with a
// door and boxes, the sentence and input scripts), played for a number of
// frames with a click on the verb area and one in the room. Operands,
// jumps, byte variables, bit flags, sentences, verbs and cutscenes all come
// from the input. A fatal error is a right answer to bad byte code; a
// crash, a sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/program_game.h"

namespace {

using KlermTest::V2Assembler;

const int kFrames = 20;

void writeSeeds(const char *dir) {
	V2Assembler room;
	room.assignVarByte(0, 1).lights(11, 0, 0).putActorInRoom(1, 1).putActor(1, 5, 50).loadRoom(1);
	room.cursorCommand((0xF7 << 8) | 1).newVerb(5, 1, 20, 1, "Open").doSentence(5, 30, 0, 2).doSentence(5, 30, 0, 0);
	room.walkActorToObject(1, 30).pickupObject(30).breakHere().stopObjectCode();
	KlermFuzz::writeSeed(dir, "room", room.code());

	V2Assembler flags;
	flags.assignVarByte(15, 120).moveVar(100, 15).setBitVar(0x700, 0x13, 1).getBitVar(101, 0x700, 0x13);
	flags.setState(30, 8).clearState(30, 2).addIndirect(15, 3).cutscene().print(255, "Hello").waitForMessage();
	flags.endCutscene().delay(3).stopObjectCode();
	KlermFuzz::writeSeed(dir, "flags", flags.code());
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return KlermFuzz::playOnKeptEngine(data, size,
	    [&](KlermTarget &t) {
		    KlermTest::V2Game game = KlermTest::v2SentenceGame();
		    game.scripts[0].code.assign(data, data + size);
		    KlermTest::writeV2Game(t.dir, game);
		    // A click on the verb area.
		    t.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 12, 162));
		    t.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 12, 162));
		    t.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 12, 162));
	    },
	    kFrames, nullptr, "maniac");
}
