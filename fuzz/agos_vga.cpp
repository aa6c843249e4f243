// An AGOS VGA zone over arbitrary bytes: the front byte picks the game
// type (and so its VGA opcode table and table layout), the rest is the
// zone's scripts file (its header, tables, palettes and scripts), beside a
// fixed images file of that game with a packed room and a sprite. The room's image script
// sets the window image, sprite 100 is started and the VGA ticks of a
// second of game time run. A fatal error is a right answer to bad data (a
// missing animation, an opcode without handler); a crash, a sanitizer
// report or a hang is not, so the inputs run in a child, one after
// another, each on an engine of its own.
//
// The seeds in fuzz/corpus/agos_vga/ are the builder's zones;
//   AGOS_SEEDS=<dir> fuzz_agos_vga -runs=0
// writes them again.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/agos/agos.h"
#include "fuzz/agos_fuzz.h"
#include "fuzz/fork_kit.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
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

const int kGames[] = { AGOS::kGameIdElvira1, AGOS::kGameIdElvira2, AGOS::kGameIdWaxworks, AGOS::kGameIdSimon1Dos,
	AGOS::kGameIdSimon2, AGOS::kGameIdFeeble, AGOS::kGameIdDimp };
const size_t kGameCount = sizeof(kGames) / sizeof(kGames[0]);

// The game's release, reading its zones from files of their own.
AGOS::AGOSGameDescription gameRow(size_t game) {
	AGOS::AGOSGameDescription row = *releaseRow(kGames[game]);
	row.features = (row.features | AGOS::kFeatureOldBundle) & ~(uint32)AGOS::kFeatureZlibCompressed;
	return row;
}

// The images file of the game type: the room and the sprite of the seeds.
std::vector<uint8_t> imagesOf(int type) {
	VgaZoneFiles zone = seedZone(0);
	zone.gameType = type;
	if (type == AGOS::kGameTypeFeeble || type == AGOS::kGameTypePuzzlePack) {
		std::vector<uint8_t> room(224 * 40);
		for (size_t i = 0; i < room.size(); i++)
			room[i] = (uint8_t)(i / 7 + i / 224);
		zone.bitmaps = { VgaBitmap::fromBytes(room, 224, 40, true), VgaBitmap::fromBytes(std::vector<uint8_t>(16 * 8, 9), 16, 8, false) };
	}
	return imagesFile(zone);
}

// A later game's seed: its tables with the room's image script and the
// two sprites, each a script that only ends.
std::vector<uint8_t> laterSeed(size_t game) {
	VgaZoneFiles zone;
	zone.gameType = gameRow(game).gameType;
	zone.images = { { 101, 0, VgaScript(zone.gameType).end().bytes() } };
	zone.animations = { { 100, 0, VgaScript(zone.gameType).end().bytes() }, { 110, 0, VgaScript(zone.gameType).end().bytes() } };
	std::vector<uint8_t> seed(1, (uint8_t)game);
	const std::vector<uint8_t> file = scriptsFile(zone);
	seed.insert(seed.end(), file.begin(), file.end());
	return seed;
}

struct Rig {
	TempGameDir dir{ "agos-vga-fuzz" };
	std::vector<uint8_t> images[kGameCount];
};

Rig &rig() {
	static Rig *r = nullptr;
	if (!r) {
		r = new Rig();
		// Once for the run: the engines read the configuration and never
		// change it, and the game's folder stays the one searched.
		resetEngineEnvironment(r->dir.path());
		for (size_t g = 0; g < kGameCount; g++)
			r->images[g] = imagesOf(gameRow(g).gameType);
		std::vector<std::vector<uint8_t>> seeds;
		for (int which = 0; which < 3; which++) {
			std::vector<uint8_t> seed(1, 0);
			const std::vector<uint8_t> file = scriptsFile(seedZone(which));
			seed.insert(seed.end(), file.begin(), file.end());
			seeds.push_back(seed);
		}
		for (size_t g = 1; g < kGameCount; g++)
			seeds.push_back(laterSeed(g));
		AGOSFuzz::writeSeedsOnRequest(seeds);
	}
	return *r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Rig &r = rig();
	if (size == 0)
		return 0;
	const size_t game = data[0] % kGameCount;
	const AGOS::AGOSGameDescription row = gameRow(game);
	return ForkFuzz::runInReusedChild(1, [&] {
		AGOSFuzz::PatientPlayer &system = AGOSFuzz::patientPlayer();
		system.startOver();
		system.setQuitHook(ForkFuzz::publishCounters);
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, &row);
		e->setVgaHeapSize(AGOSFuzz::kVgaHeapSize);
		static AGOSFuzz::PickedFile imagesOnDisk;
		const std::string scriptsName = e->vgaFileName(1, 1).c_str();
		imagesOnDisk.overwriting(scriptsName);
		r.dir.writeFile(scriptsName, data + 1, size - 1);
		imagesOnDisk.put(r.dir, game, e->vgaFileName(1, 2).c_str(), [&] { return r.images[game]; });
		e->addVgaEvent(1, nullptr, 0, 0, AGOS::kDisplayEvent);
		e->setWindowImageEx(4, 101);
		e->animate(4, 1, 100, 2, 10, 0);
		e->animate(4, 1, 110, 0, 0, 0);
		for (int t = 0; t < 20 && !e->quitRequested(); t++) {
			system.advanceMillis(50);
			e->delay(0);
		}
	}, data, size);
}
