/*
 * Plays numbered sounds out of sound files through the mixer, and WAV or raw samples handed over
 * in memory. Sound picks the file and the handle for each request; a BaseSound turns the sound
 * number into a place in its file, and its subclasses either read the sound whole or wrap it in a
 * LoopingAudioStream that decodes during playback. Such a stream calls back into its BaseSound
 * from the audio thread, so file access is a locked seek and read, and a sound must be stopped
 * before its BaseSound is deleted. _ambientSound remembers the wanted ambience even while it is
 * paused.
 */
#include "engines/agos/sound.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/util.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "sound/adpcm.h"
#include "sound/audiostream.h"
#include "sound/mp3.h"
#include "sound/voc.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

#include <math.h>
#include <stdio.h>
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

// Attenuation becomes a linear factor, 10 to the power vol / 2000, scaled to 255 and rounded. For
// example -600 gives 128, -2000 gives 26 and -10000 rounds to 0. Positive values count as full
// volume.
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
	// kept is the share of loudness left in the quieter speaker. A pan of -600 keeps about 0.501,
	// so the balance is 127 * 0.499 rounded, 63, and the sign makes it -63. At -10000 the result
	// reaches -127.
	const double kept = pow(10.0, -abs(pan) / 2000.0);
	const int balance = (int)(127.0 * (1.0 - kept) + 0.5);
	pan = pan < 0 ? -balance : balance;
}

BaseSound::BaseSound(Audio::Mixer *mixer, Common::SeekableReadStream *file, const uint32 *offsets, uint count,
	bool ownsFile)
	: _file(file), _offsets(offsets), _count(count), _mixer(mixer), _ownsOffsets(false), _ownsFile(ownsFile) {}

// Entry values are relative to base and are stored as absolute file positions. The table gets one
// entry more than there are sounds, holding the file size, because soundExtent reads the entry
// after the last sound.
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
		// The data of sound 1 begins right behind the table, so its offset is also the table's
		// length in bytes: a second entry of 40 means 10 entries of 4 bytes.
		count = second / 4;
		if (count > room) {
			warning("BaseSound: sound table of %u entries in a file that holds %u", count, room);
			count = room;
		}
	}
	uint32 *offsets = new uint32[count + 1];
	file->seek(base);
	// With an unsized table this loop may run on into sound data and take it for offsets. The
	// clamp to fileSize keeps whatever it reads inside the file.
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

// Deleting the object while one of its streams still plays would leave LoopingAudioStream with a
// dangling _parent, so callers stop the sound first.
BaseSound::~BaseSound() {
	if (_ownsOffsets)
		delete[] _offsets;
	if (_ownsFile)
		delete _file;
}

// With offsets 100, 100 and 250, sounds 0 and 1 both get start 100 and length 150. The search ends
// at the closing entry at index _count, which a table passed in by the caller must therefore have.
// If the next different offset is lower, the length is 0.
bool BaseSound::soundExtent(uint sound, uint32 &start, uint32 &length) const {
	if (sound >= _count) {
		warning("BaseSound: no sound %u among %u", sound, _count);
		return false;
	}
	start = _offsets[sound];
	// Sounds that start at the same place are empty: a sound runs on to the
	// next place where another begins, the last to the file's end.
	uint next = sound + 1;
	while (next < _count && _offsets[next] == start)
		next++;
	length = _offsets[next] > start ? _offsets[next] - start : 0;
	return true;
}

byte *BaseSound::readSoundBytes(uint32 start, uint32 length) {
	// At least one byte is requested, so a null result means failure and not an empty sound. The
	// caller owns the buffer; RawSound passes it on to the mixer with AutoFree.
	byte *buffer = (byte *)malloc(length ? length : 1);
	if (!buffer)
		return nullptr;
	// Seek and read form one step under the lock. Otherwise the audio thread could move the file
	// position between them while reopening a looping sound.
	Common::StackLock lock(_fileLock);
	_file->seek(start);
	if (_file->read(buffer, length) != length) {
		free(buffer);
		return nullptr;
	}
	return buffer;
}

void StreamedSound::playSound(uint sound, uint loopSound, Audio::SoundHandle *handle, byte flags, int vol) {
	uint32 start, length;
	if (!soundExtent(sound, start, length))
		return;
	convertVolume(vol);
	// Made before the mixer is called: the mixer's lock is taken after the
	// file's on the audio thread, never the other way round.
	LoopingAudioStream *stream = new LoopingAudioStream(this, sound, loopSound, (flags & Audio::Loop) != 0);
	// The mixer takes over the stream and deletes it when the sound ends. A sound that could not
	// be decoded still gets here, as a stream that reports its end at once.
	_mixer->playInputStream(Audio::SFX, handle, stream, (int)sound, (byte)vol, 0, true, false, false);
}

// Runs on the game thread for the first sound and on the audio thread for each repeat. The lock is
// held through decode, which reads from the shared file.
Audio::AudioStream *StreamedSound::makeAudioStream(uint sound) {
	uint32 start, length;
	if (!soundExtent(sound, start, length) || start >= _file->size())
		return nullptr;
	Common::StackLock lock(_fileLock);
	_file->seek(start);
	return decode(*_file, start, length);
}

// A WAV sound says its own length; the next sound's place may lie in
// another file (Simon 2's voices share one table).
Audio::AudioStream *WavSound::decode(Common::SeekableReadStream &file, uint32 start, uint32 length) {
	// The window's third argument is an end position, not a length. The window dies when this
	// method returns, so the stream that is returned must not depend on it.
	Common::SeekableSubReadStream window(&file, start, file.size());
	return Audio::makeWAVStream(window);
}

Audio::AudioStream *MP3Sound::decode(Common::SeekableReadStream &file, uint32 start, uint32 length) {
	if (length == 0)
		return nullptr;
	Common::SeekableSubReadStream window(&file, start, start + length);
	return Audio::makeMP3Stream(&window, length);
}

Audio::AudioStream *VorbisSound::decode(Common::SeekableReadStream &file, uint32 start, uint32 length) {
	if (length == 0)
		return nullptr;
	Common::SeekableSubReadStream window(&file, start, start + length);
	return Audio::makeVorbisStream(&window, length);
}

// The volume and loopSound have no effect here, and length goes unused because the VOC data
// describes its own size.
void VocSound::playSound(uint sound, uint loopSound, Audio::SoundHandle *handle, byte flags, int vol) {
	uint32 start, length;
	if (!soundExtent(sound, start, length))
		return;
	int size = 0, rate = 0;
	byte *buffer;
	{
		// The block ends the lock before playRaw is called, which keeps the file lock from being
		// held while the mixer's lock is taken.
		Common::StackLock lock(_fileLock);
		_file->seek(start);
		buffer = Audio::loadVOCFromStream(*_file, size, rate);
	}
	if (!buffer) {
		warning("Assertion failed buffer (%s, %d)", "engines/agos/sound", __LINE__);
		return;
	}
	// Until playRaw takes the buffer over through AutoFree, this method owns it and has to free it
	// on each early return.
	if (size <= 0 || rate <= 0) {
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
	// A sound whose place is 1000 bytes long has 996 left after its count, so a stated count of
	// 1200 is cut to 996. A place shorter than 4 bytes has no room for samples and ends as a count
	// of 0.
	if (count > available) {
		warning("RawSound: sound %u of %u bytes holds only %u", sound, count, available);
		count = available;
	}
	if (count == 0)
		return;
	// The lock was released after the count was read, which does no harm: readSoundBytes seeks
	// again to its own start.
	byte *buffer = readSoundBytes(start + 4, count);
	if (!buffer) {
		warning("Assertion failed buffer (%s, %d)", "engines/agos/sound", __LINE__);
		return;
	}
	_mixer->playRaw(Audio::SFX, handle, buffer, count, kRawSoundRate, flags | Audio::AutoFree, (int)sound);
}

// The first sound is opened here, on the caller's thread. _stream stays null if that fails, and
// the other methods treat null as a finished stream.
LoopingAudioStream::LoopingAudioStream(BaseSound *parent, uint sound, uint loopSound, bool loop)
	: _parent(parent), _stream(parent->makeAudioStream(sound)), _loop(loop), _loopSound(loopSound) {}

LoopingAudioStream::~LoopingAudioStream() {
	delete _stream;
}

int LoopingAudioStream::readSamples(int16 *buffer, const int numSamples) {
	if (!_stream)
		return 0;
	if (!_loop)
		return _stream->readSamples(buffer, numSamples);
	int delivered = 0;
	// Tells a newly opened loop sound from one that was already running. It starts false on each
	// call because a stream that ended exactly with the previous buffer rightly gives 0 now and
	// must still be reopened.
	bool fresh = false;
	while (delivered < numSamples) {
		const int asked = numSamples - delivered;
		// A short read is taken as the end of the current sound. If 1000 samples are wanted and
		// 600 come, the loop sound is opened and asked for the other 400, written at buffer + 600.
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
	// A looping stream ends when _stream becomes null, which happens when the loop sound cannot be
	// opened or gives no samples.
	return _loop ? false : _stream->endOfData();
}

Sound::Sound(AGOSEngine *vm, const GameSoundFileNames *names, Audio::Mixer *mixer)
	: _vm(vm), _mixer(mixer), _voice(nullptr), _effects(nullptr), _effectsPaused(false), _ambientPaused(false),
	  _soundLoopPaused(false), _voiceFileNumbers(nullptr), _voiceOffsets(nullptr), _voiceCount(0),
	  _currentVoiceFile(0), _hasEffectsFile(false), _hasVoiceFile(false), _ambientSound(0) {
	// Without names or the talkie feature no file is opened here. Effects files are opened at this
	// point for Simon 1 alone; readSfxFile and loadSfxTable are the other ways to get one.
	if (!names || !(_vm->getFeatures() & kFeatureTalkie))
		return;
	loadVoiceFile(names);
	if (_vm->getGameType() == kGameTypeSimon1)
		loadSfxFile(names);
}

Sound::~Sound() {
	// Playing streams point into _voice and _effects, so they are stopped before those are
	// deleted. _voiceOffsets goes after _voice, which may be using that table without owning it.
	stopAllSfx();
	stopVoice();
	delete _voice;
	delete _effects;
	delete[] _voiceFileNumbers;
	delete[] _voiceOffsets;
}

namespace {

// The file, or null when it does not open.
Common::File *openSoundFile(const char *format, const char *base, int number = -1) {
	// A number below 0 means the format has no %d; 0 and above are passed to it.
	char name[64];
	if (number >= 0)
		snprintf(name, sizeof(name), format, base, number);
	else
		snprintf(name, sizeof(name), format, base);
	Common::File *f = new Common::File();
	if (f->open(name))
		return f;
	delete f;
	return nullptr;
}

enum SoundClass { kWavClass, kVocClass, kRawClass, kMP3Class, kVorbisClass };

// The object made here owns the file and deletes it, since ownsFile keeps its default of true.
BaseSound *makeSound(SoundClass kind, Audio::Mixer *mixer, Common::SeekableReadStream *file, uint32 base, bool bigEndian) {
	switch (kind) {
	case kVocClass:
		return new VocSound(mixer, file, base, bigEndian);
	case kRawClass:
		return new RawSound(mixer, file, base, bigEndian);
	case kMP3Class:
		return new MP3Sound(mixer, file, base, bigEndian);
	case kVorbisClass:
		return new VorbisSound(mixer, file, base, bigEndian);
	default:
		return new WavSound(mixer, file, base, bigEndian);
	}
}

// The candidates of a sound file, the first that opens wins.
struct SoundCandidate {
	// Takes the base name as %s and, in kDiscVoices, the disc number as %d.
	const char *format;
	SoundClass kind;
};

const SoundCandidate kVoiceCompressed[] = { { "%s.ogg", kVorbisClass }, { "%s.mp3", kMP3Class } };
const SoundCandidate kVoicePlain[] = { { "%s.wav", kWavClass }, { "%s.voc", kVocClass } };
const SoundCandidate kSfxCandidates[] = { { "%s.ogg", kVorbisClass }, { "%s.mp3", kMP3Class }, { "%s.voc", kVocClass }, { "%s", kVocClass } };
const SoundCandidate kDiscVoices[] = { { "%s%d.ogg", kVorbisClass }, { "%s%d.mp3", kMP3Class }, { "%s%d.wav", kWavClass } };

BaseSound *openFirst(const SoundCandidate *candidates, uint count, const char *base, Audio::Mixer *mixer, int number = -1) {
	for (uint i = 0; i < count; i++) {
		// A candidate is chosen by whether its file opens, not by its contents. The array order is
		// thus the order of preference, with compressed files ahead of plain ones. The table is
		// read from position 0 in little-endian order.
		if (Common::File *f = openSoundFile(candidates[i].format, base, number))
			return makeSound(candidates[i].kind, mixer, f, 0, false);
	}
	return nullptr;
}

// Two bytes of file number and four of offset. An index of 600 bytes describes 100 voices.
const uint kVoiceIndexRecord = 6;
// The Puzzle Pack's first voices repeat the next number after themselves,
// quieter.
const uint kPuzzlePackLoudVoices = 11;
const int kPuzzlePackQuietVolume = -1500;

} // End of anonymous namespace

void Sound::loadVoiceFile(const GameSoundFileNames *names) {
	if (_vm->getGameType() == kGameTypeFeeble || _vm->getGameId() == kGameIdSimon1CD32 || !names->speech || !*names->speech)
		return;
	const char *base = names->speech;
	_voice = openFirst(kVoiceCompressed, ARRAYSIZE(kVoiceCompressed), base, _mixer);
	if (!_voice && _vm->getGameType() == kGameTypeSimon2) {
		Common::File index;
		if (index.open("voices.idx")) {
			// Records from 1 on; the number of records is all the file holds.
			_voiceCount = index.size() / kVoiceIndexRecord;
			// Slot 0 is unused, hence one element more here, and two more for the offsets, which
			// also need an end entry.
			_voiceFileNumbers = new uint16[_voiceCount + 1]();
			_voiceOffsets = new uint32[_voiceCount + 2]();
			for (uint i = 1; i <= _voiceCount; i++) {
				_voiceFileNumbers[i] = index.readUint16BE();
				_voiceOffsets[i] = index.readUint32BE();
			}
			// No following sound bounds the last one: its header does.
			_voiceOffsets[_voiceCount + 1] = 0xFFFFFFFF;
			// _voice is still null at this point; playVoice opens the numbered data file when a
			// voice from it is first wanted.
			_hasVoiceFile = true;
			return;
		}
	}
	if (!_voice)
		_voice = openFirst(kVoicePlain, ARRAYSIZE(kVoicePlain), base, _mixer);
	if (!_voice) {
		const SoundCandidate plain = { "%s", _vm->getGameType() == kGameTypePuzzlePack ? kWavClass : kVocClass };
		_voice = openFirst(&plain, 1, base, _mixer);
	}
	_hasVoiceFile = _voice != nullptr;
}

void Sound::loadSfxFile(const GameSoundFileNames *names) {
	if (_hasEffectsFile || !names->effects || !*names->effects)
		return;
	_effects = openFirst(kSfxCandidates, ARRAYSIZE(kSfxCandidates), names->effects, _mixer);
	_hasEffectsFile = _effects != nullptr;
}

void Sound::readVoiceFile(const char *fileName) {
	stopVoice();
	Common::File *f = new Common::File();
	if (!f->open(fileName)) {
		delete f;
		error("readVoiceFile: Can't load voice file %s", fileName);
	}
	delete _voice;
	// The new file is opened before the old object goes, and stopVoice has already ended any
	// stream that reads from it. The table of these files is big-endian.
	_voice = new RawSound(_mixer, f, 0, true);
}

void Sound::readSfxFile(const char *fileName) {
	// An effects file found by loadSfxFile serves the whole game, so later requests change
	// nothing. This method leaves _hasEffectsFile false, which lets it replace its own file again
	// and again.
	if (_hasEffectsFile)
		return;
	if (_mixer)
		_mixer->stopHandle(_effectsHandle);
	Common::File *f = new Common::File();
	if (!f->open(fileName)) {
		delete f;
		error("readSfxFile: Can't load sfx file %s", fileName);
	}
	delete _effects;
	const bool cd32 = _vm->getGameId() == kGameIdSimon1CD32;
	_effects = makeSound(cd32 ? kVocClass : kWavClass, _mixer, f, 0, cd32);
}

void Sound::loadSfxTable(Common::SeekableReadStream *gameFile, uint32 base) {
	// Everything is stopped first, since the ambience and the effects may both be reading from
	// _effects. The last argument below is ownsFile: false leaves gameFile to the engine.
	stopAll();
	delete _effects;
	if (_vm->getPlatform() == Common::kPlatformWindows)
		_effects = new WavSound(_mixer, gameFile, base, false, false);
	else
		_effects = new VocSound(_mixer, gameFile, base, false, false);
}

void Sound::switchVoiceFile(const GameSoundFileNames *names, uint16 disc) {
	// Disc 0 equals the starting value of _currentVoiceFile, so asking for it first opens nothing.
	if (disc == _currentVoiceFile)
		return;
	stopVoice();
	delete _voice;
	_voice = nullptr;
	_hasVoiceFile = false;
	_currentVoiceFile = disc;
	const char *base = names && names->speech ? names->speech : "";
	// For base X and disc 2 this tries X2.ogg, X2.mp3 and X2.wav.
	_voice = openFirst(kDiscVoices, ARRAYSIZE(kDiscVoices), base, _mixer, disc);
	_hasVoiceFile = _voice != nullptr;
	if (!_voice)
		error("switchVoiceFile: Can't load voice file %s%d.wav", base, disc);
}

void Sound::playVoice(uint sound) {
	if (!_mixer)
		return;
	if (_voiceFileNumbers) {
		if (sound == 0 || sound > _voiceCount) {
			warning("playVoice: no voice %d among %d", sound, _voiceCount);
			return;
		}
		const uint16 file = _voiceFileNumbers[sound];
		if (file != _currentVoiceFile) {
			// The old file's stream has to end before _voice is deleted below.
			stopVoice();
			_currentVoiceFile = file;
			char name[32];
			snprintf(name, sizeof(name), "voices%d.dat", file);
			Common::File *f = new Common::File();
			if (!f->open(name)) {
				delete f;
				error("playVoice: Can't load voice file %s", name);
			}
			delete _voice;
			// The shared offset table is lent, not given. For 3 voices the count is 4, which makes
			// numbers 0 to 3 valid and index 4 the end entry.
			_voice = new WavSound(_mixer, f, _voiceOffsets, _voiceCount + 1);
		}
	}
	if (!_voice)
		return;
	// The line that is playing is not started again.
	if ((uint)_mixer->getSoundID(_voiceHandle) == sound)
		return;
	stopVoice();
	if (_vm->getGameType() == kGameTypePuzzlePack) {
		// Voice 12 repeats itself at full volume. Voice 5 plays once and then voice 6 repeats; the
		// volume belongs to the whole stream, so both are heard at -1500, which is 45 of 255.
		if (sound >= kPuzzlePackLoudVoices)
			_voice->playSound(sound, sound, &_voiceHandle, Audio::Loop, 0);
		else
			_voice->playSound(sound, sound + 1, &_voiceHandle, Audio::Loop, kPuzzlePackQuietVolume);
	} else if (_vm->getGameType() == kGameTypeFeeble || _vm->getGameId() == kGameIdSimon1CD32) {
		_voice->playSound(sound, sound, &_voiceHandle, 0, 0);
	} else {
		// Unsigned matters to the VOC and raw classes, which pass it to the mixer; StreamedSound
		// looks at Loop alone.
		_voice->playSound(sound, sound, &_voiceHandle, Audio::Unsigned, 0);
	}
}

void Sound::playEffects(uint sound) {
	if (!_effects || _effectsPaused)
		return;
	const byte flags = _vm->getGameId() == kGameIdSimon1CD32 ? 0 : Audio::Unsigned;
	_effects->playSound(sound, sound, &_effectsHandle, flags, 0);
}

void Sound::playAmbient(uint sound) {
	if (!_effects || sound == _ambientSound)
		return;
	// Stored even while paused, so that ambientPause can start this ambience when the pause ends.
	_ambientSound = sound;
	if (_ambientPaused)
		return;
	_mixer->stopHandle(_ambientHandle);
	_effects->playSound(sound, sound, &_ambientHandle, Audio::Unsigned | Audio::Loop, 0);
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

void Sound::playSoundData(Audio::SoundHandle *handle, const byte *data, uint32 size, uint sound, int pan, int vol, bool loop) {
	if (!_mixer)
		return;
	// The image is its RIFF chunk, whose length leaves out the chunk's own
	// eight header bytes, and no longer than given.
	const uint32 riffLength = size >= 8 ? READ_LE_UINT32(data + 4) : 0;
	// A length field of 1000 in a block of 5000 bytes gives a stream of 1008 bytes. The sum is
	// made in 64 bits because a length near the 32-bit limit would wrap round.
	Common::MemoryReadStream stream(data, (uint32)MIN<uint64>((uint64)riffLength + 8, size));
	int wavSize, rate;
	byte flags;
	uint16 type = 0;
	int blockAlign = 0;
	if (!Audio::getWavInfo(stream, wavSize, rate, flags, &type, &blockAlign) || wavSize < 0)
		error("playSoundData: Not a valid WAV data");
	convertVolume(vol);
	convertPan(pan);
	if (loop)
		flags |= Audio::Loop;
	byte *buffer;
	uint32 played;
	if (type == Audio::ADPCM_MS) {
		Audio::AudioStream *decoder = Audio::makeADPCMStream(&stream, (uint32)wavSize, Audio::ADPCM_MS, rate,
			(flags & Audio::Stereo) ? 2 : 1, (uint32)blockAlign);
		// Each ADPCM byte holds two 4-bit samples that become 16 bits each, so 1000 bytes need
		// room for 2000 samples or 4000 bytes. The decoder is finished and deleted while stream
		// still exists.
		buffer = (byte *)malloc(MAX<uint32>(4 * (uint32)wavSize, 1));
		const int samples = decoder ? decoder->readSamples((int16 *)buffer, 2 * wavSize) : 0;
		delete decoder;
		played = 2 * (uint32)samples;
	} else {
		buffer = (byte *)malloc(MAX<int>(wavSize, 1));
		played = stream.read(buffer, (uint32)wavSize);
	}
	_mixer->playRaw(Audio::SFX, handle, buffer, played, (uint)rate, flags | Audio::AutoFree, (int)sound, (byte)vol,
		(int8)pan);
}

void Sound::playVoiceData(const byte *data, uint32 size, uint sound) {
	stopVoice();
	// Volume 0 is full volume and pan 0 the centre on the games' scales.
	playSoundData(&_voiceHandle, data, size, sound, 0, 0, false);
}

void Sound::playEffectsData(const byte *data, uint32 size, uint sound, int pan, int vol) {
	if (_effectsPaused)
		return;
	// Nothing stops the previous effect, so effects may overlap; _effectsHandle then refers to the
	// latest one.
	playSoundData(&_effectsHandle, data, size, sound, pan, vol, false);
}

void Sound::playSoundLoopData(const byte *data, uint32 size, uint sound, int pan, int vol) {
	if (_soundLoopPaused)
		return;
	stopSoundLoop();
	playSoundData(&_soundLoopHandle, data, size, sound, pan, vol, true);
}

void Sound::playAmbientData(const byte *data, uint32 size, uint sound, int pan, int vol) {
	if (sound == _ambientSound)
		return;
	_ambientSound = sound;
	if (_ambientPaused)
		return;
	if (_mixer)
		_mixer->stopHandle(_ambientHandle);
	playSoundData(&_ambientHandle, data, size, sound, pan, vol, true);
}

bool Sound::isVoiceActive() {
	return _mixer && _mixer->isSoundHandleActive(_voiceHandle);
}

void Sound::stopVoice() {
	if (_mixer)
		_mixer->stopHandle(_voiceHandle);
}

void Sound::stopSoundLoop() {
	if (_mixer)
		_mixer->stopHandle(_soundLoopHandle);
}

void Sound::effectsPause(bool paused) {
	_effectsPaused = _soundLoopPaused = paused;
}

void Sound::ambientPause(bool paused) {
	_ambientPaused = paused;
	// 0 stands for no ambience, so there is nothing to stop or resume.
	if (_ambientSound == 0)
		return;
	if (paused) {
		if (_mixer)
			_mixer->stopHandle(_ambientHandle);
		return;
	}
	const uint sound = _ambientSound;
	// Cleared because playAmbient returns at once for the number it already holds. Without an
	// effects file the number stays 0, and the next playAmbientData call starts its sound afresh.
	_ambientSound = 0;
	playAmbient(sound);
}

void Sound::stopAllSfx() {
	if (_mixer) {
		_mixer->stopHandle(_ambientHandle);
		_mixer->stopHandle(_effectsHandle);
		_mixer->stopHandle(_soundLoopHandle);
	}
	// Forgetting the number lets the same ambience be started again later. The voice is left
	// playing.
	_ambientSound = 0;
}

void Sound::stopAll() {
	if (_mixer)
		_mixer->stopAll();
	_ambientSound = 0;
}

bool Sound::effectPlaying() {
	return _mixer && _mixer->isSoundHandleActive(_effectsHandle);
}

} // End of namespace AGOS
