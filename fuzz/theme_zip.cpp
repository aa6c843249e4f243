// A theme's zip archive over arbitrary bytes: the input is the archive,
// which the theme code asks for its configuration (through the same check
// the theme chooser makes) and the archive reader for members by name,
// read whole under the themes' size limit; a font cache member is then
// read as a font. A damaged archive, a lying size or a bad member is
// refused; nothing may read or write out of bounds, hang or allocate
// without bound.
//
//   THEME_ZIP_SEEDS=<dir> fuzz_theme_zip -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "common/stream.h"
#include "common/zip-archive.h"
#include "fuzz/fuzz_kit.h"
#include "graphics/font.h"
#include "gui/theme.h"
#include "test/support/temp_dir.h"
#include "test/support/zip_writer.h"

namespace {

// Larger than any member a theme holds.
const uint32 kMaxMember = 1 << 20;

std::vector<uint8_t> bytesOf(const std::string &s) {
	return std::vector<uint8_t>(s.begin(), s.end());
}

void writeSeeds(const char *dir) {
	writeSeedFile(dir, "config", bytesOf(zipOfStoredMembers({{"fuzztheme.ini", "[theme]\ntype=modern\nversion=19\n"}})));
	writeSeedFile(dir, "config_and_others",
	              bytesOf(zipOfStoredMembers({{"FUZZTHEME.INI", "[theme]\ntype=classic\n[640xY]\ndef_x=10\n"},
	                                          {"pointer.bmp", std::string(64, 'B')},
	                                          {"helvr12-l1.fcc", std::string(40, '\0')}})));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("THEME_ZIP_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	static TempDir *dir = new TempDir("theme-zip-fuzz");
	dir->writeFile("fuzztheme.zip", std::vector<byte>(data, data + size));
	const std::string style = dir->path() + "/fuzztheme";

	Common::String type;
	GUI::Theme::isThemeConfigUsable(style.c_str(), "", &type);

	Common::ZipArchive archive((style + ".zip").c_str());
	if (!archive.isOpen())
		return 0;
	for (const char *member : {"fuzztheme.ini", "pointer.bmp", "helvr12-l1.fcc"}) {
		if (!archive.hasMember(member))
			continue;
		byte *buffer = nullptr;
		uint32 length = 0;
		if (!archive.readMember(member, buffer, length, kMaxMember))
			continue;
		fuzzCheck(buffer != nullptr && length <= kMaxMember && buffer[length] == 0);
		if (std::string(member).find(".fcc") != std::string::npos) {
			Common::MemoryReadStream stream(buffer, length);
			delete Graphics::NewFont::createFromCache(stream);
		}
		free(buffer);
	}
	return 0;
}
