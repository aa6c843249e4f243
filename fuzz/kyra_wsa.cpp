// WSA movies over arbitrary bytes. The first input byte picks the reader
// (0 version 1, 1 version 1 with the CD flags word, 2 version 2, 3 Amiga)
// and whether frames go offscreen (bit 2); the next eight bytes are frames
// to show, then comes the file. Nothing may read or write outside the
// movie's buffers or the page.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "engines/kyra/screen.h"
#include "engines/kyra/wsamovie.h"
#include "fuzz/kyra_fuzz_engine.h"

namespace {

// The CD layout needs an engine of a release with the later data format.
Kyra::KyraEngine &cdEngine() {
	static Kyra::KyraEngine *engine = nullptr;
	if (!engine) {
		kyraFuzzEngine();
		Kyra::GameVariantFlags flags = { Common::EN_ANY, Common::kPlatformPC, false, true, false, false, Kyra::kGameKyra1 };
		engine = new Kyra::KyraEngine_v1(&fuzzSystem(), flags);
		fuzzCheck(engine->init() == 0);
	}
	return *engine;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	kyraFuzzEngine();
	FuzzInput input(data, size);
	const uint8_t control = input.frontByte();
	const int kind = control & 3;
	const std::vector<uint8_t> frames = input.ConsumeBytes<uint8_t>(8);
	kyraFuzzGameDir().writeFile("FUZZ.WSA", input.rest());
	Kyra::KyraEngine &engine = kind == 1 ? cdEngine() : kyraFuzzEngine();
	std::unique_ptr<Kyra::Movie> movie;
	if (kind == 2)
		movie.reset(new Kyra::WSAMovieV2(&engine));
	else if (kind == 3)
		movie.reset(new Kyra::WSAMovieAmiga(&engine));
	else
		movie.reset(engine.createWSAMovie());
	const int count = movie->open("FUZZ.WSA", (control & 4) ? 1 : 2, nullptr);
	fuzzCheck(count >= 0 && count < 0x8000);
	movie->setX(control >> 4);
	movie->setY(control >> 5);
	movie->setTargetPage(2);
	for (uint8_t f : frames)
		movie->displayFrame(count ? f % (count + 1) : f);
	movie->close();
	return 0;
}
