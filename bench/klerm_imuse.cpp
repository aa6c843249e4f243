// The MIDI music engine's hot paths on busy music: notes every few ticks on
// every channel, with pitch bends, volume and pan changes, in looping songs.
//  - one driver tick with 8 songs playing, 32 parts competing for the
//    device's 15 channels: microseconds per 10 ms tick;
//  - one second of a song through the engine, the AdLib driver and the mixer
//    at 22050 Hz: how many seconds of music one second of work renders;
//  - the baseline: one second of the mixer's stereo output copied.
//   build/release/bench/bench_klerm_imuse --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/klerm/imuse/imuse_internal.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "test/engines/klerm/imuse_kit.h"
#include "test/engines/klerm/sound_writer.h"
#include "test/support/test_system.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace KlermTest;

namespace {

// A song on channels first .. first + count - 1 that loops for ever: each
// channel its own program (or, for AdLib, an instrument message), then two
// bars of notes every 60 ticks with a bend, a volume and a pan change each.
std::vector<byte> busySong(int first, int count, bool adlib, int seed) {
	std::vector<MidiEvent> events;
	for (int c = first; c < first + count; c++) {
		if (adlib) {
			std::vector<byte> payload = {0x10, (byte)c, 0x00};
			const byte instrument[30] = {0x02, 0x10, 0xF0, 0xF4, 0x00, 0x22, 0x3F, 0x0F, 0xF0, 0x00, 0x06};
			for (byte b : instrument) {
				payload.push_back(b >> 4);
				payload.push_back(b & 0x0F);
			}
			MidiEvent e{0, {0xF0, (byte)(payload.size() + 2), 0x7D}};
			e.bytes.insert(e.bytes.end(), payload.begin(), payload.end());
			e.bytes.push_back(0xF7);
			events.push_back(e);
		} else {
			events.push_back({0, {(byte)(0xC0 | c), (byte)((seed * 7 + c * 11) % 128)}});
		}
	}
	events.push_back(loopEvent(0, 60000, 1, 0, 3, 0));
	for (int step = 0; step < 16; step++) {
		for (int c = first; c < first + count; c++) {
			const byte note = (byte)(40 + (seed * 5 + c * 7 + step * 3) % 40);
			events.push_back({0, {(byte)(0x90 | c), note, (byte)(70 + step * 3)}});
			events.push_back({0, {(byte)(0xE0 | c), 0, (byte)(0x38 + step % 16)}});
			if (step % 4 == 0) {
				events.push_back({0, {(byte)(0xB0 | c), 7, (byte)(80 + step)}});
				events.push_back({0, {(byte)(0xB0 | c), 10, (byte)(40 + step * 3)}});
			}
		}
		for (int c = first; c < first + count; c++) {
			const byte note = (byte)(40 + (seed * 5 + c * 7 + step * 3) % 40);
			events.push_back({c == first ? 60u : 0u, {(byte)(0x80 | c), note, 0}});
		}
	}
	// A beat past the loop point, so that the loop is reached before the end.
	events.push_back({480, {(byte)(0xB0 | first), 1, 0}});
	return smfFile(events);
}

void BM_IMuseTickEightSongs(benchmark::State &state) {
	TestSystem system(320, 200);
	ImuseBench rig(&system);
	for (int s = 1; s <= 8; s++)
		rig.add(s, midiDeviceBlock("ROL ", busySong((s - 1) % 4 * 4, 4, false, s)));
	for (int s = 1; s <= 8; s++)
		rig.engine->startSound(s);
	for (int i = 0; i < 10; i++)
		rig.engine->on_timer(rig.device);
	int parts = 0;
	for (int i = 0; i < Klerm::kNumParts; i++)
		parts += rig.engine->part(i)->_player != nullptr;
	for (auto _ : state)
		rig.engine->on_timer(rig.device);
	for (int s = 1; s <= 8; s++) {
		if (!rig.engine->getSoundStatus(s))
			state.SkipWithError("a song stopped");
	}
	state.counters["parts"] = parts;
	state.SetLabel("8 songs, 32 parts, 15 channels");
}
BENCHMARK(BM_IMuseTickEightSongs)->Unit(benchmark::kMicrosecond);

void BM_IMuseAdlibSongSecond(benchmark::State &state) {
	TestSystem system(320, 200);
	system.setOutputSampleRate(22050);
	Audio::Mixer mixer;
	mixer.setReady(true);
	system.setMixer(&mixer);
	Klerm::IMuseInternal *engine =
		static_cast<Klerm::IMuseInternal *>(Klerm::IMuse::create(&system, nullptr, createAdlibMidiDriver(&mixer)));
	byte *table[4] = {};
	std::vector<byte> block = midiDeviceBlock("ADL ", busySong(0, 6, true, 3));
	std::vector<byte> stored(4 + block.size());
	std::copy(block.begin(), block.end(), stored.begin() + 4);
	stored[0] = (byte)block.size();
	stored[1] = (byte)(block.size() >> 8);
	stored[2] = (byte)(block.size() >> 16);
	table[1] = stored.data();
	engine->setBase(table, (int)(sizeof(table) / sizeof(table[0])));
	engine->addSysexHandler(0x7D, &Klerm::sysexHandler);
	engine->setMusicVolume(200);
	engine->startSound(1);
	std::vector<int16> second(2 * 22050);
	Audio::Mixer::mixCallback(&mixer, (byte *)second.data(), 4 * 441);
	for (auto _ : state) {
		Audio::Mixer::mixCallback(&mixer, (byte *)second.data(), (int)second.size() * 2);
		benchmark::DoNotOptimize(second.data());
	}
	if (!engine->getSoundStatus(1))
		state.SkipWithError("the song stopped");
	int peak = 0;
	for (int16 v : second)
		peak = v > peak ? v : -v > peak ? -v : peak;
	if (!peak)
		state.SkipWithError("the song is silent");
	state.counters["peak"] = peak;
	engine->terminate();
	delete engine;
	system.setMixer(nullptr);
	state.counters["x_realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
	state.SetLabel("1 s of 6 AdLib channels at 22050 Hz");
}
BENCHMARK(BM_IMuseAdlibSongSecond)->Unit(benchmark::kMillisecond);

void BM_MixerSecondCopyBaseline(benchmark::State &state) {
	const size_t bytes = 2 * 22050 * sizeof(int16);
	byte *from = (byte *)aligned_alloc(64, bytes + 64);
	byte *to = (byte *)aligned_alloc(64, bytes + 64);
	memset(from, 0x5A, bytes);
	for (auto _ : state) {
		memcpy(to, from, bytes);
		benchmark::DoNotOptimize(to);
	}
	free(from);
	free(to);
	state.counters["x_realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
	state.SetLabel("1 s of stereo 16-bit output copied");
}
BENCHMARK(BM_MixerSecondCopyBaseline)->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
