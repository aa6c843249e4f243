// The first game through its plugin: the intro, the start-up scripts and
// the first room on the screen.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/kyra/detection.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "gui/message.h"
#include "gui/newgui.h"
#include "gui/widget.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The release in dir, the target "kyra1" on it and its checksum in the
// detector in place of the real release's; change sets the files apart
// before the checksum is taken.
void prepareRelease(TempGameDir &dir, const Kyra1Game &game, const std::function<void()> &change = nullptr) {
	resetEngineEnvironment(dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("gameid", "kyra1", Common::ConfigManager::kTransientDomain);
	conf.set("path", dir.path().c_str(), Common::ConfigManager::kTransientDomain);
	game.writeStartable(dir);
	if (change)
		change();
	const std::string checksum = game.releaseFileChecksum();
	Kyra::setTestChecksum(game.releaseMd5.c_str(), checksum.c_str());
}

TEST(Kyra1GameTest, TheGameStartsInItsFirstRoomUnderThePanelOfItsLanguage) {
	struct Case {
		const char *releaseMd5;
		int32 language;
		const char *panel;
	};
	const Case cases[] = {
		{ Kyra1Game::releaseChecksum(), Common::EN_ANY, "MAIN15.CPS" },
		// A German floppy release.
		{ "6018e1dfeaca7fe83f8d0b00eb0dd049", Common::DE_DEU, "MAIN_GER.CPS" },
	};
	for (const Case &c : cases) {
		TempGameDir dir("kyra1");
		Kyra1Game game;
		game.releaseMd5 = c.releaseMd5;
		prepareRelease(dir, game);

		TestSystem sys;
		GameDriver driver(sys);
		Kyra::KyraEngine *engine = static_cast<Kyra::KyraEngine *>(driver.start(Kyra::registerPlugin, dir.path()));
		ASSERT_TRUE(engine) << driver.lastError();
		EXPECT_EQ(c.language, engine->gameFlags().lang) << c.panel;
		driver.setQuitAction([engine] { engine->quitGame(); });

		const std::vector<byte> room = game.picture("FOREST1.CPS");
		const std::vector<byte> panel = game.picture(c.panel);
		// The intro's pictures come with colours of their own: most of the
		// screen is lit before the first room.
		auto litPixels = [&] {
			int lit = 0;
			for (int y = 0; y < 200; y += 10)
				for (int x = 0; x < 320; x += 10) {
					const byte *rgb = sys.palette() + sys.screenPixel(x, y) * 4;
					lit += (rgb[0] | rgb[1] | rgb[2]) != 0;
				}
			return lit;
		};
		bool checked = false;
		GameDriver::Result r = driver.play({
			driver.when([&] { return engine->currentRoom() != 5 && litPixels() > 320; }, [] {}).within(5000),
			driver.when([&] { return engine->currentRoom() == 5; }, [&] {
				checked = true;
				// The room's view and the control panel below it.
				for (int x = 8; x < 312; x += 7)
					EXPECT_EQ(room[20 * 320 + x], sys.screenPixel(x, 20)) << c.panel << " " << x;
				for (int x = 0; x < 320; x += 9)
					EXPECT_EQ(panel[170 * 320 + x], sys.screenPixel(x, 170)) << c.panel << " " << x;
				EXPECT_EQ(1, engine->queryGameFlag(200)) << "the room script ran";
				// The mouse at (0, 0) stands in the west band of a room
				// without exits.
				EXPECT_EQ(-2, engine->cursorShown());
				driver.quit();
			}).within(20000),
		});
		EXPECT_TRUE(r.ok()) << c.panel << ": " << r.failure;
		EXPECT_TRUE(checked) << c.panel;
		Kyra::setTestChecksum(nullptr, nullptr);
	}
}

// The text of the message dialog on top and its buttons' labels, or "".
std::string messageOnTop() {
	GUI::MessageDialog *message = dynamic_cast<GUI::MessageDialog *>(g_gui.topDialog());
	if (!message)
		return "";
	// The dialog keeps its widgets newest first: the text's lines come
	// last to first.
	std::string text, buttons;
	for (GUI::Widget *w = message->firstChild(); w; w = w->next()) {
		if (w->getType() == GUI::kStaticTextWidget)
			text = static_cast<GUI::StaticTextWidget *>(w)->getLabel().c_str() + (text.empty() ? "" : " " + text);
		else if (w->getType() == GUI::kButtonWidget)
			buttons = std::string("[") + static_cast<GUI::ButtonWidget *>(w)->getLabel().c_str() + "]" + buttons;
	}
	return text + " " + buttons;
}

// A release without a usable static-resource file, started through the
// plugin: the player reads why in a message with one button, then the
// program ends with the error and exit code 1.
void startWithStaticData(const char *what, const std::vector<byte> *dat) {
	TempGameDir dir("kyra1");
	Kyra1Game game;
	prepareRelease(dir, game, [&] {
		if (dat)
			dir.writeFile("KYRA.DAT", *dat);
		else
			std::remove(dir.file("KYRA.DAT").c_str());
	});
	TestSystem sys;
	GameDriver driver(sys);
	bool answered = false;
	// The driver's own wait hook runs only while it plays.
	sys.setDelayHook([&](uint) {
		const std::string shown = messageOnTop();
		if (shown.empty() || answered)
			return;
		answered = true;
		fprintf(stderr, "%s: dialog %s\n", what, shown.c_str());
		driver.key(Common::KEYCODE_ESCAPE, 27);
	});
	driver.start(Kyra::registerPlugin, dir.path());
}

TEST(Kyra1StartDeathTest, WithoutUsableStaticDataTheGameEndsWithCodeOne) {
	EXPECT_EXIT(startWithStaticData("missing", nullptr), ::testing::ExitedWithCode(1),
	            "missing: dialog You're missing the 'KYRA.DAT' file or it got corrupted, \\(re\\)get it from the Zivezez website \\[OK\\]");
	const std::vector<byte> corrupt = Kyra1Game().dat().bytes(true);
	EXPECT_EXIT(startWithStaticData("corrupt", &corrupt), ::testing::ExitedWithCode(1),
	            "corrupt: dialog You're missing the 'KYRA.DAT' file or it got corrupted, \\(re\\)get it from the Zivezez website \\[OK\\]");
	// A file that is no archive at all asks the player the same.
	std::vector<byte> half = Kyra1Game().dat().bytes();
	half.resize(half.size() / 2);
	const std::vector<byte> empty;
	EXPECT_EXIT(startWithStaticData("half", &half), ::testing::ExitedWithCode(1),
	            "half: dialog You're missing the 'KYRA.DAT' file or it got corrupted, \\(re\\)get it from the Zivezez website \\[OK\\]");
	EXPECT_EXIT(startWithStaticData("empty", &empty), ::testing::ExitedWithCode(1),
	            "empty: dialog You're missing the 'KYRA.DAT' file or it got corrupted, \\(re\\)get it from the Zivezez website \\[OK\\]");
	const std::vector<byte> old = Kyra1Game().dat().index(16, 0, 0x11).bytes();
	EXPECT_EXIT(startWithStaticData("old", &old), ::testing::ExitedWithCode(1),
	            "invalid KYRA.DAT file version \\(16, required 17\\)");
}

} // End of anonymous namespace

namespace {

// The small font is optional: a release without "6.FNT" runs with the
// fat one only.
TEST(Kyra1GameTest, TheSmallFontIsLoadedOnlyWhereTheReleaseHasIt) {
	for (const bool withSmallFont : { false, true }) {
		Kyra1Game game;
		if (withSmallFont) {
			FntWriter small;
			small.height = 9;
			game.extraFiles["6.FNT"] = small.bytes();
		}
		Kyra1Play g(game);
		ASSERT_TRUE(g.run.engine) << g.driver.lastError();
		Kyra::Screen &screen = *g.run.engine->screen();
		int smallHeight = -1, fatHeight = -1;
		GameDriver::Result r = g.playInFirstRoom([&] {
			const int current = screen.setFont(0);
			smallHeight = screen.getFontHeight();
			screen.setFont(1);
			fatHeight = screen.getFontHeight();
			screen.setFont(current);
		});
		ASSERT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(withSmallFont ? 9 : 0, smallHeight) << withSmallFont;
		EXPECT_EQ(6, fatHeight) << withSmallFont;
	}
}

} // End of anonymous namespace
