// The sound interface: the file lists, the engine's music operations and
// the wander score, and speech from VOC files and their compressed forms.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/kyra/sound.h"
#include "sound/mixer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/voice_writer.h"

#include <memory>
#include <string>
#include <vector>

namespace {

struct SoundTest : public ::testing::Test {
	NullSoundScope nullSound;  // first: before any engine is made
	SoundTest() : mixer(new Audio::Mixer()) { rig.system.setMixer(mixer.get()); }
	~SoundTest() override {
		rig.current.reset();
		rig.system.setMixer(nullptr);
	}
	Kyra::KyraEngine &start(Kyra::GameVariantFlags flags = KyraRig::flags()) {
		Kyra::KyraEngine &e = rig.started(flags);
		driver = static_cast<Kyra::SoundNullDriver *>(e.sound());
		return e;
	}
	// The mixer takes the platform that stands when it is made.
	KyraRig rig;
	std::unique_ptr<Audio::Mixer> mixer;
	Kyra::SoundNullDriver *driver = nullptr;
};

TEST_F(SoundTest, TheDriverStartsWithTheFileListOfThePlatform) {
	Kyra::KyraEngine &e = start();
	EXPECT_STREQ("INTRO", driver->soundFilename(0));
	EXPECT_STREQ("KYRAMISC", driver->soundFilename(9));
	EXPECT_STREQ("", driver->soundFilename(10));
	EXPECT_EQ(255, driver->getVolume());
	EXPECT_EQ(0, driver->loadedFile());
	e.snd_playTheme(3, 7);
	EXPECT_EQ(3, driver->loadedFile());
	EXPECT_EQ(7, driver->track());
	EXPECT_EQ(3, e.currentSoundFile());

	Kyra::GameVariantFlags towns = KyraRig::flags();
	towns.platform = Common::kPlatformFMTowns;
	rig.game.clear();
	start(towns);
	EXPECT_STREQ("TW_SCEN5.SFX", driver->soundFilename(5));
	EXPECT_STREQ("", driver->soundFilename(6));
}

TEST_F(SoundTest, TheWanderScorePicksThemeAndTrack) {
	Kyra::KyraEngine &e = start();
	// Command 5: theme file 2, track 2.
	e.snd_playWanderScoreViaMap(5, 0);
	EXPECT_EQ(2, driver->loadedFile());
	EXPECT_EQ(2, driver->track());
	EXPECT_EQ(5, e.lastScoreCommand());
	driver->haltTrack();
	e.snd_playWanderScoreViaMap(5, 0);
	EXPECT_EQ(-1, driver->track()) << "repeating the last command changes nothing";
	e.snd_playWanderScoreViaMap(5, 1);
	EXPECT_EQ(2, driver->track()) << "restart plays it again";

	// Command 1 fades every time and never changes the theme.
	e.snd_playWanderScoreViaMap(1, 0);
	e.snd_playWanderScoreViaMap(1, 0);
	EXPECT_EQ(2, driver->fadeOuts());
	EXPECT_EQ(2, e.currentSoundFile());
	EXPECT_EQ(1, e.lastScoreCommand());
	// Command 0 keeps the theme too and plays its track.
	e.snd_playWanderScoreViaMap(0, 0);
	EXPECT_EQ(2, e.currentSoundFile());
	EXPECT_EQ(0, driver->track());
	// Command 8: file 2, track 92; 55: file 6, track 11.
	e.snd_playWanderScoreViaMap(8, 0);
	EXPECT_EQ(92, driver->track());
	e.snd_playWanderScoreViaMap(55, 0);
	EXPECT_EQ(6, driver->loadedFile());
	EXPECT_EQ(11, driver->track());
	EXPECT_DEATH(e.snd_playWanderScoreViaMap(56, 0), "command\\*2\\+1 < ARRAYSIZE\\(soundTable\\)");
}

TEST_F(SoundTest, FmTownsPlaysCommandsAsTracks) {
	Kyra::GameVariantFlags towns = KyraRig::flags();
	towns.platform = Common::kPlatformFMTowns;
	Kyra::KyraEngine &e = start(towns);
	e.snd_playWanderScoreViaMap(56, 0);
	EXPECT_EQ(56, driver->track());
	driver->haltTrack();
	// Effect 49 is music command 56, played again although it was the last.
	e.snd_playSoundEffect(49);
	EXPECT_EQ(56, driver->track());
	EXPECT_EQ(-1, driver->lastEffect());
	e.snd_playWanderScoreViaMap(36, 0);
	EXPECT_EQ(16, driver->lastEffect());
	e.snd_playWanderScoreViaMap(0, 0);
	EXPECT_EQ(-1, driver->track());
	e.snd_playSoundEffect(12);
	EXPECT_EQ(12, driver->lastEffect());
}

// The engine's sound operations trace their names and arguments at level 9
// on the "Sound" channel and on the "Main" channel.
TEST_F(SoundTest, TheSoundOperationsTraceOnTheSoundAndMainChannels) {
	Kyra::KyraEngine &e = start();
	const int level = gDebugLevel;
	const uint32 mask = gEngineDebugMask;
	gDebugLevel = 9;
	for (uint32 channel : { (uint32)Kyra::kDebugSound, (uint32)Kyra::kDebugMain }) {
		gEngineDebugMask = channel;
		testing::internal::CaptureStdout();
		e.snd_playTheme(3, 7);
		e.snd_playSoundEffect(12);
		e.snd_playWanderScoreViaMap(5, 1);
		e.snd_playVoiceFile(7);
		e.snd_voiceWaitForFinish(false);
		e.snd_stopVoice();
		e.snd_voiceIsPlaying();
		const std::string out = testing::internal::GetCapturedStdout();
		for (const char *line : { "KyraEngine::snd_playTheme(3)", "KyraEngine::snd_playSoundEffect(12)",
		                          "KyraEngine::snd_playWanderScoreViaMap(5, 1)", "KyraEngine::snd_playVoiceFile(7)",
		                          "KyraEngine::snd_voiceWaitForFinish(0)", "KyraEngine::snd_stopVoice()",
		                          "KyraEngine::snd_voiceIsPlaying()" })
			EXPECT_NE(std::string::npos, out.find(line)) << line << " on channel " << channel;
	}
	gDebugLevel = level;
	gEngineDebugMask = mask;
}

TEST_F(SoundTest, VoicesPlayFromTheirFilesCompressedFirst) {
	rig.game.writeFile("007.VOC", vocVoice(4000));
	rig.game.writeFile("1234.VOC", vocVoice(4000));
	Kyra::KyraEngine &e = start();
	EXPECT_FALSE(e.snd_voiceIsPlaying());
	e.snd_playVoiceFile(7);
	EXPECT_TRUE(e.snd_voiceIsPlaying());
	e.snd_stopVoice();
	EXPECT_FALSE(e.snd_voiceIsPlaying());
	e.snd_playVoiceFile(1234);
	EXPECT_TRUE(e.snd_voiceIsPlaying());
	// A missing voice plays nothing and says nothing, and leaves the one
	// that plays.
	testing::internal::CaptureStderr();
	e.snd_playVoiceFile(8);
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
	EXPECT_TRUE(e.snd_voiceIsPlaying());
	e.snd_stopVoice();
	e.snd_playVoiceFile(8);
	EXPECT_FALSE(e.snd_voiceIsPlaying());
	EXPECT_DEATH(e.snd_playVoiceFile(9999), "id >= 0 && id < 9999");

	// An MP3 file of the voice is taken before the VOC file, a Vorbis file
	// before both: this one is no Vorbis data, so nothing plays.
	rig.game.writeFile("007.VO3", mp3Voice(40));
	rig.game.writeFile("007.VOC", std::vector<byte>(64, 1));
	e.snd_playVoiceFile(7);
	EXPECT_TRUE(e.snd_voiceIsPlaying());
	e.snd_playVoiceFile(8);
	EXPECT_FALSE(e.snd_voiceIsPlaying()) << "a voice read from its file stops before the file is closed";
	rig.game.writeFile("007.VOG", std::vector<byte>(64, 1));
	testing::internal::CaptureStderr();
	e.snd_playVoiceFile(7);
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(e.snd_voiceIsPlaying());
}

// A voice read from its compressed file as it plays ends with the driver
// that opened the file: the mixer, which lives on, never reads a file that
// went away with it (the engine's sounds stop only after its driver is
// gone).
TEST_F(SoundTest, AVoiceReadFromItsFileEndsWithItsDriver) {
	rig.game.writeFile("007.VO3", mp3Voice(400));
	Kyra::KyraEngine &e = start();
	Kyra::SoundNullDriver *sound = new Kyra::SoundNullDriver(&e, mixer.get());
	sound->voicePlay("007");
	ASSERT_TRUE(sound->voiceIsPlaying());
	delete sound;
	EXPECT_FALSE(mixer->hasActiveChannelOfType(Audio::Speech));
	std::vector<int16> out(4096);
	Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), (int)out.size() * 2);
}

// Without sound output a voice is read and dropped (the sanitizer build
// reports a stream left behind).
TEST(SoundWithoutOutputTest, AVoiceWithoutAMixerIsDropped) {
	KyraRig rig;
	rig.game.writeFile("007.VOC", vocVoice(4000));
	rig.game.writeFile("008.VO3", mp3Voice(10));
	Kyra::KyraEngine &e = rig.started();
	for (int voice : { 7, 8 }) {
		e.snd_playVoiceFile(voice);
		EXPECT_FALSE(e.snd_voiceIsPlaying()) << voice;
	}
}

TEST_F(SoundTest, ASkipEndsTheVoiceAndItsWait) {
	rig.game.writeFile("007.VOC", vocVoice(40000));
	Kyra::KyraEngine &e = start();
	e.snd_playVoiceFile(7);
	ASSERT_TRUE(e.snd_voiceIsPlaying());
	rig.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
	e.snd_voiceWaitForFinish(true);
	EXPECT_TRUE(e.skipRequested());
	EXPECT_FALSE(e.snd_voiceIsPlaying());
}

// A quit request ends every wait, the voice's too: neither form of the wait
// lets another tick pass once the player has asked to quit, and the voice is
// left to the shutdown.
TEST_F(SoundTest, AQuitRequestEndsTheVoiceWait) {
	rig.game.writeFile("007.VOC", vocVoice(4000));
	Kyra::KyraEngine &e = start();
	e.quitGame();
	for (bool ingame : { false, true }) {
		e.snd_playVoiceFile(7);
		ASSERT_TRUE(e.snd_voiceIsPlaying());
		int waits = 0;
		std::vector<int16> out(2048);
		// Mixing on each wait lets a wait that ignored the quit still end.
		rig.system.setDelayHook([&](uint) {
			++waits;
			Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), (int)out.size() * 2);
		});
		e.snd_voiceWaitForFinish(ingame);
		rig.system.setDelayHook(nullptr);
		EXPECT_EQ(0, waits) << ingame;
		EXPECT_TRUE(e.snd_voiceIsPlaying()) << ingame;
		e.snd_stopVoice();
	}
}

TEST(MixedSoundDriverTest, MusicAndEffectsGoToTheirDrivers) {
	KyraRig rig;
	Kyra::KyraEngine &e = rig.started();
	Kyra::SoundNullDriver *music = new Kyra::SoundNullDriver(&e, nullptr);
	Kyra::SoundNullDriver *sfx = new Kyra::SoundNullDriver(&e, nullptr);
	Kyra::MixedSoundDriver mixed(&e, nullptr, music, sfx);
	EXPECT_TRUE(mixed.init());
	mixed.setVolume(200);
	sfx->setVolume(50);
	EXPECT_EQ(200, mixed.getVolume());
	mixed.loadSoundFile(4);
	EXPECT_EQ(4, music->loadedFile());
	EXPECT_EQ(4, sfx->loadedFile());
	mixed.playTrack(3);
	mixed.playSoundEffect(9);
	mixed.beginFadeOut();
	EXPECT_EQ(3, music->track());
	EXPECT_EQ(-1, sfx->track());
	EXPECT_EQ(9, sfx->lastEffect());
	EXPECT_EQ(-1, music->lastEffect());
	EXPECT_EQ(1, music->fadeOuts());
	EXPECT_EQ(0, sfx->fadeOuts());

	// The settings switch the mixed driver; both halves follow it.
	mixed._musicEnabled = 0;
	mixed._sfxEnabled = false;
	mixed.playTrack(4);
	mixed.playSoundEffect(10);
	for (Kyra::Sound *half : { (Kyra::Sound *)music, (Kyra::Sound *)sfx }) {
		EXPECT_EQ(0, half->_musicEnabled);
		EXPECT_FALSE(half->_sfxEnabled);
	}
}

} // End of anonymous namespace
