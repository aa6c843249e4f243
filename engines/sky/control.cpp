#include "engines/sky/control.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/savefile.h"
#include "common/system.h"
#include "gui/message.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/mouse.h"
#include "engines/sky/music/musicbase.h"
#include "engines/sky/screen.h"
#include "engines/sky/sky.h"
#include "engines/sky/sound.h"
#include "engines/sky/text.h"

#include <stdio.h>
#include <string.h>

namespace Sky {

namespace {

const char *const kNameListFile = "SKY-QN.SAV";
const uint32 kResidentEntries = 60;
const uint32 kVariablesAt = 32, kResidentAt = 32 + 4 * kScriptVariableCount;
// The earliest CD release whose saves the later ones read.
const uint32 kFirstCdSaveVersion = 364;

// Revision 5 kept its compacts as records of some fields only.
typedef uint16 Compact::*Field;
const Field kRecordFields[26] = {
	&Compact::logic, &Compact::status, &Compact::sync, &Compact::screen, &Compact::place, &Compact::x, &Compact::y,
	&Compact::frame, &Compact::hoverTextId, &Compact::enterScript, &Compact::leaveScript, &Compact::clickScript,
	(Field)&Compact::hotRelX, (Field)&Compact::hotRelY, &Compact::hotWidth, &Compact::hotHeight, &Compact::useScript,
	&Compact::requestWord, &Compact::resultWord, &Compact::arrivalWord, &Compact::flag, &Compact::mood, &Compact::offset,
	&Compact::mode, &Compact::level0Script, &Compact::level0Resume
};
const Field kExtendedFields[23] = {
	&Compact::level1Script, &Compact::level1Resume, &Compact::level2Script, &Compact::level2Resume,
	&Compact::level3Script, &Compact::level3Resume, &Compact::dir, &Compact::stopScript, &Compact::bumpScript,
	&Compact::leaving, &Compact::watchedVar, &Compact::watchedValue, &Compact::altScript, &Compact::request,
	&Compact::talkWidth, &Compact::talkColour, &Compact::talkTextId, &Compact::talkTime, &Compact::walkAnimIndex,
	&Compact::blockedBy, &Compact::routeTargetX, &Compact::routeTargetY, &Compact::megaSet
};
const uint16 kOldTurnList = 0x13B;
const uint16 kOldAnimTable = 0xBC;
const uint16 kOldTail1 = 0xBF, kOldTail2 = 0xC2;

} // End of anonymous namespace

Control::Control(Common::SaveFileManager *saveFileMan, Screen *screen, Disk *disk, Mouse *mouse, Text *text,
                 MusicBase *music, Logic *logic, Sound *sound, CompactDatabase *compacts, OSystem *system)
	: _selectedSlot(0), _savedFont(0), _savedPointer(0), _saveFileMan(saveFileMan), _screen(screen), _disk(disk),
	  _mouse(mouse), _text(text), _music(music), _logic(logic), _sound(sound), _compacts(compacts), _system(system) {
}

namespace {

// The screens after 81 where a game cannot be saved.
struct ScreenRange {
	uint32 first, last;
};
const ScreenRange kNoSaveScreens[] = { { 82, 84 }, { 86, 89 }, { 101, 0xFFFFFFFF } };

} // End of anonymous namespace

bool Control::canSaveNow() const {
	if (SkyEngine::_state.flags & FLAG_CHOOSING)
		return false;
	const uint32 screen = Logic::_scriptVariables[SCREEN];
	for (const ScreenRange &r : kNoSaveScreens) {
		if (screen >= r.first && screen <= r.last)
			return false;
	}
	return true;
}

void Control::message(const Common::String &text) {
	warning("%s", text.c_str());
	GUI::MessageDialog dialog(text, "OK");
	dialog.runModal();
}

Common::String Control::slotFileName(uint32 slot) {
	char name[20];
	snprintf(name, sizeof(name), "SKY-QN.%03d", (int)slot);
	return name;
}

Common::String Control::autosaveName() {
	if (SkyEngine::versionIsCd())
		return "SKY-QN-CD.ASD";
	char name[20];
	snprintf(name, sizeof(name), "SKY-QN%03d.ASD", (int)SkyEngine::_state.dataVersion);
	return name;
}

uint32 Control::packSaveData(byte *buffer) {
	uint32 size = kCompactsAt;
	for (uint16 i = 0; i < _compacts->savedIdCount(); i++)
		size += 2u * _compacts->compactSize(_compacts->savedIds()[i]);
	if (size > (uint32)kSaveBufferSize) {
		warning("The game's state needs %u bytes, more than a saved game holds", size);
		return 0;
	}
	WRITE_LE_UINT32(buffer + 4, kSaveRevision);
	WRITE_LE_UINT32(buffer + 8, SkyEngine::_state.dataVersion);
	WRITE_LE_UINT16(buffer + 12, _sound ? _sound->_savedFx[0] : (uint16)Sound::kNoSavedFx);
	WRITE_LE_UINT16(buffer + 14, _sound ? _sound->_savedFx[1] : (uint16)Sound::kNoSavedFx);
	WRITE_LE_UINT32(buffer + 16, _music ? _music->currentPiece() : 0);
	WRITE_LE_UINT32(buffer + 20, _savedFont);
	WRITE_LE_UINT32(buffer + 24, _savedPointer);
	WRITE_LE_UINT32(buffer + 28, SkyEngine::_state.paletteId);
	for (uint32 v = 0; v < kScriptVariableCount; v++)
		WRITE_LE_UINT32(buffer + kVariablesAt + 4 * v, Logic::_scriptVariables[v]);
	const uint32 *resident = _disk->residentList();
	for (uint32 i = 0; i < kResidentEntries; i++)
		WRITE_LE_UINT32(buffer + kResidentAt + 4 * i, resident[i]);
	uint32 pos = kCompactsAt;
	for (uint16 i = 0; i < _compacts->savedIdCount(); i++) {
		const uint16 id = _compacts->savedIds()[i];
		const uint16 *words = (const uint16 *)_compacts->compactAt(id);
		const uint16 n = _compacts->compactSize(id);
		for (uint16 w = 0; w < n; w++, pos += 2)
			WRITE_LE_UINT16(buffer + pos, words[w]);
	}
	WRITE_LE_UINT32(buffer, pos);
	return pos;
}

// Revision 6 holds every saved compact whole; revision 5 records of some
// fields. Run once to check that the data is whole and consistent, then
// again to restore it, so that a bad save changes nothing.
bool Control::parseCompacts(const byte *data, uint32 size, uint32 revision, uint32 &pos, bool apply, Common::String &problem) {
	auto word = [&](uint16 &out) -> bool {
		if (pos + 2 > size) {
			problem = "The saved game ends early";
			return false;
		}
		out = READ_LE_UINT16(data + pos);
		pos += 2;
		return true;
	};
	const uint16 count = _compacts->savedIdCount();
	for (uint16 i = 0; i < count; i++) {
		const uint16 id = _compacts->savedIds()[i];
		uint16 n, type;
		char name[256];
		Compact *cpt = _compacts->compactInfo(id, &n, &type, name);
		uint16 *words = (uint16 *)cpt;
		if (revision == kSaveRevision) {
			for (uint16 w = 0; w < n; w++) {
				uint16 v;
				if (!word(v))
					return false;
				if (apply)
					words[w] = v;
			}
			continue;
		}
		if (i + 2 >= count)
			break;
		if (type == kCptArBuffer) {
			if (n != 32) {
				problem = "Assertion failed numElems == 32";
				return false;
			}
			for (uint16 w = 0; w < 32; w++) {
				uint16 v;
				if (!word(v))
					return false;
				if (apply)
					words[w] = v;
			}
			continue;
		}
		if (type != kCptCompact || !cpt)
			continue;
		uint16 mask;
		if (!word(mask))
			return false;
		if (((mask & 0x41) && n < 54) || ((mask & 2) && n <= 66) || ((mask & 4) && n <= 79) || ((mask & 0x18) && n < 93)) {
			char text[400];
			snprintf(text, sizeof(text), "Cpt %s: Savedata doesn't match cpt size (%d)!", name, n);
			problem = text;
			return false;
		}
		if (mask & 0x20) {
			uint16 kind, value, position;
			if (!word(kind) || !word(value) || !word(position))
				return false;
			uint16 list = 0;
			switch (kind) {
			case 0:
				break;
			case 1:
				list = cpt->routeBufferId;
				break;
			case 2:
				list = value;
				break;
			case 3:
				if (value >= 690 || (value >= 114 && (value - 114) % 144 >= 44 &&
				                      !_compacts->compactSize(cpt->megaSets[(value - 114) / 144].turnTable))) {
					problem = "The saved game names a field that is not there";
					return false;
				}
				list = *_compacts->fieldPointer(cpt, value);
				break;
			case 4: {
				const uint16 *table = (const uint16 *)_compacts->compactAt(kOldAnimTable);
				if (!table || value >= _compacts->compactSize(kOldAnimTable)) {
					problem = "The saved game names an animation that is not there";
					return false;
				}
				list = table[value];
				break;
			}
			default: {
				char text[400];
				snprintf(text, sizeof(text), "Illegal GrafixProg type encountered for compact %s", name);
				problem = text;
				return false;
			}
			}
			if (apply) {
				cpt->animListPos = position;
				cpt->animListId = list;
			}
		}
		if (mask & 0x40) {
			uint16 skip;
			if (!word(skip))
				return false;
			if (pos + 2u * skip > size) {
				problem = "The saved game ends early";
				return false;
			}
			pos += 2u * skip;
			if (apply) {
				cpt->turnListId = kOldTurnList;
				cpt->turnListPos = 1;
			}
		} else if (n >= 49 && apply) {
			cpt->turnListId = 0;
			cpt->turnListPos = 0;
		}
		for (const Field f : kRecordFields) {
			uint16 v;
			if (!word(v))
				return false;
			if (apply)
				cpt->*f = v;
		}
		if (mask & 1) {
			for (const Field f : kExtendedFields) {
				uint16 v;
				if (!word(v))
					return false;
				if (apply)
					cpt->*f = v;
			}
		}
		for (int set = 0; set < 4; set++) {
			if (!(mask & (2 << set)))
				continue;
			uint16 v[4];
			for (uint16 &x : v)
				if (!word(x))
					return false;
			if (apply) {
				cpt->megaSets[set].walkWidth = v[0];
				cpt->megaSets[set].hitOffsetX = v[1];
				cpt->megaSets[set].hitWidth = v[2];
				cpt->megaSets[set].sideReach = v[3];
			}
		}
	}
	if (revision != kSaveRevision) {
		struct Tail {
			uint16 first, second;
		};
		const Tail tails[2] = { { kOldTail1, 3 }, { kOldTail2, 13 } };
		for (const Tail &tail : tails) {
			uint16 *words = _compacts->dataListLength(tail.first >> 12) > (tail.first & 0xFFF)
			                    ? (uint16 *)_compacts->compactAt(tail.first) : 0;
			if (!words || _compacts->compactSize(tail.first) < tail.second) {
				problem = "The saved game's compacts do not match this game";
				return false;
			}
			for (uint16 w = 0; w < tail.second; w++) {
				uint16 v;
				if (!word(v))
					return false;
				if (apply)
					words[w] = v;
			}
		}
	}
	return true;
}

uint16 Control::unpackSaveData(const byte *data, uint32 size) {
	if (size < kCompactsAt) {
		message("This savegame version is unsupported.");
		return RESTORE_FAILED;
	}
	const uint32 revision = READ_LE_UINT32(data + 4);
	if (revision > kSaveRevision) {
		char text[80];
		snprintf(text, sizeof(text), "Unknown save file revision (%d)", (int)revision);
		message(text);
		return RESTORE_FAILED;
	}
	if (revision < kOldestRevision) {
		message("This savegame version is unsupported.");
		return RESTORE_FAILED;
	}
	const uint32 version = READ_LE_UINT32(data + 8);
	const uint32 running = SkyEngine::_state.dataVersion;
	if (version != running && !(SkyEngine::versionIsCd() && version > kFirstCdSaveVersion)) {
		char text[200];
		snprintf(text, sizeof(text),
		         "This savegame was created by\nBeneath a Steel Sky v0.0%03d\nIt cannot be loaded by this version (v0.0%3d)",
		         (int)version, (int)running);
		message(text);
		return RESTORE_FAILED;
	}
	// The whole save is checked before anything of the game changes.
	uint32 pos = kCompactsAt;
	Common::String problem;
	if (!parseCompacts(data, size, revision, pos, false, problem) || pos != size) {
		if (problem.empty()) {
			char text[120];
			snprintf(text, sizeof(text), "Restore failed! Savegame data = %u bytes. Expected size: %u", pos, size);
			problem = text;
		}
		message(problem);
		return RESTORE_FAILED;
	}

	SkyEngine::_state.flags |= FLAG_GAME_RESTORED;
	if (_sound) {
		_sound->_savedFx[0] = READ_LE_UINT16(data + 12);
		_sound->_savedFx[1] = READ_LE_UINT16(data + 14);
		_sound->replaySavedEffects();
	}
	const uint32 piece = READ_LE_UINT32(data + 16);
	_savedFont = READ_LE_UINT32(data + 20);
	uint32 variables[kScriptVariableCount];
	for (uint32 v = 0; v < kScriptVariableCount; v++)
		variables[v] = READ_LE_UINT32(data + kVariablesAt + 4 * v);
	_logic->replaceVariables(variables);
	uint32 resident[kResidentEntries + 1];
	for (uint32 i = 0; i < kResidentEntries; i++)
		resident[i] = READ_LE_UINT32(data + kResidentAt + 4 * i);
	resident[kResidentEntries] = 0;
	pos = kCompactsAt;
	parseCompacts(data, size, revision, pos, true, problem);
	for (uint16 id = Text::kFirstTextObject; id <= Text::kLastTextObject; id++) {
		if (_compacts->dataListLength(0) > id)
			if (Compact *line = _compacts->compactAt(id))
				line->status = 0;
	}
	_disk->reloadResident(resident);
	SkyEngine::_state.musicPiece = (uint16)piece;
	if (_music && !(SkyEngine::_state.flags & FLAG_MUSIC_OFF))
		_music->startMusic((uint16)piece);
	_savedPointer = READ_LE_UINT32(data + 24);
	SkyEngine::_state.paletteId = READ_LE_UINT32(data + 28);
	return GAME_RESTORED;
}

uint16 Control::writeSlotFile() {
	Common::OutSaveFile *out = _saveFileMan ? _saveFileMan->openForSaving(slotFileName(_selectedSlot).c_str()) : 0;
	if (!out)
		return SAVE_FAILED;
	byte *buffer = new byte[kSaveBufferSize];
	const uint32 size = packSaveData(buffer);
	uint32 written = size ? out->write(buffer, size) : 0;
	out->finalize();
	if (out->ioFailed())
		written = 0;
	delete out;
	delete[] buffer;
	return size && written == size ? GAME_SAVED : SAVE_FAILED;
}

void Control::writeAutosave() {
	const Common::String name = autosaveName();
	const char *path = _saveFileMan ? _saveFileMan->getSavePath() : "";
	Common::OutSaveFile *out = _saveFileMan ? _saveFileMan->openForSaving(name.c_str()) : 0;
	char text[600];
	if (!out) {
		snprintf(text, sizeof(text), "Unable to create autosave file '%s' in directory '%s'", name.c_str(), path);
		message(text);
		return;
	}
	byte *buffer = new byte[kSaveBufferSize];
	const uint32 size = packSaveData(buffer);
	if (size)
		out->write(buffer, size);
	out->finalize();
	if (out->ioFailed() || !size) {
		snprintf(text, sizeof(text), "Unable to write autosave file '%s' in directory '%s'. Disk full?", name.c_str(), path);
		message(text);
	}
	delete out;
	delete[] buffer;
}

bool Control::hasAutosave() {
	Common::InSaveFile *in = _saveFileMan ? _saveFileMan->openForLoading(autosaveName().c_str()) : 0;
	delete in;
	return in != 0;
}

uint16 Control::restoreFromSlotFile(bool autosave) {
	const Common::String name = autosave ? autosaveName() : slotFileName(_selectedSlot);
	Common::InSaveFile *in = _saveFileMan ? _saveFileMan->openForLoading(name.c_str()) : 0;
	if (!in)
		return RESTORE_FAILED;
	const uint32 size = in->readUint32LE();
	// A save larger than any this engine writes is not read.
	if (in->ioFailed() || size < 4 || size > (uint32)kSaveBufferSize) {
		delete in;
		message(Common::String("Can't read from file '") + name + "'");
		return RESTORE_FAILED;
	}
	byte *data = new byte[size];
	WRITE_LE_UINT32(data, size);
	const uint32 got = in->read(data + 4, size - 4);
	delete in;
	uint16 result;
	if (got != size - 4) {
		message(Common::String("Can't read from file '") + name + "'");
		result = RESTORE_FAILED;
	} else {
		result = unpackSaveData(data, size);
	}
	delete[] data;
	// Only a game that was restored has left the intro.
	if (result == GAME_RESTORED)
		SkyEngine::_state.introDone = true;
	return result;
}

uint16 Control::restoreSlotDirect(uint32 slot) {
	_savedFont = _text ? _text->currentFont() : 0;
	_savedPointer = _mouse ? _mouse->currentCursor() : 0;
	if (slot)
		_selectedSlot = slot - 1;
	const uint16 result = restoreFromSlotFile(slot == 0);
	if (result == GAME_RESTORED && _screen) {
		_screen->clearScreen();
		_screen->forceRefresh();
		const byte *palette = (const byte *)_compacts->compactAt((uint16)SkyEngine::_state.paletteId);
		if (palette && _compacts->compactSize((uint16)SkyEngine::_state.paletteId) * 2u >= (uint32)Screen::kPaletteSize)
			_screen->setPalette(palette);
	} else if (_screen) {
		_screen->setPalette(60111);
	}
	if (_mouse)
		_mouse->setPointerSprite((uint16)_savedPointer, 0, 0);
	if (_text && _savedFont < Text::kFontCount)
		_text->selectFont(_savedFont);
	return result;
}

void Control::restartFromStart() {
	if (SkyEngine::_state.dataVersion <= 267)
		return;
	uint16 size = 0;
	uint16 *reset = _compacts->buildResetData((uint16)SkyEngine::_state.dataVersion, &size);
	// The reset data is save data of the newest revision in words.
	byte *data = new byte[size * 2u + 4];
	for (uint16 i = 0; i < size; i++)
		WRITE_LE_UINT16(data + 2 * i, reset[i]);
	delete[] reset;
	if (size * 2u >= (uint32)kCompactsAt)
		unpackSaveData(data, READ_LE_UINT32(data) <= size * 2u ? READ_LE_UINT32(data) : size * 2u);
	else
		warning("The reset data holds no game");
	delete[] data;
	if (_screen) {
		_screen->forceRefresh();
		_screen->clearScreen();
	}
	if (_mouse)
		_mouse->setPointerSprite((uint16)_savedPointer, 0, 0);
	SkyEngine::_state.introDone = true;
}

void Control::readSlotNames(char *names) {
	memset(names, 0, kSlots * kNameLength);
	Common::InSaveFile *in = _saveFileMan ? _saveFileMan->openForLoading(kNameListFile) : 0;
	uint32 listSize = 0;
	byte *buffer = 0;
	if (in) {
		buffer = new byte[kSlots * kNameLength]();
		listSize = in->read(buffer, kSlots * kNameLength);
		delete in;
	}
	uint32 pos = 0;
	for (uint32 k = 0; k < (uint32)kSlots; k++) {
		char *entry = names + k * kNameLength;
		snprintf(entry, kNameLength, "%3d: ", (int)(k + 1));
		if (!buffer)
			continue;
		// The name is cut to what the entry holds behind its number.
		uint32 at = 5;
		while (pos < listSize && buffer[pos]) {
			if (at < (uint32)kNameLength - 1)
				entry[at++] = (char)buffer[pos];
			pos++;
		}
		entry[at] = 0;
		if (pos < listSize)
			pos++;
	}
	delete[] buffer;
}

void Control::writeSlotNames(const char *names) {
	byte *list = new byte[kSlots * kNameLength];
	uint32 size = 0;
	for (uint32 k = 0; k < (uint32)kSlots; k++) {
		const char *entry = names + k * kNameLength;
		for (uint32 i = 5; i < (uint32)kNameLength && entry[i]; i++) {
			if (entry[i] != '_')
				list[size++] = (byte)entry[i];
		}
		list[size++] = 0;
	}
	Common::OutSaveFile *out = _saveFileMan ? _saveFileMan->openForSaving(kNameListFile) : 0;
	bool failed = !out;
	if (out) {
		out->write(list, size);
		out->finalize();
		failed = out->ioFailed();
		delete out;
	}
	delete[] list;
	if (failed) {
		char text[400];
		snprintf(text, sizeof(text), "Unable to store Savegame names to file SKY-QN.SAV in directory %s",
		         _saveFileMan ? _saveFileMan->getSavePath() : "");
		message(text);
	}
}

} // End of namespace Sky
