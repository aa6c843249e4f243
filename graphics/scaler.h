#ifndef GRAPHICS_SCALER_H
#define GRAPHICS_SCALER_H

// The scalers that enlarge (and mostly filter) a rectangle of the 16-bit game
// picture into the output surface, and the aspect-ratio stretch.
//
// Every scaler reads the pixels of the rectangle and, depending on the
// filter, a frame of pixels around it (one pixel on every side for the HQ and
// AdvMAME filters, one before and two after for the 2xSaI family, the column
// right and the row below on odd sizes for scale1o5x). Callers keep that frame
// readable; the SDL backend's work surface has a border for it.

#include "common/types.h"

// source, source pitch (bytes), destination, destination pitch (bytes),
// width and height of the source rectangle in pixels.
typedef void (*ScalerFunction)(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                               int height);

enum {
	PixelFormat565 = 565,
	PixelFormat555 = 555
};

// The pixel format of every scaler, 565 or 555. It holds 565 until the first
// setupScalerTables call. Entries with one body per format take the 565 body
// when it holds 565 and the 555 body for any other value.
extern int scalerBitFormat;
// The same stored format, by the name the filters and their callers use.
extern int &scalerPixelFormat;

// Stores the format (555 or 565, from the output surface's red mask) and
// builds the HQ colour table for it; any other value is stored and builds
// nothing. Must run before the first scaler call and after every change of
// output surface.
void setupScalerTables(int format);

void scaleNormal1x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleNormal2x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleNormal3x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scale2xSaI(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleSuper2xSaI(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleSuperEagle(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleAdvMame2x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleAdvMame3x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleHQ2x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleHQ3x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleTV2x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleDotMatrix(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
// 2 x 2 source pixels become 3 x 3 output pixels (cursors of a doubled screen
// on a tripled one). Odd sizes read the column right of and the row below the
// rectangle.
void scale1o5x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);

// The graphics modes, in mode-number order.
enum {
	kScalerModeCount = 12
};

struct ScalerMode {
	const char *name;
	const char *description;
	ScalerFunction scaler;
	int factor;
};

extern const ScalerMode scalerModes[kScalerModeCount];

// Some scalers end the program through a failed assertion on arguments that
// a caller can legally have at hand: scaleAdvMame2x and scaleAdvMame3x need
// at least kScaleBitMinHeight rows, scaleNormal2x a destination on a 4-byte
// boundary, scaleNormal3x and scale1o5x an even destination, scaleDotMatrix a
// stored format of 565 or 555. This tells beforehand whether a call with
// these arguments runs; when it does not, a caller picks another scaler (for
// example scaleNormal1x/2x/3x by the same factor) for that rectangle.
enum {
	kScaleBitMinHeight = 2
};
bool scalerAccepts(ScalerFunction scaler, const uint8 *dstPtr, int height);

// Aspect-ratio correction: every 5 lines of the scaled picture become 6, so
// 200 lines become 240 and 400 become 480.

// The last stretched line that shows real line y.
inline int realToStretchedY(int y) {
	return y + (y + 1) / 5;
}

// The real line that stretched line y is taken from.
inline int stretchedToRealY(int y) {
	return (5 * y + 4) / 6;
}

// The same conversions by the names the backends use.
inline int real2aspect(int y) {
	return realToStretchedY(y);
}
inline int aspect2real(int y) {
	return stretchedToRealY(y);
}

// Aligns a dirty rectangle in game-screen coordinates, when it is recorded,
// to whole groups of 5 lines (top down to a multiple of 5, bottom up to one)
// and to an even left edge and width. A stretched group depends only on its
// own 5 lines, so a rectangle of whole groups never blends with lines left
// over from an earlier update. On a screen of even width and a height that is
// a multiple of 5 (200, 400) a clipped rectangle stays inside the screen.
void alignRectToStretchGrid(int &x, int &y, int &w, int &h);

// Stretches a rectangle in place in a 16-bit surface and returns its new
// height. Real line realTop + j of the rectangle lies on surface line y + j
// before the call, where y is realToStretchedY(realTop); afterwards lines y
// to realToStretchedY(realTop + height - 1) hold the stretched rectangle.
// buf + 2 * x and pitch must be multiples of 4.
int stretchForAspect(uint8 *buf, uint32 pitch, int width, int height, int x, int y, int realTop);

#endif
