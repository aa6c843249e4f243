/*
 * Collects keys and mouse buttons while the game waits, and turns keys into verbs and requests.
 * delay() polls the events and remembers the last key, which checkKeys() later translates and
 * clears, so an earlier key pressed between two checks is lost. Results stay set until the caller
 * resets them.
 */
#include "engines/queen/input.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/system.h"

namespace Queen {

namespace {

// The verb each position of a language's verb keys stands for.
const int kKeyVerbs[8] = { 1, 2, 3, 5, 9, 7, 8, 6 };

// The scroll and digit verbs are the numbers that the grid's panel zones use, 11 to 16, so a key
// and a click ask for the same thing.
enum {
	VERB_SKIP_TEXT = 101,
	VERB_SCROLL_UP = 11,
	VERB_SCROLL_DOWN = 12,
	VERB_DIGIT_1 = 13,
	VERB_USE_JOURNAL = 20
};

enum {
	KEY_F5 = 286,
	KEY_F6 = 287,
	KEY_F11 = 292
};

} // End of anonymous namespace

Input::Input(int32 language, OSystem *system)
	: _system(system), _eventMan(system->getEventManager()), _fastMode(false), _keyVerb(0),
	  _cutawayRunning(false), _canQuit(false), _cutawayQuit(false), _dialogueRunning(false),
	  _talkQuit(false), _quickSave(false), _quickLoad(false), _debugger(false), _inKey(0),
	  _mouseButton(0), _idleTime(0), _currentCommandKeys(0) {
	// A letter's position selects the entry of kKeyVerbs: the English g is at position 3 and gives
	// verb 5.
	switch (language) {
	case Common::EN_ANY:
	case Common::RU_RUS:
	case Common::HB_ISR:
		_currentCommandKeys = "ocmglptu";
		break;
	case Common::FR_FRA:
		_currentCommandKeys = "ofdnepau";
		break;
	case Common::DE_DEU:
		_currentCommandKeys = "osbgpnre";
		break;
	case Common::IT_ITA:
		_currentCommandKeys = "acsdgpqu";
		break;
	case Common::ES_ESP:
		_currentCommandKeys = "acodmthu";
		break;
	default:
		error("Unknown language");
	}
}

void Input::delay(uint amount) {
	if (_fastMode && amount > DELAY_SHORT)
		amount = DELAY_SHORT;
	// Counts requested time, after the fast mode cut, and stops once the limit is reached.
	if (_idleTime < IDLE_TIME_MAX)
		_idleTime += amount;

	uint32 end = _system->getMillis() + amount;
	do {
		Common::Event event;
		while (_eventMan->pollEvent(event)) {
			// Any event ends the idle time, including those ignored below.
			_idleTime = 0;
			switch (event.type) {
			case Common::kEventKeyDown:
				if (event.kbd.flags == Common::KBD_CTRL) {
					if (event.kbd.keycode == 'd')
						_debugger = true;
					else if (event.kbd.keycode == 'f')
						_fastMode = !_fastMode;
				} else {
					_inKey = event.kbd.keycode;
				}
				break;
			case Common::kEventLeftButtonDown:
				_mouseButton |= 1;
				break;
			case Common::kEventRightButtonDown:
				_mouseButton |= 2;
				break;
			case Common::kEventQuit:
				_system->quit();
				break;
			default:
				break;
			}
		}
		_system->updateScreen();
		// An amount of 0 polls and updates the screen once, without sleeping.
		if (amount == 0)
			break;
		// Sleeping in short steps keeps input and screen alive during long waits. The signed
		// difference below still works when the millisecond counter wraps.
		_system->delayMillis(amount > (uint)DELAY_SHORT ? (uint)DELAY_SHORT : amount);
	} while ((int32)(end - _system->getMillis()) > 0);
}

void Input::checkKeys() {
	if (_inKey)
		debug(6, "[Input::checkKeys] _inKey = %i", _inKey);

	switch (_inKey) {
	case Common::KEYCODE_ESCAPE:
		if (_canQuit) {
			if (_cutawayRunning) {
				debug(6, "[Input::checkKeys] Setting _cutawayQuit to true");
				_cutawayQuit = true;
			}
			if (_dialogueRunning)
				_talkQuit = true;
		}
		break;
	case ' ':
		_keyVerb = VERB_SKIP_TEXT;
		break;
	case ',':
		_keyVerb = VERB_SCROLL_UP;
		break;
	case '.':
		_keyVerb = VERB_SCROLL_DOWN;
		break;
	case '1':
	case '2':
	case '3':
	case '4':
		// Key 3 gives 13 + 2 = 15.
		_keyVerb = VERB_DIGIT_1 + (_inKey - '1');
		break;
	case Common::KEYCODE_F1:
	case KEY_F5:
		// During a cutaway the journal opens only if quitting is allowed, and the cutaway must end
		// first.
		if (!_cutawayRunning) {
			_keyVerb = VERB_USE_JOURNAL;
			if (_canQuit)
				_talkQuit = true;
		} else if (_canQuit) {
			_keyVerb = VERB_USE_JOURNAL;
			_cutawayQuit = true;
			_talkQuit = true;
		}
		break;
	case KEY_F6:
		_quickLoad = true;
		break;
	case KEY_F11:
		_quickSave = true;
		break;
	default:
		// Exactly eight letters are compared, so the string's ending zero cannot match when no key
		// was pressed.
		for (int i = 0; i < 8; ++i) {
			if (_inKey == _currentCommandKeys[i]) {
				_keyVerb = kKeyVerbs[i];
				break;
			}
		}
		break;
	}
	_inKey = 0;
}

Common::Point Input::getMousePos() const {
	return _eventMan->getMousePos();
}

} // End of namespace Queen
