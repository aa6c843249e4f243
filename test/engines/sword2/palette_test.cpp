// Which whole palette is shown: the room's, a palette resource's, the
// control panel's and the one to go back to after it.

#include <gtest/gtest.h>

#include "engines/sword2/logic.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/test_system.h"

using namespace Sword2Fixture;

namespace {

const uint32 kRoom = 2000;
const uint32 kWarm = 2100, kCold = 2101;
const uint32 kPanelPalette = 261;
const uint32 kLocation = 62;

// A palette whose every entry is (red, green, blue).
Bytes flatPalette(byte red, byte green, byte blue) {
	Bytes colours;
	for (int i = 0; i < 256; i++)
		colours.insert(colours.end(), { red, green, blue, 0 });
	return colours;
}

class Sword2PaletteTest : public ::testing::Test {
protected:
	void SetUp() override {
		ScreenSpec room;
		room.background = Picture(640, 400, 1);
		room.palette = flatPalette(10, 10, 10);
		_rig.files.game.resource(kRoom) = screenResource(room);
		_rig.files.game.resource(kWarm) = paletteResource(flatPalette(200, 100, 0));
		_rig.files.game.resource(kCold) = paletteResource(flatPalette(0, 50, 220));
		_rig.files.game.resource(kPanelPalette) = paletteResource(flatPalette(77, 77, 77));
		_e = _rig.start();
		ASSERT_NE(nullptr, _e);
		_e->_screen->setUpLocation(kRoom, 0);
	}

	// Red of entry 5 and of entry 0 as the system shows them.
	int red() const { return sword2System().palette()[5 * 4]; }
	int redOfEntryZero() const { return sword2System().palette()[0]; }

	Rig _rig;
	Sword2::Sword2Engine *_e = nullptr;
};

TEST_F(Sword2PaletteTest, PaletteResourcesAndTheRoomsPaletteByLocation) {
	Sword2::Screen *screen = _e->_screen;
	struct Step {
		int32 palRes;
		int red;
	};
	const struct {
		const char *name;
		int32 location;
		std::vector<Step> steps;
	} cases[] = {
		// Elsewhere 0 and -1 both mean the palette set last.
		{ "location 3", 3, { { 0, 10 }, { kWarm, 200 }, { 0, 200 }, { -1, 200 }, { kCold, 0 }, { 0, 0 } } },
		// In location 13, 0 always means the room's own.
		{ "location 13", 13, { { kWarm, 200 }, { -1, 200 }, { 0, 10 }, { -1, 10 }, { kCold, 0 }, { 0, 10 } } },
		// The panel's palette is never the one to go back to.
		{ "the panel", 3, { { kWarm, 200 }, { (int32)kPanelPalette, 77 }, { -1, 200 } } },
		{ "the panel over the room's", 3, { { 0, 10 }, { (int32)kPanelPalette, 77 }, { -1, 10 } } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		_e->_logic->setVar(kLocation, 13);
		screen->setFullPalette(0);
		_e->_logic->setVar(kLocation, c.location);
		for (const Step &s : c.steps) {
			SCOPED_TRACE(s.palRes);
			screen->setFullPalette(s.palRes);
			EXPECT_EQ(s.red, red());
			// Entry 0 is always black.
			EXPECT_EQ(0, redOfEntryZero());
		}
	}
}

TEST(Sword2PaletteDeathTest, APaletteMustBeOneAndTheRoomsNeedsARoom) {
	EXPECT_DEATH({
		Rig rig;
		rig.start();
		rig.engine->_screen->setFullPalette(1);
	}, "Assertion failed _vm->_resman->fetchType\\(pal\\) == PALETTE_FILE");
	EXPECT_DEATH({
		Rig rig;
		rig.start();
		rig.engine->_screen->setFullPalette(0);
	}, "setFullPalette\\(0\\) called, but no current screen available!");
}

} // End of anonymous namespace
