/*
 * Tests the sound classes against a small data file that each test writes for itself, from the
 * choice of class down to the samples that leave the mixer. writeGame must come first, because it
 * creates the resource that the sound is built on. Samples move only when a test calls mix, or on
 * the timer tick that makePC(true) installs for the time the game waits. The tests that loop over
 * cases let the sound go at the end of each round, before the next one is built.
 */
#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "common/timer.h"
#include "engines/queen/input.h"
#include "engines/queen/music.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"
#include "sound/mixer.h"
#include "test/engines/queen/fixture.h"
#include "test/support/engine_env.h"
#include "test/support/byte_writer.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/sound_fixtures.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

using namespace QueenFixture;

namespace {

// Where the demo's QUEEN.JAS holds its version id.
const size_t kDemoJasVersionOffset = 72104;

// A music file of count empty songs: enough numbers to queue.
std::vector<byte> emptyMusicFile(uint16 count) {
	ByteWriter w;
	w.le16(count);
	// Each entry holds the offset just past the table, where the file ends, so no song has any
	// data. With 200 songs that is 2 + 4 * 200 = 802. The upper half is written as 0, so the
	// offset has to fit in 16 bits.
	const uint32 end = 2 + 4 * count;
	for (int i = 0; i < count; ++i)
		w.le16(end & 0xFFFF).le16(0);
	return w.bytes();
}

// A ".SB" entry: the version at offset 2, a header of headerSize bytes of
// 0x00 (loud negative samples if they were played), then count samples of
// 0xC0.
std::vector<byte> sbEntry(uint16 version, uint32 headerSize, uint32 count) {
	ByteWriter w;
	w.le16(0).le16(version);
	// Four bytes are already written, so headerSize must be at least 4; a smaller one would wrap
	// round, as it is unsigned.
	w.fill(0, headerSize - 4);
	w.fill(0xC0, count);
	return w.bytes();
}

class QueenSoundTest : public ::testing::Test {
protected:
	void SetUp() override {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		resetEngineEnvironment(_game.path());
		conf.set("sfx_volume", 200);
		conf.set("speech_volume", 150);
		_mixer.reset(new Audio::Mixer());
		_sys.setMixer(_mixer.get());
	}
	void TearDown() override {
		// The sound goes before the resource and input it holds pointers to. The tick is removed
		// and the system's mixer cleared while the fixture still exists, since the tick calls back
		// into it and _mixer is destroyed before _sys.
		_sound.reset();
		_resource.reset();
		_input.reset();
		_sys.getTimerManager()->removeTimerProc(&mixTick);
		_sys.setMixer(nullptr);
		Common::File::resetDefaultDirectories();
	}

	// A data file of the version with the default entries and these.
	void writeGame(const char *version, const std::vector<Entry> &extra, byte compression = 0) {
		std::vector<Entry> entries = defaultEntries(version);
		// The demo's version id lies at another offset, so for PE100 the first default entry gets
		// a table file built for that offset.
		if (strcmp(version + 2, "100") == 0)
			entries[0].data = jasFile(version, kDemoJasVersionOffset);
		entries.insert(entries.end(), extra.begin(), extra.end());
		entries.push_back({ "AQ.RL", emptyMusicFile(200) });
		entries.push_back({ "AQ8.RL", emptyMusicFile(200) });
		_game.writeRebuilt(version, entries, compression);
		_resource.reset(new Queen::Resource());
	}

	// A PC sound object whose music goes to a recording driver.
	template <class T>
	T *makePC(bool withInput = false) {
		if (withInput) {
			_input.reset(new Queen::Input(Common::EN_ANY, &_sys));
			// The mixer plays while the game waits, 10 ms per timer tick.
			_sys.getTimerManager()->installTimerProc(&mixTick, 10000, this);
		}
		T *s = new T(_mixer.get(), _resource.get(), _input.get(), nullptr, new RecordingMidiDriver(), false);
		_sound.reset(s);
		return s;
	}

	static void mixTick(void *refCon) {
		QueenSoundTest *t = static_cast<QueenSoundTest *>(refCon);
		// A hundredth of the output rate is 10 ms of sound, the period the tick is installed with,
		// so the mixer keeps pace with the clock.
		t->mix(t->_sys.getOutputSampleRate() / 100);
	}

	// frames of stereo output.
	std::vector<int16> mix(size_t frames) {
		std::vector<int16> out(frames * 2);
		Audio::Mixer::mixCallback(_mixer.get(), (byte *)out.data(), (int)frames * 4);
		return out;
	}

	// The order matters: members are destroyed from the last to the first, so the sound goes
	// before the input, the resource and the mixer.
	QueenGameDir _game;
	TestSystem _sys;
	std::unique_ptr<Audio::Mixer> _mixer;
	std::unique_ptr<Queen::Resource> _resource;
	std::unique_ptr<Queen::Input> _input;
	std::unique_ptr<Queen::Sound> _sound;
};

// The platform decides before the compression does: the Amiga file has type 1 and still gets the
// Amiga class. A type that cannot be played gives a silent sound and a warning, and the FLAC row
// holds for a build without FLAC support.
TEST_F(QueenSoundTest, CreationFollowsPlatformAndCompression) {
	struct Case {
		const char *version;
		byte compression;
		const char *kind;
		const char *warningText;
	} const cases[] = {
		{ "PEM10", 0, "SB", nullptr },
		{ "CEM10", 1, "MP3", nullptr },
		{ "CEM10", 2, "OGG", nullptr },
		{ "CEM10", 3, "Silent", "Using FLAC compressed datafile, but FLAC support not compiled in" },
		{ "CEM10", 9, "Silent", "Unknown compression type" },
		{ "aEM10", 1, "Amiga", nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.version) + " " + c.kind);
		writeGame(c.version, {}, c.compression);
		testing::internal::CaptureStderr();
		std::unique_ptr<Queen::Sound> s(
			Queen::Sound::makeSoundInstance(_mixer.get(), _resource.get(), nullptr, nullptr, _resource->getCompression()));
		const std::string err = testing::internal::GetCapturedStderr();
		const std::string kind = dynamic_cast<Queen::AmigaSound *>(s.get())    ? "Amiga"
		                         : dynamic_cast<Queen::SilentSound *>(s.get()) ? "Silent"
		                         : dynamic_cast<Queen::MP3Sound *>(s.get())    ? "MP3"
		                         : dynamic_cast<Queen::OGGSound *>(s.get())    ? "OGG"
		                         : dynamic_cast<Queen::SBSound *>(s.get())     ? "SB"
		                                                                       : "?";
		EXPECT_EQ(c.kind, kind);
		if (c.warningText) {
			EXPECT_NE(std::string::npos, err.find(c.warningText)) << err;
		}
		s.reset();
		_resource.reset();
	}
}

// The header is filled with 0x00 and the samples with 0xC0, so the sign of the output tells them
// apart. If 110 bytes were skipped where the header has 122, 12 zero bytes would play and come out
// as about 24 negative frames. An unknown version is read with a header of 110 bytes and a
// warning.
TEST_F(QueenSoundTest, SbSpeechSkipsTheHeaderOfItsVersion) {
	struct Case {
		uint16 version;
		uint32 headerSize;
		bool warns;
	} const cases[] = {
		{ 104, 110, false },
		{ 110, 122, false },
		{ 7, 110, true },
	};
	const uint32 kSamples = 441;  // 40 ms at 11025 Hz
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		writeGame("CEM10", { { "JOE012.SB", sbEntry(c.version, c.headerSize, kSamples) } });
		Queen::PCSound *s = makePC<Queen::SBSound>();
		testing::internal::CaptureStderr();
		// The space reads as the digit 0.
		s->playSpeech("JOE 12");
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.warns, err.find("Unhandled SB file version") != std::string::npos) << err;
		EXPECT_TRUE(s->speechSfxExists());
		EXPECT_TRUE(s->isSpeechActive());
		EXPECT_FALSE(s->isSfxActive());

		const std::vector<int16> out = mix(_sys.getOutputSampleRate() / 5);
		int loud = 0, negative = 0;
		for (size_t i = 0; i < out.size(); i += 2) {
			if (out[i] > 0)
				++loud;
			if (out[i] < 0)
				++negative;
		}
		// No header byte reached the output, and every sample did.
		EXPECT_EQ(0, negative);
		// The output runs at twice 11025 Hz, so 441 samples make about 882 frames; the 4 leaves
		// room for the ends of the rate conversion.
		EXPECT_NEAR(kSamples * 2, loud, 4);
		mix(16);  // the mixer lets go of a finished channel on its next pass
		EXPECT_FALSE(s->isSpeechActive());
		_sound.reset();
	}
}

TEST_F(QueenSoundTest, MissingOrDamagedEntriesPlayNothing) {
	// SHORT ends before the version field at offset 2, and HEADER has a full header with no
	// samples behind it.
	writeGame("CEM10", { { "SHORT.SB", { 0, 0 } },
	                     { "HEADER.SB", sbEntry(104, 110, 0) },
	                     { "GOOD.SB", sbEntry(104, 110, 100) } });
	Queen::PCSound *s = makePC<Queen::SBSound>();
	// A good entry plays first, which shows that the silence below comes from the entries and not
	// from the setup.
	s->playSpeech("GOOD");
	EXPECT_TRUE(s->speechSfxExists());
	s->stopSpeech();
	for (const char *name : { "NONE", "SHORT", "HEADER" }) {
		SCOPED_TRACE(name);
		testing::internal::CaptureStderr();
		s->playSpeech(name);
		testing::internal::GetCapturedStderr();
		EXPECT_FALSE(s->isSpeechActive());
	}
	// A missing entry tells the callers to show the text instead.
	s->playSpeech("NONE");
	EXPECT_FALSE(s->speechSfxExists());
}

TEST_F(QueenSoundTest, EffectsAndSpeechFollowTheirSwitches) {
	// Effect 1 is "116Bssss", effect 136 the last one.
	writeGame("CEM10", { { "116BSSSS.SB", sbEntry(104, 110, 100) },
	                     { "1034SSSS.SB", sbEntry(104, 110, 100) },
	                     { "JOE1.SB", sbEntry(104, 110, 100) } });
	struct Case {
		const char *what;
		bool sfxOn, speechOn;
		int sfx;
		const char *speech;
		bool sfxPlays, speechPlays;
	} const cases[] = {
		{ "first effect", true, true, 1, nullptr, true, false },
		{ "last effect", true, true, 136, nullptr, true, false },
		{ "effect 0", true, true, 0, nullptr, false, false },
		{ "effect past the table", true, true, 137, nullptr, false, false },
		{ "effects off", false, true, 1, nullptr, false, false },
		{ "speech", true, true, 0, "JOE1", false, true },
		{ "speech off", true, false, 0, "JOE1", false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Queen::PCSound *s = makePC<Queen::SBSound>();
		s->sfxToggle(c.sfxOn);
		s->speechToggle(c.speechOn);
		testing::internal::CaptureStderr();
		if (c.sfx >= 0)
			s->playSfx(c.sfx);
		if (c.speech)
			s->playSpeech(c.speech);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.sfxPlays, s->isSfxActive());
		EXPECT_EQ(c.speechPlays, s->isSpeechActive());
		_sound.reset();
	}
}

// 1103 samples at 11025 Hz last just over 100 ms. The second effect can start only once the mixer
// has finished the first, so playSfx(2) itself lets the clock run on, with mixTick feeding the
// mixer meanwhile.
TEST_F(QueenSoundTest, AnEffectWaitsForThePreviousOneToFinish) {
	writeGame("CEM10", { { "116BSSSS.SB", sbEntry(104, 110, 1103) },    // 100 ms
	                     { "105ASSSS.SB", sbEntry(104, 110, 110) },
	                     { "JOE1.SB", sbEntry(104, 110, 110) } });
	Queen::PCSound *s = makePC<Queen::SBSound>(true);
	const uint32 start = _sys.getMillis();
	s->playSfx(1);
	// Speech plays beside the effect without waiting for it.
	s->playSpeech("JOE1");
	EXPECT_EQ(start, _sys.getMillis());
	s->playSfx(2);
	EXPECT_GE(_sys.getMillis() - start, 100u);
	// The allowance of 30 ms covers the 10 ms steps of the tick and the further pass in which the
	// mixer drops a finished channel.
	EXPECT_LE(_sys.getMillis() - start, 130u);
	EXPECT_TRUE(s->isSfxActive());
}

TEST_F(QueenSoundTest, CompressedSpeechPlaysThroughItsDecoder) {
	struct Case {
		byte compression;
		const char *fixture;
	} const cases[] = {
		{ 1, SOUND_FIXTURE_MP3 },
		{ 2, SOUND_FIXTURE_OGG },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fixture);
		// The entry sits between two others, so the decoder must stop at its end.
		writeGame("CEM10", { { "AAA.SB", std::vector<byte>(300, 0x55) },
		                     { "JOE2.SB", readSoundFixture(c.fixture) },
		                     { "ZZZ.SB", std::vector<byte>(300, 0x55) } },
		          c.compression);
		std::unique_ptr<Queen::Sound> s(
			Queen::Sound::makeSoundInstance(_mixer.get(), _resource.get(), nullptr, nullptr, _resource->getCompression()));
		s->playSpeech("JOE2");
		ASSERT_TRUE(s->isSpeechActive());
		EXPECT_TRUE(s->speechSfxExists());
		const std::vector<int16> out = mix(_sys.getOutputSampleRate() / 2);
		int peak = 0;
		for (int16 v : out)
			peak = std::max(peak, std::abs((int)v));
		EXPECT_GT(peak, 2000);
		// Both fixtures last at least two seconds.
		EXPECT_TRUE(s->isSpeechActive());
		s->stopSpeech();
		EXPECT_FALSE(s->isSpeechActive());
		s.reset();
		_resource.reset();
	}
}

TEST_F(QueenSoundTest, VolumeSetsTheMixerAndTheMusic) {
	writeGame("PEM10", {});
	Queen::PCSound *s = makePC<Queen::SBSound>();
	s->setVolume(100);
	EXPECT_EQ(100, s->getVolume());
	EXPECT_EQ(100, s->music()->getVolume());
	// The PC sound passes the 100 to its music object and leaves the mixer's music volume at 256;
	// effects and speech have the values set in SetUp.
	EXPECT_EQ(256, _mixer->getVolumeForSoundType(Audio::Music));
	EXPECT_EQ(200, _mixer->getVolumeForSoundType(Audio::SFX));
	EXPECT_EQ(150, _mixer->getVolumeForSoundType(Audio::Speech));

	// The base class leaves the music to the mixer.
	Queen::AmigaSound amiga(_mixer.get(), _resource.get(), nullptr, nullptr);
	amiga.setVolume(90);
	EXPECT_EQ(90, _mixer->getVolumeForSoundType(Audio::Music));
}

TEST_F(QueenSoundTest, SongsStartTuneListsToggleTheVolumeOrPlayEffects) {
	// Song 28 names tune list 30, which is effect 122 ("1022ssss").
	writeGame("PEM10", { { "1022SSSS.SB", sbEntry(104, 110, 100) } });
	struct Case {
		int16 song;
		bool musicOn;
		// A tune list stores its songs counted from 1 and the queue counts from 0, so a stored 32
		// is queued as 31.
		uint16 firstQueued;  // 0: the queue stays empty
		int16 lastOverride;
		int volume;
		bool sfx;
	} const cases[] = {
		{ 1, true, 31, 1, 192, false },    // tune list 0: stored 32
		{ 6, true, 22, 6, 192, false },    // tune list 8: stored 23
		{ 4, true, 0, 0, 192, false },     // override 0
		{ 5, true, 0, 0, 96, false },      // override 2 halves the volume
		{ 14, true, 0, 0, 96, false },
		{ 165, true, 0, 0, 192, false },   // tune list 167 is an effect, missing here
		{ 28, true, 0, 0, 192, true },
		{ 28, false, 0, 0, 192, true },    // effects play with the music off
		{ 1, false, 0, 0, 192, false },
		{ 210, true, 0, 0, 192, false },   // no such song
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.song);
		// A new sound for each row brings the volume back to 192 and the last override to 0, so no
		// row sees what the one before did.
		Queen::PCSound *s = makePC<Queen::SBSound>();
		s->musicToggle(c.musicOn);
		testing::internal::CaptureStderr();
		s->playSong(c.song);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.firstQueued, s->music()->queueEntry(0));
		EXPECT_EQ(c.lastOverride, s->lastOverride());
		EXPECT_EQ(c.volume, s->music()->getVolume());
		EXPECT_EQ(c.sfx, s->isSfxActive());
		_sound.reset();
	}
}

TEST_F(QueenSoundTest, TheDemoUsesItsOwnTablesAndSong17Stops) {
	writeGame("PE100", {});
	Queen::PCSound *s = makePC<Queen::SBSound>();
	// Demo song 10 names demo tune list 12: stored 34.
	s->playSong(10);
	EXPECT_EQ(33, s->music()->queueEntry(0));
	EXPECT_EQ(0, s->music()->queueEntry(1));
	EXPECT_EQ(10, s->lastOverride());
	// Song 17 stops the music without becoming the last override, so a saved game would still name
	// song 10.
	s->playSong(17);
	EXPECT_FALSE(s->music()->isPlaying());
	EXPECT_EQ(10, s->lastOverride());
}

TEST_F(QueenSoundTest, TheLastOverrideTravelsInSavedGames) {
	writeGame("PEM10", {});
	Queen::PCSound *s = makePC<Queen::SBSound>();
	s->playSong(2);
	byte buf[4] = { 0xEE, 0xEE, 0xEE, 0xEE };
	byte *p = buf;
	s->saveState(p);
	EXPECT_EQ(buf + 2, p);
	// The value is stored as two bytes with the high one first, and p moves past them. The third
	// byte keeps its 0xEE, so nothing more was written.
	EXPECT_EQ(0, buf[0]);
	EXPECT_EQ(2, buf[1]);
	EXPECT_EQ(0xEE, buf[2]);

	Queen::SilentSound other(_mixer.get(), _resource.get(), nullptr, nullptr, new RecordingMidiDriver(), false);
	byte saved[2] = { 0xFF, 0xFE };  // -2
	p = saved;
	// 0xFFFE has to come back as a signed value, and the silent sound keeps this state as the
	// others do.
	other.loadState(1, p);
	EXPECT_EQ(saved + 2, p);
	EXPECT_EQ(-2, other.lastOverride());
}

} // namespace
