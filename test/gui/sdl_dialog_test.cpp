// A message dialog drawn by the SDL backend with the classic theme on a real
// X display, checked through the backend's screenshot. The test runs itself
// again under xvfb-run; the second run (marked by an environment variable)
// draws, saves the screenshot and the dialog's geometry, and ends.

#include "common/config-manager.h"
#include "gui/newgui.h"
#include "test/support/sdl_screenshot.h"
#include "test/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>

namespace {

using TestSupport::readWholeFile;
using TestSupport::ScreenshotBmp;

const char kChildVariable[] = "ZZ_GUI_SCREENSHOT_PREFIX";
const char kMessage[] = "Zivezez checks its dialogs";

// The drawing run: never returns.
[[noreturn]] void drawAndExit(const std::string &prefix) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.registerDefault("joystick_num", -1);
	conf.set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);

	OSystem_SDL *sys = TestSupport::startSdlOverWhiteGame();
	TestSupport::ShotDialog dialog(sys, prefix, kMessage,
	                               [] { return std::to_string(g_gui.theme()->getFontHeight()); });
	TestSupport::runShotDialogAndExit(dialog);
}

// Takes over before any test when this process is the drawing run (after
// static initialisation, which the program's globals need).
class DrawingRun : public ::testing::Environment {
public:
	void SetUp() override {
		const char *prefix = getenv(kChildVariable);
		if (prefix && *prefix)
			drawAndExit(prefix);
	}
};
::testing::Environment *const s_drawingRun = ::testing::AddGlobalTestEnvironment(new DrawingRun);

// Pixels of rectangle (x, y, w, h) within 8 of the colour in each channel.
int count(const ScreenshotBmp &bmp, int x, int y, int w, int h, int r, int g, int b) {
	int n = 0;
	for (int yy = y; yy < y + h; yy++)
		for (int xx = x; xx < x + w; xx++) {
			int c[3];
			if (bmp.pixel(xx, yy, c) && abs(c[0] - r) <= 8 && abs(c[1] - g) <= 8 && abs(c[2] - b) <= 8)
				n++;
		}
	return n;
}

TEST(SdlDialogTest, ClassicMessageDialogOnTheScreen) {
	if (!TestSupport::xvfbRunAvailable())
		GTEST_SKIP() << "xvfb-run or Xvfb is not installed";

	TempDir dir("gui-shot");
	const std::string prefix = dir.file("dialog");
	ASSERT_FALSE(TestSupport::selfPath().empty());

	const int status = TestSupport::runSelfUnderXvfb(std::string(kChildVariable) + "=" + prefix, prefix + ".log");
	ASSERT_EQ(0, status) << readWholeFile(prefix + ".log");

	ScreenshotBmp bmp;
	ASSERT_TRUE(bmp.load(prefix + ".bmp")) << "no 24- or 32-bit screenshot";
	ASSERT_EQ(320, bmp.width);
	int x, y, w, h, fontHeight, bx, by, bw, bh;
	std::istringstream geometry(readWholeFile(prefix + ".txt"));
	ASSERT_TRUE(geometry >> fontHeight >> x >> y >> w >> h >> bx >> by >> bw >> bh);

	// The dialog's frame: light on the left, shadow on the right.
	EXPECT_EQ(h - 4, count(bmp, x, y + 2, 1, h - 4, 104, 104, 104));
	EXPECT_EQ(h - 4, count(bmp, x + w - 1, y + 2, 1, h - 4, 64, 64, 64));
	// The message in the text colour on its line, and nothing of it above.
	EXPECT_GT(count(bmp, x + 10, y + 10, w - 20, fontHeight + 2, 32, 160, 32), 20);
	EXPECT_EQ(0, count(bmp, x + 3, y + 3, w - 6, 6, 32, 160, 32));
	// The button with its label.
	EXPECT_GT(count(bmp, x + bx, y + by, bw, bh, 32, 160, 32), 5);
	EXPECT_GT(count(bmp, x + bx, y + by, 1, bh, 104, 104, 104), 0);
	// Inside the frame the white game picture shows through, darkened.
	int inside[3];
	ASSERT_TRUE(bmp.pixel(x + 4, y + 4, inside));
	EXPECT_LT(inside[0], 200);
	EXPECT_GT(inside[0], 16);
	EXPECT_NEAR(inside[0], inside[1], 8);
	EXPECT_NEAR(inside[1], inside[2], 8);

	if (::testing::Test::HasFailure())
		dir.keep();  // for a look
}

} // End of anonymous namespace
