// The AGOS script machine over arbitrary code: the front byte picks the
// game type (and so its opcode table), the rest is the subroutine block of
// that game's database over a fixed item tree, loaded as the game loads it
// and run as the start subroutine, the command table and the time events,
// with the VGA ticks of a few waits in between. A fatal error is a
// right answer to bad code (an opcode without handler, a variable out of
// range, a division by zero); a crash, a sanitizer report or a hang is
// not, so the inputs run in a child (fuzz/fork_kit.h), one after another,
// each on an engine of its own.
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
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

namespace {

using namespace AGOSFixture;

const int kGames[] = { AGOS::kGameIdElvira1, AGOS::kGameIdElvira2, AGOS::kGameIdWaxworks, AGOS::kGameIdSimon1Dos,
	AGOS::kGameIdSimon2, AGOS::kGameIdFeeble, AGOS::kGameIdDimp };
const size_t kGameCount = sizeof(kGames) / sizeof(kGames[0]);

Database treeDatabase(int type) {
	Database db(type);
	db.strings = { "room", "lamp", "box" };
	if (type == AGOS::kGameTypeElvira1)
		db.item(2).properties = { db.roomE1(1, 2, 3), db.genExitE1({ 3, 0, 4 }) };
	else
		db.item(2).properties = { db.room(1, { 0, 4, 0, 0, 0, 0 }) };
	db.place(3, 2);
	db.place(4, 2);
	db.item(3).classBits = 2;
	if (type == AGOS::kGameTypeElvira1) {
		db.item(3).properties = { db.objectE1(1, 1, 4, 0), db.userFlags({ 1, 2 }, 4) };
		db.item(4).properties = { db.objectE1(2, 3, 2, 0), db.container(10, 1), db.chain(3) };
	} else {
		db.item(3).properties = { db.object(0x17, { 1, 2, 3, 4 }, 1), db.userFlags({ 1, 2, 3, 4 }) };
		db.item(4).properties = { db.object(0x1, { 2 }, 2), db.container(10, 1), db.chain(3) };
	}
	db.item(5).properties = { db.inherit(4) };
	return db;
}

// The database without its subroutine block's end, for the input to follow.
std::vector<uint8_t> databaseHead(int type) {
	std::vector<uint8_t> bytes = treeDatabase(type).bytes();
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

// The later games' seeds: arithmetic, a bit and a time event in their numbers.
std::vector<uint8_t> laterSeed(size_t game) {
	const int type = AGOSFixture::releaseRow(kGames[game])->gameType;
	const bool words = type == AGOS::kGameTypePuzzlePack;
	Script s(type);
	s.op(42);
	if (words)
		s.word(1);
	else
		s.byteArg(1);
	s.word(7).op(153);
	if (words)
		s.word(5);
	else
		s.byteArg(5);
	s.op(76).word(1).word(102).end();
	Script other(type);
	other.op(69).end();
	std::vector<uint8_t> seed(1, (uint8_t)game);
	const std::vector<uint8_t> block = tableFile(type, { { 101, { Line(s) } }, { 102, { Line(other) } } });
	seed.insert(seed.end(), block.begin(), block.end());
	return seed;
}

std::vector<uint8_t> elvira1Seed(int which) {
	std::vector<uint8_t> seed(1, 0);
	const std::vector<uint8_t> block = seedSubroutines(which);
	seed.insert(seed.end(), block.begin(), block.end());
	return seed;
}

bool setUp() {
	resetEngineEnvironment();
	std::vector<std::vector<uint8_t>> seeds = { elvira1Seed(0), elvira1Seed(1), elvira1Seed(2) };
	for (size_t g = 1; g < kGameCount; g++)
		seeds.push_back(laterSeed(g));
	AGOSFuzz::writeSeedsOnRequest(seeds);
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool ready = setUp();
	(void)ready;
	if (size == 0)
		return 0;
	const AGOS::AGOSGameDescription *row = AGOSFixture::releaseRow(kGames[data[0] % kGameCount]);
	return ForkFuzz::runInReusedChild(1, [&] {
		AGOSFuzz::PatientPlayer &system = AGOSFuzz::patientPlayer();
		system.startOver();
		system.setQuitHook(ForkFuzz::publishCountersAndEnd);
		std::vector<uint8_t> bytes = databaseHead(row->gameType);
		bytes.insert(bytes.end(), data + 1, data + size);
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, row);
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
	}, data, size);
}
