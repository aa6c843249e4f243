// Rooms of versions 6 and 7 on the screen: a "dig" room as tall as two
// screens, shown from where the camera is, in both axes.

#include <gtest/gtest.h>

#include "engines/klerm/gfx.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/stack_game.h"

#include <functional>
#include <string>

namespace {

using KlermTest::StackAssembler;

const int kFrameCounter = 100;
const int kVarTimerNext = 97;
const byte kSetCameraAt = 0x7A;

// Plays frames until the boot script has counted them, then checks.
void playUntil(StackGame &g, int frames, const std::function<void()> &check) {
	g.t.driver.setQuitAction([&] { g.e->quitGame(); });
	GameDriver::Result r = g.t.driver.play({g.t.driver.when([&] { return g.var(kFrameCounter) >= frames; },
	                                                        [&] {
		                                                        check();
		                                                        g.e->quitGame();
	                                                        })},
	                                       20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

// Pixels of the screen that are not the picture's seen from (left, top).
int wrongPixels(StackGame &g, const KlermTest::Picture &pic, int left, int top, std::string *first) {
	int wrong = 0;
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++) {
			const byte want = pic.at(left + x, top + y), got = g.t.system.screenPixel(x, y);
			if (got != want && wrong++ == 0)
				*first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got) + " not " +
				         std::to_string(want);
		}
	return wrong;
}

TEST(KlermRoomsV7, ATallRoomFillsTheScreenAndScrollsDownWithTheCamera) {
	const KlermTest::Picture pic = KlermTest::detailedPicture(320, 400, 4, 13);
	KlermTest::Room room = KlermTest::pictureRoom(1, pic);
	room.entryCode = room.exitCode = {0x65};
	for (int cameraY : {100, 300}) {
		StackAssembler boot;
		boot.setVar(kVarTimerNext, 4).loadRoom(1).call(kSetCameraAt, {160, cameraY});
		const size_t top = boot.here();
		boot.breakHere().incVar(kFrameCounter).jumpTo(top);
		StackGame g("dig", 7);
		KlermTest::Game game = g.game(boot);
		game.rooms[0] = room;
		g.start(game);
		ASSERT_TRUE(g.e) << g.t.lastError();
		playUntil(g, 3, [&] {
			std::string first;
			EXPECT_EQ(0, wrongPixels(g, pic, 0, cameraY - 100, &first)) << "camera at " << cameraY << ": " << first;
			EXPECT_EQ(400, g.var(6)) << "the room's height";
			EXPECT_EQ(cameraY, g.var(8)) << "the camera's y";
		});
	}
}

// The "dig" of the whole-program runs: its room over the whole screen and
// the ego's AKOS cel standing in it.
TEST(KlermRoomsV7, TheProgramsDigShowsItsRoomAndItsEgo) {
	KlermTarget t("dig");
	KlermTest::writeDigProgramGame(t.dir);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	t.driver.setQuitAction([e] { e->quitGame(); });
	const KlermTest::Picture room = KlermTest::detailedPicture(320, 200, 4, 12);
	const KlermTest::Picture ego = KlermTest::egoCel();
	GameDriver::Result r = t.driver.play({t.driver.after(300, [&] {
		int wrongRoom = 0, wrongEgo = 0;
		for (int y = 0; y < 200; y++)
			for (int x = 0; x < 320; x++) {
				const int ex = x - 152, ey = y - 126;
				const bool onEgo = ex >= 0 && ex < 16 && ey >= 0 && ey < 24 && ego.at(ex, ey) != 0;
				const byte got = t.system.screenPixel(x, y);
				if (onEgo)
					wrongEgo += got != 64 + ego.at(ex, ey);
				else
					wrongRoom += got != room.at(x, y);
			}
		EXPECT_EQ(0, wrongRoom);
		EXPECT_EQ(0, wrongEgo);
		e->quitGame();
	})});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace
