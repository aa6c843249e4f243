// Saved games of the first game: the state that is not in the data files,
// big-endian, in one file per slot.

#include "engines/kyra/kyra.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/savefile.h"
#include "common/stream.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/staticres.h"

#include <string.h>

namespace Kyra {

namespace {

// The description field is 30 characters and a closing zero. The end mark shares the two bytes of
// a room index, so no room can have the number 0xFFFF. In the size limit a room record counts as
// 75 bytes: 3 for index and name, then 6 for each of 12 places.
enum {
	kSaveVersion = 7,
	kDescriptionBytes = 31,
	kSavedTimers = 32,
	kEndOfRooms = 0xFFFF,
	// A save of the largest room table the file format can name.
	kMaxSaveFileSize = 8 * 1024 + 0xFFFF * 75,
	kLoadSound = 10,
	kHighestSoundBank = 5,
	kFlagAmuletShown = 0x2D,
	kFlagAmuletRecovering = 0xF1,
	kFirstJewelFlag = 0x55,
	kLastJewelFlag = 0x5A
};

// The game type field: which releases may load a file.
enum {
	// The values are single bits, which readSaveGame tests by mask against the running release.
	kTypeFloppy = 1,
	kTypeSpeech = 2,
	kTypeFMTowns = 4
};

// What a version of the file holds after the rooms.
struct SaveVersionLayout {
	uint32 version;
	bool gameType;
	bool lastMusic;
	int skippedBytes;
	bool soundBank;
};

// Indexed by the version number itself, so the rows must run without a gap from 0 to kSaveVersion.
// A new version needs its own row as well as a higher kSaveVersion, or readSaveGame looks past the
// table.
const SaveVersionLayout kSaveVersions[] = {
	{ 0, false, false, 0, false },
	{ 1, false, false, 0, false },
	{ 2, true, false, 0, false },
	{ 3, true, true, 0, false },
	{ 4, true, true, 5, false },
	{ 5, true, true, 0, false },
	{ 6, true, true, 0, false },
	{ 7, true, true, 0, true }
};

// One room record of a save.
struct SavedRoom {
	uint16 index;
	uint8 nameIndex;
	uint8 items[kRoomItemSlots];
	uint16 x[kRoomItemSlots];
	// The file gives the height 16 bits, of which the low 8 are kept. applySaveGame copies these
	// arrays with memcpy, so the element types must match those of Room.
	uint8 y[kRoomItemSlots];
	uint8 pending[kRoomItemSlots];
};

} // End of anonymous namespace

// Everything a save holds, read and checked before the game is touched.
struct SaveGameState {
	// One byte longer than the field, so a file whose 31 bytes hold no zero still gives a closed
	// string.
	char description[kDescriptionBytes + 1];
	Character characters[kCharacterCount];
	int16 marbleVaseItem;
	uint8 mouseItem;
	int8 birthstoneGems[4];
	int8 idolGems[3];
	int8 foyerItems[3];
	int8 cauldronState;
	int8 crystalState[2];
	uint16 brandonStatusBits;
	uint8 statusBit1StepPending;
	uint8 statusBit5StepPending;
	uint8 poisonColourMap[256];
	int16 brandonTint;
	uint8 poisonDeathCounter;
	uint16 brandonFormFrame;
	uint8 timerActive[kSavedTimers];
	int32 timerCountdown[kSavedTimers];
	// Milliseconds left until the next run. An absolute time would mean nothing on the clock of a
	// later session. 0 stands for a run that is due, past or not set.
	uint32 timerRemaining[kSavedTimers];
	uint32 flagBytes;
	byte flags[kGameFlagBytes];
	// In file order. When a room comes twice, the later record counts.
	Common::Array<SavedRoom> rooms;
	bool hasLastMusic;
	int16 lastMusic;
	bool hasSoundBank;
	uint8 soundBank;
};

// Writes the fields in the order readSaveGame takes them, in the layout of kSaveVersion. The
// result is false when the file can't be created or a write failed. While the game is quitting
// nothing is written and the result is true.
bool KyraEngine::saveGame(const char *fileName, const char *saveName) {
	debugChannel(9, kDebugMain, "KyraEngine::saveGame('%s', '%s')", fileName, saveName);
	if (_quitRequested)
		return true;
	Common::OutSaveFile *out = _saveFileManager ? _saveFileManager->openForSaving(fileName) : 0;
	if (!out) {
		warning("Can't create file '%s', game not saved", fileName);
		return false;
	}

	out->writeUint32BE(MKTAG('K', 'Y', 'R', 'A'));
	out->writeUint32BE(kSaveVersion);
	// The field has a fixed length: a name of 40 characters loses its last 10, and a short one is
	// padded with zeros.
	char description[kDescriptionBytes];
	memset(description, 0, sizeof(description));
	strncpy(description, saveName, kDescriptionBytes - 1);
	out->write(description, kDescriptionBytes);
	if (_flags.platform == Common::kPlatformFMTowns)
		out->writeUint32BE(kTypeFMTowns);
	else
		out->writeUint32BE(_flags.speech ? kTypeSpeech : kTypeFloppy);

	// Written member by member rather than as one block, so the padding and byte order of the
	// machine stay out of the file.
	for (const Character &c : _characterList) {
		out->writeUint16BE(c.sceneId);
		out->writeByte(c.height);
		out->writeByte(c.facing);
		out->writeUint16BE(c.animFrame);
		out->write(c.inventoryItems, sizeof(c.inventoryItems));
		out->writeSint16BE(c.x1);
		out->writeSint16BE(c.y1);
		out->writeSint16BE(c.x2);
		out->writeSint16BE(c.y2);
	}
	out->writeSint16BE(_marbleVaseItem);
	out->writeByte((uint8)_mouseItem);
	out->write(_birthstoneGemTable, sizeof(_birthstoneGemTable));
	out->write(_idolGemsTable, sizeof(_idolGemsTable));
	out->write(_foyerItemTable, sizeof(_foyerItemTable));
	out->writeSByte(_cauldronState);
	out->write(_crystalState, sizeof(_crystalState));
	out->writeUint16BE(_brandonStatusBits);
	out->writeByte(_statusBit1StepPending);
	out->writeByte(_statusBit5StepPending);
	out->write(_brandonPoisonColourMap, sizeof(_brandonPoisonColourMap));
	out->writeSint16BE(_brandonTint);
	out->writeByte((uint8)_poisonDeathCounter);
	out->writeUint16BE(_animator->_brandonFormFrame);

	// One reading of the clock serves the whole table, which keeps the timers' distances from each
	// other. With now at 4200, a next run at 5000 is stored as 800, and one at 4000 as 0 instead
	// of wrapping round to a huge number.
	const uint32 now = _system->getMillis();
	for (int i = 0; i < kSavedTimers; ++i) {
		const TimerState &t = _timers[i];
		out->writeByte(t.active);
		out->writeSint32BE(t.countdown);
		out->writeUint32BE(t.nextRun > now ? t.nextRun - now : 0);
	}
	out->writeUint32BE(kGameFlagBytes);
	out->write(_gameFlagBits, kGameFlagBytes);

	for (int r = 0; r < _roomTableSize; ++r) {
		const Room &room = _roomTable[r];
		out->writeUint16BE((uint16)r);
		out->writeByte(room.nameIndex);
		for (int place = 0; place < kRoomItemSlots; ++place) {
			out->writeByte(room.itemsTable[place]);
			out->writeUint16BE(room.itemsXPos[place]);
			out->writeUint16BE(room.itemsYPos[place]);
			out->writeByte(room.placePending[place]);
		}
	}
	out->writeUint16BE(kEndOfRooms);
	// From here on the fields depend on the version; this is the tail that the last row of
	// kSaveVersions describes.
	out->writeSint16BE(_lastScoreCommand);
	out->writeByte((uint8)_sfxBank);

	// The failure test has to follow finalize, since buffered bytes may reach the disk only there.
	// The stream is deleted on success and failure alike.
	out->finalize();
	const bool written = !out->ioFailed();
	if (!written)
		warning("Can't write file '%s'. (Disk full?)", fileName);
	else
		debug(1, "Saved game '%s.'", saveName);
	delete out;
	return written;
}

// Fills state and checks it against the limits of the running game without changing the game.
// After false, state may be half filled and must not be applied. Failed reads are not tested one
// by one: the stream keeps its error until the test in the room loop.
bool KyraEngine::readSaveGame(Common::SeekableReadStream &in, SaveGameState &state) {
	debugChannel(9, kDebugMain, "KyraEngine::readSaveGame(%p, %p)", (const void *)&in, (const void *)&state);
	if (in.readUint32BE() != MKTAG('K', 'Y', 'R', 'A')) {
		warning("No Kyrandia 1 savefile header");
		return false;
	}
	const uint32 version = in.readUint32BE();
	if (version > kSaveVersion) {
		warning("Savegame is not the right version (%d)", (int)version);
		return false;
	}
	const SaveVersionLayout &layout = kSaveVersions[version];
	in.read(state.description, kDescriptionBytes);
	state.description[kDescriptionBytes] = 0;

	if (!layout.gameType) {
		warning("Make sure your savefile was from this version! (too old savefile version to detect that)");
	} else {
		const uint32 type = in.readUint32BE();
		if ((type & kTypeFloppy) && _flags.speech) {
			warning("Can not load floppy savefile for this (non floppy) gameversion");
			return false;
		}
		if ((type & kTypeSpeech) && !_flags.speech) {
			warning("Can not load cdrom savefile for this (non cdrom) gameversion");
			return false;
		}
		if ((type & kTypeFMTowns) && _flags.platform != Common::kPlatformFMTowns) {
			warning("can not load FM-Towns savefile for this (non FM-Towns) gameversion");
			return false;
		}
	}

	// Same order and widths as in saveGame. All versions share this part, so it can't change
	// without a branch on the version.
	for (Character &c : state.characters) {
		c.sceneId = in.readUint16BE();
		c.height = in.readByte();
		c.facing = in.readByte();
		c.animFrame = in.readUint16BE();
		in.read(c.inventoryItems, sizeof(c.inventoryItems));
		c.x1 = in.readSint16BE();
		c.y1 = in.readSint16BE();
		c.x2 = in.readSint16BE();
		c.y2 = in.readSint16BE();
	}
	state.marbleVaseItem = in.readSint16BE();
	state.mouseItem = in.readByte();
	in.read(state.birthstoneGems, sizeof(state.birthstoneGems));
	in.read(state.idolGems, sizeof(state.idolGems));
	in.read(state.foyerItems, sizeof(state.foyerItems));
	state.cauldronState = in.readSByte();
	in.read(state.crystalState, sizeof(state.crystalState));
	state.brandonStatusBits = in.readUint16BE();
	state.statusBit1StepPending = in.readByte();
	state.statusBit5StepPending = in.readByte();
	in.read(state.poisonColourMap, sizeof(state.poisonColourMap));
	state.brandonTint = in.readSint16BE();
	state.poisonDeathCounter = in.readByte();
	state.brandonFormFrame = in.readUint16BE();
	for (int i = 0; i < kSavedTimers; ++i) {
		state.timerActive[i] = in.readByte();
		state.timerCountdown[i] = in.readSint32BE();
		state.timerRemaining[i] = in.readUint32BE();
	}
	state.flagBytes = in.readUint32BE();
	// Tested before the read, because the count from the file decides how much goes into the fixed
	// array.
	if (state.flagBytes > kGameFlagBytes) {
		warning("savefile holds %u flag bytes, more than the game's %d", state.flagBytes, (int)kGameFlagBytes);
		return false;
	}
	memset(state.flags, 0, sizeof(state.flags));
	in.read(state.flags, state.flagBytes);

	// The file's size bounds the records; the end mark must come.
	for (;;) {
		SavedRoom room;
		room.index = in.readUint16BE();
		// Without this test a file that ends before the mark could keep the loop running, as
		// nothing else here asks for the end of the data.
		if (in.ioFailed()) {
			warning("Load failed.");
			return false;
		}
		if (room.index == kEndOfRooms)
			break;
		if (room.index >= _roomTableSize) {
			warning("savefile names room %d of %d", room.index, _roomTableSize);
			return false;
		}
		room.nameIndex = in.readByte();
		for (int place = 0; place < kRoomItemSlots; ++place) {
			room.items[place] = in.readByte();
			room.x[place] = in.readUint16BE();
			room.y[place] = (uint8)in.readUint16BE();
			room.pending[place] = in.readByte();
			if (room.items[place] != 0xFF && room.items[place] >= kItemCount) {
				warning("savefile puts item %d into room %d", room.items[place], room.index);
				return false;
			}
		}
		state.rooms.push_back(room);
	}
	state.hasLastMusic = layout.lastMusic;
	state.lastMusic = layout.lastMusic ? in.readSint16BE() : -1;
	// The skip is a seek, which starts the stream afresh: a field cut short
	// before it must still fail the load.
	const bool cutShort = in.ioFailed();
	// Done even when there is nothing to skip, so cutShort matters for all versions and not just
	// for version 4.
	in.seek(layout.skippedBytes, SEEK_CUR);
	state.hasSoundBank = layout.soundBank;
	state.soundBank = layout.soundBank ? in.readByte() : 0;
	if (cutShort || in.ioFailed()) {
		warning("Load failed.");
		return false;
	}

	// What the rebuilt game could not go on with.
	if (state.mouseItem != 0xFF && state.mouseItem >= kItemCount) {
		warning("savefile puts item %d on the pointer", state.mouseItem);
		return false;
	}
	if (state.lastMusic != -1 && !snd_isWanderCommand(state.lastMusic)) {
		warning("savefile names the music %d", state.lastMusic);
		return false;
	}
	if (state.brandonFormFrame < kBrandonFormFirst || state.brandonFormFrame > kBrandonFormLast) {
		warning("savefile gives the special form frame %d", state.brandonFormFrame);
		return false;
	}
	const uint16 playerRoom = state.characters[0].sceneId;
	if (playerRoom >= _roomTableSize) {
		warning("savefile puts the player into room %d of %d", playerRoom, _roomTableSize);
		return false;
	}
	// The name to test is the one the room will have after loading: that of the running game,
	// unless a record of the file replaces it. roomName asserts the same limit when the room is
	// entered.
	int nameIndex = _roomTable[playerRoom].nameIndex;
	for (const SavedRoom &room : state.rooms)
		if (room.index == playerRoom)
			nameIndex = room.nameIndex;
	if (nameIndex >= _roomFilenameTableSize) {
		warning("savefile gives the player's room the name %d of %d", nameIndex, _roomFilenameTableSize);
		return false;
	}
	return true;
}

void KyraEngine::loadGame(const char *fileName) {
	debugChannel(9, kDebugMain, "KyraEngine::loadGame('%s')", fileName);
	Common::InSaveFile *file = _saveFileManager ? _saveFileManager->openForLoading(fileName) : 0;
	if (!file) {
		warning("Can't open file '%s', game not loaded", fileName);
		return;
	}
	// The whole file is read and checked first: a bad one leaves the
	// running game as it was.
	SaveGameState *state = new SaveGameState;
	// Limits the allocation; what lies beyond is not read. The buffer gets at least one byte, so
	// an empty file takes the same path.
	uint32 size = MIN<uint32>(file->size(), kMaxSaveFileSize);
	byte *data = new byte[size ? size : 1];
	size = file->read(data, size);
	const bool readFailed = file->ioFailed();
	delete file;
	bool ok = false;
	if (readFailed) {
		warning("Load failed.");
	} else {
		Common::MemoryReadStream in(data, size);
		ok = readSaveGame(in, *state);
	}
	delete[] data;
	if (ok)
		applySaveGame(*state);
	delete state;
}

// Expects a state that readSaveGame has accepted, as there is no way back from here. The saved
// values go in first, then the room is entered with them, and then the player is put back on the
// saved spot.
void KyraEngine::applySaveGame(const SaveGameState &state) {
	debugChannel(9, kDebugMain, "KyraEngine::applySaveGame(%p)", (const void *)&state);
	snd_playSoundEffect(kLoadSound);
	snd_playWanderScoreViaMap(0, 1);
	// The saved room is entered as if from nowhere: no walk out of the
	// room on the screen, whose archives go now.
	if (_flags.speech && _currentRoom != 0xFFFF) {
		// This must come before _currentRoom is cleared and before the room table is overwritten:
		// setupSceneResource unloads nothing when the room is 0xFFFF, and roomName needs the
		// nameIndex under which the archives were loaded.
		static const char *const kRoomArchives[] = { ".VRM", ".PAK", ".APK" };
		for (const char *ext : kRoomArchives)
			_res->unloadPakFile(Common::String(roomName(_currentRoom)) + ext);
	}
	// 0xFFFF matches no row of the leave walks or the sound bank changes, so enterNewScene takes
	// neither.
	_currentRoom = 0xFFFF;

	memcpy(_characterList, state.characters, sizeof(_characterList));
	// Entering the room moves the player to an entrance, so the saved position is kept aside until
	// that is done.
	const int16 playerX = _characterList[0].x1, playerY = _characterList[0].y1;
	// Only the low byte counts, taken as signed: 0x00FF and 0xFFFF both become -1, and 0x0012
	// becomes 18.
	_marbleVaseItem = (int8)(state.marbleVaseItem & 0xFF);
	_mouseItem = (int8)state.mouseItem;
	memcpy(_birthstoneGemTable, state.birthstoneGems, sizeof(_birthstoneGemTable));
	memcpy(_idolGemsTable, state.idolGems, sizeof(_idolGemsTable));
	memcpy(_foyerItemTable, state.foyerItems, sizeof(_foyerItemTable));
	_cauldronState = state.cauldronState;
	memcpy(_crystalState, state.crystalState, sizeof(_crystalState));
	_brandonStatusBits = state.brandonStatusBits;
	_statusBit1StepPending = state.statusBit1StepPending;
	_statusBit5StepPending = state.statusBit5StepPending;
	memcpy(_brandonPoisonColourMap, state.poisonColourMap, sizeof(_brandonPoisonColourMap));
	_brandonTint = state.brandonTint;
	_poisonDeathCounter = state.poisonDeathCounter;
	_animator->_brandonFormFrame = state.brandonFormFrame;

	const uint32 now = _system->getMillis();
	for (int i = 0; i < kSavedTimers; ++i) {
		_timers[i].active = state.timerActive[i];
		_timers[i].countdown = state.timerCountdown[i];
		// With 800 ms left and the clock at 10000 the next run is at 10800.
		_timers[i].nextRun = state.timerRemaining[i] ? now + state.timerRemaining[i] : 0;
	}
	_timersDue = 0;
	memset(_gameFlagBits, 0, sizeof(_gameFlagBits));
	memcpy(_gameFlagBits, state.flags, state.flagBytes);

	for (int r = 0; r < _roomTableSize; ++r) {
		Room &room = _roomTable[r];
		// Rooms the file doesn't name end up without items and keep the nameIndex they have in the
		// running game. 0xFF marks an empty place.
		memset(room.itemsTable, 0xFF, sizeof(room.itemsTable));
		memset(room.itemsXPos, 0xFF, sizeof(room.itemsXPos));
		memset(room.itemsYPos, 0xFF, sizeof(room.itemsYPos));
		memset(room.placePending, 0, sizeof(room.placePending));
	}
	for (const SavedRoom &saved : state.rooms) {
		Room &room = _roomTable[saved.index];
		room.nameIndex = saved.nameIndex;
		memcpy(room.itemsTable, saved.items, sizeof(room.itemsTable));
		memcpy(room.itemsXPos, saved.x, sizeof(room.itemsXPos));
		memcpy(room.itemsYPos, saved.y, sizeof(room.itemsYPos));
		memcpy(room.placePending, saved.pending, sizeof(room.placePending));
	}
	if (state.hasLastMusic) {
		_lastScoreCommand = state.lastMusic;
		if (state.lastMusic != -1)
			snd_playWanderScoreViaMap(state.lastMusic, 1);
	}
	if (state.hasSoundBank) {
		// A bank out of range falls back to 0 instead of failing the load. On FM-Towns it must be
		// loaded here, because entering from room 0xFFFF triggers no bank change.
		_sfxBank = state.soundBank > kHighestSoundBank ? 0 : state.soundBank;
		if (_flags.platform == Common::kPlatformFMTowns)
			_sound->loadSoundFile(_sfxBank);
	}

	// The screen is built again by entering the saved room.
	_screen->setScreenDisabled(true);
	loadMainScreen(8);
	if (queryGameFlag(kFlagAmuletShown)) {
		_screen->loadBitmap("AMULET3.CPS", 10, 10, 0);
		// The six flags from 0x55 to 0x5A stand for the jewels 0 to 5, so flag 0x57 draws jewel 2.
		// None is drawn while the recovering flag is set.
		if (!queryGameFlag(kFlagAmuletRecovering))
			for (int flag = kFirstJewelFlag; flag <= kLastJewelFlag; ++flag)
				if (queryGameFlag(flag))
					seq_createAmuletJewel(flag - kFirstJewelFlag, 10, 1, 1);
		_screen->copyRegion(0, 0, 0, 0, 320, 200, 10, 8);
		_screen->copyRegion(0, 0, 0, 0, 320, 200, 8, 0);
	}
	createMouseItem(_mouseItem);
	_animator->setBrandonAnimSeqSize(3, 48);
	drawInventorySlots(0);

	_animator->_drawingSuspended = 1;
	// The two zeros leave out the walks out and in. The last argument, 1, also leaves out script
	// function 5, the item update and the poison sequence.
	enterNewScene(_characterList[0].sceneId, _characterList[0].facing, 0, 0, 1);
	_characterList[0].x1 = playerX;
	_characterList[0].y1 = playerY;
	_animator->_drawingSuspended = 0;

	_animator->animRefreshNPC(0);
	_animator->restoreAllObjectBackground();
	_animator->preserveAnyChangedBackgrounds();
	_animator->prepDrawAllObjects();
	_animator->copyChangedObjectsForward(false);
	_screen->copyRegion(8, 8, 8, 8, 304, 128, 2, 0);
	_screen->setScreenDisabled(false);
	_screen->updateScreen();

	_mouseButtonDown = false;
	// Set after enterNewScene, which clears it. A walk that was under way when the load began sees
	// it in processSceneChange and stops instead of going on in the new room.
	_abortWalk = true;
	_walkingForClick = false;
	_system->warpMouse(_characterList[0].x1, _characterList[0].y1);
	debug(1, "Loaded savegame '%s.'", state.description);
	setWalkspeed((uint8)CLIP(Common::ConfigManager::instance().getInt("walkspeed"), 0, 4));
}

} // End of namespace Kyra
