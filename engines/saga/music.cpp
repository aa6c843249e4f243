/*
 * Plays music from one of three sources: a compressed replacement track, the first game's
 * digitized samples, or a MIDI song. Music::play tries them in that order. The first two go to the
 * mixer as audio streams, while a MIDI song is loaded into a parser whose events pass through
 * MusicPlayer, which scales volumes and maps programs before the driver's channels get them. The
 * driver's timer runs the parser, so the player's mutex guards the parser pointer and the play
 * state. A volume fade has a timer and a lock of its own and sets mixer and player alike.
 */
#include "engines/saga/music.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/str.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/saga/detection.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "sound/midiparser.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

// The two controller values are matched against a message with its channel cleared (b & 0xFFF0):
// the low byte is the status, the next the controller. 0x07B0 is thus controller 7 under status
// 0xB0.
enum {
	kVolumeController = 0x07B0,
	kAllNotesOff = 0x7BB0,
	kProgramChange = 0xC0,
	kPercussionChannel = 9,
	kEndOfTrack = 0x2F,
	kNoDriver = 255,
	// Ten fade steps of a tenth of the fade each.
	kFadeStepPercent = 10
};

// The first game's tracks that play once when the script leaves it to the
// music module; every other one loops.
const uint32 kFirstGameTracksPlayedOnce[] = { 13, 19 };

// Compressed replacement tracks are numbered from the first game's resource
// 9 on, the second game's from 0 on.
const int kFirstGameTrackFileOffset = -8;
const int kSecondGameTrackFileOffset = 1;
// Both spellings are tried in turn: the second game's resource 2 becomes track 3, looked for as
// "track3" and then as "track03".
const char *const kTrackFileNames[] = { "track%d", "track%02d" };
// How long a replacement track plays, however long the file runs.
const uint32 kCompressedTrackMillis = 133333;

// The first game's digital music file holds resources 9 to 34 from its
// resource 0 on.
const uint32 kFirstDigitalTrack = 9;
const uint32 kLastDigitalTrack = 34;
struct DigitalLoop {
	uint32 resourceId;
	uint32 loopStart;  // bytes into the resource
};
// A track whose loop leaves out its opening.
const DigitalLoop kDigitalLoops[] = { { 26, 74908 } };

} // End of anonymous namespace

// The player.

MusicPlayer::MusicPlayer(MidiDriver *driver)
	: _parser(0), _driver(driver), _nativeMT32(false), _isGM(false), _passThrough(false), _isPlaying(false),
	  _looping(false), _masterVolume(0) {
	memset(_channel, 0, sizeof(_channel));
	memset(_channelVolume, 0, sizeof(_channelVolume));
	open();
}

MusicPlayer::~MusicPlayer() {
	// The timer holds a pointer to this player, so it is detached before anything is torn down.
	if (_driver)
		_driver->setTimerCallback(0, 0);
	close();
}

int MusicPlayer::open() {
	if (!_driver)
		return kNoDriver;
	const int ret = _driver->open();
	if (ret)
		return ret;
	_driver->setTimerCallback(this, &onTimer);
	return 0;
}

void MusicPlayer::close() {
	// The song is unloaded while the driver is still there, because unloading may still send
	// events through send().
	stopMusic();
	if (_driver)
		_driver->close();
	_driver = 0;
}

void MusicPlayer::setVolume(int volume) {
	volume = CLIP(volume, 0, 255);
	Common::StackLock lock(_mutex);
	if (_masterVolume == volume)
		return;
	_masterVolume = (byte)volume;
	// Channels are rescaled from the volume the song asked for, not from the last scaled one, so
	// rounding never adds up. A song volume of 100 under a master of 128 gives 100 * 128 / 255 =
	// 50.
	for (int i = 0; i < 16; ++i) {
		if (_channel[i])
			_channel[i]->setVolume((byte)(_channelVolume[i] * _masterVolume / 255));
	}
}

void MusicPlayer::send(uint32 b) {
	if (!_driver)
		return;
	if (_passThrough) {
		_driver->send(b);
		return;
	}

	// A message packs the status in its low byte, with the channel in the low four bits, then the
	// first and second data bytes above it.
	const byte channel = (byte)(b & 0x0F);
	if ((b & 0xFFF0) == kVolumeController) {
		byte volume = (byte)((b >> 16) & 0x7F);
		// The unscaled value is kept for setVolume(), and only the message sent on carries the
		// scaled one.
		_channelVolume[channel] = volume;
		volume = (byte)(volume * _masterVolume / 255);
		b = (b & 0xFF00FFFF) | ((uint32)volume << 16);
	} else if ((b & 0xF0) == kProgramChange && !_isGM && !_nativeMT32) {
		b = (b & 0xFFFF00FF) | ((uint32)MidiDriver::mt32ToGm[(b >> 8) & 0x7F] << 8);
	} else if ((b & 0xFFF0) == kAllNotesOff) {
		if (_channel[channel])
			return;
	}

	// A channel is taken from the driver at its first message and kept for later songs. If the
	// driver has none to give, the message is dropped and the next one asks again.
	if (!_channel[channel])
		_channel[channel] = channel == kPercussionChannel ? _driver->getPercussionChannel() : _driver->allocateChannel();
	if (_channel[channel])
		_channel[channel]->send(b);
}

// The parser calls this from within onTimer(), which already holds the mutex. stopMusic() locks it
// again, so the mutex has to be recursive.
void MusicPlayer::metaEvent(byte type, byte *data, uint16 length) {
	if (type != kEndOfTrack)
		return;
	if (_looping && _parser)
		_parser->jumpToTick(0);
	else
		stopMusic();
}

void MusicPlayer::onTimer(void *refCon) {
	MusicPlayer *player = (MusicPlayer *)refCon;
	Common::StackLock lock(player->_mutex);
	if (player->_isPlaying && player->_parser)
		player->_parser->onTimer();
}

void MusicPlayer::playMusic() {
	Common::StackLock lock(_mutex);
	_isPlaying = true;
}

void MusicPlayer::stopMusic() {
	Common::StackLock lock(_mutex);
	_isPlaying = false;
	// Only the pointer is dropped here: the parsers belong to Music, which uses them again for the
	// next song.
	if (_parser) {
		_parser->unloadMusic();
		_parser = 0;
	}
}

void MusicPlayer::setParser(MidiParser *parser) {
	Common::StackLock lock(_mutex);
	_parser = parser;
}

// The digital music stream.

RAWInputStream::RAWInputStream(SagaEngine *vm, ResourceContext *context, uint32 resourceId, bool looping, uint32 loopStart)
	: _context(context), _finished(false), _looping(looping), _bufferEnd(_buf), _pos(_buf) {
	if (resourceId >= context->count)
		error("Resource::getResourceData() wrong resourceId %d", (int)resourceId);
	const ResourceEntry &entry = context->table[resourceId];
	// A patched resource is read from its patch file, with offset and size taken from the same
	// entry.
	_file = entry.patch ? entry.patch->patchFile : context->file;
	_musicInfo = vm->getMusicInfo();
	if (!_musicInfo)
		error("RAWInputStream() wrong musicInfo");

	_filePos = entry.offset;
	_endPos = entry.offset + entry.size;
	_startPos = entry.offset + loopStart;
	// A loop start at or past the end falls back to the whole resource.
	if (loopStart >= entry.size)
		_startPos = entry.offset;
	refill();
}

void RAWInputStream::refill() {
	if (_finished)
		return;

	byte *out = (byte *)_buf;
	// A looping stream fills the whole buffer, wrapping as often as needed; the other kind takes
	// no more than what is left of the resource.
	uint32 lengthLeft = _looping ? (uint32)kBufferSize : MIN<uint32>((uint32)kBufferSize, _filePos < _endPos ? _endPos - _filePos : 0);
	// The file handle belongs to the resource context or patch, so its position may have moved
	// since the last refill.
	_file->seek(_filePos);
	// A loop that yields no byte from its start on (an empty resource, a
	// file cut short) ends the music instead of being read for ever.
	bool readSinceLoopStart = true;
	while (lengthLeft >= 2) {
		const uint32 pos = _file->pos();
		const uint32 available = pos < _endPos ? _endPos - pos : 0;
		// Only whole 16-bit samples are read: with 5 bytes left, 4 are wanted.
		const uint32 wanted = MIN(lengthLeft, available) & ~1u;
		const uint32 got = wanted ? (_file->read(out, wanted) & ~1u) : 0;
		for (uint32 i = 0; i < got; i += 2) {
			// Samples are turned in place from the file's byte order to the machine's.
			const uint16 sample = _context->isBigEndian ? READ_BE_UINT16(out + i) : READ_LE_UINT16(out + i);
			memcpy(out + i, &sample, sizeof(sample));
		}
		if (got)
			readSinceLoopStart = true;
		out += got;
		lengthLeft -= got;
		if (lengthLeft < 2 || !_looping || !readSinceLoopStart)
			break;
		readSinceLoopStart = false;
		_file->seek(_startPos);
	}

	_filePos = _file->pos();
	_pos = _buf;
	_bufferEnd = _buf + (out - (byte *)_buf) / 2;
	// The last buffer of a stream that does not loop is marked finished as soon as it is loaded;
	// its samples are still played out.
	if (_bufferEnd == _buf || (!_looping && _filePos >= _endPos))
		_finished = true;
}

int RAWInputStream::readSamples(int16 *buffer, const int numSamples) {
	int samples = 0;
	while (samples < numSamples && _pos < _bufferEnd) {
		const int len = MIN(numSamples - samples, (int)(_bufferEnd - _pos));
		memcpy(buffer, _pos, len * sizeof(int16));
		buffer += len;
		_pos += len;
		samples += len;
		// Once finished, refill() changes nothing, so _pos stays at _bufferEnd and the loop ends
		// with fewer samples than asked for.
		if (_pos >= _bufferEnd)
			refill();
	}
	return samples;
}

// The music module.

Music::Music(SagaEngine *vm, Audio::Mixer *mixer, MidiDriver *driver, int enabled)
	: _songTable(0), _songTableLen(0), _vm(vm), _mixer(mixer), _trackNumber(0), _enabled(enabled), _adlib(false),
	  _targetVolume(0), _currentVolume(0), _currentVolumePercent(0), _parser(0), _midiMusicData(0) {
	_player = new MusicPlayer(driver);
	_xmidiParser = MidiParser::createXMIDIParser();
	_smfParser = MidiParser::createSMFParser();
	_musicContext = _vm->_resource->findContext(kFileTypeDigitalMusic, 0);
}

Music::~Music() {
	// The fade's timer must not run into a music object that is gone.
	g_system->getTimerManager()->removeTimerProc(&musicVolumeGaugeCallback);
	if (_mixer)
		_mixer->stopHandle(_musicHandle);
	// The player goes first, since closing it unloads the current parser. The parsers then lose
	// their pointer to it before they are deleted, and the song data is freed last.
	delete _player;
	_xmidiParser->setMidiDriver(0);
	_smfParser->setMidiDriver(0);
	delete _xmidiParser;
	delete _smfParser;
	free(_songTable);
	free(_midiMusicData);
}

void Music::musicVolumeGaugeCallback(void *refCon) {
	((Music *)refCon)->musicVolumeGauge();
}

void Music::applyVolume(int volume) {
	if (_mixer)
		_mixer->setVolumeForSoundType(Audio::Music, volume);
	_player->setVolume(volume);
}

void Music::musicVolumeGauge() {
	bool done;
	{
		Common::StackLock lock(_fadeMutex);
		// _currentVolume stays at the fade's starting value until the last tick. Fading from 200
		// to 100, the third tick gives 100 + 100 * 70 / 100 = 170.
		_currentVolumePercent += kFadeStepPercent;
		int volume;
		if (_currentVolume - _targetVolume > 0)
			volume = _targetVolume + (_currentVolume - _targetVolume) * (100 - _currentVolumePercent) / 100;
		else
			volume = _currentVolume + (_targetVolume - _currentVolume) * _currentVolumePercent / 100;
		if (volume < 0)
			volume = 1;
		applyVolume(volume);
		done = _currentVolumePercent >= 100;
		if (done)
			_currentVolume = _targetVolume;
	}
	if (done)
		g_system->getTimerManager()->removeTimerProc(&musicVolumeGaugeCallback);
}

void Music::setVolume(int volume, int time) {
	if (volume == -1)
		volume = kFullVolume;
	volume = CLIP(volume, 0, (int)kFullVolume);
	// The running fade ends before this one takes its state. The timer's
	// tick takes the fade's lock inside the timer's own, so the timer is
	// never called while the fade's lock is held.
	Common::TimerManager *timer = g_system->getTimerManager();
	timer->removeTimerProc(&musicVolumeGaugeCallback);
	const bool atOnce = time <= 1;
	{
		Common::StackLock lock(_fadeMutex);
		_targetVolume = volume;
		_currentVolumePercent = 0;
		if (atOnce) {
			applyVolume(volume);
			_currentVolume = volume;
		}
	}
	// The timer counts in microseconds, so time in milliseconds times 100 is a tenth of the fade:
	// 1000 gives ten ticks of 100000.
	if (!atOnce)
		timer->installTimerProc(&musicVolumeGaugeCallback, time * 100, this);
}

int Music::getVolume() {
	// During a fade this is still the volume the fade started from.
	Common::StackLock lock(_fadeMutex);
	return _currentVolume;
}

void Music::stop() {
	_player->stopMusic();
	if (_mixer)
		_mixer->stopHandle(_musicHandle);
}

void Music::pause() {
}

void Music::resume() {
}

bool Music::isPlaying() {
	return (_mixer && _mixer->isSoundHandleActive(_musicHandle)) || _player->isPlaying();
}

bool Music::playCompressedTrack(uint32 resourceId, uint32 flags) {
	const int trackFile = (int)resourceId +
		(_vm->getGameType() == kGameTypeFirst ? kFirstGameTrackFileOffset : kSecondGameTrackFileOffset);
	for (const char *pattern : kTrackFileNames) {
		char trackName[16];
		snprintf(trackName, sizeof(trackName), pattern, trackFile);
		Audio::AudioStream *stream =
			Audio::AudioStream::openCompressedFile(trackName, 0, kCompressedTrackMillis, flags == kMusicLoop ? 0 : 1);
		if (stream) {
			if (_mixer)
				_mixer->playInputStream(Audio::Music, &_musicHandle, stream, -1, kFullVolume, 0, true);
			else
				delete stream;
			// Without a mixer the track still counts as found, so play() does not go on to another
			// source.
			return true;
		}
	}
	return false;
}

void Music::playDigitalTrack(uint32 resourceId, uint32 flags) {
	// Loops are listed by the game's resource number, not by the shifted one: resource 26 is entry
	// 17 of the digital file.
	uint32 loopStart = 0;
	for (const DigitalLoop &loop : kDigitalLoops) {
		if (loop.resourceId == resourceId)
			loopStart = loop.loopStart;
	}
	Audio::AudioStream *stream =
		new RAWInputStream(_vm, _musicContext, resourceId - kFirstDigitalTrack, flags == kMusicLoop, loopStart);
	debug(2, "Playing digitized music");
	if (_mixer)
		_mixer->playInputStream(Audio::Music, &_musicHandle, stream, -1, kFullVolume, 0, true);
	else
		delete stream;
}

ResourceContext *Music::midiContext() const {
	Resource *resource = _vm->_resource;
	// The first game's songs may lie in its general resource file instead of a music file of their
	// own; the second game has separate songs for FM and other drivers.
	if (_vm->getGameType() == kGameTypeFirst) {
		ResourceContext *context = resource->findContext(kFileTypeMidiMusic, 0);
		return context ? context : resource->findContext(kFileTypeResources, 0);
	}
	return resource->findContext(_adlib ? kFileTypeFmMusic : kFileTypeMidiMusic, 0);
}

void Music::play(uint32 resourceId, uint32 flags) {
	debug(2, "Music::play %d, %d", (int)resourceId, (int)flags);
	if (!_enabled)
		return;
	// A request for the track already playing lets it run on, even if the flags differ.
	if (isPlaying() && _trackNumber == resourceId)
		return;

	_trackNumber = resourceId;
	_player->stopMusic();
	if (_mixer)
		_mixer->stopHandle(_musicHandle);

	const bool firstGame = _vm->getGameType() == kGameTypeFirst;
	if (firstGame && flags == kMusicDefault) {
		flags = kMusicLoop;
		for (uint32 once : kFirstGameTracksPlayedOnce) {
			if (once == resourceId)
				flags = kMusicNormal;
		}
	}

	if (playCompressedTrack(resourceId, flags))
		return;

	if (firstGame && _musicContext && resourceId >= kFirstDigitalTrack && resourceId <= kLastDigitalTrack) {
		playDigitalTrack(resourceId, flags);
		return;
	}

	if (flags == kMusicDefault)
		flags = kMusicNormal;
	ResourceContext *context = midiContext();
	if (!context) {
		warning("Music::play() no music file for resource %d", (int)resourceId);
		return;
	}
	if (resourceId >= context->count) {
		// A song the release lacks leaves the music silent, not the game stopped.
		warning("Music::play() music resource %d is not in %s", (int)resourceId, context->fileName);
		return;
	}
	// Programs are passed on unchanged unless the song turns out to be XMIDI from the first game.
	_player->setGM(true);

	byte *resourceData;
	size_t resourceSize;
	_vm->_resource->loadResource(context, resourceId, resourceData, resourceSize);
	if (resourceSize < 4)
		error("Music::play() wrong music resource size");

	MidiParser *parser;
	// XMIDI is tried first, and a standard MIDI file only when that parser refuses the data.
	if (_xmidiParser->loadMusic(resourceData, (uint32)resourceSize)) {
		parser = _xmidiParser;
		// The first game's XMIDI songs name MT-32 programs.
		if (firstGame)
			_player->setGM(false);
	} else if (_smfParser->loadMusic(resourceData, (uint32)resourceSize)) {
		parser = _smfParser;
	} else {
		error("Music::play() wrong music resource");
	}

	{
		// The lock keeps the timer from running a parser that is only half set up.
		Common::StackLock lock(_player->mutex());
		parser->setTrack(0);
		parser->setMidiDriver(_player);
		parser->setTimerRate(_player->getBaseTempo());
		parser->property(MidiParser::MP_CENTER_PITCH_WHEEL_ON_UNLOAD, 1);
		_player->setParser(parser);
		_parser = parser;

		// The top step is set to full volume outright instead of being multiplied out.
		_player->setVolume(_vm->_musicVolume == kVolumeSteps ? kFullVolume : _vm->_musicVolume * kVolumePerStep);
		_player->setLoop((flags & kMusicLoop) != 0);
		_player->playMusic();

		// The previous song's data is freed only now that the player has moved on; the new buffer
		// is kept for as long as the parser may read from it.
		free(_midiMusicData);
		_midiMusicData = resourceData;
	}
}

} // End of namespace Saga
