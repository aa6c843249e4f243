// The PBM and ILBM decoders over arbitrary bytes: a picture with its palette,
// or neither.

#include <stddef.h>
#include <stdint.h>

#include "common/stream.h"
#include "fuzz/fuzz_kit.h"
#include "graphics/iff.h"

namespace {

template<class Decoder>
void run(const uint8_t *data, size_t size) {
	Common::MemoryReadStream in(data, (uint32)size);
	Graphics::Surface surface;
	byte *colors = 0;
	Decoder decoder(in, surface, colors);
	bool ok = decoder.decode();
	fuzzCheck(ok || (!surface.pixels && !colors));
	fuzzCheck(!ok || colors);
	surface.free();
	delete[] colors;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	run<Graphics::PBMDecoder>(data, size);
	run<Graphics::ILBMDecoder>(data, size);
	return 0;
}
