// Speech and music clusters: finding and opening them, their index, the
// plain delta-coded samples, and music tracks that loop and fade.

#include "engines/sword2/sound.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "common/stream.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sword2.h"
#include "sound/mp3.h"
#include "sound/wave.h"
#include "sound/vorbis.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

// Tried in this order, each with and then without the CD number.
const struct {
	const char *ext;
	int32 kind;
} kClusterExtensions[] = {
	{ "clg", kAudioClusterVorbis },
	{ "cl3", kAudioClusterMP3 },
	{ "clu", kAudioClusterCLU },
};

// Length of the automatic fades, turned into a sample count from the decoder's own rate when a
// track opens.
const int kFadeSeconds = 3;

// One delta byte on the sample before: a magnitude of the low 3 bits
// shifted by the high 4, subtracted when bit 3 is set.
uint16 deltaSample(uint16 previous, byte b) {
	// For b = 0x2B the low bits give 3, the high bits a shift of 2 and bit 3 is set, so the result
	// is previous - 12. The sums are done in uint16, so a step past either end wraps round modulo
	// 65536.
	const uint16 magnitude = (uint16)((b & 7) << (b >> 4));
	return (b & 8) ? (uint16)(previous - magnitude) : (uint16)(previous + magnitude);
}

} // End of anonymous namespace

AudioClusterFile::~AudioClusterFile() {
	free(idxTab);
}

// Leaves idxTab in place. The old index is freed when getAudioStream next opens a file through
// this handle, or by the destructor.
void AudioClusterFile::close() {
	if (file.isOpen())
		file.close();
}

// Opens the cluster if needed, loads its index once, and returns a decoder for sample id, or null
// on failure. The decoder reads through fh->file, so fh has to outlive it. The caller owns the
// returned stream.
Audio::AudioStream *getAudioStream(AudioClusterFile *fh, const char *base, int cd, uint32 id, uint32 *numSamples) {
	debug(3, "Playing %s from CD %d", base, cd);
	if (!fh->file.isOpen()) {
		char name[32];
		bool found = false;
		for (const auto &e : kClusterExtensions) {
			Common::File probe;
			// For base "music" and CD 1 the names tried are music1.clg, music.clg, music1.cl3,
			// music.cl3, music1.clu and music.clu. The loop leaves the first one that opens in
			// name, and that file is opened again below through fh.
			snprintf(name, sizeof(name), "%s%d.%s", base, cd, e.ext);
			if (!probe.open(name)) {
				snprintf(name, sizeof(name), "%s.%s", base, e.ext);
				if (!probe.open(name))
					continue;
			}
			fh->fileType = e.kind;
			found = true;
			break;
		}
		if (!found)
			return nullptr;
		if (!fh->file.open(name)) {
			warning("BS2 getAudioStream: Failed opening file '%s'", name);
			return nullptr;
		}
		// The file just opened may belong to another CD, so an index read earlier can't be kept.
		free(fh->idxTab);
		fh->idxTab = nullptr;
	}

	Common::File &f = fh->file;
	if (!fh->idxTab) {
		const bool plain = fh->fileType == kAudioClusterCLU;
		// A plain entry is two words, offset and size; the compressed kinds have three, offset,
		// sample count and size. The entry count takes up a slot of the same length at the start
		// of the file, which is why the entries begin at entrySize.
		const uint32 entrySize = plain ? 8 : 12;
		f.seek(0, SEEK_SET);
		uint32 count = f.readUint32LE();
		// An index can only be as long as the file holds.
		const uint32 room = f.size() > entrySize ? (f.size() - entrySize) / entrySize : 0;
		// With 12-byte entries a file of 1200 bytes has room for 99 of them, (1200 - 12) / 12. A
		// larger claim is cut to that, which bounds both the allocation and the loop.
		if (f.ioFailed() || count > room) {
			warning("The index of the %s cluster of CD %d claims %u entries", base, cd, count);
			count = MIN(count, room);
			f.clearIOFailed();
		}
		// The spare entry keeps the request above zero bytes even for an empty index, so a
		// non-null idxTab can stand for "index loaded".
		fh->idxTab = (uint32 *)calloc(count * 3 + 3, sizeof(uint32));
		if (!fh->idxTab)
			return nullptr;
		fh->idxLen = count;
		f.seek(entrySize, SEEK_SET);
		for (uint32 i = 0; i < count; i++) {
			fh->idxTab[3 * i] = f.readUint32LE();
			const uint32 second = f.readUint32LE();
			if (plain) {
				// The first sample takes two bytes and each later one a single byte, so 1000 bytes
				// hold 999 samples. A size of 0 is kept at 0, as subtracting would wrap.
				fh->idxTab[3 * i + 1] = second ? second - 1 : 0;
				fh->idxTab[3 * i + 2] = second;
			} else {
				fh->idxTab[3 * i + 1] = second;
				fh->idxTab[3 * i + 2] = f.readUint32LE();
			}
		}
	}

	// A sample id past the index has no entry.
	const uint32 pos = id < fh->idxLen ? fh->idxTab[3 * id] : 0;
	const uint32 samples = id < fh->idxLen ? fh->idxTab[3 * id + 1] : 0;
	const uint32 encSize = id < fh->idxLen ? fh->idxTab[3 * id + 2] : 0;
	// Written before the checks below, so an absent id reports 0 samples along with the null
	// result. The earlier returns leave it untouched.
	if (numSamples)
		*numSamples = samples;
	// A zero offset or count marks an absent sample. Closing the file makes the next call look for
	// a cluster again and rebuild the index.
	if (!pos || !samples) {
		f.close();
		return nullptr;
	}
	// The offset is tested first, so that the subtraction after it can't go below zero.
	if (pos > f.size() || encSize > f.size() - pos || encSize == 0) {
		warning("Sample %u of the %s cluster of CD %d lies outside the file", id, base, cd);
		return nullptr;
	}
	f.seek(pos, SEEK_SET);
	switch (fh->fileType) {
	case kAudioClusterCLU:
		// The first sample takes two bytes.
		if (encSize < 2)
			return nullptr;
		return new CLUInputStream(&f, encSize);
	case kAudioClusterMP3:
		return Audio::makeMP3Stream(&f, encSize);
	case kAudioClusterVorbis:
		return Audio::makeVorbisStream(&f, encSize);
	default:
		return nullptr;
	}
}

// The encoded data starts at the file's current position, so the caller must seek there first. The
// file is borrowed, and its name is kept in case it has to be opened again.
CLUInputStream::CLUInputStream(Common::File *file, uint32 size)
	: _file(file), _name(file->name()), _firstTime(true), _bufferEnd(_outbuf), _pos(_outbuf), _prev(0) {
	_filePos = file->pos();
	_endPos = _filePos + size;
	// The first block has to be ready here, because readSamples takes an empty buffer as the end
	// of the data.
	decodeNextBlock();
}

void CLUInputStream::decodeNextBlock() {
	_pos = _bufferEnd = _outbuf;
	// The file is shared: another stream may have moved it, and a lookup of
	// an absent sample closes it under a track still playing from it, which
	// then goes on from a file of its own.
	Common::File *file = _file;
	if (!file->isOpen()) {
		file = &_ownFile;
		if (!file->isOpen() && !file->open(_name))
			return;
	}
	// _filePos holds this stream's own place, since the shared file's position can't be relied on
	// between two blocks.
	file->seek(_filePos, SEEK_SET);
	// Each input byte yields at most one sample, so the byte limit also bounds what is written to
	// _outbuf.
	const uint32 want = MIN<uint32>(AUDIO_BUFFER_SAMPLES, _endPos > _filePos ? _endPos - _filePos : 0);
	const uint32 got = file->read(_inbuf, want);
	_filePos = file->pos();
	int16 *out = _outbuf;
	uint32 i = 0;
	// The bytes 00 01 12 1A decode to 256, 260 and 256: a little-endian start value, then +4 and
	// -4. _prev carries the last value into the next block, so this start happens once per stream.
	if (_firstTime && got >= 2) {
		_prev = READ_LE_UINT16(_inbuf);
		*out++ = (int16)_prev;
		i = 2;
		_firstTime = false;
	}
	for (; i < got; i++) {
		_prev = deltaSample(_prev, _inbuf[i]);
		*out++ = (int16)_prev;
	}
	_bufferEnd = out;
}

// Refills as soon as the block is used up, and returns fewer than numSamples when a refill brings
// nothing more.
int CLUInputStream::readSamples(int16 *buffer, const int numSamples) {
	int delivered = 0;
	while (delivered < numSamples && _pos < _bufferEnd) {
		const int n = MIN<int>(numSamples - delivered, (int)(_bufferEnd - _pos));
		memcpy(buffer + delivered, _pos, n * sizeof(int16));
		delivered += n;
		_pos += n;
		if (_pos >= _bufferEnd)
			decodeNextBlock();
	}
	return delivered;
}

MusicInputStream::MusicInputStream(int cd, AudioClusterFile *fh, uint32 musicId, bool looping)
	: _cd(cd), _fh(fh), _musicId(musicId), _decoder(nullptr), _bufferEnd(_buffer), _pos(_buffer), _finished(false),
	  _numSamples(0), _samplesLeft(0), _looping(looping), _fading(0), _fadeSamples(kFadeSeconds * CLU_RATE) {
	_decoder = getAudioStream(_fh, "music", _cd, _musicId, &_numSamples);
	if (_decoder) {
		_samplesLeft = _numSamples;
		_fadeSamples = kFadeSeconds * _decoder->getRate();
		// The fade arithmetic divides by this value, so it must not be 0.
		if (_fadeSamples <= 0)
			_fadeSamples = 1;
		// Set before the first refill, so that the ramp covers the very first samples.
		startFadeIn();
		refill();
	}
}

MusicInputStream::~MusicInputStream() {
	delete _decoder;
}

// A looping track reports no end, even with an empty buffer; readSamples clears _looping if
// re-opening yields nothing.
bool MusicInputStream::endOfData() const {
	if (_looping)
		return false;
	return _finished || _pos >= _bufferEnd;
}

int MusicInputStream::readSamples(int16 *buffer, const int numSamples) {
	if (!_decoder || numSamples <= 0)
		return 0;
	int delivered = 0;
	// A looping track enters even when its buffer is empty: n is then 0 and the refill below gets
	// its chance.
	while (delivered < numSamples && (_looping || (!_finished && _pos < _bufferEnd))) {
		const int n = MIN<int>(numSamples - delivered, (int)(_bufferEnd - _pos));
		memcpy(buffer + delivered, _pos, n * sizeof(int16));
		delivered += n;
		_pos += n;
		if (_pos >= _bufferEnd) {
			refill();
			// A track that gives nothing, even after re-opening, ends.
			if (_pos >= _bufferEnd) {
				_looping = false;
				_finished = true;
				break;
			}
		}
	}
	return delivered;
}

// Decodes and fades one block. _fading is 0 at full volume; above 0 it counts down the samples
// left of a fade-out; below 0 it runs from -1 to -_fadeSamples during a fade-in.
void MusicInputStream::refill() {
	_pos = _bufferEnd = _buffer;
	if (!_decoder) {
		_finished = true;
		return;
	}
	// The block is cut to end with a running fade-out and never asks for more than the track has
	// left.
	uint32 wanted = AUDIO_BUFFER_SAMPLES;
	if (_fading > 0 && (uint32)_fading < wanted)
		wanted = (uint32)_fading;
	wanted = MIN(wanted, _samplesLeft);

	bool fadeAfter = false;
	// A track that doesn't loop fades out by itself. With 200000 samples and a fade of 66150, the
	// fade point is 133850. A block of 4096 starting at 132000 is cut to 1850 samples, so the fade
	// begins exactly with the next block.
	if (!_looping && _fading == 0) {
		const uint32 current = _numSamples - _samplesLeft;
		const uint32 fadePoint = _numSamples - (uint32)_fadeSamples;
		if (current == fadePoint) {
			startFadeOut();
		} else if (current < fadePoint && fadePoint <= current + wanted) {
			wanted = fadePoint - current;
			fadeAfter = true;
		}
	}

	int16 *buf = _buffer;
	const int got = wanted ? _decoder->readSamples(buf, (int)wanted) : 0;
	if ((uint32)got < wanted) {
		warning("Expected %d samples, but got %d", wanted, got);
		// A short read counts as the end of the track: the subtraction below then brings the
		// remainder to 0.
		_samplesLeft = (uint32)got;
	}
	_samplesLeft -= (uint32)got;

	for (int i = 0; i < got; i++) {
		if (_fading > 0) {
			_fading--;
			// With _fadeSamples at 66150 and _fading just counted down to 33075, a sample of 1000
			// becomes 500. The last step multiplies by 0.
			buf[i] = (int16)((int32)buf[i] * _fading / _fadeSamples);
			if (_fading == 0) {
				// Clearing _looping as well stops a faded-out track from being opened again.
				_finished = true;
				_looping = false;
			}
		} else if (_fading < 0) {
			_fading--;
			// The product is negated because _fading is below 0 here. At -33075 of 66150 a sample
			// of 1000 becomes 500, and on reaching -66150 the state returns to full volume.
			buf[i] = (int16)(-((int32)buf[i] * _fading) / _fadeSamples);
			if (_fading <= -_fadeSamples)
				_fading = 0;
		} else if (_finished) {
			buf[i] = 0;
		}
	}
	if (fadeAfter)
		startFadeOut();

	if (_samplesLeft == 0) {
		// The track is opened anew from its first sample, with no new fade-in. If that fails, the
		// decoder is null and the next refill marks the track finished.
		if (_looping) {
			delete _decoder;
			_decoder = getAudioStream(_fh, "music", _cd, _musicId, &_numSamples);
			_samplesLeft = _decoder ? _numSamples : 0;
		} else {
			_finished = true;
		}
	}
	_bufferEnd = _buffer + got;
}

// A fade-in that has got to -20000 turns into a fade-out with 20000 samples to go, so the volume
// doesn't jump. A fade-out already running is left alone.
void MusicInputStream::startFadeOut() {
	if (_fading < 0)
		_fading = -_fading;
	else if (_fading == 0)
		_fading = _fadeSamples;
}

// The mirror of startFadeOut. A fresh fade starts at -1, since 0 means no fade.
void MusicInputStream::startFadeIn() {
	if (_fading > 0)
		_fading = -_fading;
	else if (_fading == 0)
		_fading = -1;
}

// _samplesLeft leaves out what is already decoded, so one full buffer is added for it. The result
// is rounded down to whole seconds.
uint32 MusicInputStream::secondsRemaining() const {
	const int rate = getRate();
	return rate > 0 ? (_samplesLeft + AUDIO_BUFFER_SAMPLES) / (uint32)rate : 0;
}

// The effect queue, speech and the music mix.

namespace {

const char *const kFile = "engines/sword2/sound";

const char *const kEffectKindNames[] = { "SPOT", "LOOPED", "RANDOM" };
// The game's volumes run to 16 and its pans from -16 to 16.
const int kGameVolumes = 16;
// A random effect's delay counts in seconds of cycles.
const int kCyclesPerSecond = 12;

} // End of anonymous namespace

Sound::Sound(Sword2Engine *vm)
	: _vm(vm), _mixer(vm->mixer()), _reverseStereo(false), _speechMuted(false), _fxMuted(false), _musicMuted(false),
	  _speechPaused(false), _fxPaused(false), _musicPaused(false), _loopingMusicId(0), _mixBuffer(nullptr),
	  _mixBufferLen(0), _convertBuffer(nullptr), _convertBufferLen(0) {
	for (EffectSlot &slot : _fxQueue) {
		slot.resource = 0;
		slot.data = nullptr;
		slot.length = 0;
		slot.delay = 0;
		slot.volume = 0;
		slot.pan = 0;
		slot.kind = 0;
	}
	// The mixer may call readSamples as soon as the stream below is registered, so the music slots
	// must be null by then. This object is passed as a permanent stream that the mixer must not
	// delete.
	_music[0] = _music[1] = nullptr;
	if (_mixer)
		_mixer->playInputStream(Audio::Music, &_mixerSoundHandle, this, -1, 255, 0, false, true);
}

Sound::~Sound() {
	// The mixer has to let go of this object before the tracks and buffers that readSamples uses
	// are freed. Likewise speech is stopped before its cluster files are closed.
	if (_mixer)
		_mixer->stopHandle(_mixerSoundHandle);
	clearEffectQueue(true);
	stopMusic(true);
	stopSpeech();
	free(_mixBuffer);
	free(_convertBuffer);
	for (int i = 0; i < MAXMUS; i++) {
		_musicFile[i].close();
		_speechFile[i].close();
	}
}

// Fills the first free slot, one whose resource is 0, and puts its number in RESULT. The sound
// itself is started by runEffectQueue. With a full queue the effect is dropped and RESULT is left
// as it was.
void Sound::queueEffect(int32 res, int32 type, int32 delay, int32 volume, int32 pan) {
	ResourceManager *resman = _vm->_resman;
	if (_vm->_traceSfx) {
		static char name[NAME_LEN + 1];
		const Common::String n = ResourceManager::fetchName(resman->openResource((uint32)res));
		resman->releaseResource((uint32)res);
		// The buffer is static, so its last byte starts as 0 and is not overwritten here; a name
		// of full length is still terminated.
		strncpy(name, n.c_str(), NAME_LEN);
		debug(0, "SFX (sample=\"%s\", vol=%d, pan=%d, delay=%d, type=%s)", name, volume, pan, delay,
		      (type >= 0 && type < ARRAYSIZE(kEffectKindNames)) ? kEffectKindNames[type] : "INVALID");
	}
	int i = 0;
	while (i < FXQ_LENGTH && _fxQueue[i].resource)
		i++;
	if (i == FXQ_LENGTH) {
		warning("No free slot in FX queue");
		return;
	}
	// The resource stays open as long as the slot is in use, because slot.data points into it.
	// freeSlot gives it back.
	byte *data = resman->openResource((uint32)res);
	if (resman->fetchType(data) != WAV_FILE)
		error("Assertion failed _vm->_resman->fetchType(data) == WAV_FILE (%s, %d)", kFile, __LINE__);
	EffectSlot &slot = _fxQueue[i];
	slot.resource = (uint32)res;
	slot.data = data + RESOURCE_HEADER_SIZE;
	slot.length = resman->fetchLen((uint32)res) - RESOURCE_HEADER_SIZE;
	// A random effect with a delay of 5 is stored as 60 cycles.
	slot.delay = (uint16)(type == kEffectRandom ? delay * kCyclesPerSecond : delay);
	// Volume 8 becomes 127 and 16 becomes 255; pan 8 becomes 63 and -16 becomes -127.
	slot.volume = (uint8)(volume * 255 / kGameVolumes);
	int32 p = pan * 127 / kGameVolumes;
	slot.pan = (int8)(_reverseStereo ? -p : p);
	slot.kind = (uint8)type;
	_vm->_logic->setVar(RESULT, i);
}

int32 Sound::playEffectSlot(EffectSlot &slot) {
	return playFX(&slot.handle, slot.data, slot.length, slot.volume, slot.pan, slot.kind == kEffectLooped, Audio::SFX);
}

// Doesn't stop the sound. The mixer plays straight from the resource's memory, so callers must
// first stop the handle or know that it has ended.
void Sound::freeSlot(EffectSlot &slot) {
	_vm->_resman->releaseResource(slot.resource);
	slot.resource = 0;
}

// Moves each used slot on by one step. A spot effect with a delay of 2 counts down on two calls,
// starts on the third and is freed once its handle falls silent. Looped and random effects keep
// their slots until stopEffect.
void Sound::runEffectQueue() {
	for (EffectSlot &slot : _fxQueue) {
		if (!slot.resource)
			continue;
		switch (slot.kind) {
		case kEffectSpot:
			if (slot.delay) {
				slot.delay--;
			} else {
				playEffectSlot(slot);
				slot.kind = kEffectSpotPlaying;
			}
			break;
		case kEffectLooped:
			playEffectSlot(slot);
			slot.kind = kEffectLoopedPlaying;
			break;
		case kEffectRandom:
			// The number drawn lies between 0 and delay inclusive, so 60 gives a chance of 1 in 61
			// per call. If the last playing is still going, playFX refuses to start another.
			if (_vm->_random.getRandomNumber(slot.delay) == 0)
				playEffectSlot(slot);
			break;
		case kEffectSpotPlaying:
			if (!_mixer || !_mixer->isSoundHandleActive(slot.handle))
				freeSlot(slot);
			break;
		default:
			break;
		}
	}
}

int32 Sound::playFX(Audio::SoundHandle *handle, byte *data, uint32 len, uint8 vol, int8 pan, bool loop,
                    Audio::SoundType soundType) {
	// Muted effects count as success, so callers see no error for a sound that isn't started.
	if (_fxMuted || !_mixer)
		return RD_OK;
	if (_mixer->isSoundHandleActive(*handle))
		return RDERR_FXALREADYOPEN;
	Common::MemoryReadStream stream(data, len);
	int size, rate;
	byte flags;
	if (!Audio::getWavInfo(stream, size, rate, flags)) {
		warning("playFX: Not a valid WAV file");
		return RDERR_INVALIDWAV;
	}
	if (_reverseStereo)
		flags |= Audio::ReverseStereo;
	if (loop)
		flags |= Audio::Loop;
	// getWavInfo leaves the stream at the first sample, so its position is the length of the
	// header to skip. The data remains the caller's and must stay in memory while it plays.
	_mixer->playRaw(soundType, handle, data + stream.pos(), (uint32)size, (uint)rate, flags, -1, vol, pan, 0, 0);
	return RD_OK;
}

int32 Sound::stopEffect(int32 i) {
	// A slot number from the data outside the queue names no effect.
	if (i < 0 || i >= FXQ_LENGTH || !_fxQueue[i].resource)
		return RDERR_FXNOTOPEN;
	if (_mixer)
		_mixer->stopHandle(_fxQueue[i].handle);
	freeSlot(_fxQueue[i]);
	return RD_OK;
}

// The lead-in and lead-out sounds of cutscenes aren't in the queue, so they are stopped through
// their own handles.
void Sound::clearEffectQueue(bool cutscenes) {
	for (int i = 0; i < FXQ_LENGTH; i++)
		if (_fxQueue[i].resource)
			stopEffect(i);
	if (cutscenes && _mixer) {
		_mixer->stopHandle(_leadInHandle);
		_mixer->stopHandle(_leadOutHandle);
	}
}

int32 Sound::setEffectVolumeAndPan(int32 i, int32 volume, int32 pan) {
	if (i < 0 || i >= FXQ_LENGTH || !_fxQueue[i].resource)
		return RDERR_FXNOTOPEN;
	EffectSlot &slot = _fxQueue[i];
	slot.volume = (uint8)(MIN(volume, (int32)kGameVolumes) * 255 / kGameVolumes);
	// A pan of 255 means "leave the pan alone". The new values are stored even while muted, ready
	// for when the effect is heard again.
	if (pan != 255) {
		if (_reverseStereo)
			pan = -pan;
		slot.pan = (int8)(pan * 127 / kGameVolumes);
	}
	if (!_fxMuted && _mixer && _mixer->isSoundHandleActive(slot.handle)) {
		_mixer->setChannelVolume(slot.handle, slot.volume);
		_mixer->setChannelBalance(slot.handle, slot.pan);
	}
	return RD_OK;
}

// The slots keep their own volumes, which is what unmuting restores.
void Sound::muteEffects(bool mute) {
	_fxMuted = mute;
	if (!_mixer)
		return;
	for (EffectSlot &slot : _fxQueue)
		if (slot.resource)
			_mixer->setChannelVolume(slot.handle, mute ? 0 : slot.volume);
}

void Sound::pauseEffects() {
	// Repeated calls pause just once, so a single resumeEffects undoes them.
	if (_fxPaused)
		return;
	for (EffectSlot &slot : _fxQueue)
		if (slot.resource && _mixer)
			_mixer->pauseHandle(slot.handle, true);
	_fxPaused = true;
}

void Sound::resumeEffects() {
	if (!_fxPaused)
		return;
	for (EffectSlot &slot : _fxQueue)
		if (slot.resource && _mixer)
			_mixer->pauseHandle(slot.handle, false);
	_fxPaused = false;
}

void Sound::setReverseStereo(bool reverse) {
	if (reverse == _reverseStereo)
		return;
	_reverseStereo = reverse;
	for (EffectSlot &slot : _fxQueue) {
		if (!slot.resource)
			continue;
		// The stored pans were worked out under the old setting, so each is mirrored once; the
		// early return above prevents mirroring them without a change.
		slot.pan = (int8)-slot.pan;
		if (_mixer)
			_mixer->setChannelBalance(slot.handle, slot.pan);
	}
}

int32 Sound::playCutsceneSound(uint32 res, int which) {
	Audio::SoundHandle *handle = which == 0 ? &_leadInHandle : &_leadOutHandle;
	// playFX refuses a handle that is still active, so a sound left from before has to go first.
	if (_mixer && _mixer->isSoundHandleActive(*handle))
		_mixer->stopHandle(*handle);
	byte *data = _vm->_resman->openResource(res);
	const uint32 len = _vm->_resman->fetchLen(res);
	if (_vm->_resman->fetchType(data) != WAV_FILE)
		error("Assertion failed _vm->_resman->fetchType(data) == WAV_FILE (%s, %d)", kFile, __LINE__);
	return playFX(handle, data + RESOURCE_HEADER_SIZE, len - RESOURCE_HEADER_SIZE, 255, 0, false, Audio::Music);
}

int32 Sound::playCompSpeech(uint32 speechId, uint8 vol, int8 pan) {
	if (_speechMuted || !_mixer)
		return RD_OK;
	const int cd = _vm->_resman->currentDisc();
	// The stream reads from the speech cluster while it plays. On success it passes to the mixer,
	// which deletes it at the end.
	Audio::AudioStream *input = getAudioStream(&_speechFile[clusterFor(cd)], "speech", cd, speechId, nullptr);
	if (!input)
		return RDERR_INVALIDID;
	const uint8 volume = (uint8)(vol * 255 / kGameVolumes);
	int8 p = (int8)(pan * 127 / kGameVolumes);
	if (_reverseStereo)
		p = (int8)-p;
	_mixer->playInputStream(Audio::Speech, &_soundHandleSpeech, input, -1, volume, p, true, false);
	return RD_OK;
}

int32 Sound::stopSpeech() {
	if (_mixer && _mixer->isSoundHandleActive(_soundHandleSpeech)) {
		_mixer->stopHandle(_soundHandleSpeech);
		return RD_OK;
	}
	return RDERR_SPEECHNOTPLAYING;
}

int32 Sound::speechPlaying() {
	return (_mixer && _mixer->isSoundHandleActive(_soundHandleSpeech)) ? 1 : 0;
}

// Muted or paused speech counts as quiet, even while its handle is still active.
int32 Sound::isSpeechQuiet() {
	return (!_speechMuted && !_speechPaused && speechPlaying()) ? 0 : 1;
}

void Sound::pauseSpeech() {
	_speechPaused = true;
	if (_mixer)
		_mixer->pauseHandle(_soundHandleSpeech, true);
}

void Sound::resumeSpeech() {
	_speechPaused = false;
	if (_mixer)
		_mixer->pauseHandle(_soundHandleSpeech, false);
}

void Sound::muteSpeech(bool mute) {
	_speechMuted = mute;
	if (_mixer && _mixer->isSoundHandleActive(_soundHandleSpeech))
		_mixer->setChannelVolume(_soundHandleSpeech, mute ? 0 : 255);
}

// Crossfades to a new track using two slots: the old track fades out while the new one, which
// fades in from its constructor, takes the other slot.
int32 Sound::streamCompMusic(uint32 musicId, bool loop) {
	int newSlot;
	int cd;
	AudioClusterFile *fh;
	{
		Common::StackLock lock(_mutex);
		cd = _vm->_resman->currentDisc();
		_loopingMusicId = loop ? musicId : 0;
		// One slot must be free. A lone fading track is dropped before a steady one, and slot 0
		// goes if neither fades. If both fade, the size of the fade state is the distance from
		// silence, so with 500 and -20000 the first is dropped.
		if (_music[0] && _music[1]) {
			const int32 f0 = _music[0]->fadeState(), f1 = _music[1]->fadeState();
			int drop;
			if (!f0 && !f1)
				drop = 0;
			else if (f0 && !f1)
				drop = 0;
			else if (!f0 && f1)
				drop = 1;
			else
				drop = ABS(f0) < ABS(f1) ? 0 : 1;
			delete _music[drop];
			_music[drop] = nullptr;
		}
		int oldSlot;
		if (_music[0]) {
			newSlot = 1;
			oldSlot = 0;
		} else if (_music[1]) {
			newSlot = 0;
			oldSlot = 1;
		} else {
			newSlot = 0;
			oldSlot = -1;
		}
		// No track is opened while muted, but the id of a looping one has been noted above.
		if (_musicMuted)
			return RD_OK;
		if (oldSlot >= 0)
			_music[oldSlot]->startFadeOut();
		fh = &_musicFile[clusterFor(cd)];
		// The constructor below opens and decodes without the lock, and readSamples may run
		// meanwhile. This flag keeps it from closing the cluster, which no track in _music may be
		// using yet.
		fh->inUse = true;
	}
	MusicInputStream *stream = new MusicInputStream(cd, fh, musicId, loop);
	Common::StackLock lock(_mutex);
	fh->inUse = false;
	if (!stream->hasDecoder()) {
		delete stream;
		return RDERR_MUSIC_NOT_FOUND;
	}
	_music[newSlot] = stream;
	return RD_OK;
}

void Sound::stopMusic(bool immediately) {
	Common::StackLock lock(_mutex);
	_loopingMusicId = 0;
	for (int i = 0; i < MAXMUS; i++) {
		if (!_music[i])
			continue;
		// A track that is fading out is deleted by readSamples once it has finished.
		if (immediately) {
			delete _music[i];
			_music[i] = nullptr;
		} else {
			_music[i]->startFadeOut();
		}
	}
}

void Sound::pauseMusic() {
	Common::StackLock lock(_mutex);
	// Tracks keep their places: readSamples returns before touching them while this is set.
	_musicPaused = true;
}

void Sound::resumeMusic() {
	Common::StackLock lock(_mutex);
	_musicPaused = false;
}

// Tracks fading out are passed over, so during a crossfade the answer is for the new one.
int32 Sound::musicSecondsRemaining() {
	Common::StackLock lock(_mutex);
	for (int i = 0; i < MAXMUS; i++)
		if (_music[i] && _music[i]->fadeState() <= 0)
			return (int32)_music[i]->secondsRemaining();
	return 0;
}

void Sound::pauseAll() {
	pauseMusic();
	pauseSpeech();
	pauseEffects();
}

void Sound::resumeAll() {
	resumeMusic();
	resumeSpeech();
	resumeEffects();
}

// Puts up to n mono samples at CLU_RATE into _mixBuffer and returns how many. The caller must have
// made that buffer large enough.
int Sound::readConverted(MusicInputStream *stream, int n) {
	const int rate = stream->getRate();
	const int channels = stream->isStereo() ? 2 : 1;
	if (rate == CLU_RATE && channels == 1)
		return stream->readSamples(_mixBuffer, n);
	if (rate <= 0)
		return 0;
	// Another rate or two channels: nearest input frame of each output
	// sample, the channels averaged.
	const int frames = (int)(((int64)n * rate + CLU_RATE - 1) / CLU_RATE);
	// For a stereo track at twice CLU_RATE, 100 output samples need 200 frames, or 400 values, and
	// output sample 7 is taken from frame 14.
	const int need = frames * channels;
	if (need > _convertBufferLen) {
		// The result goes to a separate pointer, so the old buffer and its length stay valid if
		// growing fails.
		int16 *grown = (int16 *)realloc(_convertBuffer, need * sizeof(int16));
		if (!grown)
			return 0;
		_convertBuffer = grown;
		_convertBufferLen = need;
	}
	const int got = stream->readSamples(_convertBuffer, need) / channels;
	int out = 0;
	for (; out < n; out++) {
		const int frame = (int)((int64)out * rate / CLU_RATE);
		if (frame >= got)
			break;
		int32 v = _convertBuffer[frame * channels];
		if (channels == 2)
			v = (v + _convertBuffer[frame * 2 + 1]) / 2;
		_mixBuffer[out] = (int16)v;
	}
	return out;
}

// Called by the mixer. Apart from a pause or a failed allocation it delivers the full numSamples,
// as silence when no track plays.
int Sound::readSamples(int16 *buffer, const int numSamples) {
	Common::StackLock lock(_mutex);
	if (_musicPaused)
		return 0;
	for (int i = 0; i < MAXMUS; i++) {
		if (_music[i] && _music[i]->isFinished()) {
			delete _music[i];
			_music[i] = nullptr;
		}
	}
	memset(buffer, 0, numSamples * sizeof(int16));
	if (numSamples > _mixBufferLen) {
		int16 *grown = (int16 *)realloc(_mixBuffer, numSamples * sizeof(int16));
		if (!grown)
			return 0;
		_mixBuffer = grown;
		_mixBufferLen = numSamples;
	}
	for (int i = 0; i < MAXMUS; i++) {
		if (!_music[i])
			continue;
		const int got = readConverted(_music[i], numSamples);
		// A muted track is still read, so it moves on and ends as if it were heard.
		if (_musicMuted)
			continue;
		// Summed in 32 bits and clipped: 30000 and 10000 give 32767 instead of wrapping.
		for (int j = 0; j < got; j++)
			buffer[j] = (int16)CLIP<int32>((int32)buffer[j] + _mixBuffer[j], -32768, 32767);
	}
	// A cluster file is closed once no track plays from it and none is being opened on it. Both
	// tracks may share one cluster, so use is gathered from both before closing.
	bool used[MAXMUS] = { false, false };
	for (int i = 0; i < MAXMUS; i++)
		if (_music[i])
			used[clusterFor(_music[i]->cdNumber())] = true;
	for (int i = 0; i < MAXMUS; i++)
		if (!used[i] && !_musicFile[i].inUse)
			_musicFile[i].close();
	return numSamples;
}

} // End of namespace Sword2
