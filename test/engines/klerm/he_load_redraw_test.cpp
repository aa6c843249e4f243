// A load in the HE 72 test game ("airport"): the screen is rebuilt from the
// room's picture and objects, so the image a script drew into the
// background at the room's left edge is not part of the saved state. It
// comes back only when the game's script draws it again on seeing the load
// (VAR_GAME_LOADED 203 after the game's own, temporary, load); a load asked
// for from outside the game (the main menu, the launcher) gives the scripts
// no such sign.

#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/stack_game.h"

#include <gtest/gtest.h>

#include <vector>

using KlermTest::StackAssembler;

namespace {

const int kVarTimerNext = 2, kVarGameLoaded = 8;
const int kGameLoadedTemporarily = 203;
// What the test asks the game's script to do: 1 save, 2 load (the kinds of
// the room operation), 0 nothing.
const int kAsk = 201, kChanged = 202;
const int kWidth = 640, kHeight = 480;
// The test game's image: 120 x 80 at (-60, 200), mirrored, so its left
// half covers columns 0 to 59.
const int kImageX = -60, kImageY = 200, kImageW = 120, kImageH = 80;
const byte kOpDrawWizImage = 0xCE, kOpRoomOps = 0x9C, kRoomOpSaveLoad = 221;

void drawImage(StackAssembler &s) {
	s.push(1).pushWord(kImageX).push(kImageY).pushWord(Klerm::kWIFFlipX).byte_(kOpDrawWizImage);
}

// The room and image of the test game, with a boot script that draws the
// image after entering the room and then, each frame, saves or loads when
// kAsk says so, and draws the image again after its own load when redraws.
KlermTest::Game loadingGame(bool redraws) {
	KlermTest::Game game = KlermTest::airportProgramGame();
	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1);
	drawImage(boot);
	const size_t top = boot.here();
	boot.breakHere();
	for (int kind : {1, 2}) {
		boot.pushVar(kAsk).push(kind).op(KlermTest::kEq);
		const StackAssembler::Label skip = boot.jumpUnless();
		boot.push(kind).pushString("airport.sav").push(-1).byte_(kOpRoomOps).byte_(kRoomOpSaveLoad);
		boot.setVar(kAsk, 0);
		boot.bind(skip);
	}
	if (redraws) {
		boot.pushVar(kVarGameLoaded).pushWord(kGameLoadedTemporarily).op(KlermTest::kEq);
		const StackAssembler::Label skip = boot.jumpUnless();
		drawImage(boot);
		boot.bind(skip);
	}
	boot.jumpTo(top);
	game.scripts[0].code = boot.code();
	return game;
}

// Pixels of the image's visible part whose colour is the image's own (16
// and up: the room's picture has 16 colours).
int imagePixelsShown(const TestSystem &system) {
	int shown = 0;
	for (int y = kImageY; y < kImageY + kImageH; y++)
		for (int x = 0; x < kImageX + kImageW; x++)
			shown += system.screenPixel(x, y) >= 16;
	return shown;
}

std::vector<byte> screen(const TestSystem &system) {
	std::vector<byte> pixels;
	for (int y = 0; y < kHeight; y++)
		for (int x = 0; x < kWidth; x++)
			pixels.push_back(system.screenPixel(x, y));
	return pixels;
}

} // End of anonymous namespace

TEST(KlermHELoadRedraw, AScriptDrawnImageComesBackOnlyWhenTheScriptDrawsItAgain) {
	struct Case {
		const char *what;
		bool ownLoad; // the game's own save and load, else the main menu's
		bool redraws; // the script draws the image again after its load
		bool imageBack;
	};
	const Case cases[] = {
	    {"the main menu's load, the script watching for its own", false, true, false},
	    {"the game's own load, the script not drawing again", true, false, false},
	    {"the game's own load, the script drawing again", true, true, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		SavingGame g("airport");
		g.start(loadingGame(c.redraws));
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		Klerm::KlermEngine *e = g.e;
		std::vector<byte> before;
		// Asks for a save (1) or a load (2) the game's way or the main menu's
		// (slot 0, where a save shows no message).
		auto ask = [&](int kind) {
			if (c.ownLoad)
				e->_klermVars[kAsk] = kind;
			else if (kind == 1)
				e->requestSave(0, "left edge");
			else
				e->requestLoad(0);
		};
		GameDriver &d = g.t.driver;
		d.setQuitAction([&] { e->quitGame(); });
		GameDriver::Result r = d.play({d.after(600,
		                                       [&] {
			                                       ASSERT_GT(imagePixelsShown(g.t.system), kImageW * kImageH / 4);
			                                       before = screen(g.t.system);
			                                       ask(1);
		                                       }),
		                               d.after(600,
		                                       [&] {
			                                       // Set after the save: the load takes it back.
			                                       e->_klermVars[kChanged] = 7;
			                                       ask(2);
		                                       }),
		                               d.after(600,
		                                       [&] {
			                                       EXPECT_EQ(0, e->_klermVars[kChanged]) << "loaded";
			                                       if (c.imageBack)
				                                       EXPECT_TRUE(before == screen(g.t.system));
			                                       else // the room's own picture there
				                                       EXPECT_EQ(0, imagePixelsShown(g.t.system));
			                                       e->quitGame();
		                                       })},
		                              20000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}
