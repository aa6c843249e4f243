#include "engines/klerm/klerm.h"
#include "engines/klerm/imuse/imuse.h"
#include "engines/klerm/music_engine.h"

#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/system.h"
#include "common/util.h"
#include "sound/mixer.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/akos.h"
#include "engines/klerm/he/resource_he.h"
#include "engines/klerm/he/animation_he.h"
#include "engines/klerm/he/cup_player_he.h"
#include "engines/klerm/he/logic_he.h"
#include "engines/klerm/he/sprite_he.h"
#include "engines/klerm/he/sound_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/dialogs.h"
#include "engines/klerm/costume.h"
#include "engines/klerm/file.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

struct DebugChannel {
	uint32 mask;
	const char *name;
	const char *description;
};

const DebugChannel kDebugChannels[] = {
	{kDebugScripts, "SCRIPTS", "Track script execution"},
	{kDebugOpcodes, "OPCODES", "Track opcode execution"},
	{kDebugIMuse, "IMUSE", "Track iMUSE events"},
	{kDebugResource, "RESOURCE", "Track resource loading/management"},
	{kDebugVars, "VARS", "Track variable changes"},
	{kDebugActors, "ACTORS", "Actor-related debug"},
	{kDebugSound, "SOUND", "Sound related debug"},
	{kDebugInsane, "INSANE", "Track INSANE"},
	{kDebugSmush, "SMUSH", "Track SMUSH"}
};

// The built-in cursors of the classic games: 16 rows of 16 bits each.
const uint16 kDefaultCursorImages[4][16] = {
	{0x0080, 0x0080, 0x0080, 0x0080, 0x0080, 0x0080, 0x0000, 0x7e3f,
	 0x0000, 0x0080, 0x0080, 0x0080, 0x0080, 0x0080, 0x0080, 0x0000},
	{0x0000, 0x7ffe, 0x6006, 0x300c, 0x1818, 0x0c30, 0x0660, 0x03c0,
	 0x0660, 0x0c30, 0x1998, 0x33cc, 0x67e6, 0x7ffe, 0x0000, 0x0000},
	{0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7c00, 0x7e00, 0x7f00,
	 0x7f80, 0x78c0, 0x7c00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0180},
	{0x1e00, 0x1200, 0x1200, 0x1200, 0x1200, 0x13ff, 0x1249, 0x1249,
	 0xf249, 0x9001, 0x9001, 0x9001, 0x8001, 0x8001, 0x8001, 0xffff}
};
// The lights state's bits: the room's own lights, the flashlight.
const int kLightsRoom = 2;
const int kLightsFlashlight = 4;
// Indy3 off the Macintosh and Zak count three more timers of their own in
// these plain variables.
const int kOwnTimerVariables[] = {39, 40, 41};
// Loom keeps the mode of its verb area in a plain variable; in mode 2 a
// script of its own draws that area after a complete redraw.
const int kLoomVerbModeVar = 100;
const int kLoomVerbModeVarV4 = 150;
const int kLoomVerbModeVarMac = 105;
const int kLoomVerbModeRedrawn = 2;
const int kLoomVerbScript = 18;
const int kLoomVerbScriptTowns = 17;
// Where the mouse stands when a game starts, whatever the screen's size.
const int kStartMouseX = 104;
const int kStartMouseY = 56;
// A text slot's default place and colour until a script sets them;
// version 3 starts them at the corner.
const int kTextSlotLeft = 2;
const int kTextSlotTop = 5;
const byte kTextSlotColor = 15;
// A verb slot's colour and charset until a script sets them.
const byte kVerbSlotColor = 2;
const byte kVerbSlotCharset = 1;
// How far a followed actor may get from the camera's centre, and how fast
// the camera catches up, in versions 7 and 8 until a script changes them.
const int kCameraThresholdX = 100;
const int kCameraThresholdY = 70;
const int kCameraAccel = 100;
// The flashlight's size in strips until a script sets it.
const int kFlashlightStrips = 7;
// The screen effect that shows the room at once, without a transition.
const byte kNoFadeInEffect = 129;
const byte kDefaultCursorHotspots[4][2] = {{8, 7}, {8, 7}, {1, 1}, {5, 0}};

int hexDigit(char c) {
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return 0;
}

// The data files inside a Macintosh release's one container file, named as
// on the PC; a demo has names of its own.
struct MacintoshDataFiles {
	byte gameId;
	const char *pattern;
	const char *demoPattern;
};

const MacintoshDataFiles kMacintoshDataFiles[] = {
	{GID_DIG, "dig.la%d", 0},
	{GID_FT, "ft.la%d", "ftdemo.la%d"},
	{GID_ATLANTIS, "atlantis.%03d", 0},
	{GID_SAMNMAX, "samnmax.%03d", "samdemo.%03d"},
	{GID_TENTACLE, "tentacle.%03d", "dottdemo.%03d"}
};

// The disk images of the Commodore 64 and Apple IIgs releases.
struct DiskImageNames {
	int32 platform;
	byte gameId;
	const char *disk1, *disk2;
};

const DiskImageNames kDiskImageNames[] = {
	{Common::kPlatformApple2GS, GID_MANIAC, "maniac1.dsk", "maniac2.dsk"},
	{Common::kPlatformC64, GID_MANIAC, "maniac1.d64", "maniac2.d64"},
	{Common::kPlatformC64, GID_ZAK, "zak1.d64", "zak2.d64"}
};

// The room files the ROM and the disk images stand in for.
const char kRoomFilePattern[] = "%.2d.LFL";

// The folders some releases keep their data files in, below the game's.
struct SearchDirectories {
	bool (*applies)(const GameSettings &game);
	const char *directories[7];
};

const SearchDirectories kSearchDirectories[] = {
	{[](const GameSettings &g) {
		 return (g.platform == Common::kPlatformAmiga || g.platform == Common::kPlatformAtariST) && g.version <= 4;
	 },
	 {"ROOMS/", "rooms/", 0}},
	{[](const GameSettings &g) { return g.platform == Common::kPlatformMacintosh && g.version == 3; },
	 {"Rooms 1/", "Rooms 2/", "Rooms 3/", 0}},
	{[](const GameSettings &g) { return g.version == 8; }, {"RESOURCE/", "resource/", 0}},
	{[](const GameSettings &g) { return g.version == 7; }, {"VIDEO/", "video/", "DATA/", "data/", 0}}
};

// A key counts as set when a domain other than the registered defaults has it.
bool isKeySet(const char *key) {
	return Common::ConfigManager::instance().hasKey(key);
}

} // End of anonymous namespace

void illegalVariableAccess(const char *name, const char *file, int line) {
	error("Illegal access to variable %s in file %s, line %d", name, file, line);
}

void variableBeyondTheGames(const char *name, int number, int numVariables) {
	error("Engine variable %s (%d) lies past the game's %d variables", name, number, numVariables);
}

KlermEngine::KlermEngine(OSystem *syst, const DetectorResult &dr)
	: Engine(syst), _game(dr.game), _filenamePattern(dr.fp.pattern), _filenameGenMethod(dr.fp.genMethod),
	  _language(dr.language) {
	_res = 0;
	_sound = 0;
	_musicEngine = 0;
	_imuseDigital = 0;
	_imuse = 0;
	_fileHandle = 0;
	_debugger = 0;
	_mainMenuDialog = 0;
	_pauseDialog = _versionDialog = 0;
	_moviePlaying = _movieShouldFinish = 0;
	_quitFlag = 0;
	_fastMode = 0;
	_currentRoom = 0;
	_roomResource = 0;
	_bootParam = 0;
	_dumpScripts = false;
	_debugMode = 0;
	_engineStartTime = 0;
	_saveSound = 0;
	_loadStartTime = 0;
	_resourceHeaderSize = 8;
	_ownerRoomValue = 0;
	_numActors = 0;
	_renderMode = 0;
	_voiceMode = 0;
	_charDelay = 0;
	_musicTimerCounter = 0;
	_talkDelay = 0;
	_haveMsg = 0;
	_saveLoadRequest = 0;
	_saveLoadSlot = 0;
	_saveLoadTemporary = false;
	_lastSaveTime = 0;
	_fullRedraw = _bgNeedsRedraw = _completeScreenRedraw = 0;
	_numVariables = _numBitVariables = _numLocalObjects = _numGlobalObjects = _numArray = _numVerbs = 0;
	_numFlObject = _numInventory = _numNewNames = _numGlobalScripts = _numRoomVariables = _numImages = 0;
	_numTalkies = _numRooms = _numScripts = _numSounds = _numCostumes = _numCharsets = 0;
	_numLocalScripts = 60;
	_numSprites = _numPalettes = _numUnk = 0;
	_objectOwnerTable = _objectStateTable = _objectRoomTable = 0;
	_arraySlot = 0;
	_roomStartOffsets = 0;
	_lastSearchFound = 0;
	_lastSearchTotal = 0;
	_classData = 0;
	_newNames = 0;
	_inventory = 0;
	_roomVars = 0;
	_klermVars = 0;
	_bitVars = 0;
	memset(_charsetData, 0, sizeof(_charsetData));
	memset(_resourceMapper, 0, sizeof(_resourceMapper));
	_roomFileOffset = 0;
	_lastLoadedRoom = -1;
	memset(vm_slot, 0, sizeof(vm_slot));
	memset(vm_localvar, 0, sizeof(vm_localvar));
	memset(vm_nest, 0, sizeof(vm_nest));
	_numNestedScripts = 0;
	memset(&vm_cutScene, 0, sizeof(vm_cutScene));
	_currentScript = 0xFF;
	_scriptPointer = _scriptOrgPointer = _scriptEnd = 0;
	_lastCodePtr = 0;
	_opcode = 0;
	_opcodes = 0;
	_resultVarNumber = 0;
	memset(_vmStack, 0, sizeof(_vmStack));
	_klermStackPos = 0;
	_varwatch = -1;
	memset(_localScriptOffsets, 0, sizeof(_localScriptOffsets));
	_opcodesSinceBreak = 0;
	_maxOpcodesWithoutBreak = kMaxOpcodesWithoutBreak;
	_stackTracing = false;
	_scriptHexDump = false;
#define KLERM_CLEAR_VARIABLE(name) name = 0xFF;
	KLERM_ENGINE_VARIABLES(KLERM_CLEAR_VARIABLE)
#undef KLERM_CLEAR_VARIABLE

	_res = new ResourceManager(this);

	memset(_gameMD5, 0, sizeof(_gameMD5));
	// A short or empty text leaves the rest of the digest zero.
	for (uint i = 0; i < 16 && 2 * i + 1 < dr.md5.size(); i++)
		_gameMD5[i] = (byte)(hexDigit(dr.md5[2 * i]) * 16 + hexDigit(dr.md5[2 * i + 1]));

	if (gDebugLevel >= 0)
		_debugMode = 1;
	_dumpScripts = Common::ConfigManager::instance().getBool("dump_scripts");
	_bootParam = Common::ConfigManager::instance().getInt("boot_param");
	if (_bootParam)
		_debugMode = 1;
	if (Common::ConfigManager::instance().getBool("demo_mode"))
		_game.features |= GF_DEMO;

	if (isKeySet("nosubtitles")) {
		printf("Configuration key 'nosubtitles' is deprecated. Use 'subtitles' instead\n");
		if (!isKeySet("subtitles"))
			Common::ConfigManager::instance().set("subtitles", !Common::ConfigManager::instance().getBool("nosubtitles"));
	}
	if (Common::ConfigManager::instance().getBool("speech_mute") && !Common::ConfigManager::instance().getBool("subtitles"))
		Common::ConfigManager::instance().set("subtitles", true);
	_voiceMode = Common::ConfigManager::instance().getBool("speech_mute") ? 2 : (Common::ConfigManager::instance().getBool("subtitles") ? 1 : 0);

	_renderMode = isKeySet("render_mode") ? Common::parseRenderMode(Common::ConfigManager::instance().get("render_mode")) : 0;
	if (_game.version <= 1)
		_renderMode = 0;
	// The classes of versions 0 to 3 add the 16-colour feature to the games
	// without 256 colours once this constructor is done.
	const bool sixteenColors = (_game.features & GF_16COLOR) || (_game.version <= 3 && !(_game.features & GF_OLD256));
	if ((_renderMode == Common::kRenderEGA || _renderMode == Common::kRenderCGA ||
	     _renderMode == Common::kRenderAmiga) && !sixteenColors)
		_renderMode = 0;
	if ((_renderMode == Common::kRenderHercG || _renderMode == Common::kRenderHercA) &&
	    _game.version > 2 && _game.id != GID_MONKEY_EGA)
		_renderMode = 0;

	if (_game.platform == Common::kPlatformFMTowns && _game.version == 3) {
		_screenWidth = 320;
		_screenHeight = 240;
	} else if (_game.version == 8 || _game.heversion >= 71) {
		_screenWidth = 640;
		_screenHeight = 480;
	} else if (_game.platform == Common::kPlatformNES) {
		_screenWidth = 256;
		_screenHeight = 240;
	} else {
		_screenWidth = 320;
		_screenHeight = 200;
	}
	_compositeBuf = (byte *)calloc(_screenWidth * _screenHeight, 1);
	_herculesBuf = 0;
	if (_renderMode == Common::kRenderHercG || _renderMode == Common::kRenderHercA)
		_herculesBuf = (byte *)calloc(kHerculesWidth * kHerculesHeight, 1);
	_cjkMode = false;
	_cjkCharWidth = _cjkCharHeight = 0;
	_cjkFontData = 0;
	_cjkGlyphCount = 0;
	memset(_nesTiles, 0, sizeof(_nesTiles));
	memset(_nesPalette, 0, sizeof(_nesPalette));
	_nesCostumeSet = 0;
	_nesCostumeDescriptions = _nesCostumeLengths = _nesCostumeOffsets = _nesCostumeData = 0;

	_keyPressed = 0;
	memset(_keyDownTable, 0, sizeof(_keyDownTable));
	_mousePos = _virtualMousePos = Common::Point(0, 0);
	_clickStatus = 0;
	_leftButtonState = _rightButtonState = 0;
	_cursorState = 0;
	_userPut = 0;
	_verbs = 0;
	_highlightedVerb = 0;
	_objs = 0;
	memset(_scaleSlots, 0, sizeof(_scaleSlots));
	_actors = 0;
	_defaultActorClip = Common::Rect(0, 0, 640, 480);
	memset(_drawOrder, 0, sizeof(_drawOrder));
	_costumeLoader = 0;
	_costumeRenderer = 0;
	_charsetRenderer = 0;
	_builtinCursorNumber = 0;
	memset(&_cursor, 0, sizeof(_cursor));
	memset(_cursorImage, 0, sizeof(_cursorImage));
	_cutsceneStarterSlot = 0xFF;
	memset(_charsetColorMap, 0, sizeof(_charsetColorMap));
	memset(_textSlots, 0, sizeof(_textSlots));
	forgetLinesAndSentences();
	memset(_drawObjectQue, 0, sizeof(_drawObjectQue));
	_drawObjectQueNr = 0;

	if (_game.platform == Common::kPlatformNES)
		_gdi = new GdiNES(this);
	else if (_game.version < 2)
		_gdi = new GdiV1(this);
	else if (_game.version == 2)
		_gdi = new GdiV2(this);
	else
		_gdi = new Gdi(this);
	memset(_virtscr, 0, sizeof(_virtscr));
	_mainScreenTop = _mainScreenBottom = 0;
	_roomWidth = _roomHeight = 0;
	_screenStartStrip = _screenEndStrip = _screenTop = 0;
	_textSurfaceHasText = false;
	_shakeEnabled = false;
	_shakeFrame = 0;
	memset(gfxUsageBits, 0, sizeof(gfxUsageBits));
	memset(_boxDirectionFlags, 0, sizeof(_boxDirectionFlags));
	memset(&camera, 0, sizeof(camera));
	memset(_currentPalette, 0, sizeof(_currentPalette));
	memset(_savedPalette, 0, sizeof(_savedPalette));
	for (int i = 0; i < 256; i++)
		_roomPalette[i] = (byte)i;
	// One shadow table up to version 6.
	_shadowPalette = 0;
	_shadowPaletteSize = 0;
	if (_game.version < 7) {
		_shadowPaletteSize = 256;
		_shadowPalette = (byte *)malloc(256);
		for (int i = 0; i < 256; i++)
			_shadowPalette[i] = (byte)i;
	}
	_paletteDirtyFirst = 256;
	_paletteDirtyLast = -1;
	memset(_colorCycles, 0, sizeof(_colorCycles));
	memset(_colorInCycle, 0, sizeof(_colorInCycle));
	for (int i = 0; i < 256; i++)
		_heActorColorMap[i] = (byte)i;
	_currentPaletteIndex = 0;
	_paletteFadeStart = _paletteFadeEnd = 0;
	_paletteFadeSteps = 0;
	_paletteFadeTarget = 0;
	_paletteFadeCurrent = 0;
	_numObjectsInRoom = 0;
	_exitCodeOffset = _entryCodeOffset = _roomImageOffset = _epalOffset = _clutOffset = _palsOffset = 0;
	_roomExitEffect = _roomEntryEffect = _nextFadeInEffect = 0;
	_doEffect = false;
	_egoPositioned = false;
	_earlyTalkingActor = 0;
	_nesSpeechColor = 0;
	_nesLastTalker = 0;
	_screenFadedIn = _skipNextFadeIn = false;
	_musicType = 0;
	_nativeMT32 = _enableGS = 0;

	for (uint i = 0; i < ARRAYSIZE(kDebugChannels); i++)
		Common::addEngineDebugLevel(kDebugChannels[i].mask, kDebugChannels[i].name, kDebugChannels[i].description);
}

KlermEngine::~KlermEngine() {
	Common::clearEngineDebugLevels();
	// Nothing that plays may reach what is freed below: the music first,
	// whose timer reaches the engine's sounds and scripts, then every
	// channel of the mixer.
	if (_musicEngine)
		_musicEngine->terminate();
	delete _musicEngine;
	_musicEngine = 0;
	_imuse = 0;
	_imuseDigital = 0;
	if (_mixer)
		_mixer->stopAll();
	if (_actors) {
		for (int i = 0; i < _numActors; i++)
			delete _actors[i];
		delete[] _actors;
	}
	delete _charsetRenderer;
	delete _pauseDialog;
	delete _mainMenuDialog;
	delete _versionDialog;
	if (_fileHandle)
		_fileHandle->close();
	delete _fileHandle;
	delete _sound;
	delete _costumeLoader;
	delete _costumeRenderer;
	_textSurface.free();
	free(_shadowPalette);
	free(_paletteFadeTarget);
	free(_paletteFadeCurrent);
	free(_objectStateTable);
	free(_objectRoomTable);
	free(_arraySlot);
	free(_roomStartOffsets);
	free(_objectOwnerTable);
	free(_inventory);
	free(_verbs);
	free(_objs);
	free(_roomVars);
	free(_klermVars);
	free(_bitVars);
	free(_newNames);
	free(_classData);
	free(_compositeBuf);
	free(_herculesBuf);
	free(_cjkFontData);
	delete _debugger;
	delete _res;
	delete _gdi;
}

GUI::Debugger *KlermEngine::getDebugger() {
	return _debugger;
}

void KlermEngine::unsupportedVersion() {
	if (_game.heversion)
		error("Klerm HE %d games are not supported yet", _game.heversion);
	error("Klerm version %d games are not supported yet", _game.version);
}

void KlermEngine::addSearchDirectories() {
	Common::String base = _gamePath;
	if (!base.empty() && base[base.size() - 1] != '/')
		base += '/';
	for (const SearchDirectories &row : kSearchDirectories) {
		if (!row.applies(_game))
			continue;
		for (const char *const *dir = row.directories; *dir; dir++)
			Common::File::addDefaultDirectory(base + *dir);
	}
}

// The last HE version whose games run on the engine classes.
const int kLastBuiltHEVersion = 100;

int KlermEngine::init() {
	addSearchDirectories();
	// Only the machines of versions 0 to 8 and of the HE games up to 100
	// are built; the others stop here, before anything is opened or shown.
	if (_game.version > 8 || _game.heversion > kLastBuiltHEVersion)
		unsupportedVersion();

	setupGameFile();

	initBackendScreen();

	setupEngine();
	readIndexFile();
	if (_imuse)
		_imuse->setBase(_res->address[rtSound], _res->num[rtSound]);
	// After the index, which gives the variable count the console shows.
	_debugger = new KlermDebugger(this);
	resetKlerm();
	resetVariables();
	if (_game.version >= 5 && _game.version <= 7)
		_sound->setupSound();
	applySoundSettings();
	return 0;
}

void KlermEngine::initBackendScreen() {
	_system->beginGFXTransaction();
	if (_herculesBuf) {
		_system->initSize(kHerculesWidth, kHerculesHeight);
		initCommonGraphics(true);
	} else {
		_system->initSize(_screenWidth, _screenHeight);
		initCommonGraphics(_screenWidth > 320);
	}
	_system->endGFXTransaction();
}

void KlermEngine::setupGameFile() {
	if (_filenameGenMethod != kGenUnchanged) {
		_fileHandle = new KlermFile();
		return;
	}
	switch (_game.platform) {
	case Common::kPlatformNES:
		if (_game.id != GID_MANIAC)
			error("Assertion failed _game.id == GID_MANIAC (%s, %d)", __FILE__, __LINE__);
		_fileHandle = new KlermNESFile();
		_containerFile = _filenamePattern;
		break;
	case Common::kPlatformApple2GS:
	case Common::kPlatformC64: {
		if (_game.platform == Common::kPlatformApple2GS && _game.id != GID_MANIAC)
			error("Assertion failed _game.id == GID_MANIAC (%s, %d)", __FILE__, __LINE__);
		if (_game.id != GID_MANIAC && _game.id != GID_ZAK)
			error("Assertion failed _game.id == GID_MANIAC || _game.id == GID_ZAK (%s, %d)", __FILE__, __LINE__);
		const DiskImageNames *names = 0;
		for (const DiskImageNames &row : kDiskImageNames) {
			if (row.platform == _game.platform && row.gameId == _game.id)
				names = &row;
		}
		_fileHandle = new KlermDiskImage(names->disk1, names->disk2, _game);
		_containerFile = names->disk1;
		break;
	}
	case Common::kPlatformMacintosh:
		_fileHandle = new KlermFile();
		openMacintoshContainer();
		return;
	default:
		error("kGenUnchanged used with unsupported platform");
	}
	_filenamePattern = kRoomFilePattern;
	_filenameGenMethod = kGenRoomNumber;
}

void KlermEngine::openMacintoshContainer() {
	assert(_game.version >= 5 && _game.heversion == 0);
	_containerFile = _filenamePattern;
	_filenameGenMethod = kGenDiskNumber;
	const MacintoshDataFiles *names = 0;
	for (const MacintoshDataFiles &row : kMacintoshDataFiles) {
		if (row.gameId == _game.id)
			names = &row;
	}
	if (!_fileHandle->open(_containerFile))
		error("Couldn't open container file '%s'", _containerFile.c_str());
	if (names) {
		_filenamePattern = names->pattern;
		if (!_fileHandle->openSubFile(generateFilename(0))) {
			_filenamePattern = names->demoPattern ? names->demoPattern : "";
			if (!names->demoPattern || !_fileHandle->openSubFile(generateFilename(0)))
				error("Couldn't find known subfile inside container file '%s'", _containerFile.c_str());
			_game.features |= GF_DEMO;
		}
	}
	_fileHandle->close();
}

void KlermEngine::setupEngine() {
	if (_game.features & GF_AUDIOTRACKS) {
		checkCD();
		const int drive = Common::ConfigManager::instance().getInt("cdrom");
		if (drive >= 0)
			_system->openCD(drive);
	}
	_sound = _game.heversion ? new SoundHE(this, _mixer) : new Sound(this, _mixer);
	setupMusic(_game.midi);
	loadLanguageBundle();
	loadCJKFont();
	_res->allocResTypeData(rtBuffer, 0, 10, "buffer", kDynamicResTypeMode);
	if (Common::ConfigManager::instance().hasKey("save_slot") && Common::ConfigManager::instance().getInt("save_slot") >= 0)
		requestLoad(Common::ConfigManager::instance().getInt("save_slot"));
	setupVariableNumbers();
	setupOpcodes();

	if (_game.version == 8)
		_numActors = 80;
	else if (_game.version == 7 || _game.id == GID_SAMNMAX)
		_numActors = 30;
	else if (_game.id == GID_MANIAC)
		_numActors = 25;
	else if (_game.heversion >= 80)
		_numActors = 62;
	else if (_game.heversion >= 72)
		_numActors = 30;
	else
		_numActors = 13;
	_ownerRoomValue = (_game.version >= 7) ? 255 : 15;
	_actors = new Actor *[_numActors];
	for (int i = 0; i < _numActors; i++) {
		if (_game.version == 0)
			_actors[i] = new ActorC64(this, i);
		else if (_game.version <= 2)
			_actors[i] = new Actor_v2(this, i);
		else if (_game.version == 3)
			_actors[i] = new Actor_v3(this, i);
		else
			_actors[i] = new Actor(this, i);
	}
	setupCharsetRenderer();
	_textSurface.create(_screenWidth, _screenHeight, 1);
	clearTextSurface();
	setupCostumeRenderer();
	_res->setHeapThreshold(400000, (_game.features & GF_NEW_COSTUMES) ? 6291456 : 550000);
}

void KlermEngine::setupCostumeRenderer() {
	// The other formats' renderers come with the versions that use them;
	// init stops those games before this.
	if (_game.features & GF_NEW_COSTUMES) {
		_costumeLoader = new AkosCostumeLoader(this);
		_costumeRenderer = new AkosRenderer(this);
		return;
	}
	if (_game.version == 0) {
		_costumeLoader = new C64CostumeLoader(this);
		_costumeRenderer = new C64CostumeRenderer(this);
		return;
	}
	if (_game.platform == Common::kPlatformNES) {
		_costumeLoader = new NESCostumeLoader(this);
		_costumeRenderer = new NESCostumeRenderer(this);
		return;
	}
	_costumeLoader = new ClassicCostumeLoader(this);
	_costumeRenderer = new ClassicCostumeRenderer(this);
}

void KlermEngine::setupCharsetRenderer() {
	if (_game.platform == Common::kPlatformNES)
		_charsetRenderer = new CharsetRendererNES(this);
	else if (_game.version < 3)
		_charsetRenderer = new CharsetRendererV2(this, _language);
	else if (_game.version == 3)
		_charsetRenderer = new CharsetRendererV3(this);
	else if (_game.version == 8)
		_charsetRenderer = new CharsetRendererNut(this);
	else
		_charsetRenderer = new CharsetRendererClassic(this);
}

void KlermEngine::resetKlerm() {
	debug(9, "resetKlerm");
	_currentScript = 0xFF;
	_currentRoom = 0;
	_numNestedScripts = 0;
	_klermStackPos = 0;
	memset(vm_slot, 0, sizeof(vm_slot));
	memset(vm_localvar, 0, sizeof(vm_localvar));
	memset(vm_nest, 0, sizeof(vm_nest));
	vm_cutScene.stackPointer = 0;
	for (int i = 0; i < kMaxCutsceneLevels; i++)
		vm_cutScene.data[i] = vm_cutScene.script[i] = vm_cutScene.scriptOffs[i] = 0;
	memset(_resourceMapper, 0, sizeof(_resourceMapper));
	_charDelay = 3;
	_talkDelay = 0;
	_haveMsg = 0;
	_varwatch = -1;
	_opcodesSinceBreak = 0;
	_musicTimerCounter = 0;

	// No room yet: a restart leaves none whose exit code the first room
	// would run, or whose header and palette it would use.
	_roomResource = 0;
	_numObjectsInRoom = 0;
	_exitCodeOffset = _entryCodeOffset = _roomImageOffset = _epalOffset = _clutOffset = _palsOffset = 0;
	_doEffect = false;
	_egoPositioned = false;
	_bgNeedsRedraw = false;
	forgetLinesAndSentences();

	_roomWidth = _roomHeight = 0;
	// The actors below start clipped to the whole screen, whatever clip a
	// script chose for them before.
	_defaultActorClip = Common::Rect(0, 0, 640, 480);
	Actor::kNoBox = (_game.version <= 4 && (_game.features & GF_SMALL_HEADER)) ? kInvalidBox : 0;
	const bool maniacDemo = _game.id == GID_MANIAC && (_game.features & GF_DEMO);
	for (int i = 0; i < _numActors; i++) {
		_actors[i]->initActor(-1);
		// The oldest games give every actor the costume of its number.
		if (_game.version <= 1 || maniacDemo)
			_actors[i]->setActorCostume(i);
	}
	if (_game.id == GID_MANIAC && _game.version <= 1) {
		resetActorTalkColors();
	} else if (maniacDemo && _game.version == 2 && _numActors > 23) {
		_actors[3]->_colorMap[3] = 1;
		_actors[3]->_redrawNeeded = true;
		static const struct {
			int actor;
			byte color;
		} kDemoTalkColors[] = {{9, 15}, {10, 7}, {11, 2}, {13, 5}, {23, 14}};
		for (const auto &c : kDemoTalkColors)
			_actors[c.actor]->_speechColor = c.color;
	}
	for (int i = 0; i < kNumTextSlots; i++) {
		TextSlot &slot = _textSlots[i];
		memset(&slot, 0, sizeof(slot));
		slot.right = _screenWidth - 1;
		// What a script's text takes when it names no place or colour.
		slot.saveDefault();
		if (_game.version != 3) {
			slot._default.xpos = kTextSlotLeft;
			slot._default.ypos = kTextSlotTop;
		}
		slot._default.color = kTextSlotColor;
	}
	// Version 0 has a shorter text line above the room; maniac of version 1
	// off the NES a taller room; from version 7 and HE 71 the main screen
	// fills the whole screen.
	if (_game.version == 0)
		initScreens(8, 144);
	else if (_game.id == GID_MANIAC && _game.version == 1 && _game.platform != Common::kPlatformNES)
		initScreens(16, 152);
	else if (_game.version >= 7 || _game.heversion >= 71)
		initScreens(0, _screenHeight);
	else
		initScreens(16, 144);
	memset(gfxUsageBits, 0, sizeof(gfxUsageBits));
	memset(&camera, 0, sizeof(camera));
	// The strips of the screen beyond which a followed actor moves the
	// camera: the NES screen is narrower, the later HE screens wider.
	if (_game.platform == Common::kPlatformNES) {
		camera._scrollLeftStrip = 6;
		camera._scrollRightStrip = 21;
	} else {
		camera._scrollLeftStrip = 10;
		camera._scrollRightStrip = _game.heversion >= 71 ? 70 : 30;
	}
	// Until the first room the camera stands at 0, 0 in no mode; entering a
	// room places it. The camera of versions 7 and 8 may never stand left of
	// or above the screen's middle (a frame or a load before the first room
	// would stop on it), so theirs starts there.
	if (_game.version >= 7) {
		camera._mode = kNormalCameraMode;
		camera._cur.x = camera._dest.x = camera._previous.x = _screenWidth / 2;
		camera._cur.y = camera._dest.y = camera._previous.y = _screenHeight / 2;
	}
	for (int i = 0; i < 256; i++)
		_roomPalette[i] = (byte)i;
	// A palette transition of the run before goes no further.
	_paletteFadeSteps = 0;
	// The screen of a shaking room stands still again.
	setShake(0);
	_cursor.animate = 1;
	_builtinCursorNumber = 0;
	_cursorState = 0;
	_userPut = 0;
	// The first fade-in before any room shows the screen as it is, and no
	// object queued by the run before is drawn.
	_nextFadeInEffect = kNoFadeInEffect;
	_fullRedraw = true;
	clearDrawObjectQueue();
	for (int i = 0; _verbs && i < _numVerbs; i++) {
		VerbSlot &vs = _verbs[i];
		vs.verbId = 0;
		vs.rect.right = _screenWidth - 1;
		vs.oldRect.left = -1;
		vs.type = kTextVerbType;
		vs.color = kVerbSlotColor;
		vs.highlightColor = 0;
		vs.charset = kVerbSlotCharset;
		vs.mode = kVerbHidden;
		vs.saveId = 0;
		vs.key = 0;
		vs.centered = 0;
	}
	_virtscr[kMainVirtScreen].xstart = 0;
	_screenStartStrip = 0;
	_mousePos = Common::Point(kStartMouseX, kStartMouseY);
	memset(_keyDownTable, 0, sizeof(_keyDownTable));
	if (_game.version >= 7) {
		VAR(VAR_CAMERA_THRESHOLD_X) = kCameraThresholdX;
		VAR(VAR_CAMERA_THRESHOLD_Y) = kCameraThresholdY;
		VAR(VAR_CAMERA_ACCEL_X) = kCameraAccel;
		VAR(VAR_CAMERA_ACCEL_Y) = kCameraAccel;
	}
	// The autosave interval counts from the start of the game.
	_lastSaveTime = _system->getMillis();
	// Every text drawn on the text surface sets _textSurfaceHasText: without
	// it the surface is as the last clear left it, all transparent.
	if (_textSurfaceHasText)
		clearTextSurface();
	resetPalette();
	// The colours of the talk text come from charset 1 until a script
	// loads another (version 4 loads it in its own reset). Loading one the
	// index places in no room would read room 0, which holds no charset:
	// such a game starts without the colours, and says so. The HE games
	// with the unused first charset only are the loader's own case.
	if (_game.version >= 5 && _game.version <= 7) {
		const bool charsetOnePlaced = _numCharsets > 1 && _res->room[rtCharset] && _res->room[rtCharset][1];
		if (charsetOnePlaced || (_game.heversion >= 70 && _numCharsets == 1))
			loadCharset(1);
		else
			warning("resetKlerm: the index places charset 1 in no room; the text starts without its colours");
	}
	setDefaultCursor();
}

void KlermEngine::forgetLinesAndSentences() {
	memset(_charsetBuffer, 0, sizeof(_charsetBuffer));
	_charsetBufPos = 0;
	_keepText = false;
	_nextLeft = _nextTop = 0;
	_charsetColor = 0;
	_useTalkAnims = false;
	_haveActorSpeechMsg = false;
	_printActor = 0;
	_messageNesting = 0;
	memset(_sentence, 0, sizeof(_sentence));
	_sentenceNum = 0;
}

int KlermEngine::go() {
	_engineStartTime = _system->getMillis() / 1000;
	// A slot named by "save_slot" starts the game where it was saved; the
	// boot script starts it when there is none or it cannot be read.
	const bool loaded = _saveLoadRequest == 2 && loadState(_saveLoadSlot, _saveLoadTemporary);
	_saveLoadRequest = 0;
	if (!loaded)
		runBootscript();

	int delta = 0;
	uint32 last = _system->getMillis();
	while (!_quitFlag) {
		if (_debugger)
			_debugger->onFrame();
		_randomSource.getRandomNumber(2);
		waitForTimer(last + delta * 15 - _system->getMillis());
		last = _system->getMillis();
		delta = runFrame(delta);
		if (delta < 1)
			delta = 1;
	}
	return 0;
}

void KlermEngine::waitForTimer(int msecDelay) {
	if (_fastMode & 2)
		msecDelay = 0;
	else if (_fastMode & 1)
		msecDelay = 10;
	uint32 due = _system->getMillis() + msecDelay;
	if (_quitFlag)
		return;
	for (;;) {
		// A looping CD track starts again between frames.
		if (_sound)
			_sound->updateCDAudio();
		parseEvents();
		_system->updateScreen();
		if ((int32)(_system->getMillis() - due) >= 0)
			return;
		_system->delayMillis(10);
		if (_quitFlag)
			return;
	}
}

int KlermEngine::runFrame(int delta) {
	// A script may set a timer to any value; counting on from the largest
	// wraps, as on the games' machines.
	auto count = [delta](int32 &timer) { timer = (int32)((uint32)timer + (uint32)delta); };
	// Versions 0 to 2 have no timer variables.
	if (_game.version >= 3) {
		count(VAR(VAR_TMR_1));
		count(VAR(VAR_TMR_2));
		count(VAR(VAR_TMR_3));
		if (countsOwnTimers()) {
			for (int var : kOwnTimerVariables) {
				if (var < _numVariables)
					count(_klermVars[var]);
			}
		}
	}
	if (VAR_EXISTS(VAR_TMR_4))
		count(VAR(VAR_TMR_4));
	if (delta > 15)
		delta = 15;
	decreaseScriptDelay(delta);
	_talkDelay -= delta;
	if (_talkDelay < 0)
		_talkDelay = 0;
	const int oldEgo = VAR_EXISTS(VAR_EGO) ? VAR(VAR_EGO) : 0;
	// Before version 4 the talk text advances before the input.
	if (_game.version <= 3)
		CHARSET_1();

	processInput();
	updateEngineVariables();

	// The music's own clock where a player keeps one; else one step every
	// 350 ms of frame ticks.
	if (!(_game.features & GF_AUDIOTRACKS) && VAR_EXISTS(VAR_MUSIC_TIMER)) {
		if (_musicEngine) {
			VAR(VAR_MUSIC_TIMER) = _musicEngine->getMusicTimer();
		} else {
			_musicTimerCounter += delta * 15;
			if (_musicTimerCounter > 349) {
				_musicTimerCounter -= 350;
				VAR(VAR_MUSIC_TIMER)++;
			}
		}
	}
	// The autosave goes to slot 0 through the same path as a player's save.
	if (_saveLoadRequest == 0 && isAutosaveDue(_lastSaveTime)) {
		_saveLoadSlot = 0;
		char description[32];
		snprintf(description, sizeof(description), "Autosave %d", 0);
		_saveLoadDescription = description;
		_saveLoadRequest = 1;
		_saveLoadTemporary = false;
	}
	if (VAR_EXISTS(VAR_GAME_LOADED))
		VAR(VAR_GAME_LOADED) = 0;

	do {
		handleSaveLoadRequest();
		if (_completeScreenRedraw)
			redrawAfterLoadOrDialog();
		if (_game.heversion >= 80)
			((SoundHE *)_sound)->processSoundCode();
		runAllScripts();
		checkExecVerbs();
		runNextSentence();
		if (_quitFlag)
			return 0;
	} while (_saveLoadRequest >= 2);

	if (_currentRoom == 0) {
		if (_game.version >= 4)
			CHARSET_1();
		drawDirtyScreenParts();
	} else {
		walkActors();
		moveCamera();
		refreshObjectStates();
		if (_game.version >= 4)
			CHARSET_1();
		drawBackgroundAndObjects();
		updateActors();
		_fullRedraw = false;
		updatePaletteAndEffects();
		if (VAR_EXISTS(VAR_MAIN_SCRIPT) && VAR(VAR_MAIN_SCRIPT))
			runScript(VAR(VAR_MAIN_SCRIPT), false, false, 0);
		handleMouseOver(oldEgo != VAR(VAR_EGO));
		updatePalette();
		drawDirtyScreenParts();
		if (_game.version <= 5)
			playActorSounds();
	}

	updateSound();
	camera._previous = camera._cur;
	_res->tickExpiryCounter();
	animateCursor();
	showCursorByState();
	if (VAR_EXISTS(VAR_TIMER))
		VAR(VAR_TIMER) = 0;
	return VAR_EXISTS(VAR_TIMER_NEXT) ? VAR(VAR_TIMER_NEXT) : 4;
}

bool KlermEngine::countsOwnTimers() const {
	return (_game.id == GID_INDY3 && _game.platform != Common::kPlatformMacintosh) || _game.id == GID_ZAK;
}

void KlermEngine::redrawAfterLoadOrDialog() {
	clearDrawBuffer();
	_charsetRenderer->_hasMask = false;
	if (_game.id == GID_LOOM) {
		// Loom's verb area is drawn again by a script of its own, and only
		// in the mode that shows it.
		const int modeVar = _game.platform == Common::kPlatformMacintosh ? kLoomVerbModeVarMac
		                    : _game.version == 4                          ? kLoomVerbModeVarV4
		                                                                  : kLoomVerbModeVar;
		if (modeVar < _numVariables && _klermVars[modeVar] == kLoomVerbModeRedrawn) {
			int args[kNumScriptArguments];
			memset(args, 0, sizeof(args));
			args[0] = kLoomVerbModeRedrawn;
			runScript(_game.platform == Common::kPlatformFMTowns ? kLoomVerbScriptTowns : kLoomVerbScript, false,
			          false, args);
		}
	} else if (_game.version >= 4) {
		for (int i = 0; i < _numVerbs; i++)
			drawVerb(i, 0);
	} else {
		redrawVerbs();
	}
	handleMouseOver(false);
	_completeScreenRedraw = false;
	_fullRedraw = true;
}

void KlermEngine::updateEngineVariables() {
	if (_game.version <= 2) {
		// Columns of 8 pixels and rows of 2.
		VAR(VAR_CAMERA_POS_X) = camera._cur.x >> 3;
		VAR(VAR_HAVE_MSG) = _haveMsg;
		if (_game.version == 0)
			return;
		VAR(VAR_VIRT_MOUSE_X) = _virtualMousePos.x >> 3;
		VAR(VAR_VIRT_MOUSE_Y) = _virtualMousePos.y >> 1;
		if (_game.platform == Common::kPlatformNES && _screenStartStrip > 0)
			VAR(VAR_VIRT_MOUSE_X) = MAX(0, VAR(VAR_VIRT_MOUSE_X) - 2);
		return;
	}
	VAR(VAR_CAMERA_POS_X) = camera._cur.x;
	if (_game.version >= 7)
		VAR(VAR_CAMERA_POS_Y) = camera._cur.y;
	// Version 8 keeps its own message state there: its talk sets it to 1 or,
	// for a line without a talk animation, 2.
	if (_game.version <= 7)
		VAR(VAR_HAVE_MSG) = _haveMsg;
	VAR(VAR_VIRT_MOUSE_X) = _virtualMousePos.x;
	VAR(VAR_VIRT_MOUSE_Y) = _virtualMousePos.y;
	VAR(VAR_MOUSE_X) = _mousePos.x;
	VAR(VAR_MOUSE_Y) = _mousePos.y;
	if (VAR_EXISTS(VAR_DEBUGMODE))
		VAR(VAR_DEBUGMODE) = _debugMode;
}

void KlermEngine::drawBackgroundAndObjects() {
	if (camera._cur.x != camera._previous.x || camera._cur.y != camera._previous.y || _bgNeedsRedraw || _fullRedraw)
		redrawBackgroundAreas();
	processDrawQueue();
	// From version 7 the verbs are drawn over the room every frame.
	if (_game.version >= 7)
		redrawVerbs();
}

void KlermEngine::updateActors() {
	unsupportedVersion();
}

void KlermEngine::updatePaletteAndEffects() {
	if (_game.version >= 4 && _game.heversion <= 61)
		cyclePalette();
	palManipulate();
	if (_doEffect) {
		_doEffect = false;
		fadeIn(_nextFadeInEffect);
		clearClickedStatus();
	}
}

void KlermEngine::updateSound() {
	_sound->processSound();
}

void KlermEngine::runBootscript() {
	int args[kNumScriptArguments];
	memset(args, 0, sizeof(args));
	args[0] = _bootParam;
	int script = (_game.id == GID_MANIAC && (_game.features & GF_DEMO)) ? 9 : 1;
	runScript(script, false, false, args);
}

void KlermEngine::restart() {
	resetToStart();
	if (_restartNesting > 0)
		error("The boot script restarts the game again before it has run");
	_restartNesting++;
	runBootscript();
	_restartNesting--;
}

void KlermEngine::resetToStart() {
	_currentScript = 0xFF;
	_currentRoom = 0;
	killAllScriptsExceptCurrent();
	_sound->stopAllSounds();
	_sound->dropQueuedCommands();
	if (_klermVars)
		memset(_klermVars, 0, _numVariables * sizeof(_klermVars[0]));
	// The tables and resources of the old run go before the index is read
	// again, so nothing of it is left over or leaked; so does the last
	// block found, which lay in one of them.
	_res->freeResources();
	_lastSearchFound = 0;
	_lastSearchTotal = 0;
	_res->allocResTypeData(rtBuffer, 0, 10, "buffer", kDynamicResTypeMode);
	readIndexFile();
	if (_imuse)
		_imuse->setBase(_res->address[rtSound], _res->num[rtSound]);
	resetKlerm();
	resetVariables();
	// The player's choice of speech and subtitles is no start value of the
	// game: the scripts read it from this variable alone, so it holds.
	if (VAR_EXISTS(VAR_VOICE_MODE))
		VAR(VAR_VOICE_MODE) = _voiceMode;
	// The voice file again, and what the variables say of it.
	if (_game.version >= 5 && _game.version <= 7)
		_sound->setupSound();
}

int KlermEngine::getTalkSpeed() {
	return (Common::ConfigManager::instance().getInt("talkspeed") * 9 + 127) / 255;
}

void KlermEngine::setTalkSpeed(int speed) {
	Common::ConfigManager::instance().set("talkspeed", (speed * 255 + 4) / 9);
}

void KlermEngine::applySoundSettings() {
	int musicVolume = Common::ConfigManager::instance().getInt("music_volume");
	int sfxVolume = Common::ConfigManager::instance().getInt("sfx_volume");
	int speechVolume = Common::ConfigManager::instance().getInt("speech_volume");
	if (_mixer) {
		_mixer->setVolumeForSoundType(Audio::SFX, sfxVolume);
		_mixer->setVolumeForSoundType(Audio::Music, musicVolume);
		_mixer->setVolumeForSoundType(Audio::Speech, speechVolume);
	}
	if (_musicEngine)
		_musicEngine->setMusicVolume(musicVolume);
	_voiceMode = Common::ConfigManager::instance().getBool("speech_mute") ? 2 : (Common::ConfigManager::instance().getBool("subtitles") ? 1 : 0);
	if (VAR_EXISTS(VAR_VOICE_MODE))
		VAR(VAR_VOICE_MODE) = _voiceMode;
	_charDelay = getTalkSpeed();
	if (VAR_EXISTS(VAR_CHARINC))
		VAR(VAR_CHARINC) = _charDelay;
}

void KlermEngine::errorString(const char *bufIn, char *bufOut, int bufOutSize) {
	if (_currentScript != 0xFF) {
		snprintf(bufOut, bufOutSize, "(%d:%d:0x%lX): %s", _roomResource, vm_slot[_currentScript].number,
		         (long)(_scriptPointer - _scriptOrgPointer), bufIn);
	} else {
		snprintf(bufOut, bufOutSize, "%s", bufIn);
	}
}

KlermEngine_v5::KlermEngine_v5(OSystem *syst, const DetectorResult &dr) : KlermEngine(syst, dr) {
	if (!(_game.features & GF_OLD256) && _game.platform != Common::kPlatformPCEngine)
		_game.features |= GF_USE_KEY;
	for (int i = 0; i < 4; i++) {
		memcpy(_builtinCursorShapes[i], kDefaultCursorImages[i], sizeof(kDefaultCursorImages[i]));
		_builtinCursorShapes[i][16] = 0;
	}
	memcpy(_builtinCursorHotspots, kDefaultCursorHotspots, sizeof(_builtinCursorHotspots));
	memset(&_flashlight, 0, sizeof(_flashlight));
	_flashlight.widthStrips = _flashlight.heightStrips = kFlashlightStrips;
}

void KlermEngine_v5::updateActors() {
	setActorRedrawFlags();
	resetActorBackgrounds();
	// Room lights off and the flashlight on.
	const int lights = getCurrentLights();
	if (!(lights & kLightsRoom) && (lights & kLightsFlashlight)) {
		drawFlashlight();
		setActorRedrawFlags();
	}
	processActors();
}

void KlermEngine_v6::updateActors() {
	setActorRedrawFlags();
	resetActorBackgrounds();
	processActors();
}

KlermEngine_v4::KlermEngine_v4(OSystem *syst, const DetectorResult &dr) : KlermEngine_v5(syst, dr) {
	_resourceHeaderSize = 6;
	_game.features |= GF_SMALL_HEADER;
}

KlermEngine_v3::KlermEngine_v3(OSystem *syst, const DetectorResult &dr) : KlermEngine_v4(syst, dr) {
	if (!(_game.features & GF_OLD256))
		_game.features |= GF_16COLOR;
}

KlermEngine_v3old::KlermEngine_v3old(OSystem *syst, const DetectorResult &dr) : KlermEngine_v3(syst, dr) {
	_resourceHeaderSize = 4;
	_game.features |= GF_OLD_BUNDLE;
}

KlermEngine_v2::KlermEngine_v2(OSystem *syst, const DetectorResult &dr)
	: KlermEngine_v3old(syst, dr), _userState(0), _highlightedBox(0), _inventoryScroll(0) {
	memset((void *)_mouseOverBoxes, 0, sizeof(_mouseOverBoxes));
	memset(_sentenceBuf, 0, sizeof(_sentenceBuf));
}

KlermEngine_v0::KlermEngine_v0(OSystem *syst, const DetectorResult &dr)
	: KlermEngine_v2(syst, dr), _currentMode(0), _activeVerb(13), _activeObject(0), _activeInventory(0),
	  _currentLights(0) {
}

KlermEngine_v6::KlermEngine_v6(OSystem *syst, const DetectorResult &dr)
	: KlermEngine(syst, dr), _curActor(0), _curVerb(0), _curVerbSlot(0), _akosQueuePos(0), _blastObjectQueuePos(0),
	  _blastTextQueuePos(0) {
	memset(_akosQueue, 0, sizeof(_akosQueue));
	memset((void *)_blastObjectQueue, 0, sizeof(_blastObjectQueue));
	memset((void *)_blastTextQueue, 0, sizeof(_blastTextQueue));
}

KlermEngine_v7::KlermEngine_v7(OSystem *syst, const DetectorResult &dr)
	: KlermEngine_v6(syst, dr), _smixer(0), _smushPlayer(0), _insane(0), _movieFrameRate(0), _verbLineSpacing(0), _subtitleQueuePos(0), _existLanguageFile(false), _languageBuffer(0),
	  _languageBufferSize(0), _languageIndex(0), _languageIndexSize(0) {
	memset(_subtitleQueue, 0, sizeof(_subtitleQueue));
	_game.features |= GF_NEW_COSTUMES;
	_lastStringTag[0] = 0;
}

KlermEngine_v7::~KlermEngine_v7() {
	releaseMoviePlayer();
	free(_languageBuffer);
	free(_languageIndex);
}

KlermEngine_v8::KlermEngine_v8(OSystem *syst, const DetectorResult &dr)
	: KlermEngine_v7(syst, dr), _keyScriptNumber(0), _keyScriptKey(0) {
}

KlermEngine_v60he::KlermEngine_v60he(OSystem *syst, const DetectorResult &dr) : KlermEngine_v6(syst, dr) {
	for (int i = 0; i < kFileSlots; i++) {
		_hInFileTable[i] = nullptr;
		_hOutFileTable[i] = nullptr;
	}
	memset(_heTimers, 0, sizeof(_heTimers));
	if (_game.heversion > 60)
		_game.features |= GF_NEW_COSTUMES;
}

KlermEngine_v60he::~KlermEngine_v60he() {
	for (int i = 0; i < kFileSlots; i++) {
		delete _hInFileTable[i];
		delete _hOutFileTable[i];
	}
}

KlermEngine_v70he::KlermEngine_v70he(OSystem *syst, const DetectorResult &dr)
	: KlermEngine_v60he(syst, dr), _numSavedFlObjects(0), _skipDrawObject(false), _noActorDrawing(false) {
	memset(&_heSndPending, 0, sizeof(_heSndPending));
	_savedFlObjects = (ObjectData *)calloc(kSavedFlObjects, sizeof(ObjectData));
	for (int i = 0; i < 256; i++)
		_heRemapTable[i] = (byte)i;
	_wiz = new Wiz(this);
	// The Macintosh releases of HE 72 and 73 keep their cursors in the
	// application's resource fork.
	if (_game.platform == Common::kPlatformMacintosh && (_game.heversion == 72 || _game.heversion == 73))
		_resExtractor = new MacResExtractor(this);
	else
		_resExtractor = new Win32ResExtractor(this);
}

KlermEngine_v70he::~KlermEngine_v70he() {
	delete _wiz;
	delete _resExtractor;
	free(_savedFlObjects);
}

KlermEngine_v71he::KlermEngine_v71he(OSystem *syst, const DetectorResult &dr)
	: KlermEngine_v70he(syst, dr), _auxBlocksNum(0), _auxEntriesNum(0) {
	memset((void *)_auxBlocks, 0, sizeof(_auxBlocks));
	memset(_auxEntries, 0, sizeof(_auxEntries));
}

KlermEngine_v72he::KlermEngine_v72he(OSystem *syst, const DetectorResult &dr) : KlermEngine_v71he(syst, dr), _stringLength(1) {
	memset(_stringBuffer, 0, sizeof(_stringBuffer));
}

KlermEngine_v80he::KlermEngine_v80he(OSystem *syst, const DetectorResult &dr)
	: KlermEngine_v72he(syst, dr), _heSndResId(0), _sndAppendTarget(0), _sndPtrOffs(0), _sndTmrOffs(0) {
}

KlermEngine_v90he::KlermEngine_v90he(OSystem *syst, const DetectorResult &dr)
	: KlermEngine_v80he(syst, dr), _logicHE(0), _heObject(0), _heObjectNum(0), _hePaletteNum(0), _curSpriteFirst(0),
	  _curSpriteLast(0), _curSpriteGroup(0) {
	_wizParams = WizParameters();
	_floodFillParams = FloodFillParameters();
	memset(&_videoParams, 0, sizeof(_videoParams));
	_sprite = new Sprite(this);
	_moviePlay = new MoviePlayer(this, _mixer);
}

KlermEngine_v90he::~KlermEngine_v90he() {
	delete _moviePlay;
	delete _sprite;
	delete _logicHE;
}

KlermEngine_v99he::KlermEngine_v99he(OSystem *syst, const DetectorResult &dr)
	: KlermEngine_v90he(syst, dr), _hePalettes(0) {
}

KlermEngine_v99he::~KlermEngine_v99he() {
	free(_hePalettes);
}

KlermEngine_v100he::KlermEngine_v100he(OSystem *syst, const DetectorResult &dr)
	: KlermEngine_v99he(syst, dr), _heResType(0), _heResId(0) {
}

KlermEngine_vCUPhe::KlermEngine_vCUPhe(OSystem *syst, const DetectorResult &dr)
	: Engine(syst), _game(dr.game), _filenamePattern(dr.fp.pattern), _quitFlag(0), _cupPlayer(0) {
	_cupPlayer = new CupPlayer(this, _system, _mixer);
}

KlermEngine_vCUPhe::~KlermEngine_vCUPhe() {
	delete _cupPlayer;
}

int KlermEngine_vCUPhe::init() {
	_system->beginGFXTransaction();
	_system->initSize(CupPlayer::kDefaultWidth, CupPlayer::kDefaultHeight);
	initCommonGraphics(true);
	_system->endGFXTransaction();
	return 0;
}

int KlermEngine_vCUPhe::go() {
	if (_cupPlayer->open(_filenamePattern.c_str())) {
		_cupPlayer->play();
		_cupPlayer->close();
	}
	return 0;
}

void KlermEngine_vCUPhe::parseEvents() {
	Common::Event event;
	while (_eventManager->pollEvent(event)) {
		if (event.type == Common::kEventQuit)
			_quitFlag = true;
	}
}

namespace {

// Which class runs a version-6 game, by its HE version.
struct HEClassRow {
	byte heversion;
	Engine *(*create)(OSystem *syst, const DetectorResult &dr);
};

template<class T>
Engine *createEngine(OSystem *syst, const DetectorResult &dr) {
	return new T(syst, dr);
}

const HEClassRow kHEClasses[] = {
	{61, createEngine<KlermEngine_v60he>},
	{70, createEngine<KlermEngine_v70he>},
	{71, createEngine<KlermEngine_v71he>},
	{72, createEngine<KlermEngine_v72he>},
	{73, createEngine<KlermEngine_v72he>},
	{80, createEngine<KlermEngine_v80he>},
	{85, createEngine<KlermEngine_v80he>},
	{90, createEngine<KlermEngine_v90he>},
	{95, createEngine<KlermEngine_v90he>},
	{98, createEngine<KlermEngine_v90he>},
	{99, createEngine<KlermEngine_v99he>},
	{100, createEngine<KlermEngine_v100he>},
	{200, createEngine<KlermEngine_vCUPhe>}
};

Engine *createForVersion(OSystem *syst, const DetectorResult &res) {
	switch (res.game.version) {
	case 0:
		return new KlermEngine_v0(syst, res);
	case 1:
	case 2:
		return new KlermEngine_v2(syst, res);
	case 3:
		if ((res.game.features & GF_OLD256) || res.game.platform == Common::kPlatformPCEngine)
			return new KlermEngine_v3(syst, res);
		return new KlermEngine_v3old(syst, res);
	case 4:
		return new KlermEngine_v4(syst, res);
	case 5:
		return new KlermEngine_v5(syst, res);
	case 6:
		for (uint i = 0; i < ARRAYSIZE(kHEClasses); i++) {
			if (kHEClasses[i].heversion == res.game.heversion)
				return kHEClasses[i].create(syst, res);
		}
		return new KlermEngine_v6(syst, res);
	case 7:
		return new KlermEngine_v7(syst, res);
	case 8:
		return new KlermEngine_v8(syst, res);
	default:
		error("Engine_KLERM_create(): Unknown version of game engine");
	}
}

} // End of anonymous namespace

PluginError Engine_KLERM_create(OSystem *syst, Engine **engine) {
	assert(syst);
	assert(engine);

	Common::String gameid = Common::ConfigManager::instance().get("gameid");
	for (const ObsoleteGameID *o = obsoleteGameIDsTable; o->from; ++o) {
		if (gameid.equalsIgnoreCase(o->from)) {
			Common::ConfigManager::instance().set("gameid", o->to);
			gameid = o->to;
			if (o->platform != Common::kPlatformUnknown)
				Common::ConfigManager::instance().set("platform", Common::getPlatformCode(o->platform));
			warning("Target upgraded from game ID %s to %s", o->from, o->to);
			Common::ConfigManager::instance().writeConfigFile();
			break;
		}
	}

	FilesystemNodeList fslist;
	FilesystemNode dir(Common::ConfigManager::instance().get("path"));
	if (!dir.listDir(fslist, FilesystemNode::kListFilesOnly))
		return kPluginInvalidPath;

	DetectorResultList results;
	detectGames(fslist, results, gameid.c_str());
	if (results.empty())
		return kPluginNoGameData;

	if (results.size() > 1 && isKeySet("platform")) {
		int32 platform = Common::parsePlatform(Common::ConfigManager::instance().get("platform"));
		DetectorResultList kept;
		for (uint i = 0; i < results.size(); i++) {
			if (results[i].game.platform == platform)
				kept.push_back(results[i]);
		}
		if (kept.empty()) {
			warning("Engine_KLERM_create: Game data inconsistent with platform override");
			return kPluginNoGameData;
		}
		results = kept;
	}
	if (results.size() > 1)
		warning("Engine_KLERM_create: No unique game candidate found, using first one");

	DetectorResult res = results[0];
	debug(1, "Using gameid %s, variant %s, extra %s", res.game.gameid, res.game.variant ? res.game.variant : "",
	      res.extra ? res.extra : "");

	if (!findInMD5Table(res.md5.c_str())) {
		printf("Your game version appears to be unknown. Please, report the following\n");
		printf("data to the Zivezez team along with name of the game you tried to add\n");
		printf("and its version/language/etc.:\n");
		printf("  KLERM gameid '%s', file '%s', MD5 '%s'\n\n", res.game.gameid,
		       generateFilenameForDetection(res.fp.pattern, res.fp.genMethod).c_str(), res.md5.c_str());
	} else {
		debug(1, "Using MD5 '%s'", res.md5.c_str());
	}

	if (isKeySet("platform"))
		res.game.platform = Common::parsePlatform(Common::ConfigManager::instance().get("platform"));
	if (isKeySet("language"))
		res.language = Common::parseLanguage(Common::ConfigManager::instance().get("language"));
	if (res.game.version == 3 && res.game.platform == Common::kPlatformFMTowns)
		res.game.midi = 4;

	*engine = createForVersion(syst, res);
	return kPluginNoError;
}

EnginePluginRecord *registerEnginePlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = "Klerm Engine";
	record->_copyright = "LucasArts Klerm Games (C) LucasArts\nHumongous Klerm Games (C) Humongous";
	record->_qf = pluginFindGameID;
	record->_ef = Engine_KLERM_create;
	record->_df = pluginDetectGames;
	record->_games = pluginGameList();
	return record;
}

} // End of namespace Klerm
