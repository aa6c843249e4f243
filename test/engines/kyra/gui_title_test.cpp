// The title menu of the later games: the placement flags, the two
// shadows and the formatting of gui_printString; the highlight following
// the mouse, the box, the trace lines, and a font without height.

#include <gtest/gtest.h>

#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/events.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/support/test_system.h"

#include <string>
#include <vector>

namespace {

// The test font's 'A' is 4 pixels wide; its top row lies one pixel below
// the text's y and its bottom row three.
TEST(KyraTitleTextTest, FlagsPlaceTheTextAndDrawItsShadows) {
	KyraRig rig;
	rig.game.writeFile("8FAT.FNT", FntWriter().bytes());
	Kyra::KyraEngine &e = rig.started(KyraRig::flags(Kyra::kGameKyra2));
	Kyra::Screen &screen = *e.screen();
	ASSERT_TRUE(screen.loadFont(1, "8FAT.FNT"));
	screen.setFont(1);
	screen.setCurPage(0);
	const int width = screen.getTextWidth("A");
	ASSERT_GT(width, 0);
	struct Case {
		int flags;
		int shift;   // how far left of x the text starts
		int shadow;  // its colour, 0 none
	} cases[] = {
		{ 0, 0, 0 },
		{ 1, width / 2, 0 },
		{ 2, width, 0 },
		{ 3, width / 2 + width, 0 },
		{ 4, 0, 240 },
		{ 8, 0, 227 },
		{ 12, 0, 227 },  // the second shadow over the first
		{ 5, width / 2, 240 },
	};
	const int x = 100, y = 50;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.flags);
		screen.fillRect(0, 0, 319, 199, 0, 0);
		e.gui_printString("%s", x, y, 7, 0, c.flags, "A");
		const int left = x - c.shift;
		EXPECT_EQ(7, screen.getPagePixel(0, left, y + 1)) << "the text";
		EXPECT_EQ(7, screen.getPagePixel(0, left + 3, y + 3));
		EXPECT_EQ(0, screen.getPagePixel(0, left - 2, y + 1));
		EXPECT_EQ(c.shadow, screen.getPagePixel(0, left - 1, y + 1)) << "the shadow one pixel left";
		EXPECT_EQ(c.shadow, screen.getPagePixel(0, left, y + 4)) << "the shadow one pixel down";
	}
	// A null format draws nothing.
	screen.fillRect(0, 0, 319, 199, 0, 0);
	e.gui_printString(nullptr, x, y, 7, 0, 4);
	for (int py = y; py < y + 6; ++py)
		for (int px = x - 2; px < x + 6; ++px)
			EXPECT_EQ(0, screen.getPagePixel(0, px, py)) << px << "," << py;
}

// The menu of the second game in screen dimension 3 (x 80 to 239, y 150
// to 197), traced on the "Main" channel: the mouse moves to entry 2, then
// to entry 1, and clicks there; each move prints the old entry in 128 and
// the new one in 255.
TEST(KyraTitleMenuTest, TheHighlightFollowsTheMouseAndTheBoxIsDrawnInTheGamesColours) {
	KyraRig rig;
	rig.game.writeFile("8FAT.FNT", FntWriter().bytes());
	Kyra::KyraEngine &e = rig.started(KyraRig::flags(Kyra::kGameKyra2));
	Kyra::Screen &screen = *e.screen();
	ASSERT_TRUE(screen.loadFont(1, "8FAT.FNT"));
	ASSERT_TRUE(screen.loadFont(0, "8FAT.FNT"));
	screen.setFont(0);
	screen._charWidth = 1;
	screen.setCurPage(0);
	const int fh = 6;
	struct Pass {
		int y;
		bool click;
	};
	const std::vector<Pass> passes = { { 154 + 2 * fh + 1, false }, { 154 + fh + 1, false }, { 154 + fh + 1, true } };
	size_t next = 0;
	uint8 fill = 0, topLine = 0, bottomLine = 0, corner = 1;
	rig.system.setDelayHook([&](uint) {
		if (!next) {
			fill = screen.getPagePixel(0, 85, 190);
			topLine = screen.getPagePixel(0, 120, 150);
			bottomLine = screen.getPagePixel(0, 120, 197);
			corner = screen.getPagePixel(0, 239, 150);
		}
		if (next < passes.size()) {
			const Pass &p = passes[next++];
			rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 160, (int16)p.y));
			if (p.click)
				rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 160, (int16)p.y));
		}
	});
	const int level = gDebugLevel;
	const uint32 mask = gEngineDebugMask;
	gDebugLevel = 9;
	gEngineDebugMask = Kyra::kDebugMain;
	testing::internal::CaptureStdout();
	const int result = e.gui_handleMainMenu();
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = level;
	gEngineDebugMask = mask;

	EXPECT_EQ(1, result);
	EXPECT_EQ(200, fill);
	EXPECT_EQ(25, topLine);
	EXPECT_EQ(40, bottomLine);
	EXPECT_EQ(0, corner);
	EXPECT_EQ(0, screen.setFont(0)) << "the previous font comes back";
	EXPECT_EQ(1, screen._charWidth);
	const std::vector<std::string> lines = {
		"KyraEngine::gui_handleMainMenu()",
		"KyraEngine::gui_drawMainBox(80, 150, 160, 48, 1)",
		"KyraEngine::gui_drawMainBox(81, 151, 158, 46, 0)",
		"KyraEngine::gui_drawMainMenu(",
		"KyraEngine::gui_printString('Start a new game', 160, 154, 255, 0, 5, ...)",
		"KyraEngine::gui_printString('Exit the game', 160, 172, 128, 0, 5, ...)",
		// To entry 2, then to entry 1.
		"KyraEngine::gui_printString('Start a new game', 160, 154, 128, 0, 5, ...)",
		"KyraEngine::gui_printString('Load a game', 160, 166, 255, 0, 5, ...)",
		"KyraEngine::gui_printString('Load a game', 160, 166, 128, 0, 5, ...)",
		"KyraEngine::gui_printString('Introduction', 160, 160, 255, 0, 5, ...)",
	};
	size_t from = 0;
	for (const std::string &line : lines) {
		const size_t at = out.find(line, from);
		EXPECT_NE(std::string::npos, at) << line << " in order";
		if (at != std::string::npos)
			from = at;
	}
	EXPECT_EQ(std::string::npos, out.find("'Introduction', 160, 160, 128", from)) << "the click on entry 1 prints nothing more";
}

// A font without height gives a menu without entries to click: it waits
// for the quit rather than stopping the game.
TEST(KyraTitleMenuTest, AFontWithoutHeightLeavesOnlyTheQuit) {
	KyraRig rig;
	FntWriter flat;
	flat.height = 0;
	rig.game.writeFile("8FAT.FNT", flat.bytes());
	Kyra::KyraEngine &e = rig.started(KyraRig::flags(Kyra::kGameKyra2));
	ASSERT_TRUE(e.screen()->loadFont(1, "8FAT.FNT"));
	int passes = 0;
	rig.system.setDelayHook([&](uint) {
		++passes;
		rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 160, 155));
		rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 160, 155));
		if (passes == 3)
			rig.system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	});
	EXPECT_EQ(-1, e.gui_handleMainMenu());
	EXPECT_GE(passes, 3) << "the clicks before the quit took no entry";
}

} // namespace
