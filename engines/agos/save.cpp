/*
 * Writes the game's state to a save, reads it back, and runs the dialogs in which the player picks
 * a slot. The format carries no tags: saveGame and the two readers must go through the same fields
 * in the same order, and the properties of the items in memory decide which fields a record has.
 * Loading fills temporary arrays, checks them, and only then changes the game. In the dialogs
 * saveDialogInput turns clicks and keys into a row position or a typed key, sharing
 * _saveListFirstSlot, _saveNameEditing and _saveNameLength with its callers, which end in saveGame
 * or loadGame.
 */
#include "engines/agos/agos.h"

#include "common/array.h"
#include "common/codes.h"
#include "common/file.h"
#include "common/savefile.h"
#include "common/stream.h"
#include "common/system.h"
#include "common/util.h"
#include "gui/message.h"

#include <stdio.h>
#include <string.h>

namespace AGOS {

namespace {

const uint32 kNoSavedItem = 0xFFFFFFFF;
const uint kElvira1CaptionSize = 8;
const uint32 kQuickSaveMessageMillis = 1500;

// The name of each game's saves, filled in with the slot.
struct SaveNamePattern {
	int gameType;
	const char *pattern;
};

// The patterns all end in the three digits that firstFreeSaveSlot cuts off to get the common
// prefix, so another digit count would need kSlotNameDigits changed too. Slot 7 of Simon 1 becomes
// "simon1.007".
const SaveNamePattern kSaveNames[] = {
	{ kGameTypeElvira1, "elvira1.%.3d" }, { kGameTypeElvira2, "elvira2.%.3d" }, { kGameTypeWaxworks, "waxworks.%.3d" },
	{ kGameTypeSimon1, "simon1.%.3d" }, { kGameTypeSimon2, "simon2.%.3d" }, { kGameTypeFeeble, "feeble.%.3d" }
};

// Bytes of the caption that start a save of each game.
uint captionSize(int gameType) {
	switch (gameType) {
	case kGameTypeFeeble:
		return 100;
	case kGameTypeSimon1:
	case kGameTypeSimon2:
		return 18;
	default:
		return kElvira1CaptionSize;
	}
}

// How each game brings its display back after a quick load.
enum AfterLoadAction { kRunSubroutine, kSetFlag, kClearFlag, kRedrawInventory, kEndOfSteps };

struct AfterLoadStep {
	AfterLoadAction action;
	uint16 value;
};

// The walk over the steps stops at kEndOfSteps and knows no other limit, so that entry has to fit
// among the eight. Elvira 2's row already uses all of them.
struct AfterLoadSteps {
	int gameType;
	AfterLoadStep steps[8];
};

// The player's inventory lies in window 2.
const uint16 kInventoryWindow = 2;

const AfterLoadSteps kAfterLoad[] = {
	{ kGameTypeElvira1, { { kRedrawInventory, kInventoryWindow }, { kRunSubroutine, 265 }, { kRunSubroutine, 129 },
		{ kRunSubroutine, 131 }, { kEndOfSteps, 0 } } },
	{ kGameTypeElvira2, { { kRunSubroutine, 87 }, { kClearFlag, 7 }, { kRunSubroutine, 19 }, { kRunSubroutine, 28 },
		{ kClearFlag, 17 }, { kRunSubroutine, 207 }, { kRunSubroutine, 71 }, { kEndOfSteps, 0 } } },
	{ kGameTypeWaxworks, { { kRunSubroutine, 66 }, { kEndOfSteps, 0 } } },
	{ kGameTypeSimon1, { { kRedrawInventory, kInventoryWindow }, { kSetFlag, 97 }, { kRunSubroutine, 100 }, { kEndOfSteps, 0 } } },
	{ kGameTypeSimon2, { { kRedrawInventory, kInventoryWindow }, { kSetFlag, 97 }, { kRunSubroutine, 100 }, { kEndOfSteps, 0 } } },
};

// Item numbers are saved one lower than they are in memory, with 0xFFFFFFFF for no item: 5 is
// written as 4 and 0 as kNoSavedItem. The readers add the one back.
uint32 savedItem(uint number) {
	return number == 0 ? kNoSavedItem : number - 1;
}

// What a save says of one Elvira 1 item, read before anything changes.
struct SavedItem {
	uint16 parent;
	int16 state;
	uint16 classBits;
	uint16 containerSize, weight;
	uint32 score;
	int16 value2, size, playerWeight, carryFactor;
	int16 flags[kUserFlagCount];
	uint16 flagItem;
};

// The two lines of a failed save or load, by language; the first row is
// the default.
struct SaveFailureTexts {
	int32 language;
	int gameType;  // -1 any
	const char *saveFailed[2], *loadFailed[2];
};

// The first row that fits wins, so the Russian row for Simon 2 has to stand before the one for any
// game. A language without a row gets the English texts.
const SaveFailureTexts kSaveFailureTexts[] = {
	{ Common::EN_ANY, -1, { "\r       Save failed.", "\r       Disk error." }, { "\r       Load failed.", "\r     File not found." } },
	{ Common::FR_FRA, -1, { "\r    Echec sauvegarde", "\rEssayez une autre disquette" },
		{ "\r    Echec chargement", "\r  Fichier introuvable" } },
	{ Common::DE_DEU, -1, { "\r  Sicherung erfolglos.", "\rVersuche eine andere     Diskette." },
		{ "\r    Laden erfolglos.", "\r  Datei nicht gefunden." } },
	{ Common::IT_ITA, -1, { "\r  Salvataggio non riuscito", "\r    Prova un'altro disco" },
		{ "\r  Caricamento non riuscito", "\r      File non trovato" } },
	{ Common::PL_POL, -1, { "\r      Blad zapisu.    ", "\rBlad dysku.                       " },
		{ "\r   Blad odczytu.    ", "\r  Nie znaleziono pliku." } },
	{ Common::ES_ESP, -1, { "\r     Error al salvar", "\r  Intenta con otro disco" },
		{ "\r     Error al cargar", "\r  Archivo no encontrado" } },
	// Russian in the codes of the games' own Russian fonts.
	{ Common::RU_RUS, kGameTypeSimon2, { "\r   Mf sowrap+fts+.", "\r  Nzjb#a ejs#a." }, { "\r  Mf ^adruhafts+.", "\r   Takm pf pakefp." } },
	{ Common::RU_RUS, -1, { "\r   Mf sowrap]fts].", "\r   Nzjb_a ejs_a." }, { "\r   Mf ^adruhafts].", "\r   Takm pf pakefp." } },
};

// The save slots the list of each game can show.
const uint kMaxSaveSlots = 256;
const uint kSlotNameDigits = 3;

// A save that cannot be read to its end is refused whole: it was read
// and checked before anything of the game changed, so the game goes on.
bool warnLoadFailed() {
	warning("load failed");
	return false;
}

} // End of anonymous namespace

// The result points at two strings inside the static table, so the caller frees nothing and may
// keep it.
const char *const *AGOSEngine::saveFailureLines(bool saving) const {
	const SaveFailureTexts *texts = &kSaveFailureTexts[0];
	for (const SaveFailureTexts &t : kSaveFailureTexts) {
		if (t.language == _language && (t.gameType == -1 || t.gameType == getGameType())) {
			texts = &t;
			break;
		}
	}
	return saving ? texts->saveFailed : texts->loadFailed;
}

void AGOSEngine::showSaveLoadFailure(WindowRecord *window, bool saving) {
	if (!window)
		return;
	windowPrintChar(window, 12);
	const char *const *lines = saveFailureLines(saving);
	for (int i = 0; i < 2; i++) {
		// The cast matters where char is signed: text codes above 127 would otherwise turn
		// negative on the way to the window.
		for (const char *p = lines[i]; *p; p++)
			windowPrintChar(window, (byte)*p);
	}
	waitForOkBox(window);
}

// Any three-digit slot would do for the name, since the digits are cut off again to leave the
// prefix.
uint AGOSEngine::firstFreeSaveSlot() {
	Common::String prefix = saveFileName(998);
	if (prefix.size() > kSlotNameDigits)
		prefix = Common::String(prefix.c_str(), prefix.size() - kSlotNameDigits);
	bool marks[kMaxSaveSlots];
	memset(marks, 0, sizeof(marks));
	if (_saveFileManager)
		_saveFileManager->listSavefiles(prefix.c_str(), marks, kMaxSaveSlots);
	// Slot 0 is never offered. With saves in 1, 2 and 4 the answer is 3, and with 1 to 255 all
	// taken it is 256. A marked slot that cannot be opened counts as free. Without a save manager
	// no mark is set, so the loop body that uses it is not entered.
	uint slot = 1;
	for (; slot < kMaxSaveSlots && marks[slot]; slot++) {
		Common::InSaveFile *in = _saveFileManager->openForLoading(saveFileName(slot).c_str());
		if (!in)
			break;
		delete in;
	}
	return slot;
}

namespace {

// The early games' save list: 24 slots in 8 rows of 3 captions of 8
// characters, each slot a hit area from 200; 224 pages on, 225 ends.
const uint kEarlySlotsShown = 24;
const uint kEarlySlotsPerRow = 3;
const uint16 kEarlySlotColumns[kEarlySlotsPerRow] = { 0, 7, 15 };
const uint kEarlyNameLength = 8;
// The longest caption a dialog lists.
const uint kMaxCaptionSize = 18;
enum { kFirstSlotArea = 200, kNextPageArea = 224, kEndDialogArea = 225 };
// The highest key code a typed name takes, and the cursor glyph.
const byte kSaveMaxKey = 128;
const byte kSaveTextCursor = 127;
enum { kKeyBackspace = 8, kKeyLineFeed = 10, kKeyReturn = 13, kFirstNameKey = 32 };
// The text cursor: a full cell, or the narrow one after a printed letter.
const byte kSolidCursor = 128, kNarrowCursor = 129;
// Before a click saves over a slot, Waxworks asks its script, which answers
// in variable 253 whether to list the slots again instead.
const uint kWaxworksOverwriteSubroutine = 80;
const uint kWaxworksOverwriteVar = 253;
// What saveDialogInput gives beyond a slot position.
const int kDialogEnded = -1;
// Hit area ids and typed keys share one int, so this offset has to stay above the ids the dialogs
// use, which reach 225. The key 'A', 65, travels as 1065.
const int kTypedKey = 1000;

} // End of anonymous namespace

bool AGOSEngine::saveExists(uint slot) {
	// Being able to open the file is the whole test. Its content is not looked at, so a damaged
	// save still counts as existing and is listed.
	Common::InSaveFile *in = _saveFileManager ? _saveFileManager->openForLoading(saveFileName(slot).c_str()) : nullptr;
	delete in;
	return in != nullptr;
}

Common::String AGOSEngine::saveCaption(uint slot, uint size) {
	Common::String caption;
	Common::InSaveFile *in = _saveFileManager ? _saveFileManager->openForLoading(saveFileName(slot).c_str()) : nullptr;
	if (!in)
		return caption;
	// The buffer is zeroed and one byte longer than the longest read, so the text is terminated
	// even when the caption fills its field or the file is shorter than it. A save that is missing
	// gives an empty caption.
	char text[kMaxCaptionSize + 1];
	memset(text, 0, sizeof(text));
	in->read(text, MIN<uint>(size, kMaxCaptionSize));
	delete in;
	return text;
}

void AGOSEngine::showSaveList(WindowRecord *window) {
	windowPrintChar(window, 12);
	for (uint pos = 0; pos < kEarlySlotsShown; pos++) {
		const uint slot = _saveListFirstSlot + pos;
		// A gap leaves its cell empty and the list goes on, so a slot keeps its place on the page
		// whether or not its neighbours exist.
		if (!saveExists(slot))
			continue;
		const Common::String caption = saveCaption(slot);
		// Position 7 goes to row 7 / 3 = 2 and, with 7 % 3 = 1, to column 7 of the table.
		window->textRow = (uint16)(pos / kEarlySlotsPerRow);
		window->textColumn = window->textLength = kEarlySlotColumns[pos % kEarlySlotsPerRow];
		window->textColumnOffset = 0;
		for (uint i = 0; i < caption.size(); i++)
			windowPrintChar(window, (byte)caption[i]);
		enableHitArea(kFirstSlotArea + pos);
	}
}

// Waits for a click on a hit area or, while a name is being edited, for a key below maxKey. A
// click that hits no area starts the wait again, and a request to quit comes back as kDialogEnded,
// so callers leave by their normal way out.
int AGOSEngine::nextSaveDialogEvent(byte maxKey) {
	for (;;) {
		_lastClickedHitArea = nullptr;
		_clickRegistered = 0;
		_keyPressed = 0;
		while (!_quitRequested && _clickRegistered <= 0) {
			if (_saveNameEditing && _keyPressed && _keyPressed < maxKey) {
				const byte key = _keyPressed;
				_keyPressed = 0;
				return kTypedKey + key;
			}
			_clickRegistered = 0;
			delay(10);
		}
		if (_quitRequested)
			return kDialogEnded;
		if (_lastClickedHitArea)
			return _lastClickedHitArea->id;
	}
}

// Gives true only for Return or line feed, which end the name. Other keys give false whether they
// changed the name or were ignored, as a letter is once maxLength is reached. _saveNameLength is
// kept equal to the name's length, because paging signals a restart by zeroing it.
bool AGOSEngine::editSaveName(WindowRecord *window, Common::String &name, byte key, uint maxLength, bool withCursor) {
	if (key == kKeyReturn || key == kKeyLineFeed)
		return true;
	byte erased = 0;
	if (key == kKeyBackspace) {
		if (name.empty())
			return false;
		erased = (byte)name.lastChar();
		name.deleteLastChar();
	} else if (key >= kFirstNameKey && name.size() < maxLength) {
		name += (char)key;
	} else {
		return false;
	}
	_saveNameLength = (uint16)name.size();
	if (withCursor)
		putCharWithCursor(window, key, erased);
	else
		windowPrintChar(window, key, erased);
	return false;
}

void AGOSEngine::putCharWithCursor(WindowRecord *window, byte c, byte erased) {
	windowPrintChar(window, c, erased);
	// The cursor is drawn with text and fill colour exchanged. The second swap must follow at
	// once, or later text would come out in the wrong colours. The closing backspace steps back
	// over the cursor, so the next letter takes its place.
	SWAP(window->textColour, window->fillColour);
	windowPrintChar(window, _language == Common::HB_ISR || c == kKeyBackspace ? kSolidCursor : kNarrowCursor);
	SWAP(window->textColour, window->fillColour);
	windowPrintChar(window, kKeyBackspace);
}

// Gives a position on the page, 0 to 23, and not a slot: callers add _saveListFirstSlot. Paging is
// dealt with here and does not reach them.
int AGOSEngine::saveDialogInput(WindowRecord *window, byte maxKey) {
	for (;;) {
		const int input = nextSaveDialogEvent(maxKey);
		if (input == kDialogEnded || input >= kTypedKey)
			return input;
		if (input == kEndDialogArea)
			return kDialogEnded;
		if (input == kNextPageArea) {
			_saveListFirstSlot += kEarlySlotsShown;
			// With 30 as the free slot the pages start at 1 and 25; 49 is past it, so the list
			// wraps to 1.
			if (_saveListFirstSlot >= _freeSaveSlot)
				_saveListFirstSlot = 1;
			_saveNameLength = 0;
			showSaveList(window);
			continue;
		}
		if (input >= kFirstSlotArea && input < kFirstSlotArea + (int)kEarlySlotsShown)
			return input - kFirstSlotArea;
	}
}

// The three parts of the frame belong together: the display lock for Elvira 2, the hit areas, and
// the seconds spent here, which go to _stoppedClockTotal. A return in the middle would skip the
// cleanup at the end, so a missing window merely skips the list.
void AGOSEngine::saveRestoreDialog(bool restore) {
	const uint32 opened = currentSeconds();
	const bool elvira2 = getGameType() == kGameTypeElvira2;
	if (elvira2)
		lockDisplay();
	_dialogIsRestore = restore;
	_freeSaveSlot = firstFreeSaveSlot();
	_saveNameEditing = false;
	_saveListFirstSlot = 1;
	_saveNameLength = 0;
	WindowRecord *window = _windowTable[getGameType() == kGameTypeWaxworks ? 3 : 4];
	if (window) {
		showSaveList(window);
		if (restore)
			restoreFromList(window);
		else
			saveFromList(window);
	}
	disableSaveSlotAreas();
	_stoppedClockTotal += currentSeconds() - opened;
	if (elvira2)
		unlockDisplay();
}

void AGOSEngine::restoreFromList(WindowRecord *window) {
	// Name editing is off during a restore, so no typed key can come back and the value is a
	// position. On the page that starts at 25, position 3 is slot 28.
	const int pos = saveDialogInput(window, kSaveMaxKey);
	if (pos == kDialogEnded)
		return;
	if (!loadGame(saveFileName(_saveListFirstSlot + pos).c_str(), false))
		showSaveLoadFailure(window, false);
}

void AGOSEngine::saveFromList(WindowRecord *window) {
	windowPrintChar(window, kSaveTextCursor);
	_saveNameEditing = true;
	Common::String name;
	for (;;) {
		const int input = saveDialogInput(window, kSaveMaxKey);
		if (input == kDialogEnded)
			break;
		uint slot;
		Common::String caption;
		if (input >= kTypedKey) {
			// Paging the list zeroes the typed length: the name starts again.
			while (name.size() > _saveNameLength)
				name.deleteLastChar();
			// Until Return the loop just goes on collecting letters. Return on an empty name also
			// saves, with an empty caption.
			if (!editSaveName(window, name, (byte)(input - kTypedKey), kEarlyNameLength, false))
				continue;
			// A typed name always goes to a new slot.
			slot = _freeSaveSlot;
			caption = name;
		} else {
			if (getGameType() == kGameTypeWaxworks) {
				if (Subroutine *sub = getSubroutineByID(kWaxworksOverwriteSubroutine))
					runSubroutine(sub);
				if (readVariable(kWaxworksOverwriteVar) != 0) {
					showSaveList(window);
					continue;
				}
			}
			// A click saves over the slot, under the caption it shows.
			slot = _saveListFirstSlot + input;
			caption = saveCaption(slot);
		}
		if (!saveGame(slot, caption.c_str()))
			showSaveLoadFailure(window, true);
		break;
	}
	_saveNameEditing = false;
}

namespace {

// Simon's save list: six rows of a slot's number and its 18-byte caption,
// each row a hit area from 208; 205 leaves, 206 pages back and 207 on.
const uint kSimonRowsShown = 6;
const uint kSimonCaptionSize = 18;
// One less than the caption's 18 bytes, so that a typed name still leaves a zero at the end of the
// field in the file.
const uint kSimonNameLength = 17;
enum { kSimonEndArea = 205, kSimonPageBackArea = 206, kSimonPageOnArea = 207, kSimonFirstRowArea = 208 };
// Hebrew keys: its letters come as 128 on and print from 64; the restore
// failure shows in window 5.
const byte kHebrewSaveMaxKey = 155;
const byte kHebrewLetterShift = 64;
const uint kSimonFailureWindow = 5;

// The Hebrew keyboard: what each Latin key stands for (letters either case).
struct HebrewKey {
	char key, typed;
};

const HebrewKey kHebrewKeys[] = {
	{ 'A', 'Y' }, { 'B', 'P' }, { 'C', 'A' }, { 'D', 'B' }, { 'E', 'W' }, { 'F', 'K' }, { 'G', 'R' },
	{ 'H', 'I' }, { 'I', 'O' }, { 'J', 'G' }, { 'K', 'L' }, { 'L', 'J' }, { 'M', 'V' }, { 'N', 'N' },
	{ 'O', 'M' }, { 'P', 'T' }, { 'Q', '/' }, { 'R', 'X' }, { 'S', 'C' }, { 'T', '@' }, { 'U', 'E' },
	{ 'V', 'D' }, { 'W', ',' }, { 'X', 'Q' }, { 'Y', 'H' }, { 'Z', 'F' }, { ',', 'Z' }, { '.', 'U' },
	{ ':', 'S' }, { ';', 'S' }, { '<', 'Z' }, { '>', 'U' }, { '@', '#' }
};

// Codes below 32 pass unchanged, so backspace and Return still reach editSaveName as such. A
// Hebrew code such as 130 becomes 66; a Latin 'c' is raised to 'C' and looked up, giving 'A'. Keys
// without an entry stay as they are.
byte hebrewSaveKey(byte key) {
	if (key > 127)
		return (byte)(key - kHebrewLetterShift);
	if (key < kFirstNameKey)
		return key;
	const char upper = key >= 'a' && key <= 'z' ? (char)(key - 'a' + 'A') : (char)key;
	for (const HebrewKey &k : kHebrewKeys) {
		if (k.key == upper)
			return (byte)k.typed;
	}
	return key;
}

// The slot's number as its row shows it, the full stop after it included.
// Only a listed save's row takes the Hebrew "0" before tens; the empty row
// to type into shows the plain number.
Common::String simonRowNumber(uint slot, bool hebrew) {
	char text[16];
	// Slot 7 gives " 7.", slot 12 gives "12.", and slot 20 gives "20." or, with hebrew set,
	// "020.".
	snprintf(text, sizeof(text), "%s%s%u.", slot <= 9 ? " " : "", hebrew && slot % 10 == 0 ? "0" : "", slot);
	return text;
}

} // End of anonymous namespace

void AGOSEngine_Simon1::saveRestoreDialog(bool restore) {
	const uint32 opened = currentSeconds();
	// Here _freeSaveSlot becomes the highest first row that paging may reach, not the free slot.
	// If 21 is free, lastPage is 15: a restore starts at 1 and pages up to 16, while a save starts
	// at 17 and shows 17 to 20 with the empty row 21 below. The arithmetic is signed because fewer
	// than six saves make it negative, and MAX then brings it back to 1.
	const int lastPage = (int)firstFreeSaveSlot() - (int)kSimonRowsShown;
	_dialogIsRestore = restore;
	if (restore) {
		_saveListFirstSlot = 1;
		_freeSaveSlot = (uint)MAX(1, lastPage + 1);
	} else {
		_saveListFirstSlot = _freeSaveSlot = (uint)MAX(1, lastPage + 2);
	}
	_saveNameEditing = false;
	_saveNameLength = 0;
	const byte maxKey = _language == Common::HB_ISR ? kHebrewSaveMaxKey : kSaveMaxKey;
	// The scripts open the dialog's window and make it current first.
	WindowRecord *window = windowTable(currentWindowNum());
	if (window) {
		if (restore) {
			const int row = saveDialogInput(window, maxKey);
			if (row != kDialogEnded && !loadGame(saveFileName(_saveListFirstSlot + row).c_str(), false))
				showSaveLoadFailure(windowTable(kSimonFailureWindow), false);
		} else {
			saveIntoRow(window, maxKey);
		}
	}
	_saveNameEditing = false;
	disableSaveSlotAreas();
	_stoppedClockTotal += currentSeconds() - opened;
}

void AGOSEngine_Simon1::saveIntoRow(WindowRecord *window, byte maxKey) {
	const bool hebrew = _language == Common::HB_ISR;
	// A key arrives only while _saveNameEditing is set, and that happens only after a row was
	// clicked. So row is valid by the time Return ends the loop, and it still belongs to the page
	// shown, since paging switches editing off.
	int row = kDialogEnded;
	Common::String name;
	for (;;) {
		const int input = saveDialogInput(window, maxKey);
		if (input == kDialogEnded)
			return;
		if (input >= kTypedKey) {
			const byte key = (byte)(input - kTypedKey);
			if (editSaveName(window, name, hebrew ? hebrewSaveKey(key) : key, kSimonNameLength, true))
				break;
			continue;
		}
		// Another row while one is edited gives the first its area back;
		// paging has already ended that edit.
		if (_saveNameEditing && row != kDialogEnded && row != input) {
			enableHitArea(kSimonFirstRowArea + row);
			if (HitArea *ha = findHitArea(kSimonFirstRowArea + row))
				highlightHitArea(ha, false);
		}
		row = input;
		// The chosen row's area is switched off so that a second click on it does not reload the
		// caption over what has been typed. The old caption is the starting text, and typing goes
		// on at its end.
		disableHitArea(kSimonFirstRowArea + row);
		if (HitArea *ha = findHitArea(kSimonFirstRowArea + row))
			highlightHitArea(ha, true);
		name = saveCaption(_saveListFirstSlot + row, kSimonCaptionSize);
		_saveNameLength = (uint16)name.size();
		placeCursorAfterRow(window, (uint)row, name);
		_saveNameEditing = true;
	}
	if (!saveGame(_saveListFirstSlot + row, name.c_str()))
		showSaveLoadFailure(window, true);
}

// Measures the row as showSaveList printed it, so both must build the same text, including the
// extra Hebrew "0" that an empty row does not get. Letters are 6 pixels wide, 'i' and 'l' 4;
// Hebrew widths come from a table that starts at code 64.
void AGOSEngine_Simon1::placeCursorAfterRow(WindowRecord *window, uint row, const Common::String &caption) {
	const bool hebrew = _language == Common::HB_ISR;
	const uint slot = _saveListFirstSlot + row;
	const Common::String text = simonRowNumber(slot, hebrew && saveExists(slot)) + caption;
	uint width = 0;
	for (uint i = 0; i < text.size(); i++) {
		const byte c = (byte)text[i];
		if (hebrew)
			width += c >= 64 && c < 64 + kHebrewCharWidthCount ? _hebrewCharWidths[c - 64] : 6;
		else
			width += c == 'i' || c == 'l' ? 4 : 6;
	}
	window->textRow = (uint16)row;
	window->textLength = (uint16)text.size();
	if (hebrew) {
		// Right to left: the offset counts back from the column's right edge.
		window->textColumn = (uint16)((width + 7) / 8);
		window->textColumnOffset = (uint16)(window->textColumn * 8 - width);
	} else {
		// A width of 38 pixels gives column 4 and offset 6. In the Hebrew branch the same width is
		// rounded up to column 5, with 40 - 38 = 2 as the offset.
		window->textColumn = (uint16)(width / 8);
		window->textColumnOffset = (uint16)(width % 8);
	}
}

void AGOSEngine_Simon1::showSaveList(WindowRecord *window) {
	const bool hebrew = _language == Common::HB_ISR;
	// Areas of the page shown before are switched off first, since a shorter page would otherwise
	// leave rows clickable that are no longer there.
	disableSaveSlotAreas();
	windowPrintChar(window, 12);
	uint listed = 0;
	for (; listed < kSimonRowsShown; listed++) {
		const uint slot = _saveListFirstSlot + listed;
		// The list ends at the first gap, as the search for the free slot does, so saves behind a
		// missing slot are not shown until it is filled.
		if (!saveExists(slot))
			break;
		const Common::String text = simonRowNumber(slot, hebrew) + saveCaption(slot, kSimonCaptionSize) + "\n";
		for (uint i = 0; i < text.size(); i++)
			windowPrintChar(window, (byte)text[i]);
		enableHitArea(kSimonFirstRowArea + listed);
	}
	if (_dialogIsRestore) {
		// A restore has a further page only if a seventh save exists right after the six shown.
		_saveListHasMore = listed == kSimonRowsShown && saveExists(_saveListFirstSlot + listed);
		return;
	}
	// Saving, a full page may still have the empty row on the next one.
	_saveListHasMore = listed == kSimonRowsShown;
	if (listed < kSimonRowsShown) {
		const Common::String text = simonRowNumber(_saveListFirstSlot + listed, false) + "\n";
		for (uint i = 0; i < text.size(); i++)
			windowPrintChar(window, (byte)text[i]);
		enableHitArea(kSimonFirstRowArea + listed);
	}
}

int AGOSEngine_Simon1::saveDialogInput(WindowRecord *window, byte maxKey) {
	for (;;) {
		// The list is drawn afresh on each pass except during an edit, when a redraw would wipe
		// out the name being typed.
		if (!_saveNameEditing)
			showSaveList(window);
		int input;
		do {
			input = nextSaveDialogEvent(maxKey);
		} while (input != kDialogEnded && input < kTypedKey && input != kSimonEndArea && input != kSimonPageBackArea &&
			input != kSimonPageOnArea && (input < kSimonFirstRowArea || input >= kSimonFirstRowArea + (int)kSimonRowsShown));
		if (input == kDialogEnded || input >= kTypedKey)
			return input;
		if (input == kSimonEndArea)
			return kDialogEnded;
		if (input == kSimonPageBackArea) {
			// The comparison comes before the subtraction because slots are unsigned. Starting
			// from 17, paging back goes to 11, 5 and then 1.
			_saveListFirstSlot = _saveListFirstSlot > kSimonRowsShown ? _saveListFirstSlot - kSimonRowsShown : 1;
		} else if (input == kSimonPageOnArea) {
			if (_saveListHasMore)
				_saveListFirstSlot = MIN(_saveListFirstSlot + kSimonRowsShown, _freeSaveSlot);
		} else {
			return input - kSimonFirstRowArea;
		}
		// Both page areas end an edit, even when there is no further page to show, and the next
		// pass redraws the list.
		_saveNameEditing = false;
	}
}

void AGOSEngine::disableSaveSlotAreas() {
	// Simon's list has six rows; the early games' 24 slots in three columns.
	const bool simon = getGameType() == kGameTypeSimon1 || getGameType() == kGameTypeSimon2;
	const uint first = simon ? 208 : 200, last = simon ? 213 : 223;
	for (uint id = first; id <= last; id++)
		disableHitArea(id);
}

Common::String AGOSEngine::saveFileName(uint slot) const {
	char name[32];
	// Puzzle Pack keeps one file per game and ignores the slot; an id other than Dimp uses the
	// second name.
	if (getGameType() == kGameTypePuzzlePack) {
		snprintf(name, sizeof(name), "%s", getGameId() == kGameIdDimp ? "dimp.sav" : "swampy.sav");
		return name;
	}
	for (const SaveNamePattern &p : kSaveNames) {
		if (p.gameType == getGameType())
			snprintf(name, sizeof(name), p.pattern, slot);
	}
	return name;
}

bool AGOSEngine::saveGame(uint slot, const char *caption) {
	_lockWord |= kLockSaving;
	const Common::String name = saveFileName(slot);
	Common::OutSaveFile *f = _saveFileManager ? _saveFileManager->openForSaving(name.c_str()) : nullptr;
	if (!f) {
		warning("saveGame: Failed to save slot %d", slot);
		_lockWord &= ~kLockSaving;
		return false;
	}
	// The field has to hold the largest captionSize, 100 bytes. strncpy copies at most 99, so the
	// last byte stays zero. For the other games the write cuts the field short, and a caption of
	// full length then has no zero after it in the file.
	char field[100];
	memset(field, 0, sizeof(field));
	strncpy(field, caption, sizeof(field) - 1);
	f->write(field, captionSize(getGameType()));
	// Item 0 is not saved, hence the count less one. readSaveHead refuses a save whose count or
	// marker differs, and drops the two zero words that follow.
	f->writeUint32BE(_itemArrayInited - 1);
	f->writeUint32BE(0xFFFFFFFF);
	f->writeUint32BE(0);
	f->writeUint32BE(0);
	uint32 events = 0;
	for (TimeEvent *te = _timeEventList; te; te = te->next)
		events++;
	f->writeUint32BE(events);
	const uint32 now = currentSeconds();
	// While the Feeble Files' clock stands, the time it has stood counts as stopped.
	const uint32 stopped = _stoppedClockTotal + (getGameType() == kGameTypeFeeble && _clockStopTime ? now - _clockStopTime : 0);
	for (TimeEvent *te = _timeEventList; te; te = te->next) {
		const uint32 due = te->time + stopped;
		// With a due time of 100, 20 stopped seconds and the clock at 90, the event is due at 120:
		// the Feeble Files write 30 seconds to go, the other games write 120. An event takes six
		// bytes, which the check in readSaveHead counts on.
		f->writeUint32BE(getGameType() == kGameTypeFeeble ? (due > now ? due - now : 0) : due);
		f->writeUint16BE(te->subroutineId);
	}
	if (getGameType() == kGameTypeElvira1)
		writeElvira1Items(*f);
	else
		writeItems(*f);
	for (int i = 0; i < _numVars; i++)
		f->writeUint16BE((uint16)readVariable(i));
	if (getGameType() != kGameTypeElvira1) {
		// The number of stored items is not written. The reader takes _itemStoreSize entries, so
		// the array must have that many or everything after it is read from the wrong place.
		for (uint i = 0; i < _storedItems.size(); i++) {
			const uint number = itemPtrToID(_storedItems[i]);
			if (getGameType() == kGameTypeElvira2)
				f->writeUint32BE(savedItem(number));
			else
				f->writeUint16BE((uint16)number);
		}
		for (int i = 0; i < _bitFlagWords; i++)
			f->writeUint16BE(*bitFlagWord(i));
		if (getGameType() == kGameTypeElvira2 || getGameType() == kGameTypeWaxworks)
			f->writeUint16BE((uint16)_superRoomIndex);
	}
	// finalize comes before the error test, so that a failure while the last bytes are flushed is
	// reported as well.
	f->finalize();
	const bool ok = !f->ioFailed();
	delete f;
	if (!ok)
		warning("saveGame: Failed to save slot %d", slot);
	_lockWord &= ~kLockSaving;
	return ok;
}

void AGOSEngine::writeElvira1Items(Common::WriteStream &f) {
	for (uint i = 1; i < _itemArrayInited; i++) {
		Item *item = _itemArray[i];
		if (!item) {
			// An empty entry still writes a parent, a state and class bits, because the reader
			// takes these eight bytes for every number.
			f.writeUint32BE(kNoSavedItem);
			f.writeUint16BE(0);
			f.writeUint16BE(0);
			continue;
		}
		f.writeUint32BE(savedItem(item->parent));
		f.writeUint16BE((uint16)item->state);
		f.writeUint16BE(item->classBits);
		if (ObjectPropertyE1 *o = static_cast<ObjectPropertyE1 *>(findProperty(item, kObjectType))) {
			f.writeUint16BE(o->containerSize);
			f.writeUint16BE(o->weight);
		}
		if (PlayerProperty *p = static_cast<PlayerProperty *>(findProperty(item, kPlayerType))) {
			f.writeUint32BE(p->score);
			f.writeUint16BE((uint16)p->value2);
			f.writeUint16BE((uint16)p->size);
			f.writeUint16BE((uint16)p->weight);
			f.writeUint16BE((uint16)p->carryFactor);
		}
		if (UserFlagProperty *u = static_cast<UserFlagProperty *>(findProperty(item, kUserFlagType))) {
			for (int16 flag : u->flagValues)
				f.writeUint16BE((uint16)flag);
			f.writeUint32BE(savedItem(u->flagItem));
		}
	}
}

void AGOSEngine::writeItems(Common::WriteStream &f) {
	for (uint i = 1; i < _itemArrayInited; i++) {
		Item *item = _itemArray[i];
		// One blank item stands in for all empty entries. It has no properties to add, so such a
		// record holds just the common fields.
		static Item empty;
		if (!item)
			item = &empty;
		if (getGameType() == kGameTypeElvira2) {
			f.writeUint32BE(savedItem(item->parent));
		} else {
			f.writeUint16BE(item->parent);
			f.writeUint16BE(item->next);
		}
		f.writeUint16BE((uint16)item->state);
		f.writeUint16BE(item->classBits);
		if (RoomProperty *r = static_cast<RoomProperty *>(findProperty(item, kRoomType)))
			f.writeUint16BE(r->exitStates);
		if (getGameType() == kGameTypeElvira2) {
			if (SuperRoomProperty *g = static_cast<SuperRoomProperty *>(findProperty(item, kSuperRoomType))) {
				// The count is cut to 16 bits here and in readLaterSave alike; the two loops have
				// to agree or the rest of the save is read out of step.
				for (uint32 n = 0; n < (uint16)g->exitCount; n++)
					f.writeUint16BE(g->exits[n]);
			}
		}
		if (ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(item, kObjectType))) {
			// The attribute bits go first because they tell the reader how many parameters follow.
			// Bit 0 has none, so 0x0A, bits 1 and 3, is followed by two words in that order.
			f.writeUint32BE(o->attributeBits);
			for (uint bit = 1; bit < kObjectParamCount; bit++) {
				if (o->attributeBits & (1u << bit))
					f.writeUint16BE((uint16)o->params[getObjectParamOffset(o, 1u << bit)]);
			}
		}
		if (UserFlagProperty *u = static_cast<UserFlagProperty *>(findProperty(item, kUserFlagType))) {
			for (int n = 0; n < 4; n++)
				f.writeUint16BE((uint16)u->flagValues[n]);
		}
	}
}

bool AGOSEngine::loadGame(const char *name, bool restartMode) {
	_lockWord |= kLockSaving;
	Common::SeekableReadStream *f = nullptr;
	// A restart reads a file of the game's data, a normal load one from the save manager. In both
	// cases the stream belongs to this method, which deletes it after readSave has borrowed it.
	if (restartMode) {
		Common::File *file = new Common::File();
		if (file->open(name))
			f = file;
		else
			delete file;
	} else if (_saveFileManager) {
		f = _saveFileManager->openForLoading(name);
	}
	if (!f) {
		warning("loadGame: Failed to load %s", name);
		_lockWord &= ~kLockSaving;
		return false;
	}
	const bool ok = readSave(*f, restartMode);
	delete f;
	_lockWord &= ~kLockSaving;
	return ok;
}

bool AGOSEngine::savedParentsEnd(const Common::Array<uint16> &parents, bool laterRooms) {
	// Every chain of parents must end: no item may lie inside itself, nor
	// in one that does not exist (the later games' rooms not loaded yet
	// aside, which keep their own links).
	for (uint i = 1; i < _itemArrayInited; i++) {
		if (!_itemArray[i])
			continue;
		// parents[i - 1] belongs to item i. A chain without a loop visits a number at most once
		// and so stays below _itemArrayInited steps; if items 5 and 8 name each other, the counter
		// reaches that limit and the save is refused.
		uint steps = 0;
		for (uint at = parents[i - 1]; at != 0; at = parents[at - 1]) {
			if (at >= _itemArrayInited && laterRooms)
				break;
			if (!_itemArray[at] || at >= _itemArrayInited || ++steps >= _itemArrayInited) {
				warning("loadGame: item %d lies inside itself or in an item that does not exist", i);
				return false;
			}
		}
	}
	return true;
}

bool AGOSEngine::readSaveHead(Common::SeekableReadStream &f, bool caption, Common::Array<uint32> &eventTimes,
	Common::Array<uint16> &eventIds) {
	if (caption)
		f.seek(captionSize(getGameType()), SEEK_CUR);
	const uint32 count = f.readUint32BE();
	const uint32 marker = f.readUint32BE();
	f.readUint32BE();
	f.readUint32BE();
	if (f.ioFailed() || marker != 0xFFFFFFFF || count != _itemArrayInited - 1)
		return false;
	const uint32 eventCount = f.readUint32BE();
	if (f.ioFailed())
		return warnLoadFailed();
	// Checked before the loop, so a damaged count cannot make the arrays grow without end: 60
	// bytes left allow ten events.
	if (eventCount > (f.size() - f.pos()) / 6) {
		warning("loadGame: the save holds more time events than it can");
		return false;
	}
	for (uint32 i = 0; i < eventCount; i++) {
		eventTimes.push_back(f.readUint32BE());
		eventIds.push_back(f.readUint16BE());
	}
	return true;
}

bool AGOSEngine::readSave(Common::SeekableReadStream &f, bool restartMode) {
	if (getGameType() != kGameTypeElvira1)
		return readLaterSave(f, restartMode);
	// Everything is read and checked before the game changes: a damaged
	// save fails whole and the game goes on as it was.
	Common::Array<uint32> eventTimes;
	Common::Array<uint16> eventIds;
	if (!readSaveHead(f, !restartMode, eventTimes, eventIds))
		return false;
	Common::Array<SavedItem> items;
	for (uint i = 1; i < _itemArrayInited; i++) {
		SavedItem s;
		memset(&s, 0, sizeof(s));
		Item *item = _itemArray[i];
		const uint32 parent = f.readUint32BE();
		s.parent = parent == kNoSavedItem ? 0 : (uint16)(parent + 1);
		// Tested on the full 32 bits, since s.parent keeps just the low 16 and a large number
		// could look valid there.
		if (parent != kNoSavedItem && parent + 1 >= _itemArraySize) {
			warning("loadGame: item %d lies in item %u, which does not exist", i, parent + 1);
			return false;
		}
		s.state = (int16)f.readUint16BE();
		s.classBits = f.readUint16BE();
		if (item && findProperty(item, kObjectType)) {
			s.containerSize = f.readUint16BE();
			s.weight = f.readUint16BE();
		}
		if (item && findProperty(item, kPlayerType)) {
			s.score = f.readUint32BE();
			s.value2 = (int16)f.readUint16BE();
			s.size = (int16)f.readUint16BE();
			s.playerWeight = (int16)f.readUint16BE();
			s.carryFactor = (int16)f.readUint16BE();
		}
		if (item && findProperty(item, kUserFlagType)) {
			for (int16 &flag : s.flags)
				flag = (int16)f.readUint16BE();
			const uint32 flagItem = f.readUint32BE();
			s.flagItem = flagItem == kNoSavedItem ? 0 : (uint16)(flagItem + 1);
		}
		items.push_back(s);
	}
	Common::Array<uint16> variables;
	for (int i = 0; i < _numVars; i++)
		variables.push_back(f.readUint16BE());
	// The loops above take their lengths from the game and not from the save, so a single test
	// after them is enough.
	if (f.ioFailed())
		return warnLoadFailed();
	Common::Array<uint16> parents;
	for (const SavedItem &item : items)
		parents.push_back(item.parent);
	if (!savedParentsEnd(parents, false))
		return false;

	// From here on the game changes and nothing may fail any more; a new check belongs above this
	// line. The old events go first, or they would run beside the restored ones.
	_noInventoryRefresh = true;
	killAllTimeEvents();
	const uint32 now = currentSeconds();
	for (uint i = 0; i < eventTimes.size(); i++) {
		// Due times come back as due times: an event already overdue runs
		// at once.
		const uint32 timeout = eventTimes[i] > now ? eventTimes[i] - now : 0;
		// addTimeEvent gets 16 bits: a wait of 70000 seconds is held at 65535, where the bare cast
		// would leave 4464.
		addTimeEvent((uint16)MIN<uint32>(timeout, 0xFFFF), eventIds[i]);
	}
	for (uint i = 1; i < _itemArrayInited; i++) {
		Item *item = _itemArray[i];
		if (!item)
			continue;
		const SavedItem &s = items[i - 1];
		setItemParent(item, derefItem(s.parent));
		item->state = s.state;
		item->classBits = s.classBits;
		if (ObjectPropertyE1 *o = static_cast<ObjectPropertyE1 *>(findProperty(item, kObjectType))) {
			o->containerSize = s.containerSize;
			o->weight = s.weight;
		}
		if (PlayerProperty *p = static_cast<PlayerProperty *>(findProperty(item, kPlayerType))) {
			p->score = s.score;
			p->value2 = s.value2;
			p->size = s.size;
			p->weight = s.playerWeight;
			p->carryFactor = s.carryFactor;
		}
		if (UserFlagProperty *u = static_cast<UserFlagProperty *>(findProperty(item, kUserFlagType))) {
			memcpy(u->flagValues, s.flags, sizeof(u->flagValues));
			u->flagItem = s.flagItem;
		}
	}
	for (int i = 0; i < _numVars; i++)
		writeVariable(i, variables[i]);
	_noInventoryRefresh = false;
	return true;
}

namespace {

// What a later game's save says of one item.
struct SavedLaterItem {
	uint16 parent, next;
	int16 state;
	uint16 classBits;
	uint16 exitStates;
	Common::Array<uint16> grid;
	uint32 attributeBits;
	// Indexed by attribute bit, not by the place in the object's own params, which is worked out
	// when the values are applied.
	int16 params[kObjectParamCount];
	int16 flags[4];
};

} // End of anonymous namespace

bool AGOSEngine::readLaterSave(Common::SeekableReadStream &f, bool restartMode) {
	const bool elvira2 = getGameType() == kGameTypeElvira2;
	// For these games the restart file starts right at the item count; for Simon and the Feeble
	// Files it has a caption to skip, like an ordinary save.
	const bool noCaptionOnRestart = elvira2 || getGameType() == kGameTypeWaxworks || getGameType() == kGameTypePuzzlePack;
	Common::Array<uint32> eventTimes;
	Common::Array<uint16> eventIds;
	if (!readSaveHead(f, !(restartMode && noCaptionOnRestart), eventTimes, eventIds))
		return false;
	Common::Array<SavedLaterItem> items;
	for (uint i = 1; i < _itemArrayInited; i++) {
		SavedLaterItem s;
		// The fields are cleared one by one because the struct contains an Array, which a memset
		// over the whole would destroy.
		s.next = 0;
		s.exitStates = 0;
		s.attributeBits = 0;
		memset(s.params, 0, sizeof(s.params));
		memset(s.flags, 0, sizeof(s.flags));
		Item *item = _itemArray[i];
		if (elvira2) {
			const uint32 parent = f.readUint32BE();
			s.parent = parent == kNoSavedItem ? 0 : (uint16)(parent + 1);
		} else {
			s.parent = f.readUint16BE();
			s.next = f.readUint16BE();
		}
		if (s.parent >= _itemArraySize) {
			warning("loadGame: item %d lies in item %u, which does not exist", i, s.parent);
			return false;
		}
		s.state = (int16)f.readUint16BE();
		s.classBits = f.readUint16BE();
		if (item && findProperty(item, kRoomType))
			s.exitStates = f.readUint16BE();
		if (item && elvira2) {
			if (SuperRoomProperty *g = static_cast<SuperRoomProperty *>(findProperty(item, kSuperRoomType))) {
				for (uint32 n = 0; n < (uint16)g->exitCount && !f.ioFailed(); n++)
					s.grid.push_back(f.readUint16BE());
			}
		}
		if (item && findProperty(item, kObjectType)) {
			s.attributeBits = f.readUint32BE();
			for (uint bit = 1; bit < kObjectParamCount; bit++) {
				if (s.attributeBits & (1u << bit))
					s.params[bit] = (int16)f.readUint16BE();
			}
		}
		if (item && findProperty(item, kUserFlagType)) {
			for (int16 &flag : s.flags)
				flag = (int16)f.readUint16BE();
		}
		// Tested per item here, because the attribute bits just read decide how much of the record
		// follows.
		if (f.ioFailed())
			return warnLoadFailed();
		items.push_back(s);
	}
	Common::Array<uint16> variables;
	for (int i = 0; i < _numVars; i++)
		variables.push_back(f.readUint16BE());
	Common::Array<uint16> stored;
	for (int i = 0; i < _itemStoreSize; i++) {
		if (elvira2) {
			const uint32 saved = f.readUint32BE();
			stored.push_back(saved == kNoSavedItem ? 0 : (uint16)(saved + 1));
		} else {
			stored.push_back(f.readUint16BE());
		}
	}
	Common::Array<uint16> bitFlags;
	for (int i = 0; i < _bitFlagWords; i++)
		bitFlags.push_back(f.readUint16BE());
	// Starts from the present value, so the games whose saves lack this word keep theirs.
	int16 superRoomIndex = _superRoomIndex;
	if (elvira2 || getGameType() == kGameTypeWaxworks)
		superRoomIndex = (int16)f.readUint16BE();
	if (f.ioFailed())
		return warnLoadFailed();
	Common::Array<uint16> parents;
	for (const SavedLaterItem &item : items)
		parents.push_back(item.parent);
	if (!savedParentsEnd(parents, true))
		return false;

	_noInventoryRefresh = true;
	killAllTimeEvents();
	const uint32 now = currentSeconds();
	for (uint i = 0; i < eventTimes.size(); i++) {
		// The Feeble Files keep the seconds to go; the others the due time.
		const uint32 timeout = getGameType() == kGameTypeFeeble ? eventTimes[i] : (eventTimes[i] > now ? eventTimes[i] - now : 0);
		addTimeEvent((uint16)MIN<uint32>(timeout, 0xFFFF), eventIds[i]);
	}
	for (uint i = 1; i < _itemArrayInited; i++) {
		Item *item = _itemArray[i];
		if (!item)
			continue;
		const SavedLaterItem &s = items[i - 1];
		Item *parent = derefItem(s.parent);
		if (parent || s.parent == 0) {
			setItemParent(item, parent);
		} else {
			// A room not loaded yet: the links wait for it as they were saved.
			moveItemSilently(item, nullptr);
			item->parent = s.parent;
			item->next = s.next;
		}
		item->state = s.state;
		item->classBits = s.classBits;
		if (RoomProperty *r = static_cast<RoomProperty *>(findProperty(item, kRoomType)))
			r->exitStates = s.exitStates;
		if (SuperRoomProperty *g = elvira2 ? static_cast<SuperRoomProperty *>(findProperty(item, kSuperRoomType)) : nullptr) {
			for (uint n = 0; n < s.grid.size() && n < g->exitCount; n++)
				g->exits[n] = s.grid[n];
		}
		if (ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(item, kObjectType))) {
			o->attributeBits = s.attributeBits;
			for (uint bit = 1; bit < kObjectParamCount; bit++) {
				if (s.attributeBits & (1u << bit))
					o->params[getObjectParamOffset(o, 1u << bit)] = s.params[bit];
			}
		}
		if (UserFlagProperty *u = static_cast<UserFlagProperty *>(findProperty(item, kUserFlagType)))
			memcpy(u->flagValues, s.flags, sizeof(s.flags));
	}
	for (int i = 0; i < _numVars; i++)
		writeVariable(i, variables[i]);
	for (uint i = 0; i < stored.size() && i < _storedItems.size(); i++)
		_storedItems[i] = derefItem(stored[i]);
	for (int i = 0; i < _bitFlagWords; i++)
		*bitFlagWord(i) = bitFlags[i];
	_superRoomIndex = superRoomIndex;
	_noInventoryRefresh = false;
	return true;
}

// The request is cleared on every path, so it is carried out once, whether it worked, failed or
// was refused. After a failed load the display is left alone, because the game has not changed.
void AGOSEngine::runQuickSaveLoad() {
	if (getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack || (getFeatures() & kFeatureDemo)) {
		_quickRequest = 0;
		return;
	}
	const Common::String name = saveFileName(_quickSlot);
	if (_quickRequest == kQuickSave) {
		if (saveGame(_quickSlot, _quickSaveName.c_str())) {
			GUI::TimedMessageDialog dialog(Common::String("Successfully saved game state in file:\n\n") + name, kQuickSaveMessageMillis);
			dialog.runModal();
		} else {
			showSaveFailure(name);
		}
	} else if (_quickRequest == kQuickLoad) {
		if (!loadGame(name.c_str(), false)) {
			GUI::MessageDialog dialog(Common::String("Failed to load game state to file:\n\n") + name, "OK");
			dialog.runModal();
		} else {
			restoreDisplayAfterLoad();
		}
	}
	_quickRequest = 0;
}

void AGOSEngine::restoreDisplayAfterLoad() {
	for (const AfterLoadSteps &game : kAfterLoad) {
		if (game.gameType != getGameType())
			continue;
		// The steps run in table order. A subroutine that is not found, or an inventory window
		// that is not open, is passed over and the rest still run.
		for (const AfterLoadStep *step = game.steps; step->action != kEndOfSteps; step++) {
			switch (step->action) {
			case kRunSubroutine:
				if (Subroutine *sub = getSubroutineByID(step->value))
					runSubroutine(sub);
				break;
			case kSetFlag:
				changeBitFlag(step->value, 1);
				break;
			case kClearFlag:
				changeBitFlag(step->value, 0);
				break;
			case kRedrawInventory:
				if (_windowTable[step->value])
					drawIconArray(step->value, playerItem(), 0, 0);
				break;
			default:
				break;
			}
		}
	}
}

} // End of namespace AGOS
