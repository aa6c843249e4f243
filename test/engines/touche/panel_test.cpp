// The engine's own frames and panels on the fixture game: the action menu's
// frame cut from the menu kit, the conversation panel's background cut
// from the conversation kit, the panel buttons and their arrows, the status
// line, the options panel refused while input is disabled, and the events
// the panel takes in the pass that closes it.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/touche/graphics.h"
#include "engines/touche/touche.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/rig.h"
#include "test/support/test_system.h"

#include <string.h>

#include <vector>

using namespace ToucheFixture;

namespace {

enum { kMenuKitWidth = 42, kMenuKitRows = 120, kConvKitWidth = 152, kConvKitRows = 80, kCanvas = 77 };

// Kit pixels that tell their positions apart; never 0, the transparent
// colour, unless a test puts it there.
byte menuKitPixel(int x, int y) { return (byte)(1 + (x * 7 + y * 3) % 254); }
byte convKitPixel(int x, int y) { return (byte)(1 + (x * 5 + y * 11) % 254); }

class TouchePanelTest : public ::testing::Test {
protected:
	void SetUp() override {
		for (int y = 0; y < kMenuKitRows; ++y)
			for (int x = 0; x < kMenuKitWidth; ++x)
				e->_menuKitImage[y * kMenuKitWidth + x] = menuKitPixel(x, y);
		for (int y = 0; y < kConvKitRows; ++y)
			for (int x = 0; x < kConvKitWidth; ++x)
				e->_convKitImage[y * kConvKitWidth + x] = convKitPixel(x, y);
		memset(e->_composeBuffer, kCanvas, Touche::kScreenWidth * Touche::kScreenHeight);
	}
	byte composed(int x, int y) const { return e->_composeBuffer[y * Touche::kScreenWidth + x]; }

	Rig rig{ &toucheTestSystem() };
	Touche::ToucheEngine *e = rig.engine.get();
};

TEST_F(TouchePanelTest, TheMenuFrameIsCutFromTheKitsCornersEdgesAndSides) {
	// 47 wide: the top and bottom edges take a 14-pixel piece and a 5-pixel
	// one. 170 high: the sides take 120 rows and then 10.
	const int x = 100, y = 50, w = 47, h = 170;
	e->_menuKitImage[1 * kMenuKitWidth + 1] = 0;
	e->drawMenuFrame(x, y, w, h);
	struct Case { const char *what; int dx, dy, kitX, kitY; } cases[] = {
		{ "top left corner", 0, 0, 0, 0 },
		{ "top left corner's far pixel", 13, 23, 13, 23 },
		{ "top right corner", w - 14, 0, 0, 40 },
		{ "bottom left corner", 0, h - 16, 0, 24 },
		{ "bottom right corner's far pixel", w - 1, h - 1, 13, 79 },
		{ "top edge", 14, 0, 0, 80 },
		{ "top edge, second piece", 14 + 14 + 3, 5, 3, 85 },
		{ "top edge, the short last piece", 14 + 14 + 4, 0, 4, 80 },
		{ "bottom edge", 14, h - 16, 0, 104 },
		{ "bottom edge's last row", 20, h - 1, 6, 119 },
		{ "left side", 0, 24, 14, 0 },
		{ "left side", 13, 24 + 5, 27, 5 },
		{ "left side, second piece starts over", 0, 24 + 120, 14, 0 },
		{ "left side's last row", 0, h - 17, 14, 9 },
		{ "right side", w - 14, 24, 28, 0 },
		{ "right side, second piece", w - 1, 24 + 121, 41, 1 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(menuKitPixel(c.kitX, c.kitY), composed(x + c.dx, y + c.dy)) << c.what;
	EXPECT_EQ(kCanvas, composed(x + 1, y + 1)) << "colour 0 of the kit is transparent";
	EXPECT_EQ(kCanvas, composed(x + 20, y + 30)) << "the inside is left to the menu";
	EXPECT_EQ(kCanvas, composed(x + w, y)) << "nothing right of the frame";
	EXPECT_EQ(kCanvas, composed(x, y + h)) << "nothing below the frame";
}

TEST_F(TouchePanelTest, TheChoicesPanelShowsItsArrowsOnlyWhereChoicesAreHidden) {
	struct Case {
		const char *what;
		int scrollOffset, choices;
		bool upArrow, downArrow;
	} cases[] = {
		{ "four choices from the first", 0, 4, false, false },
		{ "a fifth choice below", 0, 5, false, true },
		{ "scrolled down by one, nothing below", 1, 5, true, false },
		{ "scrolled, and more below", 1, 6, true, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		memset(e->_composeBuffer, kCanvas, Touche::kScreenWidth * Touche::kScreenHeight);
		for (int i = 0; i < Touche::NUM_CONVERSATION_CHOICES; ++i) {
			e->_choices[i].num = (int16)(i < c.choices ? i + 1 : 0);
			e->_choices[i].textNum = (int16)(i < c.choices ? 2 : 0);
		}
		e->_choiceScrollOffset = c.scrollOffset;
		e->drawChoicesPanelBackground();
		// The left end, the five wide middle pieces and the two narrow ones,
		// the right end.
		EXPECT_EQ(convKitPixel(30, 40), composed(30, 360));
		EXPECT_EQ(convKitPixel(24, 6), composed(54, 326));
		EXPECT_EQ(convKitPixel(24 + 95, 6 + 67), composed(438 + 95, 326 + 67));
		EXPECT_EQ(convKitPixel(24 + 48, 6 + 67), composed(584 + 48, 326 + 67));
		EXPECT_EQ(convKitPixel(120 + 6, 10), composed(633 + 6, 330));
		// The top strip, from x 24 to 633, from the plain or the scrolled
		// border.
		const int topX = c.upArrow ? 72 : 24;
		EXPECT_EQ(convKitPixel(topX, 0), composed(24, 320));
		EXPECT_EQ(convKitPixel(topX + 47, 5), composed(24 + 11 * 48 + 47, 325));
		EXPECT_EQ(convKitPixel(topX + 29, 0), composed(629, 320));
		const int bottomX = c.downArrow ? 72 : 24;
		EXPECT_EQ(convKitPixel(bottomX + 10, 74), composed(24 + 10, 394));
		EXPECT_EQ(convKitPixel(bottomX + 20, 79), composed(600 + 20, 399));
		if (c.upArrow) {
			EXPECT_EQ(convKitPixel(128, 0), composed(0, 320));
			EXPECT_EQ(convKitPixel(128 + 23, 20), composed(23, 340));
			EXPECT_EQ(convKitPixel(128 + 9, 34 + 9), composed(639, 329));
		} else {
			EXPECT_EQ(convKitPixel(0, 0), composed(0, 320));
			EXPECT_EQ(convKitPixel(120 + 6, 9), composed(639, 329));
		}
		if (c.downArrow) {
			EXPECT_EQ(convKitPixel(128, 59), composed(0, 379));
			EXPECT_EQ(convKitPixel(128 + 9, 46 + 5), composed(639, 399));
		} else {
			EXPECT_EQ(convKitPixel(0, 59), composed(0, 379));
			EXPECT_EQ(convKitPixel(120 + 6, 79), composed(639, 399));
		}
	}
	e->_choiceScrollOffset = 0;
	for (int i = 0; i < Touche::NUM_CONVERSATION_CHOICES; ++i)
		e->_choices[i].num = e->_choices[i].textNum = 0;
}

TEST_F(TouchePanelTest, ArrowsPointUpOrDownFromTheirCentreWithAShadowBelow) {
	struct Case { int dir; int tipY, wingY; } cases[] = { { 1, 91, 100 }, { -1, 109, 100 } };
	for (const Case &c : cases) {
		memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
		e->drawPanelArrow(e->_composeBuffer, Touche::kScreenWidth, 100, 100, c.dir, 255);
		EXPECT_EQ(255, composed(100, c.tipY)) << c.dir;
		EXPECT_EQ(255, composed(91, c.wingY)) << c.dir;
		EXPECT_EQ(255, composed(109, c.wingY)) << c.dir;
		// The shaft: 10 wide, 4 long, away from the tip.
		EXPECT_EQ(255, composed(95, 100 + 4 * c.dir)) << c.dir;
		EXPECT_EQ(255, composed(105, 100 + 4 * c.dir)) << c.dir;
		EXPECT_EQ(0, composed(100, 100 - 10 * c.dir)) << c.dir;
		EXPECT_EQ(0, composed(100, 100 + 5 * c.dir)) << c.dir;
	}
	// The previous-page button: frame, then the arrow 2 pixels low with its
	// shadow one row below it; the next-page arrow sits 2 pixels high.
	struct ButtonCase { int textNum; int tipY, shadowTipY; } buttons[] = {
		{ 2000, 120 + 12 + 2 - 9, 120 + 12 + 2 - 8 },
		{ 2001, 120 + 12 - 2 + 9, 120 + 12 - 2 + 10 },
	};
	for (const ButtonCase &b : buttons) {
		memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
		Touche::PanelButton button = { 452, 120, 94, 24, 21, b.textNum, Touche::kPanelButtonFrame | Touche::kPanelButtonArrow };
		e->drawPanelButton(button);
		EXPECT_EQ(247, composed(452, 120)) << b.textNum;
		EXPECT_EQ(247, composed(452, 143)) << b.textNum;
		EXPECT_EQ(249, composed(545, 143)) << b.textNum;
		EXPECT_EQ(249, composed(545, 121)) << b.textNum;
		EXPECT_EQ(255, composed(499, b.tipY)) << b.textNum;
		EXPECT_EQ(210, composed(499, b.shadowTipY)) << b.textNum;
	}
}

TEST_F(TouchePanelTest, TheStatusLineIsAFramedBarAndClearingItPutsTheViewBack) {
	e->_flagsTable[Touche::kFlagScrollX] = 100;
	e->_flagsTable[Touche::kFlagScrollY] = 0;
	e->showStatusLine("");
	TestSystem &sys = *rig.system;
	struct Case { int x, y; byte colour; } cases[] = {
		{ 300, 8, 215 }, { 300, 0, 214 }, { 0, 8, 214 }, { 639, 8, 216 }, { 300, 15, 216 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.colour, composed(c.x, c.y)) << c.x << "," << c.y;
		EXPECT_EQ(c.colour, sys.screenPixel(c.x, c.y)) << c.x << "," << c.y;
	}
	EXPECT_EQ(kCanvas, composed(300, 16)) << "16 rows only";
	e->clearStatusLine();
	for (int y : { 0, 8, 15 })
		for (int x : { 0, 300, 639 }) {
			const byte room = e->_backdropPixels[y * e->_backdropWidth + 100 + x];
			EXPECT_EQ(room, composed(x, y)) << x << "," << y;
			EXPECT_EQ(room, sys.screenPixel(x, y)) << x << "," << y;
		}
	e->_flagsTable[Touche::kFlagScrollX] = 0;
}

TEST_F(TouchePanelTest, TheOptionsPanelStaysShutWhileInputIsDisabled) {
	e->setCursor(12);
	e->_fullScreenRedraw = 0;
	e->_inputDisableCount = 1;
	rig.system->pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
	e->runOptionsPanel(0);
	EXPECT_EQ(12, e->_cursorObject) << "the held object stays in hand";
	EXPECT_EQ(0, e->_fullScreenRedraw);
	Common::Event pending;
	EXPECT_TRUE(rig.system->pollEvent(pending)) << "the panel took no event";
	e->_inputDisableCount = 0;
	e->setCursor(0);
}

TEST_F(TouchePanelTest, TheOptionsPanelTakesEveryPendingEventOfItsLastPass) {
	// "Back to the game" ends the panel, but the events already pending in
	// that pass are still the panel's: the wheel turns the save list's page
	// and nothing is left over for the game.
	e->_inputDisableCount = 0;
	e->_saveListPage = 0;
	e->_saveListSlot = 3;
	rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 452 + 10, 216 + 10));
	rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventWheelUp, 300, 200));
	e->runOptionsPanel(0);
	EXPECT_EQ(9, e->_saveListPage);
	EXPECT_EQ(93, e->_saveListSlot);
	Common::Event pending;
	EXPECT_FALSE(rig.system->pollEvent(pending)) << "an event was left for the game";
	e->_saveListPage = 0;
	e->_saveListSlot = 0;
}

} // End of anonymous namespace

namespace {

TEST_F(TouchePanelTest, EventsBehindBackToTheGameInOnePassStayThePanels) {
	// Each case: "back to the game", then one more event in the same pass.
	struct Case {
		const char *what;
		Common::Event after;
		int quitFlag;
	};
	const Case cases[] = {
		// A click where the panel has no button does nothing, and never
		// reaches the room beneath.
		{ "a click outside the buttons", TestSystem::mouseEvent(Common::kEventLeftButtonDown, 100, 100), 0 },
		// The window closed: the game ends without asking.
		{ "the window closed", TestSystem::simpleEvent(Common::kEventQuit), 1 },
	};
	// Had the quit question been asked, this answers it "no" instead of
	// waiting for ever.
	int delays = 0;
	rig.system->setDelayHook([&](uint) {
		if (++delays == 5)
			rig.system->pushEvent(TestSystem::keyDown('n', 'n'));
	});
	e->_inputDisableCount = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		delays = 0;
		e->_flagsTable[Touche::kFlagQuit] = 0;
		e->_fullScreenRedraw = 0;
		rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 452 + 10, 216 + 10));
		rig.system->pushEvent(c.after);
		e->runOptionsPanel(0);
		EXPECT_EQ(c.quitFlag, e->_flagsTable[Touche::kFlagQuit]);
		EXPECT_EQ(2, e->_fullScreenRedraw);
		Common::Event pending;
		EXPECT_FALSE(rig.system->pollEvent(pending)) << "an event was left for the game";
		while (rig.system->pollEvent(pending)) {
		}
	}
	rig.system->setDelayHook(nullptr);
	e->_flagsTable[Touche::kFlagQuit] = 0;
}

} // End of anonymous namespace
