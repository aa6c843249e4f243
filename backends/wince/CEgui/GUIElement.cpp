/*
 * Holds a positioned bitmap and blits it once: draw sets _drawn and then does nothing until
 * forceRedraw or a change from hidden to visible clears the flag.
 */
#include "backends/wince/CEgui/GUIElement.h"

#include "backends/wince/CEgui/SDL_ImageResource.h"

#include <SDL.h>

namespace CEGUI {

GUIElement::GUIElement(int x, int y, int width, int height)
	: _visible(true), _background(0), _x(x), _y(y), _drawn(false), _width(width), _height(height) {
}

GUIElement::~GUIElement() {
	delete _background;
}

// Frees the old image first, so a failure leaves the element without one. An element of size 0 x 0
// takes the bitmap's size; any other, such as the 320 x 40 toolbar, accepts only a bitmap of
// exactly its own size.
bool GUIElement::setBackground(uint16 resourceNumber) {
	delete _background;
	_background = new SDL_ImageResource();
	if (!_background->load(resourceNumber)) {
		delete _background;
		_background = 0;
		return false;
	}
	if (_width == 0 && _height == 0) {
		_width = _background->width();
		_height = _background->height();
		return true;
	}
	if (_background->width() == _width && _background->height() == _height)
		return true;
	delete _background;
	_background = 0;
	return false;
}

void GUIElement::move(int x, int y) {
	_x = x;
	_y = y;
}

void GUIElement::setVisible(bool visibility) {
	if (visibility && !_visible)
		_drawn = false;
	_visible = visibility;
}

bool GUIElement::checkInside(int x, int y) const {
	return x >= _x && x <= _x + _width && y >= _y && y <= _y + _height;
}

void GUIElement::forceRedraw() {
	_drawn = false;
}

bool GUIElement::draw(SDL_Surface *surface) {
	if (!_background || !_background->get() || _drawn || !_visible || !surface)
		return false;
	SDL_Rect rect;
	rect.x = (Sint16)_x;
	rect.y = (Sint16)_y;
	rect.w = (Uint16)_width;
	rect.h = (Uint16)_height;
	// The blit writes the clipped rectangle back into rect, so the local copy protects the
	// element's position.
	SDL_BlitSurface(_background->get(), 0, surface, &rect);
	_drawn = true;
	return true;
}

Toolbar::Toolbar() : GUIElement(0, 0, 320, 40) {
}

Toolbar::~Toolbar() {
}

} // End of namespace CEGUI
