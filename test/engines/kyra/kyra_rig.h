#ifndef TEST_ENGINES_KYRA_KYRA_RIG_H
#define TEST_ENGINES_KYRA_KYRA_RIG_H

// A Kyra engine object over a temporary game directory, without the
// plugin:
//
//   KyraRig rig;                                 // empty game directory
//   rig.game.writeFile("A.PAK", PakWriter().add("X", {1}).bytes());
//   Kyra::KyraEngine &e = rig.engine(KyraRig::flags(Kyra::kGameKyra2));
//   Kyra::Resource res(&e);
//   Kyra::Screen &screen = *rig.started().screen();  // init() done

#include "engines/kyra/detection.h"
#include "engines/kyra/kyra.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

struct EmcFile;

namespace Audio {
class Mixer;
}

// Mixes ms of the mixer's stereo output as the audio thread would; the
// loudest sample of it.
int mixPeak(Audio::Mixer &mixer, int ms);

// Engines made while one lives play through Kyra::SoundNullDriver, which
// keeps what it was asked: for tests of the engine's sound operations.
struct NullSoundScope {
	NullSoundScope() { Kyra::setTestNullSound(true); }
	~NullSoundScope() { Kyra::setTestNullSound(false); }
	NullSoundScope(const NullSoundScope &) = delete;
	NullSoundScope &operator=(const NullSoundScope &) = delete;
};

// Loads the script into module (unloading what it held) and runs function
// to its end, at most maxSteps steps, in state.
void runScriptFunction(Kyra::KyraEngine &engine, const EmcFile &file, Kyra::ScriptModule &module, Kyra::ScriptRunState &state,
                       int function = 0, int maxSteps = 1000);

// Runs a script that calls game function number with the arguments (in
// module and state); the function's result.
// String arguments are numbers of the script's text strings.
int callGameFunction(Kyra::KyraEngine &engine, Kyra::ScriptModule &module, Kyra::ScriptRunState &state, int number,
                     const std::vector<int> &arguments, const std::vector<std::string> &text = {});

// The MD5 of the first megabyte, as the detector reads a file.
std::string md5OfFirstMegabyte(const std::vector<byte> &bytes);

struct KyraRig {
	KyraRig();
	~KyraRig();

	// The PC floppy release of a game, English.
	static Kyra::GameVariantFlags flags(int gameNumber = Kyra::kGameKyra1);

	// A new engine (the old one goes) over the game directory; not
	// initialised.
	Kyra::KyraEngine &engine(const Kyra::GameVariantFlags &flags);
	// The same, initialised over a KYRA.DAT of the release (written when
	// the directory has none).
	// The later games' engines also find the files their init reads (the
	// mouse shapes, the third game's package and item data), written when
	// the test has not.
	Kyra::KyraEngine &started(const Kyra::GameVariantFlags &flags = KyraRig::flags());
	void writeLaterGameFiles(const Kyra::GameVariantFlags &flags);

	// The release's feature word of the static-resource file's INDEX.
	static uint32 datFeatures(const Kyra::GameVariantFlags &flags);

	TempGameDir game;
	TestSystem system;
	std::unique_ptr<Kyra::KyraEngine> current;
};

#endif
