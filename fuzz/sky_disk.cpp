// The Sky data disk over arbitrary dinner-table entries and data-disk
// bytes: the first two bytes say how many entries the input gives (the
// table has the size of a known release all the same); every file of the
// table is loaded and cached. Reads past the data disk, packed files that
// lie about their sizes and full cache lists must all stay in bounds. A
// fatal error of the game data ends an input, so the loads run in a child,
// which loads input after input.

#include <sanitizer/asan_interface.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "common/file.h"
#include "engines/sky/disk.h"
#include "engines/sky/sky.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

namespace {

// Loads every file the entries name, then caches them as the game's lists.
void loadEveryFile(const std::vector<byte> &entries) {
	Sky::Disk disk;
	std::vector<uint16> files;
	for (size_t i = 0; i < entries.size() / 8; i++) {
		const uint16 fileNr = (uint16)(entries[i * 8] | entries[i * 8 + 1] << 8);
		byte *file = disk.loadFile(fileNr);
		if (file) {
			// The whole of what it claims must be readable (asked of the
			// sanitizer at once: a loop over a file of megabytes was most
			// of an input's time).
			fuzzCheck(!__asan_region_is_poisoned(file, disk.lastFileSize()));
			delete[] file;
		}
		if (fileNr)
			files.push_back(fileNr);
	}
	files.push_back(0);
	disk.cacheFastFiles(files.data());
	disk.cacheChipFiles(files.data() + files.size() / 2);
	for (uint16 f : files)
		disk.loadOneFile(f);
	disk.flushCaches();
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// A fatal error quits through the hook, not a trap.
	static TestSystem &system = fuzzSystem(TestSystem::Options());
	static TempGameDir *dir = new TempGameDir("sky-fuzz");
	static bool ready = false;
	if (!ready) {
		resetEngineEnvironment(dir->path());
		ready = true;
	}
	FuzzInput input(data, size);
	const uint16 given = input.frontBE16() % 200;
	std::vector<byte> entries = input.front(given * 8u);
	const uint32 count = 1711;  // the CD demo's table
	std::vector<byte> dinner(4 + count * 8, 0);
	dinner[0] = count & 0xFF;
	dinner[1] = count >> 8;
	if (!entries.empty())
		memcpy(dinner.data() + 4, entries.data(), entries.size());
	dir->writeFile("sky.dnr", dinner);
	dir->writeFile("sky.dsk", input.rest());

	return ForkFuzz::runInReusedChild(1, [&] {
		system.setQuitHook(ForkFuzz::publishCounters);
		loadEveryFile(entries);
	}, data, size);
}
