/*
 * Sprite banks are built byte by byte in memory, loaded into BankManager and checked through the
 * frames that come out. loadFromBuffer puts a bank into a bank slot, unpack or overpack moves one
 * of its frames into a frame slot, and fetchFrame shows the result. Frame numbers within a bank
 * start at 1, bank and frame slots at 0. PC banks are little-endian with a byte per pixel, Amiga
 * banks big-endian with packed bit planes.
 */
#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "engines/queen/bankman.h"
#include "engines/queen/resource.h"
#include "test/engines/queen/fixture.h"
#include "test/support/engine_env.h"

#include <string.h>

#include <vector>

using Queen::BankManager;
using Queen::BobFrame;

namespace {

// Gives loadFromBuffer a heap buffer apart from the vector, which is often a temporary; the tests
// never delete the copy after handing it over.
uint8 *copyOf(const std::vector<byte> &bytes) {
	uint8 *data = new uint8[bytes.size() ? bytes.size() : 1];
	memcpy(data, bytes.data(), bytes.size());
	return data;
}

// A PC bank of n frames, frame i being i x 1 pixels of colour i.
std::vector<byte> pcBankOf(int n) {
	ByteWriter w;
	w.le16(n);
	for (int i = 1; i <= n; ++i) {
		// Width, height and the two hotspots make an eight-byte header before the pixels. With n =
		// 3 the bank takes 2 + 9 + 10 + 11 = 32 bytes, a layout the truncation cases rely on.
		w.le16(i).le16(1).le16(0).le16(0);
		w.fill((byte)i, i);
	}
	return w.bytes();
}

// An Amiga bank of one frame with the given packed planes.
std::vector<byte> amigaBank(unsigned widthUnits, unsigned height, unsigned planes, const std::vector<byte> &packed) {
	ByteWriter w;
	w.be32(0).be16(1);
	// The width counts units of 16 pixels, so one unit and one row need two bytes per plane. The
	// fixed 3 and 4 are the hotspots, and the packed size tells how many bytes follow.
	w.be16(widthUnits).be16(height).be16(planes).be16(3).be16(4).be16((unsigned)packed.size()).raw(packed);
	return w.bytes();
}

TEST(QueenBankManagerTest, PcFramesUnpackWithTheirHotspots) {
	BankManager bm(nullptr, Common::kPlatformPC);
	ASSERT_TRUE(bm.loadFromBuffer("JOE_A.BBK", 15, copyOf(QueenFixture::pcBank()), (uint32)QueenFixture::pcBank().size()));
	EXPECT_EQ(2, bm.frameCount(15));
	bm.unpack(1, 40, 15);
	BobFrame *f = bm.fetchFrame(40);
	EXPECT_EQ(3, f->width);
	EXPECT_EQ(2, f->height);
	EXPECT_EQ(1, f->xhotspot);
	EXPECT_EQ(2, f->yhotspot);
	const uint8 expected[6] = { 1, 2, 3, 4, 5, 6 };
	EXPECT_EQ(0, memcmp(expected, f->data, 6));
	bm.unpack(2, 40, 15);
	EXPECT_EQ(2, bm.fetchFrame(40)->width);
	EXPECT_EQ(9, bm.fetchFrame(40)->data[3]);
}

TEST(QueenBankManagerTest, FrameCountLimit) {
	struct Case {
		int frames;
		bool loads;
	} const cases[] = { { 0, true }, { 1, true }, { 109, true }, { 110, false }, { 0xFFFF, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.frames);
		BankManager bm(nullptr, Common::kPlatformPC);
		// The banks of 109 and 110 frames are complete, so only the count can decide between them.
		// For 0xFFFF the two count bytes must do, as pcBankOf would have to write about 2 GB of
		// pixels.
		std::vector<byte> bank = c.frames < 200 ? pcBankOf(c.frames) : std::vector<byte>{ 0xFF, 0xFF };
		EXPECT_EQ(c.loads, bm.loadFromBuffer("A.BBK", 3, copyOf(bank), (uint32)bank.size()));
		EXPECT_EQ(c.loads, bm.isLoaded(3));
	}
}

TEST(QueenBankManagerTest, BanksWhoseFramesPassTheEndAreRefused) {
	std::vector<byte> good = pcBankOf(3);
	struct Case {
		const char *what;
		std::vector<byte> bytes;
	};
	std::vector<byte> pixelsCut(good.begin(), good.end() - 1);
	// Keeps the count, the nine bytes of frame 1 and half of frame 2's eight-byte header.
	std::vector<byte> headerCut(good.begin(), good.begin() + 2 + 9 + 4);
	std::vector<byte> countOnly = { 1 };
	// Byte 2 is the low byte of frame 1's width; 255 pixels cannot fit in a bank of 32 bytes.
	std::vector<byte> hugeFrame = good;
	hugeFrame[2] = 0xFF;  // frame 1 is now 255 x 1 pixels
	const Case cases[] = {
		{ "last pixel missing", pixelsCut },
		{ "header cut", headerCut },
		{ "half a count", countOnly },
		{ "frame larger than the bank", hugeFrame },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		BankManager bm(nullptr, Common::kPlatformPC);
		EXPECT_FALSE(bm.loadFromBuffer("A.BBK", 0, copyOf(c.bytes), (uint32)c.bytes.size()));
		EXPECT_FALSE(bm.isLoaded(0));
	}
}

TEST(QueenBankManagerTest, EmptyFrameHasNoPixelsAndStillFetches) {
	ByteWriter w;
	w.le16(1).le16(0).le16(0).le16(5).le16(6);
	BankManager bm(nullptr, Common::kPlatformPC);
	ASSERT_TRUE(bm.loadFromBuffer("E.BBK", 1, copyOf(w.bytes()), (uint32)w.size()));
	bm.unpack(1, 7, 1);
	BobFrame *f = bm.fetchFrame(7);
	// The slot can be fetched, but whoever draws it has to expect a null data pointer; the
	// hotspots are kept all the same.
	EXPECT_EQ(nullptr, f->data);
	EXPECT_EQ(0, f->width);
	EXPECT_EQ(5, f->xhotspot);
}

TEST(QueenBankManagerTest, AFrameWithoutRowsHasNoSize) {
	std::vector<byte> bank = amigaBank(1, 0, 1, {});
	BankManager bm(nullptr, Common::kPlatformAmiga);
	ASSERT_TRUE(bm.loadFromBuffer("A.BBK", 0, copyOf(bank), (uint32)bank.size()));
	bm.unpack(1, 3, 0);
	BobFrame *f = bm.fetchFrame(3);
	EXPECT_EQ(0, f->width);
	EXPECT_EQ(0, f->height);
	EXPECT_EQ(nullptr, f->data);
	// Overpacking it onto a real frame leaves that frame as it was.
	std::vector<byte> real = amigaBank(1, 1, 1, { 0xFF, 0xFF });
	ASSERT_TRUE(bm.loadFromBuffer("B.BBK", 1, copyOf(real), (uint32)real.size()));
	bm.unpack(1, 4, 1);
	bm.overpack(1, 4, 0);
	EXPECT_EQ(16, bm.fetchFrame(4)->width);
	EXPECT_EQ(1, bm.fetchFrame(4)->data[15]);
}

TEST(QueenBankManagerTest, OverpackKeepsALargerSlotAndItsHotspots) {
	ByteWriter w;
	w.le16(2);
	w.le16(3).le16(3).le16(7).le16(8).fill(1, 9);
	w.le16(2).le16(2).le16(0).le16(0).fill(5, 4);
	BankManager bm(nullptr, Common::kPlatformPC);
	ASSERT_TRUE(bm.loadFromBuffer("M.BBK", 2, copyOf(w.bytes()), (uint32)w.size()));
	bm.unpack(1, 10, 2);
	bm.overpack(2, 10, 2);
	BobFrame *f = bm.fetchFrame(10);
	EXPECT_EQ(3, f->width);
	EXPECT_EQ(3, f->height);
	EXPECT_EQ(7, f->xhotspot);
	EXPECT_EQ(8, f->yhotspot);
	// The smaller frame's bytes go in one after another.
	const uint8 expected[9] = { 5, 5, 5, 5, 1, 1, 1, 1, 1 };
	// A copy by rows would begin 5, 5, 1, 5, 5, 1; here the fourth 5 lands on the first pixel of
	// the second row.
	EXPECT_EQ(0, memcmp(expected, f->data, 9));
	// Onto a smaller slot it unpacks.
	bm.unpack(2, 11, 2);
	bm.overpack(1, 11, 2);
	EXPECT_EQ(3, bm.fetchFrame(11)->width);
	EXPECT_EQ(7, bm.fetchFrame(11)->xhotspot);
}

TEST(QueenBankManagerTest, AmigaPlanarFrames) {
	struct Case {
		const char *what;
		unsigned widthUnits, height, planes;
		std::vector<byte> packed;
		std::vector<int> setPixels;  // index * 256 + colour
	};
	// In the packed data a zero byte is followed by the length of a run of zeros, and other bytes
	// stand for themselves. So 80 00 01 01 00 01 gives the plane 80 00 01 00, whose set bits,
	// highest bit leftmost, are pixels 0 and 23.
	const Case cases[] = {
		{ "one plane", 2, 1, 1, { 0x80, 0x00, 0x01, 0x01, 0x00, 0x01 }, { 0 * 256 + 1, 23 * 256 + 1 } },
		// Two planes of one row of 16 pixels: bit 0 from the first, bit 1 from the second.
		{ "two planes", 1, 1, 2, { 0xC0, 0x00, 0x01, 0x40, 0x00, 0x01 }, { 0 * 256 + 1, 1 * 256 + 3 } },
		// A zero run reaching past the planes is cut; missing data stays 0.
		{ "run past the end", 1, 1, 1, { 0x00, 0xFF, 0x80 }, {} },
		{ "data ends early", 1, 2, 1, { 0x01 }, { 7 * 256 + 1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<byte> bank = amigaBank(c.widthUnits, c.height, c.planes, c.packed);
		BankManager bm(nullptr, Common::kPlatformAmiga);
		ASSERT_TRUE(bm.loadFromBuffer("A.BBK", 0, copyOf(bank), (uint32)bank.size()));
		bm.unpack(1, 0, 0);
		BobFrame *f = bm.fetchFrame(0);
		// Asserted, not just expected, because the loop below reads f->data by these sizes.
		ASSERT_EQ(c.widthUnits * 16, f->width);
		ASSERT_EQ(c.height, f->height);
		EXPECT_EQ(3, f->xhotspot);
		EXPECT_EQ(4, f->yhotspot);
		std::vector<int> expected(f->width * f->height, 0);
		for (int p : c.setPixels)
			expected[p / 256] = p % 256;
		for (size_t i = 0; i < expected.size(); ++i)
			EXPECT_EQ(expected[i], f->data[i]) << "pixel " << i;
	}
}

TEST(QueenBankManagerTest, FramesBeyondTheBankLeaveTheSlotEmpty) {
	std::vector<byte> bank = pcBankOf(2);
	BankManager bm(nullptr, Common::kPlatformPC);
	ASSERT_TRUE(bm.loadFromBuffer("A.BBK", 0, copyOf(bank), (uint32)bank.size()));
	bm.unpack(2, 5, 0);
	// The slot holds frame 2 by now; asking for frame 3 of a two-frame bank must clear it, not
	// leave the old picture.
	bm.unpack(3, 5, 0);
	EXPECT_EQ(0, bm.fetchFrame(5)->width);
	EXPECT_EQ(nullptr, bm.fetchFrame(5)->data);
}

TEST(QueenBankManagerTest, EraseFramesKeepsThePlayersFramesUnlessAll) {
	std::vector<byte> bank = pcBankOf(1);
	BankManager bm(nullptr, Common::kPlatformPC);
	ASSERT_TRUE(bm.loadFromBuffer("A.BBK", 0, copyOf(bank), (uint32)bank.size()));
	// Slots 37 and 38 lie on either side of the limit up to which eraseFrames(false) spares
	// frames.
	bm.unpack(1, 37, 0);
	bm.unpack(1, 38, 0);
	bm.eraseFrames(false);
	EXPECT_NE(nullptr, bm.fetchFrame(37)->data);
	EXPECT_EQ(nullptr, bm.fetchFrame(38)->data);
	bm.eraseFrames(true);
	EXPECT_EQ(nullptr, bm.fetchFrame(37)->data);
}

TEST(QueenBankManagerTest, ChecksOfSlotNumbersAreFatal) {
	BankManager bm(nullptr, Common::kPlatformPC);
	// EXPECT_DEATH runs the statement in a child process and matches the assertion text, so bm
	// stays usable here. This first check needs a bank slot that is still empty.
	EXPECT_DEATH(bm.unpack(1, 0, 0), "bank->data != NULL");
	EXPECT_DEATH(bm.close(18), "bankslot < MAX_BANKS_NUMBER");
	EXPECT_DEATH(bm.fetchFrame(256), "index < MAX_FRAMES_NUMBER");
	std::vector<byte> bank = pcBankOf(1);
	ASSERT_TRUE(bm.loadFromBuffer("A.BBK", 0, copyOf(bank), (uint32)bank.size()));
	EXPECT_DEATH(bm.unpack(1, 256, 0), "dstframe < MAX_FRAMES_NUMBER");
}

TEST(QueenBankManagerTest, LoadingTheSameBankTwiceKeepsIt) {
	QueenFixture::QueenGameDir game;
	game.writeRebuilt("PEM10");
	resetEngineEnvironment(game.path());
	{
		Queen::Resource res;
		BankManager bm(&res, res.getPlatform());
		bm.load("JOE_A.BBK", 7);
		bm.unpack(1, 0, 7);
		// Same bank and slot in another letter case: frame 2 must still unpack from slot 7
		// afterwards.
		bm.load("joe_a.bbk", 7);
		bm.unpack(2, 1, 7);
		EXPECT_EQ(3, bm.fetchFrame(0)->width);
		EXPECT_EQ(2, bm.fetchFrame(1)->width);
		bm.close(7);
		EXPECT_FALSE(bm.isLoaded(7));
	}
	Common::File::resetDefaultDirectories();
}

} // namespace
