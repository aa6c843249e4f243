#ifndef BACKENDS_EVENTS_DEFAULT_DEFAULT_EVENTS_H
#define BACKENDS_EVENTS_DEFAULT_DEFAULT_EVENTS_H

#include "common/events.h"

class OSystem;

// Passes the system's events on and remembers what callers ask about between
// events: pointer position, buttons, modifiers and a quit request. A key that
// stays down is repeated while the system has nothing else to deliver.
class DefaultEventManager : public Common::EventManager {
public:
	explicit DefaultEventManager(OSystem *boss);
	~DefaultEventManager() override;

	bool pollEvent(Common::Event &event) override;

	Common::Point getMousePos() const override { return _mousePos; }
	int getButtonState() const override { return _buttonState; }
	int getModifierState() const override { return _modifierState; }
	bool shouldQuit() const override { return _shouldQuit; }

private:
	enum {
		kKeyRepeatInitialDelay = 400,
		kKeyRepeatSustainDelay = 100
	};

	OSystem *_boss;

	Common::Point _mousePos;
	int _buttonState;
	int _modifierState;
	bool _shouldQuit;

	struct HeldKey {
		uint16 ascii;
		byte flags;
		int keycode;
	} _currentKeyDown;
	uint32 _keyRepeatTime;
};

// The factory for g_eventManagerFactory (common/system.h).
Common::EventManager *createDefaultEventManager(OSystem *boss);

#endif
