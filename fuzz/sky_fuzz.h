#ifndef FUZZ_SKY_FUZZ_H
#define FUZZ_SKY_FUZZ_H

// What the Sky harnesses share: files of the game written again in part.
// The dinner table of a release holds thousands of entries, of which an
// input changes one or two; the rest stays on disk from the first input.
//
//   SkyFuzz::writeInPlace(dir, "sky.dnr", 4, entries, false);   // a few bytes at 4
//   SkyFuzz::writeInPlace(dir, "sky.dsk", at, module, true);    // the file ends behind them
//   static SkyFuzz::OneFileDisk disk;  disk.write(dir, d);      // a table of one file

#include <stdio.h>
#include <unistd.h>

#include <vector>

#include "common/types.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/temp_dir.h"

namespace SkyFuzz {

// Writes bytes at a place of a file that exists; the file then ends behind
// them when cut is set.
inline void writeInPlace(const TempDir &dir, const char *name, long at, const std::vector<byte> &bytes, bool cut) {
	FILE *f = fopen(dir.file(name).c_str(), "r+b");
	fuzzCheck(f != nullptr);
	fuzzCheck(fseek(f, at, SEEK_SET) == 0);
	if (!bytes.empty())
		fuzzCheck(fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
	fflush(f);
	if (cut)
		fuzzCheck(ftruncate(fileno(f), at + (long)bytes.size()) == 0);
	fclose(f);
}

// The data disk of a harness whose inputs give one file: the table is
// written whole the first time, then only its first entry.
class OneFileDisk {
public:
	void write(const TempDir &dir, const SkyFixture::DataDisk &disk) {
		const std::vector<byte> table = SkyFixture::dinnerTableBytes(disk);
		if (_tableWritten)
			writeInPlace(dir, "sky.dnr", 4, std::vector<byte>(table.begin() + 4, table.begin() + 12), false);
		else
			dir.writeFile("sky.dnr", table);
		_tableWritten = true;
		dir.writeFile("sky.dsk", SkyFixture::dataDiskBytes(disk));
	}

private:
	bool _tableWritten = false;
};

} // End of namespace SkyFuzz

#endif
