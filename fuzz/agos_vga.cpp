// An Elvira 1 VGA zone over arbitrary bytes: the input is the zone's
// scripts file (its header, tables, palettes and scripts), beside a fixed
// images file with a packed room and a sprite. The room's image script
// sets the window image, sprite 100 is started and the VGA ticks of a
// second of game time run. A fatal error is a right answer to bad data (a
// missing animation, an opcode without handler); a crash, a sanitizer
// report or a hang is not, so each input runs in a child.
//
// The seeds in fuzz/corpus/agos_vga/ are the builder's zones;
//   AGOS_SEEDS=<dir> fuzz_agos_vga -runs=0
// writes them again.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "engines/agos/agos.h"
#include "fuzz/agos_fuzz.h"
#include "fuzz/fork_kit.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

namespace {

using namespace AGOSFixture;

enum { vcDraw = 10, vcDelay = 13, vcOffsetX = 14, vcSync = 16, vcWaitSync = 17, vcJumpRel = 19, vcSetRepeat = 21,
	vcEndRepeat = 22, vcSetPalette = 23, vcSetPriority = 24, vcSetSpriteXY = 25, vcHalt = 26, vcClearWindow = 38 };

VgaZoneFiles seedZone(int which) {
	VgaZoneFiles zone;
	std::vector<uint8_t> room(224 * 40);
	for (size_t i = 0; i < room.size(); i++)
		room[i] = (uint8_t)((i / 7 + i / 224) % 16);
	zone.bitmaps = { VgaBitmap::fromPixels(room, 14, 40, true), VgaBitmap::fromPixels(std::vector<uint8_t>(16 * 8, 9), 1, 8, which == 1) };
	zone.palettes = { { 0x000, 0x700, 0x070, 0x007, 0x777 } };
	VgaScript image(AGOS::kGameTypeElvira1);
	image.op(vcSetPalette).word(1000).op(vcDraw).word(1).word(0).word(0).word(which == 2 ? 1 : 0).end();
	zone.images = { { 101, 0, image.bytes() } };
	VgaScript walk(AGOS::kGameTypeElvira1);
	walk.op(vcSetSpriteXY).word(2).word(1).word(2).word(which == 2 ? 1 : 0).op(vcSetPriority).word(5);
	const size_t loop = walk.size();
	walk.op(vcDelay).word(1).op(vcOffsetX).word(1).op(vcSync).word(3).op(vcJumpRel);
	walk.word((uint16_t)-(int)(walk.size() + 2 - loop));
	VgaScript waiter(AGOS::kGameTypeElvira1);
	waiter.op(vcWaitSync).word(3).op(vcSetRepeat).word(2).word(0).op(vcClearWindow).word(4).word(1).op(vcEndRepeat).word(0xFFF6).op(vcHalt);
	zone.animations = { { 100, 0, walk.end().bytes() }, { 110, 0, waiter.end().bytes() } };
	return zone;
}

struct Rig {
	TempGameDir dir{ "agos-vga-fuzz" };
	std::vector<uint8_t> images = imagesFile(seedZone(0));
};

Rig &rig() {
	static Rig *r = nullptr;
	if (!r) {
		resetEngineEnvironment();
		r = new Rig();
		AGOSFuzz::writeSeedsOnRequest({ scriptsFile(seedZone(0)), scriptsFile(seedZone(1)), scriptsFile(seedZone(2)) });
	}
	return *r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Rig &r = rig();
	return ForkFuzz::runInChild([&] {
		r.dir.writeFile("011.VGA", data, size);
		r.dir.writeFile("012.VGA", r.images);
		resetEngineEnvironment(r.dir.path());
		AGOSFuzz::PatientPlayer system;
		system.setQuitHook(ForkFuzz::publishCounters);
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, elvira1Row());
		e->addVgaEvent(1, nullptr, 0, 0, AGOS::kDisplayEvent);
		e->setWindowImageEx(4, 101);
		e->animate(4, 1, 100, 2, 10, 0);
		e->animate(4, 1, 110, 0, 0, 0);
		for (int t = 0; t < 20 && !e->quitRequested(); t++) {
			system.advanceMillis(50);
			e->delay(0);
		}
	});
}
