#ifndef TEST_SUPPORT_SDL_SCREENSHOT_H
#define TEST_SUPPORT_SDL_SCREENSHOT_H

// A dialog drawn by the real SDL backend on an X display and checked through
// the backend's screenshot. The test runs its own executable again under
// xvfb-run with an environment variable that marks the drawing run; that
// run starts the backend over a white game picture, shows a ShotDialog and
// ends; the test then reads the screenshot and the dialog's geometry.

#include "backends/sdl/sdl_system.h"
#include "gui/message.h"
#include "gui/widget.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace TestSupport {

inline std::string readWholeFile(const std::string &name) {
	std::ifstream in(name, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// This test executable's own path.
inline std::string selfPath() {
	char self[4096];
	const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
	return n > 0 ? std::string(self, n) : std::string();
}

inline bool xvfbRunAvailable() {
	return system("command -v xvfb-run > /dev/null 2>&1 && command -v Xvfb > /dev/null 2>&1") == 0;
}

// Runs this executable again on a display of its own with the assignment
// childEnvironment (NAME=value) added, its output in logFile; the exit
// status as system() gives it. -noreset: the SDL library probes the display
// with a first connection, whose end would otherwise reset the server; -a
// picks a free display. The X library keeps some memory to the end of the
// drawing run.
inline int runSelfUnderXvfb(const std::string &childEnvironment, const std::string &logFile) {
	const std::string command = "timeout 120 xvfb-run -a -s '-screen 0 640x480x24 -noreset -nolisten tcp' env " +
	                            childEnvironment +
	                            " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LSAN_OPTIONS=detect_leaks=0 '" + selfPath() +
	                            "' > " + logFile + " 2>&1";
	return system(command.c_str());
}

// The drawing run's backend: 1x graphics of 320x200 showing a white game
// picture. It becomes g_system and lives to the end of the process.
inline OSystem_SDL *startSdlOverWhiteGame() {
	OSystem_SDL *sys = new OSystem_SDL();
	g_system = sys;
	sys->initBackend();
	sys->beginGFXTransaction();
	sys->setGraphicsMode(kGfxMode1x);
	sys->initSize(320, 200);
	sys->endGFXTransaction();

	byte palette[4 * 2] = {0, 0, 0, 0, 255, 255, 255, 0};
	sys->setPalette(palette, 0, 2);
	static byte screen[320 * 200];
	memset(screen, 1, sizeof(screen));
	sys->copyRectToScreen(screen, 320, 0, 0, 320, 200);
	sys->updateScreen();
	return sys;
}

// A message dialog that saves prefix + ".bmp" once it has been drawn and
// shown, writes prefix + ".txt" (what lead gives, then the dialog's x, y,
// w, h and its button's x, y, w, h), and closes.
class ShotDialog : public GUI::MessageDialog {
public:
	ShotDialog(OSystem_SDL *sys, const std::string &prefix, const char *message, std::function<std::string()> lead)
		: GUI::MessageDialog(message, "OK"), _sys(sys), _prefix(prefix), _lead(lead) {}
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
		geometry << _lead() << " " << _x << " " << _y << " " << _w << " " << _h << " " << button->_x << " "
		         << button->_y << " " << button->_w << " " << button->_h << "\n";
		close();
	}
	bool ok = false;

private:
	OSystem_SDL *_sys;
	std::string _prefix;
	std::function<std::string()> _lead;
	int _passes = 0;
};

// Runs the dialog and ends the drawing run: 0 when the screenshot was saved.
[[noreturn]] inline void runShotDialogAndExit(ShotDialog &dialog) {
	dialog.runModal();
	fflush(stdout);
	_exit(dialog.ok ? 0 : 3);
}

// A 24- or 32-bit screenshot, bottom-up or top-down.
struct ScreenshotBmp {
	std::string data;
	int width = 0, height = 0, bpp = 0;
	uint32 offset = 0;

	bool load(const std::string &name) {
		data = readWholeFile(name);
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
};

} // namespace TestSupport

#endif
