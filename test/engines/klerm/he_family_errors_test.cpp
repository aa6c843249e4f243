// The sub-opcode families of the HE 90 and HE 100 tables stop the game on
// a sub-opcode or selector they do not have, printing the number each
// family prints: the HE 90 families the sub-opcode less their first one
// (taken modulo 256, except for the image and video requests, which print
// the plain difference), the HE 100 families the byte as it stands.

#include "engines/klerm/klerm.h"
#include "test/engines/klerm/stack_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KlermTest::StackAssembler;

TEST(KlermHEFamilyErrorsDeathTest, UnknownSubOpcodesAndSelectorsStopTheGame) {
	const struct {
		const char *gameid;
		std::vector<int> pushes;
		std::vector<byte> code;
		const char *message;
	} rows[] = {
	    {"spyfox", {}, {0x25, 29}, "o90_getSpriteInfo: Unknown case 255!"},
	    {"spyfox", {}, {0x25, 40}, "o90_getSpriteInfo: Unknown case 10!"},
	    {"spyfox", {}, {0x26, 33}, "o90_setSpriteInfo: Unknown case 255!"},
	    {"spyfox", {}, {0x27, 9}, "o90_getSpriteGroupInfo: Unknown case 9!"},
	    {"spyfox", {}, {0x28, 38}, "o90_setSpriteGroupInfo: Unknown case 1!"},
	    {"spyfox", {9}, {0x28, 37}, "o90_setSpriteGroupInfo subOp 0: Unknown case 0!"},
	    {"spyfox", {1, 4}, {0x28, 42}, "o90_setSpriteGroupInfo subOp 5: Unknown case 5!"},
	    {"spyfox", {}, {0x1C, 45}, "o90_wizImageOps: unhandled case -1!"},
	    {"spyfox", {}, {0x1C, 58}, "o90_wizImageOps: unhandled case 12!"},
	    {"spyfox", {}, {0x29, 29}, "o90_getWizData: Unknown case 255!"},
	    {"spyfox", {}, {0x9E, 56}, "o90_paletteOps: Unknown case 255!"},
	    {"spyfox", {}, {0x94, 46}, "o90_getPaletteData: Unknown case 1!"},
	    {"spyfox", {}, {0x2F, 53}, "o90_floodFill: Unknown case 255!"},
	    {"spyfox", {}, {0x2D, 48}, "o90_videoOps: unhandled case -1!"},
	    {"spyfox", {}, {0x2E, 31}, "o90_getVideoData: unhandled case 255!"},
	    {"pjgames", {}, {0x79, 1}, "o100_setSpriteInfo: Unknown case 1!"},
	    {"pjgames", {}, {0xDB, 0}, "o100_getSpriteInfo: Unknown case 0!"},
	    {"pjgames", {}, {0x32, 1}, "o100_setSpriteGroupInfo: Unknown case 1!"},
	    {"pjgames", {9}, {0x32, 38}, "o100_setSpriteGroupInfo subOp 38: Unknown case 38!"},
	    {"pjgames", {1, 4}, {0x32, 60}, "o100_setSpriteGroupInfo subOp 60: Unknown case 60!"},
	    {"pjgames", {}, {0xB8, 0}, "o100_getSpriteGroupInfo: Unknown case 0!"},
	    {"pjgames", {}, {0x37, 1}, "o100_wizImageOps: Unknown case 1!"},
	    {"pjgames", {}, {0xBA, 19}, "o100_getWizData: Unknown case 255!"},
	    {"pjgames", {}, {0x50, 1}, "o100_paletteOps: Unknown case 1!"},
	    {"pjgames", {}, {0xC8, 0}, "o100_getPaletteData: Unknown case 0!"},
	    {"pjgames", {}, {0x2E, 1}, "o100_floodFill: Unknown case 1!"},
	    {"pjgames", {}, {0x8C, 1}, "o100_videoOps: unhandled case 1!"},
	    {"pjgames", {}, {0xEC, 25}, "o100_getVideoData: unhandled case 255!"},
	};
	for (const auto &row : rows) {
		const bool he100 = std::string(row.gameid) == "pjgames";
		StackAssembler s(he100 ? StackAssembler::kHE100 : 6);
		for (int v : row.pushes)
			s.push(v);
		s.raw(row.code).stopObjectCode();
		StackGame g(row.gameid);
		g.start(g.game(s));
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), row.message) << row.message;
	}
}

// A Wiz request holds 256 remap pairs; the script that gives one more
// stops the game.
TEST(KlermHEFamilyErrorsDeathTest, TheRemapListHoldsTwoHundredFiftySixPairs) {
	for (int pairs : {256, 257}) {
		StackAssembler s;
		s.push(1).byte_(0x1C).byte_(57);
		for (int i = 0; i < pairs; i++)
			s.pushWord(i & 0xFF).push(3).byte_(0x1C).byte_(66);
		s.stopObjectCode();
		StackGame g("spyfox");
		g.start(g.game(s));
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		if (pairs == 256) {
			g.e->runBootscript();
			EXPECT_EQ(256, dynamic_cast<Klerm::KlermEngine_v90he *>(g.e)->_wizParams.remapNum);
		} else {
			EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1),
			            "_wizParams.remapNum < ARRAYSIZE\\(_wizParams.remapIndex\\)");
		}
	}
}
