// Saved games: the whole game state in one file, the slot chooser and the
// save and restore dialogs.

#include "common/array.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/savefile.h"
#include "common/util.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "engines/agi/menu.h"
#include "engines/agi/picture.h"
#include "engines/agi/sprite.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Agi {

namespace {

// The description's 31 bytes include its terminator. The last first slot follows from the other
// two limits: with 12 lines shown, a list starting at 88 ends at slot 99.
enum {
	kSaveVersion = 3,
	kDescriptionSize = 31,
	kGameIdSize = kGameIdLength,
	kViewEntrySize = 33,
	kLogEntrySize = 15,
	kVisibleSlots = 12,
	kLastFirstSlot = 88,
	kHighestSlot = 99
};

// The scroll bar's thumb, as a line of the slot list (0 and 11 hold the
// arrows): it moves from line 1 to 10 as the first slot goes from 0 to 88.
int slotThumbLine(int firstSlot) {
	if (firstSlot == 0)
		return 1;
	if (firstSlot == kLastFirstSlot)
		return 10;
	return MIN(8 * firstSlot / 87 + 2, 9);
}

// Collects the save in memory, so that saveGame can hand the file over in a single write.
class SaveWriter {
public:
	// Only the low eight bits are kept, so a field that can exceed 255 has to go through u16.
	void u8(int v) {
		const byte b = (byte)v;
		_bytes.appendGrowing(&b, 1);
	}
	// The high byte goes first whatever the machine's byte order. A negative value keeps its low
	// 16 bits, so -1 is stored as FF FF.
	void u16(int v) {
		u8((v >> 8) & 0xFF);
		u8(v & 0xFF);
	}
	void raw(const void *p, uint32 n) { _bytes.appendGrowing((const byte *)p, n); }
	const byte *data() const { return _bytes.begin(); }
	uint32 size() const { return _bytes.size(); }

private:
	// A save is written a byte at a time.
	Common::Array<byte> _bytes;
};

// Reads from a whole file in memory; past the end everything reads 0 and
// the reader remembers that it ran out.
class SaveReader {
public:
	// The reader borrows the data and does not free it: the array behind it must outlive the
	// reader and must not grow meanwhile.
	SaveReader(const byte *data, uint32 size) : _data(data), _size(size), _pos(0), _short(false) {}
	int u8() {
		if (_pos >= _size) {
			// The mark is not reset, so a caller may read many fields in a row and ask isShort
			// once at the end.
			_short = true;
			return 0;
		}
		return _data[_pos++];
	}
	int s16() { return (int16)(uint16)((u8() << 8) | u8()); }
	void raw(void *p, uint32 n) {
		byte *b = (byte *)p;
		for (uint32 i = 0; i < n; i++)
			b[i] = (byte)u8();
	}
	bool isShort() const { return _short; }

private:
	const byte *_data;
	uint32 _size;
	uint32 _pos;
	bool _short;
};

// The stored form of a screen object, in its field order.
void writeViewEntry(SaveWriter &w, const ViewTableEntry &v) {
	// The order and widths here are the file format and must match readViewEntry line for line. An
	// entry takes 33 bytes, and its pointers to view data are not stored, as they mean nothing in
	// another run.
	w.u8(v.stepInterval);
	w.u8(v.stepCountdown);
	w.u8(v.entry);
	w.u16(v.xPos);
	w.u16(v.yPos);
	w.u8(v.currentView);
	w.u8(v.currentLoop);
	w.u8(v.numLoops);
	w.u8(v.currentCel);
	w.u8(v.numCels);
	w.u16(v.prevX);
	w.u16(v.prevY);
	w.u16(v.xSize);
	w.u16(v.ySize);
	w.u8(v.stepSize);
	w.u8(v.cycleInterval);
	w.u8(v.cycleCountdown);
	w.u8(v.direction);
	w.u8(v.motion);
	w.u8(v.cycle);
	w.u8(v.priority);
	w.u16(v.flags);
	w.u8(v.motionArg1);
	w.u8(v.motionArg2);
	w.u8(v.motionArg3);
	w.u8(v.motionArg4);
}

void readViewEntry(SaveReader &r, ViewTableEntry &v) {
	// Clearing the entry first leaves its pointers null until applySaveImage sets the view again.
	memset(&v, 0, sizeof(v));
	v.stepInterval = (uint8)r.u8();
	v.stepCountdown = (uint8)r.u8();
	v.entry = (uint8)r.u8();
	v.xPos = (int16)r.s16();
	v.yPos = (int16)r.s16();
	v.currentView = (uint8)r.u8();
	v.currentLoop = (uint8)r.u8();
	v.numLoops = (uint8)r.u8();
	v.currentCel = (uint8)r.u8();
	v.numCels = (uint8)r.u8();
	v.prevX = (int16)r.s16();
	v.prevY = (int16)r.s16();
	v.xSize = (int16)r.s16();
	v.ySize = (int16)r.s16();
	v.stepSize = (uint8)r.u8();
	v.cycleInterval = (uint8)r.u8();
	v.cycleCountdown = (uint8)r.u8();
	v.direction = (uint8)r.u8();
	v.motion = (uint8)r.u8();
	v.cycle = (uint8)r.u8();
	v.priority = (uint8)r.u8();
	// The cast back to unsigned keeps the top flag bit, which s16 returns as a sign.
	v.flags = (uint16)r.s16();
	v.motionArg1 = (uint8)r.u8();
	v.motionArg2 = (uint8)r.u8();
	v.motionArg3 = (uint8)r.u8();
	v.motionArg4 = (uint8)r.u8();
}

// Everything a saved game holds, read and checked before any of it
// replaces the running game.
struct SaveImage {
	int state;
	char id[kGameIdSize + 1];
	uint8 flags[32];
	uint8 vars[256];
	// The horizon is fields[0], and the 14 values of the array in saveGame follow as 1 to 14.
	// applySaveImage picks them by index, so all three places must change together.
	int fields[15];
	uint8 priTable[kPictureHeight];
	int gfxMode;
	char cursorChar;
	int colorFg, colorBg;
	int numObjects;
	Common::Array<int> objectLocations;
	char strings[kMaxStrings][kMaxStringLen];
	uint8 logicFlags[256];
	int logicStart[256], logicCurrent[256];
	uint8 picFlags[256], viewFlags[256], soundFlags[256];
	ViewTableEntry viewTable[kMaxViewTable];
	Common::Array<DrawingLogEntry> log;
	int agipal;
};

} // End of anonymous namespace

// The layout written here has to stay in step with loadGame, and a change to it calls for a new
// kSaveVersion. Failing to open the file and failing to write it both return errBadFileOpen.
int AgiEngine::saveGame(const char *fileName, const char *description) {
	debugChannel(3, kDebugLevelMain | kDebugLevelSavegame, "AgiEngine::saveGame(%s, %s)", fileName, description);
	Common::OutSaveFile *out = _saveFileManager ? _saveFileManager->openForSaving(fileName) : nullptr;
	if (!out) {
		warning("Can't create file '%s', game not saved", fileName);
		return errBadFileOpen;
	}

	SaveWriter w;
	w.raw("AGI:", 4);
	char desc[kDescriptionSize];
	// Zeroing the buffer and copying at most 30 characters ensures a terminator, and puts no
	// leftover stack bytes in the file.
	memset(desc, 0, sizeof(desc));
	strncpy(desc, description, kDescriptionSize - 1);
	w.raw(desc, kDescriptionSize);
	debugChannel(3, kDebugLevelSavegame, "Writing save game version (%d)", kSaveVersion);
	w.u8(kSaveVersion);
	debugChannel(3, kDebugLevelSavegame, "Writing game state (%d)", _game.state);
	w.u8(_game.state);
	char id[kGameIdSize];
	memcpy(id, "gameIDX", kGameIdSize);
	// The id may fill its field without a terminator, hence the bounded length. Bytes past a
	// shorter id keep the filler, which does no harm because loadGame compares only up to the
	// terminator.
	size_t idLength = strnlen(_game.id, kGameIdSize);
	memcpy(id, _game.id, idLength);
	if (idLength < kGameIdSize)
		id[idLength] = 0;
	w.raw(id, kGameIdSize);
	debugChannel(3, kDebugLevelSavegame, "Writing game id (%s, %s)", id, _game.id);
	w.raw(_game.flags, 32);
	w.raw(_game.vars, 256);
	w.u16((int8)(_game.horizon & 0xFF));
	const int fields[] = { _game.lineStatus, _game.lineUserInput, _game.lineMinPrint, _game.inputMode, _game.lognum,
		                   _game.playerControl, _game.quitProgNow, _game.statusLine, _game.clockEnabled,
		                   _game.exitAllLogics, _game.pictureShown, _game.hasPrompt, _game.gameFlags,
		                   _game.inputEnabled };
	for (int f : fields)
		w.u16(f);
	w.raw(_game.priTable, kPictureHeight);
	w.u16(_game.gfxMode);
	w.u8(_game.cursorChar);
	w.u16(_game.colorFg);
	w.u16(_game.colorBg);
	// The count goes ahead of the locations because the reader has no other way to know how many
	// follow.
	w.u16(_game.numObjects);
	for (int i = 0; i < _game.numObjects; i++)
		w.u16(_objects[i].location);
	w.raw(_game.strings, kMaxStrings * kMaxStringLen);
	// The logics are stored interleaved, five bytes each: the flags and two positions. The three
	// resource kinds after them are plain runs of flag bytes.
	for (int i = 0; i < kMaxDirs; i++) {
		w.u8(_game.dirLogic[i].flags);
		w.u16(_game.logics[i].startIP);
		w.u16(_game.logics[i].currentIP);
	}
	for (int i = 0; i < kMaxDirs; i++)
		w.u8(_game.dirPic[i].flags);
	for (int i = 0; i < kMaxDirs; i++)
		w.u8(_game.dirView[i].flags);
	for (int i = 0; i < kMaxDirs; i++)
		w.u8(_game.dirSound[i].flags);
	for (int i = 0; i < kMaxViewTable; i++)
		writeViewEntry(w, _game.viewTable[i]);
	// An entry is a type byte and seven 16-bit values. A type of 0 ends the list in the file, so
	// no logged drawing may use that type.
	for (int i = 0; i < _drawingLogCount; i++) {
		w.u8(_drawingLog[i].type);
		for (int k = 0; k < 7; k++)
			w.u16(_drawingLog[i].p[k]);
	}
	w.u8(0);
	w.u16(_gfx->agipalFileNumber());

	out->write(w.data(), w.size());
	out->finalize();
	// The result is asked for after finalize and before the delete, since an error may show up
	// only when buffered data is flushed, and the stream is gone afterwards.
	const bool failed = out->ioFailed();
	delete out;
	debugChannel(3, kDebugLevelSavegame, "Closed %s", fileName);
	if (failed) {
		warning("Can't write file '%s'. (Disk full?)", fileName);
		return errBadFileOpen;
	}
	debugChannel(3, kDebugLevelSavegame, "Saved game %s in file %s", description, fileName);
	return errOK;
}

// Works in two stages. The whole file is read and parsed into a SaveImage, and any refusal returns
// before the running game has changed; only then does applySaveImage replace the state.
int AgiEngine::loadGame(const char *fileName, bool checkId) {
	debugChannel(3, kDebugLevelMain | kDebugLevelSavegame, "AgiEngine::loadGame(%s)", fileName);
	Common::InSaveFile *in = _saveFileManager ? _saveFileManager->openForLoading(fileName) : nullptr;
	if (!in) {
		warning("Can't open file '%s', game not loaded", fileName);
		return errBadFileOpen;
	}
	Common::Array<byte> data;
	byte chunk[4096];
	for (;;) {
		// A read that does not fill the chunk marks the end. A file of exactly 8192 bytes
		// therefore takes three reads, the last one returning nothing.
		uint32 got = in->read(chunk, sizeof(chunk));
		data.appendGrowing(chunk, got);
		// The file itself bounds the drawing log: it is read to its end.
		if (got < sizeof(chunk))
			break;
	}
	delete in;
	debugChannel(3, kDebugLevelSavegame, "Closed %s", fileName);

	SaveReader r(data.begin(), data.size());
	char tag[4];
	r.raw(tag, 4);
	// An empty file is refused here as well, since the reader hands out zeros for the tag.
	if (memcmp(tag, "AGI:", 4) != 0) {
		warning("This doesn't appear to be an AGI savegame, game not restored");
		return errBadFileOpen;
	}
	debugChannel(3, kDebugLevelSavegame, "Has AGI flag, good start");
	char description[kDescriptionSize + 1];
	r.raw(description, kDescriptionSize);
	description[kDescriptionSize] = 0;
	debugChannel(3, kDebugLevelSavegame, "Description is: %s", description);
	const int version = r.u8();
	if (version != kSaveVersion)
		warning("Old save game version (%d, current version is %d). Will try and read anyway, but don't be surprised if bad things happen",
		        version, kSaveVersion);

	SaveImage *img = new SaveImage();
	img->state = r.u8();
	r.raw(img->id, kGameIdSize);
	img->id[kGameIdSize] = 0;
	// The comparison stops at the first terminator or after kGameIdSize characters, so it works
	// for ids with and without one.
	if (checkId && strncmp(img->id, _game.id, kGameIdSize) != 0) {
		char running[kGameIdSize + 1];
		memcpy(running, _game.id, kGameIdSize);
		running[kGameIdSize] = 0;
		warning("This save seems to be from a different AGI game (save from %s, running %s), not loaded", img->id, running);
		delete img;
		return errBadFileOpen;
	}
	r.raw(img->flags, 32);
	r.raw(img->vars, 256);
	for (int &f : img->fields)
		f = r.s16();
	r.raw(img->priTable, kPictureHeight);
	img->gfxMode = r.s16();
	img->cursorChar = (char)r.u8();
	img->colorFg = r.s16();
	img->colorBg = r.s16();
	img->numObjects = r.s16();
	// A negative count holds no locations; the game is left with none.
	if (img->numObjects < 0) {
		warning("Saved game %s holds %d objects; read as 0", fileName, img->numObjects);
		img->numObjects = 0;
	}
	// A count the file cannot hold leaves it short, which refuses it below.
	for (int i = 0; i < img->numObjects && !r.isShort(); i++)
		img->objectLocations.push_back(r.s16());
	r.raw(img->strings, kMaxStrings * kMaxStringLen);
	for (int i = 0; i < kMaxDirs; i++) {
		img->logicFlags[i] = (uint8)r.u8();
		img->logicStart[i] = r.s16();
		img->logicCurrent[i] = r.s16();
	}
	r.raw(img->picFlags, 256);
	r.raw(img->viewFlags, 256);
	r.raw(img->soundFlags, 256);
	for (int i = 0; i < kMaxViewTable; i++)
		readViewEntry(r, img->viewTable[i]);
	for (;;) {
		int type = r.u8();
		// Past the end u8 gives 0, so this loop finishes even when the closing zero is cut off;
		// the check after it then refuses the file.
		if (type == 0 || r.isShort())
			break;
		DrawingLogEntry e;
		e.type = (uint8)type;
		for (int k = 0; k < 7; k++)
			e.p[k] = (int16)r.s16();
		img->log.push_back(e);
	}
	// Versions up to 2 are taken to end before this field and get 0, which loads no palette.
	img->agipal = version > 2 ? r.s16() : 0;
	// One check covers all the reads above, because the reader remembers running out.
	if (r.isShort()) {
		warning("Saved game %s is cut short, game not restored", fileName);
		delete img;
		return errBadFileOpen;
	}
	applySaveImage(img);
	delete img;
	return errOK;
}

// The parameter is untyped because SaveImage lives in this file's anonymous namespace, where a
// header cannot name it. The argument must be a complete SaveImage, and the caller keeps
// ownership.
void AgiEngine::applySaveImage(void *image) {
	SaveImage *img = (SaveImage *)image;
	_game.state = img->state;
	memcpy(_game.flags, img->flags, 32);
	memcpy(_game.vars, img->vars, 256);
	const int *f = img->fields;
	_game.horizon = f[0];
	_game.lineStatus = f[1];
	_game.lineUserInput = f[2];
	_game.lineMinPrint = f[3];
	// Half-typed input is not part of a save, so the line typed before the restore is dropped
	// here.
	memset(_game.inputBuffer, 0, sizeof(_game.inputBuffer));
	memset(_game.echoBuffer, 0, sizeof(_game.echoBuffer));
	_game.cursorPos = 0;
	_game.keypress = 0;
	_game.inputMode = f[4];
	// Only the low byte is kept, which limits the logic number to 0 to 255.
	_game.lognum = f[5] & 0xFF;
	_game.playerControl = f[6];
	_game.quitProgNow = f[7];
	_game.statusLine = f[8];
	_game.clockEnabled = f[9];
	_game.exitAllLogics = f[10];
	_game.pictureShown = f[11];
	_game.hasPrompt = f[12];
	_game.gameFlags = f[13];
	_game.inputEnabled = f[14];
	memcpy(_game.priTable, img->priTable, kPictureHeight);
	if (_game.hasWindow)
		closeWindow();
	_game.msgBoxTicks = 0;
	_game.block.active = 0;
	_game.gfxMode = img->gfxMode;
	_game.cursorChar = img->cursorChar;
	_game.colorFg = img->colorFg;
	_game.colorBg = img->colorBg;
	if (img->numObjects != _game.numObjects)
		warning("Saved game holds %d objects, the game %d", img->numObjects, _game.numObjects);
	// The save's count rules; objects the game's own table lacks are added
	// without a name, and those it has beyond the count keep their names
	// for a later restore.
	if (_objects.size() < (uint)img->numObjects)
		_objects.resize(img->numObjects);
	_game.numObjects = img->numObjects;
	for (int i = 0; i < _game.numObjects; i++)
		setObjectLocation(i, img->objectLocations[i]);
	clearControllers();
	memcpy(_game.strings, img->strings, kMaxStrings * kMaxStringLen);

	// Both branches are needed: what the save had loaded is brought in, and what it had not is
	// unloaded, so that the loaded set matches the save.
	for (int i = 0; i < kMaxDirs; i++) {
		if (img->logicFlags[i] & kResLoaded)
			loadGameResource(kResourceLogic, i);
		else
			unloadGameResource(kResourceLogic, i);
		// The stored positions are checked after loading because they are measured against the
		// size of the code now in memory. With a size of 100, position 50 is kept, while 0 or 100
		// becomes 2.
		AgiLogic &logic = _game.logics[i];
		// Positions outside the code restart the logic instead.
		logic.startIP = (img->logicStart[i] >= 2 && img->logicStart[i] < logic.size) ? img->logicStart[i] : 2;
		logic.currentIP = (img->logicCurrent[i] >= 2 && img->logicCurrent[i] < logic.size) ? img->logicCurrent[i] : 2;
	}
	const struct {
		int type;
		const uint8 *flags;
	} kinds[] = { { kResourcePicture, img->picFlags }, { kResourceView, img->viewFlags }, { kResourceSound, img->soundFlags } };
	for (const auto &k : kinds) {
		for (int i = 0; i < kMaxDirs; i++) {
			if (k.flags[i] & kResLoaded)
				loadGameResource(k.type, i);
			else
				unloadGameResource(k.type, i);
		}
	}

	for (int i = 0; i < kMaxViewTable; i++) {
		ViewTableEntry &v = _game.viewTable[i];
		// This copy brings in null pointers, so an entry that leaves the loop early has no view
		// data and is tidied up by the loop further down.
		v = img->viewTable[i];
		const int view = v.currentView;
		if (_game.dirView[view].offset == kNoOffset)
			continue;
		// An object may use a view whose flag was not set in the save, so it is loaded on demand.
		if (!(_game.dirView[view].flags & kResLoaded))
			loadGameResource(kResourceView, view);
		if (!(_game.dirView[view].flags & kResLoaded))
			continue;
		// Loop and cel numbers the view lacks fall back to the first.
		const uint8 loop = v.currentLoop, cel = v.currentCel;
		// The order matters: the loop is checked against numLoops once the view is set, and the
		// cel against numCels once the loop is set. The wanted numbers were copied beforehand
		// because these calls work on the same entry. With 4 loops, a stored loop of 5 becomes 0.
		setView(&v, view);
		setLoop(&v, loop < v.numLoops ? loop : 0);
		setCel(&v, cel < v.numCels ? cel : 0);
		v.prevCelData = v.celData;
		v.sprite = nullptr;
	}
	// Objects whose view could not be set again keep no references.
	for (int i = 0; i < kMaxViewTable; i++) {
		ViewTableEntry &v = _game.viewTable[i];
		if (!v.viewData) {
			v.loopData = nullptr;
			v.celData = v.prevCelData = nullptr;
			v.sprite = nullptr;
			v.flags &= ~fDrawn;
		}
	}

	_sprites->eraseBoth();
	_gfx->clearScreen(0);
	drawStatusLine();
	// The replay reads the list in the image, so emptying the engine's own log first loses
	// nothing.
	clearDrawingLog();
	for (uint i = 0; i < img->log.size(); i++) {
		replayDrawing(img->log[i]);
	}
	// A palette the game does not have is a damaged save, not a reason to
	// end the game.
	if (img->agipal) {
		char name[16];
		// A number of 101 gives the name pal.101. The value comes from 16 bits, so the text fits
		// the buffer with room to spare.
		snprintf(name, sizeof(name), "pal.%d", img->agipal);
		if (Common::File::exists(name))
			_gfx->loadAgipalPalette(img->agipal);
		else
			warning("Saved game names palette file %s, which the game does not have", name);
	}

	// This has to follow the copy of the saved flags above, which would overwrite it. The prompt
	// mark cleared next likewise overrides the stored value.
	setFlag(fRestoreJustRan, 1);
	_game.hasPrompt = 0;
	freeParsedWords();
	_sprites->eraseBoth();
	_sprites->blitBoth();
	_sprites->commitBoth();
	// The replay has left the drawings in the picture buffer; this brings them to the screen with
	// the sprites already blitted in.
	_picture->showPicture();
	_gfx->flushUpdateArea();
}

const char *AgiEngine::makeSaveFileName(int line) {
	static char name[300];
	snprintf(name, sizeof(name), "%s.%.3d", _target.c_str(), _firstSlot + line);
	return name;
}

// The caller's buffer must hold 40 bytes, because the memset below clears that many. A slot
// without a file gives the placeholder or an empty text, as showEmpty asks.
void AgiEngine::readSlotDescription(int line, char *description, bool showEmpty) {
	const char *fileName = makeSaveFileName(line);
	debugChannel(4, kDebugLevelSavegame, "Current game id is %s", _game.id);
	Common::InSaveFile *in = _saveFileManager ? _saveFileManager->openForLoading(fileName) : nullptr;
	if (!in) {
		debugChannel(4, kDebugLevelSavegame, "File %s does not exist", fileName);
		strcpy(description, showEmpty ? "        (empty slot)" : "");
		return;
	}
	char tag[4];
	if (in->read(tag, 4) != 4 || memcmp(tag, "AGI:", 4) != 0) {
		warning("This doesn't appear to be an AGI savegame");
		strcpy(description, "(corrupt file)");
	} else {
		// Clearing first means that a file ending inside the description still yields a terminated
		// text.
		memset(description, 0, 40);
		in->read(description, kDescriptionSize);
		description[kDescriptionSize - 1] = 0;
	}
	delete in;
}

void AgiEngine::drawSlotList(char descriptions[][40], int active) {
	for (int i = 0; i < kVisibleSlots; i++) {
		char line[64];
		// The precision cuts a long description and the width pads a short one, so each row is 34
		// characters and fully covers what was drawn there before.
		snprintf(line, sizeof(line), "[%2d. %-28.28s]", _firstSlot + i, descriptions[i]);
		const bool on = i == active;
		printTextAt(line, 0, 16, 8 * (7 + i), 37, on ? 15 : 0, on ? 0 : 15, false, true);
	}
	// The scroll bar: arrows at the ends, greyed cells between, the thumb.
	const int column = 37;
	for (int row = 8; row <= 17; row++)
		_gfx->drawChar(8 * column, 8 * row, ' ', 15, 7, true);
	_gfx->drawChar(8 * column, 8 * 7, '^', 8, 7, false);
	_gfx->drawChar(8 * column, 8 * 18, 'v', 8, 7, false);
	_gfx->drawChar(8 * column, 8 * (7 + slotThumbLine(_firstSlot)), ' ', 0, 0, false);
	_gfx->flushUpdateArea();
}

// Returns the chosen line, 0 to 11, or -1 for none; the slot itself is _firstSlot plus that line.
// It draws into a window the caller has opened, and closes that window on the way out. _firstSlot
// outlives the call, so the list reopens where it was left.
int AgiEngine::selectSlot() {
	static const char kOk[] = "  OK  ";
	static const char kCancel[] = "Cancel";
	char descriptions[kVisibleSlots][40];
	for (int i = 0; i < kVisibleSlots; i++)
		readSlotDescription(i, descriptions[i], true);
	_gfx->drawButton(88, 160, kOk, false, false, 0, 15);
	_gfx->drawButton(184, 160, kCancel, false, false, 0, 15);
	_allowSynthetic = 1;
	int active = 0, result = -2;
	// Descriptions are held per visible line, so each change of _firstSlot must be followed by a
	// reread, or the names would stand beside the wrong numbers.
	auto reread = [&]() {
		for (int i = 0; i < kVisibleSlots; i++)
			readSlotDescription(i, descriptions[i], true);
	};
	while (result == -2 && !_game.quitProgNow) {
		drawSlotList(descriptions, active);
		_gfx->waitForTick();
		int key = pollKeyboard();
		switch (key) {
		case KEY_ENTER:
			result = active;
			debugChannel(3, kDebugLevelSavegame, "Button pressed: %d", active);
			break;
		case KEY_ESCAPE:
			result = -1;
			break;
		case KEY_UP:
			if (active > 0) {
				active--;
			} else if (_firstSlot > 0) {
				_firstSlot--;
				reread();
			}
			break;
		case KEY_DOWN:
			if (active < kVisibleSlots - 1) {
				// The highlight moves first, and the list scrolls only when the highlight is on
				// the last line. The test below lets _firstSlot go from 87 to 88 and no further.
				active++;
			} else if (_firstSlot + kVisibleSlots <= kHighestSlot) {
				_firstSlot++;
				reread();
			}
			break;
		case KEY_UP_RIGHT:  // page up
			// Paging stops at the ends: 15 goes to 3 and 5 goes to 0. The other way, 80 goes to 88
			// rather than 92.
			_firstSlot = _firstSlot > kVisibleSlots ? _firstSlot - kVisibleSlots : 0;
			reread();
			break;
		case KEY_DOWN_RIGHT:  // page down
			_firstSlot = _firstSlot + kVisibleSlots < kLastFirstSlot ? _firstSlot + kVisibleSlots : kLastFirstSlot;
			reread();
			break;
		case WHEEL_UP:
			if (_firstSlot > 0) {
				_firstSlot--;
				reread();
			}
			break;
		case WHEEL_DOWN:
			if (_firstSlot < kLastFirstSlot) {
				_firstSlot++;
				reread();
			}
			break;
		case BUTTON_LEFT: {
			if (_gfx->isMouseOverButton(88, 160, kOk)) {
				result = active;
				debugChannel(3, kDebugLevelSavegame, "Button pressed: %d", active);
				break;
			}
			if (_gfx->isMouseOverButton(184, 160, kCancel)) {
				result = -1;
				break;
			}
			if (_mouse.x <= 15)
				break;
			const int line = (_mouse.y - 1) / 8 - 7;
			if (_mouse.x <= 288) {
				if (line >= 0 && line < kVisibleSlots)
					active = line;
			} else if (_mouse.x >= 296 && _mouse.x <= 304) {
				// Taps beyond the bar's ends still lie above or below the thumb.
				const int thumb = slotThumbLine(_firstSlot);
				if (line == 0)
					queueKey(KEY_UP);
				else if (line == kVisibleSlots - 1)
					queueKey(KEY_DOWN);
				else if (line < thumb)
					queueKey(KEY_UP_RIGHT);
				else if (line > thumb)
					queueKey(KEY_DOWN_RIGHT);
			}
			break;
		}
		default:
			_gfx->flushUpdateArea();
			break;
		}
	}
	// The loop also ends when the game is quitting, which counts as a cancel.
	if (result == -2)
		result = -1;
	closeWindow();
	_allowSynthetic = 0;
	return result;
}

// Erases the sprites and stops the sound before the window opens. Cancelling is not an error and
// returns errOK, while a failed load passes its code on.
int AgiEngine::restoreGameDialog() {
	_sprites->eraseBoth();
	stopSound();
	openWindow(8, 24, 312, 176);
	printTextAt("Select a game which you wish to\nrestore:", 0, 16, 32, 37, 0, 15, false, true);
	int line = selectSlot();
	if (line < 0) {
		showMessageAndWait("Game NOT restored.");
		return errOK;
	}
	int result = loadGame(makeSaveFileName(line), true);
	if (result == errOK) {
		showMessageAndWait("Game restored.");
		// Set after loadGame, because applying the save overwrites this field with the stored
		// value.
		_game.exitAllLogics = 1;
		enableAllMenuItems();
		return errOK;
	}
	showMessageAndWait("Error restoring game.");
	return result;
}

// Runs through slot, description and confirmation, and returns errOK however it ends: the message
// box is what tells the player whether the save worked.
int AgiEngine::saveGameDialog() {
	// The typed text lands in game string 24, replacing what it held. Its 28 characters match the
	// column width of the slot list and fit the file's description field.
	enum { kDescriptionString = 24, kDescriptionLength = 28 };
	openWindow(8, 24, 312, 176);
	printTextAt("Select a slot in which you wish to\nsave the game:", 0, 16, 32, 37, 0, 15, false, true);
	int line = selectSlot();
	if (line < 0)
		return errOK;
	const int slot = _firstSlot + line;
	char fileName[300];
	// Copied out because readSlotDescription below calls makeSaveFileName again and reuses its
	// static buffer.
	strncpy(fileName, makeSaveFileName(line), sizeof(fileName) - 1);
	fileName[sizeof(fileName) - 1] = 0;

	openWindow(8, 64, 312, 104);
	printTextAt("Enter a description for this game:", 0, 16, 72, 37, 0, 15, false, true);
	_gfx->fillRect(24, 87, 296, 96, 0);
	_gfx->copyToDisplay(24, 87, 296, 96);
	// Entry starts before the present description is fed in as key presses, so the player can edit
	// the old text instead of typing it anew.
	beginGetString(2, 11, kDescriptionLength, kDescriptionString);
	char present[40];
	readSlotDescription(line, present, false);
	// The description is typed in the game's own text colours; only the
	// cursor behind the present description stands out white on black.
	for (int i = 0; present[i] && i < kDescriptionLength; i++)
		handleGetStringKey((uint8)present[i]);
	_gfx->drawCharAtCell(2 + _getStringPos + 1, 11, (uint8)_game.cursorChar, 15, 0);
	// The game cycle itself handles the typing; the loop ends once the input mode changes or the
	// game is quitting.
	while (_game.inputMode == kInputGetString && !_game.quitProgNow)
		runCycle();
	closeWindow();

	char description[kMaxStringLen + 1];
	memcpy(description, _game.strings[kDescriptionString], kMaxStringLen);
	// The string may fill its whole slot without a terminator, hence the extra byte.
	description[kMaxStringLen] = 0;
	char question[200];
	snprintf(question, sizeof(question), "Are you sure you want to save the game described as:\n\n%s\n\nin slot %d?\n\n\n",
	         description, slot);
	static const char *const kButtons[] = { "Do as I say!", "I regret" };
	// The result is the index of the button, so anything but the first leaves the file untouched.
	if (chooseFromBox(question, kButtons, 2) == 0) {
		debugChannel(3, kDebugLevelSavegame, "file is [%s]", fileName);
		showMessageAndWait(saveGame(fileName, description) == errOK ? "Game saved." : "Game NOT saved.");
	} else {
		showMessageAndWait("Game NOT saved.");
	}
	return errOK;
}

int AgiEngine::quickSave() {
	// A quick save is silent when it works; one that failed is told, or
	// the player would go on trusting a save that is not there.
	if (saveGame(makeSaveFileName(0), "Default savegame") != errOK)
		showMessageAndWait("Game NOT saved.");
	return errOK;
}

// Follows the steps of restoreGameDialog without the slot choice, but returns the load's result in
// both cases.
int AgiEngine::quickRestore() {
	_sprites->eraseBoth();
	stopSound();
	closeWindow();
	int result = loadGame(makeSaveFileName(0), true);
	if (result == errOK) {
		showMessageAndWait("Game restored.");
		_game.exitAllLogics = 1;
		enableAllMenuItems();
	} else {
		showMessageAndWait("Error restoring game.");
	}
	return result;
}

} // End of namespace Agi
