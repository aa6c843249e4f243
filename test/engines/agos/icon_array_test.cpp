// Inventories of the later games: each game's grid of icons with its hit
// areas and arrows, the icon pictures of each format, and the Feeble
// Files' icons handed to its scripts.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/icon_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <vector>

using namespace AGOSFixture;

namespace {

enum { kIconBox = 0x7FFD, kUpArrow = 0x7FFB, kDownArrow = 0x7FFC, kIconAttribute = 0x10 };

class AgosIconArrayTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_dir.path()); }

	// Item 2 holds items 3 on, each an object with icon number 5 + its place.
	AGOS::AGOSEngine *start(int gameId, int platform, unsigned count, int features = -1) {
		const AGOS::AGOSGameDescription *row = releaseRow(gameId, platform, features);
		if (!row)
			return nullptr;
		Database db(row->gameType);
		db.strings = { "box" };
		db.item(2);
		for (unsigned i = 0; i < count; i++) {
			db.item(3 + i).properties = { db.object(kIconAttribute, { (int)(5 + i) }, 0) };
			db.place(3 + i, 2);
		}
		_engine = makeEngine(&_system, row);
		if (!_engine)
			return nullptr;
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_TRUE(_engine->readGameDatabase(in)) << _engine->dataFault().c_str();
		return _engine.get();
	}

	AGOS::WindowRecord *window(unsigned n, unsigned x, unsigned y, unsigned w, unsigned h) {
		AGOS::WindowRecord *win = _engine->openWindow(x, y, w, h, 0, 0, 15);
		_engine->setWindowTableEntry(n, win);
		return win;
	}

	// The hit areas with that id, in slot order.
	std::vector<const AGOS::HitArea *> areas(unsigned id) {
		std::vector<const AGOS::HitArea *> out;
		for (unsigned i = 0; i < 250; i++) {
			const AGOS::HitArea *ha = _engine->hitAreaSlot(i);
			if (ha->flags && ha->id == id)
				out.push_back(ha);
		}
		return out;
	}

	TestSystem _system;
	TempGameDir _dir{ "agos-icons" };
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosIconArrayTest, EachGameLaysOutItsGrid) {
	struct Case {
		int gameId, platform;
		unsigned count;
		unsigned winX, winY, winW, winH;
		unsigned placed;
		int secondX, secondY, lastX, lastY;   // hit areas of the second and the last icon
		unsigned width, height;
		bool arrows;
	} cases[] = {
		// Simon 2: 5 by 2 icons of 20 pixels from x 110.
		{ AGOS::kGameIdSimon2, Common::kPlatformPC, 11, 0, 140, 40, 6, 10, 130, 140, 190, 160, 20, 20, true },
		{ AGOS::kGameIdSimon2, Common::kPlatformPC, 10, 0, 140, 40, 6, 10, 130, 140, 190, 160, 20, 20, false },
		// Waxworks: columns of 3 units, rows of 20 pixels (height / 2 of them).
		{ AGOS::kGameIdWaxworks, Common::kPlatformPC, 5, 2, 100, 9, 4, 5, 40, 100, 40, 120, 24, 20, false },
		// Simon 1: rows of 25 pixels.
		{ AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 4, 0, 130, 9, 6, 4, 24, 130, 0, 155, 24, 24, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameId);
		AGOS::AGOSEngine *e = start(c.gameId, c.platform, c.count);
		ASSERT_NE(nullptr, e);
		window(3, c.winX, c.winY, c.winW, c.winH);
		e->drawIconArray(3, e->derefItem(2), 0, 0);
		const std::vector<const AGOS::HitArea *> icons = areas(kIconBox);
		ASSERT_EQ(c.placed, icons.size());
		EXPECT_EQ(c.secondX, icons[1]->x);
		EXPECT_EQ(c.secondY, icons[1]->y);
		EXPECT_EQ(c.lastX, icons.back()->x);
		EXPECT_EQ(c.lastY, icons.back()->y);
		EXPECT_EQ(c.width, icons[0]->width);
		EXPECT_EQ(c.height, icons[0]->height);
		EXPECT_EQ(c.arrows, !areas(kDownArrow).empty());
		_engine.reset();
	}
}

TEST_F(AgosIconArrayTest, ALineBeyondTheContentsShowsTheFirst) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon2, Common::kPlatformPC, 3);
	ASSERT_NE(nullptr, e);
	AGOS::WindowRecord *w = window(3, 0, 140, 40, 6);
	e->drawIconArray(3, e->derefItem(2), 4, 0);
	EXPECT_EQ(0, w->iconArray->line);
	EXPECT_EQ(3u, areas(kIconBox).size());
	EXPECT_TRUE(areas(kUpArrow).empty());
}

TEST_F(AgosIconArrayTest, ClearingTheCurrentWindowTakesItsIconsAway) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon2, Common::kPlatformPC, 11);
	ASSERT_NE(nullptr, e);
	AGOS::WindowRecord *shown = window(3, 0, 140, 40, 6);
	AGOS::WindowRecord *other = window(2, 0, 100, 40, 4);
	e->drawIconArray(3, e->derefItem(2), 0, 0);
	e->drawIconArray(2, e->derefItem(2), 0, 0);
	e->selectWindow(2);
	e->o_cls();
	EXPECT_EQ(nullptr, other->iconArray);
	EXPECT_NE(nullptr, shown->iconArray);
	// Only window 3's icons remain to be clicked.
	EXPECT_EQ(10u, areas(kIconBox).size());
}

TEST_F(AgosIconArrayTest, Elvira2sClassTwoIconsChooseTheirItemAtOnce) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira2, Common::kPlatformPC, 1);
	ASSERT_NE(nullptr, e);
	e->derefItem(3)->classBits = 2;
	window(3, 2, 100, 9, 6);
	e->drawIconArray(3, e->derefItem(2), 0, 2);
	const std::vector<const AGOS::HitArea *> icons = areas(kIconBox);
	ASSERT_EQ(1u, icons.size());
	EXPECT_EQ(0x40F8, icons[0]->verb);
	EXPECT_EQ(0x30, icons[0]->flags);
}

TEST_F(AgosIconArrayTest, Simon1DrawsItsNibbleIcons) {
	// Icon 5: one column of two pixels, colours 1 and 2, at offset 14 of
	// an offset table of 7 entries.
	ByteWriter icons;
	for (int i = 0; i < 7; i++)
		icons.le16(i == 5 ? 14 : 0);
	const std::vector<uint8_t> pixels = { 1, 2 };
	icons.raw(nibbleIcon(pixels, 1, 1));
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 1);
	ASSERT_NE(nullptr, e);
	e->setIconData(icons.bytes().data(), (uint32)icons.bytes().size());
	window(3, 1, 130, 9, 6);
	e->drawIconArray(3, e->derefItem(2), 0, 0);
	EXPECT_EQ(224 | 1, e->frontBuffer()[130 * 320 + 8]);
	EXPECT_EQ(224 | 2, e->frontBuffer()[131 * 320 + 8]);
}

TEST_F(AgosIconArrayTest, TheFeebleFilesHandsItsIconsToTheScripts) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdFeeble, Common::kPlatformWindows, 7);
	ASSERT_NE(nullptr, e);
	window(3, 0, 0, 640, 480);
	e->drawIconArray(3, e->derefItem(2), 0, 0);
	// The last item placed is the first child.
	for (unsigned v = 201; v <= 207; v++)
		EXPECT_EQ((int)(11 - (v - 201)), e->readVariable(v)) << v;
	EXPECT_EQ(0, e->readVariable(208));
	EXPECT_EQ(52, e->readVariable(31)) << "two rows";
	const AGOS::HitArea *first = e->findHitArea(201);
	const AGOS::HitArea *seventh = e->findHitArea(207);
	ASSERT_NE(nullptr, first);
	ASSERT_NE(nullptr, seventh);
	EXPECT_EQ(188, first->x);
	EXPECT_EQ(306, first->y);
	EXPECT_EQ(188, seventh->x);
	EXPECT_EQ(358, seventh->y);
	EXPECT_EQ(45, first->width);
	EXPECT_FALSE(areas(kDownArrow).empty()) << "the Feeble Files always has its arrows";
}

// The scroll range the scripts read is one row once a second row holds an
// icon; a first row filled exactly leaves nothing to scroll to.
TEST_F(AgosIconArrayTest, TheFeebleFilesScrollsOnlyWhenASecondRowHoldsIcons) {
	const struct {
		unsigned count;
		int range;
	} cases[] = { { 1, 0 }, { 5, 0 }, { 6, 0 }, { 7, 52 }, { 12, 52 }, { 13, 52 } };
	for (const auto &c : cases) {
		resetEngineEnvironment(_dir.path());
		_engine.reset();
		AGOS::AGOSEngine *e = start(AGOS::kGameIdFeeble, Common::kPlatformWindows, c.count);
		ASSERT_NE(nullptr, e);
		window(3, 0, 0, 640, 480);
		e->writeVariable(31, 99);
		e->drawIconArray(3, e->derefItem(2), 0, 0);
		EXPECT_EQ(c.range, e->readVariable(31)) << c.count << " icons";
	}
}

} // namespace

namespace {

// Waxworks on the Amiga keeps the icons' hit areas but draws no pictures;
// a grid filled exactly needs no arrows, and removing the array takes the
// icons' areas away again.
TEST_F(AgosIconArrayTest, WaxworksAmigaIconsHaveAreasButNoPictures) {
	struct Case {
		int platform;
		bool drawn;
	} cases[] = { { Common::kPlatformPC, true }, { Common::kPlatformAmiga, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.platform);
		// Icons 5 to 10 all one column of two pixels after a table of 12.
		ByteWriter icons;
		for (int i = 0; i < 12; i++)
			icons.le16(24);
		icons.raw(nibbleIcon({ 1, 2 }, 1, 1));
		// As many icons as the 3 by 2 grid holds.
		AGOS::AGOSEngine *e = start(AGOS::kGameIdWaxworks, c.platform, 6);
		ASSERT_NE(nullptr, e);
		e->setIconData(icons.bytes().data(), (uint32)icons.bytes().size());
		window(3, 2, 100, 9, 4);
		e->drawIconArray(3, e->derefItem(2), 0, 0);
		EXPECT_EQ(6u, areas(kIconBox).size());
		EXPECT_TRUE(areas(kDownArrow).empty());
		EXPECT_EQ(c.drawn, e->frontBuffer()[100 * 320 + 16] != 0);
		e->removeIconArray(3);
		EXPECT_TRUE(areas(kIconBox).empty());
		EXPECT_EQ(nullptr, e->windowTable(3)->iconArray);
		_engine.reset();
	}
}

} // namespace
