// The Cine saved-game reader over damaged saves: a whole save of the
// fixture's state (scripts, overlays, incrusts, frames) is edited by the
// input, three bytes an edit (a 16-bit position and a value), and a last
// single byte cuts the file; the result is restored and a frame composed.
// A refused file leaves the game as it was; nothing may read out of
// bounds. (Saves are larger than the fuzzer's inputs, hence the edits.)

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "common/savefile.h"
#include "engines/cine/anim.h"
#include "engines/cine/cine.h"
#include "engines/cine/object.h"
#include "engines/cine/part.h"
#include "engines/cine/prc.h"
#include "engines/cine/script.h"
#include "engines/cine/various.h"
#include "test/engines/cine/game_fixture.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

#include "backends/saves/default/default-saves.h"

namespace {

// The fixture's room with running scripts, nodes and stamps, saved.
std::vector<byte> makeBase(CineFixture::Rig &rig) {
	CineFixture::writeFixtureGame(*rig.game);
	Cine::loadPart("PART01");
	Cine::loadPrc("AUTO00.PRC");
	Cine::setDataName(Cine::currentPrcName, "AUTO00.PRC");
	Cine::loadResource("HERO.ANI");
	Cine::addGlobalScript(1);
	Cine::objectTable[0].frame = 0;
	Cine::addOverlay(0, Cine::kOverlaySprite);
	Cine::addMessageOverlay(0, 10, 10, 100, 2);
	Cine::createBgIncrustEntry(0, 0);
	Cine::writeGameToSlot("fw.base");
	std::vector<byte> data;
	Common::InSaveFile *in = rig.saveManager->openForLoading("fw.base");
	byte chunk[1024];
	for (uint32 n; in && (n = in->read(chunk, sizeof(chunk))) > 0;)
		data.insert(data.end(), chunk, chunk + n);
	delete in;
	return data;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static CineFixture::Rig *rig = new CineFixture::Rig(Cine::GType_FW, Common::kPlatformAmiga, Common::EN_ANY, 0, &fuzzSystem());
	static std::vector<byte> base = makeBase(*rig);
	std::vector<byte> save = base;
	size_t i = 0;
	for (; i + 3 <= size; i += 3)
		save[((data[i] << 8) | data[i + 1]) % save.size()] = data[i + 2];
	if (i < size)
		save.resize(save.size() * data[i] / 255);
	Common::OutSaveFile *out = rig->saveManager->openForSaving("fw.0");
	if (!out)
		return 0;
	out->write(save.data(), (uint32)save.size());
	out->finalize();
	delete out;
	Cine::globalVars[7] = 4321;
	if (!Cine::loadGameFromSlot("fw.0"))
		fuzzCheck(Cine::globalVars[7] == 4321);
	fuzzCheck(Cine::selectedObjectCount >= 0 && Cine::selectedObjectCount <= Cine::kMaxSelectedObjects);
	// The restored scripts are the game's own files' code: a frame of them
	// runs as the game would, bounded per run.
	Cine::composeFrame();
	Cine::freeGlobalScripts();
	Cine::resetGlobalScripts();
	Cine::freeObjectScripts();
	Cine::resetObjectScripts();
	Cine::freeOverlayList();
	Cine::freeBgIncrustList();
	Cine::waitForClick = 0;
	return 0;
}
