// Effects and speech through a real mixer: which driver sound a script
// sound plays in which room and set-up, at what level, when the queue lets
// it, and the speech files it finds.

#include <gtest/gtest.h>

#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/sky.h"
#include "engines/sky/sound.h"
#include "sound/mixer.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdlib.h>
#include <string.h>

#include <memory>

using namespace SkyFixture;

namespace {

// Driver sound n: 2000 samples of 128 + 4n, a constant level that tells
// the sounds apart.
byte levelOf(int n) {
	// The highest sound in use, 29, gives 244 and still fits a byte; sound 0 sits at the middle
	// value 128 and would mix to silence.
	return (byte)(128 + 4 * n);
}

// SetUp() writes a small game folder and opens its disk, but leaves the Sound to the tests,
// because they differ in flags, version and first section. The engine state, the script variables
// and the effect queue are static and outlive a test, so a test has to start from known values.
class SkySoundTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
		Sky::SkyEngine::_state.flags = 0;
		memset(Sky::Logic::_scriptVariables, 0, sizeof(Sky::Logic::_scriptVariables));
		_system.setMixer(&_mixer);
		// Numbers 0 to 29 are filled while the section file gets the count 29, so the last effect
		// sits exactly on the limit that playSound() checks.
		std::vector<SoundEffect> effects(30);
		for (int n = 0; n < 30; n++) {
			effects[n].samples = Bytes(2000, levelOf(n));
			effects[n].rate = n == 3 ? 44100 : 11025;
		}
		effects[7].loopLength = 100;
		DataDisk d;
		// A section's file is 60203 + 4 x section: this one is section 1, the next line section 2.
		// Section 3 would be 60215, which the disk lacks on purpose.
		d.add(60203 + 4, soundSectionFile(effects, 29));
		d.add(60203 + 8, Bytes(300, 0));  // no known driver
		DataHeader h;
		d.add(50605, plainFile(h, Bytes(1000, 200)));
		// Four data bytes behind a normal header, whose little-endian size at bytes 12 and 13 is
		// then overwritten with 10.
		Bytes shortSpeech = plainFile(h, Bytes(4, 200));
		shortSpeech[12] = 10;  // a total below the header
		shortSpeech[13] = 0;
		d.add(50606, shortSpeech);
		// 20905 is 5 x 4096 + 425, so it is text 425 of section 5, and the file number leaves 4530
		// as that section's base.
		d.add(54955, plainFile(h, Bytes(20000, 200)));  // text 20905
		d.add(50608, plainFile(h, Bytes(20000, 200)));
		writeGame(_dir, d, nullptr);
		// Whatever the disk prints while it opens is captured and dropped.
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
	}
	void TearDown() override {
		// The Sound was given plain pointers to the disk and the mixer, so it has to go before
		// either of them.
		_sound.reset();
		_disk.reset();
		_system.setMixer(nullptr);
	}

	// Loads section 1 as well, since playSound() is silent until a section is there.
	void open(uint8 fxVolume) {
		_sound.reset(new Sky::Sound(&_mixer, _disk.get(), fxVolume));
		_sound->switchSection(1);
	}
	// The mixed level of 10 ms of sound.
	int level() {
		// 110 stereo frames; element 200 is the left sample of frame 100. A call also moves the
		// mixer on by those 110 frames, so the tests use level() as their clock too.
		int16 buf[2 * 110];
		Audio::Mixer::mixCallback(&_mixer, (byte *)buf, sizeof(buf));
		return abs(buf[200]);
	}

	// Members are destroyed in reverse order, so the folder outlasts the disk that was opened from
	// it.
	TempGameDir _dir{ "sky-sound" };
	TestSystem _system{ 320, 200 };
	Audio::Mixer _mixer;
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::Sound> _sound;
};

TEST_F(SkySoundTest, ScriptSoundsPlayTheirRoomsDriverSound) {
	open(255);
	struct Case {
		uint32 script, screen, flags;
		int driverSound;  // -1: silence
		int volume;
	};
	// The first row must stay an audible sound 15 at volume 127, because its measured level
	// becomes the reference for the rows after it.
	const Case cases[] = {
		{ 278, 25, 0, 15, 127 },                   // the substitute row
		{ 278, 25, Sky::FLAG_ADLIB, 15, 127 },
		{ 278, 15, 0, 4, 127 },
		{ 278, 6, Sky::FLAG_ROLAND, 4, 60 },
		{ 278, 8, 0, -1, 0 },                      // not one of its rooms
		{ 260, 3, Sky::FLAG_ADLIB, 19, 60 },       // 60 x 255 / 256 = 59
		{ 256, 0, Sky::FLAG_ROLAND, 5, 100 },
		{ 256, 0, Sky::FLAG_ADLIB, 5, 50 },
		{ 255, 0, 0, -1, 0 },                      // below the script sounds
		{ 274, 200, 0, -1, 0 },                    // a silent row
	};
	int reference = 0;
	for (const Case &c : cases) {
		// Flags and room choose the row and the volume, so they are set before startFx().
		Sky::SkyEngine::_state.flags = c.flags;
		Sky::Logic::_scriptVariables[Sky::SCREEN] = c.screen;
		// Without this a silent row would still hear the sound of the row before.
		_sound->stopFx();
		_sound->startFx(c.script, 0);
		const int l = level();
		if (c.driverSound < 0) {
			EXPECT_EQ(0, l) << c.script << " in room " << c.screen;
			continue;
		}
		EXPECT_TRUE(_mixer.isSoundIDActive(0));
		// The level is the sample's distance from the middle times the
		// volume: against driver sound 15 at volume 127 x 255 / 256.
		if (!reference)
			reference = l;
		// Sound 4 at volume 60: 16 / 60 of the distance, and 60 x 255 / 256 cut to 59 against 126,
		// which makes about an eighth of the reference. The inner division is done in integers on
		// purpose, to lose the same fraction.
		const double expected = reference * (4.0 * c.driverSound / 60.0) * ((c.volume * 255 / 256) / 126.0);
		// The fixed 2 covers rounding on quiet sounds, where 3 % would be less than one step.
		EXPECT_NEAR(expected, l, 2 + expected * 0.03) << c.script << " in room " << c.screen;
	}
}

TEST_F(SkySoundTest, QueuedEffectsWaitTheirFrames) {
	open(255);
	_sound->startFx(292, 1);  // flags 0x83
	_sound->serviceFxQueue();
	_sound->serviceFxQueue();
	EXPECT_FALSE(_mixer.isSoundIDActive(1));
	_sound->serviceFxQueue();
	EXPECT_TRUE(_mixer.isSoundIDActive(1)) << "on the third frame";
	for (int i = 0; i < 5; i++)
		_sound->startFx(292, 0);
	// A slot is taken while its count is not 0. The effect started above has given its slot back,
	// so four of the five fit.
	int waiting = 0;
	for (const Sky::QueuedFx &q : Sky::Sound::_fxQueue)
		waiting += q.count != 0;
	EXPECT_EQ(4, waiting) << "the fifth is dropped";

	_sound->switchSection(1);
	for (const Sky::QueuedFx &q : Sky::Sound::_fxQueue)
		EXPECT_EQ(0, q.count) << "a new section clears the queue";

	// A saved effect packs the volume in the high byte and the sound number in the low one: 0x5A15
	// is sound 0x15 at volume 0x5A.
	_sound->_savedFx[0] = 0x5A15;
	_sound->_savedFx[1] = Sky::Sound::kNoSavedFx;
	_sound->replaySavedEffects();
	// Set between the replay and the section change: without the flag switchSection() would empty
	// the queue again, as it did above.
	Sky::SkyEngine::_state.flags = Sky::FLAG_GAME_RESTORED;
	_sound->switchSection(1);
	EXPECT_EQ(1, Sky::Sound::_fxQueue[0].count) << "kept for a restored game";
	EXPECT_EQ(0x15, Sky::Sound::_fxQueue[0].fxNo);
	EXPECT_EQ(0x5A, Sky::Sound::_fxQueue[0].volume);
	_sound->serviceFxQueue();
	EXPECT_TRUE(_mixer.isSoundIDActive(0));
	Sky::SkyEngine::_state.flags = 0;
}

TEST_F(SkySoundTest, EffectsLoopOrEndAndLimitTheirRate) {
	open(255);
	_sound->playSound(7, 127, 0);
	_sound->playSound(8, 127, 1);
	// 30 calls mix 3300 frames, so an effect of 2000 samples is over unless it loops.
	for (int i = 0; i < 30; i++)
		level();  // 300 ms: more than the 2000 samples at 11025 Hz
	EXPECT_TRUE(_mixer.isSoundIDActive(0)) << "loop length 100: goes on";
	EXPECT_FALSE(_mixer.isSoundIDActive(1)) << "loop length 0: once";
	_sound->playSound(3, 127, 1);  // 44100 in the table
	// 15 calls mix 1650 frames: less than the 2000 the sound lasts at 11025 Hz, more than the 500
	// it would last at 44100 Hz.
	for (int i = 0; i < 15; i++)
		level();
	EXPECT_TRUE(_mixer.isSoundIDActive(1)) << "played at 11025, it lasts 181 ms, not 45";
	_sound->playSound(29, 127, 0);
	EXPECT_TRUE(_mixer.isSoundIDActive(0)) << "the file's count itself plays";
	// Sound 29 is still playing on this channel, so the check also shows that a refused number
	// silences the channel.
	_sound->playSound(30, 127, 0);
	EXPECT_FALSE(_mixer.isSoundIDActive(0)) << "above the count: ignored";
	// Section 2 holds zeros without a signature. The exit happens in a child process, so the test
	// itself goes on.
	EXPECT_EXIT(_sound->switchSection(2), ::testing::ExitedWithCode(1), "Unknown sounddriver version!");
}

TEST_F(SkySoundTest, TheFirstDemoKeepsItsDriverSignatureElsewhere) {
	std::vector<SoundEffect> effects(2);
	for (SoundEffect &e : effects)
		e.samples = Bytes(2000, 200);
	struct Case {
		uint32 version;
		uint8 section;
		uint32 signatureAt;
		bool known;
	};
	const Case cases[] = {
		{ 109, 0, 0x78, true }, { 109, 1, 0x7C, true }, { 109, 1, 0x7E, false },
		{ 267, 0, 0x7E, true }, { 368, 2, 0x7E, true }, { 368, 2, 0x7C, false },
	};
	for (const Case &c : cases) {
		// Both are dropped before the folder is rewritten, so that neither still works on the
		// files of the case before.
		_sound.reset();
		_disk.reset();
		DataDisk d;
		d.add((uint16)(60203 + 4 * c.section), soundSectionFile(effects, 2, c.signatureAt));
		writeGame(_dir, d, nullptr);
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		Sky::SkyEngine::_state.dataVersion = c.version;
		_sound.reset(new Sky::Sound(&_mixer, _disk.get(), 255));
		if (!c.known) {
			EXPECT_EXIT(_sound->switchSection(c.section), ::testing::ExitedWithCode(1), "Unknown sounddriver version!")
			    << c.version << " " << (int)c.section;
			continue;
		}
		_sound->switchSection(c.section);
		_sound->playSound(1, 127, 0);
		EXPECT_TRUE(_mixer.isSoundIDActive(0)) << c.version << " " << (int)c.section;
	}
	Sky::SkyEngine::_state.dataVersion = 368;
}

TEST_F(SkySoundTest, SpeechFindsItsFileFromTheTextNumber) {
	open(255);
	EXPECT_FALSE(_sound->startSpeech(0x1005)) << "speech not allowed";
	Sky::SkyEngine::_state.flags = Sky::FLAG_ALLOW_SPEECH;
	EXPECT_TRUE(_sound->startSpeech(0x1005)) << "section 1: file 50000 + 600 + 5";
	EXPECT_TRUE(_mixer.isSoundIDActive(Sky::Sound::kSpeechId));
	EXPECT_TRUE(_sound->speechPlaying());
	EXPECT_FALSE(_sound->startSpeech(0x1006)) << "a total below the header is refused";
	EXPECT_FALSE(_sound->startSpeech(0x1007)) << "no file";
	// 9 is 1001 in binary: a section number cut to three bits would become 1 and find file 50605,
	// which exists.
	EXPECT_FALSE(_sound->startSpeech(0x9005)) << "no speech section 9, not section 1 again";
	_sound->stopSpeech();
	EXPECT_FALSE(_sound->speechPlaying());
	Sky::SkyEngine::_state.flags = 0;
}

TEST_F(SkySoundTest, RememberedEffectsMutesAndPauses) {
	Sky::SkyEngine::_state.flags = Sky::FLAG_ADLIB;
	// Not open(), because the first effect must be tried before a section is loaded.
	_sound.reset(new Sky::Sound(&_mixer, _disk.get(), 255));
	_sound->playSound(1, 127, 0);
	EXPECT_FALSE(_mixer.isSoundIDActive(0)) << "no section loaded yet";
	_sound->switchSection(1);
	_sound->startFx(292, 0);
	_sound->switchSection(3);  // a section without a sound file
	EXPECT_EQ(0, Sky::Sound::_fxQueue[0].count) << "its queue is cleared all the same";
	_sound->switchSection(1);

	// The packing of _savedFx: 60 x 255 / 256 is cut to 59, so the value is 59 x 256 + 19 = 15123.
	const uint16 fx260 = 19 + 256 * (60 * 255 / 256);  // every room, flag 0x20
	_sound->startFx(260, 1);
	EXPECT_EQ(fx260, _sound->_savedFx[1]);
	EXPECT_EQ(Sky::Sound::kNoSavedFx, _sound->_savedFx[0]);
	_sound->stopFx();
	_sound->startFx(260, 2);
	EXPECT_TRUE(_mixer.isSoundIDActive(1)) << "any channel but 0 is channel 1";
	EXPECT_FALSE(_mixer.isSoundIDActive(0));
	EXPECT_EQ(fx260, _sound->_savedFx[1]);
	_sound->startFx(259, 1);
	EXPECT_EQ(Sky::Sound::kNoSavedFx, _sound->_savedFx[1]) << "a later effect on the channel forgets it";
	_sound->startFx(260, 0);
	_sound->stopFx();
	EXPECT_EQ(Sky::Sound::kNoSavedFx, _sound->_savedFx[0]);
	EXPECT_FALSE(_mixer.isSoundIDActive(0));

	Sky::SkyEngine::_state.flags = Sky::FLAG_FX_OFF;
	// Filled by hand to show that a muted effect still clears what its channel remembered.
	_sound->_savedFx[0] = fx260;
	_sound->startFx(259, 0);
	EXPECT_FALSE(_mixer.isSoundIDActive(0)) << "effects muted";
	EXPECT_EQ(Sky::Sound::kNoSavedFx, _sound->_savedFx[0]);

	// Effects pause, speech goes on; 1000 bytes of speech last 91 ms at
	// 11025 Hz and 45 ms at twice that.
	const int callsPerSecond = (int)_mixer.getOutputRate() / 110;
	auto mix = [&](int ms) {
		for (int i = 0; i < callsPerSecond * ms / 1000; i++)
			level();
	};
	Sky::SkyEngine::_state.flags = Sky::FLAG_ALLOW_SPEECH;
	_sound->playSound(8, 127, 0);
	ASSERT_TRUE(_sound->startSpeech(0x1005));
	_sound->pauseFx();
	mix(400);
	EXPECT_TRUE(_mixer.isSoundIDActive(0)) << "paused: the 181 ms effect waits";
	EXPECT_FALSE(_sound->speechPlaying()) << "speech is not paused";
	_sound->unpauseFx();
	mix(400);
	EXPECT_FALSE(_mixer.isSoundIDActive(0));

	// 20000 bytes: 1.8 s at 11025 Hz, 0.9 s at twice the rate.
	struct Case {
		uint16 textNum;
		bool playingAfterASecond;
	};
	// 1200 ms lies between the two lengths, so the result tells which rate the speech was played
	// at.
	for (const Case &c : { Case{ 20905, false }, Case{ 0x1008, true } }) {
		ASSERT_TRUE(_sound->startSpeech(c.textNum)) << c.textNum;
		mix(1200);
		EXPECT_EQ(c.playingAfterASecond, _sound->speechPlaying()) << c.textNum;
		_sound->stopSpeech();
	}
	Sky::SkyEngine::_state.flags = 0;
}

} // End of anonymous namespace
