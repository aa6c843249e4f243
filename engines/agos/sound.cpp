#include "engines/agos/sound.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "sound/audiostream.h"
#include "sound/mp3.h"
#include "sound/voc.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace AGOS {

namespace {

const uint kRawEffectRate = 8000;
const uint kRawSoundRate = 22050;
// A table whose second entry is 0 does not say its length.
const uint kUnsizedTableCount = 10000;
const int kSilentHundredthsDb = 10000;

} // End of anonymous namespace

void convertVolume(int &vol) {
	if (vol >= 0) {
		vol = 255;
		return;
	}
	if (vol < -kSilentHundredthsDb)
		vol = -kSilentHundredthsDb;
	vol = (int)(255.0 * pow(10.0, vol / 2000.0) + 0.5);
}

// A negative pan quietens the right speaker, so the sound moves left; the
// balance takes the quieter speaker's share off linearly.
void convertPan(int &pan) {
	if (pan < -kSilentHundredthsDb)
		pan = -kSilentHundredthsDb;
	if (pan > kSilentHundredthsDb)
		pan = kSilentHundredthsDb;
	if (pan == 0)
		return;
	const double kept = pow(10.0, -abs(pan) / 2000.0);
	const int balance = (int)(127.0 * (1.0 - kept) + 0.5);
	pan = pan < 0 ? -balance : balance;
}

BaseSound::BaseSound(Audio::Mixer *mixer, Common::SeekableReadStream *file, const uint32 *offsets, uint count,
	bool ownsFile)
	: _file(file), _offsets(offsets), _count(count), _mixer(mixer), _ownsOffsets(false), _ownsFile(ownsFile) {}

BaseSound::BaseSound(Audio::Mixer *mixer, Common::SeekableReadStream *file, uint32 base, bool bigEndian,
	bool ownsFile)
	: _file(file), _offsets(nullptr), _count(0), _mixer(mixer), _ownsOffsets(true), _ownsFile(ownsFile) {
	const uint32 fileSize = file->size();
	file->seek(base + 4);
	const uint32 second = bigEndian ? file->readUint32BE() : file->readUint32LE();
	uint count = kUnsizedTableCount;
	if (second != 0) {
		// The table lies in the file: a length beyond it is damage.
		const uint32 room = base < fileSize ? (fileSize - base) / 4 : 0;
		count = second / 4;
		if (count > room) {
			warning("BaseSound: sound table of %u entries in a file that holds %u", count, room);
			count = room;
		}
	}
	uint32 *offsets = new uint32[count + 1];
	file->seek(base);
	for (uint i = 0; i < count; i++) {
		// Entries past the file's end, or pointing past it, are empty sounds.
		const bool inFile = (uint64)base + 4 * (uint64)(i + 1) <= fileSize;
		const uint32 value = !inFile ? 0 : bigEndian ? file->readUint32BE() : file->readUint32LE();
		const uint64 at = inFile ? (uint64)base + value : fileSize;
		offsets[i] = at > fileSize ? fileSize : (uint32)at;
	}
	offsets[count] = fileSize;
	_offsets = offsets;
	_count = count;
}

BaseSound::~BaseSound() {
	if (_ownsOffsets)
		delete[] _offsets;
	if (_ownsFile)
		delete _file;
}

bool BaseSound::soundExtent(uint sound, uint32 &start, uint32 &length) const {
	if (sound >= _count) {
		warning("BaseSound: no sound %u among %u", sound, _count);
		return false;
	}
	start = _offsets[sound];
	uint next = sound + 1;
	while (next < _count && _offsets[next] == _offsets[next + 1])
		next++;
	length = _offsets[next] > start ? _offsets[next] - start : 0;
	return true;
}

byte *BaseSound::readSoundBytes(uint32 start, uint32 length) {
	byte *buffer = (byte *)malloc(length ? length : 1);
	if (!buffer)
		return nullptr;
	Common::StackLock lock(_fileLock);
	_file->seek(start);
	if (_file->read(buffer, length) != length) {
		free(buffer);
		return nullptr;
	}
	return buffer;
}

void StreamedSound::playSound(uint sound, uint loopSound, Audio::SoundHandle *handle, byte flags, int vol) {
	convertVolume(vol);
	// Made before the mixer is called: the mixer's lock is taken after the
	// file's on the audio thread, never the other way round.
	LoopingAudioStream *stream = new LoopingAudioStream(this, sound, loopSound, (flags & Audio::Loop) != 0);
	_mixer->playInputStream(Audio::SFX, handle, stream, (int)sound, (byte)vol, 0, true, false, false);
}

Audio::AudioStream *StreamedSound::makeAudioStream(uint sound) {
	uint32 start, length;
	if (!soundExtent(sound, start, length) || length == 0)
		return nullptr;
	Common::StackLock lock(_fileLock);
	_file->seek(start);
	Common::SeekableSubReadStream window(_file, start, start + length);
	return decode(window, length);
}

Audio::AudioStream *WavSound::decode(Common::SeekableReadStream &file, uint32 length) {
	return Audio::makeWAVStream(file);
}

Audio::AudioStream *MP3Sound::decode(Common::SeekableReadStream &file, uint32 length) {
	return Audio::makeMP3Stream(&file, length);
}

Audio::AudioStream *VorbisSound::decode(Common::SeekableReadStream &file, uint32 length) {
	return Audio::makeVorbisStream(&file, length);
}

void VocSound::playSound(uint sound, uint loopSound, Audio::SoundHandle *handle, byte flags, int vol) {
	uint32 start, length;
	if (!soundExtent(sound, start, length))
		return;
	int size = 0, rate = 0;
	byte *buffer;
	{
		Common::StackLock lock(_fileLock);
		_file->seek(start);
		buffer = Audio::loadVOCFromStream(*_file, size, rate);
	}
	if (!buffer || size <= 0 || rate <= 0) {
		free(buffer);
		warning("VocSound: sound %u cannot be read", sound);
		return;
	}
	_mixer->playRaw(Audio::SFX, handle, buffer, (uint32)size, (uint)rate, flags | Audio::AutoFree, (int)sound);
}

void RawSound::playSound(uint sound, uint loopSound, Audio::SoundHandle *handle, byte flags, int vol) {
	uint32 start, length;
	if (!soundExtent(sound, start, length))
		return;
	uint32 count;
	{
		Common::StackLock lock(_fileLock);
		_file->seek(start);
		count = _file->readUint32BE();
	}
	// The count must fit in the sound's place in the file.
	const uint32 available = length >= 4 ? length - 4 : 0;
	if (count > available) {
		warning("RawSound: sound %u of %u bytes holds only %u", sound, count, available);
		count = available;
	}
	if (count == 0)
		return;
	byte *buffer = readSoundBytes(start + 4, count);
	if (!buffer) {
		warning("RawSound: sound %u cannot be read", sound);
		return;
	}
	_mixer->playRaw(Audio::SFX, handle, buffer, count, kRawSoundRate, flags | Audio::AutoFree, (int)sound);
}

LoopingAudioStream::LoopingAudioStream(BaseSound *parent, uint sound, uint loopSound, bool loop)
	: _parent(parent), _stream(parent->makeAudioStream(sound)), _loop(loop), _sound(sound), _loopSound(loopSound) {}

LoopingAudioStream::~LoopingAudioStream() {
	delete _stream;
}

int LoopingAudioStream::readSamples(int16 *buffer, const int numSamples) {
	if (!_stream)
		return 0;
	if (!_loop)
		return _stream->readSamples(buffer, numSamples);
	int delivered = 0;
	bool fresh = false;
	while (delivered < numSamples) {
		const int asked = numSamples - delivered;
		const int got = _stream->readSamples(buffer + delivered, asked);
		delivered += got;
		if (got == asked)
			break;
		delete _stream;
		_stream = nullptr;
		// A loop sound that gives nothing at all would spin here for ever.
		if (fresh && got == 0)
			break;
		_stream = _parent->makeAudioStream(_loopSound);
		if (!_stream)
			break;
		fresh = true;
	}
	return delivered;
}

bool LoopingAudioStream::endOfData() const {
	if (!_stream)
		return true;
	return _loop ? false : _stream->endOfData();
}

Sound::Sound(AGOSEngine *vm, Audio::Mixer *mixer)
	: _vm(vm), _mixer(mixer), _effectsPaused(false), _ambientPaused(false), _soundLoopPaused(false) {}

Sound::~Sound() {
	stopAllSfx();
}

void Sound::playRawData(const byte *data, uint sound, uint32 size) {
	if (!_mixer || size == 0 || _effectsPaused)
		return;
	// The mixer's stream frees the copy when it has played it.
	byte *copy = (byte *)malloc(size);
	if (!copy)
		return;
	memcpy(copy, data, size);
	byte flags = Audio::AutoFree;
	if (_vm->getPlatform() == Common::kPlatformPC)
		flags |= Audio::Unsigned;
	_mixer->playRaw(Audio::SFX, &_effectsHandle, copy, size, kRawEffectRate, flags, (int)sound);
}

void Sound::effectsPause(bool paused) {
	_effectsPaused = _soundLoopPaused = paused;
}

void Sound::ambientPause(bool paused) {
	_ambientPaused = paused;
	if (paused && _mixer)
		_mixer->stopHandle(_ambientHandle);
}

void Sound::stopAllSfx() {
	if (!_mixer)
		return;
	_mixer->stopHandle(_ambientHandle);
	_mixer->stopHandle(_effectsHandle);
	_mixer->stopHandle(_soundLoopHandle);
}

void Sound::stopAll() {
	if (_mixer)
		_mixer->stopAll();
}

bool Sound::effectPlaying() {
	return _mixer && _mixer->isSoundHandleActive(_effectsHandle);
}

} // End of namespace AGOS
