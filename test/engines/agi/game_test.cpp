// Whole fixture games played through the plugin on the headless system.

#include <gtest/gtest.h>

#include "engines/agi/agi.h"
#include "common/debug.h"
#include "common/events.h"
#include "engines/agi/graphics.h"
#include "test/engines/agi/agi_rig.h"
#include "test/engines/agi/room_game.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

using namespace AgiFixture;

namespace {

class AgiGameTest : public ::testing::Test {};

TEST_F(AgiGameTest, StartsPrintsItsLinesAndQuitsWithZero) {
	GameRig rig;
	rig.write(roomGame());
	testing::internal::CaptureStdout();
	ASSERT_TRUE(rig.create());
	rig.at(500, [&] { rig.key(Common::KEYCODE_RETURN, 13); });
	int result = rig.play();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(0, result);
	EXPECT_FALSE(rig.hitLimit());
	EXPECT_NE(std::string::npos, out.find(" \nAGI engine ")) << out;
	EXPECT_NE(std::string::npos, out.find(" is ready.\n"));
	EXPECT_NE(std::string::npos, out.find("Emulating Sierra AGI v2.917"));
	EXPECT_NE(std::string::npos, out.find("Loading directory: logdir"));
	EXPECT_EQ(std::string::npos, out.find("can't open words.tok"));
}

TEST_F(AgiGameTest, RunsWithoutADictionary) {
	GameRig rig;
	GameSpec game = roomGame();
	game.writeWordsFile = false;
	rig.write(game);
	testing::internal::CaptureStdout();
	ASSERT_TRUE(rig.create());
	rig.at(500, [&] { rig.key(Common::KEYCODE_RETURN, 13); });
	int result = rig.play();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(0, result);
	EXPECT_FALSE(rig.hitLimit());
	EXPECT_NE(std::string::npos, out.find("Warning: can't open words.tok")) << out;
}

// Damaged directories and volume files let the game play on, and say what
// the picture the room asks for lacks.
TEST_F(AgiGameTest, APictureTheDirectoryOrTheVolumesLackIsReported) {
	const struct {
		const char *what;
		Bytes picdir;
		const char *warning;
	} cases[] = {
		{ "an empty directory", {}, "AGI resource 1 of type 4 has no place in picdir" },
		{ "a cut entry", { 0xFF, 0xFF, 0xFF, 0x00 }, "AGI directory picdir ends inside an entry (4 bytes)" },
		{ "a missing volume file", { 0xFF, 0xFF, 0xFF, 0x50, 0x00, 0x00 }, "its volume file vol.5 is missing" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		GameRig rig;
		rig.write(roomGame());
		FILE *f = fopen((rig.path() + "/picdir").c_str(), "wb");
		ASSERT_NE(nullptr, f);
		if (!c.picdir.empty())
			fwrite(c.picdir.data(), 1, c.picdir.size(), f);
		fclose(f);
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		ASSERT_TRUE(rig.create());
		rig.at(500, [&] { rig.key(Common::KEYCODE_RETURN, 13); });
		const int result = rig.play();
		testing::internal::GetCapturedStdout();
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(0, result) << "the game plays on to its end";
		EXPECT_NE(std::string::npos, warnings.find(c.warning)) << warnings;
	}
}

TEST_F(AgiGameTest, AGameThatCannotBeOpenedEndsGoWithAnError) {
	GameRig rig;
	rig.write(roomGame());
	unlink((rig.path() + "/picdir").c_str());
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	ASSERT_TRUE(vm);
	int result = rig.play();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(0, result);
	EXPECT_NE(std::string::npos, out.find("Could not open AGI game"));
}

// A first logic that cannot be read: the player reads which file is at
// fault in a dialog, then the program ends with code 1.
TEST_F(AgiGameTest, AFirstLogicThatCannotBeReadIsShownAndEndsTheGame) {
	// The detector knows the game by its logic directory: the game of no
	// logic has an empty one; the volume file is emptied after the writing.
	const struct {
		const char *file;
		const char *message;
	} cases[] = {
		{ "logdir", "AGI game could not be initialised: logic 0 is not listed in logdir" },
		{ "vol.0", "AGI game could not be initialised: logic 0 cannot be read from vol.0" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.file);
		EXPECT_EXIT(
			{
				GameRig rig;
				GameSpec game = roomGame();
				if (!strcmp(c.file, "logdir"))
					game.logics.clear();
				rig.write(game);
				if (!strcmp(c.file, "vol.0"))
					fclose(fopen((rig.path() + "/vol.0").c_str(), "wb"));
				Agi::AgiEngine *vm = rig.create();
				rig.system().setDelayHook([&rig](uint) {
					if (!rig.system().overlayVisible())
						return;
					fprintf(stderr, "a dialog under the caption %s\n", rig.system().windowCaption().c_str());
					rig.system().pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
				});
				if (vm)
					rig.play(3000);
				exit(0);
			},
			::testing::ExitedWithCode(1), std::string("a dialog under the caption Error.*") + c.message);
	}
}

// The picture and the view on the screen: picture pixels doubled in x,
// below the minimum print row (0 here).
void expectRoomScreen(GameRig &rig) {
	const TestSystem &sys = rig.system();
	// The outline in colour 4 at picture (10, 10) -> screen (20, 10), (21, 10).
	EXPECT_EQ(4, sys.screenPixel(20, 10));
	EXPECT_EQ(4, sys.screenPixel(21, 10));
	// The fill inside the box.
	EXPECT_EQ(1, sys.screenPixel(100, 30));
	// Outside the box the cleared picture is white.
	EXPECT_EQ(15, sys.screenPixel(2, 150));
	// The view's cel: 6 x 10 at x 40, baseline 80 -> picture columns 40-45,
	// rows 71-80 -> screen columns 80-91.
	EXPECT_EQ(14, sys.screenPixel(80, 75));
	EXPECT_EQ(14, sys.screenPixel(91, 80));
	EXPECT_NE(14, sys.screenPixel(92, 75));
}

TEST_F(AgiGameTest, LogicZeroDrawsItsPictureAndAView) {
	for (int version : { 2, 3 }) {
		SCOPED_TRACE(version);
		GameRig rig;
		GameSpec game = roomGame(version);
		// Stay in the room: no quit until the limit.
		game.logics[0].code.resize(game.logics[0].code.size() - 3);
		game.logics[0].code.push_back(0x00);
		rig.write(game, version == 3 ? 0x3149 : 0x2917);
		testing::internal::CaptureStdout();
		ASSERT_TRUE(rig.create());
		rig.play(1000);
		testing::internal::GetCapturedStdout();
		EXPECT_TRUE(rig.hitLimit());
		expectRoomScreen(rig);
	}
}

// The message window of print(1): "Hello from the tree." is 20 characters,
// so the box is 176 x 24 pixels, centred at (68, 76); its fill starts 2
// pixels in, its red frame 2 pixels further.
struct WindowProbe {
	bool white, frame, text;
};

WindowProbe probeWindow(const TestSystem &sys) {
	WindowProbe p;
	p.white = sys.screenPixel(71, 79) == 15 && sys.screenPixel(240, 96) == 15;
	p.frame = sys.screenPixel(72, 80) == 4 && sys.screenPixel(239, 95) == 4 && sys.screenPixel(150, 80) == 4;
	int black = 0;
	for (int y = 84; y < 92; y++)
		for (int x = 76; x < 76 + 8 * 20; x++)
			black += sys.screenPixel(x, y) == 0;
	p.text = black > 40;
	return p;
}

TEST_F(AgiGameTest, PrintShowsTheDescrambledMessageUntilReturn) {
	GameRig rig;
	rig.write(roomGame());
	testing::internal::CaptureStdout();
	ASSERT_TRUE(rig.create());
	WindowProbe shown = {}, after = {};
	std::string message;
	rig.at(400, [&] {
		dumpScreenIfAsked(rig.system());
		shown = probeWindow(rig.system());
		message = rig.engine()->_game.logics[0].texts[0];
	});
	rig.at(500, [&] { rig.key(Common::KEYCODE_RETURN, 13); });
	int result = rig.play();
	testing::internal::GetCapturedStdout();
	after = probeWindow(rig.system());
	EXPECT_EQ(0, result);
	EXPECT_TRUE(shown.white);
	EXPECT_TRUE(shown.frame);
	EXPECT_TRUE(shown.text);
	// Closing the window puts the room back.
	EXPECT_FALSE(after.frame);
	EXPECT_EQ(1, rig.system().screenPixel(100, 30));
	EXPECT_EQ("Hello from the tree.", message);
}

// A Russian game's message, in code page 866 and scrambled with the AGDS
// key, shows the font's Cyrillic letters in the window: "Привет от дуба,
// ёжик", 20 characters like the window probed above.
TEST_F(AgiGameTest, AnAgdsMessageShowsItsCyrillicLetters) {
	const std::string text = "\x8F\xE0\xA8\xA2\xA5\xE2 \xAE\xE2 \xA4\xE3\xA1\xA0, \xF1\xA6\xA8\xAA";
	ASSERT_EQ(20u, text.size());
	GameSpec game = roomGame();
	game.logics[0].messages = { text };
	game.messageKey = kScrambleKeyAgds;
	GameRig rig;
	rig.write(game, 0x2440, Agi::kFeatureAgds);
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	ASSERT_TRUE(vm);
	WindowProbe shown = {};
	bool letters = false;
	int inkedCells = 0;
	rig.at(400, [&] {
		dumpScreenIfAsked(rig.system());
		shown = probeWindow(rig.system());
		letters = showsGlyphs(rig.system(), 76, 84, text, vm->_gfx);
		for (int cell = 0; cell < 20; cell++) {
			int ink = 0;
			for (int y = 84; y < 92; y++)
				for (int x = 76 + 8 * cell; x < 84 + 8 * cell; x++)
					ink += rig.system().screenPixel(x, y) == 0;
			inkedCells += ink > 0;
		}
	});
	rig.at(500, [&] { rig.key(Common::KEYCODE_RETURN, 13); });
	int result = rig.play();
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(0, result);
	EXPECT_TRUE(shown.frame);
	EXPECT_TRUE(shown.text);
	EXPECT_TRUE(letters);
	// Every cell but the three spaces has ink.
	EXPECT_EQ(17, inkedCells);
}

// Logic 0 of the typing game: the command line and the status line on,
// maximum score 150; "look tree" sets flag 100 and quits.
GameSpec typingGame() {
	GameSpec game;
	Code init;
	init.op({ 0x03, 7, 150 })   // assignn(v7, 150)
	    .op({ 0x78 })            // accept.input
	    .op({ 0x70 })            // status.line.on
	    .op({ 0x72, 0, 1 })      // set.string(0, message 1)
	    .op({ 0x6F, 0, 22, 0 }); // configure.screen(0, 22, 0)
	Code code;
	code.op({ 0xFF, 0x07, 11, 0xFF, (int)init.bytes.size(), 0 });
	code.bytes.insert(code.bytes.end(), init.bytes.begin(), init.bytes.end());
	code.op({ 0xFF, 0x0E, 2, 20, 0, 30, 0, 0xFF, 4, 0, 0x0C, 100, 0x86, 1 });
	code.op({ 0x00 });
	game.logics[0].code = code.bytes;
	game.logics[0].messages = { ">" };
	game.words = { { "look", 20 }, { "tree", 30 } };
	return game;
}

TEST_F(AgiGameTest, TypedWordsAreSaidAndTheStatusLineShowsTheScore) {
	GameRig rig;
	rig.write(typingGame());
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	ASSERT_TRUE(vm);
	std::string status;
	rig.at(300, [&] { status = readTextRow(rig.system(), 0, vm->_gfx); });
	uint32 t = 400;
	for (char c : std::string("look tree")) {
		rig.at(t, [&rig, c] { rig.key(c, (uint16)c); });
		t += 60;
	}
	rig.at(t + 100, [&] { rig.key(Common::KEYCODE_RETURN, 13); });
	int result = rig.play();
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(0, result);
	EXPECT_FALSE(rig.hitLimit());
	EXPECT_EQ(1, vm->getFlag(100));
	// The score part padded to 17, 13 spaces, "Sound:", "on " and a space.
	EXPECT_EQ(std::string(" Score:0 of 150  ") + std::string(13, ' ') + "Sound:on  ", status);
	EXPECT_EQ(40u, status.size());
	EXPECT_STREQ("look tree", (const char *)vm->_game.echoBuffer);
}

TEST_F(AgiGameTest, ArrowKeysWalkEgoToBlocksTheHorizonAndTheNextRoom) {
	struct Case {
		const char *name;
		int keycode;
		int x, y, room, direction;
	};
	const Case cases[] = {
		{ "left to the block", Common::KEYCODE_LEFT, 100, 100, 1, 0 },
		{ "up to the horizon", Common::KEYCODE_UP, 130, 37, 1, 1 },
		{ "right into room 2", Common::KEYCODE_RIGHT, -1, 100, 2, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		rig.write(walkingGame());
		testing::internal::CaptureStdout();
		Agi::AgiEngine *vm = rig.create();
		ASSERT_TRUE(vm);
		int x = 0, y = 0, room = -1, previous = -1;
		int screenAtEgo = -1;
		rig.at(300, [&] { rig.key(c.keycode, 0); });
		rig.at(9000, [&] {
			const Agi::ViewTableEntry &ego = vm->_game.viewTable[0];
			x = ego.xPos;
			y = ego.yPos;
			room = vm->getVar(Agi::vCurRoom);
			previous = vm->getVar(Agi::vPrevRoom);
			// One row above the baseline: row 100 holds a priority line in front of ego.
			screenAtEgo = rig.system().screenPixel(2 * ego.xPos, ego.yPos - 1);
		});
		rig.play(9100);
		testing::internal::GetCapturedStdout();
		if (c.x >= 0) {
			EXPECT_EQ(c.x, x);
		}
		EXPECT_EQ(c.y, y);
		EXPECT_EQ(c.room, room);
		if (c.room == 2) {
			EXPECT_EQ(1, previous);
			// Entering from the left border and walking on.
			EXPECT_LT(x, 100);
		} else {
			// Ego is on the screen where it stands.
			EXPECT_EQ(14, screenAtEgo);
		}
	}
}

TEST_F(AgiGameTest, ALogicZeroWithoutReturnIsGivenUpEachCycle) {
	// Logic 0 counts in variable 30 and ends without a return command.
	GameSpec game;
	game.logics[0].code = { 0x01, 30 };
	GameRig rig;
	rig.write(game);
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	ASSERT_TRUE(vm);
	int count = -1;
	rig.at(900, [&] { count = vm->getVar(30); });
	rig.play(1000);
	testing::internal::GetCapturedStdout();
	// The cycles went on: the run ended at its limit, not in logic 0.
	EXPECT_TRUE(rig.hitLimit());
	EXPECT_GT(count, 0);
}

// Setting a game run up reports itself at debug level 2 whatever engine
// channels are switched on; the lines of the play loop itself need the
// Main channel.
TEST_F(AgiGameTest, SettingUpAGameRunIsReportedAtLevelTwoWithoutAChannel) {
	GameRig rig;
	rig.write(roomGame());
	ASSERT_TRUE(rig.create());
	const int level = gDebugLevel;
	gDebugLevel = 2;
	rig.at(500, [&] { rig.key(Common::KEYCODE_RETURN, 13); });
	testing::internal::CaptureStdout();
	const int result = rig.play();
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = level;
	EXPECT_EQ(0, result);
	EXPECT_NE(std::string::npos, out.find("initializing\ngame.ver = 0x2917\n")) << out;
	EXPECT_EQ(std::string::npos, out.find("initializing...")) << "the play loop's lines stay on the Main channel";
	EXPECT_EQ(std::string::npos, out.find("game loop")) << "the restart loop's lines stay on the Main channel";
}

} // namespace
