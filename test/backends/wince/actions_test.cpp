/*
 * Checks how the two action sets are chosen, stored, bound to keys and carried out, together with
 * the SDL events they send. A test gets its set from makeSet(), which fixes the platform, runs
 * GUI::Actions::init() and attaches a recording system. What an action does is then read back from
 * two places: the names collected in handheld.calls, or the key and mouse events waiting in SDL's
 * queue. Key bindings travel through the configuration as text, written by saveMapping() and
 * checked by loadMapping(). Set, configuration, device and queue are reached through global
 * access, so the fixture resets the device and drains the queue before each test.
 */
#include "backends/wince/CEActions.h"
#include "backends/wince/CEActionsPocket.h"
#include "backends/wince/CEActionsSmartphone.h"
#include "backends/wince/CEgui/PanelKeyboard.h"
#include "backends/wince/CEgui/resources.h"
#include "backends/wince/device/ce-device.h"
#include "test/backends/wince/actions_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wince_test;

namespace {

// Reads and writes of the mapping in these tests have to name this domain, because loadMapping()
// and saveMapping() keep their two keys there.
const Common::String &app() {
	return Common::ConfigManager::kApplicationDomain;
}

// Copies the value into a std::string, so the result stays valid after the configuration changes
// and compares by content.
std::string stored(const char *key) {
	return Common::ConfigManager::instance().get(key, app()).c_str();
}

// Gives each test a reset device, an empty game id and its own configuration and recorder.
class ActionsTest : public ::testing::Test {
protected:
	// The queue is drained right after SDL's events are started, so that events left by an earlier
	// test are not counted in this one.
	void SetUp() override {
		startSdlEvents();
		takeSdlEvents();
		setGameId("");
		CEDevice::reset();
	}

	void TearDown() override { CEDevice::reset(); }

	// The platform type has to be set before init(), which picks the class from it. init() also
	// starts from the default bindings, so a mapping loaded or changed through an earlier set does
	// not carry over; callers therefore take the pointer anew after each call.
	GUI::Actions *makeSet(bool smartphone) {
		CEDevice::setPlatformType(smartphone ? "SmartPhone" : "PocketPC");
		GUI::Actions::init();
		GUI::Actions *actions = GUI::Actions::instance();
		actions->initForSystem(&handheld);
		return actions;
	}

	// The static cast relies on makeSet(false) having produced the Pocket class;
	// InitChoosesTheSetOfTheDevice checks that with a dynamic cast.
	CEActionsPocket *pocket() { return static_cast<CEActionsPocket *>(makeSet(false)); }
	CEActionsSmartphone *smartphone() { return static_cast<CEActionsSmartphone *>(makeSet(true)); }

	// The backend's start: the stored mapping, else the defaults stored.
	void backendStart(GUI::Actions *actions) {
		// A false result covers an absent, outdated or damaged mapping alike, and the set still
		// holds its defaults then, so saving replaces the stored text with them.
		if (!actions->loadMapping())
			actions->saveMapping();
	}

	// Members are built in this order and destroyed in reverse, so the configuration is still
	// there while the handheld goes away.
	TempConfig config;
	RecordingHandheld handheld;
};

// The key that an action sends, read back from the SDL queue.
struct SentKey {
	// The order of the fields matters: sentKeys() fills them by position.
	int type, sym, unicode, mod;
};

// Empties the whole queue, not just the key events: mouse and other events are dropped here, so a
// test that needs them must call takeSdlEvents() itself.
std::vector<SentKey> sentKeys() {
	std::vector<SentKey> out;
	for (const SDL_Event &e : takeSdlEvents())
		if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
			out.push_back({e.type, keySymbolOf(e), e.key.keysym.unicode, e.key.keysym.mod});
	return out;
}

// Drains the queue, presses the action and expects exactly one key event from the press. The
// release is then sent and its event thrown away, so that the next call starts with an empty
// queue. Without a key the result is -1, which matches no expected symbol and avoids indexing an
// empty vector.
int sentKeyOf(GUI::Actions *actions, int action) {
	takeSdlEvents();
	EXPECT_TRUE(actions->perform(action, true));
	std::vector<SentKey> keys = sentKeys();
	EXPECT_EQ(1u, keys.size());
	actions->perform(action, false);
	takeSdlEvents();
	return keys.empty() ? -1 : keys[0].sym;
}

// Pocket PC has 19 actions and the smartphone 14, so the size alone tells the sets apart; the
// casts confirm the class.
TEST_F(ActionsTest, InitChoosesTheSetOfTheDevice) {
	EXPECT_EQ(19, makeSet(false)->size());
	EXPECT_NE(nullptr, dynamic_cast<CEActionsPocket *>(GUI::Actions::instance()));
	EXPECT_EQ(14, makeSet(true)->size());
	EXPECT_NE(nullptr, dynamic_cast<CEActionsSmartphone *>(GUI::Actions::instance()));

	// The platform chooses, not the width of the screen.
	struct Case {
		int w, h;
		const char *platform;
		int size;
	} cases[] = {
	    {176, 220, "PocketPC", 19},
	    {176, 220, "SmartPhone", 14},
	    {240, 320, "SmartPhone", 14},
	    {240, 320, "PocketPC", 19},
	};
	// Each screen size appears with both platform names, so a choice made by width would fail two
	// of the four rows.
	for (const Case &c : cases) {
		CEDevice::setScreen(c.w, c.h);
		CEDevice::setPlatformType(c.platform);
		GUI::Actions::init();
		EXPECT_EQ(c.size, GUI::Actions::instance()->size()) << c.w << "x" << c.h << " " << c.platform;
	}
}

TEST_F(ActionsTest, PocketNamesAndDefaults) {
	CEActionsPocket *p = pocket();
	const char *names[] = { "Pause", "Save", "Quit", "Skip", "Hide Toolbar", "Show Keyboard", "Sound on/off",
	                        "Right click", "Show/Hide Cursor", "Free look", "Zoom up", "Zoom down", "FT Cheat",
	                        "Bind Keys", "Cursor Up", "Cursor Down", "Cursor Left", "Cursor Right", "Left Click" };
	// Only the last five actions, 14 to 18, have a default key and are enabled before a game is
	// set up.
	for (int i = 0; i < 19; i++) {
		EXPECT_STREQ(names[i], p->actionName(i).c_str()) << i;
		const int keys[] = { 273, 274, 276, 275, 13 };
		// The index is shifted by 14, so action 16, Cursor Left, takes keys[2], which is 276. SDL
		// numbers the right arrow 275 and the left one 276, hence the order of the list.
		EXPECT_EQ(i >= 14 ? keys[i - 14] : 0, p->getMapping(i)) << i;
		EXPECT_EQ(i >= 14, p->isEnabled(i)) << i;
	}
	// Creating the set and attaching a system is not enough; PocketGameSetup shows the flag
	// turning true after initForGame().
	EXPECT_FALSE(p->initialized());
	EXPECT_EQ(5, p->version());
}

TEST_F(ActionsTest, DefaultsStoredWithVersion) {
	backendStart(pocket());
	EXPECT_EQ("5", stored("action_mapping_version"));
	std::string expected;
	// Each action is stored as four hexadecimal digits and a blank, in the order of the action
	// numbers. The 14 unbound ones give zeros, then 273 becomes 0111 and 13 becomes 000d.
	for (int i = 0; i < 14; i++)
		expected += "0000 ";
	EXPECT_EQ(expected + "0111 0112 0114 0113 000d ", stored("action_mapping"));
	// And in the file.
	EXPECT_NE(std::string::npos, config.text().find("action_mapping=0000 0000"));
	EXPECT_NE(std::string::npos, config.text().find("action_mapping_version=5"));
}

TEST_F(ActionsTest, OldVersionIsReplacedByDefaults) {
	Common::ConfigManager &cfg = Common::ConfigManager::instance();
	// The text below is well formed with all 19 groups, so the version number alone makes
	// loadMapping() refuse it.
	cfg.set("action_mapping_version", 4, app());
	cfg.set("action_mapping", "0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 ", app());
	CEActionsPocket *p = pocket();
	EXPECT_FALSE(p->loadMapping());
	EXPECT_EQ(273, p->getMapping(14));
	EXPECT_EQ(0, p->getMapping(0));
	// The refused load makes backendStart() save, which overwrites both the old version and the
	// old text.
	backendStart(p);
	EXPECT_EQ("5", stored("action_mapping_version"));
	// A position of 0 means that the text now begins with the unbound group of action 0 instead of
	// 0020.
	EXPECT_EQ(0u, stored("action_mapping").find("0000 "));
}

TEST_F(ActionsTest, LoadMappingCases) {
	// action0 and action14 show whether the text was taken: 32 and 0x11a come from the stored
	// groups, 0 and 273 are the defaults. Digits may be in either case, as 011A in the first row
	// and 011a in the last show.
	struct Case {
		const char *version;
		const char *text;
		bool loaded;
		int action0, action14;
	} cases[] = {
		{ "5", "0020 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 011A 0112 0114 0113 000d ", true, 32, 0x11a },
		{ "5", "", false, 0, 273 },
		{ "", "0020 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 011a 0112 0114 0113 000d ", false, 0, 273 },
		// Damaged lines leave the mapping as it was.
		{ "5", "0020 0000", false, 0, 273 },
		{ "5", "0020 00zz 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 011a 0112 0114 0113 000d ", false, 0, 273 },
		{ "five", "0020 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 011a 0112 0114 0113 000d ", false, 0, 273 },
		{ "4", "0020 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 011a 0112 0114 0113 000d ", false, 0, 273 },
		// The last group needs no blank after it.
		{ "5", "0020 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 011a 0112 0114 0113 000d", true, 32, 0x11a },
	};
	// Both keys are written before the set is made and loaded. A refused text changes nothing at
	// all: in the row with 00zz the first group, 0020, is valid, yet action 0 stays 0. Since
	// pocket() starts from the defaults, the 32 loaded by the first row cannot leak into the
	// second.
	for (const Case &c : cases) {
		Common::ConfigManager &cfg = Common::ConfigManager::instance();
		cfg.set("action_mapping_version", c.version, app());
		cfg.set("action_mapping", c.text, app());
		CEActionsPocket *p = pocket();
		EXPECT_EQ(c.loaded, p->loadMapping()) << c.text;
		EXPECT_EQ(c.action0, p->getMapping(0)) << c.text;
		EXPECT_EQ(c.action14, p->getMapping(14)) << c.text;
	}
}

TEST_F(ActionsTest, SetMappingTakesTheKeyFromOthers) {
	CEActionsPocket *p = pocket();
	// Key 273 belongs to action 14 by default. A key has one owner after setMapping(), so binding
	// it to action 3 leaves action 14 with 0.
	p->setMapping(3, 273);
	EXPECT_EQ(273, p->getMapping(3));
	EXPECT_EQ(0, p->getMapping(14));
	p->saveMapping();
	const std::string text = stored("action_mapping");
	// A group is five characters wide, so action 3 starts at offset 15 and action 14 at offset 70.
	EXPECT_EQ("0111 ", text.substr(3 * 5, 5));
	EXPECT_EQ("0000 ", text.substr(14 * 5, 5));
	// Out-of-range actions are ignored.
	p->setMapping(19, 13);
	// Key 13 is the default of action 18. Checking that it is still there shows that an invalid
	// action does not take the key from its owner either.
	p->setMapping(-1, 13);
	EXPECT_EQ(13, p->getMapping(18));
}

// performMapped() looks for an enabled action bound to the key and performs it; a false result
// means that no action took the key.
TEST_F(ActionsTest, PerformMappedLookup) {
	CEActionsPocket *p = pocket();
	handheld.calls.clear();
	EXPECT_TRUE(p->performMapped(273, true));
	EXPECT_FALSE(p->performMapped(0, true)) << "0 matches no unmapped action";
	EXPECT_FALSE(p->performMapped(32, true)) << "an unbound key";
	EXPECT_EQ(std::vector<std::string>({ "moveCursorUp" }), handheld.calls);

	// Two actions on one key (an edited file): the lower enabled one wins.
	Common::ConfigManager &cfg = Common::ConfigManager::instance();
	// setMapping() cannot produce a shared key, because it takes the key from its earlier owner,
	// so the text goes straight into the configuration.
	cfg.set("action_mapping_version", 5, app());
	cfg.set("action_mapping", "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0111 0111 0114 0113 000d ", app());
	ASSERT_TRUE(p->loadMapping());
	handheld.calls.clear();
	EXPECT_TRUE(p->performMapped(0x111, true));
	EXPECT_EQ(std::vector<std::string>({ "moveCursorUp" }), handheld.calls);
	// Now actions 4, 14 and 15 share 0x111. Action 4 has the lowest number but is disabled, so the
	// search goes on to 14.
	cfg.set("action_mapping", "0000 0000 0000 0000 0111 0000 0000 0000 0000 0000 0000 0000 0000 0000 0111 0111 0114 0113 000d ", app());
	ASSERT_TRUE(p->loadMapping());
	handheld.calls.clear();
	EXPECT_TRUE(p->performMapped(0x111, true)) << "Hide Toolbar is disabled before a game starts";
	EXPECT_EQ(std::vector<std::string>({ "moveCursorUp" }), handheld.calls);
}

// The symbol sent is the keycode, or the ASCII value when the keycode is 0: 'a' with 'b' sends
// 'b', and 32 with 0 sends 32. In the record, whichever of the two is 0 takes the value of the
// other.
TEST_F(ActionsTest, PushKeyFillsTheRecordAndMarksTheEvent) {
	struct Case {
		int ascii, keycode;
		int sym, recordAscii, recordKeycode;
	} cases[] = {
		{ 32, 0, 32, 32, 32 },
		{ 0, 275, 275, 275, 275 },
		{ 'a', 'b', 'b', 'a', 'b' },
	};
	for (const Case &c : cases) {
		GUI::MappedKey key(c.ascii, c.keycode, 4);
		EXPECT_TRUE(CEEventInjector::pushKey(key, true));
		EXPECT_TRUE(CEEventInjector::pushKey(key, false));
		std::vector<SentKey> keys = sentKeys();
		ASSERT_EQ(2u, keys.size());
		EXPECT_EQ(SDL_KEYDOWN, keys[0].type);
		EXPECT_EQ(SDL_KEYUP, keys[1].type);
		// Press and release must carry the same symbol, and the same value in the unicode field.
		for (const SentKey &k : keys) {
			EXPECT_EQ(c.sym, k.sym);
			EXPECT_EQ(c.sym, k.unicode);
			EXPECT_EQ(0x8000, k.mod) << "the record's flags are not sent";
		}
		EXPECT_EQ(c.recordAscii, key.ascii());
		EXPECT_EQ(c.recordKeycode, key.keycode());
		// The flags remain in the record even though the event carries 0x8000 in their place.
		EXPECT_EQ(4, key.flags());
	}
}

// The injector remembers the state of each button separately. A call that repeats the current
// state returns false and queues nothing, so these seven calls leave five events.
TEST_F(ActionsTest, ButtonsQueueOnlyChanges) {
	EXPECT_TRUE(CEEventInjector::pushMouseMotion(12, 34));
	EXPECT_TRUE(CEEventInjector::pushLeftButton(5, 6, true));
	EXPECT_FALSE(CEEventInjector::pushLeftButton(5, 6, true));
	EXPECT_TRUE(CEEventInjector::pushRightButton(7, 8, true));
	// The release carries its own position, 9 and 10, not the one of the press.
	EXPECT_TRUE(CEEventInjector::pushLeftButton(9, 10, false));
	EXPECT_FALSE(CEEventInjector::pushRightButton(7, 8, true));
	EXPECT_TRUE(CEEventInjector::pushRightButton(7, 8, false));
	std::vector<SDL_Event> events = takeSdlEvents();
	ASSERT_EQ(5u, events.size());
	EXPECT_EQ(SDL_MOUSEMOTION, events[0].type);
	EXPECT_EQ(12, events[0].motion.x);
	EXPECT_EQ(34, events[0].motion.y);
	EXPECT_EQ(0, events[0].motion.state);
	struct Expected {
		int type, button, x, y;
	} expected[] = {
		{ SDL_MOUSEBUTTONDOWN, 1, 5, 6 },
		{ SDL_MOUSEBUTTONDOWN, 3, 7, 8 },
		{ SDL_MOUSEBUTTONUP, 1, 9, 10 },
		{ SDL_MOUSEBUTTONUP, 3, 7, 8 },
	};
	// events[0] is the motion, so the button events start one place later.
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(expected[i].type, events[i + 1].type) << i;
		EXPECT_EQ(expected[i].button, events[i + 1].button.button) << i;
		EXPECT_EQ(expected[i].x, events[i + 1].button.x) << i;
		EXPECT_EQ(expected[i].y, events[i + 1].button.y) << i;
	}
}

TEST_F(ActionsTest, PocketGameSetup) {
	// The columns give what initForGame() is expected to make of each game id. Sword1 and sword1
	// differ only in the capital letter yet get different results, so the comparison is
	// case-sensitive; monkey and Sword1 share the same values.
	struct Case {
		const char *gameid;
		bool saveEnabled;
		int saveKey;
		bool skipEnabled;
		int skipKey;
		bool rightClick, hideToolbar, zoom;
	} cases[] = {
		{ "simon2", false, 0, true, 27, false, false, false },
		{ "comi", true, 319, true, 3457, true, true, true },
		{ "Sword1", true, 319, true, 3457, false, false, false },
		{ "sword1", true, 319, true, 27, true, true, true },
		{ "cine", true, 291, false, 3457, true, false, false },
		{ "gob2", false, 0, true, 27, true, false, false },
		{ "gob", false, 0, true, 27, true, false, false },
		{ "queen", true, 286, true, 27, true, false, false },
		{ "sky", true, '?', true, 27, true, false, false },
		{ "agi", true, 27, true, 3457, false, false, false },
		{ "touche", false, 0, true, 27, true, false, true },
		{ "monkey", true, 319, true, 3457, false, false, false },
	};
	for (const Case &c : cases) {
		// initForGame() takes no argument and follows the configured id, so the id has to be in
		// place before it runs.
		setGameId(c.gameid);
		CEActionsPocket *p = pocket();
		p->initForGame();
		EXPECT_TRUE(p->initialized()) << c.gameid;
		EXPECT_EQ(c.saveEnabled, p->isEnabled(POCKET_ACTION_SAVE)) << c.gameid;
		// The save key is compared only where saving is enabled; the 0 in the other rows is a
		// filler.
		if (c.saveEnabled) {
			EXPECT_EQ(c.saveKey, sentKeyOf(p, POCKET_ACTION_SAVE)) << c.gameid;
		}
		EXPECT_EQ(c.skipEnabled, p->isEnabled(POCKET_ACTION_SKIP)) << c.gameid;
		// perform() does not ask whether an action is enabled: for cine skipping is disabled, yet
		// performing it still sends 3457. Callers that care use isEnabled() or performMapped().
		EXPECT_EQ(c.skipKey, sentKeyOf(p, POCKET_ACTION_SKIP)) << c.gameid;
		EXPECT_EQ(' ', sentKeyOf(p, POCKET_ACTION_PAUSE)) << c.gameid;
		EXPECT_EQ('V', sentKeyOf(p, POCKET_ACTION_FT_CHEAT)) << c.gameid;
		EXPECT_EQ(c.rightClick, p->needsRightClickMapping()) << c.gameid;
		EXPECT_EQ(c.hideToolbar, p->needsHideToolbarMapping()) << c.gameid;
		EXPECT_EQ(c.zoom, p->needsZoomMapping()) << c.gameid;
		EXPECT_EQ(c.zoom, p->isEnabled(POCKET_ACTION_ZOOM_UP)) << c.gameid;
		// These actions are enabled whatever the game. Save, Skip and the two zoom actions depend
		// on the game and are compared above.
		for (int a : { 0, 2, 4, 5, 6, 7, 8, 9, 12, 13, 14, 18 })
			EXPECT_TRUE(p->isEnabled(a)) << c.gameid << " " << a;
	}
}

// A requirement holds while the game needs the action and no key is bound to it, so setMapping()
// alone can end it.
TEST_F(ActionsTest, RequirementsEndOnceAKeyIsBound) {
	setGameId("sky");
	CEActionsPocket *p = pocket();
	p->initForGame();
	EXPECT_TRUE(p->needsRightClickMapping());
	p->setMapping(POCKET_ACTION_RIGHTCLICK, 282);
	EXPECT_FALSE(p->needsRightClickMapping());

	setGameId("comi");
	// A new set is taken for the second game, so the right click key bound above is gone again.
	p = pocket();
	p->initForGame();
	p->setMapping(POCKET_ACTION_ZOOM_UP, 282);
	EXPECT_TRUE(p->needsZoomMapping()) << "both zoom keys are needed";
	p->setMapping(POCKET_ACTION_ZOOM_DOWN, 283);
	EXPECT_FALSE(p->needsZoomMapping());
}

TEST_F(ActionsTest, PocketPerformCallsTheSystem) {
	// initForGame() is left out on purpose of the table: perform() reaches the system even for
	// actions that are still disabled, such as Hide Toolbar.
	CEActionsPocket *p = pocket();
	struct Case {
		int action;
		const char *press;
		const char *release;  // null: the release is not handled
	} cases[] = {
		{ 4, "swapPanelVisibility", nullptr },
		{ 5, "swapPanel", nullptr },
		{ 6, "swapSound", nullptr },
		{ 7, "addRightClick(1)", "addRightClick(0)" },
		{ 8, "swapMouseVisibility", nullptr },
		{ 9, "swapFreeLook", nullptr },
		{ 10, "swapZoomUp", nullptr },
		{ 11, "swapZoomDown", nullptr },
		{ 14, "moveCursorUp", nullptr },
		{ 15, "moveCursorDown", nullptr },
		{ 16, "moveCursorLeft", nullptr },
		{ 17, "moveCursorRight", nullptr },
		{ 18, "addLeftClick(1)", "addLeftClick(0)" },
	};
	// The whole list of calls is compared, so an unhandled release must return false and also
	// leave no call behind. Clicks need both halves, while the switches act on the press alone.
	for (const Case &c : cases) {
		handheld.calls.clear();
		EXPECT_TRUE(p->perform(c.action, true)) << c.action;
		EXPECT_EQ(c.release != nullptr, p->perform(c.action, false)) << c.action;
		std::vector<std::string> expected = { c.press };
		if (c.release)
			expected.push_back(c.release);
		EXPECT_EQ(expected, handheld.calls) << c.action;
	}
	EXPECT_FALSE(p->perform(19, true));
	EXPECT_FALSE(p->perform(-1, true));
	// Only the release of these two is tried, because their press opens a dialog.
	EXPECT_FALSE(p->perform(POCKET_ACTION_QUIT, false));
	EXPECT_FALSE(p->perform(POCKET_ACTION_BINDKEYS, false));
}

// Presses must still count as performed when the attached system offers no handheld functions.
TEST_F(ActionsTest, ASystemWithoutHandheldSideIsNotCalled) {
	TestSystem *plain = new TestSystem();  // nested: gives g_system back when deleted
	for (bool phone : { false, true }) {
		// The classes are initialised directly here, so the platform type of the device plays no
		// part.
		if (phone)
			CEActionsSmartphone::init();
		else
			CEActionsPocket::init();
		GUI::Actions *actions = GUI::Actions::instance();
		actions->initForSystem(plain);
		for (int i = 0; i < actions->size(); i++) {
			const std::string name = actions->actionName(i).c_str();
			if (name == "Quit" || name == "Bind Keys")
				continue;  // these open dialogs
			EXPECT_TRUE(actions->perform(i, true)) << name;
			actions->perform(i, false);
		}
	}
	// Actions that send keys do so without a handheld as well; their events are removed before the
	// test ends.
	takeSdlEvents();
	EXPECT_TRUE(handheld.calls.empty());
	// This has to be reached on every path, since the deletion restores g_system; the checks above
	// are therefore EXPECT and not ASSERT.
	delete plain;
}

TEST_F(ActionsTest, SmartphoneNamesDefaultsAndDeviceActions) {
	CEActionsSmartphone *s = smartphone();
	const char *names[] = { "Up", "Down", "Left", "Right", "Left Click", "Right Click", "Save", "Skip", "Zone",
	                        "FT Cheat", "Bind Keys", "Keyboard", "Rotate", "Quit" };
	const int keys[] = { 273, 274, 276, 275, 282, 283, 284, 27, '9', '8', 285, 13, '5', '0' };
	// Unlike on the Pocket set, all 14 actions have a default key. Those marked 0, numbers 6 to 9,
	// stay disabled until a game is set up.
	const bool device[] = { 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1 };
	for (int i = 0; i < 14; i++) {
		EXPECT_STREQ(names[i], s->actionName(i).c_str()) << i;
		EXPECT_EQ(keys[i], s->getMapping(i)) << i;
		EXPECT_EQ(device[i], s->isEnabled(i)) << i;
	}
	// Save (F3) is not offered before a game starts: the key stays ordinary.
	EXPECT_FALSE(s->performMapped(284, true));
	EXPECT_TRUE(sentKeys().empty());
	EXPECT_FALSE(s->needsHideToolbarMapping());
	EXPECT_FALSE(s->needsZoomMapping());
}

TEST_F(ActionsTest, SmartphoneGameSetup) {
	struct Case {
		const char *gameid;
		bool saveEnabled;
		int saveKey, skipKey;
		bool rightClick;
	} cases[] = {
		{ "cine", true, 291, 3457, true },
		{ "queen", true, 286, 27, true },
		{ "simon1", false, 0, 27, false },
		{ "monkey", true, 319, 3457, false },
	};
	for (const Case &c : cases) {
		setGameId(c.gameid);
		CEActionsSmartphone *s = smartphone();
		s->initForGame();
		EXPECT_EQ(c.saveEnabled, s->isEnabled(SMARTPHONE_ACTION_SAVE)) << c.gameid;
		if (c.saveEnabled) {
			EXPECT_EQ(c.saveKey, sentKeyOf(s, SMARTPHONE_ACTION_SAVE)) << c.gameid;
		}
		// Skip is enabled for each of these games, cine included, where the Pocket set leaves it
		// disabled.
		EXPECT_TRUE(s->isEnabled(SMARTPHONE_ACTION_SKIP)) << c.gameid;
		EXPECT_EQ(c.skipKey, sentKeyOf(s, SMARTPHONE_ACTION_SKIP)) << c.gameid;
		EXPECT_EQ('V', sentKeyOf(s, SMARTPHONE_ACTION_FT_CHEAT)) << c.gameid;
		EXPECT_TRUE(s->isEnabled(SMARTPHONE_ACTION_ZONE)) << c.gameid;
		// The default F2 on Right Click satisfies the requirement.
		EXPECT_FALSE(s->needsRightClickMapping()) << c.gameid;
		// Binding 0 removes the default key, and only then does the need of the game itself show.
		// For cine the result changes from false to true, for monkey it stays false.
		s->setMapping(SMARTPHONE_ACTION_RIGHTCLICK, 0);
		EXPECT_EQ(c.rightClick, s->needsRightClickMapping()) << c.gameid;
	}
}

TEST_F(ActionsTest, SmartphonePerformCallsTheSystem) {
	CEActionsSmartphone *s = smartphone();
	struct Case {
		int action;
		const char *press;
		const char *release;
	} cases[] = {
		{ 0, "moveCursorUp", nullptr },
		{ 1, "moveCursorDown", nullptr },
		{ 2, "moveCursorLeft", nullptr },
		{ 3, "moveCursorRight", nullptr },
		{ 4, "addLeftClick(1)", "addLeftClick(0)" },
		{ 5, "addRightClick(1)", "addRightClick(0)" },
		{ 8, "switchZone", nullptr },
		{ 11, "swapKeyboardPanel", nullptr },
		{ 12, "rotateScreen", nullptr },
	};
	for (const Case &c : cases) {
		handheld.calls.clear();
		EXPECT_TRUE(s->perform(c.action, true)) << c.action;
		EXPECT_EQ(c.release != nullptr, s->perform(c.action, false)) << c.action;
		std::vector<std::string> expected = { c.press };
		if (c.release)
			expected.push_back(c.release);
		EXPECT_EQ(expected, handheld.calls) << c.action;
	}
	// Valid actions run from 0 to 13, so 14 is the first one past the end.
	EXPECT_FALSE(s->perform(14, true));
	// Rebinding the digit 9 to Quit unbinds Zone.
	s->setMapping(SMARTPHONE_ACTION_QUIT, '9');
	EXPECT_EQ(0, s->getMapping(SMARTPHONE_ACTION_ZONE));
}

} // namespace

// With SDL's event queue full the synthetic events are lost: the pushes say
// so, the virtual keyboard reports the tap as not taken, and an action's
// press still counts as performed.
TEST_F(ActionsTest, FullEventQueueLosesTheEvents) {
	setGameId("monkey");
	CEActionsPocket *p = pocket();
	p->initForGame();
	CEGUI::PanelKeyboard keyboard(CEGUI::kResourceKeyboard);
	SDL_Event filler;
	memset(&filler, 0, sizeof(filler));
	filler.type = SDL_USEREVENT;
	int queued = 0;
	// SDL_PushEvent() returns 0 on success, so the loop ends at the first refusal. The limit of
	// 1000 keeps it finite, and the assertion below makes sure that the queue really was full.
	while (queued < 1000 && SDL_PushEvent(&filler) == 0)
		queued++;
	ASSERT_LT(queued, 1000);

	GUI::MappedKey key(32, 0, 0);
	EXPECT_FALSE(CEEventInjector::pushKey(key, true));
	EXPECT_FALSE(CEEventInjector::pushMouseMotion(1, 2));
	// This false means a lost event, not a repeated state: the injector has still noted the button
	// as pressed, which the release further down depends on.
	EXPECT_FALSE(CEEventInjector::pushLeftButton(1, 2, true));
	EXPECT_FALSE(keyboard.action(4, 5, true));
	EXPECT_TRUE(p->perform(POCKET_ACTION_PAUSE, true));

	// Room again: the lost press still counts for the button, so its
	// release goes out.
	EXPECT_EQ((size_t)queued, takeSdlEvents().size());
	EXPECT_TRUE(CEEventInjector::pushLeftButton(1, 2, false));
	EXPECT_TRUE(keyboard.action(4, 5, true));
	// One event comes from the button release and one from the tap on the keyboard.
	EXPECT_EQ(2u, takeSdlEvents().size());
}
