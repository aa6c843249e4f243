/*
 * Supplies the action set of a keypad device: names, default keys, which actions are enabled and
 * what each one does. The constructor sets the keys with everything disabled; initForSystem then
 * enables the actions that depend on the device alone, and initForGame adds those that concern the
 * running game. perform takes an action number and turns it into a key event, a dialog, a mouse
 * click or a call on the handheld system object kept in _CESystem.
 */
#include "backends/wince/CEActionsSmartphone.h"

#include "backends/wince/CEActionsGames.h"
#include "backends/wince/CEActionsHandheld.h"
#include "common/config-manager.h"

// Indexed by the SMARTPHONE_ACTION values, like smartphoneDefaultKeys below: a new action needs an
// entry at the same place in both.
static const char *const smartphoneActionNames[SMARTPHONE_ACTION_LAST] = {
	"Up", "Down", "Left", "Right", "Left Click", "Right Click", "Save", "Skip", "Zone",
	"FT Cheat", "Bind Keys", "Keyboard", "Rotate", "Quit"
};

// Left is 276 and right is 275, so the codes do not simply count up with the actions.
static const int smartphoneDefaultKeys[SMARTPHONE_ACTION_LAST] = {
	273, 274, 276, 275, 282, 283, 284, 27, '9', '8', 285, 13, '5', '0'
};

// The actions that are one operation of the handheld system object.
static const CEHandheldCall smartphoneCalls[] = {
	{ SMARTPHONE_ACTION_UP, &CEActionsHandheld::moveCursorUp },
	{ SMARTPHONE_ACTION_DOWN, &CEActionsHandheld::moveCursorDown },
	{ SMARTPHONE_ACTION_LEFT, &CEActionsHandheld::moveCursorLeft },
	{ SMARTPHONE_ACTION_RIGHT, &CEActionsHandheld::moveCursorRight },
	{ SMARTPHONE_ACTION_ZONE, &CEActionsHandheld::switchZone },
	{ SMARTPHONE_ACTION_KEYBOARD, &CEActionsHandheld::swapKeyboardPanel },
	{ SMARTPHONE_ACTION_ROTATE, &CEActionsHandheld::rotateScreen },
};

// Set while the key-mapping dialog of the Bind Keys action is open.
static bool s_keysDialogOpen = false;

void CEActionsSmartphone::init() {
	setInstance(new CEActionsSmartphone());
}

CEActionsSmartphone::CEActionsSmartphone() : _right_click_needed(false), _CESystem(0) {
	for (int i = 0; i < SMARTPHONE_ACTION_LAST; i++) {
		_action_mapping[i] = smartphoneDefaultKeys[i];
		_action_enabled[i] = false;
	}
}

CEActionsSmartphone::~CEActionsSmartphone() {
}

void CEActionsSmartphone::initForSystem(OSystem *mainSystem) {
	_CESystem = CEActionsHandheld::of(mainSystem);
	GUI::Actions::initForSystem(mainSystem);

	static const int deviceActions[] = {
		SMARTPHONE_ACTION_UP, SMARTPHONE_ACTION_DOWN, SMARTPHONE_ACTION_LEFT, SMARTPHONE_ACTION_RIGHT,
		SMARTPHONE_ACTION_LEFTCLICK, SMARTPHONE_ACTION_RIGHTCLICK, SMARTPHONE_ACTION_BINDKEYS,
		SMARTPHONE_ACTION_KEYBOARD, SMARTPHONE_ACTION_ROTATE, SMARTPHONE_ACTION_QUIT
	};
	for (uint i = 0; i < ARRAYSIZE(deviceActions); i++)
		_action_enabled[deviceActions[i]] = true;
}

void CEActionsSmartphone::initForGame() {
	GUI::Actions::initForGame();
	const CEGameKeys game = CEGameKeys::current();

	_right_click_needed = game.needsRightClick();

	// Otherwise the save action is left as it was, which after the constructor means disabled.
	if (!game.saveDisabled()) {
		_action_enabled[SMARTPHONE_ACTION_SAVE] = true;
		_key_action[SMARTPHONE_ACTION_SAVE].setAscii(game.saveKey());
	}

	_action_enabled[SMARTPHONE_ACTION_SKIP] = true;
	_key_action[SMARTPHONE_ACTION_SKIP].setAscii(game.skipKey());

	_action_enabled[SMARTPHONE_ACTION_ZONE] = true;
	_action_enabled[SMARTPHONE_ACTION_FT_CHEAT] = true;
	_key_action[SMARTPHONE_ACTION_FT_CHEAT].setAscii('V');
	_action_enabled[SMARTPHONE_ACTION_BINDKEYS] = true;
}

bool CEActionsSmartphone::perform(int action, bool pushed) {
	if (action < 0 || action >= SMARTPHONE_ACTION_LAST)
		return false;

	// Only the two clicks and the three actions that send a key have a held state to end. The
	// others did all their work on the press and report the release as unhandled.
	if (!pushed) {
		switch (action) {
		case SMARTPHONE_ACTION_LEFTCLICK:
			if (_CESystem)
				_CESystem->addLeftClick(false);
			return true;
		case SMARTPHONE_ACTION_RIGHTCLICK:
			if (_CESystem)
				_CESystem->addRightClick(false);
			return true;
		case SMARTPHONE_ACTION_SAVE:
		case SMARTPHONE_ACTION_SKIP:
		case SMARTPHONE_ACTION_FT_CHEAT:
			CEEventInjector::pushKey(_key_action[action], false);
			return true;
		default:
			return false;
		}
	}

	switch (action) {
	case SMARTPHONE_ACTION_SAVE:
	case SMARTPHONE_ACTION_SKIP:
	case SMARTPHONE_ACTION_FT_CHEAT:
		CEEventInjector::pushKey(_key_action[action], true);
		return true;
	case SMARTPHONE_ACTION_BINDKEYS:
		CEActionDialogs::runKeysDialog(s_keysDialogOpen);
		return true;
	case SMARTPHONE_ACTION_QUIT:
		CEActionDialogs::confirmQuit(_mainSystem);
		return true;
	case SMARTPHONE_ACTION_LEFTCLICK:
		if (_CESystem)
			_CESystem->addLeftClick(true);
		return true;
	case SMARTPHONE_ACTION_RIGHTCLICK:
		if (_CESystem)
			_CESystem->addRightClick(true);
		return true;
	default:
		// What remains are the actions listed in smartphoneCalls; the press counts as handled
		// whatever the call does.
		callHandheld(_CESystem, smartphoneCalls, ARRAYSIZE(smartphoneCalls), action);
		return true;
	}
}

Common::String CEActionsSmartphone::actionName(int action) {
	if (action < 0 || action >= SMARTPHONE_ACTION_LAST)
		return Common::String();
	return Common::String(smartphoneActionNames[action]);
}

int CEActionsSmartphone::size() {
	return SMARTPHONE_ACTION_LAST;
}

Common::String CEActionsSmartphone::domain() {
	return Common::ConfigManager::kApplicationDomain;
}

int CEActionsSmartphone::version() {
	return 5;
}

// The default key for right click is 283, so this turns true only when the mapping has been set to
// 0 and the game needs the button.
bool CEActionsSmartphone::needsRightClickMapping() const {
	return _right_click_needed && _action_mapping[SMARTPHONE_ACTION_RIGHTCLICK] == 0;
}
