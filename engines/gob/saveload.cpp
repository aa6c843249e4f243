/*
 * Supports a game's save files: it builds slot file names, moves blocks of script variables and
 * sprites to and from streams, and keeps one sprite with its palette in memory. getSize, load and
 * save pick the handler by save type. Variables travel as their bytes followed by equally many
 * size tags, from which the byte order is converted. Sprites are named by negative codes that also
 * tell whether the palette goes along. The slot file name is one shared buffer, rewritten when the
 * slot changes.
 */
#include "engines/gob/saveload.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/savefile.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/video.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <memory>

namespace Gob {

SaveLoad::SaveLoad(GobEngine *vm, const char *targetName)
	: _curSlot(-1), _buffer(0), _bufferCount(0), _tempSprite(0), _tempSpriteSize(-1), _vm(vm) {
	memset(_saveFiles, 0, sizeof(_saveFiles));
	memset(_tempSpritePalette, 0, sizeof(_tempSpritePalette));
	// Room for the four-character extension and the NUL.
	const size_t length = strlen(targetName) + 5;
	_saveFiles[0] = new char[length];
	_saveFiles[2] = new char[length];
	snprintf(_saveFiles[0], length, "%s.s00", targetName);
	snprintf(_saveFiles[2], length, "%s.blo", targetName);
	// The files are named after the target: a name with separators in it
	// must not lead out of the save directory.
	for (char *name : { _saveFiles[0], _saveFiles[2] })
		for (char *c = name; *c; c++)
			if (*c == '/' || *c == '\\' || *c == ':')
				*c = '_';
	// Shares the buffer of entry 0 and therefore follows its slot digits; the destructor must not
	// free it separately.
	_saveFiles[3] = _saveFiles[0];
}

SaveLoad::~SaveLoad() {
	delete[] _saveFiles[0];
	delete[] _saveFiles[2];
	for (int i = 0; i < _bufferCount; i++)
		delete[] _buffer[i];
	delete[] _buffer;
	SurfaceDesc::decRef(_tempSprite);
}

// The script header stores a count of 32-bit variables, hence the factor 4. Without a complete
// header the size is 0.
uint32 SaveLoad::varSize() const {
	const Game &game = *_vm->_game;
	if (!game._totData || game._totSize < Game::kTotVariablesCount + 4)
		return 0;
	return 4 * READ_LE_UINT32(game._totData + Game::kTotVariablesCount);
}

// Overwrites the last two characters of the name with the slot number, so slot 7 ends in "07" and
// slot 107 does as well. A negative slot is remembered but leaves the name alone. The returned
// buffer changes with the next call for another slot.
const char *SaveLoad::getSlotFile(int slot) {
	if (slot != _curSlot) {
		_curSlot = slot;
		if (slot >= 0) {
			char *name = _saveFiles[0];
			const size_t length = strlen(name);
			char digits[8];
			snprintf(digits, sizeof(digits), "%02d", slot % 100);
			name[length - 2] = digits[0];
			name[length - 1] = digits[1];
		}
	}
	return _saveFiles[0];
}

// Makes the slot current as a side effect. The caller owns the returned stream.
Common::InSaveFile *SaveLoad::openSlot(int slot) {
	Common::SaveFileManager *saves = g_system->getSavefileManager();
	return saves ? saves->openForLoading(getSlotFile(slot)) : 0;
}

bool SaveLoad::slotExists(int slot) {
	std::unique_ptr<Common::InSaveFile> in(openSlot(slot));
	return in != 0;
}

int SaveLoad::highestSlot(int count) {
	const int cached = _curSlot;
	int found = -1;
	for (int slot = count - 1; slot >= 0 && found < 0; slot--)
		if (slotExists(slot))
			found = slot;
	// The search moved the current slot through slotExists, so the earlier one is set again.
	getSlotFile(cached);
	return found;
}

int32 SaveLoad::getSize(SaveType type) {
	switch (type) {
	case kSaveGame:
		return getSizeGame();
	case kSaveTempSprite:
		// This is -1 until a temporary sprite has been saved.
		return _tempSpriteSize;
	case kSaveNotes:
		return getSizeNotes();
	case kSaveScreenshot:
		return getSizeScreenshot();
	default:
		return -1;
	}
}

bool SaveLoad::load(SaveType type, int16 dataVar, int32 size, int32 offset) {
	switch (type) {
	case kSaveGame:
		return loadGame(dataVar, size, offset);
	case kSaveTempSprite:
		// For the temporary sprite, size carries the negative sprite code, not a number of bytes.
		return loadTempSprite(size);
	case kSaveNotes:
		return loadNotes(dataVar, size, offset);
	case kSaveScreenshot:
		return loadScreenshot(dataVar, size, offset);
	case kSaveIgnore:
		return true;
	default:
		return false;
	}
}

bool SaveLoad::save(SaveType type, int16 dataVar, int32 size, int32 offset) {
	switch (type) {
	case kSaveGame:
		return saveGame(dataVar, size, offset);
	case kSaveTempSprite:
		return saveTempSprite(size);
	case kSaveNotes:
		return saveNotes(dataVar, size, offset);
	case kSaveScreenshot:
		return saveScreenshot(dataVar, size, offset);
	case kSaveIgnore:
		return true;
	default:
		return false;
	}
}

// Converts in place, taking each value's width from the tag of its first byte: tags starting 3, 1
// and 0 at positions 0, 4 and 6 describe values of 4, 2 and 1 bytes. Tags inside a value are not
// looked at. On failure the values before the bad tag are already converted, so callers pass a
// copy.
static bool convertEndian(byte *values, const byte *tags, uint32 n, const char *who) {
	uint32 i = 0;
	while (i < n) {
		const byte tag = tags[i];
		const uint32 width = tag == 3 ? 4 : tag == 1 ? 2 : tag == 0 ? 1 : 0;
		// A value that would run past the block is as corrupted as an
		// unknown tag.
		if (width == 0 || i + width > n) {
			warning("SaveLoad::%s(): Corrupted variables sizes", who);
			return false;
		}
		if (width == 4) {
			const uint32 v = READ_LE_UINT32(values + i);
			memcpy(values + i, &v, 4);
		} else if (width == 2) {
			const uint16 v = READ_LE_UINT16(values + i);
			memcpy(values + i, &v, 2);
		}
		i += width;
	}
	return true;
}

bool SaveLoad::fromEndian(byte *values, const byte *tags, uint32 n) {
	return convertEndian(values, tags, n, "fromEndian");
}

bool SaveLoad::toEndian(byte *values, const byte *tags, uint32 n) {
	// The same swap both ways: it only changes anything on a big-endian
	// machine.
	return convertEndian(values, tags, n, "toEndian");
}

bool SaveLoad::varsInside(int32 dataVar, uint32 n, const char *what) const {
	const Global &global = *_vm->_global;
	// The sum is formed in 64 bits so that a large n cannot wrap around and pass the test.
	if (!global._variables || dataVar < 0 || (uint64)dataVar + n > global._variablesSize) {
		warning("SaveLoad: %s of %u bytes at %d lies outside the variables (%u bytes)", what, n, dataVar,
		        global._variablesSize);
		return false;
	}
	return true;
}

// Reads n value bytes, then n tag bytes, into temporary buffers. The variables change only after
// both reads and the conversion have succeeded, so a failed load leaves them as they were.
bool SaveLoad::loadVarsTagged(Common::ReadStream &in, int32 dataVar, uint32 n) {
	if (!varsInside(dataVar, n, "Loading"))
		return false;
	byte *values = new byte[n ? n : 1];
	byte *tags = new byte[n ? n : 1];
	bool ok = false;
	uint32 got = in.read(values, n);
	if (got != n) {
		warning("Can't read data: requested %d, got %d", n, got);
	} else if ((got = in.read(tags, n)) != n) {
		warning("Can't read data sizes: requested %d, got %d", n, got);
	} else if (fromEndian(values, tags, n)) {
		Global &global = *_vm->_global;
		memcpy(global._variables + dataVar, values, n);
		memcpy(global._variableSizes + dataVar, tags, n);
		ok = true;
	}
	delete[] values;
	delete[] tags;
	return ok;
}

bool SaveLoad::saveVarsTagged(Common::WriteStream &out, int32 dataVar, uint32 n) {
	if (!varsInside(dataVar, n, "Saving"))
		return false;
	const Global &global = *_vm->_global;
	byte *values = new byte[n ? n : 1];
	byte *tags = new byte[n ? n : 1];
	// The conversion runs on a copy because the game goes on using the variables in the machine's
	// byte order.
	memcpy(values, global._variables + dataVar, n);
	memcpy(tags, global._variableSizes + dataVar, n);
	bool ok = toEndian(values, tags, n);
	if (ok) {
		uint32 wrote = out.write(values, n);
		if (wrote == n)
			wrote = out.write(tags, n);
		if (wrote != n) {
			warning("Can't write data: requested %d, wrote %d", n, wrote);
			ok = false;
		}
	}
	delete[] values;
	delete[] tags;
	return ok;
}

// Turns a file offset into a slot number, or -1 if it is not exactly at a slot's start. With first
// 100 and step 50, offset 200 is slot 2, while 210 leaves a rest of 10 and is refused. The format
// must take offset, size, slot and rest in that order.
int SaveLoad::slotOfRequest(int32 offset, int32 size, int32 first, uint32 step, int slots, bool sizeFits,
                            const char *format) {
	const int32 slot = step > 0 ? (offset - first) / (int32)step : -1;
	const int32 rest = step > 0 ? (offset - first) % (int32)step : 0;
	// An offset before the slots (a negative slot) names none either.
	if (offset > 0 && slot >= 0 && slot < slots && rest == 0 && sizeFits)
		return slot;
	warning(format, offset, size, slot, rest);
	return -1;
}

// Code -1 means sprite 0, -2 sprite 1 and so on. Codes below -kPaletteCodeShift ask for the
// palette too and count from there: -(kPaletteCodeShift + 3) is sprite 2.
int SaveLoad::spriteSlot(int32 code, const char *invalid, const char *range) const {
	if (code >= 0) {
		warning("%s", invalid);
		return -1;
	}
	const int32 n = code < -kPaletteCodeShift ? -(code + kPaletteCodeShift) - 1 : -code - 1;
	if (n >= kSpriteSlots) {
		warning("%s (%d)", range, n);
		return -1;
	}
	return n;
}

bool SaveLoad::saveSprite(Common::WriteStream &out, int32 code) {
	const int n = spriteSlot(code, "Invalid attempt at saving a sprite", "Index out of range while saving a sprite");
	if (n < 0)
		return false;
	SurfaceDesc *sprite = _vm->_draw->sprite((int16)n);
	if (!sprite) {
		warning("Couldn't save sprite: No such sprite %d", n);
		return false;
	}
	if (code < -kPaletteCodeShift) {
		const PaletteDesc *desc = _vm->_global->_pPaletteDesc;
		// Without a palette, zeros are written, so the pixels still start at the position where
		// loadSprite expects them.
		byte palette[kPaletteSize] = {};
		if (desc && desc->colors)
			memcpy(palette, desc->colors, kPaletteSize);
		const uint32 wrote = out.write(palette, kPaletteSize);
		if (wrote != kPaletteSize) {
			warning("Couldn't write a palette: requested 768, wrote %d", wrote);
			return false;
		}
	}
	const uint32 size = (uint32)sprite->_width * sprite->_height;
	const uint32 wrote = out.write(sprite->_vidMem, size);
	if (wrote != size) {
		warning("Couldn't write a sprite: requested %d, wrote %d", size, wrote);
		return false;
	}
	return true;
}

bool SaveLoad::loadSprite(Common::ReadStream &in, int32 code) {
	const int n = spriteSlot(code, "Invalid attempt at loading a sprite", "Index out of range while loading a sprite");
	if (n < 0)
		return false;
	SurfaceDesc *sprite = _vm->_draw->sprite((int16)n);
	if (!sprite) {
		warning("Couldn't load sprite: No such sprite %d", n);
		return false;
	}
	const uint32 size = (uint32)sprite->_width * sprite->_height;
	// One buffer serves the palette and then the pixels, so it needs the larger of the two sizes.
	byte *buffer = new byte[MAX<uint32>(size, kPaletteSize)];
	bool ok = true;
	if (code < -kPaletteCodeShift) {
		const uint32 got = in.read(buffer, kPaletteSize);
		if (got != kPaletteSize) {
			warning("Couldn't read a palette: requested 768, got %d", got);
			ok = false;
		} else if (PaletteDesc *desc = _vm->_global->_pPaletteDesc) {
			if (desc->colors)
				memcpy(desc->colors, buffer, kPaletteSize);
			_vm->_video->setFullPalette(desc);
		}
	}
	if (ok) {
		// Pixels reach the sprite only after a full read, but a palette read before them is
		// already in use by then.
		const uint32 got = in.read(buffer, size);
		if (got != size) {
			warning("Couldn't read sprite data: requested %d, got %d", size, got);
			ok = false;
		} else {
			memcpy(sprite->_vidMem, buffer, size);
		}
	}
	delete[] buffer;
	return ok;
}

bool SaveLoad::saveTempSprite(int32 code) {
	const int n = spriteSlot(code, "Invalid attempt at saving to the temporary sprite",
	                         "Index out of range while saving to the temporary sprite");
	if (n < 0)
		return false;
	SurfaceDesc *sprite = _vm->_draw->sprite((int16)n);
	if (!sprite) {
		warning("Couldn't save to the temporary sprite: No such sprite %d", n);
		return false;
	}
	SurfaceDesc::decRef(_tempSprite);
	// The copy keeps the sprite's own width, so that it loads back into a
	// sprite of a width that is no multiple of 8.
	_tempSprite = _vm->_video->createSurface(_vm->_global->_videoMode, sprite->_width, sprite->_height,
	                                         Video::UNALIGNED_WIDTH);
	// This reference is dropped by the next save or by the destructor.
	_tempSprite->incRef();
	_vm->_video->drawSprite(sprite, _tempSprite, 0, 0, sprite->_width - 1, sprite->_height - 1, 0, 0, 0);
	// One byte per pixel, plus the palette if the code asks for it; getSize reports this total.
	_tempSpriteSize = (int32)sprite->_width * sprite->_height;
	if (code < -kPaletteCodeShift) {
		const PaletteDesc *desc = _vm->_global->_pPaletteDesc;
		if (desc && desc->colors)
			memcpy(_tempSpritePalette, desc->colors, kPaletteSize);
		_tempSpriteSize += kPaletteSize;
	}
	return true;
}

bool SaveLoad::loadTempSprite(int32 code) {
	const int n = spriteSlot(code, "Invalid attempt at loading from the temporary sprite",
	                         "Index out of range while loading from the temporary sprite");
	if (n < 0)
		return false;
	// The palette is set before the sprite is checked, so it stays changed even when the load then
	// fails.
	if (code < -kPaletteCodeShift) {
		if (PaletteDesc *desc = _vm->_global->_pPaletteDesc) {
			if (desc->colors)
				memcpy(desc->colors, _tempSpritePalette, kPaletteSize);
			_vm->_video->setFullPalette(desc);
		}
	}
	SurfaceDesc *sprite = _vm->_draw->sprite((int16)n);
	if (!sprite) {
		warning("Couldn't load from the temporary sprite: No such sprite %d", n);
		return false;
	}
	// The pixels are copied without scaling, so both dimensions have to match exactly.
	if (!_tempSprite || sprite->_width != _tempSprite->_width || sprite->_height != _tempSprite->_height) {
		warning("Resolution doesn't match while loading from the temporary sprite (%d: %dx%d vs. %dx%d)", n,
		        sprite->_width, sprite->_height, _tempSprite ? _tempSprite->_width : 0,
		        _tempSprite ? _tempSprite->_height : 0);
		return false;
	}
	_vm->_video->drawSprite(_tempSprite, sprite, 0, 0, sprite->_width - 1, sprite->_height - 1, 0, 0, 0);
	if (n == Draw::kBackSurface) {
		_vm->_draw->copyBackFront(false);
		_vm->_video->retrace();
	}
	return true;
}

} // End of namespace Gob
