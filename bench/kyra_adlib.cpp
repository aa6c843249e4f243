// AdLib music at 22050 Hz on the engine's sequencer and the OPL emulator:
// one second of nine voices of looping runs with vibrato, pitch slides and
// volume changes under a control channel, rendered as the mixer pulls it.
// The figure is how many seconds of music one second of work renders.
//   build/release/bench/bench_kyra_adlib --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/kyra/sound_adlib.h"
#include "sound/mixer.h"
#include "test/engines/kyra/adl_writer.h"
#include "test/support/test_system.h"

#include <string.h>

#include <vector>

namespace {

// Voice c: instrument c % 3, vibrato, then sixteen notes rising and
// falling with a level change every fourth, looping.
std::vector<byte> busyVoice(int c, int instrument) {
	std::vector<byte> b = { Adl::kSetupInstrument, (byte)instrument, Adl::kSetupPrimaryEffect2, (byte)(0x30 + c * 8), 2, 3, 4 };
	const size_t loop = b.size();
	for (int n = 0; n < 16; ++n) {
		const int note = (n * 7 + c * 5) % 12;
		const int octave = 2 + (n + c) % 4;
		b.insert(b.end(), { (byte)(octave << 4 | note), (byte)(2 + (n + c) % 5) });
		if (n % 4 == 3)
			b.insert(b.end(), { Adl::kSetExtraLevel1, (byte)(n / 2) });
	}
	const int back = -(int)(b.size() + 3 - loop);
	b.insert(b.end(), { Adl::kJump, (byte)(back & 0xFF), (byte)((back >> 8) & 0xFF) });
	return b;
}

void BM_KyraAdlibMusicSecond(benchmark::State &state) {
	TestSystem system(320, 200);
	Audio::Mixer mixer;
	system.setMixer(&mixer);
	AdlWriter adl;
	const int organ = adl.instrument({ 0x21, 0x21, 0x01, 0x00, 0x00, 0x10, 0x00, 0xF2, 0xF3, 0x24, 0x35 });
	const int bell = adl.instrument({ 0x05, 0x01, 0x00, 0x01, 0x00, 0x18, 0x04, 0xF5, 0xF6, 0x13, 0x15 });
	const int string = adl.instrument({ 0x61, 0x21, 0x0E, 0x00, 0x00, 0x14, 0x02, 0x71, 0x82, 0x13, 0x14 });
	const int instruments[3] = { organ, bell, string };
	std::vector<byte> control = { Adl::kSetTempo, 0xC0 };
	for (int c = 0; c < 9; ++c)
		control.insert(control.end(), { Adl::kSetupProgram, (byte)adl.program((byte)c, 50, busyVoice(c, instruments[c % 3])) });
	control.insert(control.end(), { Adl::kPlayRest, 200, Adl::kJump, 0xFB, 0xFF });
	const int theme = adl.program(9, 100, control);
	const std::vector<byte> data = adl.soundData();

	Kyra::AdlibDriver driver(&mixer, false);
	driver.callback(Kyra::AdlibDriver::kInitDriver);
	uint8 *block = new uint8[data.size()];
	memcpy(block, data.data(), data.size());
	driver.callback(Kyra::AdlibDriver::kSetSoundData, block, (uint32)data.size());
	driver.callback(Kyra::AdlibDriver::kStartSong, theme);
	std::vector<int16> second(22050);
	driver.readSamples(second.data(), 441);
	for (auto _ : state) {
		driver.readSamples(second.data(), (int)second.size());
		benchmark::DoNotOptimize(second.data());
	}
	for (int c = 0; c < 10; ++c)
		if (!driver.channel(c).dataptr)
			state.SkipWithError("a voice stopped");
	driver.callback(Kyra::AdlibDriver::kSetSoundData, (uint8 *)nullptr, (uint32)0);
	system.setMixer(nullptr);
	state.counters["x_realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
	state.SetLabel("1 s of 9 voices at 22050 Hz");
}
BENCHMARK(BM_KyraAdlibMusicSecond)->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
