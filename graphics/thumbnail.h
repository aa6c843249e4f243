#ifndef GRAPHICS_THUMBNAIL_H
#define GRAPHICS_THUMBNAIL_H

// The small picture stored with a saved game: the game screen in RGB565,
// 160 pixels wide and 100 or 120 lines high.

#include "common/types.h"
#include "graphics/surface.h"

// Grabs the 8-bit game screen and its palette and shrinks them into thumb,
// which the caller passes empty and owns afterwards. False when the screen
// cannot be grabbed.
bool createScreenThumbnail(Graphics::Surface &thumb);

// Shrinks a 16-bit picture in the scalers' current pixel format: a 320
// pixel wide one by 2, a 640 pixel wide one by 4; other widths leave the
// destination untouched. height must be a multiple of the factor.
void createThumbnail(const uint8 *src, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);

// The averaging down-scalers, for 565 or 555 pixels.
template<int bitFormat>
void createThumbnail_2(const uint8 *src, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
template<int bitFormat>
void createThumbnail_4(const uint8 *src, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);

#endif
