/*
 * Starts engines with made-up sprite lists and compares what is drawn, scaled or decoded pixel by
 * pixel. Most tests put the arrow and the square into the first game's main list through
 * startWithMainSprites(), draw on the fixture's own 320 x 200 surface and read the result back
 * with screenPart(). Drawing adds up on that surface, so each check within a test uses a place of
 * its own. The other tests feed in damaged lists, or the second game's format with its separate
 * lists.
 */
#include "engines/saga/sprite.h"

#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/sprite_writer.h"

#include "graphics/surface.h"

using namespace SagaFixture;

namespace {

// A 3 x 2 arrow drawn up and left of its point, and a 4 x 4 square whose
// pixels are numbered, for the scaler.
const SpriteImageSpec kArrow = { -1, -2, 3, 2, { 0, 5, 0, 5, 5, 5 } };
const SpriteImageSpec kSquare = { 0, 0, 4, 4, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } };

class SagaSpriteTest : public SagaEngineTest {
protected:
	void TearDown() override { _screen.free(); }

	// The first game with the list as its main sprites.
	Saga::SagaEngine *startWithMainSprites(const Bytes &list) {
		// The list goes into the slot that row 0's resource numbers name for the main sprites.
		// files[0] must therefore be the demo's resource file.
		std::vector<GameFile> files = firstDemoFiles();
		std::vector<Bytes> resources = gameResources(0, {});
		resources[Saga::description(0).resourceNumbers->mainSprites] = list;
		files[0].bytes = resourceFileBytes(resources, false);
		writeRelease(0, files);
		Saga::SagaEngine *engine = start();
		// The surface has one byte for each pixel, and the tests count on untouched pixels reading
		// 0.
		_screen.create(320, 200, 1);
		return engine;
	}
	// The screen rows y .. y + rows - 1 from column x, width columns each.
	Bytes screenPart(int x, int y, int width, int rows) const {
		Bytes part;
		for (int row = 0; row < rows; ++row) {
			// Rows are fetched one at a time and joined without gaps, so the result doesn't depend
			// on the surface's pitch.
			const byte *p = static_cast<const byte *>(_screen.getBasePtr(x, y + row));
			part.insert(part.end(), p, p + width);
		}
		return part;
	}

	Graphics::Surface _screen;
	const Common::Rect _wholeScreen{ 320, 200 };
};

TEST_F(SagaSpriteTest, ImagesAreDrawnAtTheirOffsetsAndClipped) {
	Saga::SagaEngine *engine = startWithMainSprites(spriteListBytes({ kArrow, kSquare }, false, false));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Sprite &sprite = *engine->_sprite;
	ASSERT_EQ(2, sprite._mainSet.count);
	EXPECT_EQ(&sprite._mainSet, sprite._arrowSet) << "the first game shares one list";

	// The arrow's offset (-1, -2) puts its corner at (10, 10). The part read starts one column
	// further left, so an arrow drawn too far left would show.
	sprite.drawAt(_screen, _wholeScreen, sprite._mainSet, 0, Common::Point(11, 12), 256);
	EXPECT_EQ(Bytes({ 0, 0, 5, 0, 0, 0, 5, 5, 5, 0 }), screenPart(9, 10, 5, 2)) << "transparent pixels are skipped";

	// Up and left of the screen's corner, then cut by a clip rectangle.
	sprite.drawAt(_screen, _wholeScreen, sprite._mainSet, 0, Common::Point(0, 2), 256);
	EXPECT_EQ(Bytes({ 5, 0, 5, 5 }), screenPart(0, 0, 2, 2));
	// The clip rectangle leaves out its right and bottom edges: 40 to 42 by 40 to 41 is two pixels
	// of a single row.
	sprite.drawAt(_screen, Common::Rect(40, 40, 42, 41), sprite._mainSet, 1, Common::Point(40, 40), 256);
	EXPECT_EQ(Bytes({ 1, 2, 0, 0, 0, 0 }), screenPart(40, 40, 3, 2));
	// The clip rectangle must lie within the surface: 321 columns are one too many.
	EXPECT_DEATH(sprite.drawAt(_screen, Common::Rect(0, 0, 321, 10), sprite._mainSet, 1, Common::Point(0, 0), 256),
		"Assertion failed");
	EXPECT_DEATH(sprite.drawAt(_screen, _wholeScreen, sprite._mainSet, 2, Common::Point(0, 0), 256),
		"spriteList.spriteCount>spriteNumber");
}

TEST_F(SagaSpriteTest, ScalingKeepsEveryOtherRowAndColumnAtHalfSize) {
	Saga::SagaEngine *engine = startWithMainSprites(spriteListBytes({ kArrow, kSquare }, false, false));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Sprite &sprite = *engine->_sprite;
	// Scale 256 is full size. At 128 the square keeps the second pixel of each pair in its second
	// and fourth rows: 6, 8, 14 and 16. The arrow's offset of -1 stays -1 at half size, because
	// halving rounds down and not towards zero.
	struct Case {
		int index, scale;
		int width, height, offsetX, offsetY;
		Bytes pixels;
	} cases[] = {
		{ 1, 256, 4, 4, 0, 0, kSquare.pixels },
		{ 1, 128, 2, 2, 0, 0, { 6, 8, 14, 16 } },
		{ 0, 128, 1, 1, -1, -1, { 5 } },
		{ 1, 0, 0, 0, 0, 0, {} },    // scaled away to nothing, not drawn whole
		{ 1, -64, 0, 0, 0, 0, {} },
	};
	for (const Case &c : cases) {
		int width, height, offsetX, offsetY;
		const byte *pixels;
		sprite.getScaledImage(sprite._mainSet, c.index, c.scale, width, height, offsetX, offsetY, pixels);
		EXPECT_EQ(c.width, width) << c.scale;
		EXPECT_EQ(c.height, height) << c.scale;
		EXPECT_EQ(c.offsetX, offsetX) << c.scale;
		EXPECT_EQ(c.offsetY, offsetY) << c.scale;
		// Width times height is the number of pixels to compare, so for an image scaled to nothing
		// no pixel is read.
		EXPECT_EQ(c.pixels, Bytes(pixels, pixels + width * height)) << c.index << " at " << c.scale;
	}
}

TEST_F(SagaSpriteTest, CentringHitTestingAndTheDepthMask) {
	Saga::SagaEngine *engine = startWithMainSprites(spriteListBytes({ kArrow, kSquare }, false, false));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Sprite &sprite = *engine->_sprite;

	// Smaller than the rectangle: centred; larger: from its corner, clipped.
	sprite.drawCentred(_screen, _wholeScreen, sprite._mainSet, 1, Common::Rect(100, 100, 110, 108), 256);
	EXPECT_EQ(Bytes({ 0, 1, 2, 3, 4, 0 }), screenPart(102, 102, 6, 1));
	// Two pixels of each of the first two rows fit. The third row and column read back show that
	// nothing spills out.
	sprite.drawCentred(_screen, Common::Rect(200, 100, 202, 102), sprite._mainSet, 1, Common::Rect(200, 100, 202, 102), 256);
	EXPECT_EQ(Bytes({ 1, 2, 0, 5, 6, 0, 0, 0, 0 }), screenPart(200, 100, 3, 3));

	// With its point at (10, 10) the arrow covers columns 9 to 11 and rows 8 and 9. (9, 8) is
	// inside but transparent; the last two lie right of it and above it.
	struct HitCase {
		int x, y;
		bool opaque;
	} hits[] = { { 9, 8, false }, { 10, 8, true }, { 9, 9, true }, { 12, 9, false }, { 10, 7, false } };
	for (const HitCase &c : hits)
		EXPECT_EQ(c.opaque, sprite.isOpaqueAt(sprite._mainSet, 0, Common::Point(10, 10), 256, Common::Point(c.x, c.y)))
			<< c.x << "," << c.y;

	// The mask is deeper than 3 on the right half only; nothing lies deeper than 15.
	Bytes maskBytes(320 * 200, 2);
	for (int y = 0; y < 200; ++y)
		for (int x = 160; x < 320; ++x)
			maskBytes[y * 320 + x] = 0xF9;
	const Saga::DepthMask mask = { maskBytes.data(), 320, 200 };
	// The square covers columns 158 to 161 and the deeper half starts at 160, so only its pixels 3
	// and 4 appear.
	sprite.drawBehindMask(_screen, _wholeScreen, sprite._mainSet, 1, Common::Point(158, 50), 256, 3, &mask);
	EXPECT_EQ(Bytes({ 0, 0, 3, 4 }), screenPart(158, 50, 4, 1));
	// Even over the bytes 0xF9 nothing is drawn at depth 15. The whole byte would be above 15, so
	// it is its low four bits, 9, that count as the depth.
	sprite.drawBehindMask(_screen, _wholeScreen, sprite._mainSet, 1, Common::Point(170, 60), 256, 15, &mask);
	EXPECT_EQ(Bytes(4, 0), screenPart(170, 60, 4, 1));
}

// Behind the depth mask the drawn area is the sprite's rectangle cut by the
// clip rectangle; an inverted clip rectangle is a failed rectangle check,
// not a complaint about the display.
TEST_F(SagaSpriteTest, OccludedDrawingWithAnInvertedClipRectangleFailsTheRectangleCheck) {
	Saga::SagaEngine *engine = startWithMainSprites(spriteListBytes({ kArrow, kSquare }, false, false));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Sprite &sprite = *engine->_sprite;
	Bytes maskBytes(320 * 200, 0x0F);
	const Saga::DepthMask mask = { maskBytes.data(), 320, 200 };
	// A proper rectangle is made first and one side is then moved past its opposite: right becomes
	// 30 while left is 40.
	Common::Rect inverted(40, 40, 60, 60);
	inverted.right = 30;
	EXPECT_DEATH(sprite.drawBehindMask(_screen, inverted, sprite._mainSet, 1, Common::Point(45, 45), 256, 3, &mask),
		"Assertion failed isValidRect\\(\\)");
	inverted = Common::Rect(40, 40, 60, 60);
	inverted.bottom = 20;
	EXPECT_DEATH(sprite.drawBehindMask(_screen, inverted, sprite._mainSet, 1, Common::Point(45, 45), 256, 3, &mask),
		"Assertion failed isValidRect\\(\\)");
}

TEST_F(SagaSpriteTest, BadSpriteListsStopTheGameAndShortRunsLeavePixelsClear) {
	Bytes offsetAtEnd = spriteListBytes({ kArrow }, false, false);
	// Byte 2 is the low byte of the only offset. It now equals the list's size, 16, so the image
	// would begin just where the list stops.
	offsetAtEnd[2] = (byte)offsetAtEnd.size();
	// A count of three needs three offsets, but the four bytes have room for one.
	Bytes shortTable = { 3, 0, 8, 0 };
	Bytes headerCut = spriteListBytes({ kArrow }, false, false);
	// The header starts at 4 and takes four bytes; only two of them are left.
	headerCut.resize(6);
	// 255 x 255 is the largest size a one-byte header field can give. No pixels are needed, as the
	// size alone must be refused.
	SpriteImageSpec huge = { 0, 0, 255, 255, {} };
	Bytes tooLarge = spriteListBytes({ huge }, false, false);
	struct Case {
		const char *what;
		Bytes list;
		const char *message;
	} cases[] = {
		{ "offset at the end", offsetAtEnd, "Sprite::loadList offset exceed" },
		{ "table past the end", shortTable, "Sprite::loadList offset exceed" },
		{ "header past the end", headerCut, "Sprite::loadList offset exceed" },
		{ "image above the decode buffer", tooLarge, "Sprite::decodeRLEBuffer outLength > _decodeBufLen" },
	};
	for (const Case &c : cases) {
		EXPECT_DEATH(startWithMainSprites(c.list), c.message) << c.what;
		_driver.endEngine();
	}

	// The square is one run of 16 opaque pixels, so 11 of them remain after the cut. The run still
	// claims 16, and the missing ones must come out as 0 and not as leftovers.
	Bytes cut = spriteListBytes({ kSquare }, false, false);
	cut.resize(cut.size() - 5);
	Saga::SagaEngine *engine = startWithMainSprites(cut);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const Saga::SpriteImage &image = engine->_sprite->_mainSet.images[0];
	EXPECT_EQ(Bytes({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 0, 0 }), Bytes(image.pixels, image.pixels + 16));
}

TEST_F(SagaSpriteTest, TheSecondGameReadsBigHeadersBottomRowFirst) {
	const int row = rowOf(Saga::kGameTypeSecond, Common::EN_ANY);
	std::vector<GameFile> files = filesOfRow(row);
	const Common::DetectionFileEntry *entries = Saga::description(row).desc.files;
	std::vector<Bytes> resources = gameResources(row, {});
	// The writer stores the rows from the bottom up and the checks expect them from the top down,
	// so the loader has to turn them round.
	resources[13] = spriteListBytes({ kArrow }, false, true, true);
	resources[14] = spriteListBytes({ kSquare, kArrow }, false, true, true);
	for (size_t i = 0; i < files.size(); ++i)
		if (entries[i].fileType & Saga::kFileTypeResources)
			files[i].bytes = resourceFileBytes(resources, false);
	writeRelease(row, files);
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const Saga::Sprite &sprite = *engine->_sprite;
	// Unlike the first game, the arrow and reminder lists are separate here, and the main list is
	// empty at the start.
	ASSERT_EQ(1, sprite._arrowSet->count);
	ASSERT_EQ(2, sprite._reminderSet->count);
	EXPECT_EQ(0, sprite._mainSet.count);
	const Saga::SpriteImage &arrow = sprite._arrowSet->images[0];
	EXPECT_EQ(-1, arrow.offsetX);
	EXPECT_EQ(-2, arrow.offsetY);
	EXPECT_EQ(kArrow.pixels, Bytes(arrow.pixels, arrow.pixels + 6));
	const Saga::SpriteImage &square = sprite._reminderSet->images[0];
	EXPECT_EQ(kSquare.pixels, Bytes(square.pixels, square.pixels + 16));
}

} // End of anonymous namespace
