/*
 * Starts the Saga engine on small games built in memory and checks how it loads, draws, fades and
 * leaves scenes. A test describes resources in a GameSpec, writes them out as a release, starts
 * the engine and calls changeScene; the results are then read from the scene, the renderer, the
 * script and the test system's screen and palette. A scene change leaves part of its work in the
 * event queue, so tests that look at the drawn background first call process on the queue or let
 * the driver run frames. The engine pointer and the driver are shared state: a release has to be
 * written before the start, and a running engine ended before the next one in the same test.
 */
#include "common/debug.h"
#include "common/events.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "sound/mixer.h"

#include "test/engines/saga/chapter_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"
#include "test/support/voc_writer.h"
#include "test/support/wav_writer.h"
#include "test/engines/saga/strings_writer.h"
#include "test/support/byte_writer.h"

#include <algorithm>
#include <functional>

using namespace SagaFixture;
using Saga::Scene;

namespace {

// Puts the four edges in one string, so that a failed comparison shows the whole rectangle and not
// just the first edge that differs.
std::string rectText(const Common::Rect &r) {
	return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// Resource numbers of the scene fixture in the game resources.
enum : size_t {
	// The numbers below count up from here, so a new entry shifts those after it. The tests use
	// the names, also in the messages they expect, and stay right when that happens.
	kDescriptor = kFirstFreeResource,
	kResourceList,
	kBackground,
	kMask,
	kSceneStrings,
	kObjectMap,
	kActionMap,
	kEntryList,
	kPalette,
	kDummy,
	kSecondDescriptor,
	kSecondResourceList,
	kSmallBackground,
	kTenBytes
};

// Type numbers both games share.
enum : uint16 {
	kTypeBackground = 2,
	kTypeMask = 3,
	kTypeStrings = 5,
	kTypeObjectMap = 6,
	kTypeActionMap = 7,
	kTypeIsoImages = 8,
	kTypeEntry = 12,
	kTypeAnimation = 14
};

const int kWidth = 320;
const int kSceneHeight = 137;

// A picture whose pixels tell their place: x + y, never 0.
Bytes scenePixels(int width, int height) {
	// The cast widens the product before it is used as a size, and the same is done for the index
	// below.
	Bytes pixels((size_t)width * height);
	// The value is 1 + (x + 3 * y) % 200, so it stays within 1 to 200. Pixel (7, 5) gives 1 + 22 =
	// 23. Since 0 never occurs, a test can count the non-zero pixels to learn how much of the
	// picture has been drawn.
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			pixels[(size_t)y * width + x] = (byte)(1 + (x + 3 * y) % 200);
	return pixels;
}

// Builds 256 colours of three bytes in which red equals the colour's index, so one red byte tells
// whether this palette is active. Colour 130 is (130, 125, 77). The test system's palette has four
// bytes a colour, hence the index * 4 in the checks.
Bytes scenePalette() {
	Bytes palette(768);
	for (int i = 0; i < 256; ++i) {
		palette[i * 3] = (byte)i;
		palette[i * 3 + 1] = (byte)(255 - i);
		palette[i * 3 + 2] = 77;
	}
	return palette;
}

// Keeps the started engine in _engine. scene() dereferences it without a check, so a test has to
// start a game, and should assert that this worked, before it uses scene().
class SagaSceneTest : public SagaEngineTest {
protected:
	// Scene 1 of the first game: a full background, a walk mask, strings,
	// maps, entries and whatever `extra` adds to its resource list.
	GameSpec sceneGame(std::vector<SceneResourceSpec> extra = {}, SceneDescriptorSpec descriptor = {}) {
		GameSpec game;
		game.row = 0;
		// Nineteen entries make scene numbers 0 to 18 known and 19 the first unknown one. Scenes 1
		// and 18 share a descriptor, so a difference between them can come only from the scene
		// number. Scene 2 gets the small background.
		std::vector<uint16> table(19, (uint16)kDescriptor);
		table[0] = 0;
		table[2] = (uint16)kSecondDescriptor;
		game.resources[sceneTableResource(0)] = sceneTableBytes(table, false);
		// Overwrites whatever list number the caller put in the descriptor; its other fields are
		// kept.
		descriptor.resourceList = (int16)kResourceList;
		game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
		std::vector<SceneResourceSpec> list = {
			{ (uint16)kBackground, kTypeBackground }, { (uint16)kMask, kTypeMask }, { (uint16)kSceneStrings, kTypeStrings },
			{ (uint16)kObjectMap, kTypeObjectMap }, { (uint16)kActionMap, kTypeActionMap }, { (uint16)kEntryList, kTypeEntry },
		};
		// The extra entries go behind the usual six, so an extra of a type already listed is met
		// second. The tests for duplicates and for the dummy strings depend on this order.
		list.insert(list.end(), extra.begin(), extra.end());
		game.resources[kResourceList] = sceneResourceListBytes(list, false);
		game.resources[kBackground] = imageBytes(kWidth, kSceneHeight, scenePalette(), scenePixels(kWidth, kSceneHeight), false);
		// Mask type 1 in the left half of the top rows, type 2 elsewhere.
		Bytes mask((size_t)kWidth * kSceneHeight, 0x20);
		// The mask type is in the upper four bits: 0x1F counts as type 1 and 0x20 as type 2. The
		// low bits of 0x1F are set so that they would spoil the type if they were not masked off.
		for (int y = 0; y < 10; ++y)
			for (int x = 0; x < kWidth / 2; ++x)
				mask[(size_t)y * kWidth + x] = 0x1F;
		// The mask is stored as an image too, but with an empty palette.
		game.resources[kMask] = imageBytes(kWidth, kSceneHeight, {}, mask, false);
		game.resources[kSceneStrings] = stringsTableBytes({ "door", "window" }, false);
		// The first zone's point (10, 123) matters: scene 18 is expected to turn its y into 129,
		// while scene 1 leaves it alone.
		game.resources[kObjectMap] = objectMapBytes({
			{ 1, 3, 0, 7, { { { 10, 123 }, { 20, 130 } } } },
			{ 1, 0, 1, 8, { { { 0, 0 }, { 100, 100 } } } },
		}, false);
		game.resources[kActionMap] = objectMapBytes({ { 1, 0, 0, 2, { { { 50, 50 } } } } }, false);
		game.resources[kEntryList] = entryListBytes({ { 10, 20, 0, 3 }, { -5, 100, 2, 1 } }, false);
		Bytes palette = scenePalette();
		// Longer than the 768 bytes that 256 colours need, to show that surplus bytes are
		// accepted. No list names this resource by default; a test adds it as an extra.
		palette.resize(800, 9);
		game.resources[kPalette] = palette;
		game.resources[kDummy] = { 'D', 'U', 'M', 'M', 'Y', '!', 0, 0 };
		// The second scene lists a background and nothing else, so it has no mask, strings or
		// maps.
		SceneDescriptorSpec small;
		small.resourceList = (int16)kSecondResourceList;
		game.resources[kSecondDescriptor] = sceneDescriptorBytes(small, false);
		game.resources[kSecondResourceList] = sceneResourceListBytes({ { (uint16)kSmallBackground, kTypeBackground } }, false);
		game.resources[kSmallBackground] = imageBytes(240, 100, scenePalette(), scenePixels(240, 100), false);
		game.resources[kTenBytes] = Bytes(10, 1);
		return game;
	}
	// Writes the release first, because start() reads it. A failed start is reported here but does
	// not end the test: the macro only records the failure, so the caller needs its own assertion
	// on _engine.
	Saga::SagaEngine *startGame(const GameSpec &game) {
		writeRelease(game.row, gameFiles(game));
		_engine = start();
		EXPECT_NE(nullptr, _engine) << _driver.lastError();
		return _engine;
	}
	Scene &scene() { return *_engine->_scene; }

	Saga::SagaEngine *_engine = nullptr;
};

TEST_F(SagaSceneTest, ASceneLoadsItsResources) {
	// Two bad string entries ride along, a dummy and a number past the end of the file. The checks
	// of "window" and "door" below would fail if either took the place of the real strings.
	startGame(sceneGame({ { (uint16)kDummy, kTypeStrings }, { 0xFFF0, kTypeStrings } }));
	ASSERT_NE(nullptr, _engine);
	// The count includes entry 0 of the table, though no descriptor is given for it.
	EXPECT_EQ(19, scene().sceneCount());
	scene().changeScene(1, 0, Saga::kTransitionNoFade);
	ASSERT_TRUE(scene().isSceneLoaded());
	EXPECT_EQ(1, scene().currentSceneNumber());
	EXPECT_EQ((int)kDescriptor, scene().currentSceneResourceId());
	EXPECT_EQ(1, scene().getOutsetSceneNumber()) << "the background covers the scene";
	EXPECT_EQ("0,0,320,137", rectText(scene().getSceneClip()));
	EXPECT_TRUE(scene().isInGame());

	Saga::BGInfo bg;
	scene().getBGInfo(bg);
	ASSERT_NE(nullptr, bg.buffer);
	EXPECT_EQ(scenePixels(kWidth, kSceneHeight)[kWidth * 5 + 7], bg.buffer[kWidth * 5 + 7]);
	EXPECT_EQ(200, scene().getBGPal()[200].red);
	EXPECT_STREQ("window", scene().getSceneString(1));
	EXPECT_EQ(2, scene().entryListCount());
	EXPECT_EQ(-5, scene().getEntry(1)->x);
	EXPECT_EQ(3, scene().getEntry(0)->facing);
	EXPECT_EQ(2, scene()._objectMap->getHitZoneCount());
	EXPECT_EQ(1, scene()._actionMap->getHitZoneCount());
	EXPECT_EQ(123, scene()._objectMap->getHitZone(0)->getClickArea(0).points[0].y);
	// The low part of an object id is an index into the object map: 0x6001 is zone 1, "window",
	// and 0x6000 zone 0, "door". The other two ids carry different upper bits and have no name
	// here. Index 2 is past the two zones and ends the program.
	struct Name {
		uint16 objectId;
		const char *name;
	} names[] = { { 0x6001, "window" }, { 0x6000, "door" }, { 0x2001, nullptr }, { 0x8000, nullptr } };
	for (const Name &n : names)
		EXPECT_STREQ(n.name, _engine->getObjectName(n.objectId)) << std::hex << n.objectId;
	// A death test runs its statement in a child process, so the engine here lives on and the test
	// can continue with it.
	EXPECT_DEATH(_engine->getObjectName(0x6002), "ObjectMap::getHitZone wrong index 0x2");

	// Same descriptor as scene 1, so the map data is identical. Only the y of the first point
	// changes, from 123 to 129; the second point keeps its x of 20.
	scene().changeScene(18, 0, Saga::kTransitionNoFade);
	EXPECT_EQ(129, scene()._objectMap->getHitZone(0)->getClickArea(0).points[0].y) << "the data's fix in scene 18";
	EXPECT_EQ(20, scene()._objectMap->getHitZone(0)->getClickArea(0).points[1].x);

	scene().endScene();
	EXPECT_FALSE(scene().isSceneLoaded());
	EXPECT_EQ(0, scene()._objectMap->getHitZoneCount());
	EXPECT_EQ(0, scene().entryListCount());
	EXPECT_EQ(0, _engine->_events->size());
	// Ending a scene when none is loaded has to be harmless.
	scene().endScene();
}

// The same number in a resource list can mean different things in the two games: 23 is a palette
// animation in the first and an animation in the second. The table a game hands out decides.
TEST_F(SagaSceneTest, ResourceTypesOfBothGames) {
	struct Case {
		int gameType;
		int typeNumber;
		int type;
	} cases[] = {
		{ Saga::kGameTypeFirst, 1, Saga::SAGA_OBJECT }, { Saga::kGameTypeSecond, 1, Saga::SAGA_UNKNOWN },
		{ Saga::kGameTypeFirst, 21, Saga::SAGA_ANIM }, { Saga::kGameTypeFirst, 22, Saga::SAGA_ISO_MULTI },
		{ Saga::kGameTypeFirst, 23, Saga::SAGA_PAL_ANIM }, { Saga::kGameTypeSecond, 23, Saga::SAGA_ANIM },
		{ Saga::kGameTypeFirst, 25, Saga::SAGA_PALETTE }, { Saga::kGameTypeSecond, 27, Saga::SAGA_PALETTE },
		{ Saga::kGameTypeSecond, 26, Saga::SAGA_FACES },
	};
	// Counting through the enum needs the two game types to be neighbours. Each pass starts its
	// own engine.
	for (int gameType = Saga::kGameTypeFirst; gameType <= Saga::kGameTypeSecond; ++gameType) {
		Saga::SagaEngine *engine = startRow(gameType == Saga::kGameTypeFirst ? 0 : rowOf(gameType, Common::EN_ANY));
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		const int *types;
		int count;
		engine->_scene->getResourceTypes(types, count);
		// The counts make 25 the last type number of the first game and 27 that of the second,
		// which the cases above also look up.
		EXPECT_EQ(gameType == Saga::kGameTypeFirst ? 26 : 28, count);
		for (const Case &c : cases)
			if (c.gameType == gameType) {
				EXPECT_EQ(c.type, types[c.typeNumber]) << gameType << " " << c.typeNumber;
			}
		// Ended inside the loop, since the next pass starts another engine in the same driver. The
		// types pointer belongs to this engine's scene and is not used after this.
		_driver.endEngine();
	}
}

TEST_F(SagaSceneTest, OddListsAndDummiesAreLeftOut) {
	// Type number 25 is a palette in the first game, so the third extra entry loads the 800-byte
	// resource.
	GameSpec game = sceneGame({ { (uint16)kDummy, kTypeStrings }, { 0xFFF0, kTypeStrings }, { (uint16)kPalette, 25 } });
	startGame(game);
	ASSERT_NE(nullptr, _engine);
	// The "DUMMY!" strings would replace the scene's strings; the id past
	// the file is demo data.
	testing::internal::CaptureStderr();
	// The change runs between capture and release of the error stream, because the warning about
	// the dummy is part of what is checked.
	scene().changeScene(1, 0, Saga::kTransitionNoFade);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("DUMMY resource " + std::to_string(kDummy)));
	EXPECT_STREQ("door", scene().getSceneString(0));
	// No events have been processed yet, so the colours must have been set during loading and not
	// by a queued palette event.
	EXPECT_EQ(123, sagaSystem().palette()[123 * 4]) << "the 800-byte palette resource is set at once";

	// A list of 10 bytes is no list; a descriptor of the wrong size no description.
	scene().endScene();
	// Both streams are captured, and the test joins them below: neither bad resource may print
	// anything. The scene was ended first, so the calls work on an empty scene.
	testing::internal::CaptureStderr();
	testing::internal::CaptureStdout();
	scene().loadSceneResourceList((uint32)kTenBytes);
	// Hands a resource list to the descriptor loader. Its size does not fit, so the flags and the
	// script module number are expected to remain 0.
	scene().loadSceneDescriptor((uint32)kResourceList);
	EXPECT_EQ("", testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr()) << "without a message";
	EXPECT_EQ(0, scene().getFlags());
	EXPECT_EQ(0, scene().getScriptModuleNumber());
}

TEST_F(SagaSceneTest, BadSceneListsAreFatal) {
	struct Case {
		std::vector<SceneResourceSpec> extra;
		SceneDescriptorSpec descriptor;
		const char *message;
	};
	SceneDescriptorSpec plain;
	SceneDescriptorSpec isometric;
	isometric.flags = Saga::kSceneFlagISO;
	// The messages are regular expressions, so the parentheses in them are escaped. Each extra
	// entry comes after the usual six: a second background, mask or entry list meets the one
	// already loaded, and type 26 is one past the last number of the first game.
	const Case cases[] = {
		{ { { (uint16)kObjectMap, kTypeIsoImages } }, plain, "Scene::ProcessSceneResources\\(\\): not Iso mode" },
		{ { { (uint16)kBackground, kTypeBackground } }, plain, "Multiple background resources encountered" },
		{ { { (uint16)kMask, kTypeMask } }, plain, "Duplicate background mask resource encountered" },
		{ { { (uint16)kEntryList, kTypeEntry } }, plain, "Scene::loadSceneEntryList entryList != NULL" },
		{ { { (uint16)kSceneStrings, 26 } }, plain, "Scene::processSceneResources\\(\\) wrong resource type 26" },
		{ { { (uint16)kDummy + 100, 25 } }, plain, "Too small scene palette 0" },
	};
	// Each case needs a release of its own, so an engine is started and ended per pass.
	for (const Case &c : cases) {
		GameSpec game = sceneGame(c.extra, c.descriptor);
		// An existing but empty resource, 100 numbers above the dummy and so clear of the
		// fixture's own. It yields the palette of length 0 that the last case names; the other
		// cases ignore it.
		game.resources[kDummy + 100] = {};
		startGame(game);
		ASSERT_NE(nullptr, _engine);
		EXPECT_DEATH(scene().changeScene(1, 0, Saga::kTransitionNoFade), c.message);
		_driver.endEngine();
	}
	GameSpec game = sceneGame();
	// One byte short of 256 colours of three bytes. The list is then replaced by this palette
	// alone, so nothing else can fail first.
	game.resources[kPalette].resize(767);
	game.resources[kResourceList] = sceneResourceListBytes({ { (uint16)kPalette, 25 } }, false);
	startGame(game);
	EXPECT_DEATH(scene().changeScene(1, 0, Saga::kTransitionNoFade), "Too small scene palette 767");
	// The table has 19 entries, numbered 0 to 18, so 19 is the first number to be refused.
	EXPECT_DEATH(scene().changeScene(19, 0, Saga::kTransitionNoFade), "scene number 19 is not in the scene table");
}

TEST_F(SagaSceneTest, AFadedChangeQueuesItsEventsInOrder) {
	// Each field gets a value that can be recognised in the queue: the scene script number
	// reappears in param2 of the script event and the music number in param of the music event.
	SceneDescriptorSpec descriptor;
	descriptor.flags = Saga::kSceneFlagShowCursor;
	descriptor.sceneScript = 1;
	descriptor.startScript = 2;
	descriptor.music = 5;
	startGame(sceneGame({}, descriptor));
	ASSERT_NE(nullptr, _engine);
	scene().changeScene(1, 3, Saga::kTransitionFade);
	EXPECT_EQ(Saga::kFadeOut, _engine->_interface->fadeMode()) << "the panel fades out with the scene";

	// The list's heads, and the chain of the fade: code and op each.
	struct Expected {
		int code, op;
		int32 param;
	};
	// These are the events that stand in the queue themselves, in the order in which they must be
	// found. The order is part of the check: the busy cursor comes first and the normal one last,
	// with the loading work between them.
	const Expected heads[] = {
		{ Saga::kCursorEvent, Saga::kEventSetBusyCursor, 0 },
		{ Saga::kGraphicsEvent, Saga::kEventClearFlag, Saga::RF_PLACARD },
		{ Saga::kPalEvent, Saga::kEventPalToBlack, 0 },
		{ Saga::kMusicEvent, Saga::kEventPlay, 5 },
		{ Saga::kBgEvent, Saga::kEventDisplay, Saga::kSetPalette },
		{ Saga::kPalAnimEvent, Saga::kEventCycleStart, 0 },
		{ Saga::kScriptEvent, Saga::kEventExecNonBlocking, 0 },
		{ Saga::kInterfaceEvent, Saga::kEventActivate, 0 },
		{ Saga::kCursorEvent, Saga::kEventSetNormalCursor, 0 },
	};
	// These events are not in the queue's own list but hang one behind the other from the fade to
	// black. The new background is shown with the old palette kept, then the blocking script runs,
	// and only after that do the colours come back.
	const Expected chain[] = {
		{ Saga::kInterfaceEvent, Saga::kEventSetFadeMode, Saga::kNoFade },
		{ Saga::kBgEvent, Saga::kEventDisplay, Saga::kKeepPalette },
		{ Saga::kScriptEvent, Saga::kEventExecBlocking, 0 },
		{ Saga::kInterfaceEvent, Saga::kEventSetFadeMode, Saga::kFadeIn },
		{ Saga::kPalEvent, Saga::kEventBlackToPal, 0 },
		{ Saga::kInterfaceEvent, Saga::kEventSetFadeMode, Saga::kNoFade },
	};
	const Common::Array<const Saga::Event *> queued = _engine->_events->queuedEvents();
	ASSERT_EQ(sizeof(heads) / sizeof(heads[0]), queued.size());
	for (size_t i = 0; i < queued.size(); ++i) {
		// The kind of event is in the low byte of the code, so anything above it is masked off
		// before comparing.
		EXPECT_EQ(heads[i].code, (int)(queued[i]->code & 0xFF)) << i;
		EXPECT_EQ(heads[i].op, queued[i]->op) << i;
		// The param of a script event is not compared with the table; its other parameters are
		// checked one by one below.
		if (heads[i].code != Saga::kScriptEvent) {
			EXPECT_EQ(heads[i].param, queued[i]->param) << i;
		}
	}
	// Index 6 is the place of the script event in heads, and index 2 further down that of the fade
	// to black. Both must move if an entry is put in before them.
	const Saga::Event *sceneScript = queued[6];
	EXPECT_EQ(1, sceneScript->param2);
	EXPECT_EQ(_engine->_script->getVerbType(Saga::kVerbEnter), sceneScript->param3);
	EXPECT_EQ(1, sceneScript->param4) << "the scene number";
	EXPECT_EQ(3, sceneScript->param5) << "the entrance";
	EXPECT_EQ(320, queued[2]->duration);
	// Follows the chain link by link. The assertion in the loop catches a chain that is too short,
	// and the check after it one that is too long.
	const Saga::Event *link = queued[2]->chain;
	for (const Expected &e : chain) {
		ASSERT_NE(nullptr, link);
		EXPECT_EQ(e.code, (int)(link->code & 0xFF));
		EXPECT_EQ(e.op, link->op);
		if (e.code != Saga::kScriptEvent) {
			EXPECT_EQ(e.param, link->param);
		}
		link = link->chain;
	}
	EXPECT_EQ(nullptr, link);

	// A change before the fade is over drops its events, and the fade with them.
	scene().changeScene(1, 0, Saga::kTransitionNoFade);
	// The first change had set the panel to fade out. Without this reset the panel would keep
	// fading, as the events that end the fade are gone.
	EXPECT_EQ(Saga::kNoFade, _engine->_interface->fadeMode());
}

TEST_F(SagaSceneTest, WalkMaskAndDoors) {
	startGame(sceneGame());
	ASSERT_NE(nullptr, _engine);
	scene().changeScene(1, 0, Saga::kTransitionNoFade);
	// Sets the starting state of the doors, in which mask type 1 blocks and type 2 is open. The
	// cases below depend on it.
	scene().initDoorsState();
	// Points outside the mask have type 0 and are walkable. The edges are exclusive: x = 320 and y
	// = 137 are already outside, and so is x = -1.
	struct Case {
		int16 x, y;
		int type;
		bool walkable;
	} cases[] = {
		{ -1, 5, 0, true }, { 5, 5, 1, false }, { 200, 5, 2, true }, { 5, 50, 2, true },
		{ kWidth, 5, 0, true }, { 5, kSceneHeight, 0, true },
	};
	for (const Case &c : cases) {
		const Common::Point p(c.x, c.y);
		EXPECT_EQ(c.type, scene().getBGMaskType(p)) << c.x << "," << c.y;
		EXPECT_EQ(c.walkable, scene().canWalk(p)) << c.x << "," << c.y;
	}
	// The door number is the mask type: state 0 opens type 1, so (5, 5) becomes walkable, and
	// state 255 closes type 2 at (5, 50).
	scene().setDoorState(1, 0);
	EXPECT_TRUE(scene().canWalk(Common::Point(5, 5)));
	scene().setDoorState(2, 255);
	EXPECT_FALSE(scene().canWalk(Common::Point(5, 50)));

	// offscreenPath changes the point it is given and returns whether it had to. A y of 500
	// becomes 137 - 2 = 135 and an x of -4 becomes 0, while the other coordinate stays as it was.
	// A point inside is left untouched.
	Common::Point below(30, 500);
	EXPECT_TRUE(scene().offscreenPath(below));
	EXPECT_EQ(Common::Point(30, kSceneHeight - 2), below);
	Common::Point left(-4, 30);
	EXPECT_TRUE(scene().offscreenPath(left));
	EXPECT_EQ(Common::Point(0, 30), left);
	Common::Point inside(30, 30);
	EXPECT_FALSE(scene().offscreenPath(inside));
	EXPECT_EQ(Common::Point(30, 30), inside);

	int begin, end;
	scene().getSlopes(begin, end);
	EXPECT_EQ(kSceneHeight, begin);
	EXPECT_EQ(kSceneHeight, end);
}

TEST_F(SagaSceneTest, ASmallBackgroundIsCentredAndFramed) {
	startGame(sceneGame());
	ASSERT_NE(nullptr, _engine);
	scene().changeScene(2, 0, Saga::kTransitionNoFade);
	// Centred in 320 x 137: left is (320 - 240) / 2 = 40 and top (137 - 100) / 2 = 18, with the
	// half dropped. Right and bottom follow as 280 and 118.
	EXPECT_EQ("40,18,280,118", rectText(scene().getSceneClip()));
	EXPECT_EQ(0, scene().getOutsetSceneNumber()) << "an inset scene leaves the outset scene";
	// Runs the queued display event; the background surface is read only after it.
	_engine->_events->process(0);
	Saga::Surface *bg = _engine->_render->getBackGroundSurface();
	auto at = [bg](int x, int y) { return *(const byte *)bg->getBasePtr(x, y); };
	EXPECT_EQ(scenePixels(240, 100)[0], at(40, 18));
	// The frame is two pixels wide around the picture. It starts at (38, 16), so (37, 16) is still
	// black. As right and bottom are exclusive, (281, 119) is its last pixel.
	EXPECT_EQ(15, at(38, 16)) << "the frame";
	EXPECT_EQ(15, at(281, 119));
	EXPECT_EQ(0, at(37, 16));

	// Without a mask everything is walkable.
	EXPECT_TRUE(scene().canWalk(Common::Point(100, 50)));
	// With no mask there is no edge to pull the point back to, so even a far point is reported as
	// needing no change.
	Common::Point far(500, 500);
	EXPECT_FALSE(scene().offscreenPath(far));
}

} // End of anonymous namespace

namespace {

// An uncompressed IFF PBM picture of 8 bit planes.
Bytes pbmBytes(int width, int height, const Bytes &palette, const Bytes &pixels) {
	// Chunk sizes are written as they are, without the padding byte IFF wants after a chunk of odd
	// length. Palette and pixel data must therefore have even sizes, as the 768 and 64 * 40 bytes
	// used here do.
	ByteWriter body;
	body.tag("PBM ");
	body.tag("BMHD").be32(20).be16(width).be16(height).be16(0).be16(0).u8(8).u8(0).u8(0).u8(0).be16(0).u8(1).u8(1)
		.be16(width).be16(height);
	body.tag("CMAP").be32((uint32)palette.size()).raw(palette);
	body.tag("BODY").be32((uint32)pixels.size()).raw(pixels);
	ByteWriter form;
	// The size of the FORM counts the "PBM " tag and the chunks, but not the eight bytes of its
	// own header.
	form.tag("FORM").be32((uint32)body.size()).raw(body.bytes());
	return form.bytes();
}

// The one demo with scene substitutes whose files have no fixed size, or -1.
int substituteDemoRow() {
	// Returns the first row that has the feature and no file with a size of 0 or more; one such
	// file is enough to rule a row out. The file list ends at a null name. The callers assert that
	// the row is not negative, so -1 fails there.
	for (int r = 0; r < Saga::descriptionCount(); ++r) {
		const Saga::SagaGameDescription &d = Saga::description(r);
		bool sized = false;
		for (const Common::DetectionFileEntry *f = d.desc.files; f->fileName; ++f)
			sized |= f->fileSize >= 0;
		if ((d.features & Saga::kGameFeatureSceneSubstitutes) && !sized)
			return r;
	}
	return -1;
}

TEST_F(SagaSceneTest, ADemoShowsAPictureForASceneItLacks) {
	const int row = substituteDemoRow();
	ASSERT_LE(0, row);
	_engine = startRow(row);
	ASSERT_NE(nullptr, _engine) << _driver.lastError();

	Bytes pixels(64 * 40);
	// The values run from 100 to 149, so no pixel is 0, and pixel (5, 30), at index 1925, is 125.
	for (size_t i = 0; i < pixels.size(); ++i)
		pixels[i] = (byte)(i % 50 + 100);
	// Written before the change, since that is when the picture is looked for.
	_game.writeFile("ferrets.bbm", pbmBytes(64, 40, scenePalette(), pixels));
	scene().changeScene(2, 0, Saga::kTransitionNoFade);
	EXPECT_FALSE(scene().isSceneLoaded()) << "the scene is not loaded";
	EXPECT_TRUE(_engine->_render->getFlags() & Saga::RF_DEMO_SUBST);
	_engine->_render->drawScene();
	EXPECT_EQ(pixels[64 * 30 + 5], sagaSystem().screenPixel(5, 30));
	EXPECT_EQ(130, sagaSystem().palette()[130 * 4]);
	// Counts from x = 64, the first column to the right of the 64-pixel picture, so the picture
	// itself cannot be taken for the title.
	int title = 0;
	for (int y = 7; y < 27; ++y)
		for (int x = 64; x < 320; ++x)
			title += sagaSystem().screenPixel(x, y) != 0;
	EXPECT_GT(title, 10) << "the title beside the picture";
	int message = 0;
	for (int y = kSceneHeight - 33; y < kSceneHeight; ++y)
		for (int x = 24; x < 309; ++x)
			message += sagaSystem().screenPixel(x, y) != 0;
	EXPECT_GT(message, 10) << "the message above the interface";
	EXPECT_EQ(Saga::kPanelSceneSubstitute, _engine->_interface->getMode());
	EXPECT_STREQ("Click or Press Return to continue. Press Q to quit.", _engine->_interface->statusText());
	// Rows 137 to 147 are the first below the scene. Counting both colours tells the hint from
	// ordinary status text.
	int hint = 0, usual = 0;
	for (int y = 137; y < 148; ++y)
		for (int x = 0; x < 320; ++x) {
			hint += sagaSystem().screenPixel(x, y) == 96;
			usual += sagaSystem().screenPixel(x, y) == 186;
		}
	EXPECT_GT(hint, 10) << "the hint is drawn in colour 96";
	EXPECT_EQ(0, usual) << "not in the usual status colour";
	// Return goes back to the game with its palette, and Q quits.
	EXPECT_TRUE(_engine->_interface->onKey(Common::KEYCODE_RETURN));
	EXPECT_FALSE(_engine->_render->getFlags() & Saga::RF_DEMO_SUBST);
	EXPECT_EQ(Saga::kPanelMain, _engine->_interface->getMode());
	EXPECT_NE(130, sagaSystem().palette()[130 * 4]) << "the picture's palette is gone";
	scene().changeScene(2, 0, Saga::kTransitionNoFade);
	EXPECT_TRUE(_engine->_interface->onKey('q'));
	EXPECT_TRUE(_engine->_quit);
	// Takes back the quit request from the key, so that the steps below run on an engine that is
	// not about to stop.
	_engine->_quit = false;

	// A missing picture still shows the texts; other scenes load as ever.
	scene().changeScene(3, 0, Saga::kTransitionNoFade);
	EXPECT_FALSE(scene().isSceneLoaded());
	// Scene 1 has no substitute, so it takes the usual way of loading and fails on the scene table
	// of this release.
	EXPECT_DEATH(scene().changeScene(1, 0, Saga::kTransitionNoFade), "scene number 1 is not in the scene table");
}

TEST_F(SagaSceneTest, AClickOnTheSubstitutePictureGoesBackToTheGame) {
	const int row = substituteDemoRow();
	ASSERT_LE(0, row);
	// The demo (its data big-endian) in scene 1, a bare room; it lacks scene 2.
	GameSpec game;
	game.row = row;
	game.module = idleModuleSpec();
	// The table ends at scene 1, so scene 2 is past it and the substitute is shown. The last
	// argument selects big-endian data, and the other resources here must match it.
	game.resources[sceneTableResource(row)] = sceneTableBytes({ 0, (uint16)kDescriptor }, true);
	SceneDescriptorSpec descriptor;
	descriptor.resourceList = (int16)kResourceList;
	game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, true);
	game.resources[kResourceList] = sceneResourceListBytes({ { (uint16)kBackground, kTypeBackground } }, true);
	game.resources[kBackground] =
		imageBytes(kWidth, kSceneHeight, scenePalette(), scenePixels(kWidth, kSceneHeight), true);
	writeRelease(row, gameFiles(game));
	// Has to be set before the start, as it decides which scene the game begins with.
	Common::ConfigManager::instance().set("start_scene", 1);
	_engine = start();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	_driver.setQuitAction([this] { _engine->_quit = true; });
	// Its colour 130 is dimmer than the room's.
	Bytes palette = scenePalette();
	// Red of colour 130 is 17 in the picture and 130 in the room. Together with a picture filled
	// with that colour, this single entry shows which palette is active.
	palette[130 * 3] = 17;
	_game.writeFile("ferrets.bbm", pbmBytes(64, 40, palette, Bytes(64 * 40, 130)));
	Saga::Script &script = *_engine->_script;
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			// An assertion inside a step returns from that step alone; the later steps still run.
			ASSERT_TRUE(scene().isInGame());
			scene().changeScene(2, 0, Saga::kTransitionNoFade);
			// A verb is left waiting on purpose, so the last step can show that the click on the
			// picture cleared it.
			script._queuedVerb = script.getVerbType(Saga::kVerbLookAt);
		}),
		_driver.after(100, [&] {
			EXPECT_TRUE(_engine->_render->getFlags() & Saga::RF_DEMO_SUBST);
			EXPECT_EQ(130, sagaSystem().screenPixel(5, 30)) << "the picture shows";
			EXPECT_EQ(17, sagaSystem().palette()[130 * 4]) << "in its own colours";
			// The point lies in the room's area but outside the 64 x 40 picture, so a click
			// anywhere there would do for a walk. It must close the picture and leave the
			// protagonist waiting.
			_driver.click(160, 60);
		}),
		_driver.after(100, [&] {
			EXPECT_FALSE(_engine->_render->getFlags() & Saga::RF_DEMO_SUBST);
			EXPECT_EQ(Saga::kPanelMain, _engine->_interface->getMode());
			EXPECT_NE(17, sagaSystem().palette()[130 * 4]) << "the picture's palette is gone";
			EXPECT_EQ(script.getVerbType(Saga::kVerbNone), script._queuedVerb) << "no verb is left waiting";
			EXPECT_EQ(Saga::kActionWait, _engine->_actor->protagonist()->_actionKind) << "the click is not a walk too";
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace

namespace {

// Shared between the scene procedure and the test, which resets it before queueing.
int g_sceneProcCalls = 0;
// Fails the running test when called for anything but the beginning of a scene or without a
// reference pointer, so the counter stands for scenes begun.
int countingSceneProc(int param, void *refCon) {
	EXPECT_EQ(Saga::kSceneProcBegin, param);
	EXPECT_NE(nullptr, refCon);
	++g_sceneProcCalls;
	return 0;
}

// The descriptor is a resource number and not a scene number, as the load flag says. That is why
// currentSceneNumber stays 0 while such a scene runs.
Saga::LoadSceneParams introScene(int32 descriptor, bool skipTarget) {
	Saga::LoadSceneParams p;
	p.sceneDescriptor = descriptor;
	p.loadFlag = Saga::kLoadByResourceId;
	p.sceneProc = countingSceneProc;
	p.sceneSkipTarget = skipTarget;
	return p;
}

TEST_F(SagaSceneTest, TheIntroQueueAdvancesAndEscapeSkipsToItsTarget) {
	startGame(sceneGame());
	ASSERT_NE(nullptr, _engine);
	g_sceneProcCalls = 0;
	// Four entries that alternate between two descriptors, with only the last marked as a skip
	// target. Entries 2 and 4 have the same descriptor, so the queue length and the number of
	// calls, and not the resource number, tell them apart.
	scene().queueScene(introScene((int32)kDescriptor, false));
	scene().queueScene(introScene((int32)kSecondDescriptor, false));
	scene().queueScene(introScene((int32)kDescriptor, false));
	scene().queueScene(introScene((int32)kSecondDescriptor, true));
	// The game's start loads the first queued scene.
	_driver.setQuitAction([this] { _engine->_quit = true; });
	GameDriver::Result r = _driver.play({
		_driver.after(30, [&] {
			EXPECT_EQ(1, g_sceneProcCalls);
			EXPECT_FALSE(scene().isInGame()) << "a scene procedure starts the scene itself";
			EXPECT_EQ((int)kDescriptor, scene().currentSceneResourceId());
			EXPECT_EQ(0, scene().currentSceneNumber());
			// A scene-end event moves to the next queued scene.
			Saga::Event end;
			end.type = Saga::kEvTOneshot;
			end.code = Saga::kSceneEvent;
			end.op = Saga::kEventEnd;
			_engine->_events->queueEvent(end);
		}),
		_driver.after(30, [&] {
			EXPECT_EQ((int)kSecondDescriptor, scene().currentSceneResourceId());
			// The running scene stays at the head of the queue: of four entries, three are left
			// once the second one runs, and one when the last does.
			EXPECT_EQ(3u, scene().sceneQueue().size());
			EXPECT_EQ(2, g_sceneProcCalls);
			_driver.key(Common::KEYCODE_ESCAPE, 27);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(1u, scene().sceneQueue().size()) << "Escape skipped to the target";
			EXPECT_EQ((int)kSecondDescriptor, scene().currentSceneResourceId());
			// The third scene was passed over without its procedure being called, so the count
			// goes from 2 to 3 and not to 4.
			EXPECT_EQ(3, g_sceneProcCalls);
			_driver.key(Common::KEYCODE_ESCAPE, 27);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(1u, scene().sceneQueue().size()) << "no target is left: the scene goes on";
			EXPECT_EQ(3, g_sceneProcCalls);
			EXPECT_TRUE(scene().isSceneLoaded());
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	// The last scene is still loaded after the quit, and start refuses to run on top of it.
	EXPECT_DEATH(scene().start(), "Can't start game...scene already loaded");
}

} // End of anonymous namespace

namespace {

TEST_F(SagaSceneTest, EventsShowTextsSetCursorsAndFlagsAndStartScripts) {
	using namespace Op;
	ScriptAssembler code;
	code.label("none").enter(0).op(kReturnV);
	// Copies two variables of the thread into the common buffer, variable 0 to byte 40 and the
	// action to byte 42, where the test can read them after the thread has ended. A variable takes
	// two bytes, hence the factor 2 in the offset.
	code.label("vars").enter(0)
		.var(kGetInt, Saga::kAddressThread, 0).var(kPutIntV, Saga::kAddressCommon, 40)
		.var(kGetInt, Saga::kAddressThread, 2 * Saga::kThreadVarAction).var(kPutIntV, Saga::kAddressCommon, 42)
		.op(kReturnV);
	GameSpec game = sceneGame();
	// The order of the names gives the entry numbers, so "vars" is number 1, the value param2 gets
	// below.
	game.module = moduleSpec(code, { "none", "vars" });
	startGame(game);
	ASSERT_NE(nullptr, _engine);
	scene().changeScene(1, 0, Saga::kTransitionNoFade);
	// Works off the events of the scene change, so that they do not mix with those queued below.
	_engine->_events->process(0);

	Saga::TextListEntry *text = scene().addTextEntry(Saga::TextListEntry());
	auto event = [](int code, int op, int32 param = 0, void *data = nullptr) {
		Saga::Event e;
		e.type = Saga::kEvTOneshot;
		e.code = code;
		e.op = op;
		e.param = param;
		e.data = data;
		return e;
	};
	// The cases build on each other and must keep this order: the cursor is hidden before it is
	// shown and the flag set before it is cleared. The text is removed last, as its pointer is
	// used until then.
	struct Case {
		const char *what;
		Saga::Event event;
		std::function<bool()> done;
	} cases[] = {
		{ "text shown", event(Saga::kTextEvent, Saga::kEventDisplay, 0, text), [&] { return text->display; } },
		{ "cursor hidden", event(Saga::kCursorEvent, Saga::kEventHide), [] { return !sagaSystem().cursor().visible; } },
		{ "cursor shown", event(Saga::kCursorEvent, Saga::kEventShow), [] { return sagaSystem().cursor().visible; } },
		{ "flag set", event(Saga::kGraphicsEvent, Saga::kEventSetFlag, Saga::RF_MAP), [&] { return (_engine->_render->getFlags() & Saga::RF_MAP) != 0; } },
		{ "flag cleared", event(Saga::kGraphicsEvent, Saga::kEventClearFlag, Saga::RF_MAP), [&] { return _engine->_render->getFlags() == 0; } },
		{ "text removed", event(Saga::kTextEvent, Saga::kEventRemove, 0, text), [&] { return scene().textList().empty(); } },
	};
	for (const Case &c : cases) {
		_engine->_events->queueEvent(c.event);
		_engine->_events->process(0);
		EXPECT_TRUE(c.done()) << c.what;
	}

	// A script event's parameters become the thread's variables.
	Saga::Event run = event(Saga::kScriptEvent, Saga::kEventExecBlocking, 0);
	run.param2 = 1;
	run.param3 = 11;  // action
	run.param4 = 22;  // object
	_engine->_events->queueEvent(run);
	_engine->_events->process(0);
	// Both values are below 256, so looking at the low byte of each two-byte variable is enough.
	const byte *common = _engine->_script->commonBuffer();
	EXPECT_EQ(22, common[40]);
	EXPECT_EQ(11, common[42]);
	EXPECT_TRUE(_engine->_script->threads().empty()) << "a blocking run ends its thread";

	// A dissolve brings the background picture in over its duration.
	Saga::Surface *backGround = _engine->_render->getBackGroundSurface();
	// Blanks the surface, so the pixels the dissolve brings in can be counted: the scene's own
	// pixels are never 0.
	memset(backGround->pixels, 0, (size_t)backGround->w * backGround->h);
	Saga::Event dissolve = event(Saga::kTransitionEvent, Saga::kEventDissolve);
	dissolve.type = Saga::kEvTContinuous;
	dissolve.duration = 100;
	_engine->_events->queueEvent(dissolve);
	auto shown = [&] {
		int count = 0;
		for (int i = 0; i < kWidth * kSceneHeight; ++i)
			count += ((const byte *)backGround->pixels)[i] != 0;
		return count;
	};
	// The first call passes no time and takes up the new event; the two calls of 50 then add up to
	// its duration of 100.
	_engine->_events->process(0);
	_engine->_events->process(50);
	const int half = shown();
	EXPECT_GT(half, 0);
	// At half time fewer than half of the 320 * 137 = 43840 pixels are in place, that is fewer
	// than 21920. At the end 43838 are.
	EXPECT_LT(half, kWidth * kSceneHeight / 2);
	_engine->_events->process(50);
	EXPECT_EQ(kWidth * kSceneHeight - 2, shown()) << "all but the first two pixels";
	EXPECT_EQ(0, _engine->_events->size());
}

TEST_F(SagaSceneTest, AFadedChangeGoesToBlackAndBackThroughTheFrames) {
	startGame(sceneGame());
	ASSERT_NE(nullptr, _engine);
	_driver.setQuitAction([this] { _engine->_quit = true; });
	// Red of colour 200 is 200 in the scene's palette, which leaves a wide range to watch on the
	// way to black and back.
	const int colour = 200;
	auto red = [&] { return sagaSystem().palette()[colour * 4]; };
	int lowest = 255;
	// Runs at each wait and keeps the lowest red seen, so the black moment is caught even if it
	// falls between two steps. Nothing is recorded while no scene is loaded.
	_driver.setEveryWait([&] {
		if (scene().isSceneLoaded())
			lowest = std::min(lowest, (int)red());
	});
	GameDriver::Result r = _driver.play({
		_driver.after(20, [&] { scene().changeScene(1, 0, Saga::kTransitionNoFade); }),
		_driver.after(100, [&] {
			EXPECT_EQ(colour, red()) << "the scene's palette";
			// Forgets what was seen before the fade; a dark palette from the first change would
			// otherwise make the last step pass.
			lowest = 255;
			scene().changeScene(1, 0, Saga::kTransitionFade);
		}),
		_driver.after(160, [&] {
			// Taken 160 into the fade, whose duration is 320. An even fade would be near 100; the
			// wide limits allow for the timing of frames.
			EXPECT_GT(red(), 80);
			EXPECT_LT(red(), 190) << "half way to black";
		}),
		_driver.after(700, [&] {
			EXPECT_EQ(0, lowest) << "black between the scenes";
			EXPECT_EQ(colour, red()) << "and back to the scene's colours";
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace

namespace {

TEST_F(SagaSceneTest, TheSecondGameLoadsItsScenesAndChapters) {
	const int row = rowOf(Saga::kGameTypeSecond, Common::EN_ANY);
	// Clear of the second game's fixed resources.
	const size_t descriptor = 40, list = 41, background = 42;
	GameSpec game;
	game.row = row;
	game.resources[sceneTableResource(row)] = sceneTableBytes({ 0, (uint16)descriptor }, false);
	SceneDescriptorSpec d;
	d.resourceList = (int16)list;
	game.resources[descriptor] = sceneDescriptorBytes(d, false);
	game.resources[list] = sceneResourceListBytes({ { (uint16)background, kTypeBackground } }, false);
	const int w = 64, h = 30;
	Bytes pixels((size_t)w * h);
	// Each row has eight values of its own, from y * 8 + 1 to y * 8 + 8, so a picture drawn upside
	// down is noticed. The largest is 29 * 8 + 8 = 240, which still fits a byte.
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			pixels[(size_t)y * w + x] = (byte)(y * 8 + x % 8 + 1);
	game.resources[background] = imageBytes(w, h, scenePalette(), pixels, false, true);
	addChapter(game, 3, ChapterSpec());
	startGame(game);
	ASSERT_NE(nullptr, _engine);

	scene().changeScene(1, 0, Saga::kTransitionNoFade);
	_engine->_events->process(0);
	const Common::Rect clip = scene().getSceneClip();
	// Left is (640 - 64) / 2 = 288 and top (304 - 30) / 2 = 137.
	EXPECT_EQ("288,137,352,167", rectText(clip)) << "centred in 640 x 304";
	Saga::Surface *bg = _engine->_render->getBackGroundSurface();
	EXPECT_EQ(pixels[0], *(const byte *)bg->getBasePtr(clip.left, clip.top)) << "stored bottom row first, shown top row first";
	EXPECT_EQ(pixels[(h - 1) * w + 3], *(const byte *)bg->getBasePtr(clip.left + 3, clip.bottom - 1));
	EXPECT_EQ(31u, sagaSystem().cursor().w) << "the normal cursor after the busy one";
	EXPECT_FALSE(scene().isInGame()) << "the second game's scenes wait for a chapter";

	// A chapter alone keeps the scene.
	scene().changeScene(Saga::kChapterOnlyScene, 0, Saga::kTransitionNoFade, 3);
	// The scene loaded before must survive the change, which brings in only chapter 3. Now that a
	// chapter is there, the game counts as running.
	EXPECT_TRUE(scene().isSceneLoaded());
	EXPECT_EQ(3, scene().currentChapterNumber());
	EXPECT_TRUE(scene().isInGame());
	EXPECT_EQ(_engine->_script->getVerbType(Saga::kVerbWalkTo), _engine->_script->_activeVerb);
}

} // End of anonymous namespace

namespace {

TEST_F(SagaSceneTest, TheConsoleChangesScenesAndTheDebugLevelDumpsThem) {
	GameSpec game = sceneGame();
	// Does the work of startGame by hand, so that the raised debug level and the capture cover the
	// start and not the writing of the files.
	writeRelease(game.row, gameFiles(game));
	const int debugLevel = gDebugLevel;
	gDebugLevel = 10;
	testing::internal::CaptureStdout();
	_engine = start();
	const std::string dump = testing::internal::GetCapturedStdout();
	// Restored before the assertion below, which would otherwise leave the test with the global
	// level still at 10.
	gDebugLevel = debugLevel;
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	EXPECT_NE(std::string::npos, dump.find("Dump Scene: number 2, descriptor resourceId " + std::to_string(kSecondDescriptor) +
		", resourceList resourceId " + std::to_string(kSecondResourceList)));
	EXPECT_NE(std::string::npos, dump.find("\tSAGA_BG_IMAGE resourceId " + std::to_string(kSmallBackground)));
	EXPECT_NE(std::string::npos, dump.find("\tSAGA_ENTRY resourceId " + std::to_string(kEntryList)));
	EXPECT_EQ(std::string::npos, dump.find("Loading scene resource list")) << "the lists load silently";
	// Dumping goes through the descriptors and lists of the scenes but must not leave one loaded.
	EXPECT_FALSE(scene().isSceneLoaded());

	struct Case {
		const char *argument;
		bool changes;
	} cases[] = { { "2", true }, { "0", false }, { "19", false }, { "18", true } };
	// A refused number has to leave the current scene as it was: after "2", both "0" and "19"
	// still find scene 2. The first case does change the scene, so the -1 for no scene is never
	// compared.
	for (const Case &c : cases) {
		const int before = scene().isSceneLoaded() ? scene().currentSceneNumber() : -1;
		const char *argv[] = { "scene_change", c.argument };
		scene().cmdSceneChange(2, argv);
		EXPECT_EQ(c.changes ? atoi(c.argument) : before, scene().currentSceneNumber()) << c.argument;
	}
}

} // End of anonymous namespace

namespace {

TEST_F(SagaSceneTest, ASoundEventStopsTheEffectBeforeAndPlaysItsOwn) {
	std::vector<GameFile> files = gameFiles(sceneGame());
	const Common::DetectionFileEntry *entries = Saga::description(0).desc.files;
	// The files and the detection entries are in the same order, so index i names the same file in
	// both. Only the effects file gets new contents, a single VOC sound as resource 0.
	for (size_t i = 0; i < files.size(); ++i)
		if (entries[i].fileType & Saga::kFileTypeEffects)
			files[i].bytes = resourceFileBytes(padded({ TestSupport::vocFile(Bytes(8000, 0xF0), 22050) }), false);
	writeRelease(0, files);
	_engine = start();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Audio::Mixer *mixer = sagaSystem().getMixer();
	ASSERT_NE(nullptr, mixer);
	Saga::Event sound;
	sound.type = Saga::kEvTOneshot;
	sound.code = Saga::kSoundEvent;
	sound.op = Saga::kEventPlay;
	// Resource 0 is the VOC sound put in above. Its 8000 samples at 22050 Hz last about 0.36
	// seconds, so it is still playing when the stop event comes.
	sound.param = 0;
	sound.param2 = 100;
	_engine->_events->queueEvent(sound);
	_engine->_events->process(0);
	EXPECT_TRUE(mixer->hasActiveChannelOfType(Audio::SFX));
	// The same event is queued again with another operation. The mixer was seen to be active
	// before it, so an idle channel now is the work of the stop.
	sound.op = Saga::kEventStop;
	_engine->_events->queueEvent(sound);
	_engine->_events->process(0);
	EXPECT_FALSE(mixer->hasActiveChannelOfType(Audio::SFX));
}

} // End of anonymous namespace
