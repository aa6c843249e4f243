// The title menu's text: the placement flags, the two shadows and the
// formatting of gui_printString.

#include <gtest/gtest.h>

#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"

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

} // namespace
