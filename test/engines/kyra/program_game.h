#ifndef TEST_ENGINES_KYRA_PROGRAM_GAME_H
#define TEST_ENGINES_KYRA_PROGRAM_GAME_H

// The first game's PC floppy release for runs of the whole program: the
// kit's startable release (Kyra1Game), whose short introduction leads into
// room 5 with its detailed picture, KYRA.DAT beside the game's files, where
// the program looks for it. The folder names its release for the fixture
// programs:
//
//   KyraFixture::writeProgramGame(dir);
//   // then: ZZ_FIXTURE_GAMES=<dir> zivezez-fixtures -p <dir> kyra1

#include "common/types.h"

#include <vector>

class TempDir;

namespace KyraFixture {

void writeProgramGame(const TempDir &dir);

// The second game's demo: a "GENERAL.PAK" of the opening's detailed
// pictures and full-screen movies (the top left block of westwood.wsa's
// frames in colours 100 to 119, of title.wsa's from 130), the
// introduction's small scenes and the fonts.
std::vector<byte> demo2GeneralPak();
// The demo in a folder for runs of the whole program (kyra2).
void writeDemo2ProgramGame(const TempDir &dir);

} // End of namespace KyraFixture

#endif
