/*
 * Declares the keypad action set. Its constructor is private, so init makes the instance;
 * initForSystem has to follow before clicks and cursor moves have a system object to act on.
 */
#ifndef BACKENDS_WINCE_CEACTIONSSMARTPHONE_H
#define BACKENDS_WINCE_CEACTIONSSMARTPHONE_H

#include "backends/wince/CEActions.h"

class CEActionsHandheld;

// The actions of a keypad device without a touch screen.
enum SmartphoneActionType {
	SMARTPHONE_ACTION_UP = 0,
	SMARTPHONE_ACTION_DOWN,
	SMARTPHONE_ACTION_LEFT,
	SMARTPHONE_ACTION_RIGHT,
	SMARTPHONE_ACTION_LEFTCLICK,
	SMARTPHONE_ACTION_RIGHTCLICK,
	SMARTPHONE_ACTION_SAVE,
	SMARTPHONE_ACTION_SKIP,
	SMARTPHONE_ACTION_ZONE,
	SMARTPHONE_ACTION_FT_CHEAT,
	SMARTPHONE_ACTION_BINDKEYS,
	SMARTPHONE_ACTION_KEYBOARD,
	SMARTPHONE_ACTION_ROTATE,
	SMARTPHONE_ACTION_QUIT,

	// Not an action but their number, 14: it bounds perform and actionName and sizes the name and
	// key tables.
	SMARTPHONE_ACTION_LAST
};

class CEActionsSmartphone : public GUI::Actions {
public:
	void initForSystem(OSystem *mainSystem) override;
	void initForGame() override;
	bool perform(int action, bool pushed = true) override;
	Common::String actionName(int action) override;
	int size() override;
	Common::String domain() override;
	int version() override;
	~CEActionsSmartphone() override;

	static void init();

	bool needsRightClickMapping() const;
	bool needsHideToolbarMapping() const { return false; }
	bool needsZoomMapping() const { return false; }

private:
	CEActionsSmartphone();

	bool _right_click_needed;
	// Null until initForSystem; perform checks it before a click.
	CEActionsHandheld *_CESystem;
};

#endif
