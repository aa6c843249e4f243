// The version-2 saves: "cat.inf" is the index of 15 slots followed by the
// slots' variables, "save.inf" the temporary sprite, "bloc.inf" the notes.

#include "common/debug.h"
#include "common/savefile.h"
#include "common/system.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/saveload.h"

#include <string.h>
#include <strings.h>

#include <memory>

namespace Gob {

namespace {

// A slot file opens with its 40-byte description and 40 bytes from the zeroed second half of the
// index buffer, so the variables begin at byte 80.
enum { kSlotHeader = 80 };

Common::SaveFileManager *saveManager() {
	return g_system->getSavefileManager();
}

} // End of anonymous namespace

SaveLoad_v2::SaveLoad_v2(GobEngine *vm, const char *targetName) : SaveLoad(vm, targetName) {
	// A null buffer means that no index has been written yet, which saveGame tests before it opens
	// a slot.
	_bufferCount = 1;
	_buffer = new byte *[_bufferCount];
	_buffer[0] = 0;
}

SaveLoad::SaveType SaveLoad_v2::getSaveType(const char *fileName) {
	if (!strcasecmp(fileName, "cat.inf") || !strcasecmp(fileName, "cat.cat"))
		return kSaveGame;
	if (!strcasecmp(fileName, "save.inf"))
		return kSaveTempSprite;
	if (!strcasecmp(fileName, "bloc.inf"))
		return kSaveNotes;
	return kSaveNone;
}

uint32 SaveLoad_v2::getSaveGameSize() {
	// The values and their tags take varSize() bytes each: with 4000 bytes of variables a slot
	// file has 80 + 8000 = 8080 bytes. loadGame wants exactly this size, so a script with another
	// number of variables can't load the file.
	return kSlotHeader + 2 * varSize();
}

int32 SaveLoad_v2::getSizeGame() {
	const int slot = highestSlot(kSlots);
	// Gaps below the highest slot count as if filled, as offsets are computed from the slot
	// number. With slots 0 and 3 present and 4000 bytes of variables the answer is 600 + 4 * 4000
	// = 16600.
	return slot < 0 ? -1 : (int32)(kIndexSize + varSize() * (slot + 1));
}

int32 SaveLoad_v2::getSizeNotes() {
	Common::SaveFileManager *saves = saveManager();
	std::unique_ptr<Common::InSaveFile> in(saves ? saves->openForLoading(_saveFiles[kSaveNotes]) : 0);
	return in ? (int32)in->size() : -1;
}

int32 SaveLoad_v2::getSizeScreenshot() {
	return -1;
}

// Serves two kinds of request: 600 bytes at offset 0 collect the descriptions from the slot files,
// anything else must name one slot's variables exactly.
bool SaveLoad_v2::loadGame(int16 dataVar, int32 size, int32 offset) {
	Global &global = *_vm->_global;
	const uint32 v = varSize();
	int32 from = dataVar;
	// A size of 0 stands for all the variables from the first one on, whatever dataVar says.
	if (size == 0) {
		from = 0;
		size = (int32)v;
	}
	if (offset == 0 && size == kIndexSize) {
		if (!varsInside(from, kIndexSize, "The index"))
			return false;
		for (int slot = 0; slot < kSlots; slot++) {
			byte *dest = global._variables + from + kDescriptionSize * slot;
			// Cleared first, so that a slot without a file shows an empty description.
			memset(dest, 0, kDescriptionSize);
			std::unique_ptr<Common::InSaveFile> in(openSlot(slot));
			if (in)
				in->read(dest, kDescriptionSize);
		}
		// The index is plain bytes, so the tags beside it are cleared and no old 16-bit or 32-bit
		// mark stays on them.
		memset(global._variableSizes + from, 0, kIndexSize);
		return true;
	}
	// With 4000 bytes of variables, offset 8600 is (8600 - 600) / 4000 = slot 2.
	const int slot = slotOfRequest(offset, size, kIndexSize, v, kSlots, size == (int32)v, "Invalid loading procedure (%d, %d, %d, %d)");
	if (slot < 0)
		return false;
	std::unique_ptr<Common::InSaveFile> in(openSlot(slot));
	if (!in) {
		warning("Can't open file for slot %d", slot);
		return false;
	}
	if (in->size() != getSaveGameSize()) {
		warning("Can't load from slot %d: Wrong size (%d, %d)", slot, in->size(), getSaveGameSize());
		return false;
	}
	in->seek(kSlotHeader);
	if (!loadVarsTagged(*in, from, v))
		return false;
	debugChannel(1, kDebugFileIO, "Loading from slot %d", slot);
	return true;
}

// Saving takes two calls: the index goes to memory first, then the variables create the slot file
// with that slot's description from the index.
bool SaveLoad_v2::saveGame(int16 dataVar, int32 size, int32 offset) {
	Global &global = *_vm->_global;
	const uint32 v = varSize();
	int32 from = dataVar;
	if (size == 0) {
		from = 0;
		size = (int32)v;
	}
	if (offset == 0 && size == kIndexSize) {
		if (!varsInside(from, kIndexSize, "The index"))
			return false;
		delete[] _buffer[0];
		// The first half takes the index, the second stays zero and supplies the 40 bytes after
		// each description.
		_buffer[0] = new byte[2 * kIndexSize];
		memcpy(_buffer[0], global._variables + from, kIndexSize);
		memset(_buffer[0] + kIndexSize, 0, kIndexSize);
		return true;
	}
	const int slot = slotOfRequest(offset, size, kIndexSize, v, kSlots, size == (int32)v, "Invalid saving procedure (%d, %d, %d, %d)");
	if (slot < 0)
		return false;
	if (!_buffer[0]) {
		warning("Tried to save without writing the index first");
		return false;
	}
	Common::SaveFileManager *saves = saveManager();
	std::unique_ptr<Common::OutSaveFile> out(saves ? saves->openForSaving(getSlotFile(slot)) : 0);
	if (!out) {
		// The index stays: the script may try again without writing it.
		warning("Can't open file for slot %d for writing", slot);
		_vm->showSaveFailure(getSlotFile(slot));
		return false;
	}
	// The order is the one loadGame relies on: the description at byte 0, where the index request
	// reads it, and the variables from byte 80.
	bool ok = out->write(_buffer[0] + kDescriptionSize * slot, kDescriptionSize) == kDescriptionSize &&
	          out->write(_buffer[0] + kIndexSize + kDescriptionSize * slot, kDescriptionSize) == kDescriptionSize &&
	          saveVarsTagged(*out, from, v);
	if (ok) {
		// Finishing the stream can still fail, so the error state is asked for afterwards and not
		// before.
		out->finalize();
		ok = !out->ioFailed();
	}
	// The script writes the index again before the next save.
	delete[] _buffer[0];
	_buffer[0] = 0;
	if (!ok) {
		warning("Can't save to slot %d", slot);
		_vm->showSaveFailure(getSlotFile(slot));
		return false;
	}
	debugChannel(1, kDebugFileIO, "Saved to slot %d", slot);
	return true;
}

bool SaveLoad_v2::loadNotes(int16 dataVar, int32 size, int32 offset) {
	// The notes are read and written as one block from the start of their file; a request for a
	// part of them is refused.
	if (size <= 0 || offset != 0) {
		warning("Invalid attempt at loading the notes (%d, %d)", size, offset);
		return false;
	}
	Common::SaveFileManager *saves = saveManager();
	std::unique_ptr<Common::InSaveFile> in(saves ? saves->openForLoading(_saveFiles[kSaveNotes]) : 0);
	if (!in) {
		warning("Can't open file \"%s\" for reading", _saveFiles[kSaveNotes]);
		return false;
	}
	return loadVarsTagged(*in, dataVar, (uint32)size);
}

bool SaveLoad_v2::saveNotes(int16 dataVar, int32 size, int32 offset) {
	if (size <= 0 || offset != 0) {
		warning("Invalid attempt at saving the notes (%d, %d)", size, offset);
		return false;
	}
	Common::SaveFileManager *saves = saveManager();
	std::unique_ptr<Common::OutSaveFile> out(saves ? saves->openForSaving(_saveFiles[kSaveNotes]) : 0);
	if (!out) {
		warning("Can't open file \"%s\" for writing", _saveFiles[kSaveNotes]);
		return false;
	}
	if (!saveVarsTagged(*out, dataVar, (uint32)size))
		return false;
	out->finalize();
	if (out->ioFailed()) {
		warning("Can't save notes");
		return false;
	}
	return true;
}

// getSaveType never answers kSaveScreenshot for these games, so the screenshot methods just
// refuse.
bool SaveLoad_v2::loadScreenshot(int16, int32, int32) {
	return false;
}

bool SaveLoad_v2::saveScreenshot(int16, int32, int32) {
	return false;
}

} // End of namespace Gob
