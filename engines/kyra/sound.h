#ifndef KYRA_SOUND_H
#define KYRA_SOUND_H

#include "common/file.h"
#include "common/types.h"
#include "sound/mixer.h"

namespace Audio {
class AudioStream;
}

namespace Kyra {

class KyraEngine;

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

} // End of namespace Kyra

#endif
