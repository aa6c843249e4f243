// Real-time factor of the Paula mix and of a ProTracker module playing on it
// (seconds of audio made per second of time, counter "realtime"), mono and
// stereo at 44100 Hz:
//   bench_sound_paula --benchmark_min_time=0.2

#include "common/stream.h"
#include "sound/mods/paula.h"
#include "sound/mods/protracker.h"
#include "test/support/test_system.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const int kRate = 44100;
const int kFramesPerRead = 1024;

// Paula's mutex comes from the platform.
void ensureSystem() {
	static TestSystem *system = new TestSystem();
	(void)system;
}

void put16(std::vector<byte> &v, unsigned x) {
	v.push_back((byte)(x >> 8));
	v.push_back((byte)x);
}

// Four channels, each a looping sample of its own, a note on every row.
std::vector<byte> makeModule() {
	std::vector<byte> m(20, 0);
	for (int i = 0; i < 31; i++) {
		m.insert(m.end(), 22, 0);
		put16(m, i < 4 ? 512 : 0);  // words
		m.push_back(0);
		m.push_back(64);
		put16(m, 0);
		put16(m, i < 4 ? 512 : 0);
	}
	m.push_back(1);
	m.push_back(127);
	m.insert(m.end(), 128, 0);
	m.push_back('M');
	m.push_back('.');
	m.push_back('K');
	m.push_back('.');
	static const uint16 periods[4] = {428, 320, 254, 214};
	for (int row = 0; row < 64; row++) {
		for (int ch = 0; ch < 4; ch++) {
			uint16 p = periods[(row + ch) % 4];
			m.push_back((byte)(p >> 8));
			m.push_back((byte)p);
			m.push_back((byte)((ch + 1) << 4));
			m.push_back(0);
		}
	}
	for (int s = 0; s < 4; s++)
		for (int i = 0; i < 1024; i++)
			m.push_back((byte)(((i * (s + 3)) % 64 < 32) ? 60 : -60));
	return m;
}

// Paula with four looping voices at different pitches and no player.
class FourVoices : public Audio::Paula {
public:
	FourVoices(bool stereo) : Paula(stereo, kRate, kRate / 50) {
		for (int i = 0; i < 1024; i++)
			_sample[i] = (int8)((i % 37) * 3 - 50);
		static const int16 periods[4] = {428, 339, 285, 113};
		for (int v = 0; v < NUM_VOICES; v++) {
			_voices[v].data = _voices[v].dataRepeat = _sample;
			_voices[v].length = 1024;
			_voices[v].lengthRepeat = 512;
			_voices[v].period = periods[v];
			_voices[v].volume = 48;
		}
		_playing = true;
		_ended = false;
	}

private:
	int8 _sample[1024];
};

void reportRealtime(benchmark::State &state) {
	state.counters["realtime"] =
		benchmark::Counter((double)state.iterations() * kFramesPerRead / kRate, benchmark::Counter::kIsRate);
}

void BM_PaulaMix(benchmark::State &state) {
	ensureSystem();
	const bool stereo = state.range(0) != 0;
	FourVoices paula(stereo);
	std::vector<int16> out(kFramesPerRead * (stereo ? 2 : 1));
	for (auto _ : state) {
		paula.readSamples(out.data(), (int)out.size());
		benchmark::DoNotOptimize(out.data());
	}
	reportRealtime(state);
}
BENCHMARK(BM_PaulaMix)->Arg(0)->Arg(1);

void BM_ProtrackerPlay(benchmark::State &state) {
	ensureSystem();
	const bool stereo = state.range(0) != 0;
	std::vector<byte> module = makeModule();
	Common::MemoryReadStream in(module.data(), (uint32)module.size());
	std::unique_ptr<Audio::AudioStream> player(Modules::makeProtrackerStream(&in, kRate, stereo));
	std::vector<int16> out(kFramesPerRead * (stereo ? 2 : 1));
	for (auto _ : state) {
		player->readSamples(out.data(), (int)out.size());
		benchmark::DoNotOptimize(out.data());
	}
	reportRealtime(state);
}
BENCHMARK(BM_ProtrackerPlay)->Arg(0)->Arg(1);

} // End of anonymous namespace
