// Keys, mouse, time, strings, lists and random numbers of the utility
// component.

#include <gtest/gtest.h>

#include "common/events.h"
#include "common/random.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/imd.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"
#include "test/engines/gob/rig.h"
#include "test/support/test_system.h"

#include <string.h>

namespace {

// GoogleTest builds a new fixture for each test, so clock, event queue and engine globals changed
// through _rig do not carry over from one test to the next.
class GobUtilTest : public ::testing::Test {
protected:
	// A fatal failure in SetUp keeps the test body from running, so the tests can dereference the
	// engine without checking it again.
	void SetUp() override { ASSERT_NE(nullptr, _rig.engine); }
	Gob::Util &util() { return *_rig.engine->_util; }

	GobFixture::Rig _rig;
};

TEST_F(GobUtilTest, KeysTranslateToScanCodesAndTheBufferHoldsFifteen) {
	struct Case {
		int16 key;
		int16 game;
	} cases[] = {
		{ 27, 0x011B }, { 319, 0x011B }, { 13, 0x1C0D }, { 8, 0x0E08 }, { 32, 0x3920 }, { 273, 0x4800 },
		{ 274, 0x5000 }, { 315, 0x3B00 }, { 324, 0x4400 }, { 'a', 97 }, { 200, 0 }, { 5, 0 }, { 127, 0x5300 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.game, Gob::Util::translateKey(c.key)) << c.key;

	// Sixteen keys, 'a' to 'p', go in for fifteen places. The last one is refused with a warning,
	// and the loop below must read back 'a' to 'o' in order.
	for (int i = 0; i < 16; i++)
		_rig.system->pushEvent(TestSystem::keyDown('a' + i, (uint16)('a' + i)));
	testing::internal::CaptureStderr();
	util().processInput();
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("key buffer overflow"));
	int n = 0;
	int16 key;
	while (util().getKeyFromBuffer(key)) {
		EXPECT_EQ('a' + n, key);
		n++;
	}
	EXPECT_EQ(15, n);
	// An empty buffer reads as key 0, which is why no real key may translate to it.
	EXPECT_EQ(0, util().checkKey());

	// Keys that arrive as events pass through the same translation as the direct calls above.
	_rig.system->pushEvent(TestSystem::keyDown(319, 319));
	util().processInput();
	EXPECT_EQ(0x011B, util().checkKey());
}

TEST_F(GobUtilTest, ControlKeysSetTheSpeedAndMouseEventsTheButtons) {
	// Control combinations are consumed as commands: the speed changes, but nothing reaches the
	// key buffer.
	_rig.system->pushEvent(TestSystem::keyDown('f', 'f', Common::KBD_CTRL));
	_rig.system->pushEvent(TestSystem::keyDown('x', 'x', Common::KBD_CTRL));
	util().processInput();
	EXPECT_EQ(2, _rig.engine->_global->_speedFactor);
	EXPECT_TRUE(util().keyBufferEmpty());
	_rig.system->pushEvent(TestSystem::keyDown('g', 'g', Common::KBD_CTRL));
	util().processInput();
	EXPECT_EQ(3, _rig.engine->_global->_speedFactor);

	// Game time is the system clock times the speed factor, 1000 * 3 = 3000, so a delay of 30 game
	// milliseconds takes only 10 real ones.
	_rig.system->setMillis(1000);
	EXPECT_EQ(3000u, util().getTime());
	util().delay(30);
	EXPECT_EQ(1010u, _rig.system->getMillis());

	// Releasing the right button must clear its own bit only; the left one, still held, leaves 1.
	_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonDown, 10, 10));
	_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
	_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonUp, 10, 10));
	util().processInput();
	EXPECT_EQ(1, util()._mouseButtons);

	// The bottom strip is out of the cursor's reach: with 40 of the 200 rows taken, y = 170 is
	// held at 200 - 40 - 1 = 159.
	_rig.engine->_video->_bottomHeight = 40;
	_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 100, 170));
	util().processInput(true);
	EXPECT_EQ(100, _rig.system->cursor().x);
	EXPECT_EQ(159, _rig.system->cursor().y);
	// The scroll offset is added to the reported position, 100 + 7, while the system cursor stays
	// where it is.
	_rig.engine->_video->_scrollX = 7;
	int16 x, y, buttons;
	util().getMouseState(&x, &y, &buttons);
	EXPECT_EQ(107, x);
	EXPECT_EQ(1, buttons);

	_rig.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	util().processInput();
	EXPECT_TRUE(_rig.engine->_quitRequested);
}

TEST_F(GobUtilTest, ButtonsAreForgottenAndReleasesAwaited) {
	Gob::Game &game = *_rig.engine->_game;
	struct Case {
		int16 script, held;
		bool onlyIfUnchanged;
		bool cleared;
	} cases[] = { { 1, 1, true, true }, { 1, 2, true, false }, { 1, 2, false, true } };
	// With onlyIfUnchanged set, both states are cleared only when the held buttons equal what the
	// script last saw; 1 against 2 leaves both alone. Without it they are cleared regardless.
	for (const Case &c : cases) {
		game._buttonState = c.script;
		util()._mouseButtons = c.held;
		util().forgetMouseButtons(c.onlyIfUnchanged);
		EXPECT_EQ(c.cleared ? 0 : c.script, game._buttonState);
		EXPECT_EQ(c.cleared ? 0 : c.held, util()._mouseButtons);
	}

	// The wait ends with the release, which comes after a few polls.
	util()._mouseButtons = 1;
	int polls = 0;
	// The hook runs inside the wait's own delays, so the release can arrive while waitMouseRelease
	// is still looping.
	_rig.system->setDelayHook([&](uint) {
		if (++polls == 3)
			_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 5, 5));
	});
	util().waitMouseRelease(0);
	// The hook refers to the local counter, so it has to go before that counter leaves scope.
	_rig.system->setDelayHook(nullptr);
	EXPECT_EQ(0, util()._mouseButtons);
	EXPECT_EQ(4, polls); // the poll after the third wait sees it
}

TEST_F(GobUtilTest, FramesArePacedAndRandomNumbersStayInRange) {
	util().setFrameRate(0);
	EXPECT_EQ(1000, _rig.engine->_global->_frameDuration);
	util().setFrameRate(12);
	EXPECT_EQ(83, _rig.engine->_global->_frameDuration);

	const uint32 start = _rig.system->getMillis();
	util().waitEndFrame();
	EXPECT_GE(_rig.system->getMillis() - start, 83u);
	EXPECT_LE(_rig.engine->_imdPlayer->_lateness, 10);

	// A range of one number or fewer gives 0, negative limits included.
	for (int16 max : { (int16)-3, (int16)0, (int16)1 })
		EXPECT_EQ(0, util().getRandom(max)) << max;
	for (int i = 0; i < 200; i++) {
		const int16 r = util().getRandom(5);
		EXPECT_GE(r, 0);
		EXPECT_LT(r, 5);
	}
}

// The frame duration is 1000 divided by the rate, whatever its sign; only a
// rate of 0 counts as 1.
TEST_F(GobUtilTest, TheFrameDurationIsAThousandDividedByTheRate) {
	// Integer division truncates towards zero, so rates beyond 1000 in either direction give 0,
	// while -4 gives -250.
	struct Case {
		int16 rate, duration;
	} cases[] = { { 0, 1000 }, { 1, 1000 }, { 12, 83 }, { 1001, 0 }, { -4, -250 }, { -1, -1000 }, { -3000, 0 } };
	for (const Case &c : cases) {
		util().setFrameRate(c.rate);
		EXPECT_EQ(c.duration, _rig.engine->_global->_frameDuration) << c.rate;
	}
}

// Every number asked for is drawn from the game's random source, a range of
// one number included, so the sequence after it is the same as the source's.
TEST_F(GobUtilTest, EveryRandomNumberOfARangeDrawsFromTheGamesSource) {
	const int16 maxes[] = { 1, 100, 1, 1, 7, 1, 30000 };
	_rig.engine->_rnd.setSeed(1234);
	// The reference source shares the seed and is stepped in parallel. If a range of 1 skipped its
	// draw, the two would drift apart and a later wider range, such as 7, could expose it.
	Common::RandomSource reference;
	reference.setSeed(1234);
	for (int16 max : maxes) {
		// getRandomNumber takes the highest value allowed, getRandom the count of values, hence
		// the minus one.
		const int16 expected = (int16)reference.getRandomNumber((uint32)(max - 1));
		EXPECT_EQ(expected, util().getRandom(max)) << max;
	}
}

// An early frame sleeps to its full duration; one that overran it sleeps
// no more and hands its lateness on; one that took over a second only
// restarts the clock. (Showing the frame takes a little time of its own.)
TEST_F(GobUtilTest, LateFramesHandTheirLatenessOnAndLongOnesRestartTheClock) {
	struct Case {
		uint32 took;
		bool early, restart;
	} cases[] = { { 20, true, false }, { 120, false, false }, { 1500, false, true } };
	Gob::Global &global = *_rig.engine->_global;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.took);
		util().setFrameRate(12);
		const uint32 frameStart = _rig.system->getMillis();
		// Moving the clock stands in for the work of the frame; waitEndFrame then sees that much
		// time gone since the frame began.
		_rig.system->setMillis(frameStart + c.took);
		util().waitEndFrame();
		const uint32 frame = _rig.system->getMillis() - frameStart;
		const int32 lateness = _rig.engine->_imdPlayer->_lateness;
		if (c.early) {
			EXPECT_NEAR(83.0, (double)frame, 1.0);
			// Early by what was left of the frame before the sleep.
			EXPECT_GE(lateness, (int32)c.took - 83);
			EXPECT_LT(lateness, (int32)c.took - 83 + 20);
		} else {
			EXPECT_LT(frame - c.took, 20u) << "no sleep";
			// A frame of 120 ms is at least 37 late and passes that on, whereas the 1500 ms one
			// reports 0 so that the following frames do not try to catch up.
			EXPECT_EQ(c.restart ? 0 : (int32)frame - 83, lateness);
		}
		// The next frame is measured from the end of this wait, in game time.
		EXPECT_EQ(util().getTime(), global._frameStartTime);
	}
}

TEST_F(GobUtilTest, LongDelaysRunOnTheScaledClockAndEndWhenTheGameQuits) {
	Gob::Global &global = *_rig.engine->_global;
	for (byte speed : { (byte)1, (byte)2 }) {
		SCOPED_TRACE((int)speed);
		global._speedFactor = speed;
		util()._fastMode = (byte)(speed - 1);
		const uint32 start = _rig.system->getMillis();
		util().longDelay(300);
		const uint32 waited = _rig.system->getMillis() - start;
		// The wait is measured in scaled time: at speed 2, 300 ms pass in about 150 real ones. The
		// upper bound allows up to 15 real milliseconds of polling overshoot, plus 5.
		EXPECT_GE(waited * speed, 300u);
		EXPECT_LT(waited * speed, 300u + 15u * speed + 5u);
	}
	// Back to normal speed, so that the 5000 ms below would really take five seconds if the quit
	// event did not end them.
	util()._fastMode = 0;
	global._speedFactor = 1;

	_rig.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	const uint32 start = _rig.system->getMillis();
	util().longDelay(5000);
	EXPECT_LT(_rig.system->getMillis() - start, 100u);
	EXPECT_TRUE(_rig.engine->_quitRequested);
}

TEST_F(GobUtilTest, ClearingThePaletteBlackensAllColoursOrTheFirstSixteen) {
	Gob::Global &global = *_rig.engine->_global;
	for (bool all : { true, false }) {
		SCOPED_TRACE(all);
		// The palette is refilled for each pass, since the one before has blackened part of it.
		for (int i = 0; i < 256; i++)
			_rig.engine->_video->setPaletteEntry((int16)i, 20, 30, 40, 0, 0x13);
		global._setAllPalette = all;
		util().clearPalette();
		const byte *shown = _rig.system->palette();
		// The system palette has four bytes per colour with green second, and shows components
		// times four: 30 becomes 120. Colours 15 and 16 sit on either side of the limit.
		EXPECT_EQ(0, shown[15 * 4 + 1]);
		EXPECT_EQ(all ? 0 : 4 * 30, shown[16 * 4 + 1]);
		EXPECT_EQ(all ? 0 : 4 * 30, shown[255 * 4 + 1]);
		// Only the colour by colour path keeps the palette copy in step.
		EXPECT_EQ(all ? 30 : 0, global._greenPalette[15]);
		EXPECT_EQ(30, global._greenPalette[16]);
	}
}

TEST_F(GobUtilTest, ScrollOffsetsBelowZeroTakeTheViewsAndAClearedBufferDropsPendingKeys) {
	Gob::Draw &draw = *_rig.engine->_draw;
	Gob::Video &video = *_rig.engine->_video;
	draw._viewScrollX = 12;
	draw._viewScrollY = 3;
	// Each axis falls back on its own: x = -1 takes the view's 12 while y keeps 5, and 0x8000,
	// negative as an int16, takes the view's 3.
	struct Case {
		int16 x, y, scrollX, scrollY;
	} cases[] = { { 40, 5, 40, 5 }, { -1, 5, 12, 5 }, { 7, (int16)0x8000, 7, 3 } };
	for (const Case &c : cases) {
		util().setScrollOffset(c.x, c.y);
		EXPECT_EQ(c.scrollX, video._scrollX) << c.x << "," << c.y;
		EXPECT_EQ(c.scrollY, video._scrollY) << c.x << "," << c.y;
	}
	video._scrollX = video._scrollY = 0;

	// One key is already buffered and one still waits as an event, so clearing has to deal with
	// both places.
	util().addKeyToBuffer('a');
	_rig.system->pushEvent(TestSystem::keyDown('b', 'b'));
	util().clearKeyBuf();
	EXPECT_TRUE(util().keyBufferEmpty());
	util().processInput();
	EXPECT_TRUE(util().keyBufferEmpty()) << "the pending key was taken and dropped";
}

TEST(GobUtilStrings, PreparedCutAndInsertedStrings) {
	struct Case {
		const char *in;
		const char *out;
	} prepared[] = {
		{ "  Hello,   WORLD/ ", "hello world:" },
		{ "one two three", "one two three" },
		{ "a  b   c    d", "a b c d" },
		{ "\x82t\x82 \xa4", "ete n" },
		{ "   ", "" },
	};
	for (const Case &c : prepared) {
		// The string functions edit in place, so each case works on a writable copy of its
		// literal.
		char buf[64];
		strcpy(buf, c.in);
		Gob::Util::prepareStr(buf);
		EXPECT_STREQ(c.out, buf) << c.in;
	}

	struct Cut {
		const char *in;
		int16 from, count;
		const char *out;
	} cuts[] = {
		{ "abc", 1, 5, "a" }, { "abcdef", 1, 2, "adef" }, { "abc", 3, 1, "abc" }, { "abc", -1, 1, "abc" },
	};
	for (const Cut &c : cuts) {
		char buf[16];
		strcpy(buf, c.in);
		Gob::Util::cutFromStr(buf, c.from, c.count);
		EXPECT_STREQ(c.out, buf) << c.in << " " << c.from;
	}

	char buf[32] = "world";
	Gob::Util::insertStr("hello ", buf, 0);
	EXPECT_STREQ("hello world", buf);
	// A position past the end appends instead of leaving a gap.
	Gob::Util::insertStr("!", buf, 99);
	EXPECT_STREQ("hello world!", buf);
	Gob::Util::replaceChar(buf, 'o', '0');
	EXPECT_STREQ("hell0 w0rld!", buf);
}

TEST(GobUtilLists, NodesKeepTheirOrderAndABrokenTailIsMended) {
	// The nodes point at these locals, so the list functions used here must not free the data.
	int a = 1, b = 2, c = 3;
	Gob::Util::List *list = new Gob::Util::List();
	Gob::Util::listInsertBack(list, &b);
	Gob::Util::listInsertFront(list, &a);
	Gob::Util::listInsertBack(list, &c);
	EXPECT_EQ(&a, list->pHead->pData);
	EXPECT_EQ(&c, list->pTail->pData);
	EXPECT_EQ(&b, list->pTail->pPrev->pData);
	Gob::Util::listDropFront(list);
	EXPECT_EQ(&b, list->pHead->pData);
	EXPECT_EQ(nullptr, list->pHead->pPrev);

	// The node has to be saved before the links are cut, as nothing else reaches it afterwards.
	// The list is left with a head but no tail, the state listInsertBack must report and repair.
	Gob::Util::ListNode *second = list->pTail;
	list->pTail = nullptr;
	list->pHead->pNext = nullptr;
	delete second;
	testing::internal::CaptureStderr();
	Gob::Util::listInsertBack(list, &a);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Broken list"));
	EXPECT_EQ(&a, list->pTail->pData);
	Gob::Util::deleteList(list);
}

} // End of anonymous namespace
