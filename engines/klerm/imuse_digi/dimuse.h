#ifndef KLERM_IMUSE_DIGI_DIMUSE_H
#define KLERM_IMUSE_DIGI_DIMUSE_H

// Digital iMUSE: the streamed music, voice and effects of the version 7 and
// 8 games. Sixteen tracks move forward on a timer, each run queuing one
// period of sample data per track on the mixer, following region jumps and
// fades; the scripts choose the music through states, sequences and cue
// points.
//
// Entry points for the rest of the engine:
//   startVoiceBundle(10000, tag)   a voice line from the voice bundle
//   startVoiceStream(10000, s)     a voice line from the voice file
//   startSfx / startMusicResource  a sound resource
//   doCommand                      the scripts' sound commands
//   flushTracks, refreshScripts    once a frame

#include "common/mutex.h"
#include "common/types.h"
#include "engines/klerm/imuse_digi/dimuse_sndmgr.h"
#include "engines/klerm/music_engine.h"
#include "sound/mixer.h"

namespace Audio {
class AppendableAudioStream;
class AudioStream;
class Mixer;
}

namespace Klerm {

class KlermEngine;
class Serializer;

// The music tables of the three games.
// A state or sequence row; soundId -1 ends a table.
struct ImuseDigiTable {
	byte transition;
	int16 soundId;
	const char *name;
	byte attribIndex;
	byte hookId;
	int16 fadeOutDelay;
	const char *fileName;
};

// The state of a room of "dig" that names no state row; roomId -1 ends it.
struct ImuseDigiRoomMap {
	int8 roomId;
	byte firstState;
	byte offsetAttrib;
	byte altState;
	byte condAttrib;
	byte condState;
};

struct ImuseFtStateTable {
	const char *audioName;
	byte transition;
	byte volume;
	const char *name;
};

// Cue (sequence - 1) * 4 + cue.
struct ImuseFtSeqTable {
	const char *audioName;
	byte transition;
	byte volume;
};

enum {
	kFtStateRows = 49,
	kFtSequences = 52,
	kFtCuesPerSequence = 4
};

extern const ImuseDigiTable kDigStateMusicTable[];
extern const ImuseDigiTable kDigSeqMusicTable[];
extern const ImuseDigiRoomMap kDigStateMusicMap[];
extern const ImuseDigiTable kComiStateMusicTable[];
extern const ImuseDigiTable kComiSeqMusicTable[];
extern const ImuseFtStateTable kFtStateMusicTable[];
extern const char *const kFtSeqNames[];
extern const ImuseFtSeqTable kFtSeqMusicTable[];

class IMuseDigital : public MusicEngine {
public:
	enum {
		kMaxTracks = 8,
		kMaxFadeTracks = 8,
		kTracks = kMaxTracks + kMaxFadeTracks,
		kAttributes = 188,
		kTalkSoundId = 10000
	};
	enum VolumeGroup {
		kVoiceGroup = 1,
		kSfxGroup = 2,
		kMusicGroup = 3
	};
	enum SoundKind {
		kResourceSound = 1,
		kBundleSound = 2
	};
	enum SampleFlags {
		kFlagUnsigned = 1,
		kFlag16Bits = 2,
		kFlagLittleEndian = 4,
		kFlagStereo = 8,
		kFlagReverseStereo = 16
	};

	struct Track {
		int32 trackId;
		int8 pan;
		int32 volume;
		int32 fadeTarget;
		int32 fadeStep;
		int32 fadeDelay;
		bool fading;
		int32 soundId;
		char soundName[15];
		bool inUse;
		bool stopRequested;
		bool readyToRelease;
		bool streamStarted;
		bool externalStream;
		bool compressedRegions;
		int32 priority;
		int32 regionPos;
		int32 regionStart;
		int32 curRegionId;
		int32 curHookId;
		int32 volGroupId;
		int32 soundType;
		int32 bytesPerSecond;
		int32 carry12Bit;
		int32 sampleFlags;
		ImuseDigiSndMgr::SoundDesc *soundHandle;
		Audio::SoundHandle mixerHandle;
		Audio::AppendableAudioStream *feedStream;
		Audio::AudioStream *inputStream;

		Track();
		// Every field but the slot number cleared.
		void clear();
	};

	IMuseDigital(KlermEngine *vm, Audio::Mixer *mixer, int fps);
	~IMuseDigital() override;

	// MusicEngine.
	void setMusicVolume(int volume) override {}
	void startSound(int sound) override;
	void stopSound(int sound) override;
	void stopAllSounds() override;
	int getSoundStatus(int sound) override;

	static void timerProc(void *refCon);
	void callback();
	void saveOrLoad(Serializer *s);
	void pause(bool paused);
	void resetState();
	static byte toMixerFlags(int32 sampleFlags);

	// Track operations.
	void startVoiceStream(int soundId, Audio::AudioStream *input);
	void startVoiceBundle(int soundId, const char *soundName);
	void startSfx(int soundId, int priority);
	void startMusicResource(int soundId, int volume);
	void startMusicBundle(const char *soundName, int soundId, int hookId, int volume);
	void setPriority(int soundId, int priority);
	void setVolume(int soundId, int volume);
	void setPan(int soundId, int pan);
	void selectVolumeGroup(int soundId, int volGroupId);
	void setHookId(int soundId, int hookId);
	void setFade(int soundId, int destVolume, int delay60HzTicks);
	int getCurMusicSoundId();
	const char *getCurMusicSoundName();
	int32 getPosInMs(int soundId);
	int32 getCurMusicPosInMs();
	void getLipSync(int soundId, int syncId, int32 msPos, int32 &width, int32 &height);
	int32 getCurMusicLipSyncWidth(int syncId);
	int32 getCurMusicLipSyncHeight(int syncId);
	int32 getCurVoiceLipSyncWidth();
	int32 getCurVoiceLipSyncHeight();
	void fadeOutMusic(int fadeDelay);
	void flushTracks();

	// Music states and sequences.
	void doCommand(int a, int b, int c, int d, int e, int f, int g, int h);
	void setAudioNames(int32 num, char *names);
	int findAudioName(const char *name) const;
	void refreshScripts();

	int32 musicState() const { return _musicState; }
	int32 musicSequence() const { return _musicSequence; }
	int32 musicCuePoint() const { return _musicCuePoint; }
	int32 pendingSequence() const { return _pendingSequence; }
	int32 attribute(int n) const { return (n >= 0 && n < kAttributes) ? _attributes[n] : 0; }
	const Track &track(int n) const { return *_track[n]; }

private:
	int allocSlot(int priority);
	void startSound(int soundId, const char *soundName, int soundType, int volGroupId, Audio::AudioStream *input,
	                int hookId, int volume, int priority);
	Track *cloneToFadeOutTrack(Track *track, int fadeDelay);
	// Stops the track's channel and frees its streams and sound at once.
	void releaseTrack(Track *track);
	void switchToNextRegion(Track *track);
	// The track's channel on the mixer, started at the track's volume.
	void startFeedStream(Track *track, int rate);
	static int8 balanceOf(int8 pan) { return pan == 64 ? 0 : (int8)(2 * pan - 127); }
	Audio::SoundType soundTypeOf(const Track *track) const;
	// The sample flags and bytes a second of the sound the track opened.
	void setFormatFromSound(Track *track, int rate);
	// The first play track in use with the sound that is not stopping.
	Track *findPlaying(int soundId);

	typedef void (IMuseDigital::*PlayEntry)(const char *songName, const ImuseDigiTable *table, int position,
	                                        bool sequence);
	// The state and sequence rules "dig" and "comi" share.
	void selectStateRow(int num, const ImuseDigiTable *states, PlayEntry play);
	void selectSequenceRow(int num, const ImuseDigiTable *sequences, const ImuseDigiTable *states, PlayEntry play,
	                       bool markPlayed);
	void selectDigState(int stateId);
	void selectDigSequence(int seqId);
	void playDigEntry(const char *songName, const ImuseDigiTable *table, int position, bool sequence);
	void selectComiState(int stateId);
	void selectComiSequence(int seqId);
	void playComiEntry(const char *songName, const ImuseDigiTable *table, int position, bool sequence);
	void selectFtState(int stateId);
	void selectFtSequence(int seqId);
	void selectFtCuePoint(int cueId);
	void playFtEntry(const char *songName, int transitionType, int volume);
	// The hook of a row played from a position, its counter moved on.
	int nextHook(const ImuseDigiTable *table, int position, int counterBase);
	void checkLoadedState();

	int32 _timerFps;
	Track *_track[kTracks];
	Common::Mutex _mutex;
	KlermEngine *_vm;
	Audio::Mixer *_mixer;
	ImuseDigiSndMgr *_sound;
	char *_audioNameTable;
	int32 _audioNameCount;
	bool _paused;
	int32 _attributes[kAttributes];
	int32 _pendingSequence;
	int32 _musicState;
	int32 _musicSequence;
	int32 _musicCuePoint;
};

} // End of namespace Klerm

#endif
