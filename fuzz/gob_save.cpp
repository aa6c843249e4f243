// Saved games of arbitrary bytes: written as slot files, notes and
// screenshots of a version-2 and a version-3 game, then asked for by the
// scripts' requests (sizes, the index, slots, properties, screenshots,
// notes, the temporary sprite), some with offsets and sizes taken from the
// input. Input: a byte of the variable count's high bits (0 most often),
// eight request words, then the file. A fatal error is a right answer to
// bad data (one child runs input after input); a crash, a sanitizer report or a
// hang is not.
//
// Seeds: GOB_SEEDS=<dir> fuzz_gob_save -runs=0

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/gob.h"
#include "engines/gob/saveload.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/gob_fuzz.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/memory_saves.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using namespace GobFixture;

enum { kVariables = 300, kV = 4 * kVariables, kHeader = 1 + 16 };

void writeSeeds(const char *dir) {
	// A version-2 slot of the right size, a version-3 slot with a
	// screenshot, the words asking for slot 1 of each.
	auto seed = [&](const char *name, uint32 fileSize, std::vector<int16> words) {
		Bytes out = { 0 };
		words.resize(8, 0);
		for (int16 w : words) {
			out.push_back((byte)(w & 0xFF));
			out.push_back((byte)(w >> 8));
		}
		Bytes file(fileSize, 0);
		for (size_t i = 0; i < file.size(); i++)
			file[i] = (byte)(i % 5 == 0 ? 3 : 0);
		out.insert(out.end(), file.begin(), file.end());
		writeSeedFile(dir, name, out);
	};
	seed("slot-v2", 80 + 2 * kV, { 600 + kV, kV, 40, 16 });
	seed("slot-v3", 1040 + 2 * kV + 19968, { 1700 + kV, 0, 500, 1200 });
	seed("short", 100, { 600, 0, -1, -1 });
}

GobFixture::Rig &rig() {
	static GobFixture::Rig *r = new GobFixture::Rig();
	return *r;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	GobFuzz::writeSeedsOnRequest(writeSeeds);
	GobFixture::Rig &r = rig();
	fuzzCheck(r.engine != nullptr);
	if (size < kHeader)
		return 0;
	int16 words[8];
	for (int i = 0; i < 8; i++)
		words[i] = (int16)(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
	const Bytes file(data + kHeader, data + size);
	const byte countHigh = data[0] % 7 == 6 ? data[0] : 0;
	// The saves are kept in memory: a folder's opens, renames and
	// compression were most of an input's time, and the Gob code reads and
	// writes only the bytes, whatever keeps them. Every input starts with
	// no saves.
	static MemorySaves *saves = new MemorySaves();
	// The TOT around the saves, the same for every input, is written once.
	static const bool sceneWritten = [&] {
		TotFile tot;
		tot.variables = kVariables;
		r.game->writeFile("scene.tot", writeTot(tot));
		return true;
	}();
	(void)sceneWritten;
	return ForkFuzz::runInReusedChild(1, [&] {
		r.system->setQuitHook(ForkFuzz::publishCounters);
		// A save that is not written shows its message, which waits for a
		// player; none is here to answer it, so every wait gets an Escape.
		r.system->setDelayHook([&](uint) {
			r.system->pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
			r.system->pushEvent(TestSystem::keyUp(Common::KEYCODE_ESCAPE, 27));
		});
		saves->files.clear();
		r.system->setSavefileManager(saves);
		r.startDrawing();
		r.giveVariables(kV);
		Gob::Game &game = *r.engine->_game;
		if (game.readTotFile("scene.tot") <= 0)
			return;
		game._totData[0x2E] = countHigh;
		r.engine->_draw->createSpriteSurface(25, 160, 120, 0);
		for (const char *name : { "fuzz2.s01", "fuzz2.blo", "fuzz3.s01", "fuzz3.s02" })
			saves->files[name] = file;
		typedef Gob::SaveLoad::SaveType Type;
		{
			Gob::SaveLoad_v2 v2(r.engine.get(), "fuzz2");
			const Type game2 = v2.getSaveType("cat.inf"), notes = v2.getSaveType("bloc.inf");
			v2.getSize(game2);
			v2.getSize(notes);
			v2.load(game2, 0, 600, 0);
			v2.load(game2, 0, 0, 600 + kV);
			v2.load(game2, words[2], words[3], 0);
			v2.load(game2, words[2], words[1], words[0]);
			v2.load(notes, words[2], words[3], 0);
			v2.save(game2, words[2], 600, 0);
			v2.save(game2, 0, 0, 600 + 2 * kV);
			v2.save(notes, words[2], words[3], 0);
			v2.save(v2.getSaveType("save.inf"), 0, words[4], 0);
			v2.load(v2.getSaveType("save.inf"), 0, words[5], 0);
		}
		{
			Gob::SaveLoad_v3 v3(r.engine.get(), "fuzz3");
			const Type game3 = v3.getSaveType("cat.inf"), shots = v3.getSaveType("ima.inf");
			v3.getSize(game3);
			v3.getSize(game3);
			v3.load(game3, 0, 1200, 500);
			v3.load(game3, 0, 0, 1700 + kV);
			v3.load(game3, words[2], words[3], words[0]);
			v3.getSize(shots);
			v3.load(shots, 0, 40, 40);
			v3.load(shots, 0, -1026, 80 + 19968);
			v3.load(shots, 0, words[5], words[6]);
			v3.load(game3, 0, 0, 1700 + 2 * kV);
			v3.save(game3, words[2], words[3], words[0]);
			v3.save(game3, 0, 0, 1700 + 3 * kV);
			v3.save(shots, 0, words[7], 80 + 19968 * 3);
		}
		r.system->setSavefileManager(nullptr);
	}, data, size);
}
