#ifndef BACKENDS_WINCE_CEGUI_SDL_IMAGERESOURCE_H
#define BACKENDS_WINCE_CEGUI_SDL_IMAGERESOURCE_H

#include "common/types.h"

struct SDL_Surface;

namespace CEGUI {

// One of the program's bitmaps, addressed by resource number, decoded into
// an SDL surface.
class SDL_ImageResource {
public:
	SDL_ImageResource();
	virtual ~SDL_ImageResource();

	// The decoded surface, or null when the resource is missing or damaged.
	SDL_Surface *load(uint16 resourceNumber);
	SDL_Surface *get() { return _surface; }
	int width() const;
	int height() const;

private:
	SDL_Surface *_surface;
};

} // End of namespace CEGUI

#endif
