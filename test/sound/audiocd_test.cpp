#include "sound/audiocd.h"

#include "common/file.h"
#include "common/str.h"
#include "sound/mixer.h"
#include "test/support/sound_fixtures.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Audio;

namespace {

// The manager is created once per program; these tests share one system
// and mixer with it (the last test brings in others of its own).
struct SoundWorld {
	TestSystem *system;
	Mixer *mixer;
};

SoundWorld &world() {
	static SoundWorld w = [] {
		SoundWorld made;
		made.system = new TestSystem();
		made.system->setOutputSampleRate(11025);
		made.mixer = new Mixer();
		made.system->setMixer(made.mixer);
		return made;
	}();
	return w;
}

class AudioCDTest : public testing::Test {
protected:
	AudioCDTest() : _system(*world().system), _mixer(*world().mixer) {
		Common::File::addDefaultDirectory(Common::String(_dir.path().c_str()));
	}
	~AudioCDTest() override {
		AudioCD.stop();
		_mixer.stopAll();
		Common::File::resetDefaultDirectories();
	}

	// Mixes in passes of 1024 frames until the track stops or limit frames
	// have gone; returns the frames mixed while it played and whether any
	// pass had different left and right samples.
	size_t mixUntilStopped(size_t limit, bool *differentSides = nullptr) {
		std::vector<int16> buf(1024 * 2);
		size_t frames = 0;
		while (frames < limit && AudioCD.isPlaying()) {
			Mixer::mixCallback(&_mixer, (byte *)buf.data(), (int)buf.size() * 2);
			frames += 1024;
			for (size_t i = 0; differentSides && i < buf.size(); i += 2)
				*differentSides = *differentSides || buf[i] != buf[i + 1];
		}
		return frames;
	}

	// Mixes until the track stops or limit frames have gone; returns the
	// frames up to the last one that sounded. The Ogg fixture plays at the
	// output rate, so this is the track's length to the frame.
	size_t soundingFrames(size_t limit) {
		std::vector<int16> buf(256 * 2);
		size_t frames = 0, sounding = 0;
		while (frames < limit && AudioCD.isPlaying()) {
			Mixer::mixCallback(&_mixer, (byte *)buf.data(), (int)buf.size() * 2);
			for (size_t i = 0; i < buf.size(); i += 2) {
				if (buf[i] != 0 || buf[i + 1] != 0)
					sounding = frames + i / 2 + 1;
			}
			frames += 256;
		}
		return sounding;
	}

	TestSystem &_system;
	Mixer &_mixer;
	TempDir _dir{ "sound" };
};

TEST_F(AudioCDTest, PlaysTwoDigitTrackFileOnceToTheEnd) {
	_dir.writeFile("track05.mp3", readSoundFixture(SOUND_FIXTURE_MP3));
	const int cdPlays = _system.cd().playCount;
	AudioCD.play(5, 1, 0, 0);
	EXPECT_TRUE(AudioCD.isPlaying());
	EXPECT_TRUE(_mixer.hasActiveChannelOfType(Music));
	EXPECT_EQ(cdPlays, _system.cd().playCount) << "no call to the drive";

	// 3.2 s of 22050 Hz sound at 11025 Hz output.
	// An MP3 file adds its encoder's delay and padding, under 90 ms here.
	size_t frames = soundingFrames(20 * 11025);
	EXPECT_GE((double)frames, 3.2 * 11025);
	EXPECT_LE((double)frames, 3.29 * 11025);
	EXPECT_FALSE(AudioCD.isPlaying());

	AudioCD.update();
	AudioCDManager::Status st = AudioCD.getStatus();
	EXPECT_FALSE(st.playing);
	EXPECT_EQ(5, st.track);
	EXPECT_EQ(0, st.start);
	EXPECT_EQ(0, st.duration);
	EXPECT_EQ(1, st.numLoops);
}

TEST_F(AudioCDTest, FindsNamesInOrder) {
	// track1.ogg, track1.mp3, track01.ogg, track01.mp3: the Ogg file is
	// stereo with different sides, the MP3 mono.
	struct Case {
		std::vector<const char *> files;
		bool stereo;
	} cases[] = {
		{{"track7.ogg", "track7.mp3"}, true},
		{{"track7.mp3", "track07.ogg"}, false},
		{{"track07.ogg", "track07.mp3"}, true},
		{{"track07.mp3"}, false},
	};
	for (const Case &c : cases) {
		TempDir dir("sound");
		Common::File::resetDefaultDirectories();
		Common::File::addDefaultDirectory(Common::String(dir.path().c_str()));
		for (const char *name : c.files) {
			const bool ogg = std::string(name).find(".ogg") != std::string::npos;
			dir.writeFile(name, readSoundFixture(ogg ? SOUND_FIXTURE_OGG : SOUND_FIXTURE_MP3));
		}
		AudioCD.play(7, 1, 0, 0);
		ASSERT_TRUE(AudioCD.isPlaying()) << c.files[0];
		bool different = false;
		mixUntilStopped(4096, &different);
		EXPECT_EQ(c.stereo, different) << c.files[0];
		AudioCD.stop();
		EXPECT_FALSE(AudioCD.isPlaying());
	}
}

TEST_F(AudioCDTest, FramesBecomeMillisecondsAndLoopCounts) {
	_dir.writeFile("track3.ogg", readSoundFixture(SOUND_FIXTURE_OGG));
	struct Case {
		int numLoops, startFrame, duration;
		double seconds;  // 0: still playing after 8 s
	} cases[] = {
		{0, 75, 0, 1.0},     // once from 1000 ms
		{1, 0, 75, 1.0},     // 75 frames = 1000 ms
		{2, 75, 38, 1.0133}, // 38 frames = 506 ms, twice
		{1, 120, 0, 0.4},    // 1600 ms to the end at 2000 ms
		{-1, 0, 0, 0},       // for ever
		{-1, 30, 30, 0},
	};
	for (const Case &c : cases) {
		AudioCD.play(3, c.numLoops, c.startFrame, c.duration);
		ASSERT_TRUE(AudioCD.isPlaying()) << c.numLoops << "/" << c.startFrame;
		size_t frames = soundingFrames(8 * 11025);
		if (c.seconds == 0) {
			EXPECT_TRUE(AudioCD.isPlaying()) << c.numLoops << "/" << c.startFrame;
		} else if (c.duration == 0) {
			// To the end of the file: within a few milliseconds.
			EXPECT_NEAR(c.seconds * 11025, (double)frames, 30) << c.numLoops << "/" << c.startFrame;
		} else {
			// A window is ended between two reads of the decoder, which
			// gives at most one packet (1024 frames here) at a time: never
			// early, and at most that late at each pass.
			const int passes = c.numLoops > 0 ? c.numLoops : 1;
			EXPECT_GE((double)frames, c.seconds * 11025 - 30) << c.numLoops << "/" << c.startFrame;
			EXPECT_LE((double)frames, c.seconds * 11025 + passes * 1024) << c.numLoops << "/" << c.startFrame;
		}
		AudioCDManager::Status st = AudioCD.getStatus();
		EXPECT_EQ(c.numLoops, st.numLoops);
		EXPECT_EQ(c.startFrame, st.start);
		EXPECT_EQ(c.duration, st.duration);
		AudioCD.stop();
		EXPECT_FALSE(AudioCD.isPlaying());
		EXPECT_FALSE(_mixer.hasActiveChannelOfType(Music));
	}
}

// Frame counts from a game's data (a CD track list) may be as large as
// they come; the range is kept as given and the track file is asked for
// from far past its end, which ends the track at once.
TEST_F(AudioCDTest, FramesOfAnySizeBecomeMillisecondsWithoutOverflow) {
	_dir.writeFile("track3.ogg", readSoundFixture(SOUND_FIXTURE_OGG));
	AudioCD.play(3, 1, 0x7FFFFF00, 0x7FFFFF00);
	mixUntilStopped(4 * 11025);
	EXPECT_FALSE(_mixer.hasActiveChannelOfType(Music));
	AudioCDManager::Status st = AudioCD.getStatus();
	EXPECT_EQ(0x7FFFFF00, st.start);
	EXPECT_EQ(0x7FFFFF00, st.duration);
}

TEST_F(AudioCDTest, ZeroLoopsFromFrameZeroDoesNothing) {
	_dir.writeFile("track3.ogg", readSoundFixture(SOUND_FIXTURE_OGG));
	AudioCD.play(3, -1, 0, 0);
	ASSERT_TRUE(AudioCD.isPlaying());
	const int cdPlays = _system.cd().playCount;
	AudioCD.play(4, 0, 0, 0);
	EXPECT_TRUE(AudioCD.isPlaying()) << "the playing track goes on";
	EXPECT_EQ(3, AudioCD.getStatus().track);
	EXPECT_EQ(cdPlays, _system.cd().playCount);
}

TEST_F(AudioCDTest, NewRequestReplacesEmulatedTrack) {
	_dir.writeFile("track1.ogg", readSoundFixture(SOUND_FIXTURE_OGG));
	_dir.writeFile("track2.mp3", readSoundFixture(SOUND_FIXTURE_MP3));
	AudioCD.play(1, -1, 0, 0);
	AudioCD.play(2, -1, 0, 0);
	EXPECT_TRUE(AudioCD.isPlaying());
	// Only the second track's channel is left: mixed, it is mono.
	bool different = false;
	mixUntilStopped(4096, &different);
	EXPECT_FALSE(different);
	_mixer.stopAll();
	EXPECT_FALSE(AudioCD.isPlaying()) << "a music channel, stopped with the others";
}

struct CDStateCounts {
	int plays, stops;
};

TEST_F(AudioCDTest, WithoutFileTheDrivePlays) {
	_system.setCDAvailable(true);
	const CDStateCounts before = {_system.cd().playCount, _system.cd().stopCount};
	AudioCD.play(9, 2, 10, 20);
	EXPECT_EQ(before.plays + 1, _system.cd().playCount);
	EXPECT_EQ(9, _system.cd().track);
	EXPECT_EQ(2, _system.cd().numLoops) << "the caller's loop count, not adjusted";
	EXPECT_EQ(10, _system.cd().startFrame);
	EXPECT_EQ(20, _system.cd().duration);
	EXPECT_TRUE(AudioCD.isPlaying());
	EXPECT_FALSE(_mixer.hasActiveChannelOfType(Music));

	AudioCDManager::Status st = AudioCD.getStatus();
	EXPECT_TRUE(st.playing);
	EXPECT_EQ(9, st.track);

	AudioCD.stop();
	EXPECT_EQ(before.stops + 1, _system.cd().stopCount);
	EXPECT_FALSE(AudioCD.isPlaying());
}

// Each request stops only the kind of playback the last one started.
TEST_F(AudioCDTest, EmulatedTrackLeavesTheDriveAlone) {
	_system.setCDAvailable(true);
	AudioCD.play(9, 1, 0, 0);
	ASSERT_TRUE(_system.cd().playing);
	const int stops = _system.cd().stopCount;

	_dir.writeFile("track2.mp3", readSoundFixture(SOUND_FIXTURE_MP3));
	AudioCD.play(2, 1, 0, 0);
	EXPECT_TRUE(_mixer.hasActiveChannelOfType(Music));
	EXPECT_TRUE(_system.cd().playing) << "the drive's track goes on";
	EXPECT_EQ(stops, _system.cd().stopCount);

	AudioCD.stop();
	EXPECT_FALSE(_mixer.hasActiveChannelOfType(Music));
	EXPECT_EQ(stops, _system.cd().stopCount);
	// Now nothing is emulated: the next stop goes to the drive.
	AudioCD.stop();
	EXPECT_EQ(stops + 1, _system.cd().stopCount);
	EXPECT_FALSE(_system.cd().playing);
}

// Each engine brings its own mixer: the manager plays through whichever the
// system has now, and forgets a track whose mixer was replaced, never
// touching that mixer again (the sanitizer catches a use after free).
TEST_F(AudioCDTest, FollowsTheMixerOfTheSystem) {
	_dir.writeFile("track05.mp3", readSoundFixture(SOUND_FIXTURE_MP3));
	Mixer *later = new Mixer();
	_system.setMixer(later);
	AudioCD.play(5, 1, 0, 0);
	EXPECT_TRUE(later->hasActiveChannelOfType(Music));
	EXPECT_FALSE(_mixer.hasActiveChannelOfType(Music));
	EXPECT_TRUE(AudioCD.isPlaying());

	_system.setMixer(&_mixer);
	delete later;
	EXPECT_FALSE(AudioCD.isPlaying()) << "its mixer is gone";
	AudioCD.update();
	AudioCD.stop();
	AudioCD.play(5, 1, 0, 0);
	EXPECT_TRUE(_mixer.hasActiveChannelOfType(Music));
	EXPECT_TRUE(AudioCD.isPlaying());

	// A system without a mixer asks its drive.
	_system.setMixer(nullptr);
	const int plays = _system.cd().playCount;
	AudioCD.play(5, 1, 0, 0);
	EXPECT_EQ(plays + 1, _system.cd().playCount);
	AudioCD.stop();
	_system.setMixer(&_mixer);
}

} // End of anonymous namespace
