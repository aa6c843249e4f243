// The later games' own handlers run from their scripts over a small zone:
// The Feeble Files' scaled moves, paths, path values and sound loop, its scroll
// centring, path check, oracle and disc change; the Puzzle Pack's tile sprite and sync;
// Simon 1's beard, zones, sound bank and fade; Waxworks' room change and
// fast fades; Elvira 2's statistics line, pause and dissolves.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "engines/agos/intern.h"
#include "sound/mixer.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/mixer_probe.h"
#include "test/support/wav_writer.h"
#include "test/support/game_driver.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

// An engine of the row over zone 1 (its files as the game names them),
// with a database of item 2 whose subroutine 101 is the given code.
class LaterGame {
public:
	LaterGame(const AGOS::AGOSGameDescription &row, const VgaZoneFiles &zone, const Script *code = nullptr,
		const std::map<std::string, std::vector<uint8_t>> &files = {}, const std::vector<SubroutineRecord> &more = {})
		: _dir("agos-later-handlers"), _row(row) {
		resetEngineEnvironment(_dir.path());
		system.setMixer(&mixer);
		_row.features |= AGOS::kFeatureOldBundle;
		const bool fourDigits = row.gameType >= AGOS::kGameTypeSimon1;
		_dir.writeFile(fourDigits ? "0011.VGA" : "011.VGA", scriptsFile(zone));
		_dir.writeFile(fourDigits ? "0012.VGA" : "012.VGA", imagesFile(zone));
		for (const auto &f : files)
			_dir.writeFile(f.first, f.second);
		engine = makeEngine(&system, &_row);
		Database db(row.gameType);
		db.strings = { "", "text" };
		db.item(2);
		if (code)
			db.subroutines = { { 101, { Line(*code) } } };
		db.subroutines.insert(db.subroutines.end(), more.begin(), more.end());
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_TRUE(engine->readGameDatabase(in)) << engine->dataFault().c_str();
	}

	void runScript(uint16_t id = 101) { engine->runSubroutine(engine->getSubroutineByID(id)); }
	void writeFile(const std::string &name, const std::vector<uint8_t> &bytes) { _dir.writeFile(name, bytes); }
	// The pointer shows, so that clicks reach the boxes.
	void showPointer() {
		while (engine->mouseHideCount())
			engine->mouseOn();
	}

	const AGOS::VgaSprite *sprite(uint16_t id) const {
		for (const AGOS::VgaSprite *s = engine->vgaSprites(); s->id; s++)
			if (s->id == id)
				return s;
		return nullptr;
	}

	~LaterGame() {
		engine.reset();
		mixer.stopAll();
		system.setMixer(nullptr);
	}

	TestSystem system;
	Audio::Mixer mixer;
	std::unique_ptr<AGOS::AGOSEngine> engine;

private:
	TempGameDir _dir;
	AGOS::AGOSGameDescription _row;
};

enum {
	vcDelay = 12, vcSetPath = 17, vcSetVar = 39, vcSetBit = 49, vcSetScale = 75, vcScaleX = 76, vcScaleY = 77,
	vcComputeXY = 78, vcComputePosNum = 79, vcOverlay = 80, vcRandom = 81, vcPathValue = 82
};
const int kFeeble = AGOS::kGameTypeFeeble;
const uint16_t kSprite = 150;

// Sprite 150 of zone 1 starts at (100, y) and runs the script; the
// script's game code (when given) runs first.
struct SpriteRun {
	int16_t y;
	std::function<void(VgaScript &)> vga;
	std::function<void(Script &)> game;
	std::function<void(AGOS::AGOSEngine *)> before;
};

std::unique_ptr<LaterGame> runSprite(const AGOS::AGOSGameDescription &row, const SpriteRun &run) {
	VgaZoneFiles zone;
	zone.gameType = row.gameType;
	VgaScript s(row.gameType);
	run.vga(s);
	// Up to Simon 1 the delay is a word.
	if (row.gameType <= AGOS::kGameTypeSimon1)
		s.op(vcDelay).word(100);
	else
		s.op(vcDelay).byteArg(100);
	zone.animations = { { kSprite, 0, s.end().bytes() } };
	Script code(row.gameType);
	if (run.game)
		run.game(code);
	code.end();
	std::unique_ptr<LaterGame> g(new LaterGame(row, zone, &code));
	if (run.before)
		run.before(g->engine.get());
	g->runScript();
	g->engine->animate(4, 1, kSprite, 100, run.y, 0);
	// The sprite's script starts at the next pass of the timers.
	g->engine->processVgaEvents();
	return g;
}

// The scaled step grows with the distance below the base line (100 here,
// 1% a row) and shrinks above it, rounded, but never under 2; the moves
// report their new place in a variable and may start a scroll.
TEST(AgosFeebleVgaTest, ScaledMovesStepByTheirRowAndStartTheScroll) {
	struct Case {
		const char *name;
		unsigned op;
		int16_t offset, y;
		int16_t scrollXMax;
		bool holdScroll;
		int16_t x, movedY, scrollFlag;
	} cases[] = {
		{ "below the base line", vcScaleX, 5, 200, 0, false, 110, 200, 0 },
		{ "above it, rounded", vcScaleX, 5, 50, 0, false, 103, 50, 0 },
		{ "never under 2", vcScaleX, 1, 90, 0, false, 102, 90, 0 },
		{ "nor over -2", vcScaleX, -1, 90, 0, false, 98, 90, 0 },
		{ "on the base line, nothing", vcScaleX, 0, 100, 0, false, 100, 100, 0 },
		{ "down", vcScaleY, 4, 200, 0, false, 100, 208, 0 },
		// 380 doubled to 480 at row 200: the walker reaches the right edge.
		{ "into the right edge", vcScaleX, 190, 200, 640, false, 480, 200, 320 },
		{ "held by bit 80", vcScaleX, 190, 200, 640, true, 480, 200, 0 },
		{ "short of the edge", vcScaleX, 189, 200, 640, false, 478, 200, 0 },
	};
	for (const Case &c : cases) {
		std::unique_ptr<LaterGame> g = runSprite(*feebleRow(), {
			c.y,
			[&](VgaScript &s) {
				s.op(vcSetScale).word(100).word(10000).op(c.op).word(7).word((uint16_t)c.offset).word(20);
			},
			nullptr,
			[&](AGOS::AGOSEngine *e) {
				e->setScroll(0, c.scrollXMax);
				e->changeBitFlag(80, c.holdScroll);
			},
		});
		const AGOS::VgaSprite *s = g->sprite(kSprite);
		ASSERT_NE(nullptr, s) << c.name;
		EXPECT_EQ(c.x, s->x) << c.name;
		EXPECT_EQ(c.movedY, s->y) << c.name;
		EXPECT_EQ(7, s->image) << c.name;
		EXPECT_EQ(0x40, s->flags) << c.name;
		EXPECT_EQ(c.op == vcScaleX ? c.x : c.movedY, (int16_t)g->engine->vcReadVar(20)) << c.name;
		EXPECT_EQ(c.scrollFlag, g->engine->scrollFlag()) << c.name;
	}
}

// Path 3 of three points, (10, 40), (30, 60), (50, 80), laid down by the
// script; the overlay image, the random variable and the path values.
TEST(AgosFeebleVgaTest, PathsOverlaysAndPathValuesOfTheRunningSprite) {
	enum { opLet = 42, opBSet = 153, opSetPathValues = 192 };
	auto path = [](VgaScript &s) {
		s.op(vcSetPath).word(3).word(10).word(40).word(30).word(60).word(50).word(80).word(9999);
		s.op(vcSetVar).word(12).word(3);
	};
	// Buffer 1 holds 1 to 4, buffer 2 (written while bit 83 is set) 5 to 8.
	auto fillBothBuffers = [](Script &c) {
		c.op(opSetPathValues).byteArg(1).byteArg(2).byteArg(3).byteArg(4);
		c.op(opBSet).byteArg(83).op(opSetPathValues).byteArg(5).byteArg(6).byteArg(7).byteArg(8);
	};
	struct Case {
		const char *name;
		SpriteRun run;
		std::function<void(LaterGame &)> check;
	} cases[] = {
		{ "the point", { 0, [&](VgaScript &s) { path(s); s.op(vcSetVar).word(13).word(1).op(vcComputeXY); } },
			[](LaterGame &g) {
				EXPECT_EQ(30, g.sprite(kSprite)->x);
				EXPECT_EQ(60, g.sprite(kSprite)->y);
				EXPECT_EQ(30, g.engine->vcReadVar(15));
				EXPECT_EQ(60, g.engine->vcReadVar(16));
			} },
		{ "the points not below a row", { 0, [&](VgaScript &s) { path(s); s.op(vcSetVar).word(16).word(65).op(vcComputePosNum); } },
			[](LaterGame &g) { EXPECT_EQ(2, g.engine->vcReadVar(13)); } },
		{ "every point", { 0, [&](VgaScript &s) { path(s); s.op(vcSetVar).word(16).word(500).op(vcComputePosNum); } },
			[](LaterGame &g) { EXPECT_EQ(3, g.engine->vcReadVar(13)); } },
		{ "overlay", { 50, [](VgaScript &s) { s.op(vcOverlay).word(9).word(3).word((uint16_t)-2); } },
			[](LaterGame &g) {
				EXPECT_EQ(103, g.sprite(kSprite)->x);
				EXPECT_EQ(48, g.sprite(kSprite)->y);
				EXPECT_EQ(9, g.sprite(kSprite)->image);
				EXPECT_EQ(0x10, g.sprite(kSprite)->flags);
			} },
		// A range of one leaves one number: 0, written over the 77.
		{ "random", { 0, [](VgaScript &s) { s.op(vcRandom).word(30).word(1); }, [](Script &c) { c.op(opLet).byteArg(30).word(77); } },
			[](LaterGame &g) { EXPECT_EQ(0, g.engine->readVariable(30)); } },
		// Buffer 1 while bit 83 is clear, read while 82 is clear.
		{ "values of buffer 1", { 0, [](VgaScript &s) { s.op(vcPathValue).word(40).op(vcPathValue).word(41); },
			fillBothBuffers },
			[](LaterGame &g) {
				g.engine->changeBitFlag(83, 0);
				EXPECT_EQ(1, g.engine->readVariable(40));
				EXPECT_EQ(2, g.engine->readVariable(41));
			} },
		// Bit 82 set through the script reads buffer 2 into the second bank.
		{ "values of buffer 2", { 0, [](VgaScript &s) { s.op(vcSetBit).word(82).op(vcPathValue).word(40).op(vcPathValue).word(41); },
			fillBothBuffers },
			[](LaterGame &g) {
				g.engine->changeBitFlag(83, 1);
				EXPECT_EQ(5, g.engine->readVariable(40));
				EXPECT_EQ(6, g.engine->readVariable(41));
			} },
	};
	for (Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<LaterGame> g = runSprite(*feebleRow(), c.run);
		ASSERT_NE(nullptr, g->sprite(kSprite));
		c.check(*g);
	}
}

// A path value read into a variable beyond the table ends the game with the
// assertion of its source file and line.
TEST(AgosFeebleVgaDeathTest, APathValueBeyondTheVariablesEndsTheGameWithItsAssertion) {
	EXPECT_DEATH(runSprite(*feebleRow(), { 0, [](VgaScript &s) { s.op(vcPathValue).word(5000); } }),
		"Assertion failed var < _numVars \\(engines/agos/[a-z_]+, [0-9]+\\)");
}

// The scaled moves, the path point and the overlay set the sprite's place
// or image without marking its window changed.
TEST(AgosFeebleVgaTest, TheScaledMovesThePathPointAndTheOverlayLeaveTheWindowUnmarked) {
	struct Case {
		const char *name;
		std::function<void(VgaScript &)> vga;
	} cases[] = {
		{ "scaled x", [](VgaScript &s) { s.op(vcScaleX).word(9).word(4).word(30); } },
		{ "scaled y", [](VgaScript &s) { s.op(vcScaleY).word(9).word(4).word(30); } },
		{ "path point", [](VgaScript &s) {
				s.op(vcSetPath).word(3).word(10).word(40).word(30).word(60).word(9999);
				s.op(vcSetVar).word(12).word(3).op(vcSetVar).word(13).word(1).op(vcComputeXY);
			} },
		{ "overlay", [](VgaScript &s) { s.op(vcOverlay).word(9).word(3).word(2); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<LaterGame> g = runSprite(*feebleRow(), { 50, c.vga });
		ASSERT_NE(nullptr, g->sprite(kSprite));
		EXPECT_EQ(0, g->sprite(kSprite)->windowNum & 0x8000);
	}
}

// A path value read past the values written since the last reset takes
// the byte the buffer still holds there.
TEST(AgosFeebleVgaTest, APathValuePastTheWrittenOnesReadsTheBufferOn) {
	enum { opResetPVCount = 191, opSetPathValues = 192 };
	std::unique_ptr<LaterGame> g = runSprite(*feebleRow(), { 0,
		[](VgaScript &s) {
			for (uint16_t var = 40; var < 45; var++)
				s.op(vcPathValue).word(var);
		},
		[](Script &c) {
			c.op(opSetPathValues).byteArg(1).byteArg(2).byteArg(3).byteArg(4);
			c.op(opSetPathValues).byteArg(9).byteArg(10).byteArg(11).byteArg(12);
			c.op(opResetPVCount).op(opSetPathValues).byteArg(5).byteArg(6).byteArg(7).byteArg(8);
		} });
	ASSERT_NE(nullptr, g->sprite(kSprite));
	EXPECT_EQ(8, g->engine->readVariable(43));
	EXPECT_EQ(9, g->engine->readVariable(44));
}

// The path check counts its entries by variable 38 alone: an entry past
// the values written since the last reset still holds its old bytes.
TEST(AgosFeebleScriptTest, ThePathCheckCountsByItsVariableNotByTheValuesWritten) {
	enum { opLet = 42, opBSet = 153, opCheckPaths = 173, opResetPVCount = 191, opSetPathValues = 192 };
	VgaZoneFiles zone;
	zone.gameType = kFeeble;
	Script code(kFeeble);
	code.op(opBSet).byteArg(83).op(opSetPathValues).byteArg(1).byteArg(2).byteArg(7).byteArg(4);
	code.op(opSetPathValues).byteArg(1).byteArg(2).byteArg(9).byteArg(4);
	code.op(opResetPVCount).op(opSetPathValues).byteArg(1).byteArg(2).byteArg(3).byteArg(4);
	code.op(opLet).byteArg(38).word(2).op(opLet).byteArg(52).word(5);
	code.op(opLet).byteArg(226).word(9).op(opCheckPaths).end();
	LaterGame g(*feebleRow(), zone, &code);
	g.runScript();
	g.engine->changeBitFlag(83, 1);
	EXPECT_EQ(1, g.engine->readVariable(52));
}

// The scroll centring aims the view at variable 15 (16 in a tall room)
// when the walker nears an edge, or always with bit 85, within the room.
TEST(AgosFeebleScriptTest, TheScrollCentresOnTheWalker) {
	enum { opCentreScroll = 187 };
	struct Case {
		const char *name;
		int16_t scrollX, scrollXMax, scrollY, scrollYMax;
		bool walking;
		int16_t target;
		int16_t flag;
	} cases[] = {
		{ "near the left edge", 320, 960, 0, 0, false, 330, -310 },
		{ "near the left edge of the room", 100, 960, 0, 0, false, 110, -100 },
		{ "near the right edge", 320, 960, 0, 0, false, 1000, 360 },
		{ "near the room's end", 900, 960, 0, 0, false, 1600, 60 },
		{ "in the middle", 320, 960, 0, 0, false, 700, 0 },
		{ "walking left of the middle", 320, 960, 0, 0, true, 600, -40 },
		{ "walking right of it", 320, 960, 0, 0, true, 700, 60 },
		{ "near the top", 0, 0, 200, 480, false, 220, -200 },
		{ "near the bottom", 0, 0, 200, 480, false, 700, 260 },
		{ "in the middle of a tall room", 0, 0, 200, 480, false, 400, 0 },
	};
	for (const Case &c : cases) {
		VgaZoneFiles zone;
		zone.gameType = kFeeble;
		Script code(kFeeble);
		code.op(opCentreScroll).end();
		LaterGame g(*feebleRow(), zone, &code);
		g.engine->setScroll(c.scrollX, c.scrollXMax);
		g.engine->setScrollY(c.scrollY, c.scrollYMax);
		g.engine->changeBitFlag(85, c.walking);
		g.engine->writeVariable(c.scrollXMax ? 15 : 16, (uint16_t)c.target);
		g.runScript();
		EXPECT_EQ(c.flag, g.engine->scrollFlag()) << c.name;
	}
}

// The path check of the second bank: is the third byte of one of the
// first (variable 38) path values one of the compared variables?
TEST(AgosFeebleScriptTest, ThePathCheckLooksAtTheThirdByteOfTheCountedValues) {
	enum { opLet = 42, opBSet = 153, opCheckPaths = 173, opSetPathValues = 192 };
	struct Case {
		const char *name;
		int count;
		unsigned var, value;
		int found;
	} cases[] = {
		{ "first value", 2, 50, 7, 1 },
		{ "second value", 2, 226, 9, 1 },
		{ "past the count", 1, 226, 9, 0 },
		{ "no count", 0, 50, 7, 0 },
		{ "not a compared variable", 2, 202, 7, 0 },
		{ "the first byte is not compared", 2, 50, 1, 0 },
	};
	for (const Case &c : cases) {
		VgaZoneFiles zone;
		zone.gameType = kFeeble;
		Script code(kFeeble);
		code.op(opBSet).byteArg(83).op(opSetPathValues).byteArg(1).byteArg(2).byteArg(7).byteArg(4);
		code.op(opSetPathValues).byteArg(1).byteArg(2).byteArg(9).byteArg(4);
		code.op(opLet).byteArg(38).word(c.count).op(opLet).byteArg(52).word(5);
		code.op(opLet).byteArg(c.var).word(c.value).op(opCheckPaths).end();
		LaterGame g(*feebleRow(), zone, &code);
		g.runScript();
		g.engine->changeBitFlag(83, 1);
		EXPECT_EQ(c.found, g.engine->readVariable(52)) << c.name;
	}
}


// The oracle (window 3) scrolls a line, five steps of 3 rows: its text
// pixels move with it, the room's pixels between the lines stay, the
// hyperlinks' boxes move along and the redraw subroutine (variable 104)
// runs at each step with its direction's bit set.
TEST(AgosFeebleScriptTest, TheOracleScrollsItsTextItsLinksAndItsRedrawALineAtATime) {
	enum { opLet = 42, opAdd = 43, opDefWindow = 101, opWindow = 102, opBSet = 153, opBNotZero = 156, opMsg = 64,
		opLinkOn = 171, opLinkOff = 172, opTextDown = 122, opTextUp = 123 };
	const unsigned kText = 0x71, kRoom = 0x20;
	struct Case {
		const char *name;
		bool up;
		int fromRow, toRow;
	} cases[] = { { "down", false, 150, 165 }, { "up", true, 180, 165 } };
	for (const Case &c : cases) {
		VgaZoneFiles zone;
		zone.gameType = kFeeble;
		Script code(kFeeble);
		code.op(opLet).byteArg(53).word(700).op(opBSet).byteArg(51).op(opLet).byteArg(104).word(102);
		code.op(opDefWindow).byteArg(3).word(136).word(103).word(360).word(105).word(0).word(0).op(opWindow).byteArg(3);
		code.op(opLinkOn).word(5).op(opMsg).text(1).op(opLinkOff).end();
		Script redraw(kFeeble);
		redraw.op(opBNotZero).byteArg(c.up ? 94 : 93).op(opAdd).byteArg(60).word(1).end();
		LaterGame g(*feebleRow(), zone, &code, {}, { { 102, { Line(redraw) } } });
		g.runScript();
		const AGOS::HitArea *link = g.engine->findHitArea(700);
		ASSERT_NE(nullptr, link) << c.name;
		const int linkY = link->y;
		byte *screen = const_cast<byte *>(g.engine->backBuffer());
		auto paint = [&] {
			screen[c.fromRow * 640 + 200] = kText;
			// A room pixel under the oracle's top rows stays while the rows above
			// it are not blank.
			for (int row = 104; row <= 110; row += 3)
				screen[row * 640 + 150] = kRoom;
			screen[206 * 640 + 300] = 0x33;
		};
		paint();
		AGOS::WindowRecord *oracle = g.engine->windowTable(3);
		ASSERT_NE(nullptr, oracle);
		oracle->scrollY = 1;
		if (c.up) {
			// One line past the end was printed; the view is a line short of it.
			g.engine->off_oracleTextDown();
			memset(screen, 0, 640 * 480);
			paint();
			g.engine->writeVariable(60, 0);
			g.engine->off_oracleTextUp();
			EXPECT_EQ(1, oracle->scrollY) << c.name;
			EXPECT_EQ(linkY, link->y) << c.name << ": down and up again";
			EXPECT_EQ(0, screen[206 * 640 + 300]) << c.name << ": the bottom rows are cleared";
		} else {
			g.engine->off_oracleTextDown();
			EXPECT_EQ(0, oracle->scrollY) << c.name;
			EXPECT_EQ(linkY + 15, link->y) << c.name;
		}
		EXPECT_EQ(kText, screen[c.toRow * 640 + 200]) << c.name;
		EXPECT_EQ(0, screen[c.fromRow * 640 + 200]) << c.name;
		EXPECT_EQ(kRoom, screen[110 * 640 + 150]) << c.name << ": not the oracle's colour";
		EXPECT_EQ(5, g.engine->readVariable(60)) << c.name << ": a redraw a step";
		EXPECT_EQ(0, g.engine->testBitFlag(c.up ? 94 : 93)) << c.name;
	}
}

// The Puzzle Pack draws a board tile for a new sprite while bit 100 is
// set: the sprite of the tile variable that the third word names, at its
// cell, above the tiles of layer 1 when it is of layer 2.
TEST(AgosPuzzlePackVgaTest, ANewSpriteOnTheBoardIsItsTile) {
	enum { vcNewSprite = 3 };
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypePuzzlePack;
	VgaScript s(AGOS::kGameTypePuzzlePack);
	s.op(vcNewSprite).word(0).word(0).word(50).word(0).word(0).word(0);
	s.op(vcNewSprite).word(0).word(0).word(51).word(0).word(0).word(0);
	zone.images = { { 101, 0, s.end().bytes() } };
	LaterGame g(*releaseRow(AGOS::kGameIdJumble), zone);
	AGOS::AGOSEngine *e = g.engine.get();
	e->writeVariable(999, 1);
	e->writeVariable(50, 1307);
	e->writeVariable(51, 1025);
	e->writeVariable(1307, 160);
	e->writeVariable(1025, 150);
	e->changeBitFlag(100, 1);
	e->setImage(101, true);
	struct Tile {
		uint16_t id;
		int16_t image, x, y;
		uint16_t priority;
	} tiles[] = { { 1025, 150, 5 * 32, 32, 10 }, { 1307, 160, 7 * 32, 0, 20 } };
	for (const Tile &t : tiles) {
		const AGOS::VgaSprite *sprite = g.sprite(t.id);
		ASSERT_NE(nullptr, sprite) << t.id;
		EXPECT_EQ(t.image, sprite->image) << t.id;
		EXPECT_EQ(t.x, sprite->x) << t.id;
		EXPECT_EQ(t.y, sprite->y) << t.id;
		EXPECT_EQ(t.priority, sprite->priority) << t.id;
		EXPECT_EQ(4, sprite->windowNum & 0x7FFF) << t.id;
		EXPECT_EQ(1, sprite->zoneNum) << t.id;
	}
	EXPECT_LT(g.sprite(1025), g.sprite(1307)) << "drawn first though placed second";
}

// A tile variable past the two layers still names a tile: its cell is
// counted from the second layer's start, however far that lies.
TEST(AgosPuzzlePackVgaTest, ATileVariablePastTheBoardStillPlacesItsTile) {
	enum { vcNewSprite = 3 };
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypePuzzlePack;
	VgaScript s(AGOS::kGameTypePuzzlePack);
	s.op(vcNewSprite).word(0).word(0).word(50).word(0).word(0).word(0);
	zone.images = { { 101, 0, s.end().bytes() } };
	LaterGame g(*releaseRow(AGOS::kGameIdJumble), zone);
	AGOS::AGOSEngine *e = g.engine.get();
	e->writeVariable(999, 1);
	e->writeVariable(50, 1650);
	e->writeVariable(1650, 150);
	e->changeBitFlag(100, 1);
	e->setImage(101, true);
	const AGOS::VgaSprite *sprite = g.sprite(1650);
	ASSERT_NE(nullptr, sprite);
	EXPECT_EQ(150, sprite->image);
	EXPECT_EQ(10 * 32, sprite->x);
	EXPECT_EQ(17 * 32, sprite->y);
	EXPECT_EQ(20, sprite->priority);
}

// The Puzzle Pack's sync clears mark 2 for the values 8001 to 8401 in
// hundreds, then wakes the sprite that waits for it.
TEST(AgosPuzzlePackScriptTest, TheSyncClearsMarkTwoForItsValuesAndWakesTheWaiter) {
	enum { opSync = 120, vcWaitSync = 16, vcSetMark = 73 };
	struct Case {
		uint16_t value;
		bool markCleared;
	} cases[] = { { 8001, true }, { 8401, true }, { 8002, false }, { 8501, false } };
	for (const Case &c : cases) {
		VgaZoneFiles zone;
		zone.gameType = AGOS::kGameTypePuzzlePack;
		VgaScript s(AGOS::kGameTypePuzzlePack);
		s.op(vcSetMark).byteArg(0).byteArg(2).op(vcWaitSync).word(c.value).op(vcSetVar).word(60).word(1);
		s.op(vcDelay).byteArg(100);
		zone.animations = { { kSprite, 0, s.end().bytes() } };
		Script code(AGOS::kGameTypePuzzlePack);
		code.op(opSync).word(c.value).end();
		LaterGame g(*releaseRow(AGOS::kGameIdJumble), zone, &code);
		g.engine->animate(4, 1, kSprite, 0, 0, 0);
		g.engine->processVgaEvents();
		ASSERT_EQ(1 << 2, g.engine->marks()) << c.value;
		g.runScript();
		g.engine->processVgaEvents();
		EXPECT_EQ(c.markCleared ? 0 : 1 << 2, g.engine->marks()) << c.value;
		EXPECT_EQ(1, g.engine->readVariable(60)) << c.value << ": the waiting sprite goes on";
	}
}

// Simon 1's beard: the bearded pictures (file 328) load once, and taking
// the beard off loads file 23, once; a zone can be forgotten.
TEST(AgosSimon1ScriptTest, TheBeardLoadsOnceAndAZoneIsForgotten) {
	enum { opLoadZone = 97, opLoadBeard = 182, opUnloadBeard = 183, opUnloadZone = 184 };
	const int type = AGOS::kGameTypeSimon1;
	VgaZoneFiles zone;
	zone.gameType = type;
	auto line = [type](uint16_t id, Script code) { return SubroutineRecord{ id, { Line(code.end()) } }; };
	LaterGame g(*simon1Row(), zone, nullptr, {}, {
		line(102, Script(type).op(opLoadBeard)), line(103, Script(type).op(opUnloadBeard)),
		line(104, Script(type).op(opLoadZone).word(1)), line(105, Script(type).op(opUnloadZone).word(1)) });
	AGOS::AGOSEngine *e = g.engine.get();
	g.writeFile(e->simonVgaFileName(328).c_str(), std::vector<uint8_t>(3000, 1));
	g.writeFile(e->simonVgaFileName(23).c_str(), std::vector<uint8_t>(500, 2));
	struct Step {
		uint16_t subroutine;
		size_t grows;
	} steps[] = { { 102, 3000 }, { 102, 0 }, { 103, 500 }, { 103, 0 }, { 102, 3000 } };
	for (const Step &step : steps) {
		const byte *before = e->vgaHeapNext();
		g.runScript(step.subroutine);
		const size_t grown = (size_t)(e->vgaHeapNext() - before);
		if (step.grows)
			EXPECT_GE(grown, step.grows) << step.subroutine;
		else
			EXPECT_EQ(0u, grown) << step.subroutine << ": nothing loaded";
	}
	g.runScript(104);
	ASSERT_NE(nullptr, e->zone(1).vgaFile1);
	g.runScript(105);
	EXPECT_EQ(nullptr, e->zone(1).vgaFile1);
	EXPECT_EQ(nullptr, e->zone(1).vgaFile2);
}

// Simon 1's sprite places: x and y from a variable, y moved by one, and
// the mask that sets the image, moves the sprite and marks it 0x24; a
// variable copied to another; the heights between a path's points, half
// and the rest, for each step in the direction of the count's sign.
TEST(AgosSimon1VgaTest, SpritesTakeTheirPlaceFromVariablesAndPathsGiveTheirHeights) {
	enum { vcCopyVar = 32, vcOffsetY = 37, vcSetX = 45, vcSetY = 46, vcComputeYofs = 48, vcMask = 61 };
	auto path = [](VgaScript &s) {
		s.op(vcSetPath).word(3).word(10).word(40).word(30).word(60).word(50).word(81).word(999);
		s.op(vcSetVar).word(12).word(3);
	};
	struct Case {
		const char *name;
		SpriteRun run;
		std::function<void(LaterGame &)> check;
	} cases[] = {
		{ "x", { 50, [](VgaScript &s) { s.op(vcSetVar).word(30).word(77).op(vcSetX).word(30); } },
			[](LaterGame &g) {
				EXPECT_EQ(77, g.sprite(kSprite)->x);
				EXPECT_EQ(50, g.sprite(kSprite)->y);
			} },
		{ "y", { 50, [](VgaScript &s) { s.op(vcSetVar).word(30).word(44).op(vcSetY).word(30); } },
			[](LaterGame &g) {
				EXPECT_EQ(100, g.sprite(kSprite)->x);
				EXPECT_EQ(44, g.sprite(kSprite)->y);
			} },
		{ "y moved", { 50, [](VgaScript &s) { s.op(vcSetVar).word(30).word((uint16_t)-5).op(vcOffsetY).word(30); } },
			[](LaterGame &g) { EXPECT_EQ(45, g.sprite(kSprite)->y); } },
		{ "mask", { 50, [](VgaScript &s) { s.op(vcMask).word(9).word(3).word((uint16_t)-2); } },
			[](LaterGame &g) {
				EXPECT_EQ(103, g.sprite(kSprite)->x);
				EXPECT_EQ(48, g.sprite(kSprite)->y);
				EXPECT_EQ(9, g.sprite(kSprite)->image);
				EXPECT_EQ(0x24, g.sprite(kSprite)->flags);
			} },
		{ "copy", { 0, [](VgaScript &s) { s.op(vcSetVar).word(30).word(123).op(vcCopyVar).word(30).word(31); } },
			[](LaterGame &g) { EXPECT_EQ(123, g.engine->vcReadVar(31)); } },
		// From point 0 two steps on: 40 to 60 and 60 to 81.
		{ "heights on", { 0, [&](VgaScript &s) {
				path(s);
				s.op(vcSetVar).word(13).word(0).op(vcSetVar).word(14).word(2).op(vcComputeYofs);
			} },
			[](LaterGame &g) {
				const int expected[] = { 10, 10, 10, 11 };
				for (int i = 0; i < 4; i++)
					EXPECT_EQ(expected[i], g.engine->vcReadVar(20 + i)) << i;
			} },
		// From point 2 one step back: 81 to 60, halved toward 0.
		{ "heights back", { 0, [&](VgaScript &s) {
				path(s);
				s.op(vcSetVar).word(13).word(2).op(vcSetVar).word(14).word((uint16_t)-1).op(vcComputeYofs);
			} },
			[](LaterGame &g) {
				EXPECT_EQ(-10, (int16_t)g.engine->vcReadVar(20));
				EXPECT_EQ(-11, (int16_t)g.engine->vcReadVar(21));
				EXPECT_EQ(0, g.engine->vcReadVar(22));
			} },
	};
	for (Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<LaterGame> g = runSprite(*simon1Row(), c.run);
		ASSERT_NE(nullptr, g->sprite(kSprite));
		c.check(*g);
	}
}

// Simon 2's comparisons of two VGA variables skip the next instruction
// unless they hold: equal, below, above, unsigned.
TEST(AgosSimon2VgaTest, VariableComparisonsSkipUnlessTheyHold) {
	enum { vcIfVarEqual = 66, vcIfVarLe = 67, vcIfVarGe = 68, kMarked = 40 };
	struct Case {
		unsigned op;
		uint16_t a, b;
		bool runs;
	} cases[] = {
		{ vcIfVarEqual, 5, 5, true }, { vcIfVarEqual, 5, 6, false },
		{ vcIfVarLe, 5, 6, true }, { vcIfVarLe, 6, 6, false }, { vcIfVarLe, 0xFFFF, 1, false },
		{ vcIfVarGe, 7, 6, true }, { vcIfVarGe, 6, 6, false }, { vcIfVarGe, 0xFFFF, 1, true },
	};
	for (const Case &c : cases) {
		std::unique_ptr<LaterGame> g = runSprite(*simon2Row(), { 0, [&c](VgaScript &s) {
			s.op(vcSetVar).word(30).word(c.a).op(vcSetVar).word(31).word(c.b);
			s.op(c.op).word(30).word(31).op(vcSetVar).word(kMarked).word(1);
		} });
		EXPECT_EQ(c.runs ? 1 : 0, g->engine->vcReadVar(kMarked)) << c.op << " " << c.a << " " << c.b;
	}
}

// A wait for a mark already raised returns at once and leaves a pending
// skip alone.
TEST(AgosSimon2MarkTest, AWaitForARaisedMarkReturnsAtOnce) {
	enum { opWaitMark = 190, opLet = 42, vcSetMark = 73 };
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeSimon2;
	zone.animations = { { kSprite, 0, VgaScript(AGOS::kGameTypeSimon2).op(vcSetMark).byteArg(0).byteArg(3)
		.op(vcDelay).byteArg(100).end().bytes() } };
	Script code(AGOS::kGameTypeSimon2);
	code.op(opWaitMark).byteArg(3).op(opLet).byteArg(1).word(7).end();
	LaterGame g(*simon2Row(), zone, &code);
	AGOS::AGOSEngine *e = g.engine.get();
	e->animate(4, 1, kSprite, 0, 0, 0);
	e->processVgaEvents();
	ASSERT_EQ(1 << 3, e->marks());
	e->setKeyPressed(27);
	e->handleKeys();
	ASSERT_TRUE(e->escapePressed());
	const uint32 before = g.system.getMillis();
	g.runScript();
	EXPECT_EQ(7, e->readVariable(1));
	EXPECT_TRUE(e->escapePressed()) << "the skip stays pending";
	EXPECT_EQ(before, g.system.getMillis()) << "no wait";
}

// Simon 1's animation start takes the palette modulo 16; in the CD
// release a talking sprite (400 on) also forgets the sync signalled last,
// so a wait for it waits again instead of returning at once.
TEST(AgosSimon1ScriptTest, ATalkingSpriteForgetsTheLastSync) {
	enum { opAnimate = 98, kSync = 50 };
	struct Case {
		uint16_t sprite;
		bool waits;
	} cases[] = { { 150, false }, { 400, true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.sprite);
		VgaZoneFiles zone;
		zone.gameType = AGOS::kGameTypeSimon1;
		zone.animations = { { c.sprite, 0, VgaScript(AGOS::kGameTypeSimon1).op(vcDelay).word(100).end().bytes() } };
		AGOS::AGOSGameDescription row = *simon1TalkieRow();
		const std::string zoneName = c.sprite >= 400 ? "0041.VGA" : "0011.VGA";
		Script code(AGOS::kGameTypeSimon1);
		code.op(opAnimate).word(c.sprite).byteArg(4).word(0).word(0).word(17).end();
		LaterGame g(row, zone, &code, { { zoneName, scriptsFile(zone) }, { zoneName.substr(0, 3) + "2.VGA", imagesFile(zone) } });
		AGOS::AGOSEngine *e = g.engine.get();
		e->signalSync(kSync);
		g.runScript();
		const AGOS::VgaSprite *sprite = g.sprite(c.sprite);
		ASSERT_NE(nullptr, sprite);
		EXPECT_EQ(1, sprite->palette);
		bool waited = false;
		g.system.setDelayHook([&](uint) {
			waited = true;
			e->signalSync(kSync);
		});
		e->waitForSync(kSync);
		g.system.setDelayHook(nullptr);
		EXPECT_EQ(c.waits, waited);
	}
}

// Stopping a sprite of another zone: Simon 1 matches the sprite by its id
// alone, Simon 2 by its id and zone.
TEST(AgosSpriteStopTest, Simon1StopsASpriteOfAnyZoneSimon2OnlyOfItsOwn) {
	struct Case {
		const AGOS::AGOSGameDescription *row;
		bool stopped;
	} cases[] = { { simon1Row(), true }, { simon2Row(), false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.row->gameType);
		std::unique_ptr<LaterGame> g = runSprite(*c.row, { 0, [](VgaScript &) {} });
		AGOS::AGOSEngine *e = g->engine.get();
		auto waiting = [&] {
			for (const AGOS::VgaTimer *t = e->vgaTimers(); t->delay; t++)
				if (t->id == kSprite)
					return true;
			return false;
		};
		ASSERT_TRUE(waiting()) << "the sprite waits out its delay";
		e->stopAnimate(2, kSprite);
		EXPECT_EQ(!c.stopped, waiting());
		e->stopAnimate(1, kSprite);
		EXPECT_FALSE(waiting()) << "its own zone stops it in both";
	}
}

TEST(AgosSimon1VgaDeathTest, ACopyToAVariableBeyondTheTableEndsTheGame) {
	enum { vcCopyVar = 32 };
	EXPECT_DEATH(runSprite(*simon1Row(), { 0, [](VgaScript &s) { s.op(vcCopyVar).word(30).word(5000); } }),
		"Assertion failed var < _numVars");
}

// The assertion names the source file and line, as every assertion does.
TEST(AgosSimon1VgaDeathTest, TheCopyAssertionNamesItsSourceFileAndLine) {
	enum { vcCopyVar = 32 };
	EXPECT_DEATH(runSprite(*simon1Row(), { 0, [](VgaScript &s) { s.op(vcCopyVar).word(30).word(5000); } }),
		"Assertion failed var < _numVars \\(engines/agos/[a-z_]+, [0-9]+\\)");
}

// Setting the y alone and the later games' path height leave the sprite's
// window unmarked; the offset, the x and the mask mark it.
TEST(AgosSimon1VgaTest, OnlyTheOffsetTheXAndTheMaskMarkTheSpriteChanged) {
	enum { vcOffsetY = 37, vcSetX = 45, vcSetY = 46, vcComputeYofs = 48, vcMask = 61 };
	struct Case {
		const char *name;
		const AGOS::AGOSGameDescription *row;
		std::function<void(VgaScript &)> vga;
		bool marked;
	} cases[] = {
		{ "offset", simon1Row(), [](VgaScript &s) { s.op(vcSetVar).word(30).word(4).op(vcOffsetY).word(30); }, true },
		{ "x", simon1Row(), [](VgaScript &s) { s.op(vcSetVar).word(30).word(77).op(vcSetX).word(30); }, true },
		{ "mask", simon1Row(), [](VgaScript &s) { s.op(vcMask).word(9).word(3).word(2); }, true },
		{ "y", simon1Row(), [](VgaScript &s) { s.op(vcSetVar).word(30).word(44).op(vcSetY).word(30); }, false },
		{ "path height", feebleRow(), [](VgaScript &s) {
				s.op(vcSetPath).word(3).word(10).word(40).word(300).word(60).word(9999);
				s.op(vcSetVar).word(12).word(3).op(vcComputeYofs);
			}, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<LaterGame> g = runSprite(*c.row, { 50, c.vga });
		ASSERT_NE(nullptr, g->sprite(kSprite));
		EXPECT_EQ(c.marked, (g->sprite(kSprite)->windowNum & 0x8000) != 0);
	}
}

// Simon 1's special fade takes every colour to black in 32 steps of 8 but
// the two rows of the interface (32 to 47, 192 to 207).
TEST(AgosSimon1ScriptTest, TheSpecialFadeSparesTheInterfacesColours) {
	enum { vcSetPalette = 22, opSpecialFade = 187 };
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeSimon1;
	zone.rgbPalettes.assign(96, 63);
	VgaScript s(AGOS::kGameTypeSimon1);
	for (unsigned slot : { 0, 2, 3, 12, 15 })
		s.op(vcSetPalette).word(slot).word(0);
	zone.images = { { 101, 0, s.end().bytes() } };
	Script code(AGOS::kGameTypeSimon1);
	code.op(opSpecialFade).end();
	LaterGame g(*simon1Row(), zone, &code);
	AGOS::AGOSEngine *e = g.engine.get();
	e->setImage(101, true);
	// The next frame shows the new colours.
	e->composeFrame();
	e->displayScreen();
	ASSERT_EQ(252, g.system.palette()[40 * 4]);
	g.runScript();
	struct Entry {
		unsigned n;
		int value;
	} entries[] = { { 0, 0 }, { 31, 0 }, { 32, 252 }, { 47, 252 }, { 48, 0 }, { 191, 0 }, { 192, 252 }, { 207, 252 },
		{ 208, 0 }, { 255, 0 } };
	for (const Entry &en : entries) {
		EXPECT_EQ(en.value, e->displayPalette()[en.n * 4]) << en.n;
		EXPECT_EQ(en.value, g.system.palette()[en.n * 4 + 2]) << en.n << " on the screen";
	}
}

// The fast fade takes the shown colours to black and clears the picture;
// Simon keeps its interface while its room window (4) fades: the colours
// from 208 on and the front buffer stay.
TEST(AgosFastFadeTest, TheFadeOutTakesTheColoursAndThePictureOfItsGame) {
	enum { vcSetPalette = 22, vcPaletteSlot1 = 46, vcFastFadeOut = 62 };
	struct Case {
		const char *name;
		const AGOS::AGOSGameDescription *row;
		uint16_t window;
		unsigned keptEntry;
		bool keepsPicture;
	} cases[] = {
		{ "Simon 1's room", simon1Row(), 4, 208, true },
		{ "Simon 1's other window", simon1Row(), 3, 256, false },
		{ "Waxworks' room", waxworksRow(), 4, 256, false },
	};
	for (const Case &c : cases) {
		const int type = c.row->gameType;
		VgaZoneFiles zone;
		zone.gameType = type;
		VgaScript colours(type);
		if (type == AGOS::kGameTypeSimon1) {
			zone.rgbPalettes.assign(96, 63);
			for (unsigned slot : { 0, 13 })
				colours.op(vcSetPalette).word(slot).word(0);
		} else {
			zone.palettes = { std::vector<uint16_t>(16, 0x777) };
			colours.op(vcSetPalette).word(0).op(vcPaletteSlot1).word(0);
		}
		VgaScript fade(type);
		fade.op(vcFastFadeOut);
		zone.images = { { 101, 0, colours.end().bytes() }, { 102, 0, fade.end().bytes() } };
		LaterGame g(*c.row, zone);
		AGOS::AGOSEngine *e = g.engine.get();
		e->setImage(101, true);
		e->composeFrame();
		e->displayScreen();
		const byte *shown = g.system.palette();
		ASSERT_NE(0, shown[1 * 4]) << c.name;
		e->getFrontBuf()[150 * 320 + 10] = 9;
		e->setWindowImage(c.window, 102);
		EXPECT_EQ(0, shown[1 * 4]) << c.name;
		EXPECT_EQ(0, shown[20 * 4 + 1]) << c.name;
		if (c.keptEntry < 256) {
			EXPECT_EQ(252, shown[c.keptEntry * 4]) << c.name;
		}
		EXPECT_EQ(c.keepsPicture ? 9 : 0, e->frontBuffer()[150 * 320 + 10]) << c.name;
	}
}

// Waxworks' room change: a room that is not loaded yet comes from the
// rooms file that the rooms list names for it; a loaded one is only
// entered. The line goes on only when the player stands in the room.
TEST(AgosWaxworksScriptTest, GoingToARoomLoadsItFirstWhenItIsNotThere) {
	enum { opAt = 1, opGoto = 55, opLet = 42 };
	const int type = AGOS::kGameTypeWaxworks;
	struct Case {
		const char *name;
		unsigned room;
	} cases[] = { { "loaded first", 5 }, { "already there", 3 } };
	for (const Case &c : cases) {
		ReleaseFiles game(waxworksRow());
		game.database.strings = { "" };
		game.database.item(4);
		game.database.item(3).properties = { game.database.room(0, {}) };
		game.database.extraItems = 4;
		ItemRecord hall;
		hall.properties = { game.database.room(0, {}) };
		// Zone 1: the verb strip's pictures, shown while the game waits.
		VgaZoneFiles panel;
		panel.gameType = type;
		for (uint16_t id = 101; id <= 103; id++)
			panel.images.push_back({ id, 0, VgaScript(type).end().bytes() });
		game.extraFiles["011.VGA"] = scriptsFile(panel);
		game.extraFiles["012.VGA"] = imagesFile(panel);
		game.extraFiles["roomslst"] = tableNameList({ { "ROOMS01", { { 3, 3 } } } });
		game.extraFiles["ROOMS01"] = roomsFile(type, { { 5, hall } });
		Script code(type);
		code.op(opGoto).item(c.room).op(opAt).item(c.room).op(opLet).byteArg(1).word(5).end();
		game.database.subroutines = { { 101, { Line(code) } } };
		TestSystem system;
		PluginGame plugin(system);
		AGOS::AGOSEngine *e = plugin.start(*waxworksRow(), game.files(), "waxworks");
		ASSERT_NE(nullptr, e) << plugin.failure();
		GameDriver::Result r = plugin.driver().play({
			plugin.driver().when([e] { return e->readVariable(1) == 5; }, [] {}).within(3000),
			plugin.driver().after(10, [&] { plugin.driver().quit(); }),
		}, 5000);
		EXPECT_TRUE(r.scriptDone) << c.name << ": " << r.failure;
		EXPECT_NE(nullptr, e->derefItem(c.room)) << c.name;
	}
}

// Elvira 2's statistics line: each number is clamped to its range before
// it is drawn, so 150 draws as 99 and 20000 money as 9999.
TEST(AgosElvira2ScriptTest, TheStatisticsLineClampsItsNumbers) {
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeElvira2;
	LaterGame g(*elvira2Row(), zone);
	AGOS::AGOSEngine *e = g.engine.get();
	auto line = [&](int strength, int money) {
		e->writeVariable(20, (uint16_t)strength);
		e->writeVariable(21, (uint16_t)money);
		e->oe2_printStats();
		const byte *front = e->frontBuffer();
		return std::vector<byte>(front + 130 * 320, front + 150 * 320);
	};
	const std::vector<byte> blank(20 * 320, 0);
	const std::vector<byte> top = line(99, 9999);
	EXPECT_NE(blank, top) << "the numbers are drawn";
	EXPECT_EQ(top, line(150, 20000));
	EXPECT_NE(top, line(98, 9999));
	EXPECT_NE(top, line(99, 9998));
	EXPECT_EQ(line(-99, -99), line((uint16_t)-300, (uint16_t)-300));
}

// Elvira 1's statistics panel clamps its six numbers to -99..99; the damage
// and hit numbers are written as they are.
TEST(AgosElvira1ScriptTest, ThePanelsStatisticsClampTheirNumbers) {
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeElvira1;
	LaterGame g(*elvira1Row(), zone);
	AGOS::AGOSEngine *e = g.engine.get();
	auto row = [&](unsigned var, int value) {
		e->writeVariable(var, (uint16_t)value);
		e->oe1_printStats();
		const byte *front = e->frontBuffer();
		return std::vector<byte>(front + 130 * 320, front + 145 * 320);
	};
	const std::vector<byte> blank(15 * 320, 0);
	for (unsigned var : { 0u, 6u }) {
		SCOPED_TRACE(var);
		const std::vector<byte> top = row(var, 99);
		EXPECT_NE(blank, top) << "the numbers are drawn";
		EXPECT_EQ(top, row(var, 150));
		EXPECT_NE(top, row(var, 98));
		EXPECT_EQ(row(var, -99), row(var, -150));
	}
	// The player's hit number goes unclamped: 150 is not 99.
	auto hit = [&](int value) {
		e->writeVariable(414, (uint16_t)value);
		e->oe1_printPlayerHit();
		const byte *front = e->frontBuffer();
		return std::vector<byte>(front + 163 * 320, front + 178 * 320);
	};
	EXPECT_NE(hit(99), hit(150));
}

// Elvira 2's sprite scripts enable a box, move it by a step, and black
// out the palette.
TEST(AgosElvira2VgaTest, SpriteScriptsEnableAndMoveBoxesAndBlackenThePalette) {
	enum { vcDelay = 12, vcEnableBox = 51, vcMoveBox = 55, vcBlackPalette = 57, kBox = 20, kDisabled = 0x40 };
	std::unique_ptr<LaterGame> g = runSprite(*elvira2Row(), { 0,
		[](VgaScript &s) {
			s.op(vcEnableBox).word(kBox).op(vcMoveBox).word(kBox).word(5).word((uint16_t)-3);
			s.op(vcDelay).word(1).op(vcBlackPalette);
		},
		nullptr, [](AGOS::AGOSEngine *e) { e->addHitArea(kBox, 10, 10, 4, 4, kDisabled, 0, nullptr); } });
	AGOS::AGOSEngine *e = g->engine.get();
	EXPECT_TRUE(e->isHitAreaEnabled(kBox));
	const AGOS::HitArea *box = e->findHitArea(kBox);
	ASSERT_NE(nullptr, box);
	EXPECT_EQ(15, box->x);
	EXPECT_EQ(7, box->y);
	const byte grey[4] = { 99, 99, 99, 0 };
	for (uint i = 0; i < 256; i++)
		g->system.setPalette(grey, i, 1);
	for (int i = 0; i < 4; i++) {
		g->system.advanceMillis(50);
		e->delay(0);
	}
	for (uint i : { 0u, 100u, 255u })
		EXPECT_EQ(0, g->system.palette()[i * 4]) << i;
}

// Elvira 2's special wall, while bit 1 of variable 71 is set: colour 1 on
// every fourth pixel of every third row of the room view, the rows in turn
// from pixel 0 and from pixel 2.
TEST(AgosElvira2VgaTest, TheSpecialWallDotsTheRoomView) {
	enum { vcDelay = 12, vcSetSpriteXY = 24, vcJumpRel = 18 };
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeElvira2;
	VgaScript blink(AGOS::kGameTypeElvira2);
	const size_t loop = blink.size();
	blink.op(vcDelay).word(1).op(vcSetSpriteXY).word(0).word(20).word(10).word(0);
	blink.op(vcJumpRel).word((uint16_t)-(int)(blink.size() + 2 - loop));
	zone.animations = { { kSprite, 0, blink.end().bytes() } };
	LaterGame g(*elvira2Row(), zone);
	AGOS::AGOSEngine *e = g.engine.get();
	e->addVgaEvent(4, nullptr, 0, 0, AGOS::kDisplayEvent);
	e->animate(4, 1, kSprite, 0, 0, 0);
	e->writeVariable(71, 2);
	for (int t = 0; t < 4; t++) {
		g.system.advanceMillis(50);
		e->delay(0);
	}
	const byte *view = e->window4Buffer();
	ASSERT_NE(nullptr, view);
	struct Pixel {
		int x, y;
		byte colour;
	} pixels[] = { { 0, 0, 1 }, { 4, 0, 1 }, { 220, 0, 1 }, { 2, 0, 0 }, { 0, 1, 0 }, { 2, 3, 1 }, { 222, 3, 1 }, { 0, 3, 0 },
		{ 0, 6, 1 }, { 0, 126, 1 }, { 0, 125, 0 } };
	for (const Pixel &p : pixels)
		EXPECT_EQ(p.colour, view[p.y * 224 + p.x]) << p.x << "," << p.y;
}

// The pauses of Elvira 2 and Waxworks wait for a click on their resume
// box: 201 in Elvira 2, 200 or 201 in Waxworks; other clicks go unheard.
TEST(AgosPauseBoxTest, ThePauseEndsOnlyOnItsResumeBox) {
	struct Case {
		const char *name;
		const AGOS::AGOSGameDescription *row;
		std::vector<uint16_t> boxes;
		size_t endsAfter;
	} cases[] = {
		{ "Elvira 2, 200 then 201", elvira2Row(), { 200, 201 }, 2 },
		{ "Elvira 2, nothing then 201", elvira2Row(), { 0, 201 }, 2 },
		{ "Waxworks, 200", waxworksRow(), { 200, 201 }, 1 },
		{ "Waxworks, 201", waxworksRow(), { 201, 200 }, 1 },
		{ "Waxworks, nothing then 200", waxworksRow(), { 0, 200 }, 2 },
	};
	for (const Case &c : cases) {
		VgaZoneFiles zone;
		zone.gameType = c.row->gameType;
		LaterGame g(*c.row, zone);
		AGOS::AGOSEngine *e = g.engine.get();
		g.showPointer();
		e->addHitArea(200, 0, 0, 40, 40, 0, 0, nullptr);
		e->addHitArea(201, 100, 0, 40, 40, 0, 0, nullptr);
		size_t clicks = 0;
		unsigned waits = 0;
		g.system.setDelayHook([&](uint) {
			if (++waits % 200 != 0)
				return;
			if (clicks < c.boxes.size()) {
				const int16_t x = c.boxes[clicks] == 200 ? 10 : c.boxes[clicks] == 201 ? 110 : 250;
				g.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, x, 10));
				g.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, x, 10));
				g.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, x, 10));
				clicks++;
			} else if (waits > 2000) {
				g.system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
			}
		});
		if (c.row->gameType == AGOS::kGameTypeElvira2)
			e->oe2_pauseGame();
		else
			e->oww_pauseGame();
		g.system.setDelayHook(nullptr);
		EXPECT_FALSE(e->quitRequested()) << c.name;
		EXPECT_EQ(c.endsAfter, clicks) << c.name;
	}
}

// Elvira 1's pause panel: "continue" resumes, "quit" asks again and only
// "yes" ends the game, "no" shows the panel anew; clicks beside the answers
// go unheard. The seconds it stood count as stopped, a quick answer too.
// The panel speaks the game's language in window 4.
TEST(AgosElvira1PauseTest, ThePanelContinuesOrAsksBeforeItEndsTheGame) {
	enum { kContinueX = 100, kQuitX = 190, kYesX = 125, kBesideX = 20, kAnswerY = 66 };
	struct Case {
		const char *name;
		const char *language;
		std::vector<int16_t> clicks;
		unsigned waitsApart;
		bool ends;
		const char *shown;  // window 4's text once it resumes; null: not compared
	} cases[] = {
		{ "continue at once", "en", { kContinueX }, 1, false, "     Game Paused\r\r\r Continue      Quit" },
		{ "continue later", "de", { kContinueX }, 3000, false, "         Pause.\r\r\r   Weiter      Ende" },
		{ "beside, then continue", "fr", { kBesideX, kContinueX }, 200, false,
			"    Jeu interrompu.\r\r\r Reprendre    Quitter" },
		{ "quit, no, continue", "en", { kQuitX, kQuitX, kContinueX }, 200, false, nullptr },
		{ "quit, yes", "de", { kQuitX, kYesX }, 200, true, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		AGOS::AGOSGameDescription row = *elvira1Row();
		row.desc.language = Common::parseLanguage(c.language);
		auto start = [&](TestSystem &system) {
			resetEngineEnvironment();
			Common::ConfigManager::instance().set("language", c.language);
			std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, &row);
			Database db(AGOS::kGameTypeElvira1);
			db.strings = { "" };
			const std::vector<uint8_t> bytes = db.bytes();
			Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
			EXPECT_TRUE(e->readGameDatabase(in));
			e->setWindowTableEntry(4, e->openWindow(4, 6, 30, 8, 0, 0, 15));
			while (e->mouseHideCount())
				e->mouseOn();
			return e;
		};
		TestSystem system;
		std::unique_ptr<AGOS::AGOSEngine> e = start(system);
		ASSERT_NE(nullptr, e);
		size_t clicks = 0;
		unsigned waits = 0;
		// What the panel shows as the last answer is given.
		std::vector<byte> shown;
		system.setDelayHook([&](uint) {
			if (++waits % c.waitsApart != 0)
				return;
			if (clicks < c.clicks.size()) {
				if (clicks + 1 == c.clicks.size())
					shown.assign(e->frontBuffer(), e->frontBuffer() + 320 * 200);
				const int16_t x = c.clicks[clicks++];
				system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, x, kAnswerY));
				system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, x, kAnswerY));
				system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, x, kAnswerY));
			} else if (waits > 20000) {
				system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
			}
		});
		const uint32 startedAt = system.getMillis();
		e->oe1_pauseGame();
		system.setDelayHook(nullptr);
		EXPECT_EQ(c.ends, e->quitRequested());
		EXPECT_EQ(c.clicks.size(), clicks);
		if (c.ends)
			continue;
		const int32 stood = (int32)((system.getMillis() - startedAt) / 1000);
		EXPECT_LE(std::abs(e->stoppedClockTotal() - stood), 1) << stood << " seconds";
		// The answers go with the panel; Elvira 1 still finds a deleted
		// area by its id, its slot free.
		const AGOS::HitArea *answer = e->findHitArea(0x7FFF);
		EXPECT_TRUE(answer == nullptr || answer->flags == 0) << "the answers go with the panel";
		if (!c.shown)
			continue;
		TestSystem other;
		std::unique_ptr<AGOS::AGOSEngine> printed = start(other);
		for (const char *p = c.shown; *p; p++)
			printed->windowPrintChar(printed->windowTable(4), (byte)*p);
		ASSERT_EQ(320u * 200, shown.size());
		EXPECT_EQ(0, memcmp(shown.data(), printed->frontBuffer(), shown.size())) << "window 4 reads the panel";
	}
}

// Elvira 2's dissolves: out turns a window's pixels to the colour over the
// high nibble of its top-left pixel, in turns window 4's into its saved
// picture's low nibbles; both at random, four mirrored pixels a step, so
// nearly every pixel but the window's last row is reached, nothing outside.
// They work on the front buffer, the picture of this game's screen.
TEST(AgosElvira2VgaTest, DissolvesReachTheirWindowOnly) {
	enum { vcDissolveIn = 53, vcDissolveOut = 54 };
	// The rows reached are those above twice the half height less one: the
	// last row of window 2 (136 rows), none of window 4 (127).
	struct Case {
		const char *name;
		bool in;
		int x0, y0, width, height, rowsReached;
		byte expected;
	} cases[] = { { "out, window 2", false, 272, 0, 48, 136, 135, 0x35 }, { "in, window 4", true, 48, 3, 224, 127, 127, 0x27 } };
	for (const Case &c : cases) {
		VgaZoneFiles zone;
		zone.gameType = AGOS::kGameTypeElvira2;
		VgaScript s(AGOS::kGameTypeElvira2);
		if (c.in)
			s.op(vcDissolveIn).word(0).word(1);
		else
			s.op(vcDissolveOut).word(2).word(5).word(1);
		zone.images = { { 101, 0, s.end().bytes() } };
		LaterGame g(*elvira2Row(), zone);
		AGOS::AGOSEngine *e = g.engine.get();
		// This game's screen shows its front buffer.
		byte *screen = e->getFrontBuf();
		if (c.in) {
			memset(const_cast<byte *>(e->window4Buffer()), 0x07, 224 * 127);
			for (int y = 0; y < c.height; y++)
				memset(screen + (c.y0 + y) * 320 + c.x0, 0x20, c.width);
		} else {
			screen[c.y0 * 320 + c.x0] = 0x30;
		}
		e->setImage(101, true);
		int reached = 0;
		for (int y = 0; y < c.rowsReached; y++)
			for (int x = 0; x < c.width; x++)
				reached += screen[(c.y0 + y) * 320 + c.x0 + x] == c.expected;
		EXPECT_GT(reached, c.rowsReached * c.width * 99 / 100) << c.name;
		EXPECT_NE(c.expected, screen[(c.y0 + c.rowsReached) * 320 + c.x0 + 5]) << c.name << ": the row below";
		EXPECT_NE(c.expected, screen[(c.y0 + 5) * 320 + c.x0 - 1]) << c.name << ": left of it";
		if (c.x0 + c.width < 320) {
			EXPECT_NE(c.expected, screen[(c.y0 + 5) * 320 + c.x0 + c.width]) << c.name << ": right of it";
		}
		// The steps reach the screen as they go.
		EXPECT_EQ(c.expected, g.system.screenPixel(c.x0 + 3, c.y0 + 3)) << c.name;
	}
}


// Elvira 2's whole-screen picture and window recolouring work on the
// picture the screen shows (the front buffer of this 320 x 200 game).
// Elvira 2's window 7 reaches 8 pixels further left; Waxworks' does not.
TEST(AgosElvira2VgaTest, TheFullPictureAndTheWindowColoursChangeTheShownPicture) {
	enum { vcDefineWindow = 26, vcSetWindowPalette = 45, vcFullScreen = 56 };
	struct Case {
		const char *name;
		const AGOS::AGOSGameDescription *row;
		unsigned op, window;
		// Pixels (x, y) and what they hold afterwards.
		std::vector<std::pair<int, int>> at;
		std::vector<byte> expected;
	} cases[] = {
		{ "full picture", elvira2Row(), vcFullScreen, 0, { { 0, 0 }, { 319, 199 } }, { 0x11, 0x11 } },
		// Window 2 is x 272 to 319, rows 0 to 135; colour 0x303 sets both
		// pixels of a word's high nibbles.
		{ "window colours", elvira2Row(), vcSetWindowPalette, 2, { { 272, 0 }, { 273, 135 }, { 271, 0 }, { 272, 136 } },
			{ 0x35, 0x35, 0x05, 0x05 } },
		// Window 7 defined at x 32 to 47, rows 10 to 19.
		{ "Elvira 2's window 7", elvira2Row(), vcSetWindowPalette, 7, { { 24, 10 }, { 47, 19 }, { 23, 10 }, { 48, 10 } },
			{ 0x35, 0x35, 0x05, 0x05 } },
		{ "Waxworks' window 7", waxworksRow(), vcSetWindowPalette, 7, { { 32, 10 }, { 47, 19 }, { 31, 10 }, { 24, 10 } },
			{ 0x35, 0x35, 0x05, 0x05 } },
	};
	for (const Case &c : cases) {
		VgaZoneFiles zone;
		zone.gameType = c.row->gameType;
		VgaScript s(c.row->gameType);
		if (c.op == vcFullScreen)
			s.op(vcFullScreen);
		else
			s.op(vcDefineWindow).word(7).word(2).word(10).word(1).word(10).op(vcSetWindowPalette).word(c.window).word(0x303);
		zone.images = { { 101, 0, s.end().bytes() } };
		LaterGame g(*c.row, zone);
		std::vector<uint8_t> picture(800 + 320 * 200, 0x11);
		g.writeFile("012.VGA", picture);
		AGOS::AGOSEngine *e = g.engine.get();
		memset(e->getFrontBuf(), 0x05, 320 * 200);
		e->setImage(101, true);
		for (size_t i = 0; i < c.at.size(); i++)
			EXPECT_EQ(c.expected[i], e->frontBuffer()[c.at[i].second * 320 + c.at[i].first])
				<< c.name << " at " << c.at[i].first << "," << c.at[i].second;
	}
}


// A looping sound of the zone's sounds plays on past its end until the
// VGA scripts stop it.
// The corner indicators: cells of the strip copied into the background
// buffer, pixels of 0 left out; the second one's cell steps toward the one
// variable 90 asks for, a cell a frame.
TEST(AgosFeebleIndicatorTest, CellsOfTheStripLandInTheCornersAStepAtATime) {
	enum { kPitch = 336, kCell = 42, kRows = 43 };
	// Cell k holds k + 1, with a hole of 0 at its second pixel of each row.
	std::vector<uint8_t> strip(kPitch * kRows);
	for (int row = 0; row < kRows; row++)
		for (int x = 0; x < kPitch; x++)
			strip[row * kPitch + x] = x % kCell == 1 ? 0 : (uint8_t)(x / kCell + 1);
	struct Case {
		const char *name;
		bool hideFirst, showSecond;
		int shown, wanted;
		int shownAfter;  // variable 91 after the frame
		uint8_t first;   // at (16, 16); 0: untouched
		uint8_t second;  // at (64, 16); 0: untouched
	} cases[] = {
		{ "first only", false, false, 2, 5, 2, 1, 0 },
		{ "both, stepping up", false, true, 2, 5, 3, 1, 5 },
		{ "stepping down", true, true, 4, 1, 3, 0, 5 },
		{ "there already", true, true, 6, 6, 6, 0, 8 },
		{ "a cell past the strip", true, true, 7, 9, 8, 0, 0 },
	};
	for (const Case &c : cases) {
		VgaZoneFiles zone;
		zone.gameType = kFeeble;
		LaterGame g(*feebleRow(), zone);
		AGOS::AGOSEngine_Feeble *e = static_cast<AGOS::AGOSEngine_Feeble *>(g.engine.get());
		e->setIndicatorStrip(strip.data(), (uint32)strip.size());
		e->changeBitFlag(78, c.hideFirst);
		e->changeBitFlag(76, c.showSecond);
		e->writeVariable(91, (uint)c.shown);
		e->writeVariable(90, (uint)c.wanted);
		e->drawIndicators();
		EXPECT_EQ(c.shownAfter, e->readVariable(91)) << c.name;
		const uint8_t *bg = e->backGroundBuffer();
		const int width = 640;
		EXPECT_EQ(c.first, bg[16 * width + 16]) << c.name;
		EXPECT_EQ(c.first, bg[(16 + kRows - 1) * width + 16 + kCell - 1]) << c.name;
		EXPECT_EQ(0, bg[16 * width + 17]) << c.name << ": a pixel of 0 is left out";
		EXPECT_EQ(c.second, bg[16 * width + 64]) << c.name;
		EXPECT_EQ(c.second, bg[(16 + kRows - 1) * width + 64 + kCell - 1]) << c.name;
		EXPECT_EQ(0, bg[(16 + kRows) * width + 64]) << c.name << ": nothing below the cell";
	}
}

// Without a strip, or with one shorter than its rows, nothing is drawn,
// while the second indicator's cell still follows the scripts.
TEST(AgosFeebleIndicatorTest, AMissingOrShortStripDrawsNothing) {
	const std::vector<uint8_t> shortStrip(336 * 42, 9);
	for (const std::vector<uint8_t> *strip : { (const std::vector<uint8_t> *)nullptr, &shortStrip }) {
		VgaZoneFiles zone;
		zone.gameType = kFeeble;
		LaterGame g(*feebleRow(), zone);
		AGOS::AGOSEngine_Feeble *e = static_cast<AGOS::AGOSEngine_Feeble *>(g.engine.get());
		if (strip)
			e->setIndicatorStrip(strip->data(), (uint32)strip->size());
		e->changeBitFlag(76, true);
		e->writeVariable(90, 3);
		e->drawIndicators();
		EXPECT_EQ(1, e->readVariable(91));
		const uint8_t *bg = e->backGroundBuffer();
		for (int i = 0; i < 640 * 80; i++)
			ASSERT_EQ(0, bg[i]) << "pixel " << i;
	}
}

TEST(AgosFeebleVgaTest, TheSoundLoopPlaysOnUntilItIsStopped) {
	enum { vcPlaySoundLoop = 83, vcStopSoundLoop = 84 };
	VgaZoneFiles zone;
	zone.gameType = kFeeble;
	VgaScript start(kFeeble), stop(kFeeble);
	start.op(vcPlaySoundLoop).word(1).word(0).word(0).op(vcDelay).byteArg(100);
	stop.op(vcStopSoundLoop);
	zone.animations = { { kSprite, 0, start.end().bytes() }, { kSprite + 1, 0, stop.end().bytes() } };
	// Sounds 0 and 1: the offsets, then 100 ms of a square wave.
	std::vector<int16> tone(2205);
	for (size_t i = 0; i < tone.size(); i++)
		tone[i] = (i / 8) % 2 ? 12000 : -12000;
	std::vector<uint8_t> sounds = { 8, 0, 0, 0, 8, 0, 0, 0 };
	const std::vector<uint8_t> wav = TestSupport::wavFile(tone, 22050);
	sounds.insert(sounds.end(), wav.begin(), wav.end());
	LaterGame g(*feebleRow(), zone, nullptr, { { "0013.VGA", sounds } });
	AGOS::AGOSEngine *e = g.engine.get();
	e->animate(4, 1, kSprite, 0, 0, 0);
	e->processVgaEvents();
	const int frames = (int)g.mixer.getOutputRate() / 10;
	for (int pass = 0; pass < 4; pass++)
		EXPECT_GT(mixPeak(g.mixer, frames), 1000) << "100 ms pass " << pass;
	e->animate(4, 1, kSprite + 1, 0, 0, 0);
	e->processVgaEvents();
	EXPECT_EQ(0, mixPeak(g.mixer, frames));
}

// The Feeble Files' disc change: the four-disc edition switches its voices
// to the disc in variable 97, the two-disc one discs 1-2 to file 1 and 3-4
// to file 2, and nothing else switches (here no voice file lies there, so a
// switch ends the program naming the file it looked for).
TEST(AgosFeebleScriptDeathTest, TheDiscChangeSwitchesTheVoicesOfItsEdition) {
	enum { opLet = 42, opCheckCD = 135 };
	auto edition = [](const char *extra) -> const AGOS::AGOSGameDescription * {
		for (const AGOS::AGOSGameDescription *r = AGOS::releaseTable(); r->desc.gameid; r++)
			if (r->gameId == AGOS::kGameIdFeeble && r->desc.extra && !strcmp(r->desc.extra, extra))
				return r;
		return nullptr;
	};
	struct Case {
		const char *extra;
		int disc;
		const char *voices;  // the file looked for, or null
	} cases[] = { { "4CD", 3, "3" }, { "2CD", 1, "1" }, { "2CD", 3, "2" }, { "2CD", 4, "2" }, { "2CD", 5, nullptr },
		{ "CD", 3, nullptr } };
	for (const Case &c : cases) {
		const AGOS::AGOSGameDescription *row = edition(c.extra);
		ASSERT_NE(nullptr, row) << c.extra;
		VgaZoneFiles zone;
		zone.gameType = kFeeble;
		Script code(kFeeble);
		code.op(opLet).byteArg(97).word(c.disc).op(opCheckCD).op(opLet).byteArg(1).word(1).end();
		LaterGame g(*row, zone, &code);
		if (c.voices) {
			const std::string looked = std::string("voice file ") + g.engine->soundFileNames()->speech + c.voices + "\\.wav";
			EXPECT_DEATH(g.runScript(), looked.c_str()) << c.extra << " disc " << c.disc;
		} else {
			g.runScript();
			EXPECT_EQ(1, g.engine->readVariable(1)) << c.extra << " disc " << c.disc;
		}
	}
}


// Simon 1's sound bank: on the Amiga CD release it loads the bank's
// effects ("3Effects") and voices ("3simon"); elsewhere it is only kept
// (here without the files, so a load ends the program naming the file).
TEST(AgosSimon1ScriptDeathTest, TheSoundBankLoadsItsFilesOnTheAmigaCdOnly) {
	enum { opLet = 42, opLoadStrings = 185 };
	struct Case {
		const char *name;
		const AGOS::AGOSGameDescription *row;
		bool effectsThere;
		const char *dies;
	} cases[] = {
		{ "Amiga CD", releaseRow(AGOS::kGameIdSimon1CD32), false, "sfx file 3Effects" },
		{ "Amiga CD with its effects", releaseRow(AGOS::kGameIdSimon1CD32), true, "voice file 3simon" },
		{ "DOS", simon1Row(), false, nullptr },
	};
	for (const Case &c : cases) {
		ASSERT_NE(nullptr, c.row) << c.name;
		VgaZoneFiles zone;
		zone.gameType = AGOS::kGameTypeSimon1;
		Script code(AGOS::kGameTypeSimon1);
		code.op(opLoadStrings).word(3).op(opLet).byteArg(1).word(1).end();
		std::map<std::string, std::vector<uint8_t>> files;
		if (c.effectsThere)
			files["3Effects"] = std::vector<uint8_t>(64, 0);
		LaterGame g(*c.row, zone, &code, files);
		if (c.dies) {
			EXPECT_DEATH(g.runScript(), c.dies) << c.name;
		} else {
			g.runScript();
			EXPECT_EQ(1, g.engine->readVariable(1)) << c.name;
		}
	}
}

} // namespace

namespace {

// A sprite moved only by setting its y is drawn at its new place by the
// next frame, with nothing else on the screen changing.
TEST(AgosSimon1VgaTest, ASpriteMovedOnlyByItsYIsDrawnThereAtTheNextFrame) {
	enum { vcSetSpriteXY = 24, vcSetY = 46 };
	const int type = AGOS::kGameTypeSimon1;
	VgaScript s(type);
	s.op(vcSetSpriteXY).word(1).word(0).word(0).word(0);
	s.op(vcDelay).word(2);
	s.op(vcSetVar).word(30).word(10).op(vcSetY).word(30);
	s.op(vcDelay).word(100);
	VgaZoneFiles zone;
	zone.gameType = type;
	zone.animations = { { kSprite, 0, s.end().bytes() } };
	zone.bitmaps = { VgaBitmap::fromPixels(std::vector<uint8_t>(16 * 2, 5), 1, 2, false) };
	LaterGame g(*simon1Row(), zone);
	AGOS::AGOSEngine *e = g.engine.get();
	e->animate(1, 1, kSprite, 0, 0, 0);
	e->processVgaEvents();
	e->composeFrame();
	ASSERT_EQ(5, e->frontBuffer()[0]) << "the first frame draws the sprite at the top";
	for (int i = 0; i < 20 && g.sprite(kSprite)->y != 10; i++)
		e->processVgaEvents();
	ASSERT_EQ(10, g.sprite(kSprite)->y);
	e->composeFrame();
	EXPECT_EQ(5, e->frontBuffer()[10 * 320]) << "the moved sprite is drawn at its new row";
}

// A palette slot set by a sprite script reaches the screen with the next
// display update, though nothing else changed.
TEST(AgosElvira2VgaTest, APaletteSlotIsSentWithTheNextDisplayUpdate) {
	enum { vcPaletteSlot1 = 46 };
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeElvira2;
	zone.palettes = { { 0x000, 0x700, 0x070 } };
	VgaScript s(AGOS::kGameTypeElvira2);
	zone.images = { { 101, 0, s.op(vcPaletteSlot1).word(0).end().bytes() } };
	LaterGame g(*elvira2Row(), zone);
	AGOS::AGOSEngine *e = g.engine.get();
	e->composeFrame();
	e->displayScreen();
	e->setImage(101, true);
	ASSERT_EQ(224, e->displayPalette()[17 * 4]);
	e->composeFrame();
	e->displayScreen();
	EXPECT_EQ(224, g.system.palette()[17 * 4]) << "entry 17 takes the slot's second colour";
}

} // namespace
