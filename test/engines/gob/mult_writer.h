#ifndef TEST_ENGINES_GOB_MULT_WRITER_H
#define TEST_ENGINES_GOB_MULT_WRITER_H

// Mults (an EXT item of the script file):
//
//   GobFixture::MultFile mult;
//   mult.staticCount = 1; mult.animCount = 1;   // their descriptions follow o1_loadMult
//   mult.staticKeys = { { 0, 0 } };              // frame 0: static layer 0
//   mult.animKeys[0] = { { 1, 0, 100, 50, 0 } }; // frame 1: object 0 shows layer 0
//   Bytes item = GobFixture::writeMult(mult);
//
// Version 2 with a video section: its script part follows the sound keys'
// script words (multVideoScript), the item's part is read only from
// scripts of a version byte above 50:
//
//   mult.version2 = mult.imdSection = true;
//   mult.imdKeys[0] = { { 0, -2, 0, 0, 0, 0, 3, 0, 0 } };  // frame 0: video 0, frames 0-3
//   Bytes script = multVideoScript({ 4 }, { "movie.imd" });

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
	struct ImdKey {
		int16 frame, file, word4, word6, flags, startFrame, lastFrame;
		int8 paletteFirst, paletteLast;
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

	bool version2 = false;
	// Version 2: the video section, with shorter text and sound keys.
	bool imdSection = false;
	// Whether the item holds the records and keys of the section, which
	// only later scripts read; the keys only when the script names videos.
	bool imdRecordsWritten = true;
	int imdRecords = 0;
	bool imdKeysWritten = true;
	std::vector<ImdKey> imdKeys[4];
};

Bytes writeMult(const MultFile &mult);

// The script part of a version-2 mult's video section: the background
// picture ids, then (only in scripts of a version byte above 50) the video
// names, 14 bytes each.
Bytes multVideoScript(const std::vector<int16> &backgrounds, const std::vector<const char *> &videos,
                      bool withVideos = true);

} // End of namespace GobFixture

#endif
