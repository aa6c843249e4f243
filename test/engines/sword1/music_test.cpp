// The music: tunes from their files, cross-fades between the two handles,
// loops, the end of a tune, the stop, and tunes that are missing.

#include <gtest/gtest.h>

#include "engines/sword1/music.h"
#include "sound/mixer.h"
#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/sound_writer.h"
#include "common/stream.h"
#include "test/support/engine_env.h"
#include "test/support/sound_fixtures.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"
#include "test/support/wav_writer.h"

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

std::vector<int16> tone(int count, int16 amplitude) {
	std::vector<int16> samples;
	for (int i = 0; i < count; i++)
		samples.push_back(i % 20 < 10 ? amplitude : (int16)-amplitude);
	return samples;
}

Bytes wave16(const std::vector<int16> &samples) {
	Bytes data;
	for (int16 v : samples) {
		data.push_back((byte)(v & 0xFF));
		data.push_back((byte)((uint16)v >> 8));
	}
	return waveBytes(data, 16, 1);
}

class Sword1MusicTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		_system.getMixer()->stopAll();
		// Tunes 1 and 2: two seconds each; tune 3 an AIFF.
		_game.writeFile("1m2.wav", wave16(tone(11025 * 2, 8000)));
		_game.writeFile("1m3.wav", wave16(tone(11025 * 2, 8000)));
		_game.writeFile("1m4.aif", aiffBytes(tone(11025, 8000)));
		_music.reset(new Music(_system.getMixer()));
		_music->setVolume(255, 255);
	}
	void TearDown() override { _music.reset(); }

	// Mixes ms of output; the loudest sample.
	int mix(int ms) {
		const int frames = (int)_system.getMixer()->getOutputRate() * ms / 1000;
		std::vector<int16> out(2 * frames, 0);
		Audio::Mixer::mixCallback(_system.getMixer(), (byte *)out.data(), (int)out.size() * 2);
		int peak = 0;
		for (int16 v : out)
			peak = std::max(peak, abs(v));
		return peak;
	}

	TempGameDir _game{ "sword1" };
	TestSystem &_system = sword1System();
	std::unique_ptr<Music> _music;
};

TEST_F(Sword1MusicTest, ATuneFadesInPlaysToItsEndAndLoopsWhenAsked) {
	_music->startMusic(1, 0);
	ASSERT_TRUE(_music->handlePlaying(0));
	const int start = mix(100);
	const int later = mix(1000);
	EXPECT_GT(start, 0);
	EXPECT_GT(later, start) << "fading in";
	mix(1500);
	EXPECT_FALSE(_music->handlePlaying(0)) << "a tune that does not loop ends";
	_music->startMusic(1, 1);
	mix(2500);
	EXPECT_TRUE(_music->handlePlaying(0)) << "a looping tune starts over";
	EXPECT_GT(mix(200), 0);
}

TEST_F(Sword1MusicTest, ANewTuneFadesInWhileTheOldOneFadesOut) {
	_music->startMusic(1, 1);
	mix(500);
	_music->startMusic(2, 1);
	EXPECT_TRUE(_music->handlePlaying(0));
	EXPECT_TRUE(_music->handlePlaying(1));
	EXPECT_GT(_music->handle(0).fadeStepsLeft(), 0) << "the old tune fades out";
	EXPECT_LT(_music->handle(1).fadeStepsLeft(), 0) << "the new one fades in";
	// A third tune while both fade: the one nearer its full fade (the new
	// tune, barely begun) stops at once and the AIFF tune takes its handle.
	mix(200);
	const int32 oldLeft = _music->handle(0).fadeStepsLeft();
	_music->startMusic(3, 1);
	EXPECT_TRUE(_music->handlePlaying(0));
	EXPECT_TRUE(_music->handlePlaying(1));
	EXPECT_EQ(oldLeft, _music->handle(0).fadeStepsLeft()) << "the old tune goes on fading out";
	EXPECT_EQ(-1, _music->handle(1).fadeStepsLeft()) << "the AIFF tune fades in from silence";
	EXPECT_GT(mix(200), 0);
	// Tune 0 fades everything out.
	_music->startMusic(0, 0);
	mix(3500);
	EXPECT_FALSE(_music->handlePlaying(0));
	EXPECT_FALSE(_music->handlePlaying(1));
	EXPECT_EQ(0, mix(100));
}

TEST_F(Sword1MusicTest, MissingTunesWarnExceptTheOneNeverShipped) {
	struct Case {
		int32 tune;
		const char *warning;  // null: none
	} cases[] = {
		{ 5, "Can't find music file 1m7" },
		{ 81, nullptr },
		{ 270, "tune 270 does not exist" },
		{ -1, "tune -1 does not exist" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.tune);
		testing::internal::CaptureStderr();
		_music->startMusic(c.tune, 0);
		const std::string warnings = testing::internal::GetCapturedStderr();
		if (c.warning)
			EXPECT_NE(std::string::npos, warnings.find(c.warning)) << warnings;
		else
			EXPECT_EQ("", warnings);
		EXPECT_FALSE(_music->handlePlaying(0));
	}
}

TEST(Sword1TuneStreams, SamplesAreReadAsTheirFormatSaysAndALoopStartsOverWithoutAGap) {
	const std::vector<int16> tune = { 100, -200, 300, -32768, 32767 };
	Bytes wide;
	for (int16 v : tune) {
		wide.push_back((byte)(v & 0xFF));
		wide.push_back((byte)((uint16)v >> 8));
	}
	// Eight-bit WAV samples are unsigned around 0x80 and moved to the high
	// byte.
	const Bytes narrow = { 0x01, 0x80, 0x7F, 0xFF, 0x00 };
	const std::vector<int16> narrowSamples = { -0x7F00, 0, -0x100, 0x7F00, -0x8000 };
	struct Case {
		const char *what;
		Bytes file;
		bool aiff;
		std::vector<int16> samples;
	} cases[] = {
		{ "16-bit WAV", waveBytes(wide, 16, 1), false, tune },
		{ "8-bit WAV", waveBytes(narrow, 8, 1), false, narrowSamples },
		{ "AIFF", aiffBytes(tune), true, tune },
	};
	for (const Case &c : cases) {
		for (bool loop : { false, true }) {
			SCOPED_TRACE(std::string(c.what) + (loop ? ", looping" : ""));
			Common::MemoryReadStream file(c.file.data(), (uint32)c.file.size());
			std::unique_ptr<BaseAudioStream> stream;
			if (c.aiff)
				stream.reset(new AiffAudioStream(&file, loop));
			else
				stream.reset(new WaveAudioStream(&file, loop));
			EXPECT_EQ(11025, stream->getRate());
			std::vector<int16> out(12, 0x5555);
			const int n = (int)c.samples.size();
			const int got = stream->readSamples(out.data(), 12);
			if (loop) {
				ASSERT_EQ(12, got);
				for (int i = 0; i < 12; i++)
					EXPECT_EQ(c.samples[i % n], out[i]) << i;
				EXPECT_FALSE(stream->endOfData());
			} else {
				ASSERT_EQ(n, got);
				EXPECT_EQ(c.samples, std::vector<int16>(out.begin(), out.begin() + n));
				EXPECT_TRUE(stream->endOfData());
			}
		}
	}
}

// An 8-bit WAV file stores its samples unsigned around 0x80 (the header
// says so): silence must play as silence, not as the loudest negative value.
TEST(Sword1TuneStreams, EightBitWaveSamplesAreUnsignedAroundTheirMidpoint) {
	const Bytes narrow = { 0x80, 0x80, 0xFF, 0x00, 0x81, 0x7F };
	const std::vector<int16> expected = { 0, 0, 0x7F00, -0x8000, 0x100, -0x100 };
	const Bytes file = waveBytes(narrow, 8, 1);
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	WaveAudioStream stream(&in, false);
	std::vector<int16> out(expected.size(), 0x5555);
	ASSERT_EQ((int)expected.size(), stream.readSamples(out.data(), (int)out.size()));
	EXPECT_EQ(expected, out);
}

// A tune whose header is four bytes: the size of its 16-bit samples, which
// follow.
class SizedTune : public BaseAudioStream {
public:
	explicit SizedTune(Common::SeekableReadStream *source) : BaseAudioStream(source, false) { start(); }

protected:
	bool rewind() override {
		_sourceStream->seek(0);
		const int32 size = (int32)_sourceStream->readUint32LE();
		setFormat(size, 11025, Audio::Bits16);
		return true;
	}
	bool bigEndianSamples() const override { return false; }
};

TEST(Sword1TuneStreams, ASampleSizeBeyondTheFileIsReportedAsTheFailedCheckAndWhatThereIsPlays) {
	// 200 bytes claimed, 8 (four samples) present.
	const Bytes file = { 200, 0, 0, 0, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00 };
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	testing::internal::CaptureStderr();
	SizedTune tune(&in);
	std::vector<int16> out(10, 0);
	const int got = tune.readSamples(out.data(), 10);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos,
	          warnings.find("Assertion failed (uint)size <= (_sourceStream->size() - _sourceStream->pos()) "
	                        "(engines/sword1/music, "))
	    << warnings;
	ASSERT_EQ(4, got);
	EXPECT_EQ((std::vector<int16>{ 0x10, 0x20, 0x30, 0x40 }), std::vector<int16>(out.begin(), out.begin() + 4));
	EXPECT_TRUE(tune.endOfData());
}

TEST_F(Sword1MusicTest, ATuneIsTakenFromItsOggFileFirst) {
	_game.writeFile("1m2.ogg", readSoundFixture(SOUND_FIXTURE_OGG));
	_music->startMusic(1, 0);
	ASSERT_TRUE(_music->handlePlaying(0));
	EXPECT_TRUE(_music->handle(0).isStereo()) << "the stereo Ogg file, not the mono WAV";
	EXPECT_GT(mix(200), 0);
}

TEST_F(Sword1MusicTest, AFadeOutTurnedIntoAFadeInGoesOnFromItsGain) {
	MusicHandle handle;
	ASSERT_TRUE(handle.play("1m2", true));
	const int32 length = 3 * 11025;
	EXPECT_EQ(-1, handle.fadeStepsLeft()) << "a new tune fades in from silence";
	std::vector<int16> fadeIn(length);
	ASSERT_EQ(length, handle.readSamples(fadeIn.data(), length));
	EXPECT_EQ(0, handle.fadeStepsLeft()) << "full gain";
	handle.fadeDown();
	handle.fadeDown();
	EXPECT_EQ(length, handle.fadeStepsLeft()) << "a fade-out from full gain, started once";
	// Down to a gain of 0.4.
	std::vector<int16> buffer(length - length * 4 / 10);
	ASSERT_EQ((int)buffer.size(), handle.readSamples(buffer.data(), (int)buffer.size()));
	EXPECT_EQ(length * 4 / 10, handle.fadeStepsLeft());
	handle.fadeUp();
	EXPECT_EQ(-(length * 4 / 10), handle.fadeStepsLeft());
	std::vector<int16> more(40);
	handle.readSamples(more.data(), (int)more.size());
	int peak = 0;
	for (int16 v : more)
		peak = std::max(peak, abs(v));
	EXPECT_NEAR(8000 * 4 / 10, peak, 20) << "no jump to silence or to full gain";
	// The rest of the fade-in, then full gain.
	std::vector<int16> rest(length);
	handle.readSamples(rest.data(), (int)rest.size());
	EXPECT_EQ(0, handle.fadeStepsLeft());
	handle.readSamples(more.data(), (int)more.size());
	peak = 0;
	for (int16 v : more)
		peak = std::max(peak, abs(v));
	EXPECT_EQ(8000, peak);
}

TEST_F(Sword1MusicTest, ATuneAtARateNoConverterTakesIsRefused) {
	// The rate comes from the file's header; the tune is dropped with a
	// warning instead of ending the program in the converter.
	struct Case {
		unsigned rate;
		const char *warning;
	} cases[] = { { 96000, "rate effect can only handle rates < 65536" }, { 0, "1m2 has no sample rate" } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.rate);
		_game.writeFile("1m2.wav", TestSupport::wavFileOfBytes(Bytes(400, 0x10), c.rate, 1, 16));
		testing::internal::CaptureStderr();
		_music->startMusic(1, 0);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find(c.warning)) << warnings;
		EXPECT_FALSE(_music->handlePlaying(0));
		EXPECT_FALSE(_music->handlePlaying(1));
		EXPECT_EQ(0, mix(50));
	}
}

TEST_F(Sword1MusicTest, FadesOfLoudTunesAtHighRatesKeepTheirGain) {
	// The fades count 3 seconds of samples: at 22050 Hz and more, a loud
	// sample times the count no longer fits 32 bits.
	struct Case {
		unsigned rate;
		int16 level;
	} cases[] = { { 44100, 30000 }, { 22050, 32767 }, { 44100, -30000 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.rate << " Hz, level " << c.level);
		Bytes pcm;
		for (int i = 0; i < 1000; i++) {
			pcm.push_back((byte)(c.level & 0xFF));
			pcm.push_back((byte)((uint16)c.level >> 8));
		}
		_game.writeFile("loud.wav", TestSupport::wavFileOfBytes(pcm, c.rate, 1, 16));
		const int32 length = 3 * (int32)c.rate;
		MusicHandle handle;
		ASSERT_TRUE(handle.play("loud", true));
		ASSERT_EQ((int)c.rate, handle.getRate());
		// The new tune fades in from silence to full gain.
		std::vector<int16> in(length);
		ASSERT_EQ(length, handle.readSamples(in.data(), length));
		for (int32 i = 0; i < length; i++) {
			const int32 steps = -2 - i;
			const int expected = steps < -length ? c.level : (int)(-((int64)c.level * steps) / length);
			ASSERT_EQ(expected, in[i]) << "fading in, sample " << i;
		}
		ASSERT_EQ(0, handle.fadeStepsLeft());
		// A fade-out from full gain: the first samples are all but full.
		handle.fadeDown();
		ASSERT_EQ(length, handle.fadeStepsLeft());
		std::vector<int16> out(100);
		ASSERT_EQ(100, handle.readSamples(out.data(), 100));
		for (int i = 0; i < 100; i++) {
			const int expected = (int)((int64)c.level * (length - 1 - i) / length);
			ASSERT_EQ(expected, out[i]) << "fading out, sample " << i;
		}
		// Turned back into a fade-in from that gain, which ends at full gain.
		handle.fadeUp();
		ASSERT_EQ(-(length - 100), handle.fadeStepsLeft());
		ASSERT_EQ(100, handle.readSamples(out.data(), 100));
		for (int i = 0; i < 100; i++) {
			const int32 steps = -(length - 100) - 1 - i;
			const int expected = steps <= -length ? c.level : (int)(-((int64)c.level * steps) / length);
			ASSERT_EQ(expected, out[i]) << "fading in again, sample " << i;
		}
		EXPECT_EQ(0, handle.fadeStepsLeft()) << "the fade-in is over";
	}
}

} // End of anonymous namespace
