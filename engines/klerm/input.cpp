// The player's mouse and keys: gathered while the engine waits, turned into
// the frame's click, key and mouse variables once per frame.

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/util.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/insane/insane.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"
#include "gui/message.h"

#include <stdio.h>
#include <string.h>

namespace Klerm {

namespace {

// Key values the engine gives the scripts beside the characters.
enum {
	kKeyAltOffset = 154,
	kKeyArrowUp = 273,
	kKeyArrowDown = 274,
	kKeyArrowRight = 275,
	kKeyArrowLeft = 276,
	// Up to left become 54 to 57.
	kSegaArrowOffset = 219,
	kKeyF1 = 315,
	kKeyF5 = 319,
	kKeyAltF5 = 440,
	kKeyWheelUp = 54,
	kKeyWheelDown = 55,
	kKeyHandheldSkip = 3457,
	kKeyTab = 9,
	kKeyReturn = 13,
	kKeyEscape = 27,
	kKeySpace = 32,
	kKeyCtrlT = 20,
	// The function keys F1 to F12 the oldest games number 1 to 12.
	kKeyF12 = 326,
	kKeyF8 = 322,
	// The oldest games keep the cutscene-exit key as a function-key number.
	kKeyFunctionBase = 314
};

// The voice modes Ctrl+T steps through and the settings of each.
struct VoiceModeRow {
	const char *message;
	bool speechMute;
	bool subtitles;
};

const VoiceModeRow kVoiceModes[] = {
	{"Speech Only", false, false},
	{"Speech and Subtitles", false, true},
	{"Subtitles Only", true, true}
};

const uint32 kVoiceModeMessageMillis = 1500;

// The music volume goes up and down by sixteenths; text speeds are 0 to 9.
const int kMusicVolumeSteps = 16;
const int kSlowestTextSpeed = 9;

// The button-state bits.
enum {
	kButtonHeld = 1,
	kButtonClicked = 2
};

// The click codes of _clickStatus.
enum {
	kLeftClick = 0x8000,
	kRightClick = 0x4000
};

// The arrow keys' bits in the key state the HE scripts read, and the
// modifiers that add to them.
struct ArrowKeyBit {
	int key;
	int bit;
};

const ArrowKeyBit kArrowKeyBits[] = {
	{kKeyArrowLeft, 1},
	{kKeyArrowRight, 2},
	{kKeyArrowUp, 4},
	{kKeyArrowDown, 8}
};

const int kKeyStateShift = 0x10;
const int kKeyStateCtrl = 0x20;

bool isArrowKey(int key) {
	return key >= kKeyArrowUp && key <= kKeyArrowLeft;
}

int heKeyState(int key, byte flags) {
	int state = 0;
	for (const ArrowKeyBit &a : kArrowKeyBits) {
		if (a.key == key)
			state = a.bit;
	}
	if (flags == Common::KBD_SHIFT)
		state += kKeyStateShift;
	else if (flags == Common::KBD_CTRL)
		state += kKeyStateCtrl;
	return state;
}

} // End of anonymous namespace

void KlermEngine::parseEvents() {
	Common::Event event;
	while (_eventManager->pollEvent(event)) {
		switch (event.type) {
		case Common::kEventKeyDown: {
			const int code = event.kbd.keycode;
			const byte flags = event.kbd.flags;
			if (code >= '0' && code <= '9' && (flags == Common::KBD_CTRL || flags == Common::KBD_ALT)) {
				_saveLoadSlot = code - '0';
				if (_saveLoadSlot == 0)
					_saveLoadSlot = 10;
				char description[32];
				snprintf(description, sizeof(description), "Quicksave %d", _saveLoadSlot);
				_saveLoadDescription = description;
				_saveLoadRequest = (flags == Common::KBD_ALT) ? 1 : 2;
				_saveLoadTemporary = false;
			} else if (flags == Common::KBD_CTRL) {
				if (code == 'f')
					_fastMode ^= 1;
				else if (code == 'g')
					_fastMode ^= 2;
				else if (code == 'd')
					attachDebugger();
				else if (code == 's')
					_res->resourceStats();
				else
					_keyPressed = event.kbd.ascii;
			} else if (flags & Common::KBD_ALT) {
				_keyPressed = code + kKeyAltOffset;
			} else if (event.kbd.ascii == kKeyF1 && _game.id == GID_CMI && !(_game.features & GF_DEMO)) {
				// The full game's menu sits on F5 like every other game's.
				_keyPressed = kKeyF5;
			} else if (isArrowKey(event.kbd.ascii) && _game.version < 7) {
				// The arrow keys belong to the engine below version 7.
			} else {
				_keyPressed = event.kbd.ascii;
			}
			// The SEGA CD release's scripts read the pad's arrows as 54 to 57.
			if (_game.id == GID_MONKEY_CD && _game.platform == Common::kPlatformSegaCD && isArrowKey(event.kbd.ascii))
				_keyPressed = event.kbd.ascii - kSegaArrowOffset;
			if (_game.heversion >= 80)
				VAR(VAR_KEY_STATE) = heKeyState(event.kbd.ascii, flags);
			if (_keyPressed >= 512)
				debugChannelMessage(kDebugGeneral, "_keyPressed > 512 (%d)", _keyPressed);
			else if (_keyPressed >= 0)
				_keyDownTable[_keyPressed] = 1;
			break;
		}
		case Common::kEventKeyUp:
			if (event.kbd.ascii >= 512)
				debugChannelMessage(kDebugGeneral, "keyPressed > 512 (%d)", event.kbd.ascii);
			else
				_keyDownTable[event.kbd.ascii] = 0;
			break;
		case Common::kEventLeftButtonDown:
			_leftButtonState |= kButtonHeld | kButtonClicked;
			setMousePosition(event.mouse.x, event.mouse.y);
			break;
		case Common::kEventLeftButtonUp:
			_leftButtonState &= ~kButtonHeld;
			break;
		case Common::kEventRightButtonDown:
			_rightButtonState |= kButtonHeld | kButtonClicked;
			setMousePosition(event.mouse.x, event.mouse.y);
			break;
		case Common::kEventRightButtonUp:
			_rightButtonState &= ~kButtonHeld;
			break;
		case Common::kEventMouseMove:
			setMousePosition(event.mouse.x, event.mouse.y);
			break;
		case Common::kEventWheelUp:
			_keyPressed = kKeyWheelUp;
			break;
		case Common::kEventWheelDown:
			_keyPressed = kKeyWheelDown;
			break;
		case Common::kEventQuit:
			if (Common::ConfigManager::instance().getBool("confirm_exit"))
				confirmExitDialog();
			else
				_quitFlag = 1;
			break;
		default:
			break;
		}
	}
}

void KlermEngine::setMousePosition(int x, int y) {
	if (_renderMode == Common::kRenderHercA || _renderMode == Common::kRenderHercG) {
		x = (x + _screenWidth - 360) / 2;
		y = y * 4 / 7;
	}
	_mousePos.x = x;
	_mousePos.y = y;
}

void KlermEngine::attachDebugger() {
	if (_debugger)
		_debugger->attach();
}

void KlermEngine::processInput() {
	int key = _keyPressed;
	_keyPressed = 0;

	if (_mousePos.x < 0)
		_mousePos.x = 0;
	if (_mousePos.x > _screenWidth - 1)
		_mousePos.x = _screenWidth - 1;
	if (_mousePos.y < 0)
		_mousePos.y = 0;
	if (_mousePos.y > _screenHeight - 1)
		_mousePos.y = _screenHeight - 1;

	VirtScreen *vs = &_virtScreens[kMainVirtScreen];
	_virtualMousePos.x = _mousePos.x + vs->xstart;
	_virtualMousePos.y = _mousePos.y - vs->topline;
	if (_game.version >= 7)
		_virtualMousePos.y += _screenTop;
	if (_virtualMousePos.y < 0 || _virtualMousePos.y >= vs->h)
		_virtualMousePos.y = -1;

	_clickStatus = 0;
	if (key && _cursorState > 0) {
		if (key == kKeyTab) {
			_clickStatus = kRightClick;
			key = 0;
		} else if (key == kKeyReturn) {
			_clickStatus = kLeftClick;
			key = 0;
		}
	}

	const bool left = (_leftButtonState & kButtonClicked) != 0;
	const bool right = (_rightButtonState & kButtonClicked) != 0;
	if (left && right && _game.version >= 4) {
		_clickStatus = 0;
		key = VAR(VAR_CUTSCENEEXIT_KEY);
	} else if (right && _game.version <= 3 && _game.id != GID_LOOM) {
		_clickStatus = 0;
		key = VAR_EXISTS(VAR_CUTSCENEEXIT_KEY) ? VAR(VAR_CUTSCENEEXIT_KEY) : kKeyEscape;
	} else if (left) {
		_clickStatus = kLeftClick;
	} else if (right) {
		_clickStatus = kRightClick;
	}
	if (_game.version >= 6) {
		VAR(VAR_LEFTBTN_HOLD) = (_leftButtonState & kButtonHeld) != 0;
		VAR(VAR_RIGHTBTN_HOLD) = (_rightButtonState & kButtonHeld) != 0;
		if (_game.version >= 7) {
			VAR(VAR_LEFTBTN_DOWN) = (_leftButtonState & kButtonClicked) != 0;
			VAR(VAR_RIGHTBTN_DOWN) = (_rightButtonState & kButtonClicked) != 0;
		}
	}
	_leftButtonState &= ~kButtonClicked;
	_rightButtonState &= ~kButtonClicked;

	if (key == kKeyHandheldSkip) {
		if (VAR_EXISTS(VAR_TALKSTOP_KEY) && _talkDelay > 0) {
			key = VAR(VAR_TALKSTOP_KEY);
			if (!key)
				return;
		} else {
			key = kKeyEscape;
		}
	}
	if (key)
		processKeyboard(key);
}

void KlermEngine::clearClickedStatus() {
	_keyPressed = 0;
	_clickStatus = 0;
	_leftButtonState &= ~kButtonClicked;
	_rightButtonState &= ~kButtonClicked;
}

void KlermEngine::processKeyboard(int key) {
	int mainMenuKey = (_game.version <= 3 || _game.id == GID_SAMNMAX || _game.id == GID_CMI || _game.heversion > 71)
	                      ? kKeyF5
	                      : VAR(VAR_MAINMENU_KEY);
	if (key == kKeyAltF5 && _game.version >= 3 && _game.version <= 7) {
		// Alt+F5 gives the game its own menu key: the engine's menu stays shut.
		key = mainMenuKey;
		mainMenuKey = -1;
	}

	if (key == mainMenuKey) {
		if (VAR_EXISTS(VAR_SAVELOAD_SCRIPT) && _currentRoom != 0)
			runScript(VAR(VAR_SAVELOAD_SCRIPT), false, false, 0);
		openMainMenu();
		// A game with the first script has the second.
		if (VAR_EXISTS(VAR_SAVELOAD_SCRIPT) && _currentRoom != 0)
			runScript(VAR(VAR_SAVELOAD_SCRIPT2), false, false, 0);
		return;
	}
	if (VAR_EXISTS(VAR_RESTART_KEY) && key == VAR(VAR_RESTART_KEY)) {
		confirmRestart();
		return;
	}
	if (VAR_EXISTS(VAR_PAUSE_KEY) && key == VAR(VAR_PAUSE_KEY)) {
		pauseGame();
		return;
	}
	if (VAR_EXISTS(VAR_TALKSTOP_KEY) && key == VAR(VAR_TALKSTOP_KEY)) {
		_talkDelay = 0;
		if (_sound->_voiceFlags & Sound::kSpeechPlaying)
			stopTalk();
		return;
	}
	if (VAR_EXISTS(VAR_CUTSCENEEXIT_KEY) && key == VAR(VAR_CUTSCENEEXIT_KEY)) {
		abortCutscene();
	} else if (key == ']' || key == '[') {
		int volume = CLIP(Common::ConfigManager::instance().getInt("music_volume") / 16, 0, kMusicVolumeSteps);
		if (key == ']' && volume < kMusicVolumeSteps)
			volume++;
		else if (key == '[' && volume > 0)
			volume--;
		volume = showValueDisplay("Music volume: ", 0, kMusicVolumeSteps, volume, ']', '[');
		Common::ConfigManager::instance().set("music_volume", MIN(volume * 16, 256));
		applySoundSettings();
	} else if (key == '+' || key == '-') {
		_charDelay = CLIP((int)_charDelay, 0, kSlowestTextSpeed);
		if (key == '+' && _charDelay > 0)
			_charDelay--;
		else if (key == '-' && _charDelay < kSlowestTextSpeed)
			_charDelay++;
		// The display shows the speed: the faster, the shorter the delay.
		_charDelay = kSlowestTextSpeed -
		             showValueDisplay("Subtitle speed: ", 0, kSlowestTextSpeed, kSlowestTextSpeed - _charDelay, '+', '-');
		setTalkSpeed(_charDelay);
		if (VAR_EXISTS(VAR_CHARINC))
			VAR(VAR_CHARINC) = _charDelay;
	} else if (key == '#' || key == '~') {
		attachDebugger();
	}
	_clickStatus = (uint16)key;
}

void KlermEngine_v3::processKeyboard(int key) {
	if (_game.platform == Common::kPlatformFMTowns && key == kKeyF8) {
		confirmRestart();
		return;
	}
	KlermEngine::processKeyboard(key);
}

void KlermEngine_v2::processKeyboard(int key) {
	if (key == kKeySpace) {
		pauseGame();
		return;
	}
	if (key == kKeyF5) {
		openMainMenu();
		return;
	}
	if (key == kKeyF8) {
		confirmRestart();
		return;
	}
	if ((_game.version == 0 && key == kKeyEscape) ||
	    (VAR_EXISTS(VAR_CUTSCENEEXIT_KEY) && key == kKeyFunctionBase + VAR(VAR_CUTSCENEEXIT_KEY)))
		abortCutscene();
	else
		KlermEngine::processKeyboard(key);

	if (!VAR_EXISTS(VAR_KEYPRESS))
		return;
	if (key == kKeyAltF5)
		VAR(VAR_KEYPRESS) = kKeyF5 - kKeyFunctionBase;
	else if (key >= kKeyF1 && key <= kKeyF12)
		VAR(VAR_KEYPRESS) = key - kKeyFunctionBase;
	else if (key)
		VAR(VAR_KEYPRESS) = key;
}

void KlermEngine_v6::processKeyboard(int key) {
	if (key != kKeyCtrlT) {
		KlermEngine::processKeyboard(key);
		return;
	}
	_voiceMode = (_voiceMode + 1) % ARRAYSIZE(kVoiceModes);
	const VoiceModeRow &mode = kVoiceModes[_voiceMode];
	Common::ConfigManager::instance().set("speech_mute", mode.speechMute);
	Common::ConfigManager::instance().set("subtitles", mode.subtitles);
	GUI::TimedMessageDialog dialog(mode.message, kVoiceModeMessageMillis);
	runDialog(dialog);
	if (VAR_EXISTS(VAR_VOICE_MODE))
		VAR(VAR_VOICE_MODE) = _voiceMode;
}

void KlermEngine_v7::processKeyboard(int key) {
	if (_game.version == 7 && key == VAR(VAR_VERSION_KEY)) {
		versionDialog();
		return;
	}
	if (key == kKeyHandheldSkip || (VAR_EXISTS(VAR_CUTSCENEEXIT_KEY) && key == VAR(VAR_CUTSCENEEXIT_KEY))) {
		// The action sequences of one game skip their scene through their own
		// host, and the key is spent on the movie: the cutscene around the
		// sequence goes on. Other games end the movie.
		bool handledByMovie = false;
		if (_moviePlaying) {
			if (_game.id == GID_FT) {
				if (_insane)
					_insane->skipScene();
				handledByMovie = true;
			} else {
				_movieShouldFinish = 1;
			}
		}
		const bool inCutscene = vm_cutScene.scriptOffs[vm_cutScene.stackPointer] != 0;
		const bool abort = _moviePlaying ? _movieShouldFinish != 0 : (inCutscene || _movieShouldFinish);
		if (abort)
			abortCutscene();
		if (abort || handledByMovie) {
			_clickStatus = (uint16)(VAR_EXISTS(VAR_CUTSCENEEXIT_KEY) ? VAR(VAR_CUTSCENEEXIT_KEY) : kKeyEscape);
			return;
		}
	}
	KlermEngine_v6::processKeyboard(key);
}

void KlermEngine_v8::processKeyboard(int key) {
	if (key == kKeyAltF5 && !(_game.features & GF_DEMO))
		key = kKeyF1;
	if (_keyScriptNumber && key == _keyScriptKey) {
		runScript(_keyScriptNumber, false, false, 0);
		return;
	}
	KlermEngine_v7::processKeyboard(key);
}

void KlermEngine::beginCutscene(const int *args) {
	const int scr = _currentScript;
	if (scr != 0xFF)
		vm_slot[scr].cutsceneOverrideCount++;
	++vm_cutScene.stackPointer;
	if (vm_cutScene.stackPointer >= kMaxCutsceneLevels)
		error("Cutscene stack overflow");
	const int level = vm_cutScene.stackPointer;
	vm_cutScene.data[level] = (int16)args[0];
	vm_cutScene.script[level] = 0;
	vm_cutScene.scriptOffs[level] = 0;
	_cutsceneStarterSlot = scr;
	if (VAR(VAR_CUTSCENE_START_SCRIPT))
		runScript(VAR(VAR_CUTSCENE_START_SCRIPT), false, false, args);
	_cutsceneStarterSlot = 0xFF;
}

void KlermEngine::endCutscene() {
	ScriptSlot *ss = _currentScript != 0xFF ? &vm_slot[_currentScript] : 0;
	if (ss && ss->cutsceneOverrideCount > 0)
		ss->cutsceneOverrideCount--;
	const int level = vm_cutScene.stackPointer;
	int args[kNumScriptArguments];
	memset(args, 0, sizeof(args));
	args[0] = vm_cutScene.data[level];
	VAR(VAR_OVERRIDE) = 0;
	if (vm_cutScene.scriptOffs[level] && ss && ss->cutsceneOverrideCount > 0)
		ss->cutsceneOverrideCount--;
	vm_cutScene.script[level] = 0;
	vm_cutScene.scriptOffs[level] = 0;
	if (vm_cutScene.stackPointer > 0)
		vm_cutScene.stackPointer--;
	if (VAR(VAR_CUTSCENE_END_SCRIPT))
		runScript(VAR(VAR_CUTSCENE_END_SCRIPT), false, false, args);
}

void KlermEngine::beginOverride() {
	const int idx = vm_cutScene.stackPointer;
	if (!(0 <= idx && idx < kMaxCutsceneLevels))
		error("Assertion failed 0 <= idx && idx < 5");
	vm_cutScene.scriptOffs[idx] = _scriptPointer - _scriptOrgPointer;
	vm_cutScene.script[idx] = _currentScript;
	// The jump the scripts put after the override point is skipped now and
	// taken when the player skips the cutscene.
	fetchScriptByte();
	fetchScriptWord();
	if (_game.version >= 5)
		VAR(VAR_OVERRIDE) = 0;
}

void KlermEngine::endOverride() {
	const int idx = vm_cutScene.stackPointer;
	if (!(0 <= idx && idx < kMaxCutsceneLevels))
		error("Assertion failed 0 <= idx && idx < 5");
	vm_cutScene.scriptOffs[idx] = 0;
	vm_cutScene.script[idx] = 0;
	if (_game.version >= 4)
		VAR(VAR_OVERRIDE) = 0;
}

void KlermEngine::abortCutscene() {
	const int idx = vm_cutScene.stackPointer;
	if (!(0 <= idx && idx < kMaxCutsceneLevels))
		error("Assertion failed 0 <= idx && idx < 5");
	const uint32 offs = vm_cutScene.scriptOffs[idx];
	if (!offs)
		return;
	ScriptSlot &ss = vm_slot[vm_cutScene.script[idx]];
	ss.codeOffset = offs;
	ss.status = ssRunning;
	ss.freezeCount = 0;
	if (ss.cutsceneOverrideCount > 0)
		ss.cutsceneOverrideCount--;
	VAR(VAR_OVERRIDE) = 1;
	vm_cutScene.scriptOffs[idx] = 0;
	// Version 7 goes on from the override point at once when the skipped
	// script is the running one.
	if (_game.version == 7)
		restoreScriptPointer();
}

} // End of namespace Klerm
