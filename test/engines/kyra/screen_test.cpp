// The screen: pages, regions, dirty rectangles, updates, palettes, the
// cursor and the screen effects.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/staticres.h"
#include "graphics/cursorman.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"

#include <string.h>

#include <functional>
#include <vector>

namespace {

using Kyra::SCREEN_W;

struct ScreenTest : public ::testing::Test {
	Kyra::Screen &start(Kyra::GameVariantFlags flags = KyraRig::flags()) {
		engine = &rig.started(flags);
		return *engine->screen();
	}
	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
};

TEST_F(ScreenTest, PagesComeInPairsAndOnlyThePairOfPageZeroIsShown) {
	Kyra::Screen &screen = start();
	EXPECT_EQ(screen.getPagePtr(0), screen.getPagePtr(1));
	EXPECT_EQ(screen.getPagePtr(14), screen.getPagePtr(15));
	EXPECT_NE(screen.getPagePtr(0), screen.getPagePtr(2));

	screen.updateScreen();
	screen.setPagePixel(1, 10, 20, 7);
	screen.setPagePixel(2, 11, 20, 8);
	EXPECT_EQ(7, screen.getPagePixel(0, 10, 20));
	EXPECT_EQ(1, screen.dirtyRectCount());
	screen.updateScreen();
	EXPECT_EQ(7, rig.system.screenPixel(10, 20));
	EXPECT_EQ(0, rig.system.screenPixel(11, 20));
	EXPECT_EQ(0, screen.dirtyRectCount());
}

TEST_F(ScreenTest, DirtyRectanglesAreClippedAndTheFiftyFirstMakesAFullUpdate) {
	Kyra::Screen &screen = start();
	screen.updateScreen();
	// Pixels that change outside the recorded rectangles stay unseen until
	// a full update copies the whole page.
	memset(screen.getPagePtr(0), 9, SCREEN_W * 200);
	screen.addDirtyRect(-10, 0, 20, 1);
	screen.addDirtyRect(310, 1, 20, 1);
	screen.addDirtyRect(400, 2, 20, 1);
	screen.addDirtyRect(0, 3, 0, 5);
	EXPECT_EQ(2, screen.dirtyRectCount());
	screen.updateScreen();
	EXPECT_EQ(9, rig.system.screenPixel(9, 0));
	EXPECT_EQ(0, rig.system.screenPixel(10, 0));
	EXPECT_EQ(9, rig.system.screenPixel(319, 1));
	EXPECT_EQ(0, rig.system.screenPixel(309, 1));

	for (int i = 0; i < 50; ++i)
		screen.addDirtyRect(i, 100, 1, 1);
	EXPECT_FALSE(screen.fullUpdatePending());
	screen.addDirtyRect(0, 150, 1, 1);
	EXPECT_TRUE(screen.fullUpdatePending());
	screen.updateScreen();
	EXPECT_EQ(9, rig.system.screenPixel(200, 199));
}

TEST_F(ScreenTest, CopyRegionKeepsColourZeroMirrorsAndClips) {
	Kyra::Screen &screen = start();
	byte *src = screen.getPagePtr(2);
	src[0] = 1;
	src[1] = 0;
	src[2] = 3;
	byte *dst = screen.getPagePtr(4);
	memset(dst, 5, 10);

	struct Case {
		int x2, w, flags;
		std::vector<byte> expected;  // destination columns 0 to 4
	};
	const Case cases[] = {
		{ 0, 3, 0, { 1, 5, 3, 5, 5 } },
		{ 0, 3, 4, { 1, 0, 3, 5, 5 } },
		{ 0, 3, 1, { 3, 5, 1, 5, 5 } },
		{ 0, 3, 1 | 4, { 3, 0, 1, 5, 5 } },
		// Clipped at the left edge: the source moves right by as much.
		{ -2, 3, 2, { 3, 5, 5, 5, 5 } },
	};
	for (const Case &c : cases) {
		memset(dst, 5, 10);
		screen.copyRegion(0, 0, c.x2, 0, c.w, 1, 2, 4, c.flags);
		EXPECT_EQ(c.expected, std::vector<byte>(dst, dst + 5)) << "flags " << c.flags << " x2 " << c.x2;
	}

	// x2 = -5 and w = 10 copies five columns from x1 + 5 to column 0.
	for (int i = 0; i < 10; ++i)
		src[SCREEN_W + i] = (byte)(20 + i);
	memset(dst + SCREEN_W, 0, 10);
	screen.copyRegion(0, 1, -5, 1, 10, 1, 2, 4, 2);
	EXPECT_EQ(std::vector<byte>({ 25, 26, 27, 28, 29, 0 }), std::vector<byte>(dst + SCREEN_W, dst + SCREEN_W + 6));
}

TEST_F(ScreenTest, AWideCopyKeepsColourZeroInEveryRunOfPixels) {
	Kyra::Screen &screen = start();
	// Runs of eight: all drawn, all clear, every third clear, then drawn
	// again, over a row longer than any run.
	std::vector<byte> row(48);
	for (int x = 0; x < 48; ++x) {
		const int run = x / 8;
		row[x] = run == 1 ? 0 : run == 2 && x % 3 == 0 ? 0 : (byte)(x + 1);
	}
	// What a copy leaves, pixel by pixel, from left to right: a copy
	// within one row of a page sees the pixels it has already drawn.
	auto copied = [](std::vector<byte> page, int from, int to, int w) {
		for (int i = 0; i < w; ++i) {
			if (page[from + i])
				page[to + i] = page[from + i];
		}
		return page;
	};
	struct Case {
		int srcPage, x1, x2, w;
	} cases[] = {
		{ 2, 0, 0, 48 }, { 2, 0, 5, 43 }, { 2, 3, 0, 37 }, { 2, 0, 200, 9 },
		// Within the destination page: rows that overlap and rows apart.
		{ 4, 0, 3, 40 }, { 4, 5, 0, 40 }, { 4, 0, 100, 48 },
		// Onto itself, and to the left by less than and more than eight.
		{ 4, 0, 0, 48 }, { 4, 1, 0, 47 }, { 4, 11, 2, 37 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "page " << c.srcPage << " from " << c.x1 << " to " << c.x2 << " width " << c.w);
		byte *src = screen.getPagePtr(c.srcPage);
		byte *dst = screen.getPagePtr(4);
		std::vector<byte> before(SCREEN_W, 7);
		memcpy(before.data(), row.data(), row.size());
		memcpy(dst, before.data(), SCREEN_W);
		memcpy(src, before.data(), SCREEN_W);
		std::vector<byte> expected;
		if (c.srcPage == 4) {
			expected = copied(before, c.x1, c.x2, c.w);
		} else {
			std::vector<byte> both(before);
			both.insert(both.end(), before.begin(), before.end());
			expected = copied(both, c.x1, SCREEN_W + c.x2, c.w);
			expected.erase(expected.begin(), expected.begin() + SCREEN_W);
		}
		screen.copyRegion(c.x1, 0, c.x2, 0, c.w, 1, c.srcPage, 4, 0);
		EXPECT_EQ(expected, std::vector<byte>(dst, dst + SCREEN_W));
	}
}

TEST_F(ScreenTest, ABlockCutByTheRightEdgeComesBackAsItWasSaved) {
	Kyra::Screen &screen = start();
	screen.setCurPage(2);
	uint8 *page = screen.getPagePtr(2);
	for (int y = 0; y < 3; ++y)
		for (int x = 304; x < 320; ++x)
			page[y * SCREEN_W + x] = (uint8)(x + y * 7);
	const std::vector<uint8> before(page, page + 3 * SCREEN_W);
	// Four columns from column 38: the page holds two of them.
	std::vector<uint8> saved(4 * 8 * 3, 0xEE);
	screen.copyCurPageBlock(38, 0, 4, 3, saved.data());
	screen.fillRect(0, 0, 319, 2, 0, 2);
	screen.copyFromCurPageBlock(38, 0, 4, 3, saved.data());
	EXPECT_EQ(before, std::vector<uint8>(page, page + 3 * SCREEN_W));
	// Rows keep the caller's width in the buffer.
	EXPECT_EQ(page[SCREEN_W + 304], saved[32]);
}

TEST_F(ScreenTest, LinesBoxesAndFills) {
	Kyra::Screen &screen = start();
	screen.setCurPage(2);
	// A slanted line is drawn as the horizontal line of its first row.
	screen.drawClippedLine(5, 10, 20, 50, 4);
	const byte *page = screen.getPagePtr(2);
	EXPECT_EQ(0, page[10 * SCREEN_W + 4]);
	for (int x = 5; x <= 20; ++x)
		EXPECT_EQ(4, page[10 * SCREEN_W + x]) << x;
	EXPECT_EQ(0, page[10 * SCREEN_W + 21]);
	EXPECT_EQ(0, page[11 * SCREEN_W + 5]);

	// Clamped to the screen.
	screen.drawClippedLine(300, -5, 300, 500, 6);
	EXPECT_EQ(6, page[0 * SCREEN_W + 300]);
	EXPECT_EQ(6, page[199 * SCREEN_W + 300]);

	screen.fillRect(1, 1, 3, 2, 9, 4);
	const byte *four = screen.getPagePtr(4);
	EXPECT_EQ(9, four[1 * SCREEN_W + 1]);
	EXPECT_EQ(9, four[2 * SCREEN_W + 3]);
	EXPECT_EQ(0, four[3 * SCREEN_W + 3]);
	EXPECT_EQ(0, four[1 * SCREEN_W + 4]);
}

TEST_F(ScreenTest, ThePriorityMaskGivesLayersAndBlockedRegions) {
	Kyra::Screen &screen = start();
	screen.setShapePages(5, 3);
	byte *mask = screen.getPagePtr(5);
	EXPECT_EQ(1, screen.getDrawLayer(50, 50));  // never below 1
	mask[49 * SCREEN_W + 45] = 0x83;
	EXPECT_EQ(3, screen.getDrawLayer(50, 50));
	EXPECT_EQ(0, screen.getShapeFlag1(45, 49));
	mask[49 * SCREEN_W + 57] = 7;
	EXPECT_EQ(7, screen.getDrawLayer(50, 50));
	// Column 58 is outside the 16 columns around x.
	mask[49 * SCREEN_W + 57] = 0;
	mask[49 * SCREEN_W + 58] = 7;
	EXPECT_EQ(3, screen.getDrawLayer(50, 50));
	// The rows above the feet, height lines up.
	mask[30 * SCREEN_W + 50] = 5;
	EXPECT_EQ(5, screen.getDrawLayer2(50, 50, 20));
	EXPECT_EQ(1, screen.getDrawLayer2(50, 50, 10));

	screen.blockOutRegion(100, 100, 2, 1);
	EXPECT_EQ(0, screen.getShapeFlag1(101, 100));
	EXPECT_EQ(1, screen.getShapeFlag1(102, 100));
	screen.blockInRegion(100, 100, 2, 1);
	EXPECT_EQ(1, screen.getShapeFlag1(101, 100));
}

TEST_F(ScreenTest, ThePageStoreGivesBackWhatWasStoredOnce) {
	Kyra::Screen &screen = start();
	screen.getPagePtr(6)[1000] = 42;
	screen.savePageToDisk("SEENPAGE.TMP", 6);
	screen.getPagePtr(6)[1000] = 0;
	screen.loadPageFromDisk("SEENPAGE.TMP", 6);
	EXPECT_EQ(42, screen.getPagePtr(6)[1000]);
	screen.getPagePtr(6)[1000] = 1;
	// The slot is empty after a restore: a second one changes nothing.
	testing::internal::CaptureStderr();
	screen.loadPageFromDisk("SEENPAGE.TMP", 6);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("was not stored"));
	EXPECT_EQ(1, screen.getPagePtr(6)[1000]);
}

TEST_F(ScreenTest, ThePaletteReachesTheSystemInEightBits) {
	Kyra::Screen &screen = start();
	screen.setPaletteIndex(3, 63, 32, 1);
	const byte *sys = rig.system.palette();
	EXPECT_EQ(255, sys[3 * 4 + 0]);
	EXPECT_EQ(128, sys[3 * 4 + 1]);
	EXPECT_EQ(5, sys[3 * 4 + 2]);
	EXPECT_EQ(63, screen.screenPalette()[9]);
	EXPECT_EQ(screen.currentPalette(), screen.getPalette(0));
	EXPECT_NE(screen.getPalette(1), screen.getPalette(3));
}

TEST_F(ScreenTest, AmigaPalettesOfSeveralThirtyTwoColourPartsRunOnThroughTheBlock) {
	Kyra::GameVariantFlags amiga = KyraRig::flags();
	amiga.platform = Common::kPlatformAmiga;
	Kyra::Screen &screen = start(amiga);
	// 256 colours of two bytes: red low nibble of the first, green and
	// blue the nibbles of the second; colour i is (i % 16, i / 16, 15).
	std::vector<byte> file;
	for (int i = 0; i < 256; ++i) {
		file.push_back((byte)(i % 16));
		file.push_back((byte)((i / 16) << 4 | 15));
	}
	struct Case {
		int slot, colours;
	};
	for (const Case &c : { Case{ 0, 256 }, Case{ 0, 64 }, Case{ 5, 256 } }) {
		memset(screen.getPalette(0), 0x3F, 1248);
		screen.loadPalette(file.data(), screen.getPalette(c.slot), c.colours * 2);
		const byte *block = screen.getPalette(0);
		const int first = c.slot * 32;
		for (int i = 0; i < c.colours; ++i) {
			const byte expected[3] = { (byte)(i % 16 * 4), (byte)(i / 16 * 4), 60 };
			ASSERT_EQ(0, memcmp(expected, block + (first + i) * 3, 3)) << "slot " << c.slot << " colour " << i;
		}
		if (first + c.colours < 416) {
			EXPECT_EQ(0x3F, block[(first + c.colours) * 3]) << "slot " << c.slot << ": the colour after the last";
		}
	}
	// The intro's colours 32 to 63 become the shown ones by a copy within
	// the block.
	screen.loadPalette(file.data(), screen.getPalette(0), 128);
	EXPECT_EQ(0, memcmp(screen.getPalette(0) + 96, screen.getPalette(1), 96));
}

TEST_F(ScreenTest, FadesStepTowardsTheTargetInTimedSteps) {
	Kyra::Screen &screen = start();
	std::vector<byte> target(768, 0);
	for (int i = 0; i < 768; i += 3)
		target[i] = 63;

	int delays = 0;
	rig.system.setDelayHook([&](uint) { ++delays; });
	const uint32 start = rig.system.getMillis();
	screen.fadePalette(target.data(), 60);
	const uint32 took = rig.system.getMillis() - start;
	EXPECT_EQ(63, screen.screenPalette()[0]);
	// delayInc 243, steps of 3 and 729: 21 steps of 2 or 3 ticks of 1/60 s.
	EXPECT_GE(took, 950u);
	EXPECT_LE(took, 1100u);

	// Fading to what is shown returns without waiting.
	delays = 0;
	screen.fadePalette(target.data(), 60);
	EXPECT_EQ(0, delays);

	// Delay 0 is one step.
	std::vector<byte> black(768, 0);
	screen.fadePalette(black.data(), 0);
	EXPECT_EQ(0, screen.screenPalette()[0]);

	// A quit request shows the target at once.
	engine->quitGame();
	screen.fadePalette(target.data(), 255);
	EXPECT_EQ(63, screen.screenPalette()[0]);
}

TEST_F(ScreenTest, AFadeWhoseStepDelayComesOutNegativeDoesNotWait) {
	// Delays of 128 and more make the 16-bit step delay negative: the steps
	// then come one after the other, with no wait between them.
	Kyra::Screen &screen = start();
	std::vector<byte> target(768, 0);
	for (int i = 0; i < 768; i += 3)
		target[i] = 63;

	int delays = 0;
	rig.system.setDelayHook([&](uint) {
		// A wait the fade never ends by itself is cut short here.
		if (++delays == 5000)
			engine->quitGame();
	});
	const uint32 start = rig.system.getMillis();
	screen.fadePalette(target.data(), 200);
	EXPECT_FALSE(engine->quitRequested());
	EXPECT_LT(rig.system.getMillis() - start, 1000u);
	EXPECT_EQ(63, screen.screenPalette()[0]);
}

TEST_F(ScreenTest, AFadeStepWithAZeroWaitStillReadsTheInput) {
	// Delay 0 fades in one step whose wait is 0 ms: the engine's wait still
	// makes its one pass over the input, so a quit given meanwhile is seen.
	Kyra::Screen &screen = start();
	std::vector<byte> target(768, 0);
	for (int i = 0; i < 768; i += 3)
		target[i] = 63;

	rig.system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	const uint32 passes = engine->eventPasses();
	screen.fadePalette(target.data(), 0);
	EXPECT_EQ(63, screen.screenPalette()[0]);
	EXPECT_EQ(passes + 1, engine->eventPasses());
	EXPECT_EQ(0u, rig.system.pendingEventCount());
	EXPECT_TRUE(engine->quitRequested());
}

TEST_F(ScreenTest, HiddenCursorsNestAndTheCursorIsTheShape) {
	Kyra::Screen &screen = start();
	const byte pixel = 1;
	CursorMan.replaceCursor(&pixel, 1, 1, 0, 0);
	CursorMan.showMouse(false);
	screen.showMouse();  // the count starts at 1: this shows it
	EXPECT_TRUE(rig.system.cursor().visible);
	EXPECT_EQ(0, screen.mouseLockCount());
	screen.showMouse();
	EXPECT_EQ(0, screen.mouseLockCount());

	screen.hideMouse();
	screen.hideMouse();
	screen.showMouse();
	EXPECT_FALSE(rig.system.cursor().visible);
	screen.showMouse();
	EXPECT_TRUE(rig.system.cursor().visible);

	// A cursor is the shape plus two columns.
	screen.setAnimBlockPtr(3750);
	screen.setCurPage(2);
	screen.fillRect(0, 0, 3, 2, 0, 2);
	screen.setPagePixel(2, 0, 0, 7);
	screen.setPagePixel(2, 3, 2, 9);
	byte *shape = screen.encodeShape(0, 0, 4, 3, 0);
	screen.setMouseCursor(1, 2, shape);
	const TestSystem::CursorState &cursor = rig.system.cursor();
	EXPECT_EQ(6u, cursor.w);
	EXPECT_EQ(3u, cursor.h);
	EXPECT_EQ(1, cursor.hotspotX);
	EXPECT_EQ(2, cursor.hotspotY);
	EXPECT_EQ(0, cursor.keycolor);
	EXPECT_EQ(7, cursor.image[0]);
	EXPECT_EQ(9, cursor.image[2 * 6 + 3]);
	EXPECT_EQ(0, cursor.image[5]);
	delete[] shape;
}

TEST_F(ScreenTest, TheShuffleWritesEveryPixelOnceAndKeepsTransparentOnes) {
	// Rectangles wider than tall wrap their rows several times in a step.
	struct Case {
		int x, y, w, h;
		bool transparent;
	};
	const Case cases[] = { { 8, 8, 40, 30, true }, { 0, 0, SCREEN_W, 200, false }, { 5, 100, 300, 20, false },
		                   { 300, 10, 10, 150, true }, { 20, 30, 1, 1, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
		Kyra::Screen &screen = start();
		// Colour 1 is the screen's before: the picture has none of it, and a
		// single pixel of colour 0.
		std::vector<byte> room = roomPicture(3);
		for (byte &b : room)
			b = b <= 1 ? 2 : b;
		room[(c.y + c.h / 2) * SCREEN_W + c.x + c.w / 2] = 0;
		memcpy(screen.getPagePtr(2), room.data(), room.size());
		memset(screen.getPagePtr(0), 1, SCREEN_W * 200);
		// Each step shows one more pixel of every column: after step i the
		// screen holds (i + 1) * w pixels of the picture. A step waits in
		// more than one delay; the pixels shown grow at each step.
		std::vector<int> shown;
		rig.system.setDelayHook([&](uint) {
			int n = 0;
			for (int y = c.y; y < c.y + c.h; ++y)
				for (int x = c.x; x < c.x + c.w; ++x)
					n += rig.system.screenPixel(x, y) != 1;
			if (shown.empty() || shown.back() != n)
				shown.push_back(n);
		});
		screen.shuffleScreen(c.x, c.y, c.w, c.h, 2, 0, 1, c.transparent);
		rig.system.setDelayHook(nullptr);
		ASSERT_EQ((size_t)c.h, shown.size());
		for (int i = 0; i < c.h; ++i) {
			EXPECT_GE(shown[i], (i + 1) * c.w - 1) << "step " << i;
			EXPECT_LE(shown[i], (i + 1) * c.w) << "step " << i;
		}
		for (int y = c.y; y < c.y + c.h; ++y)
			for (int x = c.x; x < c.x + c.w; ++x) {
				const bool hole = x == c.x + c.w / 2 && y == c.y + c.h / 2;
				const byte expected = hole && c.transparent ? 1 : room[y * SCREEN_W + x];
				ASSERT_EQ(expected, screen.getPagePixel(0, x, y)) << x << "," << y;
			}
		if (c.x + c.w < SCREEN_W) {
			EXPECT_EQ(1, screen.getPagePixel(0, c.x + c.w, c.y));
		}
		EXPECT_EQ(room[c.y * SCREEN_W + c.x], rig.system.screenPixel(c.x, c.y));
	}
}

TEST_F(ScreenTest, AShuffleStepWithNothingLeftToWaitStillReadsTheInput) {
	// With 0 ticks a step has 0 ms left to wait out: the engine's wait still
	// makes its pass over the input, so a quit given meanwhile ends the
	// dissolve after its first step and the rest is copied at once.
	Kyra::Screen &screen = start();
	memset(screen.getPagePtr(2), 5, SCREEN_W * 200);
	memset(screen.getPagePtr(0), 1, SCREEN_W * 200);
	rig.system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	const uint32 passes = engine->eventPasses();
	screen.shuffleScreen(8, 8, 16, 4, 2, 0, 0, false);
	EXPECT_EQ(passes + 1, engine->eventPasses());
	EXPECT_EQ(0u, rig.system.pendingEventCount());
	EXPECT_TRUE(engine->quitRequested());
	for (int y = 8; y < 12; ++y)
		for (int x = 8; x < 24; ++x)
			ASSERT_EQ(5, screen.getPagePixel(0, x, y)) << x << "," << y;
}

TEST_F(ScreenTest, StripShufflesTreatEvenAndNineteenAsTheirNeighbours) {
	struct Case {
		int asked, same;
	};
	const Case cases[] = { { 2, 3 }, { 19, 17 } };
	for (const Case &c : cases) {
		std::vector<byte> results[2];
		for (int k = 0; k < 2; ++k) {
			Kyra::Screen &screen = start();
			const std::vector<byte> room = roomPicture(5);
			memcpy(screen.getPagePtr(4), room.data(), room.size());
			screen.copyBackgroundBlock(k ? c.same : c.asked, 4, true);
			results[k].assign(screen.getPagePtr(4), screen.getPagePtr(4) + SCREEN_W * 200);
			EXPECT_NE(room, results[k]);
		}
		EXPECT_EQ(results[0], results[1]) << c.asked;
	}
}

// The strips of the play field as the shuffle moves them: strip n (8
// pixels wide from column 8n) from line 8 down, 19 swaps of strips x + 1
// steps apart around a ring of 38.
std::vector<int> shuffledStrips(int x) {
	std::vector<int> strips(40);
	for (int n = 0; n < 40; ++n)
		strips[n] = n;
	int held = strips[1];
	int cur = x;
	for (int i = 0; i < 19; ++i) {
		const int taken = strips[cur + 1];
		strips[cur + 1] = held;
		int next = cur + x;
		if (next > 37)
			next %= 38;
		held = strips[next + 1];
		strips[next + 1] = taken;
		cur += 2 * x;
		if (cur > 37)
			cur %= 38;
	}
	return strips;
}

TEST_F(ScreenTest, TheStripShuffleMovesWholeStripsOfItsHeight) {
	// With 1 the ring of strips 1 to 38 turns right by one strip, strip 38
	// coming round to strip 1; the edge strips 0 and 39 stay.
	const std::vector<int> byOne = shuffledStrips(1);
	EXPECT_EQ(0, byOne[0]);
	EXPECT_EQ(38, byOne[1]);
	EXPECT_EQ(1, byOne[2]);
	EXPECT_EQ(20, byOne[21]);
	EXPECT_EQ(37, byOne[38]);
	EXPECT_EQ(39, byOne[39]);
	struct Case {
		int x;
		bool tall;
	};
	for (const Case &c : { Case{ 1, false }, Case{ 5, true }, Case{ 17, false } }) {
		Kyra::Screen &screen = start();
		uint8 *page = screen.getPagePtr(4);
		for (int y = 0; y < 200; ++y)
			for (int col = 0; col < SCREEN_W; ++col)
				page[y * SCREEN_W + col] = (uint8)(col / 8 + 1);
		screen.setCurPage(6);
		screen.copyBackgroundBlock(c.x, 4, c.tall);
		EXPECT_EQ(6, screen.curPage()) << "the current page comes back";
		const std::vector<int> strips = shuffledStrips(c.x);
		const int bottom = c.tall ? 143 : 135;
		for (int n = 0; n < 40; ++n) {
			EXPECT_EQ(strips[n] + 1, screen.getPagePixel(4, n * 8, 8)) << "x " << c.x << ", strip " << n;
			EXPECT_EQ(strips[n] + 1, screen.getPagePixel(4, n * 8 + 7, bottom)) << "x " << c.x << ", strip " << n;
			EXPECT_EQ(n + 1, screen.getPagePixel(4, n * 8, 7)) << "above the play field";
			EXPECT_EQ(n + 1, screen.getPagePixel(4, n * 8, bottom + 1)) << "below the strips";
		}
	}
}

// The scripts' scroll: the scene turns in its short strips, the page
// behind it in tall ones, and the framed play field reaches the screen.
TEST_F(ScreenTest, TheScriptsScrollTurnsTheSceneAndItsMaskAndShowsTheField) {
	Kyra::Screen &screen = start();
	for (const int page : { 2, 4 }) {
		uint8 *p = screen.getPagePtr(page);
		for (int y = 0; y < 200; ++y)
			for (int col = 0; col < SCREEN_W; ++col)
				p[y * SCREEN_W + col] = (uint8)(col / 8 + (page == 2 ? 1 : 101));
	}
	memset(screen.getPagePtr(0), 0, 64000);
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	callGameFunction(*engine, module, state, 91, { 1 });
	engine->scriptInterpreter()->unload(&module);
	EXPECT_EQ(38 + 1, screen.getPagePixel(2, 8, 135)) << "strip 1 of the scene took strip 38";
	EXPECT_EQ(1 + 1, screen.getPagePixel(2, 8, 136)) << "short strips";
	EXPECT_EQ(38 + 101, screen.getPagePixel(4, 8, 143)) << "the tall strips behind";
	for (const int y : { 7, 70, 135 })
		for (const int x : { 7, 160, 311 })
			EXPECT_EQ(screen.getPagePixel(3, x, y), screen.getPagePixel(0, x, y)) << x << "," << y;
	EXPECT_EQ(0, screen.getPagePixel(0, 6, 70)) << "the frame stays";
	EXPECT_EQ(0, screen.getPagePixel(0, 312, 70));
	EXPECT_EQ(0, screen.getPagePixel(0, 160, 136));
}

TEST_F(ScreenTest, TheShadedBoxHasTwoColouredEdges) {
	Kyra::Screen &screen = start();
	screen.setCurPage(2);
	screen.drawShadedBox(10, 10, 30, 20, 5, 6);
	const byte *page = screen.getPagePtr(2);
	EXPECT_EQ(5, page[10 * SCREEN_W + 20]);  // top
	EXPECT_EQ(5, page[15 * SCREEN_W + 30]);  // right
	EXPECT_EQ(6, page[15 * SCREEN_W + 10]);  // left
	EXPECT_EQ(6, page[20 * SCREEN_W + 20]);  // bottom
	EXPECT_EQ(0, page[15 * SCREEN_W + 20]);  // inside untouched
}

TEST_F(ScreenTest, TheDoubleResolutionScreenScalesThePageUnderItsOverlay) {
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.platform = Common::kPlatformFMTowns;
	flags.doubleResolution = true;
	Kyra::Screen &screen = start(flags);
	screen.setPagePixel(0, 3, 4, 9);
	screen.updateScreen();
	EXPECT_EQ(9, rig.system.screenPixel(6, 8));
	EXPECT_EQ(9, rig.system.screenPixel(7, 9));
	EXPECT_EQ(0, rig.system.screenPixel(8, 8));
}

TEST_F(ScreenTest, ScreenDimensionsComeFromTheGamesTable) {
	Kyra::Screen &screen = start();
	struct Case {
		int dim, sx, sy, w, h;
	};
	const Case cases[] = { { 0, 0, 0, 40, 200 }, { 2, 1, 8, 38, 128 }, { 10, 3, 40, 34, 70 } };
	for (const Case &c : cases) {
		const Kyra::ScreenDim *d = screen.getScreenDim(c.dim);
		EXPECT_EQ(c.sx, d->sx);
		EXPECT_EQ(c.sy, d->sy);
		EXPECT_EQ(c.w, d->w);
		EXPECT_EQ(c.h, d->h);
	}
	EXPECT_DEATH(screen.setScreenDim(11), "dim < _screenDimTableCount ");
	EXPECT_DEATH(screen.setScreenDim(-1), "dim < _screenDimTableCount ");
}

TEST(ScreenDimensionK3Test, TheLaterGamesHaveFourDimensions) {
	KyraRig rig;
	Kyra::Screen &screen = *rig.started(KyraRig::flags(Kyra::kGameKyra2)).screen();
	const Kyra::ScreenDim *d = screen.getScreenDim(3);
	EXPECT_EQ(10, d->sx);
	EXPECT_EQ(150, d->sy);
	EXPECT_EQ(20, d->w);
	EXPECT_EQ(48, d->h);
	EXPECT_DEATH(screen.setScreenDim(4), "dim < _screenDimTableCountK3");
}

// Shapes clip to the first game's dimensions in the later games too.
TEST(ScreenDimensionK3Test, ShapesClipToTheFirstGamesDimensions) {
	KyraRig rig;
	Kyra::Screen &screen = *rig.started(KyraRig::flags(Kyra::kGameKyra2)).screen();
	screen.setAnimBlockPtr(3750);
	screen.fillRect(0, 0, 15, 15, 6, 2);
	screen.setCurPage(2);
	byte *shape = screen.encodeShape(0, 0, 16, 16, 0);
	// Dimension 8 is the play field, 136 lines.
	screen.drawShape(4, shape, 0, 130, 8, 0);
	EXPECT_EQ(6, screen.getPagePixel(4, 0, 135));
	EXPECT_EQ(0, screen.getPagePixel(4, 0, 136));
	// Dimension 3 is the bottom strip from line 194; positions relative to it.
	screen.drawShape(6, shape, 0, 0, 3, 0x10);
	EXPECT_EQ(6, screen.getPagePixel(6, 0, 194));
	EXPECT_EQ(6, screen.getPagePixel(6, 15, 199));
	EXPECT_EQ(0, screen.getPagePixel(6, 80, 150));
	delete[] shape;
}

} // End of anonymous namespace

namespace {

// The checks on palettes stop the game with the names of what they test.
TEST(ScreenCheckDeathTest, PaletteChecksNameWhatTheyTest) {
	KyraRig pc;
	Kyra::Screen &pcScreen = *pc.started().screen();
	EXPECT_DEATH(pcScreen.getPalette(4),
	             "num >= 0 && num < \\(_vm->gameFlags\\(\\).platform == Common::kPlatformAmiga \\? 6 : 4\\)");

	KyraRig rig;
	Kyra::GameVariantFlags amiga = KyraRig::flags();
	amiga.platform = Common::kPlatformAmiga;
	Kyra::Screen &screen = *rig.started(amiga).screen();
	struct Case {
		size_t bytes;
		const char *check;
	};
	for (const Case &c : { Case{ 63, "fileSize % 2 == 0" }, Case{ 514, "fileSize / 2 <= 256" } }) {
		rig.game.writeFile("ODD.PAL", std::vector<byte>(c.bytes, 1));
		EXPECT_DEATH(screen.loadPalette("ODD.PAL", screen.getPalette(0)), c.check) << c.bytes << " bytes";
	}
}

// The checks on pages, regions and lines stop the game with the names of
// what they test, and nothing more.
TEST(ScreenCheckDeathTest, RegionChecksNameWhatTheyTest) {
	KyraRig rig;
	Kyra::Screen &screen = *rig.started().screen();
	std::vector<byte> seq(64000);
	struct Case {
		const char *check;
		std::function<void()> act;
	};
	const Case cases[] = {
		{ "pageNum < SCREEN_PAGE_NUM", [&] { screen.getPagePtr(16); } },
		{ "x2 < SCREEN_W && y2 < SCREEN_H", [&] { screen.fillRect(0, 0, 320, 0, 1); } },
		{ "x1 \\+ w <= SCREEN_W && y1 \\+ h <= SCREEN_H", [&] { screen.copyRegion(300, 0, 0, 0, 30, 1, 2, 0, 0); } },
		{ "x2 \\+ w <= SCREEN_W && y2 \\+ h <= SCREEN_H", [&] { screen.copyRegion(0, 0, 300, 0, 30, 1, 2, 0, 0); } },
		{ "y \\+ h <= SCREEN_H", [&] { screen.copyToPage0(190, 20, 2, seq.data()); } },
		{ "\\(y \\+ length\\) <= SCREEN_H", [&] { screen.drawLine(true, 0, 190, 20, 1); } },
		{ "\\(x \\+ length\\) <= SCREEN_W", [&] { screen.drawLine(false, 310, 0, 20, 1); } },
	};
	for (const Case &c : cases)
		EXPECT_DEATH(c.act(), std::string("Assertion failed ") + c.check + " \\(") << c.check;
}

// The queue of copies from page 2 holds ten, whatever they are: the
// eleventh stops the game, an empty one counting like any other.
TEST(ScreenCheckDeathTest, TheEleventhQueuedCopyIsFatal) {
	KyraRig rig;
	Kyra::Screen &screen = *rig.started().screen();
	screen.addBitBlitRects(0, 0, 0, 8);
	for (int i = 1; i < 10; ++i)
		screen.addBitBlitRects(i * 8, 0, 8, 8);
	EXPECT_DEATH(screen.addBitBlitRects(100, 0, 8, 8), "too many bit blit rects");
}

// Only pages 0 to 3 have overlays: storing or restoring any other page in
// the double-resolution release says so, and the page itself still comes
// back.
TEST_F(ScreenTest, TheDoubleResolutionPageStoreTellsOfPagesWithoutOverlay) {
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.platform = Common::kPlatformFMTowns;
	flags.doubleResolution = true;
	Kyra::Screen &screen = start(flags);
	screen.getPagePtr(4)[10] = 5;
	testing::internal::CaptureStderr();
	screen.savePageToDisk("PAGE4.TMP", 4);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("trying to save unsupported overlay page 4"));
	screen.getPagePtr(4)[10] = 0;
	testing::internal::CaptureStderr();
	screen.loadPageFromDisk("PAGE4.TMP", 4);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("trying to restore unsupported overlay page 4"));
	EXPECT_EQ(5, screen.getPagePtr(4)[10]);

	// A page with an overlay restores it without a word.
	screen.setCurPage(2);
	screen.savePageToDisk("PAGE2.TMP", 2);
	testing::internal::CaptureStderr();
	screen.loadPageFromDisk("PAGE2.TMP", 2);
	EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStderr().find("unsupported overlay"));
}

// The cursor is drawn on page 8 over a cleared area one column and one line
// larger than itself.
TEST_F(ScreenTest, TheCursorClearsItsScratchAreaOneBeyondItsSize) {
	Kyra::Screen &screen = start();
	screen.setAnimBlockPtr(3750);
	screen.setCurPage(2);
	screen.fillRect(0, 0, 3, 2, 7, 2);
	byte *shape = screen.encodeShape(0, 0, 4, 3, 0);
	// The cursor is 6 x 3: column 6 and line 3 are the ones beyond it.
	screen.fillRect(0, 0, 20, 10, 9, 8);
	screen.setMouseCursor(0, 0, shape);
	EXPECT_EQ(0, screen.getPagePixel(8, 6, 0));
	EXPECT_EQ(0, screen.getPagePixel(8, 0, 3));
	EXPECT_EQ(0, screen.getPagePixel(8, 6, 3));
	EXPECT_EQ(9, screen.getPagePixel(8, 7, 0));
	EXPECT_EQ(9, screen.getPagePixel(8, 0, 4));
	EXPECT_EQ(7, screen.getPagePixel(8, 3, 2));
	delete[] shape;
}

} // End of anonymous namespace
