/*
 * Runs AdvancedDetector over a small table of invented games and checks which rows it picks, what
 * it prints and what it changes in the settings. The tests recognise a matched row by its features
 * number, which is the row's index plus one. DetectorTest writes files into a temporary folder,
 * lists it and hands the listing to detectGame; DetectorTargetTest adds an active configuration
 * target whose path is a game folder inside that one. File's default directories, the
 * ConfigManager instance and gDebugLevel outlive a test, so whatever a test or fixture changes
 * there has to be put back.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/detector.h"
#include "common/file.h"
#include "common/md5.h"
#include "test/support/temp_dir.h"

using namespace Common;
namespace fs = std::filesystem;

namespace {

// The head of kData1 that this covers is "first data file,".
const uint32 kHashBytes = 16;

// Contents of the fixture files; only the first kHashBytes bytes are hashed.
const std::string kData1 = "first data file, whose tail is not hashed";
// Exactly 16 bytes, so the digest covers the whole text and the row that names it with size 999
// fails on its size alone.
const std::string kData2 = "second data file";
// Six bytes, shorter than the hashed length; row 2 asks for this size.
const std::string kVoice = "voices";

// A length of 0 hashes all the data. A length beyond the end is cut by substr, so "voices" with
// length 16 hashes its 6 bytes.
std::string digestOf(const std::string &data, uint32 length) {
	std::string hashed = data.substr(0, length ? length : data.size());
	md5_context ctx;
	md5_init(&ctx);
	md5_update(&ctx, (const uint8 *)hashed.data(), hashed.size());
	uint8 digest[16];
	md5_final(&ctx, digest);
	// 32 hex digits and a terminator. Each snprintf writes two digits and a NUL that the next one
	// overwrites; the last, at offset 30, ends the string at index 32.
	char text[33];
	for (int i = 0; i < 16; i++)
		snprintf(text + i * 2, 3, "%02x", digest[i]);
	return text;
}

// The engine's own row record: the detector's row, then engine fields.
struct TestRow {
	// Must stay the first member: the detector hands back DetectionEntry pointers, and the tests
	// cast them to TestRow to read features.
	DetectionEntry desc;
	// Real rows start at 1, which leaves 0 free to mean that no row was found.
	int features;
};

// The digests are computed when the tests start, as a real table would
// have them written out.
const std::string kMd5Data1 = digestOf(kData1, kHashBytes);
const std::string kMd5Data2 = digestOf(kData2, kHashBytes);

// The null pair ends the list. "saga" has no row in the detection table; it is there for the tests
// that set singleid.
const GameIdEntry kGameIds[] = {
	{"alpha", "Alpha Quest"},
	{"beta", "Beta Adventure"},
	{"saga", "Single Id Engine"},
	{nullptr, nullptr},
};

// The last field is the platform to store in the target when its id is upgraded; -1 stores none.
const ObsoleteGameIdEntry kObsolete[] = {
	{"alphacd", "alpha", kPlatformMacintosh},
	{"oldbeta", "beta", -1},
	{nullptr, nullptr, -1},
};

// In a file record a null digest accepts any contents and a size of -1 any length. A null name
// closes the file list, and a row with a null id closes the table.
std::vector<TestRow> makeRows() {
	std::vector<TestRow> rows = {
		// 0: one file with digest, English DOS.
		{{"alpha", nullptr, {{"DATA.001", 0, kMd5Data1.c_str(), -1}, {nullptr, 0, nullptr, 0}}, EN_ANY, kPlatformPC, 0}, 1},
		// 1: the same file with any contents, unknown language.
		{{"beta", "Floppy", {{"data.001", 0, nullptr, -1}, {nullptr, 0, nullptr, 0}}, UNK_LANG, kPlatformPC, 0}, 2},
		// 2: two files: beats the one-file rows when both are there.
		{{"alpha", "CD", {{"data.001", 0, kMd5Data1.c_str(), -1}, {"voice.dat", 0, nullptr, (int32)kVoice.size()}, {nullptr, 0, nullptr, 0}}, DE_DEU, kPlatformAmiga, kDetectionEntryDemo}, 3},
		// 3: the right file but the wrong size.
		{{"beta", nullptr, {{"data.002", 0, kMd5Data2.c_str(), 999}, {nullptr, 0, nullptr, 0}}, EN_ANY, kPlatformPC, 0}, 4},
		{{nullptr, nullptr, {{nullptr, 0, nullptr, 0}}, 0, 0, 0}, 0},
	};
	return rows;
}

// Has to be defined after the digest strings: globals of one source file are initialised from top
// to bottom, and the rows keep c_str() pointers into those strings. The tests also keep pointers
// to rows, so the vector must not be resized.
std::vector<TestRow> g_rows = makeRows();

// Leaves singleid, the fallbacks and the flags unset; a test that needs them sets them on its own
// copy.
DetectionParams makeParams() {
	DetectionParams p = {};
	// The table is passed as raw bytes with a stride of sizeof(TestRow), so the detector can step
	// over engine fields it knows nothing about.
	p.descriptions = (const byte *)g_rows.data();
	p.rowSize = sizeof(TestRow);
	p.md5Bytes = kHashBytes;
	p.gameIds = kGameIds;
	p.obsoleteIds = kObsolete;
	return p;
}

class DetectorTest : public ::testing::Test {
protected:
	// A directory registered by one test would otherwise still be searched in the next.
	void TearDown() override { File::resetDefaultDirectories(); }

	// Replaces the contents of a file that already exists. The stream closes on return, so the
	// data is on disk before a listing or a digest is taken.
	void addFile(const std::string &name, const std::string &contents) {
		std::ofstream out(_dir + "/" + name, std::ios::binary);
		out << contents;
	}

	// Lists folders as well as files, which the case of a directory named voice.dat relies on.
	FilesystemNodeList listing() {
		FilesystemNodeList list;
		EXPECT_TRUE(FilesystemNode(String(_dir.c_str())).listDir(list, FilesystemNode::kListAll));
		return list;
	}

	// The ids of the matched rows, in order; standard output is kept in out.
	std::vector<int> detect(const DetectionParams &params, int32 language = -1, int32 platform = -1, std::string *out = nullptr) {
		// Listed anew on each call, so files added or removed since the last one are taken into
		// account.
		FilesystemNodeList list = listing();
		// Google Test allows one stdout capture at a time, so a caller must not have its own
		// capture running when it calls detect.
		testing::internal::CaptureStdout();
		DetectionMatchList matches = AdvancedDetector::detectGame(&list, params, language, platform);
		std::string printed = testing::internal::GetCapturedStdout();
		if (out)
			*out = printed;
		std::vector<int> features;
		for (uint i = 0; i < matches.size(); ++i)
			features.push_back(((const TestRow *)matches[i])->features);
		return features;
	}

	TempDir _temp{ "detector" };
	// Initialised from _temp, so it has to be declared after it.
	std::string _dir = _temp.path();
};

} // End of anonymous namespace

// The file becomes "data.001", yet row 0 asks for "DATA.001" and matches too: the table's names
// are compared without regard to case.
TEST_F(DetectorTest, ListedNamesAreLowercasedAndLoseOneTrailingDot) {
	addFile("DATA.001.", kData1);
	EXPECT_EQ(detect(makeParams()), (std::vector<int>{1, 2}));
}

TEST_F(DetectorTest, AListedTableFileThatCannotBeHashedIsWarnedAboutAndAbsent) {
	// The listing still names the file, but it is gone when detection hashes
	// it: the digest routine's own warning tells the user why the row that
	// needs it did not match.
	addFile("data.001", kData1);
	FilesystemNodeList list = listing();
	ASSERT_EQ(list.size(), 1u);
	const std::string path = list[0].path().c_str();
	fs::remove(_dir + "/data.001");
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	DetectionMatchList matches = AdvancedDetector::detectGame(&list, makeParams(), -1, -1);
	const std::string warnings = testing::internal::GetCapturedStderr();
	testing::internal::GetCapturedStdout();
	// Row 1 accepts any contents but does not match either, because a file that cannot be hashed
	// is left out altogether.
	EXPECT_TRUE(matches.empty());
	EXPECT_NE(warnings.find("WARNING: md5_file couldn't open '" + path + "'!"), std::string::npos) << warnings;
}

TEST_F(DetectorTest, RowsNamingMoreFilesWin) {
	addFile("data.001", kData1);
	// Ties are all kept, in table order.
	EXPECT_EQ(detect(makeParams()), (std::vector<int>{1, 2}));
	// Rows 0 and 1 still fit the files, but they name one file and row 2 names two.
	addFile("VOICE.DAT", kVoice);
	EXPECT_EQ(detect(makeParams()), (std::vector<int>{3}));
	// A directory of a table file's name does not count.
	fs::remove(_dir + "/VOICE.DAT");
	fs::create_directory(_dir + "/voice.dat");
	EXPECT_EQ(detect(makeParams()), (std::vector<int>{1, 2}));
}

TEST_F(DetectorTest, DigestsSizesAndFilters) {
	// Expected values are features numbers. Putting "X" in front shifts the hashed head by a byte,
	// which leaves just the row without a digest. "voices!" has 7 bytes instead of 6, so the
	// two-file row drops out and the one-file rows tie. The platform case has both files present
	// and still yields 1 and 2: a filtered row does not outrank the others.
	struct Case {
		const char *what;
		std::string data1;
		// Empty means that no voice.dat is written.
		std::string voice;
		int32 language;
		int32 platform;
		std::vector<int> expected;
	} cases[] = {
		{"only the hashed head counts", kData1.substr(0, kHashBytes) + "another tail", "", -1, -1, {1, 2}},
		{"a different head fails the digest", "X" + kData1, "", -1, -1, {2}},
		{"a wrong size fails the row", kData1, kVoice + "!", -1, -1, {1, 2}},
		// The filter compares exactly: rows of unknown language drop out.
		{"language filter", kData1, "", EN_ANY, -1, {1}},
		{"platform filter", kData1, kVoice, -1, kPlatformPC, {1, 2}},
		{"both filters", kData1, kVoice, DE_DEU, kPlatformAmiga, {3}},
	};
	for (const Case &c : cases) {
		// Clears the previous case's files; a leftover voice.dat would let the two-file row match.
		fs::remove_all(_dir);
		fs::create_directory(_dir);
		addFile("data.001", c.data1);
		if (!c.voice.empty())
			addFile("voice.dat", c.voice);
		EXPECT_EQ(detect(makeParams(), c.language, c.platform), c.expected) << c.what;
	}
}

TEST_F(DetectorTest, AFileChangedInPlaceIsJudgedByItsNewContents) {
	// The same size and time each time, the head changed or put back.
	std::string changed = kData1;
	// Turns "first" into "firrt": the change lies within the 16 hashed bytes and keeps the length.
	changed[3] ^= 1;
	addFile("data.001", kData1);
	const auto time = fs::last_write_time(_dir + "/data.001");
	// The two contents alternate, so a digest remembered by path, size and time would give a wrong
	// answer from the second case on.
	struct Case {
		const std::string *contents;
		std::vector<int> expected;
	} cases[] = {
		{&kData1, {1, 2}},
		{&changed, {2}},
		{&kData1, {1, 2}},
		{&changed, {2}},
	};
	for (const Case &c : cases) {
		addFile("data.001", *c.contents);
		// Writing the file moved its time; setting it back leaves the contents as the sole
		// difference.
		fs::last_write_time(_dir + "/data.001", time);
		EXPECT_EQ(detect(makeParams()), c.expected) << (c.contents == &kData1 ? "as shipped" : "changed");
		// By name too, as a starting engine looks.
		File::addDefaultDirectory(String(_dir.c_str()));
		testing::internal::CaptureStdout();
		// Without a listing the table's files are looked up by name, here through the default
		// directory just added.
		DetectionMatchList byName = AdvancedDetector::detectGame(nullptr, makeParams(), -1, -1);
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(byName.size(), c.expected.size());
		File::resetDefaultDirectories();
	}
}

TEST_F(DetectorTest, SizeMismatchIsLoggedAndSkipped) {
	addFile("data.002", kData2);
	int oldLevel = gDebugLevel;
	// The lines checked below are debug output. The old level is restored before those checks, and
	// none of the steps in between can leave the test early.
	gDebugLevel = 3;
	std::string out;
	EXPECT_TRUE(detect(makeParams(), -1, -1, &out).empty());
	gDebugLevel = oldLevel;
	EXPECT_NE(out.find("> data.002: " + kMd5Data2), std::string::npos) << out;
	EXPECT_NE(out.find("Size Mismatch. Skipping"), std::string::npos) << out;
}

TEST_F(DetectorTest, UnknownVersionsAreReportedThenFileNamesAreTried) {
	// Table files that match no row: a wrong digest, and a voice file
	// without the data file its row needs.
	addFile("data.002", "unknown contents");
	addFile("voice.dat", kVoice);
	addFile("extra.bin", "x");

	// Note that third is the row at index 3, with features 4; row 2 is not used here.
	const DetectionEntry *first = &g_rows[0].desc, *second = &g_rows[1].desc, *third = &g_rows[3].desc;
	// The entry with the most names wins, provided all of them are found. The second entry fails
	// on missing.file; the third finds its 4 names and beats the last, which finds 3, so the
	// result is the row with features 2.
	const FileNameFallbackEntry fallbacks[] = {
		{first, {"data.002", nullptr}},
		{third, {"missing.file", "data.002", nullptr}},
		{second, {"DATA.002", "voice.dat", "extra.bin", "README", nullptr}},
		{first, {"data.002", "voice.dat", "extra.bin", nullptr}},
		{nullptr, {nullptr}},
	};
	DetectionParams params = makeParams();
	params.fileNameFallbacks = fallbacks;

	// README is not in the listing but is found by name through the
	// default directories.
	fs::create_directory(_dir + "/docs");
	// The temporary stream is closed at the end of this statement, so the file is complete before
	// its folder is registered. Its lower-case name also shows that README is found in another
	// case.
	std::ofstream(_dir + "/docs/readme") << "r";
	File::addDefaultDirectory(String((_dir + "/docs").c_str()));

	std::string out;
	EXPECT_EQ(detect(params, -1, -1, &out), (std::vector<int>{2}));
	EXPECT_NE(out.find("Your game version appears to be unknown. Please, report the following\n"
	                   "data to the Zivezez team along with name of the game you tried to add\n"
	                   "and its version/language/etc.:\n"), std::string::npos) << out;
	// The last number is the file's size: "unknown contents" has 16 bytes, and "voices" below has
	// 6.
	EXPECT_NE(out.find("  \"data.002\", \"" + digestOf("unknown contents", kHashBytes) + "\", 16\n"), std::string::npos) << out;
	EXPECT_NE(out.find("  \"voice.dat\", \"" + digestOf(kVoice, kHashBytes) + "\", 6\n"), std::string::npos) << out;
	// Only table files are hashed.
	EXPECT_EQ(out.find("extra.bin"), std::string::npos) << out;
	// Without the flag no file-name notice is printed.
	EXPECT_EQ(out.find("filename matching"), std::string::npos);

	params.flags = kDetectionFlagWarnOnFileNameFallback;
	detect(params, -1, -1, &out);
	EXPECT_NE(out.find("Your game version has been detected using filename matching as a\nvariant of beta.\n"), std::string::npos) << out;

	// With equal counts the earlier entry wins; an entry without names never
	// does.
	const FileNameFallbackEntry ties[] = {
		{first, {nullptr}},
		{third, {"voice.dat", nullptr}},
		{second, {"data.002", nullptr}},
		{nullptr, {nullptr}},
	};
	params.fileNameFallbacks = ties;
	params.flags = 0;
	// The entries for voice.dat and data.002 find one name each; the former comes first, and its
	// row has features 4.
	EXPECT_EQ(detect(params), (std::vector<int>{4}));

	// Without any hashed file there is nothing to report.
	fs::remove(_dir + "/data.002");
	// extra.bin and the docs folder remain, but no row names them.
	fs::remove(_dir + "/voice.dat");
	detect(params, -1, -1, &out);
	EXPECT_EQ(out.find("appears to be unknown"), std::string::npos) << out;
}

TEST_F(DetectorTest, FallbackFunctionIsTheLastResort) {
	// Static because a member function of a local struct cannot use the test's automatic
	// variables, and fallbackDetect takes a plain function without context.
	static int listed;
	static const TestRow *answer;
	answer = &g_rows[3];
	listed = -1;
	struct Fallback {
		static DetectionMatchList run(const FilesystemNodeList *fslist) {
			// -2 marks a null listing, to tell it from the -1 that stands if the function is not
			// called at all.
			listed = fslist ? (int)fslist->size() : -2;
			DetectionMatchList list;
			list.push_back(&answer->desc);
			return list;
		}
	};
	DetectionParams params = makeParams();
	params.fallbackDetect = &Fallback::run;
	addFile("unrelated", "x");
	// The row is passed on as the function gave it, although its data.002 is not in the folder.
	EXPECT_EQ(detect(params), (std::vector<int>{4}));
	EXPECT_EQ(listed, 1);
}

TEST_F(DetectorTest, DetectAllGamesProposesTargets) {
	addFile("data.001", kData1);
	addFile("voice.dat", kVoice);
	DetectionParams params = makeParams();
	FilesystemNodeList list = listing();

	testing::internal::CaptureStdout();
	GameList plain = AdvancedDetector::detectAllGames(list, params);
	ASSERT_EQ(plain.size(), 1u);
	EXPECT_STREQ(plain[0].gameid().c_str(), "alpha");
	// The title comes from kGameIds; the row's extra text, platform and language follow in
	// brackets.
	EXPECT_STREQ(plain[0].description().c_str(), "Alpha Quest (CD/Amiga/German)");
	EXPECT_STREQ(plain[0].getVal("language").c_str(), "de");
	EXPECT_STREQ(plain[0].getVal("platform").c_str(), "amiga");
	EXPECT_FALSE(plain[0].contains("preferredtarget"));

	params.singleid = "saga";
	params.flags = kDetectionFlagAugmentPreferredTarget;
	GameList single = AdvancedDetector::detectAllGames(list, params);
	ASSERT_EQ(single.size(), 1u);
	EXPECT_STREQ(single[0].gameid().c_str(), "saga");
	// singleid replaces the reported id, but the proposed target is still built from the row's own
	// id, followed by its demo flag, platform and language.
	EXPECT_STREQ(single[0].getVal("preferredtarget").c_str(), "alpha-demo-amiga-de");

	// A DOS row in English gets no suffix; one of unknown language neither.
	fs::remove(_dir + "/voice.dat");
	// The old listing still names voice.dat and would go on pointing to the two-file row.
	list = listing();
	params.singleid = nullptr;
	GameList dos = AdvancedDetector::detectAllGames(list, params);
	testing::internal::GetCapturedStdout();
	ASSERT_EQ(dos.size(), 2u);
	EXPECT_STREQ(dos[0].getVal("preferredtarget").c_str(), "alpha");
	EXPECT_STREQ(dos[1].getVal("preferredtarget").c_str(), "beta");
	EXPECT_STREQ(dos[0].description().c_str(), "Alpha Quest (DOS/English)");
	EXPECT_STREQ(dos[1].description().c_str(), "Beta Adventure (Floppy/DOS)");
	// An unknown language leaves the key out, just as it is left out of the description.
	EXPECT_FALSE(dos[1].contains("language"));
}

TEST_F(DetectorTest, GameIdLookups) {
	DetectionParams params = makeParams();
	// Ids are found without regard to case. A current id comes back in the table's spelling, an
	// obsolete one as it was asked for, and an unknown one gives an empty descriptor.
	struct Case {
		const char *asked;
		const char *gameid;
		const char *description;
	} cases[] = {
		{"ALPHA", "alpha", "Alpha Quest"},
		{"oldBeta", "oldBeta", "Obsolete game ID"},
		{"nosuch", "", ""},
	};
	for (const Case &c : cases) {
		GameDescriptor gd = AdvancedDetector::findGameDescriptor(c.asked, params);
		EXPECT_STREQ(gd.gameid().c_str(), c.gameid) << c.asked;
		EXPECT_STREQ(gd.description().c_str(), c.description) << c.asked;
	}

	GameList all = AdvancedDetector::listGameIds(params);
	ASSERT_EQ(all.size(), 3u);
	EXPECT_STREQ(all[2].gameid().c_str(), "saga");

	// Narrows the list to one entry, again found in spite of the different case.
	params.singleid = "SAGA";
	GameList single = AdvancedDetector::listGameIds(params);
	ASSERT_EQ(single.size(), 1u);
	EXPECT_STREQ(single[0].description().c_str(), "Single Id Engine");

	params.singleid = "gob";
	// The death test runs its statement in a child process, so the fatal error does not end this
	// test.
	EXPECT_DEATH(AdvancedDetector::listGameIds(params), "Engine gob doesn't have its singleid specified in ids list");

	GameDescriptor row = AdvancedDetector::toGameDescriptor(g_rows[1].desc, kGameIds);
	EXPECT_STREQ(row.description().c_str(), "Beta Adventure (Floppy/DOS)");
	// With no title to be found the description starts empty, which leaves the space before the
	// bracket.
	GameIdEntry none[] = {{nullptr, nullptr}};
	EXPECT_STREQ(AdvancedDetector::toGameDescriptor(g_rows[0].desc, none).description().c_str(), " (DOS/English)");
}

// The operations that read the running target's settings.
class DetectorTargetTest : public DetectorTest {
protected:
	void SetUp() override {
		DetectorTest::SetUp();
		testing::internal::CaptureStdout();
		// Makes a file in the temporary folder the configuration file, so settings saved during a
		// test land there.
		ConfigManager::instance().loadConfigFile((_dir + "/zivezez.ini").c_str());
		testing::internal::GetCapturedStdout();
		fs::create_directory(_dir + "/game");
		ConfigManager::instance().setActiveDomain("target");
		ConfigManager::instance().set("path", (_dir + "/game").c_str());
	}
	// The ConfigManager instance outlives the fixture, so the target is deselected before the base
	// class cleans up.
	void TearDown() override {
		ConfigManager::instance().setActiveDomain("");
		DetectorTest::TearDown();
	}

	void addGameFile(const std::string &name, const std::string &contents) {
		addFile("game/" + name, contents);
	}
};

TEST_F(DetectorTargetTest, VerifyTargetGameData) {
	DetectionParams params = makeParams();
	ConfigManager::instance().set("gameid", "beta");
	testing::internal::CaptureStdout();

	ConfigManager::instance().set("path", (_dir + "/nowhere").c_str());
	// The results are 1 when the target's folder cannot be listed, 2 when nothing in it matches
	// the configured id and 0 when something does.
	EXPECT_EQ(AdvancedDetector::verifyTargetGameData(params), 1);

	ConfigManager::instance().set("path", (_dir + "/game").c_str());
	addGameFile("unrelated.txt", "x");
	EXPECT_EQ(AdvancedDetector::verifyTargetGameData(params), 2);

	addGameFile("data.001", kData1);
	// data.001 fits the alpha and beta rows equally; it is enough that one of the tied matches has
	// the configured id.
	EXPECT_EQ(AdvancedDetector::verifyTargetGameData(params), 0);
	// The configured id is compared exactly.
	ConfigManager::instance().set("gameid", "Beta");
	EXPECT_EQ(AdvancedDetector::verifyTargetGameData(params), 2);
	params.singleid = "saga";
	// "Beta" is still configured, so with a singleid the id no longer decides the result.
	EXPECT_EQ(AdvancedDetector::verifyTargetGameData(params), 0);
	testing::internal::GetCapturedStdout();
}

TEST_F(DetectorTargetTest, BestMatchingGameUsesTheConfiguredFilters) {
	addGameFile("DATA.001", kData1);
	addGameFile("Voice.Dat", kVoice);
	File::addDefaultDirectory(String((_dir + "/game").c_str()));
	DetectionParams params = makeParams();
	ConfigManager &confMan = ConfigManager::instance();

	// Both files are there, so without filters the two-file Amiga row wins. "en" rules that row
	// out and leaves row 0; "pc" leaves rows 0 and 1, of which the second is beta. The German row
	// belongs to alpha, so beta with "de" finds nothing.
	struct Case {
		const char *gameid;
		const char *language;  // null: not set
		const char *platform;
		int expected;  // 0: none
	} cases[] = {
		{"alpha", nullptr, nullptr, 3},
		{"alpha", "en", nullptr, 1},
		{"beta", nullptr, "pc", 2},
		{"beta", "de", nullptr, 0},
		{"gamma", nullptr, nullptr, 0},
	};
	testing::internal::CaptureStdout();
	for (const Case &c : cases) {
		confMan.set("gameid", c.gameid);
		// Values from the previous case stay in the target until they are erased.
		confMan.getActiveDomain()->erase("language");
		confMan.getActiveDomain()->erase("platform");
		if (c.language)
			confMan.set("language", c.language);
		if (c.platform)
			confMan.set("platform", c.platform);
		const DetectionEntry *row = AdvancedDetector::detectBestMatchingGame(params);
		int got = row ? ((const TestRow *)row)->features : 0;
		EXPECT_EQ(got, c.expected) << c.gameid << " " << (c.language ? c.language : "-");
	}
	testing::internal::GetCapturedStdout();
}

TEST_F(DetectorTargetTest, ObsoleteIdsAreUpgradedAndSaved) {
	ConfigManager &confMan = ConfigManager::instance();
	DetectionParams params = makeParams();

	confMan.set("gameid", "AlphaCD");
	testing::internal::CaptureStderr();
	AdvancedDetector::replaceObsoleteGameId(params);
	std::string warnings = testing::internal::GetCapturedStderr();
	// The configured "AlphaCD" is found without regard to case, and the warning uses the table's
	// spelling.
	EXPECT_NE(warnings.find("WARNING: Target upgraded from alphacd to alpha!"), std::string::npos) << warnings;
	EXPECT_STREQ(confMan.get("gameid").c_str(), "alpha");
	EXPECT_STREQ(confMan.get("platform").c_str(), "macintosh");

	// The test does not save the settings itself, so finding the new id here shows that the
	// upgrade wrote the file.
	std::ifstream in(_dir + "/zivezez.ini");
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_NE(text.find("gameid=alpha\n"), std::string::npos) << text;

	// An entry without platform leaves the platform alone.
	confMan.set("gameid", "oldbeta");
	confMan.set("platform", "amiga");
	testing::internal::CaptureStderr();
	AdvancedDetector::replaceObsoleteGameId(params);
	testing::internal::GetCapturedStderr();
	EXPECT_STREQ(confMan.get("gameid").c_str(), "beta");
	EXPECT_STREQ(confMan.get("platform").c_str(), "amiga");

	// Current ids and engines without the table are left alone.
	testing::internal::CaptureStderr();
	// The id is "beta" by now, which is not in the obsolete table.
	AdvancedDetector::replaceObsoleteGameId(params);
	params.obsoleteIds = nullptr;
	// An obsolete id again, but with no table to look it up in it has to stay.
	confMan.set("gameid", "alphacd");
	AdvancedDetector::replaceObsoleteGameId(params);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_STREQ(confMan.get("gameid").c_str(), "alphacd");
}

TEST_F(DetectorTargetTest, FilesFoundByNameOnlyWithATrailingDotAreHashed) {
	// Without default directories names are tried relative to the current
	// directory, also with a "." appended as some copying tools leave it.
	addGameFile("data.001.", kData1);
	char oldDir[4096];
	ASSERT_NE(getcwd(oldDir, sizeof(oldDir)), nullptr);
	ASSERT_EQ(chdir((_dir + "/game").c_str()), 0);
	ConfigManager::instance().set("gameid", "alpha");
	testing::internal::CaptureStdout();
	const DetectionEntry *row = AdvancedDetector::detectBestMatchingGame(makeParams());
	testing::internal::GetCapturedStdout();
	// The working directory belongs to the whole process, so it is restored before the result is
	// checked and a failed check cannot leave it changed.
	ASSERT_EQ(chdir(oldDir), 0);
	ASSERT_NE(row, nullptr);
	// Row 0 requires the digest, so this match shows that the dotted file was opened and hashed,
	// not merely found.
	EXPECT_EQ(((const TestRow *)row)->features, 1);
}
