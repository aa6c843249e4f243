// BOMP images: lines decoded forward and mirrored, whole images, and the
// drawing routine's clipping, masks, scaling, colour remapping and shadow
// modes, compared pixel for pixel with the picture the writer encoded.

#include <gtest/gtest.h>

#include "engines/klerm/bomp.h"
#include "test/engines/klerm/bomp_writer.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

using KlermTest::Picture;

const byte kBackground = 0xEE;

TEST(KlermBomp, ImagesDecodeToThePictureTheWriterEncoded) {
	for (int width : {1, 7, 40, 200}) {
		Picture pic = KlermTest::detailedPicture(width, 13, 8, (unsigned)width);
		std::vector<byte> lines = KlermTest::bompLines(pic);
		std::vector<byte> got(width * 13, kBackground);
		EXPECT_TRUE(Klerm::decodeBompImage(got.data(), lines.data(), (uint32)lines.size(), width, 13));
		EXPECT_EQ(pic.pixels, got) << "width " << width;
	}
	// A line whose runs describe more pixels than the width stops at the
	// width; the next line starts after the count, not after the runs read.
	const std::vector<byte> lines = {4, 0, 0x09, 7, 0x0B, 8, 2, 0, 0x0D, 9};
	std::vector<byte> got(4 * 2, kBackground);
	EXPECT_TRUE(Klerm::decodeBompImage(got.data(), lines.data(), (uint32)lines.size(), 4, 2));
	EXPECT_EQ((std::vector<byte>{7, 7, 7, 7, 9, 9, 9, 9}), got);
	// A count past the data ends the image there.
	std::vector<byte> cut = {40, 0, 0x09, 7};
	std::vector<byte> left(4 * 2, kBackground);
	EXPECT_FALSE(Klerm::decodeBompImage(left.data(), cut.data(), (uint32)cut.size(), 4, 2));
	EXPECT_EQ(std::vector<byte>(8, kBackground), left);
}

TEST(KlermBomp, AMirroredLineWritesItsRunsFromTheRight) {
	// Literals a, b; then three of c: c, c, c, a, b.
	const std::vector<byte> runs = {0x02, 'a', 'b', 0x05, 'c'};
	byte line[5];
	Klerm::bompDecodeLineMirrored(line, runs.data(), (uint32)runs.size(), 5);
	EXPECT_EQ((std::vector<byte>{'c', 'c', 'c', 'a', 'b'}), std::vector<byte>(line, line + 5));
	// Runs of single pixels mirror the whole line.
	Picture pic = KlermTest::detailedPicture(30, 1, 8, 3);
	std::vector<byte> singles;
	for (byte p : pic.pixels)
		singles.insert(singles.end(), {0x00, p});
	byte mirrored[30];
	Klerm::bompDecodeLineMirrored(mirrored, singles.data(), (uint32)singles.size(), 30);
	EXPECT_EQ(std::vector<byte>(pic.pixels.rbegin(), pic.pixels.rend()), std::vector<byte>(mirrored, mirrored + 30));
}

struct Canvas {
	int w, h;
	std::vector<byte> pixels;
	Canvas(int width, int height) : w(width), h(height), pixels(width * height, kBackground) {}
	byte at(int x, int y) const { return pixels[y * w + x]; }
};

Klerm::BompDrawParams params(Canvas &c, const std::vector<byte> &lines, const Picture &pic, int x, int y) {
	Klerm::BompDrawParams p;
	memset(&p, 0, sizeof(p));
	p.dst = c.pixels.data();
	p.dstWidth = (uint16)c.w;
	p.dstHeight = (uint16)c.h;
	p.dstPitch = (uint16)c.w;
	p.x = x;
	p.y = y;
	p.src = lines.data();
	p.srcSize = (uint32)lines.size();
	p.srcWidth = pic.width;
	p.srcHeight = pic.height;
	p.scaleX = p.scaleY = 255;
	return p;
}

// The first pixel of the canvas that differs from the picture placed at
// (x, y) over the background (255 in the picture is transparent), or "".
std::string firstWrong(const Canvas &c, const Picture &pic, int x, int y, bool mirror = false) {
	for (int cy = 0; cy < c.h; cy++) {
		for (int cx = 0; cx < c.w; cx++) {
			const int px = cx - x, py = cy - y;
			byte want = kBackground;
			if (px >= 0 && px < pic.width && py >= 0 && py < pic.height) {
				const byte p = pic.at(mirror ? pic.width - 1 - px : px, py);
				if (p != 255)
					want = p;
			}
			if (c.at(cx, cy) != want)
				return "(" + std::to_string(cx) + ", " + std::to_string(cy) + "): " + std::to_string(c.at(cx, cy)) +
				       " instead of " + std::to_string(want);
		}
	}
	return "";
}

TEST(KlermBomp, DrawingClipsToTheDestinationOnEverySide) {
	Picture pic = KlermTest::detailedPicture(24, 12, 8, 21);
	const std::vector<byte> lines = KlermTest::bompLines(pic);
	// Mirroring turns the order of the runs, not of a literal run's bytes:
	// lines of one-pixel runs show the picture flipped.
	std::vector<byte> singles;
	for (int y = 0; y < pic.height; y++) {
		singles.insert(singles.end(), {(byte)(2 * pic.width), 0});
		for (int x = 0; x < pic.width; x++)
			singles.insert(singles.end(), {0x00, pic.at(x, y)});
	}
	struct Case {
		int x, y;
		bool mirror;
	};
	const Case cases[] = {{0, 0, false}, {-3, -2, false}, {20, 9, false}, {5, 3, true}, {-7, 4, true},
	                      {40, 0, false}, {0, -20, false}};
	for (const Case &c : cases) {
		Canvas canvas(32, 16);
		Klerm::BompDrawParams p = params(canvas, c.mirror ? singles : lines, pic, c.x, c.y);
		p.mirror = c.mirror;
		Klerm::drawBomp(p);
		EXPECT_EQ("", firstWrong(canvas, pic, c.x, c.y, c.mirror)) << "at (" << c.x << ", " << c.y << ")";
	}
}

TEST(KlermBomp, AMaskHidesPixelsFromTheFirstVisibleColumnOn) {
	Picture pic = KlermTest::detailedPicture(16, 4, 7, 5);  // no 255 in it
	const std::vector<byte> lines = KlermTest::bompLines(pic);
	Canvas canvas(24, 4);
	// Three mask bytes a row: canvas columns 0..23; column c hidden when its
	// bit is set.
	std::vector<byte> mask(3 * 4, 0);
	auto hidden = [](int column, int row) { return (column * 3 + row) % 4 == 0; };
	for (int row = 0; row < 4; row++)
		for (int column = 0; column < 24; column++)
			if (hidden(column, row))
				mask[row * 3 + column / 8] |= (byte)(0x80 >> (column % 8));
	// Drawn at x = -3: source column 3 lands on canvas column 0, whose mask
	// bit is the first of its row.
	Klerm::BompDrawParams p = params(canvas, lines, pic, -3, 0);
	p.maskPtr = mask.data();
	p.maskPitch = 3;
	Klerm::drawBomp(p);
	int wrong = 0;
	for (int row = 0; row < 4; row++)
		for (int column = 0; column < 24; column++) {
			const int source = column + 3;
			const byte want = source < 16 && !hidden(column, row) ? pic.at(source, row) : kBackground;
			wrong += canvas.at(column, row) != want;
		}
	EXPECT_EQ(0, wrong);
}

TEST(KlermBomp, ScalingKeepsThePixelsAndLinesItsSkipMasksKeep) {
	Picture pic = KlermTest::detailedPicture(64, 40, 7, 8);
	const std::vector<byte> lines = KlermTest::bompLines(pic);
	for (int scale : {255, 200, 128, 60}) {
		Canvas canvas(80, 50);
		Klerm::BompDrawParams p = params(canvas, lines, pic, 2, 1);
		p.scaleX = p.scaleY = (byte)scale;
		Klerm::drawBomp(p);
		// What is drawn: the picture's columns and lines whose skip bits are
		// clear, packed together.
		byte columnsMask[8], linesMask[5];
		std::vector<int> columns, rows;
		if (scale == 255) {
			for (int i = 0; i < 64; i++)
				columns.push_back(i);
			for (int i = 0; i < 40; i++)
				rows.push_back(i);
		} else {
			const int keptColumns = Klerm::bompBuildScaleMask(columnsMask, 64, (byte)scale);
			const int keptLines = Klerm::bompBuildScaleMask(linesMask, 40, (byte)scale);
			for (int i = 0; i < 64; i++)
				if (!(columnsMask[i / 8] & (0x80 >> (i % 8))))
					columns.push_back(i);
			for (int i = 0; i < 40; i++)
				if (!(linesMask[i / 8] & (0x80 >> (i % 8))))
					rows.push_back(i);
			EXPECT_EQ(keptColumns, (int)columns.size()) << scale;
			EXPECT_EQ(keptLines, (int)rows.size()) << scale;
			// A lower scale keeps fewer: about scale / 256 of them.
			EXPECT_NEAR(64 * scale / 256, keptColumns, 5) << scale;
		}
		int wrong = 0;
		for (int y = 0; y < 50; y++)
			for (int x = 0; x < 80; x++) {
				const int cx = x - 2, cy = y - 1;
				byte want = kBackground;
				if (cx >= 0 && cx < (int)columns.size() && cy >= 0 && cy < (int)rows.size())
					want = pic.at(columns[cx], rows[cy]);
				wrong += canvas.at(x, y) != want;
			}
		EXPECT_EQ(0, wrong) << "scale " << scale;
	}
}

TEST(KlermBomp, RemapsAndShadowModesChangeWhatIsWritten) {
	Picture pic(4, 1);
	pic.pixels = {13, 3, 255, 40};
	const std::vector<byte> lines = KlermTest::bompLines(pic);
	std::vector<byte> shadow(8 * 256);
	for (int t = 0; t < 8; t++)
		for (int c = 0; c < 256; c++)
			shadow[t * 256 + c] = (byte)(c / 2 + t);
	struct Case {
		const char *what;
		int mode;
		bool remap;
		std::vector<byte> want;  // over a background of 100
	};
	const Case cases[] = {
		{"mode 0 paints", 0, false, {13, 3, 100, 40}},
		// 13 darkens what lies under it through the table.
		{"mode 1 darkens under 13", 1, false, {50, 3, 100, 40}},
		// Colours below 8 pick their own table: 3 gives 100 / 2 + 3.
		{"mode 3 picks a table", 3, false, {13, 53, 100, 40}},
		// The actor palette maps every colour; its 255 stays transparent.
		{"an actor palette", 0, true, {14, 4, 100, 41}},
	};
	for (const Case &c : cases) {
		Canvas canvas(4, 1);
		canvas.pixels.assign(4, 100);
		std::vector<byte> actorPalette(256);
		for (int i = 0; i < 256; i++)
			actorPalette[i] = (byte)(i + 1);
		Klerm::BompDrawParams p = params(canvas, lines, pic, 0, 0);
		p.shadowMode = (uint16)c.mode;
		p.shadowPalette = shadow.data();
		p.actorPalette = c.remap ? actorPalette.data() : nullptr;
		Klerm::drawBomp(p);
		EXPECT_EQ(c.want, canvas.pixels) << c.what;
		if (c.remap) {
			EXPECT_EQ(255, actorPalette[255]);
		}
	}
	Canvas canvas(4, 1);
	Klerm::BompDrawParams p = params(canvas, lines, pic, 0, 0);
	p.shadowMode = 2;
	EXPECT_EXIT(Klerm::drawBomp(p), testing::ExitedWithCode(1), "Unknown shadow mode 2");
}

TEST(KlermBomp, DataCutShortDrawsOnlyTheLinesItHolds) {
	Picture pic = KlermTest::detailedPicture(20, 10, 7, 12);
	std::vector<byte> lines = KlermTest::bompLines(pic);
	// The last line's runs cut in half, the image then ends.
	lines.resize(lines.size() - 6);
	Canvas canvas(20, 10);
	Klerm::drawBomp(params(canvas, lines, pic, 0, 0));
	int wrong = 0;
	for (int y = 0; y < 9; y++)
		for (int x = 0; x < 20; x++)
			wrong += canvas.at(x, y) != pic.at(x, y);
	EXPECT_EQ(0, wrong);
	// An image too wide for the line buffer is not drawn.
	Picture wide(1100, 1);
	std::vector<byte> wideLines = KlermTest::bompLines(wide);
	Canvas big(1100, 1);
	Klerm::drawBomp(params(big, wideLines, wide, 0, 0));
	EXPECT_EQ(std::vector<byte>(1100, kBackground), big.pixels);
}

} // End of anonymous namespace
