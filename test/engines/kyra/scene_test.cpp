// Entering a room of the first game: where the player comes in by the
// facing of the walk, kept inside the room's walk limits, walked in from
// off the screen, and the rooms entered through a door at a fixed point.

#include <gtest/gtest.h>

#include "engines/kyra/animator.h"
#include "engines/kyra/kyra.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/staticres.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/main_trace.h"
#include "test/support/game_driver.h"

#include <functional>
#include <string>
#include <vector>

namespace {

struct Place {
	int x, y;
	bool operator==(const Place &o) const { return x == o.x && y == o.y; }
};

std::ostream &operator<<(std::ostream &out, const Place &p) {
	return out << "(" << p.x << ", " << p.y << ")";
}

Place playerPlace(Kyra::KyraEngine &e) {
	return { e.character(0).x1, e.character(0).y1 };
}

void inFirstRoom(Kyra1Game &game, const std::function<void(Kyra::KyraEngine &)> &act) {
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	GameDriver::Result r = g.playInFirstRoom([&] { act(*g.run.engine); });
	ASSERT_TRUE(r.ok()) << r.failure;
}

// Room 6's walk limits are rows 40 to 136.
TEST(Kyra1RoomEntryTest, TheEntranceFollowsTheFacingAndStaysInsideTheWalkLimits) {
	Kyra1Game game;
	// North above the top, east past the right edge, south under the
	// bottom, west at the left edge; the low bits go when they are read.
	game.secondRoomEntries[0] = { 161, 31 };
	game.secondRoomEntries[1] = { 318, 71 };
	game.secondRoomEntries[2] = { 102, 141 };
	game.secondRoomEntries[3] = { 9, 81 };
	inFirstRoom(game, [](Kyra::KyraEngine &e) {
		struct Case {
			int facing;
			Place at;
		};
		const Case cases[] = {
			{ 0, { 100, 132 } }, { 1, { 100, 132 } }, { 7, { 100, 132 } },  // from the south
			{ 2, { 16, 80 } },                                              // from the west
			{ 3, { 160, 44 } }, { 4, { 160, 44 } }, { 5, { 160, 44 } },    // from the north
			{ 6, { 304, 70 } },                                             // from the east
		};
		for (const Case &c : cases) {
			e.enterNewScene(5, 2, 0, 0, 1);
			e.enterNewScene(6, c.facing, 0, 0, 1);
			EXPECT_EQ(6, e.currentRoom());
			EXPECT_EQ(c.at, playerPlace(e)) << "facing " << c.facing;
			EXPECT_EQ(c.facing, e.character(0).facing);
		}
	});
}

TEST(Kyra1RoomEntryTest, AWalkInStartsOffTheScreenAndEndsAtTheEntrance) {
	Kyra1Game game;
	inFirstRoom(game, [](Kyra::KyraEngine &e) {
		struct Case {
			int facing;
			Place entrance;
		};
		// Facing 2 comes from the west edge, 6 from the east, 0 from the
		// south, 4 from the north.
		for (const Case &c : { Case{ 2, { 16, 60 } }, Case{ 6, { 304, 60 } }, Case{ 0, { 160, 120 } }, Case{ 4, { 160, 60 } } }) {
			e.enterNewScene(5, 2, 0, 0, 1);
			e.enterNewScene(6, c.facing, 0, 1, 0);
			EXPECT_EQ(c.entrance, playerPlace(e)) << "facing " << c.facing;
		}
	});
}

TEST(Kyra1RoomEntryTest, RoomsWithADoorAreEnteredAtTheGivenPointAndStepOut) {
	Kyra1Game game;
	inFirstRoom(game, [](Kyra::KyraEngine &e) {
		struct Case {
			int room;
			Place from;
			int facing;
			Place at;
		};
		// The straight walk moves along the facing's axis only.
		const Case cases[] = {
			{ 1, { 100, 60 }, 4, { 100, 104 } }, { 3, { 100, 60 }, 2, { 204, 60 } }, { 26, { 100, 60 }, 2, { 192, 60 } },
			{ 37, { 100, 60 }, 2, { 148, 60 } }, { 44, { 200, 60 }, 6, { 156, 60 } },
			// Any other room: the player stays at the given point, unclamped.
			{ 7, { 8, 138 }, 2, { 8, 138 } },
		};
		for (const Case &c : cases) {
			e.character(0).x1 = (int16)c.from.x;
			e.character(0).y1 = (int16)c.from.y;
			e.character(0).facing = 2;
			// The room entered again under its own name, where the player stands.
			e.transcendScenes(c.room, 0);
			EXPECT_EQ(c.room, e.currentRoom());
			EXPECT_EQ(c.at, playerPlace(e)) << "room " << c.room;
			EXPECT_EQ(c.facing, e.character(0).facing) << "room " << c.room;
		}
	});
}

// Some doors are left by a walk of their own, whatever the walk-out value
// says; elsewhere a walk out leaves by the facing's edge.
TEST(Kyra1RoomEntryTest, ThePlayerLeavesSomeRoomsByAWalkOfTheirOwn) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	struct Case {
		const char *what;
		int from;
		Place start;  // where the player stands in the room left
		int to, facing, walkOut;
		Place left;   // the last place there
	};
	// Rooms 1 and 3 are entered at the given point and stepped out of to
	// (x, 104) and (204, y) first.
	const Case cases[] = {
		{ "room 1 into 0 walks up to row 84", 1, { 100, 60 }, 0, 4, 0, { 100, 84 } },
		{ "room 3 into 2 walks left to 155", 3, { 200, 60 }, 2, 2, 0, { 152, 60 } },
		{ "a walk out to the east", 5, { 200, 60 }, 6, 2, 1, { 336, 60 } },
		{ "no walk out", 5, { 200, 60 }, 6, 2, 0, { 200, 60 } },
	};
	GameDriver::Result r = g.playInFirstRoom([&] {
		for (const Case &c : cases) {
			e.character(0).x1 = (int16)c.start.x;
			e.character(0).y1 = (int16)c.start.y;
			e.transcendScenes(c.from, 0);
			ASSERT_EQ(c.from, e.currentRoom());
			Place last = playerPlace(e);
			g.driver.setEveryWait([&] {
				if (e.currentRoom() == c.from)
					last = playerPlace(e);
			});
			e.enterNewScene(c.to, c.facing, c.walkOut, 0, 1);
			g.driver.setEveryWait([] {});
			EXPECT_EQ(c.to, e.currentRoom()) << c.what;
			EXPECT_EQ(c.left, last) << c.what;
		}
	});
	ASSERT_TRUE(r.ok()) << r.failure;
}

TEST(Kyra1RoomEntryTest, OnlyTheFirstOtherCharacterInTheRoomIsShown) {
	Kyra1Game game;
	inFirstRoom(game, [](Kyra::KyraEngine &e) {
		struct Case {
			std::vector<int> inRoom;  // of characters 1 to 4
			int shown;                // 0: none
		};
		const Case cases[] = { { { 1, 2 }, 1 }, { { 2, 3, 4 }, 2 }, { { 4 }, 4 }, { {}, 0 } };
		for (const Case &c : cases) {
			for (int ch = 1; ch <= 4; ++ch)
				e.character(ch).sceneId = 0xFFFF;
			for (int ch : c.inRoom)
				e.character(ch).sceneId = 6;
			e.enterNewScene(5, 2, 0, 0, 1);
			e.enterNewScene(6, 2, 0, 0, 1);
			for (int ch = 1; ch <= 4; ++ch)
				EXPECT_EQ(ch == c.shown ? 1 : 0, e.animator()->actors()[ch].active) << "character " << ch << " of case " << c.shown;
			EXPECT_EQ(1, e.animator()->actors()[0].active);
		}
	});
}

// A room animation that does not play when the room is entered still has
// its object ready: a script that runs it later shows its image.
TEST(Kyra1RoomEntryTest, AnAnimationStartedLaterByAScriptShowsItsImage) {
	enum { kFnRunSceneAnimUntilDone = 21, kImageX = 120, kImageY = 60 };
	Kyra1Game game;
	game.firstRoomSprites = { { 0, 2, 10, 3, 24 } };  // 24 x 24 from 16, 10 of the room picture
	RoomDatWriter::Anim idle;
	idle.play = 0;
	idle.sortY = 100;
	idle.commands = { 0xFF88, 0, 0, kImageX, kImageY };
	game.firstRoomAnims = { idle };
	const std::vector<byte> room = game.picture("FOREST1.CPS");
	inFirstRoom(game, [&](Kyra::KyraEngine &e) {
		Kyra::Screen &screen = *e.screen();
		auto showsImage = [&] {
			int differing = 0;
			for (int row = 0; row < 24; ++row)
				for (int col = 0; col < 24; ++col) {
					const byte p = room[(10 + row) * 320 + 16 + col];
					if (p && screen.getPagePixel(0, kImageX + col, kImageY + row) != p)
						++differing;
				}
			return differing == 0;
		};
		ASSERT_FALSE(showsImage()) << "not before it runs";
		Kyra::ScriptModule module = {};
		Kyra::ScriptRunState state = {};
		callGameFunction(e, module, state, kFnRunSceneAnimUntilDone, { 0 });
		e.scriptInterpreter()->unload(&module);
		EXPECT_TRUE(showsImage());
	});
}

// The objects of a new room save their backgrounds from the room's own
// picture: an item in the room does not put an animation's empty buffer
// (or the last room's pixels under the player) onto the picture first.
TEST(Kyra1RoomEntryTest, AnItemInTheRoomLeavesThePictureUnderAPlayingAnimation) {
	enum { kAnimX = 200, kAnimY = 60 };
	Kyra1Game game;
	game.firstRoomItems = { { 3, 100, 100 } };
	RoomDatWriter::Anim still;  // plays, but shows no image
	still.sortY = 100;
	still.x = kAnimX;
	still.y = kAnimY;
	still.commands = { 0xFF8A, 1000 };
	game.firstRoomAnims = { still };
	const std::vector<byte> room = game.picture("FOREST1.CPS");
	inFirstRoom(game, [&](Kyra::KyraEngine &e) {
		Kyra::Screen &screen = *e.screen();
		int differing = 0;
		for (int row = 0; row < 24; ++row)
			for (int col = 0; col < 32; ++col)
				if (screen.getPagePixel(2, kAnimX + col, kAnimY + row) != room[(kAnimY + row) * 320 + kAnimX + col])
					++differing;
		EXPECT_EQ(0, differing) << "pixels of the room picture lost under the animation";
	});
}

// An exit rectangle without a room of its own leads through the current
// room's exit for its facing; with a facing that names no exit it leads
// nowhere and the walk goes on.
TEST(Kyra1RoomEntryTest, AnExitRectangleWithoutARoomTakesTheExitOfItsFacing) {
	enum { kFnSetSpecialExitList = 8 };
	Kyra1Game game;
	game.firstRoomExits[1] = 6;  // east
	inFirstRoom(game, [&](Kyra::KyraEngine &e) {
		struct Case {
			int facing;
			int result;
			int room;
		};
		const Case cases[] = { { 1, 0, 5 }, { 2, 1, 6 } };
		for (const Case &c : cases) {
			e.enterNewScene(5, 2, 0, 0, 1);
			Kyra::ScriptModule module = {};
			Kyra::ScriptRunState state = {};
			// x 100 to 140, y 60 to 100; entry (52, 80).
			callGameFunction(e, module, state, kFnSetSpecialExitList, { 100, 60, 140, 100, 52, 80, 0xFFFF, c.facing, 0, 0 });
			e.scriptInterpreter()->unload(&module);
			e.character(0).x1 = 120;
			e.character(0).y1 = 80;
			testing::internal::CaptureStderr();
			EXPECT_EQ(c.result, e.changeScene(2)) << "facing " << c.facing;
			const std::string log = testing::internal::GetCapturedStderr();
			EXPECT_EQ(c.room, e.currentRoom()) << "facing " << c.facing;
			EXPECT_EQ(c.result == 0, log.find("exit rectangle leads to room -1") != std::string::npos) << log;
			if (c.result) {
				EXPECT_EQ((Place{ 52, 80 }), playerPlace(e));
			}
		}
	});
}

// A walk in from an exit rectangle starts off the screen at the given
// entrance's other coordinate as it stands: only the walk along the
// facing's axis moves the player.
TEST(Kyra1RoomEntryTest, AWalkInFromAnExitRectangleKeepsTheEntrancesOtherCoordinate) {
	enum { kFnSetSpecialExitList = 8 };
	Kyra1Game game;
	inFirstRoom(game, [&](Kyra::KyraEngine &e) {
		struct Case {
			int facing;
			Place entrance, at;
		};
		// Facing 0 comes in from under the room, 2 from its west edge.
		const Case cases[] = { { 0, { 53, 80 }, { 53, 80 } }, { 2, { 52, 81 }, { 52, 81 } } };
		for (const Case &c : cases) {
			e.enterNewScene(5, 2, 0, 0, 1);
			Kyra::ScriptModule module = {};
			Kyra::ScriptRunState state = {};
			callGameFunction(e, module, state, kFnSetSpecialExitList,
			                 { 100, 60, 140, 100, c.entrance.x, c.entrance.y, 6, c.facing, 0, 1 });
			e.scriptInterpreter()->unload(&module);
			e.character(0).x1 = 120;
			e.character(0).y1 = 80;
			ASSERT_EQ(1, e.changeScene(2)) << "facing " << c.facing;
			EXPECT_EQ(6, e.currentRoom());
			EXPECT_EQ(c.at, playerPlace(e)) << "facing " << c.facing;
		}
	});
}

// Every operation of a room change writes its name on the engine's "Main"
// channel at level 9, as the room change itself does.
TEST(Kyra1RoomEntryTest, TheRoomChangeOperationsTraceTheirNamesOnTheMainChannel) {
	Kyra1Game game;
	game.firstRoomExits[1] = 6;  // east
	inFirstRoom(game, [&](Kyra::KyraEngine &e) {
		expectEachTracesItsName({
			{ "KyraEngine::setupSceneResource(", [&] { e.enterNewScene(6, 2, 0, 0, 1); } },
			{ "KyraEngine::startSceneScript(", [&] { e.enterNewScene(5, 2, 0, 0, 1); } },
			{ "KyraEngine::initSceneData(", [&] { e.enterNewScene(6, 2, 0, 0, 1); } },
			{ "KyraEngine::transcendScenes(", [&] { e.transcendScenes(6, e.room(6)->nameIndex); } },
			{ "KyraEngine::moveCharacterToPos(", [&] { e.moveCharacterToPos(0, 2, e.character(0).x1 + 8, e.character(0).y1); } },
			{ "KyraEngine::changeScene(", [&] { e.changeScene(2); } },
		});
	});
}

// The room and character operations a room change and a walk are made of
// write their names on the "Main" channel at level 9 as well, each one on
// its own.
TEST(Kyra1RoomEntryTest, TheRoomAndCharacterOperationsTraceTheirNamesOnTheMainChannel) {
	Kyra1Game game;
	inFirstRoom(game, [&](Kyra::KyraEngine &e) {
		expectEachTracesItsName({
			{ "::setSceneFile(", [&] { e.setSceneFile(e.currentRoom(), e.room(e.currentRoom())->nameIndex); } },
			{ "::loadRoomMask(", [&] { e.loadRoomMask(e.currentRoom()); } },
			{ "::showRoomScreen(", [&] { e.showRoomScreen(1); } },
			{ "::setCharacterPosition(", [&] { e.setCharacterPosition(0, 0); } },
			{ "::setCharacterPositionHelper(", [&] { e.setCharacterPosition(0, 0); } },
			{ "::setCharacterPositionWithUpdate(", [&] { e.setCharacterPositionWithUpdate(0); } },
			{ "::setDefaultCharPosition(", [&] { e.setDefaultCharPosition(5); } },
			{ "::placeCharactersInDefaultRooms(", [&] { e.placeCharactersInDefaultRooms(); } },
			{ "::getOppositeFacingDirection(", [&] { Kyra::KyraEngine::getOppositeFacingDirection(3); } },
			{ "::updateGemFading(", [&] { e.updateGemFading(); } },
		});
	});
}

// The room record, which the room change, the items and the saved games
// all read, keeps for each item place whether the item put there still
// waits for its position.
TEST(Kyra1WorldRecordTest, TheRoomRecordMarksItemsThatWaitForAPlaceAsPlacePending) {
	Kyra1Game game;
	inFirstRoom(game, [&](Kyra::KyraEngine &e) {
		Kyra::Room *seven = e.room(7);
		ASSERT_TRUE(seven);
		ASSERT_EQ(12u, sizeof(seven->placePending));
		for (int place = 0; place < 12; ++place)
			EXPECT_EQ(0, seven->placePending[place]) << "place " << place << " before anything is put there";
		e.addItemToRoom(7, 12, 3, 100, 90);
		EXPECT_EQ(1, seven->placePending[3]) << "an item put down is placed when the room is entered";
		EXPECT_EQ(0, seven->placePending[2]);
	});
}

// The room's object list takes the player's object from the player as it
// stands: its frame, unchanged. Moving the special form on by a frame and
// the frame 88 of status bit 3 belong to the player's refresh, not to the
// room entry.
TEST(Kyra1RoomEntryTest, TheSceneListShowsThePlayersFrameAsItStands) {
	enum { kStatusFrame88 = 1 << 3 };
	Kyra1Game game;
	inFirstRoom(game, [&](Kyra::KyraEngine &e) {
		Kyra::ScreenAnimator &animator = *e.animator();
		Kyra::Character &player = e.character(0);
		const uint16 bits = e.brandonStatusBits();
		const uint16 frame = player.animFrame;

		// The special form with a frame step due.
		e.setBrandonStatusBits(Kyra::kBrandonSpecialForm1);
		animator._brandonFormFrame = 115;
		player.animFrame = 114;
		e.updateAnimFlag1(32);
		ASSERT_EQ(1, e.statusBit1StepPending());
		e.initSceneObjectList(1);
		EXPECT_EQ(114, animator.actors()[0].frameNumber);
		EXPECT_EQ(114, player.animFrame);
		EXPECT_EQ(115, animator._brandonFormFrame) << "the form's frame does not move on at the room entry";
		EXPECT_EQ(1, e.statusBit1StepPending()) << "the step stays due";

		e.setBrandonStatusBits(kStatusFrame88);
		player.animFrame = 7;
		e.initSceneObjectList(1);
		EXPECT_EQ(7, animator.actors()[0].frameNumber);
		EXPECT_EQ(7, player.animFrame);

		e.setBrandonStatusBits(bits);
		player.animFrame = frame;
	});
}

// The engine's own bookkeeping (game flags, the pointer, waits, clicks,
// the settings) and the room's palette and records name themselves on the
// "Main" channel at level 9, each one on its own.
TEST(Kyra1RoomEntryTest, TheEngineAndRoomOperationsTraceTheirNamesOnTheMainChannel) {
	Kyra1Game game;
	inFirstRoom(game, [&](Kyra::KyraEngine &e) {
		const int room = e.currentRoom();
		const int flag = e.queryGameFlag(0x50);
		expectEachTracesItsName({
			{ "KyraEngine::queryGameFlag(80)", [&] { e.queryGameFlag(0x50); } },
			{ "KyraEngine::setGameFlag(80)", [&] { e.setGameFlag(0x50); } },
			{ "KyraEngine::resetGameFlag(80)", [&] { e.resetGameFlag(0x50); } },
			{ "KyraEngine::getMousePos()", [&] { e.getMousePos(); } },
			{ "KyraEngine::updateMousePointer(1)", [&] { e.updateMousePointer(true); } },
			{ "KyraEngine::checkForNPCScriptRun(", [&] { e.checkForNPCScriptRun(0, 0); } },
			{ "KyraEngine::hasClickedOnExit(3, 4)", [&] { Kyra::KyraEngine::hasClickedOnExit(3, 4); } },
			{ "KyraEngine::delay(0, 0, 0)", [&] { e.delay(0); } },
			{ "KyraEngine::waitTicks(0)", [&] { e.waitTicks(0); } },
			{ "KyraEngine::delayUntil(", [&] { e.delayUntil(0); } },
			{ "KyraEngine::processInput()", [&] { e.processInput(); } },
			{ "KyraEngine::findFreeSaveSlot()", [&] { e.findFreeSaveSlot(); } },
			{ "KyraEngine::registerGuiDefaults()", [&] { e.registerGuiDefaults(); } },
			{ "KyraEngine::loadGuiSettings()", [&] { e.loadGuiSettings(); } },
			{ "KyraEngine::speechEnabled()", [&] { e.speechEnabled(); } },
			{ "KyraEngine::textEnabled()", [&] { e.textEnabled(); } },
			{ "KyraEngine::room(", [&] { e.room(room); } },
			{ "KyraEngine::defaultShape(0)", [&] { e.defaultShape(0); } },
			{ "KyraEngine::roomName(", [&] { e.roomName(room); } },
			{ "KyraEngine::holdWalkTimers(0)", [&] { e.holdWalkTimers(false); } },
			{ "KyraEngine::darkenRoomPalette()", [&] { e.darkenRoomPalette(); } },
			{ "KyraEngine::restoreRoomPalette()", [&] { e.restoreRoomPalette(); } },
		});
		if (flag)
			e.setGameFlag(0x50);
	});
}

// The walk and the path planner it stands on name themselves on the "Main"
// channel at level 9, each one on its own.
TEST(Kyra1RoomEntryTest, TheWalkAndPathOperationsTraceTheirNamesOnTheMainChannel) {
	Kyra1Game game;
	inFirstRoom(game, [&](Kyra::KyraEngine &e) {
		const int x = e.character(0).x1, y = e.character(0).y1;
		int32 table[Kyra::kMovFacingTableSize];
		table[0] = Kyra::kMoveEnd;
		expectEachTracesItsName({
			{ "KyraEngine::handleSceneChange(", [&] { e.handleSceneChange(x, y, 0, 1); } },
			{ "KyraEngine::processSceneChange(", [&] { e.processSceneChange(table, 0, 1); } },
			{ "KyraEngine::getFacingFromPointToPoint(", [&] { Kyra::KyraEngine::getFacingFromPointToPoint(x, y, x + 8, y); } },
			{ "KyraEngine::changePosTowardsFacing(", [&] {
				int px = x, py = y;
				Kyra::KyraEngine::changePosTowardsFacing(px, py, 0);
			} },
			{ "KyraEngine::lineIsPassable(", [&] { e.lineIsPassable(x, y); } },
			{ "KyraEngine::findSubPath(", [&] { e.findSubPath(x, y, x + 8, y, table, 0, 10); } },
			{ "KyraEngine::getMoveTableSize(", [&] {
				table[0] = Kyra::kMoveEnd;
				Kyra::KyraEngine::getMoveTableSize(table, Kyra::kMovFacingTableSize);
			} },
			{ "KyraEngine::initSceneObjectList(", [&] { e.initSceneObjectList(1); } },
		});
	});
}

} // End of anonymous namespace
