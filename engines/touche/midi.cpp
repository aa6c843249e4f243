#include "engines/touche/midi.h"

#include "common/debug.h"
#include "common/stream.h"
#include "common/util.h"
#include "sound/midiparser.h"

#include <string.h>

namespace Touche {

MidiPlayer::MidiPlayer(MidiDriver *driver)
	: _driver(driver), _sequencer(0), _songData(0), _loop(false), _playing(false), _volume(0) {
	if (!_driver)
		error("Assertion failed _driver (%s, %d)", "engines/touche/midi", __LINE__);
	memset(_channels, 0, sizeof(_channels));
	memset(_channelLevels, 0, sizeof(_channelLevels));
	open();
}

MidiPlayer::~MidiPlayer() {
	close();
}

int MidiPlayer::open() {
	if (!_driver)
		return MERR_DEVICE_NOT_AVAILABLE;
	const int ret = _driver->open();
	if (ret != 0)
		return ret;
	_sequencer = MidiParser::createSMFParser();
	_sequencer->setMidiDriver(this);
	_sequencer->setTimerRate(_driver->getBaseTempo());
	_driver->setTimerCallback(this, &timerCallback);
	return 0;
}

void MidiPlayer::close() {
	stopSong();
	// The driver is closed without the player's lock: closing it waits for
	// the mixer, whose thread may be waiting for that lock in timerCallback
	// (the program then hung as it quit). With no song playing the callback
	// touches neither the driver nor the sequencer.
	if (_driver) {
		_driver->setTimerCallback(0, 0);
		_driver->close();
		_driver = 0;
	}
	Common::StackLock lock(_lock);
	if (_sequencer) {
		_sequencer->setMidiDriver(0);
		delete _sequencer;
		_sequencer = 0;
	}
}

void MidiPlayer::startSong(Common::ReadStream *stream, uint32 size, bool loop) {
	stopSong();
	if (!_sequencer || size == 0 || size > kMaxSongSize) {
		if (size > kMaxSongSize)
			warning("Song of %u bytes is too large; not played", size);
		return;
	}
	byte *data = new byte[size];
	if (stream->read(data, size) != size) {
		warning("Song data ends early; not played");
		delete[] data;
		return;
	}
	Common::StackLock lock(_lock);
	_songData = data;
	if (!_sequencer->loadMusic(_songData, size)) {
		warning("Song is not a standard MIDI file; not played");
		delete[] _songData;
		_songData = 0;
		return;
	}
	_sequencer->setTrack(0);
	_playing = true;
	_loop = loop;
}

void MidiPlayer::stopSong() {
	Common::StackLock lock(_lock);
	if (!_playing)
		return;
	_playing = false;
	_sequencer->unloadMusic();
	delete[] _songData;
	_songData = 0;
}

void MidiPlayer::setMusicVolume(int volume) {
	// The timer thread reads the volume for every channel level it sends.
	Common::StackLock lock(_lock);
	_volume = CLIP(volume, 0, 255);
	for (int c = 0; c < 16; ++c)
		if (_channels[c])
			_channels[c]->setVolume(_channelLevels[c] * _volume / 255);
}

void MidiPlayer::send(uint32 b) {
	const int c = b & 0xF;
	if ((b & 0xFFF0) == 0x07B0) {
		_channelLevels[c] = (b >> 16) & 0x7F;
		b = (b & 0xFF00FFFF) | ((uint32)(_channelLevels[c] * _volume / 255) << 16);
	} else if ((b & 0xFFF0) == 0x7BB0) {
		if (!_channels[c])
			return;
	}
	if (!_channels[c]) {
		_channels[c] = (c == 9) ? _driver->getPercussionChannel() : _driver->allocateChannel();
		if (!_channels[c])
			return;
	}
	_channels[c]->send(b);
}

void MidiPlayer::metaEvent(byte type, byte *data, uint16 length) {
	if (type != 0x2F)
		return;
	if (_loop)
		_sequencer->jumpToTick(0);
	else
		stopSong();
}

void MidiPlayer::timerCallback(void *p) {
	MidiPlayer *player = (MidiPlayer *)p;
	Common::StackLock lock(player->_lock);
	if (player->_playing)
		player->_sequencer->onTimer();
}

} // End of namespace Touche
