// The software synthesizers' rendering speed as a real-time factor: seconds
// of audio produced per second of CPU on one core (the "x_realtime"
// counter). The OPL emulator at each quality with all nine channels
// sounding, in melodic and in rhythm mode, and with two of nine sounding as
// most drivers' tunes keep it (the silent channels cost nothing), and the
// YM2612 driver with eight four-operator voices.

#include <benchmark/benchmark.h>

#include <vector>

#include "common/config-manager.h"
#include "sound/audiostream.h"
#include "sound/fmopl.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "sound/softsynth/ym2612.h"
#include "test/support/test_system.h"

namespace {

const int kRate = 22050;
const int kBlock = 1024;

void setQuality(OplQuality quality) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("FM_high_quality", quality == kOplQualityHigh ? "true" : "false", Common::ConfigManager::kTransientDomain);
	conf.set("FM_medium_quality", quality == kOplQualityMedium ? "true" : "false",
	         Common::ConfigManager::kTransientDomain);
}

// The first channels with a modulated, vibrato and tremolo voice held on,
// the others silent.
void programChip(OplChip *chip, bool rhythm, int channels) {
	static const int op1[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
	oplWriteRegister(chip, 0x01, 0x20);
	for (int c = 0; c < channels; ++c) {
		const int m = op1[c], k = op1[c] + 3;
		oplWriteRegister(chip, 0x20 + m, 0xE1);
		oplWriteRegister(chip, 0x40 + m, 0x10);
		oplWriteRegister(chip, 0x60 + m, 0xF2);
		oplWriteRegister(chip, 0x80 + m, 0x24);
		oplWriteRegister(chip, 0xE0 + m, c & 3);
		oplWriteRegister(chip, 0x20 + k, 0xE1);
		oplWriteRegister(chip, 0x40 + k, 0x08);
		oplWriteRegister(chip, 0x60 + k, 0xF1);
		oplWriteRegister(chip, 0x80 + k, 0x14);
		oplWriteRegister(chip, 0xC0 + c, 0x0A);
		oplWriteRegister(chip, 0xA0 + c, 0x80 + c * 20);
		oplWriteRegister(chip, 0xB0 + c, 0x31);
	}
	oplWriteRegister(chip, 0xBD, rhythm ? 0xFF : 0xC0);
}

void BM_Opl(benchmark::State &state) {
	const OplQuality quality = (OplQuality)state.range(0);
	const bool rhythm = state.range(1) != 0;
	setQuality(quality);
	OplChip *chip = createAdlibOPL(kRate);
	programChip(chip, rhythm, (int)state.range(2));
	std::vector<int16> buf(kBlock);
	int64_t samples = 0;
	for (auto _ : state) {
		oplGenerate(chip, buf.data(), kBlock);
		benchmark::DoNotOptimize(buf.data());
		samples += kBlock;
	}
	oplDestroy(chip);
	state.counters["x_realtime"] =
		benchmark::Counter((double)samples / kRate, benchmark::Counter::kIsRate);
	state.SetLabel(quality == kOplQualityHigh ? "high" : quality == kOplQualityMedium ? "medium" : "low");
}
BENCHMARK(BM_Opl)
    ->ArgsProduct({{kOplQualityLow, kOplQualityMedium, kOplQualityHigh}, {0, 1}, {9}})
    ->Args({kOplQualityLow, 0, 2})
    ->ArgNames({"quality", "rhythm", "sounding"});

// The driver's stream is pulled directly, as the mixer would.
void BM_Ym2612(benchmark::State &state) {
	TestSystem system;
	system.setOutputSampleRate(kRate);
	Audio::Mixer mixer;
	MidiDriver_YM2612 driver(&mixer);
	Audio::AudioStream &stream = driver;
	static const byte instrument[33] = {
		0, 0, 0, 0, 0, 0, 0, 0,
		1, 2, 1, 1,        // multiples, slot order 0 2 1 3
		20, 30, 25, 0,     // total levels
		31, 31, 31, 31,    // attack
		4, 4, 4, 4,        // decay
		0, 0, 0, 0,        // sustain rate
		0x27, 0x27, 0x27, 0x27,
		0x3C               // algorithm 4, feedback 7
	};
	for (int v = 0; v < 8; ++v)
		driver.setCustomInstrument((byte)(v & 1), MidiDriver_YM2612::EUP_INSTRUMENT, instrument);
	for (int v = 0; v < 8; ++v)
		driver.send(0x90 | (v & 1) | ((48 + v * 5) << 8) | (110 << 16));
	std::vector<int16> buf(kBlock * 2);
	int64_t frames = 0;
	for (auto _ : state) {
		stream.readSamples(buf.data(), kBlock * 2);
		benchmark::DoNotOptimize(buf.data());
		frames += kBlock;
	}
	state.counters["x_realtime"] = benchmark::Counter((double)frames / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Ym2612);

} // namespace
