/*
 * Checks how Resource recognises a data release and hands out its entries. The tests write made-up
 * game files into a QueenGameDir, either a sparse "queen.1" with just a chosen size or a rebuilt
 * "queen.1c" with its own header and entry table. They then pass an opened file to
 * identifyRelease, or construct a Resource, which finds its files through the default directories
 * of Common::File. Those directories are shared by the whole process, so they have to be set
 * before a Resource is constructed. Fatal faults end the process, so they are provoked inside
 * death tests.
 */
#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/stream.h"
#include "engines/queen/resource.h"
#include "test/engines/queen/fixture.h"
#include "test/support/engine_env.h"

#include <string>
#include <vector>

using namespace QueenFixture;
using Queen::DetectedGameVersion;
using Queen::Resource;

namespace {

// GoogleTest builds a new fixture for each test, so files written to _game by one test are not
// seen by the next.
class QueenResourceTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
	}
	void TearDown() override { Common::File::resetDefaultDirectories(); }

	// False covers both a file that cannot be opened and a release that is not recognised. The
	// path is given in full, so the lookup does not lean on the default directories.
	bool identify(const std::string &name, DetectedGameVersion *version) {
		Common::File f;
		if (!f.open((_game.path() + "/" + name).c_str()))
			return false;
		return Resource::identifyRelease(version, &f);
	}

	QueenGameDir _game;
};

TEST_F(QueenResourceTest, PublishedReleasesAreKnownByTheirExactSize) {
	// The version string alone does not settle a release: "PE100" is the PC demo at 3724538 bytes
	// and the Amiga interview at 597032. The other values are therefore expected for each size.
	struct Case {
		uint32 size;
		const char *version;
		int32 platform;
		int32 language;
		uint8 features;
		uint8 tableVersion;
		uint32 tableOffset;
	} const cases[] = {
		{ 22677657, "PEM10", Common::kPlatformPC, Common::EN_ANY, Queen::GF_FLOPPY, 1, 8 },
		{ 190787021, "CEM10", Common::kPlatformPC, Common::EN_ANY, Queen::GF_TALKIE, 1, 22606 },
		{ 22157304, "PFM10", Common::kPlatformPC, Common::FR_FRA, Queen::GF_FLOPPY, 1, 183699 },
		{ 217648975, "CGM10", Common::kPlatformPC, Common::DE_DEU, Queen::GF_TALKIE, 1, 389799 },
		{ 22461366, "PIM10", Common::kPlatformPC, Common::IT_ITA, Queen::GF_FLOPPY, 1, 550577 },
		{ 190730602, "CSM10", Common::kPlatformPC, Common::ES_ESP, Queen::GF_TALKIE, 1, 734268 },
		{ 190705558, "CHM10", Common::kPlatformPC, Common::HB_ISR, Queen::GF_TALKIE, 1, 895361 },
		{ 3724538, "PE100", Common::kPlatformPC, Common::EN_ANY, Queen::GF_FLOPPY | Queen::GF_DEMO, 1, 1056454 },
		{ 1915913, "PEint", Common::kPlatformPC, Common::EN_ANY, Queen::GF_FLOPPY | Queen::GF_INTERVIEW, 1, 1062968 },
		{ 351775, "aEM10", Common::kPlatformAmiga, Common::EN_ANY, Queen::GF_FLOPPY, 2, 1064734 },
		{ 563335, "CE101", Common::kPlatformAmiga, Common::EN_ANY, Queen::GF_FLOPPY | Queen::GF_DEMO, 2, 1080717 },
		{ 597032, "PE100", Common::kPlatformAmiga, Common::EN_ANY, Queen::GF_FLOPPY | Queen::GF_INTERVIEW, 2, 1083092 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		// Sizes go down as well as up from row to row, so each write has to replace the previous
		// file, not merely extend it.
		_game.writeSparse("queen.1", c.size);
		DetectedGameVersion v;
		// A failed assertion leaves the whole test here, so v is not compared unless it was filled
		// in.
		ASSERT_TRUE(identify("queen.1", &v));
		EXPECT_STREQ(c.version, v.str);
		EXPECT_EQ(c.platform, v.platform);
		EXPECT_EQ(c.language, v.language);
		EXPECT_EQ(c.features, v.features);
		EXPECT_EQ(0, v.compression);
		EXPECT_EQ(c.tableVersion, v.queenTblVersion);
		EXPECT_EQ(c.tableOffset, v.queenTblOffset);
	}
}

TEST_F(QueenResourceTest, AFileOfAnyOtherSizeIsNotRecognised) {
	// One byte less than the English floppy release, which is 22677657 bytes.
	_game.writeSparse("queen.1", 22677656);
	DetectedGameVersion v;
	EXPECT_FALSE(identify("queen.1", &v));
}

TEST_F(QueenResourceTest, RebuiltHeaderGivesItsVersionAndCompression) {
	// With a rebuilt file the header decides, not the size. "PE100" therefore gives the PC demo
	// here, and the compression byte must come back as written.
	struct Case {
		const char *version;
		byte compression;
		int32 platform;
		uint8 features;
		bool recognised;
	} const cases[] = {
		{ "CEM10", 2, Common::kPlatformPC, Queen::GF_TALKIE | Queen::GF_REBUILT, true },
		{ "PE100", 0, Common::kPlatformPC, Queen::GF_FLOPPY | Queen::GF_DEMO | Queen::GF_REBUILT, true },
		{ "aEM10", 1, Common::kPlatformAmiga, Queen::GF_FLOPPY | Queen::GF_REBUILT, true },
		{ "XEM10", 0, 0, 0, false },  // unknown platform letter
		{ "PXM10", 0, 0, 0, false },  // unknown language letter
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		// The entry list is empty, since recognition is what is tested here and not the reading of
		// entries.
		_game.writeRebuilt(c.version, {}, c.compression);
		DetectedGameVersion v;
		ASSERT_EQ(c.recognised, identify("queen.1c", &v));
		// The refused rows hold placeholder zeros, so there is nothing to compare for them.
		if (!c.recognised)
			continue;
		EXPECT_STREQ(c.version, v.str);
		EXPECT_EQ(c.platform, v.platform);
		EXPECT_EQ(c.features, v.features);
		EXPECT_EQ(c.compression, v.compression);
	}
}

TEST_F(QueenResourceTest, EnglishDataIsRussianOnlyWhenRussianIsConfigured) {
	struct Case {
		const char *configured;
		int32 language;
	} const cases[] = {
		{ "ru", Common::RU_RUS }, { "fr", Common::EN_ANY }, { "", Common::EN_ANY },
	};
	// Written once for all rows: only the setting changes, so a different language can come only
	// from the configuration.
	_game.writeSparse("queen.1", 22677657);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.configured);
		Common::ConfigManager::instance().set("language", c.configured, Common::ConfigManager::kTransientDomain);
		DetectedGameVersion v;
		ASSERT_TRUE(identify("queen.1", &v));
		EXPECT_EQ(c.language, v.language);
	}
	// A French release stays French whatever is configured.
	Common::ConfigManager::instance().set("language", "ru", Common::ConfigManager::kTransientDomain);
	_game.writeSparse("queen.1", 22157304);
	DetectedGameVersion v;
	ASSERT_TRUE(identify("queen.1", &v));
	EXPECT_EQ(Common::FR_FRA, v.language);
}

TEST_F(QueenResourceTest, RebuiltFileHandsOutItsEntries) {
	_game.writeRebuilt("PEM10");
	Resource res;
	EXPECT_EQ(4, res.numEntries());
	EXPECT_TRUE(res.isRebuilt());
	EXPECT_TRUE(res.isFloppy());
	EXPECT_STREQ("PEM10", res.getJASVersion());

	// Asked for in lower case and found as "QUEEN.JAS": the lookup ignores case.
	Queen::ResourceEntry *jas = res.findEntry("queen.jas");
	ASSERT_NE(nullptr, jas);
	EXPECT_STREQ("QUEEN.JAS", jas->filename);
	EXPECT_EQ(nullptr, res.findEntry("NOPE.BBK"));
	// Starts at a value other than 0, so the check below proves that loadFile writes the size even
	// when it fails.
	uint32 missingSize = 7;
	EXPECT_EQ(nullptr, res.loadFile("NOPE.BBK", 0, &missingSize));  // a warning, not the end of the game
	EXPECT_EQ(0u, missingSize);

	std::vector<byte> bank = pcBank();
	uint32 size = 0;
	// The second argument skips bytes at the start of the entry, and the size reported is what
	// remains: the bank's length less 2. The caller owns the buffer and releases it with delete[].
	uint8 *data = res.loadFile("JOE_A.BBK", 2, &size);
	ASSERT_NE(nullptr, data);
	ASSERT_EQ(bank.size() - 2, size);
	EXPECT_EQ(0, memcmp(data, bank.data() + 2, size));
	delete[] data;

	Common::StringList lines;
	res.loadTextFile("QUEEN2.JAS", lines);
	// 57 lines, so the last one, "Response 40", has index 56.
	ASSERT_EQ(5u + 12u + 40u, lines.size());
	EXPECT_STREQ("A plain door", lines[0].c_str());
	// The last line has no line end: the entry's end closes it.
	EXPECT_STREQ("Response 40", lines[lines.size() - 1].c_str());

	EXPECT_EQ(nullptr, res.openSoundEntry("1000SSSS.SB", &size));
}

TEST_F(QueenResourceTest, TablesFromTheTableFile) {
	// A published full release beside a "queen.tbl" whose table points into it.
	std::vector<Entry> entries = { { "QUEEN.JAS", jasFile("PEM10") }, { "1000SSSS.SB", { 1, 2, 3, 4 } } };
	const uint32 dataAt = 1000;
	std::vector<byte> table = entryTable(entries, dataAt);
	std::vector<byte> data;
	// The data is joined in list order from dataAt on, which has to agree with the offsets that
	// entryTable was given.
	for (const Entry &e : entries)
		data.insert(data.end(), e.data.begin(), e.data.end());
	_game.writeSparse("queen.1", 22677657, dataAt, data);
	ByteWriter tbl;
	// The tag and the version number take 4 bytes each, so the table starts at byte 8, the table
	// offset expected above for the release of 22677657 bytes.
	tbl.tag("QTBL").be32(1).raw(table);
	_game.writeFile("queen.tbl", tbl.bytes());

	Resource res;
	EXPECT_FALSE(res.isRebuilt());
	EXPECT_EQ(2, res.numEntries());
	uint32 size = 0;
	Common::File *sound = res.openSoundEntry("1000SSSS.SB", &size);
	ASSERT_NE(nullptr, sound);
	EXPECT_EQ(4u, size);
	// The file comes back positioned at the first byte of the entry, so the reads give 1 and then
	// 2.
	EXPECT_EQ(1, sound->readByte());
	EXPECT_EQ(2, sound->readByte());
}

// A damaged data file is refused at start with exit code 1 and a message
// naming the file and what is wrong with it, rather than failing later in
// the game; the damage that the checks at start find is told in one message
// and nothing else.
TEST_F(QueenResourceTest, FatalDataFileFaults) {
	// A whole rebuilt file, to damage.
	std::vector<Entry> entries = defaultEntries("CEM10");
	QueenGameDir whole;
	whole.writeRebuilt("CEM10", entries);
	std::vector<byte> good;
	{
		FILE *f = fopen((whole.path() + "/queen.1c").c_str(), "rb");
		ASSERT_NE(nullptr, f);
		byte buf[4096];
		size_t n;
		while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
			good.insert(good.end(), buf, buf + n);
		fclose(f);
	}
	// The header is a 4-byte tag, a 6-byte version and three single bytes, 13 in all, followed by
	// a 2-byte count. A record is 21 bytes: name 12, one byte, offset 4, size 4. With four entries
	// the data starts at 15 + 84 = 99.
	const size_t tableAt = 13, recordsAt = tableAt + 2, dataAt = recordsAt + 21 * entries.size();

	// The records in name order: JOE_A.BBK, QUEEN.JAS, QUEEN2.JAS, ROOM1.PCX.
	ASSERT_EQ("QUEEN.JAS", std::string((const char *)&good[recordsAt + 21 * 1]));
	std::vector<byte> fewer = good;  // the count ends the table before QUEEN.JAS
	// The count is big-endian, so this is its low byte. Only JOE_A.BBK is left in the table.
	fewer[tableAt + 1] = 1;
	std::vector<byte> more = good;  // the count takes data for entries
	// Seven records would reach to byte 15 + 7 * 21 = 162, well past the real end of the table at
	// 99.
	more[tableAt + 1] = (byte)(entries.size() + 3);
	std::vector<byte> noJas = good;  // QUEEN.JAS is named something else
	noJas[recordsAt + 21 * 1] = 'X';
	std::vector<byte> junkName = good;
	// Puts a control character into the fourth place of "QUEEN2.JAS".
	junkName[recordsAt + 21 * 2 + 3] = 0x01;
	std::vector<byte> intoTable = good;  // an entry whose data would be the table
	// Byte 13 of a record begins its offset. ROOM1.PCX now claims to start at byte 2, before the
	// table ends.
	WRITE_BE_UINT32(&intoTable[recordsAt + 21 * 3 + 13], 2);

	struct Case {
		const char *what;
		std::function<void(QueenGameDir &)> setUp;
		// A regular expression searched for in the error output, hence the escaped brackets. Where
		// it is tied down with ^ and $, the message must be the only output.
		const char *message;
	} const cases[] = {
		{ "no data file", [](QueenGameDir &) {}, "Could not open resource file 'queen.1\\[c\\]'" },
		{ "unknown size", [](QueenGameDir &g) { g.writeSparse("queen.1", 1234); }, "Unable to detect game version" },
		{ "no table file", [](QueenGameDir &g) { g.writeSparse("queen.1", 22157304); }, "Could not find tablefile 'queen.tbl'" },
		// The English floppy release's few built-in entries hold no logic.
		{ "no table file for the English floppy", [](QueenGameDir &g) { g.writeSparse("queen.1", 22677657); },
		  "Could not find tablefile 'queen.tbl'" },
		{ "table file too old", [](QueenGameDir &g) {
			// This size is the full Amiga release, which needs table version 2, while the file
			// below says 1.
			g.writeSparse("queen.1", 351775);
			ByteWriter tbl;
			tbl.tag("QTBL").be32(1);
			g.writeFile("queen.tbl", tbl.bytes());
		}, "requires version 2 of queen.tbl, you have version 1" },
		{ "wrong version in QUEEN.JAS", [](QueenGameDir &g) {
			g.writeRebuilt("PFM10", { { "QUEEN.JAS", jasFile("PEM10") } });
		}, "Verifying game version failed! \\(expected: 'PFM10', found: 'PEM10'\\)" },
		{ "version id in QUEEN.JAS not ended by a zero byte", [](QueenGameDir &g) {
			std::vector<byte> jas = jasFile("PFM10");
			// The id has five letters, so this overwrites the zero after them. The comparison must
			// cover that byte too, or "PFM10X" would pass as "PFM10".
			jas[kJasVersionOffset + 5] = 'X';
			g.writeRebuilt("PFM10", { { "QUEEN.JAS", jas } });
		}, "Verifying game version failed! \\(expected: 'PFM10', found: 'PFM10X'\\)" },
		{ "table cut short", [](QueenGameDir &g) {
			ByteWriter w;
			// The count promises three records, 63 bytes, but only 21 follow.
			w.tag("QTBL").text("PEM10", 6).u8(0).u8(0).u8(0).be16(3).fill(0, 21);
			g.writeFile("queen.1c", w.bytes());
		}, "^queen.1c has a damaged entry table!\n$" },
		{ "cut in the data", [&](QueenGameDir &g) {
			g.writeFile("queen.1c", std::vector<byte>(good.begin(), good.end() - 100));
		}, "^queen.1c is truncated!\n$" },
		{ "cut right after the table", [&](QueenGameDir &g) {
			g.writeFile("queen.1c", std::vector<byte>(good.begin(), good.begin() + dataAt));
		}, "^queen.1c is truncated!\n$" },
		{ "cut inside the table", [&](QueenGameDir &g) {
			// Leaves one whole record and 9 bytes of the second.
			g.writeFile("queen.1c", std::vector<byte>(good.begin(), good.begin() + recordsAt + 30));
		}, "^queen.1c has a damaged entry table!\n$" },
		{ "count too large", [&](QueenGameDir &g) { g.writeFile("queen.1c", more); }, "^queen.1c has a damaged entry table!\n$" },
		{ "a name that is no name", [&](QueenGameDir &g) { g.writeFile("queen.1c", junkName); }, "^queen.1c has a damaged entry table!\n$" },
		{ "data inside the table", [&](QueenGameDir &g) { g.writeFile("queen.1c", intoTable); }, "^queen.1c has a damaged entry table!\n$" },
		{ "count too small", [&](QueenGameDir &g) { g.writeFile("queen.1c", fewer); }, "^queen.1c lacks QUEEN.JAS!\n$" },
		{ "no QUEEN.JAS", [&](QueenGameDir &g) { g.writeFile("queen.1c", noJas); }, "^queen.1c lacks QUEEN.JAS!\n$" },
		{ "table file entry past the data file", [](QueenGameDir &g) {
			std::vector<Entry> tableEntries = { { "QUEEN.JAS", jasFile("PEM10") }, { "QUEEN2.JAS", textFile() } };
			// The data is said to start ten bytes before the end of queen.1, so the entries run
			// past it. The message blames queen.tbl, where the table came from.
			std::vector<byte> table = entryTable(tableEntries, 22677657 - 10);
			g.writeSparse("queen.1", 22677657);
			ByteWriter tbl;
			tbl.tag("QTBL").be32(1).raw(table);
			g.writeFile("queen.tbl", tbl.bytes());
		}, "^queen.tbl has a damaged entry table!\n$" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		QueenGameDir game;
		c.setUp(game);
		// Drops the directory set by SetUp or by the previous row, so that only this row's files
		// can be found.
		Common::File::resetDefaultDirectories();
		Common::File::addDefaultDirectory(game.path().c_str());
		// The statement runs in a child process, so its exit does not end the test run.
		EXPECT_EXIT({ Resource res; }, ::testing::ExitedWithCode(1), c.message);
	}
}

// Detection only says no to such a file; opening it as the game ends the
// program naming the letter that is not known.
TEST_F(QueenResourceTest, AnUnknownLanguageOrPlatformLetterEndsTheGameNamingIt) {
	struct Case {
		const char *version;
		// Other lines may come before the message, but nothing may follow it.
		const char *message;
	} const cases[] = {
		{ "PXM10", "(^|\n)Invalid language id 'X'!\n$" },
		{ "XEM10", "(^|\n)Invalid platform id 'X'!\n$" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		QueenGameDir game;
		// The id inside QUEEN.JAS matches the header, so a version mismatch cannot be what ends
		// the program.
		game.writeRebuilt(c.version, { { "QUEEN.JAS", jasFile(c.version) } });
		Common::File::resetDefaultDirectories();
		Common::File::addDefaultDirectory(game.path().c_str());
		EXPECT_EXIT({ Resource res; }, ::testing::ExitedWithCode(1), c.message);
	}
}

TEST_F(QueenResourceTest, AmigaReleasesSkipTheVersionCheckInsideTheLogicFile) {
	// Three bytes are too few to hold a version id, so construction succeeds only if the check is
	// left out.
	_game.writeRebuilt("aEM10", { { "QUEEN.JAS", { 0, 0, 0 } } });
	Resource res;
	EXPECT_EQ(Common::kPlatformAmiga, res.getPlatform());
}

TEST_F(QueenResourceTest, EntryTableReaderChecksItsCount) {
	struct Case {
		std::vector<byte> bytes;
		int count;
	};
	ByteWriter one;
	// A whole table of one entry: 2 + 12 + 1 + 4 + 4 = 23 bytes. The cut copy lacks the last byte
	// of the size and must count as no table at all.
	one.be16(1).text("A.BBK", 12).u8(1).be32(5).be32(6);
	std::vector<byte> cut = one.bytes();
	cut.pop_back();
	const Case cases[] = {
		{ {}, 0 },
		{ { 0 }, 0 },
		{ { 0, 0 }, 0 },
		{ one.bytes(), 1 },
		{ cut, 0 },
	};
	for (const Case &c : cases) {
		Common::MemoryReadStream in(c.bytes.data(), (uint32)c.bytes.size());
		// Starts at -1 so that a count of 0 is known to have been written by the reader.
		int count = -1;
		Queen::ResourceEntry *table = Resource::readTableEntries(&in, &count);
		EXPECT_EQ(c.count, count);
		EXPECT_EQ(c.count != 0, table != nullptr);
		if (table) {
			EXPECT_STREQ("A.BBK", table[0].filename);
			EXPECT_EQ(5u, table[0].offset);
			EXPECT_EQ(6u, table[0].size);
		}
		// The caller owns the table. For the rows with count 0 it is null, which delete[] accepts.
		delete[] table;
	}
}

} // namespace
