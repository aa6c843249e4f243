#ifndef AGOS_MIDI_H
#define AGOS_MIDI_H

#include "common/mutex.h"
#include "common/stream.h"
#include "sound/mididrv.h"

class MidiParser;

namespace AGOS {

// One of the two things the player plays: the music or a sound effect.
enum { kMaxSongs = 16 };

struct MidiSource {
	MidiParser *parser;
	byte *data;
	byte numSongs;
	byte *songs[kMaxSongs];
	uint32 songSizes[kMaxSongs];
	MidiChannel *channels[16];
	byte volumes[16];
};

// Stands between the songs' parsers and the real driver: allocates the
// driver's channels as the songs ask, scales their volumes by the master
// volume and mutes them while paused.
class MidiPlayer : public MidiDriver {
public:
	MidiPlayer();
	~MidiPlayer() override;

	void setDriver(MidiDriver *driver);
	int open() override;
	void close() override;
	void send(uint32 b) override;
	void metaEvent(byte type, byte *data, uint16 length) override;
	void setTimerCallback(void *, Common::TimerManager::TimerProc) override {}
	uint32 getBaseTempo() override { return _driver ? _driver->getBaseTempo() : 0; }
	MidiChannel *allocateChannel() override { return nullptr; }
	MidiChannel *getPercussionChannel() override { return nullptr; }

	void mapMT32toGM(bool map);
	void setLoop(bool loop);
	void setVolume(int volume);
	void pause(bool paused);
	void startTrack(int track);
	void queueTrack(int track, bool loop);
	void stop();
	// A S1D song after its 16-bit size; false (with a warning) on a bad one.
	bool loadS1D(Common::SeekableReadStream &in, bool sfx = false);
	// An XMIDI resource; a count of standard MIDI files, one a track; one
	// standard MIDI file (or GMF, song naming a sting or Simon 1's size).
	bool loadXMIDI(Common::SeekableReadStream &in, bool sfx = false);
	bool loadMultipleSMF(Common::SeekableReadStream &in, bool sfx = false);
	bool loadSMF(Common::SeekableReadStream &in, int song, bool sfx = false);
	bool sfxEnabled() const { return _sfxEnabled; }
	void setSfxEnabled(bool on) { _sfxEnabled = on; }
	uint songCount() const { return _music.numSongs; }
	bool loopsCurrentTrack() const { return _loopCurrentTrack; }

	int currentTrack() const { return _currentTrack == 255 ? -1 : _currentTrack; }
	// A track plays and another waits behind it.
	bool trackQueued() const { return _currentTrack != 255 && _queuedTrack != 255; }
	bool hasMusic() const { return _music.parser != nullptr || _music.numSongs > 0; }
	bool hasEffects() const { return _sfx.parser != nullptr; }

	static void onTimer(void *data);

private:
	void clearMidiSource(MidiSource &source);
	void resetChannelVolumes();
	void applyVolumes(byte factor);
	void finishLoad(MidiSource &source, bool sfx);
	MidiParser *makeParser(MidiParser *parser, const byte *data, uint32 size, uint32 timerRate);

	Common::Mutex _mutex;
	MidiDriver *_driver;
	bool _mapMT32ToGM;
	MidiSource _music, _sfx;
	MidiSource *_current;
	byte _masterVolume;
	bool _paused;
	byte _currentTrack;
	bool _loopCurrentTrack;
	byte _queuedTrack;
	bool _loopQueuedTrack;
	bool _sfxEnded;
	bool _sfxEnabled;
	// A music parser replaced from inside its own timer step waits here.
	bool _inMusicTimer;
	MidiParser *_retiredParser;
};

} // End of namespace AGOS

#endif
