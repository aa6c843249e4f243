// Backgrounds, the collision page and the additional backgrounds.

#include <gtest/gtest.h>

#include "engines/cine/bg.h"
#include "engines/cine/gfx.h"
#include "engines/cine/part.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <memory>

using namespace CineFixture;

namespace {

// Builds a 320 x 200 page whose values stay within 0 to 15, so it survives storage as four bit
// planes. The seed shifts the image: pixel (14, 10) is 2 + 2 = 4 with seed 0 and 7 with seed 3,
// which tells background and collision data apart.
Bytes gradient(int seed) {
	Bytes p(64000);
	for (int i = 0; i < 64000; ++i)
		p[i] = (byte)(((i % 320) / 7 + (i / 320) / 5 + seed) & 15);
	return p;
}

class CineBackgroundTest : public ::testing::Test {
protected:
	// Destroys the old rig before constructing the next one; a lone reset(new Rig) would build the
	// second while the first still existed. A test may call this again to change the game type
	// halfway.
	void use(int type) {
		_rig.reset();
		_rig.reset(new Rig(type, Common::kPlatformAmiga));
		Background bg16;
		bg16.palette16 = { 0x000, 0x700, 0x070, 0x007, 0x777 };
		bg16.pixels = gradient(0);
		Background bg256;
		bg256.colors256 = true;
		bg256.palette256 = Bytes(768, 0);
		// Offset 601 is the second byte of colour 200. That pixel value needs more than four bits
		// (200 & 15 is 8), so masking would show on the screen.
		bg256.palette256[3 * 200 + 1] = 99;
		bg256.pixels = Bytes(64000, 200);
		bg256.pixels[5] = 17;
		Bundle part;
		part.entries = {
			packedEntry("ROOM.PI1", backgroundBytes(bg16)),
			plainEntry("ROOM.PI8", backgroundBytes(bg256)),
			plainEntry("ROOM.NEO", neoBytes(gradient(3))),
			plainEntry("SHORT.PI1", Bytes(100, 0)),
		};
		_rig->game->writeFile("PART01", bundleBytes(part));
		Cine::loadPart("PART01");
	}
	std::unique_ptr<Rig> _rig;
};

TEST_F(CineBackgroundTest, BackgroundsOfBothFormsSwitchTheColourMode) {
	use(Cine::GType_FW);
	Cine::loadBg("ROOM.PI1");
	EXPECT_EQ(0, Cine::colorMode256);
	EXPECT_EQ(0x700, Cine::backgroundPalette[1]);
	EXPECT_EQ(gradient(0), Bytes(Cine::backgroundPage, Cine::backgroundPage + 64000));
	EXPECT_STREQ("ROOM.PI1", Cine::backgroundNames[0]);

	Cine::loadBg("ROOM.PI8");
	EXPECT_EQ(1, Cine::colorMode256);
	EXPECT_EQ(99, Cine::palette256[3 * 200 + 1]);
	EXPECT_EQ(17, Cine::backgroundPage[5]);
	Cine::copyPage(Cine::backgroundPage, Cine::workPage);
	Cine::showWorkPage();
	EXPECT_EQ(200, _rig->system->screenPixel(0, 0)) << "no 4-bit masking in 256-colour mode";

	Cine::loadBg("ROOM.PI1");
	EXPECT_EQ(0, Cine::colorMode256);

	// Missing or short entries leave the page as it was.
	Cine::loadBg("NOWHERE.PI1");
	// This entry has 100 bytes, where a 16-colour background takes 2 + 32 + 32000.
	Cine::loadBg("SHORT.PI1");
	EXPECT_EQ(gradient(0), Bytes(Cine::backgroundPage, Cine::backgroundPage + 64000));
}

TEST_F(CineBackgroundTest, CollisionPagesComeFromNeoFilesInFutureWars) {
	use(Cine::GType_FW);
	Cine::loadCt("ROOM.NEO");
	EXPECT_EQ(gradient(3), Bytes(Cine::collisionPage, Cine::collisionPage + 64000));
	EXPECT_STREQ("ROOM.NEO", Cine::currentCtName);
	EXPECT_EQ(0, Cine::colorMode256);

	use(Cine::GType_OS);
	Cine::loadCt("ROOM.PI1");
	EXPECT_EQ(gradient(0), Bytes(Cine::collisionPage, Cine::collisionPage + 64000));
}

TEST_F(CineBackgroundTest, AdditionalBackgroundsFillTheirSlotsOnly) {
	use(Cine::GType_OS);
	Cine::loadBg("ROOM.PI1");
	// Copied by value, because the comparison below must see the palette as it was before the
	// 256-colour entry was added.
	const Bytes paletteBefore(Cine::palette256, Cine::palette256 + 768);
	Cine::addBackground("ROOM.PI8", 3);
	ASSERT_NE(nullptr, Cine::backgroundSlots[3]);
	EXPECT_EQ(17, Cine::backgroundSlots[3][5]);
	EXPECT_EQ(0, Cine::colorMode256);
	EXPECT_EQ(paletteBefore, Bytes(Cine::palette256, Cine::palette256 + 768));
	EXPECT_STREQ("ROOM.PI8", Cine::backgroundNames[3]);
	Cine::addBackground("ROOM.PI1", 0);
	EXPECT_EQ(Cine::backgroundPage, Cine::backgroundSlots[0]) << "slot 0 stays the background page";
	Cine::releaseAdditionalBackgrounds();
	EXPECT_EQ(nullptr, Cine::backgroundSlots[3]);
}

// The rig is built inside the statement because EXPECT_EXIT runs that in a child process. The
// expected text is a regular expression, hence the escaped dot and parentheses.
TEST(CineBackgroundDeathTest, AFutureWarsCollisionPageMustBeANeoFile) {
	EXPECT_EXIT({
		Rig rig(Cine::GType_FW, Common::kPlatformAmiga);
		Cine::loadCt("ROOM.PI1");
	}, ::testing::ExitedWithCode(1), "Assertion failed strstr\\(ctName, \".NEO\"\\) \\(engines/cine/bg, 60\\)");
}

} // End of anonymous namespace
