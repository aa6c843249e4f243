// An Elvira 1 saved game over arbitrary bytes, read into a game whose
// database holds a small item tree. Whatever the bytes, the reader either
// restores the save or refuses it whole; the tree stays whole either way
// (every item once among its parent's children, no item inside itself).
//
// The seeds in fuzz/corpus/agos_save/ are saves of the builder's game;
//   AGOS_SEEDS=<dir> fuzz_agos_save -runs=0
// writes them again.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "common/stream.h"
#include "engines/agos/agos.h"
#include "fuzz/agos_fuzz.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"

namespace {

using namespace AGOSFixture;

std::vector<uint8_t> database() {
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "" };
	db.item(2).properties = { db.roomE1(0, 0, 0) };
	db.place(3, 2);
	db.place(4, 3);
	db.item(3).properties = { db.objectE1(0, 1, 2, 0), db.userFlags({ 1, 2 }, 4) };
	db.item(4).properties = { db.objectE1(0, 3, 4, 0) };
	return db.bytes();
}

std::unique_ptr<AGOS::AGOSEngine> loadedEngine() {
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&fuzzSystem(), elvira1Row());
	const std::vector<uint8_t> bytes = database();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	fuzzCheck(e->readGameDatabase(in));
	return e;
}

// A save of the game in the file's layout: items 1 to 4, then the variables.
std::vector<uint8_t> seedSave(int which) {
	ByteWriter w;
	w.text("seed", 8).be32(4).be32(0xFFFFFFFF).be32(0).be32(0);
	w.be32(which).be32(100).be16(7);
	if (which > 1)
		w.be32(5).be16(9);
	// The player (in room 2) with its record and user flags, the room, the
	// box (in the player) and the lamp (in the box).
	w.be32(1).be16(0).be16(0).be32(3).be16(1).be16(0).be16(0).be16(6000);
	w.fill(0, 16).be32(0xFFFFFFFF);
	w.be32(0xFFFFFFFF).be16(0).be16(0);
	w.be32(0).be16(3).be16(1).be16(1).be16(2).fill(0, 16).be32(3);
	w.be32(2).be16(4).be16(0).be16(3).be16(4);
	for (int i = 0; i < 512; i++)
		w.be16(which == 0 ? 0 : i);
	return w.bytes();
}

bool setUp() {
	resetEngineEnvironment();
	AGOSFuzz::writeSeedsOnRequest({ seedSave(0), seedSave(1), seedSave(2) });
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool ready = setUp();
	(void)ready;
	std::unique_ptr<AGOS::AGOSEngine> e = loadedEngine();
	Common::MemoryReadStream in(data, (uint32)size);
	e->readSave(in, false);
	fuzzCheck(e->checkItemTree());
	fuzzCheck(e->itemHeapUsed() <= e->itemHeapSize());
	return 0;
}
