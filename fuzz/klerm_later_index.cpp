// The Klerm index readers of versions 6 to 8 and the HE games over arbitrary
// bytes: byte 0 picks the engine class, the rest is its index file
// "game.000" (unscrambled), which the engine reads as at init; then the
// names of a few rooms' files are made from what it read. A fatal error is
// a right answer to a bad index; a crash, a sanitizer report or a hang is
// not.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_later_index -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "common/file.h"
#include "engines/klerm/file.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/index_writer.h"

namespace {

struct IndexClass {
	const char *name;
	int id, version, heversion;
	Klerm::KlermEngine *(*make)(OSystem *system, const Klerm::DetectorResult &result);
};

template<class T>
Klerm::KlermEngine *makeEngine(OSystem *system, const Klerm::DetectorResult &result) {
	return new T(system, result);
}

const IndexClass kClasses[] = {
	{"v6", Klerm::GID_TENTACLE, 6, 0, makeEngine<Klerm::KlermEngine_v6>},
	{"v7", Klerm::GID_FT, 7, 0, makeEngine<Klerm::KlermEngine_v7>},
	{"v8", Klerm::GID_CMI, 8, 0, makeEngine<Klerm::KlermEngine_v8>},
	{"he71", Klerm::GID_HEGAME, 6, 71, makeEngine<Klerm::KlermEngine_v71he>},
	{"he72", Klerm::GID_HEGAME, 6, 72, makeEngine<Klerm::KlermEngine_v72he>},
	{"he90", Klerm::GID_HEGAME, 6, 90, makeEngine<Klerm::KlermEngine_v90he>},
	{"he98", Klerm::GID_HEGAME, 6, 98, makeEngine<Klerm::KlermEngine_v90he>},
	{"he99", Klerm::GID_HEGAME, 6, 99, makeEngine<Klerm::KlermEngine_v99he>},
	{"he70", Klerm::GID_HEGAME, 6, 70, makeEngine<Klerm::KlermEngine_v70he>}
};
const size_t kNumClasses = sizeof(kClasses) / sizeof(kClasses[0]);

void writeSeeds(const char *dir) {
	for (size_t i = 0; i < kNumClasses; i++) {
		KlermTest::LaterIndex index;
		index.version = kClasses[i].version;
		index.heversion = kClasses[i].heversion;
		index.objects = {{1, 2, 3, 0x11, "door"}, {2, 3, 4, 0x22, "key"}};
		index.roomDisks = {0, 1, 2};
		index.roomOffsetBlock = {8, 16};
		index.roomNames = {{1, "Beach"}};
		if (index.heversion == 0)
			index.arrays = {{40, 0, 9, 5}, {41, 2, 3, 1}};
		std::vector<uint8_t> bytes(1, (uint8_t)i);
		const std::vector<byte> file = KlermTest::laterIndexFile(index);
		bytes.insert(bytes.end(), file.begin(), file.end());
		KlermFuzz::writeSeed(dir, kClasses[i].name, bytes);
	}
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	return KlermFuzz::runInReusedChild(data, size, [&] {
		KlermTarget t;
		t.system.setQuitHook(KlermFuzz::publishCounters);
		const IndexClass &c = kClasses[data[0] % kNumClasses];
		t.dir.writeFile("game.000", std::vector<byte>(data + 1, data + size));
		Klerm::DetectorResult result = KlermTarget::unstartedGame("game", c.id, c.version, c.heversion, Common::kPlatformPC);
		Common::File::addDefaultDirectory(t.dir.path().c_str());
		std::unique_ptr<Klerm::KlermEngine> e(c.make(&t.system, result));
		e->_fileHandle = new Klerm::KlermFile();
		e->_numActors = 13;
		// The heap the set-up gives: the index's arrays may not pass it.
		e->_res->setHeapThreshold(400000, 550000);
		e->readIndexFile();
		// The HE 70 games take their rooms' offsets from the index.
		if (c.heversion >= 70)
			e->readRoomOffsets();
		e->_filenameGenMethod = Klerm::kGenHEPCFile;
		e->_filenamePattern = "game";
		for (int room = -2; room < 6; room++)
			e->generateFilename(room);
	});
}
