#ifndef BENCH_BENCH_SYSTEM_H
#define BENCH_BENCH_SYSTEM_H

// A platform that does nothing, for benchmarks and fuzz harnesses: an output
// rate, a clock, real mutexes, no screen and no timer. It becomes g_system
// while it lives; harnesses that need more override the few calls they use.

#include "common/system.h"

#include <mutex>

class BenchSystem : public OSystem {
public:
	explicit BenchSystem(int outputRate) : _previous(g_system), _outputRate(outputRate) { g_system = this; }
	~BenchSystem() { g_system = _previous; }

	void setMixer(Audio::Mixer *mixer) { _mixer = mixer; }

	const GraphicsMode *getSupportedGraphicsModes() const {
		static const GraphicsMode modes[2] = {{"1x", "Normal", 0}, {0, 0, 0}};
		return modes;
	}
	int getDefaultGraphicsMode() const { return 0; }
	bool setGraphicsMode(int mode) { return mode == 0; }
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
	bool showMouse(bool visible) { return false; }
	void warpMouse(int x, int y) {}
	void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor,
	                    int cursorTargetScale) {}
	bool pollEvent(Common::Event &event) { return false; }
	uint32 getMillis() { return ++_millis; }
	void delayMillis(uint msecs) {}
	Common::TimerManager *getTimerManager() { return 0; }
	MutexRef createMutex() { return (MutexRef) new std::recursive_mutex(); }
	void lockMutex(MutexRef mutex) { ((std::recursive_mutex *)mutex)->lock(); }
	void unlockMutex(MutexRef mutex) { ((std::recursive_mutex *)mutex)->unlock(); }
	void deleteMutex(MutexRef mutex) { delete (std::recursive_mutex *)mutex; }
	Audio::Mixer *getMixer() { return _mixer; }
	int getOutputSampleRate() const { return _outputRate; }
	void quit() {}
	Common::SaveFileManager *getSavefileManager() { return 0; }

private:
	OSystem *_previous;
	int _outputRate;
	Audio::Mixer *_mixer = 0;
	uint32 _millis = 1;
};

#endif
