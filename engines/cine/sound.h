#ifndef CINE_SOUND_H
#define CINE_SOUND_H

// The one interface through which the scripts and the event loop play
// music modules and sound effects: on DOS through an emulated AdLib (the
// driver is also the mixer's stream, and its tick drives the module
// player), elsewhere through the Paula module player and raw samples.

#include "common/mutex.h"
#include "common/types.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"

struct OplChip;

namespace Audio {
class Mixer;
}

namespace Cine {

class CineEngine;

class Sound {
public:
	Sound(Audio::Mixer *mixer, CineEngine *vm) : _mixer(mixer), _vm(vm) {}
	virtual ~Sound() {}

	virtual void loadMusic(const char *name) = 0;
	virtual void playMusic() = 0;
	virtual void stopMusic() = 0;
	virtual void fadeOutMusic() = 0;
	virtual void playSound(int channel, int frequency, const byte *data, int size, int volumeStep, int stepCount, int volume, int repeat) = 0;
	virtual void stopSound(int channel) = 0;
	virtual void update() {}

protected:
	Audio::Mixer *_mixer;
	CineEngine *_vm;
};

// Four channels of notes and effects.
class PCSoundDriver {
public:
	typedef void (*UpdateCallback)(void *);

	PCSoundDriver() : _upCb(0), _upRef(0) {}
	virtual ~PCSoundDriver() {}

	virtual void setupChannel(int channel, const byte *data, int instrument, int volume) = 0;
	virtual void setChannelFrequency(int channel, int frequency) = 0;
	virtual void stopChannel(int channel) = 0;
	virtual void playSample(const byte *data, int size, int channel, int volume) = 0;
	virtual void stopAll() = 0;
	virtual const char *getInstrumentExtension() const { return ""; }

	void setUpdateCallback(UpdateCallback upCb, void *ref);
	static void findNote(int frequency, int *note, int *oct);
	void resetChannel(int channel);

	// The one lock of the sound: the mixer's thread holds it while it
	// renders and ticks, the game thread while it changes the driver or
	// the player. Re-entrant, since the tick calls the driver again.
	Common::Mutex &lock() { return _lock; }

protected:
	UpdateCallback _upCb;
	void *_upRef;
	Common::Mutex _lock;
};

struct AdlibRegisterSet {
	uint16 modulationFlags;
	uint16 attackDecay;
	uint16 sustainRelease;
	uint16 feedbackConnection;
	uint16 keyScaleLevel;
	uint16 totalLevel;
	uint16 fmConnection;
};

struct AdlibInstrument {
	byte mode;
	byte percussionVoice;
	AdlibRegisterSet modulator;
	AdlibRegisterSet carrier;
	byte waveSelectModulator;
	byte waveSelectCarrier;
	byte fixedNote;
};

// The AdLib drivers have four channels; every channel operation checks its
// channel and names its own line when the check fails.
enum {
	kAdlibChannels = 4,
	kAdlibStopChannelLine = 272,
	kAdlibInsPlaySampleLine = 469,
	kAdlibAdlPlaySampleLine = 540
};

// The failed channel check: fatal inside the drivers; a caller that can
// go on without the sound warns with the same text instead.
void adlibChannelCheckFailed(int line, bool fatal);

class AdlibSoundDriver : public PCSoundDriver, public Audio::AudioStream {
public:
	explicit AdlibSoundDriver(Audio::Mixer *mixer);
	~AdlibSoundDriver() override;

	void setupChannel(int channel, const byte *data, int instrument, int volume) override;
	void stopChannel(int channel) override;
	void stopAll() override;

	int readSamples(int16 *buffer, const int numSamples) override { return readBuffer(buffer, numSamples); }
	bool isStereo() const override { return false; }
	bool endOfData() const override { return false; }
	int getRate() const override { return _sampleRate; }

	int readBuffer(int16 *buffer, const int numSamples);
	void initCard();
	void setupInstrument(const byte *data, int channel);

protected:
	virtual void loadInstrument(const byte *data, AdlibInstrument *instrument) = 0;

	void checkChannel(int channel, int line) const;
	// Every register write of the driver passes here.
	virtual void writeRegister(int reg, int value);
	void setRhythmBit(int voice, bool on);
	// The scaled total level of an operator for a channel volume.
	static int scaledLevel(const AdlibRegisterSet &r, int volume);
	// Mutes the chip channel of an OPL voice while every voice on it was set
	// up at volume 0.
	void muteAtVolumeZero(int voice, bool silent);

	OplChip *_opl;
	int _sampleRate;
	Audio::Mixer *_mixer;
	Audio::SoundHandle _soundHandle;
	byte _rhythmRegister;
	int _channelsVolumeTable[4];
	AdlibInstrument _instrumentsTable[4];
	int _samplesUntilTick;
	// Per OPL voice 0..10: last set up at volume 0.
	bool _voiceSilent[11];
};

// Future Wars: ".INS" instruments.
class AdlibSoundDriverINS : public AdlibSoundDriver {
public:
	explicit AdlibSoundDriverINS(Audio::Mixer *mixer) : AdlibSoundDriver(mixer) {}
	const char *getInstrumentExtension() const override { return ".INS"; }
	void loadInstrument(const byte *data, AdlibInstrument *instrument) override;
	void setChannelFrequency(int channel, int frequency) override;
	void playSample(const byte *data, int size, int channel, int volume) override;
};

// Operation Stealth: ".ADL" instruments.
class AdlibSoundDriverADL : public AdlibSoundDriver {
public:
	explicit AdlibSoundDriverADL(Audio::Mixer *mixer) : AdlibSoundDriver(mixer) {}
	const char *getInstrumentExtension() const override { return ".ADL"; }
	void loadInstrument(const byte *data, AdlibInstrument *instrument) override;
	void setChannelFrequency(int channel, int frequency) override;
	void playSample(const byte *data, int size, int channel, int volume) override;

private:
	// The voice a rhythm instrument sounds on: cymbal and hi-hat share
	// the tom's and the snare's.
	static int rhythmVoice(int percussionVoice);
};

class PCSoundFxPlayer {
public:
	enum {
		NUM_INSTRUMENTS = 15,
		NUM_CHANNELS = 4
	};

	explicit PCSoundFxPlayer(PCSoundDriver *driver);
	~PCSoundFxPlayer();

	bool load(const char *song);
	void play();
	void stop();
	void fadeOut();

	static void updateCallback(void *ref);

	bool playing() const { return _playing; }
	int fadeOutCounter() const { return _fadeOutCounter; }

private:
	void update();
	void handleEvents();
	void handlePattern(int channel, const byte *patternData);
	void unload();

	bool _playing;
	int _currentPos;
	int _currentOrder;
	int _numOrders;
	int _eventsDelay;
	int _fadeOutCounter;
	int _updateTicksCounter;
	int _instrumentsChannelTable[NUM_CHANNELS];
	byte *_sfxData;
	uint32 _sfxSize;
	byte *_instrumentsData[NUM_INSTRUMENTS];
	PCSoundDriver *_driver;
};

class PCSound : public Sound {
public:
	PCSound(Audio::Mixer *mixer, CineEngine *vm);
	~PCSound() override;

	void loadMusic(const char *name) override;
	void playMusic() override;
	void stopMusic() override;
	void fadeOutMusic() override;
	void playSound(int channel, int frequency, const byte *data, int size, int volumeStep, int stepCount, int volume, int repeat) override;
	void stopSound(int channel) override;

	PCSoundDriver *driver() { return _soundDriver; }
	PCSoundFxPlayer *player() { return _player; }

private:
	PCSoundDriver *_soundDriver;
	PCSoundFxPlayer *_player;
};

class PaulaSound : public Sound {
public:
	PaulaSound(Audio::Mixer *mixer, CineEngine *vm);
	~PaulaSound() override;

	void loadMusic(const char *name) override;
	void playMusic() override;
	void stopMusic() override;
	void fadeOutMusic() override;
	void playSound(int channel, int frequency, const byte *data, int size, int volumeStep, int stepCount, int volume, int repeat) override;
	void stopSound(int channel) override;
	void update() override;

	enum {
		PAULA_FREQ = 7093789,
		NUM_CHANNELS = 4,
		kSampleHeaderSize = 22
	};

private:
	struct SoundChannel {
		int frequency;
		const byte *data;
		int size;
		int volumeStep;
		int stepCount;
		int step;
		bool repeat;
		int volume;
	};

	void playSoundChannel(int channel, int frequency, const byte *data, int size, int volume);

	Audio::SoundHandle _channelsTable[NUM_CHANNELS];
	SoundChannel _soundChannelsTable[NUM_CHANNELS];
	Audio::SoundHandle _moduleHandle;
	Audio::AudioStream *_moduleStream;
};

} // End of namespace Cine

#endif
