/*
 * Builds AIFF files in memory and checks what loadAIFFFromStream and makeAIFFStream make of them.
 * Chunks are gathered in a ByteWriter first and wrapped by form last, because the FORM header
 * needs their total size. info then runs the loader over the bytes and returns its result,
 * outputs, captured stderr and final stream position together. Tests that need sound give the same
 * kind of bytes to makeAIFFStream and drain the stream it returns.
 */
#include "sound/aiff.h"

#include "common/stream.h"
#include "sound/audiostream.h"
#include "test/support/adpcm_encoder.h"
#include "test/support/audio_test_stream.h"
#include "test/support/byte_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Audio;

namespace {

// The 80-bit extended float of a whole number (0 is all zero bits).
void extended(ByteWriter &w, uint32 value) {
	// Zero has to leave here: it has no set bit to shift up to the top, so the loop below would
	// never end.
	if (value == 0) {
		w.be16(0).be32(0).be32(0);
		return;
	}
	int exponent = 31;
	// The format stores the leading 1 explicitly, so the highest set bit is moved to bit 31 and
	// the exponent drops by one per shift. 22050 (0x5622) takes 17 shifts, giving 0xAC440000 and
	// exponent 14.
	while (!(value & 0x80000000u)) {
		value <<= 1;
		exponent--;
	}
	// 0x3FFF is the exponent bias: 22050 is written as 0x400D, 0xAC440000 and a zero low word. The
	// upper mantissa word holds any uint32 without rounding.
	w.be16(0x3FFF + exponent).be32(value).be32(0);
}

void commChunk(ByteWriter &w, uint16 channels, uint32 frames, uint16 bits, uint32 rate) {
	// 18 is the length of the fields that follow: 2 + 4 + 2 bytes and the 10-byte rate.
	w.tag("COMM").be32(18).be16(channels).be32(frames).be16(bits);
	extended(w, rate);
}

void ssndChunk(ByteWriter &w, const std::vector<byte> &samples, uint32 offset = 0, uint32 blockSize = 0) {
	// The extra 8 bytes are the offset and block size fields, which count as part of the chunk. No
	// pad byte is added, so samples should have an even size if another chunk follows.
	w.tag("SSND").be32((uint32)samples.size() + 8).be32(offset).be32(blockSize).raw(samples);
}

ByteWriter form(const ByteWriter &chunks, const char *type = "AIFF") {
	ByteWriter w;
	// The length covers the 4-byte type and the chunks, but not the FORM tag or the length field
	// itself.
	w.tag("FORM").be32((uint32)chunks.size() + 4).tag(type).raw(chunks.data(), chunks.size());
	return w;
}

// Size, rate and flags start at values the tests do not expect, so an output the loader fails to
// set shows up as a mismatch.
struct Info {
	bool ok = false;
	int size = -1, rate = -1;
	byte flags = 0xFF;
	uint32 pos = 0;
	std::string warnings;
};

Info info(const ByteWriter &w) {
	Common::MemoryReadStream in(w.data(), (uint32)w.size());
	Info i;
	// gtest allows one stderr capture at a time, so it is closed before info returns and callers
	// may start their own.
	testing::internal::CaptureStderr();
	i.ok = loadAIFFFromStream(in, i.size, i.rate, i.flags);
	i.warnings = testing::internal::GetCapturedStderr();
	i.pos = in.pos();
	return i;
}

std::vector<byte> be16Samples(const std::vector<int16> &pcm) {
	ByteWriter w;
	for (int16 v : pcm)
		w.be16((uint16)v);
	return w.bytes();
}

TEST(AiffTest, HeadersGiveSizeRateFlagsAndTheSampleStart) {
	// The samples are all 7 so that the byte at the loader's final position can be recognised as
	// sound data.
	std::vector<byte> samples(200, 7);
	struct Case {
		const char *name;
		uint16 channels, bits;
		uint32 frames, rate;
		bool ssndFirst;
		bool otherChunk;
		byte flags;
		int size;
	} cases[] = {
		{"16-bit mono", 1, 16, 100, 22050, false, false, Bits16, 200},
		{"8-bit stereo", 2, 8, 100, 11025, false, false, Stereo, 200},
		{"SSND before COMM", 1, 8, 200, 8000, true, false, 0, 200},
		{"other chunks between", 2, 16, 50, 44100, false, true, Bits16 | Stereo, 200},
	};
	for (const Case &c : cases) {
		ByteWriter chunks, comm, ssnd;
		commChunk(comm, c.channels, c.frames, c.bits, c.rate);
		ssndChunk(ssnd, samples);
		if (c.otherChunk)
			chunks.tag("NAME").be32(3).tag("abc");
		if (c.ssndFirst)
			chunks.raw(ssnd.bytes()).raw(comm.bytes());
		else
			chunks.raw(comm.bytes());
		if (c.otherChunk)
			chunks.tag("ANNO").be32(2).be16(0);
		if (!c.ssndFirst)
			chunks.raw(ssnd.bytes());
		ByteWriter file = form(chunks);
		Info i = info(file);
		ASSERT_TRUE(i.ok) << c.name << i.warnings;
		EXPECT_EQ(c.size, i.size) << c.name;
		EXPECT_EQ((int)c.rate, i.rate) << c.name;
		EXPECT_EQ(c.flags, i.flags) << c.name;
		EXPECT_EQ(7, file.data()[i.pos]) << c.name;
		// The position must be the first sample byte. For 16-bit mono that is 12 + 26 + 16 = 54,
		// the file size less the 200 samples. With SSND first the 26-byte COMM chunk lies behind
		// the samples and is taken off too, giving 28: the loader has to come back after reading
		// COMM.
		EXPECT_EQ(file.size() - samples.size() - (c.ssndFirst ? comm.size() : 0), i.pos) << c.name;
	}
}

TEST(AiffTest, RefusedFilesWarn) {
	std::vector<byte> samples(64, 0);
	struct Case {
		const char *name;
		ByteWriter file;
		const char *warning;
	};
	std::vector<Case> cases;
	// 32 frames of 16-bit mono fill the 64 sample bytes exactly, so the base values make a valid
	// file and a case fails only through what it changes or leaves out.
	auto build = [&](uint16 channels, uint16 bits, uint32 rate, uint32 offset, bool comm, bool ssnd) {
		ByteWriter chunks;
		if (comm)
			commChunk(chunks, channels, 32, bits, rate);
		if (ssnd)
			ssndChunk(chunks, samples, offset);
		return form(chunks);
	};
	{
		ByteWriter w;
		w.tag("RIFF").be32(4).tag("WAVE");
		cases.push_back({"no FORM", w, "loadAIFFFromStream: No 'FORM' header"});
	}
	{
		ByteWriter chunks;
		commChunk(chunks, 1, 32, 16, 22050);
		cases.push_back({"AIFF-C", form(chunks, "AIFC"), "loadAIFFFromStream: No 'AIFF' header"});
	}
	// The warnings are searched for letter by letter, so a message changed in the loader has to be
	// changed here as well.
	cases.push_back({"no COMM", build(1, 16, 22050, 0, false, true), "Cound not find 'COMM' chunk"});
	cases.push_back({"no SSND", build(1, 16, 22050, 0, true, false), "Cound not find 'SSND' chunk"});
	cases.push_back({"3 channels", build(3, 16, 22050, 0, true, true), "Only 1 or 2 channels are supported, not 3"});
	cases.push_back({"24 bits", build(1, 24, 22050, 0, true, true), "Only 8 or 16 bits per sample are supported, not 24"});
	cases.push_back({"SSND offset 4", build(1, 16, 22050, 4, true, true), "Block-aligned data is not supported"});
	{
		// A chunk length that runs far past the file ends the scan.
		ByteWriter chunks;
		commChunk(chunks, 1, 32, 16, 22050);
		chunks.tag("JUNK").be32(0x7FFFFFFF);
		cases.push_back({"chunk past the end", form(chunks), "Cound not find 'SSND' chunk"});
	}
	{
		// Zero-length chunks with a form length far beyond the file.
		ByteWriter w;
		// The file is only 20 bytes long, so the scan has to stop when the data runs out and not
		// when the form length is used up.
		w.tag("FORM").be32(0x7FFFFFFF).tag("AIFF").tag("JUNK").be32(0);
		cases.push_back({"form longer than the file", w, "Cound not find 'COMM' chunk"});
	}
	for (Case &c : cases) {
		Info i = info(c.file);
		EXPECT_FALSE(i.ok) << c.name;
		EXPECT_NE(std::string::npos, i.warnings.find(c.warning)) << c.name << ": " << i.warnings;

		// info has already read from its own stream, so makeAIFFStream gets a fresh one at
		// position 0. It must refuse the same files by returning null.
		Common::MemoryReadStream in(c.file.data(), (uint32)c.file.size());
		testing::internal::CaptureStderr();
		AudioStream *s = makeAIFFStream(in);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(nullptr, s) << c.name;
		// Does nothing for the expected null; it frees the stream when the check above fails.
		delete s;
	}

	// Rates no converter takes are read as COMM gives them; the mixer is
	// what refuses to play them.
	for (uint32 rate : {0u, 96000u}) {
		// Rate 0 goes through the all-zero branch of extended, 96000 through the shifting one.
		Info i = info(build(1, 16, rate, 0, true, true));
		EXPECT_TRUE(i.ok) << rate << ": " << i.warnings;
		EXPECT_EQ((int)rate, i.rate);
	}
}

// The COMM chunk gives the size and the rate as soon as it is read; a file
// refused after that (no SSND, a layout the loader does not take) still
// reports them, like the WAV reader reports the type of a file it refuses.
TEST(AiffTest, RefusedFileStillReportsItsCommSizeAndRate) {
	// Room for every size below, so that none of them is cut to the file.
	const std::vector<byte> samples(400, 0);
	struct Case {
		const char *name;
		uint16 channels, bits;
		uint32 offset;
		bool ssnd;
		int size;
	} cases[] = {
		{"3 channels", 3, 16, 0, true, 32 * 3 * 2},
		{"24 bits", 1, 24, 0, true, 32 * 1 * 3},
		{"SSND offset 4", 1, 16, 4, true, 32 * 1 * 2},
		{"no SSND", 2, 8, 0, false, 32 * 2 * 1},
	};
	for (const Case &c : cases) {
		ByteWriter chunks;
		commChunk(chunks, c.channels, 32, c.bits, 11025);
		// Without SSND an APPL chunk carries the same 400 bytes, so the file is still long enough
		// for the expected 64 bytes not to be cut.
		if (c.ssnd)
			ssndChunk(chunks, samples, c.offset);
		else
			chunks.tag("APPL").be32((uint32)samples.size()).raw(samples);
		Info i = info(form(chunks));
		EXPECT_FALSE(i.ok) << c.name;
		EXPECT_EQ(c.size, i.size) << c.name;
		EXPECT_EQ(11025, i.rate) << c.name;
	}
}

TEST(AiffTest, RateFieldReadsLikeTheFormatDefinesIt) {
	// The exponent's high byte is not looked at; a remainder bit rounds up.
	struct Case {
		// Two bytes of sign and exponent, then the mantissa. Exponent 0x400D is 14 above the bias,
		// so 0xAC44 (44100) is halved to 22050. With 0x400B, 0xFA04 (64004) is divided by 8, and
		// 8000.5 becomes 8001.
		byte ext[10];
		int rate;
	} cases[] = {
		{{0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 22050},
		{{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100},
		{{0x00, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 22050},
		{{0x40, 0x0B, 0xFA, 0x04, 0, 0, 0, 0, 0, 0}, 8001},
	};
	for (const Case &c : cases) {
		ByteWriter chunks;
		// COMM is written by hand because extended takes whole numbers only and cannot produce the
		// fraction or the altered exponent byte.
		chunks.tag("COMM").be32(18).be16(1).be32(4).be16(8).raw(c.ext, 10);
		ssndChunk(chunks, std::vector<byte>(4, 0));
		Info i = info(form(chunks));
		ASSERT_TRUE(i.ok) << i.warnings;
		EXPECT_EQ(c.rate, i.rate);
	}
}

// The rate is read as the COMM chunk gives it; whether it can be played is
// the mixer's question (a 96 kHz output plays it unconverted).
TEST(AiffTest, RateAboveTheConvertersRangeIsReadAsWritten) {
	ByteWriter chunks;
	commChunk(chunks, 1, 2, 16, 96000);
	ssndChunk(chunks, {0x12, 0x34, 0x56, 0x78});
	Info i = info(form(chunks));
	EXPECT_TRUE(i.ok) << i.warnings;
	EXPECT_EQ(96000, i.rate);
	EXPECT_EQ(4, i.size);
}

TEST(AiffTest, StreamPlaysSignedBigEndianWithPitch) {
	const int rate = 22050;
	std::vector<int16> pcm = AdpcmFixture::sinePcm(4410, 441.0, rate, 9000);
	ByteWriter chunks;
	commChunk(chunks, 1, (uint32)pcm.size(), 16, rate);
	ssndChunk(chunks, be16Samples(pcm));
	ByteWriter file = form(chunks);
	// Declared before the audio stream, so both in and the file bytes outlive it and can be read
	// until it is destroyed.
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	std::unique_ptr<AudioStream> s(makeAIFFStream(in));
	ASSERT_TRUE(s);
	EXPECT_EQ(rate, s->getRate());
	EXPECT_FALSE(s->isStereo());
	std::vector<int16> out = drainStream(*s, 100000);
	// Equality over all 4410 samples covers byte order, sign and length at once; the limit of
	// 100000 is high enough not to end the drain early.
	EXPECT_EQ(pcm, out);
	EXPECT_NEAR(441.0, measuredFrequency(out, 0, out.size(), rate), 441 * 0.01);
}

TEST(AiffTest, FrameCountPastTheFileIsCut) {
	ByteWriter chunks;
	// At 4 bytes a frame this count does not fit in 32 bits as a byte size, yet the result must be
	// the 40 bytes present.
	commChunk(chunks, 2, 0xFFFFFFFF, 16, 22050);
	ssndChunk(chunks, std::vector<byte>(40, 1));
	ByteWriter file = form(chunks);
	Info i = info(file);
	ASSERT_TRUE(i.ok);
	EXPECT_EQ(40, i.size);

	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	testing::internal::CaptureStderr();
	std::unique_ptr<AudioStream> s(makeAIFFStream(in));
	testing::internal::GetCapturedStderr();
	ASSERT_TRUE(s);
	EXPECT_TRUE(s->isStereo());
	// 40 bytes are 20 samples of 16 bits, or 10 stereo frames.
	EXPECT_EQ(20u, drainStream(*s, 1000).size());
}

} // End of anonymous namespace
