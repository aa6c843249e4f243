/*
 * Checks the boss key, which covers the game with a decoy picture until a key is pressed. The
 * fixture writes a release whose decoy is one flat colour with a palette entry of its own, so a
 * single pixel and a single palette byte tell whether it is shown. Three tests call the interface
 * or the input handling directly; the last one plays the game through the driver's timed steps, to
 * see the screen, pointer and sound change together.
 */
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "engines/saga/sndres.h"
#include "engines/saga/sound.h"

#include "test/engines/saga/chapter_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/strings_writer.h"

#include <stdlib.h>
#include <string.h>

using namespace SagaFixture;

namespace {

const size_t kBossPicture = 19;
// Both a pixel value and a palette index: the red part is byte 77 * 3 = 231 in the picture's
// palette, but 77 * 4 = 308 in the current palette, which has four bytes per colour.
const byte kBossColour = 77;

class SagaBossKeyTest : public SagaEngineTest {
protected:
	Saga::SagaEngine *startGame(int row) {
		GameSpec game;
		game.row = row;
		game.module = idleModuleSpec();
		Bytes palette(768, 0);
		palette[kBossColour * 3] = 200;
		game.resources[kBossPicture] = imageBytes(8, 8, palette, Bytes(64, kBossColour), false);
		// The second game's verb labels are main strings 2 to 9.
		const Saga::GameResourceNumbers &numbers = *Saga::description(row).resourceNumbers;
		// Twelve strings give indexes 0 to 11, enough to cover the labels.
		game.resources[numbers.mainStrings] = stringsTableBytes(std::vector<std::string>(12, "verb"), false);
		writeRelease(row, gameFiles(game));
		return start();
	}
};

TEST_F(SagaBossKeyTest, TheSecondGameShowsItsDecoyUntilAKey) {
	Saga::SagaEngine *engine = startGame(rowOf(Saga::kGameTypeSecond, Common::EN_ANY));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Interface &panel = *engine->_interface;
	panel.setMode(Saga::kPanelMain);
	// Gives the game's palette a red of 1 at the decoy's index, so that it differs from the
	// picture's 200 and the return of the old palette can be seen.
	engine->_gfx->setPaletteColor(kBossColour, 1, 2, 3);
	panel.bossKey();
	EXPECT_EQ(Saga::kPanelBoss, panel.getMode());
	EXPECT_EQ(Saga::kPanelMain, panel.modeBeforeBoss());
	EXPECT_TRUE(engine->_render->getFlags() & Saga::RF_DEMO_SUBST);
	EXPECT_EQ(kBossColour, *(const byte *)engine->_gfx->getBackBuffer().getBasePtr(3, 3));
	EXPECT_EQ(200, engine->_gfx->getCurrentPalette()[kBossColour * 4]);
	// A second press must not store the boss panel itself as the mode to return to, or the key
	// would lead back to the decoy.
	panel.bossKey();
	EXPECT_EQ(Saga::kPanelMain, panel.modeBeforeBoss()) << "a second press changes nothing";

	EXPECT_TRUE(panel.onKey('a'));
	EXPECT_EQ(Saga::kPanelMain, panel.getMode());
	// -1 means that no mode is kept, as the decoy is gone.
	EXPECT_EQ(-1, panel.modeBeforeBoss());
	EXPECT_FALSE(engine->_render->getFlags() & Saga::RF_DEMO_SUBST);
	EXPECT_EQ(1, engine->_gfx->getCurrentPalette()[kBossColour * 4]) << "the game's palette is back";
}

TEST_F(SagaBossKeyTest, F9HidesAnOpenDialogToo) {
	Saga::SagaEngine *engine = startGame(rowOf(Saga::kGameTypeSecond, Common::EN_ANY));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Interface &panel = *engine->_interface;
	panel.setMode(Saga::kPanelOption);
	// This press goes through the event queue and processInput, so it also checks that F9 reaches
	// the boss key while the option panel is open.
	_driver.key(Common::KEYCODE_F9);
	engine->processInput();
	EXPECT_EQ(Saga::kPanelBoss, panel.getMode());
	EXPECT_EQ(Saga::kPanelOption, panel.modeBeforeBoss());
}

TEST_F(SagaBossKeyTest, TheFirstGameHasNone) {
	Saga::SagaEngine *engine = startGame(0);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	// The main panel is the mode in which the second game does show its decoy, so the unchanged
	// mode is due to the game and not to the panel.
	engine->_interface->setMode(Saga::kPanelMain);
	engine->_interface->bossKey();
	EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode());
}

TEST_F(SagaBossKeyTest, F9InTheGameHidesThePointerAndSilencesTheEffectsUntilAKey) {
	GameSpec game = selectionGame();
	// The black palette is enough here, since the test compares colour indexes on the screen and
	// not colours.
	game.resources[kBossPicture] = imageBytes(8, 8, Bytes(768, 0), Bytes(64, kBossColour), false);
	game.module = idleModuleSpec();
	writeRelease(game.row, gameFiles(game));
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	_driver.setQuitAction([engine] { engine->_quit = true; });
	Saga::Interface &panel = *engine->_interface;
	// The steps run in order, each waiting for its time or condition. The waits give the game loop
	// time to act on a key before the next step looks at the result.
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] { _driver.key(Common::KEYCODE_ESCAPE, 27); }),
		_driver.when([&] { return engine->_scene->currentSceneNumber() == Selection::kScene; }, [&] {
			// A looping effect, loud enough to hear.
			Saga::SoundBuffer buffer = { 22050, 8, false, false, (byte *)malloc(4000), 4000, false };
			// 4000 bytes at 22050 samples a second last less than a fifth of a second, so the
			// effect has to loop to be heard still after the 800 ms below.
			memset(buffer.buffer, 0xF0, 4000);
			engine->_sound->playSound(buffer, 255, true);
			// The opening hid the pointer; the room's script would show it.
			engine->_gfx->showCursor(true);
			// The peak gathers until it is reset; this drops the intro's sound so that the next
			// check hears the effect.
			_driver.resetPeak();
		}).within(5000),
		// Past the scene's fade out and in again (320 ms each), which the
		// boss key waits out.
		_driver.after(800, [&] {
			EXPECT_GT(_driver.peak(), 1000) << "the effect plays";
			EXPECT_TRUE(sagaSystem().cursor().visible);
			_driver.key(Common::KEYCODE_F9, 0);
		}),
		_driver.after(100, [&] {
			EXPECT_EQ(Saga::kPanelBoss, panel.getMode());
			EXPECT_EQ(Saga::kPanelChapterSelection, panel.modeBeforeBoss());
			EXPECT_EQ(kBossColour, sagaSystem().screenPixel(3, 3)) << "the decoy is on the screen";
			EXPECT_FALSE(sagaSystem().cursor().visible) << "no pointer over the decoy";
			// Without this reset the loud samples from before F9 would still count and the silence
			// check would fail.
			_driver.resetPeak();
		}),
		_driver.after(500, [&] {
			EXPECT_EQ(0, _driver.peak()) << "the effect is paused";
			_driver.key((Common::KeyCode)'a', 'a');
		}),
		_driver.after(100, [&] {
			EXPECT_EQ(Saga::kPanelChapterSelection, panel.getMode());
			EXPECT_TRUE(sagaSystem().cursor().visible);
			// Starts again from silence, so the next check proves that the effect sounds after the
			// decoy has gone.
			_driver.resetPeak();
		}),
		_driver.after(200, [&] { EXPECT_GT(_driver.peak(), 1000) << "the effect goes on"; }),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace
