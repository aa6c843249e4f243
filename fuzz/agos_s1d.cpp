// The AGOS S1D song parser over arbitrary bytes (the first byte picks the
// parser's properties, the rest is the song after its size prefix).

#include "engines/agos/midiparser_s1d.h"
#include "fuzz/midi_parser_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzMidiParser(AGOS::createS1DParser(), data, size);
	return 0;
}
