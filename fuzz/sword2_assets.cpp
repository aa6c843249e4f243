// Sword2's fonts, pointers and palettes over arbitrary data: the first
// byte picks what the rest of the input stands for in a small game:
//   0  a font, which sets lines of every character as text sprites at
//      several widths and pens;
//   1  a pointer and 2 the luggage carried with it, set and animated;
//   3  a palette resource, set as the whole palette and faded in.
// The game is made once. Data the game cannot use rightly ends it with a
// fatal error, so the inputs play in a reused child (fuzz/fork_kit.h); a
// crash, a sanitizer report or a hang is a finding.
//
// Seeds: SWORD2_SEEDS=<dir> fuzz_sword2_assets -runs=0

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engines/sword2/maketext.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/sword2_fuzz.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/test_system.h"

namespace {

using namespace Sword2Fixture;

enum Part { kFont, kPointer, kLuggage, kPalette, kParts };
const uint32 kFontId = 500;
const uint32 kPointerId = 501;
const uint32 kLuggageId = 502;
const uint32 kPaletteId = 503;

uint32 partId(int part) {
	switch (part) {
	case kFont: return kFontId;
	case kPointer: return kPointerId;
	case kLuggage: return kLuggageId;
	default: return kPaletteId;
	}
}

Bytes ownResource(int part) {
	switch (part) {
	case kFont: return fontResource(builderGlyphs());
	case kPointer: return mouseResource(16, 12, 3, 4, { 201, 202, 203 });
	case kLuggage: return mouseResource(20, 20, 0, 0, { 210 });
	default: {
		Bytes colours;
		for (int c = 0; c < 256; c++)
			for (int k = 0; k < 4; k++)
				colours.push_back((byte)(k == 3 ? 0 : (c * (k + 1)) & 0xFF));
		return paletteResource(colours);
	}
	}
}

void writeSeeds(const char *dir) {
	static const char *const names[kParts] = { "font", "pointer", "luggage", "palette" };
	for (int part = 0; part < kParts; part++) {
		Bytes seed(1, (byte)part);
		const Bytes bytes = ownResource(part);
		seed.insert(seed.end(), bytes.begin(), bytes.end());
		Sword2Fuzz::writeSeed(dir, names[part], seed);
	}
}

void play(Sword2::Sword2Engine *e, Part part) {
	switch (part) {
	case kFont: {
		std::string every;
		for (int c = 1; c < 256; c++)
			every += (char)c;
		const char *const sentences[] = { every.c_str(), "ab  cd efgh", "" };
		const uint16 widths[] = { 1, 40, 300, 640 };
		for (const char *sentence : sentences)
			for (uint16 width : widths) {
				byte *sprite = e->_textRenderer->makeTextSprite((const byte *)sentence, width, (uint8)(width & 3), kFontId, 9);
				free(sprite);
			}
		break;
	}
	case kPointer:
	case kLuggage: {
		Sword2::Mouse *mouse = e->_mouse;
		mouse->setCursor(kPointerId);
		for (int frame = 0; frame < 4; frame++)
			mouse->animateCursor();
		mouse->setCarried(kLuggageId);
		for (int frame = 0; frame < 4; frame++)
			mouse->animateCursor();
		mouse->setCarried(0);
		mouse->setCursor(0);
		break;
	}
	default:
		e->_screen->setFullPalette((int32)kPaletteId);
		e->_screen->fadeInRoomPalette();
		for (int frame = 0; frame < 4; frame++)
			e->_screen->darkenPalette();
		break;
	}
}

// The game of the run, started once. Each part's resource has its room in
// the cluster: before each input every part gets its own resource back but
// the one the input gives.
struct AssetsGame {
	Rig rig;
	std::vector<Sword2Fuzz::InputResource> slots;

	AssetsGame() {
		for (int p = 0; p < kParts; p++) {
			// Room for a resource as long as the fuzzer's longest input.
			slots.emplace_back(partId(p), 65536);
			slots.back().reserve(rig.files, ownResource(p));
		}
		fuzzCheck(rig.start() != nullptr);
		for (Sword2Fuzz::InputResource &slot : slots)
			slot.locate(rig);
	}
};

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Sword2Fuzz::writeSeedsOnRequest(writeSeeds);
	Sword2Fuzz::makeGuiOnce();
	if (size < 1)
		return 0;
	static AssetsGame *game = new AssetsGame();
	return ForkFuzz::runInReusedChild(1, [&] {
		sword2System().setQuitHook(ForkFuzz::publishCounters);
		const Part part = (Part)(data[0] % kParts);
		Sword2::Sword2Engine *e = game->rig.engine.get();
		// An earlier input's pointer, when a fatal error left it set.
		e->_mouse->setCarried(0);
		e->_mouse->setCursor(0);
		for (int p = 0; p < kParts; p++)
			game->slots[p].put(e->_resman, p == part ? Bytes(data + 1, data + size) : ownResource(p));
		play(e, part);
	}, data, size);
}
