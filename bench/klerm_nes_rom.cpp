// The Klerm NES cartridge dump read as the PC release's files: its index
// "00.LFL" and the room files built from the ROM's resources ("ms" for the
// index and all 54 room files of a cartridge in which every room, script,
// sound, costume and tile set has data).
//
//   build/release/bench/bench_klerm_nes_rom --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "common/md5.h"
#include "common/stream.h"
#include "engines/klerm/file.h"
#include "test/engines/klerm/nes_rom_writer.h"
#include "test/support/temp_dir.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

using Klerm::KlermNESFile;

// Bytes of varied content, like packed game data.
std::vector<byte> filler(size_t size, unsigned seed) {
	std::vector<byte> v(size);
	uint32 r = 0x9E3779B9u * (seed + 1);
	for (size_t i = 0; i < size; i++) {
		r = r * 1664525u + 1013904223u;
		v[i] = (byte)(r >> 24);
	}
	return v;
}

// Tile graphics of count tiles in runs of repeated bytes.
std::vector<byte> tiles(int count, unsigned seed) {
	std::vector<byte> packets;
	int left = count * 16;
	for (byte value = (byte)seed; left > 0; value += 37) {
		const int run = left < 127 ? left : 127;
		packets.push_back((byte)run);
		packets.push_back(value);
		left -= run;
	}
	return KlermTest::nesTiles((byte)count, packets);
}

struct Cartridge {
	KlermTest::NESRom rom;
	KlermTest::NESRomImage image;
	std::string md5;
	KlermNESFile::KnownRom known;
	TempDir dir{"klermnesbench"};

	Cartridge() {
		rom.put(Klerm::kNESObjects, 0, filler(KlermNESFile::kGlobalObjectBytes, 0));
		for (int i = 1; i < KlermNESFile::kNumRooms; i++)
			rom.put(Klerm::kNESRooms, i, KlermTest::nesSized(filler(1500, i)));
		for (int i = 1; i < KlermNESFile::kNumScripts; i++)
			rom.put(Klerm::kNESScripts, i, KlermTest::nesSized(filler(250, 100 + i)));
		// A short song each: its header, four notes and the end.
		for (int i = 1; i < KlermNESFile::kNumSounds; i++)
			rom.put(Klerm::kNESSounds, i, {2, 100, 2, 0xA, 0xB, 0xC, 0xD, 0x11, 0xFE});
		for (int i = 0; i < KlermNESFile::kNumCostumes; i++)
			rom.put(Klerm::kNESCostumes, i, KlermTest::nesSized(filler(400, 400 + i)));
		for (int i = 1; i < KlermNESFile::kNumRoomGraphics; i++)
			rom.put(Klerm::kNESRoomGraphics, i, tiles(64, i));
		for (int i = 0; i < KlermNESFile::kNumCostumeSets; i++)
			rom.put(Klerm::kNESCostumeGraphics, i, tiles(128, 50 + i));
		rom.put(Klerm::kNESCharsetMap, 0, filler(98, 7));
		rom.put(Klerm::kNESPrepositions, 0, KlermTest::nesPrepositions({"in", "with", "on", "to"}));
		image = KlermTest::nesRomImage(rom);
		Common::MemoryReadStream in(image.bytes.data(), (uint32)image.bytes.size());
		char digest[33];
		Common::md5_file_string(in, digest);
		md5 = digest;
		known = {md5.c_str(), "the benchmark cartridge", 1, &image.layout};
		dir.writeFile("mm.nes", image.bytes);
	}
};

void BM_NESIndexAndRooms(benchmark::State &state) {
	Cartridge c;
	uint64 bytes = 0;
	for (auto _ : state) {
		KlermNESFile file(&c.known, 1);
		if (!file.open(c.dir.file("mm.nes").c_str())) {
			state.SkipWithError("the cartridge does not open");
			return;
		}
		for (int room = 0; room <= KlermNESFile::kNumRoomFiles; room++) {
			char name[16];
			snprintf(name, sizeof(name), "%02d.LFL", room);
			if (file.openSubFile(name))
				bytes += file.size();
		}
		benchmark::DoNotOptimize(bytes);
	}
	state.counters["bytes_built"] = benchmark::Counter((double)bytes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NESIndexAndRooms)->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
