// Messages: their escape codes, the talk text printed page by page at the
// talking actor, and the print opcodes' text parameters.

#include "engines/klerm/string.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/dialogs.h"
#include "engines/klerm/he/sound_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// The escape codes of a message, after the byte 255.
enum {
	kCodeNewLine = 1,
	kCodeKeepText = 2,
	kCodeWait = 3,
	kCodeInt = 4,
	kCodeVerb = 5,
	kCodeName = 6,
	kCodeString = 7,
	kCodeSkipSpaces = 8,
	kCodeAnimation = 9,
	kCodeSpeech = 10,
	kCodeColor = 12,
	kCodeDebug = 13,
	kCodeCharset = 14
};

// Indy3's escape for a letter of its font, and the script that also
// writes it as an escaped space.
const byte kIndy3Letter = 0xE1;
const int kIndy3LetterScript = 71;

// The kinds of spoken lines.
const int kDebugSample = 1;
const int kTalkLine = 2;

// Ticks a finished page stays when the game has no default talk delay.
const int kDefaultTalkDelay = 60;
// Talk text keeps this far from the screen's sides.
const int kTalkTextMargin = 80;

// Game features the text output looks at.
const uint32 kFeatureHELocalizedText = 0x2000;
const uint32 kFeatureSpriteSubtitles = 0x10000;

// The HE sound that speaks the talk text, and the value of _haveMsg its
// end leaves from HE 70.
const int kHETalkSound = 1;
const byte kHESpeechEnded = 3;

// The escape bytes of converted text; the second reads as a character
// from version 7.
const byte kEscape = 255, kOldEscape = 254;

// samnmax's sound mode in which the voice samples stay silent.
const int kSamnmaxSubtitlesOnly = 2;

} // End of anonymous namespace

void KlermEngine::initCharset(int charsetno) {
	checkRange(0, charsetno, (int)ARRAYSIZE(_charsetData) - 1, "charset");
	// A charset already at hand keeps its colours, which the scripts may
	// have changed since it was loaded; ft asks only whether it is in memory.
	const bool atHand = _game.id == GID_FT ? _res->isResourceLoaded(rtCharset, charsetno)
	                                       : getResourceAddress(rtCharset, charsetno) != 0;
	if (!atHand)
		loadCharset(charsetno);
	_textSlots[0]._default.charset = charsetno;
	_textSlots[1]._default.charset = charsetno;
	memcpy(_charsetColorMap, _charsetData[charsetno], sizeof(_charsetColorMap));
}

void KlermEngine_v80he::initCharset(int charsetno) {
	KlermEngine::initCharset(charsetno);
	VAR(VAR_CURRENT_CHARSET) = charsetno;
}

int KlermEngine::convertMessageToString(const byte *msg, byte *dst, int dstSize) {
	assert(dst);
	if (!msg) {
		debug(0, "Bad message in convertMessageToString, ignoring");
		return 0;
	}
	// From version 7 a tagged message is shown in the player's language.
	byte translated[kTranslationBufferSize];
	if (_game.version >= 7) {
		// The message ends in itself: its length bounds what the
		// translation reads.
		const int length = measureMessage(msg, msg + kTranslationSourceLimit);
		translateText(msg, length < 0 ? (uint32)kTranslationSourceLimit : (uint32)length + 1, translated, sizeof(translated));
		msg = translated;
	}
	int num = 0;
	auto put = [&](byte b) {
		dst[num++] = b;
		if (num >= dstSize)
			error("convertMessageToString: buffer overflow!");
	};
	for (;;) {
		byte chr = *msg++;
		if (chr == 0)
			break;
		if (chr != 255) {
			if (chr != '@')
				put(chr);
			continue;
		}
		chr = *msg++;
		// Indy3 writes one letter of its font as an escape.
		if (_game.id == GID_INDY3 &&
		    (chr == '.' || (chr == ' ' && _currentScript != 0xFF && vm_slot[_currentScript].number == kIndy3LetterScript))) {
			put(kIndy3Letter);
			continue;
		}
		if (chr == kCodeNewLine || chr == kCodeKeepText || chr == kCodeWait || chr == kCodeSkipSpaces) {
			put(255);
			put(chr);
			continue;
		}
		// Version 8 stores the arguments in 32 bits.
		const int argBytes = escapeArgumentBytes();
		const int val = argBytes == 4 ? (int32)READ_LE_UINT32(msg) : READ_LE_UINT16(msg);
		int written = 0;
		switch (chr) {
		case kCodeInt:
			written = convertIntMessage(dst + num, dstSize - num, val);
			break;
		case kCodeVerb:
			written = convertVerbMessage(dst + num, dstSize - num, val);
			break;
		case kCodeName:
			written = convertNameMessage(dst + num, dstSize - num, val);
			break;
		case kCodeString:
			written = convertStringMessage(dst + num, dstSize - num, val);
			break;
		case kCodeAnimation:
		case kCodeSpeech:
		case kCodeColor:
		case kCodeDebug:
		case kCodeCharset:
			put(255);
			put(chr);
			for (int i = 0; i < argBytes; i++)
				put(msg[i]);
			break;
		default:
			error("convertMessageToString(): string escape sequence %d unknown", chr);
		}
		num += written;
		if (num >= dstSize)
			error("convertMessageToString: buffer overflow!");
		msg += argBytes;
	}
	dst[num] = 0;
	return num;
}

int KlermEngine::convertIntMessage(byte *dst, int dstSize, int var) {
	char text[16];
	snprintf(text, sizeof(text), "%d", readVar(var));
	// Cut to the space left: a number that fills it overflows the message.
	int len = (int)strlen(text);
	if (len > dstSize)
		len = dstSize;
	memcpy(dst, text, len);
	return len;
}

int KlermEngine::convertVerbMessage(byte *dst, int dstSize, int var) {
	const int num = readVar(var);
	if (!num)
		return 0;
	for (int k = 1; k < _numVerbs; k++) {
		if (_verbs[k].verbId == num && _verbs[k].type == kTextVerbType && !_verbs[k].saveId)
			return convertNestedMessage(getResourceAddress(rtVerb, k), dst, dstSize);
	}
	return 0;
}

int KlermEngine::convertNameMessage(byte *dst, int dstSize, int var) {
	const int num = readVar(var);
	if (!num)
		return 0;
	return convertNestedMessage(getObjOrActorName(num), dst, dstSize);
}

int KlermEngine::convertStringMessage(byte *dst, int dstSize, int var) {
	if (_game.version <= 2) {
		// The oldest games keep a string a character a variable, from var
		// on up to a 0.
		int len = 0;
		for (int v = var; v >= 0 && v < _numVariables && len < dstSize; v++) {
			const byte c = (byte)readVar(v);
			if (!c)
				break;
			if (c != '@')
				dst[len++] = c;
		}
		return len;
	}
	// Version 3 and the later versions name the string by a variable.
	if (_game.version == 3 || (_game.version >= 6 && _game.heversion < 72))
		var = readVar(var);
	if (!var)
		return 0;
	const byte *text = var > 0 && var < _numArray ? getStringAddress(var) : 0;
	return convertNestedMessage(text, dst, dstSize);
}

int KlermEngine::convertNestedMessage(const byte *msg, byte *dst, int dstSize) {
	// Texts inside texts: a game whose names name themselves must not loop.
	if (!msg || _messageNesting >= kMaxMessageNesting)
		return 0;
	_messageNesting++;
	int n = convertMessageToString(msg, dst, dstSize);
	_messageNesting--;
	return n;
}

namespace {

// HE messages from HE 72 hold a code character and a letter in place of
// escapes.
const byte kHECodeCharacter = '@', kHE80CodeCharacter = 127;
enum {
	kHECodeNewLine = 'n',
	kHECodeWait = 'w',
	kHECodeKeepText = 'h',
	kHECodeSpeech = 't',
	kHECodeSpeechAndSize = 'T'
};
// The digits of a speech offset read, at most.
const int kHESpeechNumberSize = 32;

// Skips from an opening bracket past its closing one, or to the end when it
// has none.
const byte *skipBracketed(const byte *msg, byte closing) {
	while (*msg && *msg != closing)
		msg++;
	return *msg ? msg + 1 : msg;
}

} // End of anonymous namespace

int KlermEngine_v72he::convertMessageToString(const byte *msg, byte *dst, int dstSize) {
	assert(dst);
	if (!msg) {
		debug(0, "Bad message in convertMessageToString, ignoring");
		return 0;
	}
	int num = 0;
	while (*msg) {
		// Notes for the game's translators, never shown.
		if (_game.heversion >= 80 && msg[0] == '(' && (msg[1] == 'P' || msg[1] == 'p')) {
			msg = skipBracketed(msg, ')');
			continue;
		}
		if ((_game.features & kFeatureHELocalizedText) && msg[0] == '[') {
			msg = skipBracketed(msg, ']');
			continue;
		}
		dst[num++] = *msg++;
		if (num >= dstSize)
			error("convertMessageToString: buffer overflow!");
	}
	dst[num] = 0;
	return num;
}

bool KlermEngine_v72he::handleNextCharsetCode(Actor *, int *code) {
	const byte codeCharacter = _game.heversion >= 80 ? kHE80CodeCharacter : kHECodeCharacter;
	// A decimal number of the buffer up to the terminator, which is passed.
	auto readNumber = [&](byte terminator) {
		char digits[kHESpeechNumberSize];
		int n = 0;
		while (_charsetBufPos < kCharsetBufferSize && _charsetBuffer[_charsetBufPos] &&
		       _charsetBuffer[_charsetBufPos] != terminator) {
			if (n < kHESpeechNumberSize - 1)
				digits[n++] = (char)_charsetBuffer[_charsetBufPos];
			_charsetBufPos++;
		}
		digits[n] = 0;
		if (_charsetBufPos < kCharsetBufferSize && _charsetBuffer[_charsetBufPos] == terminator)
			_charsetBufPos++;
		return (uint32)strtoul(digits, 0, 10);
	};
	for (;;) {
		if (_charsetBufPos >= kCharsetBufferSize - 1) {
			*code = 0;
			return true;
		}
		int c = _charsetBuffer[_charsetBufPos++];
		if (c != codeCharacter) {
			*code = c;
			return true;
		}
		c = _charsetBuffer[_charsetBufPos++];
		switch (c) {
		case kHECodeNewLine:
			*code = 13;
			return true;
		case kHECodeWait:
			_haveMsg = 0xFF;
			_keepText = false;
			*code = kCodeWait;
			return false;
		case kHECodeKeepText:
			_haveMsg = 0;
			_keepText = true;
			*code = kCodeKeepText;
			return false;
		case kHECodeSpeech:
			((SoundHE *)_sound)->startHETalkSound(readNumber(codeCharacter));
			break;
		case kHECodeSpeechAndSize: {
			const uint32 offset = readNumber(',');
			// The size is read past but not needed: the line's header holds it.
			readNumber(codeCharacter);
			((SoundHE *)_sound)->startHETalkSound(offset);
			break;
		}
		default:
			error("handleNextCharsetCode: invalid code %d", c);
		}
	}
}

bool KlermEngine::handleNextCharsetCode(Actor *a, int *code) {
	// The arguments of the codes that stay in converted text, and the
	// spacing of the four escapes that carry a speech position.
	const int argBytes = escapeArgumentBytes();
	const int speechStride = 2 + argBytes;
	int c = 0;
	for (;;) {
		if (_charsetBufPos >= kCharsetBufferSize - 1) {
			c = 0;
			break;
		}
		c = _charsetBuffer[_charsetBufPos++];
		if (c != kEscape && (c != kOldEscape || _game.version >= 7))
			break;
		c = _charsetBuffer[_charsetBufPos++];
		if (c == kCodeNewLine) {
			c = 13;
			break;
		}
		if (c == kCodeKeepText) {
			_haveMsg = 0;
			_keepText = true;
			break;
		}
		if (c == kCodeWait) {
			// The next page prints when the delay has run down.
			_haveMsg = _game.version >= 7 ? 1 : 0xFF;
			_keepText = false;
			break;
		}
		// What the code's arguments leave of the buffer.
		const int left = kCharsetBufferSize - _charsetBufPos;
		const byte *p = _charsetBuffer + _charsetBufPos;
		const int arg = left >= 2 ? READ_LE_UINT16(p) : 0;
		switch (c) {
		case kCodeSkipSpaces:
			break;
		case kCodeAnimation:
			_charsetBufPos += argBytes;
			if (a)
				a->startAnim(arg);
			break;
		case kCodeSpeech: {
			// The offset and the size come as four escapes of 16 bits each.
			const int length = 3 * speechStride + 2;
			if (length <= left) {
				const uint32 offset = p[0] | p[1] << 8 | p[speechStride] << 16 | (uint32)p[speechStride + 1] << 24;
				const uint32 size = p[2 * speechStride] | p[2 * speechStride + 1] << 8 |
				                    p[3 * speechStride] << 16 | (uint32)p[3 * speechStride + 1] << 24;
				if (_game.heversion >= 60)
					((SoundHE *)_sound)->startHETalkSound(offset);
				else
					_sound->queueTalkSound(offset, size, kTalkLine);
			}
			_charsetBufPos += 3 * speechStride + argBytes;
			_haveActorSpeechMsg = false;
			break;
		}
		case kCodeColor:
			_charsetBufPos += argBytes;
			_charsetRenderer->setColor(arg == 255 ? _charsetColor : (byte)arg);
			break;
		case kCodeDebug:
			debug(0, "handleNextCharsetCode: Unknown opcode 13 %d", arg);
			_charsetBufPos += argBytes;
			break;
		case kCodeCharset: {
			const int oldHeight = _charsetRenderer->getFontHeight();
			_charsetRenderer->setCurID(p[0]);
			_charsetBufPos += argBytes + 1;
			memcpy(_charsetColorMap, _charsetData[_charsetRenderer->getCurID()], 4);
			_nextTop -= _charsetRenderer->getFontHeight() - oldHeight;
			break;
		}
		default:
			error("handleNextCharsetCode: invalid code %d", c);
		}
	}
	*code = c;
	return c != kCodeKeepText && c != kCodeWait;
}

void KlermEngine::CHARSET_1() {
	// From version 7 the text is a queue of subtitle lines, drawn anew
	// every frame.
	const bool subtitles = _game.version >= 7;
	if (subtitles)
		processSubtitleQueue();
	// The HE sound ends the line with its speech.
	if (_game.heversion >= 70 && _haveMsg == kHESpeechEnded) {
		stopTalk();
		return;
	}
	if (!_haveMsg)
		return;
	if (_game.version >= 4 && _game.version <= 6 &&
	    (camera._cur.x / 8 != camera._dest.x / 8 || camera._cur.x != camera._previous.x))
		return;

	const int talker = getTalkingActor();
	Actor *a = talker != kNarrator && talker < 0x80 ? derefActorSafe(talker, "CHARSET_1") : 0;
	TextSlot &slot = _textSlots[0];
	if (a && slot.overhead) {
		// Versions 0 to 2 count positions in units of 8 by 2 pixels.
		const int unitX = _game.version <= 2 ? 8 : 1, unitY = _game.version <= 2 ? 2 : 1;
		int x = a->_position.x * unitX - _virtScreens[kMainVirtScreen].xstart;
		int y = a->_position.y * unitY - a->_elevation - _screenTop;
		if (_game.version <= 5) {
			const int t = VAR(VAR_V5_TALK_STRING_Y);
			if (t < 0) {
				const int s = (a->_scaleV * t) / 0xFF;
				y += ((t - s) / 2) + s;
			} else {
				y = t;
			}
		} else {
			// The actor's own speech offset, scaled with it.
			int s = a->_scaleH * a->_speechOffsetX / 0xFF;
			x += s + (a->_speechOffsetX - s) / 2;
			s = a->_scaleV * a->_speechOffsetY / 0xFF;
			y += s + (a->_speechOffsetY - s) / 2;
			if (y > _screenHeight - 40)
				y = _screenHeight - 40;
		}
		if (y < 1)
			y = 1;
		if (x < kTalkTextMargin)
			x = kTalkTextMargin;
		if (x > _screenWidth - kTalkTextMargin)
			x = _screenWidth - kTalkTextMargin;
		slot.xpos = x;
		slot.ypos = y;
	}
	_charsetRenderer->_top = slot.ypos + _screenTop;
	_charsetRenderer->_left = _charsetRenderer->_lineStartLeft = slot.xpos;
	_charsetRenderer->_right = slot.right;
	_charsetRenderer->_center = slot.center;
	_charsetRenderer->setColor(_charsetColor);
	_charsetRenderer->setCurID(a && a->_charsetNum ? a->_charsetNum : slot.charset);
	if (_game.version >= 5)
		memcpy(_charsetColorMap, _charsetData[_charsetRenderer->getCurID()], 4);

	if (_talkDelay)
		return;
	// A printed line waits for its spoken line to end.
	if (subtitles ? _haveMsg != 1 : _haveMsg == 1) {
		if (!talkSoundPlaying())
			stopTalk();
		return;
	}
	if (a && !slot.noTalkAnim) {
		a->runActorTalkScript(a->_talkStartAnim);
		_useTalkAnims = true;
	}
	_talkDelay = VAR_EXISTS(VAR_DEFAULT_TALK_DELAY) ? (int)VAR(VAR_DEFAULT_TALK_DELAY) : kDefaultTalkDelay;
	if (!_keepText && subtitles) {
		clearSubtitleQueue();
		_nextLeft = slot.xpos;
		_nextTop = slot.ypos + _screenTop;
	} else if (!_keepText) {
		restoreCharsetBg();
	}

	// Lines are broken to fit from version 4.
	if (_game.version >= 4) {
		int t = _charsetRenderer->_right - slot.xpos - 1;
		if (_charsetRenderer->_center) {
			if (t > _nextLeft)
				t = _nextLeft;
			t *= 2;
		}
		_charsetRenderer->insertLineBreaks(0, _charsetBuffer, _charsetBufPos, t);
	}
	if (_charsetRenderer->_center) {
		_nextLeft -= _charsetRenderer->getStringWidth(0, _charsetBuffer + _charsetBufPos) / 2;
		if (_nextLeft < 0)
			_nextLeft = 0;
	}
	_charsetRenderer->_firstChar = _charsetRenderer->_ignoreOffsetX = !_keepText;

	// The subtitle line being gathered and where its first character went.
	byte line[kSubtitleLineSize];
	int lineLength = 0;
	Common::Point linePos;
	int c;
	while (handleNextCharsetCode(a, &c)) {
		if (c == 0) {
			_haveMsg = subtitles ? 2 : 1;
			_keepText = false;
			break;
		}
		// The oldest games run out of the screen's width into a new line.
		const bool lineFull = _game.version <= 2 && _nextLeft >= _screenWidth;
		if (c == 13 || lineFull) {
			_nextLeft = slot.xpos;
			if (subtitles)
				queueSubtitleLine(line, lineLength, linePos);
			if (_charsetRenderer->_center)
				_nextLeft -= _charsetRenderer->getStringWidth(0, _charsetBuffer + _charsetBufPos) / 2;
			// In version 0 every line is a page of its own.
			if (_game.version == 0)
				return;
			_nextTop += talkLineHeight(_charsetRenderer->getFontHeight());
			if (_game.version >= 4)
				_charsetRenderer->_ignoreOffsetX = true;
			continue;
		}
		if (_game.version == 3 && _nextLeft >= _screenWidth)
			_nextLeft = _screenWidth;
		_charsetRenderer->_left = _nextLeft;
		_charsetRenderer->_top = _nextTop;
		if (subtitles) {
			if (lineLength == 0)
				linePos = Common::Point(_charsetRenderer->_left, _charsetRenderer->_top - _screenTop);
			if (lineLength < kSubtitleLineSize - 1)
				line[lineLength++] = (byte)c;
			_talkDelay += (int)VAR(VAR_CHARINC);
			continue;
		}
		if (c >= 128 && _cjkMode) {
			int length;
			c = textCharacterAt(_charsetBuffer + _charsetBufPos - 1, _charsetBuffer + kCharsetBufferSize, &length);
			_charsetBufPos += length - 1;
		}
		if (talkTextShown())
			_charsetRenderer->printChar(c, false);
		_nextLeft = _charsetRenderer->_left;
		_nextTop = _charsetRenderer->_top;
		if (_game.version <= 2) {
			_talkDelay += _charDelay;
			VAR(VAR_CHARCOUNT)++;
		} else {
			_talkDelay += (int)VAR(VAR_CHARINC);
		}
	}
	if (subtitles)
		queueSubtitleLine(line, lineLength, linePos);
}

bool KlermEngine::talkSoundPlaying() const {
	if (!_sound)
		return false;
	if (_game.heversion >= 60)
		return _sound->isSoundRunning(kHETalkSound) != 0;
	return (_sound->_voiceFlags & Sound::kSpeechPlaying) != 0;
}

bool KlermEngine::talkTextShown() const {
	if (_game.version <= 3)
		return true;
	if (_game.features & kFeatureSpriteSubtitles)
		return false;
	// Without subtitles a line that is spoken is only heard.
	if (Common::ConfigManager::instance().getBool("subtitles"))
		return true;
	if (_game.heversion >= 60 && _sound && _sound->isSoundRunning(kHETalkSound))
		return false;
	if (_game.id == GID_LOOM && _sound && _sound->isCDTrackPlaying())
		return false;
	if (!_haveActorSpeechMsg)
		return false;
	return !(_mixer && _sound && _mixer->isSoundHandleActive(_sound->_talkHandle));
}

void KlermEngine::queueSubtitleLine(byte *line, int &length, const Common::Point &pos) {
	if (!length)
		return;
	line[length] = 0;
	addSubtitleToQueue(line, pos, _charsetColor, (byte)_charsetRenderer->getCurID());
	length = 0;
}

int KlermEngine::talkLineHeight(int fontHeight) const {
	// The FM-TOWNS releases space their lines by the font alone.
	if (_textSlots[0].height && _game.platform != Common::kPlatformFMTowns)
		return _textSlots[0].height;
	return fontHeight;
}

void KlermEngine::restoreCharsetBg() {
	_nextLeft = _textSlots[0].xpos;
	_nextTop = _textSlots[0].ypos + _screenTop;
	if (!_charsetRenderer->_hasMask)
		return;
	_charsetRenderer->_hasMask = false;
	_charsetRenderer->_textBounds.left = -1;
	_charsetRenderer->_left = -1;
	VirtScreen *vs = &_virtScreens[_charsetRenderer->_textScreenNumber];
	if (!vs->h)
		return;
	markRectAsDirty((VirtScreenNumber)vs->number, 0, vs->w, 0, vs->h, USAGE_BIT_RESTORED);
	if (vs->hasTwoBuffers && _currentRoom != 0 && isLightOn()) {
		if (vs->number != kMainVirtScreen)
			blit(vs->getPixels(0, 0), vs->pitch, vs->getBackPixels(0, 0), vs->pitch, vs->w, vs->h);
	} else {
		memset(vs->getPixels(0, 0), 0, vs->pitch * vs->h);
	}
	if (vs->hasTwoBuffers)
		clearTextSurface();
}

void KlermEngine::drawString(int a, const byte *msg) {
	byte buf[270];
	// The escapes' arguments may hold zeros: the converted length, not the
	// first 0, ends the text.
	int len = convertMessageToString(msg, buf, sizeof(buf));
	TextSlot &slot = _textSlots[a];
	_charsetRenderer->_top = _screenTop + slot.ypos;
	_charsetRenderer->_left = _charsetRenderer->_lineStartLeft = slot.xpos;
	_charsetRenderer->_right = slot.right;
	_charsetRenderer->_center = slot.center;
	_charsetRenderer->setColor(slot.color);
	_charsetRenderer->_ignoreOffsetX = _charsetRenderer->_firstChar = true;
	_charsetRenderer->setCurID(slot.charset);
	if (_game.version >= 5)
		memcpy(_charsetColorMap, _charsetData[_charsetRenderer->getCurID()], 4);
	const byte fontHeight = (byte)_charsetRenderer->getFontHeight();

	// Trailing spaces are not drawn, from version 4.
	while (_game.version >= 4 && len > 0 && buf[len - 1] == ' ')
		buf[--len] = 0;
	if (_charsetRenderer->_center)
		_charsetRenderer->_left -= _charsetRenderer->getStringWidth(a, buf) / 2;
	if (!buf[0]) {
		// An empty line still draws a space from version 5; before, it
		// covers no more than the cursor.
		if (_game.version >= 5) {
			buf[0] = ' ';
			buf[1] = 0;
			len = 1;
		} else {
			_charsetRenderer->_textBounds = Common::Rect(_charsetRenderer->_left, _charsetRenderer->_top,
			                                             _charsetRenderer->_left, _charsetRenderer->_top);
		}
	}
	// From HE 72 a code character and a letter stand for the escapes.
	const bool heCodes = _game.heversion >= 72;
	const byte heCodeCharacter = _game.heversion >= 80 ? kHE80CodeCharacter : kHECodeCharacter;
	for (int i = 0; i < len; i++) {
		byte c = buf[i];
		if (heCodes && c == heCodeCharacter) {
			const byte d = buf[++i];
			if (i >= len)
				break;
			if (d == kHECodeNewLine) {
				_charsetRenderer->_left = _charsetRenderer->_lineStartLeft;
				if (_charsetRenderer->_center)
					_charsetRenderer->_left -= _charsetRenderer->getStringWidth(a, buf + i + 1) / 2;
				_charsetRenderer->_top += fontHeight;
			}
			continue;
		}
		if (!heCodes && (c == kEscape || (c == kOldEscape && _game.version <= 6))) {
			const byte d = buf[++i];
			if (i >= len)
				break;
			if (d == kCodeNewLine || d == kCodeSkipSpaces) {
				_charsetRenderer->_left = _charsetRenderer->_lineStartLeft;
				if (_charsetRenderer->_center)
					_charsetRenderer->_left -= _charsetRenderer->getStringWidth(a, buf + i + 1) / 2;
				_charsetRenderer->_top += talkLineHeight(fontHeight);
			} else if (d == kCodeAnimation || d == kCodeSpeech || d == kCodeDebug || d == kCodeCharset) {
				i = MIN(i + 2, len);
			} else if (d == kCodeColor) {
				const int color = (i + 1 < len ? buf[i + 1] : 0) | (i + 2 < len ? buf[i + 2] << 8 : 0);
				i = MIN(i + 2, len);
				_charsetRenderer->setColor(color == 255 ? slot.color : (byte)color);
			}
			continue;
		}
		int length;
		const int character = textCharacterAt(buf + i, buf + sizeof(buf), &length);
		i += length - 1;
		// The scripts' lines of slot 1 stay in the room's picture.
		if (a == 1 && _game.version >= 6 && !slot.noTalkAnim)
			_charsetRenderer->_drawToBackground = true;
		_charsetRenderer->printChar(character, true);
		_charsetRenderer->_drawToBackground = false;
	}
	if (a == 0) {
		_nextLeft = _charsetRenderer->_left;
		_nextTop = _charsetRenderer->_top;
	}
	slot.xpos = _charsetRenderer->_textBounds.right;
}

void KlermEngine::printString(int m, const byte *msg) {
	switch (m) {
	case 0:
		actorTalk(msg);
		break;
	case 1:
		drawString(1, msg);
		break;
	case 2:
		debugMessage(msg);
		break;
	case 3:
		showMessageDialog(msg);
		break;
	default:
		break;
	}
}

void KlermEngine::debugMessage(const byte *msg) {
	// A sample position shorter than its four escapes reads zeros.
	byte buf[500] = {0};
	convertMessageToString(msg, buf, sizeof(buf));
	if (buf[0] != 255) {
		if (_debugMode)
			debug(0, "DEBUG: %s", buf);
		return;
	}
	// A sample of the voice file, as the talk text names one.
	if (buf[1] == kCodeSpeech) {
		const uint32 offset = buf[2] | buf[3] << 8 | buf[6] << 16 | (uint32)buf[7] << 24;
		const uint32 size = buf[10] | buf[11] << 8 | buf[14] << 16 | (uint32)buf[15] << 24;
		if (_game.id == GID_SAMNMAX && VAR(VAR_V6_SOUNDMODE) == kSamnmaxSubtitlesOnly)
			return;
		_sound->queueTalkSound(offset, size, kDebugSample);
	}
}

void KlermEngine::showMessageDialog(const byte *msg) {
	byte buf[500];
	convertMessageToString(msg, buf, sizeof(buf));
	if (_textSlots[3].color == 0)
		_textSlots[3].color = 4;
	InfoDialog dialog(this, Common::String((const char *)buf));
	VAR(VAR_KEYPRESS) = runDialog(dialog);
}

namespace {

// loom speaks one line of actor 0 through actor 2: in this room, while
// this script runs.
const int kLoomSwappedSpeakerRoom = 23, kLoomSwappedSpeakerScript = 232;
const int kLoomSwappedSpeakerFrom = 0, kLoomSwappedSpeakerTo = 2;

} // End of anonymous namespace

void KlermEngine::actorTalk(const byte *msg) {
	const int length = convertMessageToString(msg, _charsetBuffer, sizeof(_charsetBuffer));
	if (_game.id == GID_LOOM && length == 0)
		return;
	if (_printActor == kNarrator) {
		if (!_keepText)
			stopTalk();
		setTalkingActor(kNarrator);
	} else {
		int actor = _printActor;
		if (_game.id == GID_LOOM && _currentRoom == kLoomSwappedSpeakerRoom && actor == kLoomSwappedSpeakerFrom &&
		    isScriptRunning(kLoomSwappedSpeakerScript))
			actor = kLoomSwappedSpeakerTo;
		Actor *a = derefActor(actor, "actorTalk");
		if (!a->inCurrentRoom())
			return;
		if (!_keepText)
			stopTalk();
		setTalkingActor(a->_actorNum);
		a->_heIsTalking = true;
		if (!_textSlots[0].noTalkAnim) {
			a->runActorTalkScript(a->_talkStartAnim);
			_useTalkAnims = true;
		}
		// The talk script may have handed the line to nobody.
		if (getTalkingActor() > 0x7F)
			return;
	}
	const int talker = getTalkingActor();
	if (_game.heversion >= 72 || talker > 0x7F) {
		_charsetColor = _textSlots[0].color;
	} else if (_game.platform == Common::kPlatformNES) {
		// The NES font has two colours: each new speaker takes the other.
		if (talker != _nesLastTalker) {
			_nesSpeechColor ^= 1;
			_nesLastTalker = talker;
		}
		_charsetColor = _nesSpeechColor;
	} else {
		_charsetColor = derefActor(talker, "actorTalk(2)")->_speechColor;
	}
	_charsetBufPos = 0;
	_talkDelay = 0;
	_haveMsg = 0xFF;
	VAR(VAR_HAVE_MSG) = 0xFF;
	if (VAR_EXISTS(VAR_CHARCOUNT))
		VAR(VAR_CHARCOUNT) = 0;
	_haveActorSpeechMsg = true;
	CHARSET_1();
}

void KlermEngine::stopTalk() {
	if (_sound && (_sound->_voiceFlags & Sound::kSpeechPlaying))
		_sound->stopTalkSound();
	_haveMsg = 0;
	_talkDelay = 0;
	const int act = getTalkingActor();
	if (act > 0 && act < 0x80) {
		Actor *a = derefActor(act, "stopTalk");
		if (_game.version >= 7) {
			if (!_textSlots[0].noTalkAnim) {
				a->runActorTalkScript(a->_talkStopAnim);
				_useTalkAnims = false;
			}
		} else if (a->inCurrentRoom() && _useTalkAnims) {
			a->runActorTalkScript(a->_talkStopAnim);
			_useTalkAnims = false;
		}
		if (_game.version <= 7 && !_game.heversion)
			setTalkingActor(kNarrator);
		a->_heIsTalking = false;
	}
	// These leave nobody talking, not even the narrator.
	if (_game.version == 8 || _game.heversion >= 60)
		setTalkingActor(0);
	if (_game.version == 8)
		VAR(VAR_HAVE_MSG) = 0;
	_keepText = false;
	if (_game.version >= 7)
		clearSubtitleQueue();
	else
		restoreCharsetBg();
}

namespace {

// The oldest maniac releases keep the talking actor in the engine.
bool keepsTalkingActorInEngine(const GameSettings &game) {
	return game.id == GID_MANIAC && game.version <= 1 && game.platform != Common::kPlatformNES;
}

} // End of anonymous namespace

int KlermEngine::getTalkingActor() {
	if (keepsTalkingActorInEngine(_game))
		return _earlyTalkingActor;
	return VAR(VAR_TALK_ACTOR);
}

void KlermEngine::setTalkingActor(int n) {
	if (n == kNarrator) {
		g_system->clearFocusRectangle();
	} else {
		// A rectangle of 192 x 128 around the top of the actor, in screen
		// coordinates.
		const Actor *a = derefActor(n, "setTalkingActor");
		const int x = _game.version < 3 ? a->_position.x * 8 : a->_position.x;
		const int cx = x + _screenWidth / 2 - camera._cur.x;
		// An actor whose last drawing showed nothing has no top: its
		// position stands for it.
		const int top = a->_drawnTop == Actor::kNoExtent ? a->_position.y : a->_drawnTop;
		const int cy = top + _screenHeight / 2 - camera._cur.y;
		g_system->setFocusRectangle(Common::Rect(cx - 96, cy - 64, cx + 96, cy + 64));
	}
	if (keepsTalkingActorInEngine(_game))
		_earlyTalkingActor = n;
	else
		VAR(VAR_TALK_ACTOR) = n;
}

} // End of namespace Klerm
