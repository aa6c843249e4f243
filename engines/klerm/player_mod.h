#ifndef KLERM_PLAYER_MOD_H
#define KLERM_PLAYER_MOD_H

#include "common/types.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"

namespace Audio {
class RateConverter;
}

namespace Klerm {

// The sample channels of the Amiga beneath the Amiga players: 24 channels
// of signed 8-bit samples, each at its own rate, volume and pan, summed into
// one stereo stream; and the owner's sequencer clock, an update procedure
// called every fixed number of output frames.
class Player_MOD : public Audio::AudioStream {
public:
	enum { kMaxChannels = 24 };
	typedef void ModUpdateProc(void *param);

	explicit Player_MOD(Audio::Mixer *mixer);
	~Player_MOD() override;

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return true; }
	bool endOfData() const override { return false; }
	int getRate() const override { return _sampleRate; }

	virtual void setMusicVolume(int volume);
	// The channel takes data (from malloc) and frees it, also when it
	// refuses the start.
	virtual void startChannel(int id, void *data, int size, int rate, uint8 vol, int loopStart = 0, int loopEnd = 0,
	                          int8 pan = 0);
	virtual void stopChannel(int id);
	virtual void setChannelVol(int id, uint8 vol);
	virtual void setChannelPan(int id, int8 pan);
	virtual void setChannelFreq(int id, int freq);
	virtual void setUpdateProc(ModUpdateProc *proc, void *param, int frequency);
	virtual void clearUpdateProc();

	// Channels in use, for the tests.
	int channelsInUse() const;

protected:
	virtual void do_mix(int16 *data, unsigned frames);

private:
	struct SoundChannel {
		int32 id;
		uint8 vol;
		int8 pan;
		uint16 freq;
		Audio::RateConverter *converter;
		Audio::AudioStream *input;
	};

	Audio::Mixer *_mixer;
	Audio::SoundHandle _soundHandle;
	uint32 _mixAmount, _mixPos;
	uint32 _sampleRate;
	SoundChannel _channels[kMaxChannels];
	uint8 _masterVolume;
	ModUpdateProc *_playerProc;
	void *_playerProcParam;
};

} // End of namespace Klerm

#endif
