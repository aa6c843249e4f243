/*
 * Turns SDL's input queue into the program's events, at most one for each pollEvent call. A poll
 * first moves the pointer that the joystick steers, then reports a pending change of the video
 * mode, and only then reads SDL events, swallowing the window and scaler hot keys. The structure
 * _km holds the pointer in output pixels and is shared by the pointing devices: real mouse events
 * write it through fillMouseEvent, the joystick sets its speed, and the joystick's buttons click
 * where it stands.
 */
#include "backends/sdl/sdl_system.h"

#include "common/debug.h"
#include "common/events.h"

#include <stdio.h>

namespace {

enum {
	kJoystickDeadZone = 3200,
	kJoystickAxisDivisor = 2000,

	kJoystickAxisX = 0,
	kJoystickAxisY = 1,

	kJoystickButtonLeftClick = 0,
	kJoystickButtonPeriod = 1,
	kJoystickButtonRightClick = 2,
	kJoystickButtonEscape = 3,
	kJoystickButtonSpace = 4,
	kJoystickButtonF5 = 5
};

} // End of anonymous namespace

// Left and right keys of a pair count alike, and the lock keys give no flag, so pollEvent can
// compare the result with a single modifier while Num Lock is on.
byte OSystem_SDL::convertModifiers(SDLMod mod) {
	byte flags = 0;
	if (mod & KMOD_SHIFT)
		flags |= Common::KBD_SHIFT;
	if (mod & KMOD_ALT)
		flags |= Common::KBD_ALT;
	if (mod & KMOD_CTRL)
		flags |= Common::KBD_CTRL;
	return flags;
}

// The order of the tests matters: keypad digits give '0' to '9' and arrows their key code whatever
// SDL put in unicode. SDL 1.2 gives no unicode for a release, so a letter is then rebuilt from its
// key: 'a' with Shift is 0x61 and becomes 0x41, 'A'.
uint16 OSystem_SDL::mapKey(SDLKey key, SDLMod mod, Uint16 unicode) {
	if (key >= SDLK_F1 && key <= SDLK_F9)
		return key - SDLK_F1 + Common::ASCII_F1;
	if (key >= SDLK_KP0 && key <= SDLK_KP9)
		return key - SDLK_KP0 + '0';
	if (key >= SDLK_UP && key <= SDLK_PAGEDOWN)
		return key;
	if (unicode)
		return unicode;
	if (key >= 'a' && key <= 'z' && (mod & KMOD_SHIFT))
		return key & ~0x20;
	if (key >= SDLK_NUMLOCK && key <= SDLK_EURO)
		return 0;
	return key;
}

// Takes output pixels. While the overlay is hidden the event gets game coordinates: at factor 2,
// column 101 becomes 50. The overlay has the output's own resolution, so its positions stay as
// they are.
void OSystem_SDL::fillMouseEvent(Common::Event &event, int x, int y) {
	event.mouse.x = x;
	event.mouse.y = y;

	// The keyboard pointer starts its next step from here.
	_km.x = x;
	_km.y = y;

	if (!_overlayVisible) {
		event.mouse.x /= _scaleFactor;
		event.mouse.y /= _scaleFactor;
		if (_adjustAspectRatio)
			event.mouse.y = aspect2real(event.mouse.y);
	}
}

// Makes at most one step per delay_time, which loadGFXMode sets to 25 ms. A direction whose down
// count is set thus reaches speed 5 after 200 ms and grows faster still after 300.
void OSystem_SDL::handleKeyboardMouse() {
	const uint32 curTime = getMillis();
	if (curTime < _km.last_time + _km.delay_time)
		return;

	_km.last_time = curTime;
	if (_km.x_down_count == 1) {
		_km.x_down_time = curTime;
		_km.x_down_count = 2;
	}
	if (_km.y_down_count == 1) {
		_km.y_down_time = curTime;
		_km.y_down_count = 2;
	}

	if (!_km.x_vel && !_km.y_vel)
		return;

	// A pointer held in one direction speeds up: to 5 after 8 steps, then
	// one more every step after 12.
	if (_km.x_down_count) {
		if (curTime > _km.x_down_time + _km.delay_time * 12) {
			if (_km.x_vel > 0)
				_km.x_vel++;
			else
				_km.x_vel--;
		} else if (curTime > _km.x_down_time + _km.delay_time * 8) {
			if (_km.x_vel > 0)
				_km.x_vel = 5;
			else
				_km.x_vel = -5;
		}
	}
	if (_km.y_down_count) {
		if (curTime > _km.y_down_time + _km.delay_time * 12) {
			if (_km.y_vel > 0)
				_km.y_vel++;
			else
				_km.y_vel--;
		} else if (curTime > _km.y_down_time + _km.delay_time * 8) {
			if (_km.y_vel > 0)
				_km.y_vel = 5;
			else
				_km.y_vel = -5;
		}
	}

	_km.x += _km.x_vel;
	_km.y += _km.y_vel;

	if (_km.x < 0) {
		_km.x = 0;
		_km.x_vel = -1;
		_km.x_down_count = 1;
	} else if (_km.x > _km.x_max) {
		_km.x = _km.x_max;
		_km.x_vel = 1;
		_km.x_down_count = 1;
	}

	if (_km.y < 0) {
		_km.y = 0;
		_km.y_vel = -1;
		_km.y_down_count = 1;
	} else if (_km.y > _km.y_max) {
		_km.y = _km.y_max;
		_km.y_vel = 1;
		_km.y_down_count = 1;
	}

	// The drawn cursor is not moved here; it follows when SDL's motion event for the warp reaches
	// pollEvent.
	SDL_WarpMouse((Uint16)_km.x, (Uint16)_km.y);
}

void OSystem_SDL::toggleMouseGrab() {
	if (SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_OFF)
		SDL_WM_GrabInput(SDL_GRAB_ON);
	else
		SDL_WM_GrabInput(SDL_GRAB_OFF);
}

void OSystem_SDL::takeScreenshot() {
	char filename[32];

	// The keys work before the first mode too, when there is nothing to save.
	if (!_hwscreen) {
		printf("Could not save screenshot!\n");
		return;
	}

	// The first number whose file cannot be opened for reading is taken, so a gap is filled before
	// the series grows.
	for (int n = 0;; n++) {
		snprintf(filename, sizeof(filename), "zivezez%05d.bmp", n);
		SDL_RWops *file = SDL_RWFromFile(filename, "r");
		if (!file)
			break;
		SDL_RWclose(file);
	}
	if (saveScreenshot(filename))
		printf("Saved '%s'\n", filename);
	else
		printf("Could not save screenshot!\n");
}

void OSystem_SDL::handleScalerHotkeys(const SDL_KeyboardEvent &key) {
	const SDLKey sym = key.keysym.sym;

	if (sym == 'a') {
		setFeatureState(kFeatureAspectCorrection, !_adjustAspectRatio);
		return;
	}

	int newMode = -1;
	// Index into the family's row of s_gfxModeSwitchTable, one less than the factor.
	int factor = _scaleFactor - 1;

	if (sym == '=' || sym == '+' || sym == '-' || sym == SDLK_KP_PLUS || sym == SDLK_KP_MINUS) {
		if (sym == '=' || sym == '+' || sym == SDLK_KP_PLUS)
			factor++;
		else
			factor--;
		// Past either end newMode stays -1 and nothing happens, as it does for 3x in a family that
		// stops at 2x.
		if (factor >= 0 && factor <= 3)
			newMode = s_gfxModeSwitchTable[_scalerType][factor];
	}

	const bool isDigit = (sym >= '1' && sym <= '9') || (sym >= SDLK_KP1 && sym <= SDLK_KP9);
	if (isDigit) {
		const int family = (sym >= SDLK_KP1 && sym <= SDLK_KP9) ? sym - SDLK_KP1 : sym - '1';
		if (family >= kScalerFamilyCount)
			return;
		// Kept here because setGraphicsMode cannot tell the family from 1x, which all of them
		// share: at factor 1, the key 3 leaves the picture unscaled, but the next plus gives HQ2x.
		_scalerType = family;
		// The largest factor up to the current one that the family has.
		while (factor >= 0 && (factor > 3 || s_gfxModeSwitchTable[_scalerType][factor] < 0))
			factor--;
		if (factor >= 0)
			newMode = s_gfxModeSwitchTable[_scalerType][factor];
	}

	if (newMode >= 0)
		setGraphicsMode(newMode);
}

bool OSystem_SDL::remapKey(SDL_Event &ev, Common::Event &event) {
	return false;
}

bool OSystem_SDL::pollEvent(Common::Event &event) {
	SDL_Event ev;

	handleKeyboardMouse();

	if (_modeChanged) {
		_modeChanged = false;
		event.type = Common::kEventScreenChanged;
		_screenChangeCount++;
		return true;
	}

	// A break in the switch drops the SDL event and the loop takes the next; only a return hands
	// one to the caller.
	while (SDL_PollEvent(&ev)) {
		switch (ev.type) {
		case SDL_KEYDOWN: {
			const byte b = convertModifiers(SDL_GetModState());
			event.kbd.flags = b;

			// Equality, not a bit test: with Shift or Ctrl held as well these keys are not taken.
			if (b == Common::KBD_ALT) {
				if (ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER) {
					setFullscreenMode(!_fullscreen);
					break;
				}
				if (ev.key.keysym.sym == 's') {
					takeScreenshot();
					break;
				}
				if (ev.key.keysym.sym == 'x') {
					event.type = Common::kEventQuit;
					return true;
				}
			}

			if (b == Common::KBD_CTRL) {
				if (ev.key.keysym.sym == 'm') {
					toggleMouseGrab();
					break;
				}
				if (ev.key.keysym.sym == 'z') {
					event.type = Common::kEventQuit;
					return true;
				}
			}

			// A bit test here, since the plus sign may need Shift.
			if ((b & (Common::KBD_CTRL | Common::KBD_ALT)) == (Common::KBD_CTRL | Common::KBD_ALT)) {
				handleScalerHotkeys(ev.key);
				break;
			}

			if (remapKey(ev, event))
				return true;

			event.type = Common::kEventKeyDown;
			event.kbd.keycode = ev.key.keysym.sym;
			event.kbd.ascii = mapKey(ev.key.keysym.sym, ev.key.keysym.mod, ev.key.keysym.unicode);
			return true;
		}
		case SDL_KEYUP: {
			if (remapKey(ev, event))
				return true;

			event.type = Common::kEventKeyUp;
			event.kbd.keycode = ev.key.keysym.sym;
			event.kbd.ascii = mapKey(ev.key.keysym.sym, ev.key.keysym.mod, ev.key.keysym.unicode);
			const byte b = convertModifiers(SDL_GetModState());
			event.kbd.flags = b;

			// The release of a scaler key.
			if ((b & (Common::KBD_CTRL | Common::KBD_ALT)) == (Common::KBD_CTRL | Common::KBD_ALT))
				break;
			return true;
		}
		case SDL_MOUSEMOTION:
			event.type = Common::kEventMouseMove;
			fillMouseEvent(event, ev.motion.x, ev.motion.y);
			setMousePos(event.mouse.x, event.mouse.y);
			return true;

		case SDL_MOUSEBUTTONDOWN:
			if (ev.button.button == SDL_BUTTON_LEFT)
				event.type = Common::kEventLeftButtonDown;
			else if (ev.button.button == SDL_BUTTON_RIGHT)
				event.type = Common::kEventRightButtonDown;
			else if (ev.button.button == SDL_BUTTON_WHEELUP)
				event.type = Common::kEventWheelUp;
			else if (ev.button.button == SDL_BUTTON_WHEELDOWN)
				event.type = Common::kEventWheelDown;
			else
				break;
			fillMouseEvent(event, ev.button.x, ev.button.y);
			return true;

		// SDL 1.2 also sends a release for each turn of the wheel; it matches neither button and
		// is dropped.
		case SDL_MOUSEBUTTONUP:
			if (ev.button.button == SDL_BUTTON_LEFT)
				event.type = Common::kEventLeftButtonUp;
			else if (ev.button.button == SDL_BUTTON_RIGHT)
				event.type = Common::kEventRightButtonUp;
			else
				break;
			fillMouseEvent(event, ev.button.x, ev.button.y);
			return true;

		case SDL_JOYBUTTONDOWN:
		case SDL_JOYBUTTONUP: {
			const bool down = ev.type == SDL_JOYBUTTONDOWN;
			int keycode = -1;
			switch (ev.jbutton.button) {
			case kJoystickButtonLeftClick:
				event.type = down ? Common::kEventLeftButtonDown : Common::kEventLeftButtonUp;
				fillMouseEvent(event, _km.x, _km.y);
				return true;
			case kJoystickButtonRightClick:
				event.type = down ? Common::kEventRightButtonDown : Common::kEventRightButtonUp;
				fillMouseEvent(event, _km.x, _km.y);
				return true;
			case kJoystickButtonPeriod:
				keycode = '.';
				break;
			case kJoystickButtonEscape:
				keycode = SDLK_ESCAPE;
				break;
			case kJoystickButtonSpace:
				keycode = SDLK_SPACE;
				break;
			case kJoystickButtonF5:
				keycode = SDLK_F5;
				break;
			default:
				// No key stands for the further buttons of large pads.
				break;
			}
			if (keycode < 0)
				break;
			event.type = down ? Common::kEventKeyDown : Common::kEventKeyUp;
			event.kbd.keycode = keycode;
			event.kbd.ascii = mapKey((SDLKey)keycode, KMOD_NONE, 0);
			return true;
		}
		case SDL_JOYAXISMOTION: {
			// Taking the dead zone off lets the speed start from zero at its edge: full tilt,
			// 32767, leaves 29567 and so 14 pixels a step, while 5000 leaves 1800, which divides
			// to 0.
			int axis = ev.jaxis.value;
			if (axis > kJoystickDeadZone)
				axis -= kJoystickDeadZone;
			else if (axis < -kJoystickDeadZone)
				axis += kJoystickDeadZone;
			else
				axis = 0;

			if (ev.jaxis.axis == kJoystickAxisX) {
				_km.x_vel = axis / kJoystickAxisDivisor;
				_km.x_down_count = 0;
			} else if (ev.jaxis.axis == kJoystickAxisY) {
				_km.y_vel = axis / kJoystickAxisDivisor;
				_km.y_down_count = 0;
			}

			// The event repeats the present place; the movement itself comes from
			// handleKeyboardMouse at later polls and goes on until the axis reports a new value.
			event.type = Common::kEventMouseMove;
			fillMouseEvent(event, _km.x, _km.y);
			return true;
		}
		case SDL_VIDEOEXPOSE:
			_forceFull = true;
			break;

		case SDL_QUIT:
			event.type = Common::kEventQuit;
			return true;
		}
	}
	return false;
}
