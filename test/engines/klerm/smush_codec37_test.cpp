// Codec 37 on small frames built here: raw frames, literal and fill
// blocks, motion from the previous frame by each vector set, skipped runs,
// the run-coded sub-codec, the two buffers, and data that ends early or
// moves blocks past the frame.

#include <gtest/gtest.h>

#include "engines/klerm/smush/codec37.h"
#include "test/engines/klerm/smush_writer.h"
#include "test/support/byte_writer.h"

#include <vector>

namespace {

using KlermTest::codec37Data;

const int kW = 16, kH = 8;

struct Decoder {
	Klerm::Codec37Decoder codec;
	std::vector<byte> out = std::vector<byte>(kW * kH, 0xEE);
	Decoder() { codec.init(kW, kH); }
	const std::vector<byte> &decode(const std::vector<byte> &data) {
		codec.decode(out.data(), data.data(), (uint32)data.size());
		return out;
	}
	byte at(int x, int y) const { return out[y * kW + x]; }
};

// Literal blocks of a picture whose pixel (x, y) is x + 16 * y + 1.
std::vector<byte> literalFrame() {
	ByteWriter w;
	for (int by = 0; by < kH / 4; by++)
		for (int bx = 0; bx < kW / 4; bx++) {
			w.u8(255);
			for (int r = 0; r < 4; r++)
				for (int c = 0; c < 4; c++)
					w.u8(bx * 4 + c + 16 * (by * 4 + r) + 1);
		}
	return w.bytes();
}

byte picture(int x, int y) {
	return (byte)(x + 16 * y + 1);
}

TEST(KlermSmushCodec37, RawFramesAndLiteralAndFillBlocks) {
	Decoder d;
	std::vector<byte> raw(kW * kH);
	for (size_t i = 0; i < raw.size(); i++)
		raw[i] = (byte)(i * 3);
	EXPECT_EQ(raw, d.decode(codec37Data(0, 0, 0, kW * kH, 0, raw)));
	// A shorter raw frame leaves the rest zero; a longer claim is cut to
	// the frame.
	std::vector<byte> half(raw.begin(), raw.begin() + 40);
	d.decode(codec37Data(0, 0, 1, 40, 0, half));
	EXPECT_EQ(raw[39], d.at(39 % kW, 39 / kW));
	EXPECT_EQ(0, d.at(0, 7));
	d.decode(codec37Data(0, 0, 2, 1u << 30, 0, raw));
	EXPECT_EQ(raw[kW * kH - 1], d.at(kW - 1, kH - 1));

	Decoder lit;
	lit.decode(codec37Data(3, 0, 1, 0, 0, literalFrame()));
	for (int y = 0; y < kH; y++)
		for (int x = 0; x < kW; x++)
			ASSERT_EQ(picture(x, y), lit.at(x, y)) << x << "," << y;

	// With the fill flag: 254 fills rows, 253 the block; without it they
	// are motion codes.
	Decoder fill;
	std::vector<byte> blocks = {254, 1, 2, 3, 4, 253, 9};
	blocks.resize(2 + 5 + 6, 0);
	fill.decode(codec37Data(3, 0, 1, 0, 4, blocks));
	EXPECT_EQ(1, fill.at(0, 0));
	EXPECT_EQ(4, fill.at(3, 3));
	EXPECT_EQ(9, fill.at(5, 2));
	Decoder noFill;
	noFill.decode(codec37Data(3, 0, 1, 0, 0, blocks));
	EXPECT_EQ(0, noFill.at(0, 0)) << "a motion copy from the empty previous frame";
}

TEST(KlermSmushCodec37, ARawFrameLongerThanTheFrameFillsTheOtherBufferBehindIt) {
	// The raw bytes run on past the frame, over the margin between the two
	// buffers and into the other one, which a later frame then copies from.
	const uint32 margin = 39680;
	const uint32 claimed = kW * kH + margin + kW * kH;
	std::vector<byte> raw(claimed, 0);
	for (uint32 i = claimed - kW * kH; i < claimed; i++)
		raw[i] = 0x5A;
	Decoder d;
	d.decode(codec37Data(0, 0, 1, claimed, 0, raw));
	// An even sequence number with flag bit 0 keeps the current buffer;
	// code 0 is the vector (0, 0) into the other one.
	d.decode(codec37Data(3, 0, 2, 0, 1, std::vector<byte>(8, 0)));
	EXPECT_EQ(0x5A, d.at(0, 0));
	EXPECT_EQ(0x5A, d.at(kW - 1, kH - 1));
}

TEST(KlermSmushCodec37, MotionCopiesThePreviousFrameByTheVectorSets) {
	struct Case {
		int set, code, dx, dy;
	} cases[] = {{0, 1, 1, 0}, {0, 16, 0, 1}, {0, 17, 1, 1}, {1, 128, 1, 0}, {1, 145, 0, 1}, {2, 128, 1, 0}};
	for (const Case &c : cases) {
		Decoder d;
		d.decode(codec37Data(3, c.set, 1, 0, 0, literalFrame()));
		// Block (1, 0) moved: it shows the previous frame at its place plus
		// the vector.
		std::vector<byte> codes(8, 0);
		codes[1] = (byte)c.code;
		// The other blocks' code 0 copies them in place.
		d.decode(codec37Data(3, c.set, 3, 0, 0, codes));
		for (int r = 0; r < 4; r++)
			for (int col = 0; col < 4; col++)
				EXPECT_EQ(picture(4 + col + c.dx, r + c.dy), d.at(4 + col, r)) << c.set << "/" << c.code;
	}
}

TEST(KlermSmushCodec37, SkipRunsCrossRowEndsAndAnEvenSequenceKeepsItsBuffer) {
	Decoder d;
	d.decode(codec37Data(3, 0, 1, 0, 0, literalFrame()));
	// Sub-codec 4: block 0 filled, then a skip of 4 more blocks (to block
	// 5, across the row end), then block 6 filled; the run past the last
	// block ends the frame.
	std::vector<byte> codes = {253, 7, 0, 4, 253, 8, 0, 200};
	d.decode(codec37Data(4, 0, 3, 0, 4, codes));
	EXPECT_EQ(7, d.at(0, 0));
	EXPECT_EQ(picture(4, 0), d.at(4, 0));
	EXPECT_EQ(picture(5, 5), d.at(5, 5)) << "block 5, on the next row";
	EXPECT_EQ(8, d.at(8, 4));
	EXPECT_EQ(picture(12, 7), d.at(12, 7));

	// An even sequence number with flag 0 decodes into the same buffer and
	// refers to the other one, which still holds the first frame.
	Decoder e;
	e.decode(codec37Data(3, 0, 1, 0, 0, literalFrame()));
	std::vector<byte> fills;
	for (int i = 0; i < 8; i++)
		fills.insert(fills.end(), {253, 50});
	e.decode(codec37Data(3, 0, 3, 0, 4, fills));
	e.decode(codec37Data(3, 0, 4, 0, 1, std::vector<byte>(8, 0)));
	EXPECT_EQ(picture(3, 3), e.at(3, 3)) << "copied from the first frame's buffer";

	// A sub-codec above 4 shows the current buffer again.
	e.decode(codec37Data(9, 0, 5, 0, 0, {}));
	EXPECT_EQ(picture(3, 3), e.at(3, 3));
}

TEST(KlermSmushCodec37, TheRunCodedSubCodecRepeatsCodesAndFillsPixels) {
	Decoder d;
	d.decode(codec37Data(3, 0, 1, 0, 0, literalFrame()));
	ByteWriter w;
	// A run of 3 more blocks with fill: code 16 (down one) for blocks 0..3.
	w.u8(3 << 1 | 1).u8(16);
	// Blocks 4..6: one run without fill, each a code of its own: 0.
	w.u8(2 << 1).u8(0).u8(0).u8(0);
	// Block 7: a new run of 0 without fill, literal code 255; its pixels
	// take a fill run of colour 42 from the first.
	w.u8(0).u8(255).u8(15 << 1 | 1).u8(42);
	d.decode(codec37Data(1, 0, 3, 0, 0, w.bytes()));
	EXPECT_EQ(picture(2, 1), d.at(2, 0));
	EXPECT_EQ(picture(13, 3), d.at(13, 2));
	EXPECT_EQ(42, d.at(12, 4));
	EXPECT_EQ(42, d.at(15, 7));
	EXPECT_EQ(picture(6, 5), d.at(6, 5));
}

TEST(KlermSmushCodec37, DataEndingEarlyAndVectorsPastTheFrameStayInTheBuffer) {
	// Every code of every set on a frame whose blocks sit at the edges,
	// then data cut short: no read or write leaves the decoder.
	for (int set = 0; set < 3; set++)
		for (int code = 1; code < 255; code += 7) {
			Decoder d;
			d.decode(codec37Data(3, set, 1, 0, 0, literalFrame()));
			d.decode(codec37Data(3, set, 3, 0, 0, std::vector<byte>(8, (byte)code)));
			d.decode(codec37Data(1, set, 5, 0, 0, {(byte)(code | 1), 255}));
		}
	Decoder cut;
	cut.decode(codec37Data(3, 0, 1, 0, 0, {255, 1, 2}));
	EXPECT_EQ(2, cut.at(1, 0));
	EXPECT_EQ(0, cut.at(2, 0)) << "the rest reads as zeros";
	cut.decode({1, 0, 3});
	EXPECT_EQ(2, cut.at(1, 0)) << "a header cut short decodes nothing";
}

} // End of anonymous namespace
