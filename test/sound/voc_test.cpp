/*
 * Builds VOC files byte by byte in memory, loads them and checks the samples, rate, size and
 * warnings that come back. The header and block helpers append to a ByteWriter, and load() runs
 * the loader on the result and gathers its outcome in a Loaded. Most tests are tables of such
 * files, one oddity per file, so a failure points to one rule of the format. Some files are also
 * opened with makeVOCStream, which has to agree with the plain loader on what is empty and what is
 * null.
 */
#include "sound/voc.h"

#include "common/stream.h"
#include "sound/audiostream.h"
#include "test/support/adpcm_encoder.h"
#include "test/support/audio_test_stream.h"
#include "test/support/byte_writer.h"
#include "test/support/debug_capture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

using namespace Audio;

namespace {

// The fields take 19 + 1 + 2 + 2 + 2 = 26 bytes with the usual signature, which is why a valid
// offset is 26: the first block follows the header directly.
ByteWriter rawHeader(const char *signature, uint16 offset, uint16 version, uint16 code, byte marker = 0x1A) {
	ByteWriter w;
	w.tag(signature).u8(marker).le16(offset).le16(version).le16(code);
	return w;
}

// The complement is taken as an int, and the cast keeps its low 16 bits: version 0x010A gives
// 0xFEF5 + 0x1234 = 0x11129, stored as 0x1129.
uint16 checkCode(uint16 version) {
	return (uint16)(~version + 0x1234);
}

ByteWriter vocHeader(uint16 version = 0x010A, byte marker = 0x1A) {
	return rawHeader("Creative Voice File", 26, version, checkCode(version), marker);
}

// The block length counts the time constant and packing bytes as well as the samples, hence the 2:
// 1000 samples give a length of 1002.
void soundBlock(ByteWriter &w, byte timeConstant, const std::vector<byte> &samples, byte packing = 0) {
	w.u8(1).le24((uint32)samples.size() + 2).u8(timeConstant).u8(packing).raw(samples);
}

// The 12 extra bytes are the rate (4), bits, channels, a 16-bit field and a 32-bit field. The rate
// is stored as it is, not as a time constant.
void extendedBlock(ByteWriter &w, uint32 rate, byte bits, byte channels, const std::vector<byte> &samples) {
	w.u8(9).le24((uint32)samples.size() + 12).le32(rate).u8(bits).u8(channels).le16(0).le32(0).raw(samples);
}

// Steps of 7 wrap around at 256 without repeating a value in the first 256 bytes, so lost, shifted
// or swapped samples show up in a comparison.
std::vector<byte> pattern(size_t n, byte start) {
	std::vector<byte> v(n);
	for (size_t i = 0; i < n; i++)
		v[i] = (byte)(start + i * 7);
	return v;
}

struct Loaded {
	std::vector<byte> data;
	// The starting values differ from what a load should leave. A size still at -1, for example,
	// means the loader did not set it, which a start at 0 would hide.
	bool null = true;
	int size = -1;
	int rate = -1;
	std::string warnings;
};

Loaded load(const ByteWriter &w) {
	Common::MemoryReadStream in(w.data(), (uint32)w.size());
	Loaded out;
	testing::internal::CaptureStderr();
	byte *buf = loadVOCFromStream(in, out.size, out.rate);
	out.warnings = testing::internal::GetCapturedStderr();
	// The caller owns the buffer and releases it with free(), so the samples are copied out first.
	// A non-null buffer of size 0 counts as loaded, with empty data.
	if (buf) {
		out.null = false;
		out.data.assign(buf, buf + out.size);
		free(buf);
	}
	return out;
}

TEST(VocTest, TimeConstantsGiveRates) {
	// The rate is 1000000 / (256 - constant), rounded down: 0x9C gives 1000000 / 100 = 10000 and
	// 0x00 gives 3906. Constants near the common rates are snapped to them: 0xA5 would be 10989
	// and 0xA6 11111, but both give 11025.
	struct Case {
		int timeConstant;
		int rate;
	} cases[] = {
		{0xA5, 11025}, {0xA6, 11025}, {0xD2, 22050}, {0xD3, 22050}, {0x9C, 10000}, {0x83, 8000}, {0x00, 3906},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.rate, getSampleRateFromVOCRate(c.timeConstant)) << c.timeConstant;
}

TEST(VocTest, SoundBlocksAreJoinedAndTheLastRateCounts) {
	ByteWriter w = vocHeader();
	std::vector<byte> first = pattern(1000, 1), second = pattern(500, 3);
	soundBlock(w, 0x9C, first);
	soundBlock(w, 0xD3, second);
	w.u8(0);
	Loaded l = load(w);
	ASSERT_FALSE(l.null);
	EXPECT_EQ(1500, l.size);
	EXPECT_EQ(22050, l.rate);
	first.insert(first.end(), second.begin(), second.end());
	EXPECT_EQ(first, l.data);
}

// A sound block that holds no samples is still a sound block: the loader
// hands back its (empty) buffer with its rate, and the stream made from it
// is empty rather than missing. Only a file with no sound block gives null.
TEST(VocTest, SoundBlockWithoutSamplesGivesAnEmptyBufferNotNull) {
	struct Case {
		const char *name;
		ByteWriter file;
		int rate;
	};
	std::vector<Case> cases;
	{
		ByteWriter w = vocHeader();
		soundBlock(w, 0xD3, std::vector<byte>());
		w.u8(0);
		cases.push_back({"sound block of 2 bytes", w, 22050});
	}
	{
		ByteWriter w = vocHeader();
		extendedBlock(w, 16000, 8, 1, std::vector<byte>());
		w.u8(0);
		cases.push_back({"extended block of 12 bytes", w, 16000});
	}
	{
		ByteWriter w = vocHeader();
		soundBlock(w, 0xA6, std::vector<byte>());
		// The unknown kind ends loading early, and the empty buffer gathered so far must still
		// come back instead of null.
		w.u8(8).le24(0);
		cases.push_back({"empty block, then an unknown kind", w, 11025});
	}
	for (Case &c : cases) {
		Loaded l = load(c.file);
		EXPECT_FALSE(l.null) << c.name << ": " << l.warnings;
		EXPECT_EQ(0, l.size) << c.name;
		EXPECT_EQ(c.rate, l.rate) << c.name;

		Common::MemoryReadStream in(c.file.data(), (uint32)c.file.size());
		testing::internal::CaptureStderr();
		std::unique_ptr<AudioStream> s(makeVOCStream(in));
		testing::internal::GetCapturedStderr();
		ASSERT_TRUE(s) << c.name;
		EXPECT_EQ(c.rate, s->getRate()) << c.name;
		EXPECT_TRUE(s->endOfData()) << c.name;
		int16 sample;
		EXPECT_EQ(0, s->readSamples(&sample, 1)) << c.name;
	}
}

TEST(VocTest, StreamPlaysUnsignedMonoAtTheBlockRateWithPitch) {
	const int rate = 11025;
	std::vector<byte> samples;
	// VOC samples are unsigned with silence at 128. An amplitude of 100 keeps the bytes between 28
	// and 228, so none wraps around.
	for (int16 v : AdpcmFixture::sinePcm(11025, 441.0, rate, 100.0))
		samples.push_back((byte)(128 + v));
	ByteWriter w = vocHeader();
	soundBlock(w, 0xA6, samples);
	w.u8(0);
	Common::MemoryReadStream in(w.data(), (uint32)w.size());
	std::unique_ptr<AudioStream> s(makeVOCStream(in));
	ASSERT_TRUE(s);
	EXPECT_EQ(rate, s->getRate());
	EXPECT_FALSE(s->isStereo());
	std::vector<int16> pcm = drainStream(*s, 100000, 1000);
	ASSERT_EQ(samples.size(), pcm.size());
	EXPECT_EQ((int16)((samples[5] - 128) << 8), pcm[5]);
	EXPECT_NEAR(441.0, measuredFrequency(pcm, 0, pcm.size(), rate), 441 * 0.01);
	EXPECT_TRUE(s->endOfStream());
}

// An extended sound block's rate is taken unchanged, also above what the
// rate converters take (a 96 kHz output plays it unconverted).
TEST(VocTest, ExtendedBlockRateIsTakenUnchanged) {
	ByteWriter w = vocHeader();
	// 96000 does not fit in 16 bits, so this also needs the whole 32-bit rate field to be read.
	extendedBlock(w, 96000, 8, 1, pattern(64, 3));
	w.u8(0);
	Loaded l = load(w);
	ASSERT_FALSE(l.null) << l.warnings;
	EXPECT_EQ(64, l.size);
	EXPECT_EQ(96000, l.rate);
	EXPECT_EQ(pattern(64, 3), l.data);
}

TEST(VocTest, BlockKindsAroundTheSamples) {
	std::vector<byte> a = pattern(64, 9), b = pattern(32, 77);
	struct Case {
		const char *name;
		ByteWriter file;
		std::vector<byte> expected;
		int rate;
		const char *warning;
	};
	std::vector<Case> cases;
	{
		// Repeat start and end are read and dropped: the samples play once.
		ByteWriter w = vocHeader();
		w.u8(6).le24(2).le16(3);
		soundBlock(w, 0xA6, a);
		w.u8(7).le24(0);
		w.u8(0);
		cases.push_back({"repeat", w, a, 11025, nullptr});
	}
	{
		ByteWriter w = vocHeader();
		soundBlock(w, 0xA6, a);
		// The block after the unknown one is valid but must not be loaded, so b is missing from
		// the expected data.
		w.u8(8).le24(4).le32(0);
		soundBlock(w, 0xA6, b);
		cases.push_back({"unknown type stops", w, a, 11025, "Unhandled code in VOC file : 8"});
	}
	{
		// A 16-bit block is refused whole; loading goes on after it.
		ByteWriter w = vocHeader();
		extendedBlock(w, 8000, 16, 2, pattern(40, 0));
		extendedBlock(w, 16000, 8, 1, b);
		w.u8(0);
		cases.push_back({"16-bit extended", w, b, 16000,
		                 "Unsupported VOC file format (16 bits per sample, 2 channels)"});
	}
	{
		ByteWriter w = vocHeader();
		// The refused block must leave neither its samples nor its rate behind: the result is b at
		// 22050.
		soundBlock(w, 0xA6, pattern(20, 0), 1);
		soundBlock(w, 0xD3, b);
		w.u8(0);
		cases.push_back({"packed", w, b, 22050, "VOC file packing 1 unsupported"});
	}
	{
		// The data ends without a terminator.
		ByteWriter w = vocHeader();
		soundBlock(w, 0xA6, a);
		cases.push_back({"no terminator", w, a, 11025, nullptr});
	}
	{
		ByteWriter w = vocHeader(0x0114, 0x00);
		soundBlock(w, 0xA6, a);
		w.u8(0);
		cases.push_back({"marker byte 0", w, a, 11025, nullptr});
	}
	{
		ByteWriter w;
		w.tag("VTLK").le32(0);
		// The prefix is 8 bytes long, the tag and four more, and a complete header follows it.
		ByteWriter h = vocHeader(0x0100);
		w.raw(h.bytes());
		soundBlock(w, 0xA6, b);
		w.u8(0);
		cases.push_back({"VTLK prefix", w, b, 11025, nullptr});
	}
	{
		// A block that claims more bytes than the file holds yields those it has.
		ByteWriter w = vocHeader();
		// The length promises 4998 samples but 64 are there. The reported size has to be the 64
		// read, not the count claimed.
		w.u8(1).le24(5000).u8(0xA6).u8(0).raw(a);
		cases.push_back({"truncated block", w, a, 11025, nullptr});
	}
	for (Case &c : cases) {
		Loaded l = load(c.file);
		ASSERT_FALSE(l.null) << c.name << l.warnings;
		EXPECT_EQ(c.expected, l.data) << c.name;
		EXPECT_EQ((int)c.expected.size(), l.size) << c.name;
		EXPECT_EQ(c.rate, l.rate) << c.name;
		if (c.warning)
			EXPECT_NE(std::string::npos, l.warnings.find(c.warning)) << c.name << ": " << l.warnings;
		else
			EXPECT_EQ("", l.warnings) << c.name;
	}
}

// An extended block of a format the loader cannot play needs only its rate,
// bit count and channel count to be refused: shorter than a playable block
// header, it is still passed over with the format warning, and the blocks
// after it load.
TEST(VocTest, ShortExtendedBlockOfAnUnsupportedFormatIsPassedOver) {
	std::vector<byte> b = pattern(32, 77);
	// Six bytes hold just the rate, bits and channels, and a playable block needs 12. The loader
	// must skip exactly the len - 6 bytes left over (0, 2 or 5), or it would read the next block's
	// type from the wrong place.
	for (uint32 len : {6u, 8u, 11u}) {
		ByteWriter w = vocHeader();
		w.u8(9).le24(len).le32(8000).u8(16).u8(1).raw(std::vector<byte>(len - 6, 0));
		soundBlock(w, 0xD3, b);
		w.u8(0);
		Loaded l = load(w);
		ASSERT_FALSE(l.null) << "length " << len << ": " << l.warnings;
		EXPECT_EQ(b, l.data) << "length " << len;
		EXPECT_EQ(22050, l.rate) << "length " << len;
		EXPECT_NE(std::string::npos, l.warnings.find("Unsupported VOC file format (16 bits per sample, 1 channels)"))
		    << "length " << len << ": " << l.warnings;
	}
}

// The data size is reported once the blocks have ended; a block of a kind
// the loader does not know returns what it has at once, without that line.
TEST(VocTest, DataSizeLineFollowsTheLastBlockOnly) {
	std::vector<byte> a = pattern(64, 9);
	struct Case {
		const char *name;
		ByteWriter file;
		bool sizeLine;
	};
	std::vector<Case> cases;
	{
		ByteWriter w = vocHeader();
		soundBlock(w, 0xA6, a);
		w.u8(0);
		cases.push_back({"terminator", w, true});
	}
	{
		ByteWriter w = vocHeader();
		soundBlock(w, 0xA6, a);
		cases.push_back({"end of the data", w, true});
	}
	{
		ByteWriter w = vocHeader();
		soundBlock(w, 0xA6, a);
		// A terminator follows here too, but loading has already returned at the unknown block, so
		// the size line is not printed.
		w.u8(8).le24(4).le32(0);
		w.u8(0);
		cases.push_back({"unknown block", w, false});
	}
	for (Case &c : cases) {
		Loaded l;
		const std::string out = TestSupport::debugOutput(4, 0, [&] { l = load(c.file); });
		EXPECT_EQ(a, l.data) << c.name;
		EXPECT_EQ(c.sizeLine, out.find("VOC Data Size : 64") != std::string::npos) << c.name << ": " << out;
	}
}

TEST(VocTest, BadFilesGiveNull) {
	std::vector<byte> a = pattern(64, 9);
	struct Case {
		const char *name;
		ByteWriter file;
		const char *warning;
	};
	std::vector<Case> cases;
	cases.push_back({"empty", ByteWriter(), "loadVOCFromStream: Invalid header"});
	{
		ByteWriter w;
		w.tag("Creative Voice");
		cases.push_back({"short header", w, "loadVOCFromStream: Invalid header"});
	}
	{
		ByteWriter w;
		w.tag("RIFF....WAVEfmt ").fill(0, 20);
		cases.push_back({"other format", w, "loadVOCFromStream: Invalid header"});
	}
	{
		ByteWriter w;
		w.tag("VTLK").le32(0).raw(rawHeader("Creative Noise File", 26, 0x010A, checkCode(0x010A)).bytes());
		cases.push_back({"VTLK wrong signature", w, "loadVOCFromStream: Invalid header"});
	}
	// Each header has one wrong field and the others valid. Version 0x0200 carries its own
	// matching check code, so that the version alone can be the reason for refusal; the last case
	// has 0x1234 where 0x1129 belongs.
	struct BadHeader {
		const char *name, *signature;
		uint16 offset, version, code;
	} headers[] = {
		{"wrong signature", "Creative Noise File", 26, 0x010A, checkCode(0x010A)},
		{"data offset", "Creative Voice File", 32, 0x010A, checkCode(0x010A)},
		{"version", "Creative Voice File", 26, 0x0200, checkCode(0x0200)},
		{"check code", "Creative Voice File", 26, 0x010A, 0x1234},
	};
	for (const BadHeader &h : headers) {
		ByteWriter w = rawHeader(h.signature, h.offset, h.version, h.code);
		soundBlock(w, 0xA6, a);
		cases.push_back({h.name, w, "loadVOCFromStream: Invalid header"});
	}
	{
		// A valid header with no sound is null but not reported as an invalid header, so no
		// warning text is asked for.
		ByteWriter w = vocHeader();
		w.u8(0);
		cases.push_back({"no sound block", w, nullptr});
	}
	{
		ByteWriter w = vocHeader();
		// A length of 1 cannot cover both the time constant and the packing byte.
		w.u8(1).le24(1).u8(0xA6);
		cases.push_back({"sound block shorter than its fields", w, "too short"});
	}
	{
		ByteWriter w = vocHeader();
		// A repeat block holds a 2-byte count, so any other length is refused, here 8388608 with
		// no data behind it.
		w.u8(6).le24(0x800000);
		cases.push_back({"repeat block with a wrong length", w, "Repeat block"});
	}
	for (Case &c : cases) {
		Loaded l = load(c.file);
		EXPECT_TRUE(l.null) << c.name;
		// The size must be set to 0 on failure as well; Loaded starts it at -1.
		EXPECT_EQ(0, l.size) << c.name;
		if (c.warning) {
			EXPECT_NE(std::string::npos, l.warnings.find(c.warning)) << c.name << ": " << l.warnings;
		}

		Common::MemoryReadStream in(c.file.data(), (uint32)c.file.size());
		testing::internal::CaptureStderr();
		AudioStream *s = makeVOCStream(in);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(nullptr, s) << c.name;
		delete s;
	}

	// Rates no converter takes are still loaded as the blocks give them;
	// the mixer is what refuses to play them.
	struct RateCase {
		const char *name;
		ByteWriter file;
		int rate;
	};
	std::vector<RateCase> rates;
	{
		ByteWriter w = vocHeader();
		// 0xFF is the highest time constant and gives 1000000 / (256 - 255), the fastest rate a
		// plain sound block can state.
		soundBlock(w, 0xFF, a);
		w.u8(0);
		rates.push_back({"rate of 1 MHz", w, 1000000});
	}
	{
		ByteWriter w = vocHeader();
		extendedBlock(w, 0, 8, 1, a);
		w.u8(0);
		rates.push_back({"rate 0", w, 0});
	}
	for (RateCase &c : rates) {
		Loaded l = load(c.file);
		ASSERT_FALSE(l.null) << c.name << ": " << l.warnings;
		EXPECT_EQ(c.rate, l.rate) << c.name;
		EXPECT_EQ(a, l.data) << c.name;
	}
}

} // End of anonymous namespace
