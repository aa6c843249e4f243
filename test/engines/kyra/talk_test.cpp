// Characters speaking: the text above them while they talk, its length,
// and the screen as it was afterwards.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "sound/mixer.h"
#include "test/engines/kyra/emc_writer.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/engines/kyra/main_trace.h"
#include "test/engines/kyra/voice_writer.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// What talk needs of a started engine: the fat font, the character shapes,
// the timers and animation objects, and the player standing in room 5 at
// 160, 120.
void standPlayerToTalk(Kyra::KyraEngine &e) {
	Kyra::Screen &screen = *e.screen();
	screen.setAnimBlockPtr(3750);
	screen.loadFont(1, "8FAT.FNT");
	screen.setFont(1);
	e.loadCharacterShapes();
	e.setupTimers();
	screen.setShapePages(5, 3);
	e.allocateObjectBackgrounds();
	e.animator()->setupAnimObjects();
	Kyra::Character &p = e.character(0);
	p.sceneId = 5;
	p.x1 = p.x2 = 160;
	p.y1 = p.y2 = 120;
	p.animFrame = 7;
	e.animator()->animRefreshNPC(0);
}

struct TalkTest : public ::testing::Test {
	TalkTest() {
		game.writeStartable(rig.game);
		engine = &rig.started();
		screen = engine->screen();
		standPlayerToTalk(*engine);
	}
	// A speech frame reads the clock through its last milliseconds: the
	// clock has to move on with each reading for the frame to end. With
	// that, a frame's own work uses up its tick, so tests that look at a
	// sleep or give an event call it from the first sleep on: the first
	// frame still sleeps and polls.
	void clockMovesOnReads() { rig.system.setMillisPerClockRead(1); }
	Kyra1Game game;
	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
	Kyra::Screen *screen = nullptr;
};

TEST_F(TalkTest, TheTextStandsAboveTheSpeakerWhileItSpeaks) {
	bool sawText = false;
	rig.system.setDelayHook([&](uint) {
		// The player's talk colour 15 in the band above its head.
		for (int y = 11; y < 80 && !sawText; ++y)
			for (int x = 100; x < 220; ++x)
				if (screen->getPagePixel(0, x, y) == 15)
					sawText = true;
		clockMovesOnReads();
	});
	const uint32 t0 = rig.system.getMillis();
	engine->characterSays(-1, "AAA", 0, 10);
	const uint32 took = rig.system.getMillis() - t0;
	rig.system.setDelayHook(nullptr);
	EXPECT_TRUE(sawText);
	EXPECT_GE(took, 160u);
	EXPECT_LT(took, 400u);
	// The band is put back: the text is gone.
	for (int y = 11; y < 80; ++y)
		for (int x = 100; x < 220; ++x)
			ASSERT_NE(15, screen->getPagePixel(0, x, y)) << x << "," << y;
}

TEST_F(TalkTest, DurationsFollowTheTextAndTheTextSpeed) {
	struct Case {
		int speed;
		uint32 ticks;
	};
	// -2: nine ticks a character; speed 2 quarters it. The text speed
	// counts only when the player reads instead of listening: always on a
	// release without speech, whatever its voice setting.
	clockMovesOnReads();
	for (int voice : { 0, 1 }) {
		engine->setVoiceSetting(voice);
		for (const Case &c : { Case{ 1, 3 * 9 }, Case{ 2, 3 * 9 / 4 }, Case{ 0, 3 * 9 * 2 } }) {
			engine->setTextSpeed(c.speed);
			const uint32 t0 = rig.system.getMillis();
			engine->characterSays(-1, "AAA", 0, -2);
			const uint32 took = rig.system.getMillis() - t0;
			EXPECT_GE(took, c.ticks * 16) << c.speed << " voice " << voice;
			EXPECT_LT(took, c.ticks * 16 + 250) << c.speed << " voice " << voice;
		}
	}
	// A click ends a speech that lasts until a click.
	engine->setTextSpeed(3);
	rig.system.setMillisPerClockRead(0);
	rig.system.setDelayHook([&](uint) { clockMovesOnReads(); });
	rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
	const uint32 t0 = rig.system.getMillis();
	engine->characterSays(-1, "AAA", 0, 100);
	rig.system.setDelayHook(nullptr);
	EXPECT_LT(rig.system.getMillis() - t0, 200u);
}

// A speech frame lasts one tick: it sleeps 10 ms while more than 9 remain and
// reads the events and the clock through the rest, without shorter sleeps.
// After the first 10 ms sleep the clock moves on by 1 ms with every reading.
TEST_F(TalkTest, ASpeechFrameSpendsItsLastMillisecondsPollingWithoutSleeping) {
	std::vector<uint> sleeps;
	rig.system.setDelayHook([&](uint ms) {
		sleeps.push_back(ms);
		rig.system.setMillisPerClockRead(1);
	});
	engine->characterSays(-1, "AAA", 0, 10);
	rig.system.setMillisPerClockRead(0);
	rig.system.setDelayHook(nullptr);
	ASSERT_FALSE(sleeps.empty());
	for (uint ms : sleeps)
		EXPECT_EQ(10u, ms);
}

TEST_F(TalkTest, NobodySpeaksInTheLastRoom) {
	engine->character(0).sceneId = 210;
	const uint32 t0 = rig.system.getMillis();
	engine->characterSays(-1, "AAA", 0, 100);
	EXPECT_EQ(t0, rig.system.getMillis());
}

} // End of anonymous namespace

namespace {

struct TalkFunctionTest : public TalkTest {
	~TalkFunctionTest() override { engine->scriptInterpreter()->unload(&module); }
	void run(const EmcAssembler &a, const std::vector<std::string> &text) {
		EmcFile file;
		file.ordr = a.ordr();
		file.data = a.words();
		file.text = text;
		runScriptFunction(*engine, file, module, state);
	}
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
};

TEST_F(TalkFunctionTest, ScriptsPrintSpeakAndShowTheSentenceLine) {
	screen->getPalette(0)[179 * 3] = 20;
	screen->setCurPage(0);
	EmcAssembler a;
	a.function(0);
	a.callGame(139, { 0, 179 });                 // o1_message
	a.callGame(60, { 0, 50, 20, 9, 0 });          // o1_printText
	a.callGame(85, { 0, 80, 20, 5, 12, 0 });      // o1_fatPrint
	a.ret();
	run(a, { "AA" });
	EXPECT_EQ(255, screen->getPagePixel(0, 8, 144));
	EXPECT_EQ(20, screen->getPalette(0)[255 * 3]);
	EXPECT_EQ(9, screen->getPagePixel(0, 50, 21));
	EXPECT_EQ(5, screen->getPagePixel(0, 80, 21));

	// The player says the string for five ticks: its text stands above it.
	bool sawText = false;
	rig.system.setDelayHook([&](uint) {
		for (int x = 140; x < 180 && !sawText; ++x)
			for (int y = 11; y < 80; ++y)
				sawText |= screen->getPagePixel(0, x, y) == 15;
		clockMovesOnReads();
	});
	EmcAssembler b;
	b.function(0).callGame(1, { 0, 0, 5 }).ret();  // o1_characterSays
	run(b, { "AA" });
	rig.system.setDelayHook(nullptr);
	EXPECT_TRUE(sawText);
}

// A flask already full says so whatever water the script names: only an
// empty flask is filled from the water, and only then does the water count.
TEST_F(TalkFunctionTest, AFullFlaskSaysItIsFullWhateverTheWater) {
	enum { kFnFillFlaskWithWater = 111, kFullFlask = 65 };
	clockMovesOnReads();
	for (int water : { 1, 4, -1, 200 }) {
		const uint32 t0 = rig.system.getMillis();
		EmcAssembler a;
		a.function(0).callGame(kFnFillFlaskWithWater, { kFullFlask, water }).ret();
		testing::internal::CaptureStderr();
		run(a, {});
		testing::internal::GetCapturedStderr();
		// "FLASKFULL 0": eleven characters of nine ticks each.
		EXPECT_GE(rig.system.getMillis() - t0, 11u * 9 * 16) << "water " << water;
	}
}

} // End of anonymous namespace

namespace {

// The speech release through the plugin: the first room's script has the
// player say a line with voice 7, the text above its head only with
// subtitles on.
struct VoiceCase {
	const char *what;
	bool subtitles;
	std::vector<std::pair<const char *, std::vector<byte> > > files;
	bool plays, heard, shown;
};

TEST(Kyra1TalkGameTest, TheSpeechReleaseSpeaksTheVoiceOfItsFirstLanguageFile) {
	const std::vector<byte> loud = vocVoice(30000);
	const std::vector<byte> silent = mp3Voice(60);
	const std::vector<byte> junk(64, 1);
	const VoiceCase cases[] = {
		{ "the VOC file, speech only", false, { { "007.VOC", loud } }, true, true, false },
		{ "the VOC file with subtitles", true, { { "007.VOC", loud } }, true, true, true },
		{ "an MP3 file before it", false, { { "007.VOC", loud }, { "007.VO3", silent } }, true, false, false },
		{ "a Vorbis file before both", false, { { "007.VOC", loud }, { "007.VO3", silent }, { "007.VOG", junk } }, false,
		  false, false },
	};
	for (const VoiceCase &c : cases) {
		Kyra1Game game;
		game.makeSpeechRelease();
		game.firstRoomSpeech = { 7, "AAAAAAAA", 40 };
		TempGameDir dir("kyra1");
		for (const auto &file : c.files)
			dir.writeFile(file.first, file.second);
		TestSystem sys;
		Audio::Mixer mixer;
		sys.setMixer(&mixer);
		GameDriver driver(sys);
		Kyra1Run run(driver, dir, game);
		ASSERT_TRUE(run.engine) << c.what << ": " << driver.lastError();
		Kyra::KyraEngine &e = *run.engine;
		ASSERT_TRUE(e.gameFlags().speech);
		Common::ConfigManager::instance().set("subtitles", c.subtitles ? "true" : "false", Common::ConfigManager::kTransientDomain);
		e.loadGuiSettings();

		bool played = false, sawText = false, spoken = false;
		driver.setEveryWait([&] {
			if (!e.queryGameFlag(200))
				return;
			// In the room, the speech frames poll the events through their
			// last milliseconds: the clock moves on with each empty poll.
			sys.setMillisPerEmptyPoll(1);
			played = played || e.snd_voiceIsPlaying();
			// The player's talk colour 15 above its head.
			for (int y = 0; y < 100 && !sawText; ++y)
				for (int x = 0; x < 320; ++x)
					if (sys.screenPixel(x, y) == 15)
						sawText = true;
		});
		GameDriver::Result r = driver.play({
			driver.when([&] { return e.queryGameFlag(200); }, [&] { driver.resetPeak(); }).within(20000),
			driver.when([&] { return e.queryGameFlag(204) != 0; },
			            [&] {
				            spoken = true;
				            driver.quit();
			            }).within(20000),
		});
		EXPECT_TRUE(r.ok()) << c.what << ": " << r.failure;
		EXPECT_TRUE(spoken) << c.what;
		EXPECT_EQ(c.plays, played) << c.what;
		EXPECT_EQ(c.heard, driver.peak() > 0) << c.what;
		EXPECT_EQ(c.shown, sawText) << c.what;
		driver.endEngine();
		sys.setMixer(nullptr);
	}
}

} // End of anonymous namespace

namespace {

// The Japanese release draws script text asked for in colour 7 with the
// colours 0 and 128: the glyphs leave the page as it was, their cell takes
// colour 128. Other colours, and other releases, draw as asked.
TEST(PrintTextFunctionTest, TheJapaneseReleaseDrawsColourSevenAsItsOwnPair) {
	struct Case {
		int32 language;
		int colour;
		int glyph, cell;
	};
	// Only the value 7 itself is the pair; 0x107 is another colour, drawn
	// by its low byte like any other.
	const Case cases[] = { { Common::EN_ANY, 7, 7, 4 }, { Common::JA_JPN, 7, 3, 128 }, { Common::JA_JPN, 8, 8, 4 },
		                   { Common::JA_JPN, 0x107, 7, 4 } };
	for (const Case &c : cases) {
		KyraRig rig;
		Kyra1Game game;
		game.writeStartable(rig.game);
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.lang = c.language;
		testing::internal::CaptureStderr();
		Kyra::KyraEngine &e = rig.started(flags);
		testing::internal::GetCapturedStderr();
		Kyra::Screen &screen = *e.screen();
		screen.loadFont(1, "8FAT.FNT");
		screen.setFont(1);
		screen.setCurPage(0);
		memset(screen.getPagePtr(0), 3, 64000);
		Kyra::ScriptModule module = {};
		Kyra::ScriptRunState state = {};
		callGameFunction(e, module, state, 60, { 0, 50, 20, c.colour, 4 }, { "A" });
		e.scriptInterpreter()->unload(&module);
		EXPECT_EQ(c.glyph, screen.getPagePixel(0, 50, 21)) << c.language << " " << c.colour;
		EXPECT_EQ(c.cell, screen.getPagePixel(0, 50, 20)) << c.language << " " << c.colour;
	}
}

} // End of anonymous namespace

namespace {

// Talk text a script puts at a place of its own, and takes away again.
TEST_F(TalkFunctionTest, ScriptTalkTextAtAPlaceGoesAndLeavesTheScreenAsItWas) {
	// Talk text stands two pixels tighter than its width table says, and
	// the game's fonts leave their glyphs' last two columns blank for it;
	// the box put back is as wide as the text is measured.
	FntWriter font;
	font.glyphs[0].width = 6;
	for (std::vector<byte> &line : font.glyphs[0].lines)
		line.resize(6, 0);
	rig.game.writeFile("TALK.FNT", font.bytes());
	screen->loadFont(1, "TALK.FNT");
	memset(screen->getPagePtr(0), 3, 64000);
	screen->setCurPage(0);
	EmcAssembler a;
	a.function(0).callGame(52, { 0, 160, 50, 9 }).ret();  // o1_customPrintTalkString
	run(a, { "AAAA" });
	int shown = 0, changed = 0;
	for (int y = 0; y < 136; ++y)
		for (int x = 0; x < Kyra::SCREEN_W; ++x) {
			shown += screen->getPagePixel(0, x, y) == 9;
			changed += screen->getPagePixel(0, x, y) != 3;
		}
	EXPECT_GT(shown, 0) << "the text in its colour";
	EXPECT_NE(9, screen->getPagePixel(0, 0, 0)) << "near its place only";

	EmcAssembler b;
	b.function(0).callGame(53, {}).ret();  // o1_restoreCustomPrintBackground
	run(b, {});
	int left = 0;
	for (int y = 0; y < 136; ++y)
		for (int x = 0; x < Kyra::SCREEN_W; ++x)
			left += screen->getPagePixel(0, x, y) != 3;
	EXPECT_EQ(0, left) << "of " << changed << " changed pixels";
}

} // End of anonymous namespace

namespace {

// The Japanese FM-Towns release spells one line of the player wrongly; the
// player says the corrected line. A longer line that only starts the same
// is said as it stands.
TEST(JapaneseTalkTest, TheMisspelledLineIsSaidCorrected) {
	const std::string misspelled = "\x83\x75\x83\x89\x83\x93\x83\x83\x93\x81\x41\x82\xDC\x82\xBD\x97\x88\x82\xBD\x82\xCC\x82\xA9\x81\x48";
	// Only the glyph the correction brings in (0x83 0x5C) has pixels.
	const int corrected = Kyra::Screen::sjisRomIndex(0x5C83);
	ASSERT_EQ(189, corrected);
	struct Case {
		std::string line;
		bool correctedGlyph;
	};
	const Case cases[] = { { misspelled, true }, { misspelled + "\x81\x48", false } };
	for (const Case &c : cases) {
		NullSoundScope nullSound;
		KyraRig rig;
		Kyra1Game game;
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.platform = Common::kPlatformFMTowns;
		flags.lang = Common::JA_JPN;
		flags.doubleResolution = true;
		flags.altShapeHeader = true;
		game.datFeatures = KyraRig::datFeatures(flags);
		game.datSuffix = ".TNS";
		game.writeStartable(rig.game);
		std::vector<byte> rom(420 * 32, 0);
		for (int line = 0; line < 16; ++line)
			rom[corrected * 32 + 2 * line] = 0xFF;
		rig.game.writeFile("FMT_FNT.ROM", rom);
		testing::internal::CaptureStderr();
		Kyra::KyraEngine &e = rig.started(flags);
		testing::internal::GetCapturedStderr();
		Kyra::Screen &screen = *e.screen();
		standPlayerToTalk(e);

		int most = 0;
		rig.system.setDelayHook([&](uint) {
			int drawn = 0;
			const uint8 *overlay = screen.overlay(0);
			for (int i = 0; i < Kyra::SCREEN_OVL_W * Kyra::SCREEN_OVL_H; ++i)
				drawn += overlay[i] != Kyra::kOverlayTransparent;
			most = std::max(most, drawn);
			// The speech frames read the clock through their last
			// milliseconds: from the first sleep on it moves with each read.
			rig.system.setMillisPerClockRead(1);
		});
		Kyra::ScriptModule module = {};
		Kyra::ScriptRunState state = {};
		callGameFunction(e, module, state, 1, { 0, 0, 5 }, { c.line });  // o1_characterSays
		rig.system.setDelayHook(nullptr);
		e.scriptInterpreter()->unload(&module);
		EXPECT_EQ(c.correctedGlyph, most > 0) << c.line.size() << " bytes";
	}
}

} // End of anonymous namespace

namespace {

// The scripts take the objects off the scene, the player's too unless
// they ask to keep it there.
TEST_F(TalkTest, ObjectsComeOffTheSceneWithOrWithoutThePlayer) {
	enum { kFnRestoreAllObjectBackgrounds = 49, kScene = 7 };
	memset(screen->getPagePtr(2), kScene, 64000);
	engine->animator()->preserveAllBackgrounds();
	engine->animator()->updateAllObjectShapes();
	auto drawn = [&] {
		int n = 0;
		for (int i = 0; i < 64000; ++i)
			n += screen->getPagePtr(2)[i] != kScene;
		return n;
	};
	ASSERT_GT(drawn(), 0) << "the player stands in the scene";
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	callGameFunction(*engine, module, state, kFnRestoreAllObjectBackgrounds, { 1 });
	EXPECT_GT(drawn(), 0) << "the player stays";
	EXPECT_EQ(1, engine->animator()->actors()[0].active) << "and stays active";
	callGameFunction(*engine, module, state, kFnRestoreAllObjectBackgrounds, { 0 });
	engine->scriptInterpreter()->unload(&module);
	EXPECT_EQ(0, drawn()) << "everything came off";
}

} // End of anonymous namespace

namespace {

// The operations a speech and the sentence line are made of name
// themselves on the "Main" channel at level 9, each one on its own.
TEST_F(TalkTest, TheSpeechAndSentenceOperationsTraceTheirNamesOnTheMainChannel) {
	clockMovesOnReads();
	expectEachTracesItsName({
		{ "KyraEngine::waitForChatToFinish(", [&] { engine->waitForChatToFinish(-1, 1, "AAA", 0); } },
		{ "KyraEngine::initCharacterChat(", [&] { engine->initCharacterChat(0); } },
		{ "KyraEngine::endCharacterChat(", [&] { engine->endCharacterChat(0, 1); } },
		{ "KyraEngine::findChatPartner(", [&] { engine->findChatPartner(); } },
		{ "KyraEngine::savePartnerFrame(", [&] { engine->savePartnerFrame(1); } },
		{ "KyraEngine::restorePartnerFrame(", [&] { engine->restorePartnerFrame(1); } },
		{ "KyraEngine::updateSentenceCommand(", [&] { engine->updateSentenceCommand("A", "B", 15); } },
		{ "KyraEngine::updateTextFade(", [&] { engine->updateTextFade(); } },
	});
}

} // End of anonymous namespace
