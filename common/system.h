#ifndef COMMON_SYSTEM_H
#define COMMON_SYSTEM_H

#include "common/noncopyable.h"
#include "common/rect.h"
#include "common/types.h"

namespace Audio {
class Mixer;
}

namespace Graphics {
struct Surface;
}

namespace Common {
struct Event;
class EventManager;
class SaveFileManager;
class TimerManager;
}

// One overlay pixel in the backend's 16-bit format (565 unless the backend
// says otherwise). Declared signed; only the 16 bits matter, so convert to
// uint16 before doing arithmetic on it.
typedef int16 OverlayColor;

// The platform: everything reaches the machine through the one object of a
// subclass, g_system. All operations belong to the game thread, except
// getMillis and the four mutex operations, which the timer and audio
// threads call too.
class OSystem : Common::NonCopyable {
public:
	// One row of a graphics-mode table; a table ends with a row whose name
	// is null.
	struct GraphicsMode {
		const char *name;
		const char *description;
		int id;
	};

	enum Feature {
		kFeatureFullScreen = 0,
		kFeatureAspectCorrection = 1,
		kFeatureVirtualKeyboard = 2,
		kFeatureAutoDirtyRects = 3,
		kFeatureCursorPalette = 4,
		kFeatureIconify = 6,
		// Read-only: on while the program runs on a smartphone-class
		// handheld (a small screen, keypad only), where engines offer
		// their keypad answers.
		kFeatureSmartphoneDevice = 7
	};

	// An opaque handle of a backend mutex.
	typedef struct OpaqueMutex *MutexRef;

	virtual ~OSystem() {}

	// Starts the backend services once the configuration has been read.
	virtual void initBackend() {}

	virtual bool hasFeature(Feature f) { return false; }
	// Features the system does not support are ignored.
	virtual void setFeatureState(Feature f, bool enable) {}
	virtual bool getFeatureState(Feature f) { return false; }

	// Graphics modes. The table lives as long as the program.
	virtual const GraphicsMode *getSupportedGraphicsModes() const = 0;
	// The mode that "normal" and "default" stand for.
	virtual int getDefaultGraphicsMode() const = 0;
	// False for an id that is not in the table.
	virtual bool setGraphicsMode(int mode) = 0;
	// Selects a mode by its table name, ignoring case; "normal" and
	// "default" select the default mode. False for a null or unknown name.
	// A subclass that overrides setGraphicsMode(int) hides this overload:
	// call it through an OSystem pointer or add using OSystem::setGraphicsMode.
	bool setGraphicsMode(const char *name);
	virtual int getGraphicsMode() const = 0;

	// The size of the 8-bit game screen in pixels.
	virtual void initSize(uint width, uint height) = 0;
	// The number of kEventScreenChanged events delivered so far.
	virtual int getScreenChangeCount() const { return 0; }

	// Mode, size, aspect-ratio and full-screen changes made between these
	// two calls are applied together.
	virtual void beginGFXTransaction() {}
	virtual void endGFXTransaction() {}

	virtual int16 getHeight() = 0;
	virtual int16 getWidth() = 0;

	// Palette of the game screen, 4 bytes per entry (red, green, blue, and
	// one byte that setPalette ignores and grabPalette sets to 255). A new
	// palette shows at the next updateScreen.
	virtual void setPalette(const byte *colors, uint start, uint num) = 0;
	virtual void grabPalette(byte *colors, uint start, uint num) = 0;

	// Copies w x h 8-bit pixels (rows pitch bytes apart) to (x, y) on the
	// game screen. The rectangle must lie inside the screen.
	virtual void copyRectToScreen(const byte *buf, int pitch, int x, int y, int w, int h) = 0;
	// Copies the whole game screen into surf, (re)created at the screen size.
	virtual bool grabScreen(Graphics::Surface *surf) = 0;
	// The name some engines use for grabScreen; the caller frees the surface.
	bool grabRawScreen(Graphics::Surface *surf) { return grabScreen(surf); }
	virtual void clearScreen() {}
	// Shows what changed since the last update, with palette, shake,
	// overlay and cursor.
	virtual void updateScreen() = 0;
	// Shifts the game picture down by shakeOffset lines; the band above is
	// black.
	virtual void setShakePos(int shakeOffset) = 0;
	virtual void setFocusRectangle(const Common::Rect &rect) {}
	virtual void clearFocusRectangle() {}

	// The 16-bit overlay, the GUI's layer over the game screen.
	virtual void showOverlay() = 0;
	virtual void hideOverlay() = 0;
	// Fills the overlay with the current game picture, scaled.
	virtual void clearOverlay() = 0;
	// Pitches of overlay buffers count pixels, not bytes.
	virtual void grabOverlay(OverlayColor *buf, int pitch) = 0;
	// Copies pixels to the overlay, clipped to it.
	virtual void copyRectToOverlay(const OverlayColor *buf, int pitch, int x, int y, int w, int h) = 0;
	virtual int16 getOverlayHeight() { return getHeight(); }
	virtual int16 getOverlayWidth() { return getWidth(); }
	virtual int screenToOverlayX(int x) { return x; }
	virtual int screenToOverlayY(int y) { return y; }
	virtual int overlayToScreenX(int x) { return x; }
	virtual int overlayToScreenY(int y) { return y; }

	// Overlay colours; the base packs 565.
	virtual OverlayColor RGBToColor(uint8 r, uint8 g, uint8 b);
	virtual void colorToRGB(OverlayColor color, uint8 &r, uint8 &g, uint8 &b);
	virtual OverlayColor ARGBToColor(uint8 a, uint8 r, uint8 g, uint8 b);
	virtual void colorToARGB(OverlayColor color, uint8 &a, uint8 &r, uint8 &g, uint8 &b);

	// The mouse cursor. showMouse returns the previous visibility.
	virtual bool showMouse(bool visible) = 0;
	// Game-screen coordinates while the overlay is hidden, overlay ones
	// while it is shown.
	virtual void warpMouse(int x, int y) = 0;
	// w x h palette indices; keycolor is transparent. cursorTargetScale is
	// the screen scale the image was drawn for (1: game resolution).
	virtual void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY,
	                            byte keycolor = 255, int cursorTargetScale = 1) = 0;
	// Gives the cursor a palette of its own (4 bytes per entry) and uses it.
	virtual void setCursorPalette(const byte *colors, uint start, uint num) {}
	// True: the cursor uses the game palette; false: its own.
	virtual void disableCursorPalette(bool disable) {}

	// The next input event; false when none is waiting.
	virtual bool pollEvent(Common::Event &event) = 0;

	// Milliseconds since start; callable from any thread.
	virtual uint32 getMillis() = 0;
	virtual void delayMillis(uint msecs) = 0;

	virtual Common::TimerManager *getTimerManager() = 0;
	// The base creates one event manager on the first call (through
	// g_eventManagerFactory when it is set, else a DefaultEventManager bound
	// to this system) and hands it out for the rest of the run.
	virtual Common::EventManager *getEventManager();

	// Mutexes are recursive: the holding thread may lock again, and each
	// lock needs its unlock. Callable from any thread.
	virtual MutexRef createMutex() = 0;
	virtual void lockMutex(MutexRef mutex) = 0;
	virtual void unlockMutex(MutexRef mutex) = 0;
	virtual void deleteMutex(MutexRef mutex) = 0;

	virtual Audio::Mixer *getMixer() = 0;
	// Audio output rate in Hz.
	virtual int getOutputSampleRate() const = 0;

	// CD audio; positions and durations are frames of 1/75 s, numLoops < 0
	// repeats for ever.
	virtual bool openCD(int drive) { return false; }
	virtual bool isCDPlaying() { return false; }
	virtual void playCD(int track, int numLoops, int startFrame, int duration) {}
	virtual void stopCD() {}
	virtual void updateCD() {}

	// Shuts the backend down and ends the process. error() calls it too; the
	// process then ends with exit code 1 even when quit calls exit(0).
	virtual void quit() = 0;

	virtual void setWindowCaption(const char *caption) {}
	// Shows a short message to the user; the base runs
	// g_timedMessageRunner with the text for 1500 ms.
	virtual void displayMessageOnOSD(const char *msg);

	virtual Common::SaveFileManager *getSavefileManager() = 0;
};

// The platform; set by the program's entry point before anything else runs.
extern OSystem *g_system;

// Builds the event manager that OSystem::getEventManager hands out instead
// of the default one; null for the default.
typedef Common::EventManager *(*EventManagerFactory)(OSystem *boss);
extern EventManagerFactory g_eventManagerFactory;

// Shows msg in a dialog that closes itself after durationMillis and returns
// when it has closed. The GUI sets it; while it is unset the base
// displayMessageOnOSD shows nothing.
typedef void (*TimedMessageRunner)(const char *msg, uint32 durationMillis);
extern TimedMessageRunner g_timedMessageRunner;

#endif
