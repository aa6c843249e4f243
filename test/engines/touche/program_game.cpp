/*
 * Writes a fixture game into a directory: its data as touche.dat, then each speech entry under its
 * key as the file name.
 */
#include "test/engines/touche/program_game.h"

#include "test/engines/touche/data_writer.h"
#include "test/support/temp_dir.h"

namespace ToucheFixture {

void writeGameFiles(const TempDir &dir, const FixtureGame &game) {
	dir.writeFile("touche.dat", dataFileBytes(game.data));
	for (const auto &s : game.speech)
		dir.writeFile(s.first, s.second);
}

void writeProgramGame(const TempDir &dir) {
	writeGameFiles(dir, fixtureGame());
}

} // End of namespace ToucheFixture
