// The cut-scenes' subtitle files (lines in frame order, comments, and the
// lines that are refused), the player's choice of a movie, its subtitle
// colours and the late frames it skips.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/sword1/animation.h"
#include "sound/mixer.h"
#include "test/engines/sword1/game_files.h"
#include "test/support/dxa_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

using namespace Sword1;

namespace {

// A line is kept if its start is not above its end and lies beyond the end of the last line kept.
// A refused line leaves that end alone: "20 22" is turned down against 20, and "21 21" is still
// accepted, which it would not be if the end had moved to 22.
TEST(Sword1MovieTexts, LinesInFrameOrderAreKeptAndTheOthersWarned) {
	// The line ended by \r\n must come out without the \r, and the last has no line end at all.
	const std::string file =
	    "# intro subtitles\n"
	    "10 20 In Paris\n"
	    "\n"
	    "30 25 backwards\n"
	    "20 22 at the end frame of the one before\n"
	    "5 15 before the one before\n"
	    "21 21 never seen\n"
	    "  40   50   spaced out\r\n"
	    "60 70 the last one, without an end";
	Common::MemoryReadStream in((const byte *)file.data(), (uint32)file.size());
	Common::Array<MovieText> texts;
	testing::internal::CaptureStderr();
	readMovieTexts(in, "intro.txt", texts);
	const std::string warnings = testing::internal::GetCapturedStderr();
	// An ASSERT, because the loop below reads four entries without looking at the size.
	ASSERT_EQ(4u, texts.size());
	struct Expected {
		uint16 start, end;
		const char *text;
	} expected[] = {
		{ 10, 20, "In Paris" },
		{ 21, 21, "never seen" },
		{ 40, 50, "spaced out" },
		{ 60, 70, "the last one, without an end" },
	};
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(expected[i].start, texts[i].startFrame);
		EXPECT_EQ(expected[i].end, texts[i].endFrame);
		EXPECT_STREQ(expected[i].text, texts[i].text.c_str());
	}
	// Comments and empty lines count for the line numbers.
	EXPECT_NE(std::string::npos, warnings.find("intro.txt:4: startFrame (30) > endFrame (25)")) << warnings;
	EXPECT_NE(std::string::npos, warnings.find("intro.txt:5 startFrame (20) <= lastEnd (20)")) << warnings;
	EXPECT_NE(std::string::npos, warnings.find("intro.txt:6 startFrame (5) <= lastEnd (20)")) << warnings;
}

// The movie number for which the player looks for intro.dxa.
const int kIntro = 4;

// The system is shared with other tests and lives longer than this fixture, so sounds are stopped
// before a test and the update hook is taken out after it.
class Sword1MoviePlayerTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		_system.getMixer()->stopAll();
	}
	// The hook refers to local variables of its test; left in place it would be called after they
	// are gone.
	void TearDown() override { _system.setUpdateHook(nullptr); }

	// A grey ramp whose entry 250 is white.
	static std::vector<byte> rampPalette() {
		std::vector<byte> rgb(768);
		// Halving keeps the ramp at 127 or below, so white at 250 stands out as the brightest.
		// Entries 0 and 1 both come out black.
		for (int i = 0; i < 256; i++)
			rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = (byte)(i / 2);
		rgb[250 * 3] = rgb[250 * 3 + 1] = rgb[250 * 3 + 2] = 255;
		return rgb;
	}

	// The result can be null, so the tests check it before they use it.
	std::unique_ptr<MoviePlayer> player() {
		return std::unique_ptr<MoviePlayer>(
		    makeMoviePlayer(kIntro, nullptr, nullptr, _system.getMixer(), &_system));
	}

	TempGameDir _game{ "sword1" };
	TestSystem &_system = Sword1Fixture::sword1System();
};

TEST_F(Sword1MoviePlayerTest, OnlyAVideoWithoutASoundOfItsOwnIsPlayed) {
	// Asked before a movie is written to the folder.
	EXPECT_EQ(nullptr, player()) << "no intro.dxa";
	struct Case {
		const char *tag;
		bool loads;
	} cases[] = { { "NULL", true }, { "WAVE", false } };
	// The movie is written again with the other tag and opened by a new player, so nothing carries
	// over from the round before.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.tag);
		DxaMovie movie(32, 16, 0, 12, 1);
		// One frame of 32 x 16 bytes, all colour 7, marked as a key by its own palette.
		movie.soundTag(c.tag).palette(rampPalette()).rawFrame(2, dxaDeflate(std::vector<byte>(32 * 16, 7)), true);
		_game.writeFile("intro.dxa", movie.bytes());
		std::unique_ptr<MoviePlayer> p = player();
		ASSERT_NE(nullptr, p);
		testing::internal::CaptureStderr();
		EXPECT_EQ(c.loads, p->load(kIntro));
		testing::internal::GetCapturedStderr();
	}
}

TEST_F(Sword1MoviePlayerTest, TheBrightestAndDarkestColoursWriteTheSubtitles) {
	DxaMovie movie(32, 16, 0, 12, 1);
	movie.soundTag("NULL").palette(rampPalette()).rawFrame(2, dxaDeflate(std::vector<byte>(32 * 16, 7)), true);
	_game.writeFile("intro.dxa", movie.bytes());
	std::unique_ptr<MoviePlayer> p = player();
	ASSERT_NE(nullptr, p);
	ASSERT_TRUE(p->load(kIntro));
	// Palettes come with three bytes an entry when packed and four when not; both must give the
	// same colours.
	struct Case {
		bool packed;
		int stride;
	} cases[] = { { true, 3 }, { false, 4 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.stride);
		const std::vector<byte> ramp = rampPalette();
		// In the four-byte form the spare byte keeps 0xEE, so a reader with the wrong stride would
		// pick up a wrong colour.
		std::vector<byte> pal(256 * c.stride, 0xEE);
		for (int i = 0; i < 256; i++)
			for (int k = 0; k < 3; k++)
				pal[i * c.stride + k] = ramp[i * 3 + k];
		// A second black entry and a second white one: the last of each wins.
		pal[9 * c.stride] = pal[9 * c.stride + 1] = pal[9 * c.stride + 2] = 0;
		for (int k = 0; k < 3; k++)
			pal[252 * c.stride + k] = 255;
		p->applyPalette(pal.data(), c.packed);
		EXPECT_EQ(252, p->lightColour());
		EXPECT_EQ(9, p->darkColour());
		EXPECT_EQ(255, _system.palette()[252 * 4]);
		// Entry 129 of the ramp is 129 / 2 = 64; the system's own palette has four bytes an entry
		// whatever came in.
		EXPECT_EQ(64, _system.palette()[129 * 4 + 1]);
	}
}

// Frames 3 to 13 are the first eleven skips, so 14 is forced. 15 to 19 make five more, 20 is shown
// for its palette and leaves the count at five, 21 to 26 bring it to eleven, and 27 is forced. 28
// and 29 are skipped as the movie ends.
TEST_F(Sword1MoviePlayerTest, LateFramesAreSkippedButEveryTwelfthAndAPaletteChangeAreShown) {
	// 30 frames; frame 20 brings a new palette. After frame 2 the clock
	// jumps 5 s ahead, so every later frame is late.
	const int kFrames = 30, kNewPalette = 20;
	DxaMovie movie(32, 16, 0, 12, kFrames);
	movie.soundTag("NULL").palette(rampPalette()).rawFrame(2, dxaDeflate(std::vector<byte>(32 * 16, 7)), true);
	for (int f = 1; f < kFrames; f++) {
		if (f == kNewPalette)
			movie.palette(rampPalette()).rawFrame(2, dxaDeflate(std::vector<byte>(32 * 16, 9)), true);
		else
			movie.unchanged();
	}
	_game.writeFile("intro.dxa", movie.bytes());
	std::unique_ptr<MoviePlayer> p = player();
	ASSERT_NE(nullptr, p);
	ASSERT_TRUE(p->load(kIntro));
	std::vector<uint32> shown;
	// Called at a screen update, so it records just the frames that were really shown. The third
	// is frame 2, and there the clock jumps.
	_system.setUpdateHook([&] {
		shown.push_back(p->currentFrame());
		if (shown.size() == 3)
			_system.advanceMillis(5000);
	});
	testing::internal::CaptureStderr();
	p->play();
	const std::string warnings = testing::internal::GetCapturedStderr();
	// Eleven skipped in a row, then one forced; the palette change shows its
	// frame without ending the count.
	const std::vector<uint32> expected = { 0, 1, 2, 14, 20, 27 };
	EXPECT_EQ(expected, shown);
	for (int f = 3; f < kFrames; f++) {
		// Frame 20 must not be reported as skipped, though it is as late as its neighbours.
		const bool skipped = f != 14 && f != 20 && f != 27;
		EXPECT_EQ(skipped, warnings.find("Skipped frame " + std::to_string(f) + "!") != std::string::npos) << f;
	}
	EXPECT_NE(std::string::npos, warnings.find("Forced frame 14 to be displayed")) << warnings;
	EXPECT_NE(std::string::npos, warnings.find("Forced frame 27 to be displayed")) << warnings;
	// The cut-scene leaves a black palette behind.
	EXPECT_EQ(0, _system.palette()[250 * 4]);
}

} // End of anonymous namespace
