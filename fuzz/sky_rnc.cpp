// The Sky RNC method 1 decoder over arbitrary streams: the first two bytes
// give the output's size. The decoder must stay inside both buffers and
// claim no more output than it has.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/sky/rnc.h"
#include "fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInput input(data, size);
	const uint16 outputSize = input.frontBE16();
	const std::vector<byte> stream = input.rest();
	std::vector<byte> output(outputSize);
	static Sky::RncDecoder *decoder = new Sky::RncDecoder();
	const int32 result = decoder->unpackM1(stream.data(), (uint32)stream.size(), output.data(), outputSize);
	fuzzCheck(result <= (int32)outputSize);
	fuzzCheck(result >= Sky::RncDecoder::kUnpackedCrcError);
	return 0;
}
