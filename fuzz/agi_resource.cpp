// Agi resource files over arbitrary bytes: the first byte chooses an LZW
// stream, a nibble-packed version 3 picture, or a version 2 game whose
// picture directory and volume come from the input; every picture the
// directory lists is then loaded. Nothing may be read or written out of bounds.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "engines/agi/agi.h"
#include "fuzz/agi_fuzz.h"
#include "fuzz/fuzz_kit.h"
#include "engines/agi/loader.h"
#include "test/engines/agi/agi_rig.h"

namespace {

void writeFile(const std::string &path, const uint8_t *data, size_t size) {
	FILE *f = fopen(path.c_str(), "wb");
	if (!f)
		return;
	if (size)
		fwrite(data, 1, size, f);
	fclose(f);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static AgiFixture::GameRig *rig = AgiFuzz::plainGame();
	Agi::AgiEngine *vm = rig->engine();
	fuzzCheck(vm != nullptr);
	FuzzInput input(data, size);
	const int mode = input.frontByte() % 3;
	const int low = input.frontByte();
	const uint32 length = (uint32)((low | (input.frontByte() << 8)) & 0x3FFF);
	const std::vector<uint8_t> rest = input.rest();
	data = rest.data();
	size = rest.size();

	if (mode == 0) {
		std::vector<uint8_t> out(length + Agi::kResourcePadding, 0xA5);
		Agi::expandLzw(data, (uint32)size, out.data(), length);
		for (uint32 i = length; i < out.size(); i++)
			fuzzCheck(out[i] == 0xA5);
	} else if (mode == 1) {
		uint8_t *in = (uint8_t *)malloc(size ? size : 1);
		if (size)
			memcpy(in, data, size);
		uint32 outLength = 0;
		uint8_t *out = Agi::unpackV3Picture(in, (uint32)size, &outLength);
		fuzzCheck(!out || outLength <= size * 2);
		free(out);
	} else {
		// The directory takes the first part of the input, the volume the rest.
		size_t split = length < size ? length : size;
		writeFile(rig->path() + "/picdir", data, split);
		writeFile(rig->path() + "/vol.0", data + split, size - split);
		if (vm->loader()->loadDirectories() == Agi::errOK) {
			// Every listed picture, and one the directory does not list: the
			// others would only repeat its warning.
			bool unlistedTried = false;
			for (int i = 0; i < Agi::kMaxDirs; i++) {
				if (vm->_game.dirPic[i].offset == Agi::kNoOffset) {
					if (unlistedTried)
						continue;
					unlistedTried = true;
				}
				if (vm->loadGameResource(Agi::kResourcePicture, i) == Agi::errOK)
					vm->unloadGameResource(Agi::kResourcePicture, i);
			}
		}
	}
	return 0;
}
