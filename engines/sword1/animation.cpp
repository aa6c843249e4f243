/*
 * Plays a numbered cut-scene: makeMoviePlayer builds a player when the video is there, load reads
 * the subtitles and opens the video, and play runs the whole sequence before it returns. Each pass
 * of play decodes a frame, updates the subtitle, composes it over a copy of the picture, waits for
 * the frame's time, presents the frame and polls input. _frameNo ties these steps together: the
 * subtitles, the sound's pace and the end of the video are all measured against it. A frame that
 * comes too late is decoded and composed but not presented.
 */
#include "engines/sword1/animation.h"

#include "common/debug.h"
#include "common/events.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/system.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/screen.h"
#include "engines/sword1/sword1.h"
#include "engines/sword1/text.h"
#include "sound/audiostream.h"

#include <stdio.h>
#include <string.h>

#include <ctype.h>
#include <stdlib.h>

namespace Sword1 {

const char *const sequenceNames[SEQUENCE_COUNT] = {
	"ferrari", "ladder", "steps", "sewer", "intro", "river", "truck", "grave", "montfcon", "tapestry",
	"ireland", "finale", "history", "spanish", "well", "candle", "geodrop", "vulture", "enddemo", "credits",
};

namespace {

enum { SUBTITLE_LINE_LENGTH = 120 };

enum {
	// The clock advances by this much per frame. It is 1000 / 12 rounded down, so without sound
	// twelve frames take 996 ms.
	MOVIE_FRAME_MS = 83,
	MOVIE_FPS = 12,
	MOVIE_SCREEN_WIDTH = 640,
	MOVIE_SCREEN_HEIGHT = 480,
	// Late frames skipped in a row before one is shown anyway.
	MAX_SKIPPED_FRAMES = 10,
	SUBTITLE_SLOT = 2,
	SUBTITLE_WIDTH = 600,
	SUBTITLE_BOTTOM = 420,
	// Pens looked for in the text sprite, not final colours: composeFrame replaces them with
	// _textLight and _textDark, which follow the video's palette.
	SUBTITLE_PEN = 193,
	SUBTITLE_BORDER_PEN = 200
};

const char *skipSpaces(const char *p) {
	// The cast matters: isspace is undefined for the negative values a plain char can have with
	// accented letters.
	while (*p && isspace((unsigned char)*p))
		p++;
	return p;
}

} // End of anonymous namespace

void readMovieTexts(Common::SeekableReadStream &in, const char *fileName, Common::Array<MovieText> &texts) {
	texts.clear();
	char line[SUBTITLE_LINE_LENGTH];
	int lineNo = 0;
	// Signed and wider than a frame number, so that -1 lets the first subtitle start at frame 0.
	int32 lastEnd = -1;
	while (in.readLine(line, sizeof(line))) {
		lineNo++;
		if (!line[0] || line[0] == '#')
			continue;
		char *p;
		const uint16 startFrame = (uint16)strtoul(line, &p, 10);
		const uint16 endFrame = (uint16)strtoul(p, &p, 10);
		const char *text = skipSpaces(p);
		if (startFrame > endFrame) {
			warning("%s:%d: startFrame (%d) > endFrame (%d)", fileName, lineNo, startFrame, endFrame);
			continue;
		}
		// play looks only at the first entry, and tests its start before it removes an entry that
		// ends. A subtitle starting on the frame where the last one ended would miss its start, so
		// after "10 25 Hello" a start of 25 is refused and 26 is accepted.
		if ((int32)startFrame <= lastEnd) {
			warning("%s:%d startFrame (%d) <= lastEnd (%d)", fileName, lineNo, startFrame, lastEnd);
			continue;
		}
		MovieText t;
		t.startFrame = startFrame;
		t.endFrame = endFrame;
		t.text = text;
		texts.push_back(t);
		lastEnd = endFrame;
	}
}

// --- The cut-scene player --------------------------------------------------

MoviePlayer::MoviePlayer(Screen *screen, Text *textMan, Audio::Mixer *mixer, OSystem *system)
	: _screen(screen), _textMan(textMan), _mixer(mixer), _system(system), _textSpriteBuf(0), _textX(0), _textY(0),
	  _textWidth(0), _textHeight(0), _textDark(1), _textLight(255), _id(0), _frameNo(0), _framesSkipped(0),
	  _forceFrame(false), _frameWidth(0), _frameHeight(0), _frameX(0), _frameY(0), _bgSoundStream(0), _ticks(0) {
}

MoviePlayer::~MoviePlayer() {
	free(_textSpriteBuf);
}

// A subtitle file that cannot be opened is no failure; the result is true either way.
bool MoviePlayer::load(uint32 id) {
	_id = id;
	_bgSoundStream = 0;
	if (SwordEngine::_state.showText && id < SEQUENCE_COUNT) {
		char fileName[20];
		snprintf(fileName, sizeof(fileName), "%s.txt", sequenceNames[id]);
		Common::File f;
		if (f.open(fileName))
			readMovieTexts(f, fileName, _movieTexts);
	}
	return true;
}

bool MoviePlayer::pollEvents() {
	bool stop = false;
	Common::Event event;
	while (_system->getEventManager()->pollEvent(event)) {
		switch (event.type) {
		case Common::kEventQuit:
			// Ends the program; should the system come back, the cut-scene
			// ends as if skipped.
			_system->quit();
			// play waits for the sound to end after its loop, so stopping it here lets a skipped
			// cut-scene finish at once.
			_mixer->stopHandle(_bgSoundHandle);
			stop = true;
			break;
		case Common::kEventScreenChanged:
			onScreenChanged();
			break;
		case Common::kEventKeyDown:
			if (event.kbd.keycode == Common::KEYCODE_ESCAPE) {
				_mixer->stopHandle(_bgSoundHandle);
				stop = true;
			}
			break;
		default:
			break;
		}
	}
	return stop;
}

// Blocks until the pictures and the sound have both ended. Call it after load has returned true; a
// run uses up the subtitles, so another run needs another load.
void MoviePlayer::play() {
	if (_screen)
		_screen->clearScreen();
	_framesSkipped = 0;
	_ticks = _system->getMillis();
	if (_id < SEQUENCE_COUNT)
		_bgSoundStream = Audio::AudioStream::openCompressedFile(sequenceNames[_id], 0, 0, 1);
	// The mixer is told to dispose of the stream when it is done. From here on _bgSoundStream only
	// tells whether there was a sound track and must not be read through.
	if (_bgSoundStream)
		_mixer->playInputStream(Audio::SFX, &_bgSoundHandle, _bgSoundStream, -1, 255, 0, true, false);
	_frameNo = 0;
	bool terminated = false;
	while (!terminated && nextFrame()) {
		if (!_movieTexts.empty()) {
			const MovieText &text = _movieTexts[0];
			if (_frameNo == text.startFrame && _textMan) {
				_textMan->buildTextSprite(SUBTITLE_SLOT, (const uint8 *)text.text.c_str(), SUBTITLE_WIDTH, SUBTITLE_PEN);
				uint16 width, height;
				_textMan->spriteSize(SUBTITLE_SLOT, width, height);
				_textWidth = width;
				_textHeight = height;
				_textX = MOVIE_SCREEN_WIDTH / 2 - _textWidth / 2;
				_textY = SUBTITLE_BOTTOM - _textHeight;
				free(_textSpriteBuf);
				_textSpriteBuf = (byte *)calloc((size_t)_textWidth * _textHeight, 1);
			}
			// Tested after the start and before the frame is composed, so the end frame itself no
			// longer shows the text. With equal start and end the sprite is built and freed in one
			// pass and never seen.
			if (_frameNo == text.endFrame) {
				if (_textMan)
					_textMan->freeTextSprite(SUBTITLE_SLOT);
				free(_textSpriteBuf);
				_textSpriteBuf = 0;
				_movieTexts.remove_at(0);
			}
		}
		composeFrame();
		if (waitForFrame())
			presentFrame();
		// Skipped frames count too, or the subtitles and the sound comparison would fall behind
		// the decoder.
		_frameNo++;
		terminated = pollEvents();
	}
	_movieTexts.clear();
	// Reached with a subtitle still up when the player skips, or when the video ends before the
	// subtitle's end frame.
	if (_textSpriteBuf) {
		if (_textMan)
			_textMan->freeTextSprite(SUBTITLE_SLOT);
		free(_textSpriteBuf);
		_textSpriteBuf = 0;
	}
	// The sound track plays out; what the player does meanwhile waits for
	// the game.
	while (_mixer->isSoundHandleActive(_bgSoundHandle))
		_system->delayMillis(100);
	// Blackens the last picture, which is still on the screen; 768 bytes are 256 packed colours.
	byte black[768];
	memset(black, 0, sizeof(black));
	applyPalette(black, true);
}

uint32 MoviePlayer::soundFrames() {
	// Rounded down: after 1500 ms of sound this gives 18.
	return (_mixer->getSoundElapsedTime(_bgSoundHandle) * MOVIE_FPS) / 1000;
}

// Decides whether the current frame is late, and uses up _forceFrame when it is set. With sound,
// frame 12 is late once 13 frames' worth has played, at about 1084 ms; without sound it is late
// once the clock has passed _ticks.
bool MoviePlayer::shouldSkipFrame() {
	if (_forceFrame) {
		_forceFrame = false;
		return false;
	}
	if (_framesSkipped > MAX_SKIPPED_FRAMES) {
		warning("Forced frame %d to be displayed", _frameNo);
		_framesSkipped = 0;
		return false;
	}
	if (_bgSoundStream) {
		if (soundFrames() < _frameNo + 1)
			return false;
	} else if (_system->getMillis() <= _ticks) {
		return false;
	}
	_framesSkipped++;
	return true;
}

bool MoviePlayer::waitForFrame() {
	_ticks += MOVIE_FRAME_MS;
	if (shouldSkipFrame()) {
		warning("Skipped frame %d", _frameNo);
		return false;
	}
	// The sound sets the pace while it plays; once it has ended the clock
	// takes over, so the frames after it are not shown as fast as they
	// decode.
	if (_bgSoundStream && _mixer->isSoundHandleActive(_bgSoundHandle)) {
		// Frame 24 waits here until 2000 ms of sound have played. The handle is asked again on
		// each turn because the sound may end during the wait, and the count might then never
		// reach the frame.
		while (_mixer->isSoundHandleActive(_bgSoundHandle) && soundFrames() < _frameNo)
			_system->delayMillis(10);
		// Keeps the clock level with the sound, so that the frames after its end go on from the
		// last one shown.
		_ticks = _system->getMillis();
	} else {
		while (_system->getMillis() < _ticks)
			_system->delayMillis(10);
	}
	return true;
}

void MoviePlayer::applyPalette(const byte *pal, bool packed) {
	byte palette[256 * 4];
	uint32 maxWeight = 0, minWeight = 0xFFFFFFFF;
	const int step = packed ? 3 : 4;
	for (int i = 0; i < 256; i++) {
		const uint32 r = pal[i * step], g = pal[i * step + 1], b = pal[i * step + 2];
		// A rough brightness with green counting most; the largest value, for white, is 11 * 255 *
		// 255 = 715275. On a tie the higher index wins, in both searches.
		const uint32 weight = 3 * r * r + 6 * g * g + 2 * b * b;
		if (weight >= maxWeight) {
			maxWeight = weight;
			_textLight = (uint8)i;
		}
		if (weight <= minWeight) {
			minWeight = weight;
			_textDark = (uint8)i;
		}
		palette[i * 4] = (byte)r;
		palette[i * 4 + 1] = (byte)g;
		palette[i * 4 + 2] = (byte)b;
		palette[i * 4 + 3] = 0;
	}
	_system->setPalette(palette, 0, 256);
	// The next frame is shown even if it is late, so that a picture made for the new colours
	// replaces the old one.
	_forceFrame = true;
}

MoviePlayerDXA::MoviePlayerDXA(Screen *screen, Text *textMan, Audio::Mixer *mixer, OSystem *system)
	: MoviePlayer(screen, textMan, mixer, system) {
	debug(0, "Creating DXA cutscene player");
}

MoviePlayerDXA::~MoviePlayerDXA() {
	closeFile();
}

bool MoviePlayerDXA::load(uint32 id) {
	if (!MoviePlayer::load(id) || id >= SEQUENCE_COUNT)
		return false;
	char fileName[20];
	snprintf(fileName, sizeof(fileName), "%s.dxa", sequenceNames[id]);
	if (!loadFileForScreen(fileName, MOVIE_SCREEN_WIDTH, MOVIE_SCREEN_HEIGHT))
		return false;
	// Only a movie marked "NULL" here is accepted, since the sound comes from a separate file.
	byte tag[4];
	if (_input->read(tag, 4) != 4 || memcmp(tag, "NULL", 4) != 0) {
		warning("%s: the movie has a sound track of its own, which is not played", fileName);
		return false;
	}
	_frameWidth = getWidth();
	_frameHeight = getHeight();
	if (_frameWidth > MOVIE_SCREEN_WIDTH || _frameHeight > MOVIE_SCREEN_HEIGHT) {
		warning("%s: the picture (%dx%d) is larger than the screen", fileName, _frameWidth, _frameHeight);
		return false;
	}
	// A picture of 320x200 lands at (160, 140).
	_frameX = (MOVIE_SCREEN_WIDTH - _frameWidth) / 2;
	_frameY = (MOVIE_SCREEN_HEIGHT - _frameHeight) / 2;
	return true;
}

void MoviePlayerDXA::setPalette(byte *pal) {
	applyPalette(pal, true);
}

bool MoviePlayerDXA::nextFrame() {
	if (_frameNo >= (uint32)getFrameCount())
		return false;
	// A damaged frame record ends the sequence: nothing after it can be
	// decoded in step.
	return decodeFrame();
}

// Copies the part of the picture under the subtitle into _textSpriteBuf and draws the text over
// it. The copy is needed because presentFrame puts the whole box on the screen, with no
// transparent pen. _drawBuffer itself stays untouched, so no text gets into the decoder's picture.
void MoviePlayerDXA::composeFrame() {
	if (!_textSpriteBuf)
		return;
	memset(_textSpriteBuf, 0, (size_t)_textWidth * _textHeight);
	for (int y = 0; y < _textHeight; y++) {
		const int fy = _textY + y - _frameY;
		// Parts of the box outside a smaller picture keep the 0 from the memset.
		if (fy < 0 || fy >= _frameHeight)
			continue;
		for (int x = 0; x < _textWidth; x++) {
			const int fx = _textX + x - _frameX;
			if (fx >= 0 && fx < _frameWidth)
				_textSpriteBuf[(size_t)y * _textWidth + x] = _drawBuffer[fy * _frameWidth + fx];
		}
	}
	const FrameHeader *sprite = _textMan->spriteOf(SUBTITLE_SLOT);
	if (!sprite)
		return;
	const byte *src = (const byte *)sprite + FRAME_HEADER_SIZE;
	// A subtitle of a large font can hold more pixels than an int counts.
	const size_t pixels = (size_t)_textWidth * _textHeight;
	for (size_t i = 0; i < pixels; i++) {
		if (src[i] == SUBTITLE_PEN)
			_textSpriteBuf[i] = _textLight;
		else if (src[i] == SUBTITLE_BORDER_PEN)
			_textSpriteBuf[i] = _textDark;
	}
}

void MoviePlayerDXA::presentFrame() {
	if (_drawBuffer)
		_system->copyRectToScreen(_drawBuffer, _frameWidth, _frameX, _frameY, _frameWidth, _frameHeight);
	if (_textSpriteBuf) {
		// The box may reach past the screen's sides for a very wide line.
		const int left = _textX < 0 ? -_textX : 0;
		// Cuts what sticks out on both sides: a box 700 wide has _textX = -30, so left is 30 and
		// the width is 700 - 30 - 30 = 640. The lower edge is fixed at 420, so only the top needs
		// the same care.
		const int width = _textWidth - left - (_textX + _textWidth > MOVIE_SCREEN_WIDTH ? _textX + _textWidth - MOVIE_SCREEN_WIDTH : 0);
		const int top = _textY < 0 ? -_textY : 0;
		if (width > 0 && _textHeight - top > 0)
			_system->copyRectToScreen(_textSpriteBuf + (size_t)top * _textWidth + left, _textWidth, _textX + left, _textY + top,
			                          width, _textHeight - top);
	}
	_system->updateScreen();
}

// The caller owns the player and must call load before play. screen and textMan may be null; the
// sequence then plays without clearing the screen first or without subtitles.
MoviePlayer *makeMoviePlayer(uint32 id, Screen *screen, Text *textMan, Audio::Mixer *mixer, OSystem *system) {
	if (id >= SEQUENCE_COUNT || !mixer || !system)
		return 0;
	char fileName[20];
	snprintf(fileName, sizeof(fileName), "%s.dxa", sequenceNames[id]);
	if (!Common::File::exists(fileName))
		return 0;
	return new MoviePlayerDXA(screen, textMan, mixer, system);
}

} // End of namespace Sword1
