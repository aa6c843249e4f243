// Saga sound resources over arbitrary bytes: the input becomes the only
// resource of a voices file, loaded as a context of a started fixture game
// whose voices are Creative Voice files; the resource is then decoded with
// and without its samples (a RIFF header switches to the WAVE reader).
// Nothing may be read out of bounds, and the buffer must hold the size it
// reports.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "engines/saga/detection.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "engines/saga/sndres.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/saga_fuzz.h"
#include "test/engines/saga/saga_rig.h"
#include "test/support/voc_writer.h"
#include "test/support/wav_writer.h"

namespace {

const char *const kFileName = "fuzzed.rsc";

void writeSeeds(const char *dir) {
	using namespace SagaFixture;
	writeSeedFile(dir, "voc", TestSupport::vocFile(Bytes(64, 0x80), 11025));
	writeSeedFile(dir, "wav", TestSupport::wavFile(std::vector<int16>(32, 100), 22050, 2));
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
	const std::vector<byte> sound(data, data + size);
	rig->game().writeFile(kFileName, SagaFixture::resourceFileBytes({ sound }, false));

	Saga::ResourceContext context = {};
	context.fileName = kFileName;
	context.fileType = Saga::kFileTypeVoices;
	context.file = new Common::File();
	if (engine->_resource->loadContext(&context)) {
		for (bool onlyHeader : { true, false }) {
			Saga::SoundBuffer buffer;
			if (!engine->_sndRes->load(&context, 0, buffer, onlyHeader))
				continue;
			fuzzCheck(buffer.size % 2 == 0);
			fuzzCheck(onlyHeader == (buffer.buffer == nullptr));
			if (buffer.buffer) {
				volatile byte sum = 0;
				for (uint32 i = 0; i < buffer.size; i++)
					sum += buffer.buffer[i];
				(void)sum;
				free(buffer.buffer);
			}
		}
	}
	for (uint32 i = 0; context.table && i < context.count; i++)
		delete context.table[i].patch;
	free(context.table);
	delete context.file;
	return 0;
}
