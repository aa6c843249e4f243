// AUD files and the four digital channels: the delta codes, raw chunks,
// loops and fades as the mixer pulls them; damaged files end their stream
// with a warning; channels are taken, named and freed.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/kyra/sound_digital.h"
#include "sound/mixer.h"
#include "test/engines/kyra/aud_writer.h"
#include "test/engines/kyra/kyra_rig.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

using Kyra::AUDStream;
using Kyra::SoundDigital;

// The stream takes over the buffer through the last argument, so the bytes are copied to the heap
// and outlive the vector. The extra byte keeps an empty file from asking malloc for zero bytes,
// which may return null.
Common::SeekableReadStream *streamOf(const std::vector<byte> &bytes) {
	byte *copy = (byte *)malloc(bytes.size() + 1);
	// An empty vector may hand out a null data(), which memcpy must not be given even for zero
	// bytes.
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	return new Common::MemoryReadStream(copy, (uint32)bytes.size(), true);
}

// Every sample of a stream, at most limit of them.
std::vector<int16> drain(AUDStream &stream, size_t limit = 1 << 20, int pull = 100) {
	// The limit is checked between pulls, so the result grows in whole reads: 3000 at 100 per pull
	// gives exactly 3000 from a looping stream.
	std::vector<int16> all;
	std::vector<int16> buffer(pull);
	while (all.size() < limit && !stream.endOfData()) {
		const int n = stream.readSamples(buffer.data(), pull);
		all.insert(all.end(), buffer.begin(), buffer.begin() + n);
		// A read of nothing ends the loop even if the stream does not report its end, so a stuck
		// stream cannot hang the test.
		if (!n)
			break;
	}
	return all;
}

// Unsigned 8-bit samples centre on 128: 128 gives 0, 255 gives 127 * 256 = 32512 and 0 gives
// -32768.
int16 sampleOf(byte b) {
	return (int16)((b - 128) * 256);
}

TEST(AudDecodeTest, CodesGiveTheirSamplesAndNeverRunPastEitherBuffer) {
	struct Case {
		const char *what;
		std::vector<byte> codes;
		uint32 outSize;
		std::vector<byte> expected;
	};
	// The top two bits of a code choose the operation; 0xC3 repeats the current sample four times.
	// In the 5-bit case 0xB0 carries -16, so 3 becomes -13 and is written as 0xF3. The decoder
	// goes on from -13, not from 243: the next delta of +1 gives -12, which clamps to 0.
	const Case cases[] = {
		{ "every chunk starts at 128", { 0xC3 }, 4, { 128, 128, 128, 128 } },
		// 0x1B: deltas 3, 2, 1, 0 -> +1, 0, -1, -2.
		{ "2-bit deltas, low bits first", { 0x00, 0x1B }, 4, { 129, 129, 128, 126 } },
		// 0xF0: low nibble 0 (-9), high nibble 15 (+8).
		{ "4-bit deltas, low nibble first", { 0x40, 0xF0 }, 2, { 119, 127 } },
		{ "a copy sets the sample", { 0x82, 10, 20, 3, 0xC0 }, 4, { 10, 20, 3, 3 } },
		{ "a 5-bit delta is not clamped", { 0x80, 3, 0xB0, 0x00, 0x03 }, 3, { 3, 0xF3, 0 } },
		{ "deltas clamp to 0 and 255", { 0x80, 254, 0x00, 0xFF }, 4, { 254, 255, 255, 255 } },
		{ "codes past the output are not written", { 0xFF }, 3, { 128, 128, 128 } },
		{ "a copy longer than the data stops at its end", { 0x85, 1, 2 }, 6, { 1, 2 } },
		{ "deltas longer than the data stop at its end", { 0x03, 0xFF }, 16, { 129, 130, 131, 132 } },
		{ "no codes, no samples", {}, 8, {} },
	};
	for (const Case &c : cases) {
		// Four guard bytes of 0xEE follow the output, so a write past outSize shows up.
		std::vector<byte> out(c.outSize + 4, 0xEE);
		const uint32 n = AUDStream::decodeChunk(c.codes.data(), (uint32)c.codes.size(), out.data(), c.outSize);
		// The returned count cuts the buffer before the comparison, so a wrong count fails as well
		// as a wrong sample.
		EXPECT_EQ(std::vector<byte>(c.expected), std::vector<byte>(out.begin(), out.begin() + n)) << c.what;
		for (size_t i = c.outSize; i < out.size(); ++i)
			ASSERT_EQ(0xEE, out[i]) << c.what << ": written past the output";
	}
}

struct AudStreamTest : public ::testing::Test {
	KyraRig rig;  // the system the warnings and the mixer need
};

TEST_F(AudStreamTest, RawAndCodedChunksPlayInOrderAndTheStreamEnds) {
	AudWriter aud(22050);
	// The 2 is the decoded length of the coded chunk: 0xC1 repeats the starting 128 twice, which
	// plays as two zeros.
	aud.raw({ 128, 255, 0 }).coded({ 0xC1 }, 2).raw({ 200 });
	AUDStream stream(streamOf(aud.bytes()));
	EXPECT_EQ(22050, stream.getRate());
	EXPECT_FALSE(stream.isStereo());
	// Pulls of 4 do not line up with chunks of 3, 2 and 1 samples, so a single read has to cross
	// from one chunk into the next.
	EXPECT_EQ(std::vector<int16>({ 0, sampleOf(255), sampleOf(0), 0, 0, sampleOf(200) }), drain(stream, 100, 4));
	EXPECT_TRUE(stream.endOfData());
	int16 sample;
	EXPECT_EQ(0, stream.readSamples(&sample, 1));
}

// The rate of 200 keeps the numbers small: a fade spans two seconds, here 400 levels, and its
// divisor is 400 / 256 = 1.
TEST_F(AudStreamTest, ALoopGoesBackToTheFirstChunkUntilAFadeOutEndsIt) {
	AudWriter aud(200);
	aud.raw({ 1, 2, 3 });
	AUDStream stream(streamOf(aud.bytes()), true);
	const std::vector<int16> first = drain(stream, 3000);
	ASSERT_EQ(3000u, first.size()) << "a loop never ends by itself";
	// 2997 is 3 * 999, so this sample opens the thousandth round of the three-sample chunk.
	EXPECT_EQ(sampleOf(1), first[2997]);
	EXPECT_FALSE(stream.endOfData());

	// A fade-out from full level: 401 samples at falling levels (the last
	// at 0), then the end in the middle of a chunk, whose rest is silent.
	stream.fadeOut();
	// The filler is not zero, so the silent tail checked below must really have been written by
	// the stream.
	std::vector<int16> out(1000, 0x1234);
	const int n = stream.readSamples(out.data(), 1000);
	EXPECT_GE(n, 401);
	EXPECT_LE(n, 403) << "no further chunk after the end";
	EXPECT_EQ(sampleOf(1), out[0]) << "level 400 of 400 in one step (400 / 256)";
	EXPECT_EQ(0, out[255]) << "level 145: below one step";
	for (int i = 400; i < n; ++i)
		ASSERT_EQ(0, out[i]) << i;
	EXPECT_TRUE(stream.endOfData());
}

TEST_F(AudStreamTest, AFadeInStartsSilentAndPassesSamplesWhenDone) {
	AudWriter aud(22050);
	std::vector<byte> loud(44200, 255);
	// The split at 30000 makes the fade carry its level across a chunk boundary. The 44200 samples
	// outlast the 44100 of the fade by 100.
	aud.raw(std::vector<byte>(loud.begin(), loud.begin() + 30000)).raw(std::vector<byte>(loud.begin() + 30000, loud.end()));
	AUDStream stream(streamOf(aud.bytes()));
	stream.fadeIn();
	const std::vector<int16> all = drain(stream);
	ASSERT_EQ(44200u, all.size());
	// Sample i plays at level i as sample * (level / 256) / step, with step 172. The volume
	// therefore rises in stairs of 256 samples: silent up to 255, then 32512 / 172 = 189 at 256,
	// and full from 172 * 256 = 44032.
	const int step = 44100 / 256;
	EXPECT_EQ(0, all[0]);
	EXPECT_EQ(0, all[255]);
	EXPECT_EQ(sampleOf(255) / step, all[256]);
	EXPECT_EQ(((44099 / 256) * sampleOf(255)) / step, all[44099]);
	EXPECT_EQ(sampleOf(255), all[44101]) << "the fade is done";
	EXPECT_EQ(sampleOf(255), all[44199]);
	// A fade-in turned round half way goes down from where it was.
	AUDStream back(streamOf(aud.bytes()));
	back.fadeIn();
	std::vector<int16> half(22050);
	back.readSamples(half.data(), 22050);
	back.fadeOut();
	const std::vector<int16> rest = drain(back);
	// Level 22050 is stair 86 of 172, so the first sample is half of 32512, 16256. A fade-out that
	// restarted at the top would begin at full volume.
	EXPECT_EQ((22050 / 256) * sampleOf(255) / step, rest[0]) << "down from level 22050";
	EXPECT_GE(rest.size(), 22051u);
	EXPECT_LT(rest.size(), 22051u + 100) << "the pull that ended it, and no more";
}

// Each case gives the number of samples that still play before the end: chunks ahead of the damage
// are heard, and a refused header gives none.
TEST_F(AudStreamTest, DamagedFilesWarnAndEndTheirStream) {
	struct Case {
		const char *what;
		std::vector<byte> file;
		size_t samples;
		const char *warning;
	};
	// The size of 9 in the expected warning is one chunk: 8 bytes of header and 1 sample.
	AudWriter typeZero(22050);
	typeZero.type = 0;
	typeZero.raw({ 1 });
	AudWriter flagged(22050);
	flagged.flags = 2;
	flagged.raw({ 1 });
	AudWriter badId(22050);
	badId.raw({ 200, 200 }).raw({ 1 }, 0xBEEF);
	AudWriter tooLong(22050);
	tooLong.raw({ 200, 200 });
	tooLong.totalSize = 1000000;
	AudWriter shortCodes(22050);
	// Two codes of four samples each make the 8. With the last byte gone the whole chunk is
	// dropped, so the expected count is 0 and not the 4 that the first code could give.
	shortCodes.coded({ 0xC3, 0xC3 }, 8);
	std::vector<byte> cut = shortCodes.bytes();
	cut.pop_back();
	// Going back to the first chunk would never produce a sample here, so the stream has to end
	// itself instead of searching forever.
	AudWriter emptyLoop(22050);
	emptyLoop.raw({});
	// At rate 100 the fade has 200 levels, and 200 / 256 is 0. The fade must not divide by that,
	// and all 300 samples must still come out.
	AudWriter slow(100);
	slow.raw(std::vector<byte>(300, 255));
	// A null warning means that the error output is not checked for that case, not that it must be
	// empty.
	const Case cases[] = {
		{ "type 0", typeZero.bytes(), 0, "No AUD file (rate: 22050, size: 9, flags: 0x0, type: 0)" },
		{ "flags set", flagged.bytes(), 0, "No AUD file (rate: 22050, size: 9, flags: 0x2, type: 1)" },
		{ "a short header", { 0x22, 0x56, 9 }, 0, "No AUD file" },
		{ "a chunk id that is not 0xDEAF", badId.bytes(), 2, "Assertion failed id == 0x0000DEAF (" },
		{ "a total size past the file", tooLong.bytes(), 2, "Assertion failed id == 0x0000DEAF (" },
		{ "a coded chunk cut short", cut, 0, nullptr },
		{ "a loop over no samples", emptyLoop.bytes(), 0, "AUD file loops without a sample" },
		{ "a rate below 128", slow.bytes(), 300, nullptr },
	};
	for (const Case &c : cases) {
		// Capture starts before the stream is built because a bad header is already reported by
		// the constructor.
		testing::internal::CaptureStderr();
		// The label picks the loop here and the fade below, so rewording it in the table changes
		// what the case tests.
		AUDStream stream(streamOf(c.file), std::string(c.what) == "a loop over no samples");
		if (std::string(c.what) == "a rate below 128")
			stream.fadeIn();
		const std::vector<int16> all = drain(stream);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.samples, all.size()) << c.what;
		EXPECT_TRUE(stream.endOfData()) << c.what;
		if (c.warning) {
			EXPECT_NE(std::string::npos, err.find(c.warning)) << c.what << ": " << err;
		}
	}
}

// The destructor body runs before the members are destroyed: digital goes first because it was
// given the mixer, then the system drops its pointer, and the mixer itself dies after that.
struct SoundDigitalTest : public ::testing::Test {
	SoundDigitalTest() : mixer(new Audio::Mixer()) {
		rig.system.setMixer(mixer.get());
		digital.reset(new SoundDigital(nullptr, mixer.get()));
	}
	~SoundDigitalTest() override {
		digital.reset();
		rig.system.setMixer(nullptr);
	}
	// Mixes ms of output; the loudest sample.
	int mix(int ms) { return mixPeak(*mixer, ms); }
	// The tone is a square wave, ten samples at 216 and ten at 40, which is 88 either side of the
	// centre. The quiet form is all 128: it holds a channel without being heard.
	static std::vector<byte> tone(int samples, bool quiet = false) {
		std::vector<byte> pcm(samples);
		for (int i = 0; i < samples; ++i)
			pcm[i] = quiet ? 128 : (i / 10) % 2 ? 40 : 216;
		AudWriter aud(22050);
		aud.raw(pcm);
		return aud.bytes();
	}
	KyraRig rig;
	std::unique_ptr<Audio::Mixer> mixer;
	std::unique_ptr<SoundDigital> digital;
};

TEST_F(SoundDigitalTest, FourChannelsPlayAndOnesWhoseSoundEndedAreFreeAgain) {
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(i, digital->playSound(streamOf(tone(200))));
	// 200 samples at 22050 last about 9 ms, so this mix runs past the end of all four.
	EXPECT_GT(mix(20), 1000) << "the four sounds are heard";
	mix(5);  // the mixer drops ended sounds at its next pass
	for (int i = 0; i < 4; ++i)
		EXPECT_FALSE(digital->isPlaying(i)) << "channel " << i << " ended by itself";
	EXPECT_EQ(0, digital->playSound(streamOf(tone(200)))) << "a fifth sound after four ended";

	// Four that loop hold their channels: a fifth finds none.
	for (int i = 0; i < 4; ++i)
		digital->playSound(streamOf(tone(200)), true, false, i);
	testing::internal::CaptureStderr();
	EXPECT_EQ(-1, digital->playSound(streamOf(tone(200))));
	EXPECT_EQ(-1, digital->playSound(streamOf(tone(200)), false, false, 7)) << "channel 7 is any channel";
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("no free sound channel"));
	// A named channel is stopped and taken.
	EXPECT_EQ(2, digital->playSound(streamOf(tone(200, true)), false, false, 2));
	EXPECT_TRUE(digital->isPlaying(2));
	// -1 is what playSound returns when it finds no channel, and isPlaying takes it as not
	// playing, so a caller can pass the result straight on.
	EXPECT_FALSE(digital->isPlaying(-1));
	digital->stopSound(1);
	EXPECT_FALSE(digital->isPlaying(1));
	// Channel 1 is free at once, without a mixer pass, while the other three are still held.
	EXPECT_EQ(1, digital->playSound(streamOf(tone(200))));
}

TEST_F(SoundDigitalTest, AFadeOutEndsALoopAndARefusedFileTakesNoChannel) {
	const int channel = digital->playSound(streamOf(tone(2205)), true, true);
	ASSERT_EQ(0, channel);
	// After 10 ms the fade is at about level 220 of 44100, still below its first audible stair.
	EXPECT_LT(mix(10), 3000) << "fading in";
	// A fade lasts two seconds, so these waits cover it; the loop of 100 ms repeats many times
	// meanwhile.
	mix(2000);
	EXPECT_GT(mix(50), 10000) << "at full level";
	digital->beginFadeOut(channel);
	mix(2100);
	mix(5);
	EXPECT_FALSE(digital->isPlaying(channel));
	EXPECT_EQ(0, mix(20));
	digital->beginFadeOut(channel);  // an ended sound: nothing to fade

	// Type 0 is refused in the header, so the stream has ended before it could play, and the
	// channel asked for by name stays free.
	AudWriter refused(22050);
	refused.type = 0;
	testing::internal::CaptureStderr();
	EXPECT_EQ(-1, digital->playSound(streamOf(refused.bytes()), false, false, 3));
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(digital->isPlaying(3));
}

// The fields are stored low byte first: 0x22, 0x56 is 0x5622 = 22050, and 0x10 alone is size 16.
// Type then reads as 0, which refuses the file.
TEST_F(AudStreamTest, AShortFileHeaderWarnsWithItsFourValues) {
	// Rate 22050 and one byte of the size: the missing bytes read as 0.
	const std::vector<byte> file = { 0x22, 0x56, 0x10 };
	testing::internal::CaptureStderr();
	AUDStream stream(streamOf(file));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(stream.endOfData());
	EXPECT_NE(std::string::npos, err.find("No AUD file (rate: 22050, size: 16, flags: 0x0, type: 0)")) << err;
}

// 4 is one past the last channel. The lower bound is tried with -2 because isPlaying accepts -1.
// EXPECT_DEATH runs each call in a child process, so the failed assertion does not end the test
// run.
TEST_F(SoundDigitalTest, AChannelOutsideTheFourStopsTheGame) {
	EXPECT_DEATH(digital->isPlaying(4), "Assertion failed channel >= 0 && channel < SOUND_STREAMS");
	EXPECT_DEATH(digital->stopSound(-2), "Assertion failed channel >= 0 && channel < SOUND_STREAMS");
}

TEST_F(AudStreamTest, AChunkWithoutTheDeafIdWarnsWithTheFailedIdCheck) {
	// A wrong id, and a total size that runs past the file: the missing
	// chunk header reads as zeros, so its id is not 0xDEAF either.
	AudWriter badId(22050);
	badId.raw({ 200, 200 }).raw({ 1 }, 0xBEEF);
	AudWriter tooLong(22050);
	tooLong.raw({ 200, 200 });
	tooLong.totalSize = 1000000;
	const struct {
		const char *what;
		std::vector<byte> file;
	} cases[] = { { "a chunk id that is not 0xDEAF", badId.bytes() }, { "a total size past the file", tooLong.bytes() } };
	for (const auto &c : cases) {
		testing::internal::CaptureStderr();
		AUDStream stream(streamOf(c.file));
		const std::vector<int16> all = drain(stream);
		const std::string err = testing::internal::GetCapturedStderr();
		// The good first chunk is played in full before the bad header is reached, so both files
		// give their two samples.
		EXPECT_EQ(2u, all.size()) << c.what;
		EXPECT_TRUE(stream.endOfData()) << c.what;
		EXPECT_NE(std::string::npos, err.find("Assertion failed id == 0x0000DEAF (")) << c.what << ": " << err;
	}
}

} // namespace
