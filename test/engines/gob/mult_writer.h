#ifndef TEST_ENGINES_GOB_MULT_WRITER_H
#define TEST_ENGINES_GOB_MULT_WRITER_H

// Version-1 mults (an EXT item of the script file):
//
//   GobFixture::MultFile mult;
//   mult.staticCount = 1; mult.animCount = 1;   // their descriptions follow o1_loadMult
//   mult.staticKeys = { { 0, 0 } };              // frame 0: static layer 0
//   mult.animKeys[0] = { { 1, 0, 100, 50, 0 } }; // frame 1: object 0 shows layer 0
//   Bytes item = GobFixture::writeMult(mult);

#include "test/engines/gob/stk_writer.h"

#include <vector>

namespace GobFixture {

struct MultFile {
	struct StaticKey {
		int16 frame, layer;
	};
	struct AnimKey {
		int16 frame, layer, x, y, order;
	};
	struct FadeKey {
		int16 frame, fade, palette;
		byte flags;
	};
	struct CycleKey {
		int16 frame = 0, cmd = 0;
		int16 rates[4] = {};
		byte rings[16][4] = {};  // [row][ring]
	};
	struct TextKey {
		int16 frame, cmd;
	};
	struct SoundKey {
		int16 frame, cmd, frequency, fadeLength, repCount;
	};

	int staticCount = 0;
	int animCount = 0;
	int16 frameRate = 20;
	std::vector<StaticKey> staticKeys;
	std::vector<AnimKey> animKeys[4];
	byte fadePalettes[5][16 * 3] = {};
	std::vector<FadeKey> fadeKeys;
	std::vector<CycleKey> cycleKeys;
	std::vector<TextKey> textKeys;
	std::vector<SoundKey> soundKeys;
};

Bytes writeMult(const MultFile &mult);

} // End of namespace GobFixture

#endif
