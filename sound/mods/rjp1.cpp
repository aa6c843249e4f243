/*
 * Turns song bytes into Paula voice settings 50 times a second. load() splits the song file into
 * sections kept in memory and holds the sample data in one block; startSong() then points the
 * channels at their first patterns, so it needs a successful load() before it. On each tick
 * interrupt() goes through the active channels: a pending note is handed to its voice, the
 * sequencer counts down and may read more pattern bytes, then volume and period are worked out
 * anew. These steps pass their state on through the Channel records.
 */
#include "sound/mods/rjp1.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"

#include <stdlib.h>
#include <string.h>

namespace Audio {

namespace {

// Indexed by a note byte shifted right by one. Each row lies an octave above the row before it, at
// about half the periods (453, 226, 113), while within a row the pitch falls as the index grows.
const int16 kNotePeriods[36] = {
	453, 480, 508, 538, 570, 604, 640, 678, 720, 762, 808, 856,
	226, 240, 254, 269, 285, 302, 320, 339, 360, 381, 404, 428,
	113, 120, 127, 135, 143, 151, 160, 170, 180, 190, 202, 214
};

// The section numbers are also the order in which load() reads the sections from the song file, so
// they cannot be rearranged.
enum {
	kSectionInstruments = 0,
	kSectionEnvelopes = 1,
	kSectionSubsongs = 2,
	kSectionSequenceOffsets = 3,
	kSectionPatternOffsets = 4,
	kSectionSequences = 5,
	kSectionPatterns = 6,

	kInstrumentSize = 32,
	kEnvelopeSize = 6,

	// Pattern and sequence bytes one step may read before the channel is
	// taken as caught in a loop without notes (a sequence that jumps to
	// itself, or patterns that only end).
	kStepByteBudget = 4096
};

// Byte positions inside one envelope record. The lengths are counted in interrupts.
enum {
	kEnvelopeStart = 0,
	kEnvelopeAttackLevel = 1,
	kEnvelopeAttackLength = 2,
	kEnvelopeSustainLevel = 3,
	kEnvelopeDecayLength = 4,
	kEnvelopeReleaseLength = 5
};

} // End of anonymous namespace

// The last argument to Paula is the interval between interrupts: 44100 / 50 gives 882 samples. The
// null pointers let the destructor run after a load() that stopped halfway.
Rjp1::Rjp1(int rate, bool stereo) : Paula(stereo, rate, rate / 50) {
	_instData = 0;
	_instDataSize = 0;
	for (int i = 0; i < NUM_SECTIONS; i++) {
		_sections[i] = 0;
		_sectionSizes[i] = 0;
	}
	_subsongsCount = 0;
	_instrumentsCount = 0;
	// A zeroed channel is inactive and has no instrument, so playNote() ignores its notes until
	// setInstrument() succeeds.
	memset(_channels, 0, sizeof(_channels));
}

Rjp1::~Rjp1() {
	free(_instData);
	for (int i = 0; i < NUM_SECTIONS; i++)
		free(_sections[i]);
}

bool Rjp1::load(Common::SeekableReadStream *songData, Common::SeekableReadStream *instrumentsData) {
	if (songData->readUint32BE() != MKTAG('R', 'J', 'P', '1') || songData->readUint32BE() != MKTAG('S', 'M', 'O', 'D')) {
		warning("Rjp1::load: the song file has no 'RJP1' 'SMOD' tags");
		return false;
	}
	for (int i = 0; i < NUM_SECTIONS; i++) {
		uint32 size = songData->readUint32BE();
		if (songData->ioFailed() || size > songData->size() - songData->pos()) {
			warning("Rjp1::load: section %d of %u bytes runs past the song file", i, size);
			return false;
		}
		// malloc(0) may return null, which the check below would take for a lack of memory.
		_sections[i] = (byte *)malloc(size ? size : 1);
		if (!_sections[i])
			return false;
		// The count really read becomes the limit that sectionByte() and sectionOffset() check
		// against.
		_sectionSizes[i] = songData->read(_sections[i], size);
		// A subsong entry takes four bytes, one sequence number for each channel.
		if (i == kSectionInstruments)
			_instrumentsCount = size / kInstrumentSize;
		else if (i == kSectionSubsongs)
			_subsongsCount = size / 4;
	}

	if (instrumentsData->readUint32BE() != MKTAG('R', 'J', 'P', '1') || instrumentsData->size() < 4) {
		warning("Rjp1::load: the instruments file has no 'RJP1' tag");
		return false;
	}
	uint32 size = instrumentsData->size() - 4;
	_instData = (int8 *)malloc(size ? size : 1);
	if (!_instData)
		return false;
	_instDataSize = instrumentsData->read(_instData, size);

	debug(5, "Rjp1::load() _instrumentsCount = %d _subsongsCount = %d", _instrumentsCount, _subsongsCount);
	return true;
}

// On failure value keeps what the caller put there; runSequencer() relies on this to take missing
// operands as 0.
bool Rjp1::sectionByte(int section, uint32 offset, byte &value) const {
	if (offset >= _sectionSizes[section])
		return false;
	value = _sections[section][offset];
	return true;
}

// Table entries are big-endian 32-bit offsets, so number 3 is read from bytes 12 to 15. The offset
// must lie before the end of the target section, which leaves at least one byte to read there.
bool Rjp1::sectionOffset(int table, int target, uint32 number, uint32 &offset) const {
	if (number >= _sectionSizes[table] / 4)
		return false;
	offset = READ_BE_UINT32(_sections[table] + 4 * number);
	return offset < _sectionSizes[target];
}

uint32 Rjp1::bytesFrom(const int8 *p) const {
	if (!p || p < _instData || p >= _instData + _instDataSize)
		return 0;
	return (uint32)(_instData + _instDataSize - p);
}

// interrupt() skips the channel from the next tick on; the voice is not touched here.
void Rjp1::stopChannel(int ch) {
	_channels[ch].active = false;
	_channels[ch].hasPattern = false;
}

void Rjp1::startSong(int song) {
	// A negative number would index before the subsong table.
	if (song <= 0 || song >= _subsongsCount) {
		warning("Invalid subsong number %d, defaulting to 1", song);
		song = 1;
	} else {
		song %= 64;
	}
	// The fallback to 1 can itself be out of range, when the section holds fewer than two entries.
	if (song >= _subsongsCount) {
		warning("Rjp1: the song has no subsong %d", song);
		return;
	}
	const byte *subsong = _sections[kSectionSubsongs] + 4 * song;
	for (int ch = 0; ch < 4; ch++) {
		byte sequence = subsong[ch];
		// Sequence 0 means that the subsong does not use this channel.
		if (!sequence)
			continue;
		uint32 start, pattern;
		byte first;
		if (!sectionOffset(kSectionSequenceOffsets, kSectionSequences, sequence, start) ||
		    !sectionByte(kSectionSequences, start, first) ||
		    !sectionOffset(kSectionPatternOffsets, kSectionPatterns, first, pattern)) {
			warning("Rjp1: channel %d of subsong %d names a missing sequence or pattern", ch, song);
			continue;
		}
		Channel &channel = _channels[ch];
		// The first sequence byte has already been used as the pattern number, so nextPattern()
		// must go on behind it.
		channel.sequencePos = start + 1;
		channel.patternPos = pattern;
		channel.hasPattern = true;
		channel.speed = 6;
		// Both counters run out on the first tick, so the first step is read at once instead of
		// after six ticks.
		channel.speedCounter = 1;
		channel.noteLengthCounter = 1;
		channel.active = true;
	}
	_ended = false;
	_playing = true;
}

// Lengths and positions in the instrument count 16-bit words, hence the doubling. With 250 bytes
// available, a loop start of 100 and a loop length of 50 give offset 200 and a wanted length of
// 100, cut to the 50 bytes left.
void Rjp1::setupNoteVoice(int ch) {
	Channel &channel = _channels[ch];
	if (!channel.noteData)
		return;
	// The instrument's words may reach past the sample data: the voice is
	// given only what is there.
	const uint32 available = bytesFrom(channel.noteData);
	Voice &v = _voices[ch];
	v.data = channel.noteData;
	v.length = 2u * channel.sampleLength < available ? 2u * channel.sampleLength : available;
	const uint32 loopOffset = 2u * channel.loopStart;
	if (loopOffset < available) {
		v.dataRepeat = channel.noteData + loopOffset;
		v.lengthRepeat = 2u * channel.loopLength < available - loopOffset ? 2u * channel.loopLength
		                                                                 : available - loopOffset;
	} else {
		v.dataRepeat = 0;
		v.lengthRepeat = 0;
	}
	v.offset = 2.0 * channel.sampleStart;
}

void Rjp1::interrupt() {
	for (int ch = 0; ch < 4; ch++) {
		Channel &channel = _channels[ch];
		if (!channel.active)
			continue;
		// This comes before the sequencer, so a note read on this tick gets its sample on the next
		// one. No further step can then have changed the instrument whose loop values
		// setupNoteVoice() reads.
		if (channel.newNote) {
			channel.newNote = false;
			setupNoteVoice(ch);
		}
		if (channel.hasPattern)
			runSequencer(ch);
		updateVolume(ch);
		updatePeriod(ch);
	}
}

// Moves the channel to the next pattern its sequence names. A nonzero byte is a pattern number; 0
// introduces a control byte: 0 ends the channel, one with the high bit set is followed by the
// number of a sequence to jump to, and any other steps back. False means the channel has been
// stopped.
bool Rjp1::nextPattern(int ch) {
	Channel &channel = _channels[ch];
	for (int budget = kStepByteBudget; budget > 0; budget--) {
		byte b;
		if (!sectionByte(kSectionSequences, channel.sequencePos, b))
			break;
		channel.sequencePos++;
		if (b != 0) {
			uint32 pattern;
			if (!sectionOffset(kSectionPatternOffsets, kSectionPatterns, b, pattern))
				break;
			channel.patternPos = pattern;
			return true;
		}
		byte d;
		if (!sectionByte(kSectionSequences, channel.sequencePos, d))
			break;
		if (d == 0) {
			stopChannel(ch);
			return false;
		}
		if (d & 0x80) {
			byte sequence;
			uint32 start;
			if (!sectionByte(kSectionSequences, channel.sequencePos + 1, sequence) ||
			    !sectionOffset(kSectionSequenceOffsets, kSectionSequences, sequence, start))
				break;
			channel.sequencePos = start;
		} else {
			// The distance counts from the control byte itself: with the 0 at offset 10 and d = 4
			// at offset 11, reading resumes at 7. A d greater than the position would wrap the
			// unsigned offset.
			if (d > channel.sequencePos)
				break;
			channel.sequencePos -= d;
		}
	}
	warning("Rjp1: the sequence of channel %d is damaged or loops without a pattern", ch);
	stopChannel(ch);
	return false;
}

// Two nested counters time a step: speedCounter counts ticks, and noteLengthCounter counts runs of
// speedCounter. Speed 6 and note length 4 make 24 ticks between steps. When both run out, commands
// are carried out until a note, a release or a wait ends the step.
void Rjp1::runSequencer(int ch) {
	Channel &channel = _channels[ch];
	if (--channel.speedCounter != 0)
		return;
	if (--channel.noteLengthCounter != 0) {
		channel.speedCounter = channel.speed;
		return;
	}

	int budget = kStepByteBudget;
	bool stepEnded = false;
	while (!stepEnded) {
		byte b;
		if (--budget <= 0 || !sectionByte(kSectionPatterns, channel.patternPos, b)) {
			warning("Rjp1: the patterns of channel %d are damaged or loop without a note", ch);
			stopChannel(ch);
			return;
		}
		channel.patternPos++;
		// A clear high bit marks a note: byte 24 gives index 12, period 226. An index beyond the
		// table starts nothing but still ends the step, so the former note goes on.
		if (!(b & 0x80)) {
			const byte note = b >> 1;
			if (note < ARRAYSIZE(kNotePeriods))
				playNote(ch, kNotePeriods[note]);
			break;
		}
		byte arg = 0;
		// Only the low three bits choose the command.
		switch (b & 7) {
		case 0:
			channel.noteLength = 1;
			// The new pattern is read within the same step, so a pattern change costs no time.
			// After a failure the channel is stopped and needs no new counters.
			if (!nextPattern(ch))
				return;
			break;
		case 1:
			setRelease(ch);
			stepEnded = true;
			break;
		case 2:
			sectionByte(kSectionPatterns, channel.patternPos++, arg);
			channel.speed = arg;
			break;
		case 3:
			sectionByte(kSectionPatterns, channel.patternPos++, arg);
			channel.noteLength = arg;
			break;
		case 4:
			sectionByte(kSectionPatterns, channel.patternPos++, arg);
			setInstrument(ch, arg);
			break;
		case 5:
			sectionByte(kSectionPatterns, channel.patternPos++, arg);
			// Replaces the volume from the instrument record until setInstrument() loads a
			// different instrument.
			channel.instrumentVolume = arg;
			break;
		case 6: {
			sectionByte(kSectionPatterns, channel.patternPos++, arg);
			channel.portamentoTicks = arg;
			uint32 step = 0;
			for (int i = 0; i < 4; i++) {
				byte part = 0;
				sectionByte(kSectionPatterns, channel.patternPos++, part);
				step = (step << 8) | part;
			}
			// The four bytes form a signed big-endian step: FF FF FF FE is -2, which over 10 ticks
			// lowers the period by 20.
			channel.portamentoStep = (int32)step;
			channel.portamentoOffset = 0;
			break;
		}
		case 7:
			stepEnded = true;
			break;
		}
	}
	// Both counters are decremented before they are tested, so a length or speed of 0 wraps around
	// and lasts 256 counts.
	channel.noteLengthCounter = channel.noteLength;
	channel.speedCounter = channel.speed;
}

// Starts the attack of the envelope and leaves the sample to setupNoteVoice() on the next tick.
// The envelope offset needs no check here, because setInstrument() accepts only records whose
// whole envelope lies inside the section.
void Rjp1::playNote(int ch, int16 period) {
	Channel &channel = _channels[ch];
	if (!channel.instrument)
		return;
	channel.notePeriod = channel.modulatedPeriod = (uint16)period;
	channel.portamentoOffset = 0;
	const byte *e = _sections[kSectionEnvelopes] + READ_BE_UINT16(channel.instrument + 12);
	channel.envelopeData = e;
	channel.envelopeTarget = e[kEnvelopeAttackLevel];
	channel.envelopeDelta = (int8)(e[kEnvelopeAttackLevel] - e[kEnvelopeStart]);
	channel.envelopeLength = channel.envelopeCounter = e[kEnvelopeAttackLength];
	// Modes: 4 is the attack, 2 the decay, -1 the release and 0 holds the level.
	channel.envelopeMode = 4;
	channel.noteData = channel.waveData;
	channel.sampleStart = READ_BE_UINT16(channel.instrument + 16);
	channel.sampleLength = READ_BE_UINT16(channel.instrument + 18);
	channel.newNote = true;
}

void Rjp1::setInstrument(int ch, byte number) {
	Channel &channel = _channels[ch];
	// Naming the current instrument again changes nothing, so a volume set by a command and the
	// modulation positions survive. Number 0 stands for no change.
	if (number == 0 || number == channel.instrumentNumber)
		return;
	if (number >= _instrumentsCount) {
		warning("Rjp1: instrument %d of %d is missing", number, _instrumentsCount);
		return;
	}
	const byte *rec = _sections[kSectionInstruments] + kInstrumentSize * number;
	const uint32 sampleOffset = READ_BE_UINT32(rec);
	const uint32 periodModOffset = READ_BE_UINT32(rec + 4);
	const uint32 volumeModOffset = READ_BE_UINT32(rec + 8);
	const uint32 envelopeOffset = READ_BE_UINT16(rec + 12);
	// Checked before the channel is altered, so a bad record leaves the former instrument in use.
	if (sampleOffset >= _instDataSize || envelopeOffset + kEnvelopeSize > _sectionSizes[kSectionEnvelopes]) {
		warning("Rjp1: instrument %d points outside its data", number);
		return;
	}
	channel.instrument = rec;
	channel.instrumentNumber = number;
	channel.loopStart = READ_BE_UINT16(rec + 20);
	channel.loopLength = READ_BE_UINT16(rec + 22);
	channel.instrumentVolume = READ_BE_UINT16(rec + 14);
	channel.periodModLoop = READ_BE_UINT16(rec + 24);
	// The end is turned into bytes here, while the loop start stays in words until
	// nextModulation() doubles it.
	channel.periodModEnd = 2u * READ_BE_UINT16(rec + 26);
	channel.volumeModLoop = READ_BE_UINT16(rec + 28);
	channel.volumeModEnd = 2u * READ_BE_UINT16(rec + 30);
	channel.waveData = _instData + sampleOffset;
	if (periodModOffset && periodModOffset < _instDataSize)
		channel.periodModData = _instData + periodModOffset;
	if (volumeModOffset && volumeModOffset < _instDataSize)
		channel.volumeModData = _instData + volumeModOffset;
	channel.periodModPos = 0;
	channel.volumeModPos = 0;
}

// Fades from the present level to 0: a level of 40 and a release length of 4 give 40, 30, 20, 10,
// 0. A channel that has not played a note has no envelope and is left alone.
void Rjp1::setRelease(int ch) {
	Channel &channel = _channels[ch];
	const byte *e = channel.envelopeData;
	if (!e)
		return;
	channel.envelopeTarget = 0;
	channel.envelopeDelta = (int8)-channel.envelopeLevel;
	channel.envelopeLength = channel.envelopeCounter = e[kEnvelopeReleaseLength];
	channel.envelopeMode = -1;
}

// The level is the target minus the share of delta still to go. An attack from 0 to 64 with length
// 4 gives 0, 16, 32, 48, 64, and a counter of 0 then selects the next phase.
void Rjp1::updateEnvelope(Channel &channel) {
	if (channel.envelopeMode != 0) {
		const int8 counter = (int8)channel.envelopeCounter;
		const int8 delta = channel.envelopeDelta;
		const int8 length = (int8)channel.envelopeLength;
		int16 v = 0;
		// A length of 0 must not reach the division; v stays 0 and the level goes straight to its
		// target.
		if (counter && delta && length)
			v = (int16)(counter * delta) / length;
		channel.envelopeLevel = (int8)(channel.envelopeTarget - v);
		if (channel.envelopeCounter == 0) {
			const byte *e = channel.envelopeData;
			switch (channel.envelopeMode) {
			case 4:
				channel.envelopeTarget = e[kEnvelopeSustainLevel];
				channel.envelopeDelta = (int8)(e[kEnvelopeSustainLevel] - e[kEnvelopeAttackLevel]);
				channel.envelopeLength = channel.envelopeCounter = e[kEnvelopeDecayLength];
				channel.envelopeMode = 2;
				break;
			case 2:
			case -1:
				channel.envelopeMode = 0;
				break;
			default:
				error("Unhandled envelope mode %d", channel.envelopeMode);
			}
			return;
		}
		channel.envelopeCounter--;
	}
	channel.volume = channel.envelopeLevel;
}

// Reads the next value of a modulation table, or false without one. The
// position wraps to the loop at the table's end; a table that runs past the
// sample data is cut there.
static bool nextModulation(const int8 *table, uint32 available, uint32 &pos, uint32 end, uint16 loop, int &value) {
	const uint32 limit = end < available ? end : available;
	if (!table || limit == 0)
		return false;
	if (pos >= limit)
		pos = 0;
	value = table[pos];
	pos++;
	// With end 16 and loop 4, reading position 15 leads back to position 8. If only 10 bytes are
	// available, the position returns to 0 after 9, as the end is not reached.
	if (pos >= end)
		pos = 2u * loop;
	if (pos >= limit)
		pos = 0;
	return true;
}

void Rjp1::updateVolume(int ch) {
	Channel &channel = _channels[ch];
	// Must run first: it sets channel.volume from the envelope, which is then scaled in place.
	updateEnvelope(channel);
	int mod;
	if (nextModulation(channel.volumeModData, bytesFrom(channel.volumeModData), channel.volumeModPos,
	                   channel.volumeModEnd, channel.volumeModLoop, mod))
		channel.volume = (int16)(channel.volume + channel.volume * mod / 128);
	// An envelope volume of 64 with a modulation of -64 becomes 32, and an instrument volume of 48
	// turns that into 24. The result is held within 0 to 64.
	int vol = channel.instrumentVolume * channel.volume / 64;
	if (vol < 0)
		vol = 0;
	if (vol > 64)
		vol = 64;
	channel.volume = (int16)vol;
	_voices[ch].volume = (byte)vol;
}

void Rjp1::updatePeriod(int ch) {
	Channel &channel = _channels[ch];
	int mod;
	if (nextModulation(channel.periodModData, bytesFrom(channel.periodModData), channel.periodModPos,
	                   channel.periodModEnd, channel.periodModLoop, mod)) {
		// Positive values raise the pitch. Downward period changes are halved so that both
		// directions reach about an octave: from period 400, a value of 64 gives 300 and -64 gives
		// 600. Starting from notePeriod each time keeps the changes from adding up.
		int m = -(channel.notePeriod * mod / 128);
		if (m < 0)
			m /= 2;
		channel.modulatedPeriod = (uint16)(channel.notePeriod + m);
	}
	// When the ticks run out the offset stays, so the pitch holds where the slide ended until a
	// new note or slide clears it.
	if (channel.portamentoTicks) {
		channel.portamentoTicks--;
		// Wrapping sums: only the low 16 bits reach the voice.
		channel.portamentoOffset = (int32)((uint32)channel.portamentoOffset + (uint32)channel.portamentoStep);
	}
	_voices[ch].period = (int16)(uint16)((uint32)channel.portamentoOffset + channel.modulatedPeriod);
}

AudioStream *makeRjp1Stream(Common::SeekableReadStream *songData, Common::SeekableReadStream *instrumentsData,
                            int num, int rate, bool stereo) {
	Rjp1 *stream = new Rjp1(rate, stereo);
	if (!stream->load(songData, instrumentsData)) {
		// The destructor also frees the sections that were read before the failure.
		delete stream;
		return 0;
	}
	stream->startSong(num);
	return stream;
}

} // End of namespace Audio
