/*
 * Splits the global script file into scriptTable, with a heap copy of each script's code and its
 * label offsets beside it. loadPrc empties the table, gets the bytes through readScriptFile (from
 * the disk for two Future Wars files, else from the part bundle) and copies the scripts out.
 * Running script elements point straight at these copies, so none may still be in use when the
 * table is released. The opcode table must be selected before loading, because computeLabelStack
 * walks the code with it.
 */
#include "engines/cine/prc.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/part.h"

#include <ctype.h>
#include <string.h>

namespace Cine {

ScriptStruct scriptTable[NUM_MAX_SCRIPT];

namespace {

// Future Wars reads these two from the disk rather than from the bundle.
const char *const kLooseScriptFiles[] = { "AUTO00.PRC", "demo.prc" };

bool isLooseScriptFile(const char *name) {
	for (const char *loose : kLooseScriptFiles) {
		if (Common::String(name).equalsIgnoreCase(loose))
			return true;
	}
	return false;
}

} // End of anonymous namespace

void releaseScriptTable() {
	for (int i = 0; i < NUM_MAX_SCRIPT; ++i) {
		delete[] scriptTable[i].ptr;
		scriptTable[i].ptr = 0;
		scriptTable[i].size = 0;
	}
}

bool scriptFileFound(const char *name) {
	if (g_cine->getGameType() == GType_FW && isLooseScriptFile(name)) {
		if (Common::File::exists(name))
			return true;
		warning("readFile(): Cannot open file %s", name);
		return false;
	}
	if (findBundleEntry(name) != -1)
		return true;
	warning("Assertion failed scriptPtr (%s, %d)", "engines/cine/prc", 76);
	return false;
}

byte *readScriptFile(const char *name, uint32 &size, bool allowLoose) {
	size = 0;
	if (allowLoose && g_cine->getGameType() == GType_FW && isLooseScriptFile(name))
		return readFile(name, &size);
	// An unknown name gives index -1, for which readBundleEntry returns null; the size is looked
	// up only after that check, so the table is not indexed with -1.
	const int16 index = findBundleEntry(name);
	byte *data = readBundleEntry(index);
	if (data)
		size = bundleEntryTable[index].unpackedSize;
	return data;
}

void loadPrc(const char *name) {
	if (!name)
		error("Assertion failed pPrcName (%s, %d)", "engines/cine/prc", 48);
	releaseScriptTable();
	beforeDataLoad(-1);
	uint32 size;
	byte *data = readScriptFile(name, size, true);
	if (!data)
		error("Assertion failed scriptPtr (%s, %d)", "engines/cine/prc", 76);
	setMouseCursor(kCursorDisk);
	const uint16 count = size >= 2 ? READ_BE_UINT16(data) : 0;
	if (count > NUM_MAX_SCRIPT)
		error("Assertion failed numScripts <= NUM_MAX_SCRIPT (%s, %d)", "engines/cine/prc", 84);
	uint32 pos = 2;
	// The file is a count word, count size words, then the code back to back. With sizes 10 and 4
	// the first script starts at 6 and the second at 16. A file under two bytes ends here too.
	if (pos + 2 * count > size) {
		warning("loadPrc: %s ends inside its table of sizes", name);
		delete[] data;
		return;
	}
	for (uint16 i = 0; i < count; ++i) {
		scriptTable[i].size = READ_BE_UINT16(data + pos);
		pos += 2;
	}
	for (uint16 i = 0; i < count; ++i) {
		ScriptStruct &s = scriptTable[i];
		if (!s.size)
			continue;
		if (s.size > size - pos) {
			warning("loadPrc: script %d of %s is cut at the end of the file", i, name);
			s.size = (uint16)(size - pos);
			if (!s.size)
				continue;
		}
		s.ptr = new byte[s.size];
		memcpy(s.ptr, data + pos, s.size);
		pos += s.size;
		computeLabelStack(s.ptr, s.stack, s.size);
	}
	// The sizes beyond what the file holds must not stand without code.
	for (uint16 i = 0; i < NUM_MAX_SCRIPT; ++i) {
		if (!scriptTable[i].ptr)
			scriptTable[i].size = 0;
	}
	delete[] data;
}

} // End of namespace Cine
