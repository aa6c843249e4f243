// The Sword1 cut-scene subtitle file over arbitrary text: every kept line
// starts after the end of the one before and ends no earlier than it
// starts.

#include <stddef.h>
#include <stdint.h>

#include "common/stream.h"
#include "engines/sword1/animation.h"
#include "fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	Common::MemoryReadStream in(data, (uint32)size);
	Common::Array<Sword1::MovieText> texts;
	Sword1::readMovieTexts(in, "fuzz.txt", texts);
	for (uint i = 0; i < texts.size(); i++) {
		fuzzCheck(texts[i].startFrame <= texts[i].endFrame);
		if (i > 0)
			fuzzCheck(texts[i].startFrame > texts[i - 1].endFrame);
	}
	return 0;
}
