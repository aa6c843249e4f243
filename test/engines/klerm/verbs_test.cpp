// Verb slots drawn straight through the engine of a started version 5 game.

#include <gtest/gtest.h>

#include "engines/klerm/verbs.h"
#include "test/engines/klerm/klerm_target.h"

namespace {

using KlermTest::Assembler;

struct VerbGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	void start() {
		Assembler boot;
		boot.loadRoom(1).breakHere();
		KlermTest::Game game;
		game.rooms.push_back(KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 3)));
		game.scripts.push_back({1, 1, boot.code()});
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
	}
};

// An image verb shows the picture its resource holds; a shown image verb
// with no picture at all is a broken verb, not one to pass over in silence,
// but the game goes on.
TEST(KlermVerbsTest, AnImageVerbWithoutItsPictureIsNamed) {
	VerbGame g;
	g.start();
	const int slot = 1;
	Klerm::VerbSlot &v = g.e->_verbs[slot];
	v.verbId = 30;
	v.mode = Klerm::kVerbShown;
	v.type = Klerm::kImageVerbType;
	v.saveId = 0;
	v.rect.left = 160;
	v.rect.top = 40;
	g.e->_res->nukeResource(Klerm::rtVerb, slot);
	testing::internal::CaptureStderr();
	g.e->drawVerb(slot, 0);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("Assertion failed obim (")) << warnings;
}

} // End of anonymous namespace
