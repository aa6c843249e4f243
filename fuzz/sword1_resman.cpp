// The Sword1 resource manager over an arbitrary cluster description and one
// cluster file: the first two bytes give the description's length, the
// description follows, and the rest is the file of every cluster it names.
// A damaged description is refused; every resource it places inside the
// file loads with its length, and every frame found lies inside its
// resource.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "engines/sword1/resman.h"
#include "fuzz/fuzz_kit.h"
#include "test/support/temp_dir.h"

namespace {

TempGameDir &fuzzGameDir() {
	static TempGameDir *dir = new TempGameDir("sword1-fuzz");
	return *dir;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	TempGameDir &dir = fuzzGameDir();
	FuzzInput input(data, size);
	const uint16 descriptionSize = input.frontBE16();
	const std::vector<byte> description = input.front(descriptionSize);
	const std::vector<byte> cluster = input.rest();

	Sword1::ResMan *res = Sword1::ResMan::fromDescription(description.data(), (uint32)description.size(), false);
	if (!res)
		return 0;
	// Every cluster name that is a plain name reads the same file.
	dir.clear();
	for (uint32 c = 0; c < 16; c++) {
		uint32 offset, length;
		for (uint32 g = 0; g < 8; g++) {
			for (uint32 r = 0; r < 8; r++) {
				const uint32 id = ((c + 1) << 24) | (g << 16) | r;
				if (!res->describedResource(id, offset, length))
					continue;
				if ((uint64)offset + length > cluster.size())
					continue;
				const char *name = res->clusterName(c + 1);
				if (!name || !Sword1::ResMan::isPlainFileName(name))
					continue;
				const std::string file = std::string(name) + ".CLU";
				if (!dir.exists(file))
					dir.writeFile(file, cluster);
				const byte *bytes = (const byte *)res->acquireData(id);
				fuzzCheck(res->resourceLength(id) == length);
				fuzzCheck(length == 0 || memcmp(bytes, cluster.data() + offset, length) == 0);
				for (uint32 frame = 0; frame < 4; frame++) {
					const char *failure;
					const Sword1::FrameHeader *f = res->findFrame((void *)bytes, frame, failure);
					if (f)
						fuzzCheck((const byte *)f >= bytes && (const byte *)f + Sword1::FRAME_HEADER_SIZE <= bytes + length);
				}
				res->release(id);
			}
		}
	}
	delete res;
	return 0;
}
