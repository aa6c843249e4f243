#ifndef CINE_PAL_H
#define CINE_PAL_H

// The tables of named colour sets that the DOS releases of Future Wars keep
// beside each part bundle, in a file with the bundle's name and ".PAL".

#include "common/str.h"
#include "common/types.h"

namespace Cine {

struct PaletteRecord {
	char name[10];
	byte colorsA[16];
	byte colorsB[16];
};

enum {
	kPaletteRecordSize = 42,
	kPaletteNameSize = 10
};

extern PaletteRecord *palPtr;
extern uint16 palEntriesCount;
extern byte relatedColorsA[16];
extern byte relatedColorsB[16];

// The name up to its first ".".
Common::String removeExtension(const char *source);
void loadPalTable(const char *fileName);
int16 findPaletteByName(const char *name);
void selectRelatedPalette(const char *fileName);
// Forgets the table, for a new engine run.
void releasePalTable();

} // End of namespace Cine

#endif
