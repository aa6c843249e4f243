/*
 * Decodes a numbered BMP resource into an SDL surface that the object owns: load() replaces the
 * surface before it, and the destructor frees the last one.
 */
#include "backends/wince/CEgui/SDL_ImageResource.h"

#include "backends/wince/CEgui/resources.h"
#include "common/debug.h"

#include <SDL.h>

namespace CEGUI {

SDL_ImageResource::SDL_ImageResource() : _surface(0) {
}

SDL_ImageResource::~SDL_ImageResource() {
	if (_surface)
		SDL_FreeSurface(_surface);
}

SDL_Surface *SDL_ImageResource::load(uint16 resourceNumber) {
	if (_surface) {
		SDL_FreeSurface(_surface);
		_surface = 0;
	}
	uint32 size = 0;
	const byte *data = findBinaryResource(resourceNumber, size);
	if (!data || size == 0)
		return 0;
	SDL_RWops *stream = SDL_RWFromConstMem(data, (int)size);
	if (!stream)
		return 0;
	// The 1 makes SDL close the stream whether or not the decoding succeeds, so no path below
	// frees it.
	_surface = SDL_LoadBMP_RW(stream, 1);
	if (!_surface)
		warning("Bitmap resource %d cannot be decoded", resourceNumber);
	return _surface;
}

int SDL_ImageResource::width() const {
	return _surface ? _surface->w : 0;
}

int SDL_ImageResource::height() const {
	return _surface ? _surface->h : 0;
}

} // End of namespace CEGUI
