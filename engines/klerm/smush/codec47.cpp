#include "engines/klerm/smush/codec47.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/bomp.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// The motion vectors of codec 47: 256 (dx, dy) pairs.
const int8 kMotionVectors[256][2] = {
	{0, 0}, {-1, -43}, {6, -43}, {-9, -42}, {13, -41}, {-16, -40}, {19, -39}, {-23, -36},
	{26, -34}, {-2, -33}, {4, -33}, {-29, -32}, {-9, -32}, {11, -31}, {-16, -29}, {32, -29},
	{18, -28}, {-34, -26}, {-22, -25}, {-1, -25}, {3, -25}, {-7, -24}, {8, -24}, {24, -23},
	{36, -23}, {-12, -22}, {13, -21}, {-38, -20}, {0, -20}, {-27, -19}, {-4, -19}, {4, -19},
	{-17, -18}, {-8, -17}, {8, -17}, {18, -17}, {28, -17}, {39, -17}, {-12, -15}, {12, -15},
	{-21, -14}, {-1, -14}, {1, -14}, {-41, -13}, {-5, -13}, {5, -13}, {21, -13}, {-31, -12},
	{-15, -11}, {-8, -11}, {8, -11}, {15, -11}, {-2, -10}, {1, -10}, {31, -10}, {-23, -9},
	{-11, -9}, {-5, -9}, {4, -9}, {11, -9}, {42, -9}, {6, -8}, {24, -8}, {-18, -7},
	{-7, -7}, {-3, -7}, {-1, -7}, {2, -7}, {18, -7}, {-43, -6}, {-13, -6}, {-4, -6},
	{4, -6}, {8, -6}, {-33, -5}, {-9, -5}, {-2, -5}, {0, -5}, {2, -5}, {5, -5},
	{13, -5}, {-25, -4}, {-6, -4}, {-3, -4}, {3, -4}, {9, -4}, {-19, -3}, {-7, -3},
	{-4, -3}, {-2, -3}, {-1, -3}, {0, -3}, {1, -3}, {2, -3}, {4, -3}, {6, -3},
	{33, -3}, {-14, -2}, {-10, -2}, {-5, -2}, {-3, -2}, {-2, -2}, {-1, -2}, {0, -2},
	{1, -2}, {2, -2}, {3, -2}, {5, -2}, {7, -2}, {14, -2}, {19, -2}, {25, -2},
	{43, -2}, {-7, -1}, {-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1},
	{3, -1}, {10, -1}, {-5, 0}, {-3, 0}, {-2, 0}, {-1, 0}, {1, 0}, {2, 0},
	{3, 0}, {5, 0}, {7, 0}, {-10, 1}, {-7, 1}, {-3, 1}, {-2, 1}, {-1, 1},
	{0, 1}, {1, 1}, {2, 1}, {3, 1}, {-43, 2}, {-25, 2}, {-19, 2}, {-14, 2},
	{-5, 2}, {-3, 2}, {-2, 2}, {-1, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 2},
	{5, 2}, {7, 2}, {10, 2}, {14, 2}, {-33, 3}, {-6, 3}, {-4, 3}, {-2, 3},
	{-1, 3}, {0, 3}, {1, 3}, {2, 3}, {4, 3}, {19, 3}, {-9, 4}, {-3, 4},
	{3, 4}, {7, 4}, {25, 4}, {-13, 5}, {-5, 5}, {-2, 5}, {0, 5}, {2, 5},
	{5, 5}, {9, 5}, {33, 5}, {-8, 6}, {-4, 6}, {4, 6}, {13, 6}, {43, 6},
	{-18, 7}, {-2, 7}, {0, 7}, {2, 7}, {7, 7}, {18, 7}, {-24, 8}, {-6, 8},
	{-42, 9}, {-11, 9}, {-4, 9}, {5, 9}, {11, 9}, {23, 9}, {-31, 10}, {-1, 10},
	{2, 10}, {-15, 11}, {-8, 11}, {8, 11}, {15, 11}, {31, 12}, {-21, 13}, {-5, 13},
	{5, 13}, {41, 13}, {-1, 14}, {1, 14}, {21, 14}, {-12, 15}, {12, 15}, {-39, 17},
	{-28, 17}, {-18, 17}, {-8, 17}, {8, 17}, {17, 18}, {-4, 19}, {0, 19}, {4, 19},
	{27, 19}, {38, 20}, {-13, 21}, {12, 22}, {-36, 23}, {-24, 23}, {-8, 24}, {7, 24},
	{-3, 25}, {1, 25}, {22, 25}, {34, 26}, {-18, 28}, {-32, 29}, {16, 29}, {-11, 31},
	{9, 32}, {29, 32}, {-4, 33}, {2, 33}, {-26, 34}, {23, 36}, {-19, 39}, {16, 40},
	{-13, 41}, {9, 42}, {-6, 43}, {1, 43}, {0, 0}, {0, 0}, {0, 0}, {0, 2},
};

// The border points the shapes' lines run between.
const int8 kPoints4[16][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {2, 3},
                              {1, 3}, {0, 3}, {0, 2}, {0, 1}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};
const int8 kPoints8[16][2] = {{0, 0}, {2, 0}, {5, 0}, {7, 0}, {7, 1}, {7, 3}, {7, 4}, {7, 6},
                              {7, 7}, {5, 7}, {2, 7}, {0, 7}, {0, 6}, {0, 4}, {0, 3}, {0, 1}};

const int kHeaderSize = 26;
const uint32 kSkippedTable = 32896;

// The block codes.
const byte kFirstFillCode = 248;
const byte kOlderFrameCode = 252;
const byte kShapeCode = 253;
const byte kFillCode = 254;

enum Edge { kTop, kBottom, kLeft, kRight, kInside };

Edge edgeOf(int x, int y, int n) {
	if (y == 0)
		return kTop;
	if (y == n - 1)
		return kBottom;
	if (x == 0)
		return kLeft;
	if (x == n - 1)
		return kRight;
	return kInside;
}

// A two-colour shape of a block n pixels wide: the pixels on the line
// between two border points and on one side of it take colour A, the
// others colour B. Each lists its pixels as y * n + x, from the last up.
struct Shape {
	byte indexA[64];
	byte indexB[64];
	byte countA;
	byte countB;
};

const int kShapes = 256;

void makeShapes(int n, const int8 (*points)[2], Shape *table) {
	if (n != 4 && n != 8)
		error("Codec47Decoder::makeTablesInterpolation: unknown param %d", n);
	for (int e = 0; e < kShapes; e++)
		table[e].countA = table[e].countB = 0;
	for (int i = 0; i < 16; i++) {
		const int x1 = points[i][0], y1 = points[i][1];
		const Edge e1 = edgeOf(x1, y1, n);
		for (int j = 0; j < 16; j++) {
			const int x2 = points[j][0], y2 = points[j][1];
			const Edge e2 = edgeOf(x2, y2, n);
			bool mask[64];
			memset(mask, 0, sizeof(mask));
			const int m = MAX(ABS(x2 - x1), ABS(y2 - y1));
			for (int s = 0; s <= m; s++) {
				int x = x1, y = y1;
				if (m > 0) {
					x = (m * x2 + s * (x1 - x2) + m / 2) / m;
					y = (m * y2 + s * (y1 - y2) + m / 2) / m;
				}
				mask[y * n + x] = true;
				if ((e1 == kLeft && e2 == kRight) || (e2 == kLeft && e1 == kRight) || (e1 == kTop && e2 != kBottom) ||
				    (e2 == kTop && e1 != kBottom)) {
					for (int k = 0; k <= y; k++)
						mask[k * n + x] = true;
				} else if ((e1 == kBottom && e2 != kTop) || (e2 == kBottom && e1 != kTop)) {
					for (int k = y; k < n; k++)
						mask[k * n + x] = true;
				} else if ((e1 == kLeft && e2 != kRight) || (e2 == kLeft && e1 != kRight)) {
					for (int k = 0; k <= x; k++)
						mask[y * n + k] = true;
				} else if ((e1 == kTop && e2 == kBottom) || (e2 == kTop && e1 == kBottom) ||
				           (e1 == kRight && e2 != kLeft) || (e2 == kRight && e1 != kLeft)) {
					for (int k = x; k < n; k++)
						mask[y * n + k] = true;
				}
			}
			Shape &shape = table[16 * i + j];
			for (int idx = n * n - 1; idx >= 0; idx--) {
				if (mask[idx])
					shape.indexA[shape.countA++] = (byte)idx;
				else
					shape.indexB[shape.countB++] = (byte)idx;
			}
		}
	}
}

// The shapes of the 4x4 and the 8x8 blocks. They depend on nothing but the
// block size, so every decoder shares one set, made at the first use.
struct ShapeTables {
	Shape small[kShapes];
	Shape big[kShapes];
	ShapeTables() {
		makeShapes(4, kPoints4, small);
		makeShapes(8, kPoints8, big);
	}
};

const ShapeTables &shapeTables() {
	static const ShapeTables tables;
	return tables;
}

// Where a shape's pixel lies in a buffer of the pitch, in 16 bits as the
// decoder's offset tables hold it: a frame too wide for them wraps as it
// always did.
inline uint16 shapeOffset(byte index, int shift, int pitch) {
	return (uint16)((index >> shift) * pitch + (index & ((1 << shift) - 1)));
}

// A shape's offsets for one pitch: those of colour A, then those of B.
void makeShapeOffsets(const Shape *table, int n, int shift, int pitch, uint16 *offsets) {
	for (int e = 0; e < kShapes; e++) {
		uint16 *o = offsets + e * n * n;
		const Shape &shape = table[e];
		for (int k = 0; k < shape.countA; k++)
			*o++ = shapeOffset(shape.indexA[k], shift, pitch);
		for (int k = 0; k < shape.countB; k++)
			*o++ = shapeOffset(shape.indexB[k], shift, pitch);
	}
}

} // End of anonymous namespace

Codec47Decoder::Codec47Decoder(int width, int height)
    : _prevSeqNb(-1), _lastTableWidth(-1), _src(0), _srcSize(0), _srcPos(0), _paramPtr(0), _pitch(0), _offset1(0),
      _offset2(0), _frameSize(width * height), _width(width), _height(height) {
	// The three buffers lie end to end, so a block moved past a buffer's edge
	// reads its neighbour. Only sizes that are no multiple of 8 get room for the
	// block walk's drift past the frame.
	const int rows = (height + 7) / 8, columns = (width + 7) / 8;
	const bool wholeBlocks = width % 8 == 0 && height % 8 == 0;
	_perBuffer = wholeBlocks ? width * height : rows * (columns * 8 + 7 * width) + 8;
	_bufferSize = _perBuffer * 3;
	_deltaBuf = (byte *)calloc(_bufferSize, 1);
	_deltaBufs[0] = _deltaBuf;
	_deltaBufs[1] = _deltaBuf + _perBuffer;
	_curBuf = _deltaBuf + _perBuffer * 2;
	memset(_table, 0, sizeof(_table));
	_shapeOffsets8 = new uint16[kShapes * 64];
	_shapeOffsets4 = new uint16[kShapes * 16];
}

Codec47Decoder::~Codec47Decoder() {
	_lastTableWidth = -1;
	delete[] _shapeOffsets8;
	delete[] _shapeOffsets4;
	_shapeOffsets8 = _shapeOffsets4 = 0;
	free(_deltaBuf);
	_deltaBuf = _curBuf = 0;
	_deltaBufs[0] = _deltaBufs[1] = 0;
	_bufferSize = 0;
}

void Codec47Decoder::makeTables(int pitch) {
	if (_lastTableWidth == pitch)
		return;
	_lastTableWidth = pitch;
	for (int k = 0; k < 256; k++)
		_table[k] = (int16)(kMotionVectors[k][0] + kMotionVectors[k][1] * pitch);
	const ShapeTables &tables = shapeTables();
	makeShapeOffsets(tables.big, 8, 3, pitch, _shapeOffsets8);
	makeShapeOffsets(tables.small, 4, 2, pitch, _shapeOffsets4);
}

void Codec47Decoder::copyBlock(byte *dst, int32 offset, int size) {
	const byte *from = dst + offset;
	if (from < _deltaBuf || from + (size - 1) * _pitch + size > _deltaBuf + _bufferSize)
		return;
	// The rows of a block of each size are copied by a move of that fixed
	// size; the pitch is a positive width.
	const size_t pitch = (size_t)_pitch;
	switch (size) {
	case 8:
		for (int r = 0; r < 8; r++, dst += pitch, from += pitch)
			memmove(dst, from, 8);
		break;
	case 4:
		for (int r = 0; r < 4; r++, dst += pitch, from += pitch)
			memmove(dst, from, 4);
		break;
	default:
		for (int r = 0; r < size; r++, dst += pitch, from += pitch)
			memmove(dst, from, size);
		break;
	}
}

void Codec47Decoder::fillBlock(byte *dst, byte value, int size) {
	const size_t pitch = (size_t)_pitch;
	if (size != 8) {
		for (int r = 0; r < size; r++, dst += pitch)
			memset(dst, value, size);
		return;
	}
	// Most fills are of whole 8x8 blocks: a row is one 8-byte store.
	const uint64 row = 0x0101010101010101ULL * value;
	for (int r = 0; r < 8; r++, dst += pitch)
		memcpy(dst, &row, 8);
}

void Codec47Decoder::level(byte *dst, int size) {
	const byte code = next();
	if (code < kFirstFillCode) {
		copyBlock(dst, _offset1 + _table[code], size);
	} else if (code < kOlderFrameCode) {
		fillBlock(dst, _paramPtr[code - kFirstFillCode], size);
	} else if (code == kOlderFrameCode) {
		copyBlock(dst, _offset2, size);
	} else if (code == kShapeCode) {
		if (size == 2) {
			fillBlock(dst, _paramPtr[5], size);
			return;
		}
		const ShapeTables &tables = shapeTables();
		const byte entry = next();
		const Shape &shape = (size == 8 ? tables.big : tables.small)[entry];
		const uint16 *o = size == 8 ? _shapeOffsets8 + entry * 64 : _shapeOffsets4 + entry * 16;
		const byte colorA = next();
		const byte colorB = next();
		for (int k = 0; k < shape.countA; k++)
			dst[*o++] = colorA;
		for (int k = 0; k < shape.countB; k++)
			dst[*o++] = colorB;
	} else if (code == kFillCode) {
		fillBlock(dst, next(), size);
	} else if (size == 2) {
		dst[0] = next();
		dst[1] = next();
		dst[_pitch] = next();
		dst[_pitch + 1] = next();
	} else {
		const int half = size / 2;
		level(dst, half);
		level(dst + half, half);
		level(dst + half * _pitch, half);
		level(dst + half * _pitch + half, half);
	}
}

bool Codec47Decoder::decode(byte *dst, const byte *src, uint32 srcSize) {
	if (!_deltaBuf || srcSize < (uint32)kHeaderSize) {
		if (_deltaBuf && dst)
			memcpy(dst, _curBuf, _frameSize);
		return true;
	}
	_offset1 = (int32)(_deltaBufs[1] - _curBuf);
	_offset2 = (int32)(_deltaBufs[0] - _curBuf);
	const int32 seqNb = READ_LE_UINT16(src);
	const byte subCodec = src[2];
	const byte rotation = src[3];
	const byte flags = src[4];
	const uint32 decodedSize = READ_LE_UINT32(src + 14);
	_paramPtr = src + 8;
	// The motion table is built for the first frame of any number.
	makeTables(_width);
	if (seqNb == 0) {
		memset(_deltaBufs[0], src[12], _frameSize);
		memset(_deltaBufs[1], src[13], _frameSize);
		_prevSeqNb = -1;
	}
	uint32 start = kHeaderSize;
	if (flags & 1)
		start += kSkippedTable;
	_src = src + MIN(start, srcSize);
	_srcSize = srcSize - MIN(start, srcSize);
	_srcPos = 0;
	_pitch = _width;

	switch (subCodec) {
	case 0:
		memcpy(_curBuf, _src, MIN<uint32>(_srcSize, (uint32)_frameSize));
		break;
	case 1:
		error("codec47: not implemented decode1 proc");
		break;
	case 2:
		if (seqNb == _prevSeqNb + 1) {
			// The walk steps 8 pixels a block and 7 rows more after each
			// row of blocks, so on a width that is no multiple of 8 the
			// rows of blocks drift right as the movies were coded for.
			byte *block = _curBuf;
			for (int by = 0; by < (_height + 7) / 8; by++) {
				for (int bx = 0; bx < (_width + 7) / 8; bx++, block += 8)
					level(block, 8);
				block += 7 * _pitch;
			}
		}
		break;
	case 3:
		memcpy(_curBuf, _deltaBufs[1], _frameSize);
		break;
	case 4:
		memcpy(_curBuf, _deltaBufs[0], _frameSize);
		break;
	case 5:
		bompDecodeLine(_curBuf, _src, _srcSize, (int)MIN<uint32>(decodedSize, (uint32)_frameSize));
		break;
	default:
		break;
	}
	memcpy(dst, _curBuf, _frameSize);

	if (seqNb == _prevSeqNb + 1) {
		if (rotation == 1) {
			byte *t = _curBuf;
			_curBuf = _deltaBufs[1];
			_deltaBufs[1] = t;
		} else if (rotation == 2) {
			byte *t = _deltaBufs[0];
			_deltaBufs[0] = _deltaBufs[1];
			_deltaBufs[1] = _curBuf;
			_curBuf = t;
		}
	}
	_prevSeqNb = seqNb;
	return true;
}

} // End of namespace Klerm
