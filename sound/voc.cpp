#include "sound/voc.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"
#include "sound/audiostream.h"

#include <stdlib.h>
#include <string.h>

namespace Audio {

namespace {

enum {
	kVocHeaderSize = 26,
	// Sample data is read in pieces of this size, so that a block claiming
	// more bytes than the file holds costs no more memory than the file.
	kVocReadChunk = 4096
};

// Appends up to len bytes of the stream to buffer (which holds size bytes);
// the buffer grows with the bytes actually read. False when memory runs out.
bool appendSamples(Common::ReadStream &stream, byte *&buffer, int &size, uint32 len) {
	while (len > 0 && !stream.eos()) {
		uint32 want = len < (uint32)kVocReadChunk ? len : (uint32)kVocReadChunk;
		byte *grown = (byte *)realloc(buffer, size + want);
		if (!grown)
			return false;
		buffer = grown;
		uint32 got = stream.read(buffer + size, want);
		size += got;
		len -= want;
		if (got < want)
			break;
	}
	return true;
}

// Reads and drops len bytes.
void skipBytes(Common::ReadStream &stream, uint32 len) {
	byte scratch[256];
	while (len > 0) {
		uint32 want = len < sizeof(scratch) ? len : (uint32)sizeof(scratch);
		if (stream.read(scratch, want) < want)
			return;
		len -= want;
	}
}

bool readHeader(Common::ReadStream &stream, byte *header) {
	byte start[8];
	if (stream.read(start, 8) != 8) {
		warning("loadVOCFromStream: Invalid header");
		return false;
	}
	if (!memcmp(start, "VTLK", 4)) {
		if (stream.read(header, kVocHeaderSize) != kVocHeaderSize) {
			warning("loadVOCFromStream: Invalid header");
			return false;
		}
	} else if (!memcmp(start, "Creative", 8)) {
		memcpy(header, start, 8);
		if (stream.read(header + 8, kVocHeaderSize - 8) != kVocHeaderSize - 8) {
			warning("loadVOCFromStream: Invalid header");
			return false;
		}
	} else {
		warning("loadVOCFromStream: Invalid header");
		return false;
	}

	if (memcmp(header, "Creative Voice File", 19)) {
		warning("loadVOCFromStream: Invalid header");
		return false;
	}
	if (header[19] != 0x1A)
		debug(3, "loadVOCFromStream: Partially invalid header");

	uint16 offset = READ_LE_UINT16(header + 20);
	uint16 version = READ_LE_UINT16(header + 22);
	uint16 code = READ_LE_UINT16(header + 24);
	if (offset != kVocHeaderSize || (version != 0x010A && version != 0x0114 && version != 0x0100) ||
	    code != (uint16)(~version + 0x1234)) {
		warning("loadVOCFromStream: Invalid header");
		return false;
	}
	return true;
}

} // End of anonymous namespace

int getSampleRateFromVOCRate(int vocSR) {
	if (vocSR == 0xa5 || vocSR == 0xa6)
		return 11025;
	if (vocSR == 0xd2 || vocSR == 0xd3)
		return 22050;
	return 1000000 / (256 - vocSR);
}

byte *loadVOCFromStream(Common::ReadStream &stream, int &size, int &rate) {
	size = 0;
	byte header[kVocHeaderSize];
	if (!readHeader(stream, header))
		return 0;

	byte *buffer = 0;
	bool loaded = true;
	// An unknown block kind hands back what was read so far; only data that
	// ran to its end reports the size.
	bool unhandled = false;
	// A sound block whose samples were taken, even none: only without one
	// is the answer null.
	bool soundBlock = false;
	for (;;) {
		byte code = stream.readByte();
		if (code == 0 || stream.eos())
			break;
		uint32 len = stream.readByte();
		len |= stream.readByte() << 8;
		len |= stream.readByte() << 16;

		if (code == 1 || code == 9) {
			int packing;
			if (code == 1) {
				if (len < 2) {
					warning("loadVOCFromStream: Sound block of %u bytes is too short", len);
					break;
				}
				int timeConstant = stream.readByte();
				packing = stream.readByte();
				len -= 2;
				rate = getSampleRateFromVOCRate(timeConstant);
			} else {
				if (len < 6) {
					warning("loadVOCFromStream: Sound block of %u bytes is too short", len);
					break;
				}
				rate = (int)stream.readUint32LE();
				int bits = stream.readByte();
				int channels = stream.readByte();
				if (bits != 8 || channels != 1) {
					warning("Unsupported VOC file format (%d bits per sample, %d channels)", bits, channels);
					// The rest of the block is skipped so that the next
					// block type is read from where the block ends.
					skipBytes(stream, len - 6);
					continue;
				}
				if (len < 12) {
					warning("loadVOCFromStream: Sound block of %u bytes is too short", len);
					break;
				}
				packing = stream.readUint16LE();
				stream.readUint32LE();
				len -= 12;
			}
			debug(9, "VOC Data Block: %d, %d, %d", rate, packing, (int)len);
			if (packing != 0) {
				warning("VOC file packing %d unsupported", packing);
				skipBytes(stream, len);
				continue;
			}
			soundBlock = true;
			if (!appendSamples(stream, buffer, size, len)) {
				warning("loadVOCFromStream: Out of memory");
				loaded = false;
				break;
			}
		} else if (code == 6) {
			if (len != 2) {
				warning("loadVOCFromStream: Repeat block of %u bytes", len);
				break;
			}
			stream.readUint16LE();
		} else if (code == 7) {
			if (len != 0) {
				warning("loadVOCFromStream: Repeat end block of %u bytes", len);
				break;
			}
		} else {
			warning("Unhandled code in VOC file : %d", code);
			unhandled = true;
			break;
		}
	}
	if (!unhandled)
		debug(4, "VOC Data Size : %d", size);

	if (!loaded) {
		free(buffer);
		size = 0;
		return 0;
	}
	if (!soundBlock) {
		free(buffer);
		size = 0;
		return 0;
	}
	// An empty sound block still gives a buffer, of no bytes.
	if (!buffer)
		buffer = (byte *)malloc(1);
	return buffer;
}

AudioStream *makeVOCStream(Common::ReadStream &stream) {
	int size, rate;
	byte *data = loadVOCFromStream(stream, size, rate);
	if (!data)
		return 0;
	return makeLinearInputStream(data, size, rate, Unsigned | AutoFree, 0, 0);
}

} // End of namespace Audio
