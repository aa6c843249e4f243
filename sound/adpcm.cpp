/*
 * Turns 4-bit ADPCM codes into signed 16-bit samples while they are read from a byte range of an
 * input stream. readSamples pulls one unit at a time through decodeUnit, which picks the OKI, IMA
 * or Microsoft layout; the unit methods split bytes into codes, and the code decoders update the
 * running prediction. Each code depends on the state left by the one before, so the input must be
 * decoded strictly in order. In the block formats _blockPos tells when a new header replaces that
 * state.
 */
#include "sound/adpcm.h"

#include "common/debug.h"
#include "common/stream.h"

#include <string.h>

namespace Audio {

namespace {

const int8 kStepAdjust[8] = { -1, -1, -1, -1, 2, 4, 6, 8 };

const int16 kImaStepTable[89] = {
	7, 8, 9, 10, 11, 12, 13, 14, 16, 17,
	19, 21, 23, 25, 28, 31, 34, 37, 41, 45,
	50, 55, 60, 66, 73, 80, 88, 97, 107, 118,
	130, 143, 157, 173, 190, 209, 230, 253, 279, 307,
	337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
	876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066,
	2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358,
	5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899,
	15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767
};

const int16 kOkiStepTable[49] = {
	16, 17, 19, 21, 23, 25, 28, 31, 34, 37,
	41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
	107, 118, 130, 143, 157, 173, 190, 209, 230, 253,
	279, 307, 337, 371, 408, 449, 494, 544, 598, 658,
	724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552
};

// Indexed by the whole code, in units of 1/256: 230 shrinks the step to about 0.9, 768 triples it.
const int kMsAdaptationTable[16] = {
	230, 230, 230, 230, 307, 409, 512, 614,
	768, 614, 512, 409, 307, 230, 230, 230
};

const int kMsCoefficients[7][2] = {
	{ 256, 0 }, { 512, -256 }, { 0, 0 }, { 192, 64 }, { 240, 0 }, { 460, -208 }, { 392, -232 }
};

inline int32 clampTo(int32 value, int32 low, int32 high) {
	return value < low ? low : (value > high ? high : value);
}

} // End of anonymous namespace

const char *missingBlockAlignError(ADPCMType type, uint32 blockAlign) {
	if (blockAlign != 0)
		return 0;
	if (type == ADPCM_MS_IMA)
		return "ADPCMInputStream(): blockAlign isn't specifiled for MS IMA ADPCM";
	if (type == ADPCM_MS)
		return "ADPCMInputStream(): blockAlign isn't specifiled for MS ADPCM";
	return 0;
}

ADPCMInputStream::ADPCMInputStream(Common::SeekableReadStream *stream, uint32 size, ADPCMType type, int rate,
                                   int channels, uint32 blockAlign)
	: _stream(stream), _channels(channels), _type(type), _blockAlign(blockAlign), _rate(rate) {
	_endpos = stream->pos() + size;
	// A full position means the block is used up, so the first unit begins by reading a header.
	_blockPos = _blockAlign;
	_blockLen = 0;
	memset(_status, 0, sizeof(_status));
	memset(_msStatus, 0, sizeof(_msStatus));
	_pendingPos = _pendingCount = 0;

	if (const char *refusal = missingBlockAlignError(type, blockAlign))
		error("%s", refusal);

	// The block layouts hold one or two channels.
	if (type != ADPCM_OKI && (_channels < 1 || _channels > 2)) {
		// The state arrays have two entries: a larger count would index past them, and 0 would
		// make decodeMSUnit use entry -1. OKI only touches entry 0.
		warning("ADPCMInputStream(): %d channels taken as %d", _channels, _channels < 1 ? 1 : 2);
		_channels = _channels < 1 ? 1 : 2;
	}
}

bool ADPCMInputStream::inputLeft() const {
	return !_stream->eos() && _stream->pos() < _endpos;
}

int16 ADPCMInputStream::readInputSint16LE() {
	byte low = readInput();
	byte high = readInput();
	return (int16)(low | (high << 8));
}

bool ADPCMInputStream::endOfData() const {
	return _pendingPos == _pendingCount && !inputLeft();
}

byte ADPCMInputStream::readInput() {
	if (!inputLeft())
		return 0;
	return _stream->readByte();
}

int16 ADPCMInputStream::decodeOKI(byte code) {
	int32 step = kOkiStepTable[_status[0].stepIndex];
	// An eighth of the step is built in, so that even magnitude 0 moves the prediction: at step
	// 16, code 0 adds 2 and code 7 adds 30.
	int32 e = (2 * (code & 7) + 1) * step / 8;
	int32 diff = (code & 8) ? -e : e;
	int32 s = clampTo((int16)(_status[0].last + diff), -2048, 2047);
	_status[0].last = s;
	_status[0].stepIndex = clampTo(_status[0].stepIndex + kStepAdjust[code & 7], 0, 48);
	return (int16)(s * 16);
}

int16 ADPCMInputStream::decodeIMA(byte code, int channel) {
	int32 step = kImaStepTable[_status[channel].stepIndex];
	int32 e = (2 * (code & 7) + 1) * step / 8;
	int32 diff = (code & 8) ? -e : e;
	// From last 0 and index 0 (step 7), code 4 adds 9 * 7 / 8 = 7 and moves the index to 2. The
	// sum can leave 16 bits, hence the clamp.
	int32 s = clampTo(_status[channel].last + diff, -32768, 32767);
	_status[channel].last = s;
	_status[channel].stepIndex = clampTo(_status[channel].stepIndex + kStepAdjust[code & 7], 0, 88);
	return (int16)s;
}

int16 ADPCMInputStream::decodeMS(ChannelStatus &status, byte code) {
	int32 predicted = (status.sample1 * status.coeff1 + status.sample2 * status.coeff2) / 256;
	predicted += ((code & 8) ? (int32)code - 16 : (int32)code) * status.delta;
	predicted = clampTo(predicted, -32768, 32767);
	status.sample2 = status.sample1;
	status.sample1 = (int16)predicted;
	status.delta = (int16)((kMsAdaptationTable[code] * status.delta) >> 8);
	// Without a floor the step could shrink to 0 and stay there; 16 * 230 >> 8 is 14, which goes
	// back to 16.
	if (status.delta < 16)
		status.delta = 16;
	return (int16)predicted;
}

int ADPCMInputStream::decodeOKIUnit(int16 *out) {
	if (!inputLeft())
		return 0;
	byte data = readInput();
	out[0] = decodeOKI(data >> 4);
	out[1] = decodeOKI(data & 0x0F);
	return 2;
}

int ADPCMInputStream::decodeIMAMonoUnit(int16 *out) {
	if (_blockPos >= _blockAlign) {
		if (!inputLeft())
			return 0;
		_status[0].last = readInputSint16LE();
		int16 index = readInputSint16LE();
		// Damaged headers must not index past the step table.
		_status[0].stepIndex = clampTo(index, 0, 88);
		_blockPos = 4;
	}
	if (_blockPos >= _blockAlign || !inputLeft())
		return 0;
	byte data = readInput();
	_blockPos++;
	out[0] = decodeIMA(data & 0x0F, 0);
	out[1] = decodeIMA(data >> 4, 0);
	return 2;
}

// Each block starts with a 4-byte header per channel; then groups of 4 bytes
// for the left and 4 for the right channel follow, 8 samples each, low
// nibble first.
int ADPCMInputStream::decodeIMAStereoUnit(int16 *out) {
	// The first test keeps the unsigned subtraction from wrapping. Fewer than 8 bytes cannot hold
	// a group: with 1020-byte blocks the last 4 bytes are skipped before the next header.
	if (_blockPos >= _blockAlign || _blockAlign - _blockPos < 8) {
		while (_blockPos < _blockAlign && inputLeft()) {
			readInput();
			_blockPos++;
		}
		if (!inputLeft())
			return 0;
		for (int ch = 0; ch < 2; ch++) {
			_status[ch].last = readInputSint16LE();
			_status[ch].stepIndex = clampTo(readInput(), 0, 88);
			readInput();
		}
		_blockPos = 8;
		if (_blockAlign - _blockPos < 8 || _blockPos > _blockAlign) {
			// A block too short for any group: its header alone is used up.
			_blockPos = _blockAlign;
			return 0;
		}
	}
	if (!inputLeft())
		return 0;
	for (int ch = 0; ch < 2; ch++) {
		for (int i = 0; i < 4; i++) {
			byte data = readInput();
			// Left samples land on even places and right ones on odd: byte 1 of the right channel
			// fills out[5] and out[7].
			out[ch + 4 * i] = decodeIMA(data & 0x0F, ch);
			out[ch + 4 * i + 2] = decodeIMA(data >> 4, ch);
		}
	}
	_blockPos += 8;
	return 16;
}

int ADPCMInputStream::decodeMSUnit(int16 *out) {
	if (_blockPos >= _blockAlign) {
		if (!inputLeft())
			return 0;
		for (int ch = 0; ch < _channels; ch++) {
			_msStatus[ch].predictor = readInput();
			if (_msStatus[ch].predictor > 6)
				_msStatus[ch].predictor = 6;
			_msStatus[ch].coeff1 = (int16)kMsCoefficients[_msStatus[ch].predictor][0];
			_msStatus[ch].coeff2 = (int16)kMsCoefficients[_msStatus[ch].predictor][1];
		}
		// The header holds each field for all channels before the next field, so these loops
		// cannot be merged.
		for (int ch = 0; ch < _channels; ch++)
			_msStatus[ch].delta = readInputSint16LE();
		for (int ch = 0; ch < _channels; ch++)
			_msStatus[ch].sample1 = readInputSint16LE();
		for (int ch = 0; ch < _channels; ch++)
			_msStatus[ch].sample2 = readInputSint16LE();
		int n = 0;
		// The header's samples are output too, the older one, sample2, first.
		for (int ch = 0; ch < _channels; ch++)
			out[n++] = _msStatus[ch].sample2;
		for (int ch = 0; ch < _channels; ch++)
			out[n++] = _msStatus[ch].sample1;
		_blockPos = 7 * _channels;
		return n;
	}
	if (!inputLeft())
		return 0;
	byte data = readInput();
	_blockPos++;
	out[0] = decodeMS(_msStatus[0], data >> 4);
	// In mono this is the same state as above, so the two codes are successive samples; in stereo
	// it is the right channel.
	out[1] = decodeMS(_msStatus[_channels - 1], data & 0x0F);
	return 2;
}

int ADPCMInputStream::decodeUnit(int16 *out) {
	switch (_type) {
	case ADPCM_OKI:
		return decodeOKIUnit(out);
	case ADPCM_MS_IMA:
		return _channels == 1 ? decodeIMAMonoUnit(out) : decodeIMAStereoUnit(out);
	case ADPCM_MS:
		return decodeMSUnit(out);
	default:
		error("Unsupported ADPCM encoding");
	}
}

int ADPCMInputStream::readSamples(int16 *buffer, const int numSamples) {
	int written = 0;
	while (written < numSamples) {
		// Leftovers go out before anything new is decoded, which keeps the order. A first request
		// for 20 samples of two-channel IMA takes one unit of 16 directly, then 4 of the next,
		// leaving 12 here.
		if (_pendingPos < _pendingCount) {
			buffer[written++] = _pending[_pendingPos++];
			continue;
		}
		if (!inputLeft())
			break;
		int got;
		if (numSamples - written >= kMaxUnitSamples) {
			got = decodeUnit(buffer + written);
			written += got;
		} else {
			// Too little room for a whole unit: decode it aside and hand
			// out the rest with the next request.
			_pendingPos = 0;
			_pendingCount = got = decodeUnit(_pending);
		}
		// A unit of 0 samples ends the loop only when the input is used up; a block holding just a
		// header also gives 0.
		if (got == 0 && !inputLeft())
			break;
	}
	return written;
}

ADPCMInputStream *makeADPCMStream(Common::SeekableReadStream *stream, uint32 size, ADPCMType type, int rate,
                                  int channels, uint32 blockAlign) {
	return new ADPCMInputStream(stream, size, type, rate, channels, blockAlign);
}

} // End of namespace Audio
