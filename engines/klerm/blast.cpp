// Blast objects and blast texts of versions 6 to 8: images and texts drawn
// once over the finished frame and removed before the next; and the
// subtitle queue of versions 7 and 8, turned into blast texts every frame.

#include "common/config-manager.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/bomp.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

namespace {

// Objects below this number are actors, never blasted.
const int kFirstBlastObject = 30;
// Text bytes of a blast text that are not drawn: a line break of the
// scripts' texts and the escape byte.
const byte kBlastTextNewLine = 10, kBlastTextSkipped = 11, kBlastTextEscape = 255;
// In drawBomp a scale of 255 turns scaling off for that axis, so this value stands for full size.
const int kUnscaled = 255;

} // End of anonymous namespace

// Only records the object. Nothing is drawn until drawBlastObjects walks the queue, and
// removeBlastObjects later empties it. A full queue or an object without an index is fatal.
void KlermEngine_v6::enqueueObject(int obj, int x, int y, int width, int height, int scaleX, int scaleY, int image,
                                   int mode) {
	if (_blastObjectQueuePos >= kBlastObjects)
		error("enqueueObject: overflow");
	const int idx = getObjectIndex(obj);
	if (idx < 0)
		error("Assertion failed idx >= 0 (%s, %d)", __FILE__, __LINE__);
	BlastObject &bo = _blastObjectQueue[_blastObjectQueuePos++];
	bo.number = (uint16)obj;
	// The y given counts from the top of the visible part, while the queue holds lines of the
	// virtual screen: y 30 with _screenTop 20 is stored as 50.
	bo.rect.top = (int16)(y + _screenTop);
	bo.rect.left = (int16)x;
	// A height or width of 0 means the object's own size. This rectangle is also what
	// removeBlastObjects restores, so it must cover what gets drawn.
	bo.rect.bottom = (int16)(bo.rect.top + (height ? height : _objs[idx].height));
	bo.rect.right = (int16)(x + (width ? width : _objs[idx].width));
	bo.scaleX = (uint16)scaleX;
	bo.scaleY = (uint16)scaleY;
	bo.image = (uint16)image;
	bo.mode = (uint16)mode;
}

void KlermEngine_v6::drawBlastObjects() {
	for (int i = 0; i < _blastObjectQueuePos; i++)
		drawBlastObject(_blastObjectQueue[i]);
}

// Finds the pixel lines of the object's image, which versions 8 and 6 to 7 store differently, and
// draws them with drawBomp straight into the main virtual screen.
void KlermEngine_v6::drawBlastObject(const BlastObject &bo) {
	checkRange(kFirstBlastObject, bo.number, _numGlobalObjects - 1, "blast object");
	const int idx = getObjectIndex(bo.number);
	if (idx < 0)
		error("drawBlastObject: getObjectIndex on BlastObject %d failed", bo.number);
	const byte *obim = getObjectImageBlock(_objs[idx]);
	if (!obim)
		error("BlastObject object %d image not found", bo.number);
	const byte *img = getObjectImage(obim, bo.image);
	const byte *pixels;
	uint32 available;
	int width, height;
	if (_game.version == 8) {
		if (!img)
			error("BlastObject object %d image not found", bo.number);
		// The image block holds a 32-bit width and height, then the lines.
		const uint32 size = READ_BE_UINT32(img + 4) - kBlockHeaderSize;
		const byte *data = img + kBlockHeaderSize;
		if (size < 8)
			error("object %d is not a blast object", bo.number);
		width = (int32)READ_LE_UINT32(data);
		height = (int32)READ_LE_UINT32(data + 4);
		pixels = data + 8;
		available = size - 8;
	} else {
		// Before version 8 a missing image state falls back to image 1; in version 8 it is fatal.
		if (!img)
			img = getObjectImage(obim, 1);
		const byte *bomp = img ? findResourceData(MKTAG('B', 'O', 'M', 'P'), img) : 0;
		if (!bomp || getResourceDataSize(bomp) < 10)
			error("object %d is not a blast object", bo.number);
		// The block has its width at byte 2 and its height at byte 4, and the coded lines start at
		// byte 10. That is why a block shorter than 10 bytes is refused above.
		width = READ_LE_UINT16(bomp + 2);
		height = READ_LE_UINT16(bomp + 4);
		pixels = bomp + 10;
		available = getResourceDataSize(bomp) - 10;
	}

	VirtScreen &vs = _virtScreens[kMainVirtScreen];
	BompDrawParams p;
	// Clearing the parameters matters: a null maskPtr means no actor or scenery mask cuts the
	// image, a null actorPalette means no remapping, and mirror stays off.
	memset(&p, 0, sizeof(p));
	p.dst = vs.getPixels(0, 0);
	p.dstWidth = vs.w;
	p.dstHeight = vs.h;
	p.dstPitch = vs.pitch;
	p.x = bo.rect.left;
	p.y = bo.rect.top;
	p.src = pixels;
	// The size lets drawBomp stop at the end of the block when the lines are fewer than the height
	// promises.
	p.srcSize = available;
	p.srcWidth = width;
	p.srcHeight = height;
	p.scaleX = (byte)bo.scaleX;
	p.scaleY = (byte)bo.scaleY;
	// A scaled object is drawn plain, whatever mode it was queued with. Unscaled, the mode reaches
	// bompWriteLine, which knows 0, 1 and 3 and treats any other as fatal.
	p.shadowMode = (bo.scaleX == kUnscaled && bo.scaleY == kUnscaled) ? bo.mode : 0;
	p.shadowPalette = _shadowPalette;
	drawBomp(p);
	markRectAsDirty(kMainVirtScreen, bo.rect.left, bo.rect.left + width, bo.rect.top, bo.rect.top + height);
}

// Restores the background strip by strip, marks it dirty so that the next update shows it, and
// then empties the queue. It must run after the frame has been output, or the objects would never
// be seen.
void KlermEngine_v6::removeBlastObjects() {
	VirtScreen &vs = _virtScreens[kMainVirtScreen];
	for (int i = 0; i < _blastObjectQueuePos; i++) {
		Common::Rect r = _blastObjectQueue[i].rect;
		r.clip(Common::Rect(vs.w, vs.h));
		if (r.isEmpty())
			continue;
		const int first = MAX(0, (int)r.left / 8);
		// Strips are 8 pixels wide and the scroll remainder can push the right edge into the next
		// one. With left 12, right 40 and no remainder, strips 1 to 5 are reset; as the right edge
		// is exclusive, the last may be one more than needed.
		const int last = MIN((int)_gdi->_numStrips - 1, (r.right + (vs.xstart & 7)) / 8);
		for (int strip = first; strip <= last; strip++)
			_gdi->resetBackground(r.top, r.bottom, strip);
		markRectAsDirty(kMainVirtScreen, r.left, r.right, r.top, r.bottom, USAGE_BIT_RESTORED);
	}
	_blastObjectQueuePos = 0;
}

// Forgets the queued objects without restoring any background, unlike removeBlastObjects.
void KlermEngine_v6::clearDrawQueues() {
	KlermEngine::clearDrawQueues();
	_blastObjectQueuePos = 0;
}

void KlermEngine_v6::enqueueBlastText(const byte *msg, int x, int y, int color, int charset, bool center) {
	if (_blastTextQueuePos >= kBlastTexts)
		error("Assertion failed _blastTextQueuePos <= ARRAYSIZE(_blastTextQueue) (%s, %d)", __FILE__, __LINE__);
	BlastText &bt = _blastTextQueue[_blastTextQueuePos++];
	// The message is converted into the entry's own buffer now, so the caller may reuse its text
	// before the frame is drawn.
	convertMessageToString(msg, bt.text, sizeof(bt.text));
	bt.xpos = (int16)x;
	bt.ypos = (int16)y;
	bt.color = (byte)color;
	bt.charset = (byte)charset;
	bt.center = center;
}

// Prints each queued text line by line and stores the area it covered, which clearBlastTexts needs
// to take it off again.
void KlermEngine_v6::drawBlastTexts() {
	CharsetRenderer *cr = _charsetRenderer;
	for (int i = 0; i < _blastTextQueuePos; i++) {
		BlastText &bt = _blastTextQueue[i];
		const byte *end = bt.text + sizeof(bt.text);
		cr->_top = _screenTop + bt.ypos;
		cr->_right = _screenWidth - 1;
		cr->_center = bt.center;
		cr->setColor(bt.color);
		cr->_ignoreOffsetX = cr->_firstChar = true;
		cr->setCurID(bt.charset);
		const byte *p = bt.text;
		for (;;) {
			cr->_left = bt.xpos;
			// Each line is centred on its own around xpos, but never starts left of the screen:
			// xpos 160 and width 100 give 110, while width 400 would give -40 and becomes 0.
			if (bt.center) {
				cr->_left -= cr->getStringWidth(0, p) / 2;
				if (cr->_left < 0)
					cr->_left = 0;
			}
			int c = 0;
			while (p < end && (c = *p++) != 0 && c != kBlastTextNewLine) {
				if (c == kBlastTextSkipped)
					continue;
				// The byte after an escape is printed as a character even if it equals one of the
				// control bytes, and an escape at the very end of the buffer prints nothing.
				if (c == kBlastTextEscape) {
					if (p >= end)
						break;
					c = *p++;
				}
				if (c >= 128 && _cjkMode) {
					int length;
					// p already stands behind the character's first byte, so the lookup starts at
					// p - 1 and only the remaining length - 1 bytes are skipped.
					c = textCharacterAt(p - 1, end, &length);
					p += length - 1;
				}
				cr->printChar(c, true);
			}
			cr->_top += cr->getFontHeight();
			// c still holds the byte that ended the line: a line break goes round again one font
			// height lower, a zero or the end of the buffer finishes the text.
			if (c != kBlastTextNewLine || p >= end)
				break;
		}
		bt.rect = cr->_textBounds;
	}
}

void KlermEngine_v6::clearBlastTexts() {
	for (int i = 0; i < _blastTextQueuePos; i++) {
		const Common::Rect &r = _blastTextQueue[i].rect;
		restoreBackground(r.left, r.top, r.right, r.bottom, 0);
	}
	_blastTextQueuePos = 0;
}

// The blasts live in the virtual screen only during this call: they are drawn into it, the base
// class outputs the dirty parts, and then the background is put back. Changing this order would
// hide them or leave them behind in the next frame.
void KlermEngine_v6::drawDirtyScreenParts() {
	// Whatever is drawn last lies on top, so a value of 1 puts the objects above the texts. Before
	// version 7 the variable is not read.
	if (_game.version >= 7 && VAR(VAR_BLAST_ABOVE_TEXT) == 1) {
		drawBlastTexts();
		drawBlastObjects();
	} else {
		drawBlastObjects();
		drawBlastTexts();
	}
	// Version 8 draws the actors of a layer below 0 over the blasts.
	if (_game.version == 8)
		drawUpperLayerActors();
	KlermEngine::drawDirtyScreenParts();
	clearBlastTexts();
	removeBlastObjects();
}

// A text verb is not drawn here but queued as a blast text, so it has to be queued again for every
// frame in which it is to be seen. The verb's rectangle is recomputed from the text on the way.
void KlermEngine_v7::drawVerb(int slot, int highlighted) {
	if (!slot)
		return;
	VerbSlot &vs = _verbs[slot];
	if (vs.saveId || !vs.mode || !vs.verbId)
		return;
	if (vs.type == kImageVerbType) {
		drawVerbImage(slot, vs.rect.left, vs.rect.top);
		return;
	}
	const byte color = verbColor(vs, highlighted);
	const byte *name = getResourceAddress(rtVerb, slot);
	if (!name)
		return;
	byte text[kTranslationBufferSize];
	const int length = convertMessageToString(name, text, sizeof(text));
	// Leading escapes of four bytes name no characters.
	int start = 0;
	while (start + 4 <= length && text[start] == 0xFF)
		start += 4;
	const byte *msg = text + start;

	const int oldCharset = _charsetRenderer->getCurID();
	_charsetRenderer->setCurID(vs.charset);
	// A text's width is the sum of its characters' widths; a cut piece is
	// measured the same way.
	auto sumOfWidths = [&](const byte *p) {
		int sum = 0;
		for (; *p; p++)
			sum += _charsetRenderer->getCharWidth(*p);
		return sum;
	};
	const int width = sumOfWidths(msg);
	int height = 0;
	for (const byte *p = msg; *p; p++)
		height = MAX(height, _charsetRenderer->getCharHeight(*p));
	vs.rect.right = vs.rect.left + width;
	vs.rect.bottom = vs.rect.top + height;
	vs.oldRect = vs.rect;

	bool queued = false;
	// Only version 8 breaks a verb's text. On a screen 640 wide, a verb at left 400 has 240
	// pixels, so a text of 300 is split.
	if (_game.version == 8 && width > _screenWidth - vs.rect.left) {
		// The longest start that fits ends at a blank; the rest goes on the
		// next line.
		byte line[kTranslationBufferSize];
		memcpy(line, msg, strlen((const char *)msg) + 1);
		// Searching from the end makes the first piece that fits the longest one. The cuts are
		// made in the copy, so msg stays whole and its rest can be queued from behind the blank.
		for (int cut = (int)strlen((const char *)line) - 1; cut >= 0; cut--) {
			if (line[cut] != ' ')
				continue;
			line[cut] = 0;
			if (sumOfWidths(line) <= _screenWidth - vs.rect.left) {
				enqueueBlastText(line, vs.rect.left, vs.rect.top, color, vs.charset, vs.centered != 0);
				enqueueBlastText(msg + cut + 1, vs.rect.left, vs.rect.top + _verbLineSpacing, color, vs.charset,
				                 vs.centered != 0);
				// The verb's area grows by the second line, while oldRect keeps the area of one
				// line.
				vs.rect.bottom += _verbLineSpacing;
				queued = true;
				break;
			}
		}
		if (!queued) {
			enqueueBlastText(line, vs.rect.left, vs.rect.top, color, vs.charset, vs.centered != 0);
			queued = true;
		}
	}
	if (!queued)
		enqueueBlastText(msg, vs.rect.left, vs.rect.top, color, vs.charset, vs.centered != 0);
	// Font 0 of version 8 is a font like the others; the classic renderer
	// of version 7 counts its charsets from 1, and its 0 is the renderer
	// before its first, which has none to select.
	if (oldCharset != vs.charset && (oldCharset > 0 || _game.version == 8))
		_charsetRenderer->setCurID(oldCharset);
}

void KlermEngine_v8::handleSaveLoadRequest() {
	KlermEngine::handleSaveLoadRequest();
	// Version 8 leaves no blast object of the frame before a save or load.
	removeBlastObjects();
}

// Prepares a spoken line: text, voice, talker and colour first, then the state that lets CHARSET_1
// lay it out at once.
void KlermEngine_v7::actorTalk(const byte *msg) {
	convertMessageToString(msg, _charsetBuffer, sizeof(_charsetBuffer));
	playSpeech(_lastStringTag);
	if (_game.version == 8 ? VAR(VAR_HAVE_MSG) != 0 : !_keepText)
		stopTalk();
	if (_printActor == kNarrator) {
		setTalkingActor(kNarrator);
		_charsetColor = _textSlots[0].color;
	} else {
		Actor *a = derefActor(_printActor, "actorTalk");
		setTalkingActor(a->_actorNum);
		if (!_textSlots[0].noTalkAnim)
			a->runActorTalkScript(a->_talkStartAnim);
		_charsetColor = a->_speechColor;
	}
	// CHARSET_1 returns early when _haveMsg is 0 or _talkDelay is not, and reads from
	// _charsetBufPos, so all three must be set before it is called.
	_charsetBufPos = 0;
	_talkDelay = 0;
	_haveMsg = 1;
	if (_game.version == 7)
		VAR(VAR_HAVE_MSG) = 0xFF;
	_haveActorSpeechMsg = true;
	if (_game.version == 8) {
		// Version 8 wraps its talk text and tells the scripts whether the
		// line animates its speaker.
		const bool wrapping = _textSlots[0].wrapping;
		_textSlots[0].wrapping = true;
		CHARSET_1();
		// Set only after the call, because CHARSET_1 lays out no text while this variable is
		// nonzero.
		VAR(VAR_HAVE_MSG) = _textSlots[0].noTalkAnim ? 2 : 1;
		_textSlots[0].wrapping = wrapping;
		return;
	}
	CHARSET_1();
}

void KlermEngine_v7::addSubtitleToQueue(const byte *text, const Common::Point &pos, byte color, byte charset) {
	// An empty text or a single blank takes no place in the queue.
	if (!text[0] || (text[0] == ' ' && !text[1]))
		return;
	if (_subtitleQueuePos >= kSubtitleLines)
		error("Assertion failed _subtitleQueuePos < ARRAYSIZE(_subtitleQueue) (%s, %d)", __FILE__, __LINE__);
	SubtitleEntry &st = _subtitleQueue[_subtitleQueuePos++];
	// A text longer than the entry is cut, leaving room for the terminating zero.
	const size_t length = strnlen((const char *)text, sizeof(st.text) - 1);
	memcpy(st.text, text, length);
	st.text[length] = 0;
	st.xpos = (int16)pos.x;
	st.ypos = (int16)pos.y;
	st.color = color;
	st.charset = charset;
}

void KlermEngine_v7::clearSubtitleQueue() {
	memset(_subtitleQueue, 0, sizeof(_subtitleQueue));
	_subtitleQueuePos = 0;
}

// The entries stay in the queue, so each call turns them into blast texts again, which last one
// frame. They disappear only through clearSubtitleQueue.
void KlermEngine_v7::processSubtitleQueue() {
	for (int i = 0; i < _subtitleQueuePos; i++) {
		const SubtitleEntry &st = _subtitleQueue[i];
		if (Common::ConfigManager::instance().getBool("subtitles") && VAR(VAR_VOICE_MODE))
			enqueueBlastText(st.text, st.xpos, st.ypos, st.color, st.charset, false);
	}
}

namespace {

// Version 8's talk text: the lines of one message, the screen margin they
// keep and the buffer they are laid out in.
const int kV8TalkLines = 10, kV8TalkMargin = 10, kV8LineBufferSize = 2048;
// Twice kV8TalkMargin, one margin for each side of the screen.
const int kV8WrapMargin = 20;
const int kV8BlastTextSlot = 4;

} // End of anonymous namespace

// Texts of this one slot go straight to the blast queue and so last a single frame; the other
// slots take the base class's way.
void KlermEngine_v8::printString(int m, const byte *msg) {
	if (m != kV8BlastTextSlot) {
		KlermEngine::printString(m, msg);
		return;
	}
	const TextSlot &slot = _textSlots[kV8BlastTextSlot];
	enqueueBlastText(msg, slot.xpos, slot.ypos, slot.color, slot.charset, slot.center);
}

// Called repeatedly while a message is up. Each call shows the queued subtitles again, but the
// message is laid out only once; later calls stop at the running talk delay, and then at
// VAR_HAVE_MSG, where the talk is ended. Freshly laid out lines are therefore shown from the next
// call on.
void KlermEngine_v8::CHARSET_1() {
	processSubtitleQueue();
	if (!_haveMsg)
		return;
	const int talker = getTalkingActor();
	Actor *a = talker != kNarrator ? derefActorSafe(talker, "CHARSET_1") : 0;
	TextSlot &slot = _textSlots[0];
	const TextSlot kept = slot;
	if (a && slot.overhead) {
		slot.xpos = a->_position.x - _virtScreens[kMainVirtScreen].xstart;
		int s = a->_scaleH * a->_speechOffsetX / 255;
		// The offset ends up halfway between its scaled and its full value, so text moves less
		// than the actor shrinks. Offset 40 at scale 127 gives s = 19 and adds 19 + 21 / 2 = 29;
		// at scale 255 it adds the full 40.
		slot.xpos += s + (a->_speechOffsetX - s) / 2;
		slot.ypos = a->_position.y - a->_elevation - _screenTop;
		s = a->_scaleV * a->_speechOffsetY / 255;
		slot.ypos += s + (a->_speechOffsetY - s) / 2;
	}
	_charsetRenderer->setColor(_charsetColor);
	_charsetRenderer->setCurID(a && a->_charsetNum ? a->_charsetNum : slot.charset);
	if (_talkDelay)
		return;
	// The delay has run out here, but a line whose speech is still playing stays until the voice
	// ends.
	if (VAR(VAR_HAVE_MSG)) {
		if (!(_sound && (_sound->_voiceFlags & Sound::kSpeechPlaying)))
			stopTalk();
		return;
	}
	if (a && !slot.noTalkAnim)
		a->runActorTalkScript(a->_talkStartAnim);
	// With _keepText set, the lines already queued stay and the new ones join them.
	if (!_keepText) {
		clearSubtitleQueue();
		_nextLeft = slot.xpos;
		_nextTop = slot.ypos + _screenTop;
	}
	_charsetRenderer->_ignoreOffsetX = _charsetRenderer->_firstChar = !_keepText;
	// The time grows with the bytes still to be read: a default of 60 and 4 per byte give 100 for
	// ten bytes.
	_talkDelay = VAR(VAR_DEFAULT_TALK_DELAY);
	for (int i = _charsetBufPos; i < kCharsetBufferSize && _charsetBuffer[i]; i++)
		_talkDelay += VAR(VAR_CHARINC);

	// The message's lines, each zero-terminated in the line buffer.
	byte lines[kV8LineBufferSize];
	int lineStart[kV8TalkLines], lineWidth[kV8TalkLines];
	int count = 0, used = 0, start = 0, maxWidth = 0;
	const bool wrapping = slot.wrapping;
	if (wrapping)
		_charsetRenderer->insertLineBreaks(0, _charsetBuffer, _charsetBufPos, _screenWidth - kV8WrapMargin);
	int y = slot.ypos;
	if (!wrapping && y < kV8TalkMargin)
		y = kV8TalkMargin;
	int c;
	while (handleNextCharsetCode(a, &c)) {
		if (c != 0 && c != 13) {
			// A message that outgrows the buffer is cut.
			if (used < kV8LineBufferSize - 1)
				lines[used++] = (byte)c;
			continue;
		}
		lines[used] = 0;
		const byte *line = lines + start;
		if (wrapping) {
			if (count >= kV8TalkLines)
				error("Assertion failed count < 10 (%s, %d)", __FILE__, __LINE__);
			lineStart[count] = start;
			lineWidth[count] = _charsetRenderer->getStringWidth(0, line);
			maxWidth = MAX(maxWidth, lineWidth[count]);
			count++;
			// Steps over the zero so the next line starts behind it. The lines must all stay in
			// the buffer, since they are queued only after the widest is known.
			if (used < kV8LineBufferSize - 1)
				used++;
			start = used;
		} else {
			int x = slot.xpos;
			if (slot.center)
				x -= _charsetRenderer->getStringWidth(0, line) / 2;
			if (x < kV8TalkMargin)
				x = kV8TalkMargin;
			if (y < _screenHeight - kV8TalkMargin) {
				addSubtitleToQueue(line, Common::Point(x, y), _charsetColor, (byte)_charsetRenderer->getCurID());
				y += _charsetRenderer->getFontHeight();
			}
			// addSubtitleToQueue has copied the line, so the buffer can be used from its start
			// again.
			used = start = 0;
		}
		if (c == 0)
			break;
	}
	if (wrapping) {
		// A charset code inside the message has changed the renderer by
		// now: the block is measured and queued in the charset it ends in.
		const int fontHeight = _charsetRenderer->getFontHeight();
		// The block counts half a line extra below its text. Three lines of height 16 need 56
		// pixels, so on a screen 480 high the block starts no lower than 414.
		const int h = count * fontHeight + fontHeight / 2;
		if (y + h > _screenHeight - kV8TalkMargin)
			y = _screenHeight - kV8TalkMargin - h;
		// Checked after the bottom edge so that the top margin wins: a block too tall for the
		// screen starts at 10 and loses its last lines below.
		if (y < kV8TalkMargin)
			y = kV8TalkMargin;
		for (int i = 0; i < count; i++) {
			int x = slot.xpos;
			if (slot.center) {
				// The widest line decides how far the whole block moves, which keeps the lines on
				// one centre. On a screen 640 wide, centre 600 with a widest line of 300 moves to
				// 480, and a line of 200 then starts at 380.
				if (x + maxWidth / 2 > _screenWidth - kV8TalkMargin)
					x = _screenWidth - kV8TalkMargin - maxWidth / 2;
				if (x - maxWidth / 2 < kV8TalkMargin)
					x = kV8TalkMargin + maxWidth / 2;
				x -= lineWidth[i] / 2;
			} else {
				if (x + maxWidth > _screenWidth - kV8TalkMargin)
					x = _screenWidth - kV8TalkMargin - maxWidth;
				if (x < kV8TalkMargin)
					x = kV8TalkMargin;
			}
			if (y < _screenHeight - kV8TalkMargin)
				addSubtitleToQueue(lines + lineStart[i], Common::Point(x, y), _charsetColor, (byte)_charsetRenderer->getCurID());
			y += fontHeight;
		}
	}
	slot = kept;
	_keepText = false;
	// Any nonzero value keeps later calls going past the first test, so that they can reach the
	// check that ends the talk.
	_haveMsg = 2;
}

} // End of namespace Klerm
