#ifndef SWORD2_SOUND_H
#define SWORD2_SOUND_H

#include "common/file.h"
#include "common/mutex.h"
#include "sound/mixer.h"
#include "common/types.h"
#include "sound/audiostream.h"

namespace Sword2 {

enum AudioClusterKind {
	kAudioClusterNone = 0,
	kAudioClusterCLU = 1,
	kAudioClusterMP3 = 2,
	kAudioClusterVorbis = 3
};

enum {
	AUDIO_BUFFER_SAMPLES = 4096,
	CLU_RATE = 22050
};

// One speech or music cluster of a CD, opened on first use, with its index
// of {offset, sample count, encoded length} per sample id.
struct AudioClusterFile {
	Common::File file;
	uint32 *idxTab;
	uint32 idxLen;
	int32 fileType;
	// Set while a music stream is built on the file outside the sound's lock.
	bool inUse;

	AudioClusterFile() : idxTab(nullptr), idxLen(0), fileType(kAudioClusterNone), inUse(false) {}
	~AudioClusterFile();
	void close();
};

// A new stream of sample id of the cluster (base name "speech" or "music",
// with or without the CD number, of the first of the extensions "clg",
// "cl3", "clu" that exists), or null; numSamples, when given, receives the
// index's sample count.
Audio::AudioStream *getAudioStream(AudioClusterFile *fh, const char *base, int cd, uint32 id, uint32 *numSamples);

// The plain form: one byte a sample, deltas on the sample before.
class CLUInputStream : public Audio::AudioStream {
public:
	// The file stands at the sample's data.
	CLUInputStream(Common::File *file, uint32 size);
	~CLUInputStream() override {}

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	bool endOfData() const override { return _pos >= _bufferEnd; }
	int getRate() const override { return CLU_RATE; }

private:
	void decodeNextBlock();

	Common::File *_file;
	// Opened only once the shared file was closed under the stream.
	Common::File _ownFile;
	Common::String _name;
	bool _firstTime;
	uint32 _filePos;
	uint32 _endPos;
	int16 _outbuf[AUDIO_BUFFER_SAMPLES];
	byte _inbuf[AUDIO_BUFFER_SAMPLES];
	const int16 *_bufferEnd;
	const int16 *_pos;
	uint16 _prev;
};

// One music track: looping, fading in at its start and out at its end.
class MusicInputStream : public Audio::AudioStream {
public:
	MusicInputStream(int cd, AudioClusterFile *fh, uint32 musicId, bool looping);
	~MusicInputStream() override;

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _decoder ? _decoder->isStereo() : false; }
	bool endOfData() const override;
	int getRate() const override { return _decoder ? _decoder->getRate() : CLU_RATE; }

	bool hasDecoder() const { return _decoder != nullptr; }
	void startFadeIn();
	void startFadeOut();
	int32 fadeState() const { return _fading; }
	bool isFinished() const { return _finished; }
	int cdNumber() const { return _cd; }
	uint32 secondsRemaining() const;

private:
	void refill();

	int _cd;
	AudioClusterFile *_fh;
	uint32 _musicId;
	Audio::AudioStream *_decoder;
	int16 _buffer[AUDIO_BUFFER_SAMPLES];
	const int16 *_bufferEnd;
	const int16 *_pos;
	bool _finished;
	uint32 _numSamples;
	uint32 _samplesLeft;
	bool _looping;
	int32 _fading;
	int32 _fadeSamples;
};

class Sword2Engine;

enum {
	FXQ_LENGTH = 32,
	MAXMUS = 2
};

enum EffectKind {
	kEffectSpot = 0,
	kEffectLooped = 1,
	kEffectRandom = 2,
	kEffectSpotPlaying = 3,
	kEffectLoopedPlaying = 4
};

// Status codes of the sound operations.
enum {
	RD_OK = 0,
	RDERR_MUSIC_NOT_FOUND = 4,
	RDERR_SPEECHNOTPLAYING = 0x80005,
	RDERR_INVALIDWAV = 0x80006,
	RDERR_FXALREADYOPEN = 0x80009,
	RDERR_FXNOTOPEN = 0x8000B,
	RDERR_INVALIDID = 0x8000D
};

struct EffectSlot {
	Audio::SoundHandle handle;
	uint32 resource;
	byte *data;
	uint32 length;
	uint16 delay;
	uint8 volume;
	int8 pan;
	uint8 kind;
};

// The engine's sound: the queue of 32 effects, speech lines, and up to two
// music tracks mixed into itself, a mono 22050 Hz stream on a permanent
// music channel.
class Sound : public Audio::AudioStream {
public:
	explicit Sound(Sword2Engine *vm);
	~Sound() override;

	// The mixing pass, on the mixer's thread.
	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	bool endOfData() const override { return false; }
	int getRate() const override { return CLU_RATE; }

	// Effects.
	void queueEffect(int32 res, int32 type, int32 delay, int32 volume, int32 pan);
	void runEffectQueue();
	int32 playFX(Audio::SoundHandle *handle, byte *data, uint32 len, uint8 vol, int8 pan, bool loop,
	             Audio::SoundType soundType);
	int32 stopEffect(int32 i);
	void clearEffectQueue(bool cutscenes);
	int32 setEffectVolumeAndPan(int32 i, int32 volume, int32 pan);
	void pauseEffects();
	void resumeEffects();
	void muteEffects(bool mute);
	int32 playCutsceneSound(uint32 res, int which);
	const EffectSlot &effect(int i) const { return _fxQueue[i]; }

	// Speech.
	int32 playCompSpeech(uint32 speechId, uint8 vol, int8 pan);
	int32 stopSpeech();
	int32 speechPlaying();
	int32 isSpeechQuiet();
	void pauseSpeech();
	void resumeSpeech();
	void muteSpeech(bool mute);

	// Music.
	int32 streamCompMusic(uint32 musicId, bool loop);
	void stopMusic(bool immediately);
	void pauseMusic();
	void resumeMusic();
	void muteMusic(bool mute) { _musicMuted = mute; }
	bool isMusicMuted() const { return _musicMuted; }
	int32 musicSecondsRemaining();
	uint32 loopingMusicId() const { return _loopingMusicId; }
	void setLoopingMusicId(uint32 id) { _loopingMusicId = id; }
	bool musicSlotUsed(int i) const { return _music[i] != nullptr; }
	int32 musicFade(int i) const { return _music[i] ? _music[i]->fadeState() : 0; }

	void setReverseStereo(bool reverse);
	bool isReverseStereo() const { return _reverseStereo; }
	bool isSpeechMuted() const { return _speechMuted; }
	bool isEffectsMuted() const { return _fxMuted; }
	void pauseAll();
	void resumeAll();

private:
	int32 playEffectSlot(EffectSlot &slot);
	void freeSlot(EffectSlot &slot);
	int clusterFor(int cd) const { return cd == 1 ? 0 : 1; }
	// Reads a music stream's next n samples at the mix's rate, mono.
	int readConverted(MusicInputStream *stream, int n);

	Sword2Engine *_vm;
	Audio::Mixer *_mixer;
	Common::Mutex _mutex;
	Audio::SoundHandle _mixerSoundHandle;
	Audio::SoundHandle _leadInHandle, _leadOutHandle;
	EffectSlot _fxQueue[FXQ_LENGTH];
	bool _reverseStereo, _speechMuted, _fxMuted, _musicMuted, _speechPaused, _fxPaused, _musicPaused;
	uint32 _loopingMusicId;
	Audio::SoundHandle _soundHandleSpeech;
	MusicInputStream *_music[MAXMUS];
	AudioClusterFile _musicFile[MAXMUS];
	AudioClusterFile _speechFile[MAXMUS];
	int16 *_mixBuffer;
	int _mixBufferLen;
	int16 *_convertBuffer;
	int _convertBufferLen;
};

} // End of namespace Sword2

#endif
