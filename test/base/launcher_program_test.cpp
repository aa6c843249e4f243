// The real program without a target under an X server of the test's own:
// the launcher comes up, the program's own screenshot key saves it, and a
// quit from the window system ends the program. This binary is started
// again as the program, with a helper thread that plays the user.

#include <gtest/gtest.h>

#include "backends/sdl/sdl_system.h"
#include "base/program.h"
#include "common/system.h"
#include "test/support/xvfb_server.h"
#include "test/support/temp_dir.h"

#include <SDL.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kChildVariable[] = "ZZ_LAUNCHER_PROGRAM_CHILD";
const char kScreenshotName[] = "zivezez00000.bmp";

bool fileExists(const char *path) {
	return access(path, F_OK) == 0;
}

void pushKey(int type, SDLKey sym, SDLMod mod) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = type;
	ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
	ev.key.keysym.sym = sym;
	ev.key.keysym.mod = mod;
	SDL_PushEvent(&ev);
}

// Once the window is up, presses Alt+s until the screenshot is there, then
// Escape, which closes the launcher without a game; the window is closed if
// the program is still there after that. Gives up after a bounded time.
void playTheUser() {
	using namespace std::chrono;
	const auto deadline = steady_clock::now() + seconds(40);
	while (!SDL_GetVideoSurface() && steady_clock::now() < deadline)
		std::this_thread::sleep_for(milliseconds(100));
	// The first frames of the launcher and the window's own events.
	std::this_thread::sleep_for(milliseconds(1500));
	while (!fileExists(kScreenshotName) && steady_clock::now() < deadline) {
		SDL_SetModState(KMOD_LALT);
		pushKey(SDL_KEYDOWN, SDLK_s, KMOD_LALT);
		pushKey(SDL_KEYUP, SDLK_s, KMOD_LALT);
		std::this_thread::sleep_for(milliseconds(1500));
	}
	SDL_SetModState(KMOD_NONE);
	// The file is complete once the program said so; give it a moment.
	std::this_thread::sleep_for(milliseconds(300));
	pushKey(SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE);
	pushKey(SDL_KEYUP, SDLK_ESCAPE, KMOD_NONE);
	std::this_thread::sleep_for(milliseconds(5000));
	SDL_Event quit;
	memset(&quit, 0, sizeof(quit));
	quit.type = SDL_QUIT;
	SDL_PushEvent(&quit);
}

int runAsProgram() {
	std::thread user(playTheUser);
	user.detach();
	g_system = new OSystem_SDL();
	const char *argv[] = { "zivezez", "-c", "test.ini" };
	const int result = programMain(3, argv);
	g_system->quit();
	return result;
}

struct Result {
	int exitCode = -1;
	std::string out;
};

std::string readFile(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pixels of a 24- or 32-bit BMP as 0xRRGGBB, top row first.
struct Picture {
	int width = 0, height = 0;
	std::vector<uint32_t> pixels;
	uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

bool readBmp(const std::string &bmp, Picture &pic) {
	if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M')
		return false;
	auto le32 = [&](size_t at) {
		return (uint32_t)(uint8_t)bmp[at] | (uint32_t)(uint8_t)bmp[at + 1] << 8 | (uint32_t)(uint8_t)bmp[at + 2] << 16 |
		       (uint32_t)(uint8_t)bmp[at + 3] << 24;
	};
	const uint32_t offset = le32(10);
	const int32_t width = (int32_t)le32(18);
	int32_t height = (int32_t)le32(22);
	const int bpp = (uint8_t)bmp[28] | (uint8_t)bmp[29] << 8;
	if ((bpp != 24 && bpp != 32) || width <= 0 || height == 0)
		return false;
	const bool bottomUp = height > 0;
	height = height < 0 ? -height : height;
	const size_t pitch = ((size_t)width * (bpp / 8) + 3) & ~(size_t)3;
	if (offset + pitch * height > bmp.size())
		return false;
	pic.width = width;
	pic.height = height;
	pic.pixels.resize((size_t)width * height);
	for (int y = 0; y < height; ++y) {
		const size_t row = offset + (bottomUp ? height - 1 - y : y) * pitch;
		for (int x = 0; x < width; ++x) {
			const size_t at = row + (size_t)x * (bpp / 8);
			pic.pixels[(size_t)y * width + x] = (uint8_t)bmp[at + 2] << 16 | (uint8_t)bmp[at + 1] << 8 | (uint8_t)bmp[at];
		}
	}
	return true;
}

// Distinct colours in a rectangle given in launcher units (320 x 200).
size_t coloursIn(const Picture &pic, int scale, int x0, int y0, int x1, int y1) {
	std::set<uint32_t> colours;
	for (int y = y0 * scale; y < y1 * scale; ++y)
		for (int x = x0 * scale; x < x1 * scale; ++x)
			colours.insert(pic.at(x, y));
	return colours.size();
}

class LauncherProgramTest : public ::testing::Test {
protected:
	void SetUp() override {
		if (system("command -v xvfb-run > /dev/null 2>&1 && command -v Xvfb > /dev/null 2>&1") != 0)
			GTEST_SKIP() << "xvfb-run or Xvfb is not installed";
		_temp.reset(new TempDir("launcher-program"));
		_dir = _temp->path();
	}

	// Runs this binary as the program in the test's folder, with a time limit.
	Result runProgram(const std::string &display) {
		char self[4096];
		const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
		Result r;
		if (n <= 0)
			return r;
		self[n] = 0;
		const std::string outPath = _dir + "/.stdout";
		pid_t pid = fork();
		if (pid == 0) {
			if (chdir(_dir.c_str()) != 0)
				_exit(127);
			const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			dup2(out, 1);
			dup2(out, 2);
			setenv(kChildVariable, "1", 1);
			setenv("DISPLAY", display.c_str(), 1);
			setenv("SDL_VIDEODRIVER", "x11", 1);
			setenv("SDL_AUDIODRIVER", "dummy", 1);
			// The program ends through quit() without freeing what it holds.
			setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
			execl(self, self, (char *)nullptr);
			_exit(127);
		}
		int status = 0;
		const time_t deadline = time(nullptr) + 90;
		for (;;) {
			if (waitpid(pid, &status, WNOHANG) == pid)
				break;
			if (time(nullptr) > deadline) {
				kill(pid, SIGKILL);
				waitpid(pid, &status, 0);
				ADD_FAILURE() << "time limit reached";
				break;
			}
			poll(nullptr, 0, 50);
		}
		if (WIFEXITED(status))
			r.exitCode = WEXITSTATUS(status);
		r.out = readFile(outPath);
		return r;
	}

	// Starts the program on the configuration and reads its screenshot.
	void shoot(const std::string &ini, Picture &pic, int &scale, std::string *output = nullptr) {
		std::ofstream(_dir + "/test.ini") << ini;
		XServer server;
		const std::string display = server.start();
		ASSERT_FALSE(display.empty()) << "Xvfb did not start";
		const Result r = runProgram(display);
		if (output)
			*output = r.out;
		ASSERT_EQ(0, r.exitCode) << r.out;
		EXPECT_NE(std::string::npos, r.out.find(std::string("Saved '") + kScreenshotName + "'")) << r.out;
		ASSERT_TRUE(readBmp(readFile(_dir + "/" + kScreenshotName), pic)) << r.out;
		// The launcher fills the overlay of the 320 x 200 screen at its scale.
		scale = pic.width / 320;
		ASSERT_GE(scale, 1);
		EXPECT_EQ(320 * scale, pic.width);
		EXPECT_EQ(200 * scale, pic.height);
		EXPECT_GT(coloursIn(pic, scale, 0, 0, 320, 200), 2u) << "the screenshot is uniform";
		// The version text at the top and the buttons at the bottom.
		EXPECT_GT(coloursIn(pic, scale, 10, 8, 310, 16), 1u);
		EXPECT_GT(coloursIn(pic, scale, 10, 176, 310, 192), 1u);
	}

	std::unique_ptr<TempDir> _temp;
	std::string _dir;
};

TEST_F(LauncherProgramTest, WithoutTargetsTheLauncherShowsAnEmptyList) {
	Picture pic;
	int scale = 0;
	// The flat classic look, whose empty list is one colour.
	shoot("[zivezez]\ngui_theme=classic\n", pic, scale);
	if (HasFatalFailure())
		return;
	// The first rows of the list hold nothing.
	EXPECT_EQ(1u, coloursIn(pic, scale, 16, 22, 150, 40));
	// Escape closed the launcher, which wrote the configuration back.
	EXPECT_NE(std::string::npos, readFile(_dir + "/test.ini").find("[zivezez]"));
}

TEST_F(LauncherProgramTest, ConfiguredTargetsAreListed) {
	Picture pic;
	int scale = 0;
	shoot("[first]\ngameid=first\ndescription=First Adventure\n"
	      "[second]\ngameid=second\ndescription=Second Adventure\n",
	      pic, scale);
	if (HasFatalFailure())
		return;
	EXPECT_GT(coloursIn(pic, scale, 16, 22, 150, 40), 1u) << "the game rows";
	// Closing the launcher wrote the configuration back with the targets.
	const std::string ini = readFile(_dir + "/test.ini");
	EXPECT_NE(std::string::npos, ini.find("[zivezez]"));
	EXPECT_NE(std::string::npos, ini.find("[first]"));
	EXPECT_NE(std::string::npos, ini.find("description=Second Adventure"));
}

TEST_F(LauncherProgramTest, ModernThemeFromTheShippedThemes) {
	Picture classic, modern;
	int classicScale = 0, modernScale = 0;
	shoot("[first]\ngameid=first\ndescription=First Adventure\n[zivezez]\ngui_theme=classic\n", classic, classicScale);
	if (HasFatalFailure())
		return;
	system(("rm -f '" + _dir + "/" + kScreenshotName + "'").c_str());
	std::string out;
	shoot(std::string("[first]\ngameid=first\ndescription=First Adventure\n[zivezez]\ngui_theme=modern\nthemepath=") +
	          ZZ_SOURCE_DIR "/themes\n",
	      modern, modernScale, &out);
	if (HasFatalFailure())
		return;
	EXPECT_EQ(std::string::npos, out.find("falling back to classic style")) << out;
	// The classic look is flat; the modern one has gradients and shadows.
	const size_t classicColours = coloursIn(classic, classicScale, 0, 0, 320, 200);
	const size_t modernColours = coloursIn(modern, modernScale, 0, 0, 320, 200);
	EXPECT_GT(modernColours, classicColours + 16) << classicColours << " colours in the classic launcher";
}

} // namespace

// Our own entry, in place of the test framework's: the tests start this
// binary again as the program.
int main(int argc, char **argv) {
	if (getenv(kChildVariable))
		return runAsProgram();
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
