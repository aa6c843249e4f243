// Elvira 1 from the builder's files through the plugin: detected, started,
// its time event and start subroutine run over the item tree, a table file
// loaded on demand, and the game ended by its own script or by the player.

#include <gtest/gtest.h>

#include "base/plugins.h"
#include "common/events.h"
#include "engines/agos/agos.h"
#include "graphics/cursorman.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "sound/mixer.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <vector>

using namespace AGOSFixture;

namespace {

enum { opPlace = 51, opLet = 64, opAdd = 65, opMsg = 92, opEnd = 97, opWhen = 119, opEq = 14, opDefWindow = 229,
	opWindow = 230, opAddBox = 235 };

Script code() {
	return Script(AGOS::kGameTypeElvira1);
}

// Room 2 holds the lamp 3. Subroutine 1 (the first time event) counts in
// variable 1; the start subroutine puts the player into the room and asks
// for subroutine 200 of TABLES01 two seconds on, which gives the lamp to
// the player and, when asked, ends the game.
Elvira1Files lampGame(bool endsItself) {
	Elvira1Files game;
	Database &db = game.database;
	db.strings = { "cellar", "lamp" };
	db.item(2).child = 3;
	db.item(2).properties = { db.roomE1(0, 0, 0) };
	db.item(3).parent = 2;
	db.item(3).nameText = 1;
	db.item(3).properties = { db.objectE1(1, 0, 1, 0) };
	db.subroutines = {
		{ 1, { Line(code().op(opAdd).word(1).word(1).end()) } },
		{ 101, { Line(code().op(opPlace).itemValue(5).item(2).op(opWhen).word(2).word(200).op(opLet).word(2).word(5).end()) } },
	};
	game.tableList = { { 200, 210, 1 } };
	Script end = code();
	end.op(opPlace).item(3).itemValue(5).op(opEq).word(9).word(endsItself ? 0 : 1).op(opEnd).text(0).end();
	game.tables[1] = { { 200, { Line(end) } } };
	return game;
}

class AgosGameTest : public ::testing::Test {
protected:
	AGOS::AGOSEngine *start(const Elvira1Files &game) {
		AGOS::AGOSEngine *e = _game.start(*elvira1Row(), game.files(), "elvira1");
		EXPECT_NE(nullptr, e) << _game.failure();
		return e;
	}

	TestSystem _system;
	PluginGame _game{ _system };
};

TEST_F(AgosGameTest, ScriptsRunOverTheItemTreeUntilTheGameEndsItself) {
	AGOS::AGOSEngine *e = start(lampGame(true));
	ASSERT_NE(nullptr, e);
	const uint32 started = _system.getMillis();
	GameDriver::Result r = _game.driver().play({}, 10000);
	EXPECT_EQ(0, r.goResult);
	EXPECT_FALSE(r.hitLimit) << r.failure;
	EXPECT_TRUE(e->quitRequested());
	EXPECT_EQ(1, e->readVariable(1));
	EXPECT_EQ(5, e->readVariable(2));
	EXPECT_EQ(2, e->derefItem(1)->parent);
	EXPECT_EQ(1, e->derefItem(3)->parent);
	EXPECT_GE(_system.getMillis() - started, 1000u);
}

TEST_F(AgosGameTest, TheQuitEventEndsAGameThatWaitsForThePlayer) {
	AGOS::AGOSEngine *e = start(lampGame(false));
	ASSERT_NE(nullptr, e);
	GameDriver::Result r = _game.driver().play({ _game.driver().after(3000, [this] { _game.driver().quit(); }) }, 10000);
	EXPECT_EQ(0, r.goResult);
	EXPECT_TRUE(r.scriptDone) << r.failure;
	EXPECT_TRUE(e->quitRequested());
	EXPECT_EQ(1, e->derefItem(3)->parent);
	EXPECT_EQ(nullptr, e->timeEventList());
}

// Room 2 holds the lamp 3 (noun 6) and the box 4 (noun 7). The start
// subroutine opens window 1 for messages (after the first message, which
// goes to window 0), a verb box at (10, 150) for verb 5 and object boxes
// for the lamp at (100, 50) and the box at (150, 50). The command table
// knows verb 5 with the lamp only: it gives the lamp to the player.
Elvira1Files sentenceGame(bool pointerShown = true) {
	Elvira1Files game;
	Database &db = game.database;
	db.strings = { "", "lamp", "box" };
	db.item(2).properties = { db.roomE1(0, 0, 0) };
	db.place(3, 2);
	db.place(4, 2);
	db.item(3).noun = 6;
	db.item(3).adjective = 5;
	db.item(4).noun = 7;
	Script start = code();
	start.op(opPlace).itemValue(5).item(2);
	start.op(opDefWindow).word(2).word(20).word(100).word(10).word(2).word(0).word(1500).op(opWindow).word(2).op(opMsg).text(0);
	start.op(opDefWindow).word(1).word(1).word(160).word(30).word(3).word(0).word(1500).op(opWindow).word(1);
	start.op(opAddBox).word(50).word(10).word(150).word(40).word(10).itemValue(7).word(5);
	start.op(opAddBox).word(10).word(100).word(50).word(20).word(20).item(3).word(0);
	start.op(opAddBox).word(11).word(150).word(50).word(20).word(20).item(4).word(0);
	Script take = code();
	take.op(opPlace).itemValue(1).itemValue(5).end();
	db.subroutines = { { 101, { Line(start.end()) } }, { 0, { Line(take, 5, 6, -1) } } };
	if (pointerShown)
		showPointerAtStart(game);
	return game;
}

// The start script's turn ends as soon as it has run: at the game's first
// wait its last word, still waiting for a space, is on the screen, before
// any tick of the display could have shown it. The first time event
// (subroutine 1) runs after that, in a new turn: its message does not run
// on into the start script's line.
TEST_F(AgosGameTest, TheStartScriptsTextIsShownBeforeTheGameGoesOn) {
	Elvira1Files game;
	Database &db = game.database;
	db.strings = { "", "Hi", "Yo" };
	db.item(2).properties = { db.roomE1(0, 0, 0) };
	Script opening = code();
	opening.op(opPlace).itemValue(5).item(2);
	// The first message makes its window window 0, which prints nothing.
	opening.op(opDefWindow).word(2).word(20).word(100).word(10).word(2).word(0).word(1500).op(opWindow).word(2).op(opMsg).text(0);
	opening.op(opDefWindow).word(1).word(1).word(160).word(30).word(3).word(0).word(1500);
	opening.op(opWindow).word(1).op(opMsg).text(1);
	db.subroutines = { { 101, { Line(opening.end()) } }, { 1, { Line(code().op(opMsg).text(2).end()) } } };
	ASSERT_NE(nullptr, start(game));
	std::vector<byte> firstWait;
	uint32 firstWaitMillis = 0;
	_game.driver().setEveryWait([&] {
		if (!firstWait.empty())
			return;
		firstWait.assign(_system.screen(), _system.screen() + 320 * 200);
		firstWaitMillis = _system.getMillis();
	});
	GameDriver::Result r = _game.driver().play({ _game.driver().after(100, [this] { _game.driver().quit(); }) }, 5000);
	EXPECT_TRUE(r.scriptDone) << r.failure;
	ASSERT_FALSE(firstWait.empty());
	EXPECT_LT(firstWaitMillis, 50u) << "the first 50 ms tick has not come yet";
	// The top rows of H (#...#) at column 1 and of i (.#...) 6 pixels on;
	// nothing where Y would follow.
	const byte *row = firstWait.data() + 160 * 320;
	EXPECT_NE(0, row[8]);
	EXPECT_EQ(0, row[9]);
	EXPECT_NE(0, row[12]);
	EXPECT_NE(0, row[15]);
	for (int x = 16; x < 30; x++)
		EXPECT_EQ(0, row[x]) << x;
}

TEST_F(AgosGameTest, AZonesEffectPlaysThroughTheMixer) {
	// Zone 1's effects are "02.SND": one 12-byte entry for sound 5 (its
	// size at byte 2, its number at 6, its data 12 bytes on), then a tone.
	const int kSamples = 4000;
	ByteWriter snd;
	snd.be16(0).be16(kSamples).be16(0).be16(5).be32(12);
	for (int i = 0; i < kSamples; i++)
		snd.u8((i / 10) % 2 ? 0xE0 : 0x20);
	_game.dir().writeFile("02.SND", snd.bytes());
	VgaZoneFiles zone;
	VgaScript image(AGOS::kGameTypeElvira1);
	image.op(29).word(5).word(0).word(0).word(0).end();
	zone.images = { { 101, 0, image.bytes() } };
	_game.dir().writeFile("011.VGA", scriptsFile(zone));
	_game.dir().writeFile("012.VGA", imagesFile(zone));
	Elvira1Files game = lampGame(false);
	enum { opPicture = 224 };
	game.database.subroutines.push_back({ 101, { Line(code().op(opPicture).word(101).word(4).end()) } });
	game.database.subroutines.erase(game.database.subroutines.begin() + 1);
	Audio::Mixer mixer;
	_system.setMixer(&mixer);
	AGOS::AGOSEngine *e = start(game);
	ASSERT_NE(nullptr, e);
	GameDriver::Result r = _game.driver().play({ _game.driver().after(300, [this] { _game.driver().quit(); }) }, 5000);
	EXPECT_TRUE(r.scriptDone) << r.failure;
	EXPECT_GT(_game.driver().peak(), 1000);
	_game.driver().endEngine();
	_system.setMixer(nullptr);
}

// Zone 1: picture 101 draws a striped room into window 4 and refreshes
// the display every tick; sprite 102 moves one unit (8 pixels) right each
// time its timer comes. The start subroutine shows the room and starts the sprite.
TEST_F(AgosGameTest, AnImagesFileWithoutTheRoomsPictureEndsTheGameNamingIt) {
	enum { vcDraw = 10, vcSetPalette = 23, opPicture = 224 };
	VgaZoneFiles zone;
	zone.palettes = { { 0x000, 0x700 } };
	VgaScript picture(AGOS::kGameTypeElvira1);
	picture.op(vcSetPalette).word(1000).op(vcDraw).word(1).word(0).word(0).word(0);
	zone.images = { { 101, 0, picture.end().bytes() } };
	Elvira1Files game = lampGame(false);
	game.extraFiles["011.VGA"] = scriptsFile(zone);
	game.extraFiles["012.VGA"] = {};
	game.database.subroutines = { { 101, { Line(code().op(opPicture).word(101).word(4).end()) } } };
	EXPECT_EXIT(
		{
			if (start(game))
				_game.driver().play({ _game.driver().after(2000, [this] { _game.driver().quit(); }) }, 5000);
			exit(0);
		},
		::testing::ExitedWithCode(1), "the images file of zone 1 \\(012.VGA\\) holds no image");
}

TEST_F(AgosGameTest, ARoomAndAMovingSpriteShowTickByTickAndFasterInFastMode) {
	enum { vcDraw = 10, vcDelay = 13, vcOffsetX = 14, vcJumpRel = 19, vcSetPalette = 23, vcSetSpriteXY = 25,
		vcSetFrameRate = 31, opPicture = 224, opAnimate = 226 };
	const int kWindow4X = 48, kWindow4Y = 3, kSpriteY = 10;
	std::vector<uint8_t> room(224 * 127);
	for (size_t i = 0; i < room.size(); i++)
		room[i] = (uint8_t)(1 + ((i % 224 + i / 224) / 5) % 6);
	VgaZoneFiles zone;
	zone.bitmaps = { VgaBitmap::fromPixels(room, 14, 127, true), VgaBitmap::fromPixels(std::vector<uint8_t>(16 * 8, 9), 1, 8, false) };
	zone.palettes = { { 0x000, 0x700, 0x070, 0x007, 0x770, 0x077, 0x707, 0x777, 0x100, 0x321 } };
	VgaScript picture(AGOS::kGameTypeElvira1);
	picture.op(vcSetFrameRate).word(1).op(vcSetPalette).word(1000).op(vcDraw).word(1).word(0).word(0).word(0);
	zone.images = { { 101, 0, picture.end().bytes() } };
	VgaScript walk(AGOS::kGameTypeElvira1);
	walk.op(vcSetSpriteXY).word(2).word(0).word(0).word(0);
	const size_t loop = walk.size();
	walk.op(vcDelay).word(1).op(vcOffsetX).word(1).op(vcJumpRel);
	walk.word((uint16_t)-(int)(walk.size() + 2 - loop));
	zone.animations = { { 102, 0, walk.end().bytes() } };

	Elvira1Files game = lampGame(false);
	game.extraFiles["011.VGA"] = scriptsFile(zone);
	game.extraFiles["012.VGA"] = imagesFile(zone);
	Script opening = code();
	opening.op(opPicture).word(101).word(4).op(opAnimate).word(102).word(4).word(2).word(kSpriteY).word(0);
	game.database.subroutines = { { 101, { Line(opening.end()) } } };
	ASSERT_NE(nullptr, start(game));

	// The sprite's unit on the screen (-1: not shown), and the checksum of
	// what the screen holds, taken at each step.
	auto checksum = [](const byte *pixels) {
		uint32_t sum = 0;
		for (int i = 0; i < 320 * 200; i++)
			sum = sum * 31 + pixels[i];
		return sum;
	};
	std::vector<int> units;
	std::vector<uint32_t> sums;
	auto look = [&] {
		int found = -1;
		for (int unit = 0; unit + 2 <= 28 && found < 0; unit++) {
			const int x = kWindow4X + unit * 8;
			if (_system.screenPixel(x, kWindow4Y + kSpriteY) == 9 && _system.screenPixel(x + 15, kWindow4Y + kSpriteY + 7) == 9)
				found = unit;
		}
		units.push_back(found);
		sums.push_back(checksum(_system.screen()));
	};
	// The frame the writers' pictures make: the room in window 4, the
	// sprite's 16 by 8 block at its unit, nothing elsewhere.
	auto frameSum = [&](int unit) {
		std::vector<byte> frame(320 * 200, 0);
		for (int y = 0; y < 127; y++)
			memcpy(&frame[(kWindow4Y + y) * 320 + kWindow4X], &room[y * 224], 224);
		for (int y = 0; y < 8; y++)
			memset(&frame[(kWindow4Y + kSpriteY + y) * 320 + kWindow4X + unit * 8], 9, 16);
		return checksum(frame.data());
	};
	const int roomX = kWindow4X + 200, roomY = kWindow4Y + 100;
	GameDriver::Result r = _game.driver().play({
		// Tick 0 is the first frame with the room on the screen.
		_game.driver().when([&] { return _system.screenPixel(roomX, roomY) == room[100 * 224 + 200]; }, look).within(1000),
		_game.driver().after(50, look), _game.driver().after(50, look),
		_game.driver().after(0, [this] { _game.driver().key('f', 'f', Common::KBD_CTRL); }),
		// The game's waits under way end at the old pace; then it runs fast.
		_game.driver().after(10, look), _game.driver().after(110, look), _game.driver().after(40, look),
		_game.driver().after(10, [this] { _game.driver().quit(); }),
	}, 10000);
	EXPECT_TRUE(r.scriptDone) << r.failure;
	ASSERT_EQ(6u, units.size());
	// After 0, 1 and 2 ticks of 50 ms the sprite stands on units 2, 3 and 4
	// of the room, and the screen holds nothing else.
	const int tickUnits[3] = { 2, 3, 4 };
	for (int tick = 0; tick < 3; tick++) {
		EXPECT_EQ(tickUnits[tick], units[tick]) << tick;
		EXPECT_EQ(frameSum(tickUnits[tick]), sums[tick]) << tick;
	}
	// A tick runs the timers five times in two, and the sprite moves at
	// every second run: two ticks of 50 ms move it two or three units, four
	// ticks of 10 ms in fast mode five.
	EXPECT_TRUE(units[2] - units[0] == 2 || units[2] - units[0] == 3) << units[0] << " to " << units[2];
	EXPECT_EQ(6, units[3]) << "10 ms after Ctrl+f";
	EXPECT_EQ(frameSum(6), sums[3]) << "10 ms after Ctrl+f";
	EXPECT_NE(sums[4], sums[5]);
	EXPECT_EQ(units[4] + 5, units[5]);
	// The room shows around the sprite.
	EXPECT_EQ(room[100 * 224 + 200], _system.screenPixel(kWindow4X + 200, kWindow4Y + 100));
}

TEST_F(AgosGameTest, ThePausePanelContinuesOrEndsTheGame) {
	enum { opPause = 274 };
	Elvira1Files game = lampGame(false);
	Script pausing = code();
	pausing.op(opDefWindow).word(4).word(3).word(30).word(24).word(8).word(0).word(1500);
	pausing.op(opPause).op(opLet).word(3).word(1).op(opPause).op(opLet).word(4).word(1).end();
	game.database.subroutines = { { 101, { Line(pausing) } } };
	showPointerAtStart(game);
	AGOS::AGOSEngine *e = start(game);
	ASSERT_NE(nullptr, e);
	GameDriver::Result r = _game.driver().play({
		// Continue, after two seconds of pause.
		_game.driver().after(2000, [this] { _game.driver().click(100, 66); }),
		_game.driver().after(500, [&] {
			EXPECT_EQ(1, e->readVariable(3));
			EXPECT_GE(e->stoppedClockTotal(), 1);
			_game.driver().click(185, 66);
		}),
		// "Are you sure ?": no, then quit and yes.
		_game.driver().after(500, [this] { _game.driver().click(185, 66); }),
		_game.driver().after(500, [this] { _game.driver().click(185, 66); }),
		_game.driver().after(500, [this] { _game.driver().click(125, 66); }),
	}, 20000);
	EXPECT_TRUE(r.scriptDone) << r.failure;
	EXPECT_TRUE(e->quitRequested());
	EXPECT_EQ(0, e->readVariable(4));
}

TEST_F(AgosGameTest, ThePointerStaysHiddenUntilTheStartScriptShowsIt) {
	// A hidden pointer neither shows nor answers clicks: the sentence of
	// the verb box and the lamp runs only once the script has shown it.
	const struct {
		bool shown;
		uint hideCount;
		int lampParent;
	} cases[] = { { false, 1, 2 }, { true, 0, 1 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.shown);
		AGOS::AGOSEngine *e = start(sentenceGame(c.shown));
		ASSERT_NE(nullptr, e);
		GameDriver::Result r = _game.driver().play({
			_game.driver().after(500, [&] {
				EXPECT_EQ(c.hideCount, e->mouseHideCount());
				EXPECT_EQ(c.shown, CursorMan.isVisible());
				_game.driver().click(20, 155);
			}),
			_game.driver().after(500, [this] { _game.driver().click(110, 60); }),
			_game.driver().after(500, [&] {
				EXPECT_EQ(c.lampParent, e->derefItem(3)->parent);
				_game.driver().quit();
			}),
		}, 20000);
		EXPECT_TRUE(r.scriptDone) << r.failure;
		_game.end();
	}
}

TEST_F(AgosGameTest, AVerbAndAnObjectRunTheirSentence) {
	AGOS::AGOSEngine *e = start(sentenceGame());
	ASSERT_NE(nullptr, e);
	GameDriver::Result r = _game.driver().play({
		_game.driver().after(500, [this] { _game.driver().click(20, 155); }),
		_game.driver().after(500, [this] { _game.driver().click(110, 60); }),
		_game.driver().after(500, [&] {
			EXPECT_EQ(1, e->derefItem(3)->parent);
			_game.driver().click(20, 155);
		}),
		_game.driver().after(500, [this] { _game.driver().click(160, 60); }),
		_game.driver().after(500, [this] { _game.driver().quit(); }),
	}, 20000);
	EXPECT_TRUE(r.scriptDone) << r.failure;
	// The box stays where it was. Each turn's output ended in window 0,
	// which drops text until a script chooses a window, so the engine's
	// "I don't understand" left window 1 empty.
	EXPECT_EQ(2, e->derefItem(4)->parent);
	EXPECT_EQ(0u, e->currentWindowNum());
	EXPECT_EQ(0, e->windowTable(1)->textLength);
}

} // namespace
