#ifndef ENGINES_SKY_MUSIC_MIDIMUSIC_H
#define ENGINES_SKY_MUSIC_MIDIMUSIC_H

#include "engines/sky/music/musicbase.h"

class MidiDriver;

namespace Sky {

// What the General MIDI and the MT-32 players share: the MIDI music file,
// the driver they own, and the driver's timer as the music clock.
class MidiMusic : public MusicBase {
public:
	enum { kFirstMusicFile = 60200, kPollMicros = 20000 };

	MidiMusic(MidiDriver *midiDrv, Disk *disk);
	~MidiMusic() override;

	static void timerCall(void *music);
	void onTimer();

protected:
	// The players' destructors stop the timer before their parts go.
	void stopTimer();
	void createChannelsWith(uint32 channelData, const byte *programMap, const byte *velocityTable);

	uint32 _elapsedMicros;
	uint32 _uploadData;
	MidiDriver *_midiDrv;
};

// General MIDI: the game's MT-32 programs mapped to General MIDI and its
// velocities reshaped.
class GmMusic : public MidiMusic {
public:
	GmMusic(MidiDriver *midiDrv, Disk *disk);
	~GmMusic() override;

	void setVolume(uint16 volume) override;
	static const byte velocityTable[128];

protected:
	void locateTables() override;
	void createChannels(uint32 channelData) override;
	void initDriver() override;
};

// A Roland MT-32: the section's timbres and patches uploaded by SysEx,
// the master volume by SysEx.
class MT32Music : public MidiMusic {
public:
	enum { kMaxSysExSize = 256 };

	MT32Music(MidiDriver *midiDrv, Disk *disk);
	~MT32Music() override;

	void setVolume(uint16 volume) override;

protected:
	void locateTables() override;
	void createChannels(uint32 channelData) override;
	void initDriver() override;

private:
	void sendRoland(const byte *addressAndData, uint32 length);
};

} // End of namespace Sky

#endif
