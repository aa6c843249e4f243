#include "gui/ThemeModern.h"

#include "backends/sdl/sdl_system.h"
#include "common/config-file.h"
#include "common/config-manager.h"
#include "common/stream.h"
#include "graphics/cursorman.h"
#include "graphics/fontman.h"
#include "graphics/scaler.h"
#include "gui/ThemeClassic.h"
#include "gui/message.h"
#include "gui/newgui.h"
#include "gui/widget.h"
#include "test/support/bmp_fixture.h"
#include "test/support/canvas.h"
#include "test/support/sdl_screenshot.h"
#include "test/support/test_system.h"
#include "test/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <string>
#include <vector>

namespace {

using GUI::Theme;
using GUI::ThemeModern;
using TestSupport::Canvas;
using TestSupport::selfPath;

// Font caches of the theme fonts are written here, never into the current
// directory.
const std::string &fontCacheDirectory() {
	static TempDir cache;
	return cache.path();
}

// The GUI manager keeps the system it was made with: every test of this
// binary shares one system.
TestSystem &testSystem() {
	static TestSystem *sys = nullptr;
	if (!sys) {
		sys = new TestSystem(640, 480);
		GUI::Theme::setFontCacheDirectory(fontCacheDirectory().c_str());
	}
	// The dialog tests' system may have taken its place since.
	sys->makeCurrent();
	return *sys;
}

// Overlay colours as the unsigned 16-bit pixels they are.
uint16 overlay(int x, int y) {
	return (uint16)testSystem().overlayPixel(x, y);
}

const std::string kThemeDir = std::string(ZZ_SOURCE_DIR) + "/themes";

void setConfig(const char *key, const std::string &value) {
	Common::ConfigManager::instance().set(key, value.c_str(), Common::ConfigManager::kApplicationDomain);
}

Common::ConfigFile parseConfig(const std::string &text) {
	Common::ConfigFile config;
	Common::MemoryReadStream stream(reinterpret_cast<const byte *>(text.data()), text.size());
	EXPECT_TRUE(config.loadFromStream(stream));
	return config;
}

// Exposes the theme's drawing surface and its configured values.
class Probe : public ThemeModern {
public:
	Probe(OSystem *system, const Common::String &style, const Common::ConfigFile *cfg = 0)
		: ThemeModern(system, style, cfg) {}
	uint16 px(int x, int y) const { return *static_cast<const uint16 *>(_screen.getBasePtr(x, y)); }
	void fill(uint16 color) { _screen.fillRect(Common::Rect(0, 0, _screen.w, _screen.h), color); }
	void put(int x, int y, uint16 color) { *static_cast<uint16 *>(_screen.getBasePtr(x, y)) = color; }
	OverlayColor color(int n) const { return _colors[n]; }
	int gradientFactor(int n) const { return _gradientFactors[n]; }
	const Graphics::Font *font(int style) const { return _fonts[style]; }
	const Graphics::Surface *pixmap(int n) const { return image(n); }
	void setShadowMargins(int margin) {
		_shadowLeftWidth = _shadowRightWidth = _shadowTopHeight = _shadowBottomHeight = margin;
	}
};

// Inits the theme and answers what it printed meanwhile.
std::string initMessages(Probe &theme) {
	testing::internal::CaptureStderr();
	theme.init();
	return testing::internal::GetCapturedStderr();
}

// A configuration without pixmaps: init answers false, but the drawing
// surface and the layout values exist, which is all the machinery needs.
std::string bareConfig(const std::string &extra = "") {
	return "[theme]\nversion=21\ntype=modern\n[XxY]\ncolor_transparency=255 0 255\n" + extra;
}

struct Rgb {
	int r, g, b;
};

Rgb rgbOf(OverlayColor c) {
	uint8 r, g, b;
	g_system->colorToRGB(c, r, g, b);
	return {r, g, b};
}

int brightness(OverlayColor c) {
	const Rgb v = rgbOf(c);
	return (v.r + v.g + v.b) / 3;
}

// A 16-bit pixmap whose pixels come from a function of (x, y).
struct Pixmap : Canvas {
	Pixmap(int w, int h, const std::function<uint16(int, int)> &pixel) : Canvas(w, h, 2) {
		for (int y = 0; y < h; ++y)
			for (int x = 0; x < w; ++x)
				*static_cast<uint16 *>(s.getBasePtr(x, y)) = pixel(x, y);
	}
};

// Pixels that tell which pixmap, row and column they came from.
uint16 tagged(int id, int x, int y) {
	return (uint16)(id << 12 | y << 4 | x);
}

TEST(ThemeModernColors, BlendAndGradient) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig());
	Probe theme(&sys, "bare", &cfg);
	EXPECT_FALSE(theme.init());

	const OverlayColor white = sys.RGBToColor(255, 255, 255), black = 0, grey = sys.RGBToColor(128, 128, 128);
	struct Case {
		OverlayColor col, background;
		int alpha;
		Rgb expected;
	};
	const Case cases[] = {
		{white, black, 0, {0, 0, 0}},
		{white, black, 255, {248, 252, 248}},
		{white, black, 128, {124, 126, 124}},
		{white, grey, -256, {128, 128, 128}},  // the inverted colour at weight 0
		{black, black, -352, {92, 94, 92}},    // a light highlight
	};
	for (const Case &c : cases) {
		const Rgb got = rgbOf(theme.blendColor(c.col, c.background, c.alpha));
		EXPECT_NEAR(c.expected.r, got.r, 8) << "alpha " << c.alpha;
		EXPECT_NEAR(c.expected.g, got.g, 8) << "alpha " << c.alpha;
		EXPECT_NEAR(c.expected.b, got.b, 8) << "alpha " << c.alpha;
	}

	struct GradientCase {
		int pos, max, factor;
		int red;
	};
	const GradientCase gradients[] = {
		{0, 10, 1, 0},
		{5, 10, 1, 120},
		{4, 10, 2, 192},   // factor 2: 8/10 of the way
		{5, 10, 2, 248},   // reaches the end half way down
		{9, 10, 2, 248},   // and keeps it
		{0, 0, 1, 248},    // a box one pixel high: the end colour
	};
	for (const GradientCase &g : gradients)
		EXPECT_NEAR(g.red, rgbOf(theme.calcGradient(black, white, g.pos, g.max, g.factor)).r, 8)
			<< g.pos << "/" << g.max << " x" << g.factor;

	// The 555 layout: every computed colour carries the top bit.
	scalerPixelFormat = PixelFormat555;
	EXPECT_EQ(0x8000, theme.blendColor(0, 0, 128) & 0x8000);
	EXPECT_EQ(0x8000, theme.calcGradient(0, 0x7FFF, 3, 10, 1) & 0x8000);
	EXPECT_EQ(0x3DEF | 0x8000, (uint16)theme.blendColor(0x7FFF, 0, 128));
	scalerPixelFormat = PixelFormat565;
	EXPECT_EQ(0, theme.blendColor(0, 0, 128) & 0x8000);
}

TEST(ThemeModernMachinery, TilesComeFromTheRightPixmapRows) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig());
	Probe theme(&sys, "bare", &cfg);
	theme.init();

	Pixmap corner(8, 8, [](int x, int y) { return tagged(1, x, y); });
	Pixmap top(8, 8, [](int x, int y) { return tagged(2, x, y); });
	Pixmap left(8, 8, [](int x, int y) { return tagged(3, x, y); });
	Pixmap fill(8, 8, [](int x, int y) { return tagged(4, x, y); });
	const OverlayColor white = 0xFFFF;

	struct Case {
		int w, h;
		bool skipLastRow, noTopCorners;
		int x, y;
		int id, srcX, srcY;
	};
	const Case cases[] = {
		// 10 high with 8-pixel pixmaps: two rows of 5, the lower one from
		// the pixmap's last rows upwards; 12 wide: columns of 6, the right
		// one mirrored.
		{12, 10, false, false, 0, 0, 1, 0, 0},
		{12, 10, false, false, 0, 4, 1, 0, 4},
		{12, 10, false, false, 0, 5, 1, 0, 7},
		{12, 10, false, false, 0, 9, 1, 0, 3},
		{12, 10, false, false, 11, 0, 1, 0, 0},
		{12, 10, false, false, 6, 0, 1, 5, 0},
		// 20 high: rows of 8, 4 and 8, the short row second.
		{20, 20, false, false, 0, 8, 3, 0, 0},
		{20, 20, false, false, 0, 11, 3, 0, 3},
		{20, 20, false, false, 0, 12, 1, 0, 7},
		{20, 20, false, false, 0, 19, 1, 0, 0},
		{20, 20, false, false, 8, 0, 2, 0, 0},    // the short column's top edge
		{20, 20, false, false, 9, 9, 4, 1, 1},    // fill, never flipped
		{20, 20, false, false, 8, 19, 2, 0, 0},   // bottom edge flipped
		{20, 20, false, false, 19, 9, 3, 0, 1},   // right edge mirrored
		// Without the last row's corners and edges: left edge and fill.
		{20, 20, true, false, 0, 12, 3, 0, 7},
		{20, 20, true, false, 8, 12, 4, 0, 0},
		// Without top corners: the left edge.
		{20, 20, false, true, 0, 0, 3, 0, 0},
		{20, 20, false, true, 8, 0, 2, 0, 0},
		{20, 20, false, true, 12, 0, 3, 7, 0},  // the right edge, mirrored
	};
	for (const Case &c : cases) {
		theme.fill(0);
		theme.drawRectMasked(Common::Rect(10, 10, 10 + c.w, 10 + c.h), &corner.s, &top.s, &left.s, &fill.s, 256, white,
		                     white, 1, c.skipLastRow, c.noTopCorners);
		EXPECT_EQ(tagged(c.id, c.srcX, c.srcY), theme.px(10 + c.x, 10 + c.y))
			<< c.w << "x" << c.h << " at " << c.x << "," << c.y << (c.skipLastRow ? " skip" : "")
			<< (c.noTopCorners ? " notop" : "");
	}
	// An odd pixel row of a box smaller than two tiles stays undrawn.
	theme.fill(0);
	theme.drawRectMasked(Common::Rect(10, 10, 22, 21), &corner.s, &top.s, &left.s, &fill.s, 256, white, white, 1,
	                     false, false);
	EXPECT_EQ(0, theme.px(10, 20));
	EXPECT_NE(0, theme.px(10, 19));
}

TEST(ThemeModernMachinery, OneGradientAcrossTheWholeBox) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig());
	Probe theme(&sys, "bare", &cfg);
	theme.init();

	Pixmap white(6, 6, [](int, int) { return 0xFFFF; });
	const uint16 start = (uint16)sys.RGBToColor(0, 0, 0), end = (uint16)sys.RGBToColor(255, 0, 0);
	const Common::Rect r(20, 20, 60, 70);
	theme.drawRectMasked(r, &white.s, &white.s, &white.s, &white.s, 256, start, end, 1, false, false);
	EXPECT_EQ(start, theme.px(30, r.top));
	EXPECT_EQ(end, theme.px(30, r.bottom - 1));
	int previous = -1;
	for (int y = r.top; y < r.bottom; ++y) {
		const int red = rgbOf(theme.px(30, y)).r;
		EXPECT_GE(red, previous) << "row " << y;
		previous = red;
		EXPECT_EQ(theme.px(30, y), theme.px(r.left, y)) << "row " << y;
	}

	// fillGradient: the same ends, factor 2 reaches the end at half height.
	theme.fillGradient(r, start, end, 2);
	EXPECT_EQ(start, theme.px(30, r.top));
	EXPECT_EQ(end, theme.px(30, r.top + 25));
	EXPECT_NE(end, theme.px(30, r.top + 20));
}

TEST(ThemeModernMachinery, KeyColourIsNeverDrawn) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig());
	Probe theme(&sys, "bare", &cfg);
	theme.init();

	const uint16 key = (uint16)sys.RGBToColor(255, 0, 255), white = (uint16)sys.RGBToColor(255, 255, 255);
	ASSERT_EQ(key, (uint16)theme.color(ThemeModern::kColorTransparency));
	Pixmap pixmap(4, 4, [=](int x, int y) { return x == 0 ? key : white; });
	const uint16 background = (uint16)sys.RGBToColor(0, 0, 0);

	struct Case {
		int alpha;
		int minBrightness, maxBrightness;
	};
	const Case cases[] = {
		{256, 245, 255},
		{128, 120, 130},
		{-30, 170, 185},   // 70 percent of white
		{-352, 0, 5},      // white inverted is black: no highlight over black
	};
	for (const Case &c : cases) {
		theme.fill(background);
		theme.drawPixmap(Common::Rect(10, 10, 14, 14), &pixmap.s, false, false, c.alpha);
		EXPECT_EQ(background, theme.px(10, 12)) << "alpha " << c.alpha;
		const int b = brightness(theme.px(12, 12));
		EXPECT_GE(b, c.minBrightness) << "alpha " << c.alpha;
		EXPECT_LE(b, c.maxBrightness) << "alpha " << c.alpha;
	}
	// Mirrored, the key column is drawn at the right.
	theme.fill(background);
	theme.drawPixmap(Common::Rect(10, 10, 14, 14), &pixmap.s, false, true, 256);
	EXPECT_EQ(background, theme.px(13, 12));
	EXPECT_EQ(white, theme.px(10, 12));

	// Pixmaps that reach past the screen's edges are cut there.
	theme.fill(background);
	theme.drawPixmap(Common::Rect(-2, -2, 2, 2), &pixmap.s, false, false, 256);
	theme.drawPixmap(Common::Rect(318, 198, 322, 202), &pixmap.s, false, false, 256);
	EXPECT_EQ(white, theme.px(0, 0));
	EXPECT_EQ(key == white ? white : background, theme.px(318, 198));
	EXPECT_EQ(white, theme.px(319, 199));
}

// A negative alpha down to -256 dims the pixmap to (100 + alpha) percent of
// its brightness. Below -100 that is less than nothing: the pixmap comes out
// black, whether light or dark, never the grey of a luminance nor a channel
// wrapped round to bright.
TEST(ThemeModernMachinery, PixmapsDimmedBelowNothingAreNotTurnedGrey) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig());
	Probe theme(&sys, "bare", &cfg);
	theme.init();

	const uint16 black = (uint16)sys.RGBToColor(0, 0, 0);
	const uint16 colours[] = {(uint16)sys.RGBToColor(255, 255, 255), (uint16)sys.RGBToColor(16, 40, 24)};
	for (const uint16 colour : colours) {
		Pixmap pixmap(4, 4, [=](int, int) { return colour; });
		for (const int alpha : {-101, -200, -256}) {
			theme.fill((uint16)sys.RGBToColor(0, 0, 255));
			theme.drawPixmap(Common::Rect(10, 10, 14, 14), &pixmap.s, false, false, alpha);
			EXPECT_EQ(black, theme.px(12, 12)) << "colour " << colour << ", alpha " << alpha;
		}
	}
}

TEST(ThemeModernMachinery, ShadowsAroundTheWidgetOnly) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig());
	Probe theme(&sys, "bare", &cfg);
	theme.init();

	struct RectCase {
		int style;
		Common::Rect expected;
	};
	const Common::Rect w(20, 30, 60, 50);
	const RectCase rects[] = {
		{ThemeModern::kShadowFull, Common::Rect(18, 28, 64, 54)},
		{ThemeModern::kShadowSmall, Common::Rect(19, 29, 63, 53)},  // default margins 2, 4, 2, 4
		{ThemeModern::kShadowButton, Common::Rect(19, 29, 61, 51)},
		{ThemeModern::kShadowEmboss, Common::Rect(19, 29, 61, 51)},
		{ThemeModern::kShadowPopUp, Common::Rect(19, 29, 63, 53)},
	};
	for (const RectCase &c : rects) {
		const Common::Rect got = theme.shadowRect(w, c.style);
		EXPECT_TRUE(got.left == c.expected.left && got.top == c.expected.top && got.right == c.expected.right &&
		            got.bottom == c.expected.bottom)
			<< "style " << c.style;
	}

	Pixmap white(4, 4, [](int, int) { return 0xFFFF; });
	const uint16 grey = (uint16)sys.RGBToColor(128, 128, 128);
	theme.fill(grey);
	theme.drawShadow(w, &white.s, &white.s, &white.s, &white.s, ThemeModern::kShadowButton, false, false);
	EXPECT_GT(brightness(theme.px(w.left - 1, w.top - 1)), 150);  // the highlight above and left
	EXPECT_LT(brightness(theme.px(w.right, w.bottom)), 90);       // the shadow below and right
	EXPECT_EQ(grey, theme.px(w.left + 20, w.top + 10));           // the widget covers the inside
	EXPECT_EQ(grey, theme.px(w.right + 3, w.bottom + 3));

	// Style numbers without a shadow draw nothing.
	theme.fill(grey);
	theme.drawShadow(w, &white.s, &white.s, &white.s, &white.s, 9, false, false);
	EXPECT_EQ(grey, theme.px(w.right, w.bottom));
}

// Every shadow layer is checked: a widget turned inside out gives layers
// turned inside out, which stop on the rectangle check in every style. A
// valid widget a pixel high with no margins still draws: only the inner
// layer of the configured shadow, shrunk past its edges, has nothing to draw.
TEST(ThemeModernMachineryDeathTest, ShadowLayersOfAnInsideOutWidgetAreFatal) {
	const int styles[] = {ThemeModern::kShadowFull, ThemeModern::kShadowSmall, ThemeModern::kShadowButton,
	                      ThemeModern::kShadowEmboss, ThemeModern::kShadowPopUp};
	for (int style : styles) {
		SCOPED_TRACE("style " + std::to_string(style));
		EXPECT_DEATH({
			TestSystem sys(320, 200);
			const Common::ConfigFile cfg = parseConfig(bareConfig());
			Probe theme(&sys, "bare", &cfg);
			theme.init();
			Pixmap white(4, 4, [](int, int) { return 0xFFFF; });
			Common::Rect w;
			w.left = 40;
			w.right = 30;
			w.top = 20;
			w.bottom = 40;
			theme.drawShadow(w, &white.s, &white.s, &white.s, &white.s, style, false, false);
			fprintf(stderr, "drew nothing and went on\n");
			exit(0);
		}, "Assertion failed");
	}

	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig());
	Probe theme(&sys, "bare", &cfg);
	theme.init();
	theme.setShadowMargins(0);
	Pixmap white(4, 4, [](int, int) { return 0xFFFF; });
	theme.drawShadow(Common::Rect(10, 10, 30, 11), &white.s, &white.s, &white.s, &white.s, ThemeModern::kShadowSmall,
	                 false, false);
}

// A box turned inside out stops on the check of its first tile, also
// where its tiles would lie off the screen.
TEST(ThemeModernMachineryDeathTest, AnInsideOutBoxOffTheScreenIsFatal) {
	struct Case {
		int left, top, right, bottom;
	};
	const Case cases[] = {
		{10, 250, 30, 240},  // below the screen
		{10, 1, 30, -3},     // its rows end above the top
		{330, 10, 300, 30},  // right of the screen
		{1, 10, -3, 30},     // its columns end left of the screen
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + "," + std::to_string(c.right) + "," +
		             std::to_string(c.bottom));
		EXPECT_DEATH({
			TestSystem sys(320, 200);
			const Common::ConfigFile cfg = parseConfig(bareConfig());
			Probe theme(&sys, "bare", &cfg);
			theme.init();
			Pixmap white(8, 8, [](int, int) { return 0xFFFF; });
			Common::Rect r;
			r.left = c.left;
			r.top = c.top;
			r.right = c.right;
			r.bottom = c.bottom;
			theme.drawRectMasked(r, &white.s, &white.s, &white.s, &white.s, 256, 0xFFFF, 0xFFFF, 1, false, false);
			fprintf(stderr, "drew nothing and went on\n");
			exit(0);
		}, "Assertion failed");
	}
}

TEST(ThemeModernMachinery, SavedBackgroundAndShading) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const uint16 white = (uint16)sys.RGBToColor(255, 255, 255), red = (uint16)sys.RGBToColor(255, 0, 0);

	struct Case {
		const char *settings;
		uint16 pixel;
		Rgb shaded;
	};
	const Case cases[] = {
		{"inactive_dialog_shading=1\nshading_dim_percent=30\n", white, {173, 176, 173}},
		{"inactive_dialog_shading=1\nshading_dim_percent=100\n", white, {0, 0, 0}},
		{"inactive_dialog_shading=1\nshading_dim_percent=150\n", white, {0, 0, 0}},
		{"inactive_dialog_shading=1\nshading_dim_percent=0\n", white, {248, 252, 248}},
		{"inactive_dialog_shading=1\n", white, {248, 252, 248}},
		{"inactive_dialog_shading=0\n", white, {248, 252, 248}},
		{"inactive_dialog_shading=7\n", white, {248, 252, 248}},
		{"inactive_dialog_shading=2\n", red, {62, 62, 62}},
	};
	for (const Case &c : cases) {
		const Common::ConfigFile cfg = parseConfig(bareConfig(c.settings));
		Probe theme(&sys, "bare", &cfg);
		theme.init();
		theme.fill(c.pixel);

		// Before any dialog there is nothing to restore from.
		theme.restoreBackground(Common::Rect(0, 0, 320, 200));
		EXPECT_EQ(c.pixel, theme.px(5, 5));

		// Below the top: copied as it is.
		theme.openDialog(false);
		EXPECT_EQ(c.pixel, theme.px(5, 5)) << c.settings;
		theme.put(5, 5, 0x1234);
		theme.restoreBackground(Common::Rect(0, 0, 10, 10));
		EXPECT_EQ(c.pixel, theme.px(5, 5)) << c.settings;

		// On top: shaded, and the shaded picture reaches the overlay.
		theme.openDialog(true);
		const Rgb got = rgbOf(theme.px(5, 5));
		EXPECT_NEAR(c.shaded.r, got.r, 8) << c.settings;
		EXPECT_NEAR(c.shaded.g, got.g, 8) << c.settings;
		EXPECT_NEAR(c.shaded.b, got.b, 8) << c.settings;
		if (theme.px(5, 5) != c.pixel) {
			EXPECT_EQ(theme.px(5, 5), overlay(5, 5)) << c.settings;
		}
	}
}

// A platform that, as SDL does, repeats a channel's top bits in the low bits
// of the byte it answers: white reads as 255, 255, 255.
class BitRepeatingSystem : public TestSystem {
public:
	BitRepeatingSystem(int w, int h) : TestSystem(w, h) {}
	void colorToRGB(OverlayColor color, uint8 &r, uint8 &g, uint8 &b) override {
		const int r5 = (color >> 11) & 0x1F, g6 = (color >> 5) & 0x3F, b5 = color & 0x1F;
		r = (uint8)(r5 << 3 | r5 >> 2);
		g = (uint8)(g6 << 2 | g6 >> 4);
		b = (uint8)(b5 << 3 | b5 >> 2);
	}
};

// Shading goes through the platform's own colour conversions: the bytes it
// answers are darkened, or weighed into a grey, and packed by it again.
TEST(ThemeModernMachinery, ShadingUsesThePlatformsColours) {
	BitRepeatingSystem sys(320, 200);
	const uint16 white = (uint16)sys.RGBToColor(255, 255, 255);
	struct Case {
		const char *settings;
		Rgb shaded;  // as handed to the platform
		bool luminance;
	};
	const Case cases[] = {
		// 255 * 179 / 256 is 178.
		{"inactive_dialog_shading=1\nshading_dim_percent=30\n", {178, 178, 178}, false},
		// 255 / 4 + 255 / 2 + 255 / 8 is 221.
		{"inactive_dialog_shading=2\n", {221, 221, 221}, true},
	};
	for (const Case &c : cases) {
		const Common::ConfigFile cfg = parseConfig(bareConfig(c.settings));
		Probe theme(&sys, "bare", &cfg);
		theme.init();
		theme.fill(white);
		theme.openDialog(true);
		EXPECT_EQ((uint16)sys.RGBToColor(c.shaded.r, c.shaded.g, c.shaded.b), theme.px(5, 5)) << c.settings;
		// One colour alone shades the same.
		EXPECT_EQ(theme.px(5, 5), (uint16)(c.luminance ? theme.calcLuminance(white) : theme.calcDimColor(white)))
			<< c.settings;
	}

	// A disabled pixmap at 70 percent: (-30 * 256 + 25600) / 100 is 179.
	const Common::ConfigFile cfg = parseConfig(bareConfig());
	Probe theme(&sys, "bare", &cfg);
	theme.init();
	Pixmap pixmap(4, 4, [=](int, int) { return white; });
	theme.fill(0);
	theme.drawPixmap(Common::Rect(10, 10, 14, 14), &pixmap.s, false, false, -30);
	EXPECT_EQ((uint16)sys.RGBToColor(178, 178, 178), theme.px(12, 12));
	testSystem();
}

TEST(ThemeModernMachinery, DrawAreasClipRestoresAndFlushes) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig());
	Probe theme(&sys, "bare", &cfg);
	theme.init();
	theme.fill(0x1111);
	theme.openDialog(false);
	theme.fill(0x2222);

	theme.setDrawArea(Common::Rect(100, 100, 110, 110));
	theme.restoreBackground(Common::Rect(0, 0, 320, 200));
	EXPECT_EQ(0x1111, theme.px(105, 105));
	EXPECT_EQ(0x2222, theme.px(99, 105));
	// The shadow area reaches the margins around the draw area.
	theme.restoreBackground(Common::Rect(0, 0, 320, 200), true);
	EXPECT_EQ(0x1111, theme.px(98, 98));
	EXPECT_EQ(0x1111, theme.px(113, 113));
	EXPECT_EQ(0x2222, theme.px(97, 105));
	EXPECT_EQ(0x2222, theme.px(114, 105));

	theme.resetDrawArea();
	theme.fill(0x3333);
	EXPECT_TRUE(theme.addDirtyRect(Common::Rect(300, 190, 330, 210), true));
	EXPECT_EQ(0x3333, overlay(319, 199));
	EXPECT_NE(0x3333, overlay(299, 199));
	// The backup went into the saved background.
	theme.fill(0x4444);
	theme.restoreBackground(Common::Rect(0, 0, 320, 200));
	EXPECT_EQ(0x3333, theme.px(319, 199));
	EXPECT_EQ(0x1111, theme.px(0, 0));
}

// Gradient factors a theme sets beyond reason are kept in range: drawing
// with them neither overflows nor runs the colours backwards.
TEST(ThemeModernConfig, GradientFactorsOutOfRangeAreClamped) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig("gradient_button=100000\ngradient_tab=-5\n"));
	Probe theme(&sys, "bare", &cfg);
	testing::internal::CaptureStderr();
	theme.init();
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("gradient_button = 100000 is out of range")) << warnings;
	EXPECT_EQ(32768, theme.gradientFactor(ThemeModern::kButtonFactor));
	EXPECT_EQ(0, theme.gradientFactor(ThemeModern::kTabFactor));
	const OverlayColor start = sys.RGBToColor(0, 0, 0), end = sys.RGBToColor(255, 255, 255);
	// The steepest factor reaches the end colour on the second row of the
	// screen's height; factor 0 stays at the start colour.
	EXPECT_EQ(end, theme.calcGradient(start, end, 1, 199, theme.gradientFactor(ThemeModern::kButtonFactor)));
	EXPECT_EQ(start, theme.calcGradient(start, end, 0, 199, theme.gradientFactor(ThemeModern::kButtonFactor)));
	EXPECT_EQ(start, theme.calcGradient(start, end, 198, 199, theme.gradientFactor(ThemeModern::kTabFactor)));
}

// Everything the layout configures, read once per overlay size.
TEST(ThemeModernConfig, LayoutValues) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig(
		"gradient_tab=3\ngradient_silder_bkgd=9\ngradient_button=2\n"
		"shadow_left_width=6\nshadow_top_height=8\nfontfile_bold=\"never.bdf\"\n"
		"caret_color=10 20 30\n"));
	Probe theme(&sys, "bare", &cfg);
	theme.init();
	EXPECT_EQ(3, theme.gradientFactor(ThemeModern::kTabFactor));
	EXPECT_EQ(2, theme.gradientFactor(ThemeModern::kButtonFactor));
	EXPECT_EQ(1, theme.gradientFactor(ThemeModern::kEditTextFactor));
	EXPECT_EQ(sys.RGBToColor(10, 20, 30), (uint16)theme.color(ThemeModern::kCaretColor));
	// A small overlay uses the built-in GUI font without looking at the files.
	EXPECT_NE(nullptr, theme.font(Theme::kFontStyleBold));
	EXPECT_GT(theme.getFontHeight(Theme::kFontStyleBold), 0);
	EXPECT_EQ(0, theme.getSpacing());
	EXPECT_EQ(3, theme.getPadding());
	const Common::Rect s = theme.shadowRect(Common::Rect(20, 20, 40, 40), ThemeModern::kShadowSmall);
	EXPECT_EQ(20 - 3, s.left);
	EXPECT_EQ(20 - 4, s.top);

	// The layout is read again only for a new overlay size.
	theme.getConfigFile().setKey("caret_color", "XxY", "1 2 3");
	theme.init();
	EXPECT_EQ((uint16)sys.RGBToColor(10, 20, 30), (uint16)theme.color(ThemeModern::kCaretColor));
	sys.setOverlaySize(320, 240);
	theme.init();
	EXPECT_EQ((uint16)sys.RGBToColor(1, 2, 3), (uint16)theme.color(ThemeModern::kCaretColor));
}

// A steep gradient factor is the theme's look: the gradient arithmetic holds
// it for every box the overlay can show, so it is kept as written, without
// a word.
TEST(ThemeModernConfig, SteepGradientFactorsAreKeptAsWritten) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig("gradient_button=5000\ngradient_dialog=20000\n"));
	Probe theme(&sys, "bare", &cfg);
	testing::internal::CaptureStderr();
	theme.init();
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_EQ(5000, theme.gradientFactor(ThemeModern::kButtonFactor));
	EXPECT_EQ(20000, theme.gradientFactor(ThemeModern::kDialogFactor));
	EXPECT_EQ(std::string::npos, warnings.find("gradient_")) << warnings;
}

// A font style comes from layout settings too ("Console.font"), which a
// theme file may set to any number: one that names no style has no font,
// and text asked for in it is drawn in the GUI font.
TEST(ThemeModernConfig, FontQueriesForNumbersThatNameNoStyle) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig("color_state_enabled=255 255 255\n"));
	Probe theme(&sys, "bare", &cfg);
	theme.init();
	ASSERT_NE(nullptr, theme.getFont(Theme::kFontStyleBold));
	for (int style : {-1, 6, 99}) {
		const Theme::FontStyle s = (Theme::FontStyle)style;
		EXPECT_EQ(nullptr, theme.getFont(s)) << style;
		EXPECT_EQ(0, theme.getFontHeight(s)) << style;
		EXPECT_EQ(0, theme.getStringWidth("AB", s)) << style;
		EXPECT_EQ(0, theme.getCharWidth('A', s)) << style;
	}
	theme.fill(0);
	theme.drawText(Common::Rect(10, 10, 100, 30), "WWW", Theme::kStateEnabled, Theme::kTextAlignLeft, false, 0, false,
	               (Theme::FontStyle)99);
	int lit = 0;
	for (int y = 10; y < 30; ++y)
		for (int x = 10; x < 100; ++x)
			lit += theme.px(x, y) != 0;
	EXPECT_GT(lit, 10);
}

// Sizes from a theme file that would turn boxes inside out are not taken:
// a shadow margin out of range falls back to its default with a warning,
// and a row of tabs is kept inside its widget.
TEST(ThemeModernConfig, SizesThatWouldTurnBoxesInsideOut) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg =
		parseConfig(bareConfig("shadow_top_height=-50\nshadow_left_width=40000\nshadow_right_width=32\n"));
	Probe theme(&sys, "bare", &cfg);
	const std::string messages = initMessages(theme);
	EXPECT_NE(std::string::npos, messages.find("Theme setting 'shadow_top_height' is -50, outside 0 to 16383; 2 is used"))
		<< messages;
	EXPECT_NE(std::string::npos, messages.find("Theme setting 'shadow_left_width' is 40000")) << messages;
	const Common::Rect s = theme.shadowRect(Common::Rect(20, 20, 40, 40), ThemeModern::kShadowSmall);
	EXPECT_EQ(20 - 1, s.top);
	EXPECT_EQ(20 - 1, s.left);
	EXPECT_EQ(40 + 32 / 2 + 1, s.right);
	theme.setDrawArea(Common::Rect(10, 10, 20, 20));
	theme.resetDrawArea();

	Common::Array<Common::String> tabs;
	tabs.push_back("One");
	tabs.push_back("Two");
	struct Case {
		int tabHeight, tabWidth;
	};
	const Case cases[] = {{500, 30}, {0, 30}, {-3, 30}, {16, -5}};
	for (const Case &c : cases) {
		theme.drawTab(Common::Rect(10, 10, 110, 60), c.tabHeight, c.tabWidth, tabs, 1, 0, 2, Theme::kStateEnabled);
		theme.drawTab(Common::Rect(10, 10, 110, 10), c.tabHeight, c.tabWidth, tabs, 0, 0, 2, Theme::kStateEnabled);
	}

	// A scroll bar whose slider has no height, or one too narrow for a
	// slider, shows its track and boxes; a pop-up field narrower than its
	// text's insets shows no text.
	theme.drawScrollbar(Common::Rect(200, 10, 216, 30), 17, 0, Theme::kScrollPartNone, Theme::kStateEnabled);
	theme.drawScrollbar(Common::Rect(200, 10, 216, 30), 17, -10, Theme::kScrollPartSlider, Theme::kStateEnabled);
	theme.drawScrollbar(Common::Rect(200, 10, 203, 100), 10, 20, Theme::kScrollPartNone, Theme::kStateEnabled);
	theme.drawPopUpWidget(Common::Rect(200, 100, 204, 116), "Long text", 0, Theme::kStateEnabled, Theme::kTextAlignLeft);

	// Without margins, the inner layer of a small shadow around a widget a
	// pixel high has nothing to draw.
	const Common::ConfigFile flat = parseConfig(bareConfig(
		"shadow_top_height=0\nshadow_left_width=0\nshadow_right_width=0\nshadow_bottom_height=0\n"));
	Probe flatTheme(&sys, "bare", &flat);
	flatTheme.init();
	flatTheme.drawWidgetBackground(Common::Rect(10, 10, 50, 11), Theme::kHintShadow, Theme::kBackgroundSmallBorder,
	                               Theme::kStateEnabled);
	flatTheme.drawTab(Common::Rect(10, 10, 110, 60), 1, 0, tabs, 1, 0, 2, Theme::kStateEnabled);
}

// Shadow margins wider than the default ones are a theme's look, not a
// fault: a margin that keeps every rectangle valid is taken as given, and
// only one that would turn boxes inside out is refused.
TEST(ThemeModernConfig, WideShadowMarginsAreTakenAsTheThemeGivesThem) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig(
		"shadow_top_height=34\nshadow_left_width=36\nshadow_bottom_height=48\nshadow_right_width=40\n"));
	Probe theme(&sys, "bare", &cfg);
	const std::string messages = initMessages(theme);
	EXPECT_EQ(std::string::npos, messages.find("Theme setting 'shadow_")) << messages;
	const Common::Rect s = theme.shadowRect(Common::Rect(20, 20, 40, 40), ThemeModern::kShadowSmall);
	EXPECT_EQ(20 - 34 / 2, s.top);
	EXPECT_EQ(20 - 36 / 2, s.left);
	EXPECT_EQ(40 + 48 / 2 + 1, s.bottom);
	EXPECT_EQ(40 + 40 / 2 + 1, s.right);
}

// The widest margin a theme may give still keeps every rectangle in range:
// the shadow around a widget, and the shadow draw area, are clipped to the
// screen, and drawing stays inside it. One more is refused.
TEST(ThemeModernConfig, WidestShadowMarginsStillDrawInsideTheScreen) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	const Common::ConfigFile cfg = parseConfig(bareConfig("shadow_top_height=16383\nshadow_left_width=16383\n"
	                                                      "shadow_bottom_height=16383\nshadow_right_width=16384\n"));
	Probe theme(&sys, "bare", &cfg);
	const std::string messages = initMessages(theme);
	EXPECT_NE(std::string::npos, messages.find("Theme setting 'shadow_right_width' is 16384, outside 0 to 16383; 4 is used"))
		<< messages;
	EXPECT_EQ(std::string::npos, messages.find("Theme setting 'shadow_top_height'")) << messages;
	EXPECT_EQ(std::string::npos, messages.find("Theme setting 'shadow_left_width'")) << messages;
	EXPECT_EQ(std::string::npos, messages.find("Theme setting 'shadow_bottom_height'")) << messages;

	const Common::Rect w(300, 180, 319, 199);
	const Common::Rect s = theme.shadowRect(w, ThemeModern::kShadowSmall);
	EXPECT_EQ(180 - 16383 / 2, s.top);
	EXPECT_EQ(300 - 16383 / 2, s.left);
	EXPECT_EQ(199 + 16383 / 2 + 1, s.bottom);
	EXPECT_EQ(319 + 4 / 2 + 1, s.right);

	Pixmap white(1, 1, [](int, int) { return 0xFFFF; });
	const uint16 grey = (uint16)sys.RGBToColor(128, 128, 128);
	theme.fill(grey);
	theme.setDrawArea(w);
	theme.drawShadow(w, &white.s, &white.s, &white.s, &white.s, ThemeModern::kShadowSmall, false, false);
	theme.drawShadow(Common::Rect(0, 0, 1, 1), &white.s, &white.s, &white.s, &white.s, ThemeModern::kShadowSmall,
	                 false, false);
	theme.resetDrawArea();
	EXPECT_EQ(grey, theme.px(310, 190));  // the widget covers the inside
}

TEST(ThemeModernConfig, UnusableConfigurations) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(320, 200);
	struct Case {
		const char *text;
		const char *warning;
	};
	const Case cases[] = {
		{"[theme]\nversion=20\ntype=modern\n", "Theme config uses a different version (you have: '20', needed is: '21')"},
		{"[theme]\ntype=modern\n", "Theme config uses a different version (you have: '', needed is: '21')"},
		{"[theme]\nversion=21\ntype=classic\n", "Theme config is not for the modern style theme"},
		{"[theme]\nversion=21\n", "Theme config is not for the modern style theme"},
		{"[theme]\nversion=21\ntype=modern\n[XxY]\ninactive_dialog_shading=3\n", "no valid 'inactive_dialog_shading' specified"},
	};
	for (const Case &c : cases) {
		const Common::ConfigFile cfg = parseConfig(c.text);
		testing::internal::CaptureStderr();
		Probe theme(&sys, "bare", &cfg);
		EXPECT_FALSE(theme.init()) << c.text;
		const std::string messages = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, messages.find(c.warning)) << c.text << messages;
		// Drawing with a theme that could not be set up stays safe.
		theme.drawButton(Common::Rect(0, 0, 50, 20), "No", Theme::kStateEnabled, 0);
	}
	testing::internal::CaptureStderr();
	Probe missing(&sys, "no-such-theme");
	const std::string messages = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, messages.find("Can not find theme config file 'no-such-theme.ini'")) << messages;
	EXPECT_FALSE(missing.init());
	EXPECT_EQ(0, missing.getFontHeight());
}

// Our own theme, from the theme path.

struct ModernTheme {
	ModernTheme() {
		setConfig("themepath", kThemeDir);
		testSystem().setOverlaySize(640, 480);
	}
};

// Our own theme, set up and shown on the overlay.
struct ShownModernTheme {
	ModernTheme setup;
	TestSystem &sys = testSystem();
	Probe theme{&sys, "modern"};
	// False when the theme could not be set up.
	bool show() {
		if (!theme.init())
			return false;
		theme.enable();
		return true;
	}
};

TEST(ThemeModernFiles, OurThemeLoadsFromTheThemePath) {
	ModernTheme setup;
	TestSystem &sys = testSystem();
	ASSERT_TRUE(Theme::isThemeConfigUsable("modern", "modern"));
	{
		Probe theme(&sys, "modern");
		ASSERT_TRUE(theme.init());
		EXPECT_STREQ("Zivezez Modern", theme.getThemeName().c_str());
		ASSERT_TRUE(theme.hasImages());
		ASSERT_NE(nullptr, theme.getImage(0));
		EXPECT_EQ(48, theme.getImage(0)->w);
		EXPECT_EQ(nullptr, theme.getImage(1));
		EXPECT_TRUE(theme.ownCursor());
		// Its fonts: bold and normal 14 pixels high, italic 13.
		EXPECT_EQ(14, theme.getFontHeight(Theme::kFontStyleBold));
		EXPECT_EQ(14, theme.getFontHeight(Theme::kFontStyleFixedNormal));
		EXPECT_EQ(13, theme.getFontHeight(Theme::kFontStyleItalic));
		EXPECT_EQ(7 * 5, theme.getStringWidth("Hello", Theme::kFontStyleNormal));
		// A second init at the same size does not read the layout again.
		EXPECT_TRUE(theme.init());

		theme.enable();
		EXPECT_TRUE(sys.overlayVisible());
		EXPECT_TRUE(sys.cursor().visible);
		EXPECT_EQ(8u, sys.cursor().w);
		EXPECT_EQ(255, sys.cursor().image[sys.cursor().w - 1]);  // transparent beside the arrow's tip
		EXPECT_NE(255, sys.cursor().image[0]);
		theme.disable();
		EXPECT_FALSE(sys.overlayVisible());
	}
	// The pictures were handed back: a new theme loads them again.
	Probe again(&sys, "modern");
	EXPECT_TRUE(again.init());
}

TEST(ThemeModernPrimitives, DialogsAndButtons) {
	ShownModernTheme shown;
	ASSERT_TRUE(shown.show());
	Probe &theme = shown.theme;

	const Common::Rect main(0, 0, 640, 480);
	theme.drawDialogBackground(main, Theme::kHintMainDialog, Theme::kStateEnabled);
	EXPECT_EQ((uint16)theme.color(ThemeModern::kMainDialogStart), overlay(100, 0));
	EXPECT_EQ((uint16)theme.color(ThemeModern::kMainDialogEnd), overlay(100, 479));

	// A dialog drawn with its background saved comes back from the saved copy.
	theme.openDialog(true);
	const Common::Rect dialog(100, 100, 400, 300);
	theme.drawDialogBackground(dialog, Theme::kHintSaveBackground | Theme::kHintFirstDraw, Theme::kStateEnabled);
	theme.updateScreen();
	const uint16 inside = overlay(200, 150);
	const uint16 shadow = overlay(dialog.right + 1, dialog.bottom + 1);
	EXPECT_LT(brightness(shadow), brightness(theme.px(50, dialog.bottom + 1)));
	theme.drawButton(Common::Rect(180, 140, 280, 170), "Covered", Theme::kStateEnabled, 0);
	EXPECT_NE(inside, overlay(200, 150));
	theme.drawDialogBackground(dialog, Theme::kHintSaveBackground, Theme::kStateEnabled);
	EXPECT_EQ(inside, overlay(200, 150));
	EXPECT_EQ(shadow, overlay(dialog.right + 1, dialog.bottom + 1));

	// Buttons: the top edge's white row shows the gradient's colour.
	struct Case {
		Theme::WidgetState state;
		int start, end, text;
	};
	const Case cases[] = {
		{Theme::kStateEnabled, ThemeModern::kButtonBackgroundStart, ThemeModern::kButtonBackgroundEnd,
		 ThemeModern::kButtonTextEnabled},
		{Theme::kStateHighlighted, ThemeModern::kButtonBackgroundHighlightStart,
		 ThemeModern::kButtonBackgroundHighlightEnd, ThemeModern::kButtonTextHighlight},
		{Theme::kStateDisabled, ThemeModern::kButtonBackgroundStart, ThemeModern::kButtonBackgroundEnd,
		 ThemeModern::kButtonTextDisabled},
	};
	for (const Case &c : cases) {
		const Common::Rect b(120, 200, 220, 230);
		theme.drawButton(b, "OK", c.state, 0);
		const int factor = theme.gradientFactor(ThemeModern::kButtonFactor);
		const OverlayColor rowEnd = theme.calcGradient((uint16)theme.color(c.start), (uint16)theme.color(c.end), 6, 29, factor);
		const uint16 expected = (uint16)theme.calcGradient((uint16)theme.color(c.start), rowEnd, 3, 5, 1);
		const uint16 got = overlay(b.left + 7, b.top + 3);
		if (c.state == Theme::kStateDisabled) {
			const Rgb e = rgbOf(expected), g = rgbOf(got);
			EXPECT_NEAR(e.r * 70 / 100, g.r, 10);
			EXPECT_NEAR(e.g * 70 / 100, g.g, 10);
			EXPECT_NEAR(e.b * 70 / 100, g.b, 10);
		} else {
			EXPECT_EQ(expected, got) << "state " << c.state;
		}
		int label = 0;
		for (int y = b.top; y < b.bottom; ++y)
			for (int x = b.left; x < b.right; ++x)
				label += overlay(x, y) == (uint16)theme.color(c.text);
		EXPECT_GT(label, 10) << "state " << c.state;
	}
}

TEST(ThemeModernPrimitives, WidgetsSlidersAndTabs) {
	ShownModernTheme shown;
	ASSERT_TRUE(shown.show());
	TestSystem &sys = shown.sys;
	Probe &theme = shown.theme;

	// kBackgroundNone is drawn like a plain background.
	theme.drawWidgetBackground(Common::Rect(20, 20, 120, 60), 0, Theme::kBackgroundNone, Theme::kStateEnabled);
	theme.drawWidgetBackground(Common::Rect(200, 20, 300, 60), 0, Theme::kBackgroundPlain, Theme::kStateEnabled);
	for (int y = 20; y < 60; y += 3)
		for (int x = 0; x < 100; x += 7)
			ASSERT_EQ(overlay(20 + x, y), overlay(200 + x, y)) << x << "," << y;
	// The top edge's white row three pixels down, on the box's gradient.
	const int factor = theme.gradientFactor(ThemeModern::kWidgetFactor);
	const OverlayColor rowEnd = theme.calcGradient(theme.color(ThemeModern::kWidgetBackgroundStart),
	                                               theme.color(ThemeModern::kWidgetBackgroundEnd), 6, 39, factor);
	EXPECT_EQ((uint16)theme.calcGradient(theme.color(ThemeModern::kWidgetBackgroundStart), rowEnd, 3, 5, 1),
	          overlay(60, 23));

	// A slider of width 0 is only its trough.
	theme.drawSlider(Common::Rect(20, 100, 120, 114), 0, Theme::kStateEnabled);
	theme.drawWidgetBackground(Common::Rect(200, 100, 301, 115), Theme::kHintShadow, Theme::kBackgroundSlider,
	                           Theme::kStateEnabled);
	for (int y = 99; y < 116; ++y)
		for (int x = -1; x < 102; ++x)
			ASSERT_EQ(overlay(200 + x, y), overlay(20 + x, y)) << x << "," << y;
	theme.drawSlider(Common::Rect(20, 100, 120, 114), 50, Theme::kStateEnabled);
	EXPECT_NE(overlay(230, 103), overlay(30, 103));
	EXPECT_EQ(overlay(290, 103), overlay(110, 103));

	// Tabs: with no active tab every tab is inactive; the active one differs.
	Common::Array<Common::String> tabs;
	tabs.push_back("One");
	tabs.push_back("Two");
	const Common::Rect page(20, 200, 300, 400);
	theme.drawTab(page, 20, 80, tabs, -1, 0, 4, Theme::kStateEnabled);
	const uint16 inactive0 = overlay(page.left + 8, page.top + 3);
	EXPECT_EQ(inactive0, overlay(page.left + 81 + 8, page.top + 3));
	theme.drawTab(page, 20, 80, tabs, 0, 0, 4, Theme::kStateEnabled);
	EXPECT_NE(inactive0, overlay(page.left + 8, page.top + 3));
	EXPECT_GT(brightness(overlay(page.left + 8, page.top + 3)), brightness(inactive0));
	EXPECT_EQ(inactive0, overlay(page.left + 81 + 8, page.top + 3));

	// Check boxes: the checked pixmap's mark, the empty one's white.
	theme.drawCheckbox(Common::Rect(400, 20, 600, 40), "Checked", true, Theme::kStateEnabled);
	theme.drawCheckbox(Common::Rect(400, 60, 600, 80), "Empty", false, Theme::kStateEnabled);
	EXPECT_EQ(0, overlay(403, 23));
	EXPECT_EQ((uint16)sys.RGBToColor(255, 255, 255), overlay(403, 63));
}

// A tab row of no height with no active tab leaves the whole widget to the
// page: it starts at the widget's top, in the active tab's first colour.
TEST(ThemeModernPrimitives, TabsOfNoHeightWithoutAnActiveTabArePageOnly) {
	ShownModernTheme shown;
	ASSERT_TRUE(shown.show());
	Probe &theme = shown.theme;

	const Common::Rect r(20, 200, 300, 400);
	const Common::Array<Common::String> noTabs;
	auto snapshot = [&]() {
		std::vector<uint16> pixels;
		for (int y = r.top - 6; y < r.bottom + 6; ++y)
			for (int x = r.left - 6; x < r.right + 6; ++x)
				pixels.push_back(theme.px(x, y));
		return pixels;
	};

	theme.fill(0);
	theme.drawTab(r, 0, 80, noTabs, -1, 0, 4, Theme::kStateEnabled);
	const std::vector<uint16> drawn = snapshot();

	// The same steps with the page's top at the widget's top.
	theme.fill(0);
	const int factor = theme.gradientFactor(ThemeModern::kTabFactor);
	const int set = ThemeModern::kTabBkgdCorner;
	const Graphics::Surface *c = theme.pixmap(set), *t = theme.pixmap(set + 1), *l = theme.pixmap(set + 2),
	                        *f = theme.pixmap(set + 3);
	theme.restoreBackground(r, false);
	theme.drawRectMasked(r, c, t, l, f, 256, theme.color(ThemeModern::kTabBackgroundStart),
	                     theme.color(ThemeModern::kTabBackgroundEnd), factor, false, false);
	const OverlayColor pageStart = theme.calcGradient(theme.color(ThemeModern::kTabActiveStart),
	                                                  theme.color(ThemeModern::kTabActiveEnd), 0, r.height() - 1, factor);
	theme.drawShadow(r, c, t, l, f, ThemeModern::kShadowSmall, false, false);
	theme.drawRectMasked(r, c, t, l, f, 256, pageStart, theme.color(ThemeModern::kTabActiveEnd), factor, false, false);
	const std::vector<uint16> expected = snapshot();

	size_t differing = 0;
	size_t firstDiff = drawn.size();
	for (size_t i = 0; i < drawn.size(); ++i) {
		if (drawn[i] != expected[i] && firstDiff == drawn.size())
			firstDiff = i;
		differing += drawn[i] != expected[i];
	}
	const int rowLength = r.width() + 12;
	EXPECT_EQ(0u, differing) << "first at x " << (int)(firstDiff % rowLength) - 6 << ", y "
	                         << (int)(firstDiff / rowLength) - 6 << ": " << drawn[firstDiff] << " "
	                         << expected[firstDiff];
}

// Our own theme's pixmaps tiled into shadows with the widest margins a theme
// may give, for every primitive and at the screen's edges: drawing stays on
// the screen, and the background saved for a dialog comes back.
TEST(ThemeModernPrimitives, WidestShadowMarginsDrawEveryWidget) {
	ShownModernTheme shown;
	ASSERT_TRUE(shown.show());
	Probe &theme = shown.theme;
	theme.setShadowMargins(16383);

	Common::Array<Common::String> tabs;
	tabs.push_back("One");
	tabs.push_back("Two");
	const Common::Rect places[] = {Common::Rect(100, 100, 300, 200), Common::Rect(0, 0, 40, 20),
	                               Common::Rect(600, 460, 640, 480)};
	for (const Common::Rect &r : places) {
		theme.setDrawArea(r);
		theme.resetDrawArea();
		theme.openDialog(true);
		theme.drawDialogBackground(r, Theme::kHintSaveBackground | Theme::kHintFirstDraw, Theme::kStateEnabled);
		const uint16 inside = theme.px(r.left + 5, r.top + 5);
		theme.drawWidgetBackground(r, Theme::kHintShadow, Theme::kBackgroundSmallBorder, Theme::kStateEnabled);
		theme.drawWidgetBackground(r, Theme::kHintShadow, Theme::kBackgroundSlider, Theme::kStateEnabled);
		theme.drawButton(r, "OK", Theme::kStateHighlighted, 0);
		theme.drawSlider(r, 10, Theme::kStateEnabled);
		theme.drawTab(r, 10, 20, tabs, 0, 0, 4, Theme::kStateEnabled);
		theme.drawScrollbar(r, 2, 8, Theme::kScrollPartSlider, Theme::kStateEnabled);
		theme.drawPopUpWidget(r, "Choice", 0, Theme::kStateEnabled, Theme::kTextAlignLeft);
		theme.drawDialogBackground(r, Theme::kHintSaveBackground, Theme::kStateEnabled);
		EXPECT_EQ(inside, theme.px(r.left + 5, r.top + 5)) << r.left << "," << r.top;
		theme.updateScreen();
	}
	theme.disable();
}

TEST(ThemeModernPrimitives, ScrollBarsPopUpsAndText) {
	ShownModernTheme shown;
	ASSERT_TRUE(shown.show());
	Probe &theme = shown.theme;

	theme.drawDialogBackground(Common::Rect(0, 0, 640, 480), Theme::kHintMainDialog, Theme::kStateEnabled);

	// 16 wide: arrow boxes 17 high at both ends; the last row of each box is
	// its dark edge, the track begins below it.
	const Common::Rect bar(300, 100, 316, 300);
	theme.drawScrollbar(bar, 80, 40, Theme::kScrollPartNone, Theme::kStateEnabled);
	EXPECT_LT(brightness(overlay(308, bar.top + 16)), 120);
	EXPECT_GT(brightness(overlay(308, bar.top + 17)), 180);
	EXPECT_LT(brightness(overlay(308, bar.bottom - 17)), 120);
	EXPECT_GT(brightness(overlay(308, bar.bottom - 18)), 180);
	// The arrows point away from the track.
	EXPECT_EQ(0, overlay(308, bar.top + 6));
	EXPECT_NE(0, overlay(305, bar.top + 6));
	EXPECT_EQ(0, overlay(305, bar.bottom - 17 + 6));
	EXPECT_NE(0, overlay(305, bar.bottom - 17 + 10));
	EXPECT_EQ(0, overlay(308, bar.bottom - 17 + 10));

	// A pop-up field lower than two arrows: the upper arrow from its top,
	// the lower one cut at its bottom.
	const Common::Rect popUp(20, 100, 200, 108);
	theme.drawPopUpWidget(popUp, "", 0, Theme::kStateEnabled, Theme::kTextAlignLeft);
	const int arrowLeft = popUp.right - 4 - 9;
	EXPECT_EQ(0, overlay(arrowLeft + 4, popUp.top));       // the upper arrow's tip
	EXPECT_EQ(0, overlay(arrowLeft, popUp.top + 5));       // the lower arrow's wide row
	EXPECT_NE(0, overlay(arrowLeft, popUp.bottom));        // nothing below the field

	// Selected text, a caret in it, and the caret erased to the selection.
	const Common::Rect line(20, 200, 220, 216);
	theme.drawText(line, "Selected", Theme::kStateEnabled, Theme::kTextAlignLeft, true, 0, false, Theme::kFontStyleBold);
	EXPECT_EQ((uint16)theme.color(ThemeModern::kTextInvertedBackground), overlay(line.right - 2, line.top + 1));
	int text = 0;
	for (int x = line.left; x < line.right; ++x)
		for (int y = line.top; y < line.bottom; ++y)
			text += overlay(x, y) == (uint16)theme.color(ThemeModern::kTextInvertedColor);
	EXPECT_GT(text, 10);
	const Common::Rect caret(line.right - 5, line.top, line.right - 4, line.bottom);
	theme.drawCaret(caret, false, Theme::kStateEnabled);
	EXPECT_EQ((uint16)theme.color(ThemeModern::kCaretColor), overlay(caret.left, caret.top + 3));
	theme.drawCaret(caret, true, Theme::kStateEnabled);
	EXPECT_EQ((uint16)theme.color(ThemeModern::kTextInvertedBackground), overlay(caret.left, caret.top + 3));
	// At the screen's top edge the look around stays inside the screen.
	theme.drawCaret(Common::Rect(0, 0, 1, 10), true, Theme::kStateEnabled);

	theme.drawLineSeparator(Common::Rect(20, 300, 200, 310), Theme::kStateEnabled);
	EXPECT_EQ(0, overlay(100, 305));

	// Pictures: copied as they are, or with the key colour left out.
	const uint16 key = (uint16)(uint16)theme.color(ThemeModern::kColorTransparency);
	Pixmap picture(4, 4, [=](int x, int y) { return x == 0 ? key : (uint16)0x1234; });
	theme.drawSurface(Common::Rect(400, 400, 404, 404), picture.s, Theme::kStateEnabled, 256, false);
	EXPECT_EQ(key, overlay(400, 401));
	EXPECT_EQ(0x1234, overlay(402, 401));
	theme.drawSurface(Common::Rect(500, 400, 504, 404), picture.s, Theme::kStateEnabled, 256, true);
	EXPECT_NE(key, overlay(500, 401));
	// Half blended, and cut at the screen's corner.
	const uint16 below = overlay(639, 479);
	theme.drawSurface(Common::Rect(638, 478, 642, 482), picture.s, Theme::kStateEnabled, 128, false);
	EXPECT_EQ((uint16)theme.blendColor(0x1234, below, 128), overlay(639, 479));

	// One character in the state's colour, nothing outside its box.
	const Common::Rect cell(600, 20, 610, 40);
	theme.drawChar(cell, 'A', theme.getFont(Theme::kFontStyleNormal), Theme::kStateHighlighted);
	int marked = 0;
	for (int y = cell.top - 2; y < cell.bottom + 2; ++y)
		for (int x = cell.left - 2; x < cell.right + 2; ++x) {
			const bool inside = cell.contains(x, y);
			if (overlay(x, y) == (uint16)theme.color(ThemeModern::kColorStateHighlight))
				marked += inside ? 1 : 1000;
		}
	EXPECT_GT(marked, 5);
	EXPECT_LT(marked, 1000);
}

TEST(ThemeModernPrimitives, SavedWidgetBackgroundsComeBack) {
	ShownModernTheme shown;
	ASSERT_TRUE(shown.show());
	Probe &theme = shown.theme;
	theme.openDialog(false);

	const Common::Rect field(100, 100, 300, 130);
	const uint16 hints = Theme::kHintSaveBackground | Theme::kHintShadow;
	theme.drawWidgetBackground(field, hints | Theme::kHintFirstDraw, Theme::kBackgroundEditText, Theme::kStateEnabled);
	theme.updateScreen();
	const uint16 inside = overlay(150, 115), shadow = overlay(field.right, field.bottom);
	theme.drawText(Common::Rect(110, 105, 290, 125), "typed", Theme::kStateEnabled, Theme::kTextAlignLeft, true, 0,
	               false, Theme::kFontStyleNormal);
	EXPECT_NE(inside, overlay(150, 115));
	theme.drawWidgetBackground(field, hints, Theme::kBackgroundEditText, Theme::kStateEnabled);
	EXPECT_EQ(inside, overlay(150, 115));
	EXPECT_EQ(shadow, overlay(field.right, field.bottom));

	// During a full redraw the saved copy is not used: the box is drawn anew.
	theme.fill(0);
	theme.closeAllDialogs();
	theme.openDialog(false);
	theme.drawWidgetBackground(field, hints, Theme::kBackgroundEditText, Theme::kStateEnabled);
	EXPECT_EQ(inside, overlay(150, 115));
	// The rounded corner's key pixels show what lies below.
	EXPECT_EQ(0, overlay(field.left, field.top));
	EXPECT_NE(0, overlay(field.left + 3, field.top + 3));
}

// Broken themes: a warning, then the classic theme.

uint32 le32(const std::string &s, size_t at) {
	return (uint32)(byte)s[at] | (uint32)(byte)s[at + 1] << 8 | (uint32)(byte)s[at + 2] << 16 | (uint32)(byte)s[at + 3] << 24;
}

// A zip archive of stored entries.
std::string zipOf(const std::map<std::string, std::string> &entries) {
	std::string out, directory;
	auto u16 = [](std::string &s, uint32 v) { s += (char)(v & 0xFF); s += (char)(v >> 8); };
	auto u32 = [&](std::string &s, uint32 v) { u16(s, v & 0xFFFF); u16(s, v >> 16); };
	for (const auto &e : entries) {
		const uint32 crc = crc32(0, reinterpret_cast<const Bytef *>(e.second.data()), e.second.size());
		const uint32 offset = out.size();
		u32(out, 0x04034b50); u16(out, 10); u16(out, 0); u16(out, 0); u16(out, 0); u16(out, 0);
		u32(out, crc); u32(out, e.second.size()); u32(out, e.second.size());
		u16(out, e.first.size()); u16(out, 0);
		out += e.first + e.second;
		u32(directory, 0x02014b50); u16(directory, 20); u16(directory, 10); u16(directory, 0); u16(directory, 0);
		u16(directory, 0); u16(directory, 0); u32(directory, crc); u32(directory, e.second.size());
		u32(directory, e.second.size()); u16(directory, e.first.size()); u16(directory, 0); u16(directory, 0);
		u16(directory, 0); u16(directory, 0); u32(directory, 0); u32(directory, offset);
		directory += e.first;
	}
	const uint32 directoryOffset = out.size();
	out += directory;
	u32(out, 0x06054b50); u16(out, 0); u16(out, 0); u16(out, entries.size()); u16(out, entries.size());
	u32(out, directory.size()); u32(out, directoryOffset); u16(out, 0);
	EXPECT_EQ(0x04034b50u, le32(out, 0));
	return out;
}

const char *const kAllPixmapKeys[] = {
	"dialog_corner", "dialog_top", "dialog_left", "dialog_bkgd", "widget_corner", "widget_top", "widget_left",
	"widget_bkgd", "checkbox_empty", "checkbox_checked", "widget_arrow", "tab_corner", "tab_top", "tab_left",
	"tab_bkgd", "slider_bkgd_corner", "slider_bkgd_top", "slider_bkgd_left", "slider_bkgd_bkgd", "slider_corner",
	"slider_top", "slider_left", "slider_bkgd", "scrollbar_bkgd_corner", "scrollbar_bkgd_top", "scrollbar_bkgd_left",
	"scrollbar_bkgd_bkgd", "scrollbar_corner", "scrollbar_top", "scrollbar_left", "scrollbar_bkgd", "button_corner",
	"button_top", "button_left", "button_bkgd", "widget_small_corner", "widget_small_top", "widget_small_left",
	"widget_small_bkgd", "theme_logo", "popupwidget_corner", "popupwidget_top", "popupwidget_left",
	"popupwidget_bkgd", "edittext_bkgd_corner", "edittext_bkgd_top", "edittext_bkgd_left", "edittext_bkgd",
	"cursor_image"};

std::string bytesOf(const std::vector<byte> &v) {
	return std::string(v.begin(), v.end());
}

// A complete small theme: every pixmap is "p.bmp", the cursor "c.bmp".
std::map<std::string, std::string> smallTheme(const std::string &name, const std::string &extra = "") {
	std::string ini = "[theme]\nversion=21\ntype=Modern\n[XxY]\n" + extra;
	for (const char *key : kAllPixmapKeys)
		ini += std::string("pix_") + key + "=\"" + (std::string(key) == "cursor_image" ? "c.bmp" : "p.bmp") + "\"\n";
	std::map<std::string, std::string> files;
	files[name + ".ini"] = ini;
	files["p.bmp"] = bytesOf(makeBMP(4, 4, std::vector<uint32>(16, 0xFFFFFF)));
	files["c.bmp"] = bytesOf(makeBMP(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
	return files;
}


// A rectangle whose right edge lies left of its left edge (or its bottom
// above its top) is a caller's fault: every drawing operation of either
// theme stops the program with a failed check (at the latest where it clips
// the rectangle), instead of quietly drawing nothing. A picture is placed by
// its rectangle's corner alone and is left out.
TEST(ThemeInterfaceDeathTest, InvalidRectanglesAreFatalInEveryPrimitive) {
	enum Primitive {
		kDialogBackground, kText, kChar, kWidgetBackground, kButton, kSlider, kCheckbox, kTab,
		kScrollbar, kPopUp, kCaret, kLineSeparator, kRestoreBackground, kDirtyRect
	};
	const struct {
		Primitive primitive;
		const char *name;
	} cases[] = {
		{kDialogBackground, "drawDialogBackground"}, {kText, "drawText"}, {kChar, "drawChar"},
		{kWidgetBackground, "drawWidgetBackground"}, {kButton, "drawButton"}, {kSlider, "drawSlider"},
		{kCheckbox, "drawCheckbox"}, {kTab, "drawTab"}, {kScrollbar, "drawScrollbar"}, {kPopUp, "drawPopUpWidget"},
		{kCaret, "drawCaret"}, {kLineSeparator, "drawLineSeparator"}, {kRestoreBackground, "restoreBackground"},
		{kDirtyRect, "addDirtyRect"}
	};
	auto draw = [](Theme &theme, Primitive primitive) {
		Common::Rect r;
		r.left = 20;
		r.right = 10;
		r.top = 5;
		r.bottom = 30;
		Common::Array<Common::String> tabs;
		tabs.push_back("Tab");
		switch (primitive) {
		case kDialogBackground: theme.drawDialogBackground(r, 0, Theme::kStateEnabled); break;
		case kText: theme.drawText(r, "Text", Theme::kStateEnabled, Theme::kTextAlignLeft, false, 0, false, Theme::kFontStyleBold); break;
		case kChar: theme.drawChar(r, 'A', theme.getFont(), Theme::kStateEnabled); break;
		case kWidgetBackground: theme.drawWidgetBackground(r, 0, Theme::kBackgroundBorder, Theme::kStateEnabled); break;
		case kButton: theme.drawButton(r, "OK", Theme::kStateEnabled, 0); break;
		case kSlider: theme.drawSlider(r, 3, Theme::kStateEnabled); break;
		case kCheckbox: theme.drawCheckbox(r, "Box", true, Theme::kStateEnabled); break;
		case kTab: theme.drawTab(r, 10, 20, tabs, 0, 0, 2, Theme::kStateEnabled); break;
		case kScrollbar: theme.drawScrollbar(r, 2, 5, Theme::kScrollPartNone, Theme::kStateEnabled); break;
		case kPopUp: theme.drawPopUpWidget(r, "Pick", 0, Theme::kStateEnabled, Theme::kTextAlignLeft); break;
		case kCaret: theme.drawCaret(r, false, Theme::kStateEnabled); break;
		case kLineSeparator: theme.drawLineSeparator(r, Theme::kStateEnabled); break;
		case kRestoreBackground: theme.restoreBackground(r, false); break;
		case kDirtyRect: theme.addDirtyRect(r, false, false); break;
		}
	};
	TempDir dir;
	setConfig("themepath", dir.path());
	dir.writeFile("edges.zip", zipOf(smallTheme("edges")));
	for (const auto &c : cases) {
		for (int modern = 0; modern < 2; ++modern) {
			SCOPED_TRACE(std::string(c.name) + (modern ? " (modern)" : " (classic)"));
			EXPECT_DEATH({
				TestSystem sys(640, 480);
				Theme *theme = modern ? (Theme *)new Probe(&sys, "edges") : (Theme *)new GUI::ThemeClassic(&sys, "classic (builtin)");
				theme->enable();
				theme->openDialog(true);
				draw(*theme, c.primitive);
				fprintf(stderr, "drew nothing and went on\n");
				exit(0);
			}, "Assertion failed");
		}
	}
	setConfig("themepath", "");
}

TEST(ThemeModernFiles, BrokenThemesFallBackToClassic) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(640, 480);
	TempDir dir;
	setConfig("themepath", dir.path());
	ASSERT_TRUE(g_gui.loadThemeStyle("classic (builtin)"));

	std::vector<uint32> manyColors;
	for (uint32 i = 0; i < 256; ++i)
		manyColors.push_back(i << 16 | (255 - i) << 3);

	// A picture that lies beside the theme's folder, not in it or its
	// archive: a theme that names it, absolutely or going up, is broken.
	TempDir elsewhere;
	const std::string outside = elsewhere.writeFile("outside.bmp", bytesOf(makeBMP(4, 4, std::vector<uint32>(16, 0xFFFFFF))));
	const std::string up = "../" + outside.substr(outside.rfind('/', outside.rfind('/') - 1) + 1);
	auto renamePictures = [](std::map<std::string, std::string> &f, const std::string &ini, const std::string &to) {
		std::string &text = f[ini];
		for (size_t at; (at = text.find("\"p.bmp\"")) != std::string::npos;)
			text.replace(at, 7, "\"" + to + "\"");
	};

	struct Case {
		const char *name;
		std::function<void(std::map<std::string, std::string> &)> damage;
	};
	const Case cases[] = {
		{"good", [](std::map<std::string, std::string> &) {}},
		{"nopixmap", [](std::map<std::string, std::string> &f) { f.erase("p.bmp"); }},
		// Pixel data cut short is read as black; a header cut short is no picture.
		{"cutpixmap", [](std::map<std::string, std::string> &f) { f["p.bmp"].resize(20); }},
		{"notbmp", [](std::map<std::string, std::string> &f) { f["p.bmp"] = "GIF89a and more"; }},
		{"version", [](std::map<std::string, std::string> &f) { f["version.ini"].replace(f["version.ini"].find("21"), 2, "20"); }},
		{"nofont", [](std::map<std::string, std::string> &f) { f["nofont.ini"] += "fontfile_bold=\"missing.bdf\"\n"; }},
		{"badfont", [](std::map<std::string, std::string> &f) {
			 f["badfont.ini"] += "fontfile_normal=\"bad.bdf\"\n";
			 f["bad.bdf"] = "STARTFONT 2.1\nFONTBOUNDINGBOX 999999 -3 0 0\n";
		 }},
		{"colorful", [&](std::map<std::string, std::string> &f) { f["c.bmp"] = bytesOf(makeBMP(16, 16, manyColors)); }},
		{"abspixmap", [&](std::map<std::string, std::string> &f) { renamePictures(f, "abspixmap.ini", outside); }},
		{"uppixmap", [&](std::map<std::string, std::string> &f) { renamePictures(f, "uppixmap.ini", up); }},
	};
	for (const Case &c : cases) {
		std::map<std::string, std::string> files = smallTheme(c.name);
		c.damage(files);
		dir.writeFile(std::string(c.name) + ".zip", zipOf(files));

		const bool good = std::string(c.name) == "good";
		EXPECT_EQ(good, g_gui.loadThemeStyle(c.name)) << c.name;
		ASSERT_NE(nullptr, g_gui.theme());
		if (good) {
			EXPECT_NE(nullptr, dynamic_cast<ThemeModern *>(g_gui.theme()));
			ASSERT_TRUE(g_gui.loadThemeStyle("classic (builtin)"));
		} else {
			EXPECT_NE(nullptr, dynamic_cast<GUI::ThemeClassic *>(g_gui.theme())) << c.name;
		}
	}
	// A cursor of exactly 255 colours besides the transparent one is fine.
	manyColors.resize(255);
	manyColors.push_back(0xFF00FF);
	std::map<std::string, std::string> files = smallTheme("colors255", "color_transparency=255 0 255\n");
	files["c.bmp"] = bytesOf(makeBMP(16, 16, manyColors));
	dir.writeFile("colors255.zip", zipOf(files));
	EXPECT_TRUE(g_gui.loadThemeStyle("colors255"));
	EXPECT_NE(nullptr, dynamic_cast<ThemeModern *>(g_gui.theme()));
	ASSERT_TRUE(g_gui.loadThemeStyle("classic (builtin)"));
	setConfig("themepath", "");
}

const char kSmallBdf[] =
	"STARTFONT 2.1\nFONT -test-small\nFONTBOUNDINGBOX 4 6 0 -1\nFONT_ASCENT 5\nFONT_DESCENT 1\nCHARS 1\n"
	"STARTCHAR A\nENCODING 65\nDWIDTH 4 0\nBBX 4 6 0 -1\nBITMAP\n60\n90\nF0\n90\n90\n00\nENDCHAR\nENDFONT\n";

TEST(ThemeModernFiles, FontsFromTheArchiveOnBigScreensOnly) {
	TestSystem &sys = testSystem();
	TempDir dir;
	setConfig("themepath", dir.path());
	GUI::Theme::setFontCacheDirectory(dir.path().c_str());
	const char *const keys[] = {"fontfile_bold", "fontfile_normal", "fontfile_italic",
	                            "fontfile_fixed_normal", "fontfile_fixed_bold", "fontfile_fixed_italic"};
	std::string fonts;
	for (const char *key : keys)
		fonts += std::string(key) + "=\"small.bdf\"\n";
	std::map<std::string, std::string> files = smallTheme("fonts", fonts);
	files["small.bdf"] = kSmallBdf;
	dir.writeFile("fonts.zip", zipOf(files));

	struct Case {
		int w, h;
		bool themeFonts;
	};
	const Case cases[] = {{400, 270, true}, {320, 240, false}, {399, 300, false}, {640, 269, false}};
	for (const Case &c : cases) {
		sys.setOverlaySize(c.w, c.h);
		Probe theme(&sys, "fonts");
		ASSERT_TRUE(theme.init()) << c.w << "x" << c.h;
		for (int style = Theme::kFontStyleBold; style <= Theme::kFontStyleItalic; ++style)
			EXPECT_EQ(c.themeFonts, theme.getFontHeight((Theme::FontStyle)style) == 6) << c.w << "x" << c.h;
	}
	sys.setOverlaySize(640, 480);
	Probe theme(&sys, "fonts");
	ASSERT_TRUE(theme.init());
	// Fixed fonts stay registered by name and are shared with later themes.
	ASSERT_NE(nullptr, theme.getFont(Theme::kFontStyleFixedBold));
	EXPECT_EQ(FontMan.getFontByName("newgui_fixed_bold"), theme.getFont(Theme::kFontStyleFixedBold));
	EXPECT_EQ(4, theme.getStringWidth("A", Theme::kFontStyleNormal));
	EXPECT_EQ(4, theme.getCharWidth('A', Theme::kFontStyleItalic));
	setConfig("themepath", "");
	GUI::Theme::setFontCacheDirectory(fontCacheDirectory().c_str());
}

// A font named only in the layout of one overlay size is not used at
// another size: there the key is no string of the layout, whatever text an
// earlier layout left.
TEST(ThemeModernFiles, FontsNamedForOneOverlaySizeOnly) {
	TestSystem &sys = testSystem();
	TempDir dir;
	setConfig("themepath", dir.path());
	GUI::Theme::setFontCacheDirectory(dir.path().c_str());
	std::map<std::string, std::string> files = smallTheme("sizedfonts");
	files["sizedfonts.ini"] += "[640x480]\nfontfile_bold=\"small.bdf\"\n";
	files["small.bdf"] = kSmallBdf;
	dir.writeFile("sizedfonts.zip", zipOf(files));

	sys.setOverlaySize(640, 480);
	{
		Probe theme(&sys, "sizedfonts");
		ASSERT_TRUE(theme.init());
		EXPECT_EQ(6, theme.getFontHeight(Theme::kFontStyleBold));
		EXPECT_EQ(FontMan.getFontByUsage(Graphics::FontManager::kFontUsageBigGUI), theme.getFont(Theme::kFontStyleNormal));

		sys.setOverlaySize(800, 600);
		ASSERT_TRUE(theme.init());
		EXPECT_EQ(FontMan.getFontByUsage(Graphics::FontManager::kFontUsageBigGUI), theme.getFont(Theme::kFontStyleBold));
	}
	sys.setOverlaySize(640, 480);
	setConfig("themepath", "");
	GUI::Theme::setFontCacheDirectory(fontCacheDirectory().c_str());
}

// Overlay colours in the 565 layout, or in 555 after the game changed the
// overlay's pixel format.
class FormatSwitchingSystem : public TestSystem {
public:
	FormatSwitchingSystem(int w, int h) : TestSystem(w, h) {}
	bool use555 = false;
	OverlayColor RGBToColor(uint8 r, uint8 g, uint8 b) override {
		if (!use555)
			return TestSystem::RGBToColor(r, g, b);
		return (OverlayColor)(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
	}
	void colorToRGB(OverlayColor color, uint8 &r, uint8 &g, uint8 &b) override {
		if (!use555) {
			TestSystem::colorToRGB(color, r, g, b);
			return;
		}
		r = (uint8)(((color >> 10) & 0x1F) << 3);
		g = (uint8)(((color >> 5) & 0x1F) << 3);
		b = (uint8)((color & 0x1F) << 3);
	}
};

// Pixmaps are converted to the overlay's format when they are loaded: after
// a change of format, enable and refresh load them again and read the
// colours anew; an init at the same size alone does not.
TEST(ThemeModernFiles, PixmapsAndColoursFollowTheOverlayFormat) {
	TempDir dir;
	setConfig("themepath", dir.path());
	dir.writeFile("format.zip", zipOf(smallTheme("format", "caret_color=255 0 0\n")));
	{
		FormatSwitchingSystem sys(640, 480);
		Probe theme(&sys, "format");
		ASSERT_TRUE(theme.init());
		theme.enable();
		EXPECT_EQ(0xF800, (uint16)theme.color(ThemeModern::kCaretColor));
		EXPECT_EQ(0xFFFF, *static_cast<const uint16 *>(theme.getImage(0)->pixels));
		theme.disable();

		sys.use555 = true;
		scalerPixelFormat = PixelFormat555;
		theme.init();
		EXPECT_EQ(0xF800, (uint16)theme.color(ThemeModern::kCaretColor));
		theme.enable();
		EXPECT_EQ(0x7C00, (uint16)theme.color(ThemeModern::kCaretColor));
		EXPECT_EQ(0x7FFF, *static_cast<const uint16 *>(theme.getImage(0)->pixels));
		// The caret is drawn in the colour of the present format.
		theme.drawCaret(Common::Rect(10, 10, 11, 20), false, Theme::kStateEnabled);
		EXPECT_EQ(0x7C00, (uint16)sys.overlayPixel(10, 12));

		sys.use555 = false;
		scalerPixelFormat = PixelFormat565;
		theme.refresh();
		EXPECT_EQ(0xF800, (uint16)theme.color(ThemeModern::kCaretColor));
		EXPECT_EQ(0xFFFF, *static_cast<const uint16 *>(theme.getImage(0)->pixels));
		theme.disable();
	}
	setConfig("themepath", "");
	testSystem();
}

// A platform whose cursor takes no palette of its own, as the handheld's.
class NoCursorPaletteSystem : public TestSystem {
public:
	NoCursorPaletteSystem(int w, int h) : TestSystem(w, h) {}
	bool hasFeature(Feature f) override { return f != kFeatureCursorPalette; }
};

// The theme's cursor: its picture's colours in the order they first occur,
// the key colour transparent, the configured hotspot and scale; disable
// gives the game's cursor back.
TEST(ThemeModernFiles, ThemeCursorWhileEnabled) {
	TempDir dir;
	setConfig("themepath", dir.path());
	dir.writeFile("pointer.zip", zipOf(smallTheme("pointer",
		"color_transparency=255 255 255\ncursor_hotspot_x=1\ncursor_hotspot_y=1\ncursor_targetScale=2\n")));
	{
		TestSystem &sys = testSystem();
		sys.setOverlaySize(640, 480);
		const byte gameCursor = 7;
		CursorMan.pushCursor(&gameCursor, 1, 1, 0, 0, 255, 1);
		{
			Probe theme(&sys, "pointer");
			ASSERT_TRUE(theme.init());
			EXPECT_TRUE(theme.ownCursor());
			theme.enable();
			const TestSystem::CursorState &cursor = sys.cursor();
			EXPECT_TRUE(cursor.visible);
			ASSERT_EQ(2u, cursor.w);
			ASSERT_EQ(2u, cursor.h);
			// Red, green, blue, then white: the key colour.
			EXPECT_EQ((std::vector<byte>{0, 1, 2, 255}), cursor.image);
			EXPECT_EQ(1, cursor.hotspotX);
			EXPECT_EQ(1, cursor.hotspotY);
			EXPECT_EQ(255, cursor.keycolor);
			EXPECT_EQ(2, cursor.targetScale);
			EXPECT_FALSE(cursor.paletteDisabled);
			EXPECT_EQ((std::vector<byte>{248, 0, 0, 255, 0, 252, 0, 255, 0, 0, 248, 255}),
			          std::vector<byte>(cursor.palette.begin(), cursor.palette.begin() + 12));
			// A second enable does not stack the cursor twice.
			theme.enable();
			theme.disable();
			EXPECT_EQ((std::vector<byte>{gameCursor}), sys.cursor().image);
		}
		CursorMan.popCursor();
	}
	{
		NoCursorPaletteSystem sys(640, 480);
		Probe theme(&sys, "pointer");
		EXPECT_TRUE(theme.init());
		EXPECT_FALSE(theme.ownCursor());
	}
	setConfig("themepath", "");
	testSystem();
}

// Colour keys of the theme, each given its own colour below.
const char *const kPrimitiveColourKeys[] = {
	"main_dialog_start", "main_dialog_end", "dialog_start", "dialog_end", "widget_bkgd_start", "widget_bkgd_end",
	"widget_bkgd_small_start", "widget_bkgd_small_end", "button_bkgd_start", "button_bkgd_end",
	"slider_background_start", "slider_background_end", "slider_start", "slider_end", "tab_active_start",
	"tab_inactive_start", "scrollbar_button_start", "scrollbar_button_end", "scrollbar_slider_start",
	"slider_highlight_start", "slider_highlight_end", "button_bkgd_highlight_start", "button_bkgd_highlight_end",
	"scrollbar_button_highlight_start", "scrollbar_button_highlight_end", "scrollbar_slider_highlight_start",
	"popupwidget_start", "popupwidget_end", "popupwidget_highlight_start", "popupwidget_highlight_end",
	"edittext_background_start", "edittext_background_end"};

Rgb primitiveColour(const std::string &key) {
	for (size_t i = 0; i < ARRAYSIZE(kPrimitiveColourKeys); ++i)
		if (key == kPrimitiveColourKeys[i])
			return {8 * ((int)i + 1), 200 - 4 * (int)i, 60 + 2 * (int)i};
	ADD_FAILURE() << "no colour for " << key;
	return {0, 0, 0};
}

// Every pixmap of the small theme is white: a box shows its gradient's
// colours themselves, the start in its top row and the end in its bottom row.
TEST(ThemeModernPrimitives, HintsAndStatesPickTheirColours) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(640, 480);
	TempDir dir;
	setConfig("themepath", dir.path());
	std::string colours;
	for (const char *key : kPrimitiveColourKeys) {
		const Rgb c = primitiveColour(key);
		colours += std::string(key) + "=" + std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\n";
	}
	dir.writeFile("hints.zip", zipOf(smallTheme("hints", colours)));
	Probe theme(&sys, "hints");
	ASSERT_TRUE(theme.init());

	typedef std::function<void(Probe &)> Draw;
	const Common::Rect r(100, 100, 200, 140);
	Common::Array<Common::String> tabs;
	tabs.push_back("One");
	tabs.push_back("Two");
	struct Case {
		const char *what;
		Draw draw;
		int x, y;
		const char *colour;
	};
	const Case cases[] = {
		{"main dialog", [&](Probe &t) { t.drawDialogBackground(r, Theme::kHintMainDialog, Theme::kStateEnabled); },
		 110, 100, "main_dialog_start"},
		{"main dialog", [&](Probe &t) { t.drawDialogBackground(r, Theme::kHintMainDialog, Theme::kStateEnabled); },
		 110, 139, "main_dialog_end"},
		{"special dialog", [&](Probe &t) { t.drawDialogBackground(r, Theme::kHintSpecialDialog, Theme::kStateEnabled); },
		 110, 100, "main_dialog_start"},
		{"special dialog", [&](Probe &t) { t.drawDialogBackground(r, Theme::kHintSpecialDialog, Theme::kStateEnabled); },
		 110, 139, "main_dialog_end"},
		{"dialog", [&](Probe &t) { t.drawDialogBackground(r, 0, Theme::kStateEnabled); }, 110, 100, "dialog_start"},
		{"dialog", [&](Probe &t) { t.drawDialogBackground(r, 0, Theme::kStateEnabled); }, 110, 139, "dialog_end"},
		{"plain dialog", [&](Probe &t) { t.drawDialogBackground(r, Theme::kHintPlainColor, Theme::kStateEnabled); },
		 110, 100, "dialog_end"},
		{"plain widget",
		 [&](Probe &t) { t.drawWidgetBackground(r, 0, Theme::kBackgroundPlain, Theme::kStateEnabled); }, 110, 100,
		 "widget_bkgd_start"},
		{"plain-colour border",
		 [&](Probe &t) { t.drawWidgetBackground(r, Theme::kHintPlainColor, Theme::kBackgroundBorder, Theme::kStateEnabled); },
		 110, 100, "widget_bkgd_end"},
		{"small border",
		 [&](Probe &t) { t.drawWidgetBackground(r, 0, Theme::kBackgroundSmallBorder, Theme::kStateEnabled); }, 110,
		 100, "widget_bkgd_small_start"},
		{"small border",
		 [&](Probe &t) { t.drawWidgetBackground(r, 0, Theme::kBackgroundSmallBorder, Theme::kStateEnabled); }, 110,
		 139, "widget_bkgd_small_end"},
		{"edit field",
		 [&](Probe &t) { t.drawWidgetBackground(r, 0, Theme::kBackgroundEditText, Theme::kStateEnabled); }, 110, 139,
		 "edittext_background_end"},
		{"slider trough",
		 [&](Probe &t) { t.drawWidgetBackground(r, 0, Theme::kBackgroundSlider, Theme::kStateEnabled); }, 110, 100,
		 "slider_background_start"},
		{"button", [&](Probe &t) { t.drawButton(r, "OK", Theme::kStateEnabled, 0); }, 101, 100, "button_bkgd_start"},
		{"highlighted button", [&](Probe &t) { t.drawButton(r, "OK", Theme::kStateHighlighted, 0); }, 101, 100,
		 "button_bkgd_highlight_start"},
		{"highlighted button", [&](Probe &t) { t.drawButton(r, "OK", Theme::kStateHighlighted, 0); }, 101, 139,
		 "button_bkgd_highlight_end"},
		{"pop-up", [&](Probe &t) { t.drawPopUpWidget(r, "", 0, Theme::kStateEnabled, Theme::kTextAlignLeft); }, 101,
		 139, "popupwidget_end"},
		{"highlighted pop-up",
		 [&](Probe &t) { t.drawPopUpWidget(r, "", 0, Theme::kStateHighlighted, Theme::kTextAlignLeft); }, 101, 100,
		 "popupwidget_highlight_start"},
		// A slider at half: the bar over the left part of the trough.
		{"slider bar", [&](Probe &t) { t.drawSlider(Common::Rect(100, 300, 300, 314), 50, Theme::kStateEnabled); },
		 101, 300, "slider_start"},
		{"slider trough", [&](Probe &t) { t.drawSlider(Common::Rect(100, 300, 300, 314), 50, Theme::kStateEnabled); },
		 200, 300, "slider_background_start"},
		{"highlighted slider bar",
		 [&](Probe &t) { t.drawSlider(Common::Rect(100, 300, 300, 314), 50, Theme::kStateHighlighted); }, 101, 300,
		 "slider_highlight_start"},
		{"highlighted slider bar",
		 [&](Probe &t) { t.drawSlider(Common::Rect(100, 300, 300, 314), 50, Theme::kStateHighlighted); }, 101, 313,
		 "slider_highlight_end"},
		// Scroll bar 16 wide from 100 to 300, its slider 50 down and 40 high.
		{"up box", [&](Probe &t) { t.drawScrollbar(Common::Rect(400, 100, 416, 300), 50, 40, Theme::kScrollPartNone, Theme::kStateEnabled); },
		 401, 100, "scrollbar_button_start"},
		{"pressed up box", [&](Probe &t) { t.drawScrollbar(Common::Rect(400, 100, 416, 300), 50, 40, Theme::kScrollPartUpArrow, Theme::kStateEnabled); },
		 401, 100, "scrollbar_button_highlight_start"},
		{"pressed up box, down box", [&](Probe &t) { t.drawScrollbar(Common::Rect(400, 100, 416, 300), 50, 40, Theme::kScrollPartUpArrow, Theme::kStateEnabled); },
		 401, 299, "scrollbar_button_end"},
		{"pressed down box", [&](Probe &t) { t.drawScrollbar(Common::Rect(400, 100, 416, 300), 50, 40, Theme::kScrollPartDownArrow, Theme::kStateEnabled); },
		 401, 299, "scrollbar_button_highlight_end"},
		{"scroll slider", [&](Probe &t) { t.drawScrollbar(Common::Rect(400, 100, 416, 300), 50, 40, Theme::kScrollPartNone, Theme::kStateEnabled); },
		 403, 150, "scrollbar_slider_start"},
		{"scroll slider, lower end", [&](Probe &t) { t.drawScrollbar(Common::Rect(400, 100, 416, 300), 50, 40, Theme::kScrollPartNone, Theme::kStateEnabled); },
		 403, 189, "scrollbar_slider_start"},
		{"dragged scroll slider", [&](Probe &t) { t.drawScrollbar(Common::Rect(400, 100, 416, 300), 50, 40, Theme::kScrollPartSlider, Theme::kStateEnabled); },
		 403, 150, "scrollbar_slider_highlight_start"},
		// Tabs of 80 pixels one pixel apart; the second one is active.
		{"inactive tab", [&](Probe &t) { t.drawTab(Common::Rect(20, 200, 300, 400), 20, 80, tabs, 1, 0, 4, Theme::kStateEnabled); },
		 25, 200, "tab_inactive_start"},
		{"active tab", [&](Probe &t) { t.drawTab(Common::Rect(20, 200, 300, 400), 20, 80, tabs, 1, 0, 4, Theme::kStateEnabled); },
		 106, 200, "tab_active_start"},
	};
	for (const Case &c : cases) {
		theme.fill(0);
		c.draw(theme);
		const Rgb want = primitiveColour(c.colour);
		EXPECT_EQ((uint16)sys.RGBToColor(want.r, want.g, want.b), theme.px(c.x, c.y))
			<< c.what << " at " << c.x << "," << c.y << " wants " << c.colour;
	}

	// A disabled check box is its pixmap half blended with what lies below.
	const uint16 below = (uint16)sys.RGBToColor(0, 0, 200), white = (uint16)sys.RGBToColor(255, 255, 255);
	for (Theme::WidgetState state : {Theme::kStateEnabled, Theme::kStateDisabled}) {
		theme.fill(below);
		theme.drawCheckbox(Common::Rect(500, 20, 600, 40), "", false, state);
		EXPECT_EQ(state == Theme::kStateDisabled ? (uint16)theme.blendColor(white, below, 128) : white, theme.px(501, 21))
			<< "state " << state;
	}
	setConfig("themepath", "");
}

// The slider trough follows "gradient_tab": the misspelt slider key read
// before it has no effect, nor has the slider bar's own factor.
TEST(ThemeModernPrimitives, SliderTroughTakesTheTabGradient) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(640, 480);
	TempDir dir;
	setConfig("themepath", dir.path());
	struct Case {
		const char *factors;
		bool endReached;
	};
	const Case cases[] = {
		{"gradient_tab=2\ngradient_silder_bkgd=1\ngradient_slider=1\n", true},
		{"gradient_tab=1\ngradient_silder_bkgd=2\ngradient_slider=2\n", false},
	};
	for (const Case &c : cases) {
		dir.writeFile("trough.zip", zipOf(smallTheme("trough",
			std::string("slider_background_start=0 0 0\nslider_background_end=0 0 248\n") + c.factors)));
		Probe theme(&sys, "trough");
		ASSERT_TRUE(theme.init());
		theme.fill(0);
		// 40 high: with factor 2 the end colour is reached half way down.
		theme.drawWidgetBackground(Common::Rect(100, 100, 200, 140), 0, Theme::kBackgroundSlider, Theme::kStateEnabled);
		EXPECT_EQ(c.endReached, theme.px(150, 130) == (uint16)sys.RGBToColor(0, 0, 248)) << c.factors;
	}
	setConfig("themepath", "");
}

// Drawn with kHintNoRestore, an enabled or highlighted button goes over what
// is there; a disabled one, and any button without the hint, first puts the
// saved background back around it.
TEST(ThemeModernPrimitives, ButtonsWithoutRestoreKeepWhatIsThere) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(640, 480);
	TempDir dir;
	setConfig("themepath", dir.path());
	dir.writeFile("norestore.zip", zipOf(smallTheme("norestore")));
	Probe theme(&sys, "norestore");
	ASSERT_TRUE(theme.init());
	const uint16 saved = 0x1234, drawn = 0x4321;
	const Common::Rect b(100, 100, 200, 130);
	struct Case {
		Theme::WidgetState state;
		uint16 hints;
		bool restored;
	};
	const Case cases[] = {
		{Theme::kStateEnabled, Theme::kHintNoRestore, false},
		{Theme::kStateHighlighted, Theme::kHintNoRestore, false},
		{Theme::kStateDisabled, Theme::kHintNoRestore, true},
		{Theme::kStateEnabled, 0, true},
	};
	for (const Case &c : cases) {
		theme.fill(saved);
		theme.closeAllDialogs();
		theme.openDialog(false);
		theme.fill(drawn);
		theme.drawButton(b, "OK", c.state, c.hints);
		// The corner of the shadow's rectangle that no shadow layer covers.
		EXPECT_EQ(c.restored ? saved : drawn, theme.px(b.right, b.top - 1)) << "state " << c.state << " hints " << c.hints;
		EXPECT_EQ(theme.px(b.right, b.top - 1), overlay(b.right, b.top - 1));
	}
	setConfig("themepath", "");
}

// Runs of this binary started by the tests below: a restart that reads the
// configuration written before, and a drawing run on a real X display.

const char kChildVariable[] = "ZZ_MODERN_THEME_CHILD";

std::string readFile(const std::string &name) {
	std::ifstream in(name, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// The program's start: the GUI manager takes "gui_theme" from the file.
[[noreturn]] void restartAndReport(const std::string &configFile, const std::string &result) {
	testSystem();
	rmdir(fontCacheDirectory().c_str());  // this run ends without cleaning up
	GUI::Theme::setFontCacheDirectory(configFile.substr(0, configFile.rfind('/')).c_str());
	Common::ConfigManager::instance().loadConfigFile(configFile.c_str());
	std::ofstream out(result);
	out << g_gui.theme()->getStylefileName().c_str() << " "
	    << (dynamic_cast<ThemeModern *>(g_gui.theme()) ? "modern" : "other") << "\n";
	out.close();
	_exit(0);
}

[[noreturn]] void drawAndExit(const std::string &prefix) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.registerDefault("joystick_num", -1);
	conf.set("themepath", kThemeDir.c_str(), Common::ConfigManager::kTransientDomain);
	conf.set("gui_theme", "modern", Common::ConfigManager::kTransientDomain);

	OSystem_SDL *sys = TestSupport::startSdlOverWhiteGame();
	TestSupport::ShotDialog dialog(sys, prefix, "Zivezez draws in the modern theme",
	                               [] { return std::string(dynamic_cast<ThemeModern *>(g_gui.theme()) ? "1" : "0"); });
	TestSupport::runShotDialogAndExit(dialog);
}

class ChildRun : public ::testing::Environment {
public:
	void SetUp() override {
		const char *value = getenv(kChildVariable);
		if (!value || !*value)
			return;
		const std::string run(value);
		if (run.compare(0, 8, "restart:") == 0) {
			const size_t split = run.find('|');
			restartAndReport(run.substr(8, split - 8), run.substr(split + 1));
		}
		if (run.compare(0, 5, "shot:") == 0)
			drawAndExit(run.substr(5));
	}
};
::testing::Environment *const s_childRun = ::testing::AddGlobalTestEnvironment(new ChildRun);

TEST(ThemeModernFiles, ChosenThemeSurvivesARestart) {
	TestSystem &sys = testSystem();
	sys.setOverlaySize(640, 480);
	TempDir dir;
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.loadConfigFile(dir.file("zivezez.ini").c_str());
	setConfig("themepath", kThemeDir);

	// The options dialog's switch: the setting, then the theme it names.
	setConfig("gui_theme", "modern");
	ASSERT_TRUE(g_gui.loadThemeStyle(conf.get("gui_theme")));
	ASSERT_NE(nullptr, dynamic_cast<ThemeModern *>(g_gui.theme()));
	conf.writeConfigFile();
	EXPECT_NE(std::string::npos, readFile(dir.file("zivezez.ini")).find("gui_theme=modern"));

	const std::string result = dir.file("result.txt");
	const std::string command = std::string("env ") + kChildVariable + "='restart:" + dir.file("zivezez.ini") + "|" +
	                            result + "' '" + selfPath() + "' > " + dir.file("restart.log") + " 2>&1";
	ASSERT_EQ(0, system(command.c_str())) << readFile(dir.file("restart.log"));
	EXPECT_EQ("modern modern\n", readFile(result)) << readFile(dir.file("restart.log"));

	ASSERT_TRUE(g_gui.loadThemeStyle("classic (builtin)"));
	setConfig("themepath", "");
}

// Red, green and blue of a pixel of a 24- or 32-bit screenshot, top row 0.
struct Screenshot : TestSupport::ScreenshotBmp {
	Rgb at(int x, int y) const {
		int c[3];
		if (!pixel(x, y, c))
			return {-1, -1, -1};
		return {c[0], c[1], c[2]};
	}
};

TEST(ThemeModernScreen, MessageDialogThroughTheSdlBackend) {
	if (!TestSupport::xvfbRunAvailable())
		GTEST_SKIP() << "xvfb-run or Xvfb is not installed";
	TempDir dir;
	const std::string prefix = dir.file("dialog");
	ASSERT_EQ(0, TestSupport::runSelfUnderXvfb(std::string(kChildVariable) + "=shot:" + prefix, prefix + ".log"))
	    << readFile(prefix + ".log");

	Screenshot shot;
	ASSERT_TRUE(shot.load(prefix + ".bmp")) << "no 24- or 32-bit screenshot";
	ASSERT_EQ(320, shot.width);
	int modern, x, y, w, h, bx, by, bw, bh;
	std::istringstream geometry(readFile(prefix + ".txt"));
	ASSERT_TRUE(geometry >> modern >> x >> y >> w >> h >> bx >> by >> bw >> bh);
	ASSERT_EQ(1, modern) << readFile(prefix + ".log");

	// Behind the dialog the white game picture, dimmed to 70 percent.
	const Rgb behind = shot.at(2, 2);
	EXPECT_NEAR(173, behind.r, 12);
	EXPECT_NEAR(173, behind.g, 12);
	EXPECT_NEAR(173, behind.b, 12);
	// The dialog's gradient: light at the top, darker and bluer further down.
	const Rgb top = shot.at(x + w / 2, y + 3), low = shot.at(x + w / 2, y + h - 4);
	EXPECT_GT(top.r, 215);
	EXPECT_LT(low.r, top.r);
	EXPECT_GT(low.b, low.r + 10);
	// The button: blue with a white label.
	int blue = 0, white = 0;
	for (int yy = y + by; yy < y + by + bh; ++yy)
		for (int xx = x + bx; xx < x + bx + bw; ++xx) {
			const Rgb c = shot.at(xx, yy);
			blue += c.b > c.r + 30;
			white += c.r > 240 && c.g > 240 && c.b > 240;
		}
	EXPECT_GT(blue, bw * bh / 3);
	EXPECT_GT(white, 5);
	// A soft shadow below the dialog's right part.
	EXPECT_LT(shot.at(x + w / 2, y + h + 1).r, behind.r - 10);
}

} // End of anonymous namespace
