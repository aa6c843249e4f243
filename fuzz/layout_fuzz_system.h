#ifndef FUZZ_LAYOUT_FUZZ_SYSTEM_H
#define FUZZ_LAYOUT_FUZZ_SYSTEM_H

// The little of a platform that layout evaluation asks for (the overlay's
// size), for the layout harnesses; everything else does nothing, as in the
// benchmarks' platform. A layout error jumps back to the harness instead of
// ending the process.

#include <setjmp.h>
#include <stdint.h>

#include "bench/bench_system.h"
#include "gui/eval.h"

class LayoutFuzzSystem : public BenchSystem {
public:
	LayoutFuzzSystem() : BenchSystem(22050), _overlayWidth(320), _overlayHeight(200) {}

	void setOverlaySize(int w, int h) { _overlayWidth = w; _overlayHeight = h; }

	int16 getOverlayHeight() override { return (int16)_overlayHeight; }
	int16 getOverlayWidth() override { return (int16)_overlayWidth; }

private:
	int _overlayWidth, _overlayHeight;
};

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
