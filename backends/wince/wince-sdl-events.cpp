// The handheld event road: hardware keys to the key actions first, taps to
// the toolbar, a quick second tap as a right click, and positions turned and
// scaled back from the device screen to the game screen.

#include "backends/wince/wince-sdl.h"

#include "backends/wince/CEActions.h"
#include "backends/wince/CEDevice.h"
#include "backends/wince/CEScaler.h"
#include "backends/wince/device/ce-device.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/events.h"

namespace {

enum {
	kSyntheticKeyMarker = 0x8000,
	kDoubleTapTime = 1000,
	kDoubleTapDistance = 5,
	kToolbarToggleRows = 20,
	kMappingModifiers = 0xFF,
	// Keys from Num Lock on (locks, modifiers, system keys, and the symbols
	// of device keys up to 331) carry no character: 315 to 323 are what
	// engines read as F1 to F9, and the text fields would take 300 to 314
	// as the digits and letters of their low byte.
	kFirstKeyWithoutCharacter = SDLK_NUMLOCK,
	kLastKeyWithoutCharacter = 331
};

// The three pointer zones of a smartphone screen, in game coordinates.
const struct {
	int x, y, w, h;
} kZones[3] = {
    {0, 0, 320, 145},
    {0, 145, 150, 55},
    {150, 145, 170, 55},
};

int absolute(int v) {
	return v < 0 ? -v : v;
}

} // End of anonymous namespace

uint16 OSystem_WINCE3::mapKey(SDLKey key, SDLMod mod, Uint16 unicode) {
	if (keyMappingActive())
		return (uint16)key;
	if (key >= SDLK_KP0 && key <= SDLK_KP9)
		return (uint16)(key - SDLK_KP0 + '0');
	if (key >= SDLK_UP && key <= SDLK_PAGEDOWN)
		return (uint16)key;
	if (unicode)
		return unicode;
	if (key >= 'a' && key <= 'z' && (mod & (KMOD_LSHIFT | KMOD_RSHIFT)))
		return (uint16)(key & ~0x20);
	if ((int)key >= (int)kFirstKeyWithoutCharacter && (int)key <= (int)kLastKeyWithoutCharacter)
		return 0;
	return (uint16)key;
}

void OSystem_WINCE3::fillMouseEvent(Common::Event &event, int x, int y) {
	event.mouse.x = (int16)x;
	event.mouse.y = (int16)y;
	_km.x = (int16)x;
	_km.y = (int16)y;
	if (_zoomBottom)
		event.mouse.y += 240;
	event.mouse.x = (int16)(event.mouse.x * _scaleXDiv / _scaleXMul);
	event.mouse.y = (int16)(event.mouse.y * _scaleYDiv / _scaleYMul);
}

void OSystem_WINCE3::moveCursor(int x, int y) {
	if (x == _mouseCurState.x && y == _mouseCurState.y)
		return;
	undrawMouse();
	_mouseCurState.x = (int16)x;
	_mouseCurState.y = (int16)y;
	updateScreen();
}

void OSystem_WINCE3::warpMouse(int x, int y) {
	if (x == _mouseCurState.x && y == _mouseCurState.y)
		return;
	int dx, dy;
	outputToDevice(x * _scaleXMul / _scaleXDiv, y * _scaleYMul / _scaleYDiv, dx, dy);
	SDL_WarpMouse((Uint16)dx, (Uint16)dy);
	if (x != _mouseCurState.x || y != _mouseCurState.y)
		moveCursor(x, y);
}

void OSystem_WINCE3::retrieveMousePosition(int &x, int &y) {
	x = _mouseCurState.x * _scaleXMul / _scaleXDiv;
	y = _mouseCurState.y * _scaleYMul / _scaleYDiv;
	if (_zoomBottom)
		y -= 240;
}

void OSystem_WINCE3::outputToDevice(int x, int y, int &dx, int &dy) {
	// Synthetic pointer events are queued at the device position, as the
	// stylus would report it; the queue holds no negative coordinates.
	CEDevice::logicalToDevice(x, y, dx, dy);
	if (dx < 0)
		dx = 0;
	if (dy < 0)
		dy = 0;
}

void OSystem_WINCE3::pushPointerMotion(int x, int y) {
	int dx, dy;
	outputToDevice(x, y, dx, dy);
	CEEventInjector::pushMouseMotion(dx, dy);
}

// The injector queues a press or release only when the button's state
// changes, so a click key held past the repeat time presses once.
void OSystem_WINCE3::addLeftClick(bool pushed) {
	int x, y, dx, dy;
	retrieveMousePosition(x, y);
	outputToDevice(x, y, dx, dy);
	CEEventInjector::pushLeftButton(dx, dy, pushed);
}

void OSystem_WINCE3::addRightClick(bool pushed) {
	int x, y, dx, dy;
	retrieveMousePosition(x, y);
	outputToDevice(x, y, dx, dy);
	CEEventInjector::pushRightButton(dx, dy, pushed);
}

void OSystem_WINCE3::moveCursorBy(int dx, int dy, bool vertical) {
	_pointerDrivenByKeys = true;
	int x, y;
	retrieveMousePosition(x, y);
	int step;
	const int repeatLimit = vertical ? _repeatY : _repeatX;
	if (_heldKeyRepeats > repeatLimit)
		step = vertical ? _stepY3 : _stepX3;
	else if (_heldKeyRepeats == 0)
		step = vertical ? _stepY1 : _stepX1;
	else
		step = vertical ? _stepY2 : _stepX2;
	// The steps come from the user's settings: any size there still ends
	// at the screen's edge, on its last column and row (one further is
	// outside the picture, where no game expects the pointer).
	const int64 maxX = _screenWidth * _scaleXMul / _scaleXDiv - 1;
	const int64 maxY = _screenHeight * _scaleYMul / _scaleYDiv - 1;
	int64 newX = (int64)x + (int64)dx * step;
	int64 newY = (int64)y + (int64)dy * step;
	if (newX < 0)
		newX = 0;
	if (newY < 0)
		newY = 0;
	if (newX > maxX)
		newX = maxX;
	if (newY > maxY)
		newY = maxY;
	x = (int)newX;
	y = (int)newY;
	pushPointerMotion(x, y);
}

void OSystem_WINCE3::moveCursorUp() {
	moveCursorBy(0, -1, true);
}

void OSystem_WINCE3::moveCursorDown() {
	moveCursorBy(0, 1, true);
}

void OSystem_WINCE3::moveCursorLeft() {
	moveCursorBy(-1, 0, false);
}

void OSystem_WINCE3::moveCursorRight() {
	moveCursorBy(1, 0, false);
}

void OSystem_WINCE3::swapMouseVisibility() {
	_cursorForcedHidden = !_cursorForcedHidden;
	if (_cursorForcedHidden)
		undrawMouse();
}

void OSystem_WINCE3::swapFreeLook() {
	_freeLookMode = !_freeLookMode;
}

void OSystem_WINCE3::initZones() {
	for (int i = 0; i < 3; ++i) {
		_zonePointX[i] = (kZones[i].x + kZones[i].w / 2) * _scaleXMul / _scaleXDiv;
		_zonePointY[i] = (kZones[i].y + kZones[i].h / 2) * _scaleYMul / _scaleYDiv;
	}
	_currentZone = 0;
}

void OSystem_WINCE3::switchZone() {
	int x, y;
	retrieveMousePosition(x, y);
	int found = -1;
	for (int i = 0; i < 3 && found < 0; ++i) {
		const int left = kZones[i].x * _scaleXMul / _scaleXDiv;
		const int top = kZones[i].y * _scaleYMul / _scaleYDiv;
		const int right = (kZones[i].x + kZones[i].w) * _scaleXMul / _scaleXDiv;
		const int bottom = (kZones[i].y + kZones[i].h) * _scaleYMul / _scaleYDiv;
		if (x >= left && x <= right && y >= top && y <= bottom)
			found = i;
	}
	if (found >= 0) {
		_zonePointX[found] = x;
		_zonePointY[found] = y;
		_currentZone = (found + 1) % 3;
	} else {
		_currentZone = 0;
	}
	pushPointerMotion(_zonePointX[_currentZone], _zonePointY[_currentZone]);
}

bool OSystem_WINCE3::pollEvent(Common::Event &event) {
	event = Common::Event();
	handleKeyboardMouse();

	if (_modeChanged) {
		_modeChanged = false;
		event.type = Common::kEventScreenChanged;
		_screenChangeCount++;
		return true;
	}

	CEPlatform::wakeUp();
	const uint32 now = CEDevice::tickCount();

	SDL_Event ev;
	for (;;) {
		if (!SDL_PollEvent(&ev)) {
			// While the key dialog waits, a held key is the one being bound:
			// it performs nothing, also when held long enough to repeat.
			if (_heldKey && !keyMappingActive() && now > _heldKeyTime + (uint32)_repeatTrigger) {
				_heldKeyRepeats++;
				_heldKeyTime = now;
				performMappedKey(_heldKey, true);
			}
			return false;
		}

		switch (ev.type) {
		case SDL_ACTIVEEVENT: {
			const char *what = ev.active.gain ? "Got" : "Lost";
			if (ev.active.state & SDL_APPMOUSEFOCUS)
				debug(1, "%s mouse focus.", what);
			if (ev.active.state & SDL_APPINPUTFOCUS) {
				debug(1, "%s input focus.", what);
				_hasFocus = ev.active.gain != 0;
				SDL_PauseAudio(_hasFocus ? 0 : 1);
				if (_hasFocus)
					_forceFull = true;
			}
			if (ev.active.state & SDL_APPACTIVE)
				debug(1, "%s total focus.", what);
			continue;
		}

		case SDL_KEYDOWN:
		case SDL_KEYUP: {
			const bool down = ev.type == SDL_KEYDOWN;
			const int key = ev.key.keysym.sym;
			debug(1, down ? "Key down %X %s" : "Key up %X %s", key, SDL_GetKeyName(ev.key.keysym.sym));
			const bool synthetic = (int)ev.key.keysym.mod == (int)kSyntheticKeyMarker;
			const bool waiting = keyMappingActive();
			if (!synthetic) {
				if (down) {
					_heldKey = key;
					_heldKeyRepeats = 0;
					_heldKeyTime = now;
				} else {
					_heldKey = 0;
				}
				if (!waiting && performMappedKey(key, down)) {
					event.type = Common::kEventInvalid;
					return true;
				}
			}
			event.type = down ? Common::kEventKeyDown : Common::kEventKeyUp;
			event.kbd.keycode = key;
			event.kbd.ascii = mapKey(ev.key.keysym.sym, ev.key.keysym.mod, ev.key.keysym.unicode);
			event.kbd.flags = waiting ? (byte)kMappingModifiers : convertModifiers(synthetic ? KMOD_NONE : ev.key.keysym.mod);
			return true;
		}

		case SDL_MOUSEMOTION: {
			int x, y;
			CEDevice::deviceToLogical(ev.motion.x, ev.motion.y, x, y);
			event.type = Common::kEventMouseMove;
			fillMouseEvent(event, x, y);
			moveCursor(event.mouse.x, event.mouse.y);
			return true;
		}

		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP: {
			if (ev.button.button != SDL_BUTTON_LEFT && ev.button.button != SDL_BUTTON_RIGHT)
				continue;
			const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
			Common::Event working;
			if (down)
				working.type = ev.button.button == SDL_BUTTON_LEFT ? Common::kEventLeftButtonDown
				                                                   : Common::kEventRightButtonDown;
			else if (_rightClickPending || ev.button.button == SDL_BUTTON_RIGHT)
				working.type = Common::kEventRightButtonUp;
			else
				working.type = Common::kEventLeftButtonUp;
			if (!down)
				_rightClickPending = false;
			int x, y;
			CEDevice::deviceToLogical(ev.button.x, ev.button.y, x, y);
			fillMouseEvent(working, x, y);

			if (down && !_isSmartphonePlatform) {
				if (!_firstTapTime) {
					_firstTapX = working.mouse.x;
					_firstTapY = working.mouse.y;
					_firstTapTime = now ? now : 1;
				} else {
					if (absolute(working.mouse.x - _firstTapX) <= kDoubleTapDistance &&
					    absolute(working.mouse.y - _firstTapY) <= kDoubleTapDistance &&
					    now - _firstTapTime < (uint32)kDoubleTapTime) {
						if (working.mouse.y <= kToolbarToggleRows && _panelsBuilt) {
							swapPanelVisibility();
						} else {
							working.type = Common::kEventRightButtonDown;
							_rightClickPending = true;
						}
					}
					_firstTapTime = 0;
				}
			}

			if (!toolbarAction(working.mouse.x, working.mouse.y, down)) {
				if (_freeLookMode) {
					event.type = Common::kEventInvalid;
					return true;
				}
				event = working;
				return true;
			}
			if (toolbarRedrawNeeded())
				_toolbarHighValid = false;
			internUpdateScreen();
			if (down && _pendingOrientation != _orientation) {
				_orientation = _pendingOrientation;
				_toolbarHighValid = false;
				Common::ConfigManager &conf = Common::ConfigManager::instance();
				conf.set("landscape", _orientation);
				conf.writeConfigFile();
				hotswapGFXMode();
			}
			event.type = Common::kEventInvalid;
			return true;
		}

		case SDL_QUIT:
			event.type = Common::kEventQuit;
			return true;

		case SDL_VIDEOEXPOSE:
			_forceFull = true;
			continue;

		default:
			continue;
		}
	}
}
