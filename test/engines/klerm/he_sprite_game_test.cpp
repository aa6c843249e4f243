// The sprites of a started HE 90 game ("spyfox") through the engine's
// frame: they reach the player's screen over the room, a group places
// them, moving one restores the room under it, and an animated sprite
// advances every third frame.

#include <gtest/gtest.h>

#include "engines/klerm/he/sprite_he.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/stack_game.h"
#include "test/engines/klerm/wiz_writer.h"

#include <vector>

using KlermTest::StackAssembler;

namespace {

const int kVarTimerNext = 2;
const int kFrames = 100;
const int kWidth = 640, kHeight = 480;
const int kT = 5; // the images' transparent colour
enum { kBox = 1, kStates = 2 };

KlermTest::Picture solid(int w, int h, byte c) {
	KlermTest::Picture p(w, h);
	for (byte &b : p.pixels)
		b = c;
	return p;
}

} // End of anonymous namespace

TEST(KlermHESpriteGame, SpritesDrawMoveAndAnimateInTheEnginesFrame) {
	const KlermTest::Picture roomPic = KlermTest::detailedPicture(kWidth, kHeight, 4, 9);
	KlermTest::Room room = KlermTest::pictureRoom(1, roomPic);
	room.entryCode = room.exitCode = {0x65};
	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1);
	const size_t top = boot.here();
	boot.breakHere().incVar(kFrames).jumpTo(top);

	StackGame g("spyfox");
	KlermTest::Game game = g.game(boot);
	game.rooms.clear();
	game.rooms.push_back(room);
	game.images.push_back({kBox, 1, KlermTest::WizImage(solid(10, 10, 240)).rle(kT).bytes()});
	std::vector<std::vector<byte>> states;
	for (byte c : {241, 242, 243})
		states.push_back(KlermTest::WizImage(solid(6, 6, c)).rle(kT).bytes());
	game.images.push_back({kStates, 1, KlermTest::multImage(states)});
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	Klerm::KlermEngine_v90he *e = dynamic_cast<Klerm::KlermEngine_v90he *>(g.e);
	ASSERT_NE(nullptr, e);
	Klerm::Sprite &s = *e->_sprite;
	EXPECT_EQ(16, s.numSprites()) << "sized by the index";
	EXPECT_EQ(64, s.numGroups());

	auto screen = [&](int x, int y) { return g.t.system.screenPixel(x, y); };
	auto background = [&](int x, int y) { return roomPic.pixels[y * kWidth + x]; };
	std::vector<byte> animated;
	g.t.driver.setQuitAction([&] { g.e->quitGame(); });
	auto atFrame = [&](int frame, std::function<void()> act) {
		return g.t.driver.when([&g, frame] { return g.var(kFrames) >= frame; }, act);
	};
	std::vector<GameDriver::Step> steps = {
	    atFrame(2,
	            [&] {
		            s.setSpriteImage(1, kBox);
		            s.setSpritePosition(1, 100, 100);
		            s.setSpriteGroup(1, 3);
		            s.setGroupPosition(3, 20, 10);
		            s.setSpriteImage(2, kStates);
		            s.setSpritePosition(2, 300, 200);
		            s.setSpriteAnimSpeed(2, 3);
	            }),
	    atFrame(4,
	            [&] {
		            EXPECT_EQ(240, screen(120, 110));
		            EXPECT_EQ(240, screen(129, 119));
		            EXPECT_EQ(background(130, 110), screen(130, 110));
		            s.setSpritePosition(1, 400, 300);
	            }),
	    atFrame(6,
	            [&] {
		            EXPECT_EQ(background(120, 110), screen(120, 110)) << "restored under the sprite";
		            EXPECT_EQ(240, screen(420, 310));
	            }),
	};
	// One look at the animated sprite per frame.
	for (int f = 7; f < 19; f++)
		steps.push_back(atFrame(f, [&] { animated.push_back(screen(302, 202)); }));
	steps.push_back(atFrame(19, [&] { g.e->quitGame(); }));
	GameDriver::Result r = g.t.driver.play(steps, 20000);
	ASSERT_TRUE(r.ok()) << r.failure;
	ASSERT_EQ(12u, animated.size());
	// Three frames of each state, in order.
	std::vector<size_t> changes;
	for (size_t i = 1; i < animated.size(); i++) {
		if (animated[i] == animated[i - 1])
			continue;
		changes.push_back(i);
		EXPECT_EQ(animated[i - 1] == 243 ? 241 : animated[i - 1] + 1, animated[i]) << i;
	}
	ASSERT_GE(changes.size(), 3u);
	for (size_t i = 1; i < changes.size(); i++)
		EXPECT_EQ(3u, changes[i] - changes[i - 1]);
}
