// AdLib music at 22050 Hz: one second of a six-channel piece of chords and
// runs (notes every few ticks, pitch bends, volume changes), rendered as
// the mixer pulls it. The figure is how many seconds of music one second
// of work renders.
//   build/release/bench/bench_sky_adlib --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/sky/disk.h"
#include "engines/sky/music/adlibmusic.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdio.h>

#include <vector>

using namespace SkyFixture;

namespace {

// Channel c: instrument c % 2, then a loop of notes rising and falling,
// with a pitch offset and a volume change each bar.
Bytes busyChannel(int c) {
	Bytes b = { 0, (byte)(0x80 | c), 0, 0x92, (byte)(c % 2), 0, 0x9C, 0 };
	for (int n = 0; n < 16; n++) {
		const byte note = (byte)(36 + c * 5 + (n * 7) % 24);
		b.insert(b.end(), { note, (byte)(90 + n * 2), (byte)(3 + (n + c) % 4) });
		if (n % 4 == 3)
			b.insert(b.end(), { 0x95, (byte)(0x38 + n), 0, 0x96, (byte)(100 + n), 0 });
	}
	b.insert(b.end(), { 0x98, 0 });
	return b;
}

void BM_SkyAdlibMusicSecond(benchmark::State &state) {
	TestSystem system(320, 200);
	TempGameDir dir("sky-bench-adlib");
	resetEngineEnvironment(dir.path());
	Sky::SkyEngine::_state.dataVersion = 368;
	MusicPiece piece;
	for (int c = 0; c < 6; c++)
		piece.channels.push_back(busyChannel(c));
	const Bytes organ = { 0xF2, 0xF3, 0x24, 0x35, 0x21, 0x21, 0, 1, 24, 0x01, 110, 120, 0 };
	const Bytes bell = { 0xF5, 0xF6, 0x13, 0x15, 0x01, 0x03, 2, 0, 24, 0x06, 90, 127, 0 };
	DataDisk disk;
	disk.add(60202 + 4, adlibMusicFile({ piece }, { organ, bell }));
	writeGame(dir, disk, nullptr);
	fflush(stdout);
	Sky::Disk skyDisk;
	Sky::AdlibMusic music(nullptr, &skyDisk);
	music.switchSection(1);
	music.startMusic(1);
	std::vector<int16> second(22050);
	music.readSamples(second.data(), 441);
	for (auto _ : state) {
		music.readSamples(second.data(), (int)second.size());
		benchmark::DoNotOptimize(second.data());
	}
	if (!music.isPlayingMusic())
		state.SkipWithError("the piece stopped");
	state.counters["x_realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
	state.SetLabel("1 s of 6 channels at 22050 Hz");
}
BENCHMARK(BM_SkyAdlibMusicSecond)->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
