#include "backends/events/default/default_events.h"

#include "common/debug.h"
#include "common/system.h"

Common::EventManager *createDefaultEventManager(OSystem *boss) {
	return new DefaultEventManager(boss);
}

namespace {

// Makes this manager the one OSystem::getEventManager hands out, whenever
// this file is linked in; a system that relies on it also sets the factory
// itself, since nothing else pulls this file out of the library.
struct RegisterDefaultEventManager {
	RegisterDefaultEventManager() {
		if (!g_eventManagerFactory)
			g_eventManagerFactory = createDefaultEventManager;
	}
} s_registerDefaultEventManager;

} // End of anonymous namespace

DefaultEventManager::DefaultEventManager(OSystem *boss)
	: _boss(boss), _mousePos(0, 0), _buttonState(0), _modifierState(0), _shouldQuit(false),
	  _keyRepeatTime(0) {
	assert(_boss);
	_currentKeyDown.ascii = 0;
	_currentKeyDown.flags = 0;
	_currentKeyDown.keycode = 0;
}

DefaultEventManager::~DefaultEventManager() {
}

bool DefaultEventManager::pollEvent(Common::Event &event) {
	// Taken before polling so that a repeat is timed from the poll that saw
	// no event, not from whenever the system answered.
	const uint32 time = _boss->getMillis();

	if (_boss->pollEvent(event)) {
		event.synthetic = false;
		switch (event.type) {
		case Common::kEventKeyDown:
			_modifierState = event.kbd.flags;
			_currentKeyDown.ascii = event.kbd.ascii;
			_currentKeyDown.keycode = event.kbd.keycode;
			_currentKeyDown.flags = event.kbd.flags;
			_keyRepeatTime = time + kKeyRepeatInitialDelay;
			break;
		case Common::kEventKeyUp:
			_modifierState = event.kbd.flags;
			// Releasing some other key leaves the held one repeating.
			if (event.kbd.keycode == _currentKeyDown.keycode)
				_currentKeyDown.keycode = 0;
			break;
		case Common::kEventMouseMove:
			_mousePos = event.mouse;
			break;
		case Common::kEventLeftButtonDown:
			_mousePos = event.mouse;
			_buttonState |= LBUTTON;
			break;
		case Common::kEventLeftButtonUp:
			_mousePos = event.mouse;
			_buttonState &= ~LBUTTON;
			break;
		case Common::kEventRightButtonDown:
			_mousePos = event.mouse;
			_buttonState |= RBUTTON;
			break;
		case Common::kEventRightButtonUp:
			_mousePos = event.mouse;
			_buttonState &= ~RBUTTON;
			break;
		case Common::kEventQuit:
			_shouldQuit = true;
			break;
		default:
			break;
		}
		return true;
	}

	if (_currentKeyDown.keycode != 0 && _keyRepeatTime < time) {
		event.type = Common::kEventKeyDown;
		event.synthetic = true;
		event.kbd.ascii = _currentKeyDown.ascii;
		event.kbd.keycode = _currentKeyDown.keycode;
		event.kbd.flags = _currentKeyDown.flags;
		_keyRepeatTime = time + kKeyRepeatSustainDelay;
		return true;
	}

	return false;
}
