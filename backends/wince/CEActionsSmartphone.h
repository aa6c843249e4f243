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

	SMARTPHONE_ACTION_LAST
};

class CEActionsSmartphone : public GUI::Actions {
public:
	virtual void initForSystem(OSystem *mainSystem);
	virtual void initForGame();
	virtual bool perform(int action, bool pushed = true);
	virtual Common::String actionName(int action);
	virtual int size();
	virtual Common::String domain();
	virtual int version();
	virtual ~CEActionsSmartphone();

	static void init();

	bool needsRightClickMapping() const;
	bool needsHideToolbarMapping() const { return false; }
	bool needsZoomMapping() const { return false; }

private:
	CEActionsSmartphone();

	bool _right_click_needed;
	CEActionsHandheld *_CESystem;
};

#endif
