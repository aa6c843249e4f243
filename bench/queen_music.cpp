// Cost of one tick of the Queen music player's timer callback, in
// microseconds (counter "us_per_tick"), while a dense song loops: the
// parser's events, the volume scaling and the channel routing.
//   bench_queen_music --benchmark_min_time=0.2

#include "common/file.h"
#include "engines/queen/music.h"
#include "engines/queen/resource.h"
#include "sound/mididrv.h"
#include "test/engines/queen/game_dir.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// The player's lock comes from the platform.
void ensureSystem() {
	static TestSystem *system = new TestSystem();
	(void)system;
}

class CountingChannel : public MidiChannel {
public:
	explicit CountingChannel(MidiDriver *driver) : _driver(driver) {}
	MidiDriver *getDriver() override { return _driver; }
	byte getNumber() override { return 0; }
	void release() override {}
	void send(uint32 b) override { count += b & 1; }
	void noteOff(byte) override {}
	void noteOn(byte, byte) override {}
	void programChange(byte) override {}
	void pitchBend(int16) override {}
	void controlChange(byte, byte) override {}
	void setPitchBendRange(byte) override {}
	void setCustomInstrument(uint32, const byte *) override {}
	uint32 count = 0;

private:
	MidiDriver *_driver;
};

class CountingDriver : public MidiDriver {
public:
	CountingDriver() : _channel(this) {}
	int open() override { return 0; }
	void close() override {}
	void send(uint32) override {}
	void setTimerCallback(void *, Common::TimerManager::TimerProc) override {}
	uint32 getBaseTempo() override { return 10000; }
	MidiChannel *allocateChannel() override { return &_channel; }
	MidiChannel *getPercussionChannel() override { return &_channel; }

private:
	CountingChannel _channel;
};

// Eight channels of chords: a note on and off on every channel at every
// 1/16 beat, 200 beats long.
std::vector<byte> denseSong() {
	ByteWriter t;
	for (int c = 0; c < 8; ++c)
		t.u8(0).u8(0xB0 | c).u8(7).u8(100);
	for (int step = 0; step < 800; ++step) {
		for (int c = 0; c < 8; ++c)
			t.u8(0).u8(0x90 | c).u8(40 + c + step % 12).u8(90);
		// The first note off comes 6 ticks later, the others with it.
		for (int c = 0; c < 8; ++c)
			t.u8(c ? 0 : 6).u8(0x80 | c).u8(40 + c + step % 12).u8(0);
	}
	t.u8(0).u8(0xFF).u8(0x2F).u8(0);
	ByteWriter w;
	w.tag("MThd").be32(6).be16(0).be16(1).be16(96);
	w.tag("MTrk").be32((uint32)t.size()).raw(t.bytes());
	return w.bytes();
}

std::vector<byte> musicFile() {
	const std::vector<byte> song = denseSong();
	ByteWriter w;
	w.le16(2);
	const uint32 first = 2 + 4 * 2;
	const uint32 second = first + (uint32)song.size();
	w.le16(first & 0x0F).le16(first >> 4).le16(second & 0x0F).le16(second >> 4);
	w.raw(song).raw(song);
	return w.bytes();
}

void BM_QueenMusicTimerTick(benchmark::State &state) {
	ensureSystem();
	QueenFixture::QueenGameDir game;
	std::vector<QueenFixture::Entry> entries = QueenFixture::defaultEntries("PEM10");
	entries.push_back({ "AQ.RL", musicFile() });
	game.writeRebuilt("PEM10", entries);
	resetEngineEnvironment(game.path());

	std::unique_ptr<Queen::Resource> resource(new Queen::Resource());
	CountingDriver driver;
	Queen::MidiMusic music(&driver, resource.get());
	// Two entries: the queue replays the song at its end.
	music.queueClear();
	music.queueSong(1);
	music.queueSong(1);
	music.playMusic();

	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
		music.onTimer();
	const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();

	state.counters["us_per_tick"] = state.iterations() ? us / (double)state.iterations() : 0.0;
	Common::File::resetDefaultDirectories();
}
BENCHMARK(BM_QueenMusicTimerTick);

} // namespace
