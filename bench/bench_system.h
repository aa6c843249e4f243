/*
 * Answers the OSystem calls with fixed values or no action, so engine code can run without a
 * window or a sound device. The harness supplies the output rate and, if needed, a mixer; both are
 * only handed back on request. Display calls drop their input, while the clock and the mutexes
 * keep working state.
 */
#ifndef BENCH_BENCH_SYSTEM_H
#define BENCH_BENCH_SYSTEM_H

// A platform that does nothing, for benchmarks and fuzz harnesses: an output
// rate, a clock, real mutexes, no screen and no timer. It becomes g_system
// while it lives; harnesses that need more override the few calls they use.

#include "common/system.h"

#include <mutex>

class BenchSystem : public OSystem {
public:
	// Instances have to end in the reverse order of their creation, since each puts back the
	// g_system it found. If an outer one ended first, the inner one would later restore a pointer
	// to a dead object.
	explicit BenchSystem(int outputRate) : _previous(g_system), _outputRate(outputRate) { g_system = this; }
	~BenchSystem() override { g_system = _previous; }

	void setMixer(Audio::Mixer *mixer) { _mixer = mixer; }

	const GraphicsMode *getSupportedGraphicsModes() const override {
		// Static, so the returned pointer stays valid; the entry with a null name ends the list.
		static const GraphicsMode modes[2] = {{"1x", "Normal", 0}, {0, 0, 0}};
		return modes;
	}
	int getDefaultGraphicsMode() const override { return 0; }
	bool setGraphicsMode(int mode) override { return mode == 0; }
	int getGraphicsMode() const override { return 0; }
	void initSize(uint width, uint height) override {}
	int16 getHeight() override { return 200; }
	int16 getWidth() override { return 320; }
	void setPalette(const byte *colors, uint start, uint num) override {}
	void grabPalette(byte *colors, uint start, uint num) override {}
	void copyRectToScreen(const byte *buf, int pitch, int x, int y, int w, int h) override {}
	bool grabScreen(Graphics::Surface *surf) override { return false; }
	void updateScreen() override {}
	void setShakePos(int shakeOffset) override {}
	void showOverlay() override {}
	void hideOverlay() override {}
	void clearOverlay() override {}
	void grabOverlay(OverlayColor *buf, int pitch) override {}
	void copyRectToOverlay(const OverlayColor *buf, int pitch, int x, int y, int w, int h) override {}
	bool showMouse(bool visible) override { return false; }
	void warpMouse(int x, int y) override {}
	void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor,
	                    int cursorTargetScale) override {}
	bool pollEvent(Common::Event &event) override { return false; }
	// Counts calls, not time: the first returns 2, and a loop polling for 10 ms to pass ends after
	// 10 more calls. delayMillis does not advance it.
	uint32 getMillis() override { return ++_millis; }
	void delayMillis(uint msecs) override {}
	Common::TimerManager *getTimerManager() override { return 0; }
	// Recursive, so a thread may lock again what it already holds. The caller owns the mutex until
	// deleteMutex.
	MutexRef createMutex() override { return (MutexRef) new std::recursive_mutex(); }
	void lockMutex(MutexRef mutex) override { ((std::recursive_mutex *)mutex)->lock(); }
	void unlockMutex(MutexRef mutex) override { ((std::recursive_mutex *)mutex)->unlock(); }
	void deleteMutex(MutexRef mutex) override { delete (std::recursive_mutex *)mutex; }
	Audio::Mixer *getMixer() override { return _mixer; }
	int getOutputSampleRate() const override { return _outputRate; }
	void quit() override {}
	Common::SaveFileManager *getSavefileManager() override { return 0; }

private:
	OSystem *_previous;
	int _outputRate;
	// Not owned; null until setMixer is called.
	Audio::Mixer *_mixer = 0;
	uint32 _millis = 1;
};

#endif
