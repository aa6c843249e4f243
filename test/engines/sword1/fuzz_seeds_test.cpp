// The seeds of the sprite harness in fuzz/corpus are what the writers make
// now: a change of a writer shows here. ZZ_WRITE_SEEDS=1 writes them anew
// instead.

#include <gtest/gtest.h>

#include "test/engines/sword1/room_writer.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace Sword1Fixture;

namespace {

struct Seed {
	std::string name;
	Bytes bytes;
};

// Codec number, the buffer's size (big-endian), the packed sprite.
Seed spriteSeed(const char *name, byte codec, uint16 bufferSize, const Bytes &packed) {
	Seed s{ name, { codec, (byte)(bufferSize >> 8), (byte)bufferSize } };
	s.bytes.insert(s.bytes.end(), packed.begin(), packed.end());
	return s;
}

TEST(Sword1FuzzSeeds, AreTheWritersOutput) {
	Bytes sprite;
	for (int i = 0; i < 96; i++)
		sprite.push_back(i % 11 < 6 ? (byte)(200 + i % 3) : (i % 4 ? 0 : 150));
	sprite.insert(sprite.end(), 40, 0);
	const Seed seeds[] = {
		spriteSeed("rle7", 0, (uint16)sprite.size(), rle7Bytes(sprite)),
		spriteSeed("rle0", 1, (uint16)sprite.size(), rle0Bytes(sprite)),
		spriteSeed("run_copy", 2, (uint16)sprite.size(), runCopyBytes(sprite)),
		spriteSeed("rle7_too_small", 0, 50, rle7Bytes(sprite)),
	};
	const bool write = getenv("ZZ_WRITE_SEEDS") != nullptr;
	for (const Seed &s : seeds) {
		SCOPED_TRACE(s.name);
		const std::string file = std::string(ZZ_SOURCE_DIR) + "/fuzz/corpus/sword1_sprites/" + s.name;
		if (write) {
			std::ofstream out(file, std::ios::binary);
			out.write((const char *)s.bytes.data(), s.bytes.size());
			continue;
		}
		std::ifstream in(file, std::ios::binary);
		const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		EXPECT_EQ(s.bytes, stored);
	}
}

} // End of anonymous namespace
