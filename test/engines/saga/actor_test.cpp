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

} // End of anonymous namespace
