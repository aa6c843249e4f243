// The index files of versions 6 to 8 and the HE games, read by engines that
// are never started: each version's MAXS layout gives the counts and the
// tables, the directories and the object table fill them, and the HE blocks
// name the rooms' disks. Also the folders in which releases keep their files.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/file.h"
#include "engines/klerm/file.h"
#include "test/engines/klerm/index_writer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using KlermTest::LaterIndex;

// An engine of the class with the index as its "game.000".
struct IndexRig {
	TempGameDir dir{"klermindex"};
	TestSystem system;
	std::unique_ptr<Klerm::KlermEngine> e;

	template<class Engine>
	Klerm::KlermEngine *make(const LaterIndex &index, int id = Klerm::GID_HEGAME, uint32 features = 0) {
		Klerm::DetectorResult result = KlermTarget::unstartedGame("game", id, index.version, index.heversion, Common::kPlatformPC);
		result.game.features = features;
		Common::File::addDefaultDirectory(dir.path().c_str());
		dir.writeFile("game.000", KlermTest::laterIndexFile(index));
		e.reset(new Engine(&system, result));
		e->_fileHandle = new Klerm::KlermFile();
		e->_numActors = 13;
		return e.get();
	}
};

std::vector<KlermTest::GlobalObjectEntry> someObjects() {
	return {{1, 2, 3, 0x11, "zebra"}, {2, 3, 4, 0x22, "apple"}, {3, 4, 5, 0x33, "mango"}};
}

struct LayoutCase {
	const char *what;
	int version, heversion;
	KlermTest::MaxsLayout layout;
	std::function<Klerm::KlermEngine *(IndexRig &, const LaterIndex &)> make;
	int globalScripts, newNames;
	uint32 shadowPalette;
	bool objectRooms, ownersFromTheFile;
	int images, talkies;
};

template<class Engine>
std::function<Klerm::KlermEngine *(IndexRig &, const LaterIndex &)> engineOf() {
	return [](IndexRig &rig, const LaterIndex &index) { return rig.make<Engine>(index); };
}

TEST(KlermLaterIndex, EachVersionReadsItsMaxsLayoutAndTables) {
	const LayoutCase cases[] = {
		{"version 6", 6, 0, KlermTest::kMaxsOfTheVersion, engineOf<Klerm::KlermEngine_v6>(), 200, 50, 256, false, true, 0, 0},
		{"HE 71", 6, 71, KlermTest::kMaxsOfTheVersion, engineOf<Klerm::KlermEngine_v71he>(), 200, 50, 0, true, true, 0, 0},
		{"HE 72", 6, 72, KlermTest::kMaxsOfTheVersion, engineOf<Klerm::KlermEngine_v72he>(), 200, 10, 0, true, true, 2, 0},
		{"HE 90", 6, 90, KlermTest::kMaxsOfTheVersion, engineOf<Klerm::KlermEngine_v90he>(), 200, 10, 0, true, true, 2, 0},
		{"HE 99", 6, 99, KlermTest::kMaxsOfTheVersion, engineOf<Klerm::KlermEngine_v99he>(), 2048, 10, 0, true, true, 2, 2},
		{"HE 99 with the HE 90 block", 6, 99, KlermTest::kMaxsHE90, engineOf<Klerm::KlermEngine_v99he>(), 200, 10, 0, true, true, 2, 0},
		{"version 7", 7, 0, KlermTest::kMaxsOfTheVersion, engineOf<Klerm::KlermEngine_v7>(), 2000, 7, 2048, true, false, 0, 0},
		{"version 8", 8, 0, KlermTest::kMaxsOfTheVersion, engineOf<Klerm::KlermEngine_v8>(), 2000, 7, 2048, true, false, 0, 0},
	};
	for (const LayoutCase &c : cases) {
		IndexRig rig;
		LaterIndex index;
		index.version = c.version;
		index.heversion = c.heversion;
		index.layout = c.layout;
		index.objects = someObjects();
		index.roomOffsets = {0, 0, 4096, 8192};
		Klerm::KlermEngine *e = c.make(rig, index);
		e->readIndexFile();
		EXPECT_EQ(100, e->_numVariables) << c.what;
		EXPECT_EQ(20, e->_numLocalObjects) << c.what;
		EXPECT_EQ(8, e->_numInventory) << c.what;
		EXPECT_EQ(4, e->_numRooms) << c.what;
		EXPECT_EQ(5, e->_numCostumes) << c.what;
		EXPECT_EQ(3, e->_numGlobalObjects) << c.what;
		EXPECT_EQ(c.globalScripts, e->_numGlobalScripts) << c.what;
		EXPECT_EQ(c.newNames, e->_numNewNames) << c.what;
		EXPECT_EQ(c.shadowPalette, e->_shadowPaletteSize) << c.what;
		EXPECT_EQ(c.objectRooms, e->_objectRoomTable != nullptr) << c.what;
		EXPECT_EQ(c.images, e->_res->num[Klerm::rtImage]) << c.what;
		EXPECT_EQ(c.talkies, e->_res->num[Klerm::rtTalkie]) << c.what;
		// The second object: state 2, class 0x22, owner 3 or none, room 4.
		EXPECT_EQ(2, e->_objectStateTable[1]) << c.what;
		EXPECT_EQ(0x22u, e->_classData[1]) << c.what;
		EXPECT_EQ(c.ownersFromTheFile ? 3 : 0xFF, e->_objectOwnerTable[1]) << c.what;
		// From HE 70 the rooms are in the file beside the owners.
		if (c.objectRooms && (!c.ownersFromTheFile || c.heversion >= 70))
			EXPECT_EQ(4, e->_objectRoomTable[1]) << c.what;
		if (c.heversion >= 70) {
			// The room directory's offsets stay where each room starts.
			EXPECT_EQ(9, e->_res->num[Klerm::rtSpoolBuffer]) << c.what;
			EXPECT_EQ(4096u, e->_roomStartOffsets[2]) << c.what;
			EXPECT_EQ(8192u, e->_roomStartOffsets[3]) << c.what;
			EXPECT_EQ(1001u, e->_res->indexSize[Klerm::rtScript][1]) << c.what;
		}
	}
}

// From HE 70 the room data file's offsets come from the index's DLFL
// block, kept with its count: each room from room 0.
TEST(KlermLaterIndex, TheHE70RoomOffsetsComeFromTheIndex) {
	IndexRig rig;
	LaterIndex index;
	index.heversion = 70;
	index.objects = someObjects();
	index.roomOffsetBlock = {0, 1200, 3400, 5600};
	Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v70he>(index);
	e->readIndexFile();
	e->readRoomOffsets();
	for (int room = 1; room < 4; room++)
		EXPECT_EQ(index.roomOffsetBlock[room], e->_res->roomoffs[Klerm::rtRoom][room]) << room;
	// A block shorter than its count changes only the rooms it holds.
	e->_heRoomOffsetBlock.clear();
	for (byte b : {3, 0, 0x10, 0, 0, 0})
		e->_heRoomOffsetBlock.push_back(b);
	e->readRoomOffsets();
	EXPECT_EQ(0x10u, e->_res->roomoffs[Klerm::rtRoom][0]);
	EXPECT_EQ(1200u, e->_res->roomoffs[Klerm::rtRoom][1]);
}

// The arrays a version 6 index declares exist once it is read, in a file
// scrambled as the key feature's games store theirs.
TEST(KlermLaterIndex, ArraysOfTheIndexAreDefined) {
	IndexRig rig;
	LaterIndex index;
	index.objects = someObjects();
	index.arrays = {{40, 0, 9, 5}, {41, 2, 3, 1}};
	index.scrambled = true;
	Klerm::KlermEngine_v6 *e = static_cast<Klerm::KlermEngine_v6 *>(rig.make<Klerm::KlermEngine_v6>(index, Klerm::GID_TENTACLE, Klerm::GF_USE_KEY));
	// The heap the set-up gives a version 6 game, which arrays may not pass.
	e->_res->setHeapThreshold(400000, 550000);
	e->readIndexFile();
	ASSERT_NE(0, e->_klermVars[40]);
	ASSERT_NE(0, e->_klermVars[41]);
	const byte *first = e->lookUpArray(40);
	EXPECT_EQ(10, first[0] | (first[1] << 8)) << "a row of ten";
	const byte *second = e->lookUpArray(41);
	EXPECT_EQ(4, second[0] | (second[1] << 8));
	EXPECT_EQ(3, second[4] | (second[5] << 8));
	EXPECT_EQ(5, second[2] | (second[3] << 8)) << "the index's bit arrays are integers in version 6";
}

TEST(KlermLaterIndex, VersionEightSortsTheObjectNames) {
	IndexRig rig;
	LaterIndex index;
	index.version = 8;
	index.objects = someObjects();
	Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v8>(index, Klerm::GID_CMI);
	e->readIndexFile();
	ASSERT_EQ(3u, e->_objectNames.size());
	const char *const names[] = {"apple", "mango", "zebra"};
	const int objects[] = {1, 2, 0};
	for (int i = 0; i < 3; i++) {
		EXPECT_STREQ(names[i], e->_objectNames[i].name);
		EXPECT_EQ(objects[i], e->_objectNames[i].object);
	}
}

TEST(KlermLaterIndex, TheLaterHEGamesNameTheirFilesByTheRoomsDisk) {
	IndexRig rig;
	LaterIndex index;
	index.heversion = 98;
	index.layout = KlermTest::kMaxsHE90;
	index.objects = someObjects();
	index.roomDisks = {0, 1, 2, 0};
	index.roomNames = {{1, "Beach"}, {2, "Town"}};
	Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v90he>(index);
	e->readIndexFile();
	e->_filenameGenMethod = Klerm::kGenHEPCFile;
	e->_filenamePattern = "spyfox";
	EXPECT_EQ("spyfox.he0", std::string(e->generateFilename(0).c_str()));
	EXPECT_EQ("spyfox.(a)", std::string(e->generateFilename(1).c_str()));
	EXPECT_EQ("spyfox.(b)", std::string(e->generateFilename(2).c_str()));
	EXPECT_EQ("spyfox.he0", std::string(e->generateFilename(3).c_str()));
	// A room past the table, and a file by its number.
	EXPECT_EQ("spyfox.he0", std::string(e->generateFilename(9).c_str()));
	EXPECT_EQ("spyfox.he2", std::string(e->generateFilename(-2).c_str()));
	e->_filenameGenMethod = Klerm::kGenHEMacParens;
	EXPECT_EQ("spyfox (a)", std::string(e->generateFilename(1).c_str()));
}

TEST(KlermLaterIndex, BadBlocksAreClearErrors) {
	{
		IndexRig rig;
		LaterIndex index;
		index.layout = KlermTest::kMaxsHE72;  // 40 bytes where version 6 has 38
		index.objects = someObjects();
		Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v6>(index);
		EXPECT_EXIT(e->readIndexFile(), testing::ExitedWithCode(1), "readMAXS\\(40\\) failed to read MAXS data");
	}
	{
		// Version 8's counts are 32 bits: one that big would make tables
		// of gigabytes.
		IndexRig rig;
		LaterIndex index;
		index.version = 8;
		index.numVariables = 0x1000000;
		index.objects = someObjects();
		Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v8>(index, Klerm::GID_CMI);
		EXPECT_EXIT(e->readIndexFile(), testing::ExitedWithCode(1), "A count of 16777216 in the index's MAXS block");
	}
	{
		// A 32-bit count in version 8 that is not the MAXS count.
		IndexRig rig;
		LaterIndex index;
		index.version = 8;
		index.objects = someObjects();
		index.moreBlocks = {KlermTest::block("DCOS", {9, 0, 0, 0})};
		Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v8>(index, Klerm::GID_CMI);
		EXPECT_EXIT(e->readIndexFile(), testing::ExitedWithCode(1), "Invalid number of Costumes \\(9\\) in directory");
	}
	{
		// A block of the later versions in a version 6 index.
		IndexRig rig;
		LaterIndex index;
		index.objects = someObjects();
		index.moreBlocks = {KlermTest::block("DRSC", {0, 0})};
		Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v6>(index);
		EXPECT_EXIT(e->readIndexFile(), testing::ExitedWithCode(1), "Bad ID .*\\('DRSC'\\) found in index file directory!");
	}
}

// An HE game with only the unused charset 0 asks for charset 1 all the same:
// nothing is loaded. Elsewhere that charset is out of bounds.
TEST(KlermBlockSearch, AnHEGameWithoutCharsetsLoadsNone) {
	{
		IndexRig rig;
		LaterIndex index;
		index.heversion = 71;
		index.numCharsets = 1;
		index.objects = someObjects();
		Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v71he>(index);
		e->readIndexFile();
		e->loadCharset(1);
	}
	IndexRig rig;
	LaterIndex index;
	index.numCharsets = 1;
	index.objects = someObjects();
	Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v6>(index);
	e->readIndexFile();
	EXPECT_EXIT(e->loadCharset(1), testing::ExitedWithCode(1), "charset 1 is out of bounds");
}

// Some releases keep their files in folders of their own below the game's.
TEST(KlermLaterIndex, SomeReleasesSearchTheirOwnFolders) {
	struct Case {
		const char *what;
		int version;
		Common::Platform platform;
		const char *folder;
		bool found;
	};
	const Case cases[] = {
		{"version 8", 8, Common::kPlatformWindows, "RESOURCE", true},
		{"version 7", 7, Common::kPlatformPC, "data", true},
		{"an Amiga version 4", 4, Common::kPlatformAmiga, "rooms", true},
		{"a Macintosh version 3", 3, Common::kPlatformMacintosh, "Rooms 2", true},
		{"version 5", 5, Common::kPlatformPC, "RESOURCE", false},
	};
	for (const Case &c : cases) {
		TempGameDir dir("klermfolders");
		dir.writeFile(std::string(c.folder) + "/inside.bin", std::vector<byte>{1, 2, 3});
		TestSystem system;
		const Klerm::DetectorResult result = KlermTarget::unstartedGame("game", Klerm::GID_HEGAME, c.version, 0, c.platform);
		Common::ConfigManager::instance().set("path", dir.path().c_str(), Common::ConfigManager::kTransientDomain);
		Klerm::KlermEngine e(&system, result);
		e.addSearchDirectories();
		Common::File f;
		EXPECT_EQ(c.found, f.open("inside.bin")) << c.what;
	}
}

} // End of anonymous namespace
