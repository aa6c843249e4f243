#include "wince_fixture.h"

#include "backends/wince/CEActions.h"

namespace {

class InputTest : public WinceTest {
protected:
	// A tap at a position of the logical output, pressed and released.
	void tapAt(int x, int y) {
		int dx, dy;
		CEDevice::logicalToDevice(x, y, dx, dy);
		pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, dx, dy);
		pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, dx, dy);
	}

	std::vector<Common::EventType> buttonTypes(const std::vector<Common::Event> &events) {
		std::vector<Common::EventType> out;
		for (const auto &e : events)
			if (e.type >= Common::kEventLeftButtonDown && e.type <= Common::kEventRightButtonUp)
				out.push_back(e.type);
		return out;
	}

	// One repeat of the held key and the pointer motion it queues.
	std::vector<Common::Event> repeatHeldKey(uint32 ms) {
		CEDevice::advanceTicks(ms);
		takeEvents();
		return takeEvents();
	}

	// One step of the pointer keys to the right and one down, each pressed,
	// taken and released.
	void stepRightAndDown() {
		pushKey(SDL_KEYDOWN, SDLK_RIGHT);
		takeEvents();
		takeEvents();
		pushKey(SDL_KEYUP, SDLK_RIGHT);
		pushKey(SDL_KEYDOWN, SDLK_DOWN);
		takeEvents();
		takeEvents();
		pushKey(SDL_KEYUP, SDLK_DOWN);
		takeEvents();
	}

	// A focus change of the window, as the system reports it.
	static void pushFocus(Uint8 state, Uint8 gain) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = ev.active.type = SDL_ACTIVEEVENT;
		ev.active.state = state;
		ev.active.gain = gain;
		ASSERT_EQ(0, SDL_PushEvent(&ev));
	}
};

using Types = std::vector<Common::EventType>;
const Common::EventType LD = Common::kEventLeftButtonDown, LU = Common::kEventLeftButtonUp,
                        RD = Common::kEventRightButtonDown, RU = Common::kEventRightButtonUp;

} // End of anonymous namespace

TEST_F(InputTest, SecondQuickNearTapIsRightClick) {
	const struct {
		const char *name;
		uint32 gap;
		int dx, dy;
		Types expected;
	} cases[] = {
	    {"999 ms and 5 pixels", 999, 0, 5, {LD, LU, RD, RU}},
	    {"5 pixels across", 999, 5, 0, {LD, LU, RD, RU}},
	    {"1000 ms", 1000, 0, 5, {LD, LU, LD, LU}},
	    {"6 pixels", 10, 0, 6, {LD, LU, LD, LU}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		startDevice(240, 320);
		// Landscape with the toolbar: game and output coordinates agree.
		startGame(320, 200, 1);
		tapAt(100, 60);
		std::vector<Common::Event> first = takeEvents();
		CEDevice::advanceTicks(c.gap);
		tapAt(100 + c.dx, 60 + c.dy);
		std::vector<Common::Event> second = takeEvents();
		first.insert(first.end(), second.begin(), second.end());
		EXPECT_EQ(c.expected, buttonTypes(first));
		ASSERT_FALSE(second.empty());
		EXPECT_EQ(60 + c.dy, second.back().mouse.y);
		EXPECT_EQ(100 + c.dx, second.back().mouse.x);
		delete sys;
		sys = nullptr;
	}
}

TEST_F(InputTest, ThirdTapStartsNoNewPair) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	tapAt(100, 60);
	tapAt(100, 60);
	tapAt(100, 60);
	EXPECT_EQ((Types{LD, LU, RD, RU, LD, LU}), buttonTypes(takeEvents()));
}

TEST_F(InputTest, DoubleTapInTheTopRowsTogglesTheToolbar) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	EXPECT_STREQ("MainPanel", sys->activePanel().c_str());
	tapAt(100, 20);
	tapAt(100, 20);
	EXPECT_EQ((Types{LD, LU, LD, LU}), buttonTypes(takeEvents()));
	EXPECT_STREQ("Keyboard", sys->activePanel().c_str());
	EXPECT_TRUE(sys->toolbarShown());
	// Row 21 is a right click again.
	CEDevice::advanceTicks(2000);
	tapAt(100, 21);
	tapAt(100, 21);
	EXPECT_EQ((Types{LD, LU, RD, RU}), buttonTypes(takeEvents()));
}

TEST_F(InputTest, NoDoubleTapOnSmartphones) {
	startDevice(176, 220, "SmartPhone");
	startGame(320, 200, 1);
	tapAt(100, 60);
	tapAt(100, 60);
	EXPECT_EQ((Types{LD, LU, LD, LU}), buttonTypes(takeEvents()));
}

TEST_F(InputTest, FreeLookSendsNoButtons) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	sys->swapFreeLook();
	tapAt(100, 60);
	EXPECT_TRUE(buttonTypes(takeEvents()).empty());
	sys->swapFreeLook();
	CEDevice::advanceTicks(2000);
	tapAt(100, 60);
	EXPECT_EQ((Types{LD, LU}), buttonTypes(takeEvents()));
}

TEST_F(InputTest, HeldKeyMovesThePointerFasterAndFaster) {
	const struct {
		SDLKey key;
		bool vertical;
		std::vector<int> positions;
	} cases[] = {
	    {SDLK_RIGHT, false, {2, 12, 22, 32, 42, 82, 122}},
	    {SDLK_DOWN, true, {2, 12, 22, 32, 42, 62, 82}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.vertical ? "down" : "right");
		startDevice(240, 320);
		startGame(320, 200, 1);
		sys->warpMouse(0, 0);
		pushKey(SDL_KEYDOWN, c.key);
		// The press moves at once: the key itself reaches no one.
		std::vector<Common::Event> events = takeEvents();
		std::vector<int> seen;
		auto record = [&](const std::vector<Common::Event> &evs) {
			for (const auto &e : evs) {
				EXPECT_NE(Common::kEventKeyDown, e.type);
				if (e.type == Common::kEventMouseMove)
					seen.push_back(c.vertical ? e.mouse.y : e.mouse.x);
			}
		};
		record(events);
		// No repeat before the trigger time has passed.
		record(repeatHeldKey(200));
		for (int i = 0; i < 6; ++i)
			record(repeatHeldKey(i == 0 ? 1 : 201));
		EXPECT_EQ(c.positions, seen);
		pushKey(SDL_KEYUP, c.key);
		takeEvents();
		EXPECT_TRUE(repeatHeldKey(1000).empty());
		delete sys;
		sys = nullptr;
	}
}

TEST_F(InputTest, KeysGoUntranslatedToTheWaitingKeyDialog) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	GUI::Actions *actions = GUI::Actions::instance();
	ASSERT_NE(nullptr, actions);
	actions->setMappingActive(true);
	const int calls = sys->mappedCalls;

	// A mapped key and a keypad digit both arrive as their own symbols,
	// marked for the dialog, and neither performs an action.
	const SDLKey keys[] = {SDLK_UP, SDLK_KP5};
	for (SDLKey key : keys) {
		SCOPED_TRACE((int)key);
		pushKey(SDL_KEYDOWN, key);
		std::vector<Common::Event> events = takeEvents();
		ASSERT_EQ(1u, events.size());
		EXPECT_EQ(Common::kEventKeyDown, events[0].type);
		EXPECT_EQ((int)key, events[0].kbd.ascii);
		EXPECT_EQ(0xFF, events[0].kbd.flags);
		// Held while the dialog waits, it repeats no action either.
		CEDevice::advanceTicks(500);
		EXPECT_TRUE(takeEvents().empty());
		pushKey(SDL_KEYUP, key);
		events = takeEvents();
		ASSERT_EQ(1u, events.size());
		EXPECT_EQ(Common::kEventKeyUp, events[0].type);
		EXPECT_EQ(0xFF, events[0].kbd.flags);
	}
	EXPECT_EQ(calls, sys->mappedCalls);
	EXPECT_EQ(0, sys->cursorY());

	// Once the key is bound, the held key repeats its action again.
	actions->setMappingActive(false);
	pushKey(SDL_KEYDOWN, SDLK_DOWN);
	takeEvents();
	CEDevice::advanceTicks(500);
	takeEvents();
	EXPECT_EQ(calls + 2, sys->mappedCalls);
}

TEST_F(InputTest, PointerStopsAtTheScreenEdges) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	sys->warpMouse(1, 1);
	pushKey(SDL_KEYDOWN, SDLK_LEFT);
	takeEvents();
	takeEvents();
	EXPECT_EQ(0, sys->cursorX());
	pushKey(SDL_KEYUP, SDLK_LEFT);
	sys->warpMouse(319, 239);
	pushKey(SDL_KEYDOWN, SDLK_DOWN);
	takeEvents();
	takeEvents();
	// The screen's last row: a stylus position has no row below it.
	EXPECT_EQ(239, sys->cursorY());
}

TEST_F(InputTest, KeysReachTheEngineWhenNotMapped) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	const struct {
		const char *name;
		SDLKey key;
		int mod;
		Uint16 unicode;
		int ascii;
	} cases[] = {
	    {"synthetic mapped key", SDLK_UP, 0x8000, 0, SDLK_UP},
	    {"keypad digit", SDLK_KP5, 0, 0, '5'},
	    {"shifted letter", SDLK_a, KMOD_LSHIFT, 0, 'A'},
	    {"character", SDLK_1, 0, '!', '!'},
	    {"modifier key", SDLK_LMETA, 0, 0, 0},
	    {"shift key", SDLK_LSHIFT, 0, 0, 0},
	    {"lock key", SDLK_NUMLOCK, 0, 0, 0},
	    // System keys would read as the function keys F1 to F9 (315 to 323).
	    {"help key", SDLK_HELP, 0, 0, 0},
	    {"menu key", SDLK_MENU, 0, 0, 0},
	    {"undo key", SDLK_UNDO, 0, 0, 0},
	    {"device key", (SDLKey)331, 0, 0, 0},
	    {"device key past the range", (SDLKey)332, 0, 0, 332},
	    {"arrow", SDLK_PAGEUP, 0, 0, SDLK_PAGEUP},
	    {"function key", SDLK_F1, 0, 0, SDLK_F1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const int calls = sys->mappedCalls;
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = ev.key.type = SDL_KEYDOWN;
		ev.key.keysym.sym = c.key;
		ev.key.keysym.mod = (SDLMod)c.mod;
		ev.key.keysym.unicode = c.unicode;
		ASSERT_EQ(0, SDL_PushEvent(&ev));
		std::vector<Common::Event> events = takeEvents();
		ASSERT_EQ(1u, events.size());
		EXPECT_EQ(Common::kEventKeyDown, events[0].type);
		EXPECT_EQ((int)c.key, events[0].kbd.keycode);
		EXPECT_EQ(c.ascii, events[0].kbd.ascii);
		if (c.mod == 0x8000) {
			EXPECT_EQ(calls, sys->mappedCalls);
		}
	}
	// The same key without the marker performs its action instead.
	pushKey(SDL_KEYDOWN, SDLK_UP);
	for (const auto &e : takeEvents())
		EXPECT_NE(Common::kEventKeyDown, e.type);
}

TEST_F(InputTest, LowerHalfZoomMapsTapsBelowRow240) {
	startDevice(240, 320);
	startGame(640, 480, 1);
	sys->swapZoomDown();
	tapAt(50, 10);
	std::vector<Common::Event> events = takeEvents();
	ASSERT_FALSE(events.empty());
	EXPECT_EQ(100, events[0].mouse.x);
	EXPECT_EQ(250, events[0].mouse.y);
}

TEST_F(InputTest, PortraitTapsAreScaledBack) {
	startDevice(240, 320);
	startGame(320, 200, 0);
	tapAt(90, 60);
	std::vector<Common::Event> events = takeEvents();
	ASSERT_FALSE(events.empty());
	EXPECT_EQ(120, events[0].mouse.x);
	EXPECT_EQ(60, events[0].mouse.y);
}

TEST_F(InputTest, LostFocusStopsDrawingAndGainRedraws) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	pushFocus(SDL_APPINPUTFOCUS, 0);
	takeEvents();
	EXPECT_FALSE(sys->hasFocus());
	paintMarker(100, 100);
	int dx, dy;
	CEDevice::logicalToDevice(100, 100, dx, dy);
	EXPECT_EQ(0, windowPixel(dx, dy));
	pushFocus(SDL_APPINPUTFOCUS, 1);
	takeEvents();
	EXPECT_TRUE(sys->hasFocus());
	sys->updateScreen();
	EXPECT_NE(0, windowPixel(dx, dy));
}

TEST_F(InputTest, QuitReachesTheEngine) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_QUIT;
	ASSERT_EQ(0, SDL_PushEvent(&ev));
	std::vector<Common::Event> events = takeEvents();
	ASSERT_EQ(1u, events.size());
	EXPECT_EQ(Common::kEventQuit, events[0].type);
}

TEST_F(InputTest, ToolbarSwitchesTakeTheirTaps) {
	startDevice(240, 320);
	startGame(320, 200, 0);
	ASSERT_TRUE(OSystem_WINCE3::_soundOn);
	// The main panel's items are 32 pixels apart from x 0, 10 rows into the
	// band at game row 200; portrait shows three quarters of the width.
	tapAt((64 + 16) * 3 / 4, 200 + 10 + 16);
	// The switch takes the press; the release goes on.
	EXPECT_EQ((Types{LU}), buttonTypes(takeEvents()));
	EXPECT_FALSE(OSystem_WINCE3::_soundOn);

	// The orientation switch turns the screen at once and stores it.
	CEDevice::advanceTicks(2000);
	tapAt((128 + 16) * 3 / 4, 200 + 10 + 16);
	EXPECT_EQ((Types{LU}), buttonTypes(takeEvents()));
	EXPECT_EQ(1, sys->orientation());
	EXPECT_EQ(1, Common::ConfigManager::instance().getInt("landscape"));
	EXPECT_EQ((uint32)CEDevice::kOrientationFlagLandscape, CEDevice::videoModeOrientation());
	EXPECT_EQ(320, sys->logical()->w);
	OSystem_WINCE3::_soundOn = true;
}

TEST_F(InputTest, SmartphoneZonesCycle) {
	startDevice(176, 220, "SmartPhone");
	startGame(320, 200, 1);
	// The pointer starts at game (20, 20), in the first zone: the next zone's
	// centre comes next, then the third's, then the first's remembered point
	// (each through the 2/3 and 7/8 factors and back).
	const struct {
		int x, y;
	} expected[] = {{75, 171}, {234, 171}, {19, 19}};
	for (const auto &e : expected) {
		sys->switchZone();
		std::vector<Common::Event> events = takeEvents();
		ASSERT_FALSE(events.empty());
		EXPECT_EQ(Common::kEventMouseMove, events.back().type);
		EXPECT_EQ(e.x, events.back().mouse.x);
		EXPECT_EQ(e.y, events.back().mouse.y);
	}
}

// Events the backend keeps for itself: an exposed window is drawn again in
// full, and buttons other than left and right reach nobody.
TEST_F(InputTest, ExposeRedrawsAndOtherButtonsAreDropped) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	paintMarker(100, 100);
	int dx, dy;
	CEDevice::logicalToDevice(100, 100, dx, dy);
	const uint16 white = windowPixel(dx, dy);
	ASSERT_NE(0, white);
	// Changed behind the backend's back: not shown until a full redraw.
	SDL_Surface *screen = sys->gameScreen();
	((byte *)screen->pixels)[100 * screen->pitch + 100] = 1;
	sys->updateScreen();
	ASSERT_EQ(white, windowPixel(dx, dy));

	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = ev.expose.type = SDL_VIDEOEXPOSE;
	ASSERT_EQ(0, SDL_PushEvent(&ev));
	pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 20, 20);
	pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 20, 20);
	EXPECT_TRUE(takeEvents().empty());
	sys->updateScreen();
	EXPECT_EQ(0, windowPixel(dx, dy));
}

TEST_F(InputTest, LostFocusPausesTheAudio) {
	startDevice(240, 320);
	Common::ConfigManager::instance().set("gameid", "simon2");
	sys->computeSampleRate();
	ASSERT_TRUE(sys->setSoundCallback([](void *, byte *buf, int len) { memset(buf, 0, len); }, nullptr));
	ASSERT_EQ(SDL_AUDIO_PLAYING, SDL_GetAudioStatus());
	pushFocus(SDL_APPINPUTFOCUS, 0);
	takeEvents();
	EXPECT_EQ(SDL_AUDIO_PAUSED, SDL_GetAudioStatus());
	// Only the input focus counts.
	pushFocus(SDL_APPMOUSEFOCUS, 1);
	takeEvents();
	EXPECT_EQ(SDL_AUDIO_PAUSED, SDL_GetAudioStatus());
	EXPECT_FALSE(sys->hasFocus());
	pushFocus(SDL_APPINPUTFOCUS, 1);
	takeEvents();
	EXPECT_EQ(SDL_AUDIO_PLAYING, SDL_GetAudioStatus());
	SDL_CloseAudio();
}

// Steps as large as the configuration file can hold still end at the
// screen's edges.
TEST_F(InputTest, HugeStepsStopAtTheEdges) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("stepX1", 2147483647, Common::ConfigManager::kApplicationDomain);
	conf.set("stepY1", 2147483647, Common::ConfigManager::kApplicationDomain);
	startDevice(240, 320);
	startGame(320, 200, 1);
	sys->warpMouse(100, 100);
	stepRightAndDown();
	EXPECT_EQ(319, sys->cursorX());
	EXPECT_EQ(239, sys->cursorY());
	pushKey(SDL_KEYDOWN, SDLK_LEFT);
	takeEvents();
	takeEvents();
	EXPECT_EQ(0, sys->cursorX());
	pushKey(SDL_KEYUP, SDLK_LEFT);
	takeEvents();
}

// A key-driven pointer stops on the last column and row of the picture,
// in every orientation and scale.
TEST_F(InputTest, PointerStopsOnTheLastColumnAndRow) {
	const struct {
		const char *name;
		int deviceW, deviceH, gameW, gameH, orientation;
	} cases[] = {
	    {"landscape", 240, 320, 320, 200, 1},
	    {"portrait", 240, 320, 320, 200, 0},
	    {"half size", 240, 320, 640, 480, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		startDevice(c.deviceW, c.deviceH);
		startGame(c.gameW, c.gameH, c.orientation);
		const int lastX = sys->gameWidth() - 1, lastY = sys->gameHeight() - 1;
		sys->warpMouse(lastX - 1, lastY - 1);
		stepRightAndDown();
		// Near the edge (a fractional scale rounds a column away), never
		// past it.
		EXPECT_GE(lastX, sys->cursorX());
		EXPECT_LT(lastX - 3, sys->cursorX());
		EXPECT_GE(lastY, sys->cursorY());
		EXPECT_LT(lastY - 3, sys->cursorY());
		delete sys;
		sys = nullptr;
	}
}

// A tap on the doubled toolbar under a large game reaches the item at half
// the distance, and the band shows the switch's new image at once.
TEST_F(InputTest, DoubledToolbarShowsASwitchTapAtOnce) {
	startDevice(480, 640);
	startGame(640, 480, 1);
	ASSERT_TRUE(OSystem_WINCE3::_soundOn);
	sys->updateScreen();
	SDL_Surface *out = sys->logical();
	// The Sound item: toolbar columns 64 to 95, rows 10 to 39, doubled.
	auto soundItem = [out]() {
		std::vector<uint16> pixels;
		for (int y = 420; y < 480; ++y)
			for (int x = 128; x < 192; ++x)
				pixels.push_back(((const uint16 *)((const byte *)out->pixels + y * out->pitch))[x]);
		return pixels;
	};
	const std::vector<uint16> on = soundItem();
	tapAt(2 * (64 + 16), 400 + 2 * (10 + 16));
	EXPECT_EQ((Types{LU}), buttonTypes(takeEvents()));
	EXPECT_FALSE(OSystem_WINCE3::_soundOn);
	out = sys->logical();
	EXPECT_NE(on, soundItem());
	OSystem_WINCE3::_soundOn = true;
}

// A smartphone keeps a 320x200 game 200 rows high, so the aspect switch it
// inherits rebuilds the screen; the change is told once, before the events
// that were waiting.
TEST_F(InputTest, ScreenChangeIsToldOnceBeforeWaitingEvents) {
	startDevice(176, 220, "SmartPhone");
	startGame(320, 200, 1);
	const int count = sys->getScreenChangeCount();
	sys->setFeatureState(OSystem::kFeatureAspectCorrection, true);
	pushKey(SDL_KEYDOWN, SDLK_a);
	std::vector<Common::Event> events = takeEvents();
	ASSERT_EQ(2u, events.size());
	EXPECT_EQ(Common::kEventScreenChanged, events[0].type);
	EXPECT_EQ(Common::kEventKeyDown, events[1].type);
	EXPECT_EQ(count + 1, sys->getScreenChangeCount());
	EXPECT_TRUE(takeEvents().empty());
	EXPECT_EQ(count + 1, sys->getScreenChangeCount());
}

// A click key held past the repeat time presses again and again; the button
// is pressed once and released once, at the pointer, as a tap would be. A
// second press in a row must not reach the double-tap test as a new tap.
TEST_F(InputTest, HeldClickKeyPressesTheButtonOnce) {
	const struct {
		const char *name;
		void (OSystem_WINCE3::*click)(bool);
		Common::EventType down, up;
	} cases[] = {
	    {"left click", &OSystem_WINCE3::addLeftClick, LD, LU},
	    {"right click", &OSystem_WINCE3::addRightClick, RD, RU},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		startDevice(240, 320);
		startGame(320, 200, 1);
		sys->warpMouse(100, 60);
		// A button an earlier run left pressed is released first.
		(sys->*c.click)(false);
		takeEvents();
		CEDevice::advanceTicks(2000);

		(sys->*c.click)(true);
		(sys->*c.click)(true);
		(sys->*c.click)(true);
		(sys->*c.click)(false);
		(sys->*c.click)(false);
		const std::vector<Common::Event> events = takeEvents();
		EXPECT_EQ((Types{c.down, c.up}), buttonTypes(events));
		for (const auto &e : events) {
			if (e.type == c.down || e.type == c.up) {
				EXPECT_EQ(100, e.mouse.x);
				EXPECT_EQ(60, e.mouse.y);
			}
		}
		delete sys;
		sys = nullptr;
	}
}
