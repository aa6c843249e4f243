/*
 * Keeps the saved games: a list file holds the slot names, and each slot has a file with the state
 * of the game. Saving writes the slot's file first and the list after it. Restoring takes two
 * steps: readSaveFile checks a save and holds it in _restoreBuf, and applyRestoredGame later
 * copies it into the script variables and the player's object. A slot's number is its position in
 * the list, so a name must never move to another place.
 */
#include "engines/sword1/control.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/savefile.h"
#include "common/str.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/mouse.h"
#include "engines/sword1/object.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/sword1.h"
#include "gui/message.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Sword1 {

namespace {

const char *const kSlotListName = "SAVEGAME.INF";
// A name ends with this byte, the last one with the end byte.
const byte kNameEnd = 10, kListEnd = 255;

// Slot 7 gives "SAVEGAME.007".
void slotFileName(char *name, size_t size, uint8 slot) {
	snprintf(name, size, "SAVEGAME.%03d", slot);
}

} // End of anonymous namespace

Control::Control(Common::SaveFileManager *saveFileMan, ResMan *pResMan, ObjectMan *pObjMan, OSystem *system,
                 Mouse *pMouse, Sound *pSound, Music *pMusic)
	: _saveFiles(0), _saveScrollPos(0), _selectedSavegame(NO_SLOT), _saveFileMan(saveFileMan), _resMan(pResMan),
	  _objMan(pObjMan), _system(system), _mouse(pMouse), _sound(pSound), _music(pMusic), _restoreBuf(0) {
	_screenBuf = 0;
	memset(_buttons, 0, sizeof(_buttons));
	_numButtons = 0;
	_selectedButton = NO_SLOT;
	_keyPressed = 0;
	_mouseX = _mouseY = 0;
	_mouseState = 0;
	_mouseDown = false;
	_cursorVisible = false;
	_cursorTick = 0;
	_panelResult = 0;
	_fontId = _redFontId = 0;
	_font = _redFont = 0;
	_lStrings = 0;
	memset(_saveNames, 0, sizeof(_saveNames));
	memset(_oldName, 0, sizeof(_oldName));
}

Control::~Control() {
	free(_restoreBuf);
}

const char *Control::savePath() const {
	return _saveFileMan ? _saveFileMan->getSavePath() : "";
}

// Blocks until the dialog is closed. The text is cut to 1024 characters and also goes to the log;
// the pointer is selected again afterwards, if there is a mouse.
int Control::displayMessage(const char *altButton, const char *format, ...) {
	char message[1025];
	va_list args;
	va_start(args, format);
	vsnprintf(message, sizeof(message), format, args);
	va_end(args);
	warning("%s", message);
	GUI::MessageDialog dialog(message, "OK", altButton);
	const int result = dialog.runModal();
	if (_mouse)
		_mouse->selectPointer(MSE_POINTER, 0);
	return result;
}

// Only asks whether the list file opens; neither its names nor the slots' files are looked at.
bool Control::anySavedGames() {
	if (!_saveFileMan)
		return false;
	Common::InSaveFile *in = _saveFileMan->openForLoading(kSlotListName);
	const bool found = in != 0;
	delete in;
	return found;
}

void Control::loadSlotNames() {
	_saveScrollPos = 0;
	_saveFiles = 0;
	_selectedSavegame = NO_SLOT;
	memset(_saveNames, 0, sizeof(_saveNames));
	Common::InSaveFile *in = _saveFileMan ? _saveFileMan->openForLoading(kSlotListName) : 0;
	if (!in)
		return;
	uint8 slot = 0, length = 0;
	byte ch;
	while (slot < MAX_SAVE_SLOTS) {
		// The end of the file ends the name being read and the list, as
		// the end byte does.
		if (in->read(&ch, 1) != 1)
			ch = kListEnd;
		// An empty name still takes up a slot: the bytes "A", 10, 10, "B", 255 give "A", "" and
		// "B", and _saveFiles becomes 3.
		if (ch == kNameEnd || ch == kListEnd) {
			slot++;
			length = 0;
			if (ch == kListEnd)
				break;
			continue;
		}
		// Longer names are cut to what a slot holds.
		if (length < SAVE_NAME_LENGTH - 1)
			_saveNames[slot][length++] = (char)ch;
	}
	_saveFiles = slot;
	delete in;
}

bool Control::storeSlotNames() {
	Common::OutSaveFile *out = _saveFileMan ? _saveFileMan->openForSaving(kSlotListName) : 0;
	if (!out) {
		displayMessage(0, "Can't create SAVEGAME.INF in directory '%s'", savePath());
		return false;
	}
	// Only empty names at the end are dropped. Those in between are written as a bare end byte, so
	// that the later names keep their slot numbers.
	while (_saveFiles && !_saveNames[_saveFiles - 1][0])
		_saveFiles--;
	for (uint8 slot = 0; slot < _saveFiles; slot++) {
		out->write(_saveNames[slot], strlen(_saveNames[slot]));
		out->writeByte(slot + 1 < _saveFiles ? kNameEnd : kListEnd);
	}
	out->finalize();
	// Asked after finalize, so that an error while the last bytes are written out counts as well.
	const bool failed = out->ioFailed();
	delete out;
	if (failed) {
		displayMessage(0, "Can't write to SAVEGAME.INF in directory '%s'. Device full?", savePath());
		return false;
	}
	return true;
}

bool Control::saveSlot() {
	if (_selectedSavegame == NO_SLOT || !_saveNames[_selectedSavegame][0])
		return false;
	// The list names only saves that were written.
	if (!writeSaveFile(_selectedSavegame))
		return false;
	return storeSlotNames();
}

// Only reads the save into _restoreBuf; the running game changes when applyRestoredGame is called.
bool Control::restoreSlot() {
	if (_selectedSavegame == NO_SLOT)
		return false;
	return readSaveFile(_selectedSavegame);
}

// The room is entered again where the player stands, as after a walk.
void Control::setEntryFromPlayer(const Compact *player) {
	// Used on both ways: before a save, so that the written variables hold the player's place, and
	// after a restore, from the player just copied in.
	uint32 *vars = Logic::_scriptVars;
	vars[SV_ENTRY_FACING] = (uint32)player->dir;
	vars[SV_ENTRY_X] = (uint32)player->posX;
	vars[SV_ENTRY_Y] = (uint32)player->posY;
	vars[SV_ENTRY_STANCE] = 0;
	vars[SV_ENTRY_FLOOR] = (uint32)player->place;
}

// The file holds the section counts, the script variables and the player's object, in that order
// and in little-endian: 300 + 4716 + 340 = 5356 bytes, which is SAVEGAME_SIZE. readSaveFile relies
// on this layout.
bool Control::writeSaveFile(uint8 slot) {
	char name[20];
	slotFileName(name, sizeof(name), slot);
	Common::OutSaveFile *out = _saveFileMan ? _saveFileMan->openForSaving(name) : 0;
	if (!out) {
		displayMessage(0, "Unable to create file '%s' in directory '%s'", name, savePath());
		return false;
	}
	uint16 liveList[SECTION_COUNT];
	_objMan->storeSectionUse((byte *)liveList);
	for (uint16 count : liveList)
		out->writeUint16LE(count);

	Compact *player = _objMan->fetchObject(PLAYER_OBJECT);
	// Must come before the variables are written. It changes the running game's variables too.
	setEntryFromPlayer(player);
	const uint32 *vars = Logic::_scriptVars;
	for (int i = 0; i < NUM_SCRIPT_VARS; i++)
		out->writeUint32LE(vars[i]);
	// The player's object is saved as 85 plain 32-bit words, so a change to the layout of its
	// fields makes older saves unreadable.
	const uint32 *words = (const uint32 *)player;
	for (int i = 0; i < SAVE_PLAYER_SIZE / 4; i++)
		out->writeUint32LE(words[i]);
	out->finalize();
	const bool failed = out->ioFailed();
	delete out;
	if (failed) {
		displayMessage(0, "Couldn't write to file '%s' in directory '%s'. Device full?", name, savePath());
		return false;
	}
	return true;
}

bool Control::readSaveFile(uint8 slot) {
	char name[20];
	slotFileName(name, sizeof(name), slot);
	Common::InSaveFile *in = _saveFileMan ? _saveFileMan->openForLoading(name) : 0;
	if (!in) {
		displayMessage(0, "Can't open file '%s' in directory '%s'", name, savePath());
		return false;
	}
	free(_restoreBuf);
	_restoreBuf = (byte *)malloc(SAVEGAME_SIZE);
	byte file[SAVEGAME_SIZE];
	const uint32 got = in->read(file, SAVEGAME_SIZE);
	// A file that is too short is refused; bytes beyond SAVEGAME_SIZE are not looked at.
	const bool failed = got != SAVEGAME_SIZE || in->ioFailed();
	delete in;
	if (failed) {
		displayMessage(0, "Can't read from file '%s' in directory '%s'", name, savePath());
		free(_restoreBuf);
		_restoreBuf = 0;
		return false;
	}
	// Into machine order: the counts, the variables, the player's words.
	uint16 *counts = (uint16 *)_restoreBuf;
	for (int i = 0; i < SECTION_COUNT; i++)
		counts[i] = READ_LE_UINT16(file + 2 * i);
	// The variables and the player follow each other without a gap, so one loop converts both:
	// 5056 / 4 = 1264 words, 1179 of variables and 85 of the player.
	uint32 *words = (uint32 *)(_restoreBuf + SAVE_SECTIONS_SIZE);
	for (int i = 0; i < (SAVEGAME_SIZE - SAVE_SECTIONS_SIZE) / 4; i++)
		words[i] = READ_LE_UINT32(file + SAVE_SECTIONS_SIZE + 4 * i);
	// A save without the player's section cannot be played: it is refused
	// before anything of the running game changes.
	if (!ObjectMan::validSectionUse(_restoreBuf)) {
		displayMessage(0, "Can't read from file '%s' in directory '%s'", name, savePath());
		free(_restoreBuf);
		_restoreBuf = 0;
		return false;
	}
	return true;
}

// Does nothing unless a save is waiting, and frees it once it is copied, so a second call has no
// effect.
void Control::applyRestoredGame() {
	if (!_restoreBuf)
		return;
	// The sections come first, since the player's object is fetched after them and then
	// overwritten with the saved one.
	_objMan->restoreSectionUse(_restoreBuf);
	memcpy(Logic::_scriptVars, _restoreBuf + SAVE_SECTIONS_SIZE, SAVE_VARS_SIZE);
	Compact *player = _objMan->fetchObject(PLAYER_OBJECT);
	memcpy(player, _restoreBuf + SAVE_SECTIONS_SIZE + SAVE_VARS_SIZE, SAVE_PLAYER_SIZE);
	free(_restoreBuf);
	_restoreBuf = 0;
	setEntryFromPlayer(player);
	SwordEngine::_state.restoredGame = 1;
	// Set after the variables are copied, which would otherwise overwrite it with the saved value.
	if (SwordEngine::_state.isDemo)
		Logic::_scriptVars[SV_DEMO_RUN] = 1;
}

} // End of namespace Sword1
