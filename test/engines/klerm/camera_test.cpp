// The camera of the classic games, one step at a time on a wide room: how
// it follows an actor in strips of 8 pixels, jumps with the fast-camera
// variable, comes back inside the script's limits and stays put in a room
// as narrow as the screen. Then the camera of versions 7 and 8 on an engine
// that is never started: both axes, speed, acceleration and a dead zone.

#include <gtest/gtest.h>

#include "engines/klerm/actor.h"
#include "test/engines/klerm/klerm_target.h"

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;

const int kVarMinX = 17, kVarMaxX = 18, kVarFastX = 26, kVarScrollScript = 27;
const int kScrollScript = 2, kScrollCount = 121;
const int kActor = 3;

struct CameraGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	KlermTest::Picture picture;

	void start(int roomWidth) {
		Assembler boot;
		boot.loadRoom(1).putActorInRoom(kActor, 1).breakHere();
		Assembler scroll;
		scroll.increment(kScrollCount).stopObjectCode();
		picture = KlermTest::detailedPicture(roomWidth, 128, 4, 3);
		KlermTest::Room room = KlermTest::pictureRoom(1, picture);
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

// Versions 0 to 2 keep an actor's x in units of 8 pixels: the camera
// follows it at 8 times its x.
TEST(KlermCamera, TheOldestGamesCameraFollowsTheActorAtEightTimesItsX) {
	const struct Case {
		int version;
		int actorX;
		int pixelX;
	} cases[] = {{2, 60, 480}, {5, 480, 480}};
	for (const Case &c : cases) {
		CameraGame g;
		g.start(960);
		Klerm::KlermEngine *e = g.e;
		const Klerm::GameSettings game = e->_game;
		e->_game.version = (byte)c.version;
		Klerm::Actor *a = e->_actors[kActor];
		a->_position = Common::Point(c.actorX, 50);
		e->camera._cur.x = e->camera._dest.x = 160;
		e->updateCameraPosition();
		// Far outside the triggers: the camera is put on the actor.
		e->setCameraFollows(a, false);
		EXPECT_EQ(c.pixelX, e->camera._dest.x) << c.version;
		// A step catches up toward the actor's pixels.
		e->camera._cur.x = 320;
		e->updateCameraPosition();
		e->camera._catchingUp = true;
		e->moveCamera();
		EXPECT_EQ(328, e->camera._cur.x) << c.version;
		EXPECT_TRUE(e->camera._catchingUp) << c.version;
		e->_game = game;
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

// After a camera move the frame draws the background strips that came into
// view: below version 7 one strip for a step of 8 pixels and the whole
// screen for any other move; from version 7 as many strips as the camera
// crossed, at the edge they came in. (Version 7 runs on the builder's game
// under its identity.)
TEST(KlermCamera, AMoveRedrawsTheStripsThatCameIntoView) {
	struct Case {
		const char *what;
		int version;
		int from, to;
		int firstStrip, strips;  // screen strips drawn
	};
	const Case cases[] = {
		{"a step right", 5, 320, 328, 39, 1},
		{"a step left", 5, 320, 312, 0, 1},
		{"two steps", 5, 320, 336, 0, 40},
		{"no move", 5, 320, 320, 0, 0},
		{"3 strips left from version 7", 7, 320, 296, 0, 3},
		{"3 strips right from version 7", 7, 320, 344, 37, 3},
		// Within one strip nothing new shows.
		{"4 pixels from version 7", 7, 320, 324, 0, 0},
		{"a screen's width from version 7", 7, 320, 640, 0, 40},
	};
	const byte kMarker = 0xEE;
	for (const Case &c : cases) {
		CameraGame g;
		g.start(960);
		Klerm::KlermEngine *e = g.e;
		e->_fullRedraw = false;
		e->_backgroundNeedsRedraw = false;
		e->_game.version = (byte)c.version;
		e->camera._previous.x = (int16)c.from;
		e->camera._cur.x = e->camera._dest.x = (int16)c.to;
		e->updateCameraPosition();
		Klerm::VirtScreen *vs = &e->_virtScreens[Klerm::kMainVirtScreen];
		for (int y = 0; y < vs->h; y++)
			memset(vs->getPixels(0, y), kMarker, vs->w);
		e->redrawBackgroundAreas();
		e->_game.version = 5;
		for (int strip = 0; strip < 40; strip++) {
			const bool drawn = strip >= c.firstStrip && strip < c.firstStrip + c.strips;
			int wrong = 0;
			for (int y = 0; y < vs->h; y++) {
				for (int x = strip * 8; x < strip * 8 + 8; x++) {
					const byte want = drawn ? g.picture.at(vs->xstart + x, y) : kMarker;
					wrong += *vs->getPixels(x, y) != want;
				}
			}
			EXPECT_EQ(0, wrong) << c.what << ", screen strip " << strip;
		}
	}
}

// A version-7 engine that is never started, in a room of 960 x 480 with
// the camera variables at numbers of its own and actors 1 and 2 in the room.
struct LaterCamera {
	enum {
		kMinX = 1, kMaxX, kMinY, kMaxY, kThresholdX, kThresholdY, kSpeedX, kSpeedY, kAccelX, kAccelY, kDestX,
		kDestY, kPosX, kPosY, kFollowed, kScroll, kInventory, kVariables
	};
	TestSystem system;
	std::unique_ptr<Klerm::KlermEngine_v7> e;

	LaterCamera() {
		const Klerm::DetectorResult dr = KlermTarget::unstartedGame("dig", Klerm::GID_DIG, 7, 0, Common::kPlatformPC);
		e.reset(new Klerm::KlermEngine_v7(&system, dr));
		Klerm::KlermEngine &k = *e;
		byte *numbers[] = {&k.VAR_CAMERA_MIN_X, &k.VAR_CAMERA_MAX_X, &k.VAR_CAMERA_MIN_Y, &k.VAR_CAMERA_MAX_Y,
		                   &k.VAR_CAMERA_THRESHOLD_X, &k.VAR_CAMERA_THRESHOLD_Y, &k.VAR_CAMERA_SPEED_X,
		                   &k.VAR_CAMERA_SPEED_Y, &k.VAR_CAMERA_ACCEL_X, &k.VAR_CAMERA_ACCEL_Y, &k.VAR_CAMERA_DEST_X,
		                   &k.VAR_CAMERA_DEST_Y, &k.VAR_CAMERA_POS_X, &k.VAR_CAMERA_POS_Y,
		                   &k.VAR_CAMERA_FOLLOWED_ACTOR, &k.VAR_SCROLL_SCRIPT, &k.VAR_INVENTORY_SCRIPT};
		for (int i = 0; i < (int)(sizeof(numbers) / sizeof(numbers[0])); i++)
			*numbers[i] = (byte)(kMinX + i);
		k._numVariables = kVariables;
		k._klermVars = (int32 *)calloc(kVariables, sizeof(int32));
		k._numActors = 3;
		k._actors = new Klerm::Actor *[3];
		for (int i = 0; i < 3; i++) {
			k._actors[i] = new Klerm::Actor(&k, i);
			k._actors[i]->_roomNum = 1;
		}
		k._currentRoom = 1;
		k._roomWidth = 960;
		k._roomHeight = 480;
		k._gdi->_numStrips = k._screenWidth / 8;
		var(kMinX) = k._screenWidth / 2;
		var(kMaxX) = k._roomWidth - k._screenWidth / 2;
		var(kMinY) = k._screenHeight / 2;
		var(kMaxY) = k._roomHeight - k._screenHeight / 2;
		k.camera._cur.x = k.camera._dest.x = (int16)var(kMinX);
		k.camera._cur.y = k.camera._dest.y = (int16)var(kMinY);
	}
	int32 &var(int n) { return e->_klermVars[n]; }
	Klerm::Actor *actor(int n, int x, int y) {
		e->_actors[n]->_position = Common::Point(x, y);
		return e->_actors[n];
	}
};

// Frame by frame: where the camera stands after each moveCamera, and the
// speed it has when it gets there.
TEST(KlermCamera, FromVersionSevenTheCameraSpeedsUpAndStopsAtItsDestination) {
	struct Case {
		const char *what;
		int accelX;
		int startSpeed;
		std::vector<int> xs;
		int wantSpeedX;
	};
	const Case cases[] = {
		// The speed is raised to 8 after the first step and then stays.
		{"no acceleration", 0, 0, {160, 168, 176, 184}, 8},
		// Each frame adds the acceleration, in hundredths, to the speed.
		{"an acceleration of 150", 150, 0, {160, 168, 179, 194, 215}, 28},
		{"a start speed of 20", 0, 20, {180, 200}, 20},
		// Arrived: both speeds and the acceleration start again from 0.
		{"arriving", 0, 8, {168, 176, 184, 192, 200, 208, 216, 220}, 0},
		// Any speed the scripts set is taken, to the destination at most.
		{"a speed near the scripts' largest number", 0, 0x7FFFFFF0, {220}, 0},
	};
	for (const Case &c : cases) {
		LaterCamera g;
		g.var(LaterCamera::kAccelX) = c.accelX;
		g.var(LaterCamera::kSpeedX) = c.startSpeed;
		g.var(LaterCamera::kSpeedY) = c.startSpeed;
		g.e->panCameraTo(220, 100);
		int shown = 0;
		for (size_t f = 0; f < c.xs.size(); f++) {
			g.e->moveCamera();
			EXPECT_EQ(c.xs[f], g.e->camera._cur.x) << c.what << ", frame " << f;
			// The scripts see the position of a camera that moved.
			if (c.xs[f] != (f ? c.xs[f - 1] : 160))
				shown = c.xs[f];
			EXPECT_EQ(shown, g.var(LaterCamera::kPosX)) << c.what << ", frame " << f;
		}
		EXPECT_EQ(c.wantSpeedX, g.var(LaterCamera::kSpeedX)) << c.what;
		// The window moves by the pixel.
		EXPECT_EQ(c.xs.back() - 160, g.e->_virtScreens[Klerm::kMainVirtScreen].xstart) << c.what;
		EXPECT_EQ(c.xs.back() / 8 - 20, g.e->_screenStartStrip) << c.what;
	}
	// Both axes at once, each at its own speed.
	LaterCamera g;
	g.var(LaterCamera::kAccelY) = 300;
	g.e->panCameraTo(200, 200);
	for (int f = 0; f < 3; f++)
		g.e->moveCamera();
	EXPECT_EQ(176, g.e->camera._cur.x);
	EXPECT_EQ(122, g.e->camera._cur.y);
	EXPECT_EQ(8, g.var(LaterCamera::kSpeedX));
	EXPECT_EQ(23, g.var(LaterCamera::kSpeedY));
}

TEST(KlermCamera, FromVersionSevenAFollowedActorLeavingTheDeadZoneIsCaughtUpWith) {
	struct Case {
		const char *what;
		int thresholdX, thresholdY;
		int actorX, actorY;
		int wantX, wantY;
		bool wantCatchingUp;
		// The destination the variables show (0: never set).
		int wantDestX, wantDestY;
	};
	const Case cases[] = {
		{"inside the dead zone", 50, 50, 200, 130, 160, 100, false, 0, 0},
		// The speed is 0 in the first frame: the camera starts next frame.
		{"right of the dead zone", 50, 50, 400, 100, 160, 100, true, 400, 100},
		// A dead zone of 0 puts the actor at the centre at once, within
		// the limits; there the camera has arrived.
		{"no dead zone across", 0, 50, 400, 100, 400, 100, false, 400, 100},
		{"no dead zone either way", 0, 0, 900, 300, 800, 300, false, 900, 300},
	};
	for (const Case &c : cases) {
		LaterCamera g;
		g.var(LaterCamera::kThresholdX) = c.thresholdX;
		g.var(LaterCamera::kThresholdY) = c.thresholdY;
		g.e->camera._followedActor = 1;
		g.actor(1, c.actorX, c.actorY);
		g.e->moveCamera();
		EXPECT_EQ(c.wantX, g.e->camera._cur.x) << c.what;
		EXPECT_EQ(c.wantY, g.e->camera._cur.y) << c.what;
		EXPECT_EQ(c.wantCatchingUp, (bool)g.e->camera._catchingUp) << c.what;
		EXPECT_EQ(c.wantDestX, g.var(LaterCamera::kDestX)) << c.what;
		EXPECT_EQ(c.wantDestY, g.var(LaterCamera::kDestY)) << c.what;
	}
}

TEST(KlermCamera, FromVersionSevenTheCameraIsPutPannedAndFollowedInBothAxes) {
	LaterCamera g;
	Klerm::KlermEngine_v7 &e = *g.e;
	// Put: kept inside the limits, the destination with it.
	e.setCameraAt(2000, 50);
	EXPECT_EQ(800, e.camera._cur.x);
	EXPECT_EQ(100, e.camera._cur.y);
	EXPECT_EQ(800, g.var(LaterCamera::kDestX));
	EXPECT_EQ(100, g.var(LaterCamera::kDestY));
	EXPECT_EQ(640, e._virtScreens[Klerm::kMainVirtScreen].xstart);
	e.setCameraAt(500, 250);
	EXPECT_EQ(150, e._screenTop);

	// Follow: an actor within the dead zone and half a screen leaves the
	// camera where it is; one beyond either puts the camera on it.
	g.var(LaterCamera::kThresholdX) = 100;
	g.var(LaterCamera::kThresholdY) = 100;
	e.setCameraFollows(g.actor(2, 550, 300));
	EXPECT_EQ(500, e.camera._cur.x);
	EXPECT_EQ(250, e.camera._cur.y);
	EXPECT_EQ(2, e.camera._followedActor);
	EXPECT_EQ(2, g.var(LaterCamera::kFollowed));
	e.setCameraFollows(g.actor(1, 700, 330));
	EXPECT_EQ(700, e.camera._cur.x);
	EXPECT_EQ(330, e.camera._cur.y);
	EXPECT_EQ(1, g.var(LaterCamera::kFollowed));

	// Pan: no actor is followed any more.
	e.panCameraTo(300, 120);
	EXPECT_EQ(0, e.camera._followedActor);
	EXPECT_EQ(0, g.var(LaterCamera::kFollowed));
	EXPECT_EQ(300, g.var(LaterCamera::kDestX));
	EXPECT_EQ(120, g.var(LaterCamera::kDestY));
	EXPECT_EQ(700, e.camera._cur.x);

	// The older camera opcodes' operations do nothing here.
	e.setCameraAtX(200);
	e.actorFollowCamera(2);
	EXPECT_EQ(700, e.camera._cur.x);
	EXPECT_EQ(0, e.camera._followedActor);
}

TEST(KlermCameraDeathTest, FromVersionSevenACentreNearerThanHalfAScreenIsFatal) {
	LaterCamera g;
	g.var(LaterCamera::kMinX) = 100;
	EXPECT_DEATH(g.e->setCameraAt(0, 100), "camera._cur.x >= \\(_screenWidth / 2\\)");
}

} // End of anonymous namespace
