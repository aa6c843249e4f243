// The control panel's slot list and disc prompt on a Control of its own.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "engines/sword1/control.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/panel_writer.h"
#include "test/engines/sword1/save_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"
#include "test/engines/sword1/game_files.h"

#include <string.h>

#include <memory>
#include <string>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

class Sword1PanelListTest : public ::testing::Test {
protected:
	// The cluster files have to be on disk before ResMan is given the description's name, and the
	// objects build on each other: ObjectMan takes the ResMan, Control takes both. The engine
	// state is static, so language and mustQuit are set back from whatever an earlier test left.
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		Common::ConfigManager::instance().set("savepath", _saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		ClusterSet set;
		addResidentSections(set);
		addPanelResources(set);
		writeClusters(_game, set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		SwordEngine::_state.language = 0;
		SwordEngine::_state.mustQuit = false;
		_control.reset(new Control(&_saveManager, _res.get(), _objects.get(), &_system, nullptr, nullptr, nullptr));
	}
	// The system is shared and outlives the test, while a delay hook may refer to the test's
	// locals, so the hook is cleared first. The objects then go in the reverse of their building
	// order.
	void TearDown() override {
		_system.setDelayHook(nullptr);
		_control.reset();
		_objects.reset();
		_res.reset();
		Common::File::resetDefaultDirectories();
	}
	void names(const std::vector<std::string> &list) {
		storeSaveFile(_saveManager, "SAVEGAME.INF", slotListBytes(list));
		_control->loadSlotNames();
	}

	TempGameDir _game{ "sword1" };
	TempDir _saves{ "sword1-saves" };
	TestSystem &_system = sword1System();
	DefaultSaveFileManager _saveManager;
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Control> _control;
};

// Slow buttons move by 1 and fast ones by 8, then the result is held in range. Restoring ends at
// the name count less 8, or at 0 for shorter lists: with 20 names, 8 + 8 = 16 becomes 12. Saving
// ends at 56 whatever the count: 50 + 8 = 58 becomes 56.
TEST_F(Sword1PanelListTest, ScrollingStaysWithinTheList) {
	struct Case {
		bool saving;
		int names, from;
		uint8 id;
		int to;
	} const cases[] = {
		{ false, 20, 0, BUTTON_SCROLL_UP_SLOW, 0 },    { false, 20, 5, BUTTON_SCROLL_UP_FAST, 0 },
		{ false, 20, 11, BUTTON_SCROLL_UP_FAST, 3 },   { false, 20, 11, BUTTON_SCROLL_DOWN_SLOW, 12 },
		{ false, 20, 12, BUTTON_SCROLL_DOWN_SLOW, 12 }, { false, 20, 0, BUTTON_SCROLL_DOWN_FAST, 8 },
		{ false, 20, 8, BUTTON_SCROLL_DOWN_FAST, 12 },  { false, 5, 0, BUTTON_SCROLL_DOWN_FAST, 0 },
		{ true, 5, 0, BUTTON_SCROLL_DOWN_FAST, 8 },     { true, 5, 50, BUTTON_SCROLL_DOWN_FAST, 56 },
		{ true, 5, 55, BUTTON_SCROLL_DOWN_SLOW, 56 },   { true, 5, 56, BUTTON_SCROLL_DOWN_SLOW, 56 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "id " << (int)c.id << " from " << c.from << " names " << c.names);
		names(std::vector<std::string>((size_t)c.names, "x"));
		_control->_saveScrollPos = (uint8)c.from;
		// Selected anew before each scroll, because even a scroll that leaves the position
		// unchanged has to drop the selection.
		_control->_selectedSavegame = 2;
		_control->scrollSlots(c.id, c.saving);
		EXPECT_EQ(c.to, _control->_saveScrollPos);
		EXPECT_EQ(NO_SLOT, _control->_selectedSavegame);
	}
}

TEST_F(Sword1PanelListTest, PickingAndNamingSlots) {
	names({ "Paris", "Ireland", "Spain" });
	// Saving into the eleventh slot makes the list that long.
	_control->_saveScrollPos = 8;
	// The button gives the row and the scroll position is added: 8 + 2 is slot 10, counted from 0,
	// which makes 11 entries.
	_control->pickSlot(BUTTON_SAVE_SELECT1 + 2, true);
	EXPECT_EQ(10, _control->_selectedSavegame);
	EXPECT_EQ(11, _control->_saveFiles);
	_control->onSaveNameKey('N');
	_control->onSaveNameKey('e');
	_control->onSaveNameKey('w');
	ASSERT_TRUE(_control->saveSlot());
	EXPECT_EQ(slotListBytes({ "Paris", "Ireland", "Spain", "", "", "", "", "", "", "", "New" }),
	          loadSaveFile(_saveManager, "SAVEGAME.INF"));

	// Typing into one slot and choosing another undoes the typing.
	_control->loadSlotNames();
	// The first button means slot 0 here only because the scroll position no longer stands at 8
	// after the reload.
	_control->pickSlot(BUTTON_SAVE_SELECT1, true);
	_control->onSaveNameKey('!');
	_control->onSaveNameKey(8);
	_control->onSaveNameKey(8);
	EXPECT_STREQ("Pari", _control->_saveNames[0]);
	_control->pickSlot(BUTTON_SAVE_SELECT1 + 1, true);
	EXPECT_STREQ("Paris", _control->_saveNames[0]);
	EXPECT_EQ(1, _control->_selectedSavegame);

	// Only the name characters are taken, up to 31 of them.
	_control->_saveNames[1][0] = 0;
	// The tab, '#' and '~' are dropped, while the letter, the byte 0xE9 and the apostrophe stay.
	// After those three, 28 of the 40 letters typed below fit.
	for (uint8 key : { (uint8)'a', (uint8)'\t', (uint8)0xE9, (uint8)'#', (uint8)'\'', (uint8)'~' })
		_control->onSaveNameKey(key);
	EXPECT_STREQ("a\xE9'", _control->_saveNames[1]);
	for (int i = 0; i < 40; i++)
		_control->onSaveNameKey('z');
	EXPECT_EQ(31u, strlen(_control->_saveNames[1]));

	// Restoring: a slot beyond the list cannot be chosen.
	names({ "Paris", "Ireland", "Spain" });
	_control->pickSlot(BUTTON_SAVE_SELECT1 + 5, false);
	EXPECT_EQ(NO_SLOT, _control->_selectedSavegame);
	_control->pickSlot(BUTTON_SAVE_SELECT1 + 2, false);
	EXPECT_EQ(2, _control->_selectedSavegame);
}

TEST_F(Sword1PanelListTest, RedTextIsPlacedAndShownByTheRedFontsOwnWidths) {
	// A red font twice as wide as the normal one.
	ClusterSet set;
	addResidentSections(set);
	addPanelResources(set);
	// Only the red font changes, so text placed by the normal font's widths would miss the
	// expected columns.
	set.resource(0x04050002) = panelFontBytes(kPanelRedFontColour, false, 2 * kPanelGlyphWidth);
	_control.reset();
	_objects.reset();
	_res.reset();
	writeClusters(_game, set);
	_res.reset(new ResMan("swordres.rif", false));
	_objects.reset(new ObjectMan(_res.get()));
	_objects->initialize();
	_control.reset(new Control(&_saveManager, _res.get(), _objects.get(), &_system, nullptr, nullptr, nullptr));
	_control->openPanel();

	// "AB": two letters of 12 columns overlapping by 3, 21 columns in all.
	struct Case {
		const char *name;
		uint8 mode;
		uint16 x;
		// The outermost columns with ink. Each letter advances 12 - 3 = 9 columns, so the
		// right-aligned text starts at 300 - 18 = 282, and its last column is 282 + 20 = 302, a
		// little past x.
		int first, last;
	} const cases[] = {
		{ "left-aligned", 0x80, 100, 100, 120 },
		{ "right-aligned", 0x82, 300, 282, 302 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		_control->printText("AB", c.x, 200, c.mode);
		for (int x = c.first - 20; x <= c.last + 20; x++) {
			const bool inside = x >= c.first && x <= c.last;
			EXPECT_EQ(inside ? (int)kPanelRedFontColour : 0, (int)_system.screenPixel(x, 201)) << "column " << x;
		}
		memset(_control->_screenBuf, 0, PANEL_WIDTH * PANEL_HEIGHT);
		_control->showWholeBuffer();
	}
	_control->closePanel();
}

// The delay hook plays the user while promptForDisc() holds control: a key press without the
// disc's file, then, once the message has given way to the prompt, the file and a second press.
TEST_F(Sword1PanelListTest, TheDiscPromptSaysWhenTheDiscIsWrongAndEndsWithTheRightOne) {
	SwordEngine::_state.currentCd = 2;
	uint32 elapsed = 0, keyAt = 0, incorrectUntil = 0;
	int presses = 0;
	bool promptShown = false;
	_system.setDelayHook([&](uint ms) {
		// Time here is the sum of the delays asked for, not the time the test really takes.
		elapsed += ms;
		// "PLEASE INSERT CD-2" on row 220, "INCORRECT CD" on row 230 alone.
		const bool prompt = _system.screenPixel(320, 222) == kPanelFontColour;
		const bool incorrect = !prompt && _system.screenPixel(320, 232) == kPanelFontColour;
		promptShown |= prompt;
		if (incorrect)
			incorrectUntil = elapsed;
		if (prompt && presses == 0 && elapsed > 500) {
			presses = 1;
			keyAt = elapsed;
			_system.pushEvent(TestSystem::keyDown('a', 'a'));
		} else if (prompt && presses == 1 && incorrectUntil) {
			presses = 2;
			_game.writeFile("cd2.id", std::string("1"));
			_system.pushEvent(TestSystem::keyDown('a', 'a'));
		} else if (elapsed > 20000) {
			// Ends a prompt that never accepts its disc, so that the test fails on its checks
			// instead of hanging.
			SwordEngine::_state.mustQuit = true;
		}
	});
	_control->promptForDisc();
	EXPECT_TRUE(promptShown);
	EXPECT_EQ(2, presses);
	// The second press needs incorrectUntil to be set, so with two presses both times are real
	// ones. The bound leaves 100 ms for the length of a delay step.
	EXPECT_GE(incorrectUntil - keyAt, 1900u) << "the wrong disc is shown for two seconds";
	EXPECT_FALSE(SwordEngine::_state.mustQuit) << "the right disc ended the prompt";
	EXPECT_EQ(nullptr, _control->_screenBuf);
}

} // End of anonymous namespace
