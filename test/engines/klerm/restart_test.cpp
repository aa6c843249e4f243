// The restart of a game (its opcode, the menu's Restart, the console)
// starts it over as its first start did: nothing of the run before it
// reaches the new one, and the player's settings hold.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/sound.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/stack_game.h"

#include <string.h>

#include <algorithm>
#include <functional>

namespace {

using KlermTest::Assembler;

const int kVarSentenceScript = 33;
const int kVarCharInc = 37;
// Set by the room's exit code and by the sentence script.
const int kExitCodeRan = 110;
const int kSentenceVerb = 111;
const int kSentenceScript = 2;
const int kTalkSpeed = 200;

// Room 1, whose exit code leaves a mark, and a sentence script that
// leaves the verb it was given.
KlermTest::Game restartGame() {
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::Picture(320, 16));
	room.exitCode = Assembler().move(kExitCodeRan, 1).stopObjectCode().code();
	Assembler boot;
	boot.move(kVarSentenceScript, kSentenceScript).loadRoom(1);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	KlermTest::Game game = KlermTarget::roomGame(room, boot);
	game.scripts.push_back({kSentenceScript, 1, Assembler().moveVar(kSentenceVerb, 0x4000 | 0).stopObjectCode().code()});
	return game;
}

TEST(KlermRestart, TheGameStartsOverAsItsFirstStartDid) {
	struct Case {
		const char *what;
		// Done to the running game just before the restart.
		std::function<void(Klerm::KlermEngine *)> before;
		std::function<int(Klerm::KlermEngine *)> value;
	} cases[] = {
	    {"the room left runs no exit code when the first room loads", nullptr,
	     [](Klerm::KlermEngine *e) { return e->_klermVars[kExitCodeRan]; }},
	    {"a sentence queued before is forgotten", [](Klerm::KlermEngine *e) { e->doSentence(7, 0, 0); },
	     [](Klerm::KlermEngine *e) { return e->_klermVars[kSentenceVerb]; }},
	    {"a music command queued before is dropped",
	     [](Klerm::KlermEngine *e) {
		     int command[] = {0x101, 1};
		     e->_sound->soundKludge(command, 2);
	     },
	     [](Klerm::KlermEngine *e) { return (int)e->_sound->commandQueueLength(); }},
	    // As the charset renderers draw a line: its pixels and the mark.
	    {"no text drawn before is left on the text surface",
	     [](Klerm::KlermEngine *e) {
		     memset(e->_textSurface.getBasePtr(8, 20), 15, 24);
		     e->_textSurfaceHasText = true;
	     },
	     [](Klerm::KlermEngine *e) {
		     const byte *p = (const byte *)e->_textSurface.pixels;
		     return (int)std::count_if(p, p + e->_textSurface.pitch * e->_textSurface.h,
		                               [](byte b) { return b != Klerm::kTextTransparentColor; });
	     }},
	    {"an actor coloured, raised, walking and animated is a new actor again",
	     [](Klerm::KlermEngine *e) {
		     Klerm::Actor *a = e->_actors[2];
		     a->_speechColor = 3;
		     a->_elevation = 7;
		     a->_walkState = 2;
		     a->_colorMap[5] = 9;
		     a->_limbState.stepPos[3] = 12;
		     a->_limbState.limbMode[15] = 1;
	     },
	     [](Klerm::KlermEngine *e) {
		     const Klerm::Actor *a = e->_actors[2];
		     return a->_speechColor | a->_elevation << 8 | a->_walkState << 12 | a->_colorMap[5] << 16 |
		            (a->_limbState.stepPos[3] & 0xFF) << 20 | a->_limbState.limbMode[15] << 28;
	     }},
	    // As the actor opcodes of the HE games set it.
	    {"the actors are clipped to the screen again",
	     [](Klerm::KlermEngine *e) { e->_defaultActorClip = Common::Rect(10, 20, 30, 40); },
	     [](Klerm::KlermEngine *e) { return (int)e->_actors[1]->_clipRect.right; }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		KlermTarget t;
		Common::ConfigManager::instance().set("talkspeed", kTalkSpeed);
		t.write(restartGame());
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
		for (int frame = 0; frame < 3; frame++)
			e->runFrame(1);
		const int atStart = c.value(e);
		if (c.before)
			c.before(e);
		e->restart();
		EXPECT_EQ(atStart, c.value(e)) << "at once";
		for (int frame = 0; frame < 3; frame++)
			e->runFrame(1);
		EXPECT_EQ(atStart, c.value(e)) << "after frames";
	}
}

// A restart gives the variables their start values and no more: the talk
// speed the scripts see is the game's own 4 again, whatever the player's
// setting or the scripts had made of it, and the message delay is the
// reset's.
TEST(KlermRestart, TheTalkSpeedVariableIsTheGamesOwnStartValueAgain) {
	KlermTarget t;
	Common::ConfigManager::instance().set("talkspeed", kTalkSpeed);
	t.write(restartGame());
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	e->runBootscript();
	e->runFrame(1);
	e->_klermVars[kVarCharInc] = 9;
	e->restart();
	EXPECT_EQ(4, e->_klermVars[kVarCharInc]);
	EXPECT_EQ(3, e->_charDelay);
}

// The player's choice of speech and subtitles is no start value of the
// game: the scripts see it again after a restart.
TEST(KlermRestart, ThePlayersSpeechAndSubtitlesChoiceHoldsAcrossARestart) {
	StackGame g;
	KlermTest::StackAssembler s;
	s.breakHere().stopObjectCode();
	g.boot(s);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	for (int mode : {1, 2}) {
		g.e->_voiceMode = mode;
		g.e->restart();
		EXPECT_EQ(mode, g.var(g.e->VAR_VOICE_MODE)) << mode;
	}
}

// A fade-in asked for before the first room comes (a script's room
// effect of 0) shows the screen as it is, whatever the last room of the
// run before would have faded in with; no object it queued is drawn.
TEST(KlermRestart, TheResetLeavesNoTransitionOrObjectDrawOfTheRoomBefore) {
	KlermTarget t;
	t.write(restartGame());
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	const int kNoTransition = 129;
	EXPECT_EQ(kNoTransition, e->_nextFadeInEffect) << "after the start";
	e->_nextFadeInEffect = 5;
	e->_drawObjectQue[0] = e->_drawObjectQue[1] = 1;
	e->_drawObjectQueNr = 2;
	e->resetKlerm();
	EXPECT_EQ(kNoTransition, e->_nextFadeInEffect) << "after a reset";
	EXPECT_EQ(0, e->_drawObjectQueNr);
}

TEST(KlermRestart, TheHEImagesPolygonsAndSpritesOfTheRunBeforeAreGone) {
	struct Case {
		const char *what;
		std::function<void(Klerm::KlermEngine_v90he *)> before;
		std::function<int(Klerm::KlermEngine_v90he *)> value;
	} cases[] = {
	    {"no image queued before is drawn", [](Klerm::KlermEngine_v90he *e) { e->_wiz->_imagesNum = 1; },
	     [](Klerm::KlermEngine_v90he *e) { return (int)e->_wiz->_imagesNum; }},
	    {"no polygon stored before is defined",
	     [](Klerm::KlermEngine_v90he *e) { e->_wiz->polygonStore(3, false, 0, 0, 10, 0, 10, 10, 0, 10); },
	     [](Klerm::KlermEngine_v90he *e) { return e->_wiz->isPolygonDefined(3); }},
	    {"the sprite opcodes act on no sprite chosen before",
	     [](Klerm::KlermEngine_v90he *e) { e->_curSpriteFirst = e->_curSpriteLast = 5; },
	     [](Klerm::KlermEngine_v90he *e) { return e->_curSpriteFirst + e->_curSpriteLast; }},
	    {"the sprite group opcodes act on no group chosen before",
	     [](Klerm::KlermEngine_v90he *e) { e->_curSpriteGroup = 4; },
	     [](Klerm::KlermEngine_v90he *e) { return e->_curSpriteGroup; }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		StackGame g("spyfox");
		KlermTest::StackAssembler boot;
		const size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		g.boot(boot);
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::KlermEngine_v90he *e = static_cast<Klerm::KlermEngine_v90he *>(g.e);
		const int atStart = c.value(e);
		c.before(e);
		ASSERT_NE(atStart, c.value(e));
		e->restart();
		EXPECT_EQ(atStart, c.value(e));
	}
}

} // End of anonymous namespace
