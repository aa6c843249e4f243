// Frame composition from the overlay list and the object under the cursor.

#include <gtest/gtest.h>

#include "engines/cine/anim.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/msg.h"
#include "engines/cine/object.h"
#include "engines/cine/part.h"
#include "engines/cine/texte.h"
#include "engines/cine/various.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <memory>

using namespace CineFixture;

namespace {

// Puts objects, frames and overlay nodes into the engine's global tables, composes a frame and
// reads back single pixels of the work page or the links of the overlay list. Those tables outlive
// a test, so the fixture empties the list and builds a new rig before every test, as Future Wars
// on Amiga; a test for Operation Stealth switches with useGame and must then make its frames and
// objects again. Sprites stay in the list from one composed frame to the next, while message and
// failure nodes leave it once drawn.
class CineOverlayTest : public ::testing::Test {
protected:
	void SetUp() override { useGame(Cine::GType_FW); }
	void TearDown() override { Cine::freeOverlayList(); }
	void useGame(int type) {
		Cine::freeOverlayList();
		// The old rig must be gone before the new one is built: a single reset(new Rig) would run
		// the old destructor after the new constructor, on the same globals.
		_rig.reset();
		_rig.reset(new Rig(type, Common::kPlatformAmiga));
		Cine::colorMode256 = 0;
		Cine::currentBgSlot = Cine::scrollBgSlot = 0;
		Cine::additionalBgVScroll = 0;
		Cine::waitForClick = 0;
		// With the background all 1, a pixel of 1 in a composed frame means that nothing was drawn
		// there.
		memset(Cine::backgroundPage, 1, Cine::kPageSize);
	}
	// A 16 x 4 frame of one colour whose left half is opaque.
	void makeFrame(int slot, byte color) {
		// The slot reserved here is not checked against the parameter, so callers must pass slots
		// in the order they are handed out: 0 first on a new rig, then 1.
		Cine::reserveFrame(16, 4, 0);
		Cine::AnimDataEntry &a = Cine::animDataTable[slot];
		memset(a.ptr1, color, 64);
		// Mask value 0 is opaque and 1 transparent; i % 16 is the column. Byte 20 is column 4 of
		// row 1 and opaque, byte 24 is column 8 of the same row and transparent.
		for (int i = 0; i < 64; ++i)
			a.maskData[i] = (i % 16) < 8 ? 0 : 1;
	}
	void placeObject(int obj, int frame, int x, int y, int order, const char *name = "thing") {
		Cine::ObjectEntry &o = Cine::objectTable[obj];
		o.frame = (int16)frame;
		o.x = (int16)x;
		o.y = (int16)y;
		o.order = (uint16)order;
		strcpy(o.name, name);
		// Comes after the order is stored, because the node's place in the list is chosen by it.
		Cine::addOverlay(obj, Cine::kOverlaySprite);
	}
	byte pixel(int x, int y) const { return Cine::workPage[y * Cine::kScreenWidth + x]; }
	// Operation Stealth with the current background's row y holding y and
	// the scroll background (slot 3) below it holding 200 - y.
	void useScrollBackgrounds() {
		useGame(Cine::GType_OS);
		// Static, because the background slot goes on pointing at it after this returns. Tests
		// that use it set the slot back to null before they end.
		static byte second[Cine::kPageSize];
		for (int y = 0; y < Cine::kScreenHeight; ++y) {
			memset(Cine::backgroundPage + y * Cine::kScreenWidth, y, Cine::kScreenWidth);
			memset(second + y * Cine::kScreenWidth, 200 - y, Cine::kScreenWidth);
		}
		Cine::backgroundSlots[3] = second;
		Cine::scrollBgSlot = 3;
	}
	// The nodes met walking the list from its first node, and from its last.
	static int nodesForward() {
		// The list head is not a node: its next is the first node and its previous the last. Both
		// walks end at null, not back at the head.
		int n = 0;
		for (const Cine::OverlayEntry *node = Cine::overlayList.next; node; node = node->next)
			n++;
		return n;
	}
	static int nodesBackward() {
		int n = 0;
		for (const Cine::OverlayEntry *node = Cine::overlayList.previous; node; node = node->previous)
			n++;
		return n;
	}
	std::unique_ptr<Rig> _rig;
};

// A script may add overlays in a loop: a list far longer than any game
// needs stays linked both ways through removals from its middle and its
// ends, appends still go last, and freeing it leaves it empty.
TEST_F(CineOverlayTest, ALongOverlayListStaysLinkedBothWays) {
	// Objects 0..199 share draw order 0; object 250 comes after them all,
	// and object 251, added last at order 0, before them.
	for (int i = 0; i < 256; i++)
		Cine::objectTable[i].order = 0;
	Cine::objectTable[250].order = 1;
	const int objects = 3000;
	Cine::addOverlay(250, Cine::kOverlaySprite);
	for (int i = 0; i < objects; i++)
		Cine::addOverlay(i % 200, Cine::kOverlaySprite);
	// Added last, yet expected first: a sprite goes ahead of the nodes of equal order already in
	// the list.
	Cine::addOverlay(251, Cine::kOverlaySprite);
	ASSERT_EQ(objects + 2, nodesForward());
	ASSERT_EQ(251, Cine::overlayList.next->objIdx);
	ASSERT_EQ(250, Cine::overlayList.previous->objIdx);
	// Kept to be compared by address: once object 250 is removed, this node must be the last one.
	const Cine::OverlayEntry *beforeLast = Cine::overlayList.previous->previous;

	// Each call takes out one node and returns 0 when it found one. Object 7 has 3000 / 200 = 15
	// nodes and loses one from the middle; 251 is the first node and 250 the last. So 3002 - 3 =
	// 2999 remain.
	EXPECT_EQ(0, Cine::removeOverlay(7, Cine::kOverlaySprite));
	EXPECT_EQ(0, Cine::removeOverlay(251, Cine::kOverlaySprite));
	EXPECT_EQ(0, Cine::removeOverlay(250, Cine::kOverlaySprite));
	EXPECT_EQ(objects - 1, nodesForward());
	EXPECT_EQ(objects - 1, nodesBackward());
	EXPECT_FALSE(Cine::overlayList.next->previous);
	EXPECT_EQ(beforeLast, Cine::overlayList.previous);
	EXPECT_FALSE(Cine::overlayList.previous->next);

	// A message is appended whatever the draw orders are, and brings the 2999 nodes back to 3000.
	Cine::addMessageOverlay(3, 0, 0, 100, 1);
	ASSERT_EQ(Cine::kOverlayMessage, Cine::overlayList.previous->type);
	EXPECT_EQ(beforeLast, Cine::overlayList.previous->previous);
	EXPECT_EQ(objects, nodesBackward());

	Cine::freeOverlayList();
	EXPECT_FALSE(Cine::overlayList.next);
	EXPECT_FALSE(Cine::overlayList.previous);
	// Adding to the freed list shows that neither end of the head still points at an old node; a
	// single node is both first and last.
	Cine::addFailureOverlay(1);
	EXPECT_EQ(1, nodesForward());
	EXPECT_EQ(Cine::overlayList.next, Cine::overlayList.previous);
}

// The list has no length of its own: every node added is kept, in draw
// order, however many a script adds.
TEST_F(CineOverlayTest, TheOverlayListKeepsEveryNodeAdded) {
	const int objects = 1000;
	for (int i = 0; i < objects; i++)
		Cine::addOverlay(i % 200, Cine::kOverlaySprite);
	EXPECT_EQ(objects, nodesForward());
	Cine::addMessageOverlay(3, 0, 0, 100, 1);
	Cine::addFailureOverlay(1);
	EXPECT_EQ(objects + 2, nodesForward());
	ASSERT_TRUE(Cine::overlayList.previous);
	EXPECT_EQ(Cine::kOverlayFailure, Cine::overlayList.previous->type);
	EXPECT_EQ(Cine::kOverlayMessage, Cine::overlayList.previous->previous->type);
	int removed = 0;
	// Each of the 200 objects has five nodes and is asked for five times, so every call must
	// succeed. Only the message and the failure node are left.
	for (int i = 0; i < objects; i++)
		removed += Cine::removeOverlay(i % 200, Cine::kOverlaySprite) == 0;
	EXPECT_EQ(objects, removed);
	EXPECT_EQ(2, nodesForward());
}

TEST_F(CineOverlayTest, SpritesAreDrawnInOrderThroughTheirMasks) {
	makeFrame(0, 5);
	makeFrame(1, 6);
	// Object 0 is opaque at x 100 to 107 and object 1 at 104 to 111. So 105 lies in both, 109 only
	// in object 1, and 113 in the transparent half of object 1.
	placeObject(0, 0, 100, 50, 2);
	placeObject(1, 1, 104, 50, 1);
	Cine::composeFrame();
	EXPECT_EQ(5, pixel(105, 51)) << "the higher order is drawn on top";
	EXPECT_EQ(6, pixel(109, 51)) << "the lower sprite shows through the transparent pixels";
	EXPECT_EQ(1, pixel(113, 51)) << "and the background through both";

	// An object with a negative frame is not drawn.
	Cine::objectTable[0].frame = -1;
	Cine::composeFrame();
	EXPECT_EQ(6, pixel(105, 51));
}

TEST_F(CineOverlayTest, AMaskNodeCutsIntoTheSpritesBeforeIt) {
	makeFrame(0, 5);
	// A mask-only frame: 2 x 4 of width units, opaque everywhere.
	const int16 slot = Cine::reserveFrame(4, 4, 1);
	ASSERT_EQ(1, slot);
	memset(Cine::animDataTable[1].ptr1, 0, Cine::animDataTable[1].dataSize);
	placeObject(0, 0, 100, 50, 1);
	Cine::ObjectEntry &cutter = Cine::objectTable[2];
	cutter.frame = 1;
	cutter.x = 104;
	cutter.y = 50;
	// The higher order places the mask node after the sprite, which it must follow to cut into it.
	cutter.order = 5;
	Cine::addOverlay(2, Cine::kOverlayMask);
	Cine::composeFrame();
	// The sprite is opaque up to x 107 and the mask starts at 104, so 103 keeps the sprite's 5
	// while 104 and 107 show the background's 1.
	EXPECT_EQ(5, pixel(103, 51));
	EXPECT_EQ(1, pixel(104, 51)) << "the mask hides the sprite";
	EXPECT_EQ(1, pixel(107, 51));
}

TEST_F(CineOverlayTest, TheObjectUnderTheCursorIsTheFrontmostOpaqueOne) {
	makeFrame(0, 5);
	placeObject(0, 0, 100, 50, 1);
	placeObject(1, 0, 100, 50, 2);
	placeObject(2, 0, 200, 50, 3, "");
	struct Case {
		int x, y;
		int16 expected;
	} cases[] = {
		{ 103, 52, 1 },   // both there: the later node
		{ 103, 50, -1 },  // the top row does not count
		{ 110, 52, -1 },  // transparent in Future Wars
		{ 99, 52, -1 },
		{ 203, 52, -1 },  // no name
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, Cine::objectUnderCursor((uint16)c.x, (uint16)c.y)) << c.x << "," << c.y;

	useGame(Cine::GType_OS);
	makeFrame(0, 5);
	placeObject(0, 0, 100, 50, 1);
	EXPECT_EQ(0, Cine::objectUnderCursor(110, 52)) << "Operation Stealth takes the box alone";
}

TEST_F(CineOverlayTest, MessagesAreDrawnOnceAndTheFrameWaitsForAClick) {
	Msg msg;
	msg.texts = { "aaa" };
	Bundle part;
	part.entries = { plainEntry("M.MSG", msgBytes(msg)) };
	_rig->game->writeFile("P", bundleBytes(part));
	// The bundle has to be loaded first, since loadMsg looks for its entry there.
	Cine::loadPart("P");
	Cine::loadMsg("M.MSG");
	Cine::addMessageOverlay(0, 20, 30, 100, 7);
	Cine::addMessageOverlay(40, 20, 100, 100, 7); // no such message
	Cine::composeFrame();
	EXPECT_EQ(1, Cine::waitForClick);
	// The box has 2 at its corner and the colour passed to addMessageOverlay, 7, inside.
	EXPECT_EQ(2, pixel(20, 30));
	EXPECT_EQ(7, pixel(22, 32));
	EXPECT_EQ(1, pixel(22, 102)) << "a missing message draws nothing";
	EXPECT_EQ(nullptr, Cine::overlayList.next) << "both nodes leave the list";

	// Cleared by hand, so that the 1 expected below can only come from the failure node.
	Cine::waitForClick = 0;
	Cine::addFailureOverlay(0);
	Cine::composeFrame();
	EXPECT_EQ(1, Cine::waitForClick);
	EXPECT_EQ(4, pixel(160, 82)) << "the failure box is centred at row 80";
	EXPECT_EQ(nullptr, Cine::overlayList.next);
}

// A view scrolled by the page's whole height shows only the background
// below; one row less keeps the current background's last row on top.
TEST_F(CineOverlayTest, AScrollOfTheWholePageShowsTheScrollBackgroundAlone) {
	useScrollBackgrounds();
	// Screen row r shows page row r + scroll, and from 200 on row r + scroll - 200 of the scroll
	// background. Scroll 199 at row 199 gives 398 - 200 = 198, which holds 200 - 198 = 2.
	const struct {
		int16 scroll;
		int row;
		byte expected;
	} cases[] = {
		{ 199, 0, 199 }, { 199, 1, 200 }, { 199, 199, 200 - 198 },
		{ 200, 0, 200 }, { 200, 50, 200 - 50 }, { 200, 199, 200 - 199 },
	};
	for (const auto &c : cases) {
		Cine::additionalBgVScroll = c.scroll;
		Cine::composeFrame();
		EXPECT_EQ(c.expected, pixel(0, c.row)) << "scroll " << c.scroll << ", row " << c.row;
	}
	Cine::backgroundSlots[3] = nullptr;
	Cine::additionalBgVScroll = 0;
}

TEST_F(CineOverlayTest, OperationStealthScrollsBetweenTwoBackgrounds) {
	useScrollBackgrounds();
	// Leaves 200 - 150 = 50 rows of the current background, on screen rows 0 to 49.
	Cine::additionalBgVScroll = 150;
	Cine::composeFrame();
	EXPECT_EQ(150, pixel(0, 0));
	EXPECT_EQ(199, pixel(0, 49));
	EXPECT_EQ(200, pixel(0, 50)) << "row 0 of the scroll background";
	EXPECT_EQ(200 - 149, pixel(0, 199));
	Cine::additionalBgVScroll = 900;
	Cine::composeFrame();
	EXPECT_EQ(0, pixel(0, 0)) << "a scroll beyond the page shows the background alone";
	Cine::backgroundSlots[3] = nullptr;
	Cine::additionalBgVScroll = 0;

	// A node linked by hand; with the list empty, null as the place makes it the only one.
	// Composing the frame hands its x on to engineWord5.
	Cine::OverlayEntry *node = Cine::newOverlayNode(4, Cine::kOverlayGfxElement);
	node->x = 1234;
	Cine::insertOverlayBefore(node, nullptr);
	Cine::composeFrame();
	EXPECT_EQ(1234, Cine::engineWord5);
}

TEST_F(CineOverlayTest, RemovingTheLastNodeMakesTheOneBeforeItTheLast) {
	makeFrame(0, 5);
	placeObject(0, 0, 10, 10, 1);
	placeObject(1, 0, 40, 10, 2);
	placeObject(2, 0, 70, 10, 3);
	EXPECT_EQ(0, Cine::removeOverlay(2, Cine::kOverlaySprite));
	// The head must step back to object 1, or the next append would link to the removed node.
	ASSERT_NE(nullptr, Cine::overlayList.previous);
	EXPECT_EQ(1, Cine::overlayList.previous->objIdx);
	EXPECT_EQ(nullptr, Cine::overlayList.previous->next);
	Cine::addFailureOverlay(3);
	EXPECT_EQ(Cine::kOverlayFailure, Cine::overlayList.previous->type);
	EXPECT_EQ(1, Cine::overlayList.previous->previous->objIdx) << "appended after the new last node";
	EXPECT_EQ(0, Cine::removeOverlay(0, Cine::kOverlaySprite));
	EXPECT_EQ(1, Cine::overlayList.next->objIdx);
	EXPECT_EQ(nullptr, Cine::overlayList.next->previous);
}

TEST(CineOverlayDeathTest, NodesOfObjectsOrPartsBeyondTheTablesAreFatal) {
	struct Case {
		const char *what;
		int gameType;
		uint16 type;
		uint16 objIdx;
		// Future Wars sprites and filled shapes use this as a part number, which is range-checked.
		// An Operation Stealth sprite takes it as a colour key, so 300 passes there.
		uint16 transColor;
		const char *message; // null: the frame is composed
	} cases[] = {
		{ "sprite of object 300", Cine::GType_FW, Cine::kOverlaySprite, 300, 0, "objIdx <= NUM_MAX_OBJECT" },
		{ "Future Wars sprite of part 300", Cine::GType_FW, Cine::kOverlaySprite, 0, 300, "part >= 0 && part <= NUM_MAX_ANIMDATA" },
		{ "Operation Stealth sprite keyed 300", Cine::GType_OS, Cine::kOverlaySprite, 0, 300, nullptr },
		{ "Operation Stealth filled shape of part 300", Cine::GType_OS, Cine::kOverlayFilled, 0, 300, "part >= 0 && part <= NUM_MAX_ANIMDATA" },
		{ "filled shape of object 300", Cine::GType_FW, Cine::kOverlayFilled, 300, 0, "objIdx <= NUM_MAX_OBJECT" },
		{ "element of object 300", Cine::GType_FW, Cine::kOverlayGfxElement, 300, 0, "objIdx <= NUM_MAX_OBJECT" },
	};
	for (const Case &c : cases) {
		// The rig is built inside the lambda so that a fatal case keeps it in the child process.
		// There exit(0) makes a frame that is composed after all fail the test, as code 1 is
		// expected.
		auto compose = [&c] {
			Rig rig(c.gameType, Common::kPlatformAmiga);
			Cine::reserveFrame(16, 4, 0);
			Cine::ObjectEntry &o = Cine::objectTable[0];
			o.frame = 0;
			o.transColor = c.transColor;
			strcpy(o.name, "thing");
			Cine::insertOverlayBefore(Cine::newOverlayNode(c.objIdx, c.type), nullptr);
			Cine::composeFrame();
			Cine::freeOverlayList();
		};
		if (c.message)
			EXPECT_EXIT({ compose(); exit(0); }, ::testing::ExitedWithCode(1), c.message) << c.what;
		else
			compose();
	}
}

} // End of anonymous namespace
