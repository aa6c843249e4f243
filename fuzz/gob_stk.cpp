// The Gob archive reader and unpacker over arbitrary bytes: the input is
// an STK archive, read entry by entry through chunks and unpacked, and the
// same bytes as one packed stream. Nothing may read or write out of bounds
// or allocate beyond what the input can produce.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "engines/gob/dataio.h"
#include "fuzz/fuzz_kit.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	static TempGameDir *game = nullptr;
	if (!game) {
		game = new TempGameDir("gobfuzz");
		resetEngineEnvironment(game->path());
	}

	const uint32 unpacked = Gob::DataIO::unpackedSize(data, (uint32)size);
	fuzzCheck(unpacked <= size * 9);
	std::vector<byte> out(unpacked + 1);
	fuzzCheck(Gob::DataIO::unpackData(data, (uint32)size, out.data(), unpacked) <= unpacked);

	game->writeFile("f.stk", std::vector<byte>(data, data + size));
	Gob::DataIO io(nullptr);
	io.openDataFile("f.stk");
	for (size_t at = 2; at + 22 <= size && at < 2 + 22 * 16; at += 22) {
		char name[14];
		memcpy(name, data + at, 13);
		name[13] = 0;
		const int16 handle = io.openData(name);
		if (handle >= 50) {
			byte buf[512];
			int32 got;
			int guard = 0;
			while ((got = io.readData(handle, buf, sizeof(buf))) > 0 && ++guard < 64)
				fuzzCheck(got <= (int32)sizeof(buf));
			io.seekData(handle, -5, 2);
			io.readData(handle, buf, 4);
		}
		io.closeData(handle);
		delete[] io.getUnpackedData(name);
	}
	io.closeDataFile();
	return 0;
}
