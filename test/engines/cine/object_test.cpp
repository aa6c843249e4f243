// The object table: the object file, the parameter operations and the
// objects' sprite nodes in draw order.

#include <gtest/gtest.h>

#include "engines/cine/object.h"
#include "engines/cine/part.h"
#include "engines/cine/script.h"
#include "engines/cine/various.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

#include <functional>
#include <vector>

using namespace CineFixture;

namespace {

// Drives the engine's global object table and overlay list by direct calls, with no script in
// between. An object file reaches the table in two steps: writeObjects() packs it into a bundle
// and loads that part, and only then can loadObject() find it by name. Order changes made through
// the parameter calls must show up in the overlay list, which nodes() reads back in both
// directions.
class CineObjectTest : public ::testing::Test {
protected:
	void SetUp() override {
		Cine::freeOverlayList();
	}
	void TearDown() override { Cine::freeOverlayList(); }
	void writeObjects(const char *name, const ObjectFile &file) {
		Bundle part;
		part.entries = { plainEntry(name, objectFileBytes(file)) };
		_rig.game->writeFile("PART01", bundleBytes(part));
		Cine::loadPart("PART01");
	}
	// The object indices of the overlay list's nodes of a type, in order,
	// checked against the backward links.
	std::vector<int> nodes(uint16 type) const {
		std::vector<int> forward, backward;
		for (Cine::OverlayEntry *n = Cine::overlayList.next; n; n = n->next)
			if (n->type == type)
				forward.push_back(n->objIdx);
		// The head's previous link names the last node and the walk ends at a null link, so the
		// first node must point back to null and not to the head.
		for (Cine::OverlayEntry *n = Cine::overlayList.previous; n; n = n->previous)
			if (n->type == type)
				backward.insert(backward.begin(), n->objIdx);
		EXPECT_EQ(forward, backward);
		return forward;
	}
	Rig _rig{ Cine::GType_FW, Common::kPlatformAmiga };
};

TEST_F(CineObjectTest, AnObjectFileReplacesItsSlotsButTheCarriedOnes) {
	Cine::objectTable[1].location = Cine::kLocationCarried;
	Cine::objectTable[1].x = 77;
	Cine::objectTable[5].x = 55;
	ObjectFile file;
	file.entrySize = 40;
	file.objects = {
		{ 10, 20, 3, 4, 7, "door", 0x1234 },
		{ 1, 1, 1, 1, 1, "replaced?", 0 },
		{ -5, -6, 40000, -1, 2, "a name of twenty chars", 0 },
	};
	writeObjects("ROOM.OBJ", file);
	Cine::loadObject("ROOM.OBJ");
	const Cine::ObjectEntry &o = Cine::objectTable[0];
	EXPECT_EQ(10, o.x);
	EXPECT_EQ(20, o.y);
	EXPECT_EQ(3, o.order);
	EXPECT_EQ(4, o.frame);
	EXPECT_EQ(7, o.location);
	EXPECT_STREQ("door", o.name);
	EXPECT_EQ(0x1234, o.transColor);
	EXPECT_EQ(77, Cine::objectTable[1].x) << "a carried object keeps its values";
	// The third entry lands in slot 2: the entry for carried slot 1 is passed over without
	// shifting the ones after it.
	EXPECT_EQ(-6, Cine::objectTable[2].y);
	EXPECT_EQ(40000, Cine::objectTable[2].order);
	// The file's name has 22 characters; 19 stay, which with the terminating zero makes 20 bytes.
	EXPECT_STREQ("a name of twenty ch", Cine::objectTable[2].name) << "the name keeps its terminator";
	EXPECT_EQ(55, Cine::objectTable[5].x) << "slots beyond the count keep their values";

	ObjectFile intro;
	intro.objects = { { 0, 0, 0, 0, 9, "" } };
	writeObjects("INTRO.OBJ", intro);
	// The file gives slot 0 location 9 and has no entry for slot 1, yet both must end at 0:
	// loading this name clears the first ten locations, whatever the file holds.
	Cine::objectTable[1].location = 3;
	Cine::loadObject("INTRO.OBJ");
	for (int i = 0; i < 10; ++i)
		EXPECT_EQ(0, Cine::objectTable[i].location) << i;

	ObjectFile truncated;
	truncated.objects = { { 99, 0, 0, 0, 0, "x" } };
	// Declares three entries but holds one, so the loader has to stop at the end of the data and
	// not at the count.
	truncated.declaredCount = 3;
	writeObjects("SHORT.OBJ", truncated);
	Cine::loadObject("SHORT.OBJ");
	EXPECT_EQ(99, Cine::objectTable[0].x) << "the entries the file holds are read";
	Cine::loadObject("MISSING.OBJ");
}

TEST_F(CineObjectTest, ParametersAreReadSetAndCompared) {
	Cine::globalVars[0] = 12;
	struct Case {
		const char *what;
		std::function<void()> act;
		int param;
		int expected;
	} cases[] = {
		{ "set x", [] { Cine::modifyObjectParam(3, Cine::kParamX, 100); }, Cine::kParamX, 100 },
		{ "add to y wraps", [] { Cine::modifyObjectParam(3, Cine::kParamY, 32767); Cine::addObjectParam(3, Cine::kParamY, 1); }, Cine::kParamY, -32768 },
		{ "subtract from frame", [] { Cine::modifyObjectParam(3, Cine::kParamFrame, 5); Cine::subObjectParam(3, Cine::kParamFrame, 7); }, Cine::kParamFrame, -2 },
		{ "location -1 takes variable 0", [] { Cine::modifyObjectParam(3, Cine::kParamLocation, -1); }, Cine::kParamLocation, 12 },
		{ "adding -1 to the location is plain", [] { Cine::modifyObjectParam(3, Cine::kParamLocation, 0); Cine::addObjectParam(3, Cine::kParamLocation, -1); }, Cine::kParamLocation, -1 },
		{ "transparent colour", [] { Cine::modifyObjectParam(3, Cine::kParamTransColor, 9); }, Cine::kParamTransColor, 9 },
		{ "setup", [] { Cine::setupObject(3, 1, 2, 3, 4); }, Cine::kParamOrder, 3 },
	};
	for (const Case &c : cases) {
		c.act();
		EXPECT_EQ(c.expected, Cine::getObjectParam(3, c.param)) << c.what;
	}
	// Only the stored order is widened as unsigned: 40000 is greater than -1. Read as int16 it
	// would be -25536, and with both sides unsigned 40000 would meet 65535; either way the result
	// would be "less".
	Cine::modifyObjectParam(4, Cine::kParamOrder, (int16)40000);
	EXPECT_EQ(Cine::kCmpGT, Cine::compareObjectParam(4, Cine::kParamOrder, -1)) << "the order compares unsigned";
	Cine::modifyObjectParam(4, Cine::kParamX, -3);
	EXPECT_EQ(Cine::kCmpLT, Cine::compareObjectParam(4, Cine::kParamX, 2));
	EXPECT_EQ(Cine::kCmpEQ, Cine::compareObjectParam(4, Cine::kParamX, -3));
}

TEST_F(CineObjectTest, SpriteNodesStaySortedByOrderAndMoveWithIt) {
	const int orders[] = { 10, 5, 10, 20 };
	// The list grows as 0; then 1, 0; then 1, 2, 0, because object 2 goes in front of its equal;
	// then 1, 2, 0, 3.
	for (int i = 0; i < 4; ++i) {
		Cine::objectTable[i].order = (uint16)orders[i];
		Cine::addOverlay(i, Cine::kOverlaySprite);
	}
	Cine::addOverlay(2, Cine::kOverlayMask);
	// Among equal orders the newest node comes first.
	EXPECT_EQ((std::vector<int> { 1, 2, 0, 3 }), nodes(Cine::kOverlaySprite));
	Cine::addObjectParam(1, Cine::kParamOrder, 100);
	EXPECT_EQ((std::vector<int> { 2, 0, 3, 1 }), nodes(Cine::kOverlaySprite));
	Cine::setupObject(3, 0, 0, 0, 0);
	EXPECT_EQ((std::vector<int> { 3, 2, 0, 1 }), nodes(Cine::kOverlaySprite));
	EXPECT_EQ((std::vector<int> { 2 }), nodes(Cine::kOverlayMask)) << "other nodes keep their place";
	Cine::modifyObjectParam(7, Cine::kParamOrder, 1);
	EXPECT_EQ(4u, nodes(Cine::kOverlaySprite).size()) << "an object without a sprite node gets none";
	EXPECT_EQ(0, Cine::removeOverlay(1, Cine::kOverlaySprite));
	EXPECT_EQ(-1, Cine::removeOverlay(1, Cine::kOverlaySprite));
	EXPECT_EQ((std::vector<int> { 3, 2, 0 }), nodes(Cine::kOverlaySprite)) << "the head's last link follows";
}

TEST(CineObjectDeathTest, BadParametersAreFatal) {
	struct Case {
		const char *what;
		std::function<void()> act;
		const char *message;
	};
	// Parameters count from 1 and are reduced by one before the check: 7 becomes 6, and 0 wraps to
	// a huge unsigned value, so both fail the same upper bound. Parameter 6, the colour, can be
	// read and set but not compared, and its message shows the reduced number 5.
	const Case cases[] = {
		{ "parameter 0", [] { Cine::getObjectParam(1, 0); }, "Assertion failed paramIdx <= 5" },
		{ "parameter 7", [] { Cine::modifyObjectParam(1, 7, 0); }, "Assertion failed paramIdx <= 5" },
		{ "object 256", [] { Cine::getObjectParam(256, 1); }, "Assertion failed objIdx <= NUM_MAX_OBJECT" },
		{ "compare colour", [] { Cine::compareObjectParam(1, 6, 0); }, "Unsupported compare type: 5 in compareObjectParam" },
	};
	for (const Case &c : cases) {
		EXPECT_EXIT({
			Rig rig;
			c.act();
		}, ::testing::ExitedWithCode(1), c.message) << c.what;
	}
}

} // End of anonymous namespace
