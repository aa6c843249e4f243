#ifndef KLERM_SOUND_H
#define KLERM_SOUND_H

#include "common/types.h"
#include "sound/mixer.h"

namespace Audio {
class Mixer;
}

namespace Klerm {

class KlermEngine;
class KlermFile;
class Serializer;

// One entry of a compressed voice file's index: where a line lay in the
// plain file, where it lies in this one, its count of sync bytes and its
// compressed size.
struct VoiceOffsetEntry {
	int32 origOffset;
	int32 newOffset;
	int32 numTags;
	int32 compressedSize;
};

// The one object through which a game starts, stops, queries and queues its
// sounds. Sounds queued during a frame start at its end; each goes to the
// mixer, the CD or the music engine by its resource.
class Sound {
public:
	enum {
		kPlayQueueSize = 10,
		kCommandQueueSize = 256,
		kMaxCommandValues = 16,
		kMaxSyncTimes = 64
	};
	// _voiceFlags: a voiced effect (kind 1) and an actor's line (kind 2).
	enum { kEffectPlaying = 1, kSpeechPlaying = 2 };
	// The voice file's encodings.
	enum { kVoiceVOC = 0, kVoiceMP3 = 1, kVoiceVorbis = 2 };

	struct PlayQueueEntry {
		int16 sound;
		int32 offset;
		int16 channel;
		int16 flags;
	};

	Sound(KlermEngine *vm, Audio::Mixer *mixer);
	virtual ~Sound();

	void saveOrLoad(Serializer *s);

	// Virtual where a test double or the HE sound answers instead.
	virtual void addSoundToQueue(int sound, int heOffset = 0, int heChannel = 0, int heFlags = 0);
	virtual void addSoundToQueue2(int sound, int heOffset = 0, int heChannel = 0, int heFlags = 0);
	virtual int isSoundRunning(int sound) const;
	virtual void stopSound(int sound);
	virtual void stopAllSounds();
	virtual void setupSound();
	virtual void processSoundQues();
	virtual void processSound();

	void playSound(int sound);
	bool isSoundInUse(int sound) const;
	bool isSoundQueued(int sound) const;
	void soundKludge(int *values, int count);
	void pauseSounds(bool pause);
	bool effectsFinished() const;

	// Speech. A spoken line of the voice file: kind 2 for talk text, 1 for a
	// voiced effect on a channel.
	virtual void queueTalkSound(uint32 offset, uint32 length, int kind, int channel = 0);
	void startTalkSound(uint32 offset, uint32 length, int kind, Audio::SoundHandle *handle);
	void processSfxQueues();
	virtual void stopTalkSound();
	bool mouthClosedAt(uint32 position);
	KlermFile *openVoiceFile();

	// CD audio and the music timer.
	void playCDTrack(int track, int numLoops, int startFrame, int duration);
	void stopCDAudio();
	int isCDTrackPlaying() const;
	void updateCDAudio();
	void startCDTimer();
	void stopCDTimer();

	// The command queue's used length, for the tests and the console.
	int16 commandQueueLength() const { return _soundQuePos; }
	int16 playQueueLength() const { return _soundQue2Pos; }
	// Drops the commands queued for the music engine unrun.
	void dropQueuedCommands() { _soundQuePos = 0; }

	bool _paused;
	int16 _cdTrackSound;
	int16 _musicSound;
	byte _voiceFlags;
	Audio::SoundHandle _talkHandle;

	bool _mouthTalking;
	bool _mouthSyncEnded;
	uint16 _mouthSyncTimes[kMaxSyncTimes];
	uint32 _mouthSyncPos;

protected:
	KlermEngine *_vm;
	Audio::Mixer *_mixer;

	int16 _soundQuePos;
	int16 _soundQue[kCommandQueueSize];
	int16 _soundQue2Pos;
	PlayQueueEntry _soundQue2[kPlayQueueSize];

	KlermFile *_sfxFile;
	int32 _voiceEncoding;
	VoiceOffsetEntry *_offsetTable;
	int32 _offsetTableCount;
	uint32 _talkQueueOffset[2];
	uint32 _talkQueueLength[2];
	byte _talkQueueKinds;
	byte _talkQueueChannel;

private:
	// A copy of size sample bytes from data, played on the mixer as sound.
	void playRawSound(int sound, const byte *data, uint32 size, uint rate, byte flags, byte volume = 255,
	                  uint32 loopStart = 0, uint32 loopEnd = 0);
	void playTownsSound(int sound, const byte *ptr, uint32 resourceSize);
	void playAmigaTrack(int sound, const byte *ptr, uint32 resourceSize);
	uint32 resourceSize(int sound) const;
	// The line's samples from the voice file's position, as the stream of
	// its encoding, on digital iMUSE or the mixer.
	void playTalkStream(Audio::SoundHandle *handle, int id, uint32 size, int encoding);
	// One game's demo keeps each line in a file of its own, by room.
	bool openDigDemoLine(uint32 room, uint32 line);
};

} // End of namespace Klerm

#endif
