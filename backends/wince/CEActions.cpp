#include "backends/wince/CEActions.h"

#include "backends/wince/CEActionsHandheld.h"
#include "backends/wince/CEActionsPocket.h"
#include "backends/wince/CEActionsSmartphone.h"
#include "backends/wince/CEDevice.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/system.h"

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

CEActionsHandheld *CEActionsHandheld::of(OSystem *system) {
	return system ? dynamic_cast<CEActionsHandheld *>(system) : 0;
}

Common::String CEActionsHandheld::defaultKeyName(int keyCode) {
	if (keyCode == 0)
		return Common::String("None");
	if (keyCode < 0 || keyCode >= SDLK_LAST)
		return Common::String("Unknown");
	return Common::String(SDL_GetKeyName((SDLKey)keyCode));
}

namespace GUI {

static Actions *s_instance = 0;

Actions::Actions() : _mainSystem(0), _mappingActive(false), _initialized(false) {
	for (int i = 0; i < kMaxActions; i++) {
		_action_enabled[i] = false;
		_action_mapping[i] = 0;
	}
}

Actions::~Actions() {
}

void Actions::init() {
	// The platform decides, not the screen: a Pocket PC with a narrow
	// screen still has its stylus and takes the Pocket PC actions.
	if (CEPlatform::isSmartphone())
		CEActionsSmartphone::init();
	else
		CEActionsPocket::init();
}

Actions *Actions::instance() {
	return s_instance;
}

void Actions::setInstance(Actions *actions) {
	// The program makes its set once; a new one replaces the old entirely.
	if (s_instance != actions)
		delete s_instance;
	s_instance = actions;
}

void Actions::initForSystem(OSystem *mainSystem) {
	_mainSystem = mainSystem;
}

void Actions::initForGame() {
	if (s_instance)
		s_instance->_initialized = true;
}

bool Actions::isEnabled(int action) const {
	return action >= 0 && action < kMaxActions && _action_enabled[action];
}

bool Actions::performMapped(int keyCode, bool pushed) {
	if (keyCode == 0)
		return false;
	for (int i = 0; i < size() && i < kMaxActions; i++) {
		if (_action_mapping[i] == keyCode && _action_enabled[i])
			return perform(i, pushed);
	}
	return false;
}

int Actions::getMapping(int action) const {
	if (action < 0 || action >= kMaxActions)
		return 0;
	return _action_mapping[action];
}

void Actions::setMapping(int action, int keyCode) {
	if (!validIndex(action))
		return;
	for (int i = 0; i < size() && i < kMaxActions; i++) {
		if (_action_mapping[i] == keyCode)
			_action_mapping[i] = 0;
	}
	_action_mapping[action] = keyCode;
}

static int hexDigit(char c) {
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

bool Actions::loadMapping() {
	Common::ConfigManager &cfg = Common::ConfigManager::instance();
	const Common::String dom = domain();
	// Read by hand: a version line that holds no number would otherwise be
	// a fatal error at start, and it is only a reason to use the defaults.
	const Common::String &storedVersion = cfg.get("action_mapping_version", dom);
	char *end = 0;
	const long number = strtol(storedVersion.c_str(), &end, 10);
	if (end == storedVersion.c_str() || number != version())
		return false;
	const Common::String &text = cfg.get("action_mapping", dom);
	if (text.size() == 0)
		return false;

	// The stored text comes from the user's configuration file: it is only
	// taken when every action has its four hexadecimal digits, so that a
	// damaged line leaves the mapping in memory as it was.
	const int count = size() < kMaxActions ? size() : kMaxActions;
	int32 mapping[kMaxActions];
	for (int i = 0; i < count; i++) {
		const uint offset = 5 * i;
		if (offset + 4 > text.size()) {
			warning("Stored action mapping is too short (%d actions expected)", count);
			return false;
		}
		int32 value = 0;
		for (uint d = 0; d < 4; d++) {
			const int digit = hexDigit(text.c_str()[offset + d]);
			if (digit < 0) {
				warning("Stored action mapping is not hexadecimal at action %d", i);
				return false;
			}
			value = value * 16 + digit;
		}
		mapping[i] = value;
	}
	for (int i = 0; i < count; i++)
		_action_mapping[i] = mapping[i];
	return true;
}

bool Actions::saveMapping() {
	Common::ConfigManager &cfg = Common::ConfigManager::instance();
	const Common::String dom = domain();
	cfg.set("action_mapping_version", version(), dom);

	Common::String text;
	for (int i = 0; i < size() && i < kMaxActions; i++) {
		char group[16];
		snprintf(group, sizeof(group), "%.4x ", (unsigned)_action_mapping[i]);
		text += group;
	}
	cfg.set("action_mapping", text, dom);
	cfg.writeConfigFile();
	return true;
}

} // End of namespace GUI

namespace CEEventInjector {

static bool s_leftButtonDown = false;
static bool s_rightButtonDown = false;

static bool push(SDL_Event &event) {
	return SDL_PushEvent(&event) == 0;
}

bool pushKey(GUI::MappedKey &key, bool pushed) {
	if (key.keycode() == 0)
		key.setKeycode(key.ascii());
	if (key.ascii() == 0)
		key.setAscii(key.keycode());

	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = pushed ? SDL_KEYDOWN : SDL_KEYUP;
	event.key.type = event.type;
	// Some keys (3457 for one engine's skip) lie outside the key symbol
	// enumeration, so the value is stored as the plain integer it is.
	const int symbol = key.keycode();
	static_assert(sizeof(event.key.keysym.sym) == sizeof(symbol), "key symbols are stored as int");
	memcpy(&event.key.keysym.sym, &symbol, sizeof(symbol));
	event.key.keysym.unicode = (Uint16)key.keycode();
	event.key.keysym.mod = (SDLMod)kSyntheticKeyMarker;
	return push(event);
}

bool pushMouseMotion(int x, int y) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_MOUSEMOTION;
	event.motion.type = SDL_MOUSEMOTION;
	event.motion.x = (Uint16)x;
	event.motion.y = (Uint16)y;
	return push(event);
}

static bool pushButton(bool &state, Uint8 button, int x, int y, bool pushed) {
	if (pushed == state)
		return false;
	state = pushed;
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = pushed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	event.button.type = event.type;
	event.button.button = button;
	event.button.x = (Uint16)x;
	event.button.y = (Uint16)y;
	return push(event);
}

bool pushLeftButton(int x, int y, bool pushed) {
	return pushButton(s_leftButtonDown, SDL_BUTTON_LEFT, x, y, pushed);
}

bool pushRightButton(int x, int y, bool pushed) {
	return pushButton(s_rightButtonDown, SDL_BUTTON_RIGHT, x, y, pushed);
}

} // End of namespace CEEventInjector
