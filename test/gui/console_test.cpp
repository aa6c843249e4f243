/*
 * Checks ConsoleDialog: its layout, the slide that opens and closes it, line editing, history,
 * callbacks, scrolling and which rows get redrawn. Some tests queue keys and let runModal()
 * deliver them, while others open the console themselves, move the clock by hand and call its
 * handlers directly. Keys are ignored during the 200 ms slide, so both ways must let it finish
 * before typing. Text is checked through the console's line buffer, and drawing through the calls
 * that the recording theme collects.
 */
#include "graphics/fontman.h"
#include "gui/console.h"
#include "test/gui/gui_fixture.h"

#include <string.h>

#include <map>
#include <set>
#include <string>

using namespace GUI;
using namespace gui_test;

namespace {

class ConsoleTest : public GuiTest {
public:
	// Queues the keys for a later runModal(), unlike typeInto(), which acts at once. The byte
	// casts keep characters above 127 from turning into negative key codes.
	static void typeLine(const char *text, bool enter = true) {
		for (const char *p = text; *p; ++p)
			key((byte)*p, (byte)*p);
		if (enter)
			key(Common::KEYCODE_RETURN, 13);
	}
	// Keys straight to an open console.
	static void typeInto(ConsoleDialog &c, const char *text) {
		for (const char *p = text; *p; ++p)
			c.handleKeyDown((byte)*p, (byte)*p, 0);
	}
	// Hands the line to the console directly, so the callback has already run when this returns.
	static void enter(ConsoleDialog &c) { c.handleKeyDown(13, 13, 0); }
	// Opens the console and lets the slide finish.
	static void openAndSettle(ConsoleDialog &c) {
		c.open();
		// Thirty steps of 10 ms give 300 ms, more than the slide's 200, and the bound keeps a
		// slide that never ends from hanging the test. The ASSERT below leaves only this helper,
		// not the test that called it.
		for (int i = 0; i < 30 && c.isSliding(); i++) {
			system().advanceMillis(10);
			c.handleTickle();
		}
		ASSERT_FALSE(c.isSliding());
	}

	// Serves as the callback's ref pointer: input() stores the lines it gets, and its return value
	// tells the console whether to stay open.
	struct Recorder {
		std::vector<std::string> lines;
		bool keepOpen = true;
		static bool input(ConsoleDialog *, const char *line, void *ref) {
			Recorder *r = static_cast<Recorder *>(ref);
			r->lines.push_back(line);
			return r->keepOpen;
		}
		// Completes only the exact input "he" and supplies just the missing rest, "lp". The array
		// holds two letters and the terminator, and is passed on through the reference without
		// being freed here.
		static bool complete(ConsoleDialog *, const char *input, char *&completion, void *) {
			if (strcmp(input, "he") != 0)
				return false;
			completion = new char[3];
			strcpy(completion, "lp");
			return true;
		}
	};
};

TEST_F(ConsoleTest, LayoutFillsTheWidthAndWholeLinesOfTheHeight) {
	ConsoleDialog console(1.0f, 0.67f);
	EXPECT_EQ(320, console._w);
	const Graphics::Font *font = FontMan.getFontByUsage(Graphics::FontManager::kFontUsageConsole);
	ASSERT_NE(nullptr, font);
	const int lineHeight = font->getFontHeight() + 2;
	// The height is cut down to whole text lines plus 2 pixels. For a line height of 10, 0.67 *
	// 200 - 2 = 132 gives 13 lines and a height of 132.
	EXPECT_EQ((int)((0.67f * 200 - 2) / lineHeight) * lineHeight + 2, console._h);
	EXPECT_EQ((console._h - 2) / lineHeight, console.getLinesPerPage());
	// Of the 320 pixels, 300 are left for text, so a font at most 6 pixels wide would give 50
	// characters.
	EXPECT_EQ((320 - 2 * 9 - 2) / font->getMaxCharWidth(), console.getCharsPerLine());
	// The greeting.
	EXPECT_EQ("Console is ready", std::string(console.bufferLine(console.currentLine() - 1).c_str()));
}

TEST_F(ConsoleTest, SlidesDownWhenOpenedAndUpWhenClosed) {
	ConsoleDialog console(1.0f, 0.67f);
	const int h = console._h;
	const uint32 start = system().getMillis();
	console.open();
	EXPECT_EQ(-h, console._y);
	// Half of the 200 ms has passed, so half of the console is visible: a height of 132 puts its
	// top at -66.
	system().setMillis(start + 100);
	console.handleTickle();
	EXPECT_EQ(-h / 2, console._y);
	// Keys are ignored while sliding.
	console.handleKeyDown('x', 'x', 0);
	EXPECT_EQ("", std::string(console.inputLine().c_str()));
	system().setMillis(start + 201);
	console.handleTickle();
	EXPECT_EQ(0, console._y);
	EXPECT_FALSE(console.isSliding());

	// Escape arrives at start + 201, and the slide up is timed from there: start + 301 is half way
	// and start + 402 is 1 ms past its end. The dialog stays on the stack until then.
	console.handleKeyDown(27, 27, 0);
	EXPECT_TRUE(console.isSliding());
	system().setMillis(start + 301);
	console.handleTickle();
	EXPECT_EQ((int)(-h * (100 / 200.0f)), console._y);
	EXPECT_EQ(1, g_gui.dialogCount());
	system().setMillis(start + 402);
	console.handleTickle();
	EXPECT_EQ(0, g_gui.dialogCount());
}

TEST_F(ConsoleTest, EnteredLinesReachTheCallbackThroughTheRunLoop) {
	ConsoleDialog console(1.0f, 0.67f);
	Recorder rec;
	console.setInputCallback(Recorder::input, &rec);
	// The wait covers the opening slide, as keys that arrive earlier would be dropped. The longer
	// wait after typing leaves time for the closing slide.
	wait(250);
	typeLine("look");
	key(Common::KEYCODE_RETURN, 13);  // an empty line only prints the prompt
	typeLine("abc#");                  // '#' closes instead of inserting
	wait(400);
	console.runModal();
	EXPECT_EQ(std::vector<std::string>{"look"}, rec.lines);
	EXPECT_EQ(0, g_gui.dialogCount());
	// Closing does not enter the unfinished line: "abc" never reaches the callback and stays in
	// the input.
	EXPECT_EQ("abc", std::string(console.inputLine().c_str()));
}

// Each closing key starts the slide but is not inserted, so the input remains "ab". For '#' and
// '~' the character and the key code differ, as they do when Shift is held.
TEST_F(ConsoleTest, HashTildeAndEscapeSlideTheConsoleUp) {
	struct Case {
		uint16 ascii;
		int keycode;
	} cases[] = {{'#', '3'}, {'~', '`'}, {27, 27}};
	for (auto &c : cases) {
		SCOPED_TRACE(c.ascii);
		ConsoleDialog console(1.0f, 0.67f);
		openAndSettle(console);
		typeInto(console, "ab");
		EXPECT_TRUE(console.handleKeyDown(c.ascii, c.keycode, 0));
		EXPECT_TRUE(console.isSliding());
		EXPECT_EQ("ab", std::string(console.inputLine().c_str()));
		// Keys are ignored while it slides; it is gone after 200 ms.
		typeInto(console, "c");
		EXPECT_EQ("ab", std::string(console.inputLine().c_str()));
		for (int i = 0; i < 30 && console.isVisible(); i++) {
			system().advanceMillis(10);
			console.handleTickle();
		}
		EXPECT_FALSE(console.isVisible());
		EXPECT_EQ(0, g_gui.dialogCount());
	}
}

TEST_F(ConsoleTest, CallbackAnsweringFalseClosesTheConsole) {
	ConsoleDialog console(1.0f, 0.67f);
	Recorder rec;
	// With this answer the entered line itself closes the console, and no closing key is queued.
	rec.keepOpen = false;
	console.setInputCallback(Recorder::input, &rec);
	wait(250);
	typeLine("exit");
	wait(400);
	console.runModal();
	EXPECT_EQ(std::vector<std::string>{"exit"}, rec.lines);
	EXPECT_EQ(0, g_gui.dialogCount());
	EXPECT_FALSE(events().stuck);
}

TEST_F(ConsoleTest, HistoryGoesBackNewestFirstAndRestoresTheLiveLine) {
	ConsoleDialog console(1.0f, 0.67f);
	openAndSettle(console);
	for (const char *line : {"one", "two", "three"}) {
		typeInto(console, line);
		enter(console);
	}
	// "draft" is typed but not entered. Going back must put it aside, and going forward past
	// "three" must bring it back.
	typeInto(console, "draft");
	struct Step {
		int keycode;
		const char *shown;
	} steps[] = {{273, "three"}, {273, "two"}, {273, "one"}, {273, "one"}, {274, "two"},
	             {274, "three"}, {274, "draft"}, {274, "draft"}};
	// Code 273 goes back and 274 forward. The fourth step back stays on "one" and the fourth step
	// forward stays on "draft", so neither end wraps round.
	for (auto &s : steps) {
		console.handleKeyDown(0, s.keycode, 0);
		EXPECT_EQ(s.shown, std::string(console.inputLine().c_str()));
	}
	console.close();
}

TEST_F(ConsoleTest, FullHistoryKeepsItsOldestEntry) {
	ConsoleDialog console(1.0f, 0.67f);
	openAndSettle(console);
	for (int i = 0; i < 25; i++) {
		const std::string line = "cmd" + std::to_string(i);
		typeInto(console, line.c_str());
		enter(console);
	}
	typeInto(console, "live");
	// The 25 entries are cmd0 to cmd24. The first step back shows cmd24 and the twentieth shows
	// cmd5; losing one entry too many would stop at cmd6.
	for (int i = 0; i < 20; i++)
		console.handleKeyDown(0, 273, 0);
	EXPECT_EQ("cmd5", std::string(console.inputLine().c_str()));
	// Nineteen steps forward return to cmd24, and the twentieth leaves the history for the live
	// line.
	for (int i = 0; i < 20; i++)
		console.handleKeyDown(0, 274, 0);
	EXPECT_EQ("live", std::string(console.inputLine().c_str()));
	console.close();
}

// Each case types a text, sends its keys with a character value of 0, so that only key code and
// modifiers count, and compares the input. Ctrl-w on "set var  " removes the trailing spaces
// together with the word and keeps the space before it. For "abcd", two steps left put the cursor
// before 'c', so ctrl-k leaves "ab".
TEST_F(ConsoleTest, EditingKeys) {
	struct Case {
		const char *name;
		const char *typed;
		std::vector<std::pair<int, int>> keys;  // key code, modifiers
		const char *result;
	} cases[] = {
		{"backspace", "abc", {{8, 0}}, "ab"},
		{"backspace stops at the prompt", "a", {{8, 0}, {8, 0}}, ""},
		{"left then insert", "ac", {{276, 0}}, "ac"},
		{"delete under the cursor", "abc", {{278, 0}, {127, 0}}, "bc"},
		{"ctrl-a and ctrl-k", "abc", {{276, 0}, {'a', Common::KBD_CTRL}, {'k', Common::KBD_CTRL}}, ""},
		{"ctrl-k from the middle", "abcd", {{276, 0}, {276, 0}, {'k', Common::KBD_CTRL}}, "ab"},
		{"ctrl-w deletes the last word", "set var  ", {{'w', Common::KBD_CTRL}}, "set "},
		{"ctrl-d deletes forward", "xyz", {{278, 0}, {'d', Common::KBD_CTRL}}, "yz"},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.name);
		ConsoleDialog console(1.0f, 0.67f);
		openAndSettle(console);
		typeInto(console, c.typed);
		for (auto &k : c.keys)
			console.handleKeyDown(0, k.first, k.second);
		EXPECT_EQ(c.result, std::string(console.inputLine().c_str()));
		// The console was opened without a run loop, so the test closes it itself before the
		// object goes out of scope.
		console.close();
	}

	// Inserting needs typing between the keys, which the table cannot express. Left puts the
	// cursor between 'a' and 'c', "b" goes in there, and 279 moves to the end for "d".
	ConsoleDialog console(1.0f, 0.67f);
	openAndSettle(console);
	typeInto(console, "ac");
	console.handleKeyDown(0, 276, 0);
	typeInto(console, "b");
	console.handleKeyDown(0, 279, 0);
	typeInto(console, "d");
	EXPECT_EQ("abcd", std::string(console.inputLine().c_str()));
	console.close();
}

TEST_F(ConsoleTest, TabInsertsTheCompletion) {
	ConsoleDialog console(1.0f, 0.67f);
	console.setCompletionCallback(Recorder::complete, nullptr);
	openAndSettle(console);
	typeInto(console, "he");
	console.handleKeyDown(9, 9, 0);
	EXPECT_EQ("help", std::string(console.inputLine().c_str()));
	console.handleKeyDown(9, 9, 0);  // no completion for "help"
	EXPECT_EQ("help", std::string(console.inputLine().c_str()));
	console.close();
}

TEST_F(ConsoleTest, LongLinesTakeTwoBufferLines) {
	ConsoleDialog console(1.0f, 0.67f);
	const int first = console.currentLine();
	console.print((std::string(200, 'x') + "\n").c_str());
	// A buffer line holds 128 characters, so 200 split into 128 and 72. The newline then moves on
	// to first + 2.
	EXPECT_EQ(std::string(128, 'x'), console.bufferLine(first).c_str());
	EXPECT_EQ(std::string(72, 'x'), console.bufferLine(first + 1).c_str());
	EXPECT_EQ(first + 2, console.currentLine());

	// Formatted output longer than 2048 characters is cut.
	const std::string big(3000, 'y');
	// The return value counts what was kept, 2047 characters, not the 3000 that were passed.
	EXPECT_EQ(2047, console.printf("%s", big.c_str()));
}

// An input line of 200 characters spans two buffer lines; the cursor may
// sit on the first of them when the line is entered or edited.
TEST_F(ConsoleTest, EnteringALongLineWithTheCursorOnItsFirstPartKeepsItWholeAndAnswersBelowIt) {
	ConsoleDialog console(1.0f, 0.67f);
	struct Answer {
		std::string line;
		// Prints from inside the callback, so the answer goes wherever entering the line has left
		// the print position.
		static bool input(ConsoleDialog *c, const char *line, void *ref) {
			static_cast<Answer *>(ref)->line = line;
			c->print("answer\n");
			return true;
		}
	} answer;
	console.setInputCallback(Answer::input, &answer);
	openAndSettle(console);
	std::string typed;
	// Cycling through the alphabet makes a shifted or overwritten part visible, which a run of one
	// letter would hide.
	for (int i = 0; i < 200; i++)
		typed += (char)('a' + i % 26);
	const int first = console.currentLine();
	typeInto(console, typed.c_str());
	ASSERT_EQ(first + 1, console.currentLine());
	// Home puts the cursor on the first of the two lines. Enter must still move below the second
	// one, or the answer would overwrite the end of the input.
	console.handleKeyDown(0, Common::KEYCODE_HOME, 0);
	enter(console);

	EXPECT_EQ(typed, answer.line);
	// The prompt ") " takes two of the 128 columns, so 126 characters fit on the first line and
	// the other 74 go to the second. The answer follows at first + 2 and the next prompt at first
	// + 3.
	EXPECT_EQ(") " + typed.substr(0, 126), std::string(console.bufferLine(first).c_str()));
	EXPECT_EQ(typed.substr(126), std::string(console.bufferLine(first + 1).c_str()));
	EXPECT_EQ("answer", std::string(console.bufferLine(first + 2).c_str()));
	EXPECT_EQ(first + 3, console.currentLine());
	EXPECT_EQ("", std::string(console.inputLine().c_str()));
	console.close();
}

TEST_F(ConsoleTest, DeletingInTheFirstPartOfALongInputRedrawsThePartThatMovedLeft) {
	// What the screen takes from the deleting key up to the next key: its
	// own drawing and the redraw the run loop does for it.
	struct Console : ConsoleDialog {
		RecordingTheme *theme;
		int deletingKey;
		std::vector<ThemeCall> drawn;
		Console(RecordingTheme *t, int k) : ConsoleDialog(1.0f, 0.67f), theme(t), deletingKey(k) {}
		// The record is emptied before the deleting key is handled and copied when F1 arrives, so
		// drawn holds just what was drawn between the two. F1 serves only as a marker.
		bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override {
			if (keycode == Common::KEYCODE_F1)
				drawn = theme->calls;
			if (keycode == deletingKey)
				theme->calls.clear();
			return ConsoleDialog::handleKeyDown(ascii, keycode, modifiers);
		}
	};
	// The input has 200 characters, so 190 from the end is index 10, in the first part, while 74
	// from the end is index 126, where the second part begins. Backspace there removes the last
	// character of the first part.
	struct Case {
		const char *name;
		int keycode;
		int leftFromEnd;  // the cursor's distance from the end of the input
	} const cases[] = {
		{"delete", Common::KEYCODE_DELETE, 190},
		{"backspace", Common::KEYCODE_BACKSPACE, 190},
		{"backspace at the start of the second part", Common::KEYCODE_BACKSPACE, 74},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		events().clear();
		Console console(theme, c.keycode);
		const int first = console.currentLine();
		std::string typed;
		for (int i = 0; i < 200; i++)
			typed += (char)('a' + i % 26);
		wait(250);
		for (char ch : typed)
			key((byte)ch, (byte)ch);
		for (int i = 0; i < c.leftFromEnd; i++)
			key(Common::KEYCODE_LEFT);
		// Without this pause the redraw for the typing could fall after the deleting key and be
		// mistaken for its own.
		wait(30);  // the redraw the typing asked for comes before
		key(c.keycode, c.keycode == Common::KEYCODE_DELETE ? 127 : 8);
		wait(30);
		key(Common::KEYCODE_F1);
		key('#', '#');
		wait(400);
		console.runModal();
		ASSERT_EQ(0, g_gui.dialogCount());

		std::map<int, std::string> rows;  // top y -> the characters drawn there
		for (auto &call : console.drawn) {
			if (call.op == "char")
				rows[call.r.top] += call.text;
		}
		// Each case removes a character before index 126, so the second part, which began with
		// index 126 ('w'), now begins with index 127 ('x'). Only the columns that fit on screen
		// can have been drawn, hence the cut to the page width.
		const std::string second = console.bufferLine(first + 1).c_str();
		const std::string shown = second.substr(0, console.getCharsPerLine());
		bool redrawn = false;
		// Tests for a prefix, because a row drawn more than once in the interval has its texts
		// joined one after the other.
		for (auto &row : rows)
			redrawn |= row.second.compare(0, shown.size(), shown) == 0;
		EXPECT_TRUE(redrawn) << "the second part now starts with " << shown;
	}
}

TEST_F(ConsoleTest, BackspaceWhileScrolledBackReturnsToThePromptAndRedrawsThePage) {
	struct Console : ConsoleDialog {
		bool pageRedrawn = false;
		Console() : ConsoleDialog(1.0f, 0.67f) {}
		// Notes that the whole page was drawn and then draws it as usual.
		void draw() override {
			pageRedrawn = true;
			ConsoleDialog::draw();
		}
	} console;
	// Forty lines are more than a page, which leaves something to scroll back to.
	for (int i = 0; i < 40; i++)
		console.printf("line %d\n", i);
	openAndSettle(console);
	typeInto(console, "abcdef");
	const int promptLine = console.scrollLine();
	console.handleKeyDown(0, Common::KEYCODE_PAGEUP, Common::KBD_SHIFT);
	ASSERT_LT(console.scrollLine(), promptLine);

	// Opening and scrolling may already have set the flag, so it is cleared to count the backspace
	// alone.
	console.pageRedrawn = false;
	console.handleKeyDown(8, Common::KEYCODE_BACKSPACE, 0);
	EXPECT_EQ("abcde", std::string(console.inputLine().c_str()));
	EXPECT_EQ(promptLine, console.scrollLine());
	EXPECT_TRUE(console.pageRedrawn) << "every row now shows another line";
	console.close();
}

TEST_F(ConsoleTest, RowsShowAPageWidthOfTheirLineAndAPrintedCharacterRedrawsItsRowOnly) {
	ConsoleDialog console(1.0f, 0.67f);
	// Printed before the console opens, so the prompt comes below the long line and the later 'z'
	// lands in another row.
	console.print((std::string(200, 'x') + "\n").c_str());
	openAndSettle(console);
	const int pageWidth = console.getCharsPerLine();
	// A page narrower than 72 columns is what makes both parts fill their rows with 'x', and so
	// what makes the count of two rows below valid.
	ASSERT_LT(pageWidth, 72);  // both parts of the long line are cut on screen
	const int charWidth = FontMan.getFontByUsage(Graphics::FontManager::kFontUsageConsole)->getMaxCharWidth();

	theme->calls.clear();
	console.drawDialog();
	std::map<int, std::string> rows;  // top y -> the characters drawn there
	std::map<int, std::vector<int>> columns;
	for (auto &c : theme->callsOf("char")) {
		rows[c.r.top] += c.text;
		columns[c.r.top].push_back(c.r.left);
	}
	ASSERT_EQ((size_t)console.getLinesPerPage(), rows.size());
	int xRows = 0;
	for (auto &row : rows) {
		// Blank columns are drawn as characters too, so even an empty row has the full page width.
		EXPECT_EQ((size_t)pageWidth, row.second.size());
		xRows += row.second == std::string(pageWidth, 'x');
		const std::vector<int> &lefts = columns[row.first];
		for (size_t i = 1; i < lefts.size(); i++)
			EXPECT_EQ(charWidth, lefts[i] - lefts[i - 1]);
	}
	EXPECT_EQ(2, xRows);  // the 128 and the 72 characters of the long line

	// The record is cleared after the full drawing. What follows must be one row, drawn over its
	// whole width and not just at the new character, with no redraw of the dialog.
	theme->calls.clear();
	console.printChar('z');
	std::set<int> tops;
	std::string drawn;
	for (auto &c : theme->callsOf("char")) {
		tops.insert(c.r.top);
		drawn += c.text;
	}
	EXPECT_EQ(1u, tops.size());
	EXPECT_EQ((size_t)pageWidth, drawn.size());
	EXPECT_NE(std::string::npos, drawn.find('z'));
	EXPECT_TRUE(theme->callsOf("dialog").empty());
	console.close();
}

TEST_F(ConsoleTest, APrintedCharacterThatFillsItsLineRedrawsTheRowItWentInto) {
	// Wide enough that a row shows all 128 columns of its line.
	system().setOverlaySize(1024, 400);
	ConsoleDialog console(1.0f, 0.67f);
	ASSERT_GE(console.getCharsPerLine(), 128);
	openAndSettle(console);
	// Leaves the prompt's line, so the text starts in column 0. After 127 characters one column is
	// free, and 'z' both fills it and moves the current line on.
	console.print("\n");
	console.print(std::string(127, 'x').c_str());
	const int line = console.currentLine();

	theme->calls.clear();
	console.printChar('z');
	ASSERT_EQ(line + 1, console.currentLine());  // the line is full
	std::map<int, std::string> rows;  // top y -> the characters drawn there
	for (auto &c : theme->callsOf("char"))
		rows[c.r.top] += c.text;
	ASSERT_EQ(1u, rows.size()) << "one row only";
	// The row to redraw is the one 'z' went into, not the new current line, which is still empty.
	EXPECT_EQ(std::string(127, 'x') + "z", rows.begin()->second);
	console.close();
}

TEST_F(ConsoleTest, ScrollBackKeepsTheLast256Lines) {
	ConsoleDialog console(1.0f, 0.67f);
	for (int i = 0; i < 300; i++)
		console.printf("line %d\n", i);
	openAndSettle(console);  // the prompt comes after the output
	// More lines were printed than the buffer keeps, so the oldest are gone and the first kept
	// line number is above 0.
	EXPECT_GT(console.firstLineInBuffer(), 0);
	const int newest = console.scrollLine();
	console.handleKeyDown(0, Common::KEYCODE_HOME, Common::KBD_SHIFT);
	EXPECT_EQ(console.firstLineInBuffer(), console.lineInRow(0));
	// The oldest kept line still holds its text.
	const std::string oldest = console.bufferLine(console.firstLineInBuffer()).c_str();
	// Only the start of the text is checked, as the number of the oldest kept line depends on the
	// greeting and the prompt.
	EXPECT_EQ(0u, oldest.find("line "));

	console.handleKeyDown(0, Common::KEYCODE_PAGEDOWN, Common::KBD_SHIFT);
	// scrollLine() is the line in the bottom row, and a page step is one line less than a page.
	// With 13 lines, Shift-Home leaves first + 12 there and Page Down makes it first + 24.
	EXPECT_EQ(console.firstLineInBuffer() + 2 * (console.getLinesPerPage() - 1), console.scrollLine());
	console.handleKeyDown(0, Common::KEYCODE_PAGEDOWN, 0);  // without Shift: nothing
	EXPECT_EQ(console.firstLineInBuffer() + 2 * (console.getLinesPerPage() - 1), console.scrollLine());
	console.handleKeyDown(0, Common::KEYCODE_END, Common::KBD_SHIFT);
	EXPECT_EQ(newest, console.scrollLine());

	// The wheel scrolls through the scroll bar.
	console.handleMouseWheel(10, 10, -1);
	EXPECT_EQ(newest - 1, console.scrollLine());
	console.close();
}

} // End of anonymous namespace
