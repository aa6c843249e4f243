// Saga resource files over arbitrary bytes: the first byte chooses a plain
// resource file in either byte order or a MacBinary file with a resource
// fork; the file is loaded as a context of a started fixture game, then
// every resource its table lists inside the file is read. Nothing may be
// read out of bounds or allocated beyond the file's size.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engines/saga/detection.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/saga_fuzz.h"
#include "test/engines/saga/saga_rig.h"

namespace {

const char *const kFileName = "fuzzed.rsc";

void writeSeeds(const char *dir) {
	using namespace SagaFixture;
	Bytes plain = resourceFileBytes({ { 1, 2, 3 }, {}, { 4 } }, false);
	plain.insert(plain.begin(), 0);
	writeSeedFile(dir, "little_endian", plain);
	Bytes swapped = resourceFileBytes({ { 5, 6 } }, true);
	swapped.insert(swapped.begin(), 1);
	writeSeedFile(dir, "big_endian", swapped);
	Bytes mac = macBinaryBytes(resourceFileBytes({ { 7 } }, false), { { "Midi", 2, { 'M', 'T' } }, { "snd ", 1, { 9 } } });
	mac.insert(mac.begin(), 2);
	writeSeedFile(dir, "macbinary", mac);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	if (const char *dir = getenv("ZZ_WRITE_SEEDS"))
		writeSeeds(dir);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static SagaFixture::SagaRig *rig = SagaFuzz::startedDemoRig();
	Saga::SagaEngine *engine = static_cast<Saga::SagaEngine *>(rig->driver().engine());
	FuzzInput input(data, size);
	const int mode = input.frontByte() % 3;
	const std::vector<uint8_t> file = input.rest();
	rig->game().writeFile(kFileName, file);

	Saga::ResourceContext context = {};
	context.fileName = kFileName;
	context.fileType = Saga::kFileTypeResources;
	if (mode == 1)
		context.fileType |= Saga::kFileTypeSwapEndian;
	else if (mode == 2)
		context.fileType |= Saga::kFileTypeMacBinary;
	context.file = new Common::File();
	if (engine->_resource->loadContext(&context)) {
		for (uint32 i = 0; i < context.count; i++) {
			const Saga::ResourceEntry &entry = context.table[i];
			fuzzCheck(entry.size <= file.size());
			if ((uint64)entry.offset + entry.size > file.size())
				continue;
			byte *buffer;
			size_t length;
			engine->_resource->loadResource(&context, i, buffer, length);
			fuzzCheck(length == entry.size);
			free(buffer);
		}
	}
	for (uint32 i = 0; context.table && i < context.count; i++) {
		if (context.table[i].patch && context.table[i].patch->ownsFile)
			delete context.table[i].patch->patchFile;
		delete context.table[i].patch;
	}
	free(context.table);
	delete context.file;
	return 0;
}
