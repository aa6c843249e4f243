// The walker's one-cycle steps: animations forwards and backwards, stopped
// by a sync, the placing of a character for an animation, and the walk that
// is already where it should be.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/router.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/engines/sword2/walk_writer.h"

using namespace Sword2Fixture;
using Sword2::Router;

namespace {

const uint32 kAnim = 2001;
const uint32 kOneFrame = 2002;
const uint32 kOther = 120;
const uint16 kFnPassMega = 34;
// Index of a global variable. While it is set, stepAnimation answers an id that is no animation
// with IR_STOP; otherwise such an id fails an assertion, as the last test below expects.
const int kTestingAnims = 912;

Bytes animOf(int frames) {
	AnimSpec a;
	for (int i = 0; i < frames; i++) {
		AnimFrame f;
		f.picture = Picture(2, 2, 1);
		a.frames.push_back(f);
	}
	return animationResource(a);
}

// Reads a signed 32-bit value at a byte offset. The tests use 0 for the sprite type, 4 for the
// resource and 8 for the frame in a graphic record, and 32, 36 and 40 for x, y and direction in a
// mega record.
int32 field(const Bytes &record, int at) {
	return (int32)READ_LE_UINT32(record.data() + at);
}

class Sword2WalkerTest : public ::testing::Test {
protected:
	// The resources are set before the rig starts, and the router is fetched after it, since it
	// belongs to the engine's logic. Variable 0 then names the player as the running object, the
	// one the sync test posts to.
	Router *start(Bytes anim = animOf(3)) {
		_rig.files.game.resource(kAnim) = anim;
		_rig.files.game.resource(kOneFrame) = animOf(1);
		EXPECT_NE(nullptr, _rig.start());
		_rig.engine->_logic->setVar(0, kPlayer);
		return _rig.engine->_logic->_routeFinder;
	}

	Rig _rig;
	// Both records keep their contents between calls, which is how one step carries on from the
	// last; a new animation is expected to begin with the logic word at 0.
	Bytes _logic = Bytes(8, 0), _graphic = Bytes(12, 0);
};

} // End of anonymous namespace

TEST_F(Sword2WalkerTest, AnimationsStepOneFrameACycle) {
	struct Case {
		const char *name;
		uint32 anim;
		bool reverse;
		// Frame and result after each call, until the result is not 3.
		std::vector<std::pair<int, int>> calls;
	} cases[] = {
		{ "one frame ends in its first call", kOneFrame, false, { { 0, Sword2::IR_STOP } } },
		{ "forwards", kAnim, false, { { 0, Sword2::IR_REPEAT }, { 1, Sword2::IR_REPEAT }, { 2, Sword2::IR_STOP } } },
		{ "backwards from the last frame", kAnim, true,
		  { { 2, Sword2::IR_REPEAT }, { 1, Sword2::IR_REPEAT }, { 0, Sword2::IR_STOP } } },
	};
	// A fresh rig and zeroed records for each case keep one animation's progress out of the next;
	// the fixture's own rig is not started here.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Rig rig;
		rig.files.game.resource(kAnim) = animOf(3);
		rig.files.game.resource(kOneFrame) = animOf(1);
		ASSERT_NE(nullptr, rig.start());
		rig.engine->_logic->setVar(0, kPlayer);
		Router *router = rig.engine->_logic->_routeFinder;
		Bytes logic(8, 0), graphic(12, 0);
		// The last frame is shown in the same call that returns IR_STOP, so three frames take
		// three calls, not four.
		for (const auto &step : c.calls) {
			EXPECT_EQ(step.second, router->stepAnimation(logic.data(), graphic.data(), c.anim, c.reverse));
			EXPECT_EQ(step.first, field(graphic, 8));
			EXPECT_EQ((int32)c.anim, field(graphic, 4));
		}
		// The logic word must be 0 again at the end, or the next animation on this record would
		// not begin afresh.
		EXPECT_EQ(0, field(logic, 0));
	}
}

TEST_F(Sword2WalkerTest, ASyncStopsAnAnimationOnItsFrame) {
	Router *router = start();
	EXPECT_EQ(Sword2::IR_REPEAT, router->stepAnimation(_logic.data(), _graphic.data(), kAnim, false));
	// The sync is posted to the running object after frame 0 was shown. The next call ends with
	// IR_CONT instead of IR_STOP, leaves the frame at 0 instead of moving to 1, and still clears
	// the logic word.
	_rig.engine->_logic->postSync(kPlayer, 5);
	EXPECT_EQ(Sword2::IR_CONT, router->stepAnimation(_logic.data(), _graphic.data(), kAnim, false));
	EXPECT_EQ(0, field(_graphic, 8));
	EXPECT_EQ(0, field(_logic, 0));
}

TEST_F(Sword2WalkerTest, AnimationTestingSkipsWhatIsNoAnimation) {
	Router *router = start();
	_rig.engine->_logic->setVar(kTestingAnims, 1);
	// A shaded sprite keeps its shading whatever its status becomes.
	WRITE_LE_UINT32(_graphic.data(), 0x10000 | 16);
	// No resource is set up under 7777. The call ends at once and clears the low half of the type,
	// the status 16, while the shading bit 0x10000 stays.
	EXPECT_EQ(Sword2::IR_STOP, router->stepAnimation(_logic.data(), _graphic.data(), 7777, false));
	EXPECT_EQ(0x10000, field(_graphic, 0));
	EXPECT_EQ(0, field(_logic, 0));
	// The player's id does exist but is not an animation, so it is passed over in the same way.
	EXPECT_EQ(Sword2::IR_STOP, router->stepAnimation(_logic.data(), _graphic.data(), kPlayer, false));
	EXPECT_EQ(0x10000, field(_graphic, 0));
	// A real animation still plays in this mode: its first step puts status 8 in the low half
	// beside the shading.
	EXPECT_EQ(Sword2::IR_REPEAT, router->stepAnimation(_logic.data(), _graphic.data(), kAnim, false));
	EXPECT_EQ(0x10000 | 8, field(_graphic, 0));
}

TEST_F(Sword2WalkerTest, AnimationsPlaceTheCharacterAtTheirEndsOrTheStandby) {
	// The fields are packed, with 16-bit coordinates and one-byte directions, so startX falls on
	// the odd offset 47 and the end position begins at 52. They must be patched before start()
	// hands the bytes to the rig.
	Bytes anim = animOf(3);
	// startX, startY, startDir, endX, endY, endDir after the frame count.
	WRITE_LE_UINT16(anim.data() + 44 + 3, 120);
	WRITE_LE_UINT16(anim.data() + 44 + 5, 330);
	anim[44 + 7] = 6;
	WRITE_LE_UINT16(anim.data() + 44 + 8, 140);
	WRITE_LE_UINT16(anim.data() + 44 + 10, 0);
	anim[44 + 12] = 1;
	Router *router = start(anim);
	// The standby is a place unlike any in the animation, so a case that falls back to it can't be
	// mistaken for one that used the start or end.
	router->setStandby(50, 60, 3);
	struct Case {
		const char *name;
		uint32 anim;
		bool after;
		int x, y, dir;
	} cases[] = {
		{ "before: the start", kAnim, false, 120, 330, 6 },
		{ "after: the end, a zero y is a place", kAnim, true, 140, 0, 1 },
		{ "no start: the standby", kOneFrame, false, 50, 60, 3 },
		{ "no end: the standby", kOneFrame, true, 50, 60, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The mega record starts at (1, 2) facing 0, values that no case expects, so a call that
		// moved nothing would fail.
		Bytes mega = megaRecord(1, 2, 0, 77);
		Bytes graphic(12, 0);
		if (c.after)
			router->placeAfterAnim(graphic.data(), mega.data(), c.anim);
		else
			router->placeForAnim(graphic.data(), mega.data(), c.anim);
		EXPECT_EQ(c.x, field(mega, 32));
		EXPECT_EQ(c.y, field(mega, 36));
		EXPECT_EQ(c.dir, field(mega, 40));
		// Placing also shows the character standing: the graphic record gets the mega's walk set,
		// 77, and a standing frame, which is 96 plus the direction, so 102 for direction 6.
		EXPECT_EQ(77, field(graphic, 4));
		EXPECT_EQ(96 + c.dir, field(graphic, 8));
	}
}

TEST_F(Sword2WalkerTest, AWalkToWhereTheCharacterStandsEndsAtOnce) {
	Router *router = start();
	Bytes mega = megaRecord(100, 300, 2);
	const Bytes walk = walkDataRecord(WalkDataSpec());
	// A value other than 0 beforehand, so that reading 0 afterwards shows the walk itself wrote
	// its success there.
	_rig.engine->_logic->setVar(1, 7);
	EXPECT_EQ(Sword2::IR_CONT, router->stepWalk(_logic.data(), _graphic.data(), mega.data(), walk.data(), 100, 300, 2));
	EXPECT_EQ(0, _rig.engine->_logic->getVar(1));
	EXPECT_EQ(0, field(_logic, 0));
	// No route may be left allocated once a walk has ended, even one that ended in its first call.
	EXPECT_EQ(nullptr, router->routeMemory());

	// A turn on the spot still plays its records and ends with success.
	int calls = 0, result;
	// The cap keeps a walk that never ends from hanging the test: the loop then leaves with
	// IR_REPEAT, and the check for IR_CONT fails.
	do {
		result = router->stepWalk(_logic.data(), _graphic.data(), mega.data(), walk.data(), 100, 300, 6);
		calls++;
	} while (result == Sword2::IR_REPEAT && calls < 50);
	EXPECT_EQ(Sword2::IR_CONT, result);
	EXPECT_GT(calls, 1);
	EXPECT_EQ(0, _rig.engine->_logic->getVar(1));
	EXPECT_EQ(6, field(mega, 40));
	EXPECT_EQ(100, field(mega, 32));
	EXPECT_EQ(nullptr, router->routeMemory());
}

namespace {

// Another character, whose script 3 hands its mega record (standing at
// (x, y)) to the logic.
Bytes otherCharacter(int x, int y) {
	ObjectSpec spec;
	spec.resource = kOther;
	spec.name = "other";
	// The mega record is the whole of the local variables, so it starts at local address 0, the
	// address script 3 pushes.
	spec.localVars = megaRecord(x, y, 0);
	const Bytes idle = Script().quit().endScript().code();
	Script pass;
	pass.pushLocalAddr(0).call(kFnPassMega, 1).quit().endScript();
	// Scripts are found by their position, so three idle ones must come first to make the passing
	// script number 3.
	spec.scripts = { idle, idle, idle, pass.code() };
	return objectResource(spec);
}

// Calls a walker step until it stops asking to be called again.
template <typename Step>
int untilDone(Step step) {
	// Gives up after 400 calls and returns IR_REPEAT, which callers notice because they expect
	// IR_CONT.
	int result, calls = 0;
	do {
		result = step();
	} while (result == Sword2::IR_REPEAT && ++calls < 400);
	return result;
}

} // End of anonymous namespace

// The walker starts at (100, 300) facing 2. When talking it ends level with the other's feet, on
// the side it came from and a gap away: 300 - 40 = 260 for one on the right, 20 + 40 = 60 for one
// on the left. At scale 32768, half of full, the gap is 20 and x is 280.
TEST_F(Sword2WalkerTest, FacingAndTalkingGoByTheOtherCharactersFeet) {
	struct Case {
		const char *name;
		int otherX, otherY;
		int separation;  // < 0: face the other instead of walking to it
		int scaleB;      // of the walker, at full scale 65536
		int x, y, dir;   // where the walker ends
	} cases[] = {
		{ "face one below", 100, 400, -1, 65536, 100, 300, 4 },
		{ "face one up and left", 20, 280, -1, 65536, 100, 300, 7 },
		{ "talk to one on the right: stand left of it", 300, 320, 40, 65536, 260, 320, 3 },
		{ "talk to one on the left: stand right of it", 20, 320, 40, 65536, 60, 320, 5 },
		{ "the gap shrinks with the walker's scale", 300, 320, 40, 32768, 280, 320, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Rig rig;
		rig.files.game.resource(kOther) = otherCharacter(c.otherX, c.otherY);
		ASSERT_NE(nullptr, rig.start());
		rig.engine->_logic->setVar(0, kPlayer);
		Router *router = rig.engine->_logic->_routeFinder;
		Bytes logic(8, 0), graphic(12, 0), mega = megaRecord(100, 300, 2);
		// Overwrites the full scale that megaRecord put at offset 28.
		WRITE_LE_UINT32(mega.data() + 28, (uint32)c.scaleB);
		const Bytes walk = walkDataRecord(WalkDataSpec());
		rig.engine->_logic->setVar(1, 7);
		// The lambda passes the same records on every call, as the walk's progress is kept in them
		// and in the router between steps.
		const int result = untilDone([&] {
			return c.separation < 0
			           ? router->faceCharacter(logic.data(), graphic.data(), mega.data(), walk.data(), kOther)
			           : router->walkToTalk(logic.data(), graphic.data(), mega.data(), walk.data(), kOther, c.separation);
		});
		EXPECT_EQ(Sword2::IR_CONT, result);
		EXPECT_EQ(0, rig.engine->_logic->getVar(1));
		EXPECT_EQ(c.x, field(mega, 32));
		EXPECT_EQ(c.y, field(mega, 36));
		EXPECT_EQ(c.dir, field(mega, 40));
		EXPECT_EQ(0, field(logic, 0));
	}
}

// The point is 20 to the left and only 1 up, close enough to level to count as straight left, 6.
// In the test above, 80 left and 20 up gave the diagonal 7.
TEST_F(Sword2WalkerTest, FacingAPointTurnsOnTheSpot) {
	Router *router = start();
	Bytes mega = megaRecord(100, 300, 2);
	const Bytes walk = walkDataRecord(WalkDataSpec());
	const int result = untilDone([&] {
		return router->facePoint(_logic.data(), _graphic.data(), mega.data(), walk.data(), 80, 299);
	});
	EXPECT_EQ(Sword2::IR_CONT, result);
	EXPECT_EQ(6, field(mega, 40));
	EXPECT_EQ(100, field(mega, 32));
	EXPECT_EQ(300, field(mega, 36));
}

// The status is the low 16 bits and the shading the high 16, and each setter replaces its own half
// only: status 8 on 0x10010 gives 0x10008. Shading values are passed already in place, as 0x10000
// and not 1.
TEST(Sword2Walker, StatusAndShadingAreTheTwoHalvesOfTheSpriteType) {
	struct Case {
		uint32 before;
		bool shading;
		uint32 value, after;
	} cases[] = {
		{ 0x10010, false, 8, 0x10008 },
		{ 0x10010, false, 0, 0x10000 },
		{ 0x10010, true, 0, 0x10 },
		{ 0x40, true, 0x10000, 0x10040 },
	};
	for (const Case &c : cases) {
		Bytes graphic(12, 0);
		WRITE_LE_UINT32(graphic.data(), c.before);
		if (c.shading)
			Router::setShading(graphic.data(), c.value);
		else
			Router::setDrawStatus(graphic.data(), c.value);
		EXPECT_EQ(c.after, READ_LE_UINT32(graphic.data())) << std::hex << c.before << " " << c.value;
	}
}

// A started game and the records a walker call takes: the logic, graphic
// and mega records, and the walk data; with the player as the running
// object where a call reads it.
struct WalkerCall {
	Rig rig;
	Bytes logic = Bytes(8, 0), graphic = Bytes(12, 0), mega = megaRecord(0, 0, 0);
	const Bytes walk = walkDataRecord(WalkDataSpec());
	explicit WalkerCall(bool playerRuns) {
		// The death tests build this object inside EXPECT_DEATH, so the engine starts in the child
		// process that is expected to die and the test process goes on without it.
		rig.start();
		if (playerRuns)
			rig.engine->_logic->setVar(0, kPlayer);
	}
	Router *router() { return rig.engine->_logic->_routeFinder; }
};

TEST(Sword2WalkerDeathTest, DirectionsBeyondTheEightAreFatal) {
	// Directions run from 0 to 7, which makes 8 the first one refused for standing and turning.
	EXPECT_DEATH({ WalkerCall(false).router()->setStandby(0, 0, 8); }, "Assertion failed dir <= 7");
	EXPECT_DEATH({
		WalkerCall c(false);
		c.router()->placeStanding(c.graphic.data(), c.mega.data(), 0, 0, 8);
	}, "Assertion failed dir >= 0 && dir <= 7");
	EXPECT_DEATH({
		WalkerCall c(true);
		c.router()->turnOnSpot(c.logic.data(), c.graphic.data(), c.mega.data(), c.walk.data(), 8);
	}, "Assertion failed target_dir <= 7");
	// A walk's target direction may also be 8, so here 9 is the first value refused.
	EXPECT_DEATH({
		WalkerCall c(true);
		c.router()->stepWalk(c.logic.data(), c.graphic.data(), c.mega.data(), c.walk.data(), 5, 5, 9);
	}, "Assertion failed target_dir <= 8");
}

// Resource 1 holds the global variables: no game object, no animation.
TEST(Sword2WalkerDeathTest, FacingAndAnimatingNeedResourcesOfTheirKind) {
	// The expected message is a regular expression, so the parentheses of the asserted condition
	// are escaped.
	EXPECT_DEATH({
		WalkerCall c(true);
		c.router()->faceCharacter(c.logic.data(), c.graphic.data(), c.mega.data(), c.walk.data(), 1);
	}, "Assertion failed _vm->_resman->fetchType\\(megaId\\) == GAME_OBJECT");
	// Id 0 is refused by a check of its own, before the resource's type is looked at.
	EXPECT_DEATH({
		WalkerCall c(false);
		c.router()->stepAnimation(c.logic.data(), c.graphic.data(), 0, false);
	}, "Assertion failed animRes");
	EXPECT_DEATH({
		WalkerCall c(false);
		c.router()->stepAnimation(c.logic.data(), c.graphic.data(), 1, false);
	}, "Assertion failed _vm->_resman->fetchType\\(animRes\\) == ANIMATION_FILE");
}
