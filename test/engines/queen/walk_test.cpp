#include "engines/queen/walk.h"

#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "test/engines/queen/world_rig.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Queen::Walk;
using QueenWorld::WorldRig;
using QueenWorld::WorldTables;

struct AreaRec {
	int16 mask;
	int16 x1, y1, x2, y2;
	uint16 bottom, top;
};

// Room 1 (one person object): four areas; area 2 is a dead end above area
// 1, area 3 joins 1 and 4. Area j of n is bit n - j of a mask.
// Room 2: two areas that do not join. Room 3: one deep area.
std::vector<AreaRec> room1Areas(int16 area3Mask = 9) {
	return {
		{ 6, 0, 100, 99, 149, 100, 100 },
		{ 8, 100, 60, 199, 99, 100, 100 },
		{ area3Mask, 100, 100, 199, 149, 100, 100 },
		{ 2, 200, 100, 319, 149, 50, 100 },
	};
}

std::vector<byte> gridBytes(const std::vector<AreaRec> &room1) {
	ByteWriter w;
	auto room = [&w](uint16 objects, const std::vector<AreaRec> &areas) {
		w.be16(objects).be16((unsigned)areas.size());
		for (const AreaRec &a : areas)
			w.be16((uint16)a.mask).be16(a.x1).be16(a.y1).be16(a.x2).be16(a.y2).be16(a.bottom).be16(a.top).be16(0);
	};
	room(1, room1);
	room(0, { { 0, 0, 0, 99, 149, 100, 100 }, { 0, 200, 0, 319, 149, 100, 100 } });
	room(0, { { 0, 0, 0, 319, 149, 50, 100 } });
	w.be16(0).be16(0).be16(0).be16(0);  // the person object's box
	return w.bytes();
}

WorldTables walkTables() {
	WorldTables t;
	t.roomEnds = { 1, 1, 1 };
	t.objects = { { 1, 0, 0, 1, -4 } };
	return t;
}

// Frames pass by the test's hand: each steps the bobs and notes Joe's place.
class StepWalk : public Walk {
public:
	explicit StepWalk(WorldRig *rig) : Walk(rig), _rig(rig) {}

	std::vector<std::pair<int, int>> joePath;
	std::vector<std::pair<int, int>> personPath;
	std::vector<int> replies;
	std::vector<std::vector<int>> specialAreas;
	int faced = 0;
	int interruptAt = -1;
	int personBob = 1;

protected:
	void frame(bool checkPlayerInput) override {
		_rig->graphics()->sortBobs();
		Queen::Bob *joe = _rig->graphics()->bob(0);
		Queen::Bob *person = _rig->graphics()->bob(personBob);
		if (checkPlayerInput)
			joePath.push_back({ joe->x, joe->y });
		else
			personPath.push_back({ person->x, person->y });
		if ((int)joePath.size() == interruptAt)
			_rig->logic()->joeWalk(Queen::WALK_EXECUTE);
	}
	bool cutawayQuit() const override { return false; }
	// The standing pose needs the logic's frame banks, which the rig lacks.
	void joeFace() override { ++faced; }
	void joeSays(int reply) override { replies.push_back(reply); }
	void handleSpecialArea(int facing, uint16 area, uint16 step) override {
		specialAreas.push_back({ facing, area, step });
	}

private:
	WorldRig *_rig;
};

struct WalkRig {
	explicit WalkRig(int16 area3Mask = 9) : rig(walkTables()), walk(&rig) {
		grid = gridBytes(room1Areas(area3Mask));
		Queen::TableReader r(grid.data(), (uint32)grid.size());
		EXPECT_TRUE(rig.grid()->readGridSection(1, 3, r));
		enterRoom(1);
	}
	void enterRoom(uint16 room) {
		rig.logic()->currentRoom(room);
		rig.grid()->setupNewRoom(room, rig.logic()->roomData(room), rig.logic()->objectData(0), 1);
	}
	WorldRig rig;
	StepWalk walk;
	std::vector<byte> grid;
};

struct Step {
	int dx, dy, area;
};

TEST(QueenWalk, PathsRunAlongConnectedAreas) {
	WalkRig w;
	struct Case {
		const char *what;
		int16 x, y, tx, ty;
		std::vector<int> areas;
		std::vector<Step> steps;
	} cases[] = {
		{ "inside one area", 10, 110, 60, 140, {}, { { 50, 30, 1 } } },
		{ "to where Joe stands", 10, 110, 10, 110, {}, {} },
		// Area 2 is tried first, found a dead end and not entered again.
		{ "through a third area", 50, 120, 250, 120, { 1, 3, 4 }, { { 49, 0, 1 }, { 100, 0, 3 }, { 51, 0, 4 } } },
		// Outside every area: clamped into the nearest, decided by vertical
		// distance alone where the point lies within an area's columns.
		{ "target outside", 50, 120, 150, 10, { 1, 2 }, { { 49, -21, 1 }, { 51, -39, 2 } } },
		{ "start outside", 150, 30, 150, 80, {}, { { 0, 50, 2 } } },
	};
	for (const Case &c : cases) {
		w.walk.resetWalkSteps();
		const uint16 oldPos = w.rig.grid()->areaAt(Queen::GS_ROOM, c.x, c.y);
		const uint16 newPos = w.rig.grid()->areaAt(Queen::GS_ROOM, c.tx, c.ty);
		ASSERT_TRUE(w.walk.calc(oldPos, newPos, c.x, c.y, c.tx, c.ty)) << c.what;
		if (!c.areas.empty()) {
			ASSERT_EQ(c.areas.size(), w.walk.areaListCount()) << c.what;
			for (size_t i = 0; i < c.areas.size(); ++i)
				EXPECT_EQ(c.areas[i], w.walk.areaList(i + 1)) << c.what;
		}
		ASSERT_EQ(c.steps.size(), w.walk.walkDataCount()) << c.what;
		for (size_t i = 0; i < c.steps.size(); ++i) {
			const Queen::WalkData &d = w.walk.walkData(i + 1);
			EXPECT_EQ(c.steps[i].dx, d.dx) << c.what << " step " << i + 1;
			EXPECT_EQ(c.steps[i].dy, d.dy) << c.what << " step " << i + 1;
			EXPECT_EQ(c.steps[i].area, d.areaNum) << c.what << " step " << i + 1;
		}
	}

	// Areas that do not join give no path.
	w.enterRoom(2);
	w.walk.resetWalkSteps();
	EXPECT_FALSE(w.walk.calc(1, 2, 50, 50, 250, 50));
}

TEST(QueenWalk, CrossingPointsKeepTheLastCoordinateWhenItFits) {
	struct Case {
		int16 a1, a2, b1, b2, last, point;
	} cases[] = {
		{ 0, 99, 100, 199, 50, 99 },     // touching ranges: the middle of 99 and 100
		{ 0, 149, 100, 199, 120, 120 },  // within the overlap
		{ 0, 149, 100, 199, 20, 124 },
		{ 100, 149, 0, 199, 149, 149 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.point, Walk::crossingPoint(c.a1, c.a2, c.b1, c.b2, c.last));
}

TEST(QueenWalk, StepsTakeFramesByDirectionAndSteepness) {
	WalkRig w;
	w.enterRoom(3);  // one area, 50 % at the top row to 100 % at the bottom
	struct Case {
		int dx, dy;
		int first, last, facing;
	} cases[] = {
		{ 100, 0, 11, 18, Queen::DIR_RIGHT },
		{ -100, 5, 11, 18, Queen::DIR_LEFT },
		{ 10, -100, 25, 30, Queen::DIR_BACK },
		{ -10, 100, 19, 24, Queen::DIR_FRONT },
	};
	for (const Case &c : cases) {
		const int16 y = c.dy < 0 ? 140 : 20;
		w.walk.resetWalkSteps();
		ASSERT_TRUE(w.walk.calc(1, 1, 150, y, 150 + c.dx, y + c.dy));
		w.walk.planJoeFrames();
		const Queen::WalkData &d = w.walk.walkData(1);
		EXPECT_EQ(c.first, d.anim.firstFrame) << c.dx << "," << c.dy;
		EXPECT_EQ(c.last, d.anim.lastFrame) << c.dx << "," << c.dy;
		EXPECT_EQ(c.facing, d.anim.facing) << c.dx << "," << c.dy;
	}
}

TEST(QueenWalk, PeoplePickTheirWalkFromTheirRow) {
	WalkRig w;
	w.enterRoom(2);  // flat areas: a step is steep when |dy| > |dx|
	struct Case {
		const char *name;
		int dx, dy, direction;
		int first, last, facing;
	} cases[] = {
		{ "GUARDS", -40, 0, 0, -1, -6, Queen::DIR_LEFT },
		{ "GUARDS", 40, 0, 0, 1, 6, Queen::DIR_RIGHT },
		{ "GUARDS", 0, -40, 0, 1, 6, Queen::DIR_BACK },     // no back walk: a side walk
		{ "GUARDS", -5, 40, 0, -1, -6, Queen::DIR_FRONT },
		{ "FAYE", 5, -40, 0, 13, 18, Queen::DIR_BACK },
		{ "FAYE", 5, 40, 0, 7, 12, Queen::DIR_FRONT },
		// Special left and right walks: going away the step's side decides,
		// coming nearer the last facing does.
		{ "FRANK", 0, -2, -3, 1, 6, Queen::DIR_BACK },
		{ "FRANK", -5, -40, 0, 7, 12, Queen::DIR_BACK },
		{ "FRANK", 5, 40, -3, 7, 12, Queen::DIR_FRONT },
		{ "FRANK", -5, 40, 0, 1, 6, Queen::DIR_FRONT },
	};
	for (const Case &c : cases) {
		w.walk.resetWalkSteps();
		ASSERT_TRUE(w.walk.calc(1, 1, 50, 60, 50 + c.dx, 60 + c.dy));
		w.walk.planPersonFrames(Walk::findPersonWalk(c.name), c.direction);
		const Queen::WalkData &d = w.walk.walkData(1);
		EXPECT_EQ(c.first, d.anim.firstFrame) << c.name << " " << c.dx << "," << c.dy;
		EXPECT_EQ(c.last, d.anim.lastFrame) << c.name << " " << c.dx << "," << c.dy;
		EXPECT_EQ(c.facing, d.anim.facing) << c.name << " " << c.dx << "," << c.dy;
	}
}

TEST(QueenWalk, JoeWalksToAClickFrameByFrame) {
	WalkRig w;
	Queen::Bob *joe = w.rig.graphics()->bob(0);
	joe->setPosition(50, 120);
	EXPECT_EQ(0, w.walk.moveJoe(Queen::DIR_FRONT, 250, 120, false));
	EXPECT_EQ(250, joe->x);
	EXPECT_EQ(120, joe->y);
	EXPECT_FALSE(joe->animating);
	// At full size Joe covers 6 pixels a frame (7 where a leg starts, whose
	// first pixel is taken at once), never backwards, and stops on each
	// crossing.
	ASSERT_FALSE(w.walk.joePath.empty());
	int prevX = 51;
	bool at99 = false, at199 = false;
	for (auto &p : w.walk.joePath) {
		EXPECT_GE(p.first, prevX);
		EXPECT_LE(p.first - prevX, 7);
		EXPECT_EQ(120, p.second);
		at99 |= p.first == 99;
		at199 |= p.first == 199;
		prevX = p.first;
	}
	EXPECT_TRUE(at99);
	EXPECT_TRUE(at199);
	// Area 4 scales from 50 % at row 100 to 100 % at row 149: 70 % at row 120.
	EXPECT_EQ(70, joe->scale);
	EXPECT_EQ(70, w.rig.logic()->joeScale());
	// The direction asked for is his facing afterwards.
	EXPECT_EQ(Queen::DIR_FRONT, w.rig.logic()->joeFacing());
	EXPECT_EQ(Queen::DIR_FRONT, w.rig.logic()->joePrevFacing());
	EXPECT_TRUE(w.walk.replies.empty());
}

TEST(QueenWalk, JoeWithoutAPathSaysSoAndStays) {
	WalkRig w;
	w.enterRoom(2);
	Queen::Bob *joe = w.rig.graphics()->bob(0);
	joe->setPosition(50, 50);
	EXPECT_EQ(-1, w.walk.moveJoe(0, 250, 50, false));
	EXPECT_EQ(std::vector<int>{ 4 }, w.walk.replies);
	EXPECT_TRUE(w.walk.joePath.empty());
	EXPECT_EQ(50, joe->x);

	// In a cutaway a target outside every area is only recorded.
	w.enterRoom(1);
	joe->setPosition(50, 120);
	EXPECT_EQ(0, w.walk.moveJoe(0, 150, 10, true));
	EXPECT_EQ(1, w.walk.walkDataCount());
	EXPECT_EQ(50, joe->x);
}

TEST(QueenWalk, JoeStopsAtTheBorderOfASwitchedOffArea) {
	WalkRig w(-9);
	Queen::Bob *joe = w.rig.graphics()->bob(0);
	joe->setPosition(50, 120);
	w.rig.logic()->joeFacing(Queen::DIR_BACK);
	EXPECT_EQ(-2, w.walk.moveJoe(Queen::DIR_FRONT, 250, 120, false));
	EXPECT_EQ(99, joe->x);
	ASSERT_EQ(1u, w.walk.specialAreas.size());
	EXPECT_EQ((std::vector<int>{ Queen::DIR_RIGHT, 3, 2 }), w.walk.specialAreas[0]);
	// The asked-for direction is not taken; the walk's facing stays.
	EXPECT_EQ(Queen::DIR_RIGHT, w.rig.logic()->joeFacing());
}

// Nearest-area search falls back on area 1 when a room has none; the walk
// is then one straight step, not a refusal.
TEST(QueenWalk, JoeWalksStraightInARoomWithoutAreas) {
	WalkRig w;
	ByteWriter b;
	b.be16(1).be16(0);                   // room 1: one object slot, no area
	b.be16(0).be16(0).be16(0).be16(0);   // rooms 2 and 3: nothing
	b.be16(0).be16(0).be16(0).be16(0);   // the object's box
	std::vector<byte> bytes = b.bytes();
	Queen::TableReader r(bytes.data(), (uint32)bytes.size());
	ASSERT_TRUE(w.rig.grid()->readGridSection(1, 3, r));
	w.enterRoom(1);
	Queen::Bob *joe = w.rig.graphics()->bob(0);
	joe->setPosition(50, 120);
	EXPECT_EQ(0, w.walk.moveJoe(0, 100, 120, false));
	EXPECT_EQ(1, w.walk.walkDataCount());
	EXPECT_EQ(100, joe->x);
	EXPECT_TRUE(w.walk.replies.empty());
}

TEST(QueenWalk, AChosenActionInterruptsJoe) {
	WalkRig w;
	w.walk.interruptAt = 3;
	Queen::Bob *joe = w.rig.graphics()->bob(0);
	joe->setPosition(50, 120);
	EXPECT_EQ(-1, w.walk.moveJoe(0, 250, 120, false));
	EXPECT_EQ(3u, w.walk.joePath.size());
	EXPECT_LT(joe->x, 99);
	EXPECT_FALSE(joe->moving);
}

TEST(QueenWalk, PeopleWalkWithTheirOwnFrames) {
	WalkRig w;
	// The person's bank: 22 frames of 4 x 4, frame k coloured k.
	std::vector<byte> bank = QueenWorld::solidBank(22, 4, 4);
	uint8 *data = new uint8[bank.size()];
	memcpy(data, bank.data(), bank.size());
	ASSERT_TRUE(w.rig.bankMan()->loadFromBuffer("FAYE.BBK", 10, data, (uint32)bank.size()));
	Queen::ActorData actor = {};
	actor.bobNum = 1;
	actor.bankNum = 10;
	Queen::Bob *person = w.rig.graphics()->bob(1);
	person->setPosition(250, 120);

	// Walking left: the right frames mirrored, the front standing frame after.
	EXPECT_EQ(0, w.walk.movePerson(&actor, "faye", 50, 120, 100, 0));
	EXPECT_EQ(50, person->x);
	EXPECT_FALSE(w.walk.personPath.empty());
	EXPECT_TRUE(w.walk.joePath.empty());
	EXPECT_EQ(32, person->frameNum);
	EXPECT_EQ(19, w.rig.bankMan()->fetchFrame(32)->data[0]);
	EXPECT_EQ(1, w.rig.bankMan()->fetchFrame(100)->data[0]);
	EXPECT_EQ(6, w.rig.bankMan()->fetchFrame(105)->data[0]);
	EXPECT_TRUE(person->xflip);
	EXPECT_EQ(-3, w.rig.logic()->objectData(1)->image);
	EXPECT_EQ(100, person->scale);

	// Up into the dead-end area: the back frames, then the back standing frame.
	EXPECT_EQ(0, w.walk.movePerson(&actor, "FAYE", 50, 100, 100, -3));
	EXPECT_EQ(0, w.walk.movePerson(&actor, "FAYE", 50, 40, 100, -3));
	EXPECT_EQ(Queen::DIR_BACK, w.walk.walkData(w.walk.walkDataCount()).anim.facing);
	EXPECT_EQ(22, w.rig.bankMan()->fetchFrame(32)->data[0]);
	EXPECT_EQ(13, w.rig.bankMan()->fetchFrame(100)->data[0]);
	EXPECT_EQ(-4, w.rig.logic()->objectData(1)->image);

	// A name not in the table walks with the all-zero row.
	EXPECT_EQ(0, Walk::findPersonWalk("NOBODY")->walkLeft1);
	EXPECT_STREQ("*", Walk::findPersonWalk(nullptr)->name);
	EXPECT_EQ(12, Walk::findPersonWalk("compy")->frontStandingFrame);

	// A target of (0, 0) is refused; without a path the answer is -1.
	EXPECT_EQ(0, w.walk.movePerson(&actor, "FAYE", 0, 0, 100, 0));
	w.enterRoom(2);
	person->setPosition(50, 50);
	EXPECT_EQ(-1, w.walk.movePerson(&actor, "FAYE", 250, 50, 100, 0));
	EXPECT_EQ(50, person->x);
}

} // namespace
