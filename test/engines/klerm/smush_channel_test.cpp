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

// Hands one piece to the channel, the chunk reader standing at the piece's
// start as the player's does.
void appendPiece(SmushChannel &c, const std::vector<byte> &piece) {
	std::vector<byte> framed(8 + piece.size());
	framed[0] = 'P';
	framed[1] = 'S';
	framed[2] = 'A';
	framed[3] = 'D';
	WRITE_BE_UINT32(&framed[4], (uint32)piece.size());
	std::copy(piece.begin(), piece.end(), framed.begin() + 8);
	MemoryChunk chunk(framed.data(), (uint32)framed.size());
	c.appendData(chunk, (int32)piece.size());
}

// Feeds the pieces and collects what the mixer would take after each.
std::vector<byte> feed(SmushChannel &c, const std::vector<byte> &track, const std::vector<int> &sizes,
                       std::vector<bool> *terminatedAfter = nullptr) {
	std::vector<byte> out;
	size_t at = 0;
	for (size_t i = 0; at < track.size(); i++) {
		const size_t n = i < sizes.size() ? std::min((size_t)sizes[i], track.size() - at) : track.size() - at;
		appendPiece(c, std::vector<byte>(track.begin() + at, track.begin() + at + n));
		at += n;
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

TEST(KlermSmushChannels, ImusDataNotInWholeSampleFramesIsPlayedAsItStandsAndTheTrackEnds) {
	// A data chunk whose length is no whole number of sample frames: all of
	// its bytes go to the mixer, and once they are taken the track has ended
	// rather than holding its slot for a byte that nothing completes.
	struct Case {
		const char *what;
		int bits, channels, size;
	} cases[] = {
	    {"16-bit mono, 5 bytes", 16, 1, 5},
	    {"8-bit stereo, 5 bytes", 8, 2, 5},
	    {"16-bit stereo, 6 bytes", 16, 2, 6},
	};
	for (const Case &c : cases) {
		const std::vector<byte> raw = ramp(c.size);
		ImuseChannel chan(5);
		chan.setParameters(0, 0, 150, 0, 0);
		std::vector<bool> ended;
		const std::vector<byte> bytes = KlermTest::movieImusTrack(c.bits, 11025, c.channels, raw);
		EXPECT_EQ(raw, feed(chan, bytes, {(int)bytes.size()}, &ended)) << c.what;
		EXPECT_TRUE(ended.back()) << c.what;
	}
}

// A track of the kind's head ("SAUD" or "iMUS") around the chunks.
std::vector<byte> track(const char *head, const std::vector<std::vector<byte>> &chunks) {
	std::vector<byte> body;
	for (const std::vector<byte> &c : chunks)
		body.insert(body.end(), c.begin(), c.end());
	return KlermTest::smushChunk(head, body);
}

std::vector<byte> frmt(uint32 bits, uint32 rate, uint32 channels) {
	std::vector<byte> data(20, 0);
	WRITE_BE_UINT32(&data[8], bits);
	WRITE_BE_UINT32(&data[12], rate);
	WRITE_BE_UINT32(&data[16], channels);
	return KlermTest::smushChunk("FRMT", data);
}

TEST(KlermSmushChannelsDeathTest, DamagedTracksAndPiecesOutOfOrderStopTheGame) {
	using KlermTest::smushChunk;
	const std::vector<byte> strk = smushChunk("STRK", std::vector<byte>(14, 0));
	const struct Case {
		const char *what;
		bool imus;
		std::vector<byte> bytes;
		const char *message;
	} cases[] = {
	    {"a SAUD track of another head", false, track("XAUD", {strk}), "Invalid Chunk for SaudChannel"},
	    {"an iMUS track of another head", true, track("iMUX", {strk}), "Invalid Chunk for imuse_channel"},
	    {"a first piece of its head alone", false, track("SAUD", {}), "Assertion failed size > 8"},
	    {"a track header of 12 bytes", false, track("SAUD", {smushChunk("STRK", std::vector<byte>(12, 0))}),
	     "STRK has an invalid size : 12"},
	    {"a sound header of 6 bytes", false, track("SAUD", {strk, smushChunk("SHDR", std::vector<byte>(6, 0))}),
	     "SHDR has an invalid size : 6"},
	    {"a chunk SAUD tracks lack", false, track("SAUD", {strk, smushChunk("JUNK", {1, 2})}),
	     "unknown Chunk in SAUD track : JUNK"},
	    {"a chunk iMUS tracks lack", true, track("iMUS", {smushChunk("JUNK", {1, 2})}),
	     "unknown Chunk in iMUS track : JUNK"},
	    {"a format of 16 bytes", true, track("iMUS", {smushChunk("MAP ", smushChunk("FRMT", std::vector<byte>(16, 0)))}),
	     "invalid size for FRMT Chunk"},
	    {"three channels", true, track("iMUS", {smushChunk("MAP ", frmt(16, 22050, 3))}),
	     "Assertion failed _channels == 1 || _channels == 2"},
	    {"a region of 4 bytes", true, track("iMUS", {smushChunk("MAP ", smushChunk("REGN", std::vector<byte>(4, 0)))}),
	     "invalid size for REGN Chunk"},
	    {"a stop of 8 bytes", true, track("iMUS", {smushChunk("MAP ", smushChunk("STOP", std::vector<byte>(8, 0)))}),
	     "invalid size for STOP Chunk"},
	    {"a map entry iMUS tracks lack", true, track("iMUS", {smushChunk("MAP ", smushChunk("XXXX", {0, 0, 0, 0}))}),
	     "Unknown iMUS subChunk found : XXXX, 4"},
	};
	for (const Case &c : cases) {
		EXPECT_EXIT(
		    {
			    std::unique_ptr<SmushChannel> chan;
			    if (c.imus)
				    chan.reset(new ImuseChannel(1));
			    else
				    chan.reset(new SaudChannel(1));
			    feed(*chan, c.bytes, {(int)c.bytes.size()});
		    },
		    testing::ExitedWithCode(1), c.message)
		    << c.what;
	}
	// A later piece of the same track must keep its length and flags.
	const struct Later {
		int frames, flags;
		const char *message;
	} later[] = {{11, 0, "invalid duration in SaudChannel::checkParameters"},
	             {10, 4, "invalid flags in SaudChannel::checkParameters"}};
	for (const Later &l : later) {
		SaudChannel chan(1);
		chan.setParameters(10, 0, 0, 0, 0);
		EXPECT_EXIT(chan.checkParameters(1, l.frames, l.flags, 0, 0), testing::ExitedWithCode(1), l.message);
	}
}

TEST(KlermSmushChannelsDeathTest, AnEmptyFirstPieceHasNoTrackHeadAndStopsTheGame) {
	// A piece of a sound frame that holds nothing behind its own head: the
	// track's head that the first piece must bring is missing.
	const byte framed[8] = {'P', 'S', 'A', 'D', 0, 0, 0, 0};
	for (bool imus : {false, true}) {
		EXPECT_EXIT(
		    {
			    std::unique_ptr<SmushChannel> chan;
			    if (imus)
				    chan.reset(new ImuseChannel(1));
			    else
				    chan.reset(new SaudChannel(1));
			    MemoryChunk chunk(framed, sizeof(framed));
			    chan->appendData(chunk, 0);
			    exit(0);
		    },
		    testing::ExitedWithCode(1), "Assertion failed size > 8")
		    << (imus ? "iMUS" : "SAUD");
	}
}

TEST(KlermSmushChannelsDeathTest, AFormatOfAnotherSampleSizePlaysOnAsWideSamples) {
	// Only the channel count of a format is checked; samples wider than 8
	// bits go to the mixer as 16-bit ones.
	const std::vector<byte> samples = ramp(8);
	const std::vector<byte> bytes =
	    track("iMUS", {KlermTest::smushChunk("MAP ", frmt(24, 11025, 1)), KlermTest::smushChunk("DATA", samples)});
	const auto play = [&]() {
		ImuseChannel chan(1);
		chan.setParameters(0, 0, 150, 0, 0);
		const std::vector<byte> out = feed(chan, bytes, {(int)bytes.size()});
		bool stereo = false, is16 = false;
		int32 vol = 0, pan = 0;
		chan.getParameters(stereo, is16, vol, pan);
		return out == samples && is16;
	};
	EXPECT_EXIT(exit(play() ? 0 : 2), testing::ExitedWithCode(0), "");
}

TEST(KlermSmushChannelsDeathTest, APieceArrivingBeforeTheMixerTookTheLastSamplesStopsTheGame) {
	// One piece a frame and track: a second one while the samples of the
	// first still wait for the mixer is not how movies are cut.
	const std::vector<byte> samples = ramp(200);
	const struct Case {
		const char *what;
		bool imus;
		std::vector<byte> bytes;
	} cases[] = {
	    {"SAUD", false, KlermTest::saudTrack(samples)},
	    {"iMUS", true, KlermTest::movieImusTrack(8, 11025, 1, samples)},
	};
	for (const Case &c : cases) {
		EXPECT_EXIT(
		    {
			    std::unique_ptr<SmushChannel> chan;
			    if (c.imus)
				    chan.reset(new ImuseChannel(1));
			    else
				    chan.reset(new SaudChannel(1));
			    chan->setParameters(10, 0, 150, 0, 0);
			    const size_t half = c.bytes.size() - 100;
			    appendPiece(*chan, std::vector<byte>(c.bytes.begin(), c.bytes.begin() + half));
			    appendPiece(*chan, std::vector<byte>(c.bytes.begin() + half, c.bytes.end()));
			    exit(0);
		    },
		    testing::ExitedWithCode(1), "Assertion failed _sbuffer == 0")
		    << c.what;
	}
}

TEST(KlermSmushChannelsDeathTest, TwelveBitDataNotInWholeGroupsFollowedByAChunkStopsTheGame) {
	// A 12-bit data chunk of 4 bytes ends with a byte of a group that no
	// later byte of the chunk completes.
	const std::vector<byte> bytes =
	    track("iMUS", {KlermTest::smushChunk("MAP ", frmt(12, 11025, 1)), KlermTest::smushChunk("DATA", ramp(4)),
	                   KlermTest::smushChunk("MAP ", frmt(12, 11025, 1))});
	EXPECT_EXIT(
	    {
		    ImuseChannel chan(1);
		    chan.setParameters(0, 0, 150, 0, 0);
		    feed(chan, bytes, {(int)bytes.size()});
		    exit(0);
	    },
	    testing::ExitedWithCode(1), "Assertion failed _inData");
	// The same chunk ending the track: the byte waits for a piece that
	// never comes, and the whole group plays.
	const std::vector<byte> last =
	    track("iMUS", {KlermTest::smushChunk("MAP ", frmt(12, 11025, 1)), KlermTest::smushChunk("DATA", ramp(4))});
	const auto play = [&]() {
		ImuseChannel chan(1);
		chan.setParameters(0, 0, 150, 0, 0);
		return feed(chan, last, {(int)last.size()}).size();
	};
	EXPECT_EXIT(exit(play() == 4 ? 0 : 2), testing::ExitedWithCode(0), "");
}

} // End of anonymous namespace
