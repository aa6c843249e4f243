#ifndef FUZZ_LAYOUT_FUZZ_H
#define FUZZ_LAYOUT_FUZZ_H

// What the layout harnesses share: the kit's platform, whose overlay size
// layout evaluation asks for, and a layout error that jumps back to the
// harness instead of ending the process.
//
//   TestSystem &sys = fuzzSystem();
//   GUI::setLayoutErrorHandler(jumpOnLayoutError);
//   sys.setOverlaySize(640, 480);
//   if (setjmp(g_layoutErrorJump) == 0)
//       evaluate();

#include <setjmp.h>

#include "fuzz/fuzz_kit.h"

// Where a layout error returns to: the harness's setjmp.
inline jmp_buf &layoutErrorJump() {
	static jmp_buf jump;
	return jump;
}
#define g_layoutErrorJump (layoutErrorJump())

inline void jumpOnLayoutError(const char *message) {
	longjmp(g_layoutErrorJump, 1);
}

#endif
