// The icon bars: the carried items in pocket order, the fade, using and
// combining items through the pointer, and choosing a subject.

#include <gtest/gtest.h>

#include "engines/sword1/logic.h"
#include "engines/sword1/menu.h"
#include "engines/sword1/mouse.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/screen.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/room_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <vector>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

// An icon: frame 0 (dim) and frame 1 (lit), each 20 x 20 of one colour.
Bytes iconBytes(byte dim, byte lit) {
	Frame f0, f1;
	f0.width = f0.height = f1.width = f1.height = 20;
	f0.pixels = Bytes(400, dim);
	f1.pixels = Bytes(400, lit);
	return frameSetBytes({ f0, f1 }, false);
}

uint32 itemIcon(int item) {
	return Menu::_objectDefs[item].bigIconRes;
}

class Sword1MenuTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		ClusterSet set;
		addResidentSections(set);
		for (int item : { 3, 7, 9 }) {
			set.resource(itemIcon(item)) = iconBytes((byte)(100 + item), (byte)(150 + item));
			set.resource(Menu::_objectDefs[item].luggageIconRes) = pointerBytes(8, 8, 0, 0, { Bytes(64, 90) });
		}
		for (int subject : { 257, 258 })
			set.resource(Menu::_subjectList[subject - FIRST_SUBJECT].subjectRes) =
			    iconBytes((byte)(subject - 200), (byte)(subject - 150));
		// The global scripts the pointer runs (mouse-off 6, item use 0x19) do nothing.
		set.resource(scriptListId(0)) = scriptModuleBytes(std::vector<std::vector<int32>>(26, { 20 }), false);
		writeClusters(_game, set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		_screen.reset(new Screen(&_system, _res.get(), _objects.get()));
		_mouse.reset(new Mouse(&_system, _res.get(), _objects.get()));
		_menu.reset(new Menu(_screen.get(), _mouse.get()));
		_logic.reset(new Logic(_objects.get(), _res.get(), _screen.get(), _mouse.get(), nullptr, nullptr, _menu.get()));
		_logic->initialize();
		_mouse->enableInput(_logic.get(), _menu.get());
		_mouse->initialize();
		_mouse->fnAddHuman();
		for (int item : { 7, 3 })
			Logic::_scriptVars[SV_INVENTORY_FLAGS + item] = 1;
	}
	void TearDown() override {
		_logic.reset();
		_menu.reset();
		_mouse.reset();
		_screen.reset();
		_objects.reset();
		_res.reset();
	}

	// A frame of the mouse and the bars; events reach the bars a frame late.
	void frame(uint16 x, uint16 y, uint16 events = 0) {
		_mouse->engine(x, y, events);
		_menu->refresh(MENU_TOP);
		_menu->refresh(MENU_BOT);
	}
	void click(uint16 x, uint16 y, uint16 down) {
		frame(x, y, down);
		frame(x, y);
	}
	// The colour in the middle of a cell's icon.
	byte cell(int position, bool bottom = false) { return _system.screenPixel(position * 40 + 10, (bottom ? 440 : 0) + 10); }

	TempGameDir _game{ "sword1" };
	TestSystem &_system = sword1System();
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Screen> _screen;
	std::unique_ptr<Mouse> _mouse;
	std::unique_ptr<Menu> _menu;
	std::unique_ptr<Logic> _logic;
};

TEST_F(Sword1MenuTest, TheTopBarShowsTheCarriedItemsAndFadesInOverNineFrames) {
	// The pointer enters the top rows: the bar opens.
	frame(300, 20);
	EXPECT_EQ(MENU_OPENING, _menu->objectBarStatus());
	// The first frame is drawn with nothing showing.
	EXPECT_EQ(0, cell(0));
	for (int f = 1; f < 8; f++)
		frame(300, 20);
	EXPECT_EQ(MENU_OPENING, _menu->objectBarStatus());
	frame(300, 20);
	EXPECT_EQ(MENU_OPEN, _menu->objectBarStatus());
	// Pocket order, every item lit while nothing is held; the other cells
	// are empty.
	EXPECT_EQ(150 + 3, cell(0));
	EXPECT_EQ(150 + 7, cell(1));
	EXPECT_EQ(199, cell(2));
	EXPECT_EQ(199, cell(15));
	// Leaving the top rows closes it again.
	frame(300, 200);
	EXPECT_EQ(MENU_CLOSING, _menu->objectBarStatus());
	for (int f = 0; f < 9; f++)
		frame(300, 200);
	EXPECT_EQ(MENU_CLOSED, _menu->objectBarStatus());
}

TEST_F(Sword1MenuTest, AFadeTurnedBackGoesOnFromWhereItWas) {
	for (int f = 0; f < 9; f++)
		frame(300, 20);
	ASSERT_EQ(MENU_OPEN, _menu->objectBarStatus());
	// Three frames of closing take the fade from 8 down to 5.
	for (int f = 0; f < 3; f++)
		frame(300, 200);
	ASSERT_EQ(MENU_CLOSING, _menu->objectBarStatus());
	// Back in the top rows: it opens again from 5, open on the fourth frame.
	for (int f = 0; f < 3; f++) {
		frame(300, 20);
		EXPECT_EQ(MENU_OPENING, _menu->objectBarStatus()) << f;
	}
	frame(300, 20);
	EXPECT_EQ(MENU_OPEN, _menu->objectBarStatus());
	EXPECT_EQ(150 + 3, cell(0));
}

TEST_F(Sword1MenuTest, ItemsAreLookedAtHeldAndUsedOnEachOther) {
	uint32 *vars = Logic::_scriptVars;
	for (int f = 0; f < 10; f++)
		frame(300, 20);
	ASSERT_EQ(MENU_OPEN, _menu->objectBarStatus());
	// Right: look at item 7.
	click(50, 20, MOUSE_RIGHT_DOWN);
	EXPECT_EQ(7u, vars[SV_HELD_ITEM]);
	EXPECT_EQ(1u, vars[SV_LOOKING_AT_ITEM]);
	EXPECT_EQ((uint32)Menu::_objectDefs[7].textDesc, vars[SV_LOOK_TEXT]);
	EXPECT_EQ(0u, _mouse->currentLuggage());
	// Left on item 3 with nothing held: the pointer carries it.
	vars[SV_HELD_ITEM] = vars[SV_LOOKING_AT_ITEM] = 0;
	click(10, 20, MOUSE_LEFT_DOWN);
	EXPECT_EQ(3u, vars[SV_HELD_ITEM]);
	EXPECT_EQ(Menu::_objectDefs[3].luggageIconRes, _mouse->currentLuggage());
	EXPECT_EQ(100 + 3, cell(0)) << "the held item shows dim";
	EXPECT_EQ(150 + 7, cell(1));
	// Left on item 7: 3 is used on 7; both show lit.
	click(50, 20, MOUSE_LEFT_DOWN);
	EXPECT_EQ(3u, vars[SV_HELD_ITEM]);
	EXPECT_EQ(7u, vars[SV_USED_WITH]);
	EXPECT_EQ(0u, _mouse->currentLuggage());
	EXPECT_EQ(150 + 3, cell(0));
	EXPECT_EQ(150 + 7, cell(1));
	// Left on the held item again puts it back.
	vars[SV_USED_WITH] = 0;
	click(10, 20, MOUSE_LEFT_DOWN);
	EXPECT_EQ(0u, vars[SV_HELD_ITEM]);
	EXPECT_EQ(0u, _mouse->currentLuggage());
	EXPECT_EQ(150 + 3, cell(0));
}

// Leaving the top rows with an item held keeps the bar open, so that the
// item can be used on another, whether or not the bar has just been switched
// off; switching it off closes it only while the pointer is still in it.
TEST_F(Sword1MenuTest, AnItemHeldKeepsTheBarOpenWhenThePointerLeavesWithTheBarSwitchedOff) {
	uint32 *vars = Logic::_scriptVars;
	for (int f = 0; f < 10; f++)
		frame(300, 20);
	ASSERT_EQ(MENU_OPEN, _menu->objectBarStatus());
	click(10, 20, MOUSE_LEFT_DOWN);
	ASSERT_EQ(3u, vars[SV_HELD_ITEM]);
	const struct {
		const char *name;
		uint32 topBarOff;
		uint16 y;
		uint8 status;
	} cases[] = {
		{ "leaving, the bar on", 0, 200, MENU_OPEN },
		{ "leaving, the bar switched off", 1, 200, MENU_OPEN },
		{ "staying, the bar switched off", 1, 20, MENU_CLOSING },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		frame(300, 20);
		ASSERT_EQ(MENU_OPEN, _menu->objectBarStatus());
		vars[SV_TOP_BAR_OFF] = c.topBarOff;
		frame(300, c.y);
		EXPECT_EQ(c.status, _menu->objectBarStatus());
		EXPECT_EQ(3u, vars[SV_HELD_ITEM]);
		vars[SV_TOP_BAR_OFF] = 0;
	}
}

TEST_F(Sword1MenuTest, ASubjectIsSelectedOnThePressAndChosenOnTheRelease) {
	uint32 *vars = Logic::_scriptVars;
	Compact talker;
	memset(&talker, 0, sizeof(talker));
	_menu->fnAddSubject(257);
	_menu->fnAddSubject(258);
	_menu->fnChooser(&talker);
	EXPECT_EQ(LT_CHOOSER, talker.logic);
	for (int f = 0; f < 9; f++)
		frame(300, 300);
	ASSERT_EQ(MENU_OPEN, _menu->subjectBarStatus());
	EXPECT_EQ(258 - 150, cell(1, true));
	frame(50, 450, MOUSE_LEFT_DOWN | MOUSE_LEFT_UP);
	EXPECT_EQ(0, _menu->chooserStep(&talker));
	frame(50, 450);
	EXPECT_EQ(0, _menu->chooserStep(&talker)) << "pressed: selected, not chosen";
	EXPECT_EQ(258u, vars[SV_HELD_ITEM]);
	EXPECT_EQ(257 - 200, cell(0, true)) << "the other subject dims";
	frame(50, 450);
	EXPECT_EQ(1, _menu->chooserStep(&talker)) << "released: chosen";
	EXPECT_EQ(LT_RUN_SCRIPT, talker.logic);
	_menu->fnEndChooser();
	for (int f = 0; f < 9; f++)
		frame(300, 300);
	EXPECT_EQ(MENU_CLOSED, _menu->subjectBarStatus());
	EXPECT_EQ(0u, vars[SV_SUBJECT_COUNT]);
}

} // End of anonymous namespace
