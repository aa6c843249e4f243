// The first game's game functions for movies, palettes and pages, called
// from a script: which frames a movie shows where, how long they stay, and
// what the palette and page functions change.

#include <gtest/gtest.h>

#include "engines/kyra/screen.h"
#include "engines/kyra/wsamovie.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/wsa_writer.h"

#include <string>
#include <vector>

namespace {

enum {
	kFnSavePageToDisk = 15,
	kFnOpenWSAFile = 41,
	kFnCloseWSAFile = 42,
	kFnRunWSAFromBeginningToEnd = 43,
	kFnDisplayWSAFrame = 44,
	kFnRunWSAFrames = 47,
	kFnLoadPageFromDisk = 51,
	kFnCopyWSARegion = 59,
	kFnDisplayWSAFrameOnHidPage = 63,
	kFnDisplayWSASequentialFrames = 64,
	kFnSetLogicPage = 84,
	kFnMakeAmuletAppear = 97,
	kFnShakeScreen = 107,
	kFnFadeEntirePalette = 126,
	kFnFillRect = 153,
	kMovieX = 40,
	kMovieY = 30
};

struct MovieFunctionsTest : public ::testing::Test {
	MovieFunctionsTest() {
		// Eight frames of 16 x 8, frame i all colour 10 + i.
		WsaWriter wsa(16, 8);
		for (int f = 0; f < 8; ++f)
			wsa.frames.push_back(std::vector<byte>(16 * 8, (byte)(10 + f)));
		rig.game.writeFile("TEST.WSA", wsa.bytes());
		engine = &rig.started();
		screen = engine->screen();
		// The colour at the movie's place on page 0 after every wait, when
		// it changed.
		rig.system.setDelayHook([this](uint ms) {
			waited += ms;
			const uint8 pixel = screen->getPagePixel(0, kMovieX + 3, kMovieY + 2);
			if (shown.empty() || shown.back() != pixel)
				shown.push_back(pixel);
		});
	}
	~MovieFunctionsTest() override {
		rig.system.setDelayHook(nullptr);
		engine->scriptInterpreter()->unload(&module);
	}
	int call(int number, const std::vector<int> &arguments, const std::vector<std::string> &text = {}) {
		return callGameFunction(*engine, module, state, number, arguments, text);
	}
	// Offscreen: the movie keeps its own picture, whatever the page holds.
	void openMovie(int movie) {
		call(kFnOpenWSAFile, { 0, movie, 0, 1 }, { "TEST.WSA" });
		ASSERT_TRUE(engine->movieObject(movie)->opened());
	}
	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
	Kyra::Screen *screen = nullptr;
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	std::vector<uint8> shown;
	uint32 waited = 0;
};

TEST_F(MovieFunctionsTest, SequentialFramesCountDownAndEveryPassShowsThemAll) {
	openMovie(3);
	shown.clear();
	call(kFnDisplayWSASequentialFrames, { 5, 2, kMovieX, kMovieY, 3, 3, 0 });
	EXPECT_EQ(std::vector<uint8>({ 15, 14, 13, 12 }), shown) << "frames 5, 4, 3, 2 once";
	EXPECT_GE(waited, 4u * 3 * 16);
	shown.clear();
	call(kFnDisplayWSASequentialFrames, { 1, 2, kMovieX, kMovieY, 1, 3, 2 });
	EXPECT_EQ(std::vector<uint8>({ 11, 12, 11, 12 }), shown) << "two passes";
}

TEST_F(MovieFunctionsTest, FramesGoToTheScreenOrTheHiddenPageAndStayTheirTicks) {
	openMovie(0);
	shown.clear();
	call(kFnRunWSAFrames, { kMovieX, kMovieY, 2, 4, 6, 0 });
	EXPECT_EQ(std::vector<uint8>({ 14, 15, 16 }), shown);
	EXPECT_GE(waited, 3u * 2 * 16);

	shown.clear();
	call(kFnRunWSAFromBeginningToEnd, { kMovieX, kMovieY, 1, 0, 0 });
	EXPECT_EQ(std::vector<uint8>({ 10, 11, 12, 13, 14, 15, 16, 17 }), shown) << "all frames from the first";

	call(kFnDisplayWSAFrame, { 2, kMovieX, kMovieY, 1, 0 });
	EXPECT_EQ(12, screen->getPagePixel(0, kMovieX, kMovieY));
	call(kFnDisplayWSAFrameOnHidPage, { 6, kMovieX, kMovieY, 1, 0 });
	EXPECT_EQ(16, screen->getPagePixel(2, kMovieX, kMovieY));
	EXPECT_EQ(12, screen->getPagePixel(0, kMovieX, kMovieY)) << "the screen keeps its frame";

	call(kFnCloseWSAFile, { 0 });
	EXPECT_FALSE(engine->movieObject(0)->opened());
}

TEST_F(MovieFunctionsTest, MissingMoviesAndMovieNumbersOutsideTheTenOnlyWarn) {
	testing::internal::CaptureStderr();
	call(kFnOpenWSAFile, { 0, 2, 0, 0 }, { "NONE.WSA" });
	call(kFnOpenWSAFile, { 0, 10, 0, 0 }, { "TEST.WSA" });
	call(kFnDisplayWSAFrame, { 2, kMovieX, kMovieY, 1, -1 });
	call(kFnRunWSAFrames, { kMovieX, kMovieY, 1, 0, 3, 2 });
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("Couldn't open wsa file 'NONE.WSA'"));
	EXPECT_NE(std::string::npos, err.find("movie object 10 out of range"));
	EXPECT_NE(std::string::npos, err.find("movie object -1 out of range"));
	EXPECT_FALSE(engine->movieObject(2)->opened());
}

TEST_F(MovieFunctionsTest, PagesAreFilledCopiedStoredAndSelected) {
	screen->setCurPage(0);
	call(kFnFillRect, { 3, 10, 20, 19, 29, 0x1A7 });
	EXPECT_EQ(0xA7, screen->getPagePixel(3, 10, 20));
	EXPECT_EQ(0xA7, screen->getPagePixel(3, 19, 29));
	EXPECT_EQ(0, screen->getPagePixel(3, 20, 29));
	EXPECT_EQ(0, screen->curPage()) << "the current page stays";

	call(kFnCopyWSARegion, { 10, 20, 5, 5, 3, 0 });
	EXPECT_EQ(0xA7, screen->getPagePixel(0, 14, 24));
	EXPECT_EQ(0, screen->getPagePixel(0, 15, 24));

	call(kFnSavePageToDisk, { 0, 3 }, { "SCENE.TMP" });
	screen->fillRect(0, 0, 319, 199, 5, 3);
	call(kFnLoadPageFromDisk, { 0, 3 }, { "SCENE.TMP" });
	EXPECT_EQ(0xA7, screen->getPagePixel(3, 10, 20));
	EXPECT_EQ(0, screen->getPagePixel(3, 30, 20));

	EXPECT_EQ(4, call(kFnSetLogicPage, { 4 }));
	EXPECT_EQ(4, screen->curPage());

	// Rectangles and pages outside the screen change nothing.
	testing::internal::CaptureStderr();
	call(kFnFillRect, { 3, 300, 190, 330, 199, 9 });
	call(kFnFillRect, { 16, 0, 0, 1, 1, 9 });
	call(kFnCopyWSARegion, { 310, 0, 20, 5, 3, 0 });
	EXPECT_EQ(-1, call(kFnSetLogicPage, { -1 }));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(0, screen->getPagePixel(3, 310, 195));
	EXPECT_EQ(4, screen->curPage());
}

TEST_F(MovieFunctionsTest, TheWholePaletteFadesToBlackAndBackToTheRoomPalette) {
	uint8 *current = screen->getPalette(0);
	for (int i = 0; i < 768; ++i) {
		current[i] = (uint8)(i % 64);
		screen->getPalette(1)[i] = (uint8)((i + 7) % 64);
	}
	screen->setScreenPalette(current);
	call(kFnFadeEntirePalette, { 0, 1 });
	EXPECT_EQ(5, screen->getPalette(3)[5]) << "the palette is kept";
	for (int i = 0; i < 768; i += 97)
		EXPECT_EQ(0, screen->screenPalette()[i]) << i;

	testing::internal::CaptureStderr();
	call(kFnFadeEntirePalette, { 1, 1 });
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("unimplemented o1_fadeEntirePalette function"));
	EXPECT_EQ(0, screen->screenPalette()[5]) << "no fade";

	call(kFnFadeEntirePalette, { 2, 1 });
	EXPECT_EQ(12, screen->screenPalette()[5]) << "the room palette";
}

TEST_F(MovieFunctionsTest, TheAmuletAppearsOnlyAsAFlagWithoutItsMovie) {
	EXPECT_EQ(0, engine->queryGameFlag(45));
	call(kFnMakeAmuletAppear, {});
	EXPECT_EQ(1, engine->queryGameFlag(45));
}

TEST_F(MovieFunctionsTest, TheScreenShakesOncePerCountWithItsTicksBetween) {
	waited = 0;
	call(kFnShakeScreen, { 3, 2 });
	EXPECT_GE(waited, 3u * 2 * 16);
	EXPECT_EQ(0, rig.system.shakePos());
	waited = 0;
	call(kFnShakeScreen, { -2, 5 });
	EXPECT_EQ(0u, waited);
}

} // End of anonymous namespace
