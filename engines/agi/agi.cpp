/*
 * Runs an AGI game from set-up to shutdown. After init has detected the game and setUp has built
 * the subsystems, go enters runGameWithRestarts, which repeats initGameState, playGameLoop and
 * shutdownGame while the loop ends with a restart request. Inside the loop runCycle paces the game
 * and takes input, and runInterpreterCycle runs logic 0 and updates the screen objects. These
 * steps share _game, whose quitProgNow ends the loop. Time comes from a static tick counter that
 * the timer procedure advances, and keys pass through a ring queue filled by handleEvents.
 */
#include "engines/agi/agi.h"

#include "base/version.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/system.h"
#include "common/timer.h"
#include "graphics/cursorman.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "engines/agi/console.h"
#include "engines/agi/detection.h"
#include "engines/agi/graphics.h"
#include "engines/agi/interpreter.h"
#include "engines/agi/loader.h"
#include "engines/agi/menu.h"
#include "engines/agi/picture.h"
#include "engines/agi/predictive.h"
#include "engines/agi/sound.h"
#include "engines/agi/sprite.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>


namespace Agi {

// Static because the timer procedure is a plain callback installed with a null reference, so it
// has no engine object to reach.
uint32 AgiEngine::_tickCounter = 0;
uint32 AgiEngine::_lastTickSeen = 0;
MouseState AgiEngine::_mouse = { 0, 0, 0 };

namespace {

struct DebugChannel {
	uint32 level;
	const char *name;
	const char *description;
};

const DebugChannel kDebugChannels[] = {
	{ kDebugLevelMain, "Main", "Generic debug level" },
	{ kDebugLevelResources, "Resources", "Resources debugging" },
	{ kDebugLevelSprites, "Sprites", "Sprites debugging" },
	{ kDebugLevelInventory, "Inventory", "Inventory debugging" },
	{ kDebugLevelInput, "Input", "Input events debugging" },
	{ kDebugLevelMenu, "Menu", "Menu debugging" },
	{ kDebugLevelScripts, "Scripts", "Scripts debugging" },
	{ kDebugLevelSound, "Sound", "Sound debugging" },
	{ kDebugLevelText, "Text", "Text output debugging" },
	{ kDebugLevelSavegame, "Savegame", "Saving & restoring game debugging" }
};

// A tick is 10,000 microseconds and a cycle waits for 5 ticks, 50 ms, which gives 20 cycles per
// second. These three values belong together: changing one alone makes the game clock run fast or
// slow.
enum {
	kTickPeriodMicros = 10000,
	kTicksPerCycle = 5,
	kCyclesPerSecond = 20,
	kDrawingLogInitialCapacity = 32,
	kHorizonDefault = 36,
	kPriorityBandRows = 12
};

} // End of anonymous namespace

// The subsystem pointers start out null, so the destructor also works after an init that gave up
// before setUp made the objects.
AgiEngine::AgiEngine(OSystem *syst) : Engine(syst) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	_mixer->setVolumeForSoundType(Audio::SFX, conf.getInt("sfx_volume"));
	_mixer->setVolumeForSoundType(Audio::Music, conf.getInt("music_volume"));

	_rnd = new Common::RandomSource();

	for (const DebugChannel &channel : kDebugChannels)
		Common::addEngineDebugLevel(channel.level, channel.name, channel.description);

	// Wipes the whole structure, so the _game fields set further down have to come after it.
	memset(&_game, 0, sizeof(_game));
	memset(&_debug, 0, sizeof(_debug));
	_mouse.button = _mouse.x = _mouse.y = 0;
	_keyControl = _keyAlt = 0;
	_game.clockEnabled = 0;
	_game.state = kStateInit;
	_keyQueueStart = _keyQueueEnd = 0;
	memset(_keyQueue, 0, sizeof(_keyQueue));
	_tickCounter = 0;
	_drawingLog = nullptr;
	_drawingLogCapacity = _drawingLogCount = 0;
	_allowSynthetic = 0;
	_firstSlot = 0;
	_previousInputMode = -1;

	_gameDescription = nullptr;
	_loader = nullptr;
	_gfx = nullptr;
	_picture = nullptr;
	_sprites = nullptr;
	_sound = nullptr;
	_menu = nullptr;
	_console = nullptr;
	_predictiveDictionary = nullptr;
	_predictiveNode = nullptr;
	_predictiveWordIndex = 0;
	_renderMode = Common::kRenderEGA;
	_soundEmulation = 0;
	_cycleCounter = 0;
	_timerInstalled = false;
	_dictionary = nullptr;
	_dictionaryLength = 0;
	resetCommandArgCounts(_commandArgCount);
	_curLogic = nullptr;
	memset(&_stringRequest, 0, sizeof(_stringRequest));
	_predictiveResult[0] = 0;
	_expansion[0] = 0;
	_expansionLength = 0;
	_expansionFull = false;
	_getStringText[0] = 0;
	_getStringPos = 0;
	_timerHack = 0;
	_callDepth = 0;
	_instructionsSincePause = 0;
	_logicRunaway = false;
}

AgiEngine::~AgiEngine() {
	// Goes first, while _loader still exists, because the resources are unloaded through it.
	shutdownGame();
	// The tick counter is the module's; a later engine starts it again.
	if (_timerInstalled)
		_timerManager->removeTimerProc(tickTimerProc);
	if (_sound)
		_sound->deinitSound();
	// After a failed init these pointers may be null, which delete and free accept; only calls
	// through a pointer need a test.
	delete _sound;
	delete _sprites;
	delete _picture;
	if (_gfx) {
		_gfx->freeScreen();
		_gfx->freeDisplay();
	}
	delete _gfx;
	free(_game.sbuf);
	free(_game.window.buffer);
	freeDrawingLog();
	delete _menu;
	delete _loader;
	delete _rnd;
	delete _console;
	delete _predictiveDictionary;
	Common::clearEngineDebugLevels();
}

int AgiEngine::init() {
	// Checked here, not at construction: the handheld backend opens its
	// audio only once the game's caption is set, after the engine is made.
	if (!_mixer || !_mixer->isReady())
		error("Sound initialization failed.");
	if (!detectGameForTarget(this)) {
		showErrorDialog("No valid games were found in the specified directory.");
		return -1;
	}
	_system->beginGFXTransaction();
	initCommonGraphics(false);
	_system->initSize(320, 200);
	_system->endGFXTransaction();

	// Creates _gfx, so the palette can be applied only after this call.
	setUp();
	_gfx->applyPalette();
	return 0;
}

void AgiEngine::setUp() {
	_soundEmulation = MidiDriver::detectMusicDriver(MDT_PCSPK) == MD_PCSPK ? 1 : 0;

	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// An explicit render mode wins over the platform. With neither key set, the EGA mode chosen in
	// the constructor stays.
	if (conf.hasKey("render_mode")) {
		_renderMode = Common::parseRenderMode(conf.get("render_mode"));
	} else if (conf.hasKey("platform")) {
		_renderMode = Common::parsePlatform(conf.get("platform")) == Common::kPlatformAmiga ? Common::kRenderAmiga
		                                                                                    : Common::kRenderEGA;
	}

	_console = new Console(this);
	// Has to exist before the picture decoder and the sprite lists, which are handed the pointer.
	_gfx = new GraphicsManager(this);
	_sound = new SoundMgr(this, _mixer);
	_picture = new PictureDecoder(this, _gfx);
	_sprites = new SpriteLists(this, _gfx);

	_gfx->initDisplay();

	_game.gameFlags = 0;
	_game.colorBg = 0;
	_game.name[0] = 0;
	_game.colorFg = 15;
	_game.sbuf = (uint8 *)calloc(kPictureWidth * kPictureHeight, 1);

	_gfx->initScreen();
	_sound->initSound();

	if (!_timerInstalled)
		_timerInstalled = _timerManager->installTimerProc(tickTimerProc, kTickPeriodMicros, nullptr);

	_game.ver = -1;
	debugChannel(2, kDebugLevelMain, "Detect game");
	// A failure is only printed here. The state then stays at kStateInit, and go refuses to run a
	// game in that state.
	if (openGame() == errOK) {
		_game.state = kStateLoaded;
		debugChannel(2, kDebugLevelMain, "game loaded");
	} else {
		printf("Could not open AGI game\n");
	}
	debugChannel(2, kDebugLevelMain, "Init sound");
}

int AgiEngine::openGame() {
	assert(_gameDescription != NULL);
	delete _loader;
	// Versions are compared in hexadecimal form: 0x2917 gets the v2 loader and 0x3149 the v3 one.
	// A loader from an earlier call has been deleted just above, so opening again does not leak
	// it.
	if (descriptionVersion() > 0x2999)
		_loader = new AgiLoader_v3(this);
	else
		_loader = new AgiLoader_v2(this);
	return _loader->detectGame();
}

int AgiEngine::go() {
	CursorMan.showMouse(true);
	printf(" \nAGI engine %s is ready.\n", gVersion);

	// A game whose files cannot be opened has nothing to run: say so and
	// go back to the launcher instead of cycling without a game.
	if (_game.state < kStateLoaded) {
		warning("AGI game could not be opened");
		return 1;
	}
	return runGameWithRestarts() == errOK ? 0 : 1;
}

// Returns errOK after a normal end, or the code of a set-up that failed. Between rounds result
// holds how the last loop ended, which is how a restart is told from a first start.
int AgiEngine::runGameWithRestarts() {
	for (int i = 0; i < kMaxDirs; i++) {
		_game.controllers[i].keycode = 0;
		_game.controllers[i].occurred = 0;
	}
	int result = errOK;
	bool firstStart = true;
	do {
		debugChannel(2, kDebugLevelMain, "game loop");
		debugChannel(2, kDebugLevelMain, "game.ver = 0x%x", _game.ver);
		int code = initGameState();
		// A game that cannot start at all tells the player which file is at
		// fault, then ends.
		if (code != errOK && firstStart) {
			// Logic 0 is the one resource initGameState loads by number, so its directory entry is
			// used to tell an unlisted logic from one whose volume cannot be read.
			const ResourceDirEntry &logic0 = _game.dirLogic[0];
			char message[160];
			if (code == errBadResource && logic0.volume == kNoVolume)
				snprintf(message, sizeof(message), "AGI game could not be initialised: logic 0 is not listed in %s",
				         _loader->directoryNameOf(kResourceLogic).c_str());
			else if (code == errBadResource)
				snprintf(message, sizeof(message), "AGI game could not be initialised: logic 0 cannot be read from %s",
				         _loader->volumeNameOf(logic0.volume).c_str());
			else
				snprintf(message, sizeof(message), "AGI game could not be initialised (code %d)", code);
			showErrorDialog(message);
			error("%s", message);
		}
		firstStart = false;
		if (code != errOK) {
			// A restart that cannot set the game up again ends the run as
			// a failure; so does the first start.
			warning("AGI game could not be initialised (code %d)", code);
			result = code;
			break;
		}
		// Done after initGameState, which zeroes all flags. The flag lasts through the first
		// interpreter cycle, at whose end runInterpreterCycle clears it.
		if (result == errRestartGame)
			setFlag(fRestartGame, 1);
		setVar(vComputer, 0);
		setVar(vSoundgen, 1);
		setVar(vMonitor, 3);
		setVar(vMaxInputChars, 38);
		_game.inputMode = kInputNone;
		_game.state = kStateRunning;
		_game.hasPrompt = 0;
		_game.inputEnabled = 0;
		// The restart request that ended the last run must not end this
		// one at its first cycle.
		_game.quitProgNow = 0;

		result = playGameLoop();

		_game.state = kStateLoaded;
		// Must run before the next round: initGameState clears the resource tables without freeing
		// what they point to.
		shutdownGame();
	} while (result == errRestartGame);

	delete _menu;
	_menu = nullptr;
	freeDrawingLog();
	return result;
}

int AgiEngine::initGameState() {
	debug(2, "initializing");
	debug(2, "game.ver = 0x%x", _game.ver);

	// Plain zeroing, with nothing freed: calling this twice without shutdownGame in between would
	// lose track of the loaded data.
	memset(_game.flags, 0, sizeof(_game.flags));
	memset(_game.vars, 0, sizeof(_game.vars));
	memset(_game.dirLogic, 0, sizeof(_game.dirLogic));
	memset(_game.dirPic, 0, sizeof(_game.dirPic));
	memset(_game.dirView, 0, sizeof(_game.dirView));
	memset(_game.dirSound, 0, sizeof(_game.dirSound));
	memset(_game.pictures, 0, sizeof(_game.pictures));
	memset(_game.logics, 0, sizeof(_game.logics));
	memset(_game.views, 0, sizeof(_game.views));
	memset(_game.sounds, 0, sizeof(_game.sounds));
	memset(_game.viewTable, 0, sizeof(_game.viewTable));

	resetParsedWords();
	// The menu object is kept across restarts and deleted when runGameWithRestarts ends.
	if (!_menu)
		_menu = new Menu(this, _gfx, _picture);
	initPriorityTable();
	for (int i = 0; i < kMaxStrings; i++)
		_game.strings[i][0] = 0;

	// The top hex digit is the major version and the lower three are printed as they stand: 0x2917
	// gives v2.917 and 0x3149 gives v3.002.149.
	int version = emulatedVersion();
	if (((version >> 12) & 0xF) == 2)
		printf("Emulating Sierra AGI v%x.%03x\n", (version >> 12) & 0xF, version & 0xFFF);
	else if (((version >> 12) & 0xF) == 3)
		printf("Emulating Sierra AGI v%x.002.%03x\n", (version >> 12) & 0xF, version & 0xFFF);

	if (gamePlatform() == Common::kPlatformAmiga)
		_game.gameFlags |= kGameFlagAmiga;
	if (featureBits() & kFeatureAgds)
		_game.gameFlags |= kGameFlagAgds;
	if (_game.gameFlags & kGameFlagAmiga)
		printf("Amiga padded game detected.\n");
	if (_game.gameFlags & kGameFlagAgds)
		printf("AGDS mode enabled.\n");

	// Each step runs only if the ones before it succeeded, so result keeps the first error. The
	// directories come first because their tables were zeroed above.
	int result = _loader->loadDirectories();
	if (result == errOK)
		result = _loader->loadObjects("object");
	if (result == errOK)
		result = _loader->loadWords("words.tok");
	if (result == errOK)
		result = loadGameResource(kResourceLogic, 0);

	// A game that could not be set up ends its run at once: a saved game
	// restored into it would be thrown away unseen.
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (result == errOK && conf.hasKey("save_slot")) {
		char name[256];
		// Slot 7 of a target called "game" gives the file name "game.007".
		snprintf(name, sizeof(name), "%s.%03d", _target.c_str(), conf.getInt("save_slot"));
		loadGame(name, false);
	}
	return result;
}

// Called between runs and from the destructor, where there may be no loader yet. Logic 0 is
// unloaded by itself because unloadAllResources spares it.
void AgiEngine::shutdownGame() {
	freeParsedWords();
	unloadAllResources();
	unloadLogic(0);
	if (_loader)
		_loader->shutdown();
	unloadObjects();
	unloadDictionary();
	clearDrawingLog();
}

// Without a loader a load fails, whereas unloadGameResource reports success, as there is nothing
// to release.
int AgiEngine::loadGameResource(int type, int number) {
	return _loader ? _loader->loadResource(type, number) : (int)errBadResource;
}

int AgiEngine::unloadGameResource(int type, int number) {
	return _loader ? _loader->unloadResource(type, number) : (int)errOK;
}

void AgiEngine::unloadAllResources() {
	if (!_loader)
		return;
	// Starts at 1 because logic 0 has to survive a room change: enterRoom calls this method, and
	// runInterpreterCycle then runs logic 0 again.
	for (int i = 1; i < kMaxDirs; i++)
		_loader->unloadResource(kResourceLogic, i);
	for (int i = 0; i < kMaxDirs; i++) {
		_loader->unloadResource(kResourceView, i);
		_loader->unloadResource(kResourcePicture, i);
		_loader->unloadResource(kResourceSound, i);
	}
}

int AgiEngine::loaderVersion() const {
	return _loader ? _loader->loaderVersion() : 0;
}

void AgiEngine::setEmulatedVersion(int version) {
	if (_loader)
		_loader->setEmulatedVersion(version);
}

int AgiEngine::emulatedVersion() const {
	return _loader ? _loader->emulatedVersion() : 0;
}

// Maps each picture row to a priority in bands of 12 rows, with 4 as the lowest value. Rows 0 to
// 47 get 4, row 48 gets 48 / 12 + 1 = 5, and row 100 gets 9.
void AgiEngine::initPriorityTable() {
	for (int row = 0; row < kPictureHeight; row++) {
		int band = row / kPriorityBandRows + 1;
		_game.priTable[row] = (uint8)(band < 4 ? 4 : band);
	}
}

void AgiEngine::unloadPicture(int n) {
	if (_picture)
		_picture->unloadPicture(n);
}

void AgiEngine::startSound(int n, int doneFlag) {
	if (_sound)
		_sound->startSound(n, doneFlag);
}

void AgiEngine::stopSound() {
	if (_sound)
		_sound->stopSound();
}

int AgiEngine::prepareSound(int n) {
	debugChannel(3, kDebugLevelSound, "(%d)", n);
	AgiSound &sound = _game.sounds[n];
	// The first two bytes are the sound's type, low byte first, so shorter data has no type to
	// test. Sounds of other types stay as loaded.
	if (sound.data && sound.length >= 2 && (sound.data[0] | (sound.data[1] << 8)) == kSoundSample)
		SoundMgr::convertSample(sound.data, sound.length);
	return errOK;
}

// A number out of range or a sound that is not loaded is ignored. As the loaded flag is cleared at
// the end, a second call frees nothing twice.
void AgiEngine::unloadSound(int n) {
	if (n < 0 || n >= kMaxDirs || !(_game.dirSound[n].flags & kResLoaded))
		return;
	// The audio thread may be reading this sound: it lets go first.
	if (_sound)
		_sound->releaseSound(n);
	free(_game.sounds[n].data);
	_game.sounds[n].data = nullptr;
	_game.sounds[n].length = 0;
	_game.sounds[n].flags = 0;
	_game.dirSound[n].flags &= ~kResLoaded;
}

// Drawing log.

void AgiEngine::clearDrawingLog() {
	// The memory stays allocated for the next entries; freeDrawingLog is what gives it back.
	_drawingLogCount = 0;
}

void AgiEngine::freeDrawingLog() {
	free(_drawingLog);
	_drawingLog = nullptr;
	_drawingLogCapacity = _drawingLogCount = 0;
}

void AgiEngine::logDrawing(int type, int p1, int p2, int p3, int p4, int p5, int p6, int p7) {
	// The log doubles when full: 32 entries, then 64, then 128. When realloc fails the old block
	// remains valid, which is why the result goes into a separate pointer first; only the new
	// entry is lost.
	if (_drawingLogCount == _drawingLogCapacity) {
		int capacity = _drawingLogCapacity ? _drawingLogCapacity * 2 : kDrawingLogInitialCapacity;
		DrawingLogEntry *grown = (DrawingLogEntry *)realloc(_drawingLog, capacity * sizeof(DrawingLogEntry));
		if (!grown) {
			warning("AGI drawing log is full");
			return;
		}
		_drawingLog = grown;
		_drawingLogCapacity = capacity;
	}
	DrawingLogEntry &entry = _drawingLog[_drawingLogCount++];
	entry.type = (uint8)type;
	const int params[7] = { p1, p2, p3, p4, p5, p6, p7 };
	// Entries store 16-bit parameters, so values outside -32768 to 32767 do not survive the trip
	// through the log.
	for (int i = 0; i < 7; i++)
		entry.p[i] = (int16)params[i];
}

// Redraws one entry, reading the parameters in the order logDrawing was given them. An unknown
// type draws nothing.
void AgiEngine::replayDrawing(const DrawingLogEntry &entry) {
	switch (entry.type) {
	case kDrawingPicture:
		debugChannel(8, kDebugLevelMain, "--- decoding picture %d ---", entry.p[0]);
		// A picture that does not load still clears the buffer and keeps
		// its entry in the log; the decoder draws what is there.
		loadGameResource(kResourcePicture, entry.p[0]);
		_picture->decodePicture(entry.p[0], entry.p[1]);
		break;
	case kDrawingAddToPicture:
		// Likewise a view: its entry stays in the log for the next save.
		loadGameResource(kResourceView, entry.p[0]);
		_sprites->addToPicture(entry.p[0], entry.p[1], entry.p[2], entry.p[3], entry.p[4], entry.p[5], entry.p[6]);
		break;
	default:
		break;
	}
}

// The main cycle.

int AgiEngine::playGameLoop() {
	debugChannel(2, kDebugLevelMain, "initializing...");
	debugChannel(2, kDebugLevelMain, "game.ver = 0x%x", _game.ver);

	stopSound();
	_gfx->clearScreen(0);

	_game.horizon = kHorizonDefault;
	_game.playerControl = 0;
	// Flags and variables were zeroed by initGameState, so each run has to set these starting
	// values again.
	setFlag(fLogicZeroFirsttime, 1);
	setFlag(fNewRoomExec, 1);
	setFlag(fSoundOn, 1);
	setVar(vTimeDelay, 2);
	_game.lineUserInput = 22;
	_game.gfxMode = 1;
	_game.clockEnabled = 1;

	if (featureBits() & kFeatureAgiMouse)
		printf("Using AGI Mouse 1.0 protocol\n");
	if (featureBits() & kFeatureAgipal)
		debug(1, "Running AGIPAL game");
	printf("Running AGI script.\n");

	setFlag(fEnteredCli, 0);
	setFlag(fSaidAcceptedInput, 0);
	setVar(vWordNotFound, 0);
	setVar(vKey, 0);
	debugChannel(2, kDebugLevelMain, "Entering main loop");

	// At the delay test _cycleCounter lies between 1 and 20. With a delay of 2 the interpreter
	// runs on odd counts, since (1 + 1) % 2 is 0, which is every second cycle. A delay of 0 runs
	// it every cycle and is tested first, as it cannot be a divisor. While the menu is up runCycle
	// returns 0 and the interpreter waits.
	for (;;) {
		// The delay is read after the cycle, which may have changed it.
		if (runCycle() == 1 && (getVar(vTimeDelay) == 0 || (_cycleCounter + 1) % getVar(vTimeDelay) == 0)) {
			// hasPrompt remembers which state was drawn last, so the prompt line is redrawn when
			// the input mode changes and not on every cycle.
			if (_game.hasPrompt == 0 && _game.inputMode == kInputNormal) {
				drawInputPrompt();
				_game.hasPrompt = 1;
			} else if (_game.hasPrompt == 1 && _game.inputMode == kInputNone) {
				drawInputPrompt();
				_game.hasPrompt = 0;
			}
			runInterpreterCycle();
			// Input results are cleared only after an interpreter cycle. A key that arrives in a
			// cycle the delay skips stays in vKey until the scripts have had a chance to read it.
			setFlag(fEnteredCli, 0);
			setFlag(fSaidAcceptedInput, 0);
			setVar(vWordNotFound, 0);
			setVar(vKey, 0);
		}
		// 0xFF asks for a restart and any other nonzero value for the end of the game. The test
		// comes after every cycle, including those in which the interpreter did not run.
		if (_game.quitProgNow == 0xFF) {
			stopSound();
			return errRestartGame;
		}
		if (_game.quitProgNow) {
			stopSound();
			return errOK;
		}
	}
}

// Does the work of one cycle outside the scripts: waiting, clock, sound, input and screen. Returns
// 1 when the interpreter may run and 0 while the menu has the input.
int AgiEngine::runCycle() {
	_gfx->waitForTick();
	updateClock();
	if (_sound)
		_sound->update();

	if (_game.ver == 0) {
		showMessageAndWait("Warning: game CRC not listed, assuming AGI version 2.917.");
		// Leaves 0 behind, so the message appears once and not on every cycle.
		_game.ver = -1;
	}

	int key = pollKeyboard();

	if (featureBits() & kFeatureAgiMouse) {
		// The screen is 320 pixels wide, so halving turns positions 0 to 319 into 0 to 159.
		setVar(vMouseX, _mouse.x / 2);
		setVar(vMouseY, _mouse.y);
	}

	if (key == KEY_F12) {
		// The sprites come off before the picture is shown again and go back on afterwards. The
		// key is then zeroed so that the game does not receive it as well.
		_sprites->eraseBoth();
		_debug.priority = !_debug.priority;
		_picture->showPicture();
		_sprites->blitBoth();
		_sprites->commitBoth();
		key = 0;
	} else if (key == KEY_F11) {
		_debug.statusline = !_debug.statusline;
		drawStatusLine();
		key = 0;
	}

	ViewTableEntry &ego = _game.viewTable[0];
	// While the ego walks to a chosen point, its direction is worked out afresh each cycle from
	// its present position. Direction 0 counts as having arrived.
	if (_game.playerControl && (ego.flags & fEgoMouseWalk)) {
		ego.direction = (uint8)directionToward(ego.xPos, ego.yPos, ego.motionArg1, ego.motionArg2, ego.stepSize);
		if (ego.direction == 0)
			arriveAtDestination(&ego);
	}

	// Codes whose low byte is empty do not reach vKey: Alt+A, for example, is 0x1E00.
	if (key & 0xFF)
		setVar(vKey, key & 0xFF);

	// A second pass happens only after Escape. The key is zero by then, so the new input mode does
	// not get the same Escape again, and no third pass can follow.
	for (bool again = true; again;) {
		again = false;
		switch (_game.inputMode) {
		case kInputNormal:
			if (!handleControllerKey(key) && key && _game.inputEnabled) {
				handleInputLineKey(key);
				// Escape opens the menu, which takes this cycle at once.
				if (key == KEY_ESCAPE) {
					key = 0;
					again = true;
				}
			}
			break;
		case kInputGetString:
			handleControllerKey(key);
			handleGetStringKey(key);
			setVar(vKey, 0);
			break;
		// Returns early, so the interpreter stands still and msgBoxTicks does not run down while
		// the menu is open.
		case kInputMenu:
			menuKeyHandler(key);
			_gfx->flushUpdateArea();
			return 0;
		case kInputNone:
			handleControllerKey(key);
			// A cycle without a key leaves the last one in place for whoever reads keypress later.
			if (key)
				_game.keypress = key;
			break;
		default:
			break;
		}
	}

	_gfx->flushUpdateArea();
	if (_game.msgBoxTicks > 0)
		_game.msgBoxTicks--;
	return 1;
}

void AgiEngine::runInterpreterCycle() {
	ViewTableEntry &ego = _game.viewTable[0];
	// Under player control the ego's direction is the source and the variable follows; otherwise
	// the scripts steer the ego through the variable. This has to be settled before the motions
	// are updated.
	if (_game.playerControl)
		setVar(vEgoDir, ego.direction);
	else
		ego.direction = getVar(vEgoDir);
	updateAllMotions();

	int score = getVar(vScore);
	int soundOn = getFlag(fSoundOn);
	_game.exitAllLogics = 0;

	// Logic 0 runs again after a room change; one that ends without a
	// return every time would keep the cycle from ever ending.
	enum { kMaxLogicZeroRuns = 64 };
	_instructionsSincePause = 0;
	int runs = 0;
	while (executeLogic(0) == 0 && !_game.quitProgNow && !_logicRunaway) {
		if (++runs >= kMaxLogicZeroRuns) {
			warning("AGI logic 0 ended %d times in one cycle without a return; the cycle goes on", runs);
			break;
		}
		setVar(vWordNotFound, 0);
		setVar(vBorderTouchObj, 0);
		setVar(vBorderCode, 0);
		// A run cut short by a room change must not count as a score change later, because
		// enterRoom has already redrawn the status line.
		score = getVar(vScore);
		setFlag(fEnteredCli, 0);
		// enterRoom sets this to 1; left standing, it would still be in force when logic 0 starts
		// again.
		_game.exitAllLogics = 0;
		clearControllers();
	}
	clearControllers();
	// The scripts may have changed vEgoDir, so it is copied back before the screen objects are
	// updated.
	ego.direction = getVar(vEgoDir);

	if (getVar(vScore) != score || getFlag(fSoundOn) != soundOn)
		drawStatusLine();

	setVar(vBorderTouchObj, 0);
	setVar(vBorderCode, 0);
	// These one-cycle flags are cleared only now, after logic 0 has had a full run in which to see
	// them.
	setFlag(fNewRoomExec, 0);
	setFlag(fRestartGame, 0);
	setFlag(fRestoreJustRan, 0);

	if (_game.gfxMode) {
		updateScreenObjects();
		_gfx->flushUpdateArea();
	}
}

void AgiEngine::clearControllers() {
	for (int i = 0; i < kMaxDirs; i++)
		_game.controllers[i].occurred = 0;
}

void AgiEngine::enterRoom(int room) {
	debugChannel(4, kDebugLevelMain, "*** room %d ***", room);
	stopSound();

	// The objects stop being drawn and animated before unloadAllResources takes away the views
	// they use.
	for (int i = 0; i < kMaxViewTable; i++) {
		ViewTableEntry &v = _game.viewTable[i];
		v.entry = (uint8)i;
		v.flags &= ~(fDrawn | fAnimated);
		v.flags |= fUpdating;
		v.stepInterval = v.stepCountdown = 1;
		v.cycleInterval = v.cycleCountdown = 1;
		v.stepSize = 1;
	}
	unloadAllResources();

	ViewTableEntry &ego = _game.viewTable[0];
	_game.playerControl = 1;
	_game.block.active = 0;
	_game.horizon = kHorizonDefault;
	// The old room has to be saved before the next line overwrites it.
	setVar(vPrevRoom, getVar(vCurRoom));
	setVar(vCurRoom, room);
	setVar(vBorderTouchObj, 0);
	setVar(vBorderCode, 0);
	setVar(vEgoViewResource, ego.currentView);

	// Comes after unloadAllResources, which would otherwise drop the new room's logic again.
	loadGameResource(kResourceLogic, room);

	enum { kBorderTop = 1, kBorderRight = 2, kBorderBottom = 3, kBorderLeft = 4 };
	// The ego comes in on the side opposite the edge it touched: leaving at the top puts it on the
	// bottom row. Coming in from above it starts at row 37, one below the default horizon of 36.
	// On the right, its width is subtracted so that the whole figure fits.
	switch (getVar(vBorderTouchEgo)) {
	case kBorderTop:
		ego.yPos = kPictureHeight - 1;
		break;
	case kBorderRight:
		ego.xPos = 0;
		break;
	case kBorderBottom:
		ego.yPos = 37;
		break;
	case kBorderLeft:
		ego.xPos = kPictureWidth - ego.xSize;
		break;
	default:
		break;
	}
	setVar(vBorderTouchEgo, 0);

	setFlag(fNewRoomExec, 1);
	_game.exitAllLogics = 1;

	drawStatusLine();
	drawInputPrompt();
}

void AgiEngine::updateClock() {
	// The count runs from 1 to 20; the call that makes it 21 takes off 20 and adds a second. It
	// wraps even when the clock is disabled, because playGameLoop's delay test uses the same
	// counter.
	if (++_cycleCounter <= kCyclesPerSecond)
		return;
	_cycleCounter -= kCyclesPerSecond;
	if (!_game.clockEnabled)
		return;
	// A unit carries into the next only when it overflows: one second after 23:59:59 the time is
	// 0:00:00 and the day count is one higher.
	setVar(vSeconds, getVar(vSeconds) + 1);
	if (getVar(vSeconds) <= 59)
		return;
	setVar(vSeconds, 0);
	setVar(vMinutes, getVar(vMinutes) + 1);
	if (getVar(vMinutes) <= 59)
		return;
	setVar(vMinutes, 0);
	setVar(vHours, getVar(vHours) + 1);
	if (getVar(vHours) <= 23)
		return;
	setVar(vHours, 0);
	setVar(vDays, getVar(vDays) + 1);
}

// Only one earlier mode is remembered. A second push before popInputMode overwrites it, and the
// first mode cannot be restored.
void AgiEngine::pushInputMode(int mode) {
	_previousInputMode = _game.inputMode;
	_game.inputMode = mode;
}

void AgiEngine::popInputMode() {
	_game.inputMode = _previousInputMode;
}

void AgiEngine::queueKey(int key) {
	// A full queue drops the new key instead of losing the fifteen waiting.
	int next = (_keyQueueEnd + 1) % kKeyQueueSize;
	// One slot always stays unused, so a full queue never has equal start and end indexes.
	if (next == _keyQueueStart)
		return;
	_keyQueue[_keyQueueEnd] = key;
	_keyQueueEnd = next;
}

// The queue must not be empty: nothing is tested here, and the start index would move past the
// end. readKey waits for a key before it calls this.
int AgiEngine::takeKey() {
	int key = _keyQueue[_keyQueueStart];
	_keyQueueStart = (_keyQueueStart + 1) % kKeyQueueSize;
	return key;
}

bool AgiEngine::isKeyWaiting() {
	handleEvents();
	return !keyQueueEmpty();
}

// Blocks until a key arrives; waitForTick is what collects the events meanwhile. A result of 0 on
// this path means the game is ending, so callers must not treat it as a key.
int AgiEngine::readKey() {
	while (keyQueueEmpty()) {
		waitForTick();
		if (_game.quitProgNow)
			return 0;
	}
	return takeKey();
}

void AgiEngine::waitForTick() {
	// A new engine resets the tick counter but not the last tick seen. With a counter of 3 and a
	// last tick of 500, the unsigned difference would wrap to a huge number and the wait would end
	// at once.
	if (_tickCounter < _lastTickSeen)
		_lastTickSeen = 0;
	// Events, the console and the screen are served while waiting, so the window stays responsive
	// between cycles. A quit request ends the wait early.
	while (_tickCounter - _lastTickSeen < kTicksPerCycle) {
		handleEvents();
		if (_game.quitProgNow)
			break;
		if (_console && _console->isAttached())
			_console->onFrame();
		_system->delayMillis(10);
		_system->updateScreen();
	}
	// Takes the current count instead of adding 5, so the time lost in a slow cycle is not made up
	// by a burst of short ones.
	_lastTickSeen = _tickCounter;
	_instructionsSincePause = 0;
}

// Called on the timer thread, so it does nothing but count; the waiting is done in waitForTick.
void AgiEngine::tickTimerProc(void *refCon) {
	_tickCounter++;
}

namespace {

struct DirectionKey {
	int keycode;
	int agiKey;
};

// Platform key codes of the cursor block and the keypad, and the engine's
// direction codes they stand for.
const DirectionKey kDirectionKeys[] = {
	{ Common::KEYCODE_KP7, KEY_UP_LEFT }, { Common::KEYCODE_HOME, KEY_UP_LEFT },
	{ Common::KEYCODE_KP8, KEY_UP }, { Common::KEYCODE_UP, KEY_UP },
	{ Common::KEYCODE_KP9, KEY_UP_RIGHT }, { Common::KEYCODE_PAGEUP, KEY_UP_RIGHT },
	{ Common::KEYCODE_KP4, KEY_LEFT }, { Common::KEYCODE_LEFT, KEY_LEFT },
	{ Common::KEYCODE_KP6, KEY_RIGHT }, { Common::KEYCODE_RIGHT, KEY_RIGHT },
	{ Common::KEYCODE_KP1, KEY_DOWN_LEFT }, { Common::KEYCODE_END, KEY_DOWN_LEFT },
	{ Common::KEYCODE_KP2, KEY_DOWN }, { Common::KEYCODE_DOWN, KEY_DOWN },
	{ Common::KEYCODE_KP3, KEY_DOWN_RIGHT }, { Common::KEYCODE_PAGEDOWN, KEY_DOWN_RIGHT }
};

// PC keyboard scan codes of the letters A to Z, which Alt+letter sends.
const uint8 kAltScanCodes[26] = {
	0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
	0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C
};

} // End of anonymous namespace

// Turns a key event into the engine's key code, using the modifier state handleEvents has just
// stored. A result of 0 means the key has no code, and handleEvents then queues nothing.
int AgiEngine::convertKey(const Common::Event &event) {
	int code = event.kbd.keycode;
	switch (code) {
	case Common::KEYCODE_TAB:
	case Common::KEYCODE_ESCAPE:
	case '+':
	case '-':
		return code;
	case 10:
	case Common::KEYCODE_RETURN:
	case Common::KEYCODE_KP_ENTER:
		return KEY_ENTER;
	case Common::KEYCODE_BACKSPACE:
		return KEY_BACKSPACE;
	case Common::KEYCODE_KP5:
		return KEY_STATIONARY;
	default:
		break;
	}
	for (const DirectionKey &d : kDirectionKeys) {
		// A synthetic event keeps its platform code unless _allowSynthetic is set.
		if (d.keycode == code)
			return (!_allowSynthetic && event.synthetic) ? code : d.agiKey;
	}
	// The function keys count up in the high byte, so F3 is KEY_F1 + 0x200.
	if (code >= Common::KEYCODE_F1 && code <= Common::KEYCODE_F10)
		return KEY_F1 + ((code - Common::KEYCODE_F1) << 8);
	if (code == Common::KEYCODE_F11)
		return KEY_F11;
	if (code == Common::KEYCODE_F12)
		return KEY_F12;

	bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
	// Clearing bit 0x20 makes letters upper case. Ctrl+A becomes 0x41 - 0x40 = 1, and Alt+A has
	// index 0 and becomes 0x1E00. Control is tested first, so it wins when both are held.
	if (letter || code > 255) {
		if (_keyControl)
			return (code & ~0x20) - 0x40;
		if (_keyAlt) {
			// Keys past the letters have no scan code in the table.
			int index = (code & ~0x20) - 0x41;
			return (index >= 0 && index < 26) ? kAltScanCodes[index] << 8 : 0;
		}
		if (event.kbd.flags & Common::KBD_SHIFT)
			return event.kbd.ascii;
		return code;
	}
	// Digits and signs use the character the backend worked out, which already takes the keyboard
	// layout and Shift into account.
	return event.kbd.ascii;
}

void AgiEngine::handleEvents() {
	Common::Event event;
	Common::EventManager *events = _system->getEventManager();
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::kEventKeyDown: {
			// Both are reset for each key press, so they describe the modifiers of this key and
			// not of an earlier one.
			_keyControl = _keyAlt = 0;
			// The flags are compared for equality, so Ctrl+D together with a further modifier goes
			// on as an ordinary key.
			if (event.kbd.flags == Common::KBD_CTRL && event.kbd.keycode == 'd') {
				attachConsole();
				break;
			}
			if (event.kbd.flags & Common::KBD_CTRL)
				_keyControl = 1;
			if (event.kbd.flags & Common::KBD_ALT)
				_keyAlt = 1;
			int key = convertKey(event);
			if (key)
				queueKey(key);
			break;
		}
		case Common::kEventMouseMove:
			_mouse.x = event.mouse.x;
			_mouse.y = event.mouse.y;
			break;
		case Common::kEventLeftButtonDown:
			_mouse.button = 1;
			// Buttons and wheel steps share the queue with the keys, so they are read in the order
			// they happened.
			queueKey(BUTTON_LEFT);
			_mouse.x = event.mouse.x;
			_mouse.y = event.mouse.y;
			break;
		case Common::kEventRightButtonDown:
			_mouse.button = 2;
			queueKey(BUTTON_RIGHT);
			_mouse.x = event.mouse.x;
			_mouse.y = event.mouse.y;
			break;
		case Common::kEventLeftButtonUp:
		case Common::kEventRightButtonUp:
			_mouse.button = 0;
			break;
		case Common::kEventWheelUp:
			queueKey(WHEEL_UP);
			break;
		case Common::kEventWheelDown:
			queueKey(WHEEL_DOWN);
			break;
		case Common::kEventQuit:
			_system->quit();
			// A platform whose quit returns (the test stand-in) still ends
			// the game at the end of this cycle.
			_game.quitProgNow = 1;
			break;
		default:
			break;
		}
	}
}

// Without a menu object the input mode is put back; otherwise runCycle would keep returning 0 and
// the interpreter would never run again.
void AgiEngine::menuKeyHandler(int key) {
	if (_menu)
		_menu->menuKeyHandler(key);
	else
		popInputMode();
}

void AgiEngine::enableAllMenuItems() {
	if (_menu)
		_menu->enableAllItems();
}

void AgiEngine::attachConsole() {
	if (_console)
		_console->attach();
}

} // End of namespace Agi
