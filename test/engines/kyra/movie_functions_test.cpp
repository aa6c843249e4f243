// The first game's game functions for movies, palettes and pages, called
// from a script: which frames a movie shows where, how long they stay, and
// what the palette and page functions change.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/wsamovie.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/picture_writer.h"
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
		// The last milliseconds of a frame's wait are spent reading the
		// clock: each reading moves it on.
		rig.system.setMillisPerClockRead(1);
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
		rig.system.setMillisPerClockRead(0);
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
	const uint32 t0 = rig.system.getMillis();
	call(kFnDisplayWSASequentialFrames, { 5, 2, kMovieX, kMovieY, 3, 3, 0 });
	EXPECT_EQ(std::vector<uint8>({ 15, 14, 13, 12 }), shown) << "frames 5, 4, 3, 2 once";
	EXPECT_GE(rig.system.getMillis() - t0, 4u * 3 * 16);
	shown.clear();
	call(kFnDisplayWSASequentialFrames, { 1, 2, kMovieX, kMovieY, 1, 3, 2 });
	EXPECT_EQ(std::vector<uint8>({ 11, 12, 11, 12 }), shown) << "two passes";
}

TEST_F(MovieFunctionsTest, FramesGoToTheScreenOrTheHiddenPageAndStayTheirTicks) {
	openMovie(0);
	shown.clear();
	const uint32 t0 = rig.system.getMillis();
	call(kFnRunWSAFrames, { kMovieX, kMovieY, 2, 4, 6, 0 });
	EXPECT_EQ(std::vector<uint8>({ 14, 15, 16 }), shown);
	EXPECT_GE(rig.system.getMillis() - t0, 3u * 2 * 16);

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

// A frame's ticks pass in 10 ms waits; the rest below 10 ms is spent
// reading the clock, not sleeping: after the first 10 ms step the clock
// jumps to 5 ms before the frame's end, and from then on each reading moves
// it by 1 ms.
TEST_F(MovieFunctionsTest, AFramesTicksPassInTenMillisecondStepsOnly) {
	openMovie(0);
	struct Case {
		int number;
		std::vector<int> arguments;
	};
	const Case cases[] = {
		{ kFnDisplayWSAFrame, { 2, kMovieX, kMovieY, 2, 0 } },
		{ kFnDisplayWSAFrameOnHidPage, { 3, kMovieX, kMovieY, 2, 0 } },
	};
	for (const Case &c : cases) {
		const uint32 end = rig.system.getMillis() + 2 * 16;
		std::vector<uint> sleeps;
		rig.system.setDelayHook([&](uint ms) {
			if (sleeps.empty()) {
				rig.system.setMillis(end - 5);
				rig.system.setMillisPerClockRead(1);
			}
			sleeps.push_back(ms);
		});
		call(c.number, c.arguments);
		rig.system.setMillisPerClockRead(0);
		rig.system.setDelayHook(nullptr);
		EXPECT_GE(rig.system.getMillis(), end) << c.number;
		EXPECT_EQ(std::vector<uint>({ 10 }), sleeps) << c.number;
	}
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

// A fill whose corner lies past the screen is the screen's own failed
// check: the game goes on with the page unchanged, and the warning names
// the check that failed.
TEST_F(MovieFunctionsTest, AFillPastTheScreenWarnsWithTheScreensCheck) {
	const std::vector<std::vector<int>> fills = {
		{ 3, 300, 190, 320, 199, 9 },
		{ 3, 300, 190, 319, 200, 9 },
	};
	for (const std::vector<int> &fill : fills) {
		testing::internal::CaptureStderr();
		call(kFnFillRect, fill);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find("Assertion failed x2 < SCREEN_W && y2 < SCREEN_H")) << fill[3] << ", " << fill[4] << ": " << err;
		EXPECT_EQ(0, screen->getPagePixel(3, 310, 195));
	}
}

// A fill with its corners swapped passes the screen's check: it draws
// nothing and reports no failed check.
TEST_F(MovieFunctionsTest, AFillWithSwappedCornersDrawsNothingAndWarnsNothing) {
	const std::vector<std::vector<int>> fills = {
		{ 3, 20, 20, 10, 30, 9 },
		{ 3, 10, 30, 20, 20, 9 },
	};
	for (const std::vector<int> &fill : fills) {
		testing::internal::CaptureStderr();
		call(kFnFillRect, fill);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(std::string::npos, err.find("Assertion failed")) << fill[1] << ", " << fill[2] << ": " << err;
		EXPECT_EQ(0, screen->getPagePixel(3, 15, 25));
	}
}

// A copy whose rectangle runs past the screen is the screen's own failed
// check: the game goes on with the target page unchanged, and the warning
// names the check that failed.
TEST_F(MovieFunctionsTest, ACopyPastTheScreenWarnsWithTheScreensCheck) {
	screen->fillRect(0, 0, 319, 199, 9, 3);
	const std::vector<std::vector<int>> copies = {
		{ 310, 0, 20, 5, 3, 0 },
		{ 0, 190, 5, 20, 3, 0 },
	};
	for (const std::vector<int> &copy : copies) {
		testing::internal::CaptureStderr();
		call(kFnCopyWSARegion, copy);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find("Assertion failed x1 + w <= SCREEN_W && y1 + h <= SCREEN_H"))
			<< copy[0] << ", " << copy[1] << ": " << err;
		EXPECT_EQ(0, screen->getPagePixel(0, copy[0] + 1, copy[1] + 1));
	}
}

// A page number past the sixteen pages is the screen's failed page check:
// every function that takes a page warns with that check and goes on.
TEST_F(MovieFunctionsTest, APagePastTheSixteenWarnsWithTheScreensPageCheck) {
	struct Case {
		const char *what;
		int number;
		std::vector<int> arguments;
		std::vector<std::string> text;
	};
	screen->setCurPage(0);
	screen->fillRect(0, 0, 319, 199, 5, 3);
	call(kFnSavePageToDisk, { 0, 3 }, { "SCENE.TMP" });
	const Case cases[] = {
		{ "o1_drawSceneAnimShape", 3, { 0, 10, 10, 0, 16 }, {} },
		{ "o1_savePageToDisk", kFnSavePageToDisk, { 0, 16 }, { "PAGE.TMP" } },
		{ "o1_loadPageFromDisk", kFnLoadPageFromDisk, { 0, 16 }, { "SCENE.TMP" } },
		{ "o1_copyWSARegion from", kFnCopyWSARegion, { 0, 0, 5, 5, 16, 0 }, {} },
		{ "o1_copyWSARegion to", kFnCopyWSARegion, { 0, 0, 5, 5, 3, 16 }, {} },
		{ "o1_setLogicPage", kFnSetLogicPage, { 16 }, {} },
		{ "o1_setLogicPage below", kFnSetLogicPage, { -1 }, {} },
		{ "o1_fillRect", kFnFillRect, { 16, 0, 0, 1, 1, 9 }, {} },
	};
	for (const Case &c : cases) {
		testing::internal::CaptureStderr();
		call(c.number, c.arguments, c.text);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find("Assertion failed pageNum < SCREEN_PAGE_NUM")) << c.what << ": " << err;
	}
	EXPECT_EQ(0, screen->curPage());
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
	const uint32 t0 = rig.system.getMillis();
	call(kFnShakeScreen, { 3, 2 });
	EXPECT_GE(rig.system.getMillis() - t0, 3u * 2 * 16);
	EXPECT_EQ(0, rig.system.shakePos());
	waited = 0;
	call(kFnShakeScreen, { -2, 5 });
	EXPECT_EQ(0u, waited);
}

} // End of anonymous namespace

namespace {

enum { kFnFadeSpecialPalette = 22 };

TEST_F(MovieFunctionsTest, AClickWhileClicksSkipEndsTheWaitsOfEveryPass) {
	openMovie(1);
	engine->setGameFlag(0xFE);
	bool clicked = false;
	rig.system.setDelayHook([&](uint ms) {
		waited += ms;
		if (!clicked) {
			clicked = true;
			rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 10, 10));
		}
	});
	waited = 0;
	call(kFnDisplayWSASequentialFrames, { 1, 4, kMovieX, kMovieY, 20, 1, 3 });
	EXPECT_TRUE(engine->skipRequested());
	EXPECT_EQ(14, screen->getPagePixel(0, kMovieX + 3, kMovieY + 2)) << "the pass still ends on its last frame";
	EXPECT_LT(waited, 20u * 16) << "no further waits after the click, in this pass or another";
}

// The amulet's frames come from the static data; their codes pick the
// effects that go with them.
struct AmuletCase {
	const char *what;
	std::vector<byte> frames;
	int lastEffect;
	int pixel;  // on the screen where the amulet shows, -1: untouched
};

// The amulet's movie (frame f all colour 10 + f) and its frame list.
Kyra::KyraEngine &startWithAmulet(KyraRig &rig, const std::vector<byte> &frames) {
	WsaWriter wsa(16, 8);
	for (int f = 0; f < 16; ++f)
		wsa.frames.push_back(std::vector<byte>(16 * 8, (byte)(10 + f)));
	rig.game.writeFile("AMULET.WSA", wsa.bytes());
	KyraDatWriter dat;
	dat.raw("AMULETEANIM.SEQ", frames);
	rig.game.writeFile("KYRA.DAT", dat.bytes());
	return rig.started();
}

TEST(MovieFunctionsAmuletTest, TheAmuletPlaysItsFramesWithTheirEffects) {
	const AmuletCase cases[] = {
		{ "an empty list", { 0xFF }, 112, -1 },
		{ "a frame without an effect", { 2, 0xFF }, 112, 12 },
		{ "frames 3 and 5", { 3, 5, 0xFF, 7 }, 114, 15 },
		{ "frame 14", { 7, 14, 0xFF }, 115, 24 },
	};
	for (const AmuletCase &c : cases) {
		NullSoundScope nullSound;
		KyraRig rig;
		Kyra::KyraEngine &e = startWithAmulet(rig, c.frames);
		Kyra::ScriptModule module = {};
		Kyra::ScriptRunState state = {};
		callGameFunction(e, module, state, 97, {});
		e.scriptInterpreter()->unload(&module);
		EXPECT_EQ(c.lastEffect, static_cast<Kyra::SoundNullDriver *>(e.sound())->lastEffect()) << c.what;
		EXPECT_EQ(c.pixel < 0 ? 0 : c.pixel, e.screen()->getPagePixel(0, 224 + 3, 152 + 2)) << c.what;
		EXPECT_EQ(1, e.queryGameFlag(45)) << c.what;
	}
}

TEST(MovieFunctionsAmuletTest, AClickWhileClicksSkipShowsTheRestWithoutWaiting) {
	NullSoundScope nullSound;
	KyraRig rig;
	Kyra::KyraEngine &e = startWithAmulet(rig, { 2, 3, 5, 6, 0xFF });
	e.setGameFlag(0xFE);
	uint32 waited = 0;
	bool clicked = false;
	rig.system.setDelayHook([&](uint ms) {
		waited += ms;
		if (!clicked) {
			clicked = true;
			rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 10, 10));
		}
	});
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	callGameFunction(e, module, state, 97, {});
	rig.system.setDelayHook(nullptr);
	e.scriptInterpreter()->unload(&module);
	EXPECT_EQ(114, static_cast<Kyra::SoundNullDriver *>(e.sound())->lastEffect()) << "every frame still plays";
	EXPECT_EQ(16, e.screen()->getPagePixel(0, 224 + 3, 152 + 2));
	EXPECT_LT(waited, 2u * 5 * 16) << "the frames after the click do not wait";
	EXPECT_EQ(1, e.queryGameFlag(45));
}

TEST(MovieFunctionsAmuletTest, TheAmuletsFramesWaitInTenMillisecondStepsOnly) {
	NullSoundScope nullSound;
	KyraRig rig;
	Kyra::KyraEngine &e = startWithAmulet(rig, { 2, 3, 0xFF });
	std::vector<uint> sleeps;
	rig.system.setDelayHook([&](uint ms) { sleeps.push_back(ms); });
	rig.system.setMillisPerClockRead(1);
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	callGameFunction(e, module, state, 97, {});
	rig.system.setMillisPerClockRead(0);
	rig.system.setDelayHook(nullptr);
	e.scriptInterpreter()->unload(&module);
	EXPECT_FALSE(sleeps.empty());
	for (uint ms : sleeps)
		EXPECT_EQ(10u, ms);
}

// The Amiga release keeps 32 colours a palette, the palettes one after the
// other in one block, and fades through other slots than the others.
TEST(MovieFunctionsAmigaTest, TheAmigaFadesUseTheirOwnPaletteSlots) {
	enum { kBytes = 96 };
	KyraRig rig;
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.platform = Common::kPlatformAmiga;
	Kyra::KyraEngine &e = rig.started(flags);
	Kyra::Screen &screen = *e.screen();
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	auto call = [&](int number, const std::vector<int> &arguments) { callGameFunction(e, module, state, number, arguments); };
	auto fill = [](uint8 *palette, int seed) {
		for (int i = 0; i < kBytes; ++i)
			palette[i] = (uint8)((i * 5 + seed) % 64);
	};
	auto shown = [&] { return std::vector<uint8>(screen.screenPalette(), screen.screenPalette() + kBytes); };
	auto slot = [&](int n) { return std::vector<uint8>(screen.getPalette(n), screen.getPalette(n) + kBytes); };
	for (int n = 0; n < 6; ++n)
		fill(screen.getPalette(n), n + 1);
	screen.setScreenPalette(screen.getPalette(0));
	const std::vector<uint8> room = slot(0), first = slot(1);

	call(kFnFadeEntirePalette, { 0, 1 });
	EXPECT_EQ(room, slot(4)) << "the room's colours are kept in slot 4";
	EXPECT_EQ(std::vector<uint8>(kBytes, 0), shown());

	fill(screen.getPalette(0), 40);
	call(kFnFadeEntirePalette, { 1, 1 });
	EXPECT_EQ(room, slot(0)) << "slot 4 comes back";
	EXPECT_EQ(room, shown());

	fill(screen.getPalette(2), 9);
	call(kFnFadeEntirePalette, { 2, 1 });
	EXPECT_EQ(std::vector<uint8>(kBytes, 0), slot(2));
	EXPECT_EQ(room, slot(0)) << "slot 1 is not copied in on the Amiga";
	EXPECT_EQ(first, slot(1));
	EXPECT_EQ(room, shown());

	// Palette 13 of the fades takes the colours from 1152 bytes on in the
	// block; every other number does nothing.
	for (int i = 0; i < kBytes; ++i)
		screen.getPalette(0)[1152 + i] = (uint8)(63 - i % 64);
	const std::vector<uint8> thirteen(screen.getPalette(0) + 1152, screen.getPalette(0) + 1152 + kBytes);
	call(kFnFadeSpecialPalette, { 12, 0, 0 });
	EXPECT_EQ(room, slot(0));
	call(kFnFadeSpecialPalette, { 13, 0, 0 });
	EXPECT_EQ(thirteen, slot(0));
	EXPECT_EQ(thirteen, shown());
	e.scriptInterpreter()->unload(&module);
}

} // End of anonymous namespace

namespace {

// Brynn's note: the picture of the release (by language in the speech
// release) over the play field, the two pages kept aside and given back.
TEST(MovieFunctionsNoteTest, TheNoteShowsByLanguageAndThePagesComeBack) {
	enum { kFnDisplayNote = 82, kFnRemoveNote = 83, kScene = 5, kScreen = 6 };
	struct Case {
		bool speech;
		int32 language;
		int colour;  // of the note shown; kScene: none was loaded
	};
	const Case cases[] = {
		{ false, Common::EN_ANY, 11 }, { true, Common::EN_ANY, 12 }, { true, Common::FR_FRA, 13 },
		{ true, Common::DE_DEU, 14 }, { true, Common::IT_ITA, kScene },
	};
	for (const Case &c : cases) {
		NullSoundScope nullSound;
		KyraRig rig;
		CpsWriter cps;
		cps.coding = CpsWriter::kPlain;
		const char *const notes[] = { "NOTE.CPS", "NOTEENG.CPS", "NOTEFRE.CPS", "NOTEGER.CPS" };
		for (int i = 0; i < 4; ++i)
			rig.game.writeFile(notes[i], cps.bytes(std::vector<byte>(64000, (byte)(11 + i))));
		if (c.speech)
			for (const std::string &name : Kyra1Game::speechArchiveNames())
				rig.game.writeFile(name, PakWriter().add(name + ".IN", { 1 }).bytes());
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.speech = c.speech;
		flags.lang = c.language;
		Kyra::KyraEngine &e = rig.started(flags);
		Kyra::Screen &screen = *e.screen();
		memset(screen.getPagePtr(2), kScene, 64000);
		memset(screen.getPagePtr(0), kScreen, 64000);
		Kyra::ScriptModule module = {};
		Kyra::ScriptRunState state = {};
		testing::internal::CaptureStderr();
		callGameFunction(e, module, state, kFnDisplayNote, {});
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.colour, screen.getPagePixel(0, 63, 8)) << c.language;
		EXPECT_EQ(c.colour, screen.getPagePixel(0, 256, 135)) << c.language;
		EXPECT_EQ(kScreen, screen.getPagePixel(0, 62, 8)) << "only the play field";
		EXPECT_EQ(kScreen, screen.getPagePixel(0, 63, 136));
		EXPECT_EQ(0, screen.setFont(1)) << "the note's font";

		callGameFunction(e, module, state, kFnRemoveNote, {});
		e.scriptInterpreter()->unload(&module);
		EXPECT_EQ(kScreen, screen.getPagePixel(0, 100, 50)) << "the screen comes back";
		EXPECT_EQ(kScene, screen.getPagePixel(2, 100, 50)) << "and the scene behind it";
		EXPECT_EQ(1, screen.setFont(1));
	}
}

} // End of anonymous namespace
