// AGOS images over arbitrary bytes: the first byte picks a release (the
// bit planes of Elvira 1 and Simon 1 on the Amiga, Simon 1's 32-colour
// releases, the Feeble Files' scaled sprites), the rest is the zone's
// images file (its bitmap table and data). A fixed scripts file draws
// images 1 to 3 as a window picture, plain, flipped and opaque, and
// starts two sprites that draw images 1 and 2 with the release's sprite
// flags; a frame is then composed and shown. Bad bitmaps must draw
// nothing wrong: a crash, a sanitizer report or a hang is a fault, so the
// inputs run in a child, one after another, each on an engine of its own.
//
// The seeds in fuzz/corpus/agos_images/ are the builder's images;
//   AGOS_SEEDS=<dir> fuzz_agos_images -runs=0
// writes them again.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "common/codes.h"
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

struct Release {
	int gameId, platform, features;
	unsigned window;
	// The flags of the window picture's three images and of the two sprites.
	unsigned imageFlags[3], spriteFlags[2];
};

const Release kReleases[] = {
	{ AGOS::kGameIdElvira1, Common::kPlatformAmiga, AGOS::kFeaturePlanar, 3, { 0, 1, 2 }, { 0x10, 1 } },
	{ AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga, AGOS::kFeaturePlanar, 0, { 0, 1, 2 }, { 0x20, 0x10 } },
	{ AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga, AGOS::kFeaturePlanar | AGOS::kFeature32Colours, 4, { 0, 1, 2 },
		{ 0x20, 1 } },
	// No release packs its 32-colour images without planes; the drawing
	// can, so it is shaken too.
	{ AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga, AGOS::kFeature32Colours, 0, { 0, 1, 2 }, { 2, 0x40 } },
	{ AGOS::kGameIdFeeble, Common::kPlatformWindows, 0, 0, { 0, 0x80, 2 }, { 0x40, 0x10 } },
};
const size_t kReleaseCount = sizeof(kReleases) / sizeof(kReleases[0]);

enum { vcDraw = 10, vcSetPriority = 23, vcSetSpriteXY = 24, vcSetPriorityElvira1 = 24, vcSetSpriteXYElvira1 = 25 };

// DRAW in the release's operands: Elvira 1 has no palette, Simon a word,
// the Feeble Files a byte and one unread.
void draw(VgaScript &s, int gameType, unsigned image, unsigned palette, unsigned x, unsigned y, unsigned flags) {
	s.op(vcDraw).word(image);
	if (gameType == AGOS::kGameTypeSimon1)
		s.word(palette);
	else if (gameType == AGOS::kGameTypeFeeble)
		s.byteArg(palette).byteArg(0);
	s.word(x).word(y);
	if (gameType == AGOS::kGameTypeFeeble)
		s.byteArg(flags);
	else
		s.word(flags);
}

VgaZoneFiles scripts(const Release &r, int gameType) {
	VgaZoneFiles zone;
	zone.gameType = gameType;
	VgaScript picture(gameType);
	const unsigned palettes[3] = { 0, 12, 3 };
	for (unsigned i = 0; i < 3; i++)
		draw(picture, gameType, i + 1, palettes[i], 2 * i, 10 * i, r.imageFlags[i]);
	zone.images = { { 101, 0, picture.end().bytes() } };
	const bool elvira1 = gameType == AGOS::kGameTypeElvira1;
	for (unsigned n = 0; n < 2; n++) {
		VgaScript s(gameType);
		s.op(elvira1 ? vcSetPriorityElvira1 : vcSetPriority).word(n ? 9 : 0);
		s.op(elvira1 ? vcSetSpriteXYElvira1 : vcSetSpriteXY).word(n + 1).word(n ? 3 : 200).word(n ? 2 : 120);
		if (gameType == AGOS::kGameTypeFeeble)
			s.byteArg(r.spriteFlags[n]);
		else
			s.word(r.spriteFlags[n]);
		zone.animations.push_back({ (uint16_t)(100 + n), 0, s.end().bytes() });
	}
	return zone;
}

// A detailed picture of 2 units by 12 rows in the colours of the planes.
std::vector<uint8_t> pixels(unsigned width, unsigned height, unsigned colours) {
	std::vector<uint8_t> p(width * height);
	uint32_t seed = 99;
	for (size_t i = 0; i < p.size(); i++) {
		seed = seed * 1103515245 + 12345;
		p[i] = (uint8_t)(i % 7 == 0 ? 0 : (seed >> 16) % colours);
	}
	return p;
}

std::vector<uint8_t> seed(uint8_t release) {
	const Release &r = kReleases[release];
	VgaZoneFiles zone;
	zone.gameType = r.gameId == AGOS::kGameIdFeeble ? AGOS::kGameTypeFeeble : 0;
	const bool planar = (r.features & AGOS::kFeaturePlanar) != 0;
	for (unsigned i = 0; i < 3; i++) {
		if (zone.gameType == AGOS::kGameTypeFeeble)
			zone.bitmaps.push_back(VgaBitmap::fromBytes(pixels(24, 12, 250), 24, 12, i != 1));
		else if (planar)
			zone.bitmaps.push_back(VgaBitmap::planar(pixels(32, 12, i == 2 ? 32 : 16), 2, 12, i == 2 ? 5 : 4, i != 1, i == 1));
		else
			zone.bitmaps.push_back(VgaBitmap::packed32(pixels(32, 12, 32), 2, 12));
	}
	std::vector<uint8_t> input = imagesFile(zone);
	input.insert(input.begin(), release);
	return input;
}

struct Rig {
	TempGameDir dir{ "agos-images-fuzz" };
};

Rig &rig() {
	static Rig *r = nullptr;
	if (!r) {
		r = new Rig();
		// Once for the run: the engines read the configuration and never
		// change it, and the game's folder stays the one searched.
		resetEngineEnvironment(r->dir.path());
		std::vector<std::vector<uint8_t>> seeds;
		for (size_t i = 0; i < kReleaseCount; i++)
			seeds.push_back(seed((uint8_t)i));
		AGOSFuzz::writeSeedsOnRequest(seeds);
	}
	return *r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Rig &r = rig();
	if (size < 1)
		return 0;
	return ForkFuzz::runInReusedChild(1, [&] {
		const Release &release = kReleases[data[0] % kReleaseCount];
		AGOS::AGOSGameDescription row = *releaseRow(release.gameId, release.platform);
		row.features = release.features | AGOS::kFeatureOldBundle;
		AGOSFuzz::PatientPlayer &system = AGOSFuzz::patientPlayer();
		system.startOver();
		system.setQuitHook(ForkFuzz::publishCounters);
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, &row);
		e->setVgaHeapSize(AGOSFuzz::kVgaHeapSize);
		static AGOSFuzz::PickedFile scriptsOnDisk;
		const std::string imagesName = e->vgaFileName(1, 2).c_str();
		scriptsOnDisk.put(r.dir, data[0] % kReleaseCount, e->vgaFileName(1, 1).c_str(),
		                  [&] { return scriptsFile(scripts(release, row.gameType)); });
		scriptsOnDisk.overwriting(imagesName);
		r.dir.writeFile(imagesName, data + 1, size - 1);
		e->setScale(100, 0.01f);
		e->setWindowImage((uint16)release.window, 101);
		e->animate((uint16)release.window, 1, 100, 0, 0, 0);
		e->animate((uint16)release.window, 1, 101, 0, 0, 0);
		for (int t = 0; t < 3; t++)
			e->processVgaEvents();
		e->composeFrame();
		e->displayScreen();
	}, data, size);
}
