// Movement sequences: objects stepping towards the clicked point.

#include <gtest/gtest.h>

#include "engines/cine/anim.h"
#include "engines/cine/gfx.h"
#include "engines/cine/object.h"
#include "engines/cine/script.h"
#include "engines/cine/various.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"

#include <string.h>

using namespace CineFixture;

namespace {

// Checks how an object follows movement data towards a target point, with one processSeqList call
// standing for one frame. SetUp writes the movement data into animation slot 7, places object 4 at
// (100, 50) and empties the sequence list. A test then links the object to the slot with
// addSeqListElement, sets the target and runs the list. All of this is global state, so each test
// depends on SetUp putting it back first.
class CineSequenceTest : public ::testing::Test {
protected:
	void SetUp() override {
		Cine::resetSeqList();
		Cine::globalVars[Cine::kTargetXVar] = Cine::globalVars[Cine::kTargetYVar] = 0;
		Cine::clearPage(Cine::collisionPage);
		MoveData move;
		move.zoneValue = 9;
		move.toleranceX = 2;
		move.toleranceY = 2;
		move.refX = 10;
		move.refY = 20;
		// Walking right takes two steps of 3 pixels with frames 1 and 2 and
		// tests the column ahead; the others are one step each.
		move.sequences[0] = { { 12, 20, 1, 3, 0, 0, 1 }, { 12, 20, 1, 3, 0, 0, 2 } };
		move.sequences[1] = { { 0, 20, 1, -3, 0, 0, 3 } };
		move.sequences[2] = { { 10, 0, 1, 0, -2, -1, 4 } };
		move.sequences[3] = { { 10, 21, 1, 0, 2, 1, 5 } };
		// Sequences 4 to 7 stand still, each with its own frame 10 + d, so the frame shows which
		// one was picked. A walk to the right ends in sequence 4: base 100 + 14 = 114.
		for (int d = 4; d < 8; ++d)
			move.sequences[d] = { { 0, 0, 0, 0, 0, 0, (int)(10 + d) } };
		const Bytes data = moveDataBytes(move);
		const int16 slot = Cine::reserveTypedFrameAt((uint16)data.size(), 1, 0, 7);
		memcpy(Cine::animDataTable[slot].ptr1, data.data(), data.size());
		Cine::ObjectEntry &o = Cine::objectTable[4];
		o.x = 100;
		o.y = 50;
		o.order = 10;
		// The walk counts its steps in location and advances before it picks the entry, so from 0
		// the first frame shown is 2, not 1.
		o.location = 0;
	}
	void TearDown() override { Cine::resetSeqList(); }
	void target(int x, int y) {
		Cine::globalVars[Cine::kTargetXVar] = (int16)x;
		Cine::globalVars[Cine::kTargetYVar] = (int16)y;
	}
	const Cine::ObjectEntry &hero() const { return Cine::objectTable[4]; }
	// Built with the fixture object, so the rig exists before SetUp writes to the engine's tables.
	Rig _rig{ Cine::GType_OS, Common::kPlatformAmiga, Common::EN_GRB, Cine::GFeature_Demo };
};

TEST_F(CineSequenceTest, AnObjectWalksOneStepAFrameAndStandsWhenItArrives) {
	Cine::addSeqListElement(4, 0, 100, 7, Cine::kPlayerSequence, 0, 0, 0, 0);
	// Steps of 3 leave 8, 5 and then 2 pixels, which is within toleranceX, so x stops at 109 and
	// never reaches the exact point.
	target(121, 70); // reference point (110, 70): 11 to the right
	struct Expect {
		int x, frame, location;
	} frames[] = {
		{ 103, 102, 1 }, { 106, 101, 0 }, { 109, 102, 1 },
		{ 109, 114, 0 }, // within 2 of the target: the standing sequence, counter reset
		{ 109, 114, 0 },
	};
	for (const Expect &e : frames) {
		Cine::processSeqList();
		EXPECT_EQ(e.x, hero().x);
		EXPECT_EQ(e.frame, hero().frame);
		EXPECT_EQ(e.location, hero().location);
	}
	EXPECT_EQ(50, hero().y);
}

TEST_F(CineSequenceTest, ADiagonalMoveStepsBothAxesAndTheDelaySkipsFrames) {
	Cine::addSeqListElement(4, 0, 100, 7, Cine::kPlayerSequence, 0, 0, 0, 2);
	// The reference point starts 20 short on both axes. Three steps leave 11 and 14, so neither
	// axis arrives during the test.
	target(130, 90);
	// The first frame moves at once (the count starts at the delay), then
	// every third frame.
	const int expectedX[] = { 103, 103, 103, 106, 106, 106, 109 };
	for (int x : expectedX) {
		Cine::processSeqList();
		EXPECT_EQ(x, hero().x);
	}
	EXPECT_EQ(56, hero().y) << "three vertical steps of 2";
	// Each step down also adds 1 to the drawing order: 10 + 3.
	EXPECT_EQ(13, hero().order);
}

TEST_F(CineSequenceTest, AZoneBlocksThePlayersAxisAndClearsItsTarget) {
	Cine::addSeqListElement(4, 0, 100, 7, Cine::kPlayerSequence, 0, 0, 0, 0);
	// The column ahead of the hero (x + 12, y + 20) is zone 3, which the
	// scripts say blocks (value 9).
	Cine::zoneData[3] = 9;
	Cine::collisionPage[70 * Cine::kScreenWidth + 112] = 3;
	target(150, 0);
	Cine::processSeqList();
	EXPECT_EQ(100, hero().x);
	EXPECT_EQ(0, Cine::globalVars[Cine::kTargetXVar]);
	// SetUp clears the collision page but not zoneData, so the test itself takes the blocking
	// value out of zone 3.
	Cine::zoneData[3] = 3;
}

TEST_F(CineSequenceTest, TheListIsSortedByKeyAndStoppedElementsStay) {
	Cine::addSeqListElement(1, 0, 0, 7, 255, 0, 0, 5, 0);
	Cine::addSeqListElement(2, 0, 0, 7, 255, 0, 0, 1, 0);
	Cine::addSeqListElement(3, 0, 0, 7, 255, 0, 0, 0, 0);
	ASSERT_NE(nullptr, Cine::seqList.next);
	EXPECT_EQ(3, Cine::seqList.next->objIdx);
	EXPECT_EQ(2, Cine::seqList.next->next->objIdx);
	EXPECT_EQ(1, Cine::seqList.next->next->next->objIdx);

	// The opcodes: 0x80 stops, 0x83 tests.
	ScriptAssembler s;
	s.op(0x83).u8(2).u8(1).op(0x52).u8(10).u8(1).u8(0);
	s.op(0x80).u8(2).u8(1);
	s.op(0x83).u8(2).u8(1);
	s.op(0x23).u8(0);              // jump when found: not taken
	s.op(0x52).u8(11).u8(0).be16(1);
	s.op(0x1D).u8(0);
	s.op(0x4F);
	installGlobalScript(0, s.bytes());
	// The reset empties the list of running scripts and keeps the installed code, so it may follow
	// the install but must come before addGlobalScript.
	Cine::resetGlobalScripts();
	Cine::addGlobalScript(0);
	Cine::runGlobalScripts();
	Cine::freeGlobalScripts();
	EXPECT_EQ(-1, Cine::seqList.next->next->state);
	// Had 0x83 still found the stopped element, the jump would have skipped this assignment.
	EXPECT_EQ(1, Cine::globalVars[11]);
}

TEST_F(CineSequenceTest, DamagedMovementDataIsSkipped) {
	const int16 slot = Cine::reserveTypedFrameAt(10, 1, 0, 8);
	memset(Cine::animDataTable[slot].ptr1, 0xFF, Cine::animDataTable[slot].dataSize);
	Cine::addSeqListElement(4, 0, 0, 8, 255, 0, 0, 0, 0);
	Cine::addSeqListElement(4, 0, 0, 200, 255, 0, 0, 0, 0);
	Cine::addSeqListElement(4, 0, 0, 300, 255, 0, 0, 0, 0);
	target(250, 150);
	Cine::processSeqList();
	EXPECT_EQ(100, hero().x);
	Cine::objectTable[4].location = Cine::kLocationCarried;
	// Drops the three damaged elements, so the 3 pixels below come from the one valid sequence.
	Cine::resetSeqList();
	Cine::addSeqListElement(4, 0, 100, 7, 255, 0, 0, 0, 0);
	Cine::processSeqList();
	EXPECT_EQ(103, hero().x) << "a carried object's sequence starts anew";
}

} // End of anonymous namespace
