// The later games' boxes under the pointer: Simon 2's scrolled room, the
// click position the scripts read, Waxworks' direction pointers, Simon 1's
// lit verb box, and the Feeble Files' verbs in the pointer's shape.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <memory>

using namespace AGOSFixture;

namespace {

enum { kInUse = 0x20, kHighlights = 0x08, kHighlighted = 0x02 };

class AgosPointerVerbTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(); }

	AGOS::AGOSEngine *start(int gameId, int platform = -1) {
		_engine = makeEngine(&_system, releaseRow(gameId, platform));
		return _engine.get();
	}

	TestSystem _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosPointerVerbTest, Simon2FindsRoomBoxesWhereTheRoomHasScrolled) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon2, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	e->setScroll(4, 20);  // 32 pixels
	e->addHitArea(10, 40, 50, 10, 10, 0, 0, nullptr);   // in the room
	e->addHitArea(11, 8, 150, 10, 10, 0, 0, nullptr);   // in the inventory strip
	struct Case {
		int x, y;
		int id;
	} cases[] = { { 10, 55, 10 }, { 40, 55, 0 }, { 10, 155, 11 }, { 42, 155, 0 } };
	for (const Case &c : cases) {
		e->checkHitAreas(c.x, c.y, 1);
		const AGOS::HitArea *ha = e->lastClickedHitArea();
		EXPECT_EQ(c.id, ha && c.id ? ha->id : 0) << c.x << "," << c.y;
		if (c.id) {
			// The scripts read where the click landed, in room pixels.
			EXPECT_EQ(c.y <= 133 ? c.x + 32 : c.x, e->readVariable(1));
			EXPECT_EQ(c.y, e->readVariable(2));
		}
		e->checkHitAreas(300, 190, 1);
	}
}

TEST_F(AgosPointerVerbTest, WaxworksShowsWhereADirectionVerbLeads) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdWaxworks, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	e->addHitArea(20, 0, 0, 10, 10, 0, 240, nullptr);
	e->checkHitAreas(5, 5, 0);
	EXPECT_EQ(5, e->pointerShape());
	// Off every box the arrow comes back.
	e->checkHitAreas(100, 100, 0);
	EXPECT_EQ(0, e->pointerShape());
}

TEST_F(AgosPointerVerbTest, Simon1LightsTheChosenVerbBox) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	AGOS::HitArea *walk = e->addHitArea(101, 0, 0, 4, 1, kHighlights, 200, nullptr);
	AGOS::HitArea *look = e->addHitArea(102, 8, 0, 4, 1, kHighlights, 201, nullptr);
	byte *front = e->getFrontBuf();
	memset(front, 220, 16);
	e->setVerb(walk);
	EXPECT_EQ(210, front[0]) << "220 lies above 218: lit down by 10";
	EXPECT_EQ(0, walk->flags & kHighlights);
	e->setVerb(look);
	EXPECT_EQ(220, front[0]) << "the old box back up by 10";
	EXPECT_EQ(kHighlights, walk->flags & kHighlights);
	EXPECT_EQ(210, front[8]);
}

TEST_F(AgosPointerVerbTest, TheFeebleFilesStepsThroughItsVerbs) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, e);
	struct Case {
		unsigned flag;
		int shapes[5];
	} cases[] = {
		{ 0, { 1, 2, 3, 4, 1 } },
		{ 72, { 1, 2, 3, 1, 2 } },   // no talking
		{ 99, { 1, 3, 4, 1, 3 } },
	};
	for (const Case &c : cases) {
		e->changeBitFlag(72, 0);
		e->changeBitFlag(99, 0);
		e->resetVerbs();
		EXPECT_EQ(300, e->sentenceVerb());
		EXPECT_EQ(0, e->pointerShape());
		if (c.flag)
			e->changeBitFlag(c.flag, 1);
		for (int shape : c.shapes) {
			e->setVerb(nullptr);
			EXPECT_EQ(shape, e->pointerShape()) << "flag " << c.flag;
			EXPECT_EQ(300 + shape, e->sentenceVerb());
		}
	}
}

} // namespace
