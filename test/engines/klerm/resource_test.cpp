#include <gtest/gtest.h>

#include "base/defaults.h"
#include "common/config-manager.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/file.h"
#include "test/engines/klerm/debug_capture.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/early_sound_game.h"
#include "test/engines/klerm/small_header_writer.h"
#include "test/engines/klerm/stack_game.h"

#include <string>
#include "test/support/engine_env.h"

#include "common/endian.h"
#include "engines/klerm/util.h"

#include <string.h>

#include <algorithm>
#include <vector>

namespace {

// An engine of a version-5 game that was never initialised: enough for the
// resource store, which only reads the game settings.
struct StoreRig {
	TestSystem system;
	Klerm::DetectorResult result;
	std::unique_ptr<Klerm::KlermEngine_v5> engine;
	Klerm::ResourceManager *res;

	StoreRig() {
		resetEngineEnvironment();
		memset(&result.game, 0, sizeof(result.game));
		result.game.gameid = "monkey2";
		result.game.version = 5;
		result.game.id = Klerm::GID_MONKEY2;
		result.fp.pattern = "monkey2.%03d";
		result.fp.genMethod = Klerm::kGenDiskNumber;
		result.language = -1;
		result.extra = 0;
		engine.reset(new Klerm::KlermEngine_v5(&system, result));
		res = engine->_res;
		res->allocResTypeData(Klerm::rtScript, MKTAG('S', 'C', 'R', 'P'), 10, "script", Klerm::kStaticResTypeMode);
		res->allocResTypeData(Klerm::rtCostume, MKTAG('C', 'O', 'S', 'T'), 10, "costume", Klerm::kStaticResTypeMode);
		res->allocResTypeData(Klerm::rtString, 0, 10, "array", Klerm::kDynamicResTypeMode);
		res->setHeapThreshold(100, 1000);
	}
};

TEST(KlermResources, BlocksCarryTheirSizeAndSpareBytes) {
	StoreRig rig;
	byte *empty = rig.res->createResource(Klerm::rtString, 1, 0);
	ASSERT_TRUE(empty);
	EXPECT_EQ(0u, READ_LE_UINT32(empty - 4));
	EXPECT_EQ(0, empty[0]);
	EXPECT_EQ(0, empty[1]);
	byte *data = rig.res->createResource(Klerm::rtString, 2, 10);
	memset(data, 0xAA, 10);
	EXPECT_EQ(0, data[10]);
	EXPECT_EQ(10u, rig.res->_usedBytes);
	rig.res->nukeResource(Klerm::rtString, 2);
	EXPECT_EQ(0u, rig.res->_usedBytes);
	EXPECT_FALSE(rig.res->isResourceLoaded(Klerm::rtString, 2));
}

TEST(KlermResources, ExpiryFreesTheLongestUnusedAndSparesLockedOnes) {
	StoreRig rig;
	rig.res->createResource(Klerm::rtCostume, 1, 400);
	rig.res->createResource(Klerm::rtCostume, 2, 400);
	rig.res->lock(Klerm::rtCostume, 2);
	rig.res->setResourceCounter(Klerm::rtCostume, 1, 100);
	rig.res->setResourceCounter(Klerm::rtCostume, 2, 127);
	// 800 + 400 passes 1000: costume 1 goes, the locked costume 2 stays.
	rig.res->createResource(Klerm::rtCostume, 3, 400);
	EXPECT_FALSE(rig.res->isResourceLoaded(Klerm::rtCostume, 1));
	EXPECT_TRUE(rig.res->isResourceLoaded(Klerm::rtCostume, 2));
	EXPECT_TRUE(rig.res->isResourceLoaded(Klerm::rtCostume, 3));
}

TEST(KlermResources, CountersAgeOnceEvery256Frames) {
	StoreRig rig;
	rig.res->createResource(Klerm::rtCostume, 1, 4);
	rig.res->setResourceCounter(Klerm::rtCostume, 2, 0);
	// The creation's expiry left the frame counter at 255.
	byte before = rig.res->usageFlags[Klerm::rtCostume][1];
	for (int i = 0; i < 256; i++)
		rig.res->tickExpiryCounter();
	EXPECT_EQ(before + 1, rig.res->usageFlags[Klerm::rtCostume][1]);
}

TEST(KlermResources, InvalidIndexesAreFatal) {
	StoreRig rig;
	EXPECT_EXIT(rig.res->createResource(Klerm::rtScript, 10, 4), testing::ExitedWithCode(1),
	            "allocating Illegal Glob type Script \\(2\\) num 10");
	EXPECT_EXIT(rig.res->allocResTypeData(Klerm::rtSound, 0, 8000, "sound", 2), testing::ExitedWithCode(1),
	            "Too many sounds \\(8000\\) in directory");
	// A type without tables ignores a freeing request; one with tables
	// checks the index.
	rig.res->nukeResource(Klerm::rtTalkie, 5000);
	EXPECT_EXIT(rig.res->nukeResource(Klerm::rtScript, 10), testing::ExitedWithCode(1),
	            "Assertion failed idx >= 0 && idx < num\\[type\\]");
}

// Below the heap threshold an expiry frees nothing, but it ages the counters
// once when the frame counter had not just done so.
TEST(KlermResources, AnExpiryBelowTheThresholdOnlyAgesTheCounters) {
	StoreRig rig;
	rig.res->createResource(Klerm::rtCostume, 1, 4);
	rig.res->setResourceCounter(Klerm::rtCostume, 1, 5);
	rig.res->_ageCounter = 17;
	rig.res->expireResources(10);
	EXPECT_TRUE(rig.res->isResourceLoaded(Klerm::rtCostume, 1));
	EXPECT_EQ(6, rig.res->usageFlags[Klerm::rtCostume][1]);
	EXPECT_EQ(255, rig.res->_ageCounter);
	// Already at 255: no second aging.
	rig.res->expireResources(10);
	EXPECT_EQ(6, rig.res->usageFlags[Klerm::rtCostume][1]);
}

// The oldest games create a script, costume or sound that is in memory
// again as the block they have: same data, same size.
TEST(KlermResources, AVersionTwoGameKeepsAScriptThatIsInMemory) {
	StoreRig rig;
	rig.engine->_game.version = 2;
	byte *first = rig.res->createResource(Klerm::rtScript, 3, 8);
	first[0] = 0x42;
	byte *again = rig.res->createResource(Klerm::rtScript, 3, 20);
	EXPECT_EQ(first, again);
	EXPECT_EQ(0x42, again[0]);
	EXPECT_EQ(8u, READ_LE_UINT32(again - 4));
	// An array is made anew.
	rig.res->createResource(Klerm::rtString, 3, 8)[0] = 0x42;
	EXPECT_EQ(0, rig.res->createResource(Klerm::rtString, 3, 8)[0]);
}

// The store's own lines are resource-channel lines: they show with that
// channel switched on, and at the level where every channel shows.
TEST(KlermResources, TheStoresLinesPrintOnTheResourceChannel) {
	const KlermTest::ChannelSetting settings[] = {
		{"the channel on", -1, Klerm::kDebugResource},
		{"every channel", 9, 0},
	};
	for (const KlermTest::ChannelSetting &c : settings) {
		StoreRig rig;
		const std::string out = KlermTest::debugOutput(c.level, c.mask, [&] {
			rig.res->createResource(Klerm::rtString, 1, 4);
			// Above the threshold with nothing that may go.
			rig.res->expireResources(2000);
			rig.res->nukeResource(Klerm::rtString, 1);
		});
		EXPECT_NE(std::string::npos, out.find("_res->createResource(String,1,4)\n")) << c.what << "\n" << out;
		EXPECT_NE(std::string::npos, out.find("Expired resources, mem 4 -> 4\n")) << c.what << "\n" << out;
		EXPECT_NE(std::string::npos, out.find("nukeResource(String,1)\n")) << c.what << "\n" << out;
	}
}

// A script may name any number as a room or another resource; a negative
// one is a clear error, not a read before the resource tables.
TEST(KlermResources, ANegativeResourceNumberIsAClearError) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(KlermTest::Assembler().breakHere()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	for (int type : { Klerm::rtRoom, Klerm::rtScript, Klerm::rtCostume }) {
		SCOPED_TRACE(type);
		EXPECT_EXIT(e->ensureResourceLoaded(type, -5), testing::ExitedWithCode(1), "-5 undefined");
	}
}

// A room is held by itself: the error for a room past the index names it
// as its own room.
TEST(KlermResources, ARoomPastTheIndexIsUndefinedInARoomOfItsOwnNumber) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(KlermTest::Assembler().breakHere()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	const int count = e->_res->num[Klerm::rtRoom], room = count + 2;
	const std::string message = "room " + std::to_string(room) + " undefined " + std::to_string(count) + " " +
	                            std::to_string(room);
	EXPECT_EXIT(e->ensureResourceLoaded(Klerm::rtRoom, room), testing::ExitedWithCode(1), message);
}

// A room the index puts on no disk is a clear error: its disk would be the
// index file, whose bytes would be taken for the rooms' offsets.
TEST(KlermResources, ARoomOnNoDiskIsAClearError) {
	KlermTarget t;
	KlermTest::Game game = KlermTarget::bootGame(KlermTest::Assembler().breakHere());
	game.rooms.push_back({3, {}});
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	EXPECT_EXIT(e->ensureResourceLoaded(Klerm::rtRoom, 2), testing::ExitedWithCode(1), "Room 2 is on no disk of the index");
}

// The index's directories fill each resource's room (for a room, its disk)
// and its offset there.
TEST(KlermResources, EachResourcesPlaceIsInTheTablesRoomAndRoomOffset) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(KlermTest::Assembler().breakHere()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	EXPECT_EQ(1, e->_res->room[Klerm::rtScript][1]);
	EXPECT_NE(0u, e->_res->roomOffset[Klerm::rtScript][1]);
	EXPECT_EQ(1, e->_res->room[Klerm::rtRoom][1]);
}

TEST(KlermUtilities, RangesDirectionsAndTags) {
	EXPECT_EXIT(Klerm::checkRange(0, -1, 10, "box"), testing::ExitedWithCode(1), "box -1 is out of bounds \\(0,10\\)");
	Klerm::checkRange(0, 10, 10, "box");
	struct Case {
		int angle, simple, normalized;
	};
	const Case cases[] = {
		{109, 1, 135}, {107, 1, 90}, {110, 2, 135}, {251, 2, 225}, {252, 0, 225}, {289, 0, 315}, {290, 3, 315},
		{-90, 3, 270}, {21, 3, 0}, {22, 3, 45}, {720, 3, 0}, {-400, 3, 0},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.simple, Klerm::angleToSimpleDirection(c.angle)) << c.angle;
		EXPECT_EQ(c.normalized, Klerm::normalizeAngle(c.angle)) << c.angle;
	}
	EXPECT_EQ(1, Klerm::angleToDirectionIndex(false, 109));
	EXPECT_EQ(2, Klerm::angleToDirectionIndex(false, 251));
	EXPECT_EQ(270, Klerm::directionIndexToAngle(false, 3));
	EXPECT_STREQ("ROOM", Klerm::tagToString(MKTAG('R', 'O', 'O', 'M')));
	const int angles[] = {270, 90, 180, 0};
	for (int dir = 0; dir < 4; dir++)
		EXPECT_EQ(angles[dir], Klerm::simpleDirectionToAngle(dir)) << dir;
	EXPECT_EXIT(Klerm::simpleDirectionToAngle(4), testing::ExitedWithCode(1), "0 <= dir && dir <= 3");
	EXPECT_EXIT(Klerm::simpleDirectionToAngle(-1), testing::ExitedWithCode(1), "0 <= dir && dir <= 3");
}

// Two tags in one message read alike: each call fills the one buffer. A tag
// of any bytes is its four characters.
TEST(KlermUtilities, TagTextsShareOneBuffer) {
	const char *first = Klerm::tagToString(MKTAG('R', 'O', 'O', 'M'));
	const char *second = Klerm::tagToString(MKTAG('L', 'F', 'L', 'F'));
	EXPECT_EQ(first, second);
	EXPECT_STREQ("LFLF", first);
	EXPECT_EQ(std::string("\x01\x02" "ab"), Klerm::tagToString(MKTAG('\x01', '\x02', 'a', 'b')));
}

} // End of anonymous namespace

namespace {

TEST(KlermIndex, AnIndexWithFewerVariablesThanTheEngineUsesIsAClearError) {
	KlermTarget t;
	KlermTest::Game game = KlermTarget::bootGame(KlermTest::Assembler().breakHere());
	// Version 5 keeps its own variables up to number 55.
	game.numVariables = 20;
	t.write(game);
	ASSERT_EQ(kPluginNoError, t.createOnly());
	EXPECT_EXIT(t.engine()->init(), testing::ExitedWithCode(1), "lies past the game's 20 variables");
}

// Reading the index and loading a charset are lines of the general
// channel 1: they show when that channel is on, whatever the level.
TEST(KlermIndex, IndexAndCharsetLinesPrintOnChannelOne) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(KlermTest::Assembler().breakHere()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	const std::string index = KlermTest::debugOutput(-1, 1, [&] { e->readIndexFile(); });
	EXPECT_NE(std::string::npos, index.find("readIndexFile()\n")) << index;
	// A later HE game with only the unused charset loads none, after the line.
	e->_game.heversion = 70;
	const int charsets = e->_numCharsets;
	e->_numCharsets = 1;
	const std::string charset = KlermTest::debugOutput(-1, 1, [&] { e->loadCharset(1); });
	e->_numCharsets = charsets;
	e->_game.heversion = 0;
	EXPECT_NE(std::string::npos, charset.find("loadCharset(1)\n")) << charset;
}

} // End of anonymous namespace

namespace {

const int kSpareCostume = 2;

// Sets every costume's and charset's counter as if long unused, then makes a
// block that passes the heap limit, so expiry picks among them.
void expireAllButTheInUse(Klerm::KlermEngine *e) {
	Klerm::ResourceManager *res = e->_res;
	for (int type : {Klerm::rtCostume, Klerm::rtCharset})
		for (int i = 0; i < res->num[type]; i++)
			res->setResourceCounter(type, i, 100);
	res->setHeapThreshold(1, 2);
	res->createResource(Klerm::rtString, 1, 16);
}

} // End of anonymous namespace

// The costume renderer and the charset renderer read their resources where
// they lie: freeing them while an actor wears the costume or the text is
// printed with the charset would leave the renderers reading freed memory.
TEST(KlermResources, ExpirySparesTheCostumesOfTheRoomsActorsAndTheCurrentCharset) {
	KlermTarget t;
	KlermTest::Game game = KlermTest::programGame();
	KlermTest::Costume spare = KlermTest::egoCostume();
	spare.number = kSpareCostume;
	game.costumes.push_back(spare);
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	t.driver.setQuitAction([e] { e->quitGame(); });
	GameDriver::Result r = t.driver.play({
		t.driver.after(300, [&] {
			e->ensureResourceLoaded(Klerm::rtCostume, kSpareCostume);
			expireAllButTheInUse(e);
			EXPECT_FALSE(e->_res->isResourceLoaded(Klerm::rtCostume, kSpareCostume));
			EXPECT_TRUE(e->_res->isResourceLoaded(Klerm::rtCostume, 1));
			EXPECT_TRUE(e->_res->isResourceLoaded(Klerm::rtCharset, 1));
			// Once the ego has left the room its costume may go too.
			e->derefActor(1)->_roomNum = 0;
			expireAllButTheInUse(e);
			EXPECT_FALSE(e->_res->isResourceLoaded(Klerm::rtCostume, 1));
			EXPECT_TRUE(e->_res->isResourceLoaded(Klerm::rtCharset, 1));
			e->quitGame();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

namespace {

// The address lookup by number: a pseudo room is the room it stands for, a
// resource 0 or one with no place in the files is none, and the later HE
// string numbers carry bits that are no part of the number.
TEST(KlermResourceLoading, TheLookupMapsItsNumbersAndLoadsOnlyWhatTheFilesHold) {
	const int kRealRoom = 12, kPseudoRoom = 200, kPlacelessScript = 5;
	KlermTarget t;
	KlermTest::Game game = KlermTarget::bootGame(KlermTest::Assembler().breakHere());
	game.numRooms = 16;
	game.rooms.push_back({kRealRoom, {}});
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	Klerm::ResourceManager *res = e->_res;

	e->_resourceMapper[kPseudoRoom & 0x7F] = kRealRoom;
	res->nukeResource(Klerm::rtRoom, kRealRoom);
	e->VAR(e->VAR_ROOM_FLAG) = 0;
	e->ensureResourceLoaded(Klerm::rtRoom, kPseudoRoom);
	EXPECT_TRUE(res->isResourceLoaded(Klerm::rtRoom, kRealRoom));
	EXPECT_EQ(0, e->VAR(e->VAR_ROOM_FLAG)) << "another room than the current one";
	// The current room loaded again tells the scripts so.
	e->_roomResource = 1;
	res->nukeResource(Klerm::rtRoom, 1);
	e->ensureResourceLoaded(Klerm::rtRoom, 1);
	EXPECT_EQ(1, e->VAR(e->VAR_ROOM_FLAG));

	EXPECT_EQ(nullptr, e->getResourceAddress(Klerm::rtScript, 0));
	res->roomOffset[Klerm::rtScript][kPlacelessScript] = 0xFFFFFFFF;
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(nullptr, e->getResourceAddress(Klerm::rtScript, kPlacelessScript));
		EXPECT_EQ(0, e->loadResource(Klerm::rtScript, kPlacelessScript));
	}

	byte *text = res->createResource(Klerm::rtString, 3, 4);
	e->_game.heversion = 98;
	EXPECT_EQ(text, e->getResourceAddress(Klerm::rtString, 3 | 0x33539000));
	e->_game.heversion = 0;
}

// Each step of a lookup that loads is a resource-channel line.
TEST(KlermResourceLoading, TheLookupLinesPrintOnTheResourceChannel) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(KlermTest::Assembler().breakHere()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	const KlermTest::ChannelSetting settings[] = {
		{"the channel on", -1, Klerm::kDebugResource},
		{"every channel", 9, 0},
	};
	for (const KlermTest::ChannelSetting &c : settings) {
		e->_res->nukeResource(Klerm::rtRoom, 1);
		byte *room = nullptr;
		const std::string out = KlermTest::debugOutput(c.level, c.mask, [&] {
			room = e->getResourceAddress(Klerm::rtRoom, 1);
			e->getResourceAddress(Klerm::rtScript, 0);
		});
		ASSERT_TRUE(room);
		char found[64];
		snprintf(found, sizeof(found), "getResourceAddress(Room,1) == %p\n", (void *)room);
		for (const std::string &line : {std::string("ensureResourceLoaded(Room,1)\n"), std::string("loadResource(Room,1)\n"),
		                               std::string(found), std::string("getResourceAddress(Script,0) == NULL\n")})
			EXPECT_NE(std::string::npos, out.find(line)) << c.what << ": " << line << out;
	}
}

} // End of anonymous namespace

namespace {

// A disk file holds many rooms: a room of the open file only moves the room
// offset, the room already open changes nothing, and the disk's room table
// leaves a room that has a file of its own as it is.
TEST(KlermRoomFiles, RoomsOfTheOpenDiskFileAreFoundWithoutReopeningIt) {
	const int kSecondRoom = 3;
	KlermTarget t;
	KlermTest::Game game = KlermTarget::bootGame(KlermTest::Assembler().breakHere());
	game.rooms.push_back({kSecondRoom, {}});
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	Klerm::ResourceManager *res = e->_res;
	e->closeRoom();
	e->openRoom(1);
	const uint32 first = e->_roomFileOffset;
	const uint32 second = res->roomOffset[Klerm::rtRoom][kSecondRoom];
	ASSERT_NE(0u, second);
	ASSERT_NE(first, second);

	e->_fileHandle->seek(5, SEEK_SET);
	e->openRoom(1);
	EXPECT_EQ(5u, e->_fileHandle->pos()) << "the open room: not even a seek";
	EXPECT_EQ(first, e->_roomFileOffset);
	e->openRoom(kSecondRoom);
	EXPECT_EQ(second, e->_roomFileOffset);
	EXPECT_EQ(5u, e->_fileHandle->pos()) << "the same disk file stays open";

	res->roomOffset[Klerm::rtRoom][kSecondRoom] = 0xFFFFFFFF;
	e->deleteRoomOffsets();
	EXPECT_EQ(0u, res->roomOffset[Klerm::rtRoom][1]);
	e->readRoomOffsets();
	EXPECT_EQ(first, res->roomOffset[Klerm::rtRoom][1]);
	EXPECT_EQ(0xFFFFFFFFu, res->roomOffset[Klerm::rtRoom][kSecondRoom]);
}

// Opening a room and its file are lines of the general channel 1; a block
// search is a resource-channel line.
TEST(KlermRoomFiles, RoomAndSearchLinesPrintOnTheirChannels) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(KlermTest::Assembler().breakHere()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	const std::string fileName = e->generateFilename(1).c_str();
	const std::string opened = KlermTest::debugOutput(-1, 1, [&] {
		e->closeRoom();
		e->openRoom(1);
	});
	EXPECT_NE(std::string::npos, opened.find("openRoom(1)\n")) << opened;
	EXPECT_NE(std::string::npos, opened.find("openResourceFile(" + fileName + ")\n")) << opened;

	const byte block[] = {'R', 'O', 'O', 'M', 0, 0, 0, 16, 'R', 'M', 'H', 'D', 0, 0, 0, 8};
	char expected[64];
	snprintf(expected, sizeof(expected), "findResource(RMHD, %lx)\n", (unsigned long)(uintptr_t)block);
	const KlermTest::ChannelSetting settings[] = {
		{"the channel on", -1, Klerm::kDebugResource},
		{"every channel", 9, 0},
	};
	for (const KlermTest::ChannelSetting &c : settings) {
		const std::string out = KlermTest::debugOutput(c.level, c.mask, [&] {
			EXPECT_EQ(block + 8, e->findResource(MKTAG('R', 'M', 'H', 'D'), block));
		});
		EXPECT_NE(std::string::npos, out.find(expected)) << c.what << "\n" << out;
	}
}

} // End of anonymous namespace

namespace {

// An HE room starts where the index's room directory puts it, within the
// place the room offset block gives its file.
TEST(KlermResourceLoading, AnHERoomStartsAtItsDirectoryOffsetInsideItsFile) {
	StackGame g("freddi");
	g.start(g.game(KlermTest::StackAssembler().stopObjectCode()));
	ASSERT_TRUE(g.e) << g.t.lastError();
	ASSERT_EQ(71, g.e->_game.heversion);
	const byte *room = g.e->getResourceAddress(Klerm::rtRoom, 1);
	ASSERT_TRUE(room);
	const uint32 roomSize = g.e->getResourceSize(Klerm::rtRoom, 1);

	// The block after the room's own header, as the room's file holds it.
	const uint32 start = g.e->_roomFileOffset;
	g.e->_fileHandle->seek(start + roomSize, SEEK_SET);
	byte header[8];
	ASSERT_EQ(8u, g.e->_fileHandle->read(header, 8));
	const uint32 nextSize = READ_BE_UINT32(header + 4);
	ASSERT_GE(nextSize, 8u);
	std::vector<byte> next(nextSize);
	g.e->_fileHandle->seek(start + roomSize, SEEK_SET);
	ASSERT_EQ(nextSize, g.e->_fileHandle->read(next.data(), nextSize));

	// With the directory starting the room there, that block is the room.
	g.e->_res->nukeResource(Klerm::rtRoom, 1);
	g.e->_roomStartOffsets[1] = roomSize;
	const byte *moved = g.e->getResourceAddress(Klerm::rtRoom, 1);
	ASSERT_TRUE(moved);
	ASSERT_EQ(nextSize, g.e->getResourceSize(Klerm::rtRoom, 1));
	EXPECT_TRUE(std::equal(next.begin(), next.end(), moved));
}

// A version-3 sound of 256-colour data is a block of the device versions
// on the PC, whose reader takes out the one it plays; the FM-TOWNS release
// keeps its player's own data, loaded whole.
TEST(KlermResourceLoading, AnFMTownsSmallHeaderSoundIsLoadedWhole) {
	struct Case {
		Common::Platform platform;
		bool whole;
	} cases[] = {{Common::kPlatformFMTowns, true}, {Common::kPlatformPC, false}};
	const std::vector<byte> sound = KlermTest::smallBlock("SO", {'T', 'O', 'W', 'N', 'S', 1, 2, 3, 4, 5, 6, 7});
	for (const Case &c : cases) {
		SCOPED_TRACE(c.platform);
		EarlySoundGame g("zak", "null");
		KlermTest::SmallHeaderGame game;
		game.version = 3;
		game.old256 = true;
		game.sixteenColors = false;
		game.rooms.push_back(KlermTest::SmallHeaderRoom{1});
		game.scripts.push_back({1, 1, KlermTest::Assembler().breakHere().code()});
		game.sounds.push_back({1, 1, sound});
		g.platform = c.platform;
		ASSERT_TRUE(g.start(game)) << g.t.lastError();
		const byte *data = g.e->getResourceAddress(Klerm::rtSound, 1);
		if (!c.whole) {
			EXPECT_FALSE(data);
			continue;
		}
		ASSERT_TRUE(data);
		ASSERT_EQ(sound.size(), g.e->getResourceSize(Klerm::rtSound, 1));
		EXPECT_TRUE(std::equal(sound.begin(), sound.end(), data));
	}
}

// The names of the data files each kind of pattern gives a room; room 5
// lies on disk 2, and a negative number is an HE file of its own.
TEST(KlermRoomFiles, EachKindOfPatternNamesTheRoomsFile) {
	struct Case {
		const char *what;
		int version, heversion;
		const char *pattern;
		int genMethod;
		int room;
		const char *name;
	} cases[] = {
		{"the disk of the room", 5, 0, "monkey2.%03d", Klerm::kGenDiskNumber, 5, "monkey2.002"},
		{"the index on disk 0", 5, 0, "monkey2.%03d", Klerm::kGenDiskNumber, 0, "monkey2.000"},
		{"the room's own number", 5, 0, "%03d.LFL", Klerm::kGenRoomNumber, 5, "005.LFL"},
		{"one container", 5, 0, "Game Data", Klerm::kGenUnchanged, 5, "Game Data"},
		{"version 4's index", 4, 0, "%03d.LFL", Klerm::kGenRoomNumber, 0, "000.lfl"},
		{"version 4's charsets", 4, 0, "%03d.LFL", Klerm::kGenRoomNumber, 901, "901.lfl"},
		{"version 4's disks", 4, 0, "%03d.LFL", Klerm::kGenRoomNumber, 5, "disk02.lec"},
		{"HE 60: the disk's digit", 6, 60, "puttputt", Klerm::kGenHEPCFile, 5, "puttputt.he2"},
		{"HE 70: the rooms in file 1", 6, 70, "freddi", Klerm::kGenHEPCFile, 5, "freddi.he1"},
		{"HE 70: the index in file 0", 6, 70, "freddi", Klerm::kGenHEPCFile, 0, "freddi.he0"},
		{"HE: a file by its negative number", 6, 70, "freddi", Klerm::kGenHEPCFile, -4, "freddi.he4"},
		{"HE Macintosh in parentheses", 6, 70, "Freddi", Klerm::kGenHEMacParens, 5, "Freddi (1)"},
		{"HE Macintosh after a blank", 6, 70, "Freddi", Klerm::kGenHEMacSpace, 0, "Freddi 0"},
		{"HE Macintosh file 3 is the pattern itself", 6, 70, "Freddi", Klerm::kGenHEMacParens, -3, "Freddi"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TestSystem system;
		Klerm::DetectorResult r = KlermTarget::unstartedGame("game", Klerm::GID_HEGAME, c.version, c.heversion,
		                                                     Common::kPlatformWindows);
		r.fp.pattern = c.pattern;
		r.fp.genMethod = c.genMethod;
		Klerm::KlermEngine_v6 engine(&system, r);
		engine._res->allocResTypeData(Klerm::rtRoom, MKTAG('R', 'O', 'O', 'M'), 10, "room", Klerm::kStaticResTypeMode);
		engine._res->room[Klerm::rtRoom][5] = 2;
		EXPECT_EQ(c.name, std::string(engine.generateFilename(c.room).c_str()));
	}
}

TEST(KlermRoomFilesDeathTest, AnUnknownKindOfPatternIsFatal) {
	TestSystem system;
	Klerm::DetectorResult r = KlermTarget::unstartedGame("game", Klerm::GID_MONKEY2, 5, 0, Common::kPlatformPC);
	r.fp.genMethod = 6;
	Klerm::KlermEngine_v5 engine(&system, r);
	EXPECT_EXIT(engine.generateFilename(1), testing::ExitedWithCode(1), "generateFilename: Unsupported genMethod");
	EXPECT_EXIT(Klerm::generateFilenameForDetection("x", 6), testing::ExitedWithCode(1),
	            "generateFilenameForDetection: Unsupported genMethod");
}

} // End of anonymous namespace
