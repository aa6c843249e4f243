// The music: tunes from their files, cross-fades between the two handles,
// loops, the end of a tune, the stop, and tunes that are missing.

#include <gtest/gtest.h>

#include "engines/sword1/music.h"
#include "sound/mixer.h"
#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/sound_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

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

} // End of anonymous namespace
