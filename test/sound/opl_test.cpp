#include "sound/fmopl.h"

#include "common/config-manager.h"

#include "test/support/tone_analysis.h"

#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

int peak(const std::vector<int16> &s, size_t from = 0) {
	return peakLevel(s, from);
}

// Channel c's carrier as a plain sine: the modulator has attack rate 0 and
// full attenuation, so it never sounds.
void programSine(OplChip *chip, int c, int fnum, int block, int carrierLevel = 0) {
	static const int op1[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
	const int m = op1[c], k = op1[c] + 3;
	oplWriteRegister(chip, 0x20 + m, 0x01);
	oplWriteRegister(chip, 0x40 + m, 0x3F);
	oplWriteRegister(chip, 0x60 + m, 0x00);
	oplWriteRegister(chip, 0x80 + m, 0x00);
	oplWriteRegister(chip, 0x20 + k, 0x21);  // sustained, multiple 1
	oplWriteRegister(chip, 0x40 + k, carrierLevel);
	oplWriteRegister(chip, 0x60 + k, 0xF0);  // instant attack, no decay
	oplWriteRegister(chip, 0x80 + k, 0x0F);  // sustain at full level, fast release
	oplWriteRegister(chip, 0xC0 + c, 0x00);
	oplWriteRegister(chip, 0xA0 + c, fnum & 0xFF);
	oplWriteRegister(chip, 0xB0 + c, 0x20 | (block << 2) | ((fnum >> 8) & 3));
}

std::vector<int16> generate(OplChip *chip, int n) {
	std::vector<int16> out(n);
	oplGenerate(chip, out.data(), n);
	return out;
}

class OplTest : public testing::Test {
protected:
	void TearDown() override {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.removeKey("FM_high_quality", Common::ConfigManager::kTransientDomain);
		conf.removeKey("FM_medium_quality", Common::ConfigManager::kTransientDomain);
	}
	void setQuality(const char *high, const char *medium) {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		if (high)
			conf.set("FM_high_quality", high, Common::ConfigManager::kTransientDomain);
		if (medium)
			conf.set("FM_medium_quality", medium, Common::ConfigManager::kTransientDomain);
	}
};

TEST_F(OplTest, QualityFromConfiguration) {
	struct Case {
		const char *high, *medium;
		OplQuality expected;
	} cases[] = {
		{nullptr, nullptr, kOplQualityLow},
		{"true", nullptr, kOplQualityHigh},
		{"true", "true", kOplQualityHigh},
		{"false", "true", kOplQualityMedium},
		{nullptr, "true", kOplQualityMedium},
		{"false", "false", kOplQualityLow},
	};
	for (const Case &c : cases) {
		TearDown();
		setQuality(c.high, c.medium);
		EXPECT_EQ(c.expected, oplConfiguredQuality()) << (c.high ? c.high : "-") << " " << (c.medium ? c.medium : "-");
	}
}

TEST_F(OplTest, ToneOfTheProgrammedFrequencyAtEveryQuality) {
	// F-number 580 at block 4 is 580 * 49716 / 2^16 = 440.0 Hz; block 5
	// doubles it.
	struct Case {
		const char *high, *medium;
		int block;
		double hz;
	} cases[] = {
		{nullptr, nullptr, 4, 440.0}, {nullptr, "true", 4, 440.0}, {"true", nullptr, 4, 440.0},
		{nullptr, nullptr, 5, 880.0}, {"true", nullptr, 3, 220.0},
	};
	for (const Case &c : cases) {
		TearDown();
		setQuality(c.high, c.medium);
		OplChip *chip = createAdlibOPL(22050);
		ASSERT_TRUE(chip != nullptr);
		programSine(chip, 0, 580, c.block);
		std::vector<int16> s = generate(chip, 22050);
		EXPECT_NEAR(c.hz, countRisingCrossings(s), c.hz * 0.01) << "block " << c.block;
		EXPECT_GT(peak(s, 1000), 4000);
		oplDestroy(chip);
	}
}

TEST_F(OplTest, SilentAfterResetAndWithRateZero) {
	OplChip *chip = createAdlibOPL(22050);
	EXPECT_EQ(0, peak(generate(chip, 2000)));
	oplDestroy(chip);

	// Rate 0 leaves every frequency and rate at 0.
	OplChip *dead = oplCreate(OPL_TYPE_YM3812, 3579545, 0);
	programSine(dead, 0, 580, 4);
	EXPECT_EQ(0, peak(generate(dead, 2000)));
	oplDestroy(dead);

	// Non-positive lengths write nothing.
	OplChip *c2 = createAdlibOPL(22050);
	int16 guard[2] = {1234, 1234};
	oplGenerate(c2, guard, 0);
	oplGenerate(c2, guard, -5);
	EXPECT_EQ(1234, guard[0]);
	oplDestroy(c2);
}

TEST_F(OplTest, VeryLowRatesKeepTheEnvelopesInRange) {
	// The output rate comes from the user's configuration. At a few Hz the
	// envelope steps would pass 32 bits; they still end each phase within a
	// sample, and the LFOs and phases wrap without overflowing.
	const struct {
		const char *high, *medium;
	} qualities[] = {{nullptr, nullptr}, {nullptr, "true"}, {"true", nullptr}};
	for (const auto &q : qualities) {
		for (int rate : {1, 5, 12, 40, 200, 1000}) {
			for (int attackRate = 10; attackRate <= 15; attackRate++) {
				SCOPED_TRACE(testing::Message() << (q.high ? "high" : q.medium ? "medium" : "low") << " quality, "
				                                << rate << " Hz, attack rate " << attackRate);
				TearDown();
				setQuality(q.high, q.medium);
				OplChip *chip = createAdlibOPL(rate);
				ASSERT_TRUE(chip != nullptr);
				// Block 1, F-number 580: key code 3, so the rate indexes
				// reach 43 to 63 with the KSR bit.
				programSine(chip, 0, 580, 1);
				oplWriteRegister(chip, 0xB0, 0x05);
				oplWriteRegister(chip, 0x23, 0xF1);  // tremolo, vibrato, sustained, KSR
				oplWriteRegister(chip, 0x63, attackRate << 4);
				oplWriteRegister(chip, 0xB0, 0x25);
				const std::vector<int16> on = generate(chip, 64);
				if (rate >= 40) {
					EXPECT_GT(peak(on), 4000);
				}
				// Release rate 15: silent from the second sample after key off.
				oplWriteRegister(chip, 0xB0, 0x05);
				const std::vector<int16> off = generate(chip, 8);
				EXPECT_EQ(0, peak(off, 2));
				oplDestroy(chip);
			}
		}
	}
}

TEST_F(OplTest, NegativeRateIsAWarningAndASilentChip) {
	testing::internal::CaptureStderr();
	OplChip *chip = createAdlibOPL(-22050);
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_TRUE(chip != nullptr);
	EXPECT_NE(std::string::npos, err.find("OPL: cannot run at -22050 Hz")) << err;
	programSine(chip, 0, 580, 4);
	EXPECT_EQ(0, peak(generate(chip, 2000)));
	oplDestroy(chip);
}

TEST_F(OplTest, KeyOffBeforeAnySampleSilencesAtOnce) {
	OplChip *chip = createAdlibOPL(22050);
	// Slow release so that a release from full level would still be heard.
	programSine(chip, 0, 580, 4);
	oplWriteRegister(chip, 0x83, 0x01);
	oplWriteRegister(chip, 0xB0, 0x10 | 2);  // key off, same block and F-number
	EXPECT_EQ(0, peak(generate(chip, 500)));

	// Key on, let it sound, key off: the release is heard and fades.
	oplWriteRegister(chip, 0xB0, 0x30 | 2);
	generate(chip, 500);
	oplWriteRegister(chip, 0x83, 0x0A);
	oplWriteRegister(chip, 0xB0, 0x10 | 2);
	std::vector<int16> tail = generate(chip, 22050);
	EXPECT_GT(peak(std::vector<int16>(tail.begin(), tail.begin() + 200)), 4000);
	EXPECT_EQ(0, peak(std::vector<int16>(tail.end() - 200, tail.end())));
	oplDestroy(chip);
}

TEST_F(OplTest, AttackRateZeroNeverSounds) {
	OplChip *chip = createAdlibOPL(22050);
	programSine(chip, 0, 580, 4);
	oplWriteRegister(chip, 0xB0, 0x10);  // key off
	oplWriteRegister(chip, 0x63, 0x00);  // carrier attack rate 0
	oplWriteRegister(chip, 0xB0, 0x32);
	// The attack start is 90 dB down at the lowest quality: below one step.
	EXPECT_LE(peak(generate(chip, 5000)), 1);
	oplDestroy(chip);
}

TEST_F(OplTest, FastestRatesEndTheAttackWithinOneSample) {
	// Channel 0 at block 4, F-number 580 has key code 9: the rate key is 9
	// with the KSR bit and 2 without. Rate index 4 * AR + rate key: AR 15
	// always reaches 60 and above; AR 14 only with rate key 4 or more.
	auto firstSamples = [](int attackRate, bool keyScaleRate) {
		OplChip *chip = createAdlibOPL(22050);
		programSine(chip, 0, 580, 4);
		oplWriteRegister(chip, 0xB0, 0x12);  // key off
		generate(chip, 100);
		oplWriteRegister(chip, 0x23, keyScaleRate ? 0x31 : 0x21);
		oplWriteRegister(chip, 0x63, attackRate << 4);
		oplWriteRegister(chip, 0xB0, 0x32);
		std::vector<int16> s = generate(chip, 100);
		oplDestroy(chip);
		return s;
	};
	const std::vector<int16> instant = firstSamples(15, false);
	// The first sample after the key on is already at full level.
	EXPECT_GT(abs(instant[0]), 500);
	EXPECT_EQ(instant, firstSamples(15, true));
	EXPECT_EQ(instant, firstSamples(14, true));
	// Rate index 58 takes a few samples: the first ones are quieter.
	const std::vector<int16> slower = firstSamples(14, false);
	EXPECT_LT(abs(slower[0]) * 3, abs(instant[0]));
}

TEST_F(OplTest, KeyOffDuringTheAttackReleasesFromFullLevel) {
	OplChip *chip = createAdlibOPL(22050);
	programSine(chip, 0, 580, 4);
	oplWriteRegister(chip, 0xB0, 0x12);
	generate(chip, 2000);
	// A slow attack (about a quarter of a second) and a slow release.
	oplWriteRegister(chip, 0x63, 0x40);
	oplWriteRegister(chip, 0x83, 0x01);
	oplWriteRegister(chip, 0xB0, 0x32);
	const std::vector<int16> attack = generate(chip, 1000);
	const int attacking = peak(attack, 800);
	EXPECT_GT(attacking, 0);
	oplWriteRegister(chip, 0xB0, 0x12);
	// The release starts at full level: far louder than the attack had got.
	const int released = peak(generate(chip, 200));
	EXPECT_GT(released, 4 * attacking);
	EXPECT_GT(released, 4000);
	oplDestroy(chip);
}

TEST_F(OplTest, WaveformSelectNeedsTheEnableBit) {
	// The half sine (waveform 1) has no negative half.
	auto minimum = [](const std::vector<int16> &s) {
		int m = 0;
		for (int16 v : s)
			m = std::min(m, (int)v);
		return m;
	};
	OplChip *chip = createAdlibOPL(22050);
	programSine(chip, 0, 580, 4);
	oplWriteRegister(chip, 0xE3, 1);  // ignored: selection is off
	EXPECT_LT(minimum(generate(chip, 2000)), -4000);

	oplWriteRegister(chip, 0x01, 0x20);
	oplWriteRegister(chip, 0xE3, 1);
	EXPECT_EQ(0, minimum(generate(chip, 2000)));

	oplWriteRegister(chip, 0x01, 0x00);  // every operator back on the sine
	EXPECT_LT(minimum(generate(chip, 2000)), -4000);
	oplDestroy(chip);
}

TEST_F(OplTest, LoudChannelsClampInsteadOfWrapping) {
	OplChip *chip = createAdlibOPL(22050);
	for (int c = 0; c < 9; ++c)
		programSine(chip, c, 580, 4);
	std::vector<int16> s = generate(chip, 4000);
	int top = 0, bottom = 0;
	for (int16 v : s) {
		top = std::max(top, (int)v);
		bottom = std::min(bottom, (int)v);
	}
	EXPECT_EQ(32767, top);
	EXPECT_EQ(-32768, bottom);
	oplDestroy(chip);
}

TEST_F(OplTest, RhythmModeTakesChannelsSixToEight) {
	OplChip *chip = createAdlibOPL(22050);
	// A melodic note on channel 7, released.
	programSine(chip, 7, 580, 4);
	EXPECT_GT(peak(generate(chip, 2000), 100), 4000);
	oplWriteRegister(chip, 0xB7, 0x12);
	generate(chip, 2000);
	oplWriteRegister(chip, 0xBD, 0x20);
	EXPECT_EQ(0, peak(generate(chip, 2000), 10));

	// The snare key sounds the channel-7 carrier's envelope through the drum
	// path, weighted 8: louder than the melodic note was.
	oplWriteRegister(chip, 0xBD, 0x28);
	EXPECT_GT(peak(generate(chip, 2000), 10), 20000);
	oplWriteRegister(chip, 0xBD, 0x20);
	generate(chip, 2000);
	EXPECT_EQ(0, peak(generate(chip, 2000), 10));
	oplDestroy(chip);
}

TEST_F(OplTest, TremoloDepthFollowsRegisterBD) {
	// Peak level over windows of 250 samples across 1.5 s: the 3.7 Hz
	// tremolo swings it by its depth (1 dB, or 4.8 dB in 0.75 dB steps at
	// the lowest quality).
	auto swing = [](OplChip *chip) {
		double lo = 1e9, hi = 0;
		for (int w = 0; w < 132; ++w) {
			const int p = peak(generate(chip, 250));
			lo = std::min(lo, (double)p);
			hi = std::max(hi, (double)p);
		}
		return 20.0 * log10(hi / lo);
	};
	struct Case {
		int tremoloBit;  // register 0x23 bit 7
		int depthBit;    // register 0xBD bit 7
		double lowDb, highDb;
	} cases[] = {
		{0, 0, 0.0, 0.3}, {0x80, 0, 0.5, 1.6}, {0x80, 0x80, 3.5, 5.6},
	};
	for (const Case &c : cases) {
		OplChip *chip = createAdlibOPL(22050);
		programSine(chip, 0, 580, 4);
		oplWriteRegister(chip, 0x23, 0x21 | c.tremoloBit);
		oplWriteRegister(chip, 0xBD, c.depthBit);
		generate(chip, 500);
		const double db = swing(chip);
		EXPECT_GE(db, c.lowDb) << c.tremoloBit << " " << c.depthBit;
		EXPECT_LE(db, c.highDb) << c.tremoloBit << " " << c.depthBit;
		oplDestroy(chip);
	}
}

TEST_F(OplTest, QualityStaysWhileAChipLives) {
	OplChip *low = createAdlibOPL(22050);
	EXPECT_EQ(kOplQualityLow, oplCurrentQuality());
	setQuality("true", nullptr);
	OplChip *second = createAdlibOPL(22050);
	EXPECT_EQ(kOplQualityLow, oplCurrentQuality());
	programSine(second, 0, 580, 4);
	EXPECT_NEAR(440, countRisingCrossings(generate(second, 22050)), 5);
	oplDestroy(second);
	oplDestroy(low);
	EXPECT_EQ(kOplQualityHigh, oplCurrentQuality());
	OplChip *high = createAdlibOPL(22050);
	EXPECT_EQ(kOplQualityHigh, oplCurrentQuality());
	oplDestroy(high);
}

// Register writes at random times and values, from a seed, between runs of
// samples of random lengths: notes keyed on and off on a few channels at a
// time, so that channels fall silent and start again, with every rate,
// level, waveform, feedback and tremolo or vibrato depth on the way. The
// rhythm mode stays off (its noise comes from a program-wide random
// source). The output is hashed (FNV-1a over the samples) and held to the
// figures the chip gave when it rendered every channel at every sample.
uint32 hashOfRandomPlay(int rate, uint32 seed, int seconds, int &loudest) {
	OplChip *chip = createAdlibOPL(rate);
	uint32 state = seed, hash = 2166136261u;
	auto next = [&state](uint32 n) {
		state = state * 1103515245u + 12345u;
		return (state >> 8) % n;
	};
	static const int kBanks[] = {0x20, 0x40, 0x60, 0x80, 0xE0};
	oplWriteRegister(chip, 0x01, 0x20);
	std::vector<int16> samples;
	for (int total = rate * seconds; total > 0;) {
		for (int w = (int)next(6); w > 0; w--) {
			const int kind = (int)next(10);
			if (kind < 5) {
				// An operator register of one of the first channels.
				oplWriteRegister(chip, kBanks[kind] + (int)next(22), (int)next(256));
			} else if (kind < 8) {
				// A note on or off: the key bit follows the draw.
				const int c = (int)next(9);
				oplWriteRegister(chip, 0xA0 + c, (int)next(256));
				oplWriteRegister(chip, 0xB0 + c, (int)next(64));
			} else if (kind == 8) {
				oplWriteRegister(chip, 0xC0 + (int)next(9), (int)next(16));
			} else {
				oplWriteRegister(chip, 0xBD, (int)next(256) & ~0x20);
			}
		}
		const int n = std::min(total, 1 + (int)next(2000));
		samples.resize(n);
		oplGenerate(chip, samples.data(), n);
		loudest = std::max(loudest, peak(samples));
		for (int16 v : samples) {
			hash = (hash ^ ((uint16)v & 0xFF)) * 16777619u;
			hash = (hash ^ ((uint16)v >> 8)) * 16777619u;
		}
		total -= n;
	}
	oplDestroy(chip);
	return hash;
}

TEST_F(OplTest, BusyAndSilentChannelsGiveTheSamplesTheyAlwaysGave) {
	struct Case {
		const char *high, *medium;
		int rate;
		uint32 seed;
		uint32 hash;
	} cases[] = {
	    {nullptr, nullptr, 22050, 1, 3345207706u}, {nullptr, nullptr, 22050, 2, 3801278292u},
	    {nullptr, "true", 44100, 3, 2200948961u},  {"true", nullptr, 11025, 4, 661390779u},
	    {nullptr, nullptr, 5512, 5, 1093444376u},
	};
	for (const Case &c : cases) {
		TearDown();
		setQuality(c.high, c.medium);
		SCOPED_TRACE(testing::Message() << c.rate << " Hz, seed " << c.seed);
		int loudest = 0;
		EXPECT_EQ(c.hash, hashOfRandomPlay(c.rate, c.seed, 4, loudest));
		EXPECT_GT(loudest, 2000);
	}
}

// A muted channel adds nothing, yet runs on: the other channels sound as
// they would alone, and unmuting brings back exactly what an unmuted twin
// chip plays at that moment (envelope and phase moved on while muted).
TEST_F(OplTest, MutedChannelAddsNothingButRunsOn) {
	OplChip *chip = createAdlibOPL(22050);
	OplChip *twin = createAdlibOPL(22050);
	OplChip *alone = createAdlibOPL(22050);
	for (OplChip *c : {chip, twin})
		programSine(c, 2, 580, 4);
	for (OplChip *c : {chip, twin, alone})
		programSine(c, 5, 400, 5);

	oplSetChannelMuted(chip, 2, true);
	EXPECT_EQ(generate(alone, 3000), generate(chip, 3000));
	generate(twin, 3000);

	// Channel 5 muted as well: exact silence, not the quietest level.
	oplSetChannelMuted(chip, 5, true);
	const std::vector<int16> silent = generate(chip, 2000);
	EXPECT_EQ(0, peak(silent));
	generate(twin, 2000);

	oplSetChannelMuted(chip, 2, false);
	oplSetChannelMuted(chip, 5, false);
	EXPECT_EQ(generate(twin, 2000), generate(chip, 2000));

	// Channels outside 0..8 name nothing; a reset unmutes.
	oplSetChannelMuted(chip, -1, true);
	oplSetChannelMuted(chip, 9, true);
	oplSetChannelMuted(chip, 2, true);
	oplReset(chip);
	programSine(chip, 2, 580, 4);
	EXPECT_GT(peak(generate(chip, 2000), 100), 4000);
	for (OplChip *c : {chip, twin, alone})
		oplDestroy(c);
}

// In rhythm mode each drum is muted through the channel of its operator.
TEST_F(OplTest, RhythmDrumsFollowTheirChannelsMute) {
	struct Case {
		const char *drum;
		byte key;
		int channel;
	} cases[] = {
	    {"bass drum", 0x10, 6}, {"snare", 0x08, 7}, {"hi-hat", 0x01, 7}, {"tom", 0x04, 8}, {"top cymbal", 0x02, 8},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.drum);
		OplChip *chip = createAdlibOPL(22050);
		for (int ch = 6; ch <= 8; ++ch) {
			programSine(chip, ch, 580, 4);
			oplWriteRegister(chip, 0xB0 + ch, 0x12);  // keys off: only the drum keys sound
			// Every operator sounds at once when keyed, the modulators too.
			static const int op1[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
			oplWriteRegister(chip, 0x40 + op1[ch], 0x00);
			oplWriteRegister(chip, 0x60 + op1[ch], 0xF0);
			oplWriteRegister(chip, 0x20 + op1[ch], 0x21);
		}
		generate(chip, 2000);
		oplWriteRegister(chip, 0xBD, 0x20 | c.key);
		EXPECT_GT(peak(generate(chip, 1000), 10), 1000);
		for (int ch = 6; ch <= 8; ++ch)
			oplSetChannelMuted(chip, ch, ch != c.channel);
		EXPECT_GT(peak(generate(chip, 1000)), 1000) << "the other channels muted";
		for (int ch = 6; ch <= 8; ++ch)
			oplSetChannelMuted(chip, ch, false);
		oplSetChannelMuted(chip, c.channel, true);
		EXPECT_EQ(0, peak(generate(chip, 1000))) << "muted";
		oplSetChannelMuted(chip, c.channel, false);
		EXPECT_GT(peak(generate(chip, 1000)), 1000) << "unmuted";
		oplDestroy(chip);
	}
}

TEST_F(OplTest, StatusPortAndTimerFlags) {
	OplChip *chip = createAdlibOPL(22050);
	EXPECT_EQ(0, oplReadPort(chip, 0));
	oplWritePort(chip, 0, 0x04);
	oplWritePort(chip, 1, 0x00);  // both flags unmasked
	EXPECT_EQ(1, oplTimerExpired(chip, 0));
	EXPECT_EQ(0xC0, oplReadPort(chip, 0));
	oplWriteRegister(chip, 0x04, 0x80);  // IRQ reset
	EXPECT_EQ(0, oplReadPort(chip, 0));
	oplWriteRegister(chip, 0x04, 0x40);  // timer 1 masked
	EXPECT_EQ(0, oplTimerExpired(chip, 0));
	EXPECT_EQ(1, oplTimerExpired(chip, 1));
	oplWritePort(chip, 0, 0x19);
	EXPECT_EQ(0, oplReadPort(chip, 1));
	oplDestroy(chip);
}

} // namespace
