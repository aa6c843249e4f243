/*
 * Plays music and a sound effect side by side through one MIDI driver. A loader fills a
 * MidiSource, the driver's timer steps the parsers through onTimer, and the parsers hand their
 * events back to send and metaEvent. These tell the two sources apart by _current, so it must be
 * set around anything that makes a parser send, its deletion included. The sources are guarded by
 * _mutex, which one thread takes several times over: metaEvent can call stop or startTrack while
 * onTimer holds it. Loading music does not start it; startTrack or queueTrack does.
 */
#include "engines/agos/midi.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/agos/midiparser_s1d.h"
#include "sound/midiparser.h"

#include <stdio.h>
#include <string.h>

namespace AGOS {

namespace {

enum {
	kNoTrack = 255,
	kPercussionChannel = 9,
	// Events are packed with status and channel in the low byte and the first data byte above it:
	// controller 7 with status 0xB0, and the channel masked out.
	kVolumeController = 0x07B0,
	kAllNotesOff = 0x7BB0,
	kResetControllers = 0x79B0,
	kEndOfTrack = 0x2F
};

// The letters GMF and the value 1: a standard MIDI file with a head of its own.
const byte kGmfTag[4] = { 'G', 'M', 'F', 1 };
// Simon 1's GMF music files of this size or more hold the songs' sizes
// in this table instead.
const uint32 kLongGmfFile = 64000;
const uint16 kSimon1GmfSizes[36] = {
	8900, 12166, 2848, 3442, 4034, 4508, 7064, 9730, 6014, 4742, 3138, 6570, 5384, 8909, 6457, 16321, 2742, 8968,
	4804, 8442, 7717, 9444, 5800, 1381, 5660, 6684, 2456, 4744, 2455, 1177, 1232, 17256, 5103, 8794, 4884, 16
};
const uint32 kCatSearchBytes = 36;

// The General MIDI system-on message the driver gets when it opens.
const byte kGeneralMidiOn[4] = { 0x7E, 0x7F, 0x09, 0x01 };

} // End of anonymous namespace

MidiPlayer::MidiPlayer()
	: _driver(nullptr), _mapMT32ToGM(false), _current(nullptr), _masterVolume(255), _paused(false),
	  _currentTrack(kNoTrack), _loopCurrentTrack(false), _queuedTrack(kNoTrack), _loopQueuedTrack(false),
	  _sfxEnded(false), _sfxEnabled(true), _inMusicTimer(false), _retiredParser(nullptr) {
	memset(&_music, 0, sizeof(_music));
	memset(&_sfx, 0, sizeof(_sfx));
	resetChannelVolumes();
}

MidiPlayer::~MidiPlayer() {
	Common::StackLock lock(_mutex);
	close();
}

// The first driver stays until close clears it; a later one is ignored until then.
void MidiPlayer::setDriver(MidiDriver *driver) {
	if (!_driver)
		_driver = driver;
}

// Returns 0 on success, 255 without a driver, or else the driver's own error. The timer is hooked
// up after the driver has opened, so a failed open leaves no callback.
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
	// The driver is closed without the player's lock: closing an emulated
	// one stops its mixer channel, and the mixer holds its own lock while
	// it runs the driver's timer, which waits for the player's (the program
	// then hung as it quit). With no song playing the timer sends nothing.
	if (_driver) {
		_driver->setTimerCallback(0, 0);
		_driver->close();
	}
	Common::StackLock lock(_mutex);
	// Cleared before the sources are, so that clearMidiSource does not touch channels of a closed
	// driver and send drops whatever the dying parsers still emit.
	_driver = nullptr;
	clearMidiSource(_music);
	clearMidiSource(_sfx);
	delete _retiredParser;
	_retiredParser = nullptr;
}

// Empties a source for the next load. The parser goes first, while its data and channels still
// exist, because it may send note ends as it is deleted.
void MidiPlayer::clearMidiSource(MidiSource &source) {
	// The old value is put back afterwards, as this also runs inside onTimer.
	MidiSource *previous = _current;
	_current = &source;
	delete source.parser;
	_current = previous;
	delete[] source.data;
	for (uint i = 0; i < kMaxSongs; i++) {
		delete[] source.songs[i];
		source.songs[i] = nullptr;
		source.songSizes[i] = 0;
	}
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

// Passes a parser's event to the current source's channel, changing volumes and, if asked,
// instruments on the way. Channels are claimed at their first event; if the driver has none to
// give, the event is dropped and the next one tries again.
void MidiPlayer::send(uint32 b) {
	// Without a driver (one that failed to open) the song plays silently.
	if (!_current || !_driver)
		return;
	const byte ch = b & 0x0F;
	if ((b & 0xFFF0) == kVolumeController) {
		const byte volume = (byte)((b >> 16) & 0x7F);
		// The song's own volume is kept unscaled, so applyVolumes can work out the level anew when
		// the master volume changes. A volume of 100 under a master of 128 is sent as 50.
		_current->volumes[ch] = volume;
		b = (b & 0xFF00FFFF) | ((uint32)(volume * _masterVolume / 255) << 16);
	} else if ((b & 0xF0) == 0xC0 && _mapMT32ToGM) {
		// Replaces the program number in a program change by its General MIDI counterpart.
		b = (b & 0xFFFF00FF) | ((uint32)MidiDriver::mt32ToGm[(b >> 8) & 0x7F] << 8);
	} else if ((b & 0xFFF0) == kAllNotesOff) {
		// A channel that was not claimed has no notes to end, and none should be claimed for this.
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
	// Set again ahead of each percussion event, so this source's level holds even if the other
	// source has changed it.
	if (ch == kPercussionChannel)
		channel->setVolume((byte)(_current->volumes[ch] * _masterVolume / 255));
	channel->send(b);
	// Set after the reset has gone out, so the channel ends at 127 scaled by the master volume.
	if ((b & 0xFFF0) == kResetControllers)
		channel->setVolume((byte)(_current->volumes[ch] * _masterVolume / 255));
}

// Handles the end of a track. For music, looping comes before a queued track, so a queued one
// waits until the loop is switched off; with neither, playing stops.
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
		// startTrack returns at once for the track that is current, so without this a track queued
		// behind itself would not start again.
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

// Scales the stored volumes without changing them, so a factor of 0 silences the channels and a
// later call restores them.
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
	// While paused the new volume is just remembered; pause applies it when playing resumes.
	if (_driver && !_paused)
		applyVolumes(_masterVolume);
}

// Both sources are silenced, but onTimer holds back the music alone: an effect runs on at volume
// 0.
void MidiPlayer::pause(bool paused) {
	if (paused == _paused || !_driver)
		return;
	_paused = paused;
	Common::StackLock lock(_mutex);
	applyVolumes(_paused ? 0 : _masterVolume);
}

// Songs held apart in _music.songs get a new parser each; otherwise the one loaded parser is
// switched to the wanted track. A song number out of range leaves the playing track as it is.
void MidiPlayer::startTrack(int track) {
	if (track == _currentTrack)
		return;
	Common::StackLock lock(_mutex);
	if (_music.numSongs > 0) {
		if (track < 0 || track >= _music.numSongs)
			return;
		// The old parser's notes end on the music's channels; when it is
		// the one reporting its end from inside its timer step, it goes
		// once that step has returned.
		if (_inMusicTimer) {
			delete _retiredParser;
			_retiredParser = _music.parser;
		} else {
			MidiSource *previous = _current;
			_current = &_music;
			delete _music.parser;
			_current = previous;
		}
		_music.parser = nullptr;
		MidiParser *parser = MidiParser::createSMFParser();
		parser->property(MidiParser::MP_MALFORMED_PITCH_BENDS, 1);
		parser->setMidiDriver(this);
		parser->setTimerRate(getBaseTempo());
		if (!parser->loadMusic(_music.songs[track], _music.songSizes[track])) {
			printf("Error reading track!\n");
			delete parser;
			parser = nullptr;
		}
		_music.parser = parser;
		_currentTrack = (byte)track;
		return;
	}
	if (_music.parser && _music.parser->setTrack(track)) {
		_currentTrack = (byte)track;
		MidiSource *previous = _current;
		// The jump may send note ends, which need the music's channels.
		_current = &_music;
		_music.parser->jumpToTick(0);
		_current = previous;
	}
}

// Starts the track at once if none is current. Otherwise it waits in the single queue slot,
// replacing one queued before, until metaEvent sees the end of the current track.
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

// Rewinds the parser but keeps it, so the loaded music can be started again. With no current track
// onTimer no longer steps it.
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
	// The file is a 16-bit length and that many bytes; any other size is refused, after the source
	// has already been emptied.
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
		// Music starts out with no track current and full channel volumes; an effect leaves the
		// music's state alone.
		_currentTrack = kNoTrack;
		resetChannelVolumes();
	}
	return true;
}

void MidiPlayer::finishLoad(MidiSource &source, bool sfx) {
	if (&source == &_music && !sfx) {
		_currentTrack = kNoTrack;
		resetChannelVolumes();
	}
}

// Takes over the parser: it comes back loaded, or is deleted and null returned.
MidiParser *MidiPlayer::makeParser(MidiParser *parser, const byte *data, uint32 size, uint32 timerRate) {
	parser->setMidiDriver(this);
	parser->setTimerRate(timerRate);
	if (!parser->loadMusic(const_cast<byte *>(data), size)) {
		delete parser;
		return nullptr;
	}
	return parser;
}

bool MidiPlayer::loadXMIDI(Common::SeekableReadStream &in, bool sfx) {
	Common::StackLock lock(_mutex);
	MidiSource &source = sfx ? _sfx : _music;
	clearMidiSource(source);
	const uint32 start = in.pos();
	byte tag[4];
	in.read(tag, 4);
	if (memcmp(tag, "FORM", 4) != 0) {
		warning("Expected 'FORM' tag but found '%c%c%c%c' instead", tag[0], tag[1], tag[2], tag[3]);
		return false;
	}
	// "CAT " within the first 36 bytes, in steps of 2.
	uint32 counted = 4;
	// The four-byte window slides on by two bytes, so the tag is found at even offsets from the
	// start.
	while (memcmp(tag, "CAT ", 4) != 0) {
		if (counted >= kCatSearchBytes || in.eos()) {
			warning("Could not find 'CAT ' tag to determine resource size");
			return false;
		}
		tag[0] = tag[2];
		tag[1] = tag[3];
		in.read(tag + 2, 2);
		counted += 2;
	}
	// The length counts what follows it, so the bytes up to the tag's end and the length field are
	// added. A tag at offset 30 leaves counted at 34, making 38 bytes plus the chunk's length.
	const uint32 size = in.readUint32BE() + counted + 4;
	if (size > in.size() - start) {
		warning("loadXMIDI: a resource of %u bytes in a file of %u", size, in.size() - start);
		return false;
	}
	in.seek(start);
	source.data = new byte[MAX<uint32>(size, 1)]();
	in.read(source.data, size);
	source.parser = makeParser(MidiParser::createXMIDIParser(), source.data, size, getBaseTempo());
	if (!source.parser) {
		warning("Error reading track");
		return false;
	}
	finishLoad(source, sfx);
	return true;
}

// Copies songs stored one after another behind a count byte. No parser is made here: startTrack
// makes one for the song it plays. A song with a wrong tag ends the loading but keeps those before
// it.
bool MidiPlayer::loadMultipleSMF(Common::SeekableReadStream &in, bool sfx) {
	Common::StackLock lock(_mutex);
	MidiSource &source = sfx ? _sfx : _music;
	clearMidiSource(source);
	const uint count = in.readByte();
	if (count > kMaxSongs) {
		printf("playMultipleSMF: %d is too many songs to keep track of!\n", count);
		finishLoad(source, sfx);
		return false;
	}
	for (uint i = 0; i < count; i++) {
		const uint32 start = in.pos();
		byte tag[4] = {};
		in.read(tag, 4);
		if (memcmp(tag, "MThd", 4) != 0) {
			printf("Expected MThd but found '%c%c%c%c' instead!\n", tag[0], tag[1], tag[2], tag[3]);
			break;
		}
		in.seek(in.readUint32BE(), SEEK_CUR);
		uint32 end = in.pos();
		// The tracks up to the first chunk that is not one.
		while (end + 8 <= in.size()) {
			in.seek(end);
			in.read(tag, 4);
			if (memcmp(tag, "MTrk", 4) != 0)
				break;
			const uint32 length = in.readUint32BE();
			// The 64-bit sum keeps a huge length from wrapping, so it is cut off at the file's
			// end.
			end = (uint64)in.pos() + length > in.size() ? in.size() : in.pos() + length;
		}
		end = MIN<uint32>(MAX(end, start), in.size());
		const uint32 size = end - start;
		in.seek(start);
		source.songs[i] = new byte[MAX<uint32>(size, 1)]();
		// Keeps the number of bytes really read, which is what the parser is given later.
		source.songSizes[i] = in.read(source.songs[i], size);
		source.numSongs = (byte)(i + 1);
		in.seek(end);
	}
	finishLoad(source, sfx);
	return source.numSongs > 0;
}

// Loads one song from the stream's position. Files with the GMF tag may hold several songs, so the
// size has to be found first; other files are read to their end.
bool MidiPlayer::loadSMF(Common::SeekableReadStream &in, int song, bool sfx) {
	Common::StackLock lock(_mutex);
	MidiSource &source = sfx ? _sfx : _music;
	clearMidiSource(source);
	const uint32 start = in.pos();
	byte tag[4] = {};
	in.read(tag, 4);
	in.seek(start);
	const bool gmf = memcmp(tag, kGmfTag, 4) == 0;
	uint32 size = in.size() > start ? in.size() - start : 0;
	if (gmf && sfx) {
		// A sting ends where the next begins, the last at the file's end.
		in.seek(0);
		const uint first = in.readUint16LE();
		// A first word of 40 makes song 9 the last, and it keeps the size up to the file's end.
		if (song != (int)(first / 4) - 1) {
			in.seek(2 * song + 2);
			const uint32 next = in.readUint16LE();
			// A song at 100 whose successor starts at 350 gets 250 bytes, or fewer if the file
			// ends sooner. A successor that is not further on gives size 0.
			size = next > start ? MIN<uint32>(next - start, size) : 0;
		}
		in.seek(start);
	} else if (gmf && (uint32)in.size() >= kLongGmfFile && song >= 0 && song < (int)ARRAYSIZE(kSimon1GmfSizes)) {
		size = MIN<uint32>(kSimon1GmfSizes[song], size);
	}
	// Leaves four zero bytes behind the song.
	source.data = new byte[size + 4]();
	in.read(source.data, size);
	uint32 rate = getBaseTempo();
	// Needs more than 6 bytes, as bytes 5 and 6 are read. Byte 5 scales the timer rate: 4 keeps
	// it, 8 halves it and 0 is ignored. Byte 6 switches looping on.
	if (gmf && size > 6) {
		if (source.data[5])
			rate = rate * 4 / source.data[5];
		_loopCurrentTrack = source.data[6] != 0;
	}
	MidiParser *parser = MidiParser::createSMFParser();
	parser->property(MidiParser::MP_MALFORMED_PITCH_BENDS, 1);
	source.parser = makeParser(parser, source.data, size, rate);
	if (!source.parser)
		printf("Error reading track!\n");
	finishLoad(source, sfx);
	return source.parser != nullptr;
}

// Runs one step of each source from the driver's timer. Parsers that end or are replaced during
// their own step are deleted after it has returned.
void MidiPlayer::onTimer(void *data) {
	MidiPlayer *p = (MidiPlayer *)data;
	Common::StackLock lock(p->_mutex);
	if (!p->_paused && p->_music.parser && p->_currentTrack != kNoTrack) {
		p->_current = &p->_music;
		p->_inMusicTimer = true;
		p->_music.parser->onTimer();
		p->_inMusicTimer = false;
		// _current is still the music here, so the old parser's last events reach the right
		// channels.
		if (p->_retiredParser) {
			delete p->_retiredParser;
			p->_retiredParser = nullptr;
		}
	}
	if (p->_sfx.parser) {
		p->_current = &p->_sfx;
		p->_sfx.parser->onTimer();
		if (p->_sfxEnded) {
			p->_sfxEnded = false;
			p->clearMidiSource(p->_sfx);
		}
	}
	// Between steps no source is current, so stray events are dropped by send.
	p->_current = nullptr;
}

} // End of namespace AGOS
