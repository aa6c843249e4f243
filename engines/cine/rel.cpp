/*
 * Loads the relation file into relTable. loadRel frees the old code, reads the file from the part
 * bundle, fills in the commands and copies each script out of the file buffer, which it then
 * deletes. A missing file or a cut table gives a warning, while too many entries stop the game.
 */
#include "engines/cine/rel.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/cine/gfx.h"
#include "engines/cine/part.h"
#include "engines/cine/prc.h"

#include <string.h>

namespace Cine {

RelObjectScript relTable[NUM_MAX_REL];

void releaseRelTable() {
	for (int i = 0; i < NUM_MAX_REL; ++i) {
		delete[] relTable[i].data;
		relTable[i].data = 0;
		relTable[i].size = 0;
	}
}

void clearRelTable() {
	releaseRelTable();
	for (RelObjectScript &r : relTable)
		r.verb = r.obj1 = r.obj2 = 0;
}

void loadRel(const char *name) {
	beforeDataLoad(-1);
	releaseRelTable();
	uint32 size;
	byte *data = readScriptFile(name, size, false);
	setMouseCursor(kCursorDisk);
	if (!data) {
		warning("loadRel: %s is not in the part bundle", name);
		return;
	}
	const uint16 count = size >= 2 ? READ_BE_UINT16(data) : 0;
	if (count > NUM_MAX_REL)
		error("Assertion failed numEntry <= NUM_MAX_REL (%s, %d)", "engines/cine/rel", 64);
	uint32 pos = 2;
	if (pos + 8 * (uint32)count > size) {
		warning("loadRel: %s ends inside its table of relations", name);
		delete[] data;
		return;
	}
	// An entry is four words: size, verb, obj1 and obj2. The code follows the whole table, so with
	// 3 entries it begins at 2 + 3 * 8 = 26. The declared sizes wait here, and an entry left
	// without bytes keeps size 0 and null data.
	uint16 sizes[NUM_MAX_REL];
	for (uint16 i = 0; i < count; ++i) {
		sizes[i] = READ_BE_UINT16(data + pos);
		relTable[i].verb = (int16)READ_BE_UINT16(data + pos + 2);
		relTable[i].obj1 = (int16)READ_BE_UINT16(data + pos + 4);
		relTable[i].obj2 = (int16)READ_BE_UINT16(data + pos + 6);
		pos += 8;
	}
	for (uint16 i = 0; i < count; ++i) {
		uint16 length = sizes[i];
		if (length > size - pos) {
			warning("loadRel: relation %d of %s is cut at the end of the file", i, name);
			length = (uint16)(size - pos);
		}
		if (!length)
			continue;
		relTable[i].data = new byte[length];
		memcpy(relTable[i].data, data + pos, length);
		relTable[i].size = length;
		pos += length;
	}
	delete[] data;
}

} // End of namespace Cine
