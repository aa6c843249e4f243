// Keys, mouse, time, strings, lists and random numbers of the utility
// component.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/imd.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"
#include "test/engines/gob/rig.h"
#include "test/support/test_system.h"

#include <string.h>

namespace {

class GobUtilTest : public ::testing::Test {
protected:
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
	EXPECT_EQ(0, util().checkKey());

	_rig.system->pushEvent(TestSystem::keyDown(319, 319));
	util().processInput();
	EXPECT_EQ(0x011B, util().checkKey());
}

TEST_F(GobUtilTest, ControlKeysSetTheSpeedAndMouseEventsTheButtons) {
	_rig.system->pushEvent(TestSystem::keyDown('f', 'f', Common::KBD_CTRL));
	_rig.system->pushEvent(TestSystem::keyDown('x', 'x', Common::KBD_CTRL));
	util().processInput();
	EXPECT_EQ(2, _rig.engine->_global->_speedFactor);
	EXPECT_TRUE(util().keyBufferEmpty());
	_rig.system->pushEvent(TestSystem::keyDown('g', 'g', Common::KBD_CTRL));
	util().processInput();
	EXPECT_EQ(3, _rig.engine->_global->_speedFactor);

	_rig.system->setMillis(1000);
	EXPECT_EQ(3000u, util().getTime());
	util().delay(30);
	EXPECT_EQ(1010u, _rig.system->getMillis());

	_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonDown, 10, 10));
	_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
	_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonUp, 10, 10));
	util().processInput();
	EXPECT_EQ(1, util()._mouseButtons);

	_rig.engine->_video->_bottomHeight = 40;
	_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 100, 170));
	util().processInput(true);
	EXPECT_EQ(100, _rig.system->cursor().x);
	EXPECT_EQ(159, _rig.system->cursor().y);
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
	_rig.system->setDelayHook([&](uint) {
		if (++polls == 3)
			_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 5, 5));
	});
	util().waitMouseRelease(0);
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

	for (int16 max : { (int16)-3, (int16)0, (int16)1 })
		EXPECT_EQ(0, util().getRandom(max)) << max;
	for (int i = 0; i < 200; i++) {
		const int16 r = util().getRandom(5);
		EXPECT_GE(r, 0);
		EXPECT_LT(r, 5);
	}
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
	Gob::Util::insertStr("!", buf, 99);
	EXPECT_STREQ("hello world!", buf);
	Gob::Util::replaceChar(buf, 'o', '0');
	EXPECT_STREQ("hell0 w0rld!", buf);
}

TEST(GobUtilLists, NodesKeepTheirOrderAndABrokenTailIsMended) {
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
