// The block codecs of bundle files on hand-coded blocks: LZ with its copies,
// the running sums, the regroupings, the ADPCM in both channel counts and the
// 12-bit unpacking; damaged blocks stay inside the block's 8192 bytes.

#include <gtest/gtest.h>

#include "engines/klerm/imuse_digi/bundle_codecs.h"
#include "test/engines/klerm/bundle_writer.h"

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

using Klerm::BundleCodecs::kMaxBlockSize;
using KlermTest::LzStream;

// Decodes into a buffer of exactly one block, so that a write beyond it is
// reported; returns the decoded bytes, or the size alone in *size.
std::vector<byte> decode(int codec, std::vector<byte> input, int32 *size = nullptr) {
	std::vector<byte> out(kMaxBlockSize, 0xEE);
	const int32 n = Klerm::BundleCodecs::decompressCodec(codec, input.data(), out.data(), (int32)input.size());
	if (size)
		*size = n;
	out.resize(n >= 0 && n <= kMaxBlockSize ? n : 0);
	return out;
}

std::vector<byte> bytes(const char *s) {
	return std::vector<byte>(s, s + strlen(s));
}

// The LZ stream whose output is d after the double running sum.
std::vector<byte> beforeDoubleSum(const std::vector<byte> &d) {
	std::vector<byte> once(d.size()), twice(d.size());
	for (size_t z = 0; z < d.size(); z++)
		once[z] = (byte)(d[z] - (z ? d[z - 1] : 0));
	for (size_t z = 0; z < d.size(); z++)
		twice[z] = (byte)(once[z] - (z >= 2 ? once[z - 1] : 0));
	LzStream lz;
	for (byte b : twice)
		lz.literal(b);
	return lz.end();
}

TEST(KlermBundleCodecs, LzCopiesLiteralsAndEarlierBytesAndEndsAtItsMarker) {
	struct Case {
		const char *what;
		std::vector<byte> stream;
		std::vector<byte> want;
	};
	std::vector<byte> manyLiterals;
	LzStream many;
	for (int i = 0; i < 40; i++) {
		many.literal((byte)('A' + i % 26));
		manyLiterals.push_back((byte)('A' + i % 26));
	}
	const Case cases[] = {
	    {"flags 0, 1 and three zeros end at once", {0x02, 0x00, 0x00, 0x00, 0x00}, {}},
	    {"a short copy from 3 back", LzStream().literal('a').literal('b').literal('c').shortCopy(3, 3).end(),
	     bytes("abcabc")},
	    {"a short copy overlapping what it writes", LzStream().literal('x').shortCopy(1, 6).end(), bytes("xxxxxxx")},
	    {"a long copy", LzStream().literal('a').literal('b').longCopy(2, 4).end(), bytes("ababab")},
	    {"a long copy of 3 with its extra byte", LzStream().literal('a').literal('b').longCopy(2, 3).end(),
	     bytes("ababa")},
	    // 40 literals take three flag words, read between the data.
	    {"flag words past the first", many.end(), manyLiterals},
	    // Damaged: each ends the block with what it had written.
	    {"a short copy from before the start", LzStream().literal('a').shortCopy(5, 3).literal('b').end(), bytes("a")},
	    {"a long copy from before the start", LzStream().longCopy(4000, 5).end(), {}},
	    {"data cut inside a code", {0x01, 0x00, 'q', 0x00}, bytes("q")},
	    {"no end marker", {0x03, 0x00, 'q', 'r'}, bytes("qr")},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.want, decode(1, c.stream)) << c.what;
}

TEST(KlermBundleCodecs, OutputBeyondOneBlockIsRefusedBeforeItIsWritten) {
	// 1 + 1400 x 6 bytes: the copy that would pass 8192 is not made.
	LzStream lz;
	lz.literal('z');
	for (int i = 0; i < 1400; i++)
		lz.shortCopy(1, 6);
	int32 size = 0;
	decode(1, lz.end(), &size);
	EXPECT_EQ(kMaxBlockSize + 1, size);
	// Exactly one block is fine: 2 + 8190 bytes of long copies of 18 and a rest.
	LzStream full;
	full.literal('a').literal('b');
	for (int i = 0; i < 455; i++)
		full.longCopy(2, 18);
	EXPECT_EQ(kMaxBlockSize, (int32)decode(1, full.end()).size());
	decode(0, std::vector<byte>(kMaxBlockSize + 1, 7), &size);
	EXPECT_EQ(kMaxBlockSize + 1, size);
}

TEST(KlermBundleCodecs, TheSumsAndRegroupingsWorkOnTheLzOutput) {
	std::vector<byte> hundred(100);
	for (int i = 0; i < 100; i++)
		hundred[i] = (byte)(i * 37);
	const std::vector<byte> ones = LzStream().literal(1).literal(1).literal(1).literal(1).end();
	struct Case {
		const char *what;
		int codec;
		std::vector<byte> input, want;
	};
	const Case cases[] = {
	    {"codec 0 copies", 0, hundred, hundred},
	    {"codec 2: a running sum", 2, ones, {1, 2, 3, 4}},
	    {"codec 3: a double running sum", 3, ones, {1, 2, 4, 7}},
	    // Two 12-bit samples from three bytes whose nibbles lie in planes.
	    {"codec 4: regroup A", 4, beforeDoubleSum({0x12, 0x34, 0x56}), {0x26, 0x31, 0x70}},
	    {"codec 5: regroup B", 5, beforeDoubleSum({0x12, 0x34, 0x56}), {0x15, 0x26, 0x40}},
	    {"codec 6: regroup C", 6, beforeDoubleSum({0x12, 0x34, 0x56}), {0x56, 0x26, 0x01}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.want, decode(c.codec, c.input)) << c.what;
	// Every regrouping of every small size stays inside its block.
	for (int codec : {4, 5, 6, 10, 11, 12})
		for (int n = 0; n < 20; n++) {
			int32 size = 0;
			decode(codec, beforeDoubleSum(std::vector<byte>(n, 0x5A)), &size);
			EXPECT_EQ(n, size) << "codec " << codec << ", " << n << " bytes";
		}
	EXPECT_EXIT(decode(7, hundred), testing::ExitedWithCode(1), "BundleCodecs::decompressCodec\\(\\) Unknown codec 7!");
}

int16 sampleAt(const std::vector<byte> &out, int i) {
	return (int16)((out[2 * i] << 8) | out[2 * i + 1]);
}

TEST(KlermBundleCodecs, AdpcmDecodesVariableWidthCodesForOneAndTwoChannels) {
	Klerm::BundleCodecs::buildWidthTable();
	// One channel from position 0, sample 0: code 01 (+10, position 4), then
	// 10 at step 11 (-5), then zero codes (+step / 2, position down by 1).
	std::vector<byte> mono = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	mono.push_back(0x60);
	mono.resize(mono.size() + 1100, 0);
	std::vector<byte> out = decode(13, mono);
	ASSERT_EQ(kMaxBlockSize, (int)out.size());
	EXPECT_EQ(10, sampleAt(out, 0));
	EXPECT_EQ(5, sampleAt(out, 1));
	EXPECT_EQ(5 + (10 >> 1), sampleAt(out, 2));

	// Code 10 at position 0: -3, the position stays.
	std::vector<byte> down = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80};
	out = decode(13, down);
	EXPECT_EQ(-3, sampleAt(out, 0));
	EXPECT_EQ(-3 + 3, sampleAt(out, 1));

	// Two channels: 2048 samples each, interleaved, channel 1's codes after
	// all of channel 0's. Zero codes at position 0 add 3 each.
	std::vector<byte> stereo = {0, 0, 0, 0, 0, 0, 0, 0x03, 0xE8, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFC, 0x18};
	stereo.insert(stereo.begin(), {0, 0});
	stereo.resize(stereo.size() + 1024, 0);
	out = decode(15, stereo);
	ASSERT_EQ(kMaxBlockSize, (int)out.size());
	EXPECT_EQ(1003, sampleAt(out, 0));
	EXPECT_EQ(-997, sampleAt(out, 1));
	EXPECT_EQ(1006, sampleAt(out, 2));
	EXPECT_EQ(1000 + 3 * 2048, sampleAt(out, 4094));
	EXPECT_EQ(-1000 + 3 * 2048, sampleAt(out, 4095));

	// A first word of 4: four raw bytes, then 4094 samples.
	std::vector<byte> raw = {0x00, 0x04, 0x12, 0x34, 0x56, 0x78, 0x40};
	out = decode(13, raw);
	EXPECT_EQ(std::vector<byte>({0x12, 0x34, 0x56, 0x78}), std::vector<byte>(out.begin(), out.begin() + 4));
	EXPECT_EQ(10, sampleAt(out, 2));
	// Damaged: raw bytes beyond the block and beyond its output, a start
	// position beyond the table; all stay in bounds.
	decode(13, {0x7F, 0xFE, 1, 2, 3});
	decode(15, {0x00, 0x00, 0xFF, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0xC8});
	EXPECT_EXIT(decode(13, {0x00, 0x03, 1, 2, 3}), testing::ExitedWithCode(1), "\\(firstWord & 1\\) == 0");
}

// The start sample of a block is the header's 32-bit value: the first code
// is added to it before the sum is limited to 16 bits.
TEST(KlermBundleCodecs, AdpcmLimitsTheFirstSumNotTheStartSample) {
	Klerm::BundleCodecs::buildWidthTable();
	struct Case {
		uint32 start;
		byte code;  // the first two-bit code in the top bits
		int16 first;
	};
	const Case cases[] = {
	    {40000, 0x80, 32767},                 // 40000 - 3 is still above the top
	    {(uint32)-40000, 0x40, -32768},       // -40000 + 10 is still below the bottom
	    {32767, 0x80, 32764},                 // inside: the code counts
	};
	for (const Case &c : cases) {
		std::vector<byte> block = {0, 0, 0, 0, 0, 0, 0, (byte)(c.start >> 24), (byte)(c.start >> 16),
		                           (byte)(c.start >> 8), (byte)c.start, c.code};
		const std::vector<byte> out = decode(13, block);
		ASSERT_EQ(kMaxBlockSize, (int)out.size());
		EXPECT_EQ(c.first, sampleAt(out, 0)) << "start " << (int32)c.start;
	}
}

TEST(KlermBundleCodecs, TwelveBitSamplesUnpackToSigned16BitBigEndian) {
	struct Case {
		std::vector<byte> packed, want;
	};
	const Case cases[] = {
	    {{0xFF, 0x0F, 0x00}, {0x7F, 0xF0, 0x80, 0x00}},
	    {{0x00, 0xF0, 0xFF}, {0x80, 0x00, 0x7F, 0xF0}},
	    {{0x00, 0x88, 0x00}, {0x00, 0x00, 0x00, 0x00}},
	    // A remainder of one or two bytes is left out.
	    {{0xFF, 0x0F, 0x00, 0x12, 0x34}, {0x7F, 0xF0, 0x80, 0x00}},
	    {{0x12}, {}},
	};
	for (const Case &c : cases) {
		byte *unpacked = nullptr;
		const int32 n = Klerm::BundleCodecs::unpack12BitSamples(c.packed.data(), &unpacked, (int32)c.packed.size());
		EXPECT_EQ(c.want, std::vector<byte>(unpacked, unpacked + n));
		free(unpacked);
	}
}

} // End of anonymous namespace
