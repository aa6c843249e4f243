// The Klerm index readers of versions 0 to 4 over arbitrary bytes: byte 0
// picks the engine class and the game, the rest is its room-0 file
// ("00.LFL" scrambled with 0xFF, "000.LFL" plain), which the engine reads as
// at init. A fatal error is a right answer to a bad index; a crash, a
// sanitizer report, an unbounded allocation or a hang is not.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_old_index -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "common/file.h"
#include "engines/klerm/file.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/old_index_writer.h"

namespace {

// One row per kind of index. The features value is used twice: it decides whether the file is
// scrambled, and it is handed to the engine with the detector result.
struct IndexClass {
	const char *name;
	const char *gameid;
	int id, version;
	Common::Platform platform;
	uint32 features;
	Klerm::KlermEngine *(*make)(OSystem *system, const Klerm::DetectorResult &result);
};

// A constructor's address can't be taken, so each row stores an instance of this template as its
// make pointer.
template<class T>
Klerm::KlermEngine *makeEngine(OSystem *system, const Klerm::DetectorResult &result) {
	return new T(system, result);
}

// A row's position is its selector: byte 0 modulo 7 picks it, so 9 gives row 2, "v0_c64". The
// cases of fileFor follow the same order, so a row that is inserted or moved needs its case
// changed too.
const IndexClass kClasses[] = {
	{"v1_zak", "zak", Klerm::GID_ZAK, 1, Common::kPlatformPC, 0, makeEngine<Klerm::KlermEngine_v2>},
	{"v1_nes", "maniac", Klerm::GID_MANIAC, 1, Common::kPlatformNES, 0, makeEngine<Klerm::KlermEngine_v2>},
	{"v0_c64", "maniac", Klerm::GID_MANIAC, 0, Common::kPlatformC64, 0, makeEngine<Klerm::KlermEngine_v0>},
	{"v2", "maniac", Klerm::GID_MANIAC, 2, Common::kPlatformPC, 0, makeEngine<Klerm::KlermEngine_v2>},
	{"v3_old", "indy3", Klerm::GID_INDY3, 3, Common::kPlatformPC, 0, makeEngine<Klerm::KlermEngine_v3old>},
	{"v3_blocks", "indy3", Klerm::GID_INDY3, 3, Common::kPlatformFMTowns, Klerm::GF_OLD256, makeEngine<Klerm::KlermEngine_v3>},
	{"v4", "monkey", Klerm::GID_MONKEY_EGA, 4, Common::kPlatformPC, Klerm::GF_16COLOR, makeEngine<Klerm::KlermEngine_v4>},
};
const size_t kNumClasses = sizeof(kClasses) / sizeof(kClasses[0]);

// Needs at least 2 objects and 3 rooms, since objects[1] and rooms[2] are overwritten after the
// fill; the smallest calls pass 12 and 4.
KlermTest::OldIndex seedIndex(size_t objects, size_t rooms, size_t costumes, size_t scripts, size_t sounds) {
	KlermTest::OldIndex index;
	index.objects.assign(objects, {15, 0, 0});
	index.objects[1] = {5, 2, 0x800001};
	index.rooms.assign(rooms, 0);
	index.rooms[2] = 0xFFFF;
	index.costumes.assign(costumes, {1, 0});
	index.scripts.assign(scripts, {1, 0x20});
	index.sounds.assign(sounds, {1, 0xFFFF});
	index.roomNames = {{1, "hall"}};
	return index;
}

// Takes a row number of kClasses. The default serves rows 5 and 6, passing 32 for the FM Towns row
// and 0 for "v4".
std::vector<byte> fileFor(size_t i) {
	switch (i) {
	case 0:
		return KlermTest::classicIndex(seedIndex(775, 61, 37, 155, 120), KlermTest::kClassicMagic);
	case 1:
		return KlermTest::classicIndex(seedIndex(775, 55, 80, 200, 100), KlermTest::kNESMagic);
	case 2:
		return KlermTest::classicIndex(seedIndex(256, 55, 25, 160, 70), KlermTest::kC64Magic);
	case 3:
		return KlermTest::enhancedIndex(seedIndex(12, 4, 3, 5, 2));
	case 4:
		return KlermTest::oldBundleIndex(seedIndex(12, 4, 3, 5, 2));
	default:
		return KlermTest::blockIndex(seedIndex(12, 4, 3, 5, 2), kClasses[i].platform == Common::kPlatformFMTowns ? 32 : 0);
	}
}

void writeSeeds(const char *dir) {
	for (size_t i = 0; i < kNumClasses; i++) {
		// The row number goes in front as the selector; being below kNumClasses, it survives the
		// modulo unchanged.
		std::vector<uint8_t> bytes(1, (uint8_t)i);
		const std::vector<byte> file = fileFor(i);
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
	// The selector byte must exist; an input of just that byte goes on with an empty index.
	if (size < 1)
		return 0;
	return KlermFuzz::runInReusedChild(data, size, [&] {
		KlermTarget t;
		t.system.setQuitHook(KlermFuzz::publishCounters);
		const IndexClass &c = kClasses[data[0] % kNumClasses];
		std::vector<byte> file(data + 1, data + size);
		if (c.version == 4) {
			t.dir.writeFile("000.LFL", file);
		} else {
			// Scrambling is done here, so the input holds the bytes before it. The GF_OLD256 row,
			// "v3_blocks", also uses "00.LFL" but is written plain.
			if (!(c.features & Klerm::GF_OLD256))
				file = KlermTest::scrambled(file, 0xFF);
			t.dir.writeFile("00.LFL", file);
		}
		Klerm::DetectorResult result = KlermTarget::unstartedGame(c.gameid, c.id, c.version, 0, c.platform);
		// Must be set before make, which passes the result to the constructor.
		result.game.features = c.features;
		Common::File::addDefaultDirectory(t.dir.path().c_str());
		// Declared after t, so the engine is destroyed while its system still exists.
		std::unique_ptr<Klerm::KlermEngine> e(c.make(&t.system, result));
		// The index is read by a direct call, so the file handle and actor count are filled in by
		// hand first.
		e->_fileHandle = new Klerm::KlermFile();
		e->_numActors = 13;
		e->readIndexFile();
	});
}
