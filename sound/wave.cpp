/*
 * Parses a RIFF WAVE header and turns the sound it describes into an in-memory sample stream.
 * getWavInfo checks the format fields, then walks the chunks up to the data and leaves the stream
 * on its first byte; makeWAVStream relies on that position to read or decode straight away. PCM
 * bytes are taken as they are, while both ADPCM kinds are decoded up front to 16-bit samples.
 */
#include "sound/wave.h"

#include "common/debug.h"
#include "common/stream.h"
#include "sound/adpcm.h"
#include "sound/audiostream.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Audio {

namespace {

enum {
	kWavePCM = 1,
	kWaveMSADPCM = 2,
	kWaveIMAADPCM = 17
};

// Uses up the bytes even on a mismatch, so a caller cannot try a second tag at the same place. A
// short read counts as a mismatch.
bool readTag(Common::SeekableReadStream &stream, const char *tag) {
	char buf[4];
	return stream.read(buf, 4) == 4 && !memcmp(buf, tag, 4);
}

// The decoder's encoding for one of the two ADPCM format types.
ADPCMType adpcmTypeOf(uint16 wavType) {
	// Anything but IMA maps to Microsoft ADPCM, so callers must rule out PCM first.
	return wavType == kWaveIMAADPCM ? ADPCM_MS_IMA : ADPCM_MS;
}

} // End of anonymous namespace

bool getWavInfo(Common::SeekableReadStream &stream, int &size, int &rate, byte &flags, uint16 *wavType,
                int *blockAlign_) {
	const int64 initialPos = stream.pos();

	if (!readTag(stream, "RIFF")) {
		warning("getWavInfo: No 'RIFF' header");
		return false;
	}
	// The RIFF length leaves out the tag and the length field itself, hence the 8: a header at
	// position 0 with length 36 ends at 44.
	const int64 riffEnd = initialPos + (int64)stream.readUint32LE() + 8;

	if (!readTag(stream, "WAVE")) {
		warning("getWavInfo: No 'WAVE' header");
		return false;
	}
	if (!readTag(stream, "fmt ")) {
		warning("getWavInfo: No 'fmt' header");
		return false;
	}
	uint32 fmtLength = stream.readUint32LE();
	// The six fields read below take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
	if (fmtLength < 16) {
		warning("getWavInfo: 'fmt' header is too short");
		return false;
	}

	uint16 type = stream.readUint16LE();
	uint16 numChannels = stream.readUint16LE();
	uint32 samplesPerSec = stream.readUint32LE();
	uint32 avgBytesPerSec = stream.readUint32LE();
	uint16 blockAlign = stream.readUint16LE();
	uint16 bitsPerSample = stream.readUint16LE();
	if (wavType)
		*wavType = type;
	if (blockAlign_)
		*blockAlign_ = blockAlign;

	if (type != kWavePCM && type != kWaveMSADPCM && type != kWaveIMAADPCM) {
		warning("getWavInfo: only PCM, MS ADPCM or IMA ADPCM data is supported (type %d)", type);
		return false;
	}
	if (type != kWaveMSADPCM) {
		// Mismatches are only logged, and parsing goes on with the values as read. For 16-bit
		// stereo the expected block is 2 * 16 / 8 = 4 bytes.
		if ((uint32)blockAlign != (uint32)numChannels * bitsPerSample / 8)
			debug(0, "getWavInfo: blockAlign is invalid");
		if ((uint64)avgBytesPerSec != (uint64)samplesPerSec * blockAlign)
			debug(0, "getWavInfo: avgBytesPerSec is invalid");
	}

	rate = (int)samplesPerSec;
	flags = 0;
	// The ADPCM decoders do not look at the bit count and always give
	// 16-bit samples, so the flags of those types describe that output.
	if (type != kWavePCM && (bitsPerSample == 4 || bitsPerSample == 8 || bitsPerSample == 16))
		flags |= Bits16 | LittleEndian;
	else if (bitsPerSample == 8)
		flags |= Unsigned;
	else if (bitsPerSample == 16)
		flags |= Bits16 | LittleEndian;
	else {
		warning("getWavInfo: unsupported bitsPerSample %d", bitsPerSample);
		return false;
	}

	if (numChannels == 2)
		flags |= Stereo;
	else if (numChannels != 1) {
		warning("getWavInfo: unsupported number of channels %d", numChannels);
		return false;
	}

	// The decoder would stop the program on ADPCM without a block size, and
	// engines hand this block size to it: refuse the file here instead.
	if (type != kWavePCM) {
		if (const char *refusal = missingBlockAlignError(adpcmTypeOf(type), blockAlign)) {
			warning("%s", refusal);
			return false;
		}
	}

	// Format bytes beyond the 16 already read are skipped, 2 of them for a length of 18. The sum
	// is 64-bit, so a huge length cannot wrap round and pass.
	if ((int64)stream.pos() + fmtLength - 16 > (int64)stream.size()) {
		warning("getWavInfo: 'fmt' header runs past the end of the file");
		return false;
	}
	stream.seek(fmtLength - 16, SEEK_CUR);

	for (;;) {
		// A stream that ends or fails before the RIFF data says it does
		// has no data chunk either.
		if ((int64)stream.pos() >= riffEnd || stream.eos() || stream.ioFailed()) {
			warning("getWavInfo: Can't find 'data' chunk");
			return false;
		}
		char name[4];
		if (stream.read(name, 4) != 4) {
			warning("getWavInfo: Can't find 'data' chunk");
			return false;
		}
		uint32 length = stream.readUint32LE();
		if (stream.ioFailed()) {
			warning("getWavInfo: Can't find 'data' chunk");
			return false;
		}
		if (!memcmp(name, "data", 4)) {
			uint32 available = stream.size() - stream.pos();
			if (length > available) {
				warning("getWavInfo: 'data' chunk of %u bytes holds only %u", length, available);
				length = available;
			}
			size = (int)length;
			return true;
		}
		if ((int64)stream.pos() + length > (int64)stream.size()) {
			warning("getWavInfo: Can't find 'data' chunk");
			return false;
		}
		stream.seek(length, SEEK_CUR);
	}
}

AudioStream *makeWAVStream(Common::SeekableReadStream &stream) {
	int size, rate;
	byte flags;
	uint16 type;
	int blockAlign;
	if (!getWavInfo(stream, size, rate, flags, &type, &blockAlign))
		return 0;

	byte *data;
	if (type == kWaveIMAADPCM || type == kWaveMSADPCM) {
		ADPCMInputStream *adpcm =
		    makeADPCMStream(&stream, size, adpcmTypeOf(type), rate, (flags & Stereo) ? 2 : 1, blockAlign);
		// Each ADPCM byte holds two 4-bit samples at most, and each becomes 2 bytes: 100 bytes in
		// need room for 200 samples, or 400 bytes. The extra byte keeps the request above zero for
		// an empty chunk.
		data = (byte *)malloc(4 * (size_t)size + 1);
		if (!data)
			error("makeWAVStream: Cannot allocate %d bytes", 4 * size);
		int samples = adpcm->readSamples((int16 *)data, 2 * size);
		// From here size counts decoded bytes, taken from the samples really delivered.
		size = 2 * samples;
		delete adpcm;
	} else {
		data = (byte *)malloc((size_t)size + 1);
		if (!data)
			error("makeWAVStream: Cannot allocate %d bytes", size);
		size = (int)stream.read(data, size);
	}

	return makeLinearInputStream(data, size, rate, flags | AutoFree, 0, 0);
}

} // End of namespace Audio
