/*
 * Plays songs out of one music file by standing between a MIDI parser and the MIDI driver. Songs
 * enter a queue, singly or as a tune list; playMusicLocked() takes the current entry, finds and if
 * needed unpacks its data, and hands it to the parser. The driver's timer then ticks the parser,
 * whose messages come back through send() for volume and instrument changes. The end of a track
 * only sets a flag, which onTimer() turns into the next song or silence. Public calls and the
 * timer share _mutex, which must be recursive because locked methods call each other.
 */
#include "engines/queen/music.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/queen/resource.h"
#include "sound/midiparser.h"

#include <string.h>

namespace Queen {

// The songs of tune list 2, played in random order.
static const uint16 kRandomTuneList[] = { 15, 16, 17, 18, 7, 8, 9, 10, 11, 12, 13, 14 };

MidiMusic::MidiMusic(MidiDriver *driver, Resource *resource)
	: _driver(driver), _parser(0), _nativeMT32(false), _passThrough(false), _isPlaying(false),
	  _looping(false), _randomLoop(false), _masterVolume(192), _queuePos(0), _currentSong(0),
	  _lastSong(0), _numSongs(0), _buf(0), _musicDataSize(0), _vToggle(false), _musicData(0),
	  _tune(kTuneFull), _tuneCount(kTuneFullCount), _trackEnded(false) {
	memset(_channel, 0, sizeof(_channel));
	// Channels whose volume the song never sets count as full MIDI volume.
	memset(_channelVolume, 127, sizeof(_channelVolume));
	memset(_songQueue, 0, sizeof(_songQueue));

	_parser = MidiParser::createSMFParser();
	_parser->setMidiDriver(this);
	_parser->setTimerRate(getBaseTempo());

	const bool demo = resource && resource->isDemo();
	const char *musicFile = demo ? "AQ8.RL" : "AQ.RL";
	if (resource && resource->fileExists(musicFile))
		_musicData = resource->loadFile(musicFile, 0, &_musicDataSize);
	if (!_musicData) {
		warning("MidiMusic: no music file %s", musicFile);
		_musicDataSize = 0;
	} else if (_musicDataSize < 2) {
		warning("MidiMusic: music file %s too short", musicFile);
	} else {
		_numSongs = READ_LE_UINT16(_musicData);
		// Each song's offset takes four bytes after the count.
		const uint32 room = (_musicDataSize - 2) / 4;
		// songExtent() reads the offset table without checking its bounds, so the count must fit
		// the file: 10 bytes leave room for (10 - 2) / 4 = 2 songs.
		if (_numSongs > room) {
			warning("MidiMusic: %d songs announced, room for %d", _numSongs, room);
			_numSongs = (uint16)room;
		}
	}

	// Opening installs the timer callback, so the parser has to exist by now.
	open();

	if (demo) {
		_tune = kTuneDemo;
		_tuneCount = kTuneDemoCount;
	}
}

MidiMusic::~MidiMusic() {
	if (_driver)
		_driver->setTimerCallback(0, 0);
	{
		// onTimer() takes the same lock and tests _parser, so no tick can use the parser while it
		// is deleted.
		Common::StackLock lock(_mutex);
		_parser->unloadMusic();
		delete _parser;
		_parser = 0;
	}
	close();
	delete[] _buf;
	delete[] _musicData;
}

int MidiMusic::open() {
	if (!_driver)
		return 255;
	const int ret = _driver->open();
	if (ret)
		return ret;
	_driver->setTimerCallback(this, &timerCallback);
	return 0;
}

// Clears _driver, which makes a second call harmless. The driver object itself is not deleted
// here.
void MidiMusic::close() {
	if (!_driver)
		return;
	_driver->setTimerCallback(0, 0);
	_driver->close();
	_driver = 0;
}

void MidiMusic::timerCallback(void *refCon) {
	static_cast<MidiMusic *>(refCon)->onTimer();
}

void MidiMusic::onTimer() {
	Common::StackLock lock(_mutex);
	if (_isPlaying && _parser)
		_parser->onTimer();
	// A lone song that does not loop stops here. With a second song queued playing goes on, which
	// also keeps random lists running although they leave _looping false.
	if (_trackEnded) {
		_trackEnded = false;
		if (_looping || _songQueue[1] != 0)
			playMusicLocked();
		else
			stopMusicLocked();
	}
}

void MidiMusic::setVolume(int volume) {
	volume = CLIP(volume, 0, (int)kMaxVolume);
	Common::StackLock lock(_mutex);
	if (_masterVolume == volume)
		return;
	_masterVolume = (byte)volume;
	// Rescales from the volumes the song asked for, so repeated changes add up no rounding loss.
	// Channels not yet allocated get theirs in send().
	for (int i = 0; i < 16; ++i) {
		if (_channel[i])
			_channel[i]->setVolume(_channelVolume[i] * _masterVolume / kMaxVolume);
	}
}

void MidiMusic::toggleVolume() {
	setVolume(_vToggle ? _masterVolume * 2 : _masterVolume / 2);
	_vToggle = !_vToggle;
}

// If the song is refused the queue stays empty, playMusicLocked() returns early and the music
// already playing goes on.
void MidiMusic::playSong(uint16 songNum) {
	Common::StackLock lock(_mutex);
	queueClear();
	queueSong(songNum);
	playMusicLocked();
}

bool MidiMusic::queueSong(uint16 songNum) {
	if (songNum >= _numSongs && songNum < 1000) {
		// Values above 999 are tune-list commands, taken as they are reached.
		debug(3, "Trying to queue an invalid song number %d, max %d", songNum, _numSongs);
		return false;
	}
	Common::StackLock lock(_mutex);
	int emptySlots = 0;
	for (int i = 0; i < kQueueSize; ++i) {
		if (!_songQueue[i])
			++emptySlots;
	}
	if (!emptySlots)
		return false;
	// Songs 88 and 89 are the same piece as song 62.
	if (songNum == 88 || songNum == 89)
		songNum = 62;
	// Slots fill from the front and 0 marks a free one, so the used count is the first free index:
	// with two songs queued, the next goes to slot 2.
	_songQueue[kQueueSize - emptySlots] = songNum;
	return true;
}

void MidiMusic::queueClear() {
	Common::StackLock lock(_mutex);
	// Keeps the first entry of the queue, not the one at _queuePos, for command 1999.
	_lastSong = _songQueue[0];
	_queuePos = 0;
	_looping = _randomLoop = false;
	memset(_songQueue, 0, sizeof(_songQueue));
}

// Fills the queue but starts nothing. Table entries are song numbers plus one, since 0 ends a
// list: entry 15 queues song 14.
void MidiMusic::queueTuneList(int16 tuneList) {
	Common::StackLock lock(_mutex);
	queueClear();

	if (tuneList == 2) {
		_randomLoop = true;
		for (int i = 0; i < ARRAYSIZE(kRandomTuneList); ++i)
			queueSong(kRandomTuneList[i] - 1);
		return;
	}

	if (tuneList < 0 || tuneList >= _tuneCount) {
		warning("MidiMusic::queueTuneList: no tune list %d", tuneList);
		return;
	}
	const TuneData &tune = _tune[tuneList];
	switch (tune.mode) {
	case 0:
		_randomLoop = true;
		_looping = false;
		break;
	case 1:
		_looping = true;
		break;
	default:
		_looping = false;
		break;
	}

	for (int i = 0; i < TuneData::kMaxSongs && tune.tuneList[i]; ++i)
		queueSong(tune.tuneList[i] - 1);

	// Has to follow the queueing, because randomQueuePos() counts the filled slots.
	if (_randomLoop)
		_queuePos = randomQueuePos();
}

void MidiMusic::playMusic() {
	Common::StackLock lock(_mutex);
	playMusicLocked();
}

// The caller must hold _mutex.
void MidiMusic::playMusicLocked() {
	if (!_songQueue[0]) {
		debug(5, "MidiMusic::playMusic - Music queue is empty");
		return;
	}

	uint16 songNum = _songQueue[_queuePos];
	if (songNum == 1999) {
		// Replays what played before the last queue clear.
		const uint16 previous = _lastSong;
		// Overwrites _lastSong with the queue's first entry, hence the copy taken before it.
		queueClear();
		queueSong(previous);
		songNum = previous;
	} else if (songNum > 999) {
		// 1005 stands for tune list 5, whose songs replace the command in the queue.
		queueTuneList(songNum - 1000);
		_queuePos = _randomLoop ? randomQueuePos() : 0;
		songNum = _songQueue[_queuePos];
	}

	// The parser lets go of the previous song before its buffer goes.
	_parser->unloadMusic();
	freeSongBuffer();

	_currentSong = songNum;
	// Reached when a command names a list that does not exist, as the queue is then empty.
	if (!songNum) {
		stopMusicLocked();
		return;
	}

	uint32 offset, size;
	if (!songExtent(songNum, &offset, &size)) {
		warning("MidiMusic::playMusic: song %d lies outside the music file", songNum);
		stopMusicLocked();
		return;
	}

	byte *data = _musicData + offset;
	uint32 length = size;
	if (size > 0 && (data[0] == 'c' || data[0] == 'C')) {
		// A dictionary of 256 words, then one index byte per output word.
		if (size < 1 + 512) {
			warning("MidiMusic::playMusic: packed song %d is too short", songNum);
			stopMusicLocked();
			return;
		}
		// One mark byte and the 512 dictionary bytes come first. A packed song of 1513 bytes thus
		// has 1000 index bytes and unpacks to 2000 bytes.
		const uint32 words = size - 513;
		const byte *dict = data + 1;
		const byte *idx = data + 513;
		// The spare byte keeps _buf + 1 inside the buffer even when there are no index bytes.
		_buf = new byte[words * 2 + 1];
		for (uint32 i = 0; i < words; ++i) {
			_buf[2 * i] = dict[2 * idx[i]];
			_buf[2 * i + 1] = dict[2 * idx[i] + 1];
		}
		// With a small 'c' the first unpacked byte is not part of the song: 2000 bytes give a
		// length of 1999.
		if (data[0] == 'c') {
			data = _buf + 1;
			length = words > 0 ? words * 2 - 1 : 0;
		} else {
			data = _buf;
			length = words * 2;
		}
	}

	if (!_parser->loadMusic(data, length)) {
		warning("MidiMusic::playMusic: song %d is not a MIDI file", songNum);
		stopMusicLocked();
		freeSongBuffer();
		return;
	}
	_parser->setTrack(0);
	debug(8, "Playing song %d [queue position: %d]", songNum, _queuePos);
	_isPlaying = true;
	// From here on _queuePos names the song to play next, not the one playing.
	queueUpdatePos();
}

bool MidiMusic::songExtent(uint16 songNum, uint32 *offset, uint32 *size) const {
	if (!_musicData || songNum >= _numSongs)
		return false;
	const uint32 at = 2 + 4 * (uint32)songNum;
	// The high word is shifted by 4 bits, not 16: words 0x0004 and 0x0010 give 0x104. A song ends
	// where the next one starts, the last at the end of the file.
	const uint32 start = READ_LE_UINT16(_musicData + at) | (READ_LE_UINT16(_musicData + at + 2) << 4);
	uint32 end = _musicDataSize;
	if (songNum + 1 < _numSongs) {
		const uint32 next = at + 4;
		end = READ_LE_UINT16(_musicData + next) | (READ_LE_UINT16(_musicData + next + 2) << 4);
	}
	if (start > end || end > _musicDataSize)
		return false;
	*offset = start;
	*size = end - start;
	return true;
}

void MidiMusic::freeSongBuffer() {
	delete[] _buf;
	_buf = 0;
}

// Leaves the queue alone, so playMusic() can resume from _queuePos.
void MidiMusic::stopMusic() {
	Common::StackLock lock(_mutex);
	stopMusicLocked();
}

void MidiMusic::stopMusicLocked() {
	_isPlaying = false;
	// Drops an end of track still pending, which would otherwise make onTimer() act on a song
	// already stopped.
	_trackEnded = false;
	_parser->unloadMusic();
}

int MidiMusic::randomQueuePos() {
	int used = 0;
	for (int i = 0; i < kQueueSize; ++i) {
		if (_songQueue[i])
			++used;
	}
	if (!used)
		return 0;
	// The upper bound is inclusive, hence used - 1.
	return (int)_rnd.getRandomNumber(used - 1);
}

// Random lists may pick the same song twice running. Without looping the position stays on the
// last song.
void MidiMusic::queueUpdatePos() {
	if (_randomLoop) {
		_queuePos = randomQueuePos();
	} else if (_queuePos < kQueueSize - 1 && _songQueue[_queuePos + 1]) {
		++_queuePos;
	} else if (_looping) {
		_queuePos = 0;
	}
}

void MidiMusic::metaEvent(byte type, byte *data, uint16 length) {
	if (type == 0x2F) {
		// The song changes after the parser has returned from this tick.
		_trackEnded = true;
	}
}

// Receives the parser's messages, with the status in the low byte and the data bytes above it. In
// pass-through mode they reach the driver unchanged, without the master volume.
void MidiMusic::send(uint32 b) {
	if (_passThrough) {
		if (_driver)
			_driver->send(b);
		return;
	}

	const byte channel = b & 0x0F;
	if ((b & 0xFFF0) == 0x07B0) {
		// The song's channel volume, scaled by the master volume.
		byte volume = (b >> 16) & 0x7F;
		// Stored unscaled, so that setVolume() can apply another master volume later.
		_channelVolume[channel] = volume;
		volume = volume * _masterVolume / kMaxVolume;
		b = (b & 0xFF00FFFF) | (volume << 16);
	} else if ((b & 0xF0) == 0xC0 && !_nativeMT32) {
		// Program changes are translated from MT-32 to General MIDI numbers unless the device is a
		// real MT-32.
		b = (b & 0xFFFF00FF) | (MidiDriver::mt32ToGm[(b >> 8) & 0x7F] << 8);
	} else if ((b & 0xFFF0) == 0x7BB0) {
		// All notes off reaches only channels that never played.
		if (_channel[channel])
			return;
	}

	// Parts of three songs that sound wrong on these devices.
	if ((_currentSong == 90 && channel == 3) || (_currentSong == 27 && channel == 4) ||
	    (_currentSong == 38 && channel == 5))
		return;

	if (!_channel[channel]) {
		if (!_driver)
			return;
		// Driver channels are claimed at the first message that needs them. If none is free the
		// message is dropped and the next one tries again.
		_channel[channel] = (channel == 9) ? _driver->getPercussionChannel() : _driver->allocateChannel();
		if (!_channel[channel])
			return;
		// A song that never sets a channel's volume would play at the
		// driver's own level, whatever the master volume says.
		_channel[channel]->setVolume(_channelVolume[channel] * _masterVolume / kMaxVolume);
	}
	_channel[channel]->send(b);
}

} // End of namespace Queen
