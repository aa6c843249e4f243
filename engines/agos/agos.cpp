/*
 * Starts, configures and tears down the engine object shared by the games of the family. After
 * detection, control passes through the screen, mixer, MIDI and buffer set-up, then a per-game
 * settings table whose sizes drive the allocations, and last the helper objects that need those
 * results. The main part loads the game data, runs the start script and then alternates between
 * waiting for input and running the resulting sentence until a quit is requested. The constructor
 * gives the fields neutral values, so the destructor also works when start-up stopped early. The
 * order of the start-up steps matters, because later ones read flags and sizes that earlier ones
 * set.
 */
#include "engines/agos/agos.h"
#include "engines/agos/debugger.h"
#include "engines/agos/movie.h"
#include "engines/agos/sound.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/system.h"
#include "common/util.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

#define ConfMan Common::ConfigManager::instance()

namespace AGOS {

namespace {

// The constructor copies this table by the size of its destination, so both arrays must keep the
// same element count.
const byte kHebrewCharWidths[kHebrewCharWidthCount] = {
	5, 5, 4, 6, 5, 3, 4, 5, 6, 3, 5, 5, 4, 6, 5, 3, 4, 6, 5, 6, 6, 6, 5, 5, 5, 6, 5, 6, 6, 6, 6, 6
};

// Each name is listed in lower and upper case so that the directories are also found where file
// names are case-sensitive.
const char *const kSearchDirectories[] = {
	"execute", "EXECUTE", "voices", "VOICES", "gfx", "GFX", "movies", "MOVIES", "sfx", "SFX", "speech", "SPEECH"
};

// The Elvira and Waxworks rows of the settings table point here too, so a change reaches four
// games.
const GameSoundFileNames kSimon1SoundFiles = { "EFFECTS", "SIMON" };
const GameSoundFileNames kSimon2SoundFiles = { "", "SIMON2" };
const GameSoundFileNames kFeebleSoundFiles = { "", "VOICES" };
const GameSoundFileNames kPuzzlePackSoundFiles = { "", "MUSIC" };

// Sizes and per-game values, one row per game type.
struct GameSettings {
	int gameType;
	int numVideoOpcodes;
	uint32 vgaHeapSize, itemHeapSize, tableHeapSize;
	int numVars;
	// Counted in 16-bit words, not flags: Elvira 2's 16 and 15 words give 31 * 16 = 496 flags.
	int bitArraySize1, bitArraySize2, bitArraySize3;
	int itemStoreSize, textBoxCount;
	int vgaDelayStep;
	// The first delay of the display event queued by go(), except in Simon 2, which starts with 5
	// there.
	uint16 displayPeriod;
	// Only one of the two is kept, chosen by the MT-32 flag. They differ only for Simon 2: 282
	// normally, 435 with a native MT-32.
	uint16 musicIndexBase, musicIndexBaseMT32;
	uint16 tablesIndexBase, subroutineIndexBase, textIndexBase;
	const GameSoundFileNames *soundFiles;
};

// The values are matched to the GameSettings fields by position alone, so a new field needs a
// value at the same place in each row. Reading the end of the Simon 1 row: music bases 329 and
// 329, tables base 0, subroutine base 394, text base 365.
const GameSettings kGameSettings[] = {
	{ kGameTypeElvira1, 57, 1000000, 64000, 256000, 512, 0, 0, 0, 0, 0, 1, 4, 0, 0, 0, 0, 0, &kSimon1SoundFiles },
	{ kGameTypeElvira2, 60, 1000000, 64000, 100000, 255, 16, 15, 0, 50, 0, 1, 4, 0, 0, 0, 0, 0, &kSimon1SoundFiles },
	{ kGameTypeWaxworks, 64, 1000000, 80000, 50000, 255, 16, 15, 0, 50, 10, 1, 4, 0, 0, 0, 0, 0, &kSimon1SoundFiles },
	{ kGameTypeSimon1, 64, 1000000, 20000, 50000, 255, 16, 16, 0, 10, 20, 1, 1, 329, 329, 0, 394, 365, &kSimon1SoundFiles },
	{ kGameTypeSimon2, 75, 2000000, 20000, 100000, 255, 16, 16, 0, 10, 20, 1, 1, 282, 435, 415, 395, 375, &kSimon2SoundFiles },
	{ kGameTypeFeeble, 85, 7500000, 20000, 200000, 255, 16, 16, 16, 10, 40, 5, 1, 0, 0, 0, 0, 0, &kFeebleSoundFiles },
	{ kGameTypePuzzlePack, 85, 7500000, 20000, 200000, 2048, 128, 0, 0, 10, 40, 5, 1, 0, 0, 0, 0, 0, &kPuzzlePackSoundFiles }
};

// Horizontal values count 16 pixels: the third window starts at 17 * 16 = 272 and is 48 wide, so
// it ends at the screen edge, 320. The last entry's height of 134 is the row count of Simon 1's
// window 4 buffer.
const VideoWindow kSimonVideoWindows[kPresetVideoWindowCount] = {
	{ 0, 0, 20, 200 }, { 0, 0, 3, 136 }, { 17, 0, 3, 136 }, { 0, 0, 20, 200 }, { 0, 0, 20, 134 }
};

// The last entry is 14 * 16 = 224 pixels by 127 rows, the same area as kWindow4BufferSize; change
// them together.
const VideoWindow kOtherVideoWindows[kPresetVideoWindowCount] = {
	{ 3, 0, 14, 136 }, { 0, 0, 3, 136 }, { 17, 0, 3, 136 }, { 0, 0, 20, 200 }, { 3, 3, 14, 127 }
};

// The debug levels that turn on one dump each.
enum {
	// setUpGame() compares the debug level with these by equality, so level 4 turns on the script
	// dump without those of levels 2 and 3.
	kDumpOpcodesLevel = 2,
	kDumpVgaScriptsLevel = 3,
	kDumpScriptsLevel = 4,
	kDumpStartedScriptsLevel = 5
};

const uint32 kWindow4BufferSize = 224 * 127;

// The driver type of a real MT-32 behind the MIDI port.
const int kRealMT32Driver = 12;
const uint32 kWindow6BufferSize = 3840;

// Zeroed by the system, freed with free(): a buffer costs nothing until a
// game draws into its pages, and many runs draw into few of them.
byte *allocZeroed(uint32 size) {
	// calloc may return null for a size of zero, so at least one byte is requested and null can
	// only mean failure.
	byte *p = (byte *)calloc(size ? size : 1, 1);
	// error() does not return, so callers use the result without a null test.
	if (!p)
		error("Out of memory (%u bytes)", size);
	return p;
}

// The pictures of the Elvira 1 Atari ST demo, each with its window.
struct SlideShowPart {
	// Both ends are inclusive, and mode is handed to setWindowImageEx() with each picture.
	uint16 first, last, mode;
};
// 4 pictures in mode 3 and 12 in mode 4, so one round holds 16 pictures.
const SlideShowPart kSlideShow[] = { { 9902, 9905, 3 }, { 9906, 9917, 4 } };

} // End of anonymous namespace

// Allocates no game buffers: the sizes stay 0 and the owned pointers null until setUpGame() fills
// them, which lets the destructor run after a failed detection. The local string range starts as 1
// to 0, a minimum above the maximum, so it contains no id.
AGOSEngine::AGOSEngine(OSystem *syst)
	: Engine(syst), _gameDescription(0), _screenWidth(0), _screenHeight(0), _numVideoOpcodes(0), _vgaHeapSize(0),
	  _itemHeapSize(0), _tableHeapSize(0), _numVars(0), _bitArraySize1(0), _bitArraySize2(0), _bitArraySize3(0),
	  _itemStoreSize(0), _textBoxCount(0), _vgaDelayStep(0), _displayPeriod(0), _musicIndexBase(0),
	  _tablesIndexBase(0), _subroutineIndexBase(0), _textIndexBase(0), _soundFileNames(0), _language(0),
	  _speech(false), _subtitles(false), _nativeMT32(false), _debugMode(false), _dumpOpcodes(false),
	  _dumpVgaScripts(false), _dumpScripts(false), _dumpStartedScripts(false), _effectsPaused(false),
	  _quitRequested(false), _frontBuf(0), _backGroundBuf(0), _backBuf(0), _scaleBuf(0), _window4BackScn(0),
	  _window6BackScn(0), _vgaHeap(0), _gameFile(0), _gameOffsets(0), _gameOffsetCount(0), _gamePcText(0),
	  _gamePcTextSize(0), _strippedText(0), _strippedTextSize(0), _tableListData(0), _extraTableListData(0),
	  _roomListData(0), _tableListSize(0), _extraTableListSize(0), _roomListSize(0), _iconData(0), _iconDataSize(0),
	  _itemArray(0), _itemArraySize(0), _itemArrayInited(0), _itemHeapUsed(0), _playerItem(0), _commandItem1(0),
	  _commandItem2(0), _classIterNext(0), _noInventoryRefresh(false), _tableHeap(0), _tableHeapUsed(0),
	  _loadedSubroutines(kNoSubroutine), _lastSubroutineId(0), _stringTable(0), _stringTableSize(0), _stringCount(0),
	  _localStrings(0), _localStringMin(1), _localStringMax(0), _stringBufferToggle(0), _opcodes(0), _opcodeCount(0),
	  _currentOpcode(0), _scriptPos(0), _runningSubroutine(0), _runningLine(0), _subroutineDepth(0), _vgaCallDepth(0),
	  _commandVerb(0), _commandNoun1(0), _commandNoun2(0), _commandAdjective1(0), _commandAdjective2(0),
	  _classLoopLine(0), _classLoopMask(0), _classLoopSubject(false), _classLoopObject(false), _abortScript(false),
	  _chanceModifier(0), _variables(0), _variables2(0), _activeVariables(0), _bitFlags1(0), _bitFlags2(0), _bitFlags3(0), _bitFlagWords(0),
	  _storedTime(0), _timeEventList(0), _runningTimeEvent(0), _stoppedClockTotal(0), _clockBaseSeconds(0),
	  _clockBaseMillis(0), _lastVgaTickTime(0), _inVgaTick(false), _fastMode(false), _pause(false), _keyPressed(0),
	  _leftButtonDown(0), _rightButtonDown(0), _leftButton(0), _leftButtonCount(0) {
	memcpy(_hebrewCharWidths, kHebrewCharWidths, sizeof(_hebrewCharWidths));
	memset(_boxBuffer, 0, sizeof(_boxBuffer));
	memset(_boxLineLengths, 0, sizeof(_boxLineLengths));
	memset(_boxLineStarts, 0, sizeof(_boxLineStarts));
	_boxBufferPos = _boxLineCount = 0;
	_clockStopTime = 0;
	// Not 0, because 0 is a music number that go() can load.
	_nextMusic = -1;
	_stingFileNumber = 0;
	_defaultMenu = 0;
	memset(_menuNumbers, 0, sizeof(_menuNumbers));
	_nameDisplayState = 0;
	_dragSource = nullptr;
	_dragActive = _dragDropped = _edgeScrollArmed = false;
	_dragCount = 0;
	_pointerFrameCount = _pointerFrame = _savedPointerShape = _savedPointerAnimLength = 0;
	_inventoryPointer = _pointerAnimate = false;
	_bufferedPointerShape = _bufferedPointerFrame = 255;
	_pointerTick = 0;
	_nameBoxStyle = 0;
	_hyperLink = 0;
	_feebleTickPhase = 0;
	_dimpTickCount = _dimpIdleCount = 0;
	_lastDimpTick = _dimpClockStart = _dimpClockSeconds = 0;
	_boxLineEnded = false;
	_interactY = 0;
	memset(_videoWindows, 0, sizeof(_videoWindows));
	memset(_stringBuffers, 0, sizeof(_stringBuffers));
	memset(_textLocations, 0, sizeof(_textLocations));
	memset(_conditions, 0, sizeof(_conditions));
	memset(_lineResults, 0, sizeof(_lineResults));
	// Each mark pairs a heap offset of 0 with the end-of-list value, describing an empty table
	// heap with no subroutines linked.
	_residentTablesEnd = _extraTablesEnd = _loadedTablesEnd = { 0, kNoSubroutine };
	memset(_vgaBufferPointers, 0, sizeof(_vgaBufferPointers));
	_vgaHeapNext = _vgaHeapEnd = _vgaHeapWrapPoint = _vgaHeapUnlockPoint = nullptr;
	_newBlockStart = _newBlockEnd = nullptr;
	_newBlockRejected = false;
	// Zone numbers stay below kZoneCount (450), so this value matches none of them.
	_keepZone = 0xFFFF;
	// Assigned one by one instead of cleared with memset: the language does not promise that a
	// null pointer to member is all zero bits.
	for (VgaOpcodeProc &slot : _vgaOpcodeTable)
		slot = nullptr;
	memset(_vgaSprites, 0, sizeof(_vgaSprites));
	memset(_vgaTimers, 0, sizeof(_vgaTimers));
	_nextVgaTimerToProcess = nullptr;
	memset(_endWaits, 0, sizeof(_endWaits));
	memset(_syncWaits, 0, sizeof(_syncWaits));
	memset(_objectArray, 0, sizeof(_objectArray));
	_vgaScriptPos = nullptr;
	_vgaCurSpriteId = _vgaScriptZone = _currentZoneNum = _vgaCurSpritePriority = _imagesZoneNum = 0;
	_zoneScripts = _zoneScriptsEnd = _zoneImages = _zoneImagesEnd = _zoneSfx = _zoneSfxEnd = nullptr;
	_awaitedSync = _lastSignalledSync = 0;
	_pictureChangeCount = 0;
	_windowNum = 0;
	_lockWord = 0;
	_vgaTickTotal = 0;
	_timerTickCount = _tickSyncCount = _tickSkipCount = 0;
	_tickPhase = 0;
	memset(_displayPalette, 0, sizeof(_displayPalette));
	memset(_currentPalette, 0, sizeof(_currentPalette));
	_paletteState = 0;
	_fadeInRequest = _fadeEntryCount = 0;
	_panelColourShift = 0;
	_mouseHideCount = 0;
	_pointerBuffer = nullptr;
	_maxCursorWidth = _maxCursorHeight = 0;
	memset(&_drawState, 0, sizeof(_drawState));
	memset(_flipBuffer, 0, sizeof(_flipBuffer));
	_window4BufferSize = 0;
	memset(_restoreList, 0, sizeof(_restoreList));
	_restoreInProgress = _frameReady = _frontBufferHandedOut = false;
	// Left and top at their maximum with right and bottom at 0 form an inverted rectangle, which
	// covers nothing.
	_dirtyLeft = _dirtyTop = 0xFFFF;
	_dirtyRight = _dirtyBottom = 0;
	_window4CopyState = _window6CopyState = _fullCopyState = 0;
	_partialCopyCountdown = 0;
	_wallState = _window3Used = 0;
	_roomPictureHeight = 0;
	_scrollX = _scrollY = _scrollFlag = _scrollLastStep = _scrollXMax = _scrollYMax = 0;
	_scrollHeight = _scrollWidth = 0;
	_scrollImage = _scrollImageEnd = nullptr;
	_lastScaledRect.top = _lastScaledRect.left = _lastScaledRect.bottom = _lastScaledRect.right = 0;
	_baseY = 0;
	_scale = 0.0f;
	memset(&_pendingScaled, 0, sizeof(_pendingScaled));
	_planarBuffer = nullptr;
	_planarBufferSize = 0;
	_waitingForSpeechSync = _skipSpeechWait = _escapePressed = _picture8600 = false;
	memset(_windowPool, 0, sizeof(_windowPool));
	memset(_windowTable, 0, sizeof(_windowTable));
	memset(&_statWindow, 0, sizeof(_statWindow));
	_currentWindowNum = 0;
	_outputWindow = nullptr;
	memset(_windowPrintState, 0, sizeof(_windowPrintState));
	memset(_windowIconsDirty, 0, sizeof(_windowIconsDirty));
	_linePos = _lineMax = _wordWidth = _wordLength = 0;
	memset(_wordBuffer, 0, sizeof(_wordBuffer));
	_newLineCount = 0;
	_messageStarted = false;
	_suppressGlyphs = _linesPastEnd = 0;
	memset(_hitAreas, 0, sizeof(_hitAreas));
	_lastClickedHitArea = _hitAreaUnderMouse = _shownNameHitArea = _selectedVerbBox = _shownVerbHitArea = nullptr;
	_clickRegistered = 0;
	_sentenceVerb = _defaultVerbBox = _pointerShape = 0;
	_clickedItem1 = _clickedItem2 = nullptr;
	_hitAreaChangeCount = 0;
	_hitAreaRecalcForced = false;
	_leftButtonWasHeld = _waitingForInput = _waitingForObject = _oneShotHighlight = false;
	_quickSlot = 0;
	_quickRequest = 0;
	_superRoomIndex = 0;
	_menuNumberBase = 0;
	_skipFadeOut = false;
	memset(_pathPoints, 0, sizeof(_pathPoints));
	memset(_pathEnds, 0, sizeof(_pathEnds));
	_marks = 0;
	_beardLoaded = false;
	_pageTurned = false;
	memset(_renderedText, 0, sizeof(_renderedText));
	memset(_pathValues, 0, sizeof(_pathValues));
	_pathValueCount[0] = _pathValueCount[1] = _pathValueRead[0] = _pathValueRead[1] = 0;
	_verbSelection = 0;
	_oopsValid = false;
	_puzzleSeconds = 0;
	_dialogIsRestore = _saveNameEditing = _saveListHasMore = false;
	_saveListFirstSlot = 1;
	_freeSaveSlot = 1;
	_saveNameLength = 0;
	_upArrowHitArea = _downArrowHitArea = 0xFFFF;
	_menuData = nullptr;
	_menuDataSize = 0;
	_debugger = nullptr;
	_sound = nullptr;
	_moviePlayer = nullptr;
	_midiDriver = nullptr;
	_lastMusic = 0xFFFF;
	_musicPaused = _ambientPaused = false;
	_lastWaitSecond = 0;
	_dimpClockLast = -1;
	_inEndOutput = false;
	_dumpDrawnImages = false;
	// The directories are registered with the File class itself, not with one open file. _gamePath
	// comes from the base class, which is already constructed here.
	for (const char *dir : kSearchDirectories)
		Common::File::addDefaultDirectory(_gamePath + dir);
}

// Each release must match how the memory was obtained: free() for calloc buffers, delete[] for
// new[] arrays. Null pointers are harmless to both, so buffers that a game never allocated need no
// test.
AGOSEngine::~AGOSEngine() {
	for (WindowRecord &w : _windowPool) {
		delete w.iconArray;
		w.iconArray = nullptr;
	}
	// The player was handed this driver with setDriver() and, being a member, outlives this body.
	// It has to be closed while the driver still exists.
	_midi.close();
	delete _midiDriver;
	delete _debugger;
	delete _moviePlayer;
	delete _sound;
	delete[] _pointerBuffer;
	freeGameData();
	killAllTimeEvents();
	delete _gameFile;
	delete[] _gameOffsets;
	delete[] _strippedText;
	delete[] _tableListData;
	delete[] _extraTableListData;
	delete[] _roomListData;
	delete[] _iconData;
	delete[] _menuData;
	free(_frontBuf);
	free(_backGroundBuf);
	free(_backBuf);
	free(_scaleBuf);
	delete[] _planarBuffer;
	free(_window4BackScn);
	free(_window6BackScn);
	// Both heaps go back through free(), so the functions that create them must keep using the
	// malloc family.
	free(_tableHeap);
	free(_vgaHeap);
	// _activeVariables is only a second pointer to a bank, set to _variables at set-up, and so is
	// not deleted itself.
	delete[] _variables;
	delete[] _variables2;
	delete[] _bitFlags1;
	delete[] _bitFlags2;
	delete[] _bitFlags3;
}

// Keeps its own copy, so the caller retains ownership of data. The old buffer is freed before the
// copy, so data must not point into it. A size of 0 still allocates one byte but records a length
// of 0.
void AGOSEngine::setIconData(const byte *data, uint32 size) {
	delete[] _iconData;
	_iconData = new byte[MAX<uint32>(size, 1)];
	memcpy(_iconData, data, size);
	_iconDataSize = size;
}

// Releases the item tree and the database texts, then puts pointers and counts back to their empty
// values, so a second call finds nothing left to free.
void AGOSEngine::freeGameData() {
	for (uint i = 0; i < _itemArraySize; i++) {
		// Slots of the item array can be null, and such gaps are skipped.
		if (!_itemArray[i])
			continue;
		for (ItemProperty *p = _itemArray[i]->properties; p;) {
			// The link has to be read before the record that holds it is deleted.
			ItemProperty *next = p->next;
			delete p;
			p = next;
		}
		delete _itemArray[i];
	}
	delete[] _itemArray;
	_itemArray = nullptr;
	_itemArraySize = _itemArrayInited = 0;
	_itemHeapUsed = 0;
	// These may refer to the item records just deleted, so they must not survive them.
	_playerItem = _commandItem1 = _commandItem2 = nullptr;
	// Frees the array of pointers only, not the text its entries point at.
	delete[] _stringTable;
	_stringTable = nullptr;
	_stringTableSize = _stringCount = 0;
	delete[] _localStrings;
	_localStrings = nullptr;
	// Minimum above maximum makes the range empty again, as after construction.
	_localStringMin = 1;
	_localStringMax = 0;
	delete[] _gamePcText;
	_gamePcText = nullptr;
	_gamePcTextSize = 0;
}

// Null until setUpGame() has created the debugger.
GUI::Debugger *AGOSEngine::getDebugger() {
	return _debugger;
}

// Walks the file list of the detected release up to the entry whose type is 0 and returns the
// first match. go() uses the null result as the test for whether a release has an optional file.
// Needs the game description to be set.
const char *AGOSEngine::getFileName(int type) const {
	for (const Common::DetectionFileEntry *f = _gameDescription->desc.files; f->fileType; f++) {
		if (f->fileType == type)
			return f->fileName;
	}
	return 0;
}

// Assembles the word from bytes, so the result does not depend on the host's byte order. Bytes 12
// 34 (hex) give 0x3412 for The Feeble Files and the Puzzle Pack and 0x1234 for the others.
uint16 AGOSEngine::readGameWord(const byte *p) const {
	if (getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack)
		return READ_LE_UINT16(p);
	return READ_BE_UINT16(p);
}

uint32 AGOSEngine::readGameLong(const byte *p) const {
	if (getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack)
		return READ_LE_UINT32(p);
	return READ_BE_UINT32(p);
}

// For values already read as little-endian words. The big-endian games get the bytes swapped:
// 0x1234 becomes 0x12 | 0x123400, and the cast keeps the low 16 bits, 0x3412.
uint16 AGOSEngine::gameWord(uint16 value) const {
	if (getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack)
		return value;
	return (uint16)((value >> 8) | (value << 8));
}

// Derived from the dump flags, not from the global debug level. Should several flags be set, the
// lowest level is reported.
int AGOSEngine::dumpLevel() const {
	if (_dumpOpcodes)
		return kDumpOpcodesLevel;
	if (_dumpVgaScripts)
		return kDumpVgaScriptsLevel;
	if (_dumpScripts)
		return kDumpScriptsLevel;
	if (_dumpStartedScripts)
		return kDumpStartedScriptsLevel;
	return 0;
}

// Copies the row of the detected game into the engine and then allocates from it. The MT-32 flag
// must already be decided, because the music base depends on it.
void AGOSEngine::setupGameSettings() {
	const GameSettings *settings = 0;
	for (const GameSettings &row : kGameSettings) {
		if (row.gameType == getGameType())
			settings = &row;
	}
	// error() ends the program, so settings is valid from here on.
	if (!settings)
		error("setupGameSettings: Unknown game");
	_numVideoOpcodes = settings->numVideoOpcodes;
	_vgaHeapSize = settings->vgaHeapSize;
	_itemHeapSize = settings->itemHeapSize;
	_tableHeapSize = settings->tableHeapSize;
	_numVars = settings->numVars;
	_bitArraySize1 = settings->bitArraySize1;
	_bitArraySize2 = settings->bitArraySize2;
	_bitArraySize3 = settings->bitArraySize3;
	_itemStoreSize = settings->itemStoreSize;
	_textBoxCount = settings->textBoxCount;
	_vgaDelayStep = settings->vgaDelayStep;
	_displayPeriod = settings->displayPeriod;
	_musicIndexBase = _nativeMT32 ? settings->musicIndexBaseMT32 : settings->musicIndexBase;
	_tablesIndexBase = settings->tablesIndexBase;
	_subroutineIndexBase = settings->subroutineIndexBase;
	_textIndexBase = settings->textIndexBase;
	_soundFileNames = settings->soundFiles;
	// Has to come last: the allocations inside read the sizes stored above.
	setupCommonSettings();
}

// Meant to run once per engine, since the arrays are assigned without freeing earlier ones.
void AGOSEngine::setupCommonSettings() {
	createItemHeap();
	createTableHeap();
	allocateVgaHeap();
	allocateMouseBuffer();
	// The trailing parentheses zero the array, so scripts start with variables of 0.
	_variables = new uint16[_numVars]();
	_activeVariables = _variables;
	// Only these two games have a second variable bank; for the others the pointer stays null.
	if (getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack)
		_variables2 = new uint16[_numVars]();
	_bitFlagWords = _bitArraySize1 + _bitArraySize2 + _bitArraySize3;
	// An array of size 0 still gets one word, so its pointer is usable, but _bitFlagWords does not
	// count it. Elvira 1 therefore has three one-word arrays and a flag count of 0.
	_bitFlags1 = new uint16[MAX(_bitArraySize1, 1)]();
	_bitFlags2 = new uint16[MAX(_bitArraySize2, 1)]();
	_bitFlags3 = new uint16[MAX(_bitArraySize3, 1)]();
	// The slots must exist beforehand, because storeItem() ignores a slot past the array's size
	// instead of growing it.
	_storedItems.clear();
	for (int n = 0; n < _itemStoreSize; n++)
		_storedItems.push_back(nullptr);
	_hitAreaText.clear();
	for (int n = 0; n < _textBoxCount; n++)
		_hitAreaText.push_back(0);
	// Long texts and speech numbers run in parallel, one entry of each per text box.
	_boxLongTexts.clear();
	_boxSpeech.clear();
	for (int n = 0; n < _textBoxCount; n++) {
		_boxLongTexts.push_back(0);
		_boxSpeech.push_back(0);
	}
	// Virtual, so the class of the running game installs its own table. This could not be done in
	// the base constructor, where the call would reach only the base version.
	setupOpcodes();
	setupVgaOpcodes();
	_keepZone = 0xFFFF;
	// Grid rooms count from 1: a player put into a grid starts in its first.
	_superRoomIndex = 1;
	const bool simon = getGameType() == kGameTypeSimon1 || getGameType() == kGameTypeSimon2;
	// Fills the first 5 of the 32 windows; the rest keep the zeros from the constructor. One
	// sizeof serves both tables because they have the same length.
	memcpy(_videoWindows, simon ? kSimonVideoWindows : kOtherVideoWindows, sizeof(kSimonVideoWindows));
}

// Settles which of speech and text the player gets, with at least one of them left on. Reads
// _language, so that has to be set first.
void AGOSEngine::chooseSpeechAndSubtitles() {
	if (getGameType() == kGameTypePuzzlePack) {
		_speech = true;
		_subtitles = false;
		return;
	}
	if (!(getFeatures() & kFeatureTalkie)) {
		_speech = false;
		_subtitles = true;
		return;
	}
	_speech = !ConfMan.getBool("speech_mute");
	_subtitles = ConfMan.getBool("subtitles");
	// English and German talkies drop subtitles. With speech_mute set, both flags are then off and
	// the last test turns speech back on, so the mute setting has no effect here. Other languages
	// have speech forced on and keep the subtitles setting.
	if (getGameType() == kGameTypeSimon1) {
		if (_language == Common::EN_ANY || _language == Common::DE_DEU) {
			_subtitles = false;
		} else {
			_speech = true;
			return;
		}
	}
	if (!_speech && !_subtitles)
		_speech = true;
}

// A failed detection returns -1 before anything is allocated. The remaining start-up is separate,
// so a caller that supplies a game description itself can go straight to it.
int AGOSEngine::init() {
	if (!detectGameForTarget(this)) {
		showErrorDialog("No valid games were found in the specified directory.");
		return -1;
	}
	return setUpGame();
}

// Does the start-up that needs a known game. Returns 0; failures of sound or MIDI only give
// warnings, and the game continues without them.
int AGOSEngine::setUpGame() {
	// Both clocks are read together so that the two bases mark the same moment.
	_clockBaseSeconds = (uint32)time(nullptr);
	_clockBaseMillis = _system->getMillis();

	const bool bigScreen = getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack;
	// Checked by game id before the screen class, so its own size wins over 640x480.
	if (getGameId() == kGameIdDimp) {
		_screenWidth = 496;
		_screenHeight = 400;
	} else if (bigScreen) {
		_screenWidth = 640;
		_screenHeight = 480;
	} else {
		_screenWidth = 320;
		_screenHeight = 200;
	}
	// The transaction groups the mode and size changes, so the backend applies them in one go.
	_system->beginGFXTransaction();
	initCommonGraphics(bigScreen);
	_system->initSize(_screenWidth, _screenHeight);
	_system->endGFXTransaction();

	if (!_mixer || !_mixer->isReady())
		warning("Sound initialization failed. Features of the game that depend on sound synchronization will most likely break");
	if (_mixer) {
		_mixer->setVolumeForSoundType(Audio::SFX, ConfMan.getInt("sfx_volume"));
		_mixer->setVolumeForSoundType(Audio::Music, ConfMan.getInt("music_volume"));
	}

	// The Feeble Files, the Puzzle Pack and the CD32 release keep the null driver. The MT-32 flag
	// then stays false, whatever the setting says.
	int driverType = MD_NULL;
	if (!bigScreen && getGameId() != kGameIdSimon1CD32) {
		driverType = MidiDriver::detectMusicDriver(MDT_ADLIB | MDT_MIDI);
		// Either a detected MT-32 or the user's setting is enough. The flag affects the channel
		// mask, the instrument mapping and later the music base.
		_nativeMT32 = driverType == kRealMT32Driver || (ConfMan.hasKey("native_mt32") && ConfMan.getBool("native_mt32"));
	}
	// The synthesisers play through the mixer: without one, no music.
	if (!_mixer)
		driverType = MD_NULL;
	_midiDriver = MidiDriver::createMidi(driverType);
	if (_midiDriver && _nativeMT32)
		_midiDriver->property(MidiDriver::PROP_CHANNEL_MASK, 0x03FE);
	// Instruments are remapped for General MIDI unless the device is an MT-32 or the game is Simon
	// 2.
	_midi.mapMT32toGM(getGameType() != kGameTypeSimon2 && !_nativeMT32);
	_midi.setDriver(_midiDriver);
	if (const int ret = _midi.open())
		warning("MIDI Player init failed: \"%s\"", MidiDriver::getErrorName(ret));
	_midi.setVolume(ConfMan.getInt("music_volume"));
	if (ConfMan.hasKey("music_mute") && ConfMan.getBool("music_mute")) {
		// The flag is false after construction, so this toggle pauses the music.
		_musicPaused = !_musicPaused;
		_midi.pause(_musicPaused);
	}

	const uint32 screenSize = (uint32)_screenWidth * _screenHeight;
	_frontBuf = allocZeroed(screenSize);
	_backGroundBuf = allocZeroed(screenSize);
	// The second pair exists only for the big-screen games; elsewhere both pointers stay null.
	if (bigScreen) {
		_backBuf = allocZeroed(screenSize);
		_scaleBuf = allocZeroed(screenSize);
	}
	switch (getGameType()) {
	case kGameTypeElvira1:
		_window4BufferSize = kWindow4BufferSize;
		_window6BackScn = allocZeroed(kWindow6BufferSize);
		break;
	case kGameTypeElvira2:
	case kGameTypeWaxworks:
		_window4BufferSize = kWindow4BufferSize;
		break;
	case kGameTypeSimon1:
		// 134 rows of 320 pixels, 42880 bytes.
		_window4BufferSize = 134u * _screenWidth;
		break;
	case kGameTypeSimon2:
		_window4BufferSize = screenSize;
		break;
	// The big-screen games leave the size at 0, and the test below then skips the allocation.
	default:
		break;
	}
	if (_window4BufferSize)
		_window4BackScn = allocZeroed(_window4BufferSize);

	// Must follow the MIDI detection, which sets _nativeMT32, and precede the Sound object, which
	// receives the file names chosen here.
	setupGameSettings();
	_debugger = new Debugger(this);
	_sound = new Sound(this, _soundFileNames, _mixer);
	_moviePlayer = new MoviePlayer(this, _mixer);

	// Waits until the sound manager exists, since the effects switch can act on it.
	if (ConfMan.hasKey("sfx_mute") && ConfMan.getBool("sfx_mute"))
		toggleEffects();

	_language = Common::parseLanguage(ConfMan.get("language"));
	chooseSpeechAndSubtitles();

	// A negative level means debugging is off; level 0 already counts as debug mode.
	_debugMode = gDebugLevel >= 0;
	_dumpOpcodes = gDebugLevel == kDumpOpcodesLevel;
	_dumpVgaScripts = gDebugLevel == kDumpVgaScriptsLevel;
	_dumpScripts = gDebugLevel == kDumpScriptsLevel;
	_dumpStartedScripts = gDebugLevel == kDumpStartedScriptsLevel;
	return 0;
}

// A quit ends the inner loop before the next picture, the second part is then passed over, and the
// outer loop stops. The wait is therefore at most the current picture's delay.
void AGOSEngine::runSlideShow() {
	// The Atari ST demo of Elvira 1 shows its pictures until the player quits.
	while (!_quitRequested) {
		for (const SlideShowPart &part : kSlideShow) {
			for (uint16 image = part.first; image <= part.last && !_quitRequested; image++) {
				setWindowImageEx(part.mode, image);
				debug(0, "Displaying image %d", image);
				delay(1000);
			}
		}
	}
}

// Loads the data, queues the first events, runs the start script and then handles one player turn
// per loop. Needs a successful init() or setUpGame() first.
int AGOSEngine::go() {
	loadGamePcFile();
	// A timeout of 0 seconds makes subroutine 1 due at the first check of the time events.
	addTimeEvent(0, 1);
	// Releases without a bundle entry skip this step.
	if (getFileName(kFileBundle))
		openGameFile();
	// The Feeble Files takes its icons from a zone; other games load an icon file only if their
	// release lists one.
	if (getGameType() == kGameTypeFeeble)
		loadIconDataFromZone();
	else if (getFileName(kFileIcons))
		loadIcons();
	if (getFileName(kFileMenus))
		loadMenuFile();
	// The start script shows the pointer once the first room is up.
	mouseOff();
	// Queues the display event without script, sprite or zone. The first delay is 5 for Simon 2, 4
	// for the Elvira games and Waxworks, and 1 for Simon 1.
	if (getGameType() != kGameTypeFeeble && getGameType() != kGameTypePuzzlePack)
		addVgaEvent(getGameType() == kGameTypeSimon2 ? 5 : _displayPeriod, nullptr, 0, 0, kDisplayEvent);
	if (getGameType() == kGameTypeElvira1 && (getFeatures() & kFeatureDemo)) {
		if (getPlatform() == Common::kPlatformAtariST) {
			// This demo has no turns to play: it returns without running the start script.
			runSlideShow();
			return 0;
		}
		loadMusic(0);
	}
	if (getGameType() == kGameTypeFeeble &&
		(getPlatform() == Common::kPlatformAmiga || getPlatform() == Common::kPlatformMacintosh)) {
		// The film plays to its end or interruption before the start script gets control.
		_moviePlayer->load("epic.dxa");
		_moviePlayer->play();
	}
	runStartSubroutine();
	// Closes the start script's text output before the first turn, so that a message waiting for
	// its OK box is dealt with.
	endOutput();
	while (!_quitRequested) {
		waitForInput();
		// waitForInput() can also return because of a quit, and then there is no sentence to run.
		if (_quitRequested)
			break;
		runSentence();
		delay(100);
	}
	return 0;
}

} // End of namespace AGOS
