// Cost of the rate converters and of a mix pass, per output frame at
// 44100 Hz, for 11025 and 22050 Hz input and 1, 8 and 16 channels:
//   bench_sound_mixer --benchmark_min_time=0.2

#include "common/system.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"
#include "sound/rate.h"
#include "test/support/test_system.h"

#include <benchmark/benchmark.h>

#include <math.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

const uint kOutputRate = 44100;
const uint kFramesPerPass = 1024;


// Two seconds of a 16-bit sine, looped for ever by the stream.
const std::vector<byte> &sineBuffer(bool stereo) {
	static std::vector<byte> buffers[2];
	std::vector<byte> &buf = buffers[stereo];
	if (buf.empty()) {
		const int channels = stereo ? 2 : 1;
		for (int i = 0; i < 44100 * channels; i++) {
			int16 v = (int16)(12000 * sin(i * 0.0627));
			buf.push_back((byte)(v >> 8));
			buf.push_back((byte)(v & 0xFF));
		}
	}
	return buf;
}

Audio::AudioStream *loopingSine(uint rate, bool stereo) {
	const std::vector<byte> &buf = sineBuffer(stereo);
	return Audio::makeLinearInputStream(buf.data(), (uint32)buf.size(), (int)rate,
	                                    Audio::Bits16 | Audio::Loop | (stereo ? Audio::Stereo : 0));
}

void reportPerFrame(benchmark::State &state, uint framesPerIteration) {
	state.SetItemsProcessed((int64_t)state.iterations() * framesPerIteration);
	// Seconds per frame, shown with its SI prefix ("130n" is 130 ns).
	state.counters["per_frame"] = benchmark::Counter(
		(double)framesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Args: input rate, stereo, unity gain.
void BM_RateConverter(benchmark::State &state) {
	const uint rate = (uint)state.range(0);
	const bool stereo = state.range(1) != 0;
	const uint16 volume = state.range(2) ? 256 : 200;
	std::unique_ptr<Audio::AudioStream> input(loopingSine(rate, stereo));
	std::unique_ptr<Audio::RateConverter> conv(Audio::makeRateConverter(rate, kOutputRate, stereo));
	std::vector<int16> out(kFramesPerPass * 2);
	for (auto _ : state) {
		conv->flow(*input, out.data(), kFramesPerPass, volume, volume);
		benchmark::DoNotOptimize(out.data());
	}
	reportPerFrame(state, kFramesPerPass);
}
BENCHMARK(BM_RateConverter)
	->ArgsProduct({{11025, 22050, 44100}, {0, 1}, {1}})
	->Args({22050, 0, 0})
	->Args({11025, 1, 0});

// Args: channels, input rate.
void BM_MixerPass(benchmark::State &state) {
	TestSystem system;
	system.setOutputSampleRate(kOutputRate);
	Audio::Mixer mixer;
	const int channels = (int)state.range(0);
	const uint rate = (uint)state.range(1);
	for (int i = 0; i < channels; i++)
		mixer.playInputStream(Audio::SFX, 0, loopingSine(rate, i % 2 == 1), -1, 200, (int8)(i * 7 - 50));
	std::vector<int16> out(kFramesPerPass * 2);
	for (auto _ : state) {
		Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), (int)(kFramesPerPass * 4));
		benchmark::DoNotOptimize(out.data());
	}
	reportPerFrame(state, kFramesPerPass);
}
BENCHMARK(BM_MixerPass)->ArgsProduct({{1, 8, 16}, {11025, 22050}});

} // End of anonymous namespace
