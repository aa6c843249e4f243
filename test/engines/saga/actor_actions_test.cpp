/*
 * Plays small made-up games and checks how actors move in them: a pursuer hunting the protagonist
 * over a tile map, walks in a fixed direction, frame sequences, climbs, idling, scene entrances
 * and a clicked walk. Fixtures describe a game by specs and resource bytes and start an engine
 * from it; the tests then hand the driver a list of callbacks. In these a test either watches the
 * running game or writes an actor's fields and performs single action steps itself. The engine
 * pointer has to be checked for null first, and each run ends with a callback that quits.
 */
#include "common/util.h"
#include "engines/saga/actor.h"
#include "engines/saga/interface.h"
#include "engines/saga/isomap.h"
#include "engines/saga/scene.h"

#include "test/engines/saga/actor_writer.h"
#include "test/engines/saga/chapter_writer.h"
#include "test/engines/saga/iso_scene_game.h"
#include "test/engines/saga/isomap_writer.h"
#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/sprite_writer.h"

#include <string>
#include <vector>

using namespace SagaFixture;

namespace {

// The pursuer's home scene, its sprites, and where the first game's table
// puts it: tile (56, 56) on level 6.
const int kPursuerScene = 272;
const size_t kPursuerSprites = 121;
const Saga::WorldPos kPursuerHome(909, 909, 48);
const int kLevel = 6;
const byte kFloorColour = 40, kHeroColour = 250, kPursuerColour = 171;
// Common variables the catch script counts in and copies its actor to.
const int kCatches = 32, kCatchActor = 34;

// A tile is 16 world units wide and a level 8 high, so tile (64, 57) gives (1032, 920, 48).
Saga::WorldPos tileCentre(int u, int v) {
	return Saga::WorldPos(u * 16 + 8, v * 16 + 8, 8 * kLevel);
}

// The pursuer's scene: open floor on level 6 of the whole map, the
// protagonist at tile (64, 57), the pursuer in its table place, and a scene
// script whose catch entry (24) counts the catches.
class SagaPursuerTest : public SagaEngineTest {
protected:
	// Keeps the engine in _engine, which hero(), pursuer() and distance() read. The result may be
	// null, so a test has to assert it before it uses these helpers.
	Saga::SagaEngine *startInPursuerScene() {
		IsoSpec iso;
		iso.tiles.resize(3);
		iso.tiles[2] = { 12, 0, 0xFFFF, 0x11, isoSolidTile(12, kFloorColour) };
		for (auto &column : iso.platforms[0].tiles)
			column.fill(2);
		// The platform is taken off level 0 and put on level 6, and highestPlatform has to name
		// the same level. The floor then lies at height 48, the z that tileCentre gives.
		iso.metaTiles[0].stack[0] = -1;
		iso.metaTiles[0].stack[kLevel] = 0;
		iso.metaTiles[0].highestPlatform = kLevel;
		IsoSceneSpec room;
		room.iso = iso;
		const Saga::WorldPos start = tileCentre(64, 57);
		room.entry = { (int16)start.x, (int16)start.y, (int16)start.z, 2 };
		room.heroColour = kHeroColour;
		GameSpec game = isoSceneGame(room);

		std::vector<uint16> scenes(kPursuerScene + 1, 0);
		scenes[kPursuerScene] = (uint16)IsoScene::kDescriptor;
		game.resources[sceneTableResource(0)] = sceneTableBytes(scenes, false);
		using namespace Op;
		ScriptAssembler code;
		code.label("none").enter(0).op(kReturnV);
		// Adds 1 to the word at common offset 32, then copies the thread's actor variable to the
		// next word, at 34. Thread variables are words addressed in bytes, hence the factor of 2.
		code.label("caught").enter(0)
			.var(kGetInt, Saga::kAddressCommon, kCatches).constint(1).op(kAdd)
			.var(kPutIntV, Saga::kAddressCommon, kCatches)
			.var(kGetInt, Saga::kAddressThread, 2 * Saga::kThreadVarActor)
			.var(kPutIntV, Saga::kAddressCommon, kCatchActor)
			.op(kReturnV);
		std::vector<std::string> entries(25, "none");
		entries[24] = "caught";
		game.module = moduleSpec(code, entries);
		// Its frames: seven for each straight run, four for each turn.
		std::vector<SpriteImageSpec> frames(60, SpriteImageSpec{ -4, -8, 8, 8, Bytes(64, kPursuerColour) });
		// Sixty frames reach index 59, the highest one the move test expects. Each has 8 by 8
		// pixels, hence the 64 bytes.
		game.resources[kPursuerSprites] = spriteListBytes(frames, false, false);
		_engine = startGameIn(game, kPursuerScene);
		return _engine;
	}
	// Builds the word from its low byte first; the cast makes a stored 0xFFFF read as -1, which
	// the catch test looks for.
	static int16 commonVar(Saga::SagaEngine *engine, int offset) {
		const byte *at = engine->_script->commonBuffer() + offset;
		return (int16)(at[0] | (at[1] << 8));
	}
	static int pixelsOf(byte colour) {
		int n = 0;
		for (int y = 0; y < 137; ++y)
			for (int x = 0; x < 320; ++x)
				n += sagaSystem().screenPixel(x, y) == colour;
		return n;
	}
	// Both are there once the scene has started.
	Saga::ActorEntry *hero() const { return _engine->_actor->protagonist(); }
	Saga::ActorEntry *pursuer() const { return _engine->_actor->actorAt(Saga::kPursuerIndex); }
	// The larger of the two axis distances, without height. From (909, 909) to (1032, 920) it is
	// max(123, 11) = 123.
	int distance() const {
		return MAX(ABS(pursuer()->_place.x - hero()->_place.x), ABS(pursuer()->_place.y - hero()->_place.y));
	}

	Saga::SagaEngine *_engine = nullptr;
};

TEST_F(SagaPursuerTest, ItHuntsTheProtagonistDownAndCatchesHimOncePerApproach) {
	Saga::SagaEngine *engine = startInPursuerScene();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	int closest = 1 << 20, seen = 0, moves = 0;
	Saga::WorldPos last = kPursuerHome;
	// Samples the hunt while the driver waits. Testing hero() first keeps distance() from
	// following a null protagonist before the scene is up.
	_driver.setEveryWait([&] {
		if (!hero() || !pursuer()->_isPresent)
			return;
		closest = MIN(closest, distance());
		if (!seen)
			seen = pixelsOf(kPursuerColour);
		// Nothing but its own moves: at most a tile step across either axis.
		EXPECT_LE(ABS(pursuer()->_place.x - last.x), 16);
		EXPECT_LE(ABS(pursuer()->_place.y - last.y), 16);
		EXPECT_EQ(kPursuerHome.z, pursuer()->_place.z);
		moves += !(pursuer()->_place == last);
		last = pursuer()->_place;
	});
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			ASSERT_TRUE(engine->_scene->isIsoScene());
			EXPECT_TRUE(pursuer()->_isPresent) << "the pursuer belongs to this scene";
			EXPECT_GT(distance(), 100);
			EXPECT_EQ(0, commonVar(engine, kCatches));
		}),
		_driver.when([&] { return commonVar(engine, kCatches) == 1; }, [&] {
			EXPECT_LE(closest, 23) << "caught from afar";
			// Coming from 123 units down to 23 takes 100 units, which 7 moves of 16 could cover.
			// More than 20 moves show that it advanced in smaller pieces.
			EXPECT_GT(moves, 20) << "it ran the whole way";
			EXPECT_GT(seen, 0) << "drawn from its own frames";
			EXPECT_EQ(-1, commonVar(engine, kCatchActor)) << "the catch script has no actor";
		}).within(20000),
		// Standing by him, it does not catch him again.
		_driver.after(2000, [&] {
			EXPECT_EQ(1, commonVar(engine, kCatches));
			EXPECT_LE(distance(), 23 + 16);
			// He gets away, falling: out of reach it is armed again, but a
			// falling protagonist is not caught.
			hero()->_place = tileCentre(64, 66);
			// The goal moves along with him so that no walk leads him back. Nine tiles are 144
			// units, at least 105 from a pursuer that stood within 39.
			hero()->_walkGoal = hero()->_place;
			hero()->_actionKind = Saga::kActionFall;
			hero()->_actionStep = 30000;
			// The fall height is z times 16: 48 becomes 768. With speed and gravity at 0 it does
			// not change, so he keeps falling on the spot.
			hero()->_fallHeight = (int16)(hero()->_place.z << 4);
			hero()->_fallSpeed = hero()->_fallGravity = 0;
			// Starts the measurement over, as the closest distance of the first hunt could satisfy
			// the next wait at once.
			closest = 1 << 20;
		}),
		_driver.when([&] { return closest <= 16; }, [&] {}).within(20000),
		_driver.after(1000, [&] {
			EXPECT_EQ(1, commonVar(engine, kCatches)) << "he was falling";
			// Ends the fall while the pursuer is near. The second catch has to come without a new
			// approach, which shows that the fall had not used it up.
			hero()->_actionKind = Saga::kActionWait;
		}),
		_driver.when([&] { return commonVar(engine, kCatches) == 2; }, [&] {
			EXPECT_LE(distance(), 23);
		}).within(2000),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// Feeds movePursuer fixed direction lists and compares place and frame after each call. The test
// writes the path fields itself, so the pursuer's own search plays no part.
TEST_F(SagaPursuerTest, ItsMovesRunStraightCutCornersAndTurnWide) {
	Saga::SagaEngine *engine = startInPursuerScene();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	struct Step {
		int du, dv;
		int frame;
	};
	struct Case {
		const char *what;
		std::vector<byte> directions;
		int moveType;
		std::vector<Step> steps;  // from the start, after each action step
	};
	// Offsets count from the start of the case. Straight and diagonal moves show frame moveType *
	// 7 + step, so type 3 begins with 3 * 7 + 1 = 22, and they cover one tile in four steps of 4
	// units. Turns go by uneven amounts, (6, 1), (11, 5), (15, 10), and reach (16, 16) in a fourth
	// step that keeps the third one's frame. The third direction matters too: 7, 1, 7 is a
	// diagonal, 7, 1, 1 a turn.
	const Case cases[] = {
		{ "a straight run along +u", { 1, 1, 1 }, 1,
			{ { 4, 0, 8 }, { 8, 0, 9 }, { 12, 0, 10 }, { 16, 0, 11 } } },
		{ "a straight run along -v", { 3, 3, 3 }, 3,
			{ { 0, -4, 22 }, { 0, -8, 23 }, { 0, -12, 24 }, { 0, -16, 25 } } },
		{ "a one-tile detour is one diagonal move", { 7, 1, 7 }, 0,
			{ { 4, 4, 1 }, { 8, 8, 2 }, { 12, 12, 3 }, { 16, 16, 4 } } },
		{ "a turn from +v to +u", { 7, 1, 1 }, 5,
			{ { 6, 1, 57 }, { 11, 5, 58 }, { 15, 10, 59 }, { 16, 16, 59 } } },
		{ "a turn from -u to -v", { 5, 3, 3 }, 8,
			{ { -1, -6, 33 }, { -5, -11, 34 }, { -10, -15, 35 }, { -16, -16, 35 } } },
		{ "an even direction is no move", { 2, 2, 2 }, 12, { { 0, 0, -1 } } },
	};
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			// Far off, so nothing is caught and nothing is searched anew.
			hero()->_place = tileCentre(100, 100);
			for (const Case &c : cases) {
				SCOPED_TRACE(c.what);
				const Saga::WorldPos start = tileCentre(56, 56);
				pursuer()->_place = start;
				pursuer()->_tileSteps = engineArray(c.directions);
				pursuer()->_walkStepsCount = (int32)c.directions.size();
				pursuer()->_walkStepIndex = 0;
				// With the step goal at the place itself no earlier move is left to finish, and
				// the step of -1 makes the first call pick a new move from the list.
				pursuer()->_stepGoal = start;
				pursuer()->_actionStep = -1;
				pursuer()->_pursuerStepCycle = 0;
				pursuer()->_shownFrame = -1;
				for (size_t i = 0; i < c.steps.size(); ++i) {
					engine->_actor->movePursuer(pursuer());
					EXPECT_EQ(c.moveType, pursuer()->_pursuerMoveType);
					EXPECT_EQ(start.x + c.steps[i].du, pursuer()->_place.x) << "step " << i;
					EXPECT_EQ(start.y + c.steps[i].dv, pursuer()->_place.y) << "step " << i;
					EXPECT_EQ(c.steps[i].frame, pursuer()->_shownFrame) << "step " << i;
				}
			}
			// After a straight run's four steps it stands one step, then moves on
			// with the direction after the run's first.
			pursuer()->_place = tileCentre(56, 56);
			pursuer()->_tileSteps = engineArray(std::vector<byte>{ 1, 1, 1, 1, 1 });
			pursuer()->_walkStepsCount = 5;
			pursuer()->_walkStepIndex = 0;
			pursuer()->_stepGoal = pursuer()->_place;
			pursuer()->_actionStep = -1;
			for (int i = 0; i < 5; ++i)
				engine->_actor->movePursuer(pursuer());
			EXPECT_EQ(tileCentre(57, 56).x, pursuer()->_place.x);
			engine->_actor->movePursuer(pursuer());
			EXPECT_EQ(tileCentre(57, 56).x + 4, pursuer()->_place.x);
			// A run uses up one direction only, although three in a row decide it: the index is 1
			// after the first run and 2 once the second has begun.
			EXPECT_EQ(2, pursuer()->_walkStepIndex);
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// One action step of a walk in a fixed direction, from the protagonist's
// place, in the scene running.
struct DirectionStep {
	int direction, dx, dy;
};

// Performs one action step per entry and puts the walker back after it, so the steps do not add
// up. The ASSERT_NE returns from this helper only, not from the calling test.
void expectDirectionSteps(Saga::SagaEngine *engine, const std::vector<DirectionStep> &steps) {
	Saga::ActorEntry *walker = engine->_actor->protagonist();
	ASSERT_NE(nullptr, walker);
	for (const DirectionStep &step : steps) {
		SCOPED_TRACE(step.direction);
		const Saga::WorldPos start = walker->_place;
		walker->_actionKind = Saga::kActionWalkDir;
		walker->_moveDirection = step.direction;
		engine->_actor->updateActions(66, false);
		EXPECT_EQ(start.x + step.dx, walker->_place.x);
		EXPECT_EQ(start.y + step.dy, walker->_place.y);
		walker->_place = start;
	}
}

TEST_F(SagaPursuerTest, ADirectionWalkOnTheMapStepsInTileUnits) {
	Saga::SagaEngine *engine = startInPursuerScene();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			// On the map x and y run along the tile axes. Odd directions change one of them by 2
			// units, even ones change both by 1: direction 1 is +x, direction 0 is +x and +y
			// together.
			expectDirectionSteps(engine, { { 0, 1, 1 }, { 1, 2, 0 }, { 2, 1, -1 }, { 3, 0, -2 }, { 4, -1, -1 },
				{ 5, -2, 0 }, { 6, -1, 1 }, { 7, 0, 2 } });
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

class SagaActorActionTest : public SagaEngineTest {};

// In a room x and y follow the screen, so direction 0 is straight up here. Right and left are not
// mirrored: direction 2 takes 12 units, or 3 pixels, direction 6 takes 16, or 4 pixels.
TEST_F(SagaActorActionTest, ADirectionWalkInARoomTakesTheWideLeftStep) {
	Saga::SagaEngine *engine = startGameIn(roomGame(), 1);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			// Quarter pixels: the steps are doubled.
			expectDirectionSteps(engine, { { 0, 0, -8 }, { 1, 8, -4 }, { 2, 12, 0 }, { 3, 8, 4 }, { 4, 0, 8 },
				{ 5, -8, 4 }, { 6, -16, 0 }, { 7, -8, -4 } });
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// Actor 3 of the first game's table, whose frame type 3 is a sequence of
// four frames, 10 to 13, given to it here; it stands in frame 0 and waits
// in frame 20.
class SagaActorStepTest : public SagaEngineTest {
protected:
	// The position in the frame list is the frame type, so the fourth and sixth sets are types 3
	// and 5. The list must be in place before the game starts.
	Saga::SagaEngine *startWithSequence() {
		GameSpec game = roomGame();
		const size_t kActorThreeFrames = 206;
		const FrameSetSpec still = sameInEveryDirection(0, 1);
		// Its waiting frame (type 5) is frame 20.
		game.resources[kActorThreeFrames] = frameListBytes({ still, still, still, sameInEveryDirection(10, 4), still,
			sameInEveryDirection(20, 1) }, false, false);
		return startGameIn(game, 1);
	}
	struct Shown {
		int frame, z, action;
		bool operator==(const Shown &o) const { return frame == o.frame && z == o.z && action == o.action; }
	};
	// What the actor shows after each of count action steps.
	static std::vector<Shown> steps(Saga::SagaEngine *engine, Saga::ActorEntry *actor, int count) {
		std::vector<Shown> shown;
		for (int i = 0; i < count; ++i) {
			engine->_actor->updateActions(66, false);
			shown.push_back({ actor->_shownFrame, (int)actor->_place.z, actor->_actionKind });
		}
		return shown;
	}
};

TEST_F(SagaActorStepTest, SequencesPlayPauseBounceAndFreezeAndAClimbLandsOnItsHeight) {
	Saga::SagaEngine *engine = startWithSequence();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const int kFreeze = Saga::kActionFreeze;
	struct Case {
		const char *what;
		int action;
		uint16 motion;
		byte pause;
		int32 goalZ;
		std::vector<int> frames;  // after each step
		int finalAction;
		std::vector<int> heights;  // after each step, when it climbs
	};
	// The first step already leaves frame 10, so the lists begin with 11, or with 12 when running
	// backwards from 13. The plain bounce freezes on 11, while the looping one goes on to 10 and
	// turns. A pause of 2 holds a frame for three steps. The climb rises by 8 on every fourth
	// step, to 8 and 16, and then by the 4 that are left, so it ends on 20 and does not overshoot
	// to 24.
	const Case cases[] = {
		{ "a bounce of four frames", Saga::kActionPongFrames, 0, 0, 0, { 11, 12, 13, 12, 11, 11 }, kFreeze, {} },
		{ "a looping bounce", Saga::kActionPongFrames, Saga::kMotionLoop, 0, 0, { 11, 12, 13, 12, 11, 10, 11, 12 },
			Saga::kActionPongFrames, {} },
		{ "a cycle with a pause of two", Saga::kActionCycleFrames, 0, 2, 0,
			{ 11, 11, 11, 12, 12, 12, 13, 13, 13, 13 }, kFreeze, {} },
		{ "a backwards cycle", Saga::kActionCycleFrames, Saga::kMotionLoop | Saga::kMotionBackwards, 0, 0,
			{ 12, 11, 10, 13, 12 }, Saga::kActionCycleFrames, {} },
		{ "a climb of 20 up", Saga::kActionClimb, 0, 0, 20, {}, kFreeze,
			{ 0, 0, 0, 8, 8, 8, 8, 16, 16, 16, 16, 20, 20 } },
	};
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			Saga::ActorEntry *actor = engine->_actor->actorAt(3);
			actor->_isPresent = true;
			for (const Case &c : cases) {
				SCOPED_TRACE(c.what);
				actor->_actionKind = c.action;
				actor->_motionFlags = c.motion;
				actor->_cycleSequence = 3;
				actor->_cyclePause = c.pause;
				// The actor carries countdown and step over from the case before; a leftover value
				// would shift the whole list of frames.
				actor->_cycleCountdown = 0;
				actor->_actionStep = 0;
				actor->_place.z = 0;
				actor->_walkGoal.z = c.goalZ;
				const size_t count = c.frames.empty() ? c.heights.size() : c.frames.size();
				const std::vector<Shown> shown = steps(engine, actor, (int)count);
				std::vector<int> frames, heights;
				for (const Shown &s : shown) {
					frames.push_back(s.frame);
					heights.push_back(s.z);
				}
				if (!c.frames.empty()) {
					EXPECT_EQ(c.frames, frames);
				}
				if (!c.heights.empty()) {
					EXPECT_EQ(c.heights, heights);
				}
				EXPECT_EQ(c.finalAction, actor->_actionKind);
			}
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaActorStepTest, AnIdleActorLooksAboutEveryFourthStepThenOnlyStandsUntilItsCountStartsOver) {
	Saga::SagaEngine *engine = startWithSequence();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			Saga::ActorEntry *actor = engine->_actor->actorAt(3);
			actor->_isPresent = true;
			actor->_actionKind = Saga::kActionWait;
			actor->_actionStep = 0;
			std::string shown, expected;
			for (int step = 0; step < 110; ++step) {
				// -1 marks the frame as not set. If it is still there after the step, the step
				// chose no frame, which is noted as a dot.
				actor->_shownFrame = -1;
				engine->_actor->updateActions(66, false);
				shown += actor->_shownFrame == -1 ? '.' : actor->_shownFrame == 20 ? 'w' : 's';
				// Every fourth step: waiting until step 33, standing after, and
				// waiting again once the count passed 99 and started over.
				const int count = step < 100 ? step : step - 100;
				// Count 32 gives the last 'w' of the first round and count 36 the first 's'. Step
				// 100 is count 0 again and gives 'w'.
				expected += count % 4 ? '.' : count <= 33 ? 'w' : 's';
			}
			EXPECT_EQ(expected, shown);
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaActorStepTest, AnEntranceBeyondTheScenesEntriesIsTheFirst) {
	Saga::SagaEngine *engine = startWithSequence();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			// Puts him at pixel (200, 50) first, so that finding him at (40, 100) later must come
			// from the scene change.
			engine->_actor->protagonist()->_place = Saga::WorldPos(4 * 200, 4 * 50, 0);
			engine->_scene->changeScene(1, 5, Saga::kTransitionNoFade);
		}),
		_driver.after(100, [&] {
			Saga::ActorEntry *hero = engine->_actor->protagonist();
			ASSERT_NE(nullptr, hero);
			EXPECT_EQ(Common::Point(40, 100), hero->_place.toScreenPointXY()) << "the room's one entry";
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

class SagaSecondGameActorTest : public SagaEngineTest {};

TEST_F(SagaSecondGameActorTest, TheProtagonistOfAChapterWalksWhereTheRoomIsClicked) {
	GameSpec game = secondGameRoom(1);
	game.module = idleModuleSpec();
	writeRelease(game.row, gameFiles(game));
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	_driver.setQuitAction([engine] { engine->_quit = true; });
	Saga::Scene &scene = *engine->_scene;
	auto hero = [engine] { return engine->_actor->protagonist(); };
	bool walked = false;
	// Remembers that a walk was seen. The last wait needs this: he may still be in the waiting
	// action right after the click, which would pass before he has taken a step.
	_driver.setEveryWait([&] {
		if (scene.currentChapterNumber() == 1 && hero() && hero()->_actionKind == Saga::kActionWalkToPoint)
			walked = true;
	});
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] { _driver.key(Common::KEYCODE_ESCAPE, 27); }),
		_driver.when([&] { return scene.currentChapterNumber() == 8 && scene.isSceneLoaded(); }, [&] {
			// As a script starts a character's story.
			scene.changeScene(Selection::kScene, 0, Saga::kTransitionNoFade, 1);
		}).within(5000),
		_driver.after(200, [&] {
			EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode());
			EXPECT_EQ(304, scene.getHeight());
			ASSERT_NE(nullptr, hero());
			EXPECT_EQ(Common::Point(500, 250), hero()->_place.toScreenPointXY());
			EXPECT_EQ(Selection::kHeroColour, sagaSystem().screenPixel(500, 240)) << "drawn in the 640-wide room";
			EXPECT_EQ(Selection::kOtherColour, sagaSystem().screenPixel(300, 240));
			_driver.click(560, 150);
		}),
		_driver.when([&] { return walked && hero()->_actionKind == Saga::kActionWait; }, [&] {
			EXPECT_EQ(Common::Point(560, 150), hero()->_place.toScreenPointXY());
			EXPECT_EQ(Selection::kHeroColour, sagaSystem().screenPixel(560, 140));
		}).within(10000),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace
