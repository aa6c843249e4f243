// The Amiga sample mixer beneath the Amiga players, on the real mixer: its
// clock for the owner, its 24 channels with their rates, volumes and pans,
// refused starts, and changes from the game thread while the audio thread
// mixes.

#include <gtest/gtest.h>

#include "engines/klerm/player_mod.h"
#include "sound/mixer.h"
#include "test/support/test_system.h"
#include "test/support/tone_analysis.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Klerm::Player_MOD;

namespace {

const int kRate = 22050;

// A signed 8-bit square wave of period samples, full scale, from malloc as
// the channels want it.
void *squareSample(int size, int period) {
	int8 *s = (int8 *)malloc(size);
	for (int i = 0; i < size; i++)
		s[i] = (i % period) < period / 2 ? 127 : -127;
	return s;
}

struct ModRig {
	TestSystem system;
	Audio::Mixer mixer;
	Player_MOD mod{&mixer};
	ModRig() { mixer.setReady(true); }
	// Interleaved stereo.
	std::vector<int16> mix(int frames) {
		std::vector<int16> out(frames * 2);
		Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), frames * 4);
		return out;
	}
};

struct Calls {
	std::vector<int> at;  // the frames mixed before each call
	int *mixed = nullptr;
	static void proc(void *p) {
		Calls *c = (Calls *)p;
		c->at.push_back(*c->mixed);
	}
};

TEST(KlermPlayerMod, TheUpdateProcedureRunsEveryPeriodHoweverTheOutputIsSliced) {
	struct Case {
		int frequency, period;
		std::vector<int> requests;
	};
	const Case cases[] = {
		{60, 367, {100, 100, 100, 100, 100, 100, 100, 100}},
		{60, 367, {2000}},
		{60, 367, {367, 1, 366, 734}},
		{100, 220, {500, 500}},
	};
	for (const Case &c : cases) {
		ModRig rig;
		Calls calls;
		int mixed = 0;
		calls.mixed = &mixed;
		rig.mod.setUpdateProc(&Calls::proc, &calls, c.frequency);
		for (int n : c.requests) {
			std::vector<int16> out(2 * n);
			rig.mod.readSamples(out.data(), 2 * n);
			mixed += n;
		}
		// Calls come at the first frame of every period: 0, p, 2p, ...
		std::vector<int> want;
		for (int f = 0; f < mixed; f += c.period)
			want.push_back(f - f % c.period);
		ASSERT_EQ(want.size(), calls.at.size()) << c.frequency << " Hz over " << mixed << " frames";
		for (size_t i = 0; i < want.size(); i++)
			EXPECT_LE(calls.at[i], want[i]) << "call " << i;
	}
	// No procedure: nothing is called; frequencies of 0 and above the output
	// rate are refused.
	ModRig rig;
	Calls calls;
	int mixed = 0;
	calls.mixed = &mixed;
	testing::internal::CaptureStderr();
	rig.mod.setUpdateProc(&Calls::proc, &calls, 0);
	rig.mod.setUpdateProc(&Calls::proc, &calls, kRate + 1);
	const std::string err = testing::internal::GetCapturedStderr();
	rig.mix(1000);
	EXPECT_TRUE(calls.at.empty());
	EXPECT_NE(std::string::npos, err.find("update frequency 0 refused")) << err;
	rig.mod.setUpdateProc(&Calls::proc, &calls, 60);
	rig.mod.clearUpdateProc();
	rig.mix(1000);
	EXPECT_TRUE(calls.at.empty());
}

TEST(KlermPlayerMod, APeriodInterruptedByClearingTheProcedureGoesOnWhereItStood) {
	ModRig rig;
	Calls calls;
	int mixed = 0;
	calls.mixed = &mixed;
	// One frame a request, so that each call is seen at its own frame.
	auto frames = [&](int n) {
		for (int i = 0; i < n; i++) {
			int16 pair[2];
			rig.mod.readSamples(pair, 2);
			mixed++;
		}
	};
	rig.mod.setUpdateProc(&Calls::proc, &calls, 60);
	frames(100);
	ASSERT_EQ(std::vector<int>({0}), calls.at);
	// Without a procedure a request is mixed whole and the period stands
	// where it was: 100 frames into it.
	rig.mod.clearUpdateProc();
	std::vector<int16> big(2 * 1000);
	rig.mod.readSamples(big.data(), 2 * 1000);
	mixed += 1000;
	EXPECT_EQ(1u, calls.at.size());
	// Installed again, the first call comes when the rest of that period
	// has been mixed, not at once.
	rig.mod.setUpdateProc(&Calls::proc, &calls, 60);
	frames(367 * 2);
	EXPECT_EQ(std::vector<int>({0, 1100 + 267, 1100 + 267 + 367}), calls.at);
}

TEST(KlermPlayerMod, AnOddRequestMixesWholeFramesAndLeavesItsLastSample) {
	ModRig rig;
	rig.mod.startChannel(1, squareSample(4000, 20), 4000, 11025, 255, 0, 4000);
	std::vector<int16> out(2 * 50 + 1, 12345);
	EXPECT_EQ(2 * 50 + 1, rig.mod.readSamples(out.data(), 2 * 50 + 1));
	EXPECT_EQ(12345, out.back()) << "the odd sample is neither cleared nor written";
	int loud = 0;
	for (int i = 0; i < 2 * 50; i++)
		loud = std::max(loud, std::abs((int)out[i]));
	EXPECT_GT(loud, 20000) << "the whole frames carry the channel";
}

TEST(KlermPlayerMod, ChannelsPlayAtTheirRateVolumeAndPan) {
	struct Case {
		const char *what;
		int rate;
		int8 pan;
		uint8 vol;
		double hz;
		int left, right;  // expected peak, roughly
	};
	const Case cases[] = {
		{"centre, full", 11025, 0, 255, 11025.0 / 20, 32000, 32000},
		{"half volume", 11025, 0, 128, 11025.0 / 20, 16000, 16000},
		{"hard right", 11025, 127, 100, 11025.0 / 20, 0, 25000},
		{"hard left", 11025, -127, 100, 11025.0 / 20, 25000, 0},
		{"faster", 22050, 0, 255, 22050.0 / 20, 32000, 32000},
	};
	for (const Case &c : cases) {
		ModRig rig;
		rig.mod.startChannel(1, squareSample(20000, 20), 20000, c.rate, c.vol, 0, 0, c.pan);
		const std::vector<int16> out = rig.mix(4000);
		std::vector<int16> left, right;
		for (size_t i = 0; i < out.size(); i += 2) {
			left.push_back(out[i]);
			right.push_back(out[i + 1]);
		}
		EXPECT_NEAR(c.left, peakLevel(left, 500), 2000) << c.what;
		EXPECT_NEAR(c.right, peakLevel(right, 500), 2000) << c.what;
		const std::vector<int16> &loud = c.pan > 0 ? right : left;
		EXPECT_GT(toneAmplitude(loud, c.hz, kRate, 500, 3000), 1000) << c.what;
	}
}

TEST(KlermPlayerMod, ANewRateRetunesALoopedSampleThatGoesOnPlaying) {
	ModRig rig;
	// A 20-byte square looped: 551 Hz at 11025 Hz, 1102 Hz at 22050.
	rig.mod.startChannel(1, squareSample(4000, 20), 4000, 11025, 255, 0, 4000);
	auto left = [](const std::vector<int16> &out) {
		std::vector<int16> l;
		for (size_t i = 0; i < out.size(); i += 2)
			l.push_back(out[i]);
		return l;
	};
	const std::vector<int16> before = left(rig.mix(4000));
	rig.mod.setChannelFreq(1, 22050);
	const std::vector<int16> after = left(rig.mix(4000));
	EXPECT_NEAR(551.25 * 4000 / kRate, countRisingCrossings(before, 0, 4000), 3);
	EXPECT_NEAR(1102.5 * 4000 / kRate, countRisingCrossings(after, 0, 4000), 3);
	// The loop goes on: 8000 frames at 22050 Hz are past the sample's end
	// (4000 bytes) and it still sounds.
	const std::vector<int16> later = left(rig.mix(8000));
	EXPECT_GT(peakLevel(later, 7000), 20000);
	EXPECT_EQ(1, rig.mod.channelsInUse());
}

// A sample plays through once; a looped one then repeats its stretch, to
// the sample's end where the loop end is 0. A played-out sample keeps its
// channel, silent, until its owner stops it.
TEST(KlermPlayerMod, ALoopRepeatsItsStretchToTheSamplesEndWhenItsEndIs0) {
	struct Case {
		int loopStart, loopEnd;
		bool loops;
	};
	const Case cases[] = {{0, 0, false}, {0, 4000, true}, {1000, 2000, true}, {3000, 0, true}, {4000, 0, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "loop " << c.loopStart << ".." << c.loopEnd);
		ModRig rig;
		testing::internal::CaptureStderr();
		// 4000 bytes at 11025 Hz: 8000 frames of output.
		rig.mod.startChannel(1, squareSample(4000, 20), 4000, 11025, 255, c.loopStart, c.loopEnd);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(std::string::npos, err.find("refused")) << err;
		EXPECT_EQ(1, rig.mod.channelsInUse());
		EXPECT_GT(peakLevel(rig.mix(7000), 1000), 20000);
		const std::vector<int16> later = rig.mix(12000);
		EXPECT_EQ(c.loops, peakLevel(later, 4000) > 20000);
		EXPECT_EQ(1, rig.mod.channelsInUse());
	}
}

TEST(KlermPlayerMod, TheSameIdTwiceStopsTogetherButChangesOnlyTheFirst) {
	ModRig rig;
	rig.mod.startChannel(7, squareSample(8000, 40), 8000, 11025, 100, 0, 8000);
	rig.mod.startChannel(7, squareSample(8000, 40), 8000, 11025, 100, 0, 8000);
	rig.mod.setChannelVol(7, 0);
	rig.mod.setChannelPan(7, 127);
	// The second still plays at its own volume, in the centre.
	std::vector<int16> out = rig.mix(2000);
	EXPECT_NEAR(12600, peakLevel(out, 400), 1500);
	// A looped sample goes on at a new pitch.
	rig.mod.setChannelFreq(7, 22050);
	EXPECT_EQ(2, rig.mod.channelsInUse());
	rig.mod.stopChannel(7);
	EXPECT_EQ(0, rig.mod.channelsInUse());
	EXPECT_EQ(0, peakLevel(rig.mix(500)));
	// Ids no channel carries: nothing.
	rig.mod.stopChannel(3);
	rig.mod.setChannelVol(3, 9);
	rig.mod.setChannelFreq(3, 9);
}

TEST(KlermPlayerMod, A25thChannelIsRefusedWithAWarningAndItsSampleFreed) {
	ModRig rig;
	for (int i = 1; i <= 24; i++)
		rig.mod.startChannel(i, squareSample(1000, 10), 1000, 8000, 10);
	testing::internal::CaptureStderr();
	// The refused buffers are freed: the leak check would see them.
	rig.mod.startChannel(25, squareSample(1000, 10), 1000, 8000, 10);
	// A loop past the sample is refused too.
	rig.mod.stopChannel(24);
	rig.mod.startChannel(26, squareSample(100, 10), 100, 8000, 10, 50, 200);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("player_mod - too many music channels playing (24 max)")) << err;
	EXPECT_NE(std::string::npos, err.find("refused")) << err;
	EXPECT_EQ(23, rig.mod.channelsInUse());
}

// A rate the resampler cannot take (0, or 65536 and above, as a bad period
// gives) is refused with a warning instead of ending the program: a start
// plays nothing, a change leaves the channel at its rate.
TEST(KlermPlayerMod, RatesBeyondTheResamplerAreRefused) {
	for (const int rate : {0, 65536, 71590}) {
		SCOPED_TRACE(rate);
		ModRig rig;
		testing::internal::CaptureStderr();
		rig.mod.startChannel(1, squareSample(1000, 10), 1000, rate, 100);
		EXPECT_EQ(0, rig.mod.channelsInUse());
		rig.mod.startChannel(2, squareSample(4000, 20), 4000, 11025, 255, 0, 4000);
		rig.mod.setChannelFreq(2, rate);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find("refused")) << err;
		const std::vector<int16> out = rig.mix(4000);
		std::vector<int16> left;
		for (size_t i = 0; i < out.size(); i += 2)
			left.push_back(out[i]);
		EXPECT_NEAR(551.25 * 4000 / kRate, countRisingCrossings(left, 0, 4000), 3);
	}
}

// An output rate configured above what the resampler takes leaves no
// channel rate it can convert: starts and changes are refused in the
// converters' words, and nothing ends the program.
TEST(KlermPlayerMod, AnOutputRateBeyondTheResamplerRefusesEveryChannel) {
	TestSystem system;
	system.setOutputSampleRate(96000);
	Audio::Mixer mixer;
	mixer.setReady(true);
	Player_MOD mod(&mixer);
	testing::internal::CaptureStderr();
	mod.startChannel(1, squareSample(1000, 10), 1000, 11025, 100);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("rate effect can only handle rates < 65536")) << err;
	EXPECT_NE(std::string::npos, err.find("refused")) << err;
	EXPECT_EQ(0, mod.channelsInUse());
	std::vector<int16> out(512 * 2, 1);
	Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), 512 * 4);
	EXPECT_EQ(std::vector<int16>(512 * 2, 0), out);
}

// Id 0 marks a free channel: every channel operation given it is fatal.
TEST(KlermPlayerModDeathTest, Id0NamesNoChannel) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	struct Case {
		const char *message;
		void (*call)(Player_MOD &mod);
	};
	const Case cases[] = {
		{"player_mod - attempted to start channel id 0",
		 [](Player_MOD &mod) { mod.startChannel(0, nullptr, 0, 8000, 10); }},
		{"player_mod - attempted to stop channel id 0", [](Player_MOD &mod) { mod.stopChannel(0); }},
		{"player_mod - attempted to set volume for channel id 0", [](Player_MOD &mod) { mod.setChannelVol(0, 1); }},
		{"player_mod - attempted to set pan for channel id 0", [](Player_MOD &mod) { mod.setChannelPan(0, 1); }},
		{"player_mod - attempted to set frequency for channel id 0",
		 [](Player_MOD &mod) { mod.setChannelFreq(0, 8000); }},
	};
	for (const Case &c : cases) {
		EXPECT_DEATH(
		    {
			    ModRig rig;
			    c.call(rig.mod);
		    },
		    c.message);
	}
}

// The owner's starts and stops on the game thread, its update procedure on
// the audio thread: the mixer's lock keeps the channel table whole.
TEST(KlermPlayerMod, StopsOnTheGameThreadWhileTheAudioThreadMixes) {
	ModRig rig;
	struct Owner {
		Player_MOD *mod;
		int ticks = 0;
		static void proc(void *p) {
			Owner *o = (Owner *)p;
			const int id = 100 + o->ticks++ % 5;
			o->mod->stopChannel(id);
			o->mod->startChannel(id, squareSample(500, 10), 500, 11025, 80, 0, 500);
		}
	} owner;
	owner.mod = &rig.mod;
	rig.mod.setUpdateProc(&Owner::proc, &owner, 600);
	// The audio thread mixes once for each change of the game thread: a
	// loop that takes the mixer's lock again at once can starve the game
	// thread for minutes on an idle machine.
	std::atomic<bool> done(false);
	std::atomic<int> turns(0);
	std::thread audio([&] {
		std::vector<int16> out(2 * 200);
		int seen = -1;
		while (!done) {
			const int now = turns;
			if (now == seen) {
				std::this_thread::yield();
				continue;
			}
			seen = now;
			Audio::Mixer::mixCallback(&rig.mixer, (byte *)out.data(), (int)out.size() * 2);
		}
	});
	for (int i = 0; i < 2000; i++) {
		const int id = 1 + i % 7;
		if (i % 3)
			rig.mod.startChannel(id, squareSample(300, 6), 300, 8000, 60);
		else
			rig.mod.stopChannel(id);
		rig.mod.setChannelVol(1 + (i + 2) % 7, (uint8)i);
		++turns;
		std::this_thread::yield();
	}
	for (int id = 1; id <= 7; id++)
		rig.mod.stopChannel(id);
	done = true;
	audio.join();
	// On a busy machine the game thread's loop may end before the audio
	// thread mixed at all: the owner's clock still runs with the mixer.
	std::vector<int16> out(2 * 200);
	for (int i = 0; i < 100 && owner.ticks == 0; i++)
		Audio::Mixer::mixCallback(&rig.mixer, (byte *)out.data(), (int)out.size() * 2);
	rig.mod.clearUpdateProc();
	EXPECT_GT(owner.ticks, 0);
}

} // namespace
