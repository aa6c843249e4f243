// A saved game of the games after Elvira 1 over arbitrary bytes: the front
// byte picks the game (and so the save's layout), the rest is the save,
// read into that game over a database of a room, an object with user flags
// and the player. Whatever the bytes, the reader either restores the save
// or refuses it whole; the item tree stays whole either way (every item
// once among its parent's children, no item inside itself) and the item
// heap within its size.
//
// The seeds in fuzz/corpus/agos_later_save/ are the games' own saves of
// that database, written by the engine:
//   AGOS_SEEDS=<dir> fuzz_agos_later_save -runs=0
// writes them again.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/savefile.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "fuzz/agos_fuzz.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

namespace {

using namespace AGOSFixture;

const int kGames[] = { AGOS::kGameIdElvira2, AGOS::kGameIdWaxworks, AGOS::kGameIdSimon1Dos,
	                   AGOS::kGameIdSimon2, AGOS::kGameIdFeeble, AGOS::kGameIdDimp };
const size_t kGameCount = sizeof(kGames) / sizeof(kGames[0]);

std::unique_ptr<AGOS::AGOSEngine> loadedEngine(const AGOS::AGOSGameDescription *row) {
	Database db(row->gameType);
	db.strings = { "" };
	db.item(2).properties = { db.room(0, { 3, 0, 0, 0, 0, 0 }) };
	db.item(3).properties = { db.object(0x16, { 1, 2, 3 }, 0), db.userFlags({ 1, 2, 3, 4 }) };
	db.item(4).properties = { db.object(0x17, { 4 }, 0) };
	db.place(3, 2);
	db.place(4, 3);
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&fuzzSystem(), row);
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	fuzzCheck(e->readGameDatabase(in));
	return e;
}

// Each game's save of its database with a variable, a bit flag, a timed
// event and a stored item set, as the game writes it.
std::vector<std::vector<uint8_t>> seeds() {
	TempDir saves("agos-fuzz-saves");
	DefaultSaveFileManager manager;
	fuzzSystem().setSavefileManager(&manager);
	std::vector<std::vector<uint8_t>> out;
	for (size_t g = 0; g < kGameCount; g++) {
		resetEngineEnvironment();
		Common::ConfigManager::instance().set("savepath", saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		std::unique_ptr<AGOS::AGOSEngine> e = loadedEngine(releaseRow(kGames[g]));
		e->writeVariable(7, 77);
		e->changeBitFlag(20, 1);
		e->addTimeEvent(10, 300);
		e->storeItem(1, e->derefItem(3));
		fuzzCheck(e->saveGame(2, "later"));
		std::unique_ptr<Common::InSaveFile> in(manager.openForLoading(e->saveFileName(2).c_str()));
		fuzzCheck(in != nullptr);
		std::vector<uint8_t> seed(1, (uint8_t)g);
		byte b;
		while (in->read(&b, 1) == 1)
			seed.push_back(b);
		out.push_back(seed);
	}
	fuzzSystem().setSavefileManager(nullptr);
	return out;
}

bool setUp() {
	if (getenv("AGOS_SEEDS"))
		AGOSFuzz::writeSeedsOnRequest(seeds());
	resetEngineEnvironment();
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool ready = setUp();
	(void)ready;
	FuzzInput input(data, size);
	const AGOS::AGOSGameDescription *row = releaseRow(kGames[input.frontByte() % kGameCount]);
	const std::vector<byte> save = input.rest();
	std::unique_ptr<AGOS::AGOSEngine> e = loadedEngine(row);
	Common::MemoryReadStream in(save.data(), (uint32)save.size());
	e->readSave(in, false);
	fuzzCheck(e->checkItemTree());
	fuzzCheck(e->itemHeapUsed() <= e->itemHeapSize());
	return 0;
}
