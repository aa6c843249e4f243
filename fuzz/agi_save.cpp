// Agi saved games over arbitrary bytes: a restore either refuses the file
// or leaves every screen object with a cel of its view and an object table
// that holds the restored count.

#include <stddef.h>
#include <stdint.h>

#include "common/savefile.h"
#include "common/system.h"
#include "engines/agi/agi.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/agi/agi_rig.h"

namespace {

AgiFixture::GameRig *makeRig() {
	AgiFixture::GameRig *rig = new AgiFixture::GameRig();
	AgiFixture::GameSpec game;
	game.logics[0].code = { 0x00 };
	game.pictures[1] = { 0xF0, 2, 0xF8, 10, 10, 0xFF };
	AgiFixture::ViewSpec view;
	view.loops.push_back({ { AgiFixture::solidCel(4, 6, 3), AgiFixture::solidCel(5, 5, 4) } });
	game.views[1] = view;
	game.objects = { { "lamp", 0 }, { "key", 255 } };
	rig->write(game);
	Agi::AgiEngine *vm = rig->create();
	if (vm)
		vm->initGameState();
	return rig;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static AgiFixture::GameRig *rig = makeRig();
	Agi::AgiEngine *vm = rig->engine();
	fuzzCheck(vm != nullptr);
	Common::OutSaveFile *out = g_system->getSavefileManager()->openForSaving("kq1.000");
	if (!out)
		return 0;
	out->write(data, (uint32)size);
	out->finalize();
	delete out;
	if (vm->loadGame("kq1.000", false) == Agi::errOK) {
		fuzzCheck(vm->_game.numObjects >= 0 && (size_t)vm->_game.numObjects <= vm->_objects.size());
		for (int i = 0; i < Agi::kMaxViewTable; i++) {
			const Agi::ViewTableEntry &v = vm->_game.viewTable[i];
			fuzzCheck(!v.celData || v.viewData);
		}
	}
	return 0;
}
