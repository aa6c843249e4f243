// Composing and showing a frame in the later games: the Feeble Files'
// sprites by depth and its scaled sprites, the step-by-step fade-in, and
// the scroll step of a room wider than the screen.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace AGOSFixture;

namespace {

enum { opDraw = 10, opSetPriority = 23, opSetSpriteXY = 24 };

class AgosFrameTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_dir.path()); }

	AGOS::AGOSEngine *start(const AGOS::AGOSGameDescription *row, const VgaZoneFiles &zone) {
		_row = *row;
		_row.features |= AGOS::kFeatureOldBundle;
		_dir.writeFile("0011.VGA", scriptsFile(zone));
		_dir.writeFile("0012.VGA", imagesFile(zone));
		_engine = makeEngine(&_system, &_row);
		return _engine.get();
	}

	TestSystem _system;
	TempGameDir _dir{ "agos-frame" };
	AGOS::AGOSGameDescription _row;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

// A Feeble sprite that shows an image at (0, y) with the flags.
std::vector<uint8_t> showImage(unsigned image, unsigned y, unsigned flags) {
	VgaScript s(AGOS::kGameTypeFeeble);
	s.op(opSetSpriteXY).byteArg(image).byteArg(0).byteArg(0).byteArg(0).byteArg(y).byteArg(0).byteArg(flags);
	return s.end().bytes();
}

TEST_F(AgosFrameTest, TheFeebleFilesDrawsItsSpritesByTheirFeet) {
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeFeeble;
	// Sprite 101 stands lower (y 10) but is first in the list.
	zone.animations = { { 101, 0, showImage(1, 10, 0x40) }, { 102, 0, showImage(2, 5, 0x40) } };
	zone.bitmaps = { VgaBitmap::fromBytes(std::vector<uint8_t>(16, 1), 4, 4, false),
		VgaBitmap::fromBytes(std::vector<uint8_t>(32, 2), 4, 8, false) };
	struct Case {
		bool depth;
		int pixel;
	} cases[] = { { false, 2 }, { true, 1 } };
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows), zone);
		ASSERT_NE(nullptr, e);
		e->animate(0, 1, 101, 0, 0, 0);
		e->animate(0, 1, 102, 0, 0, 0);
		for (int i = 0; i < 3; i++)
			e->processVgaEvents();
		e->changeBitFlag(84, c.depth);
		e->composeFrame();
		EXPECT_EQ(c.pixel, e->backBuffer()[11 * 640 + 1]) << (c.depth ? "by depth" : "in list order");
		_engine.reset();
	}
}

// A Feeble sprite of that priority showing an image at (x, y).
std::vector<uint8_t> showImageAt(unsigned image, int x, int y, unsigned flags, unsigned priority) {
	VgaScript s(AGOS::kGameTypeFeeble);
	s.op(opSetPriority).word(priority);
	s.op(opSetSpriteXY).word(image).word((unsigned)x & 0xFFFF).word((unsigned)y & 0xFFFF).byteArg(flags);
	return s.end().bytes();
}

TEST_F(AgosFrameTest, TheFeebleFilesGrowsItsScaledSpritesBelowTheBaseLine) {
	// A body of 4 by 4 with a hole, and a one-pixel overlay put on it at
	// (1, 1) before the whole is drawn.
	const std::vector<uint8_t> body = { 1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
	std::vector<uint8_t> composed = body;
	composed[1 * 4 + 1] = 99;
	enum { kScaled = 0x40, kOverlay = 0x10 };
	struct Case {
		const char *what;
		std::vector<VgaEntry> sprites;
		const std::vector<uint8_t> *drawn;  // null: nothing on the screen
		int left, top;
	} cases[] = {
		{ "body, then the overlay of priority 9", { { 101, 0, showImageAt(1, 100, 200, kScaled, 0) },
			{ 102, 0, showImageAt(2, 1, 1, kOverlay, 9) } }, &composed, 96, 192 },
		{ "a body of priority 19 at once", { { 101, 0, showImageAt(1, 100, 200, kScaled, 19) } }, &body, 96, 192 },
		{ "a body waiting for its overlay", { { 101, 0, showImageAt(1, 100, 200, kScaled, 0) } }, nullptr, 0, 0 },
		{ "an overlay without a body", { { 102, 0, showImageAt(2, 1, 1, kOverlay, 9) } }, nullptr, 0, 0 },
		{ "a body past the right edge", { { 101, 0, showImageAt(1, 700, 200, kScaled, 9) } }, nullptr, 0, 0 },
		{ "a body half off the left edge", { { 101, 0, showImageAt(1, 2, 200, kScaled, 9) } }, &body, -2, 192 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		VgaZoneFiles zone;
		zone.gameType = AGOS::kGameTypeFeeble;
		zone.animations = c.sprites;
		zone.bitmaps = { VgaBitmap::fromBytes(body, 4, 4, true), VgaBitmap::fromBytes({ 99 }, 1, 1, true) };
		AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows), zone);
		ASSERT_NE(nullptr, e);
		// At line 200, 4 below the base line, each line adding a quarter:
		// twice the size, 9 by 9 pixels from its foot at (x, 200).
		e->setScale(196, 0.25f);
		for (const VgaEntry &sprite : c.sprites)
			e->animate(0, 1, sprite.id, 0, 0, 0);
		for (int i = 0; i < 3; i++)
			e->processVgaEvents();
		for (unsigned v = 20; v <= 23; v++)
			e->writeVariable(v, 0xAAAA);
		e->composeFrame();
		const byte *back = e->backBuffer();
		if (!c.drawn) {
			int drawn = 0;
			for (int i = 0; i < 640 * 480; i++)
				drawn += back[i] != 0;
			EXPECT_EQ(0, drawn);
			EXPECT_EQ(0xAAAA, e->readVariable(20));
			_engine.reset();
			continue;
		}
		EXPECT_EQ(c.top, (int16)e->readVariable(20));
		EXPECT_EQ(c.left, (int16)e->readVariable(21));
		EXPECT_EQ(200, e->readVariable(22));
		EXPECT_EQ(c.left + 8, (int16)e->readVariable(23));
		for (int i = 0; i < 9; i++) {
			for (int j = 0; j < 9; j++) {
				if (c.left + j < 0)
					continue;
				const uint8_t v = (*c.drawn)[(4 * i / 9) * 4 + 4 * j / 9];
				EXPECT_EQ(v, back[(c.top + i) * 640 + c.left + j]) << i << "," << j;
			}
		}
		_engine.reset();
	}
}

TEST_F(AgosFrameTest, ASlowFadeBringsThePaletteUpInSixtyFourSteps) {
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeSimon1;
	AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC), zone);
	ASSERT_NE(nullptr, e);
	// Entry 0 full white, entry 1 half red; the display palette is the
	// target, what the scripts set.
	std::vector<byte> palette(256 * 4, 0);
	palette[0] = palette[1] = palette[2] = 255;
	palette[4] = 128;
	memcpy(const_cast<byte *>(e->displayPalette()), palette.data(), palette.size());
	int uploads = 0;
	_system.setDelayHook([&](uint) { uploads++; });
	const uint32 before = _system.getMillis();
	e->setFadeIn(0x8000 + 3 * 2, 2);
	e->displayScreen();
	EXPECT_GE(_system.getMillis() - before, 64u * 5);
	EXPECT_GE(uploads, 64);
	EXPECT_EQ(255, _system.palette()[0]) << "white stays white";
	EXPECT_EQ(128, _system.palette()[4]);
	EXPECT_EQ(0, _system.palette()[5]);
}

// A new window picture counts down two frames, one a frame, and each of
// them is composed even with no sprite changed: the second frame after the
// picture draws the sprites again.
TEST_F(AgosFrameTest, BothFramesAfterAWindowPictureAreComposed) {
	const int type = AGOS::kGameTypeSimon1;
	VgaScript show(type);
	show.op(opSetSpriteXY).word(1).word(0).word(0).word(0);
	VgaZoneFiles zone;
	zone.gameType = type;
	zone.animations = { { 101, 0, show.end().bytes() } };
	zone.images = { { 102, 0, VgaScript(type).end().bytes() } };
	zone.bitmaps = { VgaBitmap::fromPixels(std::vector<uint8_t>(16 * 2, 5), 1, 2, false) };
	AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC), zone);
	ASSERT_NE(nullptr, e);
	e->animate(1, 1, 101, 0, 0, 0);
	for (int i = 0; i < 3; i++)
		e->processVgaEvents();
	e->setWindowImage(4, 102);
	const size_t screen = 320 * 200;
	e->composeFrame();
	ASSERT_EQ(32, std::count(e->frontBuffer(), e->frontBuffer() + screen, 5)) << "the first frame draws the sprite";
	memset(e->getFrontBuf(), 0x33, screen);
	e->composeFrame();
	EXPECT_EQ(32, std::count(e->frontBuffer(), e->frontBuffer() + screen, 5))
		<< "the second frame of the countdown draws the sprite again";
}

// The Feeble Files' room taller than the screen scrolls 8 rows a step:
// the picture moves up (down for a negative step), the row strip that
// comes into view is decoded from the room, variable 250 follows, and the
// back and background buffers take the new picture.
TEST_F(AgosFrameTest, TheFeebleFilesScrollsItsTallRoomEightRowsAStep) {
	const unsigned width = 640, height = 960;
	std::vector<uint8_t> pixels(width * height);
	for (unsigned y = 0; y < height; y++)
		for (unsigned x = 0; x < width; x++)
			pixels[y * width + x] = (uint8_t)(1 + (y / 8) % 50);
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeFeeble;
	VgaScript s(AGOS::kGameTypeFeeble);
	zone.images = { { 101, 0, s.op(opDraw).word(1).byteArg(0).byteArg(0).word(0).word(0).byteArg(0).end().bytes() } };
	zone.bitmaps = { VgaBitmap::tallBackground(pixels, (uint16_t)width, (uint16_t)height) };
	AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows), zone);
	ASSERT_NE(nullptr, e);
	e->writeVariable(250, 0);
	e->setWindowImage(4, 101);
	ASSERT_EQ(480, e->scrollYMax());
	ASSERT_EQ(1, e->backBuffer()[0]) << "the room's first rows";
	// The shown picture is the front buffer's from here on.
	memcpy(e->getFrontBuf(), e->backBuffer(), width * 480);
	struct Step {
		int step, scrollY;
		uint8_t top, bottom;  // the room's row strips at the screen's top and bottom
	} steps[] = { { 8, 8, 2, 1 + 60 % 50 }, { 8, 16, 3, 1 + 61 % 50 }, { -8, 8, 2, 1 + 60 % 50 } };
	for (const Step &st : steps) {
		e->setScrollStep((int16)st.step);
		e->scrollScreen();
		EXPECT_EQ(st.scrollY, e->scrollY());
		EXPECT_EQ(st.scrollY, e->readVariable(250));
		EXPECT_EQ(0, e->scrollLastStep());
		EXPECT_EQ(st.top, e->frontBuffer()[0]) << st.scrollY;
		EXPECT_EQ(st.bottom, e->frontBuffer()[479 * width + 639]) << st.scrollY;
		EXPECT_EQ(0, memcmp(e->frontBuffer(), e->backBuffer(), width * 480));
		EXPECT_EQ(0, memcmp(e->backBuffer(), e->backGroundBuffer(), width * 480));
	}
}

TEST_F(AgosFrameTest, Simon2ScrollsItsRoomOneStripAStep) {
	std::vector<uint8_t> pixels(384 * 4);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (uint8_t)(((i % 384) / 8) % 16);
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeSimon2;
	VgaScript s(AGOS::kGameTypeSimon2);
	zone.images = { { 101, 0, s.op(opDraw).word(1).word(0).word(3).word(0).byteArg(0).end().bytes() } };
	zone.bitmaps = { VgaBitmap::wideBackground(pixels, 24, 4) };
	AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdSimon2, Common::kPlatformPC), zone);
	ASSERT_NE(nullptr, e);
	e->writeVariable(34, 0);
	e->setWindowImage(4, 101);
	EXPECT_EQ(3, e->backGroundBuffer()[0]);
	e->setScrollImageHeight(4);
	struct Step {
		int step, scrollX, left, right;
	} steps[] = { { 1, 4, 4, (4 + 39) % 16 }, { 1, 5, 5, (5 + 39) % 16 }, { -1, 4, 4, (4 + 39) % 16 } };
	for (const Step &st : steps) {
		e->setScrollStep((int16)st.step);
		e->scrollScreen();
		EXPECT_EQ(st.scrollX, e->scrollX());
		EXPECT_EQ(st.scrollX, e->readVariable(251));
		EXPECT_EQ(0, e->scrollLastStep());
		EXPECT_EQ(st.left, e->backGroundBuffer()[2 * 320]);
		EXPECT_EQ(st.right, e->backGroundBuffer()[2 * 320 + 319]);
		EXPECT_EQ(st.right, e->window4Buffer()[2 * 320 + 319]);
	}
}

} // namespace

namespace {

// '#' in Simon 1: a star over every enabled box above row 134 whose centre
// lies between x 4 and 314, once for boxes of one number or one item;
// the sprite steps wait out the stars as in a scripted halt.
TEST(AgosHitAreaStarsTest, EachBoxShowsOneStarAndTheSpritesWaitForThem) {
	enum { kStar = 225, kStarPixels = 24, kNumbered = 0x01, kDisabled = 0x40 };
	resetEngineEnvironment();
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC));
	ASSERT_NE(nullptr, e);
	AGOS::Item lamp;
	e->addHitArea(10, 20, 20, 10, 10, 0, 0, nullptr);                      // star at (25, 25)
	e->addHitArea(11, 60, 20, 10, 10, kNumbered | (5 << 8), 0, nullptr);   // star at (65, 25)
	e->addHitArea(12, 100, 20, 10, 10, kNumbered | (5 << 8), 0, nullptr);  // same number: none
	e->addHitArea(13, 140, 20, 10, 10, 0, 0, &lamp);                       // star at (145, 25)
	e->addHitArea(14, 180, 20, 10, 10, 0, 0, &lamp);                       // same item: none
	e->addHitArea(15, 220, 20, 10, 10, kDisabled, 0, nullptr);
	e->addHitArea(16, 20, 140, 10, 10, 0, 0, nullptr);                     // below the room
	e->addHitArea(17, 312, 20, 8, 10, 0, 0, nullptr);                      // centre at x 316
	static const byte kScript[2] = { 0, 0 };
	e->addVgaEvent(7, kScript, 100, 1, AGOS::kContinueScriptEvent);
	memset(e->getFrontBuf(), 0, 320 * 200);

	int starPixels = -1;
	bool centreShown = false, tipShown = false;
	system.setDelayHook([&](uint) {
		if (starPixels >= 0)
			return;
		const byte *front = e->frontBuffer();
		starPixels = (int)std::count(front, front + 320 * 200, (byte)kStar);
		// Row 4 of the star leaves its centre; row 0 has only the middle.
		centreShown = front[25 * 320 + 25] == kStar;
		tipShown = front[21 * 320 + 25] == kStar && front[21 * 320 + 24] != kStar && front[25 * 320 + 21] == kStar;
	});
	const uint16 stepDelay = e->vgaTimers()[0].delay;
	e->displayHitAreaStars();
	system.setDelayHook(nullptr);
	EXPECT_EQ(3 * kStarPixels, starPixels);
	EXPECT_FALSE(centreShown);
	EXPECT_TRUE(tipShown);
	EXPECT_GT(e->vgaTimers()[0].delay, stepDelay) << "the sprite step waited";
	EXPECT_EQ(0, e->lockWord() & 0x10) << "the animations run again";
}

} // namespace
