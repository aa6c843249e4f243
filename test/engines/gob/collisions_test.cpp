// The first version's collision areas: its full table of 250, the areas of
// a collision block saved and brought back by the stack, and the waits
// that end at once, on a click the mouse does not handle and on a limit;
// and the text fields of both versions: moving between them by keys, and
// the time budget of an edit.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/events.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

// var 40 = var 40 * 10 + digit: the order in which handlers ran.
Bytes mark(int16 digit) {
	return cmd(0, 9, { var(40), expr({ var(40), op(5), imm(10), op(2), imm(digit) }) });
}

class GobCollisionV1Test : public ::testing::Test {
protected:
	explicit GobCollisionV1Test(Version version = kVersion1) : _rig(version) {}

	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Gob::Game &g = game();
		if (!g._areas)
			g._areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
		g.clearCollisions();
		_rig.startDrawing();
		_rig.giveVariables(400);
		_rig.engine->_draw->_cursorIndex = -1;
	}
	void TearDown() override {
		Gob::Game &g = game();
		_rig.system->setDelayHook(nullptr);
		g.freeTotTables();
		delete[] g._areas;
		g._areas = nullptr;
	}

	Gob::Game &game() { return *_rig.engine->_game; }
	Gob::Inter &inter() { return *_rig.engine->_inter; }

	// A running TOT whose script holds the handler blocks, one after the
	// other from the script's start; their offsets in the TOT.
	std::vector<uint16> loadHandlers(const std::vector<Bytes> &blocks) {
		TotFile tot;
		std::vector<uint16> offsets;
		uint32 at = totScriptOffset();
		for (const Bytes &b : blocks) {
			offsets.push_back((uint16)at);
			at += b.size();
		}
		tot.script = join(blocks);
		EXPECT_TRUE(_rig.loadTot(tot));
		return offsets;
	}

	// The mouse at (x, y), as the scripts and the areas see it.
	void mouseAt(int16 x, int16 y) {
		_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, x, y));
		_rig.engine->_util->processInput();
		_rig.engine->_global->_interMouseX = x;
		_rig.engine->_global->_interMouseY = y;
		// The areas are looked up only while no cursor of the script's
		// own is shown.
		_rig.engine->_draw->_cursorIndex = -1;
	}

	int32 marks() { return (int32)inter().variable(40); }

	GobFixture::Rig _rig;
};

TEST_F(GobCollisionV1Test, TheTableHolds250AreasAndTheNextOneIsFatal) {
	Gob::Game &g = game();
	int16 last = -1;
	// The first version adds a second area of the same id beside the first.
	for (int16 i = 0; i < 250; i++)
		last = g.addNewCollision(i % 2, 0, 0, 1, 1, 2, 0, 0, 0);
	EXPECT_EQ(249, last);
	EXPECT_DEATH(g.addNewCollision(0, 0, 0, 1, 1, 2, 0, 0, 0), "Game_v1::addNewCollision\\(\\): Collision array full!");
	g.clearCollisions();
	EXPECT_EQ(0, g._areas[249].id);
	EXPECT_EQ(-1, g._areas[249].left);
}

TEST_F(GobCollisionV1Test, TheStackMovesTheBlocksAreasOrAllOfThemAndBringsThemBackAfterTheFree) {
	struct Case {
		const char *what;
		char all;
		std::vector<int16> stay; // ids left in the table while pushed
	} cases[] = {
		{ "ids with bit 15", 0, { 5, 30 } },
		{ "every area", 1, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Gob::Game &g = game();
		g.clearCollisions();
		g.addNewCollision(5, 0, 0, 9, 9, 2, 0x41, 0, 0);
		g.addNewCollision((int16)0x8000, 10, 0, 19, 9, 2, 0x42, 0, 0);
		g.addNewCollision(30, 20, 0, 29, 9, 2, 0x43, 0, 0);
		g.addNewCollision((int16)0x8001, 30, 0, 39, 9, 2, 0x44, 0, 0);
		g._hoverKey = 0x42;
		g.pushCollisions(c.all);
		EXPECT_EQ(0x42, g._hoverKey) << "the first version keeps no hover state per level";
		std::vector<int16> left;
		for (int i = 0; i < Gob::Game::kCollisionCount; i++)
			if (g._areas[i].left != -1)
				left.push_back(g._areas[i].id);
		EXPECT_EQ(c.stay, left);

		// A screen of the level above, in the first free records; what
		// comes back fills the free records and keeps the ones in use.
		g.addNewCollision((int16)0x8000, 100, 100, 109, 109, 2, 0x51, 0, 0);
		g.removeCollision((int16)0x8000);
		g.popCollision();
		std::vector<int16> all;
		for (int i = 0; i < Gob::Game::kCollisionCount && g._areas[i].left != -1; i++)
			all.push_back(g._areas[i].id);
		EXPECT_EQ((std::vector<int16>{ 5, (int16)0x8000, 30, (int16)0x8001 }), all);
		EXPECT_EQ(0, g._areaStackDepth);
	}
}

TEST_F(GobCollisionV1Test, AClickFindsTheAreasOfItsButtonAndAnyHighFlagHidesOne) {
	Gob::Game &g = game();
	Gob::Global &global = *_rig.engine->_global;
	global._interMouseX = global._interMouseY = 45;
	struct Case {
		const char *what;
		int16 flags, buttons;
		int16 result, resId;
	} cases[] = {
		{ "a click area, the left button", 2, 1, 0x43, 30 },
		{ "a hover-and-click area", 1, 1, 0x43, 30 },
		{ "a hover area is no click's", 0, 1, 0, 0 },
		{ "a text field is no click's in the first version", 4, 1, 0, 0 },
		{ "an area of the right button, the left one", 0x12, 1, 0, 0 },
		{ "an area of the right button, the right one", 0x12, 2, 0x43, 30 },
		{ "an area of any button, the right one", 0x22, 2, 0x43, 30 },
		{ "high flags hide it", 0x0102, 1, 0, 0 },
		{ "flags above bit 11 hide it too", 0x1002, 1, 0, 0 },
		{ "nothing under the right button: escape", 0x0102, 2, 0x011B, 0 },
	};
	for (const Case &c : cases) {
		g.clearCollisions();
		g.addNewCollision(30, 40, 40, 49, 49, c.flags, 0x43, 0, 0);
		g._buttonState = c.buttons;
		int16 resId = -1, resIndex = -1;
		EXPECT_EQ(c.result, g.findCollisionAtMouse(0, &resId, &resIndex)) << c.what;
		EXPECT_EQ(c.resId, resId) << c.what;
	}
	g._buttonState = 0;
}

TEST_F(GobCollisionV1Test, AWaitOfMinusOneEntersTheAreaUnderTheMouseAndReadsNoInput) {
	const std::vector<uint16> blocks = loadHandlers({ block({ mark(1) }), block({ mark(2) }) });
	Gob::Game &g = game();
	g.addNewCollision((int16)0x8000, 40, 40, 49, 49, 0, 0x41, blocks[0], blocks[1]);
	// An area without bit 15 in its id runs no handler.
	g.addNewCollision(7, 60, 40, 69, 49, 0, 0x42, blocks[0], blocks[1]);
	struct Case {
		const char *what;
		int16 x;
		int16 hoverKey;
		int32 marks;
	} cases[] = {
		{ "over the block's area", 45, 0x41, 1 },
		{ "over an area of another id", 65, 0x42, 0 },
		{ "over nothing", 100, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		inter().writeVariable(40, 0);
		mouseAt(c.x, 45);
		_rig.system->pushEvent(TestSystem::keyDown('x', 'x'));
		int16 id = -1, index = -1;
		EXPECT_EQ(0, g.checkCollisions(1, -1, &id, &index));
		EXPECT_EQ(0, id);
		EXPECT_EQ(c.hoverKey, g._hoverKey);
		EXPECT_EQ(c.marks, marks());
		EXPECT_EQ(1u, _rig.system->pendingEventCount()) << "the key is still to be read";
		_rig.engine->_util->processInput();
		_rig.engine->_util->clearKeyBuf();
	}
}

TEST_F(GobCollisionV1Test, AClickTheMouseDoesNotHandleIsThreeAndAKeyLeavesTheHoveredArea) {
	const std::vector<uint16> blocks = loadHandlers({ block({ mark(1) }), block({ mark(2) }) });
	Gob::Game &g = game();
	g.addNewCollision((int16)0x8000, 40, 40, 49, 49, 0, 0x41, blocks[0], blocks[1]);
	struct Case {
		const char *what;
		byte handleMouse;
		std::vector<Common::Event> events;
		int16 result;
		int32 marks;
	} cases[] = {
		{ "a click, the mouse not handled",
		  0,
		  { TestSystem::mouseEvent(Common::kEventLeftButtonDown, 45, 45),
		    TestSystem::mouseEvent(Common::kEventLeftButtonUp, 45, 45) },
		  3,
		  0 },
		{ "a key over the area: it is entered, then left", 1, { TestSystem::keyDown('x', 'x') }, 'x', 12 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		inter().writeVariable(40, 0);
		mouseAt(45, 45);
		size_t next = 0;
		_rig.system->setDelayHook([&](uint) {
			if (next < c.events.size() && _rig.system->pendingEventCount() == 0)
				_rig.system->pushEvent(c.events[next++]);
		});
		int16 id = -1, index = -1;
		EXPECT_EQ(c.result, g.checkCollisions(c.handleMouse, 0, &id, &index) & 0xFF);
		_rig.system->setDelayHook(nullptr);
		EXPECT_EQ(0, id);
		EXPECT_EQ(0, g._hoverKey);
		EXPECT_EQ(c.marks, marks());
		_rig.engine->_util->clearKeyBuf();
	}
}

TEST_F(GobCollisionV1Test, ALimitEndsTheWaitWithNothingChosenOnceItsTimeHasPassed) {
	Gob::Game &g = game();
	g.addNewCollision((int16)0x8000, 40, 40, 49, 49, 2, 0x41, 0, 0);
	mouseAt(100, 100);
	const uint32 start = _rig.system->getMillis();
	int16 id = -1, index = -1;
	EXPECT_EQ(0, g.checkCollisions(1, -200, &id, &index));
	const uint32 took = _rig.system->getMillis() - start;
	EXPECT_GE(took, 200u);
	EXPECT_LT(took, 400u);
	EXPECT_EQ(0, id);
	EXPECT_EQ(0, index);
}

// A click with a pause after it: the cursor is settled for the next frame
// (Draw's blitCursor takes the shown-cursor bit back) when the button was
// let go by the end of the pause, or when the release was waited for.
class GobClickPauseTest : public GobCollisionV1Test, public ::testing::WithParamInterface<Version> {
protected:
	GobClickPauseTest() : GobCollisionV1Test(GetParam()) {}
};

TEST_P(GobClickPauseTest, TheCursorIsSettledWhenTheButtonIsUpAfterThePause) {
	const bool first = GetParam() == kVersion1;
	struct Case {
		const char *what;
		int16 deltaTime;
		bool release;
		byte cursorState;
	} cases[] = {
		{ "a pause, the button let go during it", 50, true, 0 },
		{ "a pause, the button still held after it", 50, false, 2 },
		{ "no pause: the release is waited for", 0, true, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Gob::Game &g = game();
		Gob::Draw &draw = *_rig.engine->_draw;
		g.clearCollisions();
		for (int i = 0; i < Gob::Draw::kCursorCount; i++) {
			draw._cursorFirstFrame[i] = -1;
			draw._cursorFrameDelay[i] = 0;
		}
		// The first version's own cursor is only number 1 and the cursor
		// stays where the missing cursor 2 put it, at the corner; the
		// later versions draw cursors 1 and 2 in turn.
		draw._cursorFirstFrame[1] = 0;
		if (!first)
			draw._cursorFirstFrame[2] = 0;
		const int16 at = first ? 0 : 45;
		g.addNewCollision((int16)0x8000, at, at, (int16)(at + 9), (int16)(at + 9), 2, 0x41, 0, 0);
		mouseAt(at, at);
		draw._nothingInvalid = true;
		_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, at, at));
		bool released = false;
		_rig.system->setDelayHook([&](uint) {
			if (c.release && !released && g._buttonState != 0) {
				_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, at, at));
				released = true;
			}
		});
		int16 id = -1, index = -1;
		EXPECT_EQ(0x41, g.checkCollisions(1, c.deltaTime, &id, &index));
		_rig.system->setDelayHook(nullptr);
		EXPECT_EQ((int16)0x8000, id);
		EXPECT_EQ(c.cursorState, draw._cursorState);
		_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, at, at));
		_rig.engine->_util->processInput();
		g._buttonState = 0;
	}
}

INSTANTIATE_TEST_SUITE_P(Versions, GobClickPauseTest, ::testing::Values(kVersion1, kVersion2),
                         [](const ::testing::TestParamInfo<Version> &info) {
	                         return info.param == kVersion1 ? std::string("Version1") : std::string("Version2");
                         });

// The fields of a block, kind 3, ten characters wide, their texts in
// variables 30 onwards; the keys come one at each poll.
class GobFieldTest : public GobCollisionV1Test, public ::testing::WithParamInterface<Version> {
protected:
	GobFieldTest() : GobCollisionV1Test(GetParam()) {}

	void SetUp() override {
		GobCollisionV1Test::SetUp();
		_rig.engine->_draw->_fonts[0] = loadFont(solidLetFont('A', 'z'));
	}
	void TearDown() override {
		Gob::Draw &draw = *_rig.engine->_draw;
		delete draw._fonts[0];
		draw._fonts[0] = nullptr;
		GobCollisionV1Test::TearDown();
	}

	void addFields(int count) {
		const int16 w = _rig.engine->_draw->_fonts[0]->glyphWidth;
		for (int i = 0; i < count; i++) {
			const int16 top = (int16)(20 + 20 * i);
			game().addNewCollision((int16)(0x8000 + i), 20, top, (int16)(20 + 10 * w - 1), (int16)(top + 9), 3,
			                       (int16)((30 + i) * 4), 0, 0);
			_fields[i].font = 0;
			_fields[i].bgColor = 0;
			_fields[i].textColor = 15;
			_fields[i].answers = 0;
		}
		_count = (int16)count;
	}

	int16 edit(int16 time, const std::vector<Common::Event> &keys) {
		// A while after the keys run out the player quits, so that an
		// edit that never ends still returns.
		size_t next = 0;
		int idle = 0;
		_rig.system->setDelayHook([&](uint) {
			if (_rig.system->pendingEventCount() != 0)
				return;
			if (next < keys.size())
				_rig.system->pushEvent(keys[next++]);
			else if (++idle > 1000)
				_rig.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		});
		int16 id = -1, index = -1;
		const int16 key = game().editInputAreas(time, _count, &curPos, _fields, &id, &index);
		_rig.system->setDelayHook(nullptr);
		quit = _rig.engine->_quitRequested;
		_rig.engine->_quitRequested = false;
		return key;
	}

	std::string text(int field) {
		char buffer[64];
		inter().readVarString((30 + field) * 4, buffer, sizeof(buffer));
		return buffer;
	}

	// The platform gives the arrows their key codes as characters, the
	// function keys codes of their own.
	static Common::Event press(int keycode) {
		const uint16 ascii = keycode == Common::KEYCODE_F1 ? (uint16)Common::ASCII_F1 : (uint16)keycode;
		return TestSystem::keyDown(keycode, ascii);
	}

	int16 curPos = 0;
	bool quit = false;
	Gob::Game::FieldDesc _fields[3];
	int16 _count = 0;
};

TEST_P(GobFieldTest, RightAtTheEndGoesDownAndEnterGoesRoundTheFields) {
	addFields(3);
	const int16 key = edit(0, { press('A'), press(Common::KEYCODE_RIGHT), press('B'),
	                            press(Common::KEYCODE_RETURN), press('C'), press(Common::KEYCODE_RETURN),
	                            press('D'), press(Common::KEYCODE_F1) });
	EXPECT_EQ(0x3B00, key) << "a function key ends the editing";
	EXPECT_EQ(0, curPos);
	EXPECT_EQ("AD", text(0));
	EXPECT_EQ("B", text(1));
	EXPECT_EQ("C", text(2));
}

TEST_P(GobFieldTest, EnterEndsTheEditingOfASingleField) {
	addFields(1);
	EXPECT_EQ(0x1C0D, edit(0, { press('A'), press(Common::KEYCODE_RETURN) }));
	EXPECT_EQ("A", text(0));
}

TEST_P(GobFieldTest, TypingIntoAFullFieldDropsTheTextsLastCharacterAndKeepsTheRest) {
	struct Case {
		const char *what;
		const char *before;
		const char *after;
	} cases[] = {
		{ "as long as the field", "ABCDEFGHIJ", "ABCDEFGHIX" },
		// The script's text runs past the field: the cursor stays on the
		// last cell shown, what lies beyond it is kept.
		{ "longer than the field", "ABCDEFGHIJKL", "ABCDEFGHIXJK" },
	};
	addFields(1);
	// Beyond variables 17 to 56, which the editing clears first.
	const int16 textOffset = 60 * 4;
	game()._areas[0].key = textOffset;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		inter().writeVarString(textOffset, c.before);
		curPos = 0;
		EXPECT_EQ(0x3B00, edit(0, { press('X'), press(Common::KEYCODE_F1) }));
		char typed[64];
		inter().readVarString(textOffset, typed, sizeof(typed));
		EXPECT_STREQ(c.after, typed);
	}
}

TEST_P(GobFieldTest, TheTimeBudgetEndsTheEditByTheWaitsOfItsVersion) {
	// The first version counts every 300-ms wait, the later ones every
	// blink cycle of two waits as 600 ms.
	struct Case {
		int16 budget;
		uint32 v1Millis, laterMillis;
	} cases[] = {
		{ 1000, 1200, 1200 },
		{ 700, 900, 1200 },
	};
	addFields(1);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.budget);
		const uint32 start = _rig.system->getMillis();
		EXPECT_EQ(0, edit(c.budget, {}));
		EXPECT_FALSE(quit);
		const uint32 took = _rig.system->getMillis() - start;
		const uint32 expected = GetParam() == kVersion1 ? c.v1Millis : c.laterMillis;
		EXPECT_GE(took, expected);
		EXPECT_LT(took, expected + 150);
	}
}

// The blinking cursor is drawn and taken back with the drawing component's
// own fill, like the field's box: with the back-surface offsets on, the
// first version moves all three by them, and nothing of the cursor stays
// behind on the screen once the editing is over.
TEST_P(GobFieldTest, TheCursorIsDrawnAndTakenBackWhereTheFieldsBoxIs) {
	Gob::Draw &draw = *_rig.engine->_draw;
	addFields(1);
	const int16 w = draw._fonts[0]->glyphWidth;
	const int16 row = 29; // the field's bottom row, where the cursor blinks
	Gob::SurfaceDesc *back = draw._backSurface;
	ASSERT_NE(nullptr, back);
	memset(back->_vidMem, 5, (size_t)back->_width * back->_height);
	draw._drawFlags = 0x10;
	draw._backOffsetX = 8;
	draw._backOffsetY = 0;
	EXPECT_EQ(0x1C0D, edit(0, { press(Common::KEYCODE_RETURN) }));
	draw._drawFlags = 0;
	draw._backOffsetX = 0;
	const int16 boxLeft = GetParam() == kVersion1 ? 28 : 20;
	int textColoured = 0;
	for (int x = 0; x < back->_width; x++)
		textColoured += back->_vidMem[row * back->_width + x] == 15;
	EXPECT_EQ(0, textColoured) << "the cursor stays drawn on the field's bottom row";
	for (int x = boxLeft; x < boxLeft + w; x++)
		EXPECT_EQ(0, back->_vidMem[row * back->_width + x]) << "under the cursor's cell at x = " << x;
}

TEST_P(GobFieldTest, AFieldNumberWithoutItsFieldIsFatal) {
	addFields(2);
	curPos = 2;
	int16 id = -1, index = -1;
	EXPECT_DEATH(game().editInputAreas(0, _count, &curPos, _fields, &id, &index), "Assertion failed found != -1");
}

INSTANTIATE_TEST_SUITE_P(Versions, GobFieldTest, ::testing::Values(kVersion1, kVersion2),
                         [](const ::testing::TestParamInfo<Version> &info) {
	                         return info.param == kVersion1 ? std::string("Version1") : std::string("Version2");
                         });

} // End of anonymous namespace
