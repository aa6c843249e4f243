/*
 * Runs the engine's animation code on streams built with AnimFrame and animationBytes, from
 * decoding pixels to playback, chaining and cutaway tables. Each test starts an engine and works
 * on its _anim; the playback tests move time by hand through EventList::process. Refused input is
 * checked with EXPECT_DEATH, which runs its statement in a child process, so the slots of the
 * test's own process keep what they held before. Pictures are 8 x 4, so pixel x, y is at index y *
 * 8 + x.
 */
#include "engines/saga/animation.h"
#include "engines/saga/events.h"

#include "test/engines/saga/animation_writer.h"
#include "test/engines/saga/saga_fixture.h"

using namespace SagaFixture;

namespace {

class SagaAnimationTest : public SagaEngineTest {
protected:
	Saga::SagaEngine *startFirstGame() {
		writeRelease(0, firstDemoFiles());
		return start();
	}
	// An 8 x 4 picture of 1s after decoding the only frame.
	static Bytes decoded(Saga::Anim &anim, const Bytes &frame) {
		// The bytes come from a temporary that ends with this statement, so the decoding below
		// runs after the caller's data is gone.
		anim.load(0, animationBytes(8, 4, { frame }, 0, false).data(),
			animationBytes(8, 4, { frame }, 0, false).size());
		// Filled with 1s rather than 0s, so a pixel left alone can be told from one that was set
		// to 0.
		Bytes picture(32, 1);
		anim.decodeFrame(const_cast<Saga::AnimationSlot *>(anim.slot(0)), Saga::kAnimationHeaderSize, picture.data(),
			picture.size());
		return picture;
	}
	// Three frames that each fill the first pixel with their number.
	static Bytes numberedFrames(int loopFrame) {
		std::vector<Bytes> frames;
		for (int i = 1; i <= 3; ++i)
			frames.push_back(AnimFrame(false).start(0, 0).fill(1, (byte)i).end().bytes);
		// The header holds the loop frame plus one: passing 2 here loops to frame 1.
		return animationBytes(8, 4, frames, loopFrame, false);
	}
};

TEST_F(SagaAnimationTest, FramesAreDecodedIntoThePicture) {
	Saga::SagaEngine *engine = startFirstGame();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Anim &anim = *engine->_anim;

	AnimFrame frame(false);
	// The start is pixel 9; the run covers 9 to 11 and its 0 leaves pixel 10 alone, but the fill
	// does write its 0s, to 12 and 13. The end of row moves to x 1 + 1 in row 1 + 1, pixel 18; the
	// skip leads to 20, which gets the 9, and the long fill takes 21 and 22.
	frame.start(1, 1).run({ 5, 0, 6 }).fill(2, 0).noOperation().endOfRow(1, 1).skip(2).fill(1, 9).longFill(2, 7);
	// The position is 23 by now, and -1 moves it back to 22. The long run's 0 keeps the 7 there
	// and its 4 lands on 23.
	frame.reposition(-1).longRun({ 0, 4 }).end();
	const Bytes expected = {
		1, 1, 1, 1, 1, 1, 1, 1,
		1, 5, 1, 6, 0, 0, 1, 1,
		1, 1, 1, 1, 9, 7, 7, 4,
		1, 1, 1, 1, 1, 1, 1, 1,
	};
	EXPECT_EQ(expected, decoded(anim, frame.bytes));

	// A run may end exactly at the picture's end, not one pixel past it.
	Bytes last = decoded(anim, AnimFrame(false).start(6, 3).fill(2, 3).end().bytes);
	// Pixel 6, 3 is index 30, so a fill of 2 ends on 31, the last one; the fill of 3 below would
	// reach 32.
	EXPECT_EQ(3, last[31]);
	EXPECT_DEATH(decoded(anim, AnimFrame(false).start(6, 3).fill(3, 3).end().bytes), "VALIDATE_WRITE_POINTER");
	// Index -1 lies before the picture, and the start in row 5 below is index 40 of 32.
	EXPECT_DEATH(decoded(anim, AnimFrame(false).start(0, 0).reposition(-1).end().bytes), "VALIDATE_WRITE_POINTER");
	EXPECT_DEATH(decoded(anim, AnimFrame(false).start(0, 5).end().bytes), "VALIDATE_WRITE_POINTER");

	// One byte less than the 8 * 4 pixels the loaded animation needs.
	Bytes small(31, 0);
	EXPECT_DEATH(anim.decodeFrame(const_cast<Saga::AnimationSlot *>(anim.slot(0)), 12, small.data(), small.size()),
		"decodeFrame\\(\\) Buffer size inadequate");
}

TEST_F(SagaAnimationTest, TheFrameScanRefusesUnknownCommandsAndCutData) {
	Saga::SagaEngine *engine = startFirstGame();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Anim &anim = *engine->_anim;
	const Bytes unknown = animationBytes(8, 4, { { 0x05, 0x3F } }, 0, false);
	EXPECT_DEATH(anim.load(0, unknown.data(), unknown.size()), "Encountered unknown RLE marker 5");
	Bytes cut = animationBytes(8, 4, { AnimFrame(false).start(0, 0).run({ 1, 2, 3 }).end().bytes }, 0, false);
	// Drops the end command and two of the run's three pixels, so the run promises more bytes than
	// are left.
	cut.resize(cut.size() - 3);
	EXPECT_DEATH(anim.load(0, cut.data(), cut.size()), "ends inside a frame");
	// The data is still the cut one, yet the message is about the slot: the number is checked
	// before the frames are scanned. Ids 10 and 11 exist, 12 is past them.
	EXPECT_DEATH(anim.load(12, cut.data(), cut.size()), "Anim::load could not find unused animation slot");
	EXPECT_DEATH(anim.load(0, cut.data(), 11), "too short");

	// The frame offsets follow every operand size.
	AnimFrame first(false);
	// The commands take 13, 6, 4, 4, 4, 3, 2, 1, 2 and 1 bytes, 40 in all, so the second frame has
	// to start at 12 + 40 = 52. One operand size misjudged by the scan would shift that offset.
	// The frame is not decoded here, so a fill of 300 in a picture of 32 pixels does not matter.
	first.start(0, 0).longRun({ 1, 2, 3 }).noOperation().longFill(300, 1).endOfRow(0, 1).reposition(2).run({ 4 }).skip(3).fill(2, 5).end();
	const Bytes two = animationBytes(8, 4, { first.bytes, AnimFrame(false).start(0, 0).end().bytes }, 0, false);
	anim.load(2, two.data(), two.size());
	EXPECT_EQ(12u + first.bytes.size(), anim.slot(2)->frameStarts[1]);
}

TEST_F(SagaAnimationTest, LongDataWidensTheRowOperandsInTheSecondGame) {
	Saga::SagaEngine *engine = startRow(rowOf(Saga::kGameTypeSecond, Common::EN_ANY));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	AnimFrame frame(true);
	// With long data the start takes 14 bytes and the end of row 5, one more each than in short
	// data, which makes the frame 24 bytes. The 5 goes to pixel 9; the row end then leads to x 1 +
	// 2 in row 1 + 2, pixel 27.
	frame.start(1, 1).fill(1, 5).endOfRow(2, 2).fill(1, 6).end();
	const Bytes data = animationBytes(8, 4, { frame.bytes, frame.bytes }, 0, false);
	engine->_anim->load(0, data.data(), data.size());
	EXPECT_EQ(12u + frame.bytes.size(), engine->_anim->slot(0)->frameStarts[1]);
	Bytes picture(32, 0);
	engine->_anim->decodeFrame(const_cast<Saga::AnimationSlot *>(engine->_anim->slot(0)), 12, picture.data(), 32);
	EXPECT_EQ(5, picture[9]);
	EXPECT_EQ(6, picture[27]);
}

TEST_F(SagaAnimationTest, StepsAreTimedThroughTheEventList) {
	Saga::SagaEngine *engine = startFirstGame();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Anim &anim = *engine->_anim;
	Saga::EventList &events = *engine->_events;

	// No loop: three frames give two steps (the steps wanted start at the last frame).
	const Bytes plain = numberedFrames(0);
	anim.load(0, plain.data(), plain.size());
	EXPECT_EQ(2, anim.slot(0)->stepsWanted);
	// The first step shows frame 1 at once and counts as one of the two. No delay was set, so the
	// default of 140 applies: 139 changes nothing and one more brings frame 2. The pass after that
	// finds no step left and pauses.
	anim.step(0, 0, true);
	EXPECT_EQ(1, anim.frameOf(0));
	events.process(139);
	EXPECT_EQ(1, anim.frameOf(0));
	events.process(1);
	EXPECT_EQ(2, anim.frameOf(0));
	events.process(140);
	EXPECT_EQ(Saga::kAnimStatePause, anim.slot(0)->state);
	EXPECT_EQ(0, events.size()) << "an ended animation queues nothing";

	// A loop to frame 1 repeats frames 1 and 2 until the steps are done.
	const Bytes looped = numberedFrames(2);
	anim.load(1, looped.data(), looped.size());
	anim.setStepCount(1, 5);
	anim.setStepDelay(1, 10);
	anim.step(1, 0, true);
	std::vector<int> frames = { anim.frameOf(1) };
	// The call above made step one; four passes make steps two to five, and the fifth pass finds
	// the count reached and pauses, which is why the last frame is listed twice.
	for (int i = 0; i < 5; ++i) {
		events.process(10);
		frames.push_back(anim.frameOf(1));
	}
	EXPECT_EQ(std::vector<int>({ 1, 2, 1, 2, 1, 1 }), frames);
	EXPECT_EQ(Saga::kAnimStatePause, anim.slot(1)->state);

	// Stopping waits for the loop's end; continuing adds steps and plays.
	anim.load(2, looped.data(), looped.size());
	anim.setStepCount(2, 10);
	anim.setStepDelay(2, 10);
	anim.step(2, 0, true);
	// Asked for on frame 1, the stop takes effect two passes later: frame 2 is played, then the
	// return to frame 1 is step three of ten, where it pauses.
	anim.stopAtLoopEnd(2);
	events.process(10);
	EXPECT_EQ(2, anim.frameOf(2));
	EXPECT_EQ(Saga::kAnimStateStopping, anim.slot(2)->state) << "frames are left before the loop's end";
	events.process(10);
	EXPECT_EQ(1, anim.frameOf(2)) << "back at the loop frame";
	EXPECT_EQ(Saga::kAnimStatePause, anim.slot(2)->state) << "paused there with steps left";
	EXPECT_EQ(3, anim.slot(2)->stepsDone);
	events.process(100);
	EXPECT_EQ(1, anim.frameOf(2)) << "its queued step finds it paused";

	// The 2 is added to the 10 steps wanted before, not to the 3 done, so 9 steps are left to
	// play.
	anim.continuePlaying(2, 2);
	EXPECT_EQ(12, anim.slot(2)->stepsWanted);
	EXPECT_EQ(Saga::kAnimStatePlaying, anim.slot(2)->state);
	EXPECT_EQ(2, anim.frameOf(2)) << "a step at once";
	// The step queued by continuing is still in the event list; when its time comes it must not
	// move a halted animation.
	anim.halt(2);
	events.process(10);
	EXPECT_EQ(2, anim.frameOf(2));
}

TEST_F(SagaAnimationTest, ChainsFlagsAndCutawaySlots) {
	Saga::SagaEngine *engine = startFirstGame();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Anim &anim = *engine->_anim;
	Saga::EventList &events = *engine->_events;
	const Bytes data = numberedFrames(0);
	anim.load(0, data.data(), data.size());
	anim.load(1, data.data(), data.size());
	anim.setStepCount(0, 1);
	anim.setStepDelay(0, 20);
	// The order matters: the follower takes the delay as it is now, 20, and the 50 set next stays
	// with slot 0.
	anim.chainTo(0, 1);
	anim.setStepDelay(0, 50);
	EXPECT_EQ(20, anim.slot(1)->stepDelay) << "copied when chained, not later";

	anim.step(0, 0, true);
	events.process(50);  // 0 has played its step: the follower starts at once
	EXPECT_EQ(Saga::kAnimStatePlaying, anim.slot(1)->state);
	EXPECT_EQ(1, anim.frameOf(1));

	// An animation that ends the scene queues the scene's end when done.
	anim.load(2, data.data(), data.size());
	anim.addFlags(2, Saga::kAnimFlagEndsScene);
	anim.setStepCount(2, 0);
	// The follower may still have a step of its own queued, so the test compares the growth of the
	// list and not its size. With no steps wanted, the first step call already counts as the end.
	const int before = events.size();
	anim.step(2, 0, true);
	EXPECT_EQ(before + 1, events.size());

	// Id 11 does nothing while no cutaway runs; id 10 is checked.
	anim.step(11, 0, true);
	EXPECT_DEATH(anim.step(10, 0, true), "validateAnimationId: animId=10 unassigned");
	EXPECT_DEATH(anim.halt(12), "validateAnimationId: animId out of range");
	anim.dropAll();
	EXPECT_DEATH(anim.frameOf(0), "unassigned");
}

TEST_F(SagaAnimationTest, CutawayTablesAreReadInWholeRecords) {
	Saga::SagaEngine *engine = startFirstGame();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Anim &anim = *engine->_anim;
	// A record is four 16-bit numbers, low byte first: 0x10, 0x01 reads as 0x110, and the frame
	// rate is the fourth number. The 19 bytes hold 19 / 8 = 2 records.
	const Bytes table = { 0x10, 0x01, 2, 0, 3, 0, 10, 0, 5, 0, 6, 0, 7, 0, 8, 0, 0xAA, 0xBB, 0xCC };
	anim.readCutawayTable(table.data(), table.size());
	ASSERT_EQ(2, anim.cutawayCount()) << "the three bytes after the second record are no record";
	EXPECT_EQ(0x110, anim.cutawayList()[0].backgroundResourceId);
	EXPECT_EQ(10, anim.cutawayList()[0].frameRate);
	EXPECT_EQ(8, anim.cutawayList()[1].frameRate);
	// A second read replaces the table: 8 bytes give one record, not three in total.
	anim.readCutawayTable(table.data(), 8);
	EXPECT_EQ(1, anim.cutawayCount());
	anim.dropCutawayTable();
	EXPECT_EQ(0, anim.cutawayCount());
}

} // End of anonymous namespace
