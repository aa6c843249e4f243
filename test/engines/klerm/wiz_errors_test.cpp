// What stops the game when the HE scripts draw, ask about or paint an
// image that cannot serve: a compression the call has no path for, a
// block the request needs and the image lacks, a flag the drawing does not
// do, a polygon that is not there, a rectangle turned inside out.

#include <gtest/gtest.h>

#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/engines/klerm/wiz_writer.h"
#include "test/support/byte_writer.h"

#include <functional>
#include <vector>

using namespace Klerm;

namespace {

// An AWIZ block of a compression the formats do not have: 2 x 2 bytes.
std::vector<byte> unknownCompression(int comp) {
	ByteWriter w;
	w.tag("AWIZ").be32(8 + 20 + 12);
	w.tag("WIZH").be32(20).le32(comp).le32(2).le32(2);
	w.tag("WIZD").be32(12).le32(0);
	return w.bytes();
}

} // namespace

TEST(KlermWizErrorsDeathTest, ImagesThatCannotServeTheRequestStopTheGame) {
	HEImageRig rig(99);
	rig.useTransparentColor(5);
	Wiz &wiz = *rig.wiz;
	const KlermTest::Picture pic(4, 4);
	const int plain = rig.addImage(KlermTest::WizImage(pic).rle(5).bytes());
	const int raw = rig.addImage(KlermTest::WizImage(pic).raw().bytes());
	const int wide = rig.addImage(KlermTest::WizImage(pic).wide().bytes());
	const int third = rig.addImage(unknownCompression(3));
	WizParameters paint = WizParameters();
	paint.img.resNum = plain;
	paint.processMode = 9;
	WizParameters capture = WizParameters();
	capture.img.resNum = raw;
	capture.processMode = 2;
	capture.box = Common::Rect(0, 0, 4, 4);
	capture.compressionType = 2;
	const struct {
		std::function<void()> call;
		const char *message;
	} rows[] = {
	    {[&] { wiz.drawWizImage(plain, 0, 0, 0, 0, 0, 0, 0, kWIFPrint, 0, 0); }, "WizImage printing is unimplemented"},
	    {[&] { wiz.drawWizImage(third, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }, "drawWizImage: Unhandled wiz compression type 3"},
	    {[&] { wiz.drawWizImage(plain, 0, 0, 0, 0, plain, 0, 0, 0, 0, 0); }, "Assertion failed xmapPtr"},
	    {[&] { wiz.drawWizImage(plain, 0, 0, 0, 0, 0, 0, 0, kWIFRemap, 0, 0); }, "Assertion failed rmap"},
	    {[&] { wiz.drawWizImage(plain, 0, 0, 0, 0, 0, 0, 0, kWIFSetPalette, 0, 0); }, "Assertion failed pal"},
	    {[&] { wiz.drawWizPolygon(plain, 0, 9, 0, 0, 0, 0); }, "Polygon 9 is not defined"},
	    {[&] {
		     wiz.polygonStore(4, false, 0, 0, 3, 0, 3, 3, 0, 3);
		     wiz._polygons[0].numVerts = 4;
		     wiz.drawWizPolygon(plain, 0, 4, 0, 0, 0, 0);
	     },
	     "Invalid point count 4 for Polygon 4"},
	    {[&] { wiz.getWizImageData(plain, 0, 5); }, "getWizImageData: Unknown type 5"},
	    {[&] { wiz.isWizPixelNonTransparent(third, 0, 0, 0, 0); }, "isWizPixelNonTransparent: Unhandled wiz compression type 3"},
	    {[&] { wiz.getWizPixelColor(wide, 0, 0, 0); }, "getWizPixelColor: Unhandled wiz compression type 2"},
	    {[&] {
		     uint32 counts[256];
		     wiz.countWizColors(wide, 0, 0, 0, 1, 1, counts);
	     },
	     "computeWizHistogram: Unhandled wiz compression type 2"},
	    {[&] {
		     uint32 counts[256];
		     wiz.countWizColors(raw, 0, 3, 0, 1, 1, counts);
	     },
	     "Assertion failed isValidRect"},
	    {[&] { wiz.processWizImage(&paint); }, "Assertion failed c == 0"},
	    {[&] { wiz.processWizImage(&capture); }, "unhandled compression type 2"},
	    {[&] { wiz.polygonStore(5, false, 0, 0, 32767, 0, 3, 3, 0, 3); }, "Assertion failed isValidRect"},
	    {[&] {
		     WizParameters p = WizParameters();
		     p.img.resNum = plain;
		     wiz.remapImagePalette(&p);
	     },
	     "Assertion failed rmap"},
	    {[&] {
		     WizParameters p = WizParameters();
		     p.img.resNum = rig.e->_res->num[rtImage];
		     wiz.remapImagePalette(&p);
	     },
	     "Assertion failed iwiz"},
	};
	for (const auto &row : rows)
		EXPECT_DEATH(row.call(), row.message) << row.message;
}

// While the whole screen is redrawn, a request that can only be drawn at
// once (from another image, scaled or turned) cannot wait in the queue.
TEST(KlermWizErrorsDeathTest, RequestsThatCannotBeQueuedStopTheGame) {
	HEImageRig rig(99);
	const int n = rig.addImage(KlermTest::WizImage(KlermTest::Picture(2, 2)).rle(5).bytes());
	rig.e->_fullRedraw = 1;
	for (int32 flag : {kWPFSourceImage, kWPFScale, kWPFRotate}) {
		WizParameters p = WizParameters();
		p.img.resNum = n;
		p.processMode = 1;
		p.processFlags = flag;
		p.sourceImage = n;
		EXPECT_DEATH(rig.wiz->processWizImage(&p), "Can't do this command in the enter script.") << flag;
	}
	// Into an image it waits for nothing.
	WizParameters p = WizParameters();
	p.img.resNum = n;
	p.processMode = 1;
	p.processFlags = kWPFRotate | kWPFDstResNum;
	p.dstResNum = rig.addImage(KlermTest::WizImage(KlermTest::Picture(8, 8)).raw().bytes());
	rig.wiz->processWizImage(&p);
	EXPECT_EQ(0, rig.wiz->_imagesNum);
}

// Asking an image's pixel colour needs the game's transparent colour on
// every path, also where the answer does not use it.
TEST(KlermWizErrorsDeathTest, PixelColoursNeedTheTransparentColourVariable) {
	for (int version : {98, 99}) {
		HEImageRig rig(version);
		KlermTest::Picture pic(2, 2);
		pic.pixels = {7, 8, 9, 10};
		const int rle = rig.addImage(KlermTest::WizImage(pic).rle(5).bytes());
		const int raw = rig.addImage(KlermTest::WizImage(pic).raw().bytes());
		for (int n : {rle, raw})
			EXPECT_DEATH(rig.wiz->getWizPixelColor(n, 0, 1, 0), "Illegal access to variable _vm->VAR_WIZ_TCOLOR")
			    << version << " image " << n;
		rig.useTransparentColor(5);
		EXPECT_EQ(8, rig.wiz->getWizPixelColor(rle, 0, 1, 0)) << version;
		EXPECT_EQ(version >= 99 ? 8 : 5, rig.wiz->getWizPixelColor(raw, 0, 1, 0)) << version;
	}
}
