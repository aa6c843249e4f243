// The Cine part bundle reader and its unpacker over arbitrary bytes: the
// input is unpacked as packed data, then read as a part bundle (every entry
// read and unpacked; loading can still stop the game, so that part runs in a
// child) and as a palette table. Nothing may read or write out
// of bounds; intact lookups stay inside the table.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/cine/pal.h"
#include "engines/cine/part.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// A fatal error of the game quits the child through the hook, not a trap.
	static TestSystem &system = fuzzSystem(TestSystem::Options());
	static CineFixture::Rig *rig = new CineFixture::Rig(Cine::GType_FW, Common::kPlatformAmiga, Common::EN_ANY, 0, &system);

	// The output size comes from the first byte so that short and long
	// buffers are both tried.
	const size_t outputSize = size ? (size_t)data[0] * 16 : 0;
	std::vector<byte> out(outputSize + 1);
	Cine::unpackBundleData(out.data(), (uint32)outputSize, data, (uint32)size);

	writeFileAnew(*rig->game, "FUZZPART", data, size);
	ForkFuzz::runInReusedChild(1, [&] {
		system.setQuitHook(ForkFuzz::publishCounters);
		Cine::loadPart("FUZZPART");
		fuzzCheck(Cine::bundleEntryCount <= Cine::kMaxBundleEntries);
		for (uint16 i = 0; i < Cine::bundleEntryCount; ++i) {
			fuzzCheck(Cine::bundleEntryTable[i].unpackedSize <= Cine::kMaxUnpackedEntrySize);
			delete[] Cine::readBundleEntry((int16)i);
		}
		fuzzCheck(Cine::findBundleEntry("AUTO00.PRC") < (int16)Cine::bundleEntryCount);
	}, data, size);

	writeFileAnew(*rig->game, "FUZZ.PAL", data, size);
	Cine::loadPalTable("FUZZ");
	for (uint16 i = 0; i < Cine::palEntriesCount; ++i)
		fuzzCheck(Cine::findPaletteByName(Cine::palPtr[i].name) < (int16)Cine::palEntriesCount);
	Cine::selectRelatedPalette("TEXTE.DAT");
	return 0;
}
