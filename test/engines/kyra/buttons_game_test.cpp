// The control panel's buttons through the plugin: the press and release
// of an inventory slot, taking, exchanging and putting back items, and the
// amulet's jewels.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/support/game_driver.h"
#include "test/support/test_system.h"

#include <functional>
#include <string>
#include <vector>

namespace {

int lastEffect(Kyra::KyraEngine &e) {
	return static_cast<Kyra::SoundNullDriver *>(e.sound())->lastEffect();
}

// A press held for a few frames, then the release, at the given places.
void pressAndRelease(Kyra1Play &g, std::vector<GameDriver::Step> &steps, int x, int y, int releaseX, int releaseY,
                     const std::function<void()> &afterwards) {
	GameDriver &driver = g.driver;
	steps.push_back(driver.after(200, [&g, x, y] {
		g.driver.moveMouse(x, y);
		g.sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, (int16)x, (int16)y));
	}));
	steps.push_back(driver.after(200, [&g, releaseX, releaseY] {
		g.driver.moveMouse(releaseX, releaseY);
		g.sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, (int16)releaseX, (int16)releaseY));
	}));
	steps.push_back(driver.after(300, afterwards));
}

TEST(Kyra1ButtonsTest, AnInventorySlotTakesGivesAndExchangesItemsOnRelease) {
	NullSoundScope nullSound;
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	Kyra::Screen &screen = *e.screen();
	uint8 *inventory = e.character(0).inventoryItems;
	std::vector<GameDriver::Step> steps;
	steps.push_back(g.driver.when([&] { return g.run.inFirstRoom(); }, [&] {
		inventory[3] = 12;
		inventory[4] = 14;
		e.drawInventorySlots(0);
	}).within(20000));
	// Slot 3 (value 5): the item comes to the pointer, the slot is cleared.
	pressAndRelease(g, steps, 160, 165, 160, 165, [&] {
		EXPECT_EQ(12, e.mouseItem());
		EXPECT_EQ(0xFF, inventory[3]);
		EXPECT_EQ(53, lastEffect(e));
		for (int y = 160; y <= 175; ++y)
			for (int x = 155; x <= 170; ++x)
				ASSERT_EQ(12, screen.getPagePixel(0, x, y)) << x << "," << y;
		EXPECT_EQ(8, g.sys.cursor().hotspotX);
	});
	// Slot 4 holds another item: they change places.
	pressAndRelease(g, steps, 180, 165, 180, 165, [&] {
		EXPECT_EQ(14, e.mouseItem());
		EXPECT_EQ(12, inventory[4]);
	});
	// Back into the empty slot 3: the pointer comes back.
	pressAndRelease(g, steps, 160, 165, 160, 165, [&] {
		EXPECT_EQ(-1, e.mouseItem());
		EXPECT_EQ(14, inventory[3]);
		EXPECT_EQ(50, lastEffect(e));
		EXPECT_EQ(1, g.sys.cursor().hotspotX);
	});
	// An empty slot with nothing carried only sounds.
	pressAndRelease(g, steps, 100, 185, 100, 185, [&] {
		EXPECT_EQ(-1, e.mouseItem());
		EXPECT_EQ(54, lastEffect(e));
	});
	// Released outside the slot: nothing, and the slot is idle again.
	pressAndRelease(g, steps, 180, 165, 230, 190, [&] {
		EXPECT_EQ(-1, e.mouseItem());
		EXPECT_EQ(12, inventory[4]);
		EXPECT_EQ(0u, e.controlPanelButton(5)->state);
		g.driver.quit();
	});
	GameDriver::Result r = g.driver.play(steps);
	ASSERT_TRUE(r.ok()) << r.failure;
}

TEST(Kyra1ButtonsTest, TheHitAreaTakesItsRightAndLowerEdgesAndListsAppendInOrder) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.playInFirstRoom([&] {
		// The control panel: button 0, then 1 to 14.
		int count = 0;
		for (Kyra::Button *b = e.mainButtonList(); b; b = b->next)
			EXPECT_EQ(e.controlPanelButton(count++), b);
		EXPECT_EQ(15, count);

		// A button that runs while held, on every walk.
		Kyra::Button held = {};
		held.x = 10;
		held.y = 170;
		held.width = 5;
		held.height = 5;
		held.callback = &Kyra::KyraEngine::amuletButtonCallback;
		struct Case {
			int x, y, result;
		};
		// The amulet callback answers 1 whatever it does. Presses on the
		// panel, where a release walks nowhere.
		for (const Case &c : { Case{ 15, 175, 1 }, Case{ 16, 175, 0 }, Case{ 10, 170, 1 }, Case{ 15, 176, 0 } }) {
			g.driver.moveMouse(c.x, c.y);
			g.sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, (int16)c.x, (int16)c.y));
			e.delay(20);
			EXPECT_EQ(c.result, e.handleButtonList(&held)) << c.x << "," << c.y;
			g.sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, (int16)c.x, (int16)c.y));
			e.delay(20);
		}
		EXPECT_EQ(&held, Kyra::KyraEngine::appendButton(nullptr, &held));
		EXPECT_EQ(&held, Kyra::KyraEngine::appendButton(&held, nullptr));
	});
	ASSERT_TRUE(r.ok()) << r.failure;
}

// Runs act once in the first room, on the engine, with the sound driver
// that keeps what it was asked.
void inFirstRoom(const std::function<void(Kyra::KyraEngine &)> &act) {
	NullSoundScope nullSound;
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.playInFirstRoom([&] { act(e); });
	ASSERT_TRUE(r.ok()) << r.failure;
}

TEST(Kyra1ButtonsTest, TheAmuletsJewelsWorkOnlyWhenShownPresentAndRested) {
	inFirstRoom([](Kyra::KyraEngine &e) {
		Kyra::Button *jewel2 = e.controlPanelButton(12);
		ASSERT_EQ(22, jewel2->value);
		// No amulet yet.
		EXPECT_EQ(1, e.amuletButtonCallback(jewel2));
		EXPECT_EQ(-1, lastEffect(e));

		e.setGameFlag(0x2D);
		// A jewel that is not there: the press shows the empty socket.
		EXPECT_EQ(1, e.amuletButtonCallback(jewel2));
		EXPECT_EQ(69, lastEffect(e));
		EXPECT_EQ(0, e.queryGameFlag(0xF1));

		// Jewel 2 in place: its power makes the player invisible and the
		// amulet rests.
		e.setGameFlag(0x57);
		EXPECT_EQ(1, e.amuletButtonCallback(jewel2));
		EXPECT_EQ(1, e.queryGameFlag(0xF1));
		EXPECT_EQ(3600, e.timer(Kyra::kTimerAmulet).countdown);
		EXPECT_TRUE(e.brandonStatusBits() & Kyra::kBrandonSpecialForm2);
		EXPECT_EQ(2700, e.timer(Kyra::kTimerSpecialForm2).countdown);
		EXPECT_EQ(272, e.tintValue());
		EXPECT_EQ(0, e._amuletBusy);

		// Resting: nothing but the player's remark.
		const int effect = lastEffect(e);
		EXPECT_EQ(1, e.amuletButtonCallback(jewel2));
		EXPECT_EQ(effect, lastEffect(e));
		EXPECT_EQ(3600, e.timer(Kyra::kTimerAmulet).countdown);

		// The glow ends the rest; the wisp jewel in room 5 lasts 7200.
		e.timerRedrawAmulet(Kyra::kTimerAmulet);
		EXPECT_EQ(0, e.queryGameFlag(0xF1));
		e.setGameFlag(0x58);
		e.setBrandonStatusBits(0);
		EXPECT_EQ(1, e.amuletButtonCallback(e.controlPanelButton(13)));
		EXPECT_TRUE(e.brandonStatusBits() & Kyra::kBrandonSpecialForm1);
		EXPECT_EQ(7200, e.timer(Kyra::kTimerSpecialForm1).countdown);
		EXPECT_EQ(8100, e.timer(Kyra::kTimerAmulet).countdown);
		EXPECT_EQ(1, e.queryGameFlag(0x9E));

		// An item on the pointer: put it down first.
		e.timerRedrawAmulet(Kyra::kTimerAmulet);
		e.createMouseItem(5);
		EXPECT_EQ(1, e.amuletButtonCallback(jewel2));
		EXPECT_EQ(0, e.queryGameFlag(0xF1));
	});
}

// The wisp jewel far from home fades the music out and starts the wisp's
// theme; in the final scene, while its beads fly or have hit, the amulet
// does nothing.
TEST(Kyra1ButtonsTest, TheWispJewelFarFromHomeChangesTheMusicAndTheFinalBeadsStopTheAmulet) {
	inFirstRoom([](Kyra::KyraEngine &e) {
		Kyra::SoundNullDriver &sound = *static_cast<Kyra::SoundNullDriver *>(e.sound());
		Kyra::Character &player = e.character(0);
		const uint16 room = player.sceneId;
		e.setGameFlag(0x2D);
		e.setGameFlag(0x58);
		e.setBrandonStatusBits(0);
		const int fadeOuts = sound.fadeOuts();
		player.sceneId = 150;
		EXPECT_EQ(1, e.amuletButtonCallback(e.controlPanelButton(13)));
		player.sceneId = room;
		EXPECT_EQ(fadeOuts + 1, sound.fadeOuts()) << "wander command 1";
		EXPECT_EQ(4, sound.loadedFile()) << "wander command 17: theme file 3 + 1";
		EXPECT_EQ(3, sound.track()) << "and its track 3";
		EXPECT_TRUE(e.brandonStatusBits() & Kyra::kBrandonSpecialForm1);
		EXPECT_EQ(18000, e.timer(Kyra::kTimerSpecialForm1).countdown) << "far from home the wisp lasts longer";

		e.timerRedrawAmulet(Kyra::kTimerAmulet);
		e.setBrandonStatusBits(0);
		e.setGameFlag(0x57);  // jewel 2 would act anywhere else
		for (int bead : { 4, 6 }) {
			SCOPED_TRACE(bead);
			ASSERT_EQ(0, e.queryGameFlag(0xF1));
			player.sceneId = 210;
			e._beadState = bead;
			EXPECT_EQ(1, e.amuletButtonCallback(e.controlPanelButton(12)));
			e._beadState = 0;
			player.sceneId = room;
			EXPECT_EQ(0, e.queryGameFlag(0xF1)) << "the amulet did not act";
			EXPECT_EQ(0, e.brandonStatusBits());
		}
	});
}

// A button on a screen dimension the game does not have stops the game,
// in the walk and in the drawing; so does an amulet remark whose list the
// release lacks.
TEST(Kyra1ButtonsTest, MissingScreenDimensionsAndAmuletListsAreFatal) {
	KyraRig rig;
	Kyra::KyraEngine &e = rig.started();
	Kyra::Button button = {};
	button.dimTableIndex = (uint16)e.screen()->screenDimTableCount();
	EXPECT_DEATH(e.showButtonState(&button), "button->dimTableIndex < _screen->_screenDimTableCount");
	EXPECT_DEATH(e.handleButtonList(&button), "list->dimTableIndex < _screen->_screenDimTableCount");

	// A release without the amulet's remark lists cannot say them.
	e.setGameFlag(0x2D);
	e.createMouseItem(5);
	ASSERT_EQ(5, e.mouseItem());
	EXPECT_DEATH(e.amuletButtonCallback(e.controlPanelButton(12)), "_putDownFirst");
}

} // End of anonymous namespace
