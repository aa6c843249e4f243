#ifndef ENGINES_SKY_SOUND_H
#define ENGINES_SKY_SOUND_H

#include "common/types.h"
#include "sound/mixer.h"

namespace Sky {

class Disk;

struct QueuedFx {
	uint8 count;  // frames until it plays; 0: a free entry
	uint8 fxNo;
	uint8 channel;
	uint8 volume;
};

struct FxRoom {
	uint8 room;
	uint8 adlibVolume;
	uint8 rolandVolume;
};

struct FxEntry {
	uint8 soundNo;
	uint8 flags;
	FxRoom rooms[10];
};

// The digitised sound effects of a game section, played on two effect
// channels, and the recorded speech of the CD releases.
class Sound {
public:
	enum {
		kFxQueueSize = 4,
		kFirstScriptSound = 256,
		kLastScriptSound = 393,
		kSpeechId = 4,
		kNoSavedFx = 0xFFFF
	};

	Sound(Audio::Mixer *mixer, Disk *disk, uint8 fxVolume);
	~Sound();

	void switchSection(uint8 section);
	void playSound(uint16 sound, uint16 volume, uint8 channel);
	void startFx(uint32 sound, uint8 channel);
	void stopFx();
	void pauseFx();
	void unpauseFx();
	void serviceFxQueue();
	void replaySavedEffects();
	bool startSpeech(uint16 textNum);
	void stopSpeech();
	bool speechPlaying();

	uint16 _savedFx[2];
	static QueuedFx _fxQueue[kFxQueueSize];
	static const FxEntry fxList[139];

private:
	Audio::Mixer *_mixer;
	Audio::SoundHandle _fxHandle[2];
	Audio::SoundHandle _speechHandle;
	uint8 _fxCount;
	Disk *_disk;
	uint16 _fxBase;
	byte *_sectionData;
	uint32 _sectionSize;
	uint32 _rateTable;  // offsets in the section file
	uint32 _fxTable;
	uint8 _fxVolume;
};

} // End of namespace Sky

#endif
