/*
 * Recognises the game's releases among a directory's files, registers the engine with the program
 * and runs the game. init() builds the components in order of dependence, and go() picks the
 * starting point and then repeats roomLoop() until a quit. roomLoop() plays frames room after room
 * and returns only for a quit, a restored game or a restart; go() then resets the components and
 * applies the result. Input reaches the game through pollAndWait(), which gathers the last key,
 * the pointer position and the button edges while a frame waits. The static _state carries the
 * quit, restart, panel and CD settings between these steps.
 */
#include "engines/sword1/sword1.h"

#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/system.h"
#include "engines/sword1/control.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/menu.h"
#include "engines/sword1/mouse.h"
#include "engines/sword1/music.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/screen.h"
#include "engines/sword1/sound.h"
#include "sound/mixer.h"

#include <string.h>

#define ConfMan Common::ConfigManager::instance()

namespace Sword1 {

// One state for the whole program: Logic changes it directly too, for instance when a start
// position is entered.
EngineState SwordEngine::_state;

namespace {

struct GameEntry {
	const char *id;
	const char *description;
};

// The rows must stay in the order of the enum below, whose values index this table.
const GameEntry kSword1Games[] = {
	{ "sword1", "Broken Sword 1: The Shadow of the Templars" },
	{ "sword1demo", "Broken Sword 1: The Shadow of the Templars (Demo)" },
	{ "sword1mac", "Broken Sword 1: The Shadow of the Templars (Mac)" },
	{ "sword1macdemo", "Broken Sword 1: The Shadow of the Templars (Mac demo)" },
};
enum { GAME_FULL, GAME_DEMO, GAME_MAC, GAME_MAC_DEMO, GAME_COUNT };

// The files that tell the releases apart.
const char *const _detectFiles[] = {
	"swordres.rif", "general.clu", "compacts.clu", "scripts.clu", "general.clm",
	"compacts.clm", "scripts.clm", "paris2.clm", "cows.mad",
};
// Indexes into _detectFiles, in the same order; DETECT_COUNT is also the size of the array of
// found flags.
enum {
	DETECT_RIF, DETECT_GENERAL_CLU, DETECT_COMPACTS_CLU, DETECT_SCRIPTS_CLU, DETECT_GENERAL_CLM,
	DETECT_COMPACTS_CLM, DETECT_SCRIPTS_CLM, DETECT_PARIS2_CLM, DETECT_COWS_MAD, DETECT_COUNT
};

// Only these sub-directories of the game directory hold data files.
const char *const kDataSubDirectories[] = { "clusters", "speech" };

// Searched below the game path, in this order.
const char *const kSearchDirectories[] = {
	"CLUSTERS/", "MUSIC/", "SPEECH/", "VIDEO/", "clusters/", "music/", "speech/", "video/",
};

// The language setting to the game's language number; others are English.
const struct {
	int32 language;
	uint8 number;
} kLanguages[] = {
	{ Common::FR_FRA, 1 },
	{ Common::DE_DEU, 2 },
	{ Common::IT_ITA, 3 },
	{ Common::ES_ESP, 4 },
	{ Common::CZ_CZE, 5 },
	{ Common::PT_BRA, 6 },
};

// The CD each room needs; 0: either.
const uint8 _roomCd[TOTAL_ROOMS] = {
	0,                                                  // 0
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 1-18
	2, 2, 2, 2, 2, 2, 2, 2,                             // 19-26
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 27-43
	0, 2, 1, 2, 1, 2, 2, 0, 0,                          // 44-52
	2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,                    // 53-63
	0, 2, 2, 2, 0, 2, 0,                                // 64-70
	2, 2, 2, 2, 2, 2, 2, 2, 2,                          // 71-79
	1, 1, 2, 0, 0, 0, 1, 1, 1, 0, 0, 0,                 // 80-91
	1, 1, 1, 1, 1,                                      // 92-96
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 97-113
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 114-130
	1, 0, 1,                                            // 131-133
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    // 134-144
	1, 1, 0, 0, 0,                                      // 145-149
};

// Leaving this room never fades: the next one continues its picture.
const uint32 kRoomWithoutFade = 53;

// The panel opens on Escape, and on F5, whose character code 319 gives 63
// in the key's low byte (a typed "?" too).
const uint8 kPanelKeys[] = { 27, 63 };

// Zero also serves as "no result yet" inside roomLoop(), so the panel's results can be tested as
// plain true or false.
enum RoomLoopResult { ROOM_LOOP_QUIT = 0 };

// Start positions of a new game: with the introduction, and without it
// after a restart.
const uint16 kNewGamePosition = 0, kRestartPosition = 1;

// Each of these settings from 255 on (negative values too) is 255.
uint32 volumeSetting(const char *key) {
	// The unsigned cast turns -1 into 4294967295, so a single comparison catches negative values
	// as well as large ones.
	const uint32 v = (uint32)ConfMan.getInt(key);
	return v >= 255 ? 255 : v;
}

GameDescriptor descriptorOf(int game) {
	return GameDescriptor(kSword1Games[game].id, kSword1Games[game].description);
}

GameList pluginGameList() {
	GameList games;
	for (int i = 0; i < GAME_COUNT; i++)
		games.push_back(descriptorOf(i));
	return games;
}

// Compares without regard to case and returns an empty descriptor for an unknown id.
GameDescriptor pluginFindGame(const char *gameid) {
	for (int i = 0; i < GAME_COUNT; i++)
		if (Common::String(gameid).equalsIgnoreCase(kSword1Games[i].id))
			return descriptorOf(i);
	return GameDescriptor();
}

// Sets the flags of the data files present in a listing and goes at most one level down, since the
// inner call passes descend as false. Flags are only ever set, so results from the game directory
// and its sub-directories add up in the same array.
void markDetectFiles(const FilesystemNodeList &fslist, bool *found, bool descend) {
	for (FilesystemNodeList::const_iterator file = fslist.begin(); file != fslist.end(); ++file) {
		const Common::String name = file->name();
		if (file->isDirectory()) {
			if (!descend)
				continue;
			for (const char *sub : kDataSubDirectories) {
				if (!name.equalsIgnoreCase(sub))
					continue;
				FilesystemNodeList inner;
				if (file->listDir(inner, FilesystemNode::kListFilesOnly))
					markDetectFiles(inner, found, false);
			}
			// A directory never counts as a data file, even if it bears the name of one.
			continue;
		}
		for (int i = 0; i < DETECT_COUNT; i++)
			if (name.equalsIgnoreCase(_detectFiles[i]))
				found[i] = true;
	}
}

// Returns at most one game, and an empty list if swordres.rif is absent or the cluster files fit
// no release.
GameList pluginDetectGames(const FilesystemNodeList &fslist) {
	bool found[DETECT_COUNT] = { false };
	markDetectFiles(fslist, found, true);
	GameList detected;
	if (!found[DETECT_RIF])
		return detected;
	int game = -1;
	// The order of the tests matters: the last one needs only scripts.clm, which the full Mac
	// release has too, so the fuller set has to be tried first. The three .clu files together with
	// cows.mad give the demo, and without it the full game.
	if (found[DETECT_GENERAL_CLU] && found[DETECT_COMPACTS_CLU] && found[DETECT_SCRIPTS_CLU])
		game = found[DETECT_COWS_MAD] ? GAME_DEMO : GAME_FULL;
	else if (found[DETECT_GENERAL_CLM] && found[DETECT_COMPACTS_CLM] && found[DETECT_SCRIPTS_CLM] &&
	         found[DETECT_PARIS2_CLM])
		game = GAME_MAC;
	else if (found[DETECT_SCRIPTS_CLM])
		game = GAME_MAC_DEMO;
	if (game >= 0)
		detected.push_back(descriptorOf(game));
	return detected;
}

// Stores a newly allocated engine through the pointer, for the caller to own.
PluginError pluginCreateInstance(OSystem *syst, Engine **engine) {
	if (!engine)
		error("Assertion failed %s (%s, %d)", "engine", "engines/sword1/sword1", __LINE__);
	*engine = new SwordEngine(syst);
	return kPluginNoError;
}

} // End of anonymous namespace

// Fills the record with the entry points above, through which the program finds, detects and
// creates the game without knowing SwordEngine.
EnginePluginRecord *registerPlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = "Broken Sword";
	record->_copyright = "Broken Sword Games (C) their authors";
	record->_qf = pluginFindGame;
	record->_ef = pluginCreateInstance;
	record->_df = pluginDetectGames;
	record->_games = pluginGameList();
	return record;
}

// Leaves all component pointers null; init() creates the objects. The destructor therefore also
// works on an engine whose init() never ran, as deleting null does nothing.
SwordEngine::SwordEngine(OSystem *syst)
	: Engine(syst), _variantFlags(0), _buttonEdges(0), _lastKey(0), _musicVolume(0), _speechVolume(0),
	  _sfxVolume(0), _resMan(0), _objectMan(0), _mouse(0), _screen(0), _music(0), _sound(0), _menu(0), _logic(0), _control(0) {
	_pointerPos[0] = _pointerPos[1] = 0;
	if (ConfMan.get("gameid").equalsIgnoreCase("sword1demo"))
		_variantFlags = GF_DEMO;
	if (!_mixer || !_mixer->isReady())
		warning("Sound initialization failed");
	// Registered before init() runs, so files can then be opened by bare name, such as
	// swordres.rif.
	for (const char *dir : kSearchDirectories)
		Common::File::addDefaultDirectory(_gamePath + dir);
}

// Deletes in the exact reverse of the order in init(), so no component outlives one that was
// passed to its constructor.
SwordEngine::~SwordEngine() {
	delete _control;
	delete _logic;
	delete _menu;
	delete _sound;
	delete _music;
	delete _screen;
	delete _mouse;
	delete _objectMan;
	delete _resMan;
}

// Sets up the screen, then the components, then the settings. Each constructor takes pointers to
// components made earlier, so the creation order cannot be changed freely.
int SwordEngine::init() {
	_system->beginGFXTransaction();
	initCommonGraphics(true);
	_system->initSize(640, 480);
	_system->endGFXTransaction();

	const Common::String &gameId = ConfMan.get("gameid");
	// Has to be known before the resource manager is created, which takes it as an argument.
	_state.isMac = gameId.equalsIgnoreCase("sword1mac") || gameId.equalsIgnoreCase("sword1macdemo");
	verifyDataFiles();

	debug(5, "Starting resource manager");
	_resMan = new ResMan("swordres.rif", _state.isMac);
	debug(5, "Starting object manager");
	_objectMan = new ObjectMan(_resMan);

	if (_mixer) {
		_mixer->setVolumeForSoundType(Audio::SFX, 256);
		_mixer->setVolumeForSoundType(Audio::Music, 256);
	}
	_mouse = new Mouse(_system, _resMan, _objectMan);
	_screen = new Screen(_system, _resMan, _objectMan);
	_music = new Music(_mixer);
	_sound = new Sound("", _mixer, _resMan);
	_menu = new Menu(_screen, _mouse);
	_logic = new Logic(_objectMan, _resMan, _screen, _mouse, _sound, _music, _menu, _system, _mixer);
	// The mouse is built before Logic and Menu exist, so it receives them here in a second step.
	_mouse->enableInput(_logic, _menu);

	_musicVolume = volumeSetting("music_volume");
	_speechVolume = volumeSetting("speech_volume");
	_sfxVolume = volumeSetting("sfx_volume");
	// volumeSetting() has limited the values to 255, so these casts to a byte lose nothing.
	_music->setVolume((uint8)_musicVolume, (uint8)_musicVolume);
	_sound->_speechVolumeLeft = _sound->_speechVolumeRight = (uint8)_speechVolume;
	_sound->_fxVolumeLeft = _sound->_fxVolumeRight = (uint8)_sfxVolume;

	_state.mustQuit = false;
	_state.panelMode = PANEL_NEW_GAME;
	_state.fadeRooms = true;
	_state.restoredGame = 0;
	_state.currentCd = 0;
	_state.restartRequested = false;

	// Number 0 stays for any language not in the table; German, for example, gives 2.
	_state.language = 0;
	const int32 language = Common::parseLanguage(ConfMan.get("language"));
	for (const auto &l : kLanguages)
		if (l.language == language)
			_state.language = l.number;
	_state.showText = ConfMan.getBool("subtitles");
	_buttonEdges = 0;
	_logic->initialize();
	_objectMan->initialize();
	_mouse->initialize();
	_control = new Control(_saveFileManager, _resMan, _objectMan, _system, _mouse, _sound, _music);
	return 0;
}

// A start position in the settings comes first, then a save slot, then the panel if there are
// saved games, and otherwise a new game. Afterwards it plays until a quit, restarting or restoring
// between runs of roomLoop().
int SwordEngine::go() {
	const uint16 bootParam = (uint16)ConfMan.getInt("boot_param");
	const int slot = ConfMan.getInt("save_slot");
	// Zero means that no position was asked for, so position 0 cannot be chosen this way.
	if (bootParam) {
		_logic->startAtPosition(bootParam);
	} else if (slot > 0 && _control->readSaveFile((uint8)(slot - 1))) {
		_control->applyRestoredGame();
	} else if (_control->anySavedGames()) {
		// Leaving the panel without restoring a game starts a new one, unless the player quit
		// there.
		_state.panelMode = PANEL_NEW_GAME;
		if (_control->runPanelLoop() == PANEL_RESULT_RESTORED)
			_control->applyRestoredGame();
		else if (!_state.mustQuit)
			_logic->startAtPosition(kNewGamePosition);
	} else {
		_logic->startAtPosition(kNewGamePosition);
	}
	_state.panelMode = PANEL_NORMAL;

	while (!_state.mustQuit) {
		const int result = roomLoop();
		if (_state.mustQuit)
			break;
		// The old game's resources and component state must be gone before a restored or restarted
		// game sets up its own, so this comes first.
		resetComponents();
		if (result == PANEL_RESULT_RESTORED)
			_control->applyRestoredGame();
		else if (result == PANEL_RESULT_RESTART)
			_logic->startAtPosition(kRestartPosition);
		_state.panelMode = PANEL_NORMAL;
		// If this stayed set, roomLoop() would end with another restart after its first frame.
		_state.restartRequested = false;
	}
	return 0;
}

// The outer loop runs once per room and the inner one once per frame. The inner loop ends when
// SV_NEXT_ROOM differs from SV_ROOM, on a panel result, a restart or a quit; the room is closed in
// each case.
int SwordEngine::roomLoop() {
	uint32 *vars = Logic::_scriptVars;
	_lastKey = 0;
	int result = ROOM_LOOP_QUIT;
	while (!_state.mustQuit) {
		selectCd();
		const uint16 room = (uint16)vars[SV_NEXT_ROOM];
		_screen->openRoom(room);
		_logic->enterRoom(room);
		_sound->openRoom();
		// From here the two variables are equal, which keeps the inner loop running until
		// something names another room.
		vars[SV_ROOM] = vars[SV_NEXT_ROOM];

		while (vars[SV_ROOM] == vars[SV_NEXT_ROOM] && !result && !_state.mustQuit) {
			const uint32 frameStart = _system->getMillis();
			_logic->engine();
			_logic->setScrollTarget();
			_screen->draw();
			_mouse->animate();
			_sound->update();
			_menu->refresh(MENU_TOP);
			_menu->refresh(MENU_BOT);

			bool scrolled = false;
			// With time left in the frame, a half-step picture may be shown first, followed by a
			// wait up to the middle of the frame.
			if (_system->getMillis() - frameStart <= FRAME_MS - 1) {
				scrolled = _screen->showHalfStepFrame();
				pollAndWait((int32)(FRAME_MS / 2) - (int32)(_system->getMillis() - frameStart));
			}
			// A late frame skips this update only if the half step was shown; otherwise the frame
			// would not appear at all.
			if (_system->getMillis() - frameStart <= FRAME_MS - 1 || !scrolled)
				_screen->updateScreen();
			// The remainder is negative for a late frame, but pollAndWait() still collects events
			// once.
			pollAndWait((int32)FRAME_MS - (int32)(_system->getMillis() - frameStart));
			_mouse->engine((uint16)_pointerPos[0], (uint16)_pointerPos[1], _buttonEdges);

			if (_state.restartRequested) {
				result = PANEL_RESULT_RESTART;
				_lastKey = 0;
				_buttonEdges = 0;
				break;
			}
			bool panelKey = false;
			for (uint8 key : kPanelKeys)
				panelKey |= _lastKey == key;
			// A key opens the panel only while bit 0 of SV_POINTER_MODE is set; a non-zero
			// panelMode opens it regardless.
			if ((panelKey && (vars[SV_POINTER_MODE] & 1)) || _state.panelMode) {
				result = _control->runPanelLoop();
				if (!result)
					_screen->redrawAll();
			}
			if (result) {
				// Input used in the panel must not reach the next room or game, and the break
				// skips the clearing at the end of the loop.
				_lastKey = 0;
				_buttonEdges = 0;
				break;
			}
			_lastKey = 0;
			_buttonEdges = 0;
		}

		if (!result && vars[SV_ROOM] != kRoomWithoutFade && _state.fadeRooms && !_state.mustQuit) {
			_screen->startFadeOut();
			uint32 t = _system->getMillis();
			// The fade runs to its end even when a quit comes during it: it
			// lasts a fixed number of frames.
			while (_screen->isFading()) {
				// The target time advances by a fixed step instead of from the current time, so
				// one slow frame shortens the next wait and the fade keeps its length.
				t += FRAME_MS;
				_screen->updateScreen();
				pollAndWait((int32)(t - _system->getMillis()));
			}
		}
		_sound->closeRoom();
		_screen->closeRoom();
		// SV_ROOM is not updated until the next room is opened, so after a room change it still
		// names the room being left.
		_objectMan->releaseSection((int)vars[SV_ROOM]);
		if (result)
			return result;
	}
	return result;
}

// Makes _state.currentCd fit the next room. Going from room 18 to room 19 changes it from 1 to 2,
// while a room with 0 keeps the current CD, or takes CD 1 if none is set yet. Room numbers beyond
// the table count as 0.
void SwordEngine::selectCd() {
	const uint32 room = Logic::_scriptVars[SV_NEXT_ROOM];
	const uint8 need = room < TOTAL_ROOMS ? _roomCd[room] : 0;
	if (need == 0) {
		if (_state.currentCd == 0) {
			_state.currentCd = 1;
			if (_state.fromCd)
				_control->promptForDisc();
		}
	} else if (need != _state.currentCd) {
		// The other CD's speech cluster is opened on entering the room.
		if (_state.fromCd) {
			// Done before the prompt, while the old CD is still the current one.
			_music->startMusic(0, 0);
			_sound->closeVoiceFiles();
		}
		_state.currentCd = need;
		if (_state.fromCd)
			_control->promptForDisc();
	}
}

// Brings the components back to their starting state between two games, with the pointer at the
// centre of the 640 by 480 screen.
void SwordEngine::resetComponents() {
	_resMan->releaseAll();
	_logic->initialize();
	_objectMan->initialize();
	_mouse->initialize();
	_system->warpMouse(320, 240);
	_state.fadeRooms = true;
}

// Handles events and refreshes the screen until the time is up. The body runs at least once, so a
// zero or negative wait still takes in pending input. A quit only sets the flag and does not cut
// the wait short; the callers test it.
void SwordEngine::pollAndWait(int32 msecs) {
	const uint32 endTime = _system->getMillis() + msecs;
	do {
		Common::Event event;
		while (_eventManager->pollEvent(event)) {
			switch (event.type) {
			case Common::kEventKeyDown:
				// Only the latest key is kept, as the low byte of its character code; backspace is
				// set to 8 whatever character comes with it.
				_lastKey = event.kbd.keycode == Common::KEYCODE_BACKSPACE ? 8 : (uint8)(event.kbd.ascii & 0xFF);
				break;
			case Common::kEventMouseMove:
				_pointerPos[0] = (int16)event.mouse.x;
				_pointerPos[1] = (int16)event.mouse.y;
				break;
			case Common::kEventLeftButtonDown:
				// Edges are combined until roomLoop() clears them, so a press and release within
				// one wait both reach the mouse code. The position comes from the press itself, so
				// the click counts where it was made.
				_buttonEdges |= MOUSE_LEFT_DOWN;
				_pointerPos[0] = (int16)event.mouse.x;
				_pointerPos[1] = (int16)event.mouse.y;
				break;
			case Common::kEventLeftButtonUp:
				_buttonEdges |= MOUSE_LEFT_UP;
				break;
			case Common::kEventRightButtonDown:
				_buttonEdges |= MOUSE_RIGHT_DOWN;
				_pointerPos[0] = (int16)event.mouse.x;
				_pointerPos[1] = (int16)event.mouse.y;
				break;
			case Common::kEventRightButtonUp:
				_buttonEdges |= MOUSE_RIGHT_UP;
				break;
			case Common::kEventQuit:
				_state.mustQuit = true;
				break;
			default:
				break;
			}
		}
		_system->updateScreen();
		// Pauses between polls to spare the processor, but not when the frame is already late.
		if (msecs > 0)
			_system->delayMillis(10);
	} while (_system->getMillis() < endTime);
}

} // End of namespace Sword1
