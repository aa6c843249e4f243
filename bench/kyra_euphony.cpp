// The FM-Towns synthesizer with all fourteen voices sounding: six FM
// voices on sine-stack instruments and eight sampled voices on looping
// waves, each restruck every tenth of a second at its own note, rendered
// as the mixer pulls it. The figure is how many seconds of music one
// second of work renders (goal: 50).
//   build/release/bench/bench_kyra_euphony --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/kyra/sound_towns.h"
#include "sound/mixer.h"
#include "test/engines/kyra/euphony_writer.h"
#include "test/support/test_system.h"

#include <vector>

namespace {

void BM_KyraEuphonyFourteenVoices(benchmark::State &state) {
	TestSystem system(320, 200);
	Audio::Mixer mixer;
	system.setMixer(&mixer);
	Kyra::FMT_EuphonyDriver driver(&mixer);
	driver.open();
	std::vector<byte> fm(6144, 0);
	std::vector<byte> instrument = townsSineInstrument();
	// Two operators heard with feedback: a richer tone than a sine.
	instrument[12 + 1] = 20;
	instrument[32] = 7 | (5 << 3);
	std::copy(instrument.begin(), instrument.end(), fm.begin());
	driver.loadFmInstruments(fm.data(), (uint32)fm.size());

	std::vector<byte> block = townsWaveInstrument({ 48, 55, 62, 69, 76, 83, 90, 127 }, { 1, 2, 3, 1, 2, 3, 1, 2 },
	                                              { 127, 20, 30, 90, 60, 40, 0 });
	block.resize(4096, 0);
	for (byte id = 1; id <= 3; ++id) {
		std::vector<int8> samples(2000);
		for (size_t i = 0; i < samples.size(); ++i)
			samples[i] = (int8)(((i * (id + 2)) % 64) * 2 - 64 + (int)(i % 7));
		const std::vector<byte> sound = townsWaveSound(id, samples, 500, 1500, 2205, 60);
		block.insert(block.end(), sound.begin(), sound.end());
	}
	driver.loadWaveInstruments(block.data(), (uint32)block.size());
	for (int c = 0; c < 14; ++c)
		driver.send((uint32)(0xC0 | c));

	const int rate = mixer.getOutputRate();
	std::vector<int16> tenth((size_t)rate / 10 * 2);
	int round = 0;
	for (auto _ : state) {
		for (int t = 0; t < 10; ++t, ++round) {
			for (int c = 0; c < 14; ++c)
				driver.send((uint32)(0x90 | c | (((36 + (c * 5 + round) % 48) & 0x7F) << 8) | (110 << 16)));
			driver.readSamples(tenth.data(), (int)tenth.size());
			benchmark::DoNotOptimize(tenth.data());
		}
	}
	for (int i = 0; i < 8; ++i)
		if (!driver.waveVoice(i)->sounding())
			state.SkipWithError("a sampled voice fell silent");
	bool heard = false;
	for (int16 v : tenth)
		heard = heard || v != 0;
	if (!heard)
		state.SkipWithError("nothing is heard");
	driver.close();
	system.setMixer(nullptr);
	state.counters["x_realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
	state.SetLabel("1 s of 14 voices");
}
BENCHMARK(BM_KyraEuphonyFourteenVoices)->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
