// The AGOS sounds on the mixer's audio pass, as a scene of the Simon games
// plays them: a looping ambience streamed from the effects file, a voice
// line from the speech file and a zone effect in memory, all at once.
//   build/release/bench/bench_agos_mix --benchmark_min_time=0.2
// Goal: a pass of 1024 stereo frames at 22050 Hz (46 ms of sound) in well
// under 1/10 of its own length (4.6 ms).

#include <benchmark/benchmark.h>

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "engines/agos/sound.h"
#include "sound/mixer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/sound_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <vector>

namespace {

using namespace AGOSFixture;

// Speech-like sound: a wandering pitch with noise, not a regular pattern.
std::vector<int16> voiceSamples(size_t count, uint32_t seed) {
	std::vector<int16> out(count);
	int phase = 0;
	for (size_t i = 0; i < count; i++) {
		seed = seed * 1103515245 + 12345;
		phase += 40 + (int)((i / 300) % 17) * 9;
		const int tri = (phase & 0x1FFF) < 0x1000 ? (phase & 0xFFF) : 0xFFF - (phase & 0xFFF);
		out[i] = (int16)((tri - 0x800) * 6 + (int)((seed >> 16) & 0x3FF) - 0x200);
	}
	return out;
}

std::vector<uint8_t> effectBytes(size_t count) {
	std::vector<uint8_t> out(count);
	uint32_t seed = 99;
	for (size_t i = 0; i < count; i++) {
		seed = seed * 1103515245 + 12345;
		out[i] = (uint8_t)(128 + (int)((i * 7) % 64) - 32 + (int)((seed >> 24) % 16));
	}
	return out;
}

struct MixRig {
	TestSystem system;
	Audio::Mixer mixer;
	TempGameDir dir{ "agos-bench-mix" };
	std::unique_ptr<AGOS::AGOSEngine> engine;
	std::unique_ptr<AGOS::Sound> sound;
	std::vector<uint8_t> effect = effectBytes(8000);

	MixRig() {
		resetEngineEnvironment(dir.path());
		system.setOutputSampleRate(22050);
		system.setMixer(&mixer);
		dir.writeFile("SIMON.wav", soundFile({ wavSound(voiceSamples(220500, 1), 22050) }));
		dir.writeFile("EFFECTS.voc", soundFile({ vocSound(effectBytes(22050), 22050) }));
		engine = makeEngine(&system, releaseRow(AGOS::kGameIdSimon1Talkie, Common::kPlatformPC));
		sound.reset(new AGOS::Sound(engine.get(), engine->soundFileNames(), &mixer));
		sound->playAmbient(1);
		sound->playVoice(1);
	}
	~MixRig() {
		sound.reset();
		mixer.stopAll();
		system.setMixer(nullptr);
	}
};

void BM_MixPass(benchmark::State &state) {
	MixRig rig;
	std::vector<int16> out(2 * 1024);
	int pass = 0;
	for (auto _ : state) {
		// A zone effect now and then, as the animations start them.
		if (++pass % 20 == 0)
			rig.sound->playRawData(rig.effect.data(), 2, (uint32)rig.effect.size());
		if (!rig.sound->isVoiceActive())
			rig.sound->playVoice(1);
		Audio::Mixer::mixCallback(&rig.mixer, (byte *)out.data(), (int)out.size() * 2);
		benchmark::DoNotOptimize(out.data());
	}
	// Items are stereo frames mixed.
	state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixPass)->Unit(benchmark::kMicrosecond);

} // namespace
