// The screen animator: the drawing queue, saved backgrounds, the player's
// frame and special form, items on the floor and the copy to the screen.

#include <gtest/gtest.h>

#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/staticres.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"

#include <string.h>

#include <vector>

namespace {

using Kyra::SCREEN_W;

struct AnimatorTest : public ::testing::Test {
	AnimatorTest() {
		game.write(rig.game);
		engine = &rig.started();
		screen = engine->screen();
		animator = engine->animator();
		screen->setAnimBlockPtr(3750);
		engine->loadCharacterShapes();
		engine->loadItems();
		// The room: its picture on page 2 (and 3), an open mask on page 5.
		room = roomPicture(77);
		memcpy(screen->getPagePtr(2), room.data(), room.size());
		screen->setShapePages(5, 3);
		engine->allocateObjectBackgrounds();
		animator->setupAnimObjects();
	}
	// The player at feet (x, y) with frame 7 (record 0: offsets -12, -24).
	void placePlayer(int x, int y, int facing = 5) {
		Kyra::Character &p = engine->character(0);
		p.x1 = p.x2 = (int16)x;
		p.y1 = p.y2 = (int16)y;
		p.facing = (uint8)facing;
		p.animFrame = 7;
	}
	Kyra1Game game;
	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
	Kyra::Screen *screen = nullptr;
	Kyra::ScreenAnimator *animator = nullptr;
	std::vector<byte> room;
};

TEST_F(AnimatorTest, EqualKeysGoInFrontAndTheQueueIsAscending) {
	Kyra::AnimObject *o = animator->objects();
	o[5].sortY = 50;
	o[6].sortY = 30;
	o[7].sortY = 50;
	o[8].sortY = 90;
	for (int i : { 5, 6, 7, 8 })
		animator->addObjectToQueue(&o[i]);
	std::vector<int> order;
	for (Kyra::AnimObject *cur = animator->queue(); cur; cur = cur->next)
		order.push_back(cur->index);
	EXPECT_EQ(std::vector<int>({ 6, 7, 5, 8 }), order);
	animator->setQueue(animator->objectRemoveQueue(animator->queue(), &o[7]));
	o[7].sortY = 100;
	animator->refreshObject(&o[7]);
	order.clear();
	for (Kyra::AnimObject *cur = animator->queue(); cur; cur = cur->next)
		order.push_back(cur->index);
	EXPECT_EQ(std::vector<int>({ 6, 5, 8, 7 }), order);
}

TEST_F(AnimatorTest, ThePlayerIsDrawnAtItsFeetAndItsOldPlaceRestored) {
	placePlayer(100, 100);
	animator->animRefreshNPC(0);
	animator->preserveAllBackgrounds();
	animator->updateAllObjectShapes();
	// The frame (7) sits 12 left of and 24 above the feet.
	memset(screen->getPagePtr(10), 0, 64000);
	screen->drawShape(10, engine->shapeTableEntry(7), 0, 0, 0, 0);
	const byte expected = screen->getPagePixel(10, 5, 5);
	EXPECT_EQ(expected, screen->getPagePixel(2, 88 + 5, 76 + 5));
	EXPECT_EQ(expected, screen->getPagePixel(0, 88 + 5, 76 + 5));
	EXPECT_EQ(expected, rig.system.screenPixel(88 + 5, 76 + 5));

	// Moved: the old place shows the room again.
	placePlayer(200, 120);
	animator->animRefreshNPC(0);
	animator->updateAllObjectShapes();
	EXPECT_EQ(room[(76 + 5) * SCREEN_W + 88 + 5], screen->getPagePixel(2, 88 + 5, 76 + 5));
	EXPECT_EQ(expected, screen->getPagePixel(2, 188 + 5, 96 + 5));
}

// A special animation widens the player's saved block beyond the four
// columns it starts with; the player's buffer holds the wider block, so its
// background is still saved and put back.
TEST_F(AnimatorTest, AWiderPlayerBlockStillSavesAndRestoresItsBackground) {
	placePlayer(100, 100);
	animator->animRefreshNPC(0);
	animator->preserveAllBackgrounds();
	animator->updateAllObjectShapes();
	animator->setBrandonAnimSeqSize(4, 48);
	// The block: five columns from x 88, 48 rows from y 76.
	for (int y = 76; y < 76 + 48; ++y)
		memset(screen->getPagePtr(2) + y * SCREEN_W + 88, 0xEE, 40);
	animator->restoreAllObjectBackground();
	for (int x : { 90, 125 })
		EXPECT_EQ(room[100 * SCREEN_W + x], screen->getPagePixel(2, x, 100)) << "x " << x;
}

TEST_F(AnimatorTest, TheSpecialFormCyclesItsFramesUnmirrored) {
	placePlayer(100, 100, 2);
	engine->setBrandonStatusBits(Kyra::kBrandonSpecialForm1);
	std::vector<int> frames;
	engine->updateAnimFlag1(32);
	for (int i = 0; i < 11; ++i) {
		animator->animRefreshNPC(0);
		frames.push_back(animator->actors()[0].frameNumber);
		engine->updateAnimFlag1(32);  // the step timer
	}
	EXPECT_EQ(std::vector<int>({ 113, 114, 115, 116, 117, 118, 119, 120, 121, 113, 114 }), frames);
	EXPECT_EQ(1, animator->actors()[0].flags & 1) << "facing 2 mirrors the object";
}

// The step flag is a byte that counts as set whatever its value: the one it
// has before any step timer ran (10) moves the form on like the timer's 1,
// as the frame loop's own test of it already takes it.
TEST_F(AnimatorTest, TheSpecialFormStepsOnAnyStepFlagValue) {
	placePlayer(100, 100, 5);
	ASSERT_EQ(10, engine->statusBit1StepPending()) << "the value before any step timer";
	engine->setBrandonStatusBits(Kyra::kBrandonSpecialForm1);
	animator->animRefreshNPC(0);
	EXPECT_EQ(113, animator->actors()[0].frameNumber);
	EXPECT_EQ(114, animator->_brandonFormFrame) << "the flag as it starts is a step due";
}

// One firing of the step timer starts a run through all nine frames of the
// form, a frame per refresh; the flag is cleared only when the run wraps
// back to the first frame.
TEST_F(AnimatorTest, OneFormStepRunsThroughAllFramesBeforeTheFlagClears) {
	placePlayer(100, 100, 5);
	engine->setBrandonStatusBits(Kyra::kBrandonSpecialForm1);
	engine->updateAnimFlag1(32);
	std::vector<int> frames;
	for (int i = 0; i < 11; ++i) {
		animator->animRefreshNPC(0);
		frames.push_back(animator->actors()[0].frameNumber);
		if (i == 7) {
			EXPECT_NE(0, engine->statusBit1StepPending()) << "the run is not over at frame 120";
		}
	}
	EXPECT_EQ(std::vector<int>({ 113, 114, 115, 116, 117, 118, 119, 120, 121, 113, 113 }), frames)
	    << "no step timer between the refreshes";
	EXPECT_EQ(0, engine->statusBit1StepPending()) << "cleared by the wrap to the first frame";
}

TEST_F(AnimatorTest, ShapeZeroIsAHeadWhileSomeoneTalks) {
	// Characters 3 and 4 have shape 0 for their heads; only -1 means none.
	engine->loadMouseShapes();  // shape 0 is the arrow
	memcpy(screen->getPagePtr(2), room.data(), room.size());
	const uint8 *head = engine->shapeTableEntry(0);
	ASSERT_NE(nullptr, head);
	memset(screen->getPagePtr(10), 0, 64000);
	screen->drawShape(10, head, 0, 0, 0, 0);
	int hx = -1, hy = -1;
	for (int y = 0; y < 20 && hx < 0; ++y)
		for (int x = 0; x < 40 && hx < 0; ++x)
			if (screen->getPagePixel(10, x, y))
				hx = x, hy = y;
	ASSERT_GE(hx, 0) << "shape 0 draws something";

	Kyra::AnimObject &o = animator->actors()[3];
	o.active = 1;
	o.shape = 0;
	o.x1 = 100;
	o.y1 = 60;
	o.sortY = 100;
	animator->addObjectToQueue(&o);
	engine->setChatState(0, 0);
	animator->prepDrawAllObjects();
	// Unmirrored head offsets of object 3: 3 right, 1 down.
	ASSERT_NE(room[(61 + hy) * SCREEN_W + 103 + hx], screen->getPagePixel(10, hx, hy));
	EXPECT_EQ(screen->getPagePixel(10, hx, hy), screen->getPagePixel(2, 103 + hx, 61 + hy));
}

TEST_F(AnimatorTest, RefreshRectanglesStayOnTheScreen) {
	Kyra::AnimObject &o = animator->objects()[5];
	o.active = 1;
	o.refreshFlag = 1;
	o.x1 = 4;
	o.y1 = 40;
	o.width = 2;
	o.height = 10;
	o.extraWidth = 32;
	animator->addObjectToQueue(&o);
	memset(screen->getPagePtr(2), 9, 64000);
	screen->updateScreen();
	animator->copyChangedObjectsForward(false);
	// Column 1 (x 8) on: x 0 to 7 stay.
	EXPECT_EQ(0, screen->getPagePixel(0, 7, 45));
	EXPECT_EQ(9, screen->getPagePixel(0, 8, 45));
	EXPECT_EQ(0, o.refreshFlag);

	Kyra::AnimObject &low = animator->objects()[6];
	low.active = 1;
	low.refreshFlag = 1;
	low.x1 = 200;
	low.y1 = 140;
	low.width = 2;
	low.height = 10;
	animator->addObjectToQueue(&low);
	animator->copyChangedObjectsForward(false);
	EXPECT_EQ(0, screen->getPagePixel(0, 210, 139));
}

TEST_F(AnimatorTest, ItemsAreCentredOnTheirPlaceAndTakenAway) {
	Kyra::Room *room3 = engine->room(3);
	ASSERT_TRUE(room3);
	room3->itemsTable[2] = 45;
	room3->itemsXPos[2] = 160;
	room3->itemsYPos[2] = 100;
	animator->animPlaceGameItem(2, 3);
	animator->updateAllObjectShapes();
	// A 16 x 16 item at scale 256: from (152, 84).
	memset(screen->getPagePtr(10), 0, 64000);
	screen->drawShape(10, engine->shapeTableEntry(216 + 45), 0, 0, 0, 0);
	EXPECT_EQ(screen->getPagePixel(10, 3, 3), screen->getPagePixel(2, 152 + 3, 84 + 3));
	EXPECT_EQ(screen->getPagePixel(10, 3, 3), screen->getPagePixel(0, 152 + 3, 84 + 3));
	EXPECT_TRUE(animator->items()[2].active);

	animator->animRemoveGameItem(2);
	EXPECT_FALSE(animator->items()[2].active);
	EXPECT_EQ(room[(84 + 3) * SCREEN_W + 152 + 3], screen->getPagePixel(2, 152 + 3, 84 + 3));
	EXPECT_DEATH(animator->animPlaceGameItem(0, 300), "sceneId < _roomTableSize");
}

// A script that sets the player's scale (game function 135) before a
// redraw has the player drawn at that scale, not at the one its last
// refresh computed from its row.
TEST_F(AnimatorTest, ThePlayerIsDrawnAtTheScaleAScriptSet) {
	uint16 *scales = engine->scaleTable();
	for (int i = 0; i < Kyra::kScaleTableSize; ++i)
		scales[i] = 256;
	engine->setScaleMode(1);
	placePlayer(100, 100);
	animator->animRefreshNPC(0);
	// The pixels of the room the player's picture covers; the room comes
	// back afterwards.
	auto drawn = [&] {
		animator->prepDrawAllObjects();
		int covered = 0;
		for (int y = 0; y < 136; ++y)
			for (int x = 0; x < SCREEN_W; ++x)
				covered += screen->getPagePixel(2, x, y) != room[y * SCREEN_W + x];
		memcpy(screen->getPagePtr(2), room.data(), room.size());
		return covered;
	};
	const int full = drawn();
	ASSERT_GT(full, 40);
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	callGameFunction(*engine, module, state, 135, { 128, 128 });
	engine->scriptInterpreter()->unload(&module);
	ASSERT_EQ(128, animator->_lastPlayerScaleX);
	const int half = drawn();
	EXPECT_GT(half, 0);
	EXPECT_LT(half, full / 2) << "at scale 128 the picture is half as wide and half as high";
}

TEST_F(AnimatorTest, DefaultFramesAndHeights) {
	animator->setCharactersHeight();
	EXPECT_EQ(48, engine->character(0).height);
	EXPECT_EQ(35, engine->character(9).height);
	animator->setCharacterDefaultFrame(2);
	EXPECT_EQ(77, engine->character(2).animFrame);
	EXPECT_EQ(0xFFFF, engine->character(2).sceneId);
	EXPECT_DEATH(animator->setCharacterDefaultFrame(5), "character < 5");
}

} // End of anonymous namespace
