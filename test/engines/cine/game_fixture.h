#ifndef TEST_ENGINES_CINE_GAME_FIXTURE_H
#define TEST_ENGINES_CINE_GAME_FIXTURE_H

// The little Future Wars game of the tests, benchmarks and fuzz harnesses:
//
//   TempGameDir dir("cine");
//   const std::string md5 = CineFixture::writeFixtureGame(dir);
//   Cine::setTestDetectionRow(md5.c_str(), Cine::GType_FW, Common::EN_ANY, Common::kPlatformPC, 0);
//
// Its files: "part01" (the part bundle, which the detector hashes),
// "PART01.PAL" and "AUTO00.PRC", whose script 1 counts the frames in
// globalVars[kFrameCounterVar], allows player input and yields.

#include "common/types.h"

#include <string>
#include <vector>

class TempDir;

namespace CineFixture {

enum {
	kFrameCounterVar = 100
};

// Writes the game; the MD5 of the first 5000 bytes of "part01".
std::string writeFixtureGame(const TempDir &dir);

std::string md5OfFirstBytes(const std::vector<byte> &data, size_t n);

} // End of namespace CineFixture

#endif
