// Start values of the engine variables that the classes write beside their
// numbering: the HE debug-mode global and the talking actor.

#include <gtest/gtest.h>

#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/stack_game.h"

namespace {

// From HE 80 a debug mode also sets a global of its own; the debug-mode
// variable has it in every HE game.
TEST(KlermVariables, FromHE80ADebugModeAlsoSetsItsGlobal) {
	const int kDebugGlobal = 85;
	struct Case {
		const char *gameid;
		int debugMode;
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
		ASSERT_NE(nullptr, g.e) << c.gameid << ": " << g.t.lastError();
		SCOPED_TRACE(std::string(c.gameid) + " in debug mode " + std::to_string(c.debugMode));
		g.e->_debugMode = c.debugMode;
		g.e->_klermVars[kDebugGlobal] = 0;
		g.e->resetVariables();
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
	EXPECT_FALSE(t.system.hasFocusRectangle());
	e->_klermVars[e->VAR_TALK_ACTOR] = 3;
	e->resetVariables();
	EXPECT_EQ(0, e->getTalkingActor());
	EXPECT_TRUE(t.system.hasFocusRectangle());
}

} // End of anonymous namespace
