// The Sword1 speech: a ten-second voice line of the speech cluster,
// unpacked from its run-length packing (speech-like: voiced stretches of
// varying pitch and loudness, pauses of near silence) with its lip-sync
// flags built from the samples.
//   build-rel/bench/bench_sword1_speech --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/sword1/resman.h"
#include "engines/sword1/sound.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/cluster_writer.h"
#include "test/engines/sword1/sound_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <math.h>
#include <stdlib.h>

#include <memory>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

const int kSeconds = 10;

std::vector<int16> voiceLine() {
	std::vector<int16> samples;
	uint32 noise = 12345;
	for (int i = 0; i < SOUND_RATE * kSeconds; i++) {
		const int syllable = i / 2600;
		const bool pause = syllable % 5 == 4;
		noise = noise * 1103515245 + 12345;
		if (pause) {
			// Near silence packs into runs.
			samples.push_back((int16)((noise >> 28) < 2 ? 1 : 0));
			continue;
		}
		const double pitch = 110 + 40 * sin(syllable * 0.7);
		const double loudness = 4000 + 3000 * sin(i * 0.0007);
		samples.push_back((int16)(loudness * sin(i * 2 * M_PI * pitch / SOUND_RATE) + (int)(noise >> 24) - 128));
	}
	return samples;
}

class SpeechRig {
public:
	SpeechRig() : _system(640, 480), _game("sword1") {
		resetEngineEnvironment(_game.path());
		ClusterSet set;
		addResidentSections(set);
		writeClusters(_game, set);
		SpeechCluster cluster;
		cluster.sections = { { voiceLine() } };
		_game.writeFile("SPEECH1.CLU", speechClusterBytes(cluster));
		_lineBytes = (uint32)speechLineBytes(cluster.sections[0][0]).size();
		SwordEngine::_state.currentCd = 1;
		_res.reset(new ResMan("swordres.rif", false));
		_sound.reset(new Sound("", 0, _res.get()));
		_sound->openRoom();
	}

	// The line starts right after the index of one section and its line.
	uint32 unpack() {
		uint32 size = 0;
		int16 *samples = _sound->uncompressSpeech(4 * 4, _lineBytes, &size);
		free(samples);
		return size;
	}

private:
	TestSystem _system;
	TempDir _game;
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<Sound> _sound;
	uint32 _lineBytes = 0;
};

void BM_Sword1SpeechUnpack(benchmark::State &state) {
	SpeechRig rig;
	uint32 size = 0;
	for (auto _ : state)
		size = rig.unpack();
	if (size != (uint32)SOUND_RATE * kSeconds * 2)
		state.SkipWithError("the line did not unpack whole");
	// Time per second of speech: the iteration covers ten.
	state.counters["ms_per_speech_second"] = benchmark::Counter(
	    (double)kSeconds * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.SetLabel("10 s line, 11025 Hz, with lip sync");
}
BENCHMARK(BM_Sword1SpeechUnpack)->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
