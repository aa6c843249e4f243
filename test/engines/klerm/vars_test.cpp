// The engine variables' numbers of each class, and the start values that
// the classes write beside their numbering: the HE debug-mode global and
// the talking actor.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/stack_game.h"

namespace {

using MakeEngine = std::function<Klerm::KlermEngine *(TestSystem &, const Klerm::DetectorResult &)>;

// Turns an engine class into a factory with one common signature, so rows for unrelated classes
// fit in the same table. The new engine comes back as a base pointer and belongs to the caller.
template<class T>
MakeEngine classOf() {
	return [](TestSystem &system, const Klerm::DetectorResult &dr) { return new T(&system, dr); };
}

// The numbers a class gives, each release on an engine that is never
// started; 0xFF: the release has no such variable.
TEST(KlermVariables, EachClassNumbersTheVariablesOfItsReleases) {
	struct Case {
		const char *what;
		MakeEngine make;
		int id, version, heversion;
		// A pointer to member: it names which byte of the engine to read without needing an
		// engine, so the table can be built before any exists.
		byte Klerm::KlermEngine::*variable;
		// Held as an int. The engine's byte is promoted for the comparison, so a byte of 0xFF
		// equals 0xFF here.
		int number;
	};
	using E = Klerm::KlermEngine;
	// Some classes serve several releases and number them differently, so a row needs the version
	// as well as the class: KlermEngine_v72he gives VAR_NUM_SOUND_CHANNELS 56 for HE 72 but 0xFF
	// for HE 74.
	const Case cases[] = {
		{"version 3 has no scroll script", classOf<Klerm::KlermEngine_v3>(), Klerm::GID_INDY3, 3, 0, &E::VAR_SCROLL_SCRIPT, 0xFF},
		{"version 3 has no debug mode", classOf<Klerm::KlermEngine_v3>(), Klerm::GID_INDY3, 3, 0, &E::VAR_DEBUGMODE, 0xFF},
		{"version 3 lights", classOf<Klerm::KlermEngine_v3>(), Klerm::GID_INDY3, 3, 0, &E::VAR_CURRENT_LIGHTS, 9},
		{"version 4 scroll script", classOf<Klerm::KlermEngine_v4>(), Klerm::GID_MONKEY_VGA, 4, 0, &E::VAR_SCROLL_SCRIPT, 27},
		{"version 4 talk position", classOf<Klerm::KlermEngine_v4>(), Klerm::GID_MONKEY_VGA, 4, 0, &E::VAR_V5_TALK_STRING_Y, 54},
		{"loom of version 4 subtitles", classOf<Klerm::KlermEngine_v4>(), Klerm::GID_LOOM, 4, 0, &E::VAR_SUBTITLES_OFF, 60},
		{"other version 4 games: none", classOf<Klerm::KlermEngine_v4>(), Klerm::GID_MONKEY_VGA, 4, 0, &E::VAR_SUBTITLES_OFF, 0xFF},
		{"version 5 subtitles", classOf<Klerm::KlermEngine_v5>(), Klerm::GID_MONKEY2, 5, 0, &E::VAR_SUBTITLES_OFF, 60},
		{"version 5 new room", classOf<Klerm::KlermEngine_v5>(), Klerm::GID_MONKEY2, 5, 0, &E::VAR_NEW_ROOM, 72},
		{"version 6 has no subtitles", classOf<Klerm::KlermEngine_v6>(), Klerm::GID_TENTACLE, 6, 0, &E::VAR_SUBTITLES_OFF, 0xFF},
		{"version 6 voice mode", classOf<Klerm::KlermEngine_v6>(), Klerm::GID_TENTACLE, 6, 0, &E::VAR_VOICE_MODE, 60},
		{"samnmax sound mode", classOf<Klerm::KlermEngine_v6>(), Klerm::GID_SAMNMAX, 6, 0, &E::VAR_V6_SOUNDMODE, 9},
		{"HE 60 subtitles", classOf<Klerm::KlermEngine_v60he>(), Klerm::GID_HEGAME, 6, 60, &E::VAR_SUBTITLES_OFF, 60},
		{"HE 60 has no voice mode", classOf<Klerm::KlermEngine_v60he>(), Klerm::GID_HEGAME, 6, 60, &E::VAR_VOICE_MODE, 0xFF},
		{"HE 60 music timer", classOf<Klerm::KlermEngine_v60he>(), Klerm::GID_HEGAME, 6, 60, &E::VAR_MUSIC_TIMER, 14},
		{"HE 70 has no music timer", classOf<Klerm::KlermEngine_v70he>(), Klerm::GID_HEGAME, 6, 70, &E::VAR_MUSIC_TIMER, 0xFF},
		{"HE 70 sound channel", classOf<Klerm::KlermEngine_v70he>(), Klerm::GID_HEGAME, 6, 70, &E::VAR_SOUND_CHANNEL, 14},
		{"HE 72 sound channels", classOf<Klerm::KlermEngine_v72he>(), Klerm::GID_HEGAME, 6, 72, &E::VAR_NUM_SOUND_CHANNELS, 56},
		{"HE 74: none", classOf<Klerm::KlermEngine_v72he>(), Klerm::GID_HEGAME, 6, 74, &E::VAR_NUM_SOUND_CHANNELS, 0xFF},
		{"HE 80 sound channels", classOf<Klerm::KlermEngine_v80he>(), Klerm::GID_HEGAME, 6, 80, &E::VAR_NUM_SOUND_CHANNELS, 88},
		{"HE 90 has no sprites' count", classOf<Klerm::KlermEngine_v90he>(), Klerm::GID_HEGAME, 6, 90, &E::VAR_NUM_SPRITES, 0xFF},
		{"HE 95 sprites' count", classOf<Klerm::KlermEngine_v90he>(), Klerm::GID_HEGAME, 6, 95, &E::VAR_NUM_SPRITES, 106},
		{"HE 99 palettes", classOf<Klerm::KlermEngine_v99he>(), Klerm::GID_HEGAME, 6, 99, &E::VAR_NUM_PALETTES, 130},
		{"version 7 movie file", classOf<Klerm::KlermEngine_v7>(), Klerm::GID_DIG, 7, 0, &E::VAR_MOVIE_FILE, 123},
		{"version 8 has no movie file", classOf<Klerm::KlermEngine_v8>(), Klerm::GID_CMI, 8, 0, &E::VAR_MOVIE_FILE, 0xFF},
		{"version 8 language", classOf<Klerm::KlermEngine_v8>(), Klerm::GID_CMI, 8, 0, &E::VAR_LANGUAGE, 41},
		{"version 2 sentence verb", classOf<Klerm::KlermEngine_v2>(), Klerm::GID_MANIAC, 2, 0, &E::VAR_SENTENCE_VERB, 26},
		{"version 2 override", classOf<Klerm::KlermEngine_v2>(), Klerm::GID_MANIAC, 2, 0, &E::VAR_OVERRIDE, 5},
		{"version 0 override", classOf<Klerm::KlermEngine_v0>(), Klerm::GID_MANIAC, 0, 0, &E::VAR_OVERRIDE, 6},
		{"version 0 has no sentence verb", classOf<Klerm::KlermEngine_v0>(), Klerm::GID_MANIAC, 0, 0, &E::VAR_SENTENCE_VERB, 0xFF},
	};
	for (const Case &c : cases) {
		// Declared before the engine, which was given its address, so that it is destroyed after
		// the engine at the end of each pass.
		TestSystem system;
		const Klerm::DetectorResult dr = KlermTarget::unstartedGame("game", c.id, c.version, c.heversion, Common::kPlatformPC);
		std::unique_ptr<Klerm::KlermEngine> e(c.make(system, dr));
		// Called directly because no start-up runs here to do the numbering.
		e->setupVariableNumbers();
		// unique_ptr has no ->* operator, so the engine is dereferenced first and the row's member
		// is then picked from it. A mismatch does not end the loop, and the row's text tells which
		// one failed.
		EXPECT_EQ(c.number, (*e).*(c.variable)) << c.what;
	}
}

// From HE 80 a debug mode also sets a global of its own; the debug-mode
// variable has it in every HE game.
TEST(KlermVariables, FromHE80ADebugModeAlsoSetsItsGlobal) {
	const int kDebugGlobal = 85;
	struct Case {
		const char *gameid;
		int debugMode;
		// The global holds only whether a debug mode is on, not which one: mode 2 in spyfox gives
		// 1. The airport row expects 0 although its mode is 1.
		int global;
	};
	const Case cases[] = {
		{"freddi2", 1, 1},
		{"freddi2", 0, 0},
		{"spyfox", 2, 1},
		{"airport", 1, 0},
	};
	for (const Case &c : cases) {
		StackGame g(c.gameid);
		KlermTest::StackAssembler s;
		s.breakHere();
		g.boot(s);
		// The lines below use the engine, so a failed boot has to end the test here.
		ASSERT_NE(nullptr, g.e) << c.gameid << ": " << g.t.lastError();
		SCOPED_TRACE(std::string(c.gameid) + " in debug mode " + std::to_string(c.debugMode));
		// Set after the boot, so that the reset below is what carries this mode into the
		// variables.
		g.e->_debugMode = c.debugMode;
		// Cleared so that a value left by the boot cannot pass for one written by the reset; in
		// the airport row the 0 must survive it.
		g.e->_klermVars[kDebugGlobal] = 0;
		g.e->resetVariables();
		// VAR_DEBUGMODE is only the variable's number, and VAR looks up its value. This one keeps
		// the mode itself, so spyfox has 2 here and 1 in the global.
		EXPECT_EQ(c.debugMode, g.e->VAR(g.e->VAR_DEBUGMODE));
		EXPECT_EQ(c.global, g.var(kDebugGlobal));
	}
}

// The start values make actor 0 the talking actor: the backend's focus goes
// around it, away from where the last line was said.
TEST(KlermVariables, TheStartValuesMakeActorZeroTheTalkingOne) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(KlermTest::Assembler().breakHere()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	e->setTalkingActor(Klerm::kNarrator);
	// The starting point for the last check: with the narrator talking there is no focus, so a
	// rectangle seen later must come from the reset.
	EXPECT_FALSE(t.system.hasFocusRectangle());
	// Written straight into the variable, not through setTalkingActor, so the focus is left alone.
	// Any actor but 0 would do, as it shows that the 0 read below was put there by the reset.
	e->_klermVars[e->VAR_TALK_ACTOR] = 3;
	e->resetVariables();
	EXPECT_EQ(0, e->getTalkingActor());
	EXPECT_TRUE(t.system.hasFocusRectangle());
}

} // End of anonymous namespace
