// The sound tracks of movies fed piece by piece as the player hands them
// over: the samples come out as written however the pieces cut the
// chunks, 12-bit data unpacked, 16-bit data in whole samples, the volume
// codes, and when a track counts as ended.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/klerm/smush/channel.h"
#include "engines/klerm/smush/chunk.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/smush_writer.h"

#include <memory>
#include <vector>

namespace {

using Klerm::ImuseChannel;
using Klerm::MemoryChunk;
using Klerm::SaudChannel;
using Klerm::SmushChannel;

std::vector<byte> ramp(int n, int step = 7) {
	std::vector<byte> v(n);
	for (int i = 0; i < n; i++)
		v[i] = (byte)(i * step + 3);
	return v;
}

// Feeds the pieces and collects what the mixer would take after each.
std::vector<byte> feed(SmushChannel &c, const std::vector<byte> &track, const std::vector<int> &sizes,
                       std::vector<bool> *terminatedAfter = nullptr) {
	std::vector<byte> out;
	size_t at = 0;
	for (size_t i = 0; at < track.size(); i++) {
		const size_t n = i < sizes.size() ? std::min((size_t)sizes[i], track.size() - at) : track.size() - at;
		std::vector<byte> piece(track.begin() + at, track.begin() + at + n);
		at += n;
		// The chunk reader stands at a piece's start as the player's does.
		std::vector<byte> framed(8 + piece.size());
		framed[0] = 'P';
		framed[1] = 'S';
		framed[2] = 'A';
		framed[3] = 'D';
		WRITE_BE_UINT32(&framed[4], (uint32)piece.size());
		std::copy(piece.begin(), piece.end(), framed.begin() + 8);
		MemoryChunk chunk(framed.data(), (uint32)framed.size());
		c.appendData(chunk, (int32)piece.size());
		const int32 size = c.getAvailableSoundDataSize();
		byte *data = c.getAvailableSoundData();
		if (data)
			out.insert(out.end(), data, data + size);
		delete[] data;
		if (terminatedAfter)
			terminatedAfter->push_back(c.isTerminated());
	}
	return out;
}

TEST(KlermSmushChannels, SaudSamplesComeOutAsWrittenHoweverThePiecesCutTheChunks) {
	const std::vector<byte> samples = ramp(300);
	const std::vector<byte> track = KlermTest::saudTrack(samples);
	struct Case {
		const char *what;
		std::vector<int> sizes;
	} cases[] = {
	    {"one piece", {100000}},
	    {"cut inside STRK and SHDR", {12, 15, 6, 200}},
	    {"cut inside the SDAT header", {45, 3, 100}},
	    {"the header, then a byte at a time", [] {
		     std::vector<int> v(400, 1);
		     v[0] = 9;
		     return v;
	     }()},
	    {"cut inside SMRK", {(int)track.size() - 3, 3}},
	};
	for (const Case &c : cases) {
		SaudChannel chan(1);
		chan.setParameters(10, 0, 100, 0, 0);
		std::vector<bool> ended;
		EXPECT_EQ(samples, feed(chan, track, c.sizes, &ended)) << c.what;
		EXPECT_TRUE(ended.back()) << c.what;
		EXPECT_FALSE(ended.front() && ended.size() > 1) << c.what;
		bool stereo, is16;
		int32 vol, pan;
		chan.getParameters(stereo, is16, vol, pan);
		EXPECT_FALSE(stereo);
		EXPECT_FALSE(is16);
		EXPECT_EQ(100, vol);
		EXPECT_EQ(22050, chan.getRate());
	}
	// Without SMRK a track never ends on its own; joined in the middle its
	// pieces are raw samples.
	SaudChannel open(2);
	open.setParameters(10, 0, 100, 0, 0);
	feed(open, KlermTest::saudTrack(samples, false), {});
	EXPECT_FALSE(open.isTerminated());
	SaudChannel joined(3);
	joined.setParameters(10, 0, 100, 0, 4);
	EXPECT_EQ(samples, feed(joined, samples, {50, 250}));
	EXPECT_FALSE(joined.isTerminated());
}

TEST(KlermSmushChannels, ImusTracksUnpack12BitsAndKeepWholeSamples) {
	struct Case {
		const char *what;
		int bits, channels;
		std::vector<int> sizes;
	} cases[] = {
	    {"8-bit", 8, 1, {30, 31, 100}},
	    {"16-bit stereo cut inside samples", 16, 2, {47, 13, 9, 200}},
	    {"16-bit mono, header cut", 16, 1, {9, 30, 3, 99}},
	    {"12-bit cut inside groups", 12, 1, {50, 7, 11, 100}},
	};
	const std::vector<byte> raw = ramp(240);
	for (const Case &c : cases) {
		ImuseChannel chan(5);
		chan.setParameters(0, 0, 150, 0, 0);
		std::vector<bool> ended;
		const std::vector<byte> out = feed(chan, KlermTest::movieImusTrack(c.bits, 11025, c.channels, raw), c.sizes, &ended);
		if (c.bits == 12) {
			ASSERT_EQ(raw.size() / 3 * 4, out.size()) << c.what;
			for (size_t g = 0; g < raw.size() / 3; g++) {
				const byte *p = &raw[g * 3];
				const int s1 = ((p[1] & 0x0F) << 8 | p[0]) * 16 - 0x8000;
				const int s2 = ((p[1] >> 4) << 8 | p[2]) * 16 - 0x8000;
				ASSERT_EQ((uint16)s1, out[g * 4] << 8 | out[g * 4 + 1]) << c.what << " group " << g;
				ASSERT_EQ((uint16)s2, out[g * 4 + 2] << 8 | out[g * 4 + 3]) << c.what << " group " << g;
			}
		} else {
			EXPECT_EQ(raw, out) << c.what;
		}
		EXPECT_FALSE(ended.front()) << c.what << ": a header in pieces has not ended the track";
		EXPECT_TRUE(ended.back()) << c.what;
		EXPECT_EQ(11025, chan.getRate());
		bool stereo, is16;
		int32 vol, pan;
		chan.getParameters(stereo, is16, vol, pan);
		EXPECT_EQ(c.channels == 2, stereo) << c.what;
		EXPECT_EQ(c.bits > 8, is16) << c.what;
		EXPECT_EQ(100, vol) << c.what;
	}
}

TEST(KlermSmushChannels, VolumeCodesAndBadOnesStop) {
	struct Case {
		int code, volume;
	} cases[] = {{3, 127}, {100, 0}, {163, 126}, {200, 0}, {363, 126}};
	for (const Case &c : cases) {
		ImuseChannel chan(1);
		chan.setParameters(0, 0, c.code, 0, 0);
		bool stereo, is16;
		int32 vol, pan;
		chan.getParameters(stereo, is16, vol, pan);
		EXPECT_EQ(c.volume, vol) << c.code;
	}
	EXPECT_EXIT(
	    {
		    ImuseChannel chan(1);
		    chan.setParameters(0, 0, 99, 0, 0);
	    },
	    testing::ExitedWithCode(1), "bad flags: 99");
	EXPECT_EXIT(
	    {
		    SaudChannel chan(1);
		    chan.setParameters(10, 0, 0, 0, 0);
		    chan.checkParameters(3, 10, 0, 0, 0);
	    },
	    testing::ExitedWithCode(1), "invalid index in SaudChannel::checkParameters");
}

} // End of anonymous namespace
