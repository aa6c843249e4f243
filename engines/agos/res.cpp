#include "engines/agos/agos.h"

#include "common/endian.h"

#include <string.h>

namespace AGOS {

namespace {

// Reads the packed stream from its end towards its start. The first word's
// highest set bit only marks where its data bits end; later words are data
// throughout.
class BackwardBitReader {
public:
	BackwardBitReader(const byte *src, uint32 firstWordPos)
		: _src(src), _pos(firstWordPos), _buffer(READ_BE_UINT32(src + firstWordPos)), _failed(false) {}

	bool failed() const { return _failed; }

	uint32 nextBit() {
		uint32 bit = _buffer & 1;
		_buffer >>= 1;
		if (_buffer == 0) {
			// That was the marker: the data go on in the word before.
			if (_pos < 4) {
				_failed = true;
				return 0;
			}
			_pos -= 4;
			const uint32 word = READ_BE_UINT32(_src + _pos);
			bit = word & 1;
			_buffer = (word >> 1) | 0x80000000;
		}
		return bit;
	}

	uint32 nextBits(int count) {
		uint32 value = 0;
		while (count--)
			value = (value << 1) | nextBit();
		return value;
	}

private:
	const byte *_src;
	uint32 _pos;
	uint32 _buffer;
	bool _failed;
};

// How each code of the packer copies: literal bytes, or a run from an
// offset of that many bits.
struct CrunchCode {
	int countBits;
	uint32 countBase;
	int offsetBits;
};

const CrunchCode kShortLiterals = { 3, 1, 0 };
const CrunchCode kShortCopy = { 0, 2, 8 };
const CrunchCode kLongCodes[4] = {
	{ 0, 3, 9 },
	{ 0, 4, 10 },
	{ 8, 1, 12 },
	{ 8, 9, 0 }
};

} // End of anonymous namespace

uint32 crunchedUnpackedSize(const byte *src, uint32 srcSize) {
	if (!src || srcSize < 8)
		return 0;
	return READ_BE_UINT32(src + srcSize - 4);
}

bool unpackCrunched(const byte *src, byte *dst, uint32 srcSize) {
	if (!src || srcSize < 8)
		return false;
	const uint32 size = crunchedUnpackedSize(src, srcSize);
	byte *const end = dst + size;
	byte *out = end;
	BackwardBitReader bits(src, srcSize - 8);
	while (out > dst) {
		const CrunchCode *code;
		if (bits.nextBit() == 0)
			code = bits.nextBit() == 0 ? &kShortLiterals : &kShortCopy;
		else
			code = &kLongCodes[bits.nextBits(2)];
		const uint32 count = code->countBase + (code->countBits ? bits.nextBits(code->countBits) : 0);
		if (bits.failed() || count > (uint32)(out - dst))
			return false;
		if (code->offsetBits == 0) {
			for (uint32 i = 0; i < count; i++)
				*--out = (byte)bits.nextBits(8);
		} else {
			const uint32 offset = bits.nextBits(code->offsetBits);
			const uint64 writePos = (uint64)(out - dst) - 1;
			if (writePos + offset >= size)
				return false;
			for (uint32 i = 0; i < count; i++) {
				--out;
				*out = out[offset];
			}
		}
		if (bits.failed())
			return false;
	}
	return true;
}

void decodeIconPlanes(byte *dst, const byte *src, uint32 srcSize, int pitch, byte baseColour, bool isPacked) {
	byte planes[kIconPlanarBytes];
	memset(planes, 0, sizeof(planes));
	if (isPacked) {
		uint32 in = 0, produced = 0;
		while (produced < kIconPlanarBytes && in < srcSize) {
			const byte control = src[in++];
			if (control < 0x80) {
				for (int group = 0; group <= control && produced < kIconPlanarBytes; group++) {
					for (int b = 0; b < 3 && produced < kIconPlanarBytes && in < srcSize; b++)
						planes[produced++] = src[in++];
				}
			} else {
				if (in + 3 > srcSize)
					break;
				for (int n = 0; n < 257 - control && produced < kIconPlanarBytes; n++) {
					for (int b = 0; b < 3 && produced < kIconPlanarBytes; b++)
						planes[produced++] = src[in + b];
				}
				in += 3;
			}
		}
	} else {
		memcpy(planes, src, srcSize < (uint32)kIconPlanarBytes ? srcSize : (uint32)kIconPlanarBytes);
	}
	for (int row = 0; row < kIconSize; row++) {
		for (int x = 0; x < kIconSize; x++) {
			const int byteIndex = 3 * row + x / 8;
			const int mask = 0x80 >> (x % 8);
			byte colour = 0;
			for (int plane = 0; plane < 4; plane++) {
				if (planes[plane * kIconPlaneBytes + byteIndex] & mask)
					colour |= 1 << plane;
			}
			if (colour)
				dst[row * pitch + x] = baseColour | colour;
		}
	}
}

void decodeNibbleIcon(byte *dst, const byte *src, uint32 srcSize, int width, int height, byte baseColour, int pitch) {
	if (width <= 0 || height <= 0)
		return;
	int column = 0, uses = 0;
	uint32 in = 0;
	while (in < srcSize) {
		const byte control = src[in++];
		const bool literal = control < 0x80;
		const int count = literal ? control + 1 : 257 - control;
		byte repeated = 0;
		if (!literal) {
			if (in >= srcSize)
				return;
			repeated = src[in++];
		}
		for (int n = 0; n < count; n++) {
			byte data = repeated;
			if (literal) {
				if (in >= srcSize)
					return;
				data = src[in++];
			}
			byte *p = dst + (2 * uses) * pitch + column;
			if (data >> 4)
				p[0] = baseColour | (data >> 4);
			if (data & 15)
				p[pitch] = baseColour | (data & 15);
			if (++uses == height) {
				uses = 0;
				if (++column == width)
					return;
			}
		}
	}
}

} // End of namespace AGOS
