// Codec 47 on small frames built here: the first frame's reference fills,
// each block code at each of the three block sizes, the two-colour shapes,
// the buffer rotations and a dropped frame, and data that ends early,
// moves blocks outside the buffers or covers no whole blocks.

#include <gtest/gtest.h>

#include "engines/klerm/smush/codec47.h"
#include "test/engines/klerm/smush_writer.h"
#include "test/support/byte_writer.h"

#include <vector>

namespace {

using KlermTest::codec47Data;

struct Decoder {
	int w, h;
	Klerm::Codec47Decoder codec;
	std::vector<byte> out;
	Decoder(int width = 16, int height = 8) : w(width), h(height), codec(width, height), out(width * height, 0xEE) {}
	void decode(const std::vector<byte> &data) { codec.decode(out.data(), data.data(), (uint32)data.size()); }
	byte at(int x, int y) const { return out[y * w + x]; }
};

const std::vector<byte> kFills = {60, 61, 62, 63, 70, 80};

TEST(KlermSmushCodec47, TheFirstFrameFillsItsReferencesAndEachCodeDecodes) {
	Decoder d;
	// Block 0: code 252 (the older frame, filled with 70); block 1: code
	// 250 (fill colour 2).
	d.decode(codec47Data(0, 2, 0, kFills, 0, {252, 250}));
	EXPECT_EQ(70, d.at(0, 0));
	EXPECT_EQ(70, d.at(7, 7));
	EXPECT_EQ(62, d.at(8, 0));
	EXPECT_EQ(62, d.at(15, 7));

	// Block 0 split: a 4x4 fill of 9, a 4x4 split into 2x2 (literal, 253
	// = byte 13, 254 of 5, copy of B), a 4x4 motion copy (code 0: B as it
	// stands), a 4x4 of code 254 with 33. Block 1: 8x8 fill 254 of 44.
	Decoder e;
	std::vector<byte> data = {255, 254, 9, 255, 255, 1, 2, 3, 4, 253, 254, 5, 0, 0, 254, 33, 254, 44};
	e.decode(codec47Data(0, 2, 0, kFills, 0, data));
	EXPECT_EQ(9, e.at(0, 0));
	EXPECT_EQ(9, e.at(3, 3));
	EXPECT_EQ(1, e.at(4, 0));
	EXPECT_EQ(2, e.at(5, 0));
	EXPECT_EQ(3, e.at(4, 1));
	EXPECT_EQ(4, e.at(5, 1));
	EXPECT_EQ(80, e.at(6, 0)) << "253 in a 2x2 block takes the header's byte 13";
	EXPECT_EQ(5, e.at(4, 2));
	EXPECT_EQ(80, e.at(7, 3)) << "a copy of B, filled with byte 13";
	EXPECT_EQ(80, e.at(0, 4));
	EXPECT_EQ(33, e.at(4, 4));
	EXPECT_EQ(44, e.at(12, 5));
}

TEST(KlermSmushCodec47, ShapesFillOneSideOfTheirLine) {
	struct Case {
		const char *what;
		bool split;  // a 4x4 shape in the top-left quarter
		int entry;
		std::vector<std::pair<int, int>> colourA, colourB;
	} cases[] = {
	    // 4x4 points 1 (1,0) and 8 (1,3): top to bottom, filled rightwards.
	    {"4x4 top to bottom", true, 16 * 1 + 8, {{1, 0}, {3, 0}, {2, 2}, {3, 3}}, {{0, 0}, {0, 3}}},
	    // One point twice, (2,1): inside, no extension.
	    {"4x4 one point", true, 16 * 13 + 13, {{2, 1}}, {{1, 1}, {3, 1}, {2, 0}, {2, 2}}},
	    // 8x8 points 0 (0,0) and 3 (7,0): the top row, extended up (itself).
	    {"8x8 the top edge", false, 16 * 0 + 3, {{0, 0}, {7, 0}}, {{0, 1}, {7, 7}}},
	    // 8x8 points 15 (0,1) and 4 (7,1): left to right, up.
	    {"8x8 left to right", false, 16 * 15 + 4, {{0, 0}, {4, 1}, {7, 0}}, {{0, 2}, {7, 7}}},
	};
	for (const Case &c : cases) {
		Decoder d(8, 8);
		std::vector<byte> data;
		if (c.split)
			data = {255, 253, (byte)c.entry, 1, 2, 248, 248, 248};
		else
			data = {253, (byte)c.entry, 1, 2};
		d.decode(codec47Data(0, 2, 0, kFills, 0, data));
		for (auto p : c.colourA)
			EXPECT_EQ(1, d.at(p.first, p.second)) << c.what << " (" << p.first << ", " << p.second << ")";
		for (auto p : c.colourB)
			EXPECT_EQ(2, d.at(p.first, p.second)) << c.what << " (" << p.first << ", " << p.second << ")";
	}
}

// FNV-1a of the decoded frame.
uint32 frameHash(const std::vector<byte> &pixels) {
	uint32 h = 2166136261u;
	for (byte b : pixels)
		h = (h ^ b) * 16777619u;
	return h;
}

TEST(KlermSmushCodec47, EveryShapeOfBothSizesDrawsAsItAlwaysDid) {
	// Each of the 256 8x8 shapes in a block of its own, then each 4x4 shape
	// in a quarter block; the frames' hashes are those the decoder gave
	// before its shape tables were shared.
	struct Case {
		const char *what;
		int width, height;
		bool quarters;
		uint32 hash;
	} cases[] = {
	    {"8x8 shapes", 128, 128, false, 200136637u},
	    {"4x4 shapes", 64, 64, true, 4190336284u},
	    {"8x8 shapes, another pitch", 136, 120, false, 3661519404u},
	};
	for (const Case &c : cases) {
		Decoder d(c.width, c.height);
		std::vector<byte> data;
		const int blocks = ((c.width + 7) / 8) * ((c.height + 7) / 8);
		for (int b = 0; b < blocks; b++) {
			if (!c.quarters) {
				data.insert(data.end(), {253, (byte)b, (byte)(b + 1), (byte)(200 - b)});
				continue;
			}
			data.push_back(255);
			for (int q = 0; q < 4; q++)
				data.insert(data.end(), {253, (byte)(4 * b + q), (byte)(q + 1), (byte)(100 + b)});
		}
		d.decode(codec47Data(0, 2, 0, kFills, 0, data));
		EXPECT_EQ(c.hash, frameHash(d.out)) << c.what;
	}
}

TEST(KlermSmushCodec47, BuffersRotateAfterFollowingFramesOnlyAndMotionMovesThePrevious) {
	Decoder d;
	// Frame 0: fill 1 | fill 2, rotation 1: it becomes B.
	d.decode(codec47Data(0, 2, 1, kFills, 0, {254, 1, 254, 2}));
	// Frame 1: block 0 a copy of B moved by vector 126 (1, 0)... block 0
	// takes (1..8, 0..7) of B: 1 then the first column of 2.
	d.decode(codec47Data(1, 2, 1, kFills, 0, {126, 254, 7}));
	EXPECT_EQ(1, d.at(0, 0));
	EXPECT_EQ(2, d.at(7, 0));
	EXPECT_EQ(7, d.at(8, 0));
	// Sub-codec 3 shows B: frame 1 rotated into it.
	d.decode(codec47Data(2, 3, 0, kFills, 0, {}));
	EXPECT_EQ(7, d.at(8, 0));
	// A dropped frame (5 after 2) leaves the picture and the buffers.
	d.decode(codec47Data(5, 2, 1, kFills, 0, {254, 99, 254, 99}));
	EXPECT_EQ(7, d.at(8, 0));
	d.decode(codec47Data(6, 3, 0, kFills, 0, {}));
	EXPECT_EQ(7, d.at(8, 0)) << "B as it was";
	// Raw and line-coded frames.
	std::vector<byte> raw(16 * 8, 42);
	d.decode(codec47Data(7, 0, 0, kFills, 0, raw));
	EXPECT_EQ(42, d.at(15, 7));
	d.decode(codec47Data(8, 5, 0, kFills, 1u << 30, {(15 << 1) | 1, 3}));
	EXPECT_EQ(3, d.at(15, 0));
}

TEST(KlermSmushCodec47, BlocksOfANarrowFrameStepEightPixelsAndSevenRowsAfterEachRow) {
	// 12 pixels wide: two blocks a row step 16 pixels, then 7 rows of 12
	// more, so the second row of blocks starts at byte 100 (x 4 of row 8)
	// and the last block wraps the right edge into the rows below.
	Decoder d(12, 16);
	d.decode(codec47Data(0, 2, 0, kFills, 0, {254, 1, 254, 2, 254, 3, 254, 4}));
	EXPECT_EQ(1, d.at(0, 0));
	EXPECT_EQ(2, d.at(8, 0));
	EXPECT_EQ(2, d.at(0, 1)) << "the second block runs past the right edge";
	EXPECT_EQ(2, d.at(0, 8)) << "its last row is below the first row of blocks";
	EXPECT_EQ(3, d.at(4, 8));
	EXPECT_EQ(3, d.at(11, 8));
	EXPECT_EQ(4, d.at(0, 9));
	EXPECT_EQ(4, d.at(7, 9));
	EXPECT_EQ(3, d.at(8, 9));
	EXPECT_EQ(4, d.at(7, 15));
}

TEST(KlermSmushCodec47, DataEndingEarlyMotionOutsideAndUnevenSizesStayInTheBuffers) {
	// Every motion code on every block of a frame that is no multiple of
	// 8, then frames cut short.
	for (int code = 0; code < 248; code += 3) {
		Decoder d(10, 6);
		d.decode(codec47Data(0, 2, 2, kFills, 0, {254, 1, 254, 2}));
		d.decode(codec47Data(1, 2, 2, kFills, 0, std::vector<byte>(2, (byte)code)));
		d.decode(codec47Data(2, 2, 1, kFills, 0, {255, (byte)code, 255, 253, 255}));
	}
	Decoder cut(8, 8);
	cut.decode(codec47Data(0, 2, 0, kFills, 0, {255, 255, 255, 7}));
	EXPECT_EQ(7, cut.at(0, 0));
	EXPECT_EQ(0, cut.at(1, 0)) << "the rest reads as zeros";
	cut.decode({1, 2});
	EXPECT_EQ(7, cut.at(0, 0)) << "a header cut short decodes nothing";
	// The skipped table of flag 1 past the end of the data.
	std::vector<byte> flagged = codec47Data(1, 0, 0, kFills, 0, {5, 5});
	flagged[4] = 1;
	cut.decode(flagged);
}

} // End of anonymous namespace

namespace {

TEST(KlermSmushCodec47, TheThreeBuffersLieEndToEndSoAMoveAboveThePreviousFrameReadsTheOlderOnesLastRow) {
	// 8 x 16 pixels: whole blocks, so the walk stays inside each buffer. The
	// older frame (filled with 70) ends right where the previous one (80)
	// begins: the first block, moved one row up (vector 117, (0, -1)),
	// takes its top row from the older frame's last row.
	Decoder d(8, 16);
	d.decode(codec47Data(0, 2, 0, kFills, 0, {117, 254, 5}));
	EXPECT_EQ(70, d.at(0, 0));
	EXPECT_EQ(70, d.at(7, 0));
	EXPECT_EQ(80, d.at(0, 1));
	EXPECT_EQ(80, d.at(7, 7));
	EXPECT_EQ(5, d.at(0, 8));
}

} // End of anonymous namespace
