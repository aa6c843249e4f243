// Start positions: the player's entry, the variables and inventory each
// position sets, and the sections they enter.

#include <gtest/gtest.h>

#include "common/debug.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/cluster_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

#include <memory>
#include <string>
#include <vector>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

uint32 inventoryFlag(int object) {
	return Logic::_scriptVars[SV_INVENTORY_FLAGS + object];
}

// Runs the resource manager, the object manager and the logic over small cluster files in a
// temporary folder. The script variables are static and outlive a test's Logic object, which is
// why SetUp initializes the logic before each test.
class Sword1StartPositionTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		ClusterSet set;
		addResidentSections(set);
		// Every section a position below enters, with one object.
		for (int section : { 1, 32, 53, 57 })
			set.resource(compactListId(section)) = compactSectionBytes({ { 1 } }, false);
		writeClusters(_game, set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		// The five null arguments stand for parts of the engine that these tests do without, so a
		// test in this class has to keep to paths that don't need them.
		_logic.reset(new Logic(_objects.get(), _res.get(), nullptr, nullptr, nullptr, nullptr, nullptr));
		_logic->initialize();
	}
	void TearDown() override {
		// Logic was given raw pointers to the two managers, and the object manager one to the
		// resources, so they go in the reverse order of their creation.
		_logic.reset();
		_objects.reset();
		_res.reset();
	}

	TempGameDir _game{ "sword1" };
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Logic> _logic;
};

TEST_F(Sword1StartPositionTest, EachPositionPlacesThePlayerAndEntersItsSection) {
	// A floor's id has the room in its upper 16 bits: room 57 is 0x39, so position 57 stands on
	// floor 0x390000.
	struct Case {
		uint16 position;
		uint32 x, y, facing, floor, room;
	} cases[] = {
		{ 0, 481, 413, 4, 0x010000, 1 },     // a new game, with the introduction
		{ 1, 481, 413, 4, 0x010000, 1 },     // a restart
		{ 57, 1630, 460, 5, 0x390000, 57 },
		{ 957, 1630, 460, 5, 0x390000, 57 }, // 57 with the sixth tail
		{ 32, 405, 446, 1, 0x200000, 32 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.position);
		// Positions 0 and 1 expect the same values, and so do 57 and 957. Initializing again keeps
		// a case from passing on what the one before it left behind.
		_logic->initialize();
		// Both settings begin as the opposite of what is expected below, so the checks show that
		// startAtPosition changed them.
		SwordEngine::_state.panelMode = PANEL_NEW_GAME;
		SwordEngine::_state.fadeRooms = false;
		_logic->startAtPosition(c.position);
		const uint32 *vars = Logic::_scriptVars;
		EXPECT_EQ(c.x, vars[SV_ENTRY_X]);
		EXPECT_EQ(c.y, vars[SV_ENTRY_Y]);
		EXPECT_EQ(c.facing, vars[SV_ENTRY_FACING]);
		EXPECT_EQ(c.floor, vars[SV_ENTRY_FLOOR]);
		EXPECT_EQ(0u, vars[SV_ENTRY_STANCE]);
		EXPECT_EQ(c.room, vars[SV_NEXT_ROOM]);
		EXPECT_TRUE(_objects->isSectionLoaded((int)c.room));
		EXPECT_TRUE(SwordEngine::_state.fadeRooms);
		EXPECT_EQ(PANEL_NORMAL, SwordEngine::_state.panelMode);
	}
}

TEST_F(Sword1StartPositionTest, TailsSetTheInventoryAndThePlayersWalk) {
	_logic->startAtPosition(957);
	const uint32 *vars = Logic::_scriptVars;
	// Tail 2 of position 57, then tail 6.
	EXPECT_EQ(2u, vars[144]);
	EXPECT_EQ(0u, inventoryFlag(24)) << "tail 6 takes back what tail 2 gave";
	EXPECT_EQ(1u, inventoryFlag(8));
	EXPECT_EQ(1u, inventoryFlag(20));
	EXPECT_EQ(1u, vars[906]);

	_logic->initialize();
	_logic->startAtPosition(32);
	// Tail 5: the player's mega set, and the walk resource after the start's.
	const Compact *player = _objects->fetchObject(PLAYER_OBJECT);
	EXPECT_EQ(0x04060001, player->walkSetRes);
	EXPECT_EQ(0x08030000, player->walkAnimRes);
	EXPECT_EQ(0x02010002u, vars[895]);
	EXPECT_EQ(11u, vars[906]);
	EXPECT_EQ(1u, vars[929]);
	EXPECT_EQ(1u, inventoryFlag(17));
}

TEST_F(Sword1StartPositionTest, PositionsWithoutAPlacementKeepTheEntrySpot) {
	uint32 *vars = Logic::_scriptVars;
	vars[SV_ENTRY_X] = 111;
	vars[SV_ENTRY_Y] = 222;
	vars[SV_ENTRY_FACING] = 3;
	// Position 53 sets the floor (53 is 0x35) and an inventory flag but no coordinates, so the
	// three values written above have to survive.
	_logic->startAtPosition(53);
	EXPECT_EQ(111u, vars[SV_ENTRY_X]);
	EXPECT_EQ(222u, vars[SV_ENTRY_Y]);
	EXPECT_EQ(3u, vars[SV_ENTRY_FACING]);
	EXPECT_EQ(0x350000u, vars[SV_ENTRY_FLOOR]);
	EXPECT_EQ(1u, inventoryFlag(39));
	EXPECT_EQ(53u, vars[SV_NEXT_ROOM]);
}

TEST_F(Sword1StartPositionTest, OnlyTheNewGameWithItsIntroductionPlaysSequence4) {
	struct Case {
		uint16 position;
		bool plays;
	} cases[] = { { 0, true }, { 1, false } };
	const int level = gDebugLevel;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.position);
		_logic->initialize();
		// The message about the skipped sequence is debug output, so the level is raised while
		// stdout is captured. Both are put back before the check, because gtest allows one capture
		// at a time and the level is global.
		gDebugLevel = 1;
		testing::internal::CaptureStdout();
		_logic->startAtPosition(c.position);
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = level;
		// No movie file is here, so the sequence is asked for and skipped.
		EXPECT_EQ(c.plays, out.find("sequence 4 is skipped") != std::string::npos) << out;
	}
}

TEST_F(Sword1StartPositionTest, StartScriptsReadTheirOperandsLittleEndianAndUnaligned) {
	// Variable numbers take two bytes, low byte first: 0x2C, 0x01 is 0x012C, or 300. Instructions
	// follow each other without padding, so the word 0x1234 begins at the odd offset 7. The value
	// 0x92345678 has its top bit set and must come back unsigned. The floor of instruction 6 has
	// only three bytes.
	const byte code[] = {
		3, 0x2C, 0x01, 7,                                  // var 300 = 7
		4, 0x2D, 0x01, 0x34, 0x12,                         // var 301 = 0x1234
		5, 0x2E, 0x01, 0x78, 0x56, 0x34, 0x92,             // var 302 = 0x92345678
		6, 0xE8, 0x03, 0xD0, 0x07, 6, 0x03, 0x00, 0x20,    // x 1000, y 2000, facing 6, floor 0x200003
		1, 10, 33,                                         // add object 33
		2, 10, 34, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,        // add object 34 (the two others unused)
		8, 3,                                              // tail 3: var 906 = 18, end
		3, 0x2C, 0x01, 9,                                  // never reached
	};
	uint32 *vars = Logic::_scriptVars;
	_logic->runStartCode(code);
	EXPECT_EQ(7u, vars[300]);
	EXPECT_EQ(0x1234u, vars[301]);
	EXPECT_EQ(0x92345678u, vars[302]);
	EXPECT_EQ(1000u, vars[SV_ENTRY_X]);
	EXPECT_EQ(2000u, vars[SV_ENTRY_Y]);
	EXPECT_EQ(6u, vars[SV_ENTRY_FACING]);
	EXPECT_EQ(0x200003u, vars[SV_ENTRY_FLOOR]);
	EXPECT_EQ(1u, inventoryFlag(33));
	EXPECT_EQ(1u, inventoryFlag(34));
	EXPECT_EQ(18u, vars[906]);

	// Instruction 7 goes on with a start position's entry: the restart's.
	const byte startEntry[] = { 3, 0x2C, 0x01, 9, 7, 1, 3, 0x2C, 0x01, 8 };
	// Variable 300 stays 9: the last four bytes, which would make it 8, don't run, so instruction
	// 7 doesn't come back to its caller.
	_logic->runStartCode(startEntry);
	EXPECT_EQ(9u, vars[300]);
	EXPECT_EQ(481u, vars[SV_ENTRY_X]);
	EXPECT_EQ(0x010000u, vars[SV_ENTRY_FLOOR]);

	// The call's number counts in its low byte only.
	_logic->startScriptCall(0x10A, 35, 0, 0);
	// 0x10A keeps 0x0A, which is call 10 and adds the object; call 11 below takes it away.
	EXPECT_EQ(1u, inventoryFlag(35));
	_logic->startScriptCall(11, 35, 0, 0);
	EXPECT_EQ(0u, inventoryFlag(35));

	const byte unknownOpcode[] = { 3, 0x2C, 0x01, 9, 9 };
	// The death checks run in a child process, so what the code does before it fails leaves this
	// process's variables alone.
	EXPECT_DEATH(_logic->runStartCode(unknownOpcode), "Unexpected opcode in StartScript");
	const byte unknownCall[] = { 1, 14, 0, 0 };
	EXPECT_DEATH(_logic->runStartCode(unknownCall), "Illegal fnCallfn argument 14");
}

TEST_F(Sword1StartPositionTest, PositionsWithoutAScriptAreFatal) {
	for (uint16 position : { 6, 81, 963 })
		EXPECT_DEATH(_logic->startAtPosition(position), "Starting in Section " + std::to_string(position) +
		                                                     " is not supported");
}

} // End of anonymous namespace
