// The AGOS script machine over arbitrary code: the input is the subroutine
// block of an Elvira 1 database over a fixed item tree, loaded as the game
// loads it and run as the start subroutine, the command table and the time
// events, with the VGA ticks of a few waits in between. A fatal error is a
// right answer to bad code (an opcode without handler, a variable out of
// range, a division by zero); a crash, a sanitizer report or a hang is
// not, so each input runs in a child (fuzz/fork_kit.h).
//
// The seeds in fuzz/corpus/agos_script/ are the builder's subroutines;
//   AGOS_SEEDS=<dir> fuzz_agos_script -runs=0
// writes them again.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "common/stream.h"
#include "engines/agos/agos.h"
#include "fuzz/agos_fuzz.h"
#include "fuzz/fork_kit.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

namespace {

using namespace AGOSFixture;

Database treeDatabase() {
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "room", "lamp", "box" };
	db.item(2).properties = { db.roomE1(1, 2, 3), db.genExitE1({ 3, 0, 4 }) };
	db.place(3, 2);
	db.place(4, 2);
	db.item(3).classBits = 2;
	db.item(3).properties = { db.objectE1(1, 1, 4, 0), db.userFlags({ 1, 2 }, 4) };
	db.item(4).properties = { db.objectE1(2, 3, 2, 0), db.container(10, 1), db.chain(3) };
	db.item(5).properties = { db.inherit(4) };
	return db;
}

// The database without its subroutine block's end, for the input to follow.
std::vector<uint8_t> databaseHead() {
	std::vector<uint8_t> bytes = treeDatabase().bytes();
	bytes.resize(bytes.size() - 2);
	return bytes;
}

std::vector<uint8_t> seedSubroutines(int which) {
	Script s(AGOS::kGameTypeElvira1);
	switch (which) {
	case 0:
		s.op(64).word(1).word(7).op(65).word(1).word(30001).op(51).item(3).itemValue(5).op(106).item(2).word(1).word(1);
		break;
	case 1:
		s.op(119).word(1).word(102).op(87).item(4).word(30000).op(85).item(3).op(54).item(3).word(1).word(2);
		break;
	default:
		s.negate().op(6).item(3).op(37).item(3).item(4).op(59).item(2).word(3).op(164);
		break;
	}
	s.end();
	Script other(AGOS::kGameTypeElvira1);
	other.op(12).word(1).op(98).end();
	return tableFile(AGOS::kGameTypeElvira1, { { 101, { Line(s) } }, { 102, { Line(other) } }, { 0, { Line(other, 1, -1, -2) } } });
}

bool setUp() {
	resetEngineEnvironment();
	AGOSFuzz::writeSeedsOnRequest({ seedSubroutines(0), seedSubroutines(1), seedSubroutines(2) });
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool ready = setUp();
	static const std::vector<uint8_t> head = databaseHead();
	(void)ready;
	return ForkFuzz::runInChild([&] {
		AGOSFuzz::PatientPlayer system;
		system.setQuitHook(ForkFuzz::publishCounters);
		std::vector<uint8_t> bytes = head;
		bytes.insert(bytes.end(), data, data + size);
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, elvira1Row());
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		if (!e->readGameDatabase(in))
			return;
		e->runSubroutine(e->getSubroutineByID(101));
		e->setCommand(1, -1, -1);
		e->runSubroutine(e->getSubroutineByID(0));
		for (int i = 0; i < 3 && !e->quitRequested(); i++) {
			system.advanceMillis(2000);
			e->checkTimeEvents();
			e->delay(100);
		}
	});
}
