#ifndef TEST_ENGINES_KLERM_IMUS_WRITER_H
#define TEST_ENGINES_KLERM_IMUS_WRITER_H

// Digital music sounds: "iMUS" data with its map of format, regions, jumps
// and lip-sync blocks, then the samples; as a sound resource ("SOUN" around
// it) or a bundle entry.
//
//   KlermTest::ImusSound s;                   // 16-bit mono 22050 Hz
//   s.regions = {samplesA, samplesB};         // each region's bytes
//   s.jumps = {{1, 0, 5, 0}};                 // region 1 back to 0, hook 5
//   game.sounds.push_back({3, 1, KlermTest::imusResource(s)});

#include "common/types.h"

#include <vector>

namespace KlermTest {

struct ImusJump {
	int fromRegion;  // taken where this region starts
	int toRegion;
	int hookId;
	int fadeMs;
};

struct ImusSound {
	int bits = 16;
	int rate = 22050;
	int channels = 1;
	std::vector<std::vector<byte>> regions;
	std::vector<ImusJump> jumps;
	std::vector<std::vector<byte>> syncs;
};

// The bytes of an "iMUS" sound. Region offsets count from its first byte.
std::vector<byte> imusData(const ImusSound &s);
// Where the samples begin.
uint32 imusHeaderSize(const ImusSound &s);
std::vector<byte> imusResource(const ImusSound &s);

// A lip-sync table: time in 16 ms units, width, height.
struct LipSyncEntry {
	uint16 time;
	byte width;
	byte height;
};
std::vector<byte> lipSync(const std::vector<LipSyncEntry> &entries);

} // End of namespace KlermTest

#endif
