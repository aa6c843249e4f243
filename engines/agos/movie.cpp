/*
 * Finds, plays and paces the DXA movies. load() opens the file, then play() either runs the whole
 * movie in its own loop or, for a background movie, just starts it and leaves one step to each
 * nextFrame() call. Both ways call startSound() before the first decodeFrame(), because a tagged
 * sound sits in front of the video records in the same stream. From then on _frameNumber is
 * compared with the frame the sound has reached; without a running sound, play() keeps time by the
 * clock in _ticks.
 */
#include "engines/agos/movie.h"
#include "engines/agos/agos.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/events.h"
#include "common/file.h"
#include "common/str.h"
#include "common/stream.h"
#include "common/system.h"
#include "common/util.h"
#include "graphics/cursorman.h"
#include "sound/audiostream.h"
#include "sound/wave.h"

#include <stdio.h>
#include <string.h>

namespace AGOS {

namespace {

// The movies in the order the translated sound file "audio.wav" holds them.
const char *const kSequenceList[90] = {
	"agent32", "Airlock", "Badluck", "bentalk1", "bentalk2", "bentalk3", "BigFight", "BLOWLAB", "breakdown", "bridge",
	"button2", "cargo", "COACH", "Colatalk", "cygnus2", "dream", "escape2", "FASALL", "fbikewurb", "feebdel",
	"Feebohno", "feebpump", "feefone1", "feefone2", "founder2", "founder3", "founder4", "fxmadsam", "fxwakeup", "gate",
	"Get Car", "getaxe", "getlift", "icetrench", "intomb1", "intomb2", "Jackpot", "knockout", "labocto", "longfeeb",
	"Mainmin", "maznat", "meetsquid", "mflirt", "mfxHappy", "Mix_Feeb1", "Mix_Feeb2", "Mix_Feeb3", "Mix_Guardscn",
	"Mlights1", "MLights2", "MProtest", "mudman", "munlock", "MUS5P2", "MUSOSP1", "Omenter", "Omnicofe", "OUTMIN~1",
	"Readbook", "Rebelhq", "RebelHQ2", "Reedin", "rescue1", "rescue2", "samcar", "Samdead", "scanner", "Sleepy",
	"spitbrai", "statue1", "statue2", "sva1", "sva2", "Teeter", "Temple2", "Temple3", "Temple4", "Temple5", "Temple6",
	"Temple7", "Temple8", "Tic-tac2", "torture", "transmit", "Typey", "ventfall", "ventoff", "wasting", "wurbatak"
};

// The scripts' bit flags and variable of the movies.
const uint kBackgroundMovieFlag = 40, kKeepPictureFlag = 41, kEndBackgroundFlag = 42;
const uint kMovieDoneVar = 254;
const uint16 kMovieDoneValue = 6747;
// Where the background movie shows inside the room.
const uint kBackgroundX = 465, kBackgroundY = 222;
// The one movie size that clears the screen first.
const int kFullMovieWidth = 384, kFullMovieHeight = 280;
// The most a wait for the sound goes beyond a frame's time: a sound that
// stops advancing gives the pace back to the clock.
const uint32 kSoundWaitSlack = 1000;
const uint32 kMaxSoundBytes = 64 * 1024 * 1024;

} // End of anonymous namespace

MoviePlayer::MoviePlayer(AGOSEngine *vm, Audio::Mixer *mixer)
	: _vm(vm), _mixer(mixer), _movieSoundStream(nullptr), _backgroundMovie(false), _leftButtonHeld(false),
	  _rightButtonHeld(false), _ticks(0), _sequenceNum(0) {
	memset(_baseName, 0, sizeof(_baseName));
}

MoviePlayer::~MoviePlayer() {
	closeFile();
}

// Spreads the three-byte colours over four-byte entries whose last byte is 0: colour 5 goes from
// pal[15..17] to palette[20..22].
void MoviePlayer::setPalette(byte *pal) {
	byte palette[256 * 4];
	for (int i = 0; i < 256; i++) {
		palette[i * 4 + 0] = pal[i * 3 + 0];
		palette[i * 4 + 1] = pal[i * 3 + 1];
		palette[i * 4 + 2] = pal[i * 3 + 2];
		palette[i * 4 + 3] = 0;
	}
	g_system->setPalette(palette, 0, 256);
}

bool MoviePlayer::load(const char *filename) {
	// The name comes from the scripts: a plain file name of the game's own
	// directory, and no longer than the base name holds.
	const size_t length = strlen(filename);
	// At least one character must remain ahead of the four dropped, and at most 39 fit beside the
	// closing zero.
	if (length <= 4 || length - 4 >= sizeof(_baseName) || strpbrk(filename, "/\\:") || strstr(filename, ".."))
		error("Failed to load video file %s", filename);
	memcpy(_baseName, filename, length - 4);
	_baseName[length - 4] = 0;

	char name[sizeof(_baseName) + 8];
	snprintf(name, sizeof(name), "%s.dxa", _baseName);
	if (loadFileForScreen(name, _vm->screenWidth(), _vm->screenHeight())) {
		debug(0, "Playing video %s", name);
	} else {
		// The short form keeps six letters, so "breakdown" is tried as "breakd~1.dxa"; a base name
		// of fewer than eight letters gets no second try.
		if (strlen(_baseName) < 8)
			error("Failed to load video file %s", name);
		char shortName[20];
		snprintf(shortName, sizeof(shortName), "%.6s~1.dxa", _baseName);
		if (!loadFile(shortName))
			error("Failed to load video file %s or %s", name, shortName);
		// The base name follows the file found, since startSound() looks for a separate sound file
		// under it.
		memcpy(_baseName, shortName, 8);
		_baseName[8] = 0;
		debug(0, "Playing video %s", shortName);
	}
	CursorMan.showMouse(false);

	const int32 platform = _vm->getPlatform();
	if ((platform == Common::kPlatformAmiga || platform == Common::kPlatformMacintosh) &&
		_vm->language() != Common::EN_ANY) {
		_sequenceNum = 0;
		for (uint i = 0; i < ARRAYSIZE(kSequenceList); i++) {
			if (Common::String(kSequenceList[i]).equalsIgnoreCase(_baseName))
				_sequenceNum = (byte)i;
		}
	}
	return true;
}

// The sums are the first column and row behind the frame. At 465,222 of a 640x480 screen a frame
// may have up to 175x258 pixels.
bool MoviePlayer::framesFit(uint x, uint y, uint pitch, uint rows) {
	if (x + (uint)getWidth() <= pitch && y + (uint)getHeight() <= rows)
		return true;
	warning("Video %s of %dx%d does not fit at %d,%d of the %dx%d screen", _baseName, getWidth(), getHeight(), x, y, pitch, rows);
	closeFile();
	return false;
}

void MoviePlayer::play() {
	if (_vm->getPlatform() == Common::kPlatformWindows && _vm->testBitFlag(kBackgroundMovieFlag)) {
		startBackgroundMovie();
		return;
	}
	if (!isOpen())
		return;
	const uint screenW = _vm->screenWidth(), screenH = _vm->screenHeight();
	if (getWidth() > (int)screenW || getHeight() > (int)screenH) {
		// Bound to fail here; it is called for its warning and for closing the movie.
		framesFit(0, 0, screenW, screenH);
		return;
	}
	_leftButtonHeld = _rightButtonHeld = false;
	if (_mixer)
		_mixer->stopAll();
	if (_width == kFullMovieWidth && _height == kFullMovieHeight)
		memset(_vm->_frontBuf, 0, screenW * screenH);
	_ticks = g_system->getMillis();
	// Must run before the loop: it reads or steps over what precedes the records that
	// decodeFrame() goes on with.
	startSound();
	while (_frameNumber < _frameCount && !_vm->quitRequested())
		handleNextFrame();
	closeFile();
	_vm->o_killAnimate();
	if (_vm->testBitFlag(kKeepPictureFlag)) {
		// The whole screen: the frame's own size in bytes would keep only
		// the top rows of a picture centred on it.
		memcpy(_vm->_backBuf, _vm->_frontBuf, screenW * screenH);
	} else {
		_vm->clearSurfaces(480);
		byte black[256 * 4];
		memset(black, 0, sizeof(black));
		g_system->setPalette(black, 0, 256);
	}
	_vm->_skipFadeOut = true;
}

void MoviePlayer::startBackgroundMovie() {
	if (!isOpen()) {
		// A movie that cannot start reports itself finished, just as nextFrame() does after the
		// last frame.
		_vm->writeVariable(kMovieDoneVar, kMovieDoneValue);
		return;
	}
	if (!framesFit(kBackgroundX, kBackgroundY, _vm->screenWidth(), _vm->screenHeight())) {
		_vm->writeVariable(kMovieDoneVar, kMovieDoneValue);
		return;
	}
	_vm->changeBitFlag(kEndBackgroundFlag, 0);
	_backgroundMovie = true;
	startSound();
}

void MoviePlayer::startSound() {
	_movieSoundStream = nullptr;
	byte *data = nullptr;
	uint32 size = 0;
	const uint32 tag = _input->readUint32BE();
	if (tag == MKTAG('W', 'A', 'V', 'E')) {
		size = _input->readUint32BE();
		// The announced size is compared with the bytes left before anything is allocated from it.
		const uint32 left = (uint32)(_input->size() - _input->pos());
		if (size > left || size > kMaxSoundBytes) {
			warning("Video %s: its sound of %u bytes runs past the file", _baseName, size);
			_input->seek(0, SEEK_END);
			return;
		}
		if (_sequenceNum != 0) {
			// The movie's own sound is stepped over, so that the video records come next in the
			// stream.
			_input->seek(size, SEEK_CUR);
			Common::File in;
			if (!in.open("audio.wav"))
				error("Can't read offset file 'audio.wav'");
			// The table has eight bytes an entry, offset then size: "bridge", number 9, is at byte
			// 72.
			in.seek(_sequenceNum * 8);
			const uint32 offset = in.readUint32LE();
			size = in.readUint32LE();
			// Subtracting the offset after it has been checked avoids a sum that could wrap around
			// 32 bits.
			if (in.ioFailed() || offset > (uint32)in.size() || size > (uint32)in.size() - offset || size > kMaxSoundBytes) {
				warning("audio.wav: entry %d lies past the file", _sequenceNum);
				return;
			}
			data = new byte[MAX<uint32>(size, 1)];
			in.seek(offset);
			in.read(data, size);
		} else {
			data = new byte[MAX<uint32>(size, 1)];
			_input->read(data, size);
		}
		Common::MemoryReadStream wav(data, size);
		_movieSoundStream = Audio::makeWAVStream(wav);
		delete[] data;
	} else {
		// A movie without a sound tag starts its records at once: those
		// four bytes go back to the decoder.
		if (tag != MKTAG('N', 'U', 'L', 'L'))
			_input->seek(-4, SEEK_CUR);
		_movieSoundStream = Audio::AudioStream::openCompressedFile(_baseName);
	}
	// From here on the pointer just tells that a sound was started; whether it still plays is
	// asked through the handle.
	if (_movieSoundStream && _mixer) {
		_mixer->stopHandle(_movieSoundHandle);
		_mixer->playInputStream(Audio::SFX, &_movieSoundHandle, _movieSoundStream, -1, 255, 0, true, false);
	} else {
		delete _movieSoundStream;
		_movieSoundStream = nullptr;
	}
}

int MoviePlayer::soundFrame() {
	// At 10 frames a second 2500 ms make frame 25. The product is taken in 64 bits, and a negative
	// rate counts as 0.
	return (int)((uint64)_mixer->getSoundElapsedTime(_movieSoundHandle) * (uint32)MAX(_frameRate, 0) / 1000);
}

void MoviePlayer::handleNextFrame() {
	decodeFrame();
	processFrame();
	g_system->updateScreen();
	_frameNumber++;

	Common::Event event;
	Common::EventManager *events = g_system->getEventManager();
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::kEventKeyDown:
			// Escape counts as holding both buttons, which is what skips the movie below.
			if (event.kbd.ascii == 27)
				_leftButtonHeld = _rightButtonHeld = true;
			break;
		case Common::kEventLeftButtonDown:
			_leftButtonHeld = true;
			break;
		case Common::kEventLeftButtonUp:
			_leftButtonHeld = false;
			break;
		case Common::kEventRightButtonDown:
			_rightButtonHeld = true;
			break;
		case Common::kEventRightButtonUp:
			_rightButtonHeld = false;
			break;
		case Common::kEventQuit:
			_vm->shutdown();
			break;
		default:
			break;
		}
	}
	if (_leftButtonHeld && _rightButtonHeld && !_vm->testBitFlag(kKeepPictureFlag)) {
		// Ends the loop in play(), which then finishes as it does after the last frame.
		_frameNumber = _frameCount;
		if (_mixer)
			_mixer->stopHandle(_movieSoundHandle);
	}
}

void MoviePlayer::processFrame() {
	const uint screenW = _vm->screenWidth(), screenH = _vm->screenHeight();
	// play() has turned away larger frames, so the unsigned differences cannot wrap. A 384x280
	// frame on 640x480 goes to 128,100.
	const uint x = (screenW - getWidth()) / 2, y = (screenH - getHeight()) / 2;
	copyFrameToBuffer(_vm->_frontBuf, x, y, screenW);
	g_system->copyRectToScreen(_vm->_frontBuf, screenW, 0, 0, screenW, screenH);

	const bool sound = _movieSoundStream && _mixer;
	// The sound is already past this frame, so the wait is left out and the next frame is decoded
	// at once. Counted from zero, _frameRate + 1 frames may go this way before one takes the
	// normal path and resets the count.
	if (sound && soundFrame() >= _frameNumber + 1) {
		if (_framesSkipped <= _frameRate) {
			warning("dropped frame %i", _frameNumber);
			_framesSkipped++;
			return;
		}
	}
	if (_framesSkipped > _frameRate) {
		warning("force frame %i redraw", _frameNumber);
		_framesSkipped = 0;
	}
	const uint32 limit = g_system->getMillis() + (uint32)MAX(_frameTicks, 0) + kSoundWaitSlack;
	if (sound && _mixer->isSoundHandleActive(_movieSoundHandle)) {
		while (_mixer->isSoundHandleActive(_movieSoundHandle) && soundFrame() < _frameNumber &&
			g_system->getMillis() < limit && !_vm->quitRequested())
			g_system->delayMillis(10);
		// Keeps the clock level with the sound, so that the pace goes on from here when the sound
		// ends.
		_ticks = g_system->getMillis();
	} else {
		// The deadline moves on from the last deadline, not from the present time, so small delays
		// do not add up.
		_ticks += (uint32)MAX(_frameTicks, 0);
		while (g_system->getMillis() < _ticks && g_system->getMillis() < limit)
			g_system->delayMillis(10);
	}
}

void MoviePlayer::nextFrame() {
	if (!_backgroundMovie)
		return;
	// Ending through the flag closes the movie without writing kMovieDoneVar.
	if (_vm->testBitFlag(kEndBackgroundFlag)) {
		_backgroundMovie = false;
		closeFile();
		return;
	}
	const uint pitch = _vm->screenWidth();
	// The sound has not reached the next frame yet, so the picture decoded last is copied again.
	// With _frameNumber 0 this cannot hold, so a frame has been decoded before the first repeat.
	if (_movieSoundStream && _mixer && _mixer->isSoundHandleActive(_movieSoundHandle) && soundFrame() < _frameNumber) {
		copyFrameToBuffer(_vm->_backBuf, kBackgroundX, kBackgroundY, pitch);
		return;
	}
	if (_frameNumber < _frameCount) {
		decodeFrame();
		copyFrameToBuffer(_vm->_backBuf, kBackgroundX, kBackgroundY, pitch);
		_frameNumber++;
		return;
	}
	_backgroundMovie = false;
	closeFile();
	_vm->writeVariable(kMovieDoneVar, kMovieDoneValue);
}

} // End of namespace AGOS
