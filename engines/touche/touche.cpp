/*
 * Starts the engine, runs its main loop and holds the helpers that a game cycle calls. go() opens
 * the data files, then runGameLoop() resets the state and calls runCycle() on every third tick
 * until kFlagQuit is set. A cycle copies the visible part of the backdrop into _composeBuffer,
 * lets room areas, scripts and icons work on top of it, and sends the changed rectangles to the
 * screen. _flagsTable ties the parts together, as scroll position, fades, counters and key presses
 * pass through it. init() has to succeed before go(), because it sets up the screen, font and
 * opcode table.
 */
#include "engines/touche/touche.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/touche/detection.h"
#include "engines/touche/graphics.h"
#include "engines/touche/midi.h"
#include "graphics/cursorman.h"
#include "sound/mididrv.h"

#include <string.h>

namespace Touche {

namespace {

// Ticks last 27 ms and runCycle() takes every third one, so a game cycle comes about every 81 ms;
// palette fades step on every second tick, about every 54 ms.
enum {
	kStartEpisode = 90,
	kQuitDialogEpisode = 91,
	kStartMoney = 25,
	kTickMillis = 27,
	kFastTickMillis = 10,
	kPollMillis = 10,
	kDefaultOpcodesPerSlice = 200000
};

struct DebugChannelRow {
	uint32 mask;
	const char *option, *description;
};

// The constructor registers one debug level per row, so a new debug mask needs a row here before
// it can be switched on by name.
const DebugChannelRow kDebugChannels[] = {
	{ kDebugEngine, "Engine", "Engine debug level" },
	{ kDebugGraphics, "Graphics", "Graphics debug level" },
	{ kDebugResource, "Resource", "Resource debug level" },
	{ kDebugOpcodes, "Opcodes", "Opcodes debug level" },
	{ kDebugUserIntf, "UserIntf", "UserInterface debug level" }
};

Common::Rect unionRect(const Common::Rect &a, const Common::Rect &b) {
	Common::Rect r = a;
	r.extend(b);
	return r;
}

// Sets the edges one by one on an empty rectangle, so reversed edges are stored as given. Callers
// that may pass such values test isValidRect() before they clip.
Common::Rect makeRect(int left, int top, int right, int bottom) {
	Common::Rect r;
	r.left = left;
	r.top = top;
	r.right = right;
	r.bottom = bottom;
	return r;
}

} // End of anonymous namespace

ToucheEngine::ToucheEngine(OSystem *system)
	: Engine(system), _musicPlayer(0), _musicDriver(0), _gameLanguage(Common::EN_ANY), _screenBounds(makeRect(0, 0, kScreenWidth, kScreenHeight)) {
	_leftButtonDown = _rightButtonDown = false;
	_heldEventCount = _heldEventNext = 0;
	_inputDisableCount = 0;
	_inventoryHidden = false;
	_quitDialogEnabled = false;
	_flickerCounter = _ambientSoundCounter = 0;
	_requestedMusicNum = _playingMusicNum = 0;
	_queuedSoundNum = _queuedSoundDelay = _queuedSoundPriority = 0;
	_speechActive = false;
	memset(_inventories, 0, sizeof(_inventories));
	memset(_itemStateTable, 0, sizeof(_itemStateTable));
	_shownInventory = -1;
	_moneyInHand = 0;
	_speechTextMode = 2;
	memset(_talkLines, 0, sizeof(_talkLines));
	_talkListHead = _talkListEnd = 0;
	_lastTalkSpeaker = _lastTalkScriptKeyChar = _lastTalkTextNum = -1;
	_talkTimer = 0;
	_talkLineStarted = _talkSkipped = _talkTextShown = _talkRectPending = false;
	_talkingKeyChar = -1;
	_hoverTextHoldOff = 0;
	memset(_choices, 0, sizeof(_choices));
	_choicesChanged = false;
	_choiceScrollOffset = 0;
	_currentConversationIndex = 0;
	_pendingConversationNum = 0;
	_choicesExhausted = false;
	_conversationPanelClear = false;
	_highlightedChoice = -1;
	memset(_flagsTable, 0, sizeof(_flagsTable));
	for (int i = 0; i < NUM_KEYCHARS; ++i)
		_keyCharsTable[i] = KeyChar();
	resetDrawOrder();
	_currentKeyCharNum = 0;
	_newEpisodeNum = _episodeNum = 0;
	_giveItemKeyCharNum = _giveItemTarget = _giveItemCounter = 0;
	_waitingKeyCharA = _waitingKeyCharB = _waitingScriptKeyChar = -1;
	_fastWalk = _fastCycleMode = false;
	for (int i = 0; i < NUM_FLYING_ICONS; ++i)
		_flyingIcons[i] = FlyingIcon();
	memset(&_scriptState, 0, sizeof(_scriptState));
	// The stack starts out as the shared one, with the top at its last entry.
	_scriptState.stack = _scriptState.sharedStack;
	_scriptState.stackSize = kScriptStackSize;
	_scriptState.stackTop = kScriptStackSize - 1;
	_opcodeTable = 0;
	_opcodeCount = 0;
	_compressedSpeechIndex = -1;
	_dataFileSize = 0;
	_resourceTablesHeld = 0;
	_resourceTablesRead = false;
	_backdropPixels = 0;
	_backdropBufferSize = 0;
	_menuKitImage = _convKitImage = 0;
	memset(_sequenceData, 0, sizeof(_sequenceData));
	_programData = 0;
	_programDataSize = 0;
	_cursorImage = _objectData = _composeBuffer = 0;
	memset(_spriteSlots, 0, sizeof(_spriteSlots));
	for (int i = 0; i < NUM_SEQUENCES; ++i)
		_sequenceSlots[i].sprite = _sequenceSlots[i].seq = -1;
	_backdropWidth = _backdropHeight = 0;
	_imageWidth = _imageHeight = 0;
	_scrollableWidth = 0;
	_roomNum = 0;
	memset(_roomPalette, 0, sizeof(_roomPalette));
	_headerBackdropWidth = _headerBackdropHeight = 0;
	_programTextOffset = _programCodeOffset = 0;
	// Byte 0 of the log is the index of the next entry to write, and entries begin at 1, so a
	// value of 1 stands for an empty log.
	_roomAreaUpdateLog[0] = 1;
	memset(_roomAreaUpdateLog + 1, 0, sizeof(_roomAreaUpdateLog) - 1);
	_cursorObject = 0;
	memset(_scaledOffsets, 0, sizeof(_scaledOffsets));
	memset(_sourceOffsets, 0, sizeof(_sourceOffsets));
	_scrollTargetX = 0;
	_saveListPage = _saveListSlot = 0;
	_roomViewRect = makeRect(0, 0, kScreenWidth, kRoomViewHeight);
	_roomRedrawPending = false;
	_fullScreenRedraw = 0;
	_panelRedrawCount = 0;
	_dirtyRectCount = 0;
	_maxOpcodesPerSlice = kDefaultOpcodesPerSlice;
	setupPanelRects();
	for (uint i = 0; i < ARRAYSIZE(kDebugChannels); ++i)
		Common::addEngineDebugLevel(kDebugChannels[i].mask, kDebugChannels[i].option, kDebugChannels[i].description);
}

// The player goes before the driver it was built on. go() ends with the same two resource calls,
// so both must bear being run again on data that is already released.
ToucheEngine::~ToucheEngine() {
	Common::clearEngineDebugLevels();
	delete _musicPlayer;
	delete _musicDriver;
	res_freeBuffers();
	res_closeArchive();
}

// Returns 0 on success and -1 when no game is found. The screen mode is set before detection, so
// it is already in place when the error dialog is called for. Language-dependent setup such as the
// font waits until detection has been given the engine.
int ToucheEngine::init() {
	_system->beginGFXTransaction();
	initCommonGraphics(true);
	_system->initSize(kScreenWidth, kScreenHeight);
	_system->endGFXTransaction();

	if (!detectGameForTarget(this)) {
		showErrorDialog("No valid games were found in the specified directory.");
		return -1;
	}
	initFont(_gameLanguage);
	installOpcodes();

	const int driverType = MidiDriver::detectMusicDriver(MDT_ADLIB | MDT_MIDI | MDT_PREFER_MIDI);
	MidiDriver *driver = MidiDriver::createMidi(driverType);
	// Without a driver there is no player either, and _musicPlayer stays 0; code that uses it has
	// to test for that.
	if (driver)
		_musicPlayer = new MidiPlayer(driver);
	_musicDriver = driver;

	if (_mixer) {
		_mixer->setVolumeForSoundType(Audio::SFX, Common::ConfigManager::instance().getInt("sfx_volume"));
		_mixer->setVolumeForSoundType(Audio::Speech, Common::ConfigManager::instance().getInt("speech_volume"));
		// The mixer's music channel stays at full volume because the user's music volume is
		// applied through the player in loadSettings(). Scaling here as well would lower it twice.
		_mixer->setVolumeForSoundType(Audio::Music, Audio::Mixer::kMaxMixerVolume);
	}
	return 0;
}

int ToucheEngine::go() {
	res_openArchive();
	res_checkArchive();
	res_allocateBuffers();
	res_loadSpriteImage(18, _menuKitImage, kMenuKitSize);
	// The size comes from _imageWidth and _imageHeight, which both loads share, so each trim must
	// stay directly behind its own load.
	res_trimImage(_menuKitImage, _imageWidth, _imageHeight);
	res_loadSpriteImage(19, _convKitImage, kConvKitSize);
	res_trimImage(_convKitImage, _imageWidth, _imageHeight);
	runGameLoop();
	res_freeBuffers();
	res_closeArchive();
	return 0;
}

// resetGame() chooses the first episode and must come before the save slot is looked at, since
// restoring replaces the state it has just cleared. Settings are written back only when the loop
// ends through kFlagQuit.
void ToucheEngine::runGameLoop() {
	resetGame();
	// Levels of 0 scale these colours to black whatever _roomPalette holds, so nothing shows until
	// a fade or a new palette brings the picture up.
	setPaletteRange(0, 255, 0, 0, 0);
	loadSettings();
	if (Common::ConfigManager::instance().hasKey("save_slot")) {
		if (restoreGameState(Common::ConfigManager::instance().getInt("save_slot")))
			_newEpisodeNum = _episodeNum;
	}
	res_checkEpisode(_newEpisodeNum);
	_leftButtonDown = _rightButtonDown = false;
	showCursor(_newEpisodeNum != kStartEpisode);

	uint32 frameTimeStamp = _system->getMillis();
	for (uint32 cycleCounter = 0; getFlag(kFlagQuit) == 0; ++cycleCounter) {
		if ((cycleCounter % 3) == 0)
			runCycle();
		if ((cycleCounter % 2) == 0)
			stepPaletteFade();
		// The deadline moves on by a fixed amount rather than from the current time, so small
		// delays even out over the next ticks.
		frameTimeStamp += _fastCycleMode ? kFastTickMillis : kTickMillis;
		uint32 now = _system->getMillis();
		// A loop that has fallen behind starts afresh from now and drops the lost time. Otherwise
		// a long load would be followed by a burst of cycles without any wait.
		if (now > frameTimeStamp)
			frameTimeStamp = now + 1;
		// Input is polled and the screen updated at least once per tick, even when the deadline
		// has passed. Fast mode leaves after that single pass, so a tick then costs about 10 ms
		// plus the work done in it.
		do {
			pollInputEvents(true);
			_system->updateScreen();
			_system->delayMillis(kPollMillis);
			now = _system->getMillis();
		} while (now < frameTimeStamp && !_fastCycleMode);
	}
	saveSettings();
}

// Brings the state back to that of a new game. The flags are cleared near the top, so any flag
// that needs a starting value, such as kFlagTalkRange, must be set after that point.
void ToucheEngine::resetGame() {
	if (_musicPlayer)
		_musicPlayer->stopSong();
	_quitDialogEnabled = false;
	memset(_flagsTable, 0, sizeof(_flagsTable));
	resetDirtyRects();
	_currentKeyCharNum = 0;
	initKeyChars(-1);
	for (int i = 0; i < NUM_SEQUENCES; ++i)
		_sequenceSlots[i].sprite = _sequenceSlots[i].seq = -1;
	_inputDisableCount = 0;
	setCursor(0);
	_waitingKeyCharA = _waitingKeyCharB = _waitingScriptKeyChar = -1;
	_episodeNum = 0;
	// A boot_param other than 0 starts the game in that episode; 0 stands for the normal start,
	// episode 90.
	_newEpisodeNum = Common::ConfigManager::instance().getInt("boot_param");
	if (_newEpisodeNum == 0)
		_newEpisodeNum = kStartEpisode;
	_keyCharsTable[0].money = kStartMoney;
	_moneyInHand = 0;
	_giveItemKeyCharNum = _giveItemTarget = _giveItemCounter = 0;
	_flagsTable[kFlagKeyChar0Level] = 0;
	_requestedMusicNum = _playingMusicNum = 0;
	_queuedSoundNum = _queuedSoundDelay = _queuedSoundPriority = 0;
	clearFlyingIcons();
	setupPanelRects();
	initItemStates();
	initInventories();
	_shownInventory = -1;
	drawInventory(0, true);
	memset(_talkLines, 0, sizeof(_talkLines));
	_talkListHead = _talkListEnd = 0;
	_lastTalkSpeaker = _lastTalkScriptKeyChar = _lastTalkTextNum = -1;
	memset(_choices, 0, sizeof(_choices));
	_choiceScrollOffset = 0;
	_pendingConversationNum = 0;
	_choicesExhausted = false;
	_flagsTable[kFlagTalkRange] = 1;
	if (_gameLanguage == Common::FR_FRA)
		_flagsTable[kFlagFrenchGame] = 1;
}

// Turns two settings into one mode: 0 is text without speech, 1 is speech without text, 2 is both.
// Muted speech forces subtitles on, since with both off the dialogue would not reach the player at
// all.
void ToucheEngine::loadSettings() {
	if (Common::ConfigManager::instance().getBool("speech_mute")) {
		_speechTextMode = 0;
		if (!Common::ConfigManager::instance().getBool("subtitles"))
			Common::ConfigManager::instance().set("subtitles", true);
	} else {
		_speechTextMode = Common::ConfigManager::instance().getBool("subtitles") ? 2 : 1;
	}
	if (_musicPlayer)
		_musicPlayer->setMusicVolume(Common::ConfigManager::instance().getInt("music_volume"));
}

// The reverse of loadSettings(): mode 0 gives mute and subtitles, mode 1 neither of them, mode 2
// subtitles alone. The pair of muted speech and no subtitles is therefore never written.
void ToucheEngine::saveSettings() {
	Common::ConfigManager::instance().set("speech_mute", _speechTextMode == 0);
	Common::ConfigManager::instance().set("subtitles", _speechTextMode != 1);
	if (_musicPlayer)
		Common::ConfigManager::instance().set("music_volume", _musicPlayer->getMusicVolume());
	Common::ConfigManager::instance().writeConfigFile();
}

void ToucheEngine::pollInputEvents(bool handleKeys) {
	// Held events go first to keep the order in which the player made them. The index moves on
	// before the handler runs, so a dialog opened by a held key that polls again carries on with
	// the next event instead of repeating this one.
	while (_heldEventNext < _heldEventCount)
		handleInputEvent(_heldEvents[_heldEventNext++], handleKeys);
	_heldEventCount = _heldEventNext = 0;
	Common::Event event;
	while (_eventManager && _eventManager->pollEvent(event))
		handleInputEvent(event, handleKeys);
}

// Empties the system's event queue without acting on buttons or keys, which are stored for the
// next pollInputEvents(). Quit takes effect at once through its flag, and event types not listed
// here are dropped.
void ToucheEngine::holdInputEvents() {
	Common::Event event;
	while (_eventManager && _eventManager->pollEvent(event)) {
		switch (event.type) {
		case Common::kEventQuit:
			_flagsTable[kFlagQuit] = 1;
			break;
		case Common::kEventLeftButtonDown:
		case Common::kEventRightButtonDown:
		case Common::kEventRightButtonUp:
		case Common::kEventKeyDown:
			// The oldest are kept: a player who goes on pressing keys
			// through a long wait loses only the last of them.
			if (_heldEventCount < kMaxHeldEvents)
				_heldEvents[_heldEventCount++] = event;
			break;
		default:
			break;
		}
	}
}

// Records button state in members and key presses in flags for the cycle to pick up. The left
// button is only ever set here, so the code that uses a click has to clear it. With handleKeys
// false, key presses are swallowed without being recorded.
void ToucheEngine::handleInputEvent(const Common::Event &event, bool handleKeys) {
	switch (event.type) {
	case Common::kEventLeftButtonDown:
		_leftButtonDown = true;
		break;
	case Common::kEventRightButtonDown:
		_rightButtonDown = true;
		break;
	case Common::kEventRightButtonUp:
		_rightButtonDown = false;
		break;
	case Common::kEventQuit:
		_flagsTable[kFlagQuit] = 1;
		break;
	case Common::kEventKeyDown:
		if (!handleKeys)
			break;
		_flagsTable[kFlagLastKey] = event.kbd.keycode;
		if (event.kbd.keycode == Common::KEYCODE_ESCAPE) {
			if (_quitDialogEnabled)
				_flagsTable[kFlagQuit] = displayQuitDialog() ? 1 : 0;
		} else if (event.kbd.keycode == Common::KEYCODE_F5) {
			// The options panel opens only while the cursor and the inventory are both showing.
			if (_flagsTable[kFlagHideCursor] == 0 && !_inventoryHidden)
				runOptionsPanel(0);
		} else if (event.kbd.keycode == Common::KEYCODE_F9) {
			_fastWalk = true;
		} else if (event.kbd.keycode == Common::KEYCODE_F10) {
			_fastWalk = false;
		}
		// The modifier must be Ctrl alone, as Ctrl with Shift does not compare equal. Inside this
		// branch the plain 't' and space keys are not looked at.
		if (event.kbd.flags == Common::KBD_CTRL) {
			if (event.kbd.keycode == 'd')
				_flagsTable[kFlagDebugKey] = 1;
			else if (event.kbd.keycode == 'f')
				_fastCycleMode = !_fastCycleMode;
		} else if (event.kbd.ascii == 't') {
			// Steps through the modes 0, 1 and 2 and back to 0. The text number is negative and
			// follows the new mode: going from 2 to 0 shows text -92, and the next press shows
			// -93.
			_speechTextMode = (_speechTextMode + 1) % 3;
			displayTextMode(-(92 + _speechTextMode));
		} else if (event.kbd.ascii == ' ') {
			updateTalkTexts(2);
		}
		break;
	default:
		break;
	}
}

Common::Point ToucheEngine::getMousePos() {
	return _eventManager ? _eventManager->getMousePos() : Common::Point();
}

// Sends the mouse to the room or the panel by comparing its row with the current height of the
// room view, so the border moves when that height changes. While input is disabled or the cursor
// hidden, a held right button is forgotten first.
void ToucheEngine::dispatchMouseInput(int flag) {
	if (_inputDisableCount != 0 || getFlag(kFlagHideCursor) != 0)
		_rightButtonDown = false;
	const Common::Point p = getMousePos();
	if (p.y < _roomViewRect.height())
		handleMouseInRoom(flag);
	else
		handleMouseInPanel(flag);
}

// Gives a number from 0 to max - 1, so a max of 4 yields 0 to 3. The subtraction is needed because
// the library's generator includes its upper bound. A max of 0 or less gives a warning and 0.
int16 ToucheEngine::getRandomNumber(int max) {
	if (max <= 0) {
		warning("Assertion failed max > 0 (%s, %d): random number below %d asked for; 0 given", __FILE__, __LINE__, max);
		return 0;
	}
	return _random.getRandomNumber(max - 1);
}

// The checked way to read a flag, for numbers that come from scripts or are computed. Code here
// that uses a fixed kFlag index reads the table directly.
int16 ToucheEngine::getFlag(int num) const {
	if (num < 0 || num >= NUM_FLAGS) {
		warning("Flag %d does not exist; read as 0", num);
		return 0;
	}
	return _flagsTable[num];
}

void ToucheEngine::setFlagValue(int num, int16 value) {
	if (num < 0 || num >= NUM_FLAGS) {
		warning("Flag %d does not exist; not set", num);
		return;
	}
	_flagsTable[num] = value;
}

// One game cycle, in an order that matters: a new episode is set up before scrolling, the room is
// copied before anything is put on top of it, scripts run before the mouse is handled, and the
// changed rectangles go out after all drawing.
void ToucheEngine::runCycle() {
	debugChannel(9, kDebugEngine, "ToucheEngine::runCycle()");
	if (_flagsTable[kFlagFlicker])
		flickerRoomPalette();
	if (_flagsTable[kFlagAmbientCount])
		playAmbientSound();
	// The choices have run out, so the view gets its room height back, input is enabled again and
	// the inventory is drawn once more. Clearing the flag makes this happen only once.
	if (_choicesExhausted) {
		_fullScreenRedraw = 1;
		_inputDisableCount = 0;
		_roomViewRect.bottom = _roomViewRect.top + kRoomViewHeight;
		_choicesExhausted = false;
		_inventoryHidden = false;
		drawInventory(_currentKeyCharNum, true);
	}
	// A count of 1 asks for the receiver's inventory to be drawn, and moving to 2 keeps that from
	// happening again in the next cycle. A count of -1 ends the exchange and lets the paused
	// script go on.
	if (_giveItemCounter == 1) {
		_fullScreenRedraw = 1;
		drawInventory(_giveItemTarget, true);
		_giveItemCounter = 2;
	} else if (_giveItemCounter == -1) {
		_giveItemCounter = 0;
		_roomViewRect.bottom = _roomViewRect.top + 320;
		KeyChar *key = keyCharAt(_giveItemKeyCharNum);
		if (key)
			key->flags &= ~kScriptPaused;
	}
	setupNewEpisode();
	startRequestedMusic();
	startQueuedSound();
	checkSpeechEnded();
	updateConversation();
	// Any scrolling shifts the whole picture, so single dirty rectangles would not cover the
	// change.
	if (scrollToKeyChar(_currentKeyCharNum))
		_fullScreenRedraw = 1;
	// Covers the view area of the compose buffer with fresh backdrop, which wipes what the last
	// cycle drew there. Regions, characters and icons are therefore put back in each cycle.
	copyRoomToOffscreen();
	resetDirtyRects();
	updateRoomRegions();
	if (_flagsTable[kFlagRandomRange])
		_flagsTable[kFlagRandomValue] = getRandomNumber(_flagsTable[kFlagRandomRange]);
	sortKeyChars();
	for (int i = 0; i < NUM_KEYCHARS; ++i)
		runKeyCharScript(&_keyCharsTable[i]);
	// A script may have changed the room or the position of the view after the first copy, so
	// scroll and copy are done again before the rest is drawn.
	if (_roomRedrawPending) {
		scrollToKeyChar(_currentKeyCharNum);
		copyRoomToOffscreen();
		_roomRedrawPending = false;
	}
	checkSpeechEnded();
	for (int i = 0; i < NUM_KEYCHARS; ++i)
		waitForKeyCharPosition(i);
	redrawBackgroundRegions();
	checkJointWait();
	dispatchMouseInput(0);
	for (int i = 0; i < NUM_KEYCHARS; ++i)
		drawKeyChar(&_keyCharsTable[i]);
	updateFlyingIcons();
	updateTalkTexts(0);
	flushDirtyRects();
	++_flagsTable[kFlagCounter1];
	++_flagsTable[kFlagCounter2];
	++_flagsTable[kFlagTalkCounter];
	// Countdowns stop at 0, so a script can set one and wait for it to read 0.
	if (_flagsTable[kFlagCountdown1])
		--_flagsTable[kFlagCountdown1];
	if (_flagsTable[kFlagCountdown2])
		--_flagsTable[kFlagCountdown2];
	pollInputEvents(true);
}

// Acts on an episode change requested through _newEpisodeNum, where 0 means no request. Sound and
// speech of the old episode stop before the new one loads. The request is cleared last, so a
// number stored there while setup or script 1 is running does not outlive this call.
void ToucheEngine::setupNewEpisode() {
	if (_newEpisodeNum == 0)
		return;
	if (_newEpisodeNum == kQuitDialogEpisode)
		_quitDialogEnabled = true;
	res_stopSoundEffect();
	res_stopSpeech();
	setupEpisode(_newEpisodeNum);
	runCurrentKeyCharScript(1);
	_newEpisodeNum = 0;
	resetDrawOrder();
}

// --- key characters

KeyChar *ToucheEngine::keyCharAt(int keyChar, const char *file, int line) {
	// Returns 0 for a number outside the table, after a warning that carries the given file and
	// line; callers have to test the pointer.
	if (keyChar < 0 || keyChar >= NUM_KEYCHARS) {
		warning("Assertion failed keyChar >= 0 && keyChar < NUM_KEYCHARS (%s, %d)", file, line);
		return 0;
	}
	return &_keyCharsTable[keyChar];
}

void ToucheEngine::initKeyCharScript(int keyChar, int16 spriteNum, int16 seqDataIndex, int16 seqDataOffs) {
	KeyChar *key = keyCharAt(keyChar);
	if (!key)
		return;
	// The stored number is one higher than the index because 0 marks an unused entry, which
	// sorting and drawing rely on.
	key->num = keyChar + 1;
	key->spriteIndex = spriteNum;
	key->sequenceSlot = seqDataIndex;
	key->sequenceOffset = seqDataOffs;
	key->scriptStart = key->scriptResume = keyCharScriptEntry(keyChar);
}

// Sets one of several animation ranges, given as a first number and a count, or the queue or
// current animation, depending on type. Type 0 fills both the idle and the rare range, so a type 4
// call meant to give a separate rare range has to come after it.
void ToucheEngine::setKeyCharFrame(int keyChar, int16 type, int16 value1, int16 value2) {
	KeyChar *key = keyCharAt(keyChar);
	if (!key)
		return;
	switch (type) {
	case 0:
		key->idleAnimFirst = key->rareAnimFirst = value1;
		key->idleAnimCount = key->rareAnimCount = value2;
		break;
	case 1:
		// The queue is a ring of 16 entries, and equal head and tail mean it is empty, so at most
		// 15 can wait at a time. With value1 10 and value2 4 the animation queued is one of 10 to
		// 13; a value2 of 0 queues 10 itself.
		key->animQueue[key->animQueueTail & 15] = value2 != 0 ? value1 + getRandomNumber(value2) : value1;
		key->animQueueTail = (key->animQueueTail + 1) & 15;
		break;
	case 2:
		key->talkAnimFirst = value1;
		key->talkAnimCount = value2;
		break;
	case 3:
		key->anim = value1;
		key->stepDelay = 0;
		key->stepIndex = 0;
		break;
	case 4:
		key->rareAnimFirst = value1;
		key->rareAnimCount = value2;
		break;
	default:
		break;
	}
}

void ToucheEngine::setKeyCharDirection(int keyChar, int16 dir) {
	KeyChar *key = keyCharAt(keyChar);
	if (key)
		key->facing = dir;
}

void ToucheEngine::setKeyCharTextColor(int keyChar, uint16 color) {
	debugChannel(9, kDebugEngine, "ToucheEngine::setKeyCharTextColor(%d) color=%d", keyChar, color);
	KeyChar *key = keyCharAt(keyChar);
	if (key)
		key->textColor = color;
}

// Picks from idleAnimCount animations starting at idleAnimFirst and restarts at the first step. A
// count of 0 falls back on the first one, with a warning from getRandomNumber().
void ToucheEngine::pickIdleAnimation(KeyChar *key) {
	key->anim = key->idleAnimFirst + getRandomNumber(key->idleAnimCount);
	key->stepDelay = 0;
	key->stepIndex = 0;
}

void ToucheEngine::startTalkAnimation(int keyChar) {
	KeyChar *key = keyCharAt(keyChar);
	if (key && key->anim != 1) {
		key->anim = key->talkAnimFirst;
		key->stepDelay = key->stepIndex = 0;
	}
}

void ToucheEngine::stopTalkAnimation(int keyChar) {
	if (keyChar < 0)
		return;
	KeyChar *key = keyCharAt(keyChar);
	// Goes back to idle only if a talk animation is showing, so another one that has started
	// meanwhile is left alone. With first 5 and count 3, the numbers 5, 6 and 7 count as talking.
	if (key && key->anim >= key->talkAnimFirst && key->anim < key->talkAnimFirst + key->talkAnimCount) {
		key->anim = key->idleAnimFirst;
		key->stepDelay = key->stepIndex = 0;
	}
}

// Names the direction of the larger movement: 0 for growing x, 3 for falling x, 1 for growing z or
// y, 2 for falling z or y, and -2 for no movement. Depth wins only if it exceeds x, while y wins a
// tie with x. A move of (10, 4, -12) gives 2, since 12 is more than 10 and z falls.
int ToucheEngine::directionBetween(int x1, int y1, int z1, int x2, int y2, int z2) {
	const int dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
	if (dx == 0 && dy == 0 && dz == 0)
		return -2;
	if (ABS(dx) < ABS(dz))
		return dz > 0 ? 1 : 2;
	if (ABS(dx) <= ABS(dy))
		return dy > 0 ? 1 : 2;
	return dx > 0 ? 0 : 3;
}

// Lets a paused script go on once two characters have both used up their queues and are back at
// their first idle animation. A character showing another idle animation from its range still
// counts as busy. _waitingKeyCharA at -1 means nobody is waiting.
void ToucheEngine::checkJointWait() {
	if (_waitingKeyCharA == -1)
		return;
	KeyChar *a = keyCharAt(_waitingKeyCharA);
	KeyChar *b = keyCharAt(_waitingKeyCharB);
	if (!a || !b) {
		_waitingKeyCharA = -1;
		return;
	}
	if (a->animQueueHead == a->animQueueTail && a->anim == a->idleAnimFirst &&
	    b->animQueueHead == b->animQueueTail && b->anim == b->idleAnimFirst) {
		_waitingKeyCharA = -1;
		KeyChar *waiting = keyCharAt(_waitingScriptKeyChar);
		if (waiting)
			waiting->flags &= ~kScriptPaused;
	}
}

void ToucheEngine::resetDrawOrder() {
	for (int i = 0; i < NUM_KEYCHARS; ++i)
		_drawOrder[i] = &_keyCharsTable[i];
}

// Bubble sort that puts unused entries first, then the others by rising zPos and, where that is
// equal, by rising yPos. The order is kept between cycles, so usually few passes are needed.
// Strict comparisons leave equal entries in place, which lets a pass without swaps end the sort.
void ToucheEngine::sortKeyChars() {
	debugChannel(9, kDebugEngine, "ToucheEngine::sortKeyChars()");
	for (int pass = 0; pass < NUM_KEYCHARS; ++pass) {
		bool swapped = false;
		for (int j = 0; j < NUM_KEYCHARS - 1; ++j) {
			KeyChar *a = _drawOrder[j], *b = _drawOrder[j + 1];
			if (a->num != 0 && (b->num == 0 || a->zPos > b->zPos || (a->zPos == b->zPos && b->yPos < a->yPos))) {
				_drawOrder[j] = b;
				_drawOrder[j + 1] = a;
				swapped = true;
			}
		}
		if (!swapped)
			break;
	}
}

void ToucheEngine::drawKeyChar(KeyChar *key) {
	debugChannel(9, kDebugEngine, "ToucheEngine::drawKeyChar()");
	// Marks both the old and the new place of the character, so that what it leaves behind is
	// refreshed together with its new image.
	if (key->num != 0)
		markRectDirty(unionRect(key->lastDrawnRect, key->drawnRect));
}

// Fills two tables centred on index 500 for scaling a length of zoomValue to zoomFactor.
// _scaledOffsets leads from a source offset to a scaled one, and _sourceOffsets leads back.
// Entries below 500 mirror those above it, so both directions from the centre scale alike.
void ToucheEngine::buildSpriteScalingTable(int zoomFactor, int zoomValue) {
	debugChannel(9, kDebugEngine, "ToucheEngine::buildSpriteScalingTable(%d, %d)", zoomFactor, zoomValue);
	if (zoomValue > 500)
		zoomValue = 500;
	if (zoomValue == 0)
		zoomValue = 1;
	// The tables hold 500 destination offsets each way.
	if (zoomFactor >= 500)
		TOUCHE_ASSERTION_WARNING("j < 500");
	zoomFactor = CLIP(zoomFactor, 0, 499);
	memset(_scaledOffsets, 0, sizeof(_scaledOffsets));
	// Fixed point with 8 fraction bits. Scaling 100 to 50 gives a step of 128, so the source
	// offsets 0, 1, 2, 3, 4 go to 0, 0, 1, 1, 2.
	const int scaleInc = zoomFactor * 256 / zoomValue;
	int scaleSum = 0;
	for (int i = 0; i < zoomValue && i < 500; ++i) {
		_scaledOffsets[500 + i] = scaleSum >> 8;
		_scaledOffsets[500 - i] = -(scaleSum >> 8);
		scaleSum += scaleInc;
	}
	memset(_sourceOffsets, 0, sizeof(_sourceOffsets));
	if (zoomFactor <= 0)
		return;
	int d = 0;
	// Inverts the first table: each rise between neighbours says how many scaled offsets come from
	// source offset k. No rise means that k is skipped when shrinking; a rise above 1 repeats it
	// when enlarging. In the 100 to 50 case, offset 1 is taken from source offset 3 and offset -1
	// from -3.
	for (int k = 0; k < 499 && d < zoomFactor; ++k) {
		int16 run = (int16)(_scaledOffsets[500 + k + 1] - _scaledOffsets[500 + k]);
		if (run == 0)
			continue;
		// Past the last filled entry the table drops back to 0, which shows as a negative rise.
		// The scaled offsets still open, up to and including zoomFactor, then all take this last
		// source offset.
		if (run < 0)
			run = zoomFactor + 1 - d;
		for (int n = 0; n < run && d <= zoomFactor && d < 500; ++n, ++d) {
			_sourceOffsets[500 + d] = 500 + k;
			_sourceOffsets[500 - d] = 500 - k;
		}
	}
}

void ToucheEngine::resetDirtyRects() {
	_dirtyRectCount = 0;
}

// Adds an area to be sent to the screen, cut to the room view. Nothing is recorded while a full
// redraw is due, as that covers the view anyway. Empty or reversed rectangles and those outside
// the view are ignored.
void ToucheEngine::markRectDirty(const Common::Rect &r) {
	if (_fullScreenRedraw != 0 || r.right <= r.left || r.bottom <= r.top)
		return;
	const Common::Rect &view = _roomViewRect;
	if (r.left >= view.right || r.right <= view.left || r.top >= view.bottom || r.bottom <= view.top)
		return;
	Common::Rect clipped = r;
	clipped.clip(view);
	if (_dirtyRectCount == 0) {
		_dirtyRects[_dirtyRectCount++] = clipped;
		return;
	}
	// Among the rectangles that touch the new one, the one giving the smallest joined area is
	// enlarged. If none fits, the rectangle takes a slot of its own, and a full list turns into a
	// redraw of the whole view.
	int best = -1;
	int bestArea = 256000;
	for (int i = 0; i < _dirtyRectCount; ++i) {
		if (!_dirtyRects[i].intersects(r))
			continue;
		const Common::Rect u = unionRect(_dirtyRects[i], clipped);
		const int area = u.width() * u.height();
		if (area < bestArea) {
			bestArea = area;
			best = i;
		}
	}
	if (best >= 0) {
		_dirtyRects[best].extend(clipped);
	} else if (_dirtyRectCount == NUM_DIRTY_RECTS) {
		debug(0, "Too many dirty rects, performing full screen update");
		_fullScreenRedraw = 1;
	} else {
		_dirtyRects[_dirtyRectCount++] = clipped;
	}
}

// Sends the finished cycle to the screen. _fullScreenRedraw is a count, so a value of 2 forces
// full copies in two flushes. Such a flush returns before the panel is handled, and a pending
// panel redraw waits for the next ordinary one.
void ToucheEngine::flushDirtyRects() {
	if (_fullScreenRedraw != 0) {
		copyViewToScreen();
		--_fullScreenRedraw;
		return;
	}
	debug(1, "dirtyRectsCount=%d", _dirtyRectCount);
	for (int i = 0; i < _dirtyRectCount; ++i) {
		const Common::Rect &r = _dirtyRects[i];
		copyOffscreenRect(r.left, r.top, r.width(), r.height());
	}
	// The panel needs its own copy because dirty rectangles are cut to the room view.
	if (_panelRedrawCount != 0) {
		copyOffscreenRect(_panelRect.left, _panelRect.top, _panelRect.width(), _panelRect.height());
		--_panelRedrawCount;
	}
}

void ToucheEngine::copyViewToScreen() {
	if (!_composeBuffer)
		return;
	_system->copyRectToScreen(_composeBuffer, kScreenWidth, 0, 0, kScreenWidth, getFlag(kFlagFullHeightView) ? (int)kScreenHeight : (int)kRoomViewHeight);
}

void ToucheEngine::copyOffscreenRect(int x, int y, int w, int h) {
	if (!_composeBuffer)
		return;
	// Callers pass rectangles of the screen; what lies beyond it is cut.
	Common::Rect r = makeRect(x, y, x + MAX(w, 0), y + MAX(h, 0));
	r.clip(_screenBounds);
	if (r.isEmpty())
		return;
	_system->copyRectToScreen(_composeBuffer + r.top * kScreenWidth + r.left, kScreenWidth, r.left, r.top, r.width(), r.height());
}

// Clears the view in the compose buffer to colour 0 and shows it at once, without waiting for the
// next flush.
void ToucheEngine::blankView() {
	if (!_composeBuffer)
		return;
	fillRect(_composeBuffer, kScreenWidth, 0, 0, kScreenWidth, getFlag(kFlagFullHeightView) ? (int)kScreenHeight : (int)_roomViewRect.height(), 0);
	copyViewToScreen();
}

int ToucheEngine::viewHeight() const {
	return getFlag(kFlagFullHeightView) ? (int)kScreenHeight : (int)_roomViewRect.height();
}

// Copies the part of the backdrop selected by the scroll flags. A position outside the allowed
// range is cut to it and written back, so that later drawing in the cycle subtracts the same
// offset that was used here.
void ToucheEngine::copyRoomToOffscreen() {
	if (_backdropWidth == 0 || _backdropHeight == 0 || !_composeBuffer)
		return;
	const int h = MIN(viewHeight(), (int)kScreenHeight);
	const int maxX = MAX(0, _backdropWidth - kScreenWidth);
	const int maxY = MAX(0, _backdropHeight - h);
	int x = _flagsTable[kFlagScrollX], y = _flagsTable[kFlagScrollY];
	if (x < 0 || x > maxX) {
		warning("Invalid room_x_offset = %d (w=%d, room_w=%d)", x, kScreenWidth, _backdropWidth);
		x = _flagsTable[kFlagScrollX] = CLIP(x, 0, maxX);
	}
	if (y < 0 || y > maxY) {
		warning("Invalid room_y_offset = %d (h=%d, room_h=%d)", y, h, _backdropHeight);
		y = _flagsTable[kFlagScrollY] = CLIP(y, 0, maxY);
	}
	// A backdrop smaller than the view fills what it covers; the rest is 0.
	const int w = MIN((int)kScreenWidth, _backdropWidth);
	const int rows = MIN(h, _backdropHeight);
	if (w < kScreenWidth || rows < h)
		fillRect(_composeBuffer, kScreenWidth, 0, 0, kScreenWidth, h, 0);
	copyRect(_composeBuffer, kScreenWidth, 0, 0, _backdropPixels, _backdropWidth, x, y, w, rows);
}

// Keeps the character in view and returns true if the position changed, which callers use to force
// a full redraw. Following the character comes before a slide to _scrollTargetX: the slide moves
// only in calls where the character needs no horizontal shift.
bool ToucheEngine::scrollToKeyChar(int keyChar) {
	if (_flagsTable[kFlagFreezeScrolling] != 0)
		return false;
	KeyChar *key = keyCharAt(keyChar);
	if (!key)
		return false;
	const int16 oldY = _flagsTable[kFlagScrollY];
	int height = kRoomViewHeight;
	if (!_inventoryHidden) {
		height = _flagsTable[kFlagFullHeightView] ? kScreenHeight : kRoomViewHeight;
		_roomViewRect.bottom = _roomViewRect.top + height;
	}
	// Holds the character 168 rows below the top of the view, as far as the backdrop's height
	// allows. While the inventory is hidden, the normal room height is used for this limit.
	_flagsTable[kFlagScrollY] = CLIP(key->yPos - 168, 0, MAX(0, _backdropHeight - height));
	const int s = _flagsTable[kFlagScrollX];
	int candidate = s;
	// The character may move freely between 160 and 480 pixels from the left edge. With scroll 100
	// and xPos 700, the right limit is 580, so the view moves to 220 and puts the character
	// exactly on that limit.
	if (key->xPos > s + 480)
		candidate = key->xPos - 480;
	else if (key->xPos < s + 160)
		candidate = key->xPos - 160;
	candidate = CLIP(candidate, 0, MAX(0, _scrollableWidth - kScreenWidth));
	if (candidate != s) {
		_flagsTable[kFlagScrollX] = candidate;
		return true;
	}
	// Slides 4 pixels per call and lands exactly on the target once it is 4 or fewer away, which
	// prevents swinging around it. A target of 0 means no slide is wanted.
	if (_scrollTargetX != 0) {
		const int target = _scrollTargetX;
		if (ABS(target - s) <= 4) {
			_flagsTable[kFlagScrollX] = target;
			_scrollTargetX = 0;
		} else {
			_flagsTable[kFlagScrollX] = s + (target > s ? 4 : -4);
		}
		return true;
	}
	return _flagsTable[kFlagScrollY] != oldY;
}

void ToucheEngine::centerViewOnKeyChar(int keyChar) {
	KeyChar *key = keyCharAt(keyChar);
	if (!key)
		return;
	_flagsTable[kFlagScrollX] = key->xPos - 320;
	_flagsTable[kFlagScrollY] = CLIP(key->yPos - 200, 0, MAX(0, _backdropHeight - kRoomViewHeight));
	scrollToKeyChar(keyChar);
	// scrollToKeyChar() returns early while scrolling is frozen, without limiting x. This line
	// keeps the centred position inside the room in that case too.
	_flagsTable[kFlagScrollX] = CLIP<int>(_flagsTable[kFlagScrollX], 0, MAX(0, _scrollableWidth - kScreenWidth));
}

// --- palette effects, sound requests and flying icons

void ToucheEngine::setPaletteRange(int first, int count, int r, int g, int b) {
	if (first < 0 || count <= 0)
		return;
	if (first + count > 256)
		count = 256 - first;
	byte pal[256 * 4];
	for (int i = 0; i < count; ++i) {
		const byte *src = &_roomPalette[(first + i) * 4];
		pal[i * 4 + 0] = (byte)((src[0] * r) >> 8);
		pal[i * 4 + 1] = (byte)((src[1] * g) >> 8);
		pal[i * 4 + 2] = (byte)((src[2] * b) >> 8);
		pal[i * 4 + 3] = 0;
	}
	_system->setPalette(pal, first, count);
}

void ToucheEngine::applyRoomPalette() {
	_system->setPalette(_roomPalette, 0, 256);
}

// Runs a whole fade at once and returns when it is done, pausing 10 ms per step; events are not
// polled meanwhile. stepPaletteFade() is the counterpart that spreads a fade over the main loop.
void ToucheEngine::fadePalette(int first, int count, int level, int step, int steps) {
	for (int i = 0; i < steps; ++i) {
		level = CLIP(level + step, 0, 255);
		setPaletteRange(first, count, level, level, level);
		_system->updateScreen();
		_system->delayMillis(10);
	}
}

// The current level is shown before it is tested against the limit, so the last level is seen
// before the fade stops. From 0 with step 100 and upper limit 255 the levels are 0, 100, 200 and
// 255; cutting the sum to 255 is what lets the limit be met exactly.
void ToucheEngine::stepPaletteFade() {
	const int16 step = _flagsTable[kFlagFadeStep];
	if (step == 0)
		return;
	const int16 level = _flagsTable[kFlagFadeLevel];
	setPaletteRange(_flagsTable[kFlagFadeFirst], _flagsTable[kFlagFadeCount], level, level, level);
	if ((step > 0 && level >= _flagsTable[kFlagFadeUpperLimit]) || (step < 0 && level <= _flagsTable[kFlagFadeLowerLimit]))
		_flagsTable[kFlagFadeStep] = 0;
	_flagsTable[kFlagFadeLevel] = CLIP(level + step, 0, 255);
}

// Sets a random brightness, then waits a random number of cycles before the next change. Only the
// first 240 colours take part, so the last 16 keep their brightness.
void ToucheEngine::flickerRoomPalette() {
	if (_flickerCounter != 0) {
		--_flickerCounter;
		return;
	}
	const int level = _flagsTable[kFlagFlickerLevel] + getRandomNumber(_flagsTable[kFlagFlickerExtraLevel]);
	setPaletteRange(0, 240, level, level, level);
	_flickerCounter = _flagsTable[kFlagFlickerDelay] + getRandomNumber(_flagsTable[kFlagFlickerExtraDelay]);
}

void ToucheEngine::playAmbientSound() {
	if (_ambientSoundCounter != 0) {
		--_ambientSoundCounter;
		return;
	}
	// The sound numbers lie in consecutive flags from kFlagAmbientSounds on, and kFlagAmbientCount
	// says how many of them to choose from.
	const int i = getRandomNumber(_flagsTable[kFlagAmbientCount]);
	res_loadSound(0, getFlag(kFlagAmbientSounds + i));
	_ambientSoundCounter = _flagsTable[kFlagAmbientDelay] + getRandomNumber(_flagsTable[kFlagAmbientExtraDelay]);
}

// Starts music that was asked for since the last cycle. Asking for the piece that is already
// playing does not restart it.
void ToucheEngine::startRequestedMusic() {
	if (_requestedMusicNum == 0 || _requestedMusicNum == _playingMusicNum)
		return;
	res_loadMusic(_requestedMusicNum);
	_playingMusicNum = _requestedMusicNum;
	_requestedMusicNum = 0;
}

void ToucheEngine::startQueuedSound() {
	if (_queuedSoundNum == 0)
		return;
	// The delay is counted in cycles: with a delay of 2, two calls count down and the third starts
	// the sound.
	if (_queuedSoundDelay != 0) {
		--_queuedSoundDelay;
		return;
	}
	res_loadSound(_queuedSoundPriority, _queuedSoundNum);
	_queuedSoundNum = 0;
}

void ToucheEngine::checkSpeechEnded() {
	// Without a mixer, speech counts as ended at once, so code waiting for _speechActive to clear
	// is not held up.
	if (_speechActive && (!_mixer || !_mixer->isSoundHandleActive(_voiceHandle)))
		_speechActive = false;
}

void ToucheEngine::clearFlyingIcons() {
	for (int i = 0; i < NUM_FLYING_ICONS; ++i)
		_flyingIcons[i] = FlyingIcon();
}

// Sends an icon from a character to a target in 8 steps. A posNum of 0 or more is a character,
// aimed at 50 rows above its position; a negative one is an entry of the points table, so -3 is
// point 3. With no free slot, nothing is launched.
void ToucheEngine::launchFlyingIcon(int16 num, int16 posNum, int16 keyChar, int16 startDelay) {
	FlyingIcon *icon = 0;
	for (int i = 0; i < NUM_FLYING_ICONS && !icon; ++i)
		if (_flyingIcons[i].num == 0)
			icon = &_flyingIcons[i];
	if (!icon)
		return;
	int tx, ty;
	if (posNum < 0) {
		if ((uint)-posNum >= _programPointsTable.size()) {
			TOUCHE_ASSERTION_WARNING("(uint)posNum < _programPointsTable.size()");
			return;
		}
		tx = _programPointsTable[-posNum].x;
		ty = _programPointsTable[-posNum].y;
	} else {
		if (posNum >= NUM_KEYCHARS) {
			TOUCHE_ASSERTION_WARNING("posNum < NUM_KEYCHARS");
			return;
		}
		tx = _keyCharsTable[posNum].xPos;
		ty = _keyCharsTable[posNum].yPos - 50;
	}
	KeyChar *from = keyCharAt(keyChar);
	if (!from)
		return;
	// A num other than 0 marks the slot as taken, so it is set only after every check has passed.
	// A rejected launch leaves the slot free.
	icon->num = num;
	icon->posNum = posNum;
	icon->startDelay = startDelay;
	icon->x = from->xPos - _flagsTable[kFlagScrollX];
	icon->y = from->yPos - _flagsTable[kFlagScrollY] - 50;
	// Start and target are both room positions here, so scrolling cancels out. A distance of 160
	// gives 20 per step; the division drops any remainder, so the last step may end up to 7 pixels
	// short.
	icon->dx = (int16)((tx - from->xPos) / 8);
	icon->dy = (int16)((ty - _flagsTable[kFlagScrollY] - icon->y) / 8);
	icon->stepsLeft = 8;
	// A left edge of -1 says that nothing has been drawn yet and there is no old area to refresh.
	icon->iconRect.left = -1;
}

void ToucheEngine::updateFlyingIcons() {
	for (int i = 0; i < NUM_FLYING_ICONS; ++i) {
		FlyingIcon *icon = &_flyingIcons[i];
		if (icon->num == 0)
			continue;
		// The slot is freed one update after the last step. The room has been copied afresh by
		// then, and marking the old rectangle removes the final image from the screen.
		if (icon->stepsLeft == 0) {
			icon->num = 0;
			if (icon->iconRect.left != -1)
				markRectDirty(icon->iconRect);
		} else if (icon->startDelay != 0) {
			--icon->startDelay;
		} else {
			icon->x += icon->dx;
			icon->y += icon->dy;
			drawFlyingIcon(icon);
			--icon->stepsLeft;
		}
	}
}

// Draws the icon with a trail of five coloured shapes behind it, each a third of a step apart. The
// old rectangle is marked first, because iconRect is then replaced by one that encloses the whole
// new trail.
void ToucheEngine::drawFlyingIcon(FlyingIcon *icon) {
	if (icon->iconRect.left != -1)
		markRectDirty(icon->iconRect);
	const int cx = -icon->dx / 3, cy = -icon->dy / 3;
	res_loadImage(icon->num, _objectData);
	static const int kTrailColors[5] = { 207, 206, 205, 204, 203 };
	// Starting five trail steps back lets the loop draw from the far end to the icon, which lands
	// on top. With dx 24, cx is -8: the first shape lies 40 pixels behind, and the sixth pass
	// draws the real image at the icon's own place.
	int x = icon->x - 29 + 5 * cx, y = icon->y - 21 + 5 * cy;
	Common::Rect r = makeRect(x, y, x + kIconWidth, y + kIconHeight);
	for (int i = 0; i < 6; ++i) {
		blitIconClipped(x, y, kIconWidth, kIconHeight, _objectData, 0, 0, i < 5 ? kTrailColors[i] : -1);
		r.extend(makeRect(x, y, x + kIconWidth, y + kIconHeight));
		x -= cx;
		y -= cy;
	}
	icon->iconRect = r;
	markRectDirty(r);
}

// Draws part of an icon, cut to the screen. A color of -1 copies the pixels except the transparent
// ones, while any other value fills the icon's shape with that colour. Source rows are kIconWidth
// apart whatever w is.
void ToucheEngine::blitIconClipped(int x, int y, int w, int h, const byte *src, int srcX, int srcY, int color) {
	Common::Rect r = makeRect(x, y, x + w, y + h);
	if (!r.isValidRect()) {
		TOUCHE_ASSERTION_WARNING("isValidRect()");
		return;
	}
	r.clip(_screenBounds);
	if (r.isEmpty())
		return;
	// What was cut off at the left and top must be skipped in the source too, or the visible part
	// would show the wrong piece of the icon.
	srcX += r.left - x;
	srcY += r.top - y;
	if (color == -1)
		copyRect(_composeBuffer, kScreenWidth, r.left, r.top, src, kIconWidth, srcX, srcY, r.width(), r.height(), kCopyTransparent);
	else
		fillBitmapShape(_composeBuffer, kScreenWidth, r.left, r.top, src, kIconWidth, srcX, srcY, r.width(), r.height(), color & 0xFF);
}

// Paints a loaded sprite into the backdrop itself, so it stays in the room and scrolls with it,
// unlike images drawn into the compose buffer each cycle.
void ToucheEngine::drawSpriteOnBackdrop(int num, int x, int y) {
	if (num < 0 || num >= NUM_SPRITES) {
		TOUCHE_ASSERTION_WARNING("num >= 0 && num < NUM_SPRITES");
		return;
	}
	const SpriteSlot &spr = _spriteSlots[num];
	if (!spr.ptr)
		return;
	// Cut to the backdrop: the scripts keep images inside it.
	Common::Rect r = makeRect(x, y, x + spr.bitmapWidth, y + spr.bitmapHeight);
	r.clip(makeRect(0, 0, _backdropWidth, _backdropHeight));
	if (r.isEmpty())
		return;
	copyRect(_backdropPixels, _backdropWidth, r.left, r.top, spr.ptr, spr.bitmapWidth, r.left - x, r.top - y, r.width(), r.height());
}

// --- room areas, regions and cursor

bool ToucheEngine::copyBackdropArea(const Area &area, const Common::Rect &screenRect, bool intoBackdrop, bool mark) {
	Common::Rect r = screenRect;
	int sx = area.sourceX, sy = area.sourceY;
	if (!r.isValidRect())
		return false;
	const Common::Rect bounds = intoBackdrop ? makeRect(0, 0, _backdropWidth, _backdropHeight) : _roomViewRect;
	const int16 oldLeft = r.left, oldTop = r.top;
	r.clip(bounds);
	if (r.isEmpty())
		return false;
	sx += r.left - oldLeft;
	sy += r.top - oldTop;
	// The source must lie in the backdrop too.
	if (sx < 0 || sy < 0 || sx + r.width() > _backdropWidth || sy + r.height() > _backdropHeight) {
		warning("Room area source (%d, %d) %dx%d lies outside the backdrop", sx, sy, r.width(), r.height());
		return false;
	}
	if (intoBackdrop)
		copyRect(_backdropPixels, _backdropWidth, r.left, r.top, _backdropPixels, _backdropWidth, sx, sy, r.width(), r.height(), kCopyTransparent);
	else
		copyRect(_composeBuffer, kScreenWidth, r.left, r.top, _backdropPixels, _backdropWidth, sx, sy, r.width(), r.height(), kCopyTransparent);
	if (mark)
		markRectDirty(r);
	return true;
}

void ToucheEngine::redrawRoomRegion(int areaIndex, bool markForUpdate) {
	debugChannel(9, kDebugEngine, "ToucheEngine::redrawRoomRegion(%d)", areaIndex);
	if (areaIndex < 0 || areaIndex >= (int)_programAreasTable.size()) {
		warning("Assertion failed idx >= 0 && idx < _size (%s, %d): room area %d of %d", __FILE__, __LINE__, areaIndex,
			_programAreasTable.size());
		return;
	}
	const Area &area = _programAreasTable[areaIndex].area;
	Common::Rect r = area.r;
	// Areas are stored in room coordinates; taking off the scroll position gives the place on the
	// screen.
	r.translate(-_flagsTable[kFlagScrollX], -_flagsTable[kFlagScrollY]);
	copyBackdropArea(area, r, false, markForUpdate);
}

void ToucheEngine::redrawBackgroundRegions() {
	for (uint i = 0; i < _programBackgroundsTable.size(); ++i) {
		const ProgramBackgroundRecord &b = _programBackgroundsTable[i];
		// A top edge of 20000 marks a region that is switched off.
		if (b.area.r.top == 20000)
			continue;
		Common::Rect r = b.area.r;
		r.translate(-_flagsTable[kFlagScrollX], -_flagsTable[kFlagScrollY]);
		// Type 4 regions shift with the distance between their offset and the middle of the view,
		// 320 pixels from its left edge. With offset 500, scroll 100, multiplier 1 and divisor 4,
		// the region moves 80 / 4 = 20 pixels to the right. A divisor of 0 leaves the region where
		// it is.
		if (b.type == 4 && b.parallaxDiv != 0) {
			const int16 shift = (int16)((b.offset - _flagsTable[kFlagScrollX] - 320) * b.parallaxMul);
			r.translate(shift / b.parallaxDiv, 0);
		}
		copyBackdropArea(b.area, r, false, true);
	}
}

// Moves a background region to the position held in two neighbouring flags, x in flag and y in
// flag + 1. An x of 20000 takes the region out of sight, so the place it leaves is marked for
// refresh before the move.
void ToucheEngine::addRoomArea(int num, int flag) {
	debugChannel(9, kDebugEngine, "ToucheEngine::addRoomArea(%d, %d)", num, flag);
	if (num < 0 || num >= (int)_programBackgroundsTable.size()) {
		warning("Assertion failed idx >= 0 && idx < _size (%s, %d): background region %d of %d", __FILE__, __LINE__, num,
			_programBackgroundsTable.size());
		return;
	}
	Area &area = _programBackgroundsTable[num].area;
	const int16 x = getFlag(flag), y = getFlag(flag + 1);
	if (x == 20000) {
		Common::Rect old = area.r;
		old.translate(-_flagsTable[kFlagScrollX], -_flagsTable[kFlagScrollY]);
		markRectDirty(old);
	}
	area.r.moveTo(x, y);
}

// Copies the areas with this id into the backdrop, which makes the change last while this backdrop
// is loaded. Mode -1 leaves the log untouched, as a replay of it needs; mode 0 logs the change but
// does not draw it on the screen.
void ToucheEngine::updateRoomAreas(int id, int mode) {
	debugChannel(9, kDebugEngine, "ToucheEngine::updateRoomAreas(%d, %d)", id, mode);
	if (mode != -1) {
		// Byte 0 may point one past the last entry (199): a full log is
		// still replayed whole from a save, and wraps only when written.
		int next = _roomAreaUpdateLog[0];
		if (next < 1 || next > 198)
			next = 1;
		// The entry is written before byte 0 moves on. After entry 198 has been written, byte 0
		// holds 199, and the next write starts again at 1 over the oldest entry.
		_roomAreaUpdateLog[next] = (byte)id;
		_roomAreaUpdateLog[0] = next + 1;
	}
	for (uint i = 0; i < _programAreasTable.size(); ++i) {
		const ProgramAreaRecord &a = _programAreasTable[i];
		if (a.id != id)
			continue;
		copyBackdropArea(a.area, a.area.r, true, false);
		if (mode != 0) {
			debug(0, "updateRoomAreas(num=%d index=%d)", id, i);
			redrawRoomRegion(i, true);
		}
	}
}

void ToucheEngine::setRoomAreaState(int id, int state) {
	debugChannel(9, kDebugEngine, "ToucheEngine::setRoomAreaState(%d, %d)", id, state);
	for (uint i = 0; i < _programAreasTable.size(); ++i)
		if (_programAreasTable[i].id == id)
			_programAreasTable[i].state = state;
}

// Draws the first area with this id and stops. It is not marked dirty, so it reaches the screen
// only through another dirty rectangle or a full redraw.
void ToucheEngine::findAndRedrawRoomRegion(int id) {
	debugChannel(9, kDebugEngine, "ToucheEngine::findAndRedrawRoomRegion(%d)", id);
	for (uint i = 0; i < _programAreasTable.size(); ++i) {
		if (_programAreasTable[i].id == id) {
			redrawRoomRegion(i, false);
			return;
		}
	}
}

// Animates the room areas. The first record of a group carries the state, the frame count and the
// current frame, and the frames are the records from there on. An id of 0 ends the table. Only
// state 3 marks what it draws as dirty.
void ToucheEngine::updateRoomRegions() {
	debugChannel(9, kDebugEngine, "ToucheEngine::updateRoomRegions()");
	if (_flagsTable[kFlagFreezeRegions] != 0)
		return;
	uint i = 0;
	while (i < _programAreasTable.size() && _programAreasTable[i].id != 0) {
		ProgramAreaRecord &a = _programAreasTable[i];
		// A group moves the scan on by its frames (state 3 by one more); a
		// group of state 1 with no frames (or a negative count) still moves
		// it on, or the scan would stay on it for ever.
		const int frames = MAX<int>(a.frameCount, 0);
		switch (a.state) {
		case 1:
		case 3:
			// With the group at record 4, three frames and frame index 2, record 6 is drawn and
			// the index returns to 0. A group of state 1 then continues the scan at record 7.
			redrawRoomRegion(i + a.frameIndex, a.state == 3);
			++a.frameIndex;
			if (a.frameIndex >= a.frameCount || a.frameIndex < 0)
				a.frameIndex = 0;
			i += a.state == 3 ? frames + 1 : MAX(frames, 1);
			break;
		default:
			++i;
			break;
		}
	}
}

// Locks a hit box by setting one high bit in its top edge, so a top of 100 becomes 16484 and lies
// far below any row of the screen. The lower bits keep the real value, and clearing the bit brings
// it back.
void ToucheEngine::setHitBoxLock(int item, bool lock) {
	for (uint i = 0; i < _programHitBoxesTable.size(); ++i) {
		ProgramHitBoxRecord &h = _programHitBoxesTable[i];
		if (h.item != item)
			continue;
		if (lock)
			h.rects[0].top |= 0x4000;
		else
			h.rects[0].top &= ~0x4000;
	}
}

void ToucheEngine::hideHitBoxTexts() {
	for (uint i = 0; i < _programHitBoxesTable.size(); ++i) {
		ProgramHitBoxRecord &h = _programHitBoxesTable[i];
		// The high bit of state says that the box's text is showing. Clearing it and marking the
		// text rectangle lets the next flush remove the text.
		if (h.state & 0x8000) {
			h.state &= ~0x8000;
			markRectDirty(h.rects[1]);
		}
	}
}

void ToucheEngine::showCursor(bool show) {
	debugChannel(9, kDebugEngine, "ToucheEngine::showCursor()");
	CursorMan.showMouse(show);
}

// The number is stored even when there is no image buffer yet, so _cursorObject is right in either
// case. The hot spot is the middle of the icon, and colour 0 is transparent.
void ToucheEngine::setCursor(int num) {
	debugChannel(9, kDebugEngine, "ToucheEngine::setCursor(%d)", num);
	_cursorObject = num;
	if (!_cursorImage)
		return;
	res_loadImage(num, _cursorImage);
	CursorMan.replaceCursor(_cursorImage, kIconWidth, kIconHeight, kIconWidth / 2, kIconHeight / 2, 0, 1);
}

// Puts back whatever the cursor is holding and returns to cursor 0. Object 1 is not put into an
// inventory; any other number is added to inventory 0 for character 0, or to inventory 1 for the
// rest. The item must be added before setCursor(0) overwrites its number.
void ToucheEngine::setDefaultCursor(int keyChar) {
	debugChannel(9, kDebugEngine, "ToucheEngine::setDefaultCursor(%d)", keyChar);
	if (_cursorObject == 0)
		return;
	if (_cursorObject != 1) {
		const int inventory = keyChar == 0 ? 0 : 1;
		addItemToInventory(inventory, _cursorObject);
		drawInventory(keyChar, true);
	}
	setCursor(0);
}

} // End of namespace Touche
