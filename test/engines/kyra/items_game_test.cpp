// Items in the first game's rooms, played through the plugin: picking up,
// exchanging, dropping and falling, where items may lie, items sent to
// other rooms, and fireberries burning down on a room change.

#include <gtest/gtest.h>

#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/staticres.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/engines/kyra/main_trace.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <functional>
#include <string>
#include <vector>

namespace {

enum { kBlocked = 0x80 };

// The places of a room that hold item, in place order.
std::vector<int> placesOf(Kyra::KyraEngine &e, int room, int item) {
	std::vector<int> places;
	const Kyra::Room *r = e.room(room);
	for (int place = 0; place < Kyra::kRoomItemSlots; ++place)
		if (r->itemsTable[place] == item)
			places.push_back(place);
	return places;
}

// Runs the release until the first room is up, then act once, then quits.
void playInFirstRoom(Kyra1Game &game, const std::function<void(GameDriver &, Kyra::KyraEngine &)> &act) {
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	GameDriver::Result r = g.playInFirstRoom([&] { act(g.driver, *g.run.engine); });
	ASSERT_TRUE(r.ok()) << r.failure;
}

TEST(Kyra1ItemsTest, AClickTakesARoomItemAndADropOverAWallFallsToTheFloorBelow) {
	Kyra1Game game;
	game.firstRoomItems = { { 3, 100, 100 } };
	// A wall from row 40 to 79 around x 200: an item dropped on it falls.
	for (int y = 40; y < 80; ++y)
		for (int x = 180; x < 220; ++x)
			game.roomMask[y * 320 + x] = kBlocked;
	Kyra1Play g(game);
	GameDriver &driver = g.driver;
	Kyra1Run &run = g.run;
	ASSERT_TRUE(run.engine) << driver.lastError();
	Kyra::KyraEngine &e = *run.engine;
	const int height = game.itemHeights[3];

	GameDriver::Result r = driver.play({
		driver.when([&] { return run.inFirstRoom(); }, [&] {
			EXPECT_EQ(std::vector<int>{ 0 }, placesOf(e, 5, 3)) << "the start-up script put the item into room 5";
			EXPECT_EQ(0, e.findItemAtPos(100, 100 - height + 1));
			driver.click(100, 98);
		}).within(20000),
		driver.when([&] { return e.mouseItem() == 3; }, [&] {
			EXPECT_TRUE(placesOf(e, 5, 3).empty()) << "the place is empty";
			EXPECT_EQ(1, e.queryGameFlag(203)) << "the room script heard of the take";
			driver.click(200, 50);
		}).within(5000),
		driver.when([&] { return !placesOf(e, 5, 3).empty(); }, [] {}).within(10000),
		driver.after(500, [&] { driver.quit(); }),
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(-1, e.mouseItem());
	const std::vector<int> places = placesOf(e, 5, 3);
	ASSERT_EQ(1u, places.size());
	const Kyra::Room *room = e.room(5);
	EXPECT_EQ(200, room->itemsXPos[places[0]]) << "straight down";
	EXPECT_EQ(82, room->itemsYPos[places[0]]) << "the first row below the wall that holds it";

	// The item lies on the floor: its picture on the screen above its foot.
	const std::vector<byte> items = game.picture("ITEMS.CPS");
	int matching = 0, opaque = 0;
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 16; ++x) {
			const byte p = items[y * 320 + 3 * 16 + x];
			if (!p)
				continue;
			++opaque;
			matching += g.sys.screenPixel(192 + x, 82 - 16 + y) == p;
		}
	ASSERT_GT(opaque, 0);
	EXPECT_EQ(opaque, matching);
}

// The sentence line names what was taken in colour 255, which takes the
// colour of the item texts and, when its timer runs out, fades until its
// first component is 0.
TEST(Kyra1ItemsTest, ATakenItemIsNamedInTheSentenceLineWhichFadesAway) {
	Kyra1Game game;
	game.firstRoomItems = { { 3, 100, 100 } };
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver &driver = g.driver;
	auto shown = [&] {
		const byte *p = g.sys.palette() + 255 * 4;
		return std::vector<int>({ p[0], p[1], p[2] });
	};
	std::vector<int> named;
	uint32 takenAt = 0, fadingAt = 0;
	GameDriver::Result r = driver.play({
		driver.when([&] { return g.run.inFirstRoom(); }, [&] { driver.click(100, 98); }).within(20000),
		driver.when([&] { return e.mouseItem() == 3; }, [&] {
			named = shown();
			takenAt = g.sys.getMillis();
			// The line's box on the screen.
			EXPECT_EQ(12, g.sys.screenPixel(8, 143));
		}).within(5000),
		driver.when([&] { return shown() != named; }, [&] { fadingAt = g.sys.getMillis(); }).within(20000),
		// The fade ends with the step in which the first component reaches 0.
		driver.when([&] { return shown()[0] == 0 || shown()[1] == 0 || shown()[2] == 0; }, [&] { driver.quit(); })
		    .within(5000),
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	// The fade timer runs 15 seconds of 60 ticks of 16 ms.
	EXPECT_GE(fadingAt - takenAt, 14400u - 100);
	EXPECT_LE(fadingAt - takenAt, 14400u + 500);
	// Item texts are colour 179 of the game's palette.
	const byte *itemColour = e.screen()->getPalette(0) + 179 * 3;
	ASSERT_EQ(3u, named.size());
	for (int k = 0; k < 3; ++k)
		EXPECT_EQ((itemColour[k] << 2) | (itemColour[k] & 3), named[k]) << k;
	EXPECT_GT(named[0], 0);
	for (int k = 1; k < 3; ++k)
		EXPECT_LT(shown()[k], named[k]) << k;
}

TEST(Kyra1ItemsTest, AClickWithAnItemOnAnotherItemExchangesThem) {
	Kyra1Game game;
	game.firstRoomItems = { { 3, 100, 100 }, { 7, 240, 110 } };
	Kyra1Play g(game);
	GameDriver &driver = g.driver;
	Kyra1Run &run = g.run;
	ASSERT_TRUE(run.engine) << driver.lastError();
	Kyra::KyraEngine &e = *run.engine;
	GameDriver::Result r = driver.play({
		driver.when([&] { return run.inFirstRoom(); }, [&] { driver.click(100, 98); }).within(20000),
		driver.when([&] { return e.mouseItem() == 3; }, [&] { driver.click(240, 108); }).within(5000),
		driver.when([&] { return e.mouseItem() == 7; }, [&] { driver.quit(); }).within(5000),
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(std::vector<int>{ 1 }, placesOf(e, 5, 3)) << "the carried item took the other's place";
	EXPECT_EQ(240, e.room(5)->itemsXPos[1]);
	EXPECT_TRUE(placesOf(e, 5, 7).empty());
	EXPECT_EQ(8, g.sys.cursor().hotspotX) << "the new item is the pointer";
	EXPECT_EQ(15, g.sys.cursor().hotspotY);
}

TEST(Kyra1ItemsTest, TheItemUnderAPointIsTheLowestOneThere) {
	Kyra1Game game;
	game.firstRoomItems = { { 1, 100, 100 }, { 2, 112, 106 }, { 3, 160, 90 }, { 4, 160, 90 } };
	playInFirstRoom(game, [&](GameDriver &, Kyra::KyraEngine &e) {
		struct Case {
			int x, y, place;
		};
		const int h1 = game.itemHeights[1];
		const Case cases[] = {
			{ 100, 99, 0 },              // only the first
			{ 105, 100, 1 },             // both: the lower one
			{ 89, 99, 0xFF },            // x - 11 is outside
			{ 170, 89, 0xFF },           // x + 10 is outside
			{ 100, 100 - h1, 0xFF },     // the item's height is outside
			{ 100, 100 - h1 + 1, 0 },
			{ 100, 102, 0 },             // y + 2 is inside, y + 3 not
			{ 100, 103, 0xFF },
			{ 160, 89, 3 },              // equal feet: the later place
		};
		for (const Case &c : cases)
			EXPECT_EQ(c.place, e.findItemAtPos(c.x, c.y)) << c.x << "," << c.y;
	});
}

TEST(Kyra1ItemsTest, NoDropRegionsAndBlockedFloorRefuseADrop) {
	Kyra1Game game;
	for (int x = 40; x < 60; ++x)
		game.roomMask[99 * 320 + x] = kBlocked;
	playInFirstRoom(game, [&](GameDriver &, Kyra::KyraEngine &e) {
		e.addToNoDropRects(200, 80, 20, 20);
		struct Case {
			int x, y;
			bool dropable;
		};
		const Case cases[] = {
			{ 120, 100, true },
			{ 50, 100, false },   // the floor row above is blocked
			{ 67, 100, false },   // x - 8 still reaches the blocked row
			{ 68, 100, true },
			{ 210, 90, false },   // inside the region
			{ 184, 90, true },    // x - 8 + 16 is left of it
			{ 192, 90, false },
			{ 210, 120, true },   // below it
		};
		for (const Case &c : cases)
			EXPECT_EQ(c.dropable, e.isDropable(c.x, c.y)) << c.x << "," << c.y;
		// The eleven regions fill up; a twelfth is not kept.
		for (int i = 0; i < 11; ++i)
			e.addToNoDropRects(0, 0, 1, 1);
		e.clearNoDropRects();
		EXPECT_TRUE(e.isDropable(210, 90));
	});
}

TEST(Kyra1ItemsTest, AFullRoomRefusesADropAndTheItemStaysOnThePointer) {
	Kyra1Game game;
	for (int i = 0; i < 12; ++i)
		game.firstRoomItems.push_back({ 10 + i, 20 + 24 * i, 120 });
	playInFirstRoom(game, [&](GameDriver &, Kyra::KyraEngine &e) {
		e.createMouseItem(3);
		e.dropItem(0, 3, 150, 70, 1);
		EXPECT_EQ(3, e.mouseItem());
		EXPECT_EQ(12, e.countItemsInScene(5));
		EXPECT_EQ(0xFF, e.findFreeItemInScene(5));
	});
}

TEST(Kyra1ItemsTest, AnItemDroppedOnTheLowestRowLandsUpToThreeRowsHigher) {
	Kyra1Game game;
	game.firstRoomExits[2] = 6;  // the south edge stays open
	// Rows 90 to 134 lie behind the scenery (layer 3): only the lowest row
	// of the walk area takes the item.
	for (int y = 90; y < 135; ++y)
		for (int x = 0; x < 320; ++x)
			game.roomMask[y * 320 + x] = 3;
	playInFirstRoom(game, [&](GameDriver &, Kyra::KyraEngine &e) {
		e.setMouseItem(5);
		ASSERT_EQ(1, e.processItemDrop(5, 5, 100, 100, 1, 0));
		const std::vector<int> places = placesOf(e, 5, 5);
		ASSERT_EQ(1u, places.size());
		const int y = e.room(5)->itemsYPos[places[0]];
		const int bottom = e.walkLimits() >> 8;
		EXPECT_LE(y, bottom);
		EXPECT_GE(y, bottom - 3);
		// From a row of the other parity the steps of two pass the lowest
		// row by one; the search still ends on it.
		ASSERT_EQ(1, e.processItemDrop(5, 6, 100, bottom % 2 ? 100 : 101, 1, 0));
		const std::vector<int> odd = placesOf(e, 5, 6);
		ASSERT_EQ(1u, odd.size());
		EXPECT_LE(e.room(5)->itemsYPos[odd[0]], bottom);
		EXPECT_GE(e.room(5)->itemsYPos[odd[0]], bottom - 3);
	});
}

// The search for a resting place goes down from the point dropped on to the
// lowest row of the walk area: a point below that row has no row to search.
TEST(Kyra1ItemsTest, AnItemDroppedBelowTheLowestRowFindsNoPlace) {
	Kyra1Game game;
	game.firstRoomExits[2] = 6;  // the south edge stays open
	playInFirstRoom(game, [&](GameDriver &, Kyra::KyraEngine &e) {
		const int bottom = e.walkLimits() >> 8;
		for (int below : { 2, 4 }) {
			EXPECT_EQ(0, e.processItemDrop(5, 5, 100, bottom + below, 1, 0)) << below << " rows below the lowest";
			EXPECT_TRUE(placesOf(e, 5, 5).empty()) << below << " rows below the lowest";
		}
		ASSERT_EQ(1, e.processItemDrop(5, 5, 100, bottom, 1, 0)) << "the lowest row itself takes it";
		EXPECT_EQ(1u, placesOf(e, 5, 5).size());
	});
}

TEST(Kyra1ItemsTest, AnItemSentToAnotherRoomGetsItsPlaceWhenThatRoomIsEntered) {
	Kyra1Game game;
	game.firstRoomExits[1] = 6;
	Kyra1Play g(game);
	GameDriver &driver = g.driver;
	Kyra1Run &run = g.run;
	ASSERT_TRUE(run.engine) << driver.lastError();
	Kyra::KyraEngine &e = *run.engine;
	bool entered = false;
	GameDriver::Result r = driver.play({
		driver.when([&] { return run.inFirstRoom(); }, [&] {
			ASSERT_EQ(1, e.processItemDrop(6, 9, -1, -1, 2, 0));
			ASSERT_EQ(1, e.processItemDrop(6, 10, 120, 100, 1, 0));
			const Kyra::Room *six = e.room(6);
			EXPECT_EQ(0xFFFF, six->itemsXPos[0]) << "no place yet";
			EXPECT_EQ(1, six->placePending[0]);
			EXPECT_EQ(120, six->itemsXPos[1]);
			e.enterNewScene(6, 2, 0, 0, 0);
			entered = true;
		}).within(20000),
		driver.when([&] { return entered; }, [&] { driver.quit(); }),
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	const Kyra::Room *six = e.room(6);
	EXPECT_EQ(0, six->placePending[0]);
	EXPECT_EQ(0, six->placePending[1]);
	EXPECT_GE(six->itemsXPos[0], 16);
	EXPECT_LE(six->itemsXPos[0], 304);
	EXPECT_EQ(120, six->itemsXPos[1]) << "a given place is kept when the floor holds it";
	EXPECT_EQ(100, six->itemsYPos[1]);
}

TEST(Kyra1ItemsTest, FireberriesBurnDownOnARoomChangeAndTheLastVanishes) {
	Kyra1Game game;
	playInFirstRoom(game, [&](GameDriver &, Kyra::KyraEngine &e) {
		Kyra::Character &player = e.character(0);
		player.inventoryItems[0] = 30;
		player.inventoryItems[4] = 33;
		player.inventoryItems[7] = 12;
		e.createMouseItem(32);
		e.enterNewScene(6, 2, 0, 0, 0);
		EXPECT_EQ(-1, e.mouseItem()) << "32 became 33 and vanished";
		EXPECT_EQ(31, player.inventoryItems[0]);
		EXPECT_EQ(0xFF, player.inventoryItems[4]);
		EXPECT_EQ(12, player.inventoryItems[7]);
		// A restore changes nothing.
		e.createMouseItem(29);
		e.enterNewScene(5, 2, 0, 0, 1);
		EXPECT_EQ(29, e.mouseItem());
	});
}

TEST(Kyra1ItemsTest, MagicPutsAnItemOnThePointerOrIntoASlotAndTakesItAway) {
	Kyra1Game game;
	playInFirstRoom(game, [&](GameDriver &driver, Kyra::KyraEngine &e) {
		TestSystem &sys = driver.system();
		e.magicInMouseItem(0, 12, -1);
		EXPECT_EQ(12, e.mouseItem());
		EXPECT_EQ(8, sys.cursor().hotspotX);
		e.magicInMouseItem(1, 14, 6);
		EXPECT_EQ(14, e.character(0).inventoryItems[6]);
		e.magicOutMouseItem(2, 6);
		EXPECT_EQ(0xFF, e.character(0).inventoryItems[6]);
		const int x = Kyra::KyraEngine::inventorySlotX(6), y = Kyra::KyraEngine::inventorySlotY(6);
		for (int i = 0; i < 16; ++i)
			EXPECT_EQ(12, sys.screenPixel(x + i, y + i)) << "the slot is cleared";
		e.magicOutMouseItem(2, -1);
		EXPECT_EQ(-1, e.mouseItem());
		EXPECT_EQ(1, sys.cursor().hotspotX);
	});
}

// An item taken away from a slot shows under both runs of the effect's
// frames: the slot is cleared between the runs, the item goes only at the
// end.
TEST(Kyra1ItemsTest, AnItemTakenAwayByMagicShowsUnderEveryFrameOfTheEffect) {
	Kyra1Game game;
	game.seeThroughEffects = true;
	playInFirstRoom(game, [&](GameDriver &driver, Kyra::KyraEngine &e) {
		TestSystem &sys = driver.system();
		enum { kSlot = 6, kItem = 14, kFirstRunFrames = 5, kSecondRunFrames = 6 };
		const int x = Kyra::KyraEngine::inventorySlotX(kSlot), y = Kyra::KyraEngine::inventorySlotY(kSlot);
		e.magicInMouseItem(1, kItem, kSlot);
		std::vector<byte> look;
		for (int row = 0; row < 16; ++row)
			for (int col = 0; col < 16; ++col)
				look.push_back(sys.screenPixel(x + col, y + row));
		// How many of the item's own pixels each frame shows.
		std::vector<int> itemPixelsShown;
		sys.setUpdateHook([&] {
			int shown = 0;
			for (int row = 0; row < 16; ++row)
				for (int col = 0; col < 16; ++col)
					shown += look[row * 16 + col] != 12 && sys.screenPixel(x + col, y + row) == look[row * 16 + col];
			itemPixelsShown.push_back(shown);
		});
		e.magicOutMouseItem(2, kSlot);
		sys.setUpdateHook(nullptr);
		ASSERT_GE(itemPixelsShown.size(), (size_t)(kFirstRunFrames + kSecondRunFrames));
		for (int frame = 0; frame < kFirstRunFrames + kSecondRunFrames; ++frame)
			EXPECT_GT(itemPixelsShown[frame], 0) << "frame " << frame;
		EXPECT_EQ(0xFF, e.character(0).inventoryItems[kSlot]);
		for (int i = 0; i < 16; ++i)
			EXPECT_EQ(12, sys.screenPixel(x + i, y + i)) << "the slot is empty at the end";
	});
}

} // End of anonymous namespace

namespace {

// The bottom rows of the room view: with an item on the pointer a click
// there down to row 154 counts as an exit click (the player walks, the
// item stays on the pointer) and lower ones do nothing; without an item
// the player walks to clicks down to row 155.
TEST(Kyra1ItemsTest, TheLowestRowsOfTheRoomAnswerClicksByWhatThePointerHolds) {
	struct Case {
		bool withItem;
		int y;
		bool walks;
	};
	const Case cases[] = { { true, 150, true }, { true, 155, false }, { false, 155, true }, { false, 156, false } };
	for (const Case &c : cases) {
		Kyra1Game game;
		Kyra1Play g(game);
		ASSERT_TRUE(g.run.engine) << g.driver.lastError();
		Kyra::KyraEngine &e = *g.run.engine;
		const std::string what = std::string(c.withItem ? "with an item, row " : "without an item, row ") + std::to_string(c.y);
		int startX = 0, startY = 0;
		auto moved = [&] { return e.character(0).x1 != startX || e.character(0).y1 != startY; };
		bool walked = false;
		GameDriver::Result r = g.driver.play({
			g.driver.when([&] { return g.run.inFirstRoom(); }, [&] {
				if (c.withItem)
					e.createMouseItem(3);
				startX = e.character(0).x1;
				startY = e.character(0).y1;
				g.driver.click(200, c.y);
			}).within(20000),
			g.driver.after(1500, [&] {
				walked = moved();
				g.driver.quit();
			}),
		});
		ASSERT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(c.walks, walked) << what;
		EXPECT_EQ(c.withItem ? 3 : -1, e.mouseItem()) << what;
		EXPECT_TRUE(placesOf(e, 5, 3).empty()) << what << ": nothing was dropped";
	}
}

// The item operations name themselves on the "Main" channel at level 9,
// each one on its own.
TEST(Kyra1ItemsTest, TheItemOperationsTraceTheirNamesOnTheMainChannel) {
	Kyra1Game game;
	playInFirstRoom(game, [&](GameDriver &, Kyra::KyraEngine &e) {
		const int room = e.currentRoom();
		int place = 0;
		expectEachTracesItsName({
			{ "KyraEngine::setMouseItem(", [&] { e.setMouseItem(-1); } },
			{ "KyraEngine::createMouseItem(", [&] { e.createMouseItem(6); } },
			{ "KyraEngine::findFreeItemInScene(", [&] { place = e.findFreeItemInScene(room); } },
			{ "KyraEngine::countItemsInScene(", [&] { e.countItemsInScene(room); } },
			{ "KyraEngine::addItemToRoom(", [&] { e.addItemToRoom(room, 5, place, 100, 100); } },
			{ "KyraEngine::exchangeItemWithMouseItem(", [&] { e.exchangeItemWithMouseItem(room, place); } },
			{ "KyraEngine::findItemAtPos(", [&] { e.findItemAtPos(0, 0); } },
			{ "KyraEngine::clearNoDropRects(", [&] { e.clearNoDropRects(); } },
			{ "KyraEngine::addToNoDropRects(", [&] { e.addToNoDropRects(0, 0, 1, 1); } },
			{ "KyraEngine::checkNoDropRects(", [&] { e.checkNoDropRects(200, 10); } },
			{ "KyraEngine::isDropable(", [&] { e.isDropable(100, 100); } },
			{ "KyraEngine::dropItem(", [&] { e.dropItem(1, 7, 100, 100, 0); } },
			{ "KyraEngine::setupSceneItems(", [&] { e.setupSceneItems(); } },
			{ "KyraEngine::placeItemInGenericMapScene(", [&] { e.placeItemInGenericMapScene(8, 5); } },
			{ "KyraEngine::updatePlayerItemsForScene(", [&] { e.updatePlayerItemsForScene(); } },
			{ "KyraEngine::drawInventorySlots(", [&] { e.drawInventorySlots(0); } },
			{ "KyraEngine::specialMouseItemFX(", [&] { e.specialMouseItemFX(173, 100, 50, 0, 0, 35, 9); } },
			{ "KyraEngine::processSpecialMouseItemFX(", [&] { e.processSpecialMouseItemFX(173, 100, 50, 69, 35, 9); } },
			{ "KyraEngine::backUpItemRect0(", [&] { e.backUpItemRect0(0, 0); } },
			{ "KyraEngine::restoreItemRect0(", [&] { e.restoreItemRect0(0, 0); } },
			{ "KyraEngine::backUpItemRect1(", [&] { e.backUpItemRect1(0, 0); } },
			{ "KyraEngine::restoreItemRect1(", [&] { e.restoreItemRect1(0, 0); } },
			{ "KyraEngine::itemSpecialFX(", [&] { e.itemSpecialFX(100, 100, 7); } },
			{ "KyraEngine::itemSpecialFX1(", [&] { e.itemSpecialFX1(100, 100, 41); } },
			{ "KyraEngine::itemSpecialFX2(", [&] { e.itemSpecialFX2(100, 100, 7); } },
			{ "KyraEngine::wipeDownMouseItem(", [&] { e.wipeDownMouseItem(100, 100); } },
			{ "KyraEngine::destroyMouseItem(", [&] { e.destroyMouseItem(); } },
			{ "KyraEngine::itemShapeAlias(5)", [&] { Kyra::KyraEngine::itemShapeAlias(5); } },
			{ "KyraEngine::itemShape(5)", [&] { e.itemShape(5); } },
			{ "KyraEngine::itemName(5)", [&] { e.itemName(5); } },
			{ "KyraEngine::inventorySlotX(2)", [&] { Kyra::KyraEngine::inventorySlotX(2); } },
			{ "KyraEngine::inventorySlotY(2)", [&] { Kyra::KyraEngine::inventorySlotY(2); } },
		});
	});
}

} // End of anonymous namespace
