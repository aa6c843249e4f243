#include "common/util.h"
#include "engines/saga/actor.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"

#include "test/engines/saga/actor_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/sprite_writer.h"

using namespace SagaFixture;

namespace {

enum : size_t {
	kDescriptor = kFirstFreeResource,
	kResourceList,
	kBackground,
	kMask,
	kActionMap,
	kEntryList,
	kSecondDescriptor,
	kSecondResourceList,
	kSecondEntryList,
	// Where the first game's table keeps the protagonist's sprites and frames.
	kProtagonistSprites = 37,
	kProtagonistFrames = 135
};

// The first game's resource types.
enum : uint16 { kTypeBackground = 2, kTypeMask = 3, kTypeActionMap = 7, kTypeEntry = 12 };

const int kWidth = 320;
const int kSceneHeight = 137;
// A wall of mask type 1 (closed) with a gap above it.
const Common::Rect kWall(150, 30, 170, kSceneHeight);
const Common::Rect kExit(300, 60, 320, 130);
const byte kSpriteColor = 250;
const uint16 kSetVariable = 32;
// sfScriptWalkTo in both games.
const uint16 kScriptWalkTo = 6;

bool insideWall(const Common::Point &p) {
	return kWall.contains(p);
}

// The first game in scene 1: a plain room with a wall, an exit to scene 2
// on the right, the protagonist standing at entry 0 (40, 100) as a 4 x 8
// block; scene 2 has its entry at (200, 60).
class SagaActorTest : public SagaEngineTest {
protected:
	Saga::SagaEngine *startInRoom(const ScriptAssembler *sceneScript = nullptr) {
		GameSpec game;
		game.row = 0;
		using namespace Op;
		ScriptAssembler code;
		code.label("none").enter(0).op(kReturnV).label("scene").enter(0).op(kReturnV);
		if (sceneScript)
			code = *sceneScript;
		game.module = moduleSpec(code, { "none", "scene" });
		game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kDescriptor, (uint16)kSecondDescriptor }, false);
		SceneDescriptorSpec descriptor;
		descriptor.resourceList = (int16)kResourceList;
		descriptor.sceneScript = sceneScript ? 1 : 0;
		game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
		game.resources[kResourceList] = sceneResourceListBytes({ { (uint16)kBackground, kTypeBackground },
			{ (uint16)kMask, kTypeMask }, { (uint16)kActionMap, kTypeActionMap }, { (uint16)kEntryList, kTypeEntry } }, false);
		Bytes palette(768, 0);
		for (int i = 0; i < 256; ++i)
			palette[i * 3] = (byte)i;
		game.resources[kBackground] = imageBytes(kWidth, kSceneHeight, palette, Bytes((size_t)kWidth * kSceneHeight, 7), false);
		Bytes mask((size_t)kWidth * kSceneHeight, 0x0F);
		for (int y = kWall.top; y < kWall.bottom; ++y)
			for (int x = kWall.left; x < kWall.right; ++x)
				mask[(size_t)y * kWidth + x] = 0x1F;
		game.resources[kMask] = imageBytes(kWidth, kSceneHeight, {}, mask, false);
		// An exit (enabled, exit) to scene 2, entrance 0.
		game.resources[kActionMap] = objectMapBytes({ { 0x03, 0, 2, 0,
			{ { { kExit.left, kExit.top }, { (int16)(kExit.right - 1), (int16)(kExit.bottom - 1) } } } } }, false);
		game.resources[kEntryList] = entryListBytes({ { 40, 100, 0, 2 } }, false);
		SceneDescriptorSpec second;
		second.resourceList = (int16)kSecondResourceList;
		game.resources[kSecondDescriptor] = sceneDescriptorBytes(second, false);
		game.resources[kSecondResourceList] = sceneResourceListBytes({ { (uint16)kBackground, kTypeBackground },
			{ (uint16)kSecondEntryList, kTypeEntry } }, false);
		game.resources[kSecondEntryList] = entryListBytes({ { 200, 60, 0, 4 } }, false);

		game.resources[kProtagonistSprites] = spriteListBytes({ { -2, -8, 4, 8, Bytes(32, kSpriteColor) } }, false, false);
		// Standing and walking both show sprite 0.
		game.resources[kProtagonistFrames] = frameListBytes({ sameInEveryDirection(0, 1), sameInEveryDirection(0, 1) },
			false, false);
		writeRelease(0, gameFiles(game));
		Common::ConfigManager::instance().set("start_scene", 1);
		Saga::SagaEngine *engine = start();
		if (engine)
			_driver.setQuitAction([engine] { engine->_quit = true; });
		return engine;
	}
	static Saga::ActorEntry *protagonist(Saga::SagaEngine *engine) { return engine->_actor->protagonist(); }
	static Common::Point screenPoint(Saga::SagaEngine *engine) {
		return protagonist(engine)->_place.toScreenPointXY();
	}
	// A script function called on a thread of its own, arguments in pop order.
	static int16 call(Saga::SagaEngine *engine, int number, std::vector<int16> args, Saga::ScriptThread **made = nullptr) {
		Saga::Script *script = engine->_script;
		Saga::ScriptThread *thread = script->createThread(0, 0);
		thread->_flags |= Saga::kTFlagFinished;
		for (auto it = args.rbegin(); it != args.rend(); ++it)
			thread->push(*it);
		const Saga::Script::ScriptFunctionEntry &entry = script->scriptFunction(number);
		EXPECT_TRUE(entry.function != nullptr) << entry.name;
		thread->_returnValue = -99;
		bool stop = false;
		if (entry.function)
			(script->*entry.function)(thread, (int)args.size(), stop);
		if (made)
			*made = thread;
		return thread->_returnValue;
	}
	static int16 commonVar(Saga::SagaEngine *engine, int offset) {
		const byte *at = engine->_script->commonBuffer() + offset;
		return (int16)(at[0] | (at[1] << 8));
	}
};

TEST_F(SagaActorTest, TheProtagonistStandsAtTheEntryAndIsDrawnThere) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	_driver.play({
		_driver.after(300, [&] {
			ASSERT_NE(nullptr, protagonist(engine));
			EXPECT_EQ(Common::Point(40, 100), screenPoint(engine));
			EXPECT_EQ(Saga::kDirRight, protagonist(engine)->_facing);
			// The 4 x 8 block stands on the point, the room around it.
			EXPECT_EQ(kSpriteColor, sagaSystem().screenPixel(40, 96));
			EXPECT_EQ(kSpriteColor, sagaSystem().screenPixel(38, 92));
			EXPECT_EQ(7, sagaSystem().screenPixel(43, 96));
			EXPECT_EQ(7, sagaSystem().screenPixel(40, 101));
			// The followers come along into the room.
			EXPECT_TRUE(engine->_actor->actorAt(1)->_isPresent);
			EXPECT_FALSE(engine->_actor->actorAt(3)->_isPresent) << "an actor of no scene";
		}),
		_driver.quitWhenIdle(),
	});
}

TEST_F(SagaActorTest, AClickWalksAroundTheWallAndStopsAtThePoint) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	int onWall = 0, walkingFrames = 0;
	Common::Point last(40, 100);
	int highest = kSceneHeight;
	_driver.setEveryWait([&] {
		Saga::ActorEntry *actor = protagonist(engine);
		if (!actor)
			return;
		const Common::Point p = screenPoint(engine);
		onWall += insideWall(p);
		walkingFrames += actor->_actionKind == Saga::kActionWalkToPoint;
		highest = MIN<int>(highest, p.y);
		// A step moves at most two pixels across and one down or up.
		EXPECT_LE(ABS(p.x - last.x), 4);
		last = p;
	});
	_driver.play({
		_driver.after(300, [&] {
			EXPECT_TRUE(engine->_scene->isBGMaskPresent());
			EXPECT_FALSE(engine->_scene->canWalk(Common::Point(160, 100)));
			_driver.click(250, 100);
		}),
		_driver.when([&] { return walkingFrames > 0 && protagonist(engine)->_actionKind == Saga::kActionWait; }, [&] {
			EXPECT_EQ(Common::Point(250, 100), screenPoint(engine));
			EXPECT_EQ(0, onWall) << "the walk went through the wall";
			EXPECT_LT(highest, kWall.top) << "the way round is over the top of the wall";
			EXPECT_EQ(kSpriteColor, sagaSystem().screenPixel(250, 96));
		}).within(20000),
		_driver.quitWhenIdle(),
	});
}

TEST_F(SagaActorTest, TheWaitingThreadResumesWhenTheWalkEnds) {
	using namespace Op;
	ScriptAssembler code;
	code.label("none").enter(0).op(kReturnV);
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
			earlyResumes += commonVar(engine, kSetVariable) != 0;
		}
	});
	_driver.play({
		_driver.when([&] { return commonVar(engine, kSetVariable) == 1; }, [&] {
			EXPECT_TRUE(walked);
			EXPECT_EQ(0, earlyResumes) << "the thread went on while the protagonist walked";
			EXPECT_EQ(Common::Point(100, 100), screenPoint(engine));
			EXPECT_EQ(Saga::kActionWait, protagonist(engine)->_actionKind);
		}).within(10000),
		_driver.quitWhenIdle(),
	});
}

TEST_F(SagaActorTest, WalkingIntoAnExitChangesTheScene) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	_driver.play({
		_driver.after(300, [&] { _driver.click(310, 100); }),
		_driver.when([&] { return engine->_scene->currentSceneNumber() == 2; }, [&] {
			EXPECT_EQ(Common::Point(200, 60), screenPoint(engine));
			EXPECT_EQ(Saga::kDirDown, protagonist(engine)->_facing);
			EXPECT_EQ(nullptr, protagonist(engine)->_zoneUnder);
			EXPECT_EQ(engine->_script->getVerbType(Saga::kVerbNone), engine->_script->_queuedVerb);
		}).within(20000),
		_driver.quitWhenIdle(),
	});
}

// The scene script has the protagonist say "zero" and "one", then sets the
// variable; the protagonist's speech colour is 1.
class SagaSpeechTest : public SagaActorTest {
protected:
	Saga::SagaEngine *startSpeech(int talkSpeed) {
		Common::ConfigManager::instance().set("talkspeed", talkSpeed);
		using namespace Op;
		ScriptAssembler code;
		code.label("none").enter(0).op(kReturnV);
		code.label("scene").enter(0).constint(1).constint(0).speak(2, 1, 0)
			.constint(1).var(kPutIntV, Saga::kAddressCommon, kSetVariable).op(kReturnV);
		return startInRoom(&code);
	}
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
	uint32 ended = 0, resumed = 0;
	int shownLines = 0;
	const char *lastLine = nullptr;
	bool speakingFrames = false;
	_driver.setEveryWait([&] {
		if (actors->isSpeaking() && actors->speech().showing) {
			if (actors->speech().lines[0] != lastLine) {
				lastLine = actors->speech().lines[0];
				++shownLines;
			}
			speakingFrames |= protagonist(engine)->_actionKind == Saga::kActionSpeak;
		}
		if (!ended && shownLines > 0 && !actors->isSpeaking())
			ended = sagaSystem().getMillis();
		if (!resumed && commonVar(engine, kSetVariable) == 1)
			resumed = sagaSystem().getMillis();
	});
	_driver.play({
		_driver.when([&] { return actors->isSpeaking() && actors->speech().showing; }, [&] {
			EXPECT_STREQ("zero", actors->speech().lines[0]);
			const Common::Rect &text = actors->speech().textRect;
			// Over the protagonist at (40, 100), kept 10 pixels from the edge.
			EXPECT_EQ(10, text.left);
			EXPECT_LT(text.bottom, 100 - 8);
			EXPECT_GE(text.top, 10);
		}),
		_driver.afterFrames(2, [&] {
			EXPECT_GT(inkAbove(92), 0) << "the line's letters in the speaker's colour";
			EXPECT_EQ(0, commonVar(engine, kSetVariable));
		}),
		_driver.when([&] { return resumed != 0; }, [&] {
			EXPECT_EQ(2, shownLines);
			EXPECT_TRUE(speakingFrames);
			EXPECT_NEAR(333, (int)(resumed - ended), 60);
			EXPECT_EQ(0, inkAbove(92)) << "the speech is gone";
			EXPECT_EQ(Saga::kActionWait, protagonist(engine)->_actionKind);
		}).within(5000),
		_driver.quitWhenIdle(),
	});
}

TEST_F(SagaSpeechTest, EscapeCutsALineThatWouldStayShort) {
	// Reading speed 0: a line without a voice stays until it is skipped.
	Saga::SagaEngine *engine = startSpeech(0);
	ASSERT_NE(nullptr, engine);
	Saga::Actor *actors = engine->_actor;
	_driver.play({
		_driver.when([&] { return actors->isSpeaking() && actors->speech().showing; }, [&] {
			EXPECT_EQ(0x7FFFFF, actors->speech().timeLeft);
		}),
		_driver.after(1000, [&] {
			EXPECT_TRUE(actors->isSpeaking());
			EXPECT_EQ(0, commonVar(engine, kSetVariable));
			_driver.key(Common::KEYCODE_ESCAPE, 27);
		}),
		_driver.after(200, [&] {
			EXPECT_FALSE(actors->isSpeaking());
			EXPECT_EQ(1, commonVar(engine, kSetVariable)) << "the waiting thread went on at once";
			EXPECT_EQ(0, inkAbove(92));
		}),
		_driver.quitWhenIdle(),
	});
}

TEST_F(SagaActorTest, ActorFunctionsSetWhatTheyName) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	enum { kScriptMoveTo = 30, kSetActorFacing = 8, kCycleFrames = 37, kSetFrame = 38, kPlaceActor = 43,
		kThrowActor = 52, kWaitWalk = 53, kGetActorX = 60, kGetActorY = 61, kSwapActors = 34, kSetFollower = 15 };
	const uint16 kFollower = 0x2001, kOther = 0x2002;
	_driver.play({
		_driver.after(300, [&] {
			Saga::Actor *actors = engine->_actor;
			Saga::ActorEntry *hero = protagonist(engine);
			Saga::ActorEntry *follower = actors->getActor(kFollower);

			call(engine, kScriptMoveTo, { 1, -5, 41 });
			EXPECT_EQ(-2, call(engine, kGetActorX, { 1 })) << "an arithmetic shift";
			EXPECT_EQ(10, call(engine, kGetActorY, { 1 }));
			call(engine, kScriptMoveTo, { 0x1FFF, 99, 99 });
			EXPECT_EQ(-5, hero->_place.x) << "an id below the actors changes nothing";
			call(engine, kScriptMoveTo, { 0x4001, 12, 34 });
			EXPECT_EQ(12, actors->getObj(0x4001)->_place.x);

			struct CycleCase { int16 flags; int action; uint16 motion; } cycles[] = {
				{ 0, Saga::kActionCycleFrames, Saga::kMotionLoop },
				{ 2, Saga::kActionCycleFrames, 0 },
				{ 1, Saga::kActionPongFrames, Saga::kMotionLoop },
				{ 2 | 4 | 8, Saga::kActionCycleFrames, Saga::kMotionRandom | Saga::kMotionBackwards },
			};
			for (const CycleCase &c : cycles) {
				call(engine, kCycleFrames, { kFollower, c.flags, 3, 2 });
				EXPECT_EQ(c.action, follower->_actionKind) << c.flags;
				EXPECT_EQ(c.motion, follower->_motionFlags & (Saga::kMotionLoop | Saga::kMotionRandom |
					Saga::kMotionBackwards)) << c.flags;
				EXPECT_EQ(2, follower->_cyclePause);
				EXPECT_EQ(3, follower->_cycleSequence);
			}

			call(engine, kThrowActor, { 1, 100, 200, 0, 8, 2 });
			EXPECT_EQ(Saga::kActionFall, hero->_actionKind);
			EXPECT_EQ(80, hero->_fallSpeed);
			EXPECT_EQ(-20, hero->_fallGravity);
			EXPECT_EQ(7, hero->_actionStep);

			hero->_shownFrame = 5;
			call(engine, kPlaceActor, { 1, 400, 320, 6, -1, 0 });
			EXPECT_EQ(Saga::kActionWait, hero->_actionKind);
			EXPECT_EQ(5, hero->_shownFrame) << "frame type -1 keeps the frame";
			EXPECT_EQ(Saga::kDirLeft, hero->_facing);
			call(engine, kPlaceActor, { 1, 400, 320, 5, 1, 0 });
			EXPECT_EQ(Saga::kActionFreeze, hero->_actionKind);
			EXPECT_EQ(0, hero->_shownFrame);

			Saga::ScriptThread *thread = nullptr;
			call(engine, kWaitWalk, { 1 }, &thread);
			EXPECT_FALSE(thread->_flags & Saga::kTFlagWaiting) << "a frozen actor does not walk";
			call(engine, kSetFrame, { 1, 0, 0 });
			EXPECT_EQ(Saga::kActionFreeze, hero->_actionKind);

			// A facing outside the eight directions is refused.
			call(engine, kSetActorFacing, { 1, 9 });
			EXPECT_EQ(Saga::kDirDownLeft, hero->_facing);

			const Saga::WorldPos heroPlace = hero->_place, otherPlace = actors->getActor(kOther)->_place;
			call(engine, kSwapActors, { kFollower, kOther });
			EXPECT_EQ(otherPlace, follower->_place);
			EXPECT_EQ(hero, actors->protagonist()) << "neither was the protagonist";
			call(engine, kSwapActors, { 1, kOther });
			EXPECT_EQ(heroPlace, actors->getActor(kOther)->_place);
			EXPECT_EQ(actors->getActor(kOther), actors->protagonist());

			follower->_motionFlags |= Saga::kMotionNoFollow;
			call(engine, kSetFollower, { kFollower, 0x2003 });
			EXPECT_TRUE(follower->_recordFlags & Saga::kActorFollower);
			EXPECT_FALSE(follower->_motionFlags & Saga::kMotionNoFollow);
			call(engine, kSetFollower, { kFollower, 0 });
			EXPECT_FALSE(follower->_recordFlags & Saga::kActorFollower);
		}),
		_driver.quitWhenIdle(),
	});
}

TEST_F(SagaActorTest, FrameRangesFollowTheFacing) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	_driver.play({
		_driver.after(300, [&] {
			Saga::ActorEntry *hero = protagonist(engine);
			// Right, left, back and front ranges of their own.
			std::vector<Saga::FrameSet> sets(2);
			for (int d = 0; d < 4; ++d)
				sets[1].directions[d] = { 10 * (d + 1), d + 1 };
			hero->_ownFrames = sets;
			hero->_frameSets = &hero->_ownFrames[0];
			hero->_frameSetCount = 2;
			struct Case { int facing; int index; } cases[] = {
				{ Saga::kDirUp, 30 }, { Saga::kDirUpRight, 10 }, { Saga::kDirRight, 10 }, { Saga::kDirDown, 40 },
				{ Saga::kDirDownLeft, 20 }, { Saga::kDirUpLeft, 20 },
			};
			for (const Case &c : cases) {
				hero->_facing = c.facing;
				EXPECT_EQ(c.index, engine->_actor->getActorFrameRange(1, 1).frameIndex) << c.facing;
			}
			const Saga::FrameRange &none = engine->_actor->getActorFrameRange(1, 2);
			EXPECT_EQ(0, none.frameIndex) << "a frame type past the table";
			EXPECT_EQ(0, none.frameCount);
			EXPECT_EQ(4, engine->_actor->getFrameType(Saga::kFrameGesture));
		}),
		_driver.quitWhenIdle(),
	});
}

} // End of anonymous namespace
