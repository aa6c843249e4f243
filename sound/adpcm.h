#ifndef SOUND_ADPCM_H
#define SOUND_ADPCM_H

// 4-bit ADPCM decoded while it is read: Dialogic/OKI, and IMA and Microsoft
// ADPCM in the block layout of WAV files.

#include "common/types.h"
#include "sound/audiostream.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

// A fixed 32-bit type: values outside the list reach the decoder as they are.
enum ADPCMType : int32 {
	ADPCM_OKI = 0,
	ADPCM_MS_IMA = 1,
	ADPCM_MS = 2
};

// The block layouts cannot be decoded without a block size: the refusal for
// the encoding when blockAlign is 0, or null when the stream can be made.
const char *missingBlockAlignError(ADPCMType type, uint32 blockAlign);

// Decodes size bytes from where the input stands at construction. The input
// stays the caller's and must not be moved by others while this stream reads
// it. Two-channel IMA and Microsoft data come out interleaved; the stream
// itself always says mono, so callers that decode stereo mark the result.
class ADPCMInputStream : public AudioStream {
public:
	struct ChannelStatus {
		byte predictor;
		int16 delta;
		int16 coeff1;
		int16 coeff2;
		int16 sample1;
		int16 sample2;
	};

	ADPCMInputStream(Common::SeekableReadStream *stream, uint32 size, ADPCMType type, int rate,
	                 int channels = 2, uint32 blockAlign = 0);
	~ADPCMInputStream() override {}

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	bool endOfData() const override;
	int getRate() const override { return _rate; }

private:
	enum {
		// The most samples one decoding unit yields (a two-channel IMA
		// group of 2 x 4 bytes).
		kMaxUnitSamples = 16
	};

	// Decode one unit (a byte, a block header or a group) into out and
	// return the number of samples written (0 once the input is used up).
	int decodeOKIUnit(int16 *out);
	int decodeIMAMonoUnit(int16 *out);
	int decodeIMAStereoUnit(int16 *out);
	int decodeMSUnit(int16 *out);
	int decodeUnit(int16 *out);

	int16 decodeOKI(byte code);
	int16 decodeIMA(byte code, int channel);
	int16 decodeMS(ChannelStatus &status, byte code);

	// The next input byte, or 0 at the end of the range or of the input.
	byte readInput();
	int16 readInputSint16LE();
	bool inputLeft() const;

	Common::SeekableReadStream *_stream;
	uint32 _endpos;
	int _channels;
	ADPCMType _type;
	uint32 _blockAlign;
	uint32 _blockPos;
	int _blockLen;
	int _rate;

	// IMA and OKI state, one per channel (OKI uses the first).
	struct {
		int32 last;
		int32 stepIndex;
	} _status[2];

	ChannelStatus _msStatus[2];

	// Samples of a unit that did not fit the caller's request.
	int16 _pending[kMaxUnitSamples];
	int _pendingPos;
	int _pendingCount;
};

// A new decoder over size bytes at the stream's current position. The IMA
// and Microsoft encodings need the block alignment of their data.
ADPCMInputStream *makeADPCMStream(Common::SeekableReadStream *stream, uint32 size, ADPCMType type,
                                  int rate = 22050, int channels = 2, uint32 blockAlign = 0);

} // End of namespace Audio

#endif
