// The NES sound chip model and the NES player on the real mixer: the
// chip's cycle count per sample, its channels' pitches and silences, the
// player's effects, music, instrument programs, slots and priorities, its
// frame clock and volume, and broken sound programs.

#include <gtest/gtest.h>

#include "engines/klerm/klerm.h"
#include "engines/klerm/nes_sound_chip.h"
#include "engines/klerm/player_nes.h"
#include "engines/klerm/resource.h"
#include "sound/mixer.h"
#include "test/engines/klerm/early_sound_game.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/nes_rom_writer.h"
#include "test/support/test_system.h"
#include "test/support/tone_analysis.h"

#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Klerm::NesSoundChip;
using Klerm::Player_NES;
using KlermTest::nesMusic;
using KlermTest::nesSized;
using KlermTest::nesSound;

namespace {

const int kRate = 22050;

double squareHz(int period) {
	return (double)NesSoundChip::kCpuClock / (16.0 * (period + 1));
}

std::vector<int16> chipSamples(NesSoundChip &chip, int n) {
	std::vector<int16> out(n);
	for (int i = 0; i < n; i++)
		out[i] = chip.getSample();
	return out;
}

// Square 0 (or 1) at a period, constant volume 15, duty 2, its length
// counter halted.
void playSquare(NesSoundChip &chip, int square, int period, byte sweep = 0x08) {
	chip.writeRegister(NesSoundChip::kStatusRegister, chip.activeMask() | (1 << square));
	chip.writeRegister(square * 4, 0xBF);
	chip.writeRegister(square * 4 + 1, sweep);
	chip.writeRegister(square * 4 + 2, period & 0xFF);
	chip.writeRegister(square * 4 + 3, (period >> 8) | 0x08);
}

TEST(KlermNesChip, ASampleSpansTheCpuCyclesOfItsShareOfASecond) {
	TestSystem system;
	NesSoundChip chip(kRate);
	chip.getSample();
	EXPECT_EQ(82, chip.lastCycles());
	long total = 82;
	for (int i = 1; i < kRate; i++) {
		chip.getSample();
		ASSERT_TRUE(chip.lastCycles() == 81 || chip.lastCycles() == 82) << "sample " << i << ": " << chip.lastCycles();
		total += chip.lastCycles();
	}
	EXPECT_NEAR(NesSoundChip::kCpuClock, total, 1);
	// A reset starts the count again; the rate stays.
	chip.reset();
	chip.getSample();
	EXPECT_EQ(82, chip.lastCycles());
}

TEST(KlermNesChip, SquaresSoundAtTheirPeriodAndFallSilentWhereTheChipMutesThem) {
	struct Case {
		const char *what;
		int period;
		byte sweep;
		bool enableFirst;
		bool audible;
	};
	const Case cases[] = {
		{"period 253", 253, 0x08, true, true},
		{"period 1000", 1000, 0x08, true, true},
		{"period 7: too short", 7, 0x08, true, false},
		{"an upward sweep past 11 bits, disabled", 0x500, 0x00, true, false},
		{"the same period sweeping down", 0x500, 0x08, true, true},
		{"register 3 while disabled", 253, 0x08, false, false},
	};
	for (const Case &c : cases) {
		for (int square = 0; square < 2; square++) {
			NesSoundChip chip(kRate);
			if (c.enableFirst) {
				playSquare(chip, square, c.period, c.sweep);
			} else {
				chip.writeRegister(square * 4, 0xBF);
				chip.writeRegister(square * 4 + 1, c.sweep);
				chip.writeRegister(square * 4 + 2, c.period & 0xFF);
				chip.writeRegister(square * 4 + 3, (c.period >> 8) | 0x08);
				chip.writeRegister(NesSoundChip::kStatusRegister, 1 << square);
			}
			const std::vector<int16> s = chipSamples(chip, kRate / 2);
			if (!c.audible) {
				EXPECT_EQ(0, peakLevel(s, 100)) << c.what << ", square " << square;
				continue;
			}
			// 15 x 4 x 64 = 3840 at the top of the duty.
			EXPECT_NEAR(3840, peakLevel(s, 100), 10) << c.what;
			const double want = squareHz(c.period) * (kRate / 2) / kRate;
			EXPECT_NEAR(want, countRisingCrossings(s), want * 0.02 + 2) << c.what << ", square " << square;
		}
	}
}

TEST(KlermNesChip, TheStatusRegisterAndTheCountersStopTheChannels) {
	// Writing 0 to the status register silences all four at once.
	{
		NesSoundChip chip(kRate);
		playSquare(chip, 0, 300);
		playSquare(chip, 1, 400);
		chip.writeRegister(NesSoundChip::kStatusRegister, 0x0F);
		chip.writeRegister(8, 0xFF);
		chip.writeRegister(10, 200);
		chip.writeRegister(11, 0x08);
		chip.writeRegister(12, 0x3F);
		chip.writeRegister(14, 3);
		chip.writeRegister(15, 0x08);
		EXPECT_EQ(0x0F, chip.activeMask());
		EXPECT_GT(peakLevel(chipSamples(chip, 2000)), 3000);
		chip.writeRegister(NesSoundChip::kStatusRegister, 0);
		EXPECT_EQ(0, chip.activeMask());
		// The triangle holds its last step's level: constant, no tone.
		const std::vector<int16> s = chipSamples(chip, 2000);
		for (size_t i = 1; i < s.size(); i++)
			ASSERT_EQ(s[0], s[i]) << i;
	}
	// A triangle whose linear counter runs out stops on its step: its output
	// is a constant level; a noise whose length runs out keeps its last one.
	struct Case {
		const char *what;
		std::vector<std::pair<int, byte>> writes;
		int runOutSamples;
	};
	const Case cases[] = {
		{"triangle, linear counter 10", {{21, 4}, {8, 10}, {10, 100}, {11, 0xF8}}, 1500},
		{"noise, length 10", {{21, 8}, {12, 0x1F}, {14, 4}, {15, 0x00}}, 3000},
	};
	for (const Case &c : cases) {
		NesSoundChip chip(kRate);
		for (const auto &w : c.writes)
			chip.writeRegister(w.first, w.second);
		const std::vector<int16> playing = chipSamples(chip, 200);
		EXPECT_GT(countRisingCrossings(playing) + (peakLevel(playing) > 0), 0) << c.what;
		chipSamples(chip, c.runOutSamples);
		const std::vector<int16> after = chipSamples(chip, 1000);
		for (size_t i = 1; i < after.size(); i++)
			ASSERT_EQ(after[0], after[i]) << c.what << ", sample " << i;
	}
}

TEST(KlermNesChip, TheTablesAsTheyArePlayed) {
	EXPECT_EQ(10, NesSoundChip::kLengthTable[0]);
	EXPECT_EQ(254, NesSoundChip::kLengthTable[1]);
	EXPECT_EQ(192, NesSoundChip::kLengthTable[24]);
	EXPECT_EQ(16, NesSoundChip::kLengthTable[28]);
	EXPECT_EQ(30, NesSoundChip::kLengthTable[31]);
	const std::vector<int> duty3(NesSoundChip::kDutySequences[3], NesSoundChip::kDutySequences[3] + 8);
	EXPECT_EQ((std::vector<int>{4, -4, -4, 4, 4, 4, 4, 4}), duty3);
	const std::vector<int> duty1(NesSoundChip::kDutySequences[1], NesSoundChip::kDutySequences[1] + 8);
	EXPECT_EQ((std::vector<int>{-4, 4, 4, -4, -4, -4, -4, -4}), duty1);
	EXPECT_EQ(-8, NesSoundChip::kTriangleSequence[0]);
	EXPECT_EQ(7, NesSoundChip::kTriangleSequence[15]);
	EXPECT_EQ(7, NesSoundChip::kTriangleSequence[16]);
	EXPECT_EQ(-8, NesSoundChip::kTriangleSequence[31]);
	const std::vector<int> noise(NesSoundChip::kNoisePeriods, NesSoundChip::kNoisePeriods + 16);
	EXPECT_EQ((std::vector<int>{4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068}), noise);
}

// Register writes at random times and values, from a seed: short periods
// often, so that channels step several times within a sample, and every
// other register anywhere in its range. The chip's output over them is
// hashed, to be held to the figures the chip gave
// when it stepped every channel one event at a time.
uint32 hashOfRandomPlay(int rate, uint32 seed, int seconds, int shortPeriodShare) {
	NesSoundChip chip(rate);
	uint32 state = seed;
	std::vector<int16> samples;
	auto next = [&state](uint32 n) {
		state = state * 1103515245u + 12345u;
		return (state >> 8) % n;
	};
	static const int kRegisters[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14, 15, NesSoundChip::kStatusRegister};
	const int count = rate * seconds;
	for (int i = 0; i < count;) {
		const int writes = (int)next(5);
		for (int w = 0; w < writes; w++) {
			const int reg = kRegisters[next(sizeof(kRegisters) / sizeof(kRegisters[0]))];
			byte value = (byte)next(256);
			// A short period: the low byte small, the top bits clear.
			if ((int)next(100) < shortPeriodShare) {
				if (reg == 2 || reg == 6 || reg == 10)
					value = (byte)next(12);
				else if (reg == 3 || reg == 7 || reg == 11)
					value &= 0xF8;
			}
			chip.writeRegister(reg, value);
		}
		const int run = 1 + (int)next(600);
		for (int k = 0; k < run && i < count; k++, i++)
			samples.push_back(chip.getSample());
	}
	return sampleHash(samples);
}

TEST(KlermNesChip, BusyChannelsGiveTheSamplesTheyAlwaysGave) {
	struct Case {
		int rate;
		uint32 seed;
		int shortPeriodShare;
		uint32 hash;
	};
	const Case cases[] = {
	    {22050, 1, 0, 0x01E230D0u},  {22050, 2, 50, 0x78012B32u}, {22050, 3, 90, 0x4B5E5A55u},
	    {44100, 4, 50, 0x5B056CC6u}, {11025, 5, 70, 0x6B5E7FA6u}, {48000, 6, 30, 0xE26BD4B6u},
	    {8000, 7, 95, 0x93C709EDu},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.rate << " Hz, seed " << c.seed);
		EXPECT_EQ(c.hash, hashOfRandomPlay(c.rate, c.seed, 3, c.shortPeriodShare));
	}
}

// An NES game's engine that never starts, its sounds made by hand, and the
// player on a real mixer.
struct NesRig {
	TestSystem system;
	Klerm::DetectorResult result{KlermTarget::unstartedGame("maniac", Klerm::GID_MANIAC, 1, 0, Common::kPlatformNES)};
	std::unique_ptr<Klerm::KlermEngine_v2> engine{new Klerm::KlermEngine_v2(&system, result)};
	std::unique_ptr<Audio::Mixer> mixer{new Audio::Mixer()};
	std::unique_ptr<Player_NES> player;

	explicit NesRig(const std::vector<std::vector<byte>> &sounds, int volume = 255) {
		mixer->setReady(true);
		engine->_res->allocResTypeData(Klerm::rtSound, 0, (int)sounds.size() + 1, "sound", 0);
		for (size_t i = 0; i < sounds.size(); i++) {
			byte *p = engine->_res->createResource(Klerm::rtSound, (int)i + 1, sounds[i].size());
			memcpy(p, sounds[i].data(), sounds[i].size());
		}
		player.reset(new Player_NES(engine.get(), mixer.get()));
		player->setMusicVolume(volume);
	}
	~NesRig() {
		player.reset();
		mixer.reset();
	}
	std::vector<int16> mixLeft(int frames) {
		std::vector<int16> out(frames * 2), left;
		Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), frames * 4);
		for (size_t i = 0; i < out.size(); i += 2)
			left.push_back(out[i]);
		return left;
	}
};

// An effect on square 0 at a period for frames frames.
std::vector<byte> squareEffect(int kind, int priority, int period, int frames) {
	return nesSound(kind, priority, {0x00, 0xBF, 0x08, (byte)(period & 0xFF), (byte)((period >> 8) | 0x08), 0x10,
	                                 (byte)frames, 0xFF});
}

TEST(KlermPlayerNes, AnEffectsRegisterWritesGiveTheSquaresPitch) {
	struct Case {
		int period;
		int volume;
	};
	const Case cases[] = {{253, 255}, {600, 255}, {400, 128}, {400, 0}};
	for (const Case &c : cases) {
		NesRig rig({squareEffect(0, 1, c.period, 60)}, c.volume);
		rig.player->startSound(1);
		EXPECT_EQ(1, rig.player->getSoundStatus(1));
		const std::vector<int16> s = rig.mixLeft(kRate / 2);
		if (!c.volume) {
			EXPECT_EQ(0, peakLevel(s)) << "volume 0";
			continue;
		}
		const int frame = rig.player->samplesPerFrame();
		EXPECT_EQ(367, frame);
		// The first commands run at the first frame boundary.
		EXPECT_EQ(0, peakLevel(s, 0, frame - 1)) << c.period;
		EXPECT_GT(peakLevel(s, frame, frame + 200), 0) << c.period;
		const double want = squareHz(c.period) * (s.size() - frame - 100) / kRate;
		EXPECT_NEAR(want, countRisingCrossings(s, frame + 100), want * 0.03 + 2) << c.period;
		// The mixer passes the chip's output on scaled by the master volume.
		EXPECT_NEAR(3840 * c.volume / 255, peakLevel(s, frame), 3840 * c.volume / 255 / 20 + 30) << c.volume;
		// 60 frames later the effect has ended and the chip is silent.
		const std::vector<int16> later = rig.mixLeft(kRate);
		EXPECT_EQ(0, rig.player->getSoundStatus(1));
		EXPECT_EQ(0, peakLevel(later, kRate * 3 / 4));
	}
}

TEST(KlermPlayerNes, SlotsHonourPriorityKindAndTheWaitOfTheSecondEffect) {
	// 1: slot 0, priority 5; 2: slot 0, priority 3; 3: slot 0, priority 5;
	// 4: slot 1; 5: music; 6: kind 4.
	const std::vector<std::vector<byte>> sounds = {
		squareEffect(0, 5, 300, 30), squareEffect(0, 3, 500, 30), squareEffect(0, 5, 700, 30),
		squareEffect(1, 1, 900, 30), nesMusic(1, {{1, 24}}, {0, 1 + 16 + 200, 0xFF}), squareEffect(4, 9, 300, 30)};
	{
		NesRig rig(sounds);
		rig.player->startSound(1);
		rig.player->startSound(2);
		EXPECT_EQ(1, rig.player->getSoundStatus(1)) << "a lower priority is ignored";
		EXPECT_EQ(0, rig.player->getSoundStatus(2));
		rig.player->startSound(3);
		EXPECT_EQ(0, rig.player->getSoundStatus(1)) << "an equal one replaces";
		EXPECT_EQ(1, rig.player->getSoundStatus(3));
	}
	{
		// The slot-1 effect waits for slot 0's end, then starts a frame later.
		NesRig rig(sounds);
		rig.player->startSound(1);
		rig.player->startSound(4);
		const std::vector<int16> first = rig.mixLeft(367 * 20);
		const double hz300 = squareHz(300) * (367 * 18) / kRate;
		EXPECT_NEAR(hz300, countRisingCrossings(first, 367 * 2), hz300 * 0.05 + 2);
		rig.mixLeft(367 * 14);
		EXPECT_EQ(0, rig.player->getSoundStatus(1));
		EXPECT_EQ(1, rig.player->getSoundStatus(4));
		const std::vector<int16> second = rig.mixLeft(367 * 20);
		const double hz900 = squareHz(900) * (367 * 18) / kRate;
		EXPECT_NEAR(hz900, countRisingCrossings(second, 367 * 2), hz900 * 0.05 + 2);
	}
	{
		// Kind 4 is dropped while music plays, and takes slot 0 without.
		NesRig rig(sounds);
		rig.player->startSound(5);
		rig.mixLeft(367 * 3);
		rig.player->startSound(6);
		EXPECT_EQ(0, rig.player->getSoundStatus(6));
		rig.player->stopSound(5);
		rig.player->startSound(6);
		EXPECT_EQ(1, rig.player->getSoundStatus(6));
		rig.player->stopAllSounds();
		EXPECT_EQ(0, rig.player->getSoundStatus(6));
	}
}

TEST(KlermPlayerNes, MusicNotesPlayThroughTheirVoicesPrograms) {
	struct Case {
		const char *what;
		int voice, note;
		double hz;  // 0: silent
	};
	const Case cases[] = {
		// Voice 1: square 0, program 3.
		{"square 0, note 24", 1, 24, squareHz(508)},
		{"square 0, note 36", 1, 36, squareHz(253)},
		// Voice 7: square 1, program 26.
		{"square 1, note 30", 7, 30, squareHz(359)},
		// Voice 17 is voice 1 again: the table has 16.
		{"voice 17 wraps to voice 1", 17, 24, squareHz(508)},
		// Notes beyond the 64 of the period table write no tone.
		{"note 64", 1, 64, 0},
		// Voice 2 (program 6) raises its note two octaves, and its next
		// program plays one octave down from there: both past the table.
		{"note 52 two octaves up", 2, 52, 0},
	};
	for (const Case &c : cases) {
		NesRig rig({nesMusic(1, {{c.voice, c.note}}, {0, 1 + 16 + 200, 0xFF})});
		rig.player->startSound(1);
		const std::vector<int16> s = rig.mixLeft(kRate);
		EXPECT_EQ(1, rig.player->getSoundStatus(1)) << c.what;
		if (!c.hz) {
			EXPECT_EQ(0, peakLevel(s)) << c.what;
			continue;
		}
		const double want = c.hz * (kRate - 2000) / kRate;
		EXPECT_NEAR(want, countRisingCrossings(s, 2000), want * 0.03 + 2) << c.what;
		// Program 3 starts at volume 111: register 0's volume 13.
		EXPECT_NEAR(13 * 4 * 64, peakLevel(s, 2000), 40) << c.what;
	}
	// The wait of 0 leaves the music idle but still reported.
	NesRig rig({nesMusic(1, {{1, 24}}, {0, 1 + 16, 0xFF})});
	rig.player->startSound(1);
	rig.mixLeft(kRate / 4);
	EXPECT_EQ(1, rig.player->getSoundStatus(1));
}

TEST(KlermPlayerNes, AnEffectSilencesTheMusicAndTheSquaresResumeAfterIt) {
	NesRig rig({nesMusic(1, {{1, 24}}, {0, 1 + 16 + 236, 0xFE}), squareEffect(0, 1, 253, 20)});
	rig.player->startSound(1);
	rig.mixLeft(367 * 10);
	rig.player->startSound(2);
	const std::vector<int16> during = rig.mixLeft(367 * 18);
	const double effectHz = squareHz(253) * (367 * 14) / kRate;
	EXPECT_NEAR(effectHz, countRisingCrossings(during, 367 * 4), effectHz * 0.05 + 2);
	rig.mixLeft(367 * 6);
	EXPECT_EQ(0, rig.player->getSoundStatus(2));
	const std::vector<int16> after = rig.mixLeft(kRate / 2);
	const double noteHz = squareHz(508) * (kRate / 2 - 2000) / kRate;
	EXPECT_NEAR(noteHz, countRisingCrossings(after, 2000), noteHz * 0.05 + 2);
}

// Stopping a sound silences the chip only when no lower slot plays: the
// music stopped under an effect leaves the effect sounding; the effect
// stopped over the music silences the chip, and the music's square takes
// its note up again.
TEST(KlermPlayerNes, AStopSilencesTheChipOnlyWhenNoLowerSlotPlays) {
	const double effectHz = squareHz(253), noteHz = squareHz(359);
	struct Case {
		const char *what;
		int stopped;
		double hz;
	};
	const Case cases[] = {{"the music stopped", 1, effectHz}, {"the effect stopped", 2, noteHz}};
	for (const Case &c : cases) {
		// Voice 7: square 1, program 26, note 30.
		NesRig rig({nesMusic(1, {{7, 30}}, {0, 1 + 16 + 236, 0xFE}), squareEffect(0, 1, 253, 120)});
		rig.player->startSound(1);
		rig.mixLeft(367 * 10);
		rig.player->startSound(2);
		rig.mixLeft(367 * 10);
		rig.player->stopSound(c.stopped);
		EXPECT_EQ(0, rig.player->getSoundStatus(c.stopped)) << c.what;
		EXPECT_EQ(1, rig.player->getSoundStatus(3 - c.stopped)) << c.what;
		const std::vector<int16> after = rig.mixLeft(367 * 20);
		const double want = c.hz * (367 * 16) / kRate;
		EXPECT_NEAR(want, countRisingCrossings(after, 367 * 4), want * 0.05 + 2) << c.what;
	}
}

TEST(KlermPlayerNes, BrokenSoundProgramsEndInsteadOfSpinningOrReadingOn) {
	struct Case {
		const char *what;
		std::vector<byte> sound;
		const char *warning;  // null: none
	};
	const Case cases[] = {
		{"an effect looping with no wait", nesSound(0, 1, {0x00, 0xBF, 0x08, 10, 0x08, 0xFE}), "loops without a wait"},
		{"music looping with no wait", nesMusic(1, {{1, 24}}, {0, 0xFE}), "loops without a wait"},
		{"an effect cut in its register bytes", nesSound(0, 1, {0x04, 0xBF, 0x08}), nullptr},
		{"an effect cut before its wait count", nesSound(0, 1, {0x00, 0xBF, 0x08, 10, 0x08, 0x10}), nullptr},
		{"music cut in its tables", nesSized({2, 1, 20, 1, 2, 3}), "too short for its tables"},
		{"a kind of no slot", nesSound(3, 1, {0xFF}), "unknown kind 3"},
		{"only a header", nesSized({}), "too short for its header"},
	};
	for (const Case &c : cases) {
		NesRig rig({c.sound});
		testing::internal::CaptureStderr();
		rig.player->startSound(1);
		rig.mixLeft(kRate / 4);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(0, rig.player->getSoundStatus(1)) << c.what;
		if (c.warning) {
			EXPECT_NE(std::string::npos, err.find(c.warning)) << c.what << ": " << err;
		}
	}
	// A sound the game does not have.
	NesRig rig({});
	testing::internal::CaptureStderr();
	rig.player->startSound(3);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("sound 3 is missing"));
}

TEST(KlermPlayerNes, StartsAndStopsWhileTheAudioThreadMixesAreClean) {
	NesRig rig({squareEffect(0, 1, 300, 5), nesMusic(1, {{1, 24}, {13, 5}}, {0, 1, 1 + 16 + 16 + 3, 0xFE})});
	startAndStopWhileMixing(rig.mixer.get(), rig.player.get(), 300);
	EXPECT_EQ(0, rig.player->getSoundStatus(1) + rig.player->getSoundStatus(2));
}

TEST(KlermPlayerNes, TheTablesAsTheyArePlayed) {
	const std::vector<int> channels(Player_NES::kVoiceChannels, Player_NES::kVoiceChannels + 16);
	EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 1, 3, 3, 3}), channels);
	const std::vector<int> programs(Player_NES::kVoicePrograms, Player_NES::kVoicePrograms + 16);
	EXPECT_EQ((std::vector<int>{5, 3, 6, 8, 11, 1, 1, 26, 22, 6, 4, 23, 2, 16, 14, 13}), programs);
	const std::vector<int> direct(Player_NES::kDirectPrograms, Player_NES::kDirectPrograms + 16);
	EXPECT_EQ((std::vector<int>{15, 0, 0, 9, 0, 20, 21, 0, 0, 0, 27, 27, 15, 15, 15, 15}), direct);
	struct Period {
		int note, period;
	};
	for (const Period &p : {Period{0, 2032}, Period{11, 1077}, Period{24, 508}, Period{40, 200}, Period{47, 133},
	                        Period{48, 126}, Period{63, 52}})
		EXPECT_EQ(p.period, Player_NES::kNotePeriods[p.note]) << "note " << p.note;
	struct Chain {
		int program, next, delay;
	};
	for (const Chain &c : {Chain{4, 23, 3}, Chain{6, 7, 3}, Chain{9, 10, 5}, Chain{10, 9, 8}, Chain{11, 12, 3},
	                       Chain{16, 17, 2}, Chain{18, 17, 2}, Chain{19, 3, 0}, Chain{22, 24, 3}, Chain{24, 25, 3},
	                       Chain{27, 0, 0}, Chain{5, 255, 0}}) {
		EXPECT_EQ(c.next, Player_NES::kNextPrograms[c.program]) << "program " << c.program;
		EXPECT_EQ(c.delay, Player_NES::kProgramDelays[c.program]) << "program " << c.program;
	}
}

} // namespace
