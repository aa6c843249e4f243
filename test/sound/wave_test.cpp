/*
 * Builds small WAV files in memory and checks how they are parsed and played. wavFile() turns a
 * WavFormat and sample bytes into a file image, which some tests then patch at fixed offsets;
 * info() runs getWavInfo() over an image and gathers its results, warnings and end position. The
 * playback tests pass such images to makeWAVStream() and judge the samples by value, count or
 * pitch. Warnings are read from captured stderr, where one capture must end before the next
 * starts.
 */
#include "sound/wave.h"

#include "common/stream.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"
#include "test/support/adpcm_encoder.h"
#include "test/support/audio_test_stream.h"
#include "test/support/byte_writer.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Audio;

namespace {

// The test tables fill this by position, so the order of the fields matters. With {1, 1, 11025, 8}
// the block alignment becomes 1 and the byte rate 11025.
struct WavFormat {
	uint16 type = 1;
	uint16 channels = 1;
	uint32 rate = 22050;
	uint16 bits = 16;
	int blockAlign = -1;    // -1: channels * bits / 8
	int avgBytes = -1;      // -1: rate * blockAlign
	uint32 fmtLength = 16;  // extra bytes are zero
};

// A RIFF file with the format chunk, the extra chunks and the data chunk.
ByteWriter wavFile(const WavFormat &f, const std::vector<byte> &data, const ByteWriter *extra = nullptr) {
	// Only negative values select the default, so an explicit 0 reaches the file; the tests for
	// ADPCM without blocks depend on that. For 16-bit stereo at 22050 Hz the defaults are 2 * 16 /
	// 8 = 4 and 22050 * 4 = 88200.
	int align = f.blockAlign >= 0 ? f.blockAlign : f.channels * f.bits / 8;
	uint32 avg = f.avgBytes >= 0 ? (uint32)f.avgBytes : f.rate * align;
	ByteWriter w;
	// With a 16-byte format chunk and no extra chunk, the format length is at offset 16, the data
	// length at 40 and the samples at 44. Tests that patch a finished file rely on these offsets.
	w.tag("RIFF").le32(0).tag("WAVE").tag("fmt ").le32(f.fmtLength);
	// The subtraction is unsigned, so fmtLength must be at least 16. The test for a shorter chunk
	// patches the length afterwards instead.
	w.le16(f.type).le16(f.channels).le32(f.rate).le32(avg).le16(align).le16(f.bits).fill(0, f.fmtLength - 16);
	if (extra)
		w.raw(extra->data(), extra->size());
	w.tag("data").le32((uint32)data.size()).raw(data);
	// The RIFF length leaves out its own tag and length field: 400 data bytes make a 444-byte file
	// and a length of 436.
	w.patchLE32(4, (uint32)w.size() - 8);
	return w;
}

// The starting values differ from what the tests expect of a good header, so a result that
// getWavInfo() never set shows up as a mismatch.
struct Info {
	bool ok = false;
	int size = -1, rate = -1;
	byte flags = 0xFF;
	uint16 type = 0xFFFF;
	int blockAlign = -1;
	uint32 pos = 0;
	std::string warnings;
};

Info info(const ByteWriter &w) {
	Common::MemoryReadStream in(w.data(), (uint32)w.size());
	Info i;
	testing::internal::CaptureStderr();
	i.ok = getWavInfo(in, i.size, i.rate, i.flags, &i.type, &i.blockAlign);
	i.warnings = testing::internal::GetCapturedStderr();
	// For an accepted file this is where the reader stopped, which the header test compares with
	// the offset of the first sample byte.
	i.pos = in.pos();
	return i;
}

// The cast keeps the two's complement bits: -2000 becomes 0xF830, stored as 30 F8.
std::vector<byte> le16Samples(const std::vector<int16> &pcm) {
	ByteWriter w;
	for (int16 v : pcm)
		w.le16((uint16)v);
	return w.bytes();
}

TEST(WaveTest, HeadersGiveSizeRateAndFlags) {
	std::vector<byte> data(400, 0x80);
	ByteWriter list;
	list.tag("LIST").le32(6).tag("INFO").le16(0);
	struct Case {
		const char *name;
		WavFormat format;
		const ByteWriter *extra;
		byte flags;
		// The base is 12 + 8 + 16 + 8 = 44. The LIST chunk adds 8 + 6 bytes for 58, and an 18-byte
		// format chunk adds 2 for 46.
		uint32 dataOffset;
	} cases[] = {
		{"16-bit stereo", {1, 2, 22050, 16}, nullptr, Bits16 | LittleEndian | Stereo, 44},
		{"8-bit mono", {1, 1, 11025, 8}, nullptr, Unsigned, 44},
		{"LIST chunk before data", {1, 1, 11025, 8}, &list, Unsigned, 58},
		{"format chunk of 18 bytes", {1, 1, 8000, 16, -1, -1, 18}, nullptr, Bits16 | LittleEndian, 46},
		{"IMA ADPCM", {17, 1, 22050, 4, 256, 11100}, nullptr, Bits16 | LittleEndian, 44},
		{"MS ADPCM stereo", {2, 2, 22050, 4, 512, 22300}, nullptr, Bits16 | LittleEndian | Stereo, 44},
		// The decoders ignore the bit count; their output is 16-bit.
		{"IMA ADPCM marked 16 bits", {17, 1, 22050, 16, 256, 11100}, nullptr, Bits16 | LittleEndian, 44},
		{"MS ADPCM marked 8 bits", {2, 1, 22050, 8, 256, 11100}, nullptr, Bits16 | LittleEndian, 44},
		// Only a debug line: the file loads.
		{"wrong block alignment", {1, 1, 22050, 16, 7, 1234}, nullptr, Bits16 | LittleEndian, 44},
	};
	for (const Case &c : cases) {
		Info i = info(wavFile(c.format, data, c.extra));
		ASSERT_TRUE(i.ok) << c.name << i.warnings;
		EXPECT_EQ(400, i.size) << c.name;
		EXPECT_EQ((int)c.format.rate, i.rate) << c.name;
		EXPECT_EQ(c.flags, i.flags) << c.name;
		EXPECT_EQ(c.format.type, i.type) << c.name;
		EXPECT_EQ(c.dataOffset, i.pos) << c.name;
		EXPECT_EQ("", i.warnings) << c.name;
	}
}

TEST(WaveTest, RefusedFilesWarn) {
	std::vector<byte> data(64, 0);
	struct Case {
		const char *name;
		ByteWriter file;
		const char *warning;
		// -1 skips the comparison. Other cases expect the encoding to be reported even though the
		// file is refused.
		int type;
	};
	std::vector<Case> cases;
	auto patched = [&](size_t at, const char *tag) {
		ByteWriter w = wavFile(WavFormat(), data);
		memcpy(&w.bytes()[at], tag, 4);
		return w;
	};
	cases.push_back({"no RIFF", patched(0, "RIFX"), "getWavInfo: No 'RIFF' header", -1});
	cases.push_back({"no WAVE", patched(8, "AVI "), "getWavInfo: No 'WAVE' header", -1});
	cases.push_back({"no fmt", patched(12, "fact"), "getWavInfo: No 'fmt' header", -1});
	{
		ByteWriter w = wavFile(WavFormat(), data);
		// Offset 16 is the format length; the 16 bytes of the chunk body stay in place.
		w.patchLE32(16, 14);
		cases.push_back({"short fmt", w, "getWavInfo: 'fmt' header is too short", -1});
	}
	{
		WavFormat f;
		f.type = 3;
		f.bits = 32;
		cases.push_back({"floating point", wavFile(f, data),
		                 "only PCM, MS ADPCM or IMA ADPCM data is supported (type 3)", 3});
	}
	{
		WavFormat f;
		f.bits = 12;
		cases.push_back({"12 bits", wavFile(f, data), "getWavInfo: unsupported bitsPerSample 12", 1});
	}
	{
		WavFormat f;
		// The default alignment follows the channel count (3 * 16 / 8 = 6), so the header stays
		// consistent and the channel count alone is the reason for refusal.
		f.channels = 3;
		cases.push_back({"3 channels", wavFile(f, data), "getWavInfo: unsupported number of channels 3", 1});
	}
	{
		WavFormat f;
		f.type = 17;
		f.bits = 12;
		f.blockAlign = 256;
		cases.push_back({"12-bit IMA", wavFile(f, data), "getWavInfo: unsupported bitsPerSample 12", 17});
	}
	{
		WavFormat f;
		f.type = 2;
		f.bits = 4;
		f.blockAlign = 0;
		cases.push_back({"ADPCM without blocks", wavFile(f, data), "ADPCMInputStream(): blockAlign isn't specifiled for MS ADPCM", 2});
	}
	{
		// The RIFF data ends after a LIST chunk; bytes after it do not count.
		ByteWriter w;
		// 4 for the WAVE tag, 24 for the format chunk and 12 for LIST give 40, so the RIFF data
		// ends at offset 48, exactly where the data tag begins.
		w.tag("RIFF").le32(4 + 24 + 12).tag("WAVE").tag("fmt ").le32(16);
		w.le16(1).le16(1).le32(22050).le32(44100).le16(2).le16(16);
		w.tag("LIST").le32(4).tag("INFO").tag("data").le32(4).le32(0);
		cases.push_back({"no data chunk", w, "getWavInfo: Can't find 'data' chunk", 1});
	}
	{
		// A chunk whose length runs past the file.
		ByteWriter w;
		w.tag("RIFF").le32(0x7FFFFFF0).tag("WAVE").tag("fmt ").le32(16);
		w.le16(1).le16(1).le32(22050).le32(44100).le16(2).le16(16);
		w.tag("LIST").le32(0x40000000).fill(0, 8);
		cases.push_back({"chunk past the end", w, "getWavInfo: Can't find 'data' chunk", 1});
	}
	{
		// Zero-length chunks up to the end of a file that claims more.
		ByteWriter w;
		// The claimed RIFF end is far away and an empty chunk does not move the position past its
		// header, so the search has to stop on the end of the stream itself.
		w.tag("RIFF").le32(0x7FFFFFF0).tag("WAVE").tag("fmt ").le32(16);
		w.le16(1).le16(1).le32(22050).le32(44100).le16(2).le16(16);
		w.tag("junk").le32(0);
		cases.push_back({"file ends", w, "getWavInfo: Can't find 'data' chunk", 1});
	}
	{
		ByteWriter w;
		// The chunk promises 16 bytes but the file ends after the 2-byte encoding, which must
		// still come back as 1.
		w.tag("RIFF").le32(100).tag("WAVE").tag("fmt ").le32(16).le16(1);
		cases.push_back({"truncated fmt", w, "getWavInfo", 1});
	}
	for (Case &c : cases) {
		Info i = info(c.file);
		EXPECT_FALSE(i.ok) << c.name;
		EXPECT_NE(std::string::npos, i.warnings.find(c.warning)) << c.name << ": " << i.warnings;
		if (c.type >= 0) {
			EXPECT_EQ(c.type, i.type) << c.name;
		}

		// info() has used up its own stream, so makeWAVStream() gets a new one that starts at the
		// RIFF tag.
		Common::MemoryReadStream in(c.file.data(), (uint32)c.file.size());
		testing::internal::CaptureStderr();
		AudioStream *s = makeWAVStream(in);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(nullptr, s) << c.name;
		delete s;
	}

	// Rates no converter takes are read as the header gives them; the mixer
	// is what refuses to play them.
	for (uint32 rate : {0u, 96000u}) {
		WavFormat f;
		f.rate = rate;
		Info i = info(wavFile(f, data));
		EXPECT_TRUE(i.ok) << rate << ": " << i.warnings;
		EXPECT_EQ((int)rate, i.rate);
	}
}

TEST(WaveTest, DataChunkLongerThanTheFileIsCut) {
	ByteWriter w = wavFile(WavFormat(), std::vector<byte>(100, 1));
	// Offset 40 holds the data length. The file claims 100000 bytes and has 100; it is still
	// accepted, with the smaller size and a warning.
	w.patchLE32(40, 100000);
	Info i = info(w);
	ASSERT_TRUE(i.ok);
	EXPECT_EQ(100, i.size);
	EXPECT_NE(std::string::npos, i.warnings.find("'data' chunk")) << i.warnings;
}

// An ADPCM file without a block size cannot be decoded; it is refused in the
// decoder's own words for its encoding. What the header reader refuses
// before that (bit count, channels) keeps its own warning.
TEST(WaveTest, AdpcmWithoutBlockSizeIsRefusedInTheDecodersWords) {
	std::vector<byte> data(64, 0);
	struct Case {
		const char *name;
		uint16 type, channels, bits;
		// Matched letter for letter as part of the output, so it has to change together with the
		// message it quotes.
		const char *warning;
	} cases[] = {
		{"IMA ADPCM", 17, 1, 4, "ADPCMInputStream(): blockAlign isn't specifiled for MS IMA ADPCM"},
		{"MS ADPCM", 2, 1, 4, "ADPCMInputStream(): blockAlign isn't specifiled for MS ADPCM"},
		{"MS ADPCM stereo", 2, 2, 4, "ADPCMInputStream(): blockAlign isn't specifiled for MS ADPCM"},
		{"IMA ADPCM, 3 channels", 17, 3, 4, "getWavInfo: unsupported number of channels 3"},
		{"MS ADPCM, 12 bits", 2, 1, 12, "getWavInfo: unsupported bitsPerSample 12"},
	};
	for (const Case &c : cases) {
		WavFormat f;
		f.type = c.type;
		f.channels = c.channels;
		f.bits = c.bits;
		f.blockAlign = 0;
		// Set by hand because the default would be rate * 0 = 0, and the block size should be the
		// one odd value here.
		f.avgBytes = 11100;
		ByteWriter w = wavFile(f, data);
		Common::MemoryReadStream in(w.data(), (uint32)w.size());
		testing::internal::CaptureStderr();
		AudioStream *s = makeWAVStream(in);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(nullptr, s) << c.name;
		delete s;
		EXPECT_NE(std::string::npos, warnings.find(c.warning)) << c.name << ": " << warnings;
	}
}

// The header reader takes the rate as the file gives it: a 96 kHz file is
// read, and plays where the output runs at that rate too (no conversion).
TEST(WaveTest, RateAboveTheConvertersRangeIsReadAsWritten) {
	WavFormat f;
	f.rate = 96000;
	ByteWriter w = wavFile(f, le16Samples({1000, -2000, 3000, -4000}));
	Info i = info(w);
	EXPECT_TRUE(i.ok) << i.warnings;
	EXPECT_EQ(96000, i.rate);
	EXPECT_EQ(8, i.size);

	TestSystem system;
	// With equal rates no conversion alters the samples, so the mixed output can be compared with
	// exact values.
	system.setOutputSampleRate(96000);
	Mixer mixer;
	system.setMixer(&mixer);
	Common::MemoryReadStream in(w.data(), (uint32)w.size());
	testing::internal::CaptureStderr();
	AudioStream *s = makeWAVStream(in);
	testing::internal::GetCapturedStderr();
	ASSERT_TRUE(s);
	EXPECT_EQ(96000, s->getRate());
	SoundHandle h;
	mixer.playInputStream(SFX, &h, s);
	// Room for four stereo frames. The mono samples appear in both channels, so the second one,
	// -2000, is at index 2; the callback's length is in bytes, here 16.
	std::vector<int16> out(8, 0);
	Mixer::mixCallback(&mixer, (byte *)out.data(), (int)out.size() * 2);
	EXPECT_EQ(1000, out[0]);
	EXPECT_EQ(-2000, out[2]);
	// The mixer is declared after the system and so destroyed first; clearing the pointer keeps
	// the system from holding a dead one.
	system.setMixer(nullptr);
}

TEST(WaveTest, PcmStreamsPlayWithRateChannelsLengthAndPitch) {
	const int rate = 11025;
	std::vector<int16> left = AdpcmFixture::sinePcm(4410, 441.0, rate, 10000);
	// Twice the left channel's frequency, so swapped or merged channels fail the pitch checks.
	std::vector<int16> right = AdpcmFixture::sinePcm(4410, 882.0, rate, 10000);
	std::vector<int16> stereo;
	for (size_t i = 0; i < left.size(); i++) {
		stereo.push_back(left[i]);
		stereo.push_back(right[i]);
	}
	std::vector<byte> mono8;
	// 8-bit WAV samples are unsigned around 128: 10000 becomes 39 + 128 = 167, and -10000 becomes
	// -40 + 128 = 88.
	for (int16 v : left)
		mono8.push_back((byte)((v >> 8) + 128));

	struct Case {
		const char *name;
		WavFormat format;
		std::vector<byte> data;
		bool stereo;
	} cases[] = {
		{"16-bit stereo", {1, 2, (uint32)rate, 16}, le16Samples(stereo), true},
		{"8-bit mono", {1, 1, (uint32)rate, 8}, mono8, false},
	};
	for (const Case &c : cases) {
		ByteWriter w = wavFile(c.format, c.data);
		Common::MemoryReadStream in(w.data(), (uint32)w.size());
		std::unique_ptr<AudioStream> s(makeWAVStream(in));
		ASSERT_TRUE(s) << c.name;
		EXPECT_EQ(rate, s->getRate()) << c.name;
		EXPECT_EQ(c.stereo, s->isStereo()) << c.name;
		std::vector<int16> pcm = drainStream(*s, 100000);
		EXPECT_EQ(c.stereo ? stereo.size() : left.size(), pcm.size()) << c.name;
		int channels = c.stereo ? 2 : 1;
		EXPECT_NEAR(441.0, measuredFrequency(channelOf(pcm, channels, 0), 0, 4410, rate), 441 * 0.01) << c.name;
		if (c.stereo) {
			// 16-bit data must survive bit for bit. The 8-bit case has lost its low bits, so it is
			// judged by length and pitch.
			EXPECT_EQ(stereo, pcm);
			EXPECT_NEAR(882.0, measuredFrequency(channelOf(pcm, 2, 1), 0, 4410, rate), 882 * 0.01);
		}
	}
}

TEST(WaveTest, AdpcmDataIsDecodedIntoMemory) {
	const int rate = 22050;
	std::vector<int16> left = AdpcmFixture::sinePcm(4000, 441.0, rate, 12000);
	std::vector<int16> right = AdpcmFixture::sinePcm(4000, 882.0, rate, 12000);
	struct Case {
		const char *name;
		WavFormat format;
		std::vector<byte> data;
		// 0 means that the exact count is not checked.
		size_t samples;
	} cases[] = {
		// 1024 bytes of blocks of 256: 4 x 504 samples (the header holds none).
		{"IMA mono", {17, 1, (uint32)rate, 4, 256, 11100}, AdpcmFixture::encodeImaMono(left, 256), 0},
		{"IMA stereo", {17, 2, (uint32)rate, 4, 512, 22200}, AdpcmFixture::encodeImaStereo(left, right, 512), 0},
		{"MS mono", {2, 1, (uint32)rate, 4, 256, 11100}, AdpcmFixture::encodeMsMono(left, 256), 0},
		{"IMA mono marked 16 bits", {17, 1, (uint32)rate, 16, 256, 11100}, AdpcmFixture::encodeImaMono(left, 256), 0},
		{"MS mono marked 8 bits", {2, 1, (uint32)rate, 8, 256, 11100}, AdpcmFixture::encodeMsMono(left, 256), 0},
	};
	// Cuts the data to four whole blocks. Each has a 4-byte header and 252 bytes of two samples
	// each, so 504 samples a block and 2016 in total.
	cases[0].data.resize(1024);
	cases[0].samples = 4 * 504;
	for (Case &c : cases) {
		ByteWriter w = wavFile(c.format, c.data);
		Common::MemoryReadStream in(w.data(), (uint32)w.size());
		std::unique_ptr<AudioStream> s(makeWAVStream(in));
		ASSERT_TRUE(s) << c.name;
		EXPECT_EQ(rate, s->getRate()) << c.name;
		EXPECT_EQ(c.format.channels == 2, s->isStereo()) << c.name;
		std::vector<int16> pcm = drainStream(*s, 100000);
		if (c.samples) {
			EXPECT_EQ(c.samples, pcm.size()) << c.name;
		}
		// A byte holds two 4-bit samples and block headers take up space, so this is an upper
		// limit for mono and stereo alike.
		EXPECT_LE(pcm.size(), 2 * c.data.size()) << c.name;
		std::vector<int16> first = channelOf(pcm, c.format.channels, 0);
		// The pitch is measured over 1800 samples, 36 cycles of 441 Hz at this rate, so a shorter
		// result must stop the test here. The tolerance is 2% because ADPCM is lossy.
		ASSERT_GE(first.size(), 1800u) << c.name;
		EXPECT_NEAR(441.0, measuredFrequency(first, 0, 1800, rate), 441 * 0.02) << c.name;
		if (c.format.channels == 2) {
			EXPECT_NEAR(882.0, measuredFrequency(channelOf(pcm, 2, 1), 0, 1800, rate), 882 * 0.02) << c.name;
		}
	}
}

} // End of anonymous namespace
