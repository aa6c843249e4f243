// The images of the HE games: their codecs against a slow reference, the
// packers, drawing onto the screen and into images, the queue of a full
// redraw, damaged images, and the cursor.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/charset.h"
#include "test/engines/klerm/charset_writer.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/engines/klerm/wiz_writer.h"
#include "test/support/byte_writer.h"

#include <random>
#include <vector>

using namespace Klerm;

namespace {

const int kT = 5; // the transparent colour of the tests' run-length images

KlermTest::Picture detailed(int w, int h, unsigned seed) {
	return KlermTest::detailedWizPicture(w, h, seed, kT);
}

std::vector<byte> rows(std::initializer_list<std::vector<byte>> rowCodes) {
	ByteWriter w;
	for (const std::vector<byte> &r : rowCodes)
		w.le16((unsigned)r.size()).raw(r);
	return w.bytes();
}

Common::Rect whole(int w, int h) {
	return Common::Rect(0, 0, w, h);
}

} // namespace

TEST(KlermWizCodecs, RunLengthImagesDrawAsTheReferenceClippedAndFlipped) {
	struct Case {
		int x, y, flags;
		int clipL, clipT, clipR, clipB;
	};
	const Case cases[] = {
	    {10, 10, 0, 0, 0, 200, 120},
	    {-37, 5, 0, 0, 0, 200, 120},
	    {150, -20, 0, 0, 0, 200, 120},
	    {-37, 5, kWIFFlipX, 0, 0, 200, 120},
	    {150, 90, kWIFFlipY, 0, 0, 200, 120},
	    {-3, -4, kWIFFlipX | kWIFFlipY, 0, 0, 200, 120},
	    {20, 20, kWIFFlipX, 33, 25, 61, 70},
	    {20, 20, 0, 200, 0, 300, 120}, // the clip misses the destination
	    {180, 100, kWIFFlipX | kWIFFlipY, 0, 0, 200, 120},
	};
	const KlermTest::Picture pic = detailed(93, 47, 7);
	const std::vector<byte> data = KlermTest::wizRows(pic, kT);
	for (const Case &c : cases) {
		std::vector<byte> got(200 * 120, 1), want(200 * 120, 1);
		const Common::Rect clip(c.clipL, c.clipT, c.clipR, c.clipB);
		Wiz::copyWizImage(got.data(), data.data(), (uint32)data.size(), 200, 120, c.x, c.y, pic.width, pic.height,
		                  &clip, c.flags, 0, 0);
		KlermTest::referenceDraw(want, 200, 120, pic, c.x, c.y, c.flags, c.clipL, c.clipT, c.clipR, c.clipB, kT);
		EXPECT_EQ(want, got) << "at " << c.x << "," << c.y << " flags " << c.flags;
	}
}

TEST(KlermWizCodecs, TableAndBlendDecodersChangeOnlyHowAPixelIsWritten) {
	const KlermTest::Picture pic = detailed(40, 9, 3);
	const std::vector<byte> data = KlermTest::wizRows(pic, kT);
	std::vector<byte> table(256), xmap(65536);
	for (int i = 0; i < 256; i++)
		table[i] = (byte)(255 - i);
	for (int s = 0; s < 256; s++)
		for (int d = 0; d < 256; d++)
			xmap[s * 256 + d] = (byte)(s ^ d);
	std::vector<byte> plain(50 * 12, 9), mapped(50 * 12, 9), blended(50 * 12, 9);
	Wiz::copyWizImage(plain.data(), data.data(), (uint32)data.size(), 50, 12, 4, 2, 40, 9, 0, 0, 0, 0);
	Wiz::copyWizImage(mapped.data(), data.data(), (uint32)data.size(), 50, 12, 4, 2, 40, 9, 0, 0, table.data(), 0);
	Wiz::copyWizImage(blended.data(), data.data(), (uint32)data.size(), 50, 12, 4, 2, 40, 9, 0, 0, table.data(),
	                  xmap.data());
	for (size_t i = 0; i < plain.size(); i++) {
		const bool drawn = plain[i] != 9 || (i % 50 >= 4 && i % 50 < 44 && i / 50 >= 2 && i / 50 < 11 &&
		                                     pic.at(i % 50 - 4, i / 50 - 2) == 9);
		EXPECT_EQ(drawn ? table[plain[i]] : 9, mapped[i]) << i;
		EXPECT_EQ(drawn ? (plain[i] ^ 9) : 9, blended[i]) << i;
	}
}

TEST(KlermWizCodecs, RowAndRunEdges) {
	// A row of count 0 stays untouched under the flips too; 0x01 is a skip
	// of nothing; a literal across the left edge shows its colours right of
	// it, in order.
	const std::vector<byte> data = rows({{0x08, 1, 2, 3}, {}, {0x01, 0x0C, 4, 5, 6, 7}});
	struct Case {
		int x, flags;
		std::vector<byte> want; // 3 rows of 4
	};
	const Case cases[] = {
	    {0, 0, {1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 7}},
	    {-2, 0, {3, 0, 0, 0, 0, 0, 0, 0, 6, 7, 0, 0}},
	    {0, kWIFFlipY, {4, 5, 6, 7, 0, 0, 0, 0, 1, 2, 3, 0}},
	    {0, kWIFFlipX, {0, 3, 2, 1, 0, 0, 0, 0, 7, 6, 5, 4}},
	};
	for (const Case &c : cases) {
		std::vector<byte> dst(12, 0);
		Wiz::copyWizImage(dst.data(), data.data(), (uint32)data.size(), 4, 3, c.x, 0, 4, 3, 0, c.flags, 0, 0);
		EXPECT_EQ(c.want, dst) << c.x << " " << c.flags;
	}
}

TEST(KlermWizCodecs, FlippedImagesShowTheMirroredPart) {
	// 100 wide at x = 50 of a 100-wide destination: source columns 99..50;
	// at x = -30 of 320: source columns 69..0 in columns 0..69.
	KlermTest::Picture pic(100, 1);
	for (int i = 0; i < 100; i++)
		pic.at(i, 0) = (byte)(100 + i);
	const std::vector<byte> data = KlermTest::wizRows(pic, -1);
	std::vector<byte> d1(100, 0), d2(320, 0);
	Wiz::copyWizImage(d1.data(), data.data(), (uint32)data.size(), 100, 1, 50, 0, 100, 1, 0, kWIFFlipX, 0, 0);
	Wiz::copyWizImage(d2.data(), data.data(), (uint32)data.size(), 320, 1, -30, 0, 100, 1, 0, kWIFFlipX, 0, 0);
	for (int i = 50; i < 100; i++)
		EXPECT_EQ(100 + (149 - i), d1[i]);
	for (int i = 0; i < 70; i++)
		EXPECT_EQ(100 + (69 - i), d2[i]);
	EXPECT_EQ(0, d2[70]);
}

TEST(KlermWizCodecs, UncompressedImagesSkipTheirTransparentColourAndSelectTheFlippedPart) {
	KlermTest::Picture pic(6, 2);
	for (int i = 0; i < 12; i++)
		pic.pixels[i] = (byte)(10 + i);
	pic.at(1, 0) = kT;
	std::vector<byte> dst(6 * 2, 0);
	Wiz::copyRawImage(dst.data(), pic.pixels.data(), 12, 6, 2, 0, 0, 6, 2, 0, 0, 0, kT);
	EXPECT_EQ(0, dst[1]);
	EXPECT_EQ(10, dst[0]);
	EXPECT_EQ(21, dst[11]);
	// Placed 2 left of the edge and flipped: the part shown is the left 4
	// columns, in their stored order.
	std::vector<byte> cut(6 * 2, 0);
	Wiz::copyRawImage(cut.data(), pic.pixels.data(), 12, 6, 2, -2, 0, 6, 2, 0, kWIFFlipX, 0, -1);
	EXPECT_EQ((std::vector<byte>{10, kT, 12, 13, 0, 0, 16, 17, 18, 19, 0, 0}), cut);
	// A 16-bit image clipped on the left starts each row at its unit.
	std::vector<byte> units;
	for (byte c : pic.pixels) {
		units.push_back(c);
		units.push_back(0xEE);
	}
	std::vector<byte> wide(6 * 2, 0);
	Wiz::copy16BitRawImage(wide.data(), units.data(), (uint32)units.size(), 6, 2, -3, 0, 6, 2, 0, 0, 0, -1);
	EXPECT_EQ((std::vector<byte>{13, 14, 15, 0, 0, 0, 19, 20, 21, 0, 0, 0}), wide);
}

TEST(KlermWizCodecs, DamagedRowsStayInsideTheirDataAndTheDestination) {
	// Counts past the data, literals past their row, rows fewer than the
	// height: the decoders draw what is there and stop.
	const std::vector<std::vector<byte>> damaged = {
	    {0xFF, 0x7F, 0xFC},              // a count far past the data
	    {0x03, 0x00, 0xFC, 1, 2},        // a literal of 64 with 2 colours
	    {0x02, 0x00, 0x06},              // a repeat without its colour
	    {0x01},                          // half a count
	    rows({{0xFE, 7}}),               // one row of a taller image
	};
	for (const std::vector<byte> &d : damaged) {
		std::vector<byte> dst(16 * 8, 0);
		Wiz::copyWizImage(dst.data(), d.data(), (uint32)d.size(), 16, 8, 2, 2, 200, 100, 0, 0, 0, 0);
		Wiz::copyWizImage(dst.data(), d.data(), (uint32)d.size(), 16, 8, -5, -5, 200, 100, 0,
		                  kWIFFlipX | kWIFFlipY, 0, 0);
		std::vector<byte> mask(2 * 8, 0);
		Wiz::copyImageToMask(mask.data(), (uint32)mask.size(), d.data(), (uint32)d.size(), 16, 8, 1, 1, 200, 100, 0,
		                     1, 2);
		Wiz::decodeAuxImage(dst.data(), dst.data(), d.data(), (uint32)d.size(), 16, 8, 0, 0, 200, 100);
	}
	// The repeat of 64 in the last case reached the destination's edge only.
	std::vector<byte> dst(16 * 8, 0);
	const std::vector<byte> one = rows({{0xFE, 7}});
	Wiz::copyWizImage(dst.data(), one.data(), (uint32)one.size(), 16, 8, 2, 2, 200, 100, 0, 0, 0, 0);
	EXPECT_EQ(7, dst[2 * 16 + 15]);
	EXPECT_EQ(0, dst[2 * 16 + 1]);
	EXPECT_EQ(0, dst[3 * 16 + 2]);
}

// An image whose right or bottom edge lies past the 16-bit coordinates
// cannot be placed: the clipping stops the game instead of drawing
// nothing, as its rectangles cannot hold the edge.
TEST(KlermWizCodecsDeathTest, AnEdgePastSixteenBitsStopsTheClipping) {
	Common::Rect srcRect, dstRect;
	EXPECT_FALSE(Wiz::computeClipRects(320, 200, 32000, 0, 700, 10, 0, srcRect, dstRect));
	EXPECT_DEATH(Wiz::computeClipRects(320, 200, 32760, 0, 100, 10, 0, srcRect, dstRect),
	             "Assertion failed isValidRect\\(\\)");
	EXPECT_DEATH(Wiz::computeClipRects(320, 200, 0, 32700, 10, 100, 0, srcRect, dstRect),
	             "Assertion failed isValidRect\\(\\)");
}

TEST(KlermWizCodecs, MaskPlanesTakeTheOpaquePixels) {
	// Row: skip 3, repeat 4 of colour 9, literal 2: bits 3..8 opaque.
	const std::vector<byte> data = rows({{0x07, 0x0E, 9, 0x04, 1, 2}});
	std::vector<byte> mask(2, 0);
	Wiz::copyImageToMask(mask.data(), 2, data.data(), (uint32)data.size(), 16, 1, 0, 0, 9, 1, 0, 0, 2);
	EXPECT_EQ(0x1F, mask[0]);
	EXPECT_EQ(0x80, mask[1]);
	Wiz::copyImageToMask(mask.data(), 2, data.data(), (uint32)data.size(), 16, 1, 1, 0, 9, 1, 0, 0, 1);
	EXPECT_EQ(0x10, mask[0]);
	EXPECT_EQ(0x00, mask[1]);
}

TEST(KlermWizCodecs, AuxiliaryFramesFillRepeatsAndCopyTheBackgroundForLiterals) {
	const std::vector<byte> data = rows({{0x03, 0x06, 4, 0x04}});
	std::vector<byte> dst(6, 0), back = {10, 11, 12, 13, 14, 15};
	Wiz::decodeAuxImage(dst.data(), back.data(), data.data(), (uint32)data.size(), 6, 1, 0, 0, 6, 1);
	EXPECT_EQ((std::vector<byte>{0, 4, 4, 13, 14, 0}), dst);
}

TEST(KlermWizPackers, RowsPackAsTheExamples) {
	const byte A = 20, B = 30, T = kT;
	struct Case {
		std::vector<byte> row;
		std::vector<byte> codes;
	};
	std::vector<byte> distinct, distinctCodes = {0xFC};
	for (int i = 0; i < 64; i++) {
		distinct.push_back((byte)(100 + i));
		distinctCodes.push_back((byte)(100 + i));
	}
	const Case cases[] = {
	    {{A, A, B}, {0x06, A, 0x00, B}},
	    {{A, B, B}, {0x00, A, 0x06, B}},
	    {{T, T, T}, {0x07}},
	    {{A}, {0x00, A}},
	    {distinct, distinctCodes},
	    {std::vector<byte>(130, T), {0xFF, 0x07}},
	    {std::vector<byte>(200, A), {0xFE, A, 0xFE, A, 0xFE, A, 0x1E, A}},
	};
	for (const Case &c : cases) {
		const Common::Rect r = whole((int)c.row.size(), 1);
		const uint32 size = Wiz::wizPackType1(0, c.row.data(), (int)c.row.size(), r, T);
		std::vector<byte> out(size);
		EXPECT_EQ(size, Wiz::wizPackType1(out.data(), c.row.data(), (int)c.row.size(), r, T));
		std::vector<byte> want = {(byte)c.codes.size(), (byte)(c.codes.size() >> 8)};
		want.insert(want.end(), c.codes.begin(), c.codes.end());
		EXPECT_EQ(want, out);
	}
	byte pixels[4] = {1, 2, 3, 4};
	EXPECT_EQ(0u, Wiz::wizPackType1(0, pixels, 4, Common::Rect(0, 0, 4, 0), T));
	EXPECT_EQ(0u, Wiz::wizPackType0(0, pixels, 4, Common::Rect(0, 0, 4, 0)));
}

TEST(KlermWizPackers, APackedAreaDecodesToItself) {
	const KlermTest::Picture pic = detailed(150, 30, 11);
	const Common::Rect area(13, 4, 141, 27);
	const uint32 size = Wiz::wizPackType1(0, pic.pixels.data(), pic.width, area, kT);
	std::vector<byte> packed(size);
	Wiz::wizPackType1(packed.data(), pic.pixels.data(), pic.width, area, kT);
	std::vector<byte> out(area.width() * area.height(), kT);
	Wiz::copyWizImage(out.data(), packed.data(), size, area.width(), area.height(), 0, 0, area.width(),
	                  area.height(), 0, 0, 0, 0);
	int wrong = 0;
	for (int y = 0; y < area.height(); y++)
		for (int x = 0; x < area.width(); x++)
			wrong += out[y * area.width() + x] != pic.at(area.left + x, area.top + y);
	EXPECT_EQ(0, wrong);
	std::vector<byte> raw(Wiz::wizPackType0(0, pic.pixels.data(), pic.width, area));
	Wiz::wizPackType0(raw.data(), pic.pixels.data(), pic.width, area);
	EXPECT_EQ(pic.at(13, 4), raw[0]);
	EXPECT_EQ(pic.at(140, 26), raw.back());
}

TEST(KlermWizBlocks, StatesFindTheirBlocksBeforeTheSharedOnes) {
	HEImageRig rig;
	KlermTest::Picture p1(3, 2), p2(5, 4);
	KlermTest::WizImage s1(p1), s2(p2);
	s2.withSpot(7, 8);
	const std::vector<byte> rgbs(768, 3);
	const int mult = rig.addImage(KlermTest::multImage({s1.bytes(), s2.bytes(), s1.bytes()},
	                                                   KlermTest::block("RGBS", rgbs)));
	const int single = rig.addImage(KlermTest::WizImage(p2).bytes());
	EXPECT_EQ(3, rig.wiz->getImageStateCount(mult));
	EXPECT_EQ(1, rig.wiz->getImageStateCount(single));
	int32 w, h, x, y;
	rig.wiz->getImageSize(mult, 1, w, h);
	EXPECT_EQ(5, w);
	EXPECT_EQ(4, h);
	rig.wiz->getImageSpot(mult, 1, x, y);
	EXPECT_EQ(7, x);
	EXPECT_EQ(8, y);
	rig.wiz->getImageSpot(mult, 0, x, y);
	EXPECT_EQ(0, x);
	EXPECT_EQ(0, y);
	EXPECT_EQ(1, rig.wiz->getWizImageData(mult, 2, 1)); // RGBS from DEFA
	EXPECT_EQ(0, rig.wiz->getWizImageData(single, 0, 1));
	EXPECT_EQ(0, rig.wiz->getWizImageData(single, 0, 0));
	// WRAP is not PARW; a MULT without WRAP has one state and no blocks.
	std::vector<byte> parw = rig.image(mult);
	for (size_t i = 0; i + 4 <= parw.size(); i++)
		if (!memcmp(&parw[i], "WRAP", 4))
			memcpy(&parw[i], "PARW", 4);
	const int broken = rig.addImage(parw);
	EXPECT_EQ(1, rig.wiz->getImageStateCount(broken));
	EXPECT_FALSE(rig.wiz->stateBlock(MKTAG('W', 'I', 'Z', 'H'), broken, 0));
}

TEST(KlermWizBlocks, DamagedImagesAreRefusedWithAWarning) {
	HEImageRig rig;
	rig.fillScreen(1, 1);
	KlermTest::Picture p(8, 8);
	// A header larger than its pixels, an offset past the image, a block
	// running past its container: nothing is drawn, nothing read outside.
	KlermTest::WizImage tooBig(p);
	std::vector<byte> big = tooBig.bytes();
	WRITE_LE_UINT32(&big[8 + 8 + 4], 200); // WIZH width
	const int n1 = rig.addImage(big);
	std::vector<byte> mult = KlermTest::multImage({KlermTest::WizImage(p).bytes()});
	for (size_t i = 0; i + 4 <= mult.size(); i++)
		if (!memcmp(&mult[i], "OFFS", 4)) {
			WRITE_LE_UINT32(&mult[i + 8], 0x7FFFFFF0);
			break;
		}
	const int n2 = rig.addImage(mult);
	std::vector<byte> longer = KlermTest::WizImage(p).bytes();
	WRITE_BE_UINT32(&longer[8 + 4], 0x10000); // WIZH's size
	const int n3 = rig.addImage(longer);
	for (int n : {n1, n2, n3})
		EXPECT_EQ(nullptr, rig.wiz->drawWizImage(n, 0, 0, 0, 0, 0, 0, 0, kWIFToBuffer, 0, 0)) << n;
	rig.wiz->drawWizImage(n1, 0, 0, 0, 0, 0, 0, 0, kWIFForeground, 0, 0);
	EXPECT_EQ(1, rig.screen(0, 0));
	// A run-length image cannot be drawn into; a huge one makes no buffer.
	KlermTest::WizImage packed(p);
	packed.rle(5);
	const int dst = rig.addImage(packed.bytes());
	const std::vector<byte> before = rig.image(dst);
	rig.wiz->drawWizImage(rig.addImage(KlermTest::WizImage(p).bytes()), 0, 0, 0, 0, 0, 0, 0, 0, dst, 0);
	EXPECT_EQ(before, rig.image(dst));
	KlermTest::WizImage huge(KlermTest::Picture(1, 1));
	huge.rle(5);
	std::vector<byte> hugeBytes = huge.bytes();
	WRITE_LE_UINT32(&hugeBytes[8 + 8 + 4], 30000);
	WRITE_LE_UINT32(&hugeBytes[8 + 8 + 8], 30000);
	EXPECT_EQ(nullptr, rig.wiz->drawWizImage(rig.addImage(hugeBytes), 0, 0, 0, 0, 0, 0, 0, kWIFToBuffer, 0, 0));
}

TEST(KlermWizBlocksDeathTest, AChildOfSizeZeroIsAnError) {
	HEImageRig rig;
	ByteWriter b;
	b.tag("AWIZ").be32(24).tag("ZERO").be32(0).tag("WIZH").be32(8);
	const int n = rig.addImage(b.bytes());
	int32 w, h;
	EXPECT_DEATH(rig.wiz->getImageSize(n, 0, w, h), "illegal block len 0");
}

TEST(KlermWizDrawing, OnTheScreenAndIntoImages) {
	HEImageRig rig;
	rig.fillScreen(1, 2);
	const KlermTest::Picture pic = detailed(60, 30, 5);
	const int n = rig.addImage(KlermTest::WizImage(pic).rle(kT).bytes());
	// Foreground: the visible buffer only; background: drawn there and
	// copied to the visible buffer.
	rig.wiz->drawWizImage(n, 0, 300, 180, 0, 0, 0, 0, kWIFForeground | kWIFFlipX, 0, 0);
	std::vector<byte> want(320 * 200, 1), got(320 * 200);
	KlermTest::referenceDraw(want, 320, 200, pic, 300, 180, kWIFFlipX, 0, 0, 320, 200, kT);
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++)
			got[y * 320 + x] = rig.screen(x, y);
	EXPECT_EQ(want, got);
	EXPECT_EQ(2, rig.background(305, 185));
	rig.wiz->drawWizImage(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
	EXPECT_EQ(rig.background(3, 3), rig.screen(3, 3));
	EXPECT_EQ(pic.at(0, 0) == kT ? 2 : pic.at(0, 0), rig.background(0, 0));
	// Foreground with restore: covered again by the background.
	rig.fillScreen(1, 2);
	rig.wiz->drawWizImage(n, 0, 0, 0, 0, 0, 0, 0, kWIFForeground | kWIFRestore, 0, 0);
	EXPECT_EQ(2, rig.screen(10, 10));
	// A clip rectangle that misses the screen draws nothing.
	rig.fillScreen(1, 2);
	const Common::Rect away(400, 0, 500, 10);
	rig.wiz->drawWizImage(n, 0, 0, 0, 0, 0, 0, &away, kWIFForeground, 0, 0);
	EXPECT_EQ(1, rig.screen(10, 10));
	// Into an uncompressed image.
	const int canvas = rig.addImage(KlermTest::WizImage(KlermTest::Picture(20, 10)).bytes());
	rig.wiz->drawWizImage(n, 0, -5, -3, 0, 0, 0, 0, 0, canvas, 0);
	int32 w, h;
	rig.wiz->getImageSize(canvas, 0, w, h);
	EXPECT_EQ(20, w);
	const byte expect = pic.at(5 + 4, 3 + 2);
	const std::vector<byte> bytes = rig.image(canvas);
	const size_t pixels = bytes.size() - 20 * 10;
	EXPECT_EQ(expect == kT ? 0 : expect, bytes[pixels + 2 * 20 + 4]);
}

TEST(KlermWizDrawing, ABufferWithoutTheTransparentVariableIsFilledWithColourFive) {
	HEImageRig rig;
	KlermTest::Picture pic(4, 1);
	pic.pixels = {kT, 9, kT, 9};
	const int n = rig.addImage(KlermTest::WizImage(pic).rle(kT).bytes());
	byte *buffer = rig.wiz->drawWizImage(n, 0, 0, 0, 0, 0, 0, 0, kWIFToBuffer, 0, 0);
	ASSERT_NE(nullptr, buffer);
	EXPECT_EQ((std::vector<byte>{5, 9, 5, 9}), std::vector<byte>(buffer, buffer + 4));
	free(buffer);
	rig.useTransparentColor(7);
	buffer = rig.wiz->drawWizImage(n, 0, 0, 0, 0, 0, 0, 0, kWIFToBuffer, 0, 0);
	EXPECT_EQ(7, buffer[0]);
	free(buffer);
}

TEST(KlermWizDrawing, UncompressedImagesUseTheVariableUnlessTheyCarryTRNS) {
	HEImageRig rig;
	rig.useTransparentColor(kT);
	KlermTest::Picture pic(2, 1);
	pic.pixels = {kT, 9};
	KlermTest::WizImage plain(pic), withTrns(pic);
	withTrns.trns = true;
	const int n1 = rig.addImage(plain.bytes());
	const int n2 = rig.addImage(withTrns.bytes());
	rig.fillScreen(1, 1);
	rig.wiz->drawWizImage(n1, 0, 0, 0, 0, 0, 0, 0, kWIFForeground, 0, 0);
	rig.wiz->drawWizImage(n2, 0, 0, 1, 0, 0, 0, 0, kWIFForeground, 0, 0);
	EXPECT_EQ(1, rig.screen(0, 0));
	EXPECT_EQ(9, rig.screen(1, 0));
	EXPECT_EQ(kT, rig.screen(0, 1));
}

TEST(KlermWizDrawing, RemapAndPaletteFlagsUseTheImageBlocks) {
	HEImageRig rig(81);
	KlermTest::Picture pic(2, 1);
	pic.pixels = {20, 21};
	KlermTest::WizImage img(pic);
	img.palette.assign(768, 0);
	img.palette[21 * 3] = 200;
	img.rmap.assign(256, 0);
	for (int i = 0; i < 256; i++)
		img.rmap[i] = (byte)i;
	img.rmap[20] = 99;
	img.rmapReady = true;
	const int n = rig.addImage(img.bytes());
	rig.fillScreen(0, 0);
	rig.wiz->drawWizImage(n, 0, 0, 0, 0, 0, 0, 0, kWIFForeground | kWIFRemap | kWIFSetPalette, 0, 0);
	EXPECT_EQ(99, rig.screen(0, 0));
	EXPECT_EQ(21, rig.screen(1, 0));
	EXPECT_EQ(200, rig.e->_currentPalette[21 * 3]);
	// A table that is not marked ready is built from the nearest colours:
	// colour 21 (200, 0, 0) is nearest the engine's colour 21 now.
	img.rmapReady = false;
	const int m = rig.addImage(img.bytes());
	rig.wiz->drawWizImage(m, 0, 0, 0, 0, 0, 0, 0, kWIFForeground | kWIFRemap, 0, 0);
	EXPECT_EQ(21, rig.screen(1, 0));
}

// A remap table marked ready is taken as it stands from HE 81 on; the
// earlier games build it again from the nearest colours at every drawing.
TEST(KlermWizDrawing, TheReadyMarkOfARemapTableCountsFromHE81) {
	for (int heversion : {80, 81}) {
		HEImageRig rig(heversion);
		KlermTest::Picture pic(1, 1);
		pic.pixels = {20};
		KlermTest::WizImage img(pic);
		img.palette.assign(768, 0);
		for (int i = 0; i < 256; i++) {
			img.palette[i * 3] = (byte)i;
			rig.e->_currentPalette[i * 3] = (byte)i;
			rig.e->_currentPalette[i * 3 + 1] = rig.e->_currentPalette[i * 3 + 2] = 0;
		}
		img.rmap.assign(256, 0);
		img.rmap[20] = 99;
		img.rmapReady = true;
		const int n = rig.addImage(img.bytes());
		rig.fillScreen(0, 0);
		rig.wiz->drawWizImage(n, 0, 0, 0, 0, 0, 0, 0, kWIFForeground | kWIFRemap, 0, 0);
		EXPECT_EQ(heversion >= 81 ? 99 : 20, rig.screen(0, 0)) << heversion;
	}
}

TEST(KlermWizDrawing, NearestColoursPreferTheLaterOfEqualOnes) {
	HEImageRig rig;
	memset(rig.e->_currentPalette, 255, sizeof(rig.e->_currentPalette));
	byte *pal = rig.e->_currentPalette;
	pal[12 * 3] = 10, pal[12 * 3 + 1] = 0, pal[12 * 3 + 2] = 0;
	pal[40 * 3] = 30, pal[40 * 3 + 1] = 0, pal[40 * 3 + 2] = 0;
	std::vector<byte> image(768, 255);
	image[100 * 3] = 20, image[100 * 3 + 1] = 0, image[100 * 3 + 2] = 0;
	std::vector<byte> table(256, 77);
	rig.e->remapHEPalette(image.data(), table.data());
	EXPECT_EQ(40, table[100]);
	EXPECT_EQ(77, table[5]);
	EXPECT_EQ(77, table[250]);
}

TEST(KlermWizDrawing, TheQueueOfAFullRedrawDrawsEachImageOnce) {
	HEImageRig rig;
	KlermTest::Picture pic(2, 2);
	pic.pixels = {8, 8, 8, 8};
	const int n = rig.addImage(KlermTest::WizImage(pic).bytes());
	rig.fillScreen(1, 1);
	rig.e->_fullRedraw = 1;
	WizImage wi = {n, 4, 4, 3, 0, kWIFForeground, 0, 0, 0};
	rig.wiz->displayWizImage(&wi);
	EXPECT_EQ(1, rig.screen(4, 4));
	EXPECT_EQ(1, rig.wiz->_imagesNum);
	for (int i = 0; i < 256; i++)
		rig.wiz->displayWizImage(&wi);
	EXPECT_EQ(255, rig.wiz->_imagesNum);
	rig.wiz->drawQueuedImages();
	EXPECT_EQ(8, rig.screen(4, 4));
	EXPECT_EQ(0, rig.wiz->_imagesNum);
	rig.fillScreen(1, 1);
	rig.wiz->drawQueuedImages();
	EXPECT_EQ(1, rig.screen(4, 4));
	rig.e->_fullRedraw = 0;
	rig.wiz->displayWizImage(&wi);
	EXPECT_EQ(8, rig.screen(4, 4));
}

TEST(KlermWizDrawing, CornersOfAScaledOrRotatedImage) {
	struct Case {
		int heversion, angle, scale;
		int corners[8];
	};
	const Case cases[] = {
	    {98, 0, 256, {-50, -50, 49, -50, 49, 29, -50, 29}},
	    {99, 0, 256, {-50, -30, 49, -30, 49, 29, -50, 29}},
	    {99, 0, 512, {-100, -60, 98, -60, 98, 58, -100, 58}},
	    {99, 0, 0, {-50, -30, 49, -30, 49, 29, -50, 29}},
	    // The rotation truncates toward zero what cos 90 leaves of each value.
	    {99, 90, 256, {29, -50, 30, 49, -28, 49, -29, -50}},
	};
	for (const Case &c : cases) {
		HEImageRig rig(c.heversion);
		const int n = rig.addImage(KlermTest::WizImage(KlermTest::Picture(100, 60)).bytes());
		Common::Point pts[4];
		rig.wiz->transformImageCorners(n, 0, 0, 0, c.angle, c.scale, pts);
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(c.corners[i * 2], pts[i].x) << c.heversion << " " << c.angle << " " << c.scale << " " << i;
			EXPECT_EQ(c.corners[i * 2 + 1], pts[i].y) << c.heversion << " " << c.angle << " " << c.scale << " " << i;
		}
	}
}

TEST(KlermWizDrawing, PolygonDrawingMapsTheImageOntoItsCorners) {
	HEImageRig rig;
	rig.useTransparentColor(kT);
	KlermTest::Picture pic(4, 3);
	for (int i = 0; i < 12; i++)
		pic.pixels[i] = (byte)(30 + i);
	const int n = rig.addImage(KlermTest::WizImage(pic).bytes());
	rig.fillScreen(1, 1);
	rig.wiz->polygonStore(7, false, 10, 10, 13, 10, 13, 12, 10, 12);
	rig.wiz->drawWizPolygon(n, 0, 7, kWIFForeground, 0, 0, 0);
	// Every pixel of the polygon comes from the image, nothing around it
	// changes, and the corner takes the image's corner.
	for (int y = 9; y <= 13; y++)
		for (int x = 9; x <= 14; x++) {
			const bool inside = x >= 10 && x <= 13 && y >= 10 && y <= 12;
			const byte c = rig.screen(x, y);
			EXPECT_TRUE(inside ? c >= 30 && c < 42 : c == 1) << x << "," << y;
		}
	EXPECT_EQ(30, rig.screen(10, 10));
	// Partly left of the screen: each row starts at column 0 with the
	// source of that column (a quarter of a source column a pixel here).
	rig.fillScreen(1, 1);
	Common::Point left[4] = {Common::Point(-2, 0), Common::Point(1, 0), Common::Point(1, 2), Common::Point(-2, 2)};
	rig.wiz->drawWizPolygonTransform(n, 0, left, kWIFForeground, 0, 0, 0);
	EXPECT_EQ(31, rig.screen(0, 0));
	EXPECT_EQ(32, rig.screen(1, 0));
	EXPECT_EQ(1, rig.screen(2, 0));
	// A polygon of one pixel's width draws that pixel.
	rig.fillScreen(1, 1);
	Common::Point thin[4] = {Common::Point(5, 5), Common::Point(5, 5), Common::Point(5, 7), Common::Point(5, 7)};
	rig.wiz->drawWizPolygonTransform(n, 0, thin, kWIFForeground, 0, 0, 0);
	EXPECT_NE(1, rig.screen(5, 6));
	EXPECT_EQ(1, rig.screen(6, 6));
	EXPECT_EQ(1, rig.screen(4, 6));
}

TEST(KlermWizDrawing, AnImageBecomesTheCursorWithItsSpotClamped) {
	HEImageRig rig;
	KlermTest::Picture pic(3, 2);
	pic.pixels = {1, 2, 3, 4, 5, 6};
	const int n = rig.addImage(KlermTest::WizImage(pic).withSpot(40, -3).bytes());
	rig.wiz->setCursorFromWizImage(n);
	EXPECT_EQ(3, rig.e->_cursor.width);
	EXPECT_EQ(2, rig.e->_cursor.height);
	EXPECT_EQ(32, rig.e->_cursor.hotspotX);
	EXPECT_EQ(0, rig.e->_cursor.hotspotY);
	EXPECT_EQ(6, rig.e->_cursorImage[5]);
	// An image too big for a cursor is refused.
	const int big = rig.addImage(KlermTest::WizImage(KlermTest::Picture(200, 200)).bytes());
	rig.wiz->setCursorFromWizImage(big);
	EXPECT_EQ(3, rig.e->_cursor.width);
}

TEST(KlermWizDrawing, TheHEFontsDrawTheirGlyphsAsImages) {
	// An HE 72 font of 8 bits a pixel: colours 1..3 of a glyph go through
	// the charset's colour map, 0 is skipped.
	HEImageRig rig;
	KlermTest::Charset font;
	font.bitsPerPixel = 8;
	font.wizGlyphs = true;
	KlermTest::Picture a(4, 3);
	a.pixels = {1, 1, 0, 2, 0, 3, 3, 0, 2, 2, 2, 2};
	font.glyphs[65] = {a};
	const std::vector<byte> block = KlermTest::charsetBlock(font);
	byte *p = rig.e->_res->createResource(rtCharset, 1, (uint32)block.size());
	memcpy(p, block.data(), block.size());
	rig.e->setupCharsetRenderer();
	rig.fillScreen(9, 9);
	CharsetRenderer *cr = rig.e->_charsetRenderer;
	cr->setCurID(1);
	rig.e->_charsetColorMap[2] = 40;
	rig.e->_charsetColorMap[3] = 50;
	cr->_color = 30;
	cr->_left = 300;
	cr->_top = 10;
	cr->_right = 319;
	cr->printChar(65, true);
	cr->_left = 318; // past the line's right end: not drawn
	cr->printChar(65, true);
	EXPECT_EQ(9, rig.screen(318, 10));
	const byte want[12] = {30, 30, 9, 40, 9, 50, 50, 9, 40, 40, 40, 40};
	for (int i = 0; i < 12; i++)
		EXPECT_EQ(want[i], rig.screen(300 + i % 4, 10 + i / 4)) << i;
	EXPECT_EQ(9, rig.screen(304, 10));
}
