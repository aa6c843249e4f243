// The shared handlers of the stack byte code carry the faults of single
// games: each holds in one room, in one script, for some operands. A game
// built here runs the script under the game's identity, in that room, and
// the test looks at what the handler did there and what it does elsewhere.

#include <gtest/gtest.h>

#include "common/util.h"
#include "engines/klerm/actor.h"
#include "test/engines/klerm/nut_font_writer.h"
#include "test/engines/klerm/stack_game.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using KlermTest::StackAssembler;

const int kResult = 200;

// A game of gameid whose boot script starts script, in room (the room's
// number only: no room is entered).
struct QuirkGame {
	StackGame g;
	QuirkGame(const char *gameid, int version) : g(gameid, version) {}

	// False when the game did not start; body is script's code.
	bool start(int room, int script, const StackAssembler &body, int version,
	           const std::vector<KlermTest::Script> &others = {}) {
		StackAssembler boot(version);
		boot.startScript(script).stopObjectCode();
		KlermTest::Game game = g.game(boot);
		game.numScripts = MAX(script, 60) + 1;
		for (const KlermTest::Script &s : others)
			game.numScripts = MAX(game.numScripts, s.number + 1);
		game.scripts.push_back({script, 1, body.code()});
		for (const KlermTest::Script &s : others)
			game.scripts.push_back(s);
		if (version == 8) {
			// The talk text of version 8 is drawn in a font of its own.
			KlermTest::NutFont font;
			font.glyphs.resize(128);
			for (auto &glyph : font.glyphs)
				glyph.picture = KlermTest::Picture(2, 3);
			g.t.dir.writeFile("font0.nut", KlermTest::nutFont(font));
		}
		g.start(game);
		if (!g.e)
			return false;
		// The games' scripts of these numbers are local to their rooms: here
		// they are global ones, run without entering the room.
		g.e->_numGlobalScripts = game.numScripts;
		g.e->_roomResource = g.e->_currentRoom = room;
		return true;
	}
	int var(int n) const { return g.var(n); }
};

// Sam and Max's script 201 of room 59 ends its turn before it starts
// script 48; everywhere else the script goes on at once.
TEST(KlermStackQuirks, SamnmaxScript201YieldsBeforeStartingScript48) {
	struct Case {
		const char *gameid;
		int room, started;
		bool yields;
	};
	const Case cases[] = {
		{"samnmax", 59, 48, true},
		{"samnmax", 58, 48, false},
		{"samnmax", 59, 47, false},
		{"tentacle", 59, 48, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.gameid) + " room " + std::to_string(c.room) + " script " + std::to_string(c.started));
		QuirkGame q(c.gameid, 6);
		StackAssembler body;
		body.startScript(c.started).setVar(kResult, 1).stopObjectCode();
		StackAssembler started;
		started.setVar(kResult + 1, 1).stopObjectCode();
		ASSERT_TRUE(q.start(c.room, 201, body, 6, {{c.started, 1, started.code()}})) << q.g.t.lastError();
		q.g.e->runBootscript();
		EXPECT_EQ(1, q.var(kResult + 1)) << "the script is started either way";
		EXPECT_EQ(c.yields ? 0 : 1, q.var(kResult));
		q.g.e->runAllScripts();
		EXPECT_EQ(1, q.var(kResult)) << "the starting script goes on next turn";
	}
}

// The German Curse never starts script 204 from script 421 of room 15: the
// engine says the line the script would have said, for actor 1.
TEST(KlermStackQuirks, TheGermanComiSaysScript204sLineInstead) {
	struct Case {
		Common::Language language;
		int room;
		bool replaced;
	};
	const Case cases[] = {
		{Common::DE_DEU, 15, true},
		{Common::DE_DEU, 14, false},
		{Common::EN_ANY, 15, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.room * 100 + c.language);
		StackAssembler body(8);
		body.startScript(204).setVar(kResult, 1).stopObjectCode();
		StackAssembler started(8);
		started.setVar(kResult + 1, 1).stopObjectCode();
		QuirkGame q("comi", 8);
		ASSERT_TRUE(q.start(c.room, 421, body, 8, {{204, 1, started.code()}})) << q.g.t.lastError();
		q.g.e->_language = c.language;
		q.g.e->_printActor = 0xFF;
		q.g.e->runBootscript();
		EXPECT_EQ(1, q.var(kResult));
		EXPECT_EQ(c.replaced ? 0 : 1, q.var(kResult + 1));
		EXPECT_EQ(c.replaced ? 1 : 0xFF, q.g.e->_printActor);
		const std::string said((const char *)q.g.e->_charsetBuffer);
		EXPECT_EQ(c.replaced, said.find("Gotta scoot.") != std::string::npos) << said;
	}
}

// Tentacle's script 19 of room 57 animates actor 593, which is actor 6;
// elsewhere that number is no actor.
TEST(KlermStackQuirks, TentacleAnimatesActor6ForActor593) {
	StackAssembler body;
	body.call(0x82, {593, 249}).setVar(kResult, 1).stopObjectCode();  // face right
	QuirkGame q("tentacle", 6);
	ASSERT_TRUE(q.start(57, 19, body, 6)) << q.g.t.lastError();
	q.g.e->derefActor(6, "test")->_direction = 180;
	q.g.e->runBootscript();
	EXPECT_EQ(1, q.var(kResult));
	EXPECT_EQ(90, q.g.e->derefActor(6, "test")->_direction);

	QuirkGame other("tentacle", 6);
	ASSERT_TRUE(other.start(56, 19, body, 6)) << other.g.t.lastError();
	EXPECT_EXIT(other.g.e->runBootscript(), testing::ExitedWithCode(1), "Invalid actor 593 in o6_animateActor");
}

// Sam and Max's script 202 of room 35 animates actor 4 with 14 while it
// talks: its line is stopped first.
TEST(KlermStackQuirks, SamnmaxStopsActor4sLineBeforeAnimation14) {
	struct Case {
		int room, animation;
		bool stops;
	};
	const Case cases[] = {{35, 14, true}, {35, 15, false}, {34, 14, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.room * 100 + c.animation);
		StackAssembler body;
		body.call(0x82, {4, c.animation}).stopObjectCode();
		QuirkGame q("samnmax", 6);
		ASSERT_TRUE(q.start(c.room, 202, body, 6)) << q.g.t.lastError();
		q.g.e->setTalkingActor(4);
		q.g.e->runBootscript();
		EXPECT_EQ(c.stops, q.g.e->getTalkingActor() != 4);
	}
}

// Full Throttle's script 2010 of room 95 reads element (-1, -1) of variable
// 447 before the array exists: it reads 0. Anywhere else that read fails.
TEST(KlermStackQuirks, FtReadsNothingFromItsMissingArray447) {
	StackAssembler body(7);
	body.setVar(kResult, 9).arrayReadIndexed(447, -1, -1).writeVar(kResult).stopObjectCode();
	QuirkGame q("ft", 7);
	ASSERT_TRUE(q.start(95, 2010, body, 7)) << q.g.t.lastError();
	q.g.e->runBootscript();
	EXPECT_EQ(0, q.var(kResult));

	QuirkGame other("ft", 7);
	ASSERT_TRUE(other.start(94, 2010, body, 7)) << other.g.t.lastError();
	EXPECT_EXIT(other.g.e->runBootscript(), testing::ExitedWithCode(1), "readArray: invalid array 447 \\(0\\)");
}

// Tentacle's save request of the room operations keeps the sound state for
// any slot but 0; other games leave that switch alone.
TEST(KlermStackQuirks, TentaclesSaveRequestChoosesTheSoundState) {
	struct Case {
		const char *gameid;
		int slot;
		int saveSound;
	};
	const Case cases[] = {{"tentacle", 3, 1}, {"tentacle", 0, 0}, {"samnmax", 3, 7}};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.gameid) + " " + std::to_string(c.slot));
		StackAssembler body;
		body.call(KlermTest::kOpRoomOps, {1, c.slot}, 180).stopObjectCode();
		QuirkGame q(c.gameid, 6);
		ASSERT_TRUE(q.start(1, 30, body, 6)) << q.g.t.lastError();
		q.g.e->_saveSound = 7;
		q.g.e->runBootscript();
		EXPECT_EQ(1, q.g.e->_saveLoadRequest);
		EXPECT_EQ(c.slot, q.g.e->_saveLoadSlot);
		EXPECT_TRUE(q.g.e->_saveLoadTemporary);
		EXPECT_EQ(c.saveSound, q.g.e->_saveSound);
	}
}

// Kernel function 114 marks the whole palette changed in Sam and Max and is
// not there in the other games.
TEST(KlermStackQuirks, KernelFunction114IsSamnmaxsOnly) {
	struct Case {
		const char *gameid;
		int version;
		const char *message;
	};
	const Case cases[] = {
		{"samnmax", 6, nullptr},
		{"tentacle", 6, "stub o6_kernelSetFunctions_114\\(\\)"},
		{"dig", 7, "o6_kernelSetFunctions: stub114\\(\\)"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameid);
		StackAssembler body(c.version);
		body.list({114}).call(0xC9).setVar(kResult, 1).stopObjectCode();
		QuirkGame q(c.gameid, c.version);
		ASSERT_TRUE(q.start(1, 30, body, c.version)) << q.g.t.lastError();
		if (c.message) {
			EXPECT_EXIT(q.g.e->runBootscript(), testing::ExitedWithCode(1), c.message);
			continue;
		}
		q.g.e->_paletteDirtyFirst = 256;
		q.g.e->_paletteDirtyLast = -1;
		q.g.e->runBootscript();
		EXPECT_EQ(1, q.var(kResult));
		EXPECT_EQ(0, q.g.e->_paletteDirtyFirst);
		EXPECT_EQ(255, q.g.e->_paletteDirtyLast);
	}
}

// The Curse's script 2016 of room 11 waits in a loop of sound commands
// that never yields: the engine ends its turn after the command when a
// jump follows.
TEST(KlermStackQuirks, ComiScript2016YieldsAfterItsSoundCommand) {
	struct Case {
		int room;
		bool jumpFollows;
		bool yields;
	};
	const Case cases[] = {{11, true, true}, {12, true, false}, {11, false, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.room * 10 + c.jumpFollows);
		StackAssembler body(8);
		body.list({0, 0}).raw({0xB2});  // o6_soundKludge
		if (c.jumpFollows) {
			StackAssembler::Label next = body.jump();
			body.bind(next);
		}
		body.setVar(kResult, 1).stopObjectCode();
		QuirkGame q("comi", 8);
		ASSERT_TRUE(q.start(c.room, 2016, body, 8)) << q.g.t.lastError();
		q.g.e->runBootscript();
		EXPECT_EQ(c.yields ? 0 : 1, q.var(kResult));
		q.g.e->runAllScripts();
		EXPECT_EQ(1, q.var(kResult));
	}
}

} // End of anonymous namespace
