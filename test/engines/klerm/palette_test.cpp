// Palette effects that scripts start: a timed fade of a colour range toward
// colours held in three strings, and the shadow table built from the room's
// palette; both seen in the colours the backend gets and in what a saved
// game carries on.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/klerm/detection.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/stack_game.h"
#include "test/support/temp_dir.h"

#include <algorithm>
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

namespace {

// A started game whose palette the tests below set up and read directly.
struct PaletteEngine {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	PaletteEngine() {
		Assembler boot;
		boot.breakHere();
		t.write(KlermTarget::bootGame(boot));
		e = t.start();
	}
	std::vector<int> color(int entry) const {
		const byte *p = e->_currentPalette + entry * 3;
		return {p[0], p[1], p[2]};
	}
};

TEST(KlermPalette, FixedPalettesFollowThePlatformAndTheRenderMode) {
	struct Case {
		const char *what;
		int version, platform, gameId;
		bool sixteenColors;
		int renderMode;
		int entry;
		std::vector<int> rgb;
		int untouched;  // an entry the palette does not set; -1: none
	};
	const Case cases[] = {
		{"NES", 1, Common::kPlatformNES, Klerm::GID_MANIAC, false, 0, 22, {255, 0, 0}, 64},
		{"C64", 1, Common::kPlatformC64, Klerm::GID_MANIAC, false, 0, 16, {255, 85, 255}, 17},
		{"Apple IIgs takes the C64's", 1, Common::kPlatformApple2GS, Klerm::GID_ZAK, false, 0, 3, {48, 230, 198}, 17},
		{"early PC", 1, Common::kPlatformPC, Klerm::GID_MANIAC, false, 0, 15, {85, 85, 85}, 17},
		{"early PC, zak", 1, Common::kPlatformPC, Klerm::GID_ZAK, false, 0, 15, {170, 170, 170}, 17},
		{"EGA", 4, Common::kPlatformPC, Klerm::GID_LOOM, true, 1, 9, {85, 85, 255}, 16},
		{"CGA", 4, Common::kPlatformPC, Klerm::GID_LOOM, true, 2, 1, {0, 168, 168}, 4},
		{"Hercules green", 4, Common::kPlatformPC, Klerm::GID_LOOM, true, 3, 1, {0, 255, 0}, 2},
		{"Hercules amber", 4, Common::kPlatformPC, Klerm::GID_LOOM, true, 4, 1, {174, 105, 56}, 2},
		{"Amiga mode", 4, Common::kPlatformPC, Klerm::GID_LOOM, true, 5, 12, {255, 136, 136}, 16},
		{"Atari ST by default", 4, Common::kPlatformAtariST, Klerm::GID_LOOM, true, 0, 10, {0, 255, 0}, 16},
		{"PC by default", 4, Common::kPlatformPC, Klerm::GID_LOOM, true, 0, 10, {85, 255, 85}, 16},
		{"256 colours: from the rooms", 5, Common::kPlatformPC, Klerm::GID_MONKEY2, false, 1, 9, {77, 77, 77}, 1},
	};
	PaletteEngine p;
	ASSERT_TRUE(p.e) << p.t.lastError();
	const Klerm::GameSettings game = p.e->_game;
	for (const Case &c : cases) {
		p.e->_game = game;
		p.e->_game.version = c.version;
		p.e->_game.platform = (Common::Platform)c.platform;
		p.e->_game.id = c.gameId;
		if (c.sixteenColors)
			p.e->_game.features |= Klerm::GF_16COLOR;
		p.e->_renderMode = c.renderMode;
		memset(p.e->_currentPalette, 77, sizeof(p.e->_currentPalette));
		p.e->resetPalette();
		EXPECT_EQ(c.rgb, p.color(c.entry)) << c.what;
		if (c.untouched >= 0) {
			EXPECT_EQ((std::vector<int>{77, 77, 77}), p.color(c.untouched)) << c.what;
		}
	}
	p.e->_game = game;
}

TEST(KlermPalette, EntriesAreCopiedSwappedAndFoundByColour) {
	PaletteEngine p;
	ASSERT_TRUE(p.e) << p.t.lastError();
	Klerm::KlermEngine *e = p.e;
	for (int i = 0; i < 256; i++)
		e->setPalColor(i, i, 255 - i, (i * 7) & 0xFF);
	e->copyPalColor(10, 20);
	EXPECT_EQ(p.color(20), p.color(10));
	e->swapPalColors(30, 40);
	EXPECT_EQ((std::vector<int>{40, 215, 24}), p.color(30));
	EXPECT_EQ((std::vector<int>{30, 225, 210}), p.color(40));
	EXPECT_EXIT(e->copyPalColor(256, 1), testing::ExitedWithCode(1), "copyPalColor: invalid values, 256, 1");
	EXPECT_EXIT(e->swapPalColors(-1, 1), testing::ExitedWithCode(1), "swapPalColors: invalid values, -1, 1");

	// Entry 53 is (53, 202, 115); the low two bits do not count, and the
	// first entry that matches wins.
	EXPECT_EQ(53, e->remapPaletteColor(53, 202, 115, -1));
	EXPECT_EQ(53, e->remapPaletteColor(54, 201, 114, -1));
	// 255 counts as 252: entry 252 is (252, 3, 228); its neighbour 253
	// lies farther.
	EXPECT_EQ(252, e->remapPaletteColor(255, 3, 228, -1));
	// Far from every entry, with a threshold: a white entry from 254 down
	// takes the colour.
	e->setPalColor(200, 255, 255, 255);
	const int taken = e->remapPaletteColor(0, 0, 252, 1);
	EXPECT_EQ(200, taken);
	EXPECT_EQ((std::vector<int>{0, 0, 252}), p.color(200));
}

TEST(KlermPalette, AShadowTableMapsItsRangeToTheNearestScaledColours) {
	PaletteEngine p;
	ASSERT_TRUE(p.e) << p.t.lastError();
	Klerm::KlermEngine *e = p.e;
	for (int i = 0; i < 256; i++)
		e->setPalColor(i, i, i, i);
	// Half of grey i is grey i / 2; with the low two bits not counting, the
	// first grey of its group of four (entry 0 is never chosen).
	e->setShadowPalette(0, 128, 128, 128, 100, 199);
	for (int i = 0; i < 256; i++) {
		const int want = (i < 100 || i > 199) ? i : std::max(1, (i / 2) & ~3);
		EXPECT_EQ(want, e->_shadowPalette[i]) << "entry " << i;
	}
	EXPECT_EXIT(e->setShadowPalette(0, 1, 1, 1, 0, 256), testing::ExitedWithCode(1),
	            "setShadowPalette: invalid range from 0 to 256");
	EXPECT_EXIT(e->setShadowPalette(8, 1, 1, 1, 0, 10), testing::ExitedWithCode(1), "setShadowPalette: invalid slot 8");
}

TEST(KlermPalette, NoirModeSendsTheColoursAsGrey) {
	PaletteEngine p;
	ASSERT_TRUE(p.e) << p.t.lastError();
	Klerm::KlermEngine *e = p.e;
	e->_game.id = Klerm::GID_SAMNMAX;
	e->writeVar(0x8000, 1);
	e->setPalColor(1, 255, 255, 255);
	e->setPalColor(2, 200, 0, 0);
	e->updatePalette();
	const byte *sent = p.t.system.palette();
	EXPECT_EQ(255, sent[1 * 4]);
	// 0.299 x 200 + 0.5 = 60.3
	EXPECT_EQ((std::vector<int>{60, 60, 60}), (std::vector<int>{sent[2 * 4], sent[2 * 4 + 1], sent[2 * 4 + 2]}));
	e->writeVar(0x8000, 0);
	e->setPalColor(2, 200, 0, 0);
	e->updatePalette();
	EXPECT_EQ(200, sent[2 * 4]);
	EXPECT_EQ(0, sent[2 * 4 + 1]);
}

} // End of anonymous namespace

namespace {

TEST(KlermPalette, TheLaterGamesScaleHueSaturationAndLightnessFromTheSavedPalette) {
	TestSystem system;
	const Klerm::DetectorResult result =
	    KlermTarget::unstartedGame("ft", Klerm::GID_FT, 8, 0, Common::kPlatformPC);
	Klerm::KlermEngine_v8 engine(&system, result);
	// setPalColor keeps version 8's saved palette too.
	engine.setPalColor(1, 255, 0, 0);
	engine.setPalColor(2, 0, 255, 0);
	engine.setPalColor(3, 100, 100, 100);
	engine.setPalColor(4, 10, 20, 30);
	struct Case {
		const char *what;
		int hue, saturation, lightness, entry;
		std::vector<int> rgb;
	};
	const Case cases[] = {
		{"unscaled red", 255, 255, 255, 1, {255, 0, 0}},
		// Green's hue of 120 halved is 60: yellow.
		{"green turned to yellow", 128, 255, 255, 2, {255, 255, 0}},
		{"grey half as light", 255, 255, 128, 3, {50, 50, 50}},
		{"grey twice as light stays a byte", 255, 255, 765, 3, {255, 255, 255}},
		// Lightness 255 without saturation: m2 = 255 x 255 / 510 = 127 and
		// m1 = 128, the truncating halves falling apart.
		{"red without saturation", 255, 0, 255, 1, {127, 128, 128}},
	};
	for (const Case &c : cases) {
		engine.adjustPaletteHSL(c.hue, c.saturation, c.lightness, 1, 4);
		const byte *p = engine._currentPalette + c.entry * 3;
		EXPECT_EQ(c.rgb, (std::vector<int>{p[0], p[1], p[2]})) << c.what;
		// The saved palette stays what was loaded.
		EXPECT_EQ(255, engine._savedPalette[1 * 3]);
	}
	// Darkening starts from the saved palette as well.
	engine.darkenPalette(128, 128, 128, 1, 1);
	EXPECT_EQ(128, engine._currentPalette[1 * 3]);
	EXPECT_EXIT(engine.adjustPaletteHSL(255, 255, 255, 0, 256), testing::ExitedWithCode(1), "adjustPaletteHSL: end");
}

} // End of anonymous namespace

namespace {

// The small-header rooms list sixteen cycles of 4 bytes (rate, first and
// last entry), all rotating backward; rates 0 and 0x0AAA and empty ranges
// are unused. The later rooms' 9-byte entries name their cycle.
TEST(KlermPalette, SmallHeaderRoomsListTheirCyclesInFourBytesEach) {
	PaletteEngine p;
	ASSERT_TRUE(p.e) << p.t.lastError();
	Klerm::KlermEngine *e = p.e;
	const Klerm::GameSettings game = e->_game;
	std::vector<byte> small(16 * 4, 0);
	const byte entries[][4] = {{0x01, 0x00, 10, 20}, {0x0A, 0xAA, 30, 40}, {0x00, 0x00, 50, 60},
	                           {0x00, 0x40, 70, 70}, {0x20, 0x00, 80, 90}};
	for (int i = 0; i < 5; i++)
		memcpy(&small[i * 4], entries[i], 4);
	e->_colorInCycle[200] = 1;
	e->_game.features |= Klerm::GF_SMALL_HEADER;
	e->initColorCycles(small.data(), small.data() + small.size());
	e->_game = game;
	const struct Case {
		int cycle;
		int delay, start, end;
	} cases[] = {{0, 16384 / 0x100, 10, 20}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 16384 / 0x2000, 80, 90}};
	for (const Case &c : cases) {
		const Klerm::ColorCycle &cycle = e->_colorCycles[c.cycle];
		EXPECT_EQ(c.delay, cycle.delay) << c.cycle;
		if (c.delay) {
			EXPECT_EQ(c.start, cycle.start) << c.cycle;
			EXPECT_EQ(c.end, cycle.end) << c.cycle;
			EXPECT_EQ(2, cycle.flags) << c.cycle << ": backward";
		}
	}
	EXPECT_EQ(1, e->_colorInCycle[200]) << "the small headers leave the cycled entries alone";

	// A later room: cycle 3 from 9 bytes, the list ended by 0.
	const std::vector<byte> later = {3, 0, 0, 0x00, 0x40, 0x00, 0x00, 100, 110, 0};
	e->initColorCycles(later.data(), later.data() + later.size());
	EXPECT_EQ(0, e->_colorCycles[0].delay);
	EXPECT_EQ(16384 / 0x40, e->_colorCycles[2].delay);
	EXPECT_EQ(0, e->_colorCycles[2].flags);
	EXPECT_EQ(0, e->_colorInCycle[200]);
	EXPECT_EQ(1, e->_colorInCycle[105]);
}

// A cycle turns the colours its shadow tables map to with the palette:
// one table up to version 6, all eight from version 7.
TEST(KlermPalette, ACycleTurnsEveryShadowTableOfItsVersion) {
	for (int version : {6, 7}) {
		SCOPED_TRACE(version);
		PaletteEngine p;
		ASSERT_TRUE(p.e) << p.t.lastError();
		Klerm::KlermEngine *e = p.e;
		const Klerm::GameSettings game = e->_game;
		e->setShadowPaletteSize(8 * 256);
		for (int t = 0; t < 8; t++)
			e->_shadowPalette[t * 256 + 50] = 10;
		memset(e->_colorCycles, 0, sizeof(e->_colorCycles));
		Klerm::ColorCycle &cycle = e->_colorCycles[0];
		cycle.delay = 1;
		cycle.start = 10;
		cycle.end = 12;
		// A tick at least: the cycle steps in this frame.
		e->VAR(e->VAR_TIMER_NEXT) = 4;
		e->_game.version = version;
		e->cyclePalette();
		e->_game = game;
		// Forward: 10 becomes 11 in every table the version turns.
		for (int t = 0; t < 8; t++)
			EXPECT_EQ(t == 0 || version >= 7 ? 11 : 10, e->_shadowPalette[t * 256 + 50]) << "table " << t;
	}
}

} // End of anonymous namespace

namespace {

// From version 6 a fade goes to a palette of the current room, not to
// three strings.
TEST(KlermPalette, FromVersion6AFadeGoesToAPaletteOfTheRoom) {
	StackGame g("tentacle", 6);
	KlermTest::StackAssembler boot;
	boot.loadRoom(1).stopObjectCode();
	KlermTest::Game game = g.game(boot);
	game.rooms[0] = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 200, 4, 3));
	game.rooms[0].entryCode.clear();
	game.rooms[0].exitCode.clear();
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	const std::vector<byte> room = KlermTest::testPalette();
	memset(g.e->_currentPalette + 3 * 3, 0, 10 * 3);
	g.e->palManipulateInit(0, 4, 12, 2);
	g.e->palManipulate();
	// Half way after the first of two steps.
	EXPECT_EQ(room[8 * 3 + 1] / 2, g.e->_currentPalette[8 * 3 + 1]);
	g.e->palManipulate();
	for (int i = 4; i < 12; i++)
		for (int c = 0; c < 3; c++)
			EXPECT_EQ(room[i * 3 + c], g.e->_currentPalette[i * 3 + c]) << i << " " << c;
	EXPECT_EQ(0, g.e->_currentPalette[3 * 3 + 1]) << "before the range";
	EXPECT_EQ(0, g.e->_currentPalette[12 * 3 + 1]) << "the end is not faded";
}

} // End of anonymous namespace

namespace {

// Which cycles turn in a frame, by how much and which way: a counter past
// its delay by several steps still turns one entry and keeps the rest; a
// cycle whose start lies past its end, or of delay 0, never turns.
TEST(KlermPalette, ACycleTurnsOneEntryAFrameAtMostAndOnlyWhenItIsValid) {
	PaletteEngine p;
	ASSERT_TRUE(p.e) << p.t.lastError();
	Klerm::KlermEngine *e = p.e;
	for (int i = 0; i < 256; i++)
		e->_currentPalette[i * 3] = (byte)i;
	memset(e->_colorCycles, 0, sizeof(e->_colorCycles));
	struct Setup {
		uint16 delay, flags;
		byte start, end;
	} setups[] = {{5, 0, 10, 12}, {1, 0, 22, 20}, {0, 0, 30, 32}, {5, 2, 40, 43}};
	for (int c = 0; c < 4; c++) {
		Klerm::ColorCycle &cycle = e->_colorCycles[c];
		cycle.delay = setups[c].delay;
		cycle.flags = setups[c].flags;
		cycle.start = setups[c].start;
		cycle.end = setups[c].end;
	}
	e->VAR(e->VAR_TIMER) = 12;
	e->VAR(e->VAR_TIMER_NEXT) = 4;
	e->updatePalette();
	e->cyclePalette();
	auto reds = [e](int first, int last) {
		std::vector<int> out;
		for (int i = first; i <= last; i++)
			out.push_back(e->_currentPalette[i * 3]);
		return out;
	};
	// Forward: the last entry comes first.
	EXPECT_EQ((std::vector<int>{12, 10, 11}), reds(10, 12));
	EXPECT_EQ(2, e->_colorCycles[0].counter) << "12 ticks on a delay of 5";
	EXPECT_EQ((std::vector<int>{20, 21, 22}), reds(20, 22));
	EXPECT_EQ((std::vector<int>{30, 31, 32}), reds(30, 32));
	// Backward: the first entry goes last.
	EXPECT_EQ((std::vector<int>{41, 42, 43, 40}), reds(40, 43));
	EXPECT_EQ(10, e->_paletteDirtyFirst);
	EXPECT_EQ(43, e->_paletteDirtyLast);
}

// Versions 5 and 6 keep an entry from 16 on whose new colour is near
// white; entry 15, those below it and the other versions take it.
TEST(KlermPalette, NearWhiteEntriesOfAPaletteBlockKeepTheirColourInVersions5And6) {
	PaletteEngine p;
	ASSERT_TRUE(p.e) << p.t.lastError();
	Klerm::KlermEngine *e = p.e;
	const Klerm::GameSettings game = e->_game;
	for (int version : {4, 5, 6}) {
		SCOPED_TRACE(version);
		std::vector<byte> block(21 * 3, 100);
		const byte nearWhite[3] = {255, 252, 253};
		for (int entry : {14, 15, 20})
			memcpy(&block[entry * 3], nearWhite, 3);
		block[19 * 3] = 251; // one component below 252: written
		block[19 * 3 + 1] = block[19 * 3 + 2] = 255;
		for (int i = 0; i < 21; i++)
			e->setPalColor(i, 1, 2, 3);
		e->_game.version = (byte)version;
		e->setPaletteFromPtr(block.data(), 21);
		e->_game = game;
		const bool keeps = version >= 5;
		EXPECT_EQ((std::vector<int>{255, 252, 253}), p.color(14));
		EXPECT_EQ((std::vector<int>{255, 252, 253}), p.color(15));
		EXPECT_EQ((std::vector<int>{251, 255, 255}), p.color(19));
		const std::vector<int> kept = {1, 2, 3}, written = {255, 252, 253};
		EXPECT_EQ(keeps ? kept : written, p.color(20));
	}
}

// A palette block of no colours still marks the changed range from entry 0
// on, as every palette block does: the next transfer starts at entry 0.
TEST(KlermPalette, APaletteOfNoColoursMarksTheRangeFromEntryZero) {
	PaletteEngine p;
	ASSERT_TRUE(p.e) << p.t.lastError();
	Klerm::KlermEngine *e = p.e;
	e->updatePalette();
	e->setPalColor(100, 1, 2, 3);
	const byte none[3] = {0, 0, 0};
	e->setPaletteFromPtr(none, 0);
	EXPECT_EQ(0, e->_paletteDirtyFirst);
	EXPECT_EQ(100, e->_paletteDirtyLast);
}

} // End of anonymous namespace
