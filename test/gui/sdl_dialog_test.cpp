// A message dialog drawn by the SDL backend with the classic theme on a real
// X display, checked through the backend's screenshot. The test runs itself
// again under xvfb-run; the second run (marked by an environment variable)
// draws, saves the screenshot and the dialog's geometry, and ends.

#include "backends/sdl/sdl_system.h"
#include "common/config-manager.h"
#include "gui/message.h"
#include "gui/newgui.h"
#include "gui/widget.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const char kChildVariable[] = "ZZ_GUI_SCREENSHOT_PREFIX";
const char kMessage[] = "Zivezez checks its dialogs";

// Saves a screenshot once the dialog has been drawn, then closes.
class ShotDialog : public GUI::MessageDialog {
public:
	ShotDialog(OSystem_SDL *sys, const std::string &prefix) : GUI::MessageDialog(kMessage, "OK"), _sys(sys), _prefix(prefix) {}
	void handleTickle() override {
		GUI::MessageDialog::handleTickle();
		// The first pass draws; the following ones have shown it.
		if (++_passes < 3)
			return;
		ok = _sys->saveScreenshot((_prefix + ".bmp").c_str());
		std::ofstream geometry(_prefix + ".txt");
		GUI::Widget *button = 0;
		for (GUI::Widget *w = firstChild(); w; w = w->next())
			if (w->getType() == GUI::kButtonWidget)
				button = w;
		geometry << _x << " " << _y << " " << _w << " " << _h << " " << g_gui.theme()->getFontHeight() << " "
		         << button->_x << " " << button->_y << " " << button->_w << " " << button->_h << "\n";
		close();
	}
	bool ok = false;

private:
	OSystem_SDL *_sys;
	std::string _prefix;
	int _passes = 0;
};

// The drawing run: never returns.
[[noreturn]] void drawAndExit(const std::string &prefix) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.registerDefault("joystick_num", -1);
	conf.set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);

	OSystem_SDL *sys = new OSystem_SDL();
	g_system = sys;
	sys->initBackend();
	sys->beginGFXTransaction();
	sys->setGraphicsMode(kGfxMode1x);
	sys->initSize(320, 200);
	sys->endGFXTransaction();

	// A white game picture behind the dialog.
	byte palette[4 * 2] = {0, 0, 0, 0, 255, 255, 255, 0};
	sys->setPalette(palette, 0, 2);
	static byte screen[320 * 200];
	memset(screen, 1, sizeof(screen));
	sys->copyRectToScreen(screen, 320, 0, 0, 320, 200);
	sys->updateScreen();

	ShotDialog dialog(sys, prefix);
	dialog.runModal();
	fflush(stdout);
	_exit(dialog.ok ? 0 : 3);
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

std::string readFile(const std::string &name) {
	std::ifstream in(name, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

struct Bmp {
	std::string data;
	int width = 0, height = 0, bpp = 0;
	uint32 offset = 0;

	bool load(const std::string &name) {
		data = readFile(name);
		if (data.size() < 54 || data[0] != 'B' || data[1] != 'M')
			return false;
		offset = le32(10);
		width = (int32)le32(18);
		height = (int32)le32(22);
		bpp = (byte)data[28] | (byte)data[29] << 8;
		return (bpp == 24 || bpp == 32) && width > 0 && height != 0;
	}
	uint32 le32(size_t at) const {
		return (uint32)(byte)data[at] | (uint32)(byte)data[at + 1] << 8 | (uint32)(byte)data[at + 2] << 16 |
		       (uint32)(byte)data[at + 3] << 24;
	}
	// Red, green and blue of (x, y) from the top; false outside.
	bool pixel(int x, int y, int rgb[3]) const {
		const int h = height < 0 ? -height : height;
		if (x < 0 || y < 0 || x >= width || y >= h)
			return false;
		const size_t pitch = ((size_t)width * (bpp / 8) + 3) & ~(size_t)3;
		const int row = height > 0 ? h - 1 - y : y;
		const size_t at = offset + row * pitch + (size_t)x * (bpp / 8);
		if (at + 3 > data.size())
			return false;
		rgb[0] = (byte)data[at + 2];
		rgb[1] = (byte)data[at + 1];
		rgb[2] = (byte)data[at];
		return true;
	}
	// Pixels of rectangle (x, y, w, h) within 8 of the colour in each channel.
	int count(int x, int y, int w, int h, int r, int g, int b) const {
		int n = 0;
		for (int yy = y; yy < y + h; yy++)
			for (int xx = x; xx < x + w; xx++) {
				int c[3];
				if (pixel(xx, yy, c) && abs(c[0] - r) <= 8 && abs(c[1] - g) <= 8 && abs(c[2] - b) <= 8)
					n++;
			}
		return n;
	}
};

TEST(SdlDialogTest, ClassicMessageDialogOnTheScreen) {
	if (system("command -v xvfb-run > /dev/null 2>&1 && command -v Xvfb > /dev/null 2>&1") != 0)
		GTEST_SKIP() << "xvfb-run or Xvfb is not installed";

	char dirTemplate[] = "/tmp/zz_gui_shot_XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(dirTemplate));
	const std::string prefix = std::string(dirTemplate) + "/dialog";
	char self[4096];
	const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
	ASSERT_GT(n, 0);
	self[n] = 0;

	// -noreset: the SDL library probes the display with a first connection,
	// whose end would otherwise reset the server. The X library keeps some
	// memory to the end of the drawing run.
	const std::string command = std::string("timeout 120 xvfb-run -a -s '-screen 0 640x480x24 -noreset -nolisten tcp' env ") + kChildVariable +
	                            "=" + prefix +
	                            " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LSAN_OPTIONS=detect_leaks=0 '" + self +
	                            "' > " + prefix + ".log 2>&1";
	const int status = system(command.c_str());
	ASSERT_EQ(0, status) << readFile(prefix + ".log");

	Bmp bmp;
	ASSERT_TRUE(bmp.load(prefix + ".bmp")) << "no 24- or 32-bit screenshot";
	ASSERT_EQ(320, bmp.width);
	int x, y, w, h, fontHeight, bx, by, bw, bh;
	std::istringstream geometry(readFile(prefix + ".txt"));
	ASSERT_TRUE(geometry >> x >> y >> w >> h >> fontHeight >> bx >> by >> bw >> bh);

	// The dialog's frame: light on the left, shadow on the right.
	EXPECT_EQ(h - 4, bmp.count(x, y + 2, 1, h - 4, 104, 104, 104));
	EXPECT_EQ(h - 4, bmp.count(x + w - 1, y + 2, 1, h - 4, 64, 64, 64));
	// The message in the text colour on its line, and nothing of it above.
	EXPECT_GT(bmp.count(x + 10, y + 10, w - 20, fontHeight + 2, 32, 160, 32), 20);
	EXPECT_EQ(0, bmp.count(x + 3, y + 3, w - 6, 6, 32, 160, 32));
	// The button with its label.
	EXPECT_GT(bmp.count(x + bx, y + by, bw, bh, 32, 160, 32), 5);
	EXPECT_GT(bmp.count(x + bx, y + by, 1, bh, 104, 104, 104), 0);
	// Inside the frame the white game picture shows through, darkened.
	int inside[3];
	ASSERT_TRUE(bmp.pixel(x + 4, y + 4, inside));
	EXPECT_LT(inside[0], 200);
	EXPECT_GT(inside[0], 16);
	EXPECT_NEAR(inside[0], inside[1], 8);
	EXPECT_NEAR(inside[1], inside[2], 8);

	if (::testing::Test::HasFailure())
		return;  // kept for a look
	for (const char *suffix : {".bmp", ".txt", ".log"})
		unlink((prefix + suffix).c_str());
	rmdir(dirTemplate);
}

} // End of anonymous namespace
