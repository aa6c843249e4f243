#include "engines/sky/rnc.h"

#include "common/endian.h"

#include <string.h>

namespace Sky {

namespace {

const uint32 kSignature = 0x524E4301;  // "RNC" and method 1

struct StreamHeader {
	uint32 unpackedLength;
	uint32 packedLength;
	uint16 unpackedCrc;
	uint16 packedCrc;
	uint8 leeway;
	uint8 blockCount;
};

StreamHeader readHeader(const byte *input) {
	StreamHeader h;
	h.unpackedLength = READ_BE_UINT32(input + 4);
	h.packedLength = READ_BE_UINT32(input + 8);
	h.unpackedCrc = READ_BE_UINT16(input + 12);
	h.packedCrc = READ_BE_UINT16(input + 14);
	h.leeway = input[16];
	h.blockCount = input[17];
	return h;
}

} // End of anonymous namespace

RncDecoder::RncDecoder()
	: _bitLow(0), _bitHigh(0), _bitsLeft(0), _src(0), _dst(0), _packed(0), _packedSize(0) {
	for (uint i = 0; i < 256; i++) {
		uint16 value = (uint16)i;
		for (int bit = 0; bit < 8; bit++)
			value = (value & 1) ? (uint16)((value >> 1) ^ 0xA001) : (uint16)(value >> 1);
		_crcTable[i] = value;
	}
	memset(_literalTable, 0, sizeof(_literalTable));
	memset(_distanceTable, 0, sizeof(_distanceTable));
	memset(_lengthTable, 0, sizeof(_lengthTable));
}

uint16 RncDecoder::blockCrc(const byte *data, uint32 size) const {
	uint16 crc = 0;
	for (uint32 i = 0; i < size; i++)
		crc = _crcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
	return crc;
}

// Bytes beyond the packed data read as zeros: the bit window runs up to
// four bytes ahead of what a well-formed stream uses.
uint16 RncDecoder::wordAt(uint32 pos) const {
	const uint16 low = pos < _packedSize ? _packed[pos] : 0;
	const uint16 high = pos + 1 < _packedSize ? _packed[pos + 1] : 0;
	return (uint16)(low | high << 8);
}

uint16 RncDecoder::readBits(uint8 count) {
	const uint16 result = (uint16)(_bitLow & ((1u << count) - 1));
	int c = (int)_bitsLeft - count;
	if (c < 0) {
		_bitLow = (uint16)((_bitLow >> _bitsLeft) | ((uint32)_bitHigh << (16 - _bitsLeft)));
		_src += 2;
		_bitHigh = wordAt(_src);
		count -= _bitsLeft;
		c = 16 - count;
	}
	_bitLow = (uint16)(((uint32)_bitHigh << (16 - count)) | (_bitLow >> count));
	_bitHigh = (uint16)(_bitHigh >> count);
	_bitsLeft = (uint8)c;
	return result;
}

bool RncDecoder::readTable(HuffmanTable &table) {
	const uint16 symbols = readBits(5);
	if (symbols == 0)
		return true;
	// Up to 31 symbols are listed, but only those with a code take one of
	// the table's entries.
	uint8 lengths[32];
	for (uint16 s = 0; s < symbols; s++)
		lengths[s] = (uint8)readBits(4);

	uint16 code = 0;
	uint entry = 0;
	for (uint8 length = 1; length <= 16; length++) {
		for (uint16 s = 0; s < symbols; s++) {
			if (lengths[s] != length)
				continue;
			if (entry >= kTableEntries)
				return false;
			const uint16 topBits = (uint16)(code >> (16 - length));
			uint16 reversed = 0;
			for (uint8 b = 0; b < length; b++)
				reversed |= (uint16)(((topBits >> b) & 1) << (length - 1 - b));
			table[entry].mask = (uint16)((1u << length) - 1);
			table[entry].code = reversed;
			table[entry].value = (uint8)s;
			table[entry].bitLength = length;
			entry++;
			code = (uint16)(code + (1u << (16 - length)));
		}
	}
	return true;
}

bool RncDecoder::readValue(const HuffmanTable &table, uint16 &value) {
	for (uint i = 0; i < kTableEntries; i++) {
		const HuffmanEntry &e = table[i];
		if (e.bitLength == 0 || (_bitLow & e.mask) != e.code)
			continue;
		readBits(e.bitLength);
		value = e.value;
		if (value >= 2)
			value = (uint16)((1u << (value - 1)) | readBits((uint8)(value - 1)));
		return true;
	}
	return false;
}

// After a literal run the window restarts at the new source position and
// keeps the bits of the old one that were not read yet.
void RncDecoder::reloadWindow() {
	const uint8 k = _bitsLeft;
	const uint16 w0 = wordAt(_src);
	const uint16 w1 = wordAt(_src + 2);
	if (k == 0) {
		_bitLow = w0;
		_bitHigh = w1;
		return;
	}
	_bitLow = (uint16)((w0 << k) | (_bitLow & ((1u << k) - 1)));
	_bitHigh = (uint16)((w1 << k) | (w0 >> (16 - k)));
}

bool RncDecoder::isPacked(const byte *input, uint32 inputSize) {
	return inputSize >= kHeaderSize && READ_BE_UINT32(input) == kSignature;
}

int32 RncDecoder::unpackM1(const byte *input, uint32 inputSize, byte *output, uint32 outputSize) {
	_bitLow = _bitHigh = 0;
	_bitsLeft = 0;
	if (!isPacked(input, inputSize))
		return kNotPacked;

	const StreamHeader header = readHeader(input);
	if (header.packedLength > inputSize - kHeaderSize ||
	    blockCrc(input + kHeaderSize, header.packedLength) != header.packedCrc)
		return kPackedCrcError;
	if (header.unpackedLength > outputSize)
		return kUnpackedCrcError;

	_packed = input + kHeaderSize;
	_packedSize = header.packedLength;
	// Unpacking in place: packed data that ends inside the reach of the
	// output (its length and the leeway) is first moved to end there, so
	// that the output never overtakes what is still to be read.
	const uint64 reach = (uint64)header.unpackedLength + header.leeway;
	const uintptr_t packedEnd = (uintptr_t)(_packed + _packedSize), outputStart = (uintptr_t)output;
	if (packedEnd > outputStart && packedEnd - outputStart < reach) {
		if (reach > outputSize || reach < _packedSize)
			return kUnpackedCrcError;
		byte *moved = output + (uint32)reach - _packedSize;
		memmove(moved, _packed, _packedSize);
		_packed = moved;
	}
	_src = 0;
	_dst = 0;
	_bitsLeft = 0;
	_bitLow = wordAt(0);
	readBits(2);

	const uint32 end = header.unpackedLength;
	uint8 blocks = header.blockCount;
	do {
		if (!readTable(_literalTable) || !readTable(_distanceTable) || !readTable(_lengthTable))
			return kUnpackedCrcError;
		uint16 passes = readBits(16);
		do {
			uint16 run;
			if (!readValue(_literalTable, run))
				return kUnpackedCrcError;
			if (run > 0) {
				if (run > end - _dst || run > _packedSize - (_src < _packedSize ? _src : _packedSize))
					return kUnpackedCrcError;
				memmove(output + _dst, _packed + _src, run);
				_dst += run;
				_src += run;
				reloadWindow();
			}
			if (passes != 1) {
				uint16 distance, length;
				if (!readValue(_distanceTable, distance) || !readValue(_lengthTable, length))
					return kUnpackedCrcError;
				const uint32 from = (uint32)distance + 1, count = (uint32)length + 2;
				if (from > _dst || count > end - _dst)
					return kUnpackedCrcError;
				// One byte at a time: a reference may read what it has just
				// written, which repeats short patterns.
				byte *d = output + _dst;
				const byte *s = d - from;
				for (uint32 i = 0; i < count; i++)
					d[i] = s[i];
				_dst += count;
			}
		} while (--passes != 0);
	} while (--blocks != 0);

	if (blockCrc(output, end) != header.unpackedCrc)
		return kUnpackedCrcError;
	return (int32)end;
}

} // End of namespace Sky
