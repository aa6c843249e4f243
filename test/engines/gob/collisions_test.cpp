// The first version's collision areas: its full table of 250, the areas of
// a collision block saved and brought back by the stack, and the waits
// that end at once, on a click the mouse does not handle and on a limit.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/util.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <vector>

using namespace GobFixture;

namespace {

// var 40 = var 40 * 10 + digit: the order in which handlers ran.
Bytes mark(int16 digit) {
	return cmd(0, 9, { var(40), expr({ var(40), op(5), imm(10), op(2), imm(digit) }) });
}

class GobCollisionV1Test : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Gob::Game &g = game();
		if (!g._areas)
			g._areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
		g.clearCollisions();
		_rig.startDrawing();
		_rig.giveVariables(400);
		_rig.engine->_draw->_cursorIndex = -1;
	}
	void TearDown() override {
		Gob::Game &g = game();
		_rig.system->setDelayHook(nullptr);
		g.freeTotTables();
		delete[] g._areas;
		g._areas = nullptr;
	}

	Gob::Game &game() { return *_rig.engine->_game; }
	Gob::Inter &inter() { return *_rig.engine->_inter; }

	// A running TOT whose script holds the handler blocks, one after the
	// other from the script's start; their offsets in the TOT.
	std::vector<uint16> loadHandlers(const std::vector<Bytes> &blocks) {
		TotFile tot;
		std::vector<uint16> offsets;
		uint32 at = totScriptOffset();
		for (const Bytes &b : blocks) {
			offsets.push_back((uint16)at);
			at += b.size();
		}
		tot.script = join(blocks);
		EXPECT_TRUE(_rig.loadTot(tot));
		return offsets;
	}

	// The mouse at (x, y), as the scripts and the areas see it.
	void mouseAt(int16 x, int16 y) {
		_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, x, y));
		_rig.engine->_util->processInput();
		_rig.engine->_global->_interMouseX = x;
		_rig.engine->_global->_interMouseY = y;
		// The areas are looked up only while no cursor of the script's
		// own is shown.
		_rig.engine->_draw->_cursorIndex = -1;
	}

	int32 marks() { return (int32)inter().variable(40); }

	GobFixture::Rig _rig;
};

TEST_F(GobCollisionV1Test, TheTableHolds250AreasAndTheNextOneIsFatal) {
	Gob::Game &g = game();
	int16 last = -1;
	// The first version adds a second area of the same id beside the first.
	for (int16 i = 0; i < 250; i++)
		last = g.addNewCollision(i % 2, 0, 0, 1, 1, 2, 0, 0, 0);
	EXPECT_EQ(249, last);
	EXPECT_DEATH(g.addNewCollision(0, 0, 0, 1, 1, 2, 0, 0, 0), "Game_v1::addNewCollision\\(\\): Collision array full!");
	g.clearCollisions();
	EXPECT_EQ(0, g._areas[249].id);
	EXPECT_EQ(-1, g._areas[249].left);
}

TEST_F(GobCollisionV1Test, TheStackMovesTheBlocksAreasOrAllOfThemAndBringsThemBackAfterTheFree) {
	struct Case {
		const char *what;
		char all;
		std::vector<int16> stay; // ids left in the table while pushed
	} cases[] = {
		{ "ids with bit 15", 0, { 5, 30 } },
		{ "every area", 1, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Gob::Game &g = game();
		g.clearCollisions();
		g.addNewCollision(5, 0, 0, 9, 9, 2, 0x41, 0, 0);
		g.addNewCollision((int16)0x8000, 10, 0, 19, 9, 2, 0x42, 0, 0);
		g.addNewCollision(30, 20, 0, 29, 9, 2, 0x43, 0, 0);
		g.addNewCollision((int16)0x8001, 30, 0, 39, 9, 2, 0x44, 0, 0);
		g._hoverKey = 0x42;
		g.pushCollisions(c.all);
		EXPECT_EQ(0x42, g._hoverKey) << "the first version keeps no hover state per level";
		std::vector<int16> left;
		for (int i = 0; i < Gob::Game::kCollisionCount; i++)
			if (g._areas[i].left != -1)
				left.push_back(g._areas[i].id);
		EXPECT_EQ(c.stay, left);

		// A screen of the level above, in the first free records; what
		// comes back fills the free records and keeps the ones in use.
		g.addNewCollision((int16)0x8000, 100, 100, 109, 109, 2, 0x51, 0, 0);
		g.removeCollision((int16)0x8000);
		g.popCollision();
		std::vector<int16> all;
		for (int i = 0; i < Gob::Game::kCollisionCount && g._areas[i].left != -1; i++)
			all.push_back(g._areas[i].id);
		EXPECT_EQ((std::vector<int16>{ 5, (int16)0x8000, 30, (int16)0x8001 }), all);
		EXPECT_EQ(0, g._areaStackDepth);
	}
}

TEST_F(GobCollisionV1Test, AWaitOfMinusOneEntersTheAreaUnderTheMouseAndReadsNoInput) {
	const std::vector<uint16> blocks = loadHandlers({ block({ mark(1) }), block({ mark(2) }) });
	Gob::Game &g = game();
	g.addNewCollision((int16)0x8000, 40, 40, 49, 49, 0, 0x41, blocks[0], blocks[1]);
	// An area without bit 15 in its id runs no handler.
	g.addNewCollision(7, 60, 40, 69, 49, 0, 0x42, blocks[0], blocks[1]);
	struct Case {
		const char *what;
		int16 x;
		int16 hoverKey;
		int32 marks;
	} cases[] = {
		{ "over the block's area", 45, 0x41, 1 },
		{ "over an area of another id", 65, 0x42, 0 },
		{ "over nothing", 100, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		inter().writeVariable(40, 0);
		mouseAt(c.x, 45);
		_rig.system->pushEvent(TestSystem::keyDown('x', 'x'));
		int16 id = -1, index = -1;
		EXPECT_EQ(0, g.checkCollisions(1, -1, &id, &index));
		EXPECT_EQ(0, id);
		EXPECT_EQ(c.hoverKey, g._hoverKey);
		EXPECT_EQ(c.marks, marks());
		EXPECT_EQ(1u, _rig.system->pendingEventCount()) << "the key is still to be read";
		_rig.engine->_util->processInput();
		_rig.engine->_util->clearKeyBuf();
	}
}

TEST_F(GobCollisionV1Test, AClickTheMouseDoesNotHandleIsThreeAndAKeyLeavesTheHoveredArea) {
	const std::vector<uint16> blocks = loadHandlers({ block({ mark(1) }), block({ mark(2) }) });
	Gob::Game &g = game();
	g.addNewCollision((int16)0x8000, 40, 40, 49, 49, 0, 0x41, blocks[0], blocks[1]);
	struct Case {
		const char *what;
		byte handleMouse;
		std::vector<Common::Event> events;
		int16 result;
		int32 marks;
	} cases[] = {
		{ "a click, the mouse not handled",
		  0,
		  { TestSystem::mouseEvent(Common::kEventLeftButtonDown, 45, 45),
		    TestSystem::mouseEvent(Common::kEventLeftButtonUp, 45, 45) },
		  3,
		  0 },
		{ "a key over the area: it is entered, then left", 1, { TestSystem::keyDown('x', 'x') }, 'x', 12 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		inter().writeVariable(40, 0);
		mouseAt(45, 45);
		size_t next = 0;
		_rig.system->setDelayHook([&](uint) {
			if (next < c.events.size() && _rig.system->pendingEventCount() == 0)
				_rig.system->pushEvent(c.events[next++]);
		});
		int16 id = -1, index = -1;
		EXPECT_EQ(c.result, g.checkCollisions(c.handleMouse, 0, &id, &index) & 0xFF);
		_rig.system->setDelayHook(nullptr);
		EXPECT_EQ(0, id);
		EXPECT_EQ(0, g._hoverKey);
		EXPECT_EQ(c.marks, marks());
		_rig.engine->_util->clearKeyBuf();
	}
}

TEST_F(GobCollisionV1Test, ALimitEndsTheWaitWithNothingChosenOnceItsTimeHasPassed) {
	Gob::Game &g = game();
	g.addNewCollision((int16)0x8000, 40, 40, 49, 49, 2, 0x41, 0, 0);
	mouseAt(100, 100);
	const uint32 start = _rig.system->getMillis();
	int16 id = -1, index = -1;
	EXPECT_EQ(0, g.checkCollisions(1, -200, &id, &index));
	const uint32 took = _rig.system->getMillis() - start;
	EXPECT_GE(took, 200u);
	EXPECT_LT(took, 400u);
	EXPECT_EQ(0, id);
	EXPECT_EQ(0, index);
}

} // End of anonymous namespace
