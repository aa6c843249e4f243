#ifndef TEST_ENGINES_KYRA_WSA_WRITER_H
#define TEST_ENGINES_KYRA_WSA_WRITER_H

// WSA movies from their frames:
//
//   WsaWriter wsa(16, 8);                       // 16 x 8 pixels
//   wsa.frames = { frame0, frame1, frame2 };    // 128 bytes each
//   game.writeFile("A.WSA", wsa.bytes());       // version 1
//   wsa.version = 2; wsa.xOrigin = -4;          // the later games' layout
//   wsa.amiga = true;                           // planar deltas (colours < 32)
//
// Each frame's delta is the XOR with the frame before (frame 0's with an
// empty picture, the loop delta from the last frame back to frame 0),
// coded as Format 40 and packed with Format 80.

#include "common/types.h"

#include <vector>

struct WsaWriter {
	WsaWriter(int w, int h) : width(w), height(h) {}

	int width, height;
	std::vector<std::vector<byte> > frames;
	int version = 1;
	// Version 1: write the flags word of the CD and FM-Towns data.
	bool laterFormat = false;
	std::vector<byte> palette;  // 768 bytes when present
	int16 xOrigin = 0, yOrigin = 0;
	bool xorFirstFrame = false;
	// Frame 0 left out: the first offset is 0 and the deltas start from
	// frame 1.
	bool noFirstFrame = false;
	bool amiga = false;
	bool countFlag = false;

	std::vector<byte> bytes() const;
};

// Format 40 over a difference: zero runs skipped, the rest as literals.
std::vector<byte> format40(const std::vector<byte> &diff);

#endif
