#ifndef SWORD1_SOUND_H
#define SWORD1_SOUND_H

#include "common/file.h"
#include "common/random.h"
#include "common/types.h"
#include "sound/mixer.h"

namespace Sword1 {

class ResMan;

enum {
	TOTAL_FX_PER_ROOM = 7,
	TOTAL_ROOMS_FX = 100,
	FX_LIST_SIZE = 312,
	MAX_FXQ_LENGTH = 32,
	WAVE_VOL_TAB_LENGTH = 480,
	WAVE_VOL_THRESHOLD = 190000,
	LIP_SYNC_BLOCK = 918,
	SPEECH_ID = 1,
	SOUND_RATE = 11025
};

enum FxType { FX_SPOT = 1, FX_LOOP = 2, FX_RANDOM = 3 };
enum VoiceFormat { SPEECH_WAV = 0, SPEECH_MP3 = 1, SPEECH_VORBIS = 2, SPEECH_COWS = 3 };

struct RoomVolume {
	int32 room;   // 0 ends the list, -1 is every room
	int32 left;
	int32 right;
};

struct FxEntry {
	uint32 sampleId;
	uint32 type;
	uint32 delay;
	RoomVolume roomVolList[TOTAL_FX_PER_ROOM];
};

struct QueuedFx {
	uint32 id;
	uint32 delay;
	Audio::SoundHandle handle;
};

// The game's sound effects (WAV images among the resources, played in the
// rooms their row names) and its speech from the speech cluster of the
// current CD, with the mouth-open flags of each line for lip sync.
class Sound {
public:
	Sound(const char *searchPath, Audio::Mixer *mixer, ResMan *pResMan);
	~Sound();

	bool queueFx(uint32 fxNo);
	void fnStopFx(int32 fxNo);
	void update();
	void openRoom() { findSpeechCluster(); }
	void closeRoom();

	bool startSpeech(uint16 section, uint16 line);
	bool voiceFinished();
	uint8 mouthOpenNow();
	void stopSpeech();
	void findSpeechCluster();
	void closeVoiceFiles();

	// The speech of a kind 0 or 3 cluster: the samples (malloc()ed, the
	// caller frees them) and their byte count, or null; the lip-sync flags
	// follow from them: count samples, of which the first unpacked came
	// from the line and the rest are silence.
	int16 *uncompressSpeech(uint32 index, uint32 cSize, uint32 *size);
	void buildLipSyncTable(const int16 *samples, uint32 count, uint32 unpacked);
	const uint8 *lipSyncTable() const { return _waveVolTab; }
	int queueLength() const { return _queueLen; }
	bool voiceFileOpen() const { return _voiceFile.isOpen(); }

	// The effect list and the rooms' ambience as the game runs them; later
	// releases of the tables and tests give their rows here.
	static FxEntry &fxEntry(uint32 fxNo);
	static uint16 *roomFx(uint32 room);
	static void restoreTables();

	uint8 _fxVolumeLeft, _fxVolumeRight;
	uint8 _speechVolumeLeft, _speechVolumeRight;

private:
	void initCowSystem();
	void startFxSample(QueuedFx &entry);
	// The mixer id of a voice or of effect 1: both have id 1, so one that
	// starts while the other kind holds it takes none.
	int sharedMixerId(bool voice) const;
	void removeQueueEntry(int index);

	uint8 _waveVolTab[WAVE_VOL_TAB_LENGTH];
	uint16 _waveVolPos;
	Common::File _voiceFile;
	uint32 *_voiceIndex;
	uint32 _voiceIndexSize;
	uint8 _openVoiceCd;
	uint8 _voiceFormat;
	Audio::SoundHandle _speechHandle;
	Common::RandomSource _rnd;
	QueuedFx _fxQueue[MAX_FXQ_LENGTH];
	uint8 _queueLen;
	Audio::Mixer *_mixer;
	ResMan *_resMan;
};

} // End of namespace Sword1

#endif
