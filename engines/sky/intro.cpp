/*
 * Plays the introduction by interpreting lists of 16-bit words. playIntro picks the lists, runList
 * steps through one, and runCommand carries out a command and moves the read pointer past its
 * arguments. All waiting goes through delayOrSkip, which keeps a running due time, handles Escape
 * and quit, and whose false result travels up through every caller to end the intro. Texts are
 * drawn straight into the room picture, with the pixels below saved so that they can be put back.
 */
#include "engines/sky/intro.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/events.h"
#include "common/system.h"
#include "engines/sky/disk.h"
#include "engines/sky/music/musicbase.h"
#include "engines/sky/screen.h"
#include "engines/sky/sky.h"
#include "engines/sky/sound.h"
#include "engines/sky/text.h"
#include "sound/audiostream.h"

#include <stdlib.h>
#include <string.h>

namespace Sky {

namespace {

// Intro commands, each followed by its arguments.
enum IntroCommand {
	SHOWSCREEN = 0,
	FADEUP = 1,
	FADEDOWN = 2,
	DELAY = 3,
	DOFLIRT = 4,
	SCROLLFLIRT = 5,
	COMMANDFLIRT = 6,
	BGFLIRT = 7,
	WAITFLIRT = 8,
	STOPFLIRT = 9,
	STARTMUSIC = 10,
	WAITMUSIC = 11,
	PLAYVOICE = 12,
	WAITVOICE = 13,
	LOADBG = 14,
	PLAYBG = 15,
	LOOPBG = 16,
	STOPBG = 17,
	SEQEND = 0xFFFF
};

// Commands of a timed sequence, after their frame stamp.
enum FlirtCommand {
	IC_PREPARE_TEXT = 0x14,
	IC_SHOW_TEXT = 0x15,
	IC_REMOVE_TEXT = 0x16,
	IC_MAKE_SOUND = 0x17,
	IC_FX_VOLUME = 0x18
};

// Added to the due time at each fade, so that the next delay counts from the planned end of the
// fade and not from its start.
const uint32 kFadeMillis = 640;
const uint32 kWaitStep = 50;
const uint32 kScrollFrameMillis = 60;
const uint16 kScrollData = 60100, kScrollCommands = 60101;
const uint32 kRoomSize = 320 * 192;

const uint16 kFirstList[] = {
	DELAY, 3000, FADEDOWN, SHOWSCREEN, 60112, FADEUP, 60113, DELAY, 8000, FADEDOWN, SHOWSCREEN, 60114, FADEUP, 60115,
	DELAY, 2000, FADEDOWN, SEQEND
};

const uint16 kFloppyList[] = {
	SHOWSCREEN, 60081, FADEUP, 60080, DOFLIRT, 60082, DOFLIRT, 60083, DOFLIRT, 60084, DOFLIRT, 60085, DOFLIRT, 60086,
	SCROLLFLIRT,
	COMMANDFLIRT, 60087, 136, IC_FX_VOLUME, 70, 90, IC_FX_VOLUME, 80, 50, IC_FX_VOLUME, 90, 5, IC_FX_VOLUME, 100, 0,
	SHOWSCREEN, 60088,
	COMMANDFLIRT, 60089, 1000, IC_PREPARE_TEXT, 77, 220, IC_SHOW_TEXT, 20, 160, 105, IC_REMOVE_TEXT, 105,
	IC_PREPARE_TEXT, 81, 105, IC_SHOW_TEXT, 170, 86, 35, IC_REMOVE_TEXT, 35, IC_PREPARE_TEXT, 477, 35, IC_SHOW_TEXT,
	30, 160, 3, IC_REMOVE_TEXT, 0,
	SHOWSCREEN, 60090,
	COMMANDFLIRT, 60091, 1000, IC_FX_VOLUME, 100, 25, IC_FX_VOLUME, 110, 15, IC_FX_VOLUME, 120, 4, IC_FX_VOLUME, 127, 0,
	FADEDOWN, SHOWSCREEN, 60093, FADEUP, 60092,
	COMMANDFLIRT, 60094, 31, IC_MAKE_SOUND, 2, 127, 0,
	WAITMUSIC, FADEDOWN, SHOWSCREEN, 60096, STARTMUSIC, 2, FADEUP, 60095,
	COMMANDFLIRT, 60097, 1000, IC_PREPARE_TEXT, 478, 13, IC_SHOW_TEXT, 175, 155, 0,
	COMMANDFLIRT, 60098, 131, IC_REMOVE_TEXT, 131, IC_PREPARE_TEXT, 479, 74, IC_SHOW_TEXT, 175, 155, 45,
	IC_REMOVE_TEXT, 45, IC_PREPARE_TEXT, 162, 44, IC_SHOW_TEXT, 175, 155, 4, IC_REMOVE_TEXT, 0,
	SEQEND
};

// The CD release's narrated intro: its opening and its closing. The
// narrated pictures between them are not part of this build.
const uint16 kCdList[] = {
	PLAYVOICE, 59500, LOADBG, 59499, LOOPBG, WAITVOICE, PLAYVOICE, 59504, SHOWSCREEN, 59502, FADEUP, 59501,
	DOFLIRT, 59503,
	STARTMUSIC, 2, FADEDOWN, SHOWSCREEN, 60096, FADEUP, 60095, DOFLIRT, 60097, DOFLIRT, 60098,
	SEQEND
};

} // End of anonymous namespace

Intro::Intro(Disk *disk, Screen *screen, MusicBase *music, Sound *sound, Text *text, Audio::Mixer *mixer, OSystem *system)
	: _quitProg(false), _disk(disk), _screen(screen), _music(music), _sound(sound), _text(text), _mixer(mixer),
	  _system(system), _textBuf(new byte[kTextBufferSize]()), _saveBuf(new byte[kTextBufferSize]()), _backgroundBuffer(0),
	  _backgroundSize(0), _nextDue(0) {
}

// The mixer stops first because the background sound plays straight out of _backgroundBuffer;
// freeing the buffer earlier would leave a channel reading freed memory.
Intro::~Intro() {
	if (_mixer)
		_mixer->stopAll();
	if (_screen->sequenceRunning())
		_screen->abortSequence();
	delete[] _textBuf;
	delete[] _saveBuf;
	delete[] _backgroundBuffer;
}

// Releases other than the CD get the floppy lists whatever the caller asks for. False means that
// Escape or a quit event broke the intro off; quitRequested tells the two apart.
bool Intro::playIntro(bool floppy) {
	if (!SkyEngine::versionIsCd())
		floppy = true;
	if (_music)
		_music->switchSection(0);
	if (_sound)
		_sound->switchSection(0);
	// This first delay also gives the time schedule its starting point; the fades and delays after
	// it add to that.
	if (!delayOrSkip(3000))
		return false;
	if (floppy && _music)
		_music->startMusic(1);
	if (!runList(kFirstList))
		return false;
	return runList(floppy ? kFloppyList : kCdList);
}

// SEQEND is looked for only where a command may stand, so runCommand has to consume exactly the
// arguments of its command; otherwise an argument is taken for the next command.
bool Intro::runList(const uint16 *list) {
	const uint16 *p = list;
	while (*p != SEQEND) {
		if (!runCommand(p))
			return false;
	}
	return true;
}

bool Intro::runCommand(const uint16 *&p) {
	const uint16 command = *p++;
	switch (command) {
	case SHOWSCREEN:
		_screen->showScreen(*p++);
		return true;
	case FADEUP:
		_screen->paletteFadeUp(*p++);
		_nextDue += kFadeMillis;
		return true;
	case FADEDOWN:
		_screen->fnFadeDown(0);
		_nextDue += kFadeMillis;
		return true;
	case DELAY:
		return delayOrSkip(*p++);
	case DOFLIRT:
		_screen->playSequence(*p++);
		// Waits in steps of 50 ms instead of blocking, so that Escape and quit are noticed while
		// the sequence plays.
		while (_screen->sequenceRunning()) {
			if (!delayOrSkip(kWaitStep))
				return false;
		}
		return true;
	case SCROLLFLIRT:
		return floppyScroll();
	case COMMANDFLIRT: {
		const uint16 file = *p++;
		return timedSequence(file, p);
	}
	case BGFLIRT:
		_screen->playSequence(*p++);
		return true;
	case WAITFLIRT:
		while (_screen->sequenceRunning()) {
			if (!delayOrSkip(kWaitStep))
				return false;
		}
		return true;
	case STOPFLIRT:
		_screen->abortSequence();
		return true;
	case STARTMUSIC:
		if (_music)
			_music->startMusic(*p);
		// The argument is passed over even without a music player, or it would be run as a
		// command.
		p++;
		return true;
	case WAITMUSIC:
		while (_music && _music->isPlayingMusic()) {
			if (!delayOrSkip(kWaitStep))
				return false;
		}
		return true;
	case PLAYVOICE:
		if (!delayOrSkip(200))
			return false;
		playVoice(*p++);
		return true;
	case WAITVOICE:
		while (_mixer && _mixer->isSoundHandleActive(_voice)) {
			if (!delayOrSkip(kWaitStep))
				return false;
		}
		return true;
	case LOADBG:
		// The old sound must be silent before its buffer is freed and replaced.
		if (_mixer)
			_mixer->stopID(kBackgroundId);
		delete[] _backgroundBuffer;
		_backgroundBuffer = _disk->loadFile(*p++);
		_backgroundSize = _backgroundBuffer ? _disk->lastFileSize() : 0;
		return true;
	case PLAYBG:
	case LOOPBG:
		playBackground(command == LOOPBG);
		return true;
	case STOPBG:
		if (_mixer)
			_mixer->stopID(kBackgroundId);
		return true;
	default:
		error("Unknown intro command %X", command);
	}
}

// The mixer takes over the sample and frees it as malloc memory, while loadFile returns memory
// from new[]; hence the copy. A missing file or mixer means no voice, and the intro goes on.
void Intro::playVoice(uint16 file) {
	byte *data = _disk->loadFile(file);
	if (!data || !_mixer) {
		delete[] data;
		return;
	}
	const uint32 size = _disk->lastFileSize();
	byte *sample = (byte *)malloc(size ? size : 1);
	memcpy(sample, data, size);
	delete[] data;
	// The header plays as silence.
	memset(sample, 0x7F, size < 22 ? size : 22);
	_mixer->playRaw(Audio::Speech, &_voice, sample, size, 11025, Audio::Unsigned | Audio::AutoFree, kVoiceId, 255, 0);
}

// The first 256 and the last 512 bytes of the file are left out: a file of 10768 bytes plays 10000
// bytes from offset 256. The mixer gets no AutoFree flag, so the buffer stays with this object and
// must outlive the sound.
void Intro::playBackground(bool loop) {
	if (!_mixer)
		return;
	_mixer->stopID(kBackgroundId);
	// With 768 bytes or fewer the subtraction below would give zero or wrap round.
	if (!_backgroundBuffer || _backgroundSize <= 768) {
		warning("The intro's background sound is missing or too short");
		return;
	}
	const uint32 size = _backgroundSize - 768;
	_mixer->playRaw(Audio::SFX, &_bgSfx, _backgroundBuffer + 256, size, 11025,
	                Audio::Unsigned | (loop ? Audio::Loop : 0), kBackgroundId, 255, 0, 0, loop ? size : 0);
}

// The list holds a frame stamp, a command and its arguments, over and over, with stamp 0 as its
// end. A command runs once fewer frames are left than its stamp says: with 136, 90, 50 and 5 the
// sound volume rises in four steps as the sequence nears its end. The method returns true when the
// list is at its end and the sequence has stopped.
bool Intro::timedSequence(uint16 file, const uint16 *&p) {
	_screen->playSequence(file);
	for (;;) {
		if (*p == 0 && !_screen->sequenceRunning()) {
			p++;
			return true;
		}
		// Several commands may fall due between two polls, so all that are due run in one go.
		while (*p != 0 && _screen->sequenceFramesLeft() < *p) {
			p++;
			const uint16 command = *p++;
			switch (command) {
			case IC_PREPARE_TEXT:
				_text->renderTextNumber(*p++, _textBuf, true, 128, 255);
				break;
			case IC_SHOW_TEXT: {
				const uint16 x = *p++, y = *p++;
				showText(x, y);
				break;
			}
			case IC_REMOVE_TEXT:
				restoreText();
				break;
			case IC_MAKE_SOUND: {
				const uint16 sound = *p++, volume = *p++;
				if (_sound)
					_sound->playSound(sound, volume, 0);
				break;
			}
			case IC_FX_VOLUME: {
				const uint16 volume = *p++;
				if (_sound)
					_sound->playSound(1, volume, 0);
				break;
			}
			default:
				error("Unknown FLIRT command %X\n", command);
			}
		}
		if (!delayOrSkip(kWaitStep)) {
			// A sequence broken off here would otherwise go on playing after the intro has ended.
			_screen->abortSequence();
			return false;
		}
	}
}

// The text picture at (x, y), clipped to the room; the picture under it is
// kept to be put back.
void Intro::showText(uint16 x, uint16 y) {
	// The position goes into the x and y fields of the rendered text's header, and the header is
	// copied so that restoreText later finds the same place.
	WRITE_LE_UINT16(_textBuf + 2, x);
	WRITE_LE_UINT16(_textBuf + 4, y);
	memcpy(_saveBuf, _textBuf, DataFileHeader::kSize);
	const DataFileHeader h = DataFileHeader::read(_textBuf);
	byte *picture = (byte *)_screen->picture();
	if (!picture || x >= 320 || y >= 192)
		return;
	const uint32 w = (uint32)h.width < 320u - x ? h.width : 320u - x;
	const uint32 rows = (uint32)h.height < 192u - y ? h.height : 192u - y;
	if ((uint32)h.width * h.height > kTextBufferSize - DataFileHeader::kSize || !w || !rows)
		return;
	// The saved header gets the clipped size because the saved rows are packed to it: a text 128
	// wide at x 250 keeps 70 pixels a row, while the text itself is still read 128 apart.
	WRITE_LE_UINT16(_saveBuf + 6, w);
	WRITE_LE_UINT16(_saveBuf + 8, rows);
	for (uint32 r = 0; r < rows; r++) {
		byte *line = picture + (y + r) * 320 + x;
		memcpy(_saveBuf + DataFileHeader::kSize + r * w, line, w);
		const byte *text = _textBuf + DataFileHeader::kSize + r * h.width;
		for (uint32 c = 0; c < w; c++)
			if (text[c])
				line[c] = text[c];
	}
	_system->copyRectToScreen(picture + y * 320 + x, 320, x, y, w, rows);
}

// The save buffer starts as zeros, so a removal before any text was shown finds width 0 and does
// nothing. The tests on x and y come before the subtractions that rely on them.
void Intro::restoreText() {
	const DataFileHeader h = DataFileHeader::read(_saveBuf);
	byte *picture = (byte *)_screen->picture();
	if (!picture || !h.width || !h.height || h.x >= 320 || h.y >= 192 || h.width > 320 - h.x || h.height > 192 - h.y)
		return;
	for (uint32 r = 0; r < h.height; r++)
		memcpy(picture + (h.y + r) * 320 + h.x, _saveBuf + DataFileHeader::kSize + r * h.width, h.width);
	_system->copyRectToScreen(_saveBuf + DataFileHeader::kSize, h.width, h.x, h.y, h.width, h.height);
}

// Two screens lie one above the other: the present picture below, the area scrolled into above.
// For each frame the commands give the lines the view rises, then byte counts to skip and to copy
// in turn. A count of 255 is continued by the next byte: 255, 10 means 265. The frame is done when
// its 61440 bytes are passed or the commands run out.
bool Intro::floppyScroll() {
	byte *data = _disk->loadFile(kScrollData);
	const uint32 dataSize = data ? _disk->lastFileSize() : 0;
	byte *commands = _disk->loadFile(kScrollCommands);
	const uint32 commandSize = commands ? _disk->lastFileSize() : 0;
	const byte *picture = _screen->picture();
	bool result = true;
	if (data && commands && commandSize >= 2 && picture) {
		byte *views = new byte[2 * kRoomSize]();
		memcpy(views + kRoomSize, picture, kRoomSize);
		uint32 view = kRoomSize;
		uint32 dataPos = 0, commandPos = 2;
		const uint16 frames = READ_LE_UINT16(commands);
		auto command = [&]() -> byte { return commandPos < commandSize ? commands[commandPos++] : 0; };
		for (uint16 f = 1; f < frames && result; f++) {
			const byte up = command();
			// The view may rise by one screen in all.
			if (up && up * 320u > view) {
				warning("The intro scroll leaves its picture; it ends");
				break;
			}
			view -= up * 320u;
			uint32 pos = 0;
			bool ended = false;
			while (pos < kRoomSize && !ended) {
				byte b;
				do {
					if (commandPos >= commandSize) {
						ended = true;
						break;
					}
					b = command();
					pos += b;
				} while (b == 255);
				if (ended)
					break;
				do {
					if (commandPos >= commandSize) {
						ended = true;
						break;
					}
					b = command();
					// A run is cut at the end of the frame and of the data, so that neither buffer
					// is overrun.
					for (uint32 i = 0; i < b && pos < kRoomSize && dataPos < dataSize; i++)
						views[view + pos++] = data[dataPos++];
				} while (b == 255);
			}
			_system->copyRectToScreen(views + view, 320, 0, 0, 320, 192);
			_system->updateScreen();
			result = delayOrSkip(kScrollFrameMillis);
		}
		// The last view becomes the room picture, so what is drawn next builds on what is shown.
		// This happens after a skip too.
		memcpy((byte *)picture, views + view, kRoomSize);
		delete[] views;
	}
	delete[] data;
	delete[] commands;
	return result;
}

// Waits until a planned time, not for a span. With 5000 due and ms 50 the next due time is 5050;
// if loading lasted until 5030, only 20 ms are waited, and a step that is already late returns at
// once. So delays do not add up over the intro.
bool Intro::delayOrSkip(uint32 ms) {
	if (_nextDue == 0)
		_nextDue = _system->getMillis();
	_nextDue += ms;
	Common::EventManager *events = _system->getEventManager();
	for (;;) {
		Common::Event event;
		while (events->pollEvent(event)) {
			if (event.type == Common::kEventKeyDown && event.kbd.keycode == 27)
				return false;
			if (event.type == Common::kEventQuit) {
				_quitProg = true;
				return false;
			}
		}
		// The signed difference stays right when the millisecond counter wraps, and turns negative
		// when the step is late.
		const int32 remaining = (int32)(_nextDue - _system->getMillis());
		if (remaining < 40) {
			_system->delayMillis(remaining > 0 ? (uint)remaining : 0);
			_system->updateScreen();
			return true;
		}
		_system->delayMillis(40);
		_system->updateScreen();
	}
}

} // End of namespace Sky
