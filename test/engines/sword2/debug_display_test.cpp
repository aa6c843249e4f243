// The on-screen debug aids: the texts rebuilt every pass, and their limits.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/sword2/debug.h"
#include "engines/sword2/maketext.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/test_system.h"

using namespace Sword2Fixture;

// The cases sit on both sides of each change of unit. 1048575 / 1024 is just under 1024 and shows
// as 1023K, so kilobytes are cut off and not rounded.
TEST(Sword2DebugDisplay, MemoryIsShownInBytesKilobytesOrMegabytes) {
	struct Case {
		uint32 bytes;
		const char *text;
	} cases[] = {
		{ 1023, "1023 bytes in 3 memory blocks" },
		{ 1024, "1K in 3 memory blocks" },
		{ 1048575, "1023K in 3 memory blocks" },
		{ 1048576, "1.00M in 3 memory blocks" },
	};
	for (const Case &c : cases)
		EXPECT_STREQ(c.text, Sword2::Debugger::memoryText(c.bytes, 3).c_str());
}

TEST(Sword2DebugDisplay, TextsFollowTheSwitches) {
	Rig rig;
	// The font has to be in the rig's files before start(), which is what writes them to disk.
	rig.files.game.resource(Sword2::CONSOLE_FONT_ID) = fontResource(builderGlyphs());
	ASSERT_NE(nullptr, rig.start());
	Sword2::Debugger *d = rig.engine->_debugger;
	d->buildStatusTexts();
	EXPECT_EQ(0, d->textBlockCount());
	// The mouse's coordinates stand beside it, left of it near the right edge.
	d->_showMouseCross = true;
	TestSystem &sys = sword2System();
	sys.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 600, 200));
	// The pushed move only waits in the event queue until pollInput() takes it to the engine; the
	// texts built next depend on that.
	rig.engine->pollInput();
	d->buildStatusTexts();
	ASSERT_EQ(1, d->textBlockCount());
	EXPECT_EQ(550, rig.engine->_textRenderer->bloc(d->textBlock(0) - 1).x);
	d->_showMouseCross = false;
	d->_showStatusText = true;
	d->_showClock = true;
	d->buildStatusTexts();
	// Three status lines, four of the logic, seven lists, two largest, the
	// memory, and the two clock lines.
	EXPECT_EQ(3 + 4 + 7 + 2 + 1 + 2, d->textBlockCount());
	d->_showStatusText = d->_showClock = false;
	// A rebuild replaces the blocks of the pass before, so with the switches off the count falls
	// back to 0.
	d->buildStatusTexts();
	EXPECT_EQ(0, d->textBlockCount());
}

TEST(Sword2DebugDisplayDeathTest, The56thTextIsFatal) {
	EXPECT_DEATH({
		Rig rig;
		rig.files.game.resource(Sword2::CONSOLE_FONT_ID) = fontResource(builderGlyphs());
		rig.start();
		for (int i = 0; i < 56; i++)
			rig.engine->_debugger->addTextBlock("x", 0, 0);
	}, "Assertion failed blockNo < MAX_DEBUG_TEXTS");
}

TEST(Sword2DebugDisplay, TheMouseTextMovesLeftFromX561AndTheClockRestarts) {
	Rig rig;
	rig.files.game.resource(Sword2::CONSOLE_FONT_ID) = fontResource(builderGlyphs());
	ASSERT_NE(nullptr, rig.start());
	Sword2::Debugger *d = rig.engine->_debugger;
	TestSystem &sys = sword2System();
	d->_showMouseCross = true;
	for (int x : { 560, 561 }) {
		SCOPED_TRACE(x);
		sys.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, x, 200));
		rig.engine->pollInput();
		d->buildStatusTexts();
		ASSERT_EQ(1, d->textBlockCount());
		// At 560 the text stands 5 to the right (565); from 561 on it stands 50 to the left (561 -
		// 50 = 511).
		EXPECT_EQ(x == 560 ? 565 : 511, rig.engine->_textRenderer->bloc(d->textBlock(0) - 1).x);
	}
	d->_showMouseCross = false;
	d->_showClock = true;
	const uint32 now = rig.engine->getMillis();
	// If the clock reads less than 9999999 the unsigned subtraction wraps, yet now minus the start
	// is still 9999999. That age keeps the start; one millisecond more moves it to now.
	d->_clockStart = now - 9999999;
	d->buildStatusTexts();
	EXPECT_EQ(now - 9999999, d->_clockStart);
	d->_clockStart = now - 10000000;
	d->buildStatusTexts();
	EXPECT_EQ(now, d->_clockStart);
	EXPECT_EQ(2, d->textBlockCount());
}
