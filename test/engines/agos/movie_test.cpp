// The Feeble Files' movies through the plugin: a cut-scene the scripts
// load and play, frame by frame on the screen with its own sound, skipped
// by Escape and found by its short name; "epic.dxa" before the start
// script on the Macintosh; and the background movie that draws a frame a
// tick into the room and then tells the scripts it has ended.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/agos/agos.h"
#include "engines/agos/movie.h"
#include "sound/mixer.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/mixer_probe.h"
#include "test/engines/agos/packed_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/dxa_writer.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/sound_fixtures.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"
#include "test/support/wav_writer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

enum { opLet = 42, opBSet = 153, opLoadVideo = 182, opPlayVideo = 183 };
const int kMovieW = 32, kMovieH = 16;

// A movie of frames in the colours 1, 2, 3, ..., at ten frames a second,
// with a sound of its own when asked (or the given WAV image), else the
// tag of none (tagged says whether it carries that tag at all).
DxaMovie movie(int frames, bool sound, bool tagged = true, const std::vector<byte> &wav = {}) {
	DxaMovie m(kMovieW, kMovieH, 0, 10, frames);
	if (!wav.empty())
		m.wave(wav);
	else if (!sound && tagged)
		m.soundTag("NULL");
	if (sound) {
		std::vector<int16> tone(11025 * frames / 10);
		for (size_t i = 0; i < tone.size(); i++)
			tone[i] = (i / 8) % 2 ? 12000 : -12000;
		m.wave(TestSupport::wavFile(tone, 11025));
	}
	for (int f = 0; f < frames; f++) {
		const std::vector<byte> pixels(kMovieW * kMovieH, (byte)(f + 1));
		if (f == 0)
			m.palette(5).rawFrame(2, dxaDeflate(pixels), true);
		else
			m.frame(2, pixels);
	}
	return m;
}

class AgosMovieTest : public ::testing::Test {
protected:
	void SetUp() override { _system.setMixer(&_mixer); }
	void TearDown() override {
		_plugin.reset();
		_mixer.stopAll();
		_system.setMixer(nullptr);
	}

	// The release's start subroutine runs the code; variable 1 becomes 5
	// after it. The pixel games keep their icons in zone 8, here none.
	AGOS::AGOSEngine *start(const AGOS::AGOSGameDescription *row, Script code, const std::vector<std::string> &strings,
		const std::map<std::string, std::vector<uint8_t>> &files) {
		ReleaseFiles game(row);
		game.database.strings = strings;
		game.database.item(2);
		code.op(opLet).byteArg(1).word(5);
		game.database.subroutines = { { 101, { Line(code.end()) } } };
		VgaZoneFiles empty;
		empty.gameType = AGOS::kGameTypeFeeble;
		if (row->features & AGOS::kFeatureZlibCompressed) {
			PackedIndex gfx;
			gfx.put(3 * 8 + 1, scriptsFile(empty), 0);
			gfx.put(3 * 8 + 2, imagesFile(empty), 0);
			game.extraFiles["graphics.vga"] = gfx.macintoshFile();
		} else {
			game.extraFiles["0081.VGA"] = scriptsFile(empty);
			game.extraFiles["0082.VGA"] = imagesFile(empty);
		}
		for (const auto &f : files)
			game.extraFiles[f.first] = f.second;
		_plugin.reset(new PluginGame(_system));
		AGOS::AGOSEngine *e = _plugin->start(*row, game.files(), row->desc.gameid);
		EXPECT_NE(nullptr, e) << _plugin->failure();
		return e;
	}
	GameDriver &driver() { return _plugin->driver(); }

	void playUntilTheScriptGoesOn(AGOS::AGOSEngine *e) {
		GameDriver::Result r = driver().play({
			driver().when([e] { return e->readVariable(1) == 5; }, [] {}).within(5000),
			driver().after(10, [this] { driver().quit(); }),
		}, 10000);
		EXPECT_TRUE(r.scriptDone) << r.failure;
	}

	// The colours the movie's place at the centre of the screen showed, in
	// the order they came, recorded at every wait.
	void recordCentre(std::vector<int> &shown) {
		driver().setEveryWait([this, &shown] {
			const int c = _system.screenPixel(320, 240);
			if (c != 0 && (shown.empty() || shown.back() != c))
				shown.push_back(c);
		});
	}

	// Plays the scripts' movie "<name>.dxa" until the script goes on,
	// pressing Escape after escapeAfter ms when that is not 0; the time the
	// script waited.
	uint32 playTimed(const std::string &name, const std::vector<uint8_t> &dxa, std::vector<int> &shown,
		uint32 escapeAfter = 0) {
		AGOS::AGOSEngine *e = start(feebleRow(), Script(AGOS::kGameTypeFeeble).op(opLoadVideo).text(1).op(opPlayVideo),
			{ "", name + ".smk" }, { { name + ".dxa", dxa } });
		EXPECT_NE(nullptr, e);
		if (!e)
			return 0;
		recordCentre(shown);
		const uint32 started = _system.getMillis();
		uint32 ended = 0;
		std::vector<GameDriver::Step> steps = {
			driver().when([&] { return e->readVariable(1) == 5; }, [&] { ended = _system.getMillis(); }).within(5000),
			driver().after(10, [this] { driver().quit(); }),
		};
		if (escapeAfter)
			steps.insert(steps.begin(), driver().after(escapeAfter, [this] { driver().key(27, 27); }));
		GameDriver::Result r = driver().play(steps, 20000);
		EXPECT_TRUE(r.scriptDone) << r.failure;
		return ended - started;
	}

	TestSystem _system;
	Audio::Mixer _mixer;
	std::unique_ptr<PluginGame> _plugin;
};

TEST_F(AgosMovieTest, TheScriptsMovieShowsEachFrameWithItsSoundAndTheScriptsGoOn) {
	AGOS::AGOSEngine *e = start(feebleRow(), Script(AGOS::kGameTypeFeeble).op(opLoadVideo).text(1).op(opPlayVideo),
		{ "", "flight.smk" }, { { "flight.dxa", movie(3, true).bytes() } });
	ASSERT_NE(nullptr, e);
	std::vector<int> shown;
	recordCentre(shown);
	playUntilTheScriptGoesOn(e);
	// The sound paces the pictures: the first frame, shown as the sound
	// starts, gives way at once to the second, which waits for its time.
	EXPECT_EQ((std::vector<int>{ 2, 3 }), shown);
	EXPECT_GT(driver().peak(), 1000) << "the movie's own sound";
	EXPECT_FALSE(e->moviePlayer()->isOpen());
}

TEST_F(AgosMovieTest, EscapeEndsTheMovieAfterItsFrame) {
	std::vector<int> shown;
	const uint32 took = playTimed("long", movie(50, false).bytes(), shown, 350);
	ASSERT_FALSE(shown.empty());
	EXPECT_LT(shown.size(), 10u);
	EXPECT_LT(took, 1500u) << "50 frames at 100 ms";
}

// A square wave of the given loudness, long enough for n frames.
std::vector<byte> toneFile(int frames, int16 level) {
	std::vector<int16> tone(11025 * frames / 10);
	for (size_t i = 0; i < tone.size(); i++)
		tone[i] = (i / 8) % 2 ? level : (int16)-level;
	return TestSupport::wavFile(tone, 11025);
}

// A movie's sound: its own "WAVE" block, else a compressed file of its
// name beside it; a translated Amiga or Macintosh release takes it from
// "audio.wav" by the movie's place in the sequence list ("Airlock" is 1),
// the English one keeps its own.
TEST_F(AgosMovieTest, TheSoundComesFromTheMovieItsCompressedFileOrTheTranslationsTable) {
	const AGOS::AGOSGameDescription *mac = releaseRow(AGOS::kGameIdFeeble, Common::kPlatformMacintosh);
	ASSERT_NE(nullptr, mac);
	AGOS::AGOSGameDescription german = *mac;
	german.desc.language = Common::DE_DEU;
	// Entry 0 empty, entry 1 a loud tone right after the table.
	const std::vector<byte> loud = toneFile(3, 12000);
	std::vector<byte> table(16, 0);
	table[8] = 16;
	for (int i = 0; i < 4; i++)
		table[12 + i] = (byte)(loud.size() >> (8 * i));
	table.reserve(table.size() + loud.size());
	table.insert(table.end(), loud.begin(), loud.end());
	const std::vector<byte> quiet = movie(3, false, true, toneFile(3, 50)).bytes();
	const std::vector<byte> epic = movie(1, false).bytes();
	struct Case {
		const char *name;
		const AGOS::AGOSGameDescription *row;
		std::map<std::string, std::vector<uint8_t>> files;
		bool loud;
		int sequence;
	} cases[] = {
		{ "ogg", feebleRow(), { { "Airlock.dxa", movie(3, false, false).bytes() },
			{ "Airlock.ogg", readSoundFixture(SOUND_FIXTURE_OGG) } }, true, 0 },
		{ "mp3", feebleRow(), { { "Airlock.dxa", movie(3, false).bytes() },
			{ "Airlock.mp3", readSoundFixture(SOUND_FIXTURE_MP3) } }, true, 0 },
		{ "no sound at all", feebleRow(), { { "Airlock.dxa", movie(3, false).bytes() } }, false, 0 },
		// These releases play their silent epic.dxa first.
		{ "translated", &german, { { "Airlock.dxa", quiet }, { "audio.wav", table }, { "epic.dxa", epic } }, true, 1 },
		{ "English", mac, { { "Airlock.dxa", quiet }, { "audio.wav", table }, { "epic.dxa", epic } }, false, 0 },
	};
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = start(c.row, Script(AGOS::kGameTypeFeeble).op(opLoadVideo).text(1).op(opPlayVideo),
			{ "", "Airlock.smk" }, c.files);
		ASSERT_NE(nullptr, e) << c.name;
		std::vector<int> shown;
		recordCentre(shown);
		playUntilTheScriptGoesOn(e);
		ASSERT_FALSE(shown.empty()) << c.name;
		EXPECT_EQ(3, shown.back()) << c.name << ": the last frame";
		EXPECT_EQ(c.loud, driver().peak() > 1000) << c.name << ": peak " << driver().peak();
		EXPECT_EQ(c.sequence, e->moviePlayer()->sequenceNum()) << c.name;
		TearDown();
		SetUp();
	}
}

// A sound that ends before the pictures hands their pace to the clock: the
// frames after it still come a tenth of a second apart.
TEST_F(AgosMovieTest, FramesAfterTheSoundHasEndedFollowTheClock) {
	std::vector<int> shown;
	const uint32 took = playTimed("brief", movie(8, false, true, toneFile(1, 12000)).bytes(), shown);
	ASSERT_FALSE(shown.empty());
	EXPECT_EQ(8, shown.back());
	EXPECT_GE(shown.size(), 6u) << "every frame after the sound is shown";
	EXPECT_GE(took, 650u) << "8 frames at 100 ms";
	EXPECT_LT(took, 1500u);
}

// A name of eight or more characters is found as its six first and "~1".
TEST_F(AgosMovieTest, ALongNameIsFoundByItsShortForm) {
	AGOS::AGOSEngine *e = start(feebleRow(), Script(AGOS::kGameTypeFeeble).op(opLoadVideo).text(1).op(opPlayVideo),
		{ "", "longflight.smk" }, { { "longfl~1.dxa", movie(2, false, false).bytes() } });
	ASSERT_NE(nullptr, e);
	std::vector<int> shown;
	recordCentre(shown);
	playUntilTheScriptGoesOn(e);
	EXPECT_EQ((std::vector<int>{ 1, 2 }), shown);
	EXPECT_STREQ("longfl~1", e->moviePlayer()->baseName());
}

// The English Macintosh release plays epic.dxa with its own sound before
// the start script runs.
TEST_F(AgosMovieTest, TheMacintoshReleasePlaysEpicBeforeTheStartScript) {
	const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdFeeble, Common::kPlatformMacintosh);
	ASSERT_NE(nullptr, row);
	AGOS::AGOSEngine *e = start(row, Script(AGOS::kGameTypeFeeble), { "" }, { { "epic.dxa", movie(2, true).bytes() } });
	ASSERT_NE(nullptr, e);
	std::vector<int> shown;
	bool scriptBeforeMovie = false;
	driver().setEveryWait([&] {
		const int c = _system.screenPixel(320, 240);
		if (c != 0 && (shown.empty() || shown.back() != c)) {
			shown.push_back(c);
			scriptBeforeMovie |= e->readVariable(1) == 5;
		}
	});
	playUntilTheScriptGoesOn(e);
	EXPECT_EQ((std::vector<int>{ 2 }), shown) << "paced by its sound";
	EXPECT_FALSE(scriptBeforeMovie);
	EXPECT_EQ(0, e->moviePlayer()->sequenceNum());
	EXPECT_GT(driver().peak(), 1000);
}

// On Windows with bit 40 the movie plays in the background: play returns
// at once, each tick draws the next frame at (465, 222) of the room, and
// the last one sets variable 254 to 6747.
TEST_F(AgosMovieTest, ABackgroundMovieDrawsAFrameATickThenSaysItHasEnded) {
	Script code(AGOS::kGameTypeFeeble);
	code.op(opBSet).byteArg(40).op(opLoadVideo).text(1).op(opPlayVideo);
	AGOS::AGOSEngine *e = start(feebleRow(), code, { "", "screen.smk" }, { { "screen.dxa", movie(4, false).bytes() } });
	ASSERT_NE(nullptr, e);
	std::vector<int> shown;
	driver().setEveryWait([&] {
		const int c = _system.screenPixel(465 + 5, 222 + 5);
		if (c != 0 && (shown.empty() || shown.back() != c))
			shown.push_back(c);
	});
	bool playing = false;
	GameDriver::Result r = driver().play({
		driver().when([&] { return e->readVariable(1) == 5; }, [&] { playing = e->moviePlayer()->backgroundMovie(); }).within(2000),
		driver().when([&] { return e->readVariable(254) == 6747; }, [] {}).within(5000),
		driver().after(10, [this] { driver().quit(); }),
	}, 10000);
	EXPECT_TRUE(r.scriptDone) << r.failure;
	EXPECT_TRUE(playing) << "the script went on while the movie played";
	EXPECT_EQ((std::vector<int>{ 1, 2, 3, 4 }), shown);
	EXPECT_FALSE(e->moviePlayer()->backgroundMovie());
}

// Bit flag 42 ends a background movie at the next tick, without the
// variable that tells of a movie run to its end.
TEST_F(AgosMovieTest, TheScriptsEndABackgroundMovieWithoutItsEndMark) {
	Script code(AGOS::kGameTypeFeeble);
	code.op(opBSet).byteArg(40).op(opLoadVideo).text(1).op(opPlayVideo);
	AGOS::AGOSEngine *e = start(feebleRow(), code, { "", "screen.smk" }, { { "screen.dxa", movie(40, false).bytes() } });
	ASSERT_NE(nullptr, e);
	bool playing = false, ended = true;
	GameDriver::Result r = driver().play({
		driver().when([&] { return e->readVariable(1) == 5; }, [&] {
			playing = e->moviePlayer()->backgroundMovie();
			e->changeBitFlag(42, 1);
		}).within(2000),
		driver().after(300, [&] {
			ended = !e->moviePlayer()->backgroundMovie();
			driver().quit();
		}),
	}, 10000);
	EXPECT_TRUE(r.scriptDone) << r.failure;
	EXPECT_TRUE(playing);
	EXPECT_TRUE(ended);
	EXPECT_NE(6747, e->readVariable(254));
}

// A movie smaller than the screen, over a front buffer the game drew: after
// every frame the whole screen shows the front buffer, the frame in its
// middle and the game's picture around it.
TEST_F(AgosMovieTest, AfterEveryFrameTheScreenShowsTheWholeFrontBuffer) {
	TempGameDir dir("agos-movie");
	resetEngineEnvironment(dir.path());
	dir.writeFile("small.dxa", movie(3, false).bytes());
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, feebleRow());
	const int w = e->screenWidth(), h = e->screenHeight();
	byte *front = e->getFrontBuf();
	for (int i = 0; i < w * h; i++)
		front[i] = (byte)(i % 251 + 10);
	int updates = 0, differing = 0;
	std::vector<int> shown;
	_system.setUpdateHook([&] {
		++updates;
		const int c = _system.screenPixel(w / 2, h / 2);
		if (shown.empty() || shown.back() != c)
			shown.push_back(c);
		for (int y = 0; y < h; y++)
			for (int x = 0; x < w; x++)
				differing += _system.screenPixel(x, y) != e->frontBuffer()[y * w + x];
		// Something else drawing on the screen outside the movie is drawn
		// over by the next frame.
		const byte junk = (byte)(e->frontBuffer()[0] + 1);
		_system.copyRectToScreen(&junk, 1, 0, 0, 1, 1);
	});
	e->moviePlayer()->load("small.smk");
	e->moviePlayer()->play();
	_system.setUpdateHook(nullptr);
	EXPECT_GE(updates, 3);
	EXPECT_EQ(0, differing);
	EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), std::vector<int>(shown.begin(), shown.begin() + std::min<size_t>(3, shown.size())));
}

// Both buttons held end the movie after the frame that is showing, unless
// bit flag 41 keeps it going; flag 41 also leaves the last picture in the
// back buffer, where without it the screen is cleared and goes black.
TEST_F(AgosMovieTest, BothButtonsEndTheMovieUnlessTheScriptsKeepItsPicture) {
	struct Case {
		bool keep;
		int updates;
	} cases[] = { { false, 1 }, { true, 6 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.keep);
		TempGameDir dir("agos-movie-skip");
		resetEngineEnvironment(dir.path());
		dir.writeFile("skip.dxa", movie(6, false).bytes());
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, feebleRow());
		const int w = e->screenWidth(), h = e->screenHeight();
		e->changeBitFlag(41, c.keep ? 1 : 0);
		int updates = 0;
		_system.setUpdateHook([&] { ++updates; });
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonDown, 10, 10));
		ASSERT_TRUE(e->moviePlayer()->load("skip.smk"));
		e->moviePlayer()->play();
		_system.setUpdateHook(nullptr);
		EXPECT_EQ(c.updates, updates);
		EXPECT_FALSE(e->moviePlayer()->isOpen());
		const int centre = (h / 2) * w + w / 2;
		if (c.keep) {
			EXPECT_EQ(6, e->backBuffer()[centre]) << "the last frame stays";
			EXPECT_EQ(0, memcmp(e->backBuffer(), e->frontBuffer(), (size_t)(w * h)));
		} else {
			EXPECT_EQ(0, e->backBuffer()[centre]);
			EXPECT_EQ(0, _system.screenPixel(w / 2, h / 2));
			const byte *pal = _system.palette();
			for (int i = 0; i < 256; i++)
				ASSERT_EQ(0, pal[i * 4] | pal[i * 4 + 1] | pal[i * 4 + 2]) << "colour " << i;
		}
	}
}

// A name shorter than eight characters has no short form to try, even
// where the short form of a longer one would be found.
TEST_F(AgosMovieTest, AMissingMovieIsFatal) {
	TempGameDir dir("agos-movie-missing");
	resetEngineEnvironment(dir.path());
	dir.writeFile("longfl~1.dxa", movie(1, false).bytes());
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, feebleRow());
	EXPECT_DEATH(e->moviePlayer()->load("short.smk"), "Failed to load video file short.dxa");
	EXPECT_DEATH(e->moviePlayer()->load("longfly.smk"), "Failed to load video file longfly.dxa");
	EXPECT_DEATH(e->moviePlayer()->load("shortfilm.smk"), "Failed to load video file shortfilm.dxa or shortf~1.dxa");
}

// A translated Amiga or Macintosh release numbers a movie by its place in
// the sequence list, whatever its letters' case; "agent32", first in the
// list, and a movie not in it keep their own sound (0), as does every movie
// of the English release.
TEST_F(AgosMovieTest, TranslatedReleasesNumberTheirMoviesByTheSequenceList) {
	const AGOS::AGOSGameDescription *mac = releaseRow(AGOS::kGameIdFeeble, Common::kPlatformMacintosh);
	ASSERT_NE(nullptr, mac);
	struct Case {
		const char *language;
		const char *name;
		int sequence;
	} cases[] = {
		{ "de", "agent32", 0 }, { "de", "AIRLOCK", 1 }, { "de", "wurbatak", 89 },
		{ "de", "Get Car", 30 }, { "de", "unlisted", 0 }, { "en", "Airlock", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempGameDir dir("agos-movie-sequence");
		resetEngineEnvironment(dir.path());
		Common::ConfigManager::instance().set("language", c.language);
		AGOS::AGOSGameDescription row = *mac;
		row.desc.language = Common::parseLanguage(c.language);
		dir.writeFile(std::string(c.name) + ".dxa", movie(1, false).bytes());
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, &row);
		ASSERT_TRUE(e->moviePlayer()->load((std::string(c.name) + ".smk").c_str()));
		EXPECT_EQ(c.sequence, e->moviePlayer()->sequenceNum());
	}
}

// A background movie whose sound has not reached the next frame shows the
// same frame again at each tick; once the sound has moved on, or has ended,
// each tick shows the next, and the last one tells the scripts.
TEST_F(AgosMovieTest, ABackgroundMovieWaitsForItsSoundAtEachTick) {
	TempGameDir dir("agos-movie-lag");
	resetEngineEnvironment(dir.path());
	dir.writeFile("lag.dxa", movie(4, true).bytes());
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, feebleRow());
	const int w = e->screenWidth();
	auto shownInRoom = [&] { return e->backBuffer()[(222 + 5) * w + 465 + 5]; };
	e->changeBitFlag(40, 1);
	AGOS::MoviePlayer *player = e->moviePlayer();
	ASSERT_TRUE(player->load("lag.smk"));
	player->play();
	ASSERT_TRUE(player->backgroundMovie());
	player->nextFrame();
	EXPECT_EQ(1, shownInRoom());
	for (int i = 0; i < 3; i++) {
		player->nextFrame();
		EXPECT_EQ(1, shownInRoom()) << "the sound has not moved";
	}
	// A little more than one frame of sound; the mixer counts what it has
	// played at the start of its next pass.
	mixPeak(_mixer, (int)(_system.getOutputSampleRate() * 110 / 1000));
	mixPeak(_mixer, 1);
	player->nextFrame();
	EXPECT_EQ(2, shownInRoom());
	player->nextFrame();
	EXPECT_EQ(2, shownInRoom());
	_mixer.stopAll();
	player->nextFrame();
	EXPECT_EQ(3, shownInRoom());
	player->nextFrame();
	EXPECT_EQ(4, shownInRoom());
	EXPECT_NE(6747, e->readVariable(254));
	player->nextFrame();
	EXPECT_FALSE(player->backgroundMovie());
	EXPECT_EQ(6747, e->readVariable(254));
}

} // namespace
