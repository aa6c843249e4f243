#ifndef TEST_ENGINES_GOB_IMD_WRITER_H
#define TEST_ENGINES_GOB_IMD_WRITER_H

// IMD videos: a header with its palette and optional parts (common
// rectangle, frame table, frame rectangles, sound track, buffer sizes),
// then frames of commands:
//
//   GobFixture::ImdVideo v;
//   v.width = 8; v.height = 4;
//   v.frames = { GobFixture::imdPicture(2, pixels),        // a whole picture
//                GobFixture::imdEmpty() };
//   Bytes imd = GobFixture::writeImd(v);                    // "<name>.imd"

#include "test/engines/gob/stk_writer.h"

#include <vector>

namespace GobFixture {

struct ImdVideo {
	uint16 word0 = 0;
	// The format version (low byte) and the part bits are made from the
	// fields below; extraVersionBits are or-ed in.
	byte format = 4;
	uint16 extraVersionBits = 0;
	int16 x = 0, y = 0, width = 0, height = 0;
	int16 videoFlags = 0;
	Bytes palette = Bytes(768, 0);
	// Format 3 and above: 0 or 1 common rectangles (more: refused).
	uint16 commonRects = 0;
	int16 commonLeft = 0, commonTop = 0, commonWidth = 0, commonHeight = 0;
	// Format 4 and above: a table of the frames' offsets.
	bool frameTable = true;
	struct Rect {
		int16 left, top, right, bottom;
	};
	std::vector<Rect> frameRects;  // empty: none
	bool sound = false;
	int16 rate = 0, sliceBytes = 0, sliceCount = 0;
	// Written (bit 0x2000) when not 0: the frame data and video buffer
	// capacities, in 32 bits when long.
	bool sizes = false, longSizes = false;
	uint32 frameDataCapacity = 0, videoBufferCapacity = 0;
	std::vector<Bytes> frames;
};

Bytes writeImd(const ImdVideo &video);

// Frame commands, joined into a frame.
Bytes imdPicture(byte type, const Bytes &data);   // size word, type, data
Bytes imdBigPicture(byte type, const Bytes &data);  // 0xFFFC, 32-bit size
Bytes imdEmpty();
Bytes imdSlice(const Bytes &samples);              // 0xFF00
Bytes imdAllSlices(const Bytes &samples);          // 0xFF01
Bytes imdPalette(const Bytes &colors);             // 0xFFF4
Bytes imdJump(int16 frame);                         // 0xFFFD
Bytes imdEnd();                                     // 0xFFF1

// A sparse row (type 1) of runs: each run skips, then copies its pixels.
struct SparseRun {
	int skip;
	Bytes pixels;
};
Bytes sparseRow(const std::vector<SparseRun> &runs);

} // End of namespace GobFixture

#endif
