#ifndef KLERM_SMUSH_CODEC37_H
#define KLERM_SMUSH_CODEC37_H

#include "common/types.h"

namespace Klerm {

// Frames of 4x4 blocks that copy the previous frame moved by a vector of
// one of three sets, fill themselves or take literal pixels; two frame
// buffers alternate. Made for one frame size, kept for the whole movie.
//
// The data comes from the game's files: reads past its end give zeros,
// and every write and motion read stays inside the decoder's buffer.
class Codec37Decoder {
public:
	Codec37Decoder();
	~Codec37Decoder();

	void init(int width, int height);
	void deinit();
	// One frame from its codec header at src into dst (width x height).
	void decode(byte *dst, const byte *src, uint32 srcSize);
	int32 frameSize() const { return _frameSize; }

private:
	void makeTable(int pitch, int index);
	void proc1(byte *dst, int32 mvOffset, int bw, int bh, int pitch);
	void proc3And4(byte *dst, int32 mvOffset, int bw, int bh, int pitch, bool fillCodes, bool skipCode);
	// A block moved from the previous frame, bounded to the allocation.
	void motionCopy(byte *dst, int32 offset, int pitch);
	// blocks blocks side by side, each as motionCopy with no vector.
	void copyUnmoved(byte *dst, int blocks, int pitch);

	// The compressed data being read: zeros past its end.
	byte next() { return _srcPos < _srcSize ? _src[_srcPos++] : 0; }

	int32 _deltaSize;
	byte *_deltaBufs[2];
	byte *_deltaBuf;
	int16 *_offsetTable;
	int _curtable;
	uint16 _prevSeqNb;
	int _tableLastPitch;
	int _tableLastIndex;
	int32 _frameSize;
	int _width, _height;

	const byte *_src;
	uint32 _srcSize;
	uint32 _srcPos;
	int32 _mvDelta;
};

} // End of namespace Klerm

#endif
