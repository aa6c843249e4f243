// Finding blocks by tag inside a resource: big headers (tag, big-endian
// size), the small headers of version 4 (little-endian size, a 2-character
// tag that stands for the 4-character one), the iterator over both, and the
// HE search that goes on from the block found last.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/byte_writer.h"

#include <stdlib.h>

#include <memory>
#include <vector>

namespace {

std::vector<byte> smallBlock(const char *tag, const std::vector<byte> &data) {
	ByteWriter w;
	w.le32((uint32)data.size() + 6).tag(tag).raw(data);
	return w.bytes();
}

std::vector<byte> joined(const std::vector<std::vector<byte>> &parts) {
	std::vector<byte> all;
	for (const std::vector<byte> &p : parts)
		all.insert(all.end(), p.begin(), p.end());
	return all;
}

template<class Engine>
std::unique_ptr<Engine> unstarted(TestSystem &system, const char *gameid, int version, int heversion) {
	return std::unique_ptr<Engine>(
	    new Engine(&system, KlermTarget::unstartedGame(gameid, Klerm::GID_HEGAME, version, heversion, Common::kPlatformPC)));
}

TEST(KlermBlockSearch, SmallHeadersFindTheirTwoCharacterTags) {
	TestSystem system;
	std::unique_ptr<Klerm::KlermEngine_v4> e = unstarted<Klerm::KlermEngine_v4>(system, "monkey", 4, 0);
	const std::vector<byte> room =
	    smallBlock("RO", joined({smallBlock("HD", {1, 2}), smallBlock("BX", {7, 8, 9}), smallBlock("PA", {5})}));
	const byte *boxes = e->findResourceData(MKTAG('B', 'O', 'X', 'D'), room.data());
	ASSERT_TRUE(boxes);
	EXPECT_EQ(7, boxes[0]);
	EXPECT_EQ(3, e->getResourceDataSize(boxes - 6));
	// A tag without a small form, and one the room lacks.
	EXPECT_FALSE(e->findResourceData(MKTAG('B', 'O', 'X', 'M'), room.data()));
	EXPECT_FALSE(e->findResourceData(MKTAG('S', 'C', 'A', 'L'), room.data()));
	// A block of its header alone has nothing inside.
	const std::vector<byte> empty = smallBlock("RO", {});
	EXPECT_FALSE(e->findResourceData(MKTAG('R', 'M', 'H', 'D'), empty.data()));
	// A broken size on the way is fatal.
	std::vector<byte> broken = smallBlock("RO", joined({smallBlock("HD", {1, 2}), smallBlock("BX", {7})}));
	WRITE_LE_UINT32(broken.data() + 6, 0);
	EXPECT_EXIT(e->findResourceData(MKTAG('B', 'O', 'X', 'D'), broken.data()), testing::ExitedWithCode(1),
	            "\\(BOXD\\) Not found in 0... illegal block len 0");
}

// A sub-block whose size runs past the end of its block is stepped over like
// any other: the walk ends there and the tag is not found. Only a size of 0
// or with the top bit set is a broken block. (Each search runs in a child
// process, which exits 0 when it found nothing.)
TEST(KlermBlockSearch, ASubBlockRunningPastItsBlockEndsTheSearchWithNothingFound) {
	TestSystem system;
	std::unique_ptr<Klerm::KlermEngine_v6> big = unstarted<Klerm::KlermEngine_v6>(system, "tentacle", 6, 0);
	std::vector<byte> room = KlermTest::block("ROOM", joined({KlermTest::block("RMHD", {1, 2}), KlermTest::block("CYCL", {3})}));
	// The second sub-block claims 100 bytes where 9 are left.
	WRITE_BE_UINT32(room.data() + 8 + 10 + 4, 100);
	EXPECT_EXIT(exit(big->findResource(MKTAG('B', 'O', 'X', 'D'), room.data()) ? 2 : 0), testing::ExitedWithCode(0), "");
	EXPECT_EXIT(exit(big->findResourceData(MKTAG('B', 'O', 'X', 'D'), room.data()) ? 2 : 0), testing::ExitedWithCode(0), "");

	std::unique_ptr<Klerm::KlermEngine_v4> small = unstarted<Klerm::KlermEngine_v4>(system, "monkey", 4, 0);
	std::vector<byte> smallRoom = smallBlock("RO", joined({smallBlock("HD", {1, 2}), smallBlock("CC", {3})}));
	WRITE_LE_UINT32(smallRoom.data() + 6 + 8, 100);
	EXPECT_EXIT(exit(small->findResourceData(MKTAG('B', 'O', 'X', 'D'), smallRoom.data()) ? 2 : 0),
	            testing::ExitedWithCode(0), "");
}

TEST(KlermBlockSearch, TheIteratorWalksBothHeaderFormsAndStopsAtABrokenSize) {
	const std::vector<byte> big = KlermTest::block(
	    "OBIM", joined({KlermTest::block("IM01", {1}), KlermTest::block("IMHD", {2}), KlermTest::block("IM01", {3})}));
	Klerm::ResourceIterator bigWalk(big.data(), false);
	const byte *first = bigWalk.findNext(MKTAG('I', 'M', '0', '1'));
	const byte *second = bigWalk.findNext(MKTAG('I', 'M', '0', '1'));
	ASSERT_TRUE(first && second);
	EXPECT_EQ(1, first[8]);
	EXPECT_EQ(3, second[8]);
	EXPECT_FALSE(bigWalk.findNext(MKTAG('I', 'M', '0', '1')));

	std::vector<byte> small = smallBlock("OI", joined({smallBlock("BM", {4}), smallBlock("OC", {5}), smallBlock("BM", {6})}));
	Klerm::ResourceIterator smallWalk(small.data(), true);
	const byte *image = smallWalk.findNext(MKTAG('S', 'M', 'A', 'P'));
	ASSERT_TRUE(image);
	EXPECT_EQ(4, image[6]);
	// The sub-block after the next has a size past its block: the walk ends.
	WRITE_LE_UINT32(small.data() + 6 + 7 + 7, 1000);
	EXPECT_FALSE(smallWalk.findNext(MKTAG('S', 'M', 'A', 'P')));
}

TEST(KlermBlockSearch, TheHESearchGoesOnFromTheBlockFoundLast) {
	TestSystem system;
	std::unique_ptr<Klerm::KlermEngine_v71he> e = unstarted<Klerm::KlermEngine_v71he>(system, "freddi", 6, 71);
	const std::vector<byte> wiz = KlermTest::block(
	    "AWIZ", joined({KlermTest::block("WIZH", {1}), KlermTest::block("RGBS", {2}), KlermTest::block("WIZD", {3})}));
	const byte *rgbs = e->findResource(MKTAG('R', 'G', 'B', 'S'), wiz.data());
	ASSERT_TRUE(rgbs);
	// The same tag finds the same block again; a later one is found past it.
	EXPECT_EQ(rgbs, e->findResource(MKTAG('R', 'G', 'B', 'S'), nullptr));
	const byte *data = e->findResource(MKTAG('W', 'I', 'Z', 'D'), nullptr);
	ASSERT_TRUE(data);
	EXPECT_EQ(3, data[8]);
	// Nothing before the found block, and nothing past its parent's end.
	EXPECT_FALSE(e->findResource(MKTAG('W', 'I', 'Z', 'H'), nullptr));
	e.reset();

	std::unique_ptr<Klerm::KlermEngine_v6> v6 = unstarted<Klerm::KlermEngine_v6>(system, "tentacle", 6, 0);
	EXPECT_EXIT(v6->findResource(MKTAG('R', 'G', 'B', 'S'), nullptr), testing::ExitedWithCode(1), "Assertion failed searchin");
}

} // End of anonymous namespace
