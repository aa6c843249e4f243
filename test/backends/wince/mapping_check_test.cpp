#include "wince_fixture.h"

#include "backends/wince/CEActions.h"
#include "backends/wince/CEActionsPocket.h"

#include <string>
#include <vector>

namespace {

// The check's dialogs recorded; from its n-th run on (never when 0) the
// mapping dialog binds a key to the action its title names.
class CheckingSystem : public TestWinceSystem {
public:
	std::vector<std::string> shown;
	int mapOnRun = 0;
	int runs = 0;
	int rightClickKey = SDLK_F5;
	int hideToolbarKey = SDLK_F6;

	void runMappingDialog(const char *title) override {
		shown.push_back(std::string("dialog: ") + title);
		if (mapOnRun == 0 || ++runs < mapOnRun)
			return;
		const std::string t(title);
		if (t.find("right click") != std::string::npos)
			GUI::Actions::instance()->setMapping(POCKET_ACTION_RIGHTCLICK, rightClickKey);
		else if (t.find("hide toolbar") != std::string::npos)
			GUI::Actions::instance()->setMapping(POCKET_ACTION_HIDE, hideToolbarKey);
	}
	void showMappingMessage(const char *text) override { shown.push_back(std::string("message: ") + text); }
};

class MappingCheckTest : public WinceTest {
protected:
	CheckingSystem *checking = nullptr;

	void startChecking() {
		CEDevice::setScreen(240, 320);
		CEDevice::setPlatformType("PocketPC");
		checking = new CheckingSystem();
		sys = checking;
		g_system = sys;
		sys->initBackend();
	}

	void clearMappings(std::initializer_list<int> actions) {
		for (int a : actions)
			GUI::Actions::instance()->setMapping(a, 0);
	}
};

const std::string kRightDialog = "dialog: Map right click action";
const std::string kRightMessage = "message: You must map a key to the 'Right Click' action to play this game";
const std::string kHideDialog = "dialog: Map hide toolbar action";

} // End of anonymous namespace

TEST_F(MappingCheckTest, RightClickIsAskedForUntilMapped) {
	startChecking();
	Common::ConfigManager::instance().set("gameid", "sky");
	clearMappings({POCKET_ACTION_RIGHTCLICK});
	checking->mapOnRun = 3;
	sys->checkMappings();
	EXPECT_EQ((std::vector<std::string>{kRightDialog, kRightMessage, kRightDialog, kRightMessage, kRightDialog}),
	          checking->shown);
	EXPECT_EQ(SDLK_F5, GUI::Actions::instance()->getMapping(POCKET_ACTION_RIGHTCLICK));
	// Once set up for the game, nothing is asked again.
	checking->shown.clear();
	sys->checkMappings();
	EXPECT_TRUE(checking->shown.empty());
}

TEST_F(MappingCheckTest, WhatEachGameAsksFor) {
	const struct {
		const char *gameid;
		std::vector<std::string> shown;
	} cases[] = {
	    {"monkey", {}},
	    {"sword1",
	     {kRightDialog, "dialog: Map Zoom Up action (optional)", "dialog: Map Zoom Down action (optional)"}},
	    {"zak", {"message: Don't forget to map a key to 'Hide Toolbar' action to see the whole inventory"}},
	    {"", {}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.gameid);
		startChecking();
		Common::ConfigManager::instance().set("gameid", c.gameid);
		clearMappings({POCKET_ACTION_RIGHTCLICK, POCKET_ACTION_HIDE, POCKET_ACTION_ZOOM_UP, POCKET_ACTION_ZOOM_DOWN});
		// Sword1 needs the hide toolbar action too: map it so that only its
		// right click is asked for.
		if (std::string(c.gameid) == "sword1")
			GUI::Actions::instance()->setMapping(POCKET_ACTION_HIDE, SDLK_F6);
		checking->mapOnRun = 1;
		sys->checkMappings();
		EXPECT_EQ(c.shown, checking->shown);
		delete sys;
		sys = nullptr;
		checking = nullptr;
		g_system = nullptr;
	}
}

TEST_F(MappingCheckTest, CaptionRunsTheCheck) {
	startChecking();
	Common::ConfigManager::instance().set("gameid", "comi");
	clearMappings({POCKET_ACTION_RIGHTCLICK, POCKET_ACTION_HIDE});
	GUI::Actions::instance()->setMapping(POCKET_ACTION_ZOOM_UP, SDLK_F7);
	GUI::Actions::instance()->setMapping(POCKET_ACTION_ZOOM_DOWN, SDLK_F8);
	checking->mapOnRun = 1;
	sys->setWindowCaption("The Curse of Monkey Island");
	EXPECT_EQ((std::vector<std::string>{kRightDialog, kHideDialog}), checking->shown);
	EXPECT_EQ(22050, sys->getOutputSampleRate());
}

// Each requirement is asked about when its turn comes: a key that the
// right-click dialog took from the hide toolbar or a zoom action leaves
// that action without a key, and the check asks for it too.
TEST_F(MappingCheckTest, KeyTakenByAnEarlierDialogIsAskedForAgain) {
	const struct {
		const char *name;
		int takenKey;
		std::vector<std::string> shown;
	} cases[] = {
	    {"hide toolbar's key", SDLK_F6, {kRightDialog, kHideDialog}},
	    {"zoom up's key", SDLK_F7,
	     {kRightDialog, "dialog: Map Zoom Up action (optional)", "dialog: Map Zoom Down action (optional)"}},
	    {"a free key", SDLK_F5, {kRightDialog}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		startChecking();
		// The right-click dialog binds a key that another action may hold (the
		// user picks a key already in use); the hide toolbar dialog binds F9.
		checking->mapOnRun = 1;
		checking->rightClickKey = c.takenKey;
		checking->hideToolbarKey = SDLK_F9;
		// A game that needs right click, hide toolbar and offers zoom.
		Common::ConfigManager::instance().set("gameid", "comi");
		GUI::Actions *actions = GUI::Actions::instance();
		actions->setMapping(POCKET_ACTION_RIGHTCLICK, 0);
		actions->setMapping(POCKET_ACTION_HIDE, SDLK_F6);
		actions->setMapping(POCKET_ACTION_ZOOM_UP, SDLK_F7);
		actions->setMapping(POCKET_ACTION_ZOOM_DOWN, SDLK_F8);
		sys->checkMappings();
		EXPECT_EQ(c.shown, checking->shown);
		EXPECT_EQ(c.takenKey, actions->getMapping(POCKET_ACTION_RIGHTCLICK));
		EXPECT_NE(0, actions->getMapping(POCKET_ACTION_HIDE)) << "the game cannot be played without it";
		delete sys;
		sys = nullptr;
		checking = nullptr;
		g_system = nullptr;
	}
}
