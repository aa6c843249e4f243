// What the Klerm save chooser reads of a save file over arbitrary bytes: the
// header's description, the picture block and the information section of a
// slot, and a picture block read from the start of the input. None of this
// may end the game: an unreadable file is a word in the list and no picture.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/stream.h"
#include "engines/klerm/saveload.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/save_writer.h"

namespace {

void writeSeeds(const char *dir) {
	KlermTest::SaveFile save;
	save.description = "Seed";
	save.thumbnail = KlermTest::Thumbnail(8, 4);
	for (size_t i = 0; i < save.thumbnail.pixels.size(); i++)
		save.thumbnail.pixels[i] = (uint16)(i * 0x1111);
	save.playtime = 3725;
	KlermFuzz::writeSeed(dir, "small_picture", KlermTest::saveFileBytes(save));
}

struct SaveReader {
	TempDir saves{"klermfuzzsaves"};
	DefaultSaveFileManager manager;
	KlermTarget target;
	Klerm::KlermEngine *engine = nullptr;

	SaveReader() {
		Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
		target.system.setSavefileManager(&manager);
		target.write(KlermTarget::bootGame(KlermTest::Assembler().breakHere()));
		fuzzCheck(target.createOnly() == kPluginNoError);
		engine = target.engine();
	}
};

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static SaveReader *reader = new SaveReader();
	Klerm::KlermEngine *e = reader->engine;
	reader->saves.writeFile("klermtest.s01", std::vector<byte>(data, data + size));

	char description[Klerm::kSaveDescriptionSize + 8];
	e->getSavegameName(1, description);
	fuzzCheck(strlen(description) < Klerm::kSaveDescriptionSize);
	std::unique_ptr<Graphics::Surface> slotPicture(e->loadThumbnailFromSlot(1));
	if (slotPicture)
		slotPicture->free();
	Klerm::InfoStuff infos;
	memset(&infos, 0, sizeof(infos));
	e->loadInfosFromSlot(1, &infos);

	Common::MemoryReadStream in(data, (uint32)size);
	std::unique_ptr<Graphics::Surface> picture(e->loadThumbnail(&in));
	if (picture) {
		fuzzCheck(picture->bytesPerPixel == 2);
		picture->free();
	}
	return 0;
}
