// The mouse in the room and in the panel below it, on the fixture game's
// room with hit boxes of every kind: what a click walks to, which action
// script it starts, where a held object or the money goes, the hover
// texts, the give-item exchange and the conversation panel.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/touche/touche.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/rig.h"
#include "test/support/test_system.h"

#include <string.h>

#include <algorithm>
#include <vector>

using namespace ToucheFixture;

namespace {

enum {
	kResultFlag = 520,
	kScroll = 100,
	// A plain thing with a click, a use and a menu action, at room
	// (400, 100) - (460, 160): screen x 300 to 360 at the test's scroll.
	kThing = 10,
	// A plain thing whose only actions are the implicit ones, at room
	// (500, 100) - (560, 160); it has a script for "no choice" only.
	kBareThing = 11,
	// A thing that only shows its name, at room (600, 100) - (660, 160).
	kNameOnly = 0x2000 | 12,
	// Key character 1, drawn at screen (100, 200) - (140, 260).
	kKeyChar = 0x4000 | 1,
	// Inventory item 4's hit box: its menu and its use action.
	kInventoryFour = 0x1000 | 4,
	kHeldItem = 12,
	kWalkNotBuilt = -1234
};

// The marks the action scripts leave in kResultFlag.
enum {
	kMarkThingClick = 1,
	kMarkThingUse = 2,
	kMarkKeyCharClick = 3,
	kMarkFourUse = 4,
	kMarkThingMenuFirst = 5,
	kMarkBareNoChoice = 27,
	kMarkFourNoChoice = 28
};

class ToucheMouseTest : public ::testing::Test {
protected:
	void SetUp() override {
		Program p = fixtureProgram(90);
		auto action = [&p](int object, int action, int mark) {
			p.actionScripts.push_back({ object, action, 0, (int)p.code.size() });
			Script s;
			s.op(kOpFetchWord, { mark }).op(kOpSetFlag, { kResultFlag }).op(kOpStopScript);
			p.code.insert(p.code.end(), s.code().begin(), s.code().end());
		};
		p.actionScripts.clear();
		action(kThing, -49, kMarkThingClick);
		action(kThing, -53, kMarkThingUse);
		action(kThing, kFixtureLookAction, kMarkThingMenuFirst);
		action(kBareThing, -26, kMarkBareNoChoice);
		action(kKeyChar, -49, kMarkKeyCharClick);
		action(kInventoryFour, -53, kMarkFourUse);
		action(kInventoryFour, -26, kMarkFourNoChoice);
		p.hitBoxes = {
			{ kThing, 0, 0, 4, 4, { kFixtureLookAction, kFixtureAskAction, -49, -53, 0, 0, 0, 0 }, { { 400, 100, 60, 60 }, { 0, 0, 0, 0 } } },
			{ kBareThing, 0, 0, 4, 4, { -53, -49, 0, 0, 0, 0, 0, 0 }, { { 500, 100, 60, 60 }, { 0, 0, 0, 0 } } },
			{ kNameOnly, 0, 0, 4, 4, { kFixtureLookAction, 0, 0, 0, 0, 0, 0, 0 }, { { 600, 100, 60, 60 }, { 0, 0, 0, 0 } } },
			{ kKeyChar, 0, 0, 4, 4, { -49, 0, 0, 0, 0, 0, 0, 0 }, { { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
			{ kInventoryFour, 0, 0, 5, 5, { kFixtureLookAction, 0, 0, 0, 0, 0, 0, 0 }, { { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
		};
		rig.loadProgram(programBytes(p));
		e->_currentKeyCharNum = 0;
		e->_shownInventory = 0;
		e->_flagsTable[Touche::kFlagScrollX] = kScroll;
		e->_flagsTable[Touche::kFlagScrollY] = 0;
		Touche::KeyChar &other = e->_keyCharsTable[1];
		other.num = 2;
		other.flags = 0;
		other.lastDrawnRect = rect(100, 200, 140, 260);
		reset();
	}

	// Nothing held, nothing clicked, no script started, no walk.
	void reset() {
		e->setCursor(0);
		e->_moneyInHand = 0;
		e->_giveItemCounter = 0;
		e->_inventoryHidden = false;
		e->_inputDisableCount = 0;
		e->_panelRedrawCount = 0;
		e->_hoverTextHoldOff = 0;
		e->_leftButtonDown = e->_rightButtonDown = false;
		for (int inv = 0; inv < 2; ++inv)
			for (int i = 0; i < e->_inventories[inv].capacity; ++i)
				e->_inventories[inv].items[i] = 0;
		e->_inventories[0].firstShown = 0;
		e->_itemStateTable[kHeldItem] = 0;
		e->_flagsTable[kResultFlag] = 0;
		e->_flagsTable[Touche::kFlagUsedObject] = -1;
		e->_flagsTable[Touche::kFlagMoneyHandedOver] = -1;
		e->_flagsTable[Touche::kFlagGivenItem] = -1;
		Touche::KeyChar &player = e->_keyCharsTable[0];
		player.scriptResume = 0;
		player.lastX = kWalkNotBuilt;
		player.xPos = 300;
		for (auto &hb : e->_programHitBoxesTable)
			hb.state = 0;
	}

	void moveMouse(int x, int y) {
		rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, x, y));
		e->pollInputEvents(false);
	}
	// The mouse moved to (x, y) and one cycle of room input.
	void hoverAt(int x, int y) {
		moveMouse(x, y);
		e->handleMouseInRoom(1);
	}

	// The mark of the action script the player's script was restarted at,
	// 0 when none was.
	int actionRun() {
		Touche::KeyChar &player = e->_keyCharsTable[0];
		if (player.scriptResume == 0)
			return 0;
		player.flags &= ~(Touche::kScriptStopped | Touche::kScriptPaused);
		e->runKeyCharScript(&player);
		return e->_flagsTable[kResultFlag];
	}
	bool walked() const { return e->_keyCharsTable[0].lastX != kWalkNotBuilt; }
	bool inInventory(int inventory, int item) const {
		const Touche::InventoryState &inv = e->_inventories[inventory];
		return std::find(inv.items, inv.items + inv.capacity, (int16)item) != inv.items + inv.capacity;
	}
	Touche::ProgramHitBoxRecord &hitBox(int item) {
		for (auto &hb : e->_programHitBoxesTable)
			if (hb.item == item)
				return hb;
		ADD_FAILURE() << "no hit box " << item;
		return e->_programHitBoxesTable[0];
	}

	static Common::Rect rect(int l, int t, int r, int b) {
		Common::Rect x;
		x.left = l;
		x.top = t;
		x.right = r;
		x.bottom = b;
		return x;
	}

	Rig rig{ &toucheTestSystem() };
	Touche::ToucheEngine *e = rig.engine.get();
};

TEST_F(ToucheMouseTest, ALeftClickInTheRoomWalksUsesTheHeldObjectOrStartsTheClickAction) {
	struct Case {
		const char *what;
		int x, y;
		int held, moneyInHand;
		bool keyCharHidden;
		int action;          // mark of the script started, 0 none
		bool walks;
		int usedObject;      // flag 119 afterwards (-1 untouched)
		int moneyHandedOver; // flag 118 afterwards (-1 untouched)
		int moneyInHandAfter;
		bool heldBack;       // the held item is in the player's inventory again
	} cases[] = {
		{ "empty hand on a thing with a click action", 330, 130, 0, 0, false, kMarkThingClick, false, -1, -1, 0, false },
		{ "empty hand on a thing without one walks", 530 - kScroll, 130, 0, 0, false, 0, true, -1, -1, 0, false },
		{ "empty hand on no thing walks", 200, 300, 0, 0, false, 0, true, -1, -1, 0, false },
		{ "an item used on a thing with a use action", 330, 130, kHeldItem, 0, false, kMarkThingUse, false, kHeldItem, -1, 0, false },
		{ "an item on a thing without a use action goes back", 530 - kScroll, 130, kHeldItem, 0, false, 0, false, kHeldItem, -1, 0, true },
		{ "money handed over to a thing", 330, 130, 1, 7, false, kMarkThingUse, false, 1, 7, 0, false },
		{ "money nobody takes comes back to the hand", 530 - kScroll, 130, 1, 7, false, 0, false, 1, 7, 7, false },
		{ "an item on a name-only thing goes back, nothing runs", 630 - kScroll, 130, kHeldItem, 0, false, 0, false, -1, -1, 0, true },
		{ "an item on no thing goes back", 200, 300, kHeldItem, 0, false, 0, false, -1, -1, 0, true },
		{ "money on no thing only resets the cursor", 200, 300, 1, 7, false, 0, false, -1, -1, 7, false },
		{ "empty hand on a key character", 120, 230, 0, 0, false, kMarkKeyCharClick, false, -1, -1, 0, false },
		{ "a key character marked hidden takes no clicks", 120, 230, 0, 0, true, 0, true, -1, -1, 0, false },
	};
	// A locked thing is passed over: the click walks.
	reset();
	e->setHitBoxLock(kThing, true);
	moveMouse(330, 130);
	e->_leftButtonDown = true;
	e->handleMouseInRoom(1);
	EXPECT_EQ(0, actionRun());
	EXPECT_TRUE(walked());
	e->setHitBoxLock(kThing, false);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		reset();
		Touche::KeyChar &other = e->_keyCharsTable[1];
		other.flags = c.keyCharHidden ? 0x4000 : 0;
		if (c.held)
			e->setCursor(c.held);
		e->_moneyInHand = c.moneyInHand;
		moveMouse(c.x, c.y);
		e->_leftButtonDown = true;
		e->handleMouseInRoom(1);
		EXPECT_FALSE(e->_leftButtonDown) << "the press is used";
		EXPECT_EQ(c.action, actionRun());
		EXPECT_EQ(c.walks, walked());
		EXPECT_EQ(0, e->_cursorObject);
		EXPECT_EQ(c.usedObject, e->_flagsTable[Touche::kFlagUsedObject]);
		EXPECT_EQ(c.moneyHandedOver, e->_flagsTable[Touche::kFlagMoneyHandedOver]);
		EXPECT_EQ(c.moneyInHandAfter, e->_moneyInHand);
		EXPECT_EQ(c.heldBack, inInventory(0, kHeldItem));
		if (c.usedObject == kHeldItem && !c.heldBack) {
			EXPECT_EQ(32, e->_itemStateTable[kHeldItem]);
		}
	}
	e->_keyCharsTable[1].flags = 0;
}

TEST_F(ToucheMouseTest, ARightClickOpensTheThingsMenuAndTurnsThePlayerTowardsIt) {
	struct Case {
		const char *what;
		int x, y;
		int playerX;
		int action;
		bool menuOpened;
		int facing; // -1: not turned
	} cases[] = {
		// The menu opens with its first entry under the mouse: releasing
		// the button at once chooses it.
		{ "a thing's menu, the player left of it", 330, 130, 300, kMarkThingMenuFirst, true, 0 },
		{ "the player right of the thing faces the other way", 330, 130, 600, kMarkThingMenuFirst, true, 3 },
		{ "only implicit actions: no menu, the no-choice action", 530 - kScroll, 130, 300, kMarkBareNoChoice, false, 0 },
		{ "a name-only thing opens nothing", 630 - kScroll, 130, 300, 0, false, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		reset();
		Touche::KeyChar &player = e->_keyCharsTable[0];
		player.xPos = c.playerX;
		player.facing = -1;
		moveMouse(c.x, c.y);
		e->_rightButtonDown = true;
		rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonUp, c.x, c.y));
		e->handleMouseInRoom(1);
		EXPECT_EQ(c.action, actionRun());
		EXPECT_EQ(c.menuOpened, e->_panelRedrawCount != 0);
		EXPECT_EQ(c.facing, player.facing);
		EXPECT_FALSE(walked());
		// A press no hit box used stays until the button is released.
		e->pollInputEvents(false);
		EXPECT_FALSE(e->_rightButtonDown);
	}
}

TEST_F(ToucheMouseTest, AMenuLeftBecauseTheGameQuitsChoosesNothing) {
	// The button is still held over the menu's first entry when the game is
	// asked to quit: nothing was chosen, and the entry's script must not run.
	moveMouse(330, 130);
	e->_rightButtonDown = true;
	e->_flagsTable[Touche::kFlagQuit] = 0;
	rig.system->setDelayHook([this](uint) { e->_flagsTable[Touche::kFlagQuit] = 1; });
	const int action = e->handleActionMenu(hitBox(kThing).actions, 330, 130, hitBox(kThing).labelNum);
	rig.system->setDelayHook(nullptr);
	EXPECT_NE(0, e->_panelRedrawCount) << "the menu was shown";
	EXPECT_EQ(-26, action);
	e->_flagsTable[Touche::kFlagQuit] = 0;
	e->_rightButtonDown = false;
}

TEST_F(ToucheMouseTest, ACharactersMenuIsTitledWithItsHitBoxLabelNotItsHoverText) {
	Touche::ProgramHitBoxRecord &keyChar = hitBox(kKeyChar);
	keyChar.actions[0] = kFixtureLookAction;
	keyChar.labelNum = 1;
	Touche::KeyChar &other = e->_keyCharsTable[1];
	other.hoverTextNum = 4;
	const int widest = std::max(e->getTextWidth(1), e->getTextWidth(kFixtureLookAction));
	ASSERT_NE(widest, std::max(e->getTextWidth(4), e->getTextWidth(kFixtureLookAction)));
	moveMouse(120, 230);
	e->_rightButtonDown = true;
	rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonUp, 120, 230));
	e->handleMouseInRoom(1);
	ASSERT_NE(0, e->_panelRedrawCount);
	EXPECT_EQ(widest + 28, e->_panelRect.width());
	other.hoverTextNum = 0;
}

TEST_F(ToucheMouseTest, TheHoverTextFollowsTheMouseAndGoesWhenItLeaves) {
	Touche::ProgramHitBoxRecord &thing = hitBox(kThing);
	const int w = e->getTextWidth(thing.labelNum);
	hoverAt(330, 130);
	ASSERT_TRUE(thing.state & 0x8000);
	EXPECT_EQ(130 - 22, thing.rects[1].top);
	EXPECT_EQ(16, thing.rects[1].height());
	EXPECT_EQ(330 - w / 2, thing.rects[1].left);
	EXPECT_EQ(w, thing.rects[1].width());
	// Holding an object the text stands higher; near the top it stays on
	// the screen.
	e->setCursor(kHeldItem);
	hoverAt(330, 101);
	EXPECT_EQ(101 - 30, thing.rects[1].top);
	e->setDefaultCursor(0);
	// Off the thing: the mark goes and the text's place is redrawn.
	e->_fullScreenRedraw = 0;
	e->resetDirtyRects();
	const Common::Rect shown = thing.rects[1];
	hoverAt(200, 300);
	EXPECT_FALSE(thing.state & 0x8000);
	bool redrawn = false;
	for (int i = 0; i < e->_dirtyRectCount; ++i) {
		const Common::Rect &d = e->_dirtyRects[i];
		redrawn |= d.left <= shown.left && d.top <= shown.top && d.right >= shown.right && d.bottom >= shown.bottom;
	}
	EXPECT_TRUE(redrawn);
	// A key character's hit box shows its own hover text when it has one.
	Touche::KeyChar &other = e->_keyCharsTable[1];
	other.hoverTextNum = 5;
	hoverAt(120, 230);
	Touche::ProgramHitBoxRecord &keyChar = hitBox(kKeyChar);
	EXPECT_TRUE(keyChar.state & 0x8000);
	EXPECT_EQ(e->getTextWidth(5), keyChar.rects[1].width());
	other.hoverTextNum = 0;
	// Input disabled: nothing is handled, and with flag 0 the texts go.
	e->_inputDisableCount = 1;
	e->_leftButtonDown = true;
	e->handleMouseInRoom(0);
	EXPECT_TRUE(e->_leftButtonDown);
	EXPECT_FALSE(keyChar.state & 0x8000);
	e->_inputDisableCount = 0;
	e->_leftButtonDown = false;
}

TEST_F(ToucheMouseTest, AHoverTextDrawnAgainKeepsTheUnionOfItsOldAndNewPlaces) {
	Touche::ProgramHitBoxRecord &thing = hitBox(kThing);
	const int w = e->getTextWidth(thing.labelNum);
	hoverAt(330, 130);
	ASSERT_TRUE(thing.state & 0x8000);
	hoverAt(350, 140);
	// Both places: the text clears from all of it once the mouse leaves.
	EXPECT_EQ(330 - w / 2, thing.rects[1].left);
	EXPECT_EQ(130 - 22, thing.rects[1].top);
	EXPECT_EQ(350 - w / 2 + w, thing.rects[1].right);
	EXPECT_EQ(140 - 22 + 16, thing.rects[1].bottom);
}

TEST_F(ToucheMouseTest, AGiveItemExchangeEndsWhenTheHeldItemIsClickedOnSomeone) {
	// The exchange as the script opcode starts it and the next cycle shows
	// the other inventory.
	e->_giveItemCounter = 2;
	e->setCursor(kHeldItem);
	// Neither the hover text nor an empty-handed click on a thing counts
	// while it runs.
	hoverAt(330, 130);
	EXPECT_FALSE(hitBox(kThing).state & 0x8000);
	EXPECT_EQ(2, e->_giveItemCounter);
	moveMouse(120, 230);
	e->_leftButtonDown = true;
	e->handleMouseInRoom(1);
	EXPECT_EQ(-1, e->_giveItemCounter);
	EXPECT_EQ(kKeyChar - 1, e->_flagsTable[Touche::kFlagGivenItem]);
	EXPECT_EQ(kHeldItem, e->_flagsTable[Touche::kFlagUsedObject]);
	EXPECT_EQ(0, e->_cursorObject);
	EXPECT_EQ(32, e->_itemStateTable[kHeldItem]);
	EXPECT_FALSE(inInventory(0, kHeldItem)) << "given away";
	EXPECT_EQ(0, actionRun()) << "the suspended script goes on instead";
}

TEST_F(ToucheMouseTest, InventorySlotsTakeTheHeldObjectOrGiveUpTheirItem) {
	// Slots 0 to 5 are panel rectangles 6 to 11; slot 2 (rectangle 8)
	// holds item 4, whose hit box has a use action; slot 1 holds item 3.
	auto clickSlot = [&](int slot) {
		moveMouse(242 + 58 * slot + 20, 370);
		e->_leftButtonDown = true;
		e->handleMouseInPanel(1);
		EXPECT_FALSE(e->_leftButtonDown);
	};
	auto fill = [&] {
		reset();
		e->_inventories[0].items[0] = 2;
		e->_inventories[0].items[1] = 3;
		e->_inventories[0].items[2] = 4;
	};
	// The held object used on item 4: its script runs, the object goes back.
	fill();
	e->setCursor(kHeldItem);
	clickSlot(2);
	EXPECT_EQ(kMarkFourUse, actionRun());
	EXPECT_EQ(kHeldItem, e->_flagsTable[Touche::kFlagUsedObject]);
	EXPECT_EQ(0, e->_cursorObject);
	EXPECT_TRUE(inInventory(0, kHeldItem));
	EXPECT_TRUE(inInventory(0, 4));
	// Money used on item 4: back in the purse first, its amount in flag 118.
	fill();
	e->_keyCharsTable[0].money = 10;
	e->_moneyInHand = 7;
	e->setCursor(1);
	clickSlot(2);
	EXPECT_EQ(kMarkFourUse, actionRun());
	EXPECT_EQ(1, e->_flagsTable[Touche::kFlagUsedObject]);
	EXPECT_EQ(7, e->_flagsTable[Touche::kFlagMoneyHandedOver]);
	EXPECT_EQ(0, e->_moneyInHand);
	EXPECT_EQ(17, e->_keyCharsTable[0].money);
	EXPECT_EQ(0, e->_cursorObject);
	// On item 3, which has no use action: the held object goes back and
	// item 3 comes out as the cursor, the list packed.
	fill();
	e->setCursor(kHeldItem);
	clickSlot(1);
	EXPECT_EQ(0, actionRun());
	EXPECT_EQ(3, e->_cursorObject);
	EXPECT_TRUE(inInventory(0, kHeldItem));
	EXPECT_FALSE(inInventory(0, 3));
	// An empty slot: the held object goes back, nothing comes out.
	fill();
	e->setCursor(kHeldItem);
	clickSlot(5);
	EXPECT_EQ(0, e->_cursorObject);
	EXPECT_TRUE(inInventory(0, kHeldItem));
	// Empty hand on item 2: it becomes the cursor.
	fill();
	clickSlot(0);
	EXPECT_EQ(2, e->_cursorObject);
	EXPECT_FALSE(inInventory(0, 2));
	e->setDefaultCursor(0);
	// A right click on item 4 opens its menu above the panel, centred on
	// the slot; released off the entries, the no-choice action is tried.
	fill();
	moveMouse(242 + 58 * 2 + 20, 370);
	e->_rightButtonDown = true;
	rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonUp, 242 + 58 * 2 + 20, 370));
	e->handleMouseInPanel(1);
	EXPECT_FALSE(e->_rightButtonDown);
	EXPECT_EQ(352, e->_panelRect.bottom);
	EXPECT_EQ((358 + 416) / 2, (e->_panelRect.left + e->_panelRect.right) / 2);
	EXPECT_EQ(kMarkFourNoChoice, actionRun());
	// Input disabled: the panel takes no clicks.
	fill();
	e->_inputDisableCount = 1;
	moveMouse(242 + 20, 370);
	e->_leftButtonDown = true;
	e->handleMouseInPanel(1);
	EXPECT_EQ(0, e->_cursorObject);
	EXPECT_TRUE(inInventory(0, 2));
	e->_inputDisableCount = 0;
	e->_leftButtonDown = false;
}

// A right click on a slot looks up the hit boxes of the slot's item plus
// 0x1000 whatever the slot holds: an empty slot's is 0x1000 itself.
TEST_F(ToucheMouseTest, ARightClickOnAnEmptySlotOpensTheMenuOfItemZerosHitBox) {
	reset();
	Touche::ProgramHitBoxRecord none = hitBox(kInventoryFour);
	none.item = 0x1000;
	e->_programHitBoxesTable.push_back(none);
	const int x = 242 + 58 * 3 + 20;
	moveMouse(x, 370);
	e->_rightButtonDown = true;
	rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonUp, x, 370));
	e->handleMouseInPanel(1);
	EXPECT_FALSE(e->_rightButtonDown);
	EXPECT_NE(0, e->_panelRedrawCount);
	EXPECT_EQ(352, e->_panelRect.bottom);
	EXPECT_EQ((416 + 474) / 2, (e->_panelRect.left + e->_panelRect.right) / 2);
}

TEST_F(ToucheMouseTest, AChosenLinesScriptRunsBeforeThePanelTakesAnotherChoice) {
	e->_currentConversationIndex = 0;
	e->clearConversationChoices();
	e->addConversationChoice(1);
	e->addConversationChoice(2);
	ASSERT_TRUE(e->choiceHasText(1));
	e->_inventoryHidden = true;
	e->_conversationPanelClear = false;
	e->showChoicesPanel();
	Touche::KeyChar &player = e->_keyCharsTable[0];
	player.scriptResume = 0;
	// The second row, "Choice two".
	moveMouse(200, 328 + 16 + 4);
	e->_leftButtonDown = true;
	e->handleMouseInPanel(1);
	const uint16 chosen = player.scriptResume;
	EXPECT_NE(0, chosen);
	EXPECT_TRUE(e->_conversationPanelClear);
	ASSERT_TRUE(e->choiceHasText(0));
	EXPECT_FALSE(e->choiceHasText(1)) << "the chosen line is taken off";
	// While its script runs the empty panel neither lights a row nor
	// starts the line left.
	moveMouse(200, 328 + 4);
	e->_leftButtonDown = true;
	e->handleMouseInPanel(1);
	EXPECT_EQ(chosen, player.scriptResume);
	EXPECT_TRUE(e->choiceHasText(0));
	EXPECT_EQ(-1, e->_highlightedChoice);
	e->_leftButtonDown = false;
	e->_inventoryHidden = false;
}

TEST_F(ToucheMouseTest, ClicksLeftOfTheChoicesScrollThemByTheirHeight) {
	// Six choices under a view cut to 320 rows: the upper part of the strip
	// left of the choices scrolls up, the lower part down.
	for (int i = 0; i < Touche::NUM_CONVERSATION_CHOICES; ++i) {
		e->_choices[i].num = (int16)(i < 6 ? i + 1 : 0);
		e->_choices[i].textNum = (int16)(i < 6 ? 2 : 0);
	}
	e->_choiceScrollOffset = 0;
	e->_inventoryHidden = true;
	e->_conversationPanelClear = false;
	const int16 viewBottom = e->_roomViewRect.bottom;
	e->_roomViewRect.bottom = e->_roomViewRect.top + 320;
	struct Case { int y, offset; } cases[] = {
		{ 320 + 40, 1 }, { 399, 2 }, { 399, 2 }, { 320 + 39, 1 }, { 321, 0 }, { 321, 0 },
	};
	for (const Case &c : cases) {
		moveMouse(39, c.y);
		e->_leftButtonDown = true;
		e->handleMouseInPanel(1);
		EXPECT_FALSE(e->_leftButtonDown);
		EXPECT_EQ(c.offset, e->_choiceScrollOffset) << "y " << c.y;
	}
	// x 40 is the choices' own: a click there picks a line, not a scroll.
	moveMouse(40, 399);
	e->_leftButtonDown = true;
	e->handleMouseInPanel(1);
	EXPECT_EQ(0, e->_choiceScrollOffset);
	e->_roomViewRect.bottom = viewBottom;
	e->_inventoryHidden = false;
	for (int i = 0; i < Touche::NUM_CONVERSATION_CHOICES; ++i)
		e->_choices[i].num = e->_choices[i].textNum = 0;
}

} // End of anonymous namespace
