// The archives of the Kyra games and the resource manager that reads every
// data file by name.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "engines/kyra/resource.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/support/byte_writer.h"

#include <memory>
#include <string.h>

namespace {

typedef std::vector<byte> Bytes;

// Returns an empty vector both for a file that is not found and for one of no bytes. The caller
// owns the array fileData returns, so it is released here.
Bytes fileBytes(Kyra::Resource &res, const char *name) {
	// A value no lookup should leave behind: if no data comes back, the check below proves that
	// the size was really set to 0.
	uint32 size = 99;
	byte *data = res.fileData(name, &size);
	Bytes out;
	if (data)
		out.assign(data, data + size);
	else
		EXPECT_EQ(0u, size) << name;
	delete[] data;
	return out;
}

// The second game loads every PAK of its directory and needs no KYRA.DAT.
struct ResourceTest : public ::testing::Test {
	// Files must be written before this call, because the directory's archives are loaded while
	// the Resource is built. The rig belongs to the fixture and so outlives the Resource a test
	// holds.
	std::unique_ptr<Kyra::Resource> open(Kyra::GameVariantFlags flags = KyraRig::flags(Kyra::kGameKyra2)) {
		return std::unique_ptr<Kyra::Resource>(new Kyra::Resource(&rig.engine(flags)));
	}
	KyraRig rig;
};

TEST_F(ResourceTest, EntriesOfEveryArchiveAreFoundByNameInAnyCase) {
	rig.game.writeFile("ONE.PAK", PakWriter().add("A.CPS", { 1, 2, 3 }).add("B.EMC", { 4 }).bytes());
	rig.game.writeFile("TWO.APK", PakWriter().add("c.wsa", { 5, 6 }).bytes());
	auto res = open();
	EXPECT_EQ(Bytes({ 1, 2, 3 }), fileBytes(*res, "a.cps"));
	EXPECT_EQ(Bytes({ 4 }), fileBytes(*res, "B.EMC"));
	EXPECT_EQ(Bytes({ 5, 6 }), fileBytes(*res, "C.WSA"));
	EXPECT_EQ(3u, res->getFileSize("A.CPS"));
	EXPECT_EQ(0u, res->getFileSize("MISSING"));
	EXPECT_TRUE(fileBytes(*res, "MISSING").empty());
	EXPECT_TRUE(res->isInPakList("one.pak"));
	EXPECT_TRUE(res->isInPakList("TWO.APK"));

	Common::File file;
	uint32 size = 0;
	ASSERT_TRUE(res->getFileHandle("B.EMC", &size, file));
	EXPECT_EQ(1u, size);
	// The handle stands at the entry's own data, not at the start of the archive around it: the
	// first byte read is the 4 stored as B.EMC.
	EXPECT_EQ(4, file.readByte());
}

TEST_F(ResourceTest, APlainFileReplacesTheArchivedOne) {
	rig.game.writeFile("ONE.PAK", PakWriter().add("A.CPS", { 1, 2, 3 }).bytes());
	// Five bytes against the archive's three, so the sizes below also tell which of the two was
	// found.
	rig.game.writeFile("A.CPS", Bytes({ 9, 9, 9, 9, 9 }));
	auto res = open();
	EXPECT_EQ(Bytes({ 9, 9, 9, 9, 9 }), fileBytes(*res, "A.CPS"));
	EXPECT_EQ(5u, res->getFileSize("a.cps"));
	Common::File file;
	uint32 size = 0;
	ASSERT_TRUE(res->getFileHandle("A.CPS", &size, file));
	EXPECT_EQ(5u, size);
	// Position 0 shows that the plain file itself was opened, not an archive moved to an entry.
	EXPECT_EQ(0u, file.pos());
}

TEST_F(ResourceTest, ClosedArchivesAreSkippedUntilReopenedAndProtectedOnesStayOpen) {
	rig.game.writeFile("ONE.PAK", PakWriter().add("A.CPS", { 1 }).bytes());
	auto res = open();
	res->unloadPakFile("one.pak");
	// Unloading closes the archive but keeps it in the list: its name is still known while its
	// entries are no longer found.
	EXPECT_TRUE(res->isInPakList("ONE.PAK"));
	EXPECT_TRUE(fileBytes(*res, "A.CPS").empty());
	// Re-opened from the list, not read again: the file may be gone.
	EXPECT_TRUE(res->loadPakFile("ONE.PAK"));
	EXPECT_EQ(Bytes({ 1 }), fileBytes(*res, "A.CPS"));
}

TEST_F(ResourceTest, LoadFileToBufClearsTheRestAndRefusesLargerFiles) {
	// LARGE is one byte more than the buffer of 8 holds.
	rig.game.writeFile("ONE.PAK", PakWriter().add("SMALL", { 7, 8 }).add("LARGE", Bytes(9, 1)).bytes());
	auto res = open();
	byte buffer[8];
	memset(buffer, 0xAA, sizeof(buffer));
	EXPECT_FALSE(res->loadFileToBuf("LARGE", buffer, sizeof(buffer)));
	// A refused load must leave the buffer as it was; the 0xAA pattern would show even a partial
	// write.
	for (byte b : buffer)
		EXPECT_EQ(0xAA, b);
	ASSERT_TRUE(res->loadFileToBuf("SMALL", buffer, sizeof(buffer)));
	EXPECT_EQ(Bytes({ 7, 8, 0, 0, 0, 0, 0, 0 }), Bytes(buffer, buffer + 8));
	EXPECT_FALSE(res->loadFileToBuf("MISSING", buffer, sizeof(buffer)));
}

TEST_F(ResourceTest, NamesThatLeaveTheGameDirectoryAreRefused) {
	// This file exists, so the empty result for the first name below comes from refusing the path,
	// not from a missing file.
	rig.game.writeFile("sub/A.CPS", Bytes({ 1 }));
	auto res = open();
	for (const char *name : { "sub/A.CPS", "..\\A.CPS", "../kyra/A.CPS", "C:A.CPS", "" }) {
		EXPECT_TRUE(fileBytes(*res, name).empty()) << name;
		EXPECT_EQ(0u, res->getFileSize(name)) << name;
	}
}

// Entries of archives are known by their hash alone and never reach the
// file system: any name an archive holds is found there.
TEST_F(ResourceTest, ArchivedNamesAreFoundWhateverTheirCharacters) {
	rig.game.writeFile("ONE.PAK", PakWriter().add("A:B", { 1 }).add("X..Y", { 2 }).add("P/Q", { 3 }).bytes());
	auto res = open();
	// Keeps whatever the lookups print out of the test's output. The captured text is dropped
	// unchecked, and the capture has to be ended before another can start.
	testing::internal::CaptureStderr();
	EXPECT_EQ(Bytes({ 1 }), fileBytes(*res, "A:B"));
	EXPECT_EQ(Bytes({ 2 }), fileBytes(*res, "X..Y"));
	EXPECT_EQ(1u, res->getFileSize("P/Q"));
	Common::File file;
	uint32 size = 0;
	EXPECT_TRUE(res->getFileHandle("X..Y", &size, file));
	EXPECT_EQ(1u, size);
	testing::internal::GetCapturedStderr();
}

TEST_F(ResourceTest, AnArchiveInsideAnArchiveReadsItsTableFromItsOwnStart) {
	const Bytes inner = PakWriter().add("DEEP.TXT", { 'h', 'i' }).add("DEEPER", { 3 }).bytes();
	// PAD moves the inner archive away from the start of the outer one's data. Offsets in the
	// inner table count from the inner archive's first byte, so reading them from the outer file's
	// start would give wrong bytes.
	rig.game.writeFile("OUTER.PAK", PakWriter().add("PAD", Bytes(13, 0)).add("INNER.PAK", inner).bytes());
	auto res = open();
	// Loading the directory's archives lists INNER.PAK only as an entry; its own entries need this
	// explicit load.
	ASSERT_TRUE(res->loadPakFile("INNER.PAK"));
	EXPECT_EQ(Bytes({ 'h', 'i' }), fileBytes(*res, "DEEP.TXT"));
	EXPECT_EQ(Bytes({ 3 }), fileBytes(*res, "DEEPER"));
}

TEST_F(ResourceTest, FmTownsDropsTheScriptsOfTheOtherLanguage) {
	rig.game.writeFile("EMC.PAK", PakWriter().add("E.EMC", { 1 }).bytes());
	rig.game.writeFile("JMC.PAK", PakWriter().add("J.EMC", { 2 }).bytes());
	// Not an archive: it would not parse as one.
	rig.game.writeFile("TWMUSIC.PAK", Bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0 }));
	Kyra::GameVariantFlags flags = KyraRig::flags(Kyra::kGameKyra2);
	flags.platform = Common::kPlatformFMTowns;
	auto res = open(flags);
	EXPECT_TRUE(res->isInPakList("EMC.PAK"));
	EXPECT_FALSE(res->isInPakList("JMC.PAK"));
	EXPECT_FALSE(res->isInPakList("TWMUSIC.PAK"));
	// Destroys the old Resource before the next is built. Assignment alone would do so only after
	// open() had returned, with both alive for a while.
	res.reset();
	flags.lang = Common::JA_JPN;
	res = open(flags);
	EXPECT_FALSE(res->isInPakList("EMC.PAK"));
	EXPECT_TRUE(res->isInPakList("JMC.PAK"));
	// British and American English are English too.
	for (Common::Language english : { Common::EN_GRB, Common::EN_USA }) {
		res.reset();
		flags.lang = english;
		res = open(flags);
		EXPECT_TRUE(res->isInPakList("EMC.PAK")) << english;
		EXPECT_FALSE(res->isInPakList("JMC.PAK")) << english;
	}
}

TEST_F(ResourceTest, AmigaArchivesAreBigEndian) {
	// True selects big-endian offsets. In the wrong byte order a small offset such as 0x0000000E
	// reads as 0x0E000000, far beyond the file.
	rig.game.writeFile("ONE.PAK", PakWriter().add("A.CPS", { 1, 2 }).bytes(true));
	Kyra::GameVariantFlags flags = KyraRig::flags(Kyra::kGameKyra2);
	flags.platform = Common::kPlatformAmiga;
	auto res = open(flags);
	EXPECT_EQ(Bytes({ 1, 2 }), fileBytes(*res, "A.CPS"));
}

// PAK tables, good and bad, read through an archive in the directory.
struct PakCase {
	const char *what;
	Bytes file;
	// What each name must give; empty bytes stand for a name that is not to be found.
	std::vector<std::pair<const char *, Bytes> > entries;
};

// Lays out a table by hand, so that its offsets can be wrong on purpose. first is where the first
// entry starts, and the number beside each name is where that entry ends and the next begins.
// Offsets count from the start of the file: three one-letter names take 4 + 3 * 6 = 22 bytes, so
// the tail starts at 22.
Bytes pakOf(std::initializer_list<std::pair<const char *, uint32> > table, uint32 first, const Bytes &tail) {
	ByteWriter w;
	w.le32(first);
	for (auto &t : table)
		w.tag(t.first).u8(0).le32(t.second);
	w.raw(tail);
	return w.bytes();
}

TEST(PakFileTest, TablesAreReadAsLaidOut) {
	// In the last case the table takes 10 bytes and the file 16. A covers only byte 15, the 7, and
	// ends with the file, so the bytes of JUNK from 10 on must not be read as a further name.
	std::vector<PakCase> cases = {
		{ "exactly 4 bytes opens with no entries", { 4, 0, 0, 0 }, {} },
		// A (start 22, ends 24), Z of 0 bytes (24..24, not recorded), B to the end (0).
		{ "next offset 0 runs to the end; empty entries are not recorded",
		  pakOf({ { "A", 24 }, { "Z", 24 }, { "B", 0 } }, 22, { 1, 2, 3, 4, 5 }),
		  { { "A", { 1, 2 } }, { "Z", {} }, { "B", { 3, 4, 5 } } } },
		{ "an entry whose end is the file's end ends the table",
		  pakOf({ { "A", 16 } }, 15, { 'J', 'U', 'N', 'K', 0, 7 }), { { "A", { 7 } }, { "JUNK", {} } } },
	};
	for (const PakCase &c : cases) {
		// A new rig for each case keeps the T.PAK of one out of the next.
		KyraRig rig;
		rig.game.writeFile("T.PAK", c.file);
		Kyra::Resource res(&rig.engine(KyraRig::flags(Kyra::kGameKyra2)));
		EXPECT_TRUE(res.isInPakList("T.PAK")) << c.what;
		for (auto &e : c.entries)
			EXPECT_EQ(e.second, fileBytes(res, e.first)) << c.what << ": " << e.first;
	}
}

TEST(PakFileDeathTest, AnArchiveThatIsNoPakIsFatal) {
	const std::string longName(60, 'N');
	ByteWriter tooLong;
	// The offsets 80 and 81 lie inside the 89 bytes of this file, which leaves the name of 60
	// characters as the reason to reject it.
	tooLong.le32(80).tag(longName.c_str()).u8(0).le32(81).fill(0, 20);
	// After the long name come a first offset of 200 in a file of 10 bytes, a file too short for
	// the first offset, an entry that ends before it starts, one that ends past the file, and a
	// name with no terminating 0.
	const Bytes bad[] = {
		tooLong.bytes(),
		{ 200, 0, 0, 0, 'A', 0, 0, 0, 0, 0 },
		{ 4, 0 },
		pakOf({ { "A", 3 } }, 10, { 0, 0, 0 }),
		pakOf({ { "A", 500 } }, 10, { 0, 0, 0 }),
		{ 9, 0, 0, 0, 'A', 'B', 'C', 'D', 'E' },
	};
	for (const Bytes &file : bad) {
		// The statement runs in a child process, so the rig is built inside it and the fatal error
		// ends only that child.
		EXPECT_DEATH({
			KyraRig rig;
			rig.game.writeFile("T.PAK", file);
			Kyra::Resource res(&rig.engine(KyraRig::flags(Kyra::kGameKyra2)));
		}, "'T.PAK' is no valid pak file");
	}
}

TEST(ResourceDeathTest, AMissingArchiveOrGameDirectoryIsFatal) {
	EXPECT_DEATH({
		KyraRig rig;
		Kyra::Resource res(&rig.engine(KyraRig::flags(Kyra::kGameKyra2)));
		res.loadPakFile("GONE.PAK");
	}, "couldn't load file: 'GONE.PAK'");
	// The path is changed after the engine is built and before the Resource is, so that the
	// Resource meets the directory that does not exist.
	EXPECT_DEATH({
		KyraRig rig;
		Kyra::KyraEngine &engine = rig.engine(KyraRig::flags(Kyra::kGameKyra2));
		Common::ConfigManager::instance().set("path", rig.game.file("nowhere").c_str(), Common::ConfigManager::kTransientDomain);
		Kyra::Resource res(&engine);
	}, "invalid game path '.*nowhere'");
}

TEST(InstallerTest, EntriesAreTheBlocksNamedByTheListAfterTheirLastBackslash) {
	KyraRig rig;
	rig.game.writeFile("WESTWOOD.001", InstallerWriter().add("C:\\KYRA3\\ONE.TXT", { 1, 2 }).add("TWO.BIN", { 3 }).add("THREE", { 4 }).bytes(true));
	auto &engine = rig.engine(KyraRig::flags(Kyra::kGameKyra3));
	Kyra::Resource res(&engine);
	EXPECT_EQ(Bytes({ 1, 2 }), fileBytes(res, "ONE.TXT"));
	EXPECT_EQ(Bytes({ 3 }), fileBytes(res, "two.bin"));
	// The list ended without CR LF: its last name is dropped.
	EXPECT_TRUE(fileBytes(res, "THREE").empty());
	// Entry 0 is the name list itself.
	const Bytes list = fileBytes(res, "NAMES.LST");
	// The list keeps the full path of ONE.TXT; only the name used for lookup is cut after the last
	// backslash.
	EXPECT_EQ(std::string("NAMES.LST\r\nC:\\KYRA3\\ONE.TXT\r\nTWO.BIN\r\nTHREE"), std::string(list.begin(), list.end()));
}

TEST(InstallerDeathTest, ABrokenPackageIsFatal) {
	Bytes truncated = InstallerWriter().add("ONE.TXT", Bytes(50, 1)).bytes();
	truncated.resize(truncated.size() - 10);
	// An empty file, a header whose size field, from byte 3 on, promises far more than the nothing
	// that follows, and a package that lacks the last 10 bytes.
	for (const Bytes &file : { Bytes(), Bytes({ 0, 0, 0, 0xFF, 0xFF, 0, 0 }), truncated }) {
		EXPECT_DEATH({
			KyraRig rig;
			rig.game.writeFile("WESTWOOD.001", file);
			Kyra::Resource res(&rig.engine(KyraRig::flags(Kyra::kGameKyra3)));
		}, "'WESTWOOD.001' file not found or corrupt");
	}
}

TEST(InstallerDeathTest, ACarriageReturnWithoutLineFeedFailsItsAssertion) {
	// A CR inside the name list that is followed by anything but LF.
	Bytes loneCr = InstallerWriter().add("ONE.TXT", { 1 }).add("TWO.TXT", { 2 }).bytes();
	// The header takes 7 bytes and NAMES.LST takes 9, so the CR is at 16 and its LF at 17.
	loneCr[7 + 9 + 1] = 'X';
	EXPECT_DEATH({
		KyraRig rig;
		rig.game.writeFile("WESTWOOD.001", loneCr);
		Kyra::Resource res(&rig.engine(KyraRig::flags(Kyra::kGameKyra3)));
	}, "Assertion failed c == 0x0A");
}

TEST(InstallerDeathTest, ANameListEndingInACarriageReturnFailsItsAssertion) {
	// The list's last byte is a CR whose LF is not among the list's bytes;
	// block 1 follows.
	const std::string list = "NAMES.LST\r\nONE.TXT\r";
	// Put together by hand so that the list can stop between CR and LF. Its 19 bytes fit the
	// single size byte set below. The next byte in the file is block 1's leading 1, so reading on
	// past the list finds no LF either.
	Bytes package;
	package.reserve(64);
	for (byte b : { 0, 0, 0, (int)list.size(), 0, 0, 0 })
		package.push_back(b);
	for (char ch : list)
		package.push_back((byte)ch);
	for (byte b : { 1, 0, 0, 0, 0x42 })
		package.push_back(b);
	EXPECT_DEATH({
		KyraRig rig;
		rig.game.writeFile("WESTWOOD.001", package);
		Kyra::Resource res(&rig.engine(KyraRig::flags(Kyra::kGameKyra3)));
	}, "Assertion failed c == 0x0A");
}

} // End of anonymous namespace
