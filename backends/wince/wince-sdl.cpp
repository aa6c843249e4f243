#include "backends/wince/wince-sdl.h"

#include "backends/timer/default/default-timer.h"
#include "backends/wince/CEDevice.h"
#include "backends/wince/CEScaler.h"
#include "backends/wince/device/ce-device.h"
#include "backends/wince/missing/missing.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "sound/mixer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wchar.h>

namespace {

enum {
	kTimerInterval = 10,
	kMaxLogPath = 260
};

FILE *_stdoutLog = 0;
FILE *_stderrLog = 0;
char _stdoutLogName[kMaxLogPath];
char _stderrLogName[kMaxLogPath];

const OSystem::GraphicsMode s_supportedGraphicsModes[] = {
    {"1x", "Normal (no scaling)", kGfxMode1x},
    {"2x", "2x", kGfxMode2x},
    {"2xsai", "2xSAI", kGfxMode2xSaI},
    {"super2xsai", "Super2xSAI", kGfxModeSuper2xSaI},
    {"supereagle", "SuperEagle", kGfxModeSuperEagle},
    {"advmame2x", "AdvMAME2x", kGfxModeAdvMame2x},
    {"hq2x", "HQ2x", kGfxModeHQ2x},
    {"tv2x", "TV2x", kGfxModeTV2x},
    {"dotmatrix", "DotMatrix", kGfxModeDotMatrix},
    {0, 0, 0},
};

const OSystem::GraphicsMode s_smallGraphicsModes[] = {
    {"1x", "Normal (no scaling)", kGfxMode1x},
    {0, 0, 0},
};

// Reopens a standard stream on a log file; a file that cannot be opened
// leaves the stream as it was.
FILE *redirect(FILE *stream, const char *path) {
	// A stream reopened on a path that fails is closed for good: the path is
	// tried on its own first.
	FILE *probe = fopen(path, "w");
	if (!probe)
		return 0;
	fclose(probe);
	return freopen(path, "w", stream);
}

void closeLog(FILE *&log) {
	if (!log)
		return;
	fflush(log);
	if (!freopen("/dev/null", "w", log))
		fclose(log);
	log = 0;
}

} // End of anonymous namespace

bool OSystem_WINCE3::_isSmartphonePlatform = false;
bool OSystem_WINCE3::_smallScreenDevice = false;
bool OSystem_WINCE3::_soundOn = true;
OSystem_SDL::SoundProc OSystem_WINCE3::_mixerFillProc = 0;
int OSystem_WINCE3::_deviceScreenWidth = 0;
int OSystem_WINCE3::_deviceScreenHeight = 0;
bool OSystem_WINCE3::_overlayShownBefore = false;
DefaultTimerManager *OSystem_WINCE3::_timerManager = 0;

OSystem_WINCE3 *OSystem_WINCE3_create() {
	return new OSystem_WINCE3();
}

OSystem_WINCE3::OSystem_WINCE3()
    : _toolbar(0), _toolbarLow(0), _toolbarHigh(0), _toolbarHighValid(false), _sampleRate(0), _freeLookMode(false),
      _cursorForcedHidden(false), _panelShown(true), _keyboardFeatureOn(false), _panelsBuilt(false), _orientation(0),
      _panelBeforeKeyboard("MainPanel"), _panelShownBeforeZoom(false), _zoomTop(false), _zoomBottom(false),
      _rightClickPending(false), _pointerDrivenByKeys(false), _scaleXMul(1), _scaleXDiv(1), _scaleYMul(1),
      _scaleYDiv(1), _numUpdateRects(0), _scalingChanged(false), _hasFocus(true), _firstTapX(0), _firstTapY(0),
      _firstTapTime(0), _cursorHotX(0), _cursorHotY(0), _cursorBackground(0), _toolbarCursorBackground(0),
      _cursorBackgroundSide(0), _heldKey(0), _heldKeyRepeats(0), _heldKeyTime(0), _repeatTrigger(200), _repeatX(4),
      _repeatY(4), _stepX1(2), _stepX2(10), _stepX3(40), _stepY1(2), _stepY2(10), _stepY3(20), _currentZone(0),
      _cursorDrawn(false) {
	_pendingOrientation = 0;
	memset(_updateRects, 0, sizeof(_updateRects));
	memset(_zonePointX, 0, sizeof(_zonePointX));
	memset(_zonePointY, 0, sizeof(_zonePointY));

	initScreenInfos();
	_isSmartphonePlatform = CEPlatform::isSmartphone();
	_smallScreenDevice = _deviceScreenWidth < 240 || _isSmartphonePlatform;
	_panelShown = !_smallScreenDevice;

	memset(&_mouseCurState, 0, sizeof(_mouseCurState));
	if (_isSmartphonePlatform) {
		_mouseCurState.x = 20;
		_mouseCurState.y = 20;
	}

	toolbarCreate();
	addKeyboardPanel();
}

OSystem_WINCE3::~OSystem_WINCE3() {
	// Stop our tick before the base ends the timer part and deletes the
	// manager.
	if (_inited)
		SDL_SetTimer(0, NULL);
	_timerManager = 0;
	toolbarDestroy();
	free(_cursorBackground);
	free(_toolbarCursorBackground);
	if (_toolbarLow)
		SDL_FreeSurface(_toolbarLow);
	if (_toolbarHigh)
		SDL_FreeSurface(_toolbarHigh);
	unloadGFXMode();
}

void OSystem_WINCE3::initScreenInfos() {
	_deviceScreenWidth = CEDevice::screenWidth();
	_deviceScreenHeight = CEDevice::screenHeight();
}

bool OSystem_WINCE3::isSmartphone() {
	return _smallScreenDevice;
}

int OSystem_WINCE3::getScreenWidth() {
	return _deviceScreenWidth;
}

int OSystem_WINCE3::getScreenHeight() {
	return _deviceScreenHeight;
}

const wchar_t *OSystem_WINCE3::toWide(const char *text) {
	static wchar_t buffer[kMaxLogPath];
	buffer[0] = 0;
	if (!text)
		return buffer;
	size_t i = 0;
	// Texts here are file names and messages in the ANSI code page: each
	// byte is one character.
	for (; text[i] && i < kMaxLogPath - 1; ++i)
		buffer[i] = (wchar_t)(unsigned char)text[i];
	buffer[i] = 0;
	return buffer;
}

Uint32 OSystem_WINCE3::timerCallback(Uint32 interval) {
	if (_timerManager)
		_timerManager->handler();
	return interval;
}

void OSystem_WINCE3::openLogFiles() {
	// The directory leaves room for the names (the device's paths are
	// shorter still).
	char directory[kMaxLogPath - 20];
	CELib::getProgramDirectory(directory, sizeof(directory));
	const char separator = (strchr(directory, '/') && !strchr(directory, '\\')) ? '/' : '\\';
	snprintf(_stdoutLogName, sizeof(_stdoutLogName), "%s%czivezez_stdout.txt", directory, separator);
	snprintf(_stderrLogName, sizeof(_stderrLogName), "%s%czivezez_stderr.txt", directory, separator);
	fflush(stdout);
	fflush(stderr);
	_stdoutLog = redirect(stdout, _stdoutLogName);
	_stderrLog = redirect(stderr, _stderrLogName);
}

void OSystem_WINCE3::closeLogFiles(bool remove) {
	// The standard streams stay usable after their log is closed: what is
	// written on the way out (the base's quit, a fatal error's last flush)
	// goes nowhere instead of to a closed stream.
	closeLog(_stdoutLog);
	closeLog(_stderrLog);
	// Both names go, also a log left by an earlier run that this one could
	// not open.
	if (remove) {
		if (*_stdoutLogName)
			unlink(_stdoutLogName);
		if (*_stderrLogName)
			unlink(_stderrLogName);
	}
}

const char *OSystem_WINCE3::stdoutLogName() {
	return _stdoutLogName;
}

const char *OSystem_WINCE3::stderrLogName() {
	return _stderrLogName;
}

void OSystem_WINCE3::initBackend() {
	initActions();
	loadDeviceConfiguration();

	if (!_mixer)
		_mixer = new Audio::Mixer();

	DefaultTimerManager *timer = new DefaultTimerManager();
	_timer = timer;
	_timerManager = timer;
	_timerID = 0;

	OSystem_SDL::initBackend();

	// SDL 1.2 takes its single timer only once the timer part is running.
	SDL_SetTimer(kTimerInterval, &timerCallback);
}

void OSystem_WINCE3::loadIntSetting(const char *key, int &variable, int defaultValue) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// The user may have edited the file: text that is no number is a warning
	// and reads as 0, which gives the default below.
	const int value = conf.getIntOr(key, Common::ConfigManager::kApplicationDomain, 0);
	// A negative delay or step would repeat a held key at every poll or move
	// the pointer the wrong way: such a value is as good as none.
	if (value < 0)
		warning("Setting %s=%d is negative, %d is used", key, value, defaultValue);
	if (value <= 0) {
		variable = defaultValue;
		conf.set(key, defaultValue, Common::ConfigManager::kApplicationDomain);
	} else {
		variable = value;
	}
}

void OSystem_WINCE3::loadDeviceConfiguration() {
	loadIntSetting("repeatTrigger", _repeatTrigger, 200);
	loadIntSetting("repeatX", _repeatX, 4);
	loadIntSetting("repeatY", _repeatY, 4);
	loadIntSetting("stepX1", _stepX1, 2);
	loadIntSetting("stepX2", _stepX2, 10);
	loadIntSetting("stepX3", _stepX3, 40);
	loadIntSetting("stepY1", _stepY1, 2);
	loadIntSetting("stepY2", _stepY2, 10);
	loadIntSetting("stepY3", _stepY3, 20);
	Common::ConfigManager::instance().writeConfigFile();
}

bool OSystem_WINCE3::hasFeature(Feature f) {
	return f == kFeatureVirtualKeyboard || f == kFeatureAutoDirtyRects;
}

void OSystem_WINCE3::setFeatureState(Feature f, bool enable) {
	switch (f) {
	case kFeatureFullScreen:
		return;
	case kFeatureVirtualKeyboard:
		if (_smallScreenDevice)
			return;
		_toolbarHighValid = false;
		if (!enable) {
			if (_keyboardFeatureOn) {
				_keyboardFeatureOn = false;
				toolbarSetActive(_panelBeforeKeyboard.c_str());
			}
		} else {
			_keyboardFeatureOn = true;
			// The keyboard lies under the whole picture: a zoom on half of
			// it ends, or the keyboard would be asked for and never shown.
			if (zoomActive()) {
				endZoom();
				chooseScaler();
				hotswapGFXMode();
			}
			if (!toolbarVisible())
				swapPanelVisibility();
			_panelBeforeKeyboard = toolbarActiveName();
			toolbarSetActive("Keyboard");
			toolbarSetVisible(true);
		}
		return;
	default:
		OSystem_SDL::setFeatureState(f, enable);
		return;
	}
}

bool OSystem_WINCE3::getFeatureState(Feature f) {
	switch (f) {
	case kFeatureFullScreen:
		return false;
	case kFeatureVirtualKeyboard:
		return _keyboardFeatureOn;
	case kFeatureSmartphoneDevice:
		return isSmartphone();
	default:
		return OSystem_SDL::getFeatureState(f);
	}
}

bool OSystem_WINCE3::openCD(int drive) {
	return false;
}

void OSystem_WINCE3::quit() {
	// Every end but a fatal error's is a normal one (the driver's return,
	// the player's Quit, an engine answering a quit event); the logs of a
	// fatal end are the only record of its message and stay for the user.
	closeLogFiles(!isFatalErrorInProgress() && gDebugLevel <= 0);

	CEPlatform::end();

	OSystem_SDL::quit();
}

// Screen modes, orientation and output geometry

const OSystem::GraphicsMode *OSystem_WINCE3::getSupportedGraphicsModes() const {
	return CEPlatform::hasVGAResolution() ? s_supportedGraphicsModes : s_smallGraphicsModes;
}

int OSystem_WINCE3::getDefaultGraphicsMode() const {
	return kGfxMode1x;
}

int OSystem_WINCE3::readOrientation() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (!conf.hasKey("landscape"))
		return 0;
	const Common::String value = conf.get("landscape");
	if (value.empty())
		return 0;
	int orientation;
	// A value that reads as neither is a warning and portrait.
	if (value[0] <= '9') {
		orientation = conf.getIntOr("landscape", Common::String(), 0);
	} else {
		orientation = conf.getBoolOr("landscape", Common::String(), false) ? 1 : 0;
		conf.set("landscape", orientation);
	}
	if (orientation < 0 || orientation > 2)
		orientation = 0;
	return orientation;
}

bool OSystem_WINCE3::chooseScaler() {
	if (_mode != kGfxMode1x)
		return false;

	_adjustAspectRatio = false;

	if (CEPlatform::hasPocketPCResolution()) {
		if ((CEPlatform::hasSquareScreen() || _orientation == kOrientationPortrait) &&
		    (_screenWidth == 0 || _screenWidth == 320)) {
			_scaleXMul = 3;
			_scaleXDiv = 4;
			_scaleYMul = 1;
			_scaleYDiv = 1;
			_scalerProc = scaleThreeQuarterWidth;
		} else if (_orientation != kOrientationPortrait && (_screenWidth == 0 || _screenWidth == 320)) {
			const Common::String gameid = Common::ConfigManager::instance().get("gameid");
			if (!_panelShown && !_smallScreenDevice && !_overlayVisible && !gameid.hasPrefix("zak")) {
				_adjustAspectRatio = true;
				_scaleXMul = 1;
				_scaleXDiv = 1;
				_scaleYMul = 6;
				_scaleYDiv = 5;
				_scalerProc = scaleStretch5To6;
			} else {
				_scaleXMul = _scaleXDiv = _scaleYMul = _scaleYDiv = 1;
				_scalerProc = scaleNormal1x;
			}
		} else if (_screenWidth == 640) {
			// A zoom's own scaler is replaced here: the zoom is over (the
			// Show Keyboard action and the reload of a mode end it so).
			_zoomTop = _zoomBottom = false;
			_scaleXMul = 1;
			_scaleXDiv = 2;
			_scaleYMul = 1;
			_scaleYDiv = 2;
			_scalerProc = scaleHalf;
		} else {
			return true;
		}
		_modeFlags = 0;
		return true;
	}

	if (CEPlatform::hasSmartphoneResolution()) {
		if (_screenWidth > 320)
			error("Game resolution not supported on Smartphone");
		_scaleXMul = 2;
		_scaleXDiv = 3;
		_scaleYMul = 7;
		_scaleYDiv = 8;
		_scalerProc = scaleSmartphone;
		_modeFlags = 0;
		initZones();
		return true;
	}

	return false;
}

void OSystem_WINCE3::setBaseScaleFactor(int factor) {
	if (factor != 0 && ((_screenWidth * factor > _deviceScreenWidth && _screenWidth * factor > _deviceScreenHeight) ||
	                    (_screenHeight * factor > _deviceScreenWidth && _screenHeight * factor > _deviceScreenHeight))) {
		_scalerProc = scaleNormal1x;
		factor = 1;
	}
	_scaleFactor = factor;
	_scaleXMul = _scaleYMul = factor;
	_scaleXDiv = _scaleYDiv = 1;
}

bool OSystem_WINCE3::setGraphicsMode(int mode) {
	if (_transactionMode == kTransactionActive) {
		_transactionDetails.mode = mode;
		_transactionDetails.modeChanged = true;
		return true;
	}

	Common::StackLock lock(_graphicsMutex);
	const int oldXMul = _scaleXMul, oldXDiv = _scaleXDiv, oldYMul = _scaleYMul, oldYDiv = _scaleYDiv;
	_scaleXMul = _scaleXDiv = _scaleYMul = _scaleYDiv = -1;

	_orientation = _pendingOrientation = readOrientation();

	chooseScaler();

	if (CEPlatform::hasPocketPCResolution() && !CEPlatform::hasVGAResolution() &&
	    _orientation != kOrientationPortrait)
		_mode = kGfxMode1x;
	else
		_mode = mode;

	if (_scaleXMul < 0) {
		if (mode < 0 || mode >= kScalerModeCount)
			error("unknown gfx mode %d", mode);
		_scalerProc = scalerModes[mode].scaler;
		setBaseScaleFactor(scalerModes[mode].factor);
	}

	_forceFull = true;
	_scalingChanged = oldXMul != _scaleXMul || oldXDiv != _scaleXDiv || oldYMul != _scaleYMul || oldYDiv != _scaleYDiv;
	return true;
}

void OSystem_WINCE3::initSize(uint w, uint h) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (_smallScreenDevice && h == 240)
		h = 200;
	if (_isSmartphonePlatform && !conf.hasKey("landscape")) {
		conf.set("landscape", 1);
		conf.writeConfigFile();
	}

	if (_transactionMode == kTransactionActive) {
		_transactionDetails.w = w;
		_transactionDetails.h = h;
		_transactionDetails.sizeChanged = true;
		_transactionDetails.needUnload = true;
		return;
	}

	if (w == 320 && h == 200 && !_smallScreenDevice) {
		h = 240;
		toolbarSetOffset(200);
	} else {
		if (h == 400)
			h = 480;
		if (!_smallScreenDevice)
			toolbarSetOffset(h == 240 ? 200 : 400);
		else
			toolbarSetOffset(0);
	}

	if ((int)w != _screenWidth || (int)h != _screenHeight)
		_scalingChanged = false;

	_overlayWidth = w;
	_overlayHeight = h;
	OSystem_SDL::initSize(w, h);

	if (_scalingChanged) {
		unloadGFXMode();
		loadGFXMode();
		_scalingChanged = false;
	}

	initPanels();
}

void OSystem_WINCE3::initPanels() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (!_panelsBuilt && !conf.get("gameid").empty()) {
		_panelsBuilt = true;
		toolbarBuildMainPanel();
		toolbarSetActive("MainPanel");
		toolbarSetVisible(true);

		if (_mode == kGfxMode1x && conf.hasKey("landscape") && conf.getIntOr("landscape", Common::String(), 0) != 0) {
			setGraphicsMode(kGfxMode1x);
			hotswapGFXMode();
		}
		if (_smallScreenDevice) {
			toolbarSetVisible(false);
			_panelShown = false;
		}
		if (!conf.hasKey("Smush_force_redraw")) {
			conf.set("Smush_force_redraw", 30);
			conf.writeConfigFile();
		}
	}
	computeSampleRate();
}

void OSystem_WINCE3::loadGFXMode() {
	_modeFlags |= kModeFlagWidenDirtyRects;
	_forceFull = true;
	_fullscreen = true;
	_tmpscreen = 0;
	// The mode may have been chosen before the game's size was known: a
	// base scaler whose picture fits the device neither way gives way to 1x
	// here, where the size is known.
	if (!chooseScaler() && _scaleXDiv == 1 && _scaleYDiv == 1 && _scaleXMul == _scaleFactor)
		setBaseScaleFactor(_scaleFactor);

	_screen = SDL_CreateRGBSurface(SDL_SWSURFACE, _screenWidth, _screenHeight, 8, 0, 0, 0, 0);
	if (!_screen)
		error("_screen failed (%s)", SDL_GetError());

	int w, h;
	if (_adjustAspectRatio) {
		w = _screenWidth;
		h = _screenHeight;
	} else {
		w = _screenWidth * _scaleXMul / _scaleXDiv;
		h = _screenHeight * _scaleYMul / _scaleYDiv;
	}

	uint32 orientationFlag = CEDevice::kOrientationFlagPortrait;
	if (_orientation == kOrientationLandscape)
		orientationFlag = CEDevice::kOrientationFlagLandscape;
	else if (_orientation == kOrientationInverseLandscape)
		orientationFlag = CEDevice::kOrientationFlagInverse;
	_hwscreen = CEDevice::setVideoMode(w, h, 0x80000000u | orientationFlag);
	if (!_hwscreen) {
		// A picture the device's screen cannot take ends the run with a
		// reason, not with the code of a game that ended well.
		error("SDL_SetVideoMode says we can't switch to that mode (%s)", SDL_GetError());
	}

	const uint32 shown = CEDevice::videoModeOrientation();
	if (shown & CEDevice::kOrientationFlagPortrait)
		_orientation = kOrientationPortrait;
	else if (shown & CEDevice::kOrientationFlagLandscape)
		_orientation = kOrientationLandscape;
	else
		_orientation = kOrientationInverseLandscape;
	_pendingOrientation = _orientation;

	const SDL_PixelFormat *fmt = _hwscreen->format;
	setupScalerTables(fmt->Rmask == 0x7C00 ? PixelFormat555 : PixelFormat565);
	selectLineScalerFormat();

	_tmpscreen = SDL_CreateRGBSurface(SDL_SWSURFACE, _screenWidth + 3, _screenHeight + 3, 16, fmt->Rmask, fmt->Gmask,
	                                  fmt->Bmask, fmt->Amask);
	if (!_tmpscreen)
		error("_tmpscreen creation failed (%s)", SDL_GetError());

	// A reload after a size or scaling change replaces the overlay pair
	// too; a hot swap has taken the old pair away before.
	if (_overlayscreen)
		SDL_FreeSurface(_overlayscreen);
	if (_tmpscreen2)
		SDL_FreeSurface(_tmpscreen2);
	int overlayW = _overlayWidth, overlayH = _overlayHeight;
	if (CEPlatform::hasHighResolution()) {
		overlayW = _overlayWidth * _scaleXMul / _scaleXDiv;
		overlayH = _overlayHeight * _scaleYMul / _scaleYDiv;
	}
	_overlayscreen = SDL_CreateRGBSurface(SDL_SWSURFACE, overlayW, overlayH, 16, fmt->Rmask, fmt->Gmask, fmt->Bmask,
	                                      fmt->Amask);
	if (!_overlayscreen)
		error("_overlayscreen failed (%s)", SDL_GetError());
	_tmpscreen2 = SDL_CreateRGBSurface(SDL_SWSURFACE, overlayW + 3, overlayH + 3, 16, fmt->Rmask, fmt->Gmask,
	                                   fmt->Bmask, fmt->Amask);
	if (!_tmpscreen2)
		error("_tmpscreen2 failed (%s)", SDL_GetError());

	_toolbarHighValid = false;
	if (_toolbarLow)
		SDL_FreeSurface(_toolbarLow);
	_toolbarLow = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 40, 16, fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
	if (!_toolbarLow)
		error("_toolbarLow failed (%s)", SDL_GetError());
	if (_toolbarHigh) {
		SDL_FreeSurface(_toolbarHigh);
		_toolbarHigh = 0;
	}
	if (_screenHeight > 240) {
		_toolbarHigh = SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 80, 16, fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
		if (!_toolbarHigh)
			error("_toolbarHigh failed (%s)", SDL_GetError());
	}

	_km.x_max = _screenWidth * _scaleXMul / _scaleXDiv - 1;
	_km.y_max = _screenHeight * _scaleYMul / _scaleYDiv - 1;
	_km.last_time = 0;
	_km.delay_time = 25;
}

void OSystem_WINCE3::unloadGFXMode() {
	if (_screen) {
		SDL_FreeSurface(_screen);
		_screen = 0;
	}
	if (_hwscreen) {
		SDL_FreeSurface(_hwscreen);
		_hwscreen = 0;
	}
	if (_tmpscreen) {
		SDL_FreeSurface(_tmpscreen);
		_tmpscreen = 0;
	}
}

void OSystem_WINCE3::hotswapGFXMode() {
	if (!_screen)
		return;

	SDL_Surface *oldScreen = _screen;
	SDL_Surface *oldTmpscreen = _tmpscreen;
	SDL_Surface *oldOverlay = _overlayscreen;
	SDL_Surface *oldTmpscreen2 = _tmpscreen2;
	_screen = _tmpscreen = _overlayscreen = _tmpscreen2 = 0;

	if (_hwscreen) {
		SDL_FreeSurface(_hwscreen);
		_hwscreen = 0;
	}
	if (_toolbarLow) {
		SDL_FreeSurface(_toolbarLow);
		_toolbarLow = 0;
	}
	if (_toolbarHigh) {
		SDL_FreeSurface(_toolbarHigh);
		_toolbarHigh = 0;
	}

	loadGFXMode();

	SDL_SetColors(_screen, _currentPalette, 0, 256);

	// Byte for byte: a blit between 8-bit surfaces maps through both
	// palettes.
	if (SDL_LockSurface(oldScreen) == -1 || SDL_LockSurface(_screen) == -1)
		error("SDL_LockSurface failed: %s", SDL_GetError());
	// Inside a transaction the size may already be the next game's: copy
	// what both pictures have.
	const int rows = oldScreen->h < _screen->h ? oldScreen->h : _screen->h;
	const int columns = oldScreen->w < _screen->w ? oldScreen->w : _screen->w;
	for (int y = 0; y < rows; y++)
		memcpy((byte *)_screen->pixels + y * _screen->pitch, (const byte *)oldScreen->pixels + y * oldScreen->pitch,
		       columns);
	SDL_UnlockSurface(_screen);
	SDL_UnlockSurface(oldScreen);
	if (SDL_BlitSurface(oldTmpscreen, NULL, _tmpscreen, NULL) != 0)
		error("SDL_BlitSurface failed: %s", SDL_GetError());
	if (_overlayVisible) {
		if (SDL_BlitSurface(oldOverlay, NULL, _overlayscreen, NULL) != 0 ||
		    SDL_BlitSurface(oldTmpscreen2, NULL, _tmpscreen2, NULL) != 0)
			error("SDL_BlitSurface failed: %s", SDL_GetError());
	}

	SDL_FreeSurface(oldScreen);
	SDL_FreeSurface(oldTmpscreen);
	SDL_FreeSurface(oldOverlay);
	SDL_FreeSurface(oldTmpscreen2);

	_toolbarHighValid = false;
	internUpdateScreen();
}

void OSystem_WINCE3::rotateScreen() {
	_orientation = _pendingOrientation = (_orientation == kOrientationLandscape) ? kOrientationInverseLandscape
	                                                                              : kOrientationLandscape;
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("landscape", _orientation);
	conf.writeConfigFile();
	hotswapGFXMode();
}

bool OSystem_WINCE3::zoomActive() const {
	return _zoomTop || _zoomBottom;
}

void OSystem_WINCE3::swapZoomUp() {
	swapZoom(_zoomTop, _zoomBottom);
}

void OSystem_WINCE3::swapZoomDown() {
	swapZoom(_zoomBottom, _zoomTop);
}

void OSystem_WINCE3::swapZoom(bool &thisZoom, bool &otherZoom) {
	if (thisZoom) {
		endZoom();
		_scaleYMul = 1;
		_scaleYDiv = 2;
		_scalerProc = scaleHalf;
	} else {
		if (_scalerProc != scaleHalf && !otherZoom)
			return;
		if (_scalerProc == scaleHalf) {
			_panelShownBeforeZoom = _panelShown;
			_panelShown = false;
			toolbarSetVisible(false);
			_scaleYMul = 1;
			_scaleYDiv = 1;
			_scalerProc = scaleHalfWidth;
		}
		thisZoom = true;
		otherZoom = false;
	}
	addDirtyRect(0, 0, 640, 480);
	internUpdateScreen();
}

void OSystem_WINCE3::endZoom() {
	_panelShown = _panelShownBeforeZoom;
	toolbarSetVisible(_panelShown);
	_zoomTop = _zoomBottom = false;
	_forceFull = true;
}

void OSystem_WINCE3::addToolbarDirtyRect() {
	if (_screenHeight <= 240)
		addDirtyRect(0, 200, 320, 40);
	else
		addDirtyRect(0, 400, 640, 80);
}

void OSystem_WINCE3::swapPanelVisibility() {
	if (zoomActive())
		return;
	if (!toolbarVisible()) {
		toolbarSetActive("MainPanel");
		_panelShown = true;
	} else if (toolbarActiveName() == "Keyboard") {
		_panelShown = false;
	} else {
		toolbarSetActive("Keyboard");
	}
	toolbarSetVisible(_panelShown);
	_toolbarHighValid = false;
	addToolbarDirtyRect();
	if (toolbarActiveName() == "Keyboard" && _panelShown) {
		internUpdateScreen();
	} else {
		chooseScaler();
		hotswapGFXMode();
	}
}

void OSystem_WINCE3::swapPanel() {
	_toolbarHighValid = false;
	if (toolbarActiveName() == "Keyboard" && toolbarVisible())
		toolbarSetActive("MainPanel");
	else
		toolbarSetActive("Keyboard");
	addToolbarDirtyRect();
	const bool wasHidden = !toolbarVisible();
	toolbarSetVisible(true);
	if (wasHidden) {
		_panelShown = true;
		chooseScaler();
		hotswapGFXMode();
	}
}

void OSystem_WINCE3::swapKeyboardPanel() {
	toolbarSetActive("Keyboard");
	_panelShown = !_panelShown;
	toolbarSetVisible(_panelShown);
	if (_screenHeight <= 240)
		addDirtyRect(0, 0, 320, 40);
	else
		addDirtyRect(0, 0, 640, 80);
	internUpdateScreen();
}
