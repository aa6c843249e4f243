#ifndef TEST_ENGINES_KLERM_PROGRAM_GAME_H
#define TEST_ENGINES_KLERM_PROGRAM_GAME_H

// A small playable monkey2 for runs of the whole program: room 1 shows a
// detailed picture with a door and the ego standing in its walk box, two
// verbs below it, the ego says a line, a song plays, a click walks the ego
// there, and F5 opens the main menu.
//
//   KlermTest::writeProgramGame(dir);   // then: zivezez -p <dir> monkey2

#include "test/engines/klerm/game_builder.h"
#include "common/codes.h"
#include "test/engines/klerm/old_game_writer.h"

#include <vector>
#include "test/engines/klerm/stack_assembler.h"

class TempDir;

namespace KlermTest {

// A room's colours: 1-15 from a pale sky to dark grass, 16-31 the door's
// wood, 64-79 the ego, and the text colours white 250, yellow 251, red 252.
std::vector<byte> roomPalette();

// The ego's standing cel: 16 x 24 pixels of colours 1 to 15 with a
// transparent corner at the top left.
Picture egoCel();
// A costume of that one cel, in colours 64 to 79.
Costume egoCostume();

Game programGame();
void writeProgramGame(const TempDir &dir);

// A small maniac of version 2: room 1 a picture of stripes in the 16
// colours with a door, the ego in a floor box, the verb "Open" with the
// sentence line and the inventory area; the input script builds the
// sentence from a click on the verb and one on the door, the sentence
// script walks the ego there and runs the door's code, which sets variable
// kV2VerbRanVar to 55. Each run of the input script counts in
// kV2InputCallsVar. A greeting prints a line of 8 x 8 text over the room.
enum { kV2Door = 30, kV2OpenVerb = 5, kV2VerbRanVar = 100, kV2InputCallsVar = 103 };
// Column-major pixels (x * height + y) of colours 0 to 15, different in
// every column.
std::vector<byte> stripedPixels(int width, int height);
V2Game v2SentenceGame(bool greeting = false);
void writeV2ProgramGame(const TempDir &dir);
// A small maniac of version 0 on Commodore 64 disk images ("maniac1.d64",
// "maniac2.d64"): room 1 of detailed cells with a door of 2 x 4 cells
// (characters 200 + 7 i, colours 1 + i % 7, row by row) and the three kids
// of variables 97 to 99 (actors 1 to 3, costumes 1 to 3 of 16 x 32 pixels)
// standing on the floor box at columns 2, 4 and 6, the ego kid 1; the boot script loads the room and starts normal play, the
// engine's verbs and the sentence line below it. "Push" on the door sets
// kV0VerbRanVar to 55; the boot script sets kV0BootedVar to 1 when done.
enum { kV0Door = 30, kV0PushVerb = 9, kV0VerbRanVar = 100, kV0BootedVar = 103 };
V2Game v0KidsGame();
void writeV0Game(const TempDir &dir, const V2Game &game, int platform = Common::kPlatformC64);
void writeV0ProgramGame(const TempDir &dir);
// A small "dig" of version 7 for the same runs: room 1 shows a detailed
// picture over the whole screen with the ego standing in it in an AKOS
// costume of the same cel.
//
//   KlermTest::writeDigProgramGame(dir);   // then: zivezez -p <dir> dig
AkosCostume egoAkosCostume();
Game digProgramGame();
void writeDigProgramGame(const TempDir &dir);

// A small "comi" of version 8 for the same runs, 640 x 480: room 1 a
// detailed picture with a mask plane over a rectangle, the door object
// (found by its name) shown from the entry code on, the ego standing in the
// open and a second actor in the same costume behind the mask; every frame
// the scripts blast an object and a tagged line of yellow text in the NUT
// font ("language.tab" translates it as "Hi"), read the registry's
// "SFX Volume" into kComiSfxVar and count the frame in kComiFramesVar.
//
//   KlermTest::writeComiProgramGame(dir);   // then: zivezez -p <dir> comi
enum {
	kComiDoor = 40, kComiDoorX = 64, kComiDoorY = 96,
	kComiBlastObject = 41, kComiBlastX = 400, kComiBlastY = 100,
	kComiEgo = 1, kComiEgoX = 160, kComiEgoY = 330,
	kComiHiddenActor = 2, kComiHiddenX = 328,
	kComiMaskLeft = 312, kComiMaskTop = 296, kComiMaskRight = 344, kComiMaskBottom = 336,
	kComiTextX = 100, kComiTextY = 40, kComiTextColor = 251, kComiGlyphWidth = 6, kComiGlyphHeight = 10,
	kComiSfxVar = 200, kComiFramesVar = 201
};
Picture comiDoorPicture();
Picture comiBlastPicture();
Game comiProgramGame();
void writeComiProgramGame(const TempDir &dir);
// A small "airport" of HE 72 (640 x 480) for the same runs: room 1 a
// detailed picture, a run-length image drawn over its left edge mirrored,
// a name taken through the string stack.
//
//   KlermTest::writeAirportProgramGame(dir);   // then: zivezez -p <dir> airport
Game airportProgramGame();
void writeAirportProgramGame(const TempDir &dir);
// A small "spyfox" of HE 90 (640 x 480): room 1 a detailed picture, a
// sprite in a group that places and scales it, animated through the three
// states of its image.
//
//   KlermTest::writeSpyfoxProgramGame(dir);   // then: zivezez -p <dir> spyfox
Game spyfoxProgramGame();
void writeSpyfoxProgramGame(const TempDir &dir);

} // End of namespace KlermTest

#endif
