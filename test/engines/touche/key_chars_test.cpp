// Key characters: directions, the drawing order, the scaling tables, the
// animation ring and ranges, the joint wait and the view that follows the
// player, on the fixture game (a 1280 x 400 backdrop).

#include <gtest/gtest.h>

#include "engines/touche/touche.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/rig.h"
#include "test/support/recording_midi_driver.h"

#include <functional>
#include <vector>

using namespace ToucheFixture;

namespace {

class ToucheKeyCharsTest : public ::testing::Test {
protected:
	Rig rig{ &toucheTestSystem() };
	Touche::ToucheEngine *e = rig.engine.get();
};

TEST(ToucheKeyChars, DirectionsFollowTheLargestOfTheThreeMoves) {
	struct Case { int dx, dy, dz, direction; } cases[] = {
		{ 0, 0, 0, -2 },
		{ 1, 0, 5, 1 },    // depth wins when it is larger than x
		{ 1, 0, -5, 2 },
		{ 3, 3, 0, 1 },    // y wins on a tie with x
		{ 3, -3, 0, 2 },
		{ 4, 3, 3, 0 },
		{ -4, 3, 3, 3 },
		{ 5, 0, 5, 0 },    // x equal to z: y and x compared
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.direction, Touche::ToucheEngine::directionBetween(10, 20, 30, 10 + c.dx, 20 + c.dy, 30 + c.dz)) << c.dx << "," << c.dy << "," << c.dz;
}

TEST_F(ToucheKeyCharsTest, TheDrawingOrderPutsFreeRecordsFirstThenDepthThenHeight) {
	for (int i = 0; i < Touche::NUM_KEYCHARS; ++i)
		e->_keyCharsTable[i].num = 0;
	struct Placed { int index, z, y; } placed[] = {
		{ 3, 100, 50 }, { 7, 80, 90 }, { 9, 100, 20 }, { 12, 80, 10 },
	};
	for (const Placed &p : placed) {
		Touche::KeyChar &k = e->_keyCharsTable[p.index];
		k.num = p.index + 1;
		k.zPos = p.z;
		k.yPos = p.y;
	}
	e->resetDrawOrder();
	e->sortKeyChars();
	std::vector<int> used;
	for (int i = 0; i < Touche::NUM_KEYCHARS; ++i) {
		const Touche::KeyChar *k = e->_drawOrder[i];
		if (i < Touche::NUM_KEYCHARS - 4) {
			EXPECT_EQ(0, k->num) << i;
		} else {
			used.push_back((int)(k - e->_keyCharsTable));
		}
	}
	EXPECT_EQ(std::vector<int>({ 12, 7, 9, 3 }), used);
}

TEST_F(ToucheKeyCharsTest, ScalingAtOneToOneGivesIdentityTables) {
	e->buildSpriteScalingTable(160, 160);
	for (int i = -159; i < 160; ++i)
		EXPECT_EQ(i, e->_scaledOffsets[500 + i]) << i;
	// Offset 160 lies past the sprite: the last run fills it with its
	// source, 159.
	for (int d = 0; d < 160; ++d) {
		EXPECT_EQ(500 + d, e->_sourceOffsets[500 + d]) << d;
		EXPECT_EQ(500 - d, e->_sourceOffsets[500 - d]) << d;
	}
	// Half size: every second source pixel.
	e->buildSpriteScalingTable(160, 320);
	EXPECT_EQ(0, e->_scaledOffsets[501]);
	EXPECT_EQ(1, e->_scaledOffsets[502]);
	EXPECT_EQ(50, e->_scaledOffsets[600]);
	EXPECT_EQ(-50, e->_scaledOffsets[400]);
}

TEST_F(ToucheKeyCharsTest, ScalingToADestinationPastTheTablesWarnsWithTheDestinationCheck) {
	// The tables reach 499 pixels from the centre: a wider destination
	// stops at the check of the destination offset, and what was written
	// stays inside the tables.
	expectWarning([&] { e->buildSpriteScalingTable(600, 160); }, "Assertion failed j < 500 (");
	EXPECT_EQ(500, e->_sourceOffsets[500]);
	// The engine's own width passes without a word.
	expectWarning([&] { e->buildSpriteScalingTable(160, 80); }, "");
}

TEST_F(ToucheKeyCharsTest, TheAnimationRingHolds16AndTheRangesAreSetByType) {
	Touche::KeyChar &k = e->_keyCharsTable[2];
	k.animQueueHead = k.animQueueTail = 0;
	for (int i = 0; i < 17; ++i)
		e->setKeyCharFrame(2, 1, 100 + i, 0);
	EXPECT_EQ(1, k.animQueueTail);
	EXPECT_EQ(116, k.animQueue[0]) << "the 17th overwrites the first";
	EXPECT_EQ(101, k.animQueue[1]);
	struct Case {
		int type, v1, v2;
		int talk[2], idle[2], rare[2];
	} cases[] = {
		{ 0, 4, 2, { 1, 1 }, { 4, 2 }, { 4, 2 } },
		{ 2, 7, 3, { 7, 3 }, { 0, 1 }, { 0, 1 } },
		{ 4, 9, 5, { 1, 1 }, { 0, 1 }, { 9, 5 } },
		{ 5, 9, 5, { 1, 1 }, { 0, 1 }, { 0, 1 } },
	};
	for (const auto &c : cases) {
		k.talkAnimFirst = 1;
		k.talkAnimCount = 1;
		k.idleAnimFirst = k.rareAnimFirst = 0;
		k.idleAnimCount = k.rareAnimCount = 1;
		e->setKeyCharFrame(2, c.type, c.v1, c.v2);
		EXPECT_EQ(c.talk[0], k.talkAnimFirst) << c.type;
		EXPECT_EQ(c.talk[1], k.talkAnimCount) << c.type;
		EXPECT_EQ(c.idle[0], k.idleAnimFirst) << c.type;
		EXPECT_EQ(c.idle[1], k.idleAnimCount) << c.type;
		EXPECT_EQ(c.rare[0], k.rareAnimFirst) << c.type;
		EXPECT_EQ(c.rare[1], k.rareAnimCount) << c.type;
	}
	// Type 3 starts an animation from its first step.
	k.stepIndex = k.stepDelay = 5;
	e->setKeyCharFrame(2, 3, 6, 0);
	EXPECT_EQ(6, k.anim);
	EXPECT_EQ(0, k.stepIndex);
	EXPECT_EQ(0, k.stepDelay);
	// Talking starts the talk range and stopping goes back to idle, only
	// from inside the talk range.
	k.talkAnimFirst = 10;
	k.talkAnimCount = 3;
	k.idleAnimFirst = 2;
	k.anim = 6;
	e->startTalkAnimation(2);
	EXPECT_EQ(10, k.anim);
	k.anim = 12;
	e->stopTalkAnimation(2);
	EXPECT_EQ(2, k.anim);
	k.anim = 13;
	e->stopTalkAnimation(2);
	EXPECT_EQ(13, k.anim);
	k.anim = 1;
	e->startTalkAnimation(2);
	EXPECT_EQ(1, k.anim);
}

TEST_F(ToucheKeyCharsTest, AJointWaitEndsWhenBothKeyCharactersAreIdle) {
	Touche::KeyChar &a = e->_keyCharsTable[1], &b = e->_keyCharsTable[2], &waiting = e->_keyCharsTable[0];
	for (Touche::KeyChar *k : { &a, &b }) {
		k->animQueueHead = k->animQueueTail = 0;
		k->idleAnimFirst = 4;
		k->anim = 4;
	}
	b.anim = 7;
	e->_waitingKeyCharA = 1;
	e->_waitingKeyCharB = 2;
	e->_waitingScriptKeyChar = 0;
	waiting.flags |= Touche::kScriptPaused;
	e->checkJointWait();
	EXPECT_TRUE(waiting.flags & Touche::kScriptPaused);
	b.anim = 4;
	a.animQueueTail = 1;  // one animation still queued
	e->checkJointWait();
	EXPECT_TRUE(waiting.flags & Touche::kScriptPaused);
	a.animQueueTail = 0;
	e->checkJointWait();
	EXPECT_FALSE(waiting.flags & Touche::kScriptPaused);
	EXPECT_EQ(-1, e->_waitingKeyCharA);
}

TEST_F(ToucheKeyCharsTest, TheViewFollowsThePlayerOutsideTheMiddleBand) {
	Touche::KeyChar &player = e->_keyCharsTable[0];
	e->_inventoryHidden = false;
	e->_scrollTargetX = 0;
	struct Case {
		const char *what;
		int scroll, x, y, freeze;
		bool moved;
		int scrollX, scrollY;
	} cases[] = {
		{ "inside the band", 200, 600, 168, 0, false, 200, 0 },
		{ "500 past the view's left edge", 200, 700, 168, 0, true, 220, 0 },
		{ "left of the band", 200, 300, 168, 0, true, 140, 0 },
		{ "clamped at the backdrop's right", 600, 1270, 168, 0, true, 640, 0 },
		{ "clamped at 0", 100, 50, 168, 0, true, 0, 0 },
		{ "low in the room: only y moves", 200, 600, 300, 0, true, 200, 48 },
		{ "frozen", 200, 1000, 300, 1, false, 200, 0 },
	};
	for (const Case &c : cases) {
		e->_flagsTable[Touche::kFlagScrollX] = c.scroll;
		e->_flagsTable[Touche::kFlagScrollY] = 0;
		e->_flagsTable[Touche::kFlagFreezeScrolling] = c.freeze;
		player.xPos = c.x;
		player.yPos = c.y;
		EXPECT_EQ(c.moved, e->scrollToKeyChar(0)) << c.what;
		EXPECT_EQ(c.scrollX, e->_flagsTable[Touche::kFlagScrollX]) << c.what;
		EXPECT_EQ(c.scrollY, e->_flagsTable[Touche::kFlagScrollY]) << c.what;
	}
	e->_flagsTable[Touche::kFlagFreezeScrolling] = 0;
	// A glide target moves the view 4 pixels a call.
	e->_flagsTable[Touche::kFlagScrollX] = 200;
	player.xPos = 500;
	player.yPos = 168;
	e->_scrollTargetX = 210;
	std::vector<int> xs;
	for (int i = 0; i < 4; ++i) {
		e->scrollToKeyChar(0);
		xs.push_back(e->_flagsTable[Touche::kFlagScrollX]);
	}
	EXPECT_EQ(std::vector<int>({ 204, 208, 210, 210 }), xs);
	EXPECT_EQ(0, e->_scrollTargetX);
}

TEST_F(ToucheKeyCharsTest, KeyCharacterNumbersOutsideTheTableWarnWithTheAssertion) {
	struct Case {
		const char *what;
		std::function<void()> call;
	} cases[] = {
		{ "a script set up for 32", [&] { e->initKeyCharScript(32, 0, 0, 0); } },
		{ "frames of -1", [&] { e->setKeyCharFrame(-1, 3, 1, 0); } },
		{ "a direction for 40", [&] { e->setKeyCharDirection(40, 1); } },
		{ "a text colour for 32", [&] { e->setKeyCharTextColor(32, 250); } },
		{ "the talk frames of 40", [&] { e->startTalkAnimation(40); } },
		{ "the view scrolled to 40", [&] { e->scrollToKeyChar(40); } },
		{ "the view centred on 40", [&] { e->centerViewOnKeyChar(40); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		expectWarning(c.call, "Assertion failed keyChar >= 0 && keyChar < NUM_KEYCHARS (");
	}
}

} // End of anonymous namespace
