/*
 * Declares the touch-screen action set and the indexes that identify its actions. The set is
 * created through init, and its mapping queries give meaningful answers once initForGame has run.
 */
#ifndef BACKENDS_WINCE_CEACTIONSPOCKET_H
#define BACKENDS_WINCE_CEACTIONSPOCKET_H

#include "backends/wince/CEActions.h"

class CEActionsHandheld;

// The actions of a touch-screen device.
enum PocketActionType {
	POCKET_ACTION_PAUSE = 0,
	POCKET_ACTION_SAVE,
	POCKET_ACTION_QUIT,
	POCKET_ACTION_SKIP,
	POCKET_ACTION_HIDE,
	POCKET_ACTION_KEYBOARD,
	POCKET_ACTION_SOUND,
	POCKET_ACTION_RIGHTCLICK,
	POCKET_ACTION_CURSOR,
	POCKET_ACTION_FREELOOK,
	POCKET_ACTION_ZOOM_UP,
	POCKET_ACTION_ZOOM_DOWN,
	POCKET_ACTION_FT_CHEAT,
	POCKET_ACTION_BINDKEYS,
	// From here to POCKET_ACTION_LEFTCLICK the order is fixed: the constructor assigns the default
	// keys by offset from this value.
	POCKET_ACTION_UP,
	POCKET_ACTION_DOWN,
	POCKET_ACTION_LEFT,
	POCKET_ACTION_RIGHT,
	POCKET_ACTION_LEFTCLICK,

	// The number of actions, not an action itself.
	POCKET_ACTION_LAST
};

class CEActionsPocket : public GUI::Actions {
public:
	void initForSystem(OSystem *mainSystem) override;
	void initForGame() override;
	bool perform(int action, bool pushed = true) override;
	Common::String actionName(int action) override;
	int size() override;
	Common::String domain() override;
	int version() override;
	~CEActionsPocket() override;

	static void init();

	bool needsRightClickMapping() const;
	bool needsHideToolbarMapping() const;
	bool needsZoomMapping() const;

private:
	CEActionsPocket(const Common::String &gameid);

	bool _right_click_needed;
	bool _hide_toolbar_needed;
	bool _zoom_needed;
	// Another view of the object given to initForSystem, not owned; null until then.
	CEActionsHandheld *_CESystem;
};

#endif
