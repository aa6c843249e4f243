#include "engines/agos/midi.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/agos/midiparser_s1d.h"
#include "sound/midiparser.h"

#include <string.h>

namespace AGOS {

namespace {

enum {
	kNoTrack = 255,
	kPercussionChannel = 9,
	kVolumeController = 0x07B0,
	kAllNotesOff = 0x7BB0,
	kResetControllers = 0x79B0,
	kEndOfTrack = 0x2F
};

// The General MIDI system-on message the driver gets when it opens.
const byte kGeneralMidiOn[4] = { 0x7E, 0x7F, 0x09, 0x01 };

} // End of anonymous namespace

MidiPlayer::MidiPlayer()
	: _driver(nullptr), _mapMT32ToGM(false), _current(nullptr), _masterVolume(255), _paused(false),
	  _currentTrack(kNoTrack), _loopCurrentTrack(false), _queuedTrack(kNoTrack), _loopQueuedTrack(false),
	  _sfxEnded(false) {
	memset(&_music, 0, sizeof(_music));
	memset(&_sfx, 0, sizeof(_sfx));
	resetChannelVolumes();
}

MidiPlayer::~MidiPlayer() {
	Common::StackLock lock(_mutex);
	close();
}

void MidiPlayer::setDriver(MidiDriver *driver) {
	if (!_driver)
		_driver = driver;
}

int MidiPlayer::open() {
	if (!_driver)
		return 255;
	const int ret = _driver->open();
	if (ret)
		return ret;
	_driver->setTimerCallback(this, &onTimer);
	_driver->sysEx(kGeneralMidiOn, sizeof(kGeneralMidiOn));
	if (g_system)
		g_system->delayMillis(20);
	return 0;
}

void MidiPlayer::close() {
	stop();
	Common::StackLock lock(_mutex);
	if (_driver)
		_driver->close();
	_driver = nullptr;
	clearMidiSource(_music);
	clearMidiSource(_sfx);
}

void MidiPlayer::clearMidiSource(MidiSource &source) {
	MidiSource *previous = _current;
	_current = &source;
	delete source.parser;
	_current = previous;
	delete[] source.data;
	for (MidiChannel *&channel : source.channels) {
		if (channel && _driver) {
			channel->allNotesOff();
			channel->release();
		}
		channel = nullptr;
	}
	source.parser = nullptr;
	source.data = nullptr;
	source.numSongs = 0;
}

void MidiPlayer::resetChannelVolumes() {
	for (int i = 0; i < 16; i++) {
		_music.volumes[i] = _sfx.volumes[i] = 127;
		if (_driver)
			_driver->send(((_masterVolume >> 1) << 16) | 0x7B0 | i);
	}
}

void MidiPlayer::send(uint32 b) {
	if (!_current)
		return;
	const byte ch = b & 0x0F;
	if ((b & 0xFFF0) == kVolumeController) {
		const byte volume = (byte)((b >> 16) & 0x7F);
		_current->volumes[ch] = volume;
		b = (b & 0xFF00FFFF) | ((uint32)(volume * _masterVolume / 255) << 16);
	} else if ((b & 0xF0) == 0xC0 && _mapMT32ToGM) {
		b = (b & 0xFFFF00FF) | ((uint32)MidiDriver::mt32ToGm[(b >> 8) & 0x7F] << 8);
	} else if ((b & 0xFFF0) == kAllNotesOff) {
		if (!_current->channels[ch])
			return;
	} else if ((b & 0xFFF0) == kResetControllers) {
		_current->volumes[ch] = 127;
	}
	if (!_current->channels[ch]) {
		_current->channels[ch] = ch == kPercussionChannel ? _driver->getPercussionChannel() : _driver->allocateChannel();
		if (!_current->channels[ch])
			return;
	}
	MidiChannel *channel = _current->channels[ch];
	if (ch == kPercussionChannel)
		channel->setVolume((byte)(_current->volumes[ch] * _masterVolume / 255));
	channel->send(b);
	if ((b & 0xFFF0) == kResetControllers)
		channel->setVolume((byte)(_current->volumes[ch] * _masterVolume / 255));
}

void MidiPlayer::metaEvent(byte type, byte *data, uint16 length) {
	(void)data;
	(void)length;
	if (type != kEndOfTrack || !_current)
		return;
	if (_current == &_sfx) {
		// The effect's parser is reporting its end from inside its own
		// timer step: it goes once that step has returned.
		_sfxEnded = true;
	} else if (_loopCurrentTrack) {
		_music.parser->jumpToTick(0);
	} else if (_queuedTrack != kNoTrack) {
		_currentTrack = kNoTrack;
		const byte track = _queuedTrack;
		_queuedTrack = kNoTrack;
		_loopCurrentTrack = _loopQueuedTrack;
		_loopQueuedTrack = false;
		startTrack(track);
	} else {
		stop();
	}
}

void MidiPlayer::mapMT32toGM(bool map) {
	Common::StackLock lock(_mutex);
	_mapMT32ToGM = map;
}

void MidiPlayer::setLoop(bool loop) {
	Common::StackLock lock(_mutex);
	_loopCurrentTrack = loop;
}

void MidiPlayer::applyVolumes(byte factor) {
	MidiSource *const sources[2] = { &_music, &_sfx };
	for (MidiSource *source : sources) {
		for (int i = 0; i < 16; i++) {
			if (source->channels[i])
				source->channels[i]->setVolume((byte)(source->volumes[i] * factor / 255));
		}
	}
}

void MidiPlayer::setVolume(int volume) {
	volume = CLIP(volume, 0, 255);
	if (volume == _masterVolume)
		return;
	_masterVolume = (byte)volume;
	Common::StackLock lock(_mutex);
	if (_driver && !_paused)
		applyVolumes(_masterVolume);
}

void MidiPlayer::pause(bool paused) {
	if (paused == _paused || !_driver)
		return;
	_paused = paused;
	Common::StackLock lock(_mutex);
	applyVolumes(_paused ? 0 : _masterVolume);
}

void MidiPlayer::startTrack(int track) {
	if (track == _currentTrack)
		return;
	Common::StackLock lock(_mutex);
	if (_music.parser && _music.parser->setTrack(track)) {
		_currentTrack = (byte)track;
		_current = &_music;
		_music.parser->jumpToTick(0);
		_current = nullptr;
	}
}

void MidiPlayer::queueTrack(int track, bool loop) {
	{
		Common::StackLock lock(_mutex);
		if (_currentTrack != kNoTrack) {
			_queuedTrack = (byte)track;
			_loopQueuedTrack = loop;
			return;
		}
	}
	setLoop(loop);
	startTrack(track);
}

void MidiPlayer::stop() {
	Common::StackLock lock(_mutex);
	if (_music.parser) {
		_current = &_music;
		_music.parser->jumpToTick(0);
	}
	_current = nullptr;
	_currentTrack = kNoTrack;
}

bool MidiPlayer::loadS1D(Common::SeekableReadStream &in, bool sfx) {
	Common::StackLock lock(_mutex);
	MidiSource &source = sfx ? _sfx : _music;
	clearMidiSource(source);
	const uint32 size = in.readUint16LE();
	const uint32 available = in.size() >= 2 ? in.size() - 2 : 0;
	if (size != available) {
		warning("Size mismatch in MUS file (%ld versus reported %d)", (long)available, size);
		return false;
	}
	source.data = new byte[MAX<uint32>(size, 1)]();
	in.read(source.data, size);
	MidiParser *parser = createS1DParser();
	parser->setMidiDriver(this);
	parser->setTimerRate(getBaseTempo());
	if (!parser->loadMusic(source.data, size)) {
		delete parser;
		warning("Error reading track");
		return false;
	}
	source.parser = parser;
	if (!sfx) {
		_currentTrack = kNoTrack;
		resetChannelVolumes();
	}
	return true;
}

void MidiPlayer::onTimer(void *data) {
	MidiPlayer *p = (MidiPlayer *)data;
	Common::StackLock lock(p->_mutex);
	if (!p->_paused && p->_music.parser && p->_currentTrack != kNoTrack) {
		p->_current = &p->_music;
		p->_music.parser->onTimer();
	}
	if (p->_sfx.parser) {
		p->_current = &p->_sfx;
		p->_sfx.parser->onTimer();
		if (p->_sfxEnded) {
			p->_sfxEnded = false;
			p->clearMidiSource(p->_sfx);
		}
	}
	p->_current = nullptr;
}

} // End of namespace AGOS
