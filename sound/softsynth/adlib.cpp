/*
 * Turns MIDI messages into register writes for the chip and renders its sound when the mixer asks
 * for samples. A message goes through dispatch() to a part, which holds the channel's settings; a
 * note-on then takes a hardware voice from the shared pool and keyOn() loads the instrument into
 * it. From there onTimer() moves the voice's two parameter envelopes and ends notes whose duration
 * has run out. Settings may change while the driver is closed, but notes need open(), which
 * creates the chip, the register cache and the scaling table.
 */
#include "common/debug.h"
#include "common/util.h"
#include "sound/fmopl.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "sound/softsynth/emumidi.h"

#include "sound/softsynth/adlib_instruments.h"

#include <stdlib.h>
#include <string.h>

// General MIDI and engine instruments on one emulated OPL2 chip. The chip
// has 9 voices; 32 MIDI channel objects and one percussion channel share
// them, the oldest note of the least important channel giving way when none
// is free. Every register write goes through a cache, so repeated values
// (pitch bends within one block, slow parameter envelopes) cost nothing.

class MidiDriver_ADLIB;
class AdlibPart;

// A slow envelope on one instrument parameter, in four segments.
struct AdlibModulator {
	byte segment;  // 0 = inactive
	// Kept as a distance from startValue, before the wheel depth scales it; in legacy mode
	// startValue is 0, so this is the absolute value.
	int16 currentValue;
	int16 count;  // remaining life, 0 = unlimited
	uint16 maximum;
	int16 startValue;
	byte loop;
	// Low seven bits: index of the segment's length; bit 7 makes the length random.
	byte stepCodes[4];
	// Low seven bits: the goal, biased by 31, so 31 means the start value itself; bit 7 makes it
	// random. The entry of segment 3 is not read, as that segment holds its value.
	byte targetCodes[4];
	// Column of the scale table that shortens the segments: 31 keeps their full length, 0 cuts
	// each to one step. The voice's other envelope can drive it.
	int8 stepColumn;
	// Scales the envelope's output: 31 passes it unchanged, 0 suppresses it, negative values turn
	// it over.
	int8 wheelDepth;
	int8 lastWheelDepth;
	uint16 stepMaximum;
	uint16 stepsLeft;
	// wholeStep is added on each step and the remainder is spread by fractionCounter. A change of
	// 10 in 4 steps has wholeStep 2 and fraction 2, and moves by 2, 3, 2, 3.
	int16 wholeStep;
	int8 direction;
	uint16 fraction;
	uint16 fractionCounter;
};

// Where an envelope's output goes. param 0-12 address the second operator, 13-25 the first, 26-27
// the whole channel, 28-29 the pitch, and 30-31 the depth and speed of the voice's other envelope.
struct AdlibModulatorTarget {
	int16 offset;
	byte param;
	byte followsWheel;
	byte retrigger;
	// The other envelope of the same voice, linked in open() before a note can start.
	AdlibModulator *other;
};

struct AdlibHardwareVoice {
	AdlibPart *part;  // null = free
	AdlibHardwareVoice *next;  // the owner's list runs newest first
	AdlibHardwareVoice *prev;
	// The note-off came while the pedal was down; releasing the pedal ends the voice.
	bool waitForPedal;
	byte note;
	byte channel;
	byte twoOperators;
	// Both levels are loudness, 0..63, before the part volume is applied, so that a volume change
	// can be worked out afresh without accumulating rounding.
	byte level1;
	byte level2;
	// Counts down by 17 per envelope tick; 0 means no limit.
	int16 duration;
	AdlibModulator modA;
	AdlibModulatorTarget targetA;
	AdlibModulator modB;
	AdlibModulatorTarget targetB;
	// After voice off: the part whose note still dies away on this channel.
	AdlibPart *releasedFrom;
};

class AdlibPart : public MidiChannel {
	friend class MidiDriver_ADLIB;

public:
	AdlibPart()
		: _voice(0), _pitchBend(0), _pitchBendRange(2), _volume(0), _detune(0), _modWheel(0), _pedal(false),
		  _priority(0), _owner(0), _allocated(false), _channel(0) {
		memset(_instrument, 0, sizeof(_instrument));
	}

	MidiDriver *getDriver() override;
	byte getNumber() override { return _channel; }
	void release() override { _allocated = false; }
	void send(uint32 b) override;

	void noteOff(byte note) override;
	void noteOn(byte note, byte velocity) override;
	void programChange(byte program) override;
	void pitchBend(int16 bend) override;
	void controlChange(byte control, byte value) override;
	void setModulation(byte value) override;
	void setVolume(byte value) override;
	void setPan(byte value) override {}
	void setPitchBendRange(byte range) override;
	void setDetune(byte value) override;
	void setPriority(byte value) override { _priority = value; }
	void setSustain(byte value) override;
	void setEffectLevel(byte value) override {}
	void setChorusLevel(byte value) override {}
	void allNotesOff() override;
	void setCustomInstrument(uint32 type, const byte *instr) override;

protected:
	void init(MidiDriver_ADLIB *owner, byte channel);

	AdlibHardwareVoice *_voice;
	int16 _pitchBend;
	byte _pitchBendRange;
	byte _volume;
	int8 _detune;
	byte _modWheel;
	bool _pedal;
	byte _priority;
	byte _instrument[kAdlibInstrumentSize];
	MidiDriver_ADLIB *_owner;
	bool _allocated;
	byte _channel;
};

// MIDI channel 9: each key plays its own instrument; controllers, programs
// and note-offs do nothing (the notes end by their durations).
class AdlibPercussionChannel : public AdlibPart {
	friend class MidiDriver_ADLIB;

public:
	void noteOff(byte note) override {}
	void noteOn(byte note, byte velocity) override;
	void programChange(byte program) override {}
	void pitchBend(int16 bend) override {}
	void controlChange(byte control, byte value) override {}
	void setModulation(byte value) override {}
	void setPitchBendRange(byte range) override {}
	void setDetune(byte value) override {}
	void setPriority(byte value) override {}
	void setSustain(byte value) override {}
	void setCustomInstrument(uint32 type, const byte *instr) override {}

protected:
	void init(MidiDriver_ADLIB *owner, byte channel);
};

class MidiDriver_ADLIB : public MidiDriver_Emulated {
	friend class AdlibPart;
	friend class AdlibPercussionChannel;

public:
	explicit MidiDriver_ADLIB(Audio::Mixer *mixer);
	~MidiDriver_ADLIB() override;

	int open() override;
	void close() override;
	void send(uint32 b) override;
	uint32 property(int prop, uint32 param) override;
	void setPitchBendRange(byte channel, byte range) override;
	void setCustomInstrument(byte channel, uint32 type, const byte *instr) override;
	MidiChannel *allocateChannel() override;
	MidiChannel *getPercussionChannel() override { return &_percussion; }

	// AudioStream
	bool isStereo() const override { return false; }
	// 0 without a mixer: such a driver never opens.
	int getRate() const override { return _mixer ? _mixer->getOutputRate() : 0; }

protected:
	void generateSamples(int16 *buf, int numFrames) override;
	void onTimer() override;

private:
	void dispatch(AdlibPart *part, uint32 b);
	void adlibWrite(byte reg, byte value);
	void partKeyOn(AdlibPart *part, const byte *instr, byte note, byte velocity);
	AdlibHardwareVoice *allocateVoice(byte priority);
	void keyOn(AdlibHardwareVoice *voice, const byte *instr, byte note, byte velocity);
	void playNoteCode(int channel, int code);
	void repitchPart(AdlibPart *part);
	void voiceOff(AdlibHardwareVoice *voice);
	void partNoteOff(AdlibPart *part, byte note);
	void partSetVolume(AdlibPart *part, byte volume);
	void setParam(int channel, byte param, int value);
	int getParam(int channel, byte param) const;
	byte volumeLevel(byte level, byte volume) const;
	void muteAtVolumeZero(AdlibHardwareVoice *voice, bool volumeApplied);

	void startModulator(AdlibHardwareVoice *voice, AdlibModulator *mod, AdlibModulatorTarget *target, byte flags,
	                    const byte *params);
	void setupSegment(AdlibModulator *mod);
	byte stepModulator(AdlibModulator *mod, AdlibModulatorTarget *target);
	void applyModulator(AdlibHardwareVoice *voice, AdlibModulator *mod, AdlibModulatorTarget *target, byte result);

	bool _legacyMode;
	OplChip *_opl;
	// Mirror of the chip's registers. It is also what partial updates read from, and it exists
	// only while the driver is open.
	byte *_regCache;
	int _tickAccumulator;
	// Pitch shift from the envelopes, in 1/128 semitones, kept apart from _curNoteCode so that
	// bends and envelopes can change independently.
	int16 _pitchOffset[9];
	int _voiceIndex;
	int _tickIncrease;
	int _tickThreshold;
	uint16 _curNoteCode[9];
	AdlibHardwareVoice _voices[9];
	AdlibPart _parts[32];
	AdlibPercussionChannel _percussion;
};

// --- Tables ---

static const byte kOperator1Offset[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
// The second operator's registers lie 3 above the first's: channel 4 uses offsets 9 and 12.
static const byte kOperator2Offset[9] = {3, 4, 5, 11, 12, 13, 19, 20, 21};

// Row of adlibPercussionInstruments for each key; 255 marks a key without an instrument.
static const byte kPercussionKeyMap[128] = {
	255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	255, 255, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
	13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 255, 255, 23, 24, 25, 26,
	27, 28, 29, 30, 31, 32, 255, 255, 255, 255, 255, 33, 34, 35, 255, 255,
	36, 37, 255, 255, 255, 38, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255
};

// F-numbers of eighth semitones: truncate(90.7 * 2^(i / 96)).
static const byte kNoteFnumTable[18][8] = {
	{90, 91, 92, 92, 93, 94, 94, 95},
	{96, 96, 97, 98, 98, 99, 100, 101},
	{101, 102, 103, 104, 104, 105, 106, 107},
	{107, 108, 109, 110, 111, 111, 112, 113},
	{114, 115, 115, 116, 117, 118, 119, 120},
	{121, 121, 122, 123, 124, 125, 126, 127},
	{128, 129, 130, 131, 132, 132, 133, 134},
	{135, 136, 137, 138, 139, 140, 141, 142},
	{143, 145, 146, 147, 148, 149, 150, 151},
	{152, 153, 154, 155, 157, 158, 159, 160},
	{161, 162, 163, 165, 166, 167, 168, 169},
	{171, 172, 173, 174, 176, 177, 178, 180},
	{181, 182, 184, 185, 186, 188, 189, 190},
	{192, 193, 194, 196, 197, 199, 200, 202},
	{203, 205, 206, 208, 209, 211, 212, 214},
	{215, 217, 218, 220, 222, 223, 225, 226},
	{228, 230, 231, 233, 235, 236, 238, 240},
	{242, 243, 245, 247, 249, 251, 252, 254}
};

// Converts a linear level to the chip's scale, which counts in decibels: half level, 32, becomes
// 48, while 0 and 63 stay as they are.
static const byte kVolumeCurve[64] = {
	0, 4, 7, 11, 13, 16, 18, 20, 22, 24, 26, 27, 29, 30, 31, 33,
	34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 44, 45, 46, 47, 47,
	48, 49, 49, 50, 51, 51, 52, 53, 53, 54, 54, 55, 55, 56, 56, 57,
	57, 58, 58, 59, 59, 60, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63
};

// Segment lengths in envelope ticks, by speed index 0..31.
static const uint16 kStepCountTable[32] = {
	1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 21, 24, 30,
	36, 50, 64, 82, 100, 136, 160, 192, 240, 276, 340, 460, 600, 860, 1200, 1600
};

// Describes the bit field that holds a parameter: base plus an operator or channel offset gives
// the register, mask selects the bits and shift places the value.
struct AdlibParam {
	byte base;
	byte shift;
	byte mask;
	byte inverted;  // the largest value when the register stores it inverted
};

static const AdlibParam kParamTable[15] = {
	{0x40, 0, 63, 63},  // level
	{0xE0, 2, 0, 0},    // the unused bits of the waveform register
	{0x40, 6, 192, 0},  // key-scale level
	{0x20, 0, 15, 0},   // multiple
	{0x60, 4, 240, 15}, // attack rate
	{0x60, 0, 15, 15},  // decay rate
	{0x80, 4, 240, 15}, // sustain level
	{0x80, 0, 15, 15},  // release rate
	{0xE0, 0, 3, 0},    // waveform
	{0x20, 7, 128, 0},  // tremolo
	{0x20, 6, 64, 0},   // vibrato
	{0x20, 5, 32, 0},   // sustained
	{0x20, 4, 16, 0},   // key-scale rate
	{0xC0, 0, 1, 0},    // connection
	{0xC0, 1, 14, 0}    // feedback
};

// Modulator target selector (flags bits 0-3) to parameter and its maximum.
static const byte kSelectorParam[16] = {29, 28, 27, 0, 3, 4, 7, 8, 13, 16, 17, 20, 21, 30, 31, 0};
// Runs parallel to kSelectorParam: selector 0 picks parameter 29 with the range 0..767, around the
// neutral value 383.
static const uint16 kSelectorMaximum[16] = {
	0x2FF, 0x1F, 0x07, 0x3F, 0x0F, 0x0F, 0x0F, 0x03, 0x3F, 0x0F, 0x0F, 0x0F, 0x03, 0x3E, 0x1F, 0
};

static byte s_scaleTable[64][32];
// State of the shift-register generator. It must not be 0, since 0 would then follow for ever.
static byte s_random = 1;

static void buildScaleTable() {
	for (int i = 0; i < 64; ++i) {
		for (int j = 0; j < 32; ++j)
			s_scaleTable[i][j] = (byte)((i * (j + 1)) >> 5);
		// Column 0 has to silence entirely; the formula alone would leave 1 for row 63.
		s_scaleTable[i][0] = 0;
	}
}

// The table's rows and columns, clamped: game data and velocities above the
// table's range use its last row or column.
static inline byte scaleLookup(int row, int column) {
	return s_scaleTable[CLIP(row, 0, 63)][CLIP(column, 0, 31)];
}

// Scales a by about b/32, with the sign of the product. 31 returns a exactly, so a full-depth
// envelope reaches its whole range. Values beyond the table's 63 rows are computed directly: 767
// with b = 16 gives (16 * 768) >> 5 = 384.
static int adlibScale(int a, int b) {
	if (b == 0)
		return 0;
	if (b == 31)
		return a;
	if (a < -63 || a > 63)
		return (b * (a + 1)) >> 5;
	const int magnitude = scaleLookup(ABS(a), ABS(b));
	return ((a < 0) != (b < 0)) ? -magnitude : magnitude;
}

// Gives a pseudo-random share of a, below a when a is positive. From the seed 1 the state becomes
// 0xB8 (184), so a = 100 yields 18400 >> 8 = 71. An argument of 1 gives 0, which setupSegment()
// has to catch.
static int adlibRandom(int a) {
	s_random = (s_random & 1) ? (byte)((s_random >> 1) ^ 0xB8) : (byte)(s_random >> 1);
	return (a * s_random) >> 8;
}

// --- Parts ---

void AdlibPart::init(MidiDriver_ADLIB *owner, byte channel) {
	_owner = owner;
	_channel = channel;
	_priority = 127;
	// Runs from the driver's constructor, when there is no chip yet; a program change merely
	// copies data, so that is fine.
	programChange(0);
}

MidiDriver *AdlibPart::getDriver() {
	return _owner;
}

void AdlibPart::send(uint32 b) {
	// The channel bits of b are not looked at: the part itself is the target, which lets parts
	// beyond the sixteen MIDI channels take messages.
	_owner->dispatch(this, b);
}

void AdlibPart::noteOff(byte note) {
	_owner->partNoteOff(this, note);
}

void AdlibPart::noteOn(byte note, byte velocity) {
	_owner->partKeyOn(this, _instrument, note, velocity);
}

void AdlibPart::programChange(byte program) {
	if (program >= 128)
		return;
	bool empty = true;
	for (int i = 0; i < kAdlibInstrumentSize; ++i) {
		if (adlibGmInstruments[program][i]) {
			empty = false;
			break;
		}
	}
	if (empty)
		warning("No Adlib instrument defined for GM program %d", (int)program);
	// Notes already sounding keep their old instrument, because keyOn() has copied what it needs
	// into the registers and the voice.
	memcpy(_instrument, adlibGmInstruments[program], kAdlibInstrumentSize);
}

void AdlibPart::pitchBend(int16 bend) {
	_pitchBend = bend;
	_owner->repitchPart(this);
}

void AdlibPart::controlChange(byte control, byte value) {
	switch (control) {
	// Accepted without effect, so that they do not raise the warning below.
	case 0:
	case 10:
	case 91:
	case 93:
	case 119:
		break;
	case 1:
		setModulation(value);
		break;
	case 7:
		setVolume(value);
		break;
	case 16:
		setPitchBendRange(value);
		break;
	case 17:
		setDetune(value);
		break;
	case 18:
		setPriority(value);
		break;
	case 64:
		setSustain(value != 0);
		break;
	// Resets the wheel, bend range, detune and pedal. With a range of 0, later bends do nothing
	// until a range is set again.
	case 121:
		setModulation(0);
		setPitchBendRange(0);
		setDetune(0);
		setSustain(false);
		break;
	case 123:
		allNotesOff();
		break;
	default:
		warning("Adlib: Unknown control change message %d (%d)", (int)control, (int)value);
		break;
	}
}

void AdlibPart::setModulation(byte value) {
	_modWheel = value;
	// The 0..127 wheel becomes a depth of 0..31. stepModulator() notices the new depth on its next
	// step, even if the envelope's own value stands still.
	for (AdlibHardwareVoice *voice = _voice; voice; voice = voice->next) {
		if (voice->modA.segment && voice->targetA.followsWheel)
			voice->modA.wheelDepth = value >> 2;
		if (voice->modB.segment && voice->targetB.followsWheel)
			voice->modB.wheelDepth = value >> 2;
	}
}

void AdlibPart::setVolume(byte value) {
	_owner->partSetVolume(this, value);
}

void AdlibPart::setPitchBendRange(byte range) {
	_pitchBendRange = range;
	_owner->repitchPart(this);
}

void AdlibPart::setDetune(byte value) {
	_detune = (int8)value;
	_owner->repitchPart(this);
}

void AdlibPart::setSustain(byte value) {
	_pedal = (value != 0);
	if (_pedal)
		return;
	for (AdlibHardwareVoice *voice = _voice; voice;) {
		// Fetched beforehand, as voiceOff() unlinks the voice and clears its next pointer.
		AdlibHardwareVoice *next = voice->next;
		if (voice->waitForPedal)
			_owner->voiceOff(voice);
		voice = next;
	}
}

void AdlibPart::allNotesOff() {
	// voiceOff() moves the head of the list on, which ends the loop. The pedal does not hold these
	// notes.
	while (_voice)
		_owner->voiceOff(_voice);
}

void AdlibPart::setCustomInstrument(uint32 type, const byte *instr) {
	// Other instrument types and null are ignored. instr must hold kAdlibInstrumentSize bytes,
	// which are copied, so the caller may reuse its buffer.
	if (type == MKTAG('A', 'D', 'L', ' ') && instr)
		memcpy(_instrument, instr, kAdlibInstrumentSize);
}

void AdlibPercussionChannel::init(MidiDriver_ADLIB *owner, byte channel) {
	// The base's programChange(0) lands in this class's empty override, so no program is loaded;
	// noteOn() supplies the instrument of each key.
	AdlibPart::init(owner, channel);
	// Drums give way first: at priority 0 they can displace only voices of parts that also have
	// priority 0.
	_priority = 0;
	// A part starts at volume 0, which would mute the drums outside legacy mode.
	_volume = 127;
}

void AdlibPercussionChannel::noteOn(byte note, byte velocity) {
	const byte row = note < 128 ? kPercussionKeyMap[note] : 255;
	if (row == 255) {
		debug(2, "No FM map for GM percussion key %d", (int)note);
		return;
	}
	_owner->partKeyOn(this, adlibPercussionInstruments[row], note, velocity);
}

// --- The driver ---

MidiDriver_ADLIB::MidiDriver_ADLIB(Audio::Mixer *mixer)
	: MidiDriver_Emulated(mixer), _legacyMode(false), _opl(0), _regCache(0), _tickAccumulator(0), _voiceIndex(0),
	  _tickIncrease(3433), _tickThreshold(16667) {
	memset(_pitchOffset, 0, sizeof(_pitchOffset));
	memset(_curNoteCode, 0, sizeof(_curNoteCode));
	memset(_voices, 0, sizeof(_voices));
	// Number 9 is left to percussion: part 8 is number 8, part 9 is number 10 and part 31 is
	// number 32.
	for (int i = 0; i < 32; ++i)
		_parts[i].init(this, (byte)(i + (i >= 9 ? 1 : 0)));
	_percussion.init(this, 9);
}

MidiDriver_ADLIB::~MidiDriver_ADLIB() {
	// The owner closes first; a driver deleted open still gives its chip
	// back, without touching the mixer.
	if (_isOpen) {
		free(_regCache);
		_regCache = 0;
		oplDestroy(_opl);
		_opl = 0;
	}
}

int MidiDriver_ADLIB::open() {
	if (_isOpen)
		return MERR_ALREADY_OPEN;
	// Without a mixer there is no output rate to synthesize at, nor a
	// channel to play in.
	if (!_mixer)
		return MERR_DEVICE_NOT_AVAILABLE;

	MidiDriver_Emulated::open();

	for (int i = 0; i < 9; ++i) {
		AdlibHardwareVoice &voice = _voices[i];
		voice.channel = (byte)i;
		voice.targetA.other = &voice.modB;
		voice.targetB.other = &voice.modA;
	}

	// The zeroed cache stands for the registers of a fresh chip, so the zero written to 0xBD below
	// is filtered out by adlibWrite().
	_regCache = (byte *)calloc(256, 1);
	_opl = createAdlibOPL(getRate());
	if (!_regCache || !_opl) {
		free(_regCache);
		_regCache = 0;
		if (_opl)
			oplDestroy(_opl);
		_opl = 0;
		_isOpen = false;
		return MERR_DEVICE_NOT_AVAILABLE;
	}

	// Bit 5 of register 0x01 makes the chip honour the waveform registers; without it every
	// operator plays a sine. Register 0xBD at 0 selects nine melodic channels instead of the
	// rhythm mode.
	adlibWrite(0x01, 0x20);
	adlibWrite(0x08, 0x40);
	adlibWrite(0xBD, 0x00);
	buildScaleTable();

	// Comes last, because from here on the mixer may pull samples, which needs the chip, the cache
	// and the table.
	startPlayback();
	return 0;
}

void MidiDriver_ADLIB::close() {
	if (!_isOpen)
		return;
	// The order matters: clearing the flag stops new notes, stopping playback ends the use of the
	// chip by the mixer, and voiceOff() still needs the cache and chip that are freed afterwards.
	_isOpen = false;
	stopPlayback();

	for (int i = 0; i < 9; ++i) {
		if (_voices[i].part)
			voiceOff(&_voices[i]);
	}

	free(_regCache);
	_regCache = 0;
	oplDestroy(_opl);
	_opl = 0;
}

void MidiDriver_ADLIB::send(uint32 b) {
	const byte channel = b & 0x0F;
	dispatch(channel == 9 ? (AdlibPart *)&_percussion : &_parts[channel], b);
}

void MidiDriver_ADLIB::dispatch(AdlibPart *part, uint32 b) {
	const byte cmd = b & 0xF0;
	const byte param1 = (b >> 8) & 0xFF;
	const byte param2 = (b >> 16) & 0xFF;

	switch (cmd) {
	case 0x80:
		part->noteOff(param1);
		break;
	case 0x90:
		part->noteOn(param1, param2);
		break;
	case 0xA0:
	case 0xD0:
		break;
	case 0xB0:
		part->controlChange(param1, param2);
		break;
	case 0xC0:
		part->programChange(param1);
		break;
	case 0xE0:
		// Joins two 7-bit halves and centres them: data bytes 0x00 and 0x40 give 0x2000, a bend of
		// 0.
		part->pitchBend((int16)((param1 | (param2 << 7)) - 0x2000));
		break;
	case 0xF0:
		warning("MidiDriver_ADLIB: Receiving SysEx command on a send() call");
		break;
	default:
		warning("MidiDriver_ADLIB: Unknown send() command 0x%02X", cmd);
		break;
	}
}

uint32 MidiDriver_ADLIB::property(int prop, uint32 param) {
	if (prop == PROP_LEGACY_ADLIB) {
		_legacyMode = (param != 0);
		// The ratio sets how many timer calls make one envelope tick: 3433 / 16667 is about one in
		// 4.9, the legacy 473 / 1000 about one in 2.1.
		_tickIncrease = _legacyMode ? 473 : 3433;
		_tickThreshold = _legacyMode ? 1000 : 16667;
		return 1;
	}
	return 0;
}

void MidiDriver_ADLIB::setPitchBendRange(byte channel, byte range) {
	if (channel >= 32)
		return;
	_parts[channel]._pitchBendRange = range;
	repitchPart(&_parts[channel]);
}

void MidiDriver_ADLIB::setCustomInstrument(byte channel, uint32 type, const byte *instr) {
	if (channel >= 32)
		return;
	_parts[channel].setCustomInstrument(type, instr);
}

MidiChannel *MidiDriver_ADLIB::allocateChannel() {
	for (int i = 0; i < 32; ++i) {
		if (!_parts[i]._allocated) {
			_parts[i]._allocated = true;
			return &_parts[i];
		}
	}
	return 0;
}

void MidiDriver_ADLIB::generateSamples(int16 *buf, int numFrames) {
	if (numFrames <= 0)
		return;
	// Leaves silence in the buffer when there is no chip.
	memset(buf, 0, sizeof(int16) * numFrames);
	if (_opl)
		oplGenerate(_opl, buf, numFrames);
}

void MidiDriver_ADLIB::adlibWrite(byte reg, byte value) {
	// Skips writes that change nothing, and every write while the driver is closed.
	if (!_regCache || _regCache[reg] == value)
		return;
	_regCache[reg] = value;
	oplWriteRegister(_opl, reg, value);
}

void MidiDriver_ADLIB::partKeyOn(AdlibPart *part, const byte *instr, byte note, byte velocity) {
	// A driver that is not open (never opened, its open refused, or closed
	// again) has no chip nor register cache to sound a note on: the note is
	// dropped, so that no voice is held by it when the driver opens. The
	// parts' settings still change and apply to notes played after open.
	if (!_isOpen)
		return;
	AdlibHardwareVoice *voice = allocateVoice(part->_priority);
	if (!voice)
		return;

	voice->part = part;
	// The channel now carries a new note, so volume changes of the part that used it before must
	// no longer mute it.
	voice->releasedFrom = 0;
	voice->prev = 0;
	// Inserting at the head keeps the newest note first; allocateVoice() relies on the oldest
	// being last.
	voice->next = part->_voice;
	if (part->_voice)
		part->_voice->prev = voice;
	part->_voice = voice;

	keyOn(voice, instr, note, velocity);
}

// Searches round robin from the voice after the last one taken, which gives released notes time to
// die away. If none is free, it takes the voice of the least important part whose priority does
// not exceed the caller's. It returns null, and the note is dropped, when no part qualifies or in
// legacy mode, which does not displace notes.
AdlibHardwareVoice *MidiDriver_ADLIB::allocateVoice(byte priority) {
	AdlibHardwareVoice *candidate = 0;
	for (int i = 0; i < 9; ++i) {
		if (++_voiceIndex >= 9)
			_voiceIndex = 0;
		AdlibHardwareVoice *voice = &_voices[_voiceIndex];
		if (!voice->part)
			return voice;
		// A voice without a next one is its part's oldest note. Lowering priority to each find
		// makes the search settle on the lowest.
		if (!voice->next && voice->part->_priority <= priority) {
			priority = voice->part->_priority;
			candidate = voice;
		}
	}
	if (_legacyMode || !candidate)
		return 0;
	voiceOff(candidate);
	return candidate;
}

// Level 40 at volume 64 looks up column 16: (40 * 17) >> 5 = 21, which the curve turns into 39.
byte MidiDriver_ADLIB::volumeLevel(byte level, byte volume) const {
	return kVolumeCurve[scaleLookup(level, volume >> 2)];
}

// The quietest level the chip knows still sounds (about -47 dB): a voice
// whose levels were scaled by a part volume of 0 is muted in the chip
// instead, so that music at volume 0 is silent. The registers keep the
// scaled levels, and the voice sounds again as soon as a volume arrives.
// Where the levels were written without the part volume (legacy key-on and
// envelopes), the voice is heard at those levels.
void MidiDriver_ADLIB::muteAtVolumeZero(AdlibHardwareVoice *voice, bool volumeApplied) {
	if (_opl)
		oplSetChannelMuted(_opl, voice->channel, volumeApplied && voice->part && voice->part->_volume == 0);
}

// Loads instr into the voice's channel and starts the note. partKeyOn() must have set voice->part,
// and the register cache must exist.
void MidiDriver_ADLIB::keyOn(AdlibHardwareVoice *voice, const byte *instr, byte note, byte velocity) {
	const int chan = voice->channel;
	assert(chan >= 0 && chan < 9);
	AdlibPart *part = voice->part;

	voice->waitForPedal = false;
	// With this bit set both operators are heard and both follow the volume. Otherwise the first
	// one shapes the tone of the second, and scaling it would change the timbre.
	voice->twoOperators = instr[10] & 1;
	voice->note = note;
	// A byte of 1 gives 63, which lasts four ticks of 17.
	voice->duration = (int16)(instr[29] * 63);

	if (!_legacyMode) {
		// The upper six bits of the waveform byte hold the velocity sensitivity. Base level 20,
		// velocity 100 and sensitivity 15 give 20 + ((50 * 16) >> 5) = 45.
		voice->level1 = (byte)MIN(63, (instr[1] & 0x3F) + scaleLookup(velocity >> 1, instr[4] >> 2));
		voice->level2 = (byte)MIN(63, (instr[6] & 0x3F) + scaleLookup(velocity >> 1, instr[9] >> 2));
	} else {
		// Legacy levels ignore velocity and volume; the register writes below then reproduce
		// instr[1] and instr[6] unchanged.
		voice->level1 = (byte)(63 - (instr[1] & 0x3F));
		voice->level2 = (byte)(63 - (instr[6] & 0x3F));
	}

	byte out1, out2;
	if (!_legacyMode) {
		out2 = volumeLevel(voice->level2, part->_volume);
		out1 = voice->twoOperators ? volumeLevel(voice->level1, part->_volume) : voice->level1;
	} else {
		out1 = voice->level1;
		out2 = voice->level2;
	}

	const byte m = kOperator1Offset[chan];
	const byte k = kOperator2Offset[chan];
	adlibWrite(0x20 + m, instr[0]);
	// Keeps the two key-scale bits and stores the level as attenuation: byte 0x80 with level 45
	// gives 0xBF - 45 = 0x92, whose low six bits are 18 = 63 - 45.
	adlibWrite(0x40 + m, (byte)((instr[1] | 0x3F) - out1));
	// The instrument data holds envelope rates and sustain levels inverted.
	adlibWrite(0x60 + m, (byte)~instr[2]);
	adlibWrite(0x80 + m, (byte)~instr[3]);
	adlibWrite(0xE0 + m, instr[4]);
	adlibWrite(0x20 + k, instr[5]);
	adlibWrite(0x40 + k, (byte)((instr[6] | 0x3F) - out2));
	adlibWrite(0x60 + k, (byte)~instr[7]);
	adlibWrite(0x80 + k, (byte)~instr[8]);
	adlibWrite(0xE0 + k, instr[9]);
	adlibWrite(0xC0 + chan, instr[10]);
	// Needed at each key-on, since the channel may still be muted from its last note.
	muteAtVolumeZero(voice, !_legacyMode);

	// Pitch in 1/128 semitones. A full downward bend of -0x2000 with range 2 gives -16384 >> 6 =
	// -256, two semitones.
	const int code = note * 128 + ((part->_pitchBend * part->_pitchBendRange) >> 6) + part->_detune;
	_curNoteCode[chan] = (uint16)code;
	_pitchOffset[chan] = 0;
	playNoteCode(chan, code);

	// Bit 7 switches an envelope on. Otherwise its segment must be cleared, or the envelope of the
	// voice's previous note would run on.
	if (instr[11] & 0x80)
		startModulator(voice, &voice->modA, &voice->targetA, instr[11], &instr[12]);
	else
		voice->modA.segment = 0;
	if (instr[20] & 0x80)
		startModulator(voice, &voice->modB, &voice->targetB, instr[20], &instr[21]);
	else
		voice->modB.segment = 0;
}

// Sets the channel's frequency and its key-on bit, so it must be called only for voices that
// should sound. Note 60 is code 7680: semitone 56, block 4, row 11, frequency number 171, and 0x30
// goes to register 0xB0 + channel.
void MidiDriver_ADLIB::playNoteCode(int channel, int code) {
	int semitone = (code >> 7) - 4;
	// A negative code stored in the unsigned _curNoteCode comes back as a huge one and ends up
	// here.
	if (semitone > 127)
		semitone = 0;
	int block = semitone / 12;
	if ((byte)block > 7)
		block = 7;
	// An octave fills rows 3 to 14, leaving three spare rows at each end for bends across a block
	// boundary.
	int row = semitone % 12 + 3;

	const byte old = _regCache[0xB0 + channel];
	if (old & 0x20) {
		// A note bending across a block boundary stays in its block.
		const int oldBlock = old & 0xDF;
		// Twelve rows up in the block below is the same pitch. A note in block 4 bent to block 5,
		// row 3, therefore plays at block 4, row 15.
		if (block * 4 > oldBlock && row <= 5) {
			row += 12;
			block--;
		} else if (block * 4 < oldBlock && row > 11) {
			row -= 12;
			block++;
		}
	}
	// Notes below the table's lowest semitone play at its first row.
	row = CLIP(row, 0, 17);

	adlibWrite(0xA0 + channel, kNoteFnumTable[row][(code >> 4) & 7]);
	adlibWrite(0xB0 + channel, (byte)((block * 4) | 0x20));
}

void MidiDriver_ADLIB::repitchPart(AdlibPart *part) {
	for (AdlibHardwareVoice *voice = part->_voice; voice; voice = voice->next) {
		const int chan = voice->channel;
		assert(chan >= 0 && chan < 9);
		const int code = voice->note * 128 + ((part->_pitchBend * part->_pitchBendRange) >> 6) + part->_detune;
		_curNoteCode[chan] = (uint16)code;
		// The note code is rebuilt from the key, and the envelope's shift is added on top so that
		// a bend does not cancel it.
		playNoteCode(chan, code + _pitchOffset[chan]);
	}
}

// Clears the key-on bit but keeps the block, so the note fades with its release at the right
// pitch. The voice then leaves its part's list and is free for allocation.
void MidiDriver_ADLIB::voiceOff(AdlibHardwareVoice *voice) {
	const int c = voice->channel;
	if (_regCache)
		adlibWrite(0xB0 + c, _regCache[0xB0 + c] & 0xDF);

	if (voice->prev)
		voice->prev->next = voice->next;
	else if (voice->part)
		voice->part->_voice = voice->next;
	if (voice->next)
		voice->next->prev = voice->prev;
	voice->next = voice->prev = 0;
	// Must be saved before part is cleared; partSetVolume() uses it to silence the fading note.
	voice->releasedFrom = voice->part;
	voice->part = 0;
}

void MidiDriver_ADLIB::partNoteOff(AdlibPart *part, byte note) {
	for (AdlibHardwareVoice *voice = part->_voice; voice;) {
		AdlibHardwareVoice *next = voice->next;
		if (voice->note == note) {
			if (part->_pedal)
				voice->waitForPedal = true;
			else
				voiceOff(voice);
		}
		voice = next;
	}
}

void MidiDriver_ADLIB::partSetVolume(AdlibPart *part, byte volume) {
	part->_volume = volume;
	for (AdlibHardwareVoice *voice = part->_voice; voice; voice = voice->next) {
		// Parameter 0 is the second operator's level and 13 the first's.
		setParam(voice->channel, 0, volumeLevel(voice->level2, volume));
		if (voice->twoOperators)
			setParam(voice->channel, 13, volumeLevel(voice->level1, volume));
		muteAtVolumeZero(voice, true);
	}
	// The part's released notes fall silent with it, at their own levels
	// otherwise.
	for (int i = 0; i < 9; ++i) {
		const AdlibHardwareVoice &voice = _voices[i];
		if (_opl && !voice.part && voice.releasedFrom == part)
			oplSetChannelMuted(_opl, voice.channel, volume == 0);
	}
}

// The row of kParamTable and the register offset that parameters 0-27 of a
// channel use; false for the pitch parameters and above.
static bool paramRegister(int channel, byte param, const AdlibParam *&row, byte &offset) {
	if (param <= 12) {
		row = &kParamTable[param];
		offset = kOperator2Offset[channel];
	} else if (param <= 25) {
		// The first operator has the same 13 parameters as the second, so both share the table
		// rows 0 to 12.
		row = &kParamTable[param - 13];
		offset = kOperator1Offset[channel];
	} else if (param <= 27) {
		row = &kParamTable[param - 13];
		offset = (byte)channel;
	} else {
		return false;
	}
	return true;
}

void MidiDriver_ADLIB::setParam(int channel, byte param, int value) {
	assert(channel >= 0 && channel < 9);

	const AdlibParam *row;
	byte offset;
	if (!paramRegister(channel, param, row, offset)) {
		if (param == 28 || param == 29) {
			// The two pitch parameters differ in their neutral value, 15 or 383. One unit is
			// 16/128, an eighth of a semitone.
			_pitchOffset[channel] = (int16)((value - (param == 28 ? 15 : 383)) * 16);
			playNoteCode(channel, _curNoteCode[channel] + _pitchOffset[channel]);
		}
		return;
	}

	if (row->inverted)
		value = row->inverted - value;
	const byte reg = row->base + offset;
	// The neighbouring fields come from the cache, as the chip's registers cannot be read back.
	// Level 45 is stored as 18, with the key-scale bits above it untouched.
	adlibWrite(reg, (byte)((_regCache[reg] & ~row->mask) | ((value & 0xFF) << row->shift)));
}

// Reverses setParam(). The pitch parameters report their neutral values, so an envelope on them
// starts from the unshifted note.
int MidiDriver_ADLIB::getParam(int channel, byte param) const {
	const AdlibParam *row;
	byte offset;
	if (!paramRegister(channel, param, row, offset))
		return param == 28 ? 15 : (param == 29 ? 383 : 0);

	int value = (_regCache[row->base + offset] & row->mask) >> row->shift;
	if (row->inverted)
		value = (row->inverted - value) & 0xFF;
	return value;
}

// Sets up one envelope from its flags and the eight bytes at params: life, then step and target
// codes for four segments, with no target for the third. The voice's levels and registers must be
// loaded first, as the start value is taken from them.
void MidiDriver_ADLIB::startModulator(AdlibHardwareVoice *voice, AdlibModulator *mod, AdlibModulatorTarget *target,
                                      byte flags, const byte *params) {
	target->offset = 0;
	target->followsWheel = flags & 0x40;
	target->retrigger = flags & 0x10;
	target->param = kSelectorParam[flags & 0x0F];
	mod->loop = flags & 0x20;
	mod->maximum = kSelectorMaximum[flags & 0x0F];
	mod->stepColumn = 31;
	mod->wheelDepth = target->followsWheel ? (int8)(voice->part->_modWheel >> 2) : 31;

	switch (target->param) {
	case 0:
		mod->startValue = voice->level2;
		break;
	case 13:
		mod->startValue = voice->level1;
		break;
	case 30:
		// Outside legacy mode, starting at the middle of 0..62 limits the offset to -31..31, the
		// range of a depth. The other envelope's depth stays at 0 until this one moves it.
		mod->startValue = 31;
		target->other->wheelDepth = 0;
		break;
	case 31:
		mod->startValue = 0;
		target->other->stepColumn = 0;
		break;
	default:
		mod->startValue = (int16)getParam(voice->channel, target->param);
		break;
	}

	mod->segment = 1;
	// Legacy envelopes work on absolute values, so the wheel depth scales the whole value and not
	// just its distance from the start.
	if (_legacyMode) {
		mod->currentValue = mod->startValue;
		mod->startValue = 0;
	} else {
		mod->currentValue = 0;
	}
	// Any other wheel depth differs from this, so the first step recomputes the output.
	mod->lastWheelDepth = 31;
	mod->count = (int16)(params[0] * 63);
	mod->stepCodes[0] = params[1];
	mod->stepCodes[1] = params[3];
	mod->stepCodes[2] = params[5];
	mod->stepCodes[3] = params[6];
	mod->targetCodes[0] = params[2];
	mod->targetCodes[1] = params[4];
	mod->targetCodes[2] = 0;
	mod->targetCodes[3] = params[7];
	setupSegment(mod);
}

// Prepares the current segment: its length in steps, and the increments that lead from the current
// value to the goal.
void MidiDriver_ADLIB::setupSegment(AdlibModulator *mod) {
	const int k = mod->segment - 1;
	const byte code = mod->stepCodes[k];
	int steps = kStepCountTable[MIN<int>(31, scaleLookup(code & 0x7F, mod->stepColumn))];
	if (code & 0x80)
		steps = adlibRandom(steps);
	// A random length can come out as 0, which would divide by zero below.
	if (steps == 0)
		steps = 1;
	mod->stepMaximum = mod->stepsLeft = (uint16)steps;

	int change = 0;
	// Segment 3 holds the value, so its change stays 0.
	if (mod->segment != 3) {
		const byte target = mod->targetCodes[k];
		// Target code 47 with a maximum of 63 means 47 - 31 = 16, a delta of (63 * 17) >> 5 = 33.
		int delta = adlibScale(mod->maximum, CLIP((target & 0x7F) - 31, -31, 31));
		if (target & 0x80)
			delta = adlibRandom(delta);
		int goal;
		// Keeps the start value plus the goal within 0..maximum: from 50, a delta of 33 is cut to
		// 13.
		if (delta + mod->startValue > mod->maximum)
			goal = mod->maximum - mod->startValue;
		else if (delta + mod->startValue < 0)
			goal = -mod->startValue;
		else
			goal = delta;
		change = goal - mod->currentValue;
	}

	mod->wholeStep = (int16)(change / steps);
	if (change < 0) {
		mod->direction = -1;
		mod->fraction = (uint16)((-change) % steps);
	} else {
		mod->direction = 1;
		mod->fraction = (uint16)(change % steps);
	}
	mod->fractionCounter = 0;
}

// Advances the envelope by one tick. Bit 0 of the result says that the offset changed, bit 1 that
// the loop began again; 0 leaves the registers alone.
byte MidiDriver_ADLIB::stepModulator(AdlibModulator *mod, AdlibModulatorTarget *target) {
	if (mod->count) {
		mod->count -= 17;
		if (mod->count <= 0) {
			// The life is over; the parameter keeps its last value.
			mod->segment = 0;
			return 0;
		}
	}

	int value = mod->currentValue + mod->wholeStep;
	mod->fractionCounter += mod->fraction;
	if (mod->fractionCounter >= mod->stepMaximum) {
		mod->fractionCounter -= mod->stepMaximum;
		value += mod->direction;
	}

	byte result = 0;
	if (value != mod->currentValue || mod->wheelDepth != mod->lastWheelDepth) {
		mod->currentValue = (int16)value;
		mod->lastWheelDepth = mod->wheelDepth;
		const int offset = adlibScale(value, mod->wheelDepth);
		if (offset != target->offset) {
			target->offset = (int16)offset;
			result |= 1;
		}
	}

	if (--mod->stepsLeft == 0) {
		if (++mod->segment > 4) {
			if (mod->loop) {
				// The loop goes on from the value reached, without jumping back to the start.
				mod->segment = 1;
				result |= 2;
				setupSegment(mod);
			} else {
				mod->segment = 0;
			}
		} else {
			setupSegment(mod);
		}
	}
	return result;
}

void MidiDriver_ADLIB::applyModulator(AdlibHardwareVoice *voice, AdlibModulator *mod, AdlibModulatorTarget *target,
                                      byte result) {
	const int c = voice->channel;
	if (result & 1) {
		const int value = mod->startValue + target->offset;
		switch (target->param) {
		case 0:
			// Stored back, so that a later volume change scales the level the envelope has
			// reached.
			voice->level2 = (byte)value;
			setParam(c, 0, _legacyMode ? voice->level2 : volumeLevel(voice->level2, voice->part->_volume));
			muteAtVolumeZero(voice, !_legacyMode);
			break;
		case 13:
			voice->level1 = (byte)value;
			setParam(c, 13, (voice->twoOperators && !_legacyMode) ? volumeLevel(voice->level1, voice->part->_volume)
			                                                       : voice->level1);
			// When the first operator merely shapes the tone, its level is not scaled by the
			// volume and the mute state does not depend on it.
			if (voice->twoOperators)
				muteAtVolumeZero(voice, !_legacyMode);
			break;
		case 30:
			// Depth and speed take the bare offset; startValue served only to bound it.
			target->other->wheelDepth = (int8)target->offset;
			break;
		case 31:
			target->other->stepColumn = (int8)target->offset;
			break;
		default:
			setParam(c, target->param, value);
			break;
		}
	}
	if ((result & 2) && target->retrigger) {
		// Clearing and setting the key bit restarts the chip's own envelope. The two values
		// differ, so both writes pass the cache.
		adlibWrite(0xB0 + c, _regCache[0xB0 + c] & ~0x20);
		adlibWrite(0xB0 + c, _regCache[0xB0 + c] | 0x20);
	}
}

void MidiDriver_ADLIB::onTimer() {
	if (!_regCache)
		return;
	// The remainder is carried over, so the tick rate holds on average: five calls make 17165, one
	// tick with 498 left.
	_tickAccumulator += _tickIncrease;
	while (_tickAccumulator >= _tickThreshold) {
		_tickAccumulator -= _tickThreshold;
		for (int i = 0; i < 9; ++i) {
			AdlibHardwareVoice *voice = &_voices[i];
			if (!voice->part)
				continue;
			if (voice->duration) {
				voice->duration -= 17;
				if (voice->duration <= 0) {
					voiceOff(voice);
					return;
				}
			}
			// The first envelope runs before the second, so a depth it sets for the second counts
			// in the same tick.
			if (voice->modA.segment)
				applyModulator(voice, &voice->modA, &voice->targetA, stepModulator(&voice->modA, &voice->targetA));
			if (voice->modB.segment)
				applyModulator(voice, &voice->modB, &voice->targetB, stepModulator(&voice->modB, &voice->targetB));
		}
	}
}

// The driver is returned closed; a null mixer is refused later, by open().
MidiDriver *createAdlibMidiDriver(Audio::Mixer *mixer) {
	return new MidiDriver_ADLIB(mixer);
}
