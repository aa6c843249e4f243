// Samples and their player: SND headers, repeats, fades, compositions and
// the PC-speaker tone, read the way the mixer reads them.

#include <gtest/gtest.h>

#include "engines/gob/game.h"
#include "engines/gob/gob.h"
#include "engines/gob/music.h"
#include "engines/gob/sound.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/sound_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

const int kRate = 22050;

// A sample owning a copy of an SND buffer.
void loadSnd(Gob::SoundSample &sample, const Bytes &snd) {
	byte *data = new byte[snd.size()];
	memcpy(data, snd.data(), snd.size());
	sample.load(Gob::SoundSample::kTypeSnd, Gob::SoundSample::kSourceOwned, data, (uint32)snd.size());
}

class GobSoundTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		_rig.system->setOutputSampleRate(kRate);
		_snd.reset(new Gob::Snd(_rig.engine.get()));
	}
	void TearDown() override { _snd.reset(); }

	std::vector<int16> read(Gob::Snd &snd, int n, int *got = nullptr) {
		std::vector<int16> out(n, 0x7777);
		const int r = snd.readSamples(out.data(), n);
		if (got)
			*got = r;
		return out;
	}

	GobFixture::Rig _rig;
	std::unique_ptr<Gob::Snd> _snd;
};

TEST_F(GobSoundTest, SndHeadersGiveRateAndSizeWithinTheBuffer) {
	struct Case {
		int16 rate;
		int32 declared;
		size_t samples;
		int16 frequency;
		uint32 size;
	} cases[] = { { 8000, -1, 10, 8000, 10 }, { 3000, -1, 10, 4700, 10 }, { 8000, 5000, 10, 8000, 10 },
		          { 8000, 4, 10, 8000, 4 } };
	for (const Case &c : cases) {
		Gob::SoundSample s;
		loadSnd(s, writeSnd(Bytes(c.samples, 1), c.rate, c.declared));
		EXPECT_EQ(c.frequency, s.frequency);
		EXPECT_EQ(c.size, s.size);
		EXPECT_EQ(8, s.flag);
		s.free();
		EXPECT_TRUE(s.empty());
	}
	testing::internal::CaptureStderr();
	Gob::SoundSample tooShort;
	loadSnd(tooShort, Bytes(6, 0));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Assertion failed dSize > 6"));
	EXPECT_TRUE(tooShort.empty());
}

TEST_F(GobSoundTest, ASampleFileCutShortPlaysWhatItHoldsAndSaysSo) {
	struct Case {
		const char *file;
		size_t keep;
		uint32 size;
		bool warns;
	} cases[] = { { "whole.snd", 6 + 40, 40, false }, { "cut.snd", 6 + 15, 15, true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		Bytes snd = writeSnd(Bytes(40, 3), 8000);
		snd.resize(c.keep);
		_rig.game->writeFile(c.file, snd);
		Gob::SoundSample sample;
		testing::internal::CaptureStderr();
		EXPECT_EQ(1, _snd->loadSample(sample, c.file));
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.size, sample.size);
		EXPECT_EQ(c.warns, warnings.find(std::string(c.file) + ": its samples run past the end of the file: 15 of their 40 bytes") !=
		                       std::string::npos)
		    << warnings;
		sample.free();
	}
}

TEST_F(GobSoundTest, SamplesRepeatAndOnlyOnePlaysAtATime) {
	Gob::SoundSample a, b;
	loadSnd(a, writeSnd(Bytes(10, 64), kRate));
	loadSnd(b, writeSnd(Bytes(10, 32), kRate));
	_snd->playSample(a, 3, 0);
	_snd->playSample(b, 1, 0); // ignored: a plays
	int got = 0;
	std::vector<int16> out = read(*_snd, 100, &got);
	EXPECT_EQ(30, got);
	EXPECT_EQ(64 << 8, out[5]);
	EXPECT_EQ(64 << 8, out[29]);
	EXPECT_EQ(0, _snd->_sampleActive);
	EXPECT_TRUE(_snd->endOfData());

	_snd->playSample(a, -1, 0);
	read(*_snd, 1000, &got);
	EXPECT_EQ(1000, got); // for ever
	_snd->playSample(b, 1, 0);
	_snd->stopSound(0);
	_snd->playSample(b, 1, 0);
	out = read(*_snd, 100, &got);
	EXPECT_EQ(10, got);
	EXPECT_EQ(32 << 8, out[5]);
	a.free();
	b.free();
}

TEST_F(GobSoundTest, FadesRunOverTenthsOfASecond) {
	Gob::SoundSample a;
	loadSnd(a, writeSnd(Bytes(1000, 64), kRate));
	// Fading in over 22050 samples by a whole volume step of 2 (65536 /
	// 22050), then full volume at once.
	_snd->playSample(a, -1, 0, 10);
	std::vector<int16> out = read(*_snd, 30000);
	EXPECT_LT(out[10], 100);
	EXPECT_EQ((64 << 8) * 22000 / 65536, out[11000]);
	EXPECT_EQ(64 << 8, out[25000]);
	// Fading out the same way: the sound ends when the fade does.
	_snd->stopSound(10);
	int got = 0;
	out = read(*_snd, 30000, &got);
	EXPECT_EQ(kRate, got);
	EXPECT_EQ((64 << 8) * (65536 - 2 * 11000) / 65536, out[11000]);
	EXPECT_EQ(0, _snd->_sampleActive);
	a.free();
}

TEST_F(GobSoundTest, CompositionsPlayTheirSlotsInTurn) {
	Gob::Game &game = *_rig.engine->_game;
	loadSnd(game._sounds[3], writeSnd(Bytes(10, 64), kRate));
	loadSnd(game._sounds[7], writeSnd(Bytes(5, 32), kRate));
	const int16 composition[] = { 3, 70, 7, -1 };
	_snd->startComposition(composition, 0);
	int got = 0;
	std::vector<int16> out = read(*_snd, 100, &got);
	EXPECT_EQ(15, got);
	EXPECT_EQ(64 << 8, out[9]);
	EXPECT_EQ(32 << 8, out[12]);

	// Nothing playable and no end mark: the composition ends.
	int16 nothing[Gob::Snd::kCompositionSize];
	for (int16 &n : nothing)
		n = 50;
	_snd->startComposition(nothing, 0);
	read(*_snd, 10, &got);
	EXPECT_EQ(0, got);
	game._sounds[3].free();
	game._sounds[7].free();
}

TEST_F(GobSoundTest, FreedSlotsStopThePlayersOnTheirData) {
	Gob::Game &game = *_rig.engine->_game;
	// Music playing from a slot: freeing the slot stops the music player,
	// which keeps the slot's number until the next load.
	Gob::Adlib adlib(_rig.engine.get());
	_rig.engine->_adlib = &adlib;
	byte *music = new byte[64]();
	game._sounds[5].set(Gob::SoundSample::kTypeAdlib, Gob::SoundSample::kSourceOwned, music, 64);
	adlib.loadData(game._sounds[5].samples, game._sounds[5].size, 5);
	adlib.startMusic();
	game.freeSoundSlot(5);
	EXPECT_TRUE(game._sounds[5].empty());
	EXPECT_FALSE(adlib.isPlaying());
	EXPECT_EQ(5, adlib.slot());
	adlib.unloadMusic();
	_rig.engine->_adlib = nullptr;

	// A playing sample stops with its slot.
	loadSnd(game._sounds[6], writeSnd(Bytes(100, 64), kRate));
	_rig.engine->_snd->playSample(game._sounds[6], -1, 0);
	game.freeSoundSlot(6);
	EXPECT_EQ(0, _rig.engine->_snd->_sampleActive);
}

TEST_F(GobSoundTest, TheSpeakerMakesASquareWaveUntilItIsSwitchedOff) {
	_rig.system->setOutputSampleRate(44100);
	Gob::Snd::SquareWaveStream wave;
	wave.play(1000, -1, 44100);
	std::vector<int16> out(100);
	wave.readSamples(out.data(), 100);
	EXPECT_EQ(6000, out[0]);
	EXPECT_EQ(6000, out[23]);
	EXPECT_EQ(-6000, out[24]);
	EXPECT_EQ(-6000, out[47]);
	EXPECT_EQ(6000, out[48]);
	wave.update(0); // switched off right away
	wave.readSamples(out.data(), 100);
	EXPECT_EQ(0, out[0]);

	// A length in milliseconds; a tone of 0 Hz is silence.
	wave.play(1000, 2, 44100);
	EXPECT_EQ(100, wave.readSamples(out.data(), 100));
	EXPECT_EQ(-6000, out[87]); // 88 samples: 2 ms
	EXPECT_EQ(0, out[88]);
	wave.play(0, -1, 44100);
	wave.readSamples(out.data(), 100);
	EXPECT_EQ(0, out[0]);
}

} // End of anonymous namespace

namespace {

// A sound of no more than its 6-byte header is refused with the check's own
// text, and the game goes on with an empty sample.
TEST_F(GobSoundTest, ASoundWithoutSamplesIsRefusedWithTheSizeCheckText) {
	for (size_t size : { (size_t)6, (size_t)1 }) {
		SCOPED_TRACE(size);
		testing::internal::CaptureStderr();
		Gob::SoundSample tooShort;
		loadSnd(tooShort, Bytes(size, 0));
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find("Assertion failed dSize > 6 (")) << warnings;
		EXPECT_TRUE(tooShort.empty());
	}
}

} // End of anonymous namespace

TEST_F(GobSoundTest, ACompositionWhoseLaterEntriesCannotPlayGoesOnFromItsFirstEntry) {
	Gob::Game &game = *_rig.engine->_game;
	loadSnd(game._sounds[3], writeSnd(Bytes(10, 64), kRate));
	// Entry 0 plays; entries 1 to 49 name an empty slot and there is no end
	// mark: after entry 49 fails, the search starts over at entry 0.
	int16 composition[Gob::Snd::kCompositionSize];
	for (int16 &n : composition)
		n = 50;
	composition[0] = 3;
	_snd->startComposition(composition, 0);
	int got = 0;
	std::vector<int16> out = read(*_snd, 35, &got);
	EXPECT_EQ(35, got);
	EXPECT_EQ(64 << 8, out[15]);
	EXPECT_EQ(64 << 8, out[34]);
	EXPECT_EQ(1, _snd->_sampleActive);
	_snd->stopSound(0);
	game._sounds[3].free();
}
