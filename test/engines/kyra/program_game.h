#ifndef TEST_ENGINES_KYRA_PROGRAM_GAME_H
#define TEST_ENGINES_KYRA_PROGRAM_GAME_H

// The first game's English floppy release for runs of the whole program:
// the intro's sequences end at once and the game enters its first room,
// "FOREST1", under the control panel. The folder names its release for the
// fixture programs:
//
//   KyraFixture::writeProgramGame(dir);
//   // then: ZZ_FIXTURE_GAMES=<dir> zivezez-fixtures -p <dir> kyra1

class TempDir;

namespace KyraFixture {

// The row of the detection table the release stands in for.
int floppyRow();

void writeProgramGame(const TempDir &dir);

} // End of namespace KyraFixture

#endif
