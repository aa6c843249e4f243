// The engine's sound: the effect queue of 32 slots, speech lines and the
// mix of two music tracks.

#include <gtest/gtest.h>

#include "engines/sword2/logic.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "sound/mixer.h"
#include "test/engines/sword2/audio_writer.h"
#include "test/engines/sword2/game_files.h"
#include "test/support/test_system.h"

#include <string>
#include <vector>

using namespace Sword2Fixture;
using Sword2::Sound;

namespace {

const uint32 kEffect = 1200;

class Sword2SoundTest : public ::testing::Test {
protected:
	Sword2::Sword2Engine *start() {
		_rig.files.game.resource(kEffect) = wavResource(std::vector<int16>(22050, 3000));
		_rig.afterWrite = [](const TempDir &d) {
			d.writeFile("music1.clu", plainAudioCluster({ {}, cluSamples(8000, 200000), cluSamples(-8000, 200000),
			                                              cluSamples(100, 200000) }));
			d.writeFile("speech1.clu", plainAudioCluster({ {}, cluSamples(500, 5000) }));
		};
		Sword2::Sword2Engine *e = _rig.start();
		EXPECT_NE(nullptr, e);
		_sound = e ? e->_sound : nullptr;
		return e;
	}

	Rig _rig;
	Sound *_sound = nullptr;
};

} // End of anonymous namespace

TEST_F(Sword2SoundTest, EffectsTakeTheFirstFreeSlotOfThirtyTwo) {
	Sword2::Sword2Engine *e = start();
	for (int i = 0; i < 32; i++) {
		_sound->queueEffect(kEffect, Sword2::kEffectSpot, 0, 16, 0);
		EXPECT_EQ(i, globalVar(e, 1));
	}
	e->_logic->setVar(1, 777);
	testing::internal::CaptureStderr();
	_sound->queueEffect(kEffect, Sword2::kEffectSpot, 0, 16, 0);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("No free slot in FX queue"));
	// A full queue gives no slot: the script's result stays as it was.
	EXPECT_EQ(777, globalVar(e, 1));
	_sound->clearEffectQueue(false);
	EXPECT_EQ(0u, _sound->effect(0).resource);
}

TEST_F(Sword2SoundTest, VolumesPansAndDelaysAreScaled) {
	start();
	struct Case {
		int type, delay, volume, pan;
		bool reverse;
		uint16 slotDelay;
		uint8 slotVolume;
		int8 slotPan;
	} cases[] = {
		{ Sword2::kEffectSpot, 3, 16, -16, false, 3, 255, -127 },
		{ Sword2::kEffectSpot, 0, 8, 0, false, 0, 127, 0 },
		{ Sword2::kEffectRandom, 5, 16, 16, true, 60, 255, -127 },
	};
	for (const Case &c : cases) {
		_sound->setReverseStereo(c.reverse);
		_sound->queueEffect(kEffect, c.type, c.delay, c.volume, c.pan);
		const Sword2::EffectSlot &slot = _sound->effect(0);
		EXPECT_EQ(c.slotDelay, slot.delay);
		EXPECT_EQ(c.slotVolume, slot.volume);
		EXPECT_EQ(c.slotPan, slot.pan);
		EXPECT_EQ(0, _sound->stopEffect(0));
	}
	_sound->setReverseStereo(false);
	_sound->queueEffect(kEffect, Sword2::kEffectSpot, 0, 4, 8);
	EXPECT_EQ(0, _sound->setEffectVolumeAndPan(0, 20, 255));
	EXPECT_EQ(255, _sound->effect(0).volume);
	EXPECT_EQ(63, _sound->effect(0).pan);
	// Slots that hold nothing, or lie outside the queue, answer so.
	EXPECT_EQ(Sword2::RDERR_FXNOTOPEN, _sound->stopEffect(5));
	EXPECT_EQ(Sword2::RDERR_FXNOTOPEN, _sound->stopEffect(40));
	EXPECT_EQ(Sword2::RDERR_FXNOTOPEN, _sound->stopEffect(-1));
	EXPECT_EQ(Sword2::RDERR_FXNOTOPEN, _sound->setEffectVolumeAndPan(32, 8, 0));
	EXPECT_EQ(255, _sound->effect(0).volume);
}

TEST_F(Sword2SoundTest, ASpotEffectPlaysAfterItsDelayAndFreesItsSlot) {
	Sword2::Sword2Engine *e = start();
	Audio::Mixer *mixer = sword2System().getMixer();
	_sound->queueEffect(kEffect, Sword2::kEffectSpot, 2, 16, 0);
	_sound->runEffectQueue();
	_sound->runEffectQueue();
	EXPECT_FALSE(mixer->isSoundHandleActive(_sound->effect(0).handle));
	_sound->runEffectQueue();
	EXPECT_EQ(Sword2::kEffectSpotPlaying, _sound->effect(0).kind);
	EXPECT_TRUE(mixer->isSoundHandleActive(_sound->effect(0).handle));
	EXPECT_EQ(Sword2::RDERR_FXALREADYOPEN,
	          _sound->playFX(const_cast<Audio::SoundHandle *>(&_sound->effect(0).handle), nullptr, 0, 0, 0, false,
	                         Audio::SFX));
	mixer->stopHandle(_sound->effect(0).handle);
	_sound->runEffectQueue();
	EXPECT_EQ(0u, _sound->effect(0).resource);
	(void)e;
}

TEST_F(Sword2SoundTest, SpeechPlaysFromTheClusterOfTheDisc) {
	start();
	EXPECT_EQ(Sword2::RDERR_SPEECHNOTPLAYING, _sound->stopSpeech());
	EXPECT_EQ(Sword2::RDERR_INVALIDID, _sound->playCompSpeech(7, 16, 0));
	EXPECT_EQ(0, _sound->playCompSpeech(1, 16, 0));
	EXPECT_EQ(1, _sound->speechPlaying());
	EXPECT_EQ(0, _sound->isSpeechQuiet());
	_sound->muteSpeech(true);
	EXPECT_EQ(1, _sound->isSpeechQuiet());
	EXPECT_EQ(0, _sound->stopSpeech());
	EXPECT_EQ(0, _sound->speechPlaying());
}

TEST_F(Sword2SoundTest, TwoTracksCrossFadeAndAThirdPushesOneOut) {
	start();
	EXPECT_EQ(0, _sound->streamCompMusic(1, true));
	EXPECT_EQ(1u, _sound->loopingMusicId());
	std::vector<int16> mix(22050 * 4);
	// Four seconds: the fade-in is done.
	_sound->readSamples(mix.data(), (int)mix.size());
	EXPECT_EQ(8000, mix.back());
	EXPECT_EQ(0, _sound->streamCompMusic(2, false));
	EXPECT_EQ(0u, _sound->loopingMusicId());
	EXPECT_GT(_sound->musicFade(0), 0);
	EXPECT_LT(_sound->musicFade(1), 0);
	// Halfway through the cross-fade the two cancel out, but for the block
	// the old track had decoded before its fade began (4096 of 66150
	// samples of the fade: 500 of 8000).
	_sound->readSamples(mix.data(), 22050 * 3 / 2);
	EXPECT_NEAR(0, mix[22050 * 3 / 2 - 1], 500);
	// A third while one fades out and one fades in: the nearer to silence goes.
	EXPECT_EQ(0, _sound->streamCompMusic(3, false));
	EXPECT_TRUE(_sound->musicSlotUsed(0));
	EXPECT_TRUE(_sound->musicSlotUsed(1));
	// A track that is not there.
	_sound->stopMusic(true);
	EXPECT_EQ(Sword2::RDERR_MUSIC_NOT_FOUND, _sound->streamCompMusic(9, true));
	EXPECT_FALSE(_sound->musicSlotUsed(0));
}

// The music mixer is one mono stream at the clusters' rate on the mixer,
// which it never leaves: silence and a finished track do not end it.
TEST_F(Sword2SoundTest, TheMusicMixerIsAMonoStreamThatNeverEnds) {
	start();
	Audio::AudioStream *mixerStream = _sound;
	EXPECT_FALSE(mixerStream->isStereo());
	EXPECT_EQ(22050, mixerStream->getRate());
	EXPECT_FALSE(mixerStream->endOfData());
	EXPECT_FALSE(mixerStream->endOfStream());
	EXPECT_EQ(0, _sound->streamCompMusic(3, false));
	std::vector<int16> mix(22050 * 12);
	for (int pass = 0; pass < 2; pass++)
		_sound->readSamples(mix.data(), (int)mix.size());
	EXPECT_FALSE(_sound->musicSlotUsed(0) || _sound->musicSlotUsed(1)) << "the track has ended";
	EXPECT_FALSE(mixerStream->endOfData());
	EXPECT_FALSE(mixerStream->endOfStream());
}

TEST_F(Sword2SoundTest, MutedOrPausedMusic) {
	start();
	_sound->muteMusic(true);
	EXPECT_EQ(0, _sound->streamCompMusic(1, true));
	EXPECT_EQ(1u, _sound->loopingMusicId());
	EXPECT_FALSE(_sound->musicSlotUsed(0));
	_sound->muteMusic(false);
	_sound->streamCompMusic(1, true);
	_sound->pauseMusic();
	std::vector<int16> mix(100, 77);
	EXPECT_EQ(0, _sound->readSamples(mix.data(), 100));
	EXPECT_EQ(77, mix[0]);
	_sound->resumeMusic();
	EXPECT_EQ(100, _sound->readSamples(mix.data(), 100));
	EXPECT_GT(_sound->musicSecondsRemaining(), 0);
}

TEST_F(Sword2SoundTest, MutedEffectsStaySilentAndReversedStereoFlipsQueuedPans) {
	start();
	Audio::Mixer *mixer = sword2System().getMixer();
	_sound->queueEffect(kEffect, Sword2::kEffectLooped, 0, 16, 8);
	_sound->queueEffect(kEffect, Sword2::kEffectSpot, 5, 16, -16);
	_sound->setReverseStereo(true);
	EXPECT_EQ(-63, _sound->effect(0).pan);
	EXPECT_EQ(127, _sound->effect(1).pan);
	// Setting the same state again changes nothing.
	_sound->setReverseStereo(true);
	EXPECT_EQ(-63, _sound->effect(0).pan);
	_sound->setReverseStereo(false);

	// Muted, a looped effect's start plays nothing but the slot moves on.
	_sound->muteEffects(true);
	_sound->runEffectQueue();
	EXPECT_EQ(Sword2::kEffectLoopedPlaying, _sound->effect(0).kind);
	EXPECT_FALSE(mixer->isSoundHandleActive(_sound->effect(0).handle));
	EXPECT_TRUE(_sound->isEffectsMuted());
	_sound->muteEffects(false);
	_sound->clearEffectQueue(true);
	for (int i = 0; i < 2; i++)
		EXPECT_EQ(0u, _sound->effect(i).resource);
}
