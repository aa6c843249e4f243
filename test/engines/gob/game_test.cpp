// Whole games built by the writers, played through the plugin: the start-up
// with its logo and fonts, a first script that draws, and hotspots that
// answer clicks and keys.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "engines/gob/detection.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/goblin.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/map.h"
#include "engines/gob/mult.h"
#include "engines/gob/video.h"
#include "sound/mixer.h"
#include "test/engines/gob/imd_writer.h"
#include "test/engines/gob/mult_writer.h"
#include "test/engines/gob/program_fixture.h"
#include "test/engines/gob/scenery_writer.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sound_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

Bytes textOf(const std::string &s) {
	return Bytes(s.begin(), s.end());
}

Bytes solidFont() {
	return solidLetFont();
}

// Commands, by what they do.
Bytes fillRect(int16 surface, int16 x, int16 y, int16 w, int16 h, int16 color) {
	return cmd(3, 3, { w16(surface), val(x), val(y), val(w), val(h), val(color) });
}
Bytes pause(int16 ms) {
	return cmd(1, 4, { w16(ms) });
}

class GobGameTest : public ::testing::Test {
protected:
	GobGameTest() : _system(320, 200), _mixer(new Audio::Mixer()), _driver(_system) {
		_system.setMixer(_mixer.get());
	}
	~GobGameTest() override {
		_driver.endEngine();
		_system.setMixer(nullptr);
	}

	// intro.stk with the first script, gob.lic, and further plain files.
	void writeGame(const TotFile &intro, const std::vector<std::pair<std::string, Bytes>> &files = {}) {
		StkArchive stk;
		stk.entries.push_back({ "intro.tot", writeTot(intro), false });
		_dir.writeFile("intro.stk", writeStk(stk));
		_dir.writeFile("gob.lic", Bytes());
		for (const auto &f : files)
			_dir.writeFile(f.first, f.second);
		addTarget();
	}

	// The game directory as the target "gobgame".
	void addTarget() {
		resetEngineEnvironment(_dir.path());
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain("gobgame");
		conf.setActiveDomain("gobgame");
		conf.set("gameid", "gob", "gobgame");
		conf.set("path", _dir.path().c_str(), "gobgame");
	}

	Gob::GobEngine *start() {
		Gob::GobEngine *e = static_cast<Gob::GobEngine *>(_driver.start(Gob::registerPlugin, _dir.path()));
		if (!e)
			return nullptr;
		_driver.setQuitAction([e] { e->_quitRequested = true; });
		// The player's turn: a collision block has declared its areas.
		_driver.setIdleCheck([e] {
			return e->_game->_areas && e->_game->_areas[0].left != -1 && (e->_game->_areas[0].id & 0x8000);
		});
		return e;
	}

	void play(std::vector<GameDriver::Step> steps) {
		const GameDriver::Result r = _driver.play(std::move(steps), 60000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}

	// A press and, a little later, the release: a player's click.
	std::vector<GameDriver::Step> clickWhenIdle(int x, int y, bool right = false) {
		return {
			_driver.whenIdle([this, x, y, right] {
				_driver.moveMouse(x, y);
				_system.pushEvent(TestSystem::mouseEvent(
					right ? Common::kEventRightButtonDown : Common::kEventLeftButtonDown, (int16)x, (int16)y));
			}),
			_driver.after(60, [this, x, y, right] {
				_system.pushEvent(TestSystem::mouseEvent(
					right ? Common::kEventRightButtonUp : Common::kEventLeftButtonUp, (int16)x, (int16)y));
			}),
		};
	}

	int rgb(int index, int component) const { return _system.palette()[index * 4 + component]; }

	TestSystem _system;
	std::unique_ptr<Audio::Mixer> _mixer;
	TempGameDir _dir{ "gob" };
	GameDriver _driver;
};

TEST_F(GobGameTest, TheStartShowsTheLogoAfterItsFadeWithTheFontsOfIntroInf) {
	Bytes logo(320 * 200);
	for (size_t i = 0; i < logo.size(); i++)
		logo[i] = (byte)((i % 320) / 20 + (i / 320) / 25 * 16);
	TotFile intro;
	intro.script = block({});
	writeGame(intro, { { "coktel.clt", rampPalette() },
	                   { "coktel.ims", lzssSpriteV1(logo) },
	                   { "intro.inf", textOf("font1\r\nnofont\r\nfont2") },
	                   { "font1.let", solidFont() },
	                   { "font2.let", solidFont() } });
	Gob::GobEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();

	std::vector<bool> fonts;
	int waits = 0;
	_driver.setEveryWait([&] {
		waits++;
		fonts.clear();
		for (int i = 0; i < 4; i++)
			fonts.push_back(engine->_draw->_fonts[i] != nullptr);
	});
	play({});
	EXPECT_GT(waits, 10); // the fade takes frames
	EXPECT_EQ(std::vector<bool>({ true, false, true, false }), fonts);
	for (int y = 0; y < 200; y += 37)
		for (int x = 0; x < 320; x += 41)
			ASSERT_EQ(logo[y * 320 + x], _system.screenPixel(x, y)) << x << "," << y;
	EXPECT_EQ(4 * (200 / 4), rgb(200, 0));
	EXPECT_EQ(4 * (63 - 200 / 4), rgb(200, 1));
	EXPECT_EQ(4 * (200 % 64), rgb(200, 2));
}

// A font line is a name of any length up to its line end: a long one is
// looked for whole, and the next line still fills the next slot.
TEST_F(GobGameTest, AFontLineOfIntroInfNamesItsFontWhateverItsLength) {
	TotFile intro;
	intro.script = block({ pause(100) });
	writeGame(intro, { { "intro.inf", textOf("thefontofthewholegame\r\nfont2") },
	                   { "thefontofthewholegame.let", solidFont() },
	                   { "font2.let", solidFont() } });
	Gob::GobEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	std::vector<std::string> fonts;
	_driver.setEveryWait([&] {
		fonts.clear();
		for (int i = 0; i < 4; i++)
			fonts.push_back(engine->_draw->_fonts[i] ? "font" : "none");
	});
	play({});
	EXPECT_EQ(std::vector<std::string>({ "font", "font", "none", "none" }), fonts);
}

// A logo palette without its picture: the palette is read into the
// drawing component's palette and the first script still runs.
TEST_F(GobGameTest, ALogoPaletteWithoutItsPictureIsReadAndTheGameGoesOn) {
	TotFile intro;
	intro.script = block({ pause(100) });
	writeGame(intro, { { "coktel.clt", rampPalette() } });
	Gob::GobEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	bool ran = false;
	Bytes palette;
	_driver.setEveryWait([&] {
		ran = true;
		palette.assign(engine->_draw->_palette256, engine->_draw->_palette256 + 768);
	});
	play({});
	EXPECT_TRUE(ran);
	EXPECT_EQ(rampPalette(), palette);
}

// A logo palette cut short: what it holds is read, the colours it lacks are
// black, and the game goes on to its first script.
TEST_F(GobGameTest, AShortLogoPaletteLeavesTheColoursItLacksBlackAndTheGameGoesOn) {
	TotFile intro;
	intro.script = block({ pause(100) });
	writeGame(intro, { { "coktel.clt", Bytes(100, 7) } });
	Gob::GobEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	ASSERT_NE(nullptr, engine->_draw);
	// Colours left from before the logo do not show through.
	memset(engine->_draw->_palette256, 9, 768);
	bool ran = false;
	Bytes palette;
	_driver.setEveryWait([&] {
		ran = true;
		palette.assign(engine->_draw->_palette256, engine->_draw->_palette256 + 768);
	});
	testing::internal::CaptureStderr();
	play({});
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(ran);
	Bytes expected(768, 0);
	std::fill(expected.begin(), expected.begin() + 100, 7);
	EXPECT_EQ(expected, palette);
	EXPECT_NE(std::string::npos, warnings.find("\"coktel.clt\" holds 100 of its 768 palette bytes")) << warnings;
}

// "coktel.imd" in place of the picture: a 16 x 8 video of six frames at
// (100, 80), its sound 100 ms a slice, two slices ahead.
TEST_F(GobGameTest, TheLogoVideoPlaysItsFramesInStepWithItsSound) {
	ImdVideo v;
	v.x = 100;
	v.y = 80;
	v.width = 16;
	v.height = 8;
	v.palette = rampPalette();
	v.sound = true;
	v.rate = 5000;
	v.sliceBytes = 500;
	v.sliceCount = 2;
	Bytes loud(500);
	for (size_t i = 0; i < loud.size(); i++)
		loud[i] = (byte)(i % 20 < 10 ? 240 : 16);
	for (int i = 0; i < 6; i++) {
		const Bytes picture = imdPicture(2, Bytes(16 * 8, (byte)(5 + i)));
		v.frames.push_back(i == 0 ? join({ imdAllSlices(join({ loud, loud })), picture }) : join({ imdSlice(loud), picture }));
	}
	TotFile intro;
	intro.script = block({ pause(100) });
	writeGame(intro, { { "coktel.imd", writeImd(v) } });
	Gob::GobEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	std::vector<int> shown;
	std::vector<uint32> times;
	int around = -1;
	_driver.setEveryWait([&] {
		const int c = _system.screenPixel(108, 84);
		if (c >= 5 && c <= 10 && (shown.empty() || shown.back() != c)) {
			shown.push_back(c);
			times.push_back(_system.getMillis());
			around = _system.screenPixel(99, 80);
		}
	});
	_driver.resetPeak();
	play({});
	// Each frame is on the screen while the next one waits for its time;
	// the last one is drawn as the track ends, and the game goes on.
	EXPECT_EQ(std::vector<int>({ 5, 6, 7, 8, 9 }), shown);
	EXPECT_GT(_driver.peak(), 1000) << "the video's sound";
	// A frame a slice.
	ASSERT_EQ(5u, times.size());
	for (size_t i = 2; i < times.size(); i++)
		EXPECT_EQ(100u, times[i] - times[i - 1]) << i;
	// The video's palette, faded in.
	EXPECT_EQ(4 * (63 - 200 / 4), rgb(200, 1));
	EXPECT_EQ(0, around) << "around the video";
}

TEST_F(GobGameTest, AMissingOrDamagedFirstScriptEndsTheGameNamingTheFile) {
	TotFile intro;
	intro.script = block({ pause(100) });
	StkArchive whole;
	whole.entries.push_back({ "intro.tot", writeTot(intro), false });
	Bytes half = writeStk(whole);
	half.resize(half.size() / 2);
	struct Case {
		const char *what;
		Bytes stk;
		Bytes palette;
		const char *message;
	};
	const Case cases[] = {
		{ "an archive without it", writeStk(StkArchive()), rampPalette(),
		  "the first script \"intro.tot\" is missing \\(looked for in \"intro.stk\" and beside it\\)" },
		{ "an archive cut to half", half, rampPalette(), "the first script \"intro.tot\" is damaged \\([0-9]+ bytes\\)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		writeGame(intro, { { "coktel.clt", c.palette } });
		_dir.writeFile("intro.stk", c.stk);
		EXPECT_EXIT(
			{
				if (start())
					play({});
				exit(0);
			},
			::testing::ExitedWithCode(1), c.message);
	}
}

// The first script: a palette, a box, a sprite and a text, then a screen
// with a click area and an escape area.
TotFile drawingScript() {
	Bytes spritePixels(8 * 4);
	for (size_t i = 0; i < spritePixels.size(); i++)
		spritePixels[i] = (byte)(20 + i);
	TotFile tot;
	tot.resources = { { rampPalette(), 0, 0 }, { lzssSpriteV1(spritePixels), 8, 4 } };

	CollisionBlock screen;
	screen.mouseMode = 1;
	AreaDecl door;
	door.kind = 2;
	door.left = 200;
	door.top = 100;
	door.width = 40;
	door.height = 30;
	door.value = 5;
	door.second = block({ fillRect(101, 0, 0, 10, 10, 9), pause(100) });
	AreaDecl escape;
	escape.kind = 2;
	escape.left = 0;
	escape.top = 190;
	escape.width = 1;
	escape.height = 1;
	escape.key = 0x011B;
	escape.second = block({ fillRect(101, 300, 0, 10, 10, 10), pause(100) });
	screen.areas = { door, escape };
	const Bytes waitForPlayer = collisionBlock(screen);

	auto main = [&](int16 at) {
		return block({
			cmd(1, 3, { u8(0x80 | 53), w16(0) }),  // palette resource 0, faded in
			fillRect(101, 10, 10, 50, 30, 4),
			cmd(0, 10, { w16(1), val(100), val(50), u8(0), u8(0) }),
			cmd(1, 1, { val(20), val(80), val(16), val(7), val(0), textOf("AB"), u8(200) }),
			cmd(0, 0, { w16(at) }),  // the last command: on to the screen
		});
	};
	tot.script = join({ main((int16)(totScriptOffset() + main(0).size())), waitForPlayer });
	return tot;
}

TEST_F(GobGameTest, AScriptDrawsAndAClickRunsTheAreasHandler) {
	writeGame(drawingScript(), { { "intro.inf", textOf("font1") }, { "font1.let", solidFont() } });
	Gob::GobEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();

	std::vector<byte> before;
	std::vector<GameDriver::Step> steps = {
		_driver.whenIdle([&] {
			for (const auto &xy : std::vector<std::pair<int, int>>{ { 10, 10 }, { 59, 39 }, { 60, 40 }, { 100, 50 },
			                                                         { 107, 53 }, { 20, 80 }, { 35, 87 }, { 5, 5 } })
				before.push_back(_system.screenPixel(xy.first, xy.second));
		}),
	};
	for (const GameDriver::Step &s : clickWhenIdle(210, 110))
		steps.push_back(s);
	play(steps);

	EXPECT_EQ(std::vector<byte>({ 4, 4, 1, 20, 20 + 31, 7, 7, 1 }), before);
	EXPECT_EQ(4 * 63, rgb(0, 1)); // the script's palette
	EXPECT_EQ(9, _system.screenPixel(5, 5));
	EXPECT_EQ(1, _system.screenPixel(305, 5)); // the escape area's handler did not run
}

TEST_F(GobGameTest, ARightClickOnNothingAndF5ActAsEscape) {
	struct Case {
		const char *what;
		bool key;
	} cases[] = { { "right click", false }, { "F5", true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		writeGame(drawingScript(), { { "intro.inf", textOf("font1") }, { "font1.let", solidFont() } });
		Gob::GobEngine *engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		if (c.key)
			play({ _driver.whenIdle([&] { _driver.key(Common::KEYCODE_F1 + 4, Common::ASCII_F1 + 4); }) });
		else
			play(clickWhenIdle(150, 150, true));
		EXPECT_EQ(10, _system.screenPixel(305, 5));
		EXPECT_EQ(1, _system.screenPixel(5, 5));
		_driver.endEngine();
	}
}

TEST_F(GobGameTest, TheScriptNamesTheNextTotOfTheChain) {
	TotFile intro;
	intro.script = block({ fillRect(101, 0, 0, 20, 20, 3), cmd(1, 2, { u8(5), textOf("room2") }) });
	TotFile room;
	room.script = block({ fillRect(101, 100, 100, 20, 20, 6), pause(100) });
	writeGame(intro, { { "room2.tot", writeTot(room) } });
	ASSERT_NE(nullptr, start()) << _driver.lastError();
	play({});
	EXPECT_EQ(6, _system.screenPixel(110, 110));
	// The screen carries over from one TOT to the next.
	EXPECT_EQ(3, _system.screenPixel(5, 5));
}

TEST_F(GobGameTest, ScriptsPlaySamplesAndSpeakerTones) {
	struct Case {
		const char *what;
		Bytes script;
		bool heard;
		uint32 leastMillis;
	} cases[] = {
		// Rate 3000 plays at 4700 Hz: 470 samples last 100 ms, waited for.
		{ "a sample, to its end",
		  block({ cmd(3, 10, { val(0), w16(0) }), cmd(3, 8, { val(0), val(1), val(0) }), cmd(3, 12) }), true, 90 },
		{ "a tone", block({ cmd(2, 2, { val(1000) }), pause(100), cmd(2, 3) }), true, 0 },
		{ "nothing", block({ pause(100) }), false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TotFile intro;
		intro.resources = { { writeSnd(Bytes(470, 100), 3000), 0, 0 } };
		intro.script = c.script;
		writeGame(intro);
		ASSERT_NE(nullptr, start()) << _driver.lastError();
		_driver.resetPeak();
		const uint32 startedAt = _system.getMillis();
		play({});
		EXPECT_EQ(c.heard, _driver.peak() > 1000) << _driver.peak();
		EXPECT_GE(_system.getMillis() - startedAt, c.leastMillis);
		_driver.endEngine();
	}
}

// A mult played by the first script: its static at frame 0, object 0 from
// frame 1, colours 1 to 3 cycling every third frame, a short sample at frame 2,
// text keys keeping it going to frame 5, where its keys end.
TEST_F(GobGameTest, AMultPlaysItsKeyFramesPaletteCyclesAndSoundKeys) {
	enum { kPalette, kSprite, kPieces, kStatic, kBackground, kAnim, kSample };
	Bytes sprite(8 * 4);
	for (size_t i = 0; i < sprite.size(); i++)
		sprite[i] = (byte)(40 + i);
	AnimLayerDecl layer;
	layer.deltaX = 20; // moved after each cycle of its two frames
	layer.frames = { { { 1, 0, 0, 0 } }, { { 1, 0, 0, 0 } } };
	TotFile intro;
	intro.resources = {
		{ rampPalette(), 0, 0 },
		{ rawSprite(sprite), 8, 4 },
		{ pieceTable({ { 0, 7, 0, 3 } }) },
		{ staticResource({ { { 1, 0, 0, 200, 150, 0 } } }) },
		{ rawSprite(Bytes(32 * 16, 7)), 32, 16 },
		{ animResource({ layer }) },
		{ writeSnd(Bytes(200, 100), 8000), 0, 0 },
	};
	const std::vector<PictureDecl> pictures = { { kPieces, 8, 4, kSprite } };
	intro.script = block({
		cmd(1, 3, { u8(0x80 | 53), w16(kPalette) }),
		cmd(0, 9, { var(57), expr({ imm(-1) }) }),
		drawOp(0, { w16(30000), staticDescription(0, { kBackground }, pictures, kStatic),
		            animDescription(0, pictures, kAnim), w16(kSample) }),
		drawOp(1, { w16(0) }),
		pause(100),
	});

	MultFile m;
	m.staticCount = 1;
	m.animCount = 1;
	m.staticKeys = { { 0, 0 } };
	m.animKeys[0] = { { 1, 0, 100, 50, 0 } };
	MultFile::CycleKey cycle;
	cycle.frame = 1;
	cycle.rates[0] = 3;
	cycle.rings[0][0] = 2;
	cycle.rings[1][0] = 3;
	cycle.rings[2][0] = 4;
	m.cycleKeys = { cycle };
	m.soundKeys = { { 2, 1, 8000, 0, 1 } };
	m.textKeys = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 } };
	writeGame(intro, { { "intro.ext", writeExt({ { writeMult(m) } }) } });
	Gob::GobEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();

	std::vector<int> frames;
	int32 frameVar = 0;
	_driver.setEveryWait([&] {
		if (engine->_global->_variables)
			frameVar = (int32)engine->_inter->variable(57);
		if (engine->_mult->_curData && (frames.empty() || frames.back() != engine->_mult->_curFrame))
			frames.push_back(engine->_mult->_curFrame);
	});
	_driver.resetPeak();
	play({});
	// Frames 0 to 6 played (each frame's wait sees the next one's number):
	// the last key at frame 5, one more frame to find nothing left.
	EXPECT_EQ(std::vector<int>({ 1, 2, 3, 4, 5, 6, 7 }), frames);
	EXPECT_EQ(-1, frameVar);
	EXPECT_EQ(7, _system.screenPixel(5, 5));      // the static's background
	EXPECT_EQ(40, _system.screenPixel(200, 150)); // and its plane
	// Object 0 from frame 1, one cycle at frames 1 and 3 moving it by 20,
	// wiped where it was.
	EXPECT_EQ(40 + 9, _system.screenPixel(141, 51));
	EXPECT_EQ(_system.screenPixel(300, 100), _system.screenPixel(101, 51));
	// Two steps (frames 3 and 6) of the ring 1, 2, 3: colour 1 shows colour
	// 3's blue, 2 colour 1's, 3 colour 2's.
	EXPECT_EQ(4 * 3, rgb(1, 2));
	EXPECT_EQ(4 * 1, rgb(2, 2));
	EXPECT_EQ(4 * 2, rgb(3, 2));
	EXPECT_EQ(4 * 4, rgb(4, 2));
	EXPECT_GT(_driver.peak(), 1000) << "the sound key's sample";
}

// The whole-program runs' game: after the boxes, its goblin room, where a
// left click walks the current goblin and a right click picks an item up.
TEST_F(GobGameTest, TheGoblinRoomDrawsItsGoblinsWhichWalkClimbAndPickUpWhereClicked) {
	writeProgramGame(_dir);
	addTarget();
	Gob::GobEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Gob::Goblin *goblin = engine->_goblin;
	std::vector<int16> states;
	_driver.setEveryWait([&] {
		const Gob::Goblin::GobObject *g = goblin->_goblins[0];
		if (g && engine->_map->_mapLoaded && (states.empty() || states.back() != g->state))
			states.push_back(g->state);
	});
	auto at = [goblin](int x, int y) { return goblin->_cells[0][0] == x && goblin->_cells[0][1] == y; };
	// A press and, a few frames later, the release at a point: beside the
	// cell, not over the goblin's feet (that turns it round).
	auto press = [this](int x, int y, bool right) {
		_driver.moveMouse(x, y);
		_system.pushEvent(TestSystem::mouseEvent(right ? Common::kEventRightButtonDown : Common::kEventLeftButtonDown,
		                                         (int16)x, (int16)y));
	};
	auto release = [this](bool right) {
		_system.pushEvent(TestSystem::mouseEvent(right ? Common::kEventRightButtonUp : Common::kEventLeftButtonUp, 0, 0));
	};
	int goblinPixels[3] = {}, itemPixels = 0;
	play({
		_driver.when([&] { return engine->_map->_mapLoaded && goblin->_goblins[0] && states.size() > 1; },
		             [&] { press(kGoblinLadderX * 12 + 10, kGoblinFloorY * 6 + 3, false); }).within(20000),
		_driver.after(200, [&] { release(false); }),
		_driver.when([&] { return at(kGoblinLadderX, kGoblinFloorY); },
		             [&] {
			             for (int y = 0; y < 200; y++)
				             for (int x = 0; x < 320; x++) {
					             const byte c = _system.screenPixel(x, y);
					             for (int g = 0; g < 3; g++)
						             goblinPixels[g] += c == (g == 0 ? 200 : g == 1 ? 60 : 120);
					             itemPixels += c >= 230 && c < 233;
				             }
			             press(kGoblinLadderX * 12 + 10, kGoblinLedgeY * 6 + 3, false);
		             }).within(20000),
		_driver.after(200, [&] { release(false); }),
		// The item on the ledge: a pick-up aims 7 pixels right of and 12
		// below the pointer, here at the item's picture.
		_driver.when([&] { return at(kGoblinLadderX, kGoblinLedgeY); },
		             [&] { press(17 * 12 + 4 - 7, kGoblinLedgeY * 6 + 2 - 12, true); }).within(20000),
		_driver.after(200, [&] { release(true); }),
		_driver.when([&] { return goblin->_pocketItem == 2; }, [&] { _driver.quit(); }).within(20000),
	});
	// Goblin 0 where it walked to, the others where they were placed; the
	// item on the floor.
	for (int g = 0; g < 3; g++)
		EXPECT_GT(goblinPixels[g], 40) << g;
	EXPECT_GT(itemPixels, 20);
	// It walked right along the floor, climbed the ladder and acted.
	EXPECT_NE(states.end(), std::find(states.begin(), states.end(), 4));
	EXPECT_NE(states.end(), std::find(states.begin(), states.end(), 8));
	EXPECT_NE(states.end(), std::find_if(states.begin(), states.end(), [](int16 s) { return s == 10 || s == 11; }));
	EXPECT_EQ(2, goblin->_pocketItem);
	EXPECT_EQ(Gob::Goblin::kKindHidden, goblin->_objects[1] ? goblin->_objects[1]->kind : -1) << "taken off the screen";
}

TEST_F(GobGameTest, TextFieldsStoreWhatIsTypedAndCheckIt) {
	struct Case {
		const char *what;
		byte kind;
		std::vector<std::string> answers;
		std::string typed;
		std::string stored;
		int32 fieldResult;
	} cases[] = {
		{ "any text, in capitals", 4, {}, "ab", "AB", 2 },
		{ "a number without letters", 10, {}, "1.a 2", "1,2", 2 },
		{ "an answer folded the same way", 6, { "PARIS", "LONDON" }, "paris", "PARIS", 1 },
		{ "a wrong answer", 8, { "PARIS", "LONDON" }, "rome", "ROME", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CollisionBlock screen;
		screen.mouseMode = 1;
		AreaDecl field;
		field.kind = c.kind;
		field.left = 40;
		field.top = 40;
		field.width = 10;
		field.height = 10;
		field.fieldVar = 30;
		field.answers = c.answers;
		field.second = block({ pause(100) });
		screen.areas = { field };
		TotFile intro;
		intro.script = join({ block({ cmd(0, 0, { w16((int16)(totScriptOffset() + 7)) }) }), collisionBlock(screen) });
		writeGame(intro, { { "intro.inf", textOf("font1") }, { "font1.let", solidFont() } });
		Gob::GobEngine *engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();

		std::string text;
		int32 overall = -1, result = -1;
		_driver.setEveryWait([&] {
			Gob::Inter &inter = *engine->_inter;
			if (!engine->_global->_variables)
				return;
			char buffer[64];
			inter.readVarString(30 * 4, buffer, sizeof(buffer));
			text = buffer;
			overall = (int32)inter.variable(17);
			result = (int32)inter.variable(18);
		});
		play({ _driver.whenIdle([&] {
			_driver.type(c.typed);
			_driver.key(Common::KEYCODE_RETURN, 13);
		}) });
		EXPECT_EQ(c.stored, text);
		EXPECT_EQ(c.fieldResult, result);
		EXPECT_EQ(c.fieldResult == 0 ? 0 : 1, overall);
		_driver.endEngine();
	}
}

TEST_F(GobGameTest, TheFirstScriptsVariablesAreCountedFromItsUnpackedBytes) {
	for (bool packed : { false, true }) {
		SCOPED_TRACE(packed);
		TotFile intro;
		intro.variables = 333;
		intro.script = block({ cmd(0, 9, { var(332), expr({ imm(5) }) }), pause(50) });
		StkArchive stk;
		stk.entries.push_back({ "intro.tot", writeTot(intro), packed });
		_dir.writeFile("intro.stk", writeStk(stk));
		_dir.writeFile("gob.lic", Bytes());
		addTarget();
		Gob::GobEngine *engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		uint32 size = 0, last = 0;
		_driver.setEveryWait([&] {
			size = engine->_global->_variablesSize;
			if (size >= 333 * 4)
				last = engine->_inter->variable(332);
		});
		play({});
		EXPECT_EQ(333u * 4, size);
		EXPECT_EQ(5u, last);
		_driver.endEngine();
	}
}

TEST_F(GobGameTest, AFirstScriptWithoutVariablesRunsWithEmptyBlocks) {
	TotFile intro;
	intro.variables = 0;
	intro.script = block({ pause(50) });
	writeGame(intro);
	Gob::GobEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	int waits = 0;
	uint32 size = 1;
	_driver.setEveryWait([&] {
		waits++;
		size = engine->_global->_variablesSize;
	});
	play({});
	EXPECT_GT(waits, 0);
	EXPECT_EQ(0u, size);
	EXPECT_EQ(nullptr, engine->_global->_variables) << "freed at the end";
}

TEST_F(GobGameTest, TheFirstVersionsPcReleasePlaysNoAdlibMusicWhateverTheDriver) {
	struct Case {
		const char *driver;
		bool player;
	} cases[] = { { "adlib", false }, { "null", false } };
	for (const Case &c : cases) {
		TotFile intro;
		intro.script = block({ pause(50) });
		writeGame(intro);
		Common::ConfigManager::instance().set("music_driver", c.driver, Common::ConfigManager::kTransientDomain);
		Gob::GobEngine *engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		EXPECT_EQ(c.player, engine->_adlib != nullptr) << c.driver;
		play({});
		_driver.endEngine();
	}
}

TEST(GobMusic, AdlibMusicIsForTheLaterPcReleasesAndTheFirstVersionsMacintoshOne) {
	struct Case {
		uint32 features;
		int32 platform;
		bool noMusic, player;
	} cases[] = {
		{ 0x01, Common::kPlatformPC, false, false },
		{ 0x41, Common::kPlatformPC, false, false },
		{ 0x21, Common::kPlatformPC, false, false },
		{ 0x01, Common::kPlatformMacintosh, false, true },
		{ 0x01, Common::kPlatformMacintosh, true, false },
		{ 0x02, Common::kPlatformMacintosh, false, true },
		{ 0x01, Common::kPlatformAmiga, false, false },
		{ 0x02, Common::kPlatformAtariST, false, false },
		{ 0x02, Common::kPlatformPC, false, true },
		{ 0x24, Common::kPlatformPC, false, true },
		{ 0x10, Common::kPlatformPC, false, false },
		{ 0x02, Common::kPlatformPC, true, false },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.player, Gob::GobEngine::playsAdlib(c.features, c.platform, c.noMusic))
		    << std::hex << c.features << " " << c.platform << " " << c.noMusic;
}

// var 40 = var 40 * 10 + digit: the order in which handlers ran.
Bytes mark(int16 digit) {
	return cmd(0, 9, { var(40), expr({ var(40), op(5), imm(10), op(2), imm(digit) }) });
}

// A first script whose only command jumps to the collision block.
TotFile screenScript(const CollisionBlock &screen) {
	TotFile tot;
	tot.script = join({ block({ cmd(0, 0, { w16((int16)(totScriptOffset() + 7)) }) }), collisionBlock(screen) });
	return tot;
}

AreaDecl area(byte kind, int16 left, int16 top, const Bytes &first, const Bytes &second) {
	AreaDecl a;
	a.kind = kind;
	a.left = left;
	a.top = top;
	a.width = 20;
	a.height = 20;
	a.first = first;
	a.second = second;
	return a;
}

class GobCollisionTest : public GobGameTest {
protected:
	// Plays the screen with the steps; the marks of var 40 as they last
	// stood, and variable 16.
	void playScreen(const CollisionBlock &screen, std::vector<GameDriver::Step> steps) {
		writeGame(screenScript(screen));
		Gob::GobEngine *engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		_driver.setEveryWait([this, engine] {
			if (!engine->_global->_variables)
				return;
			marks = (int32)engine->_inter->variable(40);
			value = (int32)engine->_inter->variable(16);
		});
		play(std::move(steps));
		_driver.endEngine();
	}

	int32 marks = -1, value = -1;
};

TEST_F(GobCollisionTest, LeavingOneAreaRunsItsHandlerBeforeTheNextOnesEnters) {
	CollisionBlock screen;
	screen.areas = { area(0, 10, 10, block({ mark(1) }), block({ mark(2) })),
		             area(0, 50, 10, block({ mark(3) }), block({ mark(4) })),
		             area(2, 100, 100, {}, block({ mark(5), pause(100) })) };
	std::vector<GameDriver::Step> steps = {
		_driver.whenIdle([this] { _driver.moveMouse(15, 15); }),
		_driver.after(100, [this] { _driver.moveMouse(55, 15); }),
		_driver.after(100, [this] { _driver.moveMouse(110, 110); }),
	};
	for (const GameDriver::Step &s : clickWhenIdle(110, 110))
		steps.push_back(s);
	playScreen(screen, steps);
	EXPECT_EQ(12345, marks);
}

TEST_F(GobCollisionTest, KeysPickAreasByTheirKeyThenByItsCapital) {
	struct Case {
		const char *what;
		int16 keyOfFirst, keyOfSecond;
		char typed;
		int32 chosen;
	} cases[] = {
		{ "its own key", 'q', 'Q', 'Q', 2 },
		{ "the capital", 'Q', 'x', 'q', 1 },
		{ "any key", 0x7FFF, 'q', 'q', 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CollisionBlock screen;
		screen.areas = { area(2, 10, 10, {}, block({ mark(1), pause(100) })),
			             area(2, 50, 10, {}, block({ mark(2), pause(100) })) };
		screen.areas[0].key = c.keyOfFirst;
		screen.areas[1].key = c.keyOfSecond;
		screen.areas[0].value = 7;
		screen.areas[1].value = 8;
		playScreen(screen, { _driver.whenIdle([&] { _driver.key(c.typed, (uint16)c.typed); }) });
		EXPECT_EQ(c.chosen, marks);
		EXPECT_EQ(c.chosen == 1 ? 7 : 8, value);
	}
}

TEST_F(GobCollisionTest, AClickAreaWithAFirstBlockRunsItAndTheWaitGoesOn) {
	CollisionBlock screen;
	screen.areas = { area(21, 10, 10, block({ mark(1) }), {}), area(2, 50, 10, {}, block({ mark(2), pause(100) })) };
	std::vector<GameDriver::Step> steps = clickWhenIdle(15, 15);
	for (const GameDriver::Step &s : clickWhenIdle(55, 15))
		steps.push_back(s);
	playScreen(screen, steps);
	EXPECT_EQ(12, marks);
}

TEST_F(GobCollisionTest, ATimeLimitRunsTheNamedAreasHandlerUntilItSetsAValue) {
	// Every 50 ms (5 units of 10 ms) the second area's handler runs; on its
	// third run it sets variable 16, which ends the block on that area.
	CollisionBlock screen;
	screen.timeLimit = 5;
	screen.pickWithHandler = 2;
	const Bytes third = join({ u8(funcOpcode(0, 8)), expr({ var(40), op(36), imm(11) }),
	                           block({ cmd(0, 9, { var(16), expr({ imm(9) }) }) }), u8(0) });
	screen.areas = { area(2, 10, 10, {}, block({ mark(7) })), area(2, 50, 10, {}, block({ third, mark(1), pause(10) })) };
	playScreen(screen, {});
	EXPECT_EQ(1111, marks); // three runs by the clock, the fourth as the choice
	EXPECT_EQ(9, value);
}

TEST_F(GobCollisionTest, WhenTheTimeRunsOutTheBlockPicksItsNamedAreaOrTheIdleOneAfterAValue) {
	// The first area is a hover area whose entering sets variable 16: the
	// time-out then picks the idle choice in place of the named one.
	struct Case {
		const char *what;
		byte timeLimit, pickAtTimeOut, pickWhenIdle;
		bool hover;
		int32 marks;
	} cases[] = {
		{ "the first area, after a second", 1, 0, 0, false, 1 },
		{ "the named area", 50, 2, 0, false, 2 },
		{ "the idle choice once a handler gave a value", 200, 2, 3, true, 93 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CollisionBlock screen;
		screen.timeLimit = c.timeLimit;
		screen.pickAtTimeOut = c.pickAtTimeOut;
		screen.pickWhenIdle = c.pickWhenIdle;
		const Bytes giveValue = cmd(0, 9, { var(16), expr({ imm(1) }) });
		screen.areas = { area(0, 10, 10, block({ mark(9), giveValue }), block({ mark(1), pause(10) })),
			             area(2, 50, 10, {}, block({ mark(2), pause(10) })),
			             area(2, 100, 100, {}, block({ mark(3), pause(10) })) };
		std::vector<GameDriver::Step> steps;
		if (c.hover)
			steps.push_back(_driver.whenIdle([this] { _driver.moveMouse(15, 15); }));
		playScreen(screen, steps);
		EXPECT_EQ(c.marks, marks);
	}
}

} // End of anonymous namespace

namespace {

// The version-2 test game of the whole-program runs: after the logo, its
// wide room and sign; a left click scrolls the window to the room's right
// half, a right click back.
TEST_F(GobGameTest, TheVersion2TestGameScrollsItsWideRoomByClicks) {
	writeV2ProgramGame(_dir);
	addTarget();
	Gob::GobEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	_driver.setIdleCheck([engine] { return engine->_video->_surfWidth == kV2ScreenWidth; });
	auto press = [this](bool right, bool down) {
		const Common::EventType type = right ? (down ? Common::kEventRightButtonDown : Common::kEventRightButtonUp)
		                                     : (down ? Common::kEventLeftButtonDown : Common::kEventLeftButtonUp);
		_system.pushEvent(TestSystem::mouseEvent(type, 160, 100));
	};
	// The first column (colour 40) and the fifth (colour 140) at screen x 20.
	std::vector<int> columns, scrolls;
	int sign = -1, letter = -1;
	auto look = [&] {
		columns.push_back(_system.screenPixel(20, 60));
		scrolls.push_back(engine->_video->_scrollX);
	};
	play({
		_driver.whenIdle([&] {
			look();
			sign = _system.screenPixel(kV2SignLeft + 40, kV2SignTop + 36);
			// The top stroke of the first "T", in the sign's text colour.
			letter = _system.screenPixel(kV2SignLeft + 9, kV2SignTop + 8);
			_driver.moveMouse(160, 100);
			press(false, true);
		}, 1000),
		_driver.after(60, [&] { press(false, false); }),
		_driver.after(1500, [&] {
			look();
			press(true, true);
		}),
		_driver.after(60, [&] { press(true, false); }),
		_driver.after(1500, [&] {
			look();
			_driver.quit();
		}),
	});
	EXPECT_EQ(std::vector<int>({ 40, 140, 40 }), columns);
	EXPECT_EQ(std::vector<int>({ 0, kV2ScreenWidth - 320, 0 }), scrolls);
	EXPECT_EQ(200, sign);
	EXPECT_EQ(230, letter);
}

} // End of anonymous namespace
