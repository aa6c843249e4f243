/*
 * Runs the in-game control panel and reads and writes saved games. Saving flattens the game's
 * state into one byte buffer with a fixed front part and the compacts behind it; restoring checks
 * such a buffer completely before it replaces the state. The panel draws its pictures into a 320 x
 * 200 back buffer and sends changed areas to the platform. Its loops wait in one method that turns
 * events into a pending click, a key and a wheel step, then call the routine of the button under
 * the pointer, whose result code decides whether the panel closes. Opening notes the game's font
 * and pointer, a restore overwrites those notes, and closing applies them, so the two have to be
 * paired.
 */
#include "engines/sky/control.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/endian.h"
#include "common/savefile.h"
#include "common/system.h"
#include "common/util.h"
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
// The list is read this far, a little beyond its 999 entries of 80 bytes.
const uint32 kNameListReadSize = 80000;
// Number of 32-bit file entries taken from the disk's resident list; unpackSaveData adds a 0
// behind them as the end.
const uint32 kResidentEntries = 60;
// Bytes 0 to 31 hold the header: size, revision, version, two sound effects, music piece, font,
// pointer and palette. The script variables and the resident list follow, 4 bytes apiece, then the
// compacts from kCompactsAt.
const uint32 kVariablesAt = 32, kResidentAt = 32 + 4 * kScriptVariableCount;
const char *const kSaveEndsEarly = "The saved game ends early";
// The earliest CD release whose saves the later ones read.
const uint32 kFirstCdSaveVersion = 364;

// Revision 5 kept its compacts as records of some fields only.
typedef uint16 Compact::*Field;
// The order is the order of the words in the file, so an entry moved here misreads old saves. The
// animation list fields are absent because a mask bit brings them separately. The casts keep the
// bits of the two signed fields.
const Field kRecordFields[26] = {
	&Compact::logic, &Compact::status, &Compact::sync, &Compact::screen, &Compact::place, &Compact::x, &Compact::y,
	&Compact::frame, &Compact::hoverTextId, &Compact::enterScript, &Compact::leaveScript, &Compact::clickScript,
	(Field)&Compact::hotRelX, (Field)&Compact::hotRelY, &Compact::hotWidth, &Compact::hotHeight, &Compact::useScript,
	&Compact::requestWord, &Compact::resultWord, &Compact::arrivalWord, &Compact::flag, &Compact::mood, &Compact::offset,
	&Compact::mode, &Compact::level0Script, &Compact::level0Resume
};
// Read behind the fields above when bit 0 of a compact's mask is set, also in file order.
const Field kExtendedFields[23] = {
	&Compact::level1Script, &Compact::level1Resume, &Compact::level2Script, &Compact::level2Resume,
	&Compact::level3Script, &Compact::level3Resume, &Compact::dir, &Compact::stopScript, &Compact::bumpScript,
	&Compact::leaving, &Compact::watchedVar, &Compact::watchedValue, &Compact::altScript, &Compact::request,
	&Compact::talkWidth, &Compact::talkColour, &Compact::talkTextId, &Compact::talkTime, &Compact::walkAnimIndex,
	&Compact::blockedBy, &Compact::routeTargetX, &Compact::routeTargetY, &Compact::megaSet
};
// Compact ids that revision 5 needs: the list a saved turn is pointed at, the table that animation
// kind 4 indexes, and the two compacts whose words end the save.
const uint16 kOldTurnList = 0x13B;
const uint16 kOldAnimTable = 0xBC;
const uint16 kOldTail1 = 0xBF, kOldTail2 = 0xC2;

} // End of anonymous namespace

Control::Control(Common::SaveFileManager *saveFileMan, Screen *screen, Disk *disk, Mouse *mouse, Text *text,
                 MusicBase *music, Logic *logic, Sound *sound, CompactDatabase *compacts, OSystem *system)
	: _selectedSlot(0), _savedFont(0), _savedPointer(0), _saveFileMan(saveFileMan), _screen(screen), _disk(disk),
	  _mouse(mouse), _text(text), _music(music), _logic(logic), _sound(sound), _compacts(compacts), _system(system),
	  _screenBuf(0), _statusLine(0), _pointerLabel(0), _textSprite(0), _curButtonText(0), _topSlot(0), _nameWidth(0),
	  _clickPending(false), _keyPressed(0), _wheelDelta(0) {
	// The zeroed tables let tearDownPanel run before a panel was ever built, as the first
	// setUpPanel and the destructor may do.
	memset(_sprites, 0, sizeof(_sprites));
	memset(_spriteSizes, 0, sizeof(_spriteSizes));
	memset(_resources, 0, sizeof(_resources));
	memset(_mainPanelButtons, 0, sizeof(_mainPanelButtons));
	memset(_savePanelButtons, 0, sizeof(_savePanelButtons));
	memset(_restorePanelButtons, 0, sizeof(_restorePanelButtons));
}

Control::~Control() {
	tearDownPanel();
}

namespace {

// The screens after 81 where a game cannot be saved.
struct ScreenRange {
	uint32 first, last;
};
// Both ends count, so 85 and 90 to 100 allow saving; the last range is open upwards.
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

// Slots count from 0 here while the list shows them from 1: the entry shown as 1 is SKY-QN.000.
Common::String Control::slotFileName(uint32 slot) {
	char name[20];
	snprintf(name, sizeof(name), "SKY-QN.%03d", (int)slot);
	return name;
}

Common::String Control::autosaveName() {
	// CD releases share one autosave; the others get one per data version, such as SKY-QN288.ASD
	// for 288.
	if (SkyEngine::versionIsCd())
		return "SKY-QN-CD.ASD";
	char name[20];
	snprintf(name, sizeof(name), "SKY-QN%03d.ASD", (int)SkyEngine::_state.dataVersion);
	return name;
}

// Returns the bytes used, or 0 when the state does not fit, in which case the buffer is untouched.
// The buffer must hold kSaveBufferSize bytes. _savedFont and _savedPointer are taken as they
// stand, so the caller has to have set them from the game, as openPanelScreen and writeAutosave
// do.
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
	// Muted music plays nothing, but the game still has a piece for the
	// room; a restore with the music on must start that one.
	const bool musicOff = (SkyEngine::_state.flags & FLAG_MUSIC_OFF) || !_music;
	WRITE_LE_UINT32(buffer + 16, musicOff ? SkyEngine::_state.musicPiece : _music->currentPiece());
	WRITE_LE_UINT32(buffer + 20, _savedFont);
	WRITE_LE_UINT32(buffer + 24, _savedPointer);
	WRITE_LE_UINT32(buffer + 28, SkyEngine::_state.paletteId);
	for (uint32 v = 0; v < kScriptVariableCount; v++)
		WRITE_LE_UINT32(buffer + kVariablesAt + 4 * v, Logic::_scriptVariables[v]);
	const uint32 *resident = _disk->residentList();
	for (uint32 i = 0; i < kResidentEntries; i++)
		WRITE_LE_UINT32(buffer + kResidentAt + 4 * i, resident[i]);
	// The compacts go in without ids or lengths. A reader finds its way because it walks the same
	// id list with the same sizes.
	uint32 pos = kCompactsAt;
	for (uint16 i = 0; i < _compacts->savedIdCount(); i++) {
		const uint16 id = _compacts->savedIds()[i];
		const uint16 *words = (const uint16 *)_compacts->compactAt(id);
		const uint16 n = _compacts->compactSize(id);
		for (uint16 w = 0; w < n; w++, pos += 2)
			WRITE_LE_UINT16(buffer + pos, words[w]);
	}
	// Written last, when the end is known; the size counts its own 4 bytes.
	WRITE_LE_UINT32(buffer, pos);
	return pos;
}

// Revision 6 holds every saved compact whole; revision 5 records of some
// fields. Run once to check that the data is whole and consistent, then
// again to restore it, so that a bad save changes nothing.
bool Control::parseCompacts(const byte *data, uint32 size, uint32 revision, uint32 &pos, bool apply, Common::String &problem) {
	// Leaves pos on the missing word when the data runs out, which unpackSaveData uses to tell how
	// far the save reached.
	auto word = [&](uint16 &out) -> bool {
		if (pos + 2 > size) {
			problem = kSaveEndsEarly;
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
		// Revision 5 does not keep the last two saved ids in this form; two fixed compacts are
		// read after the loop.
		if (i + 2 >= count)
			break;
		if (type == kCptArBuffer) {
			if (n != 32) {
				char text[200];
				snprintf(text, sizeof(text), "Assertion failed numElems == 32 (%s, %d)", __FILE__, __LINE__);
				problem = text;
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
		// Other kinds take no words from a revision 5 save, so pos must not move for them.
		if (type != kCptCompact || !cpt)
			continue;
		// The mask says which parts follow: 1 the extended fields, 2, 4, 8 and 16 the four mega
		// sets, 0x20 an animation, 0x40 a turn. The record fields are there regardless. In the
		// file the parts come in the order of the code below.
		uint16 mask;
		if (!word(mask))
			return false;
		// Refused before a part is applied, since a write past a short compact would land in the
		// next one's words.
		if (((mask & 0x41) && n < 54) || ((mask & 2) && n <= 66) || ((mask & 4) && n <= 79) || ((mask & 0x18) && n < 93)) {
			char text[400];
			snprintf(text, sizeof(text), "Cpt %s: Savedata doesn't match cpt size (%d)!\n", name, n);
			problem = text;
			return false;
		}
		// An animation is stored as kind, value and position, and has to be turned back into a
		// compact id. Kind 2 carries the id itself; kind 1 means the route buffer, kind 3 a script
		// field that holds the id, kind 4 an entry of a table.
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
				// fieldPointer stops the game above 689, so the number is tested first. Field 160
				// is 46 past the record and so in the first mega set's turn table, which has to
				// exist.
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
			// The saved turn's own words are passed over; the compact is set to a fixed list at
			// position 1 instead.
			uint16 skip;
			if (!word(skip))
				return false;
			if (pos + 2u * skip > size) {
				problem = kSaveEndsEarly;
				return false;
			}
			pos += 2u * skip;
			if (apply) {
				cpt->turnListId = kOldTurnList;
				cpt->turnListPos = 1;
			}
		} else if (n >= 49 && apply) {
			// No turn in the save: one in progress in the running game must not survive the
			// restore.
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
		// Bit 2 << set marks a set, 2 for the first and 16 for the last. Just its first four words
		// are in the file; animations and turn table keep the values they have.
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
			// compactAt would stop the game on an id outside the list, so the length is asked
			// first and the mismatch reported as a problem.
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

// data starts with the size field, as in the file, and size counts it. Refusals show a message and
// leave the game as it was; after the checks the state is replaced and GAME_RESTORED returned.
// Font, pointer and palette are just stored here and take effect when the caller closes the panel
// or applies them.
uint16 Control::unpackSaveData(const byte *data, uint32 size) {
	// Too short to name its revision and version.
	if (size < 12) {
		displayMessage("This savegame version is unsupported.");
		return RESTORE_FAILED;
	}
	const uint32 revision = READ_LE_UINT32(data + 4);
	if (revision > kSaveRevision) {
		char text[80];
		snprintf(text, sizeof(text), "Unknown save file revision (%d)", (int)revision);
		displayMessage(text);
		return RESTORE_FAILED;
	}
	if (revision < kOldestRevision) {
		displayMessage("This savegame version is unsupported.");
		return RESTORE_FAILED;
	}
	const uint32 version = READ_LE_UINT32(data + 8);
	const uint32 running = SkyEngine::_state.dataVersion;
	if (version != running && !(SkyEngine::versionIsCd() && version > kFirstCdSaveVersion)) {
		char text[200];
		snprintf(text, sizeof(text),
		         "This savegame was created by\nBeneath a Steel Sky v0.0%03d\nIt cannot be loaded by this version (v0.0%3d)",
		         (int)version, (int)running);
		displayMessage(text);
		return RESTORE_FAILED;
	}
	// The whole save is checked before anything of the game changes. A
	// revision 6 save holds every saved compact whole, so the bytes its
	// compacts take are known before they are read; a revision 5 save that
	// ends early has taken at least the bytes up to its missing word.
	uint32 pos = kCompactsAt;
	Common::String problem;
	bool fits = true;
	if (revision == kSaveRevision) {
		uint32 consumed = kCompactsAt;
		for (uint16 i = 0; i < _compacts->savedIdCount(); i++)
			consumed += 2u * _compacts->compactSize(_compacts->savedIds()[i]);
		// With every compact stored whole the size has to match exactly; the computed figure goes
		// into pos for the message.
		fits = consumed == size;
		if (!fits)
			pos = consumed;
	}
	if (fits && !parseCompacts(data, size, revision, pos, false, problem) && problem == kSaveEndsEarly) {
		problem.clear();
		pos += 2;
	}
	if (!fits || !problem.empty() || pos != size) {
		if (problem.empty()) {
			char text[120];
			snprintf(text, sizeof(text), "Restore failed! Savegame data = %u bytes. Expected size: %u", pos, size);
			problem = text;
		}
		displayMessage(problem);
		return RESTORE_FAILED;
	}

	// Reaching this point means pos started at kCompactsAt and ended at size, so the fixed part
	// read below lies inside the data.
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
	// One entry more than is saved, for the 0 that ends the list.
	uint32 resident[kResidentEntries + 1];
	for (uint32 i = 0; i < kResidentEntries; i++)
		resident[i] = READ_LE_UINT32(data + kResidentAt + 4 * i);
	resident[kResidentEntries] = 0;
	// The check moved pos; the second run starts over and writes this time.
	pos = kCompactsAt;
	parseCompacts(data, size, revision, pos, true, problem);
	// Comes after the compacts are restored and clears the status the save gave to the text
	// objects. The list length is asked first because compactAt stops the game on an unknown id.
	for (uint16 id = Text::kFirstTextObject; id <= Text::kLastTextObject; id++) {
		if (_compacts->dataListLength(0) > id)
			if (Compact *line = _compacts->compactAt(id))
				line->status = 0;
	}
	_disk->reloadResident(resident);
	// Kept even with the music off, so that toggleMusic can start the right piece later.
	SkyEngine::_state.musicPiece = (uint16)piece;
	if (_music && !(SkyEngine::_state.flags & FLAG_MUSIC_OFF))
		_music->startMusic((uint16)piece);
	_savedPointer = READ_LE_UINT32(data + 24);
	SkyEngine::_state.paletteId = READ_LE_UINT32(data + 28);
	return GAME_RESTORED;
}

// Succeeds when the bytes written match the packed size. A packed size of 0 means the state did
// not fit and counts as a failure, although the file has been opened by then.
uint16 Control::writeSlotFile() {
	Common::OutSaveFile *out = _saveFileMan ? _saveFileMan->openForSaving(slotFileName(_selectedSlot).c_str()) : 0;
	if (!out)
		return SAVE_FAILED;
	byte *buffer = new byte[kSaveBufferSize];
	const uint32 size = packSaveData(buffer);
	uint32 written = size ? out->write(buffer, size) : 0;
	out->finalize();
	// Asked after finalize, which may be what brings a write error to light.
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
		displayMessage(text);
		return;
	}
	// The game loop saves with the panel closed: the font and pointer in
	// use are the game's own, not those of the last time the panel opened.
	if (_text)
		_savedFont = _text->currentFont();
	if (_mouse)
		_savedPointer = _mouse->currentCursor();
	byte *buffer = new byte[kSaveBufferSize];
	const uint32 size = packSaveData(buffer);
	if (size)
		out->write(buffer, size);
	out->finalize();
	if (out->ioFailed() || !size) {
		snprintf(text, sizeof(text), "Unable to write autosave file '%s' in directory '%s'. Disk full?", name.c_str(), path);
		displayMessage(text);
	}
	delete out;
	delete[] buffer;
}

// Tells just that the file opens; its contents are not looked at until it is restored.
bool Control::hasAutosave() {
	Common::InSaveFile *in = _saveFileMan ? _saveFileMan->openForLoading(autosaveName().c_str()) : 0;
	delete in;
	return in != 0;
}

// A missing file fails without a message; unreadable or refused ones show one. The size field is
// read alone, then put back in front of the rest because unpackSaveData counts its offsets from
// the start of the file.
uint16 Control::restoreFromSlotFile(bool autosave) {
	const Common::String name = autosave ? autosaveName() : slotFileName(_selectedSlot);
	Common::InSaveFile *in = _saveFileMan ? _saveFileMan->openForLoading(name.c_str()) : 0;
	if (!in)
		return RESTORE_FAILED;
	const uint32 size = in->readUint32LE();
	// A size below its own 4 bytes asks for a negative count, which no
	// file can give.
	if (in->ioFailed() || size < 4) {
		delete in;
		displayMessage(Common::String("Can't read from file '") + name + "'");
		return RESTORE_FAILED;
	}
	// The size comes from the file: the buffer grows with what is read, so
	// a wrong size field never asks for more memory than the file holds.
	const uint32 wanted = size - 4;
	Common::Array<byte> data;
	data.resize(4);
	WRITE_LE_UINT32(&data[0], size);
	uint32 got = 0;
	while (got < wanted) {
		// A size of 100000 is read as 65536 and then 34460 bytes.
		const uint32 chunk = MIN<uint32>(wanted - got, 65536);
		data.resize(4 + got + chunk);
		const uint32 n = in->read(&data[4 + got], chunk);
		got += n;
		if (n < chunk)
			break;
	}
	delete in;
	uint16 result;
	if (got != wanted) {
		displayMessage(Common::String("Can't read from file '") + name + "'");
		result = RESTORE_FAILED;
	} else {
		result = unpackSaveData(&data[0], size);
	}
	// A save that was read at all ends the intro part, even one that was
	// refused.
	if (got == wanted)
		SkyEngine::_state.introDone = true;
	return result;
}

// Restores the state of a new game by building save data from the reset words and sending it
// through unpackSaveData, so a restart and a restore share one path. Does nothing for data
// versions up to 267. It then applies the palette and pointer itself.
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
	// The first two words are the size field; it is used if it fits in the words there are, else
	// their whole length.
	if (size * 2u >= (uint32)kCompactsAt)
		unpackSaveData(data, READ_LE_UINT32(data) <= size * 2u ? READ_LE_UINT32(data) : size * 2u);
	else
		warning("The reset data holds no game");
	delete[] data;
	if (_screen) {
		_screen->forceRefresh();
		_screen->clearScreen();
		_screen->setCompactPalette(SkyEngine::_state.paletteId);
	}
	if (_mouse)
		_mouse->setPointerSprite((uint16)_savedPointer, 0, 0);
	SkyEngine::_state.introDone = true;
}

// names takes kSlots entries of kNameLength bytes. An entry is a number and a name: slot index 6
// starts with "  7: ". Without a list file, or past its end, the number stands alone.
void Control::readSlotNames(char *names) {
	memset(names, 0, kSlots * kNameLength);
	Common::InSaveFile *in = _saveFileMan ? _saveFileMan->openForLoading(kNameListFile) : 0;
	uint32 listSize = 0;
	byte *buffer = 0;
	if (in) {
		buffer = new byte[kNameListReadSize]();
		listSize = in->read(buffer, kNameListReadSize);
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
			// Moves on even when the entry is full, so that the rest of a long name is not taken
			// for the next slot's.
			pos++;
		}
		entry[at] = 0;
		if (pos < listSize)
			pos++;
	}
	delete[] buffer;
}

// The number of 5 characters is left off and underscores are dropped. An unused slot still writes
// its zero, since a name's place in the file is what ties it to its slot. An entry gives at most
// kNameLength - 5 characters and the zero, which fits the buffer.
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
		displayMessage(text);
	}
}

// ---------------------------------------------------------------------------
// The panel's pictures.

namespace {

// Cuts a width x height block to the 320 x 200 panel and draws it.
void blitFrame(byte *screen, const byte *pixels, uint16 width, uint16 height, int x, int y, bool mask, uint16 rows) {
	for (int row = 0; row < height && row < rows; row++) {
		if (y + row < 0 || y + row >= Screen::kHeight)
			continue;
		byte *dest = screen + (y + row) * Screen::kWidth;
		const byte *src = pixels + row * width;
		for (int column = 0; column < width; column++) {
			if (x + column < 0 || x + column >= Screen::kWidth)
				continue;
			if (!mask || src[column])
				dest[x + column] = src[column];
		}
	}
}

// The part of a rectangle inside the panel, sent to the platform.
void sendRect(OSystem *system, const byte *screen, int x, int y, int width, int height) {
	// A rectangle at x -2 and 10 wide becomes 8 wide at x 0. The source address below is formed
	// after the clipping and so names the first visible pixel.
	if (x < 0) {
		width += x;
		x = 0;
	}
	if (y < 0) {
		height += y;
		y = 0;
	}
	if (x + width > Screen::kWidth)
		width = Screen::kWidth - x;
	if (y + height > Screen::kHeight)
		height = Screen::kHeight - y;
	if (width > 0 && height > 0)
		system->copyRectToScreen(screen + y * Screen::kWidth + x, Screen::kWidth, x, y, width, height);
}

} // End of anonymous namespace

// Holds borrowed pointers: the sprite bytes belong to whoever made the resource, and several panel
// buttons use the same ones. The screen is the panel's shared back buffer.
ConResource::ConResource(const byte *spriteData, uint32 spriteSize, uint32 numSprites, uint32 curSprite, uint16 x,
                         uint16 y, uint32 text, uint8 onClick, OSystem *system, byte *screen)
	: _spriteData(spriteData), _spriteSize(spriteSize), _numSprites(numSprites), _curSprite(curSprite), _x(x), _y(y),
	  _text(text), _onClick(onClick), _system(system), _screen(screen) {
}

// Gives null and a size of 0 x 0 when the picture is missing or frame n would end past its data,
// so paint and containsPointer work with a file that did not load. The sum is in 64 bits because a
// large frame number could wrap 32.
const byte *ConResource::frame(uint32 n, uint16 &width, uint16 &height) const {
	width = height = 0;
	if (!_spriteData || _spriteSize < (uint32)DataFileHeader::kSize)
		return 0;
	const DataFileHeader h = DataFileHeader::read(_spriteData);
	const uint64 start = DataFileHeader::kSize + (uint64)n * h.frameSize;
	if (start + (uint64)h.width * h.height > _spriteSize)
		return 0;
	width = h.width;
	height = h.height;
	return _spriteData + start;
}

// Both edges count: a button 10 pixels wide at x 76 takes 76 to 86.
bool ConResource::containsPointer(uint16 x, uint16 y) const {
	uint16 width, height;
	frame(_curSprite, width, height);
	return x >= _x && x <= _x + width && y >= _y && y <= _y + height;
}

// Changes the back buffer and passes the area to the platform; it shows at the caller's next
// updateScreen.
void ConResource::paint(bool mask) {
	uint16 width, height;
	const byte *pixels = frame(_curSprite, width, height);
	if (!pixels)
		return;
	blitFrame(_screen, pixels, width, height, _x, _y, mask, height);
	sendRect(_system, _screen, _x, _y, width, height);
}

// The text keeps the pixels it covers, so it can move without the panel being redrawn. _oldX
// doubles as the flag: kNothingSaved means there is nothing to put back.
TextResource::TextResource(const byte *spriteData, uint32 spriteSize, uint16 x, uint16 y, OSystem *system, byte *screen)
	: ConResource(spriteData, spriteSize, 1, 0, x, y, 0, 0, system, screen), _oldScreen(new byte[kSavedWidth * kSavedRows]),
	  _oldX(kNothingSaved), _oldY(0), _oldWidth(0), _oldHeight(0) {
}

TextResource::~TextResource() {
	delete[] _oldScreen;
}

// Changes the back buffer alone; a caller that wants it seen sends the area itself, as paint does.
// The flag is reset at the end, so a second call does nothing.
void TextResource::restoreBackground() {
	if (_oldX >= kNothingSaved)
		return;
	for (uint16 row = 0; row < _oldHeight; row++)
		memcpy(_screen + (_oldY + row) * Screen::kWidth + _oldX, _oldScreen + row * kSavedWidth, _oldWidth);
	_oldX = kNothingSaved;
}

void TextResource::paint(bool mask) {
	if (_spriteData && _x == _oldX && _y == _oldY)
		return;
	if (_oldX < kNothingSaved) {
		const uint16 x = _oldX, y = _oldY, width = _oldWidth, height = _oldHeight;
		restoreBackground();
		sendRect(_system, _screen, x, y, width, height);
	}
	uint16 spriteWidth, spriteHeight;
	const byte *pixels = frame(0, spriteWidth, spriteHeight);
	if (!pixels || _x >= Screen::kWidth || _y >= Screen::kRoomHeight)
		return;
	// Only what can be put back is drawn.
	uint16 width = MIN<uint16>(MIN<uint16>(Screen::kWidth - _x, kSavedWidth), spriteWidth);
	uint16 height = MIN<uint16>(MIN<uint16>(Screen::kRoomHeight - _y, spriteHeight), kSavedRows);
	for (uint16 row = 0; row < height; row++)
		memcpy(_oldScreen + row * kSavedWidth, _screen + (_y + row) * Screen::kWidth + _x, width);
	_oldX = _x;
	_oldY = _y;
	_oldWidth = width;
	_oldHeight = height;
	for (uint16 row = 0; row < height; row++) {
		for (uint16 column = 0; column < width; column++) {
			const byte pixel = pixels[row * spriteWidth + column];
			if (pixel)
				_screen[(_y + row) * Screen::kWidth + _x + column] = pixel;
		}
	}
	sendRect(_system, _screen, _x, _y, width, height);
}

namespace {

const uint16 kStatusX = 64, kStatusY = 163, kStatusWidth = 146;
const uint8 kStatusColour = 255;

} // End of anonymous namespace

StatusLine::StatusLine(Text *text, OSystem *system, byte *screen)
	: _text(text), _resource(new TextResource(0, 0, kStatusX, kStatusY, system, screen)), _sprite(0) {
}

StatusLine::~StatusLine() {
	delete _resource;
	delete[] _sprite;
}

// Takes over the sprite and frees the one before. The resource still holds the old address until
// setSprite, so nothing may be painted in between.
void StatusLine::show(byte *sprite, uint32 size) {
	delete[] _sprite;
	_sprite = sprite;
	_resource->setSprite(sprite, size);
	paint();
}

void StatusLine::setMessage(uint32 textNr) {
	const Text::DisplayedText t = _text->renderTextNumber(textNr, 0, true, kStatusWidth, kStatusColour);
	show(t.sprite, t.spriteSize);
}

void StatusLine::setMessage(const char *message) {
	const Text::DisplayedText t = _text->renderText(message, 0, true, kStatusWidth, kStatusColour);
	show(t.sprite, t.spriteSize);
}

void StatusLine::paint() {
	// Forces the text to be drawn again even at the same place, which is needed when the panel
	// under it was redrawn or the text changed.
	_resource->restoreBackground();
	_resource->paint(true);
}

// ---------------------------------------------------------------------------
// The panel.

namespace {

const uint16 kMainPanelX = 60, kMainPanelY = 10;
const uint16 kSlotPanelX = 20, kSlotPanelY = 20;
const uint32 kPanelText = 0x7000;
const uint32 kAutosaveText = 0xFFFF;
const char *const kAutosaveLabel = "Restore Autosave";
const uint8 kLabelColour = 255;
const uint16 kLabelX = 15, kLabelY = 137;
// The label stands right of the pointer and above it.
const int kLabelOffsetX = 12, kLabelRaise = 16;

// Sprite files from kFirstPanelFile; 9 (the picture under the text and
// speech cross) only from the CD release 368 on.
const uint16 kCrossFile = 9;
const uint32 kFirstCrossVersion = 368;
const uint32 kFirstNewPaletteVersion = 331;
const uint16 kOldPanelPalette = 60509, kPanelPalette = 60510;
const uint16 kGamePaletteAfterFailure = 60111;

// Routines of the buttons (ConResource::_onClick), indexes of kClickRoutines.
enum Routine {
	// kClickRoutines must list its methods in this order. DO_NOTHING has to be 0, because the
	// panel loops take a routine of 0 as not clickable.
	DO_NOTHING = 0, REST_GAME_PANEL, SAVE_GAME_PANEL, SAVE_A_GAME, RESTORE_A_GAME, SP_CANCEL, SHIFT_DOWN_FAST,
	SHIFT_DOWN_SLOW, SHIFT_UP_FAST, SHIFT_UP_SLOW, SPEED_SLIDE, MUSIC_SLIDE, TOGGLE_FX, TOGGLE_MS, TOGGLE_TEXT,
	EXIT, RESTART, QUIT_TO_DOS, RESTORE_AUTO, kRoutineCount
};

struct ResourceRow {
	uint16 file;      // from kFirstPanelFile
	uint8 frames;
	uint8 frame;      // shown at first
	int16 x, y;       // on the panel
	bool slotPanel;   // placed on the save and restore panel, else the main one
	uint32 text;      // 0: none; 0xFFFF: kAutosaveLabel
	uint8 routine;
};

// One row per Control::PanelResource, in its order.
const ResourceRow kResourceRows[Control::kPanelResourceCount] = {
	{ 0, 1, 0, 0, 0, false, 0, DO_NOTHING },                        // main panel picture
	{ 1, 3, 0, 16, 125, false, kPanelText + 50, EXIT },
	{ 1, 3, 0, 58, 19, false, kPanelText + 51, REST_GAME_PANEL },
	{ 1, 3, 0, 58, 39, false, kPanelText + 48, SAVE_GAME_PANEL },
	{ 1, 3, 0, 58, 59, false, kPanelText + 93, QUIT_TO_DOS },
	{ 1, 3, 0, 58, 79, false, kPanelText + 94, RESTART },
	{ 1, 3, 0, 58, 99, false, kPanelText + 90, TOGGLE_FX },
	{ 1, 3, 0, 58, 119, false, kPanelText + 91, TOGGLE_MS },        // text and speech on CD releases
	{ 8, 1, 0, 19, 0, false, kPanelText + 95, SPEED_SLIDE },        // y from the speed
	{ 8, 1, 0, 19, 0, false, kPanelText + 14, MUSIC_SLIDE },        // y from the volume
	{ 7, 1, 0, 9, 49, false, 0, DO_NOTHING },                       // slider background
	{ kCrossFile, 2, 1, 98, 115, false, 0, DO_NOTHING },            // picture under the cross
	{ 4, 1, 0, -2, 40, false, 0, DO_NOTHING },                      // yes/no box
	{ 3, 1, 0, 0, 0, true, 0, DO_NOTHING },                         // save and restore panel picture
	{ 1, 3, 0, 29, 129, true, kPanelText + 48, SAVE_A_GAME },
	{ 1, 3, 0, 29, 129, true, kPanelText + 51, RESTORE_A_GAME },
	{ 1, 3, 0, 72, 129, true, kPanelText + 49, SP_CANCEL },
	{ 2, 1, 0, 212, 114, true, 0, SHIFT_DOWN_FAST },
	{ 2, 1, 0, 212, 104, true, 0, SHIFT_DOWN_SLOW },
	{ 2, 1, 0, 212, 10, true, 0, SHIFT_UP_FAST },
	{ 2, 1, 0, 212, 21, true, 0, SHIFT_UP_SLOW },
	{ 1, 3, 0, 115, 129, true, kAutosaveText, RESTORE_AUTO }
};

const Control::PanelResource kMainPanelOrder[Control::kMainButtons] = {
	Control::kExitButton, Control::kRestoreButton, Control::kSaveButton, Control::kQuitButton,
	Control::kRestartButton, Control::kFxButton, Control::kMusicButton, Control::kSpeedKnob, Control::kVolumeKnob
};
// The first entry is the one the Enter key presses.
const Control::PanelResource kSavePanelOrder[Control::kSaveButtons] = {
	Control::kSaveOkButton, Control::kLineDownButton, Control::kPageDownButton, Control::kPageUpButton,
	Control::kLineUpButton, Control::kCancelButton
};
// The autosave button has to stay last: saveRestorePanel leaves it out by counting one button
// fewer.
const Control::PanelResource kRestorePanelOrder[Control::kRestoreButtons] = {
	Control::kRestoreOkButton, Control::kLineDownButton, Control::kPageDownButton, Control::kPageUpButton,
	Control::kLineUpButton, Control::kCancelButton, Control::kAutosaveButton
};

// Knob positions on the screen, and what they stand for.
const uint16 kSpeedTop = 103, kSpeedBottom = 114, kNormalSpeedY = 109;
// The two positions beside 109 jump onto it, which makes the normal speed, a frame time of (109 -
// 103) * 8 + 2 = 50, easy to hit.
const uint16 kSpeedSnapsToNormal[] = { 108, 110 };
const uint16 kVolumeTop = 59, kVolumeBottom = 91;

// The reverse of the sum in speedSlide: a frame time of 50 gives 103 + 48 / 8 = 109.
uint16 speedKnobY(uint16 frameTime) {
	return (uint16)(kSpeedTop + (frameTime - 2) / 8);
}

// Volume 127 sits at the top, 59, and 0 at 59 + 31 = 90.
uint16 volumeKnobY(uint8 volume) {
	return (uint16)(kVolumeTop + (127 - volume) / 4);
}

// Status line texts of the toggles.
const uint32 kFxOnText = 0x7056, kFxOffText = 0x7057, kMusicOnText = 0x7058, kMusicOffText = 0x7059;
const uint32 kSpeechOnlyText = 0x7015, kTextAndSpeechText = 0x7034, kTextOnlyText = 0x7023;

// Button frames: 0 up, 1 pressed, 2 on.
const uint32 kFrameOff = 0, kFrameOn = 2;

// The yes/no box: question, and where the two answers are.
const uint8 kQuestionColour = 37;
// The question is centred in 28 rows from y 54, 8 pixels narrower than the
// box.
const uint16 kQuestionX = 62, kQuestionY = 54, kQuestionRows = 28, kQuestionMargin = 8;
struct AnswerArea {
	uint16 left, right;
	bool yes;
};
const uint16 kAnswerTop = 83, kAnswerBottom = 110;
const AnswerArea kAnswers[] = { { 77, 114, true }, { 156, 193, false } };
const uint16 kNormalPointer = 1, kAnswerPointer = 7;

// The list of the save and restore panel.
const uint16 kListX = 38, kListY = 32, kLineHeight = 12, kBarRows = 11;
// Nine lines of 12 pixels from y 32 end at 139, so a position up to this one gives a line of 0 to
// 8.
const uint16 kListRight = 222, kListBottom = 139;
const uint8 kSlotColour = 37, kSelectedColour = 0;
const uint16 kCursorGap = 39;
// The other key code that counts as Enter.
const uint8 kOtherEnterKey = 15;
// Length of the number in front of a name, as in "  1: "; editing and cutting stop there.
const uint16 kPrefixLength = 5;
const uint16 kWidestName = 173;
const char kNameCharacters[] = " ,().='-&+!?\"";

// The text and speech cross: our own picture, 255 transparent.
const uint16 kCrossWidth = 27, kCrossHeight = 22, kCrossY = 124;
const uint16 kNoSpeechCrossX = 151, kNoTextCrossX = 173;
const uint8 kCrossInk = 37, kCrossClear = 255;

// Draws the cross once and keeps it. A pixel is inked when it lies near one of the two diagonals,
// measured in whole numbers: in the top row x * 22 <= 54 holds for x 0 to 2, and the other stroke
// takes 24 to 26.
const byte *crossImage() {
	static byte image[kCrossWidth * kCrossHeight];
	static bool made = false;
	if (!made) {
		for (int y = 0; y < kCrossHeight; y++) {
			for (int x = 0; x < kCrossWidth; x++) {
				const int down = x * kCrossHeight - y * kCrossWidth, up = (kCrossWidth - 1 - x) * kCrossHeight - y * kCrossWidth;
				const bool ink = ABS(down) <= kCrossWidth * 2 || ABS(up) <= kCrossWidth * 2;
				image[y * kCrossWidth + x] = ink ? kCrossInk : kCrossClear;
			}
		}
		made = true;
	}
	return image;
}

// The game-over message, by language.
const char *const kQuitLines[8][2] = {
	{ "Game over player one", "BE VIGILANT" },
	{ "Das Spiel ist aus.", "SEI WACHSAM" },
	{ "Game over joueur 1", "SOYEZ VIGILANTS" },
	{ "Game over player one", "BE VIGILANT" },
	{ "SPELET *r SLUT, Agent 1.", "VAR VAKSAM" },
	{ "Game over giocatore 1", "SIATE VIGILANTI" },
	{ "Fim de jogo para o jogador um", "BE VIGILANT" },
	{ "Game over player one", "BE VIGILANT" }
};
const uint16 kQuitLineRows[2] = { 80, 104 };
const uint8 kQuitColour = 255;
const uint16 kPanelFont = 2, kGameFont = 0;

} // End of anonymous namespace

const Control::ClickRoutine Control::kClickRoutines[kRoutineCount] = {
	&Control::noAction,            // DO_NOTHING
	&Control::openRestorePanel,    // REST_GAME_PANEL
	&Control::openSavePanel,       // SAVE_GAME_PANEL
	&Control::saveSelected,        // SAVE_A_GAME
	&Control::restoreSelected,     // RESTORE_A_GAME
	&Control::cancel,              // SP_CANCEL
	&Control::pageDown,            // SHIFT_DOWN_FAST
	&Control::lineDown,            // SHIFT_DOWN_SLOW
	&Control::pageUp,              // SHIFT_UP_FAST
	&Control::lineUp,              // SHIFT_UP_SLOW
	&Control::speedSlide,          // SPEED_SLIDE
	&Control::volumeSlide,         // MUSIC_SLIDE
	&Control::toggleFx,            // TOGGLE_FX
	&Control::toggleMusic,         // TOGGLE_MS
	&Control::toggleTextAndSpeech, // TOGGLE_TEXT
	&Control::leavePanel,          // EXIT
	&Control::restartGame,         // RESTART
	&Control::quitGame,            // QUIT_TO_DOS
	&Control::restoreAutosave      // RESTORE_AUTO
};

// Builds the whole panel but draws nothing. It starts by tearing down an earlier panel, so calling
// it twice loses no memory. A sprite file that is missing leaves a null picture, which the
// resources accept. The knobs are placed by the speed and volume of this moment.
void Control::setUpPanel() {
	tearDownPanel();
	_screenBuf = new byte[Screen::kWidth * Screen::kHeight];
	memset(_screenBuf, 0, Screen::kWidth * Screen::kHeight);
	for (uint16 i = 0; i < kPanelFileCount; i++) {
		// Slot 9 stays null on older releases; its resource is still made and paints nothing.
		if (i == kCrossFile && SkyEngine::_state.dataVersion < kFirstCrossVersion)
			continue;
		_sprites[i] = _disk->loadFile((uint16)(kFirstPanelFile + i));
		_spriteSizes[i] = _sprites[i] ? _disk->lastFileSize() : 0;
		if (!_sprites[i])
			warning("Control panel sprite file %d is not on the data disk", kFirstPanelFile + i);
	}
	const bool cd = SkyEngine::versionIsCd();
	for (int r = 0; r < kPanelResourceCount; r++) {
		const ResourceRow &row = kResourceRows[r];
		// Computed in int, as a row's position may be negative: the yes/no box comes out at 60 - 2
		// = 58.
		const uint16 x = (uint16)(row.x + (row.slotPanel ? kSlotPanelX : kMainPanelX));
		const uint16 y = (uint16)(row.y + (row.slotPanel ? kSlotPanelY : kMainPanelY));
		uint32 text = row.text;
		uint8 routine = row.routine;
		if (r == kMusicButton && cd) {
			text = kPanelText + 52;
			routine = TOGGLE_TEXT;
		}
		_resources[r] = new ConResource(_sprites[row.file], _spriteSizes[row.file], row.frames, row.frame, x, y, text,
		                                routine, _system, _screenBuf);
	}
	_resources[kSpeedKnob]->_y = speedKnobY(SkyEngine::_state.frameTime);
	_resources[kVolumeKnob]->_y = volumeKnobY(_music ? _music->volumeLevel() : 0);
	// These arrays borrow entries of _resources, which owns the objects.
	for (int i = 0; i < kMainButtons; i++)
		_mainPanelButtons[i] = _resources[kMainPanelOrder[i]];
	for (int i = 0; i < kSaveButtons; i++)
		_savePanelButtons[i] = _resources[kSavePanelOrder[i]];
	for (int i = 0; i < kRestoreButtons; i++)
		_restorePanelButtons[i] = _resources[kRestorePanelOrder[i]];
	_statusLine = new StatusLine(_text, _system, _screenBuf);
	_pointerLabel = new TextResource(0, 0, kLabelX, kLabelY, _system, _screenBuf);
	_curButtonText = 0;
}

// Frees what setUpPanel made and nulls the pointers, so it can be called again or with no panel
// built.
void Control::tearDownPanel() {
	for (ConResource *&r : _resources) {
		delete r;
		r = 0;
	}
	memset(_mainPanelButtons, 0, sizeof(_mainPanelButtons));
	memset(_savePanelButtons, 0, sizeof(_savePanelButtons));
	memset(_restorePanelButtons, 0, sizeof(_restorePanelButtons));
	for (uint16 i = 0; i < kPanelFileCount; i++) {
		delete[] _sprites[i];
		_sprites[i] = 0;
		_spriteSizes[i] = 0;
	}
	delete _statusLine;
	_statusLine = 0;
	delete _pointerLabel;
	_pointerLabel = 0;
	delete[] _textSprite;
	_textSprite = 0;
	delete[] _screenBuf;
	_screenBuf = 0;
}

uint16 Control::panelPalette() const {
	return SkyEngine::_state.dataVersion < kFirstNewPaletteVersion ? kOldPanelPalette : kPanelPalette;
}

// The panel opens over a black screen with its own font, palette and
// pointer.
void Control::openPanelScreen() {
	setUpPanel();
	// The game's font and pointer are noted before the panel changes them. A save writes these two
	// values and a restore overwrites them, so closePanelScreen puts back the restored game's.
	_savedFont = _text->currentFont();
	_text->selectFont(kPanelFont);
	_screen->clearScreen();
	_screen->setPalette(panelPalette());
	_savedPointer = _mouse->currentCursor();
	_mouse->setPointerSprite(kNormalPointer, 0, 0);
}

// The room is rebuilt from scratch behind a closed panel.
void Control::closePanelScreen() {
	memset(_screenBuf, 0, Screen::kWidth * Screen::kHeight);
	_system->copyRectToScreen(_screenBuf, Screen::kWidth, 0, 0, Screen::kWidth, Screen::kHeight);
	if (!SkyEngine::_state.quitRequested)
		_system->updateScreen();
	_screen->forceRefresh();
	_screen->setCompactPalette(SkyEngine::_state.paletteId);
	tearDownPanel();
	_mouse->setPointerSprite((uint16)_savedPointer, 0, 0);
	restoreFont();
}

// The font from before the panel; a restored game may name one that does
// not exist.
void Control::restoreFont() {
	if (_savedFont >= Text::kFontCount) {
		warning("The saved game's font %u does not exist: font 0 instead", _savedFont);
		_savedFont = 0;
	}
	_text->selectFont(_savedFont);
}

// Runs until the player leaves, saves, restores or quits. A round paints the label, waits 50 ms
// for input and gives the first button under the pointer the click. Other results, such as a
// refused save panel or a toggle, keep the panel open.
void Control::runControlPanel() {
	if (SkyEngine::versionIsDemo())
		return;
	openPanelScreen();
	_resources[kFxButton]->_curSprite = (SkyEngine::_state.flags & FLAG_FX_OFF) ? kFrameOff : kFrameOn;
	if (!SkyEngine::versionIsCd())
		_resources[kMusicButton]->_curSprite = (SkyEngine::_state.flags & FLAG_MUSIC_OFF) ? kFrameOff : kFrameOn;
	drawMainPanel();
	bool leave = false;
	while (!leave && !SkyEngine::_state.quitRequested) {
		_pointerLabel->paint(true);
		_system->updateScreen();
		// Dropped so that one press acts once; delay sets it again on the next press.
		_clickPending = false;
		delay(50);
		if (_keyPressed == Common::KEYCODE_ESCAPE) {
			leave = true;
			continue;
		}
		bool overButton = false;
		for (ConResource *button : _mainPanelButtons) {
			if (!button->containsPointer(_mouse->pointerX(), _mouse->pointerY()))
				continue;
			overButton = true;
			showButtonLabel(button);
			if (_clickPending && button->_onClick) {
				const uint16 result = handleClick(button);
				// The handler may have drawn over the panel, so it is repainted whole, with the
				// label lifted first and put back last.
				_pointerLabel->restoreBackground();
				drawMainPanel();
				_pointerLabel->paint(true);
				if (result == GAME_SAVED || result == QUIT_PANEL || result == GAME_RESTORED)
					leave = true;
			}
			break;
		}
		if (!overButton)
			showButtonLabel(0);
	}
	closePanelScreen();
}

// Shows the restore list without the main panel in between. The outcome is not returned; a
// restored game is already in place when the list closes.
void Control::runSlotPanel() {
	if (SkyEngine::versionIsDemo())
		return;
	openPanelScreen();
	saveRestorePanel(false);
	closePanelScreen();
}

void Control::drawMainPanel() {
	memset(_screenBuf, 0, Screen::kWidth * Screen::kHeight);
	_system->copyRectToScreen(_screenBuf, Screen::kWidth, 0, 0, Screen::kWidth, Screen::kHeight);
	const PanelResource plain[] = { kMainPanel, kExitButton, kRestoreButton, kSaveButton, kQuitButton,
	                                kRestartButton, kFxButton, kMusicButton };
	for (PanelResource r : plain)
		_resources[r]->paint(false);
	const PanelResource masked[] = { kSliderBackground, kSpeedKnob, kVolumeKnob, kCrossPicture };
	for (PanelResource r : masked)
		_resources[r]->paint(true);
	if (SkyEngine::versionIsCd())
		drawCross();
	_statusLine->paint();
}

// Repaints the picture under the cross first, which wipes a cross from an earlier setting; with
// text and speech both on, none is drawn. Speech is tested first, so with neither flag set the
// cross is on speech.
void Control::drawCross() {
	_resources[kCrossPicture]->paint(false);
	const uint32 flags = SkyEngine::_state.flags;
	uint16 x;
	if (!(flags & FLAG_ALLOW_SPEECH))
		x = kNoSpeechCrossX;
	else if (!(flags & FLAG_ALLOW_TEXT))
		x = kNoTextCrossX;
	else
		return;
	const byte *image = crossImage();
	for (uint16 y = 0; y < kCrossHeight; y++) {
		for (uint16 column = 0; column < kCrossWidth; column++) {
			const byte pixel = image[y * kCrossWidth + column];
			if (pixel != kCrossClear)
				_screenBuf[(kCrossY + y) * Screen::kWidth + x + column] = pixel;
		}
	}
	sendRect(_system, _screenBuf, x, kCrossY, kCrossWidth, kCrossHeight);
}

uint16 Control::handleClick(ConResource *button) {
	if (button->_onClick >= kRoutineCount)
		error("Control::handleClick: unknown routine: %X", button->_onClick);
	return (this->*kClickRoutines[button->_onClick])(button);
}

// Shows the next frame for 150 ms and then the previous one again, with the label lifted around
// each repaint. A one-frame button or a switch at its last frame returns at once. The waits go
// through delay, which clears _keyPressed and may take the button's release.
void Control::animClick(ConResource *button) {
	if (button->_curSprite + 1 >= button->_numSprites)
		return;
	for (int step = 1; step >= -1; step -= 2) {
		button->_curSprite += step;
		_pointerLabel->restoreBackground();
		button->paint(false);
		_pointerLabel->paint(true);
		_system->updateScreen();
		delay(150);
	}
}

uint16 Control::noAction(ConResource *button) {
	return 0;
}

uint16 Control::openRestorePanel(ConResource *button) {
	if (!canSaveNow())
		return CANCEL_PRESSED;
	animClick(button);
	return saveRestorePanel(false);
}

uint16 Control::openSavePanel(ConResource *button) {
	if (!canSaveNow())
		return CANCEL_PRESSED;
	animClick(button);
	return saveRestorePanel(true);
}

// Writes the game alone; saveRestorePanel stores the name list once this reports GAME_SAVED.
uint16 Control::saveSelected(ConResource *button) {
	animClick(button);
	return writeSlotFile();
}

uint16 Control::restoreSelected(ConResource *button) {
	animClick(button);
	return restoreFromSlotFile(false);
}

uint16 Control::restoreAutosave(ConResource *button) {
	animClick(button);
	return restoreFromSlotFile(true);
}

uint16 Control::cancel(ConResource *button) {
	animClick(button);
	return CANCEL_PRESSED;
}

uint16 Control::leavePanel(ConResource *button) {
	animClick(button);
	return QUIT_PANEL;
}

// Moves the list by lines (a page is nine); the top slot stays within
// 0 .. kLargestTopSlot.
uint16 Control::scrollList(int lines) {
	// From a top slot of 3, a page up asks for -6 and stops at 0. An unchanged top gives 0, which
	// tells the caller to leave the selection where it is.
	const int top = CLIP<int>((int)_topSlot + lines, 0, kLargestTopSlot);
	if (top == _topSlot)
		return 0;
	_topSlot = (uint16)top;
	return SHIFTED;
}

uint16 Control::pageDown(ConResource *button) {
	animClick(button);
	return scrollList(kVisibleSlots);
}

uint16 Control::lineDown(ConResource *button) {
	animClick(button);
	return scrollList(1);
}

uint16 Control::pageUp(ConResource *button) {
	animClick(button);
	return scrollList(-kVisibleSlots);
}

uint16 Control::lineUp(ConResource *button) {
	animClick(button);
	return scrollList(-1);
}

// Follows the pointer until the button is released, which delay notes in _clickPending. The knob
// moves by the pointer's distance from where the drag began, so it does not jump to the pointer.
// The speed is set once at the end: y 103 gives a frame time of 2, 114 gives 90.
uint16 Control::speedSlide(ConResource *knob) {
	const int startY = knob->_y, pointerStart = _mouse->pointerY();
	while (_clickPending && !SkyEngine::_state.quitRequested) {
		delay(50);
		int y = CLIP<int>(startY - pointerStart + _mouse->pointerY(), kSpeedTop, kSpeedBottom);
		for (uint16 snap : kSpeedSnapsToNormal) {
			if (y == snap)
				y = kNormalSpeedY;
		}
		if (y != knob->_y) {
			// The background wipes both knobs, so the other one is painted again too.
			_resources[kSliderBackground]->paint(false);
			knob->_y = (uint16)y;
			knob->paint(true);
			_resources[kVolumeKnob]->paint(true);
		}
		showButtonLabel(knob);
		_pointerLabel->paint(true);
		_system->updateScreen();
	}
	SkyEngine::_state.frameTime = (uint16)((knob->_y - kSpeedTop) * 8 + 2);
	return SPEED_CHANGED;
}

uint16 Control::volumeSlide(ConResource *knob) {
	const int startY = knob->_y, pointerStart = _mouse->pointerY();
	while (_clickPending && !SkyEngine::_state.quitRequested) {
		delay(50);
		const int y = CLIP<int>(startY - pointerStart + _mouse->pointerY(), kVolumeTop, kVolumeBottom);
		if (y != knob->_y) {
			_resources[kSliderBackground]->paint(false);
			knob->_y = (uint16)y;
			knob->paint(true);
			_resources[kSpeedKnob]->paint(true);
			// Takes effect while dragging. The lowest position, 91, would give 127 - 128 = -1,
			// hence the MAX.
			if (_music)
				_music->setVolume((uint16)MAX(0, 127 - 4 * (y - kVolumeTop)));
		}
		showButtonLabel(knob);
		_pointerLabel->paint(true);
		_system->updateScreen();
	}
	return 0;
}

uint16 Control::toggleFx(ConResource *button) {
	SkyEngine::_state.flags ^= FLAG_FX_OFF;
	const bool off = (SkyEngine::_state.flags & FLAG_FX_OFF) != 0;
	button->_curSprite = off ? kFrameOff : kFrameOn;
	_statusLine->setMessage(off ? kFxOffText : kFxOnText);
	Common::ConfigManager::instance().set("sfx_mute", off ? "true" : "false");
	button->paint(true);
	_system->updateScreen();
	return TOGGLED;
}

uint16 Control::toggleMusic(ConResource *button) {
	SkyEngine::_state.flags ^= FLAG_MUSIC_OFF;
	const bool off = (SkyEngine::_state.flags & FLAG_MUSIC_OFF) != 0;
	// Muting starts piece 0; switching on takes musicPiece, which a restore sets even while muted.
	if (_music)
		_music->startMusic(off ? 0 : SkyEngine::_state.musicPiece);
	button->_curSprite = off ? kFrameOff : kFrameOn;
	_statusLine->setMessage(off ? kMusicOffText : kMusicOnText);
	Common::ConfigManager::instance().set("music_mute", off ? "true" : "false");
	button->paint(true);
	_system->updateScreen();
	return TOGGLED;
}

namespace {

// Text only, then speech only, then both, then text only again.
struct SpeechStep {
	uint32 from, to, message;
};
const SpeechStep kSpeechSteps[] = {
	{ FLAG_ALLOW_TEXT, FLAG_ALLOW_SPEECH, kSpeechOnlyText },
	{ FLAG_ALLOW_SPEECH, FLAG_ALLOW_SPEECH | FLAG_ALLOW_TEXT, kTextAndSpeechText },
	{ FLAG_ALLOW_SPEECH | FLAG_ALLOW_TEXT, FLAG_ALLOW_TEXT, kTextOnlyText }
};

} // End of anonymous namespace

uint16 Control::toggleTextAndSpeech(ConResource *button) {
	animClick(button);
	const uint32 both = FLAG_ALLOW_SPEECH | FLAG_ALLOW_TEXT;
	const uint32 now = SkyEngine::_state.flags & both;
	// The default step: with neither flag set, the setting becomes text only.
	const SpeechStep *step = &kSpeechSteps[2];
	for (const SpeechStep &s : kSpeechSteps) {
		if (s.from == now)
			step = &s;
	}
	SkyEngine::_state.flags = (SkyEngine::_state.flags & ~both) | step->to;
	_statusLine->setMessage(step->message);
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("subtitles", (step->to & FLAG_ALLOW_TEXT) ? "true" : "false");
	conf.set("speech_mute", (step->to & FLAG_ALLOW_SPEECH) ? "false" : "true");
	drawCross();
	_system->updateScreen();
	return TOGGLED;
}

// GAME_RESTORED closes the panel as a restore would, and closePanelScreen then rebuilds the room.
uint16 Control::restartGame(ConResource *button) {
	animClick(button);
	if (!askYesNo("Restart?"))
		return 0;
	restartFromStart();
	return GAME_RESTORED;
}

uint16 Control::quitGame(ConResource *button) {
	animClick(button);
	if (askYesNo("Quit to DOS?"))
		SkyEngine::_state.quitRequested = true;
	// The panel loops end on quitRequested, so no result code is needed.
	return 0;
}

// Renders the label again when the text number under the pointer changes, but moves it on each
// call with a button. The sprite stays owned by Control; _pointerLabel is given the new address
// before it is painted again. Null takes the label away.
void Control::showButtonLabel(ConResource *button) {
	if (!button) {
		delete[] _textSprite;
		_textSprite = 0;
		_pointerLabel->setSprite(0, 0);
		_curButtonText = 0;
		return;
	}
	if (button->_text != _curButtonText) {
		delete[] _textSprite;
		_textSprite = 0;
		Text::DisplayedText label = { 0, 0, 0, 0 };
		if (button->_text == kAutosaveText)
			label = _text->renderText(kAutosaveLabel, 0, false, kLabelWidth, kLabelColour);
		else if (button->_text)
			label = _text->renderTextNumber(button->_text, 0, false, kLabelWidth, kLabelColour);
		_textSprite = label.sprite;
		_pointerLabel->setSprite(label.sprite, label.spriteSize);
		_curButtonText = button->_text;
	}
	_pointerLabel->_x = (uint16)(_mouse->pointerX() + kLabelOffsetX);
	// Clamped because the coordinate is unsigned: near the top edge the difference would be
	// negative.
	_pointerLabel->_y = (uint16)MAX(0, (int)_mouse->pointerY() - kLabelRaise);
}

// Waits for a click on one of the two answers; clicks elsewhere are ignored, and a quit counts as
// no. The box and question stay on the panel for the caller to paint over, which runControlPanel
// does after the click.
bool Control::askYesNo(const char *question) {
	ConResource *box = _resources[kYesNoBox];
	box->paint(true);
	uint16 boxWidth, boxHeight;
	box->frame(0, boxWidth, boxHeight);
	Text::DisplayedText text = { 0, 0, 0, 0 };
	if (question && boxWidth > kQuestionMargin) {
		text = _text->renderText(question, 0, true, (uint16)(boxWidth - kQuestionMargin), kQuestionColour);
		const DataFileHeader h = DataFileHeader::read(text.sprite);
		// A text 12 pixels high lands at (28 - 12) / 2 + 54 = 62.
		const uint16 y = (uint16)((kQuestionRows - h.height) / 2 + kQuestionY);
		TextResource line(text.sprite, text.spriteSize, kQuestionX, y, _system, _screenBuf);
		line.paint(true);
	}
	bool answer = false;
	uint16 pointer = kNormalPointer;
	while (!SkyEngine::_state.quitRequested) {
		_system->updateScreen();
		delay(50);
		const uint16 x = _mouse->pointerX(), y = _mouse->pointerY();
		const AnswerArea *over = 0;
		for (const AnswerArea &a : kAnswers) {
			if (y >= kAnswerTop && y <= kAnswerBottom && x >= a.left && x <= a.right)
				over = &a;
		}
		const uint16 wanted = over ? kAnswerPointer : kNormalPointer;
		if (wanted != pointer) {
			pointer = wanted;
			_mouse->setPointerSprite(pointer, 0, 0);
		}
		if (_clickPending && over) {
			answer = over->yes;
			break;
		}
	}
	_clickPending = false;
	_mouse->setPointerSprite(kNormalPointer, 0, 0);
	delete[] text.sprite;
	return answer;
}

// Cuts a name too wide for its line of the list (the renderer would stop the
// game on it) to what fits; true when it was cut.
bool Control::cutToLine(char *entry) const {
	const size_t length = strlen(entry);
	while (strlen(entry) > kPrefixLength && _text->textWidth(entry) >= kLabelWidth)
		entry[strlen(entry) - 1] = 0;
	return strlen(entry) != length;
}

// The selected entry takes the name the player sees on its line before it
// is edited or stored.
void Control::fitSelectedName(char *names) {
	if (cutToLine(names + _selectedSlot * kNameLength))
		warning("Save name %u is too wide for the panel and was cut", _selectedSlot + 1);
}

void Control::drawSlotPanel(bool allowSave, bool withAutosave, const char *names) {
	_resources[kSlotPanel]->paint(false);
	_resources[kCancelButton]->paint(false);
	if (withAutosave)
		_resources[kAutosaveButton]->paint(false);
	for (uint16 i = 0; i < kVisibleSlots; i++) {
		const uint32 slot = _topSlot + i;
		// A name from the list file too wide for its line is shown cut; the
		// list keeps it whole until the player edits or saves into it.
		char entry[kNameLength];
		memcpy(entry, names + slot * kNameLength, kNameLength);
		cutToLine(entry);
		const bool selected = slot == _selectedSlot;
		const uint16 y = (uint16)(kListY + kLineHeight * i);
		byte *lineStart = _screenBuf + y * Screen::kWidth + kListX;
		// Clears the line before drawing. The bar covers 11 of its 12 rows, which leaves a gap to
		// the next line.
		for (uint16 row = 0; row < kLineHeight; row++)
			memset(lineStart + row * Screen::kWidth, selected && row < kBarRows ? kSlotColour : 0, kLabelWidth);
		const Text::DisplayedText line = _text->renderText(entry, 0, false, kLabelWidth, selected ? kSelectedColour : kSlotColour);
		const DataFileHeader h = DataFileHeader::read(line.sprite);
		blitFrame(_screenBuf, line.sprite + DataFileHeader::kSize, h.width, h.height, kListX, y, true, kLineHeight);
		if (selected) {
			_nameWidth = (uint16)_text->textWidth(entry);
			// The cursor shows where typing goes on, and names can be typed just when saving.
			if (allowSave) {
				const Text::DisplayedText cursor = _text->renderText("-", 0, false, kLabelWidth, kSelectedColour);
				const DataFileHeader c = DataFileHeader::read(cursor.sprite);
				blitFrame(_screenBuf, cursor.sprite + DataFileHeader::kSize, c.width, c.height, _nameWidth + kCursorGap, y,
				          true, kLineHeight);
				delete[] cursor.sprite;
			}
		}
		delete[] line.sprite;
		// Sent to the right edge of the screen, because the cursor can stand beyond the list's own
		// width.
		sendRect(_system, _screenBuf, kListX, y, Screen::kWidth - kListX, kLineHeight);
	}
}

// Shared by saving and restoring; returns the result of the last click or key that had one. The
// names live in a local list: edits are lost unless a game is saved, as writeSlotNames runs after
// GAME_SAVED alone.
uint16 Control::saveRestorePanel(bool allowSave) {
	_keyPressed = 0;
	// delay clears the key at each wait but not the wheel, so a turn from before would scroll the
	// list.
	_wheelDelta = 0;
	showButtonLabel(0);
	_pointerLabel->paint(true);
	const bool withAutosave = !allowSave && hasAutosave();
	ConResource **buttons = allowSave ? _savePanelButtons : _restorePanelButtons;
	const int buttonCount = allowSave ? kSaveButtons : (withAutosave ? kRestoreButtons : kRestoreButtons - 1);
	if (allowSave)
		_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
	char *names = new char[kSlots * kNameLength];
	readSlotNames(names);
	_topSlot = 0;
	_selectedSlot = 0;
	uint16 result = 0;
	bool refresh = true, done = false;
	while (!done && !SkyEngine::_state.quitRequested) {
		if (refresh) {
			drawSlotPanel(allowSave, withAutosave, names);
			refresh = false;
		}
		_pointerLabel->paint(true);
		_system->updateScreen();
		delay(50);
		if (_keyPressed == Common::KEYCODE_ESCAPE) {
			result = CANCEL_PRESSED;
			break;
		}
		// Enter acts as a click on the first button but closes the panel whatever comes of it; a
		// failed restore by mouse keeps it open.
		if (_keyPressed == Common::KEYCODE_RETURN || _keyPressed == kOtherEnterKey) {
			result = handleClick(buttons[0]);
			if (result == GAME_SAVED) {
				fitSelectedName(names);
				writeSlotNames(names);
			}
			else if (result == SAVE_FAILED)
				showSaveFailure();
			break;
		}
		if (allowSave && _keyPressed) {
			fitSelectedName(names);
			editName(names + _selectedSlot * kNameLength);
			refresh = true;
		}
		if (_wheelDelta) {
			// The selection goes to the new top line after a scroll, since the old one may be out
			// of sight.
			if (scrollList(_wheelDelta) == SHIFTED)
				_selectedSlot = _topSlot;
			_wheelDelta = 0;
			refresh = true;
		}
		const uint16 x = _mouse->pointerX(), y = _mouse->pointerY();
		bool overButton = false;
		for (int i = 0; i < buttonCount && !done; i++) {
			ConResource *button = buttons[i];
			if (!button->containsPointer(x, y))
				continue;
			overButton = true;
			showButtonLabel(button);
			if (!_clickPending || !button->_onClick)
				break;
			// _clickPending stays set while the button is held, so holding an arrow scrolls on
			// round after round.
			result = handleClick(button);
			switch (result) {
			case SHIFTED:
				_selectedSlot = _topSlot;
				refresh = true;
				break;
			case SAVE_FAILED:
				showSaveFailure();
				done = true;
				break;
			case GAME_SAVED:
				fitSelectedName(names);
				writeSlotNames(names);
				done = true;
				break;
			case GAME_RESTORED:
			case CANCEL_PRESSED:
				done = true;
				break;
			case RESTORE_FAILED:
				refresh = true;
				break;
			default:
				break;
			}
			break;
		}
		if (!overButton)
			showButtonLabel(0);
		// A press held in the list follows the pointer down the lines.
		if (!done && _clickPending && x >= kListX && x <= kListRight && y >= kListY && y <= kListBottom) {
			// y 70 gives (70 - 32) / 12 = 3, the fourth visible line.
			_selectedSlot = _topSlot + (y - kListY) / kLineHeight;
			refresh = true;
		}
	}
	delete[] names;
	if (allowSave)
		_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
	return result;
}

// A typed key on the selected entry: backspace down to the entry's number,
// or one more character of the names' set while the name is narrow enough.
void Control::editName(char *entry) {
	const size_t length = strlen(entry);
	if (_keyPressed == Common::KEYCODE_BACKSPACE) {
		if (length > kPrefixLength)
			entry[length - 1] = 0;
		return;
	}
	const char c = (char)_keyPressed;
	// strchr also finds the closing zero, so a key without a character is kept out by testing c
	// first.
	const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
	                     (c && strchr(kNameCharacters, c));
	// The width is tested before the character is added, so a name may end one character beyond
	// 173. The length leaves room for the character and its zero.
	if (!allowed || _text->textWidth(entry) > kWidestName || length >= (size_t)kNameLength - 1)
		return;
	entry[length] = c;
	entry[length + 1] = 0;
}

// Waits ms, taking the player's input. A key or a button press ends the
// taking of events for this wait, so that the caller sees it before the
// next key or the button's release.
void Control::delay(uint32 ms) {
	const uint32 start = _system->getMillis();
	_keyPressed = 0;
	Common::EventManager *events = _system->getEventManager();
	bool taken = false;
	do {
		Common::Event event;
		while (!taken && events->pollEvent(event)) {
			switch (event.type) {
			case Common::kEventKeyDown:
				// The low byte of the character stands for the key; one without a character gives
				// 0, the same as no key. Backspace goes by its key code.
				_keyPressed = event.kbd.keycode == Common::KEYCODE_BACKSPACE ? (uint8)Common::KEYCODE_BACKSPACE
				                                                             : (uint8)(event.kbd.ascii & 0xFF);
				taken = true;
				break;
			case Common::kEventMouseMove:
				if (!(SkyEngine::_state.flags & FLAG_MOUSE_LOCKED))
					_mouse->movedTo(event.mouse.x, event.mouse.y);
				break;
			case Common::kEventLeftButtonDown:
				_clickPending = true;
				taken = true;
				break;
			case Common::kEventLeftButtonUp:
				_clickPending = false;
				break;
			case Common::kEventWheelUp:
				_wheelDelta = -1;
				break;
			case Common::kEventWheelDown:
				_wheelDelta = 1;
				break;
			case Common::kEventQuit:
				// Does not end the wait; the panel's loops test the flag.
				SkyEngine::_state.quitRequested = true;
				break;
			default:
				break;
			}
		}
		// The unsigned difference stays right when the millisecond counter wraps.
		const uint32 passed = _system->getMillis() - start;
		if (passed >= ms)
			break;
		// Sleeps 10 ms at most, so that input is taken several times in a wait of 50.
		_system->delayMillis(MIN<uint32>(ms - passed, 10));
	} while (true);
}

void Control::showSaveFailure() {
	char text[600];
	snprintf(text, sizeof(text), "Could not save game in directory '%s'", _saveFileMan ? _saveFileMan->getSavePath() : "");
	displayMessage(text);
}

void Control::displayMessage(const Common::String &text) {
	message(text);
	// The dialog took the events, the button-up that ended the click among
	// them; the click is over.
	_clickPending = false;
	if (_mouse)
		_mouse->setPointerSprite(kNormalPointer, 0, 0);
}

// Writes the two closing lines onto the current picture itself, then dims the palette and shows
// it. A language number outside the table uses entry 0.
void Control::showQuitScreen() {
	_text->selectFont(kGameFont);
	if (_screen->sequenceRunning())
		_screen->abortSequence();
	const uint16 language = SkyEngine::_state.language < ARRAYSIZE(kQuitLines) ? SkyEngine::_state.language : 0;
	for (int i = 0; i < 2; i++) {
		const Text::DisplayedText line = _text->renderText(kQuitLines[language][i], 0, true, Screen::kWidth, kQuitColour);
		const DataFileHeader h = DataFileHeader::read(line.sprite);
		_screen->drawOverPicture(line.sprite + DataFileHeader::kSize, h.width, h.height, 0, kQuitLineRows[i]);
		delete[] line.sprite;
	}
	_screen->dimPalette();
	_screen->showScreen(_screen->picture());
}

// Restores without the panel loops: slot 0 is the autosave, slot 1 the first of the list. It sets
// up the panel for its back buffer and shows that black while it works. The game's font and
// pointer are noted first, replaced if the save is good, and put back at the end.
uint16 Control::restoreSlotDirect(uint32 slot) {
	setUpPanel();
	_clickPending = false;
	_savedFont = _text ? _text->currentFont() : 0;
	if (_text)
		_text->selectFont(kPanelFont);
	if (_screen) {
		_system->copyRectToScreen(_screenBuf, Screen::kWidth, 0, 0, Screen::kWidth, Screen::kHeight);
		_system->updateScreen();
		_screen->setPalette(panelPalette());
	}
	_savedPointer = _mouse ? _mouse->currentCursor() : 0;
	if (_mouse)
		_mouse->setPointerSprite(kNormalPointer, 0, 0);
	if (slot)
		_selectedSlot = slot - 1;
	const uint16 result = restoreFromSlotFile(slot == 0);
	if (_screen) {
		if (result == GAME_RESTORED) {
			_screen->clearScreen();
			_screen->forceRefresh();
			_screen->setCompactPalette(SkyEngine::_state.paletteId);
		} else {
			// A failed restore goes back to the picture from before, or to black if there is none,
			// under a fixed palette.
			memset(_screenBuf, 0, Screen::kWidth * Screen::kHeight);
			_system->copyRectToScreen(_screenBuf, Screen::kWidth, 0, 0, Screen::kWidth, Screen::kHeight);
			_screen->showScreen(_screen->picture() ? _screen->picture() : _screenBuf);
			_screen->setPalette(kGamePaletteAfterFailure);
		}
	}
	if (_mouse)
		_mouse->setPointerSprite((uint16)_savedPointer, 0, 0);
	if (_text)
		restoreFont();
	tearDownPanel();
	return result;
}

} // End of namespace Sky
