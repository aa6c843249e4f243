// Shapes: cut from a page with encodeShape, drawn with drawShape in its
// modes, scaled, mirrored and clipped.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/endian.h"
#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/main_trace.h"
#include "test/engines/kyra/picture_writer.h"

#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kyra::SCREEN_W;

// Holds one KyraRig per test. start must run before cut or row, and tests that need other engine
// flags call it again and use the new reference.
struct ShapeTest : public ::testing::Test {
	Kyra::Screen &start(Kyra::GameVariantFlags flags = KyraRig::flags()) {
		Kyra::Screen &screen = *rig.started(flags).screen();
		screen.setAnimBlockPtr(3750);
		// encodeShape takes no page argument and reads the current page, so page 2 is made current
		// to match the page cut paints on.
		screen.setCurPage(2);
		return screen;
	}
	// Pixels of page 2 at (0, 0) from rows of values, then cut as a shape.
	std::unique_ptr<byte[]> cut(Kyra::Screen &screen, const std::vector<std::vector<byte> > &rows, int flags) {
		// Clears what an earlier cut left behind. The width comes from rows[0], so rows must not
		// be empty; a row shorter than the first leaves zeros, which are transparent, within the
		// cleared area.
		screen.fillRect(0, 0, 40, 40, 0, 2);
		for (size_t y = 0; y < rows.size(); ++y)
			for (size_t x = 0; x < rows[y].size(); ++x)
				screen.getPagePtr(2)[y * SCREEN_W + x] = rows[y][x];
		return std::unique_ptr<byte[]>(screen.encodeShape(0, 0, (int)rows[0].size(), (int)rows.size(), flags));
	}
	std::vector<byte> row(Kyra::Screen &screen, int page, int x, int y, int w) {
		const byte *p = screen.getPagePtr(page) + y * SCREEN_W + x;
		return std::vector<byte>(p, p + w);
	}
	KyraRig rig;
};

TEST_F(ShapeTest, ALineIsCodedAsPixelsAndTransparentRuns) {
	Kyra::Screen &screen = start();
	// Flag 2 stores the data uncompressed, so the bytes behind the 10-byte header can be read
	// directly: 5, then the pair 0 and 3 for three transparent pixels, then 7. That is 4 data
	// bytes and a total size of 14.
	std::unique_ptr<byte[]> shape = cut(screen, { { 5, 0, 0, 0, 7 } }, 2);
	EXPECT_EQ(2, READ_LE_UINT16(shape.get()));      // plain
	EXPECT_EQ(1, shape[2]);                          // height
	EXPECT_EQ(5, READ_LE_UINT16(shape.get() + 3));  // width
	EXPECT_EQ(4, READ_LE_UINT16(shape.get() + 8));  // plain size
	EXPECT_EQ(14, READ_LE_UINT16(shape.get() + 6));
	EXPECT_EQ(std::vector<byte>({ 5, 0, 3, 7 }), std::vector<byte>(shape.get() + 10, shape.get() + 14));

	memset(screen.getPagePtr(4), 9, 10);
	screen.drawShape(4, shape.get(), 0, 0, 0, 0);
	EXPECT_EQ(std::vector<byte>({ 5, 9, 9, 9, 7, 9 }), row(screen, 4, 0, 0, 6));
}

TEST_F(ShapeTest, LongRunsSplitAtTwoHundredFiftyFive) {
	Kyra::Screen &screen = start();
	std::vector<byte> line(300, 0);
	line[0] = 1;
	line[299] = 2;
	std::unique_ptr<byte[]> shape = cut(screen, { line }, 2);
	// 1, then 298 transparent pixels as 0 255 and 0 43, then 2.
	EXPECT_EQ(std::vector<byte>({ 1, 0, 255, 0, 43, 2 }), std::vector<byte>(shape.get() + 10, shape.get() + 16));
	screen.drawShape(4, shape.get(), 10, 5, 0, 0);
	EXPECT_EQ(1, screen.getPagePixel(4, 10, 5));
	EXPECT_EQ(2, screen.getPagePixel(4, 309, 5));
}

TEST_F(ShapeTest, CompressedTabledAndAltHeaderShapesDrawAlike) {
	// A character-sized picture of twelve colours with transparent holes.
	std::vector<std::vector<byte> > rows(24, std::vector<byte>(24));
	// Every fifth column is transparent. x / 4 reaches 5 and y / 6 reaches 3, so the other values
	// run from 40 to 48, few enough for a table of 15 colours to keep them exactly.
	for (int y = 0; y < 24; ++y)
		for (int x = 0; x < 24; ++x)
			rows[y][x] = (x % 5 == 0) ? 0 : (byte)(40 + (x / 4 + y / 6) % 12);
	std::vector<byte> reference;
	struct Case {
		const char *what;
		bool altHeader;
		int flags;
	};
	// Bit 0 of the flags asks for a colour table and bit 1 for uncompressed data, so 3 is a table
	// with plain indices. The plain case stands first because its drawing becomes the reference
	// for the rest.
	const Case cases[] = {
		{ "plain", false, 2 }, { "compressed", false, 0 }, { "colour table", false, 1 }, { "alt header", true, 0 }, { "alt header with table", true, 3 },
	};
	for (const Case &c : cases) {
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.altShapeHeader = c.altHeader;
		Kyra::Screen &screen = start(flags);
		std::unique_ptr<byte[]> shape = cut(screen, rows, c.flags);
		const int base = c.altHeader ? 2 : 0;
		// Bit 1 of the stored flags is clear when the data is compressed. Without this check the
		// case could pass on plain data and leave unpacking untested.
		if (c.flags == 0 && !c.altHeader) {
			EXPECT_EQ(0, READ_LE_UINT16(shape.get() + base) & 2) << "the picture compresses";
		}
		screen.fillRect(0, 0, 50, 50, 0, 4);
		screen.drawShape(4, shape.get(), 3, 4, 0, 0);
		std::vector<byte> drawn;
		for (int y = 0; y < 30; ++y) {
			const std::vector<byte> r = row(screen, 4, 0, y, 30);
			drawn.insert(drawn.end(), r.begin(), r.end());
		}
		if (reference.empty())
			reference = drawn;
		EXPECT_EQ(reference, drawn) << c.what;
		EXPECT_EQ(rows[5][7], screen.getPagePixel(4, 10, 9)) << c.what;
	}
}

TEST_F(ShapeTest, TheSixteenthAndLaterColoursOfATableShareIndexOne) {
	Kyra::Screen &screen = start();
	// Index 0 means transparent, which leaves entries 1 to 15 of the 16-byte table. The colours
	// 100 to 114 take them; 115 and 116 find no room and get index 1.
	std::vector<byte> line;
	for (int i = 0; i < 17; ++i)
		line.push_back((byte)(100 + i));
	std::unique_ptr<byte[]> shape = cut(screen, { line }, 3);
	const byte *table = shape.get() + 10;
	EXPECT_EQ(0, table[0]);
	EXPECT_EQ(100, table[1]);
	EXPECT_EQ(114, table[15]);
	// The data follows the table: indices 1 to 15, then 1 for the 16th and
	// 17th new colours.
	const byte *data = shape.get() + 26;
	EXPECT_EQ(15, data[14]);
	EXPECT_EQ(1, data[15]);
	EXPECT_EQ(1, data[16]);
	screen.drawShape(4, shape.get(), 0, 0, 0, 0);
	EXPECT_EQ(114, screen.getPagePixel(4, 14, 0));
	EXPECT_EQ(100, screen.getPagePixel(4, 16, 0));
}

TEST_F(ShapeTest, ScalingMirroringCentringAndClipping) {
	Kyra::Screen &screen = start();
	std::unique_ptr<byte[]> shape = cut(screen, { { 1, 2, 3, 4 }, { 5, 6, 7, 8 } }, 2);

	struct Case {
		const char *what;
		int x, flags, scaleX, scaleY;
		std::vector<byte> row0, row1;  // page 4 columns 0 to 7 of rows 10, 11
	};
	// Scales are in 256ths. At 128 the 4 by 2 shape becomes 2 by 1, taking columns 0 and 2 and
	// leaving row 11 empty; at 512 rows 10 and 11 both come from the first source row. At x = -2
	// two columns fall off the page, so 3 and 4 start at column 0.
	const Case cases[] = {
		{ "half", 0, 4, 128, 128, { 1, 3, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ "double", 0, 4, 512, 512, { 1, 1, 2, 2, 3, 3, 4, 4 }, { 1, 1, 2, 2, 3, 3, 4, 4 } },
		{ "mirrored", 0, 1, 256, 256, { 4, 3, 2, 1, 0, 0, 0, 0 }, { 8, 7, 6, 5, 0, 0, 0, 0 } },
		{ "upside down", 0, 2, 256, 256, { 5, 6, 7, 8, 0, 0, 0, 0 }, { 1, 2, 3, 4, 0, 0, 0, 0 } },
		{ "left edge", -2, 0, 256, 256, { 3, 4, 0, 0, 0, 0, 0, 0 }, { 7, 8, 0, 0, 0, 0, 0, 0 } },
		// Centred on (4, 10): the top left lands at (2, 9).
		{ "centred", 4, 0x20, 256, 256, { 0, 0, 5, 6, 7, 8, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		screen.fillRect(0, 0, 50, 50, 0, 4);
		// What follows the flags depends on their bits: the two scales go with flag 4 and are left
		// out otherwise.
		if (c.flags & 4)
			screen.drawShape(4, shape.get(), c.x, 10, 0, c.flags, c.scaleX, c.scaleY);
		else
			screen.drawShape(4, shape.get(), c.x, 10, 0, c.flags);
		EXPECT_EQ(c.row0, row(screen, 4, 0, 10, 8)) << c.what;
		EXPECT_EQ(c.row1, row(screen, 4, 0, 11, 8)) << c.what;
	}

	// The dimension's right and bottom edges clip; flag 0x10 moves the
	// origin to the dimension's corner (dimension 2: column 1, row 8).
	screen.fillRect(0, 0, 319, 199, 0, 4);
	// Two of the four columns and one of the two rows survive, which puts the dimension's right
	// edge at 312 and its bottom edge at 136, both exclusive.
	screen.drawShape(4, shape.get(), 310, 135, 2, 0);
	EXPECT_EQ(std::vector<byte>({ 1, 2, 0, 0 }), row(screen, 4, 310, 135, 4));
	EXPECT_EQ(0, screen.getPagePixel(4, 310, 136));
	screen.drawShape(4, shape.get(), 0, 0, 2, 0x10);
	EXPECT_EQ(1, screen.getPagePixel(4, 8, 8));
}

TEST_F(ShapeTest, AFigureDrawsItsOpaquePixelsAnywhereOnThePage) {
	// A character-sized oval of room pixels: long runs of pixels between
	// transparent edges and holes, stored plain and compressed, drawn
	// straight and mirrored, whole and cut by each edge of the screen.
	enum { kW = 37, kH = 30 };
	const std::vector<byte> room = roomPicture(5);
	std::vector<std::vector<byte> > rows(kH, std::vector<byte>(kW));
	for (int y = 0; y < kH; ++y)
		for (int x = 0; x < kW; ++x) {
			// Doubled coordinates keep the centre in whole numbers, and the ellipse equation is
			// multiplied out to avoid division. The remainder by 23 punches the holes: at (17,
			// 14), 119 + 42 = 161 = 7 * 23, so that pixel is transparent.
			const int dx = 2 * x - kW, dy = 2 * y - kH;
			const bool inside = dx * dx * kH * kH + dy * dy * kW * kW <= kW * kW * kH * kH && (x * 7 + y * 3) % 23;
			rows[y][x] = inside ? (byte)std::max<int>(1, room[(70 + y) * SCREEN_W + 30 + x]) : 0;
		}
	const std::vector<byte> background = roomPicture(6);
	struct Place {
		int x, y;
	};
	const Place places[] = { { 100, 50 }, { -11, 20 }, { 300, 60 }, { 40, -9 }, { 150, 185 }, { -20, -25 }, { 290, 180 } };
	for (const int storage : { 2, 0 }) {
		Kyra::Screen &screen = start();
		std::unique_ptr<byte[]> shape = cut(screen, rows, storage);
		ASSERT_EQ(storage, READ_LE_UINT16(shape.get()) & 2);
		for (const int mirror : { 0, 1, 2, 3 }) {
			for (const Place &p : places) {
				memcpy(screen.getPagePtr(4), background.data(), background.size());
				screen.drawShape(4, shape.get(), p.x, p.y, 0, mirror);
				std::vector<byte> expected = background;
				for (int y = 0; y < kH; ++y)
					for (int x = 0; x < kW; ++x) {
						const int px = p.x + x, py = p.y + y;
						// Mirroring picks the source pixel, clipping then looks at the page
						// position: with mirror 1, page column p.x shows source column 36, so a
						// figure cut by the left edge loses its right-hand source columns.
						const byte v = rows[(mirror & 2) ? kH - 1 - y : y][(mirror & 1) ? kW - 1 - x : x];
						if (v && px >= 0 && px < SCREEN_W && py >= 0 && py < 200)
							expected[py * SCREEN_W + px] = v;
					}
				const byte *page = screen.getPagePtr(4);
				ASSERT_EQ(expected, std::vector<byte>(page, page + expected.size()))
				    << "stored " << storage << ", mirror " << mirror << " at " << p.x << ", " << p.y;
			}
		}
	}
}

TEST_F(ShapeTest, AShapeLoadedWhereAnotherWasDrawsItsOwnPixels) {
	// Two pictures of each width with transparent holes, one after the
	// other in the same bytes, as a shape freed and the next one loaded
	// where it lay; then more shapes than the screen keeps, and the first
	// one again.
	const std::vector<byte> background = roomPicture(6);
	// The seed moves the holes as well as the colours. Opaque values lie between 1 and 250, never
	// 0: at (0, 0) seed 1 gives 1 + 29 = 30 and seed 2 gives 59.
	auto picture = [](int w, int seed) {
		std::vector<std::vector<byte> > rows(10, std::vector<byte>(w));
		for (int y = 0; y < 10; ++y)
			for (int x = 0; x < w; ++x)
				rows[y][x] = (x * 5 + y * 3 + seed) % 7 ? (byte)(1 + (x * 13 + y * 7 + seed * 29) % 250) : 0;
		return rows;
	};
	auto drawnBy = [&](Kyra::Screen &screen, const byte *shape, const std::vector<std::vector<byte> > &rows) {
		memcpy(screen.getPagePtr(4), background.data(), background.size());
		screen.drawShape(4, shape, 3, 4, 0, 0);
		std::vector<byte> expected = background;
		for (size_t y = 0; y < rows.size(); ++y)
			for (size_t x = 0; x < rows[y].size(); ++x)
				if (rows[y][x])
					expected[(4 + y) * SCREEN_W + 3 + x] = rows[y][x];
		const byte *page = screen.getPagePtr(4);
		return expected == std::vector<byte>(page, page + expected.size());
	};
	for (const int storage : { 2, 0 }) {
		Kyra::Screen &screen = start();
		for (const int w : { 5, 12, 16, 24, 33, 40 }) {
			const std::vector<std::vector<byte> > a = picture(w, 1), b = picture(w, 2);
			std::unique_ptr<byte[]> shapeA = cut(screen, a, storage), shapeB = cut(screen, b, storage);
			const int sizeA = READ_LE_UINT16(shapeA.get() + 6), sizeB = READ_LE_UINT16(shapeB.get() + 6);
			// Large enough for either shape and never resized, so drawShape gets the same address
			// for both; pixels remembered by address alone would make the second check fail.
			std::vector<byte> place(std::max(sizeA, sizeB));
			memcpy(place.data(), shapeA.get(), sizeA);
			EXPECT_TRUE(drawnBy(screen, place.data(), a)) << "stored " << storage << ", width " << w;
			memcpy(place.data(), shapeB.get(), sizeB);
			EXPECT_TRUE(drawnBy(screen, place.data(), b)) << "stored " << storage << ", width " << w << ", loaded anew";
		}
		// The 40 shapes stay allocated together, so no two share an address and the first can be
		// drawn again after the other 39.
		std::vector<std::unique_ptr<byte[]> > many;
		std::vector<std::vector<std::vector<byte> > > pictures;
		for (int i = 0; i < 40; ++i) {
			pictures.push_back(picture(20, 10 + i));
			many.emplace_back(cut(screen, pictures.back(), storage));
			ASSERT_TRUE(drawnBy(screen, many.back().get(), pictures.back())) << "shape " << i;
		}
		EXPECT_TRUE(drawnBy(screen, many[0].get(), pictures[0])) << "stored " << storage;
		EXPECT_TRUE(drawnBy(screen, many[39].get(), pictures[39])) << "stored " << storage;
	}
}

TEST_F(ShapeTest, TheModesWriteTheirTableValues) {
	Kyra::Screen &screen = start();
	std::unique_ptr<byte[]> shape = cut(screen, { { 10, 11 } }, 2);
	// Remapped drawing reads the data after a colour table.
	std::unique_ptr<byte[]> tabled = cut(screen, { { 10, 11 } }, 3);
	byte remap[256], shade[256], classes[256];
	std::vector<byte> mix(256 * 256);
	for (int i = 0; i < 256; ++i) {
		remap[i] = (byte)(i + 100);
		shade[i] = (byte)(i + 1);
		classes[i] = (i == 11) ? 0x80 : 1;
	}
	// The blend looks up class * 256 + page pixel, and only the row of class 1 is filled: over the
	// page value 4 it gives mix[256 + 4] = 54.
	for (int q = 0; q < 256; ++q)
		mix[256 + q] = (byte)(q + 50);
	// Page 6 is the priority mask, page 8 the background (page 4, drawn
	// on, shares its buffer with page 5).
	screen.setShapePages(6, 8);
	// Only column 0 gets priority 3. At layer 2 it is hidden and shows the background's 77, while
	// column 1 keeps the shape's 11; at layer 3 both shape pixels are drawn.
	screen.getPagePtr(6)[0] = 3;
	screen.getPagePtr(8)[0] = 77;
	screen.getPagePtr(8)[1] = 78;

	struct Case {
		const char *what;
		std::vector<byte> expected;
		std::function<void()> draw;
	};
	const Case cases[] = {
		{ "remap", { 110, 111 }, [&] { screen.drawShape(4, tabled.get(), 0, 0, 0, 0x8000 | 0x400, remap); } },
		{ "shade twice", { 12, 13 }, [&] { screen.drawShape(4, shape.get(), 0, 0, 0, 0x100, shade, 2); } },
		{ "shade of the page", { 5, 5 }, [&] { screen.drawShape(4, shape.get(), 0, 0, 0, 0x300 | 0x4000, shade, 1, 0); } },
		{ "behind priority 3 at layer 2", { 77, 11 }, [&] { screen.drawShape(4, shape.get(), 0, 0, 0, 0x800, 2); } },
		{ "in front at layer 3", { 10, 11 }, [&] { screen.drawShape(4, shape.get(), 0, 0, 0, 0x800, 3); } },
		{ "blend keeps flagged classes", { 54, 11 }, [&] { screen.drawShape(4, shape.get(), 0, 0, 0, 0x1000, classes, mix.data()); } },
	};
	for (const Case &c : cases) {
		memset(screen.getPagePtr(4), 4, 8);
		c.draw();
		EXPECT_EQ(c.expected, row(screen, 4, 0, 0, 2)) << c.what;
	}

	testing::internal::CaptureStderr();
	// 0x2000 selects a mode that is not handled; 0x2000 >> 8 is the 32 in the message. The two '!'
	// match the shape's two pixels, which are still drawn in their own colours.
	screen.drawShape(4, shape.get(), 0, 0, 0, 0x2000);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(2u, (size_t)std::count(err.begin(), err.end(), '!'));
	EXPECT_NE(std::string::npos, err.find("unhandled ppc: 32"));
	EXPECT_EQ(std::vector<byte>({ 10, 11 }), row(screen, 4, 0, 0, 2));
}

// The first pattern advance of a run moves the pattern offset to 3: a
// fired step writes the page pixel three columns to the right.
TEST(ShapePatternTest, ThePatternModesStepThroughThePageToTheRight) {
	byte remap[256], classes[256];
	std::vector<byte> mix(256 * 256);
	for (int i = 0; i < 256; ++i) {
		remap[i] = (byte)(i + 100);
		classes[i] = 1;
	}
	for (int q = 0; q < 256; ++q)
		mix[256 + q] = (byte)(q + 50);
	struct Case {
		const char *what;
		std::vector<byte> expected;
		std::function<void(Kyra::Screen &, const byte *plain, const byte *tabled)> draw;
	};
	// A step value is added per pixel, and a sum above 255 fires. With 128, columns 1 and 3 fire
	// and take the page's 5 and 7. With 255 the second sum is 510: modulo 256 it leaves 254 and
	// column 2 fires too, modulo 255 it leaves 0 and column 2 does not. Mode 18 gives mix[256 + 2]
	// = 52 and mix[256 + 4] = 54, with 2 and 4 the page's own values at columns 1 and 3.
	const Case cases[] = {
		{ "mode 2: every second step fires", { 10, 5, 12, 7 },
		  [](Kyra::Screen &s, const byte *plain, const byte *) { s.drawShape(4, plain, 0, 0, 0, 0x4200, 128); } },
		{ "mode 10 keeps the sum modulo 256", { 10, 5, 6, 7 },
		  [](Kyra::Screen &s, const byte *plain, const byte *) { s.drawShape(4, plain, 0, 0, 0, 0x4A00, 255, 7); } },
		{ "mode 14 keeps it modulo 255", { 110, 5, 112, 7 },
		  [&](Kyra::Screen &s, const byte *, const byte *tabled) { s.drawShape(4, tabled, 0, 0, 0, 0xCE00, remap, 255, 7); } },
		{ "a hidden pixel sets the sum to its priority", { 77, 5, 12, 7 },
		  [](Kyra::Screen &s, const byte *plain, const byte *) {
			  // Priority 3 above layer 2 hides column 0 and sets the sum to 3. Then 3 + 253 = 256
			  // fires at column 1 and leaves 0, 253 does not fire at column 2, and 506 fires at
			  // column 3.
			  s.getPagePtr(6)[0] = 3;
			  s.drawShape(4, plain, 0, 0, 0, 0x4A00, 253, 2);
		  } },
		{ "mode 18 blends the pixel to the right", { 10, 52, 12, 54 },
		  [&](Kyra::Screen &s, const byte *plain, const byte *) { s.drawShape(4, plain, 0, 0, 0, 0x5200, classes, mix.data(), 128); } },
	};
	for (const Case &c : cases) {
		// The pattern offset carries over from draw to draw, so each case gets an engine of its
		// own that starts from the first advance.
		KyraRig rig;
		Kyra::Screen &screen = *rig.started().screen();
		screen.setAnimBlockPtr(3750);
		screen.setCurPage(2);
		memcpy(screen.getPagePtr(2), "\x0A\x0B\x0C\x0D", 4);
		std::unique_ptr<byte[]> plain(screen.encodeShape(0, 0, 4, 1, 2));
		std::unique_ptr<byte[]> tabled(screen.encodeShape(0, 0, 4, 1, 3));
		screen.setShapePages(6, 8);
		memcpy(screen.getPagePtr(8), "\x4D\x4E\x4F\x50", 4);
		for (int x = 0; x < 8; ++x)
			screen.getPagePtr(4)[x] = (byte)(x + 1);
		c.draw(screen, plain.get(), tabled.get());
		const byte *page = screen.getPagePtr(4);
		EXPECT_EQ(c.expected, std::vector<byte>(page, page + 4)) << c.what;
	}
}

TEST_F(ShapeTest, HeightsCanBeCutAndRestored) {
	Kyra::Screen &screen = start();
	std::unique_ptr<byte[]> shape = cut(screen, { { 1 }, { 2 }, { 3 } }, 0);
	// Both calls return the height they replace, 3 here and 1 from the reset. The pixel data stays
	// through the cut, so the third row can be drawn again later.
	EXPECT_EQ(3, screen.setNewShapeHeight(shape.get(), 1));
	screen.drawShape(4, shape.get(), 0, 0, 0, 0);
	EXPECT_EQ(1, screen.getPagePixel(4, 0, 0));
	EXPECT_EQ(0, screen.getPagePixel(4, 0, 1));
	EXPECT_EQ(1, screen.resetShapeHeight(shape.get()));
	screen.drawShape(4, shape.get(), 0, 0, 0, 0);
	EXPECT_EQ(3, screen.getPagePixel(4, 0, 2));
}

// The engine's two shape-file helpers write their names on the "Main"
// channel at level 9, as the engine's other operations do.
TEST(ShapeFileTraceTest, TheShapeFileHelpersTraceTheirNamesOnTheMainChannel) {
	const std::vector<byte> shape = { 0, 0, 1, 1, 1, 0, 12, 0, 12, 0, 0, 0 };
	const std::vector<byte> file = ShapeFileWriter().add(shape).bytes();
	expectEachTracesItsName({
		{ "KyraEngine::getPtrToShape(", [&] { Kyra::KyraEngine::getPtrToShape(file.data(), (uint32)file.size(), 0); } },
		{ "KyraEngine::getShapeSize(", [&] { Kyra::KyraEngine::getShapeSize(shape.data()); } },
	});
}

TEST_F(ShapeTest, ShapeFilesAndBadShapesStayInTheirBytes) {
	Kyra::Screen &screen = start();
	std::unique_ptr<byte[]> a = cut(screen, { { 1, 2 } }, 2);
	// 12 bytes are the 10-byte header and the two pixels. In the file 10 bytes come first, so the
	// shapes begin at 10 and at 10 + 12 = 22; index 2 is past the count and gives null.
	std::vector<byte> first(a.get(), a.get() + 12);
	std::vector<byte> file = ShapeFileWriter().add(first).add(first).bytes();
	EXPECT_EQ(file.data() + 10, Kyra::KyraEngine::getPtrToShape(file.data(), (uint32)file.size(), 0));
	EXPECT_EQ(file.data() + 22, Kyra::KyraEngine::getPtrToShape(file.data(), (uint32)file.size(), 1));
	EXPECT_EQ(nullptr, Kyra::KyraEngine::getPtrToShape(file.data(), (uint32)file.size(), 2));
	EXPECT_EQ(12, Kyra::KyraEngine::getShapeSize(first.data()));
	// A shape that claims more than the file holds is not handed out.
	file[22 + 6] = 0xFF;
	EXPECT_EQ(nullptr, Kyra::KyraEngine::getPtrToShape(file.data(), (uint32)file.size(), 1));
	file[2] = 0xF0;
	EXPECT_EQ(nullptr, Kyra::KyraEngine::getPtrToShape(file.data(), (uint32)file.size(), 0));

	// A compressed shape whose plain size passes the work buffer is not
	// drawn.
	std::unique_ptr<byte[]> packed = cut(screen, { std::vector<byte>(30, 5) }, 0);
	ASSERT_EQ(0, READ_LE_UINT16(packed.get()) & 2);
	// The stored plain size at offset 8 is raised after the cut while the packed data stays as it
	// was, so the refusal must come from this field.
	WRITE_LE_UINT16(packed.get() + 8, 4000);
	testing::internal::CaptureStderr();
	memset(screen.getPagePtr(4), 0, 40);
	screen.drawShape(4, packed.get(), 0, 0, 0, 0);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("work buffer"));
	EXPECT_EQ(0, screen.getPagePixel(4, 0, 0));

	// A rectangle off the page makes no shape.
	testing::internal::CaptureStderr();
	// 310 + 20 passes the page width of 320. Callers have to test for this null before they read a
	// header.
	EXPECT_EQ(nullptr, screen.encodeShape(310, 0, 20, 4, 0));
	testing::internal::GetCapturedStderr();
}

} // End of anonymous namespace
