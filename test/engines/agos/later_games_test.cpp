// The games after Elvira 1 through the plugin, each from a release of its
// own: its start script draws its first room at the game's screen size.

#include <gtest/gtest.h>

#include "base/plugins.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/music_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

uint32_t checksum(const byte *pixels, size_t count) {
	uint32_t sum = 0;
	for (size_t i = 0; i < count; i++)
		sum = sum * 31 + pixels[i];
	return sum;
}

// A room of stripes in colours 1 to 6, width by height pixels.
std::vector<uint8_t> stripedRoom(unsigned width, unsigned height) {
	std::vector<uint8_t> room(width * height);
	for (size_t i = 0; i < room.size(); i++)
		room[i] = (uint8_t)(1 + ((i % width + i / width) / 5) % 6);
	return room;
}

class AgosLaterGameTest : public ::testing::Test {
protected:
	// Each start in a directory of its own.
	AGOS::AGOSEngine *start(const ReleaseFiles &game, const char *gameid) {
		_plugin.reset(new PluginGame(_system));
		AGOS::AGOSEngine *e = _plugin->start(*game.row, game.files(), gameid);
		EXPECT_NE(nullptr, e) << _plugin->failure();
		return e;
	}
	GameDriver &driver() { return _plugin->driver(); }

	TestSystem _system;
	std::unique_ptr<PluginGame> _plugin;
};

// Each game's start subroutine shows picture 201 of zone 2 in window 4;
// its image script sets the palette and draws the striped room at the
// window's corner. The screen then holds the room there and nothing else.
// Zone 1 holds the pictures of the verb strip that Elvira 2 and Waxworks
// clear and show while they wait for the player; here they draw nothing.
TEST_F(AgosLaterGameTest, EachGameStartsFromItsReleaseAndDrawsItsFirstRoom) {
	enum { opPicture = 96 };
	struct Case {
		const AGOS::AGOSGameDescription *row;
		const char *gameid;
		const char *scripts, *images, *panelScripts, *panelImages;
		unsigned width, height;
		// The room's corner on the screen, and its size in pixels.
		unsigned x, y, roomWidth, roomHeight;
		// Runs of the timers in 900 ms: five in two ticks of 50 ms (Simon 2's
		// of 45), the pixel games' every second tick.
		unsigned runs;
	} cases[] = {
		{ elvira2Row(), "elvira2", "021.VGA", "022.VGA", "011.VGA", "012.VGA", 320, 200, 48, 3, 224, 127, 45 },
		{ waxworksRow(), "waxworks", "021.VGA", "022.VGA", "011.VGA", "012.VGA", 320, 200, 48, 3, 224, 127, 45 },
		{ simon1Row(), "simon1", "0021.VGA", "0022.VGA", nullptr, nullptr, 320, 200, 0, 0, 320, 134, 45 },
		{ simon2Row(), "simon2", nullptr, nullptr, nullptr, nullptr, 320, 200, 0, 0, 320, 134, 50 },
		// The pixel games keep their icons in zone 8, here none.
		{ feebleRow(), "feeble", "0021.VGA", "0022.VGA", "0081.VGA", "0082.VGA", 640, 480, 0, 0, 640, 240, 9 },
		{ releaseRow(AGOS::kGameIdDimp), "dimp", "0021.VGA", "0022.VGA", nullptr, nullptr, 496, 400, 0, 0, 496, 200, 9 },
		{ releaseRow(AGOS::kGameIdJumble), "jumble", "0021.VGA", "0022.VGA", nullptr, nullptr, 640, 480, 0, 0, 640, 200, 9 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameid);
		ASSERT_NE(nullptr, c.row);
		const int type = c.row->gameType;
		std::vector<uint8_t> room = stripedRoom(c.roomWidth, c.roomHeight);
		VgaZoneFiles zone;
		zone.gameType = type;
		const bool pixel = type >= AGOS::kGameTypeFeeble;
		const bool simon = type >= AGOS::kGameTypeSimon1 && !pixel;
		enum { vcDraw = 10, vcSetPalette = 22, vcSetWindow = 31 };
		VgaScript picture(type);
		if (pixel) {
			// A byte a pixel: image, palette and a byte unread, x, y, flags.
			zone.bitmaps = { VgaBitmap::fromBytes(room, (uint16_t)c.roomWidth, (uint8_t)c.roomHeight, true) };
			picture.op(vcDraw).word(1).byteArg(0).byteArg(0).word(0).word(0).byteArg(0);
		} else if (simon) {
			// Palette 1 lies over the room's colours.
			zone.bitmaps = { VgaBitmap::fromPixels(room, (uint16_t)(c.roomWidth / 16), (uint8_t)c.roomHeight, true) };
			picture.op(vcSetWindow).word(4).op(vcDraw).word(1).word(1).word(0).word(0);
			if (type == AGOS::kGameTypeSimon2)
				picture.byteArg(0);
			else
				picture.word(0);
			for (uint8_t &p : room)
				p |= 0x10;
		} else {
			zone.bitmaps = { VgaBitmap::fromPixels(room, (uint16_t)(c.roomWidth / 16), (uint8_t)c.roomHeight, true) };
			zone.palettes = { { 0x000, 0x700, 0x070, 0x007, 0x770, 0x077, 0x707, 0x777 } };
			picture.op(vcSetPalette).word(0).op(vcDraw).word(1).word(0).word(0).word(0);
		}
		zone.images = { { 201, 0, picture.end().bytes() } };
		VgaZoneFiles panel;
		panel.gameType = type;
		for (uint16_t id = 101; id <= 103; id++)
			panel.images.push_back({ id, 0, VgaScript(type).end().bytes() });
		ReleaseFiles game(c.row);
		game.database.item(2);
		game.database.subroutines = { { 101, { Line(Script(type).op(opPicture).word(201).byteArg(pixel ? 0 : 4).end()) } } };
		if (c.scripts) {
			game.extraFiles[c.scripts] = scriptsFile(zone);
			game.extraFiles[c.images] = imagesFile(zone);
		} else {
			// Zone 2's two files are resources 4 and 5 of the bundle.
			game.extraFiles["simon2.gme"] = bundleFile({ { 4, scriptsFile(zone) }, { 5, imagesFile(zone) } }, 8);
		}
		if (c.panelScripts) {
			game.extraFiles[c.panelScripts] = scriptsFile(panel);
			game.extraFiles[c.panelImages] = imagesFile(panel);
		}
		AGOS::AGOSEngine *e = start(game, c.gameid);
		ASSERT_NE(nullptr, e);
		EXPECT_EQ(c.width, e->screenWidth());
		EXPECT_EQ(c.height, e->screenHeight());
		const unsigned probeX = c.x + c.roomWidth - 20, probeY = c.y + c.roomHeight - 20;
		uint32_t shown = 0, ticksAtRoom = 0, ticks = 0;
		GameDriver::Result r = driver().play({
			driver().when([&] { return _system.screenPixel(probeX, probeY) == room[(c.roomHeight - 20) * c.roomWidth + c.roomWidth - 20]; },
				[&] {
					shown = checksum(_system.screen(), c.width * c.height);
					ticksAtRoom = e->vgaTickTotal();
				}).within(2000),
			driver().after(900, [&] { ticks = e->vgaTickTotal() - ticksAtRoom; }),
			driver().after(10, [this] { driver().quit(); }),
		}, 10000);
		EXPECT_NEAR(c.runs, ticks, 2);
		EXPECT_TRUE(r.scriptDone) << r.failure;
		std::vector<byte> frame(c.width * c.height, 0);
		for (unsigned y = 0; y < c.roomHeight; y++)
			memcpy(&frame[(c.y + y) * c.width + c.x], &room[y * c.roomWidth], c.roomWidth);
		EXPECT_EQ(checksum(frame.data(), frame.size()), shown);
		_plugin.reset();
	}
}

} // namespace
