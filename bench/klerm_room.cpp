// The Klerm room picture: each strip codec over a detailed strip of a room
// ("ns_per_pixel"), the full redraw of a 640-pixel room with its transfer to
// the backend ("us" per frame), and the room change between two such rooms
// ("ms").

#include <benchmark/benchmark.h>

#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"

#include <memory>
#include <vector>

namespace {

const int kRoomHeight = 128;

// Two detailed 640-pixel rooms, room 1 entered.
struct RoomBench {
	KlermTarget target;
	Klerm::KlermEngine *engine = nullptr;
	KlermTest::Picture picture;

	explicit RoomBench(int code) {
		picture = KlermTest::detailedPicture(640, kRoomHeight, code >= 60 || code % 10 == 8 ? 8 : 4, 11);
		picture.codes = {code};
		KlermTest::Game game;
		game.rooms.push_back(KlermTest::pictureRoom(1, picture));
		game.rooms.push_back(KlermTest::pictureRoom(2, picture));
		KlermTest::Assembler boot;
		boot.loadRoom(1).breakHere();
		game.scripts.push_back({1, 1, boot.code()});
		target.write(game);
		engine = target.start();
		if (engine)
			engine->runBootscript();
	}
};

void BM_StripCodec(benchmark::State &state) {
	const int code = (int)state.range(0);
	RoomBench bench(code);
	if (!bench.engine) {
		state.SkipWithError(bench.target.lastError().c_str());
		return;
	}
	std::vector<byte> strips;
	std::vector<size_t> starts;
	for (int s = 0; s < 80; s++) {
		starts.push_back(strips.size());
		std::vector<byte> one = KlermTest::encodeStrip(code, bench.picture, s * 8);
		strips.insert(strips.end(), one.begin(), one.end());
	}
	std::vector<byte> dst(640 * kRoomHeight);
	Klerm::Gdi *gdi = bench.engine->_gdi;
	for (auto _ : state) {
		for (int s = 0; s < 80; s++)
			gdi->decompressBitmap(dst.data() + s * 8, 640, strips.data() + starts[s], strips.data() + strips.size(),
			                      kRoomHeight);
		benchmark::DoNotOptimize(dst.data());
	}
	state.counters["ns_per_pixel"] =
	    benchmark::Counter(640.0 * kRoomHeight, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StripCodec)->Arg(1)->Arg(9)->Arg(18)->Arg(28)->Arg(68)->Arg(88)->Unit(benchmark::kMicrosecond);

void BM_FullRedraw(benchmark::State &state) {
	RoomBench bench(68);
	if (!bench.engine) {
		state.SkipWithError(bench.target.lastError().c_str());
		return;
	}
	Klerm::KlermEngine *e = bench.engine;
	for (auto _ : state) {
		e->_fullRedraw = true;
		e->redrawBackgroundAreas();
		e->drawDirtyScreenParts();
	}
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

void BM_RoomChange(benchmark::State &state) {
	RoomBench bench(68);
	if (!bench.engine) {
		state.SkipWithError(bench.target.lastError().c_str());
		return;
	}
	int room = 1;
	for (auto _ : state) {
		room = 3 - room;
		bench.engine->startScene(room, 0, 0);
		bench.engine->_fullRedraw = true;
		bench.engine->redrawBackgroundAreas();
	}
}
BENCHMARK(BM_RoomChange)->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
