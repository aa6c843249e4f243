// Text items of arbitrary bytes, printed by the drawing of version 1 or of
// the later versions, in a script of the old or the new kind: their
// rectangles, shapes, streams, variable records, areas and two-byte
// characters. Input: a mode byte (bit 0: the later drawing, bit 1: an old
// script, whose streams' bytes 4 to 31 are spaces; bits 2 to 4: the
// capture, the hiding of marked items and the back-surface offsets), then
// the item. A fatal error is a right answer to bad data (one child runs
// input after input); a crash, a sanitizer report or a hang is not.
//
// Seeds: GOB_SEEDS=<dir> fuzz_gob_text -runs=0

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/scenery.h"
#include "engines/gob/video.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/gob_fuzz.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

using namespace GobFixture;

enum { kLaterDrawing = 1, kOldScript = 2, kCapture = 4, kHideMarked = 8, kOffsets = 16 };

Bytes input(byte mode, const Bytes &item) {
	Bytes out = { mode };
	out.insert(out.end(), item.begin(), item.end());
	return out;
}

void writeSeeds(const char *dir) {
	TextItem first;
	first.left = 10;
	first.top = 20;
	first.right = 200;
	first.bottom = 90;
	first.background = 3;
	first.shapes = { { 0, 0, 100, 0, 0x05 }, { 2, 4, 30, 20, 0x16 }, { 5, 5, 9, 9, 0x27 } };
	first.stream = join({ textPosition(4, 4), Bytes({ 3, 0x12, 'A', 'B', 0xBA, ' ', ' ', 'C' }), textPosition(4, 20),
	                      Bytes({ 0xBA, 'x' }) });
	first.variables = { { 3, 10 }, { 0x81, 12 } };
	writeSeedFile(dir, "version1", input(0, writeTextItem(first)));

	TextItem later = first;
	later.stream = join({ textPosition(2, 2), Bytes({ 4, 200, 8, 'A', 'B', 9, 6, 0xC1, 5, 0, 1, 0, 40, 0, 1, 0, 12, 0,
	                                                  'C', 'D', 7, 10, 2, 0x34, 0x12, 0x45, 0x23, 0xBA, 'E' }) });
	later.variables = { { 0x83, 10 } };
	writeSeedFile(dir, "version2", input(kLaterDrawing | kCapture, writeTextItem(later)));
	writeSeedFile(dir, "old", input(kLaterDrawing | kOldScript | kOffsets, writeTextItem(later)));
}

GobFixture::Rig &rig() {
	static GobFixture::Rig *r = &GobFuzz::makeRig(GobFixture::kVersion2);
	return *r;
}

// A font of codes in a table instead of a range, for two-byte texts.
Bytes codeTableFont() {
	Bytes let = { 8, 8, 2, 0 };
	for (uint16 code : { 0x1234, 0x2345 }) {
		let.push_back(code & 0xFF);
		let.push_back(code >> 8);
		let.push_back(0);
		let.insert(let.end(), 8, 0x5A);
	}
	return let;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	GobFuzz::writeSeedsOnRequest(writeSeeds);
	GobFixture::Rig &r = rig();
	fuzzCheck(r.engine != nullptr);
	if (size < 1)
		return 0;
	const byte mode = data[0];
	const Bytes item(data + 1, data + size);
	return ForkFuzz::runInReusedChild(1, [&] {
		GobFuzz::freshEngine(r);
		fuzzCheck(r.engine != nullptr);
		r.system->setQuitHook(ForkFuzz::publishCounters);
		Gob::GobEngine &engine = *r.engine;
		if (!(mode & kLaterDrawing)) {
			delete engine._draw;
			engine._draw = new Gob::Draw_v1(&engine);
		}
		Gob::Draw &draw = *engine._draw;
		r.startDrawing();
		r.giveVariables();
		static int16 captures = 0;
		engine._scenery->_captureCounterPtr = &captures;
		Gob::Game &game = *engine._game;
		game._areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
		game.clearCollisions();

		LetFont proportional;
		proportional.first = ' ';
		proportional.last = 'z';
		proportional.glyphs.assign(proportional.last - proportional.first + 1, Bytes(8, 0x81));
		proportional.widths.assign(proportional.glyphs.size(), 5);
		draw._fonts[0] = loadFont(solidLetFont(' ', 'z'));
		draw._fonts[1] = loadFont(writeLetFont(proportional));
		draw._fonts[2] = loadFont(codeTableFont());
		memset(draw._spriteFonts, 0xFF, sizeof(draw._spriteFonts));
		draw.createSpriteSurface(5, 64, 16, 0);
		draw._spriteFonts[3] = { 5, ' ', 8, 8 };
		draw._backOffsetX = 3;
		draw._backOffsetY = -2;
		draw._drawFlags = (mode & kCapture ? Gob::Draw::kCaptureText : 0) |
		                  (mode & kHideMarked ? Gob::Draw::kHideMarkedTexts : 0) |
		                  (mode & kOffsets ? Gob::Draw::kBackOffsets : 0);
		engine._inter->writeVariable(10, 12345);
		engine._inter->writeVarString(48, "name");

		TotFile tot;
		tot.version = mode & kOldScript ? '1' : '2';
		tot.texts = { item, item };
		r.game->writeFile("fuzz.tot", writeTot(tot));
		r.game->removeNotRewritten();
		strcpy(game._totName, "fuzz.tot");
		if (game.readTotFile("fuzz.tot") <= 0)
			return;
		game.loadTotTables();
		draw.printTotText(0);
		// Once more over what the first print left in the loaded data.
		draw.printTotText(1);
		draw.printTotText(0);
		fuzzCheck(draw._invalidCount <= Gob::Draw::kMaxInvalidRects);
	}, data, size);
}
