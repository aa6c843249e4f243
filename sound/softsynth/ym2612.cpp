/*
 * Turns MIDI messages into four-operator FM sound. send() and sysEx() act on one of sixteen
 * channels; a channel keeps a linked list of voices, and each voice routes its four operators
 * through one of eight algorithms. When the mixer pulls audio, generateSamples() has the voices
 * add into one mono 32-bit accumulator, then scales that sum to 16 bits and writes it to both
 * stereo samples. The operators read lookup tables shared by all drivers, which must be built
 * before any voice gets a note or a pitch.
 */
#include "sound/softsynth/ym2612.h"

#include "common/debug.h"
#include "common/util.h"
#include "sound/mixer.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Level scale of the operators: 0 is full output, 2^15 one total-level step,
// 2^18 halves the amplitude, and 0x3F8000 (127 steps) is silence.
static const int32 kSilentLevel = 0x3F8000;

static int32 *s_sineTable = 0;          // 2048
static int32 *s_powTable = 0;           // 1025
static int32 *s_frequencyTable = 0;     // 120: Hz * 256 of MIDI notes 0..119
static int32 *s_keyScaleTable = 0;      // 8192
static int32 *s_attackCurve = 0;        // 1024
static int s_tableUsers = 0;

// Counted, so that drivers alive at the same time share the tables.
void ym2612BuildTables() {
	if (s_tableUsers++ > 0)
		return;

	// One full sine cycle with a peak of 65535; the power-of-two length lets the render loop wrap
	// an index with a mask.
	s_sineTable = new int32[2048];
	for (int i = 0; i < 2048; ++i)
		s_sineTable[i] = (int32)(sin(M_PI * (2.0 * i * pow(2.0, -11))) * 65535.0);

	// 2^((i - 512) / 512) in 16.16 fixed point: 32768 at 0, 65536 at 512, 131072 at 1024. Rates
	// step through it in quarter octaves (128 entries), levels in single entries.
	s_powTable = new int32[1025];
	for (int i = 0; i <= 1024; ++i)
		s_powTable[i] = (int32)(pow(2.0, (i - 512) * pow(2.0, -9)) * 65536.0);

	// One octave of pitch numbers, doubled per octave. Note 69 is octave 5, entry 9: 1040 *
	// 55466.67 / 2^17 is about 440 Hz, stored times 256.
	static const int fnum[12] = {618, 655, 694, 735, 779, 825, 874, 926, 981, 1040, 1102, 1167};
	s_frequencyTable = new int32[120];
	for (int octave = 0; octave < 10; ++octave) {
		for (int i = 0; i < 12; ++i)
			s_frequencyTable[octave * 12 + i] =
				(int32)(fnum[i] * 55466.666666666664 * pow(2.0, octave - 22) * 256.0);
	}

	// Entry 0 is set apart because log(0) has no finite value. The others run from -1 at index 1
	// to 30 at the top.
	s_keyScaleTable = new int32[8192];
	s_keyScaleTable[0] = 0;
	for (int i = 1; i < 8192; ++i)
		s_keyScaleTable[i] = (int32)(log((double)i) / 9.03 * 32.0) - 1;

	// Falls steeply, then flattens: 32767 at entry 0, 27 at entry 1023. Shifted left by 7 when
	// used, it starts just beyond silence and ends close to full level.
	s_attackCurve = new int32[1024];
	for (int i = 0; i < 1024; ++i)
		s_attackCurve[i] = (int32)(1011000.0 / (i + 30.0)) - 933;
}

void ym2612FreeTables() {
	if (s_tableUsers <= 0 || --s_tableUsers > 0)
		return;
	delete[] s_sineTable;
	delete[] s_powTable;
	delete[] s_frequencyTable;
	delete[] s_keyScaleTable;
	delete[] s_attackCurve;
	s_sineTable = s_powTable = s_frequencyTable = s_keyScaleTable = s_attackCurve = 0;
}

// --- Operators ---

Ym2612Operator::Ym2612Operator(Ym2612Voice *owner)
	: _owner(owner), _state(kReady), _currentLevel(kSilentLevel), _frequency(0), _phase(0), _lastOutput(0),
	  _feedback(0), _multiple(1), _totalLevel(0), _keyScale(0), _velocity(0), _specifiedTotalLevel(127),
	  _specifiedAttackRate(0), _specifiedDecayRate(0), _specifiedSustainLevel(0), _specifiedSustainRate(0),
	  _specifiedReleaseRate(15), _tickCount(0), _attackTime(0), _decayRate(0), _sustainLevel(0), _sustainRate(0),
	  _releaseRate(0) {
}

// The record interleaves the operators, so one operator's bytes lie four apart. The rates stored
// here take effect at the next setFrequency(), which derives the per-sample steps from them.
void Ym2612Operator::loadInstrument(const byte *data) {
	_multiple = data[8] & 15;
	_specifiedTotalLevel = data[12] & 127;
	_keyScale = data[16] >> 6;
	_specifiedAttackRate = data[16] & 31;
	_specifiedDecayRate = data[20] & 31;
	_specifiedSustainRate = data[24] & 31;
	_specifiedSustainLevel = data[28] >> 4;
	_specifiedReleaseRate = data[28] & 15;
	_state = kReady;
	setVelocity(_velocity);
}

void Ym2612Operator::setVelocity(int velocity) {
	// Data bytes past 127 would push the level above full output.
	_velocity = MIN(velocity, 127);
	velocity = _velocity;
	// Four velocity steps weigh as much as one total-level step. Total level 20 at velocity 100
	// gives 20 * 32768 + 27 * 8192 = 876544, about 3.3 halvings. A negative velocity is valid and
	// attenuates further.
	_totalLevel = (_specifiedTotalLevel << 15) + (127 - velocity) * (1 << 13);
	_sustainLevel = _specifiedSustainLevel << 17;
}

void Ym2612Operator::keyOn() {
	_state = kAttacking;
	_currentLevel = kSilentLevel;
	_phase = 0;
	_tickCount = 0;
}

// A ready operator stays ready, since releasing it would start it rendering again. Otherwise the
// release ramp starts from the level reached so far.
void Ym2612Operator::keyOff() {
	if (_state != kReady)
		_state = kReleasing;
}

// The level increase per sample of a decay, sustain or release rate index.
static int32 levelRate(int e, int rate) {
	// Four index steps double the speed. At 44100 Hz, index 40 gives 32768 * 16384 / 31 / 44100 =
	// 392 per sample, so silence is about 10600 samples away. Index 0 gives 16912 / 44100, which
	// truncates to 0 and holds the level.
	return (int32)((int64)(s_powTable[(e & 3) * 128] * (double)(16 << (e >> 2)) / 31.0) / rate);
}

// Takes the frequency as Hz * 2^18 and derives the phase step and all envelope speeds from it, so
// it must run again whenever the pitch, the output rate or the instrument changes.
void Ym2612Operator::setFrequency(int frequency) {
	const int r = MAX<int>(1, _owner->rate());
	// Dividing by about 2^18 makes the index roughly the pitch in Hz. Near 440 Hz k is 20; key
	// scale 0 then adds 20 >> 3 = 2 to a rate index, key scale 3 adds all 20.
	const int k = s_keyScaleTable[CLIP(frequency / 262205, 0, 8191)];
	const int keyShift = 3 - _keyScale;

	// A cycle is 2^18 phase units, so this is the advance per sample: about 2615 for 440 Hz at
	// 44100 Hz.
	_frequency = frequency / r;

	int d = 63;
	if (_specifiedAttackRate)
		d = 63 - MIN(63, 2 * _specifiedAttackRate + (k >> keyShift));
	const int32 a = (int32)(s_powTable[(d & 3) * 128] * pow(2.0, d >> 2) * 41.0 * pow(2.0, -20) *
	                        (127 - _specifiedTotalLevel) / 127.0);
	// a is 0 at total level 127, which must not reach the division. The divisor is 64 bits wide
	// because a slow attack times the output rate can exceed 32 bits.
	if (a > 0) {
		const int64 divisor = (int64)r * a;
		_attackTime = (int32)(0x400000 / divisor);
	} else {
		_attackTime = a;
	}

	int e = 0;
	if (_specifiedDecayRate)
		e = MIN(63, 2 * _specifiedDecayRate + (k >> keyShift));
	_decayRate = levelRate(e, r);

	e = 0;
	if (_specifiedSustainRate)
		e = MIN(63, 2 * _specifiedSustainRate + (k >> keyShift));
	_sustainRate = levelRate(e, r);

	e = 0;
	if (_specifiedReleaseRate)
		e = MIN(63, 4 * _specifiedReleaseRate + 2 + (k >> keyShift));
	_releaseRate = levelRate(e, r);
}

// Adds to the output instead of overwriting it, which lets operators share a buffer. Sample i of
// the input is read before sample i of the output is written, so both may be the same buffer.
void Ym2612Operator::render(const int32 *phaseInput, int32 *outputAccumulator, int n) {
	if (_state == kReady)
		return;
	// With a step of 0 the attack index would never advance, so the operator goes straight to full
	// level and decays from there.
	if (_state == kAttacking && _attackTime <= 0) {
		_currentLevel = 0;
		_state = kDecaying;
	}

	const uint32 step = (uint32)(_multiple > 0 ? _frequency * _multiple : _frequency / 2);
	int32 level = _currentLevel + _totalLevel;
	int32 out = _lastOutput;

	for (int i = 0; i < n; ++i) {
		switch (_state) {
		case kAttacking: {
			++_tickCount;
			// The curve position is the samples since key-on times the step: with a step of 4 the
			// attack ends at sample 256.
			const int64 index = (int64)_tickCount * _attackTime;
			if (index < 1024) {
				level = _totalLevel + (s_attackCurve[index] << 7);
			} else {
				level = _totalLevel;
				_state = kDecaying;
			}
			break;
		}
		case kDecaying: {
			const int32 target = _sustainLevel + _totalLevel;
			level += _decayRate;
			if (level >= target) {
				level = target;
				_state = kSustaining;
			}
			break;
		}
		// Both states ramp towards silence and differ in speed alone; a sustain step of 0 holds
		// the note until key-off.
		case kSustaining:
		case kReleasing: {
			const int32 target = _totalLevel + kSilentLevel;
			level += (_state == kSustaining) ? _sustainRate : _releaseRate;
			if (level >= target) {
				level = target;
				_state = kReady;
			}
			break;
		}
		// _currentLevel is left stale here, which does no harm: keyOn() is the way out of kReady
		// and resets it.
		default:
			// Fell silent during this block: the rest renders nothing.
			return;
		}

		if (level >= kSilentLevel) {
			out = 0;
		} else {
			// A modulator peaks near 32700, so a quarter of it shifts the phase by up to about
			// four cycles of 2048 steps. Feedback 7 adds up to about one cycle of the operator's
			// own previous output.
			int32 modulation = phaseInput[i] >> 2;
			if (_feedback)
				modulation += out * (1 << (_feedback - 1)) / 1024;
			const int index = (modulation + (int32)(_phase >> 7)) & 2047;
			// Whole halvings are done by the shift, the fraction by the power table. Level 393216
			// is 1.5 halvings: shift by 1, then entry 255, about 0.706, for 0.353 in total.
			const int32 s = s_sineTable[index] >> (level >> 18);
			const int32 g = s_powTable[511 - ((level >> 9) & 511)];
			// Both factors are reduced first so that their product fits in 32 bits.
			out = ((s >> 4) * (g >> 3)) / 1024;
			_phase = (_phase + step) & 0x3FFFF;
		}
		outputAccumulator[i] += out;
	}

	// Stored without the total level, so a velocity or volume change between blocks alters the
	// loudness and leaves the envelope position alone.
	_currentLevel = level - _totalLevel;
	_lastOutput = out;
}

// --- Voices ---

// Which operators of each algorithm are carriers (take velocity and volume).
static const byte kCarriers[8][4] = {
	{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
	{0, 1, 0, 1}, {0, 1, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}
};

Ym2612Voice::Ym2612Voice()
	: _next(0), _rate(0), _velocity(0), _volume(127), _note(40), _pitchOffset(8192), _frequency(440), _algorithm(7),
	  _buffer(0), _bufferLength(0) {
	for (int i = 0; i < 4; ++i)
		_operators[i] = new Ym2612Operator(this);
}

Ym2612Voice::~Ym2612Voice() {
	for (int i = 0; i < 4; ++i)
		delete _operators[i];
	delete[] _buffer;
}

void Ym2612Voice::setInstrument(const byte *instrument) {
	// Byte 32 holds the algorithm in bits 0-2 and the feedback of operator 0 in bits 3-5: 0x3C
	// means algorithm 4, feedback 7.
	_algorithm = instrument[32] & 7;
	_operators[0]->setFeedback((instrument[32] >> 3) & 7);
	_operators[1]->setFeedback(0);
	_operators[2]->setFeedback(0);
	_operators[3]->setFeedback(0);
	// The record keeps the chip's slot order: operators 0, 2, 1, 3.
	_operators[0]->loadInstrument(instrument + 0);
	_operators[1]->loadInstrument(instrument + 2);
	_operators[2]->loadInstrument(instrument + 1);
	_operators[3]->loadInstrument(instrument + 3);
}

void Ym2612Voice::noteOn(int note, int velocity) {
	_note = note;
	applyVelocity(velocity);
	recalculateFrequency();
	for (int i = 0; i < 4; ++i)
		_operators[i]->keyOn();
}

bool Ym2612Voice::noteOff(int note) {
	if (_note != note)
		return false;
	for (int i = 0; i < 4; ++i)
		_operators[i]->keyOff();
	return true;
}

void Ym2612Voice::setPitchOffset(int offset) {
	_pitchOffset = offset;
	recalculateFrequency();
}

void Ym2612Voice::setVolume(int volume) {
	_volume = volume;
	applyVelocity(_velocity);
}

void Ym2612Voice::applyVelocity(int velocity) {
	_velocity = velocity;
	// 508 is 4 * 127, so full volume leaves the velocity unchanged. Velocity 100 at volume 100
	// becomes -8. Modulators stay at 127, which keeps the timbre independent of velocity and
	// volume.
	for (int i = 0; i < 4; ++i)
		_operators[i]->setVelocity(kCarriers[_algorithm][i] ? velocity + 4 * _volume - 508 : 127);
}

void Ym2612Voice::recalculateFrequency() {
	// The table holds notes 0..119; higher notes play as the top note.
	const int n = CLIP(_note, 0, 119);
	// Position within the octave on a linear scale, 8192 at its first note and 16384 an octave up;
	// note 69 gives 13785. A full pitch bend of 8192 therefore moves a note by one octave.
	const int x = (int)(s_frequencyTable[n] * 8192.0 / s_frequencyTable[n - n % 12]);
	int f = x + _pitchOffset - 8192;
	int octave = n / 12;
	if (f < 8192) {
		f += 8192;
		octave--;
	}
	if (f >= 16384) {
		f -= 8192;
		octave++;
	}
	// Octaves past the table's ends double or halve its outermost base.
	const int tableOctave = CLIP(octave, 0, 9);
	const double base = s_frequencyTable[12 * tableOctave] * pow(2.0, octave - tableOctave);
	// Note 119 is already near 7900 Hz, and an upward bend would pass the 32-bit limit, which lies
	// just under 8192 Hz.
	_frequency = (int)MIN(base * f * 0.125, 2147483647.0);
	for (int i = 0; i < 4; ++i)
		_operators[i]->setFrequency(_frequency);
}

void Ym2612Voice::render(int32 *output, int n) {
	// Velocity 0 mutes the voice at once, without a release phase.
	if (_velocity == 0 || n <= 0)
		return;

	if (n > _bufferLength) {
		delete[] _buffer;
		_buffer = new int32[2 * n];
		_bufferLength = n;
	}
	// Operators accumulate, so both halves must start at zero. A half not yet written also serves
	// as the silent phase input of an unmodulated operator.
	memset(_buffer, 0, sizeof(int32) * 2 * n);
	int32 *a = _buffer;
	int32 *b = _buffer + n;
	Ym2612Operator **op = _operators;

	switch (_algorithm) {
	// A chain, 0 into 1 into 2 into 3. b is cleared midway, or operator 0 would also modulate
	// operator 3.
	case 0:
		op[0]->render(a, b, n);
		op[1]->render(b, a, n);
		memset(b, 0, sizeof(int32) * n);
		op[2]->render(a, b, n);
		op[3]->render(b, output, n);
		break;
	// Operators 0 and 1 are summed to modulate 2, which modulates 3.
	case 1:
		op[0]->render(a, b, n);
		op[1]->render(a, b, n);
		op[2]->render(b, a, n);
		op[3]->render(a, output, n);
		break;
	// Operator 0 and the pair 1 into 2 are summed to modulate 3; clearing b gives operator 0 a
	// silent input.
	case 2:
		op[1]->render(a, b, n);
		op[2]->render(b, a, n);
		memset(b, 0, sizeof(int32) * n);
		op[0]->render(b, a, n);
		op[3]->render(a, output, n);
		break;
	// The pair 0 into 1 and a free operator 2 are summed to modulate 3.
	case 3:
		op[0]->render(a, b, n);
		op[1]->render(b, a, n);
		memset(b, 0, sizeof(int32) * n);
		op[2]->render(b, a, n);
		op[3]->render(a, output, n);
		break;
	// Two separate pairs, 0 into 1 and 2 into 3; a is still silent when operator 2 reads it.
	case 4:
		op[0]->render(a, b, n);
		op[1]->render(b, output, n);
		op[2]->render(a, a, n);
		op[3]->render(a, output, n);
		break;
	// Operator 0 modulates the three others, which all sound.
	case 5:
		op[0]->render(a, b, n);
		op[1]->render(b, output, n);
		op[2]->render(b, output, n);
		op[3]->render(b, output, n);
		break;
	case 6:
		op[0]->render(a, b, n);
		op[1]->render(b, output, n);
		op[2]->render(a, output, n);
		op[3]->render(a, output, n);
		break;
	default:
		for (int i = 0; i < 4; ++i)
			op[i]->render(a, output, n);
		break;
	}
}

// --- Channels ---

MidiChannel_YM2612::~MidiChannel_YM2612() {
	removeAllVoices();
}

void MidiChannel_YM2612::removeAllVoices() {
	while (_voices) {
		Ym2612Voice *next = _voices->_next;
		delete _voices;
		_voices = next;
	}
	_cursor = 0;
}

// Adds a voice instead of replacing one, so the number of instruments loaded sets the channel's
// polyphony. The new voice starts at full volume and centred pitch, whatever the channel received
// before.
void MidiChannel_YM2612::setCustomInstrument(uint32 type, const byte *instr) {
	if (type != MidiDriver_YM2612::EUP_INSTRUMENT || !instr)
		return;
	Ym2612Voice *voice = new Ym2612Voice();
	voice->setRate(_rate);
	voice->_next = _voices;
	_voices = voice;
	voice->setInstrument(instr);
}

// Voices are taken in turn: _cursor names the next one, and null wraps to the head of the list. A
// voice still sounding is simply restarted.
void MidiChannel_YM2612::noteOn(byte note, byte velocity) {
	if (!_voices)
		return;
	Ym2612Voice *voice = _cursor ? _cursor : _voices;
	voice->noteOn(note, velocity);
	_cursor = voice->_next;
}

void MidiChannel_YM2612::noteOff(byte note) {
	if (!_voices)
		return;
	if (_cursor == _voices)
		_cursor = 0;
	// The search starts at the voice next in turn and goes once round the list. The voice released
	// becomes the next to be reused.
	Ym2612Voice *start = _cursor ? _cursor : _voices;
	Ym2612Voice *voice = start;
	do {
		if (voice->noteOff(note)) {
			_cursor = voice;
			return;
		}
		voice = voice->_next ? voice->_next : _voices;
	} while (voice != start);
}

void MidiChannel_YM2612::pitchBend(int16 bend) {
	for (Ym2612Voice *voice = _voices; voice; voice = voice->_next)
		voice->setPitchOffset(bend + 8192);
}

void MidiChannel_YM2612::controlChange(byte control, byte value) {
	// The reset controller deletes the voices, so the channel stays silent until an instrument is
	// loaded again.
	if (control == 121) {
		removeAllVoices();
		return;
	}
	for (Ym2612Voice *voice = _voices; voice; voice = voice->_next) {
		if (control == 7)
			voice->setVolume(value);
		else if (control == 123)
			voice->releaseCurrentNote();
	}
}

void MidiChannel_YM2612::render(int32 *output, int n) {
	for (Ym2612Voice *voice = _voices; voice; voice = voice->_next)
		voice->render(output, n);
}

// --- The driver ---

MidiDriver_YM2612::MidiDriver_YM2612(Audio::Mixer *mixer)
	: MidiDriver_Emulated(mixer), _outputVolume(256), _accumulator(0), _accumulatorLength(0) {
	ym2612BuildTables();
	const uint16 rate = (uint16)getRate();
	for (int i = 0; i < 16; ++i) {
		_channels[i] = new MidiChannel_YM2612();
		_channels[i]->setRate(rate);
	}
}

// Playback is not stopped here, so close() must come first, or the mixer would pull from deleted
// channels.
MidiDriver_YM2612::~MidiDriver_YM2612() {
	for (int i = 0; i < 16; ++i)
		delete _channels[i];
	delete[] _accumulator;
	ym2612FreeTables();
}

int MidiDriver_YM2612::open() {
	if (_isOpen)
		return MERR_ALREADY_OPEN;
	if (!_mixer)
		return MERR_DEVICE_NOT_AVAILABLE;
	// The base sets the tick length, which must be known before the mixer can make its first pull.
	MidiDriver_Emulated::open();
	startPlayback();
	return 0;
}

void MidiDriver_YM2612::close() {
	if (!_isOpen)
		return;
	_isOpen = false;
	stopPlayback();
}

// The status byte is lowest, then the two data bytes: 0x643C90 is note-on, channel 0, note 60,
// velocity 100.
void MidiDriver_YM2612::send(uint32 b) {
	MidiChannel_YM2612 *channel = _channels[b & 0x0F];
	const byte cmd = b & 0xF0;
	const byte param1 = (b >> 8) & 0xFF;
	const byte param2 = (b >> 16) & 0xFF;

	switch (cmd) {
	case 0x80:
		channel->noteOff(param1);
		break;
	case 0x90:
		channel->noteOn(param1, param2);
		break;
	case 0xA0:
	case 0xD0:
		break;
	case 0xB0:
		channel->controlChange(param1, param2);
		break;
	case 0xC0:
		channel->programChange(param1);
		break;
	case 0xE0:
		// The two 7-bit halves arrive low first; 0x2000 is the centre and becomes 0.
		channel->pitchBend((int16)((param1 | (param2 << 7)) - 0x2000));
		break;
	case 0xF0:
		warning("MidiDriver_YM2612: Receiving SysEx command on a send() call");
		break;
	default:
		warning("MidiDriver_YM2612: Unknown send() command 0x%02X", cmd);
		break;
	}
}

void MidiDriver_YM2612::sysEx(const byte *msg, uint16 length) {
	if (length < 2 || msg[0] != 0x7C || msg[1] > 15)
		return;
	// The instrument must be all there: a short message would be read past
	// its end.
	if (length < 2 + kInstrumentSize) {
		warning("MidiDriver_YM2612: instrument message of %d bytes is too short", (int)length);
		return;
	}
	_channels[msg[1]]->setCustomInstrument(EUP_INSTRUMENT, msg + 2);
}

void MidiDriver_YM2612::setCustomInstrument(byte channel, uint32 type, const byte *instr) {
	if (channel > 15)
		return;
	_channels[channel]->setCustomInstrument(type, instr);
}

void MidiDriver_YM2612::generateSamples(int16 *buf, int numFrames) {
	if (numFrames <= 0)
		return;
	if (numFrames > _accumulatorLength) {
		delete[] _accumulator;
		_accumulator = new int32[numFrames];
		_accumulatorLength = numFrames;
	}
	int32 *accumulator = _accumulator;
	memset(accumulator, 0, sizeof(int32) * numFrames);
	for (int i = 0; i < 16; ++i)
		_channels[i]->render(accumulator, numFrames);

	for (int i = 0; i < numFrames; ++i) {
		// At volume 256 this divides by 4, so four carriers near 32700 still fit in 16 bits.
		// Unsigned arithmetic keeps the product of a negative sum well defined, and the upper half
		// is the signed sample.
		const uint32 scaled = (uint32)_outputVolume * (uint32)accumulator[i] * 64u;
		const int16 sample = (int16)(scaled >> 16);
		buf[2 * i] = sample;
		buf[2 * i + 1] = sample;
	}
}

MidiDriver *createYM2612MidiDriver(Audio::Mixer *mixer) {
	return new MidiDriver_YM2612(mixer);
}
