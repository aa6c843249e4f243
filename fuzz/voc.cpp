// The VOC loader and its stream over arbitrary bytes.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "common/stream.h"
#include "fuzz/fuzz_kit.h"
#include "sound/audiostream.h"
#include "sound/voc.h"

// Where every loaded byte is read to, so that a short buffer shows.
volatile byte g_sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	{
		Common::MemoryReadStream in(data, (uint32)size);
		int len = -1, rate = -1;
		byte *buf = Audio::loadVOCFromStream(in, len, rate);
		if (buf) {
			// The rate is the file's own: the mixer refuses one it cannot play.
			// A sound block without samples gives an empty buffer.
			fuzzCheck(len >= 0);
			// Every byte of the buffer is readable.
			for (int i = 0; i < len; i++)
				g_sink = buf[i];
		}
		free(buf);
	}
	Common::MemoryReadStream in(data, (uint32)size);
	Audio::AudioStream *s = Audio::makeVOCStream(in);
	if (s) {
		int16 out[512];
		for (int i = 0; i < 64 && !s->endOfData(); i++)
			s->readSamples(out, 511);
		delete s;
	}
	return 0;
}
