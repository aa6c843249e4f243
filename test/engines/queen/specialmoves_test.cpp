/*
 * Runs special moves on a whole engine and checks the state they leave and the time they take on
 * the manual clock. The move table has to be filled by fillSpecialMoves after the engine has
 * started; startGame does both. EachMoveHasItsEffect goes through rows of setup, check and
 * expected duration, while the other tests cover early ends, empty slots, waits and the tables of
 * the demo and the interview. A duration also counts the frames a move ran, at 100 ms each or 10
 * ms in fast mode.
 */
#include <gtest/gtest.h>

#include "engines/queen/actionscene.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "test/engines/queen/scene_game.h"

#include <functional>
#include <string>
#include <vector>

using namespace QueenScene;
using Queen::ActionScene;

namespace {

const int kSfxRoom = 50, kRoomSfx = 5;

// Opens up bob, engine and logic, which SceneTest keeps protected, since the setup and check
// functions of a MoveCase are not members and reach the engine through a reference to the test.
class QueenSpecialMoveTest : public SceneTest {
public:
	using SceneTest::bob;
	using SceneTest::engine;
	using SceneTest::logic;

	SceneEngine *startGame(const char *version = "PEM10") {
		SceneTables t = SceneTables::game();
		t.roomSounds[kSfxRoom - 1] = kRoomSfx;
		t.areas[103 - 1].assign(7, { 1, 0, 0, 10, 10 });
		// The seventh area starts with a negative mask, which means switched off; move 23 has to
		// turn -5 into 5.
		t.areas[103 - 1][6].neighbourMask = -5;
		SceneEngine *e = start(version, t);
		// The table depends on the version, so it is filled after start: move 1 is empty in the
		// full PC game and a flight in the interview.
		logic()->fillSpecialMoves();
		return e;
	}
	Queen::Display *display() { return engine()->display(); }
	Queen::Graphics *graphics() { return engine()->graphics(); }
	Queen::Input *input() { return engine()->input(); }
	int16 scroll() { return display()->horizontalScroll(); }
	void setScroll(int16 s) { display()->horizontalScroll(s); }
	int16 objectName(int n) { return logic()->objectData(n)->name; }
	const byte *screenColour(int c) { return display()->screenPalette() + 3 * c; }
	// Runs the move; the milliseconds it took on the manual clock.
	int run(uint16 move) {
		return millisOf([&] { logic()->runSpecialMove(move); });
	}
};

const int kFrame = 100, kFastFrame = 10;

// One run of a move: setup prepares the engine, the move runs and is timed, then check looks at
// the result. Time spent in setup does not count, even where it runs another move first.
struct MoveCase {
	const char *name;
	uint16 move;
	const char *version;
	std::function<void(QueenSpecialMoveTest &)> setup;
	std::function<void(QueenSpecialMoveTest &)> check;
	int millis;  // the frames the move takes, in milliseconds
	// Sending colours to the screen takes time of its own (fades, flashes):
	// the move takes up to a second more.
	bool colourWork = false;
};

TEST_F(QueenSpecialMoveTest, EachMoveHasItsEffect) {
	typedef QueenSpecialMoveTest &T;
	const MoveCase cases[] = {
		{ "dress", 2, "PEM10", [](T) {}, [](T t) { EXPECT_EQ(2, t.logic()->gameState(Queen::VAR_JOE_DRESSING_MODE)); }, 0, true },
		{ "clothes", 3, "PEM10", [](T t) { t.logic()->gameState(Queen::VAR_JOE_DRESSING_MODE, 2); },
		  [](T t) { EXPECT_EQ(0, t.logic()->gameState(Queen::VAR_JOE_DRESSING_MODE)); }, 0, true },
		{ "underwear", 4, "PEM10", [](T) {}, [](T t) { EXPECT_EQ(1, t.logic()->gameState(Queen::VAR_JOE_DRESSING_MODE)); }, 0, true },
		// Joe's colours 144 to 159: the dress has white at 149.
		{ "dress colours", 5, "PEM10", [](T) {}, [](T t) { EXPECT_EQ(255, t.screenColour(149)[0]); }, 0, true },
		{ "normal colours", 6, "PEM10", [](T t) { t.logic()->runSpecialMove(5); }, [](T t) { EXPECT_EQ(119, t.screenColour(150)[0]); }, 0, true },
		{ "car starts", 7, "PEM10", [](T t) { t.bob(6)->active = false; },
		  [](T t) {
			  EXPECT_EQ(ActionScene::FLAG_PLAYING, t.engine()->actionScene()->flag());
			  EXPECT_TRUE(t.bob(6)->active);
		  }, 0 },
		{ "car stops: the object's bob and bob 7 go", 8, "PEM10",
		  [](T t) {
			  t.logic()->runSpecialMove(7);
			  t.bob(20)->active = true;  // object 594's static bob
		  },
		  [](T t) {
			  EXPECT_EQ(ActionScene::FLAG_STOPPED, t.engine()->actionScene()->flag());
			  EXPECT_FALSE(t.bob(20)->active);
			  EXPECT_FALSE(t.bob(7)->active);
			  EXPECT_TRUE(t.bob(5)->active);
		  }, 0 },
		{ "fight starts", 9, "PEM10", [](T) {},
		  [](T t) {
			  EXPECT_EQ(ActionScene::FLAG_PLAYING, t.engine()->actionScene()->flag());
			  EXPECT_EQ(1, t.logic()->gameState(148));
		  }, 0 },
		{ "waits for the fight to finish its table", 10, "PEM10",
		  [](T t) {
			  // The fight advances with the frames while its room 69 is the current one; in room 2
			  // the wait would run to its limit.
			  t.logic()->currentRoom(69);
			  t.logic()->runSpecialMove(9);
		  },
		  [](T t) { EXPECT_EQ(ActionScene::FLAG_STOPPED, t.engine()->actionScene()->flag()); }, 46 * kFrame },
		{ "bob 5 grows, objects change", 11, "PEM10",
		  [](T t) {
			  // Objects are named by their own number here, so these two start out negated and
			  // must come back positive, while 522, 523 and 525 must turn negative.
			  for (int o : { 521, 526 })
				  t.logic()->objectData(o)->name = -o;
		  },
		  [](T t) {
			  EXPECT_EQ(38, t.bob(5)->frameNum);
			  EXPECT_EQ(98, t.bob(5)->scale);
			  EXPECT_EQ(160, t.bob(5)->x);
			  EXPECT_EQ(200, t.bob(5)->y);
			  for (int o : { 521, 526 })
				  EXPECT_EQ(o, t.objectName(o));
			  for (int o : { 522, 525, 523 })
				  EXPECT_EQ(-o, t.objectName(o));
			  EXPECT_EQ(524, t.objectName(524));
			  EXPECT_EQ(1, t.logic()->gameState(157));
		  }, (23 + 21) * kFrame },
		{ "bob 5 rises on the Amiga", 11, "aEM10", [](T) {},
		  [](T t) {
			  EXPECT_EQ(200, t.bob(5)->y);
			  EXPECT_EQ(100, t.bob(5)->scale);
		  }, (31 + 21) * kFrame },
		{ "bob 5 grows, two objects go", 12, "PEM10", [](T) {},
		  [](T t) {
			  EXPECT_EQ(-524, t.objectName(524));
			  EXPECT_EQ(-526, t.objectName(526));
			  EXPECT_EQ(521, t.objectName(521));
			  EXPECT_EQ(0, t.logic()->gameState(157));
		  }, (23 + 21) * kFrame },
		{ "bob 6 shrinks", 13, "PEM10", [](T) {}, [](T t) { EXPECT_EQ(35, t.bob(6)->scale); }, 14 * kFrame },
		{ "quit after 40 frames", 14, "PEM10", [](T) {}, [](T t) { EXPECT_TRUE(t.engine()->quitRequested()); }, 40 * kFrame },
		{ "scroll right, then follow bob 1", 15, "PEM10", [](T) {},
		  [](T t) {
			  // 320 pixels in 20 frames make 16 a frame, and 320 is as far as a 640-pixel picture
			  // can go on a 320-pixel screen.
			  EXPECT_EQ(320, t.scroll());
			  EXPECT_EQ(1, t.graphics()->cameraBob());
		  }, 20 * kFrame },
		{ "camera on Joe", 16, "PEM10", [](T t) { t.graphics()->cameraBob(-1); }, [](T t) { EXPECT_EQ(0, t.graphics()->cameraBob()); }, 0 },
		{ "slow pan right", 17, "PEM10", [](T) {},
		  [](T t) {
			  // At one pixel a frame the way to 285 takes 285 frames, and one more runs.
			  EXPECT_EQ(285, t.scroll());
			  EXPECT_FALSE(t.input()->fastMode());
		  }, 286 * kFastFrame },
		{ "pan back left", 18, "PEM10", [](T t) { t.setScroll(102); },
		  [](T t) {
			  // 102 pixels in steps of 4 take 25 whole steps and a last one that is cut off at 0,
			  // hence 26 frames.
			  EXPECT_EQ(0, t.scroll());
			  EXPECT_FALSE(t.input()->fastMode());
		  }, 26 * kFastFrame },
		{ "game state 167", 19, "PEM10", [](T) {}, [](T t) { EXPECT_EQ(1, t.logic()->gameState(167)); }, 0 },
		{ "scroll right, camera stays free", 20, "PEM10", [](T t) { t.setScroll(300); },
		  [](T t) {
			  // From 300 there are 20 pixels left, so a step of 16 and a shorter one up to the
			  // limit take two frames.
			  EXPECT_EQ(320, t.scroll());
			  EXPECT_EQ(-1, t.graphics()->cameraBob());
		  }, 2 * kFrame },
		{ "lights off", 21, "PEM10", [](T t) { t.logic()->currentRoom(2); },
		  [](T t) {
			  EXPECT_EQ(0, t.screenColour(16)[1]);
			  EXPECT_EQ(0, t.screenColour(223)[1]);
		  }, 0, true },
		{ "lights on", 22, "PEM10",
		  [](T t) {
			  // The room's colours 16 to 223 must come back on the screen: byte 48 of the palette
			  // is 3 * 16, and the range holds 208 colours.
			  t.logic()->currentRoom(2);
			  t.logic()->runSpecialMove(21);
		  },
		  [](T t) { EXPECT_EQ(0, memcmp(t.display()->roomPalette() + 48, t.screenColour(16), 3 * 208)); }, 0, true },
		{ "area 7 of room 103 switched on", 23, "PEM10", [](T) {},
		  [](T t) {
			  EXPECT_EQ(5, t.engine()->grid()->area(103, 7)->neighbourMask);
			  EXPECT_FALSE(t.engine()->grid()->area(103, 7)->switchedOff());
		  }, 0 },
		{ "scroll right to Joe, one more frame", 24, "PEM10", [](T t) { t.bob(0)->x = 300; },
		  [](T t) {
			  // Joe at 300 is centred by a scroll of 300 - 160 = 140. In steps of 16 that is 9
			  // frames, and the move runs one more.
			  EXPECT_EQ(140, t.scroll());
			  EXPECT_EQ(0, t.graphics()->cameraBob());
		  }, 10 * kFrame },
		{ "scroll left to Joe", 24, "PEM10",
		  [](T t) {
			  t.setScroll(320);
			  t.bob(0)->x = 300;
		  },
		  [](T t) { EXPECT_EQ(140, t.scroll()); }, 12 * kFrame },
		{ "Joe already in view", 24, "PEM10", [](T t) { t.bob(0)->x = 100; }, [](T t) { EXPECT_EQ(0, t.scroll()); }, 1 * kFrame },
		{ "game state 85", 25, "PEM10", [](T) {}, [](T t) { EXPECT_EQ(1, t.logic()->gameState(85)); }, 0 },
		{ "scroll left to 144", 26, "PEM10", [](T t) { t.setScroll(320); }, [](T t) { EXPECT_EQ(144, t.scroll()); }, 22 * kFrame },
		{ "already left of 144", 26, "PEM10", [](T t) { t.setScroll(100); }, [](T t) { EXPECT_EQ(100, t.scroll()); }, 0 },
		{ "bobs 5 and 6 close in while the screen scrolls", 27, "PEM10",
		  [](T t) {
			  t.bob(5)->x = 0;
			  t.bob(6)->x = 200;
		  },
		  [](T t) {
			  EXPECT_EQ(320, t.scroll());
			  // Both bobs move in two legs of 18 and 22 frames. In the first, bob 5 takes 10
			  // pixels a frame and bob 6 takes 6, so the gap shrinks by 4 a frame from 200 to 128.
			  // In the second both take 8, the pace of the scroll, and the gap holds.
			  EXPECT_EQ(10 * 18 + 8 * 22, t.bob(5)->x);
			  EXPECT_EQ(200 + 6 * 18 + 8 * 22, t.bob(6)->x);
		  }, 40 * kFrame },
		{ "bobs 5 and 6 close in on the Amiga", 27, "aEM10",
		  [](T t) {
			  t.bob(5)->x = 0;
			  t.bob(6)->x = 200;
		  },
		  [](T t) {
			  EXPECT_EQ(0, t.scroll());
			  // Without a scroll the approach is 2 pixels a frame from each side: 18 frames move
			  // each bob by 36, and the gap is 128 again.
			  EXPECT_EQ(36, t.bob(5)->x);
			  EXPECT_EQ(164, t.bob(6)->x);
		  }, 40 * kFrame },
		{ "bob 5 flies in and lands", 28, "PEM10", [](T t) { t.logic()->currentRoom(kSfxRoom); },
		  [](T t) {
			  EXPECT_EQ(0, t.scroll());
			  EXPECT_EQ(163 - 200, t.bob(5)->x);
			  EXPECT_EQ(163 - 200, t.bob(6)->x);
			  EXPECT_EQ(t.bob(5)->y + 10, t.bob(6)->y);
			  EXPECT_EQ(100, t.bob(5)->scale);
			  EXPECT_TRUE(t.bob(6)->animating);
			  EXPECT_EQ(160, t.bob(20)->x);
			  EXPECT_EQ(0, t.bob(20)->y);
			  EXPECT_EQ(0, t.graphics()->cameraBob());
			  // The recorded 5 is the sound that startGame gave to room 50, which is why setup
			  // goes there.
			  EXPECT_EQ(std::vector<int>({ kRoomSfx }), t.engine()->recorder()->sfxPlayed);
		  }, (83 + 1 + 20) * kFrame },
		{ "bob 7 recedes", 29, "PEM10",
		  [](T t) {
			  t.bob(7)->x = 200;
			  t.bob(7)->y = 0;
		  },
		  [](T t) {
			  EXPECT_EQ(150, t.bob(7)->x);
			  EXPECT_EQ(112, t.bob(7)->y);
			  EXPECT_EQ(18, t.bob(7)->scale);
		  }, 1167 * kFrame },
		{ "bob 7 already near", 29, "PEM10", [](T t) { t.bob(7)->x = 150; t.bob(7)->scale = 50; },
		  [](T t) { EXPECT_EQ(100, t.bob(7)->scale); }, 0 },
		{ "bob 20 grows, then the room fades", 30, "PEM10", [](T t) { t.bob(7)->active = true; },
		  [](T t) {
			  EXPECT_FALSE(t.bob(7)->active);
			  EXPECT_EQ(100, t.bob(20)->scale);
			  EXPECT_EQ(160, t.bob(20)->x);
			  EXPECT_EQ(100, t.bob(20)->y);
		  }, (20 + 50) * kFrame, true },
		{ "bob 20 without growing on the Amiga", 30, "aEM10", [](T t) { t.bob(20)->scale = 40; },
		  [](T t) { EXPECT_EQ(40, t.bob(20)->scale); }, 50 * kFrame, true },
		{ "waits for the car's step 60", 31, "PEM10",
		  [](T t) {
			  t.logic()->currentRoom(74);
			  t.logic()->runSpecialMove(7);
		  },
		  [](T t) { EXPECT_EQ(60, t.engine()->actionScene()->stepIndex()); }, 60 * kFrame },
		{ "bob 5 rises and grows", 34, "PEM10", [](T t) { t.bob(5)->animating = true; },
		  [](T t) {
			  EXPECT_EQ(161, t.bob(5)->x);
			  EXPECT_EQ(120, t.bob(5)->y);
			  EXPECT_EQ(100, t.bob(5)->scale);
			  EXPECT_FALSE(t.bob(5)->animating);
		  }, 20 * kFrame },
		{ "bob 5 rises on the Amiga", 34, "aEM10", [](T) {},
		  [](T t) {
			  EXPECT_EQ(300 - 4 * 46, t.bob(5)->y);
			  EXPECT_EQ(100, t.bob(5)->scale);
		  }, 46 * kFrame },
		{ "parallax pan", 36, "PEM10", [](T) {},
		  [](T t) {
			  EXPECT_EQ(160, t.scroll());
			  // Over 20 steps the screen moves 8 pixels at a time and the bobs 16, 24 or 32, so
			  // bob 20 ends at 115 - 320 = -205. The move takes one frame more than it has steps.
			  EXPECT_EQ(115 - 16 * 20, t.bob(20)->x);
			  EXPECT_EQ(160 - 16 * 20, t.bob(22)->x);
			  EXPECT_EQ(320 - 24 * 20, t.bob(1)->x);
			  EXPECT_EQ(480 - 32 * 20, t.bob(26)->x);
			  EXPECT_FALSE(t.input()->fastMode());
		  }, 21 * kFastFrame },
		{ "pan right with bobs", 38, "PEM10", [](T) {},
		  [](T t) {
			  EXPECT_EQ(290, t.scroll());
			  EXPECT_EQ(560 - 2 * 290, t.bob(20)->x);
			  EXPECT_EQ(30 - 290, t.bob(21)->x);
			  EXPECT_EQ(540 - 3 * 290, t.bob(22)->x);
			  EXPECT_EQ(-2 * 290, t.bob(24)->x);
		  }, 291 * kFastFrame },
		{ "pan left with bobs", 39, "PEM10",
		  [](T t) {
			  t.setScroll(300);
			  t.bob(21)->x = 100;
		  },
		  [](T t) {
			  EXPECT_EQ(0, t.scroll());
			  EXPECT_EQ(136, t.bob(21)->x);
			  EXPECT_EQ(300, t.bob(22)->x);
		  }, 60 * kFastFrame },
	};
	for (const MoveCase &c : cases) {
		SCOPED_TRACE(std::string(c.name) + " (move " + std::to_string(c.move) + ", " + c.version + ")");
		startGame(c.version);
		// Bob -1 frees the camera, so that frames do not scroll the screen towards Joe and the
		// scroll is left to the move.
		graphics()->cameraBob(-1);
		c.setup(*this);
		const int millis = run(c.move);
		c.check(*this);
		if (c.colourWork) {
			EXPECT_LE(c.millis, millis);
			EXPECT_GT(c.millis + 1000, millis);
		} else {
			EXPECT_EQ(c.millis, millis);
		}
	}
}

TEST_F(QueenSpecialMoveTest, ShakeOnceEndsUnshaken) {
	startGame();
	EXPECT_EQ(2 * kFrame, run(32));
	EXPECT_EQ(0, _system.shakePos());
}

TEST_F(QueenSpecialMoveTest, FlashSendsAWhitePaletteThenTheScreenOne) {
	startGame();
	// Uploads from the start of the game are dropped, so that just the move's own are counted.
	_system.uploads().clear();
	EXPECT_GT(kFrame, run(37));  // no frame runs
	ASSERT_EQ(2u, _system.uploads().size());
	EXPECT_EQ(255, _system.uploads()[0].firstRed);
	EXPECT_EQ(256u, _system.uploads()[0].num);
	EXPECT_EQ(display()->screenPalette()[0], _system.uploads()[1].firstRed);
}

TEST_F(QueenSpecialMoveTest, EmptySlotsAndNumbersPastTheTableDoNothing) {
	struct Case {
		const char *version;
		std::vector<uint16> moves;
	} const cases[] = {
		{ "PEM10", { 0, 1, 35, 40, 41, 255, 65535 } },
		// The PC-only moves.
		{ "aEM10", { 5, 6, 13, 17, 18, 32, 36, 37, 38, 39 } },
	};
	for (const Case &c : cases) {
		startGame(c.version);
		setScroll(40);
		graphics()->cameraBob(-1);
		// A distinct x for each of 30 bobs, and a scroll that is neither 0 nor 320, make a stray
		// change show.
		for (int n = 0; n < 30; ++n)
			bob(n)->x = n;
		for (uint16 move : c.moves) {
			SCOPED_TRACE(std::string(c.version) + " move " + std::to_string(move));
			_system.uploads().clear();
			EXPECT_EQ(0, run(move));
			EXPECT_EQ(40, scroll());
			for (int n = 0; n < 30; ++n)
				EXPECT_EQ(n, bob(n)->x);
			EXPECT_TRUE(_system.uploads().empty());
			EXPECT_FALSE(engine()->quitRequested());
			EXPECT_FALSE(input()->fastMode());
			EXPECT_EQ(0, _system.shakePos());
		}
	}
}

TEST_F(QueenSpecialMoveTest, EscapeInACutawayEndsThePansEarly) {
	struct Case {
		uint16 move;
		int16 startScroll, endScroll;  // the pan's full way
	} const cases[] = {
		{ 17, 0, 285 }, { 18, 300, 0 }, { 36, 0, 160 }, { 38, 0, 290 }, { 39, 300, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE("move " + std::to_string(c.move));
		startGame();
		setScroll(c.startScroll);
		// Escape ends a cutaway only while one is running and quitting is allowed, so both are set
		// before the key arrives.
		input()->cutawayRunning(true);
		input()->canQuit(true);
		_system.pushEventAfterDelays(5, TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
		const int millis = run(c.move);
		EXPECT_TRUE(input()->cutawayQuit());
		EXPECT_LE(millis, 6 * kFastFrame);
		// The pan stops part of the way: some steps were made, but not all.
		EXPECT_NE(c.endScroll, scroll());
		EXPECT_NE(c.startScroll, scroll());
		// Fast mode has to be switched off on this way out too, or the game would go on at 10 ms a
		// frame.
		EXPECT_FALSE(input()->fastMode());
		input()->cutawayRunning(false);
	}
}

TEST_F(QueenSpecialMoveTest, PuzzleAttemptsSpeakOnEveryFourthCall) {
	startGame();
	// Description 226 is not in this world: the line Joe would say is
	// refused with a warning that names it.
	for (int round = 0; round < 2; ++round) {
		// The count wraps at four, giving 1, 2, 3 and 0, and Joe speaks as it returns to 0. The
		// second round shows that the cycle starts again.
		for (int call = 1; call <= 4; ++call) {
			SCOPED_TRACE("call " + std::to_string(call));
			testing::internal::CaptureStderr();
			run(33);
			const std::string said = testing::internal::GetCapturedStderr();
			EXPECT_EQ(call == 4, said.find("226") != std::string::npos) << said;
			EXPECT_EQ(call % 4, logic()->puzzleAttemptCount());
		}
	}
}

TEST_F(QueenSpecialMoveTest, StopWaitIsBoundedWhenNoFightSteps) {
	startGame();
	logic()->currentRoom(2);  // not the fight's room: nothing steps it
	logic()->runSpecialMove(9);
	testing::internal::CaptureStderr();
	const int millis = run(10);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("fight scene did not end"));
	EXPECT_EQ(ActionScene::FLAG_STOPPED, engine()->actionScene()->flag());
	// The wait gives up after 158 frames, warns and leaves the fight stopped; a fight that steps
	// in room 69 ends after 46.
	EXPECT_EQ(2 * 79 * kFrame, millis);
}

TEST_F(QueenSpecialMoveTest, DemoAndInterviewTables) {
	struct Case {
		const char *version;
		uint16 move;
		bool quits;
		int millis;
	} const cases[] = {
		{ "PE100", 14, true, 0 },   // the demo quits at once
		{ "PE100", 2, false, 0 },   // not a demo move
		{ "PE100", 15, false, 0 },
		{ "PEint", 2, true, 0 },
		{ "PEint", 14, false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.version) + " move " + std::to_string(c.move));
		// The small world of 8 rooms and 16 objects keeps the tables short enough to end before
		// the version id, which the interview holds at 3320.
		start(c.version, SceneTables::small(8));
		logic()->fillSpecialMoves();
		// The dressing moves set 0, 1 or 2, so a 5 that survives shows that none of them ran.
		logic()->gameState(Queen::VAR_JOE_DRESSING_MODE, 5);
		EXPECT_EQ(c.millis, run(c.move));
		EXPECT_EQ(c.quits, engine()->quitRequested());
		EXPECT_EQ(5, logic()->gameState(Queen::VAR_JOE_DRESSING_MODE));
	}

	start("PE100", SceneTables::small(8));
	logic()->fillSpecialMoves();
	run(4);
	EXPECT_EQ(1, logic()->gameState(Queen::VAR_JOE_DRESSING_MODE));
	run(5);
	EXPECT_EQ(255, screenColour(149)[0]);
}

TEST_F(QueenSpecialMoveTest, InterviewFlightEndsWhereItLands) {
	start("PEint", SceneTables::small(8));
	logic()->fillSpecialMoves();
	run(1);
	EXPECT_EQ(540, bob(5)->x);
	EXPECT_EQ(75, bob(5)->y);
	EXPECT_EQ(90, bob(5)->scale);
	EXPECT_TRUE(bob(5)->xflip);
	EXPECT_FALSE(bob(5)->moving);
	EXPECT_EQ(0, graphics()->cameraBob());

	// Escape during a cutaway cuts every leg short.
	start("PEint", SceneTables::small(8));
	logic()->fillSpecialMoves();
	input()->cutawayRunning(true);
	input()->canQuit(true);
	_system.pushEventAfterDelays(25, TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
	const int millis = run(1);
	EXPECT_LE(millis, 4 * kFrame);
	EXPECT_NE(540, bob(5)->x);
	// Even when the flight is cut short, the camera has to go back to bob 0, which is Joe.
	EXPECT_EQ(0, graphics()->cameraBob());
	input()->cutawayRunning(false);
}

} // namespace
