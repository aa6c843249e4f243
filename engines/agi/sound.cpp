/*
 * Plays sound resources by synthesising them on demand as the mixer pulls samples. Starting a
 * sound only fills in channel state; each pull then renders whole blocks, advancing the note
 * sequence one step and mixing the channels into a buffer that is handed out piecemeal. Game calls
 * and the audio callback meet on one mutex, which guards the channels, the current sound and the
 * done flags. A finished sound is only marked as pending, and update() must run on the game's side
 * to set its flag. Channels point straight into resource data, so a sound has to be released here
 * before that data is freed.
 */
#include "engines/agi/sound.h"

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/agi.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Agi {

namespace {

// The decay and release steps are subtracted once per mixed block from an envelope whose full
// level is kFullEnvelope.
enum {
	kDecayStep = 1000,
	kSustainFactor = 100,
	kReleaseStep = 7500,
	kPhaseBase = 474400,
	kChorusNumerator = 1007,
	kChorusDenominator = 1000,
	kPcSpeakerVolume = 160,
	kFullEnvelope = 0x10000,
	kNoteBytes = 5,
	kVoiceEnd = 0xFFFF,
	kSampleHeader = 54,
	kSampleSpare = 100,
	// Samples play once at 8000 Hz: 8000 / 22050 of a sample per output
	// sample, in the phase's 8 fractional bits.
	kSampleStep = (8000 * 256) / SoundMgr::kRate
};

// Both tables stay within -255 to 255 and are shared by all channels, which hold pointers to them.
int16 gRamp[SoundMgr::kWaveSize];
int16 gSquare[SoundMgr::kWaveSize];

void buildWaveforms() {
	for (int i = 0; i < 64; i++) {
		if (i <= 30)
			gRamp[i] = (int16)(8 * i);
		else if (i == 31)
			gRamp[i] = 255;
		else if (i == 32)
			gRamp[i] = 0;
		else
			gRamp[i] = (int16)(8 * (i - 64));
	}
	// The square fills 60 entries, 32 positive and 28 negative, and the last four stay at zero.
	int k = 0;
	gSquare[k++] = 255;
	gSquare[k++] = 230;
	for (int i = 0; i < 29; i++)
		gSquare[k++] = 220;
	gSquare[k++] = 110;
	gSquare[k++] = -255;
	gSquare[k++] = -230;
	for (int i = 0; i < 25; i++)
		gSquare[k++] = -220;
	gSquare[k++] = -110;
	while (k < 64)
		gSquare[k++] = 0;
}

} // End of anonymous namespace

SoundMgr::SoundMgr(AgiEngine *vm, Audio::Mixer *mixer)
    : _vm(vm), _mixer(mixer), _envelopes(false), _pcSpeaker(false), _waveform(gRamp), _doneFlag(-1),
      _playingSound(-1), _playingType(0), _buffer(nullptr), _bufferUsed(kBlockSamples), _noiseState(0x2345),
      _registered(false) {
	memset(_channels, 0, sizeof(_channels));
	memset(_pendingDoneFlags, 0, sizeof(_pendingDoneFlags));
	buildWaveforms();
}

SoundMgr::~SoundMgr() {
	deinitSound();
}

int SoundMgr::initSound() {
	_buffer = (int16 *)calloc(kBlockSamples, sizeof(int16));
	// Marks the block as used up, so the first read renders a fresh one.
	_bufferUsed = kBlockSamples;
	_envelopes = false;
	_pcSpeaker = _vm->_soundEmulation == 1;
	if (_pcSpeaker) {
		_waveform = gSquare;
	} else {
		_waveform = gRamp;
		_envelopes = true;
	}
	printf("Initializing sound:\n");
	if (_envelopes)
		printf("sound: envelopes enabled (decay=%d, sustain=%d)\n", kDecayStep, kSustainFactor);
	else
		printf("sound: envelopes disabled\n");
	if (_mixer) {
		// Registration comes last because the mixer may start pulling at once and needs the buffer
		// and waveform in place. The stream is this object, so the mixer is told not to delete it.
		_mixer->playInputStream(Audio::Plain, &_handle, this, -1, 255, 0, false, true);
		_registered = true;
	}
	return -1;
}

void SoundMgr::deinitSound() {
	debugChannel(3, kDebugLevelSound, "()");
	// The mixer stops pulling first, so the buffer is ours to free.
	if (_registered && _mixer)
		_mixer->stopHandle(_handle);
	// Clearing both fields lets the destructor repeat this call harmlessly, and a null buffer
	// makes readSamples() deliver silence.
	_registered = false;
	free(_buffer);
	_buffer = nullptr;
}

// Replaces the 8-bit samples after the header with 16-bit ones, frees the old block and updates
// the caller's pointer and length. Run it once per resource, since a second pass would read the
// widened samples as bytes again.
void SoundMgr::convertSample(uint8 *&data, uint32 &length) {
	if (length < kSampleHeader)
		return;
	uint32 count = data[8] | (data[9] << 8);
	// The count may claim more samples than the resource holds.
	if (count > length - kSampleHeader)
		count = length - kSampleHeader;
	uint8 *converted = (uint8 *)calloc(kSampleHeader + count * 2 + kSampleSpare, 1);
	if (!converted)
		return;
	memcpy(converted, data, kSampleHeader);
	converted[8] = (uint8)(count & 0xFF);
	converted[9] = (uint8)(count >> 8);
	int16 *samples = (int16 *)(converted + kSampleHeader);
	// Unsigned bytes are centred on 128 and scaled: 0 becomes -2048, 128 becomes 0 and 255 becomes
	// 2032. At volume 255 the mixer turns -2048 into -32640, which still fits in 16 bits.
	for (uint32 i = 0; i < count; i++)
		samples[i] = (int16)((data[kSampleHeader + i] - 128) * 16);
	free(data);
	data = converted;
	length = kSampleHeader + count * 2;
}

void SoundMgr::stopNote(int i) {
	Channel &c = _channels[i];
	c.stage = kRelease;
	// Only the envelope fades a released note out; without it the tone
	// would go on sounding after a stop or through a rest.
	if (!(c.flags & kEnvelope))
		c.volume = 0;
	// Voices 0 to 2 have a detuned partner four channels up, which must be released with them.
	if (_playingType == kSoundFourVoice && !_pcSpeaker && i < 3)
		stopNote(i + 4);
}

// The frequency acts as a divisor, so a larger value gives a lower pitch. For 1260 the step is
// 474400 / 1260 = 376, or about 1.47 table entries per output sample.
void SoundMgr::playNote(int i, uint32 frequency, int volume) {
	if (!_vm->getFlag(fSoundOn))
		volume = 0;
	else if (volume && _pcSpeaker)
		volume = kPcSpeakerVolume;
	Channel &c = _channels[i];
	c.phase = 0;
	c.frequency = frequency;
	c.step = frequency ? kPhaseBase / frequency : 0;
	c.volume = volume;
	c.envelope = kFullEnvelope;
	c.stage = kAttack;
	if (_playingType == kSoundFourVoice && !_pcSpeaker && i < 3) {
		// The partner of 1260 gets 1268 and a step of 374, slightly flat of the main voice. Up to
		// 142 the division rounds back to the same value, so it is raised by one to keep the two
		// apart.
		uint32 chorus = frequency * kChorusNumerator / kChorusDenominator;
		if (chorus == frequency)
			chorus++;
		playNote(i + 4, chorus, volume * 2 / 3);
	}
}

// Callers hold _mutex. Enveloped notes are only released here, so their tails go on fading in
// later blocks.
void SoundMgr::stopSoundLocked() {
	// A sound that has already ended keeps its pending flag: it did end,
	// and a logic may be waiting for it.
	_doneFlag = -1;
	for (int i = 0; i < kChannels; i++)
		stopNote(i);
	if (_playingSound >= 0) {
		_vm->_game.sounds[_playingSound].flags &= ~kSoundPlaying;
		_playingSound = -1;
	}
}

void SoundMgr::update() {
	uint8 pending[sizeof(_pendingDoneFlags)];
	{
		// The pending bits are taken and cleared in one locked step, so an end reported meanwhile
		// waits for the next call. Flag 37 is bit 5 of byte 4.
		Common::StackLock lock(_mutex);
		memcpy(pending, _pendingDoneFlags, sizeof(pending));
		memset(_pendingDoneFlags, 0, sizeof(_pendingDoneFlags));
	}
	for (int flag = 0; flag < 256; flag++) {
		if (pending[flag >> 3] & (1 << (flag & 7)))
			_vm->setFlag(flag, 1);
	}
}

void SoundMgr::stopSound() {
	Common::StackLock lock(_mutex);
	stopSoundLocked();
}

void SoundMgr::releaseSound(int n) {
	Common::StackLock lock(_mutex);
	if (_playingSound == n) {
		stopSoundLocked();
		// No fade is allowed here: zero volume keeps mixBlock() from reading an instrument inside
		// the resource about to go.
		for (int i = 0; i < kChannels; i++)
			_channels[i].volume = 0;
	}
}

void SoundMgr::startSound(int n, int doneFlag) {
	if (n < 0 || n >= kMaxDirs)
		return;
	Common::StackLock lock(_mutex);
	if (_playingSound == n)
		return;
	// This must come before _playingType changes, because stopNote() uses the old type to find
	// partner channels.
	stopSoundLocked();
	GameState &game = _vm->_game;
	const AgiSound &sound = game.sounds[n];
	if (!(game.dirSound[n].flags & kResLoaded) || !sound.data || sound.length < 2)
		return;
	const int type = sound.data[0] | (sound.data[1] << 8);
	if (type != kSoundSample && type != kSoundMidi && type != kSoundFourVoice)
		return;
	if ((type == kSoundFourVoice && sound.length < 8) || (type == kSoundSample && sound.length < kSampleHeader) ||
	    (type == kSoundMidi && sound.length < 3))
		return;

	game.sounds[n].flags |= kSoundPlaying;
	game.sounds[n].type = (uint16)type;
	_playingSound = n;
	_playingType = type;
	const uint8 *end = sound.data + sound.length;
	for (int i = 0; i < kChannels; i++) {
		Channel &c = _channels[i];
		memset(&c, 0, sizeof(c));
		c.type = type;
		c.notesEnd = end;
		switch (type) {
		case kSoundSample:
			debugChannel(3, kDebugLevelSound, "IIGS sample");
			c.instrument = (const int16 *)(sound.data + kSampleHeader);
			c.size = sound.data[8] | (sound.data[9] << 8);
			break;
		case kSoundMidi:
			debugChannel(3, kDebugLevelSound, "IIGS MIDI sequence");
			c.flags = kLoop | kEnvelope;
			c.instrument = _waveform;
			c.size = kWaveSize;
			if (i == 0) {
				c.timer = sound.data[2];
				c.notes = sound.data + 3;
			}
			break;
		default: {
			c.flags = kLoop;
			if (_envelopes) {
				c.flags |= kEnvelope;
				c.stage = kAttack;
			}
			c.instrument = _waveform;
			c.size = kWaveSize;
			if (i < kVoices) {
				// The offsets are little-endian words at the start of the resource, so voice 0's
				// offset is the same word as the type. A bad offset is replaced by the end
				// pointer, which ends that voice at its first step.
				uint32 offset = sound.data[i * 2] | (sound.data[i * 2 + 1] << 8);
				c.notes = offset < sound.length ? sound.data + offset : end;
				if (offset >= sound.length)
					warning("AGI sound %d: voice %d at 0x%X lies past the end of its %u bytes; it stays silent", n, i,
					        offset, sound.length);
			}
			break;
		}
		}
	}
	if (type == kSoundSample) {
		// One pass through the sample at its own rate.
		Channel &c = _channels[0];
		c.volume = _vm->getFlag(fSoundOn) ? 255 : 0;
		c.step = kSampleStep;
		c.envelope = kFullEnvelope;
		// A sample that holds no samples is over before it starts.
		c.ended = c.size == 0;
	}
	// Drops what is left of the block already mixed from the previous sound.
	if (_buffer)
		memset(_buffer, 0, kBlockSamples * sizeof(int16));
	_doneFlag = doneFlag;
	_vm->setFlag(doneFlag, 0);
	// An earlier sound's end must not report this one as done.
	_pendingDoneFlags[(doneFlag & 0xFF) >> 3] &= ~(1 << (doneFlag & 7));
}

// Runs once before each block, so note durations count blocks. When idle it returns early and
// leaves released notes to fade.
void SoundMgr::sequencerStep() {
	if (_doneFlag == -1 && _playingSound == -1)
		return;
	bool playing = false;
	switch (_channels[0].type) {
	case kSoundMidi:
		break;
	case kSoundSample:
		playing = !_channels[0].ended;
		break;
	case kSoundFourVoice: {
		const int voices = _pcSpeaker ? 1 : kVoices;
		for (int i = 0; i < voices; i++) {
			Channel &c = _channels[i];
			if (c.ended)
				continue;
			playing = true;
			// Timers start at zero, so the first step loads a note immediately.
			if (--c.timer > 0)
				continue;
			stopNote(i);
			// A note list that runs off the resource ends the voice.
			if (!c.notes || c.notes + kNoteBytes > c.notesEnd) {
				c.timer = kVoiceEnd;
			} else {
				const uint8 *note = c.notes;
				// Bytes 0x07 and 0x8E give (7 << 4) | 14 = 126, hence a frequency of 1260. A zero
				// divider is a rest: the old note stays released and no new one starts.
				// Attenuation 0 gives volume 255, 14 gives 227 and 15 gives silence.
				int divider = ((note[2] & 0x3F) << 4) | (note[3] & 0x0F);
				int attenuation = note[4] & 0x0F;
				if (divider)
					playNote(i, divider * 10, attenuation == 15 ? 0 : 255 - 2 * attenuation);
				c.timer = note[0] | (note[1] << 8);
				c.notes += kNoteBytes;
			}
			// An end marker read as a duration and a list that ran out both arrive here. The voice
			// and its partner are muted at once, which also cancels any note just started from the
			// marker's own bytes.
			if (c.timer == kVoiceEnd) {
				c.ended = true;
				c.volume = 0;
				c.envelope = 0;
				if (!_pcSpeaker && i < 3) {
					_channels[i + 4].volume = 0;
					_channels[i + 4].envelope = 0;
				}
			}
		}
		break;
	}
	default:
		break;
	}
	if (!playing) {
		for (int i = 0; i < kChannels; i++)
			_channels[i].volume = 0;
		// The flag is the game thread's: it is set there, at the next cycle.
		if (_doneFlag != -1)
			_pendingDoneFlags[(_doneFlag & 0xFF) >> 3] |= 1 << (_doneFlag & 7);
		if (_playingSound >= 0)
			_vm->_game.sounds[_playingSound].flags &= ~kSoundPlaying;
		_playingSound = -1;
		_doneFlag = -1;
	}
}

// Returns 0 to 255 from the upper bits of the state; mixBlock() subtracts 128 to centre it.
int SoundMgr::nextNoise() {
	// A generator of its own: the audio thread must not share the engine's.
	_noiseState = _noiseState * 1103515245u + 12345u;
	return (_noiseState >> 16) & 0xFF;
}

void SoundMgr::mixBlock() {
	int16 *out = _buffer;
	memset(out, 0, kBlockSamples * sizeof(int16));
	for (int i = 0; i < kChannels; i++) {
		Channel &c = _channels[i];
		if (c.volume == 0) {
			// With the sound off a sample still runs its course unheard, so
			// that it ends and reports its end as it does when heard.
			if (i == 0 && c.type == kSoundSample && !c.ended && c.size > 0) {
				c.phase += c.step * kBlockSamples;
				if (c.phase >= (uint32)c.size * 256) {
					c.ended = true;
					c.phase = 0;
				}
			}
			continue;
		}
		// A volume of 255 at envelope 25500 gives a level of 99.
		const int m = (c.flags & kEnvelope) ? (int)(((int64)c.volume * c.envelope) >> 16) : c.volume;
		if (i == 3 && c.type == kSoundFourVoice) {
			for (int k = 0; k < kBlockSamples; k++)
				out[k] = (int16)(out[k] + ((m * (nextNoise() - 128)) >> 4));
		} else if (c.instrument && c.size > 0 && c.step > 0) {
			const int16 *ins = c.instrument;
			const uint32 limit = (uint32)c.size * 256;
			const bool loop = (c.flags & kLoop) != 0;
			for (int k = 0; k < kBlockSamples; k++) {
				// The upper bits of the phase pick the table entry and the low 8 bits blend it
				// with the next. On the ramp, phase 376 is entry 1 plus 120/256, so 8 and 16 give
				// 11.
				const uint32 j = c.phase >> 8;
				const int a = ins[j];
				const int b = ins[(j + 1) % c.size];
				const int v = a + (((b - a) * (int)(c.phase & 0xFF)) >> 8);
				out[k] = (int16)(out[k] + ((v * m) >> 4));
				c.phase += c.step;
				if (c.phase >= limit) {
					if (loop) {
						// The remainder is kept rather than reset to zero, so the pitch does not
						// drift at the wrap.
						c.phase %= limit;
					} else {
						c.ended = true;
						c.volume = 0;
						c.phase = 0;
						break;
					}
				}
			}
		}
		// Stages advance once per block. At volume 255 the envelope holds full level for one
		// block, falls by 1000 a block to 25500 and stays there; after a release it reaches zero
		// in four blocks.
		switch (c.stage) {
		case kAttack:
			c.stage = kDecay;
			break;
		case kDecay:
			if (c.envelope > c.volume * kSustainFactor + kDecayStep) {
				c.envelope -= kDecayStep;
			} else {
				c.envelope = c.volume * kSustainFactor;
				c.stage = kSustain;
			}
			break;
		case kRelease:
			c.envelope = c.envelope < kReleaseStep ? 0 : c.envelope - kReleaseStep;
			break;
		default:
			break;
		}
	}
}

int SoundMgr::readSamples(int16 *buffer, const int numSamples) {
	Common::StackLock lock(_mutex);
	debugChannel(5, kDebugLevelSound, "(%p, %p, %d)", (void *)this, (void *)buffer, numSamples);
	// Only an even count is rendered: a request for 5 yields 4 samples and a trailing zero. The
	// full count is returned in any case, so the stream keeps running between sounds.
	const int wanted = (numSamples / 2) * 2;
	int done = 0;
	if (!_buffer) {
		memset(buffer, 0, numSamples * sizeof(int16));
		return numSamples;
	}
	while (done < wanted) {
		if (_bufferUsed >= kBlockSamples) {
			sequencerStep();
			mixBlock();
			_bufferUsed = 0;
		}
		// A request may end inside a block; _bufferUsed remembers where the next one resumes.
		int n = kBlockSamples - _bufferUsed;
		if (n > wanted - done)
			n = wanted - done;
		memcpy(buffer + done, _buffer + _bufferUsed, n * sizeof(int16));
		_bufferUsed += n;
		done += n;
	}
	for (int k = wanted; k < numSamples; k++)
		buffer[k] = 0;
	return numSamples;
}

} // End of namespace Agi
