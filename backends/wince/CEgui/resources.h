#ifndef BACKENDS_WINCE_CEGUI_RESOURCES_H
#define BACKENDS_WINCE_CEGUI_RESOURCES_H

#include "common/types.h"

namespace CEGUI {

// The toolbar and keyboard bitmaps, BMP files addressed by number as the
// program's "BINARY" resources. Ours are drawn by code at first use:
//   109  main panel background, 320 x 40, 8 bits
//   110  virtual keyboard, 320 x 40, 24 bits
//   114  Skip, 115 Options, 118 sound off, 119 sound on,
//   120  orientation 0, 122 other orientations, 125 Bindkeys: 32 x 32, 8 bits
enum {
	kResourceMainPanel = 109,
	kResourceKeyboard = 110,
	kResourceSkip = 114,
	kResourceOptions = 115,
	kResourceSoundOff = 118,
	kResourceSoundOn = 119,
	kResourceOrientationZero = 120,
	kResourceOrientationOther = 122,
	kResourceBindkeys = 125
};

// The bytes of a resource and their count, or null when there is none.
const byte *findBinaryResource(uint16 number, uint32 &size);

// Puts a copy of other bytes under a number (size 0 removes the resource),
// so that damaged or missing bitmaps can be tried.
void replaceBinaryResource(uint16 number, const byte *data, uint32 size);

} // End of namespace CEGUI

#endif
