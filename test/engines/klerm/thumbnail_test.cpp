// The picture block of a saved game: written from the game screen, read back
// into the overlay's colours; other tags, newer versions, other pixel sizes,
// cut files and absurd sizes read as no picture or a partly black one.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/stream.h"
#include "engines/klerm/saveload.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/save_writer.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using KlermTest::Thumbnail;

// A started game whose boot script loads room 1 and then loops, breaking once each pass, so the
// engine keeps running until a test quits it. e stays null when the start fails, which is why each
// test asserts it before anything else.
struct ThumbnailGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	ThumbnailGame() {
		KlermTest::Assembler boot;
		boot.loadRoom(1);
		size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		KlermTest::Game game;
		game.rooms.push_back(KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 8)));
		game.scripts.push_back({1, 1, boot.code()});
		t.write(game);
		e = t.start();
	}
};

// What one load gave: the picture, null when the block was refused, and where the stream stood
// afterwards. The unique_ptr deletes only the Surface object; its pixels have to be released
// through freePicture first.
struct Read {
	std::unique_ptr<Graphics::Surface> picture;
	int32 position;
};

// The position is taken after the load whether or not a picture came back, so a test can also
// check how far a refused block was skipped.
Read readBlock(Klerm::KlermEngine *e, const std::vector<byte> &bytes) {
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	Read r;
	r.picture.reset(e->loadThumbnail(&in));
	r.position = in.pos();
	return r;
}

void freePicture(Read &r) {
	if (r.picture)
		r.picture->free();
}

TEST(KlermThumbnail, APictureReadsBackInTheOverlaysColours) {
	ThumbnailGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	struct Pixel {
		// The 16-bit value in the block, with the channels expected from it. 0x1234 splits into
		// red 2, green 17 and blue 20; shifted up by 3, 2 and 3 bits they are 0x10, 0x44 and 0xA0.
		uint16 stored;
		int r, g, b;
	};
	// Each 5-6-5 field at the top of its byte.
	const Pixel pixels[] = {
		{0xFFFF, 248, 252, 248}, {0x0000, 0, 0, 0},    {0xF800, 248, 0, 0},
		{0x07E0, 0, 252, 0},     {0x001F, 0, 0, 248}, {0x1234, 0x10, 0x44, 0xA0},
	};
	Thumbnail t(3, 2);
	for (int i = 0; i < 6; i++)
		t.pixels[i] = pixels[i].stored;
	// The tag is accepted in either byte order.
	for (const char *tag : {"THMB", "BMHT"}) {
		t.tag = tag;
		Read r = readBlock(g.e, KlermTest::thumbnailBlock(t));
		ASSERT_TRUE(r.picture) << tag;
		EXPECT_EQ(3, r.picture->w);
		EXPECT_EQ(2, r.picture->h);
		EXPECT_EQ(2, r.picture->bytesPerPixel);
		for (int i = 0; i < 6; i++) {
			// The expected value goes through the system's own conversion, so the check doesn't
			// depend on how the overlay packs its channels.
			const uint16 want = (uint16)g.t.system.RGBToColor(pixels[i].r, pixels[i].g, pixels[i].b);
			EXPECT_EQ(want, *(const uint16 *)r.picture->getBasePtr(i % 3, i / 3)) << tag << " pixel " << i;
		}
		// The header takes 14 bytes and the six pixels two each; nothing past them may be
		// consumed.
		EXPECT_EQ(14 + 12, r.position);
		freePicture(r);
	}
}

TEST(KlermThumbnail, BlocksThatAreNoPictureOfThisKind) {
	struct Case {
		const char *what;
		Thumbnail block;
		bool picture;
		int32 position;
	};
	Thumbnail wrongTag(2, 2);
	wrongTag.tag = "THMX";
	Thumbnail newer(2, 2);
	newer.version = 2;
	// The size counts from the start of the block, tag included, so the skip ends at position
	// 1000.
	newer.size = 1000;
	Thumbnail threeBytes(2, 2);
	threeBytes.bytesPerPixel = 3;
	Thumbnail newerHuge(2, 2);
	newerHuge.version = 2;
	// One more than a signed 32-bit number can hold: the skip must still stop at the end of the
	// 1200 bytes and not go backwards.
	newerHuge.size = 0x80000000LL;
	Thumbnail newerTiny(2, 2);
	newerTiny.version = 2;
	// Less than the 9 bytes of tag, size and version already read, so the stream must stay where
	// it is.
	newerTiny.size = 3;
	Thumbnail empty(0, 5);
	// 8,000,000 bytes of pixels are within the limit, so the picture is made although the stream
	// holds almost none of them.
	Thumbnail huge(2000, 2000);
	huge.pixels.clear();
	// One past the largest signed 16-bit number.
	Thumbnail tooWide(32768, 1);
	tooWide.pixels.clear();
	// Each side is allowed by itself, but 6000 x 6000 x 2 is 72,000,000 bytes, above the
	// 67,108,864 of 64 MB. Like the block before, it is refused right after its header.
	Thumbnail tooLarge(6000, 6000);
	tooLarge.pixels.clear();
	const Case cases[] = {
		{"another tag: only the tag is read", wrongTag, false, 4},
		{"a newer version is skipped by its size", newer, false, 1000},
		{"a newer version's size past the file skips to the end", newerHuge, false, 1200},
		{"a newer version's size inside its own header skips nothing", newerTiny, false, 9},
		{"three bytes a pixel are skipped by the size", threeBytes, false, 2 * 2 * 3 + 14},
		{"no columns: an empty picture", empty, true, 14},
		{"larger than the file: all black", huge, true, 1200},
		{"a side no surface can have", tooWide, false, 14},
		{"more than 64 MB of pixels", tooLarge, false, 14},
	};
	ThumbnailGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	for (const Case &c : cases) {
		std::vector<byte> bytes = KlermTest::thumbnailBlock(c.block);
		// Room for the skips to land in.
		bytes.resize(std::max<size_t>(bytes.size(), 1200), 0);
		Read r = readBlock(g.e, bytes);
		EXPECT_EQ(c.picture, r.picture != nullptr) << c.what;
		EXPECT_EQ(c.position, r.position) << c.what;
		if (r.picture) {
			EXPECT_EQ(c.block.width, r.picture->w) << c.what;
			EXPECT_EQ(c.block.height, r.picture->h) << c.what;
			// An empty picture has no last pixel to look at. In the others the last pixel is the
			// one furthest from the data the file still had.
			if (r.picture->w && r.picture->h) {
				EXPECT_EQ((uint16)g.t.system.RGBToColor(0, 0, 0),
				          *(const uint16 *)r.picture->getBasePtr(r.picture->w - 1, r.picture->h - 1))
					<< c.what;
			}
		}
		freePicture(r);
	}
}

// A picture of a shape no save writes, but of a modest size, is read whole.
TEST(KlermThumbnail, AWideFlatPictureIsReadWhole) {
	ThumbnailGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	Thumbnail t(2000, 2);
	for (uint16 &p : t.pixels)
		p = 0xF800;
	Read r = readBlock(g.e, KlermTest::thumbnailBlock(t));
	ASSERT_TRUE(r.picture);
	EXPECT_EQ(2000, r.picture->w);
	EXPECT_EQ(2, r.picture->h);
	const uint16 red = (uint16)g.t.system.RGBToColor(248, 0, 0);
	// The last pixel of the last row is right only if both rows of 4000 bytes were read in full.
	EXPECT_EQ(red, *(const uint16 *)r.picture->getBasePtr(1999, 1));
	EXPECT_EQ(14 + 2000 * 2 * 2, r.position);
	freePicture(r);
}

TEST(KlermThumbnail, ACutBlockGivesAPartlyBlackPicture) {
	ThumbnailGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	Thumbnail t(4, 4);
	for (uint16 &p : t.pixels)
		p = 0xFFFF;
	std::vector<byte> bytes = KlermTest::thumbnailBlock(t);
	// Two and a half rows are left.
	bytes.resize(14 + 2 * 4 * 2 + 5);
	Read r = readBlock(g.e, bytes);
	ASSERT_TRUE(r.picture);
	const uint16 white = (uint16)g.t.system.RGBToColor(248, 252, 248);
	const uint16 black = (uint16)g.t.system.RGBToColor(0, 0, 0);
	int whites = 0, blacks = 0;
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++) {
			const uint16 p = *(const uint16 *)r.picture->getBasePtr(x, y);
			whites += p == white;
			blacks += p == black;
		}
	// Eight from the two whole rows, and two from the first four of the five bytes left over.
	EXPECT_EQ(10, whites);
	// The half pixel has its high byte: neither white nor black.
	EXPECT_EQ(5, blacks);
	freePicture(r);
}

TEST(KlermThumbnail, TheSavedPictureIsTheScreensAndReadsBack) {
	ThumbnailGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	// A few frames have to pass first, so that the room is on the screen when it is grabbed.
	GameDriver::Result res = g.t.driver.play({g.t.driver.afterFrames(3, [&] {
		Klerm::MemoryWriteStream out;
		g.e->saveThumbnail(&out);
		ASSERT_GE(out.size(), 14u);
		const byte *b = out.data();
		EXPECT_EQ(MKTAG('T', 'H', 'M', 'B'), READ_BE_UINT32(b));
		const int w = READ_BE_UINT16(b + 9), h = READ_BE_UINT16(b + 11);
		// A 200-line screen gives the shorter picture.
		EXPECT_EQ(160, w);
		EXPECT_EQ(100, h);
		EXPECT_EQ(1u, b[8]);
		EXPECT_EQ(2u, b[13]);
		// The stored size includes the header: 160 x 100 x 2 + 14 is 32014.
		EXPECT_EQ((uint32)(w * h * 2 + 14), READ_BE_UINT32(b + 4));
		EXPECT_EQ(READ_BE_UINT32(b + 4), out.size());
		// The picture is not blank: the room shows in it.
		std::vector<byte> bytes(b, b + out.size());
		Read r = readBlock(g.e, bytes);
		ASSERT_TRUE(r.picture);
		std::set<uint16> colours;
		for (int y = 0; y < h; y++)
			for (int x = 0; x < w; x++)
				colours.insert(*(const uint16 *)r.picture->getBasePtr(x, y));
		EXPECT_GT(colours.size(), 4u);
		freePicture(r);
		// The boot script never ends, so the test has to end the game itself.
		g.e->quitGame();
	})});
	EXPECT_TRUE(res.ok()) << res.failure;
}

// A system whose screen cannot be grabbed.
struct UngrabbableSystem : TestSystem {
	bool grabScreen(Graphics::Surface *) override { return false; }
};

// Without a screen to grab the block holds a black picture of 160 x 120.
TEST(KlermThumbnail, WithoutAScreenThePictureIsBlack) {
	ThumbnailGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	UngrabbableSystem noScreen;
	Klerm::MemoryWriteStream out;
	OSystem *const system = g_system;
	g_system = &noScreen;
	g.e->saveThumbnail(&out);
	// Put back before the first assertion: a failed ASSERT returns at once and would leave
	// g_system pointing at a local object that is gone.
	g_system = system;
	// 160 x 120 pixels of two bytes, and the header of 14.
	ASSERT_EQ(38414u, out.size());
	const byte *b = out.data();
	EXPECT_EQ(38414u, READ_BE_UINT32(b + 4));
	EXPECT_EQ(160, READ_BE_UINT16(b + 9));
	EXPECT_EQ(120, READ_BE_UINT16(b + 11));
	EXPECT_EQ(2u, b[13]);
	// Every byte after the header must be zero.
	EXPECT_EQ(out.size() - 14, (size_t)std::count(b + 14, b + out.size(), 0));
}

} // End of anonymous namespace
