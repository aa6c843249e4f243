// The seeds of the Sword1 harnesses in fuzz/corpus are what the writers make
// now: a change of a writer shows here. ZZ_WRITE_SEEDS=1 writes them anew
// instead.

#include <gtest/gtest.h>

#include "test/engines/sword1/room_writer.h"
#include "test/engines/sword1/save_writer.h"
#include "test/engines/sword1/sound_writer.h"
#include "test/engines/sword1/walk_writer.h"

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
	// The size is the one the seed claims, which need not match what the sprite unpacks to. 136 is
	// stored as the bytes 0x00, 0x88.
	Seed s{ name, { codec, (byte)(bufferSize >> 8), (byte)bufferSize } };
	s.bytes.reserve(packed.size() + 3);
	s.bytes.insert(s.bytes.end(), packed.begin(), packed.end());
	return s;
}

// The grid's length (big-endian), the grid, the walk set.
Seed routerSeed(const char *name, const Bytes &grid, const Bytes &walkSet) {
	// Nothing separates the two parts, so the length is what tells where the grid ends. Its two
	// bytes hold at most 65535.
	Seed s{ name, { (byte)(grid.size() >> 8), (byte)grid.size() } };
	s.bytes.reserve(grid.size() + walkSet.size() + 2);
	s.bytes.insert(s.bytes.end(), grid.begin(), grid.end());
	s.bytes.insert(s.bytes.end(), walkSet.begin(), walkSet.end());
	return s;
}

Bytes textBytes(const std::string &text) {
	return Bytes(text.begin(), text.end());
}

TEST(Sword1FuzzSeeds, AreTheWritersOutput) {
	Bytes sprite;
	// Mixes changing values with short gaps: the first eleven bytes are 200, 201, 202, 200, 201,
	// 202, 0, 0, 150, 0, 0. No gap in the loop is longer than three zeros; the 40 zeros added
	// after it make one long run.
	for (int i = 0; i < 96; i++)
		sprite.push_back(i % 11 < 6 ? (byte)(200 + i % 3) : (i % 4 ? 0 : 150));
	sprite.insert(sprite.end(), 40, 0);
	const Bytes walkSet = walkSetBytes(evenWalkSet(8));
	SaveGame save;
	for (int section : { 1, 5, 128, 129, 149 })
		save.sectionCounts[section] = 1;
	save.scriptVars[18] = 1;
	save.player[11] = 481;
	save.player[12] = 413;
	// Held in a variable because the "short" seed takes two iterators, which must belong to the
	// same vector.
	const Bytes saveBytes = saveGameBytes(save);
	SpeechCluster speech;
	std::vector<int16> voice;
	// Twenty equal samples take turns with twenty that vary between 0 and 600, so the voice has
	// both flat and changing stretches.
	for (int i = 0; i < 918 * 3; i++)
		voice.push_back((int16)(i % 40 < 20 ? 2000 : (i % 7) * 100));
	speech.sections = { { voice }, { {}, std::vector<int16>(50, 3) } };
	// Some seeds are irregular on purpose: "rle7_too_small" claims 50 bytes for a sprite of 136,
	// "short" is a save cut after 400 bytes, and "intro" has a line whose end lies before its
	// start, a carriage return and no final newline.
	const struct {
		const char *harness;
		Seed seed;
	} seeds[] = {
		{ "sword1_router", routerSeed("open_floor", walkGridBytes({}, {}, false), walkSet) },
		{ "sword1_router", routerSeed("wall_and_node", walkGridBytes({ { 400, 200, 400, 400 } }, { { 400, 150 } }, false), walkSet) },
		{ "sword1_router", routerSeed("box", walkGridBytes({ { 250, 250, 350, 250 }, { 350, 250, 350, 350 },
		                                                     { 350, 350, 250, 350 }, { 250, 350, 250, 250 } }, {}, false),
		                              walkSetBytes(evenWalkSet(12, 18))) },
		{ "sword1_speech", { "two_sections", speechClusterBytes(speech) } },
		{ "sword1_save", { "in_room_1", saveGameBytes(save) } },
		{ "sword1_subtitles", { "intro", textBytes("# intro\n10 20 In Paris\n\n30 25 backwards\n40 50 Autumn\r\n60 70 end") } },
		{ "sword1_save", { "short", Bytes(saveBytes.begin(), saveBytes.begin() + 400) } },
		{ "sword1_sprites", spriteSeed("rle7", 0, (uint16)sprite.size(), rle7Bytes(sprite)) },
		{ "sword1_sprites", spriteSeed("rle0", 1, (uint16)sprite.size(), rle0Bytes(sprite)) },
		{ "sword1_sprites", spriteSeed("run_copy", 2, (uint16)sprite.size(), runCopyBytes(sprite)) },
		{ "sword1_sprites", spriteSeed("rle7_too_small", 0, 50, rle7Bytes(sprite)) },
	};
	// When set, the loop only writes files and compares nothing, so such a run says nothing about
	// the stored seeds.
	const bool write = getenv("ZZ_WRITE_SEEDS") != nullptr;
	for (const auto &entry : seeds) {
		const Seed &s = entry.seed;
		SCOPED_TRACE(s.name);
		const std::string file = std::string(ZZ_SOURCE_DIR) + "/fuzz/corpus/" + entry.harness + "/" + s.name;
		if (write) {
			std::ofstream out(file, std::ios::binary);
			out.write((const char *)s.bytes.data(), s.bytes.size());
			continue;
		}
		// A missing file reads as no bytes, which differs from each of these seeds and so fails
		// the check.
		std::ifstream in(file, std::ios::binary);
		// The parentheses around the first iterator keep this from being parsed as a function
		// declaration.
		const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		EXPECT_EQ(s.bytes, stored);
	}
}

} // End of anonymous namespace
