// Rooms of versions 6 and 7 on the screen: a "dig" room as tall as two
// screens, shown from where the camera is, in both axes.

#include <gtest/gtest.h>

#include "engines/klerm/gfx.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/stack_game.h"

#include <functional>
#include <string>

namespace {

using KlermTest::StackAssembler;

const int kFrameCounter = 100;
const int kVarTimerNext = 97;
const byte kSetCameraAt = 0x7A;

// Plays frames until the boot script has counted them, then checks.
void playUntil(StackGame &g, int frames, const std::function<void()> &check) {
	g.t.driver.setQuitAction([&] { g.e->quitGame(); });
	GameDriver::Result r = g.t.driver.play({g.t.driver.when([&] { return g.var(kFrameCounter) >= frames; },
	                                                        [&] {
		                                                        check();
		                                                        g.e->quitGame();
	                                                        })},
	                                       20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

// Pixels of the screen that are not the picture's seen from (left, top).
int wrongPixels(StackGame &g, const KlermTest::Picture &pic, int left, int top, std::string *first) {
	int wrong = 0;
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++) {
			const byte want = pic.at(left + x, top + y), got = g.t.system.screenPixel(x, y);
			if (got != want && wrong++ == 0)
				*first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got) + " not " +
				         std::to_string(want);
		}
	return wrong;
}

TEST(KlermRoomsV7, ATallRoomFillsTheScreenAndScrollsDownWithTheCamera) {
	const KlermTest::Picture pic = KlermTest::detailedPicture(320, 400, 4, 13);
	KlermTest::Room room = KlermTest::pictureRoom(1, pic);
	room.entryCode = room.exitCode = {0x65};
	for (int cameraY : {100, 300}) {
		StackAssembler boot;
		boot.setVar(kVarTimerNext, 4).loadRoom(1).call(kSetCameraAt, {160, cameraY});
		const size_t top = boot.here();
		boot.breakHere().incVar(kFrameCounter).jumpTo(top);
		StackGame g("dig", 7);
		KlermTest::Game game = g.game(boot);
		game.rooms[0] = room;
		g.start(game);
		ASSERT_TRUE(g.e) << g.t.lastError();
		playUntil(g, 3, [&] {
			std::string first;
			EXPECT_EQ(0, wrongPixels(g, pic, 0, cameraY - 100, &first)) << "camera at " << cameraY << ": " << first;
			EXPECT_EQ(400, g.var(6)) << "the room's height";
			EXPECT_EQ(cameraY, g.var(8)) << "the camera's y";
		});
	}
}

// The "dig" of the whole-program runs: its room over the whole screen and
// the ego's AKOS cel standing in it.
TEST(KlermRoomsV7, TheProgramsDigShowsItsRoomAndItsEgo) {
	KlermTarget t("dig");
	KlermTest::writeDigProgramGame(t.dir);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	t.driver.setQuitAction([e] { e->quitGame(); });
	const KlermTest::Picture room = KlermTest::detailedPicture(320, 200, 4, 12);
	const KlermTest::Picture ego = KlermTest::egoCel();
	// After its opening movie (four frames at 14 a second).
	GameDriver::Result r = t.driver.play({t.driver.after(900, [&] {
		int wrongRoom = 0, wrongEgo = 0;
		for (int y = 0; y < 200; y++)
			for (int x = 0; x < 320; x++) {
				const int ex = x - 152, ey = y - 126;
				const bool onEgo = ex >= 0 && ex < 16 && ey >= 0 && ey < 24 && ego.at(ex, ey) != 0;
				const byte got = t.system.screenPixel(x, y);
				if (onEgo)
					wrongEgo += got != 64 + ego.at(ex, ey);
				else
					wrongRoom += got != room.at(x, y);
			}
		EXPECT_EQ(0, wrongRoom);
		EXPECT_EQ(0, wrongEgo);
		e->quitGame();
	})});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace

#include "common/config-manager.h"
#include "test/engines/klerm/language_bundle_writer.h"

namespace {

// The language of the target picks the translation bundle: a tagged line of
// the scripts shows in German, and in English the bundle is not read.
TEST(KlermRoomsV7, ATaggedLineShowsInTheTargetsLanguage) {
	struct Case {
		const char *language;
		const char *shown;
	};
	for (const Case &c : {Case{"de", "schwaches Licht"}, Case{"en", "faint light"}}) {
		StackGame g("dig", 7);
		Common::ConfigManager::instance().set("language", c.language);
		KlermTest::LanguageBnd bundle;
		bundle.sections.push_back({"NEW", {{7, "schwaches Licht"}}});
		g.t.dir.writeFile("language.bnd", KlermTest::languageBnd(bundle));
		StackAssembler boot;
		boot.setVar(kVarTimerNext, 4).call(KlermTest::kOpCursorCommand, {1}, 156).call(0xB4, {}, 254).call(0xB4, {}, 75).text("/NEW.007/faint light");
		const size_t top = boot.here();
		boot.breakHere().incVar(kFrameCounter).jumpTo(top);
		KlermTest::Game game = g.game(boot);
		game.charsets.push_back(KlermTest::simpleFont("schwaeLiftnlg"));
		g.start(game);
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(g.e);
		EXPECT_EQ(std::string(c.language) == "de", e->_existLanguageFile) << c.language;
		// The talk step gathers the page into the subtitle queue.
		e->runBootscript();
		e->CHARSET_1();
		ASSERT_EQ(1, e->_subtitleQueuePos) << c.language;
		EXPECT_EQ(std::string(c.shown), std::string((const char *)e->_subtitleQueue[0].text)) << c.language;
		EXPECT_STREQ("NEW.007", e->_lastStringTag);
	}
}

} // End of anonymous namespace

namespace {

// A version 7 verb is a blast text in its colour, queued each time it is
// drawn; its box is as wide as its characters.
TEST(KlermRoomsV7, AVerbIsQueuedAsABlastText) {
	StackGame g("dig", 7);
	StackAssembler boot;
	boot.call(KlermTest::kOpCursorCommand, {1}, 156);
	boot.call(KlermTest::kOpVerbOps, {7}, 196).call(KlermTest::kOpVerbOps, {}, 132);
	boot.call(KlermTest::kOpVerbOps, {30, 150}, 128).call(KlermTest::kOpVerbOps, {12}, 126);
	boot.call(KlermTest::kOpVerbOps, {}, 129).call(KlermTest::kOpVerbOps, {}, 125).text("Open");
	boot.call(KlermTest::kOpVerbOps, {}, 255).stopObjectCode();
	KlermTest::Game game = g.game(boot);
	game.charsets.push_back(KlermTest::simpleFont("Opn"));
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	ASSERT_EQ(1, g.e->_blastTextQueuePos);
	const Klerm::BlastText &bt = g.e->_blastTextQueue[0];
	EXPECT_EQ(std::string("Open"), std::string((const char *)bt.text));
	EXPECT_EQ(30, bt.xpos);
	EXPECT_EQ(150, bt.ypos);
	EXPECT_EQ(12, bt.color);
	int slot = 0;
	for (int i = 1; i < g.e->_numVerbs; i++)
		if (g.e->_verbs[i].verbId == 7)
			slot = i;
	ASSERT_NE(0, slot);
	EXPECT_GT(g.e->_verbs[slot].rect.right, 30);
	EXPECT_GT(g.e->_verbs[slot].rect.bottom, 150);
}

} // End of anonymous namespace
