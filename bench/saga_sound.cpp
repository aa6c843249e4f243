// The Saga sound of a busy scene: ten effects in the sound channels and a
// digital music track streamed from its file, mixed as the audio thread
// does, 10 ms of output a pass. The samples are noise-like, as recorded
// sound is, so nothing repeats in a way the mixer could profit from.
//   build-rel/bench/bench_saga_sound --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "common/system.h"
#include "engines/saga/music.h"
#include "engines/saga/saga.h"
#include "engines/saga/sndres.h"
#include "engines/saga/sound.h"
#include "sound/mixer.h"
#include "test/engines/saga/saga_rig.h"

#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

using namespace SagaFixture;

const int kEffects = 10;
const int kMillisPerPass = 10;

// Deterministic noise: a linear congruential generator.
Bytes noise(size_t length, uint32 seed) {
	Bytes b(length);
	for (byte &v : b) {
		seed = seed * 1103515245u + 12345u;
		v = (byte)(seed >> 16);
	}
	return b;
}

Saga::SagaEngine *engine() {
	static SagaRig *rig = nullptr;
	if (!rig) {
		rig = new SagaRig();
		const int row = digitalMusicRow(false);
		std::vector<GameFile> files = filesOfRow(row);
		const Common::DetectionFileEntry *entries = Saga::description(row).desc.files;
		for (size_t i = 0; i < files.size(); ++i)
			if (entries[i].fileType == Saga::kFileTypeDigitalMusic)
				files[i].bytes = resourceFileBytes({ noise(400000, 7) }, false);
		rig->writeRelease(row, files);
		rig->start();
	}
	return static_cast<Saga::SagaEngine *>(rig->driver().engine());
}

void BM_SagaSoundTenEffectsAndDigitalMusic(benchmark::State &state) {
	Saga::SagaEngine *e = engine();
	Audio::Mixer *mixer = g_system->getMixer();
	for (int i = 0; i < kEffects; ++i) {
		const Bytes samples = noise(22050 + i * 1000, i + 1);
		Saga::SoundBuffer buffer = { (uint16)(11025 + i * 1100), 8, false, false, (byte *)malloc(samples.size()),
			(uint32)samples.size(), false };
		memcpy(buffer.buffer, samples.data(), samples.size());
		e->_sound->playSound(buffer, 40 + i * 8, true);
	}
	e->_music->play(9, Saga::kMusicLoop);

	const int frames = g_system->getOutputSampleRate() * kMillisPerPass / 1000;
	std::vector<int16> out(frames * 2);
	for (auto _ : state) {
		Audio::Mixer::mixCallback(mixer, (byte *)out.data(), (int)out.size() * 2);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetItemsProcessed(state.iterations() * frames);
	mixer->stopAll();
}
BENCHMARK(BM_SagaSoundTenEffectsAndDigitalMusic);

} // End of anonymous namespace
