#include "sound/rate.h"

#include "common/debug.h"
#include "sound/audiostream.h"

#include <stdlib.h>

namespace Audio {

namespace {

// The resampling converters keep their position in 16.16 fixed point, so
// rates must stay below 1 << 16.
const uint kMaxResampledRate = 65536;

inline void clampedAdd(int16 &out, int value) {
	int sum = out + value;
	if (sum > 32767)
		sum = 32767;
	else if (sum < -32768)
		sum = -32768;
	out = (int16)sum;
}

// Adds one frame (left, right contributions) into the output frame at out.
// The unity-gain test is made per frame; its branch is always predicted.
inline void addFrame(int16 *out, int left, int right, uint16 vol_l, uint16 vol_r) {
	if (vol_l == 256 && vol_r == 256) {
		clampedAdd(out[0], left);
		clampedAdd(out[1], right);
	} else {
		clampedAdd(out[0], (left * (int)vol_l) / 256);
		clampedAdd(out[1], (right * (int)vol_r) / 256);
	}
}

// The contributions of the input frame at in: a mono sample goes to both
// sides; the reversed instances swap the stereo channels.
template<bool stereo, bool reverseStereo>
inline void frameSamples(const int16 *in, int &left, int &right) {
	if (!stereo) {
		left = right = in[0];
	} else if (reverseStereo) {
		left = in[1];
		right = in[0];
	} else {
		left = in[0];
		right = in[1];
	}
}

// Refills a read-ahead buffer; false when the stream gave nothing. A stereo
// stream that breaks its contract with an odd count loses the odd sample
// rather than pushing the frame walk past the buffer.
template<bool stereo>
inline bool refill(AudioStream &input, int16 *buffer, const int16 *&ptr, int &len) {
	int got = input.readSamples(buffer, kRateBufferSize);
	if (got > kRateBufferSize)
		got = kRateBufferSize;
	if (stereo)
		got &= ~1;
	ptr = buffer;
	len = got > 0 ? got : 0;
	return len > 0;
}

void checkResampledRates(uint inrate, uint outrate) {
	if (inrate >= kMaxResampledRate || outrate >= kMaxResampledRate)
		error("rate effect can only handle rates < 65536");
}

} // End of anonymous namespace

template<bool stereo, bool reverseStereo>
CopyRateConverter<stereo, reverseStereo>::CopyRateConverter() : _buffer(0), _bufferSize(0) {
}

template<bool stereo, bool reverseStereo>
CopyRateConverter<stereo, reverseStereo>::~CopyRateConverter() {
	free(_buffer);
}

template<bool stereo, bool reverseStereo>
int CopyRateConverter<stereo, reverseStereo>::flow(AudioStream &input, int16 *obuf, uint osamp, uint16 vol_l, uint16 vol_r) {
	assert(input.isStereo() == stereo);

	const uint32 wanted = stereo ? osamp * 2 : osamp;
	if (_bufferSize < wanted) {
		free(_buffer);
		_buffer = (int16 *)malloc(wanted * sizeof(int16));
		if (!_buffer) {
			_bufferSize = 0;
			warning("CopyRateConverter: out of memory for %u samples", wanted);
			return 0;
		}
		_bufferSize = wanted;
	}

	int got = input.readSamples(_buffer, (int)wanted);
	if (got <= 0)
		return 0;
	if ((uint32)got > wanted)
		got = (int)wanted;
	const int step = stereo ? 2 : 1;
	const int16 *in = _buffer;
	const int16 *const end = _buffer + (got - got % step);
	for (; in < end; in += step, obuf += 2) {
		int left, right;
		frameSamples<stereo, reverseStereo>(in, left, right);
		addFrame(obuf, left, right, vol_l, vol_r);
	}
	return 0;
}

template<bool stereo, bool reverseStereo>
SimpleRateConverter<stereo, reverseStereo>::SimpleRateConverter(uint inrate, uint outrate)
	: _inPtr(_inBuf), _inLen(0), _opos(1), _opos_inc(0) {
	if (inrate == outrate)
		error("Input and Output rates must be different to use rate effect");
	if (outrate == 0 || inrate % outrate != 0)
		error("Input rate must be a multiple of Output rate to use rate effect");
	checkResampledRates(inrate, outrate);
	_opos_inc = (int)(inrate / outrate);
}

template<bool stereo, bool reverseStereo>
int SimpleRateConverter<stereo, reverseStereo>::flow(AudioStream &input, int16 *obuf, uint osamp, uint16 vol_l, uint16 vol_r) {
	const int step = stereo ? 2 : 1;
	int16 *const oend = obuf + osamp * 2;

	while (obuf < oend) {
		// Skip to the next input frame that lands on an output frame.
		for (;;) {
			if (_inLen == 0 && !refill<stereo>(input, _inBuf, _inPtr, _inLen))
				return 0;
			_inLen -= step;
			_opos--;
			if (_opos < 0)
				break;
			_inPtr += step;
		}

		int left, right;
		frameSamples<stereo, reverseStereo>(_inPtr, left, right);
		_inPtr += step;
		addFrame(obuf, left, right, vol_l, vol_r);
		obuf += 2;
		_opos += _opos_inc;
		// A stream at 0 Hz steps by nothing and takes one input frame for
		// each output frame; the position must not run down for ever.
		if (_opos < 0)
			_opos = 0;
	}
	return 0;
}

template<bool stereo, bool reverseStereo>
LinearRateConverter<stereo, reverseStereo>::LinearRateConverter(uint inrate, uint outrate)
	: _inPtr(_inBuf), _inLen(0), _opos(1), _oposFrac(0), _oposInc(0), _oposIncFrac(0) {
	if (inrate == outrate)
		error("Input and Output rates must be different to use rate effect");
	checkResampledRates(inrate, outrate);
	if (outrate == 0)
		error("rate effect needs an output rate above 0");

	const uint32 increment = (inrate << 16) / outrate;
	_oposInc = increment >> 16;
	_oposIncFrac = increment & 0xFFFF;
	_ilast[0] = _ilast[1] = 0;
	_icur[0] = _icur[1] = 0;
}

template<bool stereo, bool reverseStereo>
int LinearRateConverter<stereo, reverseStereo>::flow(AudioStream &input, int16 *obuf, uint osamp, uint16 vol_l, uint16 vol_r) {
	int16 *const oend = obuf + osamp * 2;

	while (obuf < oend) {
		// Advance until the output position lies between the last and the
		// current input frame.
		while (_opos >= 0) {
			if (_inLen == 0 && !refill<stereo>(input, _inBuf, _inPtr, _inLen))
				return 0;
			_inLen -= stereo ? 2 : 1;
			_ilast[0] = _icur[0];
			_icur[0] = *_inPtr++;
			if (stereo) {
				_ilast[1] = _icur[1];
				_icur[1] = *_inPtr++;
			}
			_opos--;
		}

		while (_opos < 0 && obuf < oend) {
			// The difference times the fraction needs 33 bits.
			int16 frame[2];
			frame[0] = (int16)(_ilast[0] + (int)((((int64)_icur[0] - _ilast[0]) * _oposFrac + 32768) >> 16));
			frame[1] = stereo ? (int16)(_ilast[1] + (int)((((int64)_icur[1] - _ilast[1]) * _oposFrac + 32768) >> 16))
			                  : frame[0];
			int left, right;
			frameSamples<stereo, reverseStereo>(frame, left, right);
			addFrame(obuf, left, right, vol_l, vol_r);
			obuf += 2;

			const uint32 t = _oposFrac + _oposIncFrac;
			_opos += (int)(_oposInc + (t >> 16));
			_oposFrac = t & 0xFFFF;
		}
	}
	return 0;
}

template class CopyRateConverter<false, false>;
template class CopyRateConverter<true, false>;
template class CopyRateConverter<true, true>;
template class SimpleRateConverter<false, false>;
template class SimpleRateConverter<true, false>;
template class SimpleRateConverter<true, true>;
template class LinearRateConverter<false, false>;
template class LinearRateConverter<true, false>;
template class LinearRateConverter<true, true>;

namespace {

template<template<bool, bool> class Converter>
RateConverter *makeInstance(bool stereo, bool reverseStereo, uint inrate, uint outrate) {
	if (!stereo)
		return new Converter<false, false>(inrate, outrate);
	if (reverseStereo)
		return new Converter<true, true>(inrate, outrate);
	return new Converter<true, false>(inrate, outrate);
}

} // End of anonymous namespace

const char *rateConverterRefusal(uint inrate, uint outrate) {
	if (inrate == outrate)
		return 0;
	if (outrate == 0)
		return "rate effect needs an output rate above 0";
	if (inrate >= kMaxResampledRate || outrate >= kMaxResampledRate)
		return "rate effect can only handle rates < 65536";
	return 0;
}

RateConverter *makeRateConverter(uint inrate, uint outrate, bool stereo, bool reverseStereo) {
	if (inrate == outrate) {
		if (!stereo)
			return new CopyRateConverter<false, false>();
		if (reverseStereo)
			return new CopyRateConverter<true, true>();
		return new CopyRateConverter<true, false>();
	}
	if (outrate == 0)
		error("rate effect needs an output rate above 0");
	if (inrate % outrate != 0)
		return makeInstance<LinearRateConverter>(stereo, reverseStereo, inrate, outrate);
	return makeInstance<SimpleRateConverter>(stereo, reverseStereo, inrate, outrate);
}

} // End of namespace Audio
