// Message escapes, wrapping, the grid printer and the keyboard handlers.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "test/engines/agi/agi_rig.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

using namespace AgiFixture;

namespace {

// Calls the engine's text and keyboard methods directly on a small game written for the test,
// without running the interpreter's loop. TextRig builds that game and readies its state; the
// tests for game versions and for taps build a GameRig themselves, because they vary the version,
// game or features. Dialogs block until answered, so their keys and taps are scheduled with at(),
// then startScript is called, and only then the method that opens the dialog. The mouse position
// is static in the engine and outlives a single test, so a test that depends on it sets it first.
struct TextRig {
	TextRig() {
		GameSpec game;
		game.logics[0].code = { 0x00 };
		game.logics[0].messages = { "first %v3", "second %m1", "loop %m3", "%g1" };
		game.objects = { { "lamp", 0 } };
		game.words = { { "look", 20 } };
		rig.write(game);
		testing::internal::CaptureStdout();
		// A fatal gtest assertion cannot stand in a constructor, so a failed create() just leaves
		// vm null and the test has to check it before anything else.
		vm = rig.create();
		if (vm) {
			vm->initGameState();
			// The messages above belong to logic 0, so lognum has to name that logic before %m can
			// find them.
			vm->_game.lognum = 0;
		}
		testing::internal::GetCapturedStdout();
	}
	GameRig rig;
	// Borrowed from rig and never deleted here; null when the engine could not be created.
	Agi::AgiEngine *vm = nullptr;
};

TEST(AgiTextTest, EscapesExpand) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	r.vm->setVar(3, 7);
	r.vm->setVar(4, 0);
	strcpy(r.vm->_game.strings[2], "gold");
	// Gives %w something to read: one parsed word, so %w1 has a value and %w5 is past the end.
	r.vm->parseInputWords("look");
	struct Case {
		const char *text;
		const char *expanded;
	};
	// Nested messages are expanded in turn: %m2 gives "second %m1", that gives "second first %v3",
	// and variable 3 turns it into "second first 7". Text fetched by %g is not expanded again, so
	// %g4 stays "%g1". Numbers without a target give nothing, and a lone % or backslash at the end
	// is dropped.
	const Case cases[] = {
		{ "%v3", "7" },
		{ "%v3|3", "007" },
		{ "%v3|99", "7" },
		{ "%v4", "0" },
		{ "\\%v3", "%v3" },
		{ "a\\\\b", "a\\b" },
		{ "%%", "" },
		{ "%s2!", "gold!" },
		{ "%s99", "" },
		{ "%01", "lamp" },
		{ "%09", "" },
		{ "%w1 it", "look it" },
		{ "%w5", "" },
		{ "%m2", "second first 7" },
		{ "%m9", "" },
		{ "%g4", "%g1" },
		{ "end%", "end" },
		{ "end\\", "end" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		// The result is compared at once and not freed, unlike the one from wrapText.
		EXPECT_STREQ(c.expanded, r.vm->expandMessage(c.text));
	}
}

TEST(AgiTextTest, SelfNamingMessagesAndLongExpansionsStayBounded) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	// Message 3 names itself.
	const char *loop = r.vm->expandMessage("%m3");
	// Only the first 14 characters are compared, which proves that the nesting happens without
	// fixing how deep it goes before it stops.
	EXPECT_EQ(0, strncmp(loop, "loop loop loop", 14));
	std::string many;
	for (int i = 0; i < 200; i++)
		many += "%m1";
	// Each %m1 becomes "first " and at least one digit, so 200 of them need 1400 characters or
	// more. The result stops at 767, which with the terminator makes 768 bytes.
	EXPECT_EQ(767u, strlen(r.vm->expandMessage(many.c_str())));
}

TEST(AgiTextTest, AMessageThatFillsTheExpansionBufferWarnsWithTheBoundItBroke) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	// Literal bytes past the buffer warn with the condition; the result
	// stays within the buffer.
	testing::internal::CaptureStderr();
	const size_t length = strlen(r.vm->expandMessage(std::string(800, 'a').c_str()));
	const std::string err = testing::internal::GetCapturedStderr();
	// Matches the text up to the opening bracket, so whatever the warning prints after it may
	// change freely.
	EXPECT_NE(std::string::npos, err.find("Assertion failed p < x + MAX_LEN (")) << err;
	EXPECT_LT(length, 768u);
	// A message that fits says nothing.
	testing::internal::CaptureStderr();
	// 767 characters are the longest text that fits together with its terminator, so this is the
	// exact edge: nothing is lost and nothing is printed.
	EXPECT_EQ(767u, strlen(r.vm->expandMessage(std::string(767, 'b').c_str())));
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(AgiTextTest, WrappingBreaksAtSpacesAndReportsTheLongestLine) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	struct Case {
		const char *text;
		int width;
		const char *wrapped;
		int longest;
	};
	// With width 9, "one two" takes 7 columns and "three" would make it 13, so the line breaks;
	// "three four" is 10 and breaks too, leaving 7 as the longest. A long word at the very start
	// is kept whole, while the twelve letters after "aaaa " are cut into two lines of 6.
	const Case cases[] = {
		{ "short", 29, "short", 5 },
		{ "one two three four", 9, "one two\nthree\nfour", 7 },
		{ "abcdefghijklmnop", 5, "abcdefghijklmnop", 16 },
		{ "line one\nline two", 20, "line one\nline two", 8 },
		{ "aaaa bbbbbbbbbbbb cc", 6, "aaaa\nbbbbbb\nbbbbbb\ncc", 6 },
		// The second of two spaces starts a line and is the break before
		// the long word, which then widens the text instead of being cut.
		{ "aaaa  bbbbbb", 4, "aaaa\n\nbbbbbb", 6 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		// wrapText takes the limit in this variable and leaves the longest line's length in it, so
		// it needs a copy that can change.
		int width = c.width;
		char *w = r.vm->wrapText(c.text, width);
		EXPECT_STREQ(c.wrapped, w);
		EXPECT_EQ(c.longest, width);
		// The caller owns the wrapped text and must release it with free, not delete.
		free(w);
	}
}

TEST(AgiTextTest, TheGridPrinterDropsTheLastColumnOfItsWidth) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	const uint8 *screen = r.vm->_gfx->workingScreen();
	// Counts the pixels of colour 1, the foreground used by the prints below, in one 8 by 8 cell
	// of the 320-pixel-wide screen. Zero means that the cell shows no text.
	auto cellInk = [&](int col, int row) {
		int n = 0;
		for (int y = 0; y < 8; y++)
			for (int x = 0; x < 8; x++)
				n += screen[(row * 8 + y) * 320 + col * 8 + x] == 1;
		return n;
	};
	r.vm->_gfx->clearScreen(0);
	// Width 10 leaves nine usable columns, 0 to 8. Of the 15 characters nine go on row 0 and six
	// on row 1.
	r.vm->printTextAt("XXXXXXXXXXXXXXX", 0, 0, 0, 10, 1, 0, false, true);
	for (int col = 0; col < 9; col++)
		EXPECT_GT(cellInk(col, 0), 0) << col;
	EXPECT_EQ(0, cellInk(9, 0));
	// The tenth character starts the next line.
	EXPECT_GT(cellInk(0, 1), 0);
	// The full width of 40 is the exception: its last column, 39, is used. Pixel row 80 is text
	// row 10, clear of the rows printed before.
	r.vm->printTextAt(std::string(40, 'X').c_str(), 0, 0, 80, 40, 1, 0, false, true);
	EXPECT_GT(cellInk(39, 10), 0);
	// The first-line offset indents only the first line.
	r.vm->_gfx->clearScreen(0);
	// The offset is in pixels: 40 / 8 = 5, so "A" lands in column 5, while "CD" starts in column 0
	// of the next row.
	r.vm->printTextAt("AB\nCD", 40, 0, 0, 40, 1, 0, false, true);
	EXPECT_EQ(0, cellInk(0, 0));
	EXPECT_GT(cellInk(5, 0), 0);
	EXPECT_GT(cellInk(0, 1), 0);
}

TEST(AgiTextTest, MessageWindowsArePlacedAndFlag15LeavesThemOpen) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	const Agi::AgiWindow &w = vm->_game.window;
	std::string hundred;
	for (int i = 0; i < 20; i++)
		hundred += "abcd ";
	struct Case {
		const char *name;
		std::string text;
		int row, column, width;
		int x1, y1, x2, y2;
	};
	// A box is its text plus one cell on each side. "Hello" needs 7 columns, or 56 pixels, from
	// 128 to 183, and 3 rows, or 24 pixels, from 76 to 99. The long text needs 31 columns and 6
	// rows. For print.at, column 3 gives x (3 - 1) * 8 = 16 and row 5 gives y 40.
	const Case cases[] = {
		// Width 30 wraps at 29; "Hello" gives a box of 5 columns, centred.
		{ "a short default print is centred", "Hello", 0, 0, 0, 128, 76, 183, 99 },
		// Six words of "abcd" fill 29 columns; 20 of them take four lines.
		{ "100 characters wrap at 29 columns", hundred, 0, 0, 0, 32, 64, 279, 111 },
		// Placed at a cell: the box starts one column left of it.
		{ "print.at places the box", "Hi there", 5, 3, 20, 16, 40, 95, 63 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Has to be set again for each print, since printing clears it. With the flag off a print
		// waits for the player, and no key is scheduled here.
		vm->setFlag(15, 1);
		EXPECT_EQ(1, vm->printMessage(c.text.c_str(), c.row, c.column, c.width));
		EXPECT_FALSE(vm->getFlag(15));
		EXPECT_EQ(1, w.active);
		EXPECT_EQ(c.x1, w.x1);
		EXPECT_EQ(c.y1, w.y1);
		EXPECT_EQ(c.x2, w.x2);
		EXPECT_EQ(c.y2, w.y2);
	}
	// The next box closed the one before: the screen under the first box
	// came back before the last was drawn. Closing the last brings back the
	// picture everywhere.
	vm->closeWindow();
	EXPECT_EQ(0, w.active);
	const uint8 *screen = vm->_gfx->workingScreen();
	// Steps of 7 and 5 do not line up with the 8-pixel cells, so the samples fall on different
	// parts of them. No picture was drawn, so the background is colour 0. ASSERT stops at the
	// first wrong pixel instead of reporting hundreds.
	for (int x = 0; x < 320; x += 7)
		for (int y = 0; y < 200; y += 5)
			ASSERT_EQ(0, screen[y * 320 + x]) << x << "," << y;
}

TEST(AgiTextTest, TheStatusLineShowsScoreSoundOrDebugValues) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	vm->_game.lineStatus = 0;
	vm->_game.statusLine = 1;
	vm->setVar(3, 12);
	vm->setVar(7, 150);
	vm->setFlag(9, 0);
	vm->drawStatusLine();
	// The left part is 17 characters and "Sound:off " is 10, so 13 spaces fill the row to 40.
	EXPECT_EQ(std::string(" Score:12 of 150 ") + std::string(13, ' ') + "Sound:off ",
	          readTextRow(r.rig.system(), 0, vm->_gfx));
	// F11's debug line: rooms, ego's position and the mouse.
	vm->_debug.statusline = 1;
	vm->setVar(0, 5);
	vm->setVar(1, 3);
	vm->_game.viewTable[0].xPos = 10;
	vm->_game.viewTable[0].yPos = 20;
	Agi::AgiEngine::_mouse.x = 100;
	Agi::AgiEngine::_mouse.y = 4;
	vm->drawStatusLine();
	// The mouse x is halved, 100 to 50, because the picture's pixels are two screen pixels wide.
	// The y counts from below the top line, so 100 becomes 92, and a mouse on that line, as with y
	// 4 here, shows as 999.
	EXPECT_EQ(std::string("  5(003)  10, 20( 50,999)") + std::string(15, ' '), readTextRow(r.rig.system(), 0, vm->_gfx));
	Agi::AgiEngine::_mouse.y = 100;
	vm->drawStatusLine();
	EXPECT_EQ(std::string("  5(003)  10, 20( 50, 92)") + std::string(15, ' '), readTextRow(r.rig.system(), 0, vm->_gfx));
	// Off: the row is cleared to black.
	vm->_debug.statusline = 0;
	vm->_game.statusLine = 0;
	vm->drawStatusLine();
	EXPECT_EQ(0, vm->_gfx->workingScreen()[4 * 320 + 100]);
	// The displayed screen is checked as well as the working one, so clearing the row must also
	// reach the player's view.
	EXPECT_EQ(0, vm->_gfx->displayScreen()[4 * 320 + 100]);
}

TEST(AgiTextTest, ThePromptShowsItsFirstCharacterTheLineAndTheCursor) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	vm->_game.lineUserInput = 22;
	vm->_game.colorFg = 15;
	vm->_game.colorBg = 0;
	vm->_game.cursorChar = '_';
	// Two characters, so that the test can tell the first character from the whole string: the
	// prompt must show ">" and not ">>".
	strcpy(vm->_game.strings[0], ">>");
	strcpy((char *)vm->_game.inputBuffer, "open");
	vm->_game.cursorPos = 4;
	// Nothing without input, or outside the command line's mode.
	vm->_game.inputEnabled = 0;
	vm->_game.inputMode = Agi::kInputNormal;
	vm->drawInputPrompt();
	EXPECT_EQ(std::string(40, ' '), readTextRow(r.rig.system(), 22, vm->_gfx, 15));
	vm->_game.inputEnabled = 1;
	vm->_game.inputMode = Agi::kInputNone;
	vm->drawInputPrompt();
	EXPECT_EQ(std::string(40, ' '), readTextRow(r.rig.system(), 22, vm->_gfx, 15));
	vm->_game.inputMode = Agi::kInputNormal;
	vm->drawInputPrompt();
	EXPECT_EQ(">open_" + std::string(34, ' '), readTextRow(r.rig.system(), 22, vm->_gfx, 15));
}

TEST(AgiTextTest, AButtonAloneIsCentredAndEscapeChoosesNone) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	// "Choose one of these" is 19 columns: the window spans x 72-239, so
	// the free space is 112 and the lone button moves right by 56.
	bool shown = false;
	// chooseFromBox does not return until the box is answered, so the look at the screen has to be
	// scheduled between its opening and the Escape at 300 ms. The x of 148 is 92, where the first
	// of two buttons stands in the next test, plus the shift of 56.
	r.rig.at(200, [&] { shown = showsGlyphs(r.rig.system(), 148, 79, "OK", vm->_gfx, 15); });
	r.rig.at(300, [&] { r.rig.key(Common::KEYCODE_ESCAPE, 27); });
	r.rig.startScript(5000);
	const char *buttons[] = { "OK" };
	EXPECT_EQ(-1, vm->chooseFromBox("Choose one of these", buttons, 1));
	EXPECT_TRUE(shown);
	EXPECT_EQ(0, vm->_game.window.active);
	// The dialog must not leave key repeats allowed; convertKey treats repeated arrows differently
	// while this is set.
	EXPECT_EQ(0, vm->_allowSynthetic);
}

TEST(AgiTextTest, ButtonsAreChosenByTapsArrowsAndTab) {
	using namespace Common;
	// Negative values cannot clash with key codes, so taps and keys can share one list.
	enum { kTapYes = -1, kTapNo = -2, kTapBetween = -3 };
	struct Case {
		const char *name;
		std::vector<int> keys;  // platform key codes or taps
		int chosen;
	};
	// Two buttons under a 19-column text: the free space of 88 pixels goes
	// between them, "Yes" at x 92 and "No" at x 204, on row y 79.
	const Case cases[] = {
		{ "Enter takes the first", { KEYCODE_RETURN }, 0 },
		{ "right arrow, then Enter", { KEYCODE_RIGHT, KEYCODE_RETURN }, 1 },
		{ "left arrow wraps to the last", { KEYCODE_LEFT, KEYCODE_RETURN }, 1 },
		{ "tab twice wraps to the first", { KEYCODE_TAB, KEYCODE_TAB, KEYCODE_RETURN }, 0 },
		{ "a tap on the second", { kTapNo }, 1 },
		{ "a tap between them does nothing", { kTapBetween, kTapYes }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TextRig r;
		ASSERT_TRUE(r.vm);
		uint32 t = 100;
		for (int k : c.keys) {
			// k is captured by value because the lambda runs later, inside chooseFromBox, when
			// this loop is over. r may be a reference, since it lives until the end of the case.
			r.rig.at(t, [&r, k] {
				if (k == kTapYes)
					r.rig.tap(100, 82);
				else if (k == kTapNo)
					r.rig.tap(206, 82);
				else if (k == kTapBetween)
					r.rig.tap(150, 82);
				else
					r.rig.key(k, k == KEYCODE_RETURN ? 13 : k == KEYCODE_TAB ? 9 : 0);
			});
			t += 100;
		}
		r.rig.startScript(5000);
		const char *buttons[] = { "Yes", "No" };
		// The tap between the buttons comes first in its case, so the result 0 also shows that the
		// box stayed open for the tap on "Yes" 100 ms later.
		EXPECT_EQ(c.chosen, r.vm->chooseFromBox("Choose one of these", buttons, 2));
	}
}

TEST(AgiKeyboardTest, ArrowsSteerEgoAndControllersComeFirst) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	Agi::ViewTableEntry &ego = vm->_game.viewTable[0];
	vm->_game.playerControl = 1;
	EXPECT_TRUE(vm->handleControllerKey(Agi::KEY_RIGHT));
	EXPECT_EQ(3, ego.direction);
	// The same arrow a second time stops ego: direction goes from 3 back to 0.
	EXPECT_TRUE(vm->handleControllerKey(Agi::KEY_RIGHT));
	EXPECT_EQ(0, ego.direction);
	vm->handleControllerKey(Agi::KEY_UP);
	EXPECT_TRUE(vm->handleControllerKey(Agi::KEY_STATIONARY));
	EXPECT_EQ(0, ego.direction);
	// Without player control the arrow is not taken.
	vm->_game.playerControl = 0;
	EXPECT_FALSE(vm->handleControllerKey(Agi::KEY_LEFT));
	// Two controllers on one key: the lower fires.
	vm->_game.controllers[3].keycode = Agi::KEY_UP;
	vm->_game.controllers[7].keycode = Agi::KEY_UP;
	testing::internal::CaptureStdout();
	EXPECT_TRUE(vm->handleControllerKey(Agi::KEY_UP));
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(1, vm->_game.controllers[3].occurred);
	EXPECT_EQ(0, vm->_game.controllers[7].occurred);
	// A tap without the AGI-mouse feature walks ego toward it.
	vm->_game.playerControl = 1;
	Agi::AgiEngine::_mouse.x = 90;
	Agi::AgiEngine::_mouse.y = 100;
	EXPECT_TRUE(vm->handleControllerKey(Agi::BUTTON_LEFT));
	EXPECT_TRUE(ego.flags & Agi::fEgoMouseWalk);
	// Screen positions become picture positions: x 90 / 2 = 45, and y 100 - 8 = 92 for the line
	// above the picture.
	EXPECT_EQ(45, ego.motionArg1);
	EXPECT_EQ(92, ego.motionArg2);
	Agi::AgiEngine::_mouse.y = 190;
	vm->handleControllerKey(Agi::BUTTON_LEFT);
	// Below the picture the target is not 190 - 8 = 182 but 231, the same row that the tap table
	// further down expects for a tap on the top line.
	EXPECT_EQ(231, ego.motionArg2);
}

// A keypad dictionary of the one word "look" (keys 5, 6, 6, 5).
void writeLookDictionary(const std::string &dir) {
	FILE *f = fopen((dir + "/pred.txt").c_str(), "w");
	// A fatal assertion in a helper returns from the helper only; the calling test is marked as
	// failed but runs on.
	ASSERT_TRUE(f);
	fputs("5665 look\n", f);
	fclose(f);
}

// Taps 5, 6, 6, 5 and OK on the keypad dialog, from 100 ms on.
void tapLookOnTheKeypad(GameRig &rig) {
	// Screen points of the keypad's buttons in the order 5, 6, 6, 5, OK. They are 100 ms apart, so
	// OK comes at 500 ms.
	const int taps[][2] = { { 135, 92 }, { 195, 92 }, { 195, 92 }, { 135, 92 }, { 242, 142 } };
	uint32 t = 100;
	for (const auto &tap : taps) {
		// The coordinates are copied because taps is gone by the time the lambdas run. The rig is
		// the caller's and has to outlive the dialog.
		const int x = tap[0], y = tap[1];
		rig.at(t, [&rig, x, y] { rig.tap(x, y); });
		t += 100;
	}
	rig.startScript(5000);
}

TEST(AgiKeyboardTest, EscapeAndEnterReachControllersOnlyInSomeGames) {
	struct Case {
		const char *name;
		uint16 version;
		int game;
		int inputMode;
		int key;
		int controllerKey;  // the key controller 2 is assigned
		bool fired;
	};
	const Case cases[] = {
		{ "Escape is the menu's in most games", 0x2917, Agi::kGameKq1, Agi::kInputNormal, Agi::KEY_ESCAPE, Agi::KEY_ESCAPE, false },
		{ "Escape is a key under 3.002.149", 0x3149, Agi::kGameKq1, Agi::kInputNormal, Agi::KEY_ESCAPE, Agi::KEY_ESCAPE, true },
		{ "Escape is a key in The Black Cauldron", 0x2440, Agi::kGameBlackCauldron, Agi::kInputNormal, Agi::KEY_ESCAPE,
		  Agi::KEY_ESCAPE, true },
		{ "Manhunter 1 reads Enter as a space without input", 0x3149, Agi::kGameMh1, Agi::kInputNone, Agi::KEY_ENTER, ' ', true },
		{ "Manhunter 2 too", 0x3149, Agi::kGameMh2, Agi::kInputNone, Agi::KEY_ENTER, ' ', true },
		{ "with the command line Enter stays Enter", 0x3149, Agi::kGameMh1, Agi::kInputNormal, Agi::KEY_ENTER, ' ', false },
		{ "other games keep Enter", 0x2917, Agi::kGameKq1, Agi::kInputNone, Agi::KEY_ENTER, ' ', false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		GameSpec game;
		game.version = c.version > 0x2999 ? 3 : 2;
		game.logics[0].code = { 0x00 };
		rig.write(game, c.version, 0, c.game);
		testing::internal::CaptureStdout();
		Agi::AgiEngine *vm = rig.create();
		if (vm)
			vm->initGameState();
		ASSERT_TRUE(vm);
		// With player control off, a true result can only come from the controller, not from
		// steering ego.
		vm->_game.playerControl = 0;
		vm->_game.inputMode = c.inputMode;
		// In the Enter cases the controller waits for a space, so it fires only if Enter was
		// turned into one.
		vm->_game.controllers[2].keycode = (uint16)c.controllerKey;
		const bool consumed = vm->handleControllerKey(c.key);
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(c.fired, consumed);
		EXPECT_EQ(c.fired ? 1 : 0, vm->_game.controllers[2].occurred);
	}
}

TEST(AgiKeyboardTest, TapsOpenTheMenuWalkEgoOrOpenTheKeypad) {
	struct Case {
		const char *name;
		uint32 features;
		bool menusAllowed;
		int y;
		bool consumed;
		int inputMode;  // after the tap
		bool walks;
		int targetRow;
	};
	const Case cases[] = {
		{ "the top line opens the menu", 0, true, 5, true, Agi::kInputMenu, false, 0 },
		{ "without menus the top line is a walk", 0, false, 5, true, Agi::kInputNormal, true, 231 },
		{ "a tap in the picture walks", 0, true, 100, true, Agi::kInputNormal, true, 92 },
		{ "AGI-mouse games leave the tap to the game", Agi::kFeatureAgiMouse, true, 100, false, Agi::kInputNormal, false, 0 },
		// No dictionary: the keypad does not open, the tap is still taken.
		{ "the command line asks for the keypad", 0, true, 180, true, Agi::kInputNormal, false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		GameSpec game;
		game.logics[0].code = { 0x00 };
		rig.write(game, 0x2917, c.features);
		testing::internal::CaptureStdout();
		Agi::AgiEngine *vm = rig.create();
		if (vm)
			vm->initGameState();
		testing::internal::GetCapturedStdout();
		ASSERT_TRUE(vm);
		Agi::ViewTableEntry &ego = vm->_game.viewTable[0];
		// Set in advance so that clearing it can be seen; the arguments start at 0 so that a new
		// target can be seen too.
		ego.flags |= Agi::fEgoMouseWalk;
		ego.motionArg1 = ego.motionArg2 = 0;
		vm->_game.playerControl = 1;
		vm->_game.inputMode = Agi::kInputNormal;
		// Text row 22 covers y 176 to 183, so the tap at y 180 hits the command line and the one
		// at y 100 does not.
		vm->_game.lineUserInput = 22;
		vm->setFlag(14, c.menusAllowed);
		Agi::AgiEngine::_mouse.x = 60;
		Agi::AgiEngine::_mouse.y = c.y;
		EXPECT_EQ(c.consumed, vm->handleControllerKey(Agi::BUTTON_LEFT));
		EXPECT_EQ(c.inputMode, vm->_game.inputMode);
		// The walk flag, set before the tap, is cleared only for a game
		// that reads the mouse itself.
		EXPECT_EQ(c.features == 0, (ego.flags & Agi::fEgoMouseWalk) != 0);
		EXPECT_EQ(c.walks ? 30 : 0, ego.motionArg1);
		EXPECT_EQ(c.targetRow, ego.motionArg2);
		EXPECT_EQ(0, vm->_game.window.active);
	}
}

TEST(AgiKeyboardTest, TheKeypadTypesTheCommandLine) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	writeLookDictionary(r.rig.path());
	vm->_game.playerControl = 1;
	vm->_game.lineUserInput = 22;
	// The taps must be scheduled before the call below, which stays inside the keypad until OK is
	// tapped.
	tapLookOnTheKeypad(r.rig);
	Agi::AgiEngine::_mouse.x = 100;
	Agi::AgiEngine::_mouse.y = 180;
	EXPECT_TRUE(vm->handleControllerKey(Agi::BUTTON_LEFT));
	// The accepted text went through the command line's Enter.
	ASSERT_EQ(1, vm->_game.numEgoWords);
	EXPECT_EQ(20, vm->_game.egoWords[0].id);
	EXPECT_STREQ("look", (const char *)vm->_game.echoBuffer);
	EXPECT_STREQ("", (const char *)vm->_game.inputBuffer);
	EXPECT_TRUE(vm->getFlag(2));
}

TEST(AgiKeyboardTest, TheCommandLineEditsAndParses) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	vm->setVar(Agi::vMaxInputChars, 6);
	// The two leading spaces count toward the limit of 6, so "LOOK" just fits and "xyz" is
	// dropped.
	for (char c : std::string("  LOOKxyz"))
		vm->handleInputLineKey(c);
	// Six characters fit.
	EXPECT_STREQ("  LOOK", (const char *)vm->_game.inputBuffer);
	vm->handleInputLineKey(Agi::KEY_BACKSPACE);
	// Replaces the "K" removed by the backspace. The line still parses to word 20, so neither the
	// mixed case nor the leading spaces matter to the parser.
	vm->handleInputLineKey('k');
	vm->handleInputLineKey(Agi::KEY_ENTER);
	EXPECT_EQ(1, vm->_game.numEgoWords);
	EXPECT_EQ(20, vm->_game.egoWords[0].id);
	EXPECT_STREQ("  LOOk", (const char *)vm->_game.echoBuffer) << "the echo keeps the line as typed";
	EXPECT_EQ(0, vm->_game.cursorPos);
	// Enter on an empty line runs no parse and keeps the echo.
	vm->_game.numEgoWords = 0;
	vm->handleInputLineKey(Agi::KEY_ENTER);
	EXPECT_EQ(0, vm->_game.numEgoWords);
	EXPECT_STREQ("  LOOk", (const char *)vm->_game.echoBuffer);
	// A maximum input length past the buffer is held to 39 characters.
	vm->setVar(Agi::vMaxInputChars, 200);
	for (int i = 0; i < 60; i++)
		vm->handleInputLineKey('a');
	EXPECT_EQ(39u, strlen((const char *)vm->_game.inputBuffer));
}

TEST(AgiKeyboardTest, GetStringEditsAndEscapeEmptiesTheString) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	strcpy(vm->_game.strings[4], "old");
	// The third argument limits the length, so the "d" typed below is dropped, and the fourth
	// picks the string. The edit starts empty: the result is "abc", with nothing of "old".
	vm->beginGetString(2, 10, 3, 4);
	for (char c : std::string("abcd"))
		vm->handleGetStringKey(c);
	vm->handleGetStringKey(Agi::KEY_UP);  // ignored
	vm->handleGetStringKey(Agi::KEY_ENTER);
	EXPECT_STREQ("abc", vm->_game.strings[4]);
	EXPECT_EQ(Agi::kInputNormal, vm->_game.inputMode);
	vm->beginGetString(2, 10, 3, 4);
	vm->handleGetStringKey('z');
	vm->handleGetStringKey(Agi::KEY_ESCAPE);
	// Escape does not bring back the earlier "abc"; it ends with an empty string.
	EXPECT_STREQ("", vm->_game.strings[4]);
}

TEST(AgiKeyboardTest, ATapOnTheGetStringFieldOpensTheKeypad) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	writeLookDictionary(r.rig.path());
	strcpy(vm->_game.strings[4], "old");
	vm->beginGetString(2, 10, 20, 4);
	// Typed first to show that the keypad's word replaces the edit: the string becomes "look", not
	// "xlook".
	vm->handleGetStringKey('x');
	// A tap off the field's row changes nothing.
	Agi::AgiEngine::_mouse.x = 100;
	Agi::AgiEngine::_mouse.y = 120;
	vm->handleGetStringKey(Agi::BUTTON_LEFT);
	EXPECT_EQ(Agi::kInputGetString, vm->_game.inputMode);
	EXPECT_EQ(0, vm->_game.window.active);
	// On the row: the keypad gives the string its word.
	tapLookOnTheKeypad(r.rig);
	// The field is on text row 10, y 80 to 87, so 84 hits it while the 120 used before is on row
	// 15.
	Agi::AgiEngine::_mouse.y = 84;
	vm->handleGetStringKey(Agi::BUTTON_LEFT);
	EXPECT_STREQ("look", vm->_game.strings[4]);
	EXPECT_EQ(Agi::kInputNormal, vm->_game.inputMode);
	// The keypad's answer ended the edit: the next one starts empty.
	vm->beginGetString(2, 10, 20, 5);
	vm->handleGetStringKey('a');
	vm->handleGetStringKey(Agi::KEY_ENTER);
	EXPECT_STREQ("a", vm->_game.strings[5]);
}

TEST(AgiKeyboardTest, PlatformKeysBecomeTheEnginesCodes) {
	TextRig r;
	ASSERT_TRUE(r.vm);
	struct Case {
		int keycode;
		uint16 ascii;
		byte flags;
		bool synthetic;
		int expected;
	};
	// Plain, shifted and Control keys give their character code. Alt with a letter and the keys
	// without a character give a code in the high byte with a zero low byte: Alt+Q is 0x1000.
	// Keypad 7 and Home share 0x4700, so the keypad's digit is ignored.
	const Case cases[] = {
		{ 'q', 'Q', Common::KBD_ALT, false, 0x1000 },
		{ 'c', 3, Common::KBD_CTRL, false, 3 },
		{ 'a', 'A', Common::KBD_SHIFT, false, 'A' },
		{ 'a', 'a', 0, false, 'a' },
		{ Common::KEYCODE_UP, 0, 0, false, Agi::KEY_UP },

		{ Common::KEYCODE_F10, 0, 0, false, 0x4400 },
		{ Common::KEYCODE_RETURN, 13, 0, false, 13 },
		{ '1', '!', Common::KBD_SHIFT, false, '!' },
		{ 'z', 'Z', Common::KBD_ALT, false, 0x2C00 },
		{ 'a', 'A', Common::KBD_ALT, false, 0x1E00 },
		{ 'z', 26, Common::KBD_CTRL, false, 26 },
		{ Common::KEYCODE_KP7, '7', 0, false, 0x4700 },
		{ Common::KEYCODE_HOME, 0, 0, false, 0x4700 },
		{ Common::KEYCODE_KP9, '9', 0, false, 0x4900 },
		{ Common::KEYCODE_KP4, '4', 0, false, 0x4B00 },
		{ Common::KEYCODE_RIGHT, 0, 0, false, 0x4D00 },
		{ Common::KEYCODE_END, 0, 0, false, 0x4F00 },
		{ Common::KEYCODE_DOWN, 0, 0, false, 0x5000 },
		{ Common::KEYCODE_PAGEDOWN, 0, 0, false, 0x5100 },
		{ Common::KEYCODE_F1, 0, 0, false, 0x3B00 },
		{ Common::KEYCODE_F11, 0, 0, false, 0xD900 },
		{ Common::KEYCODE_F12, 0, 0, false, 0xDA00 },
		{ Common::KEYCODE_TAB, 9, 0, false, 9 },
		{ Common::KEYCODE_ESCAPE, 27, 0, false, 27 },
		{ Common::KEYCODE_BACKSPACE, 8, 0, false, 8 },
		{ ' ', ' ', 0, false, ' ' },
		{ '+', '+', 0, false, 43 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.keycode);
		Common::Event e = TestSystem::keyDown(c.keycode, c.ascii, c.flags);
		e.synthetic = c.synthetic;
		r.rig.system().pushEvent(e);
		r.rig.system().pushEvent(TestSystem::keyUp(c.keycode, c.ascii, c.flags));
		r.vm->handleEvents();
		// Fatal, so that takeKey is never called here on an empty queue.
		ASSERT_FALSE(r.vm->keyQueueEmpty());
		EXPECT_EQ(c.expected, r.vm->takeKey());
	}
	// A repeated arrow keeps its platform code unless a dialog allows
	// repeats; keypad 5 always stops.
	Common::Event repeat = TestSystem::keyDown(Common::KEYCODE_UP, 0);
	repeat.synthetic = true;
	// convertKey is called directly, which tests the translation alone, without the event queue.
	EXPECT_EQ(Common::KEYCODE_UP, r.vm->convertKey(repeat));
	r.vm->_allowSynthetic = 1;
	EXPECT_EQ(Agi::KEY_UP, r.vm->convertKey(repeat));
	r.vm->_allowSynthetic = 0;
	repeat.kbd.keycode = Common::KEYCODE_KP5;
	EXPECT_EQ(Agi::KEY_STATIONARY, r.vm->convertKey(repeat));
	// Control+D opens the console and queues nothing.
	r.rig.system().pushEvent(TestSystem::keyDown('d', 4, Common::KBD_CTRL));
	r.rig.system().pushEvent(TestSystem::keyUp('d', 4, Common::KBD_CTRL));
	r.vm->handleEvents();
	// Unlike Control+C in the table, which arrives as code 3, this key is used up before it
	// reaches the game.
	EXPECT_TRUE(r.vm->keyQueueEmpty());
}

} // namespace
