// Screen transitions and the flashlight through the plugin on the headless
// system: the room appears piece by piece across the transitions' pauses
// and ends pixel for pixel; screen-off transitions pair with screen-on
// ones; a dark room shows only the flashlight's rectangle around the ego.

#include <gtest/gtest.h>

#include "test/engines/klerm/klerm_target.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;
using KlermTest::Picture;

const int kMainTop = 16;
const int kMainHeight = 128;
const int kFrameCounter = 100;
const int kVarTimerNext = 19;
const int kVarEgo = 1;

// A picture without colour 0, so that a black screen matches none of it.
Picture litPicture(unsigned seed) {
	Picture pic = KlermTest::detailedPicture(320, kMainHeight, 4, seed);
	for (byte &p : pic.pixels)
		p = (byte)(p + 1);
	return pic;
}

// roomOps 10: the exit effect and the entry effect.
Assembler &roomEffects(Assembler &a, int exitEffect, int entryEffect) {
	const int value = exitEffect | entryEffect << 8;
	return a.raw({0x33, 0x0A, (byte)(value & 0xFF), (byte)(value >> 8)});
}

struct EffectGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	Picture first = litPicture(3), second = litPicture(4);

	void start(const std::function<void(Assembler &)> &script) {
		Assembler boot;
		boot.move(kVarTimerNext, 4).move(kVarEgo, 1);
		script(boot);
		size_t loop = boot.here();
		boot.breakHere().increment(kFrameCounter).jumpTo(loop);
		KlermTest::Game game;
		game.rooms = {KlermTest::pictureRoom(1, first), KlermTest::pictureRoom(2, second)};
		game.scripts = {{1, 1, boot.code()}};
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
	}

	GameDriver::Step atFrame(int frame, std::function<void()> act) {
		return t.driver.when([this, frame] { return e->_klermVars[kFrameCounter] >= frame; }, std::move(act));
	}

	// Main-screen pixels of the backend that show the picture.
	int matching(const Picture &pic) const {
		int n = 0;
		for (int y = 0; y < kMainHeight; y++)
			for (int x = 0; x < 320; x++)
				n += t.system.screenPixel(x, kMainTop + y) == pic.at(x, y);
		return n;
	}
	int black() const {
		int n = 0;
		for (int y = 0; y < kMainHeight; y++)
			for (int x = 0; x < 320; x++)
				n += t.system.screenPixel(x, kMainTop + y) == 0;
		return n;
	}

	void play(std::vector<GameDriver::Step> steps) {
		GameDriver::Result r = t.driver.play(steps, 40000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
};

const int kMainPixels = 320 * kMainHeight;

TEST(KlermEffects, EveryScreenOnTransitionShowsTheRoomPieceByPiece) {
	for (int effect : {1, 2, 3, 4, 5, 6, 128, 130, 131, 132, 133, 134, 135}) {
		EffectGame g;
		g.start([&](Assembler &a) { roomEffects(a, 0, effect).loadRoom(1); });
		// At every pause of the transition: how much of the room shows.
		std::vector<int> progress;
		g.t.driver.setEveryWait([&] { progress.push_back(g.matching(g.first)); });
		g.play({g.atFrame(2, [&] {
			EXPECT_EQ(kMainPixels, g.matching(g.first)) << "effect " << effect;
			g.e->quitGame();
		})});
		bool partly = false;
		for (int p : progress)
			partly = partly || (p > 0 && p < kMainPixels);
		EXPECT_TRUE(partly) << "effect " << effect << " showed the room at once";
	}
}

TEST(KlermEffects, EffectOneHundredThirtyOneScrollsTheRoomInFromTheRight) {
	EffectGame g;
	g.start([](Assembler &a) { roomEffects(a, 0, 131).loadRoom(1); });
	bool checked = false;
	g.t.driver.setEveryWait([&] {
		if (checked || g.matching(g.first) == 0)
			return;
		checked = true;
		// After the first step: the right edge shows the room's first
		// columns (from column 1), the rest is still dark.
		const int step = 320 * 12 / 500;
		int wrong = 0;
		for (int y = 0; y < kMainHeight; y++)
			for (int x = 0; x < 320; x++) {
				const byte want = x >= 320 - step ? g.first.at(1 + x - (320 - step), y) : 0;
				wrong += g.t.system.screenPixel(x, kMainTop + y) != want;
			}
		EXPECT_EQ(0, wrong);
	});
	g.play({g.atFrame(2, [&] { g.e->quitGame(); })});
	EXPECT_TRUE(checked);
}

TEST(KlermEffects, LeavingARoomTurnsTheScreenOffBeforeTheNextOneComesOn) {
	EffectGame g;
	// Room 1 at once; then room 2 with a screen-off wipe and no screen-on
	// transition.
	g.start([](Assembler &a) { a.loadRoom(1).breakHere().breakHere(); roomEffects(a, 1, 0).loadRoom(2); });
	int mostlyBlack = 0;
	bool sawFirst = false;
	g.t.driver.setEveryWait([&] {
		const int firstShown = g.matching(g.first), dark = g.black();
		sawFirst = sawFirst || firstShown == kMainPixels;
		// Part of room 1 gone to black, part still there.
		if (sawFirst && dark > 0 && firstShown > 0)
			mostlyBlack++;
	});
	g.play({g.atFrame(3, [&] {
		EXPECT_EQ(kMainPixels, g.matching(g.second));
		g.e->quitGame();
	})});
	EXPECT_GT(mostlyBlack, 1);
}

TEST(KlermEffects, ScreenOffTransitionsPairWithScreenOnOnes) {
	// Its deaths come while the game's timer thread runs: each starts a
	// fresh process, since a child forked then can hang on a held lock.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EffectGame g;
	g.start([](Assembler &a) { a.loadRoom(1); });
	g.play({g.atFrame(2, [&] {
		ASSERT_EQ(kMainPixels, g.matching(g.first));
		// 129 turns the screen black at once.
		g.e->fadeOut(129);
		EXPECT_EQ(kMainPixels, g.black());
		// A second screen-off without a screen-on between shows nothing.
		std::vector<byte> marker(320 * kMainHeight, 9);
		g.t.system.copyRectToScreen(marker.data(), 320, 0, kMainTop, 320, kMainHeight);
		g.e->fadeOut(1);
		EXPECT_EQ(9, g.t.system.screenPixel(100, kMainTop + 50));
		// 129 turns nothing on, yet counts as a screen-on transition.
		g.e->fadeIn(129);
		EXPECT_EQ(9, g.t.system.screenPixel(100, kMainTop + 50));
		g.e->fadeOut(129);
		EXPECT_EQ(0, g.t.system.screenPixel(100, kMainTop + 50));

		// A skipped screen-on transition neither draws nor sends the palette.
		g.e->setPalColor(7, 1, 2, 3);
		g.e->_skipNextFadeIn = true;
		g.e->_virtScreens[0].setDirtyRange(0, kMainHeight);
		g.e->fadeIn(1);
		EXPECT_EQ(0, g.t.system.screenPixel(100, kMainTop + 50));
		EXPECT_NE(1, g.t.system.palette()[7 * 4]);
		EXPECT_FALSE(g.e->_skipNextFadeIn);
		EXPECT_EXIT(g.e->fadeIn(7), testing::ExitedWithCode(1), "Unknown screen effect, 7");
		EXPECT_EXIT(g.e->fadeOut(130), testing::ExitedWithCode(1), "fadeOut: default case 130");
		g.e->quitGame();
	})});
}

TEST(KlermEffects, ADarkRoomShowsTheFlashlightAroundTheEgo) {
	struct Case {
		const char *what;
		int egoX, egoY;
		int widthStrips, heightStrips;  // 0: the default 7 x 7
		int left, top;                   // where the rectangle lands
	};
	const Case cases[] = {
		{"the default size", 160, 80, 0, 0, 132, 52},
		{"a size the script set", 100, 60, 5, 3, 80, 48},
		// Near the left and bottom edges the rectangle stays inside.
		{"clamped to the screen", 10, 126, 0, 0, 0, 72},
	};
	for (const Case &c : cases) {
		EffectGame g;
		g.start([&](Assembler &a) {
			a.loadRoom(1).putActorInRoom(1, 1).putActor(1, c.egoX, c.egoY);
			if (c.widthStrips)
				a.raw({0x70, (byte)c.widthStrips, (byte)c.heightStrips, 1});
			// Room lights off (bit 2), the flashlight on (bit 4).
			a.lights(4);
		});
		const int w = (c.widthStrips ? c.widthStrips : 7) * 8, h = (c.heightStrips ? c.heightStrips : 7) * 8;
		const int corners[8] = {8, 6, 4, 3, 2, 2, 1, 1};
		g.play({g.atFrame(3, [&] {
			int wrong = 0;
			std::string first;
			for (int y = 0; y < kMainHeight; y++)
				for (int x = 0; x < 320; x++) {
					const int rx = x - c.left, ry = y - c.top;
					bool lit = rx >= 0 && rx < w && ry >= 0 && ry < h;
					if (lit) {
						const int row = ry < 8 ? ry : h - 1 - ry;
						if (row < 8 && (rx < corners[row] || rx >= w - corners[row]))
							lit = false;
					}
					const byte want = lit ? g.first.at(x, y) : 0;
					const byte got = g.t.system.screenPixel(x, kMainTop + y);
					if (got != want && wrong++ == 0)
						first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
				}
			EXPECT_EQ(0, wrong) << c.what << ", first at " << first;
			g.e->quitGame();
		})});
	}
}

} // End of anonymous namespace
