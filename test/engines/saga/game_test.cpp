/*
 * Plays a small made-up release of the first game and checks what the engine puts on the screen
 * and how it answers the keys. The fixture writes scripts, scene tables, a picture and a zone map
 * as resources, points the game at scene 1 and hands back the engine. The tests then either give
 * the driver timed steps to run while the game plays, or call processInput() and drawScene()
 * themselves for one exact frame. Expected screens are computed from the same picture and font
 * data the release was built from, and are compared as colour numbers, one byte a pixel.
 */
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/font.h"
#include "engines/saga/interface.h"
#include "engines/saga/gfx.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"

#include "test/engines/saga/font_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"
#include "gui/debugger.h"

using namespace SagaFixture;

namespace {

// Consecutive resource numbers from the first one free. Each is both the place where the bytes are
// stored and the number the scene's tables refer to, so the two stay in step.
enum : size_t {
	kDescriptor = kFirstFreeResource,
	kResourceList,
	kBackground,
	kObjectMap
};

const int kWidth = 320;
// Rows from here down to 200 lie outside the scene's picture, so tests probe y 150 for what must
// stay clear of it.
const int kSceneHeight = 137;

// A detailed picture: no two neighbouring pixels alike, none of colour 0.
Bytes roomPixels() {
	Bytes pixels((size_t)kWidth * kSceneHeight);
	// Steps of 7 across and 13 down, modulo 250, keep neighbours different, and the added 1 gives
	// the range 1 to 250. At (100, 60) the sum is 700 + 780 = 1480, which leaves 230 and so colour
	// 231. Tests rely on such values differing from the 0, 15, 17 or 99 they look for.
	for (int y = 0; y < kSceneHeight; ++y)
		for (int x = 0; x < kWidth; ++x)
			pixels[(size_t)y * kWidth + x] = (byte)(1 + (x * 7 + y * 13) % 250);
	return pixels;
}

Bytes roomPalette() {
	Bytes palette(768);
	// Each entry differs from the others and its three components follow different rules, so a
	// shifted or swapped palette shows up: entry 77 is 77, 38, 178.
	for (int i = 0; i < 256; ++i) {
		palette[i * 3] = (byte)i;
		palette[i * 3 + 1] = (byte)(i / 2);
		palette[i * 3 + 2] = (byte)(255 - i);
	}
	return palette;
}

// The first game starting in scene 1, whose entry script stores 9 in common
// variable 34 and whose scene script counts in variable 32 to 10.
class SagaGameTest : public SagaEngineTest {
protected:
	// With a font, every font of the release is that one; with a background,
	// the scene's picture resource holds those bytes.
	Saga::SagaEngine *startInScene(const FontSpec *font = nullptr, const Bytes *background = nullptr) {
		using namespace Op;
		ScriptAssembler code;
		code.label("none").enter(0).op(kReturnV);
		// The loop adds before it compares. At 9 the test 9 < 10 still jumps back; at 10 it fails
		// and the script returns, which leaves exactly 10 in the variable.
		code.label("scene").enter(0).label("loop").var(kIncV, Saga::kAddressCommon, 32).var(kGetInt, Saga::kAddressCommon, 32)
			.constint(10).op(kLt).jump(kJmpFalseV, "done").jump(kJmp, "loop");
		code.label("done").op(kReturnV);
		code.label("start").enter(0).constint(9).var(kPutIntV, Saga::kAddressCommon, 34).op(kReturnV);

		GameSpec game;
		// The order of these names gives the entry numbers: the descriptor's sceneScript 1 is
		// "scene" and its startScript 2 is "start".
		game.module = moduleSpec(code, { "none", "scene", "start" });
		// Scene 1 is the second entry of the table, so entry 0 has to be there as a filler.
		game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kDescriptor }, false);
		SceneDescriptorSpec descriptor;
		descriptor.resourceList = (int16)kResourceList;
		descriptor.sceneScript = 1;
		descriptor.startScript = 2;
		game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
		game.resources[kResourceList] = sceneResourceListBytes({ { (uint16)kBackground, 2 }, { (uint16)kObjectMap, 6 } }, false);
		game.resources[kBackground] = background ? *background : imageBytes(kWidth, kSceneHeight, roomPalette(), roomPixels(), false);
		// One zone with corners (100, 60) and (140, 90). Tests put the pointer at (120, 70) to be
		// inside it and look for the highlight at the corners.
		game.resources[kObjectMap] = objectMapBytes({ { 1, 0, 0, 0, { { { 100, 60 }, { 140, 90 } } } } }, false);
		// With each font resource replaced, the letters look the same whichever font number a text
		// ends up using.
		if (font)
			for (int i = 0; i < Saga::description(0).fontsCount; ++i)
				game.resources[Saga::description(0).fontDescriptions[i]] = fontBytes(*font, false);
		writeRelease(0, gameFiles(game));
		Common::ConfigManager::instance().set("start_scene", 1);
		Saga::SagaEngine *engine = start();
		// The action holds a plain pointer to this engine, so it may run only while that engine
		// exists. After a failed start there is nothing to set and the caller gets null.
		if (engine)
			_driver.setQuitAction([engine] { engine->_quit = true; });
		return engine;
	}
	// The offset counts bytes, not variables. The value is put together low byte first, and the
	// cast to int16 restores the sign of negative ones.
	int16 commonVar(Saga::SagaEngine *engine, int offset) {
		const byte *at = engine->_script->commonBuffer() + offset;
		return (int16)(at[0] | (at[1] << 8));
	}
	// The screen shows the room's picture in the room's colours.
	static void expectRoomOnScreen() {
		const Bytes pixels = roomPixels();
		// Mismatches are summed so that a wrong picture gives one failure with a count, not up to
		// 43840 separate ones.
		int wrong = 0;
		for (int y = 0; y < kSceneHeight; ++y)
			for (int x = 0; x < kWidth; ++x)
				wrong += sagaSystem().screenPixel(x, y) != pixels[(size_t)y * kWidth + x];
		EXPECT_EQ(0, wrong);
		EXPECT_EQ(0, sagaSystem().screenPixel(10, 150)) << "below the scene";
		// The system's palette has four bytes per colour, while the resource has three, hence the
		// different stride.
		EXPECT_EQ(77, sagaSystem().palette()[77 * 4]);
		EXPECT_EQ(255 - 77, sagaSystem().palette()[77 * 4 + 2]);
	}
	// Counts the pixels of the area that differ from an earlier screen; right and bottom are
	// exclusive. The earlier screen must be 320 wide and reach down to area.bottom, since it is
	// indexed without a check.
	static int changedPixels(const std::vector<byte> &before, const Common::Rect &area) {
		int changed = 0;
		for (int y = area.top; y < area.bottom; ++y)
			for (int x = area.left; x < area.right; ++x)
				changed += sagaSystem().screenPixel(x, y) != before[(size_t)y * kWidth + x];
		return changed;
	}
	// The small font with the other letters of "PAWS GAME", and a '!' so that
	// the glyphs fill the bitmap's rows as in the games' fonts.
	static FontSpec pauseLetters() {
		// 'A' and the space come from the small font. The added glyphs keep its height of 5 rows
		// and have an advance one more than their width, which leaves a single blank column
		// between letters.
		FontSpec font = smallFont();
		font.glyphs['!'] = { { "#", "#", "#", ".", "#" }, 2 };
		font.glyphs['P'] = { { "###.", "#..#", "###.", "#...", "#..." }, 5 };
		font.glyphs['W'] = { { "#...#", "#...#", "#.#.#", "#.#.#", ".#.#." }, 6 };
		font.glyphs['S'] = { { ".###", "#...", ".##.", "...#", "###." }, 5 };
		font.glyphs['G'] = { { ".###", "#...", "#.##", "#..#", ".###" }, 5 };
		font.glyphs['M'] = { { "#...#", "##.##", "#.#.#", "#...#", "#...#" }, 6 };
		font.glyphs['E'] = { { "####", "#...", "###.", "#...", "####" }, 5 };
		return font;
	}
	// The screen with the words of the pause over it: centred at y 90, their
	// ink in colour 1, outlined in colour 15 one pixel all round.
	static std::vector<byte> withPauseWords(std::vector<byte> screen, const FontSpec &font) {
		const std::string words = "PAWS GAME";
		// The advances of the nine characters add up to 42, so the width is 43 and the text starts
		// at (320 - 43) / 2 = 138.
		int width = 1;  // the outline's extra column
		for (char c : words)
			width += font.glyphs.at(c).advance;
		const int left = (kWidth - width) / 2, top = 90;
		// The whole outline goes down first and the ink second. In a single pass the outline
		// around one ink pixel would paint over ink already set beside it.
		for (int pass = 0; pass < 2; ++pass) {
			int x = left;
			for (char c : words) {
				// at() throws for a character the font lacks, so the words and the font have to
				// match. The space has no rows and only moves x on.
				const GlyphSpec &glyph = font.glyphs.at(c);
				for (int row = 0; row < (int)glyph.rows.size(); ++row)
					for (int column = 0; column < (int)glyph.rows[row].size(); ++column) {
						if (glyph.rows[row][column] != '#')
							continue;
						if (pass == 1) {
							screen[(size_t)(top + row) * kWidth + x + column] = 1;
							continue;
						}
						// Paints the full 3 by 3 block around the ink pixel, corners included, so
						// the outline covers rows 89 to 95.
						for (int dy = -1; dy <= 1; ++dy)
							for (int dx = -1; dx <= 1; ++dx)
								screen[(size_t)(top + row + dy) * kWidth + x + column + dx] = 15;
					}
				x += glyph.advance;
			}
		}
		return screen;
	}
	static std::vector<byte> screenCopy() {
		return std::vector<byte>(sagaSystem().screen(), sagaSystem().screen() + kWidth * 200);
	}
};

// Bytes that are no picture where the scene's background should be: the
// player is told in the dialog the other damaged files show, then the game
// ends with code 1 and the error naming the resource.
TEST_F(SagaGameTest, ABackgroundThatDoesNotDecodeShowsTheErrorDialogAndEndsWithCodeOne) {
	// A fixed formula keeps the bytes the same on each run, so the failure being tested does not
	// depend on chance.
	Bytes noise(1024);
	for (size_t i = 0; i < noise.size(); ++i)
		noise[i] = (byte)(i * 97 + 13);
	// The block runs in a child process, and the pattern is matched against what that process
	// writes to stderr. If the game does not end by itself, the closing exit(0) gives the wrong
	// code and the test fails.
	EXPECT_EXIT(
		{
			if (startInScene(nullptr, &noise)) {
				// The dialog waits for the player, so this hook presses Return for them whenever
				// the overlay is up. The caption is printed first, as stderr is the only way for
				// the parent process to learn of it.
				_driver.setEveryWait([] {
					TestSystem &system = sagaSystem();
					if (!system.overlayVisible())
						return;
					fprintf(stderr, "a dialog under the caption %s\n", system.windowCaption().c_str());
					system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
				});
				_driver.play({}, 3000);
			}
			exit(0);
		},
		::testing::ExitedWithCode(1), "a dialog under the caption Error.*Error loading background resource [0-9]+");
}

TEST_F(SagaGameTest, TheFirstSceneShowsAndRunsItsScripts) {
	Saga::SagaEngine *engine = startInScene();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	GameDriver::Result r = _driver.play({
		_driver.after(300, [&] {
			EXPECT_TRUE(engine->_scene->isSceneLoaded());
			EXPECT_EQ(1, engine->_scene->currentSceneNumber());
			expectRoomOnScreen();
			EXPECT_EQ(9, commonVar(engine, 34)) << "the entry script ran";
			EXPECT_EQ(10, commonVar(engine, 32)) << "the scene script ran to its end";
			// Both scripts end in a return, so no thread may be left behind once they are done.
			EXPECT_TRUE(engine->_script->threads().empty());
			// Below the scene the picture under it is not drawn: that is the
			// interface's place, colour 0 until the interface comes.
			*(byte *)engine->_render->getBackGroundSurface()->getBasePtr(10, 150) = 99;
			*(byte *)engine->_render->getBackGroundSurface()->getBasePtr(10, 100) = 99;
		}),
		_driver.after(50, [&] {
			// The picture itself has colour 121 here, so 99 can only come from the write in the
			// step before.
			EXPECT_EQ(99, sagaSystem().screenPixel(10, 100)) << "the screen shows the scene as it is now";
			EXPECT_EQ(0, sagaSystem().screenPixel(10, 150));
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaGameTest, DebugKeysAndThePause) {
	// The same letters go into the release and into the expected screen, so it can be compared
	// pixel for pixel.
	const FontSpec letters = pauseLetters();
	Saga::SagaEngine *engine = startInScene(&letters);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	std::vector<byte> room;
	uint32 pausedAt = 0;
	GameDriver::Result r = _driver.play({
		_driver.after(300, [&] {
			// Taken before any debug view is on; the later steps measure their changes against
			// this screen.
			room = screenCopy();
			_driver.key('z', 'z');
		}),
		_driver.after(100, [&] {
			EXPECT_TRUE(engine->_render->getFlags() & Saga::RF_RENDERPAUSE);
			const std::vector<byte> paused = withPauseWords(room, letters);
			EXPECT_EQ(0, changedPixels(paused, Common::Rect(0, 0, kWidth, 200))) << "PAWS GAME, and nothing else";
			EXPECT_GT(changedPixels(room, Common::Rect(0, 85, kWidth, 100)), 100);
			pausedAt = engine->_previousTicks;
			_driver.key('z', 'z');
		}),
		_driver.after(100, [&] {
			EXPECT_NE(pausedAt, engine->_previousTicks) << "the clock stays current while paused";
			EXPECT_EQ(0, changedPixels(room, Common::Rect(0, 0, kWidth, 200)));
			_driver.moveMouse(120, 70);
			_driver.key(Common::KEYCODE_F4);
		}),
		_driver.after(100, [&] {
			// The picture has 231 and 151 at these two corners, so colour 15 must come from the
			// highlight.
			EXPECT_EQ(15, sagaSystem().screenPixel(100, 60)) << "the zone under the pointer is highlighted";
			EXPECT_EQ(15, sagaSystem().screenPixel(140, 90));
			EXPECT_GT(changedPixels(room, Common::Rect(2, 2, 60, 10)), 5) << "its number";
			// Each view is switched off before the next one is switched on, so that a step sees
			// only the view it checks.
			_driver.key(Common::KEYCODE_F4);
			_driver.key(Common::KEYCODE_F2);
		}),
		_driver.after(100, [&] {
			EXPECT_EQ(17, sagaSystem().screenPixel(12, 12)) << "the palette test card";
			_driver.key(Common::KEYCODE_F2);
			_driver.key(Common::KEYCODE_F1);
		}),
		_driver.after(1500, [&] {
			EXPECT_GT(engine->_render->getFrameRate(), 0u);
			EXPECT_GT(changedPixels(room, Common::Rect(kWidth - 30, 2, kWidth, 10)), 3) << "the frame rate";
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The frame works with the pointer where it was as the frame began; the
// events of its own input step move it for the next one.
TEST_F(SagaGameTest, TheTextTestFollowsThePointerAsTheFrameBegan) {
	FontSpec font;
	font.glyphHeight = 2;
	// Every character in this range is a solid 2 by 2 block, so the number of changed pixels does
	// not hang on the shapes of the letters in the test text.
	for (int c = '!'; c <= 'z'; ++c)
		font.glyphs[c] = { { "##", "##" }, 3 };
	font.glyphs[' '] = { {}, 2 };
	Saga::SagaEngine *engine = startInScene(&font);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	GameDriver::Result r = _driver.play({
		_driver.after(300, [&] {
			const Bytes room = roomPixels();
			// Holds only the 137 rows of the scene, so the areas compared with it must end above
			// that; they end at 90 and 39.
			const std::vector<byte> before(room.begin(), room.end());
			// Input is processed between the two moves, so the frame begins with the pointer at
			// (150, 40). The later move to (10, 10) must not shift the text of this frame.
			_driver.moveMouse(150, 40);
			engine->processInput();
			_driver.moveMouse(10, 10);
			engine->_render->setFlag(Saga::RF_TEXT_TEST);
			engine->_render->drawScene();
			engine->_render->clearFlag(Saga::RF_TEXT_TEST);
			EXPECT_GT(changedPixels(before, Common::Rect(150, 40, 250, 90)), 20) << "the text where the frame began";
			EXPECT_EQ(0, changedPixels(before, Common::Rect(10, 10, 110, 39)));
			engine->_quit = true;
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaGameTest, APlacardHidesTheSceneButNotItsTexts) {
	Saga::SagaEngine *engine = startInScene();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::TextListEntry text;
	text.display = true;
	text.point = Common::Point(10, 150);
	text.knownColor = Saga::kKnownColorBrightWhite;
	text.effectKnownColor = Saga::kKnownColorBlack;
	text.font = Saga::kKnownFontSmall;
	text.text = "Hello";
	// Differs from the first entry only in its display flag and its place, 20 rows lower, so that
	// the two can be checked in separate areas.
	Saga::TextListEntry hidden = text;
	hidden.display = false;
	hidden.point = Common::Point(10, 170);
	std::vector<byte> room;
	GameDriver::Result r = _driver.play({
		_driver.after(300, [&] {
			room = screenCopy();
			engine->_scene->addTextEntry(text);
			engine->_scene->addTextEntry(hidden);
			engine->_render->setFlag(Saga::RF_PLACARD);
			// The scene stays as the last frame left it; only what lies over
			// it is drawn again.
			engine->_gfx->getBackBuffer().fillRect(Common::Rect(0, 0, kWidth, 200), 0);
		}),
		_driver.after(100, [&] {
			// The room has colour 1 here, so 0 shows that the scene was not drawn again over the
			// cleared back buffer.
			EXPECT_EQ(0, sagaSystem().screenPixel(50, 50)) << "no scene under a placard";
			EXPECT_GT(changedPixels(std::vector<byte>(kWidth * 200, 0), Common::Rect(10, 150, 60, 160)), 5);
			EXPECT_EQ(0, changedPixels(std::vector<byte>(kWidth * 200, 0), Common::Rect(0, 165, kWidth, 200)))
				<< "a text not shown stays in the list";
			EXPECT_EQ(2u, engine->_scene->textList().size());
			engine->_render->clearFlag(Saga::RF_PLACARD);
		}),
		_driver.after(100, [&] {
			// Clearing the flag is enough to bring the scene back; nothing has to be loaded again.
			EXPECT_EQ(room[50 * kWidth + 50], sagaSystem().screenPixel(50, 50));
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaGameTest, F1SwitchesTheActorsPaceAndBack) {
	Saga::SagaEngine *engine = startInScene();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	// The key changes two things together: the pace goes from 15 to 50 and back, and the frame
	// rate display goes on and off with it.
	EXPECT_EQ(15, engine->_actor->actionRate());
	_driver.key(Common::KEYCODE_F1);
	engine->processInput();
	EXPECT_EQ(50, engine->_actor->actionRate());
	EXPECT_TRUE(engine->_render->getFlags() & Saga::RF_SHOW_FPS);
	_driver.key(Common::KEYCODE_F1);
	engine->processInput();
	EXPECT_EQ(15, engine->_actor->actionRate());
	EXPECT_FALSE(engine->_render->getFlags() & Saga::RF_SHOW_FPS);
	// Any other pace counts as the fast one.
	engine->_actor->setActionRate(30);
	_driver.key(Common::KEYCODE_F1);
	engine->processInput();
	EXPECT_EQ(15, engine->_actor->actionRate());
}

TEST_F(SagaGameTest, TheConsoleKeysOpenTheConsole) {
	// The modifiers have to match exactly: Ctrl with 'd' opens the console, while 'd' alone or
	// with Ctrl and Shift does not.
	struct Case {
		int keycode;
		byte flags;
		bool opens;
	} cases[] = {
		{ '#', 0, true }, { '`', 0, true }, { '~', 0, true }, { 'd', Common::KBD_CTRL, true },
		{ 'd', 0, false }, { 'd', Common::KBD_CTRL | Common::KBD_SHIFT, false }, { 'r', 0, false },
	};
	for (const Case &c : cases) {
		// Each case starts a game of its own, so a console opened by one key cannot count for the
		// next.
		Saga::SagaEngine *engine = startInScene();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		_driver.key(c.keycode, (uint16)c.keycode, c.flags);
		engine->processInput();
		EXPECT_EQ(c.opens, engine->getDebugger()->isAttached()) << "key " << c.keycode << " flags " << (int)c.flags;
	}
}

TEST_F(SagaGameTest, WhileThePanelFadesOutOnlyTheBackgroundIsDrawn) {
	Saga::SagaEngine *engine = startInScene();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	GameDriver::Result r = _driver.play({
		_driver.after(300, [&] {
			_driver.moveMouse(120, 70);
			// Takes in the pointer move before the frame, so the pointer is already inside the
			// zone and only the fade can keep the highlight away.
			engine->processInput();
			engine->_render->setFlag(Saga::RF_OBJECTMAP_TEST);
			engine->_interface->setFadeMode(Saga::kFadeOut);
			engine->_render->drawScene();
			EXPECT_EQ(roomPixels()[60 * kWidth + 100], sagaSystem().screenPixel(100, 60)) << "no zone view while fading";
			// The zone view's flag stays set across both frames, so the fade mode is the only
			// difference between them.
			engine->_interface->setFadeMode(Saga::kNoFade);
			engine->_render->drawScene();
			EXPECT_EQ(15, sagaSystem().screenPixel(100, 60)) << "the zone view once the fade is over";
			engine->_render->clearFlag(Saga::RF_OBJECTMAP_TEST);
			engine->_quit = true;
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace
