#ifndef BACKENDS_WINCE_CEGUI_GUIELEMENT_H
#define BACKENDS_WINCE_CEGUI_GUIELEMENT_H

#include "common/types.h"

struct SDL_Surface;

namespace CEGUI {

class SDL_ImageResource;

// A rectangle of the toolbar with a bitmap background. It is drawn again
// only after something cleared its drawn flag.
class GUIElement {
public:
	GUIElement(int x = 0, int y = 0, int width = 0, int height = 0);

	bool setBackground(uint16 resourceNumber);
	void move(int x, int y);
	int x() const { return _x; }
	int y() const { return _y; }
	int width() const { return _width; }
	int height() const { return _height; }
	bool visible() const { return _visible; }
	bool drawn() const { return _drawn; }
	void setVisible(bool visibility);
	// Both edges belong to the element.
	bool checkInside(int x, int y) const;

	virtual void forceRedraw();
	virtual bool draw(SDL_Surface *surface);
	virtual ~GUIElement();
	virtual bool action(int x, int y, bool pushed) = 0;

protected:
	bool _visible;
	SDL_ImageResource *_background;
	int _x, _y;
	bool _drawn;
	int _width, _height;
};

// The 320 x 40 strip at the toolbar's origin.
class Toolbar : public GUIElement {
public:
	Toolbar();
	~Toolbar() override;
};

} // End of namespace CEGUI

#endif
