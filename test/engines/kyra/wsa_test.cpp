// WSA movies: opening every layout, showing frames by stepping the deltas
// the shorter way round, offscreen and straight onto a page.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/wsamovie.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/wsa_writer.h"

#include <string.h>

#include <memory>
#include <vector>

namespace {

using Kyra::SCREEN_W;

// The movie is 24 pixels wide, a multiple of 8, because the planar layout stores whole 8-pixel
// columns. Ten frames is an even count, so two frames can lie exactly five steps apart either way
// round the loop.
enum { kW = 24, kH = 10, kFrames = 10 };

// Ten frames of a moving figure over a painted background, colours below
// 32 for the Amiga.
std::vector<std::vector<byte> > movieFrames() {
	const std::vector<byte> room = roomPicture(44);
	std::vector<std::vector<byte> > frames;
	for (int f = 0; f < kFrames; ++f) {
		std::vector<byte> frame(kW * kH);
		for (int y = 0; y < kH; ++y)
			for (int x = 0; x < kW; ++x) {
				// The remainder is 0 to 29, so the background uses colours 1 to 30. Colour 0
				// therefore means that nothing was drawn, and 31 belongs to the figure alone.
				byte v = (byte)(1 + room[(80 + y) * SCREEN_W + x] % 30);
				// The figure covers x from 2f to 2f + 3: columns 0 to 3 in frame 0 and 18 to 21 in
				// frame 9. It stays inside the 24 columns and moves in every frame, so no two
				// frames are equal.
				if (x >= f * 2 && x < f * 2 + 4)
					v = 31;
				frame[y * kW + x] = v;
			}
		frames.push_back(frame);
	}
	return frames;
}

// Holds the rig and the source frames. The tests write their movies from these same frames and
// compare the page with them, so the expected picture never passes through the WSA coding.
struct WsaTest : public ::testing::Test {
	Kyra::KyraEngine &start(Kyra::GameVariantFlags flags = KyraRig::flags()) { return rig.started(flags); }
	::testing::AssertionResult shows(Kyra::Screen &screen, int page, int x, int y, const std::vector<byte> &frame) {
		// Only the movie's own rectangle is compared, and the first differing pixel ends the
		// search. The column and row reported are relative to the frame, not to the page.
		for (int row = 0; row < kH; ++row)
			for (int col = 0; col < kW; ++col)
				if (screen.getPagePixel(page, x + col, y + row) != frame[row * kW + col])
					return ::testing::AssertionFailure() << "differs at " << col << "," << row;
		return ::testing::AssertionSuccess();
	}
	KyraRig rig;
	std::vector<std::vector<byte> > frames = movieFrames();
};

TEST_F(WsaTest, FramesAreReachedTheShorterWayRoundTheLoop) {
	WsaWriter wsa(kW, kH);
	wsa.frames = frames;
	rig.game.writeFile("WALK.WSA", wsa.bytes());
	struct Case {
		const char *what;
		int offscreen;
	};
	const Case cases[] = { { "onto the page", 0 }, { "offscreen", 1 } };
	for (const Case &c : cases) {
		Kyra::KyraEngine &e = start();
		std::unique_ptr<Kyra::Movie> movie(e.createWSAMovie());
		// Before an open the frame count is -1, which differs from the 0 that a failed open
		// returns.
		EXPECT_EQ(-1, movie->frameCount());
		ASSERT_EQ(kFrames, movie->open("WALK.WSA", c.offscreen, nullptr)) << c.what;
		movie->setX(100);
		movie->setY(50);
		movie->setTargetPage(2);
		// The jumps cover both directions: 2 to 9 is three steps back over the loop against seven
		// forward, 9 to 1 is two forward over it, and 7 to 3 is four plain steps back. Each step
		// builds on the picture left by the one before, so a single wrong delta also spoils the
		// frames that follow.
		for (int frame : { 0, 2, 9, 1, 5, 0, 7, 3 }) {
			movie->displayFrame(frame);
			EXPECT_TRUE(shows(*e.screen(), 2, 100, 50, frames[frame])) << c.what << " frame " << frame;
		}
		// Frames outside the movie change nothing.
		movie->displayFrame(10);
		movie->displayFrame(-1);
		EXPECT_TRUE(shows(*e.screen(), 2, 100, 50, frames[3])) << c.what;
		// The pixel just left of the movie must still be 0. As no frame contains colour 0,
		// anything drawn one column too far left would show.
		EXPECT_EQ(0, e.screen()->getPagePixel(2, 99, 50));
		movie->close();
		EXPECT_FALSE(movie->opened());
		movie->displayFrame(0);
	}
}

// With its loop delta emptied, a movie shows which way it stepped: a way
// across the loop leaves frame 0's picture where the frame should be.
TEST_F(WsaTest, TheWayRoundTheLoopIsTakenOnlyWhenItIsShorter) {
	WsaWriter wsa(kW, kH);
	wsa.frames = frames;
	// The header takes 8 bytes here, so entry f of the table lies at 8 + 4f: the loop delta's
	// offset at 48 and the end at 52. Copying the end over the loop delta's offset leaves that
	// delta no bytes, while the other deltas keep their starting points.
	std::vector<byte> file = wsa.bytes();
	// Entries 10 (the loop delta) and 11 (the end) of the frame table.
	memcpy(&file[8 + 4 * kFrames], &file[8 + 4 * (kFrames + 1)], 4);
	rig.game.writeFile("NOLOOP.WSA", file);
	Kyra::KyraEngine &e = start();
	std::unique_ptr<Kyra::Movie> movie(e.createWSAMovie());
	struct Case {
		const char *what;
		int from, to;
		const std::vector<byte> &shown;
	};
	// From 1 to 9 is two steps back or eight forward. Going back undoes delta 1, which gives frame
	// 0, and the empty loop delta then changes nothing. From 2 to 7 is five steps either way; only
	// the forward path avoids the loop delta and can end on frame 7.
	const Case cases[] = {
		{ "1 to 9 goes back over the loop", 1, 9, frames[0] },
		{ "2 to 7, five either way, goes forward", 2, 7, frames[7] },
	};
	for (const Case &c : cases) {
		ASSERT_EQ(kFrames, movie->open("NOLOOP.WSA", 0, nullptr));
		movie->setX(100);
		movie->setY(50);
		movie->setTargetPage(2);
		movie->displayFrame(c.from);
		// The starting frame is asserted first, so that a failure below can only come from the
		// second step.
		ASSERT_TRUE(shows(*e.screen(), 2, 100, 50, frames[c.from])) << c.what;
		movie->displayFrame(c.to);
		EXPECT_TRUE(shows(*e.screen(), 2, 100, 50, c.shown)) << c.what;
	}
}

TEST_F(WsaTest, PageZeroShowsTheFrameAtTheNextUpdate) {
	WsaWriter wsa(kW, kH);
	wsa.frames = frames;
	rig.game.writeFile("WALK.WSA", wsa.bytes());
	Kyra::KyraEngine &e = start();
	// This update runs before the movie draws, so the one after displayFrame has to bring the
	// frame to the screen by itself.
	e.screen()->updateScreen();
	Kyra::Movie *movie = e.movieObject(0);
	ASSERT_TRUE(movie);
	movie->open("WALK.WSA", 0, nullptr);
	movie->setX(8);
	movie->setY(8);
	movie->setTargetPage(0);
	movie->displayFrame(4);
	e.screen()->updateScreen();
	// Reads the system's screen rather than the page. In frame 4 the figure covers columns 8 to
	// 11, so the pixel at column 9 is 31, a colour the background does not use.
	EXPECT_EQ(frames[4][3 * kW + 9], rig.system.screenPixel(8 + 9, 8 + 3));
}

TEST_F(WsaTest, AMovieWithoutFrameZeroStartsFromThePage) {
	WsaWriter wsa(kW, kH);
	wsa.frames = frames;
	wsa.noFirstFrame = true;
	rig.game.writeFile("NOFIRST.WSA", wsa.bytes());
	Kyra::KyraEngine &e = start();
	std::unique_ptr<Kyra::Movie> movie(e.createWSAMovie());
	// The count still includes the frame that has no delta, so ten frames are reported.
	ASSERT_EQ(kFrames, movie->open("NOFIRST.WSA", 0, nullptr));
	// The page holds frame 0 already, as the room picture would.
	for (int row = 0; row < kH; ++row)
		memcpy(e.screen()->getPagePtr(2) + (20 + row) * SCREEN_W + 30, &frames[0][row * kW], kW);
	memset(e.screen()->getPagePtr(2) + 19 * SCREEN_W + 30, 0, kW);
	// The position must be exactly where frame 0 was copied: the deltas are XORs, and over other
	// pixels they would give a wrong picture.
	movie->setX(30);
	movie->setY(20);
	movie->setTargetPage(2);
	// There is no delta for frame 0, so showing it must leave the page as it is. Frame 3 is then
	// reached through deltas 1 to 3 on top of it.
	movie->displayFrame(0);
	EXPECT_TRUE(shows(*e.screen(), 2, 30, 20, frames[0]));
	movie->displayFrame(3);
	EXPECT_TRUE(shows(*e.screen(), 2, 30, 20, frames[3]));
}

TEST_F(WsaTest, TheLaterLayoutsCarryAPaletteAndAnOrigin) {
	// 256 colours of three components, with values from 0 to 62, which fit in six bits.
	std::vector<byte> palette(768);
	for (size_t i = 0; i < palette.size(); ++i)
		palette[i] = (byte)(i % 63);
	WsaWriter v1(kW, kH);
	v1.frames = frames;
	v1.laterFormat = true;
	v1.palette = palette;
	WsaWriter v2(kW, kH);
	v2.frames = frames;
	v2.version = 2;
	v2.xOrigin = -4;
	v2.yOrigin = 3;
	v2.palette = palette;
	rig.game.writeFile("CD.WSA", v1.bytes());
	rig.game.writeFile("LATER.WSA", v2.bytes());

	Kyra::GameVariantFlags cd = KyraRig::flags();
	cd.platform = Common::kPlatformFMTowns;
	cd.altShapeHeader = true;
	Kyra::KyraEngine &e = start(cd);
	// Cleared first, so that a palette the movie failed to hand over would not compare equal.
	std::vector<byte> got(768, 0);
	std::unique_ptr<Kyra::WSAMovieV1> first(new Kyra::WSAMovieV1(&e));
	ASSERT_EQ(kFrames, first->open("CD.WSA", 0, got.data()));
	EXPECT_EQ(palette, got);
	EXPECT_TRUE(first->flags() & Kyra::WSAMovieV1::kHasPalette);

	struct Case {
		int option;
		bool offscreen;
	};
	// In this class option 0 selects the offscreen buffer and 2 does not, while the first test
	// opens its movies onto the page with 0. The palette and the picture must come out the same in
	// both modes.
	for (const Case &c : { Case{ 0, true }, Case{ 2, false } }) {
		Kyra::WSAMovieV2 movie(&e);
		got.assign(768, 0);
		ASSERT_EQ(kFrames, movie.open("LATER.WSA", c.option, got.data()));
		EXPECT_EQ(palette, got);
		EXPECT_EQ(c.offscreen, (movie.flags() & Kyra::WSAMovieV1::kOffscreen) != 0) << c.option;
		movie.setX(10);
		movie.setY(20);
		// The origin stored in the file is added to the position that was set: 10 - 4 = 6 and 20 +
		// 3 = 23. The frame is then looked for at that corrected place.
		EXPECT_EQ(6, movie.x());
		EXPECT_EQ(23, movie.y());
		movie.setTargetPage(4);
		movie.displayFrame(6);
		EXPECT_TRUE(shows(*e.screen(), 4, 6, 23, frames[6])) << c.option;
	}
}

TEST_F(WsaTest, AmigaFramesArePlanar) {
	WsaWriter wsa(kW, kH);
	wsa.frames = frames;
	wsa.amiga = true;
	// Amiga archives are big-endian; a plain file needs none.
	rig.game.writeFile("AMIGA.WSA", wsa.bytes());
	Kyra::GameVariantFlags amiga = KyraRig::flags();
	amiga.platform = Common::kPlatformAmiga;
	Kyra::KyraEngine &e = start(amiga);
	for (int offscreen : { 0, 1 }) {
		std::unique_ptr<Kyra::Movie> movie(e.createWSAMovie());
		// The factory has to choose the Amiga class from the platform flag alone. Otherwise the
		// planar deltas would be applied as if they held one byte per pixel.
		ASSERT_TRUE(dynamic_cast<Kyra::WSAMovieAmiga *>(movie.get()));
		ASSERT_EQ(kFrames, movie->open("AMIGA.WSA", offscreen, nullptr));
		movie->setX(40);
		movie->setY(40);
		movie->setTargetPage(6);
		for (int frame : { 0, 1, 8, 4 }) {
			movie->displayFrame(frame);
			EXPECT_TRUE(shows(*e.screen(), 6, 40, 40, frames[frame])) << "frame " << frame << " offscreen " << offscreen;
		}
	}
}

TEST_F(WsaTest, BadMoviesAreRefusedAndStayInsideTheirData) {
	WsaWriter wsa(kW, kH);
	wsa.frames = frames;
	std::vector<byte> good = wsa.bytes();
	// Twenty bytes hold the 8-byte header and three of the twelve table entries; the whole table
	// would end at byte 56.
	std::vector<byte> shortTable(good.begin(), good.begin() + 20);
	std::vector<byte> huge = good;
	// Bytes 2 and 3 are the width, low byte first, so the two assignments together make it 0x40FF,
	// or 16639 pixels.
	huge[2] = 0xFF;  // 24 + 0xFF00... wide
	huge[3] = 0x40;
	std::vector<byte> badOffsets = good;
	for (int i = 0; i < 4; ++i)
		badOffsets[8 + 4 * 3 + i] = 0xEE;  // frame 3's start far outside
	std::vector<byte> noLoop = good;
	for (int i = 0; i < 4; ++i)
		noLoop[8 + 4 * kFrames + i] = 0;  // the loop delta is missing
	rig.game.writeFile("SHORT.WSA", shortTable);
	rig.game.writeFile("HUGE.WSA", huge);
	rig.game.writeFile("OFFSETS.WSA", badOffsets);
	rig.game.writeFile("NOLOOP.WSA", noLoop);
	Kyra::KyraEngine &e = start();
	testing::internal::CaptureStderr();
	for (const char *name : { "SHORT.WSA", "HUGE.WSA", "NONE.WSA" }) {
		std::unique_ptr<Kyra::Movie> movie(e.createWSAMovie());
		EXPECT_EQ(0, movie->open(name, 0, nullptr)) << name;
		EXPECT_FALSE(movie->opened()) << name;
	}
	Kyra::WSAMovieV2 later(&e);
	EXPECT_EQ(0, later.open("NONE.WSA", 0, nullptr));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("couldn't load wsa file: 'NONE.WSA'"));
	EXPECT_NE(std::string::npos, err.find("shorter than its frame table"));

	// Both movies open with all ten frames, as their header and table can be read; the damage is
	// met only when stepping. The frames asked for pass the bad entry 3 on the way from 0 to 5 and
	// cross the loop from 9 to 0 and back. No picture is expected, only that the calls return.
	for (const char *name : { "OFFSETS.WSA", "NOLOOP.WSA" }) {
		std::unique_ptr<Kyra::Movie> movie(e.createWSAMovie());
		ASSERT_EQ(kFrames, movie->open(name, 0, nullptr)) << name;
		movie->setX(0);
		movie->setY(0);
		movie->setTargetPage(2);
		for (int frame : { 0, 5, 9, 0, 9 })
			movie->displayFrame(frame);
	}
	// A movie off the page is not drawn.
	std::unique_ptr<Kyra::Movie> movie(e.createWSAMovie());
	rig.game.writeFile("GOOD.WSA", good);
	movie->open("GOOD.WSA", 0, nullptr);
	// 310 + 24 = 334, past the right edge of a 320-pixel page.
	movie->setX(310);
	movie->setY(0);
	movie->setTargetPage(2);
	testing::internal::CaptureStderr();
	movie->displayFrame(0);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("is not on the page"));
}

} // End of anonymous namespace
