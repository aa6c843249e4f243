#ifndef QUEEN_SOUND_H
#define QUEEN_SOUND_H

#include "common/types.h"
#include "sound/mixer.h"

namespace Common {
class File;
}

class MidiDriver;

namespace Queen {

class Input;
class Logic;
class MidiMusic;
class QueenEngine;
class Resource;

// The engine's single sound interface: effects, speech and songs by number
// or base name. The platform and the data file's compression decide which
// variant plays them (makeSoundInstance).
class Sound {
public:
	// input and logic may be null: then waits for a previous sound do not
	// wait and the current room counts as 0.
	Sound(Audio::Mixer *mixer, Resource *resource, Input *input, Logic *logic);
	virtual ~Sound() {}

	// The variant for the platform and compression byte of the data file.
	static Sound *makeSoundInstance(Audio::Mixer *mixer, QueenEngine *vm, uint8 compression);
	static Sound *makeSoundInstance(Audio::Mixer *mixer, Resource *resource, Input *input, Logic *logic,
	                                uint8 compression);

	virtual void playSfx(uint16 sfx) {}
	// The current room's own effect (frames above 500, speech animations).
	void playRoomSfx();
	virtual void playSong(int16 songNum) {}
	virtual void playSpeech(const char *base) {}
	virtual void stopSfx() {}
	virtual void stopSong() {}
	virtual void stopSpeech() {}
	virtual bool isSpeechActive() const { return false; }
	virtual bool isSfxActive() const { return false; }
	virtual void updateMusic() {}
	virtual void setVolume(int vol);
	virtual int getVolume() const { return _musicVolume; }

	bool sfxOn() const { return _sfxToggle; }
	void sfxToggle(bool val) { _sfxToggle = val; }
	void toggleSfx() { _sfxToggle = !_sfxToggle; }
	bool speechOn() const { return _speechToggle; }
	void speechToggle(bool val) { _speechToggle = val; }
	void toggleSpeech() { _speechToggle = !_speechToggle; }
	bool musicOn() const { return _musicToggle; }
	void musicToggle(bool val) { _musicToggle = val; }
	void toggleMusic() { _musicToggle = !_musicToggle; }

	// Whether the last speech sample asked for was found.
	bool speechSfxExists() const { return _speechSfxExists; }
	int16 lastOverride() const { return _lastOverride; }

	// The last override as a big-endian u16 at *ptr; the cursor moves on 2.
	void saveState(byte *&ptr);
	void loadState(uint32 ver, byte *&ptr);

protected:
	Audio::Mixer *_mixer;
	Resource *_resource;
	Input *_input;
	Logic *_logic;
	bool _sfxToggle;
	bool _speechToggle;
	bool _musicToggle;
	bool _speechSfxExists;
	int16 _lastOverride;
	int _musicVolume;
};

class PCSound : public Sound {
public:
	// Chooses and opens the MIDI driver for the music.
	PCSound(Audio::Mixer *mixer, Resource *resource, Input *input, Logic *logic);
	// Plays the music through the given driver, which this object owns.
	PCSound(Audio::Mixer *mixer, Resource *resource, Input *input, Logic *logic, MidiDriver *driver,
	        bool nativeMT32);
	~PCSound() override;

	void playSfx(uint16 sfx) override;
	void playSpeech(const char *base) override;
	void playSong(int16 songNum) override;
	void stopSfx() override { _mixer->stopHandle(_sfxHandle); }
	void stopSpeech() override { _mixer->stopHandle(_speechHandle); }
	void stopSong() override;
	bool isSpeechActive() const override { return _mixer->isSoundHandleActive(_speechHandle); }
	bool isSfxActive() const override { return _mixer->isSoundHandleActive(_sfxHandle); }
	void setVolume(int vol) override;

	MidiMusic *music() const { return _music; }

protected:
	// Plays "<base>.SB" (spaces in the name read as '0') once the previous
	// sound of the same kind has finished.
	void playSound(const char *base, bool isSpeech);
	void waitFinished(bool isSpeech);
	// Plays size bytes of the entry the file is positioned at.
	virtual void playSoundData(Common::File *f, uint32 size, Audio::SoundHandle *soundHandle) = 0;

	Audio::SoundHandle _sfxHandle;
	Audio::SoundHandle _speechHandle;
	MidiMusic *_music;
	MidiDriver *_driver;

private:
	void initMusic(MidiDriver *driver, bool nativeMT32);
};

class SilentSound : public PCSound {
public:
	using PCSound::PCSound;

protected:
	void playSoundData(Common::File *f, uint32 size, Audio::SoundHandle *soundHandle) override {}
};

class SBSound : public PCSound {
public:
	using PCSound::PCSound;

	enum {
		SB_HEADER_SIZE_V104 = 110,
		SB_HEADER_SIZE_V110 = 122
	};

protected:
	void playSoundData(Common::File *f, uint32 size, Audio::SoundHandle *soundHandle) override;
};

class MP3Sound : public PCSound {
public:
	using PCSound::PCSound;

protected:
	void playSoundData(Common::File *f, uint32 size, Audio::SoundHandle *soundHandle) override;
};

class OGGSound : public PCSound {
public:
	using PCSound::PCSound;

protected:
	void playSoundData(Common::File *f, uint32 size, Audio::SoundHandle *soundHandle) override;
};

// The Amiga version: raw effects, and RJP1 modules for the songs.
class AmigaSound : public Sound {
public:
	AmigaSound(Audio::Mixer *mixer, Resource *resource, Input *input, Logic *logic);

	void playSfx(uint16 sfx) override;
	void playSong(int16 song) override;
	void stopSfx() override { _mixer->stopHandle(_sfxHandle); }
	void stopSong() override;
	bool isSfxActive() const override { return _mixer->isSoundHandleActive(_sfxHandle); }
	void updateMusic() override;

	int16 fanfareRestore() const { return _fanfareRestore; }
	int fanfareCount() const { return _fanfareCount; }
	bool isModuleActive() const { return _mixer->isSoundHandleActive(_modHandle); }

protected:
	// The room the player is in; only room 111 has an Amiga effect.
	virtual uint16 currentRoom() const;
	// "<base>.AMR" as a raw effect.
	virtual void playSound(const char *base);
	// "<base>.SNG" and "<base>.INS" as a module, from that subsong on.
	virtual void playModule(const char *base, int song);

	int16 _fanfareRestore;
	int _fanfareCount;
	Audio::SoundHandle _modHandle;
	Audio::SoundHandle _sfxHandle;
};

} // End of namespace Queen

#endif
