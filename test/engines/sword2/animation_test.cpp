// Cutscenes: the movie table, and the player without pictures that shows
// its notice and the subtitles over a still screen.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/events.h"
#include "engines/sword2/animation.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "sound/mixer.h"
#include "test/engines/sword2/audio_writer.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/dxa_writer.h"
#include "test/support/test_system.h"

#include <string.h>

#include <algorithm>

#include <memory>
#include <vector>
#include <string>

using namespace Sword2Fixture;

TEST(Sword2Movies, TheTableGivesFramesLeadOutAndSeams) {
	struct Case {
		const char *name;
		uint32 frames;
		bool seamless;
	} cases[] = { { "PYRAMID", 60, false }, { "finale", 1485, false }, { "Shaman", 788, true }, { "stone3", 65, true } };
	for (const Case &c : cases) {
		const Sword2::MovieInfo *m = Sword2::findMovie(c.name);
		ASSERT_NE(nullptr, m) << c.name;
		EXPECT_EQ(c.frames, m->frames);
		EXPECT_EQ(c.seamless, m->seamless);
	}
	EXPECT_EQ(nullptr, Sword2::findMovie("nothere"));
	EXPECT_STREQ("Cutscene - Narration Only: Press ESC to exit, or visit www.zivezez.org to download cutscene videos",
	             Sword2::narrationNotice());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("language", "ru", Common::ConfigManager::kTransientDomain);
	EXPECT_STREQ("Po\xe4uk - to\xe4\xe5ko pev\xe5: hagmute k\xe4" "abuwy Ucke\xe3n, u\xe4u nocetute ca\xe3t npoekta u "
	             "ckava\xe3te budeo po\xe4uku",
	             Sword2::narrationNotice());
	conf.removeKey("language", Common::ConfigManager::kTransientDomain);
}

namespace {

class Sword2CutsceneTest : public ::testing::Test {
protected:
	Sword2::Sword2Engine *start() {
		_rig.files.game.resource(341) = fontResource(builderGlyphs());
		_rig.files.game.resource(3400) = textResource({ { 0, "A subtitle" } });
		Sword2::Sword2Engine *e = _rig.start();
		EXPECT_NE(nullptr, e);
		return e;
	}
	Rig _rig;
};

} // End of anonymous namespace

TEST_F(Sword2CutsceneTest, WithoutTheMovieFileTheNarrationPlays) {
	Sword2::Sword2Engine *e = start();
	std::unique_ptr<Sword2::MoviePlayer> player(Sword2::makeMoviePlayer(e, "finale"));
	ASSERT_TRUE(player->load());
	EXPECT_EQ(1425u, player->leadOutFrame());
	Sword2::SequenceTextInfo texts[1] = { { 3400u << 16, 100, 110 } };
	const uint32 before = sword2System().getMillis();
	player->play(texts, 1, 0, 0);
	// Frames before the first subtitle pass without waiting; after the text
	// the player jumps to its lead-out frame and plays the last 60 frames.
	const uint32 took = sword2System().getMillis() - before;
	EXPECT_GE(took, (110 - 100 + 60) * 83u - 200);
	EXPECT_LE(took, (110 - 100 + 60 + 5) * 83u);
	EXPECT_EQ(1485u, player->currentFrame());
}

TEST_F(Sword2CutsceneTest, EscapeEndsACutscene) {
	Sword2::Sword2Engine *e = start();
	std::unique_ptr<Sword2::MoviePlayer> player(Sword2::makeMoviePlayer(e, "intro"));
	ASSERT_TRUE(player->load());
	Sword2::SequenceTextInfo texts[1] = { { 3400u << 16, 1, 1700 } };
	sword2System().pushEvent(TestSystem::keyDown(27, 27));
	player->play(texts, 1, 0, 0);
	EXPECT_LT(player->currentFrame(), 10u);
}

TEST_F(Sword2CutsceneTest, PlaySequenceUsesUpItsTextsAndLeavesBlack) {
	Sword2::Sword2Engine *e = start();
	Sword2::Logic *logic = e->_logic;
	logic->_sequenceTextLines = 1;
	logic->_sequenceTexts[0] = { 3400u << 16, 1, 2 };
	logic->_movieLeadIn = 5;
	// A name that is no movie's plays nothing but still clears up.
	byte *name = e->_memory->allocBlock(8, 0);
	memcpy(name, "nothere", 8);
	int32 params[1] = { (int32)e->_memory->encodePointer(name) };
	logic->fnPlaySequence(params);
	e->_memory->freeBlock(name);
	EXPECT_EQ(0u, logic->_sequenceTextLines);
	EXPECT_EQ(0u, logic->_movieLeadIn);
	EXPECT_EQ(0, sword2System().palette()[4 * 200]);
}

// The lead-in sound starts before the first frame, the lead-out sound on
// the 60th frame before the end; a movie of 60 frames has none.
TEST_F(Sword2CutsceneTest, LeadOutSoundsStartSixtyFramesBeforeTheEnd) {
	const uint32 kLeadIn = 1201, kLeadOut = 1202;
	_rig.files.game.resource(kLeadIn) = wavResource(std::vector<int16>(22050, 100));
	_rig.files.game.resource(kLeadOut) = wavResource(std::vector<int16>(22050, 100));
	Sword2::Sword2Engine *e = start();
	struct Case {
		const char *name;
		int32 leadIn;
		uint32 leadOutAt;  // 0: never
	} cases[] = { { "finale", 0, 1425 }, { "guard", kLeadIn, 15 }, { "PYRAMID", kLeadIn, 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		e->_resman->expelAll();
		ASSERT_FALSE(e->_resman->isLoaded(kLeadOut));
		std::unique_ptr<Sword2::MoviePlayer> player(Sword2::makeMoviePlayer(e, c.name));
		ASSERT_TRUE(player->load());
		// One short subtitle, then the player hurries to the lead-out frame.
		Sword2::SequenceTextInfo texts[1] = { { 3400u << 16, 1, 2 } };
		uint32 leadOutAt = 0;
		bool leadInFirst = false;
		sword2System().setDelayHook([&](uint) {
			if (player->currentFrame() <= 1 && e->_resman->isLoaded(kLeadIn))
				leadInFirst = true;
			if (!leadOutAt && e->_resman->isLoaded(kLeadOut))
				leadOutAt = player->currentFrame();
		});
		player->play(texts, 1, c.leadIn, kLeadOut);
		sword2System().setDelayHook(nullptr);
		EXPECT_EQ(c.leadOutAt, leadOutAt);
		EXPECT_EQ(c.leadIn != 0, leadInFirst);
		EXPECT_EQ(player->frameCount(), player->currentFrame());
	}
}

// The narration-only player tells once, on its first frame, that it has no
// pictures: white text on black in the middle of the screen; a cutscene
// without subtitles shows nothing.
TEST_F(Sword2CutsceneTest, TheNarrationNoticeShowsOnlyWithSubtitles) {
	Sword2::Sword2Engine *e = start();
	for (uint32 lines : { 1u, 0u }) {
		SCOPED_TRACE(lines);
		memset(e->_screen->getScreen(), 0, 640 * 480);
		std::unique_ptr<Sword2::MoviePlayer> player(Sword2::makeMoviePlayer(e, "guard"));
		ASSERT_TRUE(player->load());
		Sword2::SequenceTextInfo texts[1] = { { 3400u << 16, 40, 41 } };
		TestSystem &sys = sword2System();
		bool noticeSeen = false, whitePen = false;
		sys.setDelayHook([&](uint) {
			for (int y = 200; y < 280 && !noticeSeen; y++)
				for (int x = 0; x < 640 && !noticeSeen; x++)
					noticeSeen = sys.screenPixel(x, y) == 255;
			const byte *p = sys.palette();
			whitePen = whitePen || (p[4 * 255] == 255 && p[4 * 255 + 1] == 255 && p[4 * 255 + 2] == 255 && p[4] == 0);
		});
		// The notice stays on the still screen up to the first subtitle.
		player->play(texts, lines, 0, 0);
		sys.setDelayHook(nullptr);
		EXPECT_EQ(lines != 0, noticeSeen);
		EXPECT_EQ(lines != 0, whitePen);
	}
}

// Frames that come too late are skipped, but never more than ten in a row.
TEST_F(Sword2CutsceneTest, LateFramesAreSkippedTenInARowAtMost) {
	Sword2::Sword2Engine *e = start();
	std::unique_ptr<Sword2::MoviePlayer> player(Sword2::makeMoviePlayer(e, "guard"));
	ASSERT_TRUE(player->load());
	Sword2::SequenceTextInfo texts[1] = { { 3400u << 16, 1, 70 } };
	TestSystem &sys = sword2System();
	bool late = false;
	// The first wait for frame 1 takes five seconds.
	sys.setDelayHook([&](uint) {
		if (!late) {
			late = true;
			sys.setMillis(sys.getMillis() + 5000);
		}
	});
	testing::internal::CaptureStderr();
	player->play(texts, 1, 0, 0);
	const std::string warnings = testing::internal::GetCapturedStderr();
	sys.setDelayHook(nullptr);
	std::string expected;
	for (int frame = 2; frame <= 12; frame++)
		expected += "WARNING: Skipped frame " + std::to_string(frame) + "!\n";
	expected += "WARNING: Forced frame 13 to be displayed!\nWARNING: Skipped frame 14!\n";
	EXPECT_EQ(0u, warnings.find(expected)) << warnings;
	EXPECT_EQ(75u, player->currentFrame());
}

namespace {

// A player without pictures whose palette hook the test calls.
class PalettePlayer : public Sword2::MoviePlayer {
public:
	explicit PalettePlayer(Sword2::Sword2Engine *vm) : MoviePlayer(vm, "intro") {}
	using MoviePlayer::applyPalette;
	byte black() const { return _black; }
	byte white() const { return _white; }
	bool forced() const { return _forceFrame; }

protected:
	bool decodeFrame() override { return false; }
};

} // End of anonymous namespace

TEST_F(Sword2CutsceneTest, TheMoviePaletteNamesItsBlackAndWhite) {
	Sword2::Sword2Engine *e = start();
	struct Case {
		const char *name;
		int dark, bright;  // entries made darkest and brightest; -1: all equal
		byte black, white;
	} cases[] = {
		{ "all equal: the last entry is both", -1, -1, 255, 255 },
		{ "one dark, one bright", 17, 200, 17, 200 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PalettePlayer player(e);
		byte pal[256 * 3];
		memset(pal, 100, sizeof(pal));
		if (c.dark >= 0) {
			memset(pal + 3 * c.dark, 0, 3);
			memset(pal + 3 * c.bright, 250, 3);
		}
		player.applyPalette(pal);
		EXPECT_EQ(c.black, player.black());
		EXPECT_EQ(c.white, player.white());
		EXPECT_TRUE(player.forced());
		EXPECT_EQ(100, sword2System().palette()[4 * 3]);
	}
}

TEST_F(Sword2CutsceneTest, OnlyASeamlessCutsceneLeavesItsPicture) {
	Sword2::Sword2Engine *e = start();
	struct Case {
		const char *name;
		byte after;
	} cases[] = { { "shaman", 7 }, { "stone1", 7 }, { "guard", 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		memset(e->_screen->getScreen(), 7, 640 * 480);
		std::unique_ptr<Sword2::MoviePlayer> player(Sword2::makeMoviePlayer(e, c.name));
		ASSERT_TRUE(player->load());
		player->play(nullptr, 0, 0, 0);
		EXPECT_EQ(player->frameCount(), player->currentFrame());
		EXPECT_EQ(c.after, e->_screen->getScreen()[200 * 640 + 320]);
	}
}

// Two subtitles with speech in a narration-only cutscene: the second line's
// speech waits for the first to end, and without subtitles the speech plays
// with no text under the picture.
TEST(Sword2CutsceneSpeech, LinesSpeakInTurnAndShowTextOnlyWithSubtitles) {
	for (bool subtitles : { true, false }) {
		SCOPED_TRACE(subtitles ? "subtitles on" : "subtitles off");
		Rig rig;
		rig.files.game.resource(341) = fontResource(builderGlyphs());
		rig.files.game.resource(3400) = textResource({ { 1, "First line" }, { 2, "Second line" } });
		rig.settings["subtitles"] = subtitles ? "true" : "false";
		rig.afterWrite = [](const TempDir &d) {
			d.writeFile("speech1.clu", plainAudioCluster({ {}, cluSamples(500, 22050), cluSamples(500, 4410) }));
		};
		Sword2::Sword2Engine *e = rig.start();
		ASSERT_NE(nullptr, e);
		std::unique_ptr<Sword2::MoviePlayer> player(Sword2::makeMoviePlayer(e, "guard"));
		ASSERT_TRUE(player->load());
		Sword2::SequenceTextInfo texts[2] = { { 3400u << 16 | 1, 1, 3 }, { 3400u << 16 | 2, 4, 40 } };
		int starts = 0;
		uint32 secondStart = 0;
		bool wasPlaying = false, textSeen = false;
		TestSystem &sys = sword2System();
		Audio::Mixer *mixer = sys.getMixer();
		ASSERT_NE(nullptr, mixer);
		std::vector<int16> out;
		sys.setDelayHook([&](uint ms) {
			// The audio output takes what the waits let pass.
			out.resize((size_t)2 * mixer->getOutputRate() * ms / 1000);
			Audio::Mixer::mixCallback(mixer, (byte *)out.data(), (int)(out.size() * 2));
			const bool playing = e->_sound->speechPlaying() != 0;
			if (playing && !wasPlaying && ++starts == 2)
				secondStart = player->currentFrame();
			wasPlaying = playing;
			// Subtitles stand on the bottom rows of the view.
			for (int y = 400; y < 440 && !textSeen; y++)
				for (int x = 0; x < 640; x++)
					textSeen = textSeen || sys.screenPixel(x, y) == 255;
		});
		player->play(texts, 2, 0, 0);
		sys.setDelayHook(nullptr);
		EXPECT_EQ(2, starts);
		// The first line speaks for a second, twelve frames from frame 1.
		EXPECT_GE(secondStart, 12u);
		EXPECT_LE(secondStart, 16u);
		EXPECT_EQ(subtitles, textSeen);
	}
}

// A line that speaks for eight seconds in a cutscene of six: Escape cuts
// the speech off at once, while a cutscene that reaches its last frame
// waits for the speech to end.
TEST(Sword2CutsceneSpeech, EscapeStopsTheSpeechTheEndWaitsForIt) {
	for (bool escape : { true, false }) {
		SCOPED_TRACE(escape ? "escape" : "to the end");
		Rig rig;
		rig.files.game.resource(341) = fontResource(builderGlyphs());
		rig.files.game.resource(3400) = textResource({ { 1, "A long line" } });
		rig.afterWrite = [](const TempDir &d) {
			d.writeFile("speech1.clu", plainAudioCluster({ {}, cluSamples(500, 8 * 22050) }));
		};
		Sword2::Sword2Engine *e = rig.start();
		ASSERT_NE(nullptr, e);
		std::unique_ptr<Sword2::MoviePlayer> player(Sword2::makeMoviePlayer(e, "guard"));
		ASSERT_TRUE(player->load());
		Sword2::SequenceTextInfo texts[1] = { { 3400u << 16 | 1, 1, 70 } };
		TestSystem &sys = sword2System();
		Audio::Mixer *mixer = sys.getMixer();
		ASSERT_NE(nullptr, mixer);
		std::vector<int16> out;
		bool escapeSent = false, spoke = false;
		sys.setDelayHook([&](uint ms) {
			out.resize((size_t)2 * mixer->getOutputRate() * ms / 1000);
			Audio::Mixer::mixCallback(mixer, (byte *)out.data(), (int)(out.size() * 2));
			spoke = spoke || e->_sound->speechPlaying() != 0;
			if (escape && !escapeSent && player->currentFrame() == 12) {
				sys.pushEvent(TestSystem::keyDown(27, 27));
				escapeSent = true;
			}
		});
		const uint32 before = sys.getMillis();
		player->play(texts, 1, 0, 0);
		const uint32 took = sys.getMillis() - before;
		const bool speakingAfter = e->_sound->speechPlaying() != 0;
		sys.setDelayHook(nullptr);
		EXPECT_TRUE(spoke);
		EXPECT_FALSE(speakingAfter);
		if (escape) {
			EXPECT_LT(player->currentFrame(), 20u);
			EXPECT_LT(took, 2000u);
		} else {
			EXPECT_EQ(75u, player->currentFrame());
			EXPECT_GE(took, 8000u);
		}
	}
}

namespace {

// A 320x200 movie of three frames all of colour 7 under the palette given.
void writeGreyMovie(const TempDir &d, const std::string &file, const std::string &tag, const std::vector<byte> &rgb) {
	DxaMovie movie(320, 200, 0, 12, 3);
	movie.soundTag(tag.c_str()).palette(rgb).rawFrame(2, dxaDeflate(std::vector<byte>(320 * 200, 7)), true);
	movie.unchanged().unchanged();
	d.writeFile(file, movie.bytes());
}

} // End of anonymous namespace

// A DXA movie of the table: its frames centred on the screen under its own
// palette, which goes again at the end; a movie with a sound of its own or
// a name the table lacks is not played.
TEST(Sword2CutsceneMovie, TheDxaPlayerShowsTheFramesInTheMiddle) {
	struct Case {
		const char *name, *tag;
		bool loads;
	} cases[] = { { "pyramid", "NULL", true }, { "pyramid", "WAVE", false }, { "nothere", "NULL", false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.name) + " " + c.tag);
		Rig rig;
		rig.files.game.resource(341) = fontResource(builderGlyphs());
		const std::string file = std::string(c.name) + ".dxa";
		const std::string tag = c.tag;
		rig.afterWrite = [file, tag](const TempDir &d) {
			std::vector<byte> rgb(768, 0);
			for (int i = 0; i < 256; i++)
				rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = (byte)(i / 2);
			writeGreyMovie(d, file, tag, rgb);
		};
		Sword2::Sword2Engine *e = rig.start();
		ASSERT_NE(nullptr, e);
		const byte before = sword2System().palette()[4 * 7];
		std::unique_ptr<Sword2::MoviePlayer> player(Sword2::makeMoviePlayer(e, c.name));
		ASSERT_NE(nullptr, player);
		ASSERT_EQ(c.loads, player->load());
		if (!c.loads)
			continue;
		TestSystem &sys = sword2System();
		bool shown = false;
		int movieGrey = -1;
		sys.setDelayHook([&](uint) {
			if (sys.screenPixel(320, 240) == 7) {
				shown = true;
				movieGrey = sys.palette()[4 * 7];
			}
		});
		player->play(nullptr, 0, 0, 0);
		sys.setDelayHook(nullptr);
		EXPECT_TRUE(shown);
		EXPECT_EQ(3, movieGrey);
		EXPECT_EQ(0, sys.screenPixel(320, 240)) << "the picture is blanked at the end";
		EXPECT_EQ(before, sys.palette()[4 * 7]);
	}
}

// A subtitle over a DXA movie (doubled to fill the view): drawn in the movie
// palette's own brightest and darkest entries, ending 20 rows above the
// bottom band.
TEST(Sword2CutsceneMovie, SubtitlesTakeTheMoviesBlackAndWhite) {
	Rig rig;
	rig.files.game.resource(341) = fontResource(builderGlyphs());
	rig.files.game.resource(3400) = textResource({ { 0, "A subtitle" } });
	rig.afterWrite = [](const TempDir &d) {
		std::vector<byte> rgb(768, 100);
		memset(rgb.data() + 3 * 33, 0, 3);
		memset(rgb.data() + 3 * 77, 250, 3);
		writeGreyMovie(d, "pyramid.dxa", "NULL", rgb);
	};
	Sword2::Sword2Engine *e = rig.start();
	ASSERT_NE(nullptr, e);
	std::unique_ptr<Sword2::MoviePlayer> player(Sword2::makeMoviePlayer(e, "pyramid"));
	ASSERT_TRUE(player->load());
	TestSystem &sys = sword2System();
	int top = 480, bottom = -1;
	bool border = false, otherColour = false;
	sys.setDelayHook([&](uint) {
		for (int y = 340; y < 480; y++)
			for (int x = 0; x < 640; x++) {
				const byte p = sys.screenPixel(x, y);
				if (p == 77) {
					top = std::min(top, y);
					bottom = std::max(bottom, y);
				}
				border = border || p == 33;
				otherColour = otherColour || (p != 0 && p != 7 && p != 33 && p != 77);
			}
	});
	Sword2::SequenceTextInfo texts[1] = { { 3400u << 16, 1, 50 } };
	player->play(texts, 1, 0, 0);
	sys.setDelayHook(nullptr);
	ASSERT_GE(bottom, 0) << "the text reached the screen";
	EXPECT_TRUE(border);
	EXPECT_FALSE(otherColour);
	EXPECT_LT(bottom, 420);
	EXPECT_GE(bottom, 410);
}

// A movie whose picture ends between the subtitle's last row and the bottom
// band holds the whole subtitle: taking it away leaves the movie's own
// pixels on screen, and the picture is never cut by a black box.
TEST(Sword2CutsceneMovie, ASubtitleInsideTheFrameGoesWithTheNextFrame) {
	Rig rig;
	rig.files.game.resource(341) = fontResource(builderGlyphs());
	rig.files.game.resource(3400) = textResource({ { 0, "A subtitle" } });
	rig.afterWrite = [](const TempDir &d) {
		std::vector<byte> rgb(768, 100);
		// Doubled to 640 by 380: rows 50 to 429, below the subtitle's end at 420.
		DxaMovie movie(320, 190, 0, 12, 6);
		movie.soundTag("NULL").palette(rgb).rawFrame(2, dxaDeflate(std::vector<byte>(320 * 190, 7)), true);
		movie.unchanged().unchanged().unchanged().unchanged().unchanged();
		d.writeFile("pyramid.dxa", movie.bytes());
	};
	Sword2::Sword2Engine *e = rig.start();
	ASSERT_NE(nullptr, e);
	std::unique_ptr<Sword2::MoviePlayer> player(Sword2::makeMoviePlayer(e, "pyramid"));
	ASSERT_TRUE(player->load());
	TestSystem &sys = sword2System();
	bool shown = false;
	int blackInFrame = 0;
	sys.setDelayHook([&](uint) {
		if (sys.screenPixel(320, 100) == 7)
			shown = true;
		if (!shown)
			return;
		for (int y = 50; y < 430; y++)
			for (int x = 0; x < 640; x++)
				if (sys.screenPixel(x, y) == 0)
					blackInFrame++;
	});
	Sword2::SequenceTextInfo texts[1] = { { 3400u << 16, 1, 3 } };
	player->play(texts, 1, 0, 0);
	sys.setDelayHook(nullptr);
	ASSERT_TRUE(shown);
	EXPECT_EQ(0, blackInFrame);
}
