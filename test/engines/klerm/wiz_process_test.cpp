// What the HE scripts do with images through the parameter record:
// capture, new images, files, remapping, painting and flood fill; the
// polygons; the image queries.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/he/floodfill_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/debug_capture.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/engines/klerm/wiz_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"

#include "common/file.h"

#include <functional>
#include <string.h>
#include <string>
#include <vector>

using namespace Klerm;

namespace {

bool sameRect(const Common::Rect &a, int l, int t, int r, int b) {
	return a.left == l && a.top == t && a.right == r && a.bottom == b;
}

WizParameters params(int resNum, int mode, int flags = 0) {
	static WizParameters p;
	p = WizParameters();
	p.img.resNum = resNum;
	p.processMode = mode;
	p.processFlags = flags;
	return p;
}

// The pixels of an uncompressed image made by the rig's tests.
std::vector<byte> pixelsOf(HEImageRig &rig, int n, int w, int h) {
	const WizBlock wizd = rig.wiz->stateBlock(MKTAG('W', 'I', 'Z', 'D'), n, 0);
	return std::vector<byte>(wizd.data, wizd.data + w * h);
}

int canvas(HEImageRig &rig, int w, int h, byte fill = 0) {
	KlermTest::Picture p(w, h);
	std::fill(p.pixels.begin(), p.pixels.end(), fill);
	return rig.addImage(KlermTest::WizImage(p).bytes());
}

// A failed assertion names its condition, then the source file and line in
// parentheses.
std::string assertion(const char *condition) {
	return std::string("Assertion failed ") + condition + " \\([^,]+, [0-9]+\\)";
}

// An AWIZ resource of the given blocks only.
std::vector<byte> awizOf(bool header, bool pixels) {
	ByteWriter w;
	w.tag("AWIZ").be32(8 + (header ? 20 : 0) + (pixels ? 12 : 0));
	if (header)
		w.tag("WIZH").be32(20).le32(0).le32(2).le32(2);
	if (pixels)
		w.tag("WIZD").be32(12).le32(0);
	return w.bytes();
}

} // namespace

TEST(KlermWizProcessing, EmptyImagesTakeTheirSizeAndSpot) {
	HEImageRig rig;
	WizParameters p = params(3, 8);
	rig.wiz->processWizImage(&p);
	int32 w, h, x, y;
	rig.wiz->getImageSize(3, 0, w, h);
	rig.wiz->getImageSpot(3, 0, x, y);
	EXPECT_EQ(640, w);
	EXPECT_EQ(480, h);
	EXPECT_EQ(0, x);
	EXPECT_EQ(0, rig.e->_klermVars[119]);
	p = params(4, 8, kWPFPosition | kWPFImageWidth | kWPFImageHeight);
	p.img.x1 = 3;
	p.img.y1 = 4;
	p.imageWidth = 5;
	p.imageHeight = 2;
	rig.wiz->processWizImage(&p);
	rig.wiz->getImageSpot(4, 0, x, y);
	EXPECT_EQ(3, x);
	EXPECT_EQ(4, y);
	EXPECT_EQ(std::vector<byte>(10, 0), pixelsOf(rig, 4, 5, 2));
	EXPECT_EQ(5 * 2 + 1096u, rig.image(4).size());
	// A size no image can have is refused.
	p = params(5, 8, kWPFImageWidth | kWPFImageHeight);
	p.imageWidth = 100000;
	p.imageHeight = 100000;
	rig.wiz->processWizImage(&p);
	EXPECT_EQ(-1, rig.e->_klermVars[119]);
	EXPECT_TRUE(rig.image(5).empty());
}

// An empty image the store cannot give is reported in variable 119 and
// the image is marked modified all the same.
TEST(KlermWizProcessing, AnEmptyImageTheStoreRefusesIsStillMarkedModified) {
	HEImageRig rig;
	const struct {
		int n, w, h;
	} cases[] = {{5, 100000, 100000}, {6, 5000, 4000}};
	for (const auto &c : cases) {
		ASSERT_FALSE(rig.e->_res->isModified(rtImage, c.n));
		WizParameters p = params(c.n, 8, kWPFImageWidth | kWPFImageHeight);
		p.imageWidth = c.w;
		p.imageHeight = c.h;
		rig.wiz->processWizImage(&p);
		EXPECT_EQ(-1, rig.e->_klermVars[119]) << c.w << "x" << c.h;
		EXPECT_TRUE(rig.image(c.n).empty()) << c.w << "x" << c.h;
		EXPECT_TRUE(rig.e->_res->isModified(rtImage, c.n)) << c.w << "x" << c.h;
	}
}

TEST(KlermWizProcessing, ACaptureHoldsTheScreenArea) {
	HEImageRig rig;
	rig.fillScreen(9, 4);
	*rig.e->_virtScreens[kMainVirtScreen].getPixels(10, 20) = 33;
	// Compression 1 of 1 x 1: count 2, code 0, the pixel.
	rig.wiz->captureWizImage(6, Common::Rect(10, 20, 11, 21), false, 1);
	const WizBlock wizd = rig.wiz->stateBlock(MKTAG('W', 'I', 'Z', 'D'), 6, 0);
	ASSERT_TRUE(wizd);
	EXPECT_EQ(4u, wizd.size);
	EXPECT_EQ((std::vector<byte>{2, 0, 0, 33}), std::vector<byte>(wizd.data, wizd.data + 4));
	// From the background, uncompressed, cut to the screen.
	rig.wiz->captureWizImage(7, Common::Rect(310, 195, 400, 300), true, 0);
	int32 w, h;
	rig.wiz->getImageSize(7, 0, w, h);
	EXPECT_EQ(10, w);
	EXPECT_EQ(5, h);
	EXPECT_EQ(std::vector<byte>(50, 4), pixelsOf(rig, 7, 10, 5));
	// An area off the screen leaves the image as it was.
	const std::vector<byte> before = rig.image(7);
	rig.wiz->captureWizImage(7, Common::Rect(400, 0, 500, 10), false, 1);
	EXPECT_EQ(before, rig.image(7));
	// Drawn back, the captured run-length image is the screen again.
	rig.wiz->captureWizImage(8, Common::Rect(0, 0, 40, 30), false, 1);
	rig.fillScreen(0, 0);
	rig.wiz->drawWizImage(8, 0, 0, 0, 0, 0, 0, 0, kWIFForeground, 0, 0);
	EXPECT_EQ(9, rig.screen(39, 29));
	EXPECT_EQ(33, rig.screen(10, 20));
}

TEST(KlermWizProcessing, PaintingModesStayInTheImageAndItsBox) {
	struct Case {
		int mode, flags;
		int16 fillBox[4]; // left, top, right, bottom: a line's ends
		int16 box[4];
		std::vector<int> painted; // x, y pairs
	};
	const Case cases[] = {
	    {9, kWPFFillBox, {2, 2, 5, 4}, {}, {2, 2, 3, 2, 4, 2, 2, 3, 3, 3, 4, 3}},
	    {10, kWPFFillBox, {0, 0, 4, 2}, {}, {0, 0, 1, 0, 2, 1, 3, 1, 4, 2}},
	    {10, kWPFFillBox, {9, 9, 8, 5}, {}, {9, 9, 9, 8, 9, 7, 8, 6, 8, 5}},
	    {11, kWPFFillBox, {7, 1, 7, 1}, {}, {7, 1}},
	    {11, kWPFFillBox, {12, 1, 12, 1}, {}, {}},
	    {9, kWPFFillBox | kWPFClipBox, {0, 0, 10, 10}, {8, 8, 30, 30}, {8, 8, 9, 8, 8, 9, 9, 9}},
	};
	for (const Case &c : cases) {
		HEImageRig rig;
		const int n = canvas(rig, 10, 10);
		WizParameters p = params(n, c.mode, c.flags | kWPFFillColor);
		p.fillColor = 7;
		p.fillBox.left = c.fillBox[0], p.fillBox.top = c.fillBox[1];
		p.fillBox.right = c.fillBox[2], p.fillBox.bottom = c.fillBox[3];
		p.box.left = c.box[0], p.box.top = c.box[1], p.box.right = c.box[2], p.box.bottom = c.box[3];
		rig.wiz->processWizImage(&p);
		std::vector<byte> want(100, 0);
		for (size_t i = 0; i < c.painted.size(); i += 2)
			want[c.painted[i + 1] * 10 + c.painted[i]] = 7;
		EXPECT_EQ(want, pixelsOf(rig, n, 10, 10)) << c.mode << " " << c.fillBox[0] << "," << c.fillBox[1];
		EXPECT_TRUE(rig.e->_res->isModified(rtImage, n));
	}
	// A box that misses the image changes nothing and marks nothing; the
	// colour without its flag is variable 93.
	HEImageRig rig;
	const int n = canvas(rig, 10, 10);
	WizParameters p = params(n, 9, kWPFClipBox);
	p.box = Common::Rect(20, 20, 30, 30);
	rig.wiz->processWizImage(&p);
	EXPECT_FALSE(rig.e->_res->isModified(rtImage, n));
	rig.e->_klermVars[93] = 12;
	p = params(n, 9);
	rig.wiz->processWizImage(&p);
	EXPECT_EQ(std::vector<byte>(100, 12), pixelsOf(rig, n, 10, 10));
}

// The line and pixel modes without their points still run the common part
// of painting first: a clip box that misses the image ends the call before
// the marking, and a compressed image stops the game.
TEST(KlermWizProcessingDeathTest, LineAndPixelModesWithoutPointsStillCheckTheImageAndBox) {
	for (int mode : {10, 11}) {
		HEImageRig rig;
		const int n = canvas(rig, 10, 10);
		WizParameters p = params(n, mode, kWPFClipBox);
		p.box = Common::Rect(20, 20, 30, 30);
		rig.wiz->processWizImage(&p);
		EXPECT_FALSE(rig.e->_res->isModified(rtImage, n)) << mode;
		const int rle = rig.addImage(KlermTest::WizImage(KlermTest::Picture(2, 2)).rle(5).bytes());
		p = params(rle, mode);
		EXPECT_DEATH(rig.wiz->processWizImage(&p), "Assertion failed c == 0") << mode;
	}
}

TEST(KlermWizProcessing, RemapPairsChangeOnlyTheirColours) {
	HEImageRig rig;
	KlermTest::WizImage img{KlermTest::Picture(2, 1)};
	img.rmap.assign(256, 0);
	for (int i = 0; i < 256; i++)
		img.rmap[i] = (byte)i;
	const int n = rig.addImage(img.bytes());
	WizParameters p = params(n, 6);
	p.remapNum = 2;
	p.remapIndex[0] = 3;
	p.remapIndex[1] = 200;
	p.remapColor[3] = 40;
	p.remapColor[200] = 41;
	p.remapColor[4] = 99;
	rig.wiz->processWizImage(&p);
	const WizBlock rmap = rig.wiz->stateBlock(MKTAG('R', 'M', 'A', 'P'), n, 0);
	EXPECT_EQ(0x01234567u, READ_BE_UINT32(rmap.data));
	EXPECT_EQ(40, rmap.data[4 + 3]);
	EXPECT_EQ(41, rmap.data[4 + 200]);
	EXPECT_EQ(4, rmap.data[4 + 4]);
}

TEST(KlermWizProcessing, ImageFilesLoadAndSave) {
	HEImageRig rig;
	TempDir dir("wizfiles");
	Common::File::addDefaultDirectory(dir.path().c_str());
	rig.e->VAR_GAME_LOADED = 201;
	KlermTest::Picture pic(3, 3);
	pic.at(1, 1) = 44;
	const std::vector<byte> awiz = KlermTest::WizImage(pic).bytes();
	std::vector<byte> file = awiz;
	file.insert(file.end(), 7, 0xAA); // bytes after the block are not read
	dir.writeFile("pic.awz", std::string(file.begin(), file.end()));
	dir.writeFile("bad.awz", "RIFF....");
	std::vector<byte> cut = awiz;
	cut.resize(cut.size() - 5);
	dir.writeFile("cut.awz", std::string(cut.begin(), cut.end()));
	struct Case {
		const char *name;
		int result;
	};
	const Case cases[] = {
	    {"c:\\games\\pic.awz", 0}, {"bad.awz", -1}, {"missing.awz", -3}, {"cut.awz", -1}, {"../pic.awz", -3},
	};
	for (const Case &c : cases) {
		WizParameters p = params(9, 3, kWPFUseFile);
		strcpy((char *)p.fileName, c.name);
		rig.wiz->processWizImage(&p);
		EXPECT_EQ(c.result, rig.e->_klermVars[119]) << c.name;
		EXPECT_EQ(c.result, rig.e->_klermVars[201]) << c.name;
		if (c.result == 0) {
			EXPECT_EQ(awiz, rig.image(9));
		}
	}
	// Without the file flag nothing happens.
	rig.e->_klermVars[119] = 55;
	WizParameters none = params(9, 3);
	rig.wiz->processWizImage(&none);
	EXPECT_EQ(55, rig.e->_klermVars[119]);
	// Writing modes 1 and 2 only report -1.
	WizParameters save = params(9, 4, kWPFUseFile);
	save.fileWriteMode = 1;
	strcpy((char *)save.fileName, "out.awz");
	rig.wiz->processWizImage(&save);
	EXPECT_EQ(-1, rig.e->_klermVars[119]);
}

// The image file a script names is read from the game's folders and written
// into the save folder only: on a Macintosh game as on a Windows one, a
// "\" separates like "/", and a ".." part or a drive is refused (-3).
TEST(KlermWizProcessing, ImageFileNamesStayInsideTheirFolders) {
	KlermTest::Picture pic(2, 2), other(3, 3);
	const std::vector<byte> awiz = KlermTest::WizImage(pic).bytes();
	const std::vector<byte> outside = KlermTest::WizImage(other).bytes();
	struct Case {
		const char *name;
		Common::Platform platform;
		int result;
	} cases[] = {
		{"pic.awz", Common::kPlatformMacintosh, 0},
		{"Game:pic.awz", Common::kPlatformMacintosh, 0},
		{"..\\outside.awz", Common::kPlatformMacintosh, -3},
		{"game\\..\\..\\outside.awz", Common::kPlatformMacintosh, -3},
		{"..\\outside.awz", Common::kPlatformWindows, -3},
		{"D:\\pic.awz", Common::kPlatformWindows, -3},
		{"zivezez.ini", Common::kPlatformWindows, -3},
	};
	for (const Case &c : cases) {
		HEImageRig rig;
		TempDir dir("wiznames");
		dir.writeFile("outside.awz", std::string(outside.begin(), outside.end()));
		dir.writeFile("game/pic.awz", std::string(awiz.begin(), awiz.end()));
		dir.writeFile("game/Game/pic.awz", std::string(awiz.begin(), awiz.end()));
		dir.writeFile("game/D:/pic.awz", std::string(awiz.begin(), awiz.end()));
		dir.writeFile("game/zivezez.ini", std::string(awiz.begin(), awiz.end()));
		dir.makeDir("saves");
		dir.makeDir("saves/Game");
		Common::File::resetDefaultDirectories();
		Common::File::addDefaultDirectory(dir.file("game").c_str());
		Common::ConfigManager::instance().set("savepath", dir.file("saves").c_str(),
		                                      Common::ConfigManager::kTransientDomain);
		DefaultSaveFileManager saves;
		rig.system.setSavefileManager(&saves);
		rig.e->_game.platform = c.platform;
		rig.e->VAR_GAME_LOADED = 201;
		const bool mac = c.platform == Common::kPlatformMacintosh;

		WizParameters load = params(9, 3, kWPFUseFile);
		strcpy((char *)load.fileName, c.name);
		rig.wiz->processWizImage(&load);
		EXPECT_EQ(c.result, rig.e->_klermVars[119]) << c.name << (mac ? " on a Macintosh" : "");

		const int source = rig.addImage(awiz);
		WizParameters save = params(source, 4, kWPFUseFile);
		save.fileWriteMode = 0;
		strcpy((char *)save.fileName, c.name);
		rig.wiz->processWizImage(&save);
		EXPECT_EQ(c.result, rig.e->_klermVars[119]) << c.name << (mac ? " on a Macintosh" : "");
		rig.system.setSavefileManager(nullptr);
		Common::File::resetDefaultDirectories();
		EXPECT_EQ(outside, dir.readFile(std::string("outside.awz"))) << c.name;
		EXPECT_FALSE(dir.exists("saves/..\\outside.awz")) << c.name;
	}
}

TEST(KlermWizFloodFill, FillsTheConnectedAreaOnly) {
	// A ring of 1 on 0 at rows 1..5, columns 1..5, a pixel of 1 inside at
	// (3, 3): filling from (2, 2) paints the inside around it, not outside.
	const int W = 8, H = 7;
	std::vector<byte> pix(W * H, 0);
	for (int i = 1; i <= 5; i++) {
		pix[1 * W + i] = pix[5 * W + i] = 1;
		pix[i * W + 1] = pix[i * W + 5] = 1;
	}
	pix[3 * W + 3] = 1;
	pix[1 * W + 1] = 0; // a gap at the corner does not leak (no diagonals)
	std::vector<byte> p1 = pix;
	FloodFillState *ffs = newFloodFillState(p1.data(), W, H, W, Common::Rect(0, 0, W - 1, H - 1), 0, 9);
	floodFillScan(2, 2, ffs);
	EXPECT_TRUE(sameRect(ffs->dstBox, 2, 2, 4, 4));
	deleteFloodFillState(ffs);
	for (int y = 0; y < H; y++)
		for (int x = 0; x < W; x++) {
			const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 4 && !(x == 3 && y == 3);
			EXPECT_EQ(inside ? 9 : pix[y * W + x], p1[y * W + x]) << x << "," << y;
		}
	// A box smaller than the area keeps the pixels outside it.
	std::vector<byte> p2(W * H, 0);
	ffs = newFloodFillState(p2.data(), W, H, W, Common::Rect(2, 1, 4, 3), 0, 9);
	floodFillScan(3, 2, ffs);
	deleteFloodFillState(ffs);
	for (int y = 0; y < H; y++)
		for (int x = 0; x < W; x++)
			EXPECT_EQ(x >= 2 && x <= 4 && y >= 1 && y <= 3 ? 9 : 0, p2[y * W + x]) << x << "," << y;
}

TEST(KlermWizFloodFill, AComblikeAreaNeedsMoreSpansThanTheTableStartsWith) {
	// Teeth every other column hanging from a bar: the fill from the top
	// keeps a span pending per tooth, far more than twice the height.
	const int W = 301, H = 4;
	std::vector<byte> pix(W * H, 1);
	for (int x = 0; x < W; x++)
		pix[x] = 0;
	for (int y = 1; y < H; y++)
		for (int x = 0; x < W; x += 2)
			pix[y * W + x] = 0;
	FloodFillState *ffs = newFloodFillState(pix.data(), W, H, W, Common::Rect(0, 0, W - 1, H - 1), 0, 9);
	floodFillScan(150, 0, ffs);
	deleteFloodFillState(ffs);
	int left = 0;
	for (byte c : pix)
		left += c == 0;
	EXPECT_EQ(0, left);
}

TEST(KlermWizFloodFill, OnTheScreenAndInImages) {
	HEImageRig rig(90);
	rig.fillScreen(3, 3);
	Klerm::KlermEngine_v90he *e90 = (Klerm::KlermEngine_v90he *)rig.e.get();
	FloodFillParameters ffp;
	ffp.box = Common::Rect(0, 0, 319, 199);
	ffp.x = 10;
	ffp.y = 10;
	ffp.flags = 6;
	rig.e->_klermVars[119] = 0;
	e90->floodFill(&ffp);
	EXPECT_EQ(6, rig.screen(319, 199));
	EXPECT_EQ(3, rig.background(0, 0));
	EXPECT_EQ(1, rig.e->_klermVars[119]);
	// The seed has the fill colour already, or lies off the screen.
	rig.e->_klermVars[119] = 0;
	e90->floodFill(&ffp);
	EXPECT_EQ(1, rig.e->_klermVars[119]);
	ffp.x = -4;
	ffp.flags = 0x8000 | 8;
	e90->floodFill(&ffp);
	EXPECT_EQ(3, rig.background(0, 0));
	// Into the background, shown when restored.
	ffp.x = 0;
	e90->floodFill(&ffp);
	EXPECT_EQ(8, rig.background(5, 5));
	EXPECT_EQ(8, rig.screen(5, 5));
	// A box turned inside out still limits each scan by its own edge: the
	// left scan stops at its left, the right scan at its right.
	rig.fillScreen(3, 3);
	ffp.box.left = 10;
	ffp.box.right = 5;
	ffp.x = 12;
	ffp.y = 50;
	ffp.flags = 6;
	e90->floodFill(&ffp);
	for (int x = 0; x < 20; x++)
		EXPECT_EQ(x >= 10 && x <= 12 ? 6 : 3, rig.screen(x, 50)) << x;
	for (int y = 0; y < 200; y++) {
		EXPECT_EQ(3, rig.screen(9, y)) << y;
		EXPECT_EQ(3, rig.screen(13, y)) << y;
	}
	// An image fill, limited by the image.
	const int n = canvas(rig, 6, 6, 2);
	WizParameters p = params(n, 12, kWPFFillBox | kWPFFillColor);
	p.fillBox = Common::Rect(1, 1, 1, 1);
	p.fillColor = 4;
	rig.wiz->processWizImage(&p);
	EXPECT_EQ(std::vector<byte>(36, 4), pixelsOf(rig, n, 6, 6));
}

// A screen fill that paints nothing traces the empty painted box: whether
// the seed already has the fill colour or lies outside the fill's box.
TEST(KlermWizFloodFill, AFillThatPaintsNothingTracesTheEmptyBox) {
	HEImageRig rig(90);
	rig.fillScreen(3, 3);
	Klerm::KlermEngine_v90he *e90 = (Klerm::KlermEngine_v90he *)rig.e.get();
	const struct {
		const char *name;
		int flags;
		Common::Rect box;
	} cases[] = {
	    {"seed of the fill colour", 3, Common::Rect(0, 0, 319, 199)},
	    {"seed outside the box", 6, Common::Rect(0, 0, 10, 10)},
	};
	for (const auto &c : cases) {
		FloodFillParameters ffp;
		ffp.box = c.box;
		ffp.x = 50;
		ffp.y = 50;
		ffp.flags = c.flags;
		const std::string out = KlermTest::debugOutput(5, 0, [&] { e90->floodFill(&ffp); });
		EXPECT_NE(std::string::npos, out.find("floodFill() dirty_rect 12345, 12345, -12345, -12345")) << c.name << ": " << out;
		EXPECT_EQ(3, rig.screen(50, 50)) << c.name;
	}
}

// A fill into the background shows the whole painted area once it is
// restored, its last column and row included: a single pixel, a single
// row, and an area reaching the screen's last column and row.
TEST(KlermWizFloodFill, ABackgroundFillShowsEveryPaintedPixel) {
	struct Case {
		const char *name;
		int left, top, right, bottom; // the area of colour 4, edges included
	};
	const Case cases[] = {
	    {"one pixel", 40, 30, 40, 30},
	    {"one row", 40, 30, 47, 30},
	    {"to the screen's last column and row", 300, 180, 319, 199},
	};
	for (const Case &c : cases) {
		HEImageRig rig(90);
		rig.fillScreen(3, 3);
		Klerm::VirtScreen &vs = rig.e->_virtScreens[Klerm::kMainVirtScreen];
		for (int y = c.top; y <= c.bottom; y++)
			for (int x = c.left; x <= c.right; x++)
				*vs.getBackPixels(x, y) = 4;
		FloodFillParameters ffp;
		ffp.box = Common::Rect(0, 0, 319, 199);
		ffp.x = c.left;
		ffp.y = c.top;
		ffp.flags = 0x8000 | 8;
		((Klerm::KlermEngine_v90he *)rig.e.get())->floodFill(&ffp);
		for (int y = c.top; y <= c.bottom; y++)
			for (int x = c.left; x <= c.right; x++) {
				ASSERT_EQ(8, rig.background(x, y)) << c.name << " " << x << "," << y;
				EXPECT_EQ(8, rig.screen(x, y)) << c.name << " " << x << "," << y;
			}
		// Around the area the screen keeps what it showed.
		EXPECT_EQ(3, rig.screen(c.left - 1, c.top - 1)) << c.name;
	}
}

// An image flood fill without its seed point does nothing at all: the
// image keeps its pixels and is not marked as changed.
TEST(KlermWizFloodFill, AnImageFillWithoutItsSeedLeavesTheImageUnmarked) {
	HEImageRig rig;
	const int n = canvas(rig, 6, 6, 2);
	ASSERT_FALSE(rig.e->_res->isModified(rtImage, n));
	WizParameters p = params(n, 12, kWPFFillColor);
	p.fillColor = 4;
	rig.wiz->processWizImage(&p);
	EXPECT_EQ(std::vector<byte>(36, 2), pixelsOf(rig, n, 6, 6));
	EXPECT_FALSE(rig.e->_res->isModified(rtImage, n));
}

// An image fill needs an uncompressed image with its header and pixels;
// each missing piece is a failed assertion.
TEST(KlermWizFloodFillDeathTest, ImageFillsOnImagesThatCannotServeFailAssertions) {
	HEImageRig rig;
	KlermTest::Picture pic(2, 2);
	const int rle = rig.addImage(KlermTest::WizImage(pic).rle(5).bytes());
	const int noHeader = rig.addImage(awizOf(false, true));
	const int noPixels = rig.addImage(awizOf(true, false));
	const struct {
		int image;
		const char *condition;
	} rows[] = {{rle, "c == 0"}, {noHeader, "wizh"}, {noPixels, "wizd"}};
	for (const auto &row : rows) {
		WizParameters p = params(row.image, 12, kWPFFillBox);
		p.fillBox = Common::Rect(0, 0, 1, 1);
		EXPECT_DEATH(rig.wiz->processWizImage(&p), assertion(row.condition)) << row.condition;
	}
}

TEST(KlermWizPolygons, PointsInsideOnEdgesAndOutside) {
	HEImageRig rig;
	Wiz &wiz = *rig.wiz;
	wiz.polygonStore(1, false, 0, 0, 10, 0, 10, 10, 0, 10);
	wiz.polygonStore(2, false, 0, 0, 10, 10, 0, 10, 0, 0);
	EXPECT_TRUE(sameRect(wiz._polygons[0].bound, 0, 0, 11, 11));
	struct Case {
		int id, x, y, hit;
	};
	const Case cases[] = {
	    {1, 5, 5, 1}, {1, 10, 5, 1}, {1, 5, 10, 1}, {1, 10, 10, 1}, {1, 11, 5, 0},
	    {2, 5, 5, 0}, {2, 4, 5, 2}, {2, 5, 6, 2}, {2, 0, 5, 2},
	    {0, 4, 5, 1}, // any polygon: the first in the table
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.hit, wiz.hitPolygon(c.id, c.x, c.y)) << c.id << " " << c.x << "," << c.y;
	EXPECT_EQ(1, wiz.isPolygonDefined(2));
	EXPECT_EQ(1, wiz.isPolygonDefined(0)); // a slot is free
	wiz.erasePolygons(5, 3);
	EXPECT_EQ(1, wiz.isPolygonDefined(1));
	wiz.erasePolygons(1, 1);
	EXPECT_EQ(0, wiz.isPolygonDefined(1));
	wiz.polygonStore(3, false, 0, 0, 1, 0, 1, 1, 0, 1);
	EXPECT_EQ(3, wiz._polygons[0].id); // the freed slot is taken first
}

TEST(KlermWizPolygons, RotationTruncates) {
	struct Case {
		int angle, x, y;
	};
	const Case cases[] = {{90, 0, 10}, {-90, 0, -10}, {45, 7, 7}, {180, -10, 0}};
	for (const Case &c : cases) {
		Common::Point p(10, 0);
		Wiz::rotatePolygonPoints(&p, 1, c.angle);
		EXPECT_EQ(c.x, p.x) << c.angle;
		EXPECT_EQ(c.y, p.y) << c.angle;
	}
}

TEST(KlermWizPolygons, RoomPolygonsLoadCheckedAndGoWithTheRoom) {
	HEImageRig rig;
	Wiz &wiz = *rig.wiz;
	wiz.polygonStore(50, false, 0, 0, 1, 0, 1, 1, 0, 1);
	std::vector<byte> pold = KlermTest::polygonData(
	    {{7, {0, 0, 20, 0, 20, 20, 0, 20}}, {8, {-70000, 5, 32000, 5, 32000, 9, -70000, 9}}});
	// A count larger than the block holds stops at what is there.
	WRITE_LE_UINT32(pold.data(), 1000);
	wiz.loadPolygons(pold.data(), (uint32)pold.size());
	EXPECT_EQ(7, wiz.hitPolygon(0, 10, 10));
	// Points beyond 16 bits are clamped.
	EXPECT_EQ(-32768, wiz._polygons[2].vert[0].x);
	EXPECT_EQ(32000, wiz._polygons[2].vert[1].x);
	EXPECT_EQ(8, wiz.hitPolygon(0, 30000, 7));
	wiz.deleteFlaggedPolygons();
	EXPECT_EQ(0, wiz.isPolygonDefined(7));
	EXPECT_EQ(1, wiz.isPolygonDefined(50));
	wiz.loadPolygons(pold.data(), 3);
}

// A room's polygon block is read by the room set-up of the HE 80 games and
// later: an HE 72 room keeps none of the polygons its block lists.
TEST(KlermWizPolygons, RoomPolygonBlocksAreReadFromHE80On) {
	for (int heversion : {72, 80}) {
		HEImageRig rig(heversion);
		std::vector<byte> pold = KlermTest::polygonData({{7, {0, 0, 20, 0, 20, 20, 0, 20}}});
		ByteWriter rmhd;
		rmhd.tag("RMHD").be32(8 + 6).le16(320).le16(200).le16(0);
		ByteWriter polygons;
		polygons.tag("POLD").be32(8 + (uint32)pold.size()).raw(pold);
		ByteWriter room;
		room.tag("ROOM").be32(8 + (uint32)(rmhd.size() + polygons.size())).raw(rmhd.bytes()).raw(polygons.bytes());
		memcpy(rig.e->_res->createResource(rtRoom, 1, (uint32)room.size()), room.data(), room.size());
		rig.e->_roomResource = 1;
		rig.e->initRoomSubBlocks();
		rig.e->resetRoomSubBlocks();
		EXPECT_EQ(heversion >= 80, rig.wiz->isPolygonDefined(7) != 0) << heversion;
	}
}

TEST(KlermWizPolygonsDeathTest, BadPolygonsStopTheGame) {
	HEImageRig rig;
	std::vector<byte> pold = KlermTest::polygonData({{7, {0, 0, 20, 0, 20, 20, 0, 20}}});
	WRITE_LE_UINT32(&pold[8], 3);
	EXPECT_DEATH(rig.wiz->loadPolygons(pold.data(), (uint32)pold.size()), "Illegal polygon with 3 points");
	EXPECT_DEATH(
	    {
		    for (int i = 0; i < 201; i++)
			    rig.wiz->polygonStore(i + 1, false, 0, 0, 1, 0, 1, 1, 0, 1);
	    },
	    "out of polygon slot, max = 200");
}

// The last 16-bit coordinate cannot form a one-pixel box: a room's
// polygon there stops the game as a script's does, it is not moved.
TEST(KlermWizPolygonsDeathTest, ACornerOnTheLastCoordinateStopsTheGame) {
	HEImageRig rig;
	const char *message = "Assertion failed isValidRect\\(\\)";
	EXPECT_DEATH(rig.wiz->polygonStore(4, false, 0, 0, 32767, 0, 20, 20, 0, 20), message);
	for (int axis = 0; axis < 2; axis++) {
		KlermTest::RoomPolygon polygon = {7, {0, 0, 20, 0, 20, 20, 0, 20}};
		polygon.points[2 + axis] = 32767;
		std::vector<byte> pold = KlermTest::polygonData({polygon});
		EXPECT_DEATH(rig.wiz->loadPolygons(pold.data(), (uint32)pold.size()), message) << axis;
	}
}

TEST(KlermWizQueries, PixelsColoursAndHistograms) {
	HEImageRig rig(98);
	rig.useTransparentColor(5);
	KlermTest::Picture pic(6, 2);
	pic.pixels = {5, 5, 20, 21, 21, 21, 30, 5, 5, 5, 5, 31};
	const int rle = rig.addImage(KlermTest::WizImage(pic).rle(5).bytes());
	const int raw = rig.addImage(KlermTest::WizImage(pic).bytes());
	struct Case {
		int x, y, flags, opaque, color;
	};
	const Case cases[] = {
	    {0, 0, 0, 0, 5},  {2, 0, 0, 1, 20}, {4, 0, 0, 1, 21}, {5, 1, 0, 1, 31},
	    {5, 1, kWIFFlipX, 1, 30}, {0, 0, kWIFFlipY, 1, 30}, {6, 0, 0, 0, 5}, {-1, 0, 0, 0, 5},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.opaque, rig.wiz->isWizPixelNonTransparent(rle, 0, c.x, c.y, c.flags)) << c.x << "," << c.y;
		if (!c.flags) {
			EXPECT_EQ(c.color, rig.wiz->getWizPixelColor(rle, 0, c.x, c.y)) << c.x << "," << c.y;
		}
	}
	// Before HE 99 an uncompressed image is never opaque to the test, and
	// its pixels read as the transparent colour.
	EXPECT_EQ(0, rig.wiz->isWizPixelNonTransparent(raw, 0, 2, 0, 0));
	EXPECT_EQ(5, rig.wiz->getWizPixelColor(raw, 0, 2, 0));
	rig.useTransparentColor(9);
	EXPECT_EQ(9, rig.wiz->getWizPixelColor(raw, 0, 2, 0));
	uint32 counts[256];
	ASSERT_TRUE(rig.wiz->countWizColors(rle, 0, 0, 0, 0, 0, counts));
	EXPECT_EQ(0u, counts[5]); // a skipped pixel counts nothing
	ASSERT_TRUE(rig.wiz->countWizColors(raw, 0, 0, 0, 0, 0, counts));
	EXPECT_EQ(1u, counts[5]);
	ASSERT_TRUE(rig.wiz->countWizColors(rle, 0, 3, 0, 100, 1, counts));
	EXPECT_EQ(3u, counts[21]);
	EXPECT_EQ(0u, counts[20]);
	EXPECT_EQ(1u, counts[31]);
	ASSERT_TRUE(rig.wiz->countWizColors(rle, 0, 50, 50, 60, 60, counts));
	EXPECT_EQ(0u, counts[21]);
	HEImageRig rig99(99);
	rig99.useTransparentColor(21);
	const int raw99 = rig99.addImage(KlermTest::WizImage(pic).bytes());
	EXPECT_EQ(1, rig99.wiz->isWizPixelNonTransparent(raw99, 0, 2, 0, 0));
	EXPECT_EQ(0, rig99.wiz->isWizPixelNonTransparent(raw99, 0, 3, 0, 0));
	EXPECT_EQ(20, rig99.wiz->getWizPixelColor(raw99, 0, 2, 0));
	EXPECT_EQ(21, rig99.wiz->getWizPixelColor(raw99, 0, 20, 0));
}

// A skip code of no length where the pixel starts: the queries take the
// pixel as transparent, while the decoders pass over the code and draw the
// run after it.
TEST(KlermWizQueries, ASkipCodeOfNoLengthHidesThePixelAtItsStart) {
	HEImageRig rig(99);
	rig.useTransparentColor(9);
	const std::vector<byte> codes = {0x03, 0x01, 0x06, 7}; // skip 1, skip 0, 2 x colour 7
	ByteWriter wizd;
	wizd.le16((unsigned)codes.size()).raw(codes);
	ByteWriter w;
	w.tag("AWIZ").be32(8 + 20 + 8 + (uint32)wizd.bytes().size());
	w.tag("WIZH").be32(20).le32(1).le32(3).le32(1);
	w.tag("WIZD").be32(8 + (uint32)wizd.bytes().size()).raw(wizd.bytes());
	const int n = rig.addImage(w.bytes());
	struct Case {
		int x, opaque, color;
	};
	const Case cases[] = {{0, 0, 9}, {1, 0, 9}, {2, 1, 7}};
	for (const Case &c : cases) {
		EXPECT_EQ(c.opaque, rig.wiz->isWizPixelNonTransparent(n, 0, c.x, 0, 0)) << c.x;
		EXPECT_EQ(c.color, rig.wiz->getWizPixelColor(n, 0, c.x, 0)) << c.x;
	}
	std::vector<byte> dst(3, 0);
	Wiz::copyWizImage(dst.data(), wizd.bytes().data(), (uint32)wizd.bytes().size(), 3, 1, 0, 0, 3, 1, 0, 0, 0, 0);
	EXPECT_EQ(std::vector<byte>({0, 7, 7}), dst);
}

// The spot query needs its image like every other query; a state
// without SPOT gives (0, 0), a missing image stops the game.
TEST(KlermWizQueriesDeathTest, TheSpotOfAMissingImageStopsTheGame) {
	HEImageRig rig;
	const int n = rig.addImage(KlermTest::WizImage(KlermTest::Picture(2, 2)).bytes());
	int32 x = 7, y = 7;
	rig.wiz->getImageSpot(n, 0, x, y);
	EXPECT_EQ(0, x);
	EXPECT_EQ(0, y);
	EXPECT_DEATH(rig.wiz->getImageSpot(rig.e->_res->num[rtImage], 0, x, y), "Assertion failed dataPtr");
	EXPECT_DEATH(rig.wiz->getImageSpot(0, 0, x, y), "Assertion failed dataPtr");
}

// The queries stop the game on a missing image or header with a failed
// assertion like every other one.
TEST(KlermWizQueriesDeathTest, MissingImagesAndHeadersFailAssertions) {
	HEImageRig rig;
	const int missing = rig.e->_res->num[rtImage];
	const int noHeader = rig.addImage(awizOf(false, true));
	int32 x, y;
	const struct {
		std::function<void()> call;
		const char *condition;
	} rows[] = {
	    {[&] { rig.wiz->getImageStateCount(missing); }, "dataPtr"},
	    {[&] { rig.wiz->getImageSpot(missing, 0, x, y); }, "dataPtr"},
	    {[&] { rig.wiz->getWizImageData(missing, 0, 1); }, "dataPtr"},
	    {[&] { rig.wiz->getWizImageData(noHeader, 0, 0); }, "wizh"},
	};
	for (const auto &row : rows)
		EXPECT_DEATH(row.call(), assertion(row.condition)) << row.condition;
}

TEST(KlermWizProcessing, TheRecordsDrawingTakesOnlyTheValuesItsFlagsMark) {
	// HE 81: a remap table marked ready is used as it stands.
	HEImageRig rig(81);
	KlermTest::Picture pic(2, 1);
	pic.pixels = {20, 21};
	KlermTest::WizImage img(pic);
	img.rmap.assign(256, 0);
	for (int i = 0; i < 256; i++)
		img.rmap[i] = (byte)i;
	const int n = rig.addImage(img.bytes());
	rig.fillScreen(1, 1);
	// Position, flags and remap pairs from the record; the state and the
	// clip box are not marked and not used.
	WizParameters p = params(n, 1, kWPFPosition | kWPFNewFlags | kWPFRemap);
	p.img.x1 = 30;
	p.img.y1 = 40;
	p.img.flags = kWIFForeground;
	p.img.state = 5;
	p.box = Common::Rect(0, 0, 1, 1);
	p.remapNum = 1;
	p.remapIndex[0] = 21;
	p.remapColor[21] = 99;
	rig.wiz->processWizImage(&p);
	EXPECT_EQ(20, rig.screen(30, 40));
	EXPECT_EQ(99, rig.screen(31, 40));
	EXPECT_EQ(1, rig.background(30, 40));
	// While the screen is redrawn whole the record is queued.
	rig.e->_fullRedraw = 1;
	rig.wiz->processWizImage(&p);
	EXPECT_EQ(1, rig.wiz->_imagesNum);
	EXPECT_EQ(30, rig.wiz->_images[0].x1);
	// Modes 7 and 17 only mark the image; 0, 13, 14, 15 do nothing.
	for (int mode : {0, 13, 14, 15, 7, 17}) {
		HEImageRig r;
		const int m = r.addImage(KlermTest::WizImage(pic).bytes());
		WizParameters q = params(m, mode);
		r.wiz->processWizImage(&q);
		EXPECT_EQ(mode == 7 || mode == 17, r.e->_res->isModified(rtImage, m)) << mode;
	}
}

TEST(KlermWizProcessingDeathTest, RequestsTheGamesCannotMakeStopIt) {
	HEImageRig rig;
	KlermTest::Picture pic(2, 1);
	const int n = rig.addImage(KlermTest::WizImage(pic).bytes());
	struct Case {
		int mode, flags;
		const char *message;
	};
	const Case cases[] = {
	    {5, 0, "Unhandled processWizImage mode 5"},
	    {16, 0, "Render Font String"},
	    {18, 0, "Unhandled processWizImage mode 18"},
	    {4, kWPFUseFile, "unhandled fileWriteMode 3"},
	};
	for (const Case &c : cases) {
		WizParameters p = params(n, c.mode, c.flags);
		p.fileWriteMode = 3;
		EXPECT_DEATH(rig.wiz->processWizImage(&p), c.message) << c.mode;
	}
	rig.e->_fullRedraw = 1;
	WizParameters scaled = params(n, 1, kWPFScale);
	EXPECT_DEATH(rig.wiz->processWizImage(&scaled), "Can't do this command in the enter script.");
}

// Remapping and painting need their image and blocks; each missing one,
// and a painting mode on a compressed image, is a failed assertion.
TEST(KlermWizProcessingDeathTest, ImagesThatCannotBeRemappedOrPaintedFailAssertions) {
	HEImageRig rig;
	KlermTest::Picture pic(2, 2);
	const int rle = rig.addImage(KlermTest::WizImage(pic).rle(5).bytes());
	const int noHeader = rig.addImage(awizOf(false, true));
	const int noPixels = rig.addImage(awizOf(true, false));
	const struct {
		int image, mode;
		const char *condition;
	} rows[] = {
	    {rig.e->_res->num[rtImage], 6, "iwiz"},
	    {noPixels, 6, "rmap"},
	    {rle, 9, "c == 0"},
	    {noHeader, 9, "wizh"},
	    {noPixels, 9, "wizd"},
	};
	for (const auto &row : rows) {
		WizParameters p = params(row.image, row.mode);
		EXPECT_DEATH(rig.wiz->processWizImage(&p), assertion(row.condition)) << row.condition;
	}
}

// The pixel block is only looked for where a pixel is to be written: a
// rectangle, line, point or flood seed wholly outside a 2 x 2 image that
// has no pixels paints nothing, stops nothing, and still marks the image.
TEST(KlermWizProcessingDeathTest, PaintingOutsideTheImageNeedsNoPixelBlock) {
	const struct {
		int mode;
		Common::Rect fillBox;
	} rows[] = {
	    {9, Common::Rect(5, 5, 8, 8)},
	    {10, Common::Rect(5, 5, 8, 8)},
	    {11, Common::Rect(5, 5, 6, 6)},
	    {12, Common::Rect(5, 5, 6, 6)},
	};
	for (const auto &row : rows) {
		HEImageRig rig;
		const int noPixels = rig.addImage(awizOf(true, false));
		WizParameters p = params(noPixels, row.mode, kWPFFillBox | kWPFFillColor);
		p.fillColor = 7;
		p.fillBox = row.fillBox;
		// Run apart: a fatal error here would end every other test too.
		EXPECT_EXIT(
		    {
			    rig.wiz->processWizImage(&p);
			    exit(rig.e->_res->isModified(rtImage, noPixels) ? 0 : 1);
		    },
		    ::testing::ExitedWithCode(0), "")
		    << row.mode;
	}
}

TEST(KlermWizProcessing, RunLengthImagesSetAndClearTheirZPlaneBits) {
	HEImageRig rig;
	KlermTest::Picture pic(10, 1);
	pic.pixels = {5, 5, 7, 7, 7, 7, 5, 5, 5, 5};
	const int n = rig.addImage(KlermTest::WizImage(pic).rle(5).bytes());
	// Two planes of a room's mask buffer, 40 bytes a row.
	const uint32 plane = 40 * 200;
	rig.e->_res->createResource(rtBuffer, kZBufferIndex, 2 * plane);
	rig.e->_gdi->_maskPlaneOffsets[1] = plane;
	uint32 size;
	byte *mask = rig.e->zPlaneMask(1, &size);
	ASSERT_NE(nullptr, mask);
	ASSERT_GE(size, 2u);
	rig.fillScreen(1, 1);
	rig.wiz->drawWizImage(n, 0, 8, 0, 0, 0, 0, 0, kWIFZPlaneSet | kWIFForeground, 0, 0);
	EXPECT_EQ(0x3C, mask[1]); // columns 10..13
	EXPECT_EQ(1, rig.screen(10, 0)); // nothing drawn
	mask[1] = 0xFF;
	rig.wiz->drawWizImage(n, 0, 8, 0, 0, 0, 0, 0, kWIFZPlaneClear | kWIFForeground, 0, 0);
	EXPECT_EQ(0xC3, mask[1]);
}
