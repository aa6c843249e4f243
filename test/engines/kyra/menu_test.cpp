// The in-game menus through the plugin, as the player clicks them: the
// menu button, the main menu over the dimmed screen, saving into a new
// slot with a typed description, the load list with its wheel, the
// controls stored for the next start, and the menus that open by
// themselves after an aborted intro and after a death.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/events.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/support/game_driver.h"
#include "test/support/test_system.h"

#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kyra::KyraEngine;

struct MenuPlay {
	explicit MenuPlay(const Kyra1Game &game = Kyra1Game()) : g(game), e(*g.run.engine) {}

	// A press, then the release a little later, on the point where() gives
	// when the press comes.
	void clickOn(std::function<Common::Point()> where) {
		auto at = std::make_shared<Common::Point>();
		steps.push_back(g.driver.after(150, [this, at, where] {
			*at = where();
			g.driver.moveMouse(at->x, at->y);
			g.sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, at->x, at->y));
		}));
		steps.push_back(g.driver.after(150, [this, at] {
			g.sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, at->x, at->y));
		}));
	}
	// The middle of an item of a menu as it is laid out on the screen.
	void clickItem(int menu, int item) {
		clickOn([this, menu, item] {
			const Kyra::Menu &m = e.menu(menu);
			const Kyra::MenuItem &i = m.items[item];
			return Common::Point(m.x + i.x + i.width / 2, m.y + i.y + i.height / 2);
		});
	}
	// One key a pass of the menu's events: a pass keeps only its last key.
	void typeKeys(const std::string &text) {
		for (char c : text)
			steps.push_back(g.driver.after(60, [this, c] {
				const uint8 ascii = (uint8)c;
				g.driver.key(ascii == 8 ? (int)Common::KEYCODE_BACKSPACE : ascii == 13 ? (int)Common::KEYCODE_RETURN : (int)ascii, ascii);
			}));
	}
	void clickMenuButton() {
		clickOn([] { return Common::Point(30, 175); });
	}
	void then(std::function<void()> act, uint32 after = 300) { steps.push_back(g.driver.after(after, act)); }
	void inFirstRoom(std::function<void()> act = [] {}) {
		steps.push_back(g.driver.when([this] { return g.run.inFirstRoom(); }, act).within(20000));
	}
	GameDriver::Result play() {
		steps.push_back(g.driver.after(300, [this] { g.driver.quit(); }));
		return g.driver.play(steps);
	}
	std::string fileName(int slot) const {
		char name[32];
		snprintf(name, sizeof(name), "%s.%03d", Kyra1Run::target(), slot);
		return name;
	}
	// The description a save holds.
	std::string description(int slot) const {
		const std::vector<byte> bytes = g.run.saveFile(fileName(slot));
		if (bytes.size() < 8 + 31)
			return "<none>";
		return std::string((const char *)&bytes[8], strnlen((const char *)&bytes[8], 31));
	}

	Kyra1Play g;
	KyraEngine &e;
	std::vector<GameDriver::Step> steps;
};

std::vector<byte> screenOf(const TestSystem &sys) {
	return std::vector<byte>(sys.screen(), sys.screen() + 64000);
}

std::vector<byte> paletteOf(const TestSystem &sys) {
	return std::vector<byte>(sys.palette(), sys.palette() + 256 * 4);
}

TEST(Kyra1MenuTest, TheMenuButtonOpensTheMainMenuOverTheDimmedScreenAndResumeLeavesItAsItWas) {
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	std::vector<byte> before, colours;
	p.inFirstRoom();
	p.then([&] {
		before = screenOf(p.g.sys);
		colours = paletteOf(p.g.sys);
	}, 500);
	p.clickMenuButton();
	p.then([&] {
		ASSERT_TRUE(p.e.menuOpen());
		EXPECT_EQ(KyraEngine::kMenuMain, p.e.topMenu());
		const Kyra::Menu &main = p.e.menu(KyraEngine::kMenuMain);
		EXPECT_EQ(56, main.x) << "208 wide, centred";
		EXPECT_EQ(32, main.y);
		EXPECT_EQ(30, main.items[0].x);
		EXPECT_STREQ("Load a Game", main.items[0].text);
		// The panel's fill and its frame's light colour.
		EXPECT_EQ(248, p.e.screen()->getPagePixel(0, main.x + 4, main.y + 4));
		EXPECT_EQ(249, p.e.screen()->getPagePixel(0, main.x + 10, main.y));
		EXPECT_EQ(250, p.e.screen()->getPagePixel(0, main.x, main.y + 10));
		// The game's colours are halved, the menu's own stay.
		const std::vector<byte> dimmed = paletteOf(p.g.sys);
		for (int colour : { 1, 100, 247, 248, 253 }) {
			for (int c = 0; c < 3; ++c) {
				const int bright = colours[colour * 4 + c];
				EXPECT_NEAR(colour >= 248 ? bright : bright / 2, dimmed[colour * 4 + c], 4) << "colour " << colour;
			}
		}
	}, 1000);
	p.clickItem(KyraEngine::kMenuMain, 4);
	p.then([&] {
		EXPECT_FALSE(p.e.menuOpen());
		// Colour 254 is the menus' yellow from now on.
		std::vector<byte> restored = paletteOf(p.g.sys);
		std::copy(colours.begin() + 254 * 4, colours.begin() + 255 * 4, restored.begin() + 254 * 4);
		EXPECT_TRUE(restored == colours) << "the palette came back";
		const std::vector<byte> after = screenOf(p.g.sys);
		int changed = 0;
		for (int y = 0; y < 130; ++y)
			for (int x = 0; x < 320; ++x)
				changed += after[y * 320 + x] != before[y * 320 + x];
		EXPECT_EQ(0, changed) << "the room came back";
	}, 1000);
	GameDriver::Result r = p.play();
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The highlight follows the mouse strictly inside enabled items only; the
// dimmed palette halves every colour but the menus' own.
TEST(Kyra1MenuTest, TheHighlightMovesOnlyInsideEnabledItemsAndTheDimmingHalvesTheGamesColours) {
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	Kyra::Screen &screen = *p.e.screen();
	p.inFirstRoom([&] {
		uint8 *palette = screen.currentPalette();
		palette[5 * 3] = 63;
		palette[5 * 3 + 1] = 40;
		palette[5 * 3 + 2] = 1;
	});
	p.clickMenuButton();
	const Kyra::Menu &main = p.e.menu(KyraEngine::kMenuMain);
	auto itemAt = [&](int item, int dx, int dy) {
		return [&main, item, dx, dy, &p] {
			p.g.driver.moveMouse(main.x + main.items[item].x + dx, main.y + main.items[item].y + dy);
		};
	};
	auto colour5 = [&] {
		const uint8 *palette = screen.currentPalette();
		return std::vector<int>({ palette[15], palette[16], palette[17] });
	};
	// The number of pixels of colour in an item's box.
	auto pixelsOf = [&](int item, int colour) {
		const Kyra::MenuItem &i = main.items[item];
		int n = 0;
		for (int y = main.y + i.y; y < main.y + i.y + i.height; ++y)
			for (int x = main.x + i.x; x < main.x + i.x + i.width; ++x)
				n += screen.getPagePixel(0, x, y) == colour;
		return n;
	};
	p.then([&] {
		ASSERT_TRUE(p.e.menuOpen());
		EXPECT_EQ(std::vector<int>({ 31, 20, 0 }), colour5()) << "halved";
		const uint8 *palette = screen.currentPalette();
		const uint8 *kept = screen.getPalette(2);
		for (int c = 248 * 3; c < 255 * 3; ++c)
			EXPECT_EQ(kept[c], palette[c]) << "colour " << c / 3;
		itemAt(1, 5, 5)();
	}, 1000);
	p.then([&] {
		EXPECT_EQ(1, main.highlightedItem);
		itemAt(2, 0, 5)();  // on item 2's left frame line
	});
	p.then([&] {
		EXPECT_EQ(1, main.highlightedItem) << "the frame line is not inside";
		itemAt(2, 5, 0)();  // on its top line
	});
	p.then([&] {
		EXPECT_EQ(1, main.highlightedItem);
		itemAt(2, 5, 5)();
	});
	p.then([&] {
		EXPECT_EQ(2, main.highlightedItem);
		// The same menu with texts the test font can draw: the old item's
		// text goes back to its colour, the new one's is highlighted.
		Kyra::Menu copy = main;
		for (int i = 0; i < copy.nrOfItems; ++i)
			copy.items[i].text = "AAAA";
		copy.highlightedItem = 0;
		for (int item : { 0, 2 }) {
			const Kyra::MenuItem &i = main.items[item];
			screen.fillRect(main.x + i.x, main.y + i.y, main.x + i.x + i.width - 1, main.y + i.y + i.height - 1, 0, 0);
		}
		p.e.trackMenuHighlight(copy);
		EXPECT_EQ(2, copy.highlightedItem);
		EXPECT_GT(pixelsOf(2, 253), 0) << "item 2 in its highlight colour";
		EXPECT_EQ(0, pixelsOf(2, 252));
		EXPECT_GT(pixelsOf(0, 252), 0) << "item 0 in its text colour";
		EXPECT_EQ(0, pixelsOf(0, 253));
		// With item 2 disabled the highlight stays.
		copy.highlightedItem = 0;
		copy.items[2].enabled = false;
		p.e.trackMenuHighlight(copy);
		EXPECT_EQ(0, copy.highlightedItem);
	});
	p.clickItem(KyraEngine::kMenuMain, 4);
	p.then([&] {
		EXPECT_FALSE(p.e.menuOpen());
		EXPECT_EQ(std::vector<int>({ 63, 40, 1 }), colour5()) << "back as it was";
	}, 1000);
	GameDriver::Result r = p.play();
	EXPECT_TRUE(r.ok()) << r.failure;
}

// In the final scene, while no death is pending, the menu button only
// sounds.
TEST(Kyra1MenuTest, TheFinalSceneHasNoMenu) {
	NullSoundScope nullSound;
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	p.inFirstRoom([&] {
		ASSERT_EQ(0xFF, p.e.deathHandler());
		Kyra::Character &player = p.e.character(0);
		const uint16 room = player.sceneId;
		player.sceneId = 210;
		EXPECT_EQ(0, p.e.openGameMenu(p.e.controlPanelButton(1)));
		player.sceneId = room;
		EXPECT_FALSE(p.e.menuOpen());
		EXPECT_EQ(54, static_cast<Kyra::SoundNullDriver *>(p.e.sound())->lastEffect());
	});
	GameDriver::Result r = p.play();
	EXPECT_TRUE(r.ok()) << r.failure;
}

// How a button shows each of its states, and the menu buttons' return to
// their normal look, one at a time or the whole open menu but its last.
TEST(Kyra1MenuTest, ButtonsShowTheirStatesAndMenuButtonsResetToTheirNormalLook) {
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	Kyra::Screen &screen = *p.e.screen();
	p.inFirstRoom([&] {
		// Outside a menu a reset leaves the button alone.
		Kyra::Button b = {};
		b.state = 5;
		p.e.resetMenuButton(&b);
		EXPECT_EQ(5u, b.state);
	});
	p.clickMenuButton();
	p.then([&] {
		ASSERT_TRUE(p.e.menuOpen());
		const int page = screen.curPage();
		// A 4 x 3 shape of colour 77, drawn relative to a dimension whose
		// origin is not the screen's.
		screen.setCurPage(2);
		screen.fillRect(0, 0, 3, 2, 77, 2);
		byte *shape = screen.encodeShape(0, 0, 4, 3, 0);
		screen.setCurPage(page);
		int dimIndex = -1;
		for (int i = 0; i < screen.screenDimTableCount() && dimIndex < 0; ++i)
			if (screen.getScreenDim(i)->sx && screen.getScreenDim(i)->sy)
				dimIndex = i;
		ASSERT_GE(dimIndex, 0);
		const Kyra::ScreenDim *dim = screen.getScreenDim(dimIndex);

		// State 0 shows the pressed look's box (a draw callback), states 4
		// and 5 the shape, state 1 (pressed, not shown so) nothing.
		Kyra::Button b = {};
		b.x = 2;
		b.y = 3;
		b.width = 4;  // the box stays left of the shape
		b.height = 4;
		b.dimTableIndex = (uint16)dimIndex;
		b.drawType0 = 4;
		b.drawCallback0 = &KyraEngine::menuButtonPressedLook;
		b.drawType1 = 1;
		b.shape1 = shape;
		b.drawType2 = 3;
		b.drawCallback2 = &KyraEngine::menuButtonPressedLook;
		b.shape2 = shape;
		const int shapeX = b.x + dim->sx * 8, shapeY = b.y + dim->sy;
		struct Case {
			uint32 state;
			bool box, shape;
		} cases[] = { { 0, true, false }, { 2, true, false }, { 4, false, true }, { 5, false, true }, { 1, false, false } };
		for (const Case &c : cases) {
			screen.fillRect(0, 0, 319, 199, 0, page);
			b.state = c.state;
			p.e.showButtonState(&b);
			// The box is at the button's own position, the shape at the
			// dimension's origin plus it.
			EXPECT_EQ(c.box ? 248 : 0, screen.getPagePixel(page, b.x + 1, b.y + 1)) << "state " << c.state;
			EXPECT_EQ(c.box ? 248 : 0, screen.getPagePixel(page, b.x + b.width - 1, b.y + b.height - 1)) << "state " << c.state;
			EXPECT_EQ(c.shape ? 77 : 0, screen.getPagePixel(page, shapeX, shapeY)) << "state " << c.state;
			EXPECT_EQ(c.shape ? 77 : 0, screen.getPagePixel(page, shapeX + 3, shapeY + 2)) << "state " << c.state;
		}
		// A shape or a callback that is missing draws nothing.
		b.shape1 = nullptr;
		b.drawCallback0 = nullptr;
		for (uint32 state : { 0u, 4u }) {
			screen.fillRect(0, 0, 319, 199, 0, page);
			b.state = state;
			p.e.showButtonState(&b);
			EXPECT_EQ(0, screen.getPagePixel(page, b.x + 1, b.y + 1));
			EXPECT_EQ(0, screen.getPagePixel(page, shapeX, shapeY));
		}
		p.e.showButtonState(nullptr);
		delete[] shape;

		// A reset: bit 3 the opposite of bit 0, bit 4 from bit 2, bits 5
		// to 7 kept, the others dropped; then the normal look (state 0).
		struct Reset {
			uint32 before, after;
		} resets[] = { { 0x000, 0x08 }, { 0x001, 0x00 }, { 0x004, 0x18 }, { 0x005, 0x10 },
		               { 0x0E3, 0xE0 }, { 0x1FF, 0xF0 }, { 0x318, 0x08 } };
		Kyra::Button m = {};
		m.x = 40;
		m.y = 40;
		m.width = 30;
		m.height = 12;
		m.drawType0 = m.drawType1 = m.drawType2 = 4;
		m.drawCallback0 = &KyraEngine::menuButtonRaisedLook;
		m.drawCallback1 = m.drawCallback2 = &KyraEngine::menuButtonPressedLook;
		for (const Reset &r : resets) {
			screen.fillRect(0, 0, 319, 199, 0, page);
			m.state = r.before;
			p.e.resetMenuButton(&m);
			EXPECT_EQ(r.after, m.state) << std::hex << r.before;
			EXPECT_EQ(249, screen.getPagePixel(page, m.x + 5, m.y + 1)) << "the raised look, not the pressed box";
		}
		m.flags = 0x8;
		m.state = 5;
		p.e.resetMenuButton(&m);
		EXPECT_EQ(5u, m.state) << "an ignored button is not reset";
		p.e.resetMenuButton(nullptr);

		// Every button of the open menu's list but the last.
		std::vector<Kyra::Button *> list;
		for (Kyra::Button *button = p.e.activeMenuButtons(); button; button = button->next) {
			button->state = 5;
			list.push_back(button);
		}
		ASSERT_GE(list.size(), 2u);
		p.e.resetAllMenuButtons();
		for (size_t i = 0; i + 1 < list.size(); ++i)
			EXPECT_EQ(0x10u, list[i]->state) << "button " << i;
		EXPECT_EQ(5u, list.back()->state) << "the last button";
		for (Kyra::Button *button : list)
			button->state = 0;
	}, 1000);
	p.clickItem(KyraEngine::kMenuMain, 4);
	p.then([&] { EXPECT_FALSE(p.e.menuOpen()); }, 1000);
	GameDriver::Result r = p.play();
	EXPECT_TRUE(r.ok()) << r.failure;
}

// Rows of missing saves are disabled; the list does not scroll above its
// start; a row's description is offered for editing, at most 31
// characters; cancelling the description goes back to the list.
TEST(Kyra1MenuTest, TheSaveListDisablesMissingSlotsAndTheDescriptionKeepsItsLimits) {
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	const Kyra::Menu &list = p.e.menu(KyraEngine::kMenuSaveList);
	p.inFirstRoom([&] {
		for (int slot : { 1, 3 })
			p.e.saveGame(p.fileName(slot).c_str(), ("Game " + std::to_string(slot)).c_str());
	});
	p.clickMenuButton();
	p.clickItem(KyraEngine::kMenuMain, 1);
	p.then([&] {
		const bool enabled[5] = { true, true, false, true, false };
		for (int r = 0; r < 5; ++r)
			EXPECT_EQ(enabled[r], (bool)list.items[r].enabled) << "row " << r;
		EXPECT_EQ(0, list.items[0].saveSlot);
		EXPECT_EQ(3, list.items[3].saveSlot);
		p.g.sys.pushEvent(TestSystem::mouseEvent(Common::kEventWheelUp, 160, 100));
	});
	p.then([&] { EXPECT_EQ(0, p.e.saveListOffset()) << "no row above the first"; });
	p.clickItem(KyraEngine::kMenuSaveList, 3);
	p.then([&] { EXPECT_STREQ("Game 3", p.e.saveDescription()); });
	p.typeKeys(std::string(7, '\b'));
	p.then([&] { EXPECT_STREQ("", p.e.saveDescription()) << "a backspace on nothing does nothing"; });
	p.typeKeys(std::string(33, 'A'));
	p.then([&] { EXPECT_EQ(std::string(31, 'A'), p.e.saveDescription()) << "31 characters at the most"; });
	p.clickItem(KyraEngine::kMenuDescription, 1);
	p.then([&] {
		EXPECT_TRUE(p.e.menuOpen());
		EXPECT_STREQ("Game 3", list.items[3].text) << "back in the list";
		EXPECT_EQ("Game 3", p.description(3)) << "nothing saved";
	});
	p.clickItem(KyraEngine::kMenuSaveList, 5);
	p.then([&] { EXPECT_EQ(KyraEngine::kMenuMain, p.e.topMenu()); });
	p.clickItem(KyraEngine::kMenuMain, 4);
	p.then([&] { EXPECT_FALSE(p.e.menuOpen()); }, 1000);
	GameDriver::Result r = p.play();
	EXPECT_TRUE(r.ok()) << r.failure;
}

// Slots 1 to 6 are taken: the first row of the save list saves into slot
// 7 under the typed description, and the load list then shows it.
TEST(Kyra1MenuTest, TheSaveMenuWritesANewSlotAndTheLoadListShowsAndLoadsIt) {
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	const int kMarkerFlag = 300;
	p.inFirstRoom([&] {
		for (int slot = 1; slot <= 6; ++slot)
			p.e.saveGame(p.fileName(slot).c_str(), ("Game " + std::to_string(slot)).c_str());
	});
	p.clickMenuButton();
	p.clickItem(KyraEngine::kMenuMain, 1);
	p.then([&] {
		const Kyra::Menu &list = p.e.menu(KyraEngine::kMenuSaveList);
		EXPECT_STREQ("[ EMPTY SLOT ]", list.items[0].text);
		EXPECT_STREQ("Game 1", list.items[1].text);
		EXPECT_EQ(4, list.items[4].saveSlot);
	});
	p.clickItem(KyraEngine::kMenuSaveList, 0);
	p.typeKeys("Forest");
	p.then([&] { EXPECT_STREQ("Forest", p.e.saveDescription()); });
	p.typeKeys("\bt!\r");
	p.then([&] {
		EXPECT_FALSE(p.e.menuOpen());
		EXPECT_EQ("Forest!", p.description(7));
		EXPECT_EQ("<none>", p.description(8));
		p.e.setGameFlag(kMarkerFlag);
	}, 1000);
	// The load list: three turns of the wheel put slot 7 into the last row.
	p.clickMenuButton();
	p.clickItem(KyraEngine::kMenuMain, 0);
	p.then([&] {
		const Kyra::Menu &list = p.e.menu(KyraEngine::kMenuSaveList);
		EXPECT_STREQ("[ START A NEW GAME ]", list.items[0].text);
		EXPECT_TRUE(list.items[5].enabled) << "the cancel row";
	});
	for (int turn = 1; turn <= 3; ++turn) {
		p.then([&p] { p.g.sys.pushEvent(TestSystem::mouseEvent(Common::kEventWheelDown, 160, 100)); });
		p.then([&p, turn] { EXPECT_EQ(turn, p.e.saveListOffset()) << "one row a turn"; });
	}
	p.then([&] {
		const Kyra::Menu &list = p.e.menu(KyraEngine::kMenuSaveList);
		EXPECT_STREQ("Game 3", list.items[0].text);
		EXPECT_STREQ("Forest!", list.items[4].text);
		EXPECT_EQ(7, list.items[4].saveSlot);
	});
	p.clickItem(KyraEngine::kMenuSaveList, 4);
	p.then([&] {
		EXPECT_FALSE(p.e.menuOpen());
		EXPECT_EQ(0, p.e.queryGameFlag(kMarkerFlag)) << "slot 7 was loaded";
	}, 1000);
	GameDriver::Result r = p.play();
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(Kyra1MenuTest, WithEverySlotTakenTheSaveWarnsAndTheMenuCloses) {
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	p.inFirstRoom([&] {
		for (int slot = 1; slot < 1000; ++slot)
			p.g.run.saves.writeFile(p.fileName(slot), std::vector<byte>(40, 'a'));
	});
	p.clickMenuButton();
	p.clickItem(KyraEngine::kMenuMain, 1);
	p.clickItem(KyraEngine::kMenuSaveList, 0);
	p.typeKeys("Lost");
	p.then([&] { testing::internal::CaptureStderr(); });
	p.typeKeys("\r");
	p.then([&] {
		EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Didn't save: Ran out of savegame filenames"));
		EXPECT_FALSE(p.e.menuOpen());
	}, 1000);
	GameDriver::Result r = p.play();
	EXPECT_TRUE(r.ok()) << r.failure;
}

// Cancelling the description returns to the list; cancelling the list to
// the main menu; the quit question's no draws it again, its yes quits.
TEST(Kyra1MenuTest, CancelsGoBackAStepAndTheQuitQuestionDecides) {
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	p.inFirstRoom();
	p.clickMenuButton();
	p.clickItem(KyraEngine::kMenuMain, 1);
	p.clickItem(KyraEngine::kMenuSaveList, 0);
	p.clickItem(KyraEngine::kMenuDescription, 1);
	p.then([&] {
		EXPECT_TRUE(p.e.menuOpen());
		EXPECT_EQ(250, p.e.screen()->getPagePixel(0, p.e.menu(KyraEngine::kMenuSaveList).x,
		                                          p.e.menu(KyraEngine::kMenuSaveList).y + 150))
		    << "the list is drawn again";
	});
	p.clickItem(KyraEngine::kMenuSaveList, 5);
	p.clickItem(KyraEngine::kMenuMain, 3);
	p.then([&] { EXPECT_STREQ("Are you sure you want to quit playing?", p.e.menu(KyraEngine::kMenuQuit).title); });
	p.clickItem(KyraEngine::kMenuQuit, 1);
	p.then([&] {
		EXPECT_TRUE(p.e.menuOpen());
		EXPECT_FALSE(p.e.quitRequested());
		EXPECT_EQ(248, p.e.screen()->getPagePixel(0, p.e.menu(KyraEngine::kMenuMain).x + 4,
		                                          p.e.menu(KyraEngine::kMenuMain).y + 4));
	});
	p.clickItem(KyraEngine::kMenuMain, 3);
	p.clickItem(KyraEngine::kMenuQuit, 0);
	GameDriver::Result r = p.g.driver.play(p.steps);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(p.e.quitRequested());
	EXPECT_EQ("<none>", p.description(1)) << "nothing was saved";
}

// A quit while a description is typed keeps the save that row holds.
TEST(Kyra1MenuTest, AQuitWhileTypingADescriptionSavesNothing) {
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	p.inFirstRoom([&] { p.e.saveGame(p.fileName(1).c_str(), "Game 1"); });
	p.clickMenuButton();
	p.clickItem(KyraEngine::kMenuMain, 1);
	p.clickItem(KyraEngine::kMenuSaveList, 1);
	p.typeKeys("X");
	p.then([&] {
		EXPECT_STREQ("Game 1X", p.e.saveDescription());
		p.g.sys.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	});
	GameDriver::Result r = p.g.driver.play(p.steps);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(p.e.quitRequested());
	EXPECT_EQ("Game 1", p.description(1));
}

// The controls change the engine at once and the configuration when the
// menu is left; the next start reads them.
TEST(Kyra1MenuTest, TheControlsAreStoredAndReadAtTheNextStart) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	{
		MenuPlay p;
		ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
		p.inFirstRoom([&] {
			EXPECT_EQ(2, p.e.walkSpeedSetting());
			EXPECT_EQ(1, p.e.textSpeed());
		});
		p.clickMenuButton();
		p.clickItem(KyraEngine::kMenuMain, 2);
		p.then([&] {
			const Kyra::Menu &controls = p.e.menu(KyraEngine::kMenuControls);
			EXPECT_STREQ("On", controls.items[0].text);
			EXPECT_STREQ("Normal", controls.items[2].text);
			EXPECT_STREQ("Text speed", controls.items[3].label) << "a release without speech";
			EXPECT_STREQ("Normal", controls.items[3].text);
			EXPECT_FALSE(controls.items[4].enabled);
		});
		p.clickItem(KyraEngine::kMenuControls, 0);
		p.clickItem(KyraEngine::kMenuControls, 2);
		p.clickItem(KyraEngine::kMenuControls, 3);
		p.clickItem(KyraEngine::kMenuControls, 3);
		p.then([&] {
			const Kyra::Menu &controls = p.e.menu(KyraEngine::kMenuControls);
			EXPECT_STREQ("Off", controls.items[0].text);
			EXPECT_STREQ("Fast", controls.items[2].text);
			EXPECT_STREQ("Clickable", controls.items[3].text);
			EXPECT_EQ(3, p.e.walkSpeedSetting()) << "at once";
			EXPECT_FALSE(conf.getBool("music_mute")) << "not before the menu is left";
		});
		p.clickItem(KyraEngine::kMenuControls, 5);
		p.then([&] {
			EXPECT_EQ(KyraEngine::kMenuMain, p.e.topMenu());
			EXPECT_TRUE(conf.getBool("music_mute"));
			EXPECT_EQ(3, conf.getInt("walkspeed"));
			EXPECT_EQ(0, conf.getInt("talkspeed"));
		});
		p.clickItem(KyraEngine::kMenuMain, 4);
		GameDriver::Result r = p.play();
		EXPECT_TRUE(r.ok()) << r.failure;
	}
	// The kit's environment is made anew for each run; the stored values
	// stand in the game's domain as a configuration file keeps them.
	KyraRig rig;
	conf.set("walkspeed", 3);
	conf.set("talkspeed", 0);
	conf.set("music_mute", true);
	KyraEngine &next = rig.started();
	EXPECT_EQ(3, next.walkSpeedSetting());
	EXPECT_EQ(3, next.textSpeed());
	EXPECT_EQ(0, next.musicSetting());
}

// Every menu item resets its own button before it acts; the controls'
// main-menu item does so too, and then once more through the cancel it
// ends with. A button released over itself keeps only "shown pressed"
// (0x04): its first reset turns that into 0x18, the second into 0x08.
TEST(Kyra1MenuTest, TheControlsMainMenuItemResetsItsButtonBeforeTheCancelResetsItAgain) {
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	p.inFirstRoom();
	p.clickMenuButton();
	p.clickItem(KyraEngine::kMenuMain, 2);
	p.then([&] {
		Kyra::Button *apply = nullptr;
		for (Kyra::Button *b = p.e.activeMenuButtons(); b; b = b->next)
			if (b->callback == &KyraEngine::gui_controlsApply)
				apply = b;
		ASSERT_TRUE(apply) << "the controls menu is on screen";
		apply->state = 0x04;
		p.e.gui_controlsApply(apply);
		EXPECT_EQ(0x08u, apply->state) << std::hex << "a reset of its own, then the cancel's";
	});
	p.then([&] { EXPECT_EQ(KyraEngine::kMenuMain, p.e.topMenu()); });
	p.clickItem(KyraEngine::kMenuMain, 4);
	GameDriver::Result r = p.play();
	EXPECT_TRUE(r.ok()) << r.failure;
}

// Each menu operation names itself on the "GUI" debug channel at level 9.
TEST(Kyra1MenuTest, MenuOperationsTraceTheirNamesOnTheGuiChannel) {
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	const int level = gDebugLevel;
	const uint32 mask = gEngineDebugMask;
	gDebugLevel = 9;
	gEngineDebugMask = Kyra::kDebugGUI;
	testing::internal::CaptureStdout();
	p.inFirstRoom();
	p.clickMenuButton();
	p.clickItem(KyraEngine::kMenuMain, 2);
	p.clickItem(KyraEngine::kMenuControls, 1);
	p.clickItem(KyraEngine::kMenuControls, 5);
	p.clickItem(KyraEngine::kMenuMain, 0);
	p.clickItem(KyraEngine::kMenuSaveList, 5);
	p.clickItem(KyraEngine::kMenuMain, 4);
	GameDriver::Result r = p.play();
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = level;
	gEngineDebugMask = mask;
	EXPECT_TRUE(r.ok()) << r.failure;
	for (const char *name : { "gui_gameControlsMenu", "gui_setupControls", "gui_controlsChangeSounds", "gui_controlsApply",
	                          "gui_cancelLoadGameMenu", "gui_loadGameMenu", "gui_resumeGame" })
		EXPECT_NE(std::string::npos, out.find(std::string("KyraEngine::") + name + "()")) << name;
}

// The speech release's controls: its texts lie further in the string
// list, item 3 chooses the voice, and the text speed (item 4) is offered
// only for text without voice.
TEST(Kyra1MenuTest, TheSpeechReleasesControlsChooseTheVoiceAndTheTextSpeedOnlyForTextAlone) {
	Kyra1Game game;
	game.makeSpeechRelease();
	MenuPlay p(game);
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	ASSERT_TRUE(p.e.gameFlags().speech);
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	const Kyra::Menu &controls = p.e.menu(KyraEngine::kMenuControls);
	p.inFirstRoom();
	p.clickMenuButton();
	p.then([&] {
		// English speech texts start 52 entries further.
		const Kyra::Menu &quit = p.e.menu(KyraEngine::kMenuQuit);
		EXPECT_STREQ("GUI 74", quit.items[0].text);
		EXPECT_STREQ("GUI 75", quit.items[1].text);
	});
	p.clickItem(KyraEngine::kMenuMain, 2);
	p.then([&] {
		EXPECT_STREQ("GUI 78", controls.items[0].label);
		EXPECT_STREQ("GUI 79", controls.items[1].label);
		EXPECT_STREQ("", controls.items[2].label) << "the walk label from its 48th character";
		EXPECT_STREQ("GUI 80", controls.items[3].label) << "the voice";
		EXPECT_STREQ("GUI 77", controls.items[4].label) << "the text speed";
		EXPECT_STREQ("Voice only", controls.items[3].text);
		EXPECT_FALSE(controls.items[4].enabled);
	});
	p.clickItem(KyraEngine::kMenuControls, 3);
	p.then([&] {
		EXPECT_STREQ("Voice & Text", controls.items[3].text);
		EXPECT_FALSE(controls.items[4].enabled);
	});
	p.clickItem(KyraEngine::kMenuControls, 3);
	p.then([&] {
		EXPECT_STREQ("Text only", controls.items[3].text);
		EXPECT_TRUE(controls.items[4].enabled);
		EXPECT_STREQ("Normal", controls.items[4].text);
	});
	p.clickItem(KyraEngine::kMenuControls, 4);
	p.clickItem(KyraEngine::kMenuControls, 4);
	p.then([&] { EXPECT_STREQ("Wait for a click", controls.items[4].text) << "the speech release's own text"; });
	p.clickItem(KyraEngine::kMenuControls, 5);
	p.then([&] {
		EXPECT_TRUE(conf.getBool("speech_mute"));
		EXPECT_TRUE(conf.getBool("subtitles"));
		EXPECT_EQ(0, conf.getInt("talkspeed"));
	});
	p.clickItem(KyraEngine::kMenuMain, 4);
	GameDriver::Result r = p.play();
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The start-up save of a first run, for a second run whose intro the
// player skips.
std::vector<byte> slotZeroOfAFirstRun() {
	MenuPlay first;
	if (!first.g.run.engine)
		return {};
	first.inFirstRoom();
	first.play();
	return first.g.run.saveFile(first.fileName(0));
}

TEST(Kyra1MenuTest, AnAbortedIntroWithASavedStartOpensTheLoadListWithoutCancel) {
	const std::vector<byte> slotZero = slotZeroOfAFirstRun();
	ASSERT_FALSE(slotZero.empty());
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	p.g.run.saves.writeFile(p.fileName(0), slotZero);
	p.steps.push_back(p.g.driver.when([] { return true; }, [&] { p.g.driver.key(Common::KEYCODE_ESCAPE, 27); }));
	p.steps.push_back(p.g.driver.when([&] { return p.e.menuOpen(); }, [] {}).within(20000));
	p.then([&] {
		EXPECT_TRUE(p.e.introAborted());
		const Kyra::Menu &list = p.e.menu(KyraEngine::kMenuSaveList);
		EXPECT_STREQ("Select a position to load from", list.title);
		EXPECT_STREQ("[ START A NEW GAME ]", list.items[0].text);
		EXPECT_FALSE(list.items[5].enabled) << "no cancel at the start";
	}, 1000);
	p.clickItem(KyraEngine::kMenuSaveList, 0);
	p.then([&] {
		EXPECT_FALSE(p.e.menuOpen());
		EXPECT_EQ(5, p.e.currentRoom());
	}, 1000);
	GameDriver::Result r = p.play();
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(p.g.run.saveFile(p.fileName(0)) == slotZero) << "the start was not saved over";
}

TEST(Kyra1MenuTest, ADeathOpensTheDeathMenuWhoseLoadListCancelsBackToIt) {
	MenuPlay p;
	ASSERT_TRUE(p.g.run.engine) << p.g.driver.lastError();
	p.inFirstRoom([&] {
		p.e.setBrandonPoisonFlags(true);
		p.e.seq_poisonDeathNow(0);
		p.e.seq_poisonDeathNow(0);
	});
	p.steps.push_back(p.g.driver.when([&] { return p.e.menuOpen(); }, [] {}).within(20000));
	p.then([&] {
		EXPECT_EQ(KyraEngine::kMenuDeath, p.e.topMenu());
		EXPECT_STREQ("Restore a game?", p.e.menu(KyraEngine::kMenuDeath).title);
	}, 1000);
	p.clickItem(KyraEngine::kMenuDeath, 0);
	p.clickItem(KyraEngine::kMenuSaveList, 5);
	p.then([&] {
		EXPECT_TRUE(p.e.menuOpen());
		EXPECT_EQ(KyraEngine::kMenuDeath, p.e.topMenu());
		const Kyra::Menu &death = p.e.menu(KyraEngine::kMenuDeath);
		EXPECT_EQ(248, p.e.screen()->getPagePixel(0, death.x + 4, death.y + 4));
	});
	// The death menu's load list: the saved start brings the player back.
	p.clickItem(KyraEngine::kMenuDeath, 0);
	p.clickItem(KyraEngine::kMenuSaveList, 0);
	p.then([&] {
		EXPECT_FALSE(p.e.menuOpen());
		EXPECT_EQ(Kyra::kNoDeathHandler, p.e.deathHandler());
		EXPECT_NE(-1, p.e.character(0).x1) << "the player is back";
	}, 1500);
	GameDriver::Result r = p.play();
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // namespace

namespace {

// The layout widens a menu to its title, at most to 310 pixels, and
// centres it again.
TEST(Kyra1MenuLayoutTest, ATitleWiderThanTheScreenLeavesTheMenu310Wide) {
	KyraRig rig;
	rig.game.writeFile("8FAT.FNT", FntWriter().bytes());
	Kyra::KyraEngine &e = rig.started();
	ASSERT_TRUE(e.screen()->loadFont(1, "8FAT.FNT"));
	struct Case {
		int titleLetters;
		int width, x;
	};
	// Each 'A' is 4 pixels wide, 2 with the layout's character spacing.
	for (const Case &c : { Case{ 10, 208, 56 }, Case{ 120, 240, 40 }, Case{ 400, 310, 5 } }) {
		Kyra::Menu menu = e.menu(KyraEngine::kMenuMain);
		const std::string title(c.titleLetters, 'A');
		menu.title = title.c_str();
		for (Kyra::MenuItem &item : menu.items)
			item.text = nullptr;
		e.layoutMenu(menu);
		EXPECT_EQ(c.width, menu.width) << c.titleLetters;
		EXPECT_EQ(c.x, menu.x) << c.titleLetters;
		EXPECT_EQ(32, menu.y);
	}
}

// GUI strings that say their number at their start and at characters 36,
// 48 and 72, where some versions' labels begin: "n7...", "a7", "b7", "c7".
std::vector<std::string> taggedGuiStrings() {
	std::vector<std::string> g;
	for (int n = 0; n < 90; ++n) {
		std::string text(90, '.');
		for (const auto &tag : { std::make_pair(0, 'n'), std::make_pair(36, 'a'), std::make_pair(48, 'b'), std::make_pair(72, 'c') }) {
			const std::string label = tag.second + std::to_string(n);
			text.replace(tag.first, label.size(), label);
		}
		g.push_back(text);
	}
	return g;
}

bool startsWithTag(const char *text, const char *tag) {
	return text && !strncmp(text, tag, strlen(tag)) && !isdigit((unsigned char)text[strlen(tag)]);
}

// The release's engine over a KYRA.DAT of the given GUI strings (none:
// no list) in its language, in the final scene, where the menu assigns
// its texts and opens no further.
KyraEngine &startInTheFinalScene(KyraRig &rig, const Kyra::GameVariantFlags &flags, uint32 languageBit, const char *code,
                                 const char *suffix, const std::vector<std::string> &guiStrings,
                                 bool withConfigStrings = true) {
	KyraDatWriter dat;
	dat.index(17, 0, (KyraRig::datFeatures(flags) & ~0x10u) | languageBit, suffix);
	if (!guiStrings.empty())
		dat.strings(std::string("GUISTRINGS.") + code + suffix, guiStrings);
	if (withConfigStrings)
		dat.strings(std::string("CONFIGSTRINGS.") + code + suffix, Kyra1Game::configStrings());
	rig.game.writeFile("KYRA.DAT", dat.bytes());
	// The speech release opens all its archives at the start.
	if (flags.speech)
		for (const std::string &name : Kyra1Game::speechArchiveNames())
			rig.game.writeFile(name, PakWriter().add(name + ".IN", { 1 }).bytes());
	KyraEngine &e = rig.started(flags);
	e.character(0).sceneId = 210;
	EXPECT_EQ(0xFF, e.deathHandler());
	return e;
}

// The same over the tagged strings, with the menu's texts assigned.
KyraEngine &startWithTaggedTexts(KyraRig &rig, const Kyra::GameVariantFlags &flags, uint32 languageBit, const char *code,
                                 const char *suffix) {
	KyraEngine &e = startInTheFinalScene(rig, flags, languageBit, code, suffix, taggedGuiStrings());
	e.openGameMenu(e.controlPanelButton(1));
	EXPECT_FALSE(e.menuOpen());
	return e;
}

// The menus' texts come from further in the string list by version, and
// a list too short for the version's offset stops the game.
TEST(Kyra1MenuLayoutTest, EachVersionTakesItsMenuTextsFromItsPlaceInTheList) {
	struct Case {
		const char *what;
		Common::Language lang;
		Common::Platform platform;
		bool speech;
		uint32 languageBit;
		const char *code, *suffix;
		const char *quitYes, *musicLabel, *walkLabel, *controlsDone;
		int tooShort;  // a list of offset + 27 strings, which stops the game
	} cases[] = {
		{ "English floppy", Common::EN_ANY, Common::kPlatformPC, false, 0x10, "ENG", "", "n22", "n26", "a24", "n19", 27 },
		{ "German floppy", Common::DE_DEU, Common::kPlatformPC, false, 0x40, "GER", "", "n46", "n50", "a48", "n43", 51 },
		{ "Spanish floppy", Common::ES_ESP, Common::kPlatformPC, false, 0x80, "SPA", "", "n18", "n22", "a20", "c15", 23 },
		{ "FM-Towns", Common::EN_ANY, Common::kPlatformFMTowns, false, 0x10, "ENG", ".TNS", "n23", "n36", "n34", "n19", 28 },
		{ "French speech", Common::FR_FRA, Common::kPlatformPC, true, 0x20, "FRE", ".CD", "n28", "n32", "b30", "n25", 33 },
		{ "German speech", Common::DE_DEU, Common::kPlatformPC, true, 0x40, "GER", ".CD", "n52", "n56", "b54", "n49", 57 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		NullSoundScope nullSound;
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.lang = c.lang;
		flags.platform = c.platform;
		flags.speech = c.speech;
		{
			KyraRig rig;
			KyraEngine &e = startWithTaggedTexts(rig, flags, c.languageBit, c.code, c.suffix);
			EXPECT_TRUE(startsWithTag(e.menu(KyraEngine::kMenuQuit).items[0].text, c.quitYes)) << e.menu(KyraEngine::kMenuQuit).items[0].text;
			const Kyra::Menu &controls = e.menu(KyraEngine::kMenuControls);
			EXPECT_TRUE(startsWithTag(controls.items[0].label, c.musicLabel)) << controls.items[0].label;
			EXPECT_TRUE(startsWithTag(controls.items[2].label, c.walkLabel)) << controls.items[2].label;
			EXPECT_TRUE(startsWithTag(controls.items[5].text, c.controlsDone)) << controls.items[5].text;
			EXPECT_TRUE(startsWithTag(e.menu(KyraEngine::kMenuMain).title, "n0"));
		}
		KyraRig rig;
		std::vector<std::string> strings = taggedGuiStrings();
		strings.resize(c.tooShort);
		KyraEngine &e = startInTheFinalScene(rig, flags, c.languageBit, c.code, c.suffix, strings);
		EXPECT_DEATH(e.openGameMenu(e.controlPanelButton(1)), "Assertion failed offset \\+ 27 < _guiStringsSize");
	}
}

// A release without its GUI or configuration strings cannot open a menu.
TEST(Kyra1MenuLayoutTest, AMissingStringListIsFatal) {
	NullSoundScope nullSound;
	const Kyra::GameVariantFlags flags = KyraRig::flags();
	{
		KyraRig rig;
		KyraEngine &e = startInTheFinalScene(rig, flags, 0x10, "ENG", "", {});
		EXPECT_DEATH(e.openGameMenu(e.controlPanelButton(1)), "Assertion failed _guiStrings ");
	}
	KyraRig rig;
	KyraEngine &e = startInTheFinalScene(rig, flags, 0x10, "ENG", "", taggedGuiStrings(), false);
	EXPECT_DEATH(e.openGameMenu(e.controlPanelButton(1)), "Assertion failed _configStrings");
}

// The music item goes round off, on and CD audio on the FM-Towns, off and
// on elsewhere.
TEST(Kyra1MenuLayoutTest, TheMusicItemOffersCdAudioOnlyOnTheFmTowns) {
	struct Case {
		Common::Platform platform;
		const char *suffix;
		std::vector<int> settings;
		std::vector<std::string> texts;
	} cases[] = {
		// FM-Towns: on is string 20, off 22 (offset 1), CD audio 21.
		{ Common::kPlatformFMTowns, ".TNS", { 0, 1, 2, 0 }, { "n22", "n20", "n21", "n22" } },
		{ Common::kPlatformPC, "", { 0, 1, 0, 1 }, { "n21", "n20", "n21", "n20" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.suffix);
		NullSoundScope nullSound;
		KyraRig rig;
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.platform = c.platform;
		KyraEngine &e = startWithTaggedTexts(rig, flags, 0x10, "ENG", c.suffix);
		Kyra::Button button = {};
		// The settings start on; step until music is off, then go round.
		for (int i = 0; i < 3 && e.musicSetting() != 0; ++i)
			e.gui_controlsChangeMusic(&button);
		const Kyra::Menu &controls = e.menu(KyraEngine::kMenuControls);
		for (size_t i = 0; i < c.settings.size(); ++i) {
			if (i)
				e.gui_controlsChangeMusic(&button);
			EXPECT_EQ(c.settings[i], e.musicSetting()) << i;
			EXPECT_TRUE(startsWithTag(controls.items[0].text, c.texts[i].c_str())) << i << ": " << controls.items[0].text;
		}
	}
}

} // namespace
