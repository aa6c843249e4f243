/*
 * Lays out and prints the spoken and intro texts, draws the command sentence with its fade, and
 * runs a character's speech from start to end. preprocessString breaks a text in _talkBuffer and
 * buildMessageSubstrings cuts it into the rows of _messageSubstrings, which the measuring and
 * printing methods then share, so a new text replaces the one before. printCharacterText draws at
 * _textTop, which characterSays sets first; the message methods set it through placeMessage.
 * characterSays opens the chat, saves the strip behind the text, waits in waitForChatToFinish and
 * then undoes these steps.
 */
#include "engines/kyra/text.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "common/events.h"
#include "common/system.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sprites.h"

#include <stdio.h>
#include <string.h>

namespace Kyra {

namespace {

enum {
	kLineEnd = 13,
	kLineHeight = 10,
	kOneLineWidth = 176,
	kTwoLineWidth = 352,
	kBoxLeft = 12,
	kBoxRight = 307,
	kMaxLineChars = 78
};

// The talk text colour of each character.
const uint8 kTalkTextColours[kCharacterCount] = { 15, 9, 201, 128, 5, 129, 14, 216, 85, 58, 58 };

// Texts are measured as they are printed: in the talk font, two pixels
// narrower per character than its width table says. Afterwards the font
// that was current comes back and the spacing is the plain one; a scope
// opened inside another keeps the narrow spacing for the rest of the outer.
class TalkFontScope {
public:
	// The count belongs to the TextDisplayer and is held by reference, so scopes opened in nested
	// calls share it.
	TalkFontScope(Screen *screen, int &depth, int font = 1)
		: _screen(screen), _depth(depth), _previousFont(screen->setFont(font)) {
		++_depth;
		_screen->_charWidth = -2;
	}
	~TalkFontScope() {
		// Were the spacing reset while an outer scope is still open, the rest of that method would
		// measure each character two pixels too wide.
		if (--_depth == 0)
			_screen->_charWidth = 0;
		_screen->setFont(_previousFont);
	}

private:
	Screen *_screen;
	int &_depth;
	int _previousFont;
};

} // End of anonymous namespace

// The background strip goes to row 136 unless setTalkCoords moves it.
TextDisplayer::TextDisplayer(KyraEngine *vm, Screen *screen)
	: _textTop(12), _textHeight(0), _vm(vm), _screen(screen), _bkgdSaveY(136), _boxX(0), _boxWidth(0), _talkBkgdSaved(false), _fontScopeDepth(0) {
	memset(_talkBuffer, 0, sizeof(_talkBuffer));
	memset(_messageSubstrings, 0, sizeof(_messageSubstrings));
}

// Both ends belong to the span, hence the + 1. With x1 = 110, x2 = 211 and a text 60 pixels wide,
// the start is 110 + (102 - 60) / 2 = 131.
int TextDisplayer::getCenterStringX(const char *str, int x1, int x2) {
	TalkFontScope font(_screen, _fontScopeDepth);
	return x1 + (x2 - x1 + 1 - _screen->getTextWidth(str)) / 2;
}

// Counts the characters needed to pass len pixels, including the one that crosses the limit; a
// text that fits gives its full count. With characters measuring 8 pixels and a len of 20, the
// widths 8, 16 and 24 give 3. Null, empty text and a negative len give 0.
int TextDisplayer::getCharLength(const char *str, int len) {
	if (!str || !*str || len < 0)
		return 0;
	const bool japanese = _vm->gameFlags().lang == Common::JA_JPN;
	TalkFontScope font(_screen, _fontScopeDepth);
	int count = 0, width = 0;
	for (const uint8 *p = (const uint8 *)str; *p;) {
		int c = *p++;
		// A byte of 127 or more takes the next one as its high half, and the pair is measured as
		// one character. The test of *p keeps a lone lead byte at the end from swallowing the
		// terminator, which would send the loop past the text.
		if (japanese && c >= 127 && *p)
			c |= *p++ << 8;
		++count;
		width += _screen->getCharWidth(c);
		if (width > len)
			break;
	}
	return count;
}

// Turns the first space at or after offs into a line break and returns its distance from offs. In
// "ab cd ef" with offs 3 the space at index 5 is replaced and the result is 2. A result of 0 means
// either a break at offs itself or no space found, in which case the text is unchanged.
int TextDisplayer::dropCRIntoString(char *str, int offs) {
	const int length = (int)strlen(str);
	if (offs >= length)
		return 0;
	if (str[offs] == ' ') {
		str[offs] = kLineEnd;
		return 0;
	}
	for (int i = offs + 1; i < length; ++i) {
		if (str[i] == ' ') {
			str[i] = kLineEnd;
			return i - offs;
		}
	}
	return 0;
}

// The result is _talkBuffer itself: it lasts until the next text is prepared, and the caller's own
// string is never altered. A text already in the buffer is not copied, as strcpy must not be given
// overlapping strings. At most 298 characters are accepted; a longer text ends in error().
char *TextDisplayer::preprocessString(const char *str) {
	if (str != _talkBuffer) {
		if (strlen(str) >= sizeof(_talkBuffer) - 1)
			error("Assertion failed strlen(str) < sizeof(_talkBuffer) - 1 (engines/kyra/text, %d)", __LINE__);
		strcpy(_talkBuffer, str);
	}
	char *text = _talkBuffer;
	// A text that brings its own breaks, or got them in an earlier call, keeps that layout.
	if (strchr(text, kLineEnd))
		return text;
	TalkFontScope font(_screen, _fontScopeDepth);
	const int width = _screen->getTextWidth(text);
	// Up to 176 pixels stay on one line, up to 352 are split near the half, and more is split in
	// three. At 420 pixels the first break is sought from about 140 pixels on. It usually lands
	// later than that, so the remainder is measured afresh and halved, which keeps the last two
	// lines about even.
	if (width > kTwoLineWidth) {
		const int n = getCharLength(text, width / 3);
		const int d = dropCRIntoString(text, n);
		char *rest = text + n + d;
		const int restWidth = _screen->getTextWidth(rest);
		dropCRIntoString(rest, getCharLength(rest, restWidth / 2));
	} else if (width > kOneLineWidth) {
		dropCRIntoString(text, getCharLength(text, width / 2));
	}
	return text;
}

// The rows are zeroed first and take at most 78 of their 80 bytes, so each stays terminated;
// further characters of a long line are dropped. Returns the number of lines, which is 1 even for
// an empty text. A third break would need a fourth row and ends in error().
int TextDisplayer::buildMessageSubstrings(const char *str) {
	int currentLine = 0;
	int pos = 0;
	memset(_messageSubstrings, 0, sizeof(_messageSubstrings));
	for (; *str; ++str) {
		if (*str == kLineEnd) {
			if (++currentLine >= TALK_SUBSTRING_NUM)
				error("Assertion failed currentLine < TALK_SUBSTRING_NUM (engines/kyra/text, %d)", __LINE__);
			pos = 0;
			continue;
		}
		if (pos < kMaxLineChars)
			_messageSubstrings[currentLine][pos++] = *str;
	}
	return currentLine + 1;
}

// linesCount is what buildMessageSubstrings returned for the rows now held.
int TextDisplayer::getWidestLineWidth(int linesCount) {
	TalkFontScope font(_screen, _fontScopeDepth);
	int widest = 0;
	for (int i = 0; i < linesCount && i < TALK_SUBSTRING_NUM; ++i)
		widest = MAX(widest, _screen->getTextWidth(_messageSubstrings[i]));
	return widest;
}

// Centres a line of width w on cx, then pushes it into columns 12 to 307. With w = 100, a cx of
// 160 gives x1 = 110, a cx of 290 gives 307 - 100 = 207, and a cx of 30 would give -20 and so
// becomes 12.
void TextDisplayer::calcWidestLineBounds(int &x1, int &x2, int w, int cx) {
	x1 = cx - w / 2;
	if (x1 + w >= kBoxRight + 1)
		x1 = kBoxRight - w;
	else if (x1 <= kBoxLeft - 1)
		x1 = kBoxLeft;
	// A line wider than the screen's box still stays on the screen.
	if (x1 < 0)
		x1 = 0;
	// The span from x1 to x2 is w + 2 pixels wide, so getCenterStringX puts the widest line one
	// pixel in from x1. The background box in placeMessage is widened by the same two pixels.
	x2 = x1 + w + 1;
}

// c1 is loaded as the last of the four text colours, while c0 and c2 go straight to the print
// call.
void TextDisplayer::printText(const char *str, int x, int y, uint8 c0, uint8 c1, uint8 c2, int font) {
	const uint8 colours[] = { 0, 15, 12, c1 };
	_screen->setTextColor(colours, 0, 3);
	TalkFontScope scope(_screen, _fontScopeDepth, font);
	_screen->printText(str, x, y, c0, c2);
}

// Lays the text out again on each call, because the rows are shared and may hold another text by
// now. It leaves _textTop alone, so the text stays in place when waitForChatToFinish prints it
// every frame.
void TextDisplayer::printCharacterText(const char *text, int charNum, int charX) {
	const int lines = buildMessageSubstrings(preprocessString(text));
	int x1, x2;
	calcWidestLineBounds(x1, x2, getWidestLineWidth(lines), charX);
	const uint8 colour = kTalkTextColours[CLIP(charNum, 0, (int)kCharacterCount - 1)];
	for (int i = 0; i < lines; ++i)
		printText(_messageSubstrings[i], getCenterStringX(_messageSubstrings[i], x1, x2), _textTop + i * kLineHeight, colour, 12, 0);
}

// y is the lower edge of the text. Two lines at y = 90 start at row 70; at y = 5 they would start
// at -15 and are moved to 0. The height is stored first because the lower limit of the top row
// depends on it. The box fields set here are what restoreTalkTextMessageBkgd later copies back.
int TextDisplayer::placeMessage(const char *text, int x, int y, int &x1, int &x2) {
	const int lines = buildMessageSubstrings(preprocessString(text));
	_textHeight = (uint16)(kLineHeight * lines);
	// Positions come from the game's data: the lines stay on the screen.
	_textTop = (uint16)CLIP(y - kLineHeight * lines, 0, (int)SCREEN_H - _textHeight);
	const int width = getWidestLineWidth(lines);
	calcWidestLineBounds(x1, x2, width, x);
	_boxX = (uint16)x1;
	_boxWidth = (uint16)MIN(width + 2, (int)SCREEN_W - x1);
	return lines;
}

void TextDisplayer::printTalkTextMessage(const char *text, int x, int y, uint8 color, int srcPage, int dstPage) {
	int x1, x2;
	const int lines = placeMessage(text, x, y, x1, x2);
	// The strip has to be copied before the text is printed, since the text goes onto the same
	// page it is taken from. It keeps its column and only moves to row _bkgdSaveY of dstPage.
	_screen->copyRegion(_boxX, _textTop, _boxX, _bkgdSaveY, _boxWidth, _textHeight, srcPage, dstPage, 0);
	const int previousPage = _screen->setCurPage(srcPage);
	for (int i = 0; i < lines; ++i)
		printText(_messageSubstrings[i], getCenterStringX(_messageSubstrings[i], x1, x2), _textTop + i * kLineHeight, color, 12, 0);
	_screen->setCurPage(previousPage);
	_talkBkgdSaved = true;
}

void TextDisplayer::printIntroTextMessage(const char *text, int x, int y, uint8 col1, uint8 col2, uint8 col3, int dstPage, int font) {
	int x1, x2;
	const int lines = placeMessage(text, x, y, x1, x2);
	const int previousPage = _screen->setCurPage(dstPage);
	for (int i = 0; i < lines; ++i)
		printText(_messageSubstrings[i], getCenterStringX(_messageSubstrings[i], x1, x2), _textTop + i * kLineHeight, col1, col2, col3, font);
	_screen->setCurPage(previousPage);
	_talkBkgdSaved = true;
}

// srcPage is here the page that holds the saved strip, the reverse of printTalkTextMessage. The
// box is that of the last placed message, so the background must come back before another message
// is placed. Clearing the flag makes a second call do nothing.
void TextDisplayer::restoreTalkTextMessageBkgd(int srcPage, int dstPage) {
	if (!_talkBkgdSaved)
		return;
	_talkBkgdSaved = false;
	_screen->copyRegion(_boxX, _bkgdSaveY, _boxX, _textTop, _boxWidth, _textHeight, srcPage, dstPage, 0);
}

} // End of namespace Kyra

namespace Kyra {

namespace {

enum {
	// A palette entry used for the sentence alone: changing it dims the text already on the screen
	// without printing it again.
	kSentenceColour = 255,
	kSentenceFadeSeconds = 15,
	kSentenceBuffer = 500
};

} // End of anonymous namespace

void KyraEngine::drawSentenceCommand(const char *sentence, int color) {
	debugChannel(9, kDebugMain, "KyraEngine::drawSentenceCommand('%s', %i)", sentence, color);
	_screen->hideMouse();
	_screen->fillRect(8, 143, 311, 152, 12);
	if ((int8)color != _sentenceColourMark || _textFadePending) {
		uint8 *palette = _screen->getPalette(0);
		const int index = color & 0xFF;
		// The chosen colour is copied into entry 255, whose three bytes start at 765, and into
		// _sentenceColour, from which updateTextFade counts down.
		for (int i = 0; i < 3; ++i)
			_sentenceColour[i] = palette[kSentenceColour * 3 + i] = palette[index * 3 + i];
		_screen->setScreenPalette(palette);
		_sentenceColourMark = 0;
	}
	_text->printText(sentence, 8, 143, kSentenceColour, 12, 0);
	_screen->showMouse();
	// Each new sentence starts the 15 seconds over and cancels a fade that is due or under way, so
	// it appears at full strength.
	setTextFadeTimerCountdown(kSentenceFadeSeconds);
	_textFadePending = false;
}

// Joins both parts, taking null as empty; whatever passes 499 characters is cut off.
void KyraEngine::updateSentenceCommand(const char *str1, const char *str2, int color) {
	debugChannel(9, kDebugMain, "KyraEngine::updateSentenceCommand('%s', '%s', %d)",
	             str1 ? str1 : "", str2 ? str2 : "", color);
	char sentence[kSentenceBuffer];
	snprintf(sentence, sizeof(sentence), "%s%s", str1 ? str1 : "", str2 ? str2 : "");
	drawSentenceCommand(sentence, color);
	_screen->updateScreen();
}

// Takes one step of the fade per call and does nothing until timerFadeText has set the flag. Each
// channel loses 4, and one at 4 or less goes straight to 0, so the unsigned value cannot wrap: 10
// becomes 6, 2 and then 0.
void KyraEngine::updateTextFade() {
	debugChannel(9, kDebugMain, "KyraEngine::updateTextFade()");
	if (!_textFadePending)
		return;
	bool finished = false;
	for (uint8 &c : _sentenceColour) {
		if (c > 4) {
			c -= 4;
		} else if (c) {
			c = 0;
			finished = true;
		}
	}
	uint8 *palette = _screen->getPalette(0);
	memcpy(palette + kSentenceColour * 3, _sentenceColour, 3);
	_screen->setScreenPalette(palette);
	if (finished) {
		// Entry 255 is now dimmed. A mark of -1 differs from the colours 0 to 254, so the next
		// sentence loads its colour again.
		_sentenceColourMark = -1;
		_textFadePending = false;
	}
}

} // End of namespace Kyra

namespace Kyra {

namespace {

enum {
	kRoomOfTheEnd = 210,
	kPlayerSpecialFrame = 88,
	kPlayerScaledTalkFrame = 7,
	kPlayerTalkFrame = 16,
	kTalkBand = 136
};

// The frame of each character while it speaks.
const uint16 kTalkFrames[5] = { 16, 50, 86, 0, 0 };

} // End of anonymous namespace

// Returns the lowest number among characters 1 to 4 that share the player's scene, or -1 if the
// player is alone. With 2 and 4 present the result is 2.
int KyraEngine::findChatPartner() {
	debugChannel(9, kDebugMain, "KyraEngine::findChatPartner()");
	for (int c = 1; c <= 4; ++c)
		if (_characterList[c].sceneId == _characterList[0].sceneId)
			return c;
	return -1;
}

// There is room for one saved frame only, so each call needs its restorePartnerFrame before the
// next. characterSays calls it before it sets the speaker's talk frame; later, the talk frame
// itself would be saved. Player frame 88 is left as it is, here and in the other chat methods.
void KyraEngine::savePartnerFrame(int partner) {
	debugChannel(9, kDebugMain, "KyraEngine::savePartnerFrame(%d)", partner);
	_chatCharNum = 0;
	if (partner >= 1 && partner <= 4)
		_partnerFrameBackup = _characterList[partner].animFrame;
	if (_characterList[0].animFrame != kPlayerSpecialFrame)
		_characterList[0].animFrame = _scaleMode ? kPlayerScaledTalkFrame : kPlayerTalkFrame;
	_animator->animRefreshNPC(0);
	_animator->updateAllObjectShapes();
}

// Also marks the chat as over: with _chatCharNum at 0xFF, timerUpdateHeadAnims stops moving heads.
void KyraEngine::restorePartnerFrame(int partner) {
	debugChannel(9, kDebugMain, "KyraEngine::restorePartnerFrame(%d)", partner);
	_chatCharNum = 0xFF;
	if (partner >= 1 && partner <= 4) {
		_characterList[partner].animFrame = _partnerFrameBackup;
		_animator->animRefreshNPC(partner);
	}
	if (_characterList[0].animFrame != kPlayerSpecialFrame)
		_characterList[0].animFrame = 7;
	_animator->animRefreshNPC(0);
	_animator->updateAllObjectShapes();
}

// The result tells whether this call opened the chat, which is so only if _chatCharNum was 0xFF.
// endCharacterChat receives it and resets the player only then, so a speech within a running chat
// does not close that chat.
bool KyraEngine::initCharacterChat(int8 charNum) {
	debugChannel(9, kDebugMain, "KyraEngine::initCharacterChat(%d)", charNum);
	bool began = false;
	if (_chatCharNum == 0xFF) {
		_chatCharNum = 0;
		if (_characterList[0].animFrame != kPlayerSpecialFrame)
			_characterList[0].animFrame = _scaleMode ? kPlayerScaledTalkFrame : kPlayerTalkFrame;
		began = true;
		_animator->animRefreshNPC(0);
		_animator->updateAllObjectShapes();
	}
	_animator->flagAllObjectsForBkgdChange();
	_animator->restoreAllObjectBackground();
	if (charNum > 4 && charNum < 11)
		warning("STUB: initCharacterChat() for high charnums");
	_animator->flagAllObjectsForRefresh();
	_animator->flagAllObjectsForBkgdChange();
	_animator->preserveAnyChangedBackgrounds();
	_speakerCharNum = charNum;
	return began;
}

void KyraEngine::endCharacterChat(int8 charNum, int16 convoInitialized) {
	debugChannel(9, kDebugMain, "KyraEngine::endCharacterChat(%d, %d)", charNum, convoInitialized);
	_speakerCharNum = -1;
	if (charNum > 4 && charNum < 11)
		warning("STUB: endCharacterChat() for high charnums");
	if (convoInitialized) {
		_chatCharNum = 0xFF;
		if (_characterList[0].animFrame != kPlayerSpecialFrame)
			_characterList[0].animFrame = 7;
		_animator->animRefreshNPC(0);
		_animator->updateAllObjectShapes();
	}
}

// chatDuration is in ticks, and -1 sets no time limit, so that a click, the '.' key or quitting
// ends the wait. The loop stands in for the main loop meanwhile: it runs the timers, scene
// animations and sentence fade itself.
void KyraEngine::waitForChatToFinish(int vocFile, int16 chatDuration, const char *chatStr, uint8 charNum) {
	debugChannel(9, kDebugMain, "KyraEngine::waitForChatToFinish(%d, %d, '%s', %d)",
	             vocFile, chatDuration, chatStr ? chatStr : "", charNum);
	const bool show = textEnabled();
	// The head moves for eight ticks per character, so 40 characters give 320 ticks, whatever the
	// duration of the text.
	const uint32 headStop = _system->getMillis() + 8 * (uint32)strlen(chatStr) * _tickMillis;
	// A release without speech has nothing to listen to: its texts are
	// timed as for a player who reads, whatever the voice setting says.
	if ((_voiceSetting == 0 || !_flags.speech) && chatDuration != -1) {
		// Setting 0 doubles the time, 2 quarters it and 3 removes the limit. A text of 360 ticks
		// then lasts 720 or 90 ticks, or until the player ends it.
		switch (_textSpeedSetting) {
		case 0: chatDuration *= 2; break;
		case 2: chatDuration /= 4; break;
		case 3: chatDuration = -1; break;
		default: break;
		}
	}
	if (chatDuration != -1)
		chatDuration = (int16)(chatDuration * _tickMillis);
	if (vocFile != -1) {
		snd_voiceWaitForFinish(true);
		snd_playVoiceFile(vocFile);
	}
	// updateGameTimers runs inside the loop, so without this a special form could end or the
	// amulet could glow in the middle of the speech.
	disableTimer(kTimerSpecialForm1);
	disableTimer(kTimerSpecialForm2);
	disableTimer(kTimerAmulet);
	const uint32 start = _system->getMillis();
	bool headStopped = false;
	bool leave = false;
	while (!leave && !_quitRequested) {
		const uint32 frameStart = _system->getMillis();
		if (inFinalScene() && seq_playEnd())
			break;
		// Happens once per speech: the timer is stopped first so that it cannot replace frame 4,
		// at which the head is held.
		if (!headStopped && frameStart > headStop) {
			headStopped = true;
			disableTimer(kTimerHeadAnims);
			_headFrame = 4;
			_animator->animRefreshNPC(0);
			if (_chatCharNum != 0xFF)
				_animator->animRefreshNPC(_chatCharNum);
		}
		updateGameTimers();
		_sprites->updateSceneAnims();
		_animator->restoreAllObjectBackground();
		_animator->preserveAnyChangedBackgrounds();
		_animator->prepDrawAllObjects();
		// The objects have just been drawn again on page 2, so the text is printed anew in each
		// frame and after them, to lie on top.
		if (show) {
			const int previousPage = _screen->setCurPage(2);
			_text->printCharacterText(chatStr, charNum, _characterList[charNum].x1);
			_screen->setCurPage(previousPage);
			_animator->_updateScreen = true;
		}
		_animator->copyChangedObjectsForward(false);
		updateTextFade();
		if (chatDuration != -1 && (int16)(_system->getMillis() - start) > chatDuration && (!show || !snd_voiceIsPlaying()))
			leave = true;

		const uint32 frameEnd = frameStart + _tickMillis;
		// Uses up the rest of the tick. Waiting events are all taken before any sleep, because
		// continue goes back to the poll.
		while (_system->getMillis() < frameEnd) {
			Common::Event event;
			if (_eventManager->pollEvent(event)) {
				if (event.type == Common::kEventLeftButtonDown) {
					leave = true;
				} else if (event.type == Common::kEventQuit) {
					quitGame();
					leave = true;
				} else if (event.type == Common::kEventKeyDown && event.kbd.ascii == '.') {
					_skipRequested = true;
				}
				continue;
			}
			// The last 9 ms are spent polling, so the frame ends on its
			// tick rather than up to 10 ms after it.
			if (frameEnd - _system->getMillis() > 9) {
				_system->delayMillis(10);
				_system->updateScreen();
			}
		}
		// The flag is not cleared here, so if it is still set at the next speech, that one ends
		// after a single frame.
		if (_skipRequested)
			leave = true;
	}
	snd_voiceWaitForFinish(true);
	snd_stopVoice();
	enableTimer(kTimerSpecialForm1);
	enableTimer(kTimerHeadAnims);
	enableTimer(kTimerSpecialForm2);
	enableTimer(kTimerAmulet);
}

// Shows and speaks one text, returning only when it is over. A chatDuration of -2 derives the time
// from the text and -1 sets no limit. Numbers outside the character list are ignored.
void KyraEngine::characterSays(int vocFile, const char *chatStr, int8 charNum, int8 chatDuration) {
	debugChannel(9, kDebugMain, "KyraEngine::characterSays(%d, '%s', %i, %d)", vocFile, chatStr, charNum, chatDuration);
	if (_characterList[0].sceneId == kRoomOfTheEnd || charNum < 0 || charNum >= kCharacterCount)
		return;
	const bool began = initCharacterChat(charNum);
	const int partner = findChatPartner();
	if (partner >= 0)
		savePartnerFrame(partner);
	// Characters 0 to 4 have a talk frame; the others speak without a change of frame.
	if (charNum <= 4) {
		_characterList[charNum].animFrame = kTalkFrames[charNum];
		_speakerCharNum = charNum;
		_chatCharNum = (uint8)charNum;
		_animator->animRefreshNPC(charNum);
	}

	const int lines = _text->buildMessageSubstrings(_text->preprocessString(chatStr));
	const Character &ch = _characterList[charNum];
	// Puts the text above the speaker's head, whose height is scaled by the row of the feet in
	// 256ths. With y1 = 120, height 48, scale 256 and two lines, y is 120 - 48 - 8 - 20 = 44.
	int y = ch.y1 - (ch.height * _scaleTable[CLIP<int>(ch.y1, 0, kScaleTableSize - 1)]) / 256 - 8 - 10 * lines;
	// At the upper limit of 100, three lines end before row 130 and stay clear of the band at row
	// 136, where the background is kept.
	y = CLIP(y, 11, 100);
	_text->_textTop = (uint16)y;
	_text->_textHeight = (uint16)(10 * lines);

	const bool show = textEnabled();
	if (show) {
		_animator->restoreAllObjectBackground();
		// Saves columns 12 to 307 within page 2. The objects are taken off first, so the strip
		// holds the bare room and not a figure that will have moved by the end.
		_screen->copyRegion(12, _text->_textTop, 12, kTalkBand, 296, _text->_textHeight, 2, 2, 0);
		_screen->hideMouse();
		_text->printCharacterText(chatStr, charNum, ch.x1);
		_screen->showMouse();
	}
	int16 duration = chatDuration;
	// Nine ticks per character: 40 characters stay for 360 ticks.
	if (chatDuration == -2)
		duration = (int16)(strlen(chatStr) * 9);
	waitForChatToFinish(speechEnabled() ? vocFile : -1, duration, chatStr, (uint8)charNum);
	if (show) {
		// The strip goes back while the objects are off the page; their backgrounds are then saved
		// and they are drawn again. Only after that does the area go to page 0, so the text
		// vanishes in one step.
		_animator->restoreAllObjectBackground();
		_screen->copyRegion(12, kTalkBand, 12, _text->_textTop, 296, _text->_textHeight, 2, 2, 0);
		_animator->preserveAllBackgrounds();
		_animator->prepDrawAllObjects();
		_screen->hideMouse();
		_screen->copyRegion(12, _text->_textTop, 12, _text->_textTop, 296, _text->_textHeight, 2, 0, 0);
		_screen->showMouse();
		_animator->flagAllObjectsForRefresh();
		_animator->copyChangedObjectsForward(false);
	}
	if (partner >= 0)
		restorePartnerFrame(partner);
	endCharacterChat(charNum, began);
}

} // End of namespace Kyra
