/*
 * Checks the ADPCM decoder's output for the OKI, MS and MS IMA layouts, along with how it ends and
 * how it reacts to settings it cannot use. Most tests pass bytes to decodeAll, which builds a
 * decoder over a memory stream and drains it into one vector; tests that need the stream position,
 * a false size or a fatal exit build the decoder themselves. Short hand-made blocks pin exact
 * arithmetic, while encoded sines are compared within a tolerance.
 */
#include "sound/adpcm.h"

#include "common/stream.h"
#include "test/support/adpcm_encoder.h"
#include "test/support/audio_test_stream.h"
#include "test/support/byte_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Audio;
using namespace AdpcmFixture;

namespace {

std::vector<int16> decodeAll(const std::vector<byte> &data, ADPCMType type, int channels, uint32 blockAlign,
                             int chunk = 1024) {
	Common::MemoryReadStream in(data.data(), (uint32)data.size());
	// The decoder works on a pointer to the local stream, so it is declared after it and destroyed
	// first.
	std::unique_ptr<ADPCMInputStream> s(makeADPCMStream(&in, (uint32)data.size(), type, 22050, channels, blockAlign));
	return drainStream(*s, 1 << 22, chunk);
}

TEST(AdpcmTest, OkiCodesFollowTheStepTable) {
	// 0x7: E = 15 * 16 / 8 = 30, out 480, index 8; then 0xF: E = 15 * 34 / 8 = 63.
	std::vector<int16> out = decodeAll({0x7F}, ADPCM_OKI, 1, 0);
	// The high nibble is decoded first. Output is the running value times 16: 30 gives 480, then
	// 30 - 63 = -33 gives -528.
	EXPECT_EQ((std::vector<int16>{480, -528}), out);
}

TEST(AdpcmTest, OkiOutputStaysInTheTwelveBitRange) {
	// Each byte gives two samples: 400 that climb, then 800 that fall, so index 399 is the last
	// one of the climb.
	std::vector<byte> up(200, 0x77), down(400, 0xFF);
	up.insert(up.end(), down.begin(), down.end());
	std::vector<int16> out = decodeAll(up, ADPCM_OKI, 1, 0);
	ASSERT_EQ(1200u, out.size());
	EXPECT_EQ(2047 * 16, out[399]);
	EXPECT_EQ(-2048 * 16, out.back());
	for (int16 v : out)
		EXPECT_EQ(0, v % 16);
}

TEST(AdpcmTest, ImaMonoReadsLowNibbleFirstAfterTheBlockHeader) {
	// Header: last sample 0, step index 0; then 0x70: nibble 0 (E = 7 / 8 = 0), nibble 7 (E = 15 * 7 / 8).
	std::vector<int16> out = decodeAll({0, 0, 0, 0, 0x70}, ADPCM_MS_IMA, 1, 5);
	// The header's sample only seeds the prediction and is not output, so the single data byte
	// gives just two samples.
	EXPECT_EQ((std::vector<int16>{0, 13}), out);
}

TEST(AdpcmTest, ImaHeaderStepIndexOutsideTheTableIsClamped) {
	// Index 200 is taken as 88 (step 32767): the first nibble 1 adds 3 * 32767 / 8.
	std::vector<int16> out = decodeAll({0, 0, 200, 0, 0x01}, ADPCM_MS_IMA, 1, 5);
	ASSERT_EQ(2u, out.size());
	// 3 * 32767 / 8 is 12287 after integer division; a smaller step would give a smaller value.
	EXPECT_EQ(12287, out[0]);
}

TEST(AdpcmTest, MsHeaderSamplesComeFirstAndPredictorIsCapped) {
	// The mono header takes 7 bytes (1 + 2 + 2 + 2), so one data byte fills the 8-byte block.
	ByteWriter w;
	// Predictor 9 acts as 6 (392, -232); delta 20; sample1 1000, sample2 500.
	w.u8(9).le16(20).le16(1000).le16(500).u8(0x10);
	std::vector<int16> out = decodeAll(w.bytes(), ADPCM_MS, 1, 8);
	ASSERT_EQ(4u, out.size());
	// The older sample, sample2, is output before sample1.
	EXPECT_EQ(500, out[0]);
	EXPECT_EQ(1000, out[1]);
	// 276000 / 256 = 1078, plus 20 makes 1098. The high nibble, 1, comes first here, unlike in
	// IMA.
	int p1 = (1000 * 392 + 500 * -232) / 256 + 1 * 20;
	EXPECT_EQ(p1, out[2]);
	// delta = 230 * 20 >> 8 = 17; then nibble 0 adds nothing and delta falls below 16.
	int p2 = (p1 * 392 + 1000 * -232) / 256;
	EXPECT_EQ(p2, out[3]);
}

TEST(AdpcmTest, MsDeltaNeverFallsBelowSixteen) {
	ByteWriter w;
	// Delta 0 in the header; after nibble 0 it is 16, so nibble 1 then adds 16.
	w.u8(0).le16(0).le16(0).le16(0).u8(0x01);
	std::vector<int16> out = decodeAll(w.bytes(), ADPCM_MS, 1, 8);
	// Without the lower limit a delta of 0 would stay 0 and the last sample would be 0 too.
	EXPECT_EQ((std::vector<int16>{0, 0, 0, 16}), out);
}

TEST(AdpcmTest, EncodedSinesDecodeWithTheirPitch) {
	const int rate = 22050;
	std::vector<int16> sine = sinePcm(8192, 441.0, rate, 12000), other = sinePcm(8192, 882.0, rate, 9000);
	struct Case {
		const char *name;
		std::vector<byte> data;
		ADPCMType type;
		int channels;
		uint32 blockAlign;
	} cases[] = {
		{"IMA mono", encodeImaMono(sine, 256), ADPCM_MS_IMA, 1, 256},
		{"IMA stereo", encodeImaStereo(sine, other, 512), ADPCM_MS_IMA, 2, 512},
		{"MS mono", encodeMsMono(sine, 256), ADPCM_MS, 1, 256},
	};
	for (const Case &c : cases) {
		std::vector<int16> out = decodeAll(c.data, c.type, c.channels, c.blockAlign);
		std::vector<int16> left = channelOf(out, c.channels, 0);
		// Stops the test here if the output is too short, since the loop below indexes up to 7999.
		ASSERT_GE(left.size(), 8000u) << c.name;
		EXPECT_NEAR(441.0, measuredFrequency(left, 0, 8000, rate), 441 * 0.01) << c.name;
		// Past the first steps, while the step size grows to the signal's.
		int worst = 0;
		// Pitch alone would not show a shifted or wrongly scaled signal, so the samples are also
		// compared one by one.
		for (size_t i = 200; i < 8000; i++)
			worst = std::max(worst, abs(left[i] - sine[i]));
		EXPECT_LT(worst, 1500) << c.name;
		if (c.channels == 2) {
			std::vector<int16> right = channelOf(out, 2, 1);
			// The channels carry different pitches, so swapped channels would fail.
			EXPECT_NEAR(882.0, measuredFrequency(right, 0, 8000, rate), 882 * 0.01) << c.name;
		}
	}
}

TEST(AdpcmTest, SmallAndOddRequestsGiveTheSameSamples) {
	std::vector<int16> sine = sinePcm(600, 300.0, 22050, 8000), other = sinePcm(600, 500.0, 22050, 8000);
	struct Case {
		const char *name;
		std::vector<byte> data;
		ADPCMType type;
		int channels;
		uint32 blockAlign;
	} cases[] = {
		{"OKI", std::vector<byte>(100, 0x3B), ADPCM_OKI, 1, 0},
		{"IMA mono", encodeImaMono(sine, 36), ADPCM_MS_IMA, 1, 36},
		{"IMA stereo", encodeImaStereo(sine, other, 40), ADPCM_MS_IMA, 2, 40},
		{"MS mono", encodeMsMono(sine, 20), ADPCM_MS, 1, 20},
	};
	for (const Case &c : cases) {
		std::vector<int16> whole = decodeAll(c.data, c.type, c.channels, c.blockAlign);
		// Two empty results would compare equal and prove nothing.
		ASSERT_FALSE(whole.empty()) << c.name;
		// Odd sizes end a request between the two nibbles of a byte, and between left and right in
		// stereo, so the decoder must keep its state across calls. They also cross blocks: a
		// 20-byte MS mono block gives 2 + 13 * 2 = 28 samples, so the tenth request of 3 takes one
		// sample from the first block and two from the next.
		for (int chunk : {1, 3, 7, 15}) {
			std::vector<int16> bits = decodeAll(c.data, c.type, c.channels, c.blockAlign, chunk);
			EXPECT_EQ(whole, bits) << c.name << " in requests of " << chunk;
		}
	}
}

TEST(AdpcmTest, MsStereoHeaderAndNibblesAlternateChannels) {
	ByteWriter w;
	// Predictors 0 and 0, deltas 16, 16; sample1 100 / 200; sample2 10 / 20.
	w.u8(0).u8(0).le16(16).le16(16).le16(100).le16(200).le16(10).le16(20).u8(0x12);
	// The stereo header takes 14 bytes, leaving one data byte whose two nibbles make one left and
	// right pair.
	std::vector<int16> out = decodeAll(w.bytes(), ADPCM_MS, 2, 15);
	// Predictor 0 repeats sample1; nibble 1 adds 16 left, nibble 2 adds 32 right.
	EXPECT_EQ((std::vector<int16>{10, 20, 100, 200, 116, 232}), out);
}

TEST(AdpcmTest, EndOfDataAtTheEndOfTheRangeEvenWithMoreInput) {
	std::vector<byte> data(64, 0x11);
	Common::MemoryReadStream in(data.data(), (uint32)data.size());
	in.seek(8);
	// The range counts from the stream's position at creation: 10 bytes from offset 8 give 20
	// samples and leave the position at 18, though 46 bytes remain.
	std::unique_ptr<ADPCMInputStream> s(makeADPCMStream(&in, 10, ADPCM_OKI, 8000, 1, 0));
	EXPECT_EQ(8000, s->getRate());
	EXPECT_FALSE(s->isStereo());
	EXPECT_FALSE(s->endOfData());
	int16 buf[64];
	EXPECT_EQ(20, s->readSamples(buf, 64));
	EXPECT_TRUE(s->endOfData());
	EXPECT_TRUE(s->endOfStream());
	EXPECT_EQ(18u, in.pos());
	EXPECT_EQ(0, s->readSamples(buf, 64));
}

TEST(AdpcmTest, TruncatedInputEndsTheStream) {
	// Claims 1000 bytes where 21 are: a header and 14 bytes of a block.
	std::vector<byte> data = encodeMsMono(sinePcm(40, 300.0, 22050, 8000), 21);
	// Keeps the first encoded block only. The decoder is told 256 bytes per block, so it does not
	// look for another header.
	data.resize(21);
	Common::MemoryReadStream in(data.data(), (uint32)data.size());
	std::unique_ptr<ADPCMInputStream> s(makeADPCMStream(&in, 1000, ADPCM_MS, 22050, 1, 256));
	std::vector<int16> out = drainStream(*s, 100000);
	EXPECT_EQ(2u + 2 * 14, out.size());
	EXPECT_TRUE(s->endOfData());
}

TEST(AdpcmTest, BlocksShorterThanTheirHeadersStillEnd) {
	std::vector<byte> data(50, 0x22);
	struct Case {
		ADPCMType type;
		int channels;
		uint32 blockAlign;
	} cases[] = {{ADPCM_MS, 2, 3}, {ADPCM_MS_IMA, 1, 2}, {ADPCM_MS_IMA, 2, 5}, {ADPCM_MS_IMA, 2, 12}};
	for (const Case &c : cases) {
		std::vector<int16> out = decodeAll(data, c.type, c.channels, c.blockAlign);
		// 50 bytes hold 100 nibbles, so 200 is a loose bound: it catches a decoder that keeps
		// producing without consuming input, and leaves the exact count open.
		EXPECT_LE(out.size(), 200u) << c.blockAlign;
	}
}

TEST(AdpcmDeathTest, BlockLayoutsNeedTheBlockAlignment) {
	std::vector<byte> data(16, 0);
	Common::MemoryReadStream in(data.data(), (uint32)data.size());
	// EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run.
	EXPECT_EXIT(makeADPCMStream(&in, 16, ADPCM_MS, 22050, 1, 0), testing::ExitedWithCode(1),
	            "blockAlign isn't specifiled for MS ADPCM");
	EXPECT_EXIT(makeADPCMStream(&in, 16, ADPCM_MS_IMA, 22050, 1, 0), testing::ExitedWithCode(1),
	            "blockAlign isn't specifiled for MS IMA ADPCM");
	// Creating a decoder with an unknown type has to succeed in the test process itself; the exit
	// comes only with the first read.
	std::unique_ptr<ADPCMInputStream> unknown(makeADPCMStream(&in, 16, (ADPCMType)7, 22050, 1, 4));
	int16 buf[32];
	EXPECT_EXIT(unknown->readSamples(buf, 32), testing::ExitedWithCode(1), "Unsupported ADPCM encoding");
}

// An encoding the decoder does not know is a program error, whether or not
// any input is left to decode.
TEST(AdpcmDeathTest, UnknownEncodingIsFatalAlsoWithNoInputLeft) {
	std::vector<byte> data(16, 0);
	int16 buf[32];
	{
		Common::MemoryReadStream in(data.data(), (uint32)data.size());
		// The range is empty although the stream has bytes. The type must be checked before the
		// end of data, or the read would return without exiting.
		std::unique_ptr<ADPCMInputStream> empty(makeADPCMStream(&in, 0, (ADPCMType)7, 22050, 1, 4));
		EXPECT_EXIT(empty->readSamples(buf, 32), testing::ExitedWithCode(1), "Unsupported ADPCM encoding");
	}
	{
		Common::MemoryReadStream in(data.data(), (uint32)data.size());
		in.seek(16);
		// The opposite case: the range claims 8 bytes, but the stream already stands at its end.
		std::unique_ptr<ADPCMInputStream> atEnd(makeADPCMStream(&in, 8, (ADPCMType)3, 22050, 1, 4));
		EXPECT_EXIT(atEnd->readSamples(buf, 2), testing::ExitedWithCode(1), "Unsupported ADPCM encoding");
	}
}

} // End of anonymous namespace
