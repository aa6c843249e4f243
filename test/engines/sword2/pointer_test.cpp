// The pointer over the hot spots of a cycle: what lies under it, its
// picture, clicks that become the player's actions, the bars it opens, the
// conversation chooser and the idle count.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/object.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/cluster_writer.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/test_system.h"

#include <string.h>

#include <string>

using namespace Sword2Fixture;
using Sword2::Mouse;

namespace {

// Objects with a mouse area each (mouse record at local offset 0) that
// they register every cycle.
const uint32 kA = 100, kB = 101;
const uint32 kPointerA = 800, kPointerB = 801;

Bytes areaObject(uint32 res, int x1, int y1, int x2, int y2, int priority, int pointer) {
	ObjectSpec spec;
	spec.resource = res;
	spec.name = res == kA ? "lamp" : "door";
	ByteWriter vars;
	vars.le32(x1).le32(y1).le32(x2).le32(y2).le32(priority).le32(pointer).fill(0, 8);
	spec.localVars = vars.bytes();
	Script s;
	Script::Label top = s.label();
	s.bind(top).pushLocalAddr(0).call(8, 1).quit().skipAlways(top);
	spec.scripts = { s.code() };
	return objectResource(spec);
}

class Sword2PointerTest : public ::testing::Test {
protected:
	Sword2::Sword2Engine *start(int priorityA = 1, int priorityB = 1) {
		_rig.files.game.resource(kA) = areaObject(kA, 100, 100, 199, 199, priorityA, kPointerA);
		_rig.files.game.resource(kB) = areaObject(kB, 150, 150, 249, 249, priorityB, kPointerB);
		_rig.files.game.resource(kPointerA) = mouseResource(4, 4, 1, 1, { 201 });
		_rig.files.game.resource(kPointerB) = mouseResource(4, 4, 1, 1, { 202 });
		_rig.files.game.resource(300) = runListResource({ kA, kB });
		_rig.files.bootScript = Script().pushInt(300).call(4, 1).call(38, 0).endScript().code();
		Sword2::Sword2Engine *e = _rig.start();
		EXPECT_NE(nullptr, e);
		return e;
	}

	// The pointer at a screen position, then one game cycle.
	void at(Sword2::Sword2Engine *e, int x, int y) {
		sword2System().pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)x, (int16)y));
		e->pollInput();
		e->gameCycle();
	}

	void click(Sword2::Sword2Engine *e, int x, int y, bool right = false) {
		TestSystem &sys = sword2System();
		sys.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)x, (int16)y));
		sys.pushEvent(TestSystem::mouseEvent(right ? Common::kEventRightButtonDown : Common::kEventLeftButtonDown,
		                                     (int16)x, (int16)y));
		sys.pushEvent(TestSystem::mouseEvent(right ? Common::kEventRightButtonUp : Common::kEventLeftButtonUp,
		                                     (int16)x, (int16)y));
		e->pollInput();
		e->gameCycle();
	}

	Rig _rig;
};

} // End of anonymous namespace

TEST_F(Sword2PointerTest, TheAreaUnderThePointerChoosesItsPicture) {
	Sword2::Sword2Engine *e = start();
	Mouse *mouse = e->_mouse;
	at(e, 50, 90);
	EXPECT_EQ(0u, mouse->underCursor());
	EXPECT_EQ(17u, mouse->cursorResource());
	// Room (120, 120) is in the lamp's area only.
	at(e, 120, 160);
	EXPECT_EQ(kA, mouse->underCursor());
	EXPECT_EQ(kPointerA, mouse->cursorResource());
	EXPECT_EQ(201, sword2System().cursor().image[5]);
	EXPECT_EQ(0, sword2System().cursor().image[0]);
	// The overlap: the first registered of the same priority wins.
	at(e, 170, 210);
	EXPECT_EQ(kA, mouse->underCursor());
	// Straight from the lamp onto the door: no pointer for one cycle.
	at(e, 240, 280);
	EXPECT_EQ(0u, mouse->cursorResource());
	at(e, 240, 280);
	EXPECT_EQ(kB, mouse->underCursor());
	EXPECT_EQ(kPointerB, mouse->cursorResource());
	// The area reaches x2 (249) but not beyond.
	at(e, 249, 240);
	EXPECT_EQ(kB, mouse->underCursor());
	at(e, 250, 240);
	EXPECT_EQ(0u, mouse->underCursor());
}

TEST_F(Sword2PointerTest, PriorityZeroBeatsAnEarlierArea) {
	Sword2::Sword2Engine *e = start(1, 0);
	at(e, 170, 210);
	EXPECT_EQ(kB, e->_mouse->underCursor());
}

TEST_F(Sword2PointerTest, AClickSendsThePlayerAnActionEvent) {
	Sword2::Sword2Engine *e = start();
	Sword2::Logic *logic = e->_logic;
	at(e, 120, 160);
	click(e, 120, 160);
	EXPECT_EQ((int32)kA, globalVar(e, 178));
	EXPECT_EQ(1, globalVar(e, 109));
	EXPECT_EQ(120, globalVar(e, 4));
	EXPECT_EQ(120, globalVar(e, 5));
	ASSERT_EQ(8u, logic->event(0).id);
	EXPECT_EQ(kA * 0x10000 + 2, logic->event(0).interact_id);
	// The same click again on the same object is ignored.
	logic->clearEventsFor(8);
	click(e, 120, 160);
	EXPECT_EQ(0, logic->eventCount());
	// A left click on the exit object fades the room out.
	logic->setVar(710, kA);
	click(e, 120, 160, false);
	EXPECT_EQ(1, globalVar(e, 713));
	EXPECT_TRUE(e->_mouse->_cursorOff);
}

TEST_F(Sword2PointerTest, TheBarsOpenUnderThePointer) {
	Sword2::Sword2Engine *e = start();
	at(e, 100, 10);
	EXPECT_EQ(Sword2::MOUSE_system_menu, e->_mouse->mode());
	EXPECT_EQ(Sword2::RDMENU_OPENING, e->_mouse->barState(0));
	at(e, 100, 200);
	EXPECT_EQ(Sword2::MOUSE_normal, e->_mouse->mode());
	EXPECT_EQ(Sword2::RDMENU_CLOSING, e->_mouse->barState(0));
	at(e, 100, 460);
	EXPECT_EQ(Sword2::MOUSE_menu, e->_mouse->mode());
	EXPECT_EQ(Sword2::RDMENU_OPENING, e->_mouse->barState(1));
}

TEST(Sword2Pointer, PocketsAndTheirGaps) {
	struct Case {
		int x, pocket;
	} cases[] = { { 23, -1 }, { 24, 0 }, { 63, 0 }, { 64, 1 }, { 219, 4 }, { 220, -1 } };
	for (const Case &c : cases)
		EXPECT_EQ(c.pocket, Mouse::pocketAt(c.x, 5)) << c.x;
}

TEST_F(Sword2PointerTest, TheChooserPicksASubject) {
	Sword2::Sword2Engine *e = start();
	Mouse *mouse = e->_mouse;
	Sword2::Logic *logic = e->_logic;
	// The subjects' icons: two of the system icons.
	mouse->addConversationSubject(344, 11);
	mouse->addConversationSubject(335, 12);
	EXPECT_EQ(-1, mouse->runChooser());
	EXPECT_TRUE(mouse->_chooserShown);
	EXPECT_EQ(Sword2::RDMENU_OPENING, mouse->barState(1));
	// A click on the second pocket of the bottom bar.
	TestSystem &sys = sword2System();
	sys.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 70, 460));
	sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 70, 460));
	e->pollInput();
	EXPECT_EQ(12, mouse->runChooser());
	EXPECT_EQ(335, globalVar(e, 1));
	EXPECT_EQ(0, globalVar(e, 6));
	EXPECT_FALSE(mouse->_chooserShown);
	// The exit subject alone is chosen at once.
	logic->setVar(15, 0);
	mouse->addConversationSubject(65, 99);
	EXPECT_EQ(99, mouse->runChooser());
	EXPECT_EQ(1, globalVar(e, 1115));
	// A held object answers its subject's reply or the default.
	mouse->addConversationSubject(344, 21);
	mouse->addConversationSubject(-1, 22);
	logic->setVar(14, 9999);
	EXPECT_EQ(22, mouse->runChooser());
}

TEST_F(Sword2PointerTest, InventoryIconsAreExaminedPickedUpPutBackAndCombined) {
	// The inventory: icon 1000 (luggage 1100) and icon 1001 (luggage 1101).
	ObjectSpec master;
	master.resource = 44;
	master.name = "menu master";
	ByteWriter records;
	records.le32(1000).le32(1100).le32(1001).le32(1101);
	master.localVars = records.bytes();
	master.scripts = { Script().pushLocalAddr(0).call(23, 1).pushLocalAddr(8).call(23, 1).endScript().code() };
	_rig.files.game.resource(44) = objectResource(master);
	for (uint32 i = 0; i < 2; i++) {
		_rig.files.game.resource(1000 + i) = iconResource(1, (byte)(100 + i));
		_rig.files.game.resource(1100 + i) = mouseResource(4, 4, 0, 0, { (byte)(210 + i) });
	}
	Sword2::Sword2Engine *e = start();
	Mouse *mouse = e->_mouse;
	Sword2::Logic *logic = e->_logic;
	const uint32 inventoryAction = 44 * 0x10000 + 2;
	auto playerEvent = [&]() -> uint32 {
		for (int i = 0; i < 10; i++)
			if (logic->event(i).id == kPlayer)
				return logic->event(i).interact_id;
		return 0;
	};

	// Into the bottom bar: the inventory opens with both icons.
	at(e, 30, 460);
	EXPECT_EQ(Sword2::MOUSE_menu, mouse->mode());
	EXPECT_EQ(2, mouse->inventoryCount());
	EXPECT_TRUE(mouse->hasBarIcon(1, 1));

	// A right click examines: the icon is held, the player is told, and the
	// pointer goes until the script gives it back.
	click(e, 30, 460, true);
	EXPECT_EQ(1000, globalVar(e, 14));
	EXPECT_EQ(inventoryAction, playerEvent());
	EXPECT_TRUE(mouse->_cursorOff);
	EXPECT_EQ(0, globalVar(e, 686));
	logic->clearEventsFor(kPlayer);
	mouse->giveControl();
	EXPECT_EQ(0, globalVar(e, 14));
	at(e, 30, 460);
	EXPECT_EQ(Sword2::MOUSE_menu, mouse->mode());

	// A left click picks it up to drag; on its own pocket it goes back.
	click(e, 30, 460);
	EXPECT_EQ(Sword2::MOUSE_drag, mouse->mode());
	EXPECT_EQ(1000, globalVar(e, 14));
	EXPECT_EQ(1100u, mouse->luggageResource());
	click(e, 30, 460);
	EXPECT_EQ(Sword2::MOUSE_menu, mouse->mode());
	EXPECT_EQ(0, globalVar(e, 14));
	EXPECT_EQ(0u, mouse->luggageResource());
	EXPECT_EQ(0u, playerEvent());

	// Picked up and dropped on the other icon: combined.
	click(e, 30, 460);
	click(e, 70, 460);
	EXPECT_EQ(Sword2::MOUSE_menu, mouse->mode());
	EXPECT_EQ(1000, globalVar(e, 14));
	EXPECT_EQ(1001, globalVar(e, 7));
	EXPECT_EQ(inventoryAction, playerEvent());
	EXPECT_TRUE(mouse->_cursorOff);

	// Leaving the bar closes it.
	mouse->giveControl();
	at(e, 30, 460);
	at(e, 30, 200);
	EXPECT_EQ(Sword2::MOUSE_normal, mouse->mode());
	EXPECT_EQ(Sword2::RDMENU_CLOSING, mouse->barState(1));
}

TEST_F(Sword2PointerTest, IdleCyclesCountUntilAMouseEvent) {
	Sword2::Sword2Engine *e = start();
	Mouse *mouse = e->_mouse;
	// A press starts the count again; a move does not.
	click(e, 50, 90);
	at(e, 60, 90);
	for (int i = 0; i < 58; i++)
		e->gameCycle();
	mouse->checkIdle(5);
	EXPECT_EQ(0, globalVar(e, 1));
	e->gameCycle();
	mouse->checkIdle(5);
	EXPECT_EQ(1, globalVar(e, 1));
	mouse->checkIdle(5);
	EXPECT_EQ(0, globalVar(e, 1));
}

TEST(Sword2Pointer, AMouseRecordIsSixLittleEndianFields) {
	const Sword2::MouseRecord record = { 0, 0, 639, 479, 9, 17 };
	byte out[24];
	memset(out, 0xee, sizeof(out));
	record.write(out);
	const byte expected[24] = { 0, 0, 0, 0, 0, 0, 0, 0, 0x7f, 2, 0, 0, 0xdf, 1, 0, 0, 9, 0, 0, 0, 0x11, 0, 0, 0 };
	EXPECT_EQ(0, memcmp(expected, out, sizeof(out)));
}

TEST_F(Sword2PointerTest, ThePointerIsDrawnOverTheLuggageAtTheirHotSpots) {
	// A pointer of 4 x 4 with its hot spot at (3, 3), a luggage picture of
	// 6 x 2 with its hot spot at (1, 1): the luggage sits 2 right and 2 down.
	_rig.files.game.resource(900) = mouseResource(4, 4, 3, 3, { 201 });
	_rig.files.game.resource(901) = mouseResource(6, 2, 1, 1, { 202 });
	// A wide picture whose one frame skips 183 pixels, then shows one of
	// colour 184.
	ByteWriter wide;
	wide.u8(0).u8(1).u8(0).u8(0).u8(200).u8(1).le32(10).u8(183).u8(184);
	_rig.files.game.resource(902) = resourceOf(10, "wide", wide.bytes());
	Mouse *mouse = start()->_mouse;
	const TestSystem::CursorState &cursor = sword2System().cursor();

	mouse->setCursor(0);
	mouse->setCarried(901);
	// Luggage alone: its own size and hot spot.
	EXPECT_EQ(6u, cursor.w);
	EXPECT_EQ(2u, cursor.h);
	EXPECT_EQ(1, cursor.hotspotX);
	mouse->setCursor(900);
	// The larger of the two sizes, grown by the distance of the hot spots.
	ASSERT_EQ(8u, cursor.w);
	ASSERT_EQ(6u, cursor.h);
	EXPECT_EQ(3, cursor.hotspotX);
	EXPECT_EQ(3, cursor.hotspotY);
	EXPECT_EQ(0, cursor.keycolor);
	const auto pixel = [&](int x, int y) { return cursor.image[y * cursor.w + x]; };
	EXPECT_EQ(0, pixel(0, 0));    // the pointer's transparent first pixel
	EXPECT_EQ(201, pixel(1, 0));
	EXPECT_EQ(201, pixel(3, 3));  // the pointer over the luggage
	EXPECT_EQ(202, pixel(4, 2));  // the luggage beside it
	EXPECT_EQ(202, pixel(7, 3));
	EXPECT_EQ(0, pixel(7, 5));    // the growth below stays clear
	EXPECT_EQ(0, pixel(4, 0));    // beside the pointer, above the luggage

	mouse->setCarried(0);
	mouse->setCursor(902);
	ASSERT_EQ(200u, cursor.w);
	EXPECT_EQ(0, pixel(182, 0));
	EXPECT_EQ(184, pixel(183, 0));
	EXPECT_EQ(0, pixel(184, 0));
	// A pointer whose hot spot lies left of the luggage's cannot carry it.
	EXPECT_DEATH(mouse->setCarried(901), "Assertion failed deltaX >= 0");
}
