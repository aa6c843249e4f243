/*
 * Steps the car chase and the fights one table row at a time and checks the three bobs, the screen
 * shake, the recorded sounds and songs, and the saved flag. Most tests start a small game, set the
 * playing flag, call prepare and then call an update method directly; one goes through the
 * engine's frame instead. Rows are read from the scene's own tables, so the expected positions
 * follow the data.
 */
#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/savefile.h"
#include "engines/queen/actionscene.h"
#include "engines/queen/graphics.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "test/engines/queen/scene_game.h"
#include "test/support/memory_saves.h"

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace QueenScene;
using Queen::ActionScene;
using Queen::ActionStep;

namespace {

// A scene whose fight table the test chooses.
class ScriptedScene : public ActionScene {
public:
	explicit ScriptedScene(Queen::QueenEngine *vm) : ActionScene(vm) {}
	// Keeps only the pointer, so the table must live as long as the scene steps through it.
	void useFightTable(const ActionStep *table) { _fightTable = table; }
};

const int kFightRoom = 69, kCarRoom = 74, kRoomSfx = 33;

class QueenActionSceneTest : public SceneTest {
protected:
	void startGame(const char *version = "PEM10") {
		// Sounds are indexed by room number minus one. The two rooms get different sounds, so a
		// recorded number also tells which room it was taken from.
		SceneTables t = SceneTables::small(80);
		t.roomSounds[kFightRoom - 1] = kRoomSfx;
		t.roomSounds[kCarRoom - 1] = kRoomSfx + 1;
		start(version, t);
		// Fetched again after every start, because a test may start more than one game.
		scene = engine()->actionScene();
	}
	// The bob stands where the row puts it and shows that frame slot.
	void expectBob(int n, const Queen::ActionBobStep &s, int frameSlot, bool mirrored) {
		SCOPED_TRACE("bob " + std::to_string(n));
		EXPECT_EQ(s.x, bob(n)->x);
		EXPECT_EQ(s.y, bob(n)->y);
		EXPECT_EQ(frameSlot, bob(n)->frameNum);
		EXPECT_EQ(mirrored, bob(n)->xflip);
	}
	// The flag alone does not rewind the scene; prepare sets the bobs up and makes the steps begin
	// at row 0.
	void play() {
		scene->flag(ActionScene::FLAG_PLAYING);
		scene->prepare();
	}
	int sfxCount() { return (int)engine()->recorder()->sfxPlayed.size(); }

	ActionScene *scene = nullptr;
};

TEST_F(QueenActionSceneTest, BuiltInTablesHaveTheirLengthsAndCodes) {
	// Only rows with a code are listed. In each table the last row has code 99, at the index one
	// below the row count, such as row 45 of 46.
	struct Case {
		const char *name;
		const ActionStep *table;
		uint16 rows;
		std::map<int, int> codes;  // every row not listed has code 0
	} const cases[] = {
		{ "car", ActionScene::carTable(), 75, { { 5, 2 }, { 22, 2 }, { 37, 2 }, { 59, 2 }, { 68, 2 }, { 74, 99 } } },
		{ "PC fight 1", ActionScene::pcFightTable(0), 46,
		  { { 17, 3 }, { 20, 3 }, { 28, 3 }, { 18, 1 }, { 22, 1 }, { 23, 1 }, { 24, 2 }, { 45, 99 } } },
		{ "PC fight 2", ActionScene::pcFightTable(1), 55,
		  { { 18, 3 }, { 20, 3 }, { 22, 3 }, { 24, 3 }, { 26, 3 }, { 45, 3 }, { 48, 3 }, { 35, 1 }, { 51, 1 }, { 41, 2 }, { 54, 99 } } },
		{ "PC fight 3", ActionScene::pcFightTable(2), 79,
		  { { 14, 2 }, { 37, 2 }, { 44, 2 }, { 17, 3 }, { 41, 3 }, { 50, 3 }, { 54, 3 }, { 19, 1 }, { 43, 1 }, { 45, 1 }, { 78, 99 } } },
		{ "Amiga fight", ActionScene::amigaFightTable(), 49, { { 48, 99 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(c.rows, ActionScene::tableLength(c.table));
		for (int r = 0; r < c.rows; ++r) {
			auto it = c.codes.find(r);
			EXPECT_EQ(it == c.codes.end() ? 0 : it->second, c.table[r].code) << "row " << r;
		}
	}
	// There are three PC tables, so index 3 is the first one out of range.
	EXPECT_EQ(nullptr, ActionScene::pcFightTable(3));

	// The nine values are x, y and frame for each bob in turn, so bob b starts at 3 * b. A
	// negative frame, such as -23, is a mirrored one.
	struct Row {
		const ActionStep *table;
		int16 values[9];
	} const firstRows[] = {
		{ ActionScene::carTable(), { 310, 105, 1, 314, 106, 17, 366, 101, 1 } },
		{ ActionScene::pcFightTable(0), { 75, 96, 1, 187, 96, -23, 58, 37, 46 } },
	};
	for (const Row &r : firstRows)
		for (int b = 0; b < 3; ++b) {
			EXPECT_EQ(r.values[3 * b], r.table[0].bob[b].x);
			EXPECT_EQ(r.values[3 * b + 1], r.table[0].bob[b].y);
			EXPECT_EQ(r.values[3 * b + 2], r.table[0].bob[b].frame);
		}
}

TEST_F(QueenActionSceneTest, StoppedSceneMovesNoBob) {
	startGame();
	scene->prepare();
	// Three different positions, so that a bob moved by either update would be noticed. The flag
	// was never set to playing, so prepare alone must not start the scene.
	bob(5)->x = 11;
	bob(6)->x = 12;
	bob(7)->x = 13;
	scene->updateCar();
	scene->updateFight();
	EXPECT_EQ(11, bob(5)->x);
	EXPECT_EQ(12, bob(6)->x);
	EXPECT_EQ(13, bob(7)->x);
	EXPECT_EQ(0, scene->stepIndex());
}

TEST_F(QueenActionSceneTest, PrepareClearsTheThreeBobsAndMakesThemActive) {
	startGame();
	// Each field is given the opposite of what prepare should leave, so a field it forgets fails
	// the checks.
	for (int n = 5; n <= 7; ++n) {
		bob(n)->active = false;
		bob(n)->xflip = true;
		bob(n)->scale = 40;
		bob(n)->animating = true;
	}
	scene->prepare();
	for (int n = 5; n <= 7; ++n) {
		EXPECT_TRUE(bob(n)->active);
		EXPECT_FALSE(bob(n)->xflip);
		EXPECT_EQ(100, bob(n)->scale);
		EXPECT_FALSE(bob(n)->animating);
	}
}

TEST_F(QueenActionSceneTest, CarStepsEveryRowAndLoopsForever) {
	startGame();
	play();
	const ActionStep *car = ActionScene::carTable();
	// Each bob has its own base slot: 40, 30 and 41. In row 0 the frames 1, 17 and 1 therefore
	// become slots 41, 47 and 42. The car does not use mirroring.
	for (int r = 0; r < ActionScene::CAR_STEP_COUNT; ++r) {
		SCOPED_TRACE("row " + std::to_string(r));
		scene->updateCar();
		expectBob(5, car[r].bob[0], 40 + car[r].bob[0].frame, false);
		expectBob(6, car[r].bob[1], 30 + car[r].bob[1].frame, false);
		expectBob(7, car[r].bob[2], 41 + car[r].bob[2].frame, false);
	}
	// After the 75th step the index has wrapped to 0 without the scene stopping.
	EXPECT_EQ(0, scene->stepIndex());
	// Even a stop request does not end the chase.
	scene->flag(ActionScene::FLAG_STOP_REQUESTED);
	scene->updateCar();
	expectBob(5, car[0].bob[0], 41, false);
	EXPECT_EQ(ActionScene::FLAG_STOP_REQUESTED, scene->flag());
	EXPECT_EQ(1, scene->stepIndex());
}

TEST_F(QueenActionSceneTest, CarSoundsAtItsSoundRowsAgainAfterTheLoop) {
	startGame();
	logic()->currentRoom(kCarRoom);
	play();
	for (int r = 0; r < ActionScene::CAR_STEP_COUNT; ++r)
		scene->updateCar();
	// Rows 5, 22, 37, 59 and 68 lie more than 8 steps apart.
	EXPECT_EQ(std::vector<int>(5, kRoomSfx + 1), engine()->recorder()->sfxPlayed);
	// Six more steps reach row 5 of the second pass. That is twelve steps after the last sound at
	// row 68, so the eight-step limit does not silence it.
	for (int r = 0; r <= 5; ++r)
		scene->updateCar();
	EXPECT_EQ(6, sfxCount());
}

TEST_F(QueenActionSceneTest, FightMirrorsNegativeFramesFromSlot40) {
	startGame();
	play();
	scene->updateFight();
	// Row 0 has the frames 1, -23 and 46. The absolute value is added to 40 for all three bobs,
	// giving 41, 63 and 86, and only the negative one is mirrored.
	const ActionStep &row = ActionScene::pcFightTable(0)[0];
	expectBob(5, row.bob[0], 41, false);
	expectBob(6, row.bob[1], 63, true);
	expectBob(7, row.bob[2], 86, false);
}

TEST_F(QueenActionSceneTest, FightShakesAndSoundsByCode) {
	startGame();
	logic()->currentRoom(kFightRoom);
	play();
	// Table 1: sound-and-shake at rows 17, 20 and 28, shake at 18, 22 and
	// 23, sound at 24; a sound asked for within 8 steps of the last is left.
	struct Expect {
		int row;
		int shake;
		// Row 17 plays the first sound. Rows 20 and 24 ask again after three and seven steps and
		// stay silent; row 28, eleven steps later, is heard. A row with code 0 ends the shake, but
		// row 24, with the sound-only code, leaves the shake of row 23 in place.
		int sounds;
	} const expects[] = {
		{ 16, 0, 0 }, { 17, 3, 1 }, { 18, 3, 1 }, { 19, 0, 1 }, { 20, 3, 1 }, { 21, 0, 1 }, { 22, 3, 1 },
		{ 23, 3, 1 }, { 24, 3, 1 }, { 25, 0, 1 }, { 28, 3, 2 }, { 29, 0, 2 },
	};
	// Counts the row last shown; at -1 the first update brings it to row 0.
	int row = -1;
	for (const Expect &e : expects) {
		while (row < e.row) {
			scene->updateFight();
			++row;
		}
		SCOPED_TRACE("after row " + std::to_string(e.row));
		EXPECT_EQ(e.shake, _system.shakePos());
		EXPECT_EQ(e.sounds, sfxCount());
	}
	EXPECT_EQ(kRoomSfx, engine()->recorder()->sfxPlayed[0]);
}

TEST_F(QueenActionSceneTest, SceneSoundPlaysOncePerEightSteps) {
	startGame();
	logic()->currentRoom(kFightRoom);
	play();
	// Requested on every step: the first, then every eighth.
	std::vector<int> playedAt;
	for (int step = 1; step <= 20; ++step) {
		scene->updateFight();
		// Counted after updateFight, so that a sound started by the row itself is not taken for
		// one requested here.
		const int before = sfxCount();
		scene->playSceneSfx();
		if (sfxCount() > before)
			playedAt.push_back(step);
	}
	EXPECT_EQ(std::vector<int>({ 1, 9, 17 }), playedAt);
}

TEST_F(QueenActionSceneTest, StopRequestEndsTheFightAtTheEndOfItsTable) {
	startGame();
	play();
	for (int r = 0; r < 10; ++r)
		scene->updateFight();
	scene->flag(ActionScene::FLAG_STOP_REQUESTED);
	// The first ten steps and these 35 show rows 0 to 44. A stop request is not obeyed in
	// mid-table, so the flag must still be unchanged before the last row.
	for (int r = 10; r < 45; ++r)
		scene->updateFight();
	EXPECT_EQ(ActionScene::FLAG_STOP_REQUESTED, scene->flag());
	scene->updateFight();  // row 45, the last
	EXPECT_EQ(ActionScene::FLAG_STOPPED, scene->flag());
	EXPECT_EQ(0, scene->stepIndex());
	// A stopped fight must hold its bobs where the last row put them.
	const int16 x = bob(5)->x;
	scene->updateFight();
	EXPECT_EQ(x, bob(5)->x);
}

TEST_F(QueenActionSceneTest, NextFightTableIsChosenAtRandomOnThePcOnly) {
	struct Case {
		const char *version;
		std::vector<const ActionStep *> allowed;
	} const cases[] = {
		{ "PEM10", { ActionScene::pcFightTable(0), ActionScene::pcFightTable(1), ActionScene::pcFightTable(2) } },
		{ "aEM10", { ActionScene::amigaFightTable() } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		startGame(c.version);
		play();
		scene->updateFight();
		// The first fight after a start is the first table in the list; the choice is made only
		// when a table has ended.
		EXPECT_EQ(c.allowed[0][0].bob[0].x, bob(5)->x);
		std::set<const ActionStep *> seen;
		for (int round = 0; round < 40; ++round) {
			// Runs to the end of the current table, whose last row sets the index back to 0.
			do
				scene->updateFight();
			while (scene->stepIndex() != 0);
			scene->updateFight();  // the first row of the next table
			const ActionStep *found = nullptr;
			// The table is recognised by the x and y of all three bobs in its first row, which
			// works only while those rows differ between the tables.
			for (const ActionStep *t : c.allowed) {
				bool same = true;
				for (int b = 0; b < 3; ++b)
					same = same && t[0].bob[b].x == bob(5 + b)->x && t[0].bob[b].y == bob(5 + b)->y;
				if (same)
					found = t;
			}
			ASSERT_NE(nullptr, found) << "round " << round;
			seen.insert(found);
		}
		// Each table must turn up at least once. With even, independent draws, one given PC table
		// stays away for all 40 rounds with a chance of (2/3)^40, about one in eleven million.
		EXPECT_EQ(c.allowed.size(), seen.size());
	}
}

TEST_F(QueenActionSceneTest, NegativeCodeStartsTheSongAlongWithTheRowsEffect) {
	startGame();
	logic()->currentRoom(kFightRoom);
	// Code -12 starts song 12, and -99 starts song 99 without ending the table as 99 would. Frame
	// -6 in the first row shows that the bobs are still placed, mirrored in slot 46.
	const ActionStep table[] = {
		{ { { 1, 2, 3 }, { 4, 5, -6 }, { 7, 8, 9 } }, -12 },
		{ { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } }, -99 },
		{ { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } }, 99 },
	};
	// A separate scene, not the engine's own, but it reports to the same recorder.
	ScriptedScene s(engine());
	s.useFightTable(table);
	s.flag(ActionScene::FLAG_PLAYING);
	s.prepare();
	s.updateFight();
	EXPECT_EQ(std::vector<int>({ 12 }), engine()->recorder()->songsPlayed);
	EXPECT_EQ(46, bob(6)->frameNum);
	EXPECT_TRUE(bob(6)->xflip);
	s.updateFight();
	EXPECT_EQ(std::vector<int>({ 12, 99 }), engine()->recorder()->songsPlayed);
	EXPECT_EQ(2, s.stepIndex());  // a song code is not the last row
	EXPECT_EQ(0, _system.shakePos());
}

TEST_F(QueenActionSceneTest, RoomParallaxStepsTheCarInRoom74AndTheFightInRoom69) {
	startGame();
	struct Case {
		int room;
		int16 x;
		uint16 frame;
	} const cases[] = {
		{ kCarRoom, ActionScene::carTable()[0].bob[0].x, 41 },
		{ kFightRoom, ActionScene::pcFightTable(0)[0].bob[0].x, 41 },
		{ 70, 5, 0 },  // nothing steps elsewhere
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.room);
		logic()->currentRoom(c.room);
		play();
		// Values no first row would leave behind, so room 70 can show that nothing was stepped.
		// Calling play for each case makes the other two rooms begin at row 0.
		bob(5)->x = 5;
		bob(5)->frameNum = 0;
		engine()->runFrame(false);
		EXPECT_EQ(c.x, bob(5)->x);
		EXPECT_EQ(c.frame, bob(5)->frameNum);
	}
}

TEST_F(QueenActionSceneTest, StateIsTheFlagAsBigEndianWord) {
	startGame();
	scene->flag(ActionScene::FLAG_STOP_REQUESTED);
	// The filler shows how far the state reaches: two bytes are written, the pointer moves on by
	// two, and the third byte stays as it was.
	byte buf[4] = { 0xAA, 0xAA, 0xAA, 0xAA };
	byte *p = buf;
	scene->saveState(p);
	EXPECT_EQ(buf + 2, p);
	EXPECT_EQ(0, buf[0]);
	EXPECT_EQ(2, buf[1]);
	EXPECT_EQ(0xAA, buf[2]);

	buf[0] = 0;
	buf[1] = 1;
	p = buf;
	scene->loadState(1, p);
	EXPECT_EQ(buf + 2, p);
	EXPECT_EQ(ActionScene::FLAG_PLAYING, scene->flag());
}

TEST_F(QueenActionSceneTest, SavedGameKeepsTheFlagAndARejectedOneLeavesIt) {
	MemorySaves saves;
	_system.setSavefileManager(&saves);
	startGame();
	logic()->currentRoom(3);
	play();
	for (int r = 0; r < 5; ++r)
		scene->updateFight();
	engine()->saveGame(1, "fight");
	const std::vector<byte> good = saves.files["queen.s01"];
	ASSERT_GT(good.size(), 64u);
	// The state block starts after the 48-byte header with the flag.
	EXPECT_EQ(1, READ_BE_UINT16(&good[48]));

	// Changed after saving, so that the playing flag can only come back from the file.
	scene->flag(ActionScene::FLAG_STOPPED);
	engine()->loadGame(1);
	EXPECT_EQ(ActionScene::FLAG_PLAYING, scene->flag());
	// The steps start again with the next prepare.
	scene->prepare();
	EXPECT_EQ(0, scene->stepIndex());

	// The room lies at byte 62: 48 for the header, 2 for the flag, 8 for the slots and 4 for the
	// position. The second damage also corrects the size stored at byte 12, so that the header
	// agrees with the shortened file and only the block itself is wrong.
	struct Case {
		const char *name;
		std::function<void(std::vector<byte> &)> damage;
	} const cases[] = {
		// The room follows the flag, four inventory slots and Joe's x and y
		// (this world has no areas).
		{ "a room beyond the tables", [](std::vector<byte> &f) { WRITE_BE_UINT16(&f[48 + 2 + 12], 0xFFFF); } },
		{ "a block of the wrong size", [](std::vector<byte> &f) { f.resize(f.size() - 2); WRITE_BE_UINT32(&f[12], (uint32)f.size() - 48); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		saves.files["queen.s02"] = good;
		// The file's flag differs from the scene's, so a loader that applied it before rejecting
		// the rest would be caught.
		WRITE_BE_UINT16(&saves.files["queen.s02"][48], ActionScene::FLAG_STOP_REQUESTED);
		c.damage(saves.files["queen.s02"]);
		scene->flag(ActionScene::FLAG_STOPPED);
		testing::internal::CaptureStderr();
		engine()->loadGame(2);
		EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Corrupted savegame file"));
		EXPECT_EQ(ActionScene::FLAG_STOPPED, scene->flag());
	}
	// The engine goes first, while the save manager still exists; the system then drops its
	// pointer to the local object.
	_engine.reset();
	_system.setSavefileManager(nullptr);
}

} // namespace
