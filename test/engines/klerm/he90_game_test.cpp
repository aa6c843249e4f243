// The HE 90 and later games through the plugin on the headless system:
// each starts on its class with the numbers and start values of its
// variables, runs frames, and runs the local scripts of its rooms.

#include "engines/klerm/klerm.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/stack_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KlermTest::StackAssembler;

namespace {

const int kVarTimerNext = 2;
const int kFrames = 100;

// The frames counted by the boot script once it has set things up.
void countFrames(StackAssembler &s) {
	const size_t top = s.here();
	s.breakHere().incVar(kFrames).jumpTo(top);
}

// Plays the started game until the frame counter reaches frames.
void playFrames(StackGame &g, int frames) {
	EXPECT_EQ("", g.playUntil(kFrames, frames, [] {}));
}

} // End of anonymous namespace

// Each game's variables by their numbers: the script cycles, the counts
// of sprites and groups from HE 95, the palette count from HE 99.
TEST(KlermHE90Game, TheGamesStartWithTheirVariables) {
	const struct {
		const char *gameid;
		int heversion;
		std::vector<std::pair<int, int>> vars;
	} games[] = {
		{"spyfox", 90, {{103, 1}, {104, 1}, {105, 0}, {117, 0}}},
		{"mustard", 99, {{103, 1}, {104, 1}, {105, 63}, {106, 15}, {117, 5}, {120, 9}, {116, 0}, {130, 2}, {131, 1}}},
		{"pjgames", 100, {{103, 1}, {105, 63}, {117, 5}, {130, 2}, {140, 1}}},
	};
	for (const auto &row : games) {
		StackGame g(row.gameid);
		StackAssembler boot(row.heversion >= 100 ? StackAssembler::kHE100 : 6);
		boot.setVar(kVarTimerNext, 4);
		countFrames(boot);
		g.start(g.game(boot));
		ASSERT_NE(nullptr, g.e) << row.gameid << ": " << g.t.lastError();
		EXPECT_EQ(row.heversion, g.e->_game.heversion);
		if (row.heversion >= 99)
			EXPECT_NE(nullptr, dynamic_cast<Klerm::KlermEngine_v99he *>(g.e)) << row.gameid;
		else
			EXPECT_NE(nullptr, dynamic_cast<Klerm::KlermEngine_v90he *>(g.e)) << row.gameid;
		playFrames(g, 3);
		for (const auto &v : row.vars)
			EXPECT_EQ(v.second, g.var(v.first)) << row.gameid << " variable " << v.first;
	}
}

// HE 99: the array of variable 129 holds the game's file name pattern.
TEST(KlermHE90Game, AnHE99GameKeepsItsNameInArray129) {
	StackGame g("mustard");
	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4);
	countFrames(boot);
	g.start(g.game(boot));
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	Klerm::KlermEngine_v72he *e = dynamic_cast<Klerm::KlermEngine_v72he *>(g.e);
	ASSERT_NE(nullptr, e);
	Klerm::KlermEngine_v72he::ArrayHeaderHE h;
	byte *data;
	ASSERT_TRUE(e->readArrayHeader(129, &h, &data));
	EXPECT_EQ(Klerm::KlermEngine_v72he::kHEStringArray, h.type);
	const std::string pattern = e->_filenamePattern.c_str();
	EXPECT_EQ(pattern, std::string((const char *)data, h.dim1end - h.dim1start));
	EXPECT_EQ("mustard", pattern);
}

// From HE 90 a room's local scripts with 32-bit numbers (LSC2) run beside
// those with a number byte.
TEST(KlermHE90Game, TheLocalScriptsOfBothBlocksRun) {
	const int kWide = 230, kByte = 201;
	StackAssembler wide, narrow;
	wide.setVar(301, 11).stopObjectCode();
	narrow.setVar(302, 22).stopObjectCode();
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(640, 480, 4, 9));
	room.entryCode = room.exitCode = {0x65};
	std::vector<byte> lsc2 = {(byte)kWide, 0, 0, 0};
	lsc2.insert(lsc2.end(), wide.code().begin(), wide.code().end());
	std::vector<byte> lscr = {(byte)kByte};
	lscr.insert(lscr.end(), narrow.code().begin(), narrow.code().end());
	room.blocks = {KlermTest::block("LSC2", lsc2), KlermTest::block("LSCR", lscr)};

	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1).startScriptHE(kWide).startScriptHE(kByte);
	countFrames(boot);
	StackGame g("spyfox");
	KlermTest::Game game = g.game(boot);
	game.rooms.clear();
	game.rooms.push_back(room);
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	playFrames(g, 2);
	EXPECT_EQ(11, g.var(301));
	EXPECT_EQ(22, g.var(302));
}
