#ifndef TEST_ENGINES_SWORD1_SAVE_WRITER_H
#define TEST_ENGINES_SWORD1_SAVE_WRITER_H

// Writers of the saved games: a slot file "SAVEGAME.%03d" (the section
// counts, the script variables and the player's compact, little-endian)
// and the name list "SAVEGAME.INF".

#include "test/engines/sword1/cluster_writer.h"

namespace Common {
class SaveFileManager;
}

#include <string>
#include <vector>

namespace Sword1Fixture {

struct SaveGame {
	std::vector<uint16> sectionCounts = std::vector<uint16>(150, 0);
	std::vector<uint32> scriptVars = std::vector<uint32>(1179, 0);
	std::vector<int32> player = std::vector<int32>(85, 0);
};

Bytes saveGameBytes(const SaveGame &save);
// Each name followed by 10, the last by 255.
Bytes slotListBytes(const std::vector<std::string> &names);

// A saved file's bytes through the save-file manager (none when absent),
// and a file written whole.
Bytes loadSaveFile(Common::SaveFileManager &saves, const char *name);
void storeSaveFile(Common::SaveFileManager &saves, const char *name, const Bytes &bytes);

} // End of namespace Sword1Fixture

#endif
