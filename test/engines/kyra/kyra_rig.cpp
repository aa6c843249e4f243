/*
 * Sets up engines for tests over a temporary game directory and gives tests direct ways to run a
 * script and mix sound. started() fills in files the release needs where the test wrote none, has
 * engine() replace the current engine, then calls init(). Of the script helpers,
 * callGameFunction() assembles a one-call script that runScriptFunction() loads and steps.
 */
#include "test/engines/kyra/kyra_rig.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "sound/mixer.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "test/engines/kyra/emc_writer.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/support/engine_env.h"
#include "test/support/md5_of.h"

#include <fstream>

KyraRig::KyraRig() : game("kyra") {
	resetEngineEnvironment(game.path());
	Common::ConfigManager::instance().set("path", game.path().c_str(), Common::ConfigManager::kTransientDomain);
}

KyraRig::~KyraRig() {
	// The engine was given a pointer to system, so it must go while system still lives.
	current.reset();
}

Kyra::GameVariantFlags KyraRig::flags(int gameNumber) {
	Kyra::GameVariantFlags f = { Common::EN_ANY, Common::kPlatformPC, false, false, false, false, (uint8)gameNumber };
	return f;
}

Kyra::KyraEngine &KyraRig::engine(const Kyra::GameVariantFlags &flags) {
	// The old engine is gone before the new one is constructed; reset(new ...) alone would have
	// both alive for a while. References to the old one dangle from here on.
	current.reset();
	if (flags.gameNumber == Kyra::kGameKyra2)
		current.reset(new Kyra::KyraEngine_v2(&system, flags));
	else if (flags.gameNumber == Kyra::kGameKyra3)
		current.reset(new Kyra::KyraEngine_v3(&system, flags));
	else
		current.reset(new Kyra::KyraEngine_v1(&system, flags));
	return *current;
}

uint32 KyraRig::datFeatures(const Kyra::GameVariantFlags &flags) {
	// Platform goes before demo, and demo before speech, so a single version bit is set: a PC demo
	// with speech gives 0x8 | 0x10 = 0x18.
	uint32 version = 0x1;
	if (flags.platform == Common::kPlatformAmiga)
		version = 0x20000;
	else if (flags.platform == Common::kPlatformFMTowns)
		version = 0x4;
	else if (flags.demo)
		version = 0x8;
	else if (flags.speech)
		version = 0x2;
	return version | 0x10;
}

Kyra::KyraEngine &KyraRig::started(const Kyra::GameVariantFlags &flags) {
	// A KYRA.DAT already there is kept whatever the flags, be it a test's own or one from an
	// earlier started().
	if (!std::ifstream(game.path() + "/KYRA.DAT").good()) {
		KyraDatWriter dat;
		const uint32 features = datFeatures(flags);
		const char *suffix = "";
		if (features & 0x20000)
			suffix = ".AMG";
		else if (features & 0x4)
			suffix = ".TNS";
		else if (features & 0x8)
			suffix = ".DEM";
		else if (features & 0x2)
			suffix = ".CD";
		dat.index(17, flags.gameNumber, features, suffix);
		game.writeFile("KYRA.DAT", dat.bytes());
	}
	writeLaterGameFiles(flags);
	Kyra::KyraEngine &e = engine(flags);
	e.init();
	return e;
}

void KyraRig::writeLaterGameFiles(const Kyra::GameVariantFlags &flags) {
	// Being able to open the file is enough: an empty one counts as present and is not replaced,
	// so a test can put a broken font in place first.
	auto missing = [&](const char *name) { return !std::ifstream(game.path() + "/" + name).good(); };
	// A plain 5 x 2 shape.
	const std::vector<byte> shape = { 2, 0, 2, 5, 0, 2, 18, 0, 8, 0, 5, 0, 3, 7, 5, 0, 3, 7 };
	if (flags.gameNumber == Kyra::kGameKyra2 && !flags.demo && missing("PWGMOUSE.SHP"))
		game.writeFile("PWGMOUSE.SHP", ShapeFileWriter().add(shape).add(shape).bytes());
	// The captions' font, which every release of the second game has.
	if (flags.gameNumber == Kyra::kGameKyra2 && missing("GOLDFONT.FNT"))
		game.writeFile("GOLDFONT.FNT", FntWriter().bytes());
	if (flags.gameNumber != Kyra::kGameKyra3)
		return;
	// A test that writes the package writes what the game needs into it.
	if (!missing("WESTWOOD.001"))
		return;
	ShapeFileWriter mouse;
	for (int i = 0; i < 7; ++i)
		mouse.add(shape);
	// The 216 bytes of item data are the two tables of 72 and 144 bytes; a shorter file fails the
	// engine's size check.
	game.writeFile("WESTWOOD.001",
	               InstallerWriter()
	                   .add("MOUSE.SHP", mouse.bytes())
	                   .add("_ITEMS.DAT", std::vector<byte>(216, 0))
	                   .add("6.FNT", FntWriter().bytes())
	                   .add("8FAT.FNT", FntWriter().bytes())
	                   .add("BOOKFONT.FNT", FntWriter().bytes())
	                   .bytes());
}

std::string md5OfFirstMegabyte(const std::vector<byte> &bytes) {
	return TestSupport::md5OfFirstBytes(bytes, 1048576);
}

void runScriptFunction(Kyra::KyraEngine &engine, const EmcFile &file, Kyra::ScriptModule &module, Kyra::ScriptRunState &state,
                       int function, int maxSteps) {
	const std::vector<byte> bytes = file.bytes();
	Kyra::ScriptInterpreter &si = *engine.scriptInterpreter();
	si.unload(&module);
	si.loadFromBuffer("TEST.EMC", bytes.data(), (uint32)bytes.size(), &module, &engine.opcodes());
	si.initState(&state, &module);
	si.startFunction(&state, function);
	// The step limit ends a script that loops forever; the state is then still running, and no
	// error is raised.
	for (int steps = 0; si.isRunning(&state) && steps < maxSteps; ++steps)
		si.step(&state);
}

int callGameFunction(Kyra::KyraEngine &engine, Kyra::ScriptModule &module, Kyra::ScriptRunState &state, int number,
                     const std::vector<int> &arguments, const std::vector<std::string> &text) {
	EmcAssembler a;
	a.function(0).callGame(number, arguments).pushRet().popVar(0).ret();
	EmcFile file;
	file.text = text;
	file.ordr = a.ordr();
	file.data = a.words();
	runScriptFunction(engine, file, module, state);
	return state.regs[0];
}

int mixPeak(Audio::Mixer &mixer, int ms) {
	// Dividing before doubling keeps whole stereo frames: 10 ms at 22050 Hz is 220 frames, 440
	// samples, and 880 bytes for the callback.
	std::vector<int16> out((size_t)mixer.getOutputRate() * ms / 1000 * 2);
	Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), (int)out.size() * 2);
	int peak = 0;
	// Widened to int because the peak of -32768 is 32768, which an int16 cannot hold.
	for (int16 s : out)
		peak = std::max(peak, std::abs((int)s));
	return peak;
}
