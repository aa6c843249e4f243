/*
 * Runs the one speech shown at a time, held in _speech: its lines, speakers, colours, box and
 * timing. speak, speakPlain and speakTogether only fill it in and leave showing false.
 * updateSpeech, called with the time passed, then starts the first line, counts it down, moves the
 * rest up and wakes the script threads that wait for speech. Starting a line for a single speaker
 * also lays out its text, which drawSpeechText needs for the back buffer.
 */
#include "engines/saga/actor.h"

#include "common/util.h"
#include "engines/saga/font.h"
#include "engines/saga/gfx.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "engines/saga/sndres.h"
#include "engines/saga/sound.h"

#include <string.h>

namespace Saga {

namespace {

const int kSpeechMargin = 10;
const int kTypeOutMillis = 125;
const int kWakeAfterSpeechMillis = 333;
// A line without a voice at reading speed 0 stays until it is skipped.
const int32 kUntilSkipped = 0x7FFFFF;

} // End of anonymous namespace

// Keeps the pointers and not the characters, so the texts must stay valid until the speech ends.
// Lines beyond kActorSpeechLinesMax are dropped. The actor is placed on screen first because
// placeSpeechBox works from its screen point.
void Actor::speak(uint16 actorId, const char **lines, int count, int voiceResource, int speechMode) {
	ActorEntry *actor = getActor(actorId);
	placeOnScreen(actor);
	count = CLIP(count, 0, (int)kActorSpeechLinesMax);
	for (int i = 0; i < count; ++i)
		_speech.lines[i] = lines[i];
	_speech.stringsCount = count;
	_speech.speechMode = speechMode;
	_speech.speakerCount = 1;
	_speech.speakers[0] = actorId;
	_speech.lineColor[0] = actor->_textColor;
	_speech.edgeColor[0] = _vm->getGameType() == kGameTypeFirst ? 15 : 250;
	_speech.voiceResource = voiceResource;
	_speech.showing = false;
	_speech.typeOutIndex = 0;
	placeSpeechBox(*actor);
}

// Sets only the left and right edges; the height depends on the text and is found in
// layOutSpeechText.
void Actor::placeSpeechBox(const ActorEntry &actor) {
	const int width = _vm->getDisplayInfo().logicalWidth;
	const int x = actor._screenPoint.x;
	// The box reaches equally far to both sides of the actor, 60 to 150 pixels, and is then pushed
	// inside the margins with its width kept. On a 320 wide screen, x = 30 gives d = 60 and -30 to
	// 90, which becomes 10 to 130.
	const int d = CLIP(MIN(x - kSpeechMargin, width - x - kSpeechMargin), 60, 150);
	int left = x - d, right = x + d;
	if (left < kSpeechMargin) {
		right += kSpeechMargin - left;
		left = kSpeechMargin;
	}
	if (right > width - kSpeechMargin) {
		left -= right - (width - kSpeechMargin);
		right = width - kSpeechMargin;
	}
	_speech.layoutBox.left = (int16)left;
	_speech.layoutBox.right = (int16)right;
}

// Speech without an actor, in a box the caller gives. Threads waiting for the speech being
// replaced are woken first, since its lines are overwritten here. Speaker 0 means that nobody is
// animated.
void Actor::speakPlain(const Common::Rect &box, const char **lines, int count, int voiceResource, int speechMode) {
	_vm->_script->wakeThreads(kWaitTypeSpeech);
	count = CLIP(count, 0, (int)kActorSpeechLinesMax);
	for (int i = 0; i < count; ++i)
		_speech.lines[i] = lines[i];
	_speech.stringsCount = count;
	_speech.speechMode = speechMode;
	_speech.speakerCount = 1;
	_speech.speakers[0] = 0;
	// With -1 no voice is played and the line's time comes from the length of its text.
	_speech.voiceResource = (_vm->getFeatures() & kGameFeatureSpeechForTexts) ? voiceResource : -1;
	_speech.showing = false;
	_speech.typeOutIndex = 0;
	_speech.layoutBox = box;
}

// One text shown above several actors at once. With two or more speakers, drawSpeechText finds the
// places itself at each drawing, so no box is laid out here.
void Actor::speakTogether(const char *text, const uint16 *speakers, int count, int speechMode, int voiceResource) {
	count = CLIP(count, 0, (int)kActorSpeakersMax);
	// Without speakers nobody is animated and nothing is drawn.
	_speech.speakers[0] = 0;
	for (int i = 0; i < count; ++i) {
		ActorEntry *actor = getActor(speakers[i]);
		_speech.speakers[i] = speakers[i];
		_speech.lineColor[i] = actor->_textColor;
		_speech.edgeColor[i] = 0;
	}
	// One speaker is laid out as a speech of its own, not in the box the
	// last speech left.
	if (count == 1) {
		ActorEntry *actor = getActor(speakers[0]);
		placeOnScreen(actor);
		placeSpeechBox(*actor);
	}
	_speech.speakerCount = count;
	_speech.lines[0] = text;
	_speech.stringsCount = 1;
	_speech.speechMode = speechMode;
	_speech.voiceResource = voiceResource;
	_speech.showing = false;
	_speech.typeOutIndex = 0;
}

void Actor::stopSpeech() {
	if (_vm->_sound)
		_vm->_sound->stopSpeech();
	_speech.timeLeft = 0;
}

// The zeroed timeLeft makes the next updateSpeech close the line on show. Where the script allows
// skipping, _skipSpeech drops the lines after it too.
void Actor::stopAllSpeech() {
	stopSpeech();
	Script *script = _vm->_script;
	if (script->_skipAllowed)
		script->_skipSpeech = true;
	for (int i = 0; i < 10; ++i)
		script->scheduleThreads(0);
}

// A call either counts down the line on show or starts the next one, never both, so a following
// line starts with the next call.
void Actor::updateSpeech(uint32 msec) {
	Script *script = _vm->_script;
	if (_speech.showing) {
		_speech.timeLeft -= (int32)msec;
		if (_speech.timeLeft <= 0) {
			bool finished = true;
			// In slow mode each letter is a showing of its own. A line of 3 letters is shown for
			// indexes 0, 1 and 2, and is finished when the index reaches 3, after about 375 ms.
			if (_speech.speechMode & kSpeakSlow) {
				_speech.typeOutIndex++;
				finished = _speech.typeOutIndex >= (int32)strlen(_speech.lines[0]);
			}
			_speech.showing = false;
			if (!(_speech.speechMode & kSpeakNoAnimate) && _speech.speakers[0] != 0)
				getActor(_speech.speakers[0])->_actionKind = kActionWait;
			if (finished && _speech.stringsCount > 0) {
				for (int i = 1; i < _speech.stringsCount; ++i)
					_speech.lines[i - 1] = _speech.lines[i];
				_speech.stringsCount--;
				_speech.typeOutIndex = 0;
			}
		}
		// A skip wakes the waiting threads at once, while a speech that runs out leaves a short
		// pause before they go on.
		if (script->_skipSpeech) {
			_speech.stringsCount = 0;
			script->wakeThreads(kWaitTypeSpeech);
		} else if (_speech.stringsCount == 0) {
			script->wakeThreadsAfter(kWaitTypeSpeech, kWakeAfterSpeechMillis);
		}
		return;
	}
	if (script->_skipSpeech) {
		_speech.stringsCount = 0;
		script->wakeThreads(kWaitTypeSpeech);
	}
	if (_speech.stringsCount == 0)
		return;

	const char *line = _speech.lines[0];
	if (_speech.speechMode & kSpeakSlow) {
		if (_speech.typeOutIndex >= (int32)strlen(line))
			error("Wrong string index");
		_speech.timeLeft = kTypeOutMillis;
	} else {
		const int voiceLength = _speech.voiceResource >= 0 ? _vm->_sndRes->voiceLengthMs(_speech.voiceResource) : -1;
		if (voiceLength >= 0) {
			_speech.timeLeft = voiceLength;
		} else {
			// Reckons 22 characters a second: 44 characters stay 2000 ms, 8000 at reading speed 1
			// and 4000 at speed 2. This is used when there is no voice or its length comes back
			// negative.
			_speech.timeLeft = (int32)(strlen(line) * 1000 / 22);
			switch (_vm->_readingSpeed) {
			case 0:
				_speech.timeLeft = kUntilSkipped;
				break;
			case 1:
				_speech.timeLeft *= 4;
				break;
			case 2:
				_speech.timeLeft *= 2;
				break;
			default:
				break;
			}
		}
	}
	if (_speech.voiceResource != -1) {
		_vm->_sndRes->playVoice(_speech.voiceResource);
		// The next start takes the following resource, so the voices of a speech of several lines
		// must be numbered in a row.
		_speech.voiceResource++;
	}
	if (_speech.speakers[0] != 0 && !(_speech.speechMode & kSpeakNoAnimate)) {
		ActorEntry *actor = getActor(_speech.speakers[0]);
		actor->_actionKind = kActionSpeak;
		actor->_actionStep = (int32)_vm->_rnd.getRandomNumber(63);
	}
	if (_speech.speakerCount == 1)
		layOutSpeechText();
	_speech.showing = true;
}

// Turns layoutBox into textRect for the first line. A box set by the script takes precedence and
// is used unchanged.
void Actor::layOutSpeechText() {
	if (_scriptSpeechBox.width() > 0) {
		_speech.textRect = _scriptSpeechBox;
		return;
	}
	Font *font = _vm->_font;
	const int fontId = font->fontIdFor(kKnownFontScript);
	const int flags = _speech.edgeColor[0] != 0 ? kFontOutline : 0;
	const int screenWidth = _vm->getDisplayInfo().logicalWidth;
	const char *line = _speech.lines[0];
	int width = _speech.layoutBox.width();
	int height = font->wrappedHeight(fontId, line, width - 2, flags) + 1;
	// Text that would be taller than 40 pixels is wrapped again in a wider box, 220 pixels on a
	// 320 wide screen. The width is stored in layoutBox, so later lines of the speech start from
	// it.
	if (height > 40 && width < screenWidth - 100) {
		width = screenWidth - 100;
		height = font->wrappedHeight(fontId, line, screenWidth - 102, flags) + 1;
	}
	Common::Rect &box = _speech.layoutBox;
	box.right = (int16)(box.left + width);
	Common::Rect &rect = _speech.textRect;
	if (_speech.speakers[0] != 0) {
		box.bottom = (int16)(box.top + height);
		rect.left = (int16)(box.right > screenWidth - kSpeechMargin ? screenWidth - kSpeechMargin - width : box.left);
		const ActorEntry *actor = getActor(_speech.speakers[0]);
		// Centres the text between the screen's top and a point 50 pixels above the actor's, but
		// not above the margin: y = 150 and height 20 give 40.
		const int top = MAX((actor->_screenPoint.y - 50 - height) / 2, kSpeechMargin);
		box.top = rect.top = (int16)top;
	} else {
		rect.left = box.left;
		// Without an actor the text is centred vertically in the given box.
		rect.top = (int16)(box.top + (box.height() - height) / 2);
	}
	rect.right = (int16)(rect.left + width);
	rect.bottom = (int16)(rect.top + height);
}

void Actor::drawSpeechText() {
	if (_speech.stringsCount == 0 || !_speech.showing || _vm->_script->_skipSpeech || _speech.speakerCount == 0)
		return;
	if (!_vm->_subtitlesEnabled && (_vm->getFeatures() & kGameFeatureSpeechForTexts))
		return;
	Common::String text(_speech.lines[0]);
	// The index counts from 0, so one more character than its value is shown.
	if (_speech.speechMode & kSpeakSlow)
		text = Common::String(_speech.lines[0], _speech.typeOutIndex + 1);
	Font *font = _vm->_font;
	const int fontId = font->fontIdFor(kKnownFontScript);
	Surface &backBuffer = _vm->_gfx->getBackBuffer();
	if (_speech.speakerCount > 1) {
		const int screenWidth = _vm->getDisplayInfo().logicalWidth;
		const int w = font->textWidth(fontId, text.c_str(), 0, 0);
		for (int i = 0; i < _speech.speakerCount; ++i) {
			ActorEntry *actor = getActor(_speech.speakers[i]);
			placeOnScreen(actor);
			const int sx = actor->_screenPoint.x, sy = actor->_screenPoint.y;
			// Centred on the actor and kept 10 pixels from both sides: on a 320 wide screen, text
			// 100 wide goes to 10 for sx = 40 and to 210 for sx = 300.
			const int x = sx - w / 2 <= 10 ? 10 : MIN(sx - w / 2, screenWidth - w - 10);
			const int y = sy < 69 ? 10 : MIN(sy - 58, _vm->_scene->getHeight() - font->glyphHeight(fontId) - 10);
			font->drawText(fontId, backBuffer, text.c_str(), Common::Point(x, y), _speech.lineColor[i],
				_speech.edgeColor[i], _speech.edgeColor[i] ? kFontOutline : 0);
		}
		return;
	}
	font->drawTextInRect(fontId, backBuffer, text.c_str(), _speech.textRect, _speech.lineColor[0], _speech.edgeColor[0],
		_speech.edgeColor[0] ? kFontOutline : 0);
}

} // End of namespace Saga
