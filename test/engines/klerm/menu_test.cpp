// The main menu through the plugin on the headless system: the game's menu
// key opens it; from it the player saves into a chosen slot under a typed
// name, loads a slot back, reads the key help, changes the options and
// quits. The save/load chooser lists the target's slots, the words for files
// it cannot read, and on larger screens the picture and dates of a save.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "common/events.h"
#include "engines/klerm/dialogs.h"
#include "engines/klerm/saveload.h"
#include "engines/klerm/sound.h"
#include "gui/message.h"
#include "sound/mixer.h"
#include "gui/newgui.h"
#include "gui/widget.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/save_writer.h"
#include "test/support/temp_dir.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;

const int kFrames = 100;
const int kCounter = 101;
const int kVarMainMenuKey = 50;
const int kF5 = 319;
const int kDown = 274;
const int kReturn = 13;
const int kEscape = 27;

struct MenuGame {
	TempDir saves{"klermmenusaves"};
	DefaultSaveFileManager manager;
	// Made once the platform exists, which it needs.
	std::unique_ptr<Audio::Mixer> mixer;
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	void start(int overlayWidth = 320, int overlayHeight = 200) {
		Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
		t.system.setSavefileManager(&manager);
		mixer.reset(new Audio::Mixer());
		t.system.setMixer(mixer.get());
		t.system.setOverlaySize(overlayWidth, overlayHeight);
		Assembler boot;
		boot.move(kVarMainMenuKey, kF5).loadRoom(1);
		size_t loop = boot.here();
		boot.breakHere().increment(kFrames).increment(kCounter).jumpTo(loop);
		KlermTest::Game game;
		game.rooms.push_back(KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 6)));
		game.scripts.push_back({1, 1, boot.code()});
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
	}
	~MenuGame() {
		t.driver.endEngine();
		t.system.setSavefileManager(nullptr);
		t.system.setMixer(nullptr);
		mixer.reset();
	}

	GameDriver::Step atFrame(int frame, std::function<void()> act) {
		return t.driver.when([this, frame] { return e->_klermVars[kFrames] >= frame; }, std::move(act));
	}
	GameDriver::Step later(std::function<void()> act) { return t.driver.after(200, std::move(act)); }

	void press(int keycode, uint16 ascii) { t.driver.key(keycode, ascii); }
	void press(char c) { t.driver.key(c, (uint16)c); }

	Klerm::MainMenuDialog *menu() const { return e->_mainMenuDialog; }
	GUI::Dialog *top() const { return g_gui.topDialog(); }

	std::string description(const char *file) {
		std::unique_ptr<Common::InSaveFile> in(manager.openForLoading(file));
		if (!in)
			return "(none)";
		char head[44] = {};
		in->read(head, sizeof(head));
		return std::string(head + 12);
	}
};

TEST(KlermMenu, TheMenuKeySavesUnderATypedNameAndLoadsItBack) {
	MenuGame g;
	g.start();
	int savedCounter = -1, counterBeforeLoad = -1;
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] { g.press(Common::KEYCODE_F5, kF5); }),
		g.later([&] {
			ASSERT_TRUE(g.menu());
			EXPECT_EQ(g.menu(), g.top());
			g.press('s');
		}),
		g.later([&] {
			ASSERT_EQ(g.menu()->saveChooser(), g.top());
			// Slots 1 to 80, none saved yet.
			EXPECT_EQ(80u, g.menu()->saveChooser()->rows().size());
			g.press(kDown, 0);
		}),
		g.later([&] { g.t.driver.type("Dock\r"); }),
		// The save is made between frames, after the menu has closed.
		g.t.driver.when([&] { return g.saves.exists("klermtest.s01"); }, [&] {
			// The menu has gone; a note says where the game was saved.
			EXPECT_NE(nullptr, dynamic_cast<GUI::TimedMessageDialog *>(g.top()));
			EXPECT_EQ("Dock", g.description("klermtest.s01"));
			savedCounter = g.e->_klermVars[kCounter];
		}),
		g.t.driver.when([&] { return g.top() == nullptr; }, [] {}).within(2000),
		g.later([&] {
			// The game has gone on since the save.
			counterBeforeLoad = g.e->_klermVars[kCounter];
			EXPECT_GT(counterBeforeLoad, savedCounter + 5);
			g.press(Common::KEYCODE_F5, kF5);
		}),
		g.later([&] { g.press('l'); }),
		g.later([&] {
			ASSERT_EQ(g.menu()->loadChooser(), g.top());
			const Common::StringList &rows = g.menu()->loadChooser()->rows();
			// The load chooser's rows are slots 0 to 80.
			ASSERT_EQ(81u, rows.size());
			EXPECT_STREQ("", rows[0].c_str());
			EXPECT_STREQ("Dock", rows[1].c_str());
			// Down twice: slot 1.
			g.press(kDown, 0);
			g.press(kDown, 0);
			g.press(kReturn, kReturn);
		}),
		// The load takes the counter back to where it was saved.
		g.t.driver.when([&] { return g.e->_klermVars[kCounter] < counterBeforeLoad; }, [&] {
			EXPECT_EQ(nullptr, g.top());
			EXPECT_LE(g.e->_klermVars[kCounter], savedCounter + 3);
			g.e->quitGame();
		}).within(3000),
	}, 40000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermMenu, ASaveWithoutANameIsNamedAfterItsSlot) {
	MenuGame g;
	g.start();
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] { g.press(Common::KEYCODE_F5, kF5); }),
		g.later([&] { g.press('s'); }),
		g.later([&] {
			// The Save button waits for a row; the first row is slot 1.
			GUI::Widget *save = g.top()->findWidgetByName("klermsaveload_choose");
			ASSERT_TRUE(save);
			EXPECT_FALSE(save->isEnabled());
			g.press(kDown, 0);
		}),
		g.later([&] {
			EXPECT_TRUE(g.top()->findWidgetByName("klermsaveload_choose")->isEnabled());
			g.press(kReturn, kReturn);
		}),
		g.t.driver.when([&] { return g.saves.exists("klermtest.s01"); }, [&] {
			EXPECT_EQ("Save 1", g.description("klermtest.s01"));
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermMenu, TheLoadChooserNamesFilesItCannotReadAndABadOneIsRefused) {
	MenuGame g;
	KlermTest::SaveFile good;
	good.description = "Harbour";
	g.saves.writeFile("klermtest.s03", KlermTest::saveFileBytes(good));
	std::vector<byte> cut = KlermTest::saveFileBytes(good);
	cut.resize(20);
	g.saves.writeFile("klermtest.s04", cut);
	KlermTest::SaveFile future = good;
	future.version = 99;
	g.saves.writeFile("klermtest.s05", KlermTest::saveFileBytes(future));
	g.start();
	int framesBefore = 0;
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] { g.press(Common::KEYCODE_F5, kF5); }),
		g.later([&] { g.press('l'); }),
		g.later([&] {
			ASSERT_EQ(g.menu()->loadChooser(), g.top());
			const Common::StringList &rows = g.menu()->loadChooser()->rows();
			ASSERT_EQ(81u, rows.size());
			EXPECT_STREQ("", rows[2].c_str());
			EXPECT_STREQ("Harbour", rows[3].c_str());
			EXPECT_STREQ("Invalid savegame", rows[4].c_str());
			EXPECT_STREQ("Invalid version", rows[5].c_str());
			// An empty row cannot be loaded.
			g.press(kDown, 0);
			g.press(kReturn, kReturn);
		}),
		g.later([&] {
			EXPECT_EQ(g.menu()->loadChooser(), g.top());
			EXPECT_FALSE(g.top()->findWidgetByName("klermsaveload_choose")->isEnabled());
			for (int i = 0; i < 4; i++)
				g.press(kDown, 0);
		}),
		g.later([&] {
			EXPECT_TRUE(g.top()->findWidgetByName("klermsaveload_choose")->isEnabled());
			framesBefore = g.e->_klermVars[kFrames];
			g.press(kReturn, kReturn);
		}),
		// The cut file is refused with a message, and the game plays on from
		// where it was.
		g.later([&] {
			GUI::MessageDialog *message = dynamic_cast<GUI::MessageDialog *>(g.top());
			ASSERT_NE(nullptr, message);
			EXPECT_EQ(nullptr, dynamic_cast<GUI::TimedMessageDialog *>(g.top()));
			std::string text;
			for (GUI::Widget *w = message->firstChild(); w; w = w->next())
				if (w->getType() == GUI::kStaticTextWidget)
					text = std::string(static_cast<GUI::StaticTextWidget *>(w)->getLabel().c_str()) + "|" + text;
			EXPECT_NE(std::string::npos, text.find("Failed to load game state from file:")) << text;
			EXPECT_NE(std::string::npos, text.find("klermtest.s04")) << text;
			EXPECT_EQ(framesBefore, g.e->_klermVars[kFrames]);
			g.press(kReturn, kReturn);
		}),
		g.later([&] {
			EXPECT_EQ(nullptr, g.top());
			EXPECT_GT(g.e->_klermVars[kFrames], framesBefore);
			EXPECT_EQ(1, g.e->_currentRoom);
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermMenu, EscapeLeavesTheChooserThenTheMenuAndQuitNeedsNoQuestion) {
	MenuGame g;
	g.start();
	Common::ConfigManager::instance().set("confirm_exit", true);
	int framesInMenu = 0;
	std::vector<byte> gameCursor;
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] {
			gameCursor = g.t.system.cursor().image;
			g.press(Common::KEYCODE_F5, kF5);
		}),
		g.later([&] { g.press('l'); }),
		g.later([&] {
			g.press(kEscape, kEscape);
			framesInMenu = g.e->_klermVars[kFrames];
		}),
		g.later([&] {
			// Back in the menu; the game stood still meanwhile.
			EXPECT_EQ(g.menu(), g.top());
			EXPECT_EQ(framesInMenu, g.e->_klermVars[kFrames]);
			g.press(kEscape, kEscape);
		}),
		g.later([&] {
			EXPECT_EQ(nullptr, g.top());
			EXPECT_GT(g.e->_klermVars[kFrames], framesInMenu);
			EXPECT_FALSE(g.e->_quitFlag);
			// The game's cursor is back; its colour turns as the frames go, its
			// shape stays.
			const std::vector<byte> &now = g.t.system.cursor().image;
			ASSERT_FALSE(gameCursor.empty());
			ASSERT_EQ(gameCursor.size(), now.size());
			for (size_t i = 0; i < now.size(); i++)
				EXPECT_EQ(gameCursor[i] == 255, now[i] == 255) << i;
			g.press(Common::KEYCODE_F5, kF5);
		}),
		g.later([&] { g.press('q'); }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(g.e->_quitFlag);
}

TEST(KlermMenu, TimeInTheMenuIsNoPlayTimeAndTheSoundWaits) {
	MenuGame g;
	g.start();
	uint32 startMillis = 0;
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] {
			startMillis = g.t.system.getMillis();
			g.press(Common::KEYCODE_F5, kF5);
		}),
		g.later([&] {
			EXPECT_EQ(g.menu(), g.top());
			EXPECT_TRUE(g.e->_sound->_paused);
		}),
		// Twenty seconds in the menu.
		g.t.driver.after(20000, [&] { g.press(kEscape, kEscape); }),
		g.later([&] {
			EXPECT_FALSE(g.e->_sound->_paused);
			g.t.driver.key('1', '1', Common::KBD_ALT);
		}),
		g.t.driver.when([&] { return g.saves.exists("klermtest.s01"); }, [&] {
			Klerm::InfoStuff infos;
			ASSERT_TRUE(g.e->loadInfosFromSlot(1, &infos));
			const uint32 now = g.t.system.getMillis() / 1000;
			// The twenty seconds are not counted; the time played before and
			// after them is.
			EXPECT_LE(infos.playtime + 19, now);
			EXPECT_GE(infos.playtime + 22, now - startMillis / 1000);
			g.e->quitGame();
		}),
	}, 60000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermMenu, HelpOptionsAndAboutReturnToTheMenu) {
	MenuGame g;
	g.start();
	Common::ConfigManager::instance().set("music_volume", 100);
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] { g.press(Common::KEYCODE_F5, kF5); }),
		g.later([&] { g.press('h'); }),
		g.later([&] {
			Klerm::HelpDialog *help = g.menu()->helpDialog();
			ASSERT_EQ(help, g.top());
			EXPECT_EQ(1, help->page());
			// This game has three pages: Next stops at the last one.
			for (int i = 0; i < 3; i++)
				g.press('n');
		}),
		g.later([&] {
			Klerm::HelpDialog *help = g.menu()->helpDialog();
			EXPECT_EQ(3, help->page());
			EXPECT_FALSE(help->findWidgetByName("klermhelp_next")->isEnabled());
			EXPECT_TRUE(help->findWidgetByName("klermhelp_prev")->isEnabled());
			g.press('p');
		}),
		g.later([&] {
			EXPECT_EQ(2, g.menu()->helpDialog()->page());
			g.press('c');
		}),
		g.later([&] {
			EXPECT_EQ(g.menu(), g.top());
			g.press('h');
		}),
		g.later([&] {
			// The help opens where it was left.
			EXPECT_EQ(g.menu()->helpDialog(), g.top());
			EXPECT_EQ(2, g.menu()->helpDialog()->page());
			g.press('c');
		}),
		g.later([&] { g.press('o'); }),
		g.later([&] {
			ASSERT_NE(g.menu(), g.top());
			g.press('o');
		}),
		g.later([&] {
			// OK wrote the settings into the game's own domain.
			EXPECT_EQ(g.menu(), g.top());
			EXPECT_TRUE(Common::ConfigManager::instance().hasKey("talkspeed", "klermtest"));
			EXPECT_EQ(100, Common::ConfigManager::instance().getInt("music_volume"));
			g.press('a');
		}),
		g.later([&] {
			ASSERT_NE(g.menu(), g.top());
			g.press(kEscape, kEscape);
		}),
		g.later([&] {
			EXPECT_EQ(g.menu(), g.top());
			g.press('p');
		}),
		g.later([&] {
			EXPECT_EQ(nullptr, g.top());
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermMenu, OptionsTakenWithOKReachTheMixerWhenTheMenuCloses) {
	MenuGame g;
	g.start();
	Common::ConfigManager::instance().set("music_volume", 100);
	int volumeBefore = -1;
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] {
			volumeBefore = g.t.system.getMixer()->getVolumeForSoundType(Audio::Music);
			g.press(Common::KEYCODE_F5, kF5);
		}),
		g.later([&] { g.press('o'); }),
		g.later([&] {
			// The music slider taken to its right end.
			GUI::Widget *slider = g.top()->findWidgetByName("klermconfig_vcMusicSlider");
			ASSERT_TRUE(slider);
			g.t.driver.click(slider->getAbsoluteX() + slider->getWidth() - 1, slider->getAbsoluteY() + 2);
		}),
		g.later([&] { g.press('o'); }),
		g.later([&] {
			EXPECT_EQ(g.menu(), g.top());
			EXPECT_GT(Common::ConfigManager::instance().getInt("music_volume"), 200);
			// The mixer hears of it once the menu is left.
			EXPECT_EQ(volumeBefore, g.t.system.getMixer()->getVolumeForSoundType(Audio::Music));
			g.press(kEscape, kEscape);
		}),
		g.later([&] {
			EXPECT_EQ(Common::ConfigManager::instance().getInt("music_volume"),
			          g.t.system.getMixer()->getVolumeForSoundType(Audio::Music));
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermMenu, OnALargeScreenTheChooserShowsASavesPictureAndDates) {
	struct Case {
		int day, month, year, hour, minute;
		uint32 playtime;
		const char *date, *time, *played;
	};
	const Case cases[] = {
		{5, 3, 2007, 9, 7, 3725, "Date: 05.03.2007", "Time: 09:07", "Playtime: 01:02"},
		// 277 hours show as their low 8 bits.
		{31, 12, 1999, 23, 59, 1000000, "Date: 31.12.1999", "Time: 23:59", "Playtime: 21:46"},
	};
	for (const Case &c : cases) {
		MenuGame g;
		KlermTest::SaveFile save;
		save.description = "Dated";
		save.day = c.day;
		save.month = c.month;
		save.year = c.year;
		save.hour = c.hour;
		save.minute = c.minute;
		save.playtime = c.playtime;
		// A picture in one colour.
		for (uint16 &p : save.thumbnail.pixels)
			p = 0xF800;
		g.saves.writeFile("klermtest.s02", KlermTest::saveFileBytes(save));
		g.start(640, 400);
		GameDriver::Result r = g.t.driver.play({
			g.atFrame(3, [&] { g.press(Common::KEYCODE_F5, kF5); }),
			g.later([&] { g.press('l'); }),
			g.later([&] {
				Klerm::SaveLoadChooser *chooser = g.menu()->loadChooser();
				ASSERT_EQ(chooser, g.top());
				EXPECT_TRUE(chooser->detailsShown());
				// Nothing chosen yet: no file, no dates.
				EXPECT_STREQ("No date saved", chooser->detailText(0).c_str());
				EXPECT_STREQ("No playtime saved", chooser->detailText(2).c_str());
				g.press(kDown, 0);
				g.press(kDown, 0);
				g.press(kDown, 0);
			}),
			g.later([&] {
				Klerm::SaveLoadChooser *chooser = g.menu()->loadChooser();
				EXPECT_STREQ(c.date, chooser->detailText(0).c_str());
				EXPECT_STREQ(c.time, chooser->detailText(1).c_str());
				EXPECT_STREQ(c.played, chooser->detailText(2).c_str());
				// A 200-line game screen gives a picture of 160 x 100.
				EXPECT_EQ(160, chooser->picture()->getImage().w);
				EXPECT_EQ(100, chooser->picture()->getImage().h);
			}),
			g.later([&] {
				// The picture is drawn where the widget stands.
				const GUI::GraphicsWidget *p = g.menu()->loadChooser()->picture();
				const OverlayColor red = g.t.system.RGBToColor(248, 0, 0);
				int reds = 0;
				for (int y = 0; y < 100; y++)
					for (int x = 0; x < 160; x++)
						reds += g.t.system.overlayPixel(p->getAbsoluteX() + x, p->getAbsoluteY() + y) == red;
				EXPECT_EQ(160 * 100, reds);
				g.press(kEscape, kEscape);
			}),
			g.later([&] { g.press(kEscape, kEscape); }),
			g.later([&] { g.e->quitGame(); }),
		}, 30000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

// The picture is 160 x 120 for a game screen of a height other than a
// multiple of 200 or 350, else 160 x 100; the frame takes the picture and
// four lines of text.
TEST(KlermMenu, TheChoosersPictureIsAsHighAsTheGameScreenAsksFor) {
	MenuGame g;
	g.start(640, 480);
	ASSERT_TRUE(g.e) << g.t.lastError();
	struct Case {
		int screenHeight, pictureHeight;
	};
	const Case cases[] = {{480, 120}, {200, 100}, {350, 100}, {400, 100}, {240, 120}};
	for (const Case &c : cases) {
		g.t.system.initSize(320, c.screenHeight);
		Klerm::SaveLoadChooser chooser("Load game:", "Load", false, g.e);
		chooser.relayout();
		ASSERT_TRUE(chooser.detailsShown()) << c.screenHeight;
		EXPECT_EQ(160, chooser.picture()->getWidth()) << c.screenHeight;
		EXPECT_EQ(c.pictureHeight, chooser.picture()->getHeight()) << c.screenHeight;
		// No row chosen: slot -1 of the load chooser, which has no file.
		EXPECT_STREQ("No date saved", chooser.detailText(0).c_str());
		EXPECT_STREQ("No time saved", chooser.detailText(1).c_str());
		EXPECT_STREQ("No playtime saved", chooser.detailText(2).c_str());
	}
	g.t.system.initSize(320, 200);
}

TEST(KlermMenu, OnASmallScreenTheChooserHasNoDetails) {
	MenuGame g;
	KlermTest::SaveFile save;
	save.description = "Small";
	g.saves.writeFile("klermtest.s00", KlermTest::saveFileBytes(save));
	g.start(320, 200);
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] { g.press(Common::KEYCODE_F5, kF5); }),
		g.later([&] { g.press('l'); }),
		g.later([&] {
			Klerm::SaveLoadChooser *chooser = g.menu()->loadChooser();
			ASSERT_EQ(chooser, g.top());
			EXPECT_FALSE(chooser->detailsShown());
			EXPECT_STREQ("Small", chooser->rows()[0].c_str());
			// The list spans the dialog.
			GUI::Widget *list = chooser->findWidgetByName("klermsaveload_list");
			EXPECT_EQ(chooser->getWidth() - 20, list->getWidth());
			g.press(kEscape, kEscape);
		}),
		g.later([&] { g.press(kEscape, kEscape); }),
		g.later([&] { g.e->quitGame(); }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace
