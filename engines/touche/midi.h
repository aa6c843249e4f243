#ifndef TOUCHE_MIDI_H
#define TOUCHE_MIDI_H

// The music player: plays one song of the data file (a Standard MIDI File)
// at a time. It sits between the parser and the output driver as a driver
// of its own, so that the game's music volume scales every channel volume
// and the output's channels are taken only when a song first uses them.

#include "common/mutex.h"
#include "sound/mididrv.h"

class MidiParser;

namespace Common {
class ReadStream;
}

namespace Touche {

class MidiPlayer : public MidiDriver {
public:
	// Opens itself on the driver, which stays the caller's.
	explicit MidiPlayer(MidiDriver *driver);
	~MidiPlayer() override;

	void startSong(Common::ReadStream *stream, uint32 size, bool loop);
	void stopSong();
	void setMusicVolume(int volume);
	void changeMusicVolume(int diff) { setMusicVolume(_volume + diff); }
	int getMusicVolume() const { return _volume; }
	bool isPlaying() const { return _playing; }

	int open() override;
	void close() override;
	void send(uint32 b) override;
	void metaEvent(byte type, byte *data, uint16 length) override;
	void setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) override {}
	uint32 getBaseTempo() override { return _driver ? _driver->getBaseTempo() : 0; }
	MidiChannel *allocateChannel() override { return 0; }
	MidiChannel *getPercussionChannel() override { return 0; }

	// The largest song taken: the data file's resources are far smaller.
	enum { kMaxSongSize = 1 << 20 };

private:
	static void timerCallback(void *p);

	MidiDriver *_driver;
	MidiParser *_sequencer;
	byte *_songData;
	bool _loop;
	bool _playing;
	int _volume;
	MidiChannel *_channels[16];
	uint8 _channelLevels[16];
	Common::Mutex _lock;
};

} // End of namespace Touche

#endif
