// Stamps of objects into the background and their redraw.

#include <gtest/gtest.h>

#include "engines/cine/anim.h"
#include "engines/cine/gfx.h"
#include "engines/cine/object.h"
#include "engines/cine/various.h"
#include "test/engines/cine/rig.h"

#include <string.h>

#include <vector>

namespace {

class CineIncrustTest : public ::testing::Test {
protected:
	void SetUp() override {
		Cine::freeBgIncrustList();
		Cine::clearPage(Cine::backgroundPage);
		// Frame 0: 16 x 2 of colour 7, its right half transparent.
		Cine::reserveFrame(16, 2, 0);
		memset(Cine::animDataTable[0].ptr1, 7, 32);
		for (int i = 0; i < 32; ++i)
			Cine::animDataTable[0].maskData[i] = (i % 16) < 8 ? 0 : 1;
		Cine::ObjectEntry &o = Cine::objectTable[5];
		o.x = 40;
		o.y = 30;
		o.frame = 0;
	}
	void TearDown() override { Cine::freeBgIncrustList(); }
	byte bg(int x, int y) const { return Cine::backgroundPage[y * Cine::kScreenWidth + x]; }
	int entries() const {
		int n = 0;
		for (Cine::BgIncrustEntry *e = Cine::bgIncrustList.next; e; e = e->next)
			++n;
		return n;
	}
	CineFixture::Rig _rig{ Cine::GType_FW, Common::kPlatformAmiga };
};

TEST_F(CineIncrustTest, StampsAreDrawnAndRemembered) {
	Cine::addToBGList(5, true);
	EXPECT_EQ(7, bg(40, 30));
	EXPECT_EQ(0, bg(48, 30)) << "through the mask";
	Cine::addToBGList(5, true);
	EXPECT_EQ(2, entries()) << "stamping twice adds two entries";
	Cine::addToBGList(5, false);
	EXPECT_EQ(2, entries());
	ASSERT_NE(nullptr, Cine::bgIncrustList.next);
	EXPECT_EQ(40, Cine::bgIncrustList.next->x);

	// A filled stamp of a frame without an image: an entry, no drawing.
	Cine::objectTable[6].frame = 9;
	Cine::addFilledIncrust(6, true);
	EXPECT_EQ(3, entries());
	EXPECT_EQ(1, Cine::bgIncrustList.next->next->next->param);
}

TEST_F(CineIncrustTest, ARedrawUsesTheObjectsCurrentPlace) {
	Cine::addToBGList(5, true);
	Cine::clearPage(Cine::backgroundPage);
	Cine::objectTable[5].x = 100;
	Cine::restampAllIncrusts();
	EXPECT_EQ(0, bg(40, 30));
	EXPECT_EQ(7, bg(100, 30));
	EXPECT_EQ(1, entries());

	// The filled shape: a mask frame drawn in colour 0 over the background.
	memset(Cine::backgroundPage, 3, Cine::kPageSize);
	const int16 slot = Cine::reserveFrame(4, 2, 1);
	memset(Cine::animDataTable[slot].ptr1, 0, Cine::animDataTable[slot].dataSize);
	Cine::objectTable[7].frame = slot;
	Cine::objectTable[7].x = 10;
	Cine::objectTable[7].y = 10;
	Cine::addFilledIncrust(7, false);
	EXPECT_EQ(0, bg(10, 10));
	EXPECT_EQ(0, bg(25, 11));
	EXPECT_EQ(3, bg(26, 11));
}

// Operation Stealth stamps leave out the object's own transparent colour
// instead of reading a mask.
TEST(CineIncrustOSTest, AStampLeavesOutTheObjectsColour) {
	CineFixture::Rig rig(Cine::GType_OS, Common::kPlatformAmiga, Common::EN_GRB, Cine::GFeature_Demo);
	Cine::freeBgIncrustList();
	Cine::clearPage(Cine::backgroundPage);
	const int16 slot = Cine::reserveFrame(16, 1, 0);
	for (int i = 0; i < 16; ++i)
		Cine::animDataTable[slot].ptr1[i] = i < 8 ? 7 : 4;
	Cine::ObjectEntry &o = Cine::objectTable[5];
	o.x = 40;
	o.y = 30;
	o.frame = slot;
	o.transColor = 4;
	Cine::addToBGList(5, true);
	EXPECT_EQ(7, Cine::backgroundPage[30 * Cine::kScreenWidth + 40]);
	EXPECT_EQ(0, Cine::backgroundPage[30 * Cine::kScreenWidth + 48]) << "colour 4 is the object's transparent one";
	ASSERT_NE(nullptr, Cine::bgIncrustList.next);
	EXPECT_EQ(4, Cine::bgIncrustList.next->transColor);
	Cine::freeBgIncrustList();
}

} // End of anonymous namespace
