#ifndef FUZZ_LAYOUT_FUZZ_H
#define FUZZ_LAYOUT_FUZZ_H

// What the layout harnesses share: the kit's platform, whose overlay size
// layout evaluation asks for, and a layout error that goes back to the
// harness instead of ending the process. It unwinds as an exception, so
// that the frames it leaves free what they held and every input ends with
// the memory it started with (the fuzzer's leak check stays on).
//
//   TestSystem &sys = fuzzSystem();
//   LayoutErrorsReturn errorsReturn;
//   sys.setOverlaySize(640, 480);
//   try {
//       evaluate();
//   } catch (const LayoutErrorReturn &) {
//   }

#include "fuzz/fuzz_kit.h"
#include "gui/eval.h"

struct LayoutErrorReturn {};

inline void returnOnLayoutError(const char *) {
	throw LayoutErrorReturn();
}

// Installs the handler for its lifetime.
struct LayoutErrorsReturn {
	LayoutErrorsReturn() { GUI::setLayoutErrorHandler(returnOnLayoutError); }
	~LayoutErrorsReturn() { GUI::setLayoutErrorHandler(0); }
};

#endif
