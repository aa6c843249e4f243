// Cutscenes: DXA movies, or the subtitles and speech alone when the movie
// file is not there, with their sounds and the palette around them.

#include "engines/sword2/animation.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "common/events.h"
#include "common/file.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/maketext.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "sound/audiostream.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

// The frame count given here, not the movie file, sets how long play() runs, and the flag marks a
// seamless movie. The table is searched by name, so a movie missing from it makes load() fail.
const MovieInfo kMovies[] = {
	{ "carib", 222, false },  { "escape", 187, false }, { "eye", 248, false },     { "finale", 1485, false },
	{ "guard", 75, false },   { "intro", 1800, false }, { "jungle", 186, false },  { "museum", 167, false },
	{ "pablo", 75, false },   { "pyramid", 60, false }, { "quaram", 184, false },  { "river", 656, false },
	{ "sailing", 138, false }, { "shaman", 788, true }, { "stone1", 34, true },    { "stone2", 282, false },
	{ "stone3", 65, true },   { "demo", 60, false },    { "enddemo", 110, false },
};

// The largest uint32, which a frame number does not reach. Movies of 60 frames or fewer, such as
// "pyramid", keep it and so get no lead-out sound.
const uint32 kNoLeadOut = 0xffffffff;
const uint32 kLeadOutFrames = 60;
// 1000 / 12 rounded down. The waits driven by the background sound use 12 frames a second directly
// instead.
const uint32 kFrameMs = 83;
const int kMaxSkippedFrames = 10;
const uint16 kSubtitleWidth = 600;
const uint8 kSubtitlePen = 255, kSubtitleBorder = 1;
const uint8 kNoticePen = 255, kNoticeBorder = 194;
const int kEscape = 27;
// The DXA player's subtitles end 20 rows above the bottom band.
const int kSubtitleTextBase = 420;

const char *const kEnglishNotice =
    "Cutscene - Narration Only: Press ESC to exit, or visit www.zivezez.org to download cutscene videos";
// The Russian notice, one byte a character as the game's font has them.
const char *const kRussianNotice = "Po\xe4uk - to\xe4\xe5ko pev\xe5: hagmute k\xe4" "abuwy Ucke\xe3n, u\xe4u nocetute ca\xe3t "
                                   "npoekta u ckava\xe3te budeo po\xe4uku";

} // End of anonymous namespace

// Ignores case and returns a pointer into the static table, so the caller must not free it; null
// for an unknown name.
const MovieInfo *findMovie(const char *name) {
	for (const MovieInfo &m : kMovies)
		if (Common::String(name).equalsIgnoreCase(m.name))
			return &m;
	return nullptr;
}

const char *narrationNotice() {
	return Common::parseLanguage(Common::ConfigManager::instance().get("language")) == Common::RU_RUS ? kRussianNotice : kEnglishNotice;
}

// The name is copied, so the caller's string need not outlive the player. _black and _white start
// at the values the subtitle sprites use for border and pen, and hold until applyPalette() picks
// better entries.
MoviePlayer::MoviePlayer(Sword2Engine *vm, const char *name)
	: _vm(vm), _mixer(vm->mixer()), _numLines(0), _firstText(0), _hasTextSurface(false), _hasBgSound(false), _ticks(0),
	  _currentFrame(0), _frameBuffer(nullptr), _frameWidth(0), _frameHeight(0), _frameX(0), _frameY(0), _black(1),
	  _white(255), _numFrames(0), _leadOutFrame(kNoLeadOut), _seamless(false), _framesSkipped(0), _forceFrame(false),
	  _textLine(0), _textList(nullptr) {
	_name = strdup(name);
	memset(_originalPalette, 0, sizeof(_originalPalette));
	memset(&_text, 0, sizeof(_text));
	memset(&_textSurface, 0, sizeof(_textSurface));
}

MoviePlayer::~MoviePlayer() {
	closeTextObject();
	free(_name);
}

// Must succeed before play(): until then _numFrames is 0 and the frame loop would not run. The
// derived players call this first, then set the frame's place and size.
bool MoviePlayer::load() {
	_hasBgSound = false;
	_textLine = 0;
	_currentFrame = 0;
	const MovieInfo *movie = findMovie(_name);
	if (!movie)
		return false;
	_seamless = movie->seamless;
	// "finale" has 1485 frames, so its lead-out starts at frame 1425. The test also keeps the
	// unsigned subtraction from reaching 0 or wrapping.
	if (movie->frames > kLeadOutFrames)
		_leadOutFrame = movie->frames - kLeadOutFrames;
	_numFrames = movie->frames;
	_vm->_mouse->hideBarsAtOnce();
	// A seamless movie carries on from the picture already on the screen, so nothing is cleared
	// before it, and play() blanks nothing after it.
	if (!_seamless)
		_vm->_screen->clearGameArea();
	_vm->_screen->showFrame(true);
	return true;
}

// Clears the buffer alone; drawFrame() and updateScreen() must follow for it to be seen.
void MoviePlayer::blankFrame() {
	memset(_vm->_screen->getScreen(), 0, SCREEN_WIDTH * SCREEN_HEIGHT);
}

void MoviePlayer::updateScreen() {
	_vm->system()->updateScreen();
}

void MoviePlayer::drawFrame() {
	if (_frameWidth <= 0 || _frameHeight <= 0)
		return;
	// Clips the frame to the screen. A frame wider than the screen has a negative _frameX: x
	// becomes 0 and w the full screen width.
	const int x = MAX(_frameX, 0), y = MAX(_frameY, 0);
	const int w = MIN(_frameWidth, SCREEN_WIDTH - x), h = MIN(_frameHeight, SCREEN_HEIGHT - y);
	_vm->system()->copyRectToScreen(_vm->_screen->getScreen() + y * SCREEN_WIDTH + x, SCREEN_WIDTH, x, y, w, h);
}

// True when the text's bottom edge lies below the frame or the text is wider than it. drawFrame()
// then doesn't carry all of the text to the screen, so it must be copied and erased separately.
// For a frame ending at row 400, 420 > 400 gives true; for one ending at row 440, false.
bool MoviePlayer::textReachesOutOfFrame() const {
	// Measured where the text is drawn, not where its sprite says.
	const SpriteDesc &s = _text.textSprite;
	return kSubtitleTextBase > _frameY + _frameHeight || s.width > _frameWidth;
}

// Draws into the screen buffer over the frame just decoded, so it must run before drawFrame().
// Sprite value 1 becomes _black and 255 becomes _white, since the movie's palette may hold other
// colours there; other values leave the picture showing through.
void MoviePlayer::showSubtitle() {
	if (!_text.textMem || !_hasTextSurface)
		return;
	const SpriteDesc &s = _text.textSprite;
	byte *screen = _vm->_screen->getScreen();
	const byte *src = _text.textMem + FrameHead::SIZE;
	const int x = SCREEN_WIDTH / 2 - (uint16)s.width / 2;
	const int y = kSubtitleTextBase - s.height;
	for (int row = 0; row < s.height; row++) {
		if (y + row < 0 || y + row >= SCREEN_HEIGHT)
			continue;
		for (int col = 0; col < s.width; col++) {
			if (x + col < 0 || x + col >= SCREEN_WIDTH)
				continue;
			const byte p = src[row * s.width + col];
			if (p == kSubtitleBorder)
				screen[(y + row) * SCREEN_WIDTH + x + col] = _black;
			else if (p == kSubtitlePen)
				screen[(y + row) * SCREEN_WIDTH + x + col] = _white;
		}
	}
	if (textReachesOutOfFrame())
		_vm->_screen->copyToSystem(Common::Rect(MAX(x, 0), MAX(y, 0), MIN(x + s.width, (int)SCREEN_WIDTH),
		                                        MIN(y + s.height, (int)SCREEN_HEIGHT)));
}

// Text inside the frame is overwritten by the next decoded frame, so only text reaching outside it
// is blacked out here. Call it before closeTextObject(), which drops the sprite it measures.
void MoviePlayer::hideSubtitle() {
	if (!_text.textMem || !textReachesOutOfFrame())
		return;
	const SpriteDesc &s = _text.textSprite;
	const int x = MAX(SCREEN_WIDTH / 2 - (uint16)s.width / 2, 0), y = MAX(kSubtitleTextBase - s.height, 0);
	const Common::Rect r(x, y, MIN(x + s.width, (int)SCREEN_WIDTH), MIN(y + s.height, (int)SCREEN_HEIGHT));
	byte *screen = _vm->_screen->getScreen();
	for (int row = r.top; row < r.bottom; row++)
		memset(screen + row * SCREEN_WIDTH + r.left, 0, r.width());
	_vm->_screen->copyToSystem(r);
}

void MoviePlayer::openTextObject(const SequenceTextInfo &t) {
	const uint32 res = t.textNumber >> 16;
	ResourceData texts = { _vm->_resman->openResource(res), _vm->_resman->fetchLen(res), res };
	const byte *line = _vm->textLineOf(texts, t.textNumber & 0xffff);
	// A line starts with a two-byte speech number, 0 for none, and its text follows.
	_text.speechId = READ_LE_UINT16(line);
	// With subtitles off, a line that has no speech still gets a sprite, or it would be lost
	// altogether.
	if (_vm->_subtitlesOn || !_text.speechId)
		_text.textMem = _vm->_textRenderer->makeTextSprite(line + 2, kSubtitleWidth, kSubtitlePen,
		                                                   _vm->_textRenderer->_speechFont, kSubtitleBorder);
	_vm->_resman->releaseResource(res);
	if (_text.textMem) {
		SpriteDesc &s = _text.textSprite;
		memset(&s, 0, sizeof(s));
		s.width = READ_LE_UINT16(_text.textMem + 4);
		s.height = READ_LE_UINT16(_text.textMem + 6);
		s.x = (int16)(SCREEN_WIDTH / 2 - s.width / 2);
		// The dummy player draws at this position; the base showSubtitle() works out its own from
		// kSubtitleTextBase.
		s.y = (int16)(SCREEN_HEIGHT - MENU_BAND - s.height);
		s.drawFlags = RDSPR_DISPLAYALIGN | RDSPR_NOCOMPRESSION;
		s.data = _text.textMem + FrameHead::SIZE;
		s.dataSize = (uint32)s.width * s.height;
		// The flag guards both drawing and freeing of the surface, so it is set only when the
		// surface was really made.
		_hasTextSurface = _vm->_screen->makeSurface(&s, _textSurface) == DRAW_OK;
	}
}

// May be called with nothing open, as play() and the destructor do: the pointer and the flag are
// cleared once their memory is released.
void MoviePlayer::closeTextObject() {
	free(_text.textMem);
	_text.textMem = nullptr;
	_text.speechId = 0;
	if (_hasTextSurface) {
		_vm->_screen->freeSurface(_textSurface);
		_hasTextSurface = false;
	}
}

void MoviePlayer::applyPalette(const byte *pal) {
	byte colours[PALETTE_SIZE];
	uint32 maxWeight = 0, minWeight = 0xffffffff;
	for (int i = 0; i < 256; i++) {
		const uint32 r = pal[3 * i], g = pal[3 * i + 1], b = pal[3 * i + 2];
		// Weighted brightness, green counting most; pure white gives 11 * 255 * 255 = 715275, well
		// within 32 bits. Because the comparisons include equality, the highest index wins a tie.
		const uint32 weight = 3 * r * r + 6 * g * g + 2 * b * b;
		if (weight >= maxWeight) {
			maxWeight = weight;
			_white = (byte)i;
		}
		if (weight <= minWeight) {
			minWeight = weight;
			_black = (byte)i;
		}
		// The movie's palette has three bytes a colour, the screen's four.
		colours[4 * i] = (byte)r;
		colours[4 * i + 1] = (byte)g;
		colours[4 * i + 2] = (byte)b;
		colours[4 * i + 3] = 0;
	}
	_vm->_screen->setColours(0, 256, colours, RDPAL_INSTANT);
	// The next frame must not be skipped, or the old picture would stay on view in the new
	// colours.
	_forceFrame = true;
}

// Returns whether the current frame should be drawn, after waiting until it is due. The deadline
// moves on by one frame even when skipping, which lets late playback catch up.
bool MoviePlayer::waitFrameTime() {
	_ticks += kFrameMs;
	bool skip;
	if (_forceFrame) {
		_forceFrame = false;
		skip = false;
	} else if (_framesSkipped > kMaxSkippedFrames) {
		warning("Forced frame %d to be displayed", _currentFrame);
		// The count is cleared only here and at the start of play(), so skips add up across drawn
		// frames; after 11 of them the next frame is drawn however late it is.
		_framesSkipped = 0;
		skip = false;
	} else if (_hasBgSound && _mixer) {
		// The sound is the clock. At frame 24, 2000 ms gives 24 < 25 and the frame is drawn; 2100
		// ms gives 25 and it is skipped.
		skip = !(_mixer->getSoundElapsedTime(_bgSoundHandle) * 12 / 1000 < _currentFrame + 1);
	} else {
		skip = _vm->getMillis() > _ticks;
	}
	if (skip) {
		_framesSkipped++;
		warning("Skipped frame %d", _currentFrame);
		return false;
	}
	if (_hasBgSound && _mixer) {
		// Waits for the sound to reach this frame, but gives up once the sound has ended, as its
		// clock could then leave the loop stuck.
		while (_mixer->isSoundHandleActive(_bgSoundHandle) &&
		       _mixer->getSoundElapsedTime(_bgSoundHandle) * 12 / 1000 < _currentFrame)
			_vm->system()->delayMillis(10);
		_ticks = _vm->getMillis();
	} else {
		while (_vm->getMillis() < _ticks)
			_vm->system()->delayMillis(10);
	}
	return true;
}

// Only one text line is followed at a time and frames are matched exactly, so textList must be in
// order, with each startFrame later than the endFrame before it. A line starting on the very frame
// the last one ends would not open. The list is not copied. A leadIn or leadOut of 0 means no such
// sound.
void MoviePlayer::play(SequenceTextInfo *textList, uint32 numLines, int32 leadIn, int32 leadOut) {
	if (_vm->shouldQuit())
		return;
	Sound *sound = _vm->_sound;
	_textList = textList;
	_numLines = numLines;
	_firstText = numLines ? textList[0].startFrame : 0;
	if (leadIn)
		sound->playCutsceneSound((uint32)leadIn, 0);
	memcpy(_originalPalette, _vm->_screen->palette(), sizeof(_originalPalette));
	_framesSkipped = 0;
	_ticks = _vm->getMillis();
	if (_mixer) {
		Audio::AudioStream *bg = Audio::AudioStream::openCompressedFile(_name, 0, 0, 1);
		if (bg) {
			_mixer->playInputStream(Audio::SFX, &_bgSoundHandle, bg, -1, 255, 0, true);
			_hasBgSound = true;
		}
	}

	bool textVisible = false, startSpeech = false, terminated = false;
	while (_currentFrame < _numFrames && !terminated) {
		if (!decodeFrame())
			break;
		// Counted before the comparisons below, so the text and lead-out frames are numbered from
		// 1.
		_currentFrame++;
		if (_textLine < _numLines) {
			const SequenceTextInfo &t = _textList[_textLine];
			if (_currentFrame == t.startFrame) {
				openTextObject(t);
				textVisible = true;
				if (_text.speechId)
					startSpeech = true;
			}
			// A new line's speech is held back until the previous one has finished.
			if (startSpeech && sound->isSpeechQuiet()) {
				sound->playCompSpeech(_text.speechId, 16, 0);
				startSpeech = false;
			}
			if (_currentFrame == t.endFrame) {
				hideSubtitle();
				closeTextObject();
				textVisible = false;
				_textLine++;
			} else if (textVisible) {
				showSubtitle();
			}
		}
		if (leadOut && _currentFrame == _leadOutFrame)
			sound->playCutsceneSound((uint32)leadOut, 1);
		// A skipped frame has still been decoded and its text and sounds handled; only the copy to
		// the screen is left out.
		if (waitFrameTime()) {
			drawFrame();
			updateScreen();
		}
		Common::Event event;
		while (_vm->eventManager()->pollEvent(event)) {
			if (event.type == Common::kEventQuit) {
				_vm->requestQuit();
				terminated = true;
			} else if (event.type == Common::kEventScreenChanged) {
				onScreenChanged();
			} else if (event.type == Common::kEventKeyDown && event.kbd.keycode == kEscape) {
				terminated = true;
			}
		}
	}
	if (!_seamless) {
		blankFrame();
		// Speech may outlast the last frame, so its subtitle stays up on the blank screen while
		// the loop below waits for it.
		if (textVisible && !sound->isSpeechQuiet())
			showSubtitle();
		drawFrame();
		updateScreen();
	}
	// A movie that ran out lets its speech and sound finish; one broken off by Escape or quitting
	// is silenced at once.
	if (!terminated) {
		while (!sound->isSpeechQuiet() || (_hasBgSound && _mixer && _mixer->isSoundHandleActive(_bgSoundHandle)))
			_vm->system()->delayMillis(100);
	} else {
		sound->stopSpeech();
		if (_mixer)
			_mixer->stopHandle(_bgSoundHandle);
	}
	hideSubtitle();
	closeTextObject();
	if (!_seamless) {
		blankFrame();
		drawFrame();
		updateScreen();
	}
	// Restored last, after the blanking, so the final picture of a movie that is not seamless
	// doesn't flash up in the game's colours.
	_vm->_screen->setColours(0, 256, _originalPalette, RDPAL_INSTANT);
}

MoviePlayerDXA::MoviePlayerDXA(Sword2Engine *vm, const char *name) : MoviePlayer(vm, name) {
	debug(0, "Creating DXA cutscene player");
}

MoviePlayerDXA::~MoviePlayerDXA() {
	closeFile();
}

bool MoviePlayerDXA::load() {
	if (!MoviePlayer::load())
		return false;
	char filename[20];
	// The base load() has already matched the name against the table, whose longest names have 7
	// letters, so the buffer has room to spare.
	snprintf(filename, sizeof(filename), "%s.dxa", _name);
	if (!loadFileForScreen(filename, SCREEN_WIDTH, SCREEN_HEIGHT))
		return false;
	// The movie's own sound must be absent: it plays from its own file.
	byte tag[4];
	if (!_input || _input->read(tag, 4) != 4 || memcmp(tag, "NULL", 4) != 0)
		return false;
	// Frames are decoded straight into the game's screen buffer, where showSubtitle() then draws
	// over them.
	_frameBuffer = _vm->_screen->getScreen();
	_frameWidth = getWidth();
	_frameHeight = getHeight();
	_frameX = (SCREEN_WIDTH - _frameWidth) / 2;
	_frameY = (SCREEN_HEIGHT - _frameHeight) / 2;
	return true;
}

bool MoviePlayerDXA::decodeFrame() {
	if (!Graphics::DXAPlayer::decodeFrame())
		return false;
	// The offsets are cast to unsigned and the copy is given no clipping limits, so a frame that
	// doesn't fit wholly on the screen is not copied, though playback goes on.
	if (_frameX >= 0 && _frameY >= 0 && _frameX + _frameWidth <= SCREEN_WIDTH && _frameY + _frameHeight <= SCREEN_HEIGHT)
		copyFrameToBuffer(_frameBuffer, (uint)_frameX, (uint)_frameY, SCREEN_WIDTH);
	return true;
}

void MoviePlayerDXA::setPalette(byte *pal) {
	applyPalette(pal);
}

MoviePlayerDummy::MoviePlayerDummy(Sword2Engine *vm, const char *name) : MoviePlayer(vm, name) {
	debug(0, "Creating Dummy cutscene player");
}

bool MoviePlayerDummy::load() {
	if (!MoviePlayer::load())
		return false;
	// The area between the two menu bands counts as the frame, so that is what drawFrame() copies
	// once play() blanks the buffer.
	_frameBuffer = _vm->_screen->getScreen();
	_frameWidth = SCREEN_WIDTH;
	_frameHeight = VIEW_HEIGHT;
	_frameX = 0;
	_frameY = MENU_BAND;
	return true;
}

// There is nothing to decode. The first call shows the notice, provided there are text lines to
// follow.
bool MoviePlayerDummy::decodeFrame() {
	if (_currentFrame == 0 && _numLines) {
		static const byte black[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
		static const byte white[4] = { 255, 255, 255, 0 };
		// Entries 0 and 1 become black and 255 white, matching the subtitle sprites' border and
		// pen, so this player needs no colour remapping.
		_vm->_screen->setColours(0, 2, black, RDPAL_INSTANT);
		_vm->_screen->setColours(255, 1, white, RDPAL_INSTANT);
		byte *sprite = _vm->_textRenderer->makeTextSprite((const byte *)narrationNotice(), SCREEN_WIDTH, kNoticePen,
		                                                  _vm->_textRenderer->_speechFont, kNoticeBorder);
		SpriteDesc s;
		memset(&s, 0, sizeof(s));
		s.width = READ_LE_UINT16(sprite + 4);
		s.height = READ_LE_UINT16(sprite + 6);
		s.x = (int16)(SCREEN_WIDTH / 2 - s.width / 2);
		s.y = (int16)((SCREEN_HEIGHT - s.height) / 2);
		s.drawFlags = RDSPR_NOCOMPRESSION;
		s.data = sprite + FrameHead::SIZE;
		s.dataSize = (uint32)s.width * s.height;
		Surface surface;
		if (_vm->_screen->makeSurface(&s, surface) == DRAW_OK) {
			_vm->_screen->drawSurface(&s, surface, nullptr);
			_vm->_screen->freeSurface(surface);
		}
		free(sprite);
		updateScreen();
	}
	if (_textLine >= _numLines && _vm->_sound->isSpeechQuiet() && _leadOutFrame != kNoLeadOut &&
	    _leadOutFrame > _currentFrame)
		_currentFrame = _leadOutFrame - 1;
	return true;
}

// Frames before the first text line, or all of them when there is no text, rush by without waiting
// or drawing. Setting _ticks to now makes the first timed frame count from here.
bool MoviePlayerDummy::waitFrameTime() {
	if (_numLines && _currentFrame >= _firstText)
		return MoviePlayer::waitFrameTime();
	_ticks = _vm->getMillis();
	return false;
}

void MoviePlayerDummy::showSubtitle() {
	if (_hasTextSurface)
		_vm->_screen->drawSurface(&_text.textSprite, _textSurface, nullptr);
}

void MoviePlayerDummy::hideSubtitle() {
	if (!_hasTextSurface)
		return;
	// Value 1 is black in the palette set by decodeFrame(), so drawing the filled surface wipes
	// the text. This destroys the surface's picture, so the text object must be closed next.
	memset(_textSurface.pixels, 1, (size_t)_textSurface.width * _textSurface.height);
	_vm->_screen->drawSurface(&_text.textSprite, _textSurface, nullptr);
}

// The caller owns the player. Only the file's existence is checked: if a DXA movie then fails to
// load, the dummy player does not take over.
MoviePlayer *makeMoviePlayer(Sword2Engine *vm, const char *name) {
	char filename[20];
	snprintf(filename, sizeof(filename), "%s.dxa", name);
	if (Common::File::exists(filename))
		return new MoviePlayerDXA(vm, name);
	return new MoviePlayerDummy(vm, name);
}

} // End of namespace Sword2
