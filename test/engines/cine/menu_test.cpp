// Choice menus, object lists, the command line, the text entry and the
// player's commands, played with scripted mouse and keys.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/cine/anim.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/object.h"
#include "engines/cine/rel.h"
#include "engines/cine/script.h"
#include "engines/cine/texte.h"
#include "engines/cine/various.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Queues events after given numbers of 10 ms waits; gives up with a quit
// event so that no loop can hang the test.
class InputScript {
public:
	explicit InputScript(TestSystem &system) : _system(system) {
		_system.setDelayHook([this](uint) { tick(); });
	}
	~InputScript() { _system.setDelayHook(nullptr); }
	void at(int wait, Common::Event e) { _events.push_back(std::make_pair(wait, e)); }
	void clickAt(int wait, int x, int y, bool right = false) {
		at(wait, TestSystem::mouseEvent(Common::kEventMouseMove, (int16)x, (int16)y));
		at(wait, TestSystem::mouseEvent(right ? Common::kEventRightButtonDown : Common::kEventLeftButtonDown, (int16)x, (int16)y));
	}
	// A key pressed and released (a held key would repeat).
	void keyAt(int wait, int keycode) {
		const uint16 ascii = (uint16)(keycode < 128 ? keycode : 0);
		at(wait, TestSystem::keyDown(keycode, ascii));
		at(wait + 1, TestSystem::keyUp(keycode, ascii));
	}

private:
	void tick() {
		++_waits;
		for (auto &e : _events)
			if (e.first == _waits)
				_system.pushEvent(e.second);
		if (_waits == 5000)
			_system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	}
	TestSystem &_system;
	std::vector<std::pair<int, Common::Event>> _events;
	int _waits = 0;
};

class CineMenuTest : public ::testing::Test {
protected:
	void SetUp() override { useGame(Cine::GType_FW); }
	void TearDown() override { Cine::exitRequested = 0; }
	void useGame(int type) {
		_rig.reset();
		_rig.reset(new CineFixture::Rig(type, Common::kPlatformAmiga, Common::EN_GRB,
		                                type == Cine::GType_OS ? Cine::GFeature_Demo : 0));
		Cine::disableSystemMenu = 0;
		Cine::defaultMenuColor2 = 5;
		Cine::leftClicked = Cine::rightClicked = 0;
		Cine::clearPage(Cine::workPage);
	}
	TestSystem &system() { return *_rig->system; }
	byte pixel(int x, int y) const { return Cine::workPage[y * Cine::kScreenWidth + x]; }
	std::unique_ptr<CineFixture::Rig> _rig;
};

const char *const kItems[] = { "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX" };

TEST_F(CineMenuTest, TheItemUnderTheMouseIsChosenByItsButton) {
	struct Case {
		int gameType;
		int clickY; // inside item 2's band, above the first, below the last
		bool right;
		int16 expected;
	} cases[] = {
		{ Cine::GType_FW, 50 + 4 + 9 * 2 + 3, false, 2 },
		{ Cine::GType_FW, 50 + 2, false, 0 },
		{ Cine::GType_FW, 50 + 4 + 9 * 5 + 1, false, 5 },
		{ Cine::GType_FW, 50 + 4 + 9 * 2 + 3, true, -1 },
		{ Cine::GType_OS, 50 + 4 + 9 * 2 + 3, true, 8002 },
	};
	for (const Case &c : cases) {
		useGame(c.gameType);
		InputScript input(system());
		input.clickAt(40, 60, c.clickY, c.right);
		EXPECT_EQ(c.expected, Cine::choiceMenu(kItems, 6, 30, 50, 70)) << c.clickY;
	}
	Cine::disableSystemMenu = 1;
	EXPECT_EQ(-1, Cine::choiceMenu(kItems, 6, 30, 50, 70));
	Cine::disableSystemMenu = 0;
}

TEST_F(CineMenuTest, AMenuIsMovedInsideTheScreenAndDrawnInTheMenuColour) {
	InputScript input(system());
	input.clickAt(40, 260, 140);
	Cine::choiceMenu(kItems, 6, 300, 180, 70);
	// Moved to x 249..319 and y 135.
	EXPECT_EQ(2, pixel(249, 135)) << "outer frame";
	EXPECT_EQ(2, pixel(319, 135));
	EXPECT_EQ(0, pixel(250, 136)) << "inner frame";
	EXPECT_EQ(5, pixel(252, 137)) << "menu colour";
	EXPECT_EQ(0, pixel(248, 135));
}

TEST_F(CineMenuTest, InventoryListsAreBuiltFromTheCarriedObjects) {
	for (int i = 0; i < 30; ++i) {
		Cine::ObjectEntry &o = Cine::objectTable[i];
		snprintf(o.name, sizeof(o.name), "thing%d", i);
		o.location = (i % 3 == 0) ? Cine::kLocationCarried : 7;
	}
	Cine::objectTable[3].name[0] = 0; // no name: not listed
	EXPECT_EQ(9, Cine::buildInventoryList());
	EXPECT_STREQ("thing0", Cine::objectListNames[0]);
	EXPECT_EQ(6, Cine::objectListIndex[1]);

	InputScript input(system());
	input.clickAt(40, 60, 50 + 4 + 9 + 3);
	EXPECT_EQ(6, Cine::pickInventoryObject(30, 50));

	useGame(Cine::GType_OS);
	for (int i = 0; i < 40; ++i) {
		snprintf(Cine::objectTable[i].name, 20, "o%d", i);
		Cine::objectTable[i].location = 7;
	}
	EXPECT_EQ(20, Cine::buildObjectList(7)) << "at most the list's 20";
	InputScript pick(system());
	// Twenty items do not fit below 50: the menu moves up to 189 - 180.
	pick.clickAt(40, 60, 9 + 4 + 9 + 3, true);
	EXPECT_EQ(8001, Cine::pickObjectFromList(30, 50, 7));
	EXPECT_EQ(-2, Cine::pickObjectFromList(30, 50, 99));
}

TEST_F(CineMenuTest, OperationStealthsInventoryListsItsCarriedObjects) {
	useGame(Cine::GType_OS);
	for (int i = 0; i < 5; ++i) {
		snprintf(Cine::objectTable[i].name, 20, "item%d", i);
		Cine::objectTable[i].location = i < 2 ? Cine::kLocationCarried : 4;
	}
	InputScript input(system());
	input.clickAt(40, 5, 5);
	Cine::showInventory(30, 50);
	// Two items: the box spans 50 .. 50 + 4 + 18 + 4 and is framed.
	EXPECT_EQ(2, pixel(30, 50));
	EXPECT_EQ(2, pixel(30, 50 + 4 + 18 + 4));
	EXPECT_EQ(0, pixel(30, 50 + 4 + 18 + 6)) << "no third item";
	EXPECT_STREQ("item1", Cine::objectListNames[1]);
}

TEST_F(CineMenuTest, OperationStealthTakesARightButtonVerbsObjectFromAList) {
	useGame(Cine::GType_OS);
	for (int i = 0; i < 4; ++i) {
		snprintf(Cine::objectTable[i].name, 20, "thing%d", i);
		Cine::objectTable[i].location = -3;
	}
	// Relation 0: examine object 1 sets globalVars[30].
	CineFixture::ScriptAssembler code;
	code.op(CineFixture::kOpSetGlobalVar).u8(30).u8(0).be16(1).op(CineFixture::kOpEndScript);
	Cine::releaseRelTable();
	Cine::relTable[0].data = new byte[code.size()];
	memcpy(Cine::relTable[0].data, code.bytes().data(), code.size());
	Cine::relTable[0].size = (uint16)code.size();
	Cine::relTable[0].verb = 0;
	Cine::relTable[0].obj1 = 1;
	Cine::resetObjectScripts();
	Cine::globalVars[30] = 0;
	Cine::allowPlayerInput = 1;
	Cine::selectedVerb = Cine::kNoVerb;

	InputScript input(system());
	// The verb menu at (50, 50): item 0 with the right button, then the
	// object list 8 pixels below that click: item 1.
	input.clickAt(40, 55, 50 + 4 + 3, true);
	input.clickAt(80, 60, 50 + 4 + 3 + 8 + 4 + 9 + 3);
	system().pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 50, 50));
	system().pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonDown, 50, 50));
	_rig->engine->pumpEvents(1);
	Cine::handlePlayerInput();
	EXPECT_EQ(0, Cine::selectedVerb);
	EXPECT_EQ(1, Cine::selectedObjectCount);
	EXPECT_EQ(1, Cine::selectedObjects[0]);
	Cine::runObjectScripts();
	EXPECT_EQ(1, Cine::globalVars[30]) << "the relation of examine and object 1 ran";
	Cine::freeObjectScripts();
	Cine::resetObjectScripts();
	Cine::releaseRelTable();
	Cine::allowPlayerInput = 0;
	Cine::selectedVerb = Cine::kNoVerb;
	Cine::selectedObjectCount = 0;
}

TEST_F(CineMenuTest, TheCommandLineBoxGoesIntoTheBackground) {
	Cine::clearPage(Cine::backgroundPage);
	Cine::drawCommandLine("aa", 10, 20);
	auto bg = [](int x, int y) { return Cine::backgroundPage[y * Cine::kScreenWidth + x]; };
	EXPECT_EQ(2, bg(9, 19));
	EXPECT_EQ(2, bg(311, 31));
	EXPECT_EQ(0, bg(300, 25));
	const byte glyphPixel = Cine::glyphImages[Cine::fontGlyphTable['a'].glyph][1];
	EXPECT_EQ(glyphPixel, bg(13, 22));
}

TEST_F(CineMenuTest, TheTextEntryEditsAtTheCursor) {
	struct Case {
		const char *start;
		std::vector<int> keys;
		bool right;
		const char *expected;
		bool confirmed;
	} cases[] = {
		{ "abc", { 276, 8 }, false, "ac", true },               // left, backspace
		{ "abc", { 276, 8, 127 }, false, "a", true },           // then delete
		{ "ab", { 'x', ' ', '9', '!' }, false, "abx 9", true }, // '!' is not typed
		{ "abc", { 'z' }, true, "abc", false },                 // cancelled
		{ "1234567890123456789", { 'q', 8, 'w' }, false, "123456789012345678w", true },
	};
	for (const Case &c : cases) {
		char buffer[20];
		strcpy(buffer, c.start);
		InputScript input(system());
		int wait = 30;
		for (int k : c.keys) {
			input.keyAt(wait, k);
			wait += 20;
		}
		input.clickAt(wait + 20, 100, 100, c.right);
		EXPECT_EQ(c.confirmed, Cine::textEntryDialog(Cine::miscTexts[Cine::kTextAskSaveName], buffer, 20, 120)) << c.start;
		EXPECT_STREQ(c.expected, buffer) << c.start;
	}
}

// A relation of one command with a script of one instruction.
void putRelation(int idx, int16 verb, int16 obj1, int16 obj2, bool withCode = true) {
	Cine::RelObjectScript &r = Cine::relTable[idx];
	delete[] r.data;
	r.data = withCode ? new byte[1] { 0 } : nullptr;
	r.size = withCode ? 1 : 0;
	r.verb = verb;
	r.obj1 = obj1;
	r.obj2 = obj2;
}

TEST_F(CineMenuTest, RelationsMatchTheVerbAndTheObjectsTheCommandNeeds) {
	Cine::clearRelTable();
	putRelation(0, 4, 5, 0, false); // no code: never found
	putRelation(1, 0, 1, 9);
	putRelation(2, 3, 1, 2);
	putRelation(3, 4, 5, 0);
	struct Case {
		int16 verb;
		int16 count;
		int16 objects[3];
		int16 expected;
	} cases[] = {
		{ 0, 1, { 1, 7, 0 }, 1 },   // one object: the second is not compared
		{ 3, 2, { 1, 2, 0 }, 2 },
		{ 3, 2, { 1, 3, 0 }, -1 },
		{ 3, 1, { 1, 0, 0 }, 2 },
		{ 0, 3, { 1, 9, 0 }, -1 },  // no command has three objects
		{ 0, 0, { 1, 9, 0 }, -1 },
		{ 4, 1, { 5, 0, 0 }, 3 },   // the first entry has no code
		{ 5, 1, { 1, 0, 0 }, -1 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, Cine::findRelation(c.verb, c.count, c.objects)) << c.verb << "/" << c.count;
	Cine::clearRelTable();
}

TEST_F(CineMenuTest, RoomClicksSetTheWalkTargetOrCompleteTheCommand) {
	// Object 1, "door", a 16 x 4 opaque sprite at (100, 50).
	const int16 frame = Cine::reserveFrame(16, 4, 0);
	memset(Cine::animDataTable[frame].maskData, 0, 64);
	Cine::ObjectEntry &door = Cine::objectTable[1];
	strcpy(door.name, "door");
	door.frame = frame;
	door.x = 100;
	door.y = 50;
	Cine::freeOverlayList();
	Cine::addOverlay(1, Cine::kOverlaySprite);
	Cine::clearRelTable();
	putRelation(0, 6, 1, 0);   // no action on the door
	Cine::freeObjectScripts();
	Cine::resetObjectScripts();
	Cine::allowPlayerInput = 1;
	Cine::commandLineDirty = 0;
	auto clickNow = [this](int x, int y) {
		system().pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)x, (int16)y));
		system().pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, (int16)x, (int16)y));
		_rig->engine->pumpEvents(1);
		Cine::handlePlayerInput();
	};
	auto moveNow = [this](int x, int y) {
		system().pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)x, (int16)y));
		_rig->engine->pumpEvents(1);
		Cine::handlePlayerInput();
	};

	// Without a verb: a click at x 0 walks to x 1; one on the door runs
	// its no-action relation.
	Cine::selectedVerb = Cine::kNoVerb;
	clickNow(0, 60);
	EXPECT_EQ(1, Cine::globalVars[Cine::kTargetXVar]);
	EXPECT_EQ(60, Cine::globalVars[Cine::kTargetYVar]);
	EXPECT_EQ(nullptr, Cine::objectScripts.next);
	clickNow(105, 52);
	EXPECT_EQ(105, Cine::globalVars[Cine::kTargetXVar]);
	ASSERT_NE(nullptr, Cine::objectScripts.next) << "the no-action relation started";
	EXPECT_EQ(0, Cine::objectScripts.next->index);

	// With a verb: hovering shows the object's name after the verb, and
	// leaving it redraws the plain line.
	Cine::selectedVerb = 0;
	Cine::buildCommandLine();
	EXPECT_STREQ("EXAMINE", Cine::commandLine);
	moveNow(105, 52);
	EXPECT_EQ(1, Cine::hoveredObject);
	Cine::commandLineDirty = 0;
	moveNow(20, 150);
	EXPECT_EQ(-1, Cine::hoveredObject);
	EXPECT_EQ(1, Cine::commandLineDirty);

	// A click where nothing is: the character walks and the command stays.
	clickNow(30, 140);
	EXPECT_EQ(30, Cine::globalVars[Cine::kTargetXVar]);
	EXPECT_EQ(0, Cine::selectedVerb);
	EXPECT_STREQ("EXAMINE", Cine::commandLine);
	// On the door: no relation for examine, so a failure box is queued.
	clickNow(105, 52);
	EXPECT_EQ(Cine::kNoVerb, Cine::selectedVerb);
	EXPECT_EQ(0, Cine::selectedObjectCount);
	EXPECT_STREQ("", Cine::commandLine);
	ASSERT_NE(nullptr, Cine::overlayList.previous);
	EXPECT_EQ(Cine::kOverlayFailure, Cine::overlayList.previous->type);
	EXPECT_EQ(0, Cine::overlayList.previous->objIdx);

	// Use with nothing carried: the command is dropped at once.
	door.location = 0;
	Cine::selectedVerb = Cine::kVerbUse;
	Cine::buildCommandLine();
	EXPECT_EQ(Cine::kNoVerb, Cine::selectedVerb);
	EXPECT_STREQ("", Cine::commandLine);

	Cine::freeOverlayList();
	Cine::freeObjectScripts();
	Cine::resetObjectScripts();
	Cine::clearRelTable();
	Cine::allowPlayerInput = 0;
}

} // End of anonymous namespace
