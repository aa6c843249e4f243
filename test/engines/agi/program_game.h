#ifndef TEST_ENGINES_AGI_PROGRAM_GAME_H
#define TEST_ENGINES_AGI_PROGRAM_GAME_H

// The walking game for runs of the whole program, as the first game's PC
// release (version 2.917): ego stands in room 1 under the player's arrow
// keys, F5 saves and F7 restores through the game's own dialogs (keys the
// logic maps to controllers, as the games do). The folder names its
// release for the fixture programs:
//
//   AgiFixture::writeProgramGame(dir);
//   // then: ZZ_FIXTURE_GAMES=<dir> zivezez-fixtures -p <dir> kq1

class TempDir;

namespace AgiFixture {

void writeProgramGame(const TempDir &dir);

} // namespace AgiFixture

#endif
