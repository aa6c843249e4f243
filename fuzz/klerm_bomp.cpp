// BOMP images over arbitrary bytes: the input's image lines are drawn into
// a screen of its own size at its own place, clipped, scaled, mirrored,
// masked, remapped and shadowed as its flags say, then decoded whole as a
// cursor image and line by line. Every buffer is exactly as large as the
// drawing may use, so that a read or write past it shows. No engine runs:
// the decoder needs none, and a bad image is never fatal.
//
// Input: byte 0 the flags (bit 0 mirrored, bit 1 masked, bit 2 remapped
// through an actor palette, bit 3 scaled, bits 4..5 the shadow mode: 0, 1,
// 3, 0), then big-endian words: width, height, x, y; then bytes: the two
// scales, the screen's width / 2 and height; then the lines.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_bomp -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/klerm/bomp.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/bomp_writer.h"
#include "test/support/byte_writer.h"

namespace {

enum Flags {
	kMirrored = 1,
	kMasked = 2,
	kRemapped = 4,
	kScaled = 8
};

const int kShadowModes[4] = {0, 1, 3, 0};

std::vector<byte> seed(byte flags, int width, int height, int x, int y, byte scaleX, byte scaleY, int screenWidth,
                       int screenHeight, unsigned pictureSeed) {
	ByteWriter w;
	w.u8(flags).be16((uint16)width).be16((uint16)height).be16((uint16)x).be16((uint16)y);
	w.u8(scaleX).u8(scaleY).u8((byte)(screenWidth / 2)).u8((byte)screenHeight);
	w.raw(KlermTest::bompLines(KlermTest::detailedPicture(width, height, 8, pictureSeed)));
	return w.bytes();
}

void writeSeeds(const char *dir) {
	KlermFuzz::writeSeed(dir, "plain", seed(0, 40, 20, 10, 5, 255, 255, 160, 100, 1));
	KlermFuzz::writeSeed(dir, "clipped_mirrored", seed(kMirrored | kMasked, 64, 30, -20, -8, 255, 255, 100, 40, 2));
	KlermFuzz::writeSeed(dir, "scaled_shadow", seed(kScaled | kRemapped | (1 << 4), 48, 48, 4, 4, 128, 200, 120, 80, 3));
	KlermFuzz::writeSeed(dir, "shadow_tables", seed(kMasked | (2 << 4), 30, 12, 90, 70, 255, 255, 120, 80, 4));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInput in(data, size);
	const byte flags = in.frontByte();
	// A little past the widest line the routine keeps, to reach its refusal.
	const int width = in.frontBE16() % (Klerm::kBompLineBufferSize + 64);
	const int height = in.frontBE16() % 1024;
	const int x = (int16)in.frontBE16(), y = (int16)in.frontBE16();
	const byte scaleX = in.frontByte(), scaleY = in.frontByte();
	const int screenWidth = in.frontByte() * 2 + 1, screenHeight = in.frontByte() + 1;
	const std::vector<byte> lines = in.rest();

	std::vector<byte> screen((size_t)screenWidth * screenHeight, 0x11);
	const int maskPitch = (screenWidth + 7) / 8;
	std::vector<byte> mask((size_t)maskPitch * screenHeight);
	for (size_t i = 0; i < mask.size(); i++)
		mask[i] = (byte)(i * 37);
	const int shadowMode = kShadowModes[(flags >> 4) & 3];
	// Mode 3 picks one of eight tables of 256.
	std::vector<byte> shadow(shadowMode == 3 ? 8 * 256 : 256);
	for (size_t i = 0; i < shadow.size(); i++)
		shadow[i] = (byte)(i * 7 + 3);
	std::vector<byte> actorPalette(256);
	for (int i = 0; i < 256; i++)
		actorPalette[i] = (byte)(255 - i);

	Klerm::BompDrawParams p = {};
	p.dst = screen.data();
	p.dstWidth = (uint16)screenWidth;
	p.dstHeight = (uint16)screenHeight;
	p.dstPitch = (uint16)screenWidth;
	p.x = x;
	p.y = y;
	p.src = lines.data();
	p.srcSize = (uint32)lines.size();
	p.srcWidth = width;
	p.srcHeight = height;
	p.scaleX = (flags & kScaled) ? scaleX : 255;
	p.scaleY = (flags & kScaled) ? scaleY : 255;
	p.maskPtr = (flags & kMasked) ? mask.data() : nullptr;
	p.maskPitch = maskPitch;
	p.shadowMode = (uint16)shadowMode;
	p.shadowPalette = shadow.data();
	p.actorPalette = (flags & kRemapped) ? actorPalette.data() : nullptr;
	p.mirror = (flags & kMirrored) != 0;
	Klerm::drawBomp(p);

	if (width > 0 && height > 0) {
		std::vector<byte> image((size_t)width * height);
		Klerm::decodeBompImage(image.data(), lines.data(), (uint32)lines.size(), width, height);
		std::vector<byte> line(width);
		Klerm::bompDecodeLine(line.data(), lines.data(), (uint32)lines.size(), width);
		Klerm::bompDecodeLineMirrored(line.data(), lines.data(), (uint32)lines.size(), width);
	}
	return 0;
}
