#include "engines/saga/font.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/script.h"

#include "test/engines/saga/font_writer.h"
#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/sprite_writer.h"

#include <string>

using namespace SagaFixture;

namespace {

const int16 kChoice = 40;

class SagaConverseTest : public SagaEngineTest {
protected:
	// The room, whose scene script offers the replies (string, id) and keeps
	// the one the player picks in variable 40.
	// With strings given, they are the module's and every font is the small
	// test font with a 2 x 5 bullet.
	Saga::SagaEngine *startConversation(const std::vector<std::pair<int16, byte>> &replies,
		const std::vector<std::string> &strings = {}, const std::vector<SpriteImageSpec> *mainSprites = nullptr) {
		using namespace Op;
		ScriptAssembler code;
		code.label("none").enter(0).op(kReturnV).label("scene").enter(0).op(kDialogBegin);
		for (const auto &reply : replies)
			code.constint(reply.first).reply(reply.second, 0);
		code.op(kDialogEnd).var(kPutIntV, Saga::kAddressCommon, kChoice).op(kReturnV);
		GameSpec game = roomGame(&code);
		game.moduleStrings = { "zero", "one", "two", "three", "four", "five" };
		if (!strings.empty()) {
			game.moduleStrings = strings;
			FontSpec font = smallFont();
			font.glyphs[0xB7] = { { "##", "##", "##", "##", "##" }, 3 };
			for (int i = 0; i < Saga::description(0).fontsCount; ++i)
				game.resources[Saga::description(0).fontDescriptions[i]] = fontBytes(font, false);
		}
		if (mainSprites)
			game.resources[Saga::description(0).resourceNumbers->mainSprites] = spriteListBytes(*mainSprites, false, false);
		return startGameIn(game, 1);
	}
	static int16 choice(Saga::SagaEngine *engine) {
		const byte *at = engine->_script->commonBuffer() + kChoice;
		return (int16)(at[0] | at[1] << 8);
	}
};

// The line a key picks is the one shown there: scrolling moves it.
TEST_F(SagaConverseTest, TheKeyOfALinePicksTheReplyShownThere) {
	struct Row {
		int scroll;
		bool wheel;
		char key;
		int16 expected;
	};
	// Five lines, four shown: the list scrolls by one line, by the key or the
	// wheel, and stops at its end.
	const Row rows[] = { { 0, false, '2', 20 }, { 0, false, '1', 10 }, { 1, false, '1', 20 }, { 2, false, '3', 40 },
		{ 1, true, '1', 20 }, { 3, true, '4', 50 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << "scrolled " << row.scroll << (row.wheel ? " by the wheel" : "") << ", key " << row.key);
		_rig.startOver();
		Saga::SagaEngine *engine = startConversation({ { 1, 10 }, { 2, 20 }, { 3, 30 }, { 4, 40 }, { 5, 50 } });
		ASSERT_NE(nullptr, engine);
		const GameDriver::Result r = _driver.play({
			_driver.after(100, [&] {
				ASSERT_EQ(Saga::kPanelConverse, engine->_interface->getMode());
				EXPECT_EQ(5, engine->_interface->replyCount());
				EXPECT_EQ(1, engine->_interface->replyEnd()) << "five lines, four shown";
				for (int i = 0; i < row.scroll; ++i) {
					if (row.wheel)
						sagaSystem().pushEvent(TestSystem::mouseEvent(Common::kEventWheelDown, 100, 160));
					else
						_driver.key('d', 'd');
				}
			}),
			_driver.after(50, [&] { _driver.key(row.key, row.key); }),
			_driver.after(50, [&] {
				EXPECT_EQ(row.expected, choice(engine));
				EXPECT_EQ(Saga::kPanelNull, engine->_interface->getMode());
				_driver.quit();
			}),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

TEST_F(SagaConverseTest, AKeyPastTheRepliesPicksNothing) {
	Saga::SagaEngine *engine = startConversation({ { 1, 10 }, { 2, 20 } });
	ASSERT_NE(nullptr, engine);
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] { _driver.key('4', '4'); }),
		_driver.after(50, [&] {
			EXPECT_EQ(Saga::kPanelConverse, engine->_interface->getMode());
			EXPECT_EQ(0, choice(engine));
			// A click on the second line picks it.
			_driver.click(52 + 20, 148 + 16 + 4);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(20, choice(engine));
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaConverseTest, RepliesBreakAtSpacesAndTheListHoldsSixtyFourLines) {
	Saga::SagaEngine *engine = startConversation({});
	ASSERT_NE(nullptr, engine);
	Saga::Interface &panel = *engine->_interface;
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			panel.clearReplies();
			const std::string words = "BBBBBBBBBB BBBBBBBBBB BBB";
			EXPECT_FALSE(panel.addReply(words.c_str(), 7, 0, 0));
			ASSERT_EQ(2, panel.replyLineCount());
			EXPECT_EQ(std::string(panel.replyLine(0).text) + " " + panel.replyLine(1).text, words);
			EXPECT_EQ(1, panel.replyLine(1).lineNumber);
			EXPECT_EQ(0, panel.replyLine(1).replyNumber) << "both lines belong to the first reply";
			const int fontId = engine->_font->fontIdFor(Saga::kKnownFontSmall);
			for (int i = 0; i < 2; ++i)
				EXPECT_LE(engine->_font->textWidth(fontId, panel.replyLine(i).text, 0, 0), 196);
			// A word wider than a line stops the reply; the lines before it stay.
			EXPECT_TRUE(panel.addReply("BB BBBBBBBBBBBBBBBBBBBBBBBB", 8, 0, 0));
			EXPECT_EQ(3, panel.replyLineCount());
			EXPECT_EQ(1, panel.replyCount());
			for (int i = 3; i < 64; ++i)
				EXPECT_FALSE(panel.addReply("B", 9, 0, 0));
			EXPECT_TRUE(panel.addReply("B", 9, 0, 0)) << "a 65th line";
			EXPECT_EQ(64, panel.replyLineCount());
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// Four lines: "B", a reply of two lines, and "B" again. Pointing at the
// second line of the long reply lights both of its lines.
TEST_F(SagaConverseTest, TheLinesOfTheChosenReplyAreLitAndBulletsMarkEachReply) {
	const std::string longReply = std::string(19, 'B') + " B";
	Saga::SagaEngine *engine = startConversation({ { 1, 10 }, { 2, 20 }, { 1, 30 } }, { "zero", "B", longReply });
	ASSERT_NE(nullptr, engine);
	const int panelY = 148, textX = 52 + 9;
	auto top = [&](int line) { return panelY + 6 + 10 * line; };
	auto pixel = [](int x, int y) { return (int)sagaSystem().screenPixel(x, y); };
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			ASSERT_EQ(Saga::kPanelConverse, engine->_interface->getMode());
			ASSERT_EQ(4, engine->_interface->replyLineCount());
			_driver.moveMouse(100, top(2) + 5);
		}),
		_driver.afterFrames(2, [&] {
			struct Line {
				int text, bullet;
			};
			const Line lines[] = { { 147, 186 }, { 1, 186 }, { 1, 11 }, { 147, 186 } };
			for (int i = 0; i < 4; ++i) {
				SCOPED_TRACE(i);
				EXPECT_EQ(lines[i].text, pixel(textX + 3, top(i)));
				EXPECT_EQ(11, pixel(textX + 3, top(i) + 7)) << "the background";
				EXPECT_EQ(lines[i].bullet, pixel(52 + 2, top(i))) << "a bullet on each reply's first line";
				EXPECT_EQ(11, pixel(52, top(i))) << "the bullet column";
			}
			engine->_leftMouseButtonPressed = true;
		}),
		_driver.afterFrames(2, [&] {
			EXPECT_EQ(10, pixel(textX + 3, top(1) + 7)) << "held down, the chosen reply darkens";
			EXPECT_EQ(10, pixel(textX + 3, top(2) + 7));
			EXPECT_EQ(11, pixel(textX + 3, top(0) + 7));
			engine->_leftMouseButtonPressed = false;
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The second game's replies scroll by the same keys as the first game's;
// its arrows' own keys do not.
TEST_F(SagaConverseTest, TheSecondGamesRepliesScrollByDAndU) {
	Saga::SagaEngine *engine = startSecondGame();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Interface &panel = *engine->_interface;
	for (int i = 0; i < 6; ++i)
		ASSERT_FALSE(panel.addReply("reply", (uint16)i, 0, 0));
	panel.setMode(Saga::kPanelConverse);
	ASSERT_EQ(2, panel.replyEnd());
	struct Step {
		int key;
		int start;
	};
	const Step steps[] = { { 'd', 1 }, { ']', 1 }, { 'd', 2 }, { 'd', 2 }, { '[', 2 }, { 'u', 1 } };
	for (const Step &step : steps) {
		SCOPED_TRACE(step.key);
		EXPECT_FALSE(panel.onKey(step.key)) << "keys here are never reported as taken";
		EXPECT_EQ(step.start, panel.replyStart());
	}
}

// Pointing at a reply, pointing away and scrolling repaint the panel there
// and then: under a cutaway or a placard no frame would do it later.
TEST_F(SagaConverseTest, HighlightingAndScrollingRepaintThePanelAtOnce) {
	Saga::SagaEngine *engine =
		startConversation({ { 1, 10 }, { 2, 20 }, { 1, 30 }, { 1, 40 }, { 1, 50 } }, { "zero", "B", "BBBB" });
	ASSERT_NE(nullptr, engine);
	Saga::Interface &panel = *engine->_interface;
	const int panelY = 148, textX = 52 + 9;
	auto top = [&](int line) { return panelY + 6 + 10 * line; };
	auto back = [&](int x, int y) { return (int)*(const byte *)engine->_gfx->getBackBuffer().getBasePtr(x, y); };
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			ASSERT_EQ(Saga::kPanelConverse, panel.getMode());
			ASSERT_EQ(147, back(textX + 3, top(1)));
			panel.onMouse(Common::Point(100, top(1) + 5), Saga::kMouseMoved);
			EXPECT_EQ(1, back(textX + 3, top(1))) << "the reply pointed at is lit";
			panel.onMouse(Common::Point(300, top(1) + 5), Saga::kMouseMoved);
			EXPECT_EQ(147, back(textX + 3, top(1))) << "and goes out when the pointer leaves the lines";
			// Line 1 holds "BBBB": after one step up it shows on line 0.
			ASSERT_NE(147, back(textX + 3 + 6 * 3, top(0)));
			panel.scrollReplies(1);
			EXPECT_EQ(1, panel.replyStart());
			EXPECT_EQ(147, back(textX + 3 + 6 * 3, top(0))) << "the list moved up a line";
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// Pointing at an arrow makes it the hot button, which shows its hover look:
// the panel is repainted there and then, as for the lines.
TEST_F(SagaConverseTest, PointingAtAnArrowShowsItsHoverLookAtOnce) {
	// Main sprite n is a 2 x 2 block of colour 60 + n.
	std::vector<SpriteImageSpec> sprites;
	for (int n = 0; n < 6; ++n)
		sprites.push_back({ 0, 0, 2, 2, Bytes(4, (byte)(60 + n)) });
	Saga::SagaEngine *engine = startConversation(
		{ { 1, 10 }, { 1, 20 }, { 1, 30 }, { 1, 40 }, { 1, 50 }, { 1, 60 } }, { "zero", "B" }, &sprites);
	ASSERT_NE(nullptr, engine);
	Saga::Interface &panel = *engine->_interface;
	// The down arrow: up sprite 1, hover sprite 3.
	const int arrowX = 257, arrowY = 148 + 41;
	auto back = [&](int x, int y) { return (int)*(const byte *)engine->_gfx->getBackBuffer().getBasePtr(x, y); };
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			ASSERT_EQ(Saga::kPanelConverse, panel.getMode());
			ASSERT_EQ(2, panel.replyEnd());
			ASSERT_EQ(61, back(arrowX, arrowY)) << "the down arrow shows while lines are below";
			engine->_leftMouseButtonPressed = engine->_rightMouseButtonPressed = false;
			panel.onMouse(Common::Point(arrowX + 1, arrowY + 1), Saga::kMouseMoved);
			EXPECT_EQ(63, back(arrowX, arrowY)) << "the arrow pointed at shows its hover sprite";
			EXPECT_EQ(0, panel.replyStart()) << "an arrow not held does not scroll";
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace
