/*
 * Tests the saving and loading of games, the inventory that a save carries, and the option, save
 * and quit dialogs through which a player reaches them. The fixture builds a small release, keeps
 * the save files in memory and starts an engine in a test room. A test then changes the game
 * through script functions, direct calls or queued input, and compares what the engine, the save
 * bytes or the drawn pixels show. Save files meant for the start have to be in memory before the
 * engine starts, and settings are made just before it does. A second fixture adds helpers that
 * turn list lines and the slider into screen positions. State that several steps of one played
 * session share lives in the test's own locals, which the steps capture by reference.
 */
#include "common/config-manager.h"
#include "engines/saga/actor.h"
#include "engines/saga/font.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/music.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "gui/debugger.h"
#include "sound/mixer.h"

#include "test/engines/saga/font_writer.h"
#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/save_writer.h"

#include <functional>

#include <stdio.h>
#include <string.h>
#include <string>

using namespace SagaFixture;
using namespace SagaFixture::Room;

namespace {

// sfTakeObject, sfIsCarried and sfDropObject in both games.
const int kTakeObject = 2;
const int kIsCarried = 3;
const int kDropObject = 32;
// Script arguments are int16, so the tests cast these unsigned ids at the call; the inventory and
// the save bytes hold them unsigned again.
const uint16 kKey = Saga::kObjectIdBase + 1;
const uint16 kLamp = Saga::kObjectIdBase + 5;
// A byte offset into the script's common buffer, not an index: the variable takes bytes 40 and 41.
const int kVariable = 40;
// Where a version-5 save of the first game keeps its inventory.
const size_t kFirstGameInventoryAt = 128;

// Each byte is widened to uint32 before it is shifted, since a top byte of 0x80 or more would
// otherwise reach the sign bit of an int. Nothing checks the range: the caller makes sure that at
// + 3 lies inside the buffer.
uint32 le32At(const Bytes &b, size_t at) {
	return (uint32)b[at] | (uint32)b[at + 1] << 8 | (uint32)b[at + 2] << 16 | (uint32)b[at + 3] << 24;
}

// The bytes are promoted to int, which holds the largest result, 0xFFFF, so only the final cast is
// needed. Bytes 0x34, 0x12 give 0x1234. As above, the caller answers for the range.
uint16 le16At(const Bytes &b, size_t at) {
	return (uint16)(b[at] | b[at + 1] << 8);
}

// Copies row by row, with the right and bottom edges left out, so an empty area gives an empty
// result. It reads one byte a pixel and does no clipping: the area has to lie within the surface.
// The result is a copy that later drawing into the surface does not change.
Bytes pixelsOf(const Saga::Surface &surface, const Common::Rect &area) {
	Bytes out;
	for (int y = area.top; y < area.bottom; ++y)
		for (int x = area.left; x < area.right; ++x)
			out.push_back(*(const byte *)surface.getBasePtr(x, y));
	return out;
}

// The room of the actor tests, with its saves in memory.
class SagaSaveTest : public SagaEngineTest {
protected:
	// The system gets a plain pointer to the fixture's own member, so it has to be set before an
	// engine looks for saves. Tests that start over in a loop set it again themselves, because
	// this runs once a test.
	void SetUp() override { sagaSystem().setSavefileManager(&_saves); }
	// The pointer is taken back here, while _saves still exists; the member is destroyed together
	// with the fixture, right after this.
	void TearDown() override { sagaSystem().setSavefileManager(nullptr); }

	// With a font given, every font of the release is that one.
	Saga::SagaEngine *startInRoom(const std::function<void()> &configure = [] { Common::ConfigManager::instance().set("start_scene", 1); },
		int row = 0, const FontSpec *font = nullptr) {
		// The order matters: the release is written first, then configure sets the options, and
		// only then does the engine start and read both. A caller's own configure replaces the
		// default one, so start_scene is not set unless the caller sets it too.
		GameSpec game = roomGame();
		game.row = row;
		if (font) {
			const Saga::SagaGameDescription &d = Saga::description(row);
			for (int i = 0; i < d.fontsCount; ++i)
				game.resources[d.fontDescriptions[i]] = fontBytes(*font, false);
		}
		// The release starts in scene 32, which is the room too.
		std::vector<uint16> scenes(33, (uint16)kDescriptor);
		// The table has 33 entries, so 32 is the last scene and 33 the first number past the end,
		// which the damaged saves use. Scenes 1 and 32 share a descriptor, scene 2 has its own,
		// and scene 0 has none.
		scenes[0] = 0;
		scenes[2] = (uint16)kSecondDescriptor;
		game.resources[sceneTableResource(row)] = sceneTableBytes(scenes, false);
		writeRelease(row, gameFiles(game));
		configure();
		// A failed start gives null, which is handed on for the test to assert. The quit action
		// captures the engine, so it is set only when there is one.
		Saga::SagaEngine *engine = start();
		if (engine)
			_driver.setQuitAction([engine] { engine->_quit = true; });
		return engine;
	}
	// The body runs once the room has started; then a few frames more.
	void playAtStart(std::function<void()> body) {
		// The play call returns only when the session is over, so the steps may capture the test's
		// locals by reference. An ASSERT that fails in the body leaves just the body: the second
		// step still runs and quits, and the session does not hang.
		const GameDriver::Result r = _driver.play({
			_driver.after(100, body),
			_driver.after(100, [&] { _driver.quit(); }),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
	// The arguments come as a braced list, in the order the script function takes them. Braces
	// refuse a constant that does not fit an int16, hence casts such as (int16)0xA000.
	static int16 call(Saga::SagaEngine *engine, int number, std::vector<int16> args) {
		return callScriptFunction(engine, number, args);
	}
	// Puts the value together from two bytes, low one first, so the result does not depend on the
	// machine's byte order or on the buffer's alignment. The cast brings back the sign.
	static int16 variable(Saga::SagaEngine *engine) {
		const byte *at = engine->_script->commonBuffer() + kVariable;
		return (int16)(at[0] | at[1] << 8);
	}
	// The counterpart of variable(): 0x1234 goes in as 0x34 at offset 40 and 0x12 at offset 41.
	static void setVariable(Saga::SagaEngine *engine, int16 value) {
		byte *at = engine->_script->commonBuffer() + kVariable;
		at[0] = (byte)value;
		at[1] = (byte)(value >> 8);
	}
	// What the tests compare before and after a load.
	struct GameState {
		int scene;
		int items;
		int16 variable;
		Saga::WorldPos place;
		// EXPECT_EQ compares whole states through this, so a difference in a single field is
		// enough to fail.
		bool operator==(const GameState &o) const {
			return scene == o.scene && items == o.items && variable == o.variable && place == o.place;
		}
	};
	// Takes a copy of the values, so a state kept from before a load stays as it was. Of the
	// inventory it has only the number of items; tests that care which item is carried ask for
	// item(0) as well.
	static GameState stateOf(Saga::SagaEngine *engine) {
		return { engine->_scene->currentSceneNumber(), engine->_interface->itemCount(), variable(engine),
			engine->_actor->protagonist()->_place };
	}

	// Each test has its own fixture object and so starts with no saves. The files are keyed by
	// name, and tests plant, change or erase them directly.
	MemorySaves _saves;
};

TEST_F(SagaSaveTest, ObjectsAreTakenCarriedAndDropped) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		EXPECT_EQ(0, call(engine, kIsCarried, { (int16)kKey }));
		call(engine, kTakeObject, { (int16)kKey });
		call(engine, kTakeObject, { (int16)kLamp });
		// Taking a carried object again adds nothing.
		call(engine, kTakeObject, { (int16)kKey });
		// Three takes of two different objects leave two items. The second take of the key does
		// not move it to the front either, so the lamp is still the first.
		EXPECT_EQ(2, engine->_interface->itemCount());
		EXPECT_EQ(kLamp, engine->_interface->item(0)) << "the newest comes first";
		EXPECT_EQ(1, call(engine, kIsCarried, { (int16)kKey }));
		EXPECT_EQ(0, call(engine, kIsCarried, { (int16)Saga::kActorIdBase })) << "an actor is never carried";

		// The arguments are the object, its sprite and the place. The object leaves the inventory,
		// where its index becomes -1, and turns up in the current scene, 1, at (70, 80).
		call(engine, kDropObject, { (int16)kKey, 5, 70, 80 });
		EXPECT_EQ(1, engine->_interface->itemCount());
		EXPECT_EQ(-1, engine->_interface->itemIndex(kKey));
		const Saga::ObjectEntry *key = engine->_actor->getObj(kKey);
		EXPECT_EQ(1, key->_homeScene);
		EXPECT_EQ(5 + 9, key->_spriteResource) << "the first game's object sprites start at 9";
		// The expected height is read from the object itself, so only x and y are really checked.
		EXPECT_EQ(Saga::WorldPos(70, 80, key->_place.z), key->_place);
	});
}

// All the script functions run on one engine in one session, so the checks build on each other.
// The last one ends in a fatal error; EXPECT_DEATH runs it in a child process, and the engine here
// goes on to its normal end.
TEST_F(SagaSaveTest, ScriptsChangeObjectsZonesDoorsAndAskForTheScene) {
	// sfSetObjImage, sfSetObjName, sfGetObjImage, sfEnableZone, the three
	// door functions, sfSceneEq, sfScriptSceneID, sfStatusBar and sfScriptDoAction.
	enum { kSetObjImage = 17, kSetObjName = 18, kGetObjImage = 19, kEnableZone = 28, kOpenDoor = 21, kCloseDoor = 22,
		kSetDoorState = 57, kSceneEq = 31, kSceneId = 54, kStatusBar = 4, kDoAction = 7 };
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		// Image 4 is kept as sprite resource 4 + 9 = 13, and the getter takes the 9 off again, so
		// a script reads back the number it gave.
		call(engine, kSetObjImage, { (int16)kKey, 4 });
		EXPECT_EQ(13, engine->_actor->getObj(kKey)->_spriteResource);
		EXPECT_EQ(4, call(engine, kGetObjImage, { (int16)kKey }));
		call(engine, kSetObjName, { (int16)kKey, 2 });
		EXPECT_EQ(2, engine->_actor->getObj(kKey)->_nameNumber);

		// The base id plus 0 stands for the first hit zone, the one getHitZone(0) returns. The
		// first assertion makes sure that the zone starts enabled; otherwise switching it off
		// would prove nothing.
		const uint16 door = Saga::kHitZoneIdBase;
		ASSERT_TRUE(engine->_scene->_objectMap->getHitZone(0)->getFlags() & Saga::kHitZoneEnabled);
		call(engine, kEnableZone, { (int16)door, 0 });
		EXPECT_FALSE(engine->_scene->_objectMap->getHitZone(0)->getFlags() & Saga::kHitZoneEnabled);
		call(engine, kEnableZone, { (int16)door, 1 });
		EXPECT_TRUE(engine->_scene->_objectMap->getHitZone(0)->getFlags() & Saga::kHitZoneEnabled);

		// Closing stores 0xFF and opening stores 0, while the third function stores whatever it is
		// given. Going through 0xFF, 0 and 7 means that no check can pass on the value left by the
		// one before.
		call(engine, kCloseDoor, { 4 });
		EXPECT_EQ(0xFF, engine->_scene->getDoorState(4));
		call(engine, kOpenDoor, { 4 });
		EXPECT_EQ(0, engine->_scene->getDoorState(4));
		call(engine, kSetDoorState, { 4, 7 });
		EXPECT_EQ(7, engine->_scene->getDoorState(4));

		// The comparison goes by what the scene table holds, not by the number: 1 and 32 both
		// match because their entries are equal, and 2 does not. A number far past the 33 entries
		// has to give 0.
		EXPECT_EQ(1, call(engine, kSceneId, {}));
		EXPECT_EQ(1, call(engine, kSceneEq, { 1 }));
		EXPECT_EQ(1, call(engine, kSceneEq, { 32 })) << "scene 32 is the same room";
		EXPECT_EQ(0, call(engine, kSceneEq, { 2 }));
		EXPECT_EQ(0, call(engine, kSceneEq, { 500 })) << "past the table";

		call(engine, kStatusBar, { 1 });
		EXPECT_STREQ("one", engine->_interface->statusText());
		// Kinds of identifier past the step zones name nothing a script runs for.
		EXPECT_DEATH(call(engine, kDoAction, { (int16)0xA000, 0, 0, 0 }), "wrong object type 0xA000");
	});
}

// Works on the interface directly, with no session played: adding, scrolling and removing take
// effect at once and need no frame.
TEST_F(SagaSaveTest, TheInventoryKeepsTwentyFourAndShowsItsWindowByRows) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	Saga::Interface &inventory = *engine->_interface;
	for (int i = 0; i < 9; ++i)
		inventory.addItem((uint16)(Saga::kObjectIdBase + i));
	// Four columns and nine items: the window starts at 0 to 4, one item a step.
	EXPECT_EQ(0, inventory.itemWindowStart());
	// This is the last start the window may take, not the last item shown. Six steps of one are
	// asked for below and the window stops at this 4.
	EXPECT_EQ(4, inventory.itemWindowEnd());
	for (int i = 0; i < 6; ++i)
		inventory.scrollItems(1);
	EXPECT_EQ(4, inventory.itemWindowStart());
	// The newest item comes first, so items 8 to 0 stand at indexes 0 to 8. Object 4 leaves index
	// 4, and object 3 moves there from index 5.
	inventory.removeItem((uint16)(Saga::kObjectIdBase + 4));
	EXPECT_EQ(8, inventory.itemCount());
	EXPECT_EQ(Saga::kObjectIdBase + 3, inventory.item(4)) << "the items after it move down";
	// Twenty-one more are offered to the eight carried. Objects 9 to 24 fill the sixteen free
	// places and 25 to 29 are turned away, so 24 stays at the front.
	for (int i = 9; i < 30; ++i)
		inventory.addItem((uint16)(Saga::kObjectIdBase + i));
	EXPECT_EQ(24, inventory.itemCount());
	EXPECT_EQ(Saga::kObjectIdBase + 24, inventory.item(0)) << "a 25th item is not taken";
	inventory.clearItems();
	EXPECT_EQ(0, inventory.itemCount());
	EXPECT_EQ(0, inventory.itemWindowEnd());
}

TEST_F(SagaSaveTest, ASaveHoldsTheGameAndLoadingItPutsItBack) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	// Declared outside the session because the place is compared once more after it has ended.
	GameState saved;
	playAtStart([&] {
		call(engine, kTakeObject, { (int16)kKey });
		// The two bytes differ, so a save that wrote them in the wrong order would show below.
		setVariable(engine, 0x1234);
		engine->_actor->protagonist()->_place = Saga::WorldPos(4 * 60, 4 * 110, 0);
		saved = stateOf(engine);
		EXPECT_STREQ("ruz.s07", engine->calcSaveFileName(7));
		ASSERT_TRUE(engine->save("ruz.s07", "before the wall"));

		const Bytes &file = _saves.files["ruz.s07"];
		// Guards the reads by fixed offset that follow: the count at 128 and the first item at 130
		// end before byte 132.
		ASSERT_GT(file.size(), kFirstGameInventoryAt + 4);
		EXPECT_EQ("SAGA", std::string(file.begin(), file.begin() + 4));
		// The checked layout of the start: the tag at 0, the version at 8, the name from 12 up to
		// its zero byte, the outset scene at 120, the current one at 124, then the inventory as a
		// 16-bit count followed by its ids.
		EXPECT_EQ(5u, le32At(file, 8));
		EXPECT_EQ("before the wall", std::string((const char *)&file[12]));
		EXPECT_EQ(1u, le32At(file, 120)) << "outset scene";
		EXPECT_EQ(1u, le32At(file, 124)) << "current scene";
		EXPECT_EQ(1, le16At(file, kFirstGameInventoryAt));
		EXPECT_EQ(kKey, le16At(file, kFirstGameInventoryAt + 2));
		// The variables go out little-endian, whatever the machine.
		const size_t common = file.size() - 4 - (size_t)engine->_script->commonBufferSize();
		// The variables are located from the end of the file, where four bytes follow them, so the
		// length of the data before them need not be known. The 16 bits just before them give
		// their size; if this fails, the two checks below read the wrong place.
		EXPECT_EQ(engine->_script->commonBufferSize(), le16At(file, common - 2));
		EXPECT_EQ(0x34, file[common + kVariable]);
		EXPECT_EQ(0x12, file[common + kVariable + 1]);

		// Everything that stateOf compares is changed before the load: items, variable, place and
		// scene. A load that left one of them alone could not give back the saved state.
		engine->_interface->clearItems();
		setVariable(engine, 7);
		engine->_actor->protagonist()->_place = Saga::WorldPos(4 * 250, 4 * 60, 0);
		engine->_scene->changeScene(2, 0, Saga::kTransitionNoFade);
		ASSERT_TRUE(engine->load("ruz.s07"));
		EXPECT_EQ(saved, stateOf(engine));
		EXPECT_EQ(kKey, engine->_interface->item(0));
		EXPECT_EQ(5u, engine->saveHeader().version);
		EXPECT_EQ(file, _saves.files["ruz.s07"]) << "loading leaves the file as it was";
		// Saved again under the name it was loaded with.
		ASSERT_TRUE(engine->save("ruz.s08", engine->saveHeader().name));
		// The name comes from the header that the load filled in, so it has survived reading and a
		// second writing.
		EXPECT_EQ("before the wall", std::string((const char *)&_saves.files["ruz.s08"][12]));
	});
	// The game goes on where the save was made.
	EXPECT_EQ(saved.place, engine->_actor->protagonist()->_place);
}

// Saves written by every version of the format load into the same game.
TEST_F(SagaSaveTest, EveryVersionOfTheFormatLoads) {
	// One engine takes all six saves in a row. From the second pass on it starts in the state of
	// the previous load, so what is to be seen replaced has to be changed by hand or differ
	// between the rows.
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	struct Row {
		uint32 version;
		bool swapped;
	};
	// Version 5 comes twice, the second time with its version number in the other byte order; that
	// one has to load as version 5 as well.
	const Row rows[] = { { 1, false }, { 2, false }, { 3, false }, { 4, false }, { 5, false }, { 5, true } };
	playAtStart([&] {
		for (const Row &row : rows) {
			SCOPED_TRACE(testing::Message() << "version " << row.version << (row.swapped ? " swapped" : ""));
			// A new spec for each row, so nothing set for one version is left over for the next.
			SaveSpec spec;
			spec.version = row.version;
			spec.swappedVersion = row.swapped;
			spec.outsetScene = spec.currentScene = 2;
			spec.items = { kLamp, kKey };
			spec.actors[0].place[0] = 4 * 210;
			spec.actors[0].place[1] = 4 * 70;
			spec.actors[0].scene = 2;
			spec.actors[0].facing = Saga::kDirLeft;
			spec.objects[38].scene = 2;
			// 64 bytes are enough to take in the variable at 40 and 41. Its low byte is the
			// version, which gives each version a value of its own.
			spec.common = Bytes(64, 0);
			spec.common[kVariable] = (byte)row.version;
			// An actor off the scene: its fall and pursuit bytes where the version has them.
			spec.actors[1].fall[0] = 5;
			// A negative value among the fall bytes shows that they are read as signed: 250 would
			// come back if they were not.
			spec.actors[1].fall[1] = -6;
			spec.actors[1].fall[2] = 7;
			spec.actors[1].pursuer[0] = 8;
			spec.actors[1].pursuer[1] = 9;
			spec.actors[1].pursuer[2] = 10;
			// The fields get 99 before the load, so a version without them has to set them to 0
			// and cannot just leave them. The pointer is used again after the load, which
			// therefore has to fill the actor in place.
			Saga::ActorEntry *other = engine->_actor->actorAt(1);
			other->_fallSpeed = other->_fallGravity = other->_fallHeight = 99;
			other->_pursuerBaseFrame = other->_pursuerStepCycle = other->_pursuerMoveType = 99;
			_saves.files["ruz.s01"] = saveBytes(spec);
			// Googletest allows one capture of stderr at a time, so each capture is closed before
			// anything else is checked. The text is also the message of the failed load.
			testing::internal::CaptureStderr();
			const bool loaded = engine->load("ruz.s01");
			const std::string err = testing::internal::GetCapturedStderr();
			EXPECT_TRUE(loaded) << err;
			// Compares two truths, so it works both ways: versions 1 to 3 have to warn and
			// versions 4 and 5 must not.
			EXPECT_EQ(row.version < 4, err.find("not endian-safe") != std::string::npos) << err;
			EXPECT_EQ(row.version, engine->saveHeader().version);
			EXPECT_EQ(2, engine->_scene->currentSceneNumber());
			EXPECT_EQ(Saga::WorldPos(4 * 210, 4 * 70, 0), engine->_actor->protagonist()->_place);
			EXPECT_EQ(Saga::kDirLeft, engine->_actor->protagonist()->_facing);
			EXPECT_EQ(2, engine->_actor->getObj(Saga::kObjectIdBase + 38)->_homeScene);
			EXPECT_EQ(2, engine->_interface->itemCount());
			EXPECT_EQ((int16)row.version, variable(engine));
			EXPECT_EQ(0, variable(engine) >> 8) << "variables past the saved ones are cleared";
			// The fall bytes come with version 2 and the pursuit bytes with version 3. The version
			// 2 row thus expects 5, -6, 7 for the fall and 0, 0, 0 for the pursuit.
			const bool fall = row.version >= 2, pursuit = row.version >= 3;
			EXPECT_EQ(fall ? 5 : 0, other->_fallSpeed);
			EXPECT_EQ(fall ? -6 : 0, other->_fallGravity);
			EXPECT_EQ(fall ? 7 : 0, other->_fallHeight);
			EXPECT_EQ(pursuit ? 8 : 0, other->_pursuerBaseFrame);
			EXPECT_EQ(pursuit ? 9 : 0, other->_pursuerStepCycle);
			EXPECT_EQ(pursuit ? 10 : 0, other->_pursuerMoveType);
		}
	});
}

// A damaged save is refused whole: nothing of it is taken and the game
// goes on as it was.
TEST_F(SagaSaveTest, ADamagedSaveIsRefusedAndTheGameGoesOn) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	// A row changes one thing in a spec that is otherwise good and names a piece of the warning it
	// has to cause. The warning matters: without it, a save refused for another reason would pass.
	struct Row {
		const char *damage;
		std::function<void(SaveSpec &)> change;
		const char *warning;
	};
	// Several rows lie just past a limit: 25 items where 24 fit, scene 33 where the table ends at
	// 32, 1025 bytes of variables, step 2 of a walk with one step. The places near the ends of the
	// 32-bit range are refused before any sum is made with them.
	const Row rows[] = {
		{ "tag", [](SaveSpec &s) { s.tag = "SAGE"; }, "wrong format" },
		{ "25 items", [](SaveSpec &s) { s.items.assign(25, kKey); }, "25 objects carried" },
		{ "an actor carried", [](SaveSpec &s) { s.items = { Saga::kActorIdBase + 3 }; }, "is not an object" },
		{ "scene past the table", [](SaveSpec &s) { s.currentScene = 33; }, "scene 33" },
		{ "negative scene", [](SaveSpec &s) { s.outsetScene = -1; }, "scene -1" },
		{ "facing 9", [](SaveSpec &s) { s.actors[40].facing = 9; }, "faces 9" },
		{ "walk steps past the file", [](SaveSpec &s) { s.actors[5].walkSteps = { { 1, 2 } }; s.actors[5].walkStepsUsed = 1;
		                                                 s.objects.clear(); s.common.clear(); }, "ends" },
		{ "walk index past the steps", [](SaveSpec &s) { s.actors[2].walkSteps = { { 1, 2 } }; s.actors[2].walkStepsUsed = 1;
		                                                  s.actors[2].walkStepIndex = 2; }, "walk step 2 of 1" },
		{ "walk steps used past the stored", [](SaveSpec &s) { s.actors[2].walkStepsUsed = 3; }, "walk step 0 of 3" },
		// Sums of the walk and the drawing overflowed with such places.
		{ "an actor far below", [](SaveSpec &s) { s.actors[0].place[1] = 0x7FFFFFF0; }, "actor 0 stands or walks at" },
		{ "an actor far to the left", [](SaveSpec &s) { s.actors[3].place[0] = INT32_MIN; }, "actor 3 stands or walks at" },
		{ "an actor far above the floor", [](SaveSpec &s) { s.actors[1].place[2] = -0x7FFFFFF0; }, "actor 1 stands or walks at" },
		{ "an object far to the right", [](SaveSpec &s) { s.objects[4].place[0] = 0x7FFFFFF0; }, "object 4 lies at" },
		{ "variables past the buffer", [](SaveSpec &s) { s.common = Bytes(1025, 1); }, "1025 bytes of variables" },
		{ "variables past the file", [](SaveSpec &s) { s.commonSize = 900; s.common = Bytes(10, 1); }, "900 bytes" },
	};
	playAtStart([&] {
		// The game is made to differ from the saves in more than one way: scene 1 against 2, and
		// variable 99 against two bytes of 5, which read as 0x0505. If part of a refused save were
		// taken over, the state would show it.
		call(engine, kTakeObject, { (int16)kLamp });
		setVariable(engine, 99);
		// Taken once, before the first row. All the refused loads are held against this same
		// state, so a change that slipped in with one row would show in the later ones too.
		const GameState before = stateOf(engine);
		for (const Row &row : rows) {
			SCOPED_TRACE(row.damage);
			SaveSpec spec;
			spec.outsetScene = spec.currentScene = 2;
			spec.items = { kKey };
			spec.actors[0].place[0] = 4 * 210;
			spec.common = Bytes(64, 5);
			row.change(spec);
			_saves.files["ruz.s02"] = saveBytes(spec);
			testing::internal::CaptureStderr();
			EXPECT_FALSE(engine->load("ruz.s02"));
			const std::string err = testing::internal::GetCapturedStderr();
			EXPECT_NE(std::string::npos, err.find(row.warning)) << err;
			EXPECT_EQ(before, stateOf(engine));
		}
		// Cut anywhere, a good save is refused too.
		SaveSpec good;
		// Length 3 ends within the tag, 30 within the name, 125 within the number of the current
		// scene and 131 in the inventory's part. The last cut drops a single byte, so a load has
		// to notice even that.
		const Bytes whole = saveBytes(good);
		for (size_t cut : { (size_t)3, (size_t)30, (size_t)125, (size_t)131, whole.size() / 2, whole.size() - 1 }) {
			SCOPED_TRACE(cut);
			_saves.files["ruz.s02"] = Bytes(whole.begin(), whole.begin() + cut);
			testing::internal::CaptureStderr();
			EXPECT_FALSE(engine->load("ruz.s02"));
			// The text is thrown away, but it has to be fetched: that ends the capture, and the
			// next pass starts a new one.
			testing::internal::GetCapturedStderr();
			EXPECT_EQ(before, stateOf(engine));
		}
		// A file that does not exist gives a plain false, like a damaged one.
		EXPECT_FALSE(engine->load("ruz.s55")) << "no such file";
	});
}

// The first game keeps the leader state only to save it again: whatever
// value a save holds, it loads with the rest of the game.
TEST_F(SagaSaveTest, TheFirstGameLoadsAnyLeaderStateItSaved) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		SaveSpec spec;
		spec.outsetScene = spec.currentScene = 2;
		// A negative number shows two things at once: no range check turns the save down, and the
		// sign is kept when the value is read.
		spec.leaderState = -3;
		_saves.files["ruz.s02"] = saveBytes(spec);
		testing::internal::CaptureStderr();
		const bool loaded = engine->load("ruz.s02");
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(loaded) << err;
		EXPECT_EQ(-3, engine->_actor->leaderState());
	});
}

TEST_F(SagaSaveTest, ASaveThatCannotBeWrittenSaysSo) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		// Two failures with different messages: first the file opens but writing to it fails, then
		// it cannot even be opened. The first switch is turned off before the second goes on, so
		// the second message can only come from the opening.
		_saves.failWrites = true;
		testing::internal::CaptureStderr();
		EXPECT_FALSE(engine->save("ruz.s03", "full disk"));
		EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("could not write ruz.s03"));
		_saves.failWrites = false;
		_saves.refuseOpen = true;
		testing::internal::CaptureStderr();
		EXPECT_FALSE(engine->save("ruz.s03", "no folder"));
		EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("cannot open ruz.s03"));
	});
}

TEST_F(SagaSaveTest, TheListShowsTheSavesFromTheHighestSlotAndSkipsDamagedFiles) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		SaveSpec spec;
		// The same spec is written for each slot with just the name changed. Slot 2 is left free
		// on purpose for the search for a new slot below.
		for (int slot : { 0, 1, 3 }) {
			spec.name = "slot " + std::to_string(slot);
			_saves.files[engine->calcSaveFileName(slot)] = saveBytes(spec);
		}
		spec.name = std::string(28, 'n');
		_saves.files["ruz.s05"] = saveBytes(spec);
		// Two kinds of damage: a complete save with another tag, and a file of ten bytes that is
		// too short for the tag and version to be read whole.
		spec.tag = "GAME";
		_saves.files["ruz.s04"] = saveBytes(spec);
		_saves.files["ruz.s06"] = Bytes(10, 'S');

		testing::internal::CaptureStderr();
		engine->fillSaveList();
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find("wrong save ruz.s04 format")) << err;
		EXPECT_NE(std::string::npos, err.find("wrong save ruz.s06 format")) << err;
		ASSERT_EQ(4u, engine->saveFilesCount());
		EXPECT_FALSE(engine->isSaveListFull());
		EXPECT_STREQ("[New Save Game]", engine->getSaveFileName(0)->name);
		EXPECT_EQ(std::string(28, 'n'), engine->getSaveFileName(1)->name) << "a name filling its field ends there";
		EXPECT_EQ(3u, engine->getSaveFileName(2)->slotNumber);
		EXPECT_EQ(0u, engine->getSaveFileName(4)->slotNumber);
		uint line = 0;
		ASSERT_TRUE(engine->locateSaveFile("slot 1", line));
		EXPECT_EQ(3u, line);
		EXPECT_FALSE(engine->locateSaveFile("slot", line));
		EXPECT_EQ(2u, engine->getNewSaveSlotNumber()) << "the lowest slot no save uses";
	});
}

// A save whose scene is not its outset scene loads the outset one first and
// shows it, without the actors, before the scene itself.
TEST_F(SagaSaveTest, ASaveInAnInsetSceneShowsItsOutsetSceneFirst) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	SaveSpec spec;
	spec.outsetScene = 1;
	spec.currentScene = 2;
	spec.actors[0].place[0] = 4 * 40;
	spec.actors[0].place[1] = 4 * 100;
	spec.actors[0].scene = 2;
	_saves.files["ruz.s03"] = saveBytes(spec);
	playAtStart([&] {
		// Counts the pixels in the sprite's colour over the scene's part of the screen; a
		// comparison adds 1 or 0. The count has to be above zero here, or finding none after the
		// load would say nothing.
		int before = 0;
		for (int y = 0; y < Room::kSceneHeight; ++y)
			for (int x = 0; x < Room::kWidth; ++x)
				before += sagaSystem().screenPixel(x, y) == Room::kSpriteColor;
		ASSERT_GT(before, 0) << "the protagonist shows before the load";
		// The pixels are read right after the load, in the same step, so no ordinary frame has
		// come in between and the screen still shows what the load itself put there.
		ASSERT_TRUE(engine->load("ruz.s03"));
		EXPECT_EQ(2, engine->_scene->currentSceneNumber());
		int sprite = 0;
		for (int y = 0; y < Room::kSceneHeight; ++y)
			for (int x = 0; x < Room::kWidth; ++x)
				sprite += sagaSystem().screenPixel(x, y) == Room::kSpriteColor;
		EXPECT_EQ(0, sprite) << "the outset scene is shown without its actors";
		// The actors are switched off only while the outset scene is shown. If the flag stayed on,
		// they would be hidden in the frames that follow too.
		EXPECT_FALSE(engine->_render->getFlags() & Saga::RF_DISABLE_ACTORS);
	});
}

// The panel is painted as the load ends, not left to a frame that may not
// come before the player looks (a placard or a cutaway draws none of it).
TEST_F(SagaSaveTest, LoadingPaintsTheInterfaceAtOnce) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	SaveSpec spec;
	spec.items = { kKey };
	_saves.files["ruz.s03"] = saveBytes(spec);
	playAtStart([&] {
		Saga::Surface &back = engine->_gfx->getBackBuffer();
		const Common::Rect panel(0, Room::kSceneHeight, back.w, back.h);
		// Fills the panel with a marker value, so a part that the load does not paint keeps it and
		// differs from the redraw below.
		back.fillRect(panel, 0xEE);
		ASSERT_TRUE(engine->load("ruz.s03"));
		// Copied before the redraw, which paints over the same buffer.
		const Bytes afterLoad = pixelsOf(back, panel);
		engine->_interface->redraw();
		const Bytes painted = pixelsOf(back, panel);
		// Makes sure that the redraw itself paints something. Otherwise two untouched panels full
		// of the marker would count as equal.
		ASSERT_NE(Bytes(painted.size(), 0xEE), painted) << "a redraw paints the panel";
		int differing = 0;
		for (size_t i = 0; i < painted.size(); ++i)
			differing += painted[i] != afterLoad[i];
		EXPECT_EQ(0, differing) << "the panel as a redraw paints it";
	});
}

TEST_F(SagaSaveTest, TheConfiguredSlotIsLoadedAtTheStart) {
	SaveSpec spec;
	spec.outsetScene = spec.currentScene = 2;
	spec.items = { kKey };
	spec.actors[0].place[0] = 4 * 205;
	spec.actors[0].place[1] = 4 * 65;
	spec.common = Bytes(64, 0);
	spec.common[kVariable] = 42;
	_saves.files["ruz.s07"] = saveBytes(spec);
	// This configure replaces the default one, so start_scene stays unset; it would win over the
	// slot, as the next test shows. The save is already in memory, because the engine loads it
	// while starting.
	Saga::SagaEngine *engine = startInRoom([] { Common::ConfigManager::instance().set("save_slot", 7); });
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		EXPECT_EQ(2, engine->_scene->currentSceneNumber());
		EXPECT_EQ(Saga::WorldPos(4 * 205, 4 * 65, 0), engine->_actor->protagonist()->_place);
		EXPECT_EQ(kKey, engine->_interface->item(0));
		EXPECT_EQ(42, variable(engine));
		EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode());
	});
}

TEST_F(SagaSaveTest, AConfiguredStartSceneWinsOverTheConfiguredSlot) {
	SaveSpec spec;
	spec.outsetScene = spec.currentScene = 2;
	spec.items = { kKey };
	spec.common = Bytes(64, 0);
	_saves.files["ruz.s07"] = saveBytes(spec);
	// Both options are set and point to different scenes, 1 from the option and 2 from the save,
	// so the scene alone tells which of them was followed. The empty inventory shows that the save
	// was not loaded on the side either.
	Saga::SagaEngine *engine = startInRoom([] {
		Common::ConfigManager::instance().set("start_scene", 1);
		Common::ConfigManager::instance().set("save_slot", 7);
	});
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		EXPECT_EQ(1, engine->_scene->currentSceneNumber());
		EXPECT_EQ(0, engine->_interface->itemCount()) << "the slot is not loaded";
	});
}

TEST_F(SagaSaveTest, TheBootSceneHandsTheProtagonistTheFirstObject) {
	// Only boot_param is set. Its value is the scene to start in, and the object with the lowest
	// id is carried from the start.
	Saga::SagaEngine *engine = startInRoom([] { Common::ConfigManager::instance().set("boot_param", 2); });
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		EXPECT_EQ(2, engine->_scene->currentSceneNumber());
		ASSERT_EQ(1, engine->_interface->itemCount());
		EXPECT_EQ(Saga::kObjectIdBase, engine->_interface->item(0));
	});
}

// The option panel of the first game, at (8, 8).
constexpr int kPanelX = 8, kPanelY = 8;
// Each button's corner in the panel plus a few pixels inwards, so a click lands well inside: Save
// at (269, 114), Continue at (81, 114).
const Common::Point kSaveButton(kPanelX + 241 + 20, kPanelY + 98 + 8);
const Common::Point kContinueButton(kPanelX + 13 + 60, kPanelY + 98 + 8);
// The corner pixel of the Save button's bevelled box.
const Common::Point kSaveButtonCorner(kPanelX + 241, kPanelY + 98);

// Adds the geometry of the first game's option panel to the save tests. The helpers go by the
// panel's drawing and mouse handling, so the engine has to be running and, for most of them, the
// option dialog open.
class SagaOptionPanelTest : public SagaSaveTest {
protected:
	// The list's line n, where a click selects it.
	Common::Point listLine(Saga::SagaEngine *engine, int n) {
		const int height = engine->_font->glyphHeight(engine->_font->fontIdFor(Saga::kKnownFontSmall)) + 1;
		return Common::Point(kPanelX + 166 + 20, (int16)(kPanelY + 20 + n * height + height / 2));
	}
	// Saves in slots 0 to 6, so that a new save takes slot 7.
	void fillSlotsBelowSeven() {
		SaveSpec spec;
		for (int slot = 0; slot < 7; ++slot) {
			spec.name = "old " + std::to_string(slot);
			char file[16];
			// The name is put together here, not asked of the engine, because the slots are filled
			// before an engine exists.
			snprintf(file, sizeof(file), "ruz.s%02d", slot);
			_saves.files[file] = saveBytes(spec);
		}
	}
	void typeKeys(const std::string &keys) {
		// Queues the keys only; the engine takes them in later frames, so a test has to let time
		// pass before it looks. The cast keeps a char with its top bit set from turning negative.
		for (char c : keys)
			_driver.key((byte)c, (byte)c);
	}
	// Saves named "save N" in slots 0 to count - 1.
	void fillSlots(int count) {
		SaveSpec spec;
		for (int slot = 0; slot < count; ++slot) {
			spec.name = "save " + std::to_string(slot);
			char file[16];
			snprintf(file, sizeof(file), "ruz.s%02d", slot);
			_saves.files[file] = saveBytes(spec);
		}
	}
	// The room with saves in slots 0 to saves - 1; the body runs with the
	// option dialog open.
	void playInOptions(int saves, const std::function<void(Saga::SagaEngine *, Saga::Interface &)> &body) {
		// The saves are written before the dialog opens, because the list is read when the option
		// panel is entered.
		fillSlots(saves);
		Saga::SagaEngine *engine = startInRoom();
		ASSERT_NE(nullptr, engine);
		playAtStart([&] {
			engine->_interface->setMode(Saga::kPanelOption);
			body(engine, *engine->_interface);
		});
	}
	// The list's first visible line, found by clicking it.
	int listTop(Saga::SagaEngine *engine) {
		// The number of the clicked line is the number of the list's top. The click also selects
		// that line, so a test that needs the present selection has to read it before calling
		// this.
		Saga::Interface &panel = *engine->_interface;
		panel.onMouse(listLine(engine, 0), Saga::kMouseLeftClick);
		return panel.optionSaveFileTitleNumber();
	}
	// The slider's box as drawn: the rows of its top and bottom corners in
	// the slider column, or (-1, -1) when no box is there.
	static std::pair<int, int> sliderRows(Saga::SagaEngine *engine) {
		// Draws the panel first, so the answer shows the present state and not the last frame. In
		// this column only the two corners of the box have the colour 139; the first and last hit
		// are its top and bottom rows, both included. A slider 28 high at the top gives 27 and 54.
		engine->_interface->drawOptionPanel();
		const Saga::Surface &screen = engine->_gfx->getBackBuffer();
		int first = -1, last = -1;
		for (int y = kSliderTop; y < kSliderTop + kSliderHeight; ++y) {
			if (*(const byte *)screen.getBasePtr(kSliderLeft, y) == 139) {
				if (first < 0)
					first = y;
				last = y;
			}
		}
		return { first, last };
	}
	// Reads the buffer being drawn, not the screen shown, so the panel or dialog has to be drawn
	// just before.
	static byte backPixel(Saga::SagaEngine *engine, int x, int y) {
		return *(const byte *)engine->_gfx->getBackBuffer().getBasePtr(x, y);
	}
	// The slider column on the screen.
	static constexpr int kSliderLeft = kPanelX + 284, kSliderTop = kPanelY + 19, kSliderHeight = 75;
};

TEST_F(SagaOptionPanelTest, TheSliderSizesItselfToTheList) {
	struct Case {
		int saves;
		int sliderHeight;
	};
	// 8 lines show; 3 saves and the new-save line fill the column, 20 saves
	// and the new-save line give 8 * 75 / 21, a full list of 96 the least 7.
	const Case cases[] = { { 3, 75 }, { 7, 75 }, { 20, 28 }, { 95, 7 }, { 96, 7 } };
	// With 7 saves and the new-save line there are exactly 8 lines, and 8 * 75 / 8 is still the
	// whole column. 20 saves give 600 / 21 = 28, rounded down. 95 saves make 96 lines, and 600 /
	// 96 = 6 is raised to the least height of 7.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.saves);
		// Each pass starts another engine, so the saves are handed to the system again and those
		// of the pass before are removed; otherwise the slots would add up.
		_rig.startOver();
		sagaSystem().setSavefileManager(&_saves);
		_saves.files.clear();
		fillSlots(c.saves);
		Saga::SagaEngine *engine = startInRoom();
		ASSERT_NE(nullptr, engine);
		engine->_interface->setMode(Saga::kPanelOption);
		const std::pair<int, int> rows = sliderRows(engine);
		EXPECT_EQ(kSliderTop, rows.first);
		EXPECT_EQ(kSliderTop + c.sliderHeight - 1, rows.second);
		// A slider that fills the column leaves nothing below it to look at.
		if (c.sliderHeight < kSliderHeight) {
			EXPECT_EQ(11, backPixel(engine, kSliderLeft + 1, rows.second + 2)) << "the column below the slider";
		}
	}
}

TEST_F(SagaOptionPanelTest, TheListScrollsByPagesByDraggingTheSliderAndByTheWheel) {
	// 20 saves and the new-save line: the top runs from 0 to 13, the slider is
	// 28 high and travels 47 pixels.
	fillSlots(20);
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	Saga::Interface &panel = *engine->_interface;
	// A column well inside the slider's box, used for the clicks, the drag and the wheel alike.
	const int x = kSliderLeft + 6;
	// A spot in the panel away from the list, the slider and the buttons, so letting go there sets
	// off nothing else.
	const Common::Point release(kPanelX + 10, kPanelY + 10);
	playAtStart([&] {
		panel.setMode(Saga::kPanelOption);
		EXPECT_EQ(0, listTop(engine));

		// Below the slider a page down, twice, the second stopping at the end.
		panel.onMouse(Common::Point(x, kSliderTop + 60), Saga::kMouseLeftClick);
		// The page moves the top from 0 to 8, and the slider goes 8 * 47 / 13 = 28 pixels down, to
		// rows 55 to 82. The rows are checked before listTop because that one clicks in the panel.
		EXPECT_EQ(std::make_pair(kSliderTop + 8 * 47 / 13, kSliderTop + 8 * 47 / 13 + 27), sliderRows(engine));
		EXPECT_EQ(8, listTop(engine));
		// The click at row 97 is below the slider, which now ends at 82. A further page would give
		// 16, and the end of the list holds it at 13.
		panel.onMouse(Common::Point(x, kSliderTop + 70), Saga::kMouseLeftClick);
		EXPECT_EQ(13, listTop(engine));
		EXPECT_EQ(std::make_pair(kSliderTop + 47, kSliderTop + 74), sliderRows(engine));
		EXPECT_EQ(11, backPixel(engine, kSliderLeft + 1, kSliderTop + 20)) << "the column above the slider";
		// Above it a page up.
		panel.onMouse(Common::Point(x, kSliderTop + 10), Saga::kMouseLeftClick);
		EXPECT_EQ(5, listTop(engine));

		// A drag keeps the grip where the mouse took the slider.
		const int sliderTop = kSliderTop + 5 * 47 / 13;
		// With the top at 5 the slider starts 18 pixels down, at row 45, and the mouse takes it 5
		// pixels below its edge.
		panel.onMouse(Common::Point(x, sliderTop + 5), Saga::kMouseLeftClick);
		// Calls to onMouse bypass the event handling, so the button's state is set by hand. A move
		// counts as a drag only while this is true.
		engine->_leftMouseButtonPressed = true;
		panel.onMouse(Common::Point(x, kSliderTop + 5 + 40), Saga::kMouseMoved);
		EXPECT_EQ(std::make_pair(kSliderTop + 13 * 40 / 47 * 47 / 13, kSliderTop + 13 * 40 / 47 * 47 / 13 + 27),
			sliderRows(engine));
		EXPECT_EQ(148, backPixel(engine, kSliderLeft + 5, kSliderTop + 13 * 40 / 47 * 47 / 13 + 10))
			<< "a dragged slider is filled lighter";
		panel.onMouse(Common::Point(x, kSliderTop + 5 + 200), Saga::kMouseMoved);
		EXPECT_EQ(std::make_pair(kSliderTop + 47, kSliderTop + 74), sliderRows(engine)) << "held at the end";
		panel.onMouse(Common::Point(x, 0), Saga::kMouseMoved);
		// The drag ends with the button's state cleared and one more move, through which the panel
		// notices that it was let go. The list stays at the top, where the drag past the upper end
		// had left it.
		engine->_leftMouseButtonPressed = false;
		panel.onMouse(release, Saga::kMouseMoved);
		EXPECT_EQ(0, listTop(engine));
		EXPECT_EQ(std::make_pair(kSliderTop, kSliderTop + 27), sliderRows(engine));
		EXPECT_EQ(150, backPixel(engine, kSliderLeft + 5, kSliderTop + 10)) << "let go, the slider is up";

		// The wheel, one line a turn, through the program's own events.
		sagaSystem().pushEvent(TestSystem::mouseEvent(Common::kEventWheelUp, x, kSliderTop));
		for (int i = 0; i < 3; ++i)
			sagaSystem().pushEvent(TestSystem::mouseEvent(Common::kEventWheelDown, x, kSliderTop));
		engine->processInput();
		EXPECT_EQ(3, listTop(engine)) << "the turn up at the top does nothing";
		// 3 + 12 would be 15, and the list stops at 13. The mouse is not over the list here, and
		// the wheel still scrolls it.
		for (int i = 0; i < 12; ++i)
			panel.onMouse(release, Saga::kMouseWheelDown);
		EXPECT_EQ(13, listTop(engine));
		panel.onMouse(release, Saga::kMouseWheelUp);
		EXPECT_EQ(12, listTop(engine));
	});
}

TEST_F(SagaOptionPanelTest, SavingUnderAnExistingNameFromTheNewSaveLineOverwritesThatSave) {
	playInOptions(3, [&](Saga::SagaEngine *engine, Saga::Interface &panel) {
		ASSERT_EQ(0, panel.optionSaveFileTitleNumber());
		EXPECT_TRUE(panel.onKey('s'));
		ASSERT_EQ(Saga::kPanelSave, panel.getMode());
		// The keys go straight to the panel and take effect at once, so no frames are needed
		// between them.
		for (char c : std::string("save 1"))
			panel.onKey(c);
		panel.onKey(Common::KEYCODE_RETURN);
		EXPECT_EQ(Saga::kPanelOption, panel.getMode());
		EXPECT_EQ(3u, _saves.files.size()) << "no new slot";
		EXPECT_EQ(3u, engine->saveFilesCount());
		// Newest first: "save 2", "save 1", "save 0" after the new-save line.
		EXPECT_EQ(2, panel.optionSaveFileTitleNumber()) << "the overwritten save is selected";
		EXPECT_STREQ("save 1", engine->getSaveFileName(2)->name);

		// With that line selected, Save offers its name and writes into its slot.
		_saves.files.erase("ruz.s01");
		// The file was erased from the disk but the list was not read again, so the line and its
		// name are still offered. When the file is back afterwards, it can only have come from
		// this save.
		EXPECT_TRUE(panel.onKey('s'));
		EXPECT_STREQ("save 1", panel.saveNameText());
		// The cursor stands behind the offered name: Backspace takes the 1 and the 9 goes in its
		// place. The save changes its name and still goes to slot 1.
		panel.onKey(Common::KEYCODE_BACKSPACE);
		panel.onKey('9');
		panel.onKey(Common::KEYCODE_RETURN);
		ASSERT_EQ(1u, _saves.files.count("ruz.s01"));
		EXPECT_EQ("save 9", std::string((const char *)&_saves.files["ruz.s01"][12]));
	});
}

// The dialogs' boxes, bevel by bevel, up and pressed, and the name field's.
TEST_F(SagaOptionPanelTest, TheDialogsDrawBevelledBoxes) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	Saga::Interface &panel = *engine->_interface;
	// Positions are absolute on the screen, and the colour is a palette index. A dialog's last row
	// and column are its corner plus its size minus 1: 64 + 192 - 1 = 255 and 54 + 38 - 1 = 91.
	struct Pixel {
		int x, y;
		int colour;
	};
	playAtStart([&] {
		panel.setMode(Saga::kPanelOption);
		panel.setMode(Saga::kPanelQuit);
		// Press Quit and keep the button held: it shows pressed, Cancel up.
		panel.onMouse(Common::Point(64 + 11 + 5, 54 + 17 + 5), Saga::kMouseLeftClick);
		// The dialog lies over the option panel, so the panel has to be drawn first; the other way
		// round it would cover the pixels checked here.
		panel.drawOptionPanel();
		panel.drawQuitPanel();
		// The quit dialog at (64, 54), 192 x 38.
		const Pixel quit[] = {
			{ 64, 54, 139 }, { 255, 54, 139 }, { 64, 91, 139 }, { 255, 91, 139 },  // corners
			{ 100, 54, 15 }, { 100, 91, 15 }, { 64, 70, 15 }, { 255, 70, 15 },     // frame
			{ 65, 70, 138 }, { 100, 90, 138 }, { 254, 70, 148 }, { 100, 55, 148 }, // outer bevel
			{ 66, 56, 150 }, { 253, 89, 149 }, // the top left inner corner; the light column covers the other
			{ 66, 80, 151 }, { 100, 89, 151 }, { 253, 80, 149 }, { 100, 56, 149 }, // inner bevel
			{ 67, 57, 150 }, { 252, 88, 150 },                                     // inside
			// Quit at (75, 71), pressed: its outer and inner bevels swap.
			{ 75, 71, 139 }, { 76, 79, 148 }, { 133, 79, 138 }, { 77, 79, 149 }, { 132, 79, 151 },
			// Cancel at (185, 71), up.
			{ 185, 71, 139 }, { 186, 79, 138 }, { 243, 79, 148 }, { 187, 79, 151 }, { 242, 79, 149 },
		};
		for (const Pixel &p : quit)
			EXPECT_EQ(p.colour, backPixel(engine, p.x, p.y)) << "quit dialog at " << p.x << ", " << p.y;
		// Letting go at the screen's corner, away from the held button, has to drop the press
		// without quitting or closing the dialog.
		engine->_leftMouseButtonPressed = false;
		panel.onMouse(Common::Point(0, 0), Saga::kMouseMoved);
		EXPECT_EQ(Saga::kPanelQuit, panel.getMode()) << "let go off the button, nothing happens";

		panel.setMode(Saga::kPanelOption);
		panel.onKey('s');
		ASSERT_EQ(Saga::kPanelSave, panel.getMode());
		// The save dialog's field at (100, 61), 119 x 17, focused and empty:
		// the cursor cell after the text is filled.
		panel.drawOptionPanel();
		panel.drawSavePanel();
		const Pixel focused[] = {
			{ 100, 61, 150 }, { 218, 77, 150 }, { 150, 61, 150 }, { 101, 70, 148 }, { 217, 70, 138 },
			{ 102, 70, 149 }, { 216, 70, 151 }, { 200, 70, 147 }, { 104, 66, 2 },
		};
		for (const Pixel &p : focused)
			EXPECT_EQ(p.colour, backPixel(engine, p.x, p.y)) << "focused field at " << p.x << ", " << p.y;
		// The first Escape only takes the focus from the field and leaves the dialog open, so the
		// same pixels can be compared: the fill goes from 147 to 12, and the cursor's cell from 2
		// to 12.
		panel.onKey(Common::KEYCODE_ESCAPE);
		panel.drawOptionPanel();
		panel.drawSavePanel();
		EXPECT_EQ(12, backPixel(engine, 200, 70)) << "without the focus";
		EXPECT_EQ(12, backPixel(engine, 104, 66)) << "and without the cursor";
	});
}

// The speech releases put the subtitles switch where the others have the
// reading speed.
TEST_F(SagaOptionPanelTest, TheSpeechReleasesSwitchSubtitlesWhereOthersSetTheReadingSpeed) {
	// Takes the first row that is the first game, for the PC, with speech for its texts; the
	// loop's condition ends the search once it is found.
	int speechRow = -1;
	for (int row = 0; row < Saga::descriptionCount() && speechRow < 0; ++row) {
		const Saga::SagaGameDescription &d = Saga::description(row);
		if (d.gameType == Saga::kGameTypeFirst && (d.features & Saga::kGameFeatureSpeechForTexts) &&
			d.desc.platform == Common::kPlatformPC)
			speechRow = row;
	}
	// Both rows have to be what the test takes them for. Without a speech release, or with row 0
	// being one, the comparison below would have only one side.
	ASSERT_GE(speechRow, 0);
	ASSERT_FALSE(Saga::description(0).features & Saga::kGameFeatureSpeechForTexts);
	for (int row : { 0, speechRow }) {
		SCOPED_TRACE(row);
		_rig.startOver();
		sagaSystem().setSavefileManager(&_saves);
		Saga::SagaEngine *engine = startInRoom([] { Common::ConfigManager::instance().set("start_scene", 1); }, row);
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		Saga::Interface &panel = *engine->_interface;
		const bool speech = row == speechRow;
		playAtStart([&] {
			panel.setMode(Saga::kPanelOption);
			// Both settings get known values, so the one key shows which of them it changes: the
			// speed goes from 1 to 2 in row 0, and the subtitles from off to on in the speech
			// release.
			engine->_readingSpeed = 1;
			engine->_subtitlesEnabled = false;
			panel.onKey('r');
			EXPECT_EQ(speech ? 1 : 2, engine->_readingSpeed);
			EXPECT_EQ(speech, engine->_subtitlesEnabled);
			if (speech) {
				// The switch goes to the configuration as well, in both directions.
				EXPECT_TRUE(Common::ConfigManager::instance().getBool("subtitles"));
				panel.onKey('r');
				EXPECT_FALSE(engine->_subtitlesEnabled);
				EXPECT_FALSE(Common::ConfigManager::instance().getBool("subtitles"));
			}
		});
	}
}

// The save dialog at (74, 44): Save at (85, 81), Cancel at (175, 81), the
// name field at (100, 61).
TEST_F(SagaOptionPanelTest, ClicksInTheSaveDialogMoveTheFocusAndSaveOnlyANamedGame) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	Saga::Interface &panel = *engine->_interface;
	const Common::Point save(85 + 30, 81 + 8), cancel(175 + 30, 81 + 8), field(150, 70), bare(80, 50);
	// A click; the button is let go where the mouse ends.
	auto click = [&](const Common::Point &down, const Common::Point &up) {
		// A whole click in its steps: the press, a move with the button still down, and a move
		// after it is up. The panel notices the release at the last move, so the place that counts
		// for it is "up", not "down".
		panel.onMouse(down, Saga::kMouseLeftClick);
		engine->_leftMouseButtonPressed = true;
		panel.onMouse(up, Saga::kMouseMoved);
		engine->_leftMouseButtonPressed = false;
		panel.onMouse(up, Saga::kMouseMoved);
	};
	playAtStart([&] {
		panel.setMode(Saga::kPanelOption);
		panel.onKey('s');
		ASSERT_EQ(Saga::kPanelSave, panel.getMode());
		// The dialog opens with an empty name, so a full click on Save neither closes it nor
		// writes a file.
		click(save, save);
		EXPECT_EQ(Saga::kPanelSave, panel.getMode()) << "no name, no Save button";
		EXPECT_TRUE(_saves.files.empty());

		click(bare, bare);
		panel.onKey('a');
		EXPECT_STREQ("", panel.saveNameText()) << "a click beside the buttons takes the focus away";
		click(field, field);
		panel.onKey('a');
		EXPECT_STREQ("a", panel.saveNameText()) << "a click on the field gives it back";
		// The button is let go over the same bare spot that took the focus away before. Only a
		// press there does that: the "b" typed next still reaches the field.
		click(cancel, bare);
		EXPECT_EQ(Saga::kPanelSave, panel.getMode()) << "let go off Cancel, nothing happens";
		panel.onKey('b');
		EXPECT_STREQ("ab", panel.saveNameText()) << "a click on a button leaves the focus";

		// No slot is in use, so the new save gets the lowest one, 0.
		click(save, save);
		EXPECT_EQ(Saga::kPanelOption, panel.getMode());
		ASSERT_EQ(1u, _saves.files.count("ruz.s00"));
		EXPECT_EQ("ab", std::string((const char *)&_saves.files["ruz.s00"][12]));
	});
}

// The list at (174, 28), 112 wide: a row a line, the selected one inverted.
TEST_F(SagaOptionPanelTest, TheListDrawsARowALineAndInvertsTheSelectedOne) {
	playInOptions(3, [&](Saga::SagaEngine *engine, Saga::Interface &panel) {
		panel.onMouse(listLine(engine, 1), Saga::kMouseLeftClick);
		ASSERT_EQ(1, panel.optionSaveFileTitleNumber());
		panel.drawOptionPanel();
		// The glyph's height alone. The rows follow each other at this height plus 1, and the
		// extra pixel is the gap checked below.
		const int height = engine->_font->glyphHeight(engine->_font->fontIdFor(Saga::kKnownFontSmall));
		// The list's last column. The short names do not reach that far, so the pixel there shows
		// the row's fill and no letter.
		const int right = kPanelX + 166 + 112 - 1;
		for (int line = 0; line < 5; ++line) {
			SCOPED_TRACE(line);
			const int top = kPanelY + 20 + 1 + line * (height + 1);
			// Three saves and the new-save line make rows 0 to 3. Row 4 must not be filled, which
			// shows that the drawing stops at the end of the list.
			if (line < 4) {
				const int fill = line == 1 ? 1 : 12;
				EXPECT_EQ(fill, backPixel(engine, right, top));
				EXPECT_EQ(fill, backPixel(engine, right, top + height - 1));
				EXPECT_NE(fill, backPixel(engine, right, top + height)) << "a line between rows";
			} else {
				EXPECT_NE(12, backPixel(engine, right, top)) << "four lines, four rows";
			}
		}
	});
}

// Saves removed from the disk between two visits leave the selection on a
// line that is still there.
TEST_F(SagaOptionPanelTest, SavesGoneSinceTheLastVisitPullTheSelectionBack) {
	playInOptions(3, [&](Saga::SagaEngine *engine, Saga::Interface &panel) {
		// The oldest save, "save 0", is on the last line, 3. Both this line and the one before it
		// are about to go.
		const Common::Point oldest = listLine(engine, 3);
		panel.onMouse(oldest, Saga::kMouseLeftClick);
		ASSERT_EQ(3, panel.optionSaveFileTitleNumber());
		panel.setMode(Saga::kPanelMain);
		_saves.files.erase("ruz.s00");
		_saves.files.erase("ruz.s01");
		panel.setMode(Saga::kPanelOption);
		EXPECT_EQ(1, panel.optionSaveFileTitleNumber()) << "the one save left";
		EXPECT_TRUE(panel.onKey('l'));
		EXPECT_EQ(Saga::kPanelMain, panel.getMode()) << "and it loads";
	});
}

// A label is centred in its button, lit while the button is the hot one. The
// test font has no letters: "Save" shows as four '?', measured as nothing,
// so the first one starts at the button's middle.
TEST_F(SagaOptionPanelTest, AButtonsLabelIsCentredAndLitWhileTheButtonIsHot) {
	const FontSpec font = smallFont();
	Saga::SagaEngine *engine = startInRoom([] { Common::ConfigManager::instance().set("start_scene", 1); }, 0, &font);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Interface &panel = *engine->_interface;
	// Half the button's 57 and 17 pixels, less half of a glyph 5 high, with each division rounded
	// down: x = 8 + 241 + 28 = 277 and y = 8 + 98 + 8 - 2 = 112.
	const int x = kPanelX + 241 + 57 / 2, y = kPanelY + 98 + 17 / 2 - 5 / 2;
	playAtStart([&] {
		panel.setMode(Saga::kPanelOption);
		panel.drawOptionPanel();
		EXPECT_EQ(147, backPixel(engine, x, y)) << "verb text";
		EXPECT_EQ(15, backPixel(engine, x - 1, y + 3)) << "its shadow";
		// The button counts as hot when the mouse is over it and held. The state is put back right
		// after the drawing, so the frames still to come do not see a button held down.
		engine->_leftMouseButtonPressed = true;
		panel.onMouse(kSaveButton, Saga::kMouseMoved);
		panel.drawOptionPanel();
		engine->_leftMouseButtonPressed = false;
		EXPECT_EQ(96, backPixel(engine, x, y)) << "lit under the mouse";
	});
}

TEST_F(SagaOptionPanelTest, MaxPlaysAtFullVolumeAndTheLabelsFollowTheSettings) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	Saga::Interface &panel = *engine->_interface;
	Audio::Mixer *mixer = sagaSystem().getMixer();
	playAtStart([&] {
		panel.setMode(Saga::kPanelOption);
		// Starts two steps below the top: the first press gives 9, a volume of 9 * 25 = 225, and
		// the second gives 10.
		engine->_musicVolume = 8;
		engine->_soundVolume = 8;
		panel.onKey('m');
		panel.onKey('n');
		EXPECT_EQ(9 * 25, engine->_music->getVolume());
		EXPECT_EQ(9 * 25, mixer->getVolumeForSoundType(Audio::SFX));
		EXPECT_EQ(9 * 25, Common::ConfigManager::instance().getInt("sfx_volume"));
		panel.onKey('m');
		panel.onKey('n');
		EXPECT_EQ(255, engine->_music->getVolume()) << "Max is the player's full volume";
		EXPECT_EQ(255, mixer->getVolumeForSoundType(Audio::SFX));
		EXPECT_EQ(255, mixer->getVolumeForSoundType(Audio::Speech));
		// The configuration keeps 10 * 25 = 250 while the mixer gets 255. The two differ only at
		// this top step; at 9 both have 225.
		EXPECT_EQ(250, Common::ConfigManager::instance().getInt("sfx_volume"));
		EXPECT_EQ(250, Common::ConfigManager::instance().getInt("music_volume"));
		panel.onKey('n');
		EXPECT_EQ(0, mixer->getVolumeForSoundType(Audio::SFX)) << "Max goes round to Off";
	});
}

// A scene's texts, a speech among them, stay readable over the panel.
TEST_F(SagaOptionPanelTest, TheScenesTextsAreDrawnOverThePanel) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	// Over the save button, which the panel fills in every frame.
	const Common::Rect area(kSaveButtonCorner.x, kSaveButtonCorner.y, kSaveButtonCorner.x + 30, kSaveButtonCorner.y + 10);
	// Filled in the second step and compared in the third, so it has to outlive both.
	std::vector<byte> panel;
	// Reads the screen as shown, so a frame has to be drawn between a change and the next look at
	// it.
	auto areaPixels = [&] {
		std::vector<byte> pixels;
		for (int y = area.top; y < area.bottom; ++y)
			for (int x = area.left; x < area.right; ++x)
				pixels.push_back(sagaSystem().screenPixel(x, y));
		return pixels;
	};
	Saga::TextListEntry text;
	text.display = true;
	text.point = Common::Point(area.left + 2, area.top + 1);
	text.knownColor = Saga::kKnownColorBrightWhite;
	text.effectKnownColor = Saga::kKnownColorBlack;
	text.font = Saga::kKnownFontSmall;
	text.text = "Hello there";
	// The panel is photographed before the text is added, in the same step; the wait before the
	// last step lets frames draw both. A pixel that differs then lies over the button, which the
	// panel itself paints again in each frame.
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] { _driver.key(Common::KEYCODE_F5); }),
		_driver.after(100, [&] {
			ASSERT_EQ(Saga::kPanelOption, engine->_interface->getMode());
			panel = areaPixels();
			engine->_scene->addTextEntry(text);
		}),
		_driver.after(100, [&] {
			const std::vector<byte> shown = areaPixels();
			int changed = 0;
			for (size_t i = 0; i < shown.size(); ++i)
				changed += shown[i] != panel[i];
			EXPECT_GT(changed, 10) << "the text lies over the panel";
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The player saves from the panel, plays on, and loads the save back.
TEST_F(SagaOptionPanelTest, ThePanelSavesTheGameInTheFreeSlotAndLoadsItBack) {
	fillSlotsBelowSeven();
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	// Shared by the steps: the first one fills it and the last one compares it with the loaded
	// game.
	GameState saved;
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			ASSERT_EQ(Saga::kPanelMain, engine->_interface->getMode());
			callScriptFunction(engine, kTakeObject, { (int16)kKey });
			setVariable(engine, 0x0505);
			engine->_actor->protagonist()->_place = Saga::WorldPos(4 * 60, 4 * 110, 0);
			// Taken before the key that opens the panel, once all changes are made, so it
			// describes the very game that is going to be saved.
			saved = stateOf(engine);
			_driver.key(Common::KEYCODE_F5);
		}),
		_driver.after(100, [&] {
			EXPECT_EQ(Saga::kPanelOption, engine->_interface->getMode());
			EXPECT_EQ(139, sagaSystem().screenPixel(kSaveButtonCorner.x, kSaveButtonCorner.y)) << "the panel is drawn";
			_driver.click(kSaveButton.x, kSaveButton.y);
		}),
		_driver.after(100, [&] {
			ASSERT_EQ(Saga::kPanelSave, engine->_interface->getMode());
			EXPECT_STREQ("", engine->_interface->saveNameText()) << "the new-save line starts empty";
			// Return is queued behind the letters, and the wait before the next step gives the
			// field time to take them one after the other.
			typeKeys("ruz");
			_driver.key(Common::KEYCODE_RETURN, 13);
		}),
		_driver.after(100, [&] {
			EXPECT_EQ(Saga::kPanelOption, engine->_interface->getMode());
			ASSERT_EQ(1u, _saves.files.count("ruz.s07"));
			const Bytes &file = _saves.files["ruz.s07"];
			EXPECT_EQ("SAGA", std::string(file.begin(), file.begin() + 4));
			EXPECT_EQ(5u, le32At(file, 8));
			EXPECT_EQ("ruz", std::string((const char *)&file[12]));
			_driver.key(Common::KEYCODE_ESCAPE, 27);
		}),
		_driver.after(100, [&] {
			EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode()) << "Escape continues playing";
			// The items, the variable and the place are changed, so the comparison at the end
			// fails unless the load brings them back.
			engine->_interface->clearItems();
			setVariable(engine, 1);
			engine->_actor->protagonist()->_place = Saga::WorldPos(4 * 250, 4 * 60, 0);
			_driver.key(Common::KEYCODE_F5);
		}),
		_driver.after(100, [&] {
			// The highest slot is the first line after the new-save line.
			const Common::Point line = listLine(engine, 1);
			_driver.click(line.x, line.y);
		}),
		_driver.after(100, [&] {
			EXPECT_EQ(1, engine->_interface->optionSaveFileTitleNumber());
			_driver.key('l', 'l');
		}),
		_driver.after(100, [&] {
			EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode());
			EXPECT_EQ(saved, stateOf(engine));
			EXPECT_EQ(kKey, engine->_interface->item(0));
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaOptionPanelTest, ASaveThatFailsKeepsTheDialogUpAndSaysSo) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] { _driver.key(Common::KEYCODE_F5); }),
		_driver.after(50, [&] { _driver.key('s', 's'); }),
		_driver.after(50, [&] {
			// Writing is made to fail before Return is queued. The capture starts here and ends in
			// the next step, because the key is handled in the frames between the two.
			_saves.failWrites = true;
			typeKeys("full");
			testing::internal::CaptureStderr();
			_driver.key(Common::KEYCODE_RETURN, 13);
		}),
		_driver.after(50, [&] {
			EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("could not write ruz.s00"));
			EXPECT_EQ(Saga::kPanelSave, engine->_interface->getMode()) << "the name stays for another try";
			EXPECT_STREQ("full", engine->_interface->saveNameText());
			// With writing allowed again, another Return is enough: the name was kept, and the
			// second try goes to the same slot, 0.
			_saves.failWrites = false;
			_driver.key(Common::KEYCODE_RETURN, 13);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(Saga::kPanelOption, engine->_interface->getMode()) << "saved at the second try";
			EXPECT_EQ("full", std::string((const char *)&_saves.files["ruz.s00"][12]));
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaOptionPanelTest, TheNameFieldTakesLettersDigitsAndSpacesWhereTheCursorStands) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] { _driver.key(Common::KEYCODE_F5); }),
		_driver.after(50, [&] { _driver.key('s', 's'); }),
		_driver.after(50, [&] {
			ASSERT_EQ(Saga::kPanelSave, engine->_interface->getMode());
			// The dot and the exclamation mark are dropped, so "ac" is there when the cursor goes
			// left. The "b" goes between the two letters, and after the step to the right " 9" is
			// added at the end.
			typeKeys("ac.!");
			_driver.key(Common::KEYCODE_LEFT);
			typeKeys("b");
			_driver.key(Common::KEYCODE_RIGHT);
			typeKeys(" 9");
		}),
		// The field takes one key a frame.
		_driver.after(400, [&] {
			EXPECT_STREQ("abc 9", engine->_interface->saveNameText()) << "punctuation is left out";
			// Backspace takes the 9, the cursor goes back over the space and the "c", and Delete
			// removes that "c" in front of it. "ab " is left, with the cursor behind the "b".
			_driver.key(Common::KEYCODE_BACKSPACE, 8);
			_driver.key(Common::KEYCODE_LEFT);
			_driver.key(Common::KEYCODE_LEFT);
			_driver.key(Common::KEYCODE_DELETE, 127);
		}),
		_driver.after(300, [&] {
			EXPECT_STREQ("ab ", engine->_interface->saveNameText());
			// Far more letters than the field can take. With three characters already there, 24 of
			// the 40 go in before the field is full at 27, and the rest are dropped.
			typeKeys(std::string(40, 'w'));
		}),
		_driver.after(1500, [&] {
			// The narrow test font lets 27 characters fit the field.
			EXPECT_EQ(27u, strlen(engine->_interface->saveNameText()));
			_driver.key(Common::KEYCODE_ESCAPE, 27);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(Saga::kPanelSave, engine->_interface->getMode()) << "the first Escape leaves the field";
			_driver.key(Common::KEYCODE_ESCAPE, 27);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(Saga::kPanelOption, engine->_interface->getMode()) << "the second cancels";
			EXPECT_TRUE(_saves.files.empty());
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// While the name is typed each input step takes one key and leaves the rest
// queued; the game's own keys are letters of the name then.
TEST_F(SagaOptionPanelTest, TheNameFieldTakesOneKeyAStepAndTheGamesKeysToo) {
	playInOptions(0, [&](Saga::SagaEngine *engine, Saga::Interface &panel) {
		// Opening the save dialog puts the focus in its name field, so text input is on from the
		// start.
		panel.setMode(Saga::kPanelSave);
		ASSERT_TRUE(panel.isTextInput());
		const uint32 flagsBefore = engine->_render->getFlags();
		_driver.key('a', 'a');
		_driver.key('z', 'z');
		_driver.key(Common::KEYCODE_F1);
		_driver.key('b', 'b');
		// The name after each input step. The third step takes F1, which is no character, so "az"
		// appears twice, and only the fourth step reaches the "b".
		const char *expected[] = { "a", "az", "az", "azb" };
		for (const char *name : expected) {
			engine->processInput();
			EXPECT_STREQ(name, panel.saveNameText());
		}
		EXPECT_EQ(flagsBefore, engine->_render->getFlags()) << "neither the pause nor the frame rate";
		// F1 outside the field would have raised this rate to 50, as the next test shows.
		EXPECT_EQ(15, engine->_actor->actionRate());
	});
}

// A dialog answers the keys of its buttons; the game's own keys that no
// button takes still do what they do everywhere else.
TEST_F(SagaOptionPanelTest, TheGamesOwnKeysActWhileADialogIsOpen) {
	playInOptions(0, [&](Saga::SagaEngine *engine, Saga::Interface &panel) {
		ASSERT_EQ(Saga::kPanelOption, panel.getMode());
		_driver.key(Common::KEYCODE_F1);
		_driver.key(Common::KEYCODE_F4);
		// Without a text field in use, one step handles both queued keys, unlike the one key a
		// step while a name is typed.
		engine->processInput();
		EXPECT_TRUE(engine->_render->getFlags() & Saga::RF_SHOW_FPS) << "F1 shows the frame rate";
		EXPECT_EQ(50, engine->_actor->actionRate()) << "and speeds the actors up";
		EXPECT_TRUE(engine->_render->getFlags() & Saga::RF_OBJECTMAP_TEST) << "F4 shows the zones";
		EXPECT_EQ(Saga::kPanelOption, panel.getMode());
		_driver.key('#', '#');
		engine->processInput();
		EXPECT_TRUE(engine->getDebugger()->isAttached()) << "the console key opens the console";
	});
}

TEST_F(SagaOptionPanelTest, OptionsCycleAndLoadWantsASave) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] { _driver.key(Common::KEYCODE_F5); }),
		_driver.after(50, [&] {
			// With no save the list has only the new-save line: Load does nothing.
			_driver.key('l', 'l');
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(Saga::kPanelOption, engine->_interface->getMode());
			engine->_musicVolume = 0;
			// The setting runs from 0 to 10, so eleven presses lead through all of it and back to
			// 0. Ten presses from there stop at 10, which is kept as 250.
			for (int i = 0; i < 11; ++i)
				_driver.key('m', 'm');
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(0, engine->_musicVolume) << "Off, 10% to 90%, Max and Off again";
			EXPECT_EQ(0, Common::ConfigManager::instance().getInt("music_volume"));
			for (int i = 0; i < 10; ++i)
				_driver.key('m', 'm');
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(10, engine->_musicVolume);
			EXPECT_EQ(250, Common::ConfigManager::instance().getInt("music_volume"));
			// The reading speed runs from 0 to 3, and one press at 3 has to come round to 0.
			engine->_readingSpeed = 3;
			_driver.key('r', 'r');
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(0, engine->_readingSpeed) << "Fast goes round to Click";
			_driver.key('q', 'q');
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(Saga::kPanelQuit, engine->_interface->getMode());
			_driver.key(Common::KEYCODE_ESCAPE, 27);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(Saga::kPanelOption, engine->_interface->getMode()) << "Escape cancels the quit";
			_driver.click(kContinueButton.x, kContinueButton.y);
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode()) << "a click on Continue Playing";
			_driver.key(Common::KEYCODE_F5);
		}),
		_driver.after(50, [&] { _driver.key('q', 'q'); }),
		_driver.after(50, [&] { _driver.key(Common::KEYCODE_RETURN, 13); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	// No step asks the driver to quit here. The session ends because Return in the quit dialog
	// sets this flag, which is looked at once the play is over.
	EXPECT_TRUE(engine->_quit) << "Return quits from the quit dialog";
}

// The second game's panel, at (92, 46), has a list of our own.
TEST_F(SagaSaveTest, TheSecondGamesOptionPanelListsItsSavesAndSavesANewOne) {
	SaveSpec spec;
	// Marks the save as one of the second game, here without actors and objects. The list needs
	// only its header, as the save is never loaded.
	spec.secondGame = true;
	spec.actors.clear();
	spec.objects.clear();
	spec.name = "first";
	_saves.files["ruz.s00"] = saveBytes(spec);
	Saga::SagaEngine *engine = startSecondGame();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Interface &panel = *engine->_interface;
	// Entering the panel reads the list, which finds the file planted before the start. No session
	// is played: keys and mode changes act directly on the panel.
	panel.setMode(Saga::kPanelOption);
	EXPECT_EQ(1u, engine->saveFilesCount());
	EXPECT_TRUE(panel.onKey('s'));
	ASSERT_EQ(Saga::kPanelSave, panel.getMode());
	// The new-save line is selected, so the name starts empty and "b" is all of it. Slot 0 is
	// taken, and the save goes to slot 1, the lowest free one.
	panel.onKey('b');
	panel.onKey(Common::KEYCODE_RETURN);
	EXPECT_EQ(Saga::kPanelOption, panel.getMode());
	ASSERT_EQ(1u, _saves.files.count("ruz.s01"));
	EXPECT_EQ("b", std::string((const char *)&_saves.files["ruz.s01"][12]));
	// The count has gone up without the panel being opened again, so saving brings the list up to
	// date by itself.
	EXPECT_EQ(2u, engine->saveFilesCount());
	// The list shows the newest save first, after the new-save line.
	EXPECT_STREQ("b", engine->getSaveFileName(1)->name);
	EXPECT_STREQ("first", engine->getSaveFileName(2)->name);
}

} // End of anonymous namespace
