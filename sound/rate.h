#ifndef SOUND_RATE_H
#define SOUND_RATE_H

// Rate converters: pull samples from an AudioStream, convert them from the
// stream's rate to the output rate, scale them by a left and a right volume
// (256 is unity) and add them into interleaved stereo 16-bit output with
// clamping.

#include "common/types.h"

namespace Audio {

class AudioStream;

class RateConverter {
public:
	virtual ~RateConverter() {}

	// Adds osamp stereo frames into obuf (osamp * 2 samples). A stream that
	// runs dry ends the call early and leaves the remaining frames as they
	// were. Returns 0.
	virtual int flow(AudioStream &input, int16 *obuf, uint osamp, uint16 vol_l, uint16 vol_r) = 0;
	virtual int drain() = 0;
};

// Read-ahead of the resampling converters, in samples (256 stereo frames).
enum {
	kRateBufferSize = 512
};

// Input rate equals output rate: samples are copied.
template<bool stereo, bool reverseStereo>
class CopyRateConverter : public RateConverter {
public:
	CopyRateConverter();
	~CopyRateConverter() override;
	int flow(AudioStream &input, int16 *obuf, uint osamp, uint16 vol_l, uint16 vol_r) override;
	int drain() override { return 0; }

private:
	int16 *_buffer;
	uint32 _bufferSize;
};

// The input rate is a whole multiple k of the output rate: every k-th input
// frame is taken, unfiltered.
template<bool stereo, bool reverseStereo>
class SimpleRateConverter : public RateConverter {
public:
	SimpleRateConverter(uint inrate, uint outrate);
	int flow(AudioStream &input, int16 *obuf, uint osamp, uint16 vol_l, uint16 vol_r) override;
	int drain() override { return 0; }

private:
	int16 _inBuf[kRateBufferSize];
	const int16 *_inPtr;
	int _inLen;
	int _opos;
	int _opos_inc;
};

// Every other pair of rates: linear interpolation between neighbouring input
// frames, the position kept in 16.16 fixed point.
template<bool stereo, bool reverseStereo>
class LinearRateConverter : public RateConverter {
public:
	LinearRateConverter(uint inrate, uint outrate);
	int flow(AudioStream &input, int16 *obuf, uint osamp, uint16 vol_l, uint16 vol_r) override;
	int drain() override { return 0; }

private:
	int16 _inBuf[kRateBufferSize];
	const int16 *_inPtr;
	int _inLen;
	int _opos;
	uint32 _oposFrac;
	uint32 _oposInc;
	uint32 _oposIncFrac;
	int16 _ilast[2];
	int16 _icur[2];
};

// A new converter for the pair of rates, owned by the caller. Equal rates
// copy; a rate that is a whole multiple of the output rate (0 included)
// decimates; anything else interpolates. reverseStereo is ignored for mono.
// A resampling converter with a rate of 65536 Hz or more is fatal.
RateConverter *makeRateConverter(uint inrate, uint outrate, bool stereo, bool reverseStereo = false);

// The fatal error makeRateConverter would end the program with for this pair
// of rates, or 0 when it makes a converter. Rates read from a sound file are
// checked here first, so that a bad header refuses the sound instead.
const char *rateConverterRefusal(uint inrate, uint outrate);

} // End of namespace Audio

#endif
