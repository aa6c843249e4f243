// The camera of the classic games, one step at a time on a wide room: how
// it follows an actor in strips of 8 pixels, jumps with the fast-camera
// variable, comes back inside the script's limits and stays put in a room
// as narrow as the screen.

#include <gtest/gtest.h>

#include "engines/klerm/actor.h"
#include "test/engines/klerm/klerm_target.h"

#include <string>

namespace {

using KlermTest::Assembler;

const int kVarMinX = 17, kVarMaxX = 18, kVarFastX = 26, kVarScrollScript = 27;
const int kScrollScript = 2, kScrollCount = 121;
const int kActor = 3;

struct CameraGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	void start(int roomWidth) {
		Assembler boot;
		boot.loadRoom(1).putActorInRoom(kActor, 1).breakHere();
		Assembler scroll;
		scroll.increment(kScrollCount).stopObjectCode();
		KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(roomWidth, 128, 4, 3));
		KlermTest::Game game;
		game.rooms.push_back(room);
		game.scripts.push_back({1, 1, boot.code()});
		game.scripts.push_back({kScrollScript, 1, scroll.code()});
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
	}
};

TEST(KlermCamera, EachStepFollowsJumpsOrComesBackAsTheVariablesSay) {
	struct Case {
		const char *what;
		int mode;
		bool catchingUp;
		int cur, actorX;
		int minX, maxX, fastX;
		int wantCur;
		bool wantCatchingUp;
		int wantScrolls;
	};
	const Case cases[] = {
		// A step of 8 that would pass the actor is taken back.
		{"catching up with an actor 4 pixels right", Klerm::kFollowActorCameraMode, true, 320, 324, 160, 800, 0, 320,
		 false, 0},
		{"catching up with an actor far right", Klerm::kFollowActorCameraMode, true, 320, 500, 160, 800, 0, 328, true,
		 1},
		// Strip 36 of the screen: the camera jumps 80 pixels past the actor.
		{"the fast camera at the right trigger", Klerm::kFollowActorCameraMode, false, 320, 450, 160, 800, 1, 530,
		 false, 1},
		{"the fast camera inside the triggers", Klerm::kFollowActorCameraMode, false, 320, 330, 160, 800, 1, 320,
		 false, 0},
		// Outside the limits the camera only comes back, without the
		// scroll script.
		{"left of the minimum", Klerm::kNormalCameraMode, false, 320, 0, 400, 800, 0, 328, false, 0},
		{"left of the minimum, fast", Klerm::kNormalCameraMode, false, 320, 0, 400, 800, 1, 400, false, 0},
		{"right of the maximum", Klerm::kNormalCameraMode, false, 600, 0, 160, 500, 0, 592, false, 0},
	};
	for (const Case &c : cases) {
		CameraGame g;
		g.start(960);
		Klerm::KlermEngine *e = g.e;
		e->_actors[kActor]->_position = Common::Point(c.actorX, 100);
		e->_klermVars[kVarMinX] = c.minX;
		e->_klermVars[kVarMaxX] = c.maxX;
		e->_klermVars[kVarFastX] = c.fastX;
		e->_klermVars[kVarScrollScript] = kScrollScript;
		e->_klermVars[kScrollCount] = 0;
		e->camera._mode = c.mode;
		e->camera._followedActor = kActor;
		e->camera._cur.x = e->camera._dest.x = c.cur;
		e->updateCameraPosition();
		e->camera._catchingUp = c.catchingUp;
		e->moveCamera();
		EXPECT_EQ(c.wantCur, e->camera._cur.x) << c.what;
		EXPECT_EQ(c.wantCatchingUp, e->camera._catchingUp) << c.what;
		EXPECT_EQ(c.wantScrolls, e->_klermVars[kScrollCount]) << c.what;
		EXPECT_EQ(c.wantCur / 8 - 20, e->_screenStartStrip) << c.what;
	}
}

TEST(KlermCamera, ARoomAsNarrowAsTheScreenKeepsTheCameraInItsMiddle) {
	CameraGame g;
	g.start(320);
	for (int x : {0, 250, 1000}) {
		g.e->setCameraAt(x, 0);
		g.e->updateCameraPosition();
		EXPECT_EQ(160, g.e->camera._cur.x) << x;
		EXPECT_EQ(0, g.e->_screenStartStrip) << x;
	}
}

} // End of anonymous namespace
