#include "engines/agos/agos.h"
#include "engines/agos/movie.h"

#include "engines/agos/sound.h"
#include "gui/about.h"
#include "gui/debugger.h"

#include "common/codes.h"
#include "common/events.h"
#include "common/system.h"
#include "common/util.h"
#include "sound/audiocd.h"
#include "sound/mixer.h"

#include <stdio.h>
#include <string.h>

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


// The Feeble Files tells its scripts which buttons are down.
const uint kFeebleLeftButtonFlag = 89, kFeebleRightButtonFlag = 92;
// With it set, the Feeble Files runs its timer list on every tick.
const uint kFeebleEveryTickFlag = 99;
// The corner indicators: bit 78 hides the first, bit 76 shows the second,
// whose cell variable 91 follows variable 90.
const uint kFeebleNoFirstIndicatorFlag = 78, kFeebleSecondIndicatorFlag = 76;
const uint kIndicatorShownVar = 91, kIndicatorWantedVar = 90;
const uint kIndicatorStripPitch = 336, kIndicatorCell = 42, kIndicatorRows = 43;
// dimp's own tick: at most one per 35 ms; every 30 ticks a round of its
// idle sounds, which play after 50 rounds while one of the three groups of
// Dimps idles (its variable at most 2) and no script silences them.
const uint kDimpTickMillis = 35;
const uint kDimpIdleRound = 30, kDimpIdleRounds = 50, kDimpBusyIdleCount = 48;
const uint kDimpGroupVars[3] = { 110, 111, 112 };
const uint kDimpQuietFlags[3] = { 14, 11, 13 };
const uint kDimpClockStartedVar = 121, kDimpClockLowVar = 122, kDimpClockHighVar = 123;
const char kDimpWhistle[] = "Whistle.WAV";
// The "And0" sounds of each group, by their place in the digit order.
const char kDimpSoundDigits[] = "123456789abcdefghij";
struct DimpSoundGroup {
	uint first, last;
};
const DimpSoundGroup kDimpSoundGroups[3] = { { 0, 6 }, { 7, 13 }, { 14, 18 } };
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
	const uint32 now = currentSeconds();
	event->time = now + timeout - _stoppedClockTotal;
	// While the Feeble Files' clock stands, the time it stood is not game time.
	if (getGameType() == kGameTypeFeeble && _clockStopTime)
		event->time -= now - _clockStopTime;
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
	// A script ended early by a skip does not end the next one.
	_abortScript = false;
}

void AGOSEngine::invokeTimeEvent(TimeEvent *event) {
	_commandVerb = 0;
	// After a skipped cut-scene the events due with it are dropped until
	// the interpreter has ended the running line.
	if (_abortScript)
		return;
	if (Subroutine *sub = getSubroutineByID(event->subroutineId))
		callSubroutine(sub);
	_abortScript = false;
}

bool AGOSEngine::checkTimeEvents() {
	if (getGameType() == kGameTypeFeeble && _clockStopTime)
		return false;
	const uint32 now = currentSeconds() - _stoppedClockTotal;
	int ran = 0;
	while (_timeEventList && _timeEventList->time <= now && !_quitRequested && ran < kMaxTimeEventsPerCheck) {
		TimeEvent *event = _timeEventList;
		_runningTimeEvent = event;
		invokeTimeEvent(event);
		ran++;
		// The subroutine may have deleted its own event already.
		if (_runningTimeEvent) {
			_runningTimeEvent = nullptr;
			delTimeEvent(event);
		}
	}
	return ran > 0;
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
			} else if ((modifiers & Common::KBD_CTRL) && keycode == 'a') {
				GUI::AboutDialog about;
				about.runModal();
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
			if (getGameType() == kGameTypeFeeble)
				changeBitFlag(kFeebleLeftButtonFlag, 1);
			_leftButtonDown++;
			_leftButton = 1;
			break;
		case Common::kEventLeftButtonUp:
			if (getGameType() == kGameTypeFeeble)
				changeBitFlag(kFeebleLeftButtonFlag, 0);
			_leftButtonCount = 0;
			_leftButton = 0;
			break;
		case Common::kEventRightButtonDown:
			if (getGameType() == kGameTypeFeeble)
				changeBitFlag(kFeebleRightButtonFlag, 0);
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
		// The Feeble Files' next tick then runs its timer list.
		_feebleTickPhase = 1;
		return;
	}
	if (getGameId() != kGameIdDimp) {
		timerTick();
		return;
	}
	const uint32 now = _system->getMillis();
	if (now < _lastDimpTick)
		_lastDimpTick = 0;
	if (now - _lastDimpTick <= kDimpTickMillis)
		return;
	_lastDimpTick = now;
	timerTick();
	dimpTick();
}

void AGOSEngine::dimpTick() {
	if (++_dimpTickCount == kDimpIdleRound) {
		const bool busy = readVariable(kDimpGroupVars[0]) > 2 && readVariable(kDimpGroupVars[1]) > 2 &&
			readVariable(kDimpGroupVars[2]) > 2;
		if (busy) {
			_dimpIdleCount = kDimpBusyIdleCount;
		} else if (++_dimpIdleCount == kDimpIdleRounds) {
			if (!testBitFlag(kDimpQuietFlags[0]) && !testBitFlag(kDimpQuietFlags[1]) && !testBitFlag(kDimpQuietFlags[2]))
				playDimpIdleSounds();
			_dimpIdleCount = 0;
		}
		_dimpTickCount = 0;
	}
	// The playing time in seconds, 32 bits over two variables.
	if (readVariable(kDimpClockStartedVar) == 0) {
		writeVariable(kDimpClockStartedVar, 1);
		_dimpClockStart = _lastDimpTick;
	}
	const uint32 seconds = (_lastDimpTick - _dimpClockStart) / 1000;
	if (seconds != _dimpClockSeconds && _dimpClockStart != 0) {
		uint32 total = (uint32)(uint16)readVariable(kDimpClockLowVar) | (uint32)(uint16)readVariable(kDimpClockHighVar) << 16;
		total += seconds - _dimpClockSeconds;
		writeVariable(kDimpClockLowVar, total & 0xFFFF);
		writeVariable(kDimpClockHighVar, total >> 16);
		_dimpClockSeconds = seconds;
	}
}

void AGOSEngine::playDimpIdleSounds() {
	loadSound(kDimpWhistle);
	uint group;
	do {
		group = _rnd.getRandomNumber(2);
	} while (readVariable(kDimpGroupVars[group]) > 2);
	const DimpSoundGroup &g = kDimpSoundGroups[group];
	const uint pick = g.first + _rnd.getRandomNumber(g.last - g.first);
	char name[16];
	snprintf(name, sizeof(name), "And0%c.wav", kDimpSoundDigits[pick]);
	loadSound(name);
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

void AGOSEngine_Feeble::timerTick() {
	_timerTickCount++;
	if (_lockWord & (kLockIdleMask | kLockTick))
		return;
	_lockWord |= kLockTick;
	_tickSyncCount++;
	if (!(_lockWord & kLockDisplay)) {
		// The timer list runs every second tick; a running scroll is drawn
		// on every tick.
		_feebleTickPhase ^= 1;
		if (_feebleTickPhase == 0 || (getGameType() == kGameTypeFeeble && testBitFlag(kFeebleEveryTickFlag))) {
			processVgaEvents();
			if (_moviePlayer)
				_moviePlayer->nextFrame();
			composeFrame();
		} else if (_scrollFlag) {
			if (_moviePlayer)
				_moviePlayer->nextFrame();
			composeFrame();
		}
	}
	if (_fullCopyState == 2) {
		memcpy(_frontBuf, _backBuf, (uint32)_screenWidth * _screenHeight);
		_fullCopyState = 0;
	}
	if (_frameReady) {
		if (getGameType() == kGameTypeFeeble)
			drawIndicators();
		handleMouseMoved();
		displayScreen();
		_frameReady = false;
	}
	_lockWord &= ~kLockTick;
}

void AGOSEngine_Feeble::drawIndicators() {
	if (!testBitFlag(kFeebleNoFirstIndicatorFlag))
		drawIndicatorCell(0, 16, 16);
	if (testBitFlag(kFeebleSecondIndicatorFlag)) {
		// The second indicator walks one cell a frame toward the one the
		// scripts ask for.
		int shown = readVariable(kIndicatorShownVar);
		const int wanted = readVariable(kIndicatorWantedVar);
		if (shown < wanted)
			shown++;
		else if (shown > wanted)
			shown--;
		writeVariable(kIndicatorShownVar, (uint)shown);
		if (shown >= -1)
			drawIndicatorCell((uint)(shown + 1) * kIndicatorCell, 64, 16);
	}
}

void AGOSEngine_Feeble::drawIndicatorCell(uint column, uint x, uint y) {
	// A cell past the strip's row, a strip shorter than its rows or a place
	// off the screen draws nothing rather than reading or writing past them.
	if (!_indicatorStrip || column + kIndicatorCell > kIndicatorStripPitch ||
	    _indicatorStripSize < kIndicatorStripPitch * kIndicatorRows ||
	    x + kIndicatorCell > (uint)_screenWidth || y + kIndicatorRows > (uint)_screenHeight)
		return;
	for (uint row = 0; row < kIndicatorRows; row++) {
		const byte *src = _indicatorStrip + row * kIndicatorStripPitch + column;
		byte *dst = _backGroundBuf + (y + row) * _screenWidth + x;
		for (uint i = 0; i < kIndicatorCell; i++)
			if (src[i])
				dst[i] = src[i];
	}
}

uint AGOSEngine::vgaPeriod() const {
	if (_fastMode)
		return kFastVgaPeriod;
	return getGameType() == kGameTypeSimon2 ? kSimon2VgaPeriod : kVgaPeriod;
}

void AGOSEngine::delay(uint ms) {
	const uint32 start = _system->getMillis();
	AudioCD.update();
	if (_debugger && _debugger->isAttached())
		_debugger->onFrame();
	const uint period = vgaPeriod();
	// Every wait draws one number, as the games' own waits do.
	_rnd.getRandomNumber(2);
	uint32 now = start;
	for (;;) {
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
		AudioCD.update();
		_system->updateScreen();
		if (ms == 0 || _quitRequested)
			return;
		_system->delayMillis(MIN<uint>(ms, _fastMode ? kFastPollMillis : kPollMillis));
		now = _system->getMillis();
		if (now >= start + ms)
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
		toggleEffects();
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

void AGOSEngine::toggleEffects() {
	// Simon 1's DOS floppy plays its effects through the MIDI player.
	if (getGameId() == kGameIdSimon1Dos) {
		_midi.setSfxEnabled(!_midi.sfxEnabled());
		return;
	}
	_effectsPaused = !_effectsPaused;
	_sound->effectsPause(_effectsPaused);
}

void AGOSEngine::shutdown() {
	_quitRequested = true;
	// The program ends in quit: a synthesiser left open would hold its
	// notes. The game's data stay until the engine goes, since the loops
	// that asked for the end still unwind over them.
	_midi.close();
	_system->quit();
}

} // End of namespace AGOS
