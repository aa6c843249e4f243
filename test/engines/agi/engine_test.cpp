// The engine object: the drawing log that a restored game replays and the
// priority bands of a fresh game.

#include <gtest/gtest.h>

#include "engines/agi/agi.h"
#include "test/engines/agi/agi_rig.h"

using namespace AgiFixture;

namespace {

// A started engine on a minimal fixture game: logic 0 holds only the return command. A failed
// creation leaves vm null, so each test asserts it first.
struct EngineRig {
	EngineRig() {
		GameSpec game;
		game.logics[0].code = { 0x00 };
		rig.write(game);
		testing::internal::CaptureStdout();
		vm = rig.create();
		if (vm)
			vm->initGameState();
		testing::internal::GetCapturedStdout();
	}
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
};

TEST(AgiEngineTest, TheDrawingLogGrowsAndKeepsEveryEntryInOrder) {
	EngineRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	// Empties whatever the setup may have logged, so that index i is the i-th entry made here.
	vm->clearDrawingLog();
	// Past its first 32 entries and past the first doubling.
	for (int i = 0; i < 70; i++)
		vm->logDrawing(Agi::kDrawingAddToPicture, i, 1, 2, 3, -4, 5, 300 + i);
	ASSERT_EQ(70, vm->drawingLogCount());
	// Indices on both sides of the sizes 32 and 64. Entry 69 must give 369 in p[6], too large for
	// a byte, and -4 needs a signed field.
	for (int i : { 0, 31, 32, 63, 64, 69 }) {
		SCOPED_TRACE(i);
		const Agi::DrawingLogEntry &e = vm->drawingLogEntry(i);
		EXPECT_EQ(Agi::kDrawingAddToPicture, e.type);
		EXPECT_EQ(i, e.p[0]);
		EXPECT_EQ(-4, e.p[4]);
		EXPECT_EQ(300 + i, e.p[6]);
	}
	vm->clearDrawingLog();
	EXPECT_EQ(0, vm->drawingLogCount());
	vm->logDrawing(Agi::kDrawingPicture, 7, 1);
	EXPECT_EQ(7, vm->drawingLogEntry(0).p[0]);
	vm->freeDrawingLog();
	EXPECT_EQ(0, vm->drawingLogCount());
}

TEST(AgiEngineTest, AFreshGameHasPriorityBandsOfTwelveRowsFromFour) {
	EngineRig r;
	ASSERT_TRUE(r.vm);
	struct Case {
		int row;
		int priority;
	};
	// A row's band is row / 12 + 1, but at least 4: row 47 gives 3 + 1 = 4, row 48 gives 5 and row
	// 167 gives 13 + 1 = 14.
	const Case cases[] = { { 0, 4 }, { 47, 4 }, { 48, 5 }, { 59, 5 }, { 60, 6 }, { 155, 13 }, { 156, 14 }, { 167, 14 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.row);
		EXPECT_EQ(c.priority, r.vm->_game.priTable[c.row]);
	}
}

} // namespace
