#include "engines/queen/graphics.h"

#include "test/engines/queen/scene_game.h"
#include "test/engines/queen/world_rig.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Queen::AnimStep;
using Queen::Bob;
using QueenWorld::WorldRig;
using QueenWorld::WorldTables;

WorldTables oneEmptyRoom() {
	WorldTables t;
	t.roomEnds = { 0 };
	return t;
}

std::vector<byte> solid(int w, int h, byte c) {
	return std::vector<byte>(w * h, c);
}

TEST(QueenBob, MovesAlongTheMajorAxisAtItsSpeed) {
	Bob b;
	b.clear();
	b.setPosition(0, 0);
	b.move(10, 4, 3);
	// The first step is taken at once; each later call is one more.
	EXPECT_EQ(1, b.x);
	EXPECT_EQ(0, b.y);
	std::vector<std::pair<int, int>> path;
	while (b.moving) {
		b.stepTowardsTarget();
		path.push_back({ b.x, b.y });
	}
	EXPECT_EQ(10, b.x);
	EXPECT_EQ(4, b.y);
	// y rises four times over ten x steps, never two in one step.
	int rises = 0;
	int prevY = 0;
	for (auto &p : path) {
		EXPECT_LE(p.second - prevY, 1);
		rises += p.second - prevY;
		prevY = p.second;
	}
	EXPECT_EQ(4, rises);
	EXPECT_EQ(3, b.speed);

	// Moving to where it stands stops at once; a speed below 1 becomes 1.
	b.move(10, 4, 0);
	EXPECT_FALSE(b.moving);
	EXPECT_EQ(1, b.speed);

	// A y-major move ends with x set to the target.
	b.setPosition(5, 5);
	b.move(6, -5, 1);
	while (b.moving)
		b.stepTowardsTarget();
	EXPECT_EQ(6, b.x);
	EXPECT_EQ(-5, b.y);
}

TEST(QueenBob, ScaledSpeedHalvesOnTheMinorAxisAndNeverStops) {
	struct Case {
		bool xmajor;
		uint16 scale;
		int16 walk, speed;
	} cases[] = {
		{ true, 100, 6, 6 }, { false, 100, 6, 3 }, { true, 50, 6, 3 }, { false, 10, 6, 1 }, { true, 0, 6, 1 },
	};
	for (const Case &c : cases) {
		Bob b;
		b.clear();
		b.xmajor = c.xmajor;
		b.scale = c.scale;
		b.scaledSpeed(c.walk);
		EXPECT_EQ(c.speed, b.speed) << c.xmajor << " " << c.scale;
	}
}

TEST(QueenBob, FrameRangesLoopOrRebound) {
	struct Case {
		bool rebound;
		std::vector<int> frames;
	} cases[] = {
		{ false, { 11, 12, 10, 11, 12, 10 } },
		{ true, { 11, 12, 11, 10, 11, 12 } },
	};
	for (const Case &c : cases) {
		Bob b;
		b.clear();
		b.startFrameRange(10, 12, 1, c.rebound, true);
		EXPECT_TRUE(b.xflip);
		EXPECT_EQ(10, b.frameNum);
		std::vector<int> seen;
		for (size_t i = 0; i < c.frames.size(); ++i) {
			b.advanceFrame();
			seen.push_back(b.frameNum);
		}
		EXPECT_EQ(c.frames, seen) << c.rebound;
	}

	// At speed 2 each frame shows for two updates.
	Bob slow;
	slow.clear();
	slow.startFrameRange(1, 2, 2, false, false);
	slow.advanceFrame();
	EXPECT_EQ(1, slow.frameNum);
	slow.advanceFrame();
	EXPECT_EQ(2, slow.frameNum);
}

TEST(QueenGraphics, StepListsRestartAndSoundFramesShowTheirFrame) {
	WorldRig rig(oneEmptyRoom());
	Queen::Graphics *g = rig.graphics();
	const AnimStep steps[] = { { 40, 4 }, { 541, 8 }, { 42, 4 }, { 0, 0 } };
	g->startCutawayFrames(3, true, steps, 4);
	Bob *b = g->bob(3);
	EXPECT_TRUE(b->xflip);
	EXPECT_EQ(40, b->frameNum);
	std::vector<int> seen;
	for (int i = 0; i < 6; ++i) {
		g->sortBobs();
		seen.push_back(b->frameNum);
	}
	// Speeds are quarter frames: 8 lasts two updates; past the end the list
	// starts again.
	EXPECT_EQ((std::vector<int>{ 41, 41, 42, 40, 41, 41 }), seen);
	EXPECT_DEATH(g->startCutawayFrames(21, false, steps, 1), "Assertion failed bobNum < 21 && frameCount < 30");
	EXPECT_DEATH(g->bob(64), "index < MAX_BOBS_NUMBER");
}

TEST(QueenGraphics, BobsAreSortedByDepthAndLowerOnesDrawnOnTop) {
	WorldRig rig(oneEmptyRoom());
	Queen::Graphics *g = rig.graphics();
	rig.setFrame(40, 4, 4, 0, 0, solid(4, 4, 7));
	rig.setFrame(41, 4, 4, 0, 0, solid(4, 4, 8));
	rig.setFrame(42, 4, 4, 0, 0, solid(4, 4, 9));
	struct Setup {
		int bob, x, y, frame;
	} bobs[] = { { 10, 10, 30, 40 }, { 4, 12, 32, 41 }, { 20, 14, 30, 42 } };
	for (const Setup &s : bobs) {
		g->bob(s.bob)->setPosition(s.x, s.y);
		g->bob(s.bob)->frameNum = s.frame;
	}
	g->sortBobs();
	ASSERT_EQ(3, g->drawListCount());
	// Equal depth keeps the bob numbers' order; the lowest bob comes last.
	EXPECT_EQ(g->bob(10), g->drawListEntry(0));
	EXPECT_EQ(g->bob(20), g->drawListEntry(1));
	EXPECT_EQ(g->bob(4), g->drawListEntry(2));

	rig.clearScreen();
	g->drawBobs();
	EXPECT_EQ(7, rig.pixel(10, 30));
	EXPECT_EQ(9, rig.pixel(14, 30));
	EXPECT_EQ(8, rig.pixel(13, 32));  // bob 4 lies lowest and covers both
	EXPECT_EQ(8, rig.pixel(14, 33));
	EXPECT_EQ(0, rig.pixel(18, 30));
}

TEST(QueenGraphics, BobsDrawAtTheirHotspotMirroredScaledAndClipped) {
	WorldRig rig(oneEmptyRoom());
	Queen::Graphics *g = rig.graphics();
	// 33 x 21 frame: column i has colour 1 + i % 3 except column 0, colour 20,
	// with a transparent pixel at (1, 0); hotspot (3, 21).
	std::vector<byte> px(33 * 21);
	for (int y = 0; y < 21; ++y)
		for (int x = 0; x < 33; ++x)
			px[y * 33 + x] = x == 0 ? 20 : 1 + x % 3;
	px[1] = 0;
	rig.setFrame(50, 33, 21, 3, 21, px);
	rig.display()->fullscreen(false);

	struct Case {
		const char *what;
		int16 x, y;
		bool xflip;
		uint16 scale;
		int ext[4];  // where column 0's colour lands
		int w, h;    // drawn size, all colours
	} cases[] = {
		{ "plain", 100, 60, false, 100, { 97, 39, 97, 59 }, 33, 21 },
		// Mirrored: the hotspot is measured from the right edge.
		{ "mirrored", 100, 60, true, 100, { 102, 39, 102, 59 }, 33, 21 },
		{ "half", 100, 60, false, 50, { 99, 50, 99, 60 }, 17, 11 },
		{ "off the left edge", 1, 60, false, 100, { -1, -1, -1, -1 }, 31, 21 },
		// The panel rows cut the room picture at row 149.
		{ "into the panel", 100, 160, false, 100, { 97, 139, 97, 149 }, 33, 11 },
	};
	for (const Case &c : cases) {
		Bob *b = g->bob(1);
		b->clear();
		b->setPosition(c.x, c.y);
		b->frameNum = 50;
		b->xflip = c.xflip;
		b->scale = c.scale;
		g->sortBobs();
		rig.clearScreen();
		g->drawBobs();
		int ext[4];
		rig.extent(20, ext);
		EXPECT_EQ(std::vector<int>(c.ext, c.ext + 4), std::vector<int>(ext, ext + 4)) << c.what;
		int all[4] = { 320, 200, -1, -1 };
		for (int y = 0; y < 200; ++y)
			for (int x = 0; x < 320; ++x)
				if (rig.pixel(x, y)) {
					all[0] = std::min(all[0], x);
					all[1] = std::min(all[1], y);
					all[2] = std::max(all[2], x);
					all[3] = std::max(all[3], y);
				}
		EXPECT_EQ(c.w, all[2] - all[0] + 1) << c.what;
		EXPECT_EQ(c.h, all[3] - all[1] + 1) << c.what;
	}
	// A scale too small to leave a pixel draws nothing, even right after
	// another bob was drawn scaled.
	Bob *b = g->bob(1);
	for (uint16 scale : { 50, 1 }) {
		b->clear();
		b->setPosition(100, 60);
		b->frameNum = 50;
		b->scale = scale;
		g->sortBobs();
		rig.clearScreen();
		g->drawBobs();
	}
	int shown[4];
	rig.extent(20, shown);
	EXPECT_EQ(-1, shown[0]);
	// The transparent pixel leaves the screen as it was.
	b->clear();
	b->setPosition(100, 60);
	b->frameNum = 50;
	g->sortBobs();
	rig.clearScreen();
	g->drawBobs();
	EXPECT_EQ(0, rig.pixel(98, 39));
	EXPECT_EQ(2, rig.pixel(98, 40));
}

TEST(QueenGraphics, OwnClipBoxesStayOnTheScreen) {
	WorldRig rig(oneEmptyRoom());
	Queen::Graphics *g = rig.graphics();
	rig.setFrame(60, 40, 40, 0, 0, solid(40, 40, 5));
	Bob *b = g->bob(2);
	b->setPosition(300, 180);
	b->frameNum = 60;
	// A box larger than the screen draws no further than its edge.
	b->box = { -50, -50, 1000, 1000 };
	g->sortBobs();
	rig.clearScreen();
	g->drawBobs();
	int ext[4];
	rig.extent(5, ext);
	EXPECT_EQ((std::vector<int>{ 300, 180, 319, 199 }), std::vector<int>(ext, ext + 4));

	b->box = { 305, 185, 309, 189 };
	rig.clearScreen();
	g->drawBobs();
	rig.extent(5, ext);
	EXPECT_EQ((std::vector<int>{ 305, 185, 309, 189 }), std::vector<int>(ext, ext + 4));

	// An empty frame slot draws nothing.
	b->frameNum = 61;
	rig.clearScreen();
	g->drawBobs();
	rig.extent(5, ext);
	EXPECT_EQ(-1, ext[0]);
}

TEST(QueenGraphics, AFrameIsTheRoomWithTheBobsOverIt) {
	WorldRig rig(oneEmptyRoom());
	Queen::Graphics *g = rig.graphics();
	memset(rig.display()->backdropBuffer(), 2, Queen::BACKDROP_W * Queen::BACKDROP_H);
	rig.setFrame(40, 2, 2, 0, 0, { 0, 9, 9, 9 });
	Bob *b = g->bob(7);
	b->setPosition(10, 10);
	b->move(20, 10, 4);
	b->frameNum = 40;
	g->cameraBob(-1);
	g->update(1);
	// The bob stepped 4 more pixels before it was drawn over the room.
	EXPECT_EQ(15, b->x);
	EXPECT_EQ(2, rig.pixel(15, 10));  // the frame's transparent corner
	EXPECT_EQ(9, rig.pixel(16, 10));
	EXPECT_EQ(9, rig.pixel(15, 11));
	EXPECT_EQ(2, rig.pixel(14, 10));
	EXPECT_EQ(2, rig.pixel(17, 10));
}

TEST(QueenGraphics, InventoryItemsStayInsideThePanel) {
	WorldRig rig(oneEmptyRoom());
	Queen::Graphics *g = rig.graphics();
	uint8 *panel = rig.display()->panelBuffer();
	rig.setFrame(90, 4, 4, 0, 0, solid(4, 4, 6));
	g->drawInventoryItem(90, 10, 10);
	EXPECT_EQ(6, panel[10 * Queen::GAME_SCREEN_WIDTH + 13]);
	// A frame that would reach past the panel is refused.
	g->drawInventoryItem(90, 318, 10);
	g->drawInventoryItem(90, 10, 48);
	EXPECT_EQ(0, panel[10 * Queen::GAME_SCREEN_WIDTH + 318]);
	EXPECT_EQ(0, panel[48 * Queen::GAME_SCREEN_WIDTH + 10]);
}

TEST(QueenGraphics, ScalingDownSamplesTheNearestPixel) {
	WorldRig rig(oneEmptyRoom());
	Queen::Graphics *g = rig.graphics();
	std::vector<byte> px(4 * 4);
	for (int i = 0; i < 16; ++i)
		px[i] = (byte)(i + 1);
	rig.setFrame(70, 4, 4, 0, 0, px);
	const Queen::BobFrame *src = rig.bankMan()->fetchFrame(70);
	const Queen::BobFrame *half = g->scaleFrameDown(src, 50);
	ASSERT_EQ(2, half->width);
	ASSERT_EQ(2, half->height);
	EXPECT_EQ((std::vector<byte>{ 1, 3, 9, 11 }), std::vector<byte>(half->data, half->data + 4));
	// 10 percent of 4 rounds to 0: the shrink frame keeps what it had.
	const Queen::BobFrame *none = g->scaleFrameDown(src, 10);
	EXPECT_EQ(2, none->width);
	EXPECT_EQ(2, none->height);
}

// Joe at (160, 120) showing a 20 x 30 frame with its hotspot at the bottom.
Bob *speakerInTheMiddle(WorldRig &rig) {
	rig.setFrame(80, 20, 30, 10, 30, solid(20, 30, 4));
	Bob *b = rig.graphics()->bob(0);
	b->setPosition(160, 120);
	b->frameNum = 80;
	return b;
}

TEST(QueenGraphics, SpeechIsCutIntoCentredLinesAboveTheSpeaker) {
	WorldRig rig(oneEmptyRoom());
	Queen::Graphics *g = rig.graphics();
	Queen::Display *d = rig.display();
	Bob *b = speakerInTheMiddle(rig);

	struct Case {
		const char *text;
		std::vector<const char *> lines;
	} cases[] = {
		{ "Hello", { "Hello." } },                 // a letter gets a full stop
		{ "Hello!", { "Hello!" } },
		{ "Room 42", { "Room 42" } },
		{ "This text is long enough for two lines", { "This text is long enough ", "for two lines." } },
	};
	for (const Case &c : cases) {
		d->eraseTextRows(0, 199);
		g->placeBobSpeech(b, c.text, 0, 0, 5, 0);
		const int firstY = 120 - (int)c.lines.size() * 9 - 30 - 16;
		for (size_t i = 0; i < c.lines.size(); ++i)
			EXPECT_STREQ(c.lines[i], d->textAt(firstY + 9 * i).c_str()) << c.text;
		EXPECT_EQ(5, d->textCurrentColor());
	}

	// Centred on the speaker; a narrower line is centred within the widest.
	d->eraseTextRows(0, 199);
	g->placeBobSpeech(b, "This text is long enough for two lines", 0, 0, 5, 0);
	const int w1 = d->textWidth("This text is long enough ");
	const int w2 = d->textWidth("for two lines.");
	EXPECT_EQ(160 - w1 / 2, d->textXAt(56));
	EXPECT_EQ(160 - w1 / 2 + (w1 - w2) / 2, d->textXAt(65));

	// Near the right edge the text is pulled onto the screen; above the top
	// it goes to row 0 (shown in row 1) beside the speaker.
	d->eraseTextRows(0, 199);
	b->setPosition(318, 120);
	g->placeBobSpeech(b, "Hello", 0, 0, 5, 0);
	EXPECT_EQ(316 - d->textWidth("Hello."), d->textXAt(120 - 9 - 30 - 16));
	d->eraseTextRows(0, 199);
	b->setPosition(100, 20);
	g->placeBobSpeech(b, "Hello", 0, 0, 5, 0);
	EXPECT_STREQ("Hello.", d->textAt(1).c_str());
	EXPECT_EQ(110, d->textXAt(1));

	// Narration: flags 2 centres on the screen at the given row.
	d->eraseTextRows(0, 199);
	g->placeBobSpeech(0, "Hi", 0, 50, 6, 2);
	EXPECT_EQ(160 - d->textWidth("Hi.") / 2, d->textXAt(50));

	// A text longer than the buffers is cut, not written past them.
	std::string longText(600, 'a');
	for (size_t i = 10; i < longText.size(); i += 11)
		longText[i] = ' ';
	d->eraseTextRows(0, 199);
	g->placeBobSpeech(0, longText.c_str(), 10, 10, 6, 1);
	EXPECT_FALSE(d->textAt(10).empty());
	g->placeBobSpeech(0, "", 10, 100, 6, 1);
	EXPECT_TRUE(d->textAt(100).empty());
}

TEST(QueenGraphics, HebrewSpeechIsCutFromItsEnd) {
	WorldRig rig(oneEmptyRoom(), {}, "CHM10");
	Queen::Display *d = rig.display();
	Bob *b = speakerInTheMiddle(rig);
	rig.graphics()->placeBobSpeech(b, "This text is long enough for two lines", 0, 0, 5, 0);
	// The end of the text comes first, its blank leading the line.
	const int firstY = 120 - 2 * 9 - 30 - 16;
	EXPECT_STREQ(" enough for two lines.", d->textAt(firstY).c_str());
	EXPECT_STREQ("This text is long", d->textAt(firstY + 9).c_str());
}

TEST(QueenGraphics, ThePanelsControlFramesGiveTheCursorAndTheArrows) {
	// Frame k of the control bank is 4 x 3 pixels of colour k.
	WorldRig rig(oneEmptyRoom(), { { "CONTROL.BBK", QueenWorld::solidBank(4, 4, 3) } });
	Queen::Graphics *g = rig.graphics();
	g->loadPanelFrames();
	EXPECT_FALSE(rig.bankMan()->isLoaded(17));
	// The arrows' frames stand 200 rows lower, as do their bobs.
	EXPECT_EQ(3, rig.bankMan()->fetchFrame(1)->yhotspot);
	EXPECT_EQ(203, rig.bankMan()->fetchFrame(3)->yhotspot);
	EXPECT_EQ(203, rig.bankMan()->fetchFrame(4)->yhotspot);
	EXPECT_EQ(nullptr, rig.bankMan()->fetchFrame(2)->data);

	g->buildPointer();
	const TestSystem::CursorState &cursor = QueenWorld::rigSystem().cursor();
	EXPECT_EQ(4u, cursor.w);
	EXPECT_EQ(3u, cursor.h);
	EXPECT_EQ(std::vector<byte>(12, 1), cursor.image);

	rig.display()->horizontalScroll(40);
	g->setupInventoryArrows();
	EXPECT_EQ(351, g->bob(62)->x);
	EXPECT_EQ(351, g->bob(62)->y);
	EXPECT_EQ(3, g->bob(62)->frameNum);
	EXPECT_EQ(343, g->bob(63)->x);
	EXPECT_EQ(375, g->bob(63)->y);
	EXPECT_EQ(4, g->bob(63)->frameNum);
	EXPECT_TRUE(g->bob(62)->active && g->bob(63)->active);
}

TEST(QueenGraphics, TheAmigaCursorIsBuiltIn) {
	WorldRig rig(oneEmptyRoom(), {}, "aEM10");
	rig.graphics()->buildPointer();
	const TestSystem::CursorState &cursor = QueenWorld::rigSystem().cursor();
	ASSERT_EQ(16u, cursor.w);
	ASSERT_EQ(15u, cursor.h);
	EXPECT_EQ(1, cursor.hotspotX);
	EXPECT_EQ(1, cursor.hotspotY);
	struct Pixel {
		int x, y;
		byte colour;
	} pixels[] = {
		{ 0, 0, 144 }, { 9, 0, 144 }, { 10, 0, 0 },  // row 0: only mask B, FFC0
		{ 0, 1, 144 }, { 1, 1, 145 }, { 8, 1, 145 }, { 9, 1, 144 }, { 10, 1, 0 },
		{ 10, 14, 144 }, { 0, 14, 0 },
	};
	for (const Pixel &p : pixels)
		EXPECT_EQ(p.colour, cursor.image[p.y * 16 + p.x]) << p.x << "," << p.y;
	// Nothing is loaded for the panel on the Amiga.
	rig.graphics()->loadPanelFrames();
	EXPECT_EQ(nullptr, rig.bankMan()->fetchFrame(1)->data);
}

TEST(QueenGraphics, ParallaxRoomsMoveTheirBobsWithTheScroll) {
	WorldRig rig(oneEmptyRoom());
	Queen::Graphics *g = rig.graphics();
	Queen::Display *d = rig.display();
	d->horizontalScroll(100);
	g->roomParallax(17);
	EXPECT_EQ(200, g->bob(8)->x);
	g->roomParallax(90);
	EXPECT_EQ(290, g->bob(5)->x);
	EXPECT_EQ(0, g->bob(6)->x);
	EXPECT_EQ(29, g->bob(7)->x);

	// Room 116 scrolls by itself by 4 a frame until the scroll passes 79.
	d->horizontalScroll(72);
	g->bob(1)->x = 10;
	g->bob(2)->x = 10;
	for (int i = 0; i < 5; ++i)
		g->roomParallax(116);
	EXPECT_EQ(-1, g->cameraBob());
	EXPECT_EQ(80, d->horizontalScroll());
	EXPECT_EQ(18, g->bob(1)->x);
	EXPECT_EQ(6, g->bob(2)->x);
}

// Room 1 holds objects 1..4, room 2 nothing; graphics 1..5.
WorldTables furnishedRoom() {
	WorldTables t;
	t.roomEnds = { 4, 4 };
	t.objects = {
		{ 1, 0, 0, 1, 3 },    // static graphic 3, shown
		{ -1, 0, 0, 1, 4 },   // animated graphic 4, hidden: frames still taken
		{ 1, 0, 0, 1, -1 },   // a placeholder slot
		{ 1, 0, 0, 1, 5005 }, // graphic 5 pasted onto the backdrop
	};
	t.graphics = {
		{ 30, 40, 1, 0, 0 },   // 1 static furniture
		{ 60, 70, 2, 4, 8 },   // 2 animated furniture, frames 2..4
		{ 90, 100, 5, 0, 0 },  // 3
		{ 110, 120, 6, -7, 4 },// 4 rebounding 6..7
		{ 600, 10, 3, 0, 0 },  // 5 stamped at x 600
	};
	return t;
}

TEST(QueenGraphics, RoomSetUpPlacesFurnitureAndObjects) {
	WorldTables t = furnishedRoom();
	WorldRig rig(t, { { "TEST.BBK", QueenWorld::solidBank(8, 6, 4) } });
	Queen::Graphics *g = rig.graphics();
	rig.logic()->currentRoom(1);
	// Furniture: 1 (static), 2 (animated), 5003 (graphic 3 pasted).
	const int16 furniture[] = { 2, 1, 5003 };
	g->prepareRoom("TEST", 1, furniture, 3);

	EXPECT_EQ(1, g->numStaticFurniture());
	EXPECT_EQ(1, g->numAnimatedFurniture());
	EXPECT_EQ(3, g->numAnimatedFurnitureFrames());
	// Static furniture: bob 20 with slot 39 (bank frame 1).
	Bob *b20 = g->bob(20);
	EXPECT_TRUE(b20->active);
	EXPECT_EQ(30, b20->x);
	EXPECT_EQ(39, b20->frameNum);
	EXPECT_EQ(1, rig.bankMan()->fetchFrame(39)->data[0]);
	// Animated furniture: bob 5 over slots 40..42 at speed 8 / 4.
	Bob *b5 = g->bob(5);
	EXPECT_TRUE(b5->animating);
	EXPECT_EQ(40, b5->frameNum);
	EXPECT_EQ(42, b5->anim.lastFrame);
	EXPECT_EQ(2, b5->anim.speedBak);
	EXPECT_EQ(4, rig.bankMan()->fetchFrame(42)->data[0]);

	// Objects: static graphic 3 on bob 21 (slot 43); hidden animated graphic
	// 4 takes slots 44..45 but no bob; the placeholder takes slot 46.
	Bob *b21 = g->bob(21);
	EXPECT_TRUE(b21->active);
	EXPECT_EQ(90, b21->x);
	EXPECT_EQ(43, b21->frameNum);
	EXPECT_EQ(7, rig.bankMan()->fetchFrame(45)->data[0]);
	EXPECT_FALSE(g->bob(6)->active);
	EXPECT_EQ(47, g->numFrames());

	// Paste-downs: furniture 5003 (bank frame 5) at (90, 100), object image
	// 5005 (bank frame 3) at (600, 10); neither keeps a frame slot.
	EXPECT_EQ(5, rig.backdropPixel(90, 100));
	EXPECT_EQ(3, rig.backdropPixel(605, 13));
	EXPECT_EQ(0, rig.backdropPixel(606, 13));
	EXPECT_EQ(0, rig.bankMan()->fetchFrame(47)->width);

	// The camera follows Joe only from room 90 on.
	g->cameraBob(-1);
	g->prepareRoom("TEST", 12, furniture, 0);
	EXPECT_EQ(-1, g->cameraBob());
	EXPECT_EQ(0, g->numStaticFurniture());
	g->prepareRoom("TEST", 95, furniture, 0);
	EXPECT_EQ(0, g->cameraBob());
}

TEST(QueenGraphics, RoomsFrom90OnFollowThePlayer) {
	WorldTables t;
	t.roomEnds.resize(95, 0);
	WorldRig rig(t, { { "TEST.BBK", QueenWorld::solidBank(2, 2, 2) } });
	Queen::Graphics *g = rig.graphics();
	struct Case {
		uint16 room;
		int camera, cameraAfter;  // the camera bob before and after entering
	} cases[] = { { 95, -1, 0 }, { 90, 7, 0 }, { 12, -1, -1 }, { 89, 7, 7 } };
	for (const Case &c : cases) {
		rig.logic()->currentRoom(c.room);
		g->cameraBob(c.camera);
		g->prepareRoom("TEST", c.room, nullptr, 0);
		EXPECT_EQ(c.cameraAfter, g->cameraBob()) << c.room;
	}
}

TEST(QueenGraphics, ObjectsAreRebuiltAfterAChange) {
	WorldTables t = furnishedRoom();
	WorldRig rig(t, { { "TEST.BBK", QueenWorld::solidBank(8, 6, 4) } });
	Queen::Graphics *g = rig.graphics();
	rig.logic()->currentRoom(1);
	g->prepareRoom("TEST", 1, 0, 0);
	EXPECT_FALSE(g->bob(5)->active);
	// Object 2 is shown now: its animated bob 5 runs over slots 40..41.
	rig.logic()->objectData(2)->name = 2;
	EXPECT_EQ(41, g->refreshObject(2));
	EXPECT_TRUE(g->bob(5)->animating);
	EXPECT_EQ(40, g->bob(5)->frameNum);
	EXPECT_TRUE(g->bob(5)->anim.rebound);
	// Hiding object 1 clears its bob 20.
	rig.logic()->objectData(1)->name = -1;
	EXPECT_EQ(39, g->refreshObject(1));
	EXPECT_FALSE(g->bob(20)->active);
	// Objects outside the tables or the room change nothing.
	EXPECT_EQ(g->numFrames(), g->refreshObject(99));
	rig.logic()->currentRoom(2);
	EXPECT_EQ(g->numFrames(), g->refreshObject(1));
}

TEST(QueenGraphics, BadGraphicNumbersAreSkipped) {
	WorldTables t = furnishedRoom();
	t.objects[0].image = 77;         // no such graphic
	t.graphics[2] = { 700, 190, 1, 0, 0 };  // stamped past the backdrop
	t.objects[3].image = 5003;
	t.graphics.push_back({ 0, 0, 1, 30000, 4 });  // 6: more frames than slots
	t.graphics.push_back({ 0, 0, 9, 3, 4 });      // 7: ends before it starts
	t.objects[2].image = 6;
	WorldRig rig(t, { { "TEST.BBK", QueenWorld::solidBank(8, 6, 4) } });
	Queen::Graphics *g = rig.graphics();
	rig.logic()->currentRoom(1);
	const int16 furniture[] = { 40, -3, 9000, 6, 7 };
	g->prepareRoom("TEST", 1, furniture, 5);
	EXPECT_EQ(0, g->numStaticFurniture());
	EXPECT_EQ(0, g->numAnimatedFurniture());
	EXPECT_FALSE(g->bob(20)->active);
	EXPECT_EQ(41, g->numFrames());  // after object 2's two slots, 39 and 40
	// A damaged room bank is refused: nothing is unpacked, and nothing breaks.
	WorldRig bare(t, { { "TEST.BBK", { 5, 0 } } });
	bare.logic()->currentRoom(1);
	bare.graphics()->prepareRoom("TEST", 1, furniture, 0);
	EXPECT_EQ(0, bare.bankMan()->fetchFrame(39)->width);
}

// Bank frame 0 is the bank's first frame again, so furniture may start its
// animation there.
TEST(QueenGraphics, AnimatedFurnitureMayStartAtBankFrameZero) {
	WorldTables t;
	t.roomEnds = { 0, 0 };
	t.graphics = { { 60, 70, 0, 2, 8 } };  // frames 0..2
	WorldRig rig(t, { { "TEST.BBK", QueenWorld::solidBank(4, 6, 4) } });
	Queen::Graphics *g = rig.graphics();
	rig.logic()->currentRoom(1);
	const int16 furniture[] = { 1 };
	g->prepareRoom("TEST", 1, furniture, 1);

	EXPECT_EQ(1, g->numAnimatedFurniture());
	EXPECT_EQ(3, g->numAnimatedFurnitureFrames());
	Bob *b5 = g->bob(5);
	EXPECT_TRUE(b5->animating);
	EXPECT_EQ(60, b5->x);
	EXPECT_EQ(39, b5->frameNum);
	EXPECT_EQ(41, b5->anim.lastFrame);
	// Slot 39 holds bank frame 0, the same pixels as bank frame 1.
	ASSERT_NE(nullptr, rig.bankMan()->fetchFrame(39)->data);
	EXPECT_EQ(1, rig.bankMan()->fetchFrame(39)->data[0]);
	EXPECT_EQ(2, rig.bankMan()->fetchFrame(41)->data[0]);
	EXPECT_EQ(42, g->numFrames());
}

// Animated furniture takes bobs 5, 6, 7, ... one after another: a sixteenth
// piece still gets its bob (20) and its frames.
TEST(QueenGraphics, EveryAnimatedFurniturePieceGetsABob) {
	WorldTables t;
	t.roomEnds = { 0, 0 };
	for (int i = 0; i < 16; ++i)
		t.graphics.push_back({ (int16)(10 * i), 50, 1, 2, 4 });
	WorldRig rig(t, { { "TEST.BBK", QueenWorld::solidBank(2, 2, 2) } });
	Queen::Graphics *g = rig.graphics();
	rig.logic()->currentRoom(1);
	int16 furniture[16];
	for (int i = 0; i < 16; ++i)
		furniture[i] = (int16)(i + 1);
	g->prepareRoom("TEST", 1, furniture, 16);

	EXPECT_EQ(16, g->numAnimatedFurniture());
	EXPECT_EQ(32, g->numAnimatedFurnitureFrames());
	Bob *last = g->bob(20);
	EXPECT_TRUE(last->animating);
	EXPECT_EQ(150, last->x);
	EXPECT_EQ(39 + 30, last->frameNum);
	EXPECT_EQ(39 + 31, last->anim.lastFrame);
}

TEST(QueenGraphics, PersonAnimationsNumberTheirFramesFromTheNextSlot) {
	WorldRig rig(oneEmptyRoom());
	Queen::Graphics *g = rig.graphics();
	std::vector<byte> bank = QueenWorld::solidBank(6, 2, 2);
	uint8 *data = new uint8[bank.size()];
	memcpy(data, bank.data(), bank.size());
	ASSERT_TRUE(rig.bankMan()->loadFromBuffer("PERSON.BBK", 8, data, (uint32)bank.size()));
	Queen::ActorData actor = {};
	actor.bobNum = 2;
	actor.bankNum = 8;

	// Frames 3 and 1 (and 503, frame 3 with the room's sound) from slot 60 on:
	// frame 1 goes to 61, frame 3 to 62.
	EXPECT_EQ(62, g->setupPersonAnim(&actor, "3   4   1   8   503 4   0   0   ", 60));
	EXPECT_EQ(61, g->personFrameBase(2));
	const AnimStep *steps = g->personAnim(2);
	EXPECT_EQ(62, steps[0].frame);
	EXPECT_EQ(61, steps[1].frame);
	EXPECT_EQ(562, steps[2].frame);
	EXPECT_EQ(0, steps[3].frame);
	EXPECT_EQ(1, rig.bankMan()->fetchFrame(61)->data[0]);
	EXPECT_EQ(3, rig.bankMan()->fetchFrame(62)->data[0]);
	Bob *b = g->bob(2);
	EXPECT_TRUE(b->animating);
	EXPECT_EQ(62, b->frameNum);

	// The sound frame shows its own frame.
	for (int i = 0; i < 3; ++i)
		g->sortBobs();
	EXPECT_EQ(62, b->frameNum);

	g->clearPersonFrames(2);
	EXPECT_FALSE(b->animating);
	EXPECT_EQ(0, g->personAnim(2)[0].frame);
	g->restartPersonFrames(2);
	EXPECT_FALSE(b->animating);

	// Bobs without a person list are refused.
	actor.bobNum = 30;
	EXPECT_EQ(70, g->setupPersonAnim(&actor, "1   4   ", 70));
}

TEST(QueenGraphics, AnimationTextsGiveStepsAndDistinctFrames) {
	struct Case {
		const char *text;
		std::vector<AnimStep> steps;
		uint16 distinct;
	} cases[] = {
		{ "1   8   3   4   0   0   ", { { 1, 8 }, { 3, 4 } }, 2 },
		{ "503 4   3   4   1   8   0", { { 503, 4 }, { 3, 4 }, { 1, 8 } }, 2 },
		{ "", {}, 0 },
		{ "7   ", { { 7, 0 } }, 1 },
	};
	for (const Case &c : cases) {
		AnimStep steps[Queen::MAX_ANIM_STEPS];
		uint16 n = Queen::Graphics::parseAnimText(c.text, steps, Queen::MAX_ANIM_STEPS);
		ASSERT_EQ(c.steps.size(), n) << c.text;
		for (uint16 i = 0; i < n; ++i) {
			EXPECT_EQ(c.steps[i].frame, steps[i].frame) << c.text;
			EXPECT_EQ(c.steps[i].speed, steps[i].speed) << c.text;
		}
		EXPECT_EQ(0, steps[n].frame);
		EXPECT_EQ(c.distinct, Queen::Graphics::distinctAnimFrames(c.text)) << c.text;
	}
	// A text of more groups than a list holds is cut with its end step kept.
	std::string many;
	for (int i = 0; i < 40; ++i)
		many += "1   4   ";
	AnimStep steps[Queen::MAX_ANIM_STEPS];
	EXPECT_EQ(Queen::MAX_ANIM_STEPS - 1, Queen::Graphics::parseAnimText(many.c_str(), steps, Queen::MAX_ANIM_STEPS));
	EXPECT_EQ(0, steps[Queen::MAX_ANIM_STEPS - 1].frame);
}

class QueenBobSoundTest : public QueenScene::SceneTest {};

TEST_F(QueenBobSoundTest, AFrameAbove500PlaysTheRoomsSound) {
	QueenScene::SceneTables t = QueenScene::SceneTables::small(3);
	t.roomSounds[1] = 7;
	start("PEM10", t);
	logic()->currentRoom(2);
	engine()->recorder()->sfxPlayed.clear();
	// Frame slot 2, sounded; then slot 3, silent.
	static const AnimStep steps[] = { { 2, 4 }, { 503, 4 }, { 0, 0 } };
	bob(5)->clear();
	bob(5)->setPosition(100, 100);
	bob(5)->startStepList(steps);
	engine()->graphics()->sortBobs();
	EXPECT_EQ(3, bob(5)->frameNum);
	EXPECT_EQ(std::vector<int>({ 7 }), engine()->recorder()->sfxPlayed);
	engine()->graphics()->sortBobs();
	EXPECT_EQ(2, bob(5)->frameNum);
	EXPECT_EQ(1u, engine()->recorder()->sfxPlayed.size());
}

} // namespace
