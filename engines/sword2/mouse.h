#ifndef SWORD2_MOUSE_H
#define SWORD2_MOUSE_H

#include "common/rect.h"
#include "common/types.h"

namespace Sword2 {

class Sword2Engine;

enum {
	MENU_TOP = 0,
	MENU_BOTTOM = 1,
	RDMENU_MAXPOCKETS = 15,
	RDMENU_ICONWIDE = 35,
	RDMENU_ICONDEEP = 30,
	ICON_BYTES = RDMENU_ICONWIDE * RDMENU_ICONDEEP,
	TOTAL_engine_pockets = 25,
	MAX_SUBJECT_LIST = 30
};

// States of an icon bar.
enum {
	RDMENU_HIDDEN = 0,
	RDMENU_SHOWN = 1,
	RDMENU_OPENING = 2,
	RDMENU_CLOSING = 3,
	RDMENU_ALMOST_HIDDEN = 4
};

// Results of the bar operations.
enum {
	RDERR_INVALIDMENU = 0x60000,
	RDERR_INVALIDPOCKET = 0x60001,
	RDERR_ALREADYOPEN = 0x60002,
	RDERR_ALREADYCLOSED = 0x60002,
	RDERR_OUTOFMEMORY = 3
};

struct MenuObject {
	int32 icon_resource;
	int32 luggage_resource;
};

struct SubjectUnit {
	uint32 res;
	uint32 ref;
};

// The player's pointer and the two icon bars: the top bar of the system
// icons and the bottom bar of the inventory and the conversation subjects.
class Mouse {
public:
	explicit Mouse(Sword2Engine *vm);
	~Mouse();

	// The bars.
	int32 openBar(uint8 menu);
	int32 closeBar(uint8 menu);
	int32 setBarIcon(uint8 menu, uint8 pocket, const byte *icon);
	void clearPocket(uint8 menu, uint8 pocket, Common::Rect &r);
	void hideBarsAtOnce();
	void animateBars();
	uint8 barState(uint8 menu) const { return _barState[menu]; }
	uint8 pocketFrame(uint8 menu, uint8 pocket) const { return _pocketFrame[menu][pocket]; }
	bool hasBarIcon(uint8 menu, uint8 pocket) const { return _barIcons[menu][pocket] != nullptr; }

	// What the bars hold.
	void buildTopMenu();
	void buildInventoryMenu();
	void registerMenuObject(const MenuObject &object);
	void addConversationSubject(int32 id, int32 ref);
	int inventoryCount() const { return _inventoryCount; }
	const MenuObject &inventory(int n) const { return _inventory[n]; }
	const SubjectUnit &subject(int n) const { return _subjects[n]; }
	uint32 defaultResponse() const { return _defaultResponse; }

	bool _examiningIcon;

private:
	static Common::Rect pocketRect(uint8 menu, uint8 pocket);
	void stepBars();
	void drawBars();

	Sword2Engine *_vm;
	byte *_barIcons[2][RDMENU_MAXPOCKETS];
	uint8 _barIconCount;
	uint8 _barState[2];
	uint8 _pocketFrame[2][RDMENU_MAXPOCKETS];
	uint32 _lastBarStep;

	MenuObject _newInventory[TOTAL_engine_pockets];
	int _totalTemp;
	MenuObject _inventory[TOTAL_engine_pockets];
	int _inventoryCount;
	SubjectUnit _subjects[MAX_SUBJECT_LIST];
	uint32 _defaultResponse;
};

} // End of namespace Sword2

#endif
