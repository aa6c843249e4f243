#ifndef TOUCHE_RESOURCE_H
#define TOUCHE_RESOURCE_H

#include "common/types.h"

namespace Touche {

// Unpacks an image resource (16-bit width and height, then run-length coded
// lines) from memory into dst with the image's width as stride. False, with
// a warning, when the image does not fit capacity bytes; a resource cut
// short leaves the rest of the image 0.
bool decodeImage(const byte *src, uint32 srcSize, byte *dst, uint32 capacity, int &width, int &height);

} // End of namespace Touche

#endif
