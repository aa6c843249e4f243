// The play loop of the later versions: the 16-bit entry point, numbered
// functions, language texts, the resource table's size check and what a
// TOT frees at its end.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/gob/game.h"
#include "engines/gob/detection.h"
#include "engines/gob/draw.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/music.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"
#include "sound/mixer.h"
#include "common/config-manager.h"
#include "test/support/engine_env.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/debug_capture.h"
#include "test/support/game_driver.h"
#include "test/support/infogrames_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string.h>
#include <unistd.h>

using namespace GobFixture;

namespace {

Bytes bytesOf(const char *s) {
	return Bytes(s, s + strlen(s));
}

Bytes setVar(uint16 n, int16 value) {
	return block({ cmd(0, 9, { var(n), expr({ imm(value) }) }) });
}

class GobGameV2Test : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Gob::GobEngine &vm = *_rig.engine;
		delete vm._game;
		vm._game = new Gob::Game_v2(&vm);
		vm._game->_areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
		vm._game->clearCollisions();
		_rig.startDrawing();
		_rig.giveVariables(400);
	}
	void TearDown() override {
		Gob::Game &game = *_rig.engine->_game;
		game.freeTotTables();
		delete[] game._areas;
		game._areas = nullptr;
	}

	Gob::Game &game() { return *_rig.engine->_game; }
	Gob::Inter &inter() { return *_rig.engine->_inter; }

	// A room with one hover area of the range reported in variable 17
	// (0x9005, key as given) and the mouse resting over it.
	void mouseOverReportedArea(int16 key) {
		TotFile tot;
		tot.version = '2';
		tot.script = block({});
		_rig.game->writeFile("room.tot", writeTot(tot));
		load("room.tot");
		game().clearCollisions();
		game().addNewCollision((int16)0x9005, 40, 40, 49, 49, 0, key, 0, 0);
		_rig.engine->_draw->_cursorIndex = -1;
		_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 45, 45));
		_rig.engine->_util->processInput();
		_rig.engine->_global->_interMouseX = _rig.engine->_global->_interMouseY = 45;
	}

	// Loads name as the running TOT, as the play loop does before its script.
	void load(const char *name) {
		Gob::Game &g = game();
		g.freeTotTables();
		strcpy(g._totName, name);
		ASSERT_GT(g.readTotFile(name), 0);
		g.loadTotTables();
	}

	GobFixture::Rig _rig;
};

TEST_F(GobGameV2Test, TheEntryPointIsSixteenBitsAndFunctionsRunByNumber) {
	TotFile tot;
	tot.version = '2';
	tot.script = setVar(50, 1);
	tot.functions = { setVar(51, 11), setVar(51, 22), setVar(51, 33), {} };
	Bytes file = writeTot(tot);
	// Whatever follows the 16-bit entry point is not part of it.
	file[0x66] = 0xFF;
	file[0x67] = 0x7F;
	_rig.game->writeFile("room.tot", file);
	_rig.engine->_global->_reportedVideoMode = 0x10;

	strcpy(game()._totName, "room.tot");
	game().playTot(0);
	EXPECT_EQ(1u, inter().variable(50));
	// Variable 15 tells the script the mode the platform reports.
	EXPECT_EQ(0x10u, inter().variable(15));
	EXPECT_EQ(nullptr, game()._totData);

	load("room.tot");
	game().playTot(3);
	EXPECT_EQ(33u, inter().variable(51));
	game().playTot(1);
	EXPECT_EQ(11u, inter().variable(51));
	EXPECT_EQ(0, game()._functionDepth);
	// A function with an offset of 0 starts at the file's start: it runs
	// no script and ends its caller.
	inter()._endOfScript = 0;
	game().playTot(4);
	EXPECT_EQ(11u, inter().variable(51));
	EXPECT_EQ(2, inter()._endOfScript);
	inter()._endOfScript = 0;
	EXPECT_STREQ("room.tot", game()._totName);
}

TEST_F(GobGameV2Test, AFunctionThatEndsTheScriptEndsItsCallerToo) {
	TotFile tot;
	tot.version = '2';
	tot.script = block({});
	// The function names the next TOT, which ends the script.
	tot.functions = { block({ cmd(1, 2, { u8(4), bytesOf("next") }) }) };
	_rig.game->writeFile("room.tot", writeTot(tot));
	load("room.tot");
	game().playTot(1);
	EXPECT_EQ(2, inter()._endOfScript);
	EXPECT_STREQ("next.tot", game()._nextTot);
	inter()._endOfScript = 0;

	// A TOT that cannot be found ends the TOT that called it.
	strcpy(game()._totName, "none.tot");
	game().freeTotTables();
	game().playTot(0);
	EXPECT_EQ(2, inter()._endOfScript);
	EXPECT_EQ(nullptr, game()._totData);
	inter()._endOfScript = 0;
}

TEST_F(GobGameV2Test, TextsAtOffsetZeroComeFromTheLanguageFile) {
	TotFile tot;
	tot.version = '2';
	tot.textsAtZero = true;
	tot.script = block({});
	_rig.game->writeFile("room.tot", writeTot(tot));
	_rig.game->writeFile("room.ang", writeTextTable({ bytesOf("british") }));
	_rig.engine->_global->_requestedLanguage = 2;
	load("room.tot");
	uint32 size = 0;
	const byte *text = game().textData(0, &size);
	ASSERT_NE(nullptr, text);
	EXPECT_EQ("british", std::string((const char *)text, size));

	// Texts of the TOT's own put the requested language in force.
	tot.textsAtZero = false;
	tot.texts = { bytesOf("own") };
	_rig.game->writeFile("own.tot", writeTot(tot));
	_rig.engine->_global->_requestedLanguage = 4;
	load("own.tot");
	text = game().textData(0, &size);
	ASSERT_NE(nullptr, text);
	EXPECT_EQ("own", std::string((const char *)text, size));
	EXPECT_EQ(4, _rig.engine->_global->_language);
}

TEST_F(GobGameV2Test, AResourceTableTheFileIsTooShortForIsDropped) {
	TotFile tot;
	tot.version = '2';
	tot.script = block({});
	tot.resources = { { bytesOf("sprite-0"), 4, 2 } };
	Bytes file = writeTot(tot);
	_rig.game->writeFile("fits.tot", file);
	const uint32 table = file[0x34] | file[0x35] << 8;
	// 20 items claimed: 10 x 20 + 55 bytes would be needed at least.
	file[table] = 20;
	ASSERT_LE(file.size(), 255u);
	_rig.game->writeFile("short.tot", file);

	load("fits.tot");
	int16 size = 0;
	const byte *res = game().loadTotResource(0, &size);
	ASSERT_NE(nullptr, res);
	EXPECT_EQ("sprite-0", std::string((const char *)res, size));

	load("short.tot");
	EXPECT_EQ(nullptr, game()._resTable);
	EXPECT_EQ(nullptr, game().loadTotResource(0, &size));
}

TEST_F(GobGameV2Test, ATotFreesItsSamplesButNotMusicUnlessItKeepsItsCallersState) {
	TotFile tot;
	tot.version = '2';
	tot.script = setVar(50, 5);
	_rig.game->writeFile("room.tot", writeTot(tot));
	Gob::SoundSample *sounds = game()._sounds;
	sounds[30].set(Gob::SoundSample::kTypeSnd, Gob::SoundSample::kSourceOwned, new byte[8](), 8);
	sounds[31].set(Gob::SoundSample::kTypeAdlib, Gob::SoundSample::kSourceOwned, new byte[8](), 8);

	strcpy(game()._totName, "room.tot");
	game().playTot(-1);
	EXPECT_EQ(5u, inter().variable(50));
	EXPECT_FALSE(sounds[30].empty());
	EXPECT_FALSE(sounds[31].empty());

	strcpy(game()._totName, "room.tot");
	game().playTot(0);
	EXPECT_TRUE(sounds[30].empty());
	EXPECT_FALSE(sounds[31].empty());
}

TEST_F(GobGameV2Test, AFunctionWithoutAnOffsetStartsAtTheScriptsStartAndEndsItsCaller) {
	TotFile tot;
	tot.version = '2';
	tot.script = block({});
	tot.functions = { setVar(51, 11), {} };
	_rig.game->writeFile("room.tot", writeTot(tot));
	load("room.tot");
	inter()._endOfScript = 0;
	game().playTot(2);
	EXPECT_EQ(2, inter()._endOfScript);
	EXPECT_EQ(0, game()._functionDepth);
	EXPECT_EQ(0u, inter().variable(51));
	inter()._endOfScript = 0;
}

TEST_F(GobGameV2Test, AFunctionKeepsTheCapturesItsCallerCounted) {
	TotFile tot;
	tot.version = '2';
	tot.script = block({});
	tot.functions = { setVar(51, 7) };
	_rig.game->writeFile("room.tot", writeTot(tot));
	load("room.tot");
	// The calling script has three captures to pop when it ends; a function
	// it runs resets its own counters, not the caller's.
	Gob::Scenery &scenery = *_rig.engine->_scenery;
	int16 callerCaptures = 3;
	int16 *saved = scenery._captureCounterPtr;
	scenery._captureCounterPtr = &callerCaptures;
	game().playTot(1);
	EXPECT_EQ(7u, inter().variable(51));
	EXPECT_EQ(3, callerCaptures);
	EXPECT_EQ(&callerCaptures, scenery._captureCounterPtr);
	scenery._captureCounterPtr = saved;
}

TEST_F(GobGameV2Test, FreeingAMusicSlotStopsThePlayerOnlyWhileItPlaysThatSlot) {
	Gob::GobEngine &vm = *_rig.engine;
	Gob::Adlib adlib(&vm);
	Gob::Adlib *savedAdlib = vm._adlib;
	vm._adlib = &adlib;
	Gob::SoundSample *sounds = game()._sounds;
	// Playing the freed slot: the player stops but keeps its slot number.
	// Holding it without playing: the player is left alone.
	struct Case {
		bool playing;
		int16 freed;
	} cases[] = { { true, 31 }, { false, 31 }, { true, 32 } };
	for (const Case &c : cases) {
		for (int16 slot : { 31, 32 })
			sounds[slot].set(Gob::SoundSample::kTypeAdlib, Gob::SoundSample::kSourceOwned, new byte[64](), 64);
		adlib.loadData(sounds[31].samples, sounds[31].size, 31);
		if (c.playing)
			adlib.startMusic();
		game().freeSoundSlot(c.freed);
		EXPECT_TRUE(sounds[c.freed].empty()) << c.playing << " " << c.freed;
		EXPECT_EQ(31, adlib.slot()) << c.playing << " " << c.freed;
		EXPECT_EQ(c.playing && c.freed != 31, adlib.isPlaying()) << c.playing << " " << c.freed;
		adlib.stopMusic();
		adlib.unloadMusic();
		sounds[31].free();
		sounds[32].free();
	}
	vm._adlib = savedAdlib;
}

} // End of anonymous namespace

namespace {

TEST_F(GobGameV2Test, AreasReplaceTheirIdMoveFromTwentyUpAndKeepTheHoverPerLevel) {
	Gob::Game &g = game();
	g.clearCollisions();
	g.addNewCollision(5, 0, 0, 9, 9, 2, 0x41, 0, 0);
	g.addNewCollision(5, 20, 20, 29, 29, 2, 0x42, 0, 0);
	g.addNewCollision(30, 40, 40, 49, 49, 2, 0x43, 0, 0);
	EXPECT_EQ(20, g._areas[0].left) << "the same id replaces its area";
	EXPECT_EQ(30, g._areas[1].id);
	EXPECT_EQ(-1, g._areas[2].left);

	g._hoverKey = 7;
	g._hoverId = 30;
	g.pushCollisions(0);
	EXPECT_EQ(5, g._areas[0].id) << "ids below 20 stay";
	EXPECT_EQ(-1, g._areas[1].left);
	EXPECT_EQ(0, g._hoverKey);
	g.popCollision();
	EXPECT_EQ(30, g._areas[1].id);
	EXPECT_EQ(7, g._hoverKey);
	EXPECT_EQ(30, g._hoverId);

	// Under the mouse at (45, 45): what each area gives a click.
	Gob::Global &global = *_rig.engine->_global;
	global._interMouseX = global._interMouseY = 45;
	g._buttonState = 1;
	struct Case {
		const char *what;
		int16 id, flags, key;
		int16 result, resId;
	} cases[] = {
		{ "a click area", 30, 2, 0x43, 0x43, 30 },
		{ "a hover-and-click area", 30, 1, 0x43, 0x43, 30 },
		{ "flags above bit 11 do not hide it", 30, 0x1002, 0x43, 0x43, 30 },
		{ "bits 8-11 hide it", 30, 0x0102, 0x43, 0, 0 },
		{ "an id with bit 14 is disabled", 0x4000 | 30, 2, 0x43, 0, 0 },
		{ "a text field is chosen without a key", 30, 4, 0x43, 0, 30 },
	};
	for (const Case &c : cases) {
		g.clearCollisions();
		g.addNewCollision(c.id, 40, 40, 49, 49, c.flags, c.key, 0, 0);
		int16 resId = -1, resIndex = -1;
		EXPECT_EQ(c.result, g.findCollisionAtMouse(0, &resId, &resIndex)) << c.what;
		EXPECT_EQ(c.resId, resId) << c.what;
	}
}

TEST_F(GobGameV2Test, TheMouseAtAnEdgeScrollsAWideScreenByHalfTheCursorOrWhatIsLeft) {
	// A 640 x 400 surface behind the 320 x 200 window, a 16-pixel cursor.
	Gob::Game &g = game();
	Gob::Draw &draw = *_rig.engine->_draw;
	Gob::Video &video = *_rig.engine->_video;
	Gob::Global &global = *_rig.engine->_global;
	const int16 oldMode = global._videoMode, oldWidth = video._surfWidth, oldHeight = video._surfHeight;
	struct Case {
		const char *what;
		int16 x, y, startX, startY;
		byte active, off;
		int16 endX, endY;
	} cases[] = {
		{ "left edge: half of what is left", 0, 100, 3, 0, 1, 0, 2, 0 },
		{ "left edge: half the cursor", 0, 100, 40, 0, 1, 0, 32, 0 },
		{ "left edge at the start: nothing", 0, 100, 0, 0, 1, 0, 0, 0 },
		{ "right edge", 310, 100, 0, 0, 1, 0, 8, 0 },
		{ "right edge, one pixel left", 310, 100, 319, 0, 1, 0, 320, 0 },
		{ "right edge at the end: nothing", 310, 100, 320, 0, 1, 0, 320, 0 },
		{ "top edge", 100, 0, 0, 3, 1, 0, 0, 2 },
		{ "bottom edge", 100, 190, 0, 0, 1, 0, 0, 8 },
		{ "a wait that does not handle the mouse", 0, 100, 40, 0, 0, 0, 40, 0 },
		{ "a game that does not scroll by the mouse", 0, 100, 40, 0, 1, 1, 40, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		global._videoMode = 0x14;
		video._surfWidth = 640;
		video._surfHeight = 400;
		draw._cursorWidth = draw._cursorHeight = 16;
		draw._viewScrollX = c.startX;
		draw._viewScrollY = c.startY;
		g._scrollActive = c.active;
		g._scrollOff = c.off;
		g._functionDepth = 0;
		g.scrollToMouse(c.x, c.y);
		EXPECT_EQ(c.endX, draw._viewScrollX);
		EXPECT_EQ(c.endY, draw._viewScrollY);
		if (c.active && !c.off) {
			EXPECT_EQ(c.endX, video._scrollX) << "the window follows";
		}
	}
	// A function of the TOT runs without scrolling.
	g._scrollActive = 1;
	g._scrollOff = 0;
	g._functionDepth = 1;
	draw._viewScrollX = 40;
	g.scrollToMouse(0, 100);
	EXPECT_EQ(40, draw._viewScrollX);
	g._functionDepth = 0;
	g._scrollActive = 0;
	g._scrollOff = 1;
	draw._viewScrollX = draw._viewScrollY = 0;
	video._scrollX = video._scrollY = 0;
	global._videoMode = oldMode;
	video._surfWidth = oldWidth;
	video._surfHeight = oldHeight;
}

TEST(GobGameV2DeathTest, MoreThan150AreasAreFatal) {
	EXPECT_DEATH(
	    {
		    GobFixture::Rig rig;
		    Gob::Game_v2 g(rig.engine.get());
		    g._areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
		    g.clearCollisions();
		    for (int16 i = 0; i <= 150; i++)
			    g.addNewCollision(i, 0, 0, 1, 1, 2, 0, 0, 0);
	    },
	    "Game_v2::addNewCollision\\(\\): Collision array full!");
}

} // End of anonymous namespace

namespace {

TEST_F(GobGameV2Test, AreasOfTheReportedRangeTellTheScriptWhenTheMouseEntersAndLeaves) {
	Gob::Game &g = game();
	mouseOverReportedArea(0x41);

	// Entering: -5; a wait of -1 reads the input once and ends.
	g.checkCollisions(1, -1, nullptr, nullptr);
	EXPECT_EQ((uint32)-5, inter().variable(17));
	// A key ends the wait and the mouse leaves the area: 5.
	_rig.system->pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
	_rig.engine->_draw->_cursorIndex = -1;
	inter().writeVariable(17, 0);
	g.checkCollisions(1, 0, nullptr, nullptr);
	EXPECT_EQ(5u, inter().variable(17));
}

TEST_F(GobGameV2Test, AClickOnNothingEntersTheReportedAreaUnderTheMouseEvenWithoutAKey) {
	// A hover area of the reported range without a key of its own: a click
	// that hits nothing takes the area under the mouse as the hovered one
	// and enters it, so the script learns the mouse is over it.
	Gob::Game &g = game();
	mouseOverReportedArea(0);
	_rig.engine->_draw->_cursorX = _rig.engine->_draw->_cursorY = 45;
	inter().writeVariable(17, 0);

	_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 45, 45));
	bool released = false;
	_rig.system->setDelayHook([&](uint) {
		if (!released && g._buttonState != 0) {
			_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 45, 45));
			released = true;
		}
	});
	int16 id = -1, index = -1;
	EXPECT_EQ(0, g.checkCollisions(1, -40, &id, &index));
	_rig.system->setDelayHook(nullptr);
	EXPECT_TRUE(released) << "the click was read";
	EXPECT_EQ((uint32)-5, inter().variable(17));
	EXPECT_EQ((int16)0x9005, g._hoverId);
}

TEST_F(GobGameV2Test, EnteringAnAreaWithoutAHandlerLeavesTheRectanglesAndTheHandlersPushAlone) {
	// The second area follows variable 30; only a handler that runs may
	// move it, and the flag that tells a collision block its handler runs
	// stays as it was.
	Gob::Game &g = game();
	TotFile tot;
	tot.version = '2';
	tot.script = join({ expr({ var(30) }), expr({ imm(50) }), expr({ imm(20) }), expr({ imm(20) }) });
	_rig.game->writeFile("room.tot", writeTot(tot));
	load("room.tot");
	g.clearCollisions();
	g.addNewCollision((int16)0x8000, 40, 40, 49, 49, 0, 0x41, 0, 0);
	const int16 moved = g.addNewCollision((int16)0x8001, 0, 50, 19, 69, 2, 0x42, 0, 0);
	g._areas[moved].funcRect = (uint16)totScriptOffset();
	inter().writeVariable(30, 100);
	g._pushFromHandler = 1;
	_rig.engine->_draw->_cursorIndex = -1;
	_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 45, 45));
	_rig.engine->_util->processInput();
	Gob::Global &global = *_rig.engine->_global;
	global._interMouseX = global._interMouseY = 45;

	g.checkCollisions(1, -1, nullptr, nullptr);
	EXPECT_EQ(0x41, g._hoverKey) << "the mouse is over the first area";
	EXPECT_EQ(0, g._areas[moved].left);
	EXPECT_EQ(1, g._pushFromHandler);
	g._pushFromHandler = 0;
}

} // End of anonymous namespace

namespace {

// var 40 = var 40 * 10 + digit: the order in which handlers ran.
Bytes mark(int16 digit) {
	return cmd(0, 9, { var(40), expr({ var(40), op(5), imm(10), op(2), imm(digit) }) });
}

Common::Event move(int16 x, int16 y) {
	return TestSystem::mouseEvent(Common::kEventMouseMove, x, y);
}

Common::Event press(int16 x, int16 y) {
	return TestSystem::mouseEvent(Common::kEventLeftButtonDown, x, y);
}

Common::Event release(int16 x, int16 y) {
	return TestSystem::mouseEvent(Common::kEventLeftButtonUp, x, y);
}

Common::Event key(uint16 ascii) {
	return TestSystem::keyDown(ascii, ascii);
}

AreaDecl areaAt(byte kind, int16 left, int16 top, const Bytes &first, const Bytes &second) {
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

// A collision block of the later versions run by the game-flow component,
// with the events given out one batch at each of its waits; a while after
// they run out the player quits, so that a block that never ends still
// returns.
class GobCollisionV2Test : public GobGameV2Test {
protected:
	typedef std::vector<Common::Event> Batch;

	void SetUp() override {
		GobGameV2Test::SetUp();
		_rig.engine->_draw->_cursorIndex = -1;
	}

	// Runs the block and then the block it chose; the marks of var 40.
	// A function block after the collision block: extraOffset is its
	// offset in the TOT.
	int32 runBlock(CollisionBlock screen, std::vector<Batch> batches,
	               const std::function<void(Gob::Game &)> &before = nullptr, const Bytes &extra = {}) {
		screen.laterVersion = true;
		TotFile tot;
		tot.version = '2';
		tot.script = join({ collisionBlock(screen), extra });
		extraOffset = (uint16)(totScriptOffset() + collisionBlock(screen).size());
		_rig.game->writeFile("room.tot", writeTot(tot));
		load("room.tot");
		if (before)
			before(game());
		size_t next = 0;
		int idle = 0;
		_rig.system->setDelayHook([&](uint) {
			if (_rig.system->pendingEventCount() != 0)
				return;
			if (next < batches.size()) {
				for (const Common::Event &e : batches[next])
					_rig.system->pushEvent(e);
				next++;
			} else if (++idle > kIdleWaits) {
				_rig.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
			}
		});
		Gob::Global &global = *_rig.engine->_global;
		global._scriptPtr = game()._totData + totScriptOffset();
		game().collisionsBlock();
		_rig.system->setDelayHook(nullptr);
		ended = global._scriptPtr != nullptr;
		quit = _rig.engine->_quitRequested;
		// What the block left unread goes, the quit with it.
		_rig.engine->_util->processInput();
		_rig.engine->_util->clearKeyBuf();
		_rig.engine->_quitRequested = false;
		if (ended)
			inter().runFuncBlock(Gob::Inter::kBlockNested);
		return (int32)inter().variable(40);
	}

	// Presses and releases at (x, y) in separate polls.
	static std::vector<Batch> click(int16 x, int16 y) {
		return { { move(x, y) }, { press(x, y) }, { release(x, y) } };
	}

	static std::vector<Batch> then(std::vector<Batch> a, const std::vector<Batch> &b) {
		a.insert(a.end(), b.begin(), b.end());
		return a;
	}

	bool ended = false, quit = false;
	uint16 extraOffset = 0;
	// The waits without input before the player quits.
	static const int kIdleWaits = 1000;
};

TEST_F(GobCollisionV2Test, AChosenAreaFromOutsideTheBlockGivesTheLowBitsOfItsId) {
	// The area's block: a mark after the collision block's own bytes.
	CollisionBlock screen;
	screen.areas = { areaAt(2, 10, 10, {}, block({ mark(2) })) };
	const int32 marks = runBlock(
	    screen, click(105, 105),
	    [&](Gob::Game &g) { g.addNewCollision(0x0105, 100, 100, 119, 119, 2, 0, 0, extraOffset); },
	    block({ mark(1) }));
	ASSERT_TRUE(ended);
	EXPECT_EQ(1, marks);
	EXPECT_EQ(0x105u, inter().variable(16));
	// The block's own areas go with it, the other one stays.
	EXPECT_EQ(0x0105, game()._areas[0].id);
	EXPECT_EQ(-1, game()._areas[1].left);
}

TEST_F(GobCollisionV2Test, AChosenAreaWithoutBlocksLeavesTheRectanglesWhereTheyAre) {
	// The block's area follows variable 16, which the choice of the other
	// area sets while it is chosen; with no block of that area run, no
	// rectangle is worked out again and the block's area stays at x 0.
	AreaDecl follower = areaAt(2, 0, 0, {}, block({ mark(2) }));
	follower.rectExprs = { expr({ var(16) }), expr({ imm(50) }), expr({ imm(20) }), expr({ imm(20) }) };
	CollisionBlock screen;
	screen.areas = { follower };
	const int32 marks = runBlock(screen, then(click(105, 105), click(5, 55)),
	                             [](Gob::Game &g) { g.addNewCollision(0x0105, 100, 100, 119, 119, 2, 0, 0, 0); });
	ASSERT_TRUE(ended);
	EXPECT_FALSE(quit);
	EXPECT_EQ(2, marks);
}

TEST_F(GobCollisionV2Test, DeclarationsElevenAndTwelveEnableTheReportedAreasUntilTheBlockEnds) {
	struct Case {
		const char *what;
		byte kind;
		int32 marks, lastReport;
		uint16 highId, lowId;
	} cases[] = {
		{ "11 enables the 0xE000 range", 11, 11, 3, 0xE003, 0xD004 },
		{ "12 enables the 0xD000 range", 12, 22, 4, 0xE003, 0xD004 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		inter().writeVariable(40, 0);
		inter().writeVariable(17, 0);
		AreaDecl enable;
		enable.kind = c.kind;
		enable.first = block({ mark(c.kind == 11 ? 1 : 2) });
		CollisionBlock screen;
		screen.areas = { enable, areaAt(2, 10, 10, {}, block({})) };
		// Into either reported area and out again, then a click on the
		// block's area.
		std::vector<Batch> batches = { { move(105, 105) }, { move(50, 50) }, { move(145, 105) }, { move(50, 50) } };
		const int32 marks = runBlock(screen, then(batches, click(15, 15)), [](Gob::Game &g) {
			g.clearCollisions();
			g.addNewCollision((int16)0xE003, 100, 100, 119, 119, 0, 0x41, 0, 0);
			g.addNewCollision((int16)0xD004, 140, 100, 159, 119, 0, 0x42, 0, 0);
		});
		ASSERT_TRUE(ended);
		EXPECT_EQ(c.marks, marks) << "entered and left: the block runs both ways";
		EXPECT_EQ((uint32)c.lastReport, inter().variable(17));
		EXPECT_EQ(c.highId, (uint16)game()._areas[0].id) << "disabled again after the block";
		EXPECT_EQ(c.lowId, (uint16)game()._areas[1].id);
	}
}

TEST_F(GobCollisionV2Test, RectanglesGivenAsExpressionsFollowTheirVariablesAfterEachHandler) {
	struct Case {
		const char *what;
		uint16 drawFlags;
		int16 offsetX, offsetY;
	} cases[] = {
		{ "on the screen", 0, 0, 0 },
		{ "moved with the back surface", 0x08, 30, 20 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Gob::Draw &draw = *_rig.engine->_draw;
		draw._drawFlags = c.drawFlags;
		draw._backOffsetX = c.offsetX;
		draw._backOffsetY = c.offsetY;
		inter().writeVariable(40, 0);
		inter().writeVariable(30, 0);
		// The first area moves the second one from x 0 to x 100.
		AreaDecl mover = areaAt(21, 200, 10, block({ cmd(0, 9, { var(30), expr({ imm(100) }) }) }), {});
		AreaDecl moved = areaAt(2, 0, 0, {}, block({ mark(2) }));
		moved.rectExprs = { expr({ var(30) }), expr({ imm(50) }), expr({ imm(20) }), expr({ imm(20) }) };
		CollisionBlock screen;
		screen.areas = { mover, moved };
		const int16 x = 105 + c.offsetX, y = 55 + c.offsetY;
		// Where it will be, before it moved there; the mover; there again.
		const std::vector<Batch> batches =
		    then(then(click(x, y), click(205 + c.offsetX, 15 + c.offsetY)), click(x, y));
		EXPECT_EQ(2, runBlock(screen, batches));
		EXPECT_TRUE(ended);
		EXPECT_FALSE(quit) << "the third click ends the block";
	}
	_rig.engine->_draw->_drawFlags = 0;
}

TEST_F(GobCollisionV2Test, AClickOnNothingEndsTheWaitAtOnceInMouseModeFour) {
	Gob::Game &g = game();
	g.clearCollisions();
	g.addNewCollision(30, 100, 100, 119, 119, 2, 0x43, 0, 0);
	for (byte mode : { 1, 5 }) {
		SCOPED_TRACE(mode);
		size_t next = 0;
		const std::vector<std::vector<Common::Event>> batches = { { move(10, 10) }, { press(10, 10) },
			                                                        { release(10, 10) }, { key('x') } };
		_rig.system->setDelayHook([&](uint) {
			if (next < batches.size() && _rig.system->pendingEventCount() == 0)
				for (const Common::Event &e : batches[next++])
					_rig.system->pushEvent(e);
		});
		int16 id = -1, index = -1;
		const int16 result = g.checkCollisions(mode, 0, &id, &index);
		_rig.system->setDelayHook(nullptr);
		EXPECT_EQ(mode == 1 ? 'x' : 0, result & 0xFF);
		EXPECT_EQ(0, id);
		_rig.engine->_util->clearKeyBuf();
	}
}

TEST_F(GobCollisionV2Test, TextFieldsKeepTheCaseTheyAreTypedInAndTellTheCurrentField) {
	Gob::Draw &draw = *_rig.engine->_draw;
	draw._fonts[0] = loadFont(solidLetFont('A', 'z'));
	AreaDecl first;
	first.kind = 3;
	first.left = 40;
	first.top = 40;
	first.width = 8;
	first.height = 10;
	first.fieldVar = 30;
	AreaDecl second = first;
	second.top = 60;
	second.fieldVar = 50;
	// An answer list ahead of the last area: its length must be skipped
	// as the later versions count it.
	second.kind = 5;
	second.answers = { "PARIS", "LONDON" };
	CollisionBlock screen;
	screen.areas = { first, second, areaAt(2, 200, 10, {}, block({ mark(3) })) };
	const std::vector<Batch> typed = { { key('a') }, { key('b') } };
	const std::vector<Batch> down = { { TestSystem::keyDown(Common::KEYCODE_DOWN, Common::KEYCODE_DOWN) } };
	const int32 marks = runBlock(screen, then(then(then(typed, down), { { key('c') } }), click(205, 15)));
	ASSERT_TRUE(ended);
	EXPECT_EQ(3, marks);
	char text[16];
	inter().readVarString(30 * 4, text, sizeof(text));
	EXPECT_STREQ("ab", text);
	inter().readVarString(50 * 4, text, sizeof(text));
	EXPECT_STREQ("c", text);
	EXPECT_EQ(1u, inter().variable(55));
	delete draw._fonts[0];
	draw._fonts[0] = nullptr;
}

TEST_F(GobCollisionV2Test, ATimeLimitRunsTheNamedAreasHandlerUntilItSetsAValue) {
	// Every 50 ms the second area's handler runs; on its third run it sets
	// variable 16, which ends the block on that area. Without a handler to
	// run, the time-out leaves the hovered area and picks the first one.
	struct Case {
		const char *what;
		byte pickWithHandler;
		bool hover;
		int32 marks, value;
	} cases[] = {
		{ "the second area's handler, three times and as the choice", 2, false, 1111, 9 },
		{ "the first area, leaving the hovered one", 0, true, 347, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		inter().writeVariable(40, 0);
		CollisionBlock screen;
		screen.timeLimit = 5;
		screen.pickWithHandler = c.pickWithHandler;
		const Bytes third = join({ u8(funcOpcode(0, 8)), expr({ var(40), op(36), imm(11) }),
		                           block({ cmd(0, 9, { var(16), expr({ imm(9) }) }) }), u8(0) });
		screen.areas = { areaAt(2, 10, 10, {}, block({ mark(7) })), areaAt(2, 50, 10, {}, block({ third, mark(1) })),
			             areaAt(0, 100, 100, block({ mark(3) }), block({ mark(4) })) };
		std::vector<Batch> batches;
		if (c.hover)
			batches.push_back({ move(105, 105) });
		const int32 marks = runBlock(screen, batches);
		ASSERT_TRUE(ended);
		EXPECT_FALSE(quit);
		EXPECT_EQ(c.marks, marks);
		EXPECT_EQ((uint32)c.value, inter().variable(16));
	}
}

TEST_F(GobCollisionV2Test, NumbersLoseTheirSpacesAndTakeACommaInTheDutchRelease) {
	Gob::Draw &draw = *_rig.engine->_draw;
	draw._fonts[0] = loadFont(solidLetFont('A', 'z'));
	struct Case {
		int32 language;
		const char *stored;
	} cases[] = {
		{ Common::EN_GRB, "1.5" },
		{ Common::NL_NLD, "1,5" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.stored);
		_rig.engine->_language = (Common::Language)c.language;
		inter().writeVariable(40, 0);
		AreaDecl number;
		number.kind = 10;
		number.left = 40;
		number.top = 40;
		number.width = 8;
		number.height = 10;
		number.fieldVar = 60;
		number.second = block({ mark(1) });
		CollisionBlock screen;
		screen.areas = { number };
		const int32 marks = runBlock(screen, { { TestSystem::keyDown(Common::KEYCODE_RETURN, 13) } },
		                             [this](Gob::Game &) { inter().writeVarString(60 * 4, "1. 5"); });
		ASSERT_TRUE(ended);
		EXPECT_EQ(1, marks);
		char text[16];
		inter().readVarString(60 * 4, text, sizeof(text));
		EXPECT_STREQ(c.stored, text);
		EXPECT_EQ(2u, inter().variable(18));
	}
	delete draw._fonts[0];
	draw._fonts[0] = nullptr;
}

TEST_F(GobCollisionV2Test, AnswersAreComparedFoldedOrExactlyByTheFieldsKind) {
	Gob::Draw &draw = *_rig.engine->_draw;
	draw._fonts[0] = loadFont(solidLetFont('A', 'z'));
	struct Case {
		byte kind;
		const char *typed;
		uint32 result;
	} cases[] = {
		{ 6, "Paris", 1 },
		{ 6, "  london ", 1 },
		{ 6, "Rome", 0 },
		{ 8, "Paris", 0 },
		{ 8, "PARIS", 1 },
		{ 8, "LONDON", 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.typed) + " in kind " + std::to_string(c.kind));
		inter().writeVariable(40, 0);
		AreaDecl field;
		field.kind = c.kind;
		field.left = 40;
		field.top = 40;
		field.width = 12;
		field.height = 10;
		field.fieldVar = 60;
		field.answers = { "PARIS", "LONDON" };
		field.second = block({ mark(1) });
		CollisionBlock screen;
		screen.areas = { field };
		const char *typed = c.typed;
		const int32 marks = runBlock(screen, { { TestSystem::keyDown(Common::KEYCODE_RETURN, 13) } },
		                             [this, typed](Gob::Game &) { inter().writeVarString(60 * 4, typed); });
		ASSERT_TRUE(ended);
		EXPECT_EQ(1, marks);
		EXPECT_EQ(c.result, inter().variable(18)) << "the field's own result";
		EXPECT_EQ(c.result, inter().variable(17)) << "all counted fields answered";
	}
	delete draw._fonts[0];
	draw._fonts[0] = nullptr;
}

TEST_F(GobCollisionV2Test, ATextLongerThanItsFieldHasItsCursorOnTheFieldsLastCell) {
	// The cursor starts behind the text and is pulled back onto the field's
	// last cell when it would stand past it, also for a text longer than the
	// field: past the field it would be drawn over what lies beside it.
	// Variable 56 tells the position.
	Gob::Draw &draw = *_rig.engine->_draw;
	draw._fonts[0] = loadFont(solidLetFont('A', 'z'));
	struct Case {
		const char *text;
		uint32 cursor;
	} cases[] = {
		{ "AB", 2 },     // inside the field
		{ "ABC", 2 },    // just past it: back onto the last character
		{ "ABCDE", 2 },  // longer than the field: on its last cell too
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		AreaDecl field;
		field.kind = 3;
		field.left = 40;
		field.top = 40;
		field.width = 3;
		field.height = 10;
		// Past variables 17 to 56, which the editing clears first.
		field.fieldVar = 60;
		AreaDecl done = areaAt(2, 200, 10, {}, block({ mark(3) }));
		done.key = 0x3B00;
		CollisionBlock screen;
		screen.areas = { field, done };
		const std::vector<Batch> f1 = { { TestSystem::keyDown(Common::KEYCODE_F1, Common::ASCII_F1) } };
		runBlock(screen, f1, [&](Gob::Game &) { inter().writeVarString(60 * 4, c.text); });
		EXPECT_TRUE(ended);
		EXPECT_EQ(c.cursor, inter().variable(56));
	}
	delete draw._fonts[0];
	draw._fonts[0] = nullptr;
}

TEST_F(GobCollisionV2Test, ABlockLeftByAQuitChecksItsFieldsWhenNoAreaIsItsStopArea) {
	// The first declaration is the block's stop area (number 0); the player
	// quits while editing the field, so no area is chosen and the chosen
	// id stays 0, which is that stop number: the fields are checked.
	Gob::Draw &draw = *_rig.engine->_draw;
	draw._fonts[0] = loadFont(solidLetFont('A', 'z'));
	AreaDecl field;
	field.kind = 3;
	field.left = 40;
	field.top = 40;
	field.width = 3;
	field.height = 10;
	field.fieldVar = 60;
	CollisionBlock screen;
	screen.areas = { areaAt(20, 200, 10, {}, block({ mark(3) })), field };
	runBlock(screen, {});
	EXPECT_TRUE(quit);
	EXPECT_FALSE(ended);
	EXPECT_EQ(1u, inter().variable(17)) << "every counted field matched: none was counted";
	EXPECT_EQ(2u, inter().variable(18)) << "a field without answers";
	delete draw._fonts[0];
	draw._fonts[0] = nullptr;
}

// A field whose font slot is empty is bad data: it warns, and the screen
// still waits for the player, whose key picks the other area. The block
// runs in a child process with an alarm, so that a wait that never reads
// the input again fails the test in place of hanging it.
TEST_F(GobCollisionV2Test, AFieldWithoutItsFontLeavesTheScreenWaitingForThePlayer) {
	AreaDecl field;
	field.kind = 3;
	field.left = 40;
	field.top = 40;
	field.width = 8;
	field.height = 10;
	field.fieldVar = 30;
	field.font = 3;
	AreaDecl other = areaAt(2, 200, 10, {}, block({ mark(3) }));
	other.key = 0x3B00;
	other.value = 7;
	CollisionBlock screen;
	screen.areas = { field, other };
	const std::vector<Batch> f1 = { { TestSystem::keyDown(Common::KEYCODE_F1, Common::ASCII_F1) } };
	EXPECT_EXIT(
	    {
		    // The warnings of a wait that never ends would fill the disk.
		    if (!freopen("/dev/null", "w", stderr))
			    _exit(2);
		    alarm(3);
		    const int32 marks = runBlock(screen, f1);
		    _exit(ended && !quit && marks == 3 && inter().variable(16) == 7 ? 0 : 1);
	    },
	    ::testing::ExitedWithCode(0), "");
}

} // End of anonymous namespace

namespace {

// A version-2 game through the plugin: its first script uses the variable
// stack, calls a TOT, plays Infogrames music, makes the screen twice as
// wide and waits in a collision block until Enter.
class GobVersion2PlayTest : public ::testing::Test {
protected:
	GobVersion2PlayTest() : _system(320, 200), _mixer(new Audio::Mixer()), _driver(_system) {
		_system.setMixer(_mixer.get());
	}
	~GobVersion2PlayTest() override {
		_driver.endEngine();
		_system.setMixer(nullptr);
	}

	TestSystem _system;
	std::unique_ptr<Audio::Mixer> _mixer;
	TempGameDir _dir{ "gob" };
	GameDriver _driver;
};

TEST_F(GobVersion2PlayTest, ScriptsStackVariablesCallTotsPlayInfogramesMusicAndScrollAWideScreen) {
	// The score: one note on the first voice, its volume raised by its
	// envelope, the score round again when it ends.
	TestSupport::Score score;
	score.lists[0] = { 1, 0xFF };
	score.blocks.push_back({ 0x8B, 0xA0, 0xC0, 0x31, 0xFF });
	score.volumeEnvelopes.push_back({ 0, 1, 40, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
	_dir.writeFile("song.dum", score.build().bytes());
	_dir.writeFile("song.ins", TestSupport::bankFile({ { std::vector<byte>(64, 50), 0, 32, 32 } }).bytes());

	TotFile sub;
	sub.version = '2';
	sub.script = block({ cmd(0, 9, { var(54), expr({ imm(77) }) }) });
	_dir.writeFile("sub.tot", writeTot(sub));

	CollisionBlock wait;
	AreaDecl enter;
	enter.kind = 2;
	enter.left = 10;
	enter.top = 10;
	enter.width = enter.height = 20;
	enter.key = 0x1C0D;
	enter.second = block({ cmd(0, 9, { var(55), expr({ imm(1) }) }), cmd(1, 4, { w16(100) }) });
	wait.areas = { enter };
	wait.laterVersion = true;
	auto script = [](uint16 blockAt) {
		return block({
		    cmd(0, 9, { var(50), expr({ imm(1234) }) }), cmd(0, 9, { var(51), expr({ imm(5) }) }),
		    drawOp(0x42, { u8(2), expr({ var(50) }), expr({ var(51) }) }),
		    cmd(0, 9, { var(50), expr({ imm(0) }) }), cmd(0, 9, { var(51), expr({ imm(0) }) }),
		    drawOp(0x43, { u8(2), var(52), var(53) }),
		    totSub("sub", 0),
		    cmd(0, 9, { strVar(60), expr({ str("song") }) }), goblinCall(0, { 60 }), goblinCall(10, { 60 }),
		    drawOp(0x80, { w16(0x000D), val(640), val(200) }),
		    cmd(0, 0, { w16((int16)blockAt) }),
		});
	};
	TotFile intro;
	intro.version = '2';
	const uint16 blockAt = (uint16)(totScriptOffset() + script(0).size());
	intro.script = join({ script(blockAt), collisionBlock(wait) });
	StkArchive stk;
	stk.entries.push_back({ "intro.tot", writeTot(intro), false });
	_dir.writeFile("intro.stk", writeStk(stk));
	resetEngineEnvironment(_dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("gobgame");
	conf.setActiveDomain("gobgame");
	conf.set("gameid", "gob", "gobgame");
	conf.set("path", _dir.path().c_str(), "gobgame");
	conf.set("music_driver", "adlib", Common::ConfigManager::kTransientDomain);

	// Version 3 lets the mouse scroll; version 2 leaves it to the scripts.
	for (bool three : { false, true }) {
		SCOPED_TRACE(three ? "version 3" : "version 2");
		if (three)
			_dir.writeFile("imd.itk", Bytes());
		Gob::GobEngine *e = static_cast<Gob::GobEngine *>(_driver.start(Gob::registerPlugin, _dir.path()));
		ASSERT_NE(nullptr, e) << _driver.lastError();
		ASSERT_NE(nullptr, dynamic_cast<Gob::Game_v2 *>(e->_game));
		_driver.setQuitAction([e] { e->_quitRequested = true; });
		_driver.setIdleCheck([e] {
			return e->_game->_areas && e->_game->_areas[0].left != -1 && (e->_game->_areas[0].id & 0x8000);
		});
		int16 scrolled = 0;
		int32 stacked = 0, popped = 0, fromSub = 0, chosen = 0;
		bool music = false;
		_driver.setEveryWait([&] {
			scrolled = MAX(scrolled, e->_draw->_viewScrollX);
			music = music || (e->_game->_infogramesPlayer && e->_game->_infogramesPlayer->isPlaying());
			if (!e->_global->_variables)
				return;
			stacked = (int32)e->_inter->variable(52);
			popped = (int32)e->_inter->variable(53);
			fromSub = (int32)e->_inter->variable(54);
			chosen = (int32)e->_inter->variable(55);
		});
		int peakBefore = -1;
		const GameDriver::Result r = _driver.play(
		    {
		        _driver.whenIdle([&] {
			        peakBefore = _driver.peak();
			        _driver.moveMouse(319, 100);
		        }),
		        _driver.after(500, [&] { _driver.moveMouse(100, 100); }),
		        _driver.after(100, [&] { _driver.key(Common::KEYCODE_RETURN, 13); }),
		    },
		    60000);
		EXPECT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(5, stacked) << "the last value pushed comes back first";
		EXPECT_EQ(1234, popped);
		EXPECT_EQ(77, fromSub);
		EXPECT_EQ(1, chosen);
		EXPECT_TRUE(music);
		EXPECT_GT(peakBefore, 1000) << "the music plays while the script waits";
		EXPECT_EQ(640, e->_video->_surfWidth);
		EXPECT_EQ(three, scrolled > 0) << "the mouse at the right edge scrolls the screen";
		EXPECT_EQ(three, dynamic_cast<Gob::Inter_v3 *>(e->_inter) != nullptr);
		_driver.endEngine();
	}
}

} // End of anonymous namespace

namespace {

// A later-version script with its music component; the bank has one
// instrument and the song ("song.dum") one note.
class GobInfogramesMusic : public testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, rig.engine);
		rig.useLaterVersion(new Gob::Inter_v2(rig.engine.get()), 400);
		TestSupport::Score score;
		score.lists[0] = { 1, 0xFF };
		score.blocks.push_back({ 0x80, 0x31, 0xFF });
		rig.game->writeFile("song.dum", score.build().bytes());
	}
	void TearDown() override {
		if (rig.engine)
			rig.endLaterVersion();
	}

	GobFixture::Rig rig{ GobFixture::kVersion2 };
	const Bytes bank = TestSupport::bankFile({ { std::vector<byte>(64, 50), 0, 32, 32 } }).bytes();
};

// The script names the music's files by a string variable: a name going up
// out of the game's folders loads nothing.
TEST_F(GobInfogramesMusic, AFileOutsideTheGamesFoldersIsNotLoaded) {
	Gob::GobEngine &vm = *rig.engine;
	vm._noMusic = false;
	const std::string game = rig.game->path();
	const std::string beside = game.substr(0, game.rfind('/')) + "/farbank.ins";
	FILE *f = fopen(beside.c_str(), "wb");
	ASSERT_NE(nullptr, f);
	fwrite(bank.data(), 1, bank.size(), f);
	fclose(f);
	TotFile tot;
	tot.version = '2';
	tot.script = block({ cmd(0, 9, { strVar(60), expr({ str("../farbank") }) }), goblinCall(0, { 60 }) });
	testing::internal::CaptureStderr();
	rig.runTot(tot);
	const std::string w = testing::internal::GetCapturedStderr();
	remove(beside.c_str());
	EXPECT_EQ(nullptr, vm._game->_infogramesInstruments);
	EXPECT_NE(std::string::npos, w.find("refused")) << w;
}

TEST_F(GobInfogramesMusic, TheMusicOpcodesLoadPlayStopAndStartAgain) {
	Gob::GobEngine &vm = *rig.engine;
	Gob::Game &game = *vm._game;
	rig.game->writeFile("song.ins", bank);
	rig.game->writeFile("broken.dum", Bytes(8, 0));
	auto run = [&](const std::vector<Bytes> &commands) {
		TotFile tot;
		tot.version = '2';
		std::vector<Bytes> all = { cmd(0, 9, { strVar(60), expr({ str("song") }) }),
			                       cmd(0, 9, { strVar(70), expr({ str("broken") }) }) };
		all.insert(all.end(), commands.begin(), commands.end());
		tot.script = block(all);
		testing::internal::CaptureStderr();
		rig.runTot(tot);
		return testing::internal::GetCapturedStderr();
	};
	auto playing = [&] { return vm.mixer()->isSoundHandleActive(game._infogramesHandle); };

	// With the music off nothing is loaded.
	vm._noMusic = true;
	run({ goblinCall(0, { 60 }), goblinCall(10, { 60 }) });
	EXPECT_EQ(nullptr, game._infogramesInstruments);
	EXPECT_EQ(nullptr, game._infogramesPlayer);

	vm._noMusic = false;
	// Without a bank of its own a song takes "i1.ins", which is missing.
	std::string w = run({ goblinCall(10, { 60 }) });
	EXPECT_NE(std::string::npos, w.find("Couldn't load instruments file")) << w;
	EXPECT_EQ(nullptr, game._infogramesPlayer);
	rig.game->writeFile("i1.ins", bank);
	run({ goblinCall(10, { 60 }) });
	EXPECT_NE(nullptr, game._infogramesPlayer);
	EXPECT_TRUE(playing());

	run({ goblinCall(0, { 60 }) });
	EXPECT_NE(nullptr, game._infogramesInstruments);
	EXPECT_EQ(nullptr, game._infogramesPlayer) << "a new bank stops the player and drops it";
	run({ goblinCall(10, { 60 }) });
	ASSERT_NE(nullptr, game._infogramesPlayer);
	EXPECT_TRUE(playing());
	run({ goblinCall(2, { 0 }) });
	EXPECT_FALSE(playing());
	EXPECT_NE(nullptr, game._infogramesPlayer) << "stopped, not dropped";
	run({ goblinCall(1, { 0 }) });
	EXPECT_TRUE(playing());
	EXPECT_TRUE(game._infogramesPlayer->isPlaying());

	w = run({ goblinCall(10, { 70 }) });
	EXPECT_NE(std::string::npos, w.find("Couldn't load infogrames music")) << w;
	EXPECT_EQ(nullptr, game._infogramesPlayer);
	EXPECT_FALSE(playing());
}

TEST_F(GobInfogramesMusic, TheDefaultBankOfASongIsTakenWithoutTheInstrumentOpcodesLine) {
	// The "Music" channel tells the instrument opcode's file and the song's;
	// the bank a song takes when it has none of its own has no line.
	Gob::GobEngine &vm = *rig.engine;
	vm._noMusic = false;
	rig.game->writeFile("song.ins", bank);
	rig.game->writeFile("i1.ins", bank);
	auto lines = [&](const Bytes &command) {
		TotFile tot;
		tot.version = '2';
		tot.script = block({ cmd(0, 9, { strVar(60), expr({ str("song") }) }), command });
		return TestSupport::debugOutput(1, Gob::kDebugMusic, [&] { rig.runTot(tot); });
	};

	std::string out = lines(goblinCall(10, { 60 }));
	EXPECT_NE(nullptr, vm._game->_infogramesInstruments);
	EXPECT_NE(nullptr, vm._game->_infogramesPlayer);
	EXPECT_NE(std::string::npos, out.find("Playing Infogrames music file \"song.DUM\"")) << out;
	EXPECT_EQ(std::string::npos, out.find("Loading Infogrames instrument file")) << out;

	out = lines(goblinCall(0, { 60 }));
	EXPECT_NE(std::string::npos, out.find("Loading Infogrames instrument file \"song.INS\"")) << out;
}

} // End of anonymous namespace
