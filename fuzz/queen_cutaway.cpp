// Arbitrary bytes as a Queen .CUT file: read and checked by the cutaway, and
// when it is taken, played in a small world of three rooms (see
// queen_fuzz_world.h). The first byte chooses the file's name and how many
// waits pass before Escape skips the scene; the rest is the file after its
// 20-byte header. A scene the file makes unskippable is played as a
// skippable one unless the first byte's top bit asks to keep it, in which
// case it is only read: its waits are the file's to choose.

#include <stddef.h>
#include <stdint.h>
#include <ctype.h>
#include <string.h>

#include "common/util.h"
#include "engines/engine.h"
#include "engines/queen/bankman.h"
#include "engines/queen/cutaway.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "fuzz/queen_fuzz_world.h"

namespace {

const char *const kNames[4] = { "c1a.CUT", "COMIC.CUT", "c41f.CUT", "c62c.CUT" };

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	FuzzInput input(data, size);
	const uint8 control = input.frontByte();
	const char *name = kNames[control & 3];
	std::vector<byte> file(20, 0);
	const std::vector<byte> body = input.rest();
	file.insert(file.end(), body.begin(), body.end());
	bool play = true;
	if (file.size() >= 24 && (file[22] & 0x80)) {
		const int16 count = (int16)((file[22] << 8) | file[23]);
		if (control & 0x80) {
			play = false;
		} else if (count != -32768) {
			file[22] = (byte)((uint16)-count >> 8);
			file[23] = (byte)(uint16)-count;
		}
	}

	QueenFuzzSystem &system = queenFuzzSystem();
	// The data file's table holds names in capitals.
	std::string entryName = name;
	for (char &c : entryName)
		c = (char)toupper((unsigned char)c);
	queenFuzzGame().writeDataFile({ { entryName, file } });
	Queen::QueenEngine *engine = new Queen::QueenEngine(&system);
	// Without an engine in g_engine a fatal error skips the debugger console
	// and traps in the system's quit, so the fuzzer keeps the input.
	g_engine = 0;
	engine->init();
	Queen::Logic *logic = engine->logic();
	queenFuzzCheck(logic->tablesComplete());
	engine->input()->fastMode(true);
	engine->talkSpeed(Queen::QueenEngine::MAX_TEXT_SPEED);
	logic->startGame();
	logic->entryObj(1);
	// The room the scene starts in is shown without its fade: the input
	// steers none of it, and the scene's own rooms still fade.
	logic->displayRoom(1, Queen::RDM_NOFADE_JOE, 100, 1, false);
	logic->gameState(Queen::VAR_HOTEL_ITEMS_REMOVED, 1);

	// Escape comes after 1 to 249 waits of the scene; each frame waits at
	// least once.
	system.script(((control >> 2) & 0x1F) * 8 + 1);
	{
		Queen::Cutaway cutaway(name, engine);
		if (cutaway.loaded()) {
			// Every record takes at least 17 words and a person count.
			queenFuzzCheck(cutaway.objectCount() >= 0 && (size_t)cutaway.objectCount() * 36 <= file.size() - 20);
			for (int i = 0; i < cutaway.objectCount(); ++i) {
				queenFuzzCheck(cutaway.animCount(i) <= Queen::Cutaway::MAX_FRAMES_PER_ANIM);
				queenFuzzCheck(cutaway.object(i).personCount >= 0 &&
				               cutaway.object(i).personCount <= Queen::Cutaway::MAX_PERSON_COUNT);
				queenFuzzCheck(cutaway.sentence(i).size() <= Queen::Cutaway::MAX_STRING_LENGTH);
			}
			for (int i = 0; i < Queen::Cutaway::MAX_BANK_NAME_COUNT; ++i)
				queenFuzzCheck(cutaway.bankName(i).size() <= Queen::Cutaway::MAX_FILENAME_LENGTH);
			if (play) {
				char next[20];
				memset(next, 'x', sizeof(next));
				cutaway.run(next);
				queenFuzzCheck(memchr(next, 0, sizeof(next)) != 0);
				queenFuzzCheck(!engine->input()->cutawayRunning());
				queenFuzzCheck(!engine->input()->cutawayQuit());
				queenFuzzCheck(!engine->bankMan()->isLoaded(8));
				queenFuzzCheck(logic->currentRoom() >= 1 && logic->currentRoom() <= logic->numRooms());
			}
		}
	}
	delete engine;
	return 0;
}
