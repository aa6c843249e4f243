#ifndef TEST_ENGINES_SWORD1_START_GAME_H
#define TEST_ENGINES_SWORD1_START_GAME_H

// Room 1 as a new game enters it, with a player that runs a script of its
// own, for the whole-game tests and for runs of the whole program:
//
//   Sword1Fixture::GameFiles files;
//   Sword1Fixture::addScriptedPlayer(files, { IT_PUSH, 1000, IT_CALL, FN_PAUSE, 1, IT_SCRIPTEND });
//   Sword1Fixture::writeGameFiles(dir, files);
//
//   Sword1Fixture::writeProgramGame(dir);   // then: zivezez -p <dir> sword1

#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/room_writer.h"

#include <vector>

class TempDir;

namespace Sword1Fixture {

// Script opcodes and functions the fixtures' scripts use.
enum {
	IT_CALL = 1, IT_PUSH = 2, IT_PUSHVARIABLE = 3, IT_SCRIPTEND = 20, IT_POPVAR = 21, FN_RESTART_GAME = 89,
	FN_IDLE = 18, FN_PAUSE = 19, CFN_SET_SCRIPT = 32, FN_ADD_HUMAN = 49, FN_ENTER_SECTION = 66, FN_WALK = 69,
	FN_STAND_AT = 72
};


const uint32 kPlayerSprites = 0x04070000;
// The player's standing frame facing direction 4, with its feet at the
// position.
const int kStandWidth = 16, kStandHeight = 32;
const byte kPlayerColour = 210, kMaskColour = 231, kParallaxColour = 241, kSecondRoomColour = 77;

// Room 1 as a new game's restart position enters it: a detailed picture,
// layer 1 standing in front of the player's feet at cells (21, 34) and
// (21, 35), and a parallax line over pixels 200-207 of row 100.
Room startRoom();
// The player's frames: all empty but the standing frame facing down,
// packed or not.
Bytes standingPlayerFrames(bool packed);
// Room 1 whose player runs the script (section 128's first).
void addScriptedPlayer(GameFiles &files, const std::vector<int32> &script, const Room &room = startRoom());
// A game that starts (boot_param 1) in room 1 with the player standing
// there in control, and the control panel's graphics.
void writeProgramGame(const TempDir &dir);

} // End of namespace Sword1Fixture

#endif
