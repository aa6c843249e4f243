#ifndef BACKENDS_WINCE_CEACTIONS_H
#define BACKENDS_WINCE_CEACTIONS_H

#include "common/str.h"
#include "common/types.h"

class OSystem;

namespace GUI {

// The key one action sends: a character, the key code sent as key symbol
// and character, and modifier flags that are kept but never sent.
class MappedKey {
public:
	MappedKey() : _ascii(0), _keycode(0), _flags(0) {}
	MappedKey(int ascii, int keycode, int flags) : _ascii(ascii), _keycode(keycode), _flags(flags) {}

	int ascii() const { return _ascii; }
	int keycode() const { return _keycode; }
	int flags() const { return _flags; }

	void setAscii(int ascii) {
		_ascii = ascii;
		_keycode = ascii;
	}
	void setKeycode(int keycode) { _keycode = keycode; }
	void setFlags(int flags) { _flags = flags; }

private:
	int32 _ascii;
	int32 _keycode;
	int32 _flags;
};

// The device's named actions, each bound to at most one hardware key.
// There is one set per process (Pocket PC or smartphone), made by init.
class Actions {
public:
	enum { kMaxActions = 21 };

	virtual void initForSystem(OSystem *mainSystem);
	virtual void initForGame();
	virtual bool perform(int action, bool pushed = true) = 0;
	virtual Common::String actionName(int action) = 0;
	virtual int size() = 0;
	virtual Common::String domain() = 0;
	virtual int version() = 0;
	virtual ~Actions();

	static void init();
	static Actions *instance();

	bool initialized() const { return _initialized; }
	bool isEnabled(int action) const;
	void setMappingActive(bool suspended) { _mappingActive = suspended; }
	bool mappingActive() const { return _mappingActive; }

	bool performMapped(int keyCode, bool pushed);
	int getMapping(int action) const;
	void setMapping(int action, int keyCode);
	bool loadMapping();
	bool saveMapping();

protected:
	Actions();
	// Makes the set the single instance of the process.
	static void setInstance(Actions *actions);
	bool validIndex(int action) { return action >= 0 && action < size() && action < kMaxActions; }

	OSystem *_mainSystem;
	MappedKey _key_action[kMaxActions];
	bool _action_enabled[kMaxActions];
	int32 _action_mapping[kMaxActions];
	bool _mappingActive;
	bool _initialized;
};

} // End of namespace GUI

// Synthetic events for the actions, the toolbar and the virtual keyboard.
// Keys carry the modifier state 0x8000, which input translation lets
// through without offering them to the key mapping again. Coordinates are
// those of the output surface.
namespace CEEventInjector {
enum { kSyntheticKeyMarker = 0x8000 };

bool pushKey(GUI::MappedKey &key, bool pushed);
bool pushMouseMotion(int x, int y);
bool pushLeftButton(int x, int y, bool pushed);
bool pushRightButton(int x, int y, bool pushed);
} // End of namespace CEEventInjector

#endif
