// The Klerm room picture: each strip codec over a detailed strip of a room
// ("ns_per_pixel"), the full redraw of a 640-pixel room with its transfer to
// the backend ("us" per frame), and the room change between two such rooms
// ("ms"), and the CGA and Hercules render modes' conversion of the
// composed screen.

#include <benchmark/benchmark.h>

#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"

#include <memory>
#include <vector>

namespace {

const int kRoomHeight = 128;

// The colours a strip of the codec holds in the benchmark: what the codec
// can code, and for the codecs of the older games their own 16 colours.
int colorBitsFor(int code) {
	if (code == KlermTest::kEga || code == KlermTest::kRaw || code == KlermTest::kByteRuns)
		return 4;
	if (code < KlermTest::kEga || code >= 60 || code % 10 == 8)
		return 8;
	return 4;
}

// Two detailed 640-pixel rooms, room 1 entered.
struct RoomBench {
	KlermTarget target;
	Klerm::KlermEngine *engine = nullptr;
	KlermTest::Picture picture;

	explicit RoomBench(int code) {
		picture = KlermTest::detailedPicture(640, kRoomHeight, colorBitsFor(code), 11);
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
			                      kRoomHeight, s > 0);
		benchmark::DoNotOptimize(dst.data());
	}
	state.counters["ns_per_pixel"] =
	    benchmark::Counter(640.0 * kRoomHeight, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StripCodec)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(7)
    ->Arg(9)
    ->Arg(10)
    ->Arg(18)
    ->Arg(28)
    ->Arg(68)
    ->Arg(88)
    ->Arg(138)
    ->Arg(148)
    ->Arg(149)
    ->Unit(benchmark::kMicrosecond);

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

// A frame of a 640-pixel room with 13 actors in costume and a talk line,
// drawn anew: background, objects, actors in depth order, the transfer.
void BM_FullFrame(benchmark::State &state) {
	KlermTarget target;
	KlermTest::Picture picture = KlermTest::detailedPicture(640, kRoomHeight, 8, 3);
	picture.codes = {68, 28, 18, 88};
	KlermTest::Room room = KlermTest::pictureRoom(1, picture);
	KlermTest::MaskPlane plane(640, kRoomHeight);
	for (int y = 30; y < 110; y++)
		for (int x = 200; x < 260; x++)
			plane.set(x, y);
	room.planes = {plane};
	room.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 50, 639, 127, 1)};
	KlermTest::Costume costume;
	KlermTest::Picture cel = KlermTest::detailedPicture(24, 48, 4, 5);
	costume.cels = {{cel, -12, -48, 0, 0}};
	costume.commands = {0};
	costume.anims = {{1, 0, 1, false}, {3, 0, 1, false}, {4, 0, 1, false}};
	KlermTest::Charset font = KlermTest::simpleFont("Helo wrd");
	KlermTest::Assembler boot;
	boot.initCharset(1).loadRoom(1);
	for (int a = 1; a <= 12; a++)
		boot.actorCostume(a, 1).putActorInRoom(a, 1).putActor(a, 20 + a * 24, 60 + (a * 37) % 60);
	boot.print(1, "Hello world");
	size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	KlermTest::Game game;
	game.rooms.push_back(room);
	game.scripts.push_back({1, 1, boot.code()});
	game.costumes.push_back(costume);
	game.charsets.push_back(font);
	game.numGlobalObjects = 100;
	target.write(game);
	Klerm::KlermEngine *e = target.start();
	if (!e) {
		state.SkipWithError(target.lastError().c_str());
		return;
	}
	e->runBootscript();
	for (auto _ : state) {
		e->_fullRedraw = true;
		e->drawBackgroundAndObjects();
		e->updateActors();
		e->_fullRedraw = false;
		e->drawDirtyScreenParts();
	}
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond);

// The composed screen of a detailed 16-colour room turned into the CGA
// patterns and into the Hercules screen ("ns_per_pixel" of the composed
// screen).
void BM_RenderModeDither(benchmark::State &state) {
	const bool hercules = state.range(0) != 0;
	std::vector<byte> screen = KlermTest::detailedPicture(320, 200, 4, 7).pixels;
	std::vector<byte> work(screen.size());
	std::vector<byte> herc(Klerm::kHerculesWidth * Klerm::kHerculesHeight);
	for (auto _ : state) {
		if (hercules) {
			int x = 0, y = 0, w = 320, h = 200;
			Klerm::ditherHercules(screen.data(), herc.data(), 320, &x, &y, &w, &h);
			benchmark::DoNotOptimize(herc.data());
		} else {
			work = screen;
			Klerm::ditherCGA(work.data(), 320, 0, 0, 320, 200, false);
			benchmark::DoNotOptimize(work.data());
		}
	}
	state.counters["ns_per_pixel"] =
	    benchmark::Counter(320.0 * 200, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderModeDither)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
