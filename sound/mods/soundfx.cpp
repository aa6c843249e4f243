/*
 * Steps through a table of pattern numbers and sets the four Paula voices from 4-byte events, one
 * row every six interrupts. load() reads the header, the patterns and the samples, and must
 * succeed before play(), which derives the interrupt rate from the module's delay. From then on
 * interrupt() does the work: it counts ticks, passes each channel's event to handlePattern() and
 * moves the row and order positions forward until the orders run out.
 */
#include "sound/mods/soundfx.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Audio {

namespace {

// The tick rate is this clock divided by the module's delay.
const int kDelayClock = 715909;

// What the size stays at when an instrument loader does not report one.
const uint32 kSizeNotReported = 0xFFFFFFFF;

// Cuts a header's lengths (in words) to the bytes its sample holds, so that
// Paula never reads past the buffer.
void fitToSample(uint16 &len, uint16 &repeatPos, uint16 &repeatLen, uint32 size, int number) {
	// Lengths of 0 or 1 word count as no sample or no loop and are left alone. For 1000 bytes, a
	// length of 600 words becomes 500, and a loop of 200 words at 400 becomes 100; a loop that
	// starts at or past the end gets length 0.
	bool cut = false;
	if (len > 1 && 2u * len > size) {
		len = (uint16)(size / 2);
		cut = true;
	}
	if (repeatLen > 1 && 2u * ((uint32)repeatPos + repeatLen) > size) {
		repeatLen = 2u * repeatPos < size ? (uint16)(size / 2 - repeatPos) : 0;
		cut = true;
	}
	if (cut)
		warning("SoundFx: the header of instrument %d does not fit its %u bytes", number, size);
}

} // End of anonymous namespace

// The interrupt period is still unknown and given as 0; play() sets it once the delay has been
// loaded.
SoundFx::SoundFx(int rate, bool stereo) : Paula(stereo, rate, 0) {
	_ticks = 0;
	_delay = 0;
	memset(_instruments, 0, sizeof(_instruments));
	_numOrders = 0;
	_curOrder = 0;
	_curPos = 0;
	memset(_ordersTable, 0, sizeof(_ordersTable));
	_patternData = 0;
	_patternSize = 0;
	_eventsFreq = 0;
	memset(_effects, 0, sizeof(_effects));
}

SoundFx::~SoundFx() {
	free(_patternData);
	for (int i = 0; i < NUM_INSTRUMENTS; i++)
		free(_instruments[i].data);
}

bool SoundFx::load(Common::SeekableReadStream *data, LoadSoundFxInstrumentCallback loadCb) {
	uint32 instrumentsSize[NUM_INSTRUMENTS];
	// Without a callback the stream begins with the 15 sample sizes, ahead of the tag. With one,
	// it begins at the tag.
	if (!loadCb) {
		for (int i = 0; i < NUM_INSTRUMENTS; i++)
			instrumentsSize[i] = data->readUint32BE();
	}
	byte tag[4];
	if (data->read(tag, 4) != 4 || memcmp(tag, "SONG", 4)) {
		warning("SoundFx::load: no 'SONG' module");
		return false;
	}
	_delay = data->readUint16BE();
	data->seek(14, SEEK_CUR);
	for (int i = 0; i < NUM_INSTRUMENTS; i++) {
		InstrumentInfo &ins = _instruments[i];
		data->read(ins.name, 22);
		ins.name[22] = 0;
		ins.len = data->readUint16BE();
		ins.finetune = data->readByte();
		ins.volume = data->readByte();
		ins.repeatPos = data->readUint16BE();
		ins.repeatLen = data->readUint16BE();
	}
	_numOrders = data->readByte();
	data->readByte();
	data->read(_ordersTable, 128);
	if (data->ioFailed() || data->eos()) {
		warning("SoundFx::load: the module is cut short");
		return false;
	}
	// A delay of 0 gives no tick rate, and a song without orders would run
	// its order counter past the table.
	if (_delay == 0) {
		warning("SoundFx::load: delay 0");
		return false;
	}
	if (_numOrders == 0 || _numOrders > 128) {
		warning("SoundFx::load: %d orders", _numOrders);
		if (_numOrders == 0)
			return false;
		// The order table has 128 entries, so a larger count would index past it.
		_numOrders = 128;
	}

	// The number of patterns is not stored but follows from the highest one ordered. Each takes 64
	// rows of 4 channels with 4 bytes, 1024 in all, so a highest order of 9 needs 10240 bytes.
	int maxOrder = 0;
	for (int i = 0; i < _numOrders; i++)
		if (_ordersTable[i] > maxOrder)
			maxOrder = _ordersTable[i];
	_patternSize = (maxOrder + 1) * 4 * 4 * 64;
	// The zero fill matters when the file ends early: an event of zeros changes neither sample,
	// volume nor period.
	_patternData = (byte *)calloc(_patternSize, 1);
	if (!_patternData)
		return false;
	data->read(_patternData, _patternSize);

	for (int i = 0; i < NUM_INSTRUMENTS; i++) {
		InstrumentInfo &ins = _instruments[i];
		if (!loadCb) {
			uint32 size = instrumentsSize[i];
			// Data stays null for an absent sample, and handlePattern() then leaves the voice's
			// sample as it is.
			if (!size)
				continue;
			const uint32 left = data->size() > data->pos() ? data->size() - data->pos() : 0;
			if (size > left) {
				warning("SoundFx::load: instrument %d of %u bytes, %u left in the file", i + 1, size, left);
				size = left;
			}
			ins.data = (int8 *)calloc(size ? size : 1, 1);
			if (!ins.data)
				return false;
			data->read(ins.data, size);
			fitToSample(ins.len, ins.repeatPos, ins.repeatLen, size, i + 1);
		} else {
			if (ins.name[0] == 0)
				continue;
			char name[9];
			memcpy(name, ins.name, 8);
			name[8] = 0;
			// A loader that tells the size has the header held to it; one
			// that does not is taken at the header's word.
			uint32 size = kSizeNotReported;
			ins.data = loadCb(name, &size);
			if (!ins.data) {
				warning("SoundFx::load: instrument '%s' is missing", name);
				return false;
			}
			if (size != kSizeNotReported)
				fitToSample(ins.len, ins.repeatPos, ins.repeatLen, size, i + 1);
		}
	}
	return true;
}

void SoundFx::play() {
	_ticks = 0;
	_curOrder = 0;
	_curPos = 0;
	// A delay of 14565 gives 49 interrupts a second, or one every 900 samples at 44100. Even the
	// largest 16-bit delay gives 10, so the next division never meets a zero.
	_eventsFreq = kDelayClock / _delay;
	_interruptPeriod = _framesSinceInterrupt = getRate() / _eventsFreq;
	// A very short delay can ask for more interrupts than there are samples, which would round the
	// period down to 0.
	if (_interruptPeriod < 1)
		_interruptPeriod = _framesSinceInterrupt = 1;
	_ended = false;
	_playing = true;
}

// An event holds a 16-bit period or marker, then 4 bits of instrument, 4 of command and 8 of
// parameter: 0x3514 is instrument 3, command 5, parameter 20. An event without an instrument keeps
// the sample and volume and can change only the period.
void SoundFx::handlePattern(int ch, uint32 pat) {
	const uint16 note1 = READ_BE_UINT16(_patternData + pat);
	const uint16 note2 = READ_BE_UINT16(_patternData + pat + 2);
	// This marker leaves the voice entirely as it is.
	if (note1 == 0xFFFD) {
		_effects[ch] = 0;
		return;
	}
	const int ins = note2 >> 12;
	if (ins) {
		// Four bits reach 15 at most, which matches the table once 1 is subtracted.
		const InstrumentInfo &i = _instruments[ins - 1];
		Voice &v = _voices[ch];
		if (i.data && i.len > 1) {
			v.data = i.data;
			v.dataRepeat = i.repeatLen > 1 ? i.data + 2 * i.repeatPos : i.data;
			v.length = 2 * i.len;
			v.lengthRepeat = 2 * i.repeatLen;
			v.offset = 0;
		}
		int volume = i.volume;
		const int command = (note2 >> 8) & 0x0F;
		const int param = note2 & 0xFF;
		// Commands 5 and 6 shift the instrument's own volume, not the voice's present one, so
		// repeating them does not add up. A volume of 50 raised by 20 stops at 63.
		if (command == 5) {
			volume += param;
			if (volume > 63)
				volume = 63;
		} else if (command == 6) {
			volume -= param;
			if (volume < 0)
				volume = 0;
		}
		v.volume = (byte)volume;
	}
	_effects[ch] = note2;
	if (note1 == 0xFFFE)
		_voices[ch].period = 0;
	else if (note1 != 0)
		_voices[ch].period = (int16)note1;
}

void SoundFx::updateEffects(int ch) {
	switch (_effects[ch]) {
	case 1:
	case 2:
	case 3:
	case 4:
	case 7:
	case 8:
		warning("Unhandled effect %d\n", _effects[ch]);
		break;
	default:
		break;
	}
}

void SoundFx::interrupt() {
	// Once the last order has been played, a further interrupt must not index the table with
	// _curOrder.
	if (_curOrder >= _numOrders)
		return;
	++_ticks;
	if (_ticks != 6) {
		for (int ch = 0; ch < NUM_CHANNELS; ch++)
			updateEffects(ch);
		return;
	}
	_ticks = 0;
	// A row is 16 bytes, one event per channel, so order entry 2 at row 3 starts at 2048 + 48 =
	// 2096. load() sized the buffer for the highest order, which keeps this inside it.
	const uint32 pat = _ordersTable[_curOrder] * 1024u + _curPos;
	for (int ch = 0; ch < NUM_CHANNELS; ch++)
		handlePattern(ch, pat + 4 * ch);
	_curPos += 16;
	if (_curPos >= 1024) {
		_curPos = 0;
		++_curOrder;
		if (_curOrder >= _numOrders) {
			_ended = true;
			_playing = false;
		}
	}
}

AudioStream *makeSoundFxStream(Common::SeekableReadStream *data, LoadSoundFxInstrumentCallback loadCb, int rate,
                               bool stereo) {
	SoundFx *stream = new SoundFx(rate, stereo);
	if (!stream->load(data, loadCb)) {
		delete stream;
		return 0;
	}
	// Reached only after load() has rejected a delay of 0, by which play() would divide.
	stream->play();
	return stream;
}

} // End of namespace Audio
