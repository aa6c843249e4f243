/*
 * Plays small made-up games in the engine and checks how actors are placed, drawn, planned for,
 * walked, spoken for and changed by scripts. A test builds a game, starts it in scene 1, then
 * hands the driver a list of steps; the checks run inside those steps, while the game is live, and
 * a last step quits it. Some tests call the actor code directly, while others click or press keys
 * and watch the state on every wait. Scripts report back through one variable in the common
 * buffer. World positions are in quarter pixels, so a goal of 4 * 100 is pixel 100. The last test
 * starts no game and looks at member names alone.
 */
#include "common/util.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/interface.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"

#include "test/engines/saga/actor_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"

#include <string>
#include "test/engines/saga/sprite_writer.h"
#include "test/engines/saga/strings_writer.h"

#include <functional>
#include <stdexcept>
#include <type_traits>

using namespace SagaFixture;
using namespace SagaFixture::Room;

namespace {

// Byte offset in the common buffer. The tests read 0 there as "the script has not got this far",
// so a script has to store something other than 0.
const uint16 kSetVariable = 32;
// sfScriptWalkTo in both games.
const uint16 kScriptWalkTo = 6;

// In pixels, like the walk steps and screen points it is given, not in the quarter pixels of a
// WorldPos.
bool insideWall(const Common::Point &p) {
	return kWall.contains(p);
}

// The first game in scene 1: a plain room with a wall, an exit to scene 2
// on the right, the protagonist standing at entry 0 (40, 100) as a 4 x 8
// block; scene 2 has its entry at (200, 60).
class SagaActorTest : public SagaEngineTest {
protected:
	// A test that needs other resources, such as its own mask, goes to startGameIn itself with an
	// altered roomGame.
	Saga::SagaEngine *startInRoom(const ScriptAssembler *sceneScript = nullptr) {
		return startGameIn(roomGame(sceneScript), 1);
	}
	// Asked anew on each use, because the protagonist is not fixed: swapping actors by script
	// hands the role to another entry.
	static Saga::ActorEntry *protagonist(Saga::SagaEngine *engine) { return engine->_actor->protagonist(); }
	static Common::Point screenPoint(Saga::SagaEngine *engine) {
		return protagonist(engine)->_place.toScreenPointXY();
	}
	// A script function called on a thread of its own, arguments in pop order.
	static int16 call(Saga::SagaEngine *engine, int number, std::vector<int16> args, Saga::ScriptThread **made = nullptr) {
		// The first argument is the one the function pops first. For the actor functions here that
		// is the actor's id, where 1 means the protagonist whatever its index.
		return callScriptFunction(engine, number, args, made);
	}
	// The body runs once the room has started; then the game ends.
	void playAtStart(std::function<void()> body) {
		// An ASSERT that fails in the body returns from the body alone, so the quit step still
		// follows and the game comes to its end.
		const GameDriver::Result r = _driver.play({
			_driver.after(100, body),
			_driver.after(10, [&] { _driver.quit(); }),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
	static int16 commonVar(Saga::SagaEngine *engine, int offset) {
		// The value is stored low byte first. The cast to int16 brings stored negative numbers
		// back as negative.
		const byte *at = engine->_script->commonBuffer() + offset;
		return (int16)(at[0] | (at[1] << 8));
	}
};

TEST_F(SagaActorTest, TheProtagonistStandsAtTheEntryAndIsDrawnThere) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		ASSERT_NE(nullptr, protagonist(engine));
		EXPECT_EQ(Common::Point(40, 100), screenPoint(engine));
		EXPECT_EQ(Saga::kDirRight, protagonist(engine)->_facing);
		// The 4 x 8 block stands on the point, the room around it.
		EXPECT_EQ(kSpriteColor, sagaSystem().screenPixel(40, 96));
		// The top left corner of the block: half its width of 4 left of 40 gives 38, and its
		// height of 8 above 100 gives 92. The two points after it lie just outside, to the right
		// and below, where the room's colour 7 has to show.
		EXPECT_EQ(kSpriteColor, sagaSystem().screenPixel(38, 92));
		EXPECT_EQ(7, sagaSystem().screenPixel(43, 96));
		EXPECT_EQ(7, sagaSystem().screenPixel(40, 101));
		// The followers come along into the room.
		EXPECT_TRUE(engine->_actor->actorAt(1)->_isPresent);
		EXPECT_FALSE(engine->_actor->actorAt(3)->_isPresent) << "an actor of no scene";
	});
}

// The built-in actors without a frame table load theirs all the same, and
// are warned of; they keep an empty table.
TEST_F(SagaActorTest, BuiltInActorsWithoutFramesAreWarnedOfAndKeepAnEmptyTable) {
	// The capture has to be open before the start, as the warnings come while the actors load.
	testing::internal::CaptureStderr();
	Saga::SagaEngine *engine = startInRoom();
	// Fetched before the ASSERT below, so that a failed start does not leave the capture open for
	// the next test.
	const std::string warned = testing::internal::GetCapturedStderr();
	ASSERT_NE(nullptr, engine);
	for (int index : { 178, 179 }) {
		SCOPED_TRACE(index);
		EXPECT_NE(std::string::npos, warned.find("Frame List ID = 0 for actor index " + std::to_string(index)));
		EXPECT_EQ(0, engine->_actor->actorAt(index)->_frameSetCount);
	}
	// An empty body still plays the game through to its quit, which shows that the empty tables do
	// not stop it from running.
	playAtStart([] {});
}

TEST_F(SagaActorTest, ThePathGridTakesTheMaskAndBarsWhatLiesBeyondIt) {
	// A mask smaller than the room: 100 x 50, closed (type 1) in its column
	// 10 and its row 20.
	const int maskWidth = 100, maskHeight = 50;
	// The high half of a mask byte is the type that the door states are kept for: 0x0F is type 0,
	// open floor, and 0x1F is type 1. The low half is 0x0F's in both, so the two differ in nothing
	// else.
	Bytes mask((size_t)maskWidth * maskHeight, 0x0F);
	for (int y = 0; y < maskHeight; ++y)
		mask[(size_t)y * maskWidth + 10] = 0x1F;
	for (int x = 0; x < maskWidth; ++x)
		mask[(size_t)20 * maskWidth + x] = 0x1F;
	GameSpec game = roomGame();
	// The mask has to be in the game's resources before the start, because the scene takes it from
	// there.
	game.resources[kMask] = imageBytes(maskWidth, maskHeight, {}, mask, false);
	Saga::SagaEngine *engine = startGameIn(game, 1);
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::Actor &actors = *engine->_actor;
		// A straight way, so that no search marks the grid.
		actors.planPath(protagonist(engine), Common::Point(5, 5), Common::Point(8, 5));
		const byte empty = 0xFF, barrier = 0x57;
		// The points sit on both sides of each edge. (99, 49) is the mask's last cell and open,
		// while (100, 0) and (0, 50) are the first cells past it and barred, although the room
		// itself goes on to (319, 136).
		struct Case {
			int x, y;
			byte cell;
		} cases[] = {
			{ 0, 0, empty }, { 9, 19, empty }, { 99, 49, empty }, { 11, 21, empty },
			{ 10, 0, barrier }, { 10, 49, barrier }, { 0, 20, barrier }, { 99, 20, barrier },
			{ 100, 0, barrier }, { 319, 49, barrier }, { 0, 50, barrier }, { 319, 136, barrier },
		};
		for (const Case &c : cases)
			EXPECT_EQ(c.cell, actors.pathCell(c.x, c.y)) << c.x << "," << c.y;
		// With type 1 opened, the next plan walks through where it stood.
		const int closed = engine->_scene->getDoorState(1);
		engine->_scene->setDoorState(1, 0);
		actors.planPath(protagonist(engine), Common::Point(5, 5), Common::Point(8, 5));
		EXPECT_EQ(empty, actors.pathCell(10, 0));
		EXPECT_EQ(empty, actors.pathCell(0, 20));
		// Opening a type frees the mask's cells of that type. Cells beyond the mask have no type
		// and stay barred.
		EXPECT_EQ(barrier, actors.pathCell(100, 0));
		// A changed door state shows in the grid after the next plan, so each change here is
		// followed by a planPath before the cells are read.
		engine->_scene->setDoorState(1, closed);
		actors.planPath(protagonist(engine), Common::Point(5, 5), Common::Point(8, 5));
		EXPECT_EQ(barrier, actors.pathCell(10, 0));
	});
}

// The steps every plan takes in a room of walls, a pocket closed all round
// and a door of mask type 2, from starts at and beyond the grid's edges and
// with the door shut and open in turn: the search must keep finding these
// as it is made faster.
TEST_F(SagaActorTest, PlansTakeTheSameStepsFromEveryEdgeAndThroughEveryDoorState) {
	Bytes mask((size_t)kWidth * kSceneHeight, 0x0F);
	// Right and bottom are exclusive: fill(100, 0, 106, 120) closes columns 100 to 105 and rows 0
	// to 119.
	auto fill = [&](int left, int top, int right, int bottom, byte value) {
		for (int y = top; y < bottom; ++y)
			for (int x = left; x < right; ++x)
				mask[(size_t)y * kWidth + x] = value;
	};
	// Hangs from the top and leaves a way under it from row 120 down, which is why so many plans
	// below pass through (101, 120) and (105, 120).
	fill(100, 0, 106, 120, 0x1F);
	// Stands on the bottom and leaves a way over it in rows 0 to 19, hence the steps at (201, 19)
	// and (205, 19).
	fill(200, 20, 206, kSceneHeight, 0x1F);
	// Filled whole and then hollowed by the next call, which has to come second. What is left is a
	// wall 3 pixels thick round the open cells from (253, 63) to (286, 96).
	fill(250, 60, 290, 100, 0x1F);
	fill(253, 63, 287, 97, 0x0F);
	// The door takes the full height of the scene, so there is no way round it: when shut it cuts
	// the room in two between the walls.
	fill(150, 0, 156, kSceneHeight, 0x2F);
	GameSpec game = roomGame();
	game.resources[kMask] = imageBytes(kWidth, kSceneHeight, {}, mask, false);
	Saga::SagaEngine *engine = startGameIn(game, 1);
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::Actor &actors = *engine->_actor;
		Saga::ActorEntry *hero = protagonist(engine);
		typedef Common::Point P;
		// The steps of the current plan are the first _walkStepsCount entries; the count, not the
		// size of the container, says where they end.
		auto planned = [&] {
			return std::vector<P>(hero->_walkSteps.begin(), hero->_walkSteps.begin() + hero->_walkStepsCount);
		};
		// Writes the steps in the form the table below uses, so that a plan that differs can be
		// compared with its row entry by entry.
		auto shown = [](const std::vector<P> &steps) {
			std::string text;
			for (const P &p : steps)
				text += "P(" + std::to_string(p.x) + ", " + std::to_string(p.y) + "), ";
			return text;
		};
		// A plan begins with its start, even one off the grid. A goal that can't be reached is
		// replaced by the nearest cell that can: (149, 61) before the shut door, (249, 79) outside
		// the pocket, (253, 63) in the pocket's corner. One pixel outside the grid still finds a
		// way in, as from (-1, 130), but from (-6, 130), (40, 140) or inside a wall the plan is
		// the start alone. The last row repeats the second after the door has been shut in
		// between.
		struct Case {
			const char *what;
			P from, to;
			bool doorShut;
			std::vector<P> steps;
		} cases[] = {
			{ "under the first wall", P(40, 60), P(140, 60), false,
				{ P(40, 60), P(99, 119), P(101, 120), P(105, 120), P(140, 60) } },
			{ "round both walls", P(40, 60), P(240, 60), false,
				{ P(40, 60), P(99, 119), P(101, 120), P(105, 120), P(199, 20), P(201, 19), P(205, 19), P(240, 60) } },
			{ "the door shut", P(40, 60), P(240, 60), true,
				{ P(40, 60), P(99, 119), P(101, 120), P(105, 120), P(149, 61) } },
			{ "into the closed pocket", P(40, 10), P(270, 80), false,
				{ P(40, 10), P(99, 119), P(101, 120), P(105, 120), P(199, 20), P(201, 19), P(205, 19), P(249, 79) } },
			{ "out of the closed pocket", P(270, 80), P(40, 10), false,
				{ P(270, 80), P(253, 63) } },
			{ "from the left edge", P(0, 130), P(140, 10), false,
				{ P(0, 130), P(91, 129), P(101, 124), P(104, 121), P(107, 117), P(140, 10) } },
			{ "from the top corner", P(0, 0), P(140, 0), false,
				{ P(0, 0), P(99, 119), P(101, 120), P(105, 120), P(106, 118), P(140, 0) } },
			{ "from the bottom right corner", P(319, 136), P(10, 136), false,
				{ P(319, 136), P(250, 100), P(248, 98), P(206, 20), P(204, 19), P(200, 19), P(106, 119), P(104, 120), P(10, 136) } },
			{ "from a step left of the grid", P(-1, 130), P(140, 10), false,
				{ P(-1, 130), P(91, 129), P(101, 124), P(104, 121), P(107, 117), P(140, 10) } },
			{ "from a step above the grid", P(50, -1), P(140, 10), false,
				{ P(50, -1), P(51, 66), P(56, 76), P(99, 119), P(101, 120), P(105, 120), P(106, 118), P(140, 10) } },
			{ "from far left of the grid", P(-6, 130), P(140, 10), false,
				{ P(-6, 130) } },
			{ "from a step below the grid", P(40, 137), P(140, 10), false,
				{ P(40, 137), P(42, 136), P(84, 136), P(94, 131), P(104, 121), P(107, 117), P(140, 10) } },
			{ "from a step right of the grid", P(320, 50), P(140, 10), false,
				{ P(320, 50), P(210, 20), P(200, 18), P(140, 10) } },
			{ "from below the grid", P(40, 140), P(140, 10), false,
				{ P(40, 140) } },
			{ "to beyond the right edge", P(40, 60), P(400, 60), false,
				{ P(40, 60), P(99, 119), P(101, 120), P(105, 120), P(199, 20), P(201, 19), P(274, 19), P(284, 24), P(319, 59) } },
			{ "to below the grid", P(40, 60), P(140, 200), false,
				{ P(40, 60), P(99, 119), P(101, 120), P(116, 120), P(126, 125), P(137, 136) } },
			{ "from inside a wall", P(102, 60), P(140, 60), false,
				{ P(102, 60) } },
			{ "the door open again", P(40, 60), P(240, 60), false,
				{ P(40, 60), P(99, 119), P(101, 120), P(105, 120), P(199, 20), P(201, 19), P(205, 19), P(240, 60) } },
		};
		for (const Case &c : cases) {
			// Set for each row before planning, since a plan uses the door states as they are at
			// that moment and the previous row may have left the door shut.
			engine->_scene->setDoorState(2, c.doorShut ? 0xFF : 0);
			actors.planPath(hero, c.from, c.to);
			EXPECT_EQ(c.steps, planned()) << c.what << ": " << shown(planned());
		}
		// Another actor standing in the way bars a box of cells round it.
		engine->_scene->setDoorState(2, 0);
		// Index 0 is the protagonist and is left alone. The others leave the room, so that the one
		// brought back below is the single barrier.
		for (int i = 1; i < actors.actorCount(); ++i)
			actors.actorAt(i)->_isPresent = false;
		Saga::ActorEntry *other = actors.actorAt(3);
		other->_isPresent = true;
		// The barrier is laid round _screenPoint, so setting this is enough to put the other actor
		// in the way; its _place is not touched.
		other->_screenPoint = P(70, 60);
		// walkTo starts the plan from _place, unlike planPath, which is given its start.
		hero->_place = Saga::WorldPos(40 * 4, 60 * 4, 0);
		hero->_actionKind = Saga::kActionWait;
		actors.walkTo(1, Saga::WorldPos(90 * 4, 60 * 4, 0));
		ASSERT_EQ(1, actors.numBarriers());
		// The box starts 4 pixels above the actor's point: 60 - 4 = 56 is its first barred row, so
		// the way runs along row 55, from x 58 to 85, and comes down to the goal afterwards.
		const std::vector<P> aroundTheOther = { P(40, 60), P(50, 56), P(58, 55), P(85, 55), P(90, 60) };
		EXPECT_EQ(aroundTheOther, planned()) << shown(planned());
	});
}

TEST_F(SagaActorTest, AClickWalksAroundTheWallAndStopsAtThePoint) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	// The protagonist also waits before the click, so the end of the walk is recognised by waiting
	// after at least one walking frame.
	int onWall = 0, walkingFrames = 0;
	Common::Point last(40, 100);
	// The smallest y seen on the way. It starts at the bottom so that the first position replaces
	// it.
	int highest = kSceneHeight;
	_driver.setEveryWait([&] {
		Saga::ActorEntry *actor = protagonist(engine);
		if (!actor)
			return;
		const Common::Point p = screenPoint(engine);
		// Adds one for each wait at which the protagonist stands inside the wall, so a single such
		// moment fails the test in the end.
		onWall += insideWall(p);
		walkingFrames += actor->_actionKind == Saga::kActionWalkToPoint;
		highest = MIN<int>(highest, p.y);
		// A step moves at most two pixels across and one down or up.
		EXPECT_LE(ABS(p.x - last.x), 4);
		last = p;
	});
	const GameDriver::Result r = _driver.play({
		_driver.after(300, [&] {
			EXPECT_TRUE(engine->_scene->isBGMaskPresent());
			// The wall's point on the straight line between the start and the click. Were it
			// walkable, the way round would prove nothing.
			EXPECT_FALSE(engine->_scene->canWalk(Common::Point(160, 100)));
			_driver.click(250, 100);
		}),
		_driver.when([&] { return walkingFrames > 0 && protagonist(engine)->_actionKind == Saga::kActionWait; }, [&] {
			EXPECT_EQ(Common::Point(250, 100), screenPoint(engine));
			EXPECT_EQ(0, onWall) << "the walk went through the wall";
			EXPECT_LT(highest, kWall.top) << "the way round is over the top of the wall";
			EXPECT_EQ(kSpriteColor, sagaSystem().screenPixel(250, 96));
		}).within(20000),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaActorTest, TheWaitingThreadResumesWhenTheWalkEnds) {
	using namespace Op;
	ScriptAssembler code;
	code.label("none").enter(0).op(kReturnV);
	// The arguments are pushed in reverse: the actor 1 comes last and is popped first, before the
	// goal's x and y. The goal of (400, 400) units is the point (100, 100). The variable is set
	// after the call, so it stays 0 for as long as the call holds the thread.
	code.label("scene").enter(0).constint(400).constint(4 * 100).constint(1).ccall(kCcallV, 3, kScriptWalkTo)
		.constint(1).var(kPutIntV, Saga::kAddressCommon, kSetVariable).op(kReturnV);
	Saga::SagaEngine *engine = startInRoom(&code);
	ASSERT_NE(nullptr, engine);
	int earlyResumes = 0;
	bool walked = false;
	_driver.setEveryWait([&] {
		Saga::ActorEntry *actor = protagonist(engine);
		if (actor && actor->_actionKind == Saga::kActionWalkToPoint) {
			walked = true;
			// Counts the waits at which the variable is already set while the walk goes on.
			earlyResumes += commonVar(engine, kSetVariable) != 0;
		}
	});
	const GameDriver::Result r = _driver.play({
		_driver.when([&] { return commonVar(engine, kSetVariable) == 1; }, [&] {
			// Needed beside the next check: had no walking been seen at all, the count of early
			// resumes would be 0 as well.
			EXPECT_TRUE(walked);
			EXPECT_EQ(0, earlyResumes) << "the thread went on while the protagonist walked";
			EXPECT_EQ(Common::Point(100, 100), screenPoint(engine));
			EXPECT_EQ(Saga::kActionWait, protagonist(engine)->_actionKind);
		}).within(10000),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaActorTest, WalkingIntoAnExitChangesTheScene) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	const GameDriver::Result r = _driver.play({
		_driver.after(300, [&] { _driver.click(310, 100); }),
		_driver.when([&] { return engine->_scene->currentSceneNumber() == 2; }, [&] {
			// The walk was towards (310, 100) in the first room. The new position comes from the
			// second scene's entry, not from the click.
			EXPECT_EQ(Common::Point(200, 60), screenPoint(engine));
			EXPECT_EQ(Saga::kDirDown, protagonist(engine)->_facing);
			// Neither the exit that was walked into nor the verb of the click may carry over, as
			// both belong to the room that was left.
			EXPECT_EQ(nullptr, protagonist(engine)->_zoneUnder);
			EXPECT_EQ(engine->_script->getVerbType(Saga::kVerbNone), engine->_script->_queuedVerb);
		}).within(20000),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The scene script has the protagonist say "zero" and "one", then sets the
// variable; the protagonist's speech colour is 1.
class SagaSpeechTest : public SagaActorTest {
protected:
	// locked: the script holds the interface while it speaks, as in a
	// cut-scene, and gives it back afterwards.
	Saga::SagaEngine *startSpeech(int talkSpeed, bool locked = false) {
		// Set before the game starts, so that the engine finds the speed when it first needs it.
		Common::ConfigManager::instance().set("talkspeed", talkSpeed);
		using namespace Op;
		const uint16 kLockUser = 11;
		ScriptAssembler code;
		code.label("none").enter(0).op(kReturnV);
		code.label("scene").enter(0);
		if (locked)
			code.constint(1).ccall(kCcallV, 1, kLockUser);
		// The string numbers are pushed last line first, so that 0, the word "zero", is on top and
		// is shown first. The store after speak waits until both lines are done.
		code.constint(1).constint(0).speak(2, 1, 0).constint(1).var(kPutIntV, Saga::kAddressCommon, kSetVariable);
		// The unlocking comes after the store, so the variable can already be 1 while the
		// interface is still held.
		if (locked)
			code.constint(0).ccall(kCcallV, 1, kLockUser);
		code.op(kReturnV);
		return startInRoom(&code);
	}
	// Colour 1 is the speech colour. Callers pass 92, the top row of the protagonist's block (100
	// - 8), to count letters without touching the sprite's rows.
	static int inkAbove(int bottom) {
		int ink = 0;
		for (int y = 0; y < bottom; ++y)
			for (int x = 0; x < kWidth; ++x)
				ink += sagaSystem().screenPixel(x, y) == 1;
		return ink;
	}
};

TEST_F(SagaSpeechTest, LinesShowAboveTheSpeakerAndTheThreadGoesOn333MillisecondsAfterTheLast) {
	// Reading speed 3: 1000 ms for 22 letters.
	Saga::SagaEngine *engine = startSpeech(255);
	ASSERT_NE(nullptr, engine);
	Saga::Actor *actors = engine->_actor;
	// Times in milliseconds, with 0 for "not yet". Each is taken once, at the first wait at which
	// its condition holds.
	uint32 ended = 0, resumed = 0;
	int shownLines = 0;
	const char *lastLine = nullptr;
	bool speakingFrames = false;
	_driver.setEveryWait([&] {
		if (actors->isSpeaking() && actors->speech().showing) {
			// Compares the addresses of the lines, not their text: a change of pointer counts as a
			// new line.
			if (actors->speech().lines[0] != lastLine) {
				lastLine = actors->speech().lines[0];
				++shownLines;
			}
			speakingFrames |= protagonist(engine)->_actionKind == Saga::kActionSpeak;
		}
		// shownLines above 0 keeps the time before the speech from being taken for its end.
		if (!ended && shownLines > 0 && !actors->isSpeaking())
			ended = sagaSystem().getMillis();
		if (!resumed && commonVar(engine, kSetVariable) == 1)
			resumed = sagaSystem().getMillis();
	});
	const GameDriver::Result r = _driver.play({
		_driver.when([&] { return actors->isSpeaking() && actors->speech().showing; }, [&] {
			EXPECT_STREQ("zero", actors->speech().lines[0]);
			const Common::Rect &text = actors->speech().textRect;
			// Over the protagonist at (40, 100), kept 10 pixels from the edge.
			EXPECT_EQ(10, text.left);
			// The block's top is at 100 - 8 = 92, so the text has to end above the speaker's head.
			EXPECT_LT(text.bottom, 100 - 8);
			EXPECT_GE(text.top, 10);
		}),
		_driver.afterFrames(2, [&] {
			// Pixels are counted two frames after the speech began to show, by which time the text
			// has been drawn.
			EXPECT_GT(inkAbove(92), 0) << "the line's letters in the speaker's colour";
			EXPECT_EQ(0, commonVar(engine, kSetVariable));
		}),
		_driver.when([&] { return resumed != 0; }, [&] {
			EXPECT_EQ(2, shownLines);
			EXPECT_TRUE(speakingFrames);
			// Both times are seen at waits and not at the exact moment, hence the 60 milliseconds
			// of leeway.
			EXPECT_NEAR(333, (int)(resumed - ended), 60);
			EXPECT_EQ(0, inkAbove(92)) << "the speech is gone";
			EXPECT_EQ(Saga::kActionWait, protagonist(engine)->_actionKind);
		}).within(5000),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaSpeechTest, EscapeCutsALineThatWouldStayShort) {
	// Reading speed 0: a line without a voice stays until it is skipped.
	Saga::SagaEngine *engine = startSpeech(0, true);
	ASSERT_NE(nullptr, engine);
	Saga::Actor *actors = engine->_actor;
	const GameDriver::Result r = _driver.play({
		_driver.when([&] { return actors->isSpeaking() && actors->speech().showing; }, [&] {
			// The time given to a line at reading speed 0, in place of one reckoned from its
			// letters. The next step finds the line still there a second later.
			EXPECT_EQ(0x7FFFFF, actors->speech().timeLeft);
		}),
		_driver.after(1000, [&] {
			EXPECT_TRUE(actors->isSpeaking());
			EXPECT_EQ(Saga::kPanelNull, engine->_interface->getMode()) << "the script holds the interface";
			EXPECT_EQ(0, commonVar(engine, kSetVariable));
			_driver.key(Common::KEYCODE_ESCAPE, 27);
		}),
		_driver.after(200, [&] {
			// One key press ends both lines, not just the one on show: the variable is stored
			// after the second line, which would have stayed just as long, and is set within these
			// 200 milliseconds.
			EXPECT_FALSE(actors->isSpeaking());
			EXPECT_EQ(1, commonVar(engine, kSetVariable)) << "the waiting thread went on at once";
			EXPECT_EQ(0, inkAbove(92));
			EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode());
			EXPECT_FALSE(engine->_script->_skipSpeech) << "given back, the next speech shows again";
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaActorTest, FollowersArePlacedBehindTheProtagonistOnEitherSide) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		// Facing right (2): the first follower goes down-left (5), the second
		// up-left (7), 30 steps of (4, 2) quarter pixels each.
		Saga::Actor *actors = engine->_actor;
		// 30 steps of 4 are 120 units or 30 pixels, and 30 steps of 2 are 60 units or 15 pixels.
		// From (40, 100) that gives x = 10, with y = 115 for the one below and y = 85 for the one
		// above.
		EXPECT_EQ(Common::Point(10, 115), actors->actorAt(1)->_place.toScreenPointXY());
		EXPECT_EQ(Common::Point(10, 85), actors->actorAt(2)->_place.toScreenPointXY());
		EXPECT_EQ(Saga::kDirRight, actors->actorAt(1)->_facing);
	});
}

TEST_F(SagaActorTest, WalkPlans) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::Actor *actors = engine->_actor;
		Saga::ActorEntry *hero = protagonist(engine);
		// The followers stand off the way.
		for (int i = 1; i <= 2; ++i)
			actors->actorAt(i)->_isPresent = false;

		// A free straight line: two steps, the start skipped.
		ASSERT_TRUE(actors->walkTo(1, Saga::WorldPos(100 * 4, 100 * 4, 0)));
		// The two are the start and the goal. The index begins at 1 because the actor already
		// stands on step 0.
		EXPECT_EQ(2, hero->_walkStepsCount);
		EXPECT_EQ(1, hero->_walkStepIndex);
		EXPECT_EQ(Common::Point(100, 100), hero->_walkSteps[1]);
		EXPECT_EQ(Saga::kActionWalkToPoint, hero->_actionKind);

		// A target inside the wall: the walk ends at the nearest open cell.
		ASSERT_TRUE(actors->walkTo(1, Saga::WorldPos(160 * 4, 100 * 4, 0)));
		// The last step is where the walk will really end, which need not be the goal that was
		// asked for.
		const Common::Point end = hero->_walkSteps[hero->_walkStepsCount - 1];
		EXPECT_FALSE(insideWall(end));
		// The column just left of the wall: coming from the left, it is the nearest open one to
		// the goal inside.
		EXPECT_EQ(kWall.left - 1, end.x) << end.x << "," << end.y;
		EXPECT_LE(ABS(end.y - 100), 1) << "cells at the same distance: the first reached";
		for (int i = 0; i < hero->_walkStepsCount; ++i)
			EXPECT_FALSE(insideWall(hero->_walkSteps[i])) << i;

		// Seventeen others in the room: only sixteen block the way.
		for (int i = 3; i < 20; ++i) {
			// Indexes 3 to 19 are seventeen actors, one more than the planner takes as barriers.
			Saga::ActorEntry *other = actors->actorAt(i);
			other->_isPresent = true;
			other->_screenPoint = Common::Point((int16)(i * 12), 20);
		}
		hero->_actionKind = Saga::kActionWait;
		actors->walkTo(1, Saga::WorldPos(60 * 4, 120 * 4, 0));
		EXPECT_EQ(16, actors->numBarriers());
		// The first barrier belongs to actor 3, at x = 3 * 12 = 36 and y = 20. Its box goes from
		// 20 to 52 across and from 16 to 25 down.
		const Common::Rect &box = actors->barrier(0);
		EXPECT_EQ(36 - 16, box.left);
		EXPECT_EQ(20 - 4, box.top);
		EXPECT_EQ(36 + 16, box.right);
		EXPECT_EQ(20 + 4 + 1, box.bottom);
	});
}

// Steps past the right edge stand for points left of the view; an actor
// beside the start does not box the walker in; a protagonist that stops
// short tries once more through the others, and only once.
TEST_F(SagaActorTest, WalkStepsWrapTheStartStaysFreeAndAShortStopRetriesOnce) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::Actor *actors = engine->_actor;
		Saga::ActorEntry *hero = protagonist(engine);
		for (int i = 1; i <= 2; ++i)
			actors->actorAt(i)->_isPresent = false;
		// Put back before each part, because the parts move the protagonist or need it at a known
		// start.
		const Saga::WorldPos home = hero->_place;

		// The border case and its neighbour: 448 * 4 = 1792 is taken as it stands, while 449
		// stands for 449 - 512 = -63, which is 1796 - 2048 = -252 units.
		struct Wrap {
			int stepX;
			int goalX;
		} wraps[] = { { 448, 1792 }, { 449, 1796 - 2048 } };
		for (const Wrap &w : wraps) {
			SCOPED_TRACE(w.stepX);
			hero->_place = home;
			// With _stepGoal equal to _place the actor has arrived where it was going, so
			// updateActions takes up the next step and writes the new goal there.
			hero->_stepGoal = home;
			// Emptied so that the step added next lands at index 0, where _walkStepIndex is set to
			// look.
			hero->_walkStepsCount = 0;
			hero->addWalkStep(Common::Point((int16)w.stepX, 100));
			hero->_walkStepIndex = 0;
			hero->_actionKind = Saga::kActionWalkToPoint;
			actors->updateActions(0, false);
			EXPECT_EQ(w.goalX, hero->_stepGoal.x);
		}

		// Another actor just right of the start: its box gives way on the left.
		hero->_place = home;
		hero->_actionKind = Saga::kActionWait;
		const Common::Point start = home.toScreenPointXY();
		Saga::ActorEntry *other = actors->actorAt(3);
		other->_isPresent = true;
		// At 10 pixels away, a box reaching 16 to each side would run from start.x - 6 and cover
		// the start. Its left edge is therefore moved to start.x + 2, while the right edge keeps
		// its full reach.
		other->_screenPoint = Common::Point((int16)(start.x + 10), start.y);
		actors->walkTo(1, Saga::WorldPos(60 * 4, 120 * 4, 0));
		ASSERT_EQ(1, actors->numBarriers());
		EXPECT_EQ(start.x + 2, actors->barrier(0).left);
		EXPECT_EQ(start.x + 10 + hero->_scale / 16, actors->barrier(0).right);
		other->_isPresent = false;

		// Twelve units short of the goal: one more walk, the others ignored.
		hero->_place = home;
		// 12 units are 3 pixels, too far off to count as having arrived.
		hero->_walkGoal = Saga::WorldPos(home.x + 12, home.y, 0);
		// The no-collision flag is what tells a first shortfall from a second, so it has to be
		// clear here.
		hero->_motionFlags = 0;
		EXPECT_TRUE(actors->endWalk(1, true));
		EXPECT_TRUE(hero->_motionFlags & Saga::kMotionNoCollision);
		EXPECT_NE(Saga::kActionWait, hero->_actionKind);
		// Short of the goal once more. The flag from the first try is still set, so this call
		// gives up, clears it and leaves the actor waiting.
		hero->_place = home;
		EXPECT_FALSE(actors->endWalk(1, true)) << "the second shortfall ends the walk";
		EXPECT_EQ(Saga::kActionWait, hero->_actionKind);
		EXPECT_FALSE(hero->_motionFlags & Saga::kMotionNoCollision);
	});
}

TEST_F(SagaActorTest, PointingNamesTheZoneAndTheButtonsApplyTheirVerbs) {
	using namespace Op;
	// The variables of a thread are words and the script addresses bytes, hence the factor 2 on
	// kThreadVarAction. The script stores the verb number itself, so the checks see which verb ran
	// it and not merely that it ran.
	ScriptAssembler code;
	code.label("none").enter(0).op(kReturnV);
	code.label("scene").enter(0).op(kReturnV);
	// The door's script keeps the verb it was run with.
	code.label("look").enter(0).var(kGetInt, Saga::kAddressThread, 2 * Saga::kThreadVarAction)
		.var(kPutIntV, Saga::kAddressCommon, kSetVariable).op(kReturnV);
	Saga::SagaEngine *engine = startInRoom(&code);
	ASSERT_NE(nullptr, engine);
	Saga::Script *script = engine->_script;
	// Counts letters in colour 186 in rows 137 to 147, just under the scene, whose last row is
	// 136.
	auto statusInk = [] {
		int ink = 0;
		for (int y = 137; y < 148; ++y)
			for (int x = 0; x < kWidth; ++x)
				ink += sagaSystem().screenPixel(x, y) == 186;
		return ink;
	};
	const GameDriver::Result r = _driver.play({
		_driver.after(300, [&] {
			EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode());
			_driver.moveMouse(76, 60);
		}),
		_driver.afterFrames(3, [&] {
			EXPECT_STREQ("Walk to door", engine->_interface->statusText());
			EXPECT_GT(statusInk(), 0) << "the status line's letters";
			// Pointing at the door also chooses what the right button will do there, before any
			// click.
			EXPECT_EQ(script->getVerbType(Saga::kVerbLookAt), script->_rightVerb);
			_driver.moveMouse(250, 20);
		}),
		_driver.afterFrames(3, [&] {
			EXPECT_STREQ("Walk to", engine->_interface->statusText()) << "nothing under the pointer";
			_driver.moveMouse(76, 60);
		}),
		_driver.afterFrames(3, [&] { _driver.click(76, 60, true); }),
		_driver.when([&] { return commonVar(engine, kSetVariable) != 0; }, [&] {
			// The script runs after the walk, so by the time the variable is set the protagonist
			// has to be standing at the clicked point as well.
			EXPECT_EQ(script->getVerbType(Saga::kVerbLookAt), commonVar(engine, kSetVariable))
				<< "the right button looks at the door, after the walk there";
			EXPECT_EQ(Common::Point(76, 60), screenPoint(engine));
			EXPECT_EQ(script->getVerbType(Saga::kVerbNone), script->_queuedVerb);
			_driver.moveMouse(110, 117);
		}).within(10000),
		_driver.afterFrames(3, [&] {
			// The pointer has to have named the rock before the click, as the right button's verb
			// comes from what is pointed at.
			EXPECT_STREQ("Walk to rock", engine->_interface->statusText());
			_driver.click(110, 117, true);
		}),
		_driver.when([&] { return engine->_actor->isSpeaking(); }, [&] {
			// The rock has no script: picking it up gets the excuse.
			EXPECT_STREQ(engine->interfaceText(45), engine->_actor->speech().lines[0]);
			EXPECT_EQ(Common::Point(110, 117), screenPoint(engine));
		}).within(10000),
		_driver.when([&] { return !engine->_actor->isSpeaking(); }, [&] {
			// A left click walks to the door and leaves it there.
			_driver.click(76, 50);
		}).within(10000),
		_driver.when([&] { return screenPoint(engine) == Common::Point(76, 50); }, [&] {
			// Had the door's script run for the walk, it would have stored the walking verb over
			// the look verb left from before.
			EXPECT_EQ(script->getVerbType(Saga::kVerbLookAt), commonVar(engine, kSetVariable)) << "no script ran";
		}).within(10000),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaActorTest, InterfaceEventsLockTheGameAndSetTheStatusLine) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	static const char kHello[] = "Hello";
	// Events without data pass null. The text for the status line goes in as a plain void pointer,
	// which is why its const is cast away below.
	auto interfaceEvent = [&](int op, void *data = nullptr) { runOneShotEvent(engine, Saga::kInterfaceEvent, op, data); };
	const GameDriver::Result r = _driver.play({
		_driver.after(300, [&] {
			Saga::Interface *panel = engine->_interface;
			interfaceEvent(Saga::kEventSetStatus, (void *)kHello);
			EXPECT_STREQ(kHello, panel->statusText());
			interfaceEvent(Saga::kEventClearStatus);
			EXPECT_STREQ("", panel->statusText());
			interfaceEvent(Saga::kEventDeactivate);
			EXPECT_TRUE(panel->isLocked());
			EXPECT_EQ(Saga::kPanelNull, panel->getMode());
			// A click while locked walks nobody.
			_driver.click(200, 100);
		}),
		_driver.afterFrames(3, [&] {
			// Three frames went by with the lock still on, so the click was taken while it held.
			// Unlocking first would have let it start a walk.
			EXPECT_EQ(Saga::kActionWait, protagonist(engine)->_actionKind);
			interfaceEvent(Saga::kEventActivate);
			EXPECT_FALSE(engine->_interface->isLocked());
			EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode()) << "the mode it had";
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaActorTest, ScriptLocationsAndFacing) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::Actor *actors = engine->_actor;
		Saga::ActorEntry *hero = protagonist(engine);
		// The z of 7 differs from the 3 of the points below, which shows that a relative location
		// leaves the point's own z alone.
		hero->_place = Saga::WorldPos(400, 400, 7);
		// With flag 0x04, x is an angle in sixteenths of a turn, clockwise from north, and y a
		// distance: step 4 with 10 gives 40 units east. Step 2 is north-east, where 181 * 16 =
		// 2896, and 2896 >> 6 is 45. The negative side rounds down, so -2896 >> 6 is -46 and not
		// -45.
		struct LocationCase { int x, y; uint16 object, flags; int wantX, wantY; } locations[] = {
			{ 10, 20, 0, 0, 10, 20 },
			{ 10, 20, 1, 0, 410, 420 },           // relative to the protagonist
			{ 4, 10, 0, 0x04, 40, 0 },            // angle step 4 (east), distance 10
			{ 8, 10, 1, 0x04, 400, 440 },         // south of the protagonist
			{ 2, 16, 0, 0x04, 181 * 16 >> 6, -181 * 16 >> 6 },
			{ 10, 20, 0x7000, 0, 10, 20 },        // neither actor nor object
		};
		for (const LocationCase &c : locations) {
			Saga::WorldPos p(c.x, c.y, 3);
			actors->realLocation(p, c.object, c.flags);
			EXPECT_EQ(c.wantX, p.x) << c.x << "," << c.y << " " << c.flags;
			EXPECT_EQ(c.wantY, p.y) << c.x << "," << c.y << " " << c.flags;
			EXPECT_EQ(3, p.z);
		}
		// Sideways wins well before the diagonal: (20, 30) turns right although dy is larger,
		// while (10, 30) still faces down. With no distance at all the result is left.
		struct FacingCase { int dx, dy, facing; } facings[] = {
			{ 0, 40, Saga::kDirDown }, { 0, -40, Saga::kDirUp }, { 40, 0, Saga::kDirRight }, { -40, 0, Saga::kDirLeft },
			{ 10, 30, Saga::kDirDown }, { 20, 30, Saga::kDirRight }, { 0, 0, Saga::kDirLeft },
		};
		for (const FacingCase &c : facings) {
			actors->faceTowardsPoint(1, Saga::WorldPos(400 + c.dx, 400 + c.dy, 0));
			EXPECT_EQ(c.facing, hero->_facing) << c.dx << "," << c.dy;
		}
	});
}

TEST_F(SagaActorTest, ActorFunctionsSetWhatTheyName) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	enum { kScriptMoveTo = 30, kSetActorFacing = 8, kCycleFrames = 37, kSetFrame = 38, kPlaceActor = 43,
		kThrowActor = 52, kWaitWalk = 53, kGetActorX = 60, kGetActorY = 61, kSwapActors = 34, kSetFollower = 15 };
	// Actors other than by the id 1 are named by ids from the 0x2000 range, and objects such as
	// 0x4001 by the 0x4000 range.
	const uint16 kFollower = 0x2001, kOther = 0x2002;
	playAtStart([&] {
		Saga::Actor *actors = engine->_actor;
		Saga::ActorEntry *hero = protagonist(engine);
		Saga::ActorEntry *follower = actors->getActor(kFollower);

		call(engine, kScriptMoveTo, { 1, -5, 41 });
		// The position is turned into pixels by a shift: -5 >> 2 is -2, where a division by 4
		// would give -1. Likewise 41 >> 2 is 10.
		EXPECT_EQ(-2, call(engine, kGetActorX, { 1 })) << "an arithmetic shift";
		EXPECT_EQ(10, call(engine, kGetActorY, { 1 }));
		call(engine, kScriptMoveTo, { 0x1FFF, 99, 99 });
		EXPECT_EQ(-5, hero->_place.x) << "an id below the actors changes nothing";
		call(engine, kScriptMoveTo, { 0x4001, 12, 34 });
		EXPECT_EQ(12, actors->getObj(0x4001)->_place.x);

		// No flags means forwards and looping. Flag 2 takes the looping away, flag 1 goes back and
		// forth instead, and 4 with 8 adds random and backwards.
		struct CycleCase { int16 flags; int action; uint16 motion; } cycles[] = {
			{ 0, Saga::kActionCycleFrames, Saga::kMotionLoop },
			{ 2, Saga::kActionCycleFrames, 0 },
			{ 1, Saga::kActionPongFrames, Saga::kMotionLoop },
			{ 2 | 4 | 8, Saga::kActionCycleFrames, Saga::kMotionRandom | Saga::kMotionBackwards },
		};
		for (const CycleCase &c : cycles) {
			// After the flags come the sequence, 3, and the pause between frames, 2.
			call(engine, kCycleFrames, { kFollower, c.flags, 3, 2 });
			EXPECT_EQ(c.action, follower->_actionKind) << c.flags;
			// Masked to the three flags of a cycle, so that other motion flags of the follower do
			// not matter.
			EXPECT_EQ(c.motion, follower->_motionFlags & (Saga::kMotionLoop | Saga::kMotionRandom |
				Saga::kMotionBackwards)) << c.flags;
			EXPECT_EQ(2, follower->_cyclePause);
			EXPECT_EQ(3, follower->_cycleSequence);
		}

		call(engine, kThrowActor, { 1, 100, 200, 0, 8, 2 });
		EXPECT_EQ(Saga::kActionFall, hero->_actionKind);
		// The speed fits a fall of 8 steps under a gravity of -20: 20 * 8 / 2 = 80, used up
		// halfway, after 4 steps. The step count is kept as one less, 7.
		EXPECT_EQ(80, hero->_fallSpeed);
		EXPECT_EQ(-20, hero->_fallGravity);
		EXPECT_EQ(7, hero->_actionStep);

		hero->_shownFrame = 5;
		call(engine, kPlaceActor, { 1, 400, 320, 6, -1, 0 });
		EXPECT_EQ(Saga::kActionWait, hero->_actionKind);
		EXPECT_EQ(5, hero->_shownFrame) << "frame type -1 keeps the frame";
		EXPECT_EQ(Saga::kDirLeft, hero->_facing);
		// A real frame type freezes the actor in that frame, where -1 left it waiting. The facing
		// of 5, down-left, and the frozen state set here are what the checks further down start
		// from.
		call(engine, kPlaceActor, { 1, 400, 320, 5, 1, 0 });
		EXPECT_EQ(Saga::kActionFreeze, hero->_actionKind);
		EXPECT_EQ(0, hero->_shownFrame);

		Saga::ScriptThread *thread = nullptr;
		call(engine, kWaitWalk, { 1 }, &thread);
		// Had the actor been walking, the thread would have been left waiting for the walk to end.
		EXPECT_FALSE(thread->_flags & Saga::kTFlagWaiting) << "a frozen actor does not walk";
		call(engine, kSetFrame, { 1, 0, 0 });
		EXPECT_EQ(Saga::kActionFreeze, hero->_actionKind);

		// A facing outside the eight directions is refused; the rest of the
		// call still holds.
		hero->_watchedObject = kOther;
		call(engine, kSetActorFacing, { 1, 9 });
		EXPECT_EQ(Saga::kDirDownLeft, hero->_facing);
		EXPECT_EQ(0, hero->_watchedObject) << "it stops facing what it watched";
		hero->_watchedObject = kOther;
		call(engine, kPlaceActor, { 1, 240, 160, -3, 1, 0 });
		EXPECT_EQ(Saga::kDirDownLeft, hero->_facing);
		EXPECT_EQ(Saga::WorldPos(240, 160, hero->_place.z), hero->_place) << "placed all the same";
		EXPECT_EQ(Saga::kActionFreeze, hero->_actionKind);
		EXPECT_EQ(0, hero->_watchedObject);

		// Copies taken before the swaps, since the entries' own places change with them.
		const Saga::WorldPos heroPlace = hero->_place, otherPlace = actors->getActor(kOther)->_place;
		call(engine, kSwapActors, { kFollower, kOther });
		EXPECT_EQ(otherPlace, follower->_place);
		EXPECT_EQ(hero, actors->protagonist()) << "neither was the protagonist";
		// The role goes to the other actor together with the place, so the protagonist stays where
		// it was in the room but is another character.
		call(engine, kSwapActors, { 1, kOther });
		EXPECT_EQ(heroPlace, actors->getActor(kOther)->_place);
		EXPECT_EQ(actors->getActor(kOther), actors->protagonist());

		// Set beforehand, so that the call can be seen to clear it.
		follower->_motionFlags |= Saga::kMotionNoFollow;
		call(engine, kSetFollower, { kFollower, 0x2003 });
		EXPECT_TRUE(follower->_recordFlags & Saga::kActorFollower);
		EXPECT_FALSE(follower->_motionFlags & Saga::kMotionNoFollow);
		// The target 0 stands for nobody and ends the following.
		call(engine, kSetFollower, { kFollower, 0 });
		EXPECT_FALSE(follower->_recordFlags & Saga::kActorFollower);
	});
}

TEST_F(SagaActorTest, FrameRangesFollowTheFacing) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::ActorEntry *hero = protagonist(engine);
		// Right, left, back and front ranges of their own.
		std::vector<Saga::FrameSet> sets(2);
		// Each direction gets a start of its own: right 10, left 20, back 30, front 40. The index
		// that comes back therefore tells which range was picked.
		for (int d = 0; d < 4; ++d)
			sets[1].directions[d] = { 10 * (d + 1), d + 1 };
		hero->_ownFrames = engineArray(sets);
		// Points into _ownFrames, so that has to be filled first, and the count has to match it.
		hero->_frameSets = &hero->_ownFrames[0];
		hero->_frameSetCount = 2;
		// The diagonals have no ranges of their own and take the one of their side: up-right gives
		// 10 like right, down-left and up-left give 20.
		struct Case { int facing; int index; } cases[] = {
			{ Saga::kDirUp, 30 }, { Saga::kDirUpRight, 10 }, { Saga::kDirRight, 10 }, { Saga::kDirDown, 40 },
			{ Saga::kDirDownLeft, 20 }, { Saga::kDirUpLeft, 20 },
		};
		for (const Case &c : cases) {
			hero->_facing = c.facing;
			EXPECT_EQ(c.index, engine->_actor->getActorFrameRange(1, 1).frameIndex) << c.facing;
		}
		// A type past the table is empty, and warned of each time it is asked for.
		struct Lacking {
			int frameType;
			int tableSize;
			int warnings;
		} lacking[] = { { 2, 2, 3 }, { 3, 2, 3 }, { 2, 1, 3 }, { 1, 1, 3 }, { -1, 1, 3 } };
		for (const Lacking &l : lacking) {
			// The count alone decides what lies past the table. With a count of 1 even type 1 is
			// refused, though its data is still in the array.
			hero->_frameSetCount = l.tableSize;
			testing::internal::CaptureStderr();
			// Asked three times, because a warning given once and then held back would pass with a
			// single call.
			for (int step = 0; step < 3; ++step) {
				const Saga::FrameRange &none = engine->_actor->getActorFrameRange(1, l.frameType);
				EXPECT_EQ(0, none.frameIndex) << "a frame type past the table";
				EXPECT_EQ(0, none.frameCount);
			}
			const std::string warned = testing::internal::GetCapturedStderr();
			int count = 0;
			for (size_t at = warned.find("Wrong frameType"); at != std::string::npos; at = warned.find("Wrong frameType", at + 1))
				++count;
			EXPECT_EQ(l.warnings, count) << l.frameType << " of " << l.tableSize << ": " << warned;
		}
		// The count goes back to the true size of the array before the game plays on.
		hero->_frameSetCount = 2;
		EXPECT_EQ(4, engine->_actor->getFrameType(Saga::kFrameGesture));
	});
}

// The names the rest of the engine knows the isometric path's directions
// and the reader of the actors' saved state by.
template <typename T, typename = void> struct HasTileSteps : std::false_type {};
// Chosen when &T::_tileSteps is valid; otherwise substitution fails quietly and the general
// template answers false. A missing name thus shows as a failed test and not as a build error.
template <typename T> struct HasTileSteps<T, std::void_t<decltype(&T::_tileSteps)>> : std::true_type {};
template <typename T, typename = void> struct HasLoadState : std::false_type {};
// An overloaded loadState would also come out as false, since decltype cannot pick one address
// among several.
template <typename T> struct HasLoadState<T, std::void_t<decltype(&T::loadState)>> : std::true_type {};

TEST(SagaActorNames, TheIsometricPathAndTheSavedStateReaderGoByTheirNames) {
	EXPECT_TRUE(HasTileSteps<Saga::ActorEntry>::value) << "the directions of an isometric path: _tileSteps";
	EXPECT_TRUE(HasLoadState<Saga::Actor>::value) << "the actors' part of a saved game is read by loadState";
}

} // End of anonymous namespace
