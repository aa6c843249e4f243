#include <gtest/gtest.h>

#include "base/defaults.h"
#include "common/config-manager.h"
#include "test/engines/klerm/container_writer.h"
#include "test/engines/klerm/klerm_target.h"

#include "common/codes.h"
#include "common/fs.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

FilesystemNodeList listing(const TempDir &dir) {
	FilesystemNodeList files;
	FilesystemNode(Common::String(dir.path().c_str())).listDir(files, FilesystemNode::kListAll);
	return files;
}

std::string readText(const std::string &path) {
	std::ifstream in(path);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

TEST(KlermDetection, TheBuildersGameIsMonkeyIslandTwo) {
	KlermTarget t;
	KlermTest::Assembler boot;
	boot.quit();
	t.write(KlermTarget::bootGame(boot));

	GameList games = Klerm::pluginDetectGames(listing(t.dir));
	ASSERT_EQ(1u, games.size());
	EXPECT_EQ("monkey2", games[0].gameid());
	EXPECT_EQ("Monkey Island 2: LeChuck's Revenge", games[0].description());
	EXPECT_EQ("monkey2", games[0].getVal("preferredtarget"));
}

TEST(KlermDetection, OldRoomZeroFileTellsManiacFromZak) {
	struct Case {
		bool with58;
		std::vector<std::string> variants;
	};
	const Case cases[] = {
		{false, {"Apple II", "C64", "V1", "NES"}},
		{true, {"V1"}},
	};
	for (const Case &c : cases) {
		TempDir dir("klerm");
		dir.writeFile("00.LFL", std::vector<byte>{0xCE, 0xF5, 0, 0, 0, 0, 1, 2});
		if (c.with58)
			dir.writeFile("58.LFL", std::vector<byte>{1, 2, 3});
		Klerm::DetectorResultList results;
		Klerm::detectGames(listing(dir), results, 0);
		ASSERT_EQ(c.variants.size(), results.size()) << "58.LFL " << c.with58;
		for (size_t i = 0; i < results.size(); i++) {
			EXPECT_STREQ(c.with58 ? "zak" : "maniac", results[i].game.gameid);
			EXPECT_EQ(c.variants[i], results[i].game.variant);
		}
	}
}

TEST(KlermDetection, GameIdQueries) {
	struct Case {
		const char *query;
		const char *gameid;
		const char *description;
	};
	const Case cases[] = {
		{"MONKEY2", "monkey2", "Monkey Island 2: LeChuck's Revenge"},
		{"bluesabctime", "BluesABCTime", "Blue's ABC Time"},
		{"monkeyVGA", "monkeyVGA", "Obsolete game ID"},
		{"nosuchgame", "", ""},
	};
	for (const Case &c : cases) {
		GameDescriptor d = Klerm::pluginFindGameID(c.query);
		EXPECT_EQ(c.gameid, d.gameid()) << c.query;
		EXPECT_EQ(c.description, d.description()) << c.query;
	}
	EXPECT_EQ(65u, Klerm::pluginGameList().size());
}

TEST(KlermDetection, DetectionFileNames) {
	struct Case {
		const char *pattern;
		int genMethod;
		const char *name;
	};
	const Case cases[] = {
		{"monkey2.%03d", Klerm::kGenDiskNumber, "monkey2.000"},
		{"%02d.LFL", Klerm::kGenRoomNumber, "00.LFL"},
		{"Freddi", Klerm::kGenHEMacParens, "Freddi (0)"},
		{"Freddi", Klerm::kGenHEMacSpace, "Freddi 0"},
		{"freddi", Klerm::kGenHEPCFile, "freddi.he0"},
		{"maniac1.d64", Klerm::kGenUnchanged, "maniac1.d64"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.name, Klerm::generateFilenameForDetection(c.pattern, c.genMethod)) << c.pattern;
}

TEST(KlermDetection, KnownDigestsAreFoundInTheSortedTable) {
	const Klerm::MD5TableEntry *first = Klerm::findInMD5Table("008e76ec3ae58d0add637ea7aa299a2c");
	const Klerm::MD5TableEntry *last = Klerm::findInMD5Table("ff05c07990061d97647f059c48c1d05a");
	ASSERT_TRUE(first && last);
	EXPECT_STREQ("freddi3", first->gameid);
	EXPECT_STREQ("zak", last->gameid);
	EXPECT_EQ(nullptr, Klerm::findInMD5Table("00000000000000000000000000000000"));
	EXPECT_EQ(nullptr, Klerm::findInMD5Table(""));
}

TEST(KlermEngineCreation, ObsoleteIdIsUpgradedInTheConfigurationFile) {
	KlermTarget t("monkeyVGA");
	t.useConfigurationFile();
	// No game data: the upgrade is written even though creation then fails.
	EXPECT_EQ(kPluginNoGameData, t.createOnly());
	EXPECT_EQ("monkey", Common::ConfigManager::instance().get("gameid"));
	EXPECT_FALSE(Common::ConfigManager::instance().hasKey("platform"));
	EXPECT_NE(std::string::npos, readText(t.dir.file("zivezez.ini")).find("gameid=monkey\n"));
}

TEST(KlermEngineCreation, PlatformOverrideNarrowsTheCandidates) {
	KlermTarget t("maniac");
	t.dir.writeFile("00.LFL", std::vector<byte>{0xCE, 0xF5, 0, 0, 0, 0});
	Common::ConfigManager::instance().set("platform", "c64");
	ASSERT_EQ(kPluginNoError, t.createOnly());
	Klerm::KlermEngine *e = static_cast<Klerm::KlermEngine *>(t.engine());
	EXPECT_EQ(Common::kPlatformC64, e->_game.platform);
	EXPECT_EQ(0, e->_game.version);
}

// Every HE version up to 100 has its class: an HE 90 game gets past the
// version gate and stops only on its broken index.
TEST(KlermEngineCreation, AnHE90GameGetsPastTheVersionGate) {
	KlermTarget t("freddi4");
	t.dir.writeFile("freddi4.he0", std::vector<byte>{1, 2, 3, 4});
	ASSERT_EQ(kPluginNoError, t.createOnly());
	EXPECT_EXIT(t.engine()->init(), testing::ExitedWithCode(1), "The index file has no MAXS block");
}

// The Macintosh release keeps the data files in one container named after
// the game: its sub-files carry the PC names, and the game plays from them.
TEST(KlermEngineCreation, TheMacintoshReleasePlaysFromItsContainer) {
	KlermTarget t("atlantis");
	KlermTest::Assembler boot;
	boot.loadRoom(1).move(120, 42);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	const KlermTest::Game game = KlermTarget::roomGame(KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 7)), boot);
	t.dir.writeFile("Fate of Atlantis Data", KlermTest::gameContainer(game, "atlantis"));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	EXPECT_EQ(Common::kPlatformMacintosh, e->_game.platform);
	t.driver.setQuitAction([e] { e->quitGame(); });
	GameDriver::Result r = t.driver.play({t.driver.after(200, [&] {
		EXPECT_EQ(42, e->_klermVars[120]);
		EXPECT_EQ(1, e->_currentRoom);
		e->quitGame();
	})});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermEngineCreation, AContainerWithoutTheGamesFilesIsAClearError) {
	KlermTarget t("atlantis");
	t.dir.writeFile("Fate of Atlantis Data", KlermTest::containerFile({{"other.000", {1, 2, 3}}}));
	ASSERT_EQ(kPluginNoError, t.createOnly());
	EXPECT_EXIT(t.engine()->init(), testing::ExitedWithCode(1),
	            "Couldn't find known subfile inside container file 'Fate of Atlantis Data'");
}

// The releases with audio tracks open the configured CD drive; a negative
// drive means none, and the other releases open none.
TEST(KlermEngineCreation, TheAudioTrackReleasesOpenTheirCDDrive) {
	struct Case {
		const char *gameid;
		int drive;
		int opened;
	};
	const Case cases[] = {{"monkey", 1, 1}, {"monkey", -1, -1}, {"monkey2", 1, -1}};
	for (const Case &c : cases) {
		KlermTarget t(c.gameid);
		Common::ConfigManager::instance().set("cdrom", c.drive, Common::ConfigManager::kTransientDomain);
		KlermTest::Assembler boot;
		boot.quit();
		t.write(KlermTarget::bootGame(boot), c.gameid);
		ASSERT_TRUE(t.start()) << t.lastError();
		EXPECT_EQ(c.opened, t.system.openedCDDrive()) << c.gameid << " " << c.drive;
	}
}

TEST(KlermEngineCreation, MissingDirectoryIsAnInvalidPath) {
	KlermTarget t;
	Common::ConfigManager::instance().set("path", "/nonexistent/zz-klerm");
	EXPECT_EQ(kPluginInvalidPath, t.createOnly());
}

// Every candidate becomes a descriptor of its own, in order, with the
// platform it names and a target name made of the game, the variant's tag
// and the platform's abbreviation (none for the PC).
TEST(KlermDetection, EachCandidateGetsItsPlatformAndPreferredTarget) {
	TempDir dir("klerm");
	dir.writeFile("00.LFL", std::vector<byte>{0xCE, 0xF5, 0, 0, 0, 0, 1, 2});
	const GameList games = Klerm::pluginDetectGames(listing(dir));
	struct Row {
		const char *platform;
		const char *target;
	} rows[] = {{"2gs", "maniac-2gs"}, {"c64", "maniac-c64"}, {"pc", "maniac-v1"}, {"nes", "maniac-nes"}};
	ASSERT_EQ(ARRAYSIZE(rows), games.size());
	for (size_t i = 0; i < games.size(); i++) {
		SCOPED_TRACE(rows[i].target);
		EXPECT_EQ("maniac", games[i].gameid());
		EXPECT_EQ(rows[i].platform, games[i].getVal("platform"));
		EXPECT_EQ(rows[i].target, games[i].getVal("preferredtarget"));
		EXPECT_FALSE(games[i].contains("language"));
		EXPECT_EQ(0u, std::string(games[i].description().c_str()).find("Maniac Mansion ("));
	}
	// The variant names the candidate: V1 is the third.
	EXPECT_NE(std::string::npos, std::string(games[2].description().c_str()).find("V1"));
}

// A release is known by the name of one of its files, whatever the file
// holds: every candidate takes the language and platform that name stands
// for (a name that tells no platform leaves the variant's own).
TEST(KlermDetection, TheFileNameGivesEveryCandidateItsLanguageAndPlatform) {
	struct Case {
		const char *file, *gameid, *language, *platform;
	} cases[] = {
		{"Vollgas Data", "ft", "de", "macintosh"},
		{"Fritzi Fisch 2 (0)", "freddi2", "de", "macintosh"},
		{"Marine Malice (0)", "freddi", "fr", "macintosh"},
		{"MALICEMCV.he0", "freddi3", "fr", nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		TempDir dir("klerm");
		dir.writeFile(c.file, std::vector<byte>(64, 0x5A));
		const GameList games = Klerm::pluginDetectGames(listing(dir));
		ASSERT_FALSE(games.empty());
		for (size_t i = 0; i < games.size(); i++) {
			EXPECT_EQ(c.gameid, games[i].gameid());
			EXPECT_EQ(c.language, games[i].getVal("language"));
			if (c.platform) {
				EXPECT_EQ(c.platform, games[i].getVal("platform"));
			}
		}
	}
}

TEST(KlermEngineCreation, AnObsoleteIdOfOnePlatformSetsThePlatformToo) {
	KlermTarget t("indy4");
	t.useConfigurationFile();
	EXPECT_EQ(kPluginNoGameData, t.createOnly());
	EXPECT_EQ("atlantis", Common::ConfigManager::instance().get("gameid"));
	EXPECT_EQ("fmtowns", Common::ConfigManager::instance().get("platform"));
	const std::string written = readText(t.dir.file("zivezez.ini"));
	EXPECT_NE(std::string::npos, written.find("gameid=atlantis\n")) << written;
	EXPECT_NE(std::string::npos, written.find("platform=fmtowns\n")) << written;
}

// With one candidate the platform key is not a filter: the game takes the
// configured platform; a language code the program does not know gives
// no language.
TEST(KlermEngineCreation, TheConfiguredPlatformAndLanguageOverrideTheOneCandidates) {
	struct Case {
		const char *language;
		int32 expected;
	} cases[] = {{"de", Common::DE_DEU}, {"xx", Common::UNK_LANG}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.language);
		KlermTarget t;
		KlermTest::Assembler boot;
		boot.quit();
		t.write(KlermTarget::bootGame(boot));
		Common::ConfigManager::instance().set("platform", "amiga");
		Common::ConfigManager::instance().set("language", c.language);
		ASSERT_EQ(kPluginNoError, t.createOnly());
		Klerm::KlermEngine *e = static_cast<Klerm::KlermEngine *>(t.engine());
		EXPECT_EQ(Common::kPlatformAmiga, e->_game.platform);
		EXPECT_EQ(c.expected, e->_language);
	}
}

} // End of anonymous namespace
