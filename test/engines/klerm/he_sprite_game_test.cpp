// The sprite tables in the saves of a started HE 90 game ("spyfox"): a
// save whose sprite names a group, an image or a state the game does not
// have is refused, and the running game goes on with its own sprites; a
// save of version 63 loads through the layout of its time.

#include <gtest/gtest.h>

#include "engines/klerm/he/sprite_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/saveload.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/save_writer.h"
#include "test/engines/klerm/stack_game.h"
#include "test/engines/klerm/wiz_writer.h"

#include <algorithm>
#include <vector>

using KlermTest::StackAssembler;

namespace {

const int kVarTimerNext = 2;
const int kFrames = 100;
const int kWidth = 640, kHeight = 480;
const int kT = 5; // the images' transparent colour
const int kBox = 1;
// A user value that stands out in the saved state, to find the record by.
const int32 kMarker = 0x5A5A1234;
// Where values lie in a saved sprite record, counted from its user value.
enum { kImageBefore = 15, kStateBefore = 14, kGroupBefore = 13, kStateCountAfter = 5 };

KlermTest::Picture solid(int w, int h, byte c) {
	KlermTest::Picture p(w, h);
	for (byte &b : p.pixels)
		b = c;
	return p;
}

// Starts the game of a room of a detailed picture and image kBox, its boot
// script counting the frames.
void startGame(SavingGame &g) {
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(kWidth, kHeight, 4, 9));
	room.entryCode = room.exitCode = {0x65};
	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1);
	const size_t top = boot.here();
	boot.breakHere().incVar(kFrames).jumpTo(top);
	KlermTest::Game game = g.game(boot);
	game.rooms.clear();
	game.rooms.push_back(room);
	game.images.push_back({kBox, 1, KlermTest::WizImage(solid(10, 10, 240)).rle(kT).bytes()});
	g.start(game);
}

GameDriver::Step atFrame(SavingGame &g, int frame, std::function<void()> act) {
	return g.t.driver.when([&g, frame] { return g.var(kFrames) >= frame; }, act);
}

} // End of anonymous namespace

TEST(KlermHESpriteGame, ASaveWithASpriteOutsideTheTablesIsRefusedAndTheGameGoesOn) {
	SavingGame g("spyfox");
	startGame(g);
	Klerm::KlermEngine_v90he *e = dynamic_cast<Klerm::KlermEngine_v90he *>(g.e);
	ASSERT_NE(nullptr, e) << g.t.lastError();
	Klerm::Sprite &s = *e->_sprite;

	struct Case {
		int before; // values before the user value, negative: after it
		int32 value;
		bool loads;
		const char *what;
	};
	const Case cases[] = {
	    {kGroupBefore, 64, true, "the last group"},
	    {kGroupBefore, 65, false, "a group past the last"},
	    {kImageBefore, 3, true, "an image of the game"},
	    {kImageBefore, e->_res->num[Klerm::rtImage], false, "an image past the last"},
	    {kStateBefore, 1, false, "a state of an image of one state"},
	    {-kStateCountAfter, -1, false, "a negative count of states"},
	};
	auto screen = [&](int x, int y) { return g.t.system.screenPixel(x, y); };
	g.t.driver.setQuitAction([&] { g.e->quitGame(); });
	GameDriver::Result r = g.t.driver.play(
	    {atFrame(g, 2,
	             [&] {
		             s.setSpriteImage(3, kBox);
		             s.setSpritePosition(3, 100, 100);
		             s.setSpriteGroup(3, 7);
		             s.setSpriteUserValue(3, 0, kMarker);
	             }),
	     atFrame(g, 4,
	             [&] {
		             ASSERT_EQ(240, screen(100, 100));
		             Klerm::MemoryWriteStream state;
		             Klerm::Serializer out(nullptr, &state, Klerm::CURRENT_VER);
		             e->saveOrLoad(&out);
		             ASSERT_FALSE(out.failed());
		             std::vector<byte> bytes(state.data(), state.data() + state.size());
		             const byte marker[] = {0x34, 0x12, 0x5A, 0x5A};
		             auto at = std::search(bytes.begin(), bytes.end(), marker, marker + 4);
		             ASSERT_NE(bytes.end(), at);
		             const size_t user = at - bytes.begin();
		             auto load = [&](const std::vector<byte> &state) {
			             KlermTest::SaveFile save;
			             save.state = state;
			             g.saves.writeFile("klermtest.s04", KlermTest::saveFileBytes(save));
			             return e->loadState(4, false);
		             };
		             for (const Case &c : cases) {
			             std::vector<byte> file = bytes;
			             const size_t pos = user - c.before * 4;
			             for (int i = 0; i < 4; i++)
				             file[pos + i] = (byte)((uint32)c.value >> (8 * i));
			             EXPECT_EQ(c.loads, load(file)) << c.what;
			             // The sprite as it was, unless the load went through.
			             const bool asItWas = s.getSpriteUserValue(3) == kMarker && s.getSpriteGroup(3) == 7 &&
			                                  s.getSpriteImage(3) == kBox && s.getSpriteImageStateCount(3) == 1;
			             EXPECT_NE(c.loads, asItWas) << c.what;
			             // Back to the state saved, which loads.
			             EXPECT_TRUE(load(bytes));
			             EXPECT_EQ(7, s.getSpriteGroup(3));
		             }
		             s.setSpritePosition(3, 200, 150);
	             }),
	     atFrame(g, 7,
	             [&] {
		             EXPECT_EQ(240, screen(200, 150)) << "the game goes on";
		             g.e->quitGame();
	             })},
	    20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermHESpriteGame, AVersion63SaveLoadsItsSpritesThroughTheOldLayout) {
	SavingGame g("spyfox");
	startGame(g);
	Klerm::KlermEngine_v90he *e = dynamic_cast<Klerm::KlermEngine_v90he *>(g.e);
	ASSERT_NE(nullptr, e) << g.t.lastError();
	Klerm::Sprite &s = *e->_sprite;
	auto screen = [&](int x, int y) { return g.t.system.screenPixel(x, y); };
	g.t.driver.setQuitAction([&] { g.e->quitGame(); });
	GameDriver::Result r = g.t.driver.play(
	    {atFrame(g, 2,
	             [&] {
		             s.setSpriteImage(3, kBox);
		             s.setSpritePosition(3, 100, 100);
		             s.setSpriteGroup(3, 7);
		             s.setGroupPosition(7, 5, 5);
		             s.setSpriteImage(16, kBox); // no room for it in the old layout
	             }),
	     atFrame(g, 4,
	             [&] {
		             Klerm::MemoryWriteStream state;
		             Klerm::Serializer out(nullptr, &state, 63);
		             e->saveOrLoad(&out);
		             ASSERT_FALSE(out.failed());
		             KlermTest::SaveFile save;
		             save.version = 63;
		             save.state.assign(state.data(), state.data() + state.size());
		             g.saves.writeFile("klermtest.s05", KlermTest::saveFileBytes(save));
		             s.resetTables(true);
		             ASSERT_TRUE(e->loadState(5, false));
		             EXPECT_EQ(kBox, s.getSpriteImage(3));
		             EXPECT_EQ(105, s.getSpriteDisplayX(3));
		             EXPECT_EQ(0, s.getSpriteImage(16));
	             }),
	     atFrame(g, 7,
	             [&] {
		             EXPECT_EQ(240, screen(105, 105));
		             g.e->quitGame();
	             })},
	    20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermHESpriteGame, AGameWhoseSpriteHasAnUnknownSourceImageSavesAndLoadsBack) {
	SavingGame g("spyfox");
	startGame(g);
	Klerm::KlermEngine_v90he *e = dynamic_cast<Klerm::KlermEngine_v90he *>(g.e);
	ASSERT_NE(nullptr, e) << g.t.lastError();
	Klerm::Sprite &s = *e->_sprite;
	const int unknown = e->_res->num[Klerm::rtImage] + 5;
	g.t.driver.setQuitAction([&] { g.e->quitGame(); });
	GameDriver::Result r = g.t.driver.play(
	    {atFrame(g, 2,
	             [&] {
		             s.setSpriteImage(3, kBox);
		             s.setSpritePosition(3, 100, 100);
		             // Not drawn while it has a source image; nothing looks the number up.
		             s.setSpriteSourceImage(3, unknown);
	             }),
	     atFrame(g, 4,
	             [&] {
		             Klerm::MemoryWriteStream state;
		             Klerm::Serializer out(nullptr, &state, Klerm::CURRENT_VER);
		             e->saveOrLoad(&out);
		             ASSERT_FALSE(out.failed());
		             KlermTest::SaveFile save;
		             save.state.assign(state.data(), state.data() + state.size());
		             g.saves.writeFile("klermtest.s04", KlermTest::saveFileBytes(save));
		             s.setSpriteSourceImage(3, 0);
		             EXPECT_TRUE(e->loadState(4, false));
		             EXPECT_EQ(unknown, s.getSpriteSourceImage(3));
	             }),
	     atFrame(g, 6, [&] { g.e->quitGame(); })},
	    20000);
	EXPECT_TRUE(r.ok()) << r.failure << g.t.lastError();
}
