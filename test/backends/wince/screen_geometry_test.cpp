/*
 * Checks how a game picture is fitted to a handheld screen: the scale fractions, the scaler
 * function, the logical surface size, the orientation taken and the state of the toolbar. Tests
 * start a device of a given size, set a mode and game size on it, then read the outcome back
 * through sys, the configuration and in places the window or the ini file. Tests that loop over
 * devices delete sys after each case and start a new one. The configuration manager is a single
 * shared instance that outlives the devices, so cases that need a key to be absent remove it
 * first.
 */
#include "wince_fixture.h"

#include "backends/wince/CEScaler.h"
#include "graphics/scaler.h"

#include <fstream>
#include <iterator>

namespace {

// One request and its expected outcome. The fractions give output = game * mul / div on each axis,
// in integer arithmetic.
struct GeometryCase {
	const char *name;
	int deviceW, deviceH;
	int gameW, gameH;
	int orientation;
	int xMul, xDiv, yMul, yDiv;
	ScalerFunction scaler;
	// The logical output surface and the orientation the display took.
	int outW, outH;
	// Can differ from the requested orientation: a 640x480 game asked for in portrait (0) is
	// expected in landscape (1), and so is a smartphone asked for portrait.
	int shownOrientation;
};

// On the Pocket PC rows a 320x200 game has outH 240, its 200 rows plus 40 for the toolbar, and
// three quarters of 320 is the 240 columns of a portrait screen. The smartphone rows have no such
// band: 320 * 2 / 3 = 213 and 200 * 7 / 8 = 175. The square device is 240 wide however it is
// turned, so it keeps the three-quarter scaler in all three orientations.
const GeometryCase kCases[] = {
    {"pocket pc 320x200 portrait", 240, 320, 320, 200, 0, 3, 4, 1, 1, scaleThreeQuarterWidth, 240, 240, 0},
    {"pocket pc 320x200 landscape", 240, 320, 320, 200, 1, 1, 1, 1, 1, scaleNormal1x, 320, 240, 1},
    {"pocket pc 320x200 inverse", 240, 320, 320, 200, 2, 1, 1, 1, 1, scaleNormal1x, 320, 240, 2},
    {"pocket pc 640x480 portrait", 240, 320, 640, 480, 0, 1, 2, 1, 2, scaleHalf, 320, 240, 1},
    {"pocket pc 640x480 landscape", 240, 320, 640, 480, 1, 1, 2, 1, 2, scaleHalf, 320, 240, 1},
    {"pocket pc 640x480 inverse", 240, 320, 640, 480, 2, 1, 2, 1, 2, scaleHalf, 320, 240, 2},
    {"square 320x200 portrait", 240, 240, 320, 200, 0, 3, 4, 1, 1, scaleThreeQuarterWidth, 240, 240, 0},
    {"square 320x200 landscape", 240, 240, 320, 200, 1, 3, 4, 1, 1, scaleThreeQuarterWidth, 240, 240, 1},
    {"square 320x200 inverse", 240, 240, 320, 200, 2, 3, 4, 1, 1, scaleThreeQuarterWidth, 240, 240, 2},
    {"vga 320x200 portrait", 480, 640, 320, 200, 0, 1, 1, 1, 1, scaleNormal1x, 320, 240, 0},
    {"vga 320x200 landscape", 480, 640, 320, 200, 1, 1, 1, 1, 1, scaleNormal1x, 320, 240, 1},
    {"vga 320x200 inverse", 480, 640, 320, 200, 2, 1, 1, 1, 1, scaleNormal1x, 320, 240, 2},
    {"vga 640x480 portrait", 480, 640, 640, 480, 0, 1, 1, 1, 1, scaleNormal1x, 640, 480, 1},
    {"vga 640x480 landscape", 480, 640, 640, 480, 1, 1, 1, 1, 1, scaleNormal1x, 640, 480, 1},
    {"vga 640x480 inverse", 480, 640, 640, 480, 2, 1, 1, 1, 1, scaleNormal1x, 640, 480, 2},
    {"smartphone 320x200", 176, 220, 320, 200, 1, 2, 3, 7, 8, scaleSmartphone, 213, 175, 1},
    {"smartphone 320x200 inverse", 176, 220, 320, 200, 2, 2, 3, 7, 8, scaleSmartphone, 213, 175, 2},
    {"smartphone 320x200 portrait", 176, 220, 320, 200, 0, 2, 3, 7, 8, scaleSmartphone, 213, 175, 1},
};

// Where the logical pixel (x, y) of a w x h picture shows in a device of
// width deviceW in each orientation.
void devicePosition(int orientation, int w, int h, int x, int y, int &dx, int &dy) {
	// With a 320x240 picture the corner (0, 0) lands at (239, 0) in orientation 1 and at (0, 319)
	// in orientation 2, which are opposite quarter turns. Width and height are those of the
	// picture before turning, so callers pass the logical size and not the window's.
	switch (orientation) {
	case 1:
		dx = h - 1 - y;
		dy = x;
		break;
	case 2:
		dx = y;
		dy = w - 1 - x;
		break;
	default:
		dx = x;
		dy = y;
		break;
	}
}

// Adds to the shared fixture a way to try stored orientation texts, one device per text.
class ScreenGeometryTest : public WinceTest {
protected:
	// A portrait Pocket PC whose stored "landscape" is the given text sets
	// its mode: what it printed meanwhile.
	std::string setModeWithStoredOrientation(const char *stored) {
		startDevice(240, 320);
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("gameid", "monkey");
		conf.set("landscape", stored);
		// Both keys have to be in place before the mode call, which is where the stored text takes
		// effect. Capturing only around that call keeps start-up output out of the returned log.
		testing::internal::CaptureStderr();
		sys->setGraphicsMode(0);
		return testing::internal::GetCapturedStderr();
	}
	// Clears the global pointer along with sys, so neither is left pointing at the deleted device.
	// Anything wanted from sys has to be read before this call.
	void stopDevice() {
		delete sys;
		sys = nullptr;
		g_system = nullptr;
	}
};

} // End of anonymous namespace

TEST_F(ScreenGeometryTest, GamesFittedToEachDeviceAndOrientation) {
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.name);
		// Width alone picks the platform here, so the 240x240 square device counts as a Pocket PC
		// and only the 176-wide ones as smartphones.
		const char *platform = c.deviceW < 240 ? "SmartPhone" : "PocketPC";
		startDevice(c.deviceW, c.deviceH, platform);
		startGame(c.gameW, c.gameH, c.orientation);

		EXPECT_EQ(c.xMul, sys->xMul());
		EXPECT_EQ(c.xDiv, sys->xDiv());
		EXPECT_EQ(c.yMul, sys->yMul());
		EXPECT_EQ(c.yDiv, sys->yDiv());
		EXPECT_EQ(c.scaler, sys->scaler());
		ASSERT_TRUE(sys->logical());
		EXPECT_EQ(c.outW, sys->logical()->w);
		EXPECT_EQ(c.outH, sys->logical()->h);
		const uint32 shown = CEDevice::videoModeOrientation();
		// Translates the device flag into the 0, 1, 2 numbering of the table; a flag that is
		// neither portrait nor landscape counts as 2.
		EXPECT_EQ(c.shownOrientation, shown == CEDevice::kOrientationFlagPortrait    ? 0
		                              : shown == CEDevice::kOrientationFlagLandscape ? 1
		                                                                             : 2);
		// The window keeps the device's own upright size in every orientation. Turning moves the
		// pixels inside it, which is why the marker below is looked up through devicePosition.
		SDL_Surface *window = SDL_GetVideoSurface();
		ASSERT_TRUE(window);
		EXPECT_EQ(c.deviceW, window->w);
		EXPECT_EQ(c.deviceH, window->h);

		// A white game pixel shows at its scaled place, turned as the
		// display is.
		const int gx = c.gameW / 2 + 8, gy = 40;
		// The marker's coordinates scale without remainder in each case. For three quarters in
		// portrait, (168, 40) shows at (126, 40); on a smartphone in landscape it becomes (112,
		// 35) and then, turned, (175 - 1 - 35, 112) = (139, 112).
		paintMarker(gx, gy);
		int dx, dy;
		devicePosition(c.shownOrientation, c.outW, c.outH, gx * c.xMul / c.xDiv, gy * c.yMul / c.yDiv, dx, dy);
		EXPECT_NE(0, windowPixel(dx, dy)) << "at " << dx << "," << dy;
		// A spot near the picture's corner must stay black, so a window that is white all over
		// cannot pass.
		int fx, fy;
		devicePosition(c.shownOrientation, c.outW, c.outH, 2, 2, fx, fy);
		EXPECT_EQ(0, windowPixel(fx, fy));

		delete sys;
		sys = nullptr;
		g_system = nullptr;
	}
}

// The stretch needs three things at once: a hidden toolbar, no overlay and a game other than zak.
// It turns the 200 game rows into 200 * 6 / 5 = 240, filling the rows the toolbar gave up.
TEST_F(ScreenGeometryTest, LandscapeWithoutToolbarStretchesFiveRowsToSix) {
	const struct {
		const char *name;
		const char *gameid;
		bool hideToolbar;
		bool overlay;
		bool stretched;
	} cases[] = {
	    {"toolbar hidden", "monkey", true, false, true},
	    {"toolbar shown", "monkey", false, false, false},
	    {"overlay shown", "monkey", true, true, false},
	    {"zak", "zak", true, false, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		startDevice(240, 320);
		startGame(320, 200, 1, c.gameid);
		if (c.hideToolbar) {
			// Main panel, then the keyboard, then hidden.
			sys->swapPanelVisibility();
			sys->swapPanelVisibility();
			EXPECT_FALSE(sys->toolbarShown());
		}
		if (c.overlay) {
			sys->showOverlay();
			sys->updateScreen();
		}
		EXPECT_EQ(c.stretched, sys->aspect());
		EXPECT_EQ(c.stretched ? 6 : 1, sys->yMul());
		EXPECT_EQ(c.stretched ? 5 : 1, sys->yDiv());
		EXPECT_EQ(c.stretched ? scaleStretch5To6 : scaleNormal1x, sys->scaler());
		delete sys;
		sys = nullptr;
		g_system = nullptr;
	}
}

// A zoom drops the vertical halving only: 640 columns still become 320, while 240 of the 480 game
// rows fill the 240 screen rows one to one.
TEST_F(ScreenGeometryTest, ZoomOnHalfOfALargeGame) {
	startDevice(240, 320);
	startGame(640, 480, 1);
	EXPECT_EQ(scaleHalf, sys->scaler());
	sys->swapZoomUp();
	EXPECT_EQ(scaleHalfWidth, sys->scaler());
	EXPECT_EQ(1, sys->xMul());
	EXPECT_EQ(2, sys->xDiv());
	EXPECT_EQ(1, sys->yMul());
	EXPECT_EQ(1, sys->yDiv());
	EXPECT_FALSE(sys->toolbarShown());
	// From one half straight to the other.
	sys->swapZoomDown();
	// The scaler is the same for both halves, so the switch from upper to lower leaves it
	// unchanged. The second call for the half already shown is what ends the zoom.
	EXPECT_EQ(scaleHalfWidth, sys->scaler());
	sys->swapZoomDown();
	EXPECT_EQ(scaleHalf, sys->scaler());
	EXPECT_EQ(2, sys->yDiv());
	EXPECT_TRUE(sys->toolbarShown());
	// A 320-wide game has nothing to zoom.
	delete sys;
	sys = nullptr;
	startDevice(240, 320);
	startGame(320, 200, 0);
	// The picture was never halved here, so the call has to leave the portrait scaler alone.
	sys->swapZoomUp();
	EXPECT_EQ(scaleThreeQuarterWidth, sys->scaler());
}

// Words are replaced by the number they were read as, such as "true" by "1" and "sideways" by "0".
// Numeric text is left as it stands even when it is not a usable orientation: "7" gives portrait
// but stays "7" in the configuration.
TEST_F(ScreenGeometryTest, StoredOrientationTextIsRewrittenAsNumber) {
	const struct {
		const char *stored;
		int orientation;
		const char *rewritten;
	} cases[] = {
	    {"true", 1, "1"}, {"false", 0, "0"}, {"2", 2, "2"}, {"", 0, ""}, {"sideways", 0, "0"}, {"7", 0, "7"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.stored);
		setModeWithStoredOrientation(c.stored);
		EXPECT_EQ(c.orientation, sys->orientation());
		EXPECT_STREQ(c.rewritten, Common::ConfigManager::instance().get("landscape").c_str());
		stopDevice();
	}
}

// The stored orientation is read as the configuration reads integers and
// truth values: "0x2" is 2, and a word that is neither says so (the
// orientation is then portrait, written back as 0).
TEST_F(ScreenGeometryTest, StoredOrientationReadAsConfigurationValues) {
	const struct {
		const char *stored;
		int orientation;
		// A regular expression, hence the escaped parentheses; the [^)]* passes over whatever
		// follows the key name inside them. A null message means the log is not checked, not that
		// it must be empty.
		const char *message;
	} cases[] = {
	    {"0x2", 2, nullptr},
	    {"01", 1, nullptr},
	    {"sideways", 0, "ConfigManager::getBool\\(landscape,[^)]*\\): 'sideways' is not a valid bool"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.stored);
		const std::string log = setModeWithStoredOrientation(c.stored);
		EXPECT_EQ(c.orientation, sys->orientation());
		if (c.message) {
			EXPECT_TRUE(testing::internal::RE::PartialMatch(log, testing::internal::RE(c.message))) << log;
		}
		stopDevice();
	}
}

// Turning goes 0, 1, 2 and then back to 1, so portrait is left on the first turn and not reached
// again by these steps.
TEST_F(ScreenGeometryTest, RotateStoresTheOrientation) {
	startDevice(240, 320);
	startGame(320, 200, 0);
	sys->rotateScreen();
	EXPECT_EQ(1, sys->orientation());
	EXPECT_EQ(1, Common::ConfigManager::instance().getInt("landscape"));
	EXPECT_EQ(320, sys->logical()->w);
	sys->rotateScreen();
	EXPECT_EQ(2, sys->orientation());
	sys->rotateScreen();
	EXPECT_EQ(1, sys->orientation());
}

TEST_F(ScreenGeometryTest, GraphicsModeTables) {
	startDevice(240, 320);
	const OSystem::GraphicsMode *modes = sys->getSupportedGraphicsModes();
	EXPECT_STREQ("1x", modes[0].name);
	EXPECT_EQ(nullptr, modes[1].name);
	EXPECT_EQ(0, sys->getDefaultGraphicsMode());
	delete sys;
	sys = nullptr;
	startDevice(480, 640);
	modes = sys->getSupportedGraphicsModes();
	int count = 0;
	// The table ends with an entry whose name is null, and the count relies on it.
	while (modes[count].name)
		count++;
	EXPECT_EQ(9, count);
	EXPECT_STREQ("dotmatrix", modes[8].name);
	// Ids are not positions in the table: the ninth entry, at index 8, has id 11.
	EXPECT_EQ(11, modes[8].id);
	// A 2x picture that fits neither side of a VGA screen falls back to 1x.
	startGame(640, 480, 1, "monkey", 1);
	// Doubled, the game would need 1280x960, while the turned screen offers 640x480.
	EXPECT_EQ(1, sys->xMul());
}

TEST_F(ScreenGeometryTest, WideGameOnSmartphoneIsFatal) {
	// The statement runs in a child process, so the exit does not end the test run and sys in this
	// process is left untouched.
	EXPECT_EXIT(
	    {
		    startDevice(176, 220, "SmartPhone");
		    startGame(640, 480, 1);
	    },
	    ::testing::ExitedWithCode(1), "Game resolution not supported on Smartphone");
}

// Mode and size are both set inside the transaction, and the results are read only after it has
// ended.
TEST_F(ScreenGeometryTest, ModeAndSizeInOneTransaction) {
	startDevice(240, 320);
	Common::ConfigManager::instance().set("gameid", "monkey");
	for (int round = 0; round < 2; ++round) {
		// A second game of another size replaces the first in place.
		const int w = round ? 640 : 320, h = round ? 480 : 200;
		sys->beginGFXTransaction();
		sys->setGraphicsMode(0);
		sys->initSize(w, h);
		sys->endGFXTransaction();
		drainEvents();
		EXPECT_EQ(round ? scaleHalf : scaleThreeQuarterWidth, sys->scaler());
		ASSERT_TRUE(sys->logical());
		// Half of 640 is 320, and three quarters of 320 is 240. Both rounds end up 240 rows high,
		// so the width is what shows that the surface was replaced.
		EXPECT_EQ(round ? 320 : 240, sys->logical()->w);
		EXPECT_EQ(240, sys->logical()->h);
		paintMarker(w / 2, 40);
	}
}

TEST_F(ScreenGeometryTest, ToolbarCyclesThroughItsPanels) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	ASSERT_STREQ("MainPanel", sys->activePanel().c_str());
	ASSERT_TRUE(sys->toolbarShown());

	// Hide Toolbar: main panel, keyboard, hidden, main panel again; the
	// picture stretches only while the toolbar is hidden.
	const struct {
		// The active panel keeps its name while the toolbar is hidden, so the second step still
		// reports the keyboard and only the shown flag tells the two states apart.
		const char *panel;
		bool shown;
		ScalerFunction scaler;
	} hideSteps[] = {
	    {"Keyboard", true, scaleNormal1x},
	    {"Keyboard", false, scaleStretch5To6},
	    {"MainPanel", true, scaleNormal1x},
	};
	for (const auto &s : hideSteps) {
		sys->swapPanelVisibility();
		EXPECT_STREQ(s.panel, sys->activePanel().c_str());
		EXPECT_EQ(s.shown, sys->toolbarShown());
		EXPECT_EQ(s.shown, sys->panelShown());
		EXPECT_EQ(s.scaler, sys->scaler());
	}

	// Show Keyboard: between the two panels, and from a hidden toolbar to a
	// shown keyboard without the stretch.
	sys->swapPanel();
	EXPECT_STREQ("Keyboard", sys->activePanel().c_str());
	sys->swapPanel();
	EXPECT_STREQ("MainPanel", sys->activePanel().c_str());
	sys->swapPanelVisibility();
	sys->swapPanelVisibility();
	ASSERT_EQ(scaleStretch5To6, sys->scaler());
	// The keyboard is already the active panel here, but hidden. The call must reveal it and not
	// move on to the main panel, as it would with the toolbar in view.
	sys->swapPanel();
	EXPECT_STREQ("Keyboard", sys->activePanel().c_str());
	EXPECT_TRUE(sys->toolbarShown());
	EXPECT_TRUE(sys->panelShown());
	EXPECT_EQ(scaleNormal1x, sys->scaler());

	// The smartphone Keyboard action: the keyboard, shown and hidden in turn.
	sys->swapPanel();
	ASSERT_STREQ("MainPanel", sys->activePanel().c_str());
	// Starting from a visible main panel, the first call makes the keyboard active and hides the
	// toolbar; it takes the second call to show it.
	sys->swapKeyboardPanel();
	EXPECT_STREQ("Keyboard", sys->activePanel().c_str());
	EXPECT_FALSE(sys->toolbarShown());
	sys->swapKeyboardPanel();
	EXPECT_STREQ("Keyboard", sys->activePanel().c_str());
	EXPECT_TRUE(sys->toolbarShown());
}

TEST_F(ScreenGeometryTest, ToolbarStaysWhileAZoomIsOn) {
	startDevice(240, 320);
	startGame(640, 480, 1);
	sys->swapZoomUp();
	ASSERT_FALSE(sys->toolbarShown());
	// Ignored during a zoom. The main panel expected at the end also proves that the call did not
	// quietly advance the panel cycle.
	sys->swapPanelVisibility();
	EXPECT_FALSE(sys->toolbarShown());
	EXPECT_EQ(scaleHalfWidth, sys->scaler());
	// Leaving the zoom brings back the toolbar as it was.
	sys->swapZoomUp();
	EXPECT_TRUE(sys->toolbarShown());
	EXPECT_STREQ("MainPanel", sys->activePanel().c_str());
}

// The first game screen with a game id settles the movie redraw rate once,
// in the file as well; a rate the user stored stays.
TEST_F(ScreenGeometryTest, FirstGameScreenStoresTheMovieRedrawRate) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	const struct {
		const char *stored;
		int expected;
	} cases[] = {{nullptr, 30}, {"12", 12}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.stored ? c.stored : "none");
		conf.loadConfigFile((dir + "/zivezez.ini").c_str());
		// The shared manager may still hold a rate from earlier, which would make the first case
		// look like a stored one.
		conf.removeKey("Smush_force_redraw", Common::ConfigManager::kApplicationDomain);
		if (c.stored)
			conf.set("Smush_force_redraw", c.stored);
		startDevice(240, 320);
		sys->initSize(320, 200);  // no game yet: nothing settled
		EXPECT_EQ(c.stored != nullptr, conf.hasKey("Smush_force_redraw"));
		startGame(320, 200, 0, "dig");
		EXPECT_EQ(c.expected, conf.getInt("Smush_force_redraw"));
		// The test makes no call to write the file, so finding the rate in it shows that it was
		// saved along the way and not just set in memory.
		std::ifstream in(dir + "/zivezez.ini");
		const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		EXPECT_NE(std::string::npos, text.find("Smush_force_redraw=" + std::to_string(c.expected))) << text;
		delete sys;
		sys = nullptr;
		// The next case calls initSize before any game is chosen, so this case's game id must not
		// linger.
		conf.set("gameid", "");
	}
}

// Where no handheld scaler is chosen the mode's own scaler runs at its
// factor; a Pocket PC screen without VGA keeps "1x" when turned.
TEST_F(ScreenGeometryTest, ModesWithoutAHandheldScaler) {
	const struct {
		const char *name;
		int deviceW, deviceH, orientation, mode;
		// The mode that ends up active, which can differ from the one asked for: the turned Pocket
		// PC asks for mode 1 but reports 0 with factor 1. At factor 2 the 320x240 area, toolbar
		// rows included, becomes 640x480.
		int expectedMode, factor;
		ScalerFunction scaler;
		int outW, outH;
	} cases[] = {
	    {"vga 2x", 480, 640, 0, 1, 1, 2, scaleNormal2x, 640, 480},
	    {"vga 2xsai", 480, 640, 1, 3, 3, 2, scale2xSaI, 640, 480},
	    {"vga advmame2x", 480, 640, 2, 6, 6, 2, scaleAdvMame2x, 640, 480},
	    {"vga 1x", 480, 640, 0, 0, 0, 1, scaleNormal1x, 320, 240},
	    {"pocket pc 2x turned", 240, 320, 1, 1, 0, 1, scaleNormal1x, 320, 240},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		startDevice(c.deviceW, c.deviceH);
		startGame(320, 200, c.orientation, "monkey", c.mode);
		EXPECT_EQ(c.expectedMode, sys->getGraphicsMode());
		EXPECT_EQ(c.factor, sys->xMul());
		EXPECT_EQ(c.factor, sys->yMul());
		EXPECT_EQ(1, sys->xDiv());
		EXPECT_EQ(c.scaler, sys->scaler());
		ASSERT_TRUE(sys->logical());
		EXPECT_EQ(c.outW, sys->logical()->w);
		EXPECT_EQ(c.outH, sys->logical()->h);
		delete sys;
		sys = nullptr;
	}
}

// Mode 12 lies just past 11, the id of the last entry in the VGA mode table.
TEST_F(ScreenGeometryTest, UnknownModeIsFatal) {
	EXPECT_EXIT(
	    {
		    startDevice(480, 640);
		    startGame(320, 200, 0, "monkey", 12);
	    },
	    ::testing::ExitedWithCode(1), "unknown gfx mode 12");
}

// A smartphone starts turned and stores that at once; any small screen
// leaves out the 40 rows a game keeps for a toolbar.
TEST_F(ScreenGeometryTest, SmallScreensDropTheToolbarRows) {
	const struct {
		const char *name;
		int deviceW, deviceH;
		const char *platform;
		int gameH;
		// Depends on the platform, whereas the dropped rows depend on the screen: the narrow
		// Pocket PC loses 40 rows yet stores nothing. A game that already has 200 rows keeps them
		// all.
		bool storesLandscape;
		int expectedH;
	} cases[] = {
	    {"smartphone", 176, 220, "SmartPhone", 240, true, 200},
	    {"narrow pocket pc", 176, 220, "PocketPC", 240, false, 200},
	    {"pocket pc", 240, 320, "PocketPC", 240, false, 240},
	    {"smartphone 200 rows", 176, 220, "SmartPhone", 200, true, 200},
	};
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		conf.loadConfigFile((dir + "/zivezez.ini").c_str());
		conf.removeKey("landscape", Common::ConfigManager::kApplicationDomain);
		// Written out before the device starts, so a landscape=1 saved by the previous case cannot
		// satisfy the file check below.
		conf.writeConfigFile();
		startDevice(c.deviceW, c.deviceH, c.platform);
		conf.set("gameid", "monkey");
		sys->setGraphicsMode(0);
		sys->initSize(320, c.gameH);
		EXPECT_EQ(c.expectedH, sys->gameHeight());
		EXPECT_EQ(c.storesLandscape, conf.hasKey("landscape"));
		std::ifstream in(dir + "/zivezez.ini");
		const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		EXPECT_EQ(c.storesLandscape, text.find("landscape=1") != std::string::npos) << text;
		if (c.storesLandscape) {
			EXPECT_EQ(1, sys->orientation());
		}
		delete sys;
		sys = nullptr;
	}
}
