/*
 * Lays out a row of items on a toolbar and passes drawing and taps on to them. An item can perform
 * an action of the action set, or change a variable that belongs to someone else and show its
 * state by one of two images. A tap goes to the items in turn until one accepts it; a switch then
 * has the whole panel redrawn through the _panel pointer that add sets.
 */
#include "backends/wince/CEgui/Panel.h"

#include "backends/wince/CEActions.h"
#include "backends/wince/CEgui/SDL_ImageResource.h"

namespace CEGUI {

Panel::Panel(int interleave_first, int interleave)
	: Toolbar(), _interleave_first(interleave_first), _interleave(interleave) {
}

Panel::~Panel() {
	_itemsMap.clear();
}

bool Panel::add(const Common::String &name, PanelItem *item) {
	_itemsMap[name] = item;
	// Uses the panel's position at this moment; a later move of the panel does not shift its
	// items. Starting at 10 with a step of 40, items land at x 10, 50 and 90.
	item->move(_interleave_first, _y + 10);
	item->setPanel(this);
	_interleave_first += _interleave;
	return true;
}

bool Panel::draw(SDL_Surface *surface) {
	if (_drawn || !_visible)
		return false;
	GUIElement::draw(surface);
	for (ItemMap::iterator it = _itemsMap.begin(); it != _itemsMap.end(); ++it)
		it->_value->draw(surface);
	_drawn = true;
	return true;
}

// Each item skips drawing while its own drawn flag is set, so clearing the panel's flag alone
// would paint the background over the items.
void Panel::forceRedraw() {
	GUIElement::forceRedraw();
	for (ItemMap::iterator it = _itemsMap.begin(); it != _itemsMap.end(); ++it)
		it->_value->forceRedraw();
}

bool Panel::action(int x, int y, bool pushed) {
	if (!_visible || !checkInside(x, y))
		return false;
	for (ItemMap::iterator it = _itemsMap.begin(); it != _itemsMap.end(); ++it)
		if (it->_value->action(x, y, pushed))
			return true;
	return false;
}

PanelItem::PanelItem(uint16 resourceNumber) : GUIElement(), _panel(0) {
	setBackground(resourceNumber);
}

PanelItem::~PanelItem() {
}

bool PanelItem::action(int x, int y, bool pushed) {
	return false;
}

ItemAction::ItemAction(uint16 resourceNumber, int action) : PanelItem(resourceNumber), _action(action) {
	GUI::Actions *actions = GUI::Actions::instance();
	// Checked once, here: an action enabled later stays hidden until setVisible, so the action set
	// has to be initialised before the item is made.
	if (!actions || !actions->isEnabled(action))
		_visible = false;
}

ItemAction::~ItemAction() {
}

bool ItemAction::action(int x, int y, bool pushed) {
	if (!pushed || !_visible || !checkInside(x, y))
		return false;
	GUI::Actions *actions = GUI::Actions::instance();
	if (actions) {
		actions->perform(_action, true);
		actions->perform(_action, false);
	}
	return true;
}

ItemSwitch::ItemSwitch(uint16 resourceTrue, uint16 resourceFalse, bool *item)
	: PanelItem(resourceTrue), _item(item), _itemmultiple(0), _itemmax(-1), _backgroundTrue(0), _backgroundFalse(0) {
	init(resourceTrue, resourceFalse);
}

ItemSwitch::ItemSwitch(uint16 resourceTrue, uint16 resourceFalse, int *item, int max)
	: PanelItem(resourceTrue), _item(0), _itemmultiple(item), _itemmax(max), _backgroundTrue(0), _backgroundFalse(0) {
	init(resourceTrue, resourceFalse);
}

ItemSwitch::~ItemSwitch() {
	// The background is one of the two images: release each of them once.
	_background = 0;
	delete _backgroundTrue;
	delete _backgroundFalse;
}

void ItemSwitch::init(uint16 resourceTrue, uint16 resourceFalse) {
	// PanelItem has already loaded the true image as the background; from here on this member owns
	// it, and _background only points at one of the two.
	_backgroundTrue = _background;
	_backgroundFalse = new SDL_ImageResource();
	if (!_backgroundFalse->load(resourceFalse)) {
		delete _backgroundFalse;
		delete _backgroundTrue;
		_backgroundFalse = 0;
		_backgroundTrue = 0;
		_background = 0;
		return;
	}
	showCurrent();
}

void ItemSwitch::showCurrent() {
	bool on;
	if (_itemmultiple)
		on = *_itemmultiple != 0;
	else
		on = _item && *_item;
	_background = on ? _backgroundTrue : _backgroundFalse;
}

void ItemSwitch::forceRedraw() {
	showCurrent();
	PanelItem::forceRedraw();
}

bool ItemSwitch::action(int x, int y, bool pushed) {
	if (!pushed || !_visible || !checkInside(x, y))
		return false;
	if (_itemmultiple && _itemmax > 0) {
		*_itemmultiple += 1;
		// With a maximum of 2 the value runs 0, 1, 2, 0.
		if (*_itemmultiple > _itemmax)
			*_itemmultiple = 0;
	} else if (_item) {
		*_item = !*_item;
	}
	showCurrent();
	if (_panel)
		_panel->forceRedraw();
	return true;
}

} // End of namespace CEGUI
