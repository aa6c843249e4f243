#ifndef COMMON_EVENTS_H
#define COMMON_EVENTS_H

#include "common/noncopyable.h"
#include "common/rect.h"
#include "common/types.h"

namespace Common {

enum EventType {
	// Only a freshly built record has it; no source delivers it.
	kEventInvalid = 0,
	kEventKeyDown = 1,
	kEventKeyUp = 2,
	kEventMouseMove = 3,
	kEventLeftButtonDown = 4,
	kEventLeftButtonUp = 5,
	kEventRightButtonDown = 6,
	kEventRightButtonUp = 7,
	kEventWheelUp = 8,
	kEventWheelDown = 9,
	kEventQuit = 10,
	kEventScreenChanged = 11
};

// Bits of Event::kbd.flags and of EventManager::getModifierState.
enum KeyModifier {
	KBD_CTRL = 1 << 0,
	KBD_ALT = 1 << 1,
	KBD_SHIFT = 1 << 2
};

// Key symbols carried in Event::kbd.keycode. A printable key has the code of
// its unshifted character ('a' is 97); the rest follow the SDL 1.2 key table.
enum KeyCode {
	KEYCODE_INVALID = 0,
	KEYCODE_BACKSPACE = 8,
	KEYCODE_TAB = 9,
	KEYCODE_RETURN = 13,
	KEYCODE_ESCAPE = 27,
	KEYCODE_SPACE = 32,
	KEYCODE_DELETE = 127,

	KEYCODE_KP0 = 256,
	KEYCODE_KP1 = 257,
	KEYCODE_KP2 = 258,
	KEYCODE_KP3 = 259,
	KEYCODE_KP4 = 260,
	KEYCODE_KP5 = 261,
	KEYCODE_KP6 = 262,
	KEYCODE_KP7 = 263,
	KEYCODE_KP8 = 264,
	KEYCODE_KP9 = 265,
	KEYCODE_KP_PERIOD = 266,
	KEYCODE_KP_DIVIDE = 267,
	KEYCODE_KP_MULTIPLY = 268,
	KEYCODE_KP_MINUS = 269,
	KEYCODE_KP_PLUS = 270,
	KEYCODE_KP_ENTER = 271,
	KEYCODE_KP_EQUALS = 272,

	KEYCODE_UP = 273,
	KEYCODE_DOWN = 274,
	KEYCODE_RIGHT = 275,
	KEYCODE_LEFT = 276,
	KEYCODE_INSERT = 277,
	KEYCODE_HOME = 278,
	KEYCODE_END = 279,
	KEYCODE_PAGEUP = 280,
	KEYCODE_PAGEDOWN = 281,

	KEYCODE_F1 = 282,
	KEYCODE_F2 = 283,
	KEYCODE_F3 = 284,
	KEYCODE_F4 = 285,
	KEYCODE_F5 = 286,
	KEYCODE_F6 = 287,
	KEYCODE_F7 = 288,
	KEYCODE_F8 = 289,
	KEYCODE_F9 = 290,
	KEYCODE_F10 = 291,
	KEYCODE_F11 = 292,
	KEYCODE_F12 = 293,
	KEYCODE_F13 = 294,
	KEYCODE_F14 = 295,
	KEYCODE_F15 = 296
};

// Values of Event::kbd.ascii for the function keys F1 to F9 (F1 + n - 1
// for Fn); other keys carry their character.
enum {
	ASCII_F1 = 315,
	ASCII_F9 = 323
};

// One input event. Fields that an event type does not use keep whatever the
// record held before, so a caller that reuses one record sees stale values.
struct Event {
	EventType type;
	// True only for key-down events that the event manager repeats itself.
	bool synthetic;
	struct {
		int keycode;
		uint16 ascii;
		byte flags;
	} kbd;
	Point mouse;

	Event() : type(kEventInvalid), synthetic(false) {
		kbd.keycode = 0;
		kbd.ascii = 0;
		kbd.flags = 0;
	}
};

// The input service engines and the GUI ask instead of polling the system:
// it passes the system's events on, remembers the pointer, the buttons and
// the modifiers, repeats a held key and remembers a quit request.
class EventManager : NonCopyable {
public:
	// Bits of getButtonState.
	enum {
		LBUTTON = 1 << 0,
		RBUTTON = 1 << 1
	};

	virtual ~EventManager() {}

	// Fetches the next event; false when none is waiting.
	virtual bool pollEvent(Event &event) = 0;
	virtual Point getMousePos() const = 0;
	virtual int getButtonState() const = 0;
	virtual int getModifierState() const = 0;
	// Stays true once a quit event has passed.
	virtual bool shouldQuit() const = 0;
};

} // End of namespace Common

#endif
