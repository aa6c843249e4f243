#ifndef TEST_ENGINES_CINE_PROGRAM_GAME_H
#define TEST_ENGINES_CINE_PROGRAM_GAME_H

// The little Future Wars game (game_fixture.h) for runs of the whole
// program, as the first PC release; the folder names that release for the
// fixture programs:
//
//   CineFixture::writeProgramGame(dir);
//   // then: ZZ_FIXTURE_GAMES=<dir> zivezez-fixtures -p <dir> fw

class TempDir;

namespace CineFixture {

void writeProgramGame(const TempDir &dir);

} // End of namespace CineFixture

#endif
