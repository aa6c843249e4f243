/*
 * Plays small credits scripts through a real engine and checks the page by reading back the
 * display's texts and pixels. A test hands its script to the fixture, which rebuilds the data
 * file, starts the engine on it and opens the credits. After that each update() call stands for
 * one frame: the first lays out a page, later ones count its pause, and the page is cleared before
 * the next is read. Rows and columns are therefore only meaningful after at least one update().
 */
#include <gtest/gtest.h>

#include "engines/queen/credits.h"
#include "engines/queen/display.h"
#include "engines/queen/input.h"
#include "engines/queen/queen.h"
#include "test/engines/queen/fixture.h"

#include <string.h>

#include <memory>
#include <string>
#include <vector>

using namespace QueenFixture;
using Queen::Credits;
using Queen::Display;

namespace {

class QueenCreditsTest : public QueenTestBase {
protected:
	// An engine whose data file also holds the script CREDIT1.TXT.
	void startWithScript(const std::string &script, const char *version = "PEM10") {
		// The script must be among the entries before the data file is written, because the engine
		// started below reads that file.
		std::vector<Entry> entries = defaultEntries(version);
		entries.push_back({ "CREDIT1.TXT", std::vector<byte>(script.begin(), script.end()) });
		_game.writeRebuilt(version, entries);
		_engine.reset(startEngineOnWrittenGame());
		_engine->input()->fastMode(true);
		_credits.reset(new Credits(_engine.get(), "CREDIT1.TXT"));
	}
	Display *display() { return _engine->display(); }
	// The copy into std::string makes the EXPECT_EQ checks compare characters, not pointers; a row
	// without text gives "".
	std::string textAt(int y) { return display()->textAt(y).c_str(); }

	// Members are destroyed in reverse order, so the credits go before the engine whose pointer
	// they hold.
	std::unique_ptr<Queen::QueenEngine> _engine;
	std::unique_ptr<Credits> _credits;
};

TEST_F(QueenCreditsTest, LinesArePlacedByZoneAndJustification) {
	// The line count runs on across zones: "Middle" is the third line, so zone 5 puts it at 66 + 2
	// * 10 = 86.
	startWithScript(
		".l\r\n.1\r\nLeft\r\nSecond\r\n"
		".c\r\n.5\r\nMiddle\r\n"
		".r\r\n.9\r\nRight\r\n"
		".C\r\n.3\r\nUpper\r\n"
		".p 1\r\nEN\r\n");
	_credits->update();
	Display *d = display();
	struct Case {
		int y;
		const char *text;
		int x;
	};
	// y is the zone's top plus ten rows per line already on the page.
	const Case cases[] = {
		{ 1, "Left", 8 },  // the overlay moves row 0 to row 1
		{ 10, "Second", 8 },
		{ 66 + 20, "Middle", 106 + 54 - d->textWidth("Middle") / 2 },
		{ 132 + 30, "Right", 2 * 106 + 100 - d->textWidth("Right") },
		{ 40, "Upper", 2 * 106 + 54 - d->textWidth("Upper") / 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(c.text, textAt(c.y));
		EXPECT_EQ(c.x, d->textXAt(c.y));
	}
}

TEST_F(QueenCreditsTest, LinesAreDrawnInTheirInk) {
	struct Case {
		const char *version;
		int colour;  // of the line after ".i 37"
	} cases[] = {
		{ "PEM10", 37 },
		{ "aEM10", 37 & 31 },  // the Amiga takes the low five bits
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		startWithScript(".i 37\r\nInk\r\n.p 1\r\nEN\r\n", c.version);
		_credits->update();
		Display *d = display();
		// With the buffer zeroed first, the non-zero pixels counted below come from drawTexts()
		// alone.
		memset(d->screenBuffer(), 0, 320 * 200);
		d->drawTexts();
		// The letters in the ink, their outline in the outline ink.
		std::vector<int> seen(256);
		for (int i = 0; i < 320 * 200; ++i)
			++seen[d->screenBuffer()[i]];
		EXPECT_LT(0, seen[c.colour]);
		EXPECT_LT(0, seen[d->getInkColor(Queen::INK_OUTLINED_TEXT)]);
		_credits.reset();
		_engine.reset();
	}
}

TEST_F(QueenCreditsTest, PauseCountsFramesThenClearsThePage) {
	startWithScript(".l\r\n.4\r\nOne\r\n.p 2\r\n.4\r\nTwo\r\n.p 1\r\nEN\r\n");
	_credits->update();
	EXPECT_EQ("One", textAt(66));
	// One pause unit is ten frames, so ".p 2" lasts twenty updates after the one that drew the
	// page; these are the first nineteen.
	for (int frame = 1; frame < 20; ++frame) {
		_credits->update();
		ASSERT_EQ("One", textAt(66)) << "frame " << frame;
	}
	_credits->update();  // the twentieth frame of the pause clears the page
	EXPECT_EQ("", textAt(66));
	_credits->update();
	EXPECT_EQ("Two", textAt(66));
	EXPECT_TRUE(_credits->running());
	for (int frame = 0; frame < 10; ++frame)
		_credits->update();
	EXPECT_EQ("", textAt(66));
	// The end line is only read by the update after the clearing one, so the credits run one frame
	// longer than the page.
	_credits->update();
	EXPECT_FALSE(_credits->running());
}

TEST_F(QueenCreditsTest, PauseZeroWaitsForTheNextRoom) {
	startWithScript(".4\r\nStay\r\n.p 0\r\n.4\r\nNext\r\n.p 1\r\n");
	_credits->update();
	for (int frame = 0; frame < 50; ++frame)
		_credits->update();
	EXPECT_EQ("Stay", textAt(66));
	// nextRoom() clears the page itself, but the following text needs another update().
	_credits->nextRoom();
	EXPECT_EQ("", textAt(66));
	_credits->update();
	EXPECT_EQ("Next", textAt(66));
	// A room change while no page waits for it leaves the page.
	_credits->nextRoom();
	EXPECT_EQ("Next", textAt(66));
}

TEST_F(QueenCreditsTest, ScriptsEnd) {
	struct Case {
		const char *script;
		const char *why;
	};
	const Case cases[] = {
		{ "Line\r\n.p 1\r\nLast", "no end line: stops at the last line" },
		{ "ENd\r\n.p 1\r\n", "a line starting with EN" },
		{ "", "an empty script" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.why);
		startWithScript(c.script);
		// Thirty frames outlast the longest case: one to draw, ten of pause and one to reach the
		// end.
		for (int frame = 0; frame < 30; ++frame)
			_credits->update();
		EXPECT_FALSE(_credits->running());
	}
}

TEST_F(QueenCreditsTest, WideLinesStayOnTheScreen) {
	const std::string wide = "A centred line much wider than its column";
	startWithScript(".c\r\n.1\r\n" + wide + "\r\n.r\r\n.2\r\n" + wide + "!\r\n.p 1\r\n");
	// Zone 1 is centred on 54, so a width above 92 would start left of the margin: 54 - 92 / 2 =
	// 8.
	ASSERT_GT(display()->textWidth(wide.c_str()), 92);
	_credits->update();
	EXPECT_EQ(8, display()->textXAt(1));
	// A right-justified line wider than the middle column's right edge
	// starts at the screen's left edge instead of wrapping around.
	if (display()->textWidth((wide + "!").c_str()) > 206) {
		// The right edge is 106 + 100 = 206, so a width of 210 would start at -4.
		EXPECT_EQ(1, display()->textXAt(10));
	}
}

TEST_F(QueenCreditsTest, UnknownCommandsAreIgnoredAndLettersAnyCase) {
	startWithScript(".x\r\n.R\r\n.7\r\nRow\r\n.P 1\r\n");
	_credits->update();
	// Row 132 is zone 7's top with nothing added: the unknown command took up no line.
	EXPECT_EQ("Row", textAt(132));
	EXPECT_EQ(100 - display()->textWidth("Row"), display()->textXAt(132));
}

TEST_F(QueenCreditsTest, MissingScriptGivesStoppedCredits) {
	startWithScript("");
	// The empty script above only serves to get an engine running.
	Credits missing(_engine.get(), "NOSUCH.TXT");
	EXPECT_FALSE(missing.running());
	missing.update();
	missing.nextRoom();
}

TEST_F(QueenCreditsTest, AHugePauseHoldsThePage) {
	// The first number exceeds a signed 32-bit integer, the second even an unsigned 64-bit one.
	for (const char *pause : { ".p 3000000000", ".p 99999999999999999999" }) {
		SCOPED_TRACE(pause);
		startWithScript(std::string(".4\r\nStay\r\n") + pause + "\r\n.4\r\nNext\r\n.p 1\r\n");
		_credits->update();
		EXPECT_EQ("Stay", textAt(66));
		for (int frame = 0; frame < 50; ++frame)
			_credits->update();
		EXPECT_EQ("Stay", textAt(66));
	}
}

TEST_F(QueenCreditsTest, PageOfMoreThanNineteenLinesIsFatal) {
	std::string script;
	// No pause command comes between these lines, so all twenty fall on one page.
	for (int i = 0; i < 20; ++i)
		script += "Line " + std::to_string(i) + "\r\n";
	startWithScript(script + ".p 1\r\n");
	// The death test runs update() in a child process, so the abort does not end the test run. The
	// pattern is a regular expression, hence the escaped parentheses.
	EXPECT_DEATH(_credits->update(), "Assertion failed _count < ARRAYSIZE\\(_list\\)");
}

} // namespace
