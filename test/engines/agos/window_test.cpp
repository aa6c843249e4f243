// Windows and text of the column games, driven by Elvira 1 scripts: the
// cursor after each glyph, backspaces, word wrap, the output window that
// drops text, and the panel's statistics.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

enum { opLet = 64, opMessage = 91, opMsg = 92, opDefWindow = 229, opWindow = 230, opCls = 231, opPrintStats = 270 };

// Window 1: columns 2 to 5 (a line of 5 characters), 3 text rows from
// pixel row 16, filled with 0, text in colour 15.
const unsigned kWindowX = 2, kWindowY = 16;

class AgosWindowTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(); }

	// Runs subroutine 101: window 1 defined and selected, then the lines.
	// The game's first message makes its window window 0, which takes no
	// text: an empty one goes to window 2 first.
	AGOS::AGOSEngine *run(std::vector<std::string> strings, std::vector<Line> lines, unsigned width = 4) {
		Database db(AGOS::kGameTypeElvira1);
		strings.push_back("");
		db.strings = strings;
		Script open(AGOS::kGameTypeElvira1);
		open.op(opDefWindow).word(2).word(20).word(100).word(10).word(2).word(0).word(1500);
		open.op(opWindow).word(2).op(opMsg).text((unsigned)strings.size() - 1);
		open.op(opDefWindow).word(1).word(kWindowX).word(kWindowY).word(width).word(3).word(0).word(1500);
		open.op(opWindow).word(1).end();
		lines.insert(lines.begin(), Line(open));
		db.subroutines = { { 101, lines } };
		_engine = makeEngine(&_system, elvira1Row());
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_TRUE(_engine->readGameDatabase(in)) << _engine->dataFault().c_str();
		_engine->runSubroutine(_engine->getSubroutineByID(101));
		return _engine.get();
	}

	static Line msg(unsigned id) {
		Script s(AGOS::kGameTypeElvira1);
		return Line(s.op(opMsg).text(id).end());
	}

	byte pixel(int x, int y) const { return _engine->frontBuffer()[y * 320 + x]; }

	TestSystem _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosWindowTest, HiLeavesTheCursorOneColumnAndTwoPixelsOn) {
	AGOS::AGOSEngine *e = run({ "Hi" }, { msg(0) });
	// The word waits for its end: a 0 sends it.
	e->printMessageChar(0);
	AGOS::WindowRecord *w = e->windowTable(1);
	ASSERT_NE(nullptr, w);
	EXPECT_EQ(1, w->textColumn);
	EXPECT_EQ(2, w->textColumnOffset);
	EXPECT_EQ(2, w->textLength);
	// H at column 0 offset 0 (its top row is #...#), i 6 pixels on (.#...).
	const int left = kWindowX * 8;
	EXPECT_EQ(15, pixel(left, kWindowY));
	EXPECT_EQ(15, pixel(left + 4, kWindowY));
	EXPECT_EQ(0, pixel(left + 1, kWindowY));
	EXPECT_EQ(15, pixel(left + 6 + 1, kWindowY));
	EXPECT_EQ(0, pixel(left + 6, kWindowY));

	struct Case {
		byte backspace;
		uint16 column, offset;
	} cases[] = { { 1, 0, 6 }, { 8, 0, 4 } };
	for (const Case &c : cases) {
		AGOS::WindowRecord copy = *w;
		e->windowPrintChar(&copy, c.backspace);
		EXPECT_EQ(c.column, copy.textColumn) << (int)c.backspace;
		EXPECT_EQ(c.offset, copy.textColumnOffset) << (int)c.backspace;
		EXPECT_EQ(1, copy.textLength) << (int)c.backspace;
	}
}

TEST_F(AgosWindowTest, NarrowLettersAdvanceFourPixelsAndOthersSix) {
	AGOS::AGOSEngine *e = run({ "il", "mw" }, {});
	AGOS::WindowRecord *w = e->windowTable(1);
	for (byte c : std::string("il"))
		e->windowPrintChar(w, c);
	EXPECT_EQ(1, w->textColumn);
	EXPECT_EQ(0, w->textColumnOffset);
	for (byte c : std::string("mw"))
		e->windowPrintChar(w, c);
	EXPECT_EQ(2, w->textColumn);
	EXPECT_EQ(4, w->textColumnOffset);
}

TEST_F(AgosWindowTest, WordsThatDoNotFitStartANewLine) {
	struct Case {
		const char *text;
		uint16 row, length;
	} cases[] = {
		// A line holds five characters.
		{ "ab cd", 0, 5 },
		{ "ab cdef", 1, 4 },
		// "abcde" fills the line: the space after it is not printed.
		{ "abcde fg", 1, 2 },
		{ "a\nb", 1, 1 },
	};
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = run({ c.text }, { msg(0) });
		e->printMessageChar(0);
		AGOS::WindowRecord *w = e->windowTable(1);
		EXPECT_EQ(c.row, w->textRow) << c.text;
		EXPECT_EQ(c.length, w->textLength) << c.text;
	}
}

TEST_F(AgosWindowTest, AFormFeedClearsTheWindowAndTextToWindowZeroIsDropped) {
	AGOS::AGOSEngine *e = run({ "Hi ", "x" }, { msg(0), Line(Script(AGOS::kGameTypeElvira1).op(opCls).end()) });
	AGOS::WindowRecord *w = e->windowTable(1);
	EXPECT_EQ(0, w->textLength);
	for (int x = 0; x < 40; x++)
		ASSERT_EQ(0, pixel(kWindowX * 8 + x, kWindowY)) << x;

	// No window defined: the first message opens the output window and
	// makes it window 0, which takes no text.
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "lost " };
	db.subroutines = { { 101, { msg(0) } } };
	_engine = makeEngine(&_system, elvira1Row());
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	ASSERT_TRUE(_engine->readGameDatabase(in));
	_engine->runSubroutine(_engine->getSubroutineByID(101));
	ASSERT_NE(nullptr, _engine->outputWindow());
	EXPECT_EQ(_engine->windowTable(0), _engine->outputWindow());
	EXPECT_EQ(0, _engine->outputWindow()->textLength);
}

TEST_F(AgosWindowTest, ThePanelShowsStatisticsWithinTwoDigits) {
	Script stats(AGOS::kGameTypeElvira1);
	stats.op(opLet).word(0).word(150).op(opLet).word(1).word((uint16_t)-150).op(opLet).word(2).word(7).op(opPrintStats).end();
	AGOS::AGOSEngine *e = run({}, { Line(stats) });
	// Variable 0 at column 5 and 6 pixels on, row 133: 150 shows as 99, both
	// nines in colour 15, the second 4 pixels into the next column.
	EXPECT_EQ(15, pixel(5 * 8 + 6 + 1, 133));
	EXPECT_EQ(15, pixel(6 * 8 + 4 + 1, 133));
	// Variable 2 (7) at column 18: "07".
	EXPECT_EQ(15, pixel(18 * 8 + 1, 133));
	EXPECT_EQ(0, pixel(18 * 8, 133));
	EXPECT_EQ(15, pixel(18 * 8 + 6, 133));
	EXPECT_EQ(0u, e->mouseHideCount());
}

TEST_F(AgosWindowTest, AMenuStripPrintsItsEntriesCentredWithAHitAreaEach) {
	// Menu 0 has four entries and its end (menu 1 starts after five
	// records); menu 1 a title and two verbs (the second with its centred
	// part ended by the byte 1).
	ByteWriter menus;
	menus.be16(7).tag("drop").u8(0).be16(8).tag("take").u8(0).be16(9).tag("look").u8(0).be16(10).tag("use").u8(0).be16(0xFFFF);
	menus.be16(0xFFFE).tag("Lamp").u8(0).be16(21).tag("Light").u8(0).be16(22).tag("Put").u8(1).tag("x").u8(0).be16(0xFFFF);
	AGOS::AGOSEngine *e = run({}, {}, 10);
	e->setMenuData(menus.data(), (uint32)menus.size());
	e->drawMenuStrip(1, 1);
	AGOS::WindowRecord *w = e->windowTable(1);
	// Three lines; a line of 10 columns holds 13 characters.
	EXPECT_EQ(2, w->textRow);
	e->checkHitAreas(kWindowX * 8 + 5, kWindowY + 8 + 2, 1);
	ASSERT_NE(nullptr, e->lastClickedHitArea());
	EXPECT_EQ(21, e->lastClickedHitArea()->verb);
	EXPECT_EQ(30000, e->lastClickedHitArea()->id);
	EXPECT_EQ(1, e->lastClickedHitArea()->data);
	e->checkHitAreas(kWindowX * 8 + 5, kWindowY + 16 + 2, 1);
	EXPECT_EQ(22, e->lastClickedHitArea()->verb);
	// "Light" (5 characters) is centred: 4 spaces, so it starts at pixel 24.
	const byte *front = e->frontBuffer();
	int firstInk = -1;
	for (int x = 0; x < 80 && firstInk < 0; x++) {
		for (int y = 0; y < 8; y++) {
			if (front[(kWindowY + 8 + y) * 320 + kWindowX * 8 + x]) {
				firstInk = x;
				break;
			}
		}
	}
	EXPECT_EQ(24, firstInk);
}

// The menus file counts records, not menu ends: menu k starts after 4k + 1
// records, whatever 0xFFFF words lie among them.
TEST_F(AgosWindowTest, AMenuStartsAfterFourRecordsPerMenuAndOne) {
	ByteWriter menus;
	menus.be16(1).tag("a").u8(0).be16(2).tag("b").u8(0).be16(0xFFFF);
	menus.be16(3).tag("c").u8(0).be16(4).tag("d").u8(0).be16(5).tag("e").u8(0).be16(0xFFFF);
	AGOS::AGOSEngine *e = run({}, {}, 10);
	e->setMenuData(menus.data(), (uint32)menus.size());
	e->drawMenuStrip(1, 1);
	e->checkHitAreas(kWindowX * 8 + 5, kWindowY + 2, 1);
	ASSERT_NE(nullptr, e->lastClickedHitArea());
	EXPECT_EQ(5, e->lastClickedHitArea()->verb);
}


// The column games keep a freed hit area's id: only its flags say it went.
bool okBoxInUse(AGOS::AGOSEngine *e) {
	const AGOS::HitArea *ha = e->findHitArea(0x7FFF);
	return ha && ha->flags != 0;
}

// The message box's "[ OK ]" waits for a click on itself: a click beside it
// is ignored, and the box's hit area goes once it was clicked.
TEST_F(AgosWindowTest, TheOkBoxWaitsForAClickOnItself) {
	AGOS::AGOSEngine *e = run({}, {}, 20);
	AGOS::WindowRecord *w = e->windowTable(1);
	ASSERT_NE(nullptr, w);
	// Columns 2 to 21, rows from pixel 16, three rows high: the box is
	// 48 by 8 pixels at (72, 32).
	const int16 clicks[][2] = { { 10, 10 }, { 73, 33 } };
	size_t next = 0;
	unsigned delays = 0;
	bool boxShown = false;
	_system.setDelayHook([&](uint) {
		if (++delays % 20 != 0 || next == 2)
			return;
		if (next == 0)
			boxShown = okBoxInUse(e);
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, clicks[next][0], clicks[next][1]));
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, clicks[next][0], clicks[next][1]));
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, clicks[next][0], clicks[next][1]));
		next++;
	});
	e->waitForOkBox(w);
	_system.setDelayHook(nullptr);
	EXPECT_TRUE(boxShown);
	EXPECT_EQ(2u, next);
	EXPECT_FALSE(okBoxInUse(e));
	// "[ OK ]" went to the last row from column 7: six glyphs on.
	EXPECT_EQ(2, w->textRow);
	EXPECT_EQ(6, w->textLength);
	EXPECT_FALSE(e->quitRequested());
}

TEST_F(AgosWindowTest, QuittingEndsTheOkBoxWait) {
	AGOS::AGOSEngine *e = run({}, {}, 2);
	AGOS::WindowRecord *w = e->windowTable(1);
	_system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	// A window narrower than the box still takes it from its first column.
	e->waitForOkBox(w);
	EXPECT_TRUE(e->quitRequested());
	EXPECT_FALSE(okBoxInUse(e));
}

TEST_F(AgosWindowTest, TheEndOfATurnSendsThePendingWordAndReturnsToWindowZero) {
	AGOS::AGOSEngine *e = run({ "Hi there" }, { msg(0) }, 20);
	AGOS::WindowRecord *w = e->windowTable(1);
	EXPECT_EQ(3, w->textLength);
	e->endOutput();
	EXPECT_EQ(8, w->textLength);
	EXPECT_EQ(0u, e->currentWindowNum());
	EXPECT_EQ(e->windowTable(0), e->outputWindow());
	// Text now goes to window 0, which drops it.
	e->printMessageFormat("more ");
	e->endOutput();
	EXPECT_EQ(8, w->textLength);
}

TEST_F(AgosWindowTest, AMessageWindowWaitsForItsOkBoxAtTheEndOfATurn) {
	// Window 3 clears for each message (flag 0x80): a message in it ends
	// with "[ OK ]" and a click on it.
	enum { kClearsForMessage = 0x80 };
	Script open(AGOS::kGameTypeElvira1);
	open.op(opDefWindow).word(3).word(2).word(40).word(20).word(3).word(kClearsForMessage).word(1500);
	open.op(opWindow).word(3).end();
	AGOS::AGOSEngine *e = run({ "Hello" }, { Line(open), msg(0) }, 20);
	AGOS::WindowRecord *w = e->windowTable(3);
	ASSERT_NE(nullptr, w);
	bool clicked = false;
	_system.setDelayHook([&](uint) {
		if (clicked)
			return;
		// Columns 2 to 21 from pixel row 40, three rows: the box at (72, 56).
		for (Common::EventType t : { Common::kEventMouseMove, Common::kEventLeftButtonDown, Common::kEventLeftButtonUp })
			_system.pushEvent(TestSystem::mouseEvent(t, 73, 57));
		clicked = true;
	});
	e->endOutput();
	_system.setDelayHook(nullptr);
	EXPECT_TRUE(clicked);
	EXPECT_FALSE(okBoxInUse(e));
	EXPECT_EQ(2, w->textRow);
	// A second end of turn has no message left to confirm.
	e->endOutput();
	EXPECT_FALSE(e->quitRequested());
}

} // namespace

namespace {

// The Feeble Files' window 3 as its pages show it: the lines from scrollY
// on (three of them with bit flag 93, the eighth with 94), or every line.
TEST(AgosPixelWindowTest, PagesPrintOnlyTheirLines) {
	resetEngineEnvironment();
	TestSystem system(640, 480);
	struct Case {
		unsigned flag;
		unsigned scrollY;
		unsigned rows;  // text rows the printed newlines moved down
	} cases[] = { { 0, 0, 5 }, { 93, 1, 3 }, { 93, 4, 1 }, { 94, 0, 0 } };
	for (const Case &c : cases) {
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
		ASSERT_NE(nullptr, e);
		AGOS::WindowRecord *w = e->openWindow(10, 10, 200, 300, 0, 0, 15);
		ASSERT_NE(nullptr, w);
		e->setWindowTableEntry(3, w);
		e->selectWindow(3);
		w->scrollY = (uint16)c.scrollY;
		if (c.flag)
			e->changeBitFlag(c.flag, 1);
		const byte text[] = "a\nb\nc\nd\ne\n";
		e->printIntoWindow(text, sizeof(text) - 1);
		EXPECT_EQ(15 * c.rows, w->textRow) << "flag " << c.flag << " from line " << c.scrollY;
	}
}

// A full window counts the lines beyond it and draws no more glyphs.
TEST(AgosPixelWindowTest, AFullWindowStopsDrawing) {
	resetEngineEnvironment();
	TestSystem system(640, 480);
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
	ASSERT_NE(nullptr, e);
	AGOS::WindowRecord *w = e->openWindow(0, 0, 200, 30, 0, 0, 15);
	e->setWindowTableEntry(3, w);
	e->selectWindow(3);
	const byte text[] = "\n\nA";
	e->printIntoWindow(text, sizeof(text) - 1);
	EXPECT_EQ(15, w->textRow);
	for (int y = 0; y < 45; y++)
		for (int x = 0; x < 20; x++)
			EXPECT_EQ(0, e->frontBuffer()[y * 640 + x]) << x << "," << y;
}

// A hyperlink still open at a line break gets a box for the part of it on
// the line that ends: its width runs from the link's start to the cursor.
TEST(AgosPixelWindowTest, ALinkOpenAtALineBreakGetsItsBoxOnThatLine) {
	resetEngineEnvironment();
	TestSystem system(640, 480);
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
	ASSERT_NE(nullptr, e);
	AGOS::WindowRecord *w = e->openWindow(10, 20, 200, 300, 0, 0, 15);
	ASSERT_NE(nullptr, w);
	e->changeBitFlag(51, 1);
	e->setHyperLink(7);
	e->writeVariable(50, 10);
	e->writeVariable(51, 20);
	e->writeVariable(53, 700);
	for (byte c : std::string("ab"))
		e->windowPrintChar(w, c);
	const unsigned width = e->charWidth('a') + e->charWidth('b');
	e->windowNewLine(w);
	EXPECT_EQ((int)width, e->readVariable(52));
	const AGOS::HitArea *box = e->findHitArea(700);
	ASSERT_NE(nullptr, box);
	EXPECT_EQ(10, box->x);
	EXPECT_EQ(20, box->y);
	EXPECT_EQ(width, box->width);
	EXPECT_EQ(701, e->readVariable(53));
	// The link goes on at the start of the next line.
	EXPECT_EQ(10, e->readVariable(50));
	EXPECT_EQ(35, e->readVariable(51));
	EXPECT_EQ(0, w->textColumn);
}

} // namespace

namespace {

// Clearing a window as each game does: the column games fill its cells
// (Elvira 2 and Waxworks keeping the high nibble of the colour already
// there), a window flagged to restore takes the background back (one row
// more for Simon 1's window 2), and the text printed then takes the same
// nibble in Elvira 2 and Waxworks.
TEST(AgosWindowClearTest, EachGameFillsOrRestoresItsWindows) {
	enum { kRestores = 0x10, kBefore = 0x25, kFill = 3, kText = 9 };
	struct Case {
		const char *name;
		int gameId;
		unsigned flags, slot;
		byte inside, below, ink;
	} cases[] = {
		{ "Elvira 1 fills", AGOS::kGameIdElvira1, 0, 1, kFill, kBefore, kText },
		{ "Elvira 2 keeps the nibble", AGOS::kGameIdElvira2, 0, 1, 0x20 + kFill, kBefore, 0x20 + kText },
		{ "Waxworks keeps the nibble", AGOS::kGameIdWaxworks, 0, 1, 0x20 + kFill, kBefore, 0x20 + kText },
		{ "Simon 1 fills", AGOS::kGameIdSimon1Dos, 0, 1, kFill, kBefore, kText },
		{ "Simon 1 restores", AGOS::kGameIdSimon1Dos, kRestores, 1, 0, kBefore, kText },
		{ "Simon 1 window 2 restores a row more", AGOS::kGameIdSimon1Dos, kRestores, 2, 0, 0, kText },
	};
	// Columns 2 to 5, rows 16 to 31; the background is black.
	const unsigned x = 2, y = 16, width = 4, height = 2;
	for (const Case &c : cases) {
		resetEngineEnvironment();
		TestSystem system;
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, releaseRow(c.gameId));
		ASSERT_NE(nullptr, e) << c.name;
		memset(e->getFrontBuf(), kBefore, 320 * 200);
		AGOS::WindowRecord *w = e->openWindow(x, y, width, height, c.flags, kFill, kText);
		ASSERT_NE(nullptr, w) << c.name;
		e->setWindowTableEntry(c.slot, w);
		memset(e->getFrontBuf(), kBefore, 320 * 200);
		e->clearWindow(w);
		const byte *front = e->frontBuffer();
		EXPECT_EQ(c.inside, front[y * 320 + x * 8]) << c.name;
		EXPECT_EQ(c.inside, front[(y + height * 8 - 1) * 320 + (x + width) * 8 - 1]) << c.name;
		EXPECT_EQ(kBefore, front[y * 320 + (x + width) * 8]) << c.name << ": right of it";
		EXPECT_EQ(kBefore, front[(y - 1) * 320 + x * 8]) << c.name << ": above it";
		EXPECT_EQ(c.below, front[(y + height * 8) * 320 + x * 8]) << c.name << ": the row below";
		// H's top row is #...#.
		e->windowPrintChar(w, 'H');
		EXPECT_EQ(c.ink, front[y * 320 + x * 8]) << c.name;
		EXPECT_EQ(c.inside, front[y * 320 + x * 8 + 1]) << c.name;
	}
}

// Elvira 2's window at row 146 sets palette entry 33 for its fill colour.
TEST(AgosWindowClearTest, Elvira2sLowWindowSetsItsPaletteEntry) {
	struct Case {
		unsigned fill;
		byte red, green, blue;
	} cases[] = { { 1, 192, 160, 128 }, { 2, 224, 224, 160 } };
	for (const Case &c : cases) {
		resetEngineEnvironment();
		TestSystem system;
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, releaseRow(AGOS::kGameIdElvira2));
		ASSERT_NE(nullptr, e);
		ASSERT_NE(nullptr, e->openWindow(1, 146, 10, 2, 0, c.fill, 15));
		const byte *entry = e->displayPalette() + 33 * 4;
		EXPECT_EQ(c.red, entry[0]) << "fill " << c.fill;
		EXPECT_EQ(c.green, entry[1]) << "fill " << c.fill;
		EXPECT_EQ(c.blue, entry[2]) << "fill " << c.fill;
	}
}

// The pixel games repaint only the window's background colours, and a
// glyph paints only over black.
TEST(AgosWindowClearTest, ThePixelGamesRepaintOnlyTheirBackgroundColours) {
	resetEngineEnvironment();
	TestSystem system(640, 480);
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
	ASSERT_NE(nullptr, e);
	const byte before[] = { 116, 113, 252, 5, 0 };
	const byte after[] = { 7, 7, 7, 5, 0 };
	byte *front = e->getFrontBuf();
	for (unsigned i = 0; i < sizeof(before); i++)
		front[10 * 640 + 10 + i] = before[i];
	AGOS::WindowRecord *w = e->openWindow(10, 10, 5, 1, 0, 7, 15);
	ASSERT_NE(nullptr, w);
	front[10 * 640 + 9] = 116;
	e->clearWindow(w);
	for (unsigned i = 0; i < sizeof(before); i++)
		EXPECT_EQ(after[i], e->frontBuffer()[10 * 640 + 10 + i]) << i;
	EXPECT_EQ(116, e->frontBuffer()[10 * 640 + 9]) << "left of the window";

	// The H's stems stand in columns 0 and 5 of rows 1 to 9: one of them
	// on a coloured pixel, one on black.
	AGOS::WindowRecord *text = e->openWindow(100, 100, 40, 20, 0, 0, 15);
	ASSERT_NE(nullptr, text);
	memset(front + 102 * 640 + 100, 0, 8);
	front[102 * 640 + 100] = 5;
	e->windowPrintChar(text, 'H');
	EXPECT_EQ(5, e->frontBuffer()[102 * 640 + 100]);
	EXPECT_EQ(15, e->frontBuffer()[102 * 640 + 105]);
}

} // namespace

namespace {

// Elvira 1's panel windows (below row 132) print 16 colours on; the
// 32-colour releases print in 25 on fill 17 and 12 on any other; closing
// a window with flag 0x08 puts the background back, and closing the
// current one selects window 0.
TEST(AgosWindowRecordTest, WindowsTakeTheirColoursAndGiveBackTheirPlace) {
	resetEngineEnvironment();
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, elvira1Row());
	ASSERT_NE(nullptr, e);
	EXPECT_EQ(15, e->openWindow(1, 100, 4, 2, 0, 0, 15)->textColour);
	EXPECT_EQ(31, e->openWindow(1, 140, 4, 2, 0, 0, 15)->textColour);

	AGOS::AGOSGameDescription row = *elvira1Row();
	row.features |= AGOS::kFeature32Colours;
	std::unique_ptr<AGOS::AGOSEngine> colours32 = makeEngine(&system, &row);
	ASSERT_NE(nullptr, colours32);
	struct Case {
		unsigned fill, colour, expected;
	} cases[] = { { 17, 5, 25 }, { 3, 5, 12 }, { 17, 0, 0 } };
	for (const Case &c : cases) {
		AGOS::WindowRecord *w = colours32->openWindow(1, 20, 4, 2, 0, c.fill, 15);
		ASSERT_NE(nullptr, w);
		colours32->setWindowTableEntry(3, w);
		colours32->selectWindow(3);
		colours32->setWindowTextColour(c.colour);
		EXPECT_EQ(c.expected, w->textColour) << c.fill << " " << c.colour;
		colours32->closeWindow(3);
	}

	// Background 9 under a window filled with 4: closing gives the 9 back.
	memset(const_cast<byte *>(e->backGroundBuffer()), 9, 320 * 200);
	AGOS::WindowRecord *kept = e->openWindow(2, 40, 2, 1, 0x08, 4, 15);
	AGOS::WindowRecord *plain = e->openWindow(6, 40, 2, 1, 0, 4, 15);
	ASSERT_TRUE(kept && plain);
	AGOS::WindowRecord *zero = e->openWindow(10, 40, 2, 1, 0, 4, 15);
	ASSERT_NE(nullptr, zero);
	e->setWindowTableEntry(0, zero);
	e->setWindowTableEntry(4, kept);
	e->setWindowTableEntry(5, plain);
	e->selectWindow(4);
	EXPECT_EQ(4, e->frontBuffer()[40 * 320 + 16]);
	e->closeWindow(4);
	EXPECT_EQ(9, e->frontBuffer()[40 * 320 + 16]);
	EXPECT_EQ(0u, kept->mode) << "the record is free again";
	EXPECT_EQ(nullptr, e->windowTable(4));
	EXPECT_EQ(0u, e->currentWindowNum());
	EXPECT_EQ(zero, e->outputWindow());
	e->closeWindow(5);
	EXPECT_EQ(4, e->frontBuffer()[40 * 320 + 48]) << "no flag 0x08: the window's pixels stay";
}

// The panel's colours start with the panel, at row 133: a window whose top
// edge is row 132 itself lies above it and keeps its text colour.
TEST(AgosWindowRecordTest, OnlyAWindowBelowRow132TakesThePanelsColours) {
	resetEngineEnvironment();
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, elvira1Row());
	ASSERT_NE(nullptr, e);
	struct Case {
		unsigned y, expected;
	} cases[] = { { 131, 15 }, { 132, 15 }, { 133, 31 }, { 150, 31 } };
	for (const Case &c : cases) {
		AGOS::WindowRecord *w = e->openWindow(1, c.y, 4, 2, 0, 0, 15);
		ASSERT_NE(nullptr, w);
		EXPECT_EQ(c.expected, w->textColour) << "top edge " << c.y;
		w->mode = 0;
	}
}

TEST(AgosWindowRecordDeathTest, AWindowOutsideTheTableHasNoNumber) {
	resetEngineEnvironment();
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, elvira1Row());
	ASSERT_NE(nullptr, e);
	AGOS::WindowRecord *w = e->openWindow(1, 20, 4, 2, 0, 0, 15);
	ASSERT_NE(nullptr, w);
	EXPECT_DEATH(e->getWindowNum(w), "getWindowNum: not found");
}

} // namespace

namespace {

// Each statistic of the Elvira 1 and Elvira 2 panels is drawn where the
// number printer puts it with its column and pixel offset.
TEST(AgosStatisticsTest, EachNumberStandsAtItsColumnAndOffset) {
	struct Stat {
		unsigned var, column, row, offset;
		int value, shown;
	};
	struct Case {
		const AGOS::AGOSGameDescription *row;
		std::function<void(AGOS::AGOSEngine *)> print;
		std::vector<Stat> stats;
	} cases[] = {
		{ elvira1Row(), [](AGOS::AGOSEngine *e) { e->oe1_printStats(); },
			{ { 0, 5, 133, 6, 12, 12 }, { 1, 11, 133, 6, 34, 34 }, { 2, 18, 133, 0, 56, 56 }, { 3, 24, 133, 0, 78, 78 },
				{ 5, 30, 133, 2, 150, 99 }, { 6, 36, 133, 4, 21, 21 } } },
		{ elvira1Row(), [](AGOS::AGOSEngine *e) { e->oe1_printPlayerDamage(); }, { { 241, 36, 38, 2, 45, 45 } } },
		{ elvira1Row(), [](AGOS::AGOSEngine *e) { e->oe1_printMonsterDamage(); }, { { 242, 36, 88, 2, 67, 67 } } },
		{ elvira1Row(), [](AGOS::AGOSEngine *e) { e->oe1_printPlayerHit(); }, { { 414, 3, 166, 0, 89, 89 } } },
		{ elvira1Row(), [](AGOS::AGOSEngine *e) { e->oe1_printMonsterHit(); }, { { 415, 35, 166, 4, 13, 13 } } },
		{ elvira2Row(), [](AGOS::AGOSEngine *e) { e->oe2_printStats(); },
			{ { 20, 10, 134, 0, 12, 12 }, { 22, 16, 134, 6, 34, 34 }, { 23, 23, 134, 4, 56, 56 } } },
	};
	for (const Case &c : cases) {
		resetEngineEnvironment();
		TestSystem system;
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, c.row);
		ASSERT_NE(nullptr, e);
		AGOS::WindowRecord reference;
		memset(&reference, 0, sizeof(reference));
		std::vector<byte> expected(320 * 200, 0);
		for (const Stat &s : c.stats) {
			memset(e->getFrontBuf(), 0, 320 * 200);
			e->printStatNumber(&reference, s.column, s.row, s.offset, s.shown);
			for (unsigned y = s.row; y < s.row + 8; y++)
				for (unsigned x = s.column * 8; x < s.column * 8 + 16; x++)
					expected[y * 320 + x] = e->frontBuffer()[y * 320 + x];
			e->writeVariable(s.var, (uint16_t)s.value);
		}
		memset(e->getFrontBuf(), 0, 320 * 200);
		c.print(e.get());
		for (const Stat &s : c.stats) {
			for (unsigned y = s.row; y < s.row + 8; y++) {
				for (unsigned x = s.column * 8; x < s.column * 8 + 16; x++) {
					ASSERT_EQ(expected[y * 320 + x], e->frontBuffer()[y * 320 + x]) << "variable " << s.var << " at " << x << "," << y;
				}
			}
		}
	}
}

// Elvira 2's last statistic has four digits, six pixels apart from column
// 30 and 6 pixels on: its hundreds, then the rest.
TEST(AgosStatisticsTest, Elvira2sFourDigitNumberReadsAsItsDigits) {
	resetEngineEnvironment();
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, elvira2Row());
	ASSERT_NE(nullptr, e);
	AGOS::WindowRecord reference;
	memset(&reference, 0, sizeof(reference));
	memset(e->getFrontBuf(), 0, 320 * 200);
	e->printStatNumber(&reference, 30, 134, 6, 12);
	e->printStatNumber(&reference, 32, 134, 2, 34);
	const std::vector<byte> expected(e->frontBuffer() + 134 * 320, e->frontBuffer() + 142 * 320);
	memset(e->getFrontBuf(), 0, 320 * 200);
	e->writeVariable(21, 1234);
	e->oe2_printStats();
	const std::vector<byte> shown(e->frontBuffer() + 134 * 320, e->frontBuffer() + 142 * 320);
	for (unsigned i = 0; i < shown.size(); i++) {
		const unsigned x = i % 320;
		if (x >= 240 && x < 272) {
			ASSERT_EQ(expected[i], shown[i]) << "x " << x << " row " << 134 + i / 320;
		}
	}
}

} // namespace

namespace {

// Closing the current window selects window 0; with no window 0 nothing
// is selected and the number stays current, so a script that defines the
// current window anew prints into it at once.
TEST(AgosWindowRecordTest, RedefiningTheCurrentWindowWithoutWindowZeroKeepsItTheOutputWindow) {
	resetEngineEnvironment();
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "" };
	Script s(AGOS::kGameTypeElvira1);
	s.op(opDefWindow).word(1).word(2).word(16).word(4).word(3).word(0).word(1500);
	s.op(opWindow).word(1);
	s.op(opDefWindow).word(1).word(10).word(40).word(6).word(2).word(0).word(1500).end();
	db.subroutines = { { 101, { Line(s) } } };
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, elvira1Row());
	ASSERT_NE(nullptr, e);
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	ASSERT_TRUE(e->readGameDatabase(in)) << e->dataFault().c_str();
	e->runSubroutine(e->getSubroutineByID(101));
	ASSERT_NE(nullptr, e->windowTable(1));
	EXPECT_EQ(10u, e->windowTable(1)->x) << "the second definition";
	EXPECT_EQ(1u, e->currentWindowNum());
	EXPECT_EQ(e->windowTable(1), e->outputWindow());
}

} // namespace

namespace {

// With no window 0, closing the current window in the middle of a message
// leaves its number current and no output window: the rest of the message
// draws nothing, neither where the closed window was nor anywhere else, and
// the closed record keeps its colours.
TEST(AgosWindowRecordTest, TextForTheClosedCurrentWindowDrawsNothing) {
	resetEngineEnvironment();
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, elvira1Row());
	ASSERT_NE(nullptr, e);
	AGOS::WindowRecord *w = e->openWindow(2, 16, 5, 3, 0, 0, 15);
	ASSERT_NE(nullptr, w);
	e->setWindowTableEntry(1, w);
	e->selectWindow(1);
	// The game's first message makes its window window 0 too; a window of
	// its own there keeps window 1 printing.
	e->printMessageFormat("%s", "");
	AGOS::WindowRecord *zero = e->openWindow(20, 100, 4, 2, 0, 0, 15);
	ASSERT_NE(nullptr, zero);
	e->setWindowTableEntry(0, zero);
	e->printMessageFormat("%s", "ab ");
	ASSERT_EQ(3u, w->textLength) << "the message reaches window 1";
	e->closeWindow(0);

	e->closeWindow(1);
	EXPECT_EQ(1u, e->currentWindowNum());
	EXPECT_EQ(nullptr, e->outputWindow());
	const std::vector<byte> before(e->frontBuffer(), e->frontBuffer() + 320 * 200);
	e->printMessageFormat("%s", "XYZ more text\n");
	e->printMessageChar(0);
	e->setWindowTextColour(3);
	EXPECT_EQ(15u, w->textColour);
	EXPECT_EQ(0u, w->mode) << "the record stays free";
	EXPECT_EQ(nullptr, e->outputWindow());
	EXPECT_TRUE(std::equal(before.begin(), before.end(), e->frontBuffer())) << "nothing was drawn";
}

} // namespace
