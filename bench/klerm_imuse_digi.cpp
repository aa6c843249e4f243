// Digital music data: a bundle block of 8192 bytes decoded by the LZ codec
// with its running sums and a regrouping (codec 12, the slowest LZ path)
// and 12-bit samples unpacked to 16-bit ones, both in MB/s of output; a
// memcpy of the same size is the baseline. And one run of the timer with
// all 16 tracks playing (8 sounds and their fade copies), in us.

#include <benchmark/benchmark.h>

#include "common/timer.h"
#include "engines/klerm/imuse_digi/bundle_codecs.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "sound/mixer.h"
#include "test/engines/klerm/bundle_writer.h"
#include "test/engines/klerm/imus_writer.h"
#include "test/engines/klerm/stack_game.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

using Klerm::BundleCodecs::kMaxBlockSize;

// A block of short and long copies among literals, as music compresses.
std::vector<byte> musicBlock() {
	KlermTest::LzStream lz;
	int out = 0, i = 0;
	while (out < kMaxBlockSize - 40) {
		switch (i++ % 4) {
		case 0:
			lz.literal((byte)(i * 13)).literal((byte)(i * 7));
			out += 2;
			break;
		case 1:
			lz.shortCopy(2, 5);
			out += 5;
			break;
		case 2:
			lz.literal((byte)i);
			out += 1;
			break;
		default:
			lz.longCopy(out > 100 ? 100 : 2, 18);
			out += 18;
			break;
		}
	}
	return lz.end();
}

void BM_BundleLzBlock(benchmark::State &state) {
	std::vector<byte> block = musicBlock();
	alignas(64) static byte output[kMaxBlockSize];
	int32 n = 0;
	for (auto _ : state) {
		n = Klerm::BundleCodecs::decompressCodec((int32)state.range(0), block.data(), output, (int32)block.size());
		benchmark::DoNotOptimize(output);
	}
	state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_BundleLzBlock)->Arg(1)->Arg(12)->Unit(benchmark::kMicrosecond);

void BM_Unpack12BitSamples(benchmark::State &state) {
	std::vector<byte> packed(6144);
	for (size_t i = 0; i < packed.size(); i++)
		packed[i] = (byte)(i * 29);
	int32 n = 0;
	for (auto _ : state) {
		byte *out = nullptr;
		n = Klerm::BundleCodecs::unpack12BitSamples(packed.data(), &out, (int32)packed.size());
		benchmark::DoNotOptimize(out);
		free(out);
	}
	state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_Unpack12BitSamples)->Unit(benchmark::kMicrosecond);

// Two regions of 20 s; where the second starts, a jump back to the first
// with a cross-fade leaves the second playing on in a fade track.
KlermTest::ImusSound crossFadingMusic() {
	KlermTest::ImusSound sound;
	std::vector<byte> samples(22050 * 2 * 20);
	for (size_t i = 0; i < samples.size(); i++)
		samples[i] = (byte)(i * 31 + i / 7);
	sound.regions = {samples, samples};
	sound.jumps = {{1, 0, 0, 20000}};
	return sound;
}

void BM_TimerRunSixteenTracks(benchmark::State &state) {
	const int kRunsToTheJump = 201;
	StackGame g("dig", 7);
	Audio::Mixer mixer;
	mixer.setReady(true);
	g.t.system.setMixer(&mixer);
	KlermTest::Game game = g.game(KlermTest::StackAssembler().stopObjectCode());
	game.numSounds = 10;
	const std::vector<byte> resource = KlermTest::imusResource(crossFadingMusic());
	for (int n = 1; n <= 8; n++)
		game.sounds.push_back({n, 1, resource});
	g.start(game);
	Klerm::IMuseDigital *music = g.e ? g.e->_imuseDigital : nullptr;
	if (!music) {
		state.SkipWithError("no digital music");
		return;
	}
	g.t.system.getTimerManager()->removeTimerProc(Klerm::IMuseDigital::timerProc);
	for (int n = 1; n <= 8; n++)
		music->startMusicResource(n, 127);
	std::vector<int16> out(2 * 2205);
	for (int run = 0; run < kRunsToTheJump; run++) {
		music->callback();
		Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), (int)out.size() * 2);
	}
	for (auto _ : state) {
		music->callback();
		state.PauseTiming();
		Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), (int)out.size() * 2);
		state.ResumeTiming();
	}
	int playing = 0;
	for (int l = 0; l < Klerm::IMuseDigital::kTracks; l++)
		playing += music->track(l).inUse && !music->track(l).stopRequested;
	state.counters["tracks"] = playing;
	music->stopAllSounds();
	g.t.driver.endEngine();
	g.t.system.setMixer(nullptr);
}
BENCHMARK(BM_TimerRunSixteenTracks)->Unit(benchmark::kMicrosecond)->Iterations(150);

void BM_BlockCopyBaseline(benchmark::State &state) {
	alignas(64) static byte source[kMaxBlockSize];
	alignas(64) static byte target[kMaxBlockSize + 4096];
	for (auto _ : state) {
		memcpy(target + 2048, source, kMaxBlockSize);
		benchmark::DoNotOptimize(target);
	}
	state.SetBytesProcessed(state.iterations() * kMaxBlockSize);
}
BENCHMARK(BM_BlockCopyBaseline)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
