#ifndef TEST_ENGINES_KLERM_AKOS_WRITER_H
#define TEST_ENGINES_KLERM_AKOS_WRITER_H

// AKOS costumes as the engine of versions 7 and 8 reads them: the header,
// palette and colours, step sequences, the animation table, cel offsets,
// cel sizes and the cels in codec 1 (run-length columns), 5 (BOMP lines),
// 16 (bit-packed rows) or 32 (HE run-length rows), a jump table, the HE
// condition tables and the HE auxiliary frames.
//
//   KlermTest::AkosCostume c;
//   c.codec = 16;
//   c.cels = {{picture, -8, -24, 0, 0}};
//   c.sequences = {0x00};                          // cel 0
//   c.anims = {{KlermTest::akosAnimIndex(1, 1), {{0, 2, 0, 0}}}};  // frame 1 facing right: limb 0 loops
//   game.akosCostumes.push_back(c);

#include "common/types.h"
#include "test/engines/klerm/image_writer.h"

#include <vector>

namespace KlermTest {

struct AkosCel {
	Picture picture;
	int relX, relY, moveX, moveY;
};

// A limb an animation starts: its mode and, for the modes that have one,
// its sequence (start and length of the last step in AKSQ).
struct AkosLimbStart {
	int limb;
	int mode;
	int start, length;
};

struct AkosAnim {
	int index;
	std::vector<AkosLimbStart> limbs;
};

// HE: where a sequence that starts at start finds its conditions (byte
// offset into the condition table) or its part of the jump table (entry
// offset and size).
struct AkosTableStart {
	int start, offset, size;
};

// HE 71+: an auxiliary frame of the costume ("AUXD" in "AKAX"): the AXFD
// data (a compression word, then for compression 1 the frame's place and
// size and its rows, see auxImage), the rectangles AXUR marks to be shown
// (x1, y1, x2, y2), the area AXER leaves to restore (left, top, right,
// bottom; none when empty), and empty blocks of other tags.
struct AkosAuxFrame {
	std::vector<byte> axfd;
	std::vector<std::vector<int16>> updates;
	std::vector<int16> erase;
	std::vector<const char *> otherBlocks;
	bool withAxfd = true;
};

// Compression 1 AXFD data: each row's codes (see Wiz::decodeAuxImage) with
// its length in front.
std::vector<byte> auxImage(int x, int y, int width, int height, const std::vector<std::vector<byte>> &rows);

struct AkosCostume {
	int number = 1;
	int room = 1;
	int codec = 1;
	// Bit 0: own left-facing cels; bit 1: eight directions.
	int flags = 0;
	// One entry a costume colour (16 for codec 1 runs of 4 bits).
	std::vector<byte> palette = std::vector<byte>(16, 0);
	std::vector<byte> rgbs;
	std::vector<byte> sequences;
	std::vector<AkosAnim> anims;
	std::vector<AkosCel> cels;
	std::vector<uint16> jumpTable;
	// HE: the condition table ("AKCT": kind in bits 30-31, condition bits
	// below) and the tables by sequence start ("AKST", "AKSF").
	std::vector<uint32> conditions;
	std::vector<AkosTableStart> conditionStarts, jumpStarts;
	std::vector<AkosAuxFrame> auxFrames;
	// The data of an AKAX block as it stands, in place of the frames'.
	std::vector<byte> rawAkax;
};

// The animation index of a frame in one of the four directions (0 left,
// 1 right, 2 down, 3 up).
inline int akosAnimIndex(int frame, int direction) {
	return frame * 4 + direction;
}

// A cel's pixels in a codec (the colours as the cel stores them).
std::vector<byte> akosCelData(int codec, const Picture &pic, int paletteSize);
std::vector<byte> akosBlock(const AkosCostume &costume);

} // End of namespace KlermTest

#endif
