#include "sound/aiff.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/util.h"
#include "sound/audiostream.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Audio {

namespace {

// The integer part of an 80-bit extended float, from the low byte of its
// exponent and the top 32 bits of its mantissa; the sign and the exponent's
// high bits are not looked at, which holds for every sample rate.
uint32 readExtendedRate(const byte *ext) {
	uint32 mantissa = READ_BE_UINT32(ext + 2);
	uint32 last = 0;
	for (byte count = (byte)(30 - ext[1]); count > 0; count--) {
		last = mantissa;
		mantissa >>= 1;
	}
	if (last & 1)
		mantissa++;
	return mantissa;
}

} // End of anonymous namespace

bool loadAIFFFromStream(Common::SeekableReadStream &stream, int &size, int &rate, byte &flags) {
	char tag[4];
	if (stream.read(tag, 4) != 4 || memcmp(tag, "FORM", 4)) {
		warning("loadAIFFFromStream: No 'FORM' header");
		return false;
	}
	const int64 formEnd = (int64)stream.pos() + 4 + stream.readUint32BE();
	if (stream.read(tag, 4) != 4 || memcmp(tag, "AIFF", 4)) {
		warning("loadAIFFFromStream: No 'AIFF' header");
		return false;
	}

	// The scan ends at the form's end or the stream's, whichever comes first,
	// so that a file missing a chunk cannot keep it going.
	const int64 scanEnd = formEnd < (int64)stream.size() ? formEnd : (int64)stream.size();
	bool foundCOMM = false, foundSSND = false;
	uint16 numChannels = 0, bitsPerSample = 0;
	uint32 numSampleFrames = 0, offset = 0, blockSize = 0, soundOffset = 0;
	uint32 sampleRate = 0;

	while (!(foundCOMM && foundSSND) && !stream.ioFailed() && (int64)stream.pos() + 8 <= scanEnd) {
		if (stream.read(tag, 4) != 4)
			break;
		uint32 length = stream.readUint32BE();
		const int64 chunkStart = stream.pos();

		if (!memcmp(tag, "COMM", 4)) {
			foundCOMM = true;
			numChannels = stream.readUint16BE();
			numSampleFrames = stream.readUint32BE();
			bitsPerSample = stream.readUint16BE();
			byte ext[10];
			memset(ext, 0, sizeof(ext));
			stream.read(ext, sizeof(ext));
			sampleRate = readExtendedRate(ext);
			// The caller learns the sound's size and rate from the COMM chunk
			// also when the file is refused further on.
			size = (int)MIN<int64>((int64)numSampleFrames * numChannels * (bitsPerSample / 8), 0x7FFFFFFF);
			rate = (int)sampleRate;
		} else if (!memcmp(tag, "SSND", 4)) {
			foundSSND = true;
			offset = stream.readUint32BE();
			blockSize = stream.readUint32BE();
			soundOffset = stream.pos();
		}

		const int64 next = chunkStart + length;
		if (next > scanEnd)
			break;
		stream.seek((int32)next, SEEK_SET);
	}

	if (!foundCOMM) {
		warning("loadAIFFFromStream: Cound not find 'COMM' chunk");
		return false;
	}
	if (!foundSSND) {
		warning("loadAIFFFromStream: Cound not find 'SSND' chunk");
		return false;
	}
	if (numChannels < 1 || numChannels > 2) {
		warning("loadAIFFFromStream: Only 1 or 2 channels are supported, not %d", numChannels);
		return false;
	}
	if (bitsPerSample != 8 && bitsPerSample != 16) {
		warning("loadAIFFFromStream: Only 8 or 16 bits per sample are supported, not %d", bitsPerSample);
		return false;
	}
	if (offset != 0 || blockSize != 0) {
		warning("loadAIFFFromStream: Block-aligned data is not supported");
		return false;
	}

	int64 bytes = (int64)numSampleFrames * numChannels * (bitsPerSample / 8);
	const int64 available = soundOffset <= stream.size() ? (int64)stream.size() - soundOffset : 0;
	if (bytes > available) {
		warning("loadAIFFFromStream: %lld bytes of samples, the file holds %lld", (long long)bytes,
		        (long long)available);
		bytes = available;
	}
	size = (int)bytes;
	rate = (int)sampleRate;
	flags = 0;
	if (bitsPerSample == 16)
		flags |= Bits16;
	if (numChannels == 2)
		flags |= Stereo;

	stream.seek(soundOffset, SEEK_SET);
	return true;
}

AudioStream *makeAIFFStream(Common::SeekableReadStream &stream) {
	int size, rate;
	byte flags;
	if (!loadAIFFFromStream(stream, size, rate, flags))
		return 0;

	byte *data = (byte *)malloc((size_t)size + 1);
	if (!data)
		error("makeAIFFStream: Cannot allocate %d bytes", size);
	size = (int)stream.read(data, size);

	return makeLinearInputStream(data, size, rate, flags | AutoFree, 0, 0);
}

} // End of namespace Audio
