/*
 * Runs the script functions for text, speech and portraits inside an engine that plays small
 * made-up game data, then checks the screen, the palette, the panel and the script threads. A test
 * first starts its engine into _engine, which the helpers read, so none of them may be called
 * earlier. Functions are reached either through an assembled scene script that the engine's own
 * threads run, or directly from the test with callScriptFunction. Where frames matter, the test
 * hands play() a list of steps, each a delay or a condition with the checks to run then. Tests
 * that need no frames call and check in sequence.
 */
#include "engines/saga/actor.h"
#include "engines/saga/font.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"

#include "common/debug.h"
#include "common/events.h"
#include "test/engines/saga/chapter_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/sprite_writer.h"
#include "test/engines/saga/strings_writer.h"

#include <string>
#include <vector>

using namespace SagaFixture;
using Saga::ScriptThread;

namespace {

// The rows of the functions, the same in both games where both have them.
enum {
	kPutString = 0,
	kWait = 1,
	kGetNumber = 20,
	kSimulSpeech = 35,
	kSetPortrait = 39,
	kSetProtagPortrait = 40,
	kSimulSpeech2 = 47,
	kPlacard = 48,
	kPlacardOff = 49,
	kScriptText = 59,
	kEraseDelta = 62,
	// From this number on, the tests call the functions only with the second game started; the
	// ones above are mostly tried in the first.
	kSetPortraitBgColor = 75,
	kSetSpeechBox = 100,
	kDebugShowData = 101,
	kDisableAbortSpeeches = 104
};

// Screen row where the first game's panel begins. The portrait tests add to it: kPanelY + 4 + 1
// gives row 153, one pixel inside a face.
const int kPanelY = 148;
// The room takes rows 0 to 136, so kSceneHeight - 1 is its last row and kSceneHeight serves as the
// excluded bottom of a Rect.
const int kSceneHeight = 137;
const byte kRoomColour = 7;

class SagaTextFunctionTest : public SagaEngineTest {
protected:
	// The room of room_game.h with the module's strings; the scene script's
	// code when given.
	Saga::SagaEngine *startInRoom(const ScriptAssembler *sceneScript = nullptr,
		std::vector<std::string> strings = { "zero", "PLACARD", "Hello there" }) {
		// The position in the list is the number a script passes: with the default strings, 1 is
		// "PLACARD" and 2 is "Hello there". A test that replaces the list has to keep the numbers
		// it calls with in step.
		GameSpec game = roomGame(sceneScript);
		game.moduleStrings = strings;
		return startGameIn(game, 1);
	}
	// The second game in chapter 3 of chapter_writer.h, no scene loaded;
	// chapter 6 is the same.
	Saga::SagaEngine *startInChapter() {
		GameSpec game;
		game.row = fullSecondGameRow();
		game.module = idleModuleSpec();
		addChapter(game, 3, ChapterSpec());
		addChapter(game, 6, ChapterSpec(), 400);
		writeRelease(game.row, gameFiles(game));
		Saga::SagaEngine *engine = start();
		// A failed start is passed on as null for the caller's ASSERT_NE to report, so the chapter
		// change has to be skipped here.
		if (engine)
			engine->_scene->changeScene(Saga::kChapterOnlyScene, 1, Saga::kTransitionNoFade, 3);
		return engine;
	}
	// A line of actor 2 while a script holds the interface, skippable as
	// far as the script goes, at the quickest reading speed.
	void speakWithTheInterfaceLocked() {
		_engine->_readingSpeed = 0;
		// Both conditions for a skip are set before the line starts: the script allows it here,
		// and a test then adds or lifts the interface's own block with setSpeechSkipBlocked.
		_engine->_script->_skipAllowed = true;
		_engine->_interface->lock();
		// This is string 2 in colour 44 about the point (100, 60). The mode reads kPanelNull from
		// the lock on, which the callers check.
		callScriptFunction(_engine, kScriptText, { 2, 0, 44, 100, 60 });
	}
	// Reads a script variable as two bytes, low byte first. The cast to int16 matters for negative
	// results: bytes FF FF come back as -1, which the number test expects when the player gives
	// up. Offsets count bytes, so neighbouring variables are 2 apart, as 32, 34 and 36 are.
	int16 commonVar(int offset) {
		const byte *at = _engine->_script->commonBuffer() + offset;
		return (int16)(at[0] | (at[1] << 8));
	}
	// Adds a last step that quits, 50 after the test's own last one, so the game loop ends and
	// play() can return. The steps capture the test's locals by reference; that holds because they
	// run inside this call, while those locals still exist.
	void play(std::vector<GameDriver::Step> steps) {
		steps.push_back(_driver.after(50, [&] { _driver.quit(); }));
		const GameDriver::Result r = _driver.play(steps);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
	static byte pixel(int x, int y) { return sagaSystem().screenPixel(x, y); }
	// Counts the pixels of one palette index on the screen. The right and bottom edges are
	// excluded, so Rect(0, 0, 320, 30) covers rows 0 to 29. Tests ask for more than 0 or exactly
	// 0, which keeps them independent of the shapes of the letters.
	static int inkIn(const Common::Rect &rect, int colour) {
		int ink = 0;
		for (int y = rect.top; y < rect.bottom; ++y)
			for (int x = rect.left; x < rect.right; ++x)
				ink += pixel(x, y) == colour;
		return ink;
	}
	// Turns a rectangle into plain numbers that EXPECT_EQ can compare and print when they differ.
	static std::vector<int> corners(const Common::Rect &r) { return { r.left, r.top, r.right, r.bottom }; }
	// Row of the second game in the table of descriptions. The first game's tests use row 0.
	static int secondGame() { return rowOf(Saga::kGameTypeSecond, Common::EN_ANY); }

	// Null until a test has started an engine. Tests that start one per case end it with
	// _driver.endEngine() and must assign this again before the next use.
	Saga::SagaEngine *_engine = nullptr;
};

// The script reports its progress in common variable 32: it becomes 1 once the placard call has
// let the thread go on, and 2 once the placard is down. The steps wait for those values, not for a
// fixed time, so they don't depend on how long the fades take.
TEST_F(SagaTextFunctionTest, APlacardCoversTheRoomWithItsTextUntilTheScriptTakesItDown) {
	using namespace Op;
	ScriptAssembler code;
	code.label("none").enter(0).op(kReturnV);
	// The wait between the two calls keeps the placard up long enough for the step that looks at
	// it.
	code.label("scene").enter(0).constint(1).ccall(kCcallV, 1, kPlacard).var(kIncV, Saga::kAddressCommon, 32)
		.constint(36).ccall(kCcallV, 1, kWait)
		.ccall(kCcallV, 0, kPlacardOff).var(kIncV, Saga::kAddressCommon, 32).op(kReturnV);
	_engine = startInRoom(&code);
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	const int white = engine->KnownColor2ColorId(Saga::kKnownColorBrightWhite);
	const int black = engine->KnownColor2ColorId(Saga::kKnownColorBlack);
	// Rows 40 to 99 lie about the middle of the 137 rows of the room, near row 68, where a centred
	// text has to fall.
	const Common::Rect textBand(0, 40, 320, 100);
	play({
		_driver.after(100, [&] {
			// The mode has changed while the variable is still 0: the panel switches early, and
			// the thread is held until the rest has happened.
			EXPECT_EQ(Saga::kPanelPlacard, engine->_interface->getMode());
			EXPECT_EQ(0, commonVar(32)) << "the thread waits for the placard's events";
			EXPECT_FALSE(sagaSystem().cursor().visible);
		}),
		_driver.when([&] { return commonVar(32) == 1; }, [&] {
			EXPECT_TRUE(engine->_render->getFlags() & Saga::RF_PLACARD);
			EXPECT_EQ(138, pixel(5, 5)) << "the room is filled";
			EXPECT_EQ(138, pixel(315, kSceneHeight - 1));
			EXPECT_GT(inkIn(textBand, white), 0) << "the text in white";
			EXPECT_GT(inkIn(textBand, black), 0) << "with its outline";
			EXPECT_EQ(0, inkIn(Common::Rect(0, 0, 320, 30), white)) << "centred on the room's height";
			// A palette entry takes four bytes, so 200 * 4 is the first byte of entry 200. A
			// palette still faded to black would hold 0 there.
			EXPECT_EQ(200, engine->_gfx->getCurrentPalette()[200 * 4]) << "faded in again";
			EXPECT_STREQ("", engine->_interface->statusText());
		}),
		_driver.when([&] { return commonVar(32) == 2; }, [&] {
			EXPECT_FALSE(engine->_render->getFlags() & Saga::RF_PLACARD);
			EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode()) << "the mode from before";
			EXPECT_TRUE(engine->_scene->textList().empty());
			EXPECT_TRUE(sagaSystem().cursor().visible);
		}),
		_driver.after(50, [&] {
			// The pixels are checked a step later than the flags, since the variable can reach 2
			// before a frame without the placard has been drawn.
			EXPECT_EQ(kRoomColour, pixel(5, 5)) << "the room again";
			EXPECT_EQ(0, inkIn(textBand, white));
		}),
	});
}

TEST_F(SagaTextFunctionTest, APlacardTakenDownByAnotherThreadBeforeItShowsLeavesNoText) {
	_engine = startInRoom();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	ScriptThread *shower = nullptr;
	ScriptThread *taker = nullptr;
	play({
		_driver.after(100, [&] {
			// Both in one frame, before any of the placard's events ran: the
			// taking down waits behind the putting up.
			callScriptFunction(engine, kPlacard, { 1 }, &shower);
			callScriptFunction(engine, kPlacardOff, {}, &taker);
			ASSERT_NE(nullptr, shower);
			ASSERT_NE(nullptr, taker);
			// With the finished mark cleared, the threads count as live while the placard's events
			// are queued, as the thread of a real script would.
			shower->_flags &= ~Saga::kTFlagFinished;
			taker->_flags &= ~Saga::kTFlagFinished;
		}),
		_driver.after(1500, [&] {
			// Both chains have had time to run by now. A removal that ran ahead of the display
			// would have left the text in the list.
			EXPECT_TRUE(engine->_scene->textList().empty()) << "nothing left to show";
			EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode());
			EXPECT_FALSE(engine->_render->getFlags() & Saga::RF_PLACARD) << "the room again";
			EXPECT_TRUE(sagaSystem().cursor().visible);
		}),
	});
}

TEST_F(SagaTextFunctionTest, APlacardTakenDownInTheNextSceneRemovesNoOtherText) {
	_engine = startInRoom();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	Saga::Scene &scene = *engine->_scene;
	ScriptThread *shower = nullptr;
	ScriptThread *taker = nullptr;
	// Kept for its address alone. Once the scene has changed, the entry is gone and the pointer
	// may only be compared, never followed.
	const Saga::TextListEntry *placard = nullptr;
	play({
		_driver.after(100, [&] {
			callScriptFunction(engine, kPlacard, { 1 }, &shower);
			ASSERT_NE(nullptr, shower);
			shower->_flags &= ~Saga::kTFlagFinished;
		}),
		_driver.after(1000, [&] {
			ASSERT_EQ(1u, scene.textList().size()) << "the placard is up";
			placard = &scene.textList().front();
			// The room changes under the placard, freeing its text; the next
			// scene's first text may well take the freed text's place.
			scene.changeScene(1, 0, Saga::kTransitionNoFade);
			Saga::TextListEntry text;
			text.text = "the next room's";
			scene.addTextEntry(text);
			// The placard's saved mode outlives the scene change, so this call passes the check
			// that stops a taking down with no placard up.
			callScriptFunction(engine, kPlacardOff, {}, &taker);
			ASSERT_NE(nullptr, taker);
			taker->_flags &= ~Saga::kTFlagFinished;
			// The placard's text went with the room: the chain names no text,
			// neither the freed one nor whichever now sits where it was.
			int removes = 0;
			// The queue lists the heads of chains only. The step for the text sits somewhere
			// behind a head, so each chain has to be followed to its end.
			for (const Saga::Event *head : engine->_events->queuedEvents())
				for (const Saga::Event *e = head; e; e = e->chain)
					if (e->code == Saga::kTextEvent && e->op == Saga::kEventRemove) {
						++removes;
						EXPECT_EQ(nullptr, e->data) << (e->data == placard ? "the freed placard" : "another text");
					}
			// The count keeps the check inside the loop from passing merely because no such event
			// was queued.
			EXPECT_EQ(1, removes) << "the chain still has its step for the text";
		}),
		_driver.after(1500, [&] {
			ASSERT_EQ(1u, scene.textList().size()) << "the next room's text stays";
			EXPECT_STREQ("the next room's", scene.textList().front().text);
			EXPECT_FALSE(engine->_render->getFlags() & Saga::RF_PLACARD);
			EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode());
		}),
	});
}

// Queues an event for an entry that has already been removed, with a second entry of the same
// wording beside it. Matching by wording or by position would hit the second one: a display would
// set its flag, and a remove would leave the list empty instead of with one entry.
TEST_F(SagaTextFunctionTest, ATextEventWhoseTextIsGoneDoesNothing) {
	_engine = startInRoom();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::Scene &scene = *_engine->_scene;
	Saga::TextListEntry text;
	text.text = "gone";
	for (int op : { Saga::kEventDisplay, Saga::kEventRemove }) {
		Saga::TextListEntry *entry = scene.addTextEntry(text);
		Saga::TextListEntry *kept = scene.addTextEntry(text);
		scene.removeTextEntry(entry);
		runOneShotEvent(_engine, Saga::kTextEvent, op, entry);
		ASSERT_EQ(1u, scene.textList().size()) << op;
		EXPECT_FALSE(scene.textList().front().display) << op << ": the other text is left alone";
		// Empties the list again, so that the next operation also starts from nothing and the
		// count of 1 holds for it.
		scene.removeTextEntry(kept);
	}
}

// Each case makes its calls in order and expects the process to stop with the given message. For
// the joint speeches the arguments are the string, the number of speakers, the flags where the
// function takes them, then the speakers: 9 of them, reported as 0x9. With three strings numbered
// 0 to 2, string 3 is the first past the end. In the case of two placards the first call is valid
// and saves the mode, and the second finds it already saved.
TEST_F(SagaTextFunctionTest, DamagedCallsStop) {
	struct Case {
		const char *what;
		int row;
		std::vector<std::vector<int16>> calls;  // function number, then its arguments
		// Searched for as a regular expression in what the dying process writes to stderr, so
		// characters special to one would need escaping.
		const char *message;
	} cases[] = {
		{ "nine joint speakers", 0, { { kSimulSpeech, 2, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
			"sfSimulSpeech actorsCount=0x9 exceed ACTOR_SPEECH_ACTORS_MAX" },
		{ "nine with flags", 0, { { kSimulSpeech2, 2, 9, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
			"sfSimulSpeech2 actorsCount=0x9 exceed ACTOR_SPEECH_ACTORS_MAX" },
		{ "a string past the module's", 0, { { kScriptText, 3, 0, 1, 100, 50 } }, "StringList::getString wrong index 0x3" },
		{ "two placards", 0, { { kPlacard, 1 }, { kPlacard, 1 } }, "_savedMode == -1" },
		{ "a placard taken down that is not up", 0, { { kPlacardOff } }, "_savedMode != -1" },
	};
	for (const Case &c : cases) {
		_engine = startInRoom();
		ASSERT_NE(nullptr, _engine) << _driver.lastError();
		// The calls run in a child process. The engine of this process is untouched by them and
		// still has to be ended below before the next case starts one.
		EXPECT_DEATH(
			{
				for (const std::vector<int16> &call : c.calls)
					callScriptFunction(_engine, call[0], std::vector<int16>(call.begin() + 1, call.end()));
			},
			c.message)
			<< c.what;
		_driver.endEngine();
	}
}

TEST_F(SagaTextFunctionTest, ScriptTextIsSpokenWithoutAnActorAtItsPointOrInTheScriptsBox) {
	_engine = startInRoom();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	Saga::Actor &actors = *engine->_actor;
	const int colour = 44;
	play({
		_driver.after(100, [&] {
			// A thread that waits for speech is woken by the new text.
			ScriptThread *waiting = engine->_script->createThread(0, 0);
			// Nothing but the speech wait holds this thread, so a cleared waiting flag after the
			// call shows that the new text released it.
			waiting->wait(Saga::kWaitTypeSpeech);
			callScriptFunction(engine, kScriptText, { 2, 0, colour, 100, 60 });
			EXPECT_FALSE(waiting->_flags & Saga::kTFlagWaiting);
			const Saga::ActiveSpeech &speech = actors.speech();
			// Speaker 0 stands for no actor, and voice -1 for a line that is shown but not heard.
			EXPECT_EQ(0, speech.speakers[0]);
			EXPECT_EQ(-1, speech.voiceResource);
			EXPECT_EQ(colour, speech.lineColor[0]);
			EXPECT_EQ(engine->KnownColor2ColorId(Saga::kKnownColorBlack), speech.edgeColor[0]);
			Saga::Font &font = *engine->_font;
			const int width = font.textWidth(font.fontIdFor(Saga::kKnownFontScript), "Hello there", 0, Saga::kFontOutline);
			// The box is centred on the point in whole pixels. A width of 61 would give left 100 -
			// 30 = 70 and right 70 + 61 = 131; rows 54 to 66 are 6 either side of 60.
			EXPECT_EQ(corners(Common::Rect(100 - width / 2, 54, 100 - width / 2 + width, 66)), corners(speech.layoutBox));
		}),
		_driver.after(50, [&] {
			EXPECT_GT(inkIn(Common::Rect(60, 50, 140, 70), colour), 0) << "the text about its point";
			EXPECT_EQ(0, inkIn(Common::Rect(0, 0, 320, 45), colour));
			// Once this box is set, it decides the place and the point in the call no longer does:
			// the same arguments now put the text at the top right.
			actors._scriptSpeechBox = Common::Rect(200, 10, 300, 30);
			callScriptFunction(engine, kScriptText, { 2, 0, colour, 100, 60 });
		}),
		_driver.after(50, [&] {
			EXPECT_GT(inkIn(Common::Rect(200, 10, 300, 30), colour), 0) << "in the script's box";
			// This also shows that the new line replaced the first one about (100, 60), which
			// would still have left ink here.
			EXPECT_EQ(0, inkIn(Common::Rect(0, 40, 320, kSceneHeight), colour));
		}),
	});
}

// Calls the joint speech functions through the function table with a hand-made stack and voice
// table, and checks which voice the line gets. Entries 1 to 4000 name a voice; 0 and 4001 give -1,
// as do a missing array and a string past the table. In the second game the function without flags
// also refuses string 338, the last in the table, while 337 works; the function with flags accepts
// 338.
TEST_F(SagaTextFunctionTest, JointSpeechTakesItsVoiceFromTheThreadsTable) {
	// There are 340 strings against 339 voice entries, so string 339 exists as text but has no
	// entry. All read alike, so one check of the line serves every case.
	std::vector<std::string> strings(340, "All of us");
	struct Case {
		const char *what;
		int row;
		int function;
		int16 string;
		bool withArray;
		uint16 entry;  // the voice table's entry for the string
		int voice;
		int flags;
	} cases[] = {
		{ "a voice", 0, kSimulSpeech, 2, true, 120, 120, 0 },
		{ "no voice array", 0, kSimulSpeech, 2, false, 120, -1, 0 },
		{ "entry 0", 0, kSimulSpeech, 2, true, 0, -1, 0 },
		{ "entry 4001", 0, kSimulSpeech, 2, true, 4001, -1, 0 },
		{ "entry 4000", 0, kSimulSpeech, 2, true, 4000, 4000, 0 },
		{ "a string past the table", 0, kSimulSpeech, 339, true, 120, -1, 0 },
		{ "with flags", 0, kSimulSpeech2, 2, true, 120, 120, 5 },
		{ "the second game's string 338", secondGame(), kSimulSpeech, 338, true, 120, -1, 0 },
		{ "the second game's string 337", secondGame(), kSimulSpeech, 337, true, 120, 120, 0 },
		{ "with flags, string 338", secondGame(), kSimulSpeech2, 338, true, 120, 120, 5 },
	};
	for (const Case &c : cases) {
		GameSpec game;
		game.row = c.row;
		game.module = idleModuleSpec();
		game.moduleStrings = strings;
		writeRelease(c.row, gameFiles(game));
		_engine = start();
		ASSERT_NE(nullptr, _engine) << _driver.lastError();
		// The filler 7 is itself a valid voice, so a lookup in the wrong slot shows up as 7
		// instead of the expected number.
		std::vector<uint16> voices(339, 7);
		// String 339 has no slot of its own, so its entry goes into slot 0, where a lookup must
		// not find it.
		voices[c.string < 339 ? c.string : 0] = c.entry;
		Saga::VoiceTable table;
		table.count = (uint16)voices.size();
		// The count stays 339 even without the array, so the function has to notice the null
		// pointer itself.
		table.voices = c.withArray ? voices.data() : nullptr;
		Saga::Script &script = *_engine->_script;
		ScriptThread *thread = script.createThread(0, 0);
		// The thread only borrows this local table. The pointer is cleared again before the engine
		// ends and the table goes out of scope.
		thread->_voiceLUT = &table;
		// Nobody speaks: the voice does not depend on who does.
		std::vector<int16> args = { c.string };
		const std::vector<int16> speakers;
		args.push_back((int16)speakers.size());
		if (c.function == kSimulSpeech2)
			args.push_back((int16)c.flags);
		args.insert(args.end(), speakers.begin(), speakers.end());
		args.push_back(555);  // not an actor: it stays
		// Pushed from last to first, so that the string is popped first and 555 lies deepest. For
		// string 2 without flags the pushes are 555, 0, 2. With a count of 0 speakers, 555 must
		// still be there afterwards.
		for (auto it = args.rbegin(); it != args.rend(); ++it)
			thread->push(*it);
		bool stop = false;
		(script.*script.scriptFunction(c.function).function)(thread, (int)args.size(), stop);
		const Saga::ActiveSpeech &speech = _engine->_actor->speech();
		EXPECT_EQ(c.voice, speech.voiceResource) << c.what;
		EXPECT_EQ(c.flags, speech.speechMode) << c.what;
		EXPECT_EQ((int)speakers.size(), speech.speakerCount) << c.what;
		EXPECT_STREQ("All of us", speech.lines[0]) << c.what;
		EXPECT_EQ(555, thread->pop()) << c.what << ": only the speakers are taken";
		EXPECT_TRUE(thread->_flags & Saga::kTFlagWaiting) << c.what;
		EXPECT_EQ(Saga::kWaitTypeSpeech, thread->_waitKind) << c.what;
		thread->_voiceLUT = nullptr;
		_driver.endEngine();
	}
}

TEST_F(SagaTextFunctionTest, JointSpeechIsDrawnAboveEachSpeakerWithoutOutline) {
	_engine = startInRoom(nullptr, { "zero", "one", "We all say this" });
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	int speech = -1;
	play({
		_driver.after(100, [&] {
			speech = engine->_actor->protagonist()->_textColor;
			ScriptThread *thread;
			// String 2 with two speakers, both of them 1, which is the protagonist here.
			callScriptFunction(engine, kSimulSpeech, { 2, 2, 1, 1 }, &thread);
		}),
		_driver.after(100, [&] {
			// The protagonist stands at (40, 100): the line 58 pixels above.
			EXPECT_GT(inkIn(Common::Rect(0, 40, 140, 55), speech), 0);
			EXPECT_EQ(0, inkIn(Common::Rect(0, 0, 320, 40), engine->KnownColor2ColorId(Saga::kKnownColorBlack)))
				<< "no outline";
		}),
		_driver.after(50, [&] {
			// Nobody: the line is timed but not drawn.
			callScriptFunction(engine, kSimulSpeech, { 2, 0 });
		}),
		_driver.after(100, [&] {
			EXPECT_TRUE(engine->_actor->isSpeaking());
			EXPECT_EQ(0, inkIn(Common::Rect(0, 0, 320, kSceneHeight), speech));
			// Text on the right, then one speaker alone: the line goes above
			// him, not where the text was.
			callScriptFunction(engine, kScriptText, { 2, 0, 44, 250, 120 });
		}),
		_driver.after(100, [&] { callScriptFunction(engine, kSimulSpeech, { 2, 1, 1 }); }),
		_driver.after(100, [&] {
			EXPECT_GT(inkIn(Common::Rect(0, 10, 140, 45), speech), 0);
			// The earlier text stood about x = 250. Ink in the speaker's colour right of 160 would
			// mean the line had kept that place.
			EXPECT_EQ(0, inkIn(Common::Rect(160, 0, 320, kSceneHeight), speech));
		}),
	});
}

// The interface itself takes Escape while a script holds it: the speeches
// end unless the script forbids it, and no other key is taken.
TEST_F(SagaTextFunctionTest, TheLockedInterfaceTakesOnlyEscapeAndEndsTheSpeeches) {
	_engine = startInRoom();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	Saga::Interface &panel = *engine->_interface;
	play({
		_driver.after(100, [&] {
			speakWithTheInterfaceLocked();
			ASSERT_EQ(Saga::kPanelNull, panel.getMode());
			// The return value tells whether the key was taken, not whether a speech ended: Escape
			// returns true below even while skipping is blocked.
			EXPECT_FALSE(panel.onKey('a'));
			// The blocked case has to come first, as the Escape that works ends the speech both
			// cases need.
			panel.setSpeechSkipBlocked(true);
			EXPECT_TRUE(panel.onKey(Common::KEYCODE_ESCAPE));
		}),
		_driver.after(100, [&] {
			EXPECT_FALSE(engine->_script->_skipSpeech);
			EXPECT_TRUE(engine->_actor->isSpeaking());
			panel.setSpeechSkipBlocked(false);
			EXPECT_TRUE(panel.onKey(Common::KEYCODE_ESCAPE));
		}),
		_driver.after(100, [&] {
			EXPECT_TRUE(engine->_script->_skipSpeech);
			EXPECT_FALSE(engine->_actor->isSpeaking());
		}),
	});
}

// Sends Escape as a real key press through the event queue, where the test before calls the
// interface directly, so the way from the keyboard to the panel is covered too.
TEST_F(SagaTextFunctionTest, EscapeLeavesASpeechTheScriptMadeUnskippable) {
	_engine = startInRoom();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	Saga::Interface &panel = *engine->_interface;
	play({
		_driver.after(100, [&] {
			speakWithTheInterfaceLocked();
			panel.setSpeechSkipBlocked(true);
			_driver.key(Common::KEYCODE_ESCAPE, Common::KEYCODE_ESCAPE);
		}),
		_driver.after(100, [&] {
			EXPECT_FALSE(engine->_script->_skipSpeech);
			EXPECT_TRUE(engine->_actor->isSpeaking());
			panel.setSpeechSkipBlocked(false);
			_driver.key(Common::KEYCODE_ESCAPE, Common::KEYCODE_ESCAPE);
		}),
		_driver.after(100, [&] {
			EXPECT_TRUE(engine->_script->_skipSpeech);
			EXPECT_FALSE(engine->_actor->isSpeaking());
		}),
	});
}

TEST_F(SagaTextFunctionTest, ANumberIsTypedOnTheStatusLineWhileNoThreadRuns) {
	using namespace Op;
	ScriptAssembler code;
	// The thread created during the typing runs this code. Variable 36 therefore counts whether it
	// has had a turn.
	code.label("none").enter(0).var(kIncV, Saga::kAddressCommon, 36).op(kReturnV);
	// kCcall leaves the function's result for kPutIntV to store: the first number goes into
	// variable 32, the second into 34.
	code.label("scene").enter(0).ccall(kCcall, 0, kGetNumber).var(kPutIntV, Saga::kAddressCommon, 32)
		.ccall(kCcall, 0, kGetNumber).var(kPutIntV, Saga::kAddressCommon, 34).op(kReturnV);
	_engine = startInRoom(&code);
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	Saga::Interface &panel = *engine->_interface;
	// Queues one key press for each character. The engine takes one a frame, so the checks have to
	// wait for as many frames as there are keys.
	auto type = [&](const char *keys) {
		for (const char *k = keys; *k; ++k)
			_driver.key(*k, *k);
	};
	play({
		_driver.after(100, [&] {
			ASSERT_TRUE(panel.isNumberInput());
			EXPECT_STREQ("", panel.statusText());
			// Created while the prompt is open, so it would run in the next frame if typing did
			// not hold back all threads.
			engine->_script->createThread(0, 0);
			type("1z2ab");
			_driver.key(Common::KEYCODE_BACKSPACE, Common::KEYCODE_BACKSPACE);
		}),
		_driver.after(400, [&] {
			EXPECT_STREQ("1z2a", panel.statusText()) << "every key goes to the number, one a frame";
			EXPECT_FALSE(engine->_render->getFlags() & Saga::RF_RENDERPAUSE) << "z is typed, not the pause";
			EXPECT_EQ(0, commonVar(36)) << "the new thread has not run";
			_driver.key(Common::KEYCODE_RETURN, Common::KEYCODE_RETURN);
		}),
		_driver.when([&] { return panel.isNumberInput() && commonVar(32) != 0; }, [&] {
			// The step waits for both conditions because the first prompt alone meets
			// isNumberInput(). A stored 1 together with an open prompt means that the second
			// question is being asked, so the 7 goes to it.
			EXPECT_EQ(1, commonVar(32)) << "the leading number of 1z2a";
			EXPECT_EQ(1, commonVar(36)) << "the threads ran again";
			type("7");
			_driver.key(Common::KEYCODE_ESCAPE, Common::KEYCODE_ESCAPE);
		}),
		_driver.after(200, [&] {
			EXPECT_FALSE(panel.isNumberInput());
			// Escape drops the 7 typed before it and hands the script -1, which typed digits
			// cannot produce.
			EXPECT_EQ(-1, commonVar(34)) << "given up";
			EXPECT_EQ(0, panel.numberInputState());
		}),
	});
}

// Answers the function by hand, without frames. It takes two calls for a number: the first opens
// the prompt and puts the thread to wait, the second, after Return, collects the result and closes
// the prompt.
TEST_F(SagaTextFunctionTest, TheTypedNumberIsItsLeadingDigits) {
	_engine = startInRoom();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::Interface &panel = *_engine->_interface;
	// Reading stops at the first character that is not a digit, a leading space included, so " 5"
	// and "ab12" give 0. A number too large for int16 is held at 32767, as 99999999 shows.
	struct Case {
		std::string keys;
		int16 number;
	} cases[] = {
		{ "12ab", 12 }, { "ab12", 0 }, { "", 0 }, { " 5", 0 }, { "007", 7 }, { "99999999", 32767 },
	};
	for (const Case &c : cases) {
		ScriptThread *thread;
		EXPECT_EQ(-99, callScriptFunction(_engine, kGetNumber, {}, &thread)) << "no result yet";
		EXPECT_EQ(Saga::kWaitTypeStatusTextInput, thread->_waitKind);
		ASSERT_TRUE(panel.isNumberInput());
		for (char k : c.keys)
			EXPECT_TRUE(panel.onKey(k));
		panel.onKey(Common::KEYCODE_RETURN);
		EXPECT_FALSE(thread->_flags & Saga::kTFlagWaiting) << "the interface woke it";
		EXPECT_EQ(c.number, callScriptFunction(_engine, kGetNumber, {})) << c.keys;
		EXPECT_FALSE(panel.isNumberInput());
	}
	// No more than the status line holds.
	callScriptFunction(_engine, kGetNumber, {});
	for (int i = 0; i < 200; ++i)
		panel.onKey('1');
	// Of the 200 keys, 127 are kept and the rest are dropped; the prompt stays open for the checks
	// below.
	EXPECT_EQ(127u, strlen(panel.numberInputText()));
	// Threads stopped while the player types stay, stopped, until the number
	// is in.
	ScriptThread *asking = _engine->_script->createThread(0, 0);
	asking->wait(Saga::kWaitTypeStatusTextInput);
	// The prompt is still open here, so the thread is marked aborted but kept in the list.
	_engine->_script->stopAllThreads();
	EXPECT_FALSE(_engine->_script->threads().empty());
	EXPECT_TRUE(asking->_flags & Saga::kTFlagAborted);
	EXPECT_TRUE(panel.isNumberInput());
	panel.onKey(Common::KEYCODE_RETURN);
	EXPECT_FALSE(panel.isNumberInput());
	// With the prompt closed, a single pass of the scheduler clears out the aborted threads, even
	// with no time gone by.
	_engine->_script->scheduleThreads(0);
	EXPECT_TRUE(_engine->_script->threads().empty());
}

// Takes the number of rows from the script itself, so each game's table is walked to its own end,
// and the message names the row that has no function.
TEST_F(SagaTextFunctionTest, EveryRowOfBothTablesHasItsFunction) {
	for (int row : { 0, secondGame() }) {
		GameSpec game;
		game.row = row;
		game.module = idleModuleSpec();
		writeRelease(row, gameFiles(game));
		_engine = start();
		ASSERT_NE(nullptr, _engine) << _driver.lastError();
		const Saga::Script &script = *_engine->_script;
		for (int number = 0; number < script.scriptFunctionCount(); ++number)
			EXPECT_TRUE(script.scriptFunction(number).function != nullptr) << row << " #" << number;
		_driver.endEngine();
	}
}

TEST_F(SagaTextFunctionTest, PutStringPrintsItsString) {
	_engine = startInRoom();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	// The level is global and outlives this test, so it is put back at the end. EXPECT_EQ does not
	// leave the function on a failure, so the restoring line is reached either way.
	const int debugLevel = gDebugLevel;
	gDebugLevel = 0;
	testing::internal::CaptureStdout();
	callScriptFunction(_engine, kPutString, { 2 });
	EXPECT_EQ("sfPutString: Hello there\n", testing::internal::GetCapturedStdout());
	gDebugLevel = debugLevel;
}

TEST_F(SagaTextFunctionTest, EraseDeltaPutsTheRoomBackIntoTheBackground) {
	_engine = startInRoom();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	play({
		_driver.after(100, [&] {
			Saga::Surface &background = *engine->_render->getBackGroundSurface();
			background.fillRect(Common::Rect(10, 10, 30, 30), 99);
		}),
		_driver.after(50, [&] {
			// The frame has copied the patch from the background to the screen, so a wrong
			// background would stay visible until something repaired it.
			EXPECT_EQ(99, pixel(20, 20)) << "drawn from the background";
			callScriptFunction(engine, kEraseDelta, {});
			// The background is checked right after the call and the screen a step later, because
			// the screen follows with the next frame.
			EXPECT_EQ(kRoomColour, *(const byte *)engine->_render->getBackGroundSurface()->getBasePtr(20, 20));
		}),
		_driver.after(50, [&] { EXPECT_EQ(kRoomColour, pixel(20, 20)); }),
	});
}

// Faces of 4 x 4 pixels: the protagonist's in colours 50 and 51, the
// speakers' of the scene in 60 and 61.
class SagaPortraitFunctionTest : public SagaTextFunctionTest {
protected:
	// Swaps portraits, scene faces and the conversation panel into the room's data before it is
	// started. Each face is a single colour, so one pixel inside it tells which face is drawn.
	void startWithFaces() {
		using namespace Room;
		GameSpec game = roomGame();
		const Saga::GameResourceNumbers &numbers = *Saga::description(0).resourceNumbers;
		game.resources[numbers.portraitSprites] =
			spriteListBytes({ { 0, 0, 4, 4, Bytes(16, 50) }, { 0, 0, 4, 4, Bytes(16, 51) } }, false, false);
		game.resources[kSpeakerFaces] =
			spriteListBytes({ { 0, 0, 4, 4, Bytes(16, 60) }, { 0, 0, 4, 4, Bytes(16, 61) } }, false, false);
		// The scene's own list is rewritten so that it names the faces as well; the sprite
		// resource alone would not tie them to the scene.
		game.resources[kResourceList] = sceneResourceListBytes({ { (uint16)kBackground, kTypeBackground },
			{ (uint16)kMask, kTypeMask }, { (uint16)kEntryList, kTypeEntry }, { (uint16)kSpeakerFaces, kTypeFaces } },
			false);
		// The picture is filled with colour 33, which none of the faces use, so panel and face can
		// be told apart.
		game.resources[numbers.conversationPanelImage] = imageBytes(320, 52, Bytes(768, 0), Bytes(320 * 52, 33), false);
		_engine = startGameIn(game, 1);
	}
};

TEST_F(SagaPortraitFunctionTest, ThePortraitsShowBesideThePanelAsTheScriptSetsThem) {
	startWithFaces();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	Saga::Interface &panel = *engine->_interface;
	// The points are (6, 153) and (275, 153), one pixel inside the faces' top left corners at (5,
	// 152) and (274, 152).
	const Common::Point left(5 + 1, kPanelY + 4 + 1), right(274 + 1, kPanelY + 4 + 1);
	play({
		_driver.after(100, [&] {
			ASSERT_EQ(Saga::kPanelMain, panel.getMode());
			EXPECT_EQ(50, pixel(left.x, left.y));
			EXPECT_NE(60, pixel(right.x, right.y)) << "the inventory has the right side";
			callScriptFunction(engine, kSetProtagPortrait, { 1 });
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(51, pixel(left.x, left.y));
			panel.setMode(Saga::kPanelConverse);
			callScriptFunction(engine, kSetPortrait, { 1 });
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(51, pixel(left.x, left.y));
			EXPECT_EQ(61, pixel(right.x, right.y)) << "the other speaker in a conversation";
			// Row 190 is 190 - 148 = 42 rows into the panel's 52, clear of both faces.
			EXPECT_EQ(33, pixel(300, 190)) << "on the conversation panel's picture";
			// A script holding the conversation keeps both faces up.
			panel.lock();
			// The scene has faces 0 and 1 only. Number 7 falls back to 0, so the colour returns
			// from 61 to 60.
			callScriptFunction(engine, kSetPortrait, { 7 });
		}),
		_driver.after(50, [&] {
			EXPECT_EQ(Saga::kPanelNull, panel.getMode());
			EXPECT_EQ(60, pixel(right.x, right.y)) << "a face past the scene's list is its first";
			EXPECT_EQ(0, panel.rightPortrait());
			EXPECT_EQ(51, pixel(left.x, left.y));
		}),
	});
}

// The faces are painted by the call itself: a mode whose frames leave the
// panel alone would otherwise keep the old face.
TEST_F(SagaPortraitFunctionTest, SettingAPortraitPaintsItAtOnce) {
	startWithFaces();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	Saga::Interface &panel = *engine->_interface;
	const Saga::Surface &backBuffer = engine->_gfx->getBackBuffer();
	// Reads the back buffer and not the screen. All checks sit in one step, so no frame can come
	// between a call and its check and do the painting instead.
	auto back = [&](int x, int y) { return *(const byte *)backBuffer.getBasePtr(x, y); };
	const Common::Point left(5 + 1, kPanelY + 4 + 1), right(274 + 1, kPanelY + 4 + 1);
	play({
		_driver.after(100, [&] {
			ASSERT_EQ(Saga::kPanelMain, panel.getMode());
			ASSERT_EQ(50, back(left.x, left.y));
			callScriptFunction(engine, kSetProtagPortrait, { 1 });
			EXPECT_EQ(51, back(left.x, left.y)) << "the protagonist's new face, before any frame";
			panel.setMode(Saga::kPanelConverse);
			// The mode change has itself painted the right face by now, so the 61 below can only
			// come from the call.
			ASSERT_EQ(60, back(right.x, right.y));
			callScriptFunction(engine, kSetPortrait, { 1 });
			EXPECT_EQ(61, back(right.x, right.y)) << "the other speaker's new face, before any frame";
		}),
	});
}

// The interface sets the portrait's colour whenever it paints, a fade into
// the room included; only a fade out paints nothing.
TEST_F(SagaTextFunctionTest, ThePortraitColourFollowsTheBarometerWhileTheRoomFadesIn) {
	_engine = startInChapter();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	Saga::Interface &panel = *engine->_interface;
	panel.setMode(Saga::kPanelMain);
	callScriptFunction(engine, kSetPortraitBgColor, { 200, 100, 50 });
	engine->_barometer = 128;
	panel.setFadeMode(Saga::kFadeIn);
	panel.redraw();
	const byte *entry = engine->_gfx->getCurrentPalette() + 254 * 4;
	// The colour is scaled by 128 / 256: 200, 100, 50 become 100, 50, 25.
	EXPECT_EQ((std::vector<int>{ 100, 50, 25 }), (std::vector<int>{ entry[0], entry[1], entry[2] }));
	panel.setFadeMode(Saga::kNoFade);
}

TEST_F(SagaTextFunctionTest, TheSecondGamesPortraitComesWithTheChapterOnItsDimmedColour) {
	_engine = startInChapter();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	Saga::Interface &panel = *engine->_interface;
	panel.setMode(Saga::kPanelMain);
	const Saga::Surface &backBuffer = engine->_gfx->getBackBuffer();
	auto back = [&](int x, int y) { return *(const byte *)backBuffer.getBasePtr(x, y); };
	auto colour = [&](int c) {
		const byte *entry = engine->_gfx->getCurrentPalette() + c * 4;
		return std::vector<int>{ entry[0], entry[1], entry[2] };
	};
	callScriptFunction(engine, kSetPortraitBgColor, { 200, 100, 50 });
	// Below 256 the colour is scaled by the barometer, down to black at 0. From 256 on it is plain
	// white, not the colour at full strength, which would be 200, 100, 50.
	struct Case {
		int barometer;
		std::vector<int> colour;
	} cases[] = { { 128, { 100, 50, 25 } }, { 0, { 0, 0, 0 } }, { 256, { 255, 255, 255 } }, { 300, { 255, 255, 255 } } };
	for (const Case &c : cases) {
		engine->_barometer = c.barometer;
		panel.drawPortraits();
		EXPECT_EQ(c.colour, colour(254)) << c.barometer;
	}
	EXPECT_EQ(20, back(11, 328 + 12)) << "the chapter's first face";
	callScriptFunction(engine, kSetProtagPortrait, { 1 });
	panel.drawPortraits();
	EXPECT_EQ(21, back(11, 328 + 12));

	// Loading the chapter again replaces the faces, not adds to them.
	engine->_resource->loadGlobalResources(3, 1);
	// The faces are numbered 0 and 1. Had the reload appended its two, number 2 would be the first
	// face again and the pixel would read 20.
	callScriptFunction(engine, kSetProtagPortrait, { 2 });
	panel.drawPortraits();
	EXPECT_EQ(21, back(11, 328 + 12)) << "no third face: nothing drawn over the last";

	// The sixth chapter starts its protagonist with the first face.
	for (int chapter : { 3, 6 }) {
		// Set before each change, so a 0 afterwards must come from entering the chapter and a 1
		// shows that the choice was left alone.
		panel.setLeftPortrait(1);
		engine->_scene->changeScene(Saga::kChapterOnlyScene, 1, Saga::kTransitionNoFade, chapter);
		EXPECT_EQ(chapter == 6 ? 0 : 1, panel.leftPortrait()) << chapter;
	}
}

TEST_F(SagaTextFunctionTest, TheSecondGamesBreakpointsAndTheEscapeBlock) {
	_engine = startInChapter();
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	Saga::SagaEngine *engine = _engine;
	Saga::Interface &panel = *engine->_interface;
	callScriptFunction(engine, kDebugShowData, { 42 });
	EXPECT_STREQ("Reached breakpoint 42", panel.statusText());
	// The placard's number holds the psychic profile, which only logs its
	// arguments.
	const int debugLevel = gDebugLevel;
	gDebugLevel = 0;
	const int mode = panel.getMode();
	testing::internal::CaptureStdout();
	ScriptThread *profile;
	callScriptFunction(engine, kPlacard, { 3 }, &profile);
	EXPECT_EQ("STUB: sfPsychicProfile(3)\n", testing::internal::GetCapturedStdout());
	gDebugLevel = debugLevel;
	EXPECT_FALSE(profile->_flags & Saga::kTFlagWaiting) << "the second game has no placards";
	EXPECT_EQ(mode, panel.getMode()) << "no placard mode";
	callScriptFunction(engine, kSetSpeechBox, { 200, 10, 100, 20 });
	// The arguments are left, top, width and height: 200 + 100 gives the right edge 300, and 10 +
	// 20 the bottom 30.
	EXPECT_EQ(corners(Common::Rect(200, 10, 300, 30)), corners(engine->_actor->_scriptSpeechBox));

	// Any flag other than 0 blocks the skipping, so 5 acts like 1.
	struct Case {
		int16 flag;
		bool skipped;
	} cases[] = { { 1, false }, { 0, true }, { 5, false } };
	for (const Case &c : cases) {
		callScriptFunction(engine, kDisableAbortSpeeches, { c.flag });
		EXPECT_EQ(!c.skipped, panel.speechSkipBlocked());
		// Escape changes the skip mark and the count of frames, and may leave the cutaway, so all
		// of them are set afresh for each case.
		engine->_script->_skipSpeech = false;
		engine->_script->_skipAllowed = true;
		engine->_framesEsc = 0;
		panel.setMode(Saga::kPanelCutaway);
		EXPECT_TRUE(panel.onKey(Common::KEYCODE_ESCAPE));
		EXPECT_EQ(c.skipped, engine->_script->_skipSpeech) << c.flag;
		EXPECT_EQ(1, engine->_framesEsc) << "the cutaway is left either way";
	}
}

} // End of anonymous namespace
