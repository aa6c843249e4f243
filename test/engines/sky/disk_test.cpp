// The data disk over made-up dinner tables and data disks: versions,
// positions, packed files, the resident files, and the bad tables that stop
// the game.

#include <gtest/gtest.h>

#include "common/debug.h"
#include "engines/sky/disk.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <memory>
#include <string>

using namespace SkyFixture;

namespace {

// The terminating zero is left out, so a file's size equals the length of its text.
Bytes bytesOf(const char *text) {
	return Bytes((const byte *)text, (const byte *)text + strlen(text));
}

// Each test describes a data disk, opens it with open() and compares what load() returns. The item
// slots are static and outlive the Disk, so they need clearing by hand.
class SkyDiskTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_dir.path()); }
	void TearDown() override {
		_disk.reset();
		// The buffers belong to the static slots. Freeing and zeroing them lets the next test
		// start with nothing resident and no stale pointer.
		for (uint i = 0; i < Sky::SkyEngine::kItemSlots; i++) {
			delete[] Sky::SkyEngine::_items[i];
			Sky::SkyEngine::_items[i] = 0;
		}
	}

	// May be called repeatedly in one test: each call rewrites the game and replaces the disk,
	// which ends the life of the reference returned before.
	Sky::Disk &open(const DataDisk &disk) {
		writeGame(_dir, disk, nullptr);
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		// Holds the output of the latest open(), here the version line the constructor prints.
		_stdout = testing::internal::GetCapturedStdout();
		return *_disk;
	}

	// The caller owns the array loadFile() returns, so it is copied and freed here. The size comes
	// from lastFileSize(), which must be read before another load. A file that is not found gives
	// empty bytes.
	Bytes load(uint16 fileNr) {
		byte *data = _disk->loadFile(fileNr);
		if (!data)
			return Bytes();
		Bytes b(data, data + _disk->lastFileSize());
		delete[] data;
		return b;
	}

	TempGameDir _dir{ "sky" };
	std::unique_ptr<Sky::Disk> _disk;
	std::string _stdout;
};

TEST_F(SkyDiskTest, TheDinnerTableTellsTheVersion) {
	struct Case {
		uint32 entries, dataDiskSize, version;
	};
	// The number of entries settles the version except for 1445, where the size of the data disk
	// decides: 8830435 bytes give 348, while one byte more gives 331.
	const Case cases[] = {
		{ 243, 0, 109 }, { 247, 0, 267 }, { 1404, 0, 288 }, { 1413, 0, 303 },
		{ 1445, 8830435, 348 }, { 1445, 8830436, 331 }, { 1445, 0, 331 },
		{ 1711, 0, 365 }, { 5097, 0, 372 }, { 5099, 0, 368 },
	};
	for (const Case &c : cases) {
		DataDisk d;
		d.entries = c.entries;
		d.dataDiskSize = c.dataDiskSize;
		d.add(1, bytesOf("x"));
		EXPECT_EQ(c.version, open(d).determineVersion()) << c.entries << " entries, " << c.dataDiskSize;
	}
	char line[80];
	// _stdout is from the last case, 5099 entries; its version 368 is printed as v0.0368.
	snprintf(line, sizeof(line), "Found BASS version v0.0368 (5099 dnr entries)\n");
	EXPECT_EQ(line, _stdout);
}

TEST_F(SkyDiskTest, PositionsInUnitsAreEightBytesOnlyForVersion331) {
	for (uint32 entries : { 1445u, 5099u }) {
		DataDisk d;
		d.entries = entries;
		DiskFile f;
		f.fileNr = 9;
		f.stored = bytesOf("unit five");
		f.unitPosition = 5;
		// The writer must place the file where the disk will look. With 1445 entries, version 331,
		// unit 5 is byte 5 * 8 = 40; with 5099 entries, version 368, it is byte 5 * 16 = 80.
		d.unitSize = entries == 1445 ? 8 : 16;
		d.files.push_back(f);
		d.add(10, bytesOf("first"));
		open(d);
		EXPECT_EQ(bytesOf("unit five"), load(9)) << entries;
		EXPECT_EQ(bytesOf("first"), load(10)) << entries;
	}
}

TEST_F(SkyDiskTest, PackedFilesAreUnpackedWithOrWithoutTheirHeader) {
	DataHeader h;
	h.width = 16;
	h.height = 2;
	h.frameSize = 32;
	h.offsetX = -3;
	// The pattern repeats every 17 pixels and steps up every 40, so the packer meets both repeats
	// and changes. The largest possible value, 16 + 7 = 23, fits a byte.
	Bytes pixels(300);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (byte)((i * i) % 17 + (i / 40));
	DataDisk d;
	d.add(100, packedFile(h, pixels));
	// The false leaves the header out of the file made, and the true marks its table entry to
	// match; the loaded result is then the bare pixels.
	d.add(101, packedFile(h, pixels, false), true);
	DiskFile stored;
	stored.fileNr = 102;
	stored.stored = packedFile(h, pixels);
	// The content is a valid packed file, so getting it back as stored shows that the entry's mark
	// decides.
	stored.neverUnpack = true;
	d.files.push_back(stored);
	// The header says packed, but the 8 bytes behind its 22 are plain letters and no packed
	// stream, so the file must come back unchanged.
	Bytes flaggedButPlain = dataHeaderBytes(h, 30, true);
	flaggedButPlain.resize(30, 'p');
	d.add(103, flaggedButPlain);
	open(d);

	Bytes withHeader = load(100);
	// The 22 header bytes stay in front of the 300 unpacked pixels, 322 in all.
	ASSERT_EQ(pixels.size() + 22, withHeader.size());
	EXPECT_EQ(Bytes(d.files[0].stored.begin(), d.files[0].stored.begin() + 22), Bytes(withHeader.begin(), withHeader.begin() + 22));
	EXPECT_EQ(pixels, Bytes(withHeader.begin() + 22, withHeader.end()));
	const Sky::DataFileHeader header = Sky::DataFileHeader::read(withHeader.data());
	EXPECT_EQ(16, header.width);
	EXPECT_EQ(-3, header.offsetX);

	EXPECT_EQ(pixels, load(101));
	EXPECT_EQ(d.files[2].stored, load(102));
	EXPECT_EQ(flaggedButPlain, load(103));
	// No entry has the number 104, and load() turns the missing file into empty bytes.
	EXPECT_EQ(Bytes(), load(104));
}

TEST_F(SkyDiskTest, BadEntriesGiveWhatCanBeRead) {
	DataHeader h;
	// A header that keeps its 22 bytes but claims a smaller whole.
	Bytes tooSmall = packedFile(h, bytesOf("abcdefgh"));
	tooSmall[1] = 0;
	// The total size lies at bytes 12 and 13, low byte first. A total of 10 is less than the
	// header alone, so the file is returned as stored.
	tooSmall[12] = 10;
	tooSmall[13] = 0;
	// A stream that unpacks to more than its header's total.
	Bytes longer = packedFile(h, Bytes(200, 'r'));
	// The true total, 22 + 200 = 222, fits one byte, so changing the low byte is enough to claim
	// 72.
	longer[12] = 22 + 50;
	// Two bytes whose first says packed: shorter than the header it would
	// need (its header was read past the file).
	const Bytes stub = { 0x80, 0x21 };
	DataDisk d;
	d.add(2, tooSmall);
	d.add(3, longer);
	d.add(4, stub);
	d.add(1, bytesOf("0123456789"));
	open(d);
	EXPECT_EQ(bytesOf("0123456789"), load(1));
	EXPECT_EQ(tooSmall, load(2));
	const Bytes partial = load(3);
	// The buffer has the size the header claims, not the 222 bytes the stream would need. Just the
	// size is checked, not the content.
	EXPECT_EQ(72u, partial.size());
	EXPECT_EQ(stub, load(4));
}

// A stream that unpacks but fails its check reports the size it made of
// the file: the decoder's result counted behind the 22 header bytes.
TEST_F(SkyDiskTest, AStreamFailingItsCheckReportsTheResultBehindTheHeader) {
	DataHeader h;
	Bytes badCrc = packedFile(h, Bytes(40, 'q'));
	badCrc[22 + 12] ^= 0xFF;  // the unpacked CRC of the stream
	DataDisk d;
	d.add(7, badCrc);
	open(d);
	// The decoder's result is reported as debug output, which has to be switched on to be
	// captured.
	gDebugLevel = 3;
	testing::internal::CaptureStdout();
	const Bytes out = load(7);
	const std::string said = testing::internal::GetCapturedStdout();
	gDebugLevel = -1;
	// The size still follows the header's total: 22 + 40 = 62.
	EXPECT_EQ(62u, out.size());
	EXPECT_NE(std::string::npos, said.find("UnpackM1 returned: 20\n")) << said;
	// Less the 22 header bytes, 20 means that the decoder returned -2, an error code and not a
	// length.
	EXPECT_NE(std::string::npos, said.find("ERROR: File 7: invalid decomp size! (was: 20, should be: 62)")) << said;
}

// A signed stream that unpacks to nothing is taken as not packed: the file
// comes back as stored, with or without the header kept.
TEST_F(SkyDiskTest, AStreamUnpackingToNothingGivesTheFileAsStored) {
	DataHeader h;
	const Bytes kept = packedFile(h, Bytes()), bare = packedFile(h, Bytes(), false);
	DataDisk d;
	d.add(8, kept);
	d.add(9, bare, true);
	open(d);
	gDebugLevel = 3;
	testing::internal::CaptureStdout();
	EXPECT_EQ(kept, load(8));
	EXPECT_EQ(bare, load(9));
	const std::string said = testing::internal::GetCapturedStdout();
	gDebugLevel = -1;
	// A result of 0 takes another path than the error code above: no size is compared and no error
	// is printed.
	EXPECT_EQ(std::string::npos, said.find("invalid decomp size")) << said;
}

TEST_F(SkyDiskTest, CachingKeepsWhatTheNextRoomNeedsAndLoadsTheRest) {
	DataDisk d;
	// 2048 + 13 is number 13 of section 1; the other numbers belong to section 0.
	for (uint16 n : { 10, 11, 12, 2048 + 13, 14 })
		d.add(n, bytesOf("file"));
	Sky::Disk &disk = open(d);
	const uint16 first[] = { 11, 12, 0 };
	disk.cacheChipFiles(first);
	byte *kept = Sky::SkyEngine::fetchItem(11);
	ASSERT_NE(nullptr, kept);
	ASSERT_NE(nullptr, Sky::SkyEngine::fetchItem(12));

	// The list ends with 0. Bit 15 on the 10 is dropped: the file appears below in slot 10 and in
	// the resident list as 10.
	const uint16 fast[] = { 10 | 0x8000, 11, 0 };
	disk.cacheFastFiles(fast);
	EXPECT_EQ(nullptr, Sky::SkyEngine::fetchItem(10)) << "fast files wait for the next chip files";
	// The disk has no file 0x7FF, so this list adds nothing itself and just brings in the files
	// the fast list asked for.
	const uint16 none[] = { 0x7FF, 0 };
	disk.cacheChipFiles(none);
	// An equal pointer proves that the buffer was carried over; a fresh load would have put
	// another one in the slot.
	EXPECT_EQ(kept, Sky::SkyEngine::fetchItem(11)) << "kept, not loaded again";
	EXPECT_EQ(nullptr, Sky::SkyEngine::fetchItem(12));
	ASSERT_NE(nullptr, Sky::SkyEngine::fetchItem(10));
	// Files kept come before files newly loaded, and a 0 ends the list.
	EXPECT_EQ(11u, disk.residentList()[0]);
	EXPECT_EQ(10u, disk.residentList()[1]);
	EXPECT_EQ(0u, disk.residentList()[2]);

	disk.loadOneFile(2048 + 13);
	EXPECT_NE(nullptr, Sky::SkyEngine::fetchItem(13)) << "the slot is the number within the section";
	byte *one = Sky::SkyEngine::fetchItem(13);
	disk.loadOneFile(2048 + 13);
	// Asking again for a resident file leaves its buffer in place, so pointers to it stay valid.
	EXPECT_EQ(one, Sky::SkyEngine::fetchItem(13));

	const uint32 restored[] = { 14, 12, 0 };
	// The restored list replaces everything resident, including file 13, which was loaded on its
	// own.
	disk.reloadResident(restored);
	EXPECT_EQ(nullptr, Sky::SkyEngine::fetchItem(10));
	EXPECT_EQ(nullptr, Sky::SkyEngine::fetchItem(13));
	EXPECT_NE(nullptr, Sky::SkyEngine::fetchItem(14));
	EXPECT_NE(nullptr, Sky::SkyEngine::fetchItem(12));
	disk.flushCaches();
	EXPECT_EQ(nullptr, Sky::SkyEngine::fetchItem(14));
	EXPECT_EQ(0u, disk.residentList()[0]);
}

// Bit 15 is part of a file number (the engine's own files lie above
// 32768): one file made resident alone is loaded by its whole number, while
// the resident list and the item slot keep only its low bits.
TEST_F(SkyDiskTest, OneFileMadeResidentIsLoadedByItsWholeNumber) {
	DataDisk d;
	d.add(5, bytesOf("section 0"));
	d.add(0x8000 | 5, bytesOf("section 16"));
	Sky::Disk &disk = open(d);
	disk.loadOneFile(0x8000 | 5);
	EXPECT_EQ(5u, disk.residentList()[0]);
	EXPECT_EQ(0u, disk.residentList()[1]);
	const byte *slot = Sky::SkyEngine::fetchItem(5);
	ASSERT_NE(nullptr, slot);
	// The section is the number shifted right by 11 bits: 0x8005 gives 16 and 5 gives 0. The size
	// is passed because the stored text has no terminating zero.
	EXPECT_EQ("section 16", std::string((const char *)slot, Sky::SkyEngine::fetchItemSize(5)));
}

// A saved resident list comes back number for number; each file is loaded
// by its low 15 bits.
TEST_F(SkyDiskTest, ARestoredResidentListKeepsItsNumbersAsSaved) {
	DataDisk d;
	d.add(5, bytesOf("section 0"));
	d.add(0x8000 | 5, bytesOf("section 16"));
	d.add(7, bytesOf("seven"));
	Sky::Disk &disk = open(d);
	const uint32 saved[] = { 0x8000 | 5, 7, 0 };
	disk.reloadResident(saved);
	// Unlike loadOneFile(), which would list 5 here, a restore keeps bit 15 in the list, while the
	// file it loads is number 5.
	EXPECT_EQ(0x8005u, disk.residentList()[0]);
	EXPECT_EQ(7u, disk.residentList()[1]);
	EXPECT_EQ(0u, disk.residentList()[2]);
	const byte *slot = Sky::SkyEngine::fetchItem(5);
	ASSERT_NE(nullptr, slot);
	EXPECT_EQ("section 0", std::string((const char *)slot, Sky::SkyEngine::fetchItemSize(5)));
}

TEST_F(SkyDiskTest, ARoomThatAsksForTooMuchIsCutAtTheListsEnd) {
	DataDisk d;
	std::vector<uint16> many;
	for (uint16 n = 1; n <= 80; n++) {
		d.add(n, bytesOf("f"));
		many.push_back(n);
	}
	d.add(400, bytesOf("beyond the item list"));
	many.push_back(0);
	Sky::Disk &disk = open(d);
	disk.cacheChipFiles(many.data());
	int resident = 0;
	// Counting relies on the 0 that ends the list, which is why one of the kListSize places cannot
	// hold a file.
	while (disk.residentList()[resident])
		resident++;
	EXPECT_EQ(Sky::Disk::kListSize - 1, resident);
	EXPECT_EQ(nullptr, Sky::SkyEngine::fetchItem(70));
	disk.flushCaches();
	// File 400 has no item slot, so it must not enter the list either, although the disk has it.
	disk.loadOneFile(400);
	EXPECT_EQ(0u, disk.residentList()[0]);
}

TEST_F(SkyDiskTest, AFileTheDataDiskHoldsOnlyInPartLoadsWhatIsThereWithAWarning) {
	DataDisk d;
	d.add(1, bytesOf("0123456789"));
	d.add(2, bytesOf("abc"));
	// The two files take 10 + 3 = 13 bytes. Cutting 2 leaves one byte of file 2, cutting 5 ends
	// the disk before file 2 begins, and cutting 13 leaves nothing.
	const struct {
		const char *what;
		size_t cut;  // bytes taken off the end
		uint16 fileNr;
		Bytes loaded;  // the file as loaded, the missing end zeroed
		const char *message;
	} cases[] = {
		{ "the last file cut", 2, 2, { 'a', 0, 0 }, "Unable to read 3 bytes from datadisk (1 bytes read)" },
		{ "past the end of the disk", 5, 2, { 0, 0, 0 }, "Unable to read 3 bytes from datadisk (0 bytes read)" },
		{ "an empty disk", 13, 1, Bytes(10, 0), "Unable to read 10 bytes from datadisk (0 bytes read)" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Writes the whole game first; then the data disk alone is replaced by a shorter one and
		// opened anew, so the table still promises the full sizes.
		open(d);
		Bytes shortened = dataDiskBytes(d);
		shortened.resize(shortened.size() - c.cut);
		_dir.writeFile("sky.dsk", shortened);
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		testing::internal::CaptureStderr();
		EXPECT_EQ(c.loaded, load(c.fileNr));
		EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(c.message));
		// The size reported is the one in the table, not the number of bytes read.
		EXPECT_EQ(c.loaded.size(), _disk->lastFileSize());
	}
	// A packed file cut short still unpacks into a buffer of its whole size.
	const Bytes picture(300, 7);
	DataDisk packed;
	packed.add(3, packedFile(DataHeader(), picture));
	open(packed);
	Bytes shortened = dataDiskBytes(packed);
	shortened.resize(shortened.size() - 4);
	_dir.writeFile("sky.dsk", shortened);
	testing::internal::CaptureStdout();
	_disk.reset(new Sky::Disk());
	testing::internal::GetCapturedStdout();
	testing::internal::CaptureStderr();
	// The buffer's size comes from the header, which survived the cut: 22 + 300 = 322. The content
	// is not checked.
	EXPECT_EQ(Sky::DataFileHeader::kSize + picture.size(), load(3).size());
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Unable to read"));
}

TEST_F(SkyDiskTest, ABadDinnerTableOrAMissingDataDiskStopsTheGame) {
	struct Case {
		const char *what;
		Bytes dinner;
		bool dataDisk;
		const char *message;
	};
	DataDisk unknown;
	unknown.entries = 1234;
	DataDisk big;
	big.entries = 5099;
	Bytes shortTable = dinnerTableBytes(big);
	// A count of 4 bytes is followed by entries of 8 bytes each, so this keeps 100 whole entries
	// while the count still says 5099.
	shortTable.resize(4 + 8 * 100);
	// The messages are regular expressions, hence the escaped brackets.
	const Case cases[] = {
		{ "empty table", { 0, 0, 0, 0 }, true, "Error reading from sky.dnr" },
		{ "fewer entries than counted", shortTable, true, "entriesRead != dinnerTableEntries. \\[100/5099\\]" },
		{ "huge count", { 0xFF, 0xFF, 0xFF, 0xFF }, true, "entriesRead != dinnerTableEntries" },
		{ "unknown count", dinnerTableBytes(unknown), true, "Unknown game version! 1234 dinner table entries" },
		{ "no data disk", dinnerTableBytes(big), false, "Error opening sky.dsk" },
		{ "no dinner table", {}, true, "Could not open sky.dnr" },
	};
	for (const Case &c : cases) {
		_dir.clear();
		// No bytes stand for a missing file; the "empty table" case has four zero bytes, a file
		// that counts 0 entries.
		if (!c.dinner.empty())
			_dir.writeFile("sky.dnr", c.dinner);
		if (c.dataDisk)
			_dir.writeFile("sky.dsk", bytesOf("data"));
		// The constructor ends the process, so it runs in a child process and the loop can go on
		// to the next case.
		EXPECT_EXIT({ Sky::Disk disk; }, ::testing::ExitedWithCode(1), c.message) << c.what;
	}
}

} // End of anonymous namespace
