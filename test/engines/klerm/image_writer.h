#ifndef TEST_ENGINES_KLERM_IMAGE_WRITER_H
#define TEST_ENGINES_KLERM_IMAGE_WRITER_H

// Room and object images as the Klerm engine reads them: strips 8 pixels
// wide, each compressed with the codec its code byte names, in a strip
// table ("SMAP"), with mask planes ("ZP01".."ZP04") beside it, and the room
// blocks around them (header, palette, colour cycles).
//
//   KlermTest::Picture pic(640, 128);             // colour codes, all 0
//   pic.at(10, 20) = 7;
//   pic.codes = {KlermTest::kBasicColumns + 4, KlermTest::kComplex + 8};  // per strip, repeating
//   std::vector<byte> im00 = KlermTest::imageBlock("IM00", pic, {plane1});
//
// The codecs' colour-bit count is the code's last digit: a picture drawn
// with code 14 may use colours up to 15, with 68 any colour. The
// transparent codecs leave the pixels of colour 255 as they were.

#include "common/types.h"

#include <string>
#include <vector>

namespace KlermTest {

// The first code of each codec family; add the colour bits (4..8).
enum StripCodecBase {
	kRaw = 1,
	kColumnRuns = 2,
	kNibbleBanks = 3,
	kLocalPalette = 4,
	kColumnDeltas = 7,
	kEga = 10,  // colours 0..15
	kBitStream = 130,
	kBitStreamTransparent = 140,  // from 3 colour bits
	kRawTransparent = 149,
	kByteRunsTransparent = 8,
	kByteRuns = 9,
	kBasicColumns = 10,
	kBasicRows = 20,
	kBasicColumnsTransparent = 30,
	kBasicRowsTransparent = 40,
	kComplex = 60,
	kComplexTransparent = 80
};

struct Picture {
	int width = 0, height = 0;
	// width x height colour codes, row by row.
	std::vector<byte> pixels;
	// The code byte of each strip; strip s uses codes[s % codes.size()].
	std::vector<int> codes = {kBasicColumns + 8};

	Picture() {}
	Picture(int w, int h) : width(w), height(h), pixels(w * h, 0) {}
	byte &at(int x, int y) { return pixels[y * width + x]; }
	byte at(int x, int y) const { return pixels[y * width + x]; }
	int codeOf(int strip) const { return codes[strip % codes.size()]; }
};

// A mask plane: one bit a pixel, the leftmost pixel of a strip in bit 7.
struct MaskPlane {
	int width = 0, height = 0;
	std::vector<byte> bits;  // (width / 8) x height bytes, row by row

	MaskPlane() {}
	MaskPlane(int w, int h) : width(w), height(h), bits((w / 8) * h, 0) {}
	void set(int x, int y) { bits[y * (width / 8) + x / 8] |= (byte)(0x80 >> (x % 8)); }
	bool test(int x, int y) const { return (bits[y * (width / 8) + x / 8] & (0x80 >> (x % 8))) != 0; }
};

// Runs of the byte-run strips and of BOMP lines: a byte b gives (b >> 1) + 1
// pixels, of the one byte after it (b & 1) or of the literal bytes after it.
std::vector<byte> byteRuns(const std::vector<byte> &pixels);
// One strip (8 x height pixels from column x of the picture), code byte first.
std::vector<byte> encodeStrip(int code, const Picture &pic, int x);
// A picture of random colours below 2^bits with runs and gradients, the way
// a drawn room has them.
Picture detailedPicture(int width, int height, int bits, unsigned seed);

std::vector<byte> smapBlock(const Picture &pic);
// The strip table of the small-header images, which is the image: a 32-bit
// length and 32-bit offsets; in the 16-colour games a 16-bit length and
// 16-bit offsets, every strip EGA-coded without a code byte.
std::vector<byte> smallHeaderStrips(const Picture &pic, bool sixteenColors);
// A mask plane as the small-header images chain it after their strips:
// its length, one 16-bit offset per strip (0: empty), the strips.
std::vector<byte> smallHeaderPlane(const MaskPlane &plane);
// "ZP01" and on: plane number 1..4.
std::vector<byte> zplaneBlock(int number, const MaskPlane &plane);
// An image block (the room's "IM00", an object's "IM01"...): the strips and
// the planes.
std::vector<byte> imageBlock(const char *tag, const Picture &pic, const std::vector<MaskPlane> &planes = {});

struct ColorCycle {
	int number;  // 1..16
	int rate;    // the cycle steps every 16384 / rate ticks
	int flags;   // 2: backward
	int start, end;
};

// Version 8's image ("SMAP"): the strips ("BSTR") and the mask planes
// ("ZPLN"), each a table of 32-bit offsets ahead of its blocks.
std::vector<byte> v8ImageBlock(const Picture &pic, const std::vector<MaskPlane> &planes = {});
// Version 8's table of the images of a room or object ("IMAG"), image 1
// first.
std::vector<byte> v8ImageTable(const std::vector<std::vector<byte>> &images);

// Versions 7 and 8 put a word before the size, version 8 32-bit numbers,
// its count of mask planes and its transparent colour.
std::vector<byte> roomHeaderBlock(int width, int height, int numObjects, int version = 5, int numPlanes = 0,
                                  int transparentColor = 255);
// "RMIM": "RMIH" with the plane count, then "IM00".
std::vector<byte> roomImageBlock(const Picture &pic, const std::vector<MaskPlane> &planes = {});
// The room image of the HE 71 and later games: RMIH, and IM00 holding the
// whole picture in one BMAP bit stream of colorBits (4 to 8) bits, row by
// row; the mask planes beside it; transparent: codes 144 to 148, whose
// pixels of the room's transparent colour leave the background as it was.
std::vector<byte> bmapRoomImageBlock(const Picture &pic, int colorBits, const std::vector<MaskPlane> &planes = {},
                                     bool transparent = false);
// 256 colours of red, green, blue.
std::vector<byte> clutBlock(const std::vector<byte> &rgb);
std::vector<byte> cycleBlock(const std::vector<ColorCycle> &cycles);
std::vector<byte> transparentColorBlock(byte color);

} // End of namespace KlermTest

#endif
