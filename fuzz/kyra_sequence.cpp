// Kyra's sequence player over arbitrary byte code: the input is a
// sequence program, played in a first-game engine whose intro lists name
// a movie, a picture, a palette and two captions (one of them missing
// from the files). Opcodes, movie slots, frames, list entries, loops and
// waits come from the input. A program the game cannot play rightly ends
// it with a fatal error, so the inputs play in a reused child
// (fuzz/fork_kit.h); a crash, a sanitizer report or a hang is a finding.
// A program may rightly wait for years of game time (a loop of 65,000
// waits of 17 minutes each): an input ends after a minute of game time.
// Nor need a loop wait at all: one that opens a movie in every pass looks
// the file up in the folder each time, so an input runs at most 2,000
// commands, where the game allows 50,000; and since every pass may shuffle
// the screen in (200 whole frames), an input shows at most 3,000 frames:
// each command shows one, and a shuffle or a fade a few hundred.
//
//   ZZ_WRITE_SEEDS=<dir> fuzz_kyra_sequence -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/kyra/screen.h"
#include "engines/kyra/seqplayer.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/seq_writer.h"
#include "test/engines/kyra/wsa_writer.h"
#include "test/support/byte_writer.h"

namespace {

using namespace Seq;

enum { kW = 16, kH = 8, kFrames = 6 };

void writeSeeds(const char *dir) {
	ByteWriter movie;
	movie.u8(kWsaOpen).u8(0).u8(0).u8(kLoopInit).u8(0).u8(kWsaPlayNextFrame).u8(0).u8(kWaitTicks).le16(3);
	movie.u8(kLoopInc).u8(0).le16(4).u8(kWsaPlayFrame).u8(0).u8(2).le16(40).u8(30).u8(kWsaClose).u8(0).u8(kEndOfScript);
	writeSeedFile(dir, "movie", movie.bytes());
	ByteWriter picture;
	picture.u8(kLoadBitmap).u8(0).u8(kLoadPalette).u8(0).u8(kFadeFromBlack).u8(kCopyView).u8(kShuffleScreen);
	picture.u8(kFillRect).le16(10).u8(20).le16(50).u8(60).u8(9).u8(0);
	picture.u8(kFadeToBlack).u8(kEndOfScript);
	writeSeedFile(dir, "picture", picture.bytes());
	ByteWriter captions;
	captions.u8(kTextDisplayEnable).u8(kPrintText).u8(0).le16(40).u8(50).u8(15).u8(0);
	captions.u8(kWaitTicks).le16(2).u8(kTextDisplayDisable).u8(kClearCurrentScreen);
	captions.u8(kPlayEffect).u8(3).u8(kPlayTrack).u8(2).u8(kEndOfScript);
	writeSeedFile(dir, "captions", captions.bytes());
}

struct Game {
	NullSoundScope nullSound;  // first: before the engine is made
	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
};

FntWriter captionFont() {
	FntWriter font;
	for (int c = 'a'; c <= 'z'; ++c) {
		FntWriter::Glyph g;
		g.code = c;
		g.width = 5;
		g.lines = { { 1, 1, 1, 1, 0 }, { 1, 0, 0, 1, 0 }, { 1, 1, 1, 1, 0 } };
		font.glyphs.push_back(g);
	}
	font.defaultWidth = 3;
	return font;
}

// Made once, before the first child.
Game &game() {
	static Game *made = nullptr;
	if (made)
		return *made;
	made = new Game;
	const Kyra::GameVariantFlags flags = KyraRig::flags();
	KyraDatWriter dat;
	dat.index(17, 0, KyraRig::datFeatures(flags), "");
	dat.strings("INTRO-WSA.TXT", { "WALK.WSA", "MISSING.WSA" });
	dat.strings("INTRO-CPS.TXT", { "BACK.CPS" });
	dat.strings("INTRO-COL.TXT", { "BACK.COL" });
	dat.strings("INTRO-STRINGS.ENG", { "hello there", "a talking tree" });
	made->rig.game.writeFile("KYRA.DAT", dat.bytes());
	WsaWriter wsa(kW, kH);
	for (int f = 0; f < kFrames; ++f) {
		std::vector<byte> frame(kW * kH);
		for (int i = 0; i < kW * kH; ++i)
			frame[i] = (byte)(20 + (i * 7 + f * 13) % 40);
		wsa.frames.push_back(frame);
	}
	CpsWriter cps;
	cps.palette = std::vector<byte>(768, 33);
	std::vector<byte> colours(768);
	for (size_t i = 0; i < colours.size(); ++i)
		colours[i] = (byte)(i % 64);
	// Loose in the game folder, where the game looks first: a name it
	// finds there takes one open, where one only in an archive takes a
	// listing of the folder (the archive readers have a harness of their
	// own).
	made->rig.game.writeFile("WALK.WSA", wsa.bytes());
	made->rig.game.writeFile("BACK.CPS", cps.bytes(roomPicture(8)));
	made->rig.game.writeFile("BACK.COL", colours);
	made->rig.game.writeFile("8FAT.FNT", captionFont().bytes());
	made->engine = &made->rig.started(flags);
	made->engine->screen()->loadFont(1, "8FAT.FNT");
	made->engine->screen()->setFont(1);
	return *made;
}

// A minute of game time, in the system's milliseconds.
const uint32 kGameTimeLimit = 60 * 1000;
const int kCommandLimit = 2000;
const int kScreenUpdateLimit = 3000;

// Ends the input as a fatal error would: it has played long enough.
void endInput() {
	if (ForkFuzz::reusedChild().inChild)
		throw ForkFuzz::FatalErrorInChild();
	ForkFuzz::publishCounters();
	_exit(0);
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
		const uint32 start = g.rig.system.getMillis();
		g.rig.system.setDelayHook([&g, start](uint) {
			if (g.rig.system.getMillis() - start > kGameTimeLimit)
				endInput();
		});
		const int firstUpdate = g.rig.system.updateScreenCount();
		g.rig.system.setUpdateHook([&g, firstUpdate] {
			if (g.rig.system.updateScreenCount() - firstUpdate > kScreenUpdateLimit)
				endInput();
		});
		// A player of its own, so that no movie or loop of an earlier
		// input is left.
		std::unique_ptr<Kyra::SeqPlayer> player(new Kyra::SeqPlayer(g.engine, &g.rig.system));
		player->setCommandLimit(kCommandLimit);
		player->seq_playSequence(data, (uint32)size, false);
	}, data, size);
}
