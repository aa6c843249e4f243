// The AGOS VGA side on an Elvira 1 zone built like a game's: a detailed
// room (shaded stones, noise, a few flat areas the packer shortens) and
// sprites whose scripts walk them about; the same room in the packed bit
// planes of the Amiga release; and a Feeble Files frame of scaled
// characters over its room.
//   build/release/bench/bench_agos_vga --benchmark_min_time=0.2
// Goals: a tick with 100 sprites within 1/100 of the 50 ms tick (500 us);
// a 320x200 room drawn, composed and shown within 1/20 of it (2.5 ms), in
// either form; a Feeble frame within 1/20 of its tick too, and one during
// a vertical scroll within twice the still one; a Simon 2 wide-room frame
// within 1/20 of its 45 ms tick (2.25 ms).

#include <benchmark/benchmark.h>

#include "engines/agos/agos.h"
#include "common/codes.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>

namespace {

using namespace AGOSFixture;

enum { vcDraw = 10, vcDelay = 13, vcOffsetX = 14, vcOffsetY = 15, vcJumpRel = 19, vcSetSpriteXY = 25, vcSelectWindow = 32 };

// Stones of 20 by 12 pixels, shaded from their top-left corner, with a
// pseudo-random speckle; the sky above row 40 is two flat bands.
std::vector<uint8_t> roomPixels(unsigned width, unsigned height, unsigned colours = 16) {
	std::vector<uint8_t> p(width * height);
	uint32_t seed = 12345;
	for (unsigned y = 0; y < height; y++) {
		for (unsigned x = 0; x < width; x++) {
			seed = seed * 1103515245 + 12345;
			uint8_t c;
			if (y < 20)
				c = 1;
			else if (y < 40)
				c = 2;
			else {
				const unsigned row = (y - 40) / 12, sx = (x + (row % 2) * 10) % 20, sy = (y - 40) % 12;
				c = (sx == 0 || sy == 0) ? 3 : (uint8_t)(4 + (sx + sy) / 6 + ((seed >> 16) % 5 == 0 ? 1 : 0));
			}
			p[y * width + x] = (uint8_t)(colours > 16 ? c * 3 + x / 40 : c) % colours;
		}
	}
	return p;
}

struct VgaRig {
	TestSystem system;
	TempGameDir dir{ "agos-bench" };
	std::unique_ptr<AGOS::AGOSEngine> engine;

	explicit VgaRig(unsigned sprites) {
		resetEngineEnvironment(dir.path());
		VgaZoneFiles zone;
		zone.bitmaps = { VgaBitmap::fromPixels(roomPixels(320, 200), 20, 200, true),
			VgaBitmap::fromPixels(std::vector<uint8_t>(16 * 16, 9), 1, 16, true) };
		VgaScript room(AGOS::kGameTypeElvira1);
		room.op(vcSelectWindow).word(3).op(vcDraw).word(1).word(0).word(0).word(0).end();
		zone.images = { { 101, 0, room.bytes() } };
		for (unsigned i = 0; i < sprites; i++) {
			VgaScript walk(AGOS::kGameTypeElvira1);
			walk.op(vcSetSpriteXY).word(2).word(0).word(0).word(0);
			const size_t loop = walk.size();
			const unsigned dx = i % 3 ? 1 : 0xFFFF;
			walk.op(vcDelay).word(0).op(vcOffsetX).word(dx).op(vcOffsetY).word(i % 2 ? 1 : 0xFFFF);
			walk.op(vcDelay).word(0).op(vcOffsetX).word((uint16_t)-(int16_t)dx).op(vcOffsetY).word(i % 2 ? 0xFFFF : 1);
			walk.op(vcJumpRel).word((uint16_t)-(int)(walk.size() + 2 - loop));
			zone.animations.push_back({ (uint16_t)(100 + i), 0, walk.end().bytes() });
		}
		dir.writeFile("011.VGA", scriptsFile(zone));
		dir.writeFile("012.VGA", imagesFile(zone));
		engine = makeEngine(&system, elvira1Row());
		engine->addVgaEvent(1, nullptr, 0, 0, AGOS::kDisplayEvent);
		engine->setWindowImageEx(3, 101);
		for (unsigned i = 0; i < sprites; i++)
			engine->animate(3, 1, (uint16_t)(100 + i), (int16_t)(2 + (i * 7) % 34), (int16_t)(10 + (i * 13) % 170), 0);
	}
};

void BM_AgosVgaTick100Sprites(benchmark::State &state) {
	VgaRig rig(100);
	for (int i = 0; i < 4; i++)
		rig.engine->vgaTick();
	if (rig.engine->vgaSpriteCount() != 100) {
		state.SkipWithError("the sprites did not start");
		return;
	}
	for (auto _ : state)
		rig.engine->vgaTick();
	state.SetLabel("us per tick: 100 sprites of 16x16 walking over a 320x200 room");
}
BENCHMARK(BM_AgosVgaTick100Sprites)->Unit(benchmark::kMicrosecond);

void BM_AgosRoomFrame(benchmark::State &state) {
	VgaRig rig(0);
	for (auto _ : state) {
		rig.engine->setImage(101, true);
		rig.engine->composeFrame();
		rig.engine->displayScreen();
	}
	state.SetItemsProcessed(state.iterations() * 320 * 200);
	state.SetLabel("pixels: a packed 320x200 room drawn, composed and shown");
}
BENCHMARK(BM_AgosRoomFrame)->Unit(benchmark::kMicrosecond);

// The Amiga Elvira 1: the room in packed bit planes, converted at each draw.
struct PlanarRig {
	TestSystem system;
	TempGameDir dir{ "agos-bench-planar" };
	AGOS::AGOSGameDescription row;
	std::unique_ptr<AGOS::AGOSEngine> engine;

	PlanarRig() {
		resetEngineEnvironment(dir.path());
		row = *releaseRow(AGOS::kGameIdElvira1, Common::kPlatformAmiga);
		row.features = AGOS::kFeaturePlanar | AGOS::kFeatureOldBundle;
		engine = makeEngine(&system, &row);
		VgaZoneFiles zone;
		zone.bitmaps = { VgaBitmap::planar(roomPixels(320, 200), 20, 200, 4, true) };
		VgaScript room(AGOS::kGameTypeElvira1);
		room.op(vcSelectWindow).word(3).op(vcDraw).word(1).word(0).word(0).word(0).end();
		zone.images = { { 101, 0, room.bytes() } };
		dir.writeFile(engine->vgaFileName(1, 1).c_str(), scriptsFile(zone));
		dir.writeFile(engine->vgaFileName(1, 2).c_str(), imagesFile(zone));
		engine->addVgaEvent(1, nullptr, 0, 0, AGOS::kDisplayEvent);
		engine->setWindowImageEx(3, 101);
	}
};

void BM_AgosPlanarRoomFrame(benchmark::State &state) {
	PlanarRig rig;
	for (auto _ : state) {
		rig.engine->setImage(101, true);
		rig.engine->composeFrame();
		rig.engine->displayScreen();
	}
	state.SetItemsProcessed(state.iterations() * 320 * 200);
	state.SetLabel("pixels: a 320x200 room in packed bit planes converted, drawn, composed and shown");
}
BENCHMARK(BM_AgosPlanarRoomFrame)->Unit(benchmark::kMicrosecond);

enum { vcFeebleSetPriority = 23, vcFeebleSetSpriteXY = 24 };

// The Feeble Files: its 640x480 room, and four characters of 96 by 160
// drawn scaled by their line, each a body and an overlay on it.
struct FeebleRig {
	TestSystem system;
	TempGameDir dir{ "agos-bench-feeble" };
	AGOS::AGOSGameDescription row;
	std::unique_ptr<AGOS::AGOSEngine> engine;

	FeebleRig() {
		resetEngineEnvironment(dir.path());
		row = *releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows);
		row.features |= AGOS::kFeatureOldBundle;
		VgaZoneFiles zone;
		zone.gameType = AGOS::kGameTypeFeeble;
		zone.bitmaps = { VgaBitmap::fromBytes(roomPixels(640, 240, 200), 640, 240, true),
			VgaBitmap::fromBytes(roomPixels(96, 160, 64), 96, 160, true),
			VgaBitmap::fromBytes(roomPixels(24, 24, 64), 24, 24, true) };
		for (unsigned i = 0; i < 4; i++) {
			for (unsigned part = 0; part < 2; part++) {
				VgaScript s(AGOS::kGameTypeFeeble);
				s.op(vcFeebleSetPriority).word(10 * i + (part ? 9 : 0));
				s.op(vcFeebleSetSpriteXY).word(2 + part).word(part ? 30 : 100 + 140 * i).word(part ? 20 : 300 + 40 * i);
				s.byteArg(part ? 0x10 : 0x40);
				zone.animations.push_back({ (uint16_t)(100 + 2 * i + part), 0, s.end().bytes() });
			}
		}
		VgaScript room(AGOS::kGameTypeFeeble);
		room.op(vcDraw).word(1).byteArg(0).byteArg(0).word(0).word(0).byteArg(0).end();
		zone.images = { { 101, 0, room.bytes() } };
		dir.writeFile("0011.VGA", scriptsFile(zone));
		dir.writeFile("0012.VGA", imagesFile(zone));
		engine = makeEngine(&system, &row);
		engine->setScale(200, 0.004f);
		for (unsigned n = 0; n < 8; n++)
			engine->animate(0, 1, (uint16_t)(100 + n), 0, 0, 0);
		for (int i = 0; i < 3; i++)
			engine->processVgaEvents();
	}
};

void BM_AgosFeebleScaledFrame(benchmark::State &state) {
	FeebleRig rig;
	if (rig.engine->vgaSpriteCount() != 8) {
		state.SkipWithError("the sprites did not start");
		return;
	}
	rig.engine->composeFrame();
	// The last character stands at line 420.
	if (rig.engine->readVariable(22) != 420) {
		state.SkipWithError("the characters were not drawn scaled");
		return;
	}
	for (auto _ : state) {
		rig.engine->setImage(101, true);
		rig.engine->composeFrame();
	}
	state.counters["Mpixel/s"] = benchmark::Counter((double)state.iterations() * 640 * 480 / 1e6, benchmark::Counter::kIsRate);
	state.SetLabel("us per frame: a 640x240 room and four scaled characters of 96x160 with overlays");
}
BENCHMARK(BM_AgosFeebleScaledFrame)->Unit(benchmark::kMicrosecond);

// The Feeble Files' room of 640x960, composed and shown: still (0), or
// scrolling 8 rows a frame up and down (1).
struct FeebleTallRig {
	TestSystem system;
	TempGameDir dir{ "agos-bench-feeble-tall" };
	AGOS::AGOSGameDescription row;
	std::unique_ptr<AGOS::AGOSEngine> engine;

	FeebleTallRig() {
		resetEngineEnvironment(dir.path());
		row = *releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows);
		row.features |= AGOS::kFeatureOldBundle;
		VgaZoneFiles zone;
		zone.gameType = AGOS::kGameTypeFeeble;
		zone.bitmaps = { VgaBitmap::tallBackground(roomPixels(640, 960, 200), 640, 960) };
		VgaScript room(AGOS::kGameTypeFeeble);
		room.op(vcDraw).word(1).byteArg(0).byteArg(0).word(0).word(0).byteArg(0).end();
		zone.images = { { 101, 0, room.bytes() } };
		dir.writeFile("0011.VGA", scriptsFile(zone));
		dir.writeFile("0012.VGA", imagesFile(zone));
		engine = makeEngine(&system, &row);
		engine->setWindowImage(0, 101);
	}
};

void BM_AgosFeebleScrollFrame(benchmark::State &state) {
	FeebleTallRig rig;
	if (rig.engine->scrollYMax() != 960 - 480) {
		state.SkipWithError("the room is not the tall one");
		return;
	}
	rig.engine->setScroll(0, 0);
	int16 step = 8;
	for (auto _ : state) {
		if (state.range(0)) {
			// Down to the middle of the room and back.
			if (rig.engine->scrollY() >= 240)
				step = -8;
			else if (rig.engine->scrollY() <= 0)
				step = 8;
			rig.engine->setScrollStep(step);
		}
		rig.engine->composeFrame();
		rig.engine->displayScreen();
	}
	state.SetLabel(state.range(0) ? "us per frame: a 640x480 view of a 640x960 room scrolling 8 rows"
	                              : "us per frame: a 640x480 view of a 640x960 room standing still");
}
BENCHMARK(BM_AgosFeebleScrollFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Simon 2's room of 640x134 pixels (twice the screen), composed and shown
// as it scrolls a strip a frame.
struct Simon2WideRig {
	TestSystem system;
	TempGameDir dir{ "agos-bench-simon2" };
	AGOS::AGOSGameDescription row;
	std::unique_ptr<AGOS::AGOSEngine> engine;

	Simon2WideRig() {
		resetEngineEnvironment(dir.path());
		row = *releaseRow(AGOS::kGameIdSimon2, Common::kPlatformPC);
		row.features |= AGOS::kFeatureOldBundle;
		VgaZoneFiles zone;
		zone.gameType = AGOS::kGameTypeSimon2;
		zone.bitmaps = { VgaBitmap::wideBackground(roomPixels(640, 134), 40, 134) };
		VgaScript room(AGOS::kGameTypeSimon2);
		room.op(vcDraw).word(1).word(0).word(0).word(0).byteArg(0).end();
		zone.images = { { 101, 0, room.bytes() } };
		dir.writeFile("0011.VGA", scriptsFile(zone));
		dir.writeFile("0012.VGA", imagesFile(zone));
		engine = makeEngine(&system, &row);
		engine->writeVariable(34, 0);
		engine->setWindowImage(4, 101);
	}
};

void BM_AgosSimon2WideFrame(benchmark::State &state) {
	Simon2WideRig rig;
	if (rig.engine->scrollXMax() != 40) {
		state.SkipWithError("the room is not the wide one");
		return;
	}
	int16 step = 1;
	for (auto _ : state) {
		if (rig.engine->scrollX() >= 39)
			step = -1;
		else if (rig.engine->scrollX() <= 0)
			step = 1;
		rig.engine->setScrollStep(step);
		rig.engine->composeFrame();
		rig.engine->displayScreen();
	}
	state.counters["Mpixel/s"] = benchmark::Counter((double)state.iterations() * 320 * 200 / 1e6, benchmark::Counter::kIsRate);
	state.SetLabel("us per frame: a 320x200 view of a 640x134 room scrolling a strip a frame");
}
BENCHMARK(BM_AgosSimon2WideFrame)->Unit(benchmark::kMicrosecond);

} // namespace
