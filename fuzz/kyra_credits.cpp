// Kyra's end credits over arbitrary text: the input is CREDITS.TXT, which
// the first game's credits read into lines (alignment and font bytes, rows
// ended by 13 or shared by 5) and roll up the screen in their fonts. The
// player presses a key after a few hundred steps of the roll, as a roll of
// every line the credits take lasts thousands. A text the game cannot show
// rightly ends it with a fatal error (an empty file is none), so the inputs
// play in a reused child (fuzz/fork_kit.h); a crash, a sanitizer report or
// a hang is a finding.
//
//   ZZ_WRITE_SEEDS=<dir> fuzz_kyra_credits -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "common/events.h"
#include "engines/kyra/kyra.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"

namespace {

// Bytes of the text: alignment (right of the middle, left of it), font
// (small, large), ends of a line.
const char kRight = 3, kLeft = 4, kSmall = 1, kLarge = 2, kRow = 13, kSameRow = 5;
// The waits of the roll before the key: each step of it waits some ten.
const int kWaitsBeforeKey = 3000;

void writeSeeds(const char *dir) {
	const std::string roles = std::string(1, kLarge) + "THE CAST" + kRow + kRow + kRight + "Brandon" + kSameRow + kLeft +
	                          "a player" + kRow + kSmall + "small print" + kRow;
	writeSeedFile(dir, "roles", std::vector<uint8_t>(roles.begin(), roles.end()));
	std::string many;
	for (int i = 0; i < 40; ++i)
		many += std::string(i % 3 ? 1 : 0, kLeft) + "line " + std::to_string(i) + (i % 4 ? kRow : kSameRow);
	writeSeedFile(dir, "many_lines", std::vector<uint8_t>(many.begin(), many.end()));
}

FntWriter creditsFont(int width) {
	FntWriter font;
	for (int c = 32; c < 128; ++c) {
		FntWriter::Glyph g;
		g.code = c;
		g.width = width;
		g.blankAbove = 0;
		g.lines = { std::vector<byte>(width, (byte)(c % 2)), std::vector<byte>(width, 1) };
		font.glyphs.push_back(g);
	}
	font.defaultWidth = width;
	return font;
}

struct Game {
	NullSoundScope nullSound;  // first: before the engine is made
	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
};

// Made once, before the first child.
Game &game() {
	static Game *made = nullptr;
	if (made)
		return *made;
	made = new Game;
	made->rig.game.writeFile("CREDIT6.FNT", creditsFont(4).bytes());
	made->rig.game.writeFile("CREDIT8.FNT", creditsFont(6).bytes());
	made->rig.game.writeFile("CHALET.CPS", CpsWriter().bytes(roomPicture(83)));
	made->engine = &made->rig.started();
	return *made;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("ZZ_WRITE_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Game &g = game();
	return ForkFuzz::runInReusedChild(1, [&] {
		g.rig.system.setQuitHook(ForkFuzz::publishCounters);
		g.rig.game.writeFile("CREDITS.TXT", std::vector<uint8_t>(data, data + size));
		int waits = 0;
		g.rig.system.setDelayHook([&g, &waits](uint) {
			if (++waits == kWaitsBeforeKey)
				g.rig.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_SPACE, ' '));
		});
		g.engine->seq_playCredits();
		g.rig.system.setDelayHook(nullptr);
	}, data, size);
}
