// Bundle files written by the bundle writer: byte ranges across blocks of
// every kind, the last block kept, names in any case, the shared directory,
// the "LB23" bundles of whole files, and damaged bundles stopping clearly.

#include <gtest/gtest.h>

#include "engines/klerm/file.h"
#include "engines/klerm/imuse_digi/bundle_codecs.h"
#include "engines/klerm/imuse_digi/bundle_mgr.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/bundle_writer.h"
#include "test/engines/klerm/klerm_target.h"

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Klerm::BundleCodecs::kMaxBlockSize;
using KlermTest::BundleEntry;

const int kShortBlock = 100;

// Block 0 stored, block 1 LZ, block 2 ADPCM, block 3 a short stored one.
BundleEntry music(byte seed) {
	// Only the contents of the first two blocks depend on the seed. The coded sizes do not, so
	// bundles written with different seeds have the same directory and block tables.
	std::vector<byte> stored(kMaxBlockSize), tail(kShortBlock);
	for (int i = 0; i < kMaxBlockSize; i++)
		stored[i] = (byte)(i * 7 + seed);
	for (int i = 0; i < kShortBlock; i++)
		tail[i] = (byte)(200 - i);
	// Two literals and 455 long copies of 18 fill the block exactly: 2 + 455 x 18 = 8192. The
	// output alternates the seed and 'b', so its even positions tell one seed from another.
	KlermTest::LzStream lz;
	lz.literal(seed).literal('b');
	for (int i = 0; i < 455; i++)
		lz.longCopy(2, 18);
	// The first 11 bytes are the block's header, all zero here: no raw bytes, start position 0 and
	// start sample 0. The codes begin with 0x60.
	std::vector<byte> adpcm = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x60};
	adpcm.resize(1100, 0x5A);
	return {"ASTERO~1.IMU", {{0, stored}, {1, lz.end()}, {13, adpcm}, {0, tail}}};
}

// What the entry decodes to, block by block.
std::vector<byte> decoded(const BundleEntry &e) {
	// Runs the codecs directly, without a manager, to get the bytes that requests are compared
	// with. The ADPCM block needs the width table, so a BundleBench has to exist first. Of each
	// buffer only the n decoded bytes are kept.
	std::vector<byte> all;
	for (const KlermTest::BundleBlock &b : e.blocks) {
		std::vector<byte> out(kMaxBlockSize);
		std::vector<byte> in(b.data);
		const int32 n = Klerm::BundleCodecs::decompressCodec(b.codec, in.data(), out.data(), (int32)in.size());
		all.insert(all.end(), out.begin(), out.begin() + n);
	}
	return all;
}

// A game directory whose bundle holds a 3-byte sound as entry 0 and the four-block one as entry 1,
// with an engine and a directory cache to read it. Members are destroyed in reverse order: the
// cache before its engine, the engine before its system.
struct BundleBench {
	Klerm::DetectorResult dr = KlermTarget::unstartedGame("dig", Klerm::GID_DIG, 7, 0, Common::kPlatformPC);
	TestSystem system;
	TempGameDir dir;
	std::unique_ptr<Klerm::KlermEngine> e;
	std::unique_ptr<Klerm::BundleDirCache> cache;

	BundleBench() {
		Klerm::BundleCodecs::buildWidthTable();
		dir.writeFile("digmusic.bun", KlermTest::blockBundle({{"INTRO.IMU", {{0, {1, 2, 3}}}}, music('a')}));
		e.reset(new Klerm::KlermEngine_v7(&system, dr));
		cache.reset(new Klerm::BundleDirCache(e.get()));
	}

	// The bytes one request delivers.
	std::vector<byte> request(Klerm::BundleMgr &mgr, int32 offset, int32 size, int32 headerSize = 0,
	                          bool headerOutside = false) {
		// The caller owns the buffer and releases it with free. The index is fixed at 1, so a
		// manager that has served entry 0 must be closed and reopened first.
		byte *data = nullptr;
		const int32 n = mgr.decompressSampleByIndex(1, offset, size, &data, headerSize, headerOutside);
		std::vector<byte> got(data, data + n);
		free(data);
		return got;
	}
};

TEST(KlermBundle, ARangeIsCutFromTheBlocksItTouches) {
	BundleBench b;
	const std::vector<byte> all = decoded(music('a'));
	ASSERT_EQ((size_t)(3 * kMaxBlockSize + kShortBlock), all.size());
	struct Case {
		const char *what;
		int32 offset, size, headerSize;
		bool headerOutside;
		int32 from, count;  // the range of the decoded entry delivered
	};
	// The first case covers bytes 8092 to 8391: 100 from block 0 and 200 from block 1. A header
	// size of 20 turns offset 0 into 20, while the size stays 50.
	const Case cases[] = {
	    {"100 before a boundary and 300 long: two blocks", kMaxBlockSize - 100, 300, 0, false, kMaxBlockSize - 100, 300},
	    {"inside the LZ block", kMaxBlockSize + 5, 40, 0, false, kMaxBlockSize + 5, 40},
	    {"across the LZ and the ADPCM block", 2 * kMaxBlockSize - 8, 16, 0, false, 2 * kMaxBlockSize - 8, 16},
	    {"the header size moves the start", 0, 50, 20, false, 20, 50},
	    {"header outside, header size 0", 10, kMaxBlockSize, 0, true, 10, kMaxBlockSize},
	    // The short last block gives what it holds, no more.
	    {"past the last block", 3 * kMaxBlockSize + 50, 1000, 0, false, 3 * kMaxBlockSize + 50, kShortBlock - 50},
	    {"starting beyond the last block", 5 * kMaxBlockSize, 10, 0, false, 0, 0},
	};
	for (const Case &c : cases) {
		Klerm::BundleMgr mgr(b.cache.get());
		bool compressed = true;
		ASSERT_TRUE(mgr.open("digmusic.bun", compressed));
		EXPECT_FALSE(compressed);
		EXPECT_EQ(std::vector<byte>(all.begin() + c.from, all.begin() + c.from + c.count),
		          b.request(mgr, c.offset, c.size, c.headerSize, c.headerOutside))
		    << c.what;
	}
}

TEST(KlermBundle, TheLastBlockIsKeptAndTheDirectoryShared) {
	BundleBench b;
	Klerm::BundleMgr mgr(b.cache.get());
	bool compressed;
	ASSERT_TRUE(mgr.open("digmusic.bun", compressed));
	const std::vector<byte> first = b.request(mgr, kMaxBlockSize + 1, 8);
	// The file changes under the manager: the block it holds is not read
	// again, the next one is.
	b.dir.writeFile("digmusic.bun", KlermTest::blockBundle({{"INTRO.IMU", {{0, {1, 2, 3}}}}, music('z')}));
	const std::vector<byte> before = decoded(music('a'));
	EXPECT_EQ(std::vector<byte>(before.begin() + kMaxBlockSize + 20, before.begin() + kMaxBlockSize + 28),
	          b.request(mgr, kMaxBlockSize + 20, 8));
	EXPECT_EQ(first, b.request(mgr, kMaxBlockSize + 1, 8));
	const std::vector<byte> now = decoded(music('z'));
	EXPECT_EQ(std::vector<byte>(now.begin(), now.begin() + 8), b.request(mgr, 0, 8));
	// Reading block 0 displaced block 1, so this range, served from memory above, now comes from
	// the changed file. The old offsets still fit, as both seeds give the same layout.
	EXPECT_EQ(std::vector<byte>(now.begin() + kMaxBlockSize + 1, now.begin() + kMaxBlockSize + 9),
	          b.request(mgr, kMaxBlockSize + 1, 8));

	// Names in any case; the directory is read once for both managers.
	Klerm::BundleMgr other(b.cache.get());
	ASSERT_TRUE(other.open("DIGMUSIC.BUN", compressed));
	EXPECT_EQ(0, b.cache->matchFile("digmusic.bun"));
	byte *data = nullptr;
	EXPECT_EQ(3, other.decompressSampleByName("intro.imu", 0, 3, &data, false));
	EXPECT_EQ(std::vector<byte>({1, 2, 3}), std::vector<byte>(data, data + 3));
	free(data);
	EXPECT_EQ(0, other.decompressSampleByName("missing.imu", 0, 3, &data, false));
	int32 offset = 0, size = 0;
	EXPECT_TRUE(other.findEntry("Astero~1.imu", offset, size));
	EXPECT_FALSE(other.findEntry("ASTERO~2.IMU", offset, size));
	// A second entry for the same manager is refused.
	EXPECT_EXIT(other.decompressSampleByIndex(1, 0, 3, &data, 0, false), testing::ExitedWithCode(1),
	            "_curSample == index");

	// Four bundle files at most in one run.
	for (int i = 1; i <= 4; i++)
		b.dir.writeFile("voxdisk" + std::to_string(i) + ".bun", KlermTest::blockBundle({{"A.IMU", {{0, {1}}}}}));
	// Slot 0 is taken by digmusic.bun, so three more files fit and the fourth is fatal.
	EXPECT_EQ(1, b.cache->matchFile("voxdisk1.bun"));
	EXPECT_EQ(2, b.cache->matchFile("voxdisk2.bun"));
	EXPECT_EQ(3, b.cache->matchFile("voxdisk3.bun"));
	EXPECT_EXIT(b.cache->matchFile("voxdisk4.bun"), testing::ExitedWithCode(1), "Can't find free slot");

	// matchFile exits for a file it cannot open, while open returns false unless its third
	// argument asks for the exit.
	Klerm::BundleMgr missing(b.cache.get());
	EXPECT_FALSE(missing.open("digvoice.bun", compressed));
	EXPECT_EXIT(missing.open("digvoice.bun", compressed, true), testing::ExitedWithCode(1),
	            "BundleMgr::open\\(\\) Can't open bundle file: digvoice.bun");
}

TEST(KlermBundle, AManagerOpensOnceClosesToAFreshStateAndRefusesWhatItCannotServe) {
	BundleBench b;
	Klerm::BundleMgr mgr(b.cache.get());
	byte *data = nullptr;
	// The statement of EXPECT_EXIT runs in a child process, so a fatal call leaves this process's
	// manager as it was.
	EXPECT_EXIT(mgr.decompressSampleByName("INTRO.IMU", 0, 3, &data, false), testing::ExitedWithCode(1),
	            "BundleMgr::decompressSampleByName\\(\\) File is not open!");
	bool compressed = true;
	ASSERT_TRUE(mgr.open("digmusic.bun", compressed));
	EXPECT_FALSE(compressed);
	// Open already: another name changes nothing.
	EXPECT_TRUE(mgr.open("nothere.bun", compressed));
	EXPECT_EQ(3, mgr.decompressSampleByName("intro.imu", 0, 3, &data, false));
	free(data);
	// The bundle has entries 0 and 1. The index range is checked before the current entry is, so
	// this message appears and not the one about _curSample.
	EXPECT_EXIT(mgr.decompressSampleByIndex(2, 0, 3, &data, 0, false), testing::ExitedWithCode(1),
	            "0 <= index && index < _numFiles");
	// Closed and opened again, the manager takes another entry.
	mgr.close();
	EXPECT_EXIT(mgr.decompressSampleByName("INTRO.IMU", 0, 3, &data, false), testing::ExitedWithCode(1),
	            "File is not open!");
	ASSERT_TRUE(mgr.open("digmusic.bun", compressed));
	const std::vector<byte> all = decoded(music('a'));
	// Entry 0 was in use before close; entry 1 is accepted now because close dropped it.
	EXPECT_EQ(std::vector<byte>(all.begin(), all.begin() + 16), b.request(mgr, 0, 16));
	EXPECT_EXIT(b.cache->matchFile("nothere.bun"), testing::ExitedWithCode(1),
	            "BundleDirCache::matchFile\\(\\) Can't open bundle file: nothere.bun");
}

TEST(KlermBundle, ACompressedBundleGivesItsWholeFiles) {
	BundleBench b;
	const std::vector<byte> map = {'M', 'A', 'P', ' ', 9, 8, 7};
	b.dir.writeFile("dig.bun", KlermTest::compressedBundle({{"Intro_Music.map", map}, {"intro_music_1.ogg", {5, 5}}}));
	Klerm::BundleMgr mgr(b.cache.get());
	bool compressed = false;
	ASSERT_TRUE(mgr.open("dig.bun", compressed));
	EXPECT_TRUE(compressed);
	int32 offset = 0, size = 0;
	Klerm::BaseKlermFile *file = mgr.findEntry("intro_music.MAP", offset, size);
	ASSERT_TRUE(file);
	EXPECT_EQ((int32)map.size(), size);
	std::vector<byte> got(size);
	// No seek is needed: findEntry leaves the file at the entry's first byte.
	file->read(got.data(), size);
	EXPECT_EQ(map, got);
}

TEST(KlermBundle, DamagedBundlesStopWithAClearMessage) {
	std::vector<byte> lzTooLong;
	{
		KlermTest::LzStream lz;
		lz.literal('z');
		// 1 + 1400 x 6 = 8401 bytes, more than one block. The decoder reports 8193, one above the
		// limit, and the manager stops on that size.
		for (int i = 0; i < 1400; i++)
			lz.shortCopy(1, 6);
		lzTooLong = lz.end();
	}
	// 67 bytes: the 12-byte header, 35 of entry (16 header, 16 block table, 3 data) and a 20-byte
	// directory. Each damaged copy gets one wrong byte.
	std::vector<byte> good = KlermTest::blockBundle({{"A.IMU", {{0, {1, 2, 3}}}}});
	std::vector<byte> manyEntries = good, entryOutside = good, blockOutside = good, notComp = good;
	// The low byte of the big-endian entry count: 200 entries would need 4000 bytes of directory
	// where 20 exist.
	manyEntries[11] = 200;
	// The directory: 8 + 4 name bytes, then the entry's offset and size.
	entryOutside[entryOutside.size() - 5] = 0x70;
	// The block table's first entry: its offset.
	blockOutside[12 + 16 + 2] = 0x10;
	notComp[12] = 'X';
	struct Case {
		const char *what;
		std::vector<byte> bundle;
		const char *message;
	};
	// The entry offset has become 0x70 = 112 in a 67-byte file, and the block offset 0x1020 = 4128
	// in a 35-byte entry.
	const Case cases[] = {
	    {"more entries than the file holds", manyEntries, "The directory of digmusic.bun does not fit in it"},
	    {"an entry beyond the file", entryOutside, "Compressed sound 0 lies outside its bundle"},
	    {"a block beyond its entry", blockOutside, "Block 0 of compressed sound 0 lies outside it"},
	    {"no COMP tag", notComp, "Compressed sound 0 invalid \\(XOMP\\)"},
	    {"an LZ block decoding to more than one block", KlermTest::blockBundle({{"A.IMU", {{1, lzTooLong}}}}),
	     "_outputSize: 8193"},
	};
	for (const Case &c : cases) {
		BundleBench b;
		// The new bench's cache has read no directory yet, so open sees the damaged file and not
		// the good one it replaces.
		b.dir.writeFile("digmusic.bun", c.bundle);
		// The exit(0) makes a bundle that is accepted fail the test, which wants status 1 and the
		// message.
		EXPECT_EXIT(
		    {
			    Klerm::BundleMgr mgr(b.cache.get());
			    bool compressed;
			    mgr.open("digmusic.bun", compressed);
			    byte *data = nullptr;
			    mgr.decompressSampleByIndex(0, 0, 3, &data, 0, false);
			    exit(0);
		    },
		    testing::ExitedWithCode(1), c.message)
		    << c.what;
	}
}

} // End of anonymous namespace
