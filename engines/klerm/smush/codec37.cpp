/*
 * Decodes the 8-bit frames of codec 37, which are either stored whole or built from 4x4 blocks,
 * most of them predicted from an earlier frame. Two frame buffers lie in one allocation with
 * margins around them, and _curtable says which one is being drawn while the other supplies the
 * moved blocks. init() must come before decode(), which reads the frame header, prepares the
 * vector table, may swap the buffers, runs the sub-codec on the current one and copies the result
 * out. Both buffers have to survive between calls, since a later frame refers back to them.
 */
#include "engines/klerm/smush/codec37.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/bomp.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// The motion vectors of codec 37: three sets of 255 (dx, dy) pairs.
const int8 kMotionVectors[3 * 255][2] = {
	// Set 0.
	{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {8, 0}, {13, 0}, {21, 0},
	{-1, 0}, {-2, 0}, {-3, 0}, {-5, 0}, {-8, 0}, {-13, 0}, {-17, 0}, {-21, 0},
	{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}, {8, 1}, {13, 1}, {21, 1},
	{-1, 1}, {-2, 1}, {-3, 1}, {-5, 1}, {-8, 1}, {-13, 1}, {-17, 1}, {-21, 1},
	{0, 2}, {1, 2}, {2, 2}, {3, 2}, {5, 2}, {8, 2}, {13, 2}, {21, 2},
	{-1, 2}, {-2, 2}, {-3, 2}, {-5, 2}, {-8, 2}, {-13, 2}, {-17, 2}, {-21, 2},
	{0, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 3}, {8, 3}, {13, 3}, {21, 3},
	{-1, 3}, {-2, 3}, {-3, 3}, {-5, 3}, {-8, 3}, {-13, 3}, {-17, 3}, {-21, 3},
	{0, 5}, {1, 5}, {2, 5}, {3, 5}, {5, 5}, {8, 5}, {13, 5}, {21, 5},
	{-1, 5}, {-2, 5}, {-3, 5}, {-5, 5}, {-8, 5}, {-13, 5}, {-17, 5}, {-21, 5},
	{0, 8}, {1, 8}, {2, 8}, {3, 8}, {5, 8}, {8, 8}, {13, 8}, {21, 8},
	{-1, 8}, {-2, 8}, {-3, 8}, {-5, 8}, {-8, 8}, {-13, 8}, {-17, 8}, {-21, 8},
	{0, 13}, {1, 13}, {2, 13}, {3, 13}, {5, 13}, {8, 13}, {13, 13}, {21, 13},
	{-1, 13}, {-2, 13}, {-3, 13}, {-5, 13}, {-8, 13}, {-13, 13}, {-17, 13}, {-21, 13},
	{0, 21}, {1, 21}, {2, 21}, {3, 21}, {5, 21}, {8, 21}, {13, 21}, {21, 21},
	{-1, 21}, {-2, 21}, {-3, 21}, {-5, 21}, {-8, 21}, {-13, 21}, {-17, 21}, {-21, 21},
	{0, -1}, {1, -1}, {2, -1}, {3, -1}, {5, -1}, {8, -1}, {13, -1}, {21, -1},
	{-1, -1}, {-2, -1}, {-3, -1}, {-5, -1}, {-8, -1}, {-13, -1}, {-17, -1}, {-21, -1},
	{0, -2}, {1, -2}, {2, -2}, {3, -2}, {5, -2}, {8, -2}, {13, -2}, {21, -2},
	{-1, -2}, {-2, -2}, {-3, -2}, {-5, -2}, {-8, -2}, {-13, -2}, {-17, -2}, {-21, -2},
	{0, -3}, {1, -3}, {2, -3}, {3, -3}, {5, -3}, {8, -3}, {13, -3}, {21, -3},
	{-1, -3}, {-2, -3}, {-3, -3}, {-5, -3}, {-8, -3}, {-13, -3}, {-17, -3}, {-21, -3},
	{0, -5}, {1, -5}, {2, -5}, {3, -5}, {5, -5}, {8, -5}, {13, -5}, {21, -5},
	{-1, -5}, {-2, -5}, {-3, -5}, {-5, -5}, {-8, -5}, {-13, -5}, {-17, -5}, {-21, -5},
	{0, -8}, {1, -8}, {2, -8}, {3, -8}, {5, -8}, {8, -8}, {13, -8}, {21, -8},
	{-1, -8}, {-2, -8}, {-3, -8}, {-5, -8}, {-8, -8}, {-13, -8}, {-17, -8}, {-21, -8},
	{0, -13}, {1, -13}, {2, -13}, {3, -13}, {5, -13}, {8, -13}, {13, -13}, {21, -13},
	{-1, -13}, {-2, -13}, {-3, -13}, {-5, -13}, {-8, -13}, {-13, -13}, {-17, -13}, {-21, -13},
	{0, -17}, {1, -17}, {2, -17}, {3, -17}, {5, -17}, {8, -17}, {13, -17}, {21, -17},
	{-1, -17}, {-2, -17}, {-3, -17}, {-5, -17}, {-8, -17}, {-13, -17}, {-17, -17}, {-21, -17},
	{0, -21}, {1, -21}, {2, -21}, {3, -21}, {5, -21}, {8, -21}, {13, -21}, {21, -21},
	{-1, -21}, {-2, -21}, {-3, -21}, {-5, -21}, {-8, -21}, {-13, -21}, {-17, -21},
	// Set 1.
	{0, 0}, {-8, -29}, {8, -29}, {-18, -25}, {17, -25}, {0, -23}, {-6, -22}, {6, -22},
	{-13, -19}, {12, -19}, {0, -18}, {25, -18}, {-25, -17}, {-5, -17}, {5, -17}, {-10, -15},
	{10, -15}, {0, -14}, {-4, -13}, {4, -13}, {19, -13}, {-19, -12}, {-8, -11}, {-2, -11},
	{0, -11}, {2, -11}, {8, -11}, {-15, -10}, {-4, -10}, {4, -10}, {15, -10}, {-6, -9},
	{-1, -9}, {1, -9}, {6, -9}, {-29, -8}, {-11, -8}, {-8, -8}, {-3, -8}, {3, -8},
	{8, -8}, {11, -8}, {29, -8}, {-5, -7}, {-2, -7}, {0, -7}, {2, -7}, {5, -7},
	{-22, -6}, {-9, -6}, {-6, -6}, {-3, -6}, {-1, -6}, {1, -6}, {3, -6}, {6, -6},
	{9, -6}, {22, -6}, {-17, -5}, {-7, -5}, {-4, -5}, {-2, -5}, {0, -5}, {2, -5},
	{4, -5}, {7, -5}, {17, -5}, {-13, -4}, {-10, -4}, {-5, -4}, {-3, -4}, {-1, -4},
	{0, -4}, {1, -4}, {3, -4}, {5, -4}, {10, -4}, {13, -4}, {-8, -3}, {-6, -3},
	{-4, -3}, {-3, -3}, {-2, -3}, {-1, -3}, {0, -3}, {1, -3}, {2, -3}, {4, -3},
	{6, -3}, {8, -3}, {-11, -2}, {-7, -2}, {-5, -2}, {-3, -2}, {-2, -2}, {-1, -2},
	{0, -2}, {1, -2}, {2, -2}, {3, -2}, {5, -2}, {7, -2}, {11, -2}, {-9, -1},
	{-6, -1}, {-4, -1}, {-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1},
	{3, -1}, {4, -1}, {6, -1}, {9, -1}, {-31, 0}, {-23, 0}, {-18, 0}, {-14, 0},
	{-11, 0}, {-7, 0}, {-5, 0}, {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}, {0, -31},
	{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {7, 0}, {11, 0}, {14, 0},
	{18, 0}, {23, 0}, {31, 0}, {-9, 1}, {-6, 1}, {-4, 1}, {-3, 1}, {-2, 1},
	{-1, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {9, 1},
	{-11, 2}, {-7, 2}, {-5, 2}, {-3, 2}, {-2, 2}, {-1, 2}, {0, 2}, {1, 2},
	{2, 2}, {3, 2}, {5, 2}, {7, 2}, {11, 2}, {-8, 3}, {-6, 3}, {-4, 3},
	{-2, 3}, {-1, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {6, 3},
	{8, 3}, {-13, 4}, {-10, 4}, {-5, 4}, {-3, 4}, {-1, 4}, {0, 4}, {1, 4},
	{3, 4}, {5, 4}, {10, 4}, {13, 4}, {-17, 5}, {-7, 5}, {-4, 5}, {-2, 5},
	{0, 5}, {2, 5}, {4, 5}, {7, 5}, {17, 5}, {-22, 6}, {-9, 6}, {-6, 6},
	{-3, 6}, {-1, 6}, {1, 6}, {3, 6}, {6, 6}, {9, 6}, {22, 6}, {-5, 7},
	{-2, 7}, {0, 7}, {2, 7}, {5, 7}, {-29, 8}, {-11, 8}, {-8, 8}, {-3, 8},
	{3, 8}, {8, 8}, {11, 8}, {29, 8}, {-6, 9}, {-1, 9}, {1, 9}, {6, 9},
	{-15, 10}, {-4, 10}, {4, 10}, {15, 10}, {-8, 11}, {-2, 11}, {0, 11}, {2, 11},
	{8, 11}, {19, 12}, {-19, 13}, {-4, 13}, {4, 13}, {0, 14}, {-10, 15}, {10, 15},
	{-5, 17}, {5, 17}, {25, 17}, {-25, 18}, {0, 18}, {-12, 19}, {13, 19}, {-6, 22},
	{6, 22}, {0, 23}, {-17, 25}, {18, 25}, {-8, 29}, {8, 29}, {0, 31},
	// Set 2.
	{0, 0}, {-6, -22}, {6, -22}, {-13, -19}, {12, -19}, {0, -18}, {-5, -17}, {5, -17},
	{-10, -15}, {10, -15}, {0, -14}, {-4, -13}, {4, -13}, {19, -13}, {-19, -12}, {-8, -11},
	{-2, -11}, {0, -11}, {2, -11}, {8, -11}, {-15, -10}, {-4, -10}, {4, -10}, {15, -10},
	{-6, -9}, {-1, -9}, {1, -9}, {6, -9}, {-11, -8}, {-8, -8}, {-3, -8}, {0, -8},
	{3, -8}, {8, -8}, {11, -8}, {-5, -7}, {-2, -7}, {0, -7}, {2, -7}, {5, -7},
	{-22, -6}, {-9, -6}, {-6, -6}, {-3, -6}, {-1, -6}, {1, -6}, {3, -6}, {6, -6},
	{9, -6}, {22, -6}, {-17, -5}, {-7, -5}, {-4, -5}, {-2, -5}, {-1, -5}, {0, -5},
	{1, -5}, {2, -5}, {4, -5}, {7, -5}, {17, -5}, {-13, -4}, {-10, -4}, {-5, -4},
	{-3, -4}, {-2, -4}, {-1, -4}, {0, -4}, {1, -4}, {2, -4}, {3, -4}, {5, -4},
	{10, -4}, {13, -4}, {-8, -3}, {-6, -3}, {-4, -3}, {-3, -3}, {-2, -3}, {-1, -3},
	{0, -3}, {1, -3}, {2, -3}, {3, -3}, {4, -3}, {6, -3}, {8, -3}, {-11, -2},
	{-7, -2}, {-5, -2}, {-4, -2}, {-3, -2}, {-2, -2}, {-1, -2}, {0, -2}, {1, -2},
	{2, -2}, {3, -2}, {4, -2}, {5, -2}, {7, -2}, {11, -2}, {-9, -1}, {-6, -1},
	{-5, -1}, {-4, -1}, {-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1},
	{3, -1}, {4, -1}, {5, -1}, {6, -1}, {9, -1}, {-23, 0}, {-18, 0}, {-14, 0},
	{-11, 0}, {-7, 0}, {-5, 0}, {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}, {0, -23},
	{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {7, 0}, {11, 0}, {14, 0},
	{18, 0}, {23, 0}, {-9, 1}, {-6, 1}, {-5, 1}, {-4, 1}, {-3, 1}, {-2, 1},
	{-1, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1},
	{9, 1}, {-11, 2}, {-7, 2}, {-5, 2}, {-4, 2}, {-3, 2}, {-2, 2}, {-1, 2},
	{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {7, 2}, {11, 2},
	{-8, 3}, {-6, 3}, {-4, 3}, {-3, 3}, {-2, 3}, {-1, 3}, {0, 3}, {1, 3},
	{2, 3}, {3, 3}, {4, 3}, {6, 3}, {8, 3}, {-13, 4}, {-10, 4}, {-5, 4},
	{-3, 4}, {-2, 4}, {-1, 4}, {0, 4}, {1, 4}, {2, 4}, {3, 4}, {5, 4},
	{10, 4}, {13, 4}, {-17, 5}, {-7, 5}, {-4, 5}, {-2, 5}, {-1, 5}, {0, 5},
	{1, 5}, {2, 5}, {4, 5}, {7, 5}, {17, 5}, {-22, 6}, {-9, 6}, {-6, 6},
	{-3, 6}, {-1, 6}, {1, 6}, {3, 6}, {6, 6}, {9, 6}, {22, 6}, {-5, 7},
	{-2, 7}, {0, 7}, {2, 7}, {5, 7}, {-11, 8}, {-8, 8}, {-3, 8}, {0, 8},
	{3, 8}, {8, 8}, {11, 8}, {-6, 9}, {-1, 9}, {1, 9}, {6, 9}, {-15, 10},
	{-4, 10}, {4, 10}, {15, 10}, {-8, 11}, {-2, 11}, {0, 11}, {2, 11}, {8, 11},
	{19, 12}, {-19, 13}, {-4, 13}, {4, 13}, {0, 14}, {-10, 15}, {10, 15}, {-5, 17},
	{5, 17}, {0, 18}, {-12, 19}, {13, 19}, {-6, 22}, {6, 22}, {0, 23},
};

// The fields decode() reads lie within these 16 bytes: sub-codec at 0, vector set at 1, sequence
// number at 2, decoded size at 4, flags at 12. The pixel or block data follow.
const int kHeaderSize = 16;
// Vectors may point above or below a frame, so the buffers need readable bytes around them. The
// longest vectors in the sets go 31 rows, which at a pitch of 320 is 9920 bytes and well inside
// this margin.
const int kMarginBefore = 19840;
const int kMarginBetween = 39680;
// Codes 0 to 254 name a vector; a code byte of 255 is tested for separately and has no table
// entry.
const int kBlockCodes = 255;
// The codes of sub-codecs 3 and 4.
const byte kLiteralBlock = 255;
// Codes 254 and 253 mean fills only when the frame's flags ask for them; otherwise they are
// ordinary vector codes.
const byte kRowFillBlock = 254;
const byte kFillBlock = 253;
// Special in sub-codec 4 only. In sub-codec 3 code 0 goes through the table, where the first pair
// of each set is {0, 0}, so it also copies an unmoved block, but no count follows it.
const byte kSkipBlocks = 0;

} // End of anonymous namespace

// Allocates nothing: the buffers come with init(), and until then decode() returns without
// drawing. The null pointers matter because init() starts by freeing whatever is held.
Codec37Decoder::Codec37Decoder()
    : _deltaSize(0), _deltaBuf(0), _offsetTable(0), _curtable(0), _prevSeqNb(0), _tableLastPitch(-1),
      _tableLastIndex(-1), _frameSize(0), _width(0), _height(0), _src(0), _srcSize(0), _srcPos(0), _mvDelta(0) {
	_deltaBufs[0] = _deltaBufs[1] = 0;
}

Codec37Decoder::~Codec37Decoder() {
	deinit();
}

// Can be called again for another frame size, as it drops the old buffers first.
void Codec37Decoder::init(int width, int height) {
	deinit();
	_width = width;
	_height = height;
	_frameSize = width * height;
	// For 320x200 this is 3 * 64000 + 79360 = 271360 bytes. The first buffer starts at 19840 and
	// the second at 123520, which leaves 83840 bytes behind the second frame.
	_deltaSize = _frameSize * 3 + kMarginBefore + kMarginBetween + kMarginBefore;
	// Zeroed, so a first frame that predicts from the other buffer, or a vector that reaches into
	// a margin, finds colour 0.
	_deltaBuf = (byte *)calloc(_deltaSize, 1);
	if (!_deltaBuf)
		error("unable to allocate decoder buffer");
	_deltaBufs[0] = _deltaBuf + kMarginBefore;
	_deltaBufs[1] = _deltaBuf + kMarginBefore + _frameSize + kMarginBetween;
	_offsetTable = new int16[kBlockCodes];
	if (!_offsetTable)
		error("unable to allocate decoder offset table");
	// The new table has no contents yet; without this reset a matching pitch and index would make
	// makeTable() keep it unfilled.
	_tableLastPitch = _tableLastIndex = -1;
	_curtable = 0;
	_prevSeqNb = 0;
}

// Leaves null pointers behind, so it can run twice in a row, and decode() takes the null _deltaBuf
// as the sign that there is nothing to draw with.
void Codec37Decoder::deinit() {
	delete[] _offsetTable;
	_offsetTable = 0;
	_tableLastPitch = _tableLastIndex = -1;
	free(_deltaBuf);
	_deltaBuf = 0;
	_deltaBufs[0] = _deltaBufs[1] = 0;
	_deltaSize = 0;
}

// Turns one vector set into byte offsets for the given pitch. The result is kept while pitch and
// index stay the same, which saves the work on successive frames that use the same set.
void Codec37Decoder::makeTable(int pitch, int index) {
	if (_tableLastPitch == pitch && _tableLastIndex == index)
		return;
	if (index > 2)
		error("Assertion failed index + 254 < (int32)(sizeof(maketable_bytes) / 2) (%s, %d)",
		      "../../../engines/klerm/smush/codec37", 229);
	_tableLastPitch = pitch;
	_tableLastIndex = index;
	for (int k = 0; k < kBlockCodes; k++) {
		const int8 *v = kMotionVectors[255 * index + k];
		// With a pitch of 320, code 1 of set 1, {-8, -29}, becomes -8 - 29 * 320 = -9288: 29 rows
		// up and 8 pixels left.
		_offsetTable[k] = (int16)(v[0] + v[1] * pitch);
	}
}

// Copies one 4x4 block into dst from the other buffer: _mvDelta leads to the same place there, and
// offset adds the motion.
void Codec37Decoder::motionCopy(byte *dst, int32 offset, int pitch) {
	// The margins hold the vectors of every frame size the player draws;
	// a block that would still reach outside the allocation copies nothing.
	const byte *from = dst + _mvDelta + offset;
	// The limits are those of the whole allocation, not of the other frame, so that vectors may
	// use the margins.
	const byte *lowest = _deltaBuf, *end = _deltaBuf + _deltaSize;
	if (from < lowest || from + 3 * pitch + 4 > end || dst + 3 * pitch + 4 > end)
		return;
	for (int r = 0; r < 4; r++)
		memmove(dst + r * pitch, from + r * pitch, 4);
}

void Codec37Decoder::copyUnmoved(byte *dst, int blocks, int pitch) {
	// A run of blocks in one row keeps the previous frame's pixels: one copy
	// a pixel row for the whole run, where the run lies in the allocation.
	const byte *from = dst + _mvDelta;
	const byte *lowest = _deltaBuf, *end = _deltaBuf + _deltaSize;
	const int width = blocks * 4;
	// The last byte needed lies three rows down and width bytes along. If the run as a whole does
	// not fit, it goes block by block, so that the blocks that do fit are still copied.
	if (from < lowest || from + 3 * pitch + width > end || dst + 3 * pitch + width > end) {
		for (int b = 0; b < blocks; b++)
			motionCopy(dst + b * 4, 0, pitch);
		return;
	}
	for (int r = 0; r < 4; r++)
		memcpy(dst + r * pitch, from + r * pitch, width);
}

// Draws the blocks row by row, left to right, with one code byte for each block outside a skip.
// fillCodes turns on the two fill codes and skipCode the skip; a code that is not special picks a
// vector.
void Codec37Decoder::proc3And4(byte *dst, int32 mvOffset, int bw, int bh, int pitch, bool fillCodes, bool skipCode) {
	(void)mvOffset;
	// Kept outside both loops, because a skip may run on into the next rows of blocks.
	int skip = 0;
	for (int by = 0; by < bh; by++) {
		byte *row = dst + by * 4 * pitch;
		for (int bx = 0; bx < bw; bx++) {
			byte *block = row + bx * 4;
			if (skip > 0) {
				// Cut at the row's end. With 80 blocks a row and 5 left to skip at block 79, one
				// is copied here and 4 at the start of the next row.
				const int run = MIN(skip, bw - bx);
				copyUnmoved(block, run, pitch);
				skip -= run;
				// The loop adds the last step itself: a run of 4 from block 0 moves bx to 3, and
				// the next code is for block 4.
				bx += run - 1;
				continue;
			}
			const byte code = next();
			if (code == kLiteralBlock) {
				// 16 pixels follow, row by row.
				for (int r = 0; r < 4; r++)
					for (int c = 0; c < 4; c++)
						block[r * pitch + c] = next();
			} else if (fillCodes && code == kRowFillBlock) {
				// One colour byte follows for each of the four pixel rows.
				for (int r = 0; r < 4; r++)
					memset(block + r * pitch, next(), 4);
			} else if (fillCodes && code == kFillBlock) {
				const byte v = next();
				for (int r = 0; r < 4; r++)
					memset(block + r * pitch, v, 4);
			} else if (skipCode && code == kSkipBlocks) {
				// This block is copied at once and the byte after the code counts further blocks,
				// so the pair 0, 5 covers six blocks.
				motionCopy(block, 0, pitch);
				skip = next();
			} else {
				motionCopy(block, _offsetTable[code], pitch);
			}
		}
	}
}

// Here the block codes are themselves run-length packed. A header byte gives a fill flag in its
// low bit and a length of (b >> 1) + 1 codes: a fill run stores its code once, any other run
// stores each one.
void Codec37Decoder::proc1(byte *dst, int32 mvOffset, int bw, int bh, int pitch) {
	(void)mvOffset;
	// The run state carries over from block to block and row to row; a negative run means that a
	// header byte comes next.
	int run = -1;
	bool fill = false;
	byte code = 0;
	for (int by = 0; by < bh; by++) {
		byte *row = dst + by * 4 * pitch;
		for (int bx = 0; bx < bw; bx++) {
			byte *block = row + bx * 4;
			bool newRun = false;
			if (run < 0) {
				const byte b = next();
				fill = (b & 1) != 0;
				// Holds the codes left after the current one: a header of 5 gives fill and 2, so
				// the next code serves three blocks before run falls below 0.
				run = b >> 1;
				newRun = true;
			}
			bool newCode = false;
			// In a fill run only the first block reads a code, and the others use the one still
			// held in code.
			if (!fill || newRun) {
				code = next();
				newCode = true;
			}
			if (newCode && code == kLiteralBlock) {
				run--;
				// The pixels of a literal block come from the same run-length stream, so headers
				// may turn up between them and a fill run then repeats a colour instead of a
				// vector code.
				for (int i = 0; i < 16; i++) {
					if (run < 0) {
						const byte b = next();
						fill = (b & 1) != 0;
						run = b >> 1;
						if (fill)
							code = next();
					}
					block[(i / 4) * pitch + i % 4] = fill ? code : next();
					if (i != 15)
						run--;
				}
			} else {
				// A repeated fill colour of 255 names no vector: the block
				// stays where it is.
				motionCopy(block, code < kBlockCodes ? _offsetTable[code] : 0, pitch);
				run--;
			}
		}
	}
}

// Draws one frame into dst, which must have room for width * height bytes.
void Codec37Decoder::decode(byte *dst, const byte *src, uint32 srcSize) {
	// Data too short for a header repeats the last frame drawn and leaves the decoder's state as
	// it was.
	if (!_deltaBuf || srcSize < (uint32)kHeaderSize) {
		if (_deltaBuf && dst)
			memcpy(dst, _deltaBufs[_curtable], _frameSize);
		return;
	}
	// Rounded up to whole blocks: a height of 198 gives 50 block rows, and the two extra pixel
	// rows land in the bytes behind the frame.
	const int bw = (_width + 3) / 4, bh = (_height + 3) / 4;
	const int pitch = bw * 4;
	const byte subCodec = src[0];
	const byte index = src[1];
	const uint16 seqNb = READ_LE_UINT16(src + 2);
	const uint32 decodedSize = READ_LE_UINT32(src + 4);
	const byte flags = src[12];
	// Done for each frame whatever its sub-codec, so a set number above 2 ends in the error even
	// where no vectors are used.
	makeTable(pitch, index);

	// Block frames normally go to the other buffer and predict from the frame just shown. An even
	// sequence number with flag bit 0 set stays: number 4 with the bit draws over the latest frame
	// and takes its moved blocks from the other buffer. Whole frames, sub-codecs 0 and 2, do not
	// swap.
	if (subCodec == 1 || subCodec == 3 || subCodec == 4) {
		if ((seqNb & 1) || !(flags & 1))
			_curtable ^= 1;
	}
	byte *cur = _deltaBufs[_curtable];
	// Must follow the swap, since its sign depends on the current buffer: for 320x200 it is 103680
	// from the first buffer and -103680 from the second.
	_mvDelta = (int32)(_deltaBufs[_curtable ^ 1] - cur);
	_src = src + kHeaderSize;
	_srcSize = srcSize - kHeaderSize;
	_srcPos = 0;

	// A raw frame longer than the frame runs on into the margin and the other
	// buffer behind it, but never past the allocation.
	const uint32 rawSize = MIN<uint32>(decodedSize, (uint32)(_deltaBuf + _deltaSize - cur));
	switch (subCodec) {
	case 0:
		// A whole frame starts afresh: the margins and the other buffer outside the raw bytes are
		// cleared, so later vectors find no remains of older pictures there.
		memset(_deltaBuf, 0, cur - _deltaBuf);
		memset(cur + rawSize, 0, _deltaBuf + _deltaSize - (cur + rawSize));
		memcpy(cur, _src, MIN<uint32>(rawSize, _srcSize));
		break;
	case 1:
		proc1(cur, _mvDelta, bw, bh, pitch);
		break;
	case 2:
		bompDecodeLine(cur, _src, _srcSize, (int)rawSize);
		memset(_deltaBuf, 0, cur - _deltaBuf);
		memset(cur + rawSize, 0, _deltaBuf + _deltaSize - (cur + rawSize));
		break;
	case 3:
		proc3And4(cur, _mvDelta, bw, bh, pitch, (flags & 4) != 0, false);
		break;
	case 4:
		proc3And4(cur, _mvDelta, bw, bh, pitch, (flags & 4) != 0, true);
		break;
	// An unknown sub-codec draws nothing, and the current buffer is shown as it stands.
	default:
		break;
	}
	// The caller gets a copy, so whatever it draws over dst does not reach the buffers that later
	// frames predict from.
	memcpy(dst, cur, _frameSize);
	_prevSeqNb = seqNb;
}

} // End of namespace Klerm
