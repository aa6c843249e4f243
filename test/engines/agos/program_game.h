#ifndef TEST_ENGINES_AGOS_PROGRAM_GAME_H
#define TEST_ENGINES_AGOS_PROGRAM_GAME_H

// An Elvira 1 for runs of the whole program: the start subroutine shows the
// pointer and puts a detailed room into the room window (zone 1's picture
// 101, 224 x 127 pixels of 16 colours: a dithered sky, hills, a house with
// lit windows and a tree), then the game waits for the player. The folder
// names its release for the fixture programs:
//
//   AGOSFixture::writeProgramGame(dir);
//   // then: ZZ_FIXTURE_GAMES=<dir> zivezez-fixtures -p <dir> elvira1

#include <cstdint>
#include <vector>

class TempDir;

namespace AGOSFixture {

// The room's pixels, row by row, and its palette (16 colours 0x0RGB).
std::vector<uint8_t> programRoomPixels();
std::vector<uint16_t> programRoomPalette();

void writeProgramGame(const TempDir &dir);

// The same room in a Simon 1 (the DOS floppy release) and in dimp, the
// Puzzle Pack game of 496 x 400 pixels; each start script shows the room
// and waits for the player.
void writeSimon1ProgramGame(const TempDir &dir);
void writeDimpProgramGame(const TempDir &dir);

} // namespace AGOSFixture

#endif
