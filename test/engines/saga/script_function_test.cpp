/*
 * Runs small assembled scripts in a real engine and checks the script function tables, the calls
 * made through them and what those calls do to the threads. A test labels its scripts in a
 * ScriptAssembler, packs them into a game, starts the engine and creates a thread by the label's
 * index in the entries list. Scripts report back by writing to the common buffer at offsets 32, 34
 * and 36, which commonVar reads. A test that needs several engines ends each with
 * _driver.endEngine() before starting the next.
 */
#include "engines/saga/music.h"
#include "engines/saga/script.h"

#include "common/debug.h"
#include "sound/mixer.h"

#include "engines/saga/events.h"
#include "engines/saga/scene.h"
#include "test/engines/saga/chapter_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/music_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/support/recording_midi_driver.h"

#include <gtest/gtest-spi.h>

#include <functional>

#include <string.h>

using namespace SagaFixture;
using Saga::ScriptThread;

namespace {

// Fixture that keeps the running engine for the tests. Those that need only scripts go through
// startGame; those that need scenes or songs build their own GameSpec and set _engine themselves.
class SagaScriptFunctionTest : public SagaEngineTest {
protected:
	// Builds a game that holds nothing but the given code, writes it out as the release of that
	// row and starts it. The returned Script belongs to the engine just started, so it must not be
	// used after _driver.endEngine().
	Saga::Script &startGame(int row, const ScriptAssembler &code, const std::vector<std::string> &entries) {
		GameSpec game;
		game.row = row;
		game.module = moduleSpec(code, entries);
		writeRelease(row, gameFiles(game));
		_engine = start();
		EXPECT_NE(nullptr, _engine) << _driver.lastError();
		return *_engine->_script;
	}
	// Puts the value together low byte first and sign-extends it: bytes 0xFE 0xFF give -2. The
	// offset counts bytes, so neighbouring variables are 2 apart.
	int16 commonVar(int offset) {
		const byte *at = _engine->_script->commonBuffer() + offset;
		return (int16)(at[0] | (at[1] << 8));
	}
	// Looks the row up by game type and language, so tests don't depend on where the second game
	// stands; the first game is simply row 0.
	static int secondGame() { return rowOf(Saga::kGameTypeSecond, Common::EN_ANY); }

	// The engine of the latest start. Nothing here clears it when that engine is ended, so it must
	// be set again before commonVar is used.
	Saga::SagaEngine *_engine = nullptr;
};

// Samples rows from each table, with the first and last among them, so a table that is shifted or
// cut short shows up at its ends.
TEST_F(SagaScriptFunctionTest, EachGameHasItsOwnTable) {
	struct Case {
		int row;
		int count;
		int number;
		const char *name;
	} cases[] = {
		{ 0, 78, 0, "sfPutString" },
		{ 0, 78, 71, "sfPlayLoopedSound" },
		{ 0, 78, 75, "sfRand" },
		{ 0, 78, 77, "sfPlayVoice" },
		{ secondGame(), 105, 0, "sfNull" },
		{ secondGame(), 105, 48, "sfPsychicProfile" },
		{ secondGame(), 105, 94, "sfVsetTrack" },
		{ secondGame(), 105, 104, "sfDisableAbortSpeeches" },
	};
	ScriptAssembler code;
	// The smallest script that can run: these checks only look at the tables, but a game needs a
	// module with an entry point.
	code.label("main").enter(0).op(Op::kReturnV);
	for (const Case &c : cases) {
		Saga::Script &s = startGame(c.row, code, { "main" });
		EXPECT_EQ(c.count, s.scriptFunctionCount()) << c.row;
		EXPECT_STREQ(c.name, s.scriptFunction(c.number).name) << c.row << " #" << c.number;
		_driver.endEngine();
	}
	Saga::Script &s = startGame(secondGame(), code, { "main" });
	// Two numbers may lead to one function: sfSetActorZ stands at both 58 and 86 in the second
	// game.
	EXPECT_TRUE(s.scriptFunction(58).function == s.scriptFunction(86).function);
	EXPECT_STREQ(s.scriptFunction(58).name, s.scriptFunction(86).name);
	_driver.endEngine();

	// A test calling a row its game lacks fails, instead of reading past the table.
	startGame(0, code, { "main" });
	// 78 is the first number past the first game's table, 104 exists only in the second game, and
	// -1 lies before the start.
	for (int number : { 78, 104, -1 }) {
		Saga::ScriptThread *made = nullptr;
		// The failure raised by the helper is what is expected here: the macro catches it and
		// passes only if its text contains the given words. The null check after it shows that no
		// thread was made for the bad number.
		EXPECT_NONFATAL_FAILURE(callScriptFunction(_engine, number, {}, &made), "no script function");
		EXPECT_EQ(nullptr, made) << number;
	}
}

// Pins every number to its name, since scripts call functions by number. The numbers part ways
// after 63: sfPlaySound is 70 in the first game and 66 in the second.
TEST_F(SagaScriptFunctionTest, EveryRowOfBothTablesCallsItsFunction) {
	// By function number; "" where the game has no function of its own.
	const std::vector<const char *> firstGame = {
		"sfPutString", "sfWait", "sfTakeObject", "sfIsCarried", "sfStatusBar", "sfMainMode", "sfScriptWalkTo", "sfScriptDoAction",
		"sfSetActorFacing", "sfStartBgdAnim", "sfStopBgdAnim", "sfLockUser", "sfPreDialog", "sfKillActorThreads",
		"sfFaceTowards", "sfSetFollower", "sfScriptGotoScene", "sfSetObjImage", "sfSetObjName", "sfGetObjImage",
		"sfGetNumber", "sfScriptOpenDoor", "sfScriptCloseDoor", "sfSetBgdAnimSpeed", "SF_cycleColors", "sfDoCenterActor",
		"sfStartBgdAnimSpeed", "sfScriptWalkToAsync", "sfEnableZone", "sfSetActorState", "sfScriptMoveTo", "sfSceneEq",
		"sfDropObject", "sfFinishBgdAnim", "sfSwapActors", "sfSimulSpeech", "sfScriptWalk", "sfCycleFrames", "sfSetFrame",
		"sfSetPortrait", "sfSetProtagPortrait", "sfChainBgdAnim", "sfScriptSpecialWalk", "sfPlaceActor",
		"sfCheckUserInterrupt", "sfScriptWalkRelative", "sfScriptMoveRelative", "sfSimulSpeech2", "sfPlacard",
		"sfPlacardOff", "sfSetProtagState", "sfResumeBgdAnim", "sfThrowActor", "sfWaitWalk", "sfScriptSceneID",
		"sfChangeActorScene", "sfScriptClimb", "sfSetDoorState", "sfSetActorZ", "sfScriptText", "sfGetActorX",
		"sfGetActorY", "sfEraseDelta", "sfPlayMusic", "sfPickClimbOutPos", "sfTossRif", "sfShowControls", "sfShowMap",
		"sfPuzzleWon", "sfEnableEscape", "sfPlaySound", "sfPlayLoopedSound", "sfGetDeltaFrame", "", "", "sfRand",
		"sfFadeMusic", "sfPlayVoice"
	};
	const std::vector<const char *> secondGame = {
		"sfNull", "sfWait", "sfTakeObject", "sfIsCarried", "sfStatusBar", "sfMainMode", "sfScriptWalkTo", "sfScriptDoAction",
		"sfSetActorFacing", "sfStartBgdAnim", "sfStopBgdAnim", "sfNull", "sfPreDialog", "sfKillActorThreads",
		"sfFaceTowards", "sfSetFollower", "sfScriptGotoScene", "sfSetObjImage", "sfSetObjName", "sfGetObjImage",
		"sfGetNumber", "sfScriptOpenDoor", "sfScriptCloseDoor", "sfSetBgdAnimSpeed", "SF_cycleColors", "sfDoCenterActor",
		"sfStartBgdAnimSpeed", "sfScriptWalkToAsync", "sfEnableZone", "sfSetActorState", "sfScriptMoveTo", "sfSceneEq",
		"sfDropObject", "sfFinishBgdAnim", "sfSwapActors", "sfSimulSpeech", "sfScriptWalk", "sfCycleFrames", "sfSetFrame",
		"sfSetPortrait", "sfSetProtagPortrait", "sfChainBgdAnim", "sfScriptSpecialWalk", "sfPlaceActor",
		"sfCheckUserInterrupt", "sfScriptWalkRelative", "sfScriptMoveRelative", "sfSimulSpeech2", "sfPsychicProfile",
		"sfPsychicProfileOff", "sfSetProtagState", "sfResumeBgdAnim", "sfThrowActor", "sfWaitWalk", "sfScriptSceneID",
		"sfChangeActorScene", "sfScriptClimb", "sfSetDoorState", "sfSetActorZ", "sfScriptText", "sfGetActorX",
		"sfGetActorY", "sfEraseDelta", "sfPlayMusic", "sfNull", "sfEnableEscape", "sfPlaySound", "sfPlayLoopedSound",
		"sfGetDeltaFrame", "sfNull", "sfNull", "sfRand", "sfFadeMusic", "sfNull", "sfSetChapterPoints",
		"sfSetPortraitBgColor", "sfScriptStartCutAway", "sfReturnFromCutAway", "sfEndCutAway", "sfGetMouseClicks",
		"sfResetMouseClicks", "sfWaitFrames", "sfScriptFade", "sfScriptStartVideo", "sfScriptReturnFromVideo",
		"sfScriptEndVideo", "sfSetActorZ", "sf87", "sf88", "sf89", "sfVstopFX", "sfVstopLoopedFX", "sfNull",
		"sfDemoIsInteractive", "sfVsetTrack", "sfGetPoints", "sfSetGlobalFlag", "sfClearGlobalFlag", "sfTestGlobalFlag",
		"sfSetPoints", "sfSetSpeechBox", "sfDebugShowData", "sfWaitFramesEsc", "sf103", "sfDisableAbortSpeeches"
	};
	ScriptAssembler code;
	code.label("main").enter(0).op(Op::kReturnV);
	// Copies of the first game's function pointers, because its engine has ended by the time the
	// second table is there to compare with.
	std::vector<Saga::Script::ScriptFunctionType> firstFunctions;
	Saga::Script &first = startGame(0, code, { "main" });
	// An ASSERT, as the loop below indexes the expected names by the table's own count.
	ASSERT_EQ((int)firstGame.size(), first.scriptFunctionCount());
	for (int i = 0; i < first.scriptFunctionCount(); ++i) {
		firstFunctions.push_back(first.scriptFunction(i).function);
		EXPECT_TRUE(first.scriptFunction(i).function != nullptr) << i;
		if (*firstGame[i]) {
			EXPECT_STREQ(firstGame[i], first.scriptFunction(i).name) << "first game #" << i;
		}
	}
	_driver.endEngine();

	// The local list secondGame hides the fixture's function of that name, hence the class
	// qualifier.
	Saga::Script &second = startGame(SagaScriptFunctionTest::secondGame(), code, { "main" });
	ASSERT_EQ((int)secondGame.size(), second.scriptFunctionCount());
	for (int i = 0; i < second.scriptFunctionCount(); ++i) {
		EXPECT_TRUE(second.scriptFunction(i).function != nullptr) << i;
		EXPECT_STREQ(secondGame[i], second.scriptFunction(i).name) << "second game #" << i;
		// A name in both tables is one operation, which asks the game type itself.
		for (size_t j = 0; j < firstGame.size(); ++j) {
			// Matches by name and not by number, because one operation can sit at different
			// numbers: sfRand is 75 in the first table and 71 in the second.
			if (!strcmp(firstGame[j], secondGame[i])) {
				EXPECT_TRUE(firstFunctions[j] == second.scriptFunction(i).function) << secondGame[i];
			}
		}
	}
}

// Checks the two call forms: kCcallV removes its arguments and pushes nothing, while kCcall also
// pushes a result. A call that left an argument behind or took one too many would store something
// other than 77 at offset 32.
TEST_F(SagaScriptFunctionTest, CallsLeaveTheStackBalancedAndPushTheLastResult) {
	using namespace Op;
	using namespace Saga;
	ScriptAssembler code;
	// sfNull with three arguments, then opCcall of a stub, which sets no
	// result: the value of the last return is pushed.
	code.label("main").enter(0).constint(77).call(0, "seven").op(kDrop)
		.constint(1).constint(2).constint(3).ccall(kCcallV, 3, 0)
		.var(kPutIntV, kAddressCommon, 32)
		.constint(5).ccall(kCcall, 1, 87)
		.var(kPutIntV, kAddressCommon, 34).op(kReturnV);
	// Leaves 7 as the last return value. main drops the pushed copy at once, so the 7 later stored
	// at offset 34 can't be that one.
	code.label("seven").enter(0).constint(7).op(kReturn);
	// A function's own result is pushed: sfGetPoints of chapter 4.
	code.label("points").enter(0).constint(4).ccall(kCcall, 1, 95).var(kPutIntV, kAddressCommon, 36).op(kReturnV);
	// Announces four arguments without pushing any, so removing them runs off the stack. No return
	// follows, as the call doesn't come back.
	code.label("short").enter(0).ccall(kCcallV, 4, 87);
	Saga::Script &s = startGame(secondGame(), code, { "main", "points", "short" });
	ScriptThread *thread = s.createThread(0, 0);
	s.runThread(thread, 1000);
	EXPECT_EQ(77, commonVar(32)) << "the three arguments are gone, the value under them stays";
	EXPECT_EQ(7, commonVar(34)) << "the stub keeps the return value of the call before";
	EXPECT_TRUE(thread->_flags & kTFlagFinished);

	// Set before the thread runs, since the script reads the points at the call: argument 4 picks
	// this element and 12 lands at offset 36.
	_engine->_chapterPoints[4] = 12;
	ScriptThread *points = s.createThread(0, 1);
	s.runThread(points, 1000);
	EXPECT_EQ(12, commonVar(36));

	// A death test runs its statement in a child process, so the thread created inside it and the
	// abort leave this process's engine as it was.
	EXPECT_DEATH(
		{
			s.createThread(0, 2);
			s.scheduleThreads(0);
		},
		"ScriptThread::pop\\(\\) stack underflow");
}

// Scenes 1 and 2 of a plain background; scene 1's entry script is the
// code's entry point `entry` when given.
GameSpec twoSceneGame(int row, const ScriptAssembler &code, const std::vector<std::string> &entries, uint16 entry) {
	// Consecutive resource numbers from the first free one, so they don't collide with those the
	// game already uses. Both scenes share one resource list and one background.
	enum : size_t { kFirstScene = kFirstFreeResource, kSecondScene, kList, kBackground };
	GameSpec game;
	game.row = row;
	game.module = moduleSpec(code, entries);
	// The table is indexed by scene number, so slot 0 is a filler and scenes 1 and 2 take slots 1
	// and 2.
	game.resources[sceneTableResource(row)] = sceneTableBytes({ 0, (uint16)kFirstScene, (uint16)kSecondScene }, false);
	SceneDescriptorSpec descriptor;
	descriptor.resourceList = (int16)kList;
	// Written before startScript is filled in, so scene 2 has no entry script from the test. With
	// the script in both, arriving in scene 2 would run it again.
	game.resources[kSecondScene] = sceneDescriptorBytes(descriptor, false);
	descriptor.startScript = entry;
	game.resources[kFirstScene] = sceneDescriptorBytes(descriptor, false);
	game.resources[kList] = sceneResourceListBytes({ { (uint16)kBackground, 2 } }, false);
	// A full palette of 256 colours at 3 bytes each, 768 in all, and one byte for each of the 320
	// by 137 pixels.
	game.resources[kBackground] = imageBytes(320, 137, Bytes(768, 60), Bytes(320 * 137, 3), false);
	return game;
}

// Each case starts in scene 1, lets a script change the scene and checks that the script got no
// further than that call. The increment of offset 32 behind each call is the witness: it stays 0
// if the thread ended with its scene.
TEST_F(SagaScriptFunctionTest, SceneChangesGoToTheirSceneAndEndTheThreadWithTheOldOne) {
	using namespace Op;
	using namespace Saga;
	ScriptAssembler code;
	code.label("none").enter(0).op(kReturnV);
	// Arguments are pushed last first, so the scene number 2 is on top as the first argument and 0
	// is the second.
	code.label("goto").enter(0).constint(0).constint(2).ccall(kCcallV, 2, 16).var(kIncV, kAddressCommon, 32).op(kReturnV);
	code.label("quit").enter(0).constint(0).constint(-1).ccall(kCcallV, 2, 16).var(kIncV, kAddressCommon, 32).op(kReturnV);
	// sfVsetTrack takes the chapter first: 3 on top, then scene 2, then 0.
	code.label("track").enter(0).constint(0).constint(2).constint(3).ccall(kCcallV, 3, 94)
		.var(kIncV, kAddressCommon, 32).op(kReturnV);
	// The order fixes the numbers used below: 1 is goto, 2 is quit and 3 is track. Number 0 does
	// nothing, which is why 0 can stand for no entry script.
	const std::vector<std::string> entries = { "none", "goto", "quit", "track" };
	struct Case {
		const char *name;
		int row;
		uint16 entry;
		bool fromEntryScript;
		int scene;
		int chapter;  // -1: unchanged
	} cases[] = {
		{ "goto scene 2", 0, 1, false, 2, -1 },
		{ "the second game's goto scene 2", secondGame(), 1, false, 2, -1 },
		{ "goto from the entry script that an event runs", 0, 1, true, 2, -1 },
		{ "track 3, scene 2", secondGame(), 3, false, 2, 3 },
	};
	for (const Case &c : cases) {
		// The script is tied to scene 1 only when it is to run as the entry script; otherwise it
		// would run a second time besides the thread made by hand.
		GameSpec game = twoSceneGame(c.row, code, entries, c.fromEntryScript ? c.entry : 0);
		// The chapter must be in the game's files before they are written, or sfVsetTrack would
		// have no chapter 3 to go to.
		if (c.chapter >= 0)
			addChapter(game, c.chapter, ChapterSpec());
		writeRelease(c.row, gameFiles(game));
		_engine = start();
		ASSERT_NE(nullptr, _engine) << _driver.lastError();
		Saga::Script &s = *_engine->_script;
		Saga::Scene &scene = *_engine->_scene;
		scene.changeScene(1, 0, kTransitionNoFade);
		// Any verb other than the default will do: without it the check that the scene change
		// resets the verb would hold even if nothing were reset.
		_engine->_script->setVerb(7);
		auto run = [&] {
			if (c.fromEntryScript) {
				// Entering scene 1 only queued its entry script as an event; processing the events
				// is what runs it, so here the scene changes from inside the event loop.
				_engine->_events->process(0);
				return;
			}
			ScriptThread *thread = s.createThread(0, c.entry);
			EXPECT_TRUE(s.runThread(thread, 1000)) << c.name;
		};
		run();
		EXPECT_EQ(c.scene, scene.currentSceneNumber()) << c.name;
		EXPECT_EQ(0, commonVar(32)) << c.name << ": the thread ended with its scene";
		if (c.row == 0) {
			EXPECT_TRUE(s.threads().empty()) << c.name;
		} else {
			// The second game keeps its ended threads, stopped for good.
			EXPECT_FALSE(s.threads().empty()) << c.name;
			// The flags are compared whole, not masked: a kept thread must carry the aborted flag
			// and no other.
			for (const ScriptThread *kept : s.threads())
				EXPECT_EQ((int)kTFlagAborted, (int)kept->_flags) << c.name;
			s.scheduleThreads(0);
			EXPECT_EQ(0, commonVar(32)) << c.name << ": a kept thread never runs again";
			// A thread that ends by itself in the new scene. One pass runs it to its return, and
			// the next finds it finished; after both it is still in the list with only the aborted
			// flag. New threads go to the front of the list, where it is looked for.
			ScriptThread *done = s.createThread(0, 0);
			s.scheduleThreads(0);
			s.scheduleThreads(0);
			EXPECT_EQ((int)kTFlagAborted, (int)done->_flags) << c.name << ": a finished one is kept as stopped";
			EXPECT_EQ(done, s.threads().front()) << c.name;
		}
		if (c.chapter >= 0)
			EXPECT_EQ(c.chapter, scene.currentChapterNumber()) << c.name;
		else
			EXPECT_EQ(s.getVerbType(kVerbNone), s._activeVerb) << c.name << ": the verb is reset";
		_driver.endEngine();
	}

	// A negative scene ends the game and nothing else: the thread goes on
	// in the next slice.
	writeRelease(0, gameFiles(twoSceneGame(0, code, entries, 0)));
	_engine = start();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	_engine->_scene->changeScene(1, 0, kTransitionNoFade);
	Saga::Script &s = *_engine->_script;
	ScriptThread *thread = s.createThread(0, 2);
	// The first slice ends at the call: the quit flag is up, the scene is still 1 and the
	// increment hasn't run. The second slice picks up right behind the call and brings offset 32
	// to 1.
	EXPECT_TRUE(s.runThread(thread, 1000));
	EXPECT_TRUE(_engine->_quit);
	EXPECT_EQ(1, _engine->_scene->currentSceneNumber());
	EXPECT_EQ(0, commonVar(32));
	s.runThread(thread, 1000);
	EXPECT_EQ(1, commonVar(32));
}

// A music driver that runs a step the first time it is sent a message once
// armed: here, stopping every script thread in the middle of the function
// that plays a song, as a function that changes the scene does.
class StepOnFirstMessageDriver : public TimedRecordingMidiDriver {
public:
	// Empty means not armed. It is emptied again when it fires, so a test can tell from it whether
	// a message came.
	std::function<void()> step;
	void send(uint32 b) override {
		RecordingMidiDriver::send(b);
		if (step) {
			// The step is copied and cleared before it is called: messages sent while it runs then
			// find nothing to do, and the function being run isn't the one that was just cleared.
			std::function<void()> once = step;
			step = nullptr;
			once();
		}
	}
};

// Stops all threads while sfPlayMusic is still at work in one of them. The interpreter must notice
// on return that its thread is gone, and the pass must not go on to the threads that were waiting
// behind it.
TEST_F(SagaScriptFunctionTest, AThreadStoppedByTheFunctionItCallsEndsThere) {
	using namespace Op;
	using namespace Saga;
	ScriptAssembler code;
	// sfPlayMusic of track 0, the first game's song resource 9.
	code.label("main").enter(0).constint(0).ccall(kCcallV, 1, 63).var(kIncV, kAddressCommon, 32).op(kReturnV);
	code.label("count").enter(0).var(kIncV, kAddressCommon, 34).op(kReturnV);
	GameSpec game;
	game.resources[9] = xmidiSongBytes({ 0xC0, 0x05, 0x90, 60, 100, 12, 60 });
	// The same song under a second number, so that one can be playing when the script starts the
	// other.
	game.resources[10] = game.resources[9];
	game.module = moduleSpec(code, { "main", "count" });
	writeRelease(0, gameFiles(game));
	_engine = start();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::Script &s = *_engine->_script;
	// The recording driver in place of the one init made.
	delete _engine->_music;
	// The music object goes before the driver it plays on. Both fields are filled again below, so
	// the engine is not left with pointers to deleted objects.
	delete _engine->_driver;
	StepOnFirstMessageDriver *driver = new StepOnFirstMessageDriver();
	_engine->_driver = driver;
	_engine->_music = new Saga::Music(_engine, sagaSystem().getMixer(), driver, 10);
	// A song already playing has channels, which the next song's start
	// sets up again.
	_engine->_music->play(10, Saga::kMusicLoop);
	// Lets time pass so that the song sends its first notes; the check after it proves that
	// channels are in use.
	sagaSystem().tickTimers(100);
	ASSERT_GT(driver->noteOns(), 0);
	// Armed only now, as the messages of the song already playing would have used it up before the
	// script ran.
	driver->step = [&] { s.stopAllThreads(); };

	// The newest thread is at the front, so main, created second, is the first to run.
	s.createThread(0, 1);  // runs after main, in the same pass
	s.createThread(0, 0);
	s.scheduleThreads(0);
	EXPECT_EQ(nullptr, driver->step) << "the song reached the driver";
	EXPECT_TRUE(_engine->_music->isPlaying()) << "the function did its work";
	EXPECT_TRUE(s.threads().empty());
	EXPECT_EQ(0, commonVar(32)) << "the stopped thread ran no further";
	EXPECT_EQ(0, commonVar(34)) << "the pass ended with the call";

	// The scripts go on: a new thread runs to its end.
	s.createThread(0, 1);
	// Offset 34 was 0 until now, so a 1 means count ran once in all, from the new thread and not
	// from the stopped one.
	s.scheduleThreads(0);
	EXPECT_EQ(1, commonVar(34));
}

// A stub takes its arguments off the stack and prints them in call order, so the line shows both
// the function reached and the order of its arguments.
TEST_F(SagaScriptFunctionTest, StubsLogTheirArguments) {
	using namespace Op;
	ScriptAssembler code;
	// The first argument ends on top.
	code.label("main").enter(0).constint(-1).constint(5).ccall(kCcallV, 2, 81).op(kReturnV);
	code.label("none").enter(0).ccall(kCcallV, 0, 103).op(kReturnV);
	code.label("long").enter(0);
	// Each argument prints as 6 characters and a separator of 2, about 480 for all sixty, well
	// past the 255 at which the line is cut.
	for (int i = 0; i < 60; ++i)
		code.constint(-30000);
	code.ccall(kCcallV, 60, 88).op(kReturnV);
	code.label("profile").enter(0).constint(7).ccall(kCcallV, 1, 48).op(kReturnV);
	Saga::Script &s = startGame(secondGame(), code, { "main", "none", "long", "profile" });
	// The debug level is global to the process, so it is put back at the end for the tests that
	// follow.
	const int debugLevel = gDebugLevel;
	gDebugLevel = 0;
	struct Case {
		uint16 entry;
		std::string line;
	} cases[] = {
		{ 0, "STUB: sfWaitFrames(5, -1)\n" },
		{ 1, "STUB: sf103()\n" },
		{ 3, "STUB: sfPsychicProfile(7)\n" },
	};
	// Output is captured around each single run, so engine start messages can't get into the
	// comparison.
	for (const Case &c : cases) {
		testing::internal::CaptureStdout();
		s.runThread(s.createThread(0, c.entry), 1000);
		EXPECT_EQ(c.line, testing::internal::GetCapturedStdout());
	}
	testing::internal::CaptureStdout();
	ScriptThread *longer = s.createThread(0, 2);
	s.runThread(longer, 1000);
	const std::string line = testing::internal::GetCapturedStdout();
	// Position 0 means the line starts with this text; the size check then covers where it ends.
	EXPECT_EQ(0u, line.find("STUB: sf88(-30000, -30000"));
	EXPECT_EQ(257u, line.size()) << "cut at 255 characters, then the parenthesis and the line end";
	EXPECT_TRUE(longer->_flags & Saga::kTFlagFinished);
	gDebugLevel = debugLevel;
}

TEST_F(SagaScriptFunctionTest, CallsPastTheTableAndColourCyclingAreFatal) {
	using namespace Op;
	ScriptAssembler code;
	// 105 equals the number of rows, which makes it the lowest number that is out of range.
	code.label("past").enter(0).ccall(kCcallV, 0, 105);
	// Number 24 is colour cycling in both tables, so the same script serves either game.
	code.label("cycle").enter(0).constint(1).ccall(kCcallV, 1, 24);
	code.label("first").enter(0).constint(9).ccall(kCcallV, 1, 73).var(kPutIntV, Saga::kAddressCommon, 32).op(kReturnV);
	struct Case {
		int row;
		uint16 entry;
		const char *message;
	} cases[] = {
		{ secondGame(), 0, "Invalid script function number \\(105\\)" },
		{ secondGame(), 1, "please report where it happened" },
		{ 0, 1, "please report where it happened" },
	};
	for (const Case &c : cases) {
		Saga::Script &s = startGame(c.row, code, { "past", "cycle", "first" });
		// The thread is created and run in the child process only, so this engine is still up
		// afterwards and has to be ended before the next start.
		EXPECT_DEATH(s.runThread(s.createThread(0, c.entry), 100), c.message) << c.row << " " << c.entry;
		_driver.endEngine();
	}
	// The first game's table has no functions of its own at 73 and 74.
	Saga::Script &s = startGame(0, code, { "past", "cycle", "first" });
	ScriptThread *thread = s.createThread(0, 2);
	s.runThread(thread, 100);
	// Reaching the finished flag shows that the call to row 73 returned and the script went on to
	// its end, unlike the fatal calls above.
	EXPECT_TRUE(thread->_flags & Saga::kTFlagFinished);
}

} // End of anonymous namespace
