// VQA movies over arbitrary bytes: the input is the movie file, opened
// from the game folder and decoded frame by frame (at most kFrames) onto
// a screen page, its sound queued. Nothing may read or write outside the
// file, the code book, the frame or the page, nor ask for memory the file
// cannot account for.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/kyra/vqa.h"
#include "fuzz/kyra_fuzz_engine.h"

namespace {

enum { kFrames = 32 };

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Kyra::KyraEngine &engine = kyraFuzzEngine();
	FuzzInput input(data, size);
	kyraFuzzGameDir().writeFile("FUZZ.VQA", input.rest());
	Kyra::VQAMovie movie(&engine, &fuzzSystem());
	if (!movie.open("FUZZ.VQA"))
		return 0;
	fuzzCheck(movie.frameCount() >= 0);
	movie.setDrawPage(0);
	for (int i = 0; i < kFrames && i < movie.frameCount(); ++i)
		movie.displayFrame(i);
	movie.close();
	return 0;
}
