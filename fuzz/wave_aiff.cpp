// The WAV and AIFF loaders over arbitrary bytes.

#include <stddef.h>
#include <stdint.h>

#include "common/stream.h"
#include "fuzz/fuzz_kit.h"
#include "sound/aiff.h"
#include "sound/audiostream.h"
#include "sound/wave.h"

namespace {

// Takes ownership of the stream and accepts null, which the loaders return for data they refuse.
// At most 64 reads of 1024 samples, 65536 in all, are made, so a stream that never reports its end
// cannot hang the run.
void drain(Audio::AudioStream *s) {
	if (!s)
		return;
	int16 out[1024];
	for (int i = 0; i < 64 && !s->endOfData(); i++)
		s->readSamples(out, 1024);
	delete s;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	{
		Common::MemoryReadStream in(data, (uint32)size);
		int len, rate;
		byte flags;
		// On refusal the left side is true and the unset len is never read. Otherwise len must fit
		// in the bytes left after the header parsing has moved the stream.
		fuzzCheck(!Audio::getWavInfo(in, len, rate, flags) || (len >= 0 && (uint32)len <= in.size() - in.pos()));
	}
	{
		Common::MemoryReadStream in(data, (uint32)size);
		drain(Audio::makeWAVStream(in));
	}
	{
		Common::MemoryReadStream in(data, (uint32)size);
		int len, rate;
		byte flags;
		fuzzCheck(!Audio::loadAIFFFromStream(in, len, rate, flags) || (len >= 0 && (uint32)len <= in.size() - in.pos()));
	}
	Common::MemoryReadStream in(data, (uint32)size);
	drain(Audio::makeAIFFStream(in));
	return 0;
}
