#ifndef SAGA_MUSIC_H
#define SAGA_MUSIC_H

#include "common/mutex.h"
#include "common/types.h"
#include "engines/saga/detection.h"
#include "sound/audiostream.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"

class MidiParser;

namespace Common {
class File;
}

namespace Saga {

class SagaEngine;
struct ResourceContext;

enum MusicFlags {
	kMusicNormal = 0,
	kMusicLoop = 1,
	// The music module picks once or looping by the track.
	kMusicDefault = 0xFFFF
};

// The MIDI driver the parsers play into: it adds the master volume, takes
// output channels as they are first used and maps MT-32 programs for a
// General MIDI device, in front of the real driver.
class MusicPlayer : public MidiDriver {
public:
	explicit MusicPlayer(MidiDriver *driver);
	~MusicPlayer() override;

	void setVolume(int volume);
	int getVolume() const { return _masterVolume; }

	void setNativeMT32(bool b) { _nativeMT32 = b; }
	bool hasNativeMT32() const { return _nativeMT32; }
	void playMusic();
	void stopMusic();
	void setLoop(bool loop) { _looping = loop; }
	void setGM(bool isGM) { _isGM = isGM; }
	bool isPlaying() const { return _isPlaying; }

	// The parser that plays from now on; the player does not own it.
	void setParser(MidiParser *parser);

	int open() override;
	void close() override;
	void send(uint32 b) override;
	void metaEvent(byte type, byte *data, uint16 length) override;
	void setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) override {}
	uint32 getBaseTempo() override { return _driver ? _driver->getBaseTempo() : 0; }
	MidiChannel *allocateChannel() override { return 0; }
	MidiChannel *getPercussionChannel() override { return 0; }

	// The driver's timer: the parser's tick.
	static void onTimer(void *refCon);

	// Held by the driver's timer while the parser plays, and by the game
	// thread while it changes the parser.
	Common::Mutex &mutex() { return _mutex; }

private:
	Common::Mutex _mutex;
	MidiParser *_parser;
	MidiChannel *_channel[16];
	MidiDriver *_driver;
	byte _channelVolume[16];
	bool _nativeMT32;
	bool _isGM;
	bool _passThrough;
	bool _isPlaying;
	bool _looping;
	byte _masterVolume;
};

// A resource of the first game's digital music file, streamed from the
// file in blocks: 16-bit samples in the file's byte order.
class RAWInputStream : public Audio::AudioStream {
public:
	RAWInputStream(SagaEngine *vm, ResourceContext *context, uint32 resourceId, bool looping, uint32 loopStart);

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _musicInfo->stereo; }
	bool endOfData() const override { return _pos >= _bufferEnd; }
	int getRate() const override { return _musicInfo->frequency; }

private:
	enum { kBufferSize = 8192 };

	void refill();

	ResourceContext *_context;
	Common::File *_file;
	uint32 _filePos;
	uint32 _startPos;
	uint32 _endPos;
	bool _finished;
	bool _looping;
	int16 _buf[kBufferSize / 2];
	const int16 *_bufferEnd;
	const int16 *_pos;
	const SoundFormatInfo *_musicInfo;
};

class Music {
public:
	enum {
		// The option panel's volume steps; the top one plays at full volume.
		kVolumeSteps = 10,
		kVolumePerStep = 25,
		kFullVolume = 255
	};

	Music(SagaEngine *vm, Audio::Mixer *mixer, MidiDriver *driver, int enabled);
	~Music();

	void setNativeMT32(bool b) { _player->setNativeMT32(b); }
	bool hasNativeMT32() const { return _player->hasNativeMT32(); }
	void setAdlib(bool b) { _adlib = b; }
	bool hasAdlib() const { return _adlib; }

	bool isPlaying();
	void play(uint32 resourceId, uint32 flags = kMusicDefault);
	// Called around the boss picture; the music plays on through it.
	void pause();
	void resume();
	// Ends both the song on the MIDI player and the digital or compressed
	// track in the mixer.
	void stop();

	// 0..255, -1 for full; time 1 (or less) at once, else a fade over time ms.
	void setVolume(int volume, int time = 1);
	int getVolume();

	MusicPlayer *player() { return _player; }

	// The second game's songs by number: resource ids.
	uint32 *_songTable;
	int _songTableLen;

private:
	static void musicVolumeGaugeCallback(void *refCon);
	void musicVolumeGauge();
	// The mixer's music volume and the player's, together.
	void applyVolume(int volume);
	bool playCompressedTrack(uint32 resourceId, uint32 flags);
	void playDigitalTrack(uint32 resourceId, uint32 flags);
	ResourceContext *midiContext() const;

	SagaEngine *_vm;
	Audio::Mixer *_mixer;
	MusicPlayer *_player;
	Audio::SoundHandle _musicHandle;
	uint32 _trackNumber;
	int _enabled;
	bool _adlib;
	// Guards the fade's state between the game thread and the timer.
	Common::Mutex _fadeMutex;
	int _targetVolume;
	int _currentVolume;
	int _currentVolumePercent;
	ResourceContext *_musicContext;
	MidiParser *_parser;
	MidiParser *_xmidiParser;
	MidiParser *_smfParser;
	byte *_midiMusicData;
};

} // End of namespace Saga

#endif
