#ifndef TEST_ENGINES_TOUCHE_FUZZ_SEEDS_H
#define TEST_ENGINES_TOUCHE_FUZZ_SEEDS_H

// The inputs of the Touche fuzz harnesses and their seeds, made by the
// fixture's writers (and, for saved games, by the engine itself):
//
//   Bytes in = dataHarnessInput(imageBytes(img), programBytes(p), dataFileBytes(d));
//   for (const FuzzSeed &s : fuzzSeeds(rig))   // fuzz/corpus/<harness>/<name>
//       ...
//
// Layouts:
// - touche_data: a big-endian 16-bit length and an image resource, a
//   length and an episode program, then the rest as a whole "touche.dat".
// - touche_script: a control byte (bits 0-1: cycles - 1, bit 2: fast
//   walking, bit 3: run as a conversation instead of the episode start), then
//   the byte code.
// - touche_save: a mode byte, then for an even mode a whole saved game's
//   file, for an odd one edits of the save the harness's engine writes at
//   the start of its game: 3 bytes each, a big-endian 16-bit position
//   (modulo the save's size) and a byte XORed in there. A save is larger
//   than the test run's inputs: the edits reach its depths within them.

#include "test/engines/touche/data_writer.h"

#include <string>
#include <vector>

namespace ToucheFixture {

struct Rig;

Bytes dataHarnessInput(const Bytes &image, const Bytes &program, const Bytes &dataFile);

enum {
	kScriptCyclesMask = 3,
	kScriptFastWalk = 4,
	kScriptAsConversation = 8
};

Bytes scriptHarnessInput(int control, const Bytes &code);

// A small data file for harness inputs and for the harnesses' own game (a
// quick episode set-up): a 32 x 16 backdrop, room 1, a sprite, an icon
// and episode program 90.
Bytes smallDataFile();
ToucheData smallGameData();
FixtureGame smallFixtureGame();

enum { kSaveWhole = 0, kSaveEdits = 1 };

Bytes saveHarnessInput(int mode, const Bytes &bytes);
// The file of slot as rig's engine saves its game now.
Bytes savedGameBytes(Rig &rig, int slot, const char *description);
Bytes applySaveEdits(const Bytes &save, const Bytes &edits);

struct FuzzSeed {
	std::string harness, name;
	Bytes bytes;
};

// The seeds; the saved games are written by rig's engine, which plays
// smallFixtureGame() as the save harness does.
std::vector<FuzzSeed> fuzzSeeds(Rig &rig);

} // End of namespace ToucheFixture

#endif
