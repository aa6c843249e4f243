#ifndef TEST_ENGINES_TOUCHE_PROGRAM_GAME_H
#define TEST_ENGINES_TOUCHE_PROGRAM_GAME_H

// The fixture game (data_writer.h's fixtureGame) for runs of the whole
// program: "touche.dat" and the speech files. The real program knows it
// as the English release by the data file's name.
//
//   ToucheFixture::writeProgramGame(dir);   // then: zivezez touche

class TempDir;

namespace ToucheFixture {

struct FixtureGame;

// The game's data file and speech files in dir.
void writeGameFiles(const TempDir &dir, const FixtureGame &game);

void writeProgramGame(const TempDir &dir);

} // End of namespace ToucheFixture

#endif
