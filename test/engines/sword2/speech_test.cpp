// Characters speak: the line's text over their head, its recording from
// the speech cluster, and the clicks that cut it short; the command loop
// through which one object makes another act.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/maketext.h"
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
Bytes speaker(int32 command = 0) {
	ObjectSpec spec;
	spec.resource = kSpeaker;
	spec.name = "speaker";
	ByteWriter vars;
	vars.fill(0, 12).le32(7).le32(0).le32(command).fill(0, 20).fill(0, 8).fill(0, 56).fill(0, 16);
	spec.localVars = vars.bytes();
	Script s;
	Script::Label top = s.label();
	s.bind(top).op(CP_SAVE_MCODE_START).pushLocalAddr(0).pushLocalAddr(12).pushLocalAddr(48).pushLocalAddr(56);
	s.pushInt((int32)(kTexts << 16 | 1)).pushInt(0).pushInt(0).pushInt(0).pushInt(0).call(44, 9);
	s.pushInt(1).addToGlobal(kSpoken).quit().skipAlways(top);
	Script process;
	process.op(CP_SAVE_MCODE_START).pushLocalAddr(0).pushLocalAddr(12).pushLocalAddr(48).pushLocalAddr(56).pushInt(0);
	process.call(47, 5).pushInt(1).addToGlobal(kSpoken).quit().endScript();
	spec.scripts = { s.code(), process.code() };
	return objectResource(spec);
}

class Sword2SpeechTest : public ::testing::Test {
protected:
	Sword2::Sword2Engine *start(bool subtitles, bool speechMuted) {
		_rig.files.game.resource(kSpeaker) = speaker();
		_rig.files.game.resource(kTexts) = textResource({ { 1, "Hello there" } });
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

	void leftClick(Sword2::Sword2Engine *e) {
		TestSystem &sys = sword2System();
		sys.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 300, 200));
		sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 300, 200));
		e->pollInput();
	}

	Rig _rig;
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
