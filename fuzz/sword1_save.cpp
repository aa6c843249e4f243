// The Sword1 save reader over arbitrary bytes: the input is the file
// "SAVEGAME.000"; it is read and, when whole, applied to a game whose every
// section has compacts. A short file is refused; a whole one restores its
// variables and the player as they stand in the file, and the sections it
// names live as far as they have compacts; a save without the sections
// every game has live is refused. The same bytes are then read as the
// slot list "SAVEGAME.INF": every name it gives is ended within its slot.

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "common/events.h"
#include "test/support/test_system.h"
#include "engines/sword1/control.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sword1.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/sword1/cluster_writer.h"
#include "test/support/temp_dir.h"

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

struct SaveRig {
	TempGameDir game{ "sword1-save-fuzz" };
	TempDir saves{ "sword1-save-fuzz-saves" };
	DefaultSaveFileManager saveManager;

	SaveRig() {
		ClusterSet set;
		addResidentSections(set);
		for (uint32 section = 0; section < SECTION_COUNT; section++)
			if (compactListId(section) && !set.has(compactListId(section)))
				set.resource(compactListId(section)) = compactSectionBytes({ { 1 } }, false);
		writeClusters(game, set);
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("savepath", saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		// A refused file's message box says the same whatever the bytes, and
		// drawing it cost more than all else an input does: it is drawn in
		// the plain theme, on a small overlay.
		conf.set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
		fuzzSystem().setOverlaySize(80, 50);
		// One resource manager for the run: the sections stay cached.
		res.reset(new ResMan("swordres.rif", false));
	}
	std::unique_ptr<ResMan> res;
};

SaveRig &rig() {
	static SaveRig *r = new SaveRig();
	return *r;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TestSystem &system = fuzzSystem();
	SaveRig &r = rig();
	// The files of the input before go first: the file system writes a
	// file renamed over another out to the disk.
	unlink(r.saves.file("SAVEGAME.000").c_str());
	unlink(r.saves.file("SAVEGAME.INF").c_str());
	{
		std::unique_ptr<Common::OutSaveFile> out(r.saveManager.openForSaving("SAVEGAME.000"));
		out->write(data, (uint32)size);
		out->finalize();
	}
	ResMan *res = r.res.get();
	std::unique_ptr<ObjectMan> objects(new ObjectMan(res));
	objects->initialize();
	{
		Control control(&r.saveManager, res, objects.get(), &system, nullptr, nullptr, nullptr);
		// A refused file shows its message: the dialog closes at once.
		static const int kResident[] = { 128, 129, 130, 131, 133, 134, 145, 146, 149 };
		bool playable = size >= SAVEGAME_SIZE;
		for (int section : kResident)
			playable = playable && READ_LE_UINT16(data + 2 * section) != 0;
		if (!playable)
			system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		const bool read = control.readSaveFile(0);
		fuzzCheck(read == playable);
		if (read) {
			control.applyRestoredGame();
			// Variables and the player as the file holds them, the entry
			// taken from the player.
			fuzzCheck(Logic::_scriptVars[700] == READ_LE_UINT32(data + 300 + 4 * 700));
			const Compact *player = objects->fetchObject(PLAYER_OBJECT);
			fuzzCheck((uint32)player->posX == READ_LE_UINT32(data + 5016 + 44));
			fuzzCheck(Logic::_scriptVars[SV_ENTRY_X] == (uint32)player->posX);
		}

		{
			std::unique_ptr<Common::OutSaveFile> list(r.saveManager.openForSaving("SAVEGAME.INF"));
			list->write(data, (uint32)size);
			list->finalize();
		}
		control.loadSlotNames();
		fuzzCheck(control._saveFiles <= MAX_SAVE_SLOTS);
		for (int slot = 0; slot < MAX_SAVE_SLOTS; slot++)
			fuzzCheck(memchr(control._saveNames[slot], 0, SAVE_NAME_LENGTH) != nullptr);
	}
	objects.reset();
	return 0;
}
