// The players of the earliest sound hardware on busy sound:
//  - the PCjr with three high tones and the noise channel at its fastest
//    rate, at 44100 Hz: nanoseconds per output frame and how many seconds
//    of sound one second of work renders (aim: 200);
//  - the Amiga sample mixer with all 24 channels playing looped samples at
//    rates of their own, pans and volumes: output frames per second;
//  - the NES sound chip with its four channels busy (a tune of sweeping
//    squares with envelopes, a triangle bass and noise, written 60 times a
//    second as the player does) at 22050 Hz: emulated CPU cycles per second
//    (the console needs 1.79 M; aim: 20 times that); and the same chip at
//    its shortest periods (squares at 8, the triangle at 0, the fastest
//    noise), where every channel steps many times within a sample;
//  - the baseline: one second of the stereo 16-bit output copied.
//   build/release/bench/bench_klerm_players --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "common/config-manager.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/nes_sound_chip.h"
#include "engines/klerm/player_mod.h"
#include "engines/klerm/player_v2.h"
#include "sound/mixer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/speaker_sound_writer.h"
#include "test/support/test_system.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace KlermTest;

namespace {

const int kRate = 44100;

void BM_PCjrThreeHighTonesAndNoise(benchmark::State &state) {
	KlermTarget t("maniac");
	t.system.setOutputSampleRate(kRate);
	Common::ConfigManager::instance().set("music_driver", "null", Common::ConfigManager::kTransientDomain);
	// A held chord high up, each voice swept by its own modulation, and
	// white noise: every frame flips the generators several times.
	SpeakerSound chord;
	const int notes[3] = {72, 76, 79};
	for (int i = 0; i < 3; i++)
		chord.pcjr[i] = SpeakerCode().hull(26).freqmod(4 * i).setParam(32, 40 + i * 16).setParam(34, 20).tempo(200)
		                    .note(i, 20, notes[i]).loop(38, -6);
	chord.pcjr[3] = SpeakerCode().tempo(200).note(3, 20, 24).loop(38, -6);
	V2Game game;
	game.rooms.push_back(V2Room{1});
	game.scripts.push_back({1, 1, V2Assembler().breakHere().code()});
	game.sounds.push_back({1, 1, speakerSoundBody(chord)});
	writeV2Game(t.dir, game);
	Klerm::KlermEngine *e = t.start();
	if (!e) {
		state.SkipWithError(t.lastError().c_str());
		return;
	}
	Audio::Mixer mixer;
	Klerm::Player_V2 player(e, &mixer, true);
	player.startSound(1);
	BenchCopy::CopyBuffers out(2 * kRate * sizeof(int16));
	int16 *frames = (int16 *)out.destination();
	for (auto _ : state) {
		player.readSamples(frames, 2 * kRate);
		benchmark::DoNotOptimize(frames);
	}
	if (!player.getSoundStatus(1))
		state.SkipWithError("the chord stopped");
	int peak = 0;
	for (int i = 0; i < 2 * kRate; i++)
		peak = std::max(peak, abs((int)frames[i]));
	if (peak < 1000)
		state.SkipWithError("the chord is silent");
	state.counters["peak"] = peak;
	state.counters["ns_per_frame"] =
	    benchmark::Counter((double)state.iterations() * kRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.counters["x_realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
	state.SetLabel("1 s of the PCjr at 44100 Hz");
	t.driver.endEngine();
}
BENCHMARK(BM_PCjrThreeHighTonesAndNoise)->Unit(benchmark::kMillisecond);

void BM_SampleMixerTwentyFourChannels(benchmark::State &state) {
	TestSystem system(320, 200);
	system.setOutputSampleRate(kRate);
	Audio::Mixer mixer;
	Klerm::Player_MOD mod(&mixer);
	// Instrument-like samples: a decaying mix of two partials with some
	// noise, each channel its own length, rate, loop and place.
	uint32 noise = 1;
	for (int c = 0; c < Klerm::Player_MOD::kMaxChannels; c++) {
		const int size = 3000 + c * 431;
		int8 *s = (int8 *)malloc(size);
		for (int i = 0; i < size; i++) {
			noise = noise * 1103515245u + 12345u;
			const double v = 90 * sin(i * (0.05 + c * 0.01)) + 30 * sin(i * 0.31) + (int)((noise >> 16) & 15) - 8;
			s[i] = (int8)std::max(-127.0, std::min(127.0, v * (1.0 - 0.5 * i / size)));
		}
		mod.startChannel(c + 1, s, size, 4000 + c * 1237, (uint8)(120 + c * 5), size / 3, size, (int8)(c * 11 - 120));
	}
	BenchCopy::CopyBuffers out(2 * kRate * sizeof(int16));
	int16 *frames = (int16 *)out.destination();
	for (auto _ : state) {
		mod.readSamples(frames, 2 * kRate);
		benchmark::DoNotOptimize(frames);
	}
	state.counters["frames_per_s"] = benchmark::Counter((double)state.iterations() * kRate, benchmark::Counter::kIsRate);
	state.counters["x_realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
	state.SetLabel("1 s of 24 channels at 44100 Hz");
}
BENCHMARK(BM_SampleMixerTwentyFourChannels)->Unit(benchmark::kMillisecond);

// The figures of a benchmark that renders a second of the NES chip a time:
// the last second's samples must be heard.
void reportNesChipSecond(benchmark::State &state, const int16 *samples, int rate) {
	int peak = 0;
	for (int i = 0; i < rate; i++)
		peak = std::max(peak, abs((int)samples[i]));
	if (peak < 1000)
		state.SkipWithError("the chip is silent");
	state.counters["cycles_per_s"] =
	    benchmark::Counter((double)state.iterations() * Klerm::NesSoundChip::kCpuClock, benchmark::Counter::kIsRate);
	state.counters["x_console"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_NesChipFourBusyChannels(benchmark::State &state) {
	const int rate = 22050, frame = rate / 60;
	Klerm::NesSoundChip chip(rate);
	// A frame's writes: a new note on each square now and then, the
	// triangle's bass line and a noise hit every eighth frame.
	auto writeFrame = [&](int n) {
		chip.writeRegister(Klerm::NesSoundChip::kStatusRegister, 0x0F);
		const int melody[8] = {253, 225, 201, 190, 169, 190, 201, 225};
		if (n % 6 == 0) {
			chip.writeRegister(0, 0x8F);
			chip.writeRegister(1, 0x9A);
			chip.writeRegister(2, melody[(n / 6) % 8] & 0xFF);
			chip.writeRegister(3, 0x08 | (melody[(n / 6) % 8] >> 8));
			chip.writeRegister(4, 0x4B);
			chip.writeRegister(5, 0x7F);
			chip.writeRegister(6, (melody[(n / 6 + 3) % 8] * 2) & 0xFF);
			chip.writeRegister(7, 0x08 | ((melody[(n / 6 + 3) % 8] * 2) >> 8));
		}
		if (n % 12 == 0) {
			chip.writeRegister(8, 0xC0);
			chip.writeRegister(10, (700 + (n / 12) % 4 * 90) & 0xFF);
			chip.writeRegister(11, 0x08 | ((700 + (n / 12) % 4 * 90) >> 8));
		}
		if (n % 8 == 0) {
			chip.writeRegister(12, 0x05);
			chip.writeRegister(14, (n / 8) % 2 ? 0x83 : 0x06);
			chip.writeRegister(15, 0x18);
		}
	};
	BenchCopy::CopyBuffers out(rate * sizeof(int16));
	int16 *samples = (int16 *)out.destination();
	int frames = 0;
	for (auto _ : state) {
		for (int i = 0; i < rate; i++) {
			if (i % frame == 0)
				writeFrame(frames++);
			samples[i] = chip.getSample();
		}
		benchmark::DoNotOptimize(samples);
	}
	reportNesChipSecond(state, samples, rate);
	state.SetLabel("1 s of the chip at 22050 Hz");
}
BENCHMARK(BM_NesChipFourBusyChannels)->Unit(benchmark::kMillisecond);

void BM_NesChipShortestPeriods(benchmark::State &state) {
	const int rate = 22050;
	Klerm::NesSoundChip chip(rate);
	chip.writeRegister(Klerm::NesSoundChip::kStatusRegister, 0x0F);
	// Squares at periods 8 and 9, constant volume 15, lengths halted.
	for (int s = 0; s < 2; s++) {
		chip.writeRegister(s * 4, 0xBF);
		chip.writeRegister(s * 4 + 1, 0x08);
		chip.writeRegister(s * 4 + 2, 8 + s);
		chip.writeRegister(s * 4 + 3, 0x08);
	}
	// The triangle at period 4 (the lowest that sounds), held; the noise
	// at its fastest rate.
	chip.writeRegister(8, 0xFF);
	chip.writeRegister(10, 4);
	chip.writeRegister(11, 0x08);
	chip.writeRegister(12, 0x3F);
	chip.writeRegister(14, 0x00);
	chip.writeRegister(15, 0x08);
	BenchCopy::CopyBuffers out(rate * sizeof(int16));
	int16 *samples = (int16 *)out.destination();
	for (auto _ : state) {
		for (int i = 0; i < rate; i++)
			samples[i] = chip.getSample();
		benchmark::DoNotOptimize(samples);
	}
	reportNesChipSecond(state, samples, rate);
	state.SetLabel("1 s of the chip at its shortest periods at 22050 Hz");
}
BENCHMARK(BM_NesChipShortestPeriods)->Unit(benchmark::kMillisecond);

void BM_OutputSecondCopyBaseline(benchmark::State &state) {
	BenchCopy::CopyBuffers buffers(2 * kRate * sizeof(int16));
	for (auto _ : state)
		buffers.copy();
	state.counters["x_realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
	state.SetLabel("1 s of stereo 16-bit output at 44100 Hz copied");
}
BENCHMARK(BM_OutputSecondCopyBaseline)->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
