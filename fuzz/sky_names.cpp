// Sky's list of save names ("SKY-QN.SAV") over arbitrary bytes, read into
// the restore panel's entries: every entry is its number and a name that
// ends inside the entry. Written back by the game and read again, the
// names come back as they were, but for the text cursor ('_') the writer
// leaves out.
//
// The seeds in fuzz/corpus/sky_names/ are lists the game wrote:
//   SKY_NAMES_SEEDS=<dir> fuzz_sky_names -runs=0

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/savefile.h"
#include "engines/sky/control.h"
#include "fuzz/fuzz_kit.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

namespace {

const size_t kSlots = Sky::Control::kSlots, kNameLength = Sky::Control::kNameLength;
const char *const kListFile = "SKY-QN.SAV";

struct NameList {
	TempDir saves{ "sky-fuzz-names" };
	DefaultSaveFileManager manager;
	std::unique_ptr<Sky::Control> control;

	NameList() {
		resetEngineEnvironment();
		Common::ConfigManager::instance().set("savepath", saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		control.reset(new Sky::Control(&manager, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
		                               &fuzzSystem()));
	}

	std::vector<char> read() {
		std::vector<char> names(kSlots * kNameLength, 'x');
		control->readSlotNames(names.data());
		return names;
	}
};

NameList &nameList() {
	static NameList *list = new NameList();
	return *list;
}

void writeSeeds(const char *dir) {
	NameList &list = nameList();
	std::vector<char> names(kSlots * kNameLength, 0);
	const char *const kNames[] = { "IN THE LIFT", "", "LINC SPACE", "A NAME AS LONG AS THE ENTRY HOLDS, AND LONGER" };
	for (size_t k = 0; k < kSlots; k++)
		snprintf(&names[k * kNameLength], kNameLength, "%3d: %s", (int)(k + 1), k < 4 ? kNames[k] : "");
	list.control->writeSlotNames(names.data());
	writeSeedFile(dir, "four_names", list.saves.readFile(kListFile));
	names.assign(names.size(), 0);
	for (size_t k = 0; k < kSlots; k++)
		snprintf(&names[k * kNameLength], kNameLength, "%3d: SAVE %d", (int)(k + 1), (int)k);
	list.control->writeSlotNames(names.data());
	writeSeedFile(dir, "every_slot", list.saves.readFile(kListFile));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("SKY_NAMES_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	NameList &list = nameList();
	list.saves.writeFile(kListFile, data, size);
	const std::vector<char> first = list.read();
	for (size_t k = 0; k < kSlots; k++) {
		const char *entry = &first[k * kNameLength];
		char number[8];
		snprintf(number, sizeof(number), "%3d: ", (int)(k + 1));
		fuzzCheck(memchr(entry, 0, kNameLength) != nullptr);
		fuzzCheck(!strncmp(entry, number, 5));
	}
	list.control->writeSlotNames(first.data());
	const std::vector<char> second = list.read();
	for (size_t k = 0; k < kSlots; k++) {
		std::string wanted;
		for (const char *c = &first[k * kNameLength + 5]; *c; c++)
			if (*c != '_')
				wanted += *c;
		fuzzCheck(wanted == &second[k * kNameLength + 5]);
	}
	return 0;
}
