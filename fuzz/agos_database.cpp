// The AGOS game database over arbitrary bytes: the front byte picks the
// game type whose layout reads it, the rest is the file. Whatever the
// bytes, reading ends with the database whole or with a reason, never out
// of bounds, beyond the heaps or with an allocation the file cannot back;
// a database read whole links only items that exist.
//
// The seeds in fuzz/corpus/agos_database/ are the builder's databases;
//   AGOS_SEEDS=<dir> fuzz_agos_database -runs=0
// writes them again.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "common/codes.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "fuzz/agos_fuzz.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"

namespace {

const int kGames[] = { AGOS::kGameIdElvira1, AGOS::kGameIdElvira2, AGOS::kGameIdWaxworks,
	AGOS::kGameIdSimon1Dos, AGOS::kGameIdSimon2, AGOS::kGameIdFeeble };
const size_t kGameCount = sizeof(kGames) / sizeof(kGames[0]);

std::vector<uint8_t> seedDatabase(int gameType) {
	using namespace AGOSFixture;
	Database db(gameType);
	db.strings = { "room", "lamp", "" };
	db.item(2).child = 3;
	db.item(2).properties = { gameType == AGOS::kGameTypeElvira1 ? db.roomE1(1, 2, 3) : db.room(1, { 3, 0, 0, 0, 0, 0 }),
		db.userFlags({ 1, 2, 3, 4 }, 3) };
	db.item(3).parent = 2;
	db.item(3).properties = { gameType == AGOS::kGameTypeElvira1 ? db.objectE1(1, 2, 3, 4) : db.object(0x17, { 1, 2, 3, 4 }, 1),
		db.container(5, 1), db.chain(2), db.inherit(2) };
	if (gameType == AGOS::kGameTypeElvira1)
		db.item(4).properties = { db.genExitE1({ 2, 3 }) };
	else if (gameType == AGOS::kGameTypeElvira2)
		db.item(4).properties = { db.superRoom(1, 2, 1, 1, { 3, 5 }) };
	Script s(gameType);
	if (gameType == AGOS::kGameTypeElvira1)
		s.op(64).word(1).word(2).op(51).item(3).itemValue(5).op(92).text(1);
	else
		s.op(42).byteArg(1).word(2).op(33).item(3).itemValue(5).op(64).text(1);
	s.end();
	db.subroutines = { { 101, { Line(s) } }, { 0, { Line(s, 1, -1, -2) } } };
	return db.bytes();
}

bool setUp() {
	resetEngineEnvironment();
	std::vector<std::vector<uint8_t>> seeds;
	for (size_t g = 0; g < kGameCount; g++) {
		std::vector<uint8_t> seed(1, (uint8_t)g);
		const std::vector<uint8_t> db = seedDatabase(AGOSFixture::releaseRow(kGames[g])->gameType);
		seed.insert(seed.end(), db.begin(), db.end());
		seeds.push_back(seed);
	}
	AGOSFuzz::writeSeedsOnRequest(seeds);
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool ready = setUp();
	(void)ready;
	FuzzInput input(data, size);
	const AGOS::AGOSGameDescription *row = AGOSFixture::releaseRow(kGames[input.frontByte() % kGameCount]);
	const std::vector<byte> file = input.rest();
	std::unique_ptr<AGOS::AGOSEngine> e = AGOSFixture::makeEngine(&fuzzSystem(), row);
	fuzzCheck(e != nullptr);
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	const bool ok = e->readGameDatabase(in);
	fuzzCheck(ok == e->dataFault().empty());
	fuzzCheck(e->itemHeapUsed() <= e->itemHeapSize());
	fuzzCheck(e->tableHeapUsed() <= e->tableHeapSize());
	if (!ok)
		return 0;
	for (uint i = 1; i < e->itemArraySize(); i++) {
		const AGOS::Item *item = e->derefItem(i);
		if (!item)
			continue;
		fuzzCheck(item->parent < e->itemArraySize() && item->child < e->itemArraySize() && item->next < e->itemArraySize());
	}
	for (uint id : { 0u, 101u }) {
		AGOS::Subroutine *sub = e->getSubroutineByID(id);
		for (AGOS::ScriptLine *line = sub ? e->lineAt(sub, sub->firstLine) : nullptr; line; line = e->lineAt(sub, line->nextLine))
			fuzzCheck(e->lineCode(sub, line) < (const byte *)sub + 0x10000 + AGOS::kLongLineHeadSize);
	}
	return 0;
}
