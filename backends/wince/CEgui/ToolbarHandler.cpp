/*
 * Keeps panels under case-insensitive names and passes taps, drawing and visibility on to the
 * active one; with none active, the calls do nothing or answer false. The first panel added
 * becomes active, and setActive() switches later.
 */
#include "backends/wince/CEgui/ToolbarHandler.h"

#include "backends/wince/CEgui/GUIElement.h"

#include <SDL.h>

namespace CEGUI {

ToolbarHandler::ToolbarHandler() : _active(0), _offset(0) {
}

ToolbarHandler::~ToolbarHandler() {
	_panels.clear();
}

bool ToolbarHandler::add(const Common::String &name, GUIElement *panel) {
	_panels[name] = panel;
	if (!_active) {
		_active = panel;
		_current = name;
	}
	return true;
}

bool ToolbarHandler::setActive(const Common::String &name) {
	if (!_panels.contains(name))
		return false;
	if (_current == name)
		return true;
	_active = _panels[name];
	_current = name;
	if (_active)
		_active->forceRedraw();
	return true;
}

bool ToolbarHandler::action(int x, int y, bool pushed) {
	if (!_active || !_active->visible())
		return false;
	// With an offset of 400, a tap at (100, 440) first becomes (100, 40), then is halved to (50,
	// 20) in the panel's scale.
	y -= _offset;
	if (_offset > 240) {
		x /= 2;
		y /= 2;
	}
	return _active->action(x, y, pushed);
}

void ToolbarHandler::setVisible(bool visible) {
	if (_active)
		_active->setVisible(visible);
}

bool ToolbarHandler::visible() const {
	return _active && _active->visible();
}

void ToolbarHandler::forceRedraw() {
	if (_active)
		_active->forceRedraw();
}

bool ToolbarHandler::drawn() const {
	return _active && _active->drawn();
}

bool ToolbarHandler::draw(SDL_Surface *surface, SDL_Rect *rect) {
	if (!_active || !_active->draw(surface))
		return false;
	// A null rect skips the report; a failed draw leaves rect untouched.
	if (rect) {
		rect->x = (Sint16)_active->x();
		rect->y = (Sint16)_active->y();
		rect->w = (Uint16)_active->width();
		rect->h = (Uint16)_active->height();
	}
	return true;
}

} // End of namespace CEGUI
