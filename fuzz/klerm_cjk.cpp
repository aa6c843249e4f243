// Double-byte text over arbitrary bytes: the input is a talk line and the
// font file of a Korean or a Japanese release. The game, given the release's
// language, loads the font and prints the line over an actor and in a text
// slot. A fatal error is a right answer to a bad font; a crash, a sanitizer
// report or a hang is not.
//
// Input: byte 0 the flags (bit 0: Japanese, the FM-TOWNS ROM without a
// header; else Korean, a ".fnt" file with its header), byte 1 the length of
// the line, then the line, then the font file.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_cjk -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "common/codes.h"
#include "fuzz/klerm_fuzz.h"

namespace {

using KlermTest::Assembler;

enum Flags { kJapanese = 1 };

// Frames played after the boot script. The line is printed whole in the
// first of them, and its talk lasts longer than any count of frames here:
// the later frames only redraw the same strips while the talk waits (the
// corpus reaches the same edges at 2, 4 and 20 frames, fewer at 1).
const int kFrames = 4;

// 16 x 16 glyphs of varied bits, with the ".fnt" header or without.
std::vector<uint8_t> seedFont(int glyphs, bool header) {
	std::vector<uint8_t> font;
	if (header)
		font = {0, 0, 16, 16};
	for (int i = 0; i < glyphs * 32; i++)
		font.push_back((uint8_t)(i * 37 + i / 32));
	return font;
}

std::vector<uint8_t> seedInput(uint8_t flags, const std::string &line, const std::vector<uint8_t> &font) {
	std::vector<uint8_t> input = {flags, (uint8_t)line.size()};
	input.insert(input.end(), line.begin(), line.end());
	input.insert(input.end(), font.begin(), font.end());
	return input;
}

void writeSeeds(const char *dir) {
	KlermFuzz::writeSeed(dir, "korean", seedInput(0, "H\xB1\xA1i \xB0\xA1\xB2", seedFont(100, true)));
	KlermFuzz::writeSeed(dir, "japanese", seedInput(kJapanese, "H\x82\xA0\xA5i\x88\x9F\xE0", seedFont(100, false)));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2)
		return 0;
	const bool japanese = data[0] & kJapanese;
	const size_t lineSize = data[1] < size - 2 ? data[1] : size - 2;
	std::string line((const char *)data + 2, lineSize);
	// The text ends at its first 0.
	line = line.c_str();
	const std::vector<uint8_t> font(data + 2 + lineSize, data + size);
	// The room and the charset, made once: the line is in the boot script.
	static const KlermFuzz::LastBlockGame game = [] {
		// The room is redrawn under the text, and the input steers none of
		// its decoding: raw strips draw a row at a time, and the first strip
		// keeps the codec the whole room was drawn in.
		KlermTest::Picture picture(320, 16);
		picture.codes.assign(320 / 8, KlermTest::kRaw);
		picture.codes[0] = KlermTest::kBasicColumns + 8;
		KlermTest::Room room = KlermTest::pictureRoom(1, picture);
		room.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 8, 319, 47)};
		KlermTest::Game made;
		made.numGlobalObjects = 20;
		made.rooms.push_back(room);
		made.charsets.push_back(KlermTest::simpleFont("Hi o"));
		return KlermFuzz::bootScriptGame(made);
	}();
	// The font is read again for every input (loadCJKFont below), so one
	// engine serves them all.
	return KlermFuzz::playOnKeptEngine(data, size,
	    [&](KlermTarget &t) {
		    Assembler boot;
		    // The room's screen is 48 rows high, not the game's 128: every
		    // input draws the whole room once, each of its rows costing as much
		    // as the text's; the actor stays inside it.
		    boot.initCharset(1).roomScreen(16, 64).loadRoom(1).putActorInRoom(1, 1).putActor(1, 60, 40);
		    boot.newVerb(20, 10, 160, line, 'o', 5, 6);
		    boot.print(1, line);
		    const size_t loop = boot.here();
		    boot.breakHere().jumpTo(loop);
		    game.write(t, boot.code());
		    t.dir.writeFile(japanese ? "fmt_fnt.rom" : "korean.fnt", font);
	    },
	    kFrames,
	    [&](Klerm::KlermEngine *e) {
		    // The builder's files carry no language: the release's is given.
		    e->_language = japanese ? Common::JA_JPN : Common::KO_KOR;
		    e->loadCJKFont();
	    });
}
