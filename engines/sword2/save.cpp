// Saved games: one block per slot of the location, the run list, the
// looping music, the player's hub and records and all global variables,
// behind a checksum.

#include "common/endian.h"
#include "common/savefile.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/header.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/object.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

// The block is laid out end to end: the hub takes 44 bytes (92 to 135), the three record areas 8,
// 12 and 56, and the variables start at 212, which must stay equal to SAVE_HEADER_SIZE. Moving a
// field makes existing saves read wrongly, since no version number is stored.
enum {
	SAVE_DESCRIPTION_SIZE = 64,
	SAVE_HEADER_SIZE = 212,
	// Where the fields lie in the block.
	AT_CHECKSUM = 0,
	AT_DESCRIPTION = 4,
	AT_VARS_LENGTH = 68,
	AT_SCREEN = 72,
	AT_RUN_LIST = 76,
	AT_FEET_X = 80,
	AT_FEET_Y = 84,
	AT_MUSIC = 88,
	AT_HUB = 92,
	AT_LOGIC = 136,
	AT_GRAPHIC = 144,
	AT_MEGA = 156,
	AT_VARS = 212
};

// The player's scripts that hand its records over and take them back.
const uint32 kPassSaveDataScript = 7;
const uint32 kGetSaveDataScript = 8;
const uint32 kAfterRestoreScript = 14;

// The script of the player that puts on a walk set again.
const struct {
	int32 walkSet;
	uint32 script;
} kWalkSetScripts[] = {
	{ 36, 9 }, { 2003, 13 }, { 1366, 11 }, { 1437, 12 }, { 1575, 10 },
};
// Also script 0 is run, so a walk set absent from the table above still gets a script.
const uint32 kOtherWalkSetScript = 0;

// Lines of the game's texts shown when a save or restore fails.
const uint32 kMessageTexts = 3258;
// Searched from the top, with result 0 matching whatever code is left, so that row must follow the
// specific ones of its direction. A failed write during a save passes over the row for 386 and
// ends at 388.
const struct {
	bool restore;
	uint32 result;
	uint32 line;
} kFailureLines[] = {
	{ true, SR_ERR_FILEOPEN, 382 },
	{ true, SR_ERR_INCOMPATIBLE, 383 },
	{ true, 0, 385 },
	{ false, SR_ERR_FILEOPEN, 386 },
	{ false, 0, 388 },
};

const int kLastSearchedSlot = 99;

} // End of anonymous namespace

// The name lives in one static buffer that the next call overwrites, so use or copy it at once.
// Target "sword2" and slot 7 give "sword2.007".
const char *Sword2Engine::saveFileName(uint16 slot) {
	static char buf[128];
	snprintf(buf, sizeof(buf), "%s.%.3d", _target.c_str(), slot);
	return buf;
}

// The length follows the global variables resource, so data with a different number of variables
// gives a different block size.
uint32 Sword2Engine::saveBufferSize() {
	return SAVE_HEADER_SIZE + _resman->fetchLen(GLOBAL_VARS_RESOURCE);
}

// Adds the bytes up modulo 2^32: 1, 2 and 255 give 258. Callers start after the checksum field,
// which therefore does not count itself.
uint32 Sword2Engine::saveChecksum(const byte *data, uint32 size) {
	uint32 sum = 0;
	for (uint32 i = 0; i < size; i++)
		sum += data[i];
	return sum;
}

// The caller keeps the buffer. The stream's error state is read after finalize, which may still
// have data to write, and before the stream is deleted.
uint32 Sword2Engine::storeSlotFile(uint16 slot, const byte *buffer, uint32 size) {
	Common::OutSaveFile *out = _saveFileManager ? _saveFileManager->openForSaving(saveFileName(slot)) : nullptr;
	if (!out)
		return SR_ERR_FILEOPEN;
	out->write(buffer, size);
	out->finalize();
	const bool failed = out->ioFailed();
	delete out;
	return failed ? SR_ERR_WRITEFAIL : SR_OK;
}

// A file shorter than the expected block is refused as incompatible. Of a longer one just the
// first size bytes are read, and the checksum then decides.
uint32 Sword2Engine::loadSlotFile(uint16 slot, byte *buffer, uint32 size) {
	Common::InSaveFile *in = _saveFileManager ? _saveFileManager->openForLoading(saveFileName(slot)) : nullptr;
	if (!in)
		return SR_ERR_FILEOPEN;
	const uint32 got = in->read(buffer, size);
	delete in;
	return got < size ? SR_ERR_INCOMPATIBLE : SR_OK;
}

// Being able to open the file is enough here; its contents are not examined.
bool Sword2Engine::saveSlotExists(uint16 slot) {
	Common::InSaveFile *in = _saveFileManager ? _saveFileManager->openForLoading(saveFileName(slot)) : nullptr;
	delete in;
	return in != nullptr;
}

bool Sword2Engine::anySaveExists() {
	for (int slot = 0; slot <= kLastSearchedSlot; slot++)
		if (saveSlotExists((uint16)slot))
			return true;
	return false;
}

// The caller's buffer must hold 64 bytes and is left untouched if the file cannot be opened. The
// checksum is not verified, so a slot can show its text and still fail to restore.
uint32 Sword2Engine::readSaveDescription(uint16 slot, byte *description) {
	Common::InSaveFile *in = _saveFileManager ? _saveFileManager->openForLoading(saveFileName(slot)) : nullptr;
	if (!in)
		return SR_ERR_FILEOPEN;
	// Steps over the four checksum bytes to reach the description at offset 4.
	in->readUint32LE();
	memset(description, 0, SAVE_DESCRIPTION_SIZE);
	in->read(description, SAVE_DESCRIPTION_SIZE);
	// A short file still gives a text that ends.
	description[SAVE_DESCRIPTION_SIZE - 1] = 0;
	delete in;
	return SR_OK;
}

void Sword2Engine::showSaveFailure(bool restore, uint32 result) {
	uint32 line = 0;
	for (const auto &f : kFailureLines) {
		if (f.restore == restore && (f.result == result || f.result == 0)) {
			line = f.line;
			break;
		}
	}
	ResourceData texts = { _resman->openResource(kMessageTexts), _resman->fetchLen(kMessageTexts), kMessageTexts };
	// The text starts two bytes into the line. It is copied because the resource is released
	// before the message, which waits for the player, is shown.
	const Common::String text((const char *)textLineOf(texts, line) + 2);
	_resman->releaseResource(kMessageTexts);
	_screen->displayMsg((const byte *)text.c_str(), 0);
}

uint32 Sword2Engine::saveToSlot(uint16 slot, const char *description) {
	const uint32 size = saveBufferSize();
	const uint32 varsLength = size - SAVE_HEADER_SIZE;
	// Zero-filled, so the description's unused bytes are zero and the checksum covers defined
	// data.
	byte *buffer = (byte *)calloc(size, 1);
	if (!buffer)
		error("Cannot allocate %u bytes for a saved game", size);
	// Copies at most 63 characters; the 64th byte stays zero and ends the text.
	strncpy((char *)buffer + AT_DESCRIPTION, description, SAVE_DESCRIPTION_SIZE - 1);

	byte *globals = _resman->openResource(GLOBAL_VARS_RESOURCE);
	byte *player = _resman->openResource(PLAYER_OBJECT);
	// Must run before the save areas and the variables are copied below, so that they hold what
	// the script hands over.
	_logic->runScriptResource(PLAYER_OBJECT, kPassSaveDataScript);

	const RoomInfo &room = _screen->_roomInfo;
	WRITE_LE_UINT32(buffer + AT_VARS_LENGTH, varsLength);
	WRITE_LE_UINT32(buffer + AT_SCREEN, room.roomResource);
	WRITE_LE_UINT32(buffer + AT_RUN_LIST, _logic->currentRunList());
	// Sign-extended to 32 bits: -5 is stored as 0xFFFFFFFB, and the cast to int16 on restoring
	// gives -5 again.
	WRITE_LE_UINT32(buffer + AT_FEET_X, (uint32)(int32)room.targetFootX);
	WRITE_LE_UINT32(buffer + AT_FEET_Y, (uint32)(int32)room.targetFootY);
	WRITE_LE_UINT32(buffer + AT_MUSIC, _sound->loopingMusicId());
	memcpy(buffer + AT_HUB, player + RESOURCE_HEADER_SIZE, OBJECT_HUB_SIZE);
	_logic->copySaveAreas(buffer + AT_LOGIC, buffer + AT_GRAPHIC, buffer + AT_MEGA);
	memcpy(buffer + AT_VARS, globals, varsLength);
	// Comes last because it covers all the fields written above.
	WRITE_LE_UINT32(buffer + AT_CHECKSUM, saveChecksum(buffer + AT_DESCRIPTION, size - AT_DESCRIPTION));

	_resman->releaseResource(PLAYER_OBJECT);
	_resman->releaseResource(GLOBAL_VARS_RESOURCE);
	const uint32 result = storeSlotFile(slot, buffer, size);
	free(buffer);
	if (result != SR_OK)
		showSaveFailure(false, result);
	return result;
}

// Resource 0 stands for "none" and passes. Existence is tested before the resource is opened for
// its type.
bool Sword2Engine::resourceOfType(uint32 res, uint8 type) {
	if (!res)
		return true;
	if (!_resman->resourceExists(res))
		return false;
	const bool matches = _resman->fetchType(_resman->openResource(res)) == type;
	_resman->releaseResource(res);
	return matches;
}

// Takes over the buffer and frees it on every path, so the caller must not touch it afterwards.
// All refusals come before the running game is changed.
uint32 Sword2Engine::restoreFromBlock(byte *buffer, uint32 size) {
	const uint32 varsLength = _resman->fetchLen(GLOBAL_VARS_RESOURCE);
	// The size is compared first, so the reads that follow lie within the block.
	if (size != SAVE_HEADER_SIZE + varsLength ||
	    READ_LE_UINT32(buffer + AT_CHECKSUM) != saveChecksum(buffer + AT_DESCRIPTION, size - AT_DESCRIPTION) ||
	    READ_LE_UINT32(buffer + AT_VARS_LENGTH) != varsLength) {
		free(buffer);
		return SR_ERR_INCOMPATIBLE;
	}
	// Both pointers are used again after nukeAll and the scripts, so the two resources stay open
	// until the variables are copied.
	byte *globals = _resman->openResource(GLOBAL_VARS_RESOURCE);
	byte *player = _resman->openResource(PLAYER_OBJECT);
	const uint32 screenRes = READ_LE_UINT32(buffer + AT_SCREEN);
	const uint32 runList = READ_LE_UINT32(buffer + AT_RUN_LIST);
	const int16 feetX = (int16)READ_LE_UINT32(buffer + AT_FEET_X);
	const int16 feetY = (int16)READ_LE_UINT32(buffer + AT_FEET_Y);
	const uint32 music = READ_LE_UINT32(buffer + AT_MUSIC);

	// The saved location and run list must be of this game.
	if (!resourceOfType(screenRes, SCREEN_FILE) || !resourceOfType(runList, RUN_LIST)) {
		_resman->releaseResource(PLAYER_OBJECT);
		_resman->releaseResource(GLOBAL_VARS_RESOURCE);
		free(buffer);
		return SR_ERR_INCOMPATIBLE;
	}

	// From here on the running game is replaced and there is no way back to the old state.
	_sound->clearEffectQueue(true);
	_resman->nukeAll(false);
	_logic->clearKillList();

	// The hub and records must be in place before the player's scripts run, as those scripts take
	// the records back.
	memcpy(player + RESOURCE_HEADER_SIZE, buffer + AT_HUB, OBJECT_HUB_SIZE);
	_logic->restoreSaveAreas(buffer + AT_LOGIC, buffer + AT_GRAPHIC, buffer + AT_MEGA);
	_logic->runScriptResource(PLAYER_OBJECT, kGetSaveDataScript);
	_logic->runScriptResource(PLAYER_OBJECT, kAfterRestoreScript);
	// The player's scripts may have handed the records over again.
	const int32 walkSet = (int32)READ_LE_UINT32(_logic->saveMega() + ObjectMega::MEGASET_RESOURCE);
	uint32 script = kOtherWalkSetScript;
	for (const auto &w : kWalkSetScripts)
		if (w.walkSet == walkSet)
			script = w.script;
	_logic->runScriptResource(PLAYER_OBJECT, script);
	// Copied after the scripts, so the saved values replace whatever the scripts wrote to the
	// variables.
	memcpy(globals, buffer + AT_VARS, varsLength);
	_resman->releaseResource(PLAYER_OBJECT);
	_resman->releaseResource(GLOBAL_VARS_RESOURCE);
	free(buffer);

	if (screenRes)
		_screen->setUpLocation(screenRes, 1);
	RoomInfo &room = _screen->_roomInfo;
	// Set after setUpLocation, which stores its own flag and resets the target feet to 320, 340.
	// Being nonzero, it makes drawRoom fade the palette in.
	room.paletteFlag = 99;
	room.targetFootX = feetX;
	room.targetFootY = feetY;
	_logic->changeSession(runList);
	const byte *mega = _logic->saveMega();
	// updateScroll needs the restored feet. The set-up left a scrolling room in SCROLL_FIRST, so
	// the view jumps to its place unless a script variable forces it.
	room.playerFootX = (int16)READ_LE_UINT32(mega + ObjectMega::FEET_X);
	room.playerFootY = (int16)READ_LE_UINT32(mega + ObjectMega::FEET_Y);
	if (room.scrollMode)
		_screen->updateScroll();
	// Through the script functions, so a cue that cannot play is reported
	// as the scripts' own would be.
	if (music) {
		int32 params[] = { (int32)music, 1 };
		_logic->fnPlayMusic(params);
	} else {
		_logic->fnStopMusic(nullptr);
	}
	return SR_OK;
}

// The buffer is freed here if loading fails; otherwise restoreFromBlock frees it.
uint32 Sword2Engine::restoreFromSlot(uint16 slot) {
	const uint32 size = saveBufferSize();
	byte *buffer = (byte *)malloc(size);
	if (!buffer)
		error("Cannot allocate %u bytes for a saved game", size);
	uint32 result = loadSlotFile(slot, buffer, size);
	if (result == SR_OK)
		result = restoreFromBlock(buffer, size);
	else
		free(buffer);
	if (result != SR_OK)
		showSaveFailure(true, result);
	if (result == SR_OK) {
		// Needs the new room's layer count, so it follows the restore; the session cycle then
		// registers frames and hotspots into empty lists.
		_screen->clearDrawLists();
		_mouse->clearHotspots();
		if (_logic->processSession())
			error("restore 1st cycle failed??");
	}
	_mouse->resetUnderCursor();
	return result;
}

} // End of namespace Sword2
