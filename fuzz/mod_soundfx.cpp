// The SoundFx loader and player over arbitrary bytes. An odd first byte
// loads the instruments through a loader that hands out slices of the
// input; an even one reads them from the stream.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common/stream.h"
#include "fuzz/amiga_fuzz.h"
#include "sound/mods/soundfx.h"

namespace {

const uint8_t *g_input;
size_t g_inputSize;

// A buffer whose size comes from the name's first character.
int8 *loadSlice(const char *name, uint32 *size) {
	const uint32 len = (uint32)(byte)name[0] * 7 % 700;
	if (len == 0)
		return 0;
	int8 *buf = (int8 *)malloc(len);
	for (uint32 i = 0; i < len; i++)
		buf[i] = g_inputSize ? (int8)g_input[i % g_inputSize] : 0;
	if (size)
		*size = len;
	return buf;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	installFuzzSystem();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	g_input = data;
	g_inputSize = size;
	FuzzInput input(data, size);
	const uint8 control = input.frontByte();
	const std::vector<byte> file = input.rest();
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	Audio::AudioStream *s = Audio::makeSoundFxStream(&in, (control & 1) ? loadSlice : 0, 4000, (control & 2) != 0);
	playSome(s);
	return 0;
}
