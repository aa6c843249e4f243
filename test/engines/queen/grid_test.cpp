#include "engines/queen/grid.h"

#include "common/stream.h"
#include "test/support/byte_writer.h"

#include <gtest/gtest.h>

#include <string>

#include <vector>

namespace {

using Queen::Area;
using Queen::Grid;

struct AreaRec {
	int16 mask;
	int16 x1, y1, x2, y2;
	uint16 bottom, top, object;
};

// Room 1: five object slots (objects 1..5), three areas; room 2: two object
// slots (objects 6 and 7) and no area.
std::vector<byte> gridSection() {
	ByteWriter w;
	const AreaRec room1[] = {
		{ 0x03, 0, 100, 99, 149, 50, 100, 0 },
		{ 0x05, 100, 90, 199, 149, 100, 100, 4 },
		{ -0x06, 200, 100, 319, 100, 80, 90, 0 },
	};
	w.be16(5).be16(3);
	for (const AreaRec &a : room1)
		w.be16((uint16)a.mask).be16(a.x1).be16(a.y1).be16(a.x2).be16(a.y2).be16(a.bottom).be16(a.top).be16(a.object);
	w.be16(2).be16(0);
	const int16 boxes[7][4] = {
		{ 10, 10, 20, 20 }, { 20, 10, 30, 20 }, { 40, 40, 50, 50 }, { 0, 0, 319, 160 },
		{ 60, 60, 70, 70 }, { 5, 5, 6, 6 }, { 7, 7, 8, 8 },
	};
	for (const auto &b : boxes)
		w.be16(b[0]).be16(b[1]).be16(b[2]).be16(b[3]);
	return w.bytes();
}

std::vector<Queen::ObjectData> objects() {
	// Object 3 is deleted (name 0), object 2 hidden (negative name).
	std::vector<Queen::ObjectData> objs(8);
	for (auto &o : objs)
		memset(&o, 0, sizeof(o));
	const int16 names[8] = { 0, 1, -2, 0, 4, 5, 6, 7 };
	for (int i = 0; i < 8; ++i)
		objs[i].name = names[i];
	return objs;
}

struct GridTest : ::testing::Test {
	void SetUp() override {
		data = gridSection();
		Queen::TableReader r(data.data(), (uint32)data.size());
		ASSERT_TRUE(grid.readGridSection(7, 2, r));
		objs = objects();
		grid.setupNewRoom(1, 0, objs.data(), 7);
	}
	std::vector<byte> data;
	std::vector<Queen::ObjectData> objs;
	Grid grid{nullptr};
};

TEST_F(GridTest, PointsResolveToTheFirstZoneThatHoldsThem) {
	struct Case {
		uint16 x, y;
		uint16 zone, area;
	} cases[] = {
		{ 20, 15, 1, 0 },    // edge shared by objects 1 and 2: the lower one
		{ 25, 15, 2, 0 },    // a hidden object keeps its zone
		{ 45, 45, 4, 0 },    // deleted object 3 has none; object 4 covers the room
		{ 50, 120, 4, 0 },
		{ 65, 65, 4, 0 },
		{ 319, 161, 0, 0 },  // outside everything
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.zone, grid.findZoneForPos(Queen::GS_ROOM, c.x, c.y)) << c.x << "," << c.y;
		EXPECT_EQ(c.area, grid.areaAt(Queen::GS_ROOM, c.x, c.y)) << c.x << "," << c.y;
	}
	EXPECT_FALSE(grid.zoneValid(Queen::GS_ROOM, 3));
	// Zones 6..8 are the areas, after the five object slots.
	EXPECT_EQ(199, grid.zone(Queen::GS_ROOM, 7)->x2);
	EXPECT_EQ(100, grid.zone(Queen::GS_ROOM, 8)->y2);
}

TEST_F(GridTest, AreasAreFoundWhereNoObjectLies) {
	// Without the room-wide object 4 the areas show through.
	objs[4].name = 0;
	grid.setupNewRoom(1, 0, objs.data(), 7);
	EXPECT_EQ(1, grid.areaAt(Queen::GS_ROOM, 50, 120));
	EXPECT_EQ(2, grid.areaAt(Queen::GS_ROOM, 150, 95));
	EXPECT_EQ(3, grid.areaAt(Queen::GS_ROOM, 250, 100));
	EXPECT_EQ(0, grid.areaAt(Queen::GS_ROOM, 250, 101));
	// Zone 7 is area 2, which holds object 4 of this room; areas 1 and 3 hold none.
	EXPECT_EQ(4, grid.findObjectNumber(7));
	EXPECT_EQ(0, grid.findObjectNumber(6));
	EXPECT_EQ(5, grid.findObjectNumber(5));
	EXPECT_EQ(0, grid.findObjectNumber(20));
}

TEST_F(GridTest, ScaleFollowsTheAreaDepth) {
	objs[4].name = 0;
	grid.setupNewRoom(1, 0, objs.data(), 7);
	struct Case {
		uint16 x, y, scale;
	} cases[] = {
		{ 50, 100, 50 },    // bottom scale at y1
		{ 50, 149, 100 },   // top scale at y2
		{ 50, 124, 74 },    // (24 * 100 / 49) * 50 / 100 + 50
		{ 150, 120, 100 },  // equal scales
		{ 250, 100, 100 },  // flat box
		{ 300, 10, 100 },   // no area
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.scale, grid.scaleAt(c.x, c.y)) << c.x << "," << c.y;

	Area zero = {};
	zero.box.y1 = 0;
	zero.box.y2 = 10;
	EXPECT_EQ(100, zero.scaleForY(5));  // a computed 0 means full size
}

TEST_F(GridTest, PanelRowsAreNeverRoomObjects) {
	// Object 4 reaches row 160, but row 150 and below belong to the panel.
	EXPECT_EQ(4, grid.objectAtCursor(100, 149));
	EXPECT_EQ(0, grid.objectAtCursor(100, 150));
	EXPECT_EQ(0, grid.objectAtCursor(100, 160));
}

TEST_F(GridTest, PanelZonesGiveTheirVerbs) {
	grid.preparePanelZones();
	struct Case {
		uint16 x, y;
		int verb;
	} cases[] = {
		{ 0, 160, 1 }, { 19, 199, 1 }, { 20, 160, 2 }, { 90, 170, 9 }, { 150, 170, 6 },
		{ 170, 165, 11 }, { 170, 185, 12 }, { 200, 170, 13 }, { 300, 170, 16 },
		{ 100, 155, 0 },  // above the verbs
		{ 100, 100, 0 },  // room rows
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.verb, grid.verbAtCursor(c.x, c.y)) << c.x << "," << c.y;
}

TEST_F(GridTest, SwitchedOffAreasSurviveSaveAndLoad) {
	grid.area(1, 1)->neighbourMask = -3;
	std::vector<byte> saved(3 * 16);
	Common::MemoryWriteStream out(saved.data(), (uint32)saved.size());
	grid.saveState(&out);

	Grid other(nullptr);
	Queen::TableReader r(data.data(), (uint32)data.size());
	ASSERT_TRUE(other.readGridSection(7, 2, r));
	EXPECT_FALSE(other.area(1, 1)->switchedOff());
	Common::MemoryReadStream in(saved.data(), (uint32)saved.size());
	ASSERT_TRUE(other.loadState(&in));
	EXPECT_TRUE(other.area(1, 1)->switchedOff());
	EXPECT_TRUE(other.area(1, 3)->switchedOff());
	EXPECT_EQ(4, other.area(1, 2)->object);

	// A saved game that ends early is refused, not read past.
	Common::MemoryReadStream shortIn(saved.data(), 20);
	EXPECT_FALSE(other.loadState(&shortIn));
}

TEST(GridData, CutShortSectionsAreRefused) {
	const std::vector<byte> full = gridSection();
	// Cut inside room 1's areas, inside room 2's counts, inside the boxes.
	const size_t cuts[] = { 0, 3, 4 + 16 + 5, 4 + 48 + 2, full.size() - 1 };
	for (size_t cut : cuts) {
		Grid grid(nullptr);
		Queen::TableReader r(full.data(), (uint32)cut);
		EXPECT_FALSE(grid.readGridSection(7, 2, r)) << cut;
		// Whatever was read, lookups stay inside the tables.
		std::vector<Queen::ObjectData> objs = objects();
		grid.setupNewRoom(1, 0, objs.data(), 7);
		grid.setupNewRoom(9, 0, objs.data(), 7);
		EXPECT_EQ(100, grid.scaleAt(50, 120));
	}
}

TEST(GridData, ARoomWithMoreAreasThanSlotsIsRefused) {
	// Room 2 counts eleven areas, one more than a room holds, and the data
	// for all of them is there.
	std::vector<byte> data = gridSection();
	const size_t room2At = 4 + 3 * 16;
	data[room2At + 3] = Queen::MAX_AREAS_NUMBER;
	data.insert(data.begin() + room2At + 4, 16 * Queen::MAX_AREAS_NUMBER, 0);
	Grid grid(nullptr);
	Queen::TableReader r(data.data(), (uint32)data.size());
	EXPECT_FALSE(grid.readGridSection(7, 2, r));
	EXPECT_EQ(3, grid.areaMax(1));
	EXPECT_EQ(0, grid.areaMax(2));
	EXPECT_EQ(nullptr, grid.area(2, Queen::MAX_AREAS_NUMBER));
	std::vector<Queen::ObjectData> objs = objects();
	grid.setupNewRoom(2, 5, objs.data(), 7);
	EXPECT_EQ(100, grid.scaleAt(50, 120));
}

TEST(GridData, ARoomWithMoreAreasThanSlotsNamesTheBrokenBound) {
	std::vector<byte> data = gridSection();
	const size_t room2At = 4 + 3 * 16;
	data[room2At + 3] = Queen::MAX_AREAS_NUMBER;
	data.insert(data.begin() + room2At + 4, 16 * Queen::MAX_AREAS_NUMBER, 0);
	Grid grid(nullptr);
	Queen::TableReader r(data.data(), (uint32)data.size());
	testing::internal::CaptureStderr();
	EXPECT_FALSE(grid.readGridSection(7, 2, r));
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, said.find("Assertion failed j < MAX_AREAS_NUMBER")) << said;
}

TEST(GridData, TheLastRoomNumberEndsTheReading) {
	// 65535 rooms without areas and 65535 object boxes: the loops end at the
	// last number instead of wrapping round to 0.
	std::vector<byte> data(4 * 0xFFFF + 8 * 0xFFFF, 0);
	data[data.size() - 1] = 9;  // the last object box's y2
	Grid grid(nullptr);
	Queen::TableReader r(data.data(), (uint32)data.size());
	ASSERT_TRUE(grid.readGridSection(0xFFFF, 0xFFFF, r));
	EXPECT_EQ(0u, r.remaining());
	EXPECT_EQ(0xFFFF, grid.numRooms());

	// No room has an area: nothing to save or load.
	byte saved[1];
	Common::MemoryWriteStream out(saved, 0);
	grid.saveState(&out);
	EXPECT_FALSE(out.ioFailed());
	Common::MemoryReadStream in(saved, 0);
	EXPECT_TRUE(grid.loadState(&in));
}

TEST(GridData, ObjectsOutsideTheTablesGetNoZone) {
	const std::vector<byte> full = gridSection();
	Grid grid(nullptr);
	Queen::TableReader r(full.data(), (uint32)full.size());
	ASSERT_TRUE(grid.readGridSection(7, 2, r));
	std::vector<Queen::ObjectData> objs = objects();
	// Room 2 starts at object 6 but the logic knows only 6 objects.
	grid.setupNewRoom(2, 5, objs.data(), 6);
	EXPECT_TRUE(grid.zoneValid(Queen::GS_ROOM, 1));
	EXPECT_FALSE(grid.zoneValid(Queen::GS_ROOM, 2));
}

} // namespace
