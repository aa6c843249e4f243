#ifndef QUEEN_MUSIC_H
#define QUEEN_MUSIC_H

#include "common/mutex.h"
#include "common/random.h"
#include "common/types.h"
#include "sound/mididrv.h"

class MidiParser;

namespace Queen {

class Resource;

// One song request of the game: the tune list it starts (stored as the list
// number + 1) and what it does (1 start the tune list, 2 toggle the music
// volume, anything else nothing).
struct SongData {
	uint16 tuneList;
	int16 override;
};

// A tune list: up to nine stored song values (0 ends the list; a value v
// is queued as v - 1), an effect number that makes the list an effect
// instead of music, and the play mode (0 random, 1 loop, 2 once).
struct TuneData {
	enum { kMaxSongs = 9 };
	uint16 tuneList[kMaxSongs];
	int16 sfx;
	int16 mode;
};

extern const SongData kSongFull[];
extern const SongData kSongDemo[];
extern const TuneData kTuneFull[];
extern const TuneData kTuneDemo[];
// The effects' 8-character base names; sound number n is entry n - 1.
extern const char *const kSfxName[];

extern const int kSongFullCount;
extern const int kSongDemoCount;
extern const int kTuneFullCount;
extern const int kTuneDemoCount;
extern const int kSfxNameCount;

// The PC game's music: a MIDI driver between the song parser and the real
// driver, with a queue of songs from the tune lists.
//
// Threads: the real driver's timer runs the parser, which calls send and
// metaEvent; the game thread queues, plays, stops and sets the volume. One
// lock covers the parser and the song buffers, and the end of a track only
// marks the song change, which the timer step makes once the parser has
// returned, so the parser never reads a buffer that was freed under it.
class MidiMusic : public MidiDriver {
public:
	enum {
		kQueueSize = 14,
		kMaxVolume = 255
	};

	// The driver stays the caller's to delete, after this object. The music
	// file ("AQ.RL", "AQ8.RL" for the demo) is loaded here; without it, or
	// with a damaged one, nothing plays.
	MidiMusic(MidiDriver *driver, Resource *resource);
	~MidiMusic() override;

	void setNativeMT32(bool b) { _nativeMT32 = b; }
	bool hasNativeMT32() const { return _nativeMT32; }
	void setPassThrough(bool b) { _passThrough = b; }

	void playSong(uint16 songNum);
	void stopMusic();
	void setVolume(int volume);
	int getVolume() const { return _masterVolume; }
	void toggleVolume();

	void queueTuneList(int16 tuneList);
	bool queueSong(uint16 songNum);
	void queueClear();
	void playMusic();

	bool isPlaying() const { return _isPlaying; }
	uint16 currentSong() const { return _currentSong; }
	uint16 lastSong() const { return _lastSong; }
	uint16 queueEntry(int i) const { return (i >= 0 && i < kQueueSize) ? _songQueue[i] : 0; }
	int queuePos() const { return _queuePos; }
	bool looping() const { return _looping; }
	bool randomLoop() const { return _randomLoop; }
	uint16 numSongs() const { return _numSongs; }
	Common::RandomSource &randomizer() { return _rnd; }

	// One tick of the real driver's timer.
	static void timerCallback(void *refCon);
	void onTimer();

	// MidiDriver
	int open() override;
	void close() override;
	void send(uint32 b) override;
	void metaEvent(byte type, byte *data, uint16 length) override;
	void setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) override {}
	uint32 getBaseTempo() override { return _driver ? _driver->getBaseTempo() : 0; }
	MidiChannel *allocateChannel() override { return 0; }
	MidiChannel *getPercussionChannel() override { return 0; }

private:
	// The start and size of song s inside the music file; false when the
	// song table or the song lies outside it.
	bool songExtent(uint16 songNum, uint32 *offset, uint32 *size) const;
	void playMusicLocked();
	void stopMusicLocked();
	void freeSongBuffer();
	int randomQueuePos();
	void queueUpdatePos();

	MidiDriver *_driver;
	MidiParser *_parser;
	MidiChannel *_channel[16];
	byte _channelVolume[16];
	bool _nativeMT32;
	bool _passThrough;
	Common::RandomSource _rnd;

	bool _isPlaying;
	bool _looping;
	bool _randomLoop;
	byte _masterVolume;
	uint8 _queuePos;
	uint16 _currentSong;
	uint16 _lastSong;
	uint16 _songQueue[kQueueSize];
	uint16 _numSongs;

	byte *_buf;
	uint32 _musicDataSize;
	bool _vToggle;
	byte *_musicData;
	const TuneData *_tune;
	int _tuneCount;

	Common::Mutex _mutex;
	// Set by the end of a track; the timer step acts on it after the parser.
	bool _trackEnded;
};

} // End of namespace Queen

#endif
