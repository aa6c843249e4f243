#ifndef TEST_ENGINES_GOB_RIG_H
#define TEST_ENGINES_GOB_RIG_H

// A version-1 Gob engine, initialised over a tiny game directory ("intro.stk"
// and "gob.lic": the CD release found by its file names) on a headless
// system, without its game loop; for unit tests, benchmarks and fuzz
// harnesses (no GoogleTest).
//
//   GobFixture::Rig rig;                       // or Rig(extraArchiveEntries)
//   rig.engine->_video->fillRect(rig.screen(), 0, 0, 9, 9, 3);

#include "engines/gob/gob.h"
#include "test/engines/gob/stk_writer.h"

#include <memory>

class TestSystem;
class TempGameDir;

namespace Audio {
class Mixer;
}

namespace Gob {
class SurfaceDesc;
class Font;
}

namespace GobFixture {

struct Rig {
	explicit Rig(const StkArchive &intro = StkArchive());
	~Rig();

	Gob::SurfaceDesc *screen() const;
	// The game's files and a new engine over them, as the constructor made
	// them, for another game on the same system and mixer.
	void startOver();

	std::unique_ptr<Audio::Mixer> mixer;
	std::unique_ptr<TestSystem> system;
	std::unique_ptr<TempGameDir> game;
	std::unique_ptr<Gob::GobEngine> engine;

private:
	void makeEngine();

	StkArchive _intro;
};

// A font of ".let" bytes, owning a copy of them.
Gob::Font *loadFont(const Bytes &let);

} // End of namespace GobFixture

#endif
