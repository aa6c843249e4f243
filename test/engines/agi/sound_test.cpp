// The synthesiser: the sequencer, the mixing, the done flag, and a sound
// played through the mixer in a running game.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/agi/agi.h"
#include "engines/agi/sound.h"
#include "test/engines/agi/agi_rig.h"

#include <algorithm>
#include <vector>

using namespace AgiFixture;

namespace {

// Voice 0 plays divider 100 for 20 steps, voice 1 divider 200 for 10; the
// noise voice is silent.
Bytes tune() {
	return writeSound({ { { 20, 100, 0 } }, { { 10, 200, 4 } }, { { 5, 0, 0 } }, {} });
}

struct SoundRig {
	explicit SoundRig(const char *musicDriver = nullptr) {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		GameSpec game;
		game.logics[0].code = { 0x00 };
		game.sounds[1] = tune();
		game.sounds[2] = { 2, 0, 1, 0x90, 60, 100 };  // a MIDI sequence
		// A sample: 54-byte header with 400 samples, then the samples.
		Bytes sample(54, 0);
		sample[0] = 1;
		sample[8] = 0x90;
		sample[9] = 0x01;
		for (int i = 0; i < 400; i++)
			sample.push_back((byte)(i & 1 ? 200 : 56));
		game.sounds[3] = sample;
		// A note, then a rest of divider 0 that still lasts 20 steps.
		game.sounds[4] = writeSound({ { { 5, 100, 0 }, { 20, 0, 0 } }, {}, {}, {} });
		rig.write(game);
		if (musicDriver)
			conf.set("music_driver", musicDriver, Common::ConfigManager::kTransientDomain);
		testing::internal::CaptureStdout();
		vm = rig.create();
		if (vm) {
			vm->initGameState();
			vm->setFlag(Agi::fSoundOn, 1);
			for (int n = 1; n <= 4; n++)
				vm->loadGameResource(Agi::kResourceSound, n);
		}
		out = testing::internal::GetCapturedStdout();
		conf.removeKey("music_driver", Common::ConfigManager::kTransientDomain);
	}
	// Pulls the stream directly, as the mixer would.
	std::vector<int16> pull(int samples) {
		std::vector<int16> buffer(samples);
		vm->_sound->readSamples(buffer.data(), samples);
		return buffer;
	}
	static int peak(const std::vector<int16> &v) {
		int p = 0;
		for (int16 s : v)
			p = std::max(p, std::abs((int)s));
		return p;
	}
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
	std::string out;
};

TEST(AgiSoundTest, AToneSoundPlaysAndSetsItsFlagOnTheGameThread) {
	SoundRig r;
	ASSERT_TRUE(r.vm);
	EXPECT_NE(std::string::npos, r.out.find("sound: envelopes enabled (decay=1000, sustain=100)"));
	EXPECT_EQ(22050, r.vm->_sound->getRate());
	r.vm->startSound(1, 200);
	EXPECT_EQ(1, r.vm->_sound->playingSound());
	// 20 steps of 410 samples sound, then the voices end.
	EXPECT_GT(SoundRig::peak(r.pull(410 * 10)), 100);
	r.pull(410 * 15);
	EXPECT_EQ(-1, r.vm->_sound->playingSound());
	EXPECT_EQ(0, r.vm->getFlag(200));
	r.vm->_sound->update();
	EXPECT_EQ(1, r.vm->getFlag(200));
	EXPECT_EQ(0, SoundRig::peak(r.pull(410 * 4)));
}

TEST(AgiSoundTest, BlocksAreHandedOutInPieces) {
	SoundRig r;
	ASSERT_TRUE(r.vm);
	r.vm->startSound(1, 200);
	std::vector<int16> whole = r.pull(820);
	SoundRig again;
	ASSERT_TRUE(again.vm);
	again.vm->startSound(1, 200);
	std::vector<int16> a = again.pull(300), b = again.pull(100), c = again.pull(420);
	a.insert(a.end(), b.begin(), b.end());
	a.insert(a.end(), c.begin(), c.end());
	EXPECT_EQ(whole, a);
}

TEST(AgiSoundTest, SoundOffSilencesButTheSoundStillEnds) {
	SoundRig r;
	ASSERT_TRUE(r.vm);
	r.vm->setFlag(Agi::fSoundOn, 0);
	r.vm->startSound(1, 200);
	EXPECT_EQ(0, SoundRig::peak(r.pull(410 * 30)));
	r.vm->_sound->update();
	EXPECT_EQ(1, r.vm->getFlag(200));
}

TEST(AgiSoundTest, SequencesEndAtOnceAndSamplesPlayOnce) {
	SoundRig r;
	ASSERT_TRUE(r.vm);
	r.vm->startSound(2, 201);
	EXPECT_EQ(0, SoundRig::peak(r.pull(410)));
	r.vm->_sound->update();
	EXPECT_EQ(1, r.vm->getFlag(201));
	// 400 samples at 8000 Hz last about 1100 output samples.
	r.vm->startSound(3, 202);
	EXPECT_GT(SoundRig::peak(r.pull(410 * 2)), 100);
	r.pull(410 * 2);
	r.vm->_sound->update();
	EXPECT_EQ(1, r.vm->getFlag(202));
}

TEST(AgiSoundTest, ASampleRunsToItsEndAndSetsItsFlagWhenSilentOrEmpty) {
	// A sample is over at its last sample, heard or not; one that holds
	// none is over at once, whether its count says 0 or the resource stops
	// after the header.
	const struct {
		const char *name;
		int count;
		int stored;  // samples behind the header
		bool soundOn;
	} cases[] = {
		{ "a count of 0", 0, 0, true },
		{ "a count of 400 with no samples behind the header", 400, 0, true },
		{ "400 samples with the sound switched off", 400, 400, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		GameSpec game;
		game.logics[0].code = { 0x00 };
		Bytes sample(54, 0);
		sample[0] = 1;
		sample[8] = (byte)(c.count & 0xFF);
		sample[9] = (byte)(c.count >> 8);
		for (int i = 0; i < c.stored; i++)
			sample.push_back((byte)(i & 1 ? 200 : 56));
		game.sounds[1] = sample;
		rig.write(game);
		testing::internal::CaptureStdout();
		Agi::AgiEngine *vm = rig.create();
		if (vm) {
			vm->initGameState();
			vm->setFlag(Agi::fSoundOn, c.soundOn);
			vm->loadGameResource(Agi::kResourceSound, 1);
		}
		testing::internal::GetCapturedStdout();
		ASSERT_TRUE(vm);
		vm->startSound(1, 203);
		// 400 samples at 8000 Hz last about 1100 output samples.
		std::vector<int16> buffer(410 * 5);
		vm->_sound->readSamples(buffer.data(), (int)buffer.size());
		vm->_sound->update();
		EXPECT_EQ(1, vm->getFlag(203));
		EXPECT_EQ(-1, vm->_sound->playingSound());
	}
}

TEST(AgiSoundTest, StartingAnotherSoundStopsTheFirstWithoutItsFlag) {
	SoundRig r;
	ASSERT_TRUE(r.vm);
	r.vm->startSound(1, 200);
	r.pull(410);
	r.vm->startSound(1, 200);  // already playing: nothing changes
	EXPECT_EQ(1, r.vm->_sound->playingSound());
	r.vm->startSound(2, 201);
	r.pull(410 * 2);
	r.vm->_sound->update();
	EXPECT_EQ(0, r.vm->getFlag(200));
	EXPECT_EQ(1, r.vm->getFlag(201));
	// Unloading the playing sound stops it first.
	r.vm->startSound(1, 200);
	r.vm->unloadSound(1);
	EXPECT_EQ(-1, r.vm->_sound->playingSound());
	EXPECT_EQ(0, SoundRig::peak(r.pull(410 * 2)));
}

TEST(AgiSoundTest, ASoundThatEndedKeepsItsFlagWhenTheNextStartsAtOnce) {
	SoundRig r;
	ASSERT_TRUE(r.vm);
	// Both sounds end before the game thread looks again.
	r.vm->startSound(2, 201);
	r.pull(410);
	r.vm->startSound(3, 202);
	r.pull(410 * 4);
	r.vm->startSound(1, 200);
	r.vm->stopSound();
	r.vm->_sound->update();
	EXPECT_EQ(1, r.vm->getFlag(201));
	EXPECT_EQ(1, r.vm->getFlag(202));
	EXPECT_EQ(0, r.vm->getFlag(200));
	// A new sound with the flag of one that just ended is not done yet.
	r.vm->startSound(2, 203);
	r.pull(410);
	r.vm->startSound(1, 203);
	r.vm->_sound->update();
	EXPECT_EQ(0, r.vm->getFlag(203));
}

TEST(AgiSoundTest, ARestReleasesTheNoteAndStillTakesItsTime) {
	SoundRig r;
	ASSERT_TRUE(r.vm);
	r.vm->startSound(4, 204);
	EXPECT_GT(SoundRig::peak(r.pull(410 * 4)), 100);
	// The release fades the note within ten steps of the rest.
	r.pull(410 * 12);
	EXPECT_EQ(0, SoundRig::peak(r.pull(410 * 4)));
	EXPECT_EQ(4, r.vm->_sound->playingSound());
	r.pull(410 * 8);
	EXPECT_EQ(-1, r.vm->_sound->playingSound());
	r.vm->_sound->update();
	EXPECT_EQ(1, r.vm->getFlag(204));
}

TEST(AgiSoundTest, TheSoundRecordShowsWhileItPlays) {
	SoundRig r;
	ASSERT_TRUE(r.vm);
	const Agi::AgiSound *sounds = r.vm->_game.sounds;
	r.vm->startSound(1, 200);
	EXPECT_EQ(Agi::kSoundPlaying, sounds[1].flags);
	EXPECT_EQ(8, sounds[1].type);
	// Another sound takes over; the MIDI sequence ends at its first step.
	r.vm->startSound(2, 201);
	EXPECT_EQ(0, sounds[1].flags);
	EXPECT_EQ(Agi::kSoundPlaying, sounds[2].flags);
	EXPECT_EQ(2, sounds[2].type);
	r.pull(410);
	EXPECT_EQ(0, sounds[2].flags);
	r.vm->startSound(1, 200);
	r.vm->stopSound();
	EXPECT_EQ(0, sounds[1].flags);
}

TEST(AgiSoundTest, BrokenNoteListsEndTheirVoice) {
	SoundRig r;
	ASSERT_TRUE(r.vm);
	// Voice offsets past the resource, and a list without its end mark.
	Agi::AgiSound &s = r.vm->_game.sounds[1];
	s.data[2] = 0xF0;
	s.data[3] = 0x7F;
	s.length = 12;
	testing::internal::CaptureStderr();
	r.vm->startSound(1, 200);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("AGI sound 1: voice 1 at 0x7FF0 lies past the end of its 12 bytes")) << warnings;
	r.pull(410 * 6);
	r.vm->_sound->update();
	EXPECT_EQ(1, r.vm->getFlag(200));
}

TEST(AgiSoundTest, ThePcSpeakerPlaysOneSquareVoice) {
	SoundRig r("pcspk");
	ASSERT_TRUE(r.vm);
	EXPECT_EQ(1, r.vm->_soundEmulation);
	EXPECT_NE(std::string::npos, r.out.find("sound: envelopes disabled"));
	r.vm->startSound(1, 200);
	std::vector<int16> v = r.pull(410 * 4);
	// One voice at volume 160 on a square of amplitude 255: 2550.
	EXPECT_EQ(2550, SoundRig::peak(v));
	// Voice 0 alone decides the end: its note, 20 steps, its end mark.
	r.pull(410 * 18);
	r.vm->_sound->update();
	EXPECT_EQ(1, r.vm->getFlag(200));
}

TEST(AgiSoundTest, AStoppedOrRestingNoteFallsSilentWithoutEnvelopes) {
	struct Case {
		const char *name;
		const char *driver;  // null: the synthesiser with envelopes
		int sound;
		bool stop;         // stopped by the game, else a rest of the sound
		int silentAfter;   // blocks of 410 samples until silence
	};
	const Case cases[] = {
		{ "stopped, envelopes fade it", nullptr, 1, true, 10 },
		{ "stopped, PC speaker", "pcspk", 1, true, 1 },
		{ "a rest, PC speaker", "pcspk", 4, false, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SoundRig r(c.driver);
		ASSERT_TRUE(r.vm);
		r.vm->startSound(c.sound, 200);
		EXPECT_GT(SoundRig::peak(r.pull(410 * 4)), 100);
		if (c.stop)
			r.vm->stopSound();
		else
			r.pull(410 * 2);  // the note's fifth step, then the rest begins
		r.pull(410 * c.silentAfter);
		EXPECT_EQ(0, SoundRig::peak(r.pull(410 * 4)));
	}
}

TEST(AgiSoundTest, ASoundOfTheGameIsHeardThroughTheMixer) {
	for (const char *driver : { (const char *)nullptr, "pcspk" }) {
		SCOPED_TRACE(driver ? driver : "default");
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		GameRig rig;
		GameSpec game;
		// load.sound(1), sound(1, 200) on the first cycle; quit once flag 200 is set.
		game.logics[0].code = { 0xFF, 0x07, 11, 0xFF, 7, 0, 0x0D, 11, 0x62, 1, 0x63, 1, 200,
		                        0xFF, 0x07, 200, 0xFF, 2, 0, 0x86, 1, 0x00 };
		game.sounds[1] = tune();
		rig.write(game);
		if (driver)
			conf.set("music_driver", driver, Common::ConfigManager::kTransientDomain);
		testing::internal::CaptureStdout();
		ASSERT_TRUE(rig.create());
		rig.resetPeak();
		int result = rig.play(5000);
		testing::internal::GetCapturedStdout();
		conf.removeKey("music_driver", Common::ConfigManager::kTransientDomain);
		EXPECT_EQ(0, result);
		EXPECT_FALSE(rig.hitLimit());
		EXPECT_GT(rig.peak(), 500);
	}
}

} // namespace
