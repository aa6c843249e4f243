#ifndef AGOS_SOUND_H
#define AGOS_SOUND_H

#include "common/mutex.h"
#include "common/types.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"

namespace Common {
class SeekableReadStream;
}

namespace AGOS {

class AGOSEngine;

// The games' volume (-10000 silent to 0 full) and pan (-10000 to 10000),
// in hundredths of a decibel of attenuation, on the mixer's scales: volume
// 0 to 255, balance -127 (left) to 127 (right).
void convertVolume(int &vol);
void convertPan(int &pan);

struct GameSoundFileNames;
class BaseSound;

// The digitised sounds of a game on the mixer: voices, effects, a looping
// ambience and the animation scripts' sound loop. Every one plays as an
// effect, voices too.
class Sound {
public:
	Sound(AGOSEngine *vm, const GameSoundFileNames *names, Audio::Mixer *mixer);
	~Sound();

	// Replace the voice or effects file (see each for which games).
	void readVoiceFile(const char *fileName);
	void readSfxFile(const char *fileName);
	// Simon 2's effects inside the game file, which stays the engine's.
	void loadSfxTable(Common::SeekableReadStream *gameFile, uint32 base);
	// The Feeble Files' voices, one file per disc.
	void switchVoiceFile(const GameSoundFileNames *names, uint16 disc);

	void playVoice(uint sound);
	void playEffects(uint sound);
	void playAmbient(uint sound);
	// A zone's raw 8000 Hz effect: unsigned bytes on the PC, signed elsewhere.
	void playRawData(const byte *data, uint sound, uint32 size);
	// WAV images held in memory (size bytes at data).
	void playVoiceData(const byte *data, uint32 size, uint sound);
	void playEffectsData(const byte *data, uint32 size, uint sound, int pan, int vol);
	void playAmbientData(const byte *data, uint32 size, uint sound, int pan, int vol);
	void playSoundLoopData(const byte *data, uint32 size, uint sound, int pan, int vol);

	bool isVoiceActive();
	void stopVoice();
	void stopSoundLoop();
	void stopAllSfx();
	void stopAll();
	bool effectPlaying();
	// Paused effects start no new sound; what plays goes on.
	void effectsPause(bool paused);
	// A paused ambience stops; resumed, it starts again from its beginning.
	void ambientPause(bool paused);
	bool effectsPaused() const { return _effectsPaused; }
	bool ambientPaused() const { return _ambientPaused; }
	bool hasVoiceFile() const { return _hasVoiceFile; }
	bool hasEffectsFile() const { return _hasEffectsFile; }
	uint ambientSound() const { return _ambientSound; }

private:
	void loadVoiceFile(const GameSoundFileNames *names);
	void loadSfxFile(const GameSoundFileNames *names);
	void playSoundData(Audio::SoundHandle *handle, const byte *data, uint32 size, uint sound, int pan, int vol, bool loop);

	AGOSEngine *_vm;
	Audio::Mixer *_mixer;
	BaseSound *_voice, *_effects;
	bool _effectsPaused, _ambientPaused, _soundLoopPaused;
	// Simon 2's voices.idx: voice n lies in file _voiceFileNumbers[n].
	uint16 *_voiceFileNumbers;
	uint32 *_voiceOffsets;
	uint _voiceCount;
	uint16 _currentVoiceFile;
	Audio::SoundHandle _voiceHandle, _effectsHandle, _ambientHandle, _soundLoopHandle;
	bool _hasEffectsFile, _hasVoiceFile;
	uint _ambientSound;
};

// One open file of many digitised sounds, found through a table of 32-bit
// offsets, one per sound number, and the file size after the last.
class BaseSound {
public:
	// Over a table the caller keeps (count sounds, then the end entry).
	BaseSound(Audio::Mixer *mixer, Common::SeekableReadStream *file, const uint32 *offsets, uint count,
		bool ownsFile = true);
	// Reads the table at base, in the given byte order.
	BaseSound(Audio::Mixer *mixer, Common::SeekableReadStream *file, uint32 base, bool bigEndian,
		bool ownsFile = true);
	virtual ~BaseSound();

	// Starts the sound; the volume is in the games' scale, flags are raw
	// flags of which Unsigned and Loop have a meaning.
	virtual void playSound(uint sound, uint loopSound, Audio::SoundHandle *handle, byte flags, int vol) = 0;
	// A new stream of one sound, or null.
	virtual Audio::AudioStream *makeAudioStream(uint sound) { return nullptr; }

	uint soundCount() const { return _count; }
	uint32 offset(uint sound) const { return sound <= _count ? _offsets[sound] : 0; }

protected:
	// Where the sound lies and how far the next different offset is; false
	// with a warning for a number the table lacks.
	bool soundExtent(uint sound, uint32 &start, uint32 &length) const;
	// The sound's bytes from the file, malloc'ed; null on a short file.
	byte *readSoundBytes(uint32 start, uint32 length);

	Common::SeekableReadStream *_file;
	const uint32 *_offsets;
	uint _count;
	Audio::Mixer *_mixer;
	bool _ownsOffsets, _ownsFile;
	// The audio thread reads the file when a looping sound starts again,
	// while the game thread may start another sound of it.
	Common::Mutex _fileLock;
};

// Decoded while playing, one sound after another of the same file.
class StreamedSound : public BaseSound {
public:
	using BaseSound::BaseSound;
	void playSound(uint sound, uint loopSound, Audio::SoundHandle *handle, byte flags, int vol) override;
	Audio::AudioStream *makeAudioStream(uint sound) override;

protected:
	// The file stands at start; length reaches the next sound's start.
	virtual Audio::AudioStream *decode(Common::SeekableReadStream &file, uint32 start, uint32 length) = 0;
};

class WavSound : public StreamedSound {
public:
	using StreamedSound::StreamedSound;

protected:
	Audio::AudioStream *decode(Common::SeekableReadStream &file, uint32 start, uint32 length) override;
};

class MP3Sound : public StreamedSound {
public:
	using StreamedSound::StreamedSound;

protected:
	Audio::AudioStream *decode(Common::SeekableReadStream &file, uint32 start, uint32 length) override;
};

class VorbisSound : public StreamedSound {
public:
	using StreamedSound::StreamedSound;

protected:
	Audio::AudioStream *decode(Common::SeekableReadStream &file, uint32 start, uint32 length) override;
};

// Read whole before playing; the mixer repeats the whole sound on Loop.
class VocSound : public BaseSound {
public:
	using BaseSound::BaseSound;
	void playSound(uint sound, uint loopSound, Audio::SoundHandle *handle, byte flags, int vol) override;
};

// A 32-bit big-endian byte count, then 8-bit samples at 22050 Hz.
class RawSound : public BaseSound {
public:
	using BaseSound::BaseSound;
	void playSound(uint sound, uint loopSound, Audio::SoundHandle *handle, byte flags, int vol) override;
};

// One sound of a file and, when looping, a second one of it over and over.
class LoopingAudioStream : public Audio::AudioStream {
public:
	LoopingAudioStream(BaseSound *parent, uint sound, uint loopSound, bool loop);
	~LoopingAudioStream() override;

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _stream ? _stream->isStereo() : false; }
	bool endOfData() const override;
	int getRate() const override { return _stream ? _stream->getRate() : 22050; }

private:
	BaseSound *_parent;
	Audio::AudioStream *_stream;
	bool _loop;
	uint _loopSound;
};

} // End of namespace AGOS

#endif
