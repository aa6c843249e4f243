// The first game from the plugin: its intro plays the sequences of the
// static-resource file, shows their movie frames and ends on Escape.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/md5.h"
#include "engines/kyra/detection.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/seq_writer.h"
#include "test/engines/kyra/wsa_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

enum { kW = 32, kH = 16, kFrames = 4 };


std::vector<std::vector<byte> > logoFrames() {
	std::vector<std::vector<byte> > frames;
	for (int f = 0; f < kFrames; ++f) {
		std::vector<byte> frame(kW * kH);
		for (int i = 0; i < kW * kH; ++i)
			frame[i] = (byte)(100 + (i / kW + i % kW + f * 5) % 50);
		frames.push_back(frame);
	}
	return frames;
}

struct IntroTest : public ::testing::Test {
	NullSoundScope nullSound;  // first: before any engine is made
	IntroTest() : game("kyra1") {
		resetEngineEnvironment(game.path());
		Common::ConfigManager::instance().set("gameid", "kyra1", Common::ConfigManager::kTransientDomain);
		Common::ConfigManager::instance().set("path", game.path().c_str(), Common::ConfigManager::kTransientDomain);
		// The floppy release is known by the checksum of one of its files.
		std::vector<byte> release(2000);
		for (size_t i = 0; i < release.size(); ++i)
			release[i] = (byte)(i * 7 + 3);
		game.writeFile("GEMCUT.EMC", release);
		releaseMd5 = md5OfFirstMegabyte(release);
		Kyra::setTestChecksum("3c244298395520bb62b5edfe41688879", releaseMd5.c_str());

		// The Westwood logo: movie 0 on page 0, frames 0 to 3, a long
		// wait, then the end.
		ByteWriter logo;
		logo.u8(Seq::kWsaOpen).u8(0).u8(0);
		logo.u8(Seq::kWsaPlayFrame).u8(0).u8(0).le16(144).u8(60);
		// Twice: the next frame, a wait.
		logo.u8(Seq::kLoopInit).u8(0).u8(Seq::kWsaPlayNextFrame).u8(0).u8(Seq::kWaitTicks).le16(8);
		logo.u8(Seq::kLoopInc).u8(0).le16(2);
		logo.u8(Seq::kWaitTicks).le16(2000);
		logo.u8(Seq::kEndOfScript);
		KyraDatWriter dat;
		dat.raw("WESTWOOD-LOGO.SEQ", logo.bytes());
		for (const char *seq : { "KYRANDIA-LOGO.SEQ", "FOREST.SEQ", "MALCOLM-TREE.SEQ", "KALLAK-WRITING.SEQ", "KALLAK-MALCOLM.SEQ" })
			dat.raw(seq, { Seq::kEndOfScript });
		dat.strings("INTRO-WSA.TXT", { "WESTWOOD.WSA" });
		game.writeFile("KYRA.DAT", dat.bytes());

		WsaWriter wsa(kW, kH);
		wsa.frames = frames;
		CpsWriter top, bottom;
		bottom.palette = std::vector<byte>(768, 40);
		game.writeFile("INTRO.PAK", PakWriter()
		                                .add("WESTWOOD.WSA", wsa.bytes())
		                                .add("TOP.CPS", top.bytes(roomPicture(61)))
		                                .add("BOTTOM.CPS", bottom.bytes(roomPicture(62)))
		                                .add("8FAT.FNT", FntWriter().bytes())
		                                .bytes());
	}
	~IntroTest() override { Kyra::setTestChecksum(nullptr, nullptr); }

	bool shows(TestSystem &sys, int x, int y, int frame) {
		for (int row = 0; row < kH; ++row)
			for (int col = 0; col < kW; ++col)
				if (sys.screenPixel(x + col, y + row) != frames[frame][row * kW + col])
					return false;
		return true;
	}

	TempGameDir game;
	std::string releaseMd5;
	std::vector<std::vector<byte> > frames = logoFrames();
};

TEST_F(IntroTest, TheLogoMovieShowsItsFramesAndEscapeSkipsTheIntro) {
	TestSystem sys;
	GameDriver driver(sys);
	ASSERT_EQ(1u, GameDriver::detect(Kyra::registerPlugin, game.path()).size());
	Kyra::KyraEngine *engine = static_cast<Kyra::KyraEngine *>(driver.start(Kyra::registerPlugin, game.path()));
	ASSERT_TRUE(engine) << driver.lastError();
	driver.setQuitAction([engine] { engine->quitGame(); });

	bool sawFrame = false;
	uint32 escapeAt = 0;
	GameDriver::Result r = driver.play({
		driver.when([&] { return shows(sys, 144, 60, 2); }, [&] {
			sawFrame = true;
			escapeAt = sys.getMillis();
			// The game after the intro is not there yet: the window closes
			// as the intro ends.
			driver.key(Common::KEYCODE_ESCAPE, 27);
			driver.quit();
		}).within(5000),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(sawFrame);
	EXPECT_TRUE(engine->introAborted());
	// The 2000-tick wait was cut short.
	EXPECT_LT(sys.getMillis() - escapeAt, 10000u);
	// The intro's theme: file 0, track 2.
	EXPECT_EQ(0, static_cast<Kyra::SoundNullDriver *>(engine->sound())->loadedFile());
	// Page 0 was cleared after the skipped logo.
	EXPECT_EQ(0, engine->screen()->getPagePixel(0, 150, 65));
}

} // End of anonymous namespace

namespace {

// The credits' package: their text, the small and the large font, and the
// chalet picture behind them in a grey palette.
void writeCredits(KyraRig &rig, const std::vector<byte> &text, const std::vector<byte> &smallFont,
                  const std::vector<byte> &largeFont, const std::vector<byte> &chaletPixels) {
	CpsWriter chalet;
	chalet.palette = std::vector<byte>(768, 30);
	rig.game.writeFile("CREDITS.PAK", PakWriter()
	                                      .add("CREDITS.TXT", text)
	                                      .add("CREDIT6.FNT", smallFont)
	                                      .add("CREDIT8.FNT", largeFont)
	                                      .add("CHALET.CPS", chalet.bytes(chaletPixels))
	                                      .bytes());
}

TEST(CreditsTest, TheCreditsScrollUpOverTheChaletUntilAKey) {
	KyraRig rig;
	// A centred title in the large font, two names side by side (right- and
	// left-aligned) in the small one, then eight more rows: the scroll
	// stops when the last has reached y 175, the title then well inside
	// the window.
	ByteWriter text;
	text.u8(2).tag("AAAA").u8(13).u8(3).u8(1).tag("AA").u8(5).u8(4).u8(1).tag("A").u8(13);
	for (int i = 0; i < 8; ++i)
		text.tag("A").u8(13);
	FntWriter font;
	writeCredits(rig, text.bytes(), font.bytes(), font.bytes(), roomPicture(70));
	Kyra::KyraEngine &e = rig.started();
	const std::vector<byte> back = roomPicture(70);
	bool sawTitle = false;
	uint32 keyAt = 0;
	rig.system.setDelayHook([&](uint) {
		// The title's 'A's (16 pixels wide with spacing -1: 13) centred.
		for (int y = 40; y < 150 && !sawTitle; ++y)
			for (int x = 150; x < 170; ++x)
				sawTitle |= e.screen()->getPagePixel(0, x, y) == 15;
		if (!keyAt && rig.system.getMillis() > 200 * 5 * 16) {
			keyAt = rig.system.getMillis();
			rig.system.pushEvent(TestSystem::keyDown('a', 'a'));
		}
	});
	e.seq_playCredits();
	rig.system.setDelayHook(nullptr);
	EXPECT_TRUE(sawTitle);
	EXPECT_GT(keyAt, 0u);
	EXPECT_LT(rig.system.getMillis() - keyAt, 2000u) << "a key ends the credits";
	EXPECT_EQ(30, e.screen()->getPalette(0)[10]);
}

} // End of anonymous namespace

namespace {

// A line without a font byte is in the large font, whatever the line
// before it was in.
TEST(CreditsTest, OnlyLinesMarkedSmallAreSmall) {
	KyraRig rig;
	ByteWriter text;
	text.u8(1).tag("A").u8(13).tag("A").u8(13);
	// Empty rows below carry both lines up into the window.
	for (int i = 0; i < 10; ++i)
		text.u8(13);
	FntWriter small;  // 'A' 4 wide: 3 with spacing -1, centred at x 159
	FntWriter large;  // 'A' 10 wide: 9, centred at x 156
	large.glyphs[0].width = 10;
	large.glyphs[0].lines = { std::vector<byte>(10, 1) };
	writeCredits(rig, text.bytes(), small.bytes(), large.bytes(), std::vector<byte>(64000, 0));
	Kyra::KyraEngine &e = rig.started();
	int leftmost = 320;
	bool keyPushed = false;
	rig.system.setDelayHook([&](uint) {
		for (int y = 32; y < 160; ++y)
			for (int x = 140; x < 180; ++x)
				if (e.screen()->getPagePixel(0, x, y) == 15)
					leftmost = std::min(leftmost, x);

		if (!keyPushed && rig.system.getMillis() > 6000) {
			keyPushed = true;
			rig.system.pushEvent(TestSystem::keyDown('a', 'a'));
		}
	});
	e.seq_playCredits();
	rig.system.setDelayHook(nullptr);
	EXPECT_EQ(156, leftmost) << "the second line in the large font";
}

} // End of anonymous namespace

namespace {

// The parser keeps 250 entries: 250 centred lines, one a row, then ten
// right-aligned ones. The scroll stops when the last line kept reaches
// y 175, with the rows just above it in the window: the right-aligned
// lines, kept, would stand there left of the centred ones.
TEST(CreditsTest, OnlyTheFirst250LinesAreKept) {
	KyraRig rig;
	ByteWriter text;
	for (int i = 0; i < 250; ++i)
		text.tag("A").u8(13);
	for (int i = 0; i < 10; ++i)
		text.u8(3).tag("A").u8(13);
	FntWriter font;
	writeCredits(rig, text.bytes(), font.bytes(), font.bytes(), std::vector<byte>(64000, 0));
	Kyra::KyraEngine &e = rig.started();
	bool keyPushed = false;
	// Well after 2700 passes of 5 ticks: the scroll has stopped either way.
	rig.system.setDelayHook([&](uint) {
		if (!keyPushed && rig.system.getMillis() > 2700 * 5 * 16) {
			keyPushed = true;
			rig.system.pushEvent(TestSystem::keyDown('a', 'a'));
		}
	});
	e.seq_playCredits();
	rig.system.setDelayHook(nullptr);
	// The window as the scroll left it.
	int leftmost = 320, lines = 0;
	for (int y = 32; y < 160; ++y) {
		bool inRow = false;
		for (int x = 8; x < 320; ++x)
			if (e.screen()->getPagePixel(0, x, y) == 15) {
				leftmost = std::min(leftmost, x);
				inRow = true;
			}
		lines += inRow;
	}
	EXPECT_GT(lines, 0);
	EXPECT_EQ(159, leftmost) << "only the centred lines were kept";
}

} // End of anonymous namespace

namespace {

// The story picture is the language's: every file is there, each filled
// with a colour of its own, and the picture shown tells which was loaded.
// Japanese has the English picture with two caption lines over it.
TEST(IntroStoryTest, TheStoryPictureIsTheLanguagesAndJapaneseHasCaptions) {
	const char *const pictures[] = { "TEXT.CPS", "TEXT_ENG.CPS", "TEXT_FRE.CPS", "TEXT_GER.CPS", "TEXT_ITA.CPS", "TEXT_SPA.CPS" };
	struct Case {
		Common::Platform platform;
		Common::Language lang;
		bool speech;
		const char *picture;  // null: none
		bool captions;
	};
	const Case cases[] = {
		{ Common::kPlatformPC, Common::EN_ANY, false, "TEXT.CPS", false },
		{ Common::kPlatformAmiga, Common::EN_GRB, false, "TEXT.CPS", false },
		{ Common::kPlatformFMTowns, Common::EN_ANY, false, "TEXT_ENG.CPS", false },
		{ Common::kPlatformFMTowns, Common::JA_JPN, false, "TEXT_ENG.CPS", true },
		{ Common::kPlatformPC, Common::FR_FRA, false, "TEXT_FRE.CPS", false },
		{ Common::kPlatformPC, Common::DE_DEU, false, "TEXT_GER.CPS", false },
		{ Common::kPlatformPC, Common::IT_ITA, false, "TEXT_ITA.CPS", false },
		{ Common::kPlatformPC, Common::ES_ESP, false, "TEXT_SPA.CPS", false },
		{ Common::kPlatformPC, Common::NL_NLD, false, nullptr, false },
		{ Common::kPlatformPC, Common::EN_ANY, true, nullptr, false },
	};
	for (const Case &c : cases) {
		KyraRig rig;
		PakWriter pak;
		for (int i = 0; i < 6; ++i)
			pak.add(pictures[i], CpsWriter().bytes(std::vector<byte>(64000, (byte)(41 + i))));
		rig.game.writeFile("8FAT.FNT", FntWriter().bytes());
		rig.game.writeFile("STORY.PAK", pak.bytes(c.platform == Common::kPlatformAmiga));
		if (c.speech)
			for (const std::string &name : Kyra1Game::speechArchiveNames())
				rig.game.writeFile(name, PakWriter().add(name + ".IN", { 1 }).bytes());
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.platform = c.platform;
		flags.lang = c.lang;
		flags.speech = c.speech;
		if (c.lang == Common::JA_JPN) {
			// Entries 18 and 19 of the intro's texts are the caption.
			std::vector<std::string> texts(20, "");
			texts[18] = "AAAA";
			texts[19] = "AA";
			KyraDatWriter dat;
			dat.index(17, 0, KyraRig::datFeatures(flags), ".TNS");
			dat.strings("INTRO-STRINGS.JPN.TNS", texts);
			rig.game.writeFile("KYRA.DAT", dat.bytes());
		}
		Kyra::KyraEngine &e = rig.started(flags);
		Kyra::Screen &screen = *e.screen();
		screen.loadFont(1, "8FAT.FNT");
		screen.setFont(1);
		screen.fillRect(0, 0, 319, 199, 7, 0);
		testing::internal::CaptureStderr();
		e.seq_introStory();
		const std::string err = testing::internal::GetCapturedStderr();
		const std::string what = std::string("platform ") + std::to_string(c.platform) + ", language " + std::to_string(c.lang);
		// The picture expected, as this release loads it, on page 4.
		screen.clearPage(4);
		if (c.picture)
			screen.loadBitmap(c.picture, 4, 4, 0);
		EXPECT_EQ(screen.getPagePixel(4, 10, 10), screen.getPagePixel(0, 10, 10)) << what;
		EXPECT_EQ(!c.picture && !c.speech, err.find("no story graphics file found") != std::string::npos) << what;
		int printed = 0;
		for (int y = 170; y < 195; ++y)
			for (int x = 140; x < 180; ++x)
				printed += screen.getPagePixel(0, x, y) != screen.getPagePixel(4, x, y);
		EXPECT_EQ(c.captions, printed > 0) << what;
	}
}

} // End of anonymous namespace
