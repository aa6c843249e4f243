// Commands of the screen objects, their motion and the inventory objects.

#include <gtest/gtest.h>

#include "engines/agi/agi.h"
#include "engines/agi/detection.h"
#include "test/engines/agi/agi_rig.h"

#include <functional>
#include <initializer_list>
#include <string.h>

using namespace AgiFixture;

namespace {

// Runs engine commands on screen and inventory objects by number and checks the fields, flags and
// variables they leave behind. The fixture writes a small game with one view and four inventory
// objects and brings an engine to its first logic; a test then sets up state by hand, issues a
// command and reads the result back. Tests with a case table build a new fixture per case, so
// nothing carries over, while the motion test runs its commands in sequence on one engine.
struct ObjectRig {
	explicit ObjectRig(uint16 version = 0x2917, uint32 features = 0) {
		GameSpec game;
		game.logics[0].code = { 0x00 };
		game.objects = { { "lamp", 4 }, { "rope", 0 }, { "key", 9 }, { "coin", 2 } };
		ViewSpec view;
		view.loops.push_back({ { solidCel(4, 6, 9) } });
		game.views[1] = view;
		game.version = version > 0x2999 ? 3 : 2;
		rig.write(game, version, features);
		testing::internal::CaptureStdout();
		vm = AgiFixture::createAtFirstLogic(rig);
		testing::internal::GetCapturedStdout();
	}
	// Arguments are passed on as they stand. Whether one is a value or the number of a variable
	// depends on the command, so tests fill the variables first.
	void run(int code, std::initializer_list<int> args) {
		AgiFixture::runCommand(vm, code, args);
	}
	Agi::ViewTableEntry &object(int n) { return vm->_game.viewTable[n]; }
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
};

// An offset byte above 127 counts as negative: 250 is 250 - 256 = -6, so x goes from 50 to 44, and
// from 3 to -3, which is held at 0. In the same way 200 is -56 and takes y from 40 to -16, held at
// 0.
TEST(AgiObjectCommandsTest, RepositionMovesBySignedBytesAndStopsAtZero) {
	struct Case {
		const char *name;
		int x, y, dx, dy;
		int wantX, wantY;
	};
	const Case cases[] = {
		{ "right and down", 50, 100, 5, 3, 55, 103 },
		{ "250 is six to the left", 50, 100, 250, 0, 44, 100 },
		{ "past the left edge", 3, 100, 250, 0, 0, 100 },
		{ "past the top edge", 50, 40, 0, 200, 50, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectRig r;
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry &o = r.object(1);
		o.flags |= Agi::fIgnoreHorizon | Agi::fIgnoreObjects | Agi::fIgnoreBlocks;
		o.xPos = (int16)c.x;
		o.yPos = (int16)c.y;
		o.xSize = 1;
		o.ySize = 1;
		r.vm->setVar(30, c.dx);
		r.vm->setVar(31, c.dy);
		r.run(40, { 1, 30, 31 });
		EXPECT_EQ(c.wantX, o.xPos);
		EXPECT_EQ(c.wantY, o.yPos);
		EXPECT_NE(0, o.flags & Agi::fPositionSet);
	}
}

TEST(AgiObjectCommandsTest, DrawShowsAnObjectWithAViewOnly) {
	struct Case {
		const char *name;
		uint16 version;
		uint32 features;
		bool withView;
		bool wantDrawn;
		int wantLoop;
		bool wantAnimated;
	};
	// The object's loop number is left one past the view's single loop.
	const Case cases[] = {
		{ "no view: nothing", 0x2917, 0, false, false, 1, false },
		{ "version 2 keeps the loop number", 0x2917, 0, true, true, 1, false },
		{ "version 3 sets the loop again", 0x3002, 0, true, true, 0, false },
		{ "fan-made games animate it too", 0x2917, Agi::kFeatureFanmade, true, true, 1, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectRig r(c.version, c.features);
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry &o = r.object(1);
		o.entry = 1;
		if (c.withView) {
			r.vm->loadGameResource(Agi::kResourceView, 1);
			ASSERT_NE(0, r.vm->_game.dirView[1].flags & Agi::kResLoaded);
			r.vm->setView(&o, 1);
		}
		o.currentLoop = 1;
		o.xPos = 40;
		o.yPos = 100;
		// Assigned, not added: fDrawn and fAnimated start clear, so finding them below means the
		// command set them. fSkipCelUpdate starts set to show that drawing clears it and that a
		// refused draw does not.
		o.flags = Agi::fIgnoreHorizon | Agi::fIgnoreObjects | Agi::fIgnoreBlocks | Agi::fSkipCelUpdate;
		r.run(35, { 1 });
		EXPECT_EQ(c.wantDrawn, (o.flags & Agi::fDrawn) != 0);
		EXPECT_EQ(c.wantLoop, o.currentLoop);
		EXPECT_EQ(c.wantAnimated, (o.flags & Agi::fAnimated) != 0);
		EXPECT_EQ(c.wantDrawn, (o.flags & Agi::fSkipCelUpdate) == 0);
		if (c.wantDrawn) {
			EXPECT_EQ(40, o.prevX);
			EXPECT_EQ(100, o.prevY);
			// erase takes it off again.
			r.run(36, { 1 });
			EXPECT_EQ(0, o.flags & Agi::fDrawn);
		}
	}
}

// The result is the horizontal distance of the centres plus the vertical distance: centres 12 and
// 22 and rows 100 and 110 give 10 + 10 = 20. Larger sums stop at 254, as 159 + 167 = 326 does,
// which keeps 255 free for an object that is not drawn.
TEST(AgiObjectCommandsTest, DistanceIsCappedAndNeedsBothDrawn) {
	struct Case {
		const char *name;
		int x1, y1, x2, y2;
		bool bothDrawn;
		int expected;
	};
	// Both objects are 4 pixels wide: their centres are x + 2.
	const Case cases[] = {
		{ "near", 10, 100, 20, 110, true, 20 },
		{ "the same place", 10, 100, 10, 100, true, 0 },
		{ "far apart", 0, 0, 159, 167, true, 254 },
		{ "exactly 253", 0, 0, 150, 103, true, 253 },
		{ "one not drawn", 10, 100, 20, 110, false, 255 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectRig r;
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry &a = r.object(1), &b = r.object(2);
		a.xPos = (int16)c.x1;
		a.yPos = (int16)c.y1;
		b.xPos = (int16)c.x2;
		b.yPos = (int16)c.y2;
		a.xSize = b.xSize = 4;
		a.flags |= Agi::fDrawn;
		if (c.bothDrawn)
			b.flags |= Agi::fDrawn;
		r.run(69, { 1, 2, 30 });
		EXPECT_EQ(c.expected, r.vm->getVar(30));
	}
}

TEST(AgiObjectCommandsTest, MotionCommandsSetTheirFields) {
	ObjectRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	Agi::ViewTableEntry &o = r.object(1);
	// follow.ego keeps the larger of the given and the object's step size.
	o.stepSize = 5;
	// Set beforehand, so the 0 read below shows that the command clears the flag it is given.
	vm->setFlag(50, 1);
	r.run(83, { 1, 2, 50 });
	EXPECT_EQ(Agi::kMotionFollowEgo, o.motion);
	EXPECT_EQ(5, o.motionArg1);
	EXPECT_EQ(50, o.motionArg2);
	EXPECT_EQ(0xFF, o.motionArg3);
	EXPECT_EQ(0, vm->getFlag(50));
	EXPECT_NE(0, o.flags & Agi::fUpdating);
	r.run(83, { 1, 9, 50 });
	EXPECT_EQ(9, o.motionArg1);

	// stop.motion and start.motion of ego take and give back control.
	Agi::ViewTableEntry &ego = r.object(0);
	vm->_game.playerControl = 1;
	ego.direction = 3;
	vm->setVar(Agi::vEgoDir, 3);
	r.run(77, { 0 });
	EXPECT_EQ(0, vm->_game.playerControl);
	EXPECT_EQ(0, ego.direction);
	EXPECT_EQ(0, vm->getVar(Agi::vEgoDir));
	vm->setVar(Agi::vEgoDir, 5);
	r.run(78, { 0 });
	EXPECT_EQ(1, vm->_game.playerControl);
	EXPECT_EQ(0, vm->getVar(Agi::vEgoDir));
	// Another object leaves the player alone.
	r.run(77, { 1 });
	EXPECT_EQ(1, vm->_game.playerControl);
	r.run(84, { 0 });
	EXPECT_EQ(0, vm->_game.playerControl);
	EXPECT_EQ(Agi::kMotionWander, ego.motion);

	// animate.obj resets an object once; an animated one keeps its state.
	o.flags = Agi::fDrawn | Agi::fFixedLoop;
	o.motion = Agi::kMotionWander;
	o.cycle = Agi::kCycleReverse;
	o.direction = 4;
	r.run(33, { 1 });
	EXPECT_EQ(Agi::fAnimated | Agi::fUpdating | Agi::fCycling, o.flags);
	EXPECT_EQ(Agi::kMotionNormal, o.motion);
	EXPECT_EQ(Agi::kCycleNormal, o.cycle);
	EXPECT_EQ(0, o.direction);
	// fAnimated is still set from the first call, so the second one must leave motion and flags
	// alone.
	o.motion = Agi::kMotionWander;
	o.flags |= Agi::fFixedLoop;
	r.run(33, { 1 });
	EXPECT_EQ(Agi::kMotionWander, o.motion);
	EXPECT_NE(0, o.flags & Agi::fFixedLoop);
}

TEST(AgiObjectCommandsTest, MoveObjKeepsTheStepSizeAndArrivesAtOnceFromLaterVersions) {
	struct Case {
		const char *name;
		uint16 version;
		int step;
		bool arrivedAtOnce;
		// Step size expected while the object is still moving: a given 0 keeps the 5 it had, a
		// given 3 replaces it. Read only where the object does not arrive at once.
		int stepWhileMoving;
	};
	// The object already stands on the target.
	const Case cases[] = {
		{ "later version", 0x2917, 0, true, 0 },
		{ "later version with a step", 0x2917, 3, true, 0 },
		{ "early version", 0x2272, 0, false, 5 },
		{ "early version with a step", 0x2272, 3, false, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectRig r(c.version);
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry &o = r.object(1);
		o.xPos = 50;
		o.yPos = 60;
		o.stepSize = 5;
		r.vm->setFlag(51, 1);
		r.run(81, { 1, 50, 60, c.step, 51 });
		// The old step size is kept here during the move, which is how it can be back at 5 on
		// arrival even when the command gave 3.
		EXPECT_EQ(5, o.motionArg3);
		EXPECT_EQ(51, o.motionArg4);
		if (c.arrivedAtOnce) {
			EXPECT_EQ(1, r.vm->getFlag(51));
			EXPECT_EQ(Agi::kMotionNormal, o.motion);
			EXPECT_EQ(5, o.stepSize);
		} else {
			EXPECT_EQ(0, r.vm->getFlag(51));
			EXPECT_EQ(Agi::kMotionMoveObj, o.motion);
			EXPECT_EQ(c.stepWhileMoving, o.stepSize);
		}
	}
}

// Object 3 starts in room 2, so every wanted room differs from the start. Room 255 means carried,
// and 0 is where drop leaves an object.
TEST(AgiObjectCommandsTest, InventoryObjectsChangeRooms) {
	struct Case {
		const char *name;
		int code;
		std::vector<int> args;
		int wantRoom;
	};
	// Variable 40 holds 33 and variable 41 holds 3.
	const Case cases[] = {
		{ "put", 95, { 3, 12 }, 12 },
		{ "put.v", 96, { 3, 40 }, 33 },
		{ "get", 92, { 3 }, 255 },
		{ "get.v", 93, { 41 }, 255 },
		{ "drop", 94, { 3 }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectRig r;
		ASSERT_TRUE(r.vm);
		r.vm->setVar(40, 33);
		r.vm->setVar(41, 3);
		// runCommand is called directly because the fixture's run takes an initializer list, which
		// cannot be built from a vector. The buffer is zeroed, so the bytes behind the copied
		// arguments are 0.
		uint8 p[12] = { 0 };
		for (size_t i = 0; i < c.args.size(); i++)
			p[i] = (uint8)c.args[i];
		r.vm->runCommand(c.code, p);
		EXPECT_EQ(c.wantRoom, r.vm->objectLocation(3));
		// get.room.v reads it back through variables.
		r.run(97, { 41, 42 });
		EXPECT_EQ(c.wantRoom, r.vm->getVar(42));
		// The other objects stay where they were.
		EXPECT_EQ(0, r.vm->objectLocation(1));
		EXPECT_EQ(9, r.vm->objectLocation(2));
	}
}

TEST(AgiObjectCommandsTest, OneGameFixesACompanionsPriorityWithAView) {
	struct Case {
		const char *name;
		int game;
		int view;
		bool companionFixed;
	};
	const Case cases[] = {
		{ "that game and view", Agi::kGameKq4, 152, true },
		{ "that game, another view", Agi::kGameKq4, 151, false },
		{ "another game", Agi::kGameKq1, 152, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectRig r;
		ASSERT_TRUE(r.vm);
		const Agi::GameDescription *original = r.vm->gameDescription();
		// Only a local copy gets the changed game id. The engine is handed its address, so the
		// original must be put back before the copy's scope ends.
		Agi::GameDescription desc = *original;
		desc.gameID = c.game;
		r.vm->setGameDescription(&desc);
		r.object(1).currentView = (uint8)c.view;
		r.run(54, { 1, 8 });
		EXPECT_EQ(8, r.object(1).priority);
		EXPECT_NE(0, r.object(1).flags & Agi::fFixedPriority);
		const Agi::ViewTableEntry &companion = r.object(19);
		EXPECT_EQ(c.companionFixed, (companion.flags & Agi::fFixedPriority) != 0);
		if (c.companionFixed) {
			EXPECT_EQ(7, companion.priority);
		}
		// The checks before this are EXPECTs, which do not return, so the original is restored
		// even after a failure.
		r.vm->setGameDescription(original);
	}
}

} // namespace
