// The AGI synthesiser: one second of a four-voice tune with chorus and
// envelopes (seven channels and noise), mixed at 22050 Hz. The time per
// second of sound gives the real-time factor (1 s / time).
//   build/release/bench/bench_agi_sound --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/agi/agi.h"
#include "engines/agi/sound.h"
#include "test/engines/agi/agi_rig.h"

#include <vector>

namespace {

void BM_AgiSoundOneSecond(benchmark::State &state) {
	AgiFixture::GameRig rig;
	AgiFixture::GameSpec game;
	game.logics[0].code = { 0x00 };
	std::vector<std::vector<AgiFixture::NoteSpec>> voices(4);
	for (int n = 0; n < 200; n++) {
		voices[0].push_back({ 6, 100 + (n * 37) % 400, n % 8 });
		voices[1].push_back({ 9, 200 + (n * 53) % 500, 2 + n % 6 });
		voices[2].push_back({ 12, 300 + (n * 71) % 600, 4 });
		voices[3].push_back({ 18, 5, 6 });
	}
	game.sounds[1] = AgiFixture::writeSound(voices);
	rig.write(game);
	Agi::AgiEngine *vm = rig.create();
	vm->initGameState();
	vm->setFlag(Agi::fSoundOn, 1);
	vm->loadGameResource(Agi::kResourceSound, 1);
	std::vector<int16> buffer(Agi::SoundMgr::kRate);
	for (auto _ : state) {
		vm->_sound->stopSound();
		vm->startSound(1, 200);
		vm->_sound->readSamples(buffer.data(), (int)buffer.size());
		benchmark::DoNotOptimize(buffer[1000]);
	}
}
BENCHMARK(BM_AgiSoundOneSecond)->Unit(benchmark::kMillisecond);

} // namespace
