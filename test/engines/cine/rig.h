#ifndef TEST_ENGINES_CINE_RIG_H
#define TEST_ENGINES_CINE_RIG_H

// A Cine engine without its main loop, for unit tests, benchmarks and fuzz
// harnesses (no GoogleTest): a temporary game directory, the engine made
// on a headless system for the release the rig names, its game data set up.
//
//   CineFixture::Rig rig(Cine::GType_FW);
//   rig.game->writeFile("PART01", bundleBytes(part));
//   Cine::loadPart("PART01");

#include "common/codes.h"
#include "engines/cine/cine.h"
#include "engines/cine/detection.h"

#include <memory>
#include <vector>

class TestSystem;
class TempDir;
class DefaultSaveFileManager;
class TempGameDir;

namespace CineFixture {

// The one headless system of the engine's tests: the program-wide event
// manager keeps the system it was first made for.
TestSystem &cineTestSystem();

struct Rig {
	explicit Rig(int gameType = Cine::GType_FW, int32 platform = Common::kPlatformPC,
	             int32 language = Common::EN_ANY, uint32 features = 0, TestSystem *system = nullptr);
	~Rig();

	TestSystem *system;
	std::unique_ptr<TempGameDir> game;
	// Saves go here, through a save-file manager of their own.
	std::unique_ptr<TempDir> saves;
	std::unique_ptr<DefaultSaveFileManager> saveManager;
	Cine::CineGameEntry description;
	std::unique_ptr<Cine::CineEngine> engine;
};

// "texte.dat" for the release, and for Operation Stealth (not its demo)
// "poldat.dat" and "errmess.dat".
void writeFontFiles(const TempDir &dir, int gameType, uint32 features);

// Puts code into global script slot idx, its labels computed, as the
// global script file's loader does.
void installGlobalScript(int idx, const std::vector<byte> &code);

} // End of namespace CineFixture

#endif
