#ifndef KLERM_HE_SOUND_HE_H
#define KLERM_HE_SOUND_HE_H

// The sound of the HE games: eight channels the scripts address, sounds
// started at an offset, small programs inside a sound (the sound code)
// that set the channel's variables at their times, music tracks in a file
// of their own and speech lines from the speech file.

#include "engines/klerm/sound.h"

namespace Klerm {

class KlermEngine_v60he;

class SoundHE : public Sound {
public:
	enum { kChannels = 8, kChannelVars = 27 };

	struct MusicTrack {
		int32 id;
		int32 offset;
		int32 size;
	};
	struct Channel {
		int32 sound;      // 0: free
		int32 codeOffset; // the next step of the sound code; -1: none
		int32 priority;
		int32 timer;      // ms after which the channel is done; 0: not timed
		int32 hasCode;
		int32 vars[kChannelVars];
	};

	SoundHE(KlermEngine *vm, Audio::Mixer *mixer);
	~SoundHE() override;

	void addSoundToQueue(int sound, int heOffset = 0, int heChannel = 0, int heFlags = 0) override;
	void addSoundToQueue2(int sound, int heOffset = 0, int heChannel = 0, int heFlags = 0) override;
	int isSoundRunning(int sound) const override;
	void stopSound(int sound) override;
	void stopAllSounds() override;
	void setupSound() override;
	void processSoundQues() override;

	void playHESound(int sound, int heOffset, int heChannel, int heFlags);
	void startHETalkSound(uint32 offset);
	void processSoundCode();
	int getSoundVar(int sound, int var);
	void setSoundVar(int sound, int var, int value);
	int getSoundCodeValue(int sound) const;
	int getSoundPosition(int sound) const;
	void setOverrideFreq(int rate) { _overrideRate = rate; }
	bool findMusicTrack(int id, int32 *offset, int32 *size) const;
	int findFreeHEChannel();
	void stopHEChannel(int channel);
	// The channel playing the sound (the last one), or -1.
	int channelOf(int sound) const;

	KlermEngine_v60he *_heVm;
	int32 _overrideRate;
	MusicTrack *_musicTracks;
	int16 _musicTrackCount;
	Audio::SoundHandle _channelHandles[kChannels];
	Channel _channels[kChannels];

private:
	// The channel's HE timer: started with the sound, read in ms.
	void startChannelTimer(int channel);
	int32 channelTime(int channel) const;
	// The data a channel's sound code lives in, and its size.
	const byte *channelData(int channel, uint32 *size);
	void runSoundOpcodes(int channel, const byte *data, uint32 pos, uint32 end);
	// Plays a WAV file of size bytes on the channel.
	void playWav(int sound, const byte *data, uint32 size, int channel, int heFlags, Audio::SoundType type);
	void playDigi(int sound, const byte *data, uint32 size, int heOffset, int channel, int heFlags, bool music,
	              Audio::SoundType type);
	void playMusicTrack(int sound, int channel, int heOffset, int heFlags);
	// Plays a sound's data, a resource or a music track, by its tag.
	void playHEData(int sound, const byte *data, uint32 size, int heOffset, int channel, int heFlags, bool music,
	                Audio::SoundType type);
	void speechEnded();
};

} // End of namespace Klerm

#endif
