/*
 * Plays scripted input into the key mapping dialog and checks the texts it shows and the bindings
 * it leaves. The calls to click(), key(), escape() and call() queue steps that run in order once a
 * modal loop starts, through runModal() or an action's perform(), so a script has to be complete,
 * closing step included, before that. Checks inside call() see the dialog midway; those after the
 * loop see the outcome. The bindings and the waiting state live in the one GUI::Actions instance,
 * not in the dialog.
 */
#include "backends/wince/KeysDialog.h"

#include "backends/wince/CEActionsPocket.h"
#include "common/config-manager.h"
#include "gui/ListWidget.h"
#include "gui/message.h"
#include "gui/widget.h"
#include "test/backends/wince/actions_fixture.h"
#include "test/gui/launcher_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace launcher_test;

namespace {

// Input translation hands over key events unread, with these flags, while
// the mapping is suspended.
const byte kUntranslated = 0xff;

class KeysDialogTest : public LauncherTestBase {
protected:
	void SetUp() override {
		LauncherTestBase::SetUp();
		// The graphics library names the keys once its video is up.
		wince_test::startSdlEvents();
		// The game id is in place before the actions are set up for the game below.
		cfg().set("gameid", "monkey", Common::ConfigManager::kTransientDomain);
		GUI::Actions::init();
		actions()->initForSystem(&gui_test::system());
		actions()->initForGame();
	}

	static GUI::Actions *actions() { return GUI::Actions::instance(); }

	// A hardware key as the dialog receives it while it waits.
	static void untranslatedKey(int symbol) { key(symbol, (uint16)symbol, kUntranslated); }

	static std::string label(GUI::StaticTextWidget *w) { return w->getLabel().c_str(); }

	// The mapping is stored as four hex digits and a space for each action, so action n starts at
	// character n * 5.
	std::string storedMapping() { return cfg().get("action_mapping", Common::ConfigManager::kApplicationDomain).c_str(); }
};

TEST_F(KeysDialogTest, ListsTheActionsNumberedFromZero) {
	GUI::KeysDialog dlg;
	ASSERT_EQ(19u, dlg.actionsList()->getList().size());
	EXPECT_STREQ("Right click", dlg.actionsList()->getList()[7].c_str());
	EXPECT_EQ(-1, dlg.actionsList()->getSelected());
	EXPECT_EQ("Choose an action to map", label(dlg.actionTitle()));
	EXPECT_EQ("Select an action and click 'Map'", label(dlg.keyMapping()));
	escape();
	dlg.runModal();
	// The number and the name are drawn side by side.
	std::vector<std::string> texts;
	for (const auto &c : theme->callsOf("text"))
		texts.push_back(c.text);
	// True if the name was drawn directly after the number, which a search for each text alone
	// would not show.
	auto follows = [&](const char *number, const char *name) {
		for (size_t i = 0; i + 1 < texts.size(); i++)
			if (texts[i] == number && texts[i + 1] == name)
				return true;
		return false;
	};
	EXPECT_TRUE(follows(" 0. ", "Pause"));
	EXPECT_TRUE(follows(" 3. ", "Skip"));
}

TEST_F(KeysDialogTest, MapBindsTheReleasedKeyAndOKStoresIt) {
	// Set on purpose, to show that the constructor clears a suspension left over from before.
	actions()->setMappingActive(true);
	GUI::KeysDialog dlg("Map right click for this game");
	EXPECT_FALSE(actions()->mappingActive()) << "a new dialog clears the suspension";
	dlg.actionsList()->setSelected(POCKET_ACTION_RIGHTCLICK);
	click(centerOf(dlg, "keysdialog_map"));
	call([&] {
		EXPECT_TRUE(actions()->mappingActive());
		// The list is locked while a key is awaited, so the selection cannot move to another
		// action in between.
		EXPECT_FALSE(dlg.actionsList()->isEnabled());
		EXPECT_EQ("Press the key to associate", label(dlg.actionTitle()));
		EXPECT_EQ("Associated key : None", label(dlg.keyMapping()));
	});
	// Return, which the dialog would otherwise take for OK.
	untranslatedKey(13);
	call([&] {
		EXPECT_FALSE(actions()->mappingActive());
		EXPECT_TRUE(dlg.actionsList()->isEnabled());
		EXPECT_EQ("Choose an action to map", label(dlg.actionTitle()));
		EXPECT_EQ("Associated key : return", label(dlg.keyMapping()));
	});
	click(centerOf(dlg, "keysdialog_ok"));
	dlg.runModal();

	EXPECT_EQ(13, actions()->getMapping(POCKET_ACTION_RIGHTCLICK));
	// Return belonged to the left click by default. A key serves one action at a time, so binding
	// it elsewhere leaves 0 here.
	EXPECT_EQ(0, actions()->getMapping(POCKET_ACTION_LEFTCLICK)) << "the key left the action that held it";
	const std::string text = storedMapping();
	// Entry 7 starts at character 35 and holds 13 in hex; entry 18, at character 90, holds no key.
	EXPECT_EQ("000d ", text.substr(7 * 5, 5));
	EXPECT_EQ("0000 ", text.substr(18 * 5, 5));
	EXPECT_NE(std::string::npos, tree.read("zivezez.ini").find("action_mapping=")) << "the file was written";
}

TEST_F(KeysDialogTest, MapWithoutSelectionAsksForOne) {
	GUI::KeysDialog dlg;
	click(centerOf(dlg, "keysdialog_map"));
	// Without a selection the dialog must not start waiting, as a key would then have no action to
	// go to.
	call([&] {
		EXPECT_EQ("Please select an action", label(dlg.actionTitle()));
		EXPECT_FALSE(actions()->mappingActive());
	});
	escape();
	dlg.runModal();
}

TEST_F(KeysDialogTest, CancelGoesBackToTheStoredMapping) {
	// Stores the default bindings, which gives Cancel a mapping to go back to.
	actions()->saveMapping();
	GUI::KeysDialog dlg;
	dlg.actionsList()->setSelected(POCKET_ACTION_PAUSE);
	click(centerOf(dlg, "keysdialog_map"));
	untranslatedKey(273);
	// The new binding is live before OK is clicked, so Cancel has to undo it. It also took key 273
	// from the up action, and both must come back.
	call([&] { EXPECT_EQ(273, actions()->getMapping(POCKET_ACTION_PAUSE)); });
	click(centerOf(dlg, "keysdialog_cancel"));
	dlg.runModal();
	EXPECT_EQ(0, actions()->getMapping(POCKET_ACTION_PAUSE));
	EXPECT_EQ(273, actions()->getMapping(POCKET_ACTION_UP));
}

TEST_F(KeysDialogTest, ClosingWhileWaitingEndsTheSuspension) {
	for (const char *button : { "keysdialog_cancel", "keysdialog_ok" }) {
		GUI::KeysDialog dlg;
		dlg.actionsList()->setSelected(POCKET_ACTION_SKIP);
		click(centerOf(dlg, "keysdialog_map"));
		call([&] { EXPECT_TRUE(actions()->mappingActive()); });
		click(centerOf(dlg, button));
		dlg.runModal();
		// Has to be checked before the next round, whose new dialog would clear the flag by
		// itself.
		EXPECT_FALSE(actions()->mappingActive()) << button;
		EXPECT_EQ(0, actions()->getMapping(POCKET_ACTION_SKIP)) << button;
	}
}

TEST_F(KeysDialogTest, KeysWhileWaitingPerformNothing) {
	GUI::KeysDialog dlg;
	dlg.actionsList()->setSelected(POCKET_ACTION_SAVE);
	click(centerOf(dlg, "keysdialog_map"));
	// A translated key release is not the awaited one; the press of escape
	// is swallowed instead of closing the dialog.
	key(27, 27, 0);
	call([&] {
		EXPECT_TRUE(dlg.isVisible());
		EXPECT_TRUE(actions()->mappingActive());
	});
	// The same kind of release with the untranslated flags is accepted and ends the wait.
	untranslatedKey(282);
	click(centerOf(dlg, "keysdialog_ok"));
	dlg.runModal();
	EXPECT_EQ(282, actions()->getMapping(POCKET_ACTION_SAVE));
}

TEST_F(KeysDialogTest, BindKeysActionOpensOneDialogAtATime) {
	int dialogsSeen = 0;
	// Queued now, but run inside the dialog that the perform() further down opens. The count kept
	// here also proves that the step ran, since it would otherwise stay 0.
	call([&] {
		dialogsSeen = g_gui.dialogCount();
		// The key bound to Bind Keys, pressed inside the dialog it opened.
		EXPECT_TRUE(actions()->perform(POCKET_ACTION_BINDKEYS, true));
		// The nested call still reports the action as handled, yet adds no dialog.
		EXPECT_EQ(dialogsSeen, g_gui.dialogCount());
	});
	escape();
	EXPECT_TRUE(actions()->perform(POCKET_ACTION_BINDKEYS, true));
	EXPECT_EQ(1, dialogsSeen);
	EXPECT_EQ(0, g_gui.dialogCount());
}

TEST_F(KeysDialogTest, QuitAsksFirst) {
	// The real dialog is opened inside perform(), out of the test's reach, so a copy tells where
	// its buttons will be. Text and button labels must be the same as the action's, spaces
	// included, or the click may miss.
	const Common::Point yes = [] {
		GUI::MessageDialog probe("   Are you sure you want to quit ?   ", "Yes", "No");
		return buttonCenter(probe, "Yes");
	}();
	const Common::Point no = [] {
		GUI::MessageDialog probe("   Are you sure you want to quit ?   ", "Yes", "No");
		return buttonCenter(probe, "No");
	}();
	// The system object outlives a single test, so the quits are counted from here.
	const int before = gui_test::system().quitCount();
	click(no);
	EXPECT_TRUE(actions()->perform(POCKET_ACTION_QUIT, true));
	EXPECT_EQ(before, gui_test::system().quitCount());
	click(yes);
	EXPECT_TRUE(actions()->perform(POCKET_ACTION_QUIT, true));
	EXPECT_EQ(before + 1, gui_test::system().quitCount());
	EXPECT_TRUE(drewTextContaining("Are you sure you want to quit ?"));
}

} // namespace
