#ifndef KLERM_SMUSH_CODEC47_H
#define KLERM_SMUSH_CODEC47_H

#include "common/types.h"

namespace Klerm {

// Frames of 8x8 blocks over three buffers (two frames back, the previous
// one and the current one): motion copies, copies from the older frame,
// fills, two-colour shapes, and splits into 4x4 and 2x2 blocks.
//
// The data comes from the game's files: reads past its end give zeros,
// motion that would read outside the buffers leaves the block as it was,
// and sizes that are no multiple of 8 decode into rounded-up buffers.
class Codec47Decoder {
public:
	Codec47Decoder(int width, int height);
	~Codec47Decoder();

	bool decode(byte *dst, const byte *src, uint32 srcSize);
	int32 frameSize() const { return _frameSize; }

private:
	void makeTables(int pitch);
	void level(byte *dst, int size);
	// A block of size from the reference buffer at offset, when all of it
	// lies in the allocation.
	void copyBlock(byte *dst, int32 offset, int size);
	void fillBlock(byte *dst, byte value, int size);
	byte next() { return _srcPos < _srcSize ? _src[_srcPos++] : 0; }

	int32 _bufferSize;
	byte *_deltaBufs[2];
	byte *_deltaBuf;
	byte *_curBuf;
	int32 _prevSeqNb;
	int _lastTableWidth;
	const byte *_src;
	uint32 _srcSize;
	uint32 _srcPos;
	const byte *_paramPtr;
	int _pitch;
	int32 _offset1, _offset2;
	int16 _table[256];
	// The pixel offsets of every 8x8 and 4x4 shape for the motion table's
	// pitch: 64 and 16 an entry.
	uint16 *_shapeOffsets8;
	uint16 *_shapeOffsets4;
	int32 _frameSize;
	int _width, _height;
	// Each buffer's bytes: the frame's rows rounded up to whole blocks.
	int32 _perBuffer;
};

} // End of namespace Klerm

#endif
