#include "engines/agos/agos.h"

#include "engines/agos/sound.h"
#include "gui/debugger.h"

#include "common/codes.h"
#include "common/events.h"
#include "common/system.h"
#include "common/util.h"
#include "sound/mixer.h"

#include <stdio.h>

namespace AGOS {

namespace {

// The low byte of the key values the event layer delivers.
enum {
	kKeyUp = 17, kKeyDown = 18, kKeyRight = 19, kKeyLeft = 20,
	kKeyEscape = 27, kKeyF1 = 59, kKeyF2 = 60, kKeyF3 = 61, kKeyF5 = 63, kKeyF7 = 65, kKeyF9 = 67
};

// The direction verbs the cursor keys choose.
struct DirectionKey {
	byte key;
	uint16 puzzlePackVerb, waxworksVerb;
};
const DirectionKey kDirectionKeys[] = {
	{ kKeyUp, 302, 239 }, { kKeyDown, 304, 241 }, { kKeyRight, 303, 240 }, { kKeyLeft, 301, 242 }
};

// The text speeds of F1 to F3: the delay per character and the speed
// number the scripts read.
struct TextSpeedKey {
	byte key;
	uint16 simon1Delay, simon2Delay, speed;
};
const TextSpeedKey kTextSpeedKeys[] = {
	{ kKeyF1, 40, 50, 0 }, { kKeyF2, 60, 75, 1 }, { kKeyF3, 100, 125, 2 }
};
const uint kTextDelayVar = 5, kTextSpeedVar = 86;

const int kMusicVolumeStep = 16;

// The Feeble Files' keys on its variables and flags.
const uint kFeebleF7Flag = 76, kFeebleF7Var = 254, kFeebleF7Value = 70, kFeebleNameFlag = 73;

// Subroutines the scripts ask to run between turns.
const uint kPendingVar = 254, kPendingVar2 = 249;

// dimp counts its playing time in half minutes.
const uint kDimpClockVar = 120, kDimpClockSeconds = 30, kDimpStepMillis = 200;


// The longest sleep between two polls of the input.
const uint kPollMillis = 20;
const uint kFastPollMillis = 1;

// Milliseconds between two VGA ticks.
const uint kVgaPeriod = 50;
const uint kSimon2VgaPeriod = 45;
const uint kFastVgaPeriod = 10;

} // End of anonymous namespace

uint32 AGOSEngine::currentSeconds() {
	return _clockBaseSeconds + (_system->getMillis() - _clockBaseMillis) / 1000;
}

void AGOSEngine::addTimeEvent(uint16 timeout, uint16 subroutineId) {
	if (getGameId() == kGameIdDimp)
		timeout /= 2;
	TimeEvent *event = new TimeEvent();
	event->time = currentSeconds() + timeout - _stoppedClockTotal;
	event->subroutineId = subroutineId;
	// Before the first event due at the same time or later: the newest of
	// equal events runs first.
	TimeEvent **link = &_timeEventList;
	while (*link && (*link)->time < event->time)
		link = &(*link)->next;
	event->next = *link;
	*link = event;
}

void AGOSEngine::delTimeEvent(TimeEvent *event) {
	if (!_timeEventList)
		error("delTimeEvent: none available");
	if (event == _runningTimeEvent)
		_runningTimeEvent = nullptr;
	for (TimeEvent **link = &_timeEventList; *link; link = &(*link)->next) {
		if (*link == event) {
			*link = event->next;
			delete event;
			return;
		}
	}
	error("delTimeEvent: no such te");
}

void AGOSEngine::killAllTimeEvents() {
	while (_timeEventList) {
		TimeEvent *next = _timeEventList->next;
		delete _timeEventList;
		_timeEventList = next;
	}
	_runningTimeEvent = nullptr;
}

void AGOSEngine::invokeTimeEvent(TimeEvent *event) {
	_commandVerb = 0;
	if (!_abortScript) {
		if (Subroutine *sub = getSubroutineByID(event->subroutineId))
			callSubroutine(sub);
	}
	_abortScript = false;
}

bool AGOSEngine::checkTimeEvents() {
	const uint32 now = currentSeconds() - _stoppedClockTotal;
	bool ran = false;
	while (_timeEventList && _timeEventList->time <= now && !_quitRequested) {
		TimeEvent *event = _timeEventList;
		_runningTimeEvent = event;
		invokeTimeEvent(event);
		ran = true;
		// The subroutine may have deleted its own event already.
		if (_runningTimeEvent) {
			_runningTimeEvent = nullptr;
			delTimeEvent(event);
		}
	}
	return ran;
}

void AGOSEngine::handleEvents() {
	Common::Event event;
	Common::EventManager *events = _system->getEventManager();
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::kEventKeyDown: {
			const int keycode = event.kbd.keycode;
			const byte modifiers = event.kbd.flags;
			if (keycode >= '0' && keycode <= '9' && (modifiers == Common::KBD_CTRL || modifiers == Common::KBD_ALT)) {
				_quickSlot = keycode == '0' ? 10 : keycode - '0';
				char name[16];
				snprintf(name, sizeof(name), "Quick %d", _quickSlot);
				_quickSaveName = name;
				_quickRequest = modifiers == Common::KBD_ALT ? kQuickSave : kQuickLoad;
				if (_mouseHideCount == 0 && !_waitingForObject)
					runQuickSaveLoad();
			} else if ((modifiers & Common::KBD_CTRL) && keycode == 'f') {
				_fastMode = !_fastMode;
			} else if ((modifiers & Common::KBD_CTRL) && keycode == 'd' && _debugger) {
				_debugger->attach();
			}
			if (getGameType() == kGameTypePuzzlePack)
				writeVariable(41, event.kbd.flags == Common::KBD_SHIFT ? 0 : 1);
			_keyPressed = event.kbd.keycode == Common::KEYCODE_BACKSPACE ? 8 : (byte)event.kbd.ascii;
			break;
		}
		case Common::kEventLeftButtonDown:
			_leftButtonDown++;
			_leftButton = 1;
			break;
		case Common::kEventLeftButtonUp:
			_leftButtonCount = 0;
			_leftButton = 0;
			break;
		case Common::kEventRightButtonDown:
			_rightButtonDown++;
			break;
		case Common::kEventQuit:
			shutdown();
			break;
		default:
			break;
		}
	}
}

void AGOSEngine::vgaTick() {
	if (_tickSkipCount) {
		_tickSkipCount--;
		return;
	}
	timerTick();
}

void AGOSEngine::timerTick() {
	_timerTickCount++;
	if (_lockWord & (kLockIdleMask | kLockTick))
		return;
	_tickSyncCount++;
	_lockWord |= kLockTick;
	handleMouseMoved();
	if (!(_lockWord & kLockDisplay)) {
		processVgaEvents();
		processVgaEvents();
		// Five runs every two ticks.
		_tickPhase ^= 1;
		if (!_tickPhase)
			processVgaEvents();
	}
	if (_frontBufferHandedOut) {
		_system->copyRectToScreen(_frontBuf, _screenWidth, 0, 0, _screenWidth, _screenHeight);
		_system->updateScreen();
		_frontBufferHandedOut = false;
	}
	if (_frameReady) {
		displayScreen();
		_frameReady = false;
	}
	_lockWord &= ~kLockTick;
}

uint AGOSEngine::vgaPeriod() const {
	if (_fastMode)
		return kFastVgaPeriod;
	return getGameType() == kGameTypeSimon2 ? kSimon2VgaPeriod : kVgaPeriod;
}

void AGOSEngine::delay(uint ms) {
	const uint32 start = _system->getMillis();
	if (_debugger && _debugger->isAttached())
		_debugger->onFrame();
	const uint period = vgaPeriod();
	// Every wait draws one number, as the games' own waits do.
	_rnd.getRandomNumber(2);
	for (;;) {
		uint32 now = _system->getMillis();
		while (!_inVgaTick && !_pause && now >= _lastVgaTickTime + period && !_quitRequested) {
			_lastVgaTickTime += period;
			// Far behind: no catching up beyond two periods.
			if (now >= _lastVgaTickTime + 2 * period)
				_lastVgaTickTime = now;
			_inVgaTick = true;
			vgaTick();
			_inVgaTick = false;
		}
		handleEvents();
		if (_leftButton)
			_leftButtonCount++;
		_system->updateScreen();
		if (ms == 0 || _quitRequested)
			return;
		_system->delayMillis(MIN<uint>(ms, _fastMode ? kFastPollMillis : kPollMillis));
		if (_system->getMillis() >= start + ms)
			return;
	}
}

bool AGOSEngine::handleKeys() {
	const int type = getGameType();
	if (getGameId() == kGameIdDimp) {
		const int32 t = (int32)(currentSeconds() / kDimpClockSeconds);
		if (_dimpClockLast >= 0 && t != _dimpClockLast)
			writeVariable(kDimpClockVar, readVariable(kDimpClockVar) + t - _dimpClockLast);
		_dimpClockLast = t;
	}
	const byte key = _keyPressed;
	_keyPressed = 0;
	for (const DirectionKey &d : kDirectionKeys) {
		if (d.key != key)
			continue;
		if (type == kGameTypePuzzlePack)
			_sentenceVerb = d.puzzlePackVerb;
		else if (type == kGameTypeWaxworks)
			_sentenceVerb = d.waxworksVerb;
		return true;
	}
	for (const TextSpeedKey &k : kTextSpeedKeys) {
		if (k.key == key && (type == kGameTypeSimon1 || type == kGameTypeSimon2)) {
			writeVariable(kTextDelayVar, type == kGameTypeSimon2 ? k.simon2Delay : k.simon1Delay);
			writeVariable(kTextSpeedVar, k.speed);
		}
	}
	const bool talkie = (getFeatures() & kFeatureTalkie) != 0;
	switch (key) {
	case kKeyEscape:
		_escapePressed = true;
		break;
	case '+':
	case '-': {
		if (!_mixer)
			break;
		const int step = key == '+' ? kMusicVolumeStep : -kMusicVolumeStep;
		const int volume = CLIP(_mixer->getVolumeForSoundType(Audio::Music) + step, 0, (int)Audio::Mixer::kMaxMixerVolume);
		_midi.setVolume(volume);
		_mixer->setVolumeForSoundType(Audio::Music, volume);
		break;
	}
	case kKeyF5:
		if (type == kGameTypeSimon2 || type == kGameTypeFeeble)
			_escapePressed = true;
		break;
	case kKeyF7:
		if (type == kGameTypeFeeble && testBitFlag(kFeebleF7Flag))
			writeVariable(kFeebleF7Var, kFeebleF7Value);
		break;
	case kKeyF9:
		if (type == kGameTypeFeeble)
			changeBitFlag(kFeebleNameFlag, !testBitFlag(kFeebleNameFlag));
		break;
	case 'a':
		if (_debugMode)
			_dumpStartedScripts = !_dumpStartedScripts;
		break;
	case 'b':
		_ambientPaused = !_ambientPaused;
		_sound->ambientPause(_ambientPaused);
		break;
	case 'd':
		if (_debugMode)
			_dumpDrawnImages = !_dumpDrawnImages;
		break;
	case 'g':
		if (_debugMode)
			_dumpVgaScripts = !_dumpVgaScripts;
		break;
	case 'm':
		_musicPaused = !_musicPaused;
		_midi.pause(_musicPaused);
		break;
	case 'o':
		if (_debugMode)
			_dumpOpcodes = !_dumpOpcodes;
		break;
	case 'p':
		pause();
		break;
	case 'r':
		if (_debugMode)
			_dumpScripts = !_dumpScripts;
		break;
	case 's':
		// Simon 1's DOS floppy plays its effects through the MIDI player,
		// which has no switch of its own for them.
		if (getGameId() != kGameIdSimon1Dos) {
			_effectsPaused = !_effectsPaused;
			_sound->effectsPause(_effectsPaused);
		}
		break;
	case 't':
		if (_speech && (type == kGameTypeFeeble || (type == kGameTypeSimon2 && talkie) ||
			(talkie && _language != Common::EN_ANY && _language != Common::DE_DEU)))
			_subtitles = !_subtitles;
		break;
	case 'v':
		if (_subtitles && (type == kGameTypeFeeble || (type == kGameTypeSimon2 && talkie)))
			_speech = !_speech;
		break;
	default:
		break;
	}
	return false;
}

void AGOSEngine::pause() {
	_keyPressed = 1;
	_pause = true;
	_midi.pause(true);
	_sound->ambientPause(true);
	while (!_quitRequested && _keyPressed != 'p')
		delay(1);
	_pause = false;
	_midi.pause(_musicPaused);
	_sound->ambientPause(_ambientPaused);
}

void AGOSEngine::runPendingSubroutines() {
	const uint vars[] = { kPendingVar2, kPendingVar };
	for (uint var : vars) {
		const uint id = (uint16)readVariable(var);
		if (id == 0)
			continue;
		writeVariable(var, 0);
		if (Subroutine *sub = getSubroutineByID(id)) {
			runSubroutine(sub);
			endOutput();
		}
	}
	_abortScript = false;
}

void AGOSEngine::waitStep() {
	const int type = getGameType();
	if (type == kGameTypeSimon2 || type == kGameTypeFeeble || type == kGameTypePuzzlePack) {
		if (readVariable(kPendingVar) || readVariable(kPendingVar2))
			runPendingSubroutines();
	} else if (type == kGameTypeElvira2 || type == kGameTypeWaxworks || type == kGameTypeSimon1) {
		if (const uint id = (uint16)readVariable(kPendingVar)) {
			if (Subroutine *sub = getSubroutineByID(id)) {
				runSubroutine(sub);
				endOutput();
			}
			writeVariable(kPendingVar, 0);
			_abortScript = false;
		}
	}
	const uint32 now = currentSeconds();
	if (now != _lastWaitSecond) {
		_lastWaitSecond = now;
		if (checkTimeEvents())
			endOutput();
	}
	if (getGameId() == kGameIdDimp)
		delay(kDimpStepMillis);
}

void AGOSEngine::shutdown() {
	_quitRequested = true;
	_system->quit();
}

} // End of namespace AGOS
