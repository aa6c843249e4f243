#ifndef ENGINES_SKY_RNC_H
#define ENGINES_SKY_RNC_H

#include "common/types.h"

namespace Sky {

// Unpacks RNC method 1 streams (the packed files of the data disk) from
// memory into memory. The stream is untrusted: every read stays inside the
// input, every write inside the output, and a stream that asks for more is
// reported as a failure of the unpacked data.
class RncDecoder {
public:
	enum {
		kNotPacked = 0,
		kPackedCrcError = -1,
		kUnpackedCrcError = -2,
		kHeaderSize = 18
	};

	RncDecoder();

	// input: the stream with its 18-byte header; output: outputSize bytes.
	// The stream may lie inside the output (unpacking in place): it is
	// moved to end at the unpacked length plus the header's leeway, which
	// the output must hold. Returns kNotPacked (nothing written),
	// kPackedCrcError (nothing written), kUnpackedCrcError (the unpacked
	// data is wrong, or the stream is damaged or larger than the output),
	// or the unpacked length.
	int32 unpackM1(const byte *input, uint32 inputSize, byte *output, uint32 outputSize);
	// False where unpackM1 would give kNotPacked: no signed stream.
	static bool isPacked(const byte *input, uint32 inputSize);

	uint16 blockCrc(const byte *data, uint32 size) const;

private:
	struct HuffmanEntry {
		uint16 mask;
		uint16 code;
		uint8 value;
		uint8 bitLength;
	};
	enum { kTableEntries = 16 };
	typedef HuffmanEntry HuffmanTable[kTableEntries];

	uint16 readBits(uint8 count);
	uint16 wordAt(uint32 pos) const;
	bool readTable(HuffmanTable &table);
	bool readValue(const HuffmanTable &table, uint16 &value);
	void reloadWindow();

	HuffmanTable _literalTable;
	HuffmanTable _distanceTable;
	HuffmanTable _lengthTable;
	uint16 _crcTable[256];

	uint16 _bitLow;
	uint16 _bitHigh;
	uint8 _bitsLeft;
	// Positions in the packed data (behind the header) and in the output.
	uint32 _src;
	uint32 _dst;
	const byte *_packed;
	uint32 _packedSize;
};

} // End of namespace Sky

#endif
