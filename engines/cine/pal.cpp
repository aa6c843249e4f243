/*
 * Loads a table of named palette records from a .PAL file and copies the two 16-byte colour sets
 * of a chosen record into relatedColorsA and relatedColorsB. Each load replaces the whole table,
 * and the shared palFileHandle stays open afterwards. Since selection copies, the chosen colours
 * outlast the table they came from.
 */
#include "engines/cine/pal.h"

#include "common/debug.h"
#include "common/file.h"
#include "engines/cine/cine.h"

#include <string.h>

namespace Cine {

PaletteRecord *palPtr = 0;
uint16 palEntriesCount = 0;
byte relatedColorsA[16];
byte relatedColorsB[16];

// Cuts at the first dot, not the last: "A.B.C" gives "A", and a name starting with a dot gives an
// empty string.
Common::String removeExtension(const char *source) {
	const char *dot = strchr(source, '.');
	if (!dot)
		return Common::String(source);
	return dot == source ? Common::String() : Common::String(source, dot - source);
}

void releasePalTable() {
	delete[] palPtr;
	palPtr = 0;
	palEntriesCount = 0;
}

void loadPalTable(const char *fileName) {
	const Common::String name = removeExtension(fileName) + ".PAL";
	palFileHandle->close();
	releasePalTable();
	if (!palFileHandle->open(name))
		error("Assertion failed palFileHandle.isOpen() (%s, %d)", "engines/cine/pal", 42);
	const uint16 count = palFileHandle->readUint16LE();
	// Read only to move past the second header word, so that the records start at offset 4.
	palFileHandle->readUint16LE();
	// The count comes from the file: keep only the records it really holds.
	const uint32 available = palFileHandle->size() > 4 ? (palFileHandle->size() - 4) / kPaletteRecordSize : 0;
	uint16 usable = count;
	if (usable > available) {
		warning("loadPalTable: %s declares %d records but holds %d", name.c_str(), count, (int)available);
		usable = (uint16)available;
	}
	// Allocates at least one record, so palPtr is not null even for an empty table.
	palPtr = new PaletteRecord[usable ? usable : 1];
	for (uint16 i = 0; i < usable; ++i) {
		palFileHandle->read(palPtr[i].name, kPaletteNameSize);
		palPtr[i].name[kPaletteNameSize - 1] = 0;
		palFileHandle->read(palPtr[i].colorsA, 16);
		palFileHandle->read(palPtr[i].colorsB, 16);
	}
	palEntriesCount = usable;
}

// Only the searched name is put in upper case; a record stored with lower-case letters is never
// matched.
int16 findPaletteByName(const char *name) {
	char upper[kPaletteNameSize + 1];
	// Longer names cannot match a 9-character record name.
	if (strlen(name) >= kPaletteNameSize)
		return -1;
	strcpy(upper, name);
	for (char *p = upper; *p; ++p) {
		if (*p >= 'a' && *p <= 'z')
			*p = *p - 'a' + 'A';
	}
	for (uint16 i = 0; i < palEntriesCount; ++i) {
		if (strcmp(upper, palPtr[i].name) == 0)
			return (int16)i;
	}
	return -1;
}

void selectRelatedPalette(const char *fileName) {
	const int16 index = findPaletteByName(removeExtension(fileName).c_str());
	if (index >= 0) {
		if ((uint16)index >= palEntriesCount)
			error("Assertion failed paletteIndex < palEntriesCount (%s, %d)", "engines/cine/pal", 103);
		memcpy(relatedColorsA, palPtr[index].colorsA, 16);
		memcpy(relatedColorsB, palPtr[index].colorsB, 16);
		return;
	}
	// Without a record, both sets get a plain ramp: i * 17 repeats i in both halves of the byte,
	// so 5 gives 0x55 and 15 gives 0xFF.
	for (int i = 0; i < 16; ++i)
		relatedColorsA[i] = relatedColorsB[i] = (byte)(i * 17);
}

} // End of namespace Cine
