// The screen: palettes, the update area, drawing, CGA pairs and the shake.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "test/engines/agi/agi_rig.h"

#include <set>
#include <string.h>
#include <utility>
#include <vector>

using namespace AgiFixture;

namespace {

struct ScreenRig {
	explicit ScreenRig(uint32 features = 0, const char *renderMode = nullptr) {
		GameSpec game;
		game.logics[0].code = { 0x00 };
		rig.write(game, 0x2917, features);
		if (renderMode)
			Common::ConfigManager::instance().set("render_mode", renderMode, Common::ConfigManager::kTransientDomain);
		testing::internal::CaptureStdout();
		vm = rig.create();
		if (vm)
			vm->initGameState();
		testing::internal::GetCapturedStdout();
		if (vm)
			gfx = vm->_gfx;
	}
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
	Agi::GraphicsManager *gfx = nullptr;
};

TEST(AgiScreenTest, TheRenderModeComesFromTheConfigurationOrThePlatform) {
	struct Case {
		const char *name;
		const char *renderMode;  // null: not configured
		const char *platform;
		int32 rowPlatform;
		int32 mode;
		uint8 blue;  // the blue of colour 1: 0x2A on EGA, 0x3F otherwise
	};
	const Case cases[] = {
		{ "an Amiga game", nullptr, "amiga", Common::kPlatformAmiga, Common::kRenderAmiga, 0x3F },
		{ "a DOS game", nullptr, "pc", Common::kPlatformPC, Common::kRenderEGA, 0x2A },
		{ "the render mode wins over the platform", "cga", "amiga", Common::kPlatformAmiga, Common::kRenderCGA, 0x3F },
		{ "neither: EGA", nullptr, nullptr, Common::kPlatformPC, Common::kRenderEGA, 0x2A },
	};
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		GameSpec game;
		game.logics[0].code = { 0x00 };
		rig.write(game);
		// The detector keeps to the configured platform.
		rig.setPlatform(c.rowPlatform);
		if (c.renderMode)
			conf.set("render_mode", c.renderMode, Common::ConfigManager::kTransientDomain);
		if (c.platform)
			conf.set("platform", c.platform, Common::ConfigManager::kTransientDomain);
		testing::internal::CaptureStdout();
		Agi::AgiEngine *vm = rig.create();
		testing::internal::GetCapturedStdout();
		conf.removeKey("render_mode", Common::ConfigManager::kTransientDomain);
		conf.removeKey("platform", Common::ConfigManager::kTransientDomain);
		ASSERT_TRUE(vm);
		EXPECT_EQ(c.mode, vm->_renderMode);
		EXPECT_EQ(c.blue, vm->_gfx->palette()[1 * 3 + 2]);
	}
}

TEST(AgiScreenTest, PalettesDerivePaleCopies) {
	ScreenRig r;
	ASSERT_TRUE(r.gfx);
	const uint8 *pal = r.gfx->palette();
	// Colour 15 is white, 0 black: their pale copies are 27 and 12.
	EXPECT_EQ(0x3F, pal[15 * 3]);
	EXPECT_EQ(27, pal[31 * 3]);
	EXPECT_EQ(12, pal[16 * 3]);
	// The platform gets 8-bit components.
	EXPECT_EQ(0x3F * 4, r.rig.system().palette()[15 * 4]);
}

TEST(AgiScreenTest, TheArrowCursorIsInstalled) {
	ScreenRig r;
	ASSERT_TRUE(r.gfx);
	const TestSystem::CursorState &cursor = r.rig.system().cursor();
	ASSERT_EQ(16u, cursor.w);
	ASSERT_EQ(16u, cursor.h);
	EXPECT_EQ(1, cursor.hotspotX);
	EXPECT_EQ(1, cursor.hotspotY);
	EXPECT_EQ(255, cursor.keycolor);
	EXPECT_EQ(1, cursor.targetScale);
	struct Pixel {
		int x, y;
		byte colour;  // 2 fill, 0 outline, 255 clear
	};
	const Pixel pixels[] = {
		{ 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 255 }, { 1, 1, 2 }, { 0, 1, 0 }, { 2, 1, 0 },
		{ 9, 9, 2 }, { 10, 9, 0 }, { 11, 9, 255 }, { 15, 15, 255 }, { 7, 15, 2 }, { 8, 15, 2 }, { 9, 15, 0 }, { 10, 15, 255 },
	};
	for (const Pixel &p : pixels)
		EXPECT_EQ(p.colour, cursor.image[p.y * 16 + p.x]) << p.x << "," << p.y;
	// Colours 0 and 1 black, 2 white.
	EXPECT_EQ(0, cursor.palette[0]);
	EXPECT_EQ(0, cursor.palette[1 * 4]);
	EXPECT_EQ(0xFF, cursor.palette[2 * 4]);
	EXPECT_EQ(0xFF, cursor.palette[2 * 4 + 2]);
}

TEST(AgiScreenTest, TheUpdateAreaIsOneRectangleAndDrawingClips) {
	ScreenRig r;
	ASSERT_TRUE(r.gfx);
	Agi::GraphicsManager *gfx = r.gfx;
	gfx->flushUpdateArea();
	gfx->copyToDisplay(10, 10, 20, 20);
	gfx->copyToDisplay(100, 50, 110, 60);
	EXPECT_EQ(10, Agi::GraphicsManager::updateX1);
	EXPECT_EQ(10, Agi::GraphicsManager::updateY1);
	EXPECT_EQ(110, Agi::GraphicsManager::updateX2);
	EXPECT_EQ(60, Agi::GraphicsManager::updateY2);
	gfx->flushUpdateArea();
	EXPECT_GT(Agi::GraphicsManager::updateX1, Agi::GraphicsManager::updateX2);
	gfx->fillRect(300, 190, 400, 250, 7);
	EXPECT_EQ(7, gfx->workingScreen()[199 * 320 + 319]);
	EXPECT_EQ(7, gfx->workingScreen()[190 * 320 + 300]);
	EXPECT_NE(7, gfx->workingScreen()[189 * 320 + 300]);
	// A greyed character: white on odd columns of even rows, even columns
	// of odd rows.
	gfx->drawChar(16, 8, ' ', 0, 4, true);
	const uint8 *s = gfx->workingScreen();
	EXPECT_EQ(15, s[8 * 320 + 17]);
	EXPECT_EQ(4, s[8 * 320 + 16]);
	EXPECT_EQ(15, s[9 * 320 + 16]);
	EXPECT_EQ(4, s[9 * 320 + 17]);
	// Drawing past the screen's edges stays inside it.
	gfx->drawChar(316, 196, 'X', 1, 2, false);
	gfx->drawBox(-20, -20, 400, 300, 15, 4, 2);
	gfx->saveArea(310, 190, 330, 210, std::vector<uint8>(21 * 21).data());
}

TEST(AgiScreenTest, CgaShowsColourPairsAndF12ThePriorities) {
	ScreenRig r(0, "cga");
	ASSERT_TRUE(r.gfx);
	const uint8 pixels[2] = { 0x91, 0x4E };
	r.gfx->putPictureRow(10, 20, 2, pixels);
	const uint8 *s = r.gfx->workingScreen();
	// Colour 1 becomes 0, 13; colour 14 becomes 11, 15.
	EXPECT_EQ(0, s[20 * 320 + 20]);
	EXPECT_EQ(13, s[20 * 320 + 21]);
	EXPECT_EQ(11, s[20 * 320 + 22]);
	EXPECT_EQ(15, s[20 * 320 + 23]);
	Common::ConfigManager::instance().removeKey("render_mode", Common::ConfigManager::kTransientDomain);

	ScreenRig ega;
	ASSERT_TRUE(ega.gfx);
	ega.vm->_debug.priority = 1;
	ega.gfx->putPictureRow(10, 20, 2, pixels);
	EXPECT_EQ(9, ega.gfx->workingScreen()[20 * 320 + 20]);
	EXPECT_EQ(4, ega.gfx->workingScreen()[20 * 320 + 23]);
}

TEST(AgiScreenTest, ShakeScreenShakesOrLoadsAnAgipalPalette) {
	{
	ScreenRig r(Agi::kFeatureAgipal);
	ASSERT_TRUE(r.vm);
	std::vector<byte> pal(72, 0);
	pal[0] = 0x3F;   // colour 0 red
	pal[48] = 0x10;  // colour 8 dark red
	r.rig.tempWrite("pal.101", pal);
	uint8 p[12] = { 101 };
	r.vm->runCommand(110, p);
	EXPECT_EQ(101, r.gfx->agipalFileNumber());
	EXPECT_EQ(0x3F, r.gfx->palette()[0]);
	EXPECT_EQ(0x10, r.gfx->palette()[8 * 3]);
	// The pale copies follow the file's colours, and the platform has them.
	EXPECT_EQ((0x3F + 48) / 4, r.gfx->palette()[16 * 3]);
	EXPECT_EQ(0x3F * 4, r.rig.system().palette()[0]);
	// Palette 0 is no palette: nothing changes.
	r.gfx->loadAgipalPalette(0);
	EXPECT_EQ(101, r.gfx->agipalFileNumber());
	EXPECT_EQ(0x3F, r.gfx->palette()[0]);
	}

	// Without the AGIPAL feature a palette number is a plain shake.
	{
	ScreenRig plain;
	ASSERT_TRUE(plain.vm);
	const uint32 start = plain.rig.system().getMillis();
	uint8 p[12] = { 105 };
	plain.vm->runCommand(110, p);
	EXPECT_GE(plain.rig.system().getMillis() - start, 4u * 105 * 50);
	EXPECT_EQ(0, plain.gfx->agipalFileNumber());
	}

	// A shake of 3 runs 12 cycles with input off and puts the screen back.
	ScreenRig s;
	ASSERT_TRUE(s.vm);
	s.gfx->clearScreen(0);
	s.gfx->fillRect(100, 100, 110, 110, 5);
	std::vector<uint8> before(s.gfx->workingScreen(), s.gfx->workingScreen() + 320 * 200);
	s.vm->_game.inputEnabled = 1;
	const uint32 start = s.rig.system().getMillis();
	uint8 three[12] = { 3 };
	s.vm->runCommand(110, three);
	EXPECT_GE(s.rig.system().getMillis() - start, 12u * 50);
	EXPECT_EQ(1, s.vm->_game.inputEnabled);
	EXPECT_EQ(0, memcmp(before.data(), s.gfx->workingScreen(), before.size()));
}

} // namespace

namespace {

TEST(AgiScreenTest, TheFontKeepsItsLayout) {
	ScreenRig r;
	ASSERT_TRUE(r.gfx);
	auto ink = [&](uint8 ch) {
		int n = 0;
		for (int row = 0; row < 8; row++)
			n += __builtin_popcount(r.gfx->glyph(ch)[row]);
		return n;
	};
	EXPECT_EQ(0, ink(0x00));
	EXPECT_EQ(0, ink(' '));
	EXPECT_EQ(64, ink(0x7F));
	EXPECT_GT(ink('A'), 8);
	EXPECT_NE(0, memcmp(r.gfx->glyph('A'), r.gfx->glyph('B'), 8));
	// The squares are 6 pixels wide, columns 1-6.
	EXPECT_EQ(0x7E, r.gfx->glyph(0x01)[1]);
	EXPECT_EQ(0x42, r.gfx->glyph(0x01)[3]);
	EXPECT_EQ(0x7E, r.gfx->glyph(0x02)[3]);
	// Box drawing: a single vertical line, a single horizontal one, a cross.
	EXPECT_EQ(0x10, r.gfx->glyph(0xB3)[0]);
	EXPECT_EQ(0xFF, r.gfx->glyph(0xC4)[3]);
	EXPECT_EQ(0xFF, r.gfx->glyph(0xC5)[3]);
	EXPECT_EQ(0x10, r.gfx->glyph(0xC5)[7]);
	EXPECT_EQ(64, ink(0xDB));
}

TEST(AgiScreenTest, EveryCodeOfTheLayoutHasItsGlyph) {
	ScreenRig r;
	ASSERT_TRUE(r.gfx);
	// Blank are only the null code, the space and the no-break space.
	struct Range {
		int first, last;
		bool inked;
	};
	const Range ranges[] = {
		{ 0x00, 0x00, false }, { 0x01, 0x1F, true }, { 0x20, 0x20, false }, { 0x21, 0x7F, true },
		{ 0x80, 0xAF, true },  { 0xB0, 0xDF, true }, { 0xE0, 0xEF, true },  { 0xF0, 0xFE, true },
		{ 0xFF, 0xFF, false },
	};
	for (const Range &range : ranges) {
		for (int ch = range.first; ch <= range.last; ch++) {
			SCOPED_TRACE(ch);
			const uint8 *g = r.gfx->glyph((uint8)ch);
			bool inked = false;
			for (int row = 0; row < 8; row++)
				inked = inked || g[row];
			EXPECT_EQ(range.inked, inked);
		}
	}
}

TEST(AgiScreenTest, CyrillicLettersDifferFromEachOtherAndFromLatinOnes) {
	ScreenRig r;
	ASSERT_TRUE(r.gfx);
	std::vector<int> cyrillic;
	for (int ch = 0x80; ch <= 0xAF; ch++)
		cyrillic.push_back(ch);
	for (int ch = 0xE0; ch <= 0xF1; ch++)
		cyrillic.push_back(ch);
	auto same = [&](int a, int b) { return memcmp(r.gfx->glyph((uint8)a), r.gfx->glyph((uint8)b), 8) == 0; };
	for (size_t i = 0; i < cyrillic.size(); i++)
		for (size_t j = i + 1; j < cyrillic.size(); j++)
			EXPECT_FALSE(same(cyrillic[i], cyrillic[j])) << std::hex << cyrillic[i] << " " << cyrillic[j];
	// A Cyrillic letter looks like a Latin one only where the two letters
	// share their shape; these pairs also pin the letters to their codes.
	const std::set<std::pair<int, int>> lookAlikes = {
		{ 0x80, 'A' }, { 0x82, 'B' }, { 0x85, 'E' }, { 0x8C, 'M' }, { 0x8D, 'H' }, { 0x8E, 'O' },
		{ 0x90, 'P' }, { 0x91, 'C' }, { 0x92, 'T' }, { 0xA0, 'a' }, { 0xA5, 'e' }, { 0xAE, 'o' },
		{ 0xE1, 'c' }, { 0xE5, 'x' },
	};
	std::set<std::pair<int, int>> found;
	for (int c : cyrillic)
		for (int latin = 0x21; latin < 0x7F; latin++)
			if (same(c, latin))
				found.insert({ c, latin });
	EXPECT_EQ(lookAlikes, found);
}

} // namespace
