// The Sky script interpreter over arbitrary script modules: the input is
// module 0 (its table of script offsets, then the scripts' words), the
// first byte picks which of its scripts the one object on the logic list
// starts with. Twenty logic cycles run with the room drawn after each, over
// a made-up game whose compacts, grids, texts and pointer are all there,
// so every script function may be reached. Scripts may rightly stop the
// game with a fatal error (an empty stack, an unknown command), so the
// inputs play in a child (fuzz/fork_kit.h); a crash, a sanitizer report
// or a hang is a finding. An input ends after ten seconds of game time.
//
// The seeds come from the kit's writers:
//   SKY_SEEDS=<dir> fuzz_sky_script -runs=0

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "common/timer.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/mouse.h"
#include "engines/sky/music/midimusic.h"
#include "engines/sky/screen.h"
#include "engines/sky/sky.h"
#include "engines/sky/sound.h"
#include "engines/sky/text.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/sky_fuzz.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

using namespace SkyFixture;

namespace {

const uint16 kDirector = 150;
const int kCycles = 20;

// The game around the module, written once: the compact file with the
// director on the logic list, text objects, menu objects and a talk table.
struct ScriptGame {
	TempGameDir *dir = new TempGameDir("sky-fuzz-script");
	TextTree tree = textTree(" ABCDEFGHIJKLMNOPQRSTUVWXYZ");

	ScriptGame() {
		CompactFile cpt = gameCompactFile({ kDirector });
		cpt.lists[0].resize(200);
		for (uint16 id = 2; id < 200; id++) {
			if (id != 141 && cpt.lists[0][id].words.empty())
				cpt.lists[0][id] = CompactSlot{ 1, objectRecord({ { 12, (uint16)(130 + id) }, { 14, 200 } }), "object" };
		}
		cpt.lists[0][kDirector] = CompactSlot{ 1, objectRecord({ { 0, 1 }, { 2, 0x40 } }), "director" };
		cpt.lists[0][188] = CompactSlot{ 3, std::vector<uint16>(64, 0), "talk table" };
		cpt.saveIds = { 0, 1 };
		dir->writeFile("sky.cpt", compactFileBytes(cpt));
		prepareDisk();
		// Once: the parts played here read no configuration and change
		// neither it nor the folders searched.
		resetEngineEnvironment(dir->path());
	}
	~ScriptGame() = delete;

	// The data disk with the module last: between inputs only the module's
	// size in the table and the disk's end change, and only they are
	// written again.
	DataDisk disk;
	long moduleSizeAt = 0, moduleAt = 0;

	void prepareDisk() {
		disk.add(60600, textFileBytes(tree, std::vector<std::string>(40, "SOME WORDS")));
		disk.add(60150, plainFont(6));
		disk.add(60300, spriteFile(8, 8, 9, 0, 0, [](int x, int y, int f) { return (byte)(x == y ? 0 : 200 + f); }));
		disk.add(60111, Bytes(768, 20));
		for (uint16 grid = 0; grid < 8; grid++)
			disk.add((uint16)(60000 + grid), gridFile([grid](int c, int r) { return (c + r + grid) % 5 == 0; }));
		disk.add(49, layerFile([](int x, int y) { return (byte)(x ^ y); }));
		disk.add(50, spriteFile(16, 16, 2, 0, 0, [](int x, int, int f) { return (byte)(x ? 100 + f : 0); }));
		disk.add(60400, Bytes());
		dir->writeFile("sky.dnr", dinnerTableBytes(disk));
		const Bytes beforeModule = dataDiskBytes(disk);
		dir->writeFile("sky.dsk", beforeModule);
		// An entry: the file's number (2 bytes), position (3), size (3).
		moduleSizeAt = (long)(4 + (disk.files.size() - 1) * 8 + 5);
		moduleAt = (long)beforeModule.size();
	}

	void writeDisk(const Bytes &module) const {
		const uint32 size = (uint32)module.size();
		SkyFuzz::writeInPlace(*dir, "sky.dnr", moduleSizeAt, { (byte)size, (byte)(size >> 8), (byte)(size >> 16) }, false);
		SkyFuzz::writeInPlace(*dir, "sky.dsk", moduleAt, module, true);
	}
};

ScriptGame &scriptGame() {
	static ScriptGame *game = new ScriptGame();
	return *game;
}

void onTimer(void *screen) {
	static_cast<Sky::Screen *>(screen)->onTimerTick();
}

// A script may rightly redraw the room, fades and all, in a loop: an
// input ends after ten seconds of game time, time for a dozen redraws.
const uint32 kGameTimeLimit = 10 * 1000;

// A run of a script yields after this many commands rather than the
// game's hundred thousand: a loop that warns on every command would
// otherwise spend a second of every input printing. Loops still reach
// the bound and go on next cycle.
const uint32 kCommandsPerRun = 2000;

// Ends the input as a fatal error would: it has played long enough.
void endInput() {
	if (ForkFuzz::reusedChild().inChild)
		throw ForkFuzz::FatalErrorInChild();
	ForkFuzz::publishCounters();
	_exit(0);
}

void play(const Bytes &module, uint8 script) {
	TestSystem system;
	system.setQuitHook(ForkFuzz::publishCounters);
	const uint32 start = system.getMillis();
	system.setDelayHook([&system, start](uint) {
		if (system.getMillis() - start > kGameTimeLimit)
			endInput();
	});
	const ScriptGame &game = scriptGame();
	game.writeDisk(module);
	Sky::SkyEngine::_state = Sky::SystemState();
	Sky::SkyEngine::_state.flags = Sky::FLAG_ALLOW_TEXT;
	Sky::SkyEngine::_state.frameTime = 50;
	Sky::Disk disk;
	Sky::SkyEngine::_state.dataVersion = disk.determineVersion();
	Sky::Text::installHuffmanTree(Sky::SkyEngine::_state.dataVersion, game.tree.nodes.data(),
	                              (uint32)(game.tree.nodes.size() / 4));
	Sky::CompactDatabase compacts;
	Sky::Screen screen(&system, &disk, &compacts);
	Sky::Text text(&disk, &compacts);
	Sky::Mouse mouse(&system, &disk, &compacts);
	Sky::Sound sound(nullptr, &disk, 255);
	Sky::GmMusic music(new RecordingMidiDriver(), &disk);
	Sky::Logic logic(&compacts, &disk, &screen, &text, &mouse, &sound, &music);
	mouse.useLogicInstance(&logic);
	logic.setCommandsPerRun(kCommandsPerRun);
	for (uint16 item : { 49, 50 }) {
		Sky::SkyEngine::_items[item] = disk.loadFile(item);
		Sky::SkyEngine::_itemSizes[item] = Sky::SkyEngine::_items[item] ? disk.lastFileSize() : 0;
	}
	system.getTimerManager()->installTimerProc(onTimer, 20000, &screen);
	compacts.compactAt(kDirector)->level0Script = script;
	Sky::Logic::_scriptVariables[Sky::LAYER_0_ID] = 49;
	for (int cycle = 0; cycle < kCycles && !Sky::SkyEngine::_state.quitRequested; cycle++) {
		logic.engine();
		screen.recreate();
		screen.drawAllSprites();
		screen.flip();
	}
	system.getTimerManager()->removeTimerProc(onTimer);
}

// A seed: the script to start, then the module.
std::vector<uint8_t> seed(uint8 script, const Bytes &module) {
	std::vector<uint8_t> out(1, script);
	out.insert(out.end(), module.begin(), module.end());
	return out;
}

void writeSeeds(const char *dir) {
	// lamb_friend counts to 5, then a text and a pause, again and again.
	writeSeedFile(dir, "arithmetic", seed(0, scriptModuleBytes({ {
	    PUSH_VARIABLE, 154 * 4, PUSH_NUMBER, 1, PLUS, POP_VAR, 154 * 4, PUSH_VARIABLE, 154 * 4, PUSH_NUMBER, 5,
	    LESS_THAN, SKIP_NZ, (uint16)-28, PUSH_NUMBER, 0, PUSH_NUMBER, 1, PUSH_NUMBER, 0, CALL_MCODE, 3, 82 * 4,
	    PUSH_NUMBER, 3, CALL_MCODE, 1, 60 * 4, RESTART_SCRIPT } })));
	// A switch, fields of the object, a new choice list, a walk and a pause.
	writeSeedFile(dir, "functions", seed(0, scriptModuleBytes({ {
	    PUSH_NUMBER, 2, SWITCH, 2, 1, 4, 2, 8, 2, PUSH_OFFSET, 12, POP_OFFSET, 14, CALL_MCODE, 0, 69 * 4,
	    PUSH_NUMBER, 200, PUSH_NUMBER, 180, CALL_MCODE, 2, 1 * 4, PUSH_NUMBER, 10, CALL_MCODE, 1, 60 * 4,
	    RESTART_SCRIPT } })));
	// The second script enters section 0, then waits.
	writeSeedFile(dir, "two_scripts",
	                    seed(1, scriptModuleBytes({ { PUSH_NUMBER, 1, CALL_MCODE, 1, 60 * 4, RESTART_SCRIPT },
	                                                { PUSH_NUMBER, 0, CALL_MCODE, 1, 93 * 4, PUSH_NUMBER, 2, CALL_MCODE, 1,
	                                                  60 * 4, RESTART_SCRIPT } })));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool seeds = false;
	if (!seeds) {
		seeds = true;
		if (const char *dir = getenv("SKY_SEEDS"))
			writeSeeds(dir);
	}
	// The game around the module is made once, before the children.
	scriptGame();
	const uint8 script = size ? (uint8)(data[0] & 7) : 0;
	const Bytes module(data + (size ? 1 : 0), data + size);
	// Every input makes its engine's parts afresh, so one child plays input
	// after input.
	return ForkFuzz::runInReusedChild(1, [&] { play(module, script); }, data, size, "SKY_FUZZ_VERBOSE");
}
