// The Sky save reader over arbitrary save data: the first byte chooses
// revision 5 or 6 (the rest is the data behind the size, revision and
// version fields). A save must be refused whole or restored within the
// game's compacts; nothing may read past the data.
//
//   SKY_SAVE_SEEDS=<dir> fuzz_sky_save -runs=0     writes the whole-save seed

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "common/endian.h"
#include "common/debug.h"
#include "common/str.h"
#include "engines/sky/compact.h"
#include "engines/sky/control.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/sky.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

namespace {

// A refused save's message is the game's own words, never the input's:
// printed, not drawn, it costs a fraction of its dialog.
class PrintingControl : public Sky::Control {
public:
	using Sky::Control::Control;

protected:
	void message(const Common::String &text) override { warning("%s", text.c_str()); }
};

struct SaveWorld {
	TempGameDir dir{ "sky-fuzz-save" };
	Sky::Disk *disk;
	Sky::CompactDatabase *compacts;
	Sky::Logic *logic;
	Sky::Control *control;

	SaveWorld() {
		resetEngineEnvironment(dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
		SkyFixture::DataDisk d;
		d.add(40, { 1, 2, 3 });
		SkyFixture::CompactFile cpt = SkyFixture::minimalCompactFile();
		cpt.lists[0].resize(0xC3);
		cpt.lists[0][0xBF] = SkyFixture::CompactSlot{ 4, std::vector<uint16>(3, 0), "tail 1" };
		cpt.lists[0][0xC2] = SkyFixture::CompactSlot{ 4, std::vector<uint16>(13, 0), "tail 2" };
		cpt.lists[0][5] = SkyFixture::CompactSlot{ 6, std::vector<uint16>(32, 0), "route" };
		cpt.saveIds = { 0, 1, 3, 5, 0xBF, 0xC2 };
		SkyFixture::writeGame(dir, d, &cpt);
		disk = new Sky::Disk();
		compacts = new Sky::CompactDatabase();
		logic = new Sky::Logic(compacts, disk);
		control = new PrintingControl(nullptr, nullptr, disk, nullptr, nullptr, nullptr, logic, nullptr, compacts, &fuzzSystem());
	}
};

// A whole save of the fuzz world as the game writes it, of revision 6:
// the control byte, then the data after the three header fields.
void writeSeeds(const char *dir) {
	fuzzSystem();
	SaveWorld world;
	std::vector<byte> packed(Sky::Control::kSaveBufferSize);
	const uint32 length = world.control->packSaveData(packed.data());
	if (length < 12 || length > packed.size())
		return;
	std::vector<uint8_t> seed(1, 1);
	seed.insert(seed.end(), packed.begin() + 12, packed.begin() + length);
	writeSeedFile(dir, "whole_save", seed);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("SKY_SAVE_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	static SaveWorld *world = new SaveWorld();
	FuzzInput input(data, size);
	const uint8 control = input.frontByte();
	std::vector<byte> save(12);
	const std::vector<byte> rest = input.rest();
	save.insert(save.end(), rest.begin(), rest.end());
	if (save.size() < Sky::Control::kCompactsAt)
		save.resize(Sky::Control::kCompactsAt + (control >> 1), 0);
	WRITE_LE_UINT32(save.data(), (uint32)save.size());
	WRITE_LE_UINT32(save.data() + 4, (control & 1) ? 6 : 5);
	WRITE_LE_UINT32(save.data() + 8, 368);
	const uint16 result = world->control->unpackSaveData(save.data(), (uint32)save.size());
	fuzzCheck(result == Sky::Control::GAME_RESTORED || result == Sky::Control::RESTORE_FAILED);
	world->disk->flushCaches();
	return 0;
}
