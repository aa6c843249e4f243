// The script machine and its opcodes: byte code written with the fixture's
// Script writer runs as the player's episode-start slice of the fixture
// game; what it computes is stored in a flag.

#include <gtest/gtest.h>

#include "engines/touche/resource.h"
#include "engines/touche/touche.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/rig.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/system_reads.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <string>

using namespace ToucheFixture;

namespace {

enum { kResultFlag = 700, kAfterFlag = 701 };

class ToucheScriptTest : public ::testing::Test {
protected:
	void run(const Script &s) { rig.runStartScript(s.code()); }
	// The code, then T stored in the result flag and the slice ended.
	int16 result(const std::function<void(Script &)> &body) {
		e->_flagsTable[kResultFlag] = 12345;
		Script s;
		body(s);
		s.op(kOpSetFlag, { kResultFlag }).op(kOpStopScript);
		run(s);
		return e->_flagsTable[kResultFlag];
	}
	// Whether the code after body still ran.
	bool sliceWentOn(const std::function<void(Script &)> &body) {
		e->_flagsTable[kAfterFlag] = 0;
		Script s;
		body(s);
		s.op(kOpFetchWord, { 1 }).op(kOpSetFlag, { kAfterFlag }).op(kOpStopScript);
		run(s);
		return e->_flagsTable[kAfterFlag] == 1;
	}

	Rig rig{ &toucheTestSystem() };
	Touche::ToucheEngine *e = rig.engine.get();
};

// B pushed first, then T; the operation leaves its result on top.
std::function<void(Script &)> binary(int b, int t, int opcode) {
	return [=](Script &s) { s.op(kOpFetchWord, { b }).op(kOpPush).op(kOpFetchWord, { t }).op(opcode); };
}

std::function<void(Script &)> unary(int t, int opcode) {
	return [=](Script &s) { s.op(kOpFetchWord, { t }).op(opcode); };
}

TEST_F(ToucheScriptTest, ArithmeticAndComparisonsWorkOnTheTwoTopCells) {
	struct Case {
		const char *what;
		std::function<void(Script &)> code;
		int16 expected;
	} cases[] = {
		{ "5 + 3", binary(5, 3, kOpAdd), 8 },
		{ "5 - 3", binary(5, 3, kOpSub), 2 },
		{ "32767 + 1 wraps", binary(32767, 1, kOpAdd), -32768 },
		{ "300 x 300 keeps 16 bits", binary(300, 300, kOpMul), (int16)(90000 & 0xFFFF) },
		{ "7 / -2 towards zero", binary(7, -2, kOpDiv), -3 },
		{ "5 / 0", binary(5, 0, kOpDiv), 0 },
		{ "-7 % 3 takes the sign of B", binary(-7, 3, kOpMod), -1 },
		{ "5 % 0", binary(5, 0, kOpMod), 0 },
		{ "12 and 10", binary(12, 10, kOpAnd), 8 },
		{ "12 or 10", binary(12, 10, kOpOr), 14 },
		{ "not 0x0F0F", unary(0x0F0F, kOpNot), (int16)0xF0F0 },
		// The top cell comes first: with 5 pushed, then 3, "greater" asks 3 > 5.
		{ "3 > 5", binary(5, 3, kOpTestGreater), 0 },
		{ "3 < 5", binary(5, 3, kOpTestLower), -1 },
		{ "4 = 4", binary(4, 4, kOpTestEquals), -1 },
		{ "4 = 5", binary(5, 4, kOpTestEquals), 0 },
		{ "5 >= 5", binary(5, 5, kOpTestGreaterOrEquals), -1 },
		{ "5 <= 3", binary(3, 5, kOpTestLowerOrEquals), 0 },
		{ "5 differs from 3", binary(3, 5, kOpTestNotEquals), -1 },
		{ "not-true of 0", unary(0, kOpTestFalse), -1 },
		{ "not-true of 7", unary(7, kOpTestFalse), 0 },
		{ "true", unary(9, kOpTrue), -1 },
		{ "false", unary(9, kOpFalse), 0 },
		{ "byte 200", [](Script &s) { s.op(kOpFetchByte); s.op(200); }, 200 },
		{ "a push starts a cell of 0", [](Script &s) { s.op(kOpFetchWord, { 9 }).op(kOpPush); }, 0 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, result(c.code)) << c.what;
}

TEST_F(ToucheScriptTest, JumpsGoToAbsoluteOffsetsAndLeaveTheTestedCell) {
	struct Case {
		const char *what;
		int opcode, tested;
		int16 expected;  // the tested cell when the jump is taken, else 99
	} cases[] = {
		{ "jnz taken", kOpJnz, 1, 1 },
		{ "jnz not taken", kOpJnz, 0, 99 },
		{ "jz taken", kOpJz, 0, 0 },
		{ "jz not taken", kOpJz, 4, 99 },
		{ "jmp", kOpJmp, 6, 6 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.expected, result([&](Script &s) {
			int target;
			s.op(kOpFetchWord, { c.tested }).jump(c.opcode, target);
			s.op(kOpFetchWord, { 99 });
			s.land(target);
		})) << c.what;
	}
	// A loop: count down from 5, adding 2 each time.
	EXPECT_EQ(10, result([](Script &s) {
		s.op(kOpPush).op(kOpFetchWord, { 5 }).op(kOpSetFlag, { 702 });
		s.op(kOpFetchWord, { 0 }).op(kOpSetFlag, { 703 });
		const int loop = s.here();
		s.op(kOpGetFlag, { 703 }).op(kOpPush).op(kOpFetchWord, { 2 }).op(kOpAdd).op(kOpSetFlag, { 703 });
		s.op(kOpGetFlag, { 702 }).op(kOpPush).op(kOpFetchWord, { 1 }).op(kOpSub).op(kOpSetFlag, { 702 });
		s.op(kOpJnz, { loop });
		s.op(kOpGetFlag, { 703 });
	}));
}

TEST_F(ToucheScriptTest, FlagWritesHaveTheirSideEffectsAndFlagsPastTheTableAreSafe) {
	// Flag 104 makes another key character the current one.
	EXPECT_EQ(3, result([](Script &s) {
		s.op(kOpFetchWord, { 3 }).op(kOpSetFlag, { Touche::kFlagCurrentKeyChar }).op(kOpGetCurrentKeyChar);
	}));
	// Flag 612 draws a random number below it into flag 613.
	for (int i = 0; i < 20; ++i) {
		result([](Script &s) { s.op(kOpFetchWord, { 4 }).op(kOpSetFlag, { Touche::kFlagRandomRange }); });
		EXPECT_GE(e->_flagsTable[Touche::kFlagRandomValue], 0);
		EXPECT_LT(e->_flagsTable[Touche::kFlagRandomValue], 4);
	}
	// A range of 0 or less gives 0 with a warning instead of stopping.
	for (int range : { 0, -5 }) {
		e->_flagsTable[Touche::kFlagRandomValue] = 77;
		expectWarning([&] {
			result([&](Script &s) { s.op(kOpFetchWord, { range }).op(kOpSetFlag, { Touche::kFlagRandomRange }); });
		}, "Assertion failed max > 0 (");
		EXPECT_EQ(0, e->_flagsTable[Touche::kFlagRandomValue]) << range;
	}
	e->_flagsTable[Touche::kFlagRandomRange] = 0;
	// Flag 618 hides and shows the cursor.
	TestSystem &sys = *rig.system;
	result([](Script &s) { s.op(kOpFetchWord, { 1 }).op(kOpSetFlag, { Touche::kFlagHideCursor }); });
	EXPECT_FALSE(sys.cursor().visible);
	result([](Script &s) { s.op(kOpFetchWord, { 0 }).op(kOpSetFlag, { Touche::kFlagHideCursor }); });
	EXPECT_TRUE(sys.cursor().visible);
	// Flags 614 and 615 redraw the whole view.
	e->_fullScreenRedraw = 0;
	result([](Script &s) { s.op(kOpFetchWord, { 8 }).op(kOpSetFlag, { Touche::kFlagScrollY }); });
	EXPECT_NE(0, e->_fullScreenRedraw);
	// Flag 2000 and above: read as 0, written nowhere, the script goes on.
	expectWarning([&] { EXPECT_EQ(0, result([](Script &s) { s.op(kOpGetFlag, { 2500 }); })); }, "Flag 2500 does not exist");
	expectWarning([&] {
		EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kOpFetchWord, { 5 }).op(kOpSetFlag, { 0xFFFF }); }));
	}, "does not exist");
}

TEST_F(ToucheScriptTest, ARandomRangeBelowOneWarnsWithTheConditionItBroke) {
	// Asked directly and through flag 612 in a cycle's step: the warning
	// names the broken condition, and the answer stays 0.
	for (int range : { 0, -5 }) {
		SCOPED_TRACE(range);
		int16 got = 77;
		expectWarning([&] { got = e->getRandomNumber(range); }, "Assertion failed max > 0 (");
		EXPECT_EQ(0, got);
		e->_flagsTable[Touche::kFlagRandomValue] = 77;
		expectWarning([&] {
			result([&](Script &s) { s.op(kOpFetchWord, { range }).op(kOpSetFlag, { Touche::kFlagRandomRange }); });
		}, "Assertion failed max > 0 (");
		EXPECT_EQ(0, e->_flagsTable[Touche::kFlagRandomValue]);
	}
	e->_flagsTable[Touche::kFlagRandomRange] = 0;
}

TEST_F(ToucheScriptTest, BadByteCodeEndsTheSliceWithAWarning) {
	struct Case {
		const char *what;
		std::function<void(Script &)> code;
		const char *warning;
	} cases[] = {
		{ "an empty table entry", [](Script &s) { s.op(20); }, "Invalid opcode 0x14" },
		{ "a number past the table", [](Script &s) { s.op(200); }, "Invalid opcode 0xC8" },
		{ "a two-cell operation on one cell", [](Script &s) { s.op(kOpFetchWord, { 1 }).op(kOpAdd); }, "stack underflow" },
		{ "41 cells on a key character's stack",
			[](Script &s) {
				for (int i = 0; i < 41; ++i)
					s.op(kOpPush);
			},
			"stack overflow" },
		{ "a script that never stops", [](Script &s) { s.op(kOpJmp, { 0 }); }, "runs without end" },
	};
	for (const Case &c : cases)
		expectWarning([&] { EXPECT_FALSE(sliceWentOn(c.code)) << c.what; }, c.warning);
	// Byte code cut inside an operand.
	Script s;
	s.op(kOpFetchWord);
	s.op(1);
	expectWarning([&] { run(s); }, "byte code ends");
}

TEST_F(ToucheScriptTest, OpcodesThatLookLikeTheyWaitDoNotWhenTheyHaveNothingToDo) {
	// A line of text 750 is nothing to say: no line is queued, no wait.
	EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kOpStartTalk, { 256, 750 }); }));
	EXPECT_EQ(e->_talkListHead, e->_talkListEnd);
	// A sleep in fast cycle mode takes its operand and no time.
	e->_fastCycleMode = true;
	const uint32 before = rig.system->getMillis();
	EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kOpSleep, { 50 }); }));
	EXPECT_EQ(before, rig.system->getMillis());
	e->_fastCycleMode = false;
	EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kOpSleep, { 2 }); }));
	EXPECT_EQ(before + 4 * 27, rig.system->getMillis());
	// Input: a count that rises and falls, never below 0.
	e->_inputDisableCount = 0;
	EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kOpEnableInput).op(kOpEnableInput).op(kOpDisableInput); }));
	EXPECT_EQ(1, e->_inputDisableCount);
	EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kOpDisableInput).op(kOpDisableInput).op(kOpDisableInput); }));
	EXPECT_EQ(0, e->_inputDisableCount);
	// Item word 4 is the money.
	result([](Script &s) { s.op(kOpFetchWord, { 40 }).op(kOpSetInventoryItem, { 256, 4 }); });
	EXPECT_EQ(40, e->_keyCharsTable[0].money);
}

TEST_F(ToucheScriptTest, EndingAConversationFreesInputAndEndsItWithoutMovingTheChoiceList) {
	// The player has scrolled the choices and input is held when the
	// chosen line's script ends the conversation.
	e->findConversationByNum(1);
	ASSERT_TRUE(e->choiceHasText(1));
	const Touche::ConversationChoice first = e->_choices[0], second = e->_choices[1];
	e->_choiceScrollOffset = 1;
	e->_inputDisableCount = 3;
	e->_choicesExhausted = false;
	EXPECT_FALSE(sliceWentOn([](Script &s) { s.op(kOpEndConversation); }));
	EXPECT_EQ(0, e->_inputDisableCount);
	EXPECT_TRUE(e->_choicesExhausted);
	// Only the end is recorded: the list and the row it was scrolled to
	// stay as the player left them.
	EXPECT_EQ(1, e->_choiceScrollOffset);
	EXPECT_EQ(first.num, e->_choices[0].num);
	EXPECT_EQ(first.textNum, e->_choices[0].textNum);
	EXPECT_EQ(second.num, e->_choices[1].num);
	EXPECT_EQ(second.textNum, e->_choices[1].textNum);
}

TEST_F(ToucheScriptTest, TheWindowsCloseRequestEndsALongSleep) {
	// 32767 cycles would hold the game for half an hour.
	e->_fastCycleMode = false;
	e->_flagsTable[Touche::kFlagQuit] = 0;
	rig.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	const uint32 before = rig.system->getMillis();
	run(Script().op(kOpSleep, { 32767 }).op(kOpStopScript));
	EXPECT_EQ(1, e->_flagsTable[Touche::kFlagQuit]);
	EXPECT_LT(rig.system->getMillis() - before, 1000u);
}

TEST_F(ToucheScriptTest, ASleepActsOnNoInputAndTheNextPollTakesWhatCameMeanwhile) {
	e->_fastCycleMode = false;
	e->_flagsTable[Touche::kFlagQuit] = 0;
	e->_flagsTable[Touche::kFlagLastKey] = 0;
	e->_speechTextMode = 2;
	e->_leftButtonDown = e->_rightButtonDown = false;
	// Keys are let go at once: a held key repeats, and each repeat of 't'
	// shows its text for a second.
	rig.system->pushEvent(TestSystem::keyDown('t', 't'));
	rig.system->pushEvent(TestSystem::keyUp('t', 't'));
	rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 100, 100));
	rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonDown, 100, 100));
	rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonUp, 100, 100));
	rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonDown, 100, 100));
	EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kOpSleep, { 2 }); }));
	EXPECT_EQ(0, e->_flagsTable[Touche::kFlagLastKey]);
	EXPECT_EQ(2, e->_speechTextMode);
	EXPECT_FALSE(e->_leftButtonDown);
	EXPECT_FALSE(e->_rightButtonDown);
	EXPECT_EQ(0, e->_flagsTable[Touche::kFlagQuit]);
	// The main loop's poll handles them in the order they came.
	e->pollInputEvents(true);
	EXPECT_EQ('t', e->_flagsTable[Touche::kFlagLastKey]);
	EXPECT_EQ(0, e->_speechTextMode);
	EXPECT_TRUE(e->_leftButtonDown);
	EXPECT_TRUE(e->_rightButtonDown);
	// Handled once: a second poll finds nothing more.
	e->pollInputEvents(true);
	EXPECT_EQ(0, e->_speechTextMode);
	// A key pressed before the close request is still there for the poll.
	e->_flagsTable[Touche::kFlagLastKey] = 0;
	rig.system->pushEvent(TestSystem::keyDown(Common::KEYCODE_F9, 0));
	rig.system->pushEvent(TestSystem::keyUp(Common::KEYCODE_F9, 0));
	rig.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	e->_fastWalk = false;
	run(Script().op(kOpSleep, { 32767 }).op(kOpStopScript));
	EXPECT_EQ(1, e->_flagsTable[Touche::kFlagQuit]);
	EXPECT_FALSE(e->_fastWalk);
	e->pollInputEvents(true);
	EXPECT_TRUE(e->_fastWalk);
	EXPECT_EQ(Common::KEYCODE_F9, e->_flagsTable[Touche::kFlagLastKey]);
	e->_fastWalk = false;
	e->_flagsTable[Touche::kFlagQuit] = 0;
}

TEST_F(ToucheScriptTest, MoneyGoesToTheHandWhicheverKeyCharacterTheScriptNames) {
	e->_flagsTable[Touche::kFlagMoneyHandedOver] = 7;
	struct Case {
		const char *what;
		int opcode, keyChar, moneyBefore, moneyAfter;
	} cases[] = {
		{ "given to the player", kOpAddItem, 0, 2, 9 },
		{ "given to key character 5", kOpAddItem, 5, 2, 9 },
		{ "taken from key character 5", kOpRemoveItem, 5, 4, 0 },
	};
	for (const Case &c : cases) {
		e->_moneyInHand = c.moneyBefore;
		EXPECT_TRUE(sliceWentOn([&](Script &s) { s.op(kOpFetchWord, { 1 }).op(c.opcode, { c.keyChar }); })) << c.what;
		EXPECT_EQ(c.moneyAfter, e->_moneyInHand) << c.what;
	}
	// Any other item needs one of the three inventories.
	expectWarning([&] {
		EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kOpFetchWord, { 9 }).op(kOpAddItem, { 5 }); }));
	}, "Assertion failed inventory >= 0 && inventory < 3 (");
	EXPECT_EQ(0x20, e->_itemStateTable[9]);
	e->_moneyInHand = 0;
}

TEST_F(ToucheScriptTest, KeyCharacterFlagOpcodesChangeOnlyTheHighByteOfTheKeyCharacterNamed) {
	enum { kOpSetKeyCharFlags = 121, kOpUnsetKeyCharFlags = 128 };
	Touche::KeyChar &k = e->_keyCharsTable[2];
	k.flags = Touche::kFollowing;
	EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kOpSetKeyCharFlags, { 2, 0x1203 }); }));
	EXPECT_EQ(0x1210, k.flags);
	EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kOpUnsetKeyCharFlags, { 2, 0x02FF }); }));
	EXPECT_EQ(0x1010, k.flags);
	// 256 stands for the player only where an opcode says so; here it is
	// no key character.
	e->_currentKeyCharNum = 0;
	Touche::KeyChar &player = e->_keyCharsTable[0];
	const uint16 playerFlags = player.flags;
	for (int opcode : { kOpSetKeyCharFlags, kOpUnsetKeyCharFlags }) {
		player.flags = playerFlags | 0x4000;
		expectWarning([&] {
			EXPECT_TRUE(sliceWentOn([&](Script &s) { s.op(opcode, { 256, opcode == kOpSetKeyCharFlags ? 0x0800 : 0x4000 }); }));
		}, "Assertion failed keyChar >= 0 && keyChar < NUM_KEYCHARS (");
		EXPECT_EQ(playerFlags | 0x4000, player.flags) << opcode;
	}
	player.flags = playerFlags;
}

TEST_F(ToucheScriptTest, ASuspendedScriptResumesWithItsStackAndAStoppedOneStartsOver) {
	// Key character 1 runs: 7, push 3, wait a delay, add, store.
	Script s;
	const int start = s.here();
	s.op(kOpFetchWord, { 7 }).op(kOpPush).op(kOpFetchWord, { 3 }).op(kOpSetKeyCharDelay, { 0 });
	s.op(kOpAdd).op(kOpSetFlag, { kResultFlag }).op(kOpStopScript);
	// Offset 0 is no script: the code starts after a nop.
	Script code;
	code.op(kOpNop);
	for (byte b : s.code())
		code.op(b);
	const Bytes &bytes = code.code();
	memcpy(e->_programData + e->_programCodeOffset, bytes.data(), bytes.size());
	e->_programDataSize = e->_programCodeOffset + bytes.size();
	Touche::KeyChar &key = e->_keyCharsTable[1];
	key.num = 2;
	key.flags = 0;
	key.scriptStart = key.scriptResume = start + 1;
	key.scriptTop = Touche::kKeyCharStackSize - 1;
	e->_flagsTable[kResultFlag] = 0;
	e->runKeyCharScript(&key);
	EXPECT_TRUE(key.flags & Touche::kScriptPaused);
	EXPECT_EQ(0, e->_flagsTable[kResultFlag]);
	// Paused: nothing runs.
	e->runKeyCharScript(&key);
	EXPECT_EQ(0, e->_flagsTable[kResultFlag]);
	// Released: the two cells are still there.
	key.flags &= ~Touche::kScriptPaused;
	e->runKeyCharScript(&key);
	EXPECT_EQ(10, e->_flagsTable[kResultFlag]);
	// Stopped: the next slice starts over with a fresh stack.
	EXPECT_EQ(start + 1, key.scriptResume);
	EXPECT_EQ(Touche::kKeyCharStackSize - 1, key.scriptTop);
	// An entry of 0 never runs.
	key.scriptResume = 0;
	e->_flagsTable[kResultFlag] = 0;
	e->runKeyCharScript(&key);
	EXPECT_EQ(0, e->_flagsTable[kResultFlag]);
}

TEST_F(ToucheScriptTest, UnknownActionsAndConversationsLeaveTheGameAsItWas) {
	Touche::KeyChar &player = e->_keyCharsTable[0];
	player.scriptResume = 0;
	EXPECT_FALSE(e->restartKeyCharScriptOnAction(kFixtureLookAction, kFixtureThingItem + 1, 0));
	EXPECT_EQ(0, player.scriptResume);
	EXPECT_TRUE(e->restartKeyCharScriptOnAction(kFixtureLookAction, kFixtureThingItem, 0));
	EXPECT_NE(0, player.scriptResume);
	e->findConversationByNum(1);
	ASSERT_TRUE(e->choiceHasText(0));
	ASSERT_TRUE(e->choiceHasText(1));
	e->findConversationByNum(9);
	EXPECT_TRUE(e->choiceHasText(1));
}

using ToucheScriptDeathTest = ToucheScriptTest;

// The ring's end always wraps below 16; an end past it (a damaged state)
// stops the game at the next line queued rather than writing past the ring.
TEST_F(ToucheScriptDeathTest, ATalkEndPastTheRingIsFatal) {
	e->resetTalkQueue();
	e->_talkListHead = 3;
	e->_talkListEnd = Touche::NUM_TALK_ENTRIES;
	EXPECT_DEATH(e->queueTalk(0, 1, -1), "Assertion failed _talkListEnd < NUM_TALK_ENTRIES \\([^,]*ui\\.cpp, [0-9]+\\)");
}

TEST_F(ToucheScriptTest, DataOutsideItsTablesGivesAWarningAndASafeResult) {
	// A key character past the 32.
	expectWarning([&] {
		EXPECT_EQ(0, result([](Script &s) { s.op(kOpFetchWord, { 5 }).op(72, { 99 }); }));
	}, "Assertion failed keyChar >= 0 && keyChar < NUM_KEYCHARS (");
	// A 16th waiting line: dropped, the ring keeps its 15.
	e->resetTalkQueue();
	for (int i = 1; i < Touche::NUM_TALK_ENTRIES; ++i)
		e->queueTalk(0, i, -1);
	expectWarning([&] { e->queueTalk(0, 99, -1); }, "Talk table full");
	EXPECT_EQ(0, e->_talkListHead);
	EXPECT_EQ(Touche::NUM_TALK_ENTRIES - 1, e->_talkListEnd);
	// A script whose line finds the ring full goes on instead of waiting
	// for a line that never comes; its earlier lines release nobody.
	e->_talkLines[3].scriptKeyChar = 0;
	expectWarning([&] {
		EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kOpStartTalk, { 1, 98 }); }));
	}, "Talk table full");
	EXPECT_EQ(-1, e->_talkLines[3].scriptKeyChar);
	EXPECT_EQ(Touche::NUM_TALK_ENTRIES - 1, e->_talkListEnd);
	e->resetTalkQueue();
	// A sprite pasted partly outside the backdrop: the part inside.
	const Touche::SpriteSlot &sprite = e->_spriteSlots[0];
	ASSERT_TRUE(sprite.ptr);
	const byte corner = sprite.ptr[10 * sprite.bitmapWidth + 10];
	e->drawSpriteOnBackdrop(0, -10, -10);
	EXPECT_EQ(corner, e->_backdropPixels[0]);
	// At the bottom right corner only its top left 5 x 5 pixels land; the
	// row above them stays.
	const int lastX = kFixtureBackdropWidth - 5, lastY = kFixtureBackdropHeight - 5;
	const byte above = e->_backdropPixels[(lastY - 1) * kFixtureBackdropWidth + lastX];
	e->drawSpriteOnBackdrop(0, lastX, lastY);
	EXPECT_EQ(sprite.ptr[0], e->_backdropPixels[lastY * kFixtureBackdropWidth + lastX]);
	EXPECT_EQ(sprite.ptr[4 * sprite.bitmapWidth + 4], e->_backdropPixels[(lastY + 4) * kFixtureBackdropWidth + lastX + 4]);
	EXPECT_EQ(above, e->_backdropPixels[(lastY - 1) * kFixtureBackdropWidth + lastX]);
	// An image larger than the buffer it goes to: refused, nothing written,
	// no size.
	Image big;
	big.width = 100;
	big.height = 100;
	big.pixels.assign(100 * 100, 9);
	const Bytes packed = imageBytes(big);
	std::vector<byte> out(4096);
	int w = 7, h = 7;
	EXPECT_FALSE(Touche::decodeImage(packed.data(), packed.size(), out.data(), out.size(), w, h));
	EXPECT_EQ(0, w);
	EXPECT_EQ(0, h);
	EXPECT_EQ(std::vector<byte>(4096, 0), out);
	// Palette ranges past colour 255 stop there: colours 250 to 255 take
	// the room's (a level of 256 keeps them), colour 249 stays.
	const byte marker[4] = { 1, 2, 3, 0 };
	rig.system->setPalette(marker, 249, 1);
	e->setPaletteRange(250, 20, 256, 256, 256);
	for (int c = 250; c < 256; ++c)
		for (int k = 0; k < 3; ++k)
			EXPECT_EQ(e->_roomPalette[c * 4 + k], rig.system->palette()[c * 4 + k]) << "colour " << c;
	EXPECT_EQ(1, rig.system->palette()[249 * 4]);
	EXPECT_EQ(3, rig.system->palette()[249 * 4 + 2]);
}

TEST_F(ToucheScriptTest, AConversationThatWaitsKeepsItsCellsForThePlayersSlices) {
	Script s;
	s.op(kOpNop);
	const int start = s.here();
	s.op(kOpFetchWord, { 7 }).op(kOpPush).op(kOpFetchWord, { 3 }).op(kOpSetKeyCharDelay, { 1 });
	s.op(kOpAdd).op(kOpSetFlag, { kResultFlag }).op(kOpStopScript);
	ASSERT_TRUE(rig.placeCode(s.code()));
	e->_flagsTable[kResultFlag] = 0;
	e->_currentKeyCharNum = 0;
	Touche::KeyChar &player = e->_keyCharsTable[0];
	player.flags = 0;
	e->runConversationScript(start);
	EXPECT_TRUE(player.flags & Touche::kScriptPaused);
	player.flags &= ~Touche::kScriptPaused;
	e->runKeyCharScript(&player);
	EXPECT_EQ(10, e->_flagsTable[kResultFlag]);
}

TEST(ToucheLoading, AProgramLargerThanItsBufferIsNotLoaded) {
	FixtureGame game = fixtureGame();
	Program p = fixtureProgram(90);
	p.code.resize(Touche::kMaxProgramDataSize + 100, kOpNop);
	game.data.resources[{ Touche::kResProgram, 92 }] = programBytes(p);
	Rig rig(&toucheTestSystem(), &game);
	expectWarning([&] { rig.engine->res_loadProgram(92); }, "Assertion failed _programDataSize <= kMaxProgramDataSize (");
	EXPECT_EQ(0u, rig.engine->_programDataSize);
	rig.engine->res_decodeProgramData();
	EXPECT_EQ(0u, rig.engine->_programHitBoxesTable.size());
	rig.engine->res_loadProgram(90);
	rig.engine->res_decodeProgramData();
	EXPECT_EQ(1u, rig.engine->_programHitBoxesTable.size());
}

TEST(ToucheLoading, AnImageLoadsWithOneReadOfTheDataFile) {
	Rig rig(&toucheTestSystem());
	Touche::ToucheEngine *e = rig.engine.get();
	// What asking for the count costs, to be taken off.
	const long first = systemReadCalls();
	const long asking = systemReadCalls() - first;
	ASSERT_GE(asking, 0);
	struct Case {
		const char *what;
		std::function<void()> load;
	} cases[] = {
		{ "the backdrop", [&] { e->res_loadBackdrop(0); } },
		{ "the backdrop again", [&] { e->res_loadBackdrop(0); } },
		{ "a sprite sheet", [&] { e->res_loadSprite(0, 0); } },
	};
	for (const Case &c : cases) {
		const long before = systemReadCalls();
		c.load();
		EXPECT_EQ(1, systemReadCalls() - before - asking) << c.what;
	}
	EXPECT_EQ(ToucheFixture::fixtureBackdropPixel(700, 5), e->_backdropPixels[5 * e->_backdropWidth + 700]);
	EXPECT_NE(0, e->_spriteSlots[0].bitmapWidth);
}

TEST(ToucheLoading, ResourceNumbersAndWalksOutsideTheTablesAreRefused) {
	Rig rig(&toucheTestSystem());
	Touche::ToucheEngine *e = rig.engine.get();
	struct Case { int type, num; bool found; const char *warning; } cases[] = {
		{ Touche::kResProgram, 90, true, "" },
		{ Touche::kResourceTypeCount, 0, false, "Invalid resource type" },
		{ -1, 0, false, "Invalid resource type" },
		{ Touche::kResBackdrop, -1, false, "Invalid resource number" },
		{ Touche::kResBackdrop, 101, false, "Invalid resource number" },
		// The number equal to the count is looked up: the word after the
		// table, 0 in the fixture's file.
		{ Touche::kResBackdrop, 100, false, "Assertion failed offs != 0 (" },
	};
	for (const Case &c : cases) {
		uint32 size = 1;
		expectWarning([&] { EXPECT_EQ(c.found, e->res_getDataOffset(c.type, c.num, &size) != 0) << c.type << "/" << c.num; }, c.warning);
		if (!c.found) {
			EXPECT_EQ(0u, size);
		}
	}
	// A walk to a point the program does not have is locked in its place; the others stay.
	Program p = fixtureProgram(90);
	p.walks.push_back({ 2, 9, 0, 0, 0 });
	p.walks.push_back({ 3, 4, 0, 0, 0 });
	const size_t before = p.walks.size();
	expectWarning([&] { rig.loadProgram(programBytes(p)); }, "Assertion failed (uint16)pwd.point2");
	ASSERT_EQ(before, e->_programWalksTable.size());
	EXPECT_EQ(0x4000, e->_programWalksTable[before - 2].point1);
	EXPECT_EQ(3, e->_programWalksTable[before - 1].point1);
	EXPECT_EQ(4, e->_programWalksTable[before - 1].point2);
}

TEST_F(ToucheScriptTest, AWalkToAPointWaitsOnlyWhenTheScriptsOwnKeyCharacterWalks) {
	enum { kMoveKeyCharToPos = 48 };
	Touche::KeyChar &player = e->_keyCharsTable[0];
	Touche::KeyChar &other = e->_keyCharsTable[2];
	other.num = 3;
	other.pointNum = 3;
	struct Case {
		const char *what;
		std::vector<int> operands;
		int walker;
		bool waits;
		int16 point;  // the point the player waits for
	} cases[] = {
		{ "the player to point 2", { 256, 2 }, 0, true, 2 },
		{ "the player to where key character 2 stands", { 0, -1, 2 }, 0, true, 3 },
		{ "another key character walks, the script goes on", { 2, 1 }, 2, false, -1 },
	};
	for (const Case &c : cases) {
		e->resetTalkQueue();
		e->queueTalk(0, 5, 0);
		player.awaitedKeyChar = -1;
		player.awaitedState[0] = player.awaitedState[1] = player.awaitedState[2] = 7;
		Touche::KeyChar &walker = e->_keyCharsTable[c.walker];
		walker.flags |= Touche::kFollowing;
		const bool wentOn = sliceWentOn([&](Script &s) {
			s.op(kMoveKeyCharToPos);
			for (int v : c.operands)
				s.w(v);
		});
		EXPECT_EQ(!c.waits, wentOn) << c.what;
		EXPECT_FALSE(walker.flags & Touche::kFollowing) << c.what;
		if (c.waits) {
			EXPECT_EQ(0, player.awaitedKeyChar) << c.what;
			EXPECT_EQ(-1, player.awaitedState[0]) << c.what;
			EXPECT_EQ(c.point, player.awaitedState[1]) << c.what;
			EXPECT_EQ(-1, player.awaitedState[2]) << c.what;
			// The player's own pending line no longer holds its script.
			EXPECT_EQ(-1, e->_talkLines[e->_talkListHead].scriptKeyChar) << c.what;
		} else {
			EXPECT_EQ(-1, player.awaitedKeyChar) << c.what;
			EXPECT_EQ(0, e->_talkLines[e->_talkListHead].scriptKeyChar) << c.what;
		}
		player.flags &= ~Touche::kScriptPaused;
	}
	e->resetTalkQueue();
}

// A target point past the program's point table is the table's own fault:
// the warning names the array's condition, and the script goes on.
TEST_F(ToucheScriptTest, AWalkToAPointPastThePointTableWarnsWithTheArraysAssertion) {
	enum { kMoveKeyCharToPos = 48 };
	Touche::KeyChar &other = e->_keyCharsTable[2];
	other.num = 3;
	other.pointNum = 40;
	struct Case {
		const char *what;
		std::vector<int> operands;
	} cases[] = {
		{ "point 40 named", { 256, 40 } },
		{ "a negative point other than -1", { 256, -7 } },
		{ "where key character 2 stands, past the table", { 0, -1, 2 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		bool wentOn = false;
		expectWarning([&] {
			wentOn = sliceWentOn([&](Script &s) {
				s.op(kMoveKeyCharToPos);
				for (int v : c.operands)
					s.w(v);
			});
		}, "Assertion failed idx >= 0 && idx < _size (");
		EXPECT_TRUE(wentOn);
		e->_keyCharsTable[0].flags &= ~Touche::kScriptPaused;
	}
}

// A joint wait that names a key character outside the table can never end:
// like a wait for a state past the three, it warns and the script goes on
// instead of staying suspended for ever.
TEST_F(ToucheScriptTest, AJointWaitForAKeyCharacterOutsideTheTableWarnsAndDoesNotHoldTheScript) {
	enum { kSetupWaitingKeyChars = 79 };
	Touche::KeyChar &player = e->_keyCharsTable[0];
	const std::vector<int> cases[] = { { 40, -1, 2 }, { 1, -1, 40 }, { 1, -1, -3 } };
	for (const std::vector<int> &operands : cases) {
		SCOPED_TRACE(operands[0] * 1000 + operands[2]);
		e->_waitingKeyCharA = e->_waitingKeyCharB = e->_waitingScriptKeyChar = -1;
		player.flags &= ~Touche::kScriptPaused;
		bool wentOn = false;
		expectWarning([&] {
			wentOn = sliceWentOn([&](Script &s) {
				s.op(kSetupWaitingKeyChars);
				for (int v : operands)
					s.w(v);
			});
		}, "Assertion failed keyChar >= 0 && keyChar < NUM_KEYCHARS (");
		EXPECT_TRUE(wentOn);
		EXPECT_EQ(-1, e->_waitingKeyCharA);
		// Nothing would ever release it: the script must not be left paused.
		EXPECT_FALSE(player.flags & Touche::kScriptPaused);
		player.flags &= ~Touche::kScriptPaused;
	}
}

TEST_F(ToucheScriptTest, WaitsForKeyCharactersSuspendAndRecordWhatIsAwaited) {
	enum { kSetupWaitingKeyChars = 79 };
	Touche::KeyChar &player = e->_keyCharsTable[0];
	// A joint wait for key characters 1 and 2.
	e->_waitingKeyCharA = e->_waitingKeyCharB = e->_waitingScriptKeyChar = -1;
	EXPECT_FALSE(sliceWentOn([](Script &s) { s.op(kSetupWaitingKeyChars, { 1, -1, 2 }); }));
	EXPECT_EQ(1, e->_waitingKeyCharA);
	EXPECT_EQ(2, e->_waitingKeyCharB);
	EXPECT_EQ(0, e->_waitingScriptKeyChar);
	player.flags &= ~Touche::kScriptPaused;
	// A wait for one state of one key character: the other two entries are -1.
	for (int index = 0; index < 3; ++index) {
		player.awaitedKeyChar = -1;
		player.awaitedState[0] = player.awaitedState[1] = player.awaitedState[2] = 9;
		EXPECT_FALSE(sliceWentOn([&](Script &s) { s.op(kSetupWaitingKeyChars, { 1, index, 40 + index }); })) << index;
		EXPECT_EQ(1, player.awaitedKeyChar) << index;
		for (int k = 0; k < 3; ++k)
			EXPECT_EQ(k == index ? 40 + index : -1, player.awaitedState[k]) << index << "/" << k;
		player.flags &= ~Touche::kScriptPaused;
	}
	// The current key character stands for 256.
	EXPECT_FALSE(sliceWentOn([](Script &s) { s.op(kSetupWaitingKeyChars, { 256, 1, 4 }); }));
	EXPECT_EQ(0, player.awaitedKeyChar);
	player.flags &= ~Touche::kScriptPaused;
	// A state past the three can never be met: a warning, and no wait.
	expectWarning([&] { EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kSetupWaitingKeyChars, { 1, 3, 0 }); })); }, "Assertion failed val1 >= 0 && val1 < 3 (");
}

TEST_F(ToucheScriptTest, HitBoxTextResetsTheFirstMatchingLabelOrMarksAKeyCharacter) {
	enum { kSetHitBoxText = 85 };
	Program p = fixtureProgram(90);
	Program::HitBox box = p.hitBoxes[0];
	box.item = 30;
	box.labelNum = 8;
	box.defaultLabelNum = 3;
	p.hitBoxes.push_back(box);
	box.labelNum = 9;
	box.defaultLabelNum = 4;
	p.hitBoxes.push_back(box);
	rig.loadProgram(programBytes(p));
	ASSERT_EQ(3u, e->_programHitBoxesTable.size());
	const int16 firstLabel = e->_programHitBoxesTable[0].labelNum;
	EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kSetHitBoxText, { 30 }); }));
	EXPECT_EQ(firstLabel, e->_programHitBoxesTable[0].labelNum);
	EXPECT_EQ(3, e->_programHitBoxesTable[1].labelNum);
	EXPECT_EQ(9, e->_programHitBoxesTable[2].labelNum);
	// No hit box of that item: nothing changes.
	EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kSetHitBoxText, { 31 }); }));
	EXPECT_EQ(9, e->_programHitBoxesTable[2].labelNum);
	// Bit 0x4000: the key character of the low byte.
	e->_keyCharsTable[5].hoverTextNum = 0;
	EXPECT_TRUE(sliceWentOn([](Script &s) { s.op(kSetHitBoxText, { 0x4005 }); }));
	EXPECT_EQ(1, e->_keyCharsTable[5].hoverTextNum);
	EXPECT_EQ(3, e->_programHitBoxesTable[1].labelNum);
}

TEST_F(ToucheScriptTest, KeyCharacterItemAndWaitOperandsOutOfRangeWarnWithTheOpcodesAssertions) {
	enum {
		kGetInventoryItem = 64, kGetKeyCharCurrentAnim = 72, kIsKeyCharActive = 74, kSetupWaitingKeyChars = 79,
		kStopKeyCharScript = 99, kRestartKeyCharScript = 100, kGetKeyCharCurrentWalkBox = 101,
		kGetKeyCharPointsDataNum = 102, kSetupFollowingKeyChar = 103
	};
	const char *const keyChar = "Assertion failed keyChar >= 0 && keyChar < NUM_KEYCHARS (";
	const char *const item = "Assertion failed item < sizeof(_keyCharsTable[keyChar].inventoryItems) (";
	struct Case {
		const char *what;
		int opcode;
		std::vector<int> operands;
		const char *warning;
	} cases[] = {
		{ "item word 8 read", kGetInventoryItem, { 0, 8 }, item },
		{ "item word 9 written", kOpSetInventoryItem, { 0, 9 }, item },
		{ "an item of key character 32", kGetInventoryItem, { 32, 0 }, keyChar },
		{ "an item of key character -1 written", kOpSetInventoryItem, { -1, 0 }, keyChar },
		{ "the animation of key character 40", kGetKeyCharCurrentAnim, { 40 }, keyChar },
		{ "key character 40 active", kIsKeyCharActive, { 40 }, keyChar },
		{ "key character 40 stopped", kStopKeyCharScript, { 40 }, keyChar },
		{ "key character 40 restarted", kRestartKeyCharScript, { 40 }, keyChar },
		{ "the walk box of key character 40", kGetKeyCharCurrentWalkBox, { 40 }, keyChar },
		{ "the point of key character 40", kGetKeyCharPointsDataNum, { 40 }, keyChar },
		{ "key character 40 following", kSetupFollowingKeyChar, { 0, 40 }, keyChar },
		{ "a wait for state 3", kSetupWaitingKeyChars, { 0, 3, 5 }, "Assertion failed val1 >= 0 && val1 < 3 (" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Script s;
		s.op(c.opcode);
		for (int v : c.operands)
			s.w(v);
		s.op(kOpStopScript);
		expectWarning([&] { run(s); }, c.warning);
		e->_keyCharsTable[0].flags &= ~Touche::kScriptPaused;
	}
}

// The speaker is the key character named, or the current one for 256; the
// record's num field (which need not follow the index) changes neither the
// speaker nor the text.
TEST_F(ToucheScriptTest, TheSpeakerIsTheKeyCharacterNamedOrTheCurrentOneWhateverItsNumField) {
	Touche::KeyChar &player = e->_keyCharsTable[0];
	e->_keyCharsTable[4].num = 5;
	struct Case {
		const char *what;
		int speakerOperand, playerNum;
		int16 speaker, text;
	} cases[] = {
		{ "256 and an odd num field", 256, 1, 0, 20 },
		{ "256 and an even num field", 256, 2, 0, 20 },
		{ "the same key character named", 0, 1, 0, 20 },
		{ "another key character", 4, 1, 4, 20 },
	};
	for (const Case &c : cases) {
		e->resetTalkQueue();
		player.num = c.playerNum;
		EXPECT_FALSE(sliceWentOn([&](Script &s) { s.op(kOpStartTalk, { c.speakerOperand, 20 }); })) << c.what;
		ASSERT_NE(e->_talkListHead, e->_talkListEnd) << c.what;
		const Touche::TalkEntry &t = e->_talkLines[e->_talkListHead];
		EXPECT_EQ(c.speaker, t.speakerKeyChar) << c.what;
		EXPECT_EQ(c.text, t.textNum) << c.what;
		EXPECT_EQ(0, t.scriptKeyChar) << c.what;
		player.flags &= ~Touche::kScriptPaused;
	}
	player.num = 1;
	e->resetTalkQueue();
}

// The current key character named as 256 speaks the text after the one
// given when its own number (its index, as flag 104 sets it) is odd: the
// second player character has its lines right after the first one's.
TEST_F(ToucheScriptTest, TheCurrentKeyCharacterNamedAs256SpeaksTheNextTextWhenItsIndexIsOdd) {
	struct Case {
		int16 current;
		int16 text;
	} cases[] = {
		{ 0, 20 },
		{ 1, 21 },
		{ 2, 20 },
		{ 3, 21 },
	};
	uint16 savedNums[4];
	for (int k = 0; k < 4; ++k) {
		savedNums[k] = e->_keyCharsTable[k].num;
		e->_keyCharsTable[k].num = k + 1;
	}
	for (const Case &c : cases) {
		e->resetTalkQueue();
		Script s;
		s.op(kOpFetchWord, { c.current }).op(kOpSetFlag, { Touche::kFlagCurrentKeyChar });
		s.op(kOpStartTalk, { 256, 20 }).op(kOpStopScript);
		run(s);
		ASSERT_NE(e->_talkListHead, e->_talkListEnd) << "key character " << c.current;
		const Touche::TalkEntry &t = e->_talkLines[e->_talkListHead];
		EXPECT_EQ(c.current, t.speakerKeyChar) << "key character " << c.current;
		EXPECT_EQ(c.text, t.textNum) << "key character " << c.current;
		e->_keyCharsTable[0].flags &= ~Touche::kScriptPaused;
	}
	for (int k = 0; k < 4; ++k)
		e->_keyCharsTable[k].num = savedNums[k];
	e->_currentKeyCharNum = 0;
	e->resetTalkQueue();
}

TEST_F(ToucheScriptTest, PaletteFadesSetTheMainLoopsFadeFlags) {
	struct Case {
		const char *what;
		int opcode;
		int16 step, level;
	} cases[] = {
		{ "from black", kOpStartPaletteFadeIn, 16, 0 },
		{ "to black", kOpStartPaletteFadeOut, -16, 255 },
	};
	for (const Case &c : cases) {
		for (int f : { Touche::kFlagFadeStep, Touche::kFlagFadeLevel, Touche::kFlagFadeFirst, Touche::kFlagFadeCount,
				Touche::kFlagFadeUpperLimit, Touche::kFlagFadeLowerLimit, Touche::kFlagFlicker })
			e->_flagsTable[f] = 77;
		EXPECT_TRUE(sliceWentOn([&](Script &s) { s.op(c.opcode, { 16 }); })) << c.what;
		EXPECT_EQ(c.step, e->_flagsTable[Touche::kFlagFadeStep]) << c.what;
		EXPECT_EQ(c.level, e->_flagsTable[Touche::kFlagFadeLevel]) << c.what;
		EXPECT_EQ(0, e->_flagsTable[Touche::kFlagFadeFirst]) << c.what;
		EXPECT_EQ(255, e->_flagsTable[Touche::kFlagFadeCount]) << c.what;
		EXPECT_EQ(255, e->_flagsTable[Touche::kFlagFadeUpperLimit]) << c.what;
		EXPECT_EQ(0, e->_flagsTable[Touche::kFlagFadeLowerLimit]) << c.what;
		EXPECT_EQ(0, e->_flagsTable[Touche::kFlagFlicker]) << c.what;
	}
}

TEST_F(ToucheScriptTest, TheGamesOwnScriptFaultsAreMendedInTheirEpisodesOnly) {
	enum { kInitKeyCharScript = 56, kAddItemToInventoryAndRedraw = 83 };
	// The beggar's sign: updating area 19 updates area 25 too.
	struct SignCase { int episode, flag2; bool both; } signCases[] = {
		{ 91, 1, true }, { 91, 0, false }, { 90, 1, false },
	};
	for (const SignCase &c : signCases) {
		e->_episodeNum = c.episode;
		e->_flagsTable[2] = c.flag2;
		e->clearRoomAreaUpdateLog();
		run(Script().op(kOpUpdateRoom, { 19 }).op(kOpStopScript));
		EXPECT_EQ(19, e->_roomAreaUpdateLog[1]) << c.episode << "/" << c.flag2;
		EXPECT_EQ(c.both ? 3 : 2, e->_roomAreaUpdateLog[0]) << c.episode << "/" << c.flag2;
		if (c.both) {
			EXPECT_EQ(25, e->_roomAreaUpdateLog[2]);
		}
	}
	e->_flagsTable[2] = 0;
	// The rope: setting up key character 1 sets up key character 3 when it
	// has no script.
	struct RopeCase { int episode, keyChar, flag501, resume3; bool three; } ropeCases[] = {
		{ 109, 1, 1, 0, true }, { 109, 1, 0, 0, false }, { 109, 2, 1, 0, false }, { 109, 1, 1, 9, false }, { 108, 1, 1, 0, false },
	};
	for (const RopeCase &c : ropeCases) {
		e->_episodeNum = c.episode;
		e->_flagsTable[500] = 1;
		e->_flagsTable[501] = c.flag501;
		Touche::KeyChar &three = e->_keyCharsTable[3];
		three.num = 0;
		three.spriteIndex = 0;
		three.scriptResume = c.resume3;
		run(Script().op(kInitKeyCharScript, { c.keyChar, 1, 1, 1, 0 }).op(kOpStopScript));
		EXPECT_EQ(c.three ? 4 : 0, three.num) << c.episode << "/" << c.keyChar << "/" << c.flag501 << "/" << c.resume3;
		EXPECT_EQ(c.three ? 3 : 0, three.spriteIndex) << c.episode << "/" << c.keyChar;
	}
	e->_flagsTable[500] = e->_flagsTable[501] = 0;
	// The waxy knife: item 7 given to key character 1 after item 72 was used
	// comes back as item 72.
	struct KnifeCase { int episode, used; int16 added; } knifeCases[] = {
		{ 92, 72, 72 }, { 92, 71, 7 }, { 93, 72, 7 },
	};
	for (const KnifeCase &c : knifeCases) {
		e->_episodeNum = c.episode;
		e->_flagsTable[Touche::kFlagUsedObject] = c.used;
		e->_itemStateTable[7] = e->_itemStateTable[72] = 0;
		for (int i = 0; i < e->_inventories[1].capacity; ++i)
			e->_inventories[1].items[i] = 0;
		EXPECT_EQ(7, result([](Script &s) { s.op(kOpFetchWord, { 7 }).op(kAddItemToInventoryAndRedraw, { 1 }); })) << c.episode << "/" << c.used;
		EXPECT_EQ(0x11, e->_itemStateTable[c.added]) << c.episode << "/" << c.used;
		EXPECT_EQ(0, e->_itemStateTable[c.added == 72 ? 7 : 72]) << c.episode << "/" << c.used;
	}
	e->_flagsTable[Touche::kFlagUsedObject] = 0;
}

} // End of anonymous namespace
