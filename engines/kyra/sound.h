#ifndef KYRA_SOUND_H
#define KYRA_SOUND_H

#include "common/file.h"
#include "common/mutex.h"
#include "common/types.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"

namespace Audio {
class AudioStream;
}

class MidiParser;

namespace Kyra {

class KyraEngine;

// Opens a music driver and, when it opened, has it call proc with owner on
// its timer; the open's result.
int openWithTimer(MidiDriver *driver, void *owner, Common::TimerManager::TimerProc proc);

// Music, sound effects and speech of the engine. Speech is the same for
// every driver and lives here.
class Sound {
public:
	Sound(KyraEngine *engine, Audio::Mixer *mixer);
	virtual ~Sound();

	virtual bool init() = 0;
	virtual void process() {}
	virtual void setVolume(int volume) = 0;
	virtual int getVolume() = 0;
	virtual void setSoundFileList(const char *const *list, int size);
	virtual void loadSoundFile(uint file) = 0;
	virtual void playTrack(uint8 track) = 0;
	virtual void haltTrack() = 0;
	virtual void playSoundEffect(uint8 track) = 0;
	virtual void beginFadeOut() = 0;

	// file is the voice's name without extension.
	void voicePlay(const char *file);
	bool voiceIsPlaying();
	void voiceStop();

	// The name of a music or effect file, "" past the list.
	const char *soundFilename(uint file) const;

	int _musicEnabled;
	bool _sfxEnabled;

protected:
	KyraEngine *_engine;
	Audio::Mixer *_mixer;
	const char *const *_soundFileList;
	int _soundFileListSize;
	Audio::AudioStream *_currentVocFile;
	Audio::SoundHandle _vocHandle;
	Common::File _compressHandle;
};

// Music to one driver, sound effects to another.
class MixedSoundDriver : public Sound {
public:
	MixedSoundDriver(KyraEngine *engine, Audio::Mixer *mixer, Sound *music, Sound *sfx)
		: Sound(engine, mixer), _music(music), _sfx(sfx) {}
	~MixedSoundDriver() override;

	bool init() override;
	void process() override;
	void setVolume(int volume) override;
	int getVolume() override;
	void setSoundFileList(const char *const *list, int size) override;
	void loadSoundFile(uint file) override;
	void playTrack(uint8 track) override;
	void haltTrack() override;
	void playSoundEffect(uint8 track) override;
	void beginFadeOut() override;

private:
	// The settings switch this object; its halves act on their own ones.
	void passSwitches();

	Sound *_music;
	Sound *_sfx;
};

// The driver the engine plays through until its music drivers exist:
// music and effects are silent, speech plays. It keeps what it was told,
// so that the engine's sound operations can be seen working.
class SoundNullDriver : public Sound {
public:
	SoundNullDriver(KyraEngine *engine, Audio::Mixer *mixer) : Sound(engine, mixer), _volume(0), _loadedFile(-1), _track(-1), _lastEffect(-1), _fadeOuts(0) {}

	bool init() override { return true; }
	void setVolume(int volume) override { _volume = volume; }
	int getVolume() override { return _volume; }
	void loadSoundFile(uint file) override { _loadedFile = (int)file; }
	void playTrack(uint8 track) override { _track = track; }
	void haltTrack() override { _track = -1; }
	void playSoundEffect(uint8 track) override { _lastEffect = track; }
	void beginFadeOut() override { ++_fadeOuts; }

	int loadedFile() const { return _loadedFile; }
	int track() const { return _track; }
	int lastEffect() const { return _lastEffect; }
	int fadeOuts() const { return _fadeOuts; }

private:
	int _volume;
	int _loadedFile;
	int _track;
	int _lastEffect;
	int _fadeOuts;
};


// Music and effects from XMIDI files on a MIDI device. Both parsers send
// their events here; channels are remapped and locked, volumes scaled,
// MT-32 programs mapped for General MIDI devices, and the fade-out run,
// before the events reach the real driver.
class SoundMidiPC : public MidiDriver, public Sound {
public:
	// driver is opened here and closed at the end, not deleted.
	SoundMidiPC(KyraEngine *engine, Audio::Mixer *mixer, MidiDriver *driver);
	~SoundMidiPC() override;

	// MidiDriver, towards the parsers.
	int open() override;
	void close() override;
	void send(uint32 b) override;
	void metaEvent(byte type, byte *data, uint16 length) override;
	void setTimerCallback(void *, Common::TimerManager::TimerProc) override {}
	uint32 getBaseTempo() override { return _driver ? _driver->getBaseTempo() : 0; }
	MidiChannel *allocateChannel() override { return 0; }
	MidiChannel *getPercussionChannel() override { return 0; }

	// Sound.
	bool init() override { return true; }
	void setVolume(int volume) override;
	int getVolume() override { return _musicVolume; }
	void loadSoundFile(uint file) override;
	void playTrack(uint8 track) override;
	void haltTrack() override;
	void playSoundEffect(uint8 track) override;
	void beginFadeOut() override;

	void hasNativeMT32(bool nativeMT32) { _nativeMT32 = nativeMT32; }
	void useC55(bool c55) { _useC55 = c55; }
	bool isMT32() const { return _nativeMT32; }
	bool usesC55() const { return _useC55; }

	// One tick of the real driver's timer: the fade, then both parsers.
	void onTimer();

private:
	static void onTimer(void *refCon);
	// An XMIDI parser on data sending here, null when data is unreadable.
	// role names the parser in the message when none can be made.
	MidiParser *makeParser(byte *data, uint32 size, const char *role);
	void loadMusic(byte *data, uint32 size);
	void loadSoundEffect(byte *data, uint32 size);
	void unloadMusic();
	void unloadSoundEffect();
	byte scaledVolume(int channel) const;

	MidiChannel *_channel[32];
	int _virChannel[16];
	byte _channelVolume[16];
	MidiDriver *_driver;
	bool _nativeMT32;
	bool _useC55;
	uint8 _musicVolume;
	bool _isPlaying;
	bool _sfxIsPlaying;
	uint32 _fadeStartTime;
	bool _fadeMusicOut;
	bool _eventFromMusic;
	MidiParser *_parser;
	byte *_parserSource;
	MidiParser *_soundEffect;
	byte *_soundEffectSource;
	Common::Mutex _mutex;
};

class FMT_EuphonyDriver;

// The FM-Towns release's music, as CD tracks or as Euphony tracks from
// "twmusic.pak" on the synthesizer, and its sampled effects. It passes the
// parser's events on to the synthesizer.
class SoundTowns : public MidiDriver, public Sound {
public:
	enum { kTrackBufferSize = 50570 };

	SoundTowns(KyraEngine *engine, Audio::Mixer *mixer);
	~SoundTowns() override;

	// MidiDriver, towards the parser.
	int open() override;
	void close() override;
	void send(uint32 b) override;
	void metaEvent(byte, byte *, uint16) override {}
	void setTimerCallback(void *, Common::TimerManager::TimerProc) override {}
	uint32 getBaseTempo() override;
	MidiChannel *allocateChannel() override { return 0; }
	MidiChannel *getPercussionChannel() override { return 0; }

	// Sound.
	bool init() override;
	void process() override;
	void setVolume(int) override {}
	int getVolume() override { return 255; }
	void loadSoundFile(uint file) override;
	void playTrack(uint8 track) override;
	void haltTrack() override;
	void playSoundEffect(uint8 track) override;
	void beginFadeOut() override;

	FMT_EuphonyDriver *driver() { return _driver; }
	// The sample rate of the last effect started, 0 before one.
	uint32 lastEffectRate() const { return _lastEffectRate; }
	// The samples of the last effect started.
	uint32 lastEffectLength() const { return _lastEffectLength; }

private:
	static void onTimer(void *refCon);
	void playEuphonyTrack(uint32 offset, bool loop);
	// Effect e's samples, unsigned 8-bit, and their count; null for none.
	uint8 *decodeEffect(uint8 effect, uint32 &length, int &rootNote, uint32 &baseRate);

	int _lastTrack;
	Audio::AudioStream *_currentSFX;
	Audio::SoundHandle _sfxHandle;
	int _sfxFileIndex;
	uint8 *_sfxFileData;
	uint32 _sfxFileSize;
	FMT_EuphonyDriver *_driver;
	MidiParser *_parser;
	uint8 *_trackBuffer;
	Common::Mutex _mutex;
	const uint8 *_sfxWDTable;
	int _sfxWDTableSize;
	uint32 _lastEffectRate;
	uint32 _lastEffectLength;
};

class AdlibDriver;

// Music and effects from ".ADL" files on the engine's own AdLib sequencer.
// Effects play a little softer and below the music's priority; the trigger
// the music programs set starts further tracks.
class SoundAdlibPC : public Sound {
public:
	SoundAdlibPC(KyraEngine *engine, Audio::Mixer *mixer);
	~SoundAdlibPC() override;

	bool init() override;
	void process() override;
	void setVolume(int) override {}
	int getVolume() override { return 0; }
	void loadSoundFile(uint file) override;
	void playTrack(uint8 track) override;
	void haltTrack() override;
	void playSoundEffect(uint8 track) override;
	void beginFadeOut() override;

	AdlibDriver *driver() { return _driver; }

private:
	void play(uint8 track);

	AdlibDriver *_driver;
	bool _v2;
	uint8 _trackEntries[500];
	uint8 *_soundDataPtr;
	int _sfxPlayingSound;
	int _soundFileLoaded;
	uint8 _sfxPriority;
	uint8 _sfxFourthByteOfSong;
	int _numSoundTriggers;
	const int *_soundTriggers;
};

} // End of namespace Kyra

#endif
