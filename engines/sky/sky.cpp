/*
 * Recognises the game's data files for the launcher, then builds the engine's parts and runs the
 * game. The plugin functions hand the launcher a game list, a detector and a factory for
 * SkyEngine. After that, init() must run before go(), because go() uses the screen, logic, control
 * and debugger objects that init() creates. Each pass of the loop in go() runs the logic, draws
 * the picture and then waits, and that wait is where input is gathered for the next pass. The
 * static _state carries the flags, version, language, pause and quit settings between the methods,
 * while a timer callback drives the screen separately.
 */
#include "engines/sky/sky.h"

#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/events.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/game.h"
#include "common/system.h"
#include "common/timer.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "engines/sky/compact.h"
#include "engines/sky/control.h"
#include "engines/sky/debug.h"
#include "engines/sky/disk.h"
#include "engines/sky/grid.h"
#include "engines/sky/intro.h"
#include "engines/sky/logic.h"
#include "engines/sky/mouse.h"
#include "engines/sky/music/adlibmusic.h"
#include "engines/sky/music/midimusic.h"
#include "engines/sky/screen.h"
#include "engines/sky/sound.h"
#include "engines/sky/text.h"

#include <stdio.h>
#include <string.h>

namespace Sky {

// The releases by the size of their dinner table; the floppy release of
// 1445 entries comes in two, told apart by the data disk's size.
const VersionEntry kVersions[] = {
	{ 243, -1, "pc gamer demo", 109, true, false },
	{ 247, -1, "floppy demo", 267, true, false },
	{ 1404, -1, "floppy", 288, false, false },
	{ 1413, -1, "floppy", 303, false, false },
	{ 1445, 8830435, "floppy", 348, false, false },
	{ 1445, -1, "floppy", 331, false, false },
	{ 1711, -1, "cd demo", 365, true, true },
	{ 5099, -1, "cd", 368, false, true },
	{ 5097, -1, "cd", 372, false, true },
	{ 0, 0, 0, 0, false, false }
};

// Walks the table until the closing entry, whose dnrEntries is 0, so new releases must go before
// it. An unknown version gives null, which callers have to check.
const VersionEntry *versionEntry(uint32 version) {
	for (const VersionEntry *v = kVersions; v->dnrEntries; v++) {
		if (v->version == version)
			return v;
	}
	return 0;
}

SystemState SkyEngine::_state;
// Each slot is null or owns an array released with delete[]. The slots are static and so outlive a
// single engine object, and the file number is the index.
byte *SkyEngine::_items[SkyEngine::kItemSlots];
uint32 SkyEngine::_itemSizes[SkyEngine::kItemSlots];

namespace {

const char *const kGameId = "sky";
const char *const kGameDescription = "Beneath a Steel Sky";

// The game's own language numbers; its text of language L is data-disk
// file kFirstTextFile + 8 x L.
struct LanguageEntry {
	int32 setting;
	uint16 skyLanguage;
};

const LanguageEntry kLanguages[] = {
	{ Common::EN_USA, 3 },
	{ Common::FR_FRA, 2 },
	{ Common::DE_DEU, 1 },
	{ Common::IT_ITA, 5 },
	{ Common::PT_BRA, 6 },
	{ Common::ES_ESP, 7 },
	{ Common::SE_SWE, 4 }
};

const uint16 kEnglish = 0, kUsEnglish = 3, kLanguageCount = 8;
const uint16 kFirstTextFile = 60600;
const uint16 kStartPalette = 60111;
const uint16 kStartScreen = 60110;
const int32 kTimerMicroseconds = 20000;  // 50 Hz
// The two floppy demos have no intro.
const uint32 kLastDemoWithoutIntro = 267;
// F5 arrives as the low byte of its ASCII value 319, the same as '?'.
const uint8 kPanelKey = 63;

// Text files lie eight numbers apart: language 0 is file 60600 and language 3 is 60600 + 24 =
// 60624.
uint16 textFileOf(uint16 language) {
	return (uint16)(kFirstTextFile + 8 * language);
}

// Files every release keeps in memory for the whole game, and those the
// full releases add.
const uint16 kResidentItems[] = { 49, 50, 73, 262 };
const uint16 kFullGameResidentItems[] = { 36, 263, 264, 265, 266, 267, 269, 271, 272 };

GameList gameList() {
	GameList games;
	games.push_back(GameDescriptor(kGameId, kGameDescription));
	return games;
}

// The id is compared without regard to case. Any other id gives back an empty descriptor rather
// than an error.
GameDescriptor pluginFindGame(const char *gameid) {
	if (Common::String(kGameId).equalsIgnoreCase(gameid))
		return GameDescriptor(kGameId, kGameDescription);
	return GameDescriptor();
}

// Both files must be present and open before anything is reported. A dinner table of unknown
// length still counts as the game, but its description then carries no version.
GameList pluginDetectGames(const FilesystemNodeList &fslist) {
	GameList detected;
	int32 dataDiskSize = -1, dinnerTableEntries = -1;
	bool hasDataDisk = false, hasDinnerTable = false;
	for (uint i = 0; i < fslist.size(); ++i) {
		const FilesystemNode &node = fslist[i];
		if (node.isDirectory())
			continue;
		const Common::String name = node.name();
		if (name.equalsIgnoreCase("sky.dsk")) {
			Common::File dataDisk;
			if (dataDisk.open(node)) {
				hasDataDisk = true;
				dataDiskSize = (int32)dataDisk.size();
			}
		} else if (name.equalsIgnoreCase("sky.dnr")) {
			Common::File dinner;
			if (dinner.open(node)) {
				hasDinnerTable = true;
				// The first four bytes of the dinner table hold its entry count, little-endian. A
				// failed read becomes -1, which matches no release.
				const uint32 entries = dinner.readUint32LE();
				dinnerTableEntries = dinner.ioFailed() ? -1 : (int32)entries;
			}
		}
	}
	if (!hasDataDisk || !hasDinnerTable)
		return detected;

	GameDescriptor dg(kGameId, kGameDescription);
	for (const VersionEntry *v = kVersions; v->dnrEntries; v++) {
		// A negative size in the table accepts any data disk, and the first match wins, so the
		// exact-size entry must stand before the open one. With 1445 entries, a disk of 8830435
		// bytes gives "v0.0348 floppy" and any other size gives "v0.0331 floppy".
		if ((int32)v->dnrEntries == dinnerTableEntries && (v->dataDiskSize < 0 || v->dataDiskSize == dataDiskSize)) {
			char extra[32];
			snprintf(extra, sizeof(extra), "v0.0%d %s", (int)v->version, v->variant);
			dg.updateDescription(extra);
			break;
		}
	}
	detected.push_back(dg);
	return detected;
}

PluginError pluginCreateInstance(OSystem *syst, Engine **engine) {
	assert(engine);
	*engine = new SkyEngine(syst);
	return kPluginNoError;
}

} // End of anonymous namespace

EnginePluginRecord *registerPlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = kGameDescription;
	record->_copyright = "Zivezez Sky engine";
	record->_qf = pluginFindGame;
	record->_ef = pluginCreateInstance;
	record->_df = pluginDetectGames;
	record->_games = gameList();
	return record;
}

// The parts start as null and are made in init(), so an engine destroyed before init() deletes
// only null pointers.
SkyEngine::SkyEngine(OSystem *syst)
	: Engine(syst), _keyPressed(0), _keyModifiers(0), _alternateIntro(false), _disk(0), _text(0), _logic(0), _mouse(0), _sound(0), _music(0), _control(0), _screen(0),
	  _compacts(0), _debugger(0), _speedMode(0), _lastAutosave(0) {
}

SkyEngine::~SkyEngine() {
	// The timer goes first, since its callback reaches through this engine to _screen, which is
	// deleted below.
	if (_timerManager)
		_timerManager->removeTimerProc(onTimer);
	delete _logic;
	delete _sound;
	delete _music;
	delete _text;
	delete _mouse;
	delete _screen;
	delete _debugger;
	delete _disk;
	delete _control;
	delete _compacts;
	for (uint i = 0; i < kItemSlots; i++) {
		delete[] _items[i];
		// The array is static, so a stale pointer here would be freed a second time when the next
		// engine clears the list.
		_items[i] = 0;
	}
}

// Only meaningful once init() has stored dataVersion. An unknown version stops the program through
// error(), so the null entry is never read.
bool SkyEngine::versionIsDemo() {
	const VersionEntry *v = versionEntry(_state.dataVersion);
	if (!v)
		error("Unknown game version %d", (int)_state.dataVersion);
	return v->demo;
}

bool SkyEngine::versionIsCd() {
	const VersionEntry *v = versionEntry(_state.dataVersion);
	if (!v)
		error("Unknown game version %d", (int)_state.dataVersion);
	return v->cd;
}

int SkyEngine::init() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	_system->beginGFXTransaction();
	initCommonGraphics(false);
	_system->initSize(320, 200);
	_system->endGFXTransaction();

	if (!_mixer || !_mixer->isReady())
		warning("Sound initialisation failed");

	// Wipes what an earlier run left in the static state. It has to come before the first flag is
	// set, because the lines below only add bits.
	memset(&_state, 0, sizeof(_state));
	if (conf.getBool("sfx_mute"))
		_state.flags |= FLAG_FX_OFF;
	if (conf.getBool("music_mute"))
		_state.flags |= FLAG_MUSIC_OFF;
	if (_mixer) {
		_mixer->setVolumeForSoundType(Audio::SFX, conf.getInt("sfx_volume"));
		_mixer->setVolumeForSoundType(Audio::Music, conf.getInt("music_volume"));
	}
	_alternateIntro = conf.getBool("alt_intro");

	_disk = new Disk();
	// A volume of 256 is the loudest, not silence as modulo 256 would make it.
	const int sfxVolume = conf.getInt("sfx_volume");
	_sound = new Sound(_mixer, _disk, (uint8)(sfxVolume < 0 ? 0 : (sfxVolume > 255 ? 255 : sfxVolume)));
	// The version must be known before versionIsCd() is asked below and before loadResidentItems()
	// asks versionIsDemo().
	_state.dataVersion = _disk->determineVersion();

	const int driver = MidiDriver::detectMusicDriver(MDT_ADLIB | MDT_MIDI | MDT_PREFER_MIDI);
	if (driver == MD_ADLIB) {
		_state.flags |= FLAG_ADLIB;
		_music = new AdlibMusic(_mixer, _disk);
	} else {
		// The driver table has no MT-32 driver of its own: "native_mt32"
		// alone chooses the MT-32 player.
		_state.flags |= FLAG_ROLAND;
		MidiDriver *midi = MidiDriver::createMidi(driver);
		if (conf.getBool("native_mt32"))
			_music = new MT32Music(midi, _disk);
		else
			_music = new GmMusic(midi, _disk);
	}

	// Only a CD release can have speech, and there text is optional. Either key can switch text on
	// and neither switches it off again, so "subtitles" set to true wins even when "nosubtitles"
	// is true as well. Other releases always get text.
	if (versionIsCd()) {
		if (conf.hasKey("nosubtitles")) {
			warning("Configuration key 'nosubtitles' is deprecated. Use 'subtitles' instead");
			if (!conf.getBool("nosubtitles"))
				_state.flags |= FLAG_ALLOW_TEXT;
		}
		if (conf.getBool("subtitles"))
			_state.flags |= FLAG_ALLOW_TEXT;
		if (!conf.getBool("speech_mute"))
			_state.flags |= FLAG_ALLOW_SPEECH;
	} else {
		_state.flags |= FLAG_ALLOW_TEXT;
	}
	_state.flags |= FLAG_PLAY_VOC;
	// Milliseconds per frame at normal speed, which makes 20 frames a second.
	_state.frameTime = 50;

	_compacts = new CompactDatabase();
	_text = new Text(_disk, _compacts);
	_mouse = new Mouse(_system, _disk, _compacts);
	_screen = new Screen(_system, _disk, _compacts);
	showStartScreen();

	clearItemList();
	loadResidentItems();
	// Logic is built from the mouse, and Control from Logic, so the links in the other direction
	// can only be set afterwards through the two use...Instance calls.
	_logic = new Logic(_compacts, _disk, _screen, _text, _mouse, _sound, _music);
	_mouse->useLogicInstance(_logic);
	if (_timerManager)
		_timerManager->installTimerProc(onTimer, kTimerMicroseconds, this);
	_control = new Control(_saveFileManager, _screen, _disk, _mouse, _text, _music, _logic, _sound, _compacts, _system);
	_logic->useControlInstance(_control);
	chooseLanguage();
	// The setting is halved for the player: 192 becomes 96.
	if (_music)
		_music->setVolume((uint16)(conf.getInt("music_volume") / 2));
	_debugger = new Debugger(_logic, _mouse, _screen, _compacts);
	return 0;
}

GUI::Debugger *SkyEngine::getDebugger() {
	return _debugger;
}

// The current screen's walk grid over the picture; the room is rebuilt
// whole next frame.
void SkyEngine::showWalkGrid() {
	const byte *grid = _logic->grid()->displayedGridOf(Logic::_scriptVariables[SCREEN]);
	if (!grid)
		return;
	uint32 words[Grid::kGridBytes / 4];
	// Reading each word as little-endian gives the same bit order on every host, which the screen
	// relies on when it takes cells from the top bit down.
	for (uint32 i = 0; i < ARRAYSIZE(words); i++)
		words[i] = READ_LE_UINT32(grid + 4 * i);
	_screen->showWalkGrid(words);
	_screen->forceRefresh();
}

void SkyEngine::showStartScreen() {
	_screen->setPalette(kStartPalette);
	_screen->showScreen(kStartScreen);
}

// Called 50 times a second, outside the game loop. The engine pointer is the one passed to
// installTimerProc().
void SkyEngine::onTimer(void *engine) {
	SkyEngine *sky = (SkyEngine *)engine;
	if (sky->_screen)
		sky->_screen->onTimerTick();
}

void SkyEngine::clearItemList() {
	for (uint i = 0; i < kItemSlots; i++) {
		delete[] _items[i];
		_items[i] = 0;
	}
}

void SkyEngine::loadResidentItems() {
	for (uint16 file : kResidentItems)
		loadItem(file);
	if (versionIsDemo())
		return;
	for (uint16 file : kFullGameResidentItems)
		loadItem(file);
}

// The file number is used directly as the slot, so it must be below kItemSlots. The old contents
// are freed first, which lets a file be loaded again. The size belongs to the latest load, so it
// is read before another file is fetched, and it is 0 when nothing was loaded.
void SkyEngine::loadItem(uint16 file) {
	delete[] _items[file];
	_items[file] = _disk->loadFile(file);
	_itemSizes[file] = _items[file] ? _disk->lastFileSize() : 0;
}

// A setting missing from the table means language 0. If the text file of the chosen language is
// absent, 0 is tried, then 3, then every number from 0 to 7. German, for example, is language 1
// and needs file 60608; without it the search goes on to 60600 and 60624.
void SkyEngine::chooseLanguage() {
	const int32 setting = Common::parseLanguage(Common::ConfigManager::instance().get("language"));
	_state.language = kEnglish;
	for (const LanguageEntry &l : kLanguages) {
		if (l.setting == setting)
			_state.language = l.skyLanguage;
	}
	if (_disk->hasFile(textFileOf(_state.language)))
		return;
	warning("The language you selected does not exist in your BASS version.");
	if (_disk->hasFile(textFileOf(kEnglish))) {
		_state.language = kEnglish;
		return;
	}
	if (_disk->hasFile(textFileOf(kUsEnglish))) {
		_state.language = kUsEnglish;
		return;
	}
	for (uint16 l = 0; l < kLanguageCount; l++) {
		if (_disk->hasFile(textFileOf(l))) {
			_state.language = l;
			return;
		}
	}
}

int SkyEngine::go() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	_state.quitRequested = false;
	_keyPressed = 0;
	_keyModifiers = 0;
	bool restored = false;
	// A negative slot means that none was asked for. If the restore does not succeed, the game
	// starts as if no slot had been given.
	if (conf.hasKey("save_slot") && conf.getInt("save_slot") >= 0)
		restored = _control->restoreSlotDirect((uint32)conf.getInt("save_slot")) == Control::GAME_RESTORED;
	// The two floppy demos have no intro.
	bool introSkipped = false;
	if (!restored && _state.dataVersion > kLastDemoWithoutIntro) {
		Intro intro(_disk, _screen, _music, _sound, _text, _mixer, _system);
		introSkipped = !intro.playIntro(_alternateIntro);
		// The quit request is read separately from the skip result, so that closing the game
		// during the intro keeps the first screen from starting.
		_state.quitRequested = intro.quitRequested();
	}
	if (!restored && !_state.quitRequested) {
		_logic->startFirstScreen();
		// A player who skipped the intro starts where it would have left him.
		if (introSkipped)
			_control->restartFromStart();
	}
	// Both clocks start here, so time spent in the intro or in a restore counts neither towards
	// the autosave nor as a late frame.
	_lastAutosave = _system->getMillis();
	uint32 frameClock = _system->getMillis();
	while (!_state.quitRequested) {
		if (_debugger->isAttached())
			_debugger->onFrame();
		if (isAutosaveDue(_lastAutosave)) {
			if (_control->canSaveNow()) {
				_lastAutosave = _system->getMillis();
				_control->writeAutosave();
			} else {
				_lastAutosave += 30000;  // again in 30 seconds
			}
		}
		_sound->serviceFxQueue();
		_mouse->stepPointer();
		processKey();
		// Logic and drawing stand still here while the picture is still refreshed and keys are
		// read every 50 ms. Restarting the frame clock on release gives the first frame after the
		// pause its full wait.
		while (_state.paused && !_state.quitRequested) {
			_system->updateScreen();
			waitWithEvents(50);
			processKey();
			if (!_state.paused)
				frameClock = _system->getMillis();
		}
		// The order matters: logic moves the objects, recreate() rebuilds the room under them, the
		// sprites go on top, and flip() sends the result.
		_logic->engine();
		_screen->recreate();
		_screen->drawAllSprites();
		if (_debugger->showGrid())
			showWalkGrid();
		_screen->flip();
		if (_speedMode & kSpeedVeryFast) {
			waitWithEvents(0);
		} else if (_speedMode & kSpeedFast) {
			waitWithEvents(10);
		} else {
			// The clock advances by a fixed step, so time spent on the frame comes off the wait.
			// From 1000 it moves to 1050; work finished at 1030 leaves 20 ms. The signed
			// difference stays right when the millisecond counter wraps.
			frameClock += _state.frameTime;
			int32 needed = (int32)(frameClock - _system->getMillis());
			// A frame that fell far behind restarts the clock rather than
			// running the frames it missed without waiting.
			if (needed < 0 || needed > 4 * _state.frameTime) {
				// Any lateness brings us here, even a single millisecond: with a target of 1050
				// and the time at 1070, the wait is 0 and the clock restarts at 1070.
				needed = 0;
				frameClock = _system->getMillis();
			}
			waitWithEvents(needed);
		}
	}
	_control->showQuitScreen();
	if (_music)
		_music->stopMusic();
	Common::ConfigManager::instance().writeConfigFile();
	waitWithEvents(1500);
	return 0;
}

// Forgets the previous key and keeps only the last one pressed during the wait, so processKey()
// has to run between two waits. Events are polled at least once even for 0 ms, which keeps input
// working at the fastest speed.
void SkyEngine::waitWithEvents(int32 ms) {
	const uint32 start = _system->getMillis();
	_keyPressed = 0;
	_keyModifiers = 0;
	if (ms < 0)
		ms = 0;
	Common::EventManager *events = _system->getEventManager();
	do {
		Common::Event event;
		while (events->pollEvent(event)) {
			switch (event.type) {
			case Common::kEventKeyDown:
				_keyModifiers = event.kbd.flags;
				// With Ctrl alone held, the key code is taken, so that processKey() can compare it
				// with plain letters such as 'f'. Otherwise the low byte of the character is used.
				_keyPressed = event.kbd.flags == Common::KBD_CTRL ? (uint8)event.kbd.keycode : (uint8)(event.kbd.ascii & 0xFF);
				break;
			case Common::kEventMouseMove:
				if (!(_state.flags & FLAG_MOUSE_LOCKED))
					_mouse->movedTo(event.mouse.x, event.mouse.y);
				break;
			case Common::kEventLeftButtonDown:
			case Common::kEventRightButtonDown:
				// The position is brought up to date before the button is set, so the click
				// belongs to the place pointed at. A locked mouse keeps its position but still
				// registers the button.
				if (!(_state.flags & FLAG_MOUSE_LOCKED))
					_mouse->movedTo(event.mouse.x, event.mouse.y);
				_mouse->setButton(event.type == Common::kEventLeftButtonDown ? 2 : 1);
				break;
			case Common::kEventQuit:
				// Only raises the flag. The wait runs its full time, and the loops in go() test
				// the flag afterwards.
				_state.quitRequested = true;
				break;
			default:
				break;
			}
		}
		// Sleeps at most 10 ms at a time so that events are picked up promptly during a long wait.
		if (ms > 0)
			_system->delayMillis(ms < 10 ? ms : 10);
	} while (_system->getMillis() - start < (uint32)ms);
}

// While paused, any key only ends the pause and has no other effect. The Ctrl branch comes before
// the plain keys, so Ctrl+P does not pause.
void SkyEngine::processKey() {
	if (_keyPressed && _state.paused) {
		_sound->unpauseFx();
		_state.paused = false;
		// Brings back the full colours that dimPalette() darkened when the pause began.
		_screen->setCompactPalette(_state.paletteId);
	} else if (_keyPressed && _keyModifiers == Common::KBD_CTRL) {
		// Each press toggles its own bit, so both speeds can be on at once; go() then tests the
		// very fast one first.
		if (_keyPressed == 'f')
			_speedMode ^= kSpeedFast;
		else if (_keyPressed == 'g')
			_speedMode ^= kSpeedVeryFast;
		else if (_keyPressed == 'd')
			_debugger->attach();
	} else if (_keyPressed == '`' || _keyPressed == '~' || _keyPressed == '#') {
		_debugger->attach();
	} else if (_keyPressed == kPanelKey) {
		_control->runControlPanel();
	} else if (_keyPressed == Common::KEYCODE_ESCAPE) {
		// Escape restarts the game only while introDone is unset; later it does nothing here.
		if (!_state.introDone)
			_control->restartFromStart();
	} else if (_keyPressed == '.') {
		_mouse->setClickToLogic();
	} else if (_keyPressed == 'p') {
		_screen->dimPalette();
		_sound->pauseFx();
		_state.paused = true;
	}
	// A key is used once, so the same press cannot act again on the next call.
	_keyPressed = 0;
	_keyModifiers = 0;
}

} // End of namespace Sky
