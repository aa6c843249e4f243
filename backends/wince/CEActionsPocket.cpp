/*
 * Carries out the touch-screen action set: a press or release becomes a synthetic key event, a
 * dialog or an operation of the handheld system object. init creates the set, initForSystem
 * supplies the system object, and initForGame then enables actions and chooses their keys from the
 * configured game id. After that, performMapped in the base class finds the action bound to a
 * hardware key and calls perform. Actions are plain indexes shared by the name table, the base
 * class arrays and the stored mapping.
 */
#include "backends/wince/CEActionsPocket.h"

#include "backends/wince/CEActionsGames.h"
#include "backends/wince/CEActionsHandheld.h"
#include "common/config-manager.h"

// Indexed by action, so the order must follow PocketActionType.
static const char *const pocketActionNames[POCKET_ACTION_LAST] = {
	"Pause", "Save", "Quit", "Skip", "Hide Toolbar", "Show Keyboard", "Sound on/off",
	"Right click", "Show/Hide Cursor", "Free look", "Zoom up", "Zoom down", "FT Cheat",
	"Bind Keys", "Cursor Up", "Cursor Down", "Cursor Left", "Cursor Right", "Left Click"
};

// The actions that are one operation of the handheld system object.
static const CEHandheldCall pocketCalls[] = {
	{ POCKET_ACTION_HIDE, &CEActionsHandheld::swapPanelVisibility },
	{ POCKET_ACTION_KEYBOARD, &CEActionsHandheld::swapPanel },
	{ POCKET_ACTION_SOUND, &CEActionsHandheld::swapSound },
	{ POCKET_ACTION_CURSOR, &CEActionsHandheld::swapMouseVisibility },
	{ POCKET_ACTION_FREELOOK, &CEActionsHandheld::swapFreeLook },
	{ POCKET_ACTION_ZOOM_UP, &CEActionsHandheld::swapZoomUp },
	{ POCKET_ACTION_ZOOM_DOWN, &CEActionsHandheld::swapZoomDown },
	{ POCKET_ACTION_UP, &CEActionsHandheld::moveCursorUp },
	{ POCKET_ACTION_DOWN, &CEActionsHandheld::moveCursorDown },
	{ POCKET_ACTION_LEFT, &CEActionsHandheld::moveCursorLeft },
	{ POCKET_ACTION_RIGHT, &CEActionsHandheld::moveCursorRight },
};

// Set while the key-mapping dialog of the Bind Keys action is open.
static bool s_keysDialogOpen = false;

void CEActionsPocket::init() {
	setInstance(new CEActionsPocket(Common::ConfigManager::instance().get("gameid")));
}

CEActionsPocket::CEActionsPocket(const Common::String &gameid)
	: _right_click_needed(false), _hide_toolbar_needed(false), _zoom_needed(false), _CESystem(0) {
	for (int i = 0; i < POCKET_ACTION_LAST; i++) {
		_action_mapping[i] = 0;
		_action_enabled[i] = false;
	}
	// Entry i belongs to POCKET_ACTION_UP + i: i = 2 binds 276 to POCKET_ACTION_LEFT and i = 4
	// binds 13 to POCKET_ACTION_LEFTCLICK. These five are enabled here, before a game is known,
	// and initForGame does not touch them.
	static const int cursorKeys[] = { 273, 274, 276, 275, 13 };
	for (int i = 0; i < 5; i++) {
		_action_mapping[POCKET_ACTION_UP + i] = cursorKeys[i];
		_action_enabled[POCKET_ACTION_UP + i] = true;
	}
}

CEActionsPocket::~CEActionsPocket() {
}

void CEActionsPocket::initForSystem(OSystem *mainSystem) {
	// Null when the system object has no handheld side; perform then skips the handheld operations
	// but still reports the action as handled.
	_CESystem = CEActionsHandheld::of(mainSystem);
	GUI::Actions::initForSystem(mainSystem);
}

void CEActionsPocket::initForGame() {
	GUI::Actions::initForGame();
	const CEGameKeys game = CEGameKeys::current();

	_right_click_needed = game.needsRightClick();
	_hide_toolbar_needed = game.needsHideToolbar();

	// setAscii fills the key code too, so the event carries the same value as symbol and
	// character.
	_key_action[POCKET_ACTION_PAUSE].setAscii(' ');
	_action_enabled[POCKET_ACTION_PAUSE] = true;

	// With "queen" Save is enabled and sends 286; with "simon1" it stays disabled and
	// performMapped passes over it.
	if (!game.saveDisabled()) {
		_action_enabled[POCKET_ACTION_SAVE] = true;
		_key_action[POCKET_ACTION_SAVE].setAscii(game.saveKey());
	}

	_action_enabled[POCKET_ACTION_QUIT] = true;

	if (!game.cine)
		_action_enabled[POCKET_ACTION_SKIP] = true;
	_key_action[POCKET_ACTION_SKIP].setAscii(game.skipKey());

	_action_enabled[POCKET_ACTION_HIDE] = true;
	_action_enabled[POCKET_ACTION_KEYBOARD] = true;
	_action_enabled[POCKET_ACTION_SOUND] = true;
	_action_enabled[POCKET_ACTION_RIGHTCLICK] = true;
	_action_enabled[POCKET_ACTION_CURSOR] = true;
	_action_enabled[POCKET_ACTION_FREELOOK] = true;

	if (game.hasZoom()) {
		_action_enabled[POCKET_ACTION_ZOOM_UP] = true;
		_action_enabled[POCKET_ACTION_ZOOM_DOWN] = true;
		_zoom_needed = true;
	}

	_action_enabled[POCKET_ACTION_FT_CHEAT] = true;
	_key_action[POCKET_ACTION_FT_CHEAT].setAscii('V');

	_action_enabled[POCKET_ACTION_BINDKEYS] = true;
}

// Does not look at _action_enabled; performMapped tests that before calling. The result tells
// whether this press or release belongs to the action, not whether an event was queued.
bool CEActionsPocket::perform(int action, bool pushed) {
	if (action < 0 || action >= POCKET_ACTION_LAST)
		return false;

	// Only actions that sent a key or button down need a matching up. The others do their whole
	// work on the press, so their release is reported as unhandled.
	if (!pushed) {
		switch (action) {
		case POCKET_ACTION_PAUSE:
		case POCKET_ACTION_SAVE:
		case POCKET_ACTION_SKIP:
		case POCKET_ACTION_FT_CHEAT:
			CEEventInjector::pushKey(_key_action[action], false);
			return true;
		case POCKET_ACTION_RIGHTCLICK:
			if (_CESystem)
				_CESystem->addRightClick(false);
			return true;
		case POCKET_ACTION_LEFTCLICK:
			if (_CESystem)
				_CESystem->addLeftClick(false);
			return true;
		default:
			return false;
		}
	}

	switch (action) {
	case POCKET_ACTION_PAUSE:
	case POCKET_ACTION_SAVE:
	case POCKET_ACTION_SKIP:
	case POCKET_ACTION_FT_CHEAT:
		CEEventInjector::pushKey(_key_action[action], true);
		return true;
	case POCKET_ACTION_QUIT:
		CEActionDialogs::confirmQuit(_mainSystem);
		return true;
	case POCKET_ACTION_BINDKEYS:
		// The dialog runs inside this call, so perform can be entered again before it returns; the
		// shared flag stops a second dialog.
		CEActionDialogs::runKeysDialog(s_keysDialogOpen);
		return true;
	case POCKET_ACTION_RIGHTCLICK:
		if (_CESystem)
			_CESystem->addRightClick(true);
		return true;
	case POCKET_ACTION_LEFTCLICK:
		if (_CESystem)
			_CESystem->addLeftClick(true);
		return true;
	default:
		// Every action without a case above has a row in pocketCalls; a new action needs one or
		// the other, or its press does nothing.
		callHandheld(_CESystem, pocketCalls, ARRAYSIZE(pocketCalls), action);
		return true;
	}
}

Common::String CEActionsPocket::actionName(int action) {
	if (action < 0 || action >= POCKET_ACTION_LAST)
		return Common::String();
	return Common::String(pocketActionNames[action]);
}

int CEActionsPocket::size() {
	// 19 at present; it must not exceed kMaxActions (21), the length of the base class arrays.
	return POCKET_ACTION_LAST;
}

Common::String CEActionsPocket::domain() {
	return Common::ConfigManager::kApplicationDomain;
}

int CEActionsPocket::version() {
	// loadMapping rejects a mapping stored under another number. Key codes are stored by position,
	// so reordering or inserting actions calls for a new number, or old codes would land on the
	// wrong actions.
	return 5;
}

bool CEActionsPocket::needsRightClickMapping() const {
	// A mapping of 0 means unbound. setMapping can bring that back by giving the same key to
	// another action.
	return _right_click_needed && _action_mapping[POCKET_ACTION_RIGHTCLICK] == 0;
}

bool CEActionsPocket::needsHideToolbarMapping() const {
	return _hide_toolbar_needed && _action_mapping[POCKET_ACTION_HIDE] == 0;
}

bool CEActionsPocket::needsZoomMapping() const {
	// One unbound direction is enough to ask for the mapping.
	return _zoom_needed && (_action_mapping[POCKET_ACTION_ZOOM_UP] == 0 || _action_mapping[POCKET_ACTION_ZOOM_DOWN] == 0);
}
