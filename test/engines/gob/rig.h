#ifndef TEST_ENGINES_GOB_RIG_H
#define TEST_ENGINES_GOB_RIG_H

// A Gob engine, initialised over a tiny game directory ("intro.stk" and the
// files that name a release of the version asked for: "gob.lic" for the
// version-1 CD release) on a headless system, without its game loop; for
// unit tests, benchmarks and fuzz harnesses (no GoogleTest).
//
//   GobFixture::Rig rig;                       // or Rig(extraArchiveEntries)
//   GobFixture::Rig later(GobFixture::kVersion2);
//   rig.engine->_video->fillRect(rig.screen(), 0, 0, 9, 9, 3);

#include "engines/gob/gob.h"
#include "test/engines/gob/stk_writer.h"

#include <memory>
#include <string>
#include <vector>

class TestSystem;
class TempGameDir;

namespace Audio {
class Mixer;
}

namespace Gob {
class SurfaceDesc;
class Font;
class Inter;
}

namespace GobFixture {

struct TotFile;

// The engine versions a rig can make, each from a release's file names.
enum Version { kVersion1, kVersion2, kVersion3, kBargon };

// The files beside "intro.stk" by which a release of the version is found.
std::vector<std::string> releaseFiles(Version version);

struct Rig {
	explicit Rig(const StkArchive &intro = StkArchive());
	explicit Rig(Version version, const StkArchive &intro = StkArchive());
	~Rig();

	Gob::SurfaceDesc *screen() const;
	// The surfaces of a started script in mode 0x13: the front surface on
	// the screen, the back surface, both Draw's sprites.
	void startDrawing();
	// Zeroed variables (and their size tags) of bytes bytes, the rig's own.
	void giveVariables(size_t bytes = 400);
	// The game's files and a new engine over them, as the constructor made
	// them, for another game on the same system and mixer; the new engine
	// plays the release the first one found. The files written since go
	// unless they are written again before game->removeNotRewritten():
	// written again, they keep their entries (see TempDir::clearOnRewrite),
	// and the folder keeps the file layer's listing of it, which a folder
	// emptied and filled again for every game lost each time.
	void startOver();
	// A later version's interpreter (the rig's own from now on) with the
	// version-2 parser and game-flow component, a collision table, the
	// drawing surfaces and variableBytes of variables; endLaterVersion
	// frees what it made.
	void useLaterVersion(Gob::Inter *inter, size_t variableBytes);
	void endLaterVersion();
	// Writes tot as "room.tot" and loads it as the running TOT, with its
	// tables; false when it cannot be read.
	bool loadTot(const TotFile &tot);
	// Writes tot as "room.tot", loads it and runs its script from its entry.
	void runTot(const TotFile &tot);

	std::unique_ptr<Audio::Mixer> mixer;
	std::unique_ptr<TestSystem> system;
	std::unique_ptr<TempGameDir> game;
	std::unique_ptr<Gob::GobEngine> engine;

	std::vector<byte> variables, variableSizes;

private:
	// The release the rig's first engine found in its directory.
	struct Found {
		uint32 features;
		int32 language, platform;
		Common::String startTot;
	};

	int16 _captures = 0;
	// Over a new environment (settings, search path, random seed) or, when
	// the rig's own still holds, the seed set again.
	void makeEngine(bool newEnvironment);
	void writeStartUpFiles();
	void takeVariablesBack();

	StkArchive _intro;
	Version _version = kVersion1;
	std::unique_ptr<Found> _found;
};

// A font of ".let" bytes, owning a copy of them.
Gob::Font *loadFont(const Bytes &let);

} // End of namespace GobFixture

#endif
