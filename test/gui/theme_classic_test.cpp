#include "gui/ThemeClassic.h"

#include "common/config-file.h"
#include "common/stream.h"
#include "test/support/canvas.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using GUI::Theme;
using GUI::ThemeClassic;

class TestTheme : public ThemeClassic {
public:
	TestTheme(OSystem *system, const Common::String &style = "classic (builtin)", const Common::ConfigFile *cfg = 0)
		: ThemeClassic(system, style, cfg) {}
	int var(const char *name) const { return _evaluator->getVar(name); }
};

// Overlay colours carry no alpha channel on this system.
class OpaqueSystem : public TestSystem {
public:
	OpaqueSystem(int w, int h) : TestSystem(w, h) {}
	bool hasFeature(Feature f) override { return f == (Feature)Theme::kFeatureOverlaySupportsAlpha ? false : TestSystem::hasFeature(f); }
};

Common::ConfigFile parseConfig(const std::string &text) {
	Common::ConfigFile config;
	Common::MemoryReadStream stream(reinterpret_cast<const byte *>(text.data()), text.size());
	EXPECT_TRUE(config.loadFromStream(stream));
	return config;
}

uint16 rgb(TestSystem &sys, int r, int g, int b) {
	return (uint16)sys.RGBToColor(r, g, b);
}

uint16 at(TestSystem &sys, int x, int y) {
	return (uint16)sys.overlayPixel(x, y);
}

TEST(ThemeClassic, NothingBeforeInit) {
	TestSystem sys(320, 200);
	{
		TestTheme theme(&sys);
		EXPECT_EQ(theme.getFontHeight(), 0);
		EXPECT_EQ(theme.getStringWidth("abc"), 0);
		EXPECT_EQ(theme.getCharWidth('a'), 0);
		sys.showOverlay();
		sys.hideOverlay();
		const uint16 before = at(sys, 12, 12);
		theme.drawDialogBackground(Common::Rect(10, 10, 100, 100), Theme::kHintFirstDraw, Theme::kStateEnabled);
		theme.drawButton(Common::Rect(10, 10, 80, 30), "OK", Theme::kStateEnabled, 0);
		EXPECT_EQ(at(sys, 12, 12), before);
		EXPECT_EQ(theme.getThemeName(), "classic (builtin)");
		EXPECT_EQ(theme.getSpacing(), 2);
		EXPECT_EQ(theme.getPadding(), 3);
		EXPECT_FALSE(theme.ownCursor());
		EXPECT_FALSE(theme.hasImages());
	}
	// Made and deleted without being enabled: no overlay shown.
	EXPECT_FALSE(sys.overlayVisible());
}

// Marking a rectangle for the overlay always answers true, also while the
// theme has no drawing surface yet or any more (it then copies nothing).
TEST(ThemeClassic, DirtyRectanglesAreAlwaysTaken) {
	TestSystem sys(320, 200);
	TestTheme theme(&sys);
	const uint16 before = at(sys, 12, 12);
	EXPECT_TRUE(theme.addDirtyRect(Common::Rect(10, 10, 20, 20)));
	EXPECT_EQ(at(sys, 12, 12), before);
	theme.init();
	EXPECT_TRUE(theme.addDirtyRect(Common::Rect(10, 10, 20, 20), true));
	theme.deinit();
	EXPECT_TRUE(theme.addDirtyRect(Common::Rect(10, 10, 20, 20)));
}

TEST(ThemeClassic, FontFollowsTheOverlaySize) {
	struct Case { int w, h, fontHeight; };
	const Case cases[] = {{320, 200, 12}, {640, 480, 14}, {400, 299, 12}, {399, 300, 12}, {400, 300, 14}};
	for (const Case &c : cases) {
		TestSystem sys(c.w, c.h);
		TestTheme theme(&sys);
		theme.init();
		EXPECT_EQ(theme.getFontHeight(), c.fontHeight) << c.w << "x" << c.h;
	}
}

TEST(ThemeClassic, EnableShowsTheOverlayAndDisableHidesIt) {
	TestSystem sys(320, 200);
	TestTheme theme(&sys);
	theme.enable();
	EXPECT_TRUE(sys.overlayVisible());
	theme.refresh();
	EXPECT_TRUE(sys.overlayVisible());
	theme.disable();
	EXPECT_FALSE(sys.overlayVisible());
	theme.deinit();
	EXPECT_EQ(theme.getFontHeight(), 0);
}

TEST(ThemeClassic, DialogBackgroundAndTheSavedBackgroundRule) {
	TestSystem sys(320, 200);
	TestTheme theme(&sys);
	theme.enable();
	theme.updateScreen();
	const uint16 light = rgb(sys, 104, 104, 104), dark = rgb(sys, 64, 64, 64), black = rgb(sys, 0, 0, 0);
	const Common::Rect r(10, 10, 60, 40);

	// Outside a full redraw, kHintSaveBackground alone only restores.
	theme.drawDialogBackground(r, Theme::kHintSaveBackground, Theme::kStateEnabled);
	EXPECT_EQ(at(sys, 11, 10), black);

	theme.drawDialogBackground(r, Theme::kHintFirstDraw, Theme::kStateEnabled);
	EXPECT_EQ(at(sys, 11, 10), light);     // top row, corner cut
	EXPECT_EQ(at(sys, 10, 10), black);
	EXPECT_EQ(at(sys, 10, 11), light);
	EXPECT_EQ(at(sys, 59, 20), dark);      // right column
	EXPECT_EQ(at(sys, 30, 39), dark);      // bottom row
	EXPECT_EQ(at(sys, 30, 25), black);     // inside

	// During a full redraw the rule does not apply.
	theme.closeAllDialogs();
	theme.drawDialogBackground(Common::Rect(100, 10, 150, 40), Theme::kHintSaveBackground, Theme::kStateEnabled);
	EXPECT_EQ(at(sys, 101, 10), light);
}

TEST(ThemeClassic, WidgetsDrawTheirShapes) {
	TestSystem sys(320, 200);
	TestTheme theme(&sys);
	theme.enable();
	const uint16 light = rgb(sys, 104, 104, 104), dark = rgb(sys, 64, 64, 64), black = rgb(sys, 0, 0, 0);
	const uint16 text = rgb(sys, 32, 160, 32), hi = rgb(sys, 0, 255, 0);

	// A slider wider than its box stops 2 pixels inside the right edge.
	theme.drawSlider(Common::Rect(10, 10, 60, 22), 500, Theme::kStateEnabled);
	EXPECT_EQ(at(sys, 12, 15), text);
	EXPECT_EQ(at(sys, 57, 15), text);
	EXPECT_EQ(at(sys, 58, 15), dark);
	theme.drawSlider(Common::Rect(10, 30, 60, 42), 5, Theme::kStateHighlighted);
	EXPECT_EQ(at(sys, 16, 35), hi);
	EXPECT_EQ(at(sys, 17, 35), black);

	// Scroll bar 16 wide: arrow boxes 17 high, arrows of half width 6.
	const Common::Rect sb(100, 10, 116, 110);
	theme.drawScrollbar(sb, 30, 20, Theme::kScrollPartUpArrow, Theme::kStateHighlighted);
	EXPECT_EQ(at(sys, 105, 10 + 16), dark);     // the up box's last row
	EXPECT_EQ(at(sys, 108, 10 + 5), hi);        // apex of the highlighted up arrow
	EXPECT_EQ(at(sys, 102, 10 + 11), hi);
	EXPECT_EQ(at(sys, 114, 10 + 11), hi);
	EXPECT_EQ(at(sys, 108, 10 + 12), black);
	EXPECT_EQ(at(sys, 105, 10 + 30 + 5), text);  // the slider
	EXPECT_EQ(at(sys, 105, 110 - 17), light);   // the down box's top row
	theme.drawScrollbar(sb, 30, 20, Theme::kScrollPartAllVisible, Theme::kStateHighlighted);
	EXPECT_EQ(at(sys, 108, 10 + 5), light);     // arrows in the frame colour
	EXPECT_EQ(at(sys, 105, 10 + 30 + 5), black); // no slider

	// Caret and its erasing.
	theme.drawCaret(Common::Rect(200, 10, 202, 30), false, Theme::kStateEnabled);
	EXPECT_EQ(at(sys, 200, 28), text);
	EXPECT_EQ(at(sys, 200, 29), black);
	theme.drawCaret(Common::Rect(200, 10, 202, 30), true, Theme::kStateEnabled);
	EXPECT_EQ(at(sys, 200, 28), black);

	// Separator through the middle.
	theme.drawLineSeparator(Common::Rect(210, 50, 250, 60), Theme::kStateEnabled);
	EXPECT_EQ(at(sys, 220, 55), dark);
	EXPECT_EQ(at(sys, 220, 56), light);

	// Inverted text fills its rectangle with the state's colour.
	theme.drawText(Common::Rect(10, 100, 60, 112), "", Theme::kStateHighlighted, Theme::kTextAlignLeft, true, 0, false, Theme::kFontStyleBold);
	EXPECT_EQ(at(sys, 30, 105), hi);

	// A button draws its label in the state's colour inside the bevel.
	theme.drawButton(Common::Rect(10, 150, 90, 166), "WWWW", Theme::kStateDisabled, 0);
	int labelPixels = 0;
	for (int y = 152; y < 164; ++y)
		for (int x = 12; x < 88; ++x)
			labelPixels += at(sys, x, y) == light;
	EXPECT_GT(labelPixels, 10);
	EXPECT_EQ(at(sys, 89, 158), dark);
}

TEST(ThemeClassic, CheckboxCross) {
	// The big font (14 high) lets the box follow the rectangle's height.
	struct Case { int height; bool thick; };
	const Case cases[] = {{13, true}, {12, false}};
	for (const Case &c : cases) {
		TestSystem sys(640, 480);
		TestTheme theme(&sys);
		theme.enable();
		const uint16 text = rgb(sys, 32, 160, 32);
		theme.drawCheckbox(Common::Rect(10, 10, 200, 10 + c.height), "", true, Theme::kStateEnabled);
		EXPECT_EQ(at(sys, 13, 13), text) << c.height;
		EXPECT_EQ(at(sys, 14, 13) == text, c.thick) << c.height;
	}
	TestSystem sys(640, 480);
	TestTheme theme(&sys);
	theme.enable();
	theme.drawCheckbox(Common::Rect(10, 10, 200, 24), "", false, Theme::kStateEnabled);
	EXPECT_NE(at(sys, 13, 13), rgb(sys, 32, 160, 32));
}

TEST(ThemeClassic, TabsAndPopUp) {
	TestSystem sys(320, 200);
	TestTheme theme(&sys);
	theme.enable();
	const uint16 light = rgb(sys, 104, 104, 104), dark = rgb(sys, 64, 64, 64), text = rgb(sys, 32, 160, 32);
	Common::Array<Common::String> tabs;
	tabs.push_back("One");
	tabs.push_back("Two");
	theme.drawTab(Common::Rect(10, 10, 210, 110), 16, 50, tabs, 1, 0, 2, Theme::kStateEnabled);
	EXPECT_EQ(at(sys, 12, 12), light);        // the inactive tab's frame starts 2 lower
	EXPECT_EQ(at(sys, 61, 10), light);        // the active tab reaches the top
	EXPECT_EQ(at(sys, 30, 26), light);        // the page's top line left of the active tab
	EXPECT_EQ(at(sys, 80, 26), 0);            // open under the active tab
	EXPECT_EQ(at(sys, 150, 109), dark);       // the page's bottom

	theme.drawPopUpWidget(Common::Rect(10, 150, 110, 166), "", 0, Theme::kStateEnabled, Theme::kTextAlignLeft);
	const int x = 110 - 16 / 2 + 1;
	EXPECT_EQ(at(sys, x, 154), text);         // tips of the double arrow
	EXPECT_EQ(at(sys, x, 162), text);
	EXPECT_EQ(at(sys, x + 1, 155), text);
	EXPECT_EQ(at(sys, x + 1, 154), 0);
}

TEST(ThemeClassicDeathTest, Assertions) {
	EXPECT_DEATH({
		TestSystem sys(320, 200);
		TestTheme theme(&sys);
		theme.enable();
		Common::Array<Common::String> tabs;
		tabs.push_back("One");
		theme.drawTab(Common::Rect(0, 0, 100, 100), 16, 50, tabs, 1, 0, 2, Theme::kStateEnabled);
	}, "idx >= 0 && idx < _size");
	EXPECT_DEATH({
		TestSystem sys(320, 200);
		TestTheme theme(&sys);
		theme.enable();
		TestSupport::Canvas picture(4, 4, 1);
		theme.drawSurface(Common::Rect(0, 0, 4, 4), picture.s, Theme::kStateEnabled, 256, false);
	}, "bytesPerPixel == sizeof\\(OverlayColor\\)");
}

// No tab is active only at -1; any other number outside the tabs is a
// caller's fault, also below -1, and stops on the tab list's check.
TEST(ThemeClassicDeathTest, AnActiveTabBelowNoneStopsOnTheTabCheck) {
	auto drawTwoTabs = [](TestSystem &sys, int active) {
		TestTheme theme(&sys);
		theme.enable();
		Common::Array<Common::String> tabs;
		tabs.push_back("One");
		tabs.push_back("Two");
		theme.drawTab(Common::Rect(10, 10, 210, 110), 16, 50, tabs, active, 0, 2, Theme::kStateEnabled);
	};
	{
		TestSystem sys(320, 200);
		drawTwoTabs(sys, -1);
		// Both tabs drawn inactive, two rows below the top.
		EXPECT_EQ(at(sys, 12, 12), rgb(sys, 104, 104, 104));
		EXPECT_EQ(at(sys, 62, 12), rgb(sys, 104, 104, 104));
	}
	for (int active : {-2, -50}) {
		EXPECT_DEATH({
			TestSystem sys(320, 200);
			drawTwoTabs(sys, active);
		}, "Assertion failed idx >= 0 && idx < _size") << active;
	}
}

TEST(ThemeClassic, DrawSurfaceClipsToTheScreen) {
	TestSystem sys(320, 200);
	TestTheme theme(&sys);
	theme.enable();
	TestSupport::Canvas picture(8, 8, 2);
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 8; ++x)
			*static_cast<uint16 *>(picture.s.getBasePtr(x, y)) = (uint16)(y * 8 + x + 1);
	theme.drawSurface(Common::Rect(316, 196, 320, 200), picture.s, Theme::kStateEnabled, 256, false);
	EXPECT_EQ(at(sys, 316, 196), 1);
	EXPECT_EQ(at(sys, 319, 199), 3 * 8 + 3 + 1);
	// Clipped at the top left, the picture starts at its first visible pixel.
	theme.drawSurface(Common::Rect(-2, -3, 6, 5), picture.s, Theme::kStateEnabled, 256, false);
	EXPECT_EQ(at(sys, 0, 0), 3 * 8 + 2 + 1);
}

// What lies behind a new dialog: the screen darkened toward the background.
uint16 backgroundBehindDialog(TestSystem &sys, TestTheme &theme, uint16 picture) {
	theme.enable();
	TestSupport::Canvas square(10, 10, 2);
	square.s.fillRect(Common::Rect(0, 0, 10, 10), picture);
	theme.drawSurface(Common::Rect(50, 50, 60, 60), square.s, Theme::kStateEnabled, 256, false);
	theme.openDialog(true);
	// An empty text only restores its rectangle from the saved background.
	theme.drawText(Common::Rect(50, 50, 60, 60), "", Theme::kStateEnabled, Theme::kTextAlignLeft, false, 0, false, Theme::kFontStyleBold);
	return at(sys, 55, 55);
}

TEST(ThemeClassic, BlendingBehindDialogs) {
	{
		OpaqueSystem sys(320, 200);
		TestTheme theme(&sys);
		const uint16 picture = rgb(sys, 200, 100, 40);
		uint8 r, g, b;
		sys.colorToRGB(picture, r, g, b);
		// Background black: each channel is (3 * 0 + old) / 4.
		EXPECT_EQ(backgroundBehindDialog(sys, theme, picture), rgb(sys, r / 4, g / 4, b / 4));
	}
	{
		// Overlay colours with alpha (every pixel opaque here).
		TestSystem sys(320, 200);
		TestTheme theme(&sys);
		const uint16 picture = rgb(sys, 200, 100, 40);
		uint8 r, g, b;
		sys.colorToRGB(picture, r, g, b);
		const int a = 3 * 255 / 4, weight = (255 - a) * 255;
		EXPECT_EQ(backgroundBehindDialog(sys, theme, picture),
		          rgb(sys, (r * weight / 255) / 255, (g * weight / 255) / 255, (b * weight / 255) / 255));
	}
	{
		// Blending off: the background colour alone.
		OpaqueSystem sys(320, 200);
		const Common::ConfigFile config = parseConfig(
			"[theme]\nversion=21\ntype=classic\n[XxY]\nbgcolor=0 0 200\nblending=0\n");
		TestTheme theme(&sys, "flat", &config);
		EXPECT_EQ(backgroundBehindDialog(sys, theme, rgb(sys, 200, 100, 40)), rgb(sys, 0, 0, 200));
	}
}

// Overlay colours whose red and blue trade places when the game changes
// the pixel format.
class SwappingFormatSystem : public OpaqueSystem {
public:
	SwappingFormatSystem(int w, int h) : OpaqueSystem(w, h) {}
	bool swapped = false;
	OverlayColor RGBToColor(uint8 r, uint8 g, uint8 b) override {
		return swapped ? OpaqueSystem::RGBToColor(b, g, r) : OpaqueSystem::RGBToColor(r, g, b);
	}
	void colorToRGB(OverlayColor color, uint8 &r, uint8 &g, uint8 &b) override {
		if (swapped)
			OpaqueSystem::colorToRGB(color, b, g, r);
		else
			OpaqueSystem::colorToRGB(color, r, g, b);
	}
};

TEST(ThemeClassic, EveryDialogBlendsInThePixelFormatOfItsTime) {
	// A background of one channel alone shows a blend made for the other
	// format: the channel it darkens toward would be the wrong one.
	SwappingFormatSystem sys(320, 200);
	const Common::ConfigFile config = parseConfig("[theme]\nversion=21\ntype=classic\n[XxY]\nbgcolor=0 0 200\n");
	TestTheme theme(&sys, "blue", &config);
	for (bool swapped : { false, true, false }) {
		sys.swapped = swapped;
		const uint16 picture = rgb(sys, 200, 100, 40);
		uint8 r, g, b, bgR, bgG, bgB;
		sys.colorToRGB(picture, r, g, b);
		sys.colorToRGB(rgb(sys, 0, 0, 200), bgR, bgG, bgB);
		EXPECT_EQ(backgroundBehindDialog(sys, theme, picture),
		          rgb(sys, (3 * bgR + r) / 4, (3 * bgG + g) / 4, (3 * bgB + b) / 4)) << "swapped " << swapped;
		// A second dialog in the same format blends the same.
		EXPECT_EQ(backgroundBehindDialog(sys, theme, picture),
		          rgb(sys, (3 * bgR + r) / 4, (3 * bgG + g) / 4, (3 * bgB + b) / 4)) << "swapped " << swapped;
	}
}

// Overlay formats whose every colour carries bits beside its channels: a
// 555 layout with its top bit always set, and 4444 with opaque alpha.
class ExtraBitsSystem : public TestSystem {
public:
	ExtraBitsSystem(int w, int h, bool alpha) : TestSystem(w, h), _alpha(alpha) {}
	bool hasFeature(Feature f) override {
		return f == (Feature)Theme::kFeatureOverlaySupportsAlpha ? _alpha : TestSystem::hasFeature(f);
	}
	OverlayColor RGBToColor(uint8 r, uint8 g, uint8 b) override { return ARGBToColor(255, r, g, b); }
	void colorToRGB(OverlayColor color, uint8 &r, uint8 &g, uint8 &b) override {
		uint8 a;
		colorToARGB(color, a, r, g, b);
	}
	OverlayColor ARGBToColor(uint8 a, uint8 r, uint8 g, uint8 b) override {
		if (_alpha)
			return (OverlayColor)((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
		return (OverlayColor)(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
	}
	void colorToARGB(OverlayColor color, uint8 &a, uint8 &r, uint8 &g, uint8 &b) override {
		const uint16 c = (uint16)color;
		if (_alpha) {
			a = (uint8)(((c >> 12) & 15) * 17);
			r = (uint8)(((c >> 8) & 15) * 17);
			g = (uint8)(((c >> 4) & 15) * 17);
			b = (uint8)((c & 15) * 17);
		} else {
			a = 255;
			r = (uint8)(((c >> 10) & 31) << 3);
			g = (uint8)(((c >> 5) & 31) << 3);
			b = (uint8)((c & 31) << 3);
		}
	}

private:
	bool _alpha;
};

TEST(ThemeClassic, DialogsBlendInFormatsWithBitsBesideTheChannels) {
	for (bool alpha : {false, true}) {
		ExtraBitsSystem sys(320, 200, alpha);
		TestTheme theme(&sys);
		const uint16 picture = rgb(sys, 255, 136, 68);
		uint8 pa, r, g, b, ba, br, bg, bb;
		sys.colorToARGB(picture, pa, r, g, b);
		sys.colorToARGB(rgb(sys, 0, 0, 0), ba, br, bg, bb);
		uint16 expected;
		if (alpha) {
			const int a = 3 * ba / 4, outA = a + pa - (a * pa) / 255, k = (255 - a) * pa;
			expected = (uint16)sys.ARGBToColor((uint8)outA, (uint8)((br * a + (r * k) / 255) / outA),
			                                   (uint8)((bg * a + (g * k) / 255) / outA),
			                                   (uint8)((bb * a + (b * k) / 255) / outA));
		} else {
			expected = rgb(sys, (3 * br + r) / 4, (3 * bg + g) / 4, (3 * bb + b) / 4);
		}
		// Not the background colour alone: the picture shows through.
		ASSERT_NE(expected, rgb(sys, 0, 0, 0));
		EXPECT_EQ(backgroundBehindDialog(sys, theme, picture), expected) << "alpha " << alpha;
	}
}

TEST(ThemeClassic, ConfigurationColoursAndFallbacks) {
	struct Case {
		const char *config;
		bool customColours;
		int buttonWidth;  // on 320x200
	};
	const Case cases[] = {
		{"[theme]\nversion=21\ntype=classic\nname=Red\n[XxY]\ntextcolor=255 0 0\nbuttonWidth=5\nfont=\"builtin\"\n", true, 5},
		// Another version or type is refused: built-in colours and layout.
		{"[theme]\nversion=20\ntype=classic\n[XxY]\ntextcolor=255 0 0\nbuttonWidth=5\n", false, 72},
		{"[theme]\nversion=21\ntype=modern\n[XxY]\ntextcolor=255 0 0\nbuttonWidth=5\n", false, 72},
		// A font that cannot be loaded leaves the built-in font in use.
		{"[theme]\nversion=21\ntype=classic\n[XxY]\ntextcolor=255 0 0\nfont=\"no/such/font.bdf\"\n", true, 72},
		// No theme section: built-in colours, the file's layout.
		{"[XxY]\ntextcolor=255 0 0\nbuttonWidth=5\n", false, 5},
	};
	for (const Case &c : cases) {
		TestSystem sys(320, 200);
		const Common::ConfigFile config = parseConfig(c.config);
		TestTheme theme(&sys, "custom", &config);
		theme.enable();
		EXPECT_EQ(theme.getFontHeight(), 12) << c.config;
		EXPECT_EQ(theme.getColor(Theme::kStateEnabled), (OverlayColor)(c.customColours ? rgb(sys, 255, 0, 0) : rgb(sys, 32, 160, 32))) << c.config;
		EXPECT_EQ(theme.var("buttonWidth"), c.buttonWidth) << c.config;
	}
}

// A refused configuration says why: the version it has and the one needed,
// or that its type is another theme's.
TEST(ThemeClassic, RefusedConfigurationsWarn) {
	struct Case {
		const char *config;
		const char *warning;
	};
	const Case cases[] = {
		{"[theme]\nversion=20\ntype=classic\n", "Theme config uses a different version (you have: '20', needed is: '21')"},
		{"[theme]\ntype=classic\n", "Theme config uses a different version (you have: '', needed is: '21')"},
		{"[theme]\nversion=21\ntype=modern\n", "Theme config is not for the classic style theme"},
	};
	for (const Case &c : cases) {
		TestSystem sys(320, 200);
		const Common::ConfigFile config = parseConfig(c.config);
		TestTheme theme(&sys, "refused", &config);
		testing::internal::CaptureStderr();
		theme.init();
		const std::string messages = testing::internal::GetCapturedStderr();
		EXPECT_NE(messages.find(c.warning), std::string::npos) << messages;
		// The theme goes on with the built-in look.
		EXPECT_EQ(theme.getColor(Theme::kStateEnabled), (OverlayColor)rgb(sys, 32, 160, 32));
	}
}

TEST(ThemeClassic, MissingThemeFallsBackToTheBuiltInLook) {
	TestSystem sys(320, 200);
	TestTheme theme(&sys, "/nonexistent/theme");
	EXPECT_TRUE(theme.init());
	EXPECT_EQ(theme.getThemeName(), "/nonexistent/theme");
	EXPECT_EQ(theme.getColor(Theme::kStateHighlighted), (OverlayColor)rgb(sys, 0, 255, 0));
	EXPECT_EQ(theme.getColor(Theme::kStateDisabled), (OverlayColor)rgb(sys, 104, 104, 104));
	EXPECT_EQ(theme.var("buttonWidth"), 72);
	EXPECT_EQ(theme.getFontHeight(), 12);
}

TEST(ThemeClassic, SavedBackgroundFollowsAScreenChange) {
	TestSystem sys(320, 200);
	TestTheme theme(&sys);
	theme.enable();
	theme.openDialog(true);
	sys.setOverlaySize(640, 480);
	theme.refresh();
	// The saved background of the old size is gone; restoring reads nothing
	// outside the new screen.
	theme.drawText(Common::Rect(600, 400, 640, 480), "", Theme::kStateEnabled, Theme::kTextAlignLeft, false, 0, false, Theme::kFontStyleBold);
	theme.openDialog(true);
	theme.drawText(Common::Rect(600, 400, 640, 480), "", Theme::kStateEnabled, Theme::kTextAlignLeft, false, 0, false, Theme::kFontStyleBold);
	EXPECT_EQ(theme.var("buttonWidth"), 108);
}

} // namespace
