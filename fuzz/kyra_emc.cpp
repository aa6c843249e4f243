// EMC scripts over arbitrary bytes: the input is the byte code of one
// module (ORDR from the first bytes, then DATA, then TEXT strings), and
// every function in its table runs for a bounded number of steps without
// game functions (a script could otherwise wait for a key for ever).
// Nothing may read or write outside the module or the run state.
//
// Words that would name commands 19 to 31 lose bit 12.
//
// Layout: ORDR count (1 byte), ORDR words (big-endian), DATA word count
// (1 byte), DATA words, then the rest as NUL-separated TEXT strings.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "engines/kyra/script.h"
#include "fuzz/kyra_fuzz_engine.h"
#include "test/engines/kyra/emc_writer.h"

namespace {

std::vector<uint16> wordsFrom(FuzzInput &input, size_t count) {
	std::vector<uint16> words;
	for (size_t i = 0; i < count && input.remaining_bytes() >= 2; ++i) {
		const std::vector<uint8_t> b = input.ConsumeBytes<uint8_t>(2);
		words.push_back((uint16)((b[0] << 8) | b[1]));
	}
	return words;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Kyra::KyraEngine &engine = kyraFuzzEngine();
	FuzzInput input(data, size);
	EmcFile file;
	file.ordr = wordsFrom(input, input.frontByte() % 16 + 1);
	file.data = wordsFrom(input, input.frontByte() + 1);
	// Commands 19 to 31 stop the game by design; a jump may land on any
	// word, operands too, so no word may hold one.
	for (uint16 &w : file.data)
		if (!(w & 0x8000) && ((w >> 8) & 0x1F) > 18)
			w &= ~0x1000;
	const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
	std::string current;
	for (uint8_t c : rest) {
		if (c) {
			current += (char)c;
		} else {
			file.text.push_back(current);
			current.clear();
		}
	}
	const std::vector<byte> bytes = file.bytes();

	Kyra::ScriptInterpreter &si = *engine.scriptInterpreter();
	Kyra::ScriptModule module = {};
	si.loadFromBuffer("FUZZ.EMC", bytes.data(), (uint32)bytes.size(), &module, nullptr);
	Kyra::ScriptRunState state = {};
	for (size_t function = 0; function < file.ordr.size(); ++function) {
		si.initState(&state, &module);
		if (!si.startFunction(&state, (int)function))
			continue;
		for (int steps = 0; si.isRunning(&state) && steps < 2000; ++steps)
			si.step(&state);
		fuzzCheck(state.ip == Kyra::kScriptEnded || (state.ip >= 0 && state.ip <= 0xFFFF));
		for (int n = 0; n < 4; ++n) {
			const char *s = Kyra::ScriptInterpreter::stackPosString(&state, n);
			fuzzCheck(s && strlen(s) < bytes.size());
		}
	}
	si.unload(&module);
	return 0;
}
