#ifndef BACKENDS_WINCE_CEGUI_PANEL_H
#define BACKENDS_WINCE_CEGUI_PANEL_H

#include "backends/wince/CEgui/GUIElement.h"
#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/str.h"

namespace CEGUI {

class PanelItem;

// A toolbar holding a row of named items. Items are offered taps and drawn
// in the order of the item map; the panel does not own them.
class Panel : public Toolbar {
public:
	typedef Common::HashMap<Common::String, PanelItem *, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo> ItemMap;

	Panel(int interleave_first, int interleave);

	bool add(const Common::String &name, PanelItem *item);

	void forceRedraw() override;
	bool draw(SDL_Surface *surface) override;
	~Panel() override;
	bool action(int x, int y, bool pushed) override;

protected:
	ItemMap _itemsMap;
	int _interleave_first;
	int _interleave;
};

// An element placed on a panel; its size is its bitmap's.
class PanelItem : public GUIElement {
public:
	PanelItem(uint16 resourceNumber);
	void setPanel(Panel *panel) { _panel = panel; }

	~PanelItem() override;
	bool action(int x, int y, bool pushed) override;

protected:
	Panel *_panel;
};

// Performs one action of the action set, pressed then released, on a tap.
class ItemAction : public PanelItem {
public:
	ItemAction(uint16 resourceNumber, int action);
	~ItemAction() override;
	bool action(int x, int y, bool pushed) override;

private:
	int _action;
};

// Flips a bool, or steps a counter from 0 to its maximum, of whoever owns
// the variable; shows one image for true or non-zero and another for false
// or zero. The switch owns both images; its background is always one of
// them.
class ItemSwitch : public PanelItem {
public:
	ItemSwitch(uint16 resourceTrue, uint16 resourceFalse, bool *item);
	ItemSwitch(uint16 resourceTrue, uint16 resourceFalse, int *item, int max);
	~ItemSwitch() override;
	// The bound variable may change without a tap (a key action switches
	// the sound, a rotation the orientation): a redraw shows its value.
	void forceRedraw() override;
	bool action(int x, int y, bool pushed) override;

private:
	void init(uint16 resourceTrue, uint16 resourceFalse);
	void showCurrent();

	bool *_item;
	int *_itemmultiple;
	int _itemmax;
	SDL_ImageResource *_backgroundTrue;
	SDL_ImageResource *_backgroundFalse;
};

} // End of namespace CEGUI

#endif
