/*
 * Exercises OSystem's base bodies and the headless TestSystem built on it. A call written as
 * sys.OSystem::name() skips the override in TestSystem and runs the base body, while plain calls
 * go through the virtual one. The event manager factory, the timed message runner and the
 * recording variables here are globals shared by the tests of a process. A test therefore puts
 * them into a known state itself, or does its work in a child process where changes can't leak
 * out.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "backends/events/default/default_events.h"
#include "common/events.h"
#include "common/system.h"
#include "graphics/surface.h"
#include "test/support/test_system.h"

namespace {


// Names match as a whole and without regard to case: "dEfAuLt" finds mode 0, while "normalx" and
// the digit string "1" find nothing. A null name is refused like an unknown one.
TEST(OSystemTest, GraphicsModeByName) {
	struct Case {
		const char *name;
		bool result;
		int modeAfter;
	} cases[] = {
		{"normal", true, 0}, {"NORMAL", true, 0}, {"Default", true, 0}, {"dEfAuLt", true, 0},
		{"2X", true, 1}, {"3x", true, 2}, {"bogus", false, 2}, {"", false, 2}, {"1", false, 2},
		{"normalx", false, 2}, {nullptr, false, 2},
	};
	TestSystem sys;
	OSystem &os = sys;
	for (const Case &c : cases) {
		// Starting from mode 2 shows that a refused name leaves the mode alone; from 0, a wrong
		// fallback to the default would go unnoticed.
		ASSERT_TRUE(os.setGraphicsMode(2));
		EXPECT_EQ(c.result, os.setGraphicsMode(c.name)) << (c.name ? c.name : "(null)");
		EXPECT_EQ(c.modeAfter, os.getGraphicsMode()) << (c.name ? c.name : "(null)");
	}
}

// Packing drops the low bits: 0x12, 0x34, 0x56 become 2, 13 and 10, and 2 << 11 | 13 << 5 | 10 is
// 0x11AA. Unpacking shifts back without refilling those bits, so white returns as F8 FC F8 and not
// as 255 three times.
TEST(OSystemTest, Colors565) {
	struct Case {
		uint8 r, g, b;
		uint16 packed;
		uint8 r2, g2, b2;  // what unpacking the packed colour gives
	} cases[] = {
		{255, 255, 255, 0xFFFF, 0xF8, 0xFC, 0xF8},
		{255, 0, 0, 0xF800, 0xF8, 0, 0},
		{0, 255, 0, 0x07E0, 0, 0xFC, 0},
		{0, 0, 255, 0x001F, 0, 0, 0xF8},
		{0x12, 0x34, 0x56, 0x11AA, 0x10, 0x34, 0x50},
		{0, 0, 0, 0x0000, 0, 0, 0},
	};
	TestSystem sys;
	for (const Case &c : cases) {
		OverlayColor color = sys.RGBToColor(c.r, c.g, c.b);
		EXPECT_EQ(c.packed, (uint16)color);
		uint8 r, g, b, a = 0;
		sys.colorToRGB(color, r, g, b);
		EXPECT_EQ(c.r2, r);
		EXPECT_EQ(c.g2, g);
		EXPECT_EQ(c.b2, b);

		// The 16 bits have no room for alpha, so packing ignores it and unpacking reports 255.
		for (int alpha : {0, 128, 255})
			EXPECT_EQ(color, sys.ARGBToColor((uint8)alpha, c.r, c.g, c.b));
		sys.colorToARGB(color, a, r, g, b);
		EXPECT_EQ(255, a);
		EXPECT_EQ(c.g2, g);
	}
}

int s_factoryCalls = 0;

// A type of its own, so that a dynamic_cast can tell the factory's manager from the default one.
class NullEventManager : public Common::EventManager {
public:
	bool pollEvent(Common::Event &) override { return false; }
	Common::Point getMousePos() const override { return Common::Point(); }
	int getButtonState() const override { return 0; }
	int getModifierState() const override { return 0; }
	bool shouldQuit() const override { return false; }
};

Common::EventManager *makeNullEventManager(OSystem *) {
	s_factoryCalls++;
	return new NullEventManager();
}

// The manager is kept once made, so the factory is cleared before the first request and a second
// request must return the same pointer.
TEST(OSystemTest, OneDefaultEventManagerForTheWholeRun) {
	g_eventManagerFactory = nullptr;
	TestSystem sys;
	Common::EventManager *first = sys.OSystem::getEventManager();
	EXPECT_NE(nullptr, dynamic_cast<DefaultEventManager *>(first));
	EXPECT_EQ(first, sys.OSystem::getEventManager());

	// It passes the system's events on.
	sys.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	Common::Event event;
	EXPECT_TRUE(first->pollEvent(event));
	EXPECT_TRUE(first->shouldQuit());
}

TEST(OSystemDeathTest, FactoryReplacesTheDefaultEventManager) {
	// In a fresh process of its own, whatever ran before in this one: the
	// manager is made once per run.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The inner block destroys the first system before the second one asks, so a count of 1 shows
	// that the manager outlives the system it was made for. The child can report only through its
	// exit code (2 when the pointers or the type are wrong) and stderr.
	EXPECT_EXIT(
		{
			g_eventManagerFactory = makeNullEventManager;
			bool same;
			{
				TestSystem sys;
				Common::EventManager *first = sys.OSystem::getEventManager();
				same = first == sys.OSystem::getEventManager() &&
				       dynamic_cast<NullEventManager *>(first) != nullptr;
			}
			TestSystem other;
			other.OSystem::getEventManager();
			fprintf(stderr, "factory calls %d\n", s_factoryCalls);
			exit(same ? 0 : 2);
		},
		::testing::ExitedWithCode(0), "^factory calls 1\n$");
}

// Messages as "text/duration", in the order the runner got them.
std::vector<std::string> s_timedMessages;

void recordTimedMessage(const char *msg, uint32 duration) {
	s_timedMessages.push_back(std::string(msg) + "/" + std::to_string(duration));
}

TEST(OSystemTest, MessageOnOSDRunsATimedMessage) {
	s_timedMessages.clear();
	TestSystem sys;
	// With no runner set the message is dropped, not queued: it must not turn up once a runner is
	// there.
	sys.OSystem::displayMessageOnOSD("ignored while nothing can show it");
	g_timedMessageRunner = recordTimedMessage;
	sys.OSystem::displayMessageOnOSD("Saved");
	g_timedMessageRunner = nullptr;
	std::vector<std::string> expected = {"Saved/1500"};
	EXPECT_EQ(expected, s_timedMessages);
}

// The overlay is set to 640 x 400, yet the base bodies answer with the screen's 320 x 200. Base
// coordinates map one to one, without clamping, so -3 stays -3.
TEST(OSystemTest, BaseBodies) {
	TestSystem sys(320, 200);
	sys.setOverlaySize(640, 400);
	OSystem &os = sys;
	EXPECT_EQ(0, os.OSystem::getScreenChangeCount());
	EXPECT_EQ(320, os.OSystem::getOverlayWidth());
	EXPECT_EQ(200, os.OSystem::getOverlayHeight());
	EXPECT_EQ(17, os.OSystem::screenToOverlayX(17));
	EXPECT_EQ(-3, os.OSystem::overlayToScreenY(-3));
	EXPECT_FALSE(os.OSystem::hasFeature(OSystem::kFeatureFullScreen));
	EXPECT_FALSE(os.OSystem::getFeatureState(OSystem::kFeatureFullScreen));
	EXPECT_FALSE(os.OSystem::openCD(0));
	EXPECT_FALSE(os.OSystem::isCDPlaying());
}

TEST(TestSystemTest, IsTheSystemWhileItLives) {
	OSystem *before = g_system;
	{
		TestSystem sys;
		EXPECT_EQ(&sys, g_system);
	}
	EXPECT_EQ(before, g_system);
}

// The 99s are padding between rows. Were the width taken for the pitch, the second row would start
// at a 99 and pixel (7, 3) would read 5 instead of 6.
TEST(TestSystemTest, ScreenCopiesHonourThePitch) {
	TestSystem sys(8, 4);
	const byte block[] = {1, 2, 3, 99, 4, 5, 6, 99};  // pitch 4, width 3
	sys.copyRectToScreen(block, 4, 5, 2, 3, 2);
	EXPECT_EQ(1, sys.screenPixel(5, 2));
	EXPECT_EQ(3, sys.screenPixel(7, 2));
	EXPECT_EQ(6, sys.screenPixel(7, 3));
	EXPECT_EQ(0, sys.screenPixel(4, 2));

	Graphics::Surface grabbed;
	ASSERT_TRUE(sys.grabScreen(&grabbed));
	EXPECT_EQ(8, grabbed.w);
	EXPECT_EQ(4, grabbed.h);
	EXPECT_EQ(5, *static_cast<const byte *>(grabbed.getBasePtr(6, 3)));
	// The caller releases the grabbed pixels before the surface is used for another grab.
	grabbed.free();
	ASSERT_TRUE(sys.grabRawScreen(&grabbed));
	EXPECT_EQ(1, *static_cast<const byte *>(grabbed.getBasePtr(5, 2)));
	grabbed.free();

	sys.clearScreen();
	EXPECT_EQ(0, sys.screenPixel(5, 2));
}

// The source holds the full 2 x 2 block, so only the target is at fault: 7 + 2 passes the width of
// 8, and -1 lies left of it.
TEST(TestSystemDeathTest, ScreenCopyOutsideTheScreenIsFatal) {
	const byte block[4] = {0};
	EXPECT_EXIT(
		{
			TestSystem sys(8, 4);
			sys.copyRectToScreen(block, 2, 7, 0, 2, 2);
		},
		::testing::ExitedWithCode(1), "Assertion failed");
	EXPECT_EXIT(
		{
			TestSystem sys(8, 4);
			sys.copyRectToScreen(block, 2, -1, 0, 2, 2);
		},
		::testing::ExitedWithCode(1), "Assertion failed");
}

TEST(TestSystemTest, PaletteAndOverlay) {
	TestSystem sys(4, 2);
	// Four bytes a colour; the fourth, 7 here, is not kept and reads back as 255.
	const byte colors[] = {255, 0, 0, 7, 0, 0, 255, 7};
	sys.setPalette(colors, 1, 2);
	byte grabbed[8];
	sys.grabPalette(grabbed, 1, 2);
	const byte expected[] = {255, 0, 0, 255, 0, 0, 255, 255};
	EXPECT_EQ(0, memcmp(expected, grabbed, 8));

	const byte pixels[] = {1, 2, 0, 0, 0, 0, 0, 2};
	sys.copyRectToScreen(pixels, 4, 0, 0, 4, 2);
	// Showing the overlay fills it with the screen converted through the palette: index 1 gives
	// 0xF800 and index 2 gives 0x001F.
	sys.showOverlay();
	EXPECT_TRUE(sys.overlayVisible());
	EXPECT_EQ(0xF800, (uint16)sys.overlayPixel(0, 0));
	EXPECT_EQ(0x001F, (uint16)sys.overlayPixel(1, 0));
	EXPECT_EQ(0x001F, (uint16)sys.overlayPixel(3, 1));

	// Clipped on the left and the bottom.
	const OverlayColor patch[] = {1, 2, 3, 4, 5, 6};
	// Unlike a screen copy, an overlay copy is clipped. Column 0 (1 and 4) falls off the left and
	// row 1 below the bottom, which leaves 2 and 3 at the start of the last row. Overlay pitches
	// count pixels, not bytes.
	sys.copyRectToOverlay(patch, 3, -1, 1, 3, 2);
	std::vector<OverlayColor> all(8);
	sys.grabOverlay(all.data(), 4);
	std::vector<OverlayColor> expectedOverlay = {(OverlayColor)0xF800, 0x001F, 0, 0, 2, 3, 0, 0x001F};
	EXPECT_EQ(expectedOverlay, all);
	sys.hideOverlay();
	EXPECT_FALSE(sys.overlayVisible());
}

TEST(TestSystemTest, EventsInOrderAndScreenChanges) {
	TestSystem sys;
	sys.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13, Common::KBD_SHIFT));
	sys.pushEvent(TestSystem::simpleEvent(Common::kEventScreenChanged));
	sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 12, -3));

	Common::Event event;
	ASSERT_TRUE(sys.pollEvent(event));
	EXPECT_EQ(Common::kEventKeyDown, event.type);
	EXPECT_EQ(Common::KEYCODE_RETURN, event.kbd.keycode);
	EXPECT_EQ(13, event.kbd.ascii);
	EXPECT_EQ(Common::KBD_SHIFT, event.kbd.flags);
	// The count rises when the screen change is polled, not when it is pushed.
	EXPECT_EQ(0, sys.getScreenChangeCount());
	ASSERT_TRUE(sys.pollEvent(event));
	EXPECT_EQ(1, sys.getScreenChangeCount());
	ASSERT_TRUE(sys.pollEvent(event));
	EXPECT_EQ(Common::Point(12, -3), event.mouse);
	EXPECT_EQ(13, event.kbd.ascii);  // unused fields keep what the record held
	EXPECT_FALSE(sys.pollEvent(event));
}

TEST(TestSystemTest, CursorAndModes) {
	TestSystem sys;
	// The return value is the previous visibility, so the cursor starts hidden.
	EXPECT_FALSE(sys.showMouse(true));
	EXPECT_TRUE(sys.showMouse(false));
	const byte image[] = {1, 2, 3, 4, 5, 6};
	sys.setMouseCursor(image, 3, 2, 1, 1, 6, 2);
	EXPECT_EQ(3u, sys.cursor().w);
	EXPECT_EQ(6, sys.cursor().image[5]);
	EXPECT_EQ(2, sys.cursor().targetScale);
	EXPECT_FALSE(sys.setGraphicsMode(7));
	EXPECT_EQ(0, sys.getGraphicsMode());
}

} // End of anonymous namespace
