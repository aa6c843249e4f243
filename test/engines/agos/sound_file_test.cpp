// Files of many digitised sounds: their offset tables, each encoding's
// class, the stream that repeats a loop sound, and the volume and pan scales.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/agos/sound.h"
#include "sound/mixer.h"
#include "test/engines/agos/mixer_probe.h"
#include "test/engines/agos/sound_writer.h"
#include "test/support/engine_env.h"
#include "test/support/sound_fixtures.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace AGOSFixture;

namespace {

class AgosSoundFileTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment();
		_system.setMixer(&_mixer);
	}
	void TearDown() override {
		_mixer.stopAll();
		_system.setMixer(nullptr);
	}

	// A stream over bytes the test keeps for the sound object's life.
	Common::SeekableReadStream *keep(const std::vector<uint8_t> &bytes) {
		_kept.push_back(bytes);
		return new Common::MemoryReadStream(_kept.back().data(), (uint32)_kept.back().size());
	}

	static std::vector<int16> readAll(Audio::AudioStream *s, int count) {
		std::vector<int16> out(count, 0);
		const int got = s->readSamples(out.data(), count);
		out.resize(got);
		return out;
	}

	int mixPeak(int frames = 512) { return AGOSFixture::mixPeak(_mixer, frames); }

	TestSystem _system;
	Audio::Mixer _mixer;
	std::vector<std::vector<uint8_t>> _kept;
};

TEST_F(AgosSoundFileTest, TablesGiveEachSoundItsPlaceInTheFile) {
	struct Case {
		const char *what;
		std::vector<uint8_t> file;
		uint32_t base;
		bool bigEndian;
		unsigned count;
		std::vector<uint32_t> offsets;  // of sounds 0 on, then the end entry
	} cases[] = {
		{ "little-endian", soundFile({ { 1, 2, 3 }, { 4 } }, false), 0, false, 3, { 0, 12, 15, 16 } },
		{ "big-endian", soundFile({ { 1, 2, 3 }, { 4 } }, true), 0, true, 3, { 0, 12, 15, 16 } },
		// Inside a bigger file the entries count from the table's place.
		{ "at a base", [] {
			std::vector<uint8_t> f(6, 0xEE);
			std::vector<uint8_t> t = soundFile({ { 1, 2 } }, false);
			f.insert(f.end(), t.begin(), t.end());
			return f;
		}(), 6, false, 2, { 6, 14, 16 } },
		// An entry past the file is an empty sound at its end.
		{ "offset past the end", soundTable({ 0, 12, 5000 }, false), 0, false, 3, { 0, 12, 12, 12 } },
		// A table longer than its file holds only what the file holds.
		{ "table past the end", soundTable({ 0, 400000, 8 }, false), 0, false, 3, { 0, 12, 8, 12 } },
	};
	for (Case &c : cases) {
		SCOPED_TRACE(c.what);
		AGOS::WavSound s(&_mixer, keep(c.file), c.base, c.bigEndian);
		ASSERT_EQ(c.count, s.soundCount());
		for (unsigned i = 0; i < c.offsets.size(); i++)
			EXPECT_EQ(c.offsets[i], s.offset(i)) << i;
	}
}

TEST_F(AgosSoundFileTest, ATableWithoutItsLengthHoldsTenThousandSounds) {
	std::vector<uint8_t> file = soundTable({ 8, 0, 20 }, true);
	file.resize(64, 0x55);
	AGOS::RawSound s(&_mixer, keep(file), 0, true);
	ASSERT_EQ(10000u, s.soundCount());
	EXPECT_EQ(8u, s.offset(0));
	EXPECT_EQ(20u, s.offset(2));
	EXPECT_EQ(64u, s.offset(9999));
	EXPECT_EQ(64u, s.offset(10000));
}

TEST_F(AgosSoundFileTest, ALoopingStreamPlaysTheFirstSoundOnceThenTheLoopSound) {
	const std::vector<int16> first(10, 1000), loop = { 7, 8, 9 };
	AGOS::WavSound s(&_mixer, keep(soundFile({ wavSound(first, 22050), wavSound(loop, 22050) })), 0, false);

	AGOS::LoopingAudioStream looping(&s, 1, 2, true);
	std::vector<int16> got = readAll(&looping, 19);
	std::vector<int16> expected = first;
	for (int i = 0; i < 3; i++)
		expected.insert(expected.end(), loop.begin(), loop.end());
	EXPECT_EQ(expected, got);
	EXPECT_FALSE(looping.endOfData());
	EXPECT_EQ(22050, looping.getRate());

	AGOS::LoopingAudioStream once(&s, 1, 2, false);
	EXPECT_EQ(first, readAll(&once, 30));
	EXPECT_TRUE(once.endOfData());
}

TEST_F(AgosSoundFileTest, ASoundThatCannotBeMadeEndsItsStream) {
	const std::vector<int16> first(4, 500);
	// Sound 2 is not a WAV file: the loop ends after the first sound.
	AGOS::WavSound s(&_mixer, keep(soundFile({ wavSound(first, 11025), { 1, 2, 3, 4 }, wavSound({}, 11025) })), 0, false);
	AGOS::LoopingAudioStream broken(&s, 2, 2, true);
	EXPECT_TRUE(broken.endOfData());
	EXPECT_EQ(22050, broken.getRate());
	EXPECT_EQ(0, readAll(&broken, 8).size());

	AGOS::LoopingAudioStream loopFails(&s, 1, 2, true);
	EXPECT_EQ(first, readAll(&loopFails, 8));
	EXPECT_TRUE(loopFails.endOfData());

	// A loop sound without samples would be made again and again.
	AGOS::LoopingAudioStream silentLoop(&s, 1, 3, true);
	EXPECT_EQ(first, readAll(&silentLoop, 8));
	EXPECT_TRUE(silentLoop.endOfData());

	// A number beyond the table makes nothing.
	AGOS::LoopingAudioStream missing(&s, 40, 1, true);
	EXPECT_TRUE(missing.endOfData());
}

// A streamed sound is handed to the mixer even when it cannot be read, so
// the handle always names the newest sound started on it, not one before.
TEST_F(AgosSoundFileTest, AHandleNamesTheNewestSoundEvenWhenItCannotBeRead) {
	AGOS::WavSound s(&_mixer, keep(soundFile({ wavSound(std::vector<int16>(20000, 500), 22050), { 1, 2, 3, 4 } })), 0,
		false);
	Audio::SoundHandle handle;
	s.playSound(1, 1, &handle, 0, 0);
	ASSERT_EQ(1, _mixer.getSoundID(handle));
	s.playSound(2, 2, &handle, 0, 0);  // not a WAV sound
	EXPECT_EQ(2, _mixer.getSoundID(handle));
	EXPECT_TRUE(_mixer.isSoundIDActive(1)) << "the first goes on";
}

TEST_F(AgosSoundFileTest, CompressedSoundsDecodeFromTheirPlaceInTheFile) {
	struct Case {
		const char *fixture;
		bool mp3;
	} cases[] = { { SOUND_FIXTURE_MP3, true }, { SOUND_FIXTURE_OGG, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fixture);
		const std::vector<uint8_t> data = readSoundFixture(c.fixture);
		// Sounds 1 and 2 at one place, junk after them.
		std::vector<uint8_t> file = soundTable({ 0, 16, 16, 16 + (uint32_t)data.size() }, false);
		file.insert(file.end(), data.begin(), data.end());
		file.insert(file.end(), 300, 0xFF);
		std::unique_ptr<AGOS::BaseSound> s;
		if (c.mp3)
			s.reset(new AGOS::MP3Sound(&_mixer, keep(file), 0, false));
		else
			s.reset(new AGOS::VorbisSound(&_mixer, keep(file), 0, false));
		// Sound 1 starts where sound 2 does: its length runs on past the
		// empty entry to the next different offset, so it holds the same data.
		for (uint sound : { 2u, 1u }) {
			SCOPED_TRACE(sound);
			std::unique_ptr<Audio::AudioStream> stream(s->makeAudioStream(sound));
			ASSERT_NE(nullptr, stream);
			std::vector<int16> samples = readAll(stream.get(), 4096);
			int peak = 0;
			for (int16 v : samples)
				peak = std::max(peak, abs(v));
			EXPECT_GT(peak, 8000);
		}
	}
}

TEST_F(AgosSoundFileTest, WholeSoundsPlayThroughTheMixer) {
	const std::vector<uint8_t> loud(2000, 0xF0), quiet(2000, 0x80);
	AGOS::RawSound raw(&_mixer, keep(soundFile({ rawSound(loud), rawSound(quiet) }, true)), 0, true);
	Audio::SoundHandle h;
	raw.playSound(1, 0, &h, Audio::Unsigned, -5000);
	EXPECT_TRUE(_mixer.isSoundIDActive(1));
	// The volume of the whole sounds is always full.
	EXPECT_GT(mixPeak(), 20000);
	_mixer.stopAll();

	AGOS::VocSound voc(&_mixer, keep(soundFile({ vocSound(loud, 11025), { 'C', 'r' } })), 0, false);
	voc.playSound(1, 0, &h, Audio::Unsigned, 0);
	EXPECT_TRUE(_mixer.isSoundIDActive(1));
	EXPECT_GT(mixPeak(), 20000);
	_mixer.stopAll();
	// A damaged sound plays nothing and the game goes on.
	voc.playSound(2, 0, &h, 0, 0);
	EXPECT_FALSE(_mixer.isSoundIDActive(2));
}

// A VOC sound that cannot be read plays nothing; the warning names the
// condition that failed and where.
TEST_F(AgosSoundFileTest, AnUnreadableVocSoundSaysWhichConditionFailed) {
	AGOS::VocSound voc(&_mixer, keep(soundFile({ vocSound(std::vector<uint8_t>(200, 0xF0), 11025), { 'C', 'r' } })), 0, false);
	Audio::SoundHandle h;
	testing::internal::CaptureStderr();
	voc.playSound(2, 0, &h, 0, 0);
	const std::string warned = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(_mixer.isSoundIDActive(2));
	EXPECT_NE(std::string::npos, warned.find("Assertion failed buffer (engines/agos/sound, ")) << warned;
}

TEST_F(AgosSoundFileTest, ARawSoundLongerThanItsPlaceIsCutAtTheNextSound) {
	std::vector<uint8_t> lying = rawSound(std::vector<uint8_t>(100, 0xF0));
	lying[1] = 0x7F;  // announces about 8 MB
	AGOS::RawSound raw(&_mixer, keep(soundFile({ lying, rawSound({ 0x80 }) }, true)), 0, true);
	Audio::SoundHandle h;
	raw.playSound(1, 0, &h, Audio::Unsigned, 0);
	ASSERT_TRUE(_mixer.isSoundIDActive(1));
	EXPECT_GT(mixPeak(), 20000);
	// 100 samples at 22050 Hz are over within one mixing pass.
	mixPeak();
	EXPECT_FALSE(_mixer.isSoundIDActive(1));
}

// A pan of p hundredths of a decibel leaves the quieter speaker 10^(-|p|/2000)
// of the sound, which the balance gives as (127 - |balance|) / 127.
TEST_F(AgosSoundFileTest, VolumesAndPansComeOnTheMixersScale) {
	struct Case {
		int in, volume, balance;
	} cases[] = {
		{ 0, 255, 0 }, { 300, 255, 37 }, { -1500, 45, -104 }, { -10000, 0, -127 },
		{ -20000, 0, -127 }, { 10000, 255, 127 }, { 2000, 255, 114 }, { -1, 255, 0 },
	};
	for (const Case &c : cases) {
		int v = c.in, p = c.in;
		AGOS::convertVolume(v);
		AGOS::convertPan(p);
		EXPECT_EQ(c.volume, v) << c.in;
		EXPECT_EQ(c.balance, p) << c.in;
	}
}

} // namespace
