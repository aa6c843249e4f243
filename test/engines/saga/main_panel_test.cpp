#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/isomap.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "graphics/cursorman.h"

#include "test/engines/saga/font_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/sprite_writer.h"
#include "test/engines/saga/strings_writer.h"

using namespace SagaFixture;

namespace {

const int kPanelY = 148;
// Sprite n of the panel's list is a 4 x 4 block of colour 100 + n.
const int kPanelSprites = 14;
const byte kItemColour = 90;
const byte kReminderColour = 91;
const uint16 kKey = Saga::kObjectIdBase + 1;

class SagaMainPanelTest : public SagaEngineTest {
protected:
	Saga::SagaEngine *startInRoom() {
		GameSpec game = roomGame();
		const Saga::GameResourceNumbers &numbers = *Saga::description(0).resourceNumbers;
		std::vector<SpriteImageSpec> panel;
		for (int n = 0; n < kPanelSprites; ++n)
			panel.push_back({ 0, 0, 4, 4, Bytes(16, (byte)(100 + n)) });
		game.resources[numbers.mainPanelSprites] = spriteListBytes(panel, false, false);
		// Sprite 0 is the items', 6 and 7 the save reminder's.
		std::vector<SpriteImageSpec> main(8, { 0, 0, 2, 2, Bytes(4, 1) });
		main[0] = { 0, 0, 6, 6, Bytes(36, kItemColour) };
		main[6] = { 0, 0, 6, 6, Bytes(36, kReminderColour) };
		game.resources[numbers.mainSprites] = spriteListBytes(main, false, false);
		// The pointer starts on bare floor, wherever an earlier test left it:
		// over the door or the rock it would name them in every sentence.
		_driver.moveMouse(10, 10);
		return startGameIn(game, 1);
	}
	void play(std::vector<GameDriver::Step> steps) {
		steps.push_back(_driver.after(50, [&] { _driver.quit(); }));
		const GameDriver::Result r = _driver.play(steps);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
	static byte pixel(int x, int y) { return sagaSystem().screenPixel(x, y); }
	static int verb(Saga::SagaEngine *engine, int kind) { return engine->_script->getVerbType(kind); }
};

TEST_F(SagaMainPanelTest, VerbKeysSelectTheVerbAndItsButtonShowsPressed) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	play({
		_driver.after(100, [&] {
			ASSERT_EQ(Saga::kPanelMain, engine->_interface->getMode());
			// Walk to is the active verb: its button (sprites 0 and 1) shows down.
			EXPECT_EQ(101, pixel(52, kPanelY + 4));
			EXPECT_EQ(102, pixel(52, kPanelY + 15)) << "Look At is up";
			engine->_script->_haveFirstObject = true;
			engine->_script->_pointedObjects[0] = kKey;
			_driver.key('l', 'l');
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(verb(engine, Saga::kVerbLookAt), engine->_script->_activeVerb);
			EXPECT_FALSE(engine->_script->_haveFirstObject) << "the sentence starts over";
			EXPECT_EQ(0, engine->_script->_pointedObjects[0]);
			EXPECT_EQ(103, pixel(52, kPanelY + 15)) << "Look At is down";
			EXPECT_EQ(100, pixel(52, kPanelY + 4)) << "Walk to is up";
			_driver.click(52 + 20, kPanelY + 37 + 4);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(verb(engine, Saga::kVerbTalkTo), engine->_script->_activeVerb) << "a click on Talk to";
		}),
	});
}

// While the room fades out, clicks go nowhere.
TEST_F(SagaMainPanelTest, ClicksDuringAFadeOutAreIgnored) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	Saga::Interface &panel = *engine->_interface;
	const Common::Point talkTo(52 + 20, kPanelY + 37 + 4);
	play({
		_driver.after(100, [&] {
			ASSERT_EQ(verb(engine, Saga::kVerbWalkTo), engine->_script->_activeVerb);
			panel.setFadeMode(Saga::kFadeOut);
			panel.onMouse(talkTo, Saga::kMouseLeftClick);
			EXPECT_EQ(verb(engine, Saga::kVerbWalkTo), engine->_script->_activeVerb);
			panel.setFadeMode(Saga::kNoFade);
			panel.onMouse(talkTo, Saga::kMouseLeftClick);
			EXPECT_EQ(verb(engine, Saga::kVerbTalkTo), engine->_script->_activeVerb);
		}),
	});
}

// The panel comes back from the options with no verb under the mouse lit.
TEST_F(SagaMainPanelTest, ComingBackToThePanelLeavesNoVerbLit) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	Saga::Interface &panel = *engine->_interface;
	const Saga::ButtonRecord &lookAt = panel.mainPanel().buttons[1];
	const Saga::ButtonRecord &open = panel.mainPanel().buttons[4];
	play({
		_driver.after(100, [&] {
			panel.onMouse(Common::Point(52 + 20, kPanelY + 15 + 4), Saga::kMouseMoved);
			ASSERT_EQ(&lookAt, panel.mainPanel().currentButton);
			EXPECT_EQ(1, lookAt.state);
			panel.setMode(Saga::kPanelOption);
			panel.setMode(Saga::kPanelMain);
			EXPECT_EQ(nullptr, panel.mainPanel().currentButton);
			EXPECT_EQ(0, lookAt.state);
			panel.onMouse(Common::Point(110 + 20, kPanelY + 4 + 4), Saga::kMouseMoved);
			EXPECT_EQ(1, open.state);
			EXPECT_EQ(0, lookAt.state) << "one verb lit at a time";
		}),
	});
}

// Scripts take the pointer with the interface and give it back with it.
TEST_F(SagaMainPanelTest, LockingHidesThePointerAndUnlockingBringsThePanelBack) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	Saga::Interface &panel = *engine->_interface;
	Graphics::CursorManager &cursor = Graphics::CursorManager::instance();
	play({
		_driver.after(100, [&] {
			ASSERT_EQ(Saga::kPanelMain, panel.getMode());
			ASSERT_TRUE(cursor.isVisible());
			panel.lock();
			EXPECT_FALSE(cursor.isVisible());
			EXPECT_EQ(Saga::kPanelNull, panel.getMode());
			EXPECT_EQ(0, panel.reminderState());
			panel.lock();
			EXPECT_EQ(Saga::kPanelNull, panel.getMode()) << "a second lock keeps the mode to come back to";
			panel.unlock();
			EXPECT_TRUE(cursor.isVisible());
			EXPECT_EQ(Saga::kPanelMain, panel.getMode());
			EXPECT_EQ(1, panel.reminderState()) << "the save reminder is back with the panel";
			engine->_gfx->showCursor(false);
			panel.unlock();
			EXPECT_TRUE(cursor.isVisible()) << "unlocking always shows the pointer";
		}),
	});
}

// Each change of mode paints the interface at once: the status line in every
// mode, and the inventory for as long as the panel is up, while a script
// holds the interface too.
TEST_F(SagaMainPanelTest, ModesPaintTheStatusLineAndTheInventoryOutlivesTheLock) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	Saga::Interface &panel = *engine->_interface;
	const int statusY = 137 + 1, statusBackground = 15;
	auto back = [&](int x, int y) -> byte & { return *(byte *)engine->_gfx->getBackBuffer().getBasePtr(x, y); };
	play({
		_driver.after(100, [&] {
			ASSERT_EQ(Saga::kPanelMain, panel.getMode());
			for (int mode : { (int)Saga::kPanelConverse, (int)Saga::kPanelNull, (int)Saga::kPanelMain }) {
				SCOPED_TRACE(mode);
				back(2, statusY) = 0;
				panel.setMode(mode);
				EXPECT_EQ(statusBackground, back(2, statusY));
			}
			engine->_actor->getObj(kKey)->_spriteResource = 0;
			panel.lock();
			panel.addItem(kKey);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(Saga::kPanelNull, panel.getMode());
			EXPECT_EQ(kItemColour, pixel(181 + 13, kPanelY + 6 + 9)) << "the item taken while locked shows";
			panel.unlock();
		}),
	});
}

TEST_F(SagaMainPanelTest, TheInventoryShowsItsItemsAndPointingAtOneLooksAtIt) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	play({
		_driver.after(100, [&] {
			for (int i = 0; i < 9; ++i) {
				engine->_actor->getObj((uint16)(Saga::kObjectIdBase + i))->_spriteResource = 0;
				engine->_interface->addItem((uint16)(Saga::kObjectIdBase + i));
			}
			_driver.moveMouse(181 + 13, kPanelY + 6 + 9);
		}),
		_driver.after(50, [&] {
			// The newest item fills the first cell, centred, the cell around it colour 11.
			EXPECT_EQ(kItemColour, pixel(181 + 13, kPanelY + 6 + 9));
			EXPECT_EQ(11, pixel(181 + 1, kPanelY + 6 + 1));
			EXPECT_EQ(11, pixel(213 + 13, kPanelY + 27 + 1));
			EXPECT_EQ(Saga::kObjectIdBase + 8, engine->_script->_hoverObject);
			EXPECT_EQ(verb(engine, Saga::kVerbLookAt), engine->_script->_rightVerb);
			EXPECT_EQ(verb(engine, Saga::kVerbLookAt), engine->_script->_leftVerb) << "walk to becomes look at";
			_driver.key('D', 'D');
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(1, engine->_interface->itemWindowStart()) << "one item a step";
			EXPECT_EQ(4, engine->_interface->itemWindowEnd());
			// Back in the room the right button's verb is the room's again.
			_driver.moveMouse(10, 10);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(0, engine->_script->_hoverObject);
			EXPECT_EQ(verb(engine, Saga::kVerbWalkTo), engine->_script->_leftVerb);
		}),
	});
}

TEST_F(SagaMainPanelTest, TheSaveReminderShowsBesideTheStatusLineAndOpensTheOptions) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	play({
		_driver.after(100, [&] {
			EXPECT_EQ(1, engine->_interface->reminderState());
			EXPECT_EQ(kReminderColour, pixel(314, 143)) << "its first sprite, centred in its place";
			_driver.click(314, 143);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(Saga::kPanelOption, engine->_interface->getMode());
			EXPECT_EQ(0, engine->_interface->reminderState());
		}),
	});
}

// A cutaway or a placard covers the room but not the panel strip: what a
// script changes in the inventory meanwhile shows at once, as no frame of
// those modes paints the interface.
TEST_F(SagaMainPanelTest, InventoryChangesShowUnderACutawayOrAPlacard) {
	struct Case {
		int mode;
		uint32 renderFlag;
	};
	const Case cases[] = { { Saga::kPanelCutaway, 0 }, { Saga::kPanelPlacard, Saga::RF_PLACARD } };
	const int cellX = 181 + 13, cellY = kPanelY + 6 + 9;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		_rig.startOver();
		Saga::SagaEngine *engine = startInRoom();
		ASSERT_NE(nullptr, engine);
		Saga::Interface &panel = *engine->_interface;
		play({
			_driver.after(100, [&] {
				engine->_actor->getObj(kKey)->_spriteResource = 0;
				panel.setMode(c.mode);
				if (c.renderFlag)
					engine->_render->setFlag(c.renderFlag);
				panel.addItem(kKey);
			}),
			_driver.after(50, [&] {
				EXPECT_EQ(kItemColour, pixel(cellX, cellY)) << "the item taken shows";
				panel.removeItem(kKey);
			}),
			_driver.after(50, [&] { EXPECT_EQ(11, pixel(cellX, cellY)) << "the item dropped is gone"; }),
		});
	}
}

// Lighting a verb, scrolling the items and pointing at an arrow repaint the
// panel there and then, not at the next frame.
TEST_F(SagaMainPanelTest, HighlightsAndScrollingRepaintThePanelAtOnce) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	Saga::Interface &panel = *engine->_interface;
	auto back = [&](int x, int y) -> byte & { return *(byte *)engine->_gfx->getBackBuffer().getBasePtr(x, y); };
	// Look At's button: 52, 15, 57 x 10; the active verb text is colour 96.
	auto litPixels = [&] {
		int n = 0;
		for (int y = kPanelY + 15; y < kPanelY + 25; ++y)
			for (int x = 52; x < 52 + 57; ++x)
				n += back(x, y) == 96;
		return n;
	};
	// The up arrow (306, 6) shows once the window has moved off the start.
	const int arrowX = 306 + 1, arrowY = kPanelY + 6 + 1;
	play({
		_driver.after(100, [&] {
			ASSERT_EQ(0, litPixels());
			panel.setVerbHighlight(verb(engine, Saga::kVerbLookAt), 1);
			EXPECT_GT(litPixels(), 0) << "the lit label is painted";
			panel.setVerbHighlight(verb(engine, Saga::kVerbLookAt), 0);
			EXPECT_EQ(0, litPixels()) << "and put out";

			for (int i = 0; i < 9; ++i) {
				engine->_actor->getObj((uint16)(Saga::kObjectIdBase + i))->_spriteResource = 0;
				panel.addItem((uint16)(Saga::kObjectIdBase + i));
			}
			panel.redraw();
			back(arrowX, arrowY) = 0;
			panel.scrollItems(1);
			EXPECT_EQ(1, panel.itemWindowStart());
			EXPECT_EQ(kItemColour, back(arrowX, arrowY)) << "the up arrow appears with the scroll";

			// Pointing at the arrow makes it the hot one: its hover look (sprite 2).
			back(arrowX, arrowY) = 0;
			panel.onMouse(Common::Point(arrowX, arrowY), Saga::kMouseMoved);
			EXPECT_EQ(1, back(arrowX, arrowY)) << "the arrow's hover look";
		}),
	});
}

} // End of anonymous namespace

namespace {

const size_t kWorldMap = 1686;
// sfShowMap of the first game.
const int kShowMap = 67;

class SagaWorldMapTest : public SagaEngineTest {
protected:
	// The room with a 16 x 16 map of colour 33 (red 200) and the cross-hair's
	// sprites 82 and 83 of colours 120 and 121.
	Saga::SagaEngine *startWithMap() {
		GameSpec game = roomGame();
		Bytes palette(768, 0);
		palette[33 * 3] = 200;
		game.resources[kWorldMap] = imageBytes(16, 16, palette, Bytes(256, 33), false);
		std::vector<SpriteImageSpec> main(84, { 0, 0, 2, 2, Bytes(4, 1) });
		main[82] = { 0, 0, 2, 2, Bytes(4, 120) };
		main[83] = { 0, 0, 2, 2, Bytes(4, 121) };
		game.resources[Saga::description(0).resourceNumbers->mainSprites] = spriteListBytes(main, false, false);
		return startGameIn(game, 1);
	}
};

TEST_F(SagaWorldMapTest, TheMapShowsItsPictureAndABlinkingCrossHairUntilAKey) {
	Saga::SagaEngine *engine = startWithMap();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	std::vector<byte> marks;
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			engine->_isoMap->setMapPosition(50, 60);
			callScriptFunction(engine, kShowMap, {});
			EXPECT_EQ(Saga::kPanelMap, engine->_interface->getMode());
			EXPECT_TRUE(engine->_render->getFlags() & Saga::RF_MAP);
			EXPECT_EQ(200, engine->_gfx->getCurrentPalette()[33 * 4]) << "the map's palette, faded in";
		}),
		_driver.after(100, [&] { marks.push_back(sagaSystem().screenPixel(50, 60)); }),
		_driver.afterFrames(1, [&] {
			marks.push_back(sagaSystem().screenPixel(50, 60));
			EXPECT_EQ(33, sagaSystem().screenPixel(5, 5)) << "the map's picture";
			_driver.key('a', 'a');
		}),
		_driver.after(100, [&] {
			EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode()) << "any key leaves it";
			EXPECT_FALSE(engine->_render->getFlags() & Saga::RF_MAP);
			EXPECT_NE(200, engine->_gfx->getCurrentPalette()[33 * 4]) << "the room's palette again";
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	ASSERT_EQ(2u, marks.size());
	EXPECT_NE(marks[0], marks[1]) << "the cross-hair's two looks alternate";
	EXPECT_TRUE((marks[0] == 120 || marks[0] == 121) && (marks[1] == 120 || marks[1] == 121));
}

// Outside the room the cross-hair is not drawn, but it blinks on unseen: a
// frame away from the room and back shows the look it had two frames before.
TEST_F(SagaWorldMapTest, TheCrossHairBlinksOnUnseenOutsideTheRoom) {
	Saga::SagaEngine *engine = startWithMap();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Interface &panel = *engine->_interface;
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			callScriptFunction(engine, kShowMap, {});
			ASSERT_EQ(Saga::kPanelMap, panel.getMode());
			Saga::Surface &back = engine->_gfx->getBackBuffer();
			auto at = [&](int x, int y) { return (int)*(byte *)back.getBasePtr(x, y); };
			engine->_isoMap->setMapPosition(50, 60);
			panel.drawMapMarker();
			const int before = at(50, 60);
			*(byte *)back.getBasePtr(50, 150) = 0;
			engine->_isoMap->setMapPosition(50, 150);
			panel.drawMapMarker();
			EXPECT_EQ(0, at(50, 150)) << "below the room nothing is drawn";
			engine->_isoMap->setMapPosition(50, 60);
			panel.drawMapMarker();
			EXPECT_EQ(before, at(50, 60));
			panel.drawMapMarker();
			EXPECT_NE(before, at(50, 60)) << "and the next frame the other look";
			_driver.key('a', 'a');
		}),
		_driver.after(100, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The keys the game answers itself leave the map as well.
TEST_F(SagaWorldMapTest, EscapeSpaceAndThePauseKeyLeaveTheMapToo) {
	for (int key : { (int)Common::KEYCODE_ESCAPE, (int)Common::KEYCODE_SPACE, (int)'z' }) {
		SCOPED_TRACE(key);
		_rig.startOver();
		Saga::SagaEngine *engine = startWithMap();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		const GameDriver::Result r = _driver.play({
			_driver.after(100, [&] {
				callScriptFunction(engine, kShowMap, {});
				ASSERT_EQ(Saga::kPanelMap, engine->_interface->getMode());
				_driver.key(key, (uint16)key);
			}),
			_driver.after(100, [&] {
				EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode());
				EXPECT_FALSE(engine->_render->getFlags() & Saga::RF_RENDERPAUSE) << "the key only left the map";
				_driver.quit();
			}),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

class SagaStatusLineTest : public SagaEngineTest {};

// The second game's story choice, chapter 8, shows no status line.
TEST_F(SagaStatusLineTest, TheSecondGamesLastChapterHasNoStatusLine) {
	Saga::SagaEngine *engine = startSecondGame();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Interface &panel = *engine->_interface;
	const int statusY = 304, background = 250;
	struct Case {
		int chapter;
		bool shown;
	};
	const Case cases[] = { { 7, true }, { 8, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.chapter);
		engine->_scene->setChapterNumber(c.chapter);
		Saga::Surface &back = engine->_gfx->getBackBuffer();
		*(byte *)back.getBasePtr(2, statusY + 1) = 0;
		panel.showStatusText(c.shown ? "shown" : "hidden", -1);
		// Chapter 7 takes its text; chapter 8 leaves the one before.
		EXPECT_STREQ("shown", panel.statusText());
		panel.drawStatusLine();
		EXPECT_EQ(c.shown ? background : 0, *(const byte *)back.getBasePtr(2, statusY + 1));
	}
}

class SagaSecondGameVerbsTest : public SagaEngineTest {};

// The second game's verbs are main strings 2 to 9, drawn without a shadow
// 12 pixels into their 114 x 30 buttons; Walk to's is at (106, 12).
TEST_F(SagaSecondGameVerbsTest, LabelsAreMainStringsWithoutAShadow) {
	GameSpec game;
	game.row = rowOf(Saga::kGameTypeSecond, Common::EN_ANY);
	game.module = idleModuleSpec();
	const Saga::SagaGameDescription &d = Saga::description(game.row);
	for (int i = 0; i < d.fontsCount; ++i)
		game.resources[d.fontDescriptions[i]] = fontBytes(smallFont(), false);
	std::vector<std::string> strings(12, "A");
	strings[2] = "B";  // verb 3, Walk to
	game.resources[d.resourceNumbers->mainStrings] = stringsTableBytes(strings, false);
	writeRelease(game.row, gameFiles(game));
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Interface &panel = *engine->_interface;
	panel.setMode(Saga::kPanelMain);
	const int x = 106 + (114 - 10) / 2 + 1, y = 328 + 12 + 12;
	auto at = [&](int px, int py) { return (int)*(const byte *)engine->_gfx->getBackBuffer().getBasePtr(px, py); };
	struct Case {
		int state;
		int colour;
	};
	// Verb text 253, lit 252.
	const Case cases[] = { { 0, 253 }, { 1, 252 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.state);
		panel.setVerbHighlight(3, c.state);
		panel.drawMainPanel();
		EXPECT_EQ(c.colour, at(x, y)) << "the label's first ink pixel";
		EXPECT_EQ(c.colour, at(x + 8, y + 4));
		EXPECT_NE(15, at(x + 1, y + 1)) << "no shadow inside the B";
		EXPECT_NE(15, at(x - 1, y + 5)) << "nor under it";
	}
}

} // End of anonymous namespace
