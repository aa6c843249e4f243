// The sample player as the mixer reads it at 44.1 kHz: an 11025 Hz speech-
// like sample (a voiced tone with noise) played with a fade-in, repeated;
// ns per output sample. The goal: one channel under 1% of a core, that is
// under 226 ns a sample.

#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

#include "engines/gob/gob.h"
#include "engines/gob/sound.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/sound_writer.h"
#include "test/support/test_system.h"

namespace {

using namespace GobFixture;

Bytes speechLike(size_t n) {
	Bytes samples(n);
	uint32 noise = 12345;
	for (size_t i = 0; i < n; i++) {
		noise = noise * 1103515245 + 12345;
		const double voiced = 50 * sin(i * 0.07) * (0.6 + 0.4 * sin(i * 0.0011));
		samples[i] = (byte)(int8)(voiced + (int)((noise >> 16) % 31) - 15);
	}
	return samples;
}

void BM_GobSndReadSamples(benchmark::State &state) {
	static GobFixture::Rig rig;
	rig.system->setOutputSampleRate(44100);
	std::unique_ptr<Gob::Snd> snd(new Gob::Snd(rig.engine.get()));
	const Bytes snd8 = writeSnd(speechLike(11025 * 2), 11025);
	byte *data = new byte[snd8.size()];
	memcpy(data, snd8.data(), snd8.size());
	Gob::SoundSample sample;
	sample.load(Gob::SoundSample::kTypeSnd, Gob::SoundSample::kSourceOwned, data, (uint32)snd8.size());
	snd->playSample(sample, -1, 0, 20);
	std::vector<int16> buffer(1024);
	for (auto _ : state) {
		snd->readSamples(buffer.data(), (int)buffer.size());
		benchmark::DoNotOptimize(buffer.data());
	}
	// Samples per second; 1e9 over it is the ns a sample.
	state.SetItemsProcessed(state.iterations() * (int64_t)buffer.size());
	snd->stopSound(0);
	snd.reset();
	sample.free();
}
BENCHMARK(BM_GobSndReadSamples);

} // End of anonymous namespace
