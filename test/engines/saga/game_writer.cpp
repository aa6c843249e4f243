/*
 * Builds a whole release in memory by starting from the row's own files and replacing the contents
 * a test wants to control. Resources, effects and script data take their byte order from the row's
 * feature flags. With module code present, the module table and the script file are written as a
 * pair, because the table's entry refers to script resources by number.
 */
#include "test/engines/saga/game_writer.h"

#include "engines/saga/detection.h"
#include "test/engines/saga/strings_writer.h"

namespace SagaFixture {

ModuleCodeSpec moduleSpec(const ScriptAssembler &code, const std::vector<std::string> &entries, uint16 staticBytes) {
	ModuleCodeSpec spec;
	spec.staticBytes = staticBytes;
	spec.code = code.code();
	// Labels are counted from kModuleCodeStart, but an entry offset counts from the first code
	// byte, so the base is subtracted.
	for (const std::string &name : entries)
		spec.entryOffsets.push_back((uint16)(code.at(name) - kModuleCodeStart));
	return spec;
}

ModuleCodeSpec idleModuleSpec() {
	ScriptAssembler idle;
	idle.label("main").enter(0).op(Op::kReturnV);
	return moduleSpec(idle, { "main" });
}

std::vector<GameFile> gameFiles(const GameSpec &spec) {
	const Saga::SagaGameDescription &d = Saga::description(spec.row);
	const bool bigEndian = (d.features & Saga::kGameFeatureBigEndianData) != 0;
	std::vector<GameFile> files = filesOfRow(spec.row);
	const bool hasModule = !spec.module.code.empty();
	bool resourcesWritten = false;
	bool scriptsWritten = false;
	for (size_t i = 0; d.desc.files[i].fileName; ++i) {
		const uint16 type = d.desc.files[i].fileType;
		// Patch files are passed over, and only the first plain resource file is rewritten.
		if ((type & Saga::kFileTypeResources) && !(type & Saga::kFileTypePatch) && !resourcesWritten) {
			std::vector<Bytes> extra;
			for (const auto &r : spec.resources) {
				// Numbers may leave gaps: resource 5 alone gives six slots, with 0 to 4 empty.
				if (extra.size() <= r.first)
					extra.resize(r.first + 1);
				extra[r.first] = r.second;
			}
			if (hasModule) {
				const size_t table = d.resourceNumbers->scriptModuleTable;
				if (extra.size() <= table)
					extra.resize(table + 1);
				// A module table supplied by the test is kept.
				if (extra[table].empty())
					extra[table] = moduleTableBytes({ { 0, 1, 0 } }, 22, bigEndian);
			}
			std::vector<Bytes> resources = gameResources(spec.row, extra);
			// What the test gives wins over the release's fonts too.
			for (const auto &r : spec.resources)
				resources[r.first] = r.second;
			files[i].bytes = resourceFileBytes(resources, bigEndian);
			resourcesWritten = true;
		} else if ((type & Saga::kFileTypeEffects) && !spec.effects.empty()) {
			std::vector<Bytes> resources = padded({ { 1 } });
			for (const auto &r : spec.effects) {
				if (resources.size() <= r.first)
					resources.resize(r.first + 1);
				resources[r.first] = r.second;
			}
			// A file flagged as swapped takes the opposite order to the game's.
			files[i].bytes = resourceFileBytes(resources, (type & Saga::kFileTypeSwapEndian) ? !bigEndian : bigEndian);
		} else if ((type & Saga::kFileTypeScripts) && hasModule && !scriptsWritten) {
			// Code must come before strings, to match numbers 0 and 1 in the table.
			files[i].bytes = resourceFileBytes(
				padded({ moduleCodeBytes(spec.module, bigEndian), stringsTableBytes(spec.moduleStrings, bigEndian) }), bigEndian);
			scriptsWritten = true;
		}
	}
	return files;
}

} // End of namespace SagaFixture
