// The first game's static-resource file: its check, its INDEX and its
// tables.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/staticres.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/support/debug_capture.h"
#include "test/engines/kyra/pak_writer.h"

#include <memory>
#include <string>

namespace {

// Builds KYRA.DAT files with KyraDatWriter, starts the engine on them and checks which tables
// StaticResource hands out, which it refuses and what it reports. In the fixture, start() fixes
// the order: the file is written, the engine starts on it, then a second reader is opened, and the
// tests ask that reader for tables by id. Where a test goes through a list of cases, each case
// gets a rig of its own, so no engine or file carries over. Cases that end the process, or depend
// on a message told once per program, run in death tests.
struct StaticResourceTest : public ::testing::Test {
	Kyra::StaticResource &start(const KyraDatWriter &dat, Kyra::GameVariantFlags flags = KyraRig::flags()) {
		rig.game.writeFile("KYRA.DAT", dat.bytes());
		Kyra::KyraEngine &engine = rig.engine(flags);
		engine.init();
		// The engine's start-up copies two tables and releases them from
		// its own reader; a reader of the test's sees every table.
		tables.reset(new Kyra::StaticResource(&engine));
		// An EXPECT and not an ASSERT, because the fatal macros return without a value and so
		// cannot stand in a function that returns a reference. A failed init() is recorded and the
		// test goes on.
		EXPECT_TRUE(tables->init());
		return *tables;
	}
	KyraRig rig;
	// Declared after the rig so that it is destroyed first: the reader was built on a pointer to
	// the rig's engine. The reference start() returns points into this object and ends with it, or
	// with the next start().
	std::unique_ptr<Kyra::StaticResource> tables;
};

// A null list gives an empty vector whatever the count, so a table that failed to load shows up as
// an unequal comparison and not as a crash.
std::vector<std::string> stringsOf(const char *const *list, int count) {
	std::vector<std::string> out;
	for (int i = 0; list && i < count; ++i)
		out.push_back(list[i]);
	return out;
}

TEST_F(StaticResourceTest, TablesOfEveryTypeAreReadInTheRunningLanguage) {
	KyraDatWriter dat;
	// The two ITEMLIST members differ in length as well as in words, so a German reader that took
	// the English one would show 2 strings where 3 are expected. INTRO-CPS.TXT carries no language
	// ending and is read under German all the same.
	dat.strings("INTRO-CPS.TXT", { "A.CPS", "B.CPS" })
		.strings("ITEMLIST.ENG", { "Apple", "Pear" })
		.strings("ITEMLIST.GER", { "Apfel", "Birne", "Nuss" })
		.rooms("ROOM-TABLE.ROOM", { { 3, 1, 0x0102, 0xFFFF, 4 } })
		.shapes("HEALING.SHP", { { 2, 10, 20, 3, 40, 0xFE, 5 } })
		.raw("FOREST.SEQ", { 1, 2, 3 });
	// Every palette is filled with its own number, which ties member names to positions:
	// PALTABLE33.PAL has to come back as entry 32, with 33 as its first byte.
	for (int n = 1; n <= 33; ++n)
		dat.raw("PALTABLE" + std::to_string(n) + ".PAL", std::vector<byte>(2, (byte)n));
	Kyra::GameVariantFlags german = KyraRig::flags();
	german.lang = Common::DE_DEU;
	Kyra::StaticResource &res = start(dat, german);

	int count = 0;
	const char *const *list = res.loadStrings(Kyra::kIntroCPSStrings, count);
	EXPECT_EQ(std::vector<std::string>({ "A.CPS", "B.CPS" }), stringsOf(list, count));
	list = res.loadStrings(Kyra::kItemNames, count);
	EXPECT_EQ(std::vector<std::string>({ "Apfel", "Birne", "Nuss" }), stringsOf(list, count));

	const Kyra::Room *rooms = res.loadRoomTable(Kyra::kRoomList, count);
	ASSERT_TRUE(rooms);
	ASSERT_EQ(1, count);
	EXPECT_EQ(3, rooms[0].nameIndex);
	EXPECT_EQ(1, rooms[0].northExit);
	// Two different bytes, so a reader with the wrong byte order would give 0x0201. The 0xFFFF
	// below would compare as -1 if exits were held in a signed 16-bit field.
	EXPECT_EQ(0x0102, rooms[0].eastExit);
	EXPECT_EQ(0xFFFF, rooms[0].southExit);
	EXPECT_EQ(4, rooms[0].westExit);
	EXPECT_EQ(0xFF, rooms[0].itemsTable[5]);
	EXPECT_EQ(0, rooms[0].itemsTable[6]);

	const Kyra::Shape *shapes = res.loadShapeTable(Kyra::kHealing1Shapes, count);
	ASSERT_TRUE(shapes);
	ASSERT_EQ(1, count);
	EXPECT_EQ(2, shapes[0].imageIndex);
	EXPECT_EQ(10, shapes[0].x);
	EXPECT_EQ(20, shapes[0].y);
	EXPECT_EQ(3, shapes[0].w);
	EXPECT_EQ(40, shapes[0].h);
	// Written as the byte 0xFE and read as signed: 254 - 256 = -2.
	EXPECT_EQ(-2, shapes[0].xOffset);
	EXPECT_EQ(5, shapes[0].yOffset);

	const uint8 *raw = res.loadRawData(Kyra::kForestSeq, count);
	ASSERT_TRUE(raw);
	EXPECT_EQ(std::vector<byte>({ 1, 2, 3 }), std::vector<byte>(raw, raw + count));

	const uint8 *const *palettes = res.loadPaletteTable(Kyra::kPaletteList, count);
	ASSERT_TRUE(palettes);
	ASSERT_EQ(33, count);
	EXPECT_EQ(33, palettes[32][0]);

	// Wrong type: null, though the table is resident and its size told.
	EXPECT_FALSE(res.loadRoomTable(Kyra::kForestSeq, count));
	EXPECT_EQ(3, count);
	// Released tables stay released.
	res.unloadId(Kyra::kRoomList);
	EXPECT_FALSE(res.loadRoomTable(Kyra::kRoomList, count));
	// The count still held 3 from the refused FOREST.SEQ request, so 0 here shows that a failed
	// load writes the count and does not just leave it alone.
	EXPECT_EQ(0, count);
	// Absent from the file or from the entry table.
	EXPECT_FALSE(res.loadStrings(Kyra::kGUIStrings, count));
	EXPECT_FALSE(res.loadRawData(999, count));
}

TEST_F(StaticResourceTest, ALanguageWithoutTablesReadsTheEnglishOnes) {
	KyraDatWriter dat;
	dat.strings("ITEMLIST.ENG", { "Apple" });
	Kyra::GameVariantFlags swedish = KyraRig::flags();
	swedish.lang = Common::SE_SWE;
	Kyra::StaticResource &res = start(dat, swedish);
	int count = 0;
	const char *const *list = res.loadStrings(Kyra::kItemNames, count);
	EXPECT_EQ(std::vector<std::string>({ "Apple" }), stringsOf(list, count));
}

TEST_F(StaticResourceTest, TheEnglishFallbackIsToldOnceAtMost) {
	KyraDatWriter dat;
	dat.strings("ITEMLIST.ENG", { "Apple" }).strings("TAKEN.ENG", { " taken." }).strings("PLACED.ENG", { " placed." });
	Kyra::GameVariantFlags swedish = KyraRig::flags();
	swedish.lang = Common::SE_SWE;
	// Capturing starts before the engine does, because the engine reads tables during its own
	// start-up and may be the first to fall back.
	testing::internal::CaptureStderr();
	Kyra::StaticResource &res = start(dat, swedish);
	int count = 0;
	EXPECT_TRUE(res.loadStrings(Kyra::kTakenStrings, count));
	EXPECT_TRUE(res.loadStrings(Kyra::kPlacedStrings, count));
	const std::string err = testing::internal::GetCapturedStderr();
	const std::string warning = "couldn't find specific language table for your version, using English now";
	const size_t first = err.find(warning);
	// No warning at all also passes: an earlier test in the same program may already have used up
	// the single report. The second search starts one character after the first hit, so it finds
	// only a further copy.
	EXPECT_TRUE(first == std::string::npos || err.find(warning, first + 1) == std::string::npos) << "three tables fell back";
}

// The fallback is told once per program run, so each case runs in a
// program of its own: British and American English read the English
// tables as their own, a language without tables says it falls back.
struct StaticResourceFallbackDeathTest : public ::testing::Test {
	void SetUp() override {
		style = GTEST_FLAG_GET(death_test_style);
		// In this style the child process runs the test program afresh up to the death statement.
		// A plain fork would inherit the state of the parent, including a fallback report already
		// made there.
		GTEST_FLAG_SET(death_test_style, "threadsafe");
	}
	void TearDown() override { GTEST_FLAG_SET(death_test_style, style); }
	// Ends the process: 0 when the fallback warning was printed, 1 when not.
	static void readItemNames(Common::Language language) {
		KyraRig rig;
		KyraDatWriter dat;
		dat.strings("ITEMLIST.ENG", { "Apple" });
		rig.game.writeFile("KYRA.DAT", dat.bytes());
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.lang = language;
		Kyra::KyraEngine &engine = rig.engine(flags);
		testing::internal::CaptureStderr();
		engine.init();
		int count = 0;
		const char *const *list = engine.staticres()->loadStrings(Kyra::kItemNames, count);
		const std::string err = testing::internal::GetCapturedStderr();
		// A third exit code keeps a failed read from passing for either answer. The count is
		// tested first, so list[0] is not touched when the table did not load.
		if (count != 1 || std::string(list[0]) != "Apple")
			exit(2);
		exit(err.find("couldn't find specific language table for your version, using English now") != std::string::npos ? 0 : 1);
	}
	std::string style;
};

TEST_F(StaticResourceFallbackDeathTest, EveryEnglishReadsTheEnglishTablesWithoutFallingBack) {
	EXPECT_EXIT(readItemNames(Common::EN_USA), ::testing::ExitedWithCode(1), "");
	EXPECT_EXIT(readItemNames(Common::EN_GRB), ::testing::ExitedWithCode(1), "");
	// The counter-check for the two lines above: if the warning's wording changed, the English
	// cases would still exit with 1, but this one would fail.
	EXPECT_EXIT(readItemNames(Common::SE_SWE), ::testing::ExitedWithCode(0), "");
}

TEST_F(StaticResourceTest, MembersCarryTheSuffixOfTheRunningVersion) {
	struct Case {
		bool speech, demo;
		int32 platform;
		const char *suffix;
		uint32 features;
	};
	// The rows set flags against each other to pin down their rank: speech beats demo, and demo
	// beats platform. The first row is a speech demo on the Amiga and expects .CD, the third drops
	// speech and expects .DEM, and .AMG appears only once both are off.
	const Case cases[] = {
		{ true, true, Common::kPlatformAmiga, ".CD", 0x2 },
		{ true, false, Common::kPlatformFMTowns, ".CD", 0x2 },
		{ false, true, Common::kPlatformAmiga, ".DEM", 0x8 },
		{ false, false, Common::kPlatformFMTowns, ".TNS", 0x4 },
		{ false, false, Common::kPlatformAmiga, ".AMG", 0x20000 },
		{ false, false, Common::kPlatformPC, "", 0x1 },
	};
	for (const Case &c : cases) {
		KyraRig local;
		KyraDatWriter dat;
		// German data for an English game: only the version bits count.
		dat.index(17, 0, c.features | 0x40, c.suffix).raw(std::string("FOREST.SEQ") + c.suffix, { 42 });
		local.game.writeFile("KYRA.DAT", dat.bytes());
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.speech = c.speech;
		flags.demo = c.demo;
		flags.platform = c.platform;
		Kyra::KyraEngine &engine = local.engine(flags);
		// The speech version also reads its own archive list.
		if (c.speech) {
			// Each archive holds one file of a single byte, named after the archive itself, such
			// as XMI.PAK.IN. The size of 1 asked for further down therefore tells that this very
			// archive can still be read. They must be in place before init().
			for (const std::string &name : Kyra1Game::speechArchiveNames())
				local.game.writeFile(name, PakWriter().add(name + ".IN", { 1 }).bytes());
		}
		ASSERT_EQ(0, engine.init()) << c.suffix;
		EXPECT_STREQ(c.suffix, engine.staticres()->versionSuffix());
		int size = 0;
		// The id is the same in every round while the member's name changes, for example
		// FOREST.SEQ.TNS or plain FOREST.SEQ on the PC, so the suffix has to be added during the
		// lookup.
		const uint8 *raw = engine.staticres()->loadRawData(Kyra::kForestSeq, size);
		ASSERT_TRUE(raw) << c.suffix;
		EXPECT_EQ(42, raw[0]);
		// A demo needs nothing beyond KYRA.DAT, even with speech.
		EXPECT_EQ(c.speech && !c.demo, engine.resource()->isInPakList("ADL.PAK")) << c.suffix;
		if (c.speech && !c.demo) {
			// Protected: unloading leaves the archive open.
			engine.resource()->unloadPakFile("XMI.PAK");
			EXPECT_EQ(1u, engine.resource()->getFileSize("XMI.PAK.IN"));
			EXPECT_EQ(1u, engine.resource()->getFileSize("COL.PAK.IN"));
		}
	}
}

// The engine's start-up reading of the tables writes its name on the
// "Main" channel at level 9, as the start-up around it does.
TEST(StaticResourceStartTest, TheEnginesTableReadingTracesItsNameOnTheMainChannel) {
	KyraRig rig;
	const std::string out = TestSupport::debugOutput(9, Kyra::kDebugMain, [&] { rig.started(); });
	EXPECT_NE(std::string::npos, out.find("KyraEngine::init()")) << out;
	EXPECT_NE(std::string::npos, out.find("::initStaticResource()")) << out;
}

TEST(StaticResourceCheckTest, TheDigestCoversEveryByteBeforeIt) {
	KyraRig rig;
	// The check is static and is called here without any engine. With no file written yet it
	// answers false; each later write replaces the file before the next check.
	EXPECT_FALSE(Kyra::StaticResource::checkKyraDat());
	rig.game.writeFile("KYRA.DAT", KyraDatWriter().bytes());
	EXPECT_TRUE(Kyra::StaticResource::checkKyraDat());
	rig.game.writeFile("KYRA.DAT", KyraDatWriter().bytes(true));
	EXPECT_FALSE(Kyra::StaticResource::checkKyraDat());
	rig.game.writeFile("KYRA.DAT", std::vector<byte>(10, 0));
	EXPECT_FALSE(Kyra::StaticResource::checkKyraDat());
}

struct InitDeathCase {
	const char *what;
	KyraDatWriter dat;
	bool corruptDigest;
	// A regular expression matched against what the child process prints to stderr, which is why
	// the parentheses in the messages are escaped.
	const char *message;
};

TEST(StaticResourceDeathTest, AWrongFileStopsTheGame) {
	// The index cases depart from version 17, game 0, features 0x11 in one value each, so the
	// message names that value. In the release case the file has 0x12 and the message reports 0x2
	// against 0x1: the shared bit 0x10 is left out of the comparison.
	std::vector<InitDeathCase> cases = {
		{ "bad digest", KyraDatWriter(), true, "You're missing the 'KYRA.DAT' file or it got corrupted, \\(re\\)get it from the Zivezez website" },
		{ "old version", KyraDatWriter().index(16, 0, 0x11), false, "invalid KYRA.DAT file version \\(16, required 17\\)" },
		{ "other game", KyraDatWriter().index(17, 1, 0x11), false, "invalid game id \\(1\\)" },
		{ "other release", KyraDatWriter().index(17, 0, 0x12), false,
		  "your data file has a different game flags \\(0x00000002 has the data and your version has 0x00000001\\)" },
		{ "no INDEX", KyraDatWriter().noIndex(), false, "_staticres->init\\(\\) failed" },
	};
	for (const InitDeathCase &c : cases) {
		// The whole rig is built inside the statement because it runs in the child process; the
		// parent only compares the output and the way the child ended.
		EXPECT_DEATH({
			KyraRig rig;
			// Closes the message about a bad KYRA.DAT.
			rig.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
			rig.game.writeFile("KYRA.DAT", c.dat.bytes(c.corruptDigest));
			rig.engine(KyraRig::flags()).init();
		}, c.message) << c.what;
	}
	EXPECT_DEATH({
		KyraRig rig;
		rig.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
		rig.engine(KyraRig::flags()).init();
	}, "You're missing the 'KYRA.DAT' file or it got corrupted, \\(re\\)get it from the Zivezez website");
}

struct BadTableCase {
	const char *what;
	std::vector<byte> member;
};

TEST_F(StaticResourceTest, TablesThatDoNotHoldWhatTheyClaimAreNotRead) {
	// The first four bytes are the count, high byte first. In the second case 5 entries are
	// claimed with two bytes left, and 0xFFFFFFFF would be -1 as a signed 32-bit number. In the
	// last, "a" ends properly but "bc" runs to the end of the member. The same bytes serve as
	// rooms and shapes, where two records do not fit into four bytes either.
	const std::vector<BadTableCase> cases = {
		{ "empty", {} },
		{ "count beyond the bytes", { 0, 0, 0, 5, 'a', 0 } },
		{ "huge count", { 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0 } },
		{ "string without end mark", { 0, 0, 0, 2, 'a', 0, 'b', 'c' } },
	};
	for (const BadTableCase &c : cases) {
		KyraRig local;
		KyraDatWriter dat;
		dat.raw("INTRO-CPS.TXT", c.member).raw("ROOM-TABLE.ROOM", c.member).raw("HEALING.SHP", c.member);
		local.game.writeFile("KYRA.DAT", dat.bytes());
		Kyra::KyraEngine &engine = local.engine(KyraRig::flags());
		// Start-up has to succeed with these members present: a bad table is refused when it is
		// asked for and does not stop the engine.
		ASSERT_EQ(0, engine.init());
		// Any value but 0 would do; it shows that the refused load sets the count itself.
		int count = 7;
		EXPECT_FALSE(engine.staticres()->loadStrings(Kyra::kIntroCPSStrings, count)) << c.what;
		EXPECT_EQ(0, count);
		EXPECT_FALSE(engine.staticres()->loadRoomTable(Kyra::kRoomList, count)) << c.what;
		EXPECT_FALSE(engine.staticres()->loadShapeTable(Kyra::kHealing1Shapes, count)) << c.what;
	}
}

} // End of anonymous namespace
