// The BMP decoder over arbitrary bytes: a picture or nothing, never a read
// outside the data.

#include <stddef.h>
#include <stdint.h>

#include "common/stream.h"
#include "fuzz/fuzz_kit.h"
#include "graphics/imagedec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// The platform converts every pixel's colour.
	fuzzSystem();
	Common::MemoryReadStream in(data, (uint32)size);
	Graphics::Surface *surf = Graphics::ImageDecoder::loadFile(in);
	if (surf) {
		fuzzCheck(surf->bytesPerPixel == 2 && surf->pixels && in.pos() == 0);
		surf->free();
		delete surf;
	}
	return 0;
}
