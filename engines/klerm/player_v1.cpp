/*
 * Plays PC speaker and PCjr sounds, which are lists of chunks holding notes, sweeps or noise.
 * chainSound finds the sound's part and parses its first chunk; each nextTick then moves that
 * chunk on one step and parses the following one when it is done. Both kinds of chunk leave their
 * result in the _v1 channels, _forcedLevel and the tick length, from which the two generate
 * methods make samples. A read past the data only sets _broken, and endIfBroken ends the sound
 * once the step is over. _nextChunk is 0 while no sound plays.
 */
#include "engines/klerm/player_v1.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"

#include <string.h>

namespace Klerm {

namespace {

// The PC's programmable timer counts at this rate; a chunk's mplex is its
// period in counts.
const uint32 kTimerRate = 1193000;
// Gives about 398 ticks a second, and holds until a chunk sets a period of its own.
const uint32 kDefaultMplex = 3000;

// The speaker's part begins here; the PCjr's at the word at offset 4.
const uint32 kSpeakerPart = 6, kPCjrPartWord = 4;
// Bytes between the start of a part and its first chunk: a speaker sound's first chunk is at 6 + 4
// = 10.
const uint32 kSpeakerHeader = 4, kPCjrHeader = 2;

enum ChunkCode {
	kChunkNothing = 0xFFFC,
	kChunkRepeat = 0xFFFD,
	kChunkRepeatHere = 0xFFFE,
	kChunkEnd = 0xFFFF
};
// A speaker tone list's length word that says the real length follows.
const uint16 kLongNoteLength = 0xFFFB;

// Volumes count downwards in loudness, 0 being loudest and 15 silent, so the attack lowers the
// number and the decay and release raise it. Starting at 1 leaves a zeroed channel in no state,
// with its volume held.
enum EnvelopeState { kAttack = 1, kDecay, kSustain, kRelease, kFinished };

} // End of anonymous namespace

Player_V1::Player_V1(KlermEngine *engine, Audio::Mixer *mixer, bool pcjr)
    : Player_V2(engine, mixer, pcjr, false), _part(0), _nextChunk(0), _repeatChunk(0), _chunkType(0), _mplexStep(0),
      _mplex(0), _repeatCounter(0), _forcedLevel(0), _randomRegister(0), _broken(false), _valueTarget(0), _timeLeft(0),
      _start(0), _end(0), _delta(0), _secondTarget(0), _secondTimeLeft(0), _secondStart(0), _secondDelta(0) {
	memset(_v1, 0, sizeof(_v1));
	silenceChannels();
	// Output samples per timer count, in 65536ths: 2422 at 44100 Hz.
	_mplexStep = (uint32)(((uint64)_sampleRate << 16) / kTimerRate);
	registerStream();
}

void Player_V1::clearChannel(int index) {
	_v1[index].freq = 0;
	_v1[index].volume = 15;
}

void Player_V1::setMplex(uint32 mplex) {
	// A count of 0 stands for 65536, as in the PC's 16-bit timer. At 44100 Hz the default 3000
	// gives 2422 * 3000 = 7266000, or about 110.9 samples a tick.
	_mplex = mplex ? mplex : 65536;
	_tickLength = _mplexStep * _mplex;
}

// On a failed read the position stays put and the caller gets the end code, so a parser can read
// on through its operands without checking each one. Comparing pos with the size first keeps the
// subtraction from wrapping.
uint16 Player_V1::fetchWord(uint32 &pos) {
	if (!_currentData || pos >= _currentSize || _currentSize - pos < 2) {
		_broken = true;
		return kChunkEnd;
	}
	const uint16 w = READ_LE_UINT16(_currentData + pos);
	pos += 2;
	return w;
}

uint32 Player_V1::partOffset(const byte *data, uint32 size) const {
	if (!_pcjr)
		return kSpeakerPart;
	// A resource too short to hold the offset yields its own size, which startSound then rejects
	// as leaving no room for a header.
	return size >= kPCjrPartWord + 2 ? READ_LE_UINT16(data + kPCjrPartWord) : size;
}

void Player_V1::startSound(int nr) {
	byte *data;
	uint32 size;
	soundResource(nr, data, size);
	if (!data) {
		warning("player_v1: sound %d is missing", nr);
		return;
	}
	const uint32 part = partOffset(data, size);
	if (part + (_pcjr ? kPCjrHeader : kSpeakerHeader) > size) {
		warning("player_v1: sound %d is %u bytes, too short for its part at %u", nr, size, part);
		return;
	}
	Common::StackLock lock(_mutex);
	// The first byte of a part holds the priority in its low seven bits and the restart mark in
	// the top one: 0x85 is priority 5, restartable.
	const int prio = data[part] & 0x7F;
	const bool restart = (data[part] & 0x80) != 0;
	const int cprio = _currentData ? _currentData[_part] & 0x7F : 0;
	debug(4, "startSound %d: prio %d%s, cprio %d", nr, prio, restart ? " restartable" : "", cprio);
	if (_currentNr && cprio > prio)
		return;
	// A restartable sound that is pushed aside becomes the next sound, left for endSound to chain
	// when the new one is over. An equal priority is enough to push it aside.
	if (_currentData && (_currentData[_part] & 0x80)) {
		_nextNr = _currentNr;
		_nextData = _currentData;
		_nextSize = _currentSize;
	}
	chainSound(nr, data, size);
}

void Player_V1::endCurrentSound() {
	Player_V2::endCurrentSound();
	// Zero marks the player idle: nextTick returns at once and endIfBroken has nothing to end.
	_nextChunk = _repeatChunk = 0;
}

void Player_V1::chainSound(int nr, byte *data, uint32 size) {
	silenceChannels();
	_currentNr = nr;
	_currentData = data;
	_currentSize = size;
	_part = partOffset(data, size);
	// Both start at the first chunk, so a repeat code with no mark before it goes back to the
	// beginning.
	_nextChunk = _repeatChunk = _part + (_pcjr ? kPCjrHeader : kSpeakerHeader);
	debug(4, "Chaining new sound %d", nr);
	_broken = false;
	if (_pcjr)
		parsePCjrChunk();
	else
		parseSpeakerChunk();
	endIfBroken(nr);
}

void Player_V1::endIfBroken(int nr) {
	// A chunk whose operands run past the resource ends its sound; a sound
	// chained in its place is left alone.
	if (_broken && _nextChunk && _currentNr == nr) {
		warning("player_v1: sound %d runs past its end", nr);
		endSound();
	}
	_broken = false;
}

// Another sound may be set up and parsed by the time this returns, so callers must leave at once
// without touching the chunk state.
void Player_V1::endSound() {
	endCurrentSound();
	chainNextSound();
}

// Follows repeat codes until it meets a chunk type, which it stores and returns. A -1 means that
// the sound has ended and the fields may already belong to its successor, so the parsers then do
// nothing.
int Player_V1::nextChunkCode() {
	// Repeat codes with no chunk between them would loop here for ever.
	for (uint32 codes = 0; codes <= _currentSize / 2 + 1; codes++) {
		uint32 pos = _nextChunk;
		const uint16 code = fetchWord(pos);
		if (_pcjr)
			debug(6, "parsePCjrChunk: sound %d, offset %4lx, chunk %x", _currentNr, (unsigned long)_nextChunk, code);
		else
			debug(6, "parseSpeakerChunk: sound %d, offset %lx, chunk %x", _currentNr, (unsigned long)_nextChunk, code);
		if (_broken) {
			warning("player_v1: sound %d runs past its end", _currentNr);
			endSound();
			return -1;
		}
		_nextChunk = pos;
		switch (code) {
		case kChunkNothing:
			continue;
		case kChunkRepeat:
			_nextChunk = _repeatChunk;
			continue;
		// The mark is the place after this code, so later repeats do not read the code again.
		case kChunkRepeatHere:
			_repeatChunk = _nextChunk;
			continue;
		case kChunkEnd:
			endSound();
			return -1;
		default:
			_chunkType = code;
			return code;
		}
	}
	warning("player_v1: sound %d repeats without a chunk", _currentNr);
	endSound();
	return -1;
}

void Player_V1::nextTick() {
	if (!_nextChunk)
		return;
	// Kept because the step may end this sound and chain another, whose own state endIfBroken must
	// not judge.
	const int nr = _currentNr;
	_broken = false;
	if (_pcjr)
		nextPCjrCmd();
	else
		nextSpeakerCmd();
	endIfBroken(nr);
}

void Player_V1::parseSpeakerChunk() {
	setMplex(kDefaultMplex);
	_forcedLevel = 0;
	const int code = nextChunkCode();
	switch (code) {
	case 0:
		// The first tick uses this up and reads the first note.
		_timeLeft = 1;
		setMplex(fetchWord(_nextChunk));
		return;
	case 1:
		setMplex(fetchWord(_nextChunk));
		_start = fetchWord(_nextChunk);
		_end = fetchWord(_nextChunk);
		_delta = (int16)fetchWord(_nextChunk);
		_repeatCounter = fetchWord(_nextChunk);
		_v1[0].freq = _start;
		debug(6, "chunk 1: mplex %d, freq %d -> %d step %d  x %d", _mplex, _start, _end, _delta, _repeatCounter);
		return;
	case 2:
	case 3:
		_start = fetchWord(_nextChunk);
		_end = fetchWord(_nextChunk);
		_delta = (int16)fetchWord(_nextChunk);
		// A frequency of 0 makes generateSpkSamples use the forced level. nextSpeakerCmd flips its
		// sign each tick, so the ticks themselves form the square wave.
		_forcedLevel = -1;
		_v1[0].freq = 0;
		debug(6, "chunk %d: %d -> %d step %d", _chunkType, _start, _end, _delta);
		return;
	default:
		// Unknown: the sound stays, silent, until it is stopped.
		if (code >= 0)
			silenceChannels();
		return;
	}
}

void Player_V1::nextSpeakerCmd() {
	switch (_chunkType) {
	case 0:
		if (--_timeLeft)
			return;
		// A length of N holds the note for N ticks, and 0 closes the list and moves to the next
		// chunk. A note with frequency 0 is a rest.
		_timeLeft = fetchWord(_nextChunk);
		if (_timeLeft == kLongNoteLength)
			_timeLeft = fetchWord(_nextChunk);
		debug(7, "nextSpeakerCmd: chunk %d, offset %4lx: notelen %d", _chunkType, (unsigned long)_nextChunk, _timeLeft);
		if (!_timeLeft) {
			parseSpeakerChunk();
			return;
		}
		_v1[0].freq = fetchWord(_nextChunk);
		debug(7, "freq_current: %d", _v1[0].freq);
		return;
	case 1:
		// The sum wraps at 16 bits and must meet the end exactly. From 1000 to 1200 in steps of
		// 50, the tick that reaches 1200 goes back to 1000 instead, so 1200 itself is not played;
		// a count of 3 plays the sweep three times.
		_v1[0].freq = (uint16)(_v1[0].freq + _delta);
		if (_v1[0].freq != (uint32)_end)
			return;
		if (--_repeatCounter)
			_v1[0].freq = _start;
		else
			parseSpeakerChunk();
		return;
	case 2:
	case 3:
		_start = (uint16)(_start + _delta);
		if (_start == _end) {
			parseSpeakerChunk();
			return;
		}
		if (_chunkType == 3) {
			// The register is stepped by a subtraction and a rotation right by three bits: from 0
			// it becomes 0x9248, then 0x1249. Setting the bits of 0x180 keeps the period at 384
			// counts or more.
			const uint16 r = _randomRegister - 0x6DB8;
			_randomRegister = (uint16)(r >> 3 | r << 13);
			setMplex((_start & _randomRegister) | 0x180);
		} else {
			setMplex(_start);
		}
		// Two ticks make one full wave, so a period of 1000 counts sounds at 1193000 / 2000, about
		// 597 Hz.
		_forcedLevel = -_forcedLevel;
		return;
	default:
		return;
	}
}

// Turns a sweep's register word into the field it moves, or 0 if the word does not fit. Word 0xA0
// sweeps the frequency of channel 1 and opens it at full volume; 0xE5 sets the noise mode to 5 and
// sweeps the noise volume. When the first sweep is on the noise, the second word may name a volume
// as well: 0xD0 is the volume of channel 2.
uint32 *Player_V1::sweepTarget(uint16 word, bool firstIsNoise) {
	if (firstIsNoise) {
		Channel &c = _v1[(word >> 5) & 3];
		return (word & 0x10) ? &c.volume : &c.freq;
	}
	if (word > 0xDF) {
		_v1[3].freq = word & 0x0F;
		return &_v1[3].volume;
	}
	if (word & 0x10)
		return 0;
	Channel &c = _v1[(word >> 5) & 3];
	c.volume = 0;
	return &c.freq;
}

void Player_V1::parsePCjrChunk() {
	setMplex(kDefaultMplex);
	_forcedLevel = 0;
	const int code = nextChunkCode();
	switch (code) {
	case 0:
		setMplex(fetchWord(_nextChunk));
		for (int i = 0; i < 4; i++) {
			Channel &c = _v1[i];
			const uint16 block = fetchWord(_nextChunk);
			if (block == 0xFFFF) {
				c.notePtr = 0;
				continue;
			}
			// Block offsets count from the start of the part. A block is five envelope words
			// followed by the channel's list of notes.
			uint32 p = _part + block;
			c.attack = fetchWord(p);
			c.decay = fetchWord(p);
			c.sustain = fetchWord(p);
			c.release = fetchWord(p);
			c.releasePeriod = fetchWord(p);
			// Like the speaker's _timeLeft, this makes the first tick fetch the first note.
			c.noteLength = 1;
			c.volume = 15;
			c.notePtr = p;
		}
		break;
	case 1: {
		setMplex(fetchWord(_nextChunk));
		const uint16 second = fetchWord(_nextChunk);
		const uint16 target = fetchWord(_nextChunk);
		_valueTarget = sweepTarget(target, false);
		_start = fetchWord(_nextChunk);
		_delta = (int16)fetchWord(_nextChunk);
		_timeLeft = fetchWord(_nextChunk);
		_secondTarget = 0;
		// In this chunk channel 0's note pointer serves the second sweep: nonzero means that there
		// is one, and it points to that sweep's next words. It must be cleared here, as a chunk of
		// notes may have left it set.
		_v1[0].notePtr = 0;
		if (!_valueTarget) {
			warning("player_v1: sound %d sweeps a tone with bit 4 set (%04x)", _currentNr, target);
			endSound();
			return;
		}
		*_valueTarget = _start;
		if (second != 0xFFFF) {
			uint32 p = _part + second;
			const uint16 secondWord = fetchWord(p);
			_secondTarget = sweepTarget(secondWord, target > 0xDF);
			_secondStart = fetchWord(p);
			_secondDelta = (int16)fetchWord(p);
			_secondTimeLeft = fetchWord(p);
			if (!_secondTarget) {
				warning("player_v1: sound %d sweeps a tone with bit 4 set (%04x)", _currentNr, secondWord);
				endSound();
				return;
			}
			*_secondTarget = _secondStart;
			_v1[0].notePtr = p;
		}
		debug(6, "chunk 1: %lu: %d step %d for %d, %lu: %d step %d for %d", (unsigned long)target, _start,
		      _delta, _timeLeft, (unsigned long)second, _secondStart, _secondDelta, _secondTimeLeft);
		break;
	}
	case 2:
		_start = fetchWord(_nextChunk);
		_end = fetchWord(_nextChunk);
		_delta = (int16)fetchWord(_nextChunk);
		_forcedLevel = -1;
		_v1[0].freq = 0;
		debug(6, "chunk 2: %d -> %d step %d", _start, _end, _delta);
		break;
	case 3: {
		setMplex(fetchWord(_nextChunk));
		const uint16 control = fetchWord(_nextChunk);
		if ((control & 0xF0) != 0xE0) {
			warning("player_v1: sound %d has a noise control %04x without 0xE0", _currentNr, control);
			endSound();
			return;
		}
		_v1[3].freq = control & 0x0F;
		// In this mode the noise takes its pitch from channel 2, so only then does the chunk carry
		// a word for that channel.
		if ((control & 3) == 3)
			_v1[2].freq = fetchWord(_nextChunk);
		_v1[3].volume = fetchWord(_nextChunk);
		_repeatCounter = fetchWord(_nextChunk);
		_delta = (int16)fetchWord(_nextChunk);
		break;
	}
	default:
		// Unknown: the sound stays, silent, until it is stopped.
		if (code >= 0)
			silenceChannels();
		return;
	}
}

void Player_V1::silenceChannels() {
	for (int i = 0; i < 4; i++)
		clearChannel(i);
}

void Player_V1::nextPCjrCmd() {
	switch (_chunkType) {
	case 0:
		// An end code in one channel's list ends the chunk for all four at once, and the channels
		// after it are not stepped in that tick.
		for (int i = 0; i < 4; i++) {
			Channel &c = _v1[i];
			if (!c.notePtr)
				continue;
			if (!--c.noteLength) {
				const uint16 length = fetchWord(c.notePtr);
				// This code starts the sound over from its first chunk, while 0xFFFF goes on to
				// the next one.
				if (length == 0xFFFE) {
					_nextChunk = _part + kPCjrHeader;
					parsePCjrChunk();
					return;
				}
				if (length == 0xFFFF) {
					parsePCjrChunk();
					return;
				}
				// Lengths are in units of four ticks but the envelope moves on each tick: a length
				// of 6 gives it 24 steps.
				c.noteLength = length * 4;
				const uint16 freq = fetchWord(c.notePtr);
				// A rest leaves the old frequency in place and releases it, so the note fades out
				// instead of being cut.
				if (!freq) {
					c.envState = kRelease;
					c.releaseCounter = c.releasePeriod;
				} else {
					c.freq = freq;
					c.envState = kAttack;
				}
				debug(7, "chunk 0: channel %d play %d for %d", i, freq, c.noteLength);
			}
			int32 v = c.volume;
			switch (c.envState) {
			case kAttack:
				// A new note starts from the volume the last one left. With an attack of 4,
				// silence at 15 goes to 11, 7, 3 and then 0, where the decay takes over.
				v -= c.attack;
				if (v <= 0) {
					v = 0;
					c.envState = kDecay;
				}
				break;
			case kDecay:
				v += c.decay;
				if ((uint32)v >= c.sustain) {
					v = c.sustain;
					c.envState = kSustain;
				}
				break;
			case kRelease:
				// The volume moves once in releasePeriod + 1 ticks: with a period of 2, on each
				// third tick.
				if (--c.releaseCounter < 0) {
					v += c.release;
					c.releaseCounter = c.releasePeriod;
					if (v > 14) {
						v = 15;
						c.envState = kFinished;
					}
				}
				break;
			default:
				break;
			}
			c.volume = v;
		}
		return;
	case 1:
		// A sweep whose time is 0 runs for ever: its value wraps round
		// the 32 bits rather than overflowing.
		_start = (int32)((uint32)_start + (uint32)_delta);
		*_valueTarget = _start;
		if (!--_timeLeft) {
			// Each leg of the sweep is a start value, a step and a time, and a start of 0xFFFF
			// ends the chunk.
			_start = fetchWord(_nextChunk);
			if (_start == 0xFFFF) {
				parsePCjrChunk();
				return;
			}
			_delta = (int16)fetchWord(_nextChunk);
			_timeLeft = fetchWord(_nextChunk);
			*_valueTarget = _start;
		}
		if (_v1[0].notePtr) {
			_secondStart = (int32)((uint32)_secondStart + (uint32)_secondDelta);
			*_secondTarget = _secondStart;
			if (!--_secondTimeLeft) {
				_secondStart = fetchWord(_v1[0].notePtr);
				if (_secondStart == 0xFFFF) {
					// When the second sweep ends first, the following chunk is read from behind
					// its list and not from behind the first one's.
					_nextChunk = _v1[0].notePtr;
					parsePCjrChunk();
					return;
				}
				_secondDelta = (int16)fetchWord(_v1[0].notePtr);
				_secondTimeLeft = fetchWord(_v1[0].notePtr);
				*_secondTarget = _secondStart;
			}
		}
		return;
	case 2:
		_start += _delta;
		// As in the speaker's sweep, only an exact match ends the chunk.
		if (_start == _end) {
			parsePCjrChunk();
			return;
		}
		setMplex(_start);
		debug(7, "chunk 2: mplex %d  curve %d", _start, _forcedLevel);
		_forcedLevel = -_forcedLevel;
		return;
	case 3: {
		int32 v = (int32)_v1[3].volume + _delta;
		// Reaching either limit ends a pass and pins the volume there. From 15 with a step of -3
		// it goes 12, 9, 6, 3, and the fifth tick ends the pass at 0.
		if (v > 14 || v <= 0) {
			_v1[3].volume = v > 14 ? 15 : 0;
			if (!--_repeatCounter) {
				parsePCjrChunk();
				return;
			}
			_delta = fetchWord(_nextChunk);
			return;
		}
		_v1[3].volume = v;
		return;
	}
	default:
		return;
	}
}

void Player_V1::fillForcedLevel(int16 *buffer, unsigned frames) {
	const int16 level = (int16)(_forcedLevel * (int16)_volumeTable[0]);
	// Two samples per frame, left and right alike.
	for (unsigned i = 0; i < frames * 2; i++)
		buffer[i] = level;
}

void Player_V1::generateSpkSamples(int16 *buffer, unsigned frames) {
	memset(buffer, 0, frames * 4);
	if (_v1[0].freq) {
		toneGenerator(0, _v1[0].freq, 0, 0, buffer, frames);
		debug(9, "speaker: %8x: freq %d %.1f", _currentNr, _v1[0].freq, 1193000.0 / _v1[0].freq);
	} else if (_forcedLevel) {
		fillForcedLevel(buffer, frames);
		debug(9, "speaker: %8x: forced one", _currentNr);
	} else if (!_level) {
		// While _level is nonzero the zeroed buffer still goes through smoothOutput, even with
		// nothing playing. Once it is 0 the silence stands as it is.
		return;
	}
	smoothOutput(buffer, frames);
}

// Has to run before the tones of a buffer are generated. Channels without a frequency are passed
// over and the noise channel takes no part: with channels 0 and 2 both at 400 and channel 1
// elsewhere, it makes the one call alignGenerator(2, 0).
void Player_V1::alignEqualPitches() {
	for (int i = 1; i < 3; i++) {
		if (!_v1[i].freq)
			continue;
		for (int j = 0; j < i; j++) {
			if (_v1[i].freq == _v1[j].freq)
				alignGenerator(i, j);
		}
	}
}

void Player_V1::generatePCjrSamples(int16 *buffer, unsigned frames) {
	memset(buffer, 0, frames * 4);
	bool any = false;
	if (_forcedLevel) {
		fillForcedLevel(buffer, frames);
		debug(9, "channel[4]: %8x: forced one", _currentNr);
	}
	alignEqualPitches();
	for (int i = 0; i < 4; i++) {
		Channel &c = _v1[i];
		if (!volumeStep(c.volume)) {
			// A silent channel's count still runs down by the length of the buffer, stopping at 0,
			// so time passes for it too. The 64-bit arithmetic keeps a long buffer from
			// overflowing.
			_timerCount[i] = (int32)MAX<int64>(0, (int64)_timerCount[i] - (int64)frames * 65536);
			continue;
		}
		any = true;
		if (i < 3) {
			toneGenerator(i, c.freq, c.volume, 0, buffer, frames);
			debug(9, "channel[%d]: %8x: freq %d %.1f ; volume %d", i, _currentNr, c.freq, 111860.0 / MAX<uint32>(c.freq, 1),
			      c.volume);
			continue;
		}
		// Modes 0, 1 and 2 give fixed values of 32, 64 and 128. Mode 3 uses twice channel 2's
		// value, read here each time, so the noise follows that channel as it changes.
		const int freq = (c.freq & 3) == 3 ? 2 * _v1[2].freq : 1 << (5 + (c.freq & 3));
		toneGenerator(3, freq, c.volume, (c.freq & 4) ? 0x12000 : 0x8000, buffer, frames);
		debug(9, "channel[%d]: %x: noise freq %d %.1f ; volume %d", i, _currentNr, freq, 111860.0 / freq, c.volume);
	}
	if (!any && !_forcedLevel && !_level)
		return;
	smoothOutput(buffer, frames);
}

} // End of namespace Klerm
