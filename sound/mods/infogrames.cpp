/*
 * Plays a four-channel score on the voices of the Paula base class. Instruments loads the sample
 * bank, while Infogrames::load copies the score into _data and readHeader turns its offsets into
 * positions there. At each interrupt processChannel runs for the four channels in turn: it reads
 * commands when a note is over, steps the envelopes, and leaves its results in _volume, _period
 * and _sample, which interrupt copies to the voice before the next channel reuses them. The bank
 * is shared by pointer, and its generation number tells the player when its voices point into
 * freed samples.
 */
#include "sound/mods/infogrames.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Audio {

namespace {

// Indexed by note plus transpose. Twelve entries make an octave, which halves the period: 27340 at
// index 0, 13672 at index 12.
const uint16 kPeriods[] = {
	27340, 25804, 24357, 22990, 21699, 20483, 19334, 18247, 17222, 16267, 15347, 14482, 13672, 12905, 12179,
	11498, 10854, 10241, 9574, 9125, 8623, 8132, 7678, 7246, 6844, 6454, 6092, 5750, 5427, 5121, 4836, 4565,
	4308, 4067, 3838, 3622, 3419, 3227, 3045, 2875, 2715, 2562, 2418, 2281, 2153, 2033, 1919, 1811, 1709,
	1613, 1522, 1437, 1357, 1280, 1208, 1141, 1077, 1016, 959, 906, 854, 806, 761, 719, 678, 640, 604, 570,
	538, 508, 480, 453, 427, 403, 381, 359, 339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170,
	160, 151, 143, 135, 127, 120, 112, 96, 80, 64, 48, 32, 16, 0, 0
};

// Note lengths, in units of _speed interrupts: a count of 6 at speed 3 lasts 18 interrupts.
const byte kTickCount[] = { 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96 };

enum {
	// One leading byte and four phases of three bytes.
	kEnvelopeSize = 13,
	// Bytes one channel may read in one tick before it is taken as caught
	// in blocks without notes.
	kChannelByteBudget = 65536
};

} // End of anonymous namespace

Infogrames::Instruments::Instruments() {
	memset(_samples, 0, sizeof(_samples));
	_count = 0;
	_sampleData = 0;
	_generation = 0;
}

Infogrames::Instruments::~Instruments() {
	unload();
}

void Infogrames::Instruments::unload() {
	free(_sampleData);
	_sampleData = 0;
	memset(_samples, 0, sizeof(_samples));
	_count = 0;
	// Lets readSamples notice that the sample pointers in its voices are stale.
	_generation++;
}

bool Infogrames::Instruments::load(Common::SeekableReadStream &ins) {
	unload();

	const uint32 fsize = ins.readUint32BE();
	uint32 starts[32], repeats[32];
	uint32 minOffset = fsize;
	int count = 0;
	while (count < 32 && !ins.eos() && !ins.ioFailed()) {
		const uint32 start = ins.readUint32BE();
		const uint32 repeat = ins.readUint32BE();
		const uint32 pos = ins.pos();
		// The table has no count, so it ends at the first record with an impossible offset.
		// Offsets count from behind the 4-byte size field, and a sample cannot start before its
		// own 16-byte record ends: for the first record pos is 12, so 16 is the lowest offset
		// accepted.
		if (ins.ioFailed() || start > fsize || repeat > fsize || start < pos + 4 || repeat < pos + 4) {
			ins.seek(-8, SEEK_CUR);
			break;
		}
		if (start < minOffset)
			minOffset = start;
		if (repeat < minOffset)
			minOffset = repeat;
		ins.readUint32BE();
		starts[count] = start;
		repeats[count] = repeat;
		// Lengths are stored in 16-bit words and kept in bytes.
		_samples[count].length = ins.readUint16BE() * 2;
		_samples[count].lengthRepeat = ins.readUint16BE() * 2;
		count++;
	}

	// Also reached when no record was accepted, as minOffset then still equals fsize.
	if (minOffset >= fsize) {
		memset(_samples, 0, sizeof(_samples));
		return false;
	}

	// A bank may claim more sample data than the file holds; the buffer
	// and every sample stay within what is there.
	uint32 size = fsize - minOffset;
	const uint32 available = ins.size() > minOffset + 4 ? ins.size() - (minOffset + 4) : 0;
	if (size > available) {
		warning("Infogrames::Instruments::load: %u bytes of samples, the file holds %u", size, available);
		size = available;
	}
	// Zeroed memory keeps a short read silent, and asking for at least one byte means that null
	// can only be a failure.
	_sampleData = (int8 *)calloc(size ? size : 1, 1);
	if (!_sampleData) {
		memset(_samples, 0, sizeof(_samples));
		return false;
	}
	ins.seek(minOffset + 4, SEEK_SET);
	ins.read(_sampleData, size);

	_count = (byte)count;
	for (int i = 0; i < count; i++) {
		Sample &s = _samples[i];
		const uint32 start = starts[i] - minOffset, repeat = repeats[i] - minOffset;
		// With 1000 bytes there, a sample at 1200 points to the end and gets length 0; one at 900
		// that claims 300 bytes keeps 100.
		s.data = _sampleData + (start < size ? start : size);
		s.dataRepeat = _sampleData + (repeat < size ? repeat : size);
		const uint32 dataLeft = start < size ? size - start : 0;
		const uint32 repeatLeft = repeat < size ? size - repeat : 0;
		if (s.length > dataLeft)
			s.length = dataLeft;
		if (s.lengthRepeat > repeatLeft)
			s.lengthRepeat = repeatLeft;
	}
	return true;
}

Infogrames::Infogrames(Instruments &ins, bool stereo, int outputRate, int interruptFreq)
	: Paula(stereo, outputRate, interruptFreq) {
	// Only the address is kept, so the bank must outlive the player.
	_instruments = &ins;
	_bankGeneration = ins._generation;
	_data = 0;
	_dataSize = 0;
	// -1 repeats without end. It is set here and not in init(), so loading another score keeps the
	// setting.
	_repeatCount = -1;
	init();
}

Infogrames::~Infogrames() {
	free(_data);
}

void Infogrames::init() {
	_header = _blockTable = 0;
	_volumeEnvelopes = _periodEnvelopes = 0;
	_speedCounter = _speed = 0;
	_byteBudget = 0;
	memset(_channels, 0, sizeof(_channels));
	_playing = false;
	// Comes last because reset() copies _speed and derives _ended from _data.
	reset();
}

// Rewinds the score but leaves the header positions and block lists alone, so interrupt can use it
// to repeat the song.
void Infogrames::reset() {
	_volume = 0;
	_period = 0;
	_sample = 0;
	_speedCounter = _speed;
	for (int i = 0; i < 4; i++) {
		Channel &c = _channels[i];
		c.durationCounter = 0;
		c.duration = 0;
		memset(&c.volumeEnvelope, 0, sizeof(c.volumeEnvelope));
		memset(&c.periodEnvelope, 0, sizeof(c.periodEnvelope));
		c.basePeriod = 0;
		c.transpose = 0;
		// Bit 0x01 makes processChannel start at the first block; leaving out 0x40 revives a
		// finished channel.
		c.flags = 0x81;
	}
	_ended = _data == 0;
}

void Infogrames::unload() {
	stopPlay();
	free(_data);
	_data = 0;
	_dataSize = 0;
	for (int i = 0; i < NUM_VOICES; i++)
		clearVoice(i);
	init();
	_ended = true;
}

bool Infogrames::load(Common::SeekableReadStream &dum) {
	const uint32 size = dum.size() - dum.pos();
	if (size < 20)
		return false;

	// The old score goes first, with everything that points into it: the
	// channels' positions and envelopes and the voices. A score refused
	// below then leaves nothing to play.
	unload();
	_data = (byte *)malloc(size);
	if (!_data)
		return false;
	// The number of bytes really read, so that the bounds checks hold for a short read too.
	_dataSize = dum.read(_data, size);

	if (!readHeader()) {
		unload();
		return false;
	}
	_ended = false;
	_playing = true;
	return true;
}

bool Infogrames::readHeader() {
	Common::MemoryReadStream dataStr(_data, _dataSize);
	const uint32 header = dataStr.readUint16BE();
	// The offsets in the header count from its start, and its 16 bytes must be there before they
	// are read.
	if (header + 16 > _dataSize)
		return false;
	_header = header;
	dataStr.seek(header + 1);
	_speed = _speedCounter = dataStr.readByte();
	_volumeEnvelopes = header + dataStr.readUint16BE();
	_periodEnvelopes = header + dataStr.readUint16BE();
	for (int i = 0; i < 4; i++) {
		_channels[i].blockList = header + dataStr.readUint16BE();
		_channels[i].flags = 0x81;
	}
	_blockTable = header + 16;

	// A position equal to _dataSize is let through: dataByte gives 0xFF there, which ends the
	// block list.
	if (_volumeEnvelopes > _dataSize || _periodEnvelopes > _dataSize)
		return false;
	for (int i = 0; i < 4; i++)
		if (_channels[i].blockList > _dataSize)
			return false;
	return true;
}

int Infogrames::readSamples(int16 *buffer, const int numSamples) {
	{
		// Callers stop the player while they reload its bank; the voices
		// may still point into the samples that went with the old load.
		Common::StackLock lock(_mutex);
		if (_bankGeneration != _instruments->_generation) {
			_bankGeneration = _instruments->_generation;
			for (int i = 0; i < NUM_VOICES; i++)
				clearVoice(i);
		}
	}
	return Paula::readSamples(buffer, numSamples);
}

// 0xFF ends a block in readCommands and the block list in nextBlock, so a channel that runs off
// the score comes to a stop.
byte Infogrames::dataByte(uint32 offset) const {
	return offset < _dataSize ? _data[offset] : 0xFF;
}

void Infogrames::restartEnvelope(Envelope &env) {
	// Keeps the loop bit 0x80, drops the finished bit 0x04, and sets 0x01 so that the first step
	// is added at once.
	env.state = (env.state & 0x80) | 0x01;
	env.phase = 0;
	env.base = 0;
	env.value = 0;
	env.tick = 0;
	env.step = 0;
}

void Infogrames::selectEnvelope(Envelope &env, uint32 table, byte number, bool volume, byte state) {
	// Number 2 is the record at table + 26, and its phases start one byte later. If the record
	// does not fit, the channel keeps the envelope it had.
	const uint32 record = table + kEnvelopeSize * number;
	if (record + kEnvelopeSize > _dataSize) {
		warning("Infogrames: envelope %d lies past the score", number);
		return;
	}
	env.phases = _data + record + 1;
	env.phase = 0;
	env.base = 0;
	env.value = 0;
	env.tick = 0;
	env.step = 0;
	// A volume record holds its loop bit and loop adjustment in its leading byte; for a period
	// envelope the command decides about looping and that byte is not used.
	if (volume) {
		env.loopAdjust = _data[record] & 0x7F;
		env.state = (_data[record] & 0x80) | 0x01;
	} else {
		env.loopAdjust = 0;
		env.state = state;
	}
}

int16 Infogrames::envelopeOutput(Envelope &env, uint16 input) {
	// Without an envelope the input passes unchanged.
	if (!env.phases)
		return (int16)input;
	// A phase holds its number of steps, a signed change per step, and the ticks per step. With 4,
	// 16, 2 the value rises by 16 on every second tick, to 64 after 8 ticks.
	const byte *phase = env.phases + env.phase;
	if (env.state & 0x01)
		env.value = (uint16)(env.value + (int8)phase[1]);
	int16 out = (int16)(env.value - env.base + input);
	if (out < 0)
		out = 0;

	env.state &= ~0x01;
	if (!(env.state & 0x04)) {
		env.tick++;
		if (env.tick == phase[2]) {
			env.tick = 0;
			env.step++;
			env.state |= 0x01;
			if (env.step == phase[0]) {
				env.step = 0;
				env.phase += 3;
				if (env.phase > 9) {
					if (!(env.state & 0x80)) {
						// Bit 0x04 stops the stepping, so the last value is held until the
						// envelope is restarted.
						env.state = 0x04;
						env.phase = 9;
					} else {
						// A loop goes back to the second phase, so the first is heard once per
						// note. The growing base lowers the output by loopAdjust each round.
						env.base = (uint16)(env.base + env.loopAdjust);
						env.phase = 3;
					}
				}
			}
		}
	}
	return out;
}

bool Infogrames::nextBlock(Channel &channel) {
	const byte block = dataByte(channel.blockListPos++);
	if (block == 0xFF) {
		// Bit 0x40 marks the channel as finished; interrupt ends or repeats the song once all four
		// have it.
		channel.flags |= 0x40;
		_volume = 0;
		return false;
	}
	const uint32 entry = _blockTable + 2 * block;
	if (entry + 2 > _dataSize) {
		// A block past the table plays as an empty one.
		channel.commandPos = _dataSize;
		return true;
	}
	channel.commandPos = _header + READ_BE_UINT16(_data + entry);
	return true;
}

// Reads up to and including the next note, so the commands ahead of a note apply to it. Returns
// false when the channel has finished.
bool Infogrames::readCommands(Channel &channel, int ch) {
	for (;;) {
		if (--_byteBudget < 0) {
			warning("Infogrames: channel %d reads blocks without notes", ch);
			channel.flags |= 0x40;
			_volume = 0;
			return false;
		}
		const byte cmd = dataByte(channel.commandPos++);
		if (cmd == 0xFF) {
			if (!nextBlock(channel))
				return false;
		} else if (cmd < 0x80) {
			// Command 0 is not transposed. Note 40 with transpose -5 gives index 35 and period
			// 3622.
			int index = cmd ? cmd + channel.transpose : 0;
			if (index < 0)
				index = 0;
			if (index >= (int)ARRAYSIZE(kPeriods))
				index = ARRAYSIZE(kPeriods) - 1;
			channel.basePeriod = kPeriods[index];
			restartEnvelope(channel.volumeEnvelope);
			restartEnvelope(channel.periodEnvelope);
			return true;
		} else if (cmd < 0xA0) {
			// Indexes 12 to 15 have no tick count of their own: the longest is taken.
			const uint index = cmd & 0x0F;
			// The length stays in force for later notes, as processChannel reloads the counter
			// from it.
			channel.durationCounter = channel.duration = kTickCount[index < ARRAYSIZE(kTickCount) ? index : ARRAYSIZE(kTickCount) - 1];
		} else if (cmd < 0xC0) {
			_sample = cmd & 0x1F;
		} else if (cmd < 0xE0) {
			selectEnvelope(channel.volumeEnvelope, _volumeEnvelopes, cmd & 0x1F, true, 0);
		} else if (cmd == 0xE0) {
			channel.transpose = (int8)dataByte(channel.commandPos++);
		} else if (cmd == 0xE1 || cmd == 0xE2) {
			selectEnvelope(channel.periodEnvelope, _periodEnvelopes, dataByte(channel.commandPos++), false,
			               cmd == 0xE1 ? 0x81 : 0x01);
		} else if (cmd != 0xE3) {
			warning("Unknown Infogrames command: %X", cmd);
		}
	}
}

void Infogrames::processChannel(Channel &channel, int ch) {
	if (channel.flags & 0x40)
		return;
	_byteBudget = kChannelByteBudget;

	bool readNotes;
	if (channel.flags & 0x01) {
		channel.flags &= ~0x01;
		channel.blockListPos = channel.blockList;
		if (!nextBlock(channel))
			return;
		readNotes = true;
	} else {
		// Durations count down only on the interrupt where the speed counter reaches 0.
		if (_speedCounter == 0)
			channel.durationCounter--;
		readNotes = channel.durationCounter == 0;
		if (readNotes)
			channel.durationCounter = channel.duration;
	}
	if (readNotes && !readCommands(channel, ch))
		return;

	// The input is 0, so a channel without a volume envelope is silent.
	_volume = envelopeOutput(channel.volumeEnvelope, 0);
	if (_volume < 0)
		_volume = 0;
	_period = (uint16)envelopeOutput(channel.periodEnvelope, channel.basePeriod);
}

void Infogrames::interrupt() {
	if (!_data) {
		for (int i = 0; i < NUM_VOICES; i++)
			clearVoice(i);
		return;
	}

	// Lowered before the channels run and reloaded after them, so all four see the same count.
	_speedCounter--;
	_sample = 0xFF;
	for (int i = 0; i < 4; i++) {
		_volume = 0;
		_period = 0;
		processChannel(_channels[i], i);
		_voices[i].volume = (byte)(_volume & 0xFF);
		_voices[i].period = (int16)_period;
		// The voice restarts only if a sample command came up; a note without one changes the
		// period and lets the sample run on.
		if (_sample != 0xFF && _sample < _instruments->_count) {
			const Instruments::Sample &s = _instruments->_samples[_sample];
			_voices[i].data = s.data;
			_voices[i].dataRepeat = s.dataRepeat;
			_voices[i].length = s.length;
			_voices[i].lengthRepeat = s.lengthRepeat;
			_voices[i].offset = 0;
		}
		_sample = 0xFF;
	}
	if (_speedCounter == 0)
		_speedCounter = _speed;

	bool allFinished = true;
	for (int i = 0; i < 4; i++)
		if (!(_channels[i].flags & 0x40))
			allFinished = false;
	if (allFinished) {
		// A count of 2 plays the song three times: two rewinds, then the end.
		if (_repeatCount > 0) {
			_repeatCount--;
			reset();
		} else if (_repeatCount == -1) {
			reset();
		} else {
			_playing = false;
			_ended = true;
		}
	}
}

} // End of namespace Audio
