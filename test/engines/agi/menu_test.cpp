// The menu bar and the inventory screen, by keys in a running game.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "engines/agi/menu.h"
#include "test/engines/agi/agi_rig.h"

#include <functional>

using namespace AgiFixture;

namespace {

// Menus "File  " (item "Quit", controller 5) and "Info" ("About", 6; "Help",
// 8); Tab (controller 7) opens the inventory; controller 6 sets flag 100.
GameSpec menuGame(bool selecting = false) {
	GameSpec game;
	Code init;
	init.op({ 0x9C, 1 }).op({ 0x9D, 2, 5 })                 // set.menu("File  "), item "Quit"
	    .op({ 0x9C, 3 }).op({ 0x9D, 4, 6 }).op({ 0x9D, 6, 8 })  // set.menu("Info"), "About", "Help"
	    .op({ 0x9C, 5 })                                   // an empty menu, pruned
	    .op({ 0x9E })                                      // submit.menu
	    .op({ 0x0C, 14 })                                  // set(14): menus allowed
	    .op({ 0x78 })                                      // accept.input
	    .op({ 0x79, 9, 0, 7 })                             // set.key(Tab, controller 7)
	    .op({ 0x0D, 11 });
	if (selecting)
		init.op({ 0x0C, 13 });
	Code code;
	code.op({ 0xFF, 0x07, 11, 0xFF, (int)init.bytes.size(), 0 });
	code.bytes.insert(code.bytes.end(), init.bytes.begin(), init.bytes.end());
	code.op({ 0xFF, 0x0C, 5, 0xFF, 2, 0, 0x86, 1 });     // controller(5): quit(1)
	code.op({ 0xFF, 0x0C, 6, 0xFF, 2, 0, 0x0C, 100 });   // controller(6): set(100)
	code.op({ 0xFF, 0x0C, 7, 0xFF, 1, 0, 0x7C });        // controller(7): status()
	code.op({ 0x00 });
	game.logics[0].code = code.bytes;
	game.logics[0].messages = { "File  ", "Quit", "Info", "About", "Empty", "Help" };
	game.objects = { { "lamp", 255 }, { "rope", 3 }, { "golden key", 255 } };
	return game;
}

// Opens the inventory with Tab in a game of menuGame's kind, lets schedule
// add its steps from 500 ms on (it returns the time after its last step)
// and gives variable 25 as it was after them; -2 when the game did not
// start.
int selectionAfter(const GameSpec &game, const std::function<uint32(GameRig &, uint32)> &schedule) {
	GameRig rig;
	rig.write(game);
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	if (!vm) {
		testing::internal::GetCapturedStdout();
		return -2;
	}
	int selected = -1;
	rig.at(300, [&] { rig.key(Common::KEYCODE_TAB, 9); });
	const uint32 t = schedule(rig, 500);
	rig.at(t + 300, [&] {
		selected = vm->getVar(Agi::vSelItem);
		rig.quit();
	});
	rig.play(5000);
	testing::internal::GetCapturedStdout();
	return selected;
}

int asciiOf(int keycode) {
	return keycode == Common::KEYCODE_RETURN ? 13 : keycode == Common::KEYCODE_ESCAPE ? 27 : 0;
}

TEST(AgiMenuTest, MenusAreBuiltAndChosenByKeys) {
	GameRig rig;
	rig.write(menuGame());
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	ASSERT_TRUE(vm);
	std::string bar, box, title;
	int menus = 0, titleColumn = 0, mode = 0;
	rig.at(300, [&] { rig.key(Common::KEYCODE_ESCAPE, 27); });
	rig.at(400, [&] { rig.key(Common::KEYCODE_RIGHT, 0); });
	rig.at(500, [&] {
		mode = vm->_game.inputMode;
		menus = vm->_menu->menuCount();
		titleColumn = vm->_menu->menuAt(1)->titleColumn;
		bar = readTextRow(rig.system(), 0, vm->_gfx);
		// The first item is highlighted: white on black.
		box = readTextRow(rig.system(), 2, vm->_gfx, 15);
		title = readTextRow(rig.system(), 0, vm->_gfx, 15);
	});
	rig.at(600, [&] { rig.key(Common::KEYCODE_RETURN, 13); });
	int flagAfterAbout = -1, keyOfAbout = -1;
	rig.at(900, [&] {
		flagAfterAbout = vm->getFlag(100);
		keyOfAbout = vm->_game.controllers[6].keycode;
	});
	// File > Quit: left from Info wraps to File; Enter quits.
	rig.at(1000, [&] { rig.key(Common::KEYCODE_ESCAPE, 27); });
	rig.at(1100, [&] { rig.key(Common::KEYCODE_LEFT, 0); });
	rig.at(1200, [&] { rig.key(Common::KEYCODE_RETURN, 13); });
	int result = rig.play(5000);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(0, result);
	EXPECT_FALSE(rig.hitLimit());
	EXPECT_EQ(Agi::kInputMenu, mode);
	EXPECT_EQ(2, menus);
	// "File  " is stored as "File": columns 1-4; "Info" starts at column 8
	// since the title's spaces count when the next column is chosen.
	EXPECT_EQ(8, titleColumn);
	EXPECT_EQ(" File", bar.substr(0, 5));
	EXPECT_EQ("About", box.substr(8, 5));
	EXPECT_EQ("Info", title.substr(8, 4));
	EXPECT_EQ(1, flagAfterAbout);
	// Enter fires the controller without giving it a key.
	EXPECT_EQ(0, keyOfAbout);
}

// The menu game's engine, its state set up, for menus built by hand.
Agi::AgiEngine *startMenuGame(GameRig &rig) {
	rig.write(menuGame());
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	if (vm)
		vm->initGameState();
	testing::internal::GetCapturedStdout();
	return vm;
}

TEST(AgiMenuTest, ItemsOfAControllerAreEnabledTogether) {
	GameRig rig;
	Agi::AgiEngine *vm = startMenuGame(rig);
	ASSERT_TRUE(vm);
	Agi::Menu menu(vm, vm->_gfx, nullptr);
	menu.addMenu("A");
	menu.addMenuItem(std::string(39, 'x').c_str(), 3);
	menu.addMenuItem(std::string(45, 'y').c_str(), 3);
	menu.addMenuItem("z", 4);
	EXPECT_EQ(39, menu.menuAt(0)->width);
	EXPECT_EQ(-1, menu.menuAt(0)->windowColumn);
	menu.setItemsOfController(3, false);
	EXPECT_EQ(0, menu.menuAt(0)->items[0].enabled);
	EXPECT_EQ(0, menu.menuAt(0)->items[1].enabled);
	EXPECT_EQ(1, menu.menuAt(0)->items[2].enabled);
	menu.enableAllItems();
	EXPECT_EQ(1, menu.menuAt(0)->items[1].enabled);
}

TEST(AgiMenuTest, AnItemBeforeAnyMenuWarnsWithTheConditionItBroke) {
	// The item is refused, with a warning.
	GameRig rig;
	Agi::AgiEngine *vm = startMenuGame(rig);
	ASSERT_TRUE(vm);
	Agi::Menu empty(vm, vm->_gfx, nullptr);
	testing::internal::CaptureStderr();
	empty.addMenuItem("orphan", 1);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("Assertion failed _menubar.reverse_begin() != _menubar.end() (")) << err;
	EXPECT_EQ(0, empty.menuCount());
	// Once a menu exists its items are taken without a word.
	empty.addMenu("A");
	testing::internal::CaptureStderr();
	empty.addMenuItem("item", 1);
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
	EXPECT_EQ(1u, empty.menuAt(0)->items.size());
}

TEST(AgiMenuTest, TheStylusOpensATitleAndChoosesAnItemOnRelease) {
	GameRig rig;
	rig.write(menuGame());
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	ASSERT_TRUE(vm);
	Agi::MouseState &mouse = Agi::AgiEngine::_mouse;
	// "Info" stands at columns 8-11; its "Help" item at row 3, column 8.
	int modeAfterTap = 0, openMenu = -1, infoMenu = -2, heldItem = -2, modeOnTitleRelease = 0;
	rig.at(300, [&] { rig.tap(68, 4); });
	rig.at(400, [&] {
		modeAfterTap = vm->_game.inputMode;
		mouse.button = 1;
	});
	rig.at(500, [&] {
		openMenu = vm->_menu->currentMenu();
		infoMenu = vm->_menu->menuAt(1)->index;
		mouse.y = 28;
	});
	rig.at(600, [&] {
		heldItem = vm->_menu->currentItem();
		mouse.button = 0;
	});
	int keyOfHelp = -1, keyOfAbout = -1, modeAfter = 0;
	rig.at(800, [&] {
		keyOfHelp = vm->_game.controllers[8].keycode;
		keyOfAbout = vm->_game.controllers[6].keycode;
		modeAfter = vm->_game.inputMode;
	});
	// A press and release on the bar leaves the menu open.
	rig.at(900, [&] { rig.tap(12, 4); });
	rig.at(1000, [&] {
		mouse.x = 12;
		mouse.y = 4;
		mouse.button = 1;
	});
	rig.at(1100, [&] { mouse.button = 0; });
	rig.at(1300, [&] {
		modeOnTitleRelease = vm->_game.inputMode;
		rig.quit();
	});
	rig.play(5000);
	testing::internal::GetCapturedStdout();
	EXPECT_FALSE(rig.hitLimit());
	EXPECT_EQ(Agi::kInputMenu, modeAfterTap);
	EXPECT_EQ(infoMenu, openMenu);
	EXPECT_EQ(1, heldItem);
	// The stylus sets the chosen controller's key to its number.
	EXPECT_EQ(8, keyOfHelp);
	EXPECT_EQ(0, keyOfAbout);
	EXPECT_EQ(Agi::kInputNormal, modeAfter);
	EXPECT_EQ(Agi::kInputMenu, modeOnTitleRelease);
	EXPECT_EQ(0, vm->getFlag(100));
}

TEST(AgiMenuTest, WithoutFlag14TheMenuModeIgnoresKeys) {
	GameRig rig;
	rig.write(menuGame());
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	ASSERT_TRUE(vm);
	vm->initGameState();
	vm->_menu->addMenu("Game");
	vm->_menu->addMenuItem("Go", 5);
	vm->setFlag(14, 0);
	vm->_game.inputMode = Agi::kInputMenu;
	for (int key : { (int)Agi::KEY_ENTER, (int)Agi::KEY_ESCAPE, (int)Agi::KEY_DOWN })
		EXPECT_FALSE(vm->_menu->menuKeyHandler(key));
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(Agi::kInputMenu, vm->_game.inputMode);
	EXPECT_EQ(0, vm->_game.controllers[5].occurred);
}

TEST(AgiInventoryTest, TheStatusScreenListsCarriedObjects) {
	GameRig rig;
	rig.write(menuGame());
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	ASSERT_TRUE(vm);
	std::string title, items;
	int white = -1;
	rig.at(300, [&] { rig.key(Common::KEYCODE_TAB, 9); });
	rig.at(600, [&] {
		title = readTextRow(rig.system(), 0, vm->_gfx);
		items = readTextRow(rig.system(), 2, vm->_gfx);
		white = rig.system().screenPixel(5, 150);
	});
	rig.at(700, [&] { rig.key('x', 'x'); });
	rig.at(1000, [&] { rig.quit(); });
	rig.play(3000);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ("You are carrying:", title.substr(11, 17));
	EXPECT_EQ("lamp", items.substr(1, 4));
	EXPECT_EQ("golden key", items.substr(29, 10));
	EXPECT_EQ(15, white);
	// Back in the game the screen is the game's again.
	EXPECT_EQ(Agi::kInputNormal, vm->_game.inputMode);
}

TEST(AgiInventoryTest, SelectingAnObjectHandsItsNumberToTheGame) {
	struct Case {
		std::vector<int> keys;
		int selected;
	};
	const Case cases[] = {
		{ { Common::KEYCODE_RIGHT, Common::KEYCODE_RETURN }, 2 },
		{ { Common::KEYCODE_RETURN }, 0 },
		{ { Common::KEYCODE_ESCAPE }, 255 },
		{ { Common::KEYCODE_RIGHT, Common::KEYCODE_LEFT, Common::KEYCODE_RETURN }, 0 },
	};
	for (const Case &c : cases) {
		const int selected = selectionAfter(menuGame(true), [&c](GameRig &rig, uint32 t) {
			for (int k : c.keys) {
				rig.at(t, [&rig, k] { rig.key(k, asciiOf(k)); });
				t += 200;
			}
			return t;
		});
		ASSERT_NE(-2, selected);
		EXPECT_EQ(c.selected, selected);
	}
}

TEST(AgiInventoryTest, ArrowsAndTapsMoveOverTheTwoColumns) {
	struct Step {
		int keycode;  // 0: a tap at (x, y)
		int x, y;
	};
	struct Case {
		const char *name;
		int carried;  // objects 1.. carried, object 0 left in a room
		std::vector<Step> steps;
		int selected;
	};
	const Step right = { Common::KEYCODE_RIGHT, 0, 0 }, left = { Common::KEYCODE_LEFT, 0, 0 };
	const Step up = { Common::KEYCODE_UP, 0, 0 }, down = { Common::KEYCODE_DOWN, 0, 0 };
	const Step enter = { Common::KEYCODE_RETURN, 0, 0 }, escape = { Common::KEYCODE_ESCAPE, 0, 0 };
	// Position n shows the n-th carried object: object n + 1 here.
	const Case cases[] = {
		{ "down goes to the next row", 3, { down, enter }, 3 },
		{ "down from the right column with no row below", 3, { right, down, enter }, 2 },
		{ "left goes back to the left column", 3, { right, left, enter }, 1 },
		{ "up from the second row", 3, { down, up, enter }, 1 },
		{ "up in the first row stays", 3, { up, enter }, 1 },
		{ "right on the last object stays", 3, { down, right, enter }, 3 },
		{ "a tap in the right half of row 3", 4, { { 0, 200, 28 } }, 4 },
		{ "a tap above the list does nothing", 4, { { 0, 200, 12 }, escape }, 255 },
		{ "a tap below the list does nothing", 2, { { 0, 200, 28 }, enter }, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameSpec game = menuGame(true);
		game.objects = { { "rock", 3 } };
		const char *const names[] = { "lamp", "rope", "golden key", "map" };
		for (int i = 0; i < c.carried; i++)
			game.objects.push_back({ names[i], 255 });
		const int selected = selectionAfter(game, [&c](GameRig &rig, uint32 t) {
			for (const Step &st : c.steps) {
				rig.at(t, [&rig, st] {
					if (!st.keycode)
						rig.tap(st.x, st.y);
					else
						rig.key(st.keycode, asciiOf(st.keycode));
				});
				t += 200;
			}
			return t;
		});
		ASSERT_NE(-2, selected);
		EXPECT_EQ(c.selected, selected);
	}
}

} // namespace
