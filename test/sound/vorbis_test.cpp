#include "sound/vorbis.h"

#include "common/file.h"
#include "common/stream.h"
#include "sound/audiostream.h"
#include "test/support/audio_test_stream.h"
#include "test/support/sound_fixtures.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Audio;

namespace {

const int kRate = 11025;
const size_t kFrames = 22050;  // 2.0 s

// A stream on the file at path, played with the given window.
AudioStream *openFile(const std::string &path, uint32 start = 0, uint32 duration = 0, uint loops = 1) {
	return openSoundFile(makeVorbisStream, path, start, duration, loops);
}

AudioStream *openFixture(uint32 start = 0, uint32 duration = 0, uint loops = 1) {
	return openFile(soundFixturePath(SOUND_FIXTURE_OGG), start, duration, loops);
}

TEST(VorbisStreamTest, DecodesWholeFileWithRateChannelsAndPitch) {
	std::unique_ptr<AudioStream> s(openFixture());
	ASSERT_TRUE(s);
	EXPECT_TRUE(s->isStereo());
	EXPECT_EQ(kRate, s->getRate());
	EXPECT_FALSE(s->endOfData());

	std::vector<int16> pcm = drainStream(*s, 20 * kFrames, 1000);
	EXPECT_EQ(2 * kFrames, pcm.size());
	EXPECT_TRUE(s->endOfData());
	EXPECT_TRUE(s->endOfStream());

	std::vector<int16> left = channelOf(pcm, 2, 0), right = channelOf(pcm, 2, 1);
	EXPECT_NEAR(440.0, measuredFrequency(left, 1000, 21000, kRate), 440 * 0.02);
	EXPECT_NEAR(880.0, measuredFrequency(right, 1000, 21000, kRate), 880 * 0.02);
}

TEST(VorbisStreamTest, WindowsAreClampedToTheFile) {
	struct Case {
		uint32 start, duration;
		double seconds;
	} cases[] = {
		{0, 0, 2.0},
		{500, 0, 1.5},       // duration 0: to the end of the file
		{500, 1000, 1.0},
		{1000, 5000, 1.0},   // past the end: clamped to the file
		{2000, 0, 0.0},      // at the end: empty at once
		{5000, 100, 0.0},
	};
	for (const Case &c : cases) {
		std::unique_ptr<AudioStream> s(openFixture(c.start, c.duration));
		ASSERT_TRUE(s);
		if (c.seconds == 0) {
			EXPECT_TRUE(s->endOfData()) << c.start;
		}
		std::vector<int16> pcm = drainStream(*s, 20 * kFrames);
		// The end is checked between decoded packets, so a window can run
		// over by part of a packet.
		EXPECT_NEAR(c.seconds * kRate * 2, (double)pcm.size(), 0.05 * kRate * 2) << c.start << "+" << c.duration;
		EXPECT_TRUE(s->endOfData());
	}
}

TEST(VorbisStreamTest, WindowStartsAtStartTime) {
	std::unique_ptr<AudioStream> whole(openFixture());
	std::vector<int16> all = drainStream(*whole, 20 * kFrames);
	std::unique_ptr<AudioStream> s(openFixture(1000, 500));
	std::vector<int16> window = drainStream(*s, 20 * kFrames);
	ASSERT_GT(window.size(), 2000u);
	// The same sound as the whole file's from 1 s on, within a few samples.
	const size_t offset = 2 * 11025;
	int close = 0;
	for (size_t i = 200; i < 2000; i++)
		close += std::abs(all[offset + i] - window[i]) < 300;
	EXPECT_GT(close, 1700);
}

TEST(VorbisStreamTest, LoopsRepeatTheWindow) {
	std::unique_ptr<AudioStream> once(openFixture(500, 1000, 1));
	std::vector<int16> one = drainStream(*once, 20 * kFrames);
	std::unique_ptr<AudioStream> twice(openFixture(500, 1000, 2));
	std::vector<int16> two = drainStream(*twice, 20 * kFrames);
	EXPECT_NEAR(2.0 * kRate * 2, (double)two.size(), 0.1 * kRate * 2);
	EXPECT_NEAR(2.0 * one.size(), (double)two.size(), 0.05 * kRate * 2);
	EXPECT_TRUE(twice->endOfData());
	std::vector<int16> left = channelOf(two, 2, 0);
	EXPECT_NEAR(440.0, measuredFrequency(left, 100, left.size() - 100, kRate), 440 * 0.03);

	std::unique_ptr<AudioStream> forever(openFixture(0, 0, 0));
	std::vector<int16> many = drainStream(*forever, 5 * 2 * kFrames, 4096);
	EXPECT_EQ(5 * 2 * kFrames, many.size());
	EXPECT_FALSE(forever->endOfData());
}

TEST(VorbisStreamTest, SliceFactoryCopiesFromCurrentPosition) {
	std::vector<unsigned char> ogg = readSoundFixture(SOUND_FIXTURE_OGG);
	std::vector<unsigned char> data(100 + ogg.size() + 50, 0x00);
	std::fill_n(data.begin(), 100, 0xAA);
	std::copy(ogg.begin(), ogg.end(), data.begin() + 100);

	std::unique_ptr<AudioStream> whole(openFixture());
	std::vector<int16> expected = drainStream(*whole, 20 * kFrames);

	struct Case {
		uint32 size;
		uint32 sourcePosAfter;
	} cases[] = {
		{0, (uint32)data.size()},
		{(uint32)ogg.size(), (uint32)(100 + ogg.size())},
	};
	for (const Case &c : cases) {
		Common::MemoryReadStream source(data.data(), (uint32)data.size());
		source.seek(100);
		std::unique_ptr<AudioStream> s(makeVorbisStream(&source, c.size));
		EXPECT_EQ(c.sourcePosAfter, source.pos()) << c.size;
		ASSERT_TRUE(s) << c.size;
		EXPECT_TRUE(expected == drainStream(*s, 20 * kFrames)) << c.size;
	}
}

TEST(VorbisStreamTest, DataThatIsNotVorbisGivesNull) {
	std::vector<unsigned char> garbage(5000);
	srand(11);
	for (unsigned char &b : garbage)
		b = (unsigned char)rand();
	std::vector<unsigned char> ogg = readSoundFixture(SOUND_FIXTURE_OGG);
	std::vector<unsigned char> headerOnly(ogg.begin(), ogg.begin() + 40);

	for (const std::vector<unsigned char> &data : {std::vector<unsigned char>(), garbage, headerOnly}) {
		Common::MemoryReadStream source(data.data(), (uint32)data.size());
		EXPECT_EQ(nullptr, makeVorbisStream(&source, 0)) << data.size();
	}
	// The file factory deletes the file it was given (leak check).
	TempDir dir("sound");
	dir.writeFile("bad.ogg", garbage);
	EXPECT_EQ(nullptr, openFile(dir.path() + "/bad.ogg"));
}

TEST(VorbisStreamTest, DamagedDataEndsWithoutHanging) {
	std::vector<unsigned char> ogg = readSoundFixture(SOUND_FIXTURE_OGG);
	std::vector<unsigned char> truncated(ogg.begin(), ogg.begin() + ogg.size() * 2 / 3);
	std::vector<unsigned char> holed = ogg;
	for (size_t i = ogg.size() / 2; i < ogg.size() / 2 + 300; i++)
		holed[i] ^= 0x5A;
	std::vector<unsigned char> scrambledTail = ogg;
	srand(3);
	for (size_t i = ogg.size() - 2000; i < ogg.size(); i++)
		scrambledTail[i] = (unsigned char)rand();

	TempDir dir("sound");
	struct Case {
		const char *name;
		std::vector<unsigned char> data;
	} cases[] = {{"truncated", truncated}, {"holed", holed}, {"tail", scrambledTail}};
	for (const Case &c : cases) {
		dir.writeFile(std::string(c.name) + ".ogg", c.data);
		for (uint loops : {1u, 0u}) {
			std::unique_ptr<AudioStream> s(openFile(dir.path() + "/" + c.name + ".ogg", 0, 0, loops));
			if (!s)
				continue;  // refused at open: also a safe answer
			std::vector<int16> pcm = drainStream(*s, 6 * 2 * kFrames);
			if (loops == 1) {
				EXPECT_LE(pcm.size(), 2 * kFrames + 4096) << c.name;
				EXPECT_TRUE(s->endOfData()) << c.name;
			}
		}
	}
}

} // End of anonymous namespace

namespace {

// The Ogg page checksum: CRC-32 with the polynomial 0x04C11DB7, not
// reflected, starting from 0, over the page with its checksum field zeroed.
uint32 oggPageChecksum(const std::vector<unsigned char> &page) {
	uint32 crc = 0;
	for (unsigned char byte : page) {
		crc ^= (uint32)byte << 24;
		for (int bit = 0; bit < 8; bit++)
			crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
	}
	return crc;
}

// Where each page of an Ogg file starts.
std::vector<size_t> oggPageStarts(const std::vector<unsigned char> &ogg) {
	std::vector<size_t> starts;
	size_t pos = 0;
	while (pos + 27 <= ogg.size() && !memcmp(&ogg[pos], "OggS", 4)) {
		starts.push_back(pos);
		const size_t segments = ogg[pos + 26];
		size_t body = 0;
		for (size_t i = 0; i < segments; i++)
			body += ogg[pos + 27 + i];
		pos += 27 + segments + body;
	}
	return starts;
}

// A page of an Ogg file with the checksum filled in.
std::vector<unsigned char> oggPage(byte flags, uint64 granule, uint32 serial, uint32 sequence,
                                   const std::vector<unsigned char> &lacing, const unsigned char *body,
                                   size_t bodySize) {
	std::vector<unsigned char> page = {'O', 'g', 'g', 'S', 0, flags};
	for (int i = 0; i < 8; i++)
		page.push_back((unsigned char)(granule >> (8 * i)));
	for (int i = 0; i < 4; i++)
		page.push_back((unsigned char)(serial >> (8 * i)));
	for (int i = 0; i < 4; i++)
		page.push_back((unsigned char)(sequence >> (8 * i)));
	for (int i = 0; i < 4; i++)
		page.push_back(0);
	page.push_back((unsigned char)lacing.size());
	page.insert(page.end(), lacing.begin(), lacing.end());
	page.insert(page.end(), body, body + bodySize);
	const uint32 crc = oggPageChecksum(page);
	for (int i = 0; i < 4; i++)
		page[22 + i] = (unsigned char)(crc >> (8 * i));
	return page;
}

// Every missing page of the data is a gap the decoder reports and passes
// over, however many of them come in a row: the sound goes on after them.
TEST(VorbisStreamTest, ManyGapsInARowAreWarnedAndPassedOver) {
	const std::vector<unsigned char> ogg = readSoundFixture(SOUND_FIXTURE_OGG);
	const std::vector<size_t> starts = oggPageStarts(ogg);
	// The identification header, the comment and set-up headers, then the
	// sound in one page.
	ASSERT_EQ(3u, starts.size());
	const size_t at = starts[2];
	const unsigned char *audio = &ogg[at];
	const byte flags = audio[5];
	uint64 granule = 0;
	for (int i = 7; i >= 0; i--)
		granule = granule << 8 | audio[6 + i];
	const uint32 serial = audio[14] | audio[15] << 8 | audio[16] << 16 | (uint32)audio[17] << 24;
	const uint32 sequence = audio[18] | audio[19] << 8 | audio[20] << 16 | (uint32)audio[21] << 24;
	const std::vector<unsigned char> lacing(audio + 27, audio + 27 + audio[26]);
	const unsigned char *body = audio + 27 + lacing.size();

	// The sound page split in two at a packet's end, about half way (the
	// first half's sample position is only roughly right), and 300 pages
	// that hold nothing between the halves, each numbered two past the one
	// before: every one of them follows a missing page, a gap of its own.
	size_t split = lacing.size() / 2;
	while (split < lacing.size() && lacing[split - 1] == 255)
		split++;
	ASSERT_LT(split, lacing.size());
	size_t firstBody = 0;
	for (size_t i = 0; i < split; i++)
		firstBody += lacing[i];
	size_t bodySize = 0;
	for (unsigned char l : lacing)
		bodySize += l;

	std::vector<unsigned char> gapped(ogg.begin(), ogg.begin() + at);
	std::vector<unsigned char> page = oggPage(flags & ~4, granule / 2, serial, sequence,
	                                          std::vector<unsigned char>(lacing.begin(), lacing.begin() + split),
	                                          body, firstBody);
	gapped.insert(gapped.end(), page.begin(), page.end());
	uint32 next = sequence + 2;
	for (int i = 0; i < 300; i++, next += 2) {
		page = oggPage(0, (uint64)-1, serial, next, std::vector<unsigned char>(), body, 0);
		gapped.insert(gapped.end(), page.begin(), page.end());
	}
	page = oggPage(flags, granule, serial, next, std::vector<unsigned char>(lacing.begin() + split, lacing.end()),
	               body + firstBody, bodySize - firstBody);
	gapped.insert(gapped.end(), page.begin(), page.end());

	TempDir dir("sound");
	dir.writeFile("gaps.ogg", gapped);
	std::unique_ptr<AudioStream> whole(openFixture());
	const size_t expected = drainStream(*whole, 20 * kFrames).size();
	testing::internal::CaptureStderr();
	std::unique_ptr<AudioStream> s(openFile(dir.path() + "/gaps.ogg"));
	const std::vector<int16> pcm = s ? drainStream(*s, 20 * kFrames) : std::vector<int16>();
	const std::string warnings = testing::internal::GetCapturedStderr();
	ASSERT_TRUE(s);
	size_t gapsWarned = 0;
	for (size_t found = warnings.find("Corrupted data in Vorbis file"); found != std::string::npos;
	     found = warnings.find("Corrupted data in Vorbis file", found + 1))
		gapsWarned++;
	EXPECT_GE(gapsWarned, 300u);
	// At most the packets cut by the gap are lost.
	EXPECT_GT(pcm.size(), expected * 9 / 10);
	EXPECT_TRUE(s->endOfData());
}

} // End of anonymous namespace
