#ifndef TEST_SUPPORT_TEST_SYSTEM_H
#define TEST_SUPPORT_TEST_SYSTEM_H

// A headless OSystem for tests: an in-memory 8-bit game screen with its
// palette, a 16-bit overlay, the cursor state, a manual clock, a scripted
// event queue and real recursive mutexes. Nothing sleeps and nothing opens a
// window.
//
//   TestSystem sys(320, 200);          // becomes g_system until destroyed
//   sys.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
//   sys.advanceMillis(100);            // time passes only when told
//   sys.getTimerManager()->installTimerProc(proc, 10000, &data);
//   sys.tickTimers(50);                // 50 ms of 10 ms timer ticks
//   EXPECT_EQ(7, sys.screenPixel(10, 20));
//
// The same system stands in for benchmarks and fuzz harnesses, with the
// options for what they need otherwise:
//
//   TestSystem::Options o;
//   o.trapOnQuit = true;                 // a fatal error stops the fuzzer there
//   o.millisPerScreenUpdate = 1;         // time passes by itself
//   TestSystem sys(o);
//   sys.setDelayHook([&](uint ms) { ... });  // after every wait
//
// What the interface leaves to a backend:
// - The constructor stores the previous g_system and installs this one; the
//   destructor puts the previous one back. Create at most one at a time.
//   A system a test folder keeps for all its tests calls makeCurrent at the
//   start of each test, so that it is g_system again after another test's
//   system took its place.
// - copyRectToScreen outside the screen is a fatal error, as on a real
//   backend; copyRectToOverlay clips.
// - The overlay has the screen's size unless setOverlaySize says otherwise;
//   showOverlay and clearOverlay fill it with the game picture through the
//   palette (565, nearest pixel when the sizes differ).
// - Graphics modes: "1x" (id 0, the default), "2x" (1), "3x" (2).
// - Every feature exists; setFeatureState stores the state.
// - getTimerManager hands out a DefaultTimerManager owned by the system
//   (created on first use) unless setTimerManager gave another one.
//   tickTimers and delayMillis drive it like the backend's 10 ms timer
//   thread, on the calling thread.
// - getEventManager returns what setEventManager gave, else an event
//   manager of this system's own (made as the base makes the program-wide
//   one, on first use), so that every system of a test program gets its
//   own events and its own quit state.
// - getMixer and getSavefileManager return what their setters gave (null at
//   first); the system never deletes them.
// - pollEvent writes only the fields of the event's type (the type, kbd for
//   key events, mouse for mouse events), as a backend does.
// - getScreenChangeCount counts the kEventScreenChanged events delivered.
// - quit counts the calls, runs the quit hook and returns, so that tests go
//   on; error() still ends the process with exit code 1 after it. With
//   trapOnQuit it stops the process on the spot instead.
// - delayMillis ticks the timers (unless runTimersOnDelay is off), then
//   runs the delay hook with the milliseconds waited.
// - openCD answers setCDAvailable and keeps the drive asked for (-1: none
//   yet); playCD and stopCD record the last call.

#include "common/events.h"
#include "common/system.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DefaultTimerManager;

class TestSystem : public OSystem {
public:
	struct CursorState {
		bool visible = false;
		std::vector<byte> image;  // w * h palette indices
		uint w = 0, h = 0;
		int hotspotX = 0, hotspotY = 0;
		byte keycolor = 255;
		int targetScale = 1;
		// 256 entries of 4 bytes, as setCursorPalette received them.
		std::vector<byte> palette = std::vector<byte>(256 * 4, 0);
		bool paletteDisabled = true;
		int x = 0, y = 0;  // last warpMouse
	};

	struct CDState {
		bool playing = false;
		int track = 0, numLoops = 0, startFrame = 0, duration = 0;
		int playCount = 0, stopCount = 0;
	};

	struct Options {
		int width = 320, height = 200;
		// Stop the process (a trap) on quit: a fuzzer keeps the input and the
		// stack of the fatal error that asked for it.
		bool trapOnQuit = false;
		// The milliseconds each getMillis and each updateScreen move the
		// clock, for code that waits by reading the clock or by drawing.
		uint32 millisPerClockRead = 0;
		uint32 millisPerScreenUpdate = 0;
		// The milliseconds a pollEvent that finds no event moves the clock,
		// for code that polls until a time without sleeping.
		uint32 millisPerEmptyPoll = 0;
		// The least a delayMillis moves the clock (a wait of 0 ms too).
		uint32 minimumDelayMillis = 0;
		// Whether delayMillis runs the system's own timer manager.
		bool runTimersOnDelay = true;
	};

	TestSystem(int width = 320, int height = 200);
	explicit TestSystem(const Options &options);
	~TestSystem() override;

	// Becomes g_system (again), without touching the system it replaced.
	void makeCurrent() { g_system = this; }

	// The manual clock.
	void setMillis(uint32 ms) { _millis = ms; }
	// As Options::millisPerClockRead, from now on.
	void setMillisPerClockRead(uint32 ms) { _options.millisPerClockRead = ms; }
	// As Options::millisPerEmptyPoll, from now on.
	void setMillisPerEmptyPoll(uint32 ms) { _options.millisPerEmptyPoll = ms; }
	void advanceMillis(uint32 ms) { _millis += ms; }
	// Advances the clock by ms in steps of at most 10 ms and runs the timer
	// manager's tick after each step, as the backend's timer thread would.
	void tickTimers(uint32 ms);

	// The scripted event queue, delivered in order by pollEvent.
	void pushEvent(const Common::Event &event) { _events.push_back(event); }
	size_t pendingEventCount() const { return _events.size(); }
	// For another game on the same system, once the last one has ended: the
	// events waiting go, the system's own event manager (with its quit
	// state) is made anew on next use, and the clock is back at 0.
	void startOver();
	static Common::Event keyDown(int keycode, uint16 ascii, byte flags = 0);
	static Common::Event keyUp(int keycode, uint16 ascii, byte flags = 0);
	static Common::Event mouseEvent(Common::EventType type, int16 x, int16 y);
	static Common::Event simpleEvent(Common::EventType type);

	// The game screen and its palette.
	const byte *screen() const { return _screen.data(); }
	byte screenPixel(int x, int y) const { return _screen[y * _width + x]; }
	// 256 entries of red, green, blue and 255.
	const byte *palette() const { return _palette.data(); }
	int updateScreenCount() const { return _updateCount; }
	int shakePos() const { return _shakePos; }
	bool hasFocusRectangle() const { return _hasFocusRect; }
	const Common::Rect &focusRectangle() const { return _focusRect; }
	int transactionDepth() const { return _transactionDepth; }

	// The overlay.
	void setOverlaySize(int width, int height);
	bool overlayVisible() const { return _overlayVisible; }
	OverlayColor overlayPixel(int x, int y) const { return _overlay[y * _overlayWidth + x]; }

	const CursorState &cursor() const { return _cursor; }
	const CDState &cd() const { return _cd; }
	void setCDAvailable(bool available) { _cdAvailable = available; }
	int openedCDDrive() const { return _openedCDDrive; }

	// Hooks for drivers and harnesses; an empty function removes one.
	void setDelayHook(std::function<void(uint msecs)> hook) { _delayHook = std::move(hook); }
	void setQuitHook(std::function<void()> hook) { _quitHook = std::move(hook); }
	// After every screen update.
	void setUpdateHook(std::function<void()> hook) { _updateHook = std::move(hook); }
	// At every showMouse, with the visibility asked for.
	void setShowMouseHook(std::function<void(bool visible)> hook) { _showMouseHook = std::move(hook); }

	// What the system was told.
	int quitCount() const { return _quitCount; }
	const std::string &windowCaption() const { return _caption; }
	const std::vector<std::string> &osdMessages() const { return _osdMessages; }

	// Managers handed out; the system never deletes these.
	void setMixer(Audio::Mixer *mixer) { _mixer = mixer; }
	void setSavefileManager(Common::SaveFileManager *manager) { _saveFileManager = manager; }
	void setTimerManager(Common::TimerManager *manager) { _timerManager = manager; }
	void setEventManager(Common::EventManager *manager) { _eventManager = manager; }
	void setOutputSampleRate(int rate) { _outputRate = rate; }

	// Mutexes created and not yet deleted, and locks not yet unlocked.
	int liveMutexCount() const { return _liveMutexes; }
	int heldLockCount() const { return _heldLocks; }

	// OSystem
	bool hasFeature(Feature f) override { return true; }
	void setFeatureState(Feature f, bool enable) override { _features[f] = enable; }
	bool getFeatureState(Feature f) override;

	const GraphicsMode *getSupportedGraphicsModes() const override;
	int getDefaultGraphicsMode() const override { return 0; }
	using OSystem::setGraphicsMode;
	bool setGraphicsMode(int mode) override;
	int getGraphicsMode() const override { return _graphicsMode; }

	void initSize(uint width, uint height) override;
	int getScreenChangeCount() const override { return _screenChangeCount; }
	void beginGFXTransaction() override { _transactionDepth++; }
	void endGFXTransaction() override { _transactionDepth--; }
	int16 getHeight() override { return (int16)_height; }
	int16 getWidth() override { return (int16)_width; }

	void setPalette(const byte *colors, uint start, uint num) override;
	void grabPalette(byte *colors, uint start, uint num) override;
	void copyRectToScreen(const byte *buf, int pitch, int x, int y, int w, int h) override;
	bool grabScreen(Graphics::Surface *surf) override;
	void clearScreen() override;
	void updateScreen() override;
	void setShakePos(int shakeOffset) override { _shakePos = shakeOffset; }
	void setFocusRectangle(const Common::Rect &rect) override;
	void clearFocusRectangle() override { _hasFocusRect = false; }

	void showOverlay() override;
	void hideOverlay() override { _overlayVisible = false; }
	void clearOverlay() override;
	void grabOverlay(OverlayColor *buf, int pitch) override;
	void copyRectToOverlay(const OverlayColor *buf, int pitch, int x, int y, int w, int h) override;
	int16 getOverlayHeight() override { return (int16)_overlayHeight; }
	int16 getOverlayWidth() override { return (int16)_overlayWidth; }

	bool showMouse(bool visible) override;
	void warpMouse(int x, int y) override;
	void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY,
	                            byte keycolor = 255, int cursorTargetScale = 1) override;
	void setCursorPalette(const byte *colors, uint start, uint num) override;
	void disableCursorPalette(bool disable) override { _cursor.paletteDisabled = disable; }

	bool pollEvent(Common::Event &event) override;
	uint32 getMillis() override { return _millis += _options.millisPerClockRead; }
	void delayMillis(uint msecs) override;
	Common::TimerManager *getTimerManager() override;
	Common::EventManager *getEventManager() override;

	MutexRef createMutex() override;
	void lockMutex(MutexRef mutex) override;
	void unlockMutex(MutexRef mutex) override;
	void deleteMutex(MutexRef mutex) override;

	Audio::Mixer *getMixer() override { return _mixer; }
	int getOutputSampleRate() const override { return _outputRate; }

	bool openCD(int drive) override {
		_openedCDDrive = drive;
		return _cdAvailable;
	}
	bool isCDPlaying() override { return _cd.playing; }
	void playCD(int track, int numLoops, int startFrame, int duration) override;
	void stopCD() override;

	void quit() override;
	void setWindowCaption(const char *caption) override { _caption = caption ? caption : ""; }
	void displayMessageOnOSD(const char *msg) override { _osdMessages.push_back(msg ? msg : ""); }
	Common::SaveFileManager *getSavefileManager() override { return _saveFileManager; }

private:
	void fillOverlayFromScreen();

	OSystem *_previousSystem;
	Options _options;
	std::function<void(uint)> _delayHook;
	std::function<void()> _quitHook;
	std::function<void()> _updateHook;
	std::function<void(bool)> _showMouseHook;

	std::atomic<uint32> _millis;
	std::deque<Common::Event> _events;
	int _screenChangeCount = 0;

	int _width = 0, _height = 0;
	std::vector<byte> _screen;
	std::vector<byte> _palette;
	int _updateCount = 0;
	int _shakePos = 0;
	bool _hasFocusRect = false;
	Common::Rect _focusRect;
	int _transactionDepth = 0;
	int _graphicsMode = 0;
	std::map<int, bool> _features;

	bool _overlaySizeFixed = false;
	int _overlayWidth = 0, _overlayHeight = 0;
	std::vector<OverlayColor> _overlay;
	bool _overlayVisible = false;

	CursorState _cursor;
	CDState _cd;
	bool _cdAvailable = false;
	int _openedCDDrive = -1;

	int _quitCount = 0;
	std::string _caption;
	std::vector<std::string> _osdMessages;

	Audio::Mixer *_mixer = nullptr;
	Common::SaveFileManager *_saveFileManager = nullptr;
	Common::TimerManager *_timerManager = nullptr;
	Common::EventManager *_eventManager = nullptr;
	std::unique_ptr<DefaultTimerManager> _ownTimerManager;
	std::unique_ptr<Common::EventManager> _ownEventManager;
	int _outputRate = 22050;

	std::atomic<int> _liveMutexes;
	std::atomic<int> _heldLocks;
};

#endif
