// Speech and music clusters: which file is opened, the index, the plain
// delta code, and music tracks that fade in, fade out and loop.

#include <gtest/gtest.h>

#include "engines/sword2/sound.h"
#include "test/engines/sword2/audio_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <vector>

using namespace Sword2Fixture;
using Sword2::AudioClusterFile;

namespace {

class Sword2AudioTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_dir.path()); }

	std::vector<int16> readAll(Audio::AudioStream *s, size_t limit = 1000000) {
		std::vector<int16> out;
		int16 buf[1000];
		while (out.size() < limit) {
			const int n = s->readSamples(buf, 1000);
			if (n <= 0)
				break;
			out.insert(out.end(), buf, buf + n);
		}
		return out;
	}

	TempGameDir _dir{ "sword2-audio" };
	TestSystem _system;
};

} // End of anonymous namespace

TEST_F(Sword2AudioTest, DeltaBytesAddAndSubtractShiftedMagnitudes) {
	struct Case {
		byte delta;
		int16 result;
	} cases[] = {
		{ 0x77, 1000 + 896 }, { 0x7F, 1000 - 896 }, { 0x0F, 1000 - 7 }, { 0x07, 1000 + 7 }, { 0xF7, (int16)(1000 + 0x8000) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.delta);
		Bytes sample = { 0xe8, 0x03, c.delta };
		_dir.writeFile("speech1.clu", plainAudioCluster({ {}, sample }));
		AudioClusterFile fh;
		uint32 count = 0;
		std::unique_ptr<Audio::AudioStream> s(Sword2::getAudioStream(&fh, "speech", 1, 1, &count));
		ASSERT_NE(nullptr, s);
		// Three bytes: the first sample and one delta.
		EXPECT_EQ(2u, count);
		const std::vector<int16> samples = readAll(s.get());
		ASSERT_EQ(2u, samples.size());
		EXPECT_EQ(1000, samples[0]);
		EXPECT_EQ(c.result, samples[1]);
		EXPECT_EQ(22050, s->getRate());
		EXPECT_FALSE(s->isStereo());
		EXPECT_TRUE(s->endOfData());
	}
}

TEST_F(Sword2AudioTest, TheExtensionOrderOutranksTheCdNumber) {
	_dir.writeFile("music1.clu", plainAudioCluster({ cluSamples(5, 10) }));
	_dir.writeFile("music.cl3", compressedAudioCluster({ Bytes(16, 0) }, { 10 }));
	AudioClusterFile fh;
	delete Sword2::getAudioStream(&fh, "music", 1, 0, nullptr);
	EXPECT_EQ(Sword2::kAudioClusterMP3, fh.fileType);
}

TEST_F(Sword2AudioTest, MissingSamplesAndDamagedIndexes) {
	_dir.writeFile("speech.clu", plainAudioCluster({ {}, cluSamples(1, 4) }));
	AudioClusterFile fh;
	uint32 count = 99;
	// An empty entry still tells its sample count; one past the index has none.
	EXPECT_EQ(nullptr, Sword2::getAudioStream(&fh, "speech", 2, 0, &count));
	EXPECT_EQ(0u, count);
	EXPECT_EQ(nullptr, Sword2::getAudioStream(&fh, "speech", 2, 7, &count));
	// A failed lookup closes the cluster; the next one opens it again and
	// reads its index anew.
	EXPECT_FALSE(fh.file.isOpen());
	std::unique_ptr<Audio::AudioStream> s(Sword2::getAudioStream(&fh, "speech", 2, 1, &count));
	EXPECT_NE(nullptr, s);
	EXPECT_EQ(4u, count);
	EXPECT_TRUE(fh.file.isOpen());
	EXPECT_EQ(2u, fh.idxLen);
	// No cluster of the name at all.
	AudioClusterFile none;
	EXPECT_EQ(nullptr, Sword2::getAudioStream(&none, "music", 1, 0, nullptr));

	// An index that claims more entries than the file holds, and an entry
	// that points past the end.
	Bytes bad = plainAudioCluster({ cluSamples(1, 4) });
	bad[0] = 0xff;
	bad[1] = 0xff;
	bad[2] = 0xff;
	bad[12] = 0xff;
	_dir.writeFile("music2.clu", bad);
	AudioClusterFile damaged;
	testing::internal::CaptureStderr();
	EXPECT_EQ(nullptr, Sword2::getAudioStream(&damaged, "music", 2, 0, nullptr));
	EXPECT_EQ(nullptr, Sword2::getAudioStream(&damaged, "music", 2, 100000, nullptr));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("claims"));
}

TEST_F(Sword2AudioTest, ALookupOfAnAbsentSampleClosesTheCluster) {
	// An entry without data and an entry of no samples, in a plain and in a
	// compressed cluster.
	struct Case {
		const char *file;
		Bytes cluster;
		uint32 id;
		uint32 expectedCount;
	} cases[] = {
		{ "speech1.clu", plainAudioCluster({ {}, cluSamples(1, 4) }), 0, 0 },
		{ "speech1.clu", plainAudioCluster({ cluSamples(1, 4), Bytes(1, 0) }), 1, 0 },
		{ "speech1.cl3", compressedAudioCluster({ Bytes(16, 0), Bytes(16, 0) }, { 10, 0 }), 1, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		_dir.clear();
		_dir.writeFile(c.file, c.cluster);
		AudioClusterFile fh;
		uint32 count = 99;
		EXPECT_EQ(nullptr, Sword2::getAudioStream(&fh, "speech", 1, c.id, &count));
		EXPECT_EQ(c.expectedCount, count);
		EXPECT_FALSE(fh.file.isOpen());
	}
}

TEST_F(Sword2AudioTest, APlainTrackPlaysOnWhenALookupClosesItsCluster) {
	// A rising track (each delta byte adds 1), long enough for several
	// blocks, and an absent entry beside it.
	Bytes track = { 0x00, 0x00 };
	track.resize(3 * Sword2::AUDIO_BUFFER_SAMPLES + 100, 0x01);
	_dir.writeFile("music1.clu", plainAudioCluster({ track, {} }));
	AudioClusterFile fh;
	std::unique_ptr<Audio::AudioStream> s(Sword2::getAudioStream(&fh, "music", 1, 0, nullptr));
	ASSERT_NE(nullptr, s);
	std::vector<int16> got = readAll(s.get(), 5000);
	ASSERT_EQ(5000u, got.size());
	EXPECT_EQ(nullptr, Sword2::getAudioStream(&fh, "music", 1, 1, nullptr));
	ASSERT_FALSE(fh.file.isOpen());
	const std::vector<int16> rest = readAll(s.get());
	got.insert(got.end(), rest.begin(), rest.end());
	ASSERT_EQ(track.size() - 1, got.size());
	for (size_t i = 0; i < got.size(); i++)
		ASSERT_EQ((int16)i, got[i]) << "sample " << i;
	EXPECT_TRUE(s->endOfData());

	// Opened again by a later lookup, the shared file serves the stream once
	// more; a second track of the cluster reads in turn with the first.
	_dir.writeFile("music2.clu", plainAudioCluster({ track, {}, track }));
	AudioClusterFile two;
	std::unique_ptr<Audio::AudioStream> a(Sword2::getAudioStream(&two, "music", 2, 0, nullptr));
	ASSERT_NE(nullptr, a);
	EXPECT_EQ(nullptr, Sword2::getAudioStream(&two, "music", 2, 1, nullptr));
	std::unique_ptr<Audio::AudioStream> b(Sword2::getAudioStream(&two, "music", 2, 2, nullptr));
	ASSERT_NE(nullptr, b);
	const std::vector<int16> fromA = readAll(a.get()), fromB = readAll(b.get());
	ASSERT_EQ(track.size() - 1, fromA.size());
	ASSERT_EQ(track.size() - 1, fromB.size());
	EXPECT_EQ((int16)(track.size() - 2), fromA.back());
	EXPECT_EQ((int16)(track.size() - 2), fromB.back());
}

TEST_F(Sword2AudioTest, ATrackFadesInAndOutOverThreeSeconds) {
	const uint32 total = 200000, fade = 3 * 22050;
	_dir.writeFile("music1.clu", plainAudioCluster({ cluSamples(10000, total) }));
	AudioClusterFile fh;
	Sword2::MusicInputStream music(1, &fh, 0, false);
	ASSERT_TRUE(music.hasDecoder());
	EXPECT_LT(music.fadeState(), 0);
	EXPECT_EQ(9u, music.secondsRemaining());
	const std::vector<int16> s = readAll(&music);
	// The block in which the fade reaches silence ends the stream at once.
	ASSERT_LE(s.size(), total);
	ASSERT_GT(s.size(), total - Sword2::AUDIO_BUFFER_SAMPLES);
	EXPECT_LT(s[0], 10);
	EXPECT_NEAR(5000, s[fade / 2], 20);
	EXPECT_EQ(10000, s[fade + 10]);
	EXPECT_EQ(10000, s[total - fade - 1]);
	EXPECT_NEAR(5000, s[total - fade / 2], 20);
	EXPECT_LT(s.back(), 10000 * Sword2::AUDIO_BUFFER_SAMPLES / (int)fade + 1);
	EXPECT_TRUE(music.isFinished());
	EXPECT_TRUE(music.endOfData());
	EXPECT_EQ(0u, music.secondsRemaining());
}

TEST_F(Sword2AudioTest, ALoopingTrackRunsUntilItFadesOut) {
	_dir.writeFile("music1.clu", plainAudioCluster({ cluSamples(10000, 30000) }));
	AudioClusterFile fh;
	Sword2::MusicInputStream music(1, &fh, 0, true);
	const std::vector<int16> s = readAll(&music, 300000);
	EXPECT_EQ(300000u, s.size());
	EXPECT_FALSE(music.endOfData());
	// Past the fade-in, every loop plays at full level.
	EXPECT_EQ(10000, s[250000]);
	music.startFadeOut();
	EXPECT_EQ(3 * 22050, music.fadeState());
	// A fade-in started now turns back from the same level.
	int16 buf[1000];
	music.readSamples(buf, 1000);
	const int32 level = music.fadeState();
	music.startFadeIn();
	EXPECT_EQ(-level, music.fadeState());
	music.startFadeOut();
	const std::vector<int16> rest = readAll(&music, 1000000);
	EXPECT_TRUE(music.isFinished());
	EXPECT_TRUE(music.endOfData()) << "a faded cue has ended its data";
	// The cue answers for the stream it decodes: mono clusters at 22050 Hz.
	EXPECT_FALSE(music.isStereo());
	EXPECT_EQ(22050, music.getRate());
	// What was decoded before the fade, then at most the fade's three seconds.
	EXPECT_LE(rest.size(), (size_t)3 * 22050 + Sword2::AUDIO_BUFFER_SAMPLES);
}

TEST_F(Sword2AudioTest, AMissingTrackMakesNoStream) {
	_dir.writeFile("music1.clu", plainAudioCluster({ {}, cluSamples(1, 100) }));
	AudioClusterFile fh;
	Sword2::MusicInputStream music(1, &fh, 0, true);
	EXPECT_FALSE(music.hasDecoder());
	int16 buf[10];
	EXPECT_EQ(0, music.readSamples(buf, 10));
}

TEST_F(Sword2AudioTest, ATrackShorterThanItsIndexEndsWithAWarning) {
	// The index promises 100000 samples; the data decodes to none.
	_dir.writeFile("music1.cl3", compressedAudioCluster({ Bytes(16, 0) }, { 100000 }));
	for (bool looping : { false, true }) {
		SCOPED_TRACE(looping);
		AudioClusterFile fh;
		testing::internal::CaptureStderr();
		Sword2::MusicInputStream music(1, &fh, 0, looping);
		ASSERT_TRUE(music.hasDecoder());
		int16 buf[1000];
		// Even a looping track that re-opens to nothing ends instead of spinning.
		EXPECT_EQ(0, music.readSamples(buf, 1000));
		EXPECT_NE(std::string::npos,
		          testing::internal::GetCapturedStderr().find("Expected 4096 samples, but got 0"));
		EXPECT_TRUE(music.isFinished());
		EXPECT_TRUE(music.endOfData());
	}
}
