#ifndef BACKENDS_SDL_SDL_SYSTEM_H
#define BACKENDS_SDL_SDL_SYSTEM_H

#include <SDL.h>

#include "common/system.h"
#include "graphics/scaler.h"

namespace Audio {
class Mixer;
}

namespace Common {
class SaveFileManager;
class TimerManager;
}

// Ids of the rows of the graphics-mode table, in table order.
enum {
	kGfxMode1x = 0,
	kGfxMode2x = 1,
	kGfxMode3x = 2,
	kGfxMode2xSaI = 3,
	kGfxModeSuper2xSaI = 4,
	kGfxModeSuperEagle = 5,
	kGfxModeAdvMame2x = 6,
	kGfxModeAdvMame3x = 7,
	kGfxModeHQ2x = 8,
	kGfxModeHQ3x = 9,
	kGfxModeTV2x = 10,
	kGfxModeDotMatrix = 11,
	kGfxModeCount = 12
};

enum {
	kScalerFamilyCount = 8
};

// The platform interface over SDL 1.2. Written to be derived from: a port's
// system class replaces some of the operations and reuses the rest, and the
// class itself calls its own hooks (below) through the virtual table.
// Locks a surface for direct pixel access; a lock that fails leaves no
// pixels to draw into and is fatal.
void lockSurface(SDL_Surface *surface);

class OSystem_SDL : public OSystem {
public:
	OSystem_SDL();
	~OSystem_SDL() override;

	void initBackend() override;

	bool hasFeature(Feature f) override;
	void setFeatureState(Feature f, bool enable) override;
	bool getFeatureState(Feature f) override;

	const GraphicsMode *getSupportedGraphicsModes() const override;
	int getDefaultGraphicsMode() const override;
	bool setGraphicsMode(int mode) override;
	using OSystem::setGraphicsMode;
	int getGraphicsMode() const override;

	void initSize(uint w, uint h) override;
	int getScreenChangeCount() const override;

	void beginGFXTransaction() override;
	void endGFXTransaction() override;

	int16 getHeight() override;
	int16 getWidth() override;

	void setPalette(const byte *colors, uint start, uint num) override;
	void grabPalette(byte *colors, uint start, uint num) override;
	void copyRectToScreen(const byte *buf, int pitch, int x, int y, int w, int h) override;
	bool grabScreen(Graphics::Surface *surf) override;
	void clearScreen() override;
	void updateScreen() override;
	void setShakePos(int shakeOffset) override;

	void showOverlay() override;
	void hideOverlay() override;
	void clearOverlay() override;
	void grabOverlay(OverlayColor *buf, int pitch) override;
	void copyRectToOverlay(const OverlayColor *buf, int pitch, int x, int y, int w, int h) override;
	int16 getOverlayHeight() override;
	int16 getOverlayWidth() override;

	OverlayColor RGBToColor(uint8 r, uint8 g, uint8 b) override;
	void colorToRGB(OverlayColor color, uint8 &r, uint8 &g, uint8 &b) override;

	bool showMouse(bool visible) override;
	void warpMouse(int x, int y) override;
	void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor, int cursorTargetScale) override;
	void setCursorPalette(const byte *colors, uint start, uint num) override;
	void disableCursorPalette(bool disable) override;

	bool pollEvent(Common::Event &event) override;

	uint32 getMillis() override;
	void delayMillis(uint msecs) override;
	Common::TimerManager *getTimerManager() override;

	MutexRef createMutex() override;
	void lockMutex(MutexRef mutex) override;
	void unlockMutex(MutexRef mutex) override;
	void deleteMutex(MutexRef mutex) override;

	Audio::Mixer *getMixer() override;
	int getOutputSampleRate() const override;

	bool openCD(int drive) override;
	bool isCDPlaying() override;
	void playCD(int track, int numLoops, int startFrame, int duration) override;
	void stopCD() override;
	void updateCD() override;

	void quit() override;
	void setWindowCaption(const char *caption) override;
	Common::SaveFileManager *getSavefileManager() override;

	// The audio callback fills len bytes of signed 16-bit stereo samples.
	typedef void (*SoundProc)(void *param, byte *buf, int len);

	// Opens the audio output at the configured rate and starts it; false
	// when no output could be opened.
	virtual bool setSoundCallback(SoundProc proc, void *param);

	virtual void addDirtyRect(int x, int y, int w, int h, bool realCoordinates = false);
	virtual void drawMouse();
	virtual void undrawMouse();
	virtual void blitCursor();
	virtual void fillMouseEvent(Common::Event &event, int x, int y);
	virtual void internUpdateScreen();
	virtual void loadGFXMode();
	virtual void unloadGFXMode();
	virtual void hotswapGFXMode();
	virtual bool saveScreenshot(const char *filename);
	// Lets a derived class turn a key event into an event of its own.
	virtual bool remapKey(SDL_Event &ev, Common::Event &event);

protected:
	static const int s_gfxModeSwitchTable[kScalerFamilyCount][4];

	enum {
		kTransactionNone = 0,
		kTransactionCommit = 1,
		kTransactionActive = 2
	};

	enum {
		kMaxDirtyRects = 100
	};

	// Bits of _modeFlags.
	enum {
		kModeFlagAutoDirtyRects = 1 << 0,
		kModeFlagWidenDirtyRects = 1 << 1
	};

	struct TransactionDetails {
		int mode;
		bool modeChanged;
		int w;
		int h;
		bool sizeChanged;
		bool fs;
		bool fsChanged;
		bool ar;
		bool arChanged;
		bool needHotswap;
		bool needUpdatescreen;
		bool needUnload;
	};

	// A pointer moved by the joystick axes in steps, in output pixels.
	struct KeyboardMouseState {
		int16 x, y;
		int16 x_vel, y_vel;
		int16 x_max, y_max;
		int16 x_down_count, y_down_count;
		uint32 last_time, delay_time;
		uint32 x_down_time, y_down_time;
	};

	struct MousePos {
		int16 x, y;
		int16 w, h;
		int16 hotX, hotY;
		int16 rW, rH;
		int16 rHotX, rHotY;
		int16 vW, vH;
		int16 vHotX, vHotY;
	};

	struct BackupRect {
		int16 x, y;
		uint16 w, h;
	};

	bool _inited;

	SDL_Surface *_hwscreen;
	SDL_Surface *_screen;
	int _screenWidth, _screenHeight;
	SDL_Surface *_tmpscreen;
	SDL_Surface *_tmpscreen2;
	SDL_Surface *_overlayscreen;
	int _overlayWidth, _overlayHeight;
	bool _overlayVisible;

	int _samplesPerSec;

	SDL_CD *_cdrom;
	int _cdTrack, _cdNumLoops, _cdStartFrame, _cdDuration;
	uint32 _cdEndTime, _cdStopTime;

	TransactionDetails _transactionDetails;

	bool _forceFull;
	ScalerFunction _scalerProc;
	int _scalerType;
	int _scaleFactor;
	int _mode;
	int _transactionMode;
	bool _fullscreen;
	int _modeFlags;
	bool _modeChanged;
	int _screenChangeCount;
	bool _adjustAspectRatio;

	SDL_Rect _dirtyRectList[kMaxDirtyRects];
	int _numDirtyRects;

	uint32 *_dirtyChecksums;
	bool _cksumValid;
	int _cksumNum;

	KeyboardMouseState _km;

	bool _mouseVisible;
	byte *_mouseData;
	BackupRect _mouseBackup;
	MousePos _mouseCurState;
	byte _mouseKeyColor;
	int _cursorTargetScale;
	bool _cursorPaletteDisabled;
	SDL_Surface *_mouseOrigSurface;
	SDL_Surface *_mouseSurface;

	SDL_Joystick *_joystick;

	int _currentShakePos;
	int _newShakePos;

	SDL_Color *_currentPalette;
	uint _paletteDirtyStart, _paletteDirtyEnd;
	SDL_Color *_cursorPalette;

	MutexRef _graphicsMutex;

	Common::SaveFileManager *_savefile;
	Audio::Mixer *_mixer;
	SDL_TimerID _timerID;
	Common::TimerManager *_timer;

	// The full-screen and aspect-ratio switches behind setFeatureState.
	void setFullscreenMode(bool enable);
	void setAspectRatioCorrection(bool enable);

	void makeChecksums(const byte *buf);
	void addDirtyRgnAuto(const byte *buf);

	// Lines shown for a game screen of height h, with the aspect correction on.
	int effectiveScreenHeight() const;

	void setMousePos(int x, int y);
	void toggleMouseGrab();
	void handleKeyboardMouse();
	void handleScalerHotkeys(const SDL_KeyboardEvent &key);
	static uint16 mapKey(SDLKey key, SDLMod mod, Uint16 unicode);
	static byte convertModifiers(SDLMod mod);

	void takeScreenshot();
	// Length of a track of the open disc in milliseconds, 0 for no such track.
	uint32 cdTrackMillis(int track) const;
	void setupIcon();

	// Scales w x h source pixels into the dstW x dstH output area with the
	// given scaler (factor 1 to 3, or 0 for scale1o5x). Where the scaler's
	// preconditions do not hold (a one-row cursor for the AdvMAME filters,
	// an odd cursor for scale1o5x) a plain scaler or a nearest-pixel copy
	// takes its place, so that no legal picture ends the program.
	static void runScaler(ScalerFunction scaler, int factor, const byte *src, uint32 srcPitch, byte *dst,
	                      uint32 dstPitch, int w, int h, int dstW, int dstH);
};

#endif
