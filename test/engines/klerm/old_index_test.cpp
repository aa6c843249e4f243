// The index files of versions 0 to 4, read by engines that are never
// started: each layout fills the counts, the directories and the object
// tables; bad indexes stop with their messages; the charset files and the
// resources of the small-header and old-bundle games are loaded by their
// own size fields.

#include <gtest/gtest.h>

#include "common/file.h"
#include "engines/klerm/file.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/old_index_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"

#include <functional>
#include <memory>
#include <string>

namespace {

using KlermTest::OldIndex;
using KlermTest::OldIndexEntry;

// One engine with its own directory and system. The engine is declared last because members are
// destroyed in reverse order, so it goes before the system it was given a pointer to. The tests
// call make, then writeIndex, then readIndexFile.
struct OldIndexRig {
	TempGameDir dir{"klermoldindex"};
	TestSystem system;
	std::unique_ptr<Klerm::KlermEngine> e;

	// The engine of the class, with the file written under the name the
	// version gives room 0.
	template<class Engine>
	Klerm::KlermEngine *make(const char *gameid, int id, int version, Common::Platform platform, uint32 features = 0) {
		Klerm::DetectorResult result = KlermTarget::unstartedGame(gameid, id, version, 0, platform);
		// Replaces whatever features the detector result came with, so a case runs with exactly
		// the flags it passes, or none.
		result.game.features = features;
		// Lets the engine find the written files by their bare names, such as "00.LFL".
		Common::File::addDefaultDirectory(dir.path().c_str());
		e.reset(new Engine(&system, result));
		// The engine is not started, so the file handle and the actor count are set by hand before
		// any index is read.
		e->_fileHandle = new Klerm::KlermFile();
		e->_numActors = 13;
		return e.get();
	}
	// Versions up to 3 scramble their files with 0xFF unless they have 256 colours.
	void writeIndex(int version, const std::vector<byte> &bytes, bool scramble = true) {
		// Version 4 ignores the scramble argument: its index is written plain.
		if (version == 4)
			dir.writeFile("000.LFL", bytes);
		else
			dir.writeFile("00.LFL", scramble ? KlermTest::scrambled(bytes, 0xFF) : bytes);
	}
};

// Makes n equal entries, for lists where the count matters more than the content.
std::vector<OldIndexEntry> entries(size_t n, int room = 1, uint32 offset = 0) {
	return std::vector<OldIndexEntry>(n, OldIndexEntry{room, offset});
}

// A classic index of the game's fixed counts, with a few entries that tell.
OldIndex classicOf(int objects, int rooms, int costumes, int scripts, int sounds) {
	// Needs at least 2 objects, 3 rooms and 5 scripts, since those entries are overwritten by
	// index below.
	OldIndex index;
	index.objects.assign(objects, {0, 0, 0});
	index.objects[1] = {5, 2, 0};
	index.rooms.assign(rooms, 0);
	// The 16-bit mark for an absent resource; the reader is expected to widen it to 0xFFFFFFFF.
	index.rooms[2] = 0xFFFF;
	index.costumes = entries(costumes);
	index.scripts = entries(scripts, 3, 0x20);
	// The one script that differs from its neighbours, so a list read from a shifted position
	// shows up. Its offset is the absent mark, but its room number must still survive.
	index.scripts[4] = {7, 0xFFFF};
	index.sounds = entries(sounds);
	return index;
}

TEST(KlermOldIndex, TheMagicChoosesTheLayoutAndEachGameHasItsFixedCounts) {
	struct Case {
		const char *what;
		const char *gameid;
		int id, version;
		Common::Platform platform;
		uint16 magic;
		const char *line;
		int objects, rooms, costumes, scripts, sounds;
	};
	// A classic index stores no counts, so each file is built with exactly the numbers the engine
	// must assume. For zak v1 that is 2 bytes of magic, 775 object bytes and 3 bytes for each of
	// 61 + 37 + 155 + 120 entries: 1896 bytes.
	const Case cases[] = {
		{"zak v1", "zak", Klerm::GID_ZAK, 1, Common::kPlatformPC, KlermTest::kClassicMagic, "Classic V1 game detected", 775, 61, 37, 155, 120},
		{"maniac v1", "maniac", Klerm::GID_MANIAC, 1, Common::kPlatformPC, KlermTest::kClassicMagic, "Classic V1 game detected", 800, 55, 35, 200, 100},
		{"maniac NES", "maniac", Klerm::GID_MANIAC, 1, Common::kPlatformNES, KlermTest::kNESMagic, "NES V1 game detected", 775, 55, 80, 200, 100},
		{"maniac C64", "maniac", Klerm::GID_MANIAC, 0, Common::kPlatformC64, KlermTest::kC64Magic, "C64 V1 game detected", 256, 55, 25, 160, 70},
		{"zak C64", "zak", Klerm::GID_ZAK, 1, Common::kPlatformC64, KlermTest::kC64Magic, "C64 V1 game detected", 775, 59, 38, 155, 127},
		{"maniac Apple", "maniac", Klerm::GID_MANIAC, 0, Common::kPlatformApple2GS, KlermTest::kAppleMagic, "Apple II V1 game detected", 256, 55, 25, 160, 70},
	};
	for (const Case &c : cases) {
		OldIndexRig rig;
		// Version 0 has an engine class of its own; the version-1 games run on the version-2
		// class.
		Klerm::KlermEngine *e = c.version == 0 ? rig.make<Klerm::KlermEngine_v0>(c.gameid, c.id, c.version, c.platform)
		                                       : rig.make<Klerm::KlermEngine_v2>(c.gameid, c.id, c.version, c.platform);
		rig.writeIndex(c.version, KlermTest::classicIndex(classicOf(c.objects, c.rooms, c.costumes, c.scripts, c.sounds), c.magic));
		// The detected layout is only visible in the printed line, so output is captured around
		// the read alone. The capture has to be ended before the next case starts another.
		testing::internal::CaptureStdout();
		e->readIndexFile();
		const std::string out = testing::internal::GetCapturedStdout();
		EXPECT_NE(std::string::npos, out.find(c.line)) << c.what << ": " << out;
		EXPECT_EQ(c.objects, e->_numGlobalObjects) << c.what;
		EXPECT_EQ(c.rooms, e->_res->num[Klerm::rtRoom]) << c.what;
		EXPECT_EQ(c.costumes, e->_res->num[Klerm::rtCostume]) << c.what;
		EXPECT_EQ(c.scripts, e->_res->num[Klerm::rtScript]) << c.what;
		EXPECT_EQ(c.sounds, e->_res->num[Klerm::rtSound]) << c.what;
		// These two limits are the same for all six games, whatever their script count in the
		// index.
		EXPECT_EQ(800, e->_numVariables) << c.what;
		EXPECT_EQ(200, e->_numGlobalScripts) << c.what;
		EXPECT_EQ(5, e->_objectOwnerTable[1]) << c.what;
		EXPECT_EQ(2, e->_objectStateTable[1]) << c.what;
		// Classic object records are one byte of owner and state, so no class bits can come from
		// the file.
		EXPECT_EQ(0u, e->_classData[1]) << c.what;
		EXPECT_EQ(0xFFFFFFFFu, e->_res->roomOffset[Klerm::rtRoom][2]) << c.what;
		// The room list stores each room's own index as its number, and room 2 keeps it although
		// its offset is marked absent.
		EXPECT_EQ(2, e->_res->room[Klerm::rtRoom][2]) << c.what;
		EXPECT_EQ(3, e->_res->room[Klerm::rtScript][3]) << c.what;
		EXPECT_EQ(0x20u, e->_res->roomOffset[Klerm::rtScript][3]) << c.what;
		EXPECT_EQ(0xFFFFFFFFu, e->_res->roomOffset[Klerm::rtScript][4]) << c.what;
		// Reading the room bytes one place early or late would give 3 here instead of 7.
		EXPECT_EQ(7, e->_res->room[Klerm::rtScript][4]) << c.what;
	}
}

// A small index whose lists are short enough to check by hand: 3 objects, 4 rooms, 2 costumes, 3
// scripts and 1 sound. Object 1 has owner 5, state 2 and class bits at both ends of the 24-bit
// field.
OldIndex smallIndex() {
	OldIndex index;
	index.objects = {{0, 0, 0}, {5, 2, 0x800001}, {1, 0, 0}};
	index.rooms = {0, 0, 0xFFFF, 0};
	// The second offset is one below the absent mark, to show that only 0xFFFF itself is treated
	// specially.
	index.costumes = {{1, 0}, {2, 0xFFFE}};
	// Script 1, at offset 40 in room 3, is also the one the resource test loads from a room file.
	index.scripts = {{0, 0xFFFF}, {3, 40}, {1, 0}};
	index.sounds = {{1, 0}};
	return index;
}

// One index layout: make builds the engine that reads it, write turns the shared index into its
// bytes, and classes tells whether the object records carry class bits.
struct LayoutCase {
	const char *what;
	int version;
	uint32 features;
	std::function<Klerm::KlermEngine *(OldIndexRig &)> make;
	std::function<std::vector<byte>(const OldIndex &)> write;
	bool classes;
	// The split lists make 0xFFFF absent; the block lists keep it, and the
	// rooms' offsets are then left to the disk files (0).
	bool split;
};

TEST(KlermOldIndex, StoredCountsFillTheDirectoriesAndObjectTables) {
	// The features field of a case only decides about scrambling; the engine gets its flags from
	// the make function. The two must therefore agree on GF_OLD256.
	const LayoutCase cases[] = {
		{"enhanced v2", 2, 0, [](OldIndexRig &r) { return r.make<Klerm::KlermEngine_v2>("maniac", Klerm::GID_MANIAC, 2, Common::kPlatformPC); },
		 KlermTest::enhancedIndex, false, true},
		{"old bundle v3", 3, 0, [](OldIndexRig &r) { return r.make<Klerm::KlermEngine_v3old>("indy3", Klerm::GID_INDY3, 3, Common::kPlatformPC); },
		 KlermTest::oldBundleIndex, true, true},
		{"blocks v3", 3, Klerm::GF_OLD256, [](OldIndexRig &r) { return r.make<Klerm::KlermEngine_v3>("indy3", Klerm::GID_INDY3, 3, Common::kPlatformPC, Klerm::GF_OLD256); },
		 [](const OldIndex &i) { return KlermTest::blockIndex(i); }, true, false},
		{"blocks v4", 4, 0, [](OldIndexRig &r) { return r.make<Klerm::KlermEngine_v4>("monkey", Klerm::GID_MONKEY_EGA, 4, Common::kPlatformPC, Klerm::GF_16COLOR); },
		 [](const OldIndex &i) { return KlermTest::blockIndex(i); }, true, false},
	};
	for (const LayoutCase &c : cases) {
		OldIndexRig rig;
		Klerm::KlermEngine *e = c.make(rig);
		OldIndex index = smallIndex();
		// Only the block layout writes room names; the split writers ignore them. There the names
		// block comes first, so the reader has to get past it to reach the lists.
		index.roomNames = {{1, "hall"}, {3, "kitchen"}};
		// 256-colour games are not scrambled.
		rig.writeIndex(c.version, c.write(index), !(c.features & Klerm::GF_OLD256));
		testing::internal::CaptureStdout();
		e->readIndexFile();
		const std::string out = testing::internal::GetCapturedStdout();
		// The detection line is expected for version 2 and must be missing for the other layouts.
		EXPECT_EQ(c.version == 2, out.find("Enhanced V2 game detected") != std::string::npos) << c.what;
		EXPECT_EQ(3, e->_numGlobalObjects) << c.what;
		EXPECT_EQ(4, e->_res->num[Klerm::rtRoom]) << c.what;
		EXPECT_EQ(2, e->_res->num[Klerm::rtCostume]) << c.what;
		EXPECT_EQ(3, e->_res->num[Klerm::rtScript]) << c.what;
		EXPECT_EQ(1, e->_res->num[Klerm::rtSound]) << c.what;
		EXPECT_EQ(5, e->_objectOwnerTable[1]) << c.what;
		EXPECT_EQ(2, e->_objectStateTable[1]) << c.what;
		// The three class bytes 01 00 80 make 0x800001; the version-2 layout has none, which
		// leaves 0.
		EXPECT_EQ(c.classes ? 0x800001u : 0u, e->_classData[1]) << c.what;
		EXPECT_EQ(c.split ? 0xFFFFFFFFu : 0u, e->_res->roomOffset[Klerm::rtRoom][2]) << c.what;
		// Stays as stored in both kinds of list, unlike 0xFFFF in a split one.
		EXPECT_EQ(0xFFFEu, e->_res->roomOffset[Klerm::rtCostume][1]) << c.what;
		EXPECT_EQ(2, e->_res->room[Klerm::rtCostume][1]) << c.what;
		EXPECT_EQ(3, e->_res->room[Klerm::rtScript][1]) << c.what;
		EXPECT_EQ(40u, e->_res->roomOffset[Klerm::rtScript][1]) << c.what;
		// None of these sizes is in the index, and they are the same for all four layouts.
		EXPECT_EQ(800, e->_numVariables) << c.what;
		EXPECT_EQ(4096, e->_numBitVariables) << c.what;
		EXPECT_EQ(50, e->_numNewNames) << c.what;
		EXPECT_EQ(256u, e->_shadowPaletteSize) << c.what;
		EXPECT_EQ(nullptr, e->_objectRoomTable) << c.what;
	}
}

TEST(KlermOldIndex, TheTownsIndyObjectBlockCarriesMoreThanItsSize) {
	OldIndexRig rig;
	Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v3>("indy3", Klerm::GID_INDY3, 3, Common::kPlatformFMTowns, Klerm::GF_OLD256);
	// The object block's size field says 20 (6 of header, 2 of count, 3 records of 4), but 32 more
	// bytes follow it. The file is not scrambled, as for other 256-colour games.
	rig.writeIndex(3, KlermTest::blockIndex(smallIndex(), 32), false);
	e->readIndexFile();
	// Costumes and sounds lie after the object block, so they come out right only if the reader
	// steps over the extra 32 bytes.
	EXPECT_EQ(1, e->_res->num[Klerm::rtSound]);
	EXPECT_EQ(2, e->_res->num[Klerm::rtCostume]);
	EXPECT_EQ(0xFFFEu, e->_res->roomOffset[Klerm::rtCostume][1]);
}

TEST(KlermOldIndex, BadIndexesStopWithTheirMessages) {
	// The bytes come from a function so that they are built inside the child process of the exit
	// test. The message is a regular expression, which is why its parentheses are escaped.
	struct Case {
		const char *what;
		std::function<Klerm::KlermEngine *(OldIndexRig &)> make;
		std::function<std::vector<byte>()> bytes;
		int version;
		const char *message;
	};
	// Returns a make function for the given version and platform. It captures by value because
	// both parameters are gone by the time it runs.
	auto v2 = [](int version, Common::Platform platform) {
		return [=](OldIndexRig &r) { return r.make<Klerm::KlermEngine_v2>("maniac", Klerm::GID_MANIAC, version, platform); };
	};
	auto v3old = [](OldIndexRig &r) { return r.make<Klerm::KlermEngine_v3old>("indy3", Klerm::GID_INDY3, 3, Common::kPlatformPC); };
	auto v4 = [](OldIndexRig &r) { return r.make<Klerm::KlermEngine_v4>("monkey", Klerm::GID_MONKEY_EGA, 4, Common::kPlatformPC); };
	const Case cases[] = {
		{"NES magic off the NES", v2(1, Common::kPlatformPC), [] { return KlermTest::classicIndex(classicOf(775, 55, 80, 200, 100), KlermTest::kNESMagic); }, 1,
		 "Use maniac target"},
		{"unknown magic", v2(1, Common::kPlatformPC), [] { return std::vector<byte>{0x34, 0x12, 0, 0}; }, 1,
		 "Unknown magic id \\(0x1234\\) - this version is unsupported"},
		{"enhanced index in a version-1 game", v2(1, Common::kPlatformPC), [] { return KlermTest::enhancedIndex(smallIndex()); }, 1,
		 "Assertion failed _game.version == 2"},
		{"old bundle magic", v3old, [] { return std::vector<byte>{0x00, 0x02, 0, 0}; }, 3, "The magic id doesn't match \\(0x200\\)"},
		{"split list over 254", v3old,
		 [] {
			 OldIndex index = smallIndex();
			 // One more than the limit, yet still a value that the list's one-byte count can hold.
			 index.scripts = entries(255);
			 return KlermTest::oldBundleIndex(index);
		 },
		 3, "Too many Scripts \\(255\\) in directory"},
		{"block size inside the header", v4,
		 [] {
			 ByteWriter w;
			 // A block's size includes its 6-byte header, so 0 cannot be valid; a reader that
			 // advanced by it would never move on.
			 w.le32(0).u8('0').u8('R').le16(4);
			 return w.bytes();
		 },
		 4, "Bad block size 0 in the index file"},
		{"a block size that would step back", v4,
		 [] {
			 // The count of pass 1 stops at it: the room list then has more rooms than counted.
			 std::vector<byte> bytes = KlermTest::blockIndex(smallIndex());
			 std::vector<byte> odd = KlermTest::oldBlock("RN", {0});
			 // Turns the size into 0xFFFFFFF8, which is -8 as a signed 32-bit number.
			 odd[0] = 0xF8;
			 odd[1] = odd[2] = odd[3] = 0xFF;
			 // Put in front, so the counting pass meets it before it has seen any of the lists.
			 bytes.insert(bytes.begin(), odd.begin(), odd.end());
			 return bytes;
		 },
		 4, "Invalid number of Rooms \\(4\\) in directory"},
		{"unknown block", v4,
		 [] {
			 std::vector<byte> bytes = KlermTest::blockIndex(smallIndex());
			 // The size, 8, is correct, so the tag is the only thing wrong with this block.
			 std::vector<byte> odd = KlermTest::oldBlock("XY", {1, 2});
			 bytes.insert(bytes.begin(), odd.begin(), odd.end());
			 return bytes;
		 },
		 4, "Bad ID XY found in directory!"},
		{"object count of the list", v4,
		 [] {
			 // The "0O" count says 3, the list's own count 2.
			 std::vector<byte> bytes = KlermTest::blockIndex(smallIndex());
			 // A second object block: counts of 3 and 2 cannot both match the single
			 // _numGlobalObjects.
			 std::vector<byte> list = KlermTest::oldBlock("0O", {2, 0});
			 bytes.insert(bytes.end(), list.begin(), list.end());
			 return bytes;
		 },
		 4, "Assertion failed num == _numGlobalObjects"},
	};
	for (const Case &c : cases) {
		// The statement runs in a child process, so the engine's exit does not end the test run.
		// If a bad index were accepted, the exit(0) at the end would give code 0 and fail the
		// check for code 1.
		EXPECT_EXIT(
		    {
			    OldIndexRig rig;
			    Klerm::KlermEngine *e = c.make(rig);
			    rig.writeIndex(c.version, c.bytes());
			    e->readIndexFile();
			    exit(0);
		    },
		    testing::ExitedWithCode(1), c.message)
		    << c.what;
	}
}

TEST(KlermOldIndex, CharsetFilesByVersion) {
	// Version 3: "98.LFL" holds charset 1 behind a 16-bit size.
	{
		OldIndexRig rig;
		Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v3old>("indy3", Klerm::GID_INDY3, 3, Common::kPlatformPC);
		rig.writeIndex(3, KlermTest::oldBundleIndex(smallIndex()));
		e->readIndexFile();
		ByteWriter file;
		// The size, 5, does not count its own two bytes. The two 9s after the data must be left
		// out of the resource.
		file.le16(5).raw(std::vector<byte>{1, 2, 3, 4, 5}).raw(std::vector<byte>{9, 9});
		rig.dir.writeFile("98.LFL", file.bytes());
		// A value the load has to wipe; without it the check for 0 below could pass on an
		// untouched table.
		e->_charsetData[1][3] = 7;
		e->loadCharset(1);
		EXPECT_EQ(5u, e->getResourceSize(Klerm::rtCharset, 1));
		EXPECT_EQ(5, e->getResourceAddress(Klerm::rtCharset, 1)[4]);
		EXPECT_EQ(0, e->_charsetData[1][3]) << "the colour tables are cleared";
		// Runs in a child process, so this engine can still be used for the next check.
		EXPECT_EXIT(e->loadCharset(3), testing::ExitedWithCode(1), "charset 3 is out of bounds \\(0,2\\)");
		// File numbers fall as charset numbers rise: charset 1 is in 98.LFL, charset 2 in 97.LFL.
		EXPECT_EXIT(e->loadCharset(2), testing::ExitedWithCode(1), "loadCharset\\(2\\): Missing file charset: 97.LFL");
	}
	// Version 4: "901.LFL", a 32-bit count and count + 11 bytes.
	{
		OldIndexRig rig;
		Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v4>("monkey", Klerm::GID_MONKEY_EGA, 4, Common::kPlatformPC);
		rig.writeIndex(4, KlermTest::blockIndex(smallIndex()));
		e->readIndexFile();
		ByteWriter file;
		// The stored count is 11 less than the data that follows: 4 stands for the 15 bytes
		// written below.
		file.le32(4);
		for (int i = 0; i < 15; i++)
			file.u8(i + 1);
		rig.dir.writeFile("901.LFL", file.bytes());
		e->loadCharset(1);
		EXPECT_EQ(15u, e->getResourceSize(Klerm::rtCharset, 1));
		EXPECT_EQ(15, e->getResourceAddress(Klerm::rtCharset, 1)[14]);
		EXPECT_EXIT(e->loadCharset(5), testing::ExitedWithCode(1), "charset 5 is out of bounds \\(0,4\\)");
		// A count past the file.
		rig.dir.writeFile("902.LFL", std::vector<byte>{100, 0, 0, 0, 1, 2});
		// A count of 100 asks for 111 bytes, and the file has 2 after the count.
		EXPECT_EXIT(e->loadCharset(2), testing::ExitedWithCode(1), "charset file 902.LFL is shorter than its count 100");
	}
}

TEST(KlermOldIndex, ResourcesAreReadByTheirOwnSizeFields) {
	// The old bundle: a 16-bit size at the resource's start.
	{
		OldIndexRig rig;
		Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v3old>("indy3", Klerm::GID_INDY3, 3, Common::kPlatformPC);
		rig.writeIndex(3, KlermTest::oldBundleIndex(smallIndex()));
		e->readIndexFile();
		// Script 1 lies at 40 in room 3.
		ByteWriter room;
		// The size, 7, covers itself, the two tag bytes and the three data bytes. The 5 zeros
		// behind it must not become part of the script.
		room.fill(0, 40).le16(7).u8('S').u8('C').raw(std::vector<byte>{0xA0, 0xB0, 0xC0}).fill(0, 5);
		rig.dir.writeFile("03.LFL", KlermTest::scrambled(room.bytes(), 0xFF));
		// Nothing has loaded the script yet, so asking for its address makes the engine read it
		// from the room file.
		const byte *script = e->getResourceAddress(Klerm::rtScript, 1);
		ASSERT_NE(nullptr, script);
		EXPECT_EQ(7u, e->getResourceSize(Klerm::rtScript, 1));
		EXPECT_EQ(0xC0, script[6]);
		// The 7 bytes less the 4 of size and tag.
		EXPECT_EQ(3, e->getResourceDataSize(script));
		// A size past the file.
		room.bytes()[40] = 0x50;
		// Byte 40 was the low byte of the size, which now reads 80 although only 12 of the file's
		// 52 bytes are left from there.
		rig.dir.writeFile("03.LFL", KlermTest::scrambled(room.bytes(), 0xFF));
		// The loaded script and the open room both have to go, so that the next request reads the
		// rewritten file.
		e->_res->nukeResource(Klerm::rtScript, 1);
		e->closeRoom();
		EXPECT_EXIT(e->getResourceAddress(Klerm::rtScript, 1), testing::ExitedWithCode(1), "script 1 has a bad block size 80");
	}
	// Version 4: the room record of the disk file is found in its table at
	// byte 12; the offsets count from the room block after its 8 bytes.
	{
		OldIndexRig rig;
		Klerm::KlermEngine *e = rig.make<Klerm::KlermEngine_v4>("monkey", Klerm::GID_MONKEY_EGA, 4, Common::kPlatformPC, Klerm::GF_USE_KEY);
		OldIndex index = smallIndex();
		index.rooms = {0, 0, 0};
		index.roomNames.clear();
		rig.writeIndex(4, KlermTest::blockIndex(index));
		e->readIndexFile();
		// Bytes 0 to 5 are the outer block's header. The room table's block starts at 6, its count
		// is at 12, and its one entry says that room 1 is at 30.
		ByteWriter disk;
		disk.le32(0).u8('L').u8('E');
		disk.le32(6 + 1 + 5).u8('F').u8('O').u8(1).u8(1).le32(30);
		// The table ends at 18, so 12 bytes of filler bring the room record to the offset the
		// table gives.
		disk.fill(0, 30 - disk.size());
		// The room record: size, "LF", room number; then the room block.
		disk.le32(0).u8('L').u8('F').le16(1);
		// The record's 8 bytes end at 38, and offsets count from there: 38 + 40 puts the script at
		// 78.
		disk.fill(0, 40).le32(9).u8('S').u8('C').raw(std::vector<byte>{1, 2, 3});
		// Script 2 lies at 0 in room 1, script 1 in room 3 (absent here).
		e->_res->room[Klerm::rtScript][2] = 1;
		// Replaces the 0 from the index with the distance filled in above.
		e->_res->roomOffset[Klerm::rtScript][2] = 40;
		// The disk file is scrambled with 0x69, while the index of the same game was written
		// plain.
		rig.dir.writeFile("DISK01.LEC", KlermTest::scrambled(disk.bytes(), 0x69));
		// In version 4 a room's entry holds its disk number, here 1 for DISK01.LEC.
		e->_res->room[Klerm::rtRoom][1] = 1;
		const byte *script = e->getResourceAddress(Klerm::rtScript, 2);
		ASSERT_NE(nullptr, script);
		// Four bytes of size, two of tag and three of data; the size counts all of them.
		EXPECT_EQ(9u, e->getResourceSize(Klerm::rtScript, 2));
		EXPECT_EQ('S', script[4]);
		EXPECT_EQ(3, script[8]);
	}
}

} // End of anonymous namespace
