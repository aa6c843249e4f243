// Actors through the plugin on the headless system: an actor with a
// classic costume stands in the room's walk box and is drawn behind the
// z-plane its box names.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/costume.h"
#include "engines/klerm/detection.h"
#include "engines/klerm/saveload.h"
#include "common/stream.h"
#include "engines/klerm/sound.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/program_game.h"

#include <algorithm>
#include <functional>
#include <string.h>
#include <vector>

namespace {

using KlermTest::Assembler;
using KlermTest::Picture;

const int kMainTop = 16;
const int kFrames = 100;
const int kEgo = 1;

using KlermTest::egoCel;
using KlermTest::egoCostume;

// The engine's sound requests, kept instead of played; the sounds in
// running are reported as playing.
class RecordingSound : public Klerm::Sound {
public:
	RecordingSound(Klerm::KlermEngine *vm, std::vector<int> *queued) : Klerm::Sound(vm, nullptr), _queued(queued) {}
	void addSoundToQueue(int sound, int, int, int) override { _queued->push_back(sound); }
	int isSoundRunning(int sound) const override {
		for (int r : running)
			if (r == sound)
				return 1;
		return 0;
	}

	std::vector<int> running;

private:
	std::vector<int> *_queued;
};

struct ActorGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	Picture room = KlermTest::detailedPicture(320, 128, 4, 5);
	KlermTest::MaskPlane pillar = KlermTest::MaskPlane(320, 128);

	void start(int boxMask, int x, int y) {
		for (int py = 0; py < 128; py++)
			for (int px = 152; px < 160; px++)
				pillar.set(px, py);
		KlermTest::Room r = KlermTest::pictureRoom(1, room);
		r.planes = {pillar};
		// Box 0 is never walked on in these games; box 1 is the floor.
		r.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 60, 319, 127, boxMask)};
		Assembler boot;
		boot.loadRoom(1).actorCostume(kEgo, 1).putActorInRoom(kEgo, 1).putActor(kEgo, x, y);
		size_t loop = boot.here();
		boot.breakHere().increment(kFrames).jumpTo(loop);
		KlermTest::Game game;
		game.rooms.push_back(r);
		game.scripts.push_back({1, 1, boot.code()});
		game.costumes.push_back(egoCostume());
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
	}

	// What the screen should show at room pixel (x, y) with the actor's cel
	// at (left, top).
	byte expected(int x, int y, int left, int top, bool masked) const {
		const Picture cel = egoCel();
		if (x >= left && x < left + 16 && y >= top && y < top + 24) {
			byte c = cel.at(x - left, y - top);
			if (c && !(masked && pillar.test(x, y)))
				return (byte)(64 + c);
		}
		return room.at(x, y);
	}

	int wrongPixels(int left, int top, bool masked) const {
		int wrong = 0;
		for (int y = 0; y < 128; y++)
			for (int x = 0; x < 320; x++)
				wrong += t.system.screenPixel(x, kMainTop + y) != expected(x, y, left, top, masked);
		return wrong;
	}

	// Starts the ego's room and runs check in its first frame with the
	// game's settings, which it may change: they are put back afterwards.
	void asOtherVersions(
	    const std::function<void(Klerm::KlermEngine *, Klerm::Actor *, const Klerm::GameSettings &)> &check) {
		start(0, 100, 100);
		playFrames(1, [&] {
			const Klerm::GameSettings game = e->_game;
			check(e, e->_actors[kEgo], game);
			e->_game = game;
		});
	}

	void playFrames(int frames, const std::function<void()> &check) {
		GameDriver::Result r = t.driver.play({t.driver.when([=] { return e->_klermVars[kFrames] >= frames; }, [&] {
			check();
			e->quitGame();
		})}, 20000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
};

TEST(KlermActors, AnActorStandsInItsBoxDrawnBehindTheBoxesZPlane) {
	struct Case {
		const char *what;
		int boxMask;
		bool masked;
	};
	const Case cases[] = {
		{"a box behind plane 1", 1, true},
		{"a box in front of every plane", 0, false},
	};
	for (const Case &c : cases) {
		ActorGame g;
		g.start(c.boxMask, 160, 100);
		g.playFrames(3, [&] {
			const Klerm::Actor *a = g.e->derefActor(kEgo);
			EXPECT_EQ(1, a->_currentBox) << c.what;
			EXPECT_TRUE(a->_shown) << c.what;
			EXPECT_EQ(0, g.wrongPixels(152, 76, c.masked)) << c.what;
			EXPECT_EQ(76, a->_drawnTop) << c.what;
			EXPECT_EQ(100, a->_drawnBottom) << c.what;
		});
	}
}

// A cel's header words claim its size: 65535 columns of 65535 rows, placed
// so far left that the columns skipped hold more pixels than an int
// counts. The skip ends with the cel's data and the game plays on.
TEST(KlermActors, ACelWhoseSkippedColumnsHoldMorePixelsThanAnIntCountsIsDrawnSafely) {
	ActorGame g;
	g.start(0, 160, 100);
	bool patched = false;
	GameDriver::Result r = g.t.driver.play(
	    {g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 1; },
	                     [&] {
		                     byte *costume = g.e->getResourceAddress(Klerm::rtCostume, 1);
		                     const uint32 size = g.e->getResourceSize(Klerm::rtCostume, 1);
		                     // The ego's one cel: 16 x 24, then its offsets.
		                     const byte header[] = {16, 0, 24, 0};
		                     byte *cel = std::search(costume, costume + size, header, header + 4);
		                     ASSERT_NE(costume + size, cel);
		                     WRITE_LE_UINT16(cel, 0xFFFF);
		                     WRITE_LE_UINT16(cel + 2, 0xFFFF);
		                     WRITE_LE_UINT16(cel + 4, 0x8000);
		                     Klerm::Actor *a = g.e->derefActor(kEgo);
		                     a->_position.x = -100;
		                     a->_redrawNeeded = true;
		                     patched = true;
	                     }),
	     g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 3; }, [&] { g.e->quitGame(); })},
	    20000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(patched);
}

TEST(KlermActors, AnActorOutsideTheBoxesIsPutOnTheirNearestPoint) {
	ActorGame g;
	// Above the floor box: the actor lands on its top edge.
	g.start(0, 100, 40);
	g.playFrames(2, [&] {
		const Klerm::Actor *a = g.e->derefActor(kEgo);
		EXPECT_EQ(100, a->_position.x);
		EXPECT_EQ(60, a->_position.y);
		EXPECT_EQ(0, g.wrongPixels(92, 36, false));
	});
	// Beyond a corner or a side the nearest point is on the box's outline,
	// never past the end of a side.
	struct Case {
		int x, y, wantX, wantY;
	};
	const Case cases[] = {{400, 10, 319, 60}, {360, 100, 319, 100}, {-30, 200, 0, 127}, {200, 300, 200, 127}};
	for (const Case &c : cases) {
		ActorGame outside;
		outside.start(0, c.x, c.y);
		outside.playFrames(1, [&] {
			const Klerm::Actor *a = outside.e->derefActor(kEgo);
			EXPECT_EQ(Common::Point(c.wantX, c.wantY), a->_position) << c.x << ", " << c.y;
		});
	}
}

// A wide room of two floor boxes side by side; the second lies behind the
// pillar's plane.
struct WalkGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	Picture room = KlermTest::detailedPicture(640, 128, 4, 8);
	KlermTest::MaskPlane pillar = KlermTest::MaskPlane(640, 128);

	void start(const std::function<void(Assembler &)> &more) {
		for (int py = 0; py < 128; py++)
			for (int px = 496; px < 504; px++)
				pillar.set(px, py);
		KlermTest::Room r = KlermTest::pictureRoom(1, room);
		r.planes = {pillar};
		r.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 60, 300, 127),
		           KlermTest::rectangleBox(300, 60, 639, 127, 1)};
		Assembler boot;
		boot.move(1, kEgo).move(32, 5).cursorCommand(1).cursorCommand(3).loadRoom(1).createBoxMatrix();
		boot.actorCostume(kEgo, 1).putActorInRoom(kEgo, 1).putActor(kEgo, 100, 100).actorFollowCamera(kEgo);
		more(boot);
		size_t loop = boot.here();
		boot.breakHere().increment(kFrames).jumpTo(loop);
		// The input script walks the ego to the click.
		Assembler input;
		input.walkActorToVars(kEgo, 20, 21).stopObjectCode();
		KlermTest::Game game;
		game.rooms.push_back(r);
		game.scripts.push_back({1, 1, boot.code()});
		game.scripts.push_back({5, 1, input.code()});
		game.costumes.push_back(egoCostume());
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
	}

	bool arrived(int x, int y) const {
		const Klerm::Actor *a = e->derefActor(kEgo);
		return a->_walkState == 0 && a->_position.x == x && a->_position.y == y && e->camera._cur.x == e->camera._previous.x;
	}

	int wrongPixels(int screenLeft, int celLeft, int celTop) const {
		const Picture cel = egoCel();
		int wrong = 0;
		for (int y = 0; y < 128; y++) {
			for (int x = 0; x < 320; x++) {
				const int rx = screenLeft + x;
				byte want = room.at(rx, y);
				if (rx >= celLeft && rx < celLeft + 16 && y >= celTop && y < celTop + 24) {
					byte c = cel.at(rx - celLeft, y - celTop);
					if (c && !pillar.test(rx, y))
						want = (byte)(64 + c);
				}
				wrong += t.system.screenPixel(x, kMainTop + y) != want;
			}
		}
		return wrong;
	}
};

TEST(KlermActors, TheEgoWalksThroughTheBoxesAndTheCameraFollows) {
	WalkGame g;
	// The script waits for the walk to end before it goes on.
	const int kArrived = 130;
	g.start([&](Assembler &a) { a.walkActorTo(kEgo, 500, 100).raw({0xAE, 0x01, kEgo}).move(kArrived, 1); });
	GameDriver::Result r = g.t.driver.play({g.t.driver.when([&] { return g.arrived(500, 100); }, [&] {
		const Klerm::Actor *a = g.e->derefActor(kEgo);
		EXPECT_EQ(2, a->_currentBox);
		// The camera followed until the ego stood inside its trigger strips
		// again (10 to 30 strips from the screen's left edge).
		const int left = g.e->_virtscr[0].xstart;
		EXPECT_GT(g.e->camera._cur.x, 160);
		EXPECT_GE(500 / 8 - left / 8, 10);
		EXPECT_LE(500 / 8 - left / 8, 30);
		// Behind the pillar: box 2 lies behind plane 1.
		EXPECT_EQ(0, g.wrongPixels(left, 492, 76));
	}).within(15000),
	g.t.driver.when([&] { return g.e->_klermVars[kArrived] == 1; }, [&] {
		EXPECT_TRUE(g.arrived(500, 100));
		g.e->quitGame();
	}).within(2000)}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermActors, AClickWalksTheEgoThereThroughTheInputScript) {
	WalkGame g;
	g.start([](Assembler &) {});
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.after(300, [&] { g.t.driver.click(250, kMainTop + 90); }),
		g.t.driver.when([&] { return g.arrived(250, 90); }, [&] {
			// The walk crossed into box 1's neighbour and back.
			EXPECT_EQ(1, g.e->derefActor(kEgo)->_currentBox);
			g.e->quitGame();
		}).within(10000),
	}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermActors, ATalkFrameAlreadyPlayingIsNotStartedAgain) {
	ActorGame g;
	g.start(0, 100, 100);
	g.playFrames(2, [&] {
		Klerm::Actor *a = g.e->_actors[kEgo];
		a->runActorTalkScript(3);
		EXPECT_EQ(3, a->_currentAnim);
		// A new page of the same line keeps the animation where it is.
		a->_animTick = 5;
		a->runActorTalkScript(3);
		EXPECT_EQ(5, a->_animTick);
		a->runActorTalkScript(1);
		EXPECT_EQ(1, a->_currentAnim);
		EXPECT_EQ(0, a->_animTick);
	});
}

TEST(KlermActors, ALegIsWalkedInFixedPointStepsAndEndsOnItsPoint) {
	ActorGame g;
	g.start(0, 100, 100);
	g.playFrames(1, [&] {
		Klerm::Actor *a = g.e->_actors[kEgo];
		struct Case {
			const char *what;
			Common::Point start, end;
			int stepX, stepY;
			std::vector<int> xs, ys;  // after each step; the last one ends the leg
		};
		const Case cases[] = {
			// 100 x (2 << 16) is over the x speed: the step is 8 pixels, at
			// scale 255 a little less.
			{"right", Common::Point(100, 100), Common::Point(200, 100), 8 << 16, 0,
			 {107, 115, 123, 131, 139, 147, 155, 163, 171, 179, 187, 195, 200},
			 std::vector<int>(13, 100)},
			{"straight down", Common::Point(100, 100), Common::Point(100, 108), 0, 2 << 16, std::vector<int>(5, 100),
			 {101, 103, 105, 107, 108}},
			// Above and left of the room the steps are the same.
			{"right, outside the room", Common::Point(-20, -10), Common::Point(-4, -10), 8 << 16, 0, {-13, -5, -4},
			 {-10, -10, -10}},
		};
		for (const Case &c : cases) {
			a->_position = c.start;
			a->_walkState = Klerm::kWalkInLeg;
			a->_scaleH = a->_scaleV = 255;
			int result = a->beginLeg(c.end);
			EXPECT_EQ(c.stepX, a->_walkPlan.stepX) << c.what;
			EXPECT_EQ(c.stepY, a->_walkPlan.stepY) << c.what;
			for (size_t i = 0; i < c.xs.size(); i++) {
				if (i)
					result = a->stepAlongLeg();
				EXPECT_EQ(c.xs[i], a->_position.x) << c.what << ", step " << i;
				EXPECT_EQ(c.ys[i], a->_position.y) << c.what << ", step " << i;
				EXPECT_EQ(i + 1 < c.xs.size() ? 1 : 0, result) << c.what << ", step " << i;
			}
		}
		// A destination far away still gets exact factors: 2 << 16 times
		// the distance does not fit 32 bits.
		a->_position = Common::Point(100, 100);
		a->beginLeg(Common::Point(30000, 101));
		EXPECT_EQ(8 << 16, a->_walkPlan.stepX);
		EXPECT_EQ((8 << 16) / 29900, a->_walkPlan.stepY);
		a->stopActorMoving();
		// The same speeds again do not restart the leg.
		a->_position = Common::Point(100, 100);
		a->_walkState = Klerm::kWalkInLeg;
		a->beginLeg(Common::Point(200, 100));
		const uint16 frac = a->_walkPlan.fracX;
		a->setWalkSpeed(8, 2);
		EXPECT_EQ(107, a->_position.x);
		EXPECT_EQ(frac, a->_walkPlan.fracX);
		EXPECT_EQ(0xF800, frac);
		a->stopActorMoving();
		// A walk to where the actor stands only turns it.
		a->_direction = a->_wantedDirection = 180;
		a->startWalkActor(a->_position.x, a->_position.y, 90);
		EXPECT_EQ(Klerm::kWalkTurning, a->_walkState);
		EXPECT_EQ(90, a->_wantedDirection);
	});
}

TEST(KlermActors, ACostumeWornInTheRoomIsNotFreedWhileMemoryRunsShort) {
	ActorGame g;
	g.start(0, 100, 100);
	g.playFrames(2, [&] {
		EXPECT_TRUE(g.e->isResourceInUse(Klerm::rtCostume, 1));
		EXPECT_FALSE(g.e->isResourceInUse(Klerm::rtCostume, 2));
		g.e->_actors[kEgo]->_roomNum = 2;
		EXPECT_FALSE(g.e->isResourceInUse(Klerm::rtCostume, 1));
		g.e->_actors[kEgo]->_roomNum = 1;
	});
}

// The classes of the older versions are set up before their games play:
// their rules are tried on a version-5 game told to be one of them.
TEST(KlermActors, TheOlderVersionsKeepTheirOwnActorRules) {
	ActorGame g;
	g.asOtherVersions([&](Klerm::KlermEngine *e, Klerm::Actor *a, const Klerm::GameSettings &game) {
		// Hidden, the actor is not fitted into the room's boxes, whose
		// records the other versions lay out otherwise.
		a->hideActor();
		auto as = [&](int version, uint32 features, byte id) {
			e->_game.version = version;
			e->_game.features = features;
			e->_game.id = id;
		};

		// A new costume's colour map.
		struct MapCase {
			const char *what;
			int version;
			uint32 features;
			int renderMode;
			std::vector<int> first8;  // entries 0 to 7 after the change
		};
		const MapCase maps[] = {
			{"version 5", 5, 0, 0, {255, 255, 255, 255, 255, 255, 255, 255}},
			{"the old bundles", 3, Klerm::GF_OLD_BUNDLE, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
			{"the old bundles in CGA", 3, Klerm::GF_OLD_BUNDLE, Common::kRenderCGA, {0, 1, 2, 3, 4, 5, 5, 15}},
			{"version 1 keeps its own", 1, Klerm::GF_OLD_BUNDLE, 0, {9, 9, 9, 9, 9, 9, 9, 9}},
		};
		for (const MapCase &c : maps) {
			memset(a->_colorMap, 9, sizeof(a->_colorMap));
			as(c.version, c.features, game.id);
			e->_renderMode = c.renderMode;
			a->setActorCostume(1);
			e->_renderMode = 0;
			e->_game = game;
			EXPECT_EQ(c.first8, std::vector<int>(a->_colorMap, a->_colorMap + 8)) << c.what;
		}

		// The old animation numbers count four directions each.
		as(2, 0, game.id);
		a->animateActor(8);
		EXPECT_EQ(2, a->_currentAnim);
		e->_game = game;
		a->animateActor(8);
		EXPECT_EQ(8, a->_currentAnim);

		// Version 0 names its kids itself; maniac's first releases give
		// them their talk colours.
		as(0, 0, Klerm::GID_MANIAC);
		const byte *name = e->_actors[5]->getActorName();
		ASSERT_TRUE(name);
		EXPECT_STREQ("Bernard", (const char *)name);
		EXPECT_EQ(nullptr, e->_actors[8]->getActorName());
		e->resetActorTalkColors();
		EXPECT_EQ(15, e->_actors[5]->_speechColor);
		EXPECT_EQ(15, e->_actors[9]->_speechColor);
		as(1, 0, Klerm::GID_MANIAC);
		e->resetActorTalkColors();
		EXPECT_EQ(1, e->_actors[5]->_speechColor);
		EXPECT_EQ(12, e->_actors[9]->_speechColor);
		e->_game = game;

		// Version 3 ends a leg on the call after the one that reaches it.
		as(3, 0, game.id);
		a->_position = Common::Point(100, 100);
		a->_walkState = Klerm::kWalkInLeg;
		a->_walkPlan.legBox = a->_currentBox = Klerm::Actor::kNoBox;
		int result = a->beginLeg(Common::Point(108, 100));
		EXPECT_EQ(1, result);
		EXPECT_EQ(1, a->stepAlongLeg());
		EXPECT_EQ(108, a->_position.x);
		EXPECT_EQ(0, a->stepAlongLeg());
		a->stopActorMoving();

		// An actor of another room walks to where it is sent: fitted into
		// the boxes from version 5, as it stands before.
		Klerm::Actor *away = e->_actors[3];
		away->_roomNum = 2;
		away->startWalkActor(400, 10, -1);
		EXPECT_EQ(Common::Point(400, 10), away->_position);
		e->_game = game;
		away->startWalkActor(400, 10, -1);
		EXPECT_EQ(Common::Point(319, 60), away->_position);
		e->_game = game;
	});
}

// Versions 0 to 2 show an actor standing, its init and talk-stop frames
// started over that in this order, its limbs started anew; later versions
// start the init frame only when a costume asked for it. Only later
// versions start the limbs anew for the init frame.
TEST(KlermActors, AnOldActorComesInStandingWithItsInitAndTalkStopFramesOverIt) {
	ActorGame g;
	g.asOtherVersions([&](Klerm::KlermEngine *e, Klerm::Actor *a, const Klerm::GameSettings &game) {
		const struct Case {
			int version;
			bool initPending;
			int shownAnim;
			bool limbsReset;
		} cases[] = {{2, false, 5, true}, {5, false, 7, false}, {5, true, 1, true}};
		for (const Case &c : cases) {
			SCOPED_TRACE(c.version);
			a->hideActor();
			e->_game.version = c.version;
			a->_initAnim = 1;
			a->_standAnim = 3;
			a->_talkStopAnim = 5;
			a->_currentAnim = 7;
			a->_initAnimPending = c.initPending;
			a->_limbState.stepPos[15] = 9;
			a->revealActor();
			EXPECT_TRUE(a->_shown);
			EXPECT_EQ(c.shownAnim, a->_currentAnim);
			EXPECT_EQ(c.limbsReset ? Klerm::kNoStep : 9, a->_limbState.stepPos[15]);
			e->_game = game;
		}
		for (int version : {2, 3}) {
			e->_game.version = version;
			a->_limbState.stepPos[15] = 9;
			a->startAnim(a->_initAnim);
			EXPECT_EQ(version >= 3 ? Klerm::kNoStep : 9, a->_limbState.stepPos[15]) << version;
			e->_game = game;
		}
	});
}

TEST(KlermActors, AVersion3ActorWalksThroughTheGapsBetweenBoxesUnlessABoxIsClosedToIt) {
	struct Case {
		const char *what;
		int flags;     // of the second box
		bool player;
		Common::Point end;
	};
	const Case cases[] = {
		{"an open way", 0, true, Common::Point(200, 100)},
		{"closed to players, for a player", Klerm::kBoxClosed | Klerm::kBoxPlayerRule, true, Common::Point(50, 62)},
		{"closed to players, for another actor", Klerm::kBoxClosed | Klerm::kBoxPlayerRule, false,
		 Common::Point(200, 100)},
		{"closed to all", Klerm::kBoxClosed, false, Common::Point(50, 62)},
	};
	for (const Case &c : cases) {
		KlermTarget t;
		KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 5));
		// Box 1 on the left, box 2 lower and to the right: the way between
		// them is their shared side from y 80 to 127, below the straight
		// line from the start to the destination.
		r.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 60, 100, 127),
		           KlermTest::rectangleBox(100, 80, 250, 127)};
		r.boxes[2].flags = c.flags;
		Assembler boot;
		boot.loadRoom(1).createBoxMatrix().breakHere();
		Klerm::KlermEngine *e = nullptr;
		t.write(KlermTarget::roomGame(r, boot));
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
		const int number = 5;
		Klerm::Actor_v3 a(e, number);
		e->putClass(number, 31, c.player);
		a._roomNum = 1;
		a._position = Common::Point(50, 62);
		a.snapToBoxes();
		a.startWalkActor(200, 100, -1);
		int outside = 0;
		for (int frame = 0; frame < 200 && a._walkState; frame++) {
			a.walkStep();
			outside += !e->isPointInBox(1, a._position.x, a._position.y) &&
			           !e->isPointInBox(2, a._position.x, a._position.y);
		}
		EXPECT_EQ(0, a._walkState) << c.what;
		EXPECT_EQ(c.end, a._position) << c.what;
		EXPECT_EQ(0, outside) << c.what;
		// Version 3 boxes have no scale.
		EXPECT_EQ(255, a._scaleH) << c.what;
	}
}

TEST(KlermActors, AVersion2ActorWalksFromBoxOutlineToBoxOutline) {
	struct Case {
		const char *what;
		int flags;  // of the second box
		Common::Point end;
	};
	// In units of 8 by 2 pixels: box 0 from x 2 to 10, box 1 from 10 to 20,
	// both from y 10 to 30.
	const Case cases[] = {
		{"an open way", 0, Common::Point(15, 25)},
		// The actor still comes to the border, then stops.
		{"a closed box", Klerm::kBoxClosed, Common::Point(10, 20)},
	};
	for (const Case &c : cases) {
		ActorGame g;
		g.start(0, 100, 100);
		g.playFrames(1, [&] {
			Klerm::KlermEngine *e = g.e;
			const Klerm::GameSettings game = e->_game;
			const byte noBox = Klerm::Actor::kNoBox;
			e->_game.version = 2;
			Klerm::Actor::kNoBox = 255;
			const std::vector<byte> boxes = {2, 10, 30, 2, 10, 2, 10, 0, 0, 10, 30, 10, 20, 10, 20, 0, (byte)c.flags};
			// A row offset per box, then the rows: from either box to
			// either, straight into it.
			const std::vector<byte> matrix = {0, 2, 0, 1, 0, 1};
			for (int index : {1, 2}) {
				const std::vector<byte> &data = index == 1 ? matrix : boxes;
				e->_res->nukeResource(Klerm::rtMatrix, index);
				memcpy(e->_res->createResource(Klerm::rtMatrix, index, (uint32)data.size()), data.data(), data.size());
			}
			Klerm::Actor_v2 a(e, 5);
			EXPECT_EQ(0, a._walkAnim);
			EXPECT_EQ(1, a._standAnim);
			EXPECT_EQ(1u, a._walkSpeedX);
			a._roomNum = 1;
			a._position = Common::Point(4, 20);
			a.snapToBoxes();
			EXPECT_EQ(0, a._currentBox) << c.what;
			a.startWalkActor(15, 25, -1);
			for (int frame = 0; frame < 100 && a._walkState; frame++)
				a.walkStep();
			EXPECT_EQ(0, a._walkState) << c.what;
			EXPECT_EQ(c.end, a._position) << c.what;
			// Players are the actors the two variables name.
			e->_klermVars[42] = 4;
			e->_klermVars[43] = 6;
			EXPECT_TRUE(a.isPlayer());
			e->_klermVars[43] = 4;
			EXPECT_FALSE(a.isPlayer());
			e->_game = game;
			Klerm::Actor::kNoBox = noBox;
		});
	}
}

// The rules of versions 6 to 8, tried on a version-5 game told to be one.
// From version 6 a classic costume's fields start 6 bytes further into its
// block: the version 5 costume moved there, for a game told to be later.
void moveCostumeToLaterLayout(Klerm::KlermEngine *e, int costume) {
	const byte *old = e->getResourceAddress(Klerm::rtCostume, costume);
	ASSERT_NE(nullptr, old);
	std::vector<byte> bytes(old, old + e->getResourceSize(Klerm::rtCostume, costume));
	bytes.insert(bytes.begin() + 8, 6, 0);
	memcpy(e->_res->createResource(Klerm::rtCostume, costume, (uint32)bytes.size()), bytes.data(), bytes.size());
}

TEST(KlermActors, TheLaterVersionsKeepTheirOwnActorRules) {
	// Its deaths come while the game's timer thread runs: each starts a
	// fresh process, since a child forked then can hang on a held lock.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	ActorGame g;
	g.asOtherVersions([&](Klerm::KlermEngine *e, Klerm::Actor *a, const Klerm::GameSettings &game) {

		// Turning keeps a walk in progress from version 7.
		for (int version : {5, 7}) {
			if (version == 7)
				moveCostumeToLaterLayout(e, a->_costumeNum);
			e->_game.version = version;
			a->_direction = 180;
			a->_walkState = Klerm::kWalkInLeg;
			a->turnToDirection(90);
			EXPECT_EQ(version == 7 ? Klerm::kWalkInLeg | Klerm::kWalkTurning : (int)Klerm::kWalkTurning, a->_walkState)
			    << version;
			EXPECT_EQ(90, a->_wantedDirection) << version;
		}
		// Already facing that way, version 7 only ends the turn.
		a->turnToDirection(180);
		EXPECT_EQ(Klerm::kWalkInLeg, a->_walkState);
		a->stopActorMoving();

		// Animations and their commands by thousands.
		a->animateActor(3090);
		EXPECT_EQ(90, a->_direction);
		a->animateActor(4270);
		EXPECT_EQ(Klerm::kWalkTurning, a->_walkState);
		EXPECT_EQ(270, a->_wantedDirection);
		a->animateActor(0xFF);
		EXPECT_EQ(0, a->_walkState);
		EXPECT_EQ(a->_standAnim, a->_currentAnim);
		a->startAnim(1001);
		EXPECT_EQ(a->_initAnim, a->_currentAnim);

		// A box's extra facing forces the way an actor turns.
		e->setBoxFlags(1, 0x8000 | 90);
		a->_currentBox = 1;
		a->_wantedDirection = 180;
		EXPECT_EQ(90, a->nextTurnDirection(false));
		EXPECT_EXIT(e->setBoxFlags(65, 0x8000), testing::ExitedWithCode(1), "Assertion failed box >= 0 && box < 65");
		e->_boxDirectionFlags[1] = 0;

		// An actor of another room is not walked.
		Klerm::Actor *away = e->_actors[3];
		away->_roomNum = 2;
		away->_position = Common::Point(5, 5);
		away->startWalkActor(200, 100, 90);
		EXPECT_EQ(Common::Point(5, 5), away->_position);

		// The last two games turn to the angle of the way, 2 right for 1
		// down (116 degrees) to the nearest of eight facings, not "down".
		for (byte id : {game.id, (byte)Klerm::GID_DIG}) {
			e->_game.id = id;
			a->_position = Common::Point(100, 100);
			a->_walkState = Klerm::kWalkInLeg;
			a->_walkPlan.legBox = a->_currentBox = Klerm::Actor::kNoBox;
			a->beginLeg(Common::Point(200, 150));
			EXPECT_EQ(id == Klerm::GID_DIG ? 135 : 180, a->_wantedDirection) << (int)id;
			a->stopActorMoving();
		}
		e->_game.id = game.id;

		// A reset takes the box's z-plane and object 0's classes.
		e->_classData[0] = 0x1234;
		away->initActor(1);
		EXPECT_EQ(100, away->_forcedZPlane);
		EXPECT_EQ(0x1234u, e->_classData[3]);
		e->_classData[0] = 0;
		e->_game = game;
	});
}

TEST(KlermActors, ASaveOfTheOldestGamesBeforeVersion70HoldsPixels) {
	struct Case {
		uint32 saveVersion;
		Common::Point position;
		uint32 speedX, speedY;
		int elevation;
	};
	// Kept in pixels before version 70: read back in units of 8 by 2.
	const Case cases[] = {{69, Common::Point(10, 20), 1, 1, 3}, {70, Common::Point(80, 40), 8, 2, 6}};
	for (const Case &c : cases) {
		ActorGame g;
		g.asOtherVersions([&](Klerm::KlermEngine *e, Klerm::Actor *, const Klerm::GameSettings &) {
			e->_game.version = 2;
			Klerm::Actor_v2 saved(e, 5), loaded(e, 5);
			saved._position = Common::Point(80, 40);
			saved._walkSpeedX = 8;
			saved._walkSpeedY = 2;
			saved._elevation = 6;
			saved._walkPlan.walkTarget = Common::Point(-1, 30);
			std::vector<byte> buffer(4096);
			Common::MemoryWriteStream out(buffer.data(), (uint32)buffer.size());
			Klerm::Serializer writer(0, &out, c.saveVersion);
			saved.saveOrLoad(&writer);
			Common::MemoryReadStream in(buffer.data(), (uint32)buffer.size());
			Klerm::Serializer reader(&in, 0, c.saveVersion);
			loaded.saveOrLoad(&reader);
			EXPECT_EQ(c.position, loaded._position) << c.saveVersion;
			EXPECT_EQ(c.speedX, loaded._walkSpeedX) << c.saveVersion;
			EXPECT_EQ(c.speedY, loaded._walkSpeedY) << c.saveVersion;
			EXPECT_EQ(c.elevation, loaded._elevation) << c.saveVersion;
			// No destination and no pending point stay what they are.
			EXPECT_EQ(-1, loaded._walkPlan.walkTarget.x) << c.saveVersion;
			EXPECT_EQ(Klerm::kNoPendingPoint, loaded._walkPlan.pendingPoint.x) << c.saveVersion;
		});
	}
}

TEST(KlermActors, SamnmaxKeepsItsOwnActorRules) {
	ActorGame g;
	g.asOtherVersions([&](Klerm::KlermEngine *e, Klerm::Actor *ego, const Klerm::GameSettings &game) {
		// Actors 1 and 2 at one depth, 3 in front: the double loop leaves 2
		// before 1; samnmax orders equal depths by number.
		for (byte id : {game.id, (byte)Klerm::GID_SAMNMAX}) {
			e->_game.id = id;
			const int ys[] = {10, 10, 5};
			for (int n = 1; n <= 3; n++) {
				e->_actors[n]->_roomNum = 1;
				e->_actors[n]->_position = Common::Point(100, ys[n - 1]);
			}
			e->processActors();
			std::vector<int> order;
			for (int i = 0; i < 3; i++)
				order.push_back(e->_drawOrder[i]->_actorNum);
			EXPECT_EQ(id == Klerm::GID_SAMNMAX ? std::vector<int>({3, 1, 2}) : std::vector<int>({3, 2, 1}), order);
		}
		// A box of the player rule keeps the scale the scripts set.
		e->setBoxFlags(1, Klerm::kBoxPlayerRule);
		ego->_currentBox = 1;
		ego->_scaleH = ego->_scaleV = 100;
		ego->setScaleFromBox();
		EXPECT_EQ(100, ego->_scaleH);
		// One room puts actor 5 a pixel to the right.
		Klerm::Actor *five = e->_actors[5];
		five->putActor(235, 236, 16);
		EXPECT_EQ(236, five->_position.x);
		e->_game.id = game.id;
		ego->setScaleFromBox();
		EXPECT_EQ(255, ego->_scaleH);
		five->putActor(235, 236, 16);
		EXPECT_EQ(235, five->_position.x);
	});
}

TEST(KlermActors, InvalidActorsAndCostumesAreClearErrors) {
	ActorGame g;
	g.start(0, 100, 100);
	EXPECT_EXIT(g.e->derefActor(13, "test"), testing::ExitedWithCode(1), "Invalid actor 13 in test");
	EXPECT_EQ(nullptr, g.e->derefActorSafe(40, "test"));
	// A costume the game does not have, in its range and past it.
	EXPECT_EXIT(g.e->_costumeLoader->loadCostume(3), testing::ExitedWithCode(1), "costume 3 not in room 0");
	EXPECT_EXIT(g.e->_costumeLoader->loadCostume(40), testing::ExitedWithCode(1), "Illegal Glob type Costume \\(3\\) num 40");
}

TEST(KlermActors, AnimationVariablesKeepSignedValuesAndRefuseNumbersPast26) {
	ActorGame g;
	g.start(0, 100, 100);
	Klerm::Actor *a = g.e->derefActor(1, "test");
	const struct {
		int n, value;
	} cases[] = {{0, 5}, {26, -3}, {13, 32767}, {7, -32768}};
	for (const auto &c : cases) {
		a->setAnimVar(c.n, c.value);
		EXPECT_EQ(c.value, a->getAnimVar(c.n)) << c.n;
	}
	// A new actor record starts with them all zero.
	a->initActor(-1);
	EXPECT_EQ(0, a->getAnimVar(26));
	EXPECT_EXIT(a->getAnimVar(27), testing::ExitedWithCode(1), "getAnimVar: 27 is out of bounds \\(0,26\\)");
	EXPECT_EXIT(a->setAnimVar(-1, 0), testing::ExitedWithCode(1), "setAnimVar: -1 is out of bounds \\(0,26\\)");
}

TEST(KlermActors, TheFirstActorInTheRoomThatAsksForASoundGetsItTheOthersAreDropped) {
	ActorGame g;
	g.start(0, 100, 100);
	std::vector<int> queued;
	delete g.e->_sound;
	g.e->_sound = new RecordingSound(g.e, &queued);
	const int kAway = 3;
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 1; }, [&] {
			Klerm::Actor *away = g.e->derefActor(kAway, "test");
			away->_soundList[0] = 43;
			away->_limbState.soundRequest = 1;
		}),
		// An actor outside the room asks in vain, and its request waits.
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 3; }, [&] {
			EXPECT_TRUE(queued.empty());
			EXPECT_EQ(1, g.e->derefActor(kAway, "test")->_limbState.soundRequest);
			Klerm::Actor *ego = g.e->derefActor(kEgo, "test");
			ego->_soundList[0] = 42;
			ego->_limbState.soundRequest = 2;
		}),
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 5; }, [&] {
			EXPECT_EQ(std::vector<int>({42}), queued);
			EXPECT_EQ(0, g.e->derefActor(kEgo, "test")->_limbState.soundRequest);
			EXPECT_EQ(0, g.e->derefActor(kAway, "test")->_limbState.soundRequest);
			g.e->quitGame();
		}),
	}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermSound, Monkey2HoldsWoodticksMusicWhileLargosThemePlays) {
	const int kStarted = 101;
	const byte kStartSound = 0x1C;
	KlermTarget t;
	Assembler boot;
	boot.move(19, 4).loadRoom(1).raw({kStartSound, 110}).move(kStarted, 1);
	size_t loop = boot.here();
	boot.breakHere().increment(kFrames).jumpTo(loop);
	KlermTest::Game game;
	game.rooms = {KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 5))};
	game.scripts = {{1, 1, boot.code()}};
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	ASSERT_EQ(Klerm::GID_MONKEY2, e->_game.id);
	std::vector<int> queued;
	delete e->_sound;
	RecordingSound *sound = new RecordingSound(e, &queued);
	sound->running = {151};
	e->_sound = sound;
	// Several frames at four ticks of 15 ms each.
	const uint32 heldUntil = t.system.getMillis() + 400;
	GameDriver::Result r = t.driver.play({
		t.driver.when([&] { return (int32)(t.system.getMillis() - heldUntil) >= 0; }, [&] {
			// Held: the script stays on the opcode.
			EXPECT_TRUE(queued.empty());
			EXPECT_EQ(0, e->_klermVars[kStarted]);
			sound->running.clear();
		}),
		t.driver.when([&] { return e->_klermVars[kStarted] == 1; }, [&] {
			EXPECT_EQ(std::vector<int>({110}), queued);
			e->quitGame();
		}),
	}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace
