// Kyra's FM-Towns font ROM over arbitrary bytes: the input's first 16
// bytes are eight double-byte characters, the rest is FMT_FNT.ROM, which
// the Japanese release's screen reads whole when it starts. The characters
// are drawn from it with and without their outline onto the pages that
// have an overlay and one that has none, near the edges too, printed as a
// line of text, and shown. A ROM the game cannot use rightly ends it with
// a fatal error (an empty one), so the inputs play in a reused child
// (fuzz/fork_kit.h); a crash, a sanitizer report or a hang is a finding.
//
//   ZZ_WRITE_SEEDS=<dir> fuzz_kyra_font_rom -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "common/codes.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/kyra/kyra_rig.h"

namespace {

const size_t kCodeBytes = 16;

// Glyph k of the seed ROM: every (1 + k % 3)th line holds a run of pixels
// from the left, shorter as k grows.
std::vector<uint8_t> seedRom(int glyphs) {
	std::vector<uint8_t> rom(glyphs * 32, 0);
	for (int k = 0; k < glyphs; ++k) {
		const uint16 run = (uint16)(0xFFFF << (k % 16));
		for (int line = 0; line < 16; line += 1 + k % 3) {
			rom[k * 32 + 2 * line] = (uint8_t)(run >> 8);
			rom[k * 32 + 2 * line + 1] = (uint8_t)run;
		}
	}
	return rom;
}

void writeSeeds(const char *dir) {
	// Kana and signs within the seed ROM, kanji past it, a code with no glyph.
	const uint8_t codes[kCodeBytes] = { 0x81, 0x40, 0x82, 0x9F, 0x88, 0x9F, 0x90, 0xA0,
	                                    0xE0, 0x40, 0x81, 0x30, 0xEA, 0xA4, 0x83, 0x41 };
	std::vector<uint8_t> seed(codes, codes + kCodeBytes);
	const std::vector<uint8_t> rom = seedRom(160);
	seed.insert(seed.end(), rom.begin(), rom.end());
	writeSeedFile(dir, "kana_and_kanji", seed);
}

struct Game {
	NullSoundScope nullSound;  // first: before the engine is made
	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
};

// The Japanese FM-Towns release, made once before the first child over a
// ROM of the seed's.
Game &game() {
	static Game *made = nullptr;
	if (made)
		return *made;
	made = new Game;
	made->rig.game.writeFile("FMT_FNT.ROM", seedRom(64));
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.platform = Common::kPlatformFMTowns;
	flags.lang = Common::JA_JPN;
	flags.doubleResolution = true;
	made->engine = &made->rig.started(flags);
	return *made;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("ZZ_WRITE_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < kCodeBytes)
		return 0;
	Game &g = game();
	return ForkFuzz::runInReusedChild(1, [&] {
		g.rig.system.setQuitHook(ForkFuzz::publishCounters);
		g.rig.game.writeFile("FMT_FNT.ROM", std::vector<uint8_t>(data + kCodeBytes, data + size));
		// A screen of its own reads the ROM as the game's does at its start.
		std::unique_ptr<Kyra::Screen> screen(new Kyra::Screen(g.engine, &g.rig.system));
		if (!screen->init())
			return;
		const uint8_t outlined[2] = { 3, 9 }, plain[2] = { Kyra::kOverlayTransparent, 9 };
		static const int kPlaces[][2] = { { 10, 20 }, { 315, 195 }, { -8, -8 }, { 160, 199 } };
		for (int page : { 0, 1, 2 }) {
			screen->setCurPage(page);
			for (size_t i = 0; i < kCodeBytes; i += 2) {
				const uint16 c = (uint16)(data[i] | data[i + 1] << 8);
				const int *at = kPlaces[(i / 2) % 4];
				screen->setTextColor(i % 4 ? plain : outlined, 0, 1);
				screen->drawCharSJIS(c, at[0] + (int)i, at[1]);
			}
		}
		screen->setCurPage(0);
		const std::string line((const char *)data, kCodeBytes);
		screen->printText(line.c_str(), 4, 100, 9, 3);
		screen->updateScreen();
	}, data, size);
}
