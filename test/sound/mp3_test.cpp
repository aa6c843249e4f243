#include "sound/mp3.h"

#include "common/file.h"
#include "common/stream.h"
#include "sound/audiostream.h"
#include "test/support/audio_test_stream.h"
#include "test/support/sound_fixtures.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Audio;

namespace {

const int kRate = 22050;
// 3.2 s plus the encoder's delay and padding, in whole 576-sample frames.
const size_t kMinLength = 70560;
const size_t kMaxLength = 70560 + 4 * 576;

// A stream on the file at path, played with the given window.
AudioStream *openFile(const std::string &path, uint32 start = 0, uint32 duration = 0, uint loops = 1) {
	return openSoundFile(makeMP3Stream, path, start, duration, loops);
}

AudioStream *openFixture(uint32 start = 0, uint32 duration = 0, uint loops = 1) {
	return openFile(soundFixturePath(SOUND_FIXTURE_MP3), start, duration, loops);
}

TEST(MP3StreamTest, DecodesWholeFileOnceWithRateChannelsAndPitch) {
	std::unique_ptr<AudioStream> s(openFixture());
	ASSERT_TRUE(s);
	EXPECT_FALSE(s->isStereo());
	EXPECT_EQ(kRate, s->getRate());
	EXPECT_FALSE(s->endOfData());

	std::vector<int16> pcm = drainStream(*s, 10 * kMaxLength, 1001);
	EXPECT_GE(pcm.size(), kMinLength);
	EXPECT_LE(pcm.size(), kMaxLength);
	EXPECT_TRUE(s->endOfData());
	EXPECT_TRUE(s->endOfStream());
	EXPECT_NEAR(440.0, measuredFrequency(pcm, 4000, 66000, kRate), 440 * 0.02);

	int16 more[16];
	EXPECT_EQ(0, s->readSamples(more, 16));
}

TEST(MP3StreamTest, WindowPlaysFromStartForDuration) {
	std::unique_ptr<AudioStream> whole(openFixture());
	std::vector<int16> all = drainStream(*whole, 10 * kMaxLength);

	std::unique_ptr<AudioStream> s(openFixture(2000, 1000));
	std::vector<int16> window = drainStream(*s, 10 * kMaxLength);
	// Whole 576-sample frames, from the first whose end passes 2 s (less
	// the few after it that lack their bit reservoir) up to the last that
	// ends before 3 s: frames 76 to 113 of the file.
	EXPECT_EQ(0u, window.size() % 576);
	EXPECT_LE(window.size(), 38u * 576);
	EXPECT_GE(window.size(), 30u * 576);
	EXPECT_TRUE(s->endOfData());
	EXPECT_NEAR(440.0, measuredFrequency(window, 0, window.size(), kRate), 440 * 0.03);

	const size_t fileEnd = 114 * 576;
	ASSERT_GE(all.size(), fileEnd);
	ASSERT_GE(window.size(), 5u * 576);
	EXPECT_TRUE(std::equal(all.begin() + fileEnd - 5 * 576, all.begin() + fileEnd, window.end() - 5 * 576))
		<< "window does not end before 3 s";
}

TEST(MP3StreamTest, LoopsRepeatTheWindow) {
	std::unique_ptr<AudioStream> once(openFixture(1000, 500, 1));
	std::vector<int16> one = drainStream(*once, 10 * kMaxLength);
	ASSERT_GT(one.size(), 0u);

	std::unique_ptr<AudioStream> thrice(openFixture(1000, 500, 3));
	std::vector<int16> three = drainStream(*thrice, 10 * kMaxLength);
	ASSERT_EQ(3 * one.size(), three.size());
	EXPECT_TRUE(std::equal(one.begin(), one.end(), three.begin() + 2 * one.size()));
	EXPECT_TRUE(thrice->endOfData());

	std::unique_ptr<AudioStream> wholeTwice(openFixture(0, 0, 2));
	std::vector<int16> two = drainStream(*wholeTwice, 10 * kMaxLength);
	EXPECT_GE(two.size(), 2 * kMinLength);
	EXPECT_LE(two.size(), 2 * kMaxLength);
}

TEST(MP3StreamTest, LoopCountZeroRepeatsForEver) {
	std::unique_ptr<AudioStream> s(openFixture(0, 0, 0));
	std::vector<int16> pcm = drainStream(*s, 5 * kMaxLength, 4096);
	EXPECT_EQ(5 * kMaxLength, pcm.size());
	EXPECT_FALSE(s->endOfData());
}

TEST(MP3StreamTest, SliceFactoryCopiesFromCurrentPosition) {
	std::vector<unsigned char> mp3 = readSoundFixture(SOUND_FIXTURE_MP3);
	const size_t suffix = 50;
	std::vector<unsigned char> data(100 + mp3.size() + suffix, 0x00);
	std::fill_n(data.begin(), 100, 0xAA);
	std::copy(mp3.begin(), mp3.end(), data.begin() + 100);

	std::unique_ptr<AudioStream> whole(openFixture());
	std::vector<int16> expected = drainStream(*whole, 10 * kMaxLength);

	struct Case {
		uint32 size;
		uint32 sourcePosAfter;
	} cases[] = {
		{0, (uint32)data.size()},
		{(uint32)mp3.size(), (uint32)(100 + mp3.size())},
	};
	for (const Case &c : cases) {
		Common::MemoryReadStream source(data.data(), (uint32)data.size());
		source.seek(100);
		std::unique_ptr<AudioStream> s(makeMP3Stream(&source, c.size));
		EXPECT_EQ(c.sourcePosAfter, source.pos()) << c.size;
		std::vector<int16> got = drainStream(*s, 10 * kMaxLength);
		// Zeros after the data change nothing: the last frame is decoded
		// either way.
		EXPECT_EQ(expected, got) << c.size;
	}
}

TEST(MP3StreamTest, BadDataEndsWithoutHanging) {
	std::vector<unsigned char> mp3 = readSoundFixture(SOUND_FIXTURE_MP3);
	std::vector<unsigned char> garbage(9000);
	srand(7);
	for (unsigned char &b : garbage)
		b = (unsigned char)rand();
	std::vector<unsigned char> truncated(mp3.begin(), mp3.begin() + 1500);
	std::vector<unsigned char> holed = mp3;
	memset(holed.data() + 2000, 0xFF, 600);  // sync-like bytes in the middle
	std::vector<unsigned char> zeros(50000, 0);

	struct Case {
		const char *name;
		std::vector<unsigned char> data;
		size_t maxSamples;
	} cases[] = {
		{"empty", {}, 0},
		{"garbage", garbage, 2 * kMaxLength},
		{"zeros", zeros, 0},
		{"truncated", truncated, kMaxLength / 3},
		{"holed", holed, kMaxLength},
	};
	TempDir dir("sound");
	for (const Case &c : cases) {
		dir.writeFile(std::string(c.name) + ".mp3", c.data);
		for (uint loops : {1u, 0u}) {
			std::unique_ptr<AudioStream> s(openFile(dir.path() + "/" + c.name + ".mp3", 0, 0, loops));
			ASSERT_TRUE(s) << c.name;
			std::vector<int16> pcm = drainStream(*s, 3 * kMaxLength);
			if (loops == 1) {
				EXPECT_LE(pcm.size(), c.maxSamples) << c.name;
				EXPECT_TRUE(s->endOfData()) << c.name;
			} else if (c.maxSamples == 0) {
				EXPECT_TRUE(pcm.empty()) << c.name;
				EXPECT_TRUE(s->endOfData()) << c.name;
			}
		}
	}
}

TEST(MP3StreamTest, LoopingDataWithoutPlayableFrameEnds) {
	// Read through a file so that the window and loop count apply.
	std::vector<unsigned char> zeros(20000, 0);
	TempDir dir("sound");
	dir.writeFile("silence.mp3", zeros);
	for (uint32 start : {0u, 10000u}) {
		std::unique_ptr<AudioStream> s(openFile(dir.path() + "/silence.mp3", start, 0, 0));
		EXPECT_TRUE(drainStream(*s, 10000).empty());
		EXPECT_TRUE(s->endOfData());
	}
	// A window that starts after the last frame has no frame to play either.
	std::unique_ptr<AudioStream> late(openFixture(60000, 0, 0));
	EXPECT_TRUE(drainStream(*late, 10000).empty());
	EXPECT_TRUE(late->endOfData());
}

// Data that is not MPEG audio reports only its recoverable header errors, at
// debug level 6: however often its window is to repeat, no warning comes of
// it, and it ends with no samples.
TEST(MP3StreamTest, DataWithoutMpegAudioEndsQuietlyWhateverTheLoopCount) {
	std::vector<unsigned char> zeros(20000, 0);
	TempDir dir("sound");
	dir.writeFile("silence.mp3", zeros);
	for (uint loops : {1u, 2u, 3u, 0u}) {
		testing::internal::CaptureStderr();
		std::unique_ptr<AudioStream> s(openFile(dir.path() + "/silence.mp3", 0, 0, loops));
		std::vector<int16> pcm = drainStream(*s, 10000);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(pcm.empty()) << loops;
		EXPECT_TRUE(s->endOfData()) << loops;
		EXPECT_EQ("", warnings) << "loops " << loops;
	}
}

TEST(MP3StreamTest, OddRequestFromStereoCallerNeverOverruns) {
	// Mono here, but the request size must bound what is written.
	std::unique_ptr<AudioStream> s(openFixture());
	std::vector<int16> buf(8, 0x1234);
	EXPECT_EQ(3, s->readSamples(buf.data(), 3));
	EXPECT_EQ(0x1234, buf[3]);
}

// Where the frames of the fixture start.
std::vector<size_t> fixtureFrameOffsets(const std::vector<unsigned char> &data) {
	std::vector<size_t> offsets;
	size_t pos = 0;
	while (pos + 4 <= data.size() && data[pos] == 0xFF && (data[pos + 1] & 0xE0) == 0xE0) {
		offsets.push_back(pos);
		const size_t padding = (data[pos + 2] >> 1) & 1;
		pos += 72 * 16000 / kRate + padding;  // MPEG-2 layer III at 16 kbit/s
	}
	EXPECT_GT(offsets.size(), 100u) << "fixture frames not found";
	return offsets;
}

// The fixture with the channel mode of frames [from, to) set to stereo.
// Their side information then reads as garbage, but the headers say two
// channels, as in a file whose layout changes part way.
std::vector<unsigned char> withStereoFrames(size_t from, size_t to) {
	std::vector<unsigned char> data = readSoundFixture(SOUND_FIXTURE_MP3);
	const std::vector<size_t> offsets = fixtureFrameOffsets(data);
	for (size_t frame = from; frame < to && frame < offsets.size(); frame++)
		data[offsets[frame] + 3] &= 0x3F;
	return data;
}

// count layer III frames that decode to silence: a header and zero side
// information, so that no frame draws on the bits of another. 44100 Hz is
// MPEG-1 (1152 samples a frame, 128 kbit/s), 22050 Hz MPEG-2 (576 samples,
// 64 kbit/s); neither frame is padded.
struct SilentFrames {
	int rate;
	bool stereo;
	int samplesPerFrame;
	std::vector<unsigned char> data;

	SilentFrames(int sampleRate, bool twoChannels, int count)
	    : rate(sampleRate), stereo(twoChannels), samplesPerFrame(sampleRate == 44100 ? 1152 : 576) {
		const bool mpeg1 = sampleRate == 44100;
		const size_t size = mpeg1 ? 144 * 128000 / 44100 : 72 * 64000 / 22050;
		const unsigned char header[4] = {0xFF, (unsigned char)(mpeg1 ? 0xFB : 0xF3),
		                                 (unsigned char)(mpeg1 ? 0x90 : 0x80), (unsigned char)(stereo ? 0x00 : 0xC0)};
		for (int i = 0; i < count; i++) {
			data.insert(data.end(), header, header + 4);
			data.insert(data.end(), size - 4, 0);
		}
	}
	size_t samples(int frames) const { return (size_t)frames * samplesPerFrame * (stereo ? 2 : 1); }
};

// Every frame up to the last is played, by both factories, at both rates,
// once, after every rewind of a loop, and for ever. (The larger files take
// more than one read of the input.)
TEST(MP3StreamTest, EveryFramePlaysUpToTheLastAlsoWhenLooping) {
	struct Case {
		int rate;
		bool stereo;
		int frames;
	} cases[] = {
		{22050, false, 1}, {22050, true, 2}, {22050, false, 400},
		{44100, false, 1}, {44100, true, 2}, {44100, true, 300},
	};
	TempDir dir("sound");
	for (const Case &c : cases) {
		const SilentFrames file(c.rate, c.stereo, c.frames);
		const std::string name = std::to_string(c.rate) + (c.stereo ? "s" : "m") + std::to_string(c.frames) + ".mp3";
		dir.writeFile(name, file.data);
		const size_t once = file.samples(c.frames);

		Common::MemoryReadStream source(file.data.data(), (uint32)file.data.size());
		std::unique_ptr<AudioStream> slice(makeMP3Stream(&source, 0));
		EXPECT_EQ(c.rate, slice->getRate()) << name;
		EXPECT_EQ(c.stereo, slice->isStereo()) << name;
		EXPECT_EQ(once, drainStream(*slice, 10 * once + 10000, 999).size()) << name;
		EXPECT_TRUE(slice->endOfData()) << name;

		for (uint loops : {1u, 2u, 3u}) {
			std::unique_ptr<AudioStream> s(openFile(dir.path() + "/" + name, 0, 0, loops));
			EXPECT_EQ(loops * once, drainStream(*s, 10 * once + 10000, 999).size()) << name << " " << loops;
			EXPECT_TRUE(s->endOfData()) << name << " " << loops;
		}
		std::unique_ptr<AudioStream> forever(openFile(dir.path() + "/" + name, 0, 0, 0));
		EXPECT_EQ(4 * once, drainStream(*forever, 4 * once, 1000).size()) << name;
		EXPECT_FALSE(forever->endOfData()) << name;
	}
}

// The lame-made fixture: as many samples as it has frames, and its last
// frame is sound, not silence.
TEST(MP3StreamTest, LastFrameOfTheFixtureIsPlayed) {
	const size_t frames = fixtureFrameOffsets(readSoundFixture(SOUND_FIXTURE_MP3)).size();
	std::unique_ptr<AudioStream> s(openFixture());
	const std::vector<int16> pcm = drainStream(*s, 10 * kMaxLength);
	ASSERT_EQ(frames * 576, pcm.size());
	double sum = 0;
	for (size_t i = pcm.size() - 576; i < pcm.size(); i++)
		sum += (double)pcm[i] * pcm[i];
	EXPECT_GT(sqrt(sum / 576), 100.0);
}

TEST(MP3StreamTest, LayoutOfFirstFrameHoldsForTheWholeStream) {
	struct Case {
		size_t from, to;
		bool stereo;
	} cases[] = {{40, 1000, false}, {0, 40, true}};
	for (const Case &c : cases) {
		std::vector<unsigned char> data = withStereoFrames(c.from, c.to);
		Common::MemoryReadStream source(data.data(), (uint32)data.size());
		std::unique_ptr<AudioStream> s(makeMP3Stream(&source, 0));
		EXPECT_EQ(c.stereo, s->isStereo());
		EXPECT_EQ(kRate, s->getRate());
		std::vector<int16> buf(1000);
		std::vector<int16> pcm;
		while (!s->endOfData() && pcm.size() < 10 * kMaxLength) {
			int got = s->readSamples(buf.data(), 1000);
			if (c.stereo) {
				ASSERT_EQ(0, got % 2);
			}
			pcm.insert(pcm.end(), buf.begin(), buf.begin() + got);
		}
		EXPECT_GT(pcm.size(), 30u * 576);
		if (c.stereo) {
			// The mono frames after the first 40 come out on both sides.
			std::vector<int16> left = channelOf(pcm, 2, 0), right = channelOf(pcm, 2, 1);
			ASSERT_GT(left.size(), 60u * 576);
			EXPECT_TRUE(std::equal(left.begin() + 50 * 576, left.end(), right.begin() + 50 * 576));
		}
	}
}

TEST(MP3StreamTest, ConvertsFixedPointSamples) {
	struct Case {
		int32 in;
		int16 out;
	} cases[] = {
		{0, 0},
		{0x10000000, 32767},       // 1.0
		{-0x10000000, -32768},     // -1.0
		{0x08000000, 16384},       // 0.5
		{0x1FFF, 1},               // rounds to nearest
		{0x0FFF, 0},
		{INT_MAX, 32767},
		{INT_MIN, -32768},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.out, convertMadSample(c.in)) << std::hex << c.in;
}

// Free-format layer II frames whose size the decoder takes from the first
// two: a later frame at a lower rate is then larger than the whole input
// buffer, so the decoder asks for more data without moving on and the buffer
// holds nothing it can let go of. That is the refill's broken invariant, and
// it is reported in the words of the check.
TEST(MP3StreamTest, FrameLargerThanTheInputBufferIsReportedAsTheBrokenRefillCheck) {
	// 48 kHz, 13630 kbit/s free format: 3 bytes per kbit/s, 40890 bytes.
	const size_t frameSize = 40890;
	std::vector<unsigned char> data(3 * frameSize + 45000, 0);
	const unsigned char at48k[4] = {0xFF, 0xFD, 0x04, 0xC0};
	const unsigned char at32k[4] = {0xFF, 0xFD, 0x08, 0xC0};
	memcpy(&data[0], at48k, 4);
	memcpy(&data[frameSize], at48k, 4);
	memcpy(&data[2 * frameSize], at32k, 4);

	Common::MemoryReadStream source(data.data(), (uint32)data.size());
	testing::internal::CaptureStderr();
	std::unique_ptr<AudioStream> s(makeMP3Stream(&source, 0));
	drainStream(*s, 100000);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(s->endOfData());
	EXPECT_NE(std::string::npos, warnings.find("Assertion failed remaining < BUFFER_SIZE (")) << warnings;
}

} // End of anonymous namespace
