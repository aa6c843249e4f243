#ifndef FUZZ_LAYOUT_FUZZ_SYSTEM_H
#define FUZZ_LAYOUT_FUZZ_SYSTEM_H

// The little of a platform that layout evaluation asks for (the overlay's
// size), for the layout harnesses; everything else does nothing. A layout
// error jumps back to the harness instead of ending the process.

#include <setjmp.h>
#include <stdint.h>

#include "common/system.h"
#include "gui/eval.h"

class LayoutFuzzSystem : public OSystem {
public:
	LayoutFuzzSystem() : _overlayWidth(320), _overlayHeight(200) { g_system = this; }
	~LayoutFuzzSystem() { g_system = 0; }

	void setOverlaySize(int w, int h) { _overlayWidth = w; _overlayHeight = h; }

	const GraphicsMode *getSupportedGraphicsModes() const { return kModes; }
	int getDefaultGraphicsMode() const { return 0; }
	bool setGraphicsMode(int mode) { return true; }
	int getGraphicsMode() const { return 0; }
	void initSize(uint width, uint height) {}
	int16 getHeight() { return 200; }
	int16 getWidth() { return 320; }
	void setPalette(const byte *colors, uint start, uint num) {}
	void grabPalette(byte *colors, uint start, uint num) {}
	void copyRectToScreen(const byte *buf, int pitch, int x, int y, int w, int h) {}
	bool grabScreen(Graphics::Surface *surf) { return false; }
	void updateScreen() {}
	void setShakePos(int shakeOffset) {}
	void showOverlay() {}
	void hideOverlay() {}
	void clearOverlay() {}
	void grabOverlay(OverlayColor *buf, int pitch) {}
	void copyRectToOverlay(const OverlayColor *buf, int pitch, int x, int y, int w, int h) {}
	int16 getOverlayHeight() { return (int16)_overlayHeight; }
	int16 getOverlayWidth() { return (int16)_overlayWidth; }
	bool showMouse(bool visible) { return false; }
	void warpMouse(int x, int y) {}
	void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor, int cursorTargetScale) {}
	bool pollEvent(Common::Event &event) { return false; }
	uint32 getMillis() { return 0; }
	void delayMillis(uint msecs) {}
	Common::TimerManager *getTimerManager() { return 0; }
	MutexRef createMutex() { return 0; }
	void lockMutex(MutexRef mutex) {}
	void unlockMutex(MutexRef mutex) {}
	void deleteMutex(MutexRef mutex) {}
	Audio::Mixer *getMixer() { return 0; }
	int getOutputSampleRate() const { return 22050; }
	void quit() {}
	Common::SaveFileManager *getSavefileManager() { return 0; }

private:
	static const GraphicsMode kModes[];
	int _overlayWidth, _overlayHeight;
};

const OSystem::GraphicsMode LayoutFuzzSystem::kModes[] = {{"1x", "Normal", 0}, {0, 0, 0}};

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
