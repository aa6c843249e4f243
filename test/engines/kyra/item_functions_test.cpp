// The first game's game functions for items and puzzle state (and the
// palette ranges the static tables give), called from a script over the
// tables of a first-game release.

#include <gtest/gtest.h>

#include "engines/kyra/screen.h"
#include "engines/kyra/staticres.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra_rig.h"

#include <string>
#include <vector>

namespace {

enum {
	kFnDropItemInScene = 12,
	kFnPlaceItemInOffScene = 71,
	kFnFindBrightestFireberry = 93,
	kFnSetFireberryGlowPalette = 94,
	kFnTotalItemsInScene = 119,
	kFnItemOnGroundHere = 127,
	kFnSetNoItemDropRegion = 143
};

struct ItemFunctionsTest : public ::testing::Test {
	ItemFunctionsTest() {
		Kyra1Game game;
		// Region 0 has room 3 with an exit, region 1 room 22.
		game.rooms[3].east = 4;
		game.rooms[22].west = 21;
		KyraDatWriter dat = game.dat();
		// Glow palettes: palette n holds the byte n + 1 throughout.
		for (int n = 0; n < 33; ++n)
			dat.raw("PALTABLE" + std::to_string(n + 1) + ".PAL", std::vector<byte>(44, (byte)(n + 1)));
		rig.game.writeFile("KYRA.DAT", dat.bytes());
		engine = &rig.started();
		engine->screen()->setShapePages(5, 3);
		engine->setWalkLimits((uint16)((136 << 8) | 40));
		engine->character(0).sceneId = 5;
		// As start-up leaves the rooms: no items anywhere.
		for (int room = 0; engine->room(room); ++room)
			memset(engine->room(room)->itemsTable, 0xFF, Kyra::kRoomItemSlots);
	}
	~ItemFunctionsTest() override { engine->scriptInterpreter()->unload(&module); }
	int call(int number, const std::vector<int> &arguments) {
		return callGameFunction(*engine, module, state, number, arguments);
	}
	void fillRoom(int room) {
		for (int place = 0; place < Kyra::kRoomItemSlots; ++place)
			engine->room(room)->itemsTable[place] = (uint8)(40 + place);
	}
	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
};

TEST_F(ItemFunctionsTest, PuzzleStateIsKeptAndIndicesOutsideItsTablesChangeNothing) {
	struct Step {
		int function;
		std::vector<int> arguments;
		int result;
	};
	const Step steps[] = {
		{ 113, { 2 }, 0 },            // birthstone gems start empty
		{ 30, { 2, 7 }, 1 },
		{ 113, { 2 }, 7 },
		{ 30, { 4, 7 }, 0 },          // no fifth gem
		{ 113, { 4 }, 0 },
		{ 118, { 1, 5 }, 0 },         // idol gems
		{ 117, { 1 }, 5 },
		{ 117, { 3 }, 0 },
		{ 118, { -1, 5 }, 0 },
		{ 103, {}, -1 },              // the marble vase starts empty
		{ 104, { 12 }, 0 },
		{ 103, {}, 12 },
		{ 141, { 0 }, -1 },           // foyer items
		{ 142, { 2, 9 }, 9 },
		{ 141, { 2 }, 9 },
		{ 142, { 3, 9 }, 9 },
		{ 141, { 3 }, -1 },
		{ 128, {}, 0 },               // the cauldron
		{ 129, { 3 }, 3 },
		{ 128, {}, 3 },
		{ 130, { 0 }, -1 },           // the crystals
		{ 131, { 1, 4 }, 4 },
		{ 130, { 1 }, 4 },
		{ 131, { 2, 6 }, 6 },
		{ 130, { 2 }, -1 },
		{ 130, { 0 }, -1 },
	};
	testing::internal::CaptureStderr();
	for (const Step &s : steps)
		EXPECT_EQ(s.result, call(s.function, s.arguments)) << s.function;
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(7, engine->_birthstoneGemTable[2]);
	EXPECT_EQ(9, engine->_foyerItemTable[2]);
}

// A setter of the puzzle state answers with the value the script gave,
// whatever the byte the state keeps of it.
TEST_F(ItemFunctionsTest, PuzzleStateSettersAnswerWithTheValueGiven) {
	struct Step {
		int function;
		std::vector<int> arguments;
		int result;
	};
	const Step steps[] = {
		{ 129, { 200 }, 200 },     // o1_setCauldronState
		{ 131, { 0, 200 }, 200 },  // o1_setCrystalState
		{ 142, { 1, 200 }, 200 },  // o1_setFoyerItem
	};
	for (const Step &s : steps)
		EXPECT_EQ(s.result, call(s.function, s.arguments)) << s.function;
	EXPECT_EQ(-56, call(128, {})) << "the cauldron keeps a signed byte";
}

TEST_F(ItemFunctionsTest, TheBrightestFireberryIsTheLowestNumberCarriedOrLyingHere) {
	struct Case {
		int mouse, inventory, lying, room;
		int brightest;
	};
	const Case cases[] = {
		{ 31, 30, 33, 5, 30 },
		{ 31, 0xFF, 33, 5, 31 },
		{ 0xFF, 0xFF, 32, 5, 32 },
		{ 30, 28, 0xFF, 5, 28 },      // the brightest at once
		{ 0xFF, 0xFF, 28, 5, 28 },
		{ 28, 0xFF, 0xFF, 5, 28 },
		{ 0xFF, 12, 14, 5, -1 },      // none
		{ 31, 30, 33, 190, 29 },      // lit rooms
		{ 0xFF, 0xFF, 0xFF, 137, 29 },
	};
	for (const Case &c : cases) {
		Kyra::Character &player = engine->character(0);
		player.sceneId = (uint16)c.room;
		memset(player.inventoryItems, 0xFF, sizeof(player.inventoryItems));
		player.inventoryItems[3] = (uint8)c.inventory;
		memset(engine->room(5)->itemsTable, 0xFF, Kyra::kRoomItemSlots);
		engine->room(5)->itemsTable[7] = (uint8)c.lying;
		if (c.mouse == 0xFF)
			engine->destroyMouseItem();
		else
			engine->createMouseItem(c.mouse);
		EXPECT_EQ(c.brightest, call(kFnFindBrightestFireberry, {})) << c.mouse << " " << c.inventory << " " << c.lying;
	}
}

TEST_F(ItemFunctionsTest, TheGlowPaletteFollowsTheFireberryAndTheSpecialForm) {
	struct Case {
		int item;
		uint16 status;
		int room;
		int palette;
	};
	const Case cases[] = {
		{ 28, 0, 5, 8 },  { 29, 0, 5, 8 },  { 30, 0, 5, 9 },  { 31, 0, 5, 10 },
		{ 32, 0, 5, 11 }, { 33, 0, 5, 12 }, { -1, 0, 5, 12 },
		{ 30, Kyra::kBrandonSpecialForm1, 5, 14 },
		{ 30, Kyra::kBrandonSpecialForm1, 190, 9 },
		{ 0x100 + 30, 0, 5, 9 },  // the low byte is the item
	};
	for (const Case &c : cases) {
		engine->setBrandonStatusBits(c.status);
		engine->character(0).sceneId = (uint16)c.room;
		const uint8 *palette = engine->screen()->getPalette(1);
		call(kFnSetFireberryGlowPalette, { c.item });
		EXPECT_EQ(c.palette + 1, palette[684]) << c.item;
		EXPECT_EQ(c.palette + 1, palette[727]) << c.item;
	}
	EXPECT_EQ(0, engine->screen()->getPalette(1)[728]) << "44 bytes, no more";
}

TEST_F(ItemFunctionsTest, ACustomPaletteRangeIsCopiedIntoTheRoomPalette) {
	uint8 *palette = engine->screen()->getPalette(1);
	memset(palette, 0, 768);
	call(50, { 9, 100, 4 });
	EXPECT_EQ(0, palette[299]);
	EXPECT_EQ(10, palette[300]);
	EXPECT_EQ(10, palette[311]);
	EXPECT_EQ(0, palette[312]);
	testing::internal::CaptureStderr();
	call(50, { 9, 250, 10 });
	call(50, { 33, 0, 1 });
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("out of range"));
	EXPECT_EQ(0, palette[750]);
	EXPECT_EQ(0, palette[0]);
}

// A range of colours fades to the start of a special palette and stays
// in the current palette; the colours around it keep theirs.
TEST_F(ItemFunctionsTest, ASpecialPaletteRangeFadesIntoTheCurrentPalette) {
	Kyra::Screen &screen = *engine->screen();
	uint8 *current = screen.getPalette(0);
	memset(current, 33, 768);
	screen.setScreenPalette(current);
	call(22, { 9, 100, 4, 0 });
	EXPECT_EQ(33, current[299]);
	EXPECT_EQ(10, current[300]) << "special palette 9 holds 10";
	EXPECT_EQ(10, current[311]);
	EXPECT_EQ(33, current[312]);
	EXPECT_EQ(10, screen.screenPalette()[305]) << "the faded colours are shown";
	EXPECT_EQ(33, screen.screenPalette()[312]);
}

// Scripts' item arguments count by their low byte, as the signed byte an
// item is.
TEST_F(ItemFunctionsTest, ItemArgumentsAreTheirLowByte) {
	enum { kFnCreateMouseItem = 14 };
	call(kFnCreateMouseItem, { 0x100 + 3 });
	EXPECT_EQ(3, engine->mouseItem());
	call(kFnCreateMouseItem, { 0xFFFF });
	EXPECT_EQ(-1, engine->mouseItem());
	call(kFnDropItemInScene, { 0x200 + 9, 120, 100 });
	EXPECT_EQ(9, engine->room(5)->itemsTable[0]);
}

// An item a script lets appear lies on the ground of the player's room
// where it was asked for.
TEST_F(ItemFunctionsTest, AnItemAppearsOnTheGroundOfThePlayersRoom) {
	enum { kFnItemAppearsOnGround = 124 };
	// The item falls into place over buffers the start-up makes.
	engine->allocateObjectBackgrounds();
	// Its fall waits in ticks, whose last milliseconds read the clock.
	rig.system.setMillisPerClockRead(1);
	call(kFnItemAppearsOnGround, { 9, 120, 100 });
	const Kyra::Room *here = engine->room(5);
	int place = -1;
	for (int i = 0; i < Kyra::kRoomItemSlots; ++i)
		if (here->itemsTable[i] == 9)
			place = i;
	ASSERT_GE(place, 0);
	EXPECT_EQ(120, here->itemsXPos[place]);
	EXPECT_EQ(100, here->itemsYPos[place]);
	EXPECT_EQ(1, call(kFnItemOnGroundHere, { 5, 9 }));
}

TEST_F(ItemFunctionsTest, ItemsArePlacedCountedAndFoundInRooms) {
	EXPECT_EQ(0, call(kFnTotalItemsInScene, { 7 }));
	call(kFnPlaceItemInOffScene, { 12, 100, 90, 7 });
	call(kFnPlaceItemInOffScene, { 13, 200, 95, 7 });
	EXPECT_EQ(2, call(kFnTotalItemsInScene, { 7 }));
	EXPECT_EQ(1, call(kFnItemOnGroundHere, { 7, 13 }));
	EXPECT_EQ(0, call(kFnItemOnGroundHere, { 7, 14 }));
	const Kyra::Room *seven = engine->room(7);
	EXPECT_EQ(13, seven->itemsTable[1]);
	EXPECT_EQ(200, seven->itemsXPos[1]);
	EXPECT_EQ(95, seven->itemsYPos[1]);
	EXPECT_EQ(0, seven->placePending[1]) << "the script gives the place";

	// A full room takes no more; rooms the game has not refuse.
	fillRoom(8);
	call(kFnPlaceItemInOffScene, { 12, 100, 90, 8 });
	EXPECT_EQ(40, engine->room(8)->itemsTable[0]);
	testing::internal::CaptureStderr();
	EXPECT_EQ(0, call(kFnPlaceItemInOffScene, { 12, 100, 90, 300 }));
	EXPECT_EQ(0, call(kFnItemOnGroundHere, { 300, 12 }));
	EXPECT_EQ(0, call(kFnTotalItemsInScene, { -1 }));
	testing::internal::GetCapturedStderr();
}

TEST_F(ItemFunctionsTest, ADropIntoAFullRoomGoesToARoomFarAway) {
	fillRoom(5);
	call(kFnDropItemInScene, { 43, 100, 100 });
	call(kFnDropItemInScene, { 7, 100, 100 });
	// Only rooms 3 and 22 have exits; 43 goes to the first region.
	const Kyra::Room *three = engine->room(3), *twentyTwo = engine->room(22);
	EXPECT_EQ(43, three->itemsTable[0]);
	EXPECT_EQ(0xFFFF, three->itemsXPos[0]) << "placed when the room is entered";
	EXPECT_EQ(7, twentyTwo->itemsTable[0]);
	EXPECT_EQ(1, twentyTwo->placePending[0]);

	// A free place takes the item where the script says.
	engine->room(5)->itemsTable[4] = 0xFF;
	call(kFnDropItemInScene, { 9, 120, 300 });
	EXPECT_EQ(9, engine->room(5)->itemsTable[4]);
	EXPECT_EQ(120, engine->room(5)->itemsXPos[4]);
	EXPECT_EQ(300 & 0xFF, engine->room(5)->itemsYPos[4]);
}

TEST_F(ItemFunctionsTest, APlacementWithNoRoomToTakeItEnds) {
	// Region 4 (rooms 199 to 245) lies past the room table: fatal, as a
	// region of rooms without exits would never end.
	testing::internal::CaptureStderr();
	call(31, { 7, 5 });  // the one-room region 5: room 0, no exit
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("no room of region 5 takes item 7"));
	EXPECT_DEATH(call(31, { 7, 4 }), "Assertion failed room >= 0 && room < _roomTableSize");
}

TEST_F(ItemFunctionsTest, ANoDropRegionFromTheScriptRefusesDrops) {
	EXPECT_TRUE(engine->isDropable(110, 110));
	call(kFnSetNoItemDropRegion, { 100, 100, 20, 20 });
	EXPECT_FALSE(engine->isDropable(110, 110));
	EXPECT_TRUE(engine->isDropable(110, 140));
}

// An item id the game does not have stops the game only where the point
// finds it: the places elsewhere in the room are passed over by their x.
TEST_F(ItemFunctionsTest, OnlyAnItemUnderThePointMustBeAKnownItem) {
	Kyra::Room *room = engine->room(5);
	room->itemsTable[0] = 200;
	room->itemsXPos[0] = 20;
	room->itemsYPos[0] = 50;
	room->itemsTable[1] = 3;
	room->itemsXPos[1] = 200;
	room->itemsYPos[1] = 100;
	EXPECT_EXIT(exit(engine->findItemAtPos(200, 101) == 1 ? 0 : 2), ::testing::ExitedWithCode(0), "")
	    << "the known item under the point is found";
	EXPECT_EXIT(exit(engine->findItemAtPos(120, 50) == 0xFF ? 0 : 2), ::testing::ExitedWithCode(0), "")
	    << "nothing under the point";
	EXPECT_DEATH(engine->findItemAtPos(20, 49), "");
}

} // End of anonymous namespace
