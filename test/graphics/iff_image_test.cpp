/*
 * Checks the IFF picture decoders, and the PackBits stream on its own, against files built in
 * memory. Small builders produce chunk payloads, makeForm joins them into a FORM, and decode runs
 * the chosen decoder over the bytes and leaves the outcome in a Decoded, which owns the pixels and
 * the palette. The expected pixels are kept unpacked beside the file, so packBits and planar have
 * to be true inverses of what the decoders undo. The cases draw one line throughout: a BODY that
 * ends early between two runs still yields a picture, while a broken container, a short colour map
 * or a cut run yields none.
 */
#include "graphics/iff.h"

#include "common/endian.h"
#include "common/stream.h"
#include "test/support/byte_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdio.h>
#include <string>
#include <vector>

using Graphics::PackBitsReadStream;
using Graphics::Surface;

namespace {

typedef std::vector<byte> Bytes;

// The payload alone: makeForm adds the length field and the pad byte, so data must not contain
// them.
struct Chunk {
	std::string id;
	Bytes data;
};

// A FORM of the given type; odd chunks get their pad byte.
Bytes makeForm(const char *type, const std::vector<Chunk> &chunks) {
	ByteWriter w;
	w.tag("FORM").be32(0).tag(type);
	for (const Chunk &c : chunks) {
		// The length field holds the unpadded size; the pad byte is counted only in the size of
		// the FORM.
		w.tag(c.id.c_str()).be32((uint32)c.data.size()).raw(c.data);
		if (c.data.size() & 1)
			w.u8(0);
	}
	// The FORM size is known only now, so it replaces the 0 written at offset 4. It leaves out the
	// tag and the size field themselves: one chunk of 3 bytes gives 4 + 8 + 3 + 1 = 16 in a file
	// of 24 bytes.
	w.patchBE32(4, (uint32)w.size() - 8);
	return w.bytes();
}

// Gives the 20 bytes of a BMHD. Tests patch it by offset, so the order matters: width at 0, height
// at 2, depth at 8, masking at 9, packing at 10. Width and height are 16-bit fields, which is why
// the oversized cases stop at 65535.
Bytes bmhd(int width, int height, int depth, int pack) {
	ByteWriter w;
	w.be16(width).be16(height).be16(0).be16(0).u8(depth).u8(0).u8(pack).u8(0).be16(0).u8(10).u8(11).be16(320).be16(200);
	return w.bytes();
}

// Three bytes per colour, starting 1, 8, 15. The values wrap at 256 but neighbouring bytes differ,
// so a palette read from a shifted position does not compare equal.
Bytes palette(int colors) {
	Bytes p;
	for (int i = 0; i < colors * 3; i++)
		p.push_back((byte)(i * 7 + 1));
	return p;
}

// PackBits: repeated bytes as runs, the rest as literals.
Bytes packBits(const Bytes &in) {
	Bytes out;
	size_t i = 0;
	while (i < in.size()) {
		// A run starts with the byte itself and ends at 128, the longest that one header byte can
		// express.
		size_t run = 1;
		while (i + run < in.size() && run < 128 && in[i + run] == in[i])
			run++;
		if (run >= 2) {
			// A run of 2 gives header 0xFF, 3 gives 0xFE and 128 gives 0x81. The no-op header 0x80
			// is not produced here, so the stream test supplies it by hand.
			out.push_back((byte)(257 - run));
			out.push_back(in[i]);
			i += run;
			continue;
		}
		// Reached only when the byte at i does not start a pair, so one literal is certain. The
		// scan stops before the next pair, leaving it to become a run: {1, 2, 2, 2} packs to 00 01
		// FE 02.
		size_t lit = 1;
		while (i + lit < in.size() && lit < 128 && !(i + lit + 1 < in.size() && in[i + lit] == in[i + lit + 1]))
			lit++;
		// Literal headers are the count less one, 0 to 127.
		out.push_back((byte)(lit - 1));
		out.insert(out.end(), in.begin() + i, in.begin() + i + lit);
		i += lit;
	}
	return out;
}

// Receives what a decoder hands out and releases it, whether or not decoding succeeded. The colors
// array has one owner, so pass a Decoded by reference: a copy would delete the same array twice.
struct Decoded {
	bool ok = false;
	Surface surface;
	byte *colors = nullptr;

	~Decoded() {
		surface.free();
		delete[] colors;
	}
	// Valid only for surfaces of one byte per pixel and for coordinates inside the picture.
	byte pixel(int x, int y) const { return *static_cast<const byte *>(surface.getBasePtr(x, y)); }
};

// The decoder type cannot be deduced from the arguments and has to be named in the call. The
// stream and the decoder end with this function, so whatever a test inspects later must be in out.
template<class Decoder>
void decode(const Bytes &file, Decoded &out) {
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	Decoder decoder(in, out.surface, out.colors);
	out.ok = decoder.decode();
}

// The expected output of no-op 0x80, literal 9 and header 0x81, which repeats the 7 for 257 - 129
// = 128 bytes.
Bytes nineThen128Sevens() {
	Bytes b(129, 7);
	b[0] = 9;
	return b;
}

TEST(PackBitsReadStreamTest, DecodesRunsLiteralsAndNoOps) {
	struct Case {
		Bytes in;
		Bytes out;
	};
	const Case cases[] = {
	    {{0xFE, 0x41}, {0x41, 0x41, 0x41}},
	    {{0x02, 1, 2, 3}, {1, 2, 3}},
	    {{0x80}, {}},
	    {{0x80, 0x00, 9, 0x81, 7}, nineThen128Sevens()},
	};
	// Each input is read twice, once with 0 as the stream's second argument and once with the
	// exact input size; both must give the same bytes.
	for (size_t limit : {0, 1}) {
		for (const Case &c : cases) {
			Common::MemoryReadStream in(c.in.data(), (uint32)c.in.size());
			PackBitsReadStream stream(in, limit ? (uint32)c.in.size() : 0);
			// The buffer is longer than the longest expected output of 129 bytes, so the count
			// returned by read is put to the test. The filler past that count is dropped by the
			// resize.
			Bytes got(300, 0xCC);
			uint32 n = stream.read(got.data(), 300);
			got.resize(n);
			EXPECT_EQ(c.out, got) << limit;
			EXPECT_TRUE(stream.eos());
			EXPECT_FALSE(stream.runCut());
		}
	}
}

TEST(PackBitsReadStreamTest, KeepsTheRestOfARunForTheNextRead) {
	const Bytes data = {0xFE, 0x41, 0x01, 5, 6};
	Common::MemoryReadStream in(data.data(), (uint32)data.size());
	PackBitsReadStream stream(in, (uint32)data.size());
	byte buf[4] = {0, 0, 0, 0};
	// The run is three bytes long, so this read leaves one of them pending.
	EXPECT_EQ(2u, stream.read(buf, 2));
	EXPECT_EQ(0x41, buf[0]);
	EXPECT_EQ(0x41, buf[1]);
	EXPECT_FALSE(stream.eos());
	EXPECT_EQ(1u, stream.read(buf, 1));
	EXPECT_EQ(0x41, buf[0]);
	// The literal run of two is kept whole although only one byte is asked.
	EXPECT_EQ(1u, stream.read(buf, 1));
	EXPECT_EQ(5, buf[0]);
	// All five input bytes have been needed by now, yet the stream is not at its end while the 6
	// is still to be handed out.
	EXPECT_FALSE(stream.eos());
	EXPECT_EQ(1u, stream.read(buf, 4));
	EXPECT_EQ(6, buf[0]);
	EXPECT_TRUE(stream.eos());
}

TEST(PackBitsReadStreamTest, ARunCutByTheEndOfTheInputIsReported) {
	// Header 0x05 promises six literals and only two follow.
	const Bytes data = {0x05, 1, 2};
	Common::MemoryReadStream in(data.data(), (uint32)data.size());
	PackBitsReadStream stream(in, (uint32)data.size());
	byte buf[8];
	stream.read(buf, 8);
	EXPECT_TRUE(stream.runCut());
}

TEST(IFFImageTest, TagToText) {
	EXPECT_STREQ("PBM ", Graphics::tagToText(MKTAG('P', 'B', 'M', ' ')));
	EXPECT_STREQ("ILBM", Graphics::tagToText(0x494C424D));
}

// Pixels in row order, one byte each. The mixing makes neighbours differ in the small sizes used
// here, so a shifted row or a swapped column shows up.
Bytes chunkyPicture(int width, int height) {
	Bytes p;
	for (int i = 0; i < width * height; i++)
		p.push_back((byte)((i * 37) ^ (i / 3)));
	return p;
}

TEST(IFFImageTest, PBMPackedAndUnpackedGiveThePixelsAndPalette) {
	// The odd width matters: the rows lie back to back in BODY, 35 bytes in all, so a decoder that
	// rounded rows up to an even length would go wrong from the second row on.
	const int w = 7, h = 5;
	const Bytes pixels = chunkyPicture(w, h);
	Bytes longer = pixels;
	longer.insert(longer.end(), {0xAA, 0xBB, 0xCC});
	struct Case {
		const char *what;
		int pack;
		Bytes body;
	};
	const Case cases[] = {
	    {"unpacked", 0, pixels},
	    {"unpacked, BODY longer than the picture", 0, longer},
	    {"PackBits", 1, packBits(pixels)},
	};
	for (const Case &c : cases) {
		// The odd-sized chunk before BMHD is skipped with its pad byte.
		Bytes file = makeForm("PBM ", {{"XYZW", {1, 2, 3, 4, 5, 6, 7}}, {"BMHD", bmhd(w, h, 8, c.pack)},
		                               {"CMAP", palette(256)}, {"BODY", c.body}});
		Decoded d;
		decode<Graphics::PBMDecoder>(file, d);
		ASSERT_TRUE(d.ok) << c.what;
		ASSERT_EQ(w, d.surface.w);
		ASSERT_EQ(h, d.surface.h);
		EXPECT_EQ(1, d.surface.bytesPerPixel);
		for (int y = 0; y < h; y++)
			for (int x = 0; x < w; x++)
				EXPECT_EQ(pixels[y * w + x], d.pixel(x, y)) << c.what << " " << x << "," << y;
		ASSERT_TRUE(d.colors);
		Bytes pal(d.colors, d.colors + 768);
		EXPECT_EQ(palette(256), pal) << c.what;
	}
}

TEST(IFFImageTest, DecodePBMFillsTheCallersSurfaceAndPalette) {
	// Depth 2 means 1 << 2 = 4 colours, which is exactly the 12 bytes of this palette.
	Bytes file = makeForm("PBM ", {{"BMHD", bmhd(2, 2, 2, 0)}, {"CMAP", palette(4)}, {"BODY", {3, 2, 1, 0}}});
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	Decoded d;
	EXPECT_TRUE(Graphics::decodePBM(in, d.surface, d.colors));
	EXPECT_EQ(3, d.pixel(0, 0));
	EXPECT_EQ(0, d.pixel(1, 1));
	EXPECT_EQ(palette(4), Bytes(d.colors, d.colors + 12));
}

TEST(IFFImageTest, PBMWithAShortBodyLeavesTheRestBlack) {
	// Three of eight pixels are present, and there is no colour map either; neither stops the
	// decoding.
	Bytes file = makeForm("PBM ", {{"BMHD", bmhd(4, 2, 8, 0)}, {"BODY", {9, 8, 7}}});
	Decoded d;
	decode<Graphics::PBMDecoder>(file, d);
	ASSERT_TRUE(d.ok);
	EXPECT_EQ(7, d.pixel(2, 0));
	EXPECT_EQ(0, d.pixel(3, 0));
	EXPECT_EQ(0, d.pixel(3, 1));
}

// A BODY cut far short of the picture, or none at all, still gives the whole
// picture: the pixels the data does not reach are black. The file is then
// much smaller than the picture.
TEST(IFFImageTest, PictureWhoseBodyEndsFarShortOfItLeavesTheRestBlack) {
	struct Case {
		const char *what;
		const char *type;
		std::vector<Chunk> chunks;
		Bytes start;  // the pixels the data gives, from the top left
	};
	const Case cases[] = {
	    {"three bytes of 64,000, unpacked", "PBM ", {{"BMHD", bmhd(320, 200, 8, 0)}, {"BODY", {9, 8, 7}}}, {9, 8, 7}},
	    {"one run of three, packed", "PBM ", {{"BMHD", bmhd(320, 200, 8, 1)}, {"BODY", {0xFE, 5}}}, {5, 5, 5}},
	    {"three bytes with a colour map", "PBM ", {{"BMHD", bmhd(320, 200, 8, 0)}, {"CMAP", palette(256)}, {"BODY", {9, 8, 7}}}, {9, 8, 7}},
	    {"no BODY", "PBM ", {{"BMHD", bmhd(320, 200, 8, 0)}}, {}},
	    // One byte of the first plane row: pixels 0 to 7 get plane 0's bit.
	    {"ILBM, one byte of 40,000", "ILBM", {{"BMHD", bmhd(320, 200, 5, 1)}, {"BODY", {0x00, 0xFF}}}, {1, 1, 1, 1, 1, 1, 1, 1}},
	};
	for (const Case &c : cases) {
		Decoded d;
		if (std::string(c.type) == "ILBM")
			decode<Graphics::ILBMDecoder>(makeForm(c.type, c.chunks), d);
		else
			decode<Graphics::PBMDecoder>(makeForm(c.type, c.chunks), d);
		EXPECT_TRUE(d.ok) << c.what;
		// A failed case has no surface to look at, so it is passed over and the remaining cases
		// still run.
		if (!d.ok)
			continue;
		ASSERT_EQ(320, d.surface.w) << c.what;
		ASSERT_EQ(200, d.surface.h) << c.what;
		// Some of these files have no CMAP, yet a colour table is expected for each.
		ASSERT_NE(nullptr, d.colors) << c.what;
		for (size_t i = 0; i < c.start.size(); i++)
			EXPECT_EQ(c.start[i], d.pixel((int)i, 0)) << c.what << " " << i;
		// The first pixel after the given data; with an empty start this is pixel 0.
		EXPECT_EQ(0, d.pixel((int)c.start.size(), 0)) << c.what;
		EXPECT_EQ(0, d.pixel(319, 199)) << c.what;
	}
}

// Interleaved plane rows: for each row, plane 0 first, then the mask plane
// if there is one; bit 7 of a byte is the leftmost pixel.
Bytes planar(const Bytes &pixels, int width, int height, int depth, bool mask = false) {
	// Plane rows are rounded up to whole 16-pixel words: width 3 takes 2 bytes, 16 takes 2 and 20
	// takes 4.
	const int rowBytes = ((width + 15) / 16) * 2;
	Bytes out;
	for (int y = 0; y < height; y++) {
		// Plane p carries bit p of each pixel. A pixel of value 5 at x = 10 sets bit 0x20 of byte
		// 1 in planes 0 and 2, and leaves plane 1 clear.
		for (int p = 0; p < depth; p++) {
			Bytes row(rowBytes, 0);
			for (int x = 0; x < width; x++)
				if (pixels[y * width + x] & (1 << p))
					row[x / 8] |= 0x80 >> (x % 8);
			out.insert(out.end(), row.begin(), row.end());
		}
		// The mask is all ones so that a decoder taking it for picture data would set wrong bits
		// and fail the comparison.
		if (mask)
			out.insert(out.end(), rowBytes, 0xFF);
	}
	return out;
}

TEST(IFFImageTest, ILBMMaskPlanesAreReadPast) {
	const int w = 16, h = 3, depth = 3;
	Bytes pixels;
	for (int i = 0; i < w * h; i++)
		pixels.push_back((byte)(i % 8));
	Bytes header = bmhd(w, h, depth, 1);
	header[9] = 1;  // masking: a mask plane per row
	Bytes file = makeForm("ILBM", {{"BMHD", header}, {"CMAP", palette(8)}, {"BODY", packBits(planar(pixels, w, h, depth, true))}});
	Decoded d;
	decode<Graphics::ILBMDecoder>(file, d);
	ASSERT_TRUE(d.ok);
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
			EXPECT_EQ(pixels[y * w + x], d.pixel(x, y)) << x << "," << y;
}

TEST(IFFImageTest, ILBMPlanesBecomeChunkyPixels) {
	struct Case {
		int width, height, depth;
	};
	// Widths below, at and above a 16-pixel word, with depths from one plane to the full eight.
	const Case cases[] = {{8, 3, 5}, {20, 4, 5}, {16, 2, 1}, {3, 2, 8}};
	for (const Case &c : cases) {
		Bytes pixels;
		// The values are masked to the depth, because planar drops higher bits and the comparison
		// would then fail.
		for (int i = 0; i < c.width * c.height; i++)
			pixels.push_back((byte)((i * 11 + 3) & ((1 << c.depth) - 1)));
		Bytes body = planar(pixels, c.width, c.height, c.depth);
		EXPECT_EQ((size_t)(((c.width + 15) / 16) * 2 * c.depth * c.height), body.size());
		const int colors = 1 << c.depth;
		// The body is packed as one stream, so a run may cross from one plane row into the next.
		// The CAMG chunk before BODY must not disturb the picture.
		Bytes file = makeForm("ILBM", {{"BMHD", bmhd(c.width, c.height, c.depth, 1)}, {"CMAP", palette(colors)},
		                               {"CAMG", {0, 0, 0x80, 0}}, {"BODY", packBits(body)}});
		Decoded d;
		decode<Graphics::ILBMDecoder>(file, d);
		ASSERT_TRUE(d.ok) << c.width;
		for (int y = 0; y < c.height; y++)
			for (int x = 0; x < c.width; x++)
				EXPECT_EQ(pixels[y * c.width + x], d.pixel(x, y)) << c.width << " " << x << "," << y;
		EXPECT_EQ(palette(colors), Bytes(d.colors, d.colors + 3 * colors));
	}
}

TEST(IFFImageTest, DamagedOrUnsupportedInputGivesNoPicture) {
	const Bytes pixels = chunkyPicture(4, 4);
	Bytes truncated = makeForm("PBM ", {{"BMHD", bmhd(4, 4, 8, 1)}, {"BODY", packBits(pixels)}});
	// The 16 pixels pack to 17 bytes and a pad; the cut takes the pad and the last two pixels
	// while both size fields keep their old values.
	truncated.resize(truncated.size() - 3);
	Bytes lyingForm = makeForm("PBM ", {{"BMHD", bmhd(4, 4, 8, 0)}, {"BODY", pixels}});
	// Byte 7 is the low byte of the big-endian FORM size, here 56, so the subtraction gives 52
	// without a borrow.
	lyingForm[7] -= 4;  // the BODY reaches past the FORM
	// The header promises 16 literals and three follow. Unlike a BODY that stops between runs,
	// this is refused.
	Bytes cutRun = makeForm("PBM ", {{"BMHD", bmhd(4, 4, 8, 1)}, {"BODY", {0x0F, 1, 2, 3}}});
	Bytes notForm = makeForm("PBM ", {{"BMHD", bmhd(4, 4, 8, 0)}});
	notForm[0] = 'C';

	struct Case {
		const char *what;
		bool ilbm;
		Bytes file;
	};
	const Case cases[] = {
	    {"empty input", false, {}},
	    {"no FORM", false, notForm},
	    {"ILBM read as PBM", false, makeForm("ILBM", {{"BMHD", bmhd(4, 4, 8, 0)}, {"BODY", pixels}})},
	    {"PBM read as ILBM", true, makeForm("PBM ", {{"BMHD", bmhd(4, 4, 8, 0)}, {"BODY", pixels}})},
	    {"CMAP before BMHD", false, makeForm("PBM ", {{"CMAP", palette(256)}, {"BMHD", bmhd(4, 4, 8, 0)}})},
	    {"CMAP shorter than the palette", false, makeForm("PBM ", {{"BMHD", bmhd(4, 4, 2, 0)}, {"CMAP", palette(3)}})},
	    {"BMHD cut short", false, makeForm("PBM ", {{"BMHD", Bytes(10, 1)}})},
	    {"no BMHD", false, makeForm("PBM ", {{"BODY", pixels}})},
	    {"unpacked ILBM", true, makeForm("ILBM", {{"BMHD", bmhd(4, 4, 8, 0)}, {"BODY", pixels}})},
	    {"ILBM BODY before BMHD", true, makeForm("ILBM", {{"BODY", pixels}, {"BMHD", bmhd(4, 4, 8, 1)}})},
	    {"input ends inside the FORM", false, truncated},
	    {"chunk reaching past the FORM", false, lyingForm},
	    {"run cut by the end of BODY", false, cutRun},
	    {"picture beyond 4096 x 4096", false, makeForm("PBM ", {{"BMHD", bmhd(60000, 60000, 8, 1)}, {"BODY", {0x81, 0}}})},
	    {"deep ILBM beyond 4096 x 4096", true, makeForm("ILBM", {{"BMHD", bmhd(65535, 65535, 31, 1)}, {"BODY", {0}}})},
	};
	for (const Case &c : cases) {
		Decoded d;
		if (c.ilbm)
			decode<Graphics::ILBMDecoder>(c.file, d);
		else
			decode<Graphics::PBMDecoder>(c.file, d);
		EXPECT_FALSE(d.ok) << c.what;
		// A refusal leaves nothing behind for the caller, even when the header was good and the
		// fault came later in the file.
		EXPECT_EQ(nullptr, d.surface.pixels) << c.what;
		EXPECT_EQ(nullptr, d.colors) << c.what;
	}
}

// A picture of more than eight planes has a colour for every value its
// planes can make: a colour map of 256 entries is too short for nine planes.
TEST(IFFImageTest, DeepPicturesNeedAColourForEveryPlaneValue) {
	const Bytes pixels = chunkyPicture(4, 4);
	struct Case {
		const char *what;
		bool ilbm;
		Bytes file;
	};
	// Nine planes need 512 colours, or 1536 bytes, and get 768; twelve need 4096 colours and get
	// 2048.
	const Case cases[] = {
	    {"PBM of 9 planes", false, makeForm("PBM ", {{"BMHD", bmhd(4, 4, 9, 0)}, {"CMAP", palette(256)}, {"BODY", pixels}})},
	    {"ILBM of 9 planes", true, makeForm("ILBM", {{"BMHD", bmhd(4, 4, 9, 1)}, {"CMAP", palette(256)}, {"BODY", {0x80}}})},
	    {"PBM of 12 planes", false, makeForm("PBM ", {{"BMHD", bmhd(4, 4, 12, 0)}, {"CMAP", palette(2048)}, {"BODY", pixels}})},
	};
	for (const Case &c : cases) {
		Decoded d;
		// The captured messages show that the short colour map is the reason for the refusal. The
		// capture must end before the next case starts another.
		testing::internal::CaptureStderr();
		if (c.ilbm)
			decode<Graphics::ILBMDecoder>(c.file, d);
		else
			decode<Graphics::PBMDecoder>(c.file, d);
		const std::string messages = testing::internal::GetCapturedStderr();
		EXPECT_FALSE(d.ok) << c.what;
		// The text has to match the decoder's message letter for letter, its spelling included.
		EXPECT_NE(std::string::npos, messages.find("Chunk overead")) << c.what << ": " << messages;
	}
}

// A deep picture's colour map is kept whole, however many colours its
// planes make; without one, the colours an 8-bit pixel can name are black.
TEST(IFFImageTest, DeepPicturesKeepTheirWholeColourMap) {
	const Bytes pixels = chunkyPicture(4, 4);
	struct Case {
		int depth, cmapColors;
	};
	// The last map has six colours more than the 1024 its depth needs; only those 1024 are
	// compared.
	const Case cases[] = {{9, 512}, {11, 2048}, {10, 1030}};
	for (const Case &c : cases) {
		Decoded d;
		decode<Graphics::PBMDecoder>(
		    makeForm("PBM ", {{"BMHD", bmhd(4, 4, c.depth, 0)}, {"CMAP", palette(c.cmapColors)}, {"BODY", pixels}}), d);
		ASSERT_TRUE(d.ok) << c.depth;
		const int colors = 1 << c.depth;
		const Bytes want = palette(c.cmapColors);
		EXPECT_EQ(Bytes(want.begin(), want.begin() + 3 * colors), Bytes(d.colors, d.colors + 3 * colors)) << c.depth;
		// Index 5 is column 1 of row 1 in a picture four wide. The pixel stays one byte although
		// the depth is above eight.
		EXPECT_EQ(pixels[5], d.pixel(1, 1)) << c.depth;
	}
	Decoded d;
	decode<Graphics::PBMDecoder>(makeForm("PBM ", {{"BMHD", bmhd(4, 4, 24, 0)}, {"BODY", pixels}}), d);
	ASSERT_TRUE(d.ok);
	EXPECT_EQ(Bytes(3 * 256, 0), Bytes(d.colors, d.colors + 3 * 256));
}

TEST(IFFImageTest, ILBMWithAShortBodyLeavesTheRestBlack) {
	const int w = 16, h = 4, depth = 2;
	Bytes pixels;
	for (int i = 0; i < w * h; i++)
		pixels.push_back((byte)(i % 4));
	Bytes body = planar(pixels, w, h, depth);
	// Cut before packing, from 16 bytes to 4, so the packed data ends on a whole run and the file
	// counts as short, not damaged.
	body.resize(body.size() / h);  // the first row's planes only
	Decoded d;
	decode<Graphics::ILBMDecoder>(makeForm("ILBM", {{"BMHD", bmhd(w, h, depth, 1)}, {"CMAP", palette(4)}, {"BODY", packBits(body)}}), d);
	ASSERT_TRUE(d.ok);
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
			EXPECT_EQ(y == 0 ? pixels[x] : 0, d.pixel(x, y)) << x << "," << y;
}

// 255 x 65535 pixels in 255 planes from a BODY of six bytes, in a FORM that
// claims 2.6 MB: 92 bytes in all, also a seed of the fuzz corpus.
Bytes hugeILBMWithATinyBody() {
	const std::string note = "tall, deep, and six bytes long";
	Bytes file = makeForm("ILBM", {{"BMHD", bmhd(255, 65535, 255, 1)}, {"ANNO", Bytes(note.begin(), note.end())},
	                               {"BODY", {0x81, 0xFF, 0x81, 0xFF, 0x81, 0xFF}}});
	// Overwrites the size that makeForm worked out; the chunk lengths stay true.
	WRITE_BE_UINT32(&file[4], 2600000);
	return file;
}

TEST(IFFImageTest, DecodingStopsWhereTheBodyEnds) {
	const Bytes file = hugeILBMWithATinyBody();
	// Pins the layout: 12 bytes of FORM header, then 28, 38 and 14 for the three chunks.
	ASSERT_EQ(92u, file.size());

	// The work follows the bytes there are, not the rows and planes the
	// header claims: this took seconds when every row was walked.
	const auto start = std::chrono::steady_clock::now();
	// The header claims 32 bytes x 255 planes x 65535 rows, about 535 million bytes, while the
	// BODY unpacks to 3 x 128 = 384.
	Decoded d;
	decode<Graphics::ILBMDecoder>(file, d);
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	EXPECT_LT(seconds, 0.5);
	// The FORM promises more than the input holds.
	EXPECT_FALSE(d.ok);
	EXPECT_EQ(nullptr, d.surface.pixels);

	// The fuzz corpus holds the same picture.
	FILE *seed = fopen(ZZ_SOURCE_DIR "/fuzz/corpus/iff_image/ilbm_huge_tiny_body.iff", "rb");
	ASSERT_NE(nullptr, seed);
	// Larger than the 92 bytes expected, so a seed file with extra bytes at its end does not
	// compare equal. A change to the builder needs the same change in the seed.
	Bytes seedBytes(200);
	seedBytes.resize(fread(seedBytes.data(), 1, seedBytes.size(), seed));
	fclose(seed);
	EXPECT_EQ(file, seedBytes);
}

TEST(IFFImageTest, PictureWithoutColumnsEndsAtOnce) {
	// Rows of no bytes never use up the BODY, so a tall, deep picture of
	// width 0 once walked all its rows and planes.
	const Bytes file = makeForm("ILBM", {{"BMHD", bmhd(0, 65535, 255, 1)}, {"BODY", {0x81, 0xFF, 0x81, 0xFF, 0x81, 0xFF}}});
	const auto start = std::chrono::steady_clock::now();
	Decoded d;
	decode<Graphics::ILBMDecoder>(file, d);
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	// Only the time is checked; whether such a picture decodes is left open.
	EXPECT_LT(seconds, 0.5);
}

TEST(IFFImageTest, FormEndingExactlyAfterItsChunksIsComplete) {
	// Two pictures' headers: the second BMHD replaces the first.
	Bytes file = makeForm("PBM ", {{"BMHD", bmhd(3, 3, 8, 0)}, {"BMHD", bmhd(2, 1, 1, 0)}, {"BODY", {1, 0, 5}}});
	Decoded d;
	decode<Graphics::PBMDecoder>(file, d);
	ASSERT_TRUE(d.ok);
	EXPECT_EQ(2, d.surface.w);
	EXPECT_EQ(1, d.surface.h);
	EXPECT_EQ(1, d.pixel(0, 0));
	EXPECT_EQ(0, d.pixel(1, 0));
}

} // End of anonymous namespace
