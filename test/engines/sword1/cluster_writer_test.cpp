// The game folder whose one resource takes other bytes again and again:
// after every change its files are those of the set with that change alone.

#include <gtest/gtest.h>

#include "test/engines/sword1/cluster_writer.h"
#include "test/support/temp_dir.h"

#include <map>
#include <string>

using namespace Sword1Fixture;

namespace {

TEST(Sword1ClusterFolder, EachChangeLeavesTheFilesOfTheSetWithThatChangeAlone) {
	const uint32 first = 0x06020000, second = 0x06020001, third = 0x06020010, other = 0x04010000;
	ClusterSet set;
	set.resource(first) = Bytes(40, 1);
	set.resource(second) = Bytes(30, 2);
	set.resource(third) = Bytes(20, 3);
	set.resource(other) = Bytes(10, 4);
	TempDir dir("sword1-folder");
	ClusterFolder folder(dir, set);
	// One after another: later in the same file, earlier in it, the same
	// place again, another file, back to the first file.
	const struct {
		uint32 id;
		size_t size;
	} changes[] = { { second, 5 }, { third, 50 }, { first, 3 }, { first, 60 }, { second, 0 },
		            { other, 7 }, { third, 1 }, { second, 33 } };
	for (const auto &c : changes) {
		SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << ", " << c.size << " bytes");
		const Bytes bytes(c.size, 0xA5);
		folder.writeWith(c.id, bytes);
		ClusterSet expected = set;
		expected.resource(c.id) = bytes;
		EXPECT_EQ(descriptionBytes(expected), dir.readFile("swordres.rif"));
		for (const auto &f : clusterFiles(expected))
			EXPECT_EQ(f.second, dir.readFile(f.first)) << f.first;
	}
}

} // End of anonymous namespace
