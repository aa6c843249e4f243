// The index files of versions 6 to 8 and the HE games, read by engines that
// are never started: each version's MAXS layout gives the counts and the
// tables, the directories and the object table fill them, and the HE blocks
// name the rooms' disks. Also the folders in which releases keep their files.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/file.h"
#include "engines/klerm/file.h"
#include "test/engines/klerm/debug_capture.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/index_writer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
		if (c.objectRooms && (!c.ownersFromTheFile || c.heversion >= 70)) {
			EXPECT_EQ(4, e->_objectRoomTable[1]) << c.what;
		}
		if (c.heversion >= 70) {
			// The room directory's offsets stay where each room starts.
			EXPECT_EQ(9, e->_res->num[Klerm::rtSpoolBuffer]) << c.what;
			EXPECT_EQ(4096u, e->_roomStartOffsets[2]) << c.what;
			EXPECT_EQ(8192u, e->_roomStartOffsets[3]) << c.what;
			EXPECT_EQ(1001u, e->_res->indexSize[Klerm::rtScript][1]) << c.what;
		}
	}
}

// Only the form that reads the limits block names itself: a block of
// another size passes to the earlier forms without a word, down to the
// version 6 form, which names itself as it reads. The HE 72 form
// gives the room variables the bit variables' count; the later forms read
// the room variables' own and leave the bit variables and verbs as they
// were.
TEST(KlermLaterIndex, OnlyTheFormThatReadsTheLimitsBlockNamesItself) {
	struct Case {
		KlermTest::MaxsLayout layout;
		const char *line;
		bool bitsAndVerbsRead;
	};
	const Case cases[] = {
		{KlermTest::kMaxsHE99, "KlermEngine_v99he readMAXS: MAXS has blocksize 52\n", false},
		{KlermTest::kMaxsHE90, "KlermEngine_v90he readMAXS: MAXS has blocksize 46\n", false},
		{KlermTest::kMaxsHE72, "KlermEngine_v72he readMAXS: MAXS has blocksize 40\n", true},
		{KlermTest::kMaxsV6, "KlermEngine_v6 readMAXS: MAXS has blocksize 38\n", true},
	};
	for (const Case &c : cases) {
		IndexRig rig;
		LaterIndex index;
		index.version = 6;
		index.heversion = 99;
		index.layout = c.layout;
		index.objects = someObjects();
		index.roomOffsets = {0, 0, 4096, 8192};
		Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v99he>(index);
		const int bitsBefore = e->_numBitVariables, verbsBefore = e->_numVerbs;
		ASSERT_NE(index.numBitVariables, bitsBefore);
		ASSERT_NE(index.numVerbs, verbsBefore);
		const int level = gDebugLevel;
		gDebugLevel = 0;
		testing::internal::CaptureStdout();
		e->readIndexFile();
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = level;
		size_t named = 0;
		for (size_t at = out.find("readMAXS: MAXS has blocksize"); at != std::string::npos;
		     at = out.find("readMAXS: MAXS has blocksize", at + 1))
			named++;
		EXPECT_EQ(c.line ? 1u : 0u, named) << out;
		if (c.line) {
			EXPECT_NE(std::string::npos, out.find(c.line)) << out;
		}
		EXPECT_EQ(3, e->_numGlobalObjects) << out;
		EXPECT_EQ(c.bitsAndVerbsRead ? index.numBitVariables : bitsBefore, e->_numBitVariables) << out;
		EXPECT_EQ(c.bitsAndVerbsRead ? index.numVerbs : verbsBefore, e->_numVerbs) << out;
		if (c.layout == KlermTest::kMaxsHE72) {
			EXPECT_EQ(index.numBitVariables, e->_numRoomVariables);
		} else if (c.layout != KlermTest::kMaxsV6) {
			EXPECT_EQ(index.numRoomVariables, e->_numRoomVariables);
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
		EXPECT_EQ(index.roomOffsetBlock[room], e->_res->roomOffset[Klerm::rtRoom][room]) << room;
	// A block shorter than its count changes only the rooms it holds.
	e->_heRoomOffsetBlock.clear();
	for (byte b : {3, 0, 0x10, 0, 0, 0})
		e->_heRoomOffsetBlock.push_back(b);
	e->readRoomOffsets();
	EXPECT_EQ(0x10u, e->_res->roomOffset[Klerm::rtRoom][0]);
	EXPECT_EQ(1200u, e->_res->roomOffset[Klerm::rtRoom][1]);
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

// Version 8 declares its arrays in 32-bit records of a variable and two
// numbers: a second number of 0 makes a column of the first's length, any
// other the rows of the first's length; every one holds 32-bit integers.
TEST(KlermLaterIndex, VersionEightDeclaresItsArraysInTwoForms) {
	IndexRig rig;
	LaterIndex index;
	index.version = 8;
	index.objects = someObjects();
	index.arrays = {{40, 9, 0, 0}, {41, 3, 2, 0}};
	Klerm::KlermEngine_v6 *e = static_cast<Klerm::KlermEngine_v6 *>(rig.make<Klerm::KlermEngine_v8>(index, Klerm::GID_CMI));
	e->_res->setHeapThreshold(400000, 550000);
	e->readIndexFile();
	ASSERT_NE(0, e->_klermVars[40]);
	ASSERT_NE(0, e->_klermVars[41]);
	const byte *column = e->lookUpArray(40);
	ASSERT_TRUE(column);
	EXPECT_EQ(1, column[0] | (column[1] << 8)) << "rows of one";
	EXPECT_EQ(5, column[2] | (column[3] << 8));
	EXPECT_EQ(10, column[4] | (column[5] << 8)) << "ten rows";
	const byte *rows = e->lookUpArray(41);
	ASSERT_TRUE(rows);
	EXPECT_EQ(4, rows[0] | (rows[1] << 8));
	EXPECT_EQ(3, rows[4] | (rows[5] << 8));
	e->writeArray(41, 2, 3, 70000);
	EXPECT_EQ(70000, e->readArray(41, 2, 3)) << "the last element, in 32 bits";
	EXPECT_EXIT(e->readArray(41, 3, 0), testing::ExitedWithCode(1), "readArray: array 41 out of bounds: \\[0,3\\] exceeds \\[4,3\\]");
}

TEST(KlermLaterIndex, VersionEightSortsTheObjectNames) {
	IndexRig rig;
	LaterIndex index;
	index.version = 8;
	index.objects = someObjects();
	Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v8>(index, Klerm::GID_CMI);
	e->readIndexFile();
	ASSERT_EQ(3u, e->_objectIdMap.size());
	const char *const names[] = {"apple", "mango", "zebra"};
	const int objects[] = {1, 2, 0};
	for (int i = 0; i < 3; i++) {
		EXPECT_STREQ(names[i], e->_objectIdMap[i].name);
		EXPECT_EQ(objects[i], e->_objectIdMap[i].object);
	}
}

// What reading an index leaves, table by table: the engine's tables of the
// counts, the resource types' directories and flags, the object names.
std::map<std::string, std::vector<byte>> indexTables(const Klerm::KlermEngine *e) {
	std::map<std::string, std::vector<byte>> tables;
	auto put = [&](const std::string &name, const void *p, size_t bytes) {
		tables[name] = p ? std::vector<byte>((const byte *)p, (const byte *)p + bytes) : std::vector<byte>{0xEE};
	};
	const size_t objects = e->_numGlobalObjects + 1;
	put("variables", e->_klermVars, (e->_numVariables + 1) * sizeof(int32));
	put("bit variables", e->_bitVars, e->_numBitVariables / 8 + 1);
	put("room variables", e->_roomVars, (e->_numRoomVariables + 1) * sizeof(int32));
	put("owners", e->_objectOwnerTable, objects);
	put("states", e->_objectStateTable, objects);
	put("classes", e->_classData, objects * sizeof(uint32));
	put("object rooms", e->_objectRoomTable, e->_objectRoomTable ? objects : 0);
	put("inventory", e->_inventory, (e->_numInventory + 1) * sizeof(uint16));
	put("new names", e->_newNames, (e->_numNewNames + 1) * sizeof(uint16));
	put("verbs", e->_verbs, (e->_numVerbs + 1) * sizeof(Klerm::VerbSlot));
	put("room objects", e->_objs, (e->_numLocalObjects + 1) * sizeof(Klerm::ObjectData));
	put("array slots", e->_arraySlot, e->_arraySlot ? e->_numArray + 1 : 0);
	put("room starts", e->_roomStartOffsets, e->_roomStartOffsets ? (e->_numRooms + 1) * sizeof(uint32) : 0);
	put("shadow palette", e->_shadowPalette, e->_shadowPaletteSize);
	const Klerm::ResourceManager &res = *e->_res;
	for (int type = Klerm::rtFirst; type < Klerm::rtNumTypes; type++) {
		const std::string name = "type " + std::to_string(type);
		const int n = res.num[type];
		tables[name + " count"] = {(byte)n, (byte)(n >> 8), res.mode[type]};
		put(name + " rooms", res.room[type], n);
		put(name + " offsets", res.roomOffset[type], n * sizeof(uint32));
		put(name + " index sizes", res.indexSize[type], n * sizeof(uint32));
		put(name + " usage", res.usageFlags[type], n);
		put(name + " states", res.state[type], n);
		std::vector<byte> loaded;
		for (int i = 0; i < n && res.address[type]; i++)
			loaded.push_back(res.address[type][i] != 0);
		tables[name + " loaded"] = loaded;
	}
	std::vector<byte> &names = tables["object names"];
	for (const Klerm::ObjectNameEntry &entry : e->_objectIdMap) {
		names.insert(names.end(), entry.name, entry.name + strlen(entry.name) + 1);
		names.push_back((byte)entry.object);
	}
	return tables;
}

// What a game does to the tables of its index while it runs: every table
// written over, a script loaded, locked and changed, one locked and one
// changed that are not loaded, the shadow palette remapped.
void playOnTables(Klerm::KlermEngine *e) {
	const size_t objects = e->_numGlobalObjects + 1;
	memset(e->_klermVars, 0x5A, (e->_numVariables + 1) * sizeof(int32));
	memset(e->_bitVars, 0x5A, e->_numBitVariables / 8 + 1);
	memset(e->_roomVars, 0x5A, (e->_numRoomVariables + 1) * sizeof(int32));
	memset(e->_objectOwnerTable, 0x5A, objects);
	memset(e->_objectStateTable, 0x5A, objects);
	memset(e->_classData, 0x5A, objects * sizeof(uint32));
	if (e->_objectRoomTable)
		memset(e->_objectRoomTable, 0x5A, objects);
	memset(e->_inventory, 0x5A, (e->_numInventory + 1) * sizeof(uint16));
	memset(e->_newNames, 0x5A, (e->_numNewNames + 1) * sizeof(uint16));
	e->_verbs[0].verbId = 9;
	e->_objs[0].objectNumber = 9;
	if (e->_arraySlot)
		memset(e->_arraySlot, 0x5A, e->_numArray + 1);
	if (e->_shadowPalette)
		memset(e->_shadowPalette, 0x5A, e->_shadowPaletteSize);
	e->_res->createResource(Klerm::rtScript, 1, 16);
	e->_res->lock(Klerm::rtScript, 1);
	e->_res->setModified(Klerm::rtScript, 1);
	e->_res->lock(Klerm::rtScript, 2);
	e->_res->setModified(Klerm::rtCostume, 1);
	e->_res->room[Klerm::rtRoom][1] = 9;
}

// A restart reads the index again after letting go of the resources: the
// tables it leaves are those a first read of the new index leaves, whatever
// the game did to them, whether the counts stayed or not.
TEST(KlermLaterIndex, ReadingTheIndexAgainLeavesWhatAFirstReadLeaves) {
	LaterIndex others;
	others.numVariables = 300;
	others.numBitVariables = 1024;
	others.numRooms = 6;
	others.numScripts = 9;
	others.numInventory = 3;
	others.objects = {{1, 2, 3, 0x11, "zebra"}, {2, 3, 4, 0x22, "apple"}, {3, 4, 5, 0x33, "mango"}, {4, 5, 1, 0x44, "kiwi"}};
	LaterIndex renamed;
	renamed.objects = someObjects();
	renamed.objects[0].name = "banana";
	renamed.objects[2].name = "aardvark";
	struct Case {
		const char *what;
		int version, heversion;
		std::function<Klerm::KlermEngine *(IndexRig &, const LaterIndex &)> make;
		// The index read again; null: the same.
		const LaterIndex *again;
	} cases[] = {
		{"version 6, the same index", 6, 0, engineOf<Klerm::KlermEngine_v6>(), nullptr},
		{"version 6, other counts", 6, 0, engineOf<Klerm::KlermEngine_v6>(), &others},
		{"HE 72, the same index", 6, 72, engineOf<Klerm::KlermEngine_v72he>(), nullptr},
		{"HE 90, other counts", 6, 90, engineOf<Klerm::KlermEngine_v90he>(), &others},
		{"version 7, the same index", 7, 0, engineOf<Klerm::KlermEngine_v7>(), nullptr},
		{"version 7, other counts", 7, 0, engineOf<Klerm::KlermEngine_v7>(), &others},
		{"version 8, the same index", 8, 0, engineOf<Klerm::KlermEngine_v8>(), nullptr},
		{"version 8, the same counts and other names", 8, 0, engineOf<Klerm::KlermEngine_v8>(), &renamed},
		{"version 8, other counts", 8, 0, engineOf<Klerm::KlermEngine_v8>(), &others},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		LaterIndex first;
		first.objects = someObjects();
		LaterIndex again = c.again ? *c.again : first;
		for (LaterIndex *index : {&first, &again}) {
			index->version = c.version;
			index->heversion = c.heversion;
		}
		IndexRig fresh;
		Klerm::KlermEngine *e = c.make(fresh, again);
		e->readIndexFile();
		const std::map<std::string, std::vector<byte>> expected = indexTables(e);

		IndexRig restarted;
		e = c.make(restarted, first);
		e->readIndexFile();
		playOnTables(e);
		restarted.dir.writeFile("game.000", KlermTest::laterIndexFile(again));
		e->_res->freeResources();
		e->readIndexFile();
		const std::map<std::string, std::vector<byte>> tables = indexTables(e);
		for (const auto &table : expected)
			EXPECT_EQ(table.second, tables.at(table.first)) << table.first;
	}
}

// The names are sorted as strcmp orders them: bytes past 0x7F after the
// others, a shorter name before the longer ones it begins, whatever the
// bytes after a name's end.
TEST(KlermLaterIndex, VersionEightFindsEveryObjectByItsName) {
	const std::vector<std::string> names = {"b", "ba", "\xE9t\xE9", "a\xFF", "ab", "bz", "object10", "object2", "Object3", "x"};
	IndexRig rig;
	LaterIndex index;
	index.version = 8;
	for (size_t i = 0; i < names.size(); i++)
		index.objects.push_back({0, 0, 1, 0, names[i] == "x" ? "xgarbage" : names[i]});
	std::vector<byte> file = KlermTest::laterIndexFile(index);
	// "x" ends early: bytes of another name follow its end.
	const std::string garbage = "xgarbage";
	auto at = std::search(file.begin(), file.end(), garbage.begin(), garbage.end());
	ASSERT_NE(file.end(), at);
	at[1] = 0;
	Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v8>(index, Klerm::GID_CMI);
	rig.dir.writeFile("game.000", file);
	e->readIndexFile();
	std::vector<std::string> sorted = names;
	std::sort(sorted.begin(), sorted.end(), [](const std::string &a, const std::string &b) { return strcmp(a.c_str(), b.c_str()) < 0; });
	ASSERT_EQ(names.size(), e->_objectIdMap.size());
	for (size_t i = 0; i < sorted.size(); i++)
		EXPECT_EQ(sorted[i], std::string(e->_objectIdMap[i].name)) << i;
	for (size_t i = 0; i < names.size(); i++)
		EXPECT_EQ((int)i, e->findObjectByName(names[i].c_str())) << names[i];
	EXPECT_EQ(-1, e->findObjectByName("xgarbage"));
	EXPECT_EQ(-1, e->findObjectByName("object"));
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

// From HE 80 a room's name is a text of up to 99 characters and its end
// byte: a name of the full length does not swallow the next room's number.
TEST(KlermLaterIndex, AnHERoomNameOfNinetyNineCharactersIsFollowedByTheNextRoom) {
	IndexRig rig;
	LaterIndex index;
	index.heversion = 80;
	index.objects = someObjects();
	const std::string longName(99, 'a');
	index.roomNames = {{1, longName}, {2, "B"}};
	// Whatever a misread takes past the names stays inside a block.
	index.moreBlocks = {KlermTest::block("SVER", std::vector<byte>(16, 0))};
	Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v80he>(index);
	const std::string out = KlermTest::debugOutput(5, 0, [&] { e->readIndexFile(); });
	EXPECT_NE(std::string::npos, out.find("Room 1: '" + longName + "'\n")) << out;
	EXPECT_NE(std::string::npos, out.find("Room 2: 'B'\n")) << out;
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

// The object tables are sized by the limits block: an object block of
// another count stops with a message, whatever its version's count width.
TEST(KlermLaterIndex, AnObjectBlockOfAnotherCountStops) {
	struct Case {
		const char *what;
		int version;
		std::vector<byte> count;
		const char *message;
	};
	const Case cases[] = {
		{"version 6, more objects", 6, {5, 0}, "Assertion failed num == _numGlobalObjects \\(index 5, limits 3\\)"},
		{"version 7, fewer objects", 7, {2, 0}, "Assertion failed num == _numGlobalObjects \\(index 2, limits 3\\)"},
		{"version 8, a count past any table", 8, {0xF0, 0xFF, 0xFF, 0xFF}, "Assertion failed num == _numGlobalObjects \\(index 4294967280, limits 3\\)"},
	};
	for (const Case &c : cases) {
		IndexRig rig;
		LaterIndex index;
		index.version = c.version;
		index.objects = someObjects();
		std::vector<byte> objects = c.count;
		objects.resize(objects.size() + 64, 0);
		index.moreBlocks = {KlermTest::block("DOBJ", objects)};
		Klerm::KlermEngine *e = c.version == 8 ? rig.make<Klerm::KlermEngine_v8>(index, Klerm::GID_CMI)
		                      : c.version == 7 ? rig.make<Klerm::KlermEngine_v7>(index, Klerm::GID_FT)
		                                       : rig.make<Klerm::KlermEngine_v6>(index);
		EXPECT_EXIT(e->readIndexFile(), testing::ExitedWithCode(1), c.message) << c.what;
	}
}
