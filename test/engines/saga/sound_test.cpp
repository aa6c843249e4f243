/*
 * Plays hand-made sample buffers through the engine's sound player and judges the result by what
 * the mixer puts out. mixPeak() calls the mixer directly, so sound time passes only as far as a
 * test mixes, and a sound ends once enough frames were drawn. The player takes over the samples of
 * a buffer it is given, even one it drops, so a test frees only a buffer it never plays. The last
 * test needs no engine and checks the volume steps alone.
 */
#include "engines/saga/sndres.h"
#include "engines/saga/sound.h"

#include "sound/audiostream.h"
#include "sound/mixer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/support/recording_midi_driver.h"

#include <stdlib.h>
#include <string.h>

using namespace SagaFixture;

namespace {

const int kRate = 22050;

// A buffer as the sound resources hand it over: samples from malloc.
Saga::SoundBuffer soundBuffer(const Bytes &samples, int bits, bool isSigned, bool stereo = false, bool bigEndian = false) {
	Saga::SoundBuffer b;
	b.frequency = kRate;
	b.sampleBits = bits;
	b.stereo = stereo;
	b.isSigned = isSigned;
	b.isBigEndian = bigEndian;
	b.size = (uint32)samples.size();
	// An empty buffer still gets one byte, because malloc(0) may return null.
	b.buffer = (byte *)malloc(samples.size() ? samples.size() : 1);
	if (!samples.empty())
		memcpy(b.buffer, samples.data(), samples.size());
	return b;
}

// The loudest output sample of the next ms milliseconds of mixing.
int mixPeak(Audio::Mixer *mixer, int ms = 10) {
	// Two values for each stereo frame: 10 ms are 220 frames, 440 values and 880 bytes. The time
	// holds as long as the mixer's output runs at kRate.
	std::vector<int16> out(kRate * ms / 1000 * 2);
	Audio::Mixer::mixCallback(mixer, (byte *)out.data(), (int)out.size() * 2);
	int peak = 0;
	// Each value is widened to int first, since the magnitude of -32768 doesn't fit an int16.
	for (int16 v : out)
		peak = std::max(peak, std::abs((int)v));
	return peak;
}

class SagaSoundChannelsTest : public SagaEngineTest {
protected:
	void SetUp() override {
		engine = startRow(0);
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		mixer = sagaSystem().getMixer();
		// Both types start at full volume, so that the peaks measured by the tests depend only on
		// the sound and on what the test itself changes.
		mixer->setVolumeForSoundType(Audio::SFX, Audio::Mixer::kMaxMixerVolume);
		mixer->setVolumeForSoundType(Audio::Speech, Audio::Mixer::kMaxMixerVolume);
	}

	Saga::SagaEngine *engine = nullptr;
	Audio::Mixer *mixer = nullptr;
};

TEST_F(SagaSoundChannelsTest, TenSoundsPlayAnEleventhIsDroppedAndAnEndedSlotIsReused) {
	Saga::Sound &sound = *engine->_sound;
	// One short effect among nine that loop for ever.
	Saga::SoundBuffer shortOne = soundBuffer(Bytes(22, 0xC0), 8, false);
	// This sound and the nine loops take all ten slots. Its 22 samples last about 1 ms.
	sound.playSound(shortOne, 64, false);
	for (int i = 0; i < 9; ++i) {
		Saga::SoundBuffer looping = soundBuffer(Bytes(100, 0xC0), 8, false);
		sound.playSound(looping, 64, true);
	}
	Saga::SoundBuffer eleventh = soundBuffer(Bytes(100, 0xC0), 8, false);
	expectWarning([&] { sound.playSound(eleventh, 64, true); }, "Sound::getHandle(): Too many sound handles");
	EXPECT_EQ(nullptr, eleventh.buffer) << "the dropped sound's samples are freed";
	Saga::SoundBuffer voice = soundBuffer(Bytes(100, 0xC0), 8, false);
	// A voice draws on the same ten slots as the effects, so it is refused as well.
	expectWarning([&] { sound.playVoice(voice); }, "Too many sound handles");

	mixPeak(mixer);  // the short effect ends
	mixPeak(mixer);
	Saga::SoundBuffer again = soundBuffer(Bytes(100, 0xC0), 8, false);
	// The ended effect's slot is free again, while the nine loops still hold theirs.
	expectWarning([&] { sound.playVoice(again); }, "");

	sound.stopAll();
	EXPECT_FALSE(mixer->hasActiveChannelOfType(Audio::SFX));
	EXPECT_EQ(0, mixPeak(mixer));
}

TEST_F(SagaSoundChannelsTest, EffectsAndVoicesShareTheEffectsVolume) {
	Saga::Sound &sound = *engine->_sound;
	// 2000 samples outlast the seven mixes of 220 frames made below, 1540 in all, so silence there
	// is never the voice running out.
	Saga::SoundBuffer voice = soundBuffer(Bytes(2000, 0xC0), 8, false);
	sound.playVoice(voice);
	mixer->setVolumeForSoundType(Audio::Speech, 0);
	EXPECT_GT(mixPeak(mixer), 8000) << "the speech volume alone does not reach a voice";
	mixer->setVolumeForSoundType(Audio::SFX, 0);
	EXPECT_EQ(0, mixPeak(mixer));
	mixer->setVolumeForSoundType(Audio::SFX, Audio::Mixer::kMaxMixerVolume);

	sound.pauseSpeech();
	EXPECT_EQ(0, mixPeak(mixer));
	sound.pauseSound();
	sound.resumeSound();
	EXPECT_EQ(0, mixPeak(mixer)) << "resuming effects leaves voices paused";
	sound.resumeSpeech();
	EXPECT_GT(mixPeak(mixer), 8000);
	sound.stopSound();
	EXPECT_GT(mixPeak(mixer), 8000) << "stopping effects leaves the voice";
	sound.stopSpeech();
	EXPECT_EQ(0, mixPeak(mixer));

	// Effect volumes are doubled onto the mixer's scale; those past its top
	// play at the top rather than wrapping round to silence.
	struct Case { int volume; int least; int most; } cases[] = {
		{ 0, 0, 0 }, { 32, 4000, 4200 }, { 127, 16000, 16500 }, { 128, 16000, 16500 }, { 200, 16000, 16500 },
	};
	// 0xC0 lies 0x40 above the unsigned middle 0x80, which makes 0x4000, or 16384, in 16 bits.
	// Volume 32 doubles to 64, a quarter of the scale, and gives about 4096. Volume 128 doubles to
	// 256, which would be 0 if it were kept in a byte.
	for (const Case &c : cases) {
		Saga::SoundBuffer effect = soundBuffer(Bytes(2000, 0xC0), 8, false);
		sound.playSound(effect, c.volume, false);
		const int peak = mixPeak(mixer);
		EXPECT_GE(peak, c.least) << c.volume;
		EXPECT_LE(peak, c.most) << c.volume;
		sound.stopSound();
	}
}

TEST_F(SagaSoundChannelsTest, TheSampleFormatOfTheBufferReachesTheMixer) {
	Saga::Sound &sound = *engine->_sound;
	// 0x4000 in the buffer's format: the mixer's output then is about 0x4000
	// at full volume, and a misread format gives another level or sign.
	struct Case { const char *name; Bytes samples; int bits; bool isSigned, stereo, bigEndian; byte flags; } cases[] = {
		{ "8-bit unsigned mono", Bytes(2000, 0xC0), 8, false, false, false, 0x21 },
		{ "8-bit signed mono", Bytes(2000, 0x40), 8, true, false, false, 0x20 },
		{ "16-bit little-endian", { 0x00, 0x40, 0x00, 0x40 }, 16, true, false, false, 0x26 },
		{ "16-bit big-endian stereo", { 0x40, 0x00, 0x40, 0x00 }, 16, true, true, true, 0x2A },
	};
	for (Case &c : cases) {
		if (c.bits == 16) {
			// The copy is needed because a vector can't insert a range of its own elements. With
			// 500 more copies the sound has 2004 bytes, longer than one mix in mono and in stereo.
			Bytes frame = c.samples;
			for (int i = 0; i < 500; ++i)
				c.samples.insert(c.samples.end(), frame.begin(), frame.end());
		}
		Saga::SoundBuffer b = soundBuffer(c.samples, c.bits, c.isSigned, c.stereo, c.bigEndian);
		// The flags are asked for before playSound(), which takes the samples over.
		EXPECT_EQ(c.flags, Saga::Sound::rawFlags(b, false)) << c.name;
		sound.playSound(b, 127, false);
		const int peak = mixPeak(mixer);
		EXPECT_GE(peak, 16000) << c.name;
		EXPECT_LE(peak, 16500) << c.name;
		sound.stopSound();
	}
	Saga::SoundBuffer loop = soundBuffer(Bytes(4, 0), 16, true, true, false);
	EXPECT_EQ(0x6E, Saga::Sound::rawFlags(loop, true));
	// This buffer went only to rawFlags() and was never played, so it is still the test's to free.
	free(loop.buffer);
}

TEST(SagaSoundVolume, TheOptionStepsScaleToTheMixersVolume) {
	TestSystem &system = sagaSystem();
	Audio::Mixer *mixer = system.getMixer();
	// A step is worth 25, so 4 gives 100 and 9 gives 225; step 10 gives the full 255 rather than
	// 250.
	struct Case { int step; int volume; } cases[] = { { 10, 255 }, { 4, 100 }, { 0, 0 }, { 9, 225 } };
	for (const Case &c : cases) {
		Saga::Sound sound(nullptr, mixer, c.step);
		EXPECT_EQ(c.volume, mixer->getVolumeForSoundType(Audio::SFX)) << c.step;
		EXPECT_EQ(c.volume, mixer->getVolumeForSoundType(Audio::Speech)) << c.step;
	}
}

} // End of anonymous namespace
