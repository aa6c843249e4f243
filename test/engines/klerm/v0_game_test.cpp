// The game of version 0 through the plugin, from its Commodore 64 and Apple
// IIgs disk images: the room of cells drawn, the engine's own verbs, the
// sentence built from clicks in the engine's fields, the kids switched by
// F1 to F3 and by the "New Kid" verb, and its saves.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/saveload.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/v0_assembler.h"

#include <functional>
#include <string>

namespace {

using KlermTest::V0Assembler;

const int kVarEgo = 0;
const int kDoor = KlermTest::kV0Door;
// Where the door and the verbs are on the screen: the room starts at row 8,
// the verbs' rows at 152, 160 and 168.
const int kDoorX = 165, kDoorY = 8 + 60;
const int kVerbRow0 = 154;

struct V0Rig {
	KlermTarget t{"maniac"};
	Klerm::KlermEngine *e = nullptr;
	std::string out;

	Klerm::KlermEngine_v0 *v0() const { return static_cast<Klerm::KlermEngine_v0 *>(e); }
	int var(int n) const { return e->_klermVars[n]; }
	int ego() const { return var(kVarEgo); }

	bool start(const KlermTest::V2Game &game, int platform = Common::kPlatformC64) {
		KlermTest::writeV0Game(t.dir, game, platform);
		testing::internal::CaptureStdout();
		e = t.start();
		out = testing::internal::GetCapturedStdout();
		if (!e)
			return false;
		t.driver.setQuitAction([this] { e->quitGame(); });
		return true;
	}
	// Boots and runs frames by hand.
	void runFrames(int frames) {
		e->_fastMode = 2;
		e->runBootscript();
		for (int i = 0; i < frames && !e->_quitFlag; i++)
			e->runFrame(1);
	}
	GameDriver::Step booted() {
		return t.driver.when([this] { return var(KlermTest::kV0BootedVar) == 1; }, [] {}).within(3000);
	}
};

TEST(KlermV0Game, TheDiskImagesStartTheGameAndItsRoomIsDrawnFromItsCells) {
	struct Case {
		const char *what;
		int platform;
		const char *detected;
	};
	const Case cases[] = {
		{"Commodore 64", Common::kPlatformC64, "C64 V1 game detected"},
		{"Apple IIgs", Common::kPlatformApple2GS, "Apple II V1 game detected"},
	};
	for (const Case &c : cases) {
		V0Rig rig;
		const KlermTest::V2Game game = KlermTest::v0KidsGame();
		ASSERT_TRUE(rig.start(game, c.platform)) << c.what << ": " << rig.t.lastError();
		EXPECT_NE(std::string::npos, rig.out.find(c.detected)) << rig.out;
		EXPECT_EQ(0, rig.e->_game.version);
		EXPECT_EQ(8, rig.e->_virtScreens[Klerm::kMainVirtScreen].topline);
		const KlermTest::V1Cells &cells = game.rooms[0].cells;
		int wrong = 0, firstX = -1, firstY = -1;
		GameDriver::Result r = rig.t.driver.play({
		    rig.booted(),
		    rig.t.driver.after(500, [&] {
			    for (int y = 0; y < 136; y++) {
				    for (int x = 0; x < 320; x++) {
					    // The kids stand in the first columns.
					    if (x < 80 && y >= 80)
						    continue;
					    byte want = KlermTest::v1CellPixel(cells, 17, x, y);
					    // The door's cells, over the room's.
					    if (x >= 160 && x < 176 && y >= 48 && y < 80) {
						    const int cell = (y - 48) / 8 * 2 + (x - 160) / 8;
						    const byte bits = cells.charset[(200 + cell * 7) * 8 + y % 8];
						    const int pixel = (bits >> (6 - 2 * ((x % 8) / 2))) & 3;
						    want = pixel == 3 ? 1 + cell % 7 : cells.colors[pixel];
					    }
					    if (rig.t.system.screenPixel(x, 8 + y) != want && wrong++ == 0) {
						    firstX = x;
						    firstY = y;
					    }
				    }
			    }
			    rig.e->quitGame();
		    }),
		}, 30000);
		EXPECT_TRUE(r.ok()) << c.what << ": " << r.failure;
		EXPECT_EQ(0, wrong) << c.what << ": first at " << firstX << ", " << firstY;
		EXPECT_EQ(1, rig.e->_currentRoom) << c.what;
		const Klerm::ObjectData *door = nullptr;
		for (int i = 1; i < rig.e->_numLocalObjects; i++)
			if (rig.e->_objs[i].objectNumber == kDoor)
				door = &rig.e->_objs[i];
		ASSERT_NE(nullptr, door) << c.what;
		EXPECT_EQ(160, door->x);
		EXPECT_EQ(48, door->y);
		EXPECT_EQ(16, door->width);
		EXPECT_EQ(32, door->height);
		EXPECT_EQ(160, door->walkX);
		EXPECT_EQ(96, door->walkY);
	}
}

// The room's mask comes from its mask cells, each a character of the mask
// charset, inverted: every row of every strip, the door's own area aside.
TEST(KlermV0Game, TheRoomsMaskIsDrawnFromItsMaskCells) {
	V0Rig rig;
	KlermTest::V2Game game = KlermTest::v0KidsGame();
	KlermTest::V1Cells &cells = game.rooms[0].cells;
	// The kids' room is 17 cells high.
	const int rows = 17;
	for (size_t i = 0; i < cells.maskCells.size(); i++)
		cells.maskCells[i] = (byte)((i / rows * 3 + i % rows) % 5);
	cells.maskCharset.clear();
	for (int k = 0; k < 5 * 8; k++)
		cells.maskCharset.push_back((byte)(k * 29 + 7));
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	rig.runFrames(3);
	ASSERT_EQ(1, rig.e->_currentRoom);
	int wrong = 0;
	std::string first;
	for (int s = 0; s < 40; s++) {
		for (int y = 0; y < rows * 8; y++) {
			if (s >= 20 && s < 22 && y >= 48 && y < 80)
				continue;
			const byte *mask = rig.e->_gdi->getMaskBuffer(s, y, 1);
			ASSERT_TRUE(mask) << s << ", " << y;
			const byte want = cells.maskCharset[cells.maskCells[s * rows + y / 8] * 8 + y % 8] ^ 0xFF;
			if (*mask != want && wrong++ == 0)
				first = std::to_string(s) + ", " + std::to_string(y) + ": " + std::to_string(*mask);
		}
	}
	EXPECT_EQ(0, wrong) << "first at strip " << first;
}

// F1 to F3 pick kids 1 to 3; the "New Kid" verb shows the three names in
// the verb area and a click on one makes that kid the ego, with the
// standard verbs back.
TEST(KlermV0Game, FunctionKeysAndTheNewKidVerbSwitchKids) {
	V0Rig rig;
	ASSERT_TRUE(rig.start(KlermTest::v0KidsGame())) << rig.t.lastError();
	Klerm::KlermEngine_v0 *v0 = rig.v0();
	int afterF3 = -1, afterF1 = -1, followedAfterF3 = -1;
	std::string kidVerbs[3];
	int kidUserState = -1;
	GameDriver::Result r = rig.t.driver.play({
	    rig.booted(),
	    rig.t.driver.after(200, [&] { rig.t.driver.key(Common::KEYCODE_F3, 317); }),
	    rig.t.driver.after(300, [&] {
		    afterF3 = rig.ego();
		    followedAfterF3 = rig.e->camera._followedActor;
		    rig.t.driver.key(Common::KEYCODE_F1, 315);
	    }),
	    rig.t.driver.after(300, [&] {
		    afterF1 = rig.ego();
		    // "New Kid": slot 7 at column 24 of the first verb row.
		    rig.t.driver.click(24 * 8 + 4, kVerbRow0);
	    }),
	    rig.t.driver.after(300, [&] {
		    for (int i = 0; i < 3; i++) {
			    const byte *name = rig.e->getResourceAddress(Klerm::rtVerb, i + 1);
			    kidVerbs[i] = name ? (const char *)name : "";
		    }
		    kidUserState = v0->_userState;
		    // The second kid's name, at 128.
		    rig.t.driver.click(130, kVerbRow0);
	    }),
	    rig.t.driver.after(300, [&] { rig.e->quitGame(); }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(3, afterF3);
	EXPECT_EQ(3, followedAfterF3);
	EXPECT_EQ(1, afterF1);
	EXPECT_EQ("Syd", kidVerbs[0]);
	EXPECT_EQ("Razor", kidVerbs[1]);
	EXPECT_EQ("Dave", kidVerbs[2]);
	EXPECT_EQ(191 & 0xE0, kidUserState & 0xE0) << "the verbs and the sentence line shown, the inventory not";
	EXPECT_EQ(2, rig.ego());
	EXPECT_EQ(13, v0->_activeVerb);
	EXPECT_EQ(0xE0, v0->_userState);
	EXPECT_STREQ("New Kid", (const char *)rig.e->getResourceAddress(Klerm::rtVerb, 7));
	EXPECT_STREQ("Open", (const char *)rig.e->getResourceAddress(Klerm::rtVerb, 1));
}

// The engine's verbs take the names and places of the game's language.
TEST(KlermV0Game, TheStandardVerbsAreInTheGamesLanguage) {
	struct Case {
		const char *language;
		const char *first, *walkTo;
		int firstX, firstY;
	};
	const Case cases[] = {
		{"en", "Open", "Walk to", 64, 152},
		{"de", "Ziehe", "Gehe zu", 0, 160},
	};
	for (const Case &c : cases) {
		V0Rig rig;
		Common::ConfigManager::instance().set("language", c.language);
		ASSERT_TRUE(rig.start(KlermTest::v0KidsGame())) << rig.t.lastError();
		SCOPED_TRACE(c.language);
		EXPECT_STREQ(c.first, (const char *)rig.e->getResourceAddress(Klerm::rtVerb, 1));
		EXPECT_STREQ(c.walkTo, (const char *)rig.e->getResourceAddress(Klerm::rtVerb, 13));
		EXPECT_EQ(c.firstX, rig.e->_verbs[1].rect.left);
		EXPECT_EQ(c.firstY, rig.e->_verbs[1].rect.top);
		EXPECT_EQ(4, rig.e->_verbs[3].preposition) << "Give ... to";
		EXPECT_EQ(255, rig.e->_verbs[11].preposition) << "Use: the object's own";
	}
}

// "Push" then the door: the first click on the door only chooses it, the
// second walks the ego there and runs the door's code; the sentence line
// shows the sentence as it is built. A click on the floor walks there and
// drops the verb.
TEST(KlermV0Game, AVerbAndTwoClicksOnAnObjectRunItsCodeWhereTheEgoWalksTo) {
	V0Rig rig;
	ASSERT_TRUE(rig.start(KlermTest::v0KidsGame())) << rig.t.lastError();
	Klerm::KlermEngine_v0 *v0 = rig.v0();
	std::string afterVerb, afterChoice;
	int ranAfterChoice = -1, sentenceInk = 0;
	GameDriver::Result r = rig.t.driver.play({
	    rig.booted(),
	    // "Push": slot 9 at column 0 of the first row.
	    rig.t.driver.after(200, [&] { rig.t.driver.click(4, kVerbRow0); }),
	    rig.t.driver.after(300, [&] {
		    afterVerb = (const char *)v0->_sentenceBuf;
		    rig.t.driver.click(kDoorX, kDoorY);
	    }),
	    rig.t.driver.after(300, [&] {
		    afterChoice = (const char *)v0->_sentenceBuf;
		    ranAfterChoice = rig.var(KlermTest::kV0VerbRanVar);
		    // The line above the verbs shows the text in colour 16's ink.
		    for (int y = 144; y < 152; y++)
			    for (int x = 0; x < 80; x++)
				    sentenceInk += rig.t.system.screenPixel(x, y) != 0;
		    rig.t.driver.click(kDoorX, kDoorY);
	    }),
	    rig.t.driver.when([&] { return rig.var(KlermTest::kV0VerbRanVar) == 55; }, [] {}).within(3000),
	    rig.t.driver.after(3000, [&] { rig.e->quitGame(); }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ("Push", afterVerb);
	EXPECT_EQ("Push door", afterChoice);
	EXPECT_EQ(0, ranAfterChoice) << "the first click only chooses";
	EXPECT_GT(sentenceInk, 0);
	EXPECT_EQ(13, v0->_activeVerb);
	EXPECT_EQ(0, v0->_activeObject);
	const Klerm::Actor *ego = rig.e->derefActor(rig.ego(), "test");
	EXPECT_EQ(160 / 8, ego->_position.x);
	EXPECT_EQ(96 / 2, ego->_position.y);
}

TEST(KlermV0Game, AClickOnTheFloorWalksThereAndDropsTheVerb) {
	V0Rig rig;
	ASSERT_TRUE(rig.start(KlermTest::v0KidsGame())) << rig.t.lastError();
	Klerm::KlermEngine_v0 *v0 = rig.v0();
	int verbBefore = -1;
	GameDriver::Result r = rig.t.driver.play({
	    rig.booted(),
	    rig.t.driver.after(200, [&] { rig.t.driver.click(4, kVerbRow0); }),
	    rig.t.driver.after(300, [&] {
		    verbBefore = v0->_activeVerb;
		    rig.t.driver.click(240, 8 + 110);
	    }),
	    rig.t.driver.after(4000, [&] { rig.e->quitGame(); }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(9, verbBefore);
	EXPECT_EQ(13, v0->_activeVerb);
	const Klerm::Actor *ego = rig.e->derefActor(1, "test");
	EXPECT_EQ(240 / 8, ego->_position.x);
	EXPECT_EQ(110 / 2, ego->_position.y);
}

// The kids' game whose boot script runs more code at its end.
KlermTest::V2Game bootingOn(const V0Assembler &more) {
	KlermTest::V2Game game = KlermTest::v0KidsGame();
	std::vector<byte> &boot = game.scripts[0].code;
	boot.pop_back();  // its stop
	boot.insert(boot.end(), more.code().begin(), more.code().end());
	return game;
}

// An item of the inventory: the first click chooses it for the sentence,
// the second runs the verb on it.
TEST(KlermV0Game, AnInventoryItemIsChosenByOneClickAndUsedByTheNext) {
	V0Rig rig;
	ASSERT_TRUE(rig.start(bootingOn(V0Assembler().op(0x90, {kDoor}).op(0x00)))) << rig.t.lastError();
	Klerm::KlermEngine_v0 *v0 = rig.v0();
	int chosen = -1, ranAfterChoice = -1;
	std::string sentence;
	// The first item's box: rows 32 to 40 of the verb area, which starts at 144.
	const int kItemX = 10, kItemY = 144 + 34;
	GameDriver::Result r = rig.t.driver.play({
	    rig.booted(),
	    rig.t.driver.after(200, [&] { rig.t.driver.click(4, kVerbRow0); }),
	    rig.t.driver.after(300, [&] { rig.t.driver.click(kItemX, kItemY); }),
	    rig.t.driver.after(300, [&] {
		    chosen = v0->_activeInventory;
		    sentence = (const char *)v0->_sentenceBuf;
		    ranAfterChoice = rig.var(KlermTest::kV0VerbRanVar);
		    rig.t.driver.click(kItemX, kItemY);
	    }),
	    rig.t.driver.when([&] { return rig.var(KlermTest::kV0VerbRanVar) == 55; }, [&] { rig.e->quitGame(); }).within(3000),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(kDoor, chosen);
	EXPECT_EQ("Push door", sentence);
	EXPECT_EQ(0, ranAfterChoice);
	EXPECT_EQ(0, v0->_activeInventory);
	EXPECT_EQ(13, v0->_activeVerb);
}

// Boxes of left, right, top and bottom ended by 0xFF, and each box's list
// of neighbours: the ego walks from the left box through to the right one.
TEST(KlermV0Game, TheBoxesAndTheirNeighbourListsLeadTheEgoAcross) {
	V0Rig rig;
	KlermTest::V2Game game = KlermTest::v0KidsGame();
	game.rooms[0].boxes = {KlermTest::rectangleBox(0, 40, 19, 68), KlermTest::rectangleBox(20, 50, 39, 60)};
	game.rooms[0].matrix = {1, 0xFF, 0, 0xFF};
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	GameDriver::Result r = rig.t.driver.play({
	    rig.booted(),
	    rig.t.driver.after(200, [&] { rig.t.driver.click(34 * 8, 8 + 55 * 2); }),
	    rig.t.driver.after(5000, [&] { rig.e->quitGame(); }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	ASSERT_EQ(2, rig.e->getNumBoxes());
	const Klerm::BoxCorners b = rig.e->getBoxCoordinates(1);
	EXPECT_EQ(20, b.ul.x);
	EXPECT_EQ(39, b.ur.x);
	EXPECT_EQ(50, b.ul.y);
	EXPECT_EQ(60, b.ll.y);
	const Klerm::Actor *ego = rig.e->derefActor(1, "test");
	EXPECT_EQ(34, ego->_position.x);
	EXPECT_EQ(55, ego->_position.y);
	EXPECT_EQ(1, ego->_currentBox);
}

// Outside normal play (a cursor command other than 3) a click on an object
// asks what it is, at once and without walking there.
TEST(KlermV0Game, OutsideNormalPlayAClickOnAnObjectAsksWhatItIs) {
	V0Rig rig;
	KlermTest::V2Game game = bootingOn(V0Assembler().op(0x60, {1}).op(0x00));
	game.rooms[0].objects[0].verbs.push_back({15, V0Assembler().op(0x1A, {KlermTest::kV0VerbRanVar, 15}).op(0x00).code()});
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	GameDriver::Result r = rig.t.driver.play({
	    rig.booted(),
	    rig.t.driver.after(200, [&] { rig.t.driver.click(kDoorX, kDoorY); }),
	    rig.t.driver.when([&] { return rig.var(KlermTest::kV0VerbRanVar) == 15; }, [] {}).within(3000),
	    rig.t.driver.after(1000, [&] { rig.e->quitGame(); }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(1, rig.v0()->_currentMode);
	EXPECT_EQ(0, rig.v0()->_userState) << "the interface hidden";
	const Klerm::Actor *ego = rig.e->derefActor(1, "test");
	EXPECT_EQ(2, ego->_position.x) << "the ego stays";
}

// "Give", an item, then a kid: the item has no code for giving, so the
// game's script 3 runs with the verb in variable 9 and the kid in 5.
TEST(KlermV0Game, GivingAnItemToAKidRunsTheGamesScriptForTheVerb) {
	V0Rig rig;
	KlermTest::V2Game game = bootingOn(V0Assembler().op(0x90, {kDoor}).op(0x00));
	game.scripts.push_back({3, 1, V0Assembler().op(0x1A, {121, 77}).op(0x00).code()});
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	Klerm::KlermEngine_v0 *v0 = rig.v0();
	std::string sentence;
	GameDriver::Result r = rig.t.driver.play({
	    rig.booted(),
	    // "Give": slot 3 at column 0 of the third row.
	    rig.t.driver.after(200, [&] { rig.t.driver.click(4, kVerbRow0 + 16); }),
	    rig.t.driver.after(300, [&] { rig.t.driver.click(10, 144 + 34); }),
	    rig.t.driver.after(300, [&] {
		    sentence = (const char *)v0->_sentenceBuf;
		    // Kid 2 stands at column 4, row 60: pixel (32, 120) of the room.
		    rig.t.driver.click(32, 8 + 105);
	    }),
	    rig.t.driver.when([&] { return rig.var(121) == 77; }, [&] { rig.e->quitGame(); }).within(3000),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ("Give door", sentence);
	EXPECT_EQ(2, rig.var(5));
	EXPECT_EQ(3, rig.var(9));
	EXPECT_EQ(0, v0->_activeInventory);
}

// The handlers of version 0 that act on the game, each from the boot
// script once the room is shown and the kids stand on the floor.
TEST(KlermV0Game, HandlersOnTheRoomTheKidsAndTheInterface) {
	struct Case {
		const char *what;
		std::function<void(V0Assembler &)> code;
		std::function<void(Klerm::KlermEngine_v0 *)> check;
	};
	const int kDoorWalkX = 160 / 8, kDoorWalkY = 96 / 2;
	const Case cases[] = {
		{"0x90 puts the object in the ego's inventory", [](V0Assembler &a) { a.op(0x90, {kDoor}); },
		 [](Klerm::KlermEngine_v0 *e) {
			 EXPECT_EQ(1, e->getOwner(kDoor));
			 EXPECT_EQ(1, e->getInventoryCount(1));
			 EXPECT_EQ(kDoor, e->findInventory(1, 1));
		 }},
		{"0x40 hides the interface and stops the input", [](V0Assembler &a) { a.op(0x40); },
		 [](Klerm::KlermEngine_v0 *e) {
			 EXPECT_EQ(0, e->_userState);
			 EXPECT_EQ(0, e->_userPut);
			 EXPECT_EQ(13, e->_activeVerb);
		 }},
		{"0xC0 after 0x40 brings it back", [](V0Assembler &a) { a.op(0x40).op(0xC0); },
		 [](Klerm::KlermEngine_v0 *e) {
			 EXPECT_EQ(0xE0, e->_userState);
			 EXPECT_EQ(1, e->_userPut);
			 EXPECT_EQ(1, e->_currentRoom);
		 }},
		{"0x60 with 2 keeps the interface as it is", [](V0Assembler &a) { a.op(0x60, {2}); },
		 [](Klerm::KlermEngine_v0 *e) {
			 EXPECT_EQ(2, e->_currentMode);
			 EXPECT_EQ(0xE0, e->_userState);
			 EXPECT_EQ(1, e->_userPut);
		 }},
		{"0x70 with 1 is the light mode 4", [](V0Assembler &a) { a.op(0x70, {1}); },
		 [](Klerm::KlermEngine_v0 *e) { EXPECT_EQ(4, e->_currentLights); }},
		{"0x14 prints for nobody, \"/\" a new line", [](V0Assembler &a) { a.op(0x14, {255}).text("Hi/there"); },
		 [](Klerm::KlermEngine_v0 *e) {
			 EXPECT_STREQ("Hi\rthere", (const char *)e->_charsetBuffer);
			 EXPECT_EQ(14, e->_textSlots[0].color);
		 }},
		{"0x03 runs the object's code for the verb", [](V0Assembler &a) { a.op(0x03, {KlermTest::kV0PushVerb, kDoor, 0}); },
		 [](Klerm::KlermEngine_v0 *e) { EXPECT_EQ(55, e->_klermVars[KlermTest::kV0VerbRanVar]); }},
		{"0x0E puts the actor at the object's walk place", [](V0Assembler &a) { a.op(0x0E, {2, kDoor}); },
		 [=](Klerm::KlermEngine_v0 *e) {
			 const Klerm::Actor *a = e->derefActor(2, "test");
			 EXPECT_EQ(kDoorWalkX, a->_position.x);
			 EXPECT_EQ(kDoorWalkY, a->_position.y);
		 }},
		{"0xE5 brings the ego in at the object", [](V0Assembler &a) { a.op(0xE5, {kDoor, 1}); },
		 [=](Klerm::KlermEngine_v0 *e) {
			 const Klerm::Actor *a = e->derefActor(1, "test");
			 EXPECT_EQ(1, a->_roomNum);
			 EXPECT_EQ(kDoorWalkX, a->_position.x);
			 EXPECT_EQ(kDoorWalkY, a->_position.y);
		 }},
		{"0x56: a standing kid is not moving", [](V0Assembler &a) { a.op(0x56, {120, 1}); },
		 [](Klerm::KlermEngine_v0 *e) { EXPECT_EQ(2, e->_klermVars[120]); }},
	};
	for (const Case &c : cases) {
		V0Rig rig;
		// Then it marks its end and waits.
		V0Assembler a;
		c.code(a);
		a.op(0x1A, {KlermTest::kV0BootedVar, 99});
		const size_t loop = a.here();
		a.op(0x10).jumpTo(loop);
		const KlermTest::V2Game game = bootingOn(a);
		ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
		rig.runFrames(30);
		ASSERT_EQ(99, rig.var(KlermTest::kV0BootedVar)) << c.what;
		SCOPED_TRACE(c.what);
		c.check(rig.v0());
	}
}

// A save of version 0 ends with its state, no cursor shapes after it, and
// loads back the room, the kid played and the variables.
TEST(KlermV0Game, ASaveHoldsNoCursorShapesAndLoadsBack) {
	V0Rig rig;
	TempDir saves("klermsaves");
	DefaultSaveFileManager manager;
	Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
	rig.t.system.setSavefileManager(&manager);
	ASSERT_TRUE(rig.start(KlermTest::v0KidsGame())) << rig.t.lastError();
	Klerm::KlermEngine *e = rig.e;
	uint32 v0Size = 0, v2Size = 0;
	GameDriver::Result r = rig.t.driver.play({
	    rig.booted(),
	    rig.t.driver.after(200, [&] {
		    // The same state measured as version 0 and as version 2: the
		    // cursors are what tells them apart.
		    Klerm::MemoryWriteStream state0, state2;
		    Klerm::Serializer s0(nullptr, &state0, Klerm::CURRENT_VER);
		    e->saveOrLoad(&s0);
		    e->_game.version = 2;
		    Klerm::Serializer s2(nullptr, &state2, Klerm::CURRENT_VER);
		    e->saveOrLoad(&s2);
		    e->_game.version = 0;
		    v0Size = state0.size();
		    v2Size = state2.size();

		    e->_klermVars[120] = 4321;
		    rig.v0()->switchToKid(2);
		    ASSERT_TRUE(e->saveState(2, false));
		    e->_klermVars[120] = 0;
		    rig.v0()->switchToKid(0);
		    ASSERT_TRUE(e->loadState(2, false));
		    e->quitGame();
	    }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(4 * 16 * 2 + 4 * 2, (int)(v2Size - v0Size)) << "four cursors of sixteen rows and their hotspots";
	EXPECT_EQ(4321, rig.var(120));
	EXPECT_EQ(3, rig.ego());
	EXPECT_EQ(1, e->_currentRoom);
	EXPECT_STREQ("Open", (const char *)e->getResourceAddress(Klerm::rtVerb, 1));
	rig.t.system.setSavefileManager(nullptr);
}

} // End of anonymous namespace
