// Palette effects that scripts start: a timed fade of a colour range toward
// colours held in three strings, and the shadow table built from the room's
// palette; both seen in the colours the backend gets and in what a saved
// game carries on.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/temp_dir.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;

const int kFrameCounter = 100;
const int kVarTimerNext = 19;
const int kRedString = 10;
const int kFadeFirst = 4, kFadeEnd = 12;

// The colour the fade goes to for entry i and component c (never 0, so it
// fits a script's string).
byte fadeTarget(int i, int c) {
	return (byte)(30 + i * 13 + c * 71);
}

// Three strings of kFadeEnd bytes: the target reds, greens and blues.
Assembler &fadeStrings(Assembler &a) {
	for (int c = 0; c < 3; c++) {
		std::vector<byte> op = {0x27, 0x01, (byte)(kRedString + c)};
		for (int i = 0; i < kFadeEnd; i++)
			op.push_back(fadeTarget(i, c));
		op.push_back(0);
		a.raw(op);
	}
	return a;
}

// roomOps 15: fade entries first .. end - 1 toward the strings from
// kRedString on over time frames.
Assembler &fade(Assembler &a, int first, int end, int time) {
	return a.raw({0x33, 0x0F, (byte)kRedString, 0x00, (byte)first, (byte)end, 0x00, (byte)time});
}

struct PaletteGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	TempDir saves{"klermpalsaves"};
	DefaultSaveFileManager manager;

	~PaletteGame() { t.system.setSavefileManager(nullptr); }

	// Saved games go to a directory of their own, before start().
	void useSaves() {
		Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
		t.system.setSavefileManager(&manager);
	}

	void start(const KlermTest::Room &room, const std::function<void(Assembler &)> &script) {
		Assembler boot;
		boot.move(kVarTimerNext, 4).loadRoom(1);
		script(boot);
		size_t loop = boot.here();
		boot.breakHere().increment(kFrameCounter).jumpTo(loop);
		t.write(KlermTarget::roomGame(room, boot));
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
	}

	GameDriver::Step atFrame(int frame, std::function<void()> act) {
		return t.driver.when([this, frame] { return e->_klermVars[kFrameCounter] >= frame; }, std::move(act));
	}

	byte backend(int entry, int c) const { return t.system.palette()[entry * 4 + c]; }
};

KlermTest::Room room() {
	return KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 9));
}

byte roomColor(int entry, int c) {
	return KlermTest::testPalette()[entry * 3 + c];
}

TEST(KlermPalette, AFadeReachesItsTargetsOnItsLastFrameAndStops) {
	PaletteGame g;
	g.start(room(), [](Assembler &a) { fade(fadeStrings(a), kFadeFirst, kFadeEnd, 6); });
	GameDriver::Result r = g.t.driver.play(
	    {g.atFrame(2,
	               [&] {
		               // On the way every colour lies between where it began and
		               // its target, and not at either end.
		               for (int i = kFadeFirst; i < kFadeEnd; i++) {
			               for (int c = 0; c < 3; c++) {
				               const int from = roomColor(i, c), to = fadeTarget(i, c), now = g.backend(i, c);
				               if (from == to)
					               continue;
				               EXPECT_TRUE(from < to ? now > from && now < to : now < from && now > to)
				                   << "entry " << i << ": " << from << " -> " << now << " -> " << to;
			               }
		               }
	               }),
	     g.atFrame(12, [&] {
		     for (int i = 0; i < 20; i++) {
			     for (int c = 0; c < 3; c++) {
				     const byte want = i >= kFadeFirst && i < kFadeEnd ? fadeTarget(i, c) : roomColor(i, c);
				     EXPECT_EQ(want, g.backend(i, c)) << "entry " << i << " component " << c;
			     }
		     }
		     g.e->quitGame();
	     })},
	    20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermPalette, FadeStepsLandOnTheTargetFromAnyStartingColour) {
	PaletteGame g;
	g.start(room(), [](Assembler &a) { fadeStrings(a); });
	GameDriver::Result r = g.t.driver.play({g.atFrame(1, [&] {
		struct Case {
			int time;
			byte from;
		};
		// A one-frame fade lands at once; longer ones from below and above
		// their target (fadeTarget(5, 0) is 95) end exactly on it.
		const Case cases[] = {{1, 200}, {2, 0}, {7, 255}, {255, 96}};
		for (const Case &c : cases) {
			g.e->setPalColor(5, c.from, c.from, c.from);
			g.e->palManipulateInit(kRedString, 5, 6, c.time);
			int last = c.from;
			for (int step = 0; step < c.time; step++) {
				g.e->palManipulate();
				const int now = g.e->_currentPalette[5 * 3];
				// Every step goes toward the target and never past it.
				EXPECT_LE(abs(now - 95), abs(last - 95)) << "time " << c.time << ", step " << step;
				last = now;
			}
			EXPECT_EQ(95, g.e->_currentPalette[5 * 3]) << "time " << c.time;
			// Once done, nothing moves.
			g.e->setPalColor(5, 1, 1, 1);
			g.e->palManipulate();
			EXPECT_EQ(1, g.e->_currentPalette[5 * 3]) << "time " << c.time;
		}
		g.e->quitGame();
	})},
	                                       20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermPalette, AFadeWithoutItsStringsIsAClearError) {
	PaletteGame g;
	g.start(room(), [](Assembler &a) { fade(a, kFadeFirst, kFadeEnd, 6); });
	EXPECT_EXIT(g.t.driver.play({g.atFrame(3, [&] { g.e->quitGame(); })}, 20000), testing::ExitedWithCode(1),
	            "palManipulateInit\\(10,4,12,6\\): Cannot obtain string resources 10, 11 and 12");
}

TEST(KlermPalette, AShortTargetStringLeavesItsMissingEntriesAsTheyAre) {
	PaletteGame g;
	// The strings hold 12 entries; the fade asks for 20.
	g.start(room(), [](Assembler &a) { fade(fadeStrings(a), kFadeFirst, 20, 2); });
	GameDriver::Result r = g.t.driver.play({g.atFrame(6, [&] {
		EXPECT_EQ(fadeTarget(kFadeEnd - 1, 1), g.backend(kFadeEnd - 1, 1));
		// Past the strings' end the colour stays (the string's terminator is
		// entry 12's target).
		for (int i = kFadeEnd + 1; i < 20; i++)
			EXPECT_EQ(roomColor(i, 2), g.backend(i, 2)) << "entry " << i;
		g.e->quitGame();
	})},
	                                       20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermPalette, ASavedFadeGoesOnAfterLoading) {
	PaletteGame g;
	g.useSaves();
	g.start(room(), [](Assembler &a) { fade(fadeStrings(a), kFadeFirst, kFadeEnd, 40); });
	GameDriver::Result r = g.t.driver.play(
	    {g.atFrame(3, [&] { g.t.driver.key('1', '1', Common::KBD_ALT); }),
	     g.atFrame(6, [&] {
		     ASSERT_TRUE(g.saves.exists("klermtest.s01"));
		     // Back to the start of the fade, then the save: the fade picks up
		     // from the saved colours and still ends on its targets.
		     g.e->_paletteFadeSteps = 0;
		     for (int i = 0; i < 3 * 256; i++)
			     g.e->_currentPalette[i] = KlermTest::testPalette()[i];
		     g.t.driver.key('1', '1', Common::KBD_CTRL);
	     }),
	     g.atFrame(8,
	               [&] {
		               EXPECT_NE(0, g.e->_paletteFadeSteps);
		               const int c = kFadeFirst * 3;
		               EXPECT_NE(roomColor(kFadeFirst, 0), g.e->_currentPalette[c]);
	               }),
	     g.atFrame(60, [&] {
		     for (int i = kFadeFirst; i < kFadeEnd; i++)
			     EXPECT_EQ(fadeTarget(i, 2), g.backend(i, 2)) << "entry " << i;
		     g.e->quitGame();
	     })},
	    40000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermPalette, TheShadowTableTakesTheNearestOfItsColours) {
	// Entries 0..15 grey in steps of 16, the rest pure red.
	std::vector<byte> rgb(768, 0);
	for (int i = 0; i < 256; i++) {
		const byte grey = (byte)(i * 16);
		rgb[i * 3] = i < 16 ? grey : 255;
		rgb[i * 3 + 1] = i < 16 ? grey : 0;
		rgb[i * 3 + 2] = i < 16 ? grey : 0;
	}
	KlermTest::Room r = room();
	r.palette = rgb;
	PaletteGame g;
	// roomOps 12: half of every component, nearest among colours 0..15.
	g.start(r, [](Assembler &a) { a.raw({0x33, 0x0C, 128, 0, 128, 0, 128, 0, 0x00, 0, 15}); });
	GameDriver::Result res = g.t.driver.play({g.atFrame(2, [&] {
		// Grey k halved is grey k / 2; for an odd k two greys lie equally
		// near and the lower wins. Half a red is nearest to black.
		for (int i = 0; i < 256; i++) {
			const int want = i < 16 ? i / 2 : 0;
			EXPECT_EQ(want, g.e->_shadowPalette[i]) << "entry " << i;
		}
		g.e->quitGame();
	})},
	                                         20000);
	EXPECT_TRUE(res.ok()) << res.failure;
}

TEST(KlermPalette, AScriptsSaveRequestWritesItsOwnSlot) {
	PaletteGame g;
	g.useSaves();
	// roomOps 9: flag 1 saves; the slot operand 3 is not used. The frame
	// after, the script sees that its save was written.
	g.start(room(), [](Assembler &a) { a.breakHere().raw({0x33, 0x09, 1, 3}).breakHere().moveVar(102, 71); });
	GameDriver::Result r = g.t.driver.play({g.atFrame(4, [&] {
		EXPECT_TRUE(g.saves.exists("klermtest.c99"));
		EXPECT_FALSE(g.saves.exists("klermtest.s03"));
		EXPECT_EQ(201, g.e->_klermVars[102]);
		g.e->quitGame();
	})},
	                                       20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace
