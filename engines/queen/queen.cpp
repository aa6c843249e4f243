/*
 * Connects the engine to the plugin system, builds the game's subsystems, runs the frame loop, and
 * saves and restores the state they share. init creates the subsystems, Resource first because
 * others are built from its language, platform and release kind; go then repeats runMainLoopPass
 * until a quit is requested. A saved game is a short header followed by a flat run of 16-bit
 * big-endian values without field marks. saveStateSize, saveGame and loadGame must therefore agree
 * on the number and order of those values, and a change to one needs the same change in the
 * others.
 */
#include "engines/queen/queen.h"

#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/game.h"
#include "common/savefile.h"
#include "common/stream.h"
#include "common/system.h"
#include "common/util.h"
#include "sound/mixer.h"
#include "engines/queen/actionscene.h"
#include "engines/queen/bankman.h"
#include "engines/queen/command.h"
#include "engines/queen/debug.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"
#include "engines/queen/walk.h"

#include <stdio.h>
#include <string.h>

namespace Queen {

namespace {

const char *const kGameId = "queen";
const char *const kGameDescription = "Zizare vo ved Erudid Evizi";

GameList gameList() {
	GameList games;
	games.push_back(GameDescriptor(kGameId, kGameDescription));
	return games;
}

// An id that doesn't match, letter case aside, gives an empty descriptor.
GameDescriptor findGame(const char *gameid) {
	if (Common::String(kGameId).equalsIgnoreCase(gameid))
		return GameDescriptor(kGameId, kGameDescription);
	return GameDescriptor();
}

// The order of the tests matters, because a demo or interview also carries the floppy or talkie
// flag. "PE100" is both GF_FLOPPY and GF_DEMO and has to come out as "Demo".
const char *releaseKind(const DetectedGameVersion &version) {
	if (version.features & GF_DEMO)
		return "Demo";
	if (version.features & GF_INTERVIEW)
		return "Interview";
	if (version.features & GF_FLOPPY)
		return "Floppy";
	if (version.features & GF_TALKIE)
		return "Talkie";
	return 0;
}

// Looks for a first data file by name and lets Resource identify it from its contents or size. A
// file that can't be opened or identified is skipped, and the first one identified ends the
// search, so the list holds at most one game.
GameList detectGames(const FilesystemNodeList &fslist) {
	GameList detectedGames;
	for (uint i = 0; i < fslist.size(); ++i) {
		const FilesystemNode &node = fslist[i];
		if (node.isDirectory())
			continue;
		Common::String name = node.name();
		if (!name.equalsIgnoreCase("queen.1") && !name.equalsIgnoreCase("queen.1c"))
			continue;
		Common::File dataFile;
		if (!dataFile.open(node))
			continue;
		DetectedGameVersion version;
		if (Resource::identifyRelease(&version, &dataFile)) {
			GameDescriptor dg(kGameId, kGameDescription, version.language, version.platform);
			dg.updateDescription(releaseKind(version));
			detectedGames.push_back(dg);
			break;
		}
	}
	return detectedGames;
}

// Only constructs the engine. The game's data files are opened later, when init creates the
// Resource.
PluginError createEngine(OSystem *syst, Engine **engine) {
	assert(engine);
	*engine = new QueenEngine(syst);
	return kPluginNoError;
}

} // End of anonymous namespace

EnginePluginRecord *registerPlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = kGameDescription;
	record->_copyright = "Zivezez Queen engine";
	record->_qf = findGame;
	record->_ef = createEngine;
	record->_df = detectGames;
	record->_games = gameList();
	return record;
}

// The subsystem pointers stay null until init, so methods that use them must not run earlier. The
// destructor copes with an engine that was never initialised, as deleting a null pointer does
// nothing.
QueenEngine::QueenEngine(OSystem *syst)
	: Engine(syst), _talkSpeed(12), _subtitles(true), _quit(false), _lastSaveTime(0), _lastUpdateTime(0),
	  _actionScene(0), _bankMan(0), _command(0), _debugger(0), _display(0), _graphics(0), _grid(0),
	  _input(0), _logic(0), _resource(0), _sound(0), _walk(0) {
}

QueenEngine::~QueenEngine() {
	delete _actionScene;
	delete _resource;
	delete _bankMan;
	delete _command;
	delete _debugger;
	delete _display;
	delete _graphics;
	delete _grid;
	delete _input;
	delete _logic;
	delete _sound;
	delete _walk;
}

GUI::Debugger *QueenEngine::getDebugger() {
	return _debugger;
}

// A cutaway blocks saving only while it runs; a demo or interview blocks it for good. The same
// test also guards quick loading and the "save_slot" load in go.
bool QueenEngine::saveAllowed() const {
	return !_input->cutawayRunning() && !_resource->isDemo() && !_resource->isInterview();
}

namespace {

// Cursor writes and reads over the state block, big-endian 16-bit values.
void putBE16(byte *&p, uint16 v) {
	WRITE_BE_UINT16(p, v);
	p += 2;
}

uint16 getBE16(const byte *&p) {
	uint16 v = READ_BE_UINT16(p);
	p += 2;
	return v;
}

// How many 16-bit values one record of each table takes in the state block. Each must match the
// number of putBE16 calls per record in saveGame and of getBE16 calls in loadGame.
const uint32 kObjectValues = 8, kItemValues = 5, kWalkOffValues = 3, kDescriptionValues = 4;

} // End of anonymous namespace

// Slot 7 gives "queen.s07". The autosave's name does not begin with "queen.s", the prefix
// listSaves searches for, so it stays out of that list.
Common::String QueenEngine::saveFileName(uint16 slot) {
	if (slot == SLOT_AUTOSAVE)
		return "queen.asd";
	char name[20];
	snprintf(name, sizeof(name), "queen.s%02d", slot);
	return name;
}

// Counts the values saveGame writes, in the same order, then turns them into bytes. saveGame uses
// the result to refuse tables that are too big, loadGame to reject a block of any other length.
// Version 0 lacks the puzzle attempt count and the object descriptions: with 10 descriptions it is
// 41 values, or 82 bytes, shorter.
uint32 QueenEngine::saveStateSize(uint32 version) const {
	uint32 values = 1;  // the action scene's play state
	for (int room = 1; room <= _grid->numRooms(); ++room)
		values += 8 * _grid->areaMax(room);
	// Four inventory items, Joe's x and y, and the current room.
	values += 4 + 2 + 1;
	values += kObjectValues * _logic->numObjects();
	values += kItemValues * _logic->numItems();
	// Each talk record is one flag and four values.
	values += GAME_STATE_COUNT + 5 * TALK_SELECTED_COUNT;
	values += kWalkOffValues * _logic->numWalkOffs();
	values += 1;  // Joe's facing
	if (version != 0)
		values += 1 + kDescriptionValues * _logic->numObjectDescriptions();
	values += 1;  // the last song
	return values * 2;
}

// Builds the whole state block in memory, then writes the header and the block. It does not ask
// saveAllowed itself; runFrame does that before calling.
bool QueenEngine::saveGame(uint16 slot, const char *description) {
	debug(3, "Saving game to slot %d", slot);
	const Common::String name = saveFileName(slot);
	// The player asked for any save but the autosave, which must not stop
	// the game with a box every period: that one only warns.
	const bool playersSave = slot != SLOT_AUTOSAVE;
	// The block's size follows from the tables alone: tables too big for it
	// are refused before the old file is touched.
	if (saveStateSize(SAVESTATE_CUR_VER) >= SAVESTATE_MAX_SIZE) {
		warning("The game's tables need %u bytes of state, more than a saved game holds; game not saved", saveStateSize(SAVESTATE_CUR_VER));
		if (playersSave)
			showSaveFailure(name);
		return false;
	}
	// Having no save file manager is handled like a file that can't be opened.
	Common::OutSaveFile *file = _saveFileManager ? _saveFileManager->openForSaving(name.c_str()) : 0;
	if (!file) {
		warning("Can't create file '%s', game not saved", name.c_str());
		if (playersSave)
			showSaveFailure(name);
		return false;
	}

	byte *buf = new byte[SAVESTATE_MAX_SIZE];
	byte *p = buf;
	_actionScene->saveState(p);

	// The grid writes through a stream, which leaves p where it was, so the loop below moves p on
	// by 16 bytes, eight values, per area. The 2 taken off the stream's size is the action scene's
	// value already written.
	Common::MemoryWriteStream areas(p, SAVESTATE_MAX_SIZE - 2);
	_grid->saveState(&areas);
	for (int room = 1; room <= _grid->numRooms(); ++room)
		p += 16 * _grid->areaMax(room);

	for (int i = 0; i < 4; ++i)
		putBE16(p, _logic->inventoryItem(i));
	// The position comes from Joe's bob on the screen, while loadGame hands it to the logic's
	// joePos.
	const Bob *joe = _graphics->bob(0);
	putBE16(p, joe->x);
	putBE16(p, joe->y);
	putBE16(p, _logic->currentRoom());
	for (int i = 1; i <= _logic->numObjects(); ++i) {
		const ObjectData *o = _logic->objectData(i);
		putBE16(p, o->name);
		putBE16(p, o->x);
		putBE16(p, o->y);
		putBE16(p, o->description);
		putBE16(p, o->entryObj);
		putBE16(p, o->room);
		putBE16(p, o->state);
		putBE16(p, o->image);
	}
	for (int i = 1; i <= _logic->numItems(); ++i) {
		const ItemData *it = _logic->itemData(i);
		putBE16(p, it->name);
		putBE16(p, it->description);
		putBE16(p, it->state);
		putBE16(p, it->frame);
		putBE16(p, it->refusalDescription);
	}
	for (int i = 0; i < GAME_STATE_COUNT; ++i)
		putBE16(p, _logic->gameState(i));
	for (int i = 0; i < TALK_SELECTED_COUNT; ++i) {
		const TalkSelected *t = _logic->talkSelected(i);
		putBE16(p, t->hasTalkedTo ? 1 : 0);
		for (int j = 0; j < 4; ++j)
			putBE16(p, t->values[j]);
	}
	for (int i = 1; i <= _logic->numWalkOffs(); ++i) {
		const WalkOffData *w = _logic->walkOffData(i);
		putBE16(p, w->entryObj);
		putBE16(p, w->x);
		putBE16(p, w->y);
	}
	putBE16(p, _logic->joeFacing());
	// From here to the last description is the part that version 0 blocks do not have.
	putBE16(p, _logic->puzzleAttemptCount());
	for (int i = 1; i <= _logic->numObjectDescriptions(); ++i) {
		const ObjectDescription *d = _logic->objectDescription(i);
		putBE16(p, d->object);
		putBE16(p, d->type);
		putBE16(p, d->endDescription);
		putBE16(p, d->lastShown);
	}
	_sound->saveState(p);

	const uint32 dataSize = p - buf;
	// The limit itself is excluded because loadGame turns away a block of SAVESTATE_MAX_SIZE bytes
	// or more.
	assert(dataSize < SAVESTATE_MAX_SIZE);

	// The header is 48 bytes: tag, version, flags, block size and a 32-byte description.
	// readSaveHeader reads them back in this order.
	file->writeUint32BE(MKTAG('Q', 'N', 'D', 'L'));
	file->writeUint32BE(SAVESTATE_CUR_VER);
	file->writeUint32BE(0);
	file->writeUint32BE(dataSize);
	// Clearing the buffer and copying at most 31 characters keeps a closing zero and gives unused
	// bytes a fixed value. A null description is stored as an empty one.
	char desc[32];
	memset(desc, 0, sizeof(desc));
	if (description)
		strncpy(desc, description, sizeof(desc) - 1);
	file->write(desc, sizeof(desc));
	file->write(buf, dataSize);
	file->finalize();
	// Asked only after finalize, so that an error met while the last data is written out counts as
	// well.
	const bool written = !file->ioFailed();
	delete[] buf;
	delete file;
	if (!written) {
		warning("Can't write file '%s'. (Disk full?)", name.c_str());
		if (playersSave)
			showSaveFailure(name);
	}
	return written;
}

// The caller must delete the returned file. An untagged file is still returned, so callers tell it
// by the zero dataSize and not by a null pointer.
Common::InSaveFile *QueenEngine::readSaveHeader(uint16 slot, SaveHeader *header) {
	memset(header, 0, sizeof(*header));
	if (!_saveFileManager)
		return 0;
	Common::InSaveFile *file = _saveFileManager->openForLoading(saveFileName(slot).c_str());
	if (!file)
		return 0;
	if (file->readUint32BE() == MKTAG('Q', 'N', 'D', 'L')) {
		header->version = file->readUint32BE();
		header->flags = file->readUint32BE();
		header->dataSize = file->readUint32BE();
		// A header that breaks off is cleared too, and then looks the same as a missing tag.
		if (file->read(header->description, sizeof(header->description)) != sizeof(header->description) || file->ioFailed())
			memset(header, 0, sizeof(*header));
		header->description[sizeof(header->description) - 1] = 0;
	}
	return file;
}

// Both arrays need SAVESTATE_MAX_SLOTS entries. Descriptions of unmarked slots are left as they
// were; a marked slot without a usable header gets an empty one.
void QueenEngine::listSaves(bool *marks, char descriptions[][32]) {
	if (!_saveFileManager)
		return;
	_saveFileManager->listSavefiles("queen.s", marks, SAVESTATE_MAX_SLOTS);
	for (int i = 0; i < SAVESTATE_MAX_SLOTS; ++i) {
		if (!marks[i])
			continue;
		SaveHeader header;
		Common::InSaveFile *file = readSaveHeader(i, &header);
		memcpy(descriptions[i], header.description, sizeof(header.description));
		delete file;
	}
}

// Reads the block into memory, checks its length and room number, and only then hands the values
// out in the order saveGame wrote them. Every refusal comes before the first change to the game.
void QueenEngine::loadGame(uint16 slot) {
	debug(3, "Loading game from slot %d", slot);
	SaveHeader header;
	Common::InSaveFile *file = readSaveHeader(slot, &header);
	if (!file)
		return;
	// Zero stands for a missing tag or a header cut short; such a file is passed over without a
	// warning.
	if (header.dataSize == 0) {
		delete file;
		return;
	}
	// No block this large was ever written, so it is not kept in memory: it
	// is only read through, to tell a file that ends early from a corrupted
	// one.
	if (header.dataSize >= SAVESTATE_MAX_SIZE) {
		byte chunk[1024];
		uint32 left = header.dataSize;
		while (left > 0) {
			// A read of zero bytes means the file has ended. One that claims 70000 bytes but holds
			// 5000 leaves 65000 over and is reported as a read error, not as corrupted.
			const uint32 n = file->read(chunk, MIN<uint32>(left, sizeof(chunk)));
			if (n == 0)
				break;
			left -= n;
		}
		if (left > 0 || file->ioFailed())
			warning("Error reading savegame file");
		else
			warning("Corrupted savegame file");
		delete file;
		return;
	}
	byte *buf = new byte[header.dataSize];
	if (file->read(buf, header.dataSize) != header.dataSize || file->ioFailed()) {
		warning("Error reading savegame file");
		delete[] buf;
		delete file;
		return;
	}
	delete file;
	// The block is checked whole before anything is applied, so that a bad
	// file never leaves the game half in one state and half in another.
	if (header.dataSize != saveStateSize(header.version)) {
		warning("Corrupted savegame file");
		delete[] buf;
		return;
	}

	const byte *p = buf;
	p += 2;  // the action scene's play state, taken once the block is known good

	// The areas follow the grid's own layout.
	const uint32 areaBytes = saveStateSize(header.version) - 2 * (1 + 4 + 2 + 1 + GAME_STATE_COUNT + 5 * TALK_SELECTED_COUNT + 1 + 1 +
		kObjectValues * _logic->numObjects() + kItemValues * _logic->numItems() + kWalkOffValues * _logic->numWalkOffs() +
		(header.version != 0 ? 1 + kDescriptionValues * _logic->numObjectDescriptions() : 0));
	// areaBytes is what remains after all other values are taken off, 16 bytes per area. The room
	// lies behind the areas, 8 bytes of inventory and 4 of Joe's position: with 40 areas that is
	// 640 + 12, or p + 652. It is read ahead because a bad room must be found before anything is
	// applied.
	const uint16 room = READ_BE_UINT16(p + areaBytes + 8 + 4);
	if (room < 1 || room > _logic->numRooms()) {
		warning("Corrupted savegame file");
		delete[] buf;
		return;
	}
	// A separate pointer to the block's first value, since p has already moved past it.
	byte *flag = buf;
	_actionScene->loadState(header.version, flag);
	Common::MemoryReadStream areas(p, areaBytes);
	_grid->loadState(&areas);
	p += areaBytes;

	for (int i = 0; i < 4; ++i)
		_logic->inventoryItem(i, getBE16(p));
	// Read in two statements because C++ does not fix the order in which call arguments are
	// evaluated; two reads inside the call could swap x and y.
	const uint16 joeX = getBE16(p);
	const uint16 joeY = getBE16(p);
	_logic->joePos(joeX, joeY);
	_logic->currentRoom(getBE16(p));
	for (int i = 1; i <= _logic->numObjects(); ++i) {
		ObjectData *o = _logic->objectData(i);
		// The int16 casts in these loops bring back negative values: -5 is stored as 0xFFFB, and
		// without the cast it would read as 65531.
		o->name = (int16)getBE16(p);
		o->x = getBE16(p);
		o->y = getBE16(p);
		o->description = getBE16(p);
		o->entryObj = (int16)getBE16(p);
		o->room = getBE16(p);
		o->state = getBE16(p);
		o->image = (int16)getBE16(p);
	}
	for (int i = 1; i <= _logic->numItems(); ++i) {
		ItemData *it = _logic->itemData(i);
		it->name = (int16)getBE16(p);
		it->description = getBE16(p);
		it->state = getBE16(p);
		it->frame = getBE16(p);
		it->refusalDescription = (int16)getBE16(p);
	}
	for (int i = 0; i < GAME_STATE_COUNT; ++i)
		_logic->gameState(i, (int16)getBE16(p));
	for (int i = 0; i < TALK_SELECTED_COUNT; ++i) {
		TalkSelected *t = _logic->talkSelected(i);
		t->hasTalkedTo = getBE16(p) != 0;
		for (int j = 0; j < 4; ++j)
			t->values[j] = (int16)getBE16(p);
	}
	for (int i = 1; i <= _logic->numWalkOffs(); ++i) {
		WalkOffData *w = _logic->walkOffData(i);
		w->entryObj = (int16)getBE16(p);
		w->x = getBE16(p);
		w->y = getBE16(p);
	}
	_logic->joeFacing(getBE16(p));
	// A version 0 block goes straight from Joe's facing to the last song. The attempt count and
	// descriptions then keep the values they had before loading.
	if (header.version != 0) {
		_logic->puzzleAttemptCount((uint8)(getBE16(p) & 0xFF));
		for (int i = 1; i <= _logic->numObjectDescriptions(); ++i) {
			ObjectDescription *d = _logic->objectDescription(i);
			d->object = getBE16(p);
			d->type = getBE16(p);
			d->endDescription = getBE16(p);
			d->lastShown = getBE16(p);
		}
	}
	// Gives a writable pointer to the place p has reached, as p itself points to const data.
	byte *sp = buf + (p - buf);
	_sound->loadState(header.version, sp);
	delete[] buf;
	// Comes last, when all the loaded values are in place.
	_logic->restoreAfterLoad();
}

// Must run before loadSettings, which reads these keys.
void QueenEngine::registerDefaults() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.registerDefault("talkspeed", 21);
	conf.registerDefault("subtitles", true);
	_subtitles = true;
}

// Needs _sound and _resource, so init calls it after both exist. The configuration stores mutes
// while the toggles take "on", hence the negations here and in storeSettings.
void QueenEngine::loadSettings() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	_sound->setVolume(conf.getInt("music_volume"));
	_sound->musicToggle(!conf.getBool("music_mute"));
	_sound->sfxToggle(!conf.getBool("sfx_mute"));
	_sound->speechToggle(!conf.getBool("speech_mute"));
	// Maps 0..255 to MIN_TEXT_SPEED..MAX_TEXT_SPEED, rounding to the nearest step. The default 21
	// gives (21 * 96 + 127) / 255 + 4 = 8 + 4 = 12, the constructor's value.
	_talkSpeed = (conf.getInt("talkspeed") * (MAX_TEXT_SPEED - MIN_TEXT_SPEED) + 255 / 2) / 255 + MIN_TEXT_SPEED;
	_subtitles = conf.getBool("subtitles");
	normaliseSettings();
}

// Clamps the text speed and settles speech before subtitles. The order counts: in a demo speech is
// switched off first, and that in turn forces subtitles on, so dialogue is never without both.
void QueenEngine::normaliseSettings() {
	if (_talkSpeed < MIN_TEXT_SPEED)
		_talkSpeed = MIN_TEXT_SPEED;
	else if (_talkSpeed > MAX_TEXT_SPEED)
		_talkSpeed = MAX_TEXT_SPEED;
	if (_sound->speechOn() && (_resource->isDemo() || _resource->isInterview()))
		_sound->speechToggle(false);
	if (!_sound->speechOn())
		_subtitles = true;
}

void QueenEngine::storeSettings() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("music_volume", _sound->getVolume());
	conf.set("music_mute", !_sound->musicOn());
	conf.set("sfx_mute", !_sound->sfxOn());
	// The reverse of the scaling in loadSettings: speed 12 gives (8 * 255 + 48) / 96 = 21, so the
	// default survives storing and loading unchanged.
	conf.set("talkspeed", ((_talkSpeed - MIN_TEXT_SPEED) * 255 + (MAX_TEXT_SPEED - MIN_TEXT_SPEED) / 2) / (MAX_TEXT_SPEED - MIN_TEXT_SPEED));
	conf.set("speech_mute", !_sound->speechOn());
	conf.set("subtitles", _subtitles);
	conf.writeConfigFile();
}

int QueenEngine::init() {
	_system->beginGFXTransaction();
	initCommonGraphics(false);
	_system->initSize(GAME_SCREEN_WIDTH, GAME_SCREEN_HEIGHT);
	_system->endGFXTransaction();

	_resource = new Resource();
	_actionScene = new ActionScene(this);
	_bankMan = new BankManager(_resource, _resource->getPlatform());
	_command = new Command(this);
	_debugger = new Debugger(this);
	_display = new Display(this, _system);
	_graphics = new Graphics(this);
	_grid = new Grid(this);
	_input = new Input(_resource->getLanguage(), _system);
	if (_resource->isDemo())
		_logic = new LogicDemo(this);
	else if (_resource->isInterview())
		_logic = new LogicInterview(this);
	else
		_logic = new LogicGame(this);

	// A mixer that isn't ready only causes a warning; the game still starts.
	if (_mixer && !_mixer->isReady())
		warning("Sound initialisation failed");
	if (_mixer) {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		_mixer->setVolumeForSoundType(Audio::SFX, conf.getInt("sfx_volume"));
		// Music stays at full level in the mixer because "music_volume" is applied through _sound
		// in loadSettings.
		_mixer->setVolumeForSoundType(Audio::Music, Audio::Mixer::kMaxMixerVolume);
	}
	_sound = Sound::makeSoundInstance(_mixer, this, _resource->getCompression());
	_walk = new Walk(this);

	registerDefaults();
	loadSettings();
	return 0;
}

// Draws and updates the scene, waits out the rest of the period, then handles keys, saves and
// player input.
void QueenEngine::runFrame(bool checkPlayerInput) {
	if (_debugger->isAttached())
		_debugger->onFrame();

	_graphics->update(_logic->currentRoom());
	_logic->frameHook();

	// The signed cast turns a late frame into a negative wait. With the last update at 5000, a
	// clock of 5030 waits 70 ms; at 5130 the result is -30 and the delay becomes 1 ms.
	int32 wait = (int32)(_lastUpdateTime + FRAME_PERIOD - _system->getMillis());
	_input->delay(wait > 0 ? wait : 1);
	_lastUpdateTime = _system->getMillis();

	if (!_resource->isInterview())
		_display->palCustomScroll(_logic->currentRoom());
	Bob *joe = _graphics->bob(0);
	_display->update(joe->active, joe->x, joe->y);

	_input->checkKeys();
	if (_input->debugger()) {
		_input->debuggerReset();
		_debugger->attach();
	}
	// While saving is not allowed (a cutaway runs) the requests stay pending.
	if (saveAllowed()) {
		if (_input->quickSave()) {
			_input->quickSaveReset();
			saveGame(SLOT_QUICKSAVE, "Quicksave");
		}
		if (_input->quickLoad()) {
			_input->quickLoadReset();
			loadGame(SLOT_QUICKSAVE);
		}
		if (isAutosaveDue(_lastSaveTime)) {
			saveGame(SLOT_AUTOSAVE, "Autosave");
			// Set whether or not the save succeeded, so a failing autosave is not tried again on
			// every frame.
			_lastSaveTime = _system->getMillis();
		}
	}

	// During a cutaway the player's commands are not polled and the idle screen blanking is held
	// off.
	if (!_input->cutawayRunning()) {
		if (checkPlayerInput)
			_command->pollInput();
		if (_input->idleTime() >= Input::IDLE_TIME_MAX)
			_display->blankScreen();
	}

	_sound->updateMusic();
}

// A pending room change goes before a pending action, and a normal frame runs only when there is
// neither.
void QueenEngine::runMainLoopPass() {
	if (_logic->newRoom() > 0) {
		_logic->frameHook();
		_logic->oldRoom(_logic->currentRoom());
		_logic->currentRoom(_logic->newRoom());
		_logic->enterNewRoom();
		_display->fullscreen(false);
		_display->requestFullRefresh();
		// Entering a room may itself request another one. The request is cleared only if it is
		// still for this room; otherwise the next pass carries it out.
		if (_logic->currentRoom() == _logic->newRoom())
			_logic->newRoom(0);
	} else if (_logic->joeWalk() == WALK_EXECUTE) {
		// Reset before the action runs, so that a new WALK_EXECUTE set by the action is kept for
		// the next pass.
		_logic->joeWalk(WALK_NORMAL);
		_command->executeCurrentAction();
	} else {
		_logic->joeWalk(WALK_NORMAL);
		runFrame(true);
	}
}

int QueenEngine::go() {
	// Tables that broke off leave the game nothing to show or answer: a
	// black screen for ever. Refused as a damaged entry table is.
	if (!_logic->tablesComplete())
		error("QUEEN.JAS has damaged tables");
	_logic->startGame();
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// Loaded after startGame, so the saved state replaces the fresh one.
	if (conf.hasKey("save_slot") && saveAllowed())
		loadGame(conf.getInt("save_slot"));
	// Starting the clocks here keeps the time spent on starting and loading out of the first
	// frame's wait and the autosave period.
	_lastSaveTime = _lastUpdateTime = _system->getMillis();
	_quit = false;
	// The flag is looked at between passes, so the pass in which quitting is requested runs to its
	// end.
	while (!_quit)
		runMainLoopPass();
	return 0;
}

} // End of namespace Queen
