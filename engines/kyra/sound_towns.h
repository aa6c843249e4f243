#ifndef KYRA_SOUND_TOWNS_H
#define KYRA_SOUND_TOWNS_H

// The FM-Towns synthesizer of the first game: six FM voices and eight
// sampled voices behind MIDI channels, and the parser of its Euphony
// tracks. Track data and instruments come from the game's files and are
// read on the audio thread: every read is checked, bad events end the
// track with a warning.

#include "common/array.h"
#include "common/types.h"
#include "sound/midiparser.h"
#include "sound/softsynth/emumidi.h"


class Ym2612Voice;

namespace Kyra {

// A voice of the synthesizer as a MIDI channel, with the two operations
// the synthesizer renders it through.
class MidiChannel_EuD : public MidiChannel {
public:
	MidiDriver *getDriver() override { return 0; }
	byte getNumber() override { return 0; }
	void release() override {}
	void send(uint32) override {}
	void programChange(byte) override {}
	void setPitchBendRange(byte) override {}

	// Adds n frames of the voice to buffer.
	virtual void nextTick(int32 *buffer, int frames) = 0;
	virtual void rate(uint16 r) = 0;
};

class MidiChannel_EuD_FM : public MidiChannel_EuD {
public:
	MidiChannel_EuD_FM();
	~MidiChannel_EuD_FM() override;

	void noteOff(byte note) override;
	void noteOn(byte note, byte velocity) override;
	void pitchBend(int16 bend) override;
	void controlChange(byte control, byte value) override;
	void setCustomInstrument(uint32 type, const byte *instr) override;
	void nextTick(int32 *buffer, int frames) override;
	void rate(uint16 r) override;

private:
	uint16 _rate;
	Ym2612Voice *_voice;
};

// A sampled sound of the wave voices, its samples signed.
struct EuphonyWave {
	uint32 id;
	uint32 loopStart, loopLength;
	uint16 rate;
	int8 baseNote;
	Common::Array<int8> samples;
};

class MidiChannel_EuD_WAVE : public MidiChannel_EuD {
public:
	MidiChannel_EuD_WAVE();

	void noteOff(byte note) override;
	void noteOn(byte note, byte velocity) override;
	void pitchBend(int16 bend) override;
	void controlChange(byte control, byte value) override;
	// A 128-byte instrument record.
	void setCustomInstrument(uint32 type, const byte *instr) override;
	// The synthesizer's sounds, for the splits whose wave ids they carry.
	void setWaves(const Common::Array<EuphonyWave> &waves);
	void nextTick(int32 *buffer, int frames) override;
	void rate(uint16 r) override { _rate = r; }

	int split() const { return _split; }
	bool sounding() const { return _split != -1 && _velocity; }

private:
	struct Envelope {
		int state;
		int32 currentLevel;
		uint32 rate;
		int32 tickCount;
		int32 totalLevel;
		int32 attackRate;
		int32 decayRate;
		int32 sustainLevel;
		int32 sustainRate;
		int32 releaseLevel;
		int32 releaseRate;
		int8 keyOffset;
	};
	enum { kOff, kAttack, kDecay, kSustain, kRelease };

	void silence();
	void envelopeStep(Envelope &env);

	uint16 _rate;
	int _volume;
	uint16 _velocity;
	uint16 _note;
	int _pitchBend;
	float _position;
	int8 _split;
	uint16 _topNotes[8];
	uint32 _waveIds[8];
	const EuphonyWave *_waves[8];
	Envelope _envelopes[8];
};

class FMT_EuphonyDriver : public MidiDriver_Emulated {
public:
	enum { kFmInstrumentsSize = 6144, kWaveInstrumentsSize = 4096, kWaveSounds = 10, kFullFade = 300 };

	explicit FMT_EuphonyDriver(Audio::Mixer *mixer);
	~FMT_EuphonyDriver() override;

	int open() override;
	void close() override;
	void send(uint32 b) override;
	uint32 property(int, uint32) override { return 0; }
	void setPitchBendRange(byte, byte) override {}
	MidiChannel *allocateChannel() override { return 0; }
	MidiChannel *getPercussionChannel() override { return 0; }

	bool isStereo() const override { return true; }
	int getRate() const override { return _mixer->getOutputRate(); }

	// The 6144 bytes of FM instruments; fewer leave the rest silent.
	void loadFmInstruments(const byte *data, uint32 size);
	// The 4096 bytes of wave instruments and the ten sounds behind them;
	// sounds cut short by size are dropped.
	void loadWaveInstruments(const byte *data, uint32 size);
	void assignFmChannel(int midiChannel, int voice);
	void assignWaveChannel(int midiChannel, int voice);
	void removeChannel(int midiChannel);
	void fading(bool start);
	int fadeCounter() const { return _fadeCounter; }
	MidiChannel_EuD_WAVE *waveVoice(int i) { return _wave[i]; }

	// The sampling step of a note over a sound of the root note at
	// sampleRate (in tens of Hz), at the output rate.
	static float phaseStep(int note, int root, int sampleRate, int outputRate, int pitchBend);
	// Microseconds per quarter note of a tempo value of the tracks.
	static uint32 tempoOf(int value);

protected:
	void generateSamples(int16 *buf, int numFrames) override;

private:
	MidiChannel_EuD_FM *_fm[6];
	MidiChannel_EuD_WAVE *_wave[8];
	MidiChannel_EuD *_channel[16];
	int _volume;
	bool _fading;
	int _fadeCounter;
	byte *_fmInstruments;
	byte *_waveInstruments;
	Common::Array<EuphonyWave> _waves;
	enum { kMixChunk = 512 };
	int32 _accumulator[kMixChunk];
};

class MidiParser_EuD : public MidiParser {
public:
	MidiParser_EuD();
	// A whole Euphony track: its tables, then the events from 0x806.
	bool loadMusic(byte *data, uint32 size) override;

protected:
	void resetTracking() override;
	void parseNextEvent(EventInfo &info) override;

private:
	byte *_enable;
	byte *_mode;
	byte *_channel;
	byte *_adjVelo;
	byte *_adjNote;
	byte _tempo[3];
	uint8 _firstBaseTickStep;
	uint8 _nextBaseTickStep;
	uint32 _initialTempo;
	uint32 _baseTick;
};

} // End of namespace Kyra

#endif
