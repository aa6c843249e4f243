/*
 * Sets the engine up, runs the game loop and turns player input into actions. init creates the
 * subsystems in the order they need each other, go plays the intro, startup loads the game data
 * and enters the first room, and mainLoop repeats frames until a quit request or the end. Events
 * are polled mostly in delay, so input is handled while the game waits; _inputEnabled,
 * _skipRequested and _quitRequested carry the outcome between the nested waits. A click passes
 * from handleButtonRelease through processInput to handleClick, which tries items, room script,
 * exits and characters in turn.
 */
#include "engines/kyra/kyra.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/debugger.h"
#include "engines/kyra/detection.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/seqplayer.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/sprites.h"
#include "engines/kyra/text.h"
#include "engines/kyra/staticres.h"
#include "engines/kyra/wsamovie.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"

#include <stdio.h>
#include <string.h>

namespace Kyra {

namespace {

struct DebugChannelEntry {
	uint32 mask;
	const char *name;
	const char *description;
};

// The constructor registers these channels and the destructor clears them again.
const DebugChannelEntry kDebugChannels[] = {
	{ kDebugScriptFuncs, "ScriptFuncs", "Script function debug level" },
	{ kDebugScript, "Script", "Script interpreter debug level" },
	{ kDebugSprites, "Sprites", "Sprite debug level" },
	{ kDebugScreen, "Screen", "Screen debug level" },
	{ kDebugSound, "Sound", "Sound debug level" },
	{ kDebugAnimator, "Animator", "Animator debug level" },
	{ kDebugMain, "Main", "Generic debug level" },
	{ kDebugGUI, "GUI", "GUI debug level" },
	{ kDebugSequence, "Sequence", "Sequence debug level" },
	{ kDebugMovie, "Movie", "Movie debug level" }
};

// Colours of the player that the poison turns green.
struct PoisonColour {
	// An index into _brandonPoisonColourMap and the value stored there.
	uint8 from;
	uint8 to;
};

enum {
	// The death handler the final scene sets when the player is stone.
	kDeathHandlerStone = 8,
	kSoundDeath = 49
};

// Only these five entries differ from a map that leaves each colour as it is.
const PoisonColour kPoisonColours[] = {
	{ 153, 52 }, { 154, 53 }, { 155, 55 }, { 156, 56 }, { 157, 43 }
};

// The music and effect files by number.
const char *const kSoundFilesPC[] = {
	"INTRO", "KYRA1A", "KYRA1B", "KYRA2A", "KYRA3A", "KYRA4A", "KYRA4B", "KYRA5A", "KYRA5B", "KYRAMISC"
};
const char *const kSoundFilesTowns[] = {
	"TW_INTRO.SFX", "TW_SCEN1.SFX", "TW_SCEN2.SFX", "TW_SCEN3.SFX", "TW_SCEN4.SFX", "TW_SCEN5.SFX"
};

// The later games' text language: 0 English, 1 French, 2 German.
int textLanguageOf(int language) {
	switch (language) {
	case Common::EN_ANY:
	case Common::EN_GRB:
	case Common::EN_USA:
		return 0;
	case Common::FR_FRA:
		return 1;
	case Common::DE_DEU:
		return 2;
	// Other languages use the English texts, with a warning but without stopping.
	default:
		warning("unsupported language, switching back to English");
		return 0;
	}
}

} // End of anonymous namespace

// Gives the members a defined value but creates no subsystem; that is init's task. The pointers
// start at null, so the destructor's deletes do nothing for an object that was never created.
KyraEngine::KyraEngine(OSystem *system, const GameVariantFlags &flags)
	: Engine(system), _rnd(), _flags(flags), _res(0), _screen(0), _sound(0), _midiDriver(0), _seq(0), _debugger(0), _text(0), _animator(0), _sprites(0), _curSfxFile(0), _curMusicTheme(0),
	  _lastScoreCommand(-1), _voiceSetting(0), _configMusic(1), _configSounds(true), _walkSpeedSetting(2),
	  _staticres(0), _scriptInterpreter(0), _movFacingTable(0),
	  _brandonStatusBits(0), _poisonDeathCounter(0), _textLanguage(0), _quitRequested(false), _eventPasses(0), _skipRequested(false),
	  _introAborted(false), _slotZeroSaved(false), _loadMenuAtStart(false), _mouseButtonDown(false), _inputEnabled(false),
	  _walkingForClick(false), _abortWalk(false), _mouseItem(-1), _frameMillis(kFrameMillis), _tickMillis(kTickMillis),
	  _deathHandler(kNoDeathHandler), _scenePhasingFlag(0), _roomColoursLoaded(1), _cursorShown(-1) {
	memset(_characterList, 0, sizeof(_characterList));
	_currentCharacter = 0;
	_pathEdgeBits = 0;
	_npcWalkPlanning = 0;
	_longestPathSteps = 0;
	_walkLimits = 0;
	_scaleMode = 0;
	// 256 stands for full size: checkForNPCScriptRun gets a player 48 rows high from it.
	for (int i = 0; i < kScaleTableSize; ++i)
		_scaleTable[i] = 256;
	_pathScratch1 = 0;
	_pathScratch2 = 0;
	_roomTable = 0;
	_roomTableSize = 0;
	_roomFilenameTable = 0;
	_roomFilenameTableSize = 0;
	_defaultShapeTable = 0;
	_defaultShapeTableSize = 0;
	_characterImageTable = 0;
	_characterImageTableSize = 0;
	memset(_movieObjects, 0, sizeof(_movieObjects));
	memset(_itemBkgdBuffers, 0, sizeof(_itemBkgdBuffers));
	memset(_timers, 0, sizeof(_timers));
	_timersDue = 0;
	_textFadePending = false;
	memset(_sentenceColour, 0, sizeof(_sentenceColour));
	_partnerFrameBackup = 0;
	_textSpeedSetting = 1;
	_sentenceColourMark = -1;
	_statusBit1StepPending = _statusBit5StepPending = 10;
	_chatCharNum = 0xFF;
	_speakerCharNum = -1;
	_headFrame = 0;
	_headAnimPosition = 0;
	_brandonTint = 0;
	memset(_scrollUpButtonShapes, 0, sizeof(_scrollUpButtonShapes));
	memset(_scrollDownButtonShapes, 0, sizeof(_scrollDownButtonShapes));
	memset(_itemTable, 0, sizeof(_itemTable));
	clearScriptsAndWorld();
	memset(_entranceMouseCursorTracks, 0, sizeof(_entranceMouseCursorTracks));
	// Bytes of 0xFF make each exit 0xFFFF, the value that means "no exit here".
	memset(_currentExits, 0xFF, sizeof(_currentExits));
	_currentRoom = 0xFFFF;
	memset(_roomEntries, 0, sizeof(_roomEntries));
	_nextEntryX = _nextEntryY = -1;
	_sceneFadeColours = 1;
	_sceneDissolve = 0;
	_sceneDissolveArg = 0;
	_clickChangedScene = false;
	_exitList = 0;
	_walkClickAbort = 0;
	memset(_walkUpSteps, 0, sizeof(_walkUpSteps));
	memset(_walkDownSteps, 0, sizeof(_walkDownSteps));
	_clickDepth = 0;
	_clickPending = false;
	resetPuzzleState();
	for (NoDropRect &rect : _noDropRects)
		rect.x1 = rect.y1 = rect.x2 = rect.y2 = -1;
	_dropPlace = 0;
	_dropItemHeight = 0;
	_sfxBank = 1;
	memset(_buttonTable, 0, sizeof(_buttonTable));
	memset(_buttonTableList, 0, sizeof(_buttonTableList));
	_mainButtonList = 0;
	_menuHasScrollButtons = 0;
	_menuOpen = false;
	_activeMenuButtons = 0;
	memset(_menuTable, 0, sizeof(_menuTable));
	memset(_menuButtons, 0, sizeof(_menuButtons));
	memset(&_scrollUpButton, 0, sizeof(_scrollUpButton));
	memset(&_scrollDownButton, 0, sizeof(_scrollDownButton));
	_menuRestoreBackground = false;
	_subMenuOpen = _subMenuCancelled = false;
	_topMenu = 0;
	_lastKey = 0;
	_wheelDirection = 0;
	_menuLastRefresh = 0;
	_guiStrings = _configStrings = 0;
	_guiStringsSize = _configStringsSize = 0;
	_voiceTextString = _textSpeedString = _onString = _offString = _onCDString = 0;
	_saveListOffset = 0;
	_selectedSaveSlot = 0;
	memset(_saveDescription, 0, sizeof(_saveDescription));
	_firstSlotLabel = 0;
	memset(_saveRowNames, 0, sizeof(_saveRowNames));
	memset(_saveFileName, 0, sizeof(_saveFileName));
	_malcolmFlag = 0;
	_beadState = 0;
	_beadOutcome = 0;
	_amuletBusy = 0;
	_endSequenceDone = 0;
	_endSequenceNeedLoading = 1;
	_gemFade.operation = 0;
	_gemFade.red = 0;
	_gemFade.green = 19;
	_gemFade.blue = 19;
	_gemFade.nextTime = 0;
	memset(&_bead, 0, sizeof(_bead));
	_bead.x = -1;
	memset(&_beadStep, 0, sizeof(_beadStep));
	_beadStepTime = _beadDiveTime = 0;
	memset(&_malcolm, 0, sizeof(_malcolm));
	_malcolmTimer = 0xFFFFFFFF;
	_endSequenceBackUpRect = 0;
	_beadHovering = 0;
	_beadShapeIndex = 0;
	memset(_panPagesTable, 0, sizeof(_panPagesTable));
	_finalA = _finalB = _finalC = 0;
	memset(_specialExitList, 0xFF, sizeof(_specialExitList));
	memset(_effectFrame, 0, sizeof(_effectFrame));
	// Each colour maps to itself until setBrandonPoisonFlags changes some of them.
	for (int i = 0; i < 256; ++i)
		_brandonPoisonColourMap[i] = (uint8)i;
	for (const DebugChannelEntry &channel : kDebugChannels)
		Common::addEngineDebugLevel(channel.mask, channel.name, channel.description);
}

KyraEngine::~KyraEngine() {
	// The loop variable refers to the array entry itself, so setting it to null leaves no stale
	// pointer behind.
	for (Movie *&movie : _movieObjects) {
		if (movie)
			movie->close();
		delete movie;
		movie = 0;
	}
	closeFinalWsa();
	// Scripts are unloaded through the interpreter, so this has to happen before it is deleted. It
	// is missing if init did not get that far.
	if (_scriptInterpreter) {
		_scriptInterpreter->unload(&_npcScriptData);
		_scriptInterpreter->unload(&_scriptClickData);
	}
	Common::clearEngineDebugLevels();
	delete _debugger;
	delete _sprites;
	delete _animator;
	delete _screen;
	delete _res;
	// The music driver goes after the sound object that plays on it.
	delete _sound;
	delete _midiDriver;
	delete _seq;
	delete _scriptInterpreter;
	delete _text;
	for (uint i = 0; i < _opcodes.size(); ++i)
		delete _opcodes[i];
	freeShapeTable();
	for (uint8 *buffer : _itemBkgdBuffers)
		delete[] buffer;
	for (int i = 0; i < 3; ++i) {
		delete[] _scrollUpButtonShapes[i];
		delete[] _scrollDownButtonShapes[i];
	}
	delete[] _roomTable;
	delete[] _defaultShapeTable;
	delete[] _movFacingTable;
	delete[] _pathScratch1;
	delete[] _pathScratch2;
	delete _staticres;
}

void KyraEngine::freeShapeTable() {
	debugChannel(9, kDebugMain, "KyraEngine::freeShapeTable()");
	// Entries may share one buffer: free each buffer once.
	for (int i = 0; i < kShapeTableSize; ++i) {
		uint8 *shape = _shapeTable[i];
		if (!shape)
			continue;
		// Clears entry i as well as later ones with the same buffer: if entries 3 and 9 share one,
		// both are null before it is freed, and the pass at 9 skips it.
		for (int j = i; j < kShapeTableSize; ++j)
			if (_shapeTable[j] == shape)
				_shapeTable[j] = 0;
		delete[] shape;
	}
}

// Entries of the shape table are overwritten, not freed, so this may run only while the table owns
// no buffers. The constructor and init call it before startup loads the mouse shapes.
void KyraEngine::clearScriptsAndWorld() {
	debugChannel(9, kDebugMain, "KyraEngine::clearScriptsAndWorld()");
	memset(&_npcScriptData, 0, sizeof(_npcScriptData));
	memset(&_scriptClickData, 0, sizeof(_scriptClickData));
	memset(&_scriptMain, 0, sizeof(_scriptMain));
	memset(&_npcScript, 0, sizeof(_npcScript));
	memset(&_scriptClick, 0, sizeof(_scriptClick));
	memset(_shapeTable, 0, sizeof(_shapeTable));
	memset(_gameFlagBits, 0, sizeof(_gameFlagBits));
}

namespace {

// Both are read when createSoundDriver runs, so they must be set before init.
bool g_testNullSound = false;
MidiDriver *(*g_testMidiDriverFactory)() = 0;

// The driver id of a real MT-32.
const int kMidiDriverMT32 = 12;

} // End of anonymous namespace

void setTestNullSound(bool on) {
	g_testNullSound = on;
}

// The driver the factory returns is deleted by the engine's destructor, so each call has to create
// a new one.
void setTestMidiDriverFactory(MidiDriver *(*factory)()) {
	g_testMidiDriverFactory = factory;
}

Sound *KyraEngine::createAdlibSound() {
	debugChannel(9, kDebugMain, "KyraEngine::createAdlibSound()");
	// The sequencer runs inside the mixer's pull; without a mixer there is
	// nothing to play it.
	if (!_mixer)
		return new SoundNullDriver(this, _mixer);
	return new SoundAdlibPC(this, _mixer);
}

Sound *KyraEngine::createSoundDriver() {
	debugChannel(9, kDebugMain, "KyraEngine::createSoundDriver()");
	// Tested first, so that no music device is looked for.
	if (g_testNullSound)
		return new SoundNullDriver(this, _mixer);
	const int midiDriver = MidiDriver::detectMusicDriver(MDT_ADLIB | MDT_MIDI);
	// The synthesizer renders inside the mixer's pull: without a mixer
	// there is nothing to play it.
	if (_flags.platform == Common::kPlatformFMTowns)
		return _mixer ? (Sound *)new SoundTowns(this, _mixer) : new SoundNullDriver(this, _mixer);
	if (midiDriver == MD_ADLIB)
		return createAdlibSound();
	// The setting lets a player declare an MT-32 that the detection reports as another device.
	const bool nativeMT32 = midiDriver == kMidiDriverMT32 || Common::ConfigManager::instance().getBool("native_mt32");
	// The engine keeps and deletes this driver; the sound object only plays on it.
	_midiDriver = g_testMidiDriverFactory ? g_testMidiDriverFactory() : MidiDriver::createMidi(midiDriver);
	KYRA_ASSERT_NAMED(_midiDriver, "driver");
	if (nativeMT32)
		_midiDriver->property(MidiDriver::PROP_CHANNEL_MASK, 0x03FE);
	SoundMidiPC *midi = new SoundMidiPC(this, _mixer, _midiDriver);
	midi->hasNativeMT32(nativeMT32);
	// Applies to the second game only, and only when no real MT-32 is in use.
	midi->useC55(_flags.gameNumber == kGameKyra2 && !nativeMT32);
	// With this setting the MIDI and the AdLib object are both handed to one mixed driver, which
	// then stands for the sound object.
	if (Common::ConfigManager::instance().getBool("multi_midi"))
		return new MixedSoundDriver(this, _mixer, midi, createAdlibSound());
	return midi;
}

// Creates the subsystems in order of need and ends with the settings. A failure that makes the
// game unplayable stops the program through error, so a return means success; a mixer that is not
// ready only causes a warning.
int KyraEngine::init() {
	debugChannel(9, kDebugMain, "KyraEngine::init()");
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (!_mixer || !_mixer->isReady())
		warning("Sound initialization failed.");
	if (_mixer) {
		_mixer->setVolumeForSoundType(Audio::SFX, conf.getInt("sfx_volume"));
		_mixer->setVolumeForSoundType(Audio::Music, conf.getInt("music_volume"));
		_mixer->setVolumeForSoundType(Audio::Speech, conf.getInt("speech_volume"));
	}

	_screen = new Screen(this, _system);
	if (!_screen->init())
		error("_screen->init() failed");

	// Only created here; its own init follows below, after resources and static data are
	// available.
	_sound = createSoundDriver();

	_res = new Resource(this);
	_sprites = new Sprites(this);
	_seq = new SeqPlayer(this, _system);
	_animator = new ScreenAnimator(this, _system);
	_animator->init(kAnimActors, kAnimSprites, kAnimItems);
	_text = new TextDisplayer(this, _screen);

	// The static data needs the resource object, and the tables of the first game are filled from
	// it right after.
	_staticres = new StaticResource(this);
	if (!_staticres->init())
		error("_staticres->init() failed");
	if (_flags.gameNumber == kGameKyra1)
		initStaticResource();

	if (!_sound->init())
		error("Couldn't init sound");
	if (_flags.platform == Common::kPlatformFMTowns)
		_sound->setSoundFileList(kSoundFilesTowns, ARRAYSIZE(kSoundFilesTowns));
	else
		_sound->setSoundFileList(kSoundFilesPC, ARRAYSIZE(kSoundFilesPC));
	_sound->setVolume(255);
	_sound->loadSoundFile(0);

	// The opcode table must exist before startup loads its first script, as it is passed to the
	// loader.
	setupOpcodeTable();
	setupButtonData();
	setupMenu();

	_scriptInterpreter = new ScriptInterpreter(this);
	_debugger = new Debugger(this);
	// Start from a clean state; no shapes have been loaded into the table by startup yet.
	clearScriptsAndWorld();
	for (Movie *&movie : _movieObjects)
		movie = createWSAMovie();
	_brandonStatusBits = 0;
	_deathHandler = kNoDeathHandler;
	_mouseItem = -1;
	_frameMillis = kFrameMillis;
	_tickMillis = kTickMillis;
	_scenePhasingFlag = 0;
	_roomColoursLoaded = 1;
	_cursorShown = -1;

	// Every character starts nowhere, hands empty; the player in room 5.
	memset(_characterList, 0, sizeof(_characterList));
	// The memset above left 0 in the slots, which is a valid item number; 0xFF is the mark of an
	// empty one.
	for (Character &c : _characterList)
		memset(c.inventoryItems, 0xFF, sizeof(c.inventoryItems));
	_characterList[0].sceneId = 5;
	_characterList[0].height = 48;
	_characterList[0].facing = 3;
	_characterList[0].animFrame = 7;

	_pathScratch1 = new int32[kScratchPathSize];
	_pathScratch2 = new int32[kScratchPathSize];

	_movFacingTable = new int32[kMovFacingTableSize];
	memset(_movFacingTable, 0, kMovFacingTableSize * sizeof(int32));
	_movFacingTable[0] = 8;

	// The defaults have to be registered before loadGuiSettings reads them. That call also needs
	// _sound, as it passes the switches on.
	registerGuiDefaults();
	loadGuiSettings();

	_textLanguage = 0;
	// The first game keeps 0 here, whatever language is configured.
	if (_flags.gameNumber != kGameKyra1)
		_textLanguage = textLanguageOf(Common::parseLanguage(conf.get("language")));
	return 0;
}

void KyraEngine::registerGuiDefaults() {
	debugChannel(9, kDebugMain, "KyraEngine::registerGuiDefaults()");
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.registerDefault("walkspeed", 2);
	// CD music is on by default for the FM Towns version alone.
	conf.registerDefault("cdaudio", _flags.platform == Common::kPlatformFMTowns);
}

void KyraEngine::loadGuiSettings() {
	debugChannel(9, kDebugMain, "KyraEngine::loadGuiSettings()");
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// Turns the number into one of four steps: 0 is step 3, 1 to 50 step 0, 51 to 150 step 1 and
	// anything higher step 2. The values that storeGuiSettings writes (1, 60, 255 and 0) come back
	// as the same steps.
	const int talkSpeed = conf.getInt("talkspeed");
	if (talkSpeed == 0)
		_textSpeedSetting = 3;
	else if (talkSpeed <= 50)
		_textSpeedSetting = 0;
	else if (talkSpeed <= 150)
		_textSpeedSetting = 1;
	else
		_textSpeedSetting = 2;

	// The timer table has five walk speeds and stops the game on any other:
	// a hand-edited setting past them takes the nearest.
	const int walkSpeed = conf.getInt("walkspeed");
	_walkSpeedSetting = (uint8)CLIP(walkSpeed, 0, 4);
	if (walkSpeed != _walkSpeedSetting)
		warning("walkspeed %d is not one of the speeds 0 to 4: %d is used", walkSpeed, _walkSpeedSetting);

	// 0 is no music, 2 is CD music and 1 the other kind. CD music is accepted only on FM Towns, so
	// the setting has no effect on other platforms.
	if (conf.getBool("music_mute"))
		_configMusic = 0;
	else if (conf.getBool("cdaudio") && _flags.platform == Common::kPlatformFMTowns)
		_configMusic = 2;
	else
		_configMusic = 1;
	_configSounds = !conf.getBool("sfx_mute");
	// The sound object has its own copies of the switches, which must be updated whenever the
	// engine's change.
	_sound->_musicEnabled = _configMusic;
	_sound->_sfxEnabled = _configSounds;

	// 0 is text without speech, 1 speech without text and 2 both. Muted speech is tested first, so
	// it wins whatever the subtitle setting says.
	if (conf.getBool("speech_mute"))
		_voiceSetting = 0;
	else if (conf.getBool("subtitles"))
		_voiceSetting = 2;
	else
		_voiceSetting = 1;

	// Comes last because it uses the clipped speed; the raw setting could be outside the timer's
	// table.
	setWalkspeed(_walkSpeedSetting);
}

void KyraEngine::storeGuiSettings() {
	debugChannel(9, kDebugMain, "KyraEngine::storeGuiSettings()");
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	static const int kTalkSpeeds[] = { 1, 60, 255, 0 };
	// The inverse of the steps in loadGuiSettings; a step outside the table is stored as 0.
	conf.set("talkspeed", _textSpeedSetting < ARRAYSIZE(kTalkSpeeds) ? kTalkSpeeds[_textSpeedSetting] : 0);
	conf.set("walkspeed", (int)_walkSpeedSetting);
	conf.set("music_mute", _configMusic == 0);
	conf.set("cdaudio", _configMusic == 2);
	conf.set("sfx_mute", !_configSounds);
	// Music that is already playing is faded out; the switch below only tells the sound object
	// about the new state.
	if (_configMusic == 0)
		_sound->beginFadeOut();
	_sound->_musicEnabled = _configMusic;
	_sound->_sfxEnabled = _configSounds;
	conf.set("speech_mute", _voiceSetting == 0);
	// Subtitles are off in setting 1 alone, so text stays on when speech is muted.
	conf.set("subtitles", _voiceSetting != 1);
	conf.writeConfigFile();
}

// Slot 0 is passed over because startup keeps the new game there; that leaves 0 free to mean that
// slots 1 to 999 are all taken.
int KyraEngine::findFreeSaveSlot() {
	debugChannel(9, kDebugMain, "KyraEngine::findFreeSaveSlot()");
	for (int slot = 1; slot < 1000; ++slot)
		if (!saveSlotExists(slot))
			return slot;
	warning("Didn't save: Ran out of savegame filenames");
	return 0;
}

int KyraEngine::go() {
	debugChannel(9, kDebugMain, "KyraEngine::go()");
	// This font is optional and is loaded only if the file is there; 8FAT.FNT is requested in any
	// case.
	if (_res->getFileSize("6.FNT"))
		_screen->loadFont(0, "6.FNT");
	_screen->loadFont(1, "8FAT.FNT");
	_screen->setScreenDim(0);
	_introAborted = false;
	// The demo plays its sequence and ends; no game is started.
	if (_flags.demo) {
		seq_demo();
		return 0;
	}
	setGameFlag(0xF3);
	setGameFlag(0xFD);
	// Stays set during the intro and is cleared after startup, or before it when the intro was
	// aborted and slot 0 exists.
	setGameFlag(0xEF);
	seq_intro();
	// A quit during the intro must not load the game data and enter a room.
	if (_quitRequested)
		return 0;
	if (_slotZeroSaved && _introAborted)
		resetGameFlag(0xEF);
	startup();
	resetGameFlag(0xEF);
	mainLoop();
	return 0;
}



// Gives the twelve entries 361 to 372 and the two item buffers cleared memory. Old buffers are
// freed first, so the method can be called again.
void KyraEngine::allocateObjectBackgrounds() {
	debugChannel(9, kDebugMain, "KyraEngine::allocateObjectBackgrounds()");
	for (int i = 361; i <= 372; ++i) {
		delete[] _shapeTable[i];
		_shapeTable[i] = new uint8[Screen::getRectSize(3, 24)];
		memset(_shapeTable[i], 0, Screen::getRectSize(3, 24));
	}
	// Widths are in units of 8 pixels: 3 and 4 units are the 24 and 32 pixels used by
	// backUpItemRect.
	const int sizes[2][2] = { { 3, 24 }, { 4, 32 } };
	for (int i = 0; i < 2; ++i) {
		delete[] _itemBkgdBuffers[i];
		_itemBkgdBuffers[i] = new uint8[Screen::getRectSize(sizes[i][0], sizes[i][1])];
		memset(_itemBkgdBuffers[i], 0, Screen::getRectSize(sizes[i][0], sizes[i][1]));
	}
}

// The caller owns the object; init keeps them in _movieObjects, which the destructor closes and
// deletes.
Movie *KyraEngine::createWSAMovie() {
	debugChannel(9, kDebugMain, "KyraEngine::createWSAMovie()");
	if (_flags.platform == Common::kPlatformAmiga)
		return new WSAMovieAmiga(this);
	return new WSAMovieV1(this);
}

void KyraEngine::startup() {
	debugChannel(9, kDebugMain, "KyraEngine::startup()");
	static const uint8 kStartupTextColours[12] = { 0, 0, 0, 0, 0, 0, 12, 12, 12, 0, 0, 0 };
	_screen->setTextColorMap(kStartupTextColours);
	_screen->setAnimBlockPtr(3750);
	// The loop variable refers to the array entry, so each freed shape is also set to null.
	for (uint8 *&shape : _sprites->_sceneShapes) {
		delete[] shape;
		shape = 0;
	}
	loadMouseShapes();
	_currentCharacter = &_characterList[0];
	// Characters 1 to 4 get a default frame, 5 to 10 a default position.
	for (int c = 1; c < 5; ++c)
		_animator->setCharacterDefaultFrame(c);
	for (int c = 5; c <= 10; ++c)
		setDefaultCharPosition(c);
	_animator->setCharactersHeight();
	resetBrandonPoisonFlags();
	_screen->_curPage = 0;
	allocateObjectBackgrounds();
	// Bytes of 0xFF mark all places of each room as empty. This must precede the startup script,
	// or items it puts into rooms would be wiped out again.
	for (int r = 0; r < _roomTableSize; ++r)
		memset(_roomTable[r].itemsTable, 0xFF, sizeof(_roomTable[r].itemsTable));

	loadCharacterShapes();
	loadSpecialEffectShapes();
	loadItems();
	loadButtonShapes();
	loadMainScreen(3);
	buildButtonList();
	setupTimers();
	_screen->loadPalette("PALETTE.COL", _screen->getPalette(0));
	_animator->setupAnimObjects();
	placeCharactersInDefaultRooms();

	// The same script data serves two files in turn, so what it holds is unloaded before each
	// load.
	_scriptInterpreter->unload(&_npcScriptData);
	if (!_scriptInterpreter->load("_STARTUP.EMC", &_npcScriptData, &_opcodes))
		error("Could not load \"_STARTUP.EMC\" script");
	_scriptInterpreter->initState(&_scriptMain, &_npcScriptData);
	if (!_scriptInterpreter->startFunction(&_scriptMain, 0))
		error("Could not start script function 0 of script \"_STARTUP.EMC\"");
	// Runs to the end without a wait between steps, so the world is complete before the next file
	// replaces the script.
	while (_scriptInterpreter->isRunning(&_scriptMain))
		_scriptInterpreter->step(&_scriptMain);
	_scriptInterpreter->unload(&_npcScriptData);
	if (!_scriptInterpreter->load("_NPC.EMC", &_npcScriptData, &_opcodes))
		error("Could not load \"_NPC.EMC\" script");

	snd_playTheme(1, 0);
	// The room and facing are those init gave the player, unless the startup script has changed
	// them.
	enterNewScene(_currentCharacter->sceneId, _currentCharacter->facing, 0, 0, 1);

	// A new game starts as slot 0, the game the intro's skip goes back to;
	// a player who skips the intro with games saved picks one instead.
	if (_introAborted && saveSlotExists(0)) {
		// Set only while the menu is open, so that the menu knows it was opened at the start and
		// not by the player.
		_loadMenuAtStart = true;
		_screen->setMouseCursor(1, 1, _shapeTable[0]);
		_screen->showMouse();
		openGameMenu(0);
		_loadMenuAtStart = false;
	} else {
		saveGame(savegameFileName(0), "New game");
	}
}

// One pass is one frame: endings, death, the player's special forms, buttons, timers, then the
// wait that also handles input. The loop leaves by a quit request or when the final sequence
// reports its end.
void KyraEngine::mainLoop() {
	debugChannel(9, kDebugMain, "KyraEngine::mainLoop()");
	while (!_quitRequested) {
		const uint32 frameStart = _system->getMillis();
		// A skip applies to the frame in which it was asked for and must not shorten the next
		// one's wait.
		_skipRequested = false;
		if (inFinalScene()) {
			updateGemFading();
			// When the player was turned to stone the loop goes on, so that the block below can
			// play the death sound and open the menu.
			if (seq_playEnd() && _deathHandler != kDeathHandlerStone)
				break;
		}
		if (_deathHandler != kNoDeathHandler) {
			snd_playWanderScoreViaMap(0, 1);
			snd_playSoundEffect(kSoundDeath);
			_screen->hideMouse();
			_screen->setMouseCursor(1, 1, _shapeTable[0]);
			destroyMouseItem();
			_screen->showMouse();
			openGameMenu(0);
			// Cleared after the menu closes; otherwise the menu would open again in the next
			// frame.
			_deathHandler = kNoDeathHandler;
		}
		if ((_brandonStatusBits & kBrandonSpecialForm1) && _statusBit1StepPending)
			_animator->animRefreshNPC(0);
		// Here the pending mark is cleared at once, so each mark gives one refresh. The mark of
		// the first form is left as it is.
		if ((_brandonStatusBits & kBrandonSpecialForm2) && _statusBit5StepPending) {
			_animator->animRefreshNPC(0);
			_statusBit5StepPending = 0;
		}
		_screen->showMouse();
		handleButtonList(_mainButtonList);
		updateMousePointer();
		updateGameTimers();
		updateTextFade();
		// Clicks are acted on only during this wait, not while the steps above are running.
		_inputEnabled = true;
		// Waits for the rest of the frame. If the frame took too long the unsigned amount wraps,
		// but so does the sum in delay: with start 1000, 60 ms a frame and the clock at 1100, the
		// end time is 1060, so delay returns after one pass.
		delay(frameStart + _frameMillis - _system->getMillis(), true, true);
		_inputEnabled = false;
		_sound->process();
	}
}

void KyraEngine::resetPuzzleState() {
	debugChannel(9, kDebugMain, "KyraEngine::resetPuzzleState()");
	memset(_birthstoneGemTable, 0, sizeof(_birthstoneGemTable));
	memset(_idolGemsTable, 0, sizeof(_idolGemsTable));
	_marbleVaseItem = -1;
	// Filling with -1 sets all bits, which reads as -1 in a signed entry of any width.
	memset(_foyerItemTable, -1, sizeof(_foyerItemTable));
	_cauldronState = 0;
	memset(_crystalState, -1, sizeof(_crystalState));
}

// With reset false the death counter keeps its value, so a repeated call can renew the colours
// without giving the player more time.
void KyraEngine::setBrandonPoisonFlags(bool reset) {
	debugChannel(9, kDebugMain, "KyraEngine::setBrandonPoisonFlags(%d)", reset);
	_brandonStatusBits |= kBrandonPoisoned;
	if (reset)
		_poisonDeathCounter = 0;
	// The map is rebuilt from scratch so that no earlier change is left in it.
	for (int i = 0; i < 256; ++i)
		_brandonPoisonColourMap[i] = (uint8)i;
	for (const PoisonColour &entry : kPoisonColours)
		_brandonPoisonColourMap[entry.from] = entry.to;
}

void KyraEngine::resetBrandonPoisonFlags() {
	debugChannel(9, kDebugMain, "KyraEngine::resetBrandonPoisonFlags()");
	// Clears all status bits, those of the special forms included, not just the poison.
	_brandonStatusBits = 0;
	for (int i = 0; i < 256; ++i)
		_brandonPoisonColourMap[i] = (uint8)i;
}

// Waiting and input.

void KyraEngine::quickSaveOrLoad(const Common::Event &event) {
	debugChannel(9, kDebugMain, "KyraEngine::quickSaveOrLoad(%p)", (const void *)&event);
	// The caller lets only the keys 1 to 9 through, so the digit is the slot and slot 0 cannot be
	// overwritten from here.
	const int slot = event.kbd.keycode - '0';
	char fileName[64];
	// Two fixed zeros and one digit: slot 3 ends in ".003".
	snprintf(fileName, sizeof(fileName), "%s.00%d", _target.c_str(), slot);
	// Ctrl loads and Alt saves; with both held the game is loaded.
	if (event.kbd.flags & Common::KBD_CTRL) {
		loadGame(fileName);
	} else {
		char description[32];
		snprintf(description, sizeof(description), "Quicksave %d", slot);
		if (!saveGame(fileName, description))
			showSaveFailure(fileName);
	}
}

void KyraEngine::handleKeyPress(const Common::Event &event, bool isMainLoop) {
	debugChannel(9, kDebugMain, "KyraEngine::handleKeyPress(%p, %d)", (const void *)&event, isMainLoop);
	const bool ctrl = (event.kbd.flags & Common::KBD_CTRL) != 0;
	const bool alt = (event.kbd.flags & Common::KBD_ALT) != 0;
	if ((ctrl || alt) && event.kbd.keycode >= '1' && event.kbd.keycode <= '9') {
		// Outside the main loop's wait the keys are swallowed, since a sequence or script may be
		// running that a load would cut in two.
		if (isMainLoop)
			quickSaveOrLoad(event);
		return;
	}
	if (ctrl) {
		if (event.kbd.keycode == 'q')
			quitGame();
		else if (event.kbd.keycode == 'd')
			_debugger->attach();
		return;
	}
	switch (event.kbd.keycode) {
	case '.':
		// This key asks for a skip but does not mark the intro as aborted, so delay still drops it
		// where the scripts do not allow skipping.
		_skipRequested = true;
		break;
	case Common::KEYCODE_SPACE:
	case Common::KEYCODE_RETURN:
	case Common::KEYCODE_ESCAPE:
		// This flag makes delay honour the skip even when the scripts do not allow one.
		_introAborted = true;
		_skipRequested = true;
		break;
	default:
		break;
	}
}

void KyraEngine::handleButtonRelease() {
	debugChannel(9, kDebugMain, "KyraEngine::handleButtonRelease()");
	// A release during a walk started by a click asks that walk to stop.
	if (_walkingForClick)
		_abortWalk = true;
	_mouseButtonDown = false;
	if (_inputEnabled) {
		// Switched off while the click is handled, so that a release polled by a wait inside it
		// becomes a skip and not another click. Switched on again for the rest of the main loop's
		// wait.
		_inputEnabled = false;
		processInput();
		_inputEnabled = true;
	} else {
		_skipRequested = true;
	}
}

// Runs at least one pass even for an amount of 0, so a call always polls events. It ends at the
// given time, on a permitted skip or on a quit.
void KyraEngine::delay(uint32 amount, bool update, bool isMainLoop) {
	debugChannel(9, kDebugMain, "KyraEngine::delay(%u, %d, %d)", (unsigned int)amount, update, isMainLoop);
	const uint32 start = _system->getMillis();
	for (;;) {
		++_eventPasses;
		Common::Event event;
		while (_eventManager->pollEvent(event)) {
			switch (event.type) {
			case Common::kEventKeyDown:
				handleKeyPress(event, isMainLoop);
				break;
			case Common::kEventMouseMove:
				// Asks for a screen update so that the pointer's new position becomes visible.
				_animator->_updateScreen = true;
				break;
			case Common::kEventLeftButtonDown:
				_mouseButtonDown = true;
				break;
			case Common::kEventLeftButtonUp:
				handleButtonRelease();
				break;
			case Common::kEventQuit:
				quitGame();
				break;
			default:
				break;
			}
		}

		// Events can be polled before init has created the debugger, so the pointer is tested
		// first.
		if (_debugger && _debugger->isAttached())
			_debugger->onFrame();
		if (update) {
			_sprites->updateSceneAnims();
			_animator->updateAllObjectShapes();
			updateTextFade();
			updateMousePointer();
			if (inFinalScene())
				updateGemFading();
		}

		// A click skips only while the scripts allow it (flag 0xFE) or
		// after an abort key.
		if (_skipRequested && !_introAborted && !queryGameFlag(kFlagClickSkips))
			_skipRequested = false;
		// Sleeps in steps of 10 ms, so the wait can end a little after its time. A skip or a quit
		// must not sleep at all.
		if (amount && !_skipRequested && !_quitRequested)
			_system->delayMillis(10);
		// The flag stays set, so that callers such as waitTicks can see that the wait was cut
		// short.
		if (_skipRequested) {
			snd_stopVoice();
			return;
		}
		if (_system->getMillis() >= start + amount || _quitRequested)
			return;
	}
}

// Waits while scene and objects keep moving, and returns early with _skipRequested still set if
// the player skips.
void KyraEngine::waitTicks(int ticks) {
	debugChannel(9, kDebugMain, "KyraEngine::waitTicks(%d)", ticks);
	const uint32 end = _system->getMillis() + ticks * _tickMillis;
	while (_system->getMillis() < end && !_quitRequested) {
		_sprites->updateSceneAnims();
		_animator->updateAllObjectShapes();
		if (inFinalScene()) {
			updateGemFading();
			seq_playEnd();
		}
		if (_skipRequested)
			return;
		// With less than 10 ms left, one sleep would overshoot the end, so the loop just keeps
		// updating until the time is reached.
		if (end - _system->getMillis() > 9)
			delay(10);
	}
}

// A skip ends only the current step of 10 ms: the loop looks at the clock and the quit request
// alone, so the time stamp is still reached.
void KyraEngine::delayUntil(uint32 timestamp, bool updateTimers, bool update, bool isMainLoop) {
	debugChannel(9, kDebugMain, "KyraEngine::delayUntil(%u, %d, %d, %d)",
	             (unsigned int)timestamp, updateTimers, update, isMainLoop);
	while (_system->getMillis() < timestamp && !_quitRequested) {
		if (updateTimers)
			updateGameTimers();
		// The last 9 ms are spent re-checking the clock, so the wait
		// ends on its time stamp rather than up to 10 ms after it.
		if (timestamp - _system->getMillis() > 9)
			delay(10, update, isMainLoop);
	}
}

// Waits for a key press or the left button going down. The queue is emptied before the result is
// tested, so later events of the same batch are used up too. Animations stand still meanwhile.
void KyraEngine::waitForEvent() {
	debugChannel(9, kDebugMain, "KyraEngine::waitForEvent()");
	bool finished = false;
	while (!finished && !_quitRequested) {
		++_eventPasses;
		Common::Event event;
		while (_eventManager->pollEvent(event)) {
			switch (event.type) {
			case Common::kEventKeyDown:
				finished = true;
				break;
			case Common::kEventLeftButtonDown:
				finished = true;
				// A click also asks for a skip, a key press does not.
				_skipRequested = true;
				break;
			case Common::kEventQuit:
				quitGame();
				break;
			default:
				break;
			}
		}
		if (_debugger && _debugger->isAttached())
			_debugger->onFrame();
		_system->delayMillis(10);
	}
}

namespace {

// The cursors of the edge bands: shape-table entry, hot spot and id.
struct EdgeCursor {
	// The ids are negative and below -1 because _cursorShown holds either such an id or
	// _mouseItem, which is -1 when empty; the two kinds must not be confused.
	int shape;
	int hotX, hotY;
	int id;
};

// The first four values also index _currentExits, and the first five index kEdgeCursors, so the
// order is fixed.
enum EdgeZone { kZoneNorth, kZoneEast, kZoneSouth, kZoneWest, kZoneBlocked, kZoneNone };

const EdgeCursor kEdgeCursors[] = {
	{ 2, 5, 1, -6 },  // north arrow
	{ 3, 7, 5, -5 },  // east arrow
	{ 4, 5, 7, -4 },  // south arrow
	{ 5, 1, 5, -3 },  // west arrow
	{ 6, 4, 4, -2 }   // blocked
};

enum {
	// The last row that still counts as the room view: row 158 can be an edge band, row 159
	// cannot.
	kInterfaceTop = 158,
	// Clicks below these lines fall on the panel, with and without an
	// item on the mouse.
	kItemClickBottom = 154,
	kWalkClickBottom = 155
};

// The edge band of the room view under a point, as an index into
// _currentExits, or -1.
int edgeBandAt(int x, int y) {
	if (y > kInterfaceTop)
		return -1;
	// The sides are tested before bottom and top, so the corners belong to them: (5, 150) is west,
	// not south.
	if (x <= 11)
		return kZoneWest;
	if (x >= 308)
		return kZoneEast;
	if (y > 135)
		return kZoneSouth;
	if (y <= 11)
		return kZoneNorth;
	return -1;
}

} // End of anonymous namespace

// Picks the cursor from the edge band, the entrance track and the carried item, in rising order of
// closeness to the default: a zone wins over the item. forceUpdate sets the cursor even if it
// seems unchanged.
void KyraEngine::updateMousePointer(bool forceUpdate) {
	debugChannel(9, kDebugMain, "KyraEngine::updateMousePointer(%d)", forceUpdate);
	const Common::Point mouse = getMousePos();
	int zone = kZoneNone;
	const int exit = edgeBandAt(mouse.x, mouse.y);
	// A band whose room has no exit on that side shows the blocked cursor.
	if (exit >= 0)
		zone = _currentExits[exit] != 0xFFFF ? exit : kZoneBlocked;

	// Inside the entrance track its shape code decides.
	const uint16 *track = _entranceMouseCursorTracks;
	if (mouse.x >= track[0] && mouse.y >= track[1] && mouse.x <= track[2] && mouse.y <= track[3]) {
		// Codes 0, 2, 4 and 6 mean north, east, south and west. Odd codes and those past 6 leave
		// the zone that the edge band gave.
		static const int kTrackZones[] = { kZoneNorth, -1, kZoneEast, -1, kZoneSouth, -1, kZoneWest };
		if (track[4] < ARRAYSIZE(kTrackZones) && kTrackZones[track[4]] >= 0)
			zone = kTrackZones[track[4]];
	}

	if (zone != kZoneNone) {
		const EdgeCursor &cursor = kEdgeCursors[zone];
		// The pointer is touched only when the cursor changes; this runs in each pass of a wait.
		if (cursor.id != _cursorShown || forceUpdate) {
			_screen->hideMouse();
			_screen->setMouseCursor(cursor.hotX, cursor.hotY, _shapeTable[cursor.shape]);
			_screen->showMouse();
			_cursorShown = cursor.id;
		}
		return;
	}
	if (_mouseItem != _cursorShown || forceUpdate) {
		_screen->hideMouse();
		if (_mouseItem >= 0)
			_screen->setMouseCursor(8, 15, itemShape(_mouseItem));
		else
			_screen->setMouseCursor(1, 1, _shapeTable[0]);
		_screen->showMouse();
		_cursorShown = _mouseItem;
	}
}

// Returns 0 for the player, 1 to 4 for another character in the same room, and -1 if nobody stands
// at the point. The player is tested first and so wins over anybody in front.
int KyraEngine::checkForNPCScriptRun(int xpos, int ypos) {
	debugChannel(9, kDebugMain, "KyraEngine::checkForNPCScriptRun(%d, %d)", xpos, ypos);
	const Character &player = _characterList[0];
	const int scale = _scaleTable[CLIP<int>(player.y1, 0, kScaleTableSize - 1)];
	// The player's box follows the scale of the row: at 256 it reaches 12 pixels to each side and
	// 48 up, at 128 only 6 and 24. The other characters have a fixed box.
	const int halfWidth = (3 * scale) >> 6;
	if (xpos >= player.x1 - halfWidth && xpos <= player.x1 + halfWidth && ypos >= player.y1 - ((3 * scale) >> 4) && ypos <= player.y1)
		return 0;
	// Near the side edges only the player can be hit.
	if (xpos < 16 || xpos > 304)
		return -1;
	int found = -1, foundY = -1;
	for (int c = 1; c <= 4; ++c) {
		const Character &ch = _characterList[c];
		if (ch.sceneId != player.sceneId)
			continue;
		if (xpos < ch.x1 - 12 || xpos > ch.x1 + 11 || ypos < ch.y1 - 48 || ypos > ch.y1)
			continue;
		// The lowest on the screen answers; on equal y the higher number.
		if (ch.y1 >= foundY) {
			found = c;
			foundY = ch.y1;
		}
	}
	return found;
}

// These margins are wider at the sides than the bands of edgeBandAt and do not depend on an exit
// being there. They keep an item from being dropped at the edge of the room.
bool KyraEngine::hasClickedOnExit(int xpos, int ypos) {
	debugChannel(9, kDebugMain, "KyraEngine::hasClickedOnExit(%d, %d)", xpos, ypos);
	return xpos < 16 || xpos >= 304 || ypos <= 7 || (ypos >= 136 && ypos <= 155);
}

// Runs the function to its end before returning; false means it could not be started.
bool KyraEngine::runScriptFunction(ScriptRunState *state, int function) {
	debugChannel(9, kDebugMain, "KyraEngine::runScriptFunction(%p, %d)", (const void *)state, function);
	if (!_scriptInterpreter->startFunction(state, function))
		return false;
	while (_scriptInterpreter->isRunning(state))
		_scriptInterpreter->step(state);
	return true;
}

int KyraEngine::clickEventHandler(int xpos, int ypos) {
	debugChannel(9, kDebugMain, "KyraEngine::clickEventHandler(%d, %d)", xpos, ypos);
	_scriptInterpreter->initState(&_scriptClick, &_scriptClickData);
	_scriptClick.regs[1] = (int16)xpos;
	_scriptClick.regs[2] = (int16)ypos;
	// Cleared first because the script reports through this register: anything but 0 means it
	// dealt with the click.
	_scriptClick.regs[3] = 0;
	_scriptClick.regs[4] = _mouseItem;
	// A room without this function has not handled the click.
	if (!runScriptFunction(&_scriptClick, 1))
		return 0;
	return _scriptClick.regs[3];
}

// Tells the room script that an item was taken or exchanged. It reads _mouseItem, so callers set
// that first, and the script's result is not used.
void KyraEngine::clickEventHandler2() {
	debugChannel(9, kDebugMain, "KyraEngine::clickEventHandler2()");
	const Common::Point mouse = getMousePos();
	_scriptInterpreter->initState(&_scriptClick, &_scriptClickData);
	_scriptClick.regs[0] = (int16)_characterList[0].sceneId;
	_scriptClick.regs[1] = (int16)mouse.x;
	_scriptClick.regs[2] = (int16)mouse.y;
	_scriptClick.regs[4] = _mouseItem;
	runScriptFunction(&_scriptClick, 6);
}

void KyraEngine::runNpcScript(int character) {
	debugChannel(9, kDebugMain, "KyraEngine::runNpcScript(%d)", character);
	_scriptInterpreter->initState(&_npcScript, &_npcScriptData);
	_npcScript.regs[0] = (int16)_characterList[0].sceneId;
	_npcScript.regs[4] = _mouseItem;
	_npcScript.regs[5] = (int16)character;
	// The character's number is also the number of its function in the script.
	runScriptFunction(&_npcScript, character);
}

void KyraEngine::walkForClick(int xpos, int ypos) {
	debugChannel(9, kDebugMain, "KyraEngine::walkForClick(%d, %d)", xpos, ypos);
	// While this is set, handleButtonRelease turns a click into a request to stop the walk.
	_walkingForClick = true;
	handleSceneChange(xpos, ypos, 1, 1);
	_walkingForClick = false;
}

void KyraEngine::processInput() {
	debugChannel(9, kDebugMain, "KyraEngine::processInput()");
	// A click that takes over a walk is handled once the interrupted walk
	// has returned, in this loop, so a stream of clicks never nests.
	if (_clickDepth > 0) {
		_clickPending = true;
		return;
	}
	++_clickDepth;
	do {
		// Cleared before the click is handled, so a click that arrives meanwhile sets it again and
		// is handled in the next round.
		_clickPending = false;
		handleClick();
	} while (_clickPending && !_quitRequested);
	--_clickDepth;
}

// Offers the click to one taker after another and stops at the first: an item, the room script, an
// open exit, a character, then dropping the carried item or walking.
void KyraEngine::handleClick() {
	debugChannel(9, kDebugMain, "KyraEngine::handleClick()");
	const Common::Point mouse = getMousePos();
	const int x = mouse.x, y = mouse.y;
	_walkingForClick = false;

	if (processInputHelper(x, y))
		return;
	// Cleared first, because the script may move the player to another room. The position then
	// belongs to a room that is gone, and the click must not go on.
	_clickChangedScene = false;
	const int handled = clickEventHandler(x, y);
	if (_clickChangedScene || handled || y > kInterfaceTop)
		return;
	// Only open exits lead to a walk here; a click in a blocked band goes on to the characters and
	// to the cases below.
	const int band = edgeBandAt(x, y);
	if (band >= 0 && _currentExits[band] != 0xFFFF) {
		walkForClick(x, y);
		return;
	}
	const int character = checkForNPCScriptRun(x, y);
	if (character >= 0)
		runNpcScript(character);
	else if (_mouseItem >= 0) {
		// With an item in hand, a click near the edge walks and a click elsewhere in the room
		// drops the item.
		if (y <= kItemClickBottom && hasClickedOnExit(x, y))
			walkForClick(x, y);
		else if (y <= kItemClickBottom)
			dropItem(0, _mouseItem, x, y, 1);
	} else if (y <= kWalkClickBottom) {
		walkForClick(x, y);
	}
}

Common::Point KyraEngine::getMousePos() const {
	debugChannel(9, kDebugMain, "KyraEngine::getMousePos()");
	Common::Point mouse = _eventManager->getMousePos();
	// The window has twice the game's resolution here, while the rest of the code works in game
	// coordinates.
	if (_flags.doubleResolution) {
		mouse.x >>= 1;
		mouse.y >>= 1;
	}
	return mouse;
}

const uint8 *KyraEngine::getPtrToShape(const uint8 *shpFile, uint32 fileSize, int index) {
	debugChannel(9, kDebugMain, "KyraEngine::getPtrToShape(%p, %u, %d)", (const void *)shpFile, fileSize, index);
	if (!shpFile || fileSize < 2 || index < 0)
		return 0;
	// The file starts with a 16-bit count, followed by one 32-bit offset per shape, all
	// little-endian.
	const uint16 count = READ_LE_UINT16(shpFile);
	// The offset itself must lie within the file: for index 3 the table has to reach byte 2 + 4 *
	// 4 = 18.
	if (index >= count || 2 + 4 * (uint32)(index + 1) > fileSize)
		return 0;
	// Offsets are counted from behind the count, hence the + 2.
	const uint32 offset = READ_LE_UINT32(shpFile + 2 + 4 * index) + 2;
	// A shape must hold its header and the size it claims.
	if (offset >= fileSize || fileSize - offset < 10 || READ_LE_UINT16(shpFile + offset + 6) > fileSize - offset)
		return 0;
	return shpFile + offset;
}

// Reads the size field at byte 6 without a test, so the pointer must be a whole shape, such as one
// returned by getPtrToShape.
int KyraEngine::getShapeSize(const uint8 *shape) {
	debugChannel(9, kDebugMain, "KyraEngine::getShapeSize(%p)", (const void *)shape);
	return READ_LE_UINT16(shape + 6);
}

int KyraEngine::queryGameFlag(int flag) const {
	debugChannel(9, kDebugMain, "KyraEngine::queryGameFlag(%d)", flag);
	if (flag < 0 || flag >= kGameFlagBytes * 8) {
		warning("game flag %d out of range", flag);
		return 0;
	}
	// Eight flags share a byte: flag 0xEF (239) is bit 7 of byte 29.
	return (_gameFlagBits[flag >> 3] >> (flag & 7)) & 1;
}

// Returns 1 even for a number out of range, which changes no flag.
int KyraEngine::setGameFlag(int flag) {
	debugChannel(9, kDebugMain, "KyraEngine::setGameFlag(%d)", flag);
	if (flag < 0 || flag >= kGameFlagBytes * 8) {
		warning("game flag %d out of range", flag);
		return 1;
	}
	_gameFlagBits[flag >> 3] |= (byte)(1 << (flag & 7));
	return 1;
}

// Returns 0, the state the flag then has; a number out of range only gives a warning.
int KyraEngine::resetGameFlag(int flag) {
	debugChannel(9, kDebugMain, "KyraEngine::resetGameFlag(%d)", flag);
	if (flag < 0 || flag >= kGameFlagBytes * 8) {
		warning("game flag %d out of range", flag);
		return 0;
	}
	_gameFlagBits[flag >> 3] &= (byte)~(1 << (flag & 7));
	return 0;
}

void KyraEngine::fatalWithDialog(const char *message) {
	debugChannel(9, kDebugMain, "KyraEngine::fatalWithDialog('%s')", message ? message : "");
	// The dialog has to come first, since error ends the program.
	showErrorDialog(message);
	// The message is passed as an argument, so a percent sign in it is printed and not taken as a
	// format.
	error("%s", message);
}

} // End of namespace Kyra
