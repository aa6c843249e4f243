#ifndef BACKENDS_WINCE_CEACTIONSHANDHELD_H
#define BACKENDS_WINCE_CEACTIONSHANDHELD_H

#include "common/str.h"

class OSystem;

// What the key actions, the key-mapping dialog and the handheld about dialog
// ask of the handheld system object. The operations carry the system
// object's own names, so the system class only has to derive from this as
// well; the action sets find it on the system object they are given.
class CEActionsHandheld {
public:
	virtual ~CEActionsHandheld() {}

	// The handheld side of a system object, or null when it has none.
	static CEActionsHandheld *of(OSystem *system);

	// Toolbar and panels.
	virtual void swapPanelVisibility() = 0;
	virtual void swapPanel() = 0;
	virtual void swapKeyboardPanel() = 0;
	virtual void swapZoomUp() = 0;
	virtual void swapZoomDown() = 0;
	virtual void rotateScreen() = 0;

	// Sound and pointer.
	virtual void swapSound() = 0;
	virtual void addRightClick(bool pushed) = 0;
	virtual void addLeftClick(bool pushed) = 0;
	virtual void swapMouseVisibility() = 0;
	virtual void swapFreeLook() = 0;
	virtual void moveCursorUp() = 0;
	virtual void moveCursorDown() = 0;
	virtual void moveCursorLeft() = 0;
	virtual void moveCursorRight() = 0;
	virtual void switchZone() = 0;

	// The device. The names differ from the system object's own static
	// queries, which these forward to: key names for the mapping dialog
	// ("None" for 0); the screen size the system reports now and the one
	// read at start.
	virtual Common::String deviceKeyName(int keyCode) { return defaultKeyName(keyCode); }
	virtual int deviceScreenWidth() { return 0; }
	virtual int deviceScreenHeight() { return 0; }
	virtual int deviceStartScreenWidth() { return 0; }
	virtual int deviceStartScreenHeight() { return 0; }

	// The graphics library's own key names.
	static Common::String defaultKeyName(int keyCode);
};

#endif
