// Characters speak: the line's text over their head, its recording from
// the speech cluster, and the clicks that cut it short; the command loop
// through which one object makes another act.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/events.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/maketext.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/audio_writer.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/test_system.h"

#include <string>

using namespace Sword2Fixture;

namespace {

const uint32 kSpeaker = 100;
const uint32 kTexts = 3300;
const uint16 kSpoken = 500;

// The speaker's locals: graphic (0), speech (12), logic (48), mega (56).
// It speaks with the speaking animation anim (0: none) in script 2, at
// level 1 over a script 0 that does nothing.
Bytes speaker(int32 command = 0, uint32 anim = 0) {
	ObjectSpec spec;
	spec.resource = kSpeaker;
	spec.name = "speaker";
	ByteWriter vars;
	vars.fill(0, 12).le32(7).le32(0).le32(command).fill(0, 20).fill(0, 8).fill(0, 56).fill(0, 16);
	spec.localVars = vars.bytes();
	Script s;
	Script::Label top = s.label();
	s.bind(top).op(CP_SAVE_MCODE_START).pushLocalAddr(0).pushLocalAddr(12).pushLocalAddr(48).pushLocalAddr(56);
	s.pushInt((int32)(kTexts << 16 | 1)).pushInt(0).pushInt((int32)anim).pushInt(0).pushInt(0).call(44, 9);
	s.pushInt(1).addToGlobal(kSpoken).quit().skipAlways(top);
	Script process;
	process.op(CP_SAVE_MCODE_START).pushLocalAddr(0).pushLocalAddr(12).pushLocalAddr(48).pushLocalAddr(56).pushInt(0);
	process.call(47, 5).pushInt(1).addToGlobal(kSpoken).quit().endScript();
	spec.scripts = { Script().quit().endScript().code(), process.code(), s.code() };
	spec.workAtLevelOne(2);
	return objectResource(spec);
}

class Sword2SpeechTest : public ::testing::Test {
protected:
	Sword2::Sword2Engine *start(bool subtitles, bool speechMuted, uint32 anim = 0, const char *line = "Hello there") {
		_rig.files.game.resource(kSpeaker) = speaker(0, anim);
		_rig.files.game.resource(kTexts) = _texts.empty() ? textResource({ { 1, line } }) : _texts;
		_rig.files.game.resource(341) = fontResource(builderGlyphs());
		_rig.files.game.resource(300) = runListResource({ kSpeaker });
		_rig.files.bootScript = Script().pushInt(300).call(4, 1).endScript().code();
		_rig.settings["subtitles"] = subtitles ? "true" : "false";
		_rig.settings["speech_mute"] = speechMuted ? "true" : "false";
		_rig.afterWrite = [](const TempDir &d) {
			d.writeFile("speech1.clu", plainAudioCluster({ {}, cluSamples(500, 50000) }));
		};
		Sword2::Sword2Engine *e = _rig.start();
		EXPECT_NE(nullptr, e);
		return e;
	}

	void cycles(Sword2::Sword2Engine *e, int n) {
		for (int i = 0; i < n; i++)
			e->gameCycle();
	}

	void leftClick(Sword2::Sword2Engine *e, Common::EventType button = Common::kEventLeftButtonDown) {
		TestSystem &sys = sword2System();
		sys.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 300, 200));
		sys.pushEvent(TestSystem::mouseEvent(button, 300, 200));
		e->pollInput();
	}

	Rig _rig;
	// The speaker's text resource, when not the one line of start().
	Bytes _texts;
};

} // End of anonymous namespace

TEST_F(Sword2SpeechTest, ALineIsSpokenWithItsTextUntilAClickEndsIt) {
	Sword2::Sword2Engine *e = start(true, false);
	// The first cycle of a line passes without it.
	cycles(e, 1);
	EXPECT_EQ(0u, e->_logic->_speechTextBlock);
	EXPECT_EQ(0, e->_sound->speechPlaying());
	cycles(e, 1);
	EXPECT_NE(0u, e->_logic->_speechTextBlock);
	EXPECT_EQ(1, e->_sound->speechPlaying());
	EXPECT_EQ(1, e->_logic->_spokenLine);
	// Without an animation the text stands over the bottom of the view.
	const Sword2::TextBloc &bloc = e->_textRenderer->bloc(e->_logic->_speechTextBlock - 1);
	EXPECT_EQ(388 - 5, bloc.y);
	// A left click within the first six cycles is lost.
	leftClick(e);
	cycles(e, 1);
	EXPECT_EQ(1, e->_sound->speechPlaying());
	cycles(e, 5);
	leftClick(e);
	cycles(e, 1);
	EXPECT_EQ(0, e->_sound->speechPlaying());
	EXPECT_EQ(0u, e->_logic->_speechTextBlock);
	EXPECT_EQ(1, globalVar(e, kSpoken));
}

TEST_F(Sword2SpeechTest, WithoutSpeechTheTextLastsItsLengthPlusThirty) {
	Sword2::Sword2Engine *e = start(false, true);
	cycles(e, 2);
	EXPECT_NE(0u, e->_logic->_speechTextBlock);
	EXPECT_EQ(0, e->_sound->speechPlaying());
	// "Hello there": 11 characters and 30, counted from the cycle that
	// began the line.
	cycles(e, 39);
	EXPECT_EQ(0, globalVar(e, kSpoken));
	cycles(e, 1);
	EXPECT_EQ(1, globalVar(e, kSpoken));
	EXPECT_EQ(0u, e->_logic->_speechTextBlock);
}

TEST_F(Sword2SpeechTest, InTextTestingARightClickAsksForThePreviousLineAfterThreeCycles) {
	_rig.files.globals[1230] = 1;
	Sword2::Sword2Engine *e = start(true, true);
	cycles(e, 2);
	ASSERT_NE(0u, e->_logic->_speechTextBlock);
	// With the cycle that began the line, a right click in its first three
	// is lost.
	for (int i = 0; i < 2; i++) {
		leftClick(e, Common::kEventRightButtonDown);
		cycles(e, 1);
		EXPECT_EQ(0, globalVar(e, kSpoken)) << i;
	}
	leftClick(e, Common::kEventRightButtonDown);
	cycles(e, 1);
	EXPECT_EQ(1, globalVar(e, kSpoken));
	EXPECT_EQ(1, globalVar(e, 1245));
	EXPECT_EQ(0, globalVar(e, 1));
	EXPECT_EQ(0u, e->_logic->_speechTextBlock);
}

TEST_F(Sword2SpeechTest, TextTestingReportsLinesThatCannotBeSpoken) {
	// Line 1 of the speaker's text resource, in four forms.
	Bytes placeholder = textResource({ { 0, "x" }, { 1, "-" } });
	WRITE_LE_UINT16(&placeholder[READ_LE_UINT32(&placeholder[44 + 4 + 4])], 0);
	const struct {
		const char *name;
		Bytes texts;
		int32 result;
	} cases[] = {
		{ "not a text", resourceOf(1, "anim", Bytes(16, 0)), 1 },
		{ "no such line", textResource({ { 0, "only" } }), 2 },
		{ "a placeholder", placeholder, 3 },
		{ "a line", textResource({ { 1, "Hello" } }), 0 },
	};
	// A game of its own for each case.
	struct OneGame : Sword2SpeechTest {
		void TestBody() override {}
		using Sword2SpeechTest::_rig;
		using Sword2SpeechTest::_texts;
		using Sword2SpeechTest::cycles;
		using Sword2SpeechTest::start;
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		OneGame game;
		game._rig.files.globals[1230] = 1;
		game._texts = c.texts;
		Sword2::Sword2Engine *e = game.start(true, true);
		game.cycles(e, 2);
		EXPECT_EQ(c.result, globalVar(e, 1));
		EXPECT_EQ(c.result ? 1 : 0, globalVar(e, kSpoken));
		EXPECT_EQ(c.result == 0, e->_logic->_speechTextBlock != 0);
	}
}

TEST_F(Sword2SpeechTest, WithoutSubtitlesANeverSpokenLineEndsAtOnce) {
	// The speaker asks for line 1 with the sample of a line never spoken.
	Sword2::Sword2Engine *e = start(false, false);
	Sword2::Logic *logic = e->_logic;
	byte *locals = e->_resman->openResource(kSpeaker) + kLocalVarsAt;
	auto at = [&](int offset) { return (int32)e->_memory->encodePointer(locals + offset); };
	for (uint32 sample : { 528u, 529u }) {
		SCOPED_TRACE(sample);
		const int32 args[9] = { at(0), at(12), at(48), at(56), (int32)(kTexts << 16 | 1), (int32)sample, 0, 0, 0 };
		logic->setVar(0, kSpeaker);
		EXPECT_EQ(sample == 528 ? Sword2::IR_CONT : Sword2::IR_REPEAT, logic->callFunction(44, args, 9) & 7);
		EXPECT_EQ(0u, e->_logic->_speechTextBlock);
		EXPECT_EQ(0u, READ_LE_UINT32(locals + 48));
	}
	e->_resman->releaseResource(kSpeaker);
}

TEST_F(Sword2SpeechTest, TheCommandLoopCarriesOutWhatItIsSent) {
	Sword2::Sword2Engine *e = start(true, false);
	Sword2::Logic *logic = e->_logic;
	// Script 1 runs the loop: fnNoSprite (command 8) on the speaker.
	logic->setVar(0, kSpeaker);
	logic->setVar(9, kSpeaker);
	logic->setVar(59, 8);
	logic->runScriptOnObject(kSpeaker, kSpeaker, 1);
	EXPECT_EQ(0, globalVar(e, 59));
	EXPECT_EQ(0, globalVar(e, 9));
	EXPECT_EQ(0, globalVar(e, kSpoken));
	// The quit command lets the script go on.
	logic->setVar(9, kSpeaker);
	logic->setVar(59, 42);
	logic->runScriptOnObject(kSpeaker, kSpeaker, 1);
	EXPECT_EQ(1, globalVar(e, kSpoken));
}

TEST_F(Sword2SpeechTest, AnUnknownCommandIsDroppedAndTheNextOneRunsInTheSameCycle) {
	Sword2::Sword2Engine *e = start(true, false);
	Sword2::Logic *logic = e->_logic;
	// The speaker's graphic type at local 0; its speech record at 12, with
	// the command at 20 and the wait state at 44.
	Sword2::ResourceManager *res = e->_resman;
	byte *locals = res->openResource(kSpeaker) + kLocalVarsAt;
	struct Case {
		const char *name;
		int32 pending;
		bool addressed;
		uint32 type;
	} cases[] = {
		{ "unknown, nothing sent", 99, false, 0 },
		{ "unknown, fnSortSprite sent", 99, true, 8 },
		{ "idle, fnSortSprite sent", 0, true, 8 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		WRITE_LE_UINT32(locals, 0);
		WRITE_LE_UINT32(locals + 20, (uint32)c.pending);
		WRITE_LE_UINT32(locals + 44, 0);
		logic->setVar(0, kSpeaker);
		logic->setVar(9, c.addressed ? (int32)kSpeaker : 0);
		logic->setVar(59, c.addressed ? 9 : 0);
		logic->runScriptOnObject(kSpeaker, kSpeaker, 1);
		EXPECT_EQ(c.type, READ_LE_UINT32(locals));
		EXPECT_EQ(0u, READ_LE_UINT32(locals + 20));
		EXPECT_EQ(1u, READ_LE_UINT32(locals + 44));
		EXPECT_EQ(0, globalVar(e, 59));
		EXPECT_EQ(0, globalVar(e, 9));
		EXPECT_EQ(0, globalVar(e, kSpoken));
	}
	res->releaseResource(kSpeaker);
}

namespace {

const uint32 kTalkAnim = 2400;

uint32 speakerGraphic(Sword2::Sword2Engine *e, int at) {
	const uint32 v = READ_LE_UINT32(e->_resman->openResource(kSpeaker) + kLocalVarsAt + at);
	e->_resman->releaseResource(kSpeaker);
	return v;
}

} // End of anonymous namespace

TEST_F(Sword2SpeechTest, ALoopingSpeakingAnimationRunsWithTheLineAndEndsOnFrameZero) {
	_rig.files.game.resource(kTalkAnim) = uniformAnimation(3);
	Sword2::Sword2Engine *e = start(false, true, kTalkAnim);
	cycles(e, 2);
	EXPECT_EQ(kTalkAnim, speakerGraphic(e, 4));
	// Frame 0 is shown as the line starts and steps on every cycle.
	const uint32 frames[] = { 1, 2, 0, 1 };
	for (uint32 f : frames) {
		EXPECT_EQ(f, speakerGraphic(e, 8));
		cycles(e, 1);
	}
	while (globalVar(e, kSpoken) == 0 && e->_cycleCount < 100)
		cycles(e, 1);
	EXPECT_EQ(1, globalVar(e, kSpoken));
	EXPECT_EQ(0u, speakerGraphic(e, 8));
	EXPECT_EQ(0u, e->_logic->_speechAnim);
}

TEST_F(Sword2SpeechTest, APlayOnceAnimationHoldsTheLineToItsLastFrame) {
	// "Hi" lasts 32 cycles; the animation of 40 frames outlasts it, and the
	// line ends with the animation's last frame, which stays.
	_rig.files.game.resource(kTalkAnim) = uniformAnimation(40);
	_rig.files.globals[1278] = 1;
	Sword2::Sword2Engine *e = start(false, true, kTalkAnim, "Hi");
	int n = 0;
	while (globalVar(e, kSpoken) == 0 && n < 100) {
		cycles(e, 1);
		n++;
	}
	EXPECT_EQ(1, globalVar(e, kSpoken));
	// One cycle passes first; frame 0 shows at the start, 39 steps follow.
	EXPECT_EQ(1 + 39, n);
	EXPECT_EQ(39u, speakerGraphic(e, 8));
	EXPECT_EQ(0, globalVar(e, 1278));
}
