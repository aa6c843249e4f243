#ifndef TEST_ENGINES_KLERM_TEXT_ROOM_H
#define TEST_ENGINES_KLERM_TEXT_ROOM_H

// A started game in a plain 320 x 128 room whose main screen is filled
// with one colour, for drawing text into it and reading the pixels back.
//
//   TextRoom room([](KlermTarget &t, KlermTest::Game &game) { game.numCostumes = 80; });
//   ASSERT_TRUE(room.e) << room.t.lastError();
//   EXPECT_EQ(TextRoom::kPaper, room.at(40, 20));   // row 20 of the main screen

#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"

#include <functional>

struct TextRoom {
	static const byte kPaper = 0xEE;
	// The main screen's first row on the backend screen.
	static const int kMainTop = 16;

	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	Klerm::VirtScreen *vs = nullptr;

	// prepare may change the game before it is written and add files.
	explicit TextRoom(const std::function<void(KlermTarget &, KlermTest::Game &)> &prepare = nullptr);
	byte at(int x, int y) const { return *vs->getPixels(x, y); }
};

#endif
