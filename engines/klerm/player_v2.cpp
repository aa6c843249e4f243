/*
 * Renders byte-coded sounds into 16-bit stereo frames whenever the mixer asks for them.
 * readSamples hands the request to renderSamples, which cuts it at the tick borders: nextTick
 * first moves the channels' words on, then a generator turns the frequency and volume words into
 * square waves and smoothOutput filters them. The game thread changes the same channels, and the
 * records of the current and the waiting sound, through startSound and the stop methods, so both
 * sides take _mutex. When channels 0 to 3 have no ticks left the sound is over, and the waiting
 * one is chained in its place.
 */
#include "engines/klerm/player_v2.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/detection.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"

#include <string.h>

namespace Klerm {

namespace {

// Commands one channel may run in one tick without reaching a note, a rest
// or a wait. A loop of counter 0 over a body without notes never gets there;
// real streams stay far below.
const uint32 kMaxCommandsPerTick = 1 << 18;

// Operand bytes of the commands 0xF8 to 0xFF.
const byte kOperandBytes[8] = {1, 1, 0, 0, 2, 2, 3, 3};

// Starts are byte offsets into the curve table, while lengths count sixteenths of an entry,
// because stepChannel divides its running offset by 16. So 4096 covers 256 entries, 32 covers the
// two steps of curve 2 and 8192 covers 512.
const byte kFreqmodLengthCount = 5;
const uint16 kFreqmodStarts[kFreqmodLengthCount] = {0, 256, 512, 770, 514};
const uint16 kFreqmodLengths[kFreqmodLengthCount] = {4096, 4096, 32, 8192, 4096};

// The first quarter of the sine of curve 0 (entries 0 to 64).
const int8 kSineQuarter[65] = {
	0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48, 51, 54, 57, 59, 62,
	65, 67, 70, 73, 75, 78, 80, 82, 85, 87, 89, 91, 94, 96, 98, 100, 102, 103, 105, 107,
	108, 110, 112, 113, 114, 116, 117, 118, 119, 120, 121, 122, 123, 123, 124, 125, 125, 126,
	126, 126, 126, 126, 126};

// The five curves lie end to end and fill the array exactly: 256 + 256 + 2 + 256 + 512 = 1282
// bytes. Curve 4 sits before curve 3, so the order of kFreqmodStarts is not ascending.
struct FreqmodCurves {
	int8 data[Player_V2::kFreqmodBytes];

	FreqmodCurves() {
		// Curve 0: a sine of amplitude 126.
		for (int i = 0; i <= 64; i++) {
			data[i] = kSineQuarter[i];
			// The quarter is mirrored around entry 64, so entry 128 becomes 0 again.
			data[128 - i] = kSineQuarter[i];
		}
		// The second half is the first one negated, so the first must be complete by now. With an
		// amplitude of 126 the negated values still fit an int8.
		for (int i = 0; i < 128; i++)
			data[128 + i] = -data[i];
		// Curve 1: a rising ramp.
		for (int i = 0; i < 256; i++)
			data[256 + i] = (int8)(i < 128 ? i : i - 256);
		// Curve 2: two steps.
		data[512] = -120;
		data[513] = 120;
		// Curve 4: a square.
		for (int i = 0; i < 256; i++)
			data[514 + i] = i < 128 ? -120 : 120;
		// Curve 3: fixed noise of our own, a linear congruential sequence.
		uint32 x = 0x2F6B;
		for (int i = 0; i < 512; i++) {
			// Unsigned arithmetic wraps modulo 2 to the 32nd, so the sequence is the same on any
			// machine. Bits 16 to 23 are taken because the low bits of such a sequence repeat
			// after short periods.
			x = x * 1103515245u + 12345u;
			data[770 + i] = (int8)(byte)(x >> 16);
		}
	}
};

// What the clear-channel commands reset: all but the timing, the tempo, the
// note length and the spare words after the modulation.
void clearSoundFields(Player_V2::ChannelInfo &c) {
	// Six words from kNextCommand to kVolumeDelta, then two, then eight from kHullCurve to
	// kFreqmodModulo; the byte counts depend on the order of ChannelField. The lost kNextCommand
	// does not matter for the running channel, which stores its position afterwards. Another
	// channel cleared this way ends when its remaining ticks run out.
	memset(&c.w[Player_V2::kNextCommand], 0, 12);
	memset(&c.w[Player_V2::kNotePause], 0, 4);
	memset(&c.w[Player_V2::kHullCurve], 0, 16);
}

} // End of anonymous namespace

// Divisors of the lowest octave, held times 64: 65472 >> 6 is 1023. Higher octaves are reached by
// shifting right.
const uint16 Player_V2::kPCjrNoteFreqs[12] = {65472, 61760, 58304, 55040, 52032, 49024,
                                              46272, 43648, 41216, 38912, 36736, 34624};
const uint16 Player_V2::kSpeakerNoteFreqs[12] = {36484, 34436, 32503, 30679, 28957, 27332,
                                                 25798, 24350, 22983, 21693, 20476, 19326};
// Note lengths in units of the channel's tempo: index 20 at tempo 2 lasts 192 ticks.
const byte Player_V2::kNoteLengths[21] = {0, 0, 0, 2, 0, 3, 4, 5, 6, 8, 9, 12, 16, 18, 24, 32, 36, 48, 64, 72, 96};
// Word offsets into kHullData. PCjr noise notes bypass this table and compute 12 * pitch + 196,
// which reaches 328 for pitch 11, the last full group of twelve words.
const uint16 Player_V2::kHullStarts[15] = {0, 12, 24, 36, 48, 60, 72, 88, 104, 120, 136, 256, 152, 164, 180};

// Segments of (value, count); a count of -1 sets the volume and goes on.
const int16 Player_V2::kHullData[kHullWords] = {
	3, -1, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0,  // 0
	3, -1, 0, 32, 0, -1, 0, 0, 0, -1, 0, 0,  // 12
	3, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 24
	3, -1, 0, 2, 0, -1, 0, 0, 0, -1, 0, 0,  // 36
	3, -1, 0, 6, 0, -1, 0, 0, 0, -1, 0, 0,  // 48
	3, -1, 0, 16, 0, -1, 0, 0, 0, -1, 0, 0,  // 60
	-5536, -1, -1000, 20, 0, 0, 0, 0, -25536, -1, -5000, 5,  // 72
	0, -1, 0, 0, -15536, -1, 0, 8, 30000, -1, 0, 0,  // 84
	28000, -1, -5000, 5, 0, -1, 0, 0, -5536, -1, -2000, 16,  // 96
	0, 0, 0, 0, 28000, -1, -6000, 5, 0, -1, 0, 0,  // 108
	-10536, -1, 0, 8, -30536, -1, 0, 0, -25536, -1, -2000, 10,  // 120
	0, -1, 0, 0, -5536, -1, 0, 4, -2000, 8, 0, 0,  // 132
	-25536, -1, -6000, 5, 0, -1, 0, 0, 0, -1, 150, 340,  // 144
	-150, 340, 0, -1, 0, -1, 0, 0, 20000, -1, 4000, 7,  // 156
	1000, 15, 0, 0, -30536, -1, -2000, 15, 0, -1, 0, 0,  // 168
	-30536, -1, 500, 20, 0, 0, 0, 0, -20536, -1, -500, 60,  // 180
	0, -1, 0, 0, -21536, -1, -4400, 10, 0, -1, 0, 0,  // 192
	0, -1, 0, 0, -12536, -1, -5300, 10, 0, -1, 0, 0,  // 204
	0, -1, 0, 0, -2536, -1, -6300, 10, 0, -1, 0, 0,  // 216
	0, -1, 0, 0, -21536, -1, -1375, 32, 0, -1, 0, 0,  // 228
	0, -1, 0, 0, -12536, -1, -1656, 32, 0, -1, 0, 0,  // 240
	0, -1, 0, 0, -2536, -1, -1968, 32, 0, -1, 0, 0,  // 252
	0, -1, 0, 0, -21536, -1, -733, 60, 0, -1, 0, 0,  // 264
	0, -1, 0, 0, -12536, -1, -883, 60, 0, -1, 0, 0,  // 276
	0, -1, 0, 0, -2536, -1, -1050, 60, 0, -1, 0, 0,  // 288
	0, -1, 0, 0, -21536, -1, -488, 90, 0, -1, 0, 0,  // 300
	0, -1, 0, 0, -12536, -1, -588, 90, 0, -1, 0, 0,  // 312
	0, -1, 0, 0, -2536, -1, -700, 90, 0, -1, 0, 0,  // 324
	0, -1, 0, 0,  // 336
};

// The curves are built on the first call and shared by all players. The language runs that
// constructor once even when two threads arrive together.
const int8 *Player_V2::freqmodData() {
	static const FreqmodCurves curves;
	return curves.data;
}

Player_V2::Player_V2(KlermEngine *engine, Audio::Mixer *mixer, bool pcjr, bool registerNow)
    : _playerTimer(engine->_game.version > 2), _mixer(mixer), _vm(engine), _pcjr(pcjr),
      _headerLength((engine->_game.features & GF_OLD_BUNDLE) ? 4 : 6), _sampleRate(mixer->getOutputRate()),
      _nextTick(0), _tickLength(0), _updateStep(0), _decay(0), _level(0), _noiseRegister(3893), _timerOutput(0),
      _currentNr(0), _currentData(0), _currentSize(0), _nextNr(0), _nextData(0), _nextSize(0), _returnAddress(0),
      _musicTimer(0), _musicTimerCounter(0), _ticksPerMusicTimer(0xFFFF), _noteFreqs(kSpeakerNoteFreqs) {
	memset(_channels, 0, sizeof(_channels));
	memset(_timerCount, 0, sizeof(_timerCount));
	memset(_volumeTable, 0, sizeof(_volumeTable));
	// Frames per tick in 16.16 fixed point: at 44100 Hz about 186.86. The product is taken in 64
	// bits because rates from 65536 Hz on would overflow 32.
	_tickLength = (uint32)(((uint64)_sampleRate << 16) / kTicksPerSecond);
	selectDevice(pcjr);
	setMusicVolume(255);
	if (registerNow)
		registerStream();
}

void Player_V2::registerStream() {
	_mixer->playInputStream(Audio::Plain, &_soundHandle, this, -1, 255, 0, false, true);
}

Player_V2::~Player_V2() {
	// Not under our mutex: the audio thread holds the mixer's while it is in
	// readSamples, and takes ours there.
	_mixer->stopHandle(_soundHandle);
}

// Fills the amplitudes of the sixteen attenuation steps, step 15 being silence. toneGenerator
// swings by half the amplitude either way, so at volume 255 four channels at step 0 reach 4 * 5440
// = 21760, below the clipping limit.
void Player_V2::setMusicVolume(int volume) {
	// The audio thread reads the table while it renders.
	Common::StackLock lock(_mutex);
	// Volume 255 gives 10880 for step 0, and step 1 is then 8642.
	const int v = (MIN(volume, 255) * 128) / 3;
	double x = v;
	for (int i = 0; i < 15; i++) {
		_volumeTable[i] = x > 65535.0 ? 65535 : (uint32)x;
		// Each step is 2 dB quieter.
		x /= 1.258925412;
	}
	_volumeTable[15] = 0;
}

// Sets all that depends on the device: the filter, the time step, the note table and the
// generators' counters.
void Player_V2::selectDevice(bool pcjr) {
	Common::StackLock lock(_mutex);
	_pcjr = pcjr;
	// The share of its level that the filter keeps per frame, out of 65536: here 0.625. At 22050
	// Hz the loop below squares it once, to 25600 or about 0.39.
	_decay = 0xA000;
	// The time one divisor count lasts, with 65536 standing for one output frame. At 44100 Hz the
	// speaker gets 1211, so divisor 36484 flips about every 674 frames and needs two flips for a
	// cycle.
	_updateStep = (uint32)(((uint64)_sampleRate << 16) / (pcjr ? 223720 : 2386000));
	_noteFreqs = pcjr ? kPCjrNoteFreqs : kSpeakerNoteFreqs;
	// The cone's filter is set for 30 kHz; lower rates square it per octave.
	for (uint64 rate = (uint64)_sampleRate * 2; _sampleRate && rate / 2 < 30000; rate *= 2)
		_decay = (_decay * _decay) >> 16;
	// Counts left over from the other device's time step would delay the first flip.
	memset(_timerCount, 0, sizeof(_timerCount));
	_timerOutput = 0;
}

void Player_V2::soundResource(int nr, byte *&data, uint32 &size) {
	soundResourceOf(_vm, nr, data, size);
}

// Lets the sound of higher priority play, the newer one on a tie. The loser can wait as the next
// sound if its restart flag is set. With sound A of priority 5 playing, a new B of priority 7
// takes over at once, and A, if flagged, later starts again from its beginning.
void Player_V2::startSound(int nr) {
	byte *data;
	uint32 size;
	soundResource(nr, data, size);
	if (!data) {
		warning("player_v2: sound %d is missing", nr);
		return;
	}
	// After the header come a priority byte, a restart flag, four start words for the speaker and
	// four for the PCjr: 2 + 8 + 8 = 18. The reads of priority and flag below rely on this check.
	if (size < (uint32)_headerLength + 18) {
		warning("player_v2: sound %d is %u bytes, too short for its channels", nr, size);
		return;
	}
	Common::StackLock lock(_mutex);
	const int cprio = _currentData ? _currentData[_headerLength] : 0;
	const int prio = data[_headerLength];
	const int nprio = _nextData ? _nextData[_headerLength] : 0;

	int candidateNr;
	byte *candidateData;
	uint32 candidateSize;
	int candidatePrio;
	bool candidateRestarts;
	if (!_currentNr || cprio <= prio) {
		// The displaced sound is noted before chainSound overwrites the current fields.
		candidateNr = _currentNr;
		candidateData = _currentData;
		candidateSize = _currentSize;
		candidatePrio = cprio;
		candidateRestarts = _currentData && _currentData[_headerLength + 1];
		chainSound(nr, data, size);
	} else {
		candidateNr = nr;
		candidateData = data;
		candidateSize = size;
		candidatePrio = prio;
		candidateRestarts = data[_headerLength + 1] != 0;
	}
	if (!_currentNr) {
		clearNextSound();
		candidateNr = 0;
	}
	// A sound started over itself does not queue its old run. On equal priority the newer
	// candidate replaces the one that waits.
	if (candidateNr != _currentNr && candidateRestarts && (!_nextNr || nprio <= candidatePrio)) {
		_nextNr = candidateNr;
		_nextData = candidateData;
		_nextSize = candidateSize;
	}
}

void Player_V2::stopSound(int nr) {
	Common::StackLock lock(_mutex);
	// The waiting sound goes first: if the same number is both current and waiting, chainNextSound
	// would otherwise bring it straight back.
	if (nr == _nextNr)
		clearNextSound();
	if (nr == _currentNr) {
		endCurrentSound();
		chainNextSound();
	}
}

void Player_V2::stopAllSounds() {
	Common::StackLock lock(_mutex);
	endCurrentSound();
	clearNextSound();
}

// The filter's _level stays as it is, so the output decays over the next frames instead of
// breaking off.
void Player_V2::endCurrentSound() {
	for (int i = 0; i < 4; i++)
		clearChannel(i);
	_currentNr = 0;
	_currentData = 0;
	_currentSize = 0;
}

void Player_V2::clearNextSound() {
	_nextNr = 0;
	_nextData = 0;
	_nextSize = 0;
}

// For game versions above 2 this is the count kept by nextTick. Older ones get word 23 of channel
// 0, which the byte code can set with command 0xFF and operand 46.
int Player_V2::getMusicTimer() {
	return _playerTimer ? _musicTimer : _channels[0].w[kMusicTimer];
}

// A waiting sound counts as running although it is not heard yet.
int Player_V2::getSoundStatus(int nr) {
	return (nr == _currentNr || nr == _nextNr) ? 1 : 0;
}

void Player_V2::clearChannel(int index) {
	memset(&_channels[index], 0, sizeof(ChannelInfo));
}

// Makes the sound current and points the channels at their first commands. The data pointer is
// kept, not copied, so the resource has to stay in memory while the sound is current or waiting.
void Player_V2::chainSound(int nr, byte *data, uint32 size) {
	_currentNr = nr;
	_currentData = data;
	_currentSize = size;
	const uint32 starts = _headerLength + (_pcjr ? 10 : 2);
	for (int i = 0; i < 4; i++) {
		clearChannel(i);
		ChannelInfo &c = _channels[i];
		c.w[kMusicScriptNr] = nr;
		if (data && starts + 2 * i + 1 < size) {
			c.w[kNextCommand] = READ_LE_UINT16(data + starts + 2 * i);
			// One tick left makes the next tick count down to 0 and run the first commands. A
			// start word of 0 leaves the channel idle.
			c.w[kTicksLeft] = c.w[kNextCommand] ? 1 : 0;
		}
	}
	_musicTimer = 0;
}

void Player_V2::chainNextSound() {
	if (_nextNr) {
		chainSound(_nextNr, _nextData, _nextSize);
		clearNextSound();
	}
}

int Player_V2::readSamples(int16 *buffer, const int numSamples) {
	// numSamples counts left and right values apart, two to a frame.
	renderSamples(buffer, numSamples / 2);
	return numSamples;
}

// _nextTick holds the time to the next tick in 16.16 frames, and the fraction is carried over so
// that the tempo does not drift: at 44100 Hz the first tick spans 186 frames and the second 187. A
// tick runs before its frames are rendered.
void Player_V2::renderSamples(int16 *buffer, unsigned frames) {
	Common::StackLock lock(_mutex);
	if (!_tickLength) {
		memset(buffer, 0, frames * 4);
		return;
	}
	while (frames) {
		if (!(_nextTick >> 16)) {
			_nextTick += _tickLength;
			nextTick();
		}
		const unsigned n = MIN<unsigned>(frames, _nextTick >> 16);
		// A tick that ends before the next frame mixes nothing: of a mix of
		// no frames only the bringing of equal pitches into phase stays.
		if (!n) {
			if (_pcjr)
				alignEqualPitches();
		} else if (_pcjr) {
			generatePCjrSamples(buffer, n);
		} else {
			generateSpkSamples(buffer, n);
		}
		_nextTick -= n << 16;
		buffer += 2 * n;
		frames -= n;
	}
}

void Player_V2::nextTick() {
	for (int i = 0; i < 4; i++) {
		if (_channels[i].w[kTicksLeft])
			stepChannel(i);
	}
	// The counter passes through 0 to the limit, so a limit of 125 advances the timer on every
	// 126th tick, a little under twice a second.
	if (_musicTimerCounter >= _ticksPerMusicTimer) {
		_musicTimer++;
		_musicTimerCounter = 0;
	} else {
		_musicTimerCounter++;
	}
}

// Takes the envelope to its next timed segment. Pairs with count -1 act at once, and the first
// other pair sets a slope for its count of ticks. The envelope at word 12 thus sets volume 3,
// holds it for 32 ticks and then drops to 0. A count of 0 leaves the counter idle until a new note
// or the release sets it again.
void Player_V2::stepHull(ChannelInfo &c) {
	uint32 index = c.w[kHullCurve] + c.w[kHullOffset] / 2;
	while (index + 1 < kHullWords && kHullData[index + 1] == -1) {
		c.w[kVolume] = (uint16)kHullData[index];
		if (!kHullData[index])
			c.w[kVolumeDelta] = 0;
		c.w[kHullOffset] += 4;
		index += 2;
	}
	if (index + 1 >= kHullWords) {
		// An envelope index from the byte code past the data: it stays idle.
		c.w[kHullCounter] = 0;
		return;
	}
	c.w[kVolumeDelta] = (uint16)kHullData[index];
	c.w[kHullCounter] = (uint16)kHullData[index + 1];
	c.w[kHullOffset] += 4;
}

// Advances one channel by a tick. The words wrap at 16 bits, which is how a delta of 65535 acts as
// -1. nextTick calls this for channels with ticks left, so the countdown below cannot pass 0.
void Player_V2::stepChannel(int channel) {
	ChannelInfo &c = _channels[channel];
	c.w[kBaseFreq] += c.w[kFreqDelta];
	c.w[kFreqmodOffset] += c.w[kFreqmodIncr];
	if (c.w[kFreqmodOffset] >= c.w[kFreqmodModulo])
		c.w[kFreqmodOffset] -= c.w[kFreqmodModulo];
	c.w[kVolume] += c.w[kVolumeDelta];

	const uint32 modIndex = c.w[kFreqmodTable] + c.w[kFreqmodOffset] / 16;
	// An index past the curves gives no modulation.
	const int m = modIndex < kFreqmodBytes ? freqmodData()[modIndex] : 0;
	// The pitch is derived from kBaseFreq afresh each tick, so the modulation never adds up. Base
	// 1000, multiplier 64 and curve value 120 give 1000 + 64 * 120 / 256 = 1030.
	c.w[kFreq] = c.w[kBaseFreq] + ((int)c.w[kFreqmodMultiplier] * m) / 256;
	debug(9, "Freq: %d/%d, %d/%d/%d*%d %d", c.w[kBaseFreq], (int16)c.w[kFreqDelta], c.w[kFreqmodTable],
	      c.w[kFreqmodOffset], c.w[kFreqmodIncr], c.w[kFreqmodMultiplier], c.w[kFreq]);

	if (c.w[kNoteLength] && !--c.w[kNoteLength]) {
		// Byte 16 is the envelope's fifth pair, where the release begins; the counter of 1 makes
		// stepHull take it within this tick.
		c.w[kHullOffset] = 16;
		c.w[kHullCounter] = 1;
	}
	// Commands run before the envelope, so a note started here gets its first volume in the same
	// tick.
	if (!--c.w[kTicksLeft])
		runChannelCommands(channel);
	if (c.w[kHullCounter] && !--c.w[kHullCounter])
		stepHull(c);
}

// Runs byte code until a note group, a rest, a wait or the end of the stream. own is the channel
// whose stream and position these are; acting is the one the commands change, which 0xFD can
// switch. If no channel has ticks left afterwards, the sound is over.
void Player_V2::runChannelCommands(int channel) {
	ChannelInfo &own = _channels[channel];
	ChannelInfo *acting = &own;
	uint32 pos = own.w[kNextCommand];
	uint32 commands = 0;
	bool ended = !pos;

	while (!ended) {
		int opcode = soundByte(pos);
		if (opcode < 0 || ++commands > kMaxCommandsPerTick) {
			if (opcode >= 0)
				warning("player_v2: channel %d of sound %d runs without a note", channel, _currentNr);
			own.w[kTicksLeft] = 0;
			break;
		}
		if (opcode >= 0xF8) {
			pos++;
			// A command cut off by the end of the resource ends the channel.
			if (kOperandBytes[opcode - 0xF8] && soundByte(pos + kOperandBytes[opcode - 0xF8] - 1) < 0) {
				own.w[kTicksLeft] = 0;
				break;
			}
			// These may be -1 where the resource ends, but a command uses just the operands that
			// were checked above.
			const int a = soundByte(pos), b = soundByte(pos + 1), c = soundByte(pos + 2);
			switch (opcode) {
			case 0xF8: // hull curve
				debug(7, "channels[%lu]: hull curve %2d", (unsigned long)(acting - _channels), a);
				if (a / 2 < 15)
					acting->w[kHullCurve] = kHullStarts[a / 2];
				pos++;
				break;
			case 0xF9: // freqmod curve
				debug(7, "channels[%lu]: freqmod curve %2d", (unsigned long)(acting - _channels), a);
				if (a / 4 < kFreqmodLengthCount) {
					acting->w[kFreqmodTable] = kFreqmodStarts[a / 4];
					acting->w[kFreqmodModulo] = kFreqmodLengths[a / 4];
				}
				pos++;
				break;
			case 0xFA: // clear channel
				debug(7, "clear channel");
				clearSoundFields(*acting);
				break;
			case 0xFB: // return from subroutine
				debug(7, "ret from sub");
				// One return address serves the whole player, so a second call before the return
				// replaces the first.
				pos = _returnAddress;
				break;
			case 0xFC: // subroutine
				debug(7, "subroutine %d", a | b << 8);
				_returnAddress = pos + 2;
				pos = a | b << 8;
				break;
			case 0xFD: { // clear another channel and act on it
				const uint32 index = (uint32)(a | b << 8) / sizeof(ChannelInfo);
				debug(7, "clear channel %d", index);
				// The operand is a byte offset and a channel takes 52 bytes: 104 means channel 2.
				// Anything past channel 3 falls on the spare fifth entry, which is never played.
				acting = &_channels[MIN<uint32>(index, 4)];
				clearSoundFields(*acting);
				pos += 2;
				break;
			}
			case 0xFE: { // loop
				const int jump = (int16)(b | c << 8);
				debug(7, "loop if %d to %d", a, jump);
				pos += 3;
				const int field = a >> 1;
				if (field >= kChannelWords)
					break;
				// The counter is an ordinary word of the channel. Set to 3, the body runs three
				// times: the command jumps back at 2 and 1 and goes on at 0. A counter that is
				// already 0 jumps without counting.
				uint16 &counter = acting->w[field];
				if (counter && !--counter)
					break;
				if ((int64)pos + jump < 0) {
					own.w[kTicksLeft] = 0;
					ended = true;
					break;
				}
				pos += jump;
				break;
			}
			case 0xFF: { // set parameter
				const int field = a >> 1;
				const uint16 value = b | c << 8;
				debug(7, "channels[%lu]: set param %2d = %5d", (unsigned long)(acting - _channels), a, value);
				pos += 3;
				if (field >= kChannelWords)
					break;
				acting->w[field] = value;
				if (field == kTempo)
					_ticksPerMusicTimer = 125;
				// Setting the ticks left is a wait, so the run stops here.
				if (field == kTicksLeft)
					ended = true;
				break;
			}
			}
			continue;
		}

		// A note group: notes until one carries the last flag.
		for (;;) {
			// Bits 5 and 6 name the channel that plays, which need not be the one whose stream
			// this is.
			const int target = (opcode >> 5) & 3;
			int note;
			bool last = false;
			uint16 length;
			if (opcode < 0x80) {
				const int lengthIndex = opcode & 0x1F;
				const uint16 tempo = acting->w[kTempo] ? acting->w[kTempo] : 1;
				// The short form: opcode 0x45 means channel 2 and length index 5, so 3 units, or
				// 12 ticks at tempo 4.
				length = (lengthIndex < 21 ? kNoteLengths[lengthIndex] : 0) * tempo;
				acting->w[kTicksLeft] = length;
				note = soundByte(pos + 1);
				if (note < 0) {
					own.w[kTicksLeft] = 0;
					break;
				}
				pos += 2;
				last = (note & 0x80) != 0;
				note &= 0x7F;
				if (note == 0x7F) {
					debug(8, "channels[%lu]: pause %d", (unsigned long)(acting - _channels), length);
					break;
				}
			} else {
				const int low = soundByte(pos + 1);
				if (low < 0) {
					own.w[kTicksLeft] = 0;
					break;
				}
				// The long form holds an 11-bit length in ticks: 0x81 0x2C is 256 + 44 = 300. It
				// has no last flag, so the group goes on after its note.
				length = (opcode & 7) << 8 | low;
				acting->w[kTicksLeft] = length;
				if (opcode & 0x10) {
					pos += 2;
					debug(8, "channels[%lu]: pause %d", (unsigned long)(acting - _channels), length);
					break;
				}
				note = soundByte(pos + 2);
				if (note < 0) {
					own.w[kTicksLeft] = 0;
					break;
				}
				pos += 3;
				note &= 0x7F;
			}

			ChannelInfo &t = _channels[target];
			debug(8, "channels[%lu]: @%04lx note: %3d+%d len: %2d hull: %d mod: %d/%d/%d %s", (unsigned long)target,
			      (unsigned long)pos, note, (int16)t.w[kTranspose], length, t.w[kHullCurve], t.w[kFreqmodTable],
			      t.w[kFreqmodIncr], t.w[kFreqmodMultiplier], last ? "last" : "");
			t.w[kTicksLeft] = length;
			// The release starts kNotePause ticks before the end: length 24 with pause 4 releases
			// after 20.
			t.w[kNoteLength] = length - t.w[kNotePause];
			// The sum is read as signed 16 bits, so a transposition of 0xFFF4 lowers note 60 to
			// 48. Negative notes are raised by octaves, which keeps their pitch class.
			int n = (int16)(uint16)(note + t.w[kTranspose]);
			while (n < 0)
				n += 12;
			const int octave = n / 12, pitch = n % 12;
			t.w[kHullCounter] = 1;
			t.w[kHullOffset] = 0;
			uint16 freq;
			if (_pcjr && target == 3) {
				// Here the word is a noise control value: octave 0 gives 384 >> 6 = 6 and octave 3
				// gives 3, whose bits generatePCjrSamples takes apart. The pitch picks the
				// envelope instead.
				freq = (uint16)(384 - 64 * octave);
				t.w[kHullCurve] = 12 * pitch + 196;
			} else {
				// A large transposition can reach octaves where the shift would exceed the width
				// of the type, hence the 0.
				freq = octave < 16 ? _noteFreqs[pitch] >> octave : 0;
			}
			t.w[kFreq] = t.w[kBaseFreq] = freq;
			if (last)
				break;
			opcode = soundByte(pos);
			if (opcode < 0) {
				own.w[kTicksLeft] = 0;
				break;
			}
		}
		ended = true;
	}

	// Offsets are 16-bit: a position past that ends the stream too.
	own.w[kNextCommand] = own.w[kTicksLeft] && pos <= 0xFFFF ? pos : 0;
	if (!own.w[kNextCommand])
		own.w[kTicksLeft] = 0;

	for (int i = 0; i < 4; i++) {
		if (_channels[i].w[kTicksLeft])
			return;
	}
	_currentNr = 0;
	_currentData = 0;
	_currentSize = 0;
	chainNextSound();
}

// Adds one square wave or noise to the left values. The count is the time to the next flip, and
// high is the part of the frame spent high, so edges inside a frame are averaged. From count 0 and
// low output, period 100000 gives a first frame that is high throughout (65536); in the second the
// wave falls after 34464, which yields amplitude * 1696 >> 16.
void Player_V2::toneGenerator(int generator, int freq, int volumeStep, int noiseFeedback, int16 *buffer,
                              unsigned frames) {
	// A divisor that bad sound data swept past 0 is huge: its period is held
	// to what the counts below can add up without overflow (a tone far
	// below hearing), where it wrapped to a negative step before.
	const int64 kLongestPeriod = 1 << 30;
	// Below this many flips a sample, flipping costs less than a division.
	const int kFlipsOneByOne = 8;
	int32 period = (int32)MIN<int64>((int64)_updateStep * (uint32)freq, kLongestPeriod);
	if (!period)
		period = _updateStep;
	if (!period)
		return;
	const uint32 bit = 1u << generator;
	int32 count = _timerCount[generator];
	uint32 output = _timerOutput & bit;
	const int64 amplitude = _volumeTable[volumeStep & 15];
	uint32 noise = _noiseRegister;
	for (unsigned i = 0; i < frames; i++) {
		int32 high = output ? count : 0;
		count -= 65536;
		if (noiseFeedback) {
			// The noise flips where its register shifts a 1 out.
			while (count < 1) {
				// A mask of all ones when a 1 is shifted out, otherwise 0. The register must step
				// once per period, so noise cannot use the shortcut taken for tones.
				const uint32 flip = 0u - (noise & 1);
				noise = (noise ^ ((uint32)noiseFeedback & flip)) >> 1;
				output ^= bit & flip;
				count += period;
				if (output)
					high += period;
			}
		} else {
			// A tone flips at the end of each period and is high after
			// every other flip. A few flips are taken one by one; the rest
			// of a pitch so high that many periods end within the sample
			// are counted at once.
			for (int flips = 0; count < 1 && flips < kFlipsOneByOne; flips++) {
				output ^= bit;
				count += period;
				if (output)
					high += period;
			}
			if (count < 1) {
				// The number of flips that brings the count above 0 again. Period 10 and count -95
				// need 10, leaving 5; five of those periods are high whichever level came first.
				const int64 periods = ((int64)period - count) / period;
				high = (int32)(high + (output ? periods / 2 : (periods + 1) / 2) * period);
				count = (int32)(count + periods * period);
				if (periods & 1)
					output ^= bit;
			}
		}
		if (output)
			high -= count;
		const int32 sample = buffer[2 * i] + (int32)((amplitude * (high - 32768)) >> 16);
		buffer[2 * i] = (int16)CLIP<int32>(sample, -32768, 32767);
	}
	_timerCount[generator] = count;
	_timerOutput = (_timerOutput & ~bit) | output;
	_noiseRegister = noise;
}

// A one-pole low-pass over the left values, copied to the right. _level carries over between calls
// so that blocks join without a step. With a decay of 0.625, an input of 1000 gives 375 and then
// 609.
void Player_V2::smoothOutput(int16 *buffer, unsigned frames) {
	int32 level = _level;
	for (unsigned i = 0; i < frames; i++) {
		level = (int32)(((int64)_decay * level + (int64)(65536 - _decay) * buffer[2 * i]) >> 16);
		buffer[2 * i] = buffer[2 * i + 1] = (int16)level;
	}
	_level = level;
}

void Player_V2::generateSpkSamples(int16 *buffer, unsigned frames) {
	int winner = -1;
	// A speaker sounds one tone at a time: the lowest-numbered audible channel wins.
	for (int i = 0; i < 4 && winner < 0; i++) {
		if (audible(i))
			winner = i;
	}
	memset(buffer, 0, frames * 4);
	// The speaker has one level: every audible channel plays at step 0.
	if (winner >= 0)
		toneGenerator(0, _channels[winner].w[kFreq], 0, 0, buffer, frames);
	else if (!_level)
		return;
	smoothOutput(buffer, frames);
}

void Player_V2::alignGenerator(int generator, int to) {
	_timerCount[generator] = _timerCount[to];
	_timerOutput = (_timerOutput & ~(1u << generator)) | (((_timerOutput >> to) & 1) << generator);
}

void Player_V2::alignEqualPitches() {
	// Channel 3, the noise, is not aligned. The pitches are compared without their low six bits,
	// just as the generators receive them.
	for (int i = 1; i < 3; i++) {
		if (!audible(i))
			continue;
		for (int j = 0; j < i; j++) {
			if (audible(j) && (_channels[i].w[kFreq] >> 6) == (_channels[j].w[kFreq] >> 6))
				alignGenerator(i, j);
		}
	}
}

void Player_V2::generatePCjrSamples(int16 *buffer, unsigned frames) {
	memset(buffer, 0, frames * 4);
	alignEqualPitches();
	bool any = false;
	for (int i = 0; i < 4; i++) {
		if (!audible(i)) {
			// Time passes for a silent generator too, down to 0, where its next tone flips at
			// once.
			_timerCount[i] = (int32)MAX<int64>(0, (int64)_timerCount[i] - (int64)frames * 65536);
			continue;
		}
		any = true;
		const int d = _channels[i].w[kFreq] >> 6;
		// The top four bits of the volume, inverted: 65535 gives step 0, 60000 step 1, and
		// anything below 4096 step 15, which is silent.
		const int step = (65535 - _channels[i].w[kVolume]) >> 12;
		if (i < 3) {
			toneGenerator(i, d, step, 0, buffer, frames);
			continue;
		}
		const int feedback = (d & 4) ? 0x12000 : 0x8000;
		// Periods of 32, 64 or 128 counts, or twice that of channel 2 when both low bits are set,
		// so that channel's pitch then steers the noise.
		const int freq = (d & 3) == 3 ? 2 * (_channels[2].w[kFreq] >> 6) : 1 << (5 + (d & 3));
		toneGenerator(3, freq, step, feedback, buffer, frames);
	}
	if (!any && !_level)
		return;
	smoothOutput(buffer, frames);
}

} // End of namespace Klerm
