// The VGA handlers that every game shares, run from sprite and image
// scripts of Elvira 2 (and Waxworks, Elvira 1 and Simon 1 where they
// differ): the drawing order by priority, RESET, operands taken through
// variables, the waiting delay, the item conditions and the pointer.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

// Elvira 2's numbers, which Waxworks and Simon 1 share below 43.
enum {
	vcIfObjectHere = 6, vcIfObjectStateIs = 9, vcDelay = 12, vcSync = 15, vcWaitSync = 16, vcSetPriority = 23,
	vcSetSpriteXY = 24, vcReset = 27, vcMouseOn = 33, vcMouseOff = 34, vcSetVar = 39, vcDelayIfNotEq = 42
};

// A sync no script ever gives: the sprite stays, its script parked.
const unsigned kNever = 99;

class AgosVgaHandlersTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_dir.path()); }

	// Zone 1 of the release with the given animations and images.
	AGOS::AGOSEngine *start(int gameId, const std::vector<VgaEntry> &animations, const std::vector<VgaEntry> &images = {}) {
		const AGOS::AGOSGameDescription *found = releaseRow(gameId, Common::kPlatformPC);
		if (!found) {
			ADD_FAILURE() << "no row";
			return nullptr;
		}
		// The zones in files of their own, as the releases without a bundle
		// keep them.
		_row = *found;
		_row.features |= AGOS::kFeatureOldBundle;
		const AGOS::AGOSGameDescription *row = &_row;
		VgaZoneFiles zone;
		zone.gameType = row->gameType;
		zone.animations = animations;
		zone.images = images;
		const bool threeDigits = row->gameType >= AGOS::kGameTypeSimon1;
		_dir.writeFile(threeDigits ? "0011.VGA" : "011.VGA", scriptsFile(zone));
		_dir.writeFile(threeDigits ? "0012.VGA" : "012.VGA", imagesFile(zone));
		_engine = makeEngine(&_system, row);
		return _engine.get();
	}

	VgaScript script() const { return VgaScript(_type); }

	// The ids of the running sprites, in drawing order.
	std::vector<unsigned> spriteOrder() const {
		std::vector<unsigned> ids;
		for (const AGOS::VgaSprite *s = _engine->vgaSprites(); s->id; s++)
			ids.push_back(s->id);
		return ids;
	}

	const AGOS::VgaSprite *sprite(unsigned id) const {
		for (const AGOS::VgaSprite *s = _engine->vgaSprites(); s->id; s++) {
			if (s->id == id)
				return s;
		}
		return nullptr;
	}

	int _type = AGOS::kGameTypeElvira2;
	AGOS::AGOSGameDescription _row;
	TestSystem _system;
	TempGameDir _dir{ "agos-vga-handlers" };
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

// A sprite moves past the sprites of its new priority and lower, so it is
// drawn after its equals; a lower priority moves it back before every
// sprite above it. A sprite already in its place only takes the number.
TEST_F(AgosVgaHandlersTest, SetPriorityKeepsTheDrawingOrderAndPutsASpriteAfterItsEquals) {
	auto priority = [this](unsigned p) { return script().op(vcSetPriority).word(p).op(vcWaitSync).word(kNever).end().bytes(); };
	AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira2, {
		{ 101, 0, priority(10) },
		{ 102, 0, script().op(vcSetPriority).word(20).op(vcWaitSync).word(7).op(vcSetPriority).word(1)
			.op(vcWaitSync).word(kNever).end().bytes() },
		{ 103, 0, priority(10) },
		{ 104, 0, priority(5) },
	});
	ASSERT_NE(nullptr, e);
	for (unsigned id = 101; id <= 104; id++)
		e->animate(0, 1, (uint16)id, 0, 0, 0);
	EXPECT_EQ((std::vector<unsigned>{ 101, 102, 103, 104 }), spriteOrder());
	e->processVgaEvents();
	// 101 went past the three of priority 0, 102 past them and 101, 103
	// past 104 and 101 (its equal), and 104 stayed first.
	EXPECT_EQ((std::vector<unsigned>{ 104, 101, 103, 102 }), spriteOrder());
	EXPECT_EQ(5, sprite(104)->priority);
	EXPECT_EQ(0, sprite(104)->windowNum & 0x8000) << "stayed in place";
	EXPECT_NE(0, sprite(103)->windowNum & 0x8000) << "moved";
	e->signalSync(7);
	e->processVgaEvents();
	EXPECT_EQ((std::vector<unsigned>{ 102, 104, 101, 103 }), spriteOrder());
	EXPECT_EQ(1, sprite(102)->priority);
}

// RESET ends every sprite, every parked script and every queued step but
// the display's; Elvira 2 keeps its sprite 100 running, Waxworks does not.
TEST_F(AgosVgaHandlersTest, ResetEndsTheAnimationsButTheDisplayAndElvira2sSprite100) {
	struct Case {
		int gameId;
		std::vector<unsigned> sprites;
		unsigned timers;
	} cases[] = { { AGOS::kGameIdElvira2, { 100 }, 2 }, { AGOS::kGameIdWaxworks, {}, 1 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameId);
		_type = c.gameId == AGOS::kGameIdElvira2 ? AGOS::kGameTypeElvira2 : AGOS::kGameTypeWaxworks;
		const std::vector<uint8_t> waits = script().op(vcDelay).word(10).op(vcSetVar).word(1).word(1).end().bytes();
		AGOS::AGOSEngine *e = start(c.gameId,
			{ { 100, 0, waits }, { 101, 0, waits },
				{ 102, 0, script().op(vcWaitSync).word(5).op(vcSetVar).word(2).word(1).end().bytes() } },
			{ { 150, 0, script().op(vcReset).end().bytes() } });
		ASSERT_NE(nullptr, e);
		e->addVgaEvent(4, nullptr, 0, 0, AGOS::kDisplayEvent);
		for (uint16 id = 100; id <= 102; id++)
			e->animate(0, 1, id, 0, 0, 0);
		e->processVgaEvents();
		e->setImage(150, true);
		EXPECT_EQ(c.sprites, spriteOrder());
		unsigned timers = 0, display = 0;
		for (const AGOS::VgaTimer *t = e->vgaTimers(); t->delay; t++, timers++)
			display += t->type == AGOS::kDisplayEvent;
		EXPECT_EQ(c.timers, timers);
		EXPECT_EQ(1u, display);
		// The script that waited for sync 5 is gone with the others.
		e->signalSync(5);
		for (int i = 0; i < 60; i++)
			e->processVgaEvents();
		EXPECT_EQ(0, e->vcReadVar(2));
		EXPECT_EQ(c.sprites.empty() ? 0 : 1, e->vcReadVar(1)) << "sprite 100's step went on";
		EXPECT_EQ(0, e->lockWord() & 0x08);
		_engine.reset();
	}
}

// A negative word names the variable of its negation (-5 variable 5),
// except in Elvira 1, whose scripts have no such words; Elvira 2 reads the
// image of SET_SPRITE_XY as a plain word too.
TEST_F(AgosVgaHandlersTest, ANegativeWordIsAVariableExceptInElvira1) {
	struct Case {
		int gameId, type;
		unsigned opcode;
		int image;
	} cases[] = {
		{ AGOS::kGameIdSimon1Dos, AGOS::kGameTypeSimon1, vcSetSpriteXY, 321 },
		{ AGOS::kGameIdWaxworks, AGOS::kGameTypeWaxworks, vcSetSpriteXY, 321 },
		{ AGOS::kGameIdElvira2, AGOS::kGameTypeElvira2, vcSetSpriteXY, -5 },
		{ AGOS::kGameIdElvira1, AGOS::kGameTypeElvira1, 25, -5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameId);
		_type = c.type;
		AGOS::AGOSEngine *e = start(c.gameId, { { 101, 0, script().op(c.opcode).word(0xFFFB).word(3).word(4).word(0)
			.op(c.type == AGOS::kGameTypeElvira1 ? 17 : vcWaitSync).word(kNever).end().bytes() } });
		ASSERT_NE(nullptr, e);
		e->vcWriteVar(5, 321);
		e->animate(0, 1, 101, 10, 20, 0);
		e->processVgaEvents();
		ASSERT_NE(nullptr, sprite(101));
		EXPECT_EQ(c.image, sprite(101)->image);
		EXPECT_EQ(13, sprite(101)->x);
		EXPECT_EQ(24, sprite(101)->y);
		_engine.reset();
	}
}

// DELAY_IF_NOT_EQ comes back to itself until the variable holds the value;
// the item conditions hold for an empty slot of the item table.
TEST_F(AgosVgaHandlersTest, ConditionsWaitOrSkipByTheirVariablesAndItems) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira2, {
		{ 101, 0, script().op(vcDelayIfNotEq).word(3).word(7).op(vcSetVar).word(4).word(1).end().bytes() },
		{ 102, 0, script().op(vcIfObjectHere).word(0).op(vcSetVar).word(10).word(1)
			.op(vcIfObjectStateIs).word(0).word(5).op(vcSetVar).word(11).word(1)
			.op(vcIfObjectHere).word(1).op(vcSetVar).word(12).word(1)
			.op(vcIfObjectStateIs).word(2).word(5).op(vcSetVar).word(13).word(1)
			.op(vcIfObjectStateIs).word(2).word(6).op(vcSetVar).word(14).word(1).end().bytes() },
	});
	ASSERT_NE(nullptr, e);
	AGOS::Item away;
	away.parent = 9;
	away.state = 5;
	e->setObject(1, &away);
	e->setObject(2, &away);
	e->animate(0, 1, 101, 0, 0, 0);
	e->animate(0, 1, 102, 0, 0, 0);
	for (int i = 0; i < 20; i++)
		e->processVgaEvents();
	EXPECT_EQ(0, e->vcReadVar(4));
	e->vcWriteVar(3, 7);
	for (int i = 0; i < 6; i++)
		e->processVgaEvents();
	EXPECT_EQ(1, e->vcReadVar(4));
	EXPECT_EQ(1, e->vcReadVar(10)) << "slot 0 is empty";
	EXPECT_EQ(1, e->vcReadVar(11)) << "slot 0 is empty";
	EXPECT_EQ(0, e->vcReadVar(12)) << "item 1 lies elsewhere";
	EXPECT_EQ(1, e->vcReadVar(13));
	EXPECT_EQ(0, e->vcReadVar(14));
}

// MOUSE_OFF hides the pointer whatever showed it; MOUSE_ON shows it again
// at once, and in Elvira 2 and Waxworks gives it its colour back.
TEST_F(AgosVgaHandlersTest, MouseOffHidesThePointerUntilMouseOn) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira2, {},
		{ { 150, 0, script().op(vcMouseOff).end().bytes() }, { 151, 0, script().op(vcMouseOn).end().bytes() } });
	ASSERT_NE(nullptr, e);
	e->setImage(151, true);
	EXPECT_EQ(0u, e->mouseHideCount());
	EXPECT_EQ(0, e->displayPalette()[65 * 4]) << "nothing to show";
	e->mouseOff();
	e->setImage(150, true);
	EXPECT_EQ(200u, e->mouseHideCount());
	e->setImage(151, true);
	EXPECT_EQ(0u, e->mouseHideCount());
	EXPECT_EQ(0xC0, e->displayPalette()[65 * 4]);
	EXPECT_EQ(0xC0, e->displayPalette()[65 * 4 + 1]);
	EXPECT_EQ(0xA0, e->displayPalette()[65 * 4 + 2]);
}

} // namespace

namespace {

// SAVE_SCREEN copies what was drawn into window 4's buffer into the
// background at window 4's place, as SET_WINDOW (define) placed it.
TEST_F(AgosVgaHandlersTest, SaveScreenPutsWindowFourIntoTheBackground) {
	enum { vcDraw = 10, vcDefineWindow = 26, vcSelectWindow = 31, vcSaveScreen = 32 };
	struct Case {
		int gameId;
		bool define;
		unsigned x, y;  // window 4's place in pixels
	} cases[] = {
		{ AGOS::kGameIdElvira2, false, 48, 3 },
		{ AGOS::kGameIdWaxworks, false, 48, 3 },
		{ AGOS::kGameIdElvira2, true, 16, 20 },
	};
	for (const Case &c : cases) {
		_type = c.gameId == AGOS::kGameIdWaxworks ? AGOS::kGameTypeWaxworks : AGOS::kGameTypeElvira2;
		VgaScript s = script();
		if (c.define)
			s.op(vcDefineWindow).word(4).word(c.x / 16).word(c.y).word(2).word(8);
		s.op(vcSelectWindow).word(4).op(vcDraw).word(1).word(0).word(0).word(0).op(vcSaveScreen);
		VgaZoneFiles zone;
		zone.gameType = _type;
		zone.images = { { 150, 0, s.end().bytes() } };
		zone.bitmaps = { VgaBitmap::fromPixels(std::vector<uint8_t>(16 * 2, 5), 1, 2, false) };
		_dir.writeFile("011.VGA", scriptsFile(zone));
		_dir.writeFile("012.VGA", imagesFile(zone));
		_engine = makeEngine(&_system, releaseRow(c.gameId, Common::kPlatformPC));
		ASSERT_NE(nullptr, _engine);
		_engine->setImage(150, true);
		const byte *bg = _engine->backGroundBuffer();
		for (unsigned y = 0; y < 2; y++) {
			for (unsigned x = 0; x < 16; x++)
				ASSERT_EQ(5, bg[(c.y + y) * 320 + c.x + x]) << c.gameId << " at " << x << "," << y;
		}
		EXPECT_EQ(0, bg[(c.y + 2) * 320 + c.x]) << "below the image";
		EXPECT_EQ(0, bg[c.y * 320 + c.x - 1]) << "left of window 4";
		_engine.reset();
	}
}

// SET_PALETTE takes 16 colours 0x0RGB from the zone's palettes, each
// component times 32; Elvira 1 takes 13 and sets its panel's 19 fixed
// colours behind them, unless the number is 1000 or more. POKE_PALETTE
// sets one colour, a component of 8 or more wrapping round.
TEST_F(AgosVgaHandlersTest, PalettesComeFromTheZoneAndThePanelsFixedColours) {
	enum { vcPokePalette = 37, vcE1SetPalette = 23, vcE1PokePalette = 41 };
	struct Case {
		int gameId, type;
		unsigned opcode, number;
		// Entry 12, entry 13 and entry 15 after the call (R of each).
		int entry12, entry13, entry15;
	} cases[] = {
		{ AGOS::kGameIdElvira2, AGOS::kGameTypeElvira2, 22, 1, 3 * 32, 4 * 32, 6 * 32 },
		{ AGOS::kGameIdElvira1, AGOS::kGameTypeElvira1, vcE1SetPalette, 1, 3 * 32, 40 * 4, 48 * 4 },
		{ AGOS::kGameIdElvira1, AGOS::kGameTypeElvira1, vcE1SetPalette, 1001, 3 * 32, 4 * 32, 6 * 32 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.number);
		_type = c.type;
		VgaZoneFiles zone;
		zone.gameType = c.type;
		// Palette 1: colour n has red (n - 9) for n from 12, blue 1.
		zone.palettes = { std::vector<uint16_t>(16, 0x0F00), {} };
		for (unsigned n = 0; n < 16; n++)
			zone.palettes[1].push_back((uint16_t)((n >= 12 ? n - 9 : 0) << 8 | 1));
		const unsigned poke = c.type == AGOS::kGameTypeElvira1 ? vcE1PokePalette : vcPokePalette;
		zone.images = { { 150, 0, script().op(c.opcode).word(c.number).end().bytes() },
			{ 151, 0, script().op(poke).word(200).word(0x0F81).end().bytes() } };
		const bool elvira1 = c.type == AGOS::kGameTypeElvira1;
		_dir.writeFile("011.VGA", scriptsFile(zone));
		_dir.writeFile("012.VGA", imagesFile(zone));
		_engine = makeEngine(&_system, releaseRow(c.gameId, Common::kPlatformPC));
		ASSERT_NE(nullptr, _engine);
		_engine->setImage(150, true);
		const byte *p = _engine->displayPalette();
		EXPECT_EQ(0, p[0]);
		EXPECT_EQ(32, p[2]) << "blue 1";
		EXPECT_EQ(c.entry12, p[12 * 4]);
		EXPECT_EQ(c.entry13, p[13 * 4]);
		EXPECT_EQ(c.entry15, p[15 * 4]);
		if (elvira1 && c.number < 1000) {
			EXPECT_EQ(48 * 4, p[31 * 4]) << "the last fixed colour";
			EXPECT_EQ(40 * 4, p[31 * 4 + 2]);
		}
		_engine->setImage(151, true);
		EXPECT_EQ(224, p[200 * 4]) << "15 * 32 wraps";
		EXPECT_EQ(0, p[200 * 4 + 1]) << "8 * 32 wraps";
		EXPECT_EQ(32, p[200 * 4 + 2]);
		_engine.reset();
	}
}

} // namespace

namespace {

// A failed condition skips the next instruction with its operands, read by
// their letters; Simon's SET_PATHFIND_ITEM leaves its operands, which then
// run as code.
TEST_F(AgosVgaHandlersTest, AFailedConditionSkipsTheNextInstructionByItsOperands) {
	enum { vcIfEqual = 5, vcDraw = 10, vcSetPathfindItem = 17 };
	for (int type : { (int)AGOS::kGameTypeSimon1, (int)AGOS::kGameTypeSimon2 }) {
		SCOPED_TRACE(type);
		_type = type;
		VgaScript s = script();
		// Variable 1 is 0: each IF_EQUAL with 5 fails.
		s.op(vcIfEqual).word(1).word(5).op(vcSetPathfindItem).op(vcSetVar).word(2).word(1);
		s.op(vcIfEqual).word(1).word(5).op(vcSetVar).word(3).word(1).op(vcSetVar).word(4).word(1);
		s.op(vcIfEqual).word(1).word(5).op(vcDraw).word(1).word(0).word(0).word(0);
		if (type == AGOS::kGameTypeSimon2)
			s.byteArg(0);
		else
			s.word(0);
		s.op(vcSetVar).word(5).word(1);
		AGOS::AGOSEngine *e = start(type == AGOS::kGameTypeSimon1 ? AGOS::kGameIdSimon1Dos : AGOS::kGameIdSimon2,
			{}, { { 150, 0, s.end().bytes() } });
		ASSERT_NE(nullptr, e);
		e->setImage(150, true);
		EXPECT_EQ(1, e->vcReadVar(2)) << "SET_PATHFIND_ITEM's points ran as code";
		EXPECT_EQ(0, e->vcReadVar(3)) << "SET_VAR skipped whole";
		EXPECT_EQ(1, e->vcReadVar(4));
		EXPECT_EQ(1, e->vcReadVar(5)) << "DRAW skipped whole";
		_engine.reset();
	}
}

} // namespace

namespace {

// Simon 2's CLEAR_WINDOW fills the window's rectangle inside the window-4
// buffer, whose rows are window 4's width wide, whatever the screen's.
TEST_F(AgosVgaHandlersTest, Simon2ClearWindowFillsWindowFourBufferRowsOfWindowFourWidth) {
	enum { vcDefineWindow = 26, vcClearWindow = 35 };
	_type = AGOS::kGameTypeSimon2;
	VgaScript s = script();
	// Window 4 narrowed to 10 units (160 pixels) and 4 rows, then cleared.
	s.op(vcDefineWindow).word(4).word(0).word(0).word(10).word(4);
	s.op(vcClearWindow).word(4).word(9);
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon2, {}, { { 150, 0, s.end().bytes() } });
	ASSERT_NE(nullptr, e);
	e->setImage(150, true);
	const byte *buf = e->window4Buffer();
	ASSERT_NE(nullptr, buf);
	for (unsigned i = 0; i < 160 * 4; i++)
		ASSERT_EQ(9, buf[i]) << "byte " << i << " (row " << i / 160 << ", column " << i % 160 << ")";
	EXPECT_NE(9, buf[160 * 4]) << "past the window's last row";
}

} // namespace
