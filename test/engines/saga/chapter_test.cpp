/*
 * Checks what loading a chapter of the second game brings and replaces: cast, objects, names,
 * sound and voice tables, sprites, panel state and script modules. ChapterSpec describes a
 * chapter, addChapter turns it into resources, and the tests then either call loadGlobalResources
 * directly or change to a scene of that chapter. Damaged resources are loaded in death tests. The
 * selection tests play the last chapter through the driver and read the result of a click from
 * common variables that a small script fills.
 */
#include "engines/saga/actor.h"
#include "engines/saga/animation.h"
#include "engines/saga/music.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/scene.h"
#include "engines/saga/sndres.h"
#include "engines/saga/sprite.h"

#include "engines/saga/interface.h"

#include "test/engines/saga/chapter_writer.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/saga_fixture.h"

#include <functional>
#include <string>

using namespace SagaFixture;

namespace {

class SagaChapterTest : public SagaEngineTest {
protected:
	// Writes a release holding the one chapter and keeps the engine in the member, for the tests
	// to use after checking the result. The chapter is not loaded yet.
	Saga::SagaEngine *startWith(int chapter, const ChapterSpec &spec) {
		GameSpec game;
		game.row = fullSecondGameRow();
		addChapter(game, chapter, spec);
		writeRelease(game.row, gameFiles(game));
		engine = start();
		return engine;
	}
	static ChapterSpec cast() {
		ChapterSpec spec;
		// Differs on purpose from the 5 given to actor 1 below, so a test can see which of the two
		// scenes the protagonist gets.
		spec.protagonistScene = 12;
		spec.actors[0].nameIndex = 1;
		spec.actors[1].scene = 5;
		spec.actors[1].x = 300;
		spec.actors[1].facing = 4;
		spec.actors[1].speechColor = 9;
		spec.objects[0].scene = 7;
		spec.objects[0].useFlags = 0x21;
		return spec;
	}

	Saga::SagaEngine *engine = nullptr;
};

TEST_F(SagaChapterTest, AChapterBringsItsCastObjectsNamesAndTables) {
	ASSERT_NE(nullptr, startWith(3, cast()));
	EXPECT_EQ(nullptr, engine->_actor->protagonist()) << "no cast before a chapter";
	// Any value but 0 will do: the load has to set it back to 0, which is checked below.
	engine->_barometer = 40;
	// The second argument is the actors' entrance, the index of the protagonist in the cast: 1
	// here, 0 in the reload at the end.
	engine->_resource->loadGlobalResources(3, 1);

	Saga::Actor &actors = *engine->_actor;
	ASSERT_EQ(2, actors.actorCount());
	ASSERT_EQ(1, actors.objectCount());
	Saga::ActorEntry *hero = actors.getActor(Saga::kProtagonistId);
	EXPECT_EQ(actors.actorAt(1), hero) << "the actors' entrance names the protagonist";
	// The bits from 13 up are the kind of object and the rest its index: 0x2001 is 1 << 13 with
	// index 1, and the objects start at 2 << 13 = 0x4000.
	EXPECT_EQ(0x2001, hero->_objectId);
	EXPECT_EQ(Saga::kActorProtagonist | Saga::kActorExtended, hero->_recordFlags & 0x21);
	EXPECT_EQ(12, hero->_homeScene) << "the record's protagonist scene, not the list's";
	EXPECT_EQ(300, hero->_place.x);
	EXPECT_EQ(4, hero->_facing);
	EXPECT_EQ(9, hero->_textColor);
	EXPECT_STREQ("Benny", engine->getObjectName(0x2000));
	EXPECT_STREQ("key", engine->getObjectName(0x4000));
	EXPECT_EQ(0x21, actors.getObj(0x4000)->_useFlags);
	EXPECT_EQ(7, actors.getObj(0x4000)->_homeScene);

	// The leader's frames are its states', state 0 at first.
	EXPECT_EQ(0, actors.getActorFrameRange(Saga::kProtagonistId, 0).frameCount);
	actors.setLeaderState(1);
	EXPECT_EQ(4, actors.getActorFrameRange(Saga::kProtagonistId, 0).frameIndex);
	EXPECT_EQ(2, actors.getActorFrameRange(Saga::kProtagonistId, 0).frameCount);
	// The chapter has states 0 and 1, so 5 has to leave the frames of state 1 in place.
	actors.setLeaderState(5);
	EXPECT_EQ(4, actors.getActorFrameRange(Saga::kProtagonistId, 0).frameIndex) << "a state it lacks changes nothing";

	ASSERT_EQ(1, engine->_sndRes->_fxTableLen);
	EXPECT_EQ(3, engine->_sndRes->_fxTable[0].resourceNumber);
	EXPECT_EQ(100, engine->_sndRes->_fxTable[0].volume);
	ASSERT_EQ(2, engine->_music->_songTableLen);
	EXPECT_EQ(8u, engine->_music->_songTable[1]);
	ASSERT_EQ(1, engine->_anim->cutawayCount());
	EXPECT_EQ(3, engine->_anim->cutawayList()[0].cycles);
	ASSERT_EQ(2, engine->_script->_chapterVoices.count);
	EXPECT_EQ(12, engine->_script->_chapterVoices.voices[1]);
	// The voice bank follows the chapter number, here 3.
	EXPECT_EQ(3, engine->_sndRes->voiceSerial());
	EXPECT_EQ(1, engine->_sprite->_inventorySet->count);
	EXPECT_EQ(2, engine->_sprite->_mainSet.count);
	EXPECT_EQ(0, engine->_barometer);
	EXPECT_EQ(3, engine->_scene->currentChapterNumber());

	// The next chapter replaces all of it.
	engine->_resource->loadGlobalResources(3, 0);
	// The same chapter with entrance 0 makes the other actor the protagonist, which shows that the
	// cast was set up anew.
	EXPECT_EQ(actors.actorAt(0), actors.protagonist());
	EXPECT_EQ(2, engine->_sprite->_mainSet.count) << "replaced, not added to";
}

TEST_F(SagaChapterTest, ANegativeChapterIsTheLastOneWithTheFirstVoiceBank) {
	ChapterSpec spec = cast();
	// Three voices where the plain cast has two, so the count shows that this chapter's own table
	// was read.
	spec.voices = { 31, 32, 33 };
	ASSERT_NE(nullptr, startWith(8, spec));
	// -1 stands for chapter 8, but the bank does not follow the number loaded: it is 0, not 8.
	engine->_resource->loadGlobalResources(-1, 0);
	EXPECT_EQ(8, engine->_scene->currentChapterNumber());
	EXPECT_EQ(0, engine->_sndRes->voiceSerial());
	ASSERT_EQ(3, engine->_script->_chapterVoices.count) << "voice table 22";
	EXPECT_EQ(33, engine->_script->_chapterVoices.voices[2]);
}

TEST_F(SagaChapterTest, ChapterSevenKeepsTheVoiceBankWithoutAVoiceTable) {
	ASSERT_NE(nullptr, startWith(7, cast()));
	// Read before the load, because the test is that the load leaves the bank as it is, whatever
	// its number.
	const int bank = engine->_sndRes->voiceSerial();
	engine->_resource->loadGlobalResources(7, 0);
	EXPECT_EQ(7, engine->_scene->currentChapterNumber());
	EXPECT_EQ(bank, engine->_sndRes->voiceSerial());
	EXPECT_EQ(0, engine->_script->_chapterVoices.count);
	EXPECT_EQ(2, engine->_actor->actorCount()) << "record 0 brought its cast";
}

TEST_F(SagaChapterTest, ASceneOfAnotherChapterLoadsTheChapterFirst) {
	// The sixth chapter differs from the third in the portrait alone, so both take the same path
	// and the check at the end tells them apart.
	for (int chapter : { 3, 6 }) {
		SCOPED_TRACE(chapter);
		_rig.startOver();
		ASSERT_NE(nullptr, startWith(chapter, cast()));
		Saga::Interface &panel = *engine->_interface;
		// Of these two, 0x4001 proves that the old items are dropped; 0x4000 is also the id of the
		// new chapter's first object and is there again afterwards.
		panel.addItem(0x4000);
		panel.addItem(0x4001);
		// The lock and the portrait are set to values other than those of a fresh panel, so that
		// what the scene change resets and what it keeps can both be seen.
		panel.lock();
		panel.setLeftPortrait(3);
		engine->_scene->changeScene(Saga::kChapterOnlyScene, 1, Saga::kTransitionNoFade, chapter);
		EXPECT_EQ(chapter, engine->_scene->currentChapterNumber());
		ASSERT_NE(nullptr, engine->_actor->protagonist());
		EXPECT_EQ(12, engine->_actor->protagonist()->_homeScene);
		ASSERT_EQ(1, panel.itemCount()) << "the last chapter's objects are gone";
		EXPECT_EQ(0x4000, panel.item(0));
		EXPECT_FALSE(panel.isLocked());
		EXPECT_EQ(Saga::kPanelMain, panel.getMode());
		EXPECT_EQ(chapter == 6 ? 0 : 3, panel.leftPortrait()) << "the sixth chapter starts with the first portrait";
	}
}

// Only the story choice's own numbers open it: -1 and 8; any other chapter,
// even one whose resources are the last chapter's, gets the main panel.
TEST_F(SagaChapterTest, OnlyChaptersMinusOneAndEightOpenTheChapterSelection) {
	const struct {
		int chapter;
		int mode;
	} cases[] = {
		{ -1, Saga::kPanelChapterSelection },
		{ 8, Saga::kPanelChapterSelection },
		{ -3, Saga::kPanelMain },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.chapter);
		_rig.startOver();
		ASSERT_NE(nullptr, startWith(8, cast()));
		engine->_scene->changeScene(Saga::kChapterOnlyScene, 1, Saga::kTransitionNoFade, c.chapter);
		// All three numbers end up in chapter 8, so the mode below can depend only on the number
		// that was asked for.
		EXPECT_EQ(8, engine->_scene->currentChapterNumber());
		EXPECT_EQ(c.mode, engine->_interface->getMode());
	}
}

TEST_F(SagaChapterTest, DamagedListsAndRecordsStopWithTheirMessageOrAreCut) {
	struct Row {
		const char *what;
		// Gets both the chapter and the game, since some damage is done to the description and
		// some to the finished resource bytes.
		std::function<void(ChapterSpec &, GameSpec &)> spoil;
		int chapter;
		const char *message;
	};
	const Row rows[] = {
		{ "a walk speed in the list", [](ChapterSpec &c, GameSpec &) { c.actors[1].movementSpeed = 3; }, 3,
			"Actor::loadActorList movementSpeed != 0" },
		{ "walk data", [](ChapterSpec &c, GameSpec &) { c.actors[0].walkData[100] = 1; }, 3,
			"Actor::loadActorList walk\\[128\\] != 0" },
		{ "walk steps", [](ChapterSpec &c, GameSpec &) { c.actors[0].walkStepIndex = 1; }, 3,
			"Actor::loadActorList walkStepIndex != 0" },
		{ "the list's last bytes", [](ChapterSpec &c, GameSpec &) { c.actors[1].tail[2] = 1; }, 3,
			"Actor::loadActorList acv\\[2\\] != 0" },
		{ "an object with frames", [](ChapterSpec &c, GameSpec &) { c.objects[0].frameList = 4; }, 3,
			"Actor::loadObjList frameListResourceId != 0" },
		{ "an actor list one byte short", [](ChapterSpec &, GameSpec &g) {
				// On the first of the two calls the list does not exist yet and the lookup yields
				// an empty one, from which nothing may be popped.
				if (!g.resources[303].empty())
					g.resources[303].pop_back();
			}, 3,
			"Actor::loadActorList wrong actorlist length" },
		{ "a short record", [](ChapterSpec &, GameSpec &g) { g.resources[677].resize(50); }, 3,
			"Resource::loadGlobalResources wrong metaResource" },
		{ "no cutaways", [](ChapterSpec &c, GameSpec &) { c.cutaways.clear(); }, 3,
			"Resource::loadGlobalResources Can't load cutaway list" },
		{ "no songs", [](ChapterSpec &c, GameSpec &) { c.songs.clear(); }, 3,
			"Resource::loadGlobalResources Can't load songs list for current track" },
		{ "no effects", [](ChapterSpec &c, GameSpec &) { c.effects.clear(); }, 3,
			"Resource::loadGlobalResources Can't load sound effects for current track" },
		{ "a chapter past the records", [](ChapterSpec &, GameSpec &) {}, 9, "Resource::loadGlobalResources wrong chapter 9" },
		{ "effect tables for three chapters only",
			[](ChapterSpec &, GameSpec &g) { g.effects[kSecondGameEffectNumbers].resize(6); }, 3,
			"Chapter ID exceeds fxTableIDs length" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		ChapterSpec spec = cast();
		GameSpec game;
		game.row = fullSecondGameRow();
		// Runs before addChapter for the rows that change the ChapterSpec, which has to be spoilt
		// before it is turned into bytes. The same call after addChapter serves the rows that cut
		// the finished resources; by then changes to the spec have no effect.
		row.spoil(spec, game);
		addChapter(game, 3, spec);
		row.spoil(spec, game);
		writeRelease(game.row, gameFiles(game));
		engine = start();
		ASSERT_NE(nullptr, engine);
		// The load dies in a child process, so the engine here lives on and has to be cleared away
		// by startOver before the next row. The row's own number is loaded, as one row asks for a
		// chapter that has no record.
		EXPECT_DEATH(engine->_resource->loadGlobalResources(row.chapter, 1), row.message);
		_rig.startOver();
	}
}

TEST_F(SagaChapterTest, CountsPastTheirListsAreCutWithAWarning) {
	ASSERT_NE(nullptr, startWith(3, cast()));
	// Takes in what is written to stderr until GetCapturedStderr, so both calls below are covered
	// by one capture and neither may stop the program.
	testing::internal::CaptureStderr();
	// The resource holds one object in 52 bytes, so the count of 5 is cut to 1. In the next call 9
	// states are asked for, but 32 bytes hold two of 16 bytes each.
	engine->_actor->loadObjList(5, 302);
	engine->_actor->loadActorList(0, 2, 303, 9, 304);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("5 objects in 52 bytes"));
	EXPECT_NE(std::string::npos, warnings.find("9 leader states in 32 bytes"));
	EXPECT_EQ(1, engine->_actor->objectCount());
	EXPECT_EQ(2, engine->_actor->leaderStateCount());
	// Two actors have the indexes 0 and 1, so a protagonist of 2 is the first one out of range.
	// Unlike a count that is too high, this is not cut but stops the program.
	EXPECT_DEATH(engine->_actor->loadActorList(2, 2, 303, 0, 0), "Actor::loadActorList protagonist 2 of 2 actors");
}

// A chapter without leader states leaves none of the last chapter's for
// its protagonist to take.
TEST_F(SagaChapterTest, AChapterWithoutLeaderStatesKeepsNoneOfTheLastOnes) {
	ASSERT_NE(nullptr, startWith(3, cast()));
	engine->_resource->loadGlobalResources(3, 1);
	Saga::Actor &actors = *engine->_actor;
	ASSERT_EQ(2, actors.leaderStateCount());

	// Loads the same cast again with no leader states: a count of 0 and no resource for them.
	actors.loadActorList(1, 2, 303, 0, 0);
	EXPECT_EQ(0, actors.leaderStateCount());
	// The number is kept even though no such state exists. Frame 4 is where state 1 of the chapter
	// before began, so seeing it below would mean that the old states were still in use.
	actors.setLeaderState(1);
	EXPECT_EQ(1, actors.leaderState());
	EXPECT_NE(4, actors.getActorFrameRange(Saga::kProtagonistId, 0).frameIndex)
		<< "the new protagonist took a state of the chapter before";
}

// The last chapter is the choice of the next story: the intro, skipped,
// leads into it; its room is the whole screen, without the panel, and a
// click on a character runs that character's script at once.
class SagaChapterSelectionTest : public SagaEngineTest {
protected:
	// Common variables the character's script copies its thread's variables to.
	enum { kObject = 40, kWithObject = 42, kAction = 44, kActor = 46 };

	// Starts the selection game with a script that records how it was called. A null actionMap
	// leaves the choice to selectionGame. The result may be null when the start fails, so callers
	// check it before use.
	Saga::SagaEngine *startAtTheSelection(const Bytes *actionMap = nullptr) {
		GameSpec game = selectionGame(actionMap);
		using namespace Op;
		ScriptAssembler code;
		code.label("none").enter(0).op(kReturnV);
		// Copies four of the thread's variables to the common buffer, where they can be read after
		// the thread has ended. Variables are numbered in words, hence the 2 * for a byte offset.
		// kActor is written last, so once it is not 0 the other three are in place.
		code.label("picked").enter(0)
			.var(kGetInt, Saga::kAddressThread, 2 * Saga::kThreadVarObject).var(kPutIntV, Saga::kAddressCommon, kObject)
			.var(kGetInt, Saga::kAddressThread, 2 * Saga::kThreadVarWithObject).var(kPutIntV, Saga::kAddressCommon, kWithObject)
			.var(kGetInt, Saga::kAddressThread, 2 * Saga::kThreadVarAction).var(kPutIntV, Saga::kAddressCommon, kAction)
			.var(kGetInt, Saga::kAddressThread, 2 * Saga::kThreadVarActor).var(kPutIntV, Saga::kAddressCommon, kActor)
			.op(kReturnV);
		game.module = moduleSpec(code, { "none", "picked" });
		writeRelease(game.row, gameFiles(game));
		Saga::SagaEngine *engine = start();
		if (engine)
			_driver.setQuitAction([engine] { engine->_quit = true; });
		return engine;
	}
	static int16 commonVar(Saga::SagaEngine *engine, int offset) {
		const byte *at = engine->_script->commonBuffer() + offset;
		// Puts the number together low byte first. Ids with the top bit set come out negative,
		// which is why the tests cast ids to uint16 before comparing.
		return (int16)(at[0] | (at[1] << 8));
	}
};

TEST_F(SagaChapterSelectionTest, TheSkippedIntroLeadsToItAndAClickedCharacterRunsHisScript) {
	Saga::SagaEngine *engine = startAtTheSelection();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Scene &scene = *engine->_scene;
	Saga::Interface &panel = *engine->_interface;
	// Follows the whole way from the intro to the click. Pointing and clicking are separate steps,
	// with time between them for the game to work out what lies under the pointer before the click
	// uses it.
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] { _driver.key(Common::KEYCODE_ESCAPE, 27); }),
		_driver.when([&] { return scene.isSceneLoaded() && scene.currentSceneNumber() == Selection::kScene; }, [&] {
			EXPECT_EQ(8, scene.currentChapterNumber());
			EXPECT_EQ(Saga::kPanelChapterSelection, panel.getMode());
			EXPECT_EQ(480, scene.getHeight()) << "no panel below the room";
			EXPECT_FALSE(panel.isLocked());
			// In a lambda a failed ASSERT leaves only this step; the play goes on with the next
			// one.
			ASSERT_EQ(1, panel.itemCount());
			EXPECT_EQ(0x4000, panel.item(0)) << "the chapter's first object is carried";
		}).within(5000),
		// Once the fade through black is over the actors show.
		_driver.after(500, [&] {
			EXPECT_EQ(Selection::kHeroColour, sagaSystem().screenPixel(500, 240)) << "the protagonist is drawn";
			EXPECT_EQ(Selection::kOtherColour, sagaSystem().screenPixel(300, 240));
			// Over the protagonist nothing is pointed at.
			_driver.moveMouse(500, 240);
		}),
		_driver.after(100, [&] {
			EXPECT_EQ(0, engine->_script->_hoverObject);
			_driver.click(500, 240);
		}),
		_driver.after(200, [&] {
			// Nothing has written to the variable yet, so 0 shows that the script has not run; the
			// later wait for a value other than 0 relies on this too.
			EXPECT_EQ(0, commonVar(engine, kActor)) << "a click on nothing runs nothing";
			_driver.moveMouse(300, 240);
		}),
		_driver.after(100, [&] {
			EXPECT_EQ(0x2001, engine->_script->_hoverObject);
			_driver.click(300, 240);
		}),
		_driver.when([&] { return commonVar(engine, kActor) != 0; }, [&] {
			EXPECT_EQ(0x2001, (uint16)commonVar(engine, kActor));
			EXPECT_EQ(0x2001, (uint16)commonVar(engine, kObject));
			EXPECT_EQ(0, commonVar(engine, kWithObject));
			// The player picked no verb, yet the script is told that the action is use.
			EXPECT_EQ(engine->_script->getVerbType(Saga::kVerbUse), commonVar(engine, kAction));
			EXPECT_EQ(Saga::kPanelChapterSelection, panel.getMode());
			// Pointing away leaves nothing to click.
			_driver.moveMouse(100, 100);
		}).within(1000),
		_driver.after(100, [&] { EXPECT_EQ(0, engine->_script->_hoverObject); }),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// A hit zone under the click starts its script only when it is an exit.
TEST_F(SagaChapterSelectionTest, AClickedExitRunsItsScriptAndOtherZonesNothing) {
	// Two zones that do not overlap, from 0 to 40 and from 50 to 90 across; only the second has
	// the exit flag.
	const Bytes actionMap = objectMapBytes({
		{ 0, 0, 0, 1, { { { 0, 0 }, { 40, 40 } } } },
		{ (byte)Saga::kHitZoneExit, 0, 0, 1, { { { 50, 0 }, { 90, 40 } } } },
	}, false);
	Saga::SagaEngine *engine = startAtTheSelection(&actionMap);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Scene &scene = *engine->_scene;
	Saga::Interface &panel = *engine->_interface;
	// The zones' ids are the kind in the bits from 13 up with the index in the map: 0 for the
	// plain zone, 1 for the exit.
	const uint16 plainZone = Saga::kGameObjectHitZone << 13, exitZone = plainZone | 1;
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] { _driver.key(Common::KEYCODE_ESCAPE, 27); }),
		_driver.when([&] { return scene.isSceneLoaded() && scene.currentSceneNumber() == Selection::kScene; }, [&] {
			ASSERT_EQ(Saga::kPanelChapterSelection, panel.getMode());
		}).within(5000),
		// Once the fade into the scene is over: the panel takes no mouse
		// while the room fades.
		_driver.after(500, [&] {
			// The pointer names only characters here; the zone is put under it.
			engine->_script->_hoverObject = plainZone;
			// The click is handed straight to the panel, not sent through the driver, so that no
			// pointer movement works out the hovered object anew and overwrites the one set above.
			panel.onMouse(Common::Point(20, 20), Saga::kMouseLeftClick);
		}),
		_driver.after(200, [&] {
			// Checked before the exit is clicked: had the plain zone run the script, kActor would
			// no longer be 0 and the wait below would prove nothing.
			EXPECT_EQ(0, commonVar(engine, kActor)) << "a zone that is not an exit runs nothing";
			engine->_script->_hoverObject = exitZone;
			panel.onMouse(Common::Point(70, 20), Saga::kMouseLeftClick);
		}),
		_driver.when([&] { return commonVar(engine, kActor) != 0; }, [&] {
			EXPECT_EQ(exitZone, (uint16)commonVar(engine, kActor));
			EXPECT_EQ(exitZone, (uint16)commonVar(engine, kObject));
			EXPECT_EQ(engine->_script->getVerbType(Saga::kVerbUse), commonVar(engine, kAction));
		}).within(1000),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace

// A new chapter's modules reuse the static space of the last chapter's, so
// the modules go with the chapter: at once, or once no thread runs them.
TEST_F(SagaChapterTest, AChapterUnloadsTheScriptModulesOnceNoThreadRunsThem) {
	GameSpec game;
	game.row = fullSecondGameRow();
	game.module = idleModuleSpec();
	addChapter(game, 3, cast());
	writeRelease(game.row, gameFiles(game));
	engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Script &script = *engine->_script;
	ASSERT_GT(script.moduleCount(), 0);
	// Threads left from the start of the game could keep a module in use, and the first half of
	// the test needs one that no thread runs.
	script.stopAllThreads();

	script.loadModule(0);
	ASSERT_TRUE(script.module(0).isLoaded);
	// The module has to take up static space, or the drop to 0 after the scene change would show
	// nothing.
	ASSERT_GT(script.staticSize(), 0);
	engine->_scene->changeScene(Saga::kChapterOnlyScene, 1, Saga::kTransitionNoFade, 3);
	EXPECT_FALSE(script.module(0).isLoaded);
	EXPECT_EQ(0, script.staticSize());

	// Module 0 was unloaded just above, so it is loaded again for this thread, which now keeps it
	// from going with the chapter at once.
	ASSERT_NE(nullptr, script.createThread(0, 0));
	engine->_scene->changeScene(Saga::kChapterOnlyScene, 1, Saga::kTransitionNoFade, 3);
	EXPECT_TRUE(script.module(0).isLoaded) << "its thread still runs the code";
	// Three passes at most, so a thread that does not end fails the check below instead of hanging
	// the test. No scene changes here: the module goes while the threads are being run.
	for (int pass = 0; pass < 3 && script.anyThreadRuns(); ++pass)
		script.scheduleThreads(0);
	ASSERT_FALSE(script.anyThreadRuns());
	EXPECT_FALSE(script.module(0).isLoaded) << "the second game keeps its ended threads, stopped for good";
	EXPECT_EQ(0, script.staticSize());
}
