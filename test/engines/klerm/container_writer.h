#ifndef TEST_ENGINES_KLERM_CONTAINER_WRITER_H
#define TEST_ENGINES_KLERM_CONTAINER_WRITER_H

// The one container file of the Macintosh releases: a header with the
// directory's offset and length, the sub-files' bytes, then the directory
// of 40-byte records (offset, length, 32-byte name).
//
//   dir.writeFile("Fate of Atlantis Data",
//                 KlermTest::containerFile({{"atlantis.000", index}, {"atlantis.001", disk}}));

#include "common/types.h"

#include <string>
#include <utility>
#include <vector>

namespace KlermTest {

typedef std::vector<std::pair<std::string, std::vector<byte>>> ContainerFiles;

// extraDirBytes: zeros the directory's length counts past its records.
std::vector<byte> containerFile(const ContainerFiles &files, uint32 extraDirBytes = 0);

// The builder's game (index and disk, scrambled) as the sub-files of a
// container, under the data files' names given by fileStem.
struct Game;
std::vector<byte> gameContainer(const Game &game, const std::string &fileStem);

} // End of namespace KlermTest

#endif
