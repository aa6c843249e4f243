// The XMIDI parser over arbitrary bytes.

#include "fuzz/midi_parser_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzMidiParser(MidiParser::createXMIDIParser(), data, size);
	return 0;
}
