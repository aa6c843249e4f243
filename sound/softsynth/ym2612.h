#ifndef SOUND_SOFTSYNTH_YM2612_H
#define SOUND_SOFTSYNTH_YM2612_H

// The FM-Towns music driver: four-operator FM voices in the manner of the
// YM2612 (eight algorithms, feedback on the first operator, its rate and
// key-scale arithmetic), rendered in stereo. Not a register-level chip:
// voices work in Hz and carry instruments made of the chip's register bytes.
//
// A channel has no instrument of its own: each "EUP " instrument sent to it
// adds one voice, so the instruments sent decide its polyphony; note-ons go
// to its voices in rotation.

#include "common/types.h"
#include "sound/softsynth/emumidi.h"

class Ym2612Voice;

// The lookup tables every voice renders with: each user builds them before
// its first voice and frees them after its last (they are counted).
void ym2612BuildTables();
void ym2612FreeTables();

class Ym2612Operator {
	friend class Ym2612Voice;

public:
	explicit Ym2612Operator(Ym2612Voice *owner);

	// Loads this operator's fields from the instrument bytes (data points at
	// its first byte; its fields follow every fourth byte).
	void loadInstrument(const byte *data);
	void setVelocity(int velocity);
	void keyOn();
	void keyOff();
	// F is the voice frequency in Hz * 2^18.
	void setFrequency(int frequency);
	// Adds n samples to outputAccumulator, phase-modulated by phaseInput.
	void render(const int32 *phaseInput, int32 *outputAccumulator, int n);
	void setFeedback(int feedback) { _feedback = feedback; }

private:
	enum State { kReady = 0, kAttacking, kDecaying, kSustaining, kReleasing };

	Ym2612Voice *_owner;
	int _state;
	int32 _currentLevel;
	int32 _frequency;
	uint32 _phase;
	int32 _lastOutput;
	int32 _feedback;
	int32 _multiple;
	int32 _totalLevel;
	int32 _keyScale;
	int32 _velocity;
	int32 _specifiedTotalLevel;
	int32 _specifiedAttackRate;
	int32 _specifiedDecayRate;
	int32 _specifiedSustainLevel;
	int32 _specifiedSustainRate;
	int32 _specifiedReleaseRate;
	int32 _tickCount;
	int32 _attackTime;
	int32 _decayRate;
	int32 _sustainLevel;
	int32 _sustainRate;
	int32 _releaseRate;
};

class Ym2612Voice {
	friend class MidiChannel_YM2612;

public:
	Ym2612Voice();
	~Ym2612Voice();

	void setInstrument(const byte *instrument);
	void setRate(uint16 rate) { _rate = rate; }
	uint16 rate() const { return _rate; }
	void noteOn(int note, int velocity);
	// True when the note was this voice's and it was released.
	bool noteOff(int note);
	void setPitchOffset(int offset);
	void setVolume(int volume);
	void releaseCurrentNote() { noteOff(_note); }
	// Adds n samples to output.
	void render(int32 *output, int n);
	int note() const { return _note; }

private:
	void applyVelocity(int velocity);
	void recalculateFrequency();

	Ym2612Voice *_next;
	uint16 _rate;
	Ym2612Operator *_operators[4];
	int _velocity;
	int _volume;
	int _note;
	int _pitchOffset;
	int _frequency;
	int _algorithm;
	int32 *_buffer;
	int _bufferLength;

	Ym2612Voice(const Ym2612Voice &);
	Ym2612Voice &operator=(const Ym2612Voice &);
};

class MidiChannel_YM2612 : public MidiChannel {
public:
	MidiChannel_YM2612() : _rate(0), _voices(0), _cursor(0) {}
	~MidiChannel_YM2612() override;

	MidiDriver *getDriver() override { return 0; }
	byte getNumber() override { return 0; }
	void release() override {}
	void send(uint32 b) override {}
	void noteOff(byte note) override;
	void noteOn(byte note, byte velocity) override;
	void programChange(byte program) override {}
	void pitchBend(int16 bend) override;
	void controlChange(byte control, byte value) override;
	void setPitchBendRange(byte range) override {}
	void setCustomInstrument(uint32 type, const byte *instr) override;

	void setRate(uint16 rate) { _rate = rate; }
	void render(int32 *output, int n);

private:
	void removeAllVoices();

	uint16 _rate;
	Ym2612Voice *_voices;
	Ym2612Voice *_cursor;
};

class MidiDriver_YM2612 : public MidiDriver_Emulated {
public:
	enum {
		EUP_INSTRUMENT = MKTAG('E', 'U', 'P', ' '),
		// An instrument record: 32 operator bytes and the algorithm byte.
		kInstrumentSize = 33
	};

	explicit MidiDriver_YM2612(Audio::Mixer *mixer);
	~MidiDriver_YM2612() override;

	int open() override;
	void close() override;
	void send(uint32 b) override;
	uint32 property(int prop, uint32 param) override { return 0; }
	void setPitchBendRange(byte channel, byte range) override {}
	void sysEx(const byte *msg, uint16 length) override;
	void setCustomInstrument(byte channel, uint32 type, const byte *instr) override;
	MidiChannel *allocateChannel() override { return 0; }
	MidiChannel *getPercussionChannel() override { return 0; }

	// AudioStream
	bool isStereo() const override { return true; }
	// 0 without a mixer: such a driver never opens.
	int getRate() const override { return _mixer ? _mixer->getOutputRate() : 0; }

protected:
	void generateSamples(int16 *buf, int numFrames) override;

private:
	MidiChannel_YM2612 *_channels[16];
	int _outputVolume;
	// The mix of all voices, one sum a frame; grown, never shrunk.
	int32 *_accumulator;
	int _accumulatorLength;
};

#endif
