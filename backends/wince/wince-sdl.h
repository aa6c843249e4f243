#ifndef BACKENDS_WINCE_WINCE_SDL_H
#define BACKENDS_WINCE_WINCE_SDL_H

// The handheld system object: the SDL system with screen orientation,
// small-screen scalers, a toolbar band under the game picture, right clicks
// from double taps, a key-driven pointer and a per-game audio rate.

#include "backends/sdl/sdl_system.h"
#include "backends/wince/CEActionsHandheld.h"

#include "common/array.h"
#include "common/str.h"

namespace CEGUI {
class GUIElement;
class ToolbarHandler;
}

class DefaultTimerManager;

// Orientations of the device screen, also the values of "landscape".
enum {
	kOrientationPortrait = 0,
	kOrientationLandscape = 1,
	kOrientationInverseLandscape = 2
};

// The key actions and dialogs reach the handheld operations through the
// second base, without knowing the system class.
class OSystem_WINCE3 : public OSystem_SDL, public CEActionsHandheld {
public:
	OSystem_WINCE3();
	~OSystem_WINCE3() override;

	void initBackend() override;

	bool hasFeature(Feature f) override;
	void setFeatureState(Feature f, bool enable) override;
	bool getFeatureState(Feature f) override;

	const GraphicsMode *getSupportedGraphicsModes() const override;
	int getDefaultGraphicsMode() const override;
	bool setGraphicsMode(int mode) override;
	using OSystem_SDL::setGraphicsMode;

	void initSize(uint w, uint h) override;

	void copyRectToScreen(const byte *buf, int pitch, int x, int y, int w, int h) override;
	void showOverlay() override;
	void hideOverlay() override;
	void clearOverlay() override;
	void copyRectToOverlay(const OverlayColor *src, int pitch, int x, int y, int w, int h) override;

	void warpMouse(int x, int y) override;
	void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor,
	                    int cursorTargetScale) override;

	bool pollEvent(Common::Event &event) override;

	int getOutputSampleRate() const override;
	bool openCD(int drive) override;
	void quit() override;
	void setWindowCaption(const char *caption) override;
	bool setSoundCallback(SoundProc proc, void *param) override;

	void addDirtyRect(int x, int y, int w, int h, bool realCoordinates = false) override;
	void drawMouse() override;
	void undrawMouse() override;
	void blitCursor() override;
	void fillMouseEvent(Common::Event &event, int x, int y) override;
	void internUpdateScreen() override;
	void loadGFXMode() override;
	void unloadGFXMode() override;
	void hotswapGFXMode() override;
	bool saveScreenshot(const char *filename) override;

	// Operations of the key actions and the toolbar.
	void swapPanelVisibility() override;
	void swapPanel() override;
	void swapKeyboardPanel() override;
	void swapZoomUp() override;
	void swapZoomDown() override;
	void rotateScreen() override;
	void swapSound() override;
	void addLeftClick(bool pushed) override;
	void addRightClick(bool pushed) override;
	void swapMouseVisibility() override;
	void swapFreeLook() override;
	void moveCursorUp() override;
	void moveCursorDown() override;
	void moveCursorLeft() override;
	void moveCursorRight() override;
	void switchZone() override;

	Common::String deviceKeyName(int keyCode) override;
	int deviceScreenWidth() override;
	int deviceScreenHeight() override;
	int deviceStartScreenWidth() override;
	int deviceStartScreenHeight() override;

	// True on a small-screen device (narrower than 240 pixels, or a
	// SmartPhone platform); the fatal-error path skips the console there.
	static bool isSmartphone();
	static int getScreenWidth();
	static int getScreenHeight();
	static void initScreenInfos();

	// Converted into one static buffer, valid until the next call.
	static const wchar_t *toWide(const char *text);

	// The timer callback: one tick of the timer manager.
	static Uint32 timerCallback(Uint32 interval);

	// The audio callback: the mixer's fill, then silence while sound is off.
	static void soundCallback(void *param, byte *buf, int len);

	void loadDeviceConfiguration();
	void loadIntSetting(const char *key, int &variable, int defaultValue);

	// Per-game choices made when a window caption is set.
	void computeSampleRate();
	bool hasOggTracks();
	void checkMappings();

	// The master sound switch, bound to the toolbar's "Sound" item.
	static bool _soundOn;

	// Orientation chosen through the toolbar's "Orientation" item.
	int _pendingOrientation;

	CEGUI::ToolbarHandler *toolbar() { return _toolbar; }

	// Standard output and error reopened as "zivezez_stdout.txt" and
	// "zivezez_stderr.txt" in the program's directory; closed (and, at the
	// default debug level after a normal end, deleted) by quit.
	static void openLogFiles();
	static void closeLogFiles(bool remove);
	static const char *stdoutLogName();
	static const char *stderrLogName();

protected:
	// Scalers and factors of the choice for the current game and screen.
	bool chooseScaler();
	// The factor of a base scaler, or 1x when its picture would fit the
	// device neither way.
	void setBaseScaleFactor(int factor);
	void initPanels();
	void addKeyboardPanel();

	void moveCursor(int x, int y);
	void retrieveMousePosition(int &x, int &y);
	void initZones();
	void drawMouseInSurface();
	void internDrawToolbarMouse(SDL_Surface *surf, bool draw);
	uint16 mapKey(SDLKey key, SDLMod mod, Uint16 unicode);
	int readOrientation();
	// Output coordinates to the device's, clamped at 0.
	static void outputToDevice(int x, int y, int &dx, int &dy);
	void pushPointerMotion(int x, int y);
	// Moves the pointer by the step that the repeats of the held key ask for.
	void moveCursorBy(int dx, int dy, bool vertical);
	bool zoomActive() const;
	// Switches one half-screen zoom, leaving or taking over from the other.
	void swapZoom(bool &thisZoom, bool &otherZoom);
	// Leaves a zoom: the toolbar as it was before, the whole picture again.
	void endZoom();
	void addToolbarDirtyRect();

	// The key actions of the device: true when the key performed an action.
	// The action set lives in its own files; these are the only places that
	// reach it.
	virtual bool performMappedKey(int key, bool pushed);
	virtual bool keyMappingActive();
	void initActions();
	// The game-start check's dialogs: the key-mapping dialog under a title,
	// run modally, and a message with an "OK" button.
	virtual void runMappingDialog(const char *title);
	virtual void showMappingMessage(const char *text);
	// Runs the mapping dialog until the action has a key, with the reminder
	// after each run that left it without one.
	void requireMapping(int action, const char *title, const char *reminder);
	void prepareDialogScreen();

	// The toolbar's operations used here.
	void toolbarCreate();
	void toolbarDestroy();
	bool toolbarVisible();
	void toolbarSetVisible(bool visible);
	Common::String toolbarActiveName();
	void toolbarSetActive(const char *name);
	void toolbarForceRedraw();
	bool toolbarRedrawNeeded();
	bool toolbarAction(int x, int y, bool pushed);
	bool toolbarDraw(SDL_Surface *surf, SDL_Rect *rect);
	void toolbarSetOffset(int offset);
	int toolbarOffset();
	void toolbarBuildMainPanel();

	// Made with the system object and destroyed with it.
	CEGUI::ToolbarHandler *_toolbar;
	SDL_Surface *_toolbarLow;
	SDL_Surface *_toolbarHigh;
	bool _toolbarHighValid;
	uint16 _sampleRate;
	bool _freeLookMode;
	bool _cursorForcedHidden;
	bool _panelShown;
	bool _keyboardFeatureOn;
	bool _panelsBuilt;
	int _orientation;
	Common::String _panelBeforeKeyboard;
	bool _panelShownBeforeZoom;
	bool _zoomTop, _zoomBottom;
	bool _rightClickPending;
	bool _pointerDrivenByKeys;
	int _scaleXMul, _scaleXDiv, _scaleYMul, _scaleYDiv;
	SDL_Rect _updateRects[kMaxDirtyRects];
	int _numUpdateRects;
	bool _scalingChanged;
	bool _hasFocus;
	int _firstTapX, _firstTapY;
	uint32 _firstTapTime;
	int _cursorHotX, _cursorHotY;
	uint16 *_cursorBackground;
	uint16 *_toolbarCursorBackground;
	uint16 _cursorBackgroundSide;
	int _heldKey, _heldKeyRepeats;
	uint32 _heldKeyTime;
	int _repeatTrigger, _repeatX, _repeatY;
	int _stepX1, _stepX2, _stepX3, _stepY1, _stepY2, _stepY3;
	int _zonePointX[3], _zonePointY[3], _currentZone;

	bool _cursorDrawn;

	// The panels and items of the toolbar, which its handler does not own.
	Common::Array<CEGUI::GUIElement *> _toolbarElements;

	static bool _isSmartphonePlatform;
	static bool _smallScreenDevice;
	static SoundProc _mixerFillProc;
	static int _deviceScreenWidth, _deviceScreenHeight;
	static bool _overlayShownBefore;
	static DefaultTimerManager *_timerManager;
};

OSystem_WINCE3 *OSystem_WINCE3_create();

#endif
