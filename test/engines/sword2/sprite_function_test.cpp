// The script functions that set an object's drawing layer and frame, its
// mega data, and the walk grids it brings along.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/router.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/engines/sword2/walk_writer.h"

#include <string.h>

using namespace Sword2Fixture;

namespace {

// Function numbers as the scripts use them. Script::call takes one together with its argument
// count, and the count has to match the values pushed before it: kFnSetFrame, for instance, is
// called with 3 after a record address, an animation and a flag.
enum {
	kFnBackSprite = 5,
	kFnSortSprite = 6,
	kFnForeSprite = 7,
	kFnSetFrame = 26,
	kFnNoSprite = 29,
	kFnUpdatePlayerStats = 31,
	kFnPassMega = 34,
	kFnSetScaling = 48,
	kFnSetValue = 58,
	kFnSetStandbyCoords = 66,
	kFnBackPar0Sprite = 67,
	kFnBackPar1Sprite = 68,
	kFnForePar0Sprite = 69,
	kFnForePar1Sprite = 70,
	kFnAddWalkGrid = 82,
	kFnRemoveWalkGrid = 83,
	kFnShadedSprite = 89,
	kFnUnshadedSprite = 90
};

// The run list that the boot script of every test here starts as its session.
const uint32 kList = 300;
const uint32 kThreeFrames = 400, kOneFrame = 401;
// The first of eleven consecutive grid ids, 500 to 510.
const uint32 kGrids = 500;
const uint32 kOther = 100;

// Writes in the byte order in which playerVar() reads back. Four bytes from at on must already lie
// inside b, since nothing is resized here.
void le32At(Bytes &b, size_t at, uint32 v) {
	WRITE_LE_UINT32(&b[at], v);
}

// The player runs script once in the first session; the test then reads
// its variables as the session left them.
class Sword2SpriteFunctionTest : public ::testing::Test {
protected:
	// Runs before each fixture test and only fills the rig's files; the engine starts later, in
	// run(), so a test can still change playerVars and add resources.
	void SetUp() override {
		// Up to the scroll position's variable, 1314.
		_rig.files.game.resource(1) = globalsResource(1400);
		// Room for the ten records, 12 bytes apart, of the layer test (120 bytes) and for the
		// mega, which is read up to offset 48.
		_rig.files.playerVars = Bytes(256, 0);
		_rig.files.game.resource(kThreeFrames) = uniformAnimation(3, 4);
		_rig.files.game.resource(kOneFrame) = uniformAnimation(1, 4);
		for (uint32 g = 0; g < 11; g++)
			_rig.files.game.resource(kGrids + g) = walkGridResource(WalkGrid());
	}

	// Ends the caller's script itself with quit and endScript, so s must come without them, and s
	// is changed by it. The objects in list run in the order given.
	void run(Script &s, const std::vector<uint32> &list = { kPlayer }) {
		_rig.files.playerScripts = { s.quit().endScript().code() };
		_rig.files.game.resource(kList) = runListResource(list);
		_rig.files.bootScript = Script().pushInt(kList).call(kFnSetSession, 1).endScript().code();
		ASSERT_NE(nullptr, _rig.start());
		// Starting only runs the boot script, which sets the session; the objects' own scripts run
		// here.
		_rig.engine->_logic->processSession();
	}

	// Reads the 32-bit value at byte offset at of the player's local variables. It is copied out
	// before the release, so no pointer into the resource outlives its open, and opens and
	// releases stay balanced.
	uint32 playerVar(size_t at) {
		Sword2::ResourceManager *r = _rig.engine->_resman;
		const uint32 v = READ_LE_UINT32(r->openResource(kPlayer) + kLocalVarsAt + at);
		r->releaseResource(kPlayer);
		return v;
	}

	Rig _rig;
};

// All ten functions run in one script, each on a record of its own. A layer function replaces the
// low half of the value and leaves 0x10000 as it was: 0x10040 becomes 0x10020, and 8 becomes 2.
TEST_F(Sword2SpriteFunctionTest, LayerFunctionsChangeTheLayerAndShadingFunctionsTheShadeAlone) {
	const struct {
		uint16 function;
		uint32 before, after;
	} cases[] = {
		{ kFnNoSprite, 0x10008, 0x10000 },
		{ kFnBackPar0Sprite, 0x10000, 0x10001 },
		{ kFnBackPar1Sprite, 8, 2 },
		{ kFnBackSprite, 0x10010, 0x10004 },
		// A shaded sprite stays shaded when sorted.
		{ kFnSortSprite, 0x10004, 0x10008 },
		{ kFnForeSprite, 1, 16 },
		{ kFnForePar0Sprite, 0x10040, 0x10020 },
		{ kFnForePar1Sprite, 0, 64 },
		{ kFnShadedSprite, 8, 0x10008 },
		// Unshading keeps the layer.
		{ kFnUnshadedSprite, 0x10008, 8 },
	};
	Script s;
	size_t at = 0;
	for (const auto &c : cases) {
		le32At(_rig.files.playerVars, at, c.before);
		s.pushLocalAddr((int16)at).call(c.function, 1);
		at += 12;
	}
	run(s);
	// The offsets are walked again in table order, so both loops must step by the same 12 bytes.
	at = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.function);
		EXPECT_EQ(c.after, playerVar(at));
		at += 12;
	}
}

// The third argument picks the frame: 0 gives frame 0, anything tested otherwise gives the count
// less one, so 2 for three frames and 0 for a single one.
TEST_F(Sword2SpriteFunctionTest, SetFrameShowsTheFirstOrTheLastFrame) {
	const struct {
		uint32 anim;
		int32 last;
		uint32 frame;
	} cases[] = {
		{ kThreeFrames, 0, 0 },
		{ kThreeFrames, 1, 2 },
		{ kOneFrame, 1, 0 },
	};
	Script s;
	size_t at = 0;
	for (const auto &c : cases) {
		// 77 is no frame of either animation, so a result of 0 proves that the function wrote it.
		le32At(_rig.files.playerVars, at + 8, 77);
		s.pushLocalAddr((int16)at).pushInt((int32)c.anim).pushInt(c.last).call(kFnSetFrame, 3);
		at += 12;
	}
	run(s);
	at = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.anim * 10 + c.last);
		// The record takes the animation's resource at offset 4 and the frame at offset 8.
		EXPECT_EQ(c.anim, playerVar(at + 4));
		EXPECT_EQ(c.frame, playerVar(at + 8));
		at += 12;
	}
}

// The statement of EXPECT_DEATH runs in a child process, so the rig is built inside it and the
// parent never holds an engine. The messages are regular expressions, hence the escaped brackets.
TEST(Sword2SpriteFunctionDeathTest, SetFrameNeedsAnAnimation) {
	const struct {
		int32 anim;
		const char *message;
	} cases[] = {
		{ 0, "Assertion failed res \\(" },
		// The global variables are no animation.
		{ 1, "Assertion failed _vm->_resman->fetchType\\(res\\) == ANIMATION_FILE" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.anim);
		EXPECT_DEATH({
			Rig rig;
			rig.files.playerScripts = { Script().pushLocalAddr(0).pushInt(c.anim).pushInt(0).call(kFnSetFrame, 3).quit().code() };
			rig.files.game.resource(kList) = runListResource({ kPlayer });
			rig.files.bootScript = Script().pushInt(kList).call(kFnSetSession, 1).endScript().code();
			rig.start();
			rig.engine->_logic->processSession();
		}, c.message);
	}
}

TEST_F(Sword2SpriteFunctionTest, MegaFunctionsSetScalingSetAndThePlayersPosition) {
	// The mega at 0: feet at (250, 310), facing 5.
	le32At(_rig.files.playerVars, 32, 250);
	le32At(_rig.files.playerVars, 36, 310);
	le32At(_rig.files.playerVars, 40, 5);
	Script s;
	// The order matters: kFnPassMega copies the mega as it stands, so both setters must come
	// before it.
	s.pushLocalAddr(0).pushInt(-3).pushInt(120).call(kFnSetScaling, 3);
	s.pushLocalAddr(0).pushInt(4321).call(kFnSetValue, 2);
	s.pushLocalAddr(0).call(kFnPassMega, 1);
	s.pushLocalAddr(0).call(kFnUpdatePlayerStats, 1);
	run(s);
	EXPECT_EQ((uint32)-3, playerVar(24));
	EXPECT_EQ(120u, playerVar(28));
	EXPECT_EQ(4321u, playerVar(48));
	// The copy was taken after the scaling and the set.
	const byte *copy = _rig.engine->_logic->playerMega();
	// The copy keeps the offsets of the original, 24 for the scaling and 32 for the feet.
	EXPECT_EQ((uint32)-3, READ_LE_UINT32(copy + 24));
	EXPECT_EQ(4321u, READ_LE_UINT32(copy + 48));
	EXPECT_EQ(250u, READ_LE_UINT32(copy + 32));
	// kFnUpdatePlayerStats hands the position to two readers: the scripts, through global
	// variables, and the screen, through its room info.
	EXPECT_EQ(250, globalVar(_rig.engine.get(), 141));
	EXPECT_EQ(310, globalVar(_rig.engine.get(), 142));
	EXPECT_EQ(5, globalVar(_rig.engine.get(), 937));
	EXPECT_EQ(_rig.engine->_screen->_roomInfo.scrollX, globalVar(_rig.engine.get(), 1314));
	EXPECT_EQ(250, _rig.engine->_screen->_roomInfo.playerFootX);
	EXPECT_EQ(310, _rig.engine->_screen->_roomInfo.playerFootY);
}

TEST_F(Sword2SpriteFunctionTest, StandbyCoordinatesAreTakenInSixteenAndEightBits) {
	Script s;
	// Cut to sixteen bits, 0x10046 leaves 70, while -20 keeps its sign. Cut to eight, 0x106 leaves
	// 6, a valid direction.
	s.pushInt(0x10000 + 70).pushInt(-20).pushInt(0x100 + 6).call(kFnSetStandbyCoords, 3);
	run(s);
	const Sword2::Router *router = _rig.engine->_logic->_routeFinder;
	EXPECT_EQ(70, router->standbyX());
	EXPECT_EQ(-20, router->standbyY());
	EXPECT_EQ(6, router->standbyDir());
}

// The limit applies to the direction after it is cut to eight bits: -1 arrives as 255 and fails,
// whereas 0x106 passes as 6 in the test above. 8 is the first value refused.
TEST(Sword2SpriteFunctionDeathTest, AStandbyDirectionAboveSevenIsFatal) {
	for (int32 dir : { 8, 255, -1 }) {
		SCOPED_TRACE(dir);
		EXPECT_DEATH({
			Rig rig;
			rig.files.playerScripts = { Script().pushInt(0).pushInt(0).pushInt(dir).call(kFnSetStandbyCoords, 3).quit().code() };
			rig.files.game.resource(kList) = runListResource({ kPlayer });
			rig.files.bootScript = Script().pushInt(kList).call(kFnSetSession, 1).endScript().code();
			rig.start();
			rig.engine->_logic->processSession();
		}, "Assertion failed dir <= 7");
	}
}

TEST_F(Sword2SpriteFunctionTest, WalkGridsAreListedOnceAndPutTheirObjectOnTheKillList) {
	// Another object adds grid 0 twice and grid 1; the player adds grid 2,
	// then takes grid 1 away again.
	ObjectSpec other;
	other.resource = kOther;
	other.localVars = Bytes(8, 0);
	other.scripts = { Script()
	                      .pushInt(kGrids)
	                      .call(kFnAddWalkGrid, 1)
	                      .pushInt(kGrids)
	                      .call(kFnAddWalkGrid, 1)
	                      .pushInt(kGrids + 1)
	                      .call(kFnAddWalkGrid, 1)
	                      .quit()
	                      .code() };
	_rig.files.game.resource(kOther) = objectResource(other);
	Script s;
	s.pushInt(kGrids + 2).call(kFnAddWalkGrid, 1).pushInt(kGrids + 1).call(kFnRemoveWalkGrid, 1);
	// The other object has to run first: the player removes a grid that must already be listed,
	// and the slots checked below follow the order of adding.
	run(s, { kOther, kPlayer });
	Sword2::Router *router = _rig.engine->_logic->_routeFinder;
	// The second adding of grid 0 took no slot, or grid 2 would stand further on. Removing grid 1
	// leaves a 0 in its slot and moves nothing up.
	EXPECT_EQ((int32)kGrids, router->walkGrid(0));
	EXPECT_EQ(0, router->walkGrid(1));
	EXPECT_EQ((int32)kGrids + 2, router->walkGrid(2));
	// The other object once, the player never.
	EXPECT_EQ(1u, _rig.engine->_logic->killCount());
	// Each grid was loaded on the spot.
	EXPECT_TRUE(_rig.engine->_resman->isLoaded(kGrids + 2));
}

// Grids 500 to 509 fill the ten slots and 510 finds none left.
TEST(Sword2SpriteFunctionDeathTest, AnEleventhWalkGridIsFatal) {
	EXPECT_DEATH({
		Rig rig;
		Script s;
		for (uint32 g = 0; g < 11; g++) {
			// This rig does not pass through SetUp(), so the grids, which are loaded as they are
			// added, are written here.
			rig.files.game.resource(kGrids + g) = walkGridResource(WalkGrid());
			s.pushInt((int32)(kGrids + g)).call(kFnAddWalkGrid, 1);
		}
		rig.files.playerScripts = { s.quit().code() };
		rig.files.game.resource(kList) = runListResource({ kPlayer });
		rig.files.bootScript = Script().pushInt(kList).call(kFnSetSession, 1).endScript().code();
		rig.start();
		rig.engine->_logic->processSession();
	}, "_walkGridList\\[\\] full");
}

} // End of anonymous namespace
