// The episode program's tables as the engine decodes them: end records,
// the conversation count taken from two header offsets, and tables that
// run past the end of the data.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/touche/touche.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/rig.h"
#include "test/support/recording_midi_driver.h"

#include <string.h>

using namespace ToucheFixture;

namespace {

enum { kConversationsAt = 40, kKeyCharScriptsAt = 44, kHitBoxesAt = 16, kClipRectsAt = 20 };

uint32 headerOffset(const Bytes &b, int at) {
	return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32)b[at + 3] << 24);
}

void setHeaderOffset(Bytes &b, int at, uint32 v) {
	for (int i = 0; i < 4; ++i)
		b[at + i] = (byte)(v >> (8 * i));
}

class ToucheProgramTablesTest : public ::testing::Test {
protected:
	Program program() {
		Program p = fixtureProgram(90);
		p.conversations = { { 1, 100, 11 }, { 2, 200, 22 }, { 3, 300, 33 } };
		p.keyCharScripts = { { 1, 40 }, { 2, 50 } };
		return p;
	}

	Rig rig{ &toucheTestSystem() };
	Touche::ToucheEngine *e = rig.engine.get();
};

TEST_F(ToucheProgramTablesTest, RectangleAndPointTablesKeepTheirEndRecord) {
	struct Case {
		const char *what;
		std::vector<Program::Rect> rects;
		std::vector<Program::Point> points;
	} cases[] = {
		{ "nothing but the end records", {}, {} },
		{ "two of each", { { 1, 2, 3, 4 }, { 10, 20, 30, 40 } }, { { 5, 6, 7 }, { 8, 9, 10 } } },
	};
	for (const Case &c : cases) {
		Program p = program();
		p.clipRects = c.rects;
		p.points = c.points;
		p.walks.clear();
		rig.loadProgram(programBytes(p));
		ASSERT_EQ(c.rects.size() + 1, e->_programClipRectsTable.size()) << c.what;
		ASSERT_EQ(c.points.size() + 1, e->_programPointsTable.size()) << c.what;
		for (size_t i = 0; i < c.rects.size(); ++i) {
			const Common::Rect &r = e->_programClipRectsTable[i];
			EXPECT_EQ(c.rects[i].x, r.left) << c.what;
			EXPECT_EQ(c.rects[i].y, r.top) << c.what;
			EXPECT_EQ(c.rects[i].x + c.rects[i].w, r.right) << c.what;
			EXPECT_EQ(c.rects[i].y + c.rects[i].h, r.bottom) << c.what;
		}
		for (size_t i = 0; i < c.points.size(); ++i) {
			EXPECT_EQ(c.points[i].x, e->_programPointsTable[i].x) << c.what;
			EXPECT_EQ(c.points[i].z, e->_programPointsTable[i].z) << c.what;
		}
		EXPECT_EQ(-1, e->_programClipRectsTable[c.rects.size()].left) << c.what;
		EXPECT_EQ(-1, e->_programPointsTable[c.points.size()].x) << c.what;
	}
}

TEST_F(ToucheProgramTablesTest, AWalkWhosePointCarriesAFlagBitIsRefusedAtLoadButKeepsItsNumber) {
	Program p = program();
	const int points = (int)p.points.size() + 1;
	p.walks = { { 1, 2, 0, 0, 0 }, { 0x4000 + 3, 2, 0, 0, 0 }, { 2, 0x4000 + 1, 0, 0, 0 }, { 2, points, 0, 0, 0 }, { 3, points - 1, 0, 0, 0 } };
	expectWarning([&] { rig.loadProgram(programBytes(p)); }, "Assertion failed (uint16)pwd.point1 < _programPointsTable.size() (");
	expectWarning([&] { rig.loadProgram(programBytes(p)); }, "Assertion failed (uint16)pwd.point2 < _programPointsTable.size() (");
	// The refused walks stay in their places, locked, so walk 4 is still walk 4.
	ASSERT_EQ(5u, e->_programWalksTable.size());
	EXPECT_EQ(1, e->_programWalksTable[0].point1);
	for (int i = 1; i <= 3; ++i) {
		EXPECT_EQ(0x4000, e->_programWalksTable[i].point1) << i;
		EXPECT_EQ(0x4000, e->_programWalksTable[i].point2) << i;
	}
	EXPECT_EQ(3, e->_programWalksTable[4].point1);
	EXPECT_EQ(points - 1, e->_programWalksTable[4].point2);
}

TEST_F(ToucheProgramTablesTest, AWalkOfAProgramWithoutPointsIsLockedOntoTheEndRecord) {
	Program p = program();
	p.points.clear();
	p.walks = { { 0, 1, 0, 0, 0 } };
	Bytes bytes = programBytes(p);
	// No end record either: the point table's offset lies past the data.
	WRITE_LE_UINT32(&bytes[24], bytes.size());
	expectWarning([&] { rig.loadProgram(bytes); }, "Assertion failed (uint16)pwd.point1");
	ASSERT_EQ(1u, e->_programWalksTable.size());
	ASSERT_EQ(1u, e->_programPointsTable.size());
	EXPECT_EQ(-1, e->_programPointsTable[0].x);
	// Unlocked by a script, the walk joins that one point and the search stays inside the table.
	e->_programWalksTable[0].point1 = e->_programWalksTable[0].point2 = 0;
	e->sortPointsData(0, -1);
}

TEST_F(ToucheProgramTablesTest, TheConversationCountComesFromTheTwoHeaderOffsets) {
	struct Case {
		const char *what;
		int bytes;  // offset at 44 less offset at 40
		size_t count;
		const char *warning;
	} cases[] = {
		{ "three whole records", 18, 3, "" },
		{ "a part record is not read", 17, 2, "" },
		{ "equal offsets", 0, 0, "" },
		{ "the end before the start", -6, 0, "Assertion failed count >= 0 (" },
	};
	for (const Case &c : cases) {
		Bytes b = programBytes(program());
		setHeaderOffset(b, kKeyCharScriptsAt, headerOffset(b, kConversationsAt) + c.bytes);
		expectWarning([&] { rig.loadProgram(b); }, c.warning);
		ASSERT_EQ(c.count, e->_programConversationsTable.size()) << c.what;
		for (size_t i = 0; i < c.count; ++i) {
			EXPECT_EQ((int)i + 1, e->_programConversationsTable[i].num) << c.what;
			EXPECT_EQ(100 * ((int)i + 1), e->_programConversationsTable[i].offset) << c.what;
			EXPECT_EQ(11 * ((int)i + 1), e->_programConversationsTable[i].msg) << c.what;
		}
	}
	// With the right offsets, the key-character scripts follow.
	rig.loadProgram(programBytes(program()));
	ASSERT_EQ(2u, e->_programKeyCharScriptsTable.size());
	EXPECT_EQ(2, e->_programKeyCharScriptsTable[1].keyCharNum);
	EXPECT_EQ(50, e->_programKeyCharScriptsTable[1].offset);
}

TEST_F(ToucheProgramTablesTest, TurnedRoundRectanglesAndAConversationTableEndingBeforeItStartsWarnWithTheirAssertions) {
	const Program::Rect turned[] = { { 10, 10, -5, 4 }, { 10, 10, 4, -5 } };
	for (const Program::Rect &r : turned) {
		Program p = program();
		p.clipRects = { r };
		expectWarning([&] { rig.loadProgram(programBytes(p)); }, "Assertion failed isValidRect() (");
		p = program();
		p.areas = { { r, 0, 0, 1, 0, 0, 0 } };
		expectWarning([&] { rig.loadProgram(programBytes(p)); }, "Assertion failed isValidRect() (");
	}
	struct Case {
		const char *what;
		int bytes;  // offset at 44 less offset at 40
		const char *warning;
	} cases[] = {
		{ "a whole record before the start", -6, "Assertion failed count >= 0 (" },
		// Five bytes short is a count of 0 (the division truncates towards
		// zero): nothing to report.
		{ "less than a record before the start", -5, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes b = programBytes(program());
		setHeaderOffset(b, kKeyCharScriptsAt, headerOffset(b, kConversationsAt) + c.bytes);
		expectWarning([&] { rig.loadProgram(b); }, c.warning);
		EXPECT_EQ(0u, e->_programConversationsTable.size());
	}
}

TEST_F(ToucheProgramTablesTest, TablesThatRunPastTheEndOfTheDataStopThere) {
	const Bytes whole = programBytes(program());
	// Cut inside the second conversation record: one record, and the
	// key-character scripts after it lie past the end.
	Bytes cut = whole;
	cut.resize(headerOffset(whole, kConversationsAt) + 9);
	rig.loadProgram(cut);
	ASSERT_EQ(1u, e->_programConversationsTable.size());
	EXPECT_EQ(100, e->_programConversationsTable[0].offset);
	EXPECT_EQ(0u, e->_programKeyCharScriptsTable.size());
	EXPECT_EQ(1u, e->_programHitBoxesTable.size());

	// A rectangle table with no end record before the end of the data: the
	// whole records that fit.
	Bytes open = whole;
	setHeaderOffset(open, kClipRectsAt, (uint32)open.size() - 20);
	rig.loadProgram(open);
	EXPECT_EQ(2u, e->_programClipRectsTable.size());

	// Offsets at or past the end give empty tables.
	struct Case { const char *what; uint32 offset; } cases[] = {
		{ "at the end", (uint32)whole.size() },
		{ "past the end", (uint32)whole.size() + 100 },
		{ "at the top of the offset range", 0xFFFFFFFFu },
	};
	for (const Case &c : cases) {
		Bytes b = whole;
		setHeaderOffset(b, kHitBoxesAt, c.offset);
		rig.loadProgram(b);
		EXPECT_EQ(0u, e->_programHitBoxesTable.size()) << c.what;
		EXPECT_EQ(3u, e->_programConversationsTable.size()) << c.what;
	}

	// A program shorter than its header: every table empty.
	rig.loadProgram(Bytes(whole.begin(), whole.begin() + 20));
	EXPECT_EQ(0u, e->_programClipRectsTable.size());
	EXPECT_EQ(0u, e->_programPointsTable.size());
	EXPECT_EQ(0u, e->_programWalksTable.size());
	EXPECT_EQ(0u, e->_programHitBoxesTable.size());
	EXPECT_EQ(0u, e->_programConversationsTable.size());
	EXPECT_EQ(0u, e->_programKeyCharScriptsTable.size());
}

} // End of anonymous namespace
