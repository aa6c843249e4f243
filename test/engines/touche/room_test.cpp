// The room's picture and the effects around it on the fixture game's room:
// the dirty rectangles that decide what reaches the screen, room areas and
// background regions copied out of the backdrop, the area update log, the
// palette fades and flicker, and the ambient and queued sounds.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/touche/graphics.h"
#include "engines/touche/touche.h"
#include "sound/mixer.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/fuzz_seeds.h"
#include "test/engines/touche/rig.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace ToucheFixture;

namespace {

enum { kComposed = 7 };

class ToucheRoomTest : public ::testing::Test {
protected:
	void SetUp() override {
		e->_flagsTable[Touche::kFlagScrollX] = 0;
		e->_flagsTable[Touche::kFlagScrollY] = 0;
		e->_fullScreenRedraw = 0;
		e->resetDirtyRects();
	}

	// The compose buffer all kComposed, the screen all 0: what a flush
	// copies shows.
	void prepareFlush() {
		memset(e->_composeBuffer, kComposed, Touche::kScreenWidth * Touche::kScreenHeight);
		const std::vector<byte> zero(Touche::kScreenWidth * Touche::kScreenHeight, 0);
		sys().copyRectToScreen(zero.data(), Touche::kScreenWidth, 0, 0, Touche::kScreenWidth, Touche::kScreenHeight);
		e->_fullScreenRedraw = 0;
		e->_panelRedrawCount = 0;
		e->resetDirtyRects();
	}
	bool copied(int x, int y) { return sys().screenPixel(x, y) == kComposed; }

	byte composed(int x, int y) const { return e->_composeBuffer[y * Touche::kScreenWidth + x]; }
	byte backdrop(int x, int y) const { return e->_backdropPixels[y * e->_backdropWidth + x]; }
	// The screen's palette entry c, one component.
	int red(int c) { return sys().palette()[c * 4]; }

	TestSystem &sys() { return *rig.system; }

	// The fixture's program with these areas and background regions.
	void loadRoomTables(const std::vector<Program::Area> &areas, const std::vector<Program::Background> &backgrounds) {
		Program p;
		p.texts = { "" };
		p.clipRects = { { 0, 0, kFixtureBackdropWidth, kFixtureBackdropHeight } };
		p.points = { { 0, 0, 160 } };
		p.areas = areas;
		p.backgrounds = backgrounds;
		Script s;
		s.op(kOpStopScript);
		p.code = s.code();
		rig.loadProgram(programBytes(p));
	}

	Rig rig{ &toucheTestSystem() };
	Touche::ToucheEngine *e = rig.engine.get();
};

Common::Rect rect(int l, int t, int r, int b) {
	Common::Rect x;
	x.left = l;
	x.top = t;
	x.right = r;
	x.bottom = b;
	return x;
}

TEST_F(ToucheRoomTest, DirtyRectanglesMergeWhenTheyOverlapAndOnlyTheyReachTheScreen) {
	struct Pixel { int x, y; };
	struct Case {
		const char *what;
		std::vector<Common::Rect> marked;
		std::vector<Pixel> shown, notShown;
	} cases[] = {
		{ "one rectangle", { rect(10, 10, 50, 40) }, { { 10, 10 }, { 49, 39 } }, { { 50, 10 }, { 10, 40 } } },
		{ "an overlapping one grows the other to their union",
			{ rect(0, 0, 100, 100), rect(200, 0, 300, 100), rect(50, 0, 210, 10) },
			{ { 150, 50 }, { 250, 99 } }, { { 350, 50 }, { 150, 100 } } },
		{ "touching edges do not merge", { rect(0, 0, 100, 100), rect(100, 50, 200, 60) },
			{ { 150, 55 }, { 99, 0 } }, { { 150, 20 }, { 150, 70 } } },
		{ "cut at the bottom of the view", { rect(600, 340, 700, 380) }, { { 610, 345 }, { 639, 351 } }, { { 610, 352 } } },
		{ "wholly in the panel", { rect(0, 360, 50, 370) }, {}, { { 10, 365 } } },
		{ "turned round", { rect(50, 50, 10, 60) }, {}, { { 20, 55 }, { 50, 55 } } },
	};
	for (const Case &c : cases) {
		prepareFlush();
		for (const Common::Rect &r : c.marked)
			e->markRectDirty(r);
		e->flushDirtyRects();
		for (const Pixel &p : c.shown)
			EXPECT_TRUE(copied(p.x, p.y)) << c.what << ": " << p.x << "," << p.y;
		for (const Pixel &p : c.notShown)
			EXPECT_FALSE(copied(p.x, p.y)) << c.what << ": " << p.x << "," << p.y;
	}
	// One rectangle more than the table holds: the whole view is copied,
	// and only the view.
	prepareFlush();
	for (int i = 0; i <= Touche::NUM_DIRTY_RECTS; ++i)
		e->markRectDirty(rect(i * 20, 0, i * 20 + 10, 10));
	e->flushDirtyRects();
	EXPECT_TRUE(copied(639, 351));
	EXPECT_TRUE(copied(15, 300));
	EXPECT_FALSE(copied(10, 352));
}

TEST_F(ToucheRoomTest, AreasAndRegionsAreCopiedFromTheBackdropWhereTheViewShowsThem) {
	// Area 0 lies 30 pixels left of the view scrolled to 130.
	loadRoomTables({ { { 100, 50, 80, 40 }, 600, 200, 5, 0, 0, 0 } },
		{ { { 200, 60, 40, 20 }, 900, 300, 4, 450, 3, 2 } });
	e->_flagsTable[Touche::kFlagScrollX] = 130;
	memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
	e->redrawRoomRegion(0, true);
	// The cut columns come off the source too.
	EXPECT_EQ(backdrop(630, 200), composed(0, 50));
	EXPECT_EQ(backdrop(679, 239), composed(49, 89));
	EXPECT_EQ(0, composed(50, 50));
	// A parallax region 320 to the right of the scroll position stands at
	// its own place; further right it moves by mul/div of the difference.
	struct Case { int offset, screenX; } cases[] = { { 450, 70 }, { 470, 100 }, { 430, 40 } };
	for (const Case &c : cases) {
		memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
		e->_programBackgroundsTable[0].offset = c.offset;
		e->redrawBackgroundRegions();
		EXPECT_EQ(backdrop(900, 300), composed(c.screenX, 60)) << c.offset;
		EXPECT_EQ(0, composed(c.screenX - 1, 60)) << c.offset;
		EXPECT_EQ(backdrop(939, 319), composed(c.screenX + 39, 79)) << c.offset;
	}
	// A region moved by its flags to x 20000 is hidden.
	e->_flagsTable[400] = 20000;
	e->_flagsTable[401] = 20000;
	e->addRoomArea(0, 400);
	memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
	e->redrawBackgroundRegions();
	for (int x = 0; x < Touche::kScreenWidth; x += 7)
		ASSERT_EQ(0, composed(x, 60));
}

TEST_F(ToucheRoomTest, UpdatingAnAreaPastesItIntoTheBackdropAndLogsIt) {
	loadRoomTables({ { { 10, 10, 20, 20 }, 700, 100, 5, 0, 0, 0 } }, {});
	const byte source = backdrop(700, 100), sourceEnd = backdrop(719, 119);
	ASSERT_NE(source, backdrop(10, 10));
	memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
	e->updateRoomAreas(5, 0);
	EXPECT_EQ(source, backdrop(10, 10));
	EXPECT_EQ(sourceEnd, backdrop(29, 29));
	EXPECT_EQ(0, composed(10, 10)) << "mode 0 does not draw";
	e->updateRoomAreas(5, 1);
	EXPECT_EQ(source, composed(10, 10));
	// The log holds 198 ids; the 199th goes to entry 1 again.
	e->clearRoomAreaUpdateLog();
	for (int i = 1; i <= 198; ++i)
		e->updateRoomAreas(i, 0);
	EXPECT_EQ(199, e->_roomAreaUpdateLog[0]) << "a full log still names all 198 entries";
	e->updateRoomAreas(199, 0);
	EXPECT_EQ(199, e->_roomAreaUpdateLog[1]);
	EXPECT_EQ(2, e->_roomAreaUpdateLog[2]);
	EXPECT_EQ(198, e->_roomAreaUpdateLog[198]);
	EXPECT_EQ(2, e->_roomAreaUpdateLog[0]);
	// Mode -1 replays without logging.
	e->updateRoomAreas(42, -1);
	EXPECT_EQ(2, e->_roomAreaUpdateLog[0]);
}

TEST_F(ToucheRoomTest, AnimatedAreaGroupsDrawOneFrameEachCycle) {
	// Each area copies a source column of its own to x = 10 * index.
	auto area = [](int index, int id, int state, int frameCount) {
		return Program::Area{ { 10 * index, 5, 4, 4 }, 100 + 50 * index, 200, id, state, frameCount, 0 };
	};
	loadRoomTables({
		area(0, 7, 1, 2), area(1, 7, 0, 0),  // two frames, drawn in turn
		area(2, 8, 3, 1), area(3, 8, 0, 0),  // one frame and the entry after it skipped
		area(4, 9, 2, 1),                    // a state without a rule: passed over
		area(5, 10, 1, 1),
		area(6, 0, 1, 1),                    // id 0 ends the scan
	}, {});
	auto drawn = [&](int index) { return composed(10 * index, 5) == backdrop(100 + 50 * index, 200); };
	for (int cycle = 0; cycle < 3; ++cycle) {
		memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
		e->updateRoomRegions();
		EXPECT_EQ(cycle % 2 == 0, drawn(0)) << cycle;
		EXPECT_EQ(cycle % 2 == 1, drawn(1)) << cycle;
		EXPECT_TRUE(drawn(2)) << cycle;
		EXPECT_FALSE(drawn(3)) << cycle;
		EXPECT_FALSE(drawn(4)) << cycle;
		EXPECT_TRUE(drawn(5)) << cycle;
		EXPECT_FALSE(drawn(6)) << cycle;
	}
	// Flag 269 freezes them.
	e->_flagsTable[Touche::kFlagFreezeRegions] = 1;
	memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
	e->updateRoomRegions();
	EXPECT_FALSE(drawn(5));
}

TEST_F(ToucheRoomTest, AState3GroupWithoutFramesStepsOnToTheVeryNextArea) {
	// A group of state 3 moves the scan on by its frame count plus one, so
	// with no frames the area right after it is scanned next.
	auto area = [](int index, int id, int state, int frameCount) {
		return Program::Area{ { 10 * index, 5, 4, 4 }, 100 + 50 * index, 200, id, state, frameCount, 0 };
	};
	loadRoomTables({ area(0, 7, 3, 0), area(1, 8, 1, 1), area(2, 9, 1, 1) }, {});
	auto drawn = [&](int index) { return composed(10 * index, 5) == backdrop(100 + 50 * index, 200); };
	memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
	e->updateRoomRegions();
	EXPECT_TRUE(drawn(0));
	EXPECT_TRUE(drawn(1)) << "the area after a frameless state 3 group was skipped";
	EXPECT_TRUE(drawn(2));
}

TEST_F(ToucheRoomTest, AnAreaOrRegionPastItsTableWarnsWithTheArrayAssertion) {
	// One area (an animated group whose frame points one past the table)
	// and one background region.
	loadRoomTables({ { { 10, 5, 4, 4 }, 100, 200, 7, 1, 2, 1 } }, { { { 20, 5, 4, 4 }, 300, 200, 0, 0, 1, 1 } });
	e->_flagsTable[400] = 50;
	e->_flagsTable[401] = 60;
	struct Case {
		const char *what;
		std::function<void()> act;
	} cases[] = {
		{ "an area index past the table", [&] { e->redrawRoomRegion(1, true); } },
		{ "a negative area index", [&] { e->redrawRoomRegion(-1, false); } },
		{ "an animated frame past the table", [&] { e->updateRoomRegions(); } },
		{ "a background index past the table", [&] { e->addRoomArea(1, 400); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		expectWarning(c.act, "Assertion failed idx >= 0 && idx < _size (");
	}
	// The records that exist are left as they were.
	EXPECT_EQ(20, e->_programBackgroundsTable[0].area.r.left);
}

TEST_F(ToucheRoomTest, PaletteFadesStepThroughTheirLevelsAndKeepTheTopColours) {
	// Colour 100 of the fixture's palette has red 100.
	auto level = [](int l) { return 100 * l >> 8; };
	Script in;
	in.op(kOpStartPaletteFadeIn, { 64 }).op(kOpStopScript);
	rig.runStartScript(in.code());
	std::vector<int> reds;
	sys().setPalette((const byte *)"\x11\x11\x11\x00", 255, 1);
	for (int i = 0; i < 7; ++i) {
		e->stepPaletteFade();
		reds.push_back(red(100));
	}
	EXPECT_EQ((std::vector<int>{ level(0), level(64), level(128), level(192), level(255), level(255), level(255) }), reds);
	EXPECT_EQ(0, e->_flagsTable[Touche::kFlagFadeStep]);
	EXPECT_EQ(0x11, red(255)) << "colour 255 is never faded";

	Script out;
	out.op(kOpStartPaletteFadeOut, { 128 }).op(kOpStopScript);
	rig.runStartScript(out.code());
	reds.clear();
	for (int i = 0; i < 4; ++i) {
		e->stepPaletteFade();
		reds.push_back(red(100));
	}
	EXPECT_EQ((std::vector<int>{ level(255), level(127), 0, 0 }), reds);

	// The blocking fade to black takes 128 steps of 10 ms and leaves the
	// colours from 240 up alone.
	e->applyRoomPalette();
	const uint32 before = sys().getMillis();
	Script black;
	black.op(kOpFadePalette, { 1 }).op(kOpStopScript);
	rig.runStartScript(black.code());
	EXPECT_EQ(0, red(100));
	EXPECT_EQ(0, red(239));
	EXPECT_EQ(240, red(240));
	EXPECT_EQ(before + 128 * 10, sys().getMillis());
}

TEST_F(ToucheRoomTest, FlickerAndAmbientSoundsComeBackAfterTheirDelays) {
	e->applyRoomPalette();
	e->_flagsTable[Touche::kFlagFlickerLevel] = 128;
	e->_flagsTable[Touche::kFlagFlickerExtraLevel] = 1;
	e->_flagsTable[Touche::kFlagFlickerDelay] = 2;
	e->_flagsTable[Touche::kFlagFlickerExtraDelay] = 1;
	e->_flickerCounter = 0;
	std::vector<int> reds;
	for (int i = 0; i < 4; ++i) {
		e->flickerRoomPalette();
		reds.push_back(red(100));
		e->applyRoomPalette();
	}
	EXPECT_EQ((std::vector<int>{ 50, 100, 100, 50 }), reds);
	EXPECT_EQ(240, red(240));

	Audio::Mixer *mixer = sys().getMixer();
	e->_flagsTable[Touche::kFlagAmbientCount] = 1;
	e->_flagsTable[Touche::kFlagAmbientSounds] = 1;
	e->_flagsTable[Touche::kFlagAmbientDelay] = 2;
	e->_flagsTable[Touche::kFlagAmbientExtraDelay] = 1;
	e->_ambientSoundCounter = 0;
	std::vector<bool> playing;
	for (int i = 0; i < 4; ++i) {
		e->playAmbientSound();
		playing.push_back(mixer->isSoundHandleActive(e->_soundHandle));
		mixer->stopHandle(e->_soundHandle);
	}
	EXPECT_EQ((std::vector<bool>{ true, false, false, true }), playing);

	// A sound queued with a delay of 2 starts at the third cycle.
	Script s;
	s.op(kOpStartSound, { 1, 2 }).op(kOpStopScript);
	rig.runStartScript(s.code());
	playing.clear();
	for (int i = 0; i < 3; ++i) {
		e->startQueuedSound();
		playing.push_back(mixer->isSoundHandleActive(e->_soundHandle));
	}
	EXPECT_EQ((std::vector<bool>{ false, false, true }), playing);
	mixer->stopHandle(e->_soundHandle);
}

TEST_F(ToucheRoomTest, AFlyingIconTrailsFromThePlayerTowardsAPointAndGoes) {
	Touche::KeyChar &player = e->_keyCharsTable[0];
	player.xPos = 300;
	player.yPos = 300;
	e->_flagsTable[Touche::kFlagScrollY] = 48;
	// Icon 3 flies from 50 pixels above the player to walk point 2
	// (700, 300) after 3 cycles.
	Script s;
	s.op(kOpFetchWord, { 3 }).op(104, { 0, -2 }).op(kOpStopScript);
	rig.runStartScript(s.code());
	const Image icon = fixtureIconImage(3);
	const byte iconPixel = icon.pixels[5 * icon.width + 5] + 192;
	int drawnAt = -1, goneAt = -1;
	for (int cycle = 1; cycle <= 14; ++cycle) {
		memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
		e->updateFlyingIcons();
		if (drawnAt < 0 && composed(321 + 5, 187 + 5) != 0) {
			drawnAt = cycle;
			// The first step: (300 + 50, 202 + 6); the icon at the front,
			// five silhouettes behind it, the first in colour 207.
			EXPECT_EQ(iconPixel, composed(321 + 5, 187 + 5));
			EXPECT_EQ(207, composed(241 + 5, 177 + 5));
			EXPECT_EQ(0, composed(241 + 5 - 16, 177 + 5));
		}
		if (goneAt < 0 && e->_flyingIcons[0].num == 0)
			goneAt = cycle;
	}
	EXPECT_EQ(4, drawnAt);
	EXPECT_EQ(12, goneAt) << "drawn in 8 cycles, gone in the one after";
}

TEST_F(ToucheRoomTest, AScrollPositionOutsideTheBackdropIsClampedWithAWarning) {
	// The 1280 x 400 backdrop under the 640 x 352 view: x 0..640, y 0..48.
	struct Case { int x, y, clampedX, clampedY; } cases[] = {
		{ -5, 0, 0, 0 }, { 700, 10, 640, 10 }, { 100, 300, 100, 48 }, { 0, -1, 0, 0 },
	};
	for (const Case &c : cases) {
		e->_flagsTable[Touche::kFlagScrollX] = c.x;
		e->_flagsTable[Touche::kFlagScrollY] = c.y;
		expectWarning([&] { e->copyRoomToOffscreen(); }, "Invalid room_");
		EXPECT_EQ(c.clampedX, e->_flagsTable[Touche::kFlagScrollX]) << c.x;
		EXPECT_EQ(c.clampedY, e->_flagsTable[Touche::kFlagScrollY]) << c.y;
		EXPECT_EQ(backdrop(c.clampedX, c.clampedY), composed(0, 0));
		EXPECT_EQ(backdrop(c.clampedX + 639, c.clampedY + 351), composed(639, 351));
	}
	e->_flagsTable[Touche::kFlagScrollX] = 640;
	e->_flagsTable[Touche::kFlagScrollY] = 48;
	expectWarning([&] { e->copyRoomToOffscreen(); }, "");
}

TEST_F(ToucheRoomTest, AnInvalidScrollPositionIsReportedInTheRoomCopysOwnWords) {
	// The whole message is the room copy's own: offset, view size and
	// backdrop size, and nothing after them.
	struct Case { int x, y; const char *message; } cases[] = {
		{ 700, 0, "WARNING: Invalid room_x_offset = 700 (w=640, room_w=1280)!\n" },
		{ -5, 0, "WARNING: Invalid room_x_offset = -5 (w=640, room_w=1280)!\n" },
		{ 0, 300, "WARNING: Invalid room_y_offset = 300 (h=352, room_h=400)!\n" },
	};
	for (const Case &c : cases) {
		e->_flagsTable[Touche::kFlagScrollX] = c.x;
		e->_flagsTable[Touche::kFlagScrollY] = c.y;
		expectWarning([&] { e->copyRoomToOffscreen(); }, c.message);
	}
}

TEST_F(ToucheRoomTest, ACharacterOutsideTheFontIsSkippedWithAWarning) {
	Touche::initFont(Common::EN_ANY);
	EXPECT_EQ(Touche::getStringWidth("AB"), Touche::getStringWidth("A\xC8" "B"));
	std::vector<byte> plain(Touche::kScreenWidth * 20, 0), odd(Touche::kScreenWidth * 20, 0);
	Touche::drawString(plain.data(), Touche::kScreenWidth, 7, 10, 2, "AB");
	expectWarning([&] { Touche::drawString(odd.data(), Touche::kScreenWidth, 7, 10, 2, "A\xC8" "B"); }, "Assertion failed chr >= 32 && chr < 32 + _fontSize (");
	EXPECT_TRUE(plain == odd);
}

TEST_F(ToucheRoomTest, SequenceReadsPastTheDataGiveZero) {
	// A saved step index below 0 takes the step's offset round to the top
	// of the 32-bit range.
	const int slot = 0;
	EXPECT_NE(0, e->readSequenceWord(slot, 0));
	for (uint32 offset : { (uint32)Touche::kSequenceDataSize - 1, (uint32)Touche::kSequenceDataSize, 0xFFFFFFFEu, 0xFFFFFFFFu })
		EXPECT_EQ(0, e->readSequenceWord(slot, offset)) << offset;
	Touche::KeyChar &player = e->_keyCharsTable[0];
	player.stepIndex = -4;
	for (int i = 0; i < Touche::NUM_KEYCHARS; ++i)
		e->waitForKeyCharPosition(i);
}

TEST_F(ToucheRoomTest, AFlyingIconAtItsTargetStaysInPlaceIsClippedAtTheScreenAndAFifthIsDropped) {
	Touche::KeyChar &player = e->_keyCharsTable[0];
	player.xPos = 300;
	player.yPos = 440;
	e->clearFlyingIcons();
	// Aimed at the player itself: no move. 50 pixels above its feet is
	// y 390, so the icon reaches past the screen's bottom, over the panel.
	e->launchFlyingIcon(3, 0, 0, 0);
	EXPECT_EQ(0, e->_flyingIcons[0].dx);
	EXPECT_EQ(0, e->_flyingIcons[0].dy);
	const Image icon = fixtureIconImage(3);
	const byte iconPixel = icon.pixels[5 * icon.width + 5] + 192;
	int drawn = 0;
	for (int cycle = 0; cycle < 10; ++cycle) {
		memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
		e->updateFlyingIcons();
		if (composed(271 + 5, 369 + 5) != 0) {
			++drawn;
			EXPECT_EQ(iconPixel, composed(271 + 5, 369 + 5)) << "the icon lies on top of its silhouettes";
			EXPECT_EQ(0, composed(270, 374));
		}
	}
	EXPECT_EQ(8, drawn);
	EXPECT_EQ(0, e->_flyingIcons[0].num);

	// Four in flight: a fifth is not taken.
	for (int i = 0; i < 5; ++i)
		e->launchFlyingIcon(3 + i, 0, 0, 2);
	for (int i = 0; i < Touche::NUM_FLYING_ICONS; ++i)
		EXPECT_EQ(3 + i, e->_flyingIcons[i].num) << i;
	e->clearFlyingIcons();
}

TEST_F(ToucheRoomTest, MusicAndSoundRequestsWaitForTheNextCycle) {
	// A request for the music that plays stays pending; another replaces it.
	e->_playingMusicNum = kFixtureSong;
	e->_requestedMusicNum = kFixtureSong;
	e->startRequestedMusic();
	EXPECT_EQ(kFixtureSong, e->_requestedMusicNum);
	e->_playingMusicNum = 5;
	e->startRequestedMusic();
	EXPECT_EQ(kFixtureSong, e->_playingMusicNum);
	EXPECT_EQ(0, e->_requestedMusicNum);
	// A second sound request before the first plays replaces it: delay 0
	// plays in the next cycle.
	Audio::Mixer *mixer = sys().getMixer();
	mixer->stopHandle(e->_soundHandle);
	Script s;
	s.op(kOpStartSound, { 1, 9 }).op(kOpStartSound, { 1, 0 }).op(kOpStopScript);
	rig.runStartScript(s.code());
	EXPECT_EQ(0, e->_queuedSoundDelay);
	e->startQueuedSound();
	EXPECT_TRUE(mixer->isSoundHandleActive(e->_soundHandle));
	EXPECT_EQ(0, e->_queuedSoundNum);
	mixer->stopHandle(e->_soundHandle);
}

TEST_F(ToucheRoomTest, TheHeldObjectGoesBackToItsInventoryAndMoneyOnlyResetsTheCursor) {
	struct Case { int held, keyChar, inventory; bool returned; } cases[] = {
		{ 1, 0, 0, false },
		{ 12, 0, 0, true },
		{ 13, 2, 1, true },
	};
	for (const Case &c : cases) {
		for (int inv = 0; inv < 2; ++inv)
			for (int i = 0; i < e->_inventories[inv].capacity; ++i)
				e->_inventories[inv].items[i] = 0;
		e->setCursor(c.held);
		ASSERT_EQ(c.held, e->_cursorObject);
		e->setDefaultCursor(c.keyChar);
		EXPECT_EQ(0, e->_cursorObject) << c.held;
		EXPECT_EQ(c.returned ? c.held : 0, e->_inventories[c.inventory].items[0]) << c.held;
	}
	// Nothing held: nothing happens.
	e->setDefaultCursor(0);
	EXPECT_EQ(0, e->_inventories[0].items[0]);
}

TEST_F(ToucheRoomTest, HitBoxesLockByTheirItemAndShownTextsAreCleared) {
	Program p = fixtureProgram(90);
	Program::HitBox box = p.hitBoxes[0];
	p.hitBoxes.push_back(box);
	box.item = kFixtureThingItem + 1;
	p.hitBoxes.push_back(box);
	rig.loadProgram(programBytes(p));
	ASSERT_EQ(3u, e->_programHitBoxesTable.size());
	const int16 top = e->_programHitBoxesTable[0].rects[0].top;
	e->setHitBoxLock(kFixtureThingItem, true);
	EXPECT_EQ(top | 0x4000, e->_programHitBoxesTable[0].rects[0].top);
	EXPECT_EQ(top | 0x4000, e->_programHitBoxesTable[1].rects[0].top);
	EXPECT_EQ(top, e->_programHitBoxesTable[2].rects[0].top);
	e->setHitBoxLock(kFixtureThingItem, false);
	EXPECT_EQ(top, e->_programHitBoxesTable[0].rects[0].top);
	// A shown hover text loses its mark and its rectangle is redrawn.
	Touche::ProgramHitBoxRecord &shown = e->_programHitBoxesTable[2];
	shown.state |= 0x8000;
	shown.rects[1] = rect(100, 100, 160, 116);
	e->_fullScreenRedraw = 0;
	e->resetDirtyRects();
	e->hideHitBoxTexts();
	EXPECT_EQ(0, shown.state & 0x8000);
	ASSERT_EQ(1, e->_dirtyRectCount);
	EXPECT_EQ(100, e->_dirtyRects[0].left);
	EXPECT_EQ(116, e->_dirtyRects[0].bottom);
}

TEST(ToucheRooms, TwoRoomChangesAndFlag115HoldThePaletteBlack) {
	FixtureGame game = fixtureGame();
	const Bytes room = game.data.resources[{ Touche::kResRoom, 1 }];
	for (int num : { 2, 34, 56 })
		game.data.resources[{ Touche::kResRoom, num }] = room;
	Rig rig(&toucheTestSystem(), &game);
	Touche::ToucheEngine *e = rig.engine.get();
	TestSystem &sys = *rig.system;
	struct Case { int episode, from, to, flag115; bool black; } cases[] = {
		{ 27, 56, 34, 0, true },
		{ 100, 2, 1, 0, true },
		{ 27, 2, 34, 0, false },
		{ 100, 56, 34, 0, false },
		{ 90, 56, 34, 0, false },
		{ 90, 2, 1, 1, true },
	};
	for (const Case &c : cases) {
		e->_episodeNum = c.episode;
		e->_flagsTable[Touche::kFlagHeldRoomPalette] = 0;
		e->res_loadRoom(c.from);
		e->_flagsTable[Touche::kFlagHeldRoomPalette] = c.flag115;
		sys.setPalette((const byte *)"\x11\x11\x11\x00", 255, 1);
		e->res_loadRoom(c.to);
		EXPECT_EQ(c.to, e->_roomNum);
		// Colour 100 of the fixture's palette has red 100; colour 255 is
		// left as it was when the palette is held black.
		EXPECT_EQ(c.black ? 0 : 100, sys.palette()[100 * 4]) << c.episode << ": " << c.from << " to " << c.to;
		EXPECT_EQ(c.black ? 0x11 : e->_roomPalette[255 * 4], sys.palette()[255 * 4]) << c.episode << ": " << c.from << " to " << c.to;
		EXPECT_EQ(100, e->_roomPalette[100 * 4]);
	}
	e->_flagsTable[Touche::kFlagHeldRoomPalette] = 0;
}

// A data file whose header gives a backdrop smaller than the screen gets a
// backdrop buffer of that size only. The room copy at any scroll position,
// the status line, sprites and areas pasted on the backdrop, the game's own
// cycles and a save and restore read and write no more of it than the
// backdrop holds (the sanitized build stops on an access past it).
TEST(ToucheRooms, ABackdropSmallerThanTheScreenIsUsedOnlyWithinItsBuffer) {
	const FixtureGame small = smallFixtureGame();
	Rig rig(&toucheTestSystem(), &small);
	Touche::ToucheEngine *e = rig.engine.get();
	ASSERT_EQ(32u * 16u, e->_backdropBufferSize);
	e->res_loadBackdrop(0);
	ASSERT_EQ(32, e->_backdropWidth);
	ASSERT_EQ(16, e->_backdropHeight);
	const byte corner = e->_backdropPixels[15 * 32 + 31];

	struct Case { int x, y; const char *warning; } cases[] = {
		{ 0, 0, "" }, { 5, 0, "Invalid room_x_offset" }, { 0, 3, "Invalid room_y_offset" },
		{ -1, -1, "Invalid room_" }, { 700, 500, "Invalid room_" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
		e->_flagsTable[Touche::kFlagScrollX] = c.x;
		e->_flagsTable[Touche::kFlagScrollY] = c.y;
		memset(e->_composeBuffer, 7, Touche::kScreenWidth * Touche::kScreenHeight);
		expectWarning([&] { e->copyRoomToOffscreen(); }, c.warning);
		EXPECT_EQ(0, e->_flagsTable[Touche::kFlagScrollX]);
		EXPECT_EQ(0, e->_flagsTable[Touche::kFlagScrollY]);
		// The backdrop where it reaches, black beside and below it.
		EXPECT_EQ(corner, e->_composeBuffer[15 * Touche::kScreenWidth + 31]);
		EXPECT_EQ(0, e->_composeBuffer[15 * Touche::kScreenWidth + 32]);
		EXPECT_EQ(0, e->_composeBuffer[16 * Touche::kScreenWidth]);
		e->clearStatusLine();
		EXPECT_EQ(0, e->_composeBuffer[0]);
	}

	// Pasted on the backdrop past its corner and copied from it: cut to it.
	e->res_loadSprite(0, 0);
	expectWarning([&] { e->drawSpriteOnBackdrop(0, 28, 12); }, "");
	Touche::Area area;
	area.r = rect(24, 8, 40, 24);
	area.sourceX = 0;
	area.sourceY = 0;
	EXPECT_TRUE(e->copyBackdropArea(area, area.r, true, false));
	EXPECT_EQ(e->_backdropPixels[0], e->_backdropPixels[8 * 32 + 24]);

	testing::internal::CaptureStderr();
	for (int i = 0; i < 5; ++i)
		e->runCycle();
	const Bytes save = savedGameBytes(rig, 1, "small");
	testing::internal::GetCapturedStderr();
	rig.saves->writeFile(std::string(e->makeGameStateFileName(2, false).c_str()), save);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(e->restoreGameState(2));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(32, e->_backdropWidth);
	EXPECT_EQ(16, e->_backdropHeight);
}

TEST_F(ToucheRoomTest, FlyingIconsAndBackdropSpritesOutsideTheirTablesWarnWithTheAssertions) {
	const int points = (int)e->_programPointsTable.size();
	struct Case {
		const char *what;
		std::function<void()> call;
		const char *warning;
	} cases[] = {
		{ "an icon aimed past the points", [&] { e->launchFlyingIcon(3, -points, 0, 3); },
			"Assertion failed (uint)posNum < _programPointsTable.size() (" },
		{ "an icon aimed at key character 32", [&] { e->launchFlyingIcon(3, 32, 0, 3); }, "Assertion failed posNum < NUM_KEYCHARS (" },
		{ "an icon thrown by key character 32", [&] { e->launchFlyingIcon(3, 0, 32, 3); },
			"Assertion failed keyChar >= 0 && keyChar < NUM_KEYCHARS (" },
		{ "sprite slot 7 on the backdrop", [&] { e->drawSpriteOnBackdrop(7, 0, 0); }, "Assertion failed num >= 0 && num < NUM_SPRITES (" },
		{ "sprite slot -1 on the backdrop", [&] { e->drawSpriteOnBackdrop(-1, 0, 0); }, "Assertion failed num >= 0 && num < NUM_SPRITES (" },
		// A flicker step whose random brightness range is 0.
		{ "a flicker with no brightness range",
			[&] {
				e->_flickerCounter = 0;
				e->_flagsTable[Touche::kFlagFlickerLevel] = 128;
				e->_flagsTable[Touche::kFlagFlickerExtraLevel] = 0;
				e->_flagsTable[Touche::kFlagFlickerDelay] = 1;
				e->_flagsTable[Touche::kFlagFlickerExtraDelay] = 1;
				e->flickerRoomPalette();
			},
			"Assertion failed max > 0 (" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		expectWarning(c.call, c.warning);
	}
}

// An icon rectangle that is turned round (a width below 0, or a right edge
// past the 16-bit range of the coordinates) draws nothing and says so with
// the rectangle's own assertion.
TEST_F(ToucheRoomTest, AnIconRectangleTurnedRoundWarnsWithTheRectanglesAssertionAndDrawsNothing) {
	memset(e->_objectData, 9, Touche::kIconWidth * Touche::kIconHeight);
	struct Case {
		const char *what;
		int x, y, w, h;
	} cases[] = {
		{ "a width below 0", 10, 10, -5, 42 },
		{ "a height below 0", 10, 10, 58, -1 },
		{ "a right edge past 32767", 32740, 10, 58, 42 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::vector<byte> before(e->_composeBuffer, e->_composeBuffer + Touche::kScreenWidth * Touche::kScreenHeight);
		expectWarning([&] { e->blitIconClipped(c.x, c.y, c.w, c.h, e->_objectData, 0, 0, 207); }, "Assertion failed isValidRect() (");
		EXPECT_TRUE(std::equal(before.begin(), before.end(), e->_composeBuffer));
	}
}

} // End of anonymous namespace
