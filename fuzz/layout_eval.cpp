// The layout expression evaluator over arbitrary text. Each line is either
// "name=expression", which sets the variable, or an expression. The first
// two bytes choose the overlay size that "w" and "h" answer. Errors in an
// expression are expected; they must be reported, never read out of bounds.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "fuzz/layout_fuzz.h"
#include "gui/eval.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TestSystem &sys = fuzzSystem();
	LayoutErrorsReturn errorsReturn;
	FuzzInput input(data, size);
	if (size >= 2) {
		const int w = input.frontByte() * 4;
		sys.setOverlaySize(w, input.frontByte() * 4);
	}

	GUI::LayoutEvaluator evaluator;
	const std::string text = input.ConsumeRemainingBytesAsString();

	try {
		size_t start = 0;
		while (start <= text.size()) {
			size_t end = text.find('\n', start);
			if (end == std::string::npos)
				end = text.size();
			const std::string line = text.substr(start, end - start);
			const size_t equals = line.find('=');
			if (equals != std::string::npos && equals > 0) {
				const std::string name = line.substr(0, equals);
				const int value = evaluator.eval(line.substr(equals + 1).c_str(), "fuzz", name.c_str(), (int)equals + 1);
				if (value == GUI::kLayoutString)
					evaluator.setStringVar(name.c_str(), evaluator.getStringToken());
				else
					evaluator.setVar(name.c_str(), value);
			} else {
				evaluator.eval(line.c_str(), "fuzz", "line", 0);
			}
			start = end + 1;
		}
	} catch (const LayoutErrorReturn &) {
	}
	return 0;
}
