#ifndef CINE_BG_H
#define CINE_BG_H

// Backgrounds, the collision page and the additional backgrounds of
// Operation Stealth, loaded from part bundle entries.

#include "common/types.h"

namespace Cine {

enum {
	kBackgroundNameSize = 15,
	kBackgroundMode256 = 8,
	kPalette256Offset = 2,
	kPixels256Offset = 770,
	kPalette16Offset = 2,
	kPlanes16Offset = 34,
	kNeoPlanesOffset = 128,
	kPlanarPageBytes = 32000
};

extern char backgroundNames[9][kBackgroundNameSize];
// Name 8: the collision page.
extern char *const currentCtName;

int loadBg(const char *name);
void addBackground(const char *name, uint16 slot);
int loadCt(const char *name);
// Releases the additional backgrounds of slots 1 to 7.
void releaseAdditionalBackgrounds();

} // End of namespace Cine

#endif
