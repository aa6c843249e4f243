/*
 * Plays the FM-Towns music, from CD or through a software synthesizer, and sampled sound effects.
 * For synthesized music SoundTowns unpacks a track into _trackBuffer, maps its channels to voices
 * and starts a MidiParser_EuD, which turns the track's own events into MIDI ones. The timer drives
 * the parser, whose events go through SoundTowns::send() to FMT_EuphonyDriver and on to its six FM
 * and eight wave voices; the mixer pulls the sum through generateSamples(). init() must load the
 * instruments before a track can sound as intended. Effects bypass the synthesizer: decodeEffect()
 * unpacks one and the mixer plays it as a plain stream.
 */
#include "engines/kyra/sound_towns.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/mutex.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"

#include <cmath>
#include "engines/kyra/staticres.h"
#include "sound/audiocd.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"
#include "sound/softsynth/ym2612.h"

#include <stdlib.h>
#include <string.h>

namespace Kyra {

namespace {

// Ten octaves of twelve notes, indexed by note number. phaseStep() uses these as ratios, so their
// absolute pitch cancels out: entry 72 over entry 60 is 264 / 132 = 2, an octave.
const float kNoteFrequencies[120] = {
	4.13f, 4.40f, 4.64f, 4.95f, 5.16f, 5.50f, 5.80f, 6.19f, 6.60f, 6.86f, 7.43f, 7.73f,
	8.25f, 8.80f, 9.28f, 9.90f, 10.31f, 11.00f, 11.60f, 12.38f, 13.20f, 13.75f, 14.85f, 15.47f,
	16.50f, 17.60f, 18.56f, 19.80f, 20.63f, 22.00f, 23.21f, 24.75f, 26.40f, 27.50f, 29.70f, 30.94f,
	33.00f, 35.20f, 37.16f, 39.60f, 41.25f, 44.00f, 46.41f, 49.50f, 52.80f, 55.00f, 59.40f, 61.88f,
	66.00f, 70.40f, 74.25f, 79.20f, 82.50f, 88.00f, 92.83f, 99.00f, 105.60f, 110.00f, 118.80f, 123.75f,
	132.00f, 140.80f, 148.50f, 158.40f, 165.00f, 176.00f, 185.65f, 198.00f, 211.20f, 220.00f, 237.60f, 247.50f,
	264.00f, 281.60f, 297.00f, 316.80f, 330.00f, 352.00f, 371.30f, 396.00f, 422.40f, 440.00f, 475.20f, 495.00f,
	528.00f, 563.20f, 594.00f, 633.60f, 660.00f, 704.00f, 742.60f, 792.00f, 844.80f, 880.00f, 950.40f, 990.00f,
	1056.00f, 1126.40f, 1188.00f, 1267.20f, 1320.00f, 1408.00f, 1485.20f, 1584.00f, 1689.60f, 1760.00f, 1900.80f, 1980.00f,
	2112.00f, 2252.80f, 2376.00f, 2534.40f, 2640.00f, 2816.00f, 2970.40f, 3168.00f, 3379.20f, 3520.00f, 3801.60f, 3960.00f
};

// Picked by bits 4 to 6 of a base tick step and multiplied by its low four bits plus one: 0x33
// gives 4 * 96 = 384 ticks.
const int kBaseTickLengths[8] = { 384, 192, 128, 96, 64, 48, 32, 24 };

enum {
	kFmInstrumentSize = 48,
	kFmInstruments = 128,
	kWaveInstrumentSize = 128,
	kWaveInstruments = 32,
	kWaveHeaderSize = 32,
	kCtrlReset = 0x79,
	kCtrlRelease = 0x7B,
	kEventsStart = 0x806,
	kNoteOnSize = 12,
	kEventSize = 6
};

} // End of anonymous namespace

// --- FM voices ---

MidiChannel_EuD_FM::MidiChannel_EuD_FM() : _rate(0), _voice(new Ym2612Voice()) {}

MidiChannel_EuD_FM::~MidiChannel_EuD_FM() {
	delete _voice;
}

void MidiChannel_EuD_FM::noteOff(byte note) {
	_voice->noteOff(note);
}

void MidiChannel_EuD_FM::noteOn(byte note, byte velocity) {
	_voice->noteOn(note, velocity);
}

void MidiChannel_EuD_FM::pitchBend(int16 bend) {
	// The driver's send() took 0x2000 off the 14-bit value; adding it back makes 8192 the centre
	// again.
	_voice->setPitchOffset(bend + 8192);
}

void MidiChannel_EuD_FM::controlChange(byte control, byte value) {
	if (control == kCtrlReset) {
		// A reset replaces the voice, which drops its instrument and volume. The new one knows no
		// output rate yet, so _rate is kept in the channel and handed over.
		delete _voice;
		_voice = new Ym2612Voice();
		_voice->setRate(_rate);
	} else if (control == 7) {
		_voice->setVolume(value);
	} else if (control == 123) {
		_voice->releaseCurrentNote();
	}
}

void MidiChannel_EuD_FM::setCustomInstrument(uint32, const byte *instr) {
	_voice->setRate(_rate);
	_voice->setInstrument(instr);
}

void MidiChannel_EuD_FM::nextTick(int32 *buffer, int frames) {
	_voice->render(buffer, frames);
}

void MidiChannel_EuD_FM::rate(uint16 r) {
	_rate = r;
	_voice->setRate(r);
}

// --- Wave voices ---

MidiChannel_EuD_WAVE::MidiChannel_EuD_WAVE()
	: _rate(0), _volume(127), _velocity(0), _note(0), _pitchBend(0x2000), _position(0), _split(-1) {
	memset(_topNotes, 0, sizeof(_topNotes));
	memset(_waveIds, 0, sizeof(_waveIds));
	memset(_waves, 0, sizeof(_waves));
	memset(_envelopes, 0, sizeof(_envelopes));
}

void MidiChannel_EuD_WAVE::silence() {
	_velocity = 0;
	_split = -1;
}

void MidiChannel_EuD_WAVE::setCustomInstrument(uint32, const byte *instr) {
	// An instrument has eight splits, each with a top note, a wave id and an envelope. The tables
	// start at bytes 16, 32 and 64, and the envelopes of 8 bytes each end at byte 128, the size of
	// an instrument.
	for (int i = 0; i < 8; ++i) {
		_topNotes[i] = READ_LE_UINT16(instr + 16 + 2 * i);
		_waveIds[i] = READ_LE_UINT32(instr + 32 + 4 * i);
		// Cleared until setWaves() finds the ids; a split without a wave stays silent.
		_waves[i] = 0;
		const byte *e = instr + 64 + 8 * i;
		Envelope &env = _envelopes[i];
		memset(&env, 0, sizeof(env));
		env.totalLevel = e[0];
		// Rates become milliseconds here, in steps of 10, or 20 for the sustain. A byte of 127
		// gives 1270, or 2540, which is just past the limits in envelopeStep() beyond which a
		// level no longer moves.
		env.attackRate = e[1] * 10;
		env.decayRate = e[2] * 10;
		env.sustainLevel = e[3];
		env.sustainRate = e[4] * 20;
		env.releaseRate = e[5] * 10;
		env.keyOffset = (int8)e[6];
	}
}

void MidiChannel_EuD_WAVE::setWaves(const Common::Array<EuphonyWave> &waves) {
	// Keeps pointers into the caller's array, so they hold only as long as that array is left
	// unchanged. If two waves have the same id, the later one wins.
	for (int split = 0; split < 8; ++split)
		for (const EuphonyWave &wave : waves)
			if (wave.id == _waveIds[split])
				_waves[split] = &wave;
}

void MidiChannel_EuD_WAVE::noteOn(byte note, byte velocity) {
	_note = note;
	_velocity = velocity;
	_position = 0;
	// The first split whose top note reaches the note is taken, and the eighth takes what is left.
	// With top notes 40 and 60 in front, note 50 lands in split 1.
	_split = 7;
	for (int i = 0; i < 7; ++i)
		if (_topNotes[i] >= note) {
			_split = (int8)i;
			break;
		}
	Envelope &env = _envelopes[_split];
	env.state = kAttack;
	env.currentLevel = 0;
	env.tickCount = 0;
	// envelopeStep() runs once per output sample, so the envelope needs the output rate to count
	// time.
	env.rate = _rate;
}

void MidiChannel_EuD_WAVE::noteOff(byte) {
	// The note number is ignored, as a voice holds one note at a time. The release starts from the
	// level reached so far, so a note let go during its attack does not jump.
	if (_split == -1)
		return;
	Envelope &env = _envelopes[_split];
	if (env.state == kOff)
		return;
	env.state = kRelease;
	env.releaseLevel = env.currentLevel;
	env.tickCount = 0;
}

void MidiChannel_EuD_WAVE::controlChange(byte control, byte value) {
	if (control == kCtrlReset) {
		memset(_topNotes, 0, sizeof(_topNotes));
		memset(_waveIds, 0, sizeof(_waveIds));
		memset(_waves, 0, sizeof(_waves));
		memset(_envelopes, 0, sizeof(_envelopes));
		silence();
	} else if (control == kCtrlRelease) {
		noteOff((byte)_note);
	} else if (control == 7) {
		_volume = value;
	}
}

void MidiChannel_EuD_WAVE::pitchBend(int16 bend) {
	_pitchBend = bend + 0x2000;
}

void MidiChannel_EuD_WAVE::envelopeStep(Envelope &env) {
	// Each phase is a straight line over R milliseconds, or r * R / 1000 ticks: at 44100 Hz a rate
	// of 100 takes 4410 ticks. The products need 64 bits, since at level 127 k * 127 * 1000 passes
	// 2^31 after about 16,900 ticks. A rate of 0 counts as 1 to keep the division valid.
	const int64 r = env.rate ? env.rate : 1;
	const int64 k = env.tickCount;
	switch (env.state) {
	case kAttack: {
		const int32 R = env.attackRate;
		// Zero means at once and is handled apart, as it would divide by zero below.
		if (R == 0)
			env.currentLevel = env.totalLevel;
		else if (R > 1269)
			env.currentLevel = 0;
		else
			env.currentLevel = (int32)(k * env.totalLevel * 1000 / (r * R));
		if (env.currentLevel >= env.totalLevel) {
			env.currentLevel = env.totalLevel;
			env.state = kDecay;
			// Returning here skips the increment at the end, so that the next phase starts at tick
			// 0.
			env.tickCount = 0;
			return;
		}
		break;
	}
	case kDecay: {
		const int32 R = env.decayRate;
		if (R == 0)
			env.currentLevel = env.sustainLevel;
		else if (R > 1269)
			env.currentLevel = env.totalLevel;
		else
			env.currentLevel = (int32)(env.totalLevel - k * (env.totalLevel - env.sustainLevel) * 1000 / (r * R));
		// If the sustain level is not below the total level, the decay ends on its first tick.
		if (env.currentLevel <= env.sustainLevel) {
			env.currentLevel = env.sustainLevel;
			env.state = kSustain;
			env.tickCount = 0;
			return;
		}
		break;
	}
	case kSustain: {
		const int32 R = env.sustainRate;
		// Sustain is a slow fall to silence rather than a held level, unless the rate is past the
		// limit. A note can therefore end without a note off.
		if (R == 0)
			env.currentLevel = 0;
		else if (R > 2539)
			env.currentLevel = env.sustainLevel;
		else
			env.currentLevel = (int32)(env.sustainLevel - k * env.sustainLevel * 1000 / (r * R));
		if (env.currentLevel <= 0) {
			env.currentLevel = 0;
			env.state = kOff;
			env.tickCount = 0;
			return;
		}
		break;
	}
	case kRelease: {
		const int32 R = env.releaseRate;
		if (R == 0)
			env.currentLevel = 0;
		else if (R > 1269)
			env.currentLevel = env.releaseLevel;
		else
			env.currentLevel = (int32)(env.releaseLevel - k * env.releaseLevel * 1000 / (r * R));
		if (env.currentLevel <= 0) {
			env.currentLevel = 0;
			env.state = kOff;
			return;
		}
		break;
	}
	default:
		env.currentLevel = 0;
		return;
	}
	++env.tickCount;
}

void MidiChannel_EuD_WAVE::nextTick(int32 *buffer, int frames) {
	// A note on with velocity 0 ends here too. silence() unsets the split, so the voice costs
	// nothing until the next note.
	if (_split == -1 || !_waves[_split] || _envelopes[_split].state == kOff || !_velocity || _waves[_split]->samples.empty()) {
		silence();
		return;
	}
	const EuphonyWave &wave = *_waves[_split];
	Envelope &env = _envelopes[_split];
	// Worked out once per call, so a pitch bend is heard from the next block on.
	const float step = FMT_EuphonyDriver::phaseStep(_note, (int8)(wave.baseNote - env.keyOffset), wave.rate, _rate, _pitchBend);
	const float count = (float)wave.samples.size();
	const int8 *samples = wave.samples.begin();
	for (int f = 0; f < frames; ++f) {
		// An infinite position would never drop below the count in the loop that follows, and the
		// audio thread would hang.
		if (!std::isfinite(_position)) {
			silence();
			return;
		}
		// The loop is the last loopLength samples: with 1000 samples and a loop of 200, position
		// 1000.5 goes back to 800.5.
		if (wave.loopLength) {
			while (_position >= count)
				_position -= wave.loopLength;
		} else if (_position >= count) {
			silence();
			return;
		}
		// A loop longer than the sound brings the position below its start.
		if (_position < 0)
			_position = 0;
		// A step that is no number (a wave of rate 0 or a wild pitch) leaves
		// no place in the sound: it ends.
		if (!(_position >= 0 && _position < count)) {
			silence();
			return;
		}
		// As a float the count can round up for sounds beyond 2^24 samples, so the index is held
		// to the last sample.
		const int i = MIN<int>((int)_position, (int)wave.samples.size() - 1);
		int j = i + 1;
		const int size = (int)wave.samples.size();
		// The weight of sample j is its distance in the sound. Where j wraps
		// back into the loop, it is still the sample after i: measured from
		// the wrapped index it would be minus the loop length, a spike at
		// every loop point that overflows for long loops.
		float jWeight = j - _position;
		if (j >= size) {
			j = !wave.loopLength ? i : (wave.loopLength >= (uint32)size ? 0 : j - (int)wave.loopLength);
			if (!wave.loopLength)
				jWeight = j - _position;
		}
		const float frac = _position - i;
		const int s = (int)(frac * samples[i] + jWeight * samples[j]) * _velocity;
		envelopeStep(env);
		// Level and volume are fractions of 128. With sample, velocity, level and volume all at
		// 127, s is 16129, t comes to 31754 and 22947 is added to the buffer.
		const int t = ((s * 2 * env.currentLevel) >> 7) * _volume >> 7;
		buffer[f] += (t * 185) >> 8;
		_position += step;
	}
}

// --- The synthesizer ---

FMT_EuphonyDriver::FMT_EuphonyDriver(Audio::Mixer *mixer)
	: MidiDriver_Emulated(mixer), _volume(255), _fading(false), _fadeCounter(kFullFade), _fmInstruments(0), _waveInstruments(0) {
	// The tables are built before the FM voices and freed after them.
	ym2612BuildTables();
	const uint16 rate = (uint16)getRate();
	for (int i = 0; i < 6; ++i) {
		_fm[i] = new MidiChannel_EuD_FM();
		_fm[i]->rate(rate);
	}
	for (int i = 0; i < 8; ++i) {
		_wave[i] = new MidiChannel_EuD_WAVE();
		_wave[i]->rate(rate);
	}
	// Default layout: channels 0 to 5 are FM, 6 to 13 wave, 14 and 15 have no voice. These
	// pointers are borrowed; _fm and _wave own the voices, so remapping a channel frees nothing.
	for (int i = 0; i < 16; ++i)
		_channel[i] = i < 6 ? (MidiChannel_EuD *)_fm[i] : i < 14 ? (MidiChannel_EuD *)_wave[i - 6] : 0;
}

FMT_EuphonyDriver::~FMT_EuphonyDriver() {
	for (MidiChannel_EuD_FM *fm : _fm)
		delete fm;
	for (MidiChannel_EuD_WAVE *wave : _wave)
		delete wave;
	ym2612FreeTables();
	delete[] _fmInstruments;
	delete[] _waveInstruments;
}

int FMT_EuphonyDriver::open() {
	if (_isOpen)
		return MERR_ALREADY_OPEN;
	MidiDriver_Emulated::open();
	// The mixer is told not to delete this stream: the driver belongs to SoundTowns, which deletes
	// it in close().
	_mixer->playInputStream(Audio::Music, &_mixerSoundHandle, this, -1, 255, 0, false, true, false);
	return 0;
}

void FMT_EuphonyDriver::close() {
	if (!_isOpen)
		return;
	_isOpen = false;
	stopPlayback();
}

void FMT_EuphonyDriver::loadFmInstruments(const byte *data, uint32 size) {
	delete[] _fmInstruments;
	_fmInstruments = new byte[kFmInstrumentsSize];
	// Zeroed first, so that programs beyond the end of short data are blank rather than random.
	memset(_fmInstruments, 0, kFmInstrumentsSize);
	if (data && size)
		memcpy(_fmInstruments, data, MIN<uint32>(size, kFmInstrumentsSize));
}

void FMT_EuphonyDriver::loadWaveInstruments(const byte *data, uint32 size) {
	delete[] _waveInstruments;
	_waveInstruments = new byte[kWaveInstrumentsSize];
	memset(_waveInstruments, 0, kWaveInstrumentsSize);
	if (data && size)
		memcpy(_waveInstruments, data, MIN<uint32>(size, kWaveInstrumentsSize));
	_waves.clear();
	uint32 pos = kWaveInstrumentsSize;
	// The waves follow the instruments, each with a 32-byte header. The condition makes sure a
	// whole header is there before it is read.
	for (int i = 0; i < kWaveSounds && pos + kWaveHeaderSize <= size; ++i) {
		const byte *h = data + pos;
		const uint32 count = READ_LE_UINT32(h + 12);
		// Written as a subtraction, which cannot wrap after the loop's check, whereas adding a
		// huge count to pos could. The waves read so far are kept.
		if (count > size - pos - kWaveHeaderSize) {
			warning("FMT_EuphonyDriver: wave sound %d of %u samples runs past its data", i, count);
			break;
		}
		EuphonyWave wave;
		wave.id = h[8];
		wave.loopStart = READ_LE_UINT32(h + 16);
		wave.loopLength = READ_LE_UINT32(h + 20);
		wave.rate = READ_LE_UINT16(h + 24);
		wave.baseNote = (int8)h[28];
		const byte *src = h + kWaveHeaderSize;
		// Sign and magnitude: bit 7 set is a positive value.
		for (uint32 s = 0; s < count; ++s)
			wave.samples.push_back((int8)((src[s] & 0x80) ? (src[s] & 0x7F) : -(int)src[s]));
		_waves.push_back(wave);
		pos += kWaveHeaderSize + count;
	}
}

void FMT_EuphonyDriver::assignFmChannel(int midiChannel, int voice) {
	if (midiChannel >= 0 && midiChannel < 16 && voice >= 0 && voice < 6)
		_channel[midiChannel] = _fm[voice];
}

void FMT_EuphonyDriver::assignWaveChannel(int midiChannel, int voice) {
	if (midiChannel >= 0 && midiChannel < 16 && voice >= 0 && voice < 8)
		_channel[midiChannel] = _wave[voice];
}

void FMT_EuphonyDriver::removeChannel(int midiChannel) {
	if (midiChannel >= 0 && midiChannel < 16)
		_channel[midiChannel] = 0;
}

void FMT_EuphonyDriver::fading(bool start) {
	// A finished fade leaves _fadeCounter at 0, so the driver stays silent until fading(false)
	// restores it. The reset controller does that, and playEuphonyTrack() sends it with each new
	// track.
	if (start) {
		_fading = true;
	} else {
		_fading = false;
		_fadeCounter = kFullFade;
	}
}

void FMT_EuphonyDriver::send(uint32 b) {
	const byte status = b & 0xFF;
	const int c = b & 0x0F;
	const byte p1 = (b >> 8) & 0xFF, p2 = (b >> 16) & 0xFF;
	MidiChannel_EuD *voice = _channel[c];
	switch (status & 0xF0) {
	case 0x80:
		if (voice)
			voice->noteOff(p1);
		break;
	case 0x90:
		if (voice)
			voice->noteOn(p1, p2);
		break;
	case 0xA0:
	case 0xD0:
		break;
	case 0xB0:
		// Reset and release are not limited to the channel they were sent on; they go out to the
		// other mapped channels as well.
		if (p1 == kCtrlReset) {
			fading(false);
			for (int i = 0; i < 15; ++i)
				if (_channel[i]) {
					_channel[i]->controlChange(kCtrlReset, p2);
					_channel[i]->programChange(0);
				}
		} else if (p1 == kCtrlRelease) {
			for (int i = 0; i < 15; ++i)
				if (_channel[i])
					_channel[i]->controlChange(kCtrlRelease, p2);
		} else if (voice) {
			voice->controlChange(p1, p2);
		}
		break;
	case 0xC0:
		// Comparing against the voices tells which instrument table the program belongs to,
		// whatever channel the voice is mapped to. A program outside that table leaves the old
		// instrument in place.
		for (MidiChannel_EuD_FM *fm : _fm)
			if (voice == fm && _fmInstruments && p1 < kFmInstruments)
				fm->setCustomInstrument(0, _fmInstruments + p1 * kFmInstrumentSize);
		for (MidiChannel_EuD_WAVE *wave : _wave)
			if (voice == wave && _waveInstruments && p1 < kWaveInstruments) {
				wave->setCustomInstrument(0, _waveInstruments + p1 * kWaveInstrumentSize);
				wave->setWaves(_waves);
			}
		break;
	case 0xE0:
		// The two data bytes form a 14-bit value with its centre at 0x2000: bytes 0x00 and 0x40
		// give 0.
		if (voice)
			voice->pitchBend((int16)(((p2 << 7) | p1) - 0x2000));
		break;
	default:
		warning("FMT_EuphonyDriver: Unknown send() command 0x%02X", status);
		break;
	}
}

void FMT_EuphonyDriver::generateSamples(int16 *buf, int numFrames) {
	if (numFrames <= 0)
		return;
	// The fade level is fixed for the whole call and drops by one step at the end, so the length
	// of a fade depends on how often the mixer asks.
	const double level = _fadeCounter / (double)kFullFade;
	// The voices add into a fixed buffer, a part of the request at a time:
	// the audio thread allocates nothing.
	for (int done = 0; done < numFrames; done += kMixChunk) {
		const int frames = MIN<int>(kMixChunk, numFrames - done);
		int32 *acc = _accumulator;
		memset(acc, 0, sizeof(int32) * frames);
		for (int i = 0; i < 16; ++i) {
			// A voice behind two channels still plays once.
			bool seen = false;
			for (int j = 0; j < i; ++j)
				seen = seen || _channel[j] == _channel[i];
			if (_channel[i] && !seen)
				_channel[i]->nextTick(acc, frames);
		}
		int16 *out = buf + 2 * done;
		for (int f = 0; f < frames; ++f) {
			// Full volume without a fade roughly halves the sum: 22947 * 255 >> 9 is 11428. The
			// voices are mono, so both sides get the same value.
			const int16 v = (int16)((int)((double)acc[f] * _volume * level) >> 9);
			out[2 * f] = out[2 * f + 1] = v;
		}
	}
	if (_fading && --_fadeCounter <= 0) {
		_fadeCounter = 0;
		_fading = false;
	}
}

float FMT_EuphonyDriver::phaseStep(int note, int root, int sampleRate, int outputRate, int pitchBend) {
	// Keeps the table index valid for notes above 119.
	note = CLIP(note, 0, 119);
	// Roots outside the table play as its nearest end.
	root = CLIP(root, 0, 119);
	const int b = (pitchBend - 8192) / 8192;
	const int d = b > 0 ? 1 : b < 0 ? -1 : 0;
	const int neighbour = CLIP(note + d, 0, 119);
	const float f = kNoteFrequencies[note] - d * b * (kNoteFrequencies[note] - kNoteFrequencies[neighbour]);
	if (outputRate <= 0)
		return 0;
	// sampleRate counts tens of hertz. Note 72 with root 60, a sampleRate of 1102 and an output of
	// 11025 Hz gives 2 * 11020 / 11025, just under two samples per output sample.
	return f / kNoteFrequencies[root] * sampleRate * 10 / outputRate;
}

uint32 FMT_EuphonyDriver::tempoOf(int value) {
	value = CLIP(value, 0, 500);
	// The result is in microseconds per quarter note: 90 gives 312500 / 120 = 2604, times 256 is
	// 666624. From 253 on the quotient is 1104 or less and gets doubled, so 500 gives 589, then
	// 1178. The clip keeps the divisor between 30 and 530, hence the quotient is never 0 and the
	// loop ends.
	uint32 q = 312500 / (value + 30);
	while (q <= 1104)
		q <<= 1;
	return q << 8;
}

// --- The parser ---

MidiParser_EuD::MidiParser_EuD()
	: _enable(0), _mode(0), _channel(0), _adjVelo(0), _adjNote(0), _firstBaseTickStep(0x33), _nextBaseTickStep(0x33),
	  _initialTempo(0), _baseTick(0) {
	memset(_tempo, 0, sizeof(_tempo));
}

bool MidiParser_EuD::loadMusic(byte *data, uint32 size) {
	unloadMusic();
	if (!data || size <= kEventsStart) {
		warning("MidiParser_EuD: a track of %u bytes holds no events", size);
		return false;
	}
	// The tables are used in place, not copied, so the caller's buffer must outlive the parser and
	// stay unchanged while it runs.
	_enable = data + 0x354;
	_mode = data + 0x374;
	_channel = data + 0x394;
	_adjVelo = data + 0x3B4;
	_adjNote = data + 0x3D4;
	_firstBaseTickStep = data[0x804];
	const int tempo = data[0x805] > 0xFC ? 90 : data[0x805];
	// Set before resetTracking(), which starts the track at this tempo.
	_initialTempo = FMT_EuphonyDriver::tempoOf(tempo);
	_ppqn = 120;
	_numTracks = 1;
	_tracks[0] = data + kEventsStart;
	_trackEnds[0] = data + size;
	resetTracking();
	setTempo(_initialTempo);
	setTrack(0);
	return true;
}

void MidiParser_EuD::resetTracking() {
	MidiParser::resetTracking();
	// A restart must also rewind the base tick, or the events of the next round would be timed
	// from the end of the last one. Before a first load the initial tempo is 0 and is left alone.
	_nextBaseTickStep = _firstBaseTickStep;
	_baseTick = 0;
	if (_initialTempo)
		setTempo(_initialTempo);
}

void MidiParser_EuD::parseNextEvent(EventInfo &info) {
	byte *pos = _position.playPos;
	const byte *end = trackEnd();
	for (;;) {
		info.start = pos;
		info.delta = 0;
		info.data = 0;
		info.length = 0;
		if (!bytesLeft(pos, end, kEventSize)) {
			endTrackCutShort(info, "MidiParser_EuD");
			return;
		}
		const byte cmd = pos[0];
		// Every track byte indexes the header's tables, which hold 256 bytes
		// from each table's start before the events begin.
		const int track = pos[1];
		const bool channelEvent = (cmd >= 0x90 && cmd <= 0x9F) || (cmd >= 0xB0 && cmd <= 0xCF) || (cmd >= 0xE0 && cmd <= 0xEF);
		if (channelEvent && !_enable[track]) {
			pos += kEventSize;
			continue;
		}
		if (cmd == 0xF2) {
			// Moves the time base on by the current step, then takes the next step from this
			// event. The step 0x33 adds 384 ticks.
			_baseTick += ((_nextBaseTickStep & 0x0F) + 1) * kBaseTickLengths[(_nextBaseTickStep >> 4) & 7];
			_nextBaseTickStep = pos[1];
			pos += kEventSize;
			continue;
		}
		// Event times are relative to the base tick, in two 7-bit parts: 16 and 1 on a base of 384
		// make 528, which after an event at tick 500 is a delta of 28. A time behind the last
		// event gives 0.
		const uint32 time = (uint32)((pos[2] + (pos[3] << 7) + _baseTick) & 0xFFFF);
		const uint32 delta = time >= _position.lastEventTick ? time - _position.lastEventTick : 0;
		if (channelEvent && cmd >= 0x90 && cmd <= 0x9F) {
			if (!bytesLeft(pos, end, kNoteOnSize)) {
				endTrackCutShort(info, "MidiParser_EuD");
				return;
			}
			info.delta = delta;
			info.event = (byte)(0x90 | (_channel[track] & 0x0F));
			// The note's length in ticks, stored as four nibbles with the lowest first: 0, 8, 1, 0
			// is 384.
			info.length = pos[7] + (pos[8] << 4) + (pos[9] << 8) + (pos[10] << 12);
			int note = pos[4];
			if (_adjNote[track]) {
				note = (note & _adjNote[track]) & 0x7F;
				if (note > 0x7C)
					note -= 12;
			}
			info.param1 = (byte)note;
			// A sum above 127 is held there: 100 plus 40 becomes 127. Zero is raised to 1, since
			// in MIDI a note on with velocity 0 means note off.
			uint8 velocity = (uint8)((pos[5] & 0x7F) + _adjVelo[track]);
			if (velocity & 0x80)
				velocity = 0x7F;
			else if (!velocity)
				velocity = 1;
			info.param2 = velocity;
			pos += kNoteOnSize;
			break;
		}
		if (channelEvent) {
			info.delta = delta;
			info.event = (byte)((cmd & 0xF0) | (_channel[track] & 0x0F));
			info.param1 = pos[4];
			info.param2 = pos[5];
			pos += kEventSize;
			break;
		}
		if (cmd == 0xF8) {
			// Passed on as a standard MIDI tempo event of three bytes, high byte first: 90 gives
			// 666624, bytes 0x0A, 0x2C, 0x00. _tempo is a member because info.data points to it
			// after this method returns.
			const uint32 tempo = FMT_EuphonyDriver::tempoOf(pos[4] + (pos[5] << 7));
			_tempo[0] = (byte)(tempo >> 16);
			_tempo[1] = (byte)(tempo >> 8);
			_tempo[2] = (byte)tempo;
			info.event = 0xFF;
			info.param1 = 0x51;
			info.data = _tempo;
			info.length = 3;
			pos += kEventSize;
			break;
		}
		// 0xFD and 0xFE are the regular ends of a track. Other unknown bytes end it too, with a
		// warning, since the length of such an event is not known. The position stays on the
		// event.
		if (cmd != 0xFD && cmd != 0xFE)
			warning("Unknown Euphony music event 0x%02X: the track ends", cmd);
		info.delta = delta;
		info.event = 0xFF;
		info.param1 = 0x2F;
		break;
	}
	_position.playPos = pos;
}

// --- The FM-Towns sound of the first game ---


namespace {

// The offset is counted from kTrackPartOffset in the music file. cdTrack is one less than the
// number given to the CD manager, and -1 means there is no CD version.
struct TownsTrack {
	uint32 offset;
	bool loop;
	int cdTrack;
};

const TownsTrack kTownsTracks[] = {
	{ 0x4000, 1, 0 },   { 0x5480, 1, 6 },   { 0x5E70, 0, 1 },   { 0x6D90, 1, 3 },   { 0x72C0, 0, -1 },  { 0x75F0, 1, -1 },
	{ 0x7880, 1, -1 },  { 0x89C0, 0, -1 },  { 0x9080, 0, -1 },  { 0x91D0, 1, 4 },   { 0xA880, 1, 5 },   { 0xAF50, 0, -1 },
	{ 0xB1A0, 1, -1 },  { 0xB870, 0, -1 },  { 0xBCF0, 1, -1 },  { 0xC5D0, 1, 7 },   { 0xD3E0, 1, 8 },   { 0xE7B0, 1, 2 },
	{ 0xEDC0, 0, -1 },  { 0xEEF0, 1, 9 },   { 0x10540, 1, 10 }, { 0x10D80, 0, -1 }, { 0x10E30, 0, -1 }, { 0x10FC0, 0, -1 },
	{ 0x11310, 1, -1 }, { 0x11A20, 1, -1 }, { 0x12380, 0, -1 }, { 0x12540, 1, -1 }, { 0x12730, 1, -1 }, { 0x12A90, 1, 11 },
	{ 0x134D0, 0, -1 }, { 0x0, 0, -1 },     { 0x13770, 0, -1 }, { 0x0, 0, -1 },     { 0x0, 0, -1 },     { 0x0, 0, -1 },
	{ 0x0, 0, -1 },     { 0x14710, 1, 12 }, { 0x15DF0, 1, 13 }, { 0x16030, 1, 14 }, { 0x17030, 0, -1 }, { 0x17650, 0, -1 },
	{ 0x134D0, 0, -1 }, { 0x178E0, 1, -1 }, { 0x18200, 0, -1 }, { 0x18320, 0, -1 }, { 0x184A0, 0, -1 }, { 0x18BB0, 0, -1 },
	{ 0x19040, 0, 19 }, { 0x19B50, 0, 20 }, { 0x17650, 0, -1 }, { 0x1A730, 1, 21 }, { 0x0, 0, -1 },     { 0x12380, 0, -1 },
	{ 0x1B810, 0, -1 }, { 0x1BA50, 0, 15 }, { 0x1C190, 0, 16 }, { 0x1CA50, 0, 17 }, { 0x1D100, 0, 18 }
};

const char kMusicFile[] = "twmusic.pak";

// The music file holds three packed parts in a row: FM instruments at its start, wave instruments
// with their sounds, then the tracks. The effect table fills 110 * 4 = 0x1B8 bytes, which is where
// effect data begins.
enum {
	kFmPartLimit = 35824,
	kWavePartOffset = 0xCA0,
	kTrackPartOffset = 0x4B70,
	kPartDataOffset = 8,
	kEffectTableEntries = 110,
	kFirstEffect = 11,
	kEffectDataOffset = 0x1B8,
	kEffectHeaderSize = 32,
	kEffectRate = 11025,
	kStopEffect0 = 0,
	kStopEffect1 = 1,
	kStopEffect10 = 10,
	// No effect of the game lasts a minute and a half.
	kMaxEffectBytes = 1 << 20
};

// The output map of the table-coded effects.
uint8 tableCodedSample(int index) {
	// Treats the index as a signed byte and gives sign and magnitude, with bit 7 set for positive
	// values: 0 becomes 0x80, 10 becomes 0x8A and 255, which is -1, becomes 1. decodeEffect()
	// turns that into unsigned samples.
	if (index <= 126)
		return (uint8)(0x80 + index);
	if (index == 127)
		return 0xFE;
	if (index <= 129)
		return 0x7F;
	return (uint8)(0x7F - (index - 129));
}

} // End of anonymous namespace

SoundTowns::SoundTowns(KyraEngine *engine, Audio::Mixer *mixer)
	: Sound(engine, mixer), _lastTrack(-1), _currentSFX(0), _sfxFileIndex(-1), _sfxFileData(0), _sfxFileSize(0),
	  _driver(new FMT_EuphonyDriver(mixer)), _parser(0), _trackBuffer(0), _sfxWDTable(0), _sfxWDTableSize(0),
	  _lastEffectRate(0), _lastEffectLength(0) {
	const int ret = open();
	if (ret != MERR_NONE && ret != MERR_ALREADY_OPEN)
		error("couldn't open midi driver");
}

SoundTowns::~SoundTowns() {
	Audio::AudioCDManager::instance().stop();
	haltTrack();
	delete[] _sfxFileData;
	{
		Common::StackLock lock(_mutex);
		// The callback is taken away before the driver is deleted. haltTrack() has already removed
		// the parser, so nothing reads _trackBuffer when it is freed last.
		if (_driver)
			_driver->setTimerCallback(0, 0);
		close();
	}
	delete[] _trackBuffer;
}

int SoundTowns::open() {
	return openWithTimer(_driver, this, &onTimer);
}

void SoundTowns::close() {
	if (!_driver)
		return;
	_driver->close();
	delete _driver;
	// With the pointer cleared, send() and getBaseTempo() do nothing and return 0 respectively.
	_driver = 0;
}

void SoundTowns::send(uint32 b) {
	if (_driver)
		_driver->send(b);
}

uint32 SoundTowns::getBaseTempo() {
	return _driver ? _driver->getBaseTempo() : 0;
}

void SoundTowns::onTimer(void *refCon) {
	SoundTowns *sound = static_cast<SoundTowns *>(refCon);
	Common::StackLock lock(sound->_mutex);
	// There is no parser while the CD plays or nothing does.
	if (sound->_parser)
		sound->_parser->onTimer();
}

bool SoundTowns::init() {
	_engine->checkCD();
	_sfxWDTable = _engine->staticres()->loadRawData(kSfxTable, _sfxWDTableSize);
	uint32 size = 0;
	uint8 *data = _engine->resource()->fileData(kMusicFile, &size);
	if (!data)
		return false;
	if (!_trackBuffer)
		_trackBuffer = new uint8[kTrackBufferSize];
	memset(_trackBuffer, 0, kTrackBufferSize);
	uint32 decoded = Screen::decodeFrame4(data, size, _trackBuffer, kFmPartLimit);
	// The first 8 bytes of an unpacked part are skipped; the comparison keeps the size from
	// wrapping when less than that was unpacked.
	_driver->loadFmInstruments(_trackBuffer + kPartDataOffset, decoded > kPartDataOffset ? decoded - kPartDataOffset : 0);
	// Both parts are unpacked into the same buffer in turn, which works because the driver copies
	// what it loads.
	memset(_trackBuffer, 0, kTrackBufferSize);
	decoded = size > kWavePartOffset ? Screen::decodeFrame4(data + kWavePartOffset, size - kWavePartOffset, _trackBuffer, kTrackBufferSize) : 0;
	_driver->loadWaveInstruments(_trackBuffer + kPartDataOffset, decoded > kPartDataOffset ? decoded - kPartDataOffset : 0);
	delete[] data;
	return true;
}

void SoundTowns::process() {
	Audio::AudioCDManager::instance().update();
}

void SoundTowns::loadSoundFile(uint file) {
	if ((int)file == _sfxFileIndex)
		return;
	// Remembered even if loading fails, so a missing file is not looked for again until another
	// one has been requested.
	_sfxFileIndex = (int)file;
	delete[] _sfxFileData;
	_sfxFileData = _engine->resource()->fileData(soundFilename(file), &_sfxFileSize);
	if (!_sfxFileData)
		_sfxFileSize = 0;
}

void SoundTowns::playTrack(uint8 track) {
	if (track < 2)
		return;
	const int n = track - 2;
	if (n >= (int)ARRAYSIZE(kTownsTracks))
		return;
	// A track already playing is not restarted. haltTrack() and beginFadeOut() set _lastTrack to
	// -1, so after either the same track can start again.
	if (n == _lastTrack && _musicEnabled)
		return;
	// Must come before playEuphonyTrack(), which overwrites _trackBuffer without the lock: the old
	// parser reads that buffer from the timer and has to be gone by then.
	haltTrack();
	const TownsTrack &entry = kTownsTracks[n];
	// Tracks without a CD version are synthesized even when CD music is chosen.
	if (_musicEnabled == 2 && entry.cdTrack != -1) {
		Audio::AudioCDManager::instance().play(entry.cdTrack + 1, entry.loop ? -1 : 1, 0, 0);
		Audio::AudioCDManager::instance().update();
	} else if (_musicEnabled) {
		playEuphonyTrack(entry.offset, entry.loop);
	}
	// Set last, because haltTrack() clears it.
	_lastTrack = n;
}

void SoundTowns::playEuphonyTrack(uint32 offset, bool loop) {
	if (!_trackBuffer)
		_trackBuffer = new uint8[kTrackBufferSize];
	memset(_trackBuffer, 0, kTrackBufferSize);
	uint32 size = 0;
	uint8 *data = _engine->resource()->fileData(kMusicFile, &size);
	if (!data)
		return;
	// If the offset lies past the file the buffer stays zero: no channel is marked as used and the
	// first event, 0x00, ends the track.
	const uint32 at = kTrackPartOffset + offset;
	if (at < size)
		Screen::decodeFrame4(data + at, size - at, _trackBuffer, kTrackBufferSize);
	delete[] data;

	// From here on the channel map and _parser change, which the timer must not see half done.
	Common::StackLock lock(_mutex);
	const uint8 *used = _trackBuffer + 0x374;
	// Channels the track does not use lose their voice, so that leftovers from the last track stay
	// silent.
	for (int m = 0; m < 16; ++m)
		if (!used[m])
			_driver->removeChannel(m);
	// A voice naming a channel past the 16 MIDI channels is mapped to none.
	for (int i = 0; i < 6; ++i) {
		const int m = _trackBuffer[0x6D4 + i];
		if (m < 16 && used[m])
			_driver->assignFmChannel(m, i);
	}
	for (int i = 0; i < 8; ++i) {
		const int m = _trackBuffer[0x6DA + i];
		if (m < 16 && used[m])
			_driver->assignWaveChannel(m, i);
	}
	// Sent after the mapping, so that it reaches the voices of the new track. It also ends a fade
	// and brings the volume back.
	_driver->send(0xB0 | (0x79 << 8));
	delete _parser;
	_parser = new MidiParser_EuD();
	_parser->property(MidiParser::MP_AUTO_LOOP, loop);
	_parser->setMidiDriver(this);
	_parser->setTimerRate(getBaseTempo());
	if (!_parser->loadMusic(_trackBuffer, kTrackBufferSize)) {
		delete _parser;
		_parser = 0;
		return;
	}
	_parser->jumpToTick(0);
}

void SoundTowns::haltTrack() {
	_lastTrack = -1;
	Audio::AudioCDManager::instance().stop();
	Audio::AudioCDManager::instance().update();
	Common::StackLock lock(_mutex);
	if (_parser) {
		_parser->setTrack(0);
		_parser->jumpToTick(0);
		_parser->unloadMusic();
		delete _parser;
		_parser = 0;
	}
}

void SoundTowns::beginFadeOut() {
	_lastTrack = -1;
	// Only the synthesizer fades; the CD stops at once. The parser keeps running, unheard after
	// the fade, until haltTrack() removes it.
	if (_driver)
		_driver->fading(true);
	Audio::AudioCDManager::instance().stop();
	Audio::AudioCDManager::instance().update();
}

uint8 *SoundTowns::decodeEffect(uint8 effect, uint32 &length, int &rootNote, uint32 &baseRate) {
	// Effects 11 to 120 have an entry. The size check makes sure the table is complete, and the
	// subtractions below rely on it. The caller owns the returned buffer and frees it with
	// delete[].
	if (effect < kFirstEffect || effect >= kFirstEffect + kEffectTableEntries || _sfxFileSize < kEffectTableEntries * 4)
		return 0;
	const uint8 *entry = _sfxFileData + (effect - kFirstEffect) * 4;
	const uint32 offset = (uint32)entry[0] | ((uint32)entry[1] << 8) | ((uint32)entry[2] << 16) | ((uint32)entry[3] << 24);
	if (offset == 0xFFFFFFFF)
		return 0;
	// Both tests subtract from the file size, since a large offset could wrap if added. The first
	// one has to hold before the second can be trusted not to go below zero.
	if (offset > _sfxFileSize - kEffectDataOffset || _sfxFileSize - kEffectDataOffset - offset < kEffectHeaderSize) {
		warning("SoundTowns: effect %d lies outside its file", effect);
		return 0;
	}
	const uint8 *h = _sfxFileData + kEffectDataOffset + offset;
	const uint8 *src = h + kEffectHeaderSize;
	const uint32 available = _sfxFileSize - kEffectDataOffset - offset - kEffectHeaderSize;
	const uint32 encoding = READ_LE_UINT32(h), size4 = READ_LE_UINT32(h + 4), size12 = READ_LE_UINT32(h + 12);
	baseRate = READ_LE_UINT32(h + 24);
	rootNote = (int8)h[28];
	// Encoding 0 is raw and cannot be longer than the file's data, 1 is packed, and other values
	// are table-coded, two samples per byte.
	if (encoding == 0)
		length = MIN(size12, available);
	else if (encoding == 1)
		length = size4;
	else
		length = size12;
	// playSoundEffect() drops 32 bytes from the end, so a sound of that length or less would leave
	// it nothing to play.
	if (length <= kEffectHeaderSize || length > kMaxEffectBytes) {
		warning("SoundTowns: effect %d decodes to %u bytes", effect, length);
		return 0;
	}
	uint8 *out = new uint8[length];
	// 0x80 is silence, so whatever decoding does not reach is quiet.
	memset(out, 0x80, length);
	if (encoding == 0) {
		memcpy(out, src, length);
	} else if (encoding == 1) {
		Screen::decodeFrame4(src, available, out, length);
	} else if (_sfxWDTable && size4) {
		// The table is a state machine: each row has 256 entries of 6 bytes, holding the next row
		// and two signed steps. Decoding starts in row 5, and a row outside the table stops it.
		const uint32 rows = (uint32)_sfxWDTableSize / (256 * 6);
		uint32 row = 5, o = 0;
		int32 accumulator = 0;
		for (uint32 i = 0; i < MIN(size4, available) && o < length && row < rows; ++i) {
			const uint8 *e = _sfxWDTable + (row * 256 + src[i]) * 6;
			accumulator += (int16)READ_LE_UINT16(e + 2);
			// The accumulator has two fraction bits: a first step of 40 gives index 10 and the
			// sample 0x8A.
			out[o++] = tableCodedSample((accumulator >> 2) & 0xFF);
			accumulator += (int16)READ_LE_UINT16(e + 4);
			if (o < length)
				out[o++] = tableCodedSample((accumulator >> 2) & 0xFF);
			row = READ_LE_UINT16(e);
		}
	}
	// Turns sign and magnitude into unsigned samples around 0x80. Values with bit 7 set are
	// already right; 0x05 means -5 and becomes 0x7B.
	for (uint32 i = 0; i < length; ++i)
		if (out[i] < 0x80)
			out[i] = (uint8)(0x80 - out[i]);
	return out;
}

void SoundTowns::playSoundEffect(uint8 track) {
	if (!_sfxEnabled || !_sfxFileData)
		return;
	// These numbers stop the effect started last, the one _sfxHandle refers to.
	if (track == kStopEffect0 || track == kStopEffect1 || track == kStopEffect10) {
		_mixer->stopHandle(_sfxHandle);
		return;
	}
	int note = 60;
	// In this file three numbers share the recording of effect 15 and differ in pitch: 62, 64 and
	// 65 instead of the usual 60.
	if (_sfxFileIndex == 5 && track >= 16 && track <= 18) {
		static const int kNotes[3] = { 62, 64, 65 };
		note = kNotes[track - 16];
		track = 15;
	}
	uint32 length = 0, baseRate = 0;
	int root = 0;
	uint8 *samples = decodeEffect(track, length, root, baseRate);
	if (!samples)
		return;
	// The step is single precision; the rate is its product in double.
	const uint32 rate = (uint32)(FMT_EuphonyDriver::phaseStep(note, root, (int)baseRate, kEffectRate, 0x2000) * (double)kEffectRate);
	// kEffectRate cancels out, leaving the note ratio times ten times the base rate. With base
	// rate 1102 and root 60, note 60 gives about 11020 Hz and note 65, at 176 / 132, about 14693.
	// A base rate of 0 ends here.
	if (!rate) {
		warning("SoundTowns: effect %d has no rate", track);
		delete[] samples;
		return;
	}
	// The linear stream frees its buffer with free().
	uint8 *buffer = (uint8 *)malloc(length - kEffectHeaderSize);
	memcpy(buffer, samples, length - kEffectHeaderSize);
	delete[] samples;
	_lastEffectRate = rate;
	_lastEffectLength = length - kEffectHeaderSize;
	_currentSFX = Audio::makeLinearInputStream(buffer, length - kEffectHeaderSize, (int)rate,
	                                           Audio::Unsigned | Audio::LittleEndian | Audio::AutoFree);
	// The mixer deletes the stream when the sound ends. The samples are a copy, so loading another
	// effect file does not disturb it.
	_mixer->playInputStream(Audio::SFX, &_sfxHandle, _currentSFX, -1, 255, 0, true, false, false);
}

} // End of namespace Kyra
