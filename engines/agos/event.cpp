#include "engines/agos/agos.h"

#include "gui/debugger.h"

#include "common/events.h"
#include "common/system.h"
#include "common/util.h"

#include <stdio.h>

namespace AGOS {

namespace {

// The longest sleep between two polls of the input.
const uint kPollMillis = 20;
const uint kFastPollMillis = 1;

// Milliseconds between two VGA ticks.
const uint kVgaPeriod = 50;
const uint kSimon2VgaPeriod = 45;
const uint kFastVgaPeriod = 10;

} // End of anonymous namespace

uint32 AGOSEngine::currentSeconds() {
	return _clockBaseSeconds + (_system->getMillis() - _clockBaseMillis) / 1000;
}

void AGOSEngine::addTimeEvent(uint16 timeout, uint16 subroutineId) {
	if (getGameId() == kGameIdDimp)
		timeout /= 2;
	TimeEvent *event = new TimeEvent();
	event->time = currentSeconds() + timeout - _stoppedClockTotal;
	event->subroutineId = subroutineId;
	// Before the first event due at the same time or later: the newest of
	// equal events runs first.
	TimeEvent **link = &_timeEventList;
	while (*link && (*link)->time < event->time)
		link = &(*link)->next;
	event->next = *link;
	*link = event;
}

void AGOSEngine::delTimeEvent(TimeEvent *event) {
	if (!_timeEventList)
		error("delTimeEvent: none available");
	if (event == _runningTimeEvent)
		_runningTimeEvent = nullptr;
	for (TimeEvent **link = &_timeEventList; *link; link = &(*link)->next) {
		if (*link == event) {
			*link = event->next;
			delete event;
			return;
		}
	}
	error("delTimeEvent: no such te");
}

void AGOSEngine::killAllTimeEvents() {
	while (_timeEventList) {
		TimeEvent *next = _timeEventList->next;
		delete _timeEventList;
		_timeEventList = next;
	}
	_runningTimeEvent = nullptr;
}

void AGOSEngine::invokeTimeEvent(TimeEvent *event) {
	_commandVerb = 0;
	if (!_abortScript) {
		if (Subroutine *sub = getSubroutineByID(event->subroutineId))
			callSubroutine(sub);
	}
	_abortScript = false;
}

bool AGOSEngine::checkTimeEvents() {
	const uint32 now = currentSeconds() - _stoppedClockTotal;
	bool ran = false;
	while (_timeEventList && _timeEventList->time <= now && !_quitRequested) {
		TimeEvent *event = _timeEventList;
		_runningTimeEvent = event;
		invokeTimeEvent(event);
		ran = true;
		// The subroutine may have deleted its own event already.
		if (_runningTimeEvent) {
			_runningTimeEvent = nullptr;
			delTimeEvent(event);
		}
	}
	return ran;
}

void AGOSEngine::handleEvents() {
	Common::Event event;
	Common::EventManager *events = _system->getEventManager();
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::kEventKeyDown: {
			const int keycode = event.kbd.keycode;
			const byte modifiers = event.kbd.flags;
			if (keycode >= '0' && keycode <= '9' && (modifiers == Common::KBD_CTRL || modifiers == Common::KBD_ALT)) {
				_quickSlot = keycode == '0' ? 10 : keycode - '0';
				char name[16];
				snprintf(name, sizeof(name), "Quick %d", _quickSlot);
				_quickSaveName = name;
				_quickRequest = modifiers == Common::KBD_ALT ? kQuickSave : kQuickLoad;
				if (_mouseHideCount == 0 && !_waitingForObject)
					runQuickSaveLoad();
			} else if ((modifiers & Common::KBD_CTRL) && keycode == 'f') {
				_fastMode = !_fastMode;
			} else if ((modifiers & Common::KBD_CTRL) && keycode == 'd' && _debugger) {
				_debugger->attach();
			}
			if (getGameType() == kGameTypePuzzlePack)
				writeVariable(41, event.kbd.flags == Common::KBD_SHIFT ? 0 : 1);
			_keyPressed = event.kbd.keycode == Common::KEYCODE_BACKSPACE ? 8 : (byte)event.kbd.ascii;
			break;
		}
		case Common::kEventLeftButtonDown:
			_leftButtonDown++;
			_leftButton = 1;
			break;
		case Common::kEventLeftButtonUp:
			_leftButtonCount = 0;
			_leftButton = 0;
			break;
		case Common::kEventRightButtonDown:
			_rightButtonDown++;
			break;
		case Common::kEventQuit:
			shutdown();
			break;
		default:
			break;
		}
	}
}

void AGOSEngine::vgaTick() {
	if (_tickSkipCount) {
		_tickSkipCount--;
		return;
	}
	timerTick();
}

void AGOSEngine::timerTick() {
	_timerTickCount++;
	if (_lockWord & (kLockIdleMask | kLockTick))
		return;
	_tickSyncCount++;
	_lockWord |= kLockTick;
	handleMouseMoved();
	if (!(_lockWord & kLockDisplay)) {
		processVgaEvents();
		processVgaEvents();
		// Five runs every two ticks.
		_tickPhase ^= 1;
		if (!_tickPhase)
			processVgaEvents();
	}
	if (_frontBufferHandedOut) {
		_system->copyRectToScreen(_frontBuf, _screenWidth, 0, 0, _screenWidth, _screenHeight);
		_system->updateScreen();
		_frontBufferHandedOut = false;
	}
	if (_frameReady) {
		displayScreen();
		_frameReady = false;
	}
	_lockWord &= ~kLockTick;
}

uint AGOSEngine::vgaPeriod() const {
	if (_fastMode)
		return kFastVgaPeriod;
	return getGameType() == kGameTypeSimon2 ? kSimon2VgaPeriod : kVgaPeriod;
}

void AGOSEngine::delay(uint ms) {
	const uint32 start = _system->getMillis();
	if (_debugger && _debugger->isAttached())
		_debugger->onFrame();
	const uint period = vgaPeriod();
	// Every wait draws one number, as the games' own waits do.
	_rnd.getRandomNumber(2);
	for (;;) {
		uint32 now = _system->getMillis();
		while (!_inVgaTick && !_pause && now >= _lastVgaTickTime + period && !_quitRequested) {
			_lastVgaTickTime += period;
			// Far behind: no catching up beyond two periods.
			if (now >= _lastVgaTickTime + 2 * period)
				_lastVgaTickTime = now;
			_inVgaTick = true;
			vgaTick();
			_inVgaTick = false;
		}
		handleEvents();
		if (_leftButton)
			_leftButtonCount++;
		_system->updateScreen();
		if (ms == 0 || _quitRequested)
			return;
		_system->delayMillis(MIN<uint>(ms, _fastMode ? kFastPollMillis : kPollMillis));
		if (_system->getMillis() >= start + ms)
			return;
	}
}

void AGOSEngine::shutdown() {
	_quitRequested = true;
	_system->quit();
}

} // End of namespace AGOS
