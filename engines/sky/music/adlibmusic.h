#ifndef ENGINES_SKY_MUSIC_ADLIBMUSIC_H
#define ENGINES_SKY_MUSIC_ADLIBMUSIC_H

#include "engines/sky/music/adlibchannel.h"
#include "engines/sky/music/musicbase.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"

struct OplChip;

namespace Sky {

// The music on an emulated OPL2 chip, rendered as a permanent mixer
// stream: the audio output is the music's clock.
class AdlibMusic : public Audio::AudioStream, public MusicBase {
public:
	enum { kFirstMusicFile = 60202 };

	AdlibMusic(Audio::Mixer *mixer, Disk *disk);
	~AdlibMusic() override;

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	bool endOfData() const override { return false; }
	int getRate() const override { return (int)_sampleRate; }

	void setVolume(uint16 volume) override;

	AdlibChannel *channel(int i) { return i < _channelCount ? (AdlibChannel *)_channels[i] : 0; }

protected:
	void locateTables() override;
	void createChannels(uint32 channelData) override;
	void initDriver() override;

private:
	OplChip *_opl;
	Audio::Mixer *_mixer;
	Audio::SoundHandle _soundHandle;
	uint32 _initSequence;
	uint32 _sampleRate;
	uint32 _nextMusicPoll;
	AdlibTables _tables;
};

} // End of namespace Sky

#endif
