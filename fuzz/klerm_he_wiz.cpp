// HE images over arbitrary bytes: the input's image resource (an AWIZ or a
// MULT) is drawn with random flags, clip and place onto the screen, into a
// buffer, into an uncompressed image and onto a turned polygon, then
// queried and captured back. A fatal error is a right answer to a damaged
// image; a crash, a sanitizer report, a huge allocation or a hang is not.
//
// Input: big-endian words: flags, x, y, clip left, top, right, bottom, the
// state, the angle; a byte: the scale; then the image resource.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_he_wiz -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <stdlib.h>
#include <vector>

#include "engines/klerm/he/wiz_he.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/engines/klerm/wiz_writer.h"
#include "test/support/byte_writer.h"

namespace {

// The flags a harness may draw with: printing is a fatal request.
const int kDrawFlags = 0xFFFF & ~Klerm::kWIFPrint & ~Klerm::kWIFPolygon;

std::vector<uint8_t> seed(int flags, int x, int y, int l, int t, int r, int b, int state, int angle, int scale,
                          const std::vector<byte> &image) {
	ByteWriter w;
	for (int v : {flags, x, y, l, t, r, b, state, angle})
		w.be16((uint16)v);
	w.u8((byte)scale).raw(image);
	return w.bytes();
}

void writeSeeds(const char *dir) {
	KlermTest::Picture p = KlermTest::detailedPicture(60, 40, 8, 1);
	KlermTest::WizImage rle(p), raw(p), wide(p);
	rle.rle(5);
	rle.palette.assign(768, 7);
	rle.rmap.assign(256, 3);
	rle.withSpot(4, 4);
	wide.wide();
	KlermFuzz::writeSeed(dir, "rle_flipped_clipped",
	                     seed(Klerm::kWIFFlipX | Klerm::kWIFRemap, -10, 20, 0, 0, 200, 150, 0, 0, 1, rle.bytes()));
	KlermFuzz::writeSeed(dir, "raw_turned", seed(Klerm::kWIFForeground, 100, 50, 5, 5, 300, 190, 0, 30, 2, raw.bytes()));
	KlermFuzz::writeSeed(dir, "wide", seed(Klerm::kWIFFlipY, 250, 180, 0, 0, 320, 200, 0, 0, 1, wide.bytes()));
	KlermFuzz::writeSeed(dir, "mult",
	                     seed(Klerm::kWIFZPlaneSet, 0, 0, 0, 0, 320, 200, 1, 90, 1,
	                          KlermTest::multImage({raw.bytes(), rle.bytes()}, std::vector<byte>(8 + 768, 0))));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInput in(data, size);
	const int flags = in.frontBE16() & kDrawFlags;
	const int x = (int16)in.frontBE16(), y = (int16)in.frontBE16();
	const int16 l = (int16)in.frontBE16(), t = (int16)in.frontBE16();
	const int16 r = (int16)in.frontBE16(), b = (int16)in.frontBE16();
	const int state = in.frontBE16() % 4;
	const int angle = (int16)in.frontBE16();
	const int scale = in.frontByte() * 64;
	std::vector<byte> image = in.rest();
	if (image.empty())
		return 0;
	return KlermFuzz::runInReusedChild(data, size, [&] {
		HEImageRig rig(flags & 1 ? 99 : 72);
		rig.useTransparentColor(5);
		const int n = rig.addImage(image);
		const int canvas = rig.addImage(KlermTest::WizImage(KlermTest::Picture(50, 30)).bytes());
		Common::Rect clip;
		clip.left = l, clip.top = t, clip.right = r, clip.bottom = b;
		Klerm::Wiz &wiz = *rig.wiz;
		wiz.drawWizImage(n, state, x, y, 0, 0, 0, &clip, flags & ~Klerm::kWIFToBuffer, 0, 0);
		free(wiz.drawWizImage(n, state, 0, 0, 0, 0, 0, 0, Klerm::kWIFToBuffer, 0, 0));
		wiz.drawWizImage(n, state, x % 64, y % 64, 0, 0, 0, 0, flags & (Klerm::kWIFFlipX | Klerm::kWIFFlipY), canvas, 0);
		wiz.drawWizScaledRotated(n, state, x % 400, y % 300, 0, angle, scale, 0, Klerm::kWIFForeground, 0, 0);
		int32 w, h, sx, sy;
		wiz.getImageSize(n, state, w, h);
		wiz.getImageSpot(n, state, sx, sy);
		wiz.getImageStateCount(n);
		for (int type = 0; type <= 4; type++)
			wiz.getWizImageData(n, state, type);
		wiz.isWizPixelNonTransparent(n, state, x % 80, y % 80, flags);
		wiz.getWizPixelColor(n, state, x % 80, y % 80);
		uint32 counts[256];
		wiz.countWizColors(n, state, l % 100, t % 100, r % 200, b % 200, counts);
		wiz.setCursorFromWizImage(n);
		wiz.captureWizImage(n, clip, flags & 2, flags & 1);
		wiz.drawWizImage(n, 0, x, y, 0, 0, 0, 0, 0, 0, 0);
	});
}
