// The images of the Amiga and Atari ST releases: bit planes, plain or
// packed, turned into the pixels the drawing writes, in each layout the
// games use (Elvira 1's, Simon 1's 16-colour, 32-colour and window-picture
// images), flipped and clipped; and Simon's packed 32-colour rows.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string.h>
#include <vector>

using namespace AGOSFixture;

namespace {

enum { opDraw = 10, opSetWindowElvira1 = 32, opSetWindow = 31 };
enum { kPlanar = AGOS::kFeaturePlanar, kColours32 = AGOS::kFeature32Colours };
const byte kUntouched = 0xEE;
const unsigned kUnits = 2, kWidth = kUnits * 16, kHeight = 6;

// A busy picture: every colour the planes can hold, with holes.
std::vector<uint8_t> picture(unsigned planes) {
	std::vector<uint8_t> p(kWidth * kHeight);
	uint32_t seed = 7;
	for (size_t i = 0; i < p.size(); i++) {
		seed = seed * 1103515245 + 12345;
		p[i] = (uint8_t)((seed >> 16) % (1u << planes));
	}
	p[3] = 0;
	p[kWidth + 17] = 0;
	// A run the packer shortens.
	for (unsigned x = 0; x < kWidth; x++)
		p[4 * kWidth + x] = 5;
	return p;
}

class AgosPlanarDrawTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_dir.path()); }

	// The release's engine, its zone 1 files plain, image 101 drawing
	// image 1 with the palette and flags at (x, 2) of the window.
	AGOS::AGOSEngine *start(int gameId, int features, const VgaBitmap &bitmap, unsigned window, unsigned palette,
		int x, unsigned flags) {
		_row = *releaseRow(gameId, Common::kPlatformAmiga);
		_row.features = features | AGOS::kFeatureOldBundle;
		_engine = makeEngine(&_system, &_row);
		if (!_engine)
			return nullptr;
		const bool simon = _row.gameType == AGOS::kGameTypeSimon1;
		VgaScript s(_row.gameType);
		s.op(simon ? opSetWindow : opSetWindowElvira1).word(window);
		s.op(opDraw).word(1);
		if (simon)
			s.word(palette);
		s.word((unsigned)x & 0xFFFF).word(2).word(flags).end();
		VgaZoneFiles zone;
		zone.gameType = _row.gameType;
		zone.images = { { 101, 0, s.bytes() } };
		zone.bitmaps = { bitmap };
		_dir.writeFile(_engine->vgaFileName(1, 1).c_str(), scriptsFile(zone));
		_dir.writeFile(_engine->vgaFileName(1, 2).c_str(), imagesFile(zone));
		memset(_engine->getFrontBuf(), kUntouched, 320 * 200);
		return _engine.get();
	}

	TestSystem _system;
	TempGameDir _dir{ "agos-planar" };
	AGOS::AGOSGameDescription _row;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosPlanarDrawTest, BitPlanesBecomeTheImagesPixels) {
	struct Case {
		const char *what;
		int gameId, features;
		unsigned planes;
		bool compressed, wholePlanes, windowPicture;
		unsigned palette;
		int orValue;  // what a drawn pixel is ORed with
		bool flipped;
	} cases[] = {
		{ "Elvira 1, plain", AGOS::kGameIdElvira1, kPlanar, 4, false, false, false, 0, 0, false },
		{ "Elvira 1, packed", AGOS::kGameIdElvira1, kPlanar, 4, true, false, false, 0, 0, false },
		{ "Elvira 1, packed and flipped", AGOS::kGameIdElvira1, kPlanar, 4, true, false, false, 0, 0, true },
		{ "Simon 1, plain in whole planes", AGOS::kGameIdSimon1Amiga, kPlanar, 4, false, true, false, 2, 0x20, false },
		{ "Simon 1, packed", AGOS::kGameIdSimon1Amiga, kPlanar, 4, true, false, false, 2, 0x20, false },
		{ "Simon 1, a window picture in 5 planes", AGOS::kGameIdSimon1Amiga, kPlanar, 5, false, false, true, 0, 0, false },
		{ "32 colours, 16 of them from 0xC0", AGOS::kGameIdSimon1Amiga, kPlanar | kColours32, 4, false, true, false, 12, 0xC0, false },
		{ "32 colours, packed 16 from 0xC0", AGOS::kGameIdSimon1Amiga, kPlanar | kColours32, 4, true, false, false, 12, 0xC0, false },
		{ "32 colours, 5 planes", AGOS::kGameIdSimon1Amiga, kPlanar | kColours32, 5, false, false, false, 3, 0, false },
		{ "32 colours, 5 planes packed", AGOS::kGameIdSimon1Amiga, kPlanar | kColours32, 5, true, false, false, 3, 0, false },
		{ "32 colours, flipped bytes", AGOS::kGameIdSimon1Amiga, kPlanar | kColours32, 5, false, false, false, 3, 0, true },
		// The demo puts its images where Waxworks does, in Simon's pixels.
		{ "the 32-colour demo", AGOS::kGameIdSimon1Amiga, kPlanar | kColours32 | AGOS::kFeatureDemo, 5, true, false, false, 3,
			0, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::vector<uint8_t> pixels = picture(c.planes);
		const VgaBitmap bitmap = VgaBitmap::planar(pixels, kUnits, kHeight, c.planes, c.compressed, c.wholePlanes);
		const bool simon = c.gameId == AGOS::kGameIdSimon1Amiga;
		// Elvira 1's window 3 and Simon's window 0 are the whole front buffer.
		const unsigned window = simon ? 0 : 3;
		AGOS::AGOSEngine *e = start(c.gameId, c.features, bitmap, window, c.palette, 1, c.flipped ? 1 : 0);
		ASSERT_NE(nullptr, e);
		if (c.windowPicture)
			e->setWindowImage((uint16)window, 101);
		else
			e->setImage(101);
		const byte *front = e->frontBuffer();
		int wrong = 0;
		for (unsigned y = 0; y < kHeight; y++) {
			for (unsigned x = 0; x < kWidth; x++) {
				const uint8_t v = pixels[y * kWidth + (c.flipped ? kWidth - 1 - x : x)];
				const int expected = v ? (v | c.orValue) : kUntouched;
				const int got = front[(2 + y) * 320 + 8 + x];
				if (got != expected && wrong++ < 4)
					ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << " instead of " << expected;
			}
		}
		EXPECT_EQ(kUntouched, front[2 * 320 + 8 + kWidth]) << "nothing past the image";
		_engine.reset();
	}
}

TEST_F(AgosPlanarDrawTest, AConvertedImageIsClippedAndDamagedPlanesDrawNothingWrong) {
	const std::vector<uint8_t> pixels = picture(4);
	// At x -1 (8 pixels) only the right 24 pixels show.
	AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira1, kPlanar, VgaBitmap::planar(pixels, kUnits, kHeight, 4, true),
		3, 0, -1, 0);
	ASSERT_NE(nullptr, e);
	e->setImage(101);
	for (unsigned x = 0; x < kWidth - 8; x++) {
		const uint8_t v = pixels[2 * kWidth + 8 + x];
		EXPECT_EQ(v ? v : kUntouched, e->frontBuffer()[4 * 320 + x]) << x;
	}
	_engine.reset();

	// Plane offsets past the data and a plane cut short: the missing
	// words are empty, so those pixels lose only those planes' bits.
	VgaBitmap damaged = VgaBitmap::planar(pixels, kUnits, kHeight, 4, true);
	damaged.data[4] = 0x7F;
	damaged.data.resize(damaged.data.size() - 3);
	e = start(AGOS::kGameIdElvira1, kPlanar, damaged, 3, 0, 0, 0);
	ASSERT_NE(nullptr, e);
	e->setImage(101);
	for (unsigned y = 0; y < kHeight; y++) {
		for (unsigned x = 0; x < kWidth; x++) {
			const byte got = e->frontBuffer()[(2 + y) * 320 + x];
			EXPECT_TRUE(got == kUntouched || (got & ~pixels[y * kWidth + x] & 0x0F) == 0) << x << "," << y;
			EXPECT_EQ(0, got == kUntouched ? 0 : got & 0x02) << "plane 1 is gone";
		}
	}
	_engine.reset();

	// Data shorter than its plane offsets draws nothing.
	VgaBitmap cut;
	cut.widthUnits = kUnits;
	cut.height = kHeight;
	cut.compressed = true;
	cut.data = { 0, 0, 0 };
	e = start(AGOS::kGameIdElvira1, kPlanar, cut, 3, 0, 0, 0);
	ASSERT_NE(nullptr, e);
	e->setImage(101);
	EXPECT_EQ(kUntouched, e->frontBuffer()[2 * 320]);
}

TEST_F(AgosPlanarDrawTest, PackedThirtyTwoColourRowsDrawFiveBitsAPixel) {
	const std::vector<uint8_t> pixels = picture(5);
	struct Case {
		const char *what;
		int x;
		unsigned flags;
		unsigned firstPixel;  // of the image, drawn at screen x 0
	} cases[] = {
		{ "whole", 1, 0, 0 },
		// Clipped at the left by 8 pixels: the group of 8 starts past a
		// byte boundary of the packed row.
		{ "clipped", -1, 0, 8 },
		{ "opaque", 1, 2, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Amiga, kColours32, VgaBitmap::packed32(pixels, kUnits, kHeight), 0, 3,
			c.x, c.flags);
		ASSERT_NE(nullptr, e);
		e->setImage(101);
		const int screenX = c.x < 0 ? 0 : 8;
		for (unsigned y = 0; y < kHeight; y++) {
			for (unsigned x = 0; x + c.firstPixel < kWidth; x++) {
				const uint8_t v = pixels[y * kWidth + c.firstPixel + x];
				const int expected = v || (c.flags & 2) ? v : kUntouched;
				EXPECT_EQ(expected, e->frontBuffer()[(2 + y) * 320 + screenX + x]) << x << "," << y;
			}
		}
		_engine.reset();
	}

	// A row cut short ends the drawing there.
	VgaBitmap cut = VgaBitmap::packed32(pixels, kUnits, kHeight);
	cut.data.resize(20 + 5 + 2);
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Amiga, kColours32, cut, 0, 3, 0, 2);
	ASSERT_NE(nullptr, e);
	e->setImage(101);
	EXPECT_EQ(pixels[kWidth], e->frontBuffer()[3 * 320]) << "the second row's first group is there";
	EXPECT_EQ(kUntouched, e->frontBuffer()[3 * 320 + 8]) << "its second is not";
}

} // namespace
