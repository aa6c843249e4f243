// The sound manager: voices, effects and the ambience of each game, from
// the sound files it finds at start or is given later, and the WAV images
// of the later games played from memory.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/file.h"
#include "engines/agos/agos.h"
#include "engines/agos/sound.h"
#include "sound/mixer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/mixer_probe.h"
#include "test/engines/agos/sound_writer.h"
#include "common/stream.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace AGOSFixture;

namespace {

// A square wave of that many samples and height.
std::vector<int16> tone(size_t samples, int16 height) {
	std::vector<int16> out(samples);
	for (size_t i = 0; i < samples; i++)
		out[i] = (i / 10) % 2 ? height : (int16)-height;
	return out;
}

class AgosSoundManagerTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		_system.setOutputSampleRate(22050);
		_system.setMixer(&_mixer);
	}
	void TearDown() override {
		_sound.reset();
		_mixer.stopAll();
		_system.setMixer(nullptr);
	}

	AGOS::Sound *start(int gameId, int platform = -1) {
		_engine = makeEngine(&_system, releaseRow(gameId, platform));
		if (!_engine)
			return nullptr;
		_sound.reset(new AGOS::Sound(_engine.get(), _engine->soundFileNames(), &_mixer));
		return _sound.get();
	}

	int mixPeak(int frames = 256) { return AGOSFixture::mixPeak(_mixer, frames); }

	TestSystem _system;
	Audio::Mixer _mixer;
	TempGameDir _dir{ "agos-sound" };
	std::unique_ptr<AGOS::AGOSEngine> _engine;
	std::unique_ptr<AGOS::Sound> _sound;
};

TEST_F(AgosSoundManagerTest, TheLineThatPlaysIsNotStartedAgain) {
	_dir.writeFile("SIMON.wav", soundFile({ wavSound(tone(1000, 10000), 22050), wavSound(tone(1000, 10000), 22050) }));
	AGOS::Sound *s = start(AGOS::kGameIdSimon1Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, s);
	ASSERT_TRUE(s->hasVoiceFile());
	s->playVoice(1);
	EXPECT_TRUE(s->isVoiceActive());
	mixPeak(600);
	s->playVoice(1);
	mixPeak(600);
	mixPeak(16);
	EXPECT_FALSE(s->isVoiceActive()) << "the first start ran to its end";
	s->playVoice(2);
	EXPECT_TRUE(s->isVoiceActive());
	// A number beyond the file's table plays nothing.
	s->stopVoice();
	s->playVoice(7);
	EXPECT_FALSE(s->isVoiceActive());
}

TEST_F(AgosSoundManagerTest, StoppingAllSoundsStopsTheSpeechButNotThePuzzlePacksMusic) {
	const struct {
		int gameId, platform;
		const char *file;
		bool stillPlaying;
	} cases[] = {
		{ AGOS::kGameIdSimon1Talkie, Common::kPlatformPC, "SIMON.wav", false },
		{ AGOS::kGameIdDimp, -1, "MUSIC", true },
	};
	for (const auto &c : cases) {
		_dir.writeFile(c.file, soundFile({ wavSound(tone(20000, 10000), 22050), wavSound(tone(20000, 10000), 22050) }));
		_engine = makeEngine(&_system, releaseRow(c.gameId, c.platform));
		ASSERT_NE(nullptr, _engine) << c.gameId;
		_engine->sound()->playVoice(1);
		ASSERT_TRUE(_engine->sound()->isVoiceActive()) << c.gameId;
		_engine->vc29_stopAllSounds();
		EXPECT_EQ(c.stillPlaying, _engine->sound()->isVoiceActive()) << c.gameId;
		_engine.reset();
	}
}

TEST_F(AgosSoundManagerTest, ThePuzzlePacksFirstVoicesRepeatTheNextQuieter) {
	std::vector<std::vector<uint8_t>> sounds;
	for (int i = 1; i <= 12; i++)
		sounds.push_back(wavSound(tone(300, 20000), 22050));
	_dir.writeFile("MUSIC", soundFile(sounds));
	AGOS::Sound *s = start(AGOS::kGameIdDimp);
	ASSERT_NE(nullptr, s);
	s->playVoice(3);
	const int quiet = mixPeak(1000);
	EXPECT_TRUE(s->isVoiceActive()) << "sound 4 repeats after sound 3";
	s->stopVoice();
	s->playVoice(11);
	const int loud = mixPeak(1000);
	EXPECT_TRUE(s->isVoiceActive());
	// -1500 hundredths of a decibel are 45 of 255.
	EXPECT_NEAR(loud * 45 / 255, quiet, loud / 20);
}

TEST_F(AgosSoundManagerTest, TheAmbienceKeepsPlayingThroughAPause) {
	_dir.writeFile("SIMON.wav", soundFile({ wavSound(tone(100, 1000), 22050) }));
	_dir.writeFile("EFFECTS.voc", soundFile({ vocSound(std::vector<uint8_t>(500, 0xF0), 22050),
		vocSound(std::vector<uint8_t>(500, 0xC0), 22050) }));
	AGOS::Sound *s = start(AGOS::kGameIdSimon1Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, s);
	ASSERT_TRUE(s->hasEffectsFile());
	s->playAmbient(1);
	EXPECT_TRUE(_mixer.isSoundIDActive(1));
	// It loops: still there after several times its length.
	mixPeak(2000);
	EXPECT_TRUE(_mixer.isSoundIDActive(1));
	s->ambientPause(true);
	EXPECT_FALSE(_mixer.isSoundIDActive(1));
	EXPECT_EQ(1u, s->ambientSound());
	s->ambientPause(false);
	EXPECT_TRUE(_mixer.isSoundIDActive(1));
	// The wanted sound is not started again, even after it was stopped.
	_mixer.stopID(1);
	s->playAmbient(1);
	EXPECT_FALSE(_mixer.isSoundIDActive(1));
	s->playAmbient(2);
	EXPECT_TRUE(_mixer.isSoundIDActive(2));

	s->effectsPause(true);
	s->playEffects(1);
	EXPECT_FALSE(_mixer.isSoundIDActive(1));
	s->effectsPause(false);
	s->playEffects(1);
	EXPECT_TRUE(_mixer.isSoundIDActive(1));
	s->stopAllSfx();
	EXPECT_FALSE(_mixer.hasActiveChannelOfType(Audio::SFX) && _mixer.isSoundIDActive(2));
}

TEST_F(AgosSoundManagerTest, Simon2FindsEachVoiceInItsFile) {
	// voices.idx: voice 1 in voices1.dat, voice 2 in voices2.dat.
	const std::vector<uint8_t> first = wavSound(tone(400, 9000), 22050);
	std::vector<uint8_t> file1(30, 0);
	file1.reserve(file1.size() + first.size());
	file1.insert(file1.end(), first.begin(), first.end());
	_dir.writeFile("voices1.dat", file1);
	_dir.writeFile("voices2.dat", wavSound(tone(400, 9000), 22050));
	ByteWriter idx;
	idx.be16(1).be32(30).be16(2).be32(0);
	_dir.writeFile("voices.idx", idx.bytes());
	AGOS::Sound *s = start(AGOS::kGameIdSimon2Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, s);
	EXPECT_TRUE(s->hasVoiceFile());
	s->playVoice(1);
	EXPECT_TRUE(s->isVoiceActive());
	EXPECT_GT(mixPeak(), 5000);
	s->playVoice(2);
	EXPECT_TRUE(s->isVoiceActive());
	// There is no voice 0 nor one past the index.
	s->stopVoice();
	s->playVoice(0);
	s->playVoice(3);
	EXPECT_FALSE(s->isVoiceActive());
}

// Simon 2 keeps each table's effects inside the game file: WAV sounds on
// Windows, VOC on DOS, behind a table at the place the loader gives. Taking
// them stops every sound, and the game file stays the engine's.
TEST_F(AgosSoundManagerTest, Simon2PlaysTheEffectsInsideItsGameFile) {
	struct Case {
		int platform;
		bool wav;
	} cases[] = { { Common::kPlatformWindows, true }, { Common::kPlatformPC, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.platform);
		const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdSimon2Talkie, c.platform);
		ASSERT_NE(nullptr, row);
		_engine = makeEngine(&_system, row);
		_sound.reset(new AGOS::Sound(_engine.get(), _engine->soundFileNames(), &_mixer));
		const std::vector<uint8_t> loud = c.wav ? wavSound(tone(3000, 16000), 22050)
		                                        : vocSound(std::vector<uint8_t>(3000, 0xF0), 22050);
		std::vector<uint8_t> game(100, 0x55);
		const std::vector<uint8_t> effects = soundFile({ loud, loud });
		game.insert(game.end(), effects.begin(), effects.end());
		Common::MemoryReadStream gameFile(game.data(), (uint32)game.size());
		Audio::SoundHandle other;
		const uint32 rawSize = 4000;
		byte *raw = (byte *)malloc(rawSize);
		memset(raw, 0xF0, rawSize);
		_mixer.playRaw(Audio::SFX, &other, raw, rawSize, 8000, Audio::Unsigned | Audio::AutoFree, 77);
		_sound->loadSfxTable(&gameFile, 100);
		EXPECT_FALSE(_mixer.isSoundIDActive(77)) << "every sound stops";
		_sound->playEffects(1);
		EXPECT_TRUE(_mixer.isSoundIDActive(1));
		EXPECT_GT(mixPeak(), 8000);
		// A second table replaces the first; neither closes the game file.
		_sound->loadSfxTable(&gameFile, 100);
		_sound->playEffects(2);
		EXPECT_TRUE(_mixer.isSoundIDActive(2));
		_sound.reset();
		EXPECT_EQ(game.size(), gameFile.size());
		gameFile.seek(0);
		EXPECT_EQ(0x55, gameFile.readByte());
		_mixer.stopAll();
		_engine.reset();
	}
}

TEST_F(AgosSoundManagerTest, WavImagesPlayFromMemoryWithTheirPanAndVolume) {
	AGOS::Sound *s = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, s);
	const std::vector<uint8_t> image = wavSound(tone(2000, 16000), 22050);
	s->playEffectsData(image.data(), (uint32)image.size(), 5, -10000, 0);
	std::vector<int16> out(2 * 256, 0);
	Audio::Mixer::mixCallback(&_mixer, (byte *)out.data(), (int)out.size() * 2);
	int left = 0, right = 0;
	for (size_t i = 0; i < out.size(); i += 2) {
		left = std::max(left, abs(out[i]));
		right = std::max(right, abs(out[i + 1]));
	}
	EXPECT_GT(left, 8000);
	EXPECT_LT(right, 200) << "a pan of -10000 silences the right speaker";

	s->playSoundLoopData(image.data(), (uint32)image.size(), 6, 0, 0);
	mixPeak(5000);
	EXPECT_TRUE(_mixer.isSoundIDActive(6)) << "the sound loop repeats";
	s->stopSoundLoop();
	EXPECT_FALSE(_mixer.isSoundIDActive(6));
}

TEST_F(AgosSoundManagerTest, AWavImageInMemoryPlaysToItsLastSample) {
	// The RIFF chunk's length leaves out its own eight header bytes: the
	// image is those and that many more, the last samples included.
	AGOS::Sound *s = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, s);
	const std::vector<uint8_t> image = wavSound(std::vector<int16>(1000, 12000), 22050);
	s->playEffectsData(image.data(), (uint32)image.size(), 5, 0, 0);
	mixPeak(996);
	EXPECT_GT(mixPeak(4), 5000);
	mixPeak(16);
	EXPECT_FALSE(_mixer.isSoundIDActive(5));
}

TEST_F(AgosSoundManagerTest, TheFeebleFilesOpensOneVoiceFilePerDisc) {
	_dir.writeFile("VOICES1.wav", soundFile({ wavSound(tone(100, 1000), 22050) }));
	AGOS::Sound *s = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, s);
	EXPECT_FALSE(s->hasVoiceFile()) << "nothing before the first disc";
	s->switchVoiceFile(_engine->soundFileNames(), 0);
	EXPECT_FALSE(s->hasVoiceFile());
	s->switchVoiceFile(_engine->soundFileNames(), 1);
	EXPECT_TRUE(s->hasVoiceFile());
	s->playVoice(1);
	EXPECT_TRUE(s->isVoiceActive());
	// The disc already open: the line goes on.
	s->switchVoiceFile(_engine->soundFileNames(), 1);
	EXPECT_TRUE(s->isVoiceActive());
}

// A voice or effects file that the game asks for and that is not there
// stops the game with the file's name; so does an image that is no WAV.
TEST_F(AgosSoundManagerTest, AMissingSoundFileIsFatal) {
	ByteWriter idx;
	idx.be16(4).be32(0);
	_dir.writeFile("voices.idx", idx.bytes());
	AGOS::Sound *simon2 = start(AGOS::kGameIdSimon2Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, simon2);
	EXPECT_DEATH(simon2->playVoice(1), "playVoice: Can't load voice file voices4.dat");
	EXPECT_DEATH(simon2->readVoiceFile("SPEECH.RAW"), "readVoiceFile: Can't load voice file SPEECH.RAW");
	EXPECT_DEATH(simon2->readSfxFile("EFFECTS.RAW"), "readSfxFile: Can't load sfx file EFFECTS.RAW");
	const std::vector<byte> notWav(64, 0x11);
	EXPECT_DEATH(simon2->playEffectsData(notWav.data(), (uint32)notWav.size(), 1, 0, 0),
		"playSoundData: Not a valid WAV data");
	AGOS::Sound *feeble = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, feeble);
	EXPECT_DEATH(feeble->switchVoiceFile(_engine->soundFileNames(), 2), "switchVoiceFile: Can't load voice file VOICES2.wav");
}

} // namespace

namespace {

// A sprite script's raw effect: 8-bit samples at 8000 Hz, unsigned on the
// PC (0x80 is silence) and signed elsewhere (0x80 is the lowest value); a
// new one does not stop the one before; with the effects switched off
// nothing starts.
TEST_F(AgosSoundManagerTest, RawEffectsPlayInTheSampleFormOfTheirPlatform) {
	struct Case {
		int platform;
		byte sample;
		bool loud;
	} cases[] = {
		{ Common::kPlatformPC, 0x80, false }, { Common::kPlatformPC, 0xF0, true },
		{ Common::kPlatformAmiga, 0x80, true }, { Common::kPlatformAmiga, 0x00, false },
	};
	for (const Case &c : cases) {
		AGOS::Sound *s = start(AGOS::kGameIdElvira1, c.platform);
		ASSERT_NE(nullptr, s) << c.platform;
		std::vector<byte> samples(4000, c.sample);
		s->playRawData(samples.data(), 3, (uint32)samples.size());
		samples.assign(samples.size(), 0x55);  // the sound keeps its own copy
		EXPECT_TRUE(_mixer.isSoundIDActive(3));
		EXPECT_EQ(c.loud, mixPeak(200) > 10000) << c.platform << " " << (int)c.sample;
		_mixer.stopAll();
	}
	AGOS::Sound *s = start(AGOS::kGameIdElvira1, Common::kPlatformPC);
	ASSERT_NE(nullptr, s);
	const std::vector<byte> samples(4000, 0xF0);
	s->playRawData(samples.data(), 3, (uint32)samples.size());
	s->playRawData(samples.data(), 4, (uint32)samples.size());
	EXPECT_TRUE(_mixer.isSoundIDActive(3)) << "the first goes on";
	EXPECT_TRUE(_mixer.isSoundIDActive(4));
	_mixer.stopAll();
	s->effectsPause(true);
	s->playRawData(samples.data(), 5, (uint32)samples.size());
	EXPECT_FALSE(_mixer.isSoundIDActive(5));
}

} // namespace
