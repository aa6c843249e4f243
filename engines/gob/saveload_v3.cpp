// The version-3 saves: "cat.inf" holds a property area kept for the whole
// run, the index of 30 slots and the slots' variables; "ima.inf" the
// screenshots, which in screenshot mode complete a save.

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

enum {
	// A slot file holds 500 property bytes and their 500 tags, the description at byte 1000, the
	// variables and their tags from byte 1040, and in screenshot mode 19968 bytes of picture at
	// the end.
	kPropertyBytes = 2 * SaveLoad_v3::kPropertySize,
	kSlotVariables = kPropertyBytes + SaveLoad::kDescriptionSize,
	kScreenshotSlotSize = 19968
};

} // End of anonymous namespace

SaveLoad_v3::SaveLoad_v3(GobEngine *vm, const char *targetName)
	: SaveLoad_v2(vm, targetName), _screenshotsUsed(false), _hideSavesOnce(true), _pendingSlot(-1) {
	// The base constructor has made an array of one buffer; it is replaced by three: the property
	// area with its tags, the index, and the save being prepared, null while there is none.
	delete[] _buffer[0];
	delete[] _buffer;
	_bufferCount = 3;
	_buffer = new byte *[_bufferCount];
	_buffer[0] = new byte[kPropertyBytes];
	_buffer[1] = new byte[kIndexSize];
	_buffer[2] = 0;
	// A script may read the property area before it has written it and then gets zeros.
	memset(_buffer[0], 0, kPropertyBytes);
	memset(_buffer[1], 0, kIndexSize);
}

SaveLoad::SaveType SaveLoad_v3::getSaveType(const char *fileName) {
	if (!strcasecmp(fileName, "cat.inf"))
		return kSaveGame;
	if (!strcasecmp(fileName, "ima.inf"))
		return kSaveScreenshot;
	if (!strcasecmp(fileName, "intro.$$$"))
		return kSaveTempSprite;
	if (!strcasecmp(fileName, "config"))
		return kSaveIgnore;
	return kSaveNone;
}

uint32 SaveLoad_v3::getSaveGameSize() {
	// With 4000 bytes of variables this is 1040 + 8000 = 9040, or 29008 in screenshot mode.
	return kSlotVariables + 2 * varSize() + (_screenshotsUsed ? kScreenshotSlotSize : 0);
}

bool SaveLoad_v3::slotSizeFits(uint32 size, bool &withScreenshot) {
	// A save made with or without screenshots loads either way.
	const uint32 plain = kSlotVariables + 2 * varSize();
	withScreenshot = size == plain + kScreenshotSlotSize;
	return size == plain || withScreenshot;
}

int32 SaveLoad_v3::getSizeGame() {
	// The games ask once before their menu is ready for saved games.
	if (_hideSavesOnce) {
		_hideSavesOnce = false;
		return -1;
	}
	const int slot = highestSlot(kSlots);
	// The slots follow the 500 property bytes and the 1200 index bytes: with slot 2 the highest
	// and 4000 bytes of variables the answer is 1700 + 12000 = 13700.
	return slot < 0 ? -1 : (int32)(kSlotsOffset + varSize() * (slot + 1));
}

int32 SaveLoad_v3::getSizeNotes() {
	return -1;
}

int32 SaveLoad_v3::getSizeScreenshot() {
	// Asking for the size is enough to enter screenshot mode, and nothing in these methods leaves
	// it. From then on saveGame prepares a save and waits for saveScreenshot to write it.
	_screenshotsUsed = true;
	const int slot = highestSlot(kSlots);
	return slot < 0 ? -1 : kScreenshotIndexOffset + kScreenshotSlotSize * (slot + 1);
}

bool SaveLoad_v3::loadGame(int16 dataVar, int32 size, int32 offset) {
	Global &global = *_vm->_global;
	const uint32 v = varSize();
	// The request must lie wholly within the first 500 bytes: 20 bytes at offset 480 fit, 30 do
	// not and are refused further down as no valid slot.
	if (size > 0 && offset >= 0 && offset < kPropertySize && offset + size <= kPropertySize) {
		if (!varsInside(dataVar, (uint32)size, "The property area"))
			return false;
		memcpy(global._variables + dataVar, _buffer[0] + offset, size);
		// The tags travel with the values, so the variables get back the widths they had when they
		// were stored.
		memcpy(global._variableSizes + dataVar, _buffer[0] + kPropertySize + offset, size);
		return true;
	}
	// Unlike saveGame, which takes the index in parts, loading hands it out only as a whole.
	if (size == kIndexSize && offset == kIndexOffset) {
		if (!varsInside(dataVar, kIndexSize, "The index"))
			return false;
		// The index in memory is rebuilt from the slot files, so a description that was written to
		// it but never saved is lost here.
		memset(_buffer[1], 0, kIndexSize);
		// Opening the slots changes the current slot name, so the old one is kept and put back
		// after the loop.
		const int cached = _curSlot;
		for (int slot = 0; slot < kSlots; slot++) {
			std::unique_ptr<Common::InSaveFile> in(openSlot(slot));
			if (!in)
				continue;
			in->seek(kPropertyBytes);
			in->read(_buffer[1] + kDescriptionSize * slot, kDescriptionSize);
		}
		getSlotFile(cached);
		memcpy(global._variables + dataVar, _buffer[1], kIndexSize);
		memset(global._variableSizes + dataVar, 0, kIndexSize);
		return true;
	}
	// A slot is asked for with size 0, and its variables are loaded from the first one on; dataVar
	// plays no part.
	const int slot = slotOfRequest(offset, size, kSlotsOffset, v, kSlots, size == 0, "Invalid loading procedure (%d, %d, %d, %d)");
	if (slot < 0)
		return false;
	std::unique_ptr<Common::InSaveFile> in(openSlot(slot));
	if (!in) {
		warning("Can't open file for slot %d", slot);
		return false;
	}
	bool withScreenshot;
	if (!slotSizeFits(in->size(), withScreenshot)) {
		warning("Can't load from slot %d: Wrong size (%d, %d)", slot, in->size(), getSaveGameSize());
		return false;
	}
	// Read into a local copy, since the conversion changes the bytes in place and may stop at a
	// corrupted tag.
	byte properties[kPropertyBytes];
	if (in->read(properties, kPropertyBytes) != kPropertyBytes ||
	    !fromEndian(properties, properties + kPropertySize, kPropertySize))
		return false;
	// Steps over the description, which only the index request needs.
	in->seek(kSlotVariables);
	if (!loadVarsTagged(*in, 0, v))
		return false;
	// The property area comes back with the game, and only with the whole
	// game: a slot whose variables are damaged leaves the run's own.
	memcpy(_buffer[0], properties, kPropertyBytes);
	debugChannel(1, kDebugFileIO, "Loading from slot %d", slot);
	return true;
}

void SaveLoad_v3::freePrepared() {
	delete[] _buffer[2];
	_buffer[2] = 0;
}

bool SaveLoad_v3::saveGame(int16 dataVar, int32 size, int32 offset) {
	Global &global = *_vm->_global;
	const uint32 v = varSize();
	if (size > 0 && offset >= 0 && offset < kPropertySize && offset + size <= kPropertySize) {
		if (!varsInside(dataVar, (uint32)size, "The property area"))
			return false;
		memcpy(_buffer[0] + offset, global._variables + dataVar, size);
		memcpy(_buffer[0] + kPropertySize + offset, global._variableSizes + dataVar, size);
		return true;
	}
	// The index may be written in parts: 40 bytes at offset 580 land at byte 80 of the buffer, the
	// description of slot 2. Its tags are not kept.
	if (offset >= kIndexOffset && offset < kSlotsOffset && size > 0 && offset + size <= kSlotsOffset) {
		if (!varsInside(dataVar, (uint32)size, "The index"))
			return false;
		memcpy(_buffer[1] + offset - kIndexOffset, global._variables + dataVar, size);
		return true;
	}
	const int slot = slotOfRequest(offset, size, kSlotsOffset, v, kSlots, size == 0, "Invalid saving procedure (%d, %d, %d, %d)");
	if (slot < 0)
		return false;
	// A save that was prepared but never completed by a screenshot is dropped in favour of the new
	// one.
	_pendingSlot = -1;
	freePrepared();
	if (!varsInside(0, v, "The saved variables"))
		return false;
	_buffer[2] = new byte[v ? 2 * v : 1];
	// The variables are copied now because the file may be written later, with the screenshot;
	// what the script changes in between does not get into the save.
	memcpy(_buffer[2], global._variables, v);
	memcpy(_buffer[2] + v, global._variableSizes, v);
	// The tags in the second half tell which values to swap. They are single bytes and stay as
	// they are.
	if (!toEndian(_buffer[2], _buffer[2] + v, v)) {
		freePrepared();
		return false;
	}
	// Set only once the data is complete, so a pending slot always has a buffer to go with it.
	_pendingSlot = (int8)slot;
	// In screenshot mode the screenshot's save writes the file.
	return _screenshotsUsed ? true : writeSlotFile(0);
}

bool SaveLoad_v3::writeSlotFile(int32 screenshotCode) {
	const int slot = _pendingSlot;
	// Cleared before anything can fail: a prepared save gets one attempt, and a second screenshot
	// finds no data.
	_pendingSlot = -1;
	if (slot >= kSlots) {
		warning("Can't save to slot %d: Out of range", slot);
		freePrepared();
		return false;
	}
	// A screenshot that no saveGame call came before ends here with slot -1, before a file is
	// opened.
	if (!_buffer[2] || slot < 0) {
		warning("Can't save to slot %d: No data", slot);
		return false;
	}
	const uint32 v = varSize();
	Common::SaveFileManager *saves = g_system->getSavefileManager();
	std::unique_ptr<Common::OutSaveFile> out(saves ? saves->openForSaving(getSlotFile(slot)) : 0);
	if (!out) {
		warning("Can't open file for slot %d for writing", slot);
		freePrepared();
		_vm->showSaveFailure(getSlotFile(slot));
		return false;
	}
	byte properties[kPropertyBytes];
	// Converted in a copy, because the run goes on using the property area in the machine's order.
	memcpy(properties, _buffer[0], kPropertyBytes);
	// The first failure stops the chain. The order must match the offsets used for loading:
	// properties at 0, description at 1000, variables at 1040.
	bool ok = toEndian(properties, properties + kPropertySize, kPropertySize) &&
	          out->write(properties, kPropertyBytes) == kPropertyBytes &&
	          out->write(_buffer[1] + kDescriptionSize * slot, kDescriptionSize) == kDescriptionSize &&
	          out->write(_buffer[2], 2 * v) == 2 * v;
	// Brings out write errors before the picture is added.
	out->flush();
	ok = ok && !out->ioFailed();
	freePrepared();
	if (!ok) {
		warning("Can't save to slot %d", slot);
	} else if (_screenshotsUsed && screenshotCode >= 0) {
		warning("Can't save to slot %d: Screenshot expected", slot);
		ok = false;
	} else if (_screenshotsUsed) {
		// The picture comes last, so the offsets of the other parts are the same with and without
		// it.
		ok = saveSprite(*out, screenshotCode);
	}
	if (ok) {
		out->finalize();
		ok = !out->ioFailed();
		if (!ok)
			warning("Can't save to slot %d", slot);
	}
	if (!ok) {
		// An unfinished file is no save: the old one of the slot stays.
		_vm->showSaveFailure(getSlotFile(slot));
		return false;
	}
	debugChannel(1, kDebugFileIO, "Saved to slot %d", slot);
	return true;
}

bool SaveLoad_v3::loadScreenshot(int16 dataVar, int32 size, int32 offset) {
	Global &global = *_vm->_global;
	_screenshotsUsed = true;
	// These 40 bytes tell the script which slots are taken: one byte a slot, 1 if its file exists,
	// and zeros in the 10 bytes left after the 30 slots.
	if (size == kDescriptionSize && offset == kDescriptionSize) {
		if (!varsInside(dataVar, kDescriptionSize, "The screenshot index"))
			return false;
		const int cached = _curSlot;
		for (int slot = 0; slot < kSlots; slot++)
			global._variables[dataVar + slot] = slotExists(slot) ? 1 : 0;
		memset(global._variables + dataVar + kSlots, 0, kDescriptionSize - kSlots);
		memset(global._variableSizes + dataVar, 0, kDescriptionSize);
		getSlotFile(cached);
		return true;
	}
	// The size is no length here but a negative sprite code. Offset 40016 is (40016 - 80) / 19968
	// = slot 2.
	const int slot = slotOfRequest(offset, size, kScreenshotIndexOffset, kScreenshotSlotSize, kSlots, size < 0, "Invalid attempt at loading a screenshot (%d, %d, %d, %d)");
	if (slot < 0)
		return false;
	std::unique_ptr<Common::InSaveFile> in(openSlot(slot));
	// Screenshot mode is on by now, so the expected size includes the picture: a save made without
	// one loads as a game but is refused here.
	if (!in || in->size() != getSaveGameSize()) {
		warning("Can't load screenshot from slot %d: Wrong size (%d, %d)", slot, in ? in->size() : 0,
		        getSaveGameSize());
		return false;
	}
	in->seek(kSlotVariables + 2 * varSize());
	return loadSprite(*in, size);
}

bool SaveLoad_v3::saveScreenshot(int16, int32 size, int32 offset) {
	_screenshotsUsed = true;
	// Writes to the screenshot index are accepted and dropped, as loadScreenshot works it out from
	// the files that exist.
	if (offset < kScreenshotIndexOffset && size > 0)
		return true;
	const int slot = slotOfRequest(offset, size, kScreenshotIndexOffset, kScreenshotSlotSize, kSlots, size < 0, "Invalid attempt at saving a screenshot (%d, %d, %d, %d)");
	if (slot < 0)
		return false;
	// The screenshot completes the save prepared last, whichever slot its
	// offset names: the game's save is written, not lost.
	if (slot != _pendingSlot)
		debugChannel(1, kDebugFileIO, "Screenshot of slot %d completes the save of slot %d", slot, _pendingSlot);
	return writeSlotFile(size);
}

// getSaveType never answers kSaveNotes for these games, so the notes methods just refuse.
bool SaveLoad_v3::loadNotes(int16, int32, int32) {
	return false;
}

bool SaveLoad_v3::saveNotes(int16, int32, int32) {
	return false;
}

} // End of namespace Gob
