// Games of versions 3 and 4 through the plugin: the rooms of two-letter
// blocks with their pictures of 16 colours, the mask planes chained after
// them, the objects and boxes, charset 1 from its own file, and the
// version-3 room code of indy3.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/gfx.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/small_header_writer.h"
#include "test/support/temp_dir.h"

#include <set>
#include <string>

namespace {

using KlermTest::Assembler;

const int kFlag = 100;
const int kDoor = 20;

struct SmallRig {
	explicit SmallRig(const char *gameid) : t(gameid) {}
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	bool start(const KlermTest::SmallHeaderGame &game, const char *platform = "pc") {
		if (platform)
			Common::ConfigManager::instance().set("platform", platform);
		KlermTest::writeSmallHeaderGame(t.dir, game);
		e = t.start();
		if (!e)
			return false;
		t.driver.setQuitAction([this] { e->quitGame(); });
		return true;
	}
	// The old bundle of version 3, with the file that tells this release
	// from the others.
	bool startOldBundle(const KlermTest::SmallHeaderGame &game) {
		t.dir.writeFile("84.LFL", std::vector<byte>{1, 2, 3});
		return start(game, nullptr);
	}
	int var(int n) const { return e->_klermVars[n]; }
};

// A game of the old bundle of version 3 holding the room, whose boot script
// runs boot and then breaks for ever.
KlermTest::SmallHeaderGame oldBundleGame(const KlermTest::SmallHeaderRoom &room, Assembler boot) {
	KlermTest::SmallHeaderGame game;
	game.version = 3;
	game.oldBundle = true;
	game.rooms.push_back(room);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	game.scripts.push_back({1, 1, boot.code()});
	return game;
}

// A room of 16-colour stripes with a door and a plane over its middle.
KlermTest::SmallHeaderRoom stripedRoom(int width) {
	KlermTest::SmallHeaderRoom room{1};
	room.picture = KlermTest::detailedPicture(width, 128, 4, 7);
	KlermTest::MaskPlane plane(width, 128);
	for (int y = 40; y < 90; y++)
		for (int x = 100; x < 180; x++)
			plane.set(x, y);
	room.planes = {plane};
	KlermTest::SmallHeaderObject door{kDoor, 160, 48, 32, 32};
	door.name = "door";
	door.walkX = 176;
	door.walkY = 100;
	door.verbs.push_back({2, Assembler().move(kFlag + 1, 9).stopObjectCode().code()});
	room.objects.push_back(door);
	room.boxes = {KlermTest::rectangleBox(0, 90, width - 1, 127)};
	room.matrix = {0, 0, 0, 0xFF};
	return room;
}

TEST(KlermSmallHeaderGame, AVersionFourRoomIsDrawnWithItsMaskPlaneAndCharsetOneComesFromItsFile) {
	SmallRig rig("monkey");
	KlermTest::SmallHeaderGame game;
	game.rooms.push_back(stripedRoom(320));
	Assembler boot;
	boot.loadRoom(1).move(kFlag, 1);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	game.scripts.push_back({1, 1, boot.code()});
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	Klerm::KlermEngine *e = rig.e;
	EXPECT_EQ(4, e->_game.version);
	EXPECT_TRUE(e->_game.features & Klerm::GF_16COLOR);
	// Charset 1 of "901.LFL": its count and 11 bytes more.
	ASSERT_TRUE(e->getResourceAddress(Klerm::rtCharset, 1));

	const KlermTest::SmallHeaderRoom &room = game.rooms[0];
	int wrong = 0, firstX = -1, firstY = -1, maskWrong = 0;
	GameDriver::Result r = rig.t.driver.play({
	    rig.t.driver.when([&] { return rig.var(kFlag) == 1; }, [] {}).within(3000),
	    rig.t.driver.after(500, [&] {
		    for (int y = 0; y < 128; y++) {
			    for (int x = 0; x < 320; x++) {
				    if (x >= 160 && x < 192 && y >= 48 && y < 80)
					    continue;
				    if (rig.t.system.screenPixel(x, 16 + y) != room.picture.at(x, y) && wrong++ == 0) {
					    firstX = x;
					    firstY = y;
				    }
			    }
		    }
		    for (int y = 0; y < 128; y++) {
			    for (int s = 0; s < 40; s++) {
				    const byte *mask = e->_gdi->getMaskBuffer(s, y, 1);
				    byte want = 0;
				    for (int b = 0; b < 8; b++)
					    want |= room.planes[0].test(s * 8 + b, y) ? 0x80 >> b : 0;
				    if (!mask || *mask != want)
					    maskWrong++;
			    }
		    }
		    e->quitGame();
	    }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(2, e->_gdi->_numZBuffer);
	EXPECT_EQ(0, wrong) << "first at " << firstX << ", " << firstY;
	EXPECT_EQ(0, maskWrong);
	EXPECT_EQ(1, e->getNumBoxes());
	EXPECT_EQ(kDoor, e->findObject(170, 60));
}

// The EGA monkey shows the EGA palette; in the CGA render mode its room is
// dithered into the four CGA colours and text colours 1 and 7 become 3
// and 15.
TEST(KlermSmallHeaderGame, TheEgaMonkeyInItsRenderModes) {
	for (const char *mode : {"", "cga"}) {
		SmallRig rig("monkey");
		if (*mode)
			Common::ConfigManager::instance().set("render_mode", mode);
		KlermTest::SmallHeaderGame game;
		game.rooms.push_back(stripedRoom(320));
		Assembler boot;
		boot.loadRoom(1).move(kFlag, 1);
		const size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		game.scripts.push_back({1, 1, boot.code()});
		ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
		Klerm::KlermEngine *e = rig.e;
		std::set<int> colors;
		int text1 = -1, text7 = -1;
		GameDriver::Result r = rig.t.driver.play({
		    rig.t.driver.when([&] { return rig.var(kFlag) == 1; }, [] {}).within(3000),
		    rig.t.driver.after(500, [&] {
			    for (int y = 16; y < 144; y++)
				    for (int x = 0; x < 320; x++)
					    colors.insert(rig.t.system.screenPixel(x, y));
			    e->_charsetRenderer->setColor(1);
			    text1 = e->_charsetRenderer->_color;
			    e->_charsetRenderer->setColor(7);
			    text7 = e->_charsetRenderer->_color;
			    e->quitGame();
		    }),
		}, 30000);
		EXPECT_TRUE(r.ok()) << r.failure;
		const byte *pal = rig.t.system.palette();
		if (!*mode) {
			EXPECT_EQ(16u, colors.size()) << "the room's 16 colours";
			// Blue, and bright yellow, of the EGA.
			EXPECT_EQ(0, pal[1 * 4]);
			EXPECT_EQ(0xAA, pal[1 * 4 + 2]);
			EXPECT_EQ(0xFF, pal[14 * 4]);
			EXPECT_EQ(0xFF, pal[14 * 4 + 1]);
			EXPECT_EQ(1, text1);
		} else {
			EXPECT_LE(colors.size(), 4u) << "the CGA colours";
			EXPECT_EQ(3, text1);
			EXPECT_EQ(15, text7);
		}
	}
}

// The EGA indy3 of the old bundle: the untagged room's picture, boxes and
// matrix, its object, its entry code and a local script.
TEST(KlermSmallHeaderGame, AnOldBundleRoomOfVersionThreeWithItsBoxes) {
	SmallRig rig("indy3");
	KlermTest::SmallHeaderRoom room = stripedRoom(320);
	room.boxes = {KlermTest::rectangleBox(0, 90, 159, 127), KlermTest::rectangleBox(160, 90, 319, 127)};
	room.matrix = {0, 0, 0, 1, 1, 1, 0xFF, 0, 0, 0, 1, 1, 1, 0xFF};
	room.entryCode = Assembler().move(kFlag + 3, 4).stopObjectCode().code();
	room.localScripts = {{200, Assembler().move(kFlag + 4, 5).stopObjectCode().code()}};
	Assembler boot;
	boot.loadRoom(1).startScript(200).move(kFlag, 1);
	ASSERT_TRUE(rig.startOldBundle(oldBundleGame(room, boot))) << rig.t.lastError();
	Klerm::KlermEngine *e = rig.e;
	EXPECT_TRUE(e->_game.features & Klerm::GF_OLD_BUNDLE);
	int wrong = 0, firstX = -1, firstY = -1;
	GameDriver::Result r = rig.t.driver.play({
	    rig.t.driver.when([&] { return rig.var(kFlag) == 1; }, [] {}).within(3000),
	    rig.t.driver.after(500, [&] {
		    for (int y = 0; y < 128; y++) {
			    for (int x = 0; x < 320; x++) {
				    if (rig.t.system.screenPixel(x, 16 + y) != room.picture.at(x, y) && wrong++ == 0) {
					    firstX = x;
					    firstY = y;
				    }
			    }
		    }
		    e->quitGame();
	    }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, wrong) << "first at " << firstX << ", " << firstY;
	EXPECT_EQ(4, rig.var(kFlag + 3)) << "the entry code ran";
	EXPECT_EQ(5, rig.var(kFlag + 4)) << "the local script ran";
	ASSERT_EQ(2, e->getNumBoxes());
	EXPECT_EQ(160, e->getBoxCoordinates(1).ul.x);
	EXPECT_EQ(1, e->nextBoxTowards(0, 1));
	EXPECT_EQ(kDoor, e->findObject(170, 60));
	EXPECT_STREQ("door", (const char *)e->getObjOrActorName(kDoor));
}

// The Japanese FM-TOWNS zak of version 3 prints a double-byte character
// with the glyph of the FM-TOWNS font ROM; without the Japanese language
// the same two bytes are single characters its charset does not have.
TEST(KlermSmallHeaderGame, TheJapaneseTownsReleasePrintsDoubleByteText) {
	for (const bool japanese : {false, true}) {
		SmallRig rig("zak");
		if (japanese)
			Common::ConfigManager::instance().set("language", "jp");
		KlermTest::SmallHeaderGame game;
		game.version = 3;
		game.old256 = true;
		game.sixteenColors = false;
		game.charset.numChars = 128;
		KlermTest::SmallHeaderRoom room = stripedRoom(320);
		room.picture.codes = {KlermTest::kBasicColumns + 8};
		room.objects.clear();
		game.rooms.push_back(room);
		Assembler boot;
		// At (100, 60) in colour 15.
		boot.loadRoom(1).raw({0x14, 255, 0x00, 100, 0, 60, 0, 0x01, 15, 0x0F, 0x82, 0xA0, 0}).move(kFlag, 1);
		const size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		game.scripts.push_back({1, 1, boot.code()});
		// Every glyph of the ROM all ink.
		rig.t.dir.writeFile("fmt_fnt.rom", std::vector<byte>(8192 * 32, 0xFF));
		ASSERT_TRUE(rig.start(game, "fmtowns")) << rig.t.lastError();
		EXPECT_EQ(japanese, rig.e->_cjkMode);
		int changed = 0;
		std::vector<byte> before;
		GameDriver::Result r = rig.t.driver.play({
		    rig.t.driver.when([&] { return rig.var(kFlag) == 1; }, [] {}).within(3000),
		    rig.t.driver.after(300, [&] {
			    for (int y = 0; y < 240; y++)
				    for (int x = 0; x < 320; x++) {
					    const int ry = y - 16;
					    const byte picture = ry >= 0 && ry < 128 ? room.picture.at(x, ry) : 0;
					    changed += rig.t.system.screenPixel(x, y) != picture;
				    }
			    rig.e->quitGame();
		    }),
		}, 30000);
		EXPECT_TRUE(r.ok()) << r.failure;
		if (japanese)
			EXPECT_GE(changed, 200) << "a 16 x 16 glyph";
		else
			EXPECT_EQ(0, changed);
	}
}

// Saves of versions 3 and 4 load back the room, its objects' states, the
// actors and the variables.
TEST(KlermSmallHeaderGame, SavesOfVersionsThreeAndFourLoadBack) {
	struct Case {
		const char *gameid;
		int version;
		bool oldBundle;
		const char *platform;
	};
	const Case cases[] = {{"monkey", 4, false, "pc"}, {"indy3", 3, true, nullptr}};
	for (const Case &c : cases) {
		SmallRig rig(c.gameid);
		TempDir saves("klermsaves");
		DefaultSaveFileManager manager;
		Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
		rig.t.system.setSavefileManager(&manager);
		KlermTest::SmallHeaderGame game;
		game.version = c.version;
		game.oldBundle = c.oldBundle;
		game.rooms.push_back(stripedRoom(320));
		Assembler boot;
		boot.loadRoom(1).putActorInRoom(1, 1).putActor(1, 100, 110).move(kFlag, 1);
		const size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		game.scripts.push_back({1, 1, boot.code()});
		if (c.oldBundle)
			rig.t.dir.writeFile("84.LFL", std::vector<byte>{1});
		ASSERT_TRUE(rig.start(game, c.platform)) << c.gameid << ": " << rig.t.lastError();
		Klerm::KlermEngine *e = rig.e;
		GameDriver::Result r = rig.t.driver.play({
		    rig.t.driver.when([&] { return rig.var(kFlag) == 1; }, [&] {
			    e->_klermVars[kFlag + 5] = 4321;
			    e->putState(kDoor, 1);
			    ASSERT_TRUE(e->saveState(2, false));
			    e->_klermVars[kFlag + 5] = 0;
			    e->putState(kDoor, 0);
			    e->derefActor(1, "test")->putActor(30, 100, 1);
			    ASSERT_TRUE(e->loadState(2, false));
			    e->quitGame();
		    }).within(3000),
		}, 30000);
		EXPECT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(4321, rig.var(kFlag + 5)) << c.gameid;
		EXPECT_EQ(1, e->getState(kDoor)) << c.gameid;
		EXPECT_EQ(1, e->_currentRoom) << c.gameid;
		EXPECT_EQ(100, e->derefActor(1, "test")->_position.x) << c.gameid;
		EXPECT_EQ(kDoor, e->findObject(170, 60)) << c.gameid;
		rig.t.system.setSavefileManager(nullptr);
	}
}

// A 256-colour room of version 4 brings its palette, its length stored
// before the colours.
TEST(KlermSmallHeaderGame, AVgaRoomOfVersionFourSetsItsPalette) {
	SmallRig rig("monkey");
	KlermTest::SmallHeaderGame game;
	game.sixteenColors = false;
	KlermTest::SmallHeaderRoom room = stripedRoom(320);
	room.picture = KlermTest::detailedPicture(320, 128, 8, 5);
	room.picture.codes = {KlermTest::kBasicColumns + 8, KlermTest::kComplex + 8};
	for (int i = 0; i < 256; i++)
		room.palette.insert(room.palette.end(), {(byte)i, (byte)(255 - i), (byte)(i * 7)});
	game.rooms.push_back(room);
	Assembler boot;
	boot.loadRoom(1).move(kFlag, 1);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	game.scripts.push_back({1, 1, boot.code()});
	ASSERT_TRUE(rig.start(game, nullptr)) << rig.t.lastError();
	EXPECT_FALSE(rig.e->_game.features & Klerm::GF_16COLOR);
	int wrongColors = 0, wrongPixels = 0;
	GameDriver::Result r = rig.t.driver.play({
	    rig.t.driver.when([&] { return rig.var(kFlag) == 1; }, [] {}).within(3000),
	    rig.t.driver.after(500, [&] {
		    const byte *pal = rig.t.system.palette();
		    for (int i = 0; i < 256; i++)
			    wrongColors += pal[i * 4] != (byte)i || pal[i * 4 + 1] != (byte)(255 - i) || pal[i * 4 + 2] != (byte)(i * 7);
		    for (int y = 0; y < 128; y++)
			    for (int x = 0; x < 320; x++)
				    if (!(x >= 160 && x < 192 && y >= 48 && y < 80))
					    wrongPixels += rig.t.system.screenPixel(x, 16 + y) != room.picture.at(x, y);
		    rig.e->quitGame();
	    }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, wrongColors);
	EXPECT_EQ(0, wrongPixels);
}

// indy3 runs no exit code and no second exit script for a room whose exit
// block is empty.
TEST(KlermSmallHeaderGame, AnEmptyExitBlockOfIndy3RunsNoSecondExitScript) {
	const int kVarExitScript2 = 31;
	for (const bool empty : {false, true}) {
		SmallRig rig("indy3");
		KlermTest::SmallHeaderGame game;
		game.version = 3;
		game.old256 = true;
		game.sixteenColors = false;
		KlermTest::SmallHeaderRoom one = stripedRoom(320);
		one.picture.codes = {KlermTest::kBasicColumns + 8};
		one.emptyExit = empty;
		game.rooms.push_back(one);
		KlermTest::SmallHeaderRoom two = stripedRoom(320);
		two.number = 2;
		two.picture.codes = {KlermTest::kBasicColumns + 8};
		game.rooms.push_back(two);
		Assembler boot;
		boot.loadRoom(1).move(kVarExitScript2, 3).loadRoom(2).move(kFlag, 1);
		const size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		game.scripts.push_back({1, 1, boot.code()});
		game.scripts.push_back({3, 1, Assembler().move(kFlag + 2, 7).stopObjectCode().code()});
		ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
		EXPECT_EQ(3, rig.e->_game.version);
		GameDriver::Result r = rig.t.driver.play({
		    rig.t.driver.when([&] { return rig.var(kFlag) == 1; }, [&] { rig.e->quitGame(); }).within(3000),
		}, 30000);
		EXPECT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(2, rig.e->_currentRoom);
		EXPECT_EQ(empty ? 0 : 7, rig.var(kFlag + 2)) << "empty exit block " << empty;
	}
}

// An object's code goes into the inventory as its block's size word says,
// where the block ends inside the room; a word claiming past the room's end
// is a clear error, not a read past the room.
TEST(KlermSmallHeaderGame, AnOldBundleObjectsCodeGoesIntoTheInventoryOnlyWhereItEndsInTheRoom) {
	struct Case {
		const char *what;
		int added;  // to the block's size word
		bool taken;
	};
	const Case cases[] = {
		{"its own size", 0, true},
		{"a size past the room's end", 20000, false},
	};
	for (const Case &c : cases) {
		SmallRig rig("indy3");
		Assembler boot;
		boot.loadRoom(1);
		ASSERT_TRUE(rig.startOldBundle(oldBundleGame(stripedRoom(320), boot))) << rig.t.lastError();
		Klerm::KlermEngine *e = rig.e;
		e->runBootscript();
		ASSERT_EQ(1, e->_currentRoom) << c.what;
		Klerm::FindObjectInRoom foir;
		e->findObjectInRoom(&foir, Klerm::FIND_CODE, kDoor, 1);
		byte *size = const_cast<byte *>(foir.obcd);
		WRITE_LE_UINT16(size, READ_LE_UINT16(size) + c.added);
		if (c.taken) {
			e->addObjectToInventory(kDoor, 1);
			EXPECT_EQ(kDoor, e->_inventory[0]) << c.what;
		} else {
			EXPECT_EXIT(e->addObjectToInventory(kDoor, 1), testing::ExitedWithCode(1),
			            "object [0-9]+'s code runs past the end of room 1")
			    << c.what;
		}
	}
}

// An old-bundle room has no code block of an object it does not hold: taking
// such an object is a clear error, not a read through a null block.
TEST(KlermSmallHeaderGame, TakingAnObjectTheOldBundleRoomDoesNotHoldIsAClearError) {
	SmallRig rig("indy3");
	Assembler boot;
	boot.loadRoom(1);
	ASSERT_TRUE(rig.startOldBundle(oldBundleGame(stripedRoom(320), boot))) << rig.t.lastError();
	Klerm::KlermEngine *e = rig.e;
	e->runBootscript();
	ASSERT_EQ(1, e->_currentRoom);
	const int absent = kDoor + 1;
	EXPECT_EXIT(e->addObjectToInventory(absent, 1), testing::ExitedWithCode(1), "[Oo]bject 21 .*room 1");
}

} // End of anonymous namespace

namespace {

// The old releases start with a global their scripts read for the screen:
// the old bundle on the Macintosh, and loom of version 3 on the PC. The
// old bundle's indy3 plays each release; a restart writes the start values
// again, after the scripts changed the global.
TEST(KlermSmallHeaderGame, OldReleasesStartWithTheirScreenInAGlobal) {
	const int kScreenGlobal = 39;
	struct Case {
		Common::Platform platform;
		int id;
		int value;
	};
	const Case cases[] = {
		{Common::kPlatformMacintosh, Klerm::GID_INDY3, 320},
		{Common::kPlatformPC, Klerm::GID_INDY3, 0},
		{Common::kPlatformPC, Klerm::GID_LOOM, 80},
		{Common::kPlatformFMTowns, Klerm::GID_LOOM, 0},
	};
	for (const Case &c : cases) {
		SmallRig rig("indy3");
		KlermTest::SmallHeaderGame game;
		game.version = 3;
		game.oldBundle = true;
		game.rooms.push_back(stripedRoom(320));
		Assembler boot;
		const size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		game.scripts.push_back({1, 1, boot.code()});
		ASSERT_TRUE(rig.startOldBundle(game)) << rig.t.lastError();
		SCOPED_TRACE(std::string("game ") + std::to_string(c.id) + " on platform " + std::to_string(c.platform));
		ASSERT_TRUE(rig.e->_game.features & Klerm::GF_OLD_BUNDLE);
		rig.e->_game.id = c.id;
		rig.e->_game.platform = c.platform;
		rig.e->_klermVars[kScreenGlobal] = 7;
		rig.e->restart();
		EXPECT_EQ(c.value, rig.var(kScreenGlobal));
	}
}

// The games of versions 3 and 4 keep classes 29 to 32 in the bits of
// classes 18, 19, 23 and 24, their data files too: the untouchable class
// is bit 23. An actor's number takes classes 21 and 22 as its z-plane and
// box settings.
TEST(KlermSmallHeaderGame, TheHighestClassesLieInLowerBitsAndActorsTakeTheirClasses) {
	SmallRig rig("monkey");
	KlermTest::SmallHeaderGame game;
	game.rooms.push_back(stripedRoom(320));
	Assembler boot;
	boot.loadRoom(1);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	game.scripts.push_back({1, 1, boot.code()});
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	Klerm::KlermEngine *e = rig.e;
	e->runBootscript();
	ASSERT_EQ(kDoor, e->findObject(170, 60));

	struct Case {
		int cls;
		int bit;
	};
	const Case cases[] = {{29, 17}, {30, 18}, {31, 22}, {32, 23}, {5, 4}, {28, 27}};
	for (const Case &c : cases) {
		e->_classData[kDoor] = 0;
		e->putClass(kDoor, c.cls, true);
		EXPECT_EQ(1u << c.bit, e->_classData[kDoor]) << c.cls;
		EXPECT_TRUE(e->getClass(kDoor, c.cls)) << c.cls;
	}
	e->_classData[kDoor] = 0;
	e->putClass(kDoor, 32, true);
	EXPECT_TRUE(e->getClass(kDoor, 24)) << "class 24 shares the bit";
	EXPECT_EQ(0, e->findObject(170, 60)) << "the untouchable door is passed over";
	e->_classData[kDoor] = 1u << 23;
	EXPECT_EQ(0, e->findObject(170, 60)) << "as the data files mark it";
	e->_classData[kDoor] = 1u << 31;
	EXPECT_EQ(kDoor, e->findObject(170, 60));

	Klerm::Actor *a = e->derefActor(1);
	e->putClass(1, 21, true);
	e->putClass(1, 22, true);
	EXPECT_EQ(1, a->_forcedZPlane);
	EXPECT_TRUE(a->_ignoreBoxes);
	e->putClass(1, 22, false);
	e->putClass(1, 21, false);
	EXPECT_EQ(0, a->_forcedZPlane);
	EXPECT_FALSE(a->_ignoreBoxes);
}

// From version 5 every class n is bit n - 1.
TEST(KlermSmallHeaderGame, LaterGamesKeepEveryClassInItsOwnBit) {
	TestSystem system;
	const Klerm::DetectorResult result = KlermTarget::unstartedGame("monkey2", Klerm::GID_MONKEY2, 5, 0, Common::kPlatformPC);
	Klerm::KlermEngine_v5 e(&system, result);
	uint32 classes[4] = {};
	e._numGlobalObjects = 4;
	e._classData = classes;
	e.putClass(3, 32, true);
	EXPECT_EQ(1u << 31, classes[3]);
	EXPECT_FALSE(e.getClass(3, 24));
	e._classData = nullptr;
}

} // End of anonymous namespace

namespace {

// An image verb of version 4 is the object's image block and its code
// block, whose bytes give the picture's size: it shows the object's
// picture in the verb area.
TEST(KlermSmallHeaderGame, AnImageVerbShowsTheObjectsPicture) {
	const int kVerb = 30, kX = 160, kY = 152;
	const byte kVerbOpImageInRoom = 22;
	SmallRig rig("monkey");
	KlermTest::SmallHeaderGame game;
	KlermTest::SmallHeaderRoom room = stripedRoom(320);
	KlermTest::Picture picture = KlermTest::detailedPicture(32, 32, 4, 3);
	for (byte &p : picture.pixels)
		p = (byte)(p % 15 + 1);
	room.objects[0].image = picture;
	game.rooms.push_back(room);
	Assembler boot;
	// A new verb shown at (kX, kY) with the door's picture: no name, no
	// text.
	boot.loadRoom(1).raw({0x7A, (byte)kVerb, 9, 5, (byte)kX, 0, (byte)kY, 0, 6, kVerbOpImageInRoom, (byte)kDoor, 0, 1, 0xFF});
	boot.move(kFlag, 1);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	game.scripts.push_back({1, 1, boot.code()});
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	Klerm::KlermEngine *e = rig.e;
	int wrong = 0;
	GameDriver::Result r = rig.t.driver.play({
	    rig.t.driver.when([&] { return rig.var(kFlag) == 1; }, [] {}).within(3000),
	    rig.t.driver.after(300, [&] {
		    for (int y = 0; y < 32; y++)
			    for (int x = 0; x < 32; x++)
				    wrong += rig.t.system.screenPixel(kX + x, kY + y) != picture.at(x, y);
		    e->quitGame();
	    }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, wrong);
	const int slot = e->getVerbSlot(kVerb, 0);
	ASSERT_GT(slot, 0);
	EXPECT_EQ(kX + 32, e->_verbs[slot].rect.right);
	EXPECT_EQ(kY + 32, e->_verbs[slot].rect.bottom);
}

} // End of anonymous namespace
