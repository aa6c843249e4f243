/*
 * Detects the game, builds the engine's parts, picks a way into the game and then loops until a
 * quit is requested. The plugin functions find the variants in a folder and create the engine;
 * init must succeed before go, since the loop uses the parts init creates. A round of the loop
 * serves the console and one key, runs a game cycle unless paused, and draws the room. Input
 * passes through two slots of one event each, filled by pollInput and emptied by takeKey and
 * takeMouseEvent. Script variables come from a resource, so after expelling all resources the
 * persistent ones must be reopened before scripts run.
 */
#include "engines/sword2/sword2.h"

#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "common/events.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/system.h"
#include "engines/sword2/controls.h"
#include "engines/sword2/debug.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/header.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/maketext.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/router.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sound.h"
#include "sound/mixer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define ConfMan Common::ConfigManager::instance()

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/sword2";

// The presence of the file detectname marks a folder as holding the variant; gameid is the name
// matched against the configuration.
struct GameSettings {
	const char *gameid;
	const char *description;
	uint32 features;
	const char *detectname;
};

// One file can stand for two rows: players.clu marks both the full game and the demo, so detection
// reports both and the configured gameid decides which one runs.
const GameSettings kSword2Games[] = {
	{ "sword2", "Broken Sword 2: The Smoking Mirror", 0, "players.clu" },
	{ "sword2alt", "Broken Sword 2: The Smoking Mirror (alt)", 0, "r2ctlns.ocx" },
	{ "sword2demo", "Broken Sword 2: The Smoking Mirror (Demo)", GF_DEMO, "players.clu" },
};

// Searched below the game path, in this order.
const char *const kSearchDirectories[] = {
	"CLUSTERS/", "SWORD2/", "VIDEO/", "clusters/", "sword2/", "video/",
};

// The folder of a game whose data lies one level down.
const char *const kClusterDirectory = "clusters";

// The start scripts of a new game, run on the player.
const uint32 kStartScriptFull = 949;
const uint32 kStartScriptDemo = 19;
const uint32 kStartScriptNumber = 1;

// During play only presses are taken: left and right releases and the wheel
// are dropped.
const uint32 kPlayInputFilter = RD_LEFTBUTTONUP | RD_RIGHTBUTTONUP | RD_WHEELUP | RD_WHEELDOWN;

// Keys of the main loop and of the input poll.
const int kKeyConsole = 'd';
// Acted on in pollInput, together with Ctrl; the other keys here wait for handleKey.
const int kKeyFastMode = 'f';
const int kKeyPause = 'p';
const int kKeyCredits = 'c';

// Ties system events to the bits used both in the input filter and in the pending mouse event.
// Events without a row leave the mouse slot alone.
const struct {
	Common::EventType type;
	uint16 kind;
} kMouseEvents[] = {
	{ Common::kEventLeftButtonDown, RD_LEFTBUTTONDOWN },
	{ Common::kEventLeftButtonUp, RD_LEFTBUTTONUP },
	{ Common::kEventRightButtonDown, RD_RIGHTBUTTONDOWN },
	{ Common::kEventRightButtonUp, RD_RIGHTBUTTONUP },
	{ Common::kEventWheelUp, RD_WHEELUP },
	{ Common::kEventWheelDown, RD_WHEELDOWN },
};

// A location change runs a session or two of the new run list in the same
// cycle; run lists that keep replacing each other never end it.
const int kMaxSessionsPerCycle = 100;

const char *const kAwaitingStart = "AWAITING START COMMAND: (Enter 's 1' then 'q' to start from beginning)";

GameList pluginGameList() {
	GameList games;
	for (const GameSettings &g : kSword2Games)
		games.push_back(GameDescriptor(g.gameid, g.description));
	return games;
}

// Case does not matter in the id, and an unknown id yields a default descriptor.
GameDescriptor pluginFindGame(const char *gameid) {
	for (const GameSettings &g : kSword2Games)
		if (Common::String(gameid).equalsIgnoreCase(g.gameid))
			return GameDescriptor(g.gameid, g.description);
	return GameDescriptor();
}

// The rows whose detect file is among the files of the list.
void detectInList(const FilesystemNodeList &fslist, GameList &detected) {
	for (const GameSettings &g : kSword2Games) {
		for (FilesystemNodeList::const_iterator file = fslist.begin(); file != fslist.end(); ++file) {
			if (!file->isDirectory() && file->name().equalsIgnoreCase(g.detectname)) {
				detected.push_back(GameDescriptor(g.gameid, g.description));
				// One match is enough; going on could list the variant twice where two names
				// differ only in case.
				break;
			}
		}
	}
}

// The folder itself comes first, and a subfolder named "clusters" is entered only when nothing
// matched. The search calls itself, so a folder of that name further down is tried as well; the
// first one with a match ends it.
GameList pluginDetectGames(const FilesystemNodeList &fslist) {
	GameList detected;
	detectInList(fslist, detected);
	if (!detected.empty())
		return detected;

	// The data of some copies lies in a folder of its own, searched as the
	// game folder is.
	for (FilesystemNodeList::const_iterator file = fslist.begin(); file != fslist.end(); ++file) {
		if (!file->isDirectory() || !file->name().equalsIgnoreCase(kClusterDirectory))
			continue;
		FilesystemNodeList inner;
		if (!file->listDir(inner, FilesystemNode::kListAll))
			continue;
		detected = pluginDetectGames(inner);
		if (!detected.empty())
			break;
	}
	return detected;
}

// An unreadable path and a folder without the configured game give different errors, and *engine
// is written only on success.
PluginError pluginCreateInstance(OSystem *syst, Engine **engine) {
	if (!syst)
		error("Assertion failed syst (%s, %d)", kFile, __LINE__);
	if (!engine)
		error("Assertion failed engine (%s, %d)", kFile, __LINE__);
	FilesystemNodeList fslist;
	FilesystemNode dir(ConfMan.get("path"));
	if (!dir.listDir(fslist, FilesystemNode::kListAll))
		return kPluginInvalidPath;
	const GameList detected = pluginDetectGames(fslist);
	const Common::String gameid = ConfMan.get("gameid");
	for (uint i = 0; i < detected.size(); i++) {
		if (detected[i].gameid() == gameid) {
			*engine = new Sword2Engine(syst);
			return kPluginNoError;
		}
	}
	return kPluginNoGameData;
}

} // End of anonymous namespace

// The record passes to the caller, as nothing here keeps it. Its function pointers allow lookup,
// detection and creation without knowledge of the engine class.
EnginePluginRecord *registerPlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = "Broken Sword 2";
	record->_copyright = "Broken Sword 2 (C) Revolution Software";
	record->_qf = pluginFindGame;
	record->_ef = pluginCreateInstance;
	record->_df = pluginDetectGames;
	record->_games = pluginGameList();
	return record;
}

Sword2Engine::Sword2Engine(OSystem *syst)
	: Engine(syst), _speedFactor(1), _inputFilter(0), _gameFlags(0), _memory(nullptr), _resman(nullptr),
	  _screen(nullptr), _textRenderer(nullptr), _mouse(nullptr), _sound(nullptr), _logic(nullptr), _debugger(nullptr), _traceSfx(false), _cycleCount(0), _paused(false),
	  _renderLevelLowered(false), _quitRequested(false), _totalStartups(0), _totalScreenManagers(0), _currentScreenManager(0) {
	memset(_pausedPalette, 0, sizeof(_pausedPalette));
	_random.setSeed(_system->getMillis());
	// The list has each folder in upper and lower case, for file systems that tell the two apart.
	for (const char *dir : kSearchDirectories)
		Common::File::addDefaultDirectory(_gamePath + dir);
	// The files cannot tell the demo from the full game, so the flag follows the configured id.
	if (ConfMan.get("gameid").equalsIgnoreCase("sword2demo"))
		_gameFlags = GF_DEMO;
	_bootParam = ConfMan.getInt("boot_param");
	// -1 means that no slot was asked for, which init tests before anything else about starting.
	_saveSlot = ConfMan.hasKey("save_slot") ? ConfMan.getInt("save_slot") : -1;
	_subtitlesOn = false;
	_pendingMouse.pending = false;
	_pendingMouse.buttons = 0;
	_pendingKey.pending = false;
	_pendingKey.ascii = 0;
	_pendingKey.keycode = 0;
	_pendingKey.modifiers = 0;
	memset(_startList, 0, sizeof(_startList));
}

// The logic was handed a pointer into a resource, so it goes before the resource manager; the
// memory manager is last.
Sword2Engine::~Sword2Engine() {
	delete _debugger;
	delete _sound;
	delete _textRenderer;
	delete _screen;
	delete _mouse;
	delete _logic;
	delete _resman;
	delete _memory;
}

GUI::Debugger *Sword2Engine::getDebugger() {
	return _debugger;
}

// Either source of a quit counts, and the event manager may be null.
bool Sword2Engine::shouldQuit() const {
	return _quitRequested || (_eventManager && _eventManager->shouldQuit());
}

// Returns 1 when the resource index cannot be loaded, otherwise 0. The order of creation matters:
// sound, mouse and screen must exist before applySettings, which uses them without a null test.
int Sword2Engine::init() {
	_memory = nullptr;
	_resman = nullptr;
	_sound = nullptr;
	_screen = nullptr;
	_mouse = nullptr;
	_logic = nullptr;
	_textRenderer = nullptr;
	_debugger = nullptr;

	// The screen is created inside the transaction, so that the changes to the display mode take
	// effect together at its end.
	_system->beginGFXTransaction();
	initCommonGraphics(true);
	_screen = new Screen(this, SCREEN_WIDTH, SCREEN_HEIGHT);
	_system->endGFXTransaction();

	_debugger = new Debugger(this);
	_memory = new MemoryManager(this);
	_resman = new ResourceManager(this);
	if (!_resman->loadIndex())
		return 1;

	_logic = new Logic(this);
	_textRenderer = new TextMaker(this);
	_sound = new Sound(this);
	// A lack of sound is only warned about; start-up goes on.
	if (!_mixer || !_mixer->isReady())
		warning("Sound initialization failed");
	_mouse = new Mouse(this);

	registerSettingDefaults();
	applySettings();
	collectStartPoints();

	setInputFilter(kPlayInputFilter);
	openPersistentResources();
	// Has to follow openPersistentResources, which brings in the variables; a value set earlier
	// would be lost.
	_logic->setVar(DEMO, isDemo() ? 1 : 0);
	_textRenderer->detectTextLanguage();

	// A requested slot comes first. Otherwise the start dialog is shown if some save exists and no
	// boot parameter is given, and failing that a new game begins.
	if (_saveSlot != -1) {
		// A slot the game cannot have is as missing as an empty one.
		if (_saveSlot >= 0 && _saveSlot < kSaveSlots && saveSlotExists((uint16)_saveSlot)) {
			restoreFromSlot((uint16)_saveSlot);
		} else {
			RestoreDialog dialog(this);
			if (!dialog.runModal())
				startGame();
		}
	} else if (!_bootParam && anySaveExists()) {
		_mouse->setCursor(NORMAL_MOUSE_ID);
		int32 music[2] = { (int32)kPanelMusic, 1 };
		_logic->fnPlayMusic(music);
		int result;
		{
			// The inner block destroys the dialog before a game is started.
			StartDialog dialog(this);
			result = dialog.runModal();
		}
		if (_quitRequested)
			return 0;
		if (result)
			startGame();
	} else {
		startGame();
	}
	_screen->beginGameCycle();
	return 0;
}

void Sword2Engine::registerSettingDefaults() {
	ConfMan.registerDefault("gfx_details", 2);
	ConfMan.registerDefault("reverse_stereo", false);
}

void Sword2Engine::applySettings() {
	if (_mixer) {
		_mixer->setVolumeForSoundType(Audio::Music, ConfMan.getInt("music_volume"));
		_mixer->setVolumeForSoundType(Audio::Speech, ConfMan.getInt("speech_volume"));
		_mixer->setVolumeForSoundType(Audio::SFX, ConfMan.getInt("sfx_volume"));
	}
	_subtitlesOn = ConfMan.getBool("subtitles");
	// A mute setting that was never stored counts as not muted, hence the hasKey tests.
	_sound->muteMusic(ConfMan.hasKey("music_mute") && ConfMan.getBool("music_mute"));
	_sound->muteSpeech(ConfMan.hasKey("speech_mute") && ConfMan.getBool("speech_mute"));
	_sound->muteEffects(ConfMan.hasKey("sfx_mute") && ConfMan.getBool("sfx_mute"));
	_sound->setReverseStereo(ConfMan.getBool("reverse_stereo"));
	_mouse->_showLabels = ConfMan.getBool("object_labels");
	_screen->setDetailLevel(ConfMan.getInt("gfx_details"));
}

// The counterpart of applySettings: a setting added here must be read there too, or it is stored
// without effect. The file is written only by the last call.
void Sword2Engine::saveSettings() {
	if (_mixer) {
		ConfMan.set("music_volume", _mixer->getVolumeForSoundType(Audio::Music));
		ConfMan.set("speech_volume", _mixer->getVolumeForSoundType(Audio::Speech));
		ConfMan.set("sfx_volume", _mixer->getVolumeForSoundType(Audio::SFX));
	}
	ConfMan.set("music_mute", _sound->isMusicMuted());
	ConfMan.set("speech_mute", _sound->isSpeechMuted());
	ConfMan.set("sfx_mute", _sound->isEffectsMuted());
	ConfMan.set("reverse_stereo", _sound->isReverseStereo());
	ConfMan.set("gfx_details", _screen->getDetailLevel());
	ConfMan.set("subtitles", _subtitlesOn);
	ConfMan.set("object_labels", _mouse->_showLabels);
	ConfMan.writeConfigFile();
}

// Neither resource is released here, so both stay held until everything is expelled, after which
// this must run again. Variables take 4 bytes each behind the header: 4000 bytes of them make 1000
// variables.
void Sword2Engine::openPersistentResources() {
	byte *globals = _resman->openResource(GLOBAL_VARS_RESOURCE);
	const uint32 size = _resman->fetchLen(GLOBAL_VARS_RESOURCE);
	_logic->setScriptVars(globals + RESOURCE_HEADER_SIZE, (size - RESOURCE_HEADER_SIZE) / 4);
	_resman->openResource(PLAYER_OBJECT);
}

// The boot parameter wins over the DEMO variable, and that over the full game's script. DEMO must
// therefore be set before the call, as init and restartGame do. A boot parameter that names no
// resource ends in the error below.
void Sword2Engine::startGame() {
	debug(5, "startGame() STARTING:");
	uint32 screenManager = kStartScriptFull;
	if (_bootParam)
		screenManager = (uint32)_bootParam;
	else if (_logic->getVar(DEMO))
		screenManager = kStartScriptDemo;
	if (!_resman->resourceExists(screenManager))
		error("The start script's resource %u does not exist", screenManager);
	_logic->runScriptOnObject(screenManager, PLAYER_OBJECT, kStartScriptNumber);
}

void Sword2Engine::restartGame() {
	_mouse->hideBarsAtOnce();
	_sound->stopMusic(true);
	_logic->setVar(DEAD, 0);
	// DEMO is among the variables about to be reloaded, so its value is carried across by hand.
	const int32 demo = _logic->getVar(DEMO);
	// The global variables come back with their values from the game data.
	_resman->expelAll();
	openPersistentResources();
	_logic->setVar(DEMO, demo);
	_logic->_routeFinder->freeRouteMemory();
	startGame();
	_screen->clearDrawLists();
	_mouse->clearHotspots();
	_mouse->hideBarsAtOnce();
	// The first scroll position is still to be set.
	_screen->_roomInfo.scrollMode = SCROLL_FIRST;
	// A non-zero result says that the run list was replaced, which the first session after a
	// restart is not expected to do.
	if (_logic->processSession())
		error("restart 1st cycle failed??");
	// The next display build fades the palette in.
	_screen->_roomInfo.paletteFlag = 99;
}

// Two passes: the first reads resource numbers from startup.inf, one a line, and keeps those of
// screen managers; the second runs script 0 of each. A bad line is reported and skipped, and only
// a file that cannot be opened gives false.
bool Sword2Engine::collectStartPoints() {
	_totalStartups = 0;
	_totalScreenManagers = 0;
	Common::File file;
	if (!file.open("startup.inf")) {
		warning("Cannot open startup.inf - the debugger won't have a start menu");
		return false;
	}
	uint32 screenManagers[MAX_STARTS];
	int count = 0;
	char line[10];
	for (int lineNo = 1; file.readLine(line, sizeof(line)); lineNo++) {
		char *end;
		const long res = strtol(line, &end, 10);
		// Anything left after the number spoils the line: "12a" stops at the a and is rejected.
		if (*end) {
			warning("startup.inf:%d: Invalid string '%s'", lineNo, line);
			continue;
		}
		if (res < 0 || !_resman->resourceExists((uint32)res)) {
			warning("startup.inf:%d: Invalid resource %ld", lineNo, res);
			continue;
		}
		const byte *data = _resman->openResource((uint32)res);
		const uint8 type = _resman->fetchType(data);
		const Common::String name = ResourceManager::fetchName(data);
		// Type and name are taken out beforehand, because data must not be used after the release.
		_resman->releaseResource((uint32)res);
		if (type != SCREEN_MANAGER) {
			warning("startup.inf:%d: '%s' (%ld) is not a screen manager", lineNo, name.c_str(), res);
			continue;
		}
		screenManagers[count++] = (uint32)res;
		if (count == MAX_STARTS) {
			warning("Too many entries in startup.inf");
			break;
		}
	}
	file.close();
	_totalScreenManagers = count;
	debug(1, "%d screen manager objects", count);
	for (int i = 0; i < count; i++) {
		// registerStartPoint stamps this number on the entries it adds, so it has to be set before
		// the script runs.
		_currentScreenManager = screenManagers[i];
		debug(2, "Querying screen manager %d", _currentScreenManager);
		_logic->runScriptResource(_currentScreenManager, 0);
	}
	return true;
}

// Stores the start point together with the current screen manager; a full list stops the engine
// instead of writing past its end.
void Sword2Engine::registerStartPoint(int32 key, const char *description) {
	if (_totalStartups >= MAX_STARTS)
		error("Assertion failed _totalStartups < MAX_starts (%s, %d)", kFile, __LINE__);
	StartUp &start = _startList[_totalStartups++];
	start.screenManager = _currentScreenManager;
	start.key = (uint32)key;
	strncpy(start.description, description, MAX_START_DESCRIPTION);
	// strncpy adds no terminator when the text fills the field, so a long description is cut to
	// MAX_START_DESCRIPTION - 1 characters.
	start.description[MAX_START_DESCRIPTION - 1] = 0;
}

// Jumps to a start point from wherever the game stands. Sound and resources of the old scene go
// first, and the persistent resources must be back before the start script runs.
void Sword2Engine::launchStartPoint(int index) {
	SWORD2_ASSERT(index >= 0 && index < _totalStartups, kFile);
	_sound->clearEffectQueue(true);
	_sound->stopMusic(false);
	_sound->resumeSpeech();
	_sound->stopSpeech();
	_resman->expelAll();
	openPersistentResources();
	_logic->_routeFinder->freeRouteMemory();
	// Text still held for a spoken line belongs to the scene being left. Clearing the number keeps
	// it from being released twice.
	if (_logic->_speechTextBlock) {
		_textRenderer->releaseTextBloc(_logic->_speechTextBlock);
		_logic->_speechTextBlock = 0;
	}
	const StartUp &start = _startList[index];
	// Only the low 16 bits of the key choose the script: 0x00010002 runs script 2.
	_logic->runScriptOnObject(start.screenManager, PLAYER_OBJECT, start.key & 0xffff);
	_mouse->giveControl();
}

// A set bit drops that kind of event. The old mask is returned so that a caller can put it back
// later.
uint32 Sword2Engine::setInputFilter(uint32 mask) {
	const uint32 old = _inputFilter;
	_inputFilter = mask;
	return old;
}

// Hands out each key once, then null until another arrives. The pointer leads into the slot
// itself, so the next key polled overwrites what it shows.
KeyboardEvent *Sword2Engine::takeKey() {
	if (!_pendingKey.pending)
		return nullptr;
	_pendingKey.pending = false;
	return &_pendingKey;
}

MouseEvent *Sword2Engine::takeMouseEvent() {
	if (!_pendingMouse.pending)
		return nullptr;
	_pendingMouse.pending = false;
	return &_pendingMouse;
}

uint32 Sword2Engine::getMillis() const {
	return _system->getMillis();
}

// Drains the whole queue, yet each slot holds one event, so the latest wins: of two keys pressed
// between two calls of takeKey, only the second is seen.
void Sword2Engine::pollInput() {
	Common::Event event;
	while (_eventManager->pollEvent(event)) {
		if (event.type == Common::kEventKeyDown) {
			// Tested ahead of the filter, so the speed can be switched even while keys are being
			// dropped. Ctrl must be the only modifier.
			if (event.kbd.flags == Common::KBD_CTRL && event.kbd.keycode == kKeyFastMode)
				_speedFactor = _speedFactor == 1 ? 2 : 1;
			if (!(_inputFilter & RD_KEYDOWN)) {
				_pendingKey.pending = true;
				_pendingKey.ascii = event.kbd.ascii;
				_pendingKey.keycode = event.kbd.keycode;
				_pendingKey.modifiers = event.kbd.flags;
			}
			continue;
		}
		if (event.type == Common::kEventQuit) {
			requestQuit();
			continue;
		}
		for (const auto &m : kMouseEvents) {
			if (event.type == m.type && !(_inputFilter & m.kind)) {
				_pendingMouse.pending = true;
				_pendingMouse.buttons = m.kind;
			}
		}
	}
}

// Keeps the bars and the picture moving during the wait, in steps of 10 ms, and returns at once if
// the time has already passed.
void Sword2Engine::sleepUntil(uint32 time) {
	while (getMillis() < time) {
		_mouse->animateBars();
		_screen->showFrame(false);
		_system->delayMillis(10);
	}
}

// The name is copied before the release, which balances the open. A number without a resource
// gives an empty string.
Common::String Sword2Engine::objectNameOf(uint32 res) {
	if (!_resman->resourceExists(res))
		return Common::String();
	const Common::String name = ResourceManager::fetchName(_resman->openResource(res));
	_resman->releaseResource(res);
	return name;
}

const byte *Sword2Engine::textLineOf(const ResourceData &text, uint32 lineNo) {
	static byte missing[128];
	const uint32 count = text.size >= RESOURCE_HEADER_SIZE + 4 ? READ_LE_UINT32(text.data + RESOURCE_HEADER_SIZE) : 0;
	if (lineNo < count && (uint64)RESOURCE_HEADER_SIZE + 4 + 4 * (uint64)lineNo + 4 <= text.size) {
		const uint32 at = READ_LE_UINT32(text.data + RESOURCE_HEADER_SIZE + 4 + 4 * lineNo);
		// A line must end inside its resource.
		if (at < text.size && text.size - at > 2 && memchr(text.data + at + 2, 0, text.size - at - 2))
			return text.data + at;
		warning("Line %u of text resource %u runs past its end", lineNo, text.number);
	}
	// The "xx" holds the place of the two leading bytes, zeroed just below, so callers can treat
	// the message as an ordinary line. A resource without lines reports "only 0..-1".
	snprintf((char *)missing, sizeof(missing), "xxMissing line %u of %s (only 0..%d)", lineNo,
	         ResourceManager::fetchName(text.data).c_str(), (int)count - 1);
	missing[0] = missing[1] = 0;
	return missing;
}

// Does nothing during a palette fade. Detail level 3 drops to 2 for the pause, and the flag
// records this so that unpauseGame raises only a level that was lowered here.
void Sword2Engine::pauseGame() {
	if (_screen->fadeState() != RDFADE_NONE)
		return;
	_sound->pauseAll();
	if (_screen->getDetailLevel() == 3) {
		_screen->setDetailLevel(2);
		_renderLevelLowered = true;
	}
	_mouse->suspendCursor();
	// Must be copied before the darkening, or there would be no bright palette to return to.
	memcpy(_pausedPalette, _screen->palette(), sizeof(_pausedPalette));
	_screen->darkenPalette();
	_paused = true;
}

void Sword2Engine::unpauseGame() {
	_mouse->resumeCarried();
	_sound->resumeAll();
	// Before the first room there is no palette to go back to but the one
	// the pause darkened.
	if (_screen->_roomInfo.roomResource)
		_screen->setFullPalette(-1);
	else
		_screen->setColours(0, 256, _pausedPalette, RDPAL_INSTANT);
	if (_renderLevelLowered) {
		_screen->setDetailLevel(3);
		_renderLevelLowered = false;
	}
	_paused = false;
	// A cursor that was switched off stays off, unless the chooser is shown and needs it.
	if (!_mouse->_cursorOff || _mouse->_chooserShown)
		_mouse->setCursor(NORMAL_MOUSE_ID);
}

// '#' and '~' open the console whatever the modifiers, since many keyboards need one to type them.
// The other keys are taken only plain or with Shift.
void Sword2Engine::handleKey(const KeyboardEvent &key) {
	if ((key.modifiers == Common::KBD_CTRL && key.keycode == kKeyConsole) || key.ascii == '#' || key.ascii == '~') {
		_debugger->attach();
		return;
	}
	if (key.modifiers != 0 && key.modifiers != Common::KBD_SHIFT)
		return;
	if (key.keycode == kKeyPause) {
		if (_paused)
			unpauseGame();
		else
			pauseGame();
	} else if (key.keycode == kKeyCredits && !_logic->getVar(DEMO) && !_mouse->_chooserShown) {
		_logic->fnPlayCredits(nullptr);
		// The room's palette fades in again.
		_screen->_roomInfo.paletteFlag = 99;
	}
}

// A non-zero result of processSession means the run list was replaced, so the new one runs within
// the same cycle. Draw lists and hotspots are emptied before each session, or those of the
// abandoned one would remain. With no run list at all, the console opens and waits for a start
// command.
void Sword2Engine::gameCycle() {
	if (_logic->currentRunList()) {
		for (int sessions = 1;; sessions++) {
			_screen->clearDrawLists();
			_mouse->clearHotspots();
			if (!_logic->processSession())
				break;
			if (sessions == kMaxSessionsPerCycle)
				error("The run list changed %d times in one game cycle", kMaxSessionsPerCycle);
		}
	} else {
		_debugger->attach(kAwaitingStart);
	}
	if (_screen->_roomInfo.scrollMode != SCROLL_NONE)
		_screen->updateScroll();
	_mouse->update();
	// Runs after the session, so effects that scripts queued in this cycle are looked at in the
	// same cycle.
	_sound->runEffectQueue();
}

// A pause holds back only the game cycle; console, keys and drawing carry on, so the pause key can
// still end it.
int Sword2Engine::go() {
	while (true) {
		if (_debugger->isAttached())
			_debugger->onFrame();
		if (KeyboardEvent *key = takeKey())
			handleKey(*key);
		if (!_paused) {
			_cycleCount++;
			gameCycle();
		}
		// Tested after the cycle, so a quit requested during it leaves before another room is
		// drawn.
		if (_quitRequested)
			return 0;
		_debugger->buildStatusTexts();
		_screen->drawRoom();
	}
}

} // End of namespace Sword2
